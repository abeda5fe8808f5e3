/*
 * Holds a bitmap as one 32-bit value per device pixel in a row-major store of width times scale by
 * height times scale, while width_ and height_ give the logical size. SetSize and SetScale rebuild
 * the store and keep what overlaps; TakeImage, TakeImageAtScale and Assign move or copy whole
 * images, and the load methods and SetData decode BMP data with ReadBmp. Saving encodes a complete
 * BMP or PNG file in memory before writing it. The published Data property carries a BMP file
 * behind a four-byte little-endian length, so the filer writes it as binary data.
 */
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/classes/filer/Published.h"
#include "platform/graphics/BmpFile.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PngFile.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void WriteAll(TStream& s, const std::vector<uint8_t>& bytes)
{
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void WriteHost(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f) throw EFCreateError("Cannot create file \"" + path + "\"");
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        throw EWriteError("Stream write error");
    // Releasing before fclose keeps the deleter from closing the file again and lets a failed
    // close, which can mean lost buffered data, be reported.
    if (std::fclose(f.release()) != 0) throw EWriteError("Stream write error");
}

}  // namespace

PUBLISHED_PROPERTIES(TBitmap, TPersistent)
{
    PUBLISH_BINARY(Data);
}

std::string TBitmap::Data() const
{
    if (Empty()) return {};
    std::vector<uint8_t> file = WriteBmp(*this);
    std::string out(4, '\0');
    // A 1000-byte BMP file gets the length prefix E8 03 00 00.
    uint32_t n = uint32_t(file.size());
    for (int i = 0; i < 4; ++i) out[size_t(i)] = char(n >> (8 * i));
    out.append(file.begin(), file.end());
    return out;
}

void TBitmap::SetData(const std::string& Data)
{
    if (Data.empty()) {
        SetSize(0, 0);
        monochrome_ = false;
        return;
    }
    if (Data.size() < 4) throw EInvalidGraphic("Bitmap image is not valid: size truncated");
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t(uint8_t(Data[size_t(i)])) << (8 * i);
    // The prefixed length must fit in what follows it, and any bytes past that length are ignored.
    if (n > Data.size() - 4) throw EInvalidGraphic("Bitmap image is not valid: data truncated");
    // Decoding into a separate bitmap leaves this one unchanged if ReadBmp throws.
    TBitmap b;
    ReadBmp(reinterpret_cast<const uint8_t*>(Data.data()) + 4, n, b);
    TakeImage(b);
}

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(this)) {}

TBitmap::TBitmap(int32_t width, int32_t height) : TBitmap() { SetSize(width, height); }

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t w, int32_t h)
{
    // Negative sizes clamp to zero, and an unchanged size returns before any allocation.
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width_ && h == height_) return;
    // The store is sized in device pixels, so at scale 2 a 10 by 10 bitmap needs 400 values; the
    // product is checked against kMaxPixels before allocating, and a failed allocation also
    // becomes EOutOfResources.
    const int64_t dw = int64_t(w) * scale_, dh = int64_t(h) * scale_;
    if (dw * dh > kMaxPixels) throw EOutOfResources("Out of system resources");
    std::vector<uint32_t> grown;
    try {
        grown.assign(size_t(dw) * size_t(dh), 0xFFFFFFu);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of system resources");
    }
    // Only the overlap of the old and new device areas is copied row by row, and the rest keeps
    // 0xFFFFFF.
    int64_t cw = std::min<int64_t>(dw, DeviceWidth()), ch = std::min<int64_t>(dh, DeviceHeight());
    for (int64_t y = 0; cw > 0 && y < ch; ++y)
        std::memcpy(grown.data() + size_t(y) * size_t(dw), ScanLine(int32_t(y)), size_t(cw) * sizeof(uint32_t));
    pixels_.swap(grown);
    width_ = w;
    height_ = h;
}

void TBitmap::SetScale(int s)
{
    s = std::clamp(s, 1, kMaxScale);
    if (s == scale_) return;
    const int64_t dw = int64_t(width_) * s, dh = int64_t(height_) * s;
    if (dw * dh > kMaxPixels) throw EOutOfResources("Out of system resources");
    std::vector<uint32_t> store;
    try {
        store.resize(size_t(dw) * size_t(dh));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of system resources");
    }
    // Each logical pixel's top-left device pixel fills its new block.
    for (int64_t y = 0; y < dh; ++y) {
        // Each new device row and column maps to its logical pixel, then to that pixel's first
        // device position at the old scale; going from scale 2 to 3, new row 5 is logical row 1,
        // read from old row 2.
        const uint32_t* from = ScanLine(int32_t(y / s * scale_));
        uint32_t* to = store.data() + size_t(y) * size_t(dw);
        for (int64_t x = 0; x < dw; ++x) to[x] = from[x / s * scale_];
    }
    pixels_.swap(store);
    scale_ = s;
}

void TBitmap::TakeImageAtScale(TBitmap& Image, int S)
{
    // Image must be at scale 1 with sides divisible by S, and its pixels become the device store
    // as they are, so a 300 by 200 image at S = 2 leaves a 150 by 100 bitmap.
    if (S < 1 || S > kMaxScale || Image.scale_ != 1 || Image.width_ % S != 0 || Image.height_ % S != 0)
        throw EInvalidGraphic("Bitmap image is not valid: its size does not fit the scale");
    TakeImage(Image);
    width_ /= S;
    height_ /= S;
    scale_ = S;
}

void TBitmap::SetMonochrome(bool v)
{
    if (v == monochrome_) return;
    monochrome_ = v;
    if (!v) return;
    // Switching on maps each pixel equal to the brush colour to 0xFFFFFF and every other pixel to
    // 0; switching off leaves pixels as they are.
    uint32_t back = ColorToPixel(ColorToRGB(canvas_->Brush()->Color()));
    for (auto& p : pixels_) p = p == back ? 0xFFFFFFu : 0u;
}

void TBitmap::Assign(const TPersistent* Source)
{
    if (!Source) {
        SetSize(0, 0);
        monochrome_ = false;
        return;
    }
    if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
        if (b == this) return;
        // Copying before the swap leaves this bitmap unchanged if the copy throws.
        std::vector<uint32_t> copy = b->pixels_;
        pixels_.swap(copy);
        width_ = b->width_;
        height_ = b->height_;
        scale_ = b->scale_;
        monochrome_ = b->monochrome_;
        return;
    }
    TPersistent::Assign(Source);
}

void TBitmap::TakeImage(TBitmap& other)
{
    if (&other == this) return;
    // Other is left empty: zero size, scale 1, not monochrome.
    pixels_ = std::move(other.pixels_);
    other.pixels_.clear();
    width_ = other.width_;
    height_ = other.height_;
    scale_ = other.scale_;
    monochrome_ = other.monochrome_;
    other.width_ = other.height_ = 0;
    other.scale_ = 1;
    other.monochrome_ = false;
}

void TBitmap::LoadFromStream(TStream& Stream)
{
    // The file header's size field says how much of the stream is the bitmap, so a bitmap
    // embedded in a longer stream leaves the stream just after itself. A size of 0 (which
    // some writers leave) means "the rest of the stream".
    std::vector<uint8_t> bytes(14);
    int32_t got = Stream.Read(bytes.data(), 14);
    if (got < 14) throw EInvalidGraphic("Bitmap image is not valid: file header truncated");
    uint32_t fileSize = uint32_t(bytes[2]) | (uint32_t(bytes[3]) << 8) | (uint32_t(bytes[4]) << 16) |
                        (uint32_t(bytes[5]) << 24);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        throw EInvalidGraphic("Bitmap image is not valid: no BMP signature");
    // A size above 14 is checked against what the stream still holds before reading, so a short
    // stream fails without allocating; any size of 14 or less reads to the end in 64 KiB pieces.
    if (fileSize > 14) {
        int64_t rest = int64_t(fileSize) - 14;
        int64_t left = Stream.Size() - Stream.Position();
        if (rest > left) throw EInvalidGraphic("Bitmap image is not valid: file truncated");
        bytes.resize(size_t(fileSize));
        Stream.ReadBuffer(bytes.data() + 14, rest);
    } else {
        uint8_t chunk[65536];
        for (;;) {
            int32_t n = Stream.Read(chunk, sizeof chunk);
            if (n <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    }
    ReadBmp(bytes.data(), bytes.size(), *this);
}

void TBitmap::SaveToStream(TStream& Stream) const { WriteAll(Stream, WriteBmp(*this)); }

void TBitmap::LoadFromHostFile(const std::string& hostPath)
{
    // The whole file is read into memory, and ferror tells a read error apart from the end of the
    // file.
    FilePtr f(std::fopen(hostPath.c_str(), "rb"));
    if (!f) throw EFOpenError("Cannot open file \"" + hostPath + "\"");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    if (std::ferror(f.get())) throw EReadError("Stream read error");
    ReadBmp(bytes.data(), bytes.size(), *this);
}

void TBitmap::SaveToHostFile(const std::string& hostPath) const { WriteHost(hostPath, WriteBmp(*this)); }

void TBitmap::SavePngToStream(TStream& Stream) const { WriteAll(Stream, WritePng(*this)); }

void TBitmap::SavePngToHostFile(const std::string& hostPath) const { WriteHost(hostPath, WritePng(*this)); }
