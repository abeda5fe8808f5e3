/*
 * Parses just enough of a PE image to locate its resource table and find resources in it, keeping
 * the whole image in image_. The constructor validates the MZ and PE signatures, records the
 * section table and clips the resource directory to bytes the file really holds, storing the
 * result in rsrcOffset_ and rsrcSize_. FindResource descends type, name and language through
 * FindEntry, then maps the data entry's RVA to a file offset with RvaToOffset. FindString builds
 * on FindResource for string blocks. All reads go through U16 and U32, which fail rather than read
 * past the image.
 */
#include "platform/win/modules/PeResources.h"

#include "platform/rtl/StrUtils.h"

TPeResources::TPeResources(std::vector<uint8_t> Image) : image_(std::move(Image))
{
    uint32_t peOff;
    uint16_t mz;
    if (!U16(0, mz) || mz != 0x5A4D) throw EPeFormatError("Not an executable: no MZ header");
    // Requiring 24 bytes from peOff covers the signature and the 20-byte COFF header, so the two
    // unchecked U16 reads below cannot fail.
    if (!U32(0x3C, peOff) || peOff > image_.size() || image_.size() - peOff < 24 ||
        std::string_view(reinterpret_cast<const char*>(&image_[peOff]), 4) != std::string_view("PE\0\0", 4))
        throw EPeFormatError("Not a PE executable: no PE signature");
    uint16_t nsect, optSize, magic;
    U16(peOff + 6, nsect);
    U16(peOff + 20, optSize);
    size_t opt = size_t(peOff) + 24;
    if (!U16(opt, magic)) throw EPeFormatError("PE optional header missing");
    size_t dirs;
    uint32_t ndirs;
    if (magic == 0x10B) {
        // The directory count is the u32 just before the data directories: at +92 for PE32, at
        // +108 for PE32+.
        dirs = opt + 96;
        if (!U32(opt + 92, ndirs)) throw EPeFormatError("PE optional header truncated");
    } else if (magic == 0x20B) {
        pe32plus_ = true;
        dirs = opt + 112;
        if (!U32(opt + 108, ndirs)) throw EPeFormatError("PE optional header truncated");
    } else {
        throw EPeFormatError("Unknown PE optional header magic");
    }
    size_t sect = opt + optSize;
    for (uint16_t i = 0; i < nsect; ++i) {
        // Section headers are 40 bytes each; a table running past the end of the file raises an
        // error rather than being cut short.
        size_t h = sect + size_t(i) * 40;
        Section s;
        if (!U32(h + 8, s.vsize) || !U32(h + 12, s.va) || !U32(h + 16, s.rawSize) || !U32(h + 20, s.raw))
            throw EPeFormatError("PE section table truncated");
        sections_.push_back(s);
    }
    // The directory must lie inside the optional header the file declares.
    uint32_t rva = 0, size = 0;
    // Entry 2 of 8-byte directory entries starts at dirs + 16, so it needs more than two entries
    // and 24 bytes of the declared optional header. A zero RVA or size means no resource table.
    if (ndirs > 2 && dirs + 24 <= opt + optSize && U32(dirs + 16, rva) && U32(dirs + 20, size) && rva && size) {
        // The table's size is trusted only as far as its section's bytes in the file go.
        for (const Section& s : sections_) {
            // The first section whose virtual span covers rva is chosen; the span is the larger of
            // its virtual and raw sizes.
            if (rva < s.va || rva - s.va >= std::max(s.vsize, s.rawSize)) continue;
            uint64_t within = rva - s.va;
            // An RVA in the section's virtual-only tail has no file bytes, so the image gets no
            // resources.
            if (within >= s.rawSize || s.raw > image_.size()) break;
            uint64_t start = uint64_t(s.raw) + within;
            if (start >= image_.size()) break;
            uint64_t avail = std::min<uint64_t>(uint64_t(s.rawSize) - within, image_.size() - start);
            rsrcOffset_ = static_cast<size_t>(start);
            // Clips the declared size to what the file has: raw size 0x200, rva 0x10 into the
            // section, declared 0x1000 gives 0x1F0 if the file is long enough.
            rsrcSize_ = static_cast<uint32_t>(std::min<uint64_t>(avail, size));
            break;
        }
    }
}

bool TPeResources::U16(size_t At, uint16_t& V) const
{
    // Comparing At with the size first keeps size - At from wrapping.
    if (At > image_.size() || image_.size() - At < 2) return false;
    V = static_cast<uint16_t>(image_[At] | (image_[At + 1] << 8));
    return true;
}

bool TPeResources::U32(size_t At, uint32_t& V) const
{
    if (At > image_.size() || image_.size() - At < 4) return false;
    V = static_cast<uint32_t>(image_[At] | (image_[At + 1] << 8) | (image_[At + 2] << 16) |
                              (uint32_t(image_[At + 3]) << 24));
    return true;
}

bool TPeResources::RvaToOffset(uint32_t Rva, uint32_t Size, size_t& Offset) const
{
    for (const Section& s : sections_) {
        if (Rva < s.va) continue;
        uint64_t within = Rva - s.va;
        // within + Size is computed in 64 bits, so a huge Size cannot wrap into range; sections
        // where the data does not fit inside the raw bytes are passed over.
        if (within + Size > s.rawSize) continue;
        uint64_t start = uint64_t(s.raw) + within;
        if (start + Size > image_.size()) return false;
        Offset = static_cast<size_t>(start);
        return true;
    }
    return false;
}

int64_t TPeResources::FindEntry(uint32_t DirOffset, uint32_t Id, bool AnyId) const
{
    uint16_t named, ids;
    // The 16-byte directory header must lie in the table; this also keeps the subtraction below
    // from going negative.
    if (uint64_t(DirOffset) + 16 > rsrcSize_) return -1;
    size_t dir = rsrcOffset_ + DirOffset;
    if (!U16(dir + 12, named) || !U16(dir + 14, ids)) return -1;
    uint64_t count = uint64_t(named) + ids;
    // Entries past the table's end are not looked at.
    count = std::min<uint64_t>(count, (rsrcSize_ - DirOffset - 16) / 8);
    for (uint64_t i = 0; i < count; ++i) {
        size_t e = dir + 16 + size_t(i) * 8;
        uint32_t name, off;
        if (!U32(e, name) || !U32(e + 4, off)) return -1;
        if (name & 0x80000000u) continue;  // a named entry
        // The returned offset is relative to the table start, as FindResource expects; with AnyId
        // the first id entry wins.
        if (AnyId || name == Id) return static_cast<int64_t>(e - rsrcOffset_);
    }
    return -1;
}

bool TPeResources::FindResource(uint32_t Type, uint32_t Id, std::string_view& Data) const
{
    if (!rsrcSize_) return false;
    uint32_t dir = 0;
    const uint32_t want[3] = {Type, Id, 0};
    // Level 2 passes AnyId, so the first language present is taken.
    for (int level = 0; level < 3; ++level) {
        int64_t e = FindEntry(dir, want[level], level == 2);
        if (e < 0) return false;
        uint32_t off;
        if (!U32(rsrcOffset_ + static_cast<size_t>(e) + 4, off)) return false;
        bool sub = (off & 0x80000000u) != 0;
        off &= 0x7FFFFFFFu;
        // Type and name lead to directories; a language leads to a data entry.
        if (sub != (level < 2)) return false;
        dir = off;
    }
    // A data entry is 16 bytes: RVA, size and two further u32s; the RVA is an image address, not a
    // table offset, hence RvaToOffset.
    if (uint64_t(dir) + 16 > rsrcSize_) return false;
    uint32_t rva, size;
    if (!U32(rsrcOffset_ + dir, rva) || !U32(rsrcOffset_ + dir + 4, size)) return false;
    size_t at;
    if (!RvaToOffset(rva, size, at)) return false;
    // The view points into image_ and stays valid only while this object lives.
    Data = std::string_view(reinterpret_cast<const char*>(image_.data() + at), size);
    return true;
}

bool TPeResources::FindString(uint32_t Ident, std::u16string& Value) const
{
    std::string_view block;
    // Strings come in blocks of 16: Ident 35 is in block 35 / 16 + 1 = 3, slot 35 % 16 = 3. Block
    // ids above 0xFFFF cannot exist, so those Idents fail at once.
    if (Ident / 16 + 1 > 0xFFFF || !FindResource(PE_RT_STRING, Ident / 16 + 1, block)) return false;
    size_t p = 0;
    for (uint32_t i = 0;; ++i) {
        // Each check keeps p within the block, so the unsigned subtraction never wraps and the
        // loop ends either at the wanted slot or at a length running past the block.
        if (block.size() - p < 2) return false;
        size_t len = static_cast<uint8_t>(block[p]) | (static_cast<uint8_t>(block[p + 1]) << 8);
        p += 2;
        if ((block.size() - p) / 2 < len) return false;
        if (i == Ident % 16) {
            Value.clear();
            for (size_t k = 0; k < len; ++k)
                Value += static_cast<char16_t>(static_cast<uint8_t>(block[p + 2 * k]) |
                                               (static_cast<uint8_t>(block[p + 2 * k + 1]) << 8));
            return len > 0;
        }
        // Earlier slots are stepped over by their length in UTF-16 units, two bytes each.
        p += 2 * len;
    }
}

