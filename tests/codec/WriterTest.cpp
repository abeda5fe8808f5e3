// The stream writer: exact round trips, independence from buffering, parsing quality,
// the end-of-stream corner case and failure handling.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "tests/codec/CodecTestUtil.h"

namespace {

// Sizes of the streams the writer wrote for SmallestLevelNeverGrows's inputs before it
// had levels.
constexpr size_t kBeforeRepetitive = 43751;
constexpr size_t kBeforeWords = 146912;
constexpr size_t kBeforeRepeats = 199654;

std::string ReadFileOrEmpty(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A few MB of real executable code and text from the system the tests run on.
const std::string& RealData()
{
    static const std::string data = [] {
        std::string s;
        for (const char* p : {"/usr/bin/dpkg", "/bin/bash", "/usr/share/common-licenses/GPL-3",
                              "/usr/bin/gzip", "/usr/share/common-licenses/Apache-2.0"})
            s += ReadFileOrEmpty(p);
        return s;
    }();
    return data;
}

std::string RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::string Repetitive(size_t n)
{
    std::string s;
    std::mt19937 rng(3);
    while (s.size() < n) {
        int kind = static_cast<int>(rng() % 4);
        size_t len = 1 + rng() % 300;
        if (kind == 0) {
            s.append(len, '\0');
        } else if (kind == 1) {
            s.append(len, static_cast<char>(rng()));
        } else if (kind == 2 && s.size() > 5000) {
            s += s.substr(s.size() - 1 - rng() % 4096, len % 61);
        } else {
            s += "pattern-" + std::to_string(rng() % 50);
        }
    }
    s.resize(n);
    return s;
}

// Random bytes with 300-byte repeats (from 3000 bytes back) starting 26 bytes before
// 32 KiB and 64 KiB, where the writer's match-finding blocks end: a repeat's first
// positions are searched in one block (too close to its end to be taken at once) and
// parsed with the next.
std::string RepeatAcrossChunkEnd()
{
    std::string s = RandomBytes(200000, 5);
    for (size_t end : {32768u, 65536u}) {
        const size_t at = end - 26;
        s.replace(at, 300, s.substr(at - 3000, 300));
    }
    return s;
}

struct RoundTrip {
    const char* name;
    std::string (*make)();
};

class WriterRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(WriterRoundTrip, ExpandsExactlyThroughAllBufferSizes)
{
    const std::string data = GetParam().make();
    ASSERT_FALSE(data.empty());
    // A greedy, a lazy and an optimal parse (the fastest, the default and the smallest
    // level).
    for (int level : {kLzhMinLevel, kLzhDefaultLevel, kLzhMaxLevel}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TLzhWriterOptions options;
        options.Level = level;
        const std::string stream = LzhCompress(data, options);
        EXPECT_EQ(ExpandWith(stream, 32768, 32768), data);
        // The writer's output does not depend on whether its match search ran on the
        // helper thread, nor on how its hooks are buffered or split.
        TLzhWriterOptions alone = options;
        alone.HelperThread = false;
        EXPECT_EQ(LzhCompress(data, alone), stream);
        for (uint16_t size : {uint16_t(16), uint16_t(4096)}) {
            TestCodec c;
            c.SetInputBufferSize(size);
            c.SetOutputBufferSize(size);
            c.SetCompressionLevel(level);
            c.input = data;
            c.Attach(size / 3 + 1);
            ASSERT_TRUE(c.Compress());
            EXPECT_EQ(c.output, stream) << size;
            EXPECT_EQ(c.CompressedSize(), static_cast<int64_t>(stream.size()));
            EXPECT_EQ(c.UncompressedSize(), static_cast<int64_t>(data.size()));
            for (size_t i = 0; i + 1 < c.writeCounts.size(); ++i) ASSERT_EQ(c.writeCounts[i], size);
            EXPECT_EQ(ExpandWith(stream, size, static_cast<uint16_t>(size + 7)), data) << size;
        }
    }
}

// Every level on every kind of data: the stream expands to exactly the data.
TEST_P(WriterRoundTrip, EveryLevelExpandsExactly)
{
    const std::string data = GetParam().make();
    for (int level = kLzhMinLevel; level <= kLzhMaxLevel; ++level) {
        TLzhWriterOptions options;
        options.Level = level;
        EXPECT_EQ(ExpandWith(LzhCompress(data, options), 32768, 32768), data) << "level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Data, WriterRoundTrip,
    ::testing::Values(RoundTrip{"Random", [] { return RandomBytes(1u << 20, 1); }},
                      RoundTrip{"Repetitive", [] { return Repetitive(2u << 20); }},
                      RoundTrip{"Real", [] { return RealData(); }},
                      RoundTrip{"RepeatAcrossChunkEnd", RepeatAcrossChunkEnd},
                      RoundTrip{"Zeros", [] { return std::string(1u << 20, '\0'); }},
                      RoundTrip{"Spaces", [] { return std::string(100000, ' '); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Writer, SmallInputs)
{
    for (int level = kLzhMinLevel; level <= kLzhMaxLevel; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TLzhWriterOptions options;
        options.Level = level;
        EXPECT_EQ(LzhCompress("", options), Bytes({0x80}));
        EXPECT_EQ(LzhCompress("A", options), Bytes({0xE6, 0xC0}));
        EXPECT_EQ(LzhCompress("AB", options), Bytes({0xE6, 0xF3, 0xA0}));
        // Inputs that end inside the first search, and matches reaching into the ring's
        // initial spaces and zeros.
        for (int n = 0; n < 300; ++n) {
            std::string s = RandomBytes(static_cast<size_t>(n), static_cast<uint32_t>(n)).substr(0, n / 2) + std::string(n / 2, 'a');
            ASSERT_EQ(LzhExpand(LzhCompress(s, options)), s) << n;
            std::string t = std::string(static_cast<size_t>(n % 70), ' ') + s + std::string(static_cast<size_t>(n % 5), '\0');
            ASSERT_EQ(LzhExpand(LzhCompress(t, options)), t) << n;
        }
    }
}

// The levels trade speed for size: the optimal parse beats the lazy one, which beats
// the greedy one; levels out of range are the nearest level.
TEST(Writer, HigherLevelsWriteSmallerStreams)
{
    const std::string& data = RealData();
    std::vector<size_t> size(kLzhMaxLevel + 1);
    for (int level : {1, 3, kLzhDefaultLevel, 8, kLzhMaxLevel}) {
        TLzhWriterOptions options;
        options.Level = level;
        std::string stream = LzhCompress(data, options);
        EXPECT_EQ(LzhExpand(stream), data) << level;
        size[static_cast<size_t>(level)] = stream.size();
    }
    EXPECT_LT(size[kLzhMaxLevel], size[8]);
    EXPECT_LT(size[8], size[kLzhDefaultLevel]);
    EXPECT_LT(size[kLzhDefaultLevel], size[3]);
    EXPECT_LT(size[3], size[1]);
    EXPECT_LT(size[kLzhMaxLevel] * 100, size[1] * 99);  // at least 1% smaller than greedy
    // The default stays close to the smallest.
    EXPECT_LT(size[kLzhDefaultLevel] * 100, size[kLzhMaxLevel] * 103);
    const std::string piece = data.substr(0, 100000);
    TLzhWriterOptions low, high, one, nine;
    low.Level = -5;
    high.Level = 42;
    one.Level = 1;
    nine.Level = 9;
    EXPECT_EQ(LzhCompress(piece, low), LzhCompress(piece, one));
    EXPECT_EQ(LzhCompress(piece, high), LzhCompress(piece, nine));
}

// The smallest level writes no larger streams than the writer did before it had
// levels (sizes of its streams for these inputs; a smaller stream is welcome, then
// lower the figure).
TEST(Writer, SmallestLevelNeverGrows)
{
    struct Case {
        const char* name;
        std::string data;
        size_t before;
    };
    std::mt19937 rng(7);
    std::string words;
    const char* const kWords[] = {"archive ", "entry ", "stream ", "offset ", "header ", "Tessaly ", "\r\n"};
    while (words.size() < 300000) {
        if (rng() % 5 == 0)
            for (int i = 0; i < 16; ++i) words.push_back(static_cast<char>(rng()));
        else
            words += kWords[rng() % 7];
    }
    const Case cases[] = {
        {"repetitive", Repetitive(1u << 20), kBeforeRepetitive},
        {"words and noise", words, kBeforeWords},
        {"repeats across block ends", RepeatAcrossChunkEnd(), kBeforeRepeats},
    };
    for (const Case& c : cases) {
        TLzhWriterOptions best;
        best.Level = kLzhMaxLevel;
        std::string stream = LzhCompress(c.data, best);
        EXPECT_LE(stream.size(), c.before) << c.name;
        EXPECT_EQ(LzhExpand(stream), c.data) << c.name;
    }
}

// Inputs dominated by one symbol end with the root's second child a leaf; about one in
// eight of them would end on a byte boundary. Without the safeguard those streams grow
// on expansion; with it every one expands exactly.
TEST(Writer, EndMarkerCornerCaseNeverReachesTheStream)
{
    struct Family {
        const char* name;
        std::string (*make)(size_t);
    };
    const Family families[] = {
        {"zeros", [](size_t n) { return std::string(n, '\0'); }},
        {"letter", [](size_t n) { return std::string(n, 'z'); }},
    };
    // Every parse ends its streams through the same safeguard.
    for (int level : {kLzhMinLevel, kLzhDefaultLevel, kLzhMaxLevel}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TLzhWriterOptions guarded, unguarded;
        guarded.Level = unguarded.Level = level;
        unguarded.GuardEnd = false;
        int hazards = 0;
        for (const Family& f : families) {
            // Around 19 KB of one byte the length-60 symbol owns the root's second child.
            for (size_t n = 18800; n < 20400; n += 23) {
                std::string data = f.make(n);
                std::string bad = LzhCompress(data, unguarded);
                if (ExpandWith(bad) != data) ++hazards;
                std::string good = LzhCompress(data, guarded);
                ASSERT_EQ(ExpandWith(good), data) << f.name << " " << data.size();
                ASSERT_EQ(ExpandWith(good, 16, 16), data) << f.name << " " << data.size();
            }
        }
        // The families do reach the corner case, so the check above means something.
        EXPECT_GT(hazards, 0);
    }
}

TEST(Writer, HookFailuresReachTheCaller)
{
    {
        TestCodec c;
        int done = 0;
        c.OnDone = [&](TObject*) { ++done; };
        c.ReadInput = [](TObject*, void*, uint16_t, uint16_t&) { throw EInOutError(5); };
        c.WriteOutput = [](TObject*, void*, uint16_t, uint16_t&) {};
        EXPECT_THROW(c.Compress(), EInOutError);
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(c.IsIdle());
    }
    {
        TestCodec c;
        c.input = RandomBytes(100000, 9);
        c.Attach();
        c.WriteOutput = [](TObject*, void*, uint16_t, uint16_t&) { throw EInOutError(101); };
        EXPECT_THROW(c.Compress(), EInOutError);
        EXPECT_TRUE(c.IsIdle());
    }
}

TEST(Writer, ComponentRunsBackToBack)
{
    // One component, alternating operations: each run starts from a clean state.
    TestCodec c;
    for (int round = 0; round < 3; ++round) {
        std::string data = Repetitive(20000 + round * 1000);
        c.input = data;
        c.at = 0;
        c.output.clear();
        c.Attach();
        ASSERT_TRUE(c.Compress());
        std::string stream = c.output;
        c.input = stream;
        c.at = 0;
        c.output.clear();
        c.Expand();
        EXPECT_EQ(c.output, data);
    }
}

}  // namespace
