// The stream writer's choice of items (LzhWriter.h tells each level's way), and the
// end of the stream. The parser owns the match finder it asks (and through it the
// window) and the bit writer it hands its items to; the run drives all three.
//
// Items are queued and coded in batches; the last few wait for the end of the stream,
// or for more items, so that the end can still be coded in another form (Finish).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codec/LzhBitWriter.h"
#include "codec/LzhMatchFinder.h"
#include "codec/LzhPlan.h"
#include "codec/LzhWindow.h"

namespace lzh_writer {

constexpr int kHeldItems = 3;      // final items kept back for the end-of-stream check
constexpr size_t kHeldBatch = 64;  // items queued before they are coded

class TParser {
public:
    // Input from Source, codes by Model (cleared arrays, which Run initialises).
    TParser(const TPlan& Plan, TLzhSource& Source, TLzhModel Model) : plan_(Plan), finder_(Source, Plan), bits_(Model) {}
    TParser(const TParser&) = delete;
    TParser& operator=(const TParser&) = delete;

    TWindow& Window() { return finder_.Window(); }
    TMatchFinder& Finder() { return finder_; }
    TBitWriter& Bits() { return bits_; }

    // Greedy and lazy: items from start on, searching the chains as it goes, until
    // one ends at or past end (items may reach past end: the window holds kMaxMatch
    // bytes after it); returns where the last one ends.
    uint64_t ParseChained(uint64_t start, uint64_t end);
    // Optimal: items for the positions start .. end - 1 from the matches the finder
    // recorded; returns the position up to which items were queued (end, or an earlier
    // one where the next block goes on).
    uint64_t ParseOptimal(uint64_t start, uint64_t end);

    // Codes all but the last few queued items.
    void Release()
    {
        if (held_.size() <= static_cast<size_t>(kHeldItems)) return;
        const size_t n = held_.size() - kHeldItems;
        for (size_t i = 0; i < n; ++i) {
            bits_.Encode(held_[i], Input().At(heldPos_));
            heldPos_ += held_[i].Length;
        }
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Codes the last items, in a form whose end a reader cannot mistake (LzhWriter.h);
    // with Guard false as they are. Throws ECompress if no form tried is safe.
    void Finish(bool Guard);

private:
    template <bool Lazy>
    uint64_t Chained(uint64_t start, uint64_t end);

    void RefreshPrices();
    int Cost(const TItem& it, uint64_t pos) const
    {
        if (it.Length == 1) return symLen_[*Input().At(pos)];
        return symLen_[it.Length + 253] + LzhOffsetCost(it.Dist);
    }
    void Queue(const TItem& it)
    {
        held_.push_back(it);
        if (held_.size() >= kHeldBatch) Release();
    }

    // The end of the stream (LzhStreamEnd.cpp).
    bool SafeEnd() const;
    bool MatchValid(uint64_t pos, int len, int d) const;
    void Variants(const TItem& it, uint64_t pos, std::vector<std::vector<TItem>>& outv) const;
    void EncodeList(const std::vector<TItem>& list, uint64_t pos);

    const TWindow& Input() const { return finder_.Window(); }

    const TPlan plan_;
    TMatchFinder finder_;
    TBitWriter bits_;

    // Prices: code lengths by the model as it was when last refreshed.
    std::array<uint8_t, TLzhModel::SymbolCount> symLen_{};
    std::array<uint32_t, kMaxMatch + 1> lenPrice_{};  // symLen_ of length l's symbol, l >= 3
    int64_t pricedAt_ = -1;  // item count when symLen_ was last computed
    std::vector<uint32_t> price_;
    std::vector<TItem> from_;
    std::vector<TItem> path_;

    std::vector<TItem> held_;
    uint64_t heldPos_ = kDataBase;  // position of held_.front()
};

}  // namespace lzh_writer
