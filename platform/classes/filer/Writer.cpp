/*
 * Writes components and their properties as a binary stream in which each value is a one-byte tag
 * followed by little-endian data. WriteRootComponent writes the signature and then the root
 * through WriteComponent, which writes the class and name and calls the component's WriteState.
 * The default WriteState calls WriteData, which writes the properties, an end marker, each child
 * and a second end marker. WritePropValue chooses each property's encoding by kind and leaves out
 * values equal to a declared default. root_ decides how references are named and which children
 * are found, and depth_ is one nesting counter shared by components and nested objects.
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
// TWriter

TWriter::TWriter(TStream& Stream) : stream_(Stream) {}

int64_t TWriter::Position() const
{
    return stream_.Position();
}

void TWriter::Write(const void* Buffer, int32_t Count)
{
    stream_.WriteBuffer(Buffer, Count);
}

void TWriter::WriteValue(TValueType Value)
{
    uint8_t b = Value;
    stream_.WriteBuffer(&b, 1);
}

namespace {
void PutLE(uint8_t* out, uint64_t v, int n)
{
    // Byte i takes bits 8i to 8i+7, so 0x1234 with n = 2 gives 34 12.
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

void TWriter::WriteInteger(int64_t Value)
{
    uint64_t bits = static_cast<uint64_t>(Value);
    // The narrowest tag that holds the value is picked: 100 is vaInt8, 200 is vaInt16 (C8 00),
    // 70000 is vaInt32, and anything wider is vaInt64. Since the range was checked, the low bytes
    // of the two's-complement bits suffice, so -1 is vaInt8 FF.
    if (Value >= -128 && Value <= 127)
        WriteFixed(vaInt8, bits, 1);
    else if (Value >= -32768 && Value <= 32767)
        WriteFixed(vaInt16, bits, 2);
    else if (Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max())
        WriteFixed(vaInt32, bits, 4);
    else
        WriteFixed(vaInt64, bits, 8);
}

void TWriter::WriteString(const std::string& Value)
{
    // Up to 255 bytes fit the one-byte length of vaString; longer text uses vaLString with a
    // four-byte length, so 300 bytes give 2C 01 00 00.
    if (Value.size() <= 255) {
        uint8_t b[2] = {vaString, static_cast<uint8_t>(Value.size())};
        stream_.WriteBuffer(b, 2);
    } else {
        if (Value.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw EWriteError("String too long for a stream");
        WriteFixed(vaLString, Value.size(), 4);
    }
    stream_.WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
}

void TWriter::WriteWideString(const std::u16string& Value)
{
    if (Value.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        throw EWriteError("String too long for a stream");
    WriteFixed(vaWString, Value.size(), 4);
    std::string raw;
    raw.reserve(Value.size() * 2);
    // The count written is in code units, not bytes, and each unit follows low byte first, the
    // order the text printer reads back.
    for (char16_t c : Value) {
        raw += static_cast<char>(c & 0xFF);
        raw += static_cast<char>(c >> 8);
    }
    stream_.WriteBuffer(raw.data(), static_cast<int64_t>(raw.size()));
}

void TWriter::WriteFloat(double Value)
{
    WriteExtended(DoubleToExtended(Value));
}

void TWriter::WriteExtended(const TExtended80& Value)
{
    WriteValue(vaExtended);
    stream_.WriteBuffer(Value.Bytes, 10);
}

void TWriter::WriteFixed(uint8_t Tag, uint64_t Bits, int Bytes)
{
    // The buffer has room for the tag and up to eight data bytes, so Bytes must not exceed 8.
    uint8_t b[9] = {Tag};
    PutLE(b + 1, Bits, Bytes);
    stream_.WriteBuffer(b, 1 + Bytes);
}

void TWriter::WriteSingle(float Value) { WriteFixed(vaSingle, std::bit_cast<uint32_t>(Value), 4); }

void TWriter::WriteDate(double Value) { WriteFixed(vaDate, std::bit_cast<uint64_t>(Value), 8); }

// Scaled is written unchanged; the text printer reads it back as ten-thousandths, so 15000 prints
// as 1.5c.
void TWriter::WriteCurrency(int64_t Scaled) { WriteFixed(vaCurrency, static_cast<uint64_t>(Scaled), 8); }

void TWriter::WriteBoolean(bool Value)
{
    WriteValue(Value ? vaTrue : vaFalse);
}

void TWriter::WriteIdent(const std::string& Value)
{
    // These four words, in any letter case, get their own tags instead of vaIdent, so an
    // identifier spelled true is stored as the boolean.
    if (SameText(Value, "False")) return WriteValue(vaFalse);
    if (SameText(Value, "True")) return WriteValue(vaTrue);
    if (SameText(Value, "nil")) return WriteValue(vaNil);
    if (SameText(Value, "Null")) return WriteValue(vaNull);
    WriteValue(vaIdent);
    WriteStr(Value);
}

void TWriter::WriteSet(const std::vector<std::string>& Names)
{
    // Each element is a short string, and an empty string ends the set, which is why an empty
    // element is rejected: it would end the set early.
    WriteValue(vaSet);
    for (const std::string& n : Names) {
        if (n.empty()) throw EWriteError("Empty set element");
        WriteStr(n);
    }
    WriteStr("");
}

void TWriter::WriteBinary(const void* Data, int64_t Count)
{
    if (Count < 0 || Count > std::numeric_limits<int32_t>::max()) throw EWriteError("Binary data too long for a stream");
    WriteFixed(vaBinary, static_cast<uint64_t>(Count), 4);
    stream_.WriteBuffer(Data, Count);
}

void TWriter::WriteListBegin()
{
    WriteValue(vaList);
}

void TWriter::WriteListEnd()
{
    // The same vaNull tag ends lists, a component's properties and its children.
    WriteValue(vaNull);
}

void TWriter::WriteStr(const std::string& Value)
{
    if (Value.size() > 255) throw EWriteError("Name too long for a stream: " + Value.substr(0, 40) + "...");
    uint8_t n = static_cast<uint8_t>(Value.size());
    stream_.WriteBuffer(&n, 1);
    stream_.WriteBuffer(Value.data(), n);
}

void TWriter::WriteSignature()
{
    stream_.WriteBuffer("TPF0", 4);
}

void TWriter::WriteRootComponent(TComponent* Root)
{
    // root_ is restored on both paths, so after the call it holds what it held before; setting it
    // first stops WriteComponent treating Root as a root of its own.
    TComponent* saved = root_;
    root_ = Root;
    try {
        WriteSignature();
        WriteComponent(Root);
    } catch (...) {
        root_ = saved;
        throw;
    }
    root_ = saved;
}

void TWriter::WriteComponent(TComponent* Component)
{
    // The guard counts this level in depth_ against MaxFilerNesting, the same counter
    // WriteProperties uses, so both kinds of nesting share one limit.
    filer_detail::DepthGuard guard(depth_, MaxFilerNesting, [] { throw EWriteError("Components nested too deeply"); });
    // Called without a root, the component acts as root for its own write, so its children are
    // found and references named relative to it; root_ is cleared again on both paths.
    bool ownRoot = root_ == nullptr;
    if (ownRoot) root_ = Component;
    Component->SetStateFlag(csWriting, true);
    try {
        WriteStr(Component->ClassName());
        WriteStr(Component->Name());
        Component->WriteState(*this);
    } catch (...) {
        Component->SetStateFlag(csWriting, false);
        if (ownRoot) root_ = nullptr;
        throw;
    }
    Component->SetStateFlag(csWriting, false);
    if (ownRoot) root_ = nullptr;
}

void TWriter::WriteData(TComponent* Instance)
{
    WriteProperties(Instance);
    WriteListEnd();
    // Children are asked for with root_, or with Instance when there is none, and the default
    // GetChildren reports them only when that root is the component itself.
    Instance->GetChildren([this](TComponent* Child) { WriteComponent(Child); }, root_ ? root_ : Instance);
    WriteListEnd();
}

void TWriter::WriteProperties(const TPersistent* Instance, const std::string& Prefix)
{
    // Owned objects nest only a few levels; a deeper chain is a cycle.
    filer_detail::DepthGuard guard(depth_, MaxFilerNesting, [&] { throw EWriteError("Objects nested too deeply at " + Prefix); });
    for (const TPropInfo* p : PropTableOf(*Instance).Props()) {
        if (p->IsStored && !p->IsStored(*Instance)) continue;
        WritePropValue(Instance, *p, Prefix);
    }
}

std::string TWriter::ComponentRefName(const TComponent* C) const
{
    // The root and any component owned by the root or by nothing are named bare; others take their
    // owner's name first, so Button1 owned by Frame1 gives Frame1.Button1.
    if (C == root_) return C->Name();
    if (C->Owner() == root_ || !C->Owner()) return C->Name();
    return C->Owner()->Name() + "." + C->Name();
}

void TWriter::WritePropValue(const TPersistent* Instance, const TPropInfo& Prop, const std::string& Prefix)
{
    // Prefix comes from pkObject recursion, so a Name property of a Font object is written as
    // Font.Name.
    const std::string name = Prefix + Prop.Name;
    switch (Prop.Kind) {
    case pkInteger:
    case pkEnum:
    case pkSet:
    case pkBoolean:
    case pkIdentInt: {
        int64_t v = Prop.GetOrd(*Instance);
        if (Prop.OrdDefault && *Prop.OrdDefault == v) return;
        if (Prop.Kind == pkEnum) {
            const char* id = ValueToIdent(*Prop.Idents, static_cast<int32_t>(v));
            if (!id) throw EWriteError("Value " + IntToStr(v) + " of " + name + " has no identifier");
            WriteStr(name);
            WriteIdent(id);
        } else if (Prop.Kind == pkSet) {
            std::vector<std::string> names;
            // Only identifiers with values 0 to 31 count as bits. With A = 0 and B = 2, value 5
            // writes [A, B], while value 2 sets bit 1, which has no identifier, and throws.
            uint32_t mask = static_cast<uint32_t>(v), known = 0;
            for (const TIdentEntry& e : *Prop.Idents)
                if (e.Value >= 0 && e.Value < 32) {
                    known |= 1u << e.Value;
                    if (mask & (1u << e.Value)) names.push_back(e.Name);
                }
            if (mask & ~known) throw EWriteError("Set " + name + " holds elements without identifiers");
            WriteStr(name);
            WriteSet(names);
        } else if (Prop.Kind == pkBoolean) {
            WriteStr(name);
            WriteBoolean(v != 0);
        } else if (Prop.Kind == pkIdentInt) {
            std::string id;
            WriteStr(name);
            // When the named map has an identifier for the value it is written as one, otherwise
            // as a plain integer narrowed to 32 bits.
            if (FindIdentMap(Prop.IdentMapName).ToIdent(static_cast<int32_t>(v), id)) WriteIdent(id);
            else WriteInteger(static_cast<int32_t>(v));
        } else {
            WriteStr(name);
            WriteInteger(v);
        }
        return;
    }
    case pkFloat: {
        double v = Prop.GetFloat(*Instance);
        // The sign test makes -0.0 differ from a default of 0.0, though == finds them equal, so
        // -0.0 is still written.
        if (Prop.FloatDefault && *Prop.FloatDefault == v && std::signbit(*Prop.FloatDefault) == std::signbit(v)) return;
        WriteStr(name);
        WriteFloat(v);
        return;
    }
    case pkString: {
        std::string v = Prop.GetStr(*Instance);
        if (Prop.StrDefault && *Prop.StrDefault == v) return;
        WriteStr(name);
        WriteString(v);
        return;
    }
    case pkObject: {
        // An object property writes no entry of its own; its properties follow with the name and a
        // dot as prefix, and a null object writes nothing.
        if (const TPersistent* o = Prop.GetObject(*Instance)) WriteProperties(o, name + ".");
        return;
    }
    case pkStrings: {
        auto* s = dynamic_cast<const TStrings*>(Prop.GetObject(*Instance));
        if (!s || s->Count() == 0) return;
        WriteStr(name + ".Strings");
        WriteListBegin();
        for (int i = 0; i < s->Count(); ++i) WriteString(s->Get(i));
        WriteListEnd();
        return;
    }
    case pkBinary: {
        std::string v = Prop.GetStr(*Instance);
        if (v.empty()) return;
        WriteStr(name);
        WriteBinary(v.data(), static_cast<int64_t>(v.size()));
        return;
    }
    case pkEvent: {
        std::string handler = Prop.GetEventName(*Instance);
        if (handler.empty()) return;
        WriteStr(name);
        WriteIdent(handler);
        return;
    }
    case pkComponent: {
        const TComponent* c = Prop.GetComponent(*Instance);
        if (!c || c->Name().empty()) return;
        WriteStr(name);
        WriteIdent(ComponentRefName(c));
        return;
    }
    }
}

// ---------------------------------------------------------------------------------
// The component's streaming defaults.

void TComponent::WriteState(TWriter& Writer)
{
    Writer.WriteData(this);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root)
{
    // Only the root reports children, so a component below the root writes none, and owned
    // components for which HasParent is true are skipped.
    if (Root != this) return;
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (!c->HasParent()) Proc(c);
    }
}
