/*
 * Turns a text form description into the binary form stream by recursive descent. Lexer scans the
 * text into tokens on demand, with one token of lookahead, and counts lines for error messages.
 * TextToBinary writes the signature and one root Object. Each Object writes its optional prefix,
 * class and name, then its properties through Property and Value, a list end, its child objects
 * and a second list end. A class with a design-state loader goes through DesignStateObject
 * instead, which builds the component and has it write itself; TextFormClassName reuses the lexer
 * to read only the header.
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

bool IsIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Returns -1 for a non-hex character; callers use that both to stop a digit run and to reject
// input.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---------------------------------------------------------------------------------
// Text -> binary

enum TokKind { tkEOF, tkIdent, tkString, tkInt, tkFloat, tkSymbol };

// One lexical unit. Only the fields that match kind are filled: text for identifiers and numbers,
// codes for strings, ival for integers, sym for symbols.
struct Token {
    TokKind kind = tkEOF;
    // Numbers keep their written text, without the suffix, so Value can parse floats by their
    // target type and hand the raw text to design-state loaders.
    std::string text;             // identifier, number as written
    // Each code is in 0..0xFFFF; any code above 0xFF makes WriteStringValue write the string as
    // wide.
    std::vector<uint32_t> codes;  // string characters
    int64_t ival = 0;
    char suffix = 0;              // float: 0, 's', 'c', 'd'
    char sym = 0;
    // Line on which the token starts, used in error messages.
    int line = 1;
};

// Holds a reference to the text, so the string must outlive the lexer.
class Lexer {
public:
    explicit Lexer(const std::string& text) : s_(text) {}

    [[noreturn]] void Fail(const std::string& what, int line) const
    {
        throw EParserError("Line " + IntToStr(line) + ": " + what);
    }
    [[noreturn]] void Fail(const std::string& what) const { Fail(what, line_); }

    // Scans at most once; repeated calls return the same token until Next consumes it.
    const Token& Peek()
    {
        if (!has_) {
            tok_ = Scan();
            has_ = true;
        }
        return tok_;
    }
    Token Next()
    {
        Peek();
        has_ = false;
        return tok_;
    }
    // After a consumed '{': hex digit pairs up to the closing brace.
    std::string HexUntilBrace()
    {
        // Reads raw characters from pos_ and bypasses the token buffer, so it is only valid right
        // after Next returned '{' with nothing peeked since. Whitespace may fall inside a pair:
        // "0\nA1B" gives bytes 0x0A and 0x1B.
        std::string out;
        int pending = -1;
        for (;;) {
            if (pos_ >= s_.size()) Fail("'}' expected");
            char c = s_[pos_++];
            if (c == '}') break;
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            int d = HexDigit(c);
            if (d < 0) Fail("invalid binary digit '" + std::string(1, c) + "'");
            if (pending < 0) {
                pending = d;
            } else {
                // The first digit of a pair is the high nibble.
                out += static_cast<char>(pending << 4 | d);
                pending = -1;
            }
        }
        if (pending >= 0) Fail("odd number of binary digits");
        return out;
    }

private:
    // Only LF advances the line count, so CR LF and LF text give the same line numbers.
    void SkipBlanks()
    {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else {
                break;
            }
        }
    }

    Token Scan()
    {
        SkipBlanks();
        Token t;
        t.line = line_;
        if (pos_ >= s_.size()) return t;
        char c = s_[pos_];
        if (IsIdentStart(c)) {
            size_t b = pos_;
            // A dot joins the identifier only when an identifier start follows, so "Font.Style" is
            // one token, while in "a." the dot is left as a symbol.
            while (pos_ < s_.size() &&
                   (IsIdentChar(s_[pos_]) || (s_[pos_] == '.' && pos_ + 1 < s_.size() && IsIdentStart(s_[pos_ + 1]))))
                ++pos_;
            t.kind = tkIdent;
            t.text = s_.substr(b, pos_ - b);
            return t;
        }
        if (c == '\'' || c == '#') {
            t.kind = tkString;
            ScanString(t);
            return t;
        }
        // A '-' starts a number only when a digit or '$' follows at once; otherwise it becomes a
        // one-character symbol.
        if (IsDigit(c) || c == '$' || (c == '-' && pos_ + 1 < s_.size() && (IsDigit(s_[pos_ + 1]) || s_[pos_ + 1] == '$'))) {
            ScanNumber(t);
            return t;
        }
        // Every other character becomes a single-character symbol, including bytes above 0x7F.
        t.kind = tkSymbol;
        t.sym = c;
        ++pos_;
        return t;
    }

    void ScanString(Token& t)
    {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted piece cannot run past the end of its line.
                    if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r') Fail("unterminated string");
                    char d = s_[pos_++];
                    if (d == '\'') {
                        // A doubled quote inside a piece stands for one quote character.
                        if (pos_ < s_.size() && s_[pos_] == '\'') {
                            t.codes.push_back('\'');
                            ++pos_;
                            continue;
                        }
                        break;
                    }
                    // The cast through unsigned char keeps bytes 0x80..0xFF as positive codes.
                    t.codes.push_back(static_cast<unsigned char>(d));
                }
            } else if (c == '#') {
                ++pos_;
                uint32_t v = 0;
                int digits = 0;
                if (pos_ < s_.size() && s_[pos_] == '$') {
                    ++pos_;
                    while (pos_ < s_.size() && HexDigit(s_[pos_]) >= 0) {
                        v = v * 16 + static_cast<uint32_t>(HexDigit(s_[pos_++]));
                        // Checked after every digit, so v stays small and each code fits one
                        // UTF-16 unit: #65535 passes, #65536 fails.
                        if (v > 0xFFFF) Fail("character code too large");
                        ++digits;
                    }
                } else {
                    while (pos_ < s_.size() && IsDigit(s_[pos_])) {
                        v = v * 10 + static_cast<uint32_t>(s_[pos_++] - '0');
                        if (v > 0xFFFF) Fail("character code too large");
                        ++digits;
                    }
                }
                if (!digits) Fail("character code expected after '#'");
                t.codes.push_back(v);
            } else {
                break;
            }
        }
    }

    void ScanNumber(Token& t)
    {
        size_t b = pos_;
        bool neg = false;
        if (s_[pos_] == '-') {
            neg = true;
            ++pos_;
        }
        if (s_[pos_] == '$') {
            ++pos_;
            uint64_t v = 0;
            int digits = 0;
            while (pos_ < s_.size() && HexDigit(s_[pos_]) >= 0) {
                // Rejects a fifth nibble in the top four bits before shifting, so v*16 cannot
                // overflow; at most 16 significant hex digits are accepted.
                if (v >> 60) Fail("integer too large");
                v = v * 16 + static_cast<uint64_t>(HexDigit(s_[pos_++]));
                ++digits;
            }
            if (!digits) Fail("hexadecimal digits expected");
            t.kind = tkInt;
            t.ival = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
            t.text = s_.substr(b, pos_ - b);
            return;
        }
        bool isFloat = false;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
        // A dot counts only when a digit follows, so in "1." the dot remains for the next token.
        if (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsDigit(s_[pos_ + 1])) {
            isFloat = true;
            ++pos_;
            while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
        }
        // The exponent is taken only when digits follow. In "1e" the 'e' is left, and the
        // identifier check below fails with "invalid number '1e'".
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            size_t q = pos_ + 1;
            if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
            if (q < s_.size() && IsDigit(s_[q])) {
                isFloat = true;
                pos_ = q;
                while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
            }
        }
        t.text = s_.substr(b, pos_ - b);
        // A suffix letter of either case is taken only when no identifier character follows: "2d"
        // is a date, "2dx" is an error.
        if (pos_ < s_.size() && (s_[pos_] == 's' || s_[pos_] == 'c' || s_[pos_] == 'd' || s_[pos_] == 'S' ||
                                 s_[pos_] == 'C' || s_[pos_] == 'D') &&
            !(pos_ + 1 < s_.size() && IsIdentChar(s_[pos_ + 1]))) {
            // OR with 0x20 lowercases the letter, so Value only tests 's', 'c' and 'd'.
            t.suffix = static_cast<char>(s_[pos_] | 0x20);
            // A suffix makes even an integer literal a float token: "3c" becomes the currency
            // value 3.
            isFloat = true;
            ++pos_;
        }
        if (pos_ < s_.size() && IsIdentChar(s_[pos_])) Fail("invalid number '" + t.text + s_[pos_] + "'");
        if (isFloat) {
            t.kind = tkFloat;
            return;
        }
        t.kind = tkInt;
        std::string digits = t.text;
        // from_chars accepts the leading '-', and range errors such as 9223372036854775808 become
        // parser errors.
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), t.ival);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) Fail("integer too large: " + t.text);
    }

    const std::string& s_;
    size_t pos_ = 0;
    int line_ = 1;
    Token tok_;
    bool has_ = false;
};

// Works in a 128-bit integer so no binary rounding occurs. For "1.5", the digits give 15 with one
// fraction digit, three more multiplications give 15000, and "-0.0001" gives -1. An exponent such
// as "1e3c" fails as a non-digit.
int64_t ParseCurrency(const std::string& text, Lexer& lx, int line)
{
    // Decimal with at most four fraction digits, scaled by 10000 exactly.
    bool neg = !text.empty() && text[0] == '-';
    size_t i = neg ? 1 : 0;
    __int128 v = 0;
    int frac = -1;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            frac = 0;
            continue;
        }
        if (!IsDigit(c)) lx.Fail("invalid currency value " + text, line);
        // "1.23456c" fails on its fifth fraction digit.
        if (frac >= 0 && ++frac > 4) lx.Fail("currency value with more than four decimals: " + text, line);
        v = v * 10 + (c - '0');
        // The 2^70 cap keeps the running value far inside __int128 through the remaining
        // multiplications by 10; the int64 range is checked after scaling.
        if (v > (static_cast<__int128>(1) << 70)) lx.Fail("currency value too large: " + text, line);
    }
    for (int k = frac < 0 ? 0 : frac; k < 4; ++k) v *= 10;
    if (neg) v = -v;
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        lx.Fail("currency value too large: " + text, line);
    return static_cast<int64_t>(v);
}

// Owns the lexer and the writer over the output. Object, Property and Value each consume exactly
// the tokens of their construct and write the matching binary as they go.
class TextToBinary {
public:
    TextToBinary(const std::string& text, TStream& out) : lx_(text), w_(out) {}

    void Run()
    {
        w_.WriteSignature();
        Object(w_, 0);
        // Anything after the root object's end is an error.
        if (lx_.Peek().kind != tkEOF) lx_.Fail("end of text expected");
    }

private:
    bool IsKeyword(const Token& t, const char* kw) { return t.kind == tkIdent && SameText(t.text, kw); }
    bool AtObjectStart()
    {
        const Token& t = lx_.Peek();
        return IsKeyword(t, "object") || IsKeyword(t, "inherited") || IsKeyword(t, "inline");
    }
    Token Expect(TokKind k, const char* what)
    {
        Token t = lx_.Next();
        if (t.kind != k) lx_.Fail(std::string(what) + " expected", t.line);
        return t;
    }
    void ExpectSym(char c)
    {
        Token t = lx_.Next();
        if (t.kind != tkSymbol || t.sym != c) lx_.Fail("'" + std::string(1, c) + "' expected", t.line);
    }
    bool PeekSym(char c)
    {
        const Token& t = lx_.Peek();
        return t.kind == tkSymbol && t.sym == c;
    }

    void Object(TWriter& w, int depth)
    {
        // Limits recursion through nested objects.
        if (depth >= MaxFilerNesting) lx_.Fail("objects nested too deeply");
        Token kw = lx_.Next();
        uint8_t flags = 0;
        if (IsKeyword(kw, "inherited")) flags |= ffInherited;
        else if (IsKeyword(kw, "inline")) flags |= ffInline;
        else if (!IsKeyword(kw, "object")) lx_.Fail("'object' expected", kw.line);
        // "object Form1: TForm1" gives name Form1 and class TForm1; "object TForm1" gives an empty
        // name.
        Token first = Expect(tkIdent, "name");
        std::string name, cls;
        if (PeekSym(':')) {
            lx_.Next();
            name = first.text;
            cls = Expect(tkIdent, "class name").text;
        } else {
            cls = first.text;
        }
        if (!IsValidIdent(cls) || (!name.empty() && !IsValidIdent(name))) lx_.Fail("invalid name", first.line);
        bool hasPos = false;
        int64_t childPos = 0;
        if (PeekSym('[')) {
            lx_.Next();
            childPos = Expect(tkInt, "child position").ival;
            ExpectSym(']');
            hasPos = true;
            flags |= ffChildPos;
        }
        // The prefix byte appears only when a flag is set: 0xF0 in the high nibble and the flags
        // in the low bits, followed by the child position when one was given.
        if (flags) {
            uint8_t prefix = static_cast<uint8_t>(0xF0 | flags);
            w.Write(&prefix, 1);
            if (hasPos) w.WriteInteger(childPos);
        }
        w.WriteStr(cls);
        w.WriteStr(name);
        // Registered design-state classes take over right after class and name, before any
        // property is written.
        if (const TDesignStateLoader* loader = FindDesignState(cls)) {
            DesignStateObject(w, cls, name, *loader, kw.line);
            return;
        }
        // All properties must come before the first child. A property after a child is taken as a
        // token at the final check and fails with "'end' expected".
        while (!AtObjectStart() && !IsKeyword(lx_.Peek(), "end")) {
            if (lx_.Peek().kind == tkEOF) lx_.Fail("'end' expected");
            Property(w, depth, nullptr);
        }
        w.WriteListEnd();
        while (AtObjectStart()) Object(w, depth + 1);
        if (!IsKeyword(lx_.Next(), "end")) lx_.Fail("'end' expected");
        w.WriteListEnd();
    }

    // A component with state after its children: made, given its properties, told to
    // load its design-time data and written by its own WriteState.
    void DesignStateObject(TWriter& w, const std::string& cls, const std::string& name,
                           const TDesignStateLoader& loader, int line)
    {
        // Properties go to a separate stream so they can be read back into the created component
        // rather than written to the output.
        TMemoryStream props;
        TWriter pw(props);
        TDesignValues values;
        while (!AtObjectStart() && !IsKeyword(lx_.Peek(), "end")) {
            if (lx_.Peek().kind == tkEOF) lx_.Fail("'end' expected");
            // values receives each property's scalar text under its name for the loader.
            Property(pw, 0, &values);
        }
        pw.WriteListEnd();
        if (AtObjectStart()) lx_.Fail("a " + cls + " cannot hold child objects in a text form");
        if (!IsKeyword(lx_.Next(), "end")) lx_.Fail("'end' expected");
        TComponent scratch(nullptr);
        TComponent* c = CreateComponentOfClass(cls, &scratch);
        try {
            c->SetName(name);
            props.SetPosition(0);
            TReader pr(props);
            pr.SetRoot(&scratch);
            pr.ReadProperties(c);
            loader(*c, values);
        } catch (const Exception& e) {
            // Errors from the component are rethrown as parser errors carrying the object's line.
            lx_.Fail(name + ": " + e.Message(), line);
        }
        // The writer's root is switched to scratch for WriteState and restored on both the normal
        // and the exception path.
        TComponent* savedRoot = w.Root();
        w.SetRoot(&scratch);
        try {
            c->WriteState(w);
        } catch (...) {
            w.SetRoot(savedRoot);
            throw;
        }
        w.SetRoot(savedRoot);
    }

    // The name is written as it was scanned, so a dotted path such as Font.Style stays one string.
    void Property(TWriter& w, int depth, TDesignValues* values)
    {
        Token name = lx_.Next();
        if (name.kind != tkIdent) lx_.Fail("property name expected", name.line);
        ExpectSym('=');
        w.WriteStr(name.text);
        std::string scalar;
        Value(w, depth, values ? &scalar : nullptr);
        // Only scalar values fill the text; a set, list, binary or collection value stores an
        // empty string.
        if (values) (*values)[name.text] = scalar;
    }

    // A string with any code above 0xFF is written wide as a whole; otherwise each code becomes
    // one byte.
    void WriteStringValue(TWriter& w, const std::vector<uint32_t>& codes, std::string* scalar)
    {
        bool wide = false;
        for (uint32_t c : codes)
            if (c > 0xFF) wide = true;
        if (wide) {
            std::u16string u(codes.begin(), codes.end());
            w.WriteWideString(u);
            if (scalar) {
                // The loader's text copy keeps codes up to 0xFF and replaces larger ones with '?'.
                for (uint32_t c : codes) *scalar += c > 0xFF ? '?' : static_cast<char>(c);
            }
            return;
        }
        std::string s(codes.begin(), codes.end());
        w.WriteString(s);
        if (scalar) *scalar = s;
    }

    void Value(TWriter& w, int depth, std::string* scalar)
    {
        if (depth >= MaxFilerNesting) lx_.Fail("values nested too deeply");
        Token t = lx_.Next();
        switch (t.kind) {
        case tkInt:
            w.WriteInteger(t.ival);
            if (scalar) *scalar = IntToStr(t.ival);
            return;
        case tkFloat: {
            // The loader gets the float as written, without its suffix.
            if (scalar) *scalar = t.text;
            const char* b = t.text.data();
            const char* e = b + t.text.size();
            if (t.suffix == 'c') {
                w.WriteCurrency(ParseCurrency(t.text, lx_, t.line));
                return;
            }
            if (t.suffix == 's') {
                float f;
                auto r = std::from_chars(b, e, f);
                if (r.ec != std::errc() || r.ptr != e) lx_.Fail("invalid single value " + t.text, t.line);
                w.WriteSingle(f);
                return;
            }
            if (t.suffix == 'd') {
                double d;
                auto r = std::from_chars(b, e, d);
                if (r.ec != std::errc() || r.ptr != e) lx_.Fail("invalid date value " + t.text, t.line);
                w.WriteDate(d);
                return;
            }
            // With no suffix, the text is parsed as long double and stored as an 80-bit extended.
            long double v;
            auto r = std::from_chars(b, e, v);
            if (r.ec != std::errc() || r.ptr != e) lx_.Fail("invalid float value " + t.text, t.line);
            w.WriteExtended(LongDoubleToExtended(v));
            return;
        }
        case tkString: {
            std::vector<uint32_t> codes = t.codes;
            // '+' joins string tokens, also across lines: 'a' + 'b' gives "ab", and each '+' must
            // be followed by a string.
            while (PeekSym('+')) {
                lx_.Next();
                Token more = lx_.Next();
                if (more.kind != tkString) lx_.Fail("string expected after '+'", more.line);
                codes.insert(codes.end(), more.codes.begin(), more.codes.end());
            }
            WriteStringValue(w, codes, scalar);
            return;
        }
        case tkIdent:
            w.WriteIdent(t.text);
            if (scalar) *scalar = t.text;
            return;
        case tkSymbol: break;
        case tkEOF: lx_.Fail("value expected", t.line);
        }
        switch (t.sym) {
        case '[': {
            std::vector<std::string> names;
            if (!PeekSym(']')) {
                for (;;) {
                    // Set elements are identifiers separated by commas; "[]" is allowed, while a
                    // trailing comma fails on the missing identifier.
                    Token id = Expect(tkIdent, "set element");
                    names.push_back(id.text);
                    if (PeekSym(']')) break;
                    ExpectSym(',');
                }
            }
            ExpectSym(']');
            w.WriteSet(names);
            return;
        }
        // List elements are any values with no separators, one nesting level deeper.
        case '(':
            w.WriteListBegin();
            while (!PeekSym(')')) {
                if (lx_.Peek().kind == tkEOF) lx_.Fail("')' expected");
                Value(w, depth + 1, nullptr);
            }
            lx_.Next();
            w.WriteListEnd();
            return;
        case '{': {
            std::string bytes = lx_.HexUntilBrace();
            w.WriteBinary(bytes.data(), static_cast<int64_t>(bytes.size()));
            return;
        }
        // Each item may carry an "[n]" order integer, written before the item's property list.
        case '<':
            w.WriteValue(vaCollection);
            while (!PeekSym('>')) {
                Token item = lx_.Next();
                if (!IsKeyword(item, "item")) lx_.Fail("'item' expected", item.line);
                if (PeekSym('[')) {
                    lx_.Next();
                    w.WriteInteger(Expect(tkInt, "item order").ival);
                    ExpectSym(']');
                }
                w.WriteListBegin();
                while (!IsKeyword(lx_.Peek(), "end")) {
                    if (lx_.Peek().kind == tkEOF) lx_.Fail("'end' expected");
                    Property(w, depth + 1, nullptr);
                }
                lx_.Next();
                w.WriteListEnd();
            }
            lx_.Next();
            w.WriteListEnd();
            return;
        }
        // Reached for any symbol that does not open a value.
        lx_.Fail("value expected, found '" + std::string(1, t.sym) + "'", t.line);
    }

    Lexer lx_;
    TWriter w_;
};

}  // namespace

void ObjectTextToBinary(TStream& Input, TStream& Output)
{
    // Reads from the current position to the end; the max keeps a position past the end from
    // giving a negative size.
    std::string text(static_cast<size_t>(std::max<int64_t>(0, Input.Size() - Input.Position())), '\0');
    Input.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    TextToBinary(text, Output).Run();
}

std::string FormTextToBinary(const std::string& Text)
{
    TStringStream in(Text), out;
    ObjectTextToBinary(in, out);
    return out.DataString();
}

// Reads only the first two to four tokens and does not check the leading keyword. "object Form1:
// TForm1" gives TForm1, "inherited TForm1" gives TForm1, and a scan error gives an empty string.
std::string TextFormClassName(const std::string& Text)
{
    try {
        Lexer lx(Text);
        Token kw = lx.Next();
        if (kw.kind != tkIdent) return {};
        Token first = lx.Next();
        if (first.kind != tkIdent) return {};
        const Token& colon = lx.Peek();
        if (colon.kind == tkSymbol && colon.sym == ':') {
            lx.Next();
            Token cls = lx.Next();
            return cls.kind == tkIdent ? cls.text : std::string();
        }
        return first.text;
    } catch (const EParserError&) {
        return {};
    }
}
