// The end of a stream. When the last item ends on a byte boundary the end marker is the
// byte 0x80, and a reader that has not yet seen the end of its input takes that 1 bit
// as the first step of a new symbol. If the root's second child is then a leaf, the
// reader would emit that symbol after the data. So the held items are tried in other
// forms (other offsets of equal data, split matches, literals), one item at a time,
// last first, then pairs, and the first form whose end is safe is kept.
#include <algorithm>
#include <array>

#include "codec/LzhParser.h"
#include "codec/Lzh_op.h"

namespace lzh_writer {

namespace {

constexpr uint16_t kLeafBase = TLzhModel::NodeCount;
constexpr size_t kRoot = TLzhModel::Root;

}  // namespace

// A stream is safe unless its items end on a byte boundary while the root's second
// child is a leaf: then the marker byte 0x80 reads, to a reader that has not yet
// seen its input end, as the 1-bit code of that leaf's symbol.
bool TParser::SafeEnd() const { return !bits_.Aligned() || bits_.Model().Child()[kRoot - 1] < kLeafBase; }

bool TParser::MatchValid(uint64_t pos, int len, int d) const
{
    const uint8_t* p = Input().At(pos);
    const uint8_t* q = p - (d + 1);
    for (int k = 0; k < len; ++k)
        if (p[k] != q[k]) return false;
    return true;
}

// Other ways to code the `len` bytes at pos that item `it` codes.
void TParser::Variants(const TItem& it, uint64_t pos, std::vector<std::vector<TItem>>& outv) const
{
    if (it.Length == 1) return;
    const int L = it.Length;
    const uint16_t d = it.Dist;
    auto lits = [](std::vector<TItem>& v, int n) {
        for (int i = 0; i < n; ++i) v.push_back({1, 0});
    };
    // Offsets of other code lengths that copy the same bytes.
    std::array<bool, 7> seenLen{};
    seenLen[LzhOffsetCost(d) - 9] = true;
    // History held in the window (the ring image counts as history).
    int maxD = static_cast<int>(std::min<uint64_t>(kHistory, pos - Input().Base())) - 1;
    for (int dd = 0; dd <= maxD; ++dd) {
        int cl = LzhOffsetCost(dd) - 9;
        if (seenLen[cl] || !MatchValid(pos, L, dd)) continue;
        seenLen[cl] = true;
        outv.push_back({{static_cast<uint16_t>(L), static_cast<uint16_t>(dd)}});
    }
    for (int a = L - 1; a >= kMinMatch; --a) {  // shorter match, then literals
        std::vector<TItem> v{{static_cast<uint16_t>(a), d}};
        lits(v, L - a);
        outv.push_back(std::move(v));
    }
    for (int t = 1; L - t >= kMinMatch; ++t) {  // literals, then the rest of the match
        std::vector<TItem> v;
        lits(v, t);
        v.push_back({static_cast<uint16_t>(L - t), d});
        outv.push_back(std::move(v));
    }
    for (int a = kMinMatch; L - a >= kMinMatch; ++a)  // two matches
        outv.push_back({{static_cast<uint16_t>(a), d}, {static_cast<uint16_t>(L - a), d}});
    std::vector<TItem> all;
    lits(all, L);
    outv.push_back(std::move(all));
}

void TParser::EncodeList(const std::vector<TItem>& list, uint64_t pos)
{
    for (const TItem& it : list) {
        bits_.Encode(it, Input().At(pos));
        pos += it.Length;
    }
}

void TParser::Finish(bool Guard)
{
    if (!Guard) {
        EncodeList(held_, heldPos_);
        return;
    }
    // What the held items change: the model and the bits not yet drained.
    struct {
        TLzhModel::TState model;
        TBitWriter::TMark bits;
    } sn;
    bits_.Model().Save(sn.model);
    sn.bits = bits_.Mark();
    auto restore = [&] {
        bits_.Model().Restore(sn.model);
        bits_.Rewind(sn.bits);
    };
    EncodeList(held_, heldPos_);
    if (SafeEnd()) return;
    // Replace one held item at a time, last first, then pairs of replacements.
    std::vector<uint64_t> at(held_.size());
    for (size_t i = 0, p = 0; i < held_.size(); ++i) {
        at[i] = heldPos_ + p;
        p += held_[i].Length;
    }
    std::vector<std::vector<std::vector<TItem>>> alts(held_.size());
    for (size_t i = 0; i < held_.size(); ++i) Variants(held_[i], at[i], alts[i]);
    auto attempt = [&](size_t i, const std::vector<TItem>* vi, size_t j,
                       const std::vector<TItem>* vj) {
        restore();
        uint64_t pos = heldPos_;
        for (size_t n = 0; n < held_.size(); ++n) {
            const std::vector<TItem>* v = n == i ? vi : n == j ? vj : nullptr;
            if (v) {
                EncodeList(*v, pos);
            } else {
                bits_.Encode(held_[n], Input().At(pos));
            }
            pos += held_[n].Length;
        }
        return SafeEnd();
    };
    const size_t none = held_.size();
    for (size_t i = held_.size(); i-- > 0;)
        for (const auto& v : alts[i])
            if (attempt(i, &v, none, nullptr)) return;
    for (size_t i = held_.size(); i-- > 0;)
        for (size_t j = i; j-- > 0;)
            for (const auto& vi : alts[i])
                for (const auto& vj : alts[j])
                    if (attempt(i, &vi, j, &vj)) return;
    restore();
    throw ECompress("The stream cannot be ended safely");
}


}  // namespace lzh_writer
