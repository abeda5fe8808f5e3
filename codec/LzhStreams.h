// Where the stream reader and the stream writer take bytes from and put them: the
// reader's compressed input and expanded output, the writer's input and stream.
//
// Both hand over whole pieces, never single bytes by call: the reader takes what the
// source holds in one piece and writes its output a window at a time, the writer
// reads and writes a block at a time. How a piece is cut further (a component's
// buffers and hooks) is the owner's business (TCustomLZHCompressor is one owner;
// LzhCompress and LzhExpand serve byte strings through it).
#pragma once

#include <cstddef>
#include <cstdint>

class TLzhSource {
public:
    // Up to Room (>= 1) bytes into To; returns how many, 0 when the input has ended. A
    // source may be asked again after an end; what it answers then is its own affair
    // (the reader treats an end as final either way).
    virtual size_t Read(uint8_t* To, size_t Room) = 0;
    // Up to Room bytes that are already at hand, without asking anyone for more: a
    // reader that must ask for input at exactly defined moments takes the rest of a
    // piece this way. Returns how many (0: none at hand).
    virtual size_t ReadHeld(uint8_t* To, size_t Room) = 0;

protected:
    ~TLzhSource() = default;
};

class TLzhSink {
public:
    // Takes up to Count (>= 1) bytes, at least one; returns how many. A sink that takes
    // pieces of a size of its own (the component: what its output buffer has room for)
    // takes one piece a call.
    virtual size_t Write(const uint8_t* From, size_t Count) = 0;

protected:
    ~TLzhSink() = default;
};
