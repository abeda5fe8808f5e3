/*
 * Turns a binary component stream into its indented text form. BinaryToText reads the signature
 * and root object through a TReader, and Object and Value recurse over child objects, property
 * values, lists and collections. Text is appended to a buffer that goes to the output whenever a
 * line pushes it past 64 KiB, and once more at the end. Class, name, property and identifier
 * strings must be dotted identifiers, nesting is capped by MaxFilerNesting, and non-finite floats
 * or unhandled tags throw EReadError with the stream offset.
 */
#include "platform/classes/filer/TextForm.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Filer.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/StrUtils.h"

namespace {

// A dotted identifier: "Font.Name", "Form1.Label1".
bool IsDottedIdent(const std::string& s)
{
    // Each dot-separated part must pass IsValidIdent, and true is returned only once the last
    // part, the one with no dot after it, has passed.
    if (s.empty()) return false;
    size_t start = 0;
    for (;;) {
        size_t dot = s.find('.', start);
        std::string part = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!IsValidIdent(part)) return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

// ---------------------------------------------------------------------------------
// Binary -> text

std::string Quote(const std::vector<uint32_t>& codes)
{
    // The loop below would emit nothing for an empty string, which still needs a quoted form.
    if (codes.empty()) return "''";
    std::string out;
    bool open = false;
    // Printable ASCII (32 to 126) goes inside quotes with each apostrophe doubled, while other
    // codes close the quotes and appear as #n, so {'a', 10, 'b'} gives 'a'#10'b'.
    for (uint32_t c : codes) {
        if (c >= 32 && c < 127) {
            if (!open) {
                out += '\'';
                open = true;
            }
            out += static_cast<char>(c);
            if (c == '\'') out += '\'';
        } else {
            if (open) {
                out += '\'';
                open = false;
            }
            out += '#';
            out += IntToStr(c);
        }
    }
    if (open) out += '\'';
    return out;
}

std::string FloatText(long double v)
{
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // Shortest to_chars text may have neither a point nor an exponent, as 3 gives "3"; adding .0
    // makes it read back as a float rather than an integer.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

class BinaryToText {
public:
    BinaryToText(TStream& in, TStream& out) : in_(in), r_(in), out_(out) {}

    void Run()
    {
        r_.ReadSignature();
        Object(0);
        Flush();
    }

private:
    // The shortest text that reads back as the same number, then its kind's suffix.
    template <class F>
    std::string Shortest(F v, char suffix, const char* unprintable, int64_t at)
    {
        // A value of 1.5 with suffix 's' gives "1.5s"; no .0 is added because the suffix already
        // marks the kind.
        if (!std::isfinite(v)) Fail(unprintable, at);
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr) + suffix;
    }

    // Emit never flushes, since only Line checks the 64 KiB threshold, so text emitted mid-line
    // waits for the next Line or the final Flush.
    void Emit(const std::string& s) { buf_ += s; }
    void Line(int indent, const std::string& s)
    {
        buf_.append(static_cast<size_t>(indent), ' ');
        buf_ += s;
        buf_ += '\n';
        if (buf_.size() > 65536) Flush();
    }
    void Flush()
    {
        out_.WriteBuffer(buf_.data(), static_cast<int64_t>(buf_.size()));
        buf_.clear();
    }
    [[noreturn]] void Fail(const std::string& what, int64_t at)
    {
        throw EReadError("Invalid stream format: " + what + " at offset " + IntToStr(at));
    }
    std::string Ident(const std::string& s, int64_t at)
    {
        if (!IsDottedIdent(s)) Fail("'" + s + "' is not an identifier", at);
        return s;
    }

    void Object(int indent)
    {
        int64_t start = r_.Position();
        // Each level adds two spaces of indent, so indent / 2 is the object depth.
        if (indent / 2 >= MaxFilerNesting) Fail("components nested too deeply", start);
        uint8_t flags = 0;
        uint8_t b = static_cast<uint8_t>(r_.NextValue());
        std::string pos;
        // A first byte with all four high bits set is a flags prefix, not the class name's length;
        // its low four bits are the flags, and ffChildPos means a child index integer follows.
        if ((b & 0xF0) == 0xF0) {
            r_.ReadValue();
            flags = b & 0x0F;
            if (flags & ffChildPos) pos = " [" + IntToStr(r_.ReadInteger()) + "]";
        }
        int64_t at = r_.Position();
        std::string cls = Ident(r_.ReadStr(), at);
        at = r_.Position();
        // An empty name is allowed, and the header line then shows only the class; ffInherited
        // wins over ffInline when both are set.
        std::string name = r_.ReadStr();
        if (!name.empty()) Ident(name, at);
        const char* kw = (flags & ffInherited) ? "inherited " : (flags & ffInline) ? "inline " : "object ";
        Line(indent, kw + (name.empty() ? cls : name + ": " + cls) + pos);
        // Properties, each a name string and a value, run up to one end marker, and child objects
        // run up to a second.
        while (!r_.EndOfList()) {
            at = r_.Position();
            std::string prop = Ident(r_.ReadStr(), at);
            std::string head;
            head.append(static_cast<size_t>(indent + 2), ' ');
            head += prop + " = ";
            Emit(head);
            Value(indent + 2, 0);
            Emit("\n");
        }
        r_.ReadListEnd();
        while (!r_.EndOfList()) Object(indent + 2);
        r_.ReadListEnd();
        // start lies before any flags byte, so the scratch reader sees the object exactly as it
        // was written.
        if (FindDesignState(cls)) {
            // Its state has no text form; read it through the class itself to step over it.
            in_.SetPosition(start);
            TComponent scratch(nullptr);
            TReader sr(in_);
            sr.SetRoot(&scratch);
            sr.ReadComponent(&scratch);
        }
        Line(indent, "end");
    }

    void StringValue(int indent, const std::vector<uint32_t>& codes)
    {
        // Long strings continue on further lines, 64 characters a piece.
        if (codes.size() <= 64) {
            Emit(Quote(codes));
            return;
        }
        // For 150 codes the pieces are 0-63, 64-127 and 128-149, each after the first on a new
        // line two spaces deeper, joined by a trailing +.
        for (size_t i = 0; i < codes.size(); i += 64) {
            std::vector<uint32_t> piece(codes.begin() + static_cast<ptrdiff_t>(i),
                                        codes.begin() + static_cast<ptrdiff_t>(std::min(codes.size(), i + 64)));
            if (i) {
                Emit(" +\n");
                buf_.append(static_cast<size_t>(indent + 2), ' ');
            }
            Emit(Quote(piece));
        }
    }

    void Value(int indent, int depth)
    {
        int64_t at = r_.Position();
        // depth counts list and collection nesting within one value, separately from object depth.
        if (depth >= MaxFilerNesting) Fail("values nested too deeply", at);
        TValueType t = r_.NextValue();
        switch (t) {
        case vaList: {
            r_.ReadListBegin();
            // Each item goes on its own line two spaces deeper, and ) follows the last item
            // directly, so an empty list prints as ().
            Emit("(");
            while (!r_.EndOfList()) {
                Emit("\n");
                buf_.append(static_cast<size_t>(indent + 2), ' ');
                Value(indent + 2, depth + 1);
            }
            r_.ReadListEnd();
            Emit(")");
            return;
        }
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: Emit(IntToStr(r_.ReadInt64())); return;
        case vaExtended: {
            long double v = ExtendedToLongDouble(r_.ReadExtended());
            if (!std::isfinite(v)) Fail("a float without a text form", at);
            Emit(FloatText(v));
            return;
        }
        case vaSingle: Emit(Shortest(r_.ReadSingle(), 's', "a float without a text form", at)); return;
        case vaDate: Emit(Shortest(r_.ReadDate(), 'd', "a date without a text form", at)); return;
        case vaCurrency: {
            int64_t c = r_.ReadCurrency();
            // The magnitude is taken unsigned so the most negative value cannot overflow. Values
            // count ten-thousandths: -12345 prints -1.2345c, 15000 prints 1.5c with trailing zeros
            // dropped, and 0 prints 0.0c because one digit is kept.
            uint64_t a = c < 0 ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
            std::string frac = IntToStr(static_cast<int64_t>(a % 10000));
            frac.insert(0, 4 - frac.size(), '0');
            while (frac.size() > 1 && frac.back() == '0') frac.pop_back();
            Emit(std::string(c < 0 ? "-" : "") + std::to_string(a / 10000) + "." + frac + "c");
            return;
        }
        case vaString:
        case vaLString: {
            std::string s = r_.ReadString();
            std::vector<uint32_t> codes;
            for (unsigned char c : s) codes.push_back(c);
            StringValue(indent, codes);
            return;
        }
        case vaWString: {
            // Wide strings keep their code units: #nnn above 255, so they come back wide.
            r_.ReadValue();
            uint8_t b[4];
            r_.Read(b, 4);
            // A little-endian count of UTF-16 units; the top byte is widened to 64 bits before
            // shifting so the shift cannot overflow int. Bytes 03 00 00 00 mean three units, six
            // bytes.
            uint64_t n = b[0] | (b[1] << 8) | (b[2] << 16) | (uint64_t(b[3]) << 24);
            // The byte count is checked against what is left in the stream before allocating, so a
            // corrupt count fails early.
            if (static_cast<int64_t>(n * 2) > in_.Size() - r_.Position()) Fail("wide string runs past the end", at);
            std::string raw(static_cast<size_t>(n * 2), '\0');
            r_.Read(raw.data(), static_cast<int32_t>(raw.size()));
            std::vector<uint32_t> codes;
            for (size_t i = 0; i < n; ++i)
                codes.push_back(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
            // Codes above 255 make the text come back as a wide string; one with only
            // 8-bit codes comes back as a plain string of the same characters.
            StringValue(indent, codes);
            return;
        }
        case vaIdent: {
            std::string id = r_.ReadIdent();
            Emit(Ident(id, at));
            return;
        }
        case vaFalse: r_.ReadValue(); Emit("False"); return;
        case vaTrue: r_.ReadValue(); Emit("True"); return;
        case vaNil: r_.ReadValue(); Emit("nil"); return;
        case vaSet: {
            std::vector<std::string> names = r_.ReadSet();
            std::string s = "[";
            for (size_t i = 0; i < names.size(); ++i) {
                if (i) s += ", ";
                s += Ident(names[i], at);
            }
            Emit(s + "]");
            return;
        }
        case vaBinary: {
            std::string bytes = r_.ReadBinary();
            // Bytes print as uppercase hex pairs, 32 bytes to a line, each line started fresh two
            // spaces deeper; } follows the last pair, and empty data prints {}.
            static const char* hex = "0123456789ABCDEF";
            Emit("{");
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (i % 32 == 0) {
                    Emit("\n");
                    buf_.append(static_cast<size_t>(indent + 2), ' ');
                }
                unsigned char c = static_cast<unsigned char>(bytes[i]);
                buf_ += hex[c >> 4];
                buf_ += hex[c & 15];
            }
            Emit("}");
            return;
        }
        case vaCollection: {
            r_.ReadValue();
            Emit("<");
            while (!r_.EndOfList()) {
                Emit("\n");
                std::string item = "item";
                // The index is printed only when the next tag is an 8, 16 or 32-bit integer, so an
                // item with index 2 prints as item [2].
                uint8_t n = static_cast<uint8_t>(r_.NextValue());
                if (n == vaInt8 || n == vaInt16 || n == vaInt32) item += " [" + IntToStr(r_.ReadInteger()) + "]";
                buf_.append(static_cast<size_t>(indent + 2), ' ');
                Emit(item + "\n");
                r_.ReadListBegin();
                while (!r_.EndOfList()) {
                    int64_t pat = r_.Position();
                    std::string prop = Ident(r_.ReadStr(), pat);
                    // Item properties sit four spaces deeper and count one level deeper against
                    // the depth limit.
                    buf_.append(static_cast<size_t>(indent + 4), ' ');
                    Emit(prop + " = ");
                    Value(indent + 4, depth + 1);
                    Emit("\n");
                }
                r_.ReadListEnd();
                buf_.append(static_cast<size_t>(indent + 2), ' ');
                Emit("end");
            }
            r_.ReadListEnd();
            Emit(">");
            return;
        }
        // vaNull, like any tag without a case above, reaches the failure below.
        case vaNull: break;
        }
        Fail(ValueTypeName(t) + " is not a property value", at);
    }

    // Used directly for its size and for repositioning in Object.
    TStream& in_;
    TReader r_;
    TStream& out_;
    // Text not yet written to out_.
    std::string buf_;
};

}  // namespace

void ObjectBinaryToText(TStream& Input, TStream& Output)
{
    BinaryToText(Input, Output).Run();
}

std::string FormBinaryToText(const std::string& Binary)
{
    TStringStream in(Binary), out;
    ObjectBinaryToText(in, out);
    return out.DataString();
}
