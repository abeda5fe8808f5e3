/*
 * The byte stream base and its memory-backed streams. TStream builds Size, ReadBuffer, WriteBuffer
 * and CopyFrom on the derived Read, Write and Seek. The container and read-only streams share
 * NewPosition, ReadFrom and WriteInto, which keep a 64-bit position that is never clamped by
 * seeking. Reading at or past the end returns 0 bytes. Writing past the end grows the container
 * and zero-fills the gap.
 */
#include "platform/classes/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Offsets are not checked, so a position before 0 or past the end is stored as given. ReadFrom and
// WriteInto then do nothing at a negative position.
int64_t NewPosition(int64_t pos, int64_t size, int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning: return offset;
    case soCurrent: return pos + offset;
    case soEnd: return size + offset;
    }
    return pos;
}

int32_t ReadFrom(const uint8_t* data, int64_t size, int64_t& pos, void* buffer, int32_t count)
{
    if (count <= 0 || pos >= size || pos < 0) return 0;
    // With size 10, pos 7 and count 5, n is 3 and pos ends at 10.
    int64_t n = std::min<int64_t>(count, size - pos);
    std::memcpy(buffer, data + pos, static_cast<size_t>(n));
    pos += n;
    return static_cast<int32_t>(n);
}

// Writes into a growable byte container at pos, extending it as needed.
template <class Container>
int32_t WriteInto(Container& data, int64_t& pos, const void* buffer, int32_t count)
{
    if (count <= 0 || pos < 0) return 0;
    int64_t end = pos + count;
    // Writing 2 bytes at pos 12 into 10 bytes resizes to 14; bytes 10 and 11 become zero.
    if (end > static_cast<int64_t>(data.size())) data.resize(static_cast<size_t>(end));
    std::memcpy(data.data() + pos, buffer, static_cast<size_t>(count));
    pos = end;
    return count;
}

}  // namespace

// Size seeks to the end and back, so the position survives the call. This relies on the derived
// Seek returning the new position.
int64_t TStream::Size()
{
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream does not support setting its size");
}

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    auto* p = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        // Requests are cut to int32 pieces for Read. Short reads loop, and a read of 0 bytes means
        // the stream ended early.
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(Count, std::numeric_limits<int32_t>::max()));
        int32_t got = Read(p, chunk);
        if (got <= 0) throw EReadError("Stream read error");
        p += got;
        Count -= got;
    }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    auto* p = static_cast<const uint8_t*>(Buffer);
    while (Count > 0) {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(Count, std::numeric_limits<int32_t>::max()));
        int32_t put = Write(p, chunk);
        if (put <= 0) throw EWriteError("Stream write error");
        p += put;
        Count -= put;
    }
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count)
{
    // Count 0 copies the whole Source from its start. Any other count copies from the current
    // position and raises EReadError if Source ends first.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    int64_t total = Count;
    uint8_t buf[65536];
    while (Count > 0) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, sizeof buf));
        Source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        Count -= n;
    }
    return total;
}

// --- memory and string streams

template <class Container>
int32_t TContainerStream<Container>::Read(void* Buffer, int32_t Count)
{
    return ReadFrom(reinterpret_cast<const uint8_t*>(data_.data()), Size(), pos_, Buffer, Count);
}

template <class Container>
int32_t TContainerStream<Container>::Write(const void* Buffer, int32_t Count)
{
    return WriteInto(data_, pos_, Buffer, Count);
}

template <class Container>
int64_t TContainerStream<Container>::Seek(int64_t Offset, TSeekOrigin Origin)
{
    pos_ = NewPosition(pos_, Size(), Offset, Origin);
    return pos_;
}

template <class Container>
void TContainerStream<Container>::SetSize(int64_t NewSize)
{
    // A negative size empties the container, and a position beyond the new end is pulled back to
    // it.
    data_.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
    if (pos_ > NewSize) pos_ = NewSize;
}

template class TContainerStream<std::vector<uint8_t>>;
template class TContainerStream<std::string>;

// --- TMemoryStream

void TMemoryStream::Clear()
{
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream)
{
    // The other stream is read from its start, whatever its position. The new bytes replace the
    // old ones only after the read succeeded, so an EReadError keeps the previous contents.
    Stream.SetPosition(0);
    int64_t n = Stream.Size();
    std::vector<uint8_t> buf(static_cast<size_t>(n));
    if (n) Stream.ReadBuffer(buf.data(), n);
    data_.swap(buf);
    pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream)
{
    // Everything from byte 0 is written, ignoring and not moving this stream's own position.
    if (!data_.empty()) Stream.WriteBuffer(data_.data(), Size());
}

// --- TReadOnlyMemoryStream

int32_t TReadOnlyMemoryStream::Read(void* Buffer, int32_t Count)
{
    return ReadFrom(data_, size_, pos_, Buffer, Count);
}

int32_t TReadOnlyMemoryStream::Write(const void*, int32_t)
{
    throw EWriteError("Stream write error");
}

int64_t TReadOnlyMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    // The same unclamped position rule as the container streams.
    pos_ = NewPosition(pos_, size_, Offset, Origin);
    return pos_;
}
