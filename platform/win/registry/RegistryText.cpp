/*
 * Converts between REGEDIT4 text and registry trees. Parsing has two stages: Parser turns the text
 * into a flat list of RegOp records (add or delete a key, set or delete a value), each carrying
 * its hive and full key path, and stops at the first error with its line number; ApplyRegOps then
 * plays that list into one hive's tree. Writing walks a tree depth first and emits, for each key,
 * a bracketed header, its values and a blank line, all with CRLF endings, choosing the quoted,
 * dword or hex form so that the text parses back to the same bytes.
 */
#include "platform/win/registry/RegistryText.h"

#include <cstdio>
#include <cstring>

#include "platform/rtl/StrUtils.h"

// ---------------------------------------------------------------------------------
// REGEDIT4 parsing

std::string RegParseError::Text() const
{
    if (Line > 0) return "line " + std::to_string(Line) + ": " + Message;
    return Message;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A CR is trimmed like a blank, so lines with CRLF endings or stray CRs compare cleanly.
std::string_view TrimView(std::string_view s)
{
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    // The length check comes first, so an s shorter than the prefix never matches.
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

class Parser {
public:
    Parser(std::string_view text, std::vector<RegOp>& ops, RegParseError& err) : text_(text), ops_(ops), err_(err) {}

    // The first line must be exactly REGEDIT4 after trimming; then blank and ';' lines are
    // skipped, '[' lines choose the current key, and lines starting with '"' or '@' are values.
    // Ops appended before an error stay in ops.
    bool Run()
    {
        std::string_view line;
        if (!NextLine(line)) return Fail(1, "empty file, \"REGEDIT4\" expected");
        if (TrimView(line) != "REGEDIT4") return Fail(lineNo_, "\"REGEDIT4\" expected on the first line");
        while (NextLine(line)) {
            std::string_view t = TrimView(line);
            if (t.empty() || t.front() == ';') continue;
            if (t.front() == '[') {
                if (!KeyLine(t)) return false;
            } else if (t.front() == '"' || t.front() == '@') {
                if (!ValueLine(t)) return false;
            } else {
                return Fail(lineNo_, "key, value or comment expected");
            }
        }
        return true;
    }

private:
    bool Fail(int line, std::string msg)
    {
        err_.Line = line;
        err_.Message = std::move(msg);
        return false;
    }

    // Splits on LF and drops one trailing CR; lineNo_ is the 1-based number of the line just
    // returned. A text ending in a newline yields no extra empty line, since pos_ then reaches the
    // size.
    bool NextLine(std::string_view& line)
    {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        ++lineNo_;
        return true;
    }

    // "[-ROOT\A\B]" gives a DeleteKey op and "[ROOT\A\B]" an AddKey op. Each component must be
    // nonempty, at most kRegMaxKeyNameLength long, and the path at most kRegMaxKeyDepth deep.
    bool KeyLine(std::string_view t)
    {
        if (t.back() != ']') return Fail(lineNo_, "key line without closing ']'");
        std::string_view body = t.substr(1, t.size() - 2);
        bool del = false;
        if (!body.empty() && body.front() == '-') {
            del = true;
            body.remove_prefix(1);
        }
        size_t bs = body.find('\\');
        // With no backslash bs is npos and the whole body is the root name, giving an empty path.
        std::string_view root = body.substr(0, bs);
        RegHive hive;
        if (!RegHiveFromFullName(root, hive))
            return Fail(lineNo_, "unknown root key \"" + std::string(root) + "\"");
        std::vector<std::string> path;
        if (bs != std::string_view::npos) {
            std::string_view rest = body.substr(bs + 1);
            while (true) {
                size_t n = rest.find('\\');
                std::string_view comp = rest.substr(0, n);
                if (comp.empty()) return Fail(lineNo_, "empty key name in path");
                if (comp.size() > kRegMaxKeyNameLength) return Fail(lineNo_, "key name longer than 255 characters");
                path.emplace_back(comp);
                if (path.size() > kRegMaxKeyDepth) return Fail(lineNo_, "key path nested too deeply");
                if (n == std::string_view::npos) break;
                rest.remove_prefix(n + 1);
            }
        }
        if (del && path.empty()) return Fail(lineNo_, "a root key cannot be deleted");
        RegOp op;
        op.Kind = del ? RegOp::DeleteKey : RegOp::AddKey;
        op.Hive = hive;
        op.Path = path;
        ops_.push_back(std::move(op));
        // After a delete-key line, value lines fail until the next add-key line, as they would
        // have no key to go into.
        haveKey_ = !del;
        curHive_ = hive;
        curPath_ = std::move(path);
        return true;
    }

    // Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
    bool Quoted(std::string_view s, size_t& i, std::string& out)
    {
        ++i;
        while (i < s.size()) {
            char c = s[i++];
            if (c == '"') return true;
            if (c == '\\') {
                if (i >= s.size()) break;
                char e = s[i++];
                if (e != '\\' && e != '"') return Fail(lineNo_, std::string("unknown escape \\") + e);
                out += e;
            } else {
                out += c;
            }
        }
        return Fail(lineNo_, "unterminated string");
    }

    // "@" names the default value, whose name is empty. Data "-" deletes the value; a quoted
    // string becomes REG_SZ with a NUL appended; "dword:" takes 1 to 8 hex digits; "hex:" gives
    // REG_BINARY and "hex(N):" type N, read in hex, with bytes that may run on over lines.
    bool ValueLine(std::string_view t)
    {
        int startLine = lineNo_;
        if (!haveKey_) return Fail(lineNo_, "value outside a key");
        RegValue v;
        size_t i = 0;
        if (t[0] == '@') {
            i = 1;
        } else {
            if (!Quoted(t, i, v.Name)) return false;
            if (v.Name.size() > kRegMaxValueNameLength) return Fail(lineNo_, "value name too long");
        }
        while (i < t.size() && IsBlank(t[i])) ++i;
        if (i >= t.size() || t[i] != '=') return Fail(lineNo_, "'=' expected after the value name");
        ++i;
        while (i < t.size() && IsBlank(t[i])) ++i;
        std::string_view data = t.substr(i);

        RegOp op;
        op.Hive = curHive_;
        op.Path = curPath_;
        // A deletion carries only the name; the value's type and data stay at their defaults.
        if (data == "-") {
            op.Kind = RegOp::DeleteValue;
            op.Value = std::move(v);
            ops_.push_back(std::move(op));
            return true;
        }
        op.Kind = RegOp::SetValue;
        if (!data.empty() && data.front() == '"') {
            size_t j = 0;
            std::string s;
            if (!Quoted(data, j, s)) return false;
            if (!TrimView(data.substr(j)).empty()) return Fail(lineNo_, "text after the closing quote");
            v.Type = REG_SZ;
            v.Data = std::move(s);
            v.Data += '\0';
        } else if (StartsWithNoCase(data, "dword:")) {
            std::string_view h = TrimView(data.substr(6));
            if (h.empty() || h.size() > 8) return Fail(lineNo_, "dword value needs 1 to 8 hex digits");
            uint32_t n = 0;
            for (char c : h) {
                int d = HexDigit(c);
                if (d < 0) return Fail(lineNo_, "invalid hex digit in dword value");
                n = (n << 4) | static_cast<uint32_t>(d);
            }
            v.Type = REG_DWORD;
            // Stored little-endian: "dword:00000102" gives n = 0x102 and the bytes 02 01 00 00.
            for (int b = 0; b < 4; ++b) v.Data += static_cast<char>((n >> (8 * b)) & 0xFF);
        } else if (StartsWithNoCase(data, "hex")) {
            size_t j = 3;
            v.Type = REG_BINARY;
            if (j < data.size() && data[j] == '(') {
                size_t close = data.find(')', j);
                // Rejects a missing ')', an empty "()" and more than 8 digits, keeping n within 32
                // bits; "hex(1a):" gives type 26.
                if (close == std::string_view::npos || close == j + 1 || close - j - 1 > 8)
                    return Fail(lineNo_, "invalid hex(type) prefix");
                uint32_t n = 0;
                for (size_t k = j + 1; k < close; ++k) {
                    int d = HexDigit(data[k]);
                    if (d < 0) return Fail(lineNo_, "invalid hex digit in value type");
                    n = (n << 4) | static_cast<uint32_t>(d);
                }
                v.Type = n;
                j = close + 1;
            }
            if (j >= data.size() || data[j] != ':') return Fail(lineNo_, "':' expected after hex");
            std::string bytes;
            std::string_view rest = data.substr(j + 1);
            // Continuation lines: a trailing backslash joins the next line.
            while (true) {
                std::string_view part = TrimView(rest);
                // A backslash left after trimming means the next line carries more bytes; NextLine
                // advances lineNo_, so later errors name the continuation line.
                bool more = !part.empty() && part.back() == '\\';
                if (more) part.remove_suffix(1);
                if (!HexBytes(part, bytes, more)) return false;
                if (!more) break;
                std::string_view next;
                if (!NextLine(next)) return Fail(lineNo_, "hex value continues past the end of the file");
                rest = next;
            }
            v.Data = std::move(bytes);
        } else {
            // startLine names the line where the value began.
            return Fail(startLine, "unknown value data");
        }
        op.Value = std::move(v);
        ops_.push_back(std::move(op));
        return true;
    }

    // "01,ff,2a" (whitespace allowed around bytes). With continues set, a trailing comma
    // is expected (the line ended in ",\"). An empty list is allowed.
    bool HexBytes(std::string_view s, std::string& out, bool continues)
    {
        s = TrimView(s);
        if (s.empty()) return true;
        size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && IsBlank(s[i])) ++i;
            int hi = i < s.size() ? HexDigit(s[i]) : -1;
            if (hi < 0) return Fail(lineNo_, "hex byte expected");
            ++i;
            int v = hi;
            if (i < s.size() && HexDigit(s[i]) >= 0) {
                v = hi * 16 + HexDigit(s[i]);
                ++i;
            }
            out += static_cast<char>(v);
            while (i < s.size() && IsBlank(s[i])) ++i;
            if (i >= s.size()) break;
            if (s[i] != ',') return Fail(lineNo_, "',' expected between hex bytes");
            ++i;
            while (i < s.size() && IsBlank(s[i])) ++i;
            // A comma at the end is accepted only when another line follows.
            if (i >= s.size()) {
                if (continues) return true;
                return Fail(lineNo_, "hex list ends with ','");
            }
        }
        return true;
    }

    std::string_view text_;
    std::vector<RegOp>& ops_;
    RegParseError& err_;
    size_t pos_ = 0;
    int lineNo_ = 0;
    bool haveKey_ = false;
    // Only read after a key line has set haveKey_, so this initial value never reaches an op.
    RegHive curHive_ = RegHive::LocalMachine;
    std::vector<std::string> curPath_;
};

}  // namespace

bool ParseRegText(std::string_view text, std::vector<RegOp>& ops, RegParseError& error)
{
    Parser p(text, ops, error);
    return p.Run();
}

bool ApplyRegOps(RegKeyNode& root, RegHive hive, const std::vector<RegOp>& ops, RegParseError& error)
{
    // Every op must belong to hive; the first foreign op stops with a line-0 error and leaves the
    // ops before it applied. AddKey and SetValue create missing keys on the way; deleting a key or
    // value that does not exist does nothing.
    for (const auto& op : ops) {
        if (op.Hive != hive) {
            error.Line = 0;
            error.Message = std::string("key outside ") + RegHiveRootName(hive);
            return false;
        }
        RegKeyNode* k = &root;
        bool created = false;
        switch (op.Kind) {
        case RegOp::AddKey:
            for (const auto& c : op.Path) k = k->AddSubKey(c, created);
            break;
        case RegOp::DeleteKey: {
            // For ops from the parser the path is nonempty, as deleting a root is refused there,
            // so end() - 1 and back() are valid.
            std::vector<std::string> parent(op.Path.begin(), op.Path.end() - 1);
            if (RegKeyNode* p = root.Walk(parent)) p->RemoveSubKey(op.Path.back());
            break;
        }
        case RegOp::SetValue:
            for (const auto& c : op.Path) k = k->AddSubKey(c, created);
            k->SetValue(op.Value);
            break;
        case RegOp::DeleteValue:
            if (RegKeyNode* p = root.Walk(op.Path)) p->RemoveValue(op.Value.Name);
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------
// REGEDIT4 writing

namespace {

// The inverse of Quoted: only backslash and double quote get a backslash in front.
std::string Escape(std::string_view s)
{
    std::string r;
    r.reserve(s.size() + 2);
    for (char c : s) {
        if (c == '\\' || c == '"') r += '\\';
        r += c;
    }
    return r;
}

// A REG_SZ is written quoted only when that form reads back to the same bytes: text
// without NUL, CR or LF, followed by exactly one terminating NUL.
bool QuotableString(const std::string& data)
{
    // "abc\0" passes; data without a final NUL, or with an inner NUL, CR or LF, fails and is
    // written in the hex(type) form instead.
    if (data.empty() || data.back() != '\0') return false;
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        char c = data[i];
        if (c == '\0' || c == '\r' || c == '\n') return false;
    }
    return true;
}

// After each comma, once the line reaches 76 characters it is flushed with a backslash and CRLF
// and the next line starts with two spaces, which the parser's continuation handling reads back.
// No break follows the last byte, and empty data gives just the prefix.
void AppendHex(std::string& out, std::string prefix, const std::string& data)
{
    static const char* digits = "0123456789abcdef";
    std::string line = std::move(prefix);
    for (size_t i = 0; i < data.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        bool last = i + 1 == data.size();
        line += digits[b >> 4];
        line += digits[b & 15];
        if (!last) {
            line += ',';
            if (line.size() >= 76) {
                out += line;
                out += "\\\r\n";
                line = "  ";
            }
        }
    }
    out += line;
    out += "\r\n";
}

void AppendValue(std::string& out, const RegValue& v)
{
    std::string name = v.Name.empty() ? "@" : "\"" + Escape(v.Name) + "\"";
    if (v.Type == REG_SZ && QuotableString(v.Data)) {
        out += name + "=\"" + Escape(std::string_view(v.Data).substr(0, v.Data.size() - 1)) + "\"\r\n";
    } else if (v.Type == REG_DWORD && v.Data.size() == 4) {
        uint32_t n = 0;
        for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(v.Data[static_cast<size_t>(b)]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        out += name + "=" + buf + "\r\n";
    } else if (v.Type == REG_BINARY) {
        AppendHex(out, name + "=hex:", v.Data);
    } else {
        // Any other type, including a DWORD of another size, is written as hex(type) with the type
        // in hex, which the parser reads back as the same type.
        char buf[24];
        std::snprintf(buf, sizeof buf, "=hex(%x):", v.Type);
        AppendHex(out, name + buf, v.Data);
    }
}

// Depth first, children in the map's order of folded names; each child's path is joined with a
// backslash using the case it was created with.
void AppendKey(std::string& out, const RegKeyNode& key, const std::string& path, bool writeSelf)
{
    if (writeSelf) {
        out += "[" + path + "]\r\n";
        // The default value first, as regedit does; the map's order puts "" first anyway.
        for (const auto& [folded, v] : key.Values) AppendValue(out, v);
        out += "\r\n";
    }
    for (const auto& [folded, child] : key.SubKeys) AppendKey(out, *child, path + "\\" + child->Name, true);
}

}  // namespace

// The key's own header is always written, even when it has no values.
std::string SerializeKey(const RegKeyNode& key, const std::string& keyPath, bool header)
{
    std::string out = header ? "REGEDIT4\r\n\r\n" : "";
    AppendKey(out, key, keyPath, true);
    return out;
}

std::string SerializeHive(const RegKeyNode& root, RegHive hive)
{
    std::string out = "REGEDIT4\r\n\r\n";
    // The root's header is written only when the root has values; subkeys always appear with full
    // paths starting at the root name.
    AppendKey(out, root, RegHiveRootName(hive), !root.Values.empty());
    return out;
}
