// The stream writer (behind TCustomLZHCompressor::Compress), and byte-string helpers.
//
// Use from other code:
//
//   * Component style (for owners that stream from files):
//       TCustomLZHCompressor c(nullptr);
//       c.ReadInput  = [&](TObject*, void* buf, uint16_t count, uint16_t& actual) {...};
//       c.WriteOutput = [&](TObject*, void* buf, uint16_t count, uint16_t&) {...};
//       c.Compress();                 // throws what the hooks throw
//       c.CompressedSize();           // bytes handed to WriteOutput
//     A derived class may instead override ReadBytes/WriteBytes, exactly as for Expand.
//
//   * On a byte source and sink of one's own (LzhStreams.h), with a model's arrays:
//       TLzhStreamWriter(model, source, sink, options).Run();
//
//   * Whole strings:
//       std::string packed = LzhCompress(data);
//       std::string back   = LzhExpand(packed);   // == data
//
// How the writer chooses items depends on the level (TLzhWriterOptions::Level):
//   - Every level sees the same copy sources: the last 4096 positions, including the
//     ring's initial 4036 spaces and 60 zeros, which the reader also sees.
//   - Levels 1-7 search as they parse: a hash chain of the positions that agree in
//     their first three bytes, nearest first, up to a level's depth of them, gives the
//     longest match (its nearest copy). Levels 1-2 take it (greedy); levels 3-7 put it
//     off by one byte when the match one byte later, with a literal before it, costs
//     fewer bits by the current code lengths (lazy), and write a far shortest match
//     as literals when those cost no more.
//   - Levels 8-9 find, for every length, the nearest offset (LzhMatchFinder.h): the
//     chain gives the nearest copy of the first three bytes, binary search trees of the
//     positions that agree in four bytes the longer ones (up to a level's number of
//     tree nodes per search). Parsing is optimal within segments of up to 4096
//     positions (LzhParser.h): a shortest-path search over literal and match steps
//     priced with the CURRENT adaptive code lengths of the model (leaf depths,
//     refreshed for every segment) and the exact offset code lengths. Each search
//     looks 32 positions past the point where it commits its path, so segment ends do
//     not force breaks; the next segment starts at that point. A match of a level's
//     "nice" length is taken at once (at level 9 only one of the longest length, 60).
//     The match search runs one block of 32 KiB positions ahead of the parse, on a
//     helper thread when the machine has two processors or more: the tree is updated
//     in input order either way, so the stream does not depend on the timing. The
//     source and the sink (the component's hooks) are only ever called on the
//     caller's thread.
//   - End of stream: when the last item ends on a byte boundary the end marker is the
//     byte 0x80, and a reader that has not yet seen the end of its input takes that 1 bit
//     as the first step of a new symbol. If the root's second child is then a leaf, the
//     reader would emit that symbol after the data. The writer therefore tries the final
//     items in different forms (split matches, literals, other offsets of equal data)
//     and keeps the first whose final state is safe. If none were (never seen; the search
//     covers hundreds of variants) it throws ECompress rather than write a wrong stream.
#pragma once

#include <cstdint>
#include <string>

#include "codec/LzhModel.h"
#include "codec/LzhStreams.h"
#include "codec/Lzh_op.h"

// Compression levels, as packers know them: 1 is the fastest useful parse, 9 the
// smallest output this writer finds (see above); every level writes the same format.
// (kLzhMinLevel, kLzhMaxLevel and kLzhDefaultLevel are in Lzh_op.h.)

struct TLzhWriterOptions {
    int Level = kLzhDefaultLevel;  // kLzhMinLevel..kLzhMaxLevel; others are clamped
    // False keeps the whole run on the caller's thread (the stream is the same).
    bool HelperThread = true;
    // Only for tests: false turns the end-of-stream safeguard off, so that tests can show
    // the streams it prevents.
    bool GuardEnd = true;
};

// One compress run. Its parts are LzhPlan.h's.
class TLzhStreamWriter {
public:
    // Model: cleared arrays, which the run initialises.
    TLzhStreamWriter(TLzhModel Model, TLzhSource& In, TLzhSink& Out, TLzhWriterOptions Options = {});
    TLzhStreamWriter(const TLzhStreamWriter&) = delete;
    TLzhStreamWriter& operator=(const TLzhStreamWriter&) = delete;
    ~TLzhStreamWriter();

    // Reads all input from In and writes the whole stream, end marker included, to Out.
    // Throws what In and Out throw, and ECompress for a stream that cannot be ended
    // safely (see above).
    void Run();

    // As of the end of the run, or of where an exception left it.
    int64_t InputBytes() const;
    int64_t OutputBytes() const;
    int64_t Items() const;
    // The last match coded: its length (0: none yet) and its d.
    uint16_t LastMatchLength() const;
    uint16_t LastMatchDist() const;

private:
    struct Impl;
    Impl* impl_;
};

// Compresses Data into one complete stream.
std::string LzhCompress(const std::string& Data, TLzhWriterOptions Options = {});
// Expands one complete stream with the component (its Expand, default buffer sizes).
std::string LzhExpand(const std::string& Stream);
