// The stream writer's input, read from its source a block ahead.
//
// Positions. Every byte the reader's ring has seen gets an absolute position: the
// ring's initial image (60 zeros for ring indexes 4036..4095, then 4036 spaces for
// 0..4035) occupies kImageBase .. kDataBase - 1 and data byte i sits at kDataBase + i.
// So a copy source at distance dist = d + 1 <= 4096 is simply position pos - dist, the
// image included, exactly as the reader's ring holds it.
//
// The window holds the positions Base() .. End() - 1. Nothing reads beyond End(): the
// bytes there are not initialised.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/LzhPlan.h"
#include "codec/LzhStreams.h"

namespace lzh_writer {

constexpr uint64_t kImageBase = 1u << 13;
constexpr uint64_t kDataBase = kImageBase + kHistory;

// Bytes kept before the parser's block: a copy source for every position the parser may
// still code (a segment's lookahead can leave up to ~100 positions of the previous
// block), and for the end-of-stream variants.
constexpr int kKeep = kHistory + 1024;
// The parser's block, the finder's block and the finder's lookahead.
constexpr int kWindowCapacity = kKeep + 2 * kBlock + kMaxMatch + 1;

class TWindow {
public:
    // The window over the ring's image; Load brings the input. Its pages are touched
    // only as they are filled (a fault per page is dear on a virtual machine).
    explicit TWindow(TLzhSource& Source) : source_(Source), bytes_(new uint8_t[kWindowCapacity])
    {
        std::memset(bytes_.get(), 0, kMaxMatch);
        std::memset(bytes_.get() + kMaxMatch, 0x20, kHistory - kMaxMatch);
        size_ = kHistory;
        end_ = base_ + size_;
    }
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    const uint8_t* At(uint64_t pos) const { return bytes_.get() + (pos - base_); }
    uint64_t Base() const { return base_; }
    uint64_t End() const { return end_; }  // one past the last loaded position
    bool Ended() const { return eof_; }    // End() is the end of the input
    int64_t InputBytes() const { return inBytes_; }

    // Keeps kKeep bytes before pos, drops older ones, then refills.
    void Slide(uint64_t pos)
    {
        uint64_t keep = pos - kKeep;
        if (keep > base_) {
            size_t drop = static_cast<size_t>(keep - base_);
            std::memmove(bytes_.get(), bytes_.get() + drop, size_ - drop);
            size_ -= drop;
            base_ = keep;
        }
        Load();
    }

    // Reads input until the window is full or the input ends.
    void Load()
    {
        while (!eof_ && size_ < static_cast<size_t>(kWindowCapacity)) {
            const size_t room = kWindowCapacity - size_;
            const size_t got = std::min(source_.Read(bytes_.get() + size_, room), room);
            size_ += got;
            if (got == 0) eof_ = true;
            inBytes_ += static_cast<int64_t>(got);
        }
        end_ = base_ + size_;
    }

private:
    TLzhSource& source_;
    std::unique_ptr<uint8_t[]> bytes_;  // bytes_[k] is position base_ + k
    size_t size_ = 0;
    uint64_t base_ = kImageBase;
    uint64_t end_ = kImageBase;
    bool eof_ = false;
    int64_t inBytes_ = 0;
};

}  // namespace lzh_writer
