#include "codec/LzhMatchFinder.h"

namespace lzh_writer {

namespace {

constexpr int kHashBits = 14;   // tree heads (four-byte hashes)
constexpr int kHash3Bits = 14;  // chain heads (three-byte hashes) beside the trees
constexpr int kHash3BitsChained = 13;  // the same where chains are the only search
// Chain links followed for the nearest three-byte copy; collisions of the hash are
// rare, so this is hardly ever reached.
constexpr int kChainSteps = 64;

}  // namespace

TMatchFinder::TMatchFinder(TLzhSource& Source, const TPlan& Plan) : w_(Source), plan_(Plan), hash3Bits_(kHash3Bits)
{
    // Heads of 0 lie more than a window before every position below 2^32, so the
    // first sweep can wait that long.
    chain3_.assign(kSlots, 0);
    if (plan_.parse == TParse::Optimal) {
        son_.assign(2 * kSlots, 0);
        head_.assign(size_t(1) << kHashBits, 0);
        head3_.assign(size_t(1) << hash3Bits_, 0);
    } else {
        // Heads of 16 bits, 16 KiB of them, beside 16 KiB of links: both stay in
        // the first-level cache. An empty head lies more than a window before the
        // first position.
        hash3Bits_ = kHash3BitsChained;
        head16_.assign(size_t(1) << hash3Bits_, static_cast<uint16_t>(kImageBase - kWindow - 1));
    }
    nextSweep_ = kImageBase + (1u << 30);
}

uint32_t TMatchFinder::Hash4(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Heads are never refreshed on their own, so every 2^30 positions those that have
// left the window are pinned just outside it; 32-bit position differences then
// never wrap into the window. Tree and chain links are only followed from nodes
// inside the window, and every link written at position p points at p - 4097 or
// later, so a followed link is never more than two windows old and its 16 bits
// cannot wrap.
void TMatchFinder::Sweep(uint64_t pos)
{
    uint32_t p = static_cast<uint32_t>(pos);
    for (auto* table : {&head_, &head3_})
        for (uint32_t& h : *table)
            if (uint32_t(p - h) > kWindow) h = p - kWindow - 1;
    nextSweep_ = pos + (1u << 30);
}

// Inline: FindBlock calls it for every position, and its loop is some 4% cheaper with it
// inlined.
template <bool Collect>
inline int TMatchFinder::Find(uint64_t pos, TPair* found)
{
    if (pos >= nextSweep_) Sweep(pos);
    const uint8_t* cur = w_.At(pos);
    uint64_t avail = w_.End() - pos;
    int lenLimit = static_cast<int>(std::min<uint64_t>(kMaxMatch, avail));
    if (lenLimit < kMinMatch) {
        // Only the last two data bytes: no match can start here and nothing later
        // needs this position in the tree.
        return 0;
    }
    const uint32_t p32 = static_cast<uint32_t>(pos);
    const uint16_t p16 = static_cast<uint16_t>(pos);
    const uint16_t empty = static_cast<uint16_t>(p32 - kWindow - 1);
    int maxLen = kMinMatch - 1, n = 0;

    // The nearest copy of the first three bytes, from the chain of their hash; the
    // tree below holds only positions that agree in four.
    {
        uint32_t& h3 = head3_[Hash3(cur)];
        uint32_t delta = p32 - h3;
        chain3_[p32 & (kSlots - 1)] = delta - 1 < kWindow ? static_cast<uint16_t>(h3) : empty;
        h3 = p32;
        for (int steps = kChainSteps; delta - 1 < kWindow && steps > 0; --steps) {
            const uint8_t* pb = cur - delta;
            if (pb[0] == cur[0] && pb[1] == cur[1] && pb[2] == cur[2]) {
                maxLen = MatchLength(pb, cur, kMinMatch, lenLimit);
                if constexpr (Collect) found[n++] = {static_cast<uint8_t>(maxLen), static_cast<uint16_t>(delta)};
                break;
            }
            delta = static_cast<uint16_t>(p16 - chain3_[(p32 - delta) & (kSlots - 1)]);
        }
    }
    // A match of four or more needs four bytes here, and no later position can
    // copy four from a position that has only three.
    if (lenLimit < 4) return n;

    uint32_t h = Hash4(cur);
    uint32_t delta = p32 - head_[h];
    head_[h] = p32;
    uint16_t* ptr0 = &son_[2 * (p32 & (kSlots - 1)) + 1];
    uint16_t* ptr1 = &son_[2 * (p32 & (kSlots - 1))];
    int len0 = 0, len1 = 0, cut = plan_.depth;
    for (;;) {
        // delta - 1 wraps for delta == 0: one compare rejects 0 and > kWindow.
        if (cut-- == 0 || delta - 1 >= kWindow) {
            *ptr0 = *ptr1 = empty;
            break;
        }
        const uint32_t match = p32 - delta;
        uint16_t* pair = &son_[2 * (match & (kSlots - 1))];
        const uint8_t* pb = cur - delta;
        int len = std::min(len0, len1);
        if (pb[len] == cur[len]) {
            len = MatchLength(pb, cur, len + 1, lenLimit);
            if (len > maxLen) {
                maxLen = len;
                if constexpr (Collect) found[n++] = {static_cast<uint8_t>(len), static_cast<uint16_t>(delta)};
            }
            // An equal string (as far as a match can reach) takes the older one's
            // place; the chain's match may have been that long already.
            if (len == lenLimit) {
                *ptr1 = pair[0];
                *ptr0 = pair[1];
                break;
            }
        }
        if (pb[len] < cur[len]) {
            *ptr1 = static_cast<uint16_t>(match);
            ptr1 = pair + 1;
            delta = static_cast<uint16_t>(p16 - *ptr1);
            len1 = len;
        } else {
            *ptr0 = static_cast<uint16_t>(match);
            ptr0 = pair;
            delta = static_cast<uint16_t>(p16 - *ptr0);
            len0 = len;
        }
    }
    return n;
}

void TMatchFinder::InsertTree(uint64_t from, uint64_t to)
{
    for (uint64_t p = from; p < to; ++p) Find<false>(p, nullptr);
}

void TMatchFinder::FindBlock(TBlock& b, uint64_t start, uint64_t end)
{
    const size_t count = static_cast<size_t>(end - start);
    if (b.firstRoom < count + 1) {
        b.first.reset(new uint32_t[count + 1]);
        b.firstRoom = count + 1;
    }
    if (b.pairRoom < kBlock + kMaxMatch) {
        b.pairs.reset(new TPair[kBlock + kMaxMatch]);
        b.pairRoom = kBlock + kMaxMatch;
    }
    uint32_t* first = b.first.get();
    TPair* pairs = b.pairs.get();
    size_t n = 0;
    for (size_t k = 0; k < count; ++k) {
        if (b.pairRoom - n < kMaxMatch) {
            TPair* more = new TPair[2 * b.pairRoom];
            std::memcpy(more, pairs, n * sizeof(TPair));
            b.pairs.reset(pairs = more);
            b.pairRoom *= 2;
        }
        first[k] = static_cast<uint32_t>(n);
        n += static_cast<size_t>(Find<true>(start + k, pairs + n));
    }
    first[count] = static_cast<uint32_t>(n);
    b.start = start;
    b.end = end;
}

}  // namespace lzh_writer
