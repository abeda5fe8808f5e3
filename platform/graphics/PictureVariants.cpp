/*
 * Keeps a process-wide registry of larger-scale drawings of scale-1 pictures, keyed by pixel
 * digest, logical size and scale, and writes and parses the resource format that fills it.
 * PictureForScale is the lookup path: its first call loads the program's resource into the
 * registry, then it returns a matching drawing or the picture unchanged. RegisterPictureVariant,
 * DrawAtEveryScale and ReadPictureVariants add drawings at run time, and ClearPictureVariants
 * empties the registry and lets the resource load again. One mutex guards the map and the read
 * flag.
 */
#include "platform/graphics/PictureVariants.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/classes/Resources.h"
#include "platform/graphics/LittleEndian.h"
#include "platform/graphics/PngFile.h"

namespace {

struct Key {
    uint64_t Digest;
    int32_t Width, Height;
    int Scale;
    bool operator<(const Key& o) const
    {
        return std::tie(Digest, Width, Height, Scale) < std::tie(o.Digest, o.Width, o.Height, o.Scale);
    }
};

struct Registry {
    std::mutex Lock;
    bool ResourceRead = false;
    // The registry owns each drawing; references from PictureForScale point into these bitmaps.
    std::map<Key, std::unique_ptr<TBitmap>> Drawings;
};

Registry& TheRegistry()
{
    static Registry* r = new Registry;  // used until the very end of the program
    return *r;
}

[[noreturn]] void Invalid(const std::string& why)
{
    throw EInvalidGraphic("Bitmap image is not valid: picture variants: " + why);
}

using Drawings = std::vector<std::pair<Key, std::unique_ptr<TBitmap>>>;
Drawings Parse(const uint8_t* Data, size_t Size);

// Reads the resource once (the registry's lock held); damaged data is ignored, and the
// pictures are then enlarged.
void ReadResourceOnce(Registry& r)
{
    if (r.ResourceRead) return;
    // The flag is set before reading, so a missing or damaged resource is not looked for again
    // until ClearPictureVariants.
    r.ResourceRead = true;
    TResourceBlock block = FindResource(RT_RCDATA, "PICTUREVARIANTS");
    if (!block) return;
    try {
        // Parse either returns every record or throws before any reach the map, so damaged data
        // adds nothing.
        for (auto& [key, drawing] : Parse(block.Data, block.Size)) r.Drawings[key] = std::move(drawing);
    } catch (const EInvalidGraphic&) {
    }
}

void Put32(std::string& out, uint32_t v)
{
    // Low byte first: 0x01020304 appends 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

}  // namespace

uint64_t PictureDigest(const TBitmap& Picture)
{
    // FNV-1a offset basis and prime; each 32-bit value is fed as four bytes, lowest first, over
    // the whole device store.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    mix(uint32_t(Picture.Width()));
    mix(uint32_t(Picture.Height()));
    mix(uint32_t(Picture.Scale()));
    mix(Picture.Monochrome() ? 1u : 0u);
    const size_t n = size_t(Picture.DeviceWidth()) * size_t(Picture.DeviceHeight());
    const uint32_t* p = Picture.Bits();
    for (size_t i = 0; i < n; ++i) mix(p[i]);
    return h;
}

const TBitmap& PictureForScale(const TBitmap& Picture, int Scale)
{
    // No lookup for a scale-1 canvas, a picture already above scale 1, or an empty picture.
    if (Scale <= 1 || Picture.Scale() != 1 || Picture.Empty()) return Picture;
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> hold(r.Lock);
    ReadResourceOnce(r);
    // With nothing registered, the pixels need not be hashed.
    if (r.Drawings.empty()) return Picture;
    auto it = r.Drawings.find(Key{PictureDigest(Picture), Picture.Width(), Picture.Height(), Scale});
    // The reference stays valid only until this key is replaced or the registry is cleared.
    return it == r.Drawings.end() ? Picture : *it->second;
}

void RegisterPictureVariant(const TBitmap& Picture, const TBitmap& Variant)
{
    if (Picture.Scale() != 1 || Variant.Scale() < 2 || Variant.Width() != Picture.Width() ||
        Variant.Height() != Picture.Height())
        Invalid("a drawing must have its picture's logical size and a larger scale");
    // The copy is made before locking, so the lock covers only the insert; a later registration
    // for the same key replaces it.
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(&Variant);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.Lock);
    r.Drawings[Key{PictureDigest(Picture), Picture.Width(), Picture.Height(), Variant.Scale()}] = std::move(copy);
}

void DrawAtEveryScale(TBitmap& Picture, const std::function<void(TBitmap&)>& Draw)
{
    Picture.SetScale(1);
    // The digest is taken from this scale-1 drawing, so the variants match only while Picture
    // keeps these pixels.
    Draw(Picture);
    for (int s : {2, 3}) {
        TBitmap v;
        v.SetScale(s);
        // v starts empty at scale s; Draw must give it Picture's logical size, or registering it
        // throws.
        Draw(v);
        RegisterPictureVariant(Picture, v);
    }
}

std::string WritePictureVariants(const std::vector<std::pair<const TBitmap*, const TBitmap*>>& Variants)
{
    if (Variants.size() > kMaxPictureVariants) Invalid("too many");
    std::string out = "PVR1";
    Put32(out, uint32_t(Variants.size()));
    for (const auto& [picture, drawing] : Variants) {
        if (picture->Scale() != 1 || drawing->Scale() < 2 || drawing->Width() != picture->Width() ||
            drawing->Height() != picture->Height())
            Invalid("a drawing must have its picture's logical size and a larger scale");
        const uint64_t d = PictureDigest(*picture);
        // Each record holds the digest (low half first), width, height, a scale byte, a flags byte
        // and the PNG size, 22 bytes before the PNG; one drawing makes 8 + 22 + PNG size bytes.
        Put32(out, uint32_t(d));
        Put32(out, uint32_t(d >> 32));
        Put32(out, uint32_t(picture->Width()));
        Put32(out, uint32_t(picture->Height()));
        out.push_back(char(drawing->Scale()));
        out.push_back(char(drawing->Monochrome() ? 1 : 0));
        const std::vector<uint8_t> png = WritePng(*drawing);
        Put32(out, uint32_t(png.size()));
        out.append(png.begin(), png.end());
    }
    return out;
}

namespace {

Drawings Parse(const uint8_t* Data, size_t Size)
{
    size_t at = 0;
    auto need = [&](size_t n) {
        // Written as Size - at so the subtraction cannot wrap, since every advance of at follows a
        // check.
        if (Size - at < n) Invalid("truncated");
    };
    need(8);
    if (std::string(reinterpret_cast<const char*>(Data), 4) != "PVR1") Invalid("no signature");
    const uint32_t count = le::U32(Data + 4);
    at = 8;
    if (count > kMaxPictureVariants) Invalid("too many");
    Drawings read;
    for (uint32_t i = 0; i < count; ++i) {
        need(22);
        const uint64_t digest = uint64_t(le::U32(Data + at)) | (uint64_t(le::U32(Data + at + 4)) << 32);
        const uint32_t w = le::U32(Data + at + 8), h = le::U32(Data + at + 12);
        const int scale = Data[at + 16];
        const uint8_t flags = Data[at + 17];
        const uint32_t size = le::U32(Data + at + 18);
        at += 22;
        need(size);
        // Ranges are checked only once the PNG's bytes are known to be present, so truncation is
        // reported first.
        if (scale < 2 || scale > TBitmap::kMaxScale || w == 0 || h == 0 || w > 65536 || h > 65536 || flags > 1)
            Invalid("a drawing's size, scale or flags are out of range");
        TBitmap image;
        ReadPng(Data + at, size, image);
        at += size;
        // A 16 x 16 picture at scale 3 needs a 48 x 48 PNG.
        if (uint64_t(image.Width()) != uint64_t(w) * uint64_t(scale) ||
            uint64_t(image.Height()) != uint64_t(h) * uint64_t(scale))
            Invalid("a drawing's pixels do not fit its size and scale");
        auto drawing = std::make_unique<TBitmap>();
        drawing->TakeImageAtScale(image, scale);
        if (flags & 1) {
            // A mask: its two values stay as they are.
            for (size_t k = 0; k < size_t(drawing->DeviceWidth()) * size_t(drawing->DeviceHeight()); ++k)
                if (drawing->Bits()[k] != 0 && drawing->Bits()[k] != 0xFFFFFFu) Invalid("a mask of more than two values");
            drawing->SetMonochrome(true);
        }
        read.emplace_back(Key{digest, int32_t(w), int32_t(h), scale}, std::move(drawing));
    }
    // Bytes after the last record are not examined.
    return read;
}

}  // namespace

void ReadPictureVariants(const uint8_t* Data, size_t Size)
{
    // Parsing runs outside the lock; later records and later calls replace earlier drawings with
    // the same key.
    Drawings read = Parse(Data, Size);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.Lock);
    for (auto& [key, drawing] : read) r.Drawings[key] = std::move(drawing);
}

void ClearPictureVariants()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.Lock);
    r.Drawings.clear();
    r.ResourceRead = false;
}
