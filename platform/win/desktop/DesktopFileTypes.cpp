/*
 * Reads a tab-separated list of custom file types and keeps only entries whose every field passes
 * strict character and length checks. The kept entries become a shared-mime-info XML package, and
 * IsOfType matches a file against one entry by extension and leading bytes. UpdateDesktopCaches
 * refreshes the user's MIME and application databases with the freedesktop host tools. When no
 * package or handler is left, it removes the generated files and the folders that became empty.
 * Tools run with all three standard streams on /dev/null, and their failures are ignored.
 */
#include "platform/win/desktop/DesktopFileTypes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rtl/StrUtils.h"

extern char** environ;

namespace fs = std::filesystem;

namespace DesktopMenu {

namespace {

// An empty string passes, which is how an empty Magic is accepted.
bool AllOf(const std::string& s, bool (*ok)(unsigned char))
{
    for (unsigned char c : s)
        if (!ok(c)) return false;
    return true;
}

bool LowerAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool Alnum(unsigned char c) { return LowerAlnum(c) || (c >= 'A' && c <= 'Z'); }
bool MimeChar(unsigned char c) { return LowerAlnum(c) || c == '.' || c == '+' || c == '-'; }
bool MagicChar(unsigned char c) { return Alnum(c) || c == ' ' || c == '.' || c == '_' || c == '-'; }
bool OptionChar(unsigned char c) { return LowerAlnum(c) || c == '-'; }
// Printable UTF-8: no control characters (bytes of multi-byte sequences pass).
bool TextChar(unsigned char c) { return c >= 0x20 && c != 0x7F; }

bool ValidMime(const std::string& m)
{
    const size_t slash = m.find('/');
    // At most 127 characters and a slash splitting two non-empty parts; "application/x-foo"
    // passes, while "/foo" and "Text/x" fail.
    if (m.size() > 127 || slash == std::string::npos || slash == 0 || slash + 1 == m.size()) return false;
    const std::string media = m.substr(0, slash), sub = m.substr(slash + 1);
    return LowerAlnum(static_cast<unsigned char>(media[0])) && LowerAlnum(static_cast<unsigned char>(sub[0])) &&
           AllOf(media, MimeChar) && AllOf(sub, MimeChar);
}

bool ValidType(const FileType& t)
{
    // Glob is "*." plus 1–16 letters or digits; Option is "--" plus 1–32 lower-case letters,
    // digits or hyphens; Magic may be empty, meaning no content test, up to 64 characters; Comment
    // is required, at most 80 bytes.
    return ValidMime(t.Mime) && t.Glob.size() >= 3 && t.Glob.size() <= 18 && t.Glob.compare(0, 2, "*.") == 0 &&
           AllOf(t.Glob.substr(2), Alnum) && t.Magic.size() <= 64 && AllOf(t.Magic, MagicChar) &&
           t.Option.size() >= 3 && t.Option.size() <= 34 && t.Option.compare(0, 2, "--") == 0 &&
           AllOf(t.Option.substr(2), OptionChar) && !t.Comment.empty() && t.Comment.size() <= 80 &&
           AllOf(t.Comment, TextChar);
}

// Runs a host tool with its output discarded; false when it is missing or fails.
bool RunTool(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH, so a tool that is not installed gives a non-zero err and false.
    const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsDir(const std::string& p)
{
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasEntries(const std::string& dir)
{
    std::error_code ec;
    // True only when the folder opens and holds at least one entry; a missing folder sets ec and
    // gives false.
    return fs::directory_iterator(dir, ec) != fs::directory_iterator() && !ec;
}

// The MIME database of a home with no package left describes nothing: its generated
// files go, and so do the folders that leaves empty.
void RemoveEmptyMimeDatabase(const std::string& mime)
{
    static const char* const generated[] = {"XMLnamespaces", "aliases", "generic-icons", "globs",   "globs2",
                                            "icons",         "magic",   "mime.cache",    "subclasses", "treemagic",
                                            "types",         "version"};
    // Files that do not exist make unlink fail harmlessly.
    for (const char* name : generated) unlink((mime + "/" + name).c_str());
    // The media-type folders hold one generated description a type ("application/x-a.xml").
    std::error_code ec;
    for (fs::directory_iterator it(mime, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory() || it->path().filename() == "packages") continue;
        std::error_code inner;
        for (fs::directory_iterator t(it->path(), inner), tend; !inner && t != tend; t.increment(inner))
            if (t->path().extension() == ".xml" && t->is_regular_file()) unlink(t->path().c_str());
        // rmdir succeeds only on an emptied folder, so folders holding anything else remain.
        rmdir(it->path().c_str());
    }
    rmdir(mime.c_str());
}

}  // namespace

// Escapes the characters that matter in text and double-quoted attributes; the apostrophe is kept
// since every attribute here uses double quotes.
std::string XmlText(const std::string& s)
{
    std::string r;
    for (char c : s) {
        if (c == '&') r += "&amp;";
        else if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else if (c == '"') r += "&quot;";
        else r += c;
    }
    return r;
}

std::vector<FileType> ParseFileTypes(const std::string& text)
{
    std::vector<FileType> types;
    size_t pos = 0;
    // Stops after kMaxFileTypes accepted entries; rejected lines do not count.
    while (pos < text.size() && types.size() < kMaxFileTypes) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        size_t at = 0;
        for (;;) {
            const size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            // Splitting stops at six fields, so a line with extra tabs fails the count check
            // without being scanned to its end.
            if (tab == std::string::npos || f.size() > 5) break;
            at = tab + 1;
        }
        if (f.size() != 5) continue;
        FileType t{f[0], f[1], f[2], f[3], f[4]};
        if (ValidType(t)) types.push_back(std::move(t));
    }
    return types;
}

bool IsOfType(const FileType& type, const std::string& fileName, const std::string& head)
{
    // Glob "*.hlp" gives ".hlp"; the name must be longer, so ".hlp" alone fails, and the case is
    // ignored. A head shorter than Magic fails the compare, and an empty Magic always matches.
    const std::string ext = type.Glob.substr(1);  // ".hlp"
    if (fileName.size() <= ext.size() || !SameText(fileName.substr(fileName.size() - ext.size()), ext)) return false;
    return head.compare(0, type.Magic.size(), type.Magic) == 0;
}

std::string MimePackage(const std::vector<FileType>& types)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const FileType& t : types) {
        x += "  <mime-type type=\"" + XmlText(t.Mime) + "\">\n";
        x += "    <comment>" + XmlText(t.Comment) + "</comment>\n";
        // Above the weight of the types the desktop already knows by the same extension;
        // the magic tells the files apart where it is given.
        x += "    <glob pattern=\"" + XmlText(t.Glob) + "\" weight=\"60\"/>\n";
        // Without Magic, the glob alone identifies the type.
        if (!t.Magic.empty())
            x += "    <magic priority=\"60\"><match type=\"string\" offset=\"0\" value=\"" + XmlText(t.Magic) +
                 "\"/></magic>\n";
        x += "  </mime-type>\n";
    }
    return x + "</mime-info>\n";
}

void UpdateDesktopCaches(const std::string& dataHome)
{
    const std::string mime = dataHome + "/mime", apps = dataHome + "/applications";
    if (IsDir(mime)) {
        // With packages left the database is rebuilt; otherwise the emptied packages folder and
        // the generated files go.
        const bool packages = HasEntries(mime + "/packages");
        if (packages) RunTool({"update-mime-database", mime});
        else {
            rmdir((mime + "/packages").c_str());
            RemoveEmptyMimeDatabase(mime);
        }
    }
    if (IsDir(apps)) {
        RunTool({"update-desktop-database", "-q", apps});
        // A cache that names no handler is only its heading.
        const std::string cache = apps + "/mimeinfo.cache";
        std::ifstream f(cache, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // A missing cache leaves f closed; a cache without '=' names no handler, so it goes, and
        // the folder too if nothing else remains.
        if (f.is_open() && text.find('=') == std::string::npos) {
            f.close();
            unlink(cache.c_str());
            rmdir(apps.c_str());
        }
    }
}

}  // namespace DesktopMenu
