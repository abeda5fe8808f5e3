// The writer's run: its parts (LzhPlan.h) block by block.
#include "codec/LzhWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "codec/JobThread.h"
#include "codec/LzhParser.h"

using namespace lzh_writer;

static_assert(std::size(kPlans) == kLzhMaxLevel + 1);

struct TLzhStreamWriter::Impl {
    TLzhWriterOptions opt;
    TPlan plan;
    TLzhSink& sink;
    TParser parser;
    TWindow& window;
    TMatchFinder& finder;
    TBitWriter& bits;
    std::array<TMatchFinder::TBlock, 3> blocks;
    // The finder's thread, from the second block on; last, so that it is gone (its
    // job waited for) before anything its job uses.
    std::unique_ptr<TJobThread> worker;

    Impl(TLzhModel model, TLzhSource& in, TLzhSink& out, TLzhWriterOptions o)
        : opt(o),
          plan(kPlans[std::clamp(o.Level, kLzhMinLevel, kLzhMaxLevel)]),
          sink(out),
          parser(plan, in, model),
          window(parser.Window()),
          finder(parser.Finder()),
          bits(parser.Bits())
    {
    }

    // The block of positions after `start` that the window can serve: up to kBlock
    // positions, each with kMaxMatch bytes after it unless the input ends first.
    uint64_t BlockEnd(uint64_t start) const
    {
        uint64_t limit = window.Ended() ? window.End() : window.End() - kMaxMatch;
        return std::min<uint64_t>(start + kBlock, std::max(limit, start));
    }

    void Run()
    {
        bits.Model().Init();
        bits.Reserve(kBlock + kBlock / 2);
        window.Load();
        if (plan.parse == TParse::Optimal)
            RunOptimal();
        else
            RunChained();
        parser.Finish(opt.GuardEnd);
        bits.Finish();
        bits.Drain(sink);
    }

    void RunChained()
    {
        finder.InsertRange(kImageBase, kDataBase);
        for (uint64_t pos = kDataBase;;) {
            const uint64_t end = BlockEnd(pos);
            if (end <= pos) break;
            pos = parser.ParseChained(pos, end);
            parser.Release();
            bits.Drain(sink);
            // Keeps kKeep bytes before pos: the copy sources of what follows and the
            // bytes of the held items.
            window.Slide(pos);
        }
    }

    void RunOptimal()
    {
        finder.InsertTree(kImageBase, kDataBase);

        uint64_t pos = kDataBase;
        int index = 0;
        TMatchFinder::TBlock* block = &blocks[0];
        // Input beyond the first window fill gets the finder's thread; it is started
        // now so that it is running by the time the second block is due.
        if (!window.Ended() && opt.HelperThread && TJobThread::Worthwhile()) worker = std::make_unique<TJobThread>();
        finder.FindBlock(*block, kDataBase, BlockEnd(kDataBase));
        finder.Parsing(*block, *block);
        for (;;) {
            // Find the next block on the helper thread while this one is parsed.
            TMatchFinder::TBlock* next = &blocks[(index + 1) % 3];
            const uint64_t nextStart = block->end;
            const uint64_t nextEnd = BlockEnd(nextStart);
            const bool more = nextEnd > nextStart;
            const bool parallel = more && worker && worker->Running();
            if (parallel) worker->Start([this, next, nextStart, nextEnd] { finder.FindBlock(*next, nextStart, nextEnd); });
            // Should the parse throw, the worker's destructor waits for the finder.
            pos = parser.ParseOptimal(pos, block->end);
            if (parallel)
                worker->Wait();
            else if (more)
                finder.FindBlock(*next, nextStart, nextEnd);
            // Held items refer to window bytes; the slide keeps kKeep bytes before the
            // next block, which covers them (at most 3 x 60 bytes before pos).
            parser.Release();
            bits.Drain(sink);
            if (nextEnd <= nextStart) break;
            finder.Parsing(*next, *block);
            block = next;
            ++index;
            window.Slide(block->start);
        }
    }
};

TLzhStreamWriter::TLzhStreamWriter(TLzhModel Model, TLzhSource& In, TLzhSink& Out, TLzhWriterOptions Options)
    : impl_(new Impl(Model, In, Out, Options))
{
}

TLzhStreamWriter::~TLzhStreamWriter() { delete impl_; }

void TLzhStreamWriter::Run() { impl_->Run(); }
int64_t TLzhStreamWriter::InputBytes() const { return impl_->window.InputBytes(); }
int64_t TLzhStreamWriter::OutputBytes() const { return impl_->bits.OutputBytes(); }
int64_t TLzhStreamWriter::Items() const { return impl_->bits.Items(); }
uint16_t TLzhStreamWriter::LastMatchLength() const { return impl_->bits.LastMatch().Length; }
uint16_t TLzhStreamWriter::LastMatchDist() const { return impl_->bits.LastMatch().Dist; }

namespace {

// Runs the component between hooks over byte strings.
template <class TRun>
std::string ThroughComponent(const std::string& In, uint16_t BufferSize, TRun Run)
{
    TCustomLZHCompressor codec(nullptr);
    codec.SetInputBufferSize(BufferSize);
    codec.SetOutputBufferSize(BufferSize);
    size_t at = 0;
    std::string result;
    codec.ReadInput = [&](TObject*, void* buf, uint16_t count, uint16_t& actual) {
        size_t n = std::min<size_t>(count, In.size() - at);
        std::memcpy(buf, In.data() + at, n);
        at += n;
        actual = static_cast<uint16_t>(n);
    };
    codec.WriteOutput = [&](TObject*, void* buf, uint16_t count, uint16_t&) {
        result.append(static_cast<const char*>(buf), count);
    };
    Run(codec);
    return result;
}

}  // namespace

std::string LzhCompress(const std::string& Data, TLzhWriterOptions Options)
{
    return ThroughComponent(Data, 32768, [&](TCustomLZHCompressor& c) { c.Compress(Options); });
}

std::string LzhExpand(const std::string& Stream)
{
    return ThroughComponent(Stream, 1024, [](TCustomLZHCompressor& c) { c.Expand(); });
}
