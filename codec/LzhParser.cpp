#include "codec/LzhParser.h"

#include <algorithm>
#include <limits>

namespace lzh_writer {

namespace {

constexpr int kLeafBase = static_cast<int>(TLzhModel::NodeCount);
constexpr int kRoot = static_cast<int>(TLzhModel::Root);
// Positions per shortest-path search. Its prices are set at its start and go stale
// as the model adapts; thanks to the lookahead below a segment end costs no forced
// break, so segments can be short enough to keep prices fresh.
constexpr int kSegment = 1 << 12;
// Positions searched past a segment's commit point (see ParseOptimal). A path rarely
// changes more than an item or two back from where its search ends, so 32 positions
// suffice (longer lookaheads only re-parse more positions; none made streams smaller).
constexpr size_t kLookahead = 32;

}  // namespace

// Code length of every symbol = depth of its leaf. Children sit below their parent
// (weights strictly grow upwards), so one downward sweep sees parents first.
void TParser::RefreshPrices()
{
    std::array<uint8_t, TLzhModel::NodeCount> depth;
    const uint16_t* child = bits_.Model().Child();
    depth[kRoot] = 0;
    for (int p = kRoot; p >= 0; --p) {
        int k = child[p];
        if (k >= kLeafBase)
            symLen_[k - kLeafBase] = depth[p];
        else
            depth[k] = depth[k + 1] = static_cast<uint8_t>(depth[p] + 1);
    }
    for (int l = kMinMatch; l <= kMaxMatch; ++l) lenPrice_[l] = symLen_[l + 253];
}

// ----- greedy and lazy --------------------------------------------------------------

uint64_t TParser::ParseChained(uint64_t start, uint64_t end)
{
    return plan_.parse == TParse::Lazy ? Chained<true>(start, end) : Chained<false>(start, end);
}

// Lazy: a match is put off by one byte when the match one byte later, with a literal
// before it, costs fewer bits by the current code lengths; a far shortest match is
// written as literals when those cost no more.
template <bool Lazy>
uint64_t TParser::Chained(uint64_t start, uint64_t end)
{
    uint64_t pos = start;
    TItem it{1, 0};
    bool found = false;  // `it` is the search result at pos already
    while (pos < end) {
        if (Lazy && (pricedAt_ < 0 || bits_.Items() - pricedAt_ >= 256)) {
            RefreshPrices();
            pricedAt_ = bits_.Items();
        }
        if (!found) it = finder_.Search(pos);
        found = false;
        if (Lazy && it.Length == kMinMatch) {
            // A shortest match far back may cost more than its bytes as literals.
            int lits = 0;
            for (int k = 0; k < kMinMatch; ++k) lits += symLen_[*Input().At(pos + k)];
            if (lits <= Cost(it, pos)) it = {1, 0};
        }
        if (it.Length == 1) {
            Queue(it);
            ++pos;
            continue;
        }
        if (Lazy && it.Length < plan_.nice && pos + 1 < Input().End()) {
            TItem next = finder_.Search(pos + 1);
            if (next.Length >= it.Length) {
                // Bits for the bytes up to the end of the next match: this match
                // and literals after it, against a literal and the next match.
                int a = Cost(it, pos);
                for (int k = it.Length; k < next.Length + 1; ++k) a += symLen_[*Input().At(pos + k)];
                int b = symLen_[*Input().At(pos)] + Cost(next, pos + 1);
                if (b < a) {
                    Queue({1, 0});
                    ++pos;
                    it = next;
                    found = true;
                    continue;
                }
            }
            Queue(it);
            finder_.InsertRange(it.Length <= plan_.insertAll ? pos + 2 : pos + it.Length - 2, pos + it.Length);
        } else {
            Queue(it);
            finder_.InsertRange(it.Length <= plan_.insertAll ? pos + 1 : pos + it.Length - 2, pos + it.Length);
        }
        pos += it.Length;
    }
    return pos;
}

// ----- shortest path ----------------------------------------------------------------

// Shortest path, in bits, over literal and match steps, in segments of up to
// kSegment positions; returns the position up to which items were queued (end, or
// an earlier one when the last segment's lookahead reached end). At a match of
// kNiceLength or more the segment ends and the match is taken.
//
// A segment that runs to its limit is searched kLookahead positions beyond the
// point it commits: only the path up to its last item boundary at or before
// limit - kLookahead is queued, so the end of the search never forces a break that
// the data does not want. The next segment starts at that boundary, with refreshed
// prices.
uint64_t TParser::ParseOptimal(uint64_t start, uint64_t end)
{
    uint64_t s = start;
    price_.resize(kSegment + 1);
    from_.resize(kSegment + 1);
    // Only the true end of the input needs a final break.
    const bool last = Input().Ended() && end == Input().End();
    while (s < end) {
        // Leaf depths move slowly; after a run of long matches a segment may hold
        // only a few items, so prices are refreshed every 64 items at most, from
        // the model after every item but the held ones.
        Release();
        if (bits_.Items() - pricedAt_ >= 64 || pricedAt_ < 0) {
            RefreshPrices();
            pricedAt_ = bits_.Items();
        }
        uint64_t limit = std::min<uint64_t>(s + kSegment, end);
        size_t span = static_cast<size_t>(limit - s);
        // A short segment (at a block end) commits all it has.
        const bool ahead = !(last && limit == end) && span > 2 * (kLookahead + kMaxMatch);
        // Prices are set to "unreached" a stretch ahead of the scan, so that a
        // segment cut short by a long match costs only what it used.
        price_[0] = 0;
        size_t filled = 1;
        uint64_t stop = limit;
        TItem nice{1, 0};
        for (size_t k = 0; k < span; ++k) {
            uint64_t pos = s + k;
            const TPair* fp;
            const int n = finder_.MatchesAt(pos, fp);
            if (n > 0 && fp[n - 1].len >= plan_.nice && end - pos >= static_cast<uint64_t>(plan_.nice)) {
                int len = static_cast<int>(std::min<uint64_t>(fp[n - 1].len, end - pos));
                nice = {static_cast<uint16_t>(len), static_cast<uint16_t>(fp[n - 1].dist - 1)};
                stop = pos;
                break;
            }
            if (k + kMaxMatch + 1 > filled) {
                size_t to = std::min(span + 1, k + kMaxMatch + 1 + 256);
                std::fill(price_.begin() + static_cast<std::ptrdiff_t>(filled),
                          price_.begin() + static_cast<std::ptrdiff_t>(to),
                          std::numeric_limits<uint32_t>::max());
                filled = to;
            }
            const uint32_t here = price_[k];
            uint32_t lit = here + symLen_[*Input().At(pos)];
            if (lit < price_[k + 1]) {
                price_[k + 1] = lit;
                from_[k + 1] = {1, 0};
            }
            int maxLen = static_cast<int>(std::min<uint64_t>(kMaxMatch, limit - pos));
            int l = kMinMatch;
            uint32_t* const pr = price_.data() + k;
            TItem* const fr = from_.data() + k;
            for (int i = 0; i < n && l <= maxLen; ++i) {
                int plen = std::min<int>(fp[i].len, maxLen);
                uint16_t d = static_cast<uint16_t>(fp[i].dist - 1);
                uint32_t base = here + static_cast<uint32_t>(LzhOffsetCost(d));
                for (; l <= plen; ++l) {
                    uint32_t cost = base + lenPrice_[l];
                    // On a tie the step starting later wins: it leaves the
                    // earlier bytes to literals or matches already priced.
                    if (cost <= pr[l]) {
                        pr[l] = cost;
                        fr[l] = {static_cast<uint16_t>(l), d};
                    }
                }
            }
        }
        // Walk back from the stop position, past the lookahead first.
        size_t k = static_cast<size_t>(stop - s);
        const bool carry = ahead && stop == limit;
        if (carry) {
            while (k > span - kLookahead) k -= from_[k].Length;
            stop = s + k;
        }
        path_.clear();
        while (k > 0) {
            const TItem& it = from_[k];
            path_.push_back(it);
            k -= it.Length;
        }
        for (auto it = path_.rbegin(); it != path_.rend(); ++it) Queue(*it);
        s = stop;
        // The lookahead reached the block end: the next block carries on from here.
        if (carry && limit == end) return s;
        if (nice.Length > 1) {
            Queue(nice);
            s += nice.Length;
        }
    }
    return s;
}

}  // namespace lzh_writer
