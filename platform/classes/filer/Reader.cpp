/*
 * Reads the tagged binary component stream, which starts with the signature "TPF0", back into
 * components and their published properties. ReadByte, ReadPayload and ReadLength32 check each tag
 * and length against the stream and throw EReadError naming the offset of the value's tag. The
 * typed readers are built on them, and SkipValueAt walks any value without interpreting it.
 * ReadRootComponent drives a load: it calls the root's ReadState, which by default goes through
 * ReadData, ReadProperties and ReadComponent recursively. Component references are queued in
 * fixups_ and resolved only after the whole tree exists, and then each loaded component gets
 * Loaded().
 */
#include "platform/classes/filer/Filer.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/classes/Strings.h"
#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/DepthGuard.h"
#include "platform/classes/filer/Published.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/StrUtils.h"

// ---------------------------------------------------------------------------------
// Helpers

namespace {

// A little-endian number of n bytes (n <= 8).
uint64_t LittleEndian(const uint8_t* b, int n)
{
    // Builds the value from the most significant byte down, so the bytes {0x34, 0x12} with n = 2
    // give 0x1234.
    uint64_t u = 0;
    for (int i = n - 1; i >= 0; --i) u = (u << 8) | b[i];
    return u;
}


// Names an instance for error messages: a component's own Name when it has one, otherwise its
// class name, and "nil" for a null pointer (dynamic_cast of null yields null).
std::string ContextName(const TPersistent* Instance)
{
    if (auto* c = dynamic_cast<const TComponent*>(Instance))
        if (!c->Name().empty()) return c->Name();
    return Instance ? Instance->ClassName() : std::string("nil");
}

// Splits at every dot and keeps empty segments: "Font.Height" gives {"Font", "Height"}, "" gives
// {""}, and "a..b" gives {"a", "", "b"}.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        out.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------
// TReader: tagged values

TReader::TReader(TStream& Stream) : stream_(Stream) {}
TReader::~TReader() = default;

int64_t TReader::Position() const
{
    return stream_.Position();
}

// Always throws, so typed readers call it after their last case instead of returning.
void TReader::Error(const std::string& Expected, int64_t Offset) const
{
    throw EReadError("Invalid stream format: " + Expected + " expected at offset " + IntToStr(Offset));
}

uint8_t TReader::ReadByte(const char* Expected)
{
    uint8_t b;
    // The offset is taken before the read, so the message points at the byte that was missing.
    int64_t at = Position();
    if (stream_.Read(&b, 1) != 1)
        throw EReadError(std::string("Invalid stream format: ") + Expected + " expected at offset " + IntToStr(at) +
                         " (end of stream)");
    return b;
}

// Reads in chunks of at most 2^30 bytes because the stream's Read takes an int32_t count. A short
// read just loops, and only a read of zero or fewer bytes counts as the end. TagOffset is where
// the value began, not where the payload ran out.
void TReader::ReadPayload(void* Buffer, int64_t Count, const char* What, int64_t TagOffset)
{
    if (Count <= 0) return;
    auto* p = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(Count, 1 << 30));
        int32_t n = stream_.Read(p, chunk);
        if (n <= 0)
            throw EReadError(std::string("Invalid stream format: ") + What + " at offset " + IntToStr(TagOffset) +
                             " runs past the end of the stream");
        p += n;
        Count -= n;
    }
}

int64_t TReader::ReadLength32(const char* What, int64_t TagOffset)
{
    uint8_t b[4];
    ReadPayload(b, 4, What, TagOffset);
    // The four bytes are taken as a signed int32, so FF FF FF FF gives -1 and is refused below.
    int64_t len = static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(b, 4)));
    if (len < 0)
        throw EReadError(std::string("Invalid stream format: ") + What + " with negative length at offset " +
                         IntToStr(TagOffset));
    // Refuse a length the stream cannot hold before allocating anything for it.
    int64_t remaining = stream_.Size() - Position();
    // Compared with the bytes left after the prefix, so callers never allocate for a length the
    // stream cannot hold.
    if (len > remaining)
        throw EReadError(std::string("Invalid stream format: ") + What + " of " + IntToStr(len) + " bytes at offset " +
                         IntToStr(TagOffset) + " runs past the end of the stream");
    return len;
}

TValueType TReader::ReadValue()
{
    return static_cast<TValueType>(ReadByte("value"));
}

// Peeks by reading the tag and seeking back one byte, so the following typed read sees the same
// tag. This needs a seekable stream, and at end of stream it throws from ReadByte.
TValueType TReader::NextValue()
{
    TValueType v = ReadValue();
    stream_.Seek(-1, soCurrent);
    return v;
}

// Accepts only the three narrow tags and sign-extends each: vaInt16 with the bytes FE FF gives -2.
// vaInt64 is handled by ReadInt64 only.
int32_t TReader::ReadInteger()
{
    int64_t at = Position();
    uint8_t t = ReadByte("integer");
    switch (t) {
    case vaInt8: {
        int8_t v;
        ReadPayload(&v, 1, "integer", at);
        return v;
    }
    case vaInt16: {
        uint8_t b[2];
        ReadPayload(b, 2, "integer", at);
        return static_cast<int16_t>(LittleEndian(b, 2));
    }
    case vaInt32: {
        uint8_t b[4];
        ReadPayload(b, 4, "integer", at);
        return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(b, 4)));
    }
    }
    Error("integer", at);
}

int64_t TReader::ReadInt64()
{
    int64_t at = Position();
    if (NextValue() == vaInt64) {
        // Consumes the tag that was only peeked before the eight payload bytes are read.
        ReadByte("integer");
        uint8_t b[8];
        ReadPayload(b, 8, "64-bit integer", at);
        return static_cast<int64_t>(LittleEndian(b, 8));
    }
    // Any other tag fails here with this call's offset; the narrow tags are read by ReadInteger.
    uint8_t t = static_cast<uint8_t>(NextValue());
    if (t != vaInt8 && t != vaInt16 && t != vaInt32) Error("integer", at);
    return ReadInteger();
}

std::string TReader::ReadString()
{
    int64_t at = Position();
    uint8_t t = ReadByte("string");
    std::string s;
    switch (t) {
    // A short string has a one-byte length, so it holds 0 to 255 bytes.
    case vaString: {
        uint8_t n;
        ReadPayload(&n, 1, "string", at);
        s.resize(n);
        ReadPayload(s.data(), n, "string", at);
        return s;
    }
    case vaLString: {
        int64_t n = ReadLength32("long string", at);
        s.resize(static_cast<size_t>(n));
        ReadPayload(s.data(), n, "long string", at);
        return s;
    }
    // The length counts UTF-16 code units, not bytes; each unit is decoded little-endian and the
    // whole string is converted by WideToAnsi.
    case vaWString: {
        uint8_t b[4];
        ReadPayload(b, 4, "wide string", at);
        uint64_t count = LittleEndian(b, 4);
        // count is at most 2^32 - 1, so count * 2 fits in 64 bits; the check runs before the
        // buffer is allocated.
        if (static_cast<int64_t>(count * 2) > stream_.Size() - Position())
            throw EReadError("Invalid stream format: wide string of " + IntToStr(static_cast<int64_t>(count)) +
                             " characters at offset " + IntToStr(at) + " runs past the end of the stream");
        std::string raw(static_cast<size_t>(count * 2), '\0');
        ReadPayload(raw.data(), static_cast<int64_t>(raw.size()), "wide string", at);
        std::u16string wide(static_cast<size_t>(count), u'\0');
        for (size_t i = 0; i < count; ++i)
            wide[i] = static_cast<char16_t>(LittleEndian(reinterpret_cast<const uint8_t*>(raw.data()) + 2 * i, 2));
        s = WideToAnsi(wide);
        return s;
    }
    }
    Error("string", at);
}

TExtended80 TReader::ReadExtended()
{
    int64_t at = Position();
    if (ReadByte("extended float") != vaExtended) Error("extended float", at);
    // The ten bytes of the 80-bit extended value are kept raw; ReadFloat converts them through
    // ExtendedToDouble.
    TExtended80 x;
    ReadPayload(x.Bytes, 10, "extended float", at);
    return x;
}

double TReader::ReadFloat()
{
    int64_t at = Position();
    uint8_t t = static_cast<uint8_t>(NextValue());
    if (t == vaExtended) return ExtendedToDouble(ReadExtended());
    // Integer tags are accepted, so a float stored as vaInt8 3 reads as 3.0.
    if (t == vaInt8 || t == vaInt16 || t == vaInt32) return ReadInteger();
    Error("float", at);
}

// Requires exactly Tag, then Bytes little-endian bytes; Bytes must not exceed the 8-byte buffer.
uint64_t TReader::ReadFixed(uint8_t Tag, int Bytes, const char* What)
{
    int64_t at = Position();
    if (ReadByte(What) != Tag) Error(What, at);
    uint8_t b[8];
    ReadPayload(b, Bytes, What, at);
    return LittleEndian(b, Bytes);
}

float TReader::ReadSingle()
{
    // The four bytes are the IEEE single's bit pattern, reinterpreted rather than converted.
    return std::bit_cast<float>(static_cast<uint32_t>(ReadFixed(vaSingle, 4, "single float")));
}

double TReader::ReadDate() { return std::bit_cast<double>(ReadFixed(vaDate, 8, "date")); }

// Returns the raw scaled integer; ReadPropValue divides it by 10000, so 25000 becomes 2.5.
int64_t TReader::ReadCurrency() { return static_cast<int64_t>(ReadFixed(vaCurrency, 8, "currency")); }

bool TReader::ReadBoolean()
{
    int64_t at = Position();
    uint8_t t = ReadByte("boolean");
    if (t == vaTrue) return true;
    if (t == vaFalse) return false;
    Error("boolean", at);
}

// vaFalse, vaTrue, vaNil and vaNull are returned as the words they stand for, so callers see them
// as identifiers.
std::string TReader::ReadIdent()
{
    int64_t at = Position();
    uint8_t t = ReadByte("identifier");
    switch (t) {
    case vaIdent: {
        uint8_t n;
        ReadPayload(&n, 1, "identifier", at);
        std::string s(n, '\0');
        ReadPayload(s.data(), n, "identifier", at);
        return s;
    }
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    }
    Error("identifier", at);
}

// After vaSet comes a run of short names closed by an empty one, a single zero length byte.
std::vector<std::string> TReader::ReadSet()
{
    int64_t at = Position();
    if (ReadByte("set") != vaSet) Error("set", at);
    std::vector<std::string> out;
    for (;;) {
        std::string s = ReadStr();
        if (s.empty()) break;
        out.push_back(std::move(s));
    }
    return out;
}

std::string TReader::ReadBinary()
{
    int64_t at = Position();
    if (ReadByte("binary data") != vaBinary) Error("binary data", at);
    // The length is unsigned; anything beyond what the stream holds fails before allocation.
    uint8_t b[4];
    ReadPayload(b, 4, "binary data", at);
    // The length is unsigned, so FF FF FF FF means 4294967295 and fails the size check instead of
    // turning negative.
    uint64_t n = b[0] | (b[1] << 8) | (b[2] << 16) | (uint64_t(b[3]) << 24);
    if (static_cast<int64_t>(n) > stream_.Size() - Position())
        throw EReadError("Invalid stream format: binary data of " + IntToStr(static_cast<int64_t>(n)) +
                         " bytes at offset " + IntToStr(at) + " runs past the end of the stream");
    std::string s(static_cast<size_t>(n), '\0');
    ReadPayload(s.data(), static_cast<int64_t>(n), "binary data", at);
    return s;
}

void TReader::ReadListBegin()
{
    int64_t at = Position();
    if (ReadByte("list") != vaList) Error("list", at);
}

void TReader::ReadListEnd()
{
    int64_t at = Position();
    if (ReadByte("end of list") != vaNull) Error("end of list", at);
}

// Only peeks at the vaNull that closes a list; the caller must still consume it with ReadListEnd.
bool TReader::EndOfList()
{
    return NextValue() == vaNull;
}

void TReader::Read(void* Buffer, int32_t Count)
{
    // Reads raw untagged bytes; a negative count is refused before anything is read.
    if (Count < 0) throw EReadError("Invalid read count " + IntToStr(Count));
    ReadPayload(Buffer, Count, (IntToStr(Count) + " bytes of data").c_str(), Position());
}

// An untagged name with a one-byte length; a zero length gives the empty string that ends sets.
std::string TReader::ReadStr()
{
    int64_t at = Position();
    uint8_t n = ReadByte("name");
    std::string s(n, '\0');
    ReadPayload(s.data(), n, "name", at);
    return s;
}

void TReader::ReadSignature()
{
    int64_t at = Position();
    char sig[4];
    // A short read and a wrong signature give the same error.
    if (stream_.Read(sig, 4) != 4 || std::memcmp(sig, "TPF0", 4) != 0)
        throw EReadError("Invalid stream format: signature TPF0 expected at offset " + IntToStr(at));
}

void TReader::SkipValue()
{
    SkipValueAt(0);
}

void TReader::SkipSetBody()
{
    while (!ReadStr().empty()) {
    }
}

void TReader::SkipValueAt(int Depth)
{
    int64_t at = Position();
    // Depth counts nested lists and collection items; reaching MaxFilerNesting throws before
    // recursion goes deeper.
    if (Depth >= MaxFilerNesting)
        throw EReadError("Invalid stream format: values nested too deeply at offset " + IntToStr(at));
    uint8_t t = ReadByte("value");
    auto skip = [&](int64_t n, const char* what) {
        // Checks the length against the bytes left before seeking, so a bogus length fails instead
        // of moving past the end.
        if (n > stream_.Size() - Position())
            throw EReadError(std::string("Invalid stream format: ") + what + " at offset " + IntToStr(at) +
                             " runs past the end of the stream");
        stream_.Seek(n, soCurrent);
    };
    switch (t) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: return;
    case vaList:
        while (!EndOfList()) SkipValueAt(Depth + 1);
        ReadListEnd();
        return;
    case vaInt8: skip(1, "integer"); return;
    case vaInt16: skip(2, "integer"); return;
    case vaInt32: skip(4, "integer"); return;
    case vaInt64: skip(8, "64-bit integer"); return;
    case vaExtended: skip(10, "extended float"); return;
    case vaSingle: skip(4, "single float"); return;
    case vaCurrency: skip(8, "currency"); return;
    case vaDate: skip(8, "date"); return;
    case vaString:
    case vaIdent: {
        uint8_t n = ReadByte("string length");
        skip(n, "string");
        return;
    }
    case vaLString: skip(ReadLength32("long string", at), "long string"); return;
    case vaBinary: {
        uint8_t b[4];
        ReadPayload(b, 4, "binary data", at);
        skip(b[0] | (b[1] << 8) | (b[2] << 16) | (int64_t(b[3]) << 24), "binary data");
        return;
    }
    case vaWString: {
        uint8_t b[4];
        ReadPayload(b, 4, "wide string", at);
        skip(2 * (b[0] | (b[1] << 8) | (b[2] << 16) | (int64_t(b[3]) << 24)), "wide string");
        return;
    }
    case vaSet: SkipSetBody(); return;
    // A collection is a series of items, each an optional narrow integer index followed by a list
    // of name/value pairs, and the whole series ends with vaNull.
    case vaCollection:
        while (!EndOfList()) {
            uint8_t n = static_cast<uint8_t>(NextValue());
            if (n == vaInt8 || n == vaInt16 || n == vaInt32) ReadInteger();
            ReadListBegin();
            while (!EndOfList()) {
                ReadStr();
                SkipValueAt(Depth + 1);
            }
            ReadListEnd();
        }
        ReadListEnd();
        return;
    }
    Error("value", at);
}

// ---------------------------------------------------------------------------------
// TReader: components and properties

TComponent* TReader::ReadRootComponent(TComponent* Root)
{
    ReadSignature();
    int64_t at = Position();
    // A leading byte whose high nibble is all ones carries filer flags in its low nibble, and
    // ffChildPos adds an integer; for the root both are read and dropped.
    uint8_t b = static_cast<uint8_t>(NextValue());
    if ((b & 0xF0) == 0xF0) {
        ReadValue();
        if (b & ffChildPos) ReadInteger();
    }
    std::string cls = ReadStr();
    std::string name = ReadStr();
    // Only a root created here from the stream's class name is deleted again on failure; a Root
    // passed in is kept.
    bool created = Root == nullptr;
    if (created) {
        try {
            Root = CreateComponentOfClass(cls, nullptr);
        } catch (EClassNotFound& e) {
            e.SetMessage(e.Message() + " (offset " + IntToStr(at) + ")");
            throw;
        }
    }
    // The outer root_ is saved for restoring on failure; loaded_ and fixups_ start empty for this
    // load.
    TComponent* savedRoot = root_;
    root_ = Root;
    loaded_.clear();
    fixups_.clear();
    try {
        try {
            Root->SetName(name);
        } catch (Exception& e) {
            e.SetMessage("Error reading " + name + " at offset " + IntToStr(at) + ": " + e.Message());
            throw;
        }
        loaded_.push_back(Root);
        // csLoading stays set until Loaded() runs, while csReading is cleared as soon as ReadState
        // returns.
        Root->SetStateFlag(csLoading, true);
        Root->SetStateFlag(csReading, true);
        parent_ = nullptr;
        Root->ReadState(*this);
        Root->SetStateFlag(csReading, false);
        // Runs after the whole tree is read, so a reference to a component streamed later in the
        // file still resolves.
        FixupReferences();
        std::vector<TComponent*> loaded;
        // Swapping empties loaded_ before Loaded() runs, so if a Loaded() throws, the catch block
        // has no entries left to reset.
        loaded.swap(loaded_);
        for (TComponent* c : loaded) {
            c->Loaded();
            c->SetStateFlag(csLoading, false);
        }
    } catch (...) {
        for (TComponent* c : loaded_) {
            c->SetStateFlag(csLoading, false);
            c->SetStateFlag(csReading, false);
        }
        loaded_.clear();
        fixups_.clear();
        root_ = savedRoot;
        if (created) delete Root;
        throw;
    }
    // On success an outer root stays current when there was one; otherwise the new Root remains
    // root_.
    root_ = savedRoot ? savedRoot : Root;
    return Root;
}

TComponent* TReader::ReadComponent(TComponent* Parent)
{
    int64_t at = Position();
    // The guard is given depth_ and MaxFilerNesting with a throwing callback, which bounds how
    // deeply components may nest.
    filer_detail::DepthGuard guard(depth_, MaxFilerNesting, [&] {
        throw EReadError("Invalid stream format: components nested too deeply at offset " + IntToStr(at));
    });
    if (!Owner()) throw EReadError("No root component to read components into");
    uint8_t flags = 0;
    uint8_t b = static_cast<uint8_t>(NextValue());
    if ((b & 0xF0) == 0xF0) {
        ReadValue();
        flags = b & 0x0F;
        if (flags & ffChildPos) ReadInteger();
    }
    std::string cls = ReadStr();
    std::string name = ReadStr();
    TComponent* c = nullptr;
    bool created = false;
    // With ffInherited the component already exists in the owner and is found by name; the class
    // name read above goes unused and the name is not set again.
    if (flags & ffInherited) {
        c = Owner()->FindComponent(name);
        if (!c)
            throw EReadError("Ancestor for '" + name + "' not found (offset " + IntToStr(at) + ")");
    } else {
        try {
            c = CreateComponentOfClass(cls, Owner());
        } catch (EClassNotFound& e) {
            e.SetMessage(e.Message() + " (reading " + (name.empty() ? cls : name) + " at offset " + IntToStr(at) + ")");
            throw;
        }
        created = true;
    }
    // A failure trims loaded_ and fixups_ back to these marks, dropping only this component's and
    // its children's entries and keeping siblings read earlier.
    size_t loadedMark = loaded_.size();
    size_t fixupMark = fixups_.size();
    try {
        if (created) {
            try {
                c->SetName(name);
            } catch (Exception& e) {
                e.SetMessage("Error reading " + name + " at offset " + IntToStr(at) + ": " + e.Message());
                throw;
            }
        }
        loaded_.push_back(c);
        c->SetStateFlag(csLoading, true);
        // The parent is set before ReadState, so the component is already placed when its
        // properties arrive.
        c->SetParentComponent(Parent);
        c->SetStateFlag(csReading, true);
        c->ReadState(*this);
        c->SetStateFlag(csReading, false);
    } catch (...) {
        loaded_.resize(loadedMark);
        fixups_.resize(fixupMark);
        if (created) delete c;
        else c->SetStateFlag(csReading, false);
        throw;
    }
    return c;
}

void TReader::ReadData(TComponent* Instance)
{
    // The layout is properties up to vaNull, then child components up to a second vaNull.
    ReadProperties(Instance);
    ReadListEnd();
    TComponent* saved = parent_;
    // parent_ names the component whose children are being read; it is restored on both the normal
    // and the failing path.
    parent_ = Instance;
    try {
        while (!EndOfList()) ReadComponent(Instance);
        ReadListEnd();
    } catch (...) {
        parent_ = saved;
        throw;
    }
    parent_ = saved;
}

void TReader::ReadProperties(TPersistent* Instance)
{
    while (!EndOfList()) ReadProperty(Instance);
}

void TReader::ReadProperty(TPersistent* Instance)
{
    int64_t at = Position();
    // Kept for the fixups that ReadPropValue queues, so a later reference error reports this
    // property's offset.
    propOffset_ = at;
    std::string path = ReadStr();
    std::string context = ContextName(Instance) + "." + path;
    try {
        std::vector<std::string> segs = SplitPath(path);
        TPersistent* obj = Instance;
        const TPropInfo* prop = nullptr;
        bool stringsPath = false;
        // Every segment but the last must name a pkObject to descend into; "Font.Height" finds
        // Font, moves obj to that object, then finds Height there. "Lines.Strings" on a pkStrings
        // property stops early with stringsPath set.
        for (size_t i = 0; i < segs.size(); ++i) {
            prop = PropTableOf(*obj).Find(segs[i]);
            if (!prop) break;
            if (i + 1 == segs.size()) break;
            if (prop->Kind == pkObject) {
                TPersistent* next = prop->GetObject(*obj);
                if (!next) throw EReadError("Property " + segs[i] + " holds no object");
                obj = next;
            } else if (prop->Kind == pkStrings && i + 2 == segs.size() && SameText(segs[i + 1], "Strings")) {
                stringsPath = true;
                break;
            } else {
                // Any other kind in the middle of a path makes the whole path unknown.
                prop = nullptr;
                break;
            }
        }
        if (!prop) {
            bool handled = false;
            // A handler that sets handled makes the value be skipped; otherwise an unknown
            // property is an error.
            if (OnPropertyNotFound) OnPropertyNotFound(*this, Instance, path, handled);
            if (handled) {
                SkipValue();
                return;
            }
            throw EReadError("Property " + path + " does not exist in " + Instance->ClassName());
        }
        if (stringsPath) {
            auto* s = dynamic_cast<TStrings*>(prop->GetObject(*obj));
            if (!s) throw EReadError("Property " + prop->Name + " holds no string list");
            ReadStringsList(*s);
            return;
        }
        ReadPropValue(obj, *prop, path);
    } catch (Exception& e) {
        // Prefixes the message with the instance's name, the path and the property's offset.
        e.SetMessage("Error reading " + context + " (offset " + IntToStr(at) + "): " + e.Message());
        throw;
    }
}

void TReader::ReadStringsList(TStrings& Strings)
{
    ReadListBegin();
    // The list is replaced, not appended to; if reading fails midway, it keeps the lines read so
    // far, and EndUpdate is paired on both paths.
    Strings.BeginUpdate();
    try {
        Strings.Clear();
        while (!EndOfList()) Strings.Add(ReadString());
        ReadListEnd();
    } catch (...) {
        Strings.EndUpdate();
        throw;
    }
    Strings.EndUpdate();
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo& Prop, const std::string& Path)
{
    int64_t at = Position();
    // The tag is only peeked, for the kinds that accept several encodings.
    uint8_t t = static_cast<uint8_t>(NextValue());
    switch (Prop.Kind) {
    case pkInteger: {
        int64_t v = ReadInt64();
        // Min and Max come from the getter's type, so an int8_t property accepts -128..127 and 200
        // fails.
        if (v < Prop.Min || v > Prop.Max)
            throw EReadError("Value " + IntToStr(v) + " out of range " + IntToStr(Prop.Min) + ".." + IntToStr(Prop.Max));
        Prop.SetOrd(*Instance, v);
        return;
    }
    case pkEnum: {
        // Requires vaIdent itself, so vaTrue is rejected here even though ReadIdent would accept
        // it.
        if (t != vaIdent) Error("identifier", at);
        std::string id = ReadIdent();
        int32_t v;
        if (!IdentToValue(*Prop.Idents, id, v)) throw EReadError("Invalid property value " + id);
        Prop.SetOrd(*Instance, v);
        return;
    }
    case pkSet: {
        uint32_t mask = 0;
        for (const std::string& id : ReadSet()) {
            int32_t v;
            // Element values must be 0..31 to fit the mask; an identifier with value 3 sets bit 3,
            // giving 0x8.
            if (!IdentToValue(*Prop.Idents, id, v) || v < 0 || v > 31) throw EReadError("Invalid set element " + id);
            mask |= 1u << v;
        }
        Prop.SetOrd(*Instance, mask);
        return;
    }
    case pkBoolean: Prop.SetOrd(*Instance, ReadBoolean() ? 1 : 0); return;
    case pkString: Prop.SetStr(*Instance, ReadString()); return;
    case pkFloat: {
        double v;
        switch (t) {
        case vaSingle: v = ReadSingle(); break;
        case vaDate: v = ReadDate(); break;
        case vaCurrency: v = static_cast<double>(ReadCurrency()) / 10000.0; break;
        default: v = ReadFloat(); break;
        }
        Prop.SetFloat(*Instance, v);
        return;
    }
    case pkIdentInt: {
        if (t == vaIdent) {
            std::string id = ReadIdent();
            int32_t v;
            if (!FindIdentMap(Prop.IdentMapName).ToValue(id, v)) throw EReadError("Invalid property value " + id);
            Prop.SetOrd(*Instance, v);
            return;
        }
        int64_t v = ReadInt64();
        // Accepts -2^31..2^32-1 and folds it into 32 bits, so 4294967295 becomes -1 (0xFFFFFFFF).
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
            throw EReadError("Value " + IntToStr(v) + " out of range");
        Prop.SetOrd(*Instance, static_cast<int32_t>(static_cast<uint32_t>(v)));
        return;
    }
    case pkStrings: {
        auto* s = dynamic_cast<TStrings*>(Prop.GetObject(*Instance));
        if (!s) throw EReadError("Property " + Prop.Name + " holds no string list");
        ReadStringsList(*s);
        return;
    }
    case pkBinary: Prop.SetStr(*Instance, ReadBinary()); return;
    case pkEvent: {
        if (t == vaNil) {
            ReadValue();
            // An empty std::any makes SetEvent store a default-constructed, unassigned closure.
            Prop.SetEvent(*Instance, std::any());
            return;
        }
        if (t != vaIdent) Error("method name", at);
        std::string name = ReadIdent();
        if (!root_) throw EReadError("No root component to find method " + name + " in");
        const TMethodEntry* m = FindMethod(*root_, name);
        if (!m) throw EReadError("Method " + name + " not found in " + root_->ClassName());
        // The method's std::function type must match the event's exactly; Bind then makes a named
        // closure bound to the root.
        if (m->EventType != Prop.EventType)
            throw EReadError("Method " + name + " does not have the parameters of " + Prop.Name);
        Prop.SetEvent(*Instance, m->Bind(*root_));
        return;
    }
    case pkComponent: {
        if (t == vaNil) {
            ReadValue();
            Prop.SetComponent(*Instance, nullptr);
            return;
        }
        if (t != vaIdent) Error("component name", at);
        std::string name = ReadIdent();
        // Not resolved now: the instance, property, path and offset are queued for
        // FixupReferences.
        fixups_.push_back({Instance, &Prop, name, Path, propOffset_});
        return;
    }
    // An object property named directly, not through a dotted path, falls through to the error
    // below.
    case pkObject: break;
    }
    throw EReadError("Property " + Prop.Name + " holds an object and takes no value");
}

void TReader::FixupReferences()
{
    std::vector<Fixup> fixups;
    // The queue is swapped out, so fixups_ is empty even when a fixup throws.
    fixups.swap(fixups_);
    for (const Fixup& f : fixups) {
        TComponent* target = nullptr;
        size_t dot = f.Name.find('.');
        // A plain name means the root itself or a component the root owns.
        if (dot == std::string::npos) {
            if (SameText(root_->Name(), f.Name)) target = root_;
            else target = root_->FindComponent(f.Name);
        } else {
            // Only the first dot splits: the first part must be the root's name or be found by
            // FindGlobalComponent, and the rest is looked up in that owner.
            std::string owner = f.Name.substr(0, dot), rest = f.Name.substr(dot + 1);
            TComponent* o = SameText(root_->Name(), owner) ? root_ : nullptr;
            if (!o && FindGlobalComponent) o = FindGlobalComponent(owner);
            if (o) target = o->FindComponent(rest);
        }
        std::string context = "Error reading " + ContextName(f.Instance) + "." + f.Path + " (offset " +
                              IntToStr(f.Offset) + "): ";
        if (!target) throw EReadError(context + "component " + f.Name + " not found");
        // SetComponent returns false when the target is not of the property's class.
        if (!f.Prop->SetComponent(*f.Instance, target))
            throw EReadError(context + f.Name + " is a " + target->ClassName() + " and cannot be assigned");
    }
}

// ---------------------------------------------------------------------------------
// The component's streaming default.

void TComponent::ReadState(TReader& Reader)
{
    // The default reads the published properties and then the child components through ReadData.
    Reader.ReadData(this);
}
