// The stream reader (behind TCustomLZHCompressor::Expand).
//
// Its output is that of the plain reader the format describes (one bit and one byte
// at a time, 16-bit bit buffer, the two stop rules), and so is its traffic with its
// source and sink: through the component, the hooks see the same calls with the same
// bytes in the same order. It gets there by two ways of reading items:
//
//   fast  while enough unread input bytes are at hand for any item: bits come 57 at
//         a time from them, output goes into a window of the last 4 KiB plus the
//         pending bytes, matches are copied eight bytes at a time, and the model update
//         follows the path the tree walk took (TLzhModel::BeginAlong). Where the
//         update's climb seldom trades, the next code is walked while it climbs.
//   exact near the end of the bytes at hand: item by item as the plain reader reads it,
//         asking for input exactly when it would (when fewer than 8 bits are held), so
//         that the source is asked at the same moments and an ended input gives the
//         same 0 bits and the same stop.
//
// Talking to its source and sink (LzhStreams.h):
//   - When the plain reader would ask for its next byte, the source is asked for
//     exactly one (Read, which may reach for more input), and then for the rest of
//     what it holds (ReadHeld, which never does).
//   - Decoded bytes wait in the window, but never past a Read: the pending ones go to
//     the sink first, so an owner that passes both on as they come (as the component
//     passes them to its hooks) sees input asked for and output handed over in the
//     plain reader's order.
//   - An exception from either ends the run at that point, as it would end the plain
//     reader; anything decoded beyond that point is dropped.
// Afterwards BitBuffer, BitCount and InputEnded give the plain reader's bit reader as
// of the end of the run, or of the last item read exactly before an exception.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/LzhModel.h"
#include "codec/LzhStreams.h"

// How the reader pairs the walk of each code with the model update of the code before:
// as the stream suggests, one after the other, or side by side. The output is the same
// every way; tests pin each way to check it.
enum class TLzhReadWay { AsSuggested, OneAfterOther, SideBySide };

class TLzhDecoder {
public:
    // Working memory of a run (input at hand and output window); an owner that runs
    // often keeps it from run to run.
    static const size_t SpaceBytes;

    // Model: cleared arrays, which the run initialises.
    TLzhDecoder(TLzhModel Model, TLzhSource& In, TLzhSink& Out, uint8_t* Space,
                TLzhReadWay Way = TLzhReadWay::AsSuggested);
    TLzhDecoder(const TLzhDecoder&) = delete;
    TLzhDecoder& operator=(const TLzhDecoder&) = delete;

    // Decodes one stream; returns at the end of the stream, or throws what the source
    // or the sink threw.
    void Run();

    uint16_t BitBuffer() const { return bitBuffer_; }
    uint8_t BitCount() const { return bitCount_; }
    bool InputEnded() const { return ended_; }

private:
    void FastItems(size_t lastStart);
    template <bool SideBySide>
    void FastRun(size_t lastStart);
    bool ExactItem();
    void Want();
    void Ask();
    unsigned ExactBit();
    size_t ExactOffset();
    uint16_t HeldBits() const;
    void Copy(uint8_t*& op, size_t d, size_t len);
    void Flush();
    void Slide();

    // The fast loop's members first, in the order the loop was measured with (path_'s
    // place in the object matters to its speed).
    TLzhSource& in_;
    TLzhModel model_;
    uint8_t* stage_;        // input at hand; bit 0 of the unread input is bit pos_ from stage_[0]
    size_t avail_ = 0;      // bytes in stage_
    size_t pos_ = 0;        // bits consumed
    size_t taken_ = 0;      // bytes the plain reader has asked for (stage_[0 .. taken_))
    bool ended_ = false;    // an ask found the input ended
    uint16_t bitBuffer_ = 0;  // the plain reader's bits after the last exact item
    uint8_t bitCount_ = 0;
    uint8_t* window_;       // [4096 bytes of history][output ...]
    uint8_t* op_;           // where the next output byte goes
    uint8_t* pending_;      // first byte not yet handed to the sink
    uint8_t* slideAt_;      // an item starting beyond this may not fit: slide first
    uint16_t path_[TLzhModel::NodeCount];
    size_t climbs_ = 0;       // recent updates that climbed after a trade
    size_t climbTrades_ = 0;  // and the trades on those climbs
    TLzhSink& out_;
    const TLzhReadWay way_;
};
