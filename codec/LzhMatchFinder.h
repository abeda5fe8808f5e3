// The stream writer's match search over its window (LzhWindow.h), which it owns: the
// parser reads the input through it too.
//
// Two ways, by level (LzhPlan.h):
//   chains  (greedy and lazy parses) search as they parse: a chain of the positions with
//           the same hash of three bytes, nearest first, compared up to plan.depth of
//           them, gives the longest match at a position (its nearest copy).
//   trees   (optimal parses) find, for every length, the nearest offset: the chain gives
//           the nearest copy of the first three bytes, binary search trees of the
//           positions that agree in four bytes the longer ones (up to plan.depth tree
//           nodes per search). A block of positions is searched at a time (FindBlock),
//           possibly on another thread, and its matches kept for the parser (MatchesAt).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/LzhPlan.h"
#include "codec/LzhWindow.h"

namespace lzh_writer {

// The search tree keeps one node per position in kSlots slots, position p in slot
// p & (kSlots - 1). kSlots is a power of two above kWindow, so the positions a search
// can reach (distances 1..4096) never share a slot and the slot costs one mask.
constexpr uint32_t kWindow = kHistory;
constexpr uint32_t kSlots = 2 * kHistory;
static_assert((kSlots & (kSlots - 1)) == 0 && kSlots > kWindow);

struct TPair {
    uint8_t len;
    uint16_t dist;  // distance, 1..4096 (d = dist - 1)
};

class TMatchFinder {
public:
    // Matches of the positions of one block: pairs[first[k] .. first[k + 1]) for position
    // start + k. Three rotate: the parser reads the current block and the previous one
    // (its last segment may start there), the finder fills the next.
    struct alignas(64) TBlock {
        uint64_t start = 0, end = 0;
        // Left uninitialised: only the pages in use get touched (a fault per page is
        // dear on a virtual machine).
        std::unique_ptr<uint32_t[]> first;
        std::unique_ptr<TPair[]> pairs;
        size_t firstRoom = 0, pairRoom = 0;
    };

    // Sets up the tables the plan's search uses: a short input's run costs little more
    // than their pages. The window reads from Source.
    TMatchFinder(TLzhSource& Source, const TPlan& Plan);
    TMatchFinder(const TMatchFinder&) = delete;
    TMatchFinder& operator=(const TMatchFinder&) = delete;

    TWindow& Window() { return w_; }
    const TWindow& Window() const { return w_; }

    // ----- chains -------------------------------------------------------------------
    // Every position goes into the chains, also those inside a match (up to
    // plan.insertAll long), so later searches see them.

    // Puts pos at the head of its chain; returns the distance to the next position
    // of the chain (> kWindow: none within reach). Needs three bytes at pos.
    uint32_t Insert(uint64_t pos)
    {
        const uint16_t p16 = static_cast<uint16_t>(pos);
        uint16_t& h = head16_[Hash3(w_.At(pos))];
        const uint32_t delta = static_cast<uint16_t>(p16 - h);
        // (A link more than a window back needs no mark here: like a stale head it
        // costs a comparison at most.)
        chain3_[pos & (kSlots - 1)] = h;
        h = p16;
        return delta;
    }

    // Inserts the positions from .. to - 1 (those with three bytes).
    void InsertRange(uint64_t from, uint64_t to)
    {
        const uint64_t end = w_.End();
        to = std::min(to, end - std::min<uint64_t>(end, kMinMatch - 1));
        for (uint64_t p = from; p < to; ++p) Insert(p);
    }

    // Inserts pos and returns the longest match at pos, its nearest copy among those
    // compared, {1, 0} for none.
    TItem Search(uint64_t pos)
    {
        if (pos >= nextSweep_) Sweep(pos);
        const int limit = static_cast<int>(std::min<uint64_t>(kMaxMatch, w_.End() - pos));
        if (limit < kMinMatch) return {1, 0};
        uint32_t delta = Insert(pos);
        const uint8_t* cur = w_.At(pos);
        const uint32_t p32 = static_cast<uint32_t>(pos);
        const uint16_t p16 = static_cast<uint16_t>(pos);
        int best = kMinMatch - 1;
        uint32_t bestDelta = 0;
        for (int steps = plan_.depth; delta - 1 < kWindow && steps > 0; --steps) {
            const uint8_t* pb = cur - delta;
            // Only a copy that also agrees at the first byte past the best so far can
            // beat it.
            if (pb[best] == cur[best] && pb[0] == cur[0] && pb[1] == cur[1]) {
                int len = MatchLength(pb, cur, 2, limit);
                if (len > best) {
                    best = len;
                    bestDelta = delta;
                    if (len >= plan_.nice || len == limit) break;
                }
            }
            delta = static_cast<uint16_t>(p16 - chain3_[(p32 - delta) & (kSlots - 1)]);
        }
        if (best < kMinMatch) return {1, 0};
        return {static_cast<uint16_t>(best), static_cast<uint16_t>(bestDelta - 1)};
    }

    // ----- trees --------------------------------------------------------------------
    // Inserts the positions from .. to - 1 into the tree, recording nothing (the
    // ring's image, which is never coded).
    void InsertTree(uint64_t from, uint64_t to);
    // Inserts the positions start .. end - 1 into the tree and records their matches.
    void FindBlock(TBlock& b, uint64_t start, uint64_t end);
    // The blocks MatchesAt answers from.
    void Parsing(const TBlock& Current, const TBlock& Previous)
    {
        cur_ = &Current;
        prev_ = &Previous;
    }
    // The matches of pos (in the current block or the one before), in increasing length.
    int MatchesAt(uint64_t pos, const TPair*& fp) const
    {
        const TBlock& b = pos >= cur_->start ? *cur_ : *prev_;
        size_t k = static_cast<size_t>(pos - b.start);
        fp = b.pairs.get() + b.first[k];
        return static_cast<int>(b.first[k + 1] - b.first[k]);
    }

private:
    // The first three bytes pick a chain, the first four a tree.
    uint32_t Hash3(const uint8_t* p) const
    {
        uint32_t v = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        return (v * 2654435761u) >> (32 - hash3Bits_);
    }
    static uint32_t Hash4(const uint8_t* p);

    void Sweep(uint64_t pos);

    // Extends a common prefix of length `len` up to `limit` bytes, eight at a time.
    static int MatchLength(const uint8_t* a, const uint8_t* b, int len, int limit)
    {
        while (len + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) {
                uint64_t diff = x ^ y;
                if constexpr (std::endian::native == std::endian::little)
                    return len + (std::countr_zero(diff) >> 3);
                else
                    return len + (std::countl_zero(diff) >> 3);
            }
            len += 8;
        }
        while (len < limit && a[len] == b[len]) ++len;
        return len;
    }

    template <bool Collect>
    int Find(uint64_t pos, TPair* found);

    TWindow w_;
    const TPlan plan_;
    int hash3Bits_;

    // Binary search tree over the window (two links per slot) and hash heads. Links
    // keep the low 16 bits of a position: small enough for the tree to stay in the
    // first-level cache (see Sweep for why they cannot be mistaken).
    std::vector<uint16_t> son_;
    std::vector<uint32_t> head_;
    std::vector<uint16_t> chain3_;  // per slot: the previous position of the same chain
    std::vector<uint32_t> head3_;
    // The chains' heads where chains are the only search: the low 16 bits of a
    // position, so that heads and links stay in the first-level cache. A head may
    // then name a position 2^16 too late; every copy a chain offers is compared and
    // lies in the window, so such a stale head costs a comparison and nothing else.
    std::vector<uint16_t> head16_;
    uint64_t nextSweep_ = 0;

    const TBlock* cur_ = nullptr;
    const TBlock* prev_ = nullptr;
};

}  // namespace lzh_writer
