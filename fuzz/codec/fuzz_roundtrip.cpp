// The stream writer on arbitrary data: every stream of every level must expand to
// exactly its input, with the component's reader and with the plain reference reader.
// The first byte stretches the input (copies with a changing byte mixed in) to up to
// about 125 KiB, so that inputs cross the writer's block ends and reach its helper
// thread; the second picks the level.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/LzhWriter.h"
#include "tests/codec/HookScript.h"
#include "tests/codec/ReferenceDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t target = size_t(data[0]) * 500;
    TLzhWriterOptions options;
    options.Level = kLzhMinLevel + data[1] % (kLzhMaxLevel - kLzhMinLevel + 1);
    data += 2;
    size -= 2;
    std::string input(reinterpret_cast<const char*>(data), size);
    for (uint8_t round = 1; size > 0 && input.size() < target; ++round) {
        input.append(reinterpret_cast<const char*>(data), size);
        input[input.size() - 1 - (round * 7u) % size] = static_cast<char>(round);
    }
    THookScript script;
    script.Input = LzhCompress(input, options);
    script.InSize = script.OutSize = 32768;
    if (LzhExpand(script.Input) != input) __builtin_trap();
    TReferenceDecoder reference;
    if (OutputOf(RunScript(reference, script)) != input) __builtin_trap();
    return 0;
}
