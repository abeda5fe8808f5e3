// The component's call patterns: buffer sizes, hook traffic, re-entry and OnDone.
#include <gtest/gtest.h>

#include "tests/codec/CodecTestUtil.h"

namespace {

// Both buffer sizes start at 1024 and are clamped to 16..32768: 0 and 15 become 16, and 32769 and
// 65535 become 32768.
TEST(Component, BufferSizesClampAndDefault)
{
    TestCodec c;
    EXPECT_EQ(c.InputBufferSize(), 1024);
    EXPECT_EQ(c.OutputBufferSize(), 1024);
    struct Case {
        uint16_t set, stored;
    };
    for (Case k : {Case{0, 16}, Case{15, 16}, Case{16, 16}, Case{1000, 1000}, Case{32768, 32768},
                   Case{32769, 32768}, Case{65535, 32768}}) {
        c.SetInputBufferSize(k.set);
        c.SetOutputBufferSize(k.set);
        EXPECT_EQ(c.InputBufferSize(), k.stored) << k.set;
        EXPECT_EQ(c.OutputBufferSize(), k.stored) << k.set;
    }
}

TEST(Component, CompressionLevelClampsAndHoldsDuringARun)
{
    TestCodec c;
    EXPECT_EQ(c.CompressionLevel(), kLzhDefaultLevel);
    struct Case {
        int set, stored;
    };
    // Levels are clamped to 1..9, so -3 and 0 become 1 and 10 becomes 9.
    for (Case k : {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{5, 5}, Case{9, 9}, Case{10, 9}}) {
        c.SetCompressionLevel(k.set);
        EXPECT_EQ(c.CompressionLevel(), k.stored) << k.set;
    }
    // Compress writes at the level set; a change from a hook waits for the next run.
    std::string data;
    // Cycling the six letters, shifted by 0 to 2 every 997 bytes, gives 60000 bytes that take many
    // output writes, so the hook runs many times during one run.
    for (int i = 0; i < 60000; ++i) data.push_back(static_cast<char>("levels"[i % 6] + i / 997 % 3));
    for (int level : {1, 9}) {
        TestCodec k;
        k.SetCompressionLevel(level);
        k.input = data;
        k.Attach();
        auto inner = k.WriteOutput;
        k.WriteOutput = [&](TObject* s, void* b, uint16_t n, uint16_t& a) {
            // The hook flips the level to 10 - level (1 becomes 9, 9 becomes 1); the output must
            // still match the writer at the starting level, and the level read afterwards is the
            // starting one again.
            k.SetCompressionLevel(10 - level);
            inner(s, b, n, a);
        };
        ASSERT_TRUE(k.Compress());
        TLzhWriterOptions options;
        options.Level = level;
        EXPECT_EQ(k.output, LzhCompress(data, options)) << level;
        EXPECT_EQ(k.CompressionLevel(), level);
    }
}

TEST(Component, FirstReadReportingEndGivesOneEmptyWrite)
{
    TestCodec c;
    c.Attach();
    c.Expand();
    // The first bit read already meets an input that has ended, so there is a single read and then
    // a single flush of 0 bytes.
    EXPECT_EQ(c.readCalls, 1);  // the first bit already meets an ended, empty input
    ASSERT_EQ(c.writeCalls, 1);
    EXPECT_EQ(c.writeCounts[0], 0);
    EXPECT_TRUE(c.IsIdle());
}

TEST(Component, WriteCallsAreFullBuffersThenTheRest)
{
    for (size_t n : {size_t(1), size_t(99), size_t(100), size_t(101), size_t(1000)}) {
        TestCodec c;
        c.SetOutputBufferSize(100);
        c.input = LzhCompress(std::string(n, 'k'));
        c.Attach();
        c.Expand();
        EXPECT_EQ(c.output, std::string(n, 'k'));
        // Every write but the last is a full buffer: n = 101 gives two writes, 100 and 1; n = 100
        // gives one write of 100; n = 1000 gives ten writes of 100.
        size_t expected = (n + 99) / 100;
        ASSERT_EQ(c.writeCounts.size(), expected) << n;
        for (size_t i = 0; i + 1 < expected; ++i) EXPECT_EQ(c.writeCounts[i], 100);
        EXPECT_EQ(c.writeCounts.back(), n - (expected - 1) * 100);
    }
}

TEST(Component, ReadInputAskedOnlyWhenBufferUsedUpAndAgainAfterEnd)
{
    // A long stream, hook delivering 7 bytes per call into a 16-byte buffer.
    std::string data;
    for (int i = 0; i < 3000; ++i) data.push_back(static_cast<char>(i * 31 % 251));
    TestCodec c;
    c.SetInputBufferSize(16);
    c.input = LzhCompress(data);
    std::vector<uint16_t> asked;
    int zeros = 0;
    // The hook hands back at most 7 bytes, less than the 16 asked for, so the reader must take
    // partial deliveries and ask again only when it has used them up.
    c.ReadInput = [&](TObject*, void* buf, uint16_t count, uint16_t& actual) {
        asked.push_back(count);
        size_t n = std::min<size_t>({count, c.input.size() - c.at, 7});
        std::memcpy(buf, c.input.data() + c.at, n);
        c.at += n;
        actual = static_cast<uint16_t>(n);
        if (n == 0) ++zeros;
    };
    c.WriteOutput = [&](TObject*, void* buf, uint16_t count, uint16_t&) { c.output.append(static_cast<char*>(buf), count); };
    c.Expand();
    EXPECT_EQ(c.output, data);
    // Single-byte reads only ask when nothing is held, and always for the whole buffer.
    for (uint16_t a : asked) EXPECT_EQ(a, 16);
    // One call for each 7-byte piece of the stream, rounded up, plus each call that returned 0; at
    // least one such call happens once the input is exhausted.
    EXPECT_EQ(asked.size(), (c.input.size() + 6) / 7 + zeros);
    EXPECT_GE(zeros, 1);
}

TEST(Component, SizeChangesAndNestedRunsIgnoredWhileRunning)
{
    TestCodec c;
    c.input = LzhCompress(std::string(5000, 'n'));
    c.Attach();
    int done = 0;
    c.OnDone = [&](TObject* s) {
        EXPECT_EQ(s, &c);
        EXPECT_TRUE(c.IsIdle());
        ++done;
    };
    auto inner = c.WriteOutput;
    bool nestedTried = false;
    c.WriteOutput = [&](TObject* s, void* b, uint16_t n, uint16_t& a) {
        // Size changes made from inside a hook are ignored while running; the sizes read after the
        // run are still 1024.
        c.SetOutputBufferSize(20000);
        c.SetInputBufferSize(16);
        if (!nestedTried) {
            nestedTried = true;
            size_t before = c.output.size();
            // The nested Expand must return without writing anything, and the nested Compress must
            // return false.
            c.Expand();
            EXPECT_FALSE(c.Compress());
            EXPECT_EQ(c.output.size(), before);
        }
        inner(s, b, n, a);
    };
    c.Expand();
    EXPECT_EQ(c.output, std::string(5000, 'n'));
    EXPECT_EQ(c.OutputBufferSize(), 1024);
    EXPECT_EQ(c.InputBufferSize(), 1024);
    // OnDone fires once, for the outer run only, and sees the component already idle.
    EXPECT_EQ(done, 1);  // the nested calls fired nothing
    for (size_t i = 0; i + 1 < c.writeCounts.size(); ++i) EXPECT_EQ(c.writeCounts[i], 1024);
}

TEST(Component, HookExceptionDuringDecodingIsSwallowed)
{
    TestCodec c;
    c.input = LzhCompress(std::string(3000, 'e'));
    int calls = 0;
    c.ReadInput = [&](TObject*, void*, uint16_t, uint16_t&) {
        ++calls;
        // The read hook throws on its first call; decoding stops there and the exception does not
        // leave Expand.
        throw Exception("read failed");
    };
    c.WriteOutput = [&](TObject*, void*, uint16_t count, uint16_t&) { c.writeCounts.push_back(count); };
    int done = 0;
    c.OnDone = [&](TObject*) { ++done; };
    EXPECT_NO_THROW(c.Expand());
    EXPECT_EQ(calls, 1);
    // Even after the read failure, the final flush writes the 0 bytes decoded, and OnDone still
    // fires.
    ASSERT_EQ(c.writeCounts.size(), 1u);  // the final flush still runs
    EXPECT_EQ(c.writeCounts[0], 0);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(c.IsIdle());
}

TEST(Component, SwallowedErrorIsKeptUntilTheNextRun)
{
    // What a hook threw during decoding ended the stream there; the owner can learn it
    // after the run, and the next run starts without it.
    TestCodec c;
    c.SetOutputBufferSize(16);
    c.input = LzhCompress(std::string(100, 's'));
    c.Attach();
    auto inner = c.WriteOutput;
    int writes = 0;
    c.WriteOutput = [&](TObject* s, void* b, uint16_t n, uint16_t& a) {
        inner(s, b, n, a);
        // With 100 bytes and a 16-byte buffer, the throw on the second write ends decoding; the
        // final flush still runs, so there are 3 writes in all, and the error is kept for
        // SwallowedError.
        if (++writes == 2) throw EInOutError(101);
    };
    c.Expand();
    EXPECT_EQ(writes, 3);  // two full buffers, the second ending the stream, then the flush
    ASSERT_TRUE(c.SwallowedError());
    EXPECT_THROW(std::rethrow_exception(c.SwallowedError()), EInOutError);

    // Restoring the hook and the input position makes the next run complete normally and clears
    // the kept error.
    c.WriteOutput = inner;
    c.at = 0;
    c.output.clear();
    c.Expand();
    EXPECT_EQ(c.output, std::string(100, 's'));
    EXPECT_FALSE(c.SwallowedError());
}

TEST(Component, FinalFlushExceptionReachesCallerAfterOnDone)
{
    TestCodec c;
    c.input = LzhCompress("short");
    c.Attach();
    bool doneSeen = false;
    c.OnDone = [&](TObject*) {
        EXPECT_TRUE(c.IsIdle());
        doneSeen = true;
    };
    c.WriteOutput = [&](TObject*, void*, uint16_t, uint16_t&) {
        EXPECT_FALSE(doneSeen);
        // The throw comes from the final flush, so no decoding is left to stop; it reaches the
        // caller, but only after OnDone has fired and the component is idle.
        throw EInOutError(101);
    };
    EXPECT_THROW(c.Expand(), EInOutError);
    EXPECT_TRUE(doneSeen);
    EXPECT_TRUE(c.IsIdle());
    // The component is usable again.
    c.Attach();
    c.at = 0;
    c.Expand();
    EXPECT_EQ(c.output, "short");
}

TEST(Component, DerivedClassCanServeBytesThroughOverrides)
{
    // The archive side may override the buffered read/write instead of using hooks.
    struct Direct : TCustomLZHCompressor {
        // Direct reads and writes its bytes through the ReadBytes and WriteBytes overrides.
        Direct() : TCustomLZHCompressor(nullptr) {}
        std::string in, out;
        size_t at = 0;
        void ReadBytes(void* b, uint16_t n, uint16_t& got) override
        {
            got = static_cast<uint16_t>(std::min<size_t>(n, in.size() - at));
            std::memcpy(b, in.data() + at, got);
            at += got;
        }
        void WriteBytes(const void* b, uint16_t n, uint16_t& w) override
        {
            out.append(static_cast<const char*>(b), n);
            w = n;
        }
    };
    Direct d;
    // The decoded bytes end up in d.out, which only the WriteBytes override fills; this hook never
    // collects them.
    d.WriteOutput = [](TObject*, void*, uint16_t, uint16_t&) {};
    d.in = LzhCompress("overridden hooks overridden hooks");
    d.Expand();
    EXPECT_EQ(d.out, "overridden hooks overridden hooks");
}

}  // namespace
