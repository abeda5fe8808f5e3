/*
 * Maps the paths the user gave to Windows-style names and rewrites component messages back into
 * the user's terms. Win makes a host path absolute and normal, converts it through Machine and
 * remembers the pair of Windows name and shown form. Message later finds drive-letter paths in a
 * message and replaces the longest remembered prefix with what the user typed. A path must
 * therefore pass through Win before a message naming it can be rewritten. Host converts the other
 * way and records nothing.
 */
#include "tools/lzdpack/HostNames.h"

#include <cctype>
#include <filesystem>

#include "platform/rtl/StrUtils.h"
#include "platform/win/files/FileStream.h"
#include "platform/win/files/Machine.h"
#include "tools/lzdpack/CommandLine.h"

namespace {

// Compares prefix with s from position at, ignoring case only for ASCII letters; bytes from 0x80
// up must match exactly. Needs at <= s.size().
bool SameAscii(const std::string& s, size_t at, const std::string& prefix)
{
    if (s.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(s[at + i]), b = static_cast<unsigned char>(prefix[i]);
        if (a != b && (a >= 0x80 || b >= 0x80 || std::tolower(a) != std::tolower(b))) return false;
    }
    return true;
}

// Where a path written into a message ends: names hold no '"', ':' or line breaks
// (Windows refuses them), and messages go on with ". ", ": ", " (" ... ")" or end.
size_t PathEnd(const std::string& s, size_t at)
{
    for (; at < s.size(); ++at) {
        char c = s[at];
        // A ')' ends the path because messages close a bracket right after one.
        if (c == '"' || c == ':' || c == '\r' || c == '\n' || c == ')') break;
        // A dot ends the path only before a space, CR or the end, so "C:\a\b.txt" keeps its
        // extension but "C:\a\b. Next" stops before the dot.
        if (c == '.' && (at + 1 == s.size() || s[at + 1] == ' ' || s[at + 1] == '\r')) break;
    }
    return at;
}

std::string Slashes(std::string s)
{
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

}  // namespace

std::string THostNames::Win(const std::string& host) { return Win(host, host); }

std::string THostNames::Win(const std::string& host, const std::string& shown)
{
    std::error_code ec;
    // An empty host name stands for the current directory.
    std::filesystem::path p = std::filesystem::absolute(host.empty() ? "." : host, ec);
    if (ec) throw UsageError("invalid path " + shown);
    std::string win = Machine::FromHostPath(p.lexically_normal().string());
    // Drops a trailing backslash except on a bare root: "C:\dir\" becomes "C:\dir", "C:\" (size 3)
    // stays.
    if (win.size() > 3 && win.back() == '\\') win.pop_back();
    std::string normal;
    DWORD err = 0;
    // This failure throws a plain Exception, not UsageError, so main reports it with exit status
    // 1.
    if (!Machine::NormalizePath(win, normal, err))
        throw Exception(shown + ": this name cannot be used (" + SysErrorMessage(err) + ")");
    // Stored as UTF-8 because Message compares against the converted message text.
    names_.emplace_back(AnsiToUtf8(normal), shown);
    return normal;
}

std::string THostNames::Host(const std::string& win)
{
    std::string host;
    DWORD err = 0;
    // Returns an empty string when the conversion fails; the error code is dropped.
    if (!Machine::ToHostPath(win, host, err)) return {};
    return host;
}

std::string THostNames::Message(const std::string& ansi) const
{
    const std::string s = AnsiToUtf8(ansi);
    std::string out;
    for (size_t i = 0; i < s.size();) {
        // A drive path is a letter, ':' and '\', not preceded by a letter or digit, so "xC:\"
        // inside a word is copied through.
        bool drive = i + 2 < s.size() && std::isalpha(static_cast<unsigned char>(s[i])) && s[i + 1] == ':' && s[i + 2] == '\\' &&
                     (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])));
        if (!drive) {
            out += s[i++];
            continue;
        }
        // The longest remembered name that the path starts with, whole components only.
        const std::pair<std::string, std::string>* best = nullptr;
        for (const auto& n : names_) {
            if (!SameAscii(s, i, n.first)) continue;
            size_t after = i + n.first.size();
            // A match counts only at a component boundary: a remembered "C:\ab" does not match
            // "C:\abc\x", because 'c' follows it.
            bool whole = n.first.back() == '\\' || after == s.size() || s[after] == '\\' || PathEnd(s, after) == after;
            if (whole && (!best || n.first.size() > best->first.size())) best = &n;
        }
        // The path's end is searched from just after "X:\".
        size_t end = PathEnd(s, i + 3);
        if (best) {
            size_t restAt = i + best->first.size();
            if (restAt < end && s[restAt] == '\\') ++restAt;
            std::string rest = restAt < end ? Slashes(s.substr(restAt, end - restAt)) : std::string();
            std::string shown = best->second;
            // With ("C:\work", "src") remembered, "C:\work\a\b.txt: failed" becomes "src/a/b.txt:
            // failed"; the bare prefix gives "src", or "." if nothing was shown.
            if (rest.empty())
                out += shown.empty() ? "." : shown;
            else if (shown.empty())
                out += rest;
            else
                out += shown + (shown.back() == '/' ? "" : "/") + rest;
        } else if (s[i] == 'Z' || s[i] == 'z') {
            // An unmatched Z: path is shown as a root path: "Z:\tmp\x" becomes "/tmp/x".
            out += '/';
            out += Slashes(s.substr(i + 3, end - i - 3));
        } else {
            // Paths on other drives are copied unchanged.
            out += s.substr(i, end - i);
        }
        i = end;
    }
    return out;
}
