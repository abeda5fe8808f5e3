// The stream writer's output: each item's codes from the adaptive model (the symbol's
// path from the root, then the update, exactly as the reader does it) and the offset
// table, packed most significant bit first.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/LzhModel.h"
#include "codec/LzhPlan.h"
#include "codec/LzhStreams.h"
#include "codec/LzhTables.h"

namespace lzh_writer {

class TBitWriter {
public:
    explicit TBitWriter(TLzhModel Model) : model_(Model) {}
    TBitWriter(const TBitWriter&) = delete;
    TBitWriter& operator=(const TBitWriter&) = delete;

    TLzhModel& Model() { return model_; }
    const TLzhModel& Model() const { return model_; }

    // Codes an item; at: its first byte (a literal's value).
    void Encode(const TItem& it, const uint8_t* at)
    {
        int len;
        if (it.Length == 1) {
            uint64_t code = CodeSymbol(*at, len);
            PutLong(code, len);
        } else {
            uint64_t code = CodeSymbol(it.Length + 253, len);
            // The offset: the code of its upper 6 bits, then the lower 6 bits plain;
            // together with the length's code one write as a rule.
            int u = it.Dist >> 6;
            int olen = LzhOffset.codeLength[u] + 6;
            uint64_t off = (uint64_t(LzhOffset.code[u]) << 6) | (it.Dist & 0x3F);
            if (len + olen <= 56) {
                Put((code << olen) | off, len + olen);
            } else {
                PutLong(code, len);
                Put(off, olen);
            }
            lastMatch_ = it;
        }
        ++items_;
    }

    // The end marker: one 1 bit, then 0 bits up to the byte boundary.
    void Finish()
    {
        Put(1, 1);
        if (bits_) Put(0, 8 - bits_);
    }

    // Whether the items so far end on a byte boundary.
    bool Aligned() const { return bits_ == 0; }

    // Hands the bytes completed so far to Sink.
    void Drain(TLzhSink& Sink)
    {
        for (size_t done = 0; done < out_.size();) done += Sink.Write(out_.data() + done, out_.size() - done);
        outBytes_ += static_cast<int64_t>(out_.size());
        out_.clear();
    }
    // A block's stream, so that it is not copied as it grows (pages are only touched as
    // they are written).
    void Reserve(size_t Bytes) { out_.reserve(Bytes); }

    int64_t OutputBytes() const { return outBytes_; }
    int64_t Items() const { return items_; }
    const TItem& LastMatch() const { return lastMatch_; }

    // What Encode changes, but for the model, kept to take items back (bytes already
    // drained stay given).
    struct TMark {
        uint64_t acc;
        int bits;
        size_t outSize;
        int64_t items;
    };
    TMark Mark() const { return {acc_, bits_, out_.size(), items_}; }
    void Rewind(const TMark& m)
    {
        acc_ = m.acc;
        bits_ = m.bits;
        out_.resize(m.outSize);
        items_ = m.items;
    }

private:
    // Appends the low len bits of code (nothing above them may be set), len <= 56.
    // The low `bits_` bits of acc_ are the pending ones; bits above them are stale and
    // are shifted out before they could reach a written byte, so they are not cleared.
    void Put(uint64_t code, int len)
    {
        acc_ = (acc_ << len) | code;
        bits_ += len;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(static_cast<uint8_t>(acc_ >> bits_));
        }
    }

    // Writes a code of up to 64 bits.
    void PutLong(uint64_t code, int len)
    {
        if (len > 56) {
            Put(code >> 32, len - 32);
            code &= 0xFFFFFFFFu;
            len = 32;
        }
        Put(code, len);
    }

    // The code of s in the low *len bits, the model updated for s after it.
    uint64_t CodeSymbol(int s, int& len)
    {
        size_t n = 0;
        const uint64_t code = model_.CodeAndUpdate(static_cast<size_t>(s), n);
        len = static_cast<int>(n);
        return code;
    }

    TLzhModel model_;
    uint64_t acc_ = 0;  // holds bits_ (0..7) pending bits in its low end
    int bits_ = 0;
    std::vector<uint8_t> out_;
    int64_t outBytes_ = 0;
    int64_t items_ = 0;
    TItem lastMatch_{0, 0};
};

}  // namespace lzh_writer
