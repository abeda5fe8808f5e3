// ExtractArchive on a single entry of mixed text-like and random bytes, so that both
// literals and long matches are exercised. Reports expanded bytes per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/Lzh_btch.h"
#include "platform/win/files/Machine.h"
#include "platform/win/files/SysFiles.h"

namespace {

// Returns exactly n bytes, the same on every call: a linear congruential generator seeded with 7
// adds 16 pseudo-random bytes when the seed's top four bits are below 3, else one of seven words;
// resize trims the last overshoot.
std::string Content(size_t n)
{
    std::string s;
    s.reserve(n);
    uint32_t seed = 7;
    const std::string words[] = {"archive ", "entry ", "stream ", "offset ", "header ", "Tessaly ", "\r\n"};
    while (s.size() < n) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 28) < 3) {
            // Each random byte advances the seed again and keeps its top eight bits.
            for (int i = 0; i < 16; ++i) s += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
        } else {
            s += words[(seed >> 16) % 7];
        }
    }
    s.resize(n);
    return s;
}

void BM_ExtractEntry(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    char tmpl[] = "/tmp/bench-archive-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    Machine::SetRoot(tmpl);
    CreateDir("C:\\in");
    std::string host;
    DWORD err;
    Machine::ToHostPath("C:\\in\\data.bin", host, err);
    {
        std::ofstream(host, std::ios::binary) << Content(n);
    }
    TLZHBatch b(nullptr);
    b.SetArchiveFileName("C:\\in\\data.lzd");
    TStringList in;
    in.Add("C:\\in\\data.bin");
    b.SetInputFiles(&in);
    // The archive is written once, outside the timed loop, so only extraction is measured.
    b.CreateArchive();
    b.SetOutputDirectory("C:\\out");
    // Each pass overwrites the previous pass's files, which OverwriteExisting, true by default,
    // allows.
    for (auto _ : state) b.ExtractArchive();
    // Counts uncompressed bytes, n per pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    std::filesystem::remove_all(tmpl);
}

}  // namespace

// Runs with 1 MiB and 16 MiB of content.
BENCHMARK(BM_ExtractEntry)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
