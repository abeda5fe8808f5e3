/*
 * Mirrors the machine's shortcuts (.lnk files under the Programs folder) into the host desktop's
 * menu files: desktop entries, directory files, a merged menu, PNG icons and, for group programs
 * that declare file types, hidden handler entries with MIME packages. SyncGroup takes the mutex
 * and runs Sync for one group, meaning one first-level folder of Programs, or the empty group for
 * shortcuts lying directly in it. Sync collects the shortcuts and builds a map of wanted host
 * paths and contents. It then lists the files already named after the group, writes the changed
 * ones with the menu last, removes the rest, and refreshes the desktop caches when type files
 * changed. Enable installs OnFileChange, which maps each changed path to its group through
 * GroupOfShortcut and syncs that group.
 */
#include "platform/win/desktop/DesktopMenu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/rtl/FileName.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/desktop/DesktopFileTypes.h"
#include "platform/win/files/FileChangeHook.h"
#include "platform/win/files/HostFile.h"
#include "platform/win/files/Machine.h"
#include "platform/win/modules/ElfSection.h"
#include "platform/win/shell/Com.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/shell/ShellLinkFile.h"

namespace fs = std::filesystem;

namespace DesktopMenu {

namespace {

// Held for the whole of each Sync, so a file-change callback and a direct SyncGroup call never
// write and remove files at the same time.
std::mutex gMutex;
// Only read by IsEnabled; Sync does not consult it.
std::atomic<bool> gEnabled{false};

// Size caps for ReadHostFile: 1 MiB for a shortcut, 4 MiB for an icon; a larger file is skipped.
constexpr size_t kMaxLinkFile = 1u << 20;
constexpr size_t kMaxIconFile = 4u << 20;
// Compared with the start of an icon file and of an ELF ".icon" section.
const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

void Report(const std::string& what, int err)
{
    std::fprintf(stderr, "pallimer: desktop menu: %s: %s\n", what.c_str(), std::strerror(err));
}

// Case-insensitive suffix test through SameText, so "Run.LNK" counts as a shortcut.
bool EndsWithNoCase(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && SameText(s.substr(s.size() - tail.size()), tail);
}

// Reads at most limit bytes of a host file; false when it cannot be opened, is not a
// regular file, or is longer than the limit.
bool ReadHostFile(const std::string& host, size_t limit, std::string& out)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting before fstat rejects it as not regular.
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st{};
    // st_size is checked up front, but the loop below checks again because the file may grow after
    // fstat.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
    out.clear();
    char buf[16384];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // An interrupted read is retried rather than treated as failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        // A file of exactly limit bytes passes; one byte more fails the read.
        if (out.size() > limit) ok = false;
    }
    close(fd);
    return ok;
}

// The first bytes of a regular host file (fewer when it is shorter; none on failure).
std::string ReadHead(const std::string& host, size_t n)
{
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st{};
    std::string head(n, '\0');
    // A single pread at offset 0, so a short read just gives a shorter head; a non-regular file or
    // a failed read gives -1 and so an empty head.
    ssize_t got = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? pread(fd, head.data(), n, 0) : -1;
    close(fd);
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return head;
}

bool MakeDirs(const std::string& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Report(dir, ec.value());
        return false;
    }
    return true;
}

// Writes a file whole (HostFile.h), only when its content differs;
// `changed` tells whether it did.
bool WriteIfChanged(const std::string& path, const std::string& content, bool& changed)
{
    std::string old;
    changed = false;
    // Reading with the new content's size as the limit makes a longer old file fail the read, so
    // it is rewritten. Equal content writes nothing and leaves changed false, which keeps Sync
    // from refreshing caches needlessly.
    if (ReadHostFile(path, content.size(), old) && old == content) return true;
    changed = true;
    // Every path Sync passes holds a '/', so this is the file's folder.
    const std::string dir = path.substr(0, path.rfind('/'));
    if (!MakeDirs(dir)) return false;
    if (const int err = HostFile::WriteWhole(path, content, HostFile::CreationMode(0644))) {
        Report(path, err);
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path)
{
    // A file that is already gone counts as removed.
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    Report(path, errno);
    return false;
}

// Removes dir and its parents while they are empty, up to (not including) stop.
void RemoveEmptyDirs(std::string dir, const std::string& stop)
{
    // The climb stays strictly below stop; the '/' check keeps "/h/share2" from passing as below
    // "/h/share". With stop "/h/share" and dir "/h/share/icons/hicolor/16x16/apps", it removes
    // apps, 16x16, hicolor and icons while each is empty. The first rmdir that fails, as on a
    // non-empty folder, ends it.
    while (dir.size() > stop.size() && dir.compare(0, stop.size(), stop) == 0 && dir[stop.size()] == '/') {
        if (rmdir(dir.c_str()) != 0) return;
        dir = dir.substr(0, dir.rfind('/'));
    }
}

std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    // Any error ends the listing quietly, so a missing folder lists as empty.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Sorted, so shortcuts and menus come out in the same order on every sync.
    std::sort(names.begin(), names.end());
    return names;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The escapes of a desktop entry's string values.
std::string StringValue(const std::string& s)
{
    // Desktop entry string escapes: " a\tb" becomes "\sa\tb".
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') r += "\\\\";
        else if (c == '\n') r += "\\n";
        else if (c == '\t') r += "\\t";
        else if (c == '\r') r += "\\r";
        else if (c == ' ' && i == 0) r += "\\s";  // a leading space would be trimmed
        else r += c;
    }
    return r;
}

// The empty group gets "_", which EscapeName cannot produce for a non-empty name, since it always
// writes '_' with two hex digits after it.
std::string GroupToken(const std::string& group) { return group.empty() ? "_" : EscapeName(group); }

// One shortcut of a group, as found on the machine.
struct Shortcut {
    std::vector<std::string> Folders;  // ANSI names below the group's folder
    std::string Name;                  // ANSI, without ".lnk"
    std::string WinPath;
    ShellLinkData Link;
};

// The .lnk files under a host folder, recursively when asked, in name order.
void Collect(const std::string& hostDir, const std::string& winDir, const std::vector<std::string>& folders,
             bool recursive, int depth, std::vector<Shortcut>& out)
{
    if (depth > 16) return;  // folders nested deeper than any menu would show
    for (const std::string& utf8 : ListDir(hostDir)) {
        const std::string ansi = Utf8ToAnsi(utf8);
        if (AnsiToUtf8(ansi) != utf8) continue;  // no Windows name
        const std::string host = hostDir + "/" + utf8;
        const std::string win = IncludeTrailingBackslash(winDir) + ansi;
        struct stat st{};
        if (stat(host.c_str(), &st) != 0) continue;
        // stat follows symbolic links, so linked folders are entered too; the depth cap ends any
        // loop they form.
        if (S_ISDIR(st.st_mode)) {
            // Only a named group recurses: the subfolders of the Programs folder itself are groups
            // of their own.
            if (!recursive) continue;
            std::vector<std::string> sub = folders;
            sub.push_back(ansi);
            Collect(host, win, sub, recursive, depth + 1, out);
        } else if (S_ISREG(st.st_mode) && EndsWithNoCase(ansi, ".lnk") && ansi.size() > 4) {
            std::string bytes, why;
            Shortcut s;
            // An unreadable or unparsable shortcut is skipped without a report.
            if (!ReadHostFile(host, kMaxLinkFile, bytes) || !ParseShellLink(bytes, s.Link, why)) continue;
            s.Folders = folders;
            s.Name = ansi.substr(0, ansi.size() - 4);
            s.WinPath = win;
            out.push_back(std::move(s));
        }
    }
}

// Empty when there is no Windows path or it maps to no host path; callers read empty as "not on
// the host".
std::string HostOf(const std::string& winPath)
{
    std::string host;
    DWORD err = 0;
    if (winPath.empty() || !Machine::ToHostPath(winPath, host, err)) return {};
    return host;
}

enum class TargetKind { Program, Document, Folder };

// A folder, or an executable regular file starting with the ELF magic or "#!", is classed from the
// host. Anything else is classed by its Windows extension, so "C:\GAMES\RUN.BAT" is a Program even
// when the host cannot run it.
TargetKind KindOf(const std::string& targetHost, const std::string& targetWin)
{
    struct stat st{};
    if (!targetHost.empty() && stat(targetHost.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return TargetKind::Folder;
        if (S_ISREG(st.st_mode) && (st.st_mode & 0111)) {
            const std::string head = ReadHead(targetHost, 4);
            if (head == "\x7f" "ELF" || StartsWith(head, "#!")) return TargetKind::Program;
        }
    }
    // A program of the machine that the host cannot run still is a program: its entry
    // names it in TryExec, and the desktop hides it.
    const std::string ext = LowerCase(ExtractFileExt(targetWin));
    if (ext == ".exe" || ext == ".com" || ext == ".bat" || ext == ".cmd" || ext == ".pif") return TargetKind::Program;
    return TargetKind::Document;
}

// A PNG picture for the shortcut: the icon file itself, or the ".icon" section of a
// host executable. Also its width and height.
bool FindIcon(const std::string& host, std::string& png, int& w, int& h)
{
    // A file that is itself a PNG is read whole; any other is taken as an executable and its
    // ".icon" section is used.
    if (host.empty()) return false;
    if (ReadHead(host, kPngSignature.size()) == kPngSignature) {
        if (!ReadHostFile(host, kMaxIconFile, png)) return false;
    } else if (!ReadElfSectionFromFile(host, ".icon", png)) {
        return false;
    }
    // Signature, then the IHDR chunk: length 13, "IHDR", width and height big-endian.
    if (png.size() < 24 || !StartsWith(png, kPngSignature) || png.compare(12, 4, "IHDR") != 0) return false;
    auto be = [&png](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
               static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
    };
    // Width sits at offset 16 and height at 20, just after "IHDR".
    const uint32_t pw = be(16), ph = be(20);
    // Limits the size to 1..1024 pixels, which then names the icon's folder, as in "48x48".
    if (pw < 1 || ph < 1 || pw > 1024 || ph > 1024) return false;
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}

// Data and Config are the XDG homes and Tag is RootTag. Entries sit in
// applications/pallimer/<tag>, so their desktop-file IDs, made from that path with '/' turned to
// '-', begin "pallimer-<tag>-".
struct Layout {
    std::string Data, Config, Tag;
    std::string Apps() const { return Data + "/applications/pallimer/" + Tag; }
    std::string MimePackages() const { return Data + "/mime/packages"; }
    std::string Dirs() const { return Data + "/desktop-directories"; }
    std::string Icons() const { return Data + "/icons/hicolor"; }
    std::string Menus() const { return Config + "/menus/applications-merged"; }
};

std::string Join(const std::vector<std::string>& parts, char sep)
{
    std::string r;
    for (const std::string& p : parts) {
        if (!r.empty()) r += sep;
        r += p;
    }
    return r;
}

// The folder chain of a group as escaped tokens: {"tessaly_20v1.1", "extras"}.
std::vector<std::string> Tokens(const std::string& group, const std::vector<std::string>& folders)
{
    std::vector<std::string> t{GroupToken(group)};
    for (const std::string& f : folders) t.push_back(EscapeName(f));
    return t;
}

// A menu of the group and, nested, of its folders.
struct MenuNode {
    std::string Token;  // full id of the folder: pallimer-<tag>-<tokens joined by '-'>
    std::vector<std::string> Entries;
    std::map<std::string, MenuNode> Children;  // by escaped folder name
};

// Recursive: each Menu names its .directory file by the same token and lists its entries by
// desktop-file ID. Children come in the map's order of escaped names.
void WriteMenu(const MenuNode& node, int indent, std::string& xml)
{
    const std::string pad(static_cast<size_t>(indent), ' ');
    xml += pad + "<Menu>\n";
    xml += pad + "  <Name>" + XmlText(node.Token) + "</Name>\n";
    xml += pad + "  <Directory>" + XmlText(node.Token) + ".directory</Directory>\n";
    if (!node.Entries.empty()) {
        xml += pad + "  <Include>\n";
        for (const std::string& e : node.Entries) xml += pad + "    <Filename>" + XmlText(e) + "</Filename>\n";
        xml += pad + "  </Include>\n";
    }
    for (const auto& [name, child] : node.Children) WriteMenu(child, indent + 2, xml);
    xml += pad + "</Menu>\n";
}

// A program of the group and the file types it declares it opens.
struct Opener {
    std::string Host;  // the program
    std::string Name;  // of its first shortcut
    std::string Stem;  // of its handler entry and MIME package: <group token>--<file name>
    std::vector<FileType> Types;
};

// The command that opens a document with the program declaring its type, if one does.
std::vector<std::string> OpenerCommand(const std::vector<Opener>& openers, const std::string& targetHost)
{
    // A target with no host path has no file to test, so no opener.
    if (targetHost.empty()) return {};
    const std::string name = targetHost.substr(targetHost.rfind('/') + 1);
    // The first 64 bytes are what IsOfType compares the magics with.
    const std::string head = ReadHead(targetHost, 64);
    for (const Opener& o : openers)
        for (const FileType& t : o.Types)
            if (IsOfType(t, name, head)) return {"env", "PALLIMER_ROOT=" + Machine::Root(), o.Host, t.Option, targetHost};
    return {};
}

std::string EntryText(const Shortcut& s, const std::string& iconValue, const std::vector<Opener>& openers)
{
    const std::string targetHost = HostOf(s.Link.LocalBasePath);
    const TargetKind kind = KindOf(targetHost, s.Link.LocalBasePath);
    std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    t += "Name=" + StringValue(AnsiToUtf8(s.Name)) + "\n";
    // A comment that only repeats the name says nothing (and validators warn of it).
    if (!s.Link.Description.empty() && !SameText(s.Link.Description, s.Name))
        t += "Comment=" + StringValue(AnsiToUtf8(s.Link.Description)) + "\n";
    // The host path when the target maps to one, otherwise the Windows path as UTF-8.
    const std::string target = targetHost.empty() ? AnsiToUtf8(s.Link.LocalBasePath) : targetHost;
    if (kind == TargetKind::Program) {
        std::vector<std::string> argv{"env", "PALLIMER_ROOT=" + Machine::Root(), target};
        // The shortcut's arguments are split by Windows rules and passed one by one.
        for (const std::string& a : SplitArguments(s.Link.Arguments)) argv.push_back(AnsiToUtf8(a));
        t += "Exec=" + ExecValue(argv) + "\n";
        t += "TryExec=" + StringValue(target) + "\n";
    } else if (std::vector<std::string> open = OpenerCommand(openers, targetHost); !open.empty()) {
        t += "Exec=" + ExecValue(open) + "\n";
    } else {
        t += "Exec=" + ExecValue({"xdg-open", target}) + "\n";
    }
    const std::string workHost = HostOf(s.Link.WorkingDir);
    // The working folder is set only when it maps to a host path.
    if (!workHost.empty()) t += "Path=" + StringValue(workHost) + "\n";
    t += "Icon=" + StringValue(iconValue) + "\n";
    t += "Terminal=false\n";
    t += "X-Pallimer-Root=" + StringValue(Machine::Root()) + "\n";
    t += "X-Pallimer-Shortcut=" + StringValue(AnsiToUtf8(s.WinPath)) + "\n";
    return t;
}

// The icon name used when FindIcon finds no PNG; ".hlp" documents get the help browser icon.
std::string ThemeIcon(const Shortcut& s)
{
    const std::string targetHost = HostOf(s.Link.LocalBasePath);
    switch (KindOf(targetHost, s.Link.LocalBasePath)) {
    case TargetKind::Program: return "application-x-executable";
    case TargetKind::Folder: return "folder";
    case TargetKind::Document: break;
    }
    return LowerCase(ExtractFileExt(s.Link.LocalBasePath)) == ".hlp" ? "help-browser" : "text-x-generic";
}

bool Sync(const Layout& L, const std::string& group)
{
    // With no Programs folder nothing is collected, and every file the group had is removed below.
    const std::string programs = ProgramsFolderPath();
    const std::string token = GroupToken(group);
    const std::string prefix = "pallimer-" + L.Tag + "-" + token;

    std::vector<Shortcut> shortcuts;
    if (!programs.empty()) {
        // The empty group is the Programs folder itself.
        const std::string winDir = group.empty() ? programs : IncludeTrailingBackslash(programs) + group;
        const std::string hostDir = HostOf(winDir);
        struct stat st{};
        if (!hostDir.empty() && stat(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            Collect(hostDir, winDir, {}, !group.empty(), 0, shortcuts);
    }

    // What the group's files should be: host path -> content.
    std::map<std::string, std::string> want;

    // The group's programs that declare file types: a hidden entry that opens them, and the
    // types for the desktop.
    std::vector<Opener> openers;
    // Each distinct program is taken once, under its first shortcut's name. It needs a
    // ".filetypes" section with at least one valid line.
    for (const Shortcut& s : shortcuts) {
        const std::string host = HostOf(s.Link.LocalBasePath);
        if (host.empty() || KindOf(host, s.Link.LocalBasePath) != TargetKind::Program) continue;
        if (std::any_of(openers.begin(), openers.end(), [&](const Opener& o) { return o.Host == host; })) continue;
        std::string section;
        if (!ReadElfSectionFromFile(host, ".filetypes", section)) continue;
        // Group token "games" and program ".../RUN.EXE" give the stem "games--run.exe".
        Opener o{host, s.Name, token + "--" + EscapeName(Utf8ToAnsi(host.substr(host.rfind('/') + 1))),
                 ParseFileTypes(section)};
        // Two programs whose stems are equal, such as two RUN.EXE in different folders, cannot
        // share one entry name; only the first is kept.
        if (o.Types.empty() ||
            std::any_of(openers.begin(), openers.end(), [&](const Opener& x) { return x.Stem == o.Stem; }))
            continue;
        openers.push_back(std::move(o));
    }
    for (const Opener& o : openers) {
        std::string e = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
        e += "Name=" + StringValue(AnsiToUtf8(o.Name)) + "\n";
        // The hidden entry takes the first type's comment.
        e += "Comment=" + StringValue(o.Types.front().Comment) + "\n";
        e += "NoDisplay=true\n";
        std::string mimeTypes;
        for (const FileType& t : o.Types) mimeTypes += t.Mime + ";";
        e += "MimeType=" + mimeTypes + "\n";
        // One file at a time: the program takes its option before each.
        e += "Exec=" + ExecValue({"env", "PALLIMER_ROOT=" + Machine::Root(), o.Host, o.Types.front().Option}) + " %f\n";
        e += "TryExec=" + StringValue(o.Host) + "\n";
        e += "Terminal=false\n";
        e += "X-Pallimer-Root=" + StringValue(Machine::Root()) + "\n";
        want[L.Apps() + "/" + o.Stem + ".desktop"] = e;
        // Named pallimer-<tag>-<stem>.xml, so the MIME package's name begins with the group's
        // prefix and a '-'.
        want[L.MimePackages() + "/pallimer-" + L.Tag + "-" + o.Stem + ".xml"] = MimePackage(o.Types);
    }

    MenuNode root;
    root.Token = prefix;
    for (const Shortcut& s : shortcuts) {
        std::vector<std::string> tokens = Tokens(group, s.Folders);
        // Group "Tessaly v1.1", folder "Extras" and name "Read Me" give
        // "tessaly_20v1.1-extras-read_20me".
        const std::string stem = Join(tokens, '-') + "-" + EscapeName(s.Name);
        const std::string id = "pallimer-" + L.Tag + "-" + stem + ".desktop";
        std::string iconValue = ThemeIcon(s);
        std::string png;
        int w = 0, h = 0;
        // The icon comes from the shortcut's icon location, or from its target when none is set.
        const std::string iconHost = HostOf(s.Link.IconLocation.empty() ? s.Link.LocalBasePath : s.Link.IconLocation);
        if (FindIcon(iconHost, png, w, h)) {
            // Icon= then holds this absolute path rather than a theme name.
            iconValue = L.Icons() + "/" + std::to_string(w) + "x" + std::to_string(h) + "/apps/pallimer-" + L.Tag + "-" +
                        stem + ".png";
            want[iconValue] = png;
        }
        want[L.Apps() + "/" + stem + ".desktop"] = EntryText(s, iconValue, openers);
        // The entry goes into the menu of its folder; every folder on the way gets one.
        MenuNode* node = &root;
        std::string folderId = prefix;
        std::string folderName = group;
        for (size_t i = 0; i < s.Folders.size(); ++i) {
            // tokens[0] is the group's token, so folder i is tokens[i + 1].
            folderId += "-" + tokens[i + 1];
            MenuNode& child = node->Children[tokens[i + 1]];
            child.Token = folderId;
            node = &child;
            // Every shortcut passing through a folder writes the same key with the same content,
            // so each folder has one directory file.
            want[L.Dirs() + "/" + folderId + ".directory"] =
                "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + StringValue(AnsiToUtf8(s.Folders[i])) +
                "\nIcon=folder\n";
        }
        node->Entries.push_back(id);
    }
    // Without shortcuts no menu is wanted, so an existing one is removed below.
    if (!shortcuts.empty()) {
        // Plain XML: menu readers take the Menu element as it stands, no document type needed.
        std::string xml = "<Menu>\n  <Name>Applications</Name>\n";
        // The empty group gets no submenu and no directory file of its own.
        if (group.empty()) {
            // Shortcuts lying directly in the Programs folder: at the top of the menu.
            xml += "  <Include>\n";
            for (const std::string& e : root.Entries) xml += "    <Filename>" + XmlText(e) + "</Filename>\n";
            xml += "  </Include>\n";
        } else {
            want[L.Dirs() + "/" + prefix + ".directory"] =
                "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + StringValue(AnsiToUtf8(group)) + "\nIcon=folder\n";
            WriteMenu(root, 2, xml);
        }
        xml += "</Menu>\n";
        want[L.Menus() + "/" + prefix + ".menu"] = xml;
    }

    // What the group's files are now: every file named after the group in our folders.
    std::vector<std::string> have;
    // The applications folder belongs to this tag alone, and escaped names hold no '-'. So token
    // plus "-" matches this group's entries and handlers only, and not those of a group whose
    // token merely starts the same.
    for (const std::string& n : ListDir(L.Apps()))
        if (StartsWith(n, token + "-") && EndsWith(n, ".desktop")) have.push_back(L.Apps() + "/" + n);
    // The group's own directory file, or one of its folders.
    for (const std::string& n : ListDir(L.Dirs()))
        if ((n == prefix + ".directory" || StartsWith(n, prefix + "-")) && EndsWith(n, ".directory"))
            have.push_back(L.Dirs() + "/" + n);
    for (const std::string& n : ListDir(L.Menus()))
        if (n == prefix + ".menu") have.push_back(L.Menus() + "/" + n);
    // Packages are named pallimer-<tag>-<token>--<program>.xml, so they begin with the prefix and
    // a '-'.
    for (const std::string& n : ListDir(L.MimePackages()))
        if (StartsWith(n, prefix + "-") && EndsWith(n, ".xml")) have.push_back(L.MimePackages() + "/" + n);
    // Icons of this group in every size folder.
    for (const std::string& size : ListDir(L.Icons()))
        for (const std::string& n : ListDir(L.Icons() + "/" + size + "/apps"))
            if (StartsWith(n, prefix + "-") && EndsWith(n, ".png")) have.push_back(L.Icons() + "/" + size + "/apps/" + n);

    bool ok = true, types = false;
    // What the desktop caches from: the MIME packages and the entries that handle types.
    auto cached = [&](const std::string& path) {
        // Escaped names hold no '-' and join with one: only a handler's name has two.
        return StartsWith(path, L.MimePackages() + "/") || path.substr(path.rfind('/')).find("--") != std::string::npos;
    };
    // Entries first, the menu that names them last, so a menu never lists a missing one.
    std::vector<std::pair<std::string, std::string>> order(want.begin(), want.end());
    std::stable_partition(order.begin(), order.end(), [](const auto& f) { return !EndsWith(f.first, ".menu"); });
    for (const auto& [path, content] : order) {
        bool changed = false;
        // WriteIfChanged comes first in the expression so every file is still written after an
        // earlier failure.
        ok = WriteIfChanged(path, content, changed) && ok;
        if (changed && cached(path)) types = true;
    }
    for (const std::string& path : have) {
        // A file that is still wanted was written above and stays.
        if (want.count(path)) continue;
        ok = RemoveFile(path) && ok;
        if (cached(path)) types = true;
        // Menu files climb up to the config home, all others to the data home, so folders such as
        // applications/pallimer/<tag> go once they are empty.
        RemoveEmptyDirs(path.substr(0, path.rfind('/')), path.compare(0, L.Config.size(), L.Config) == 0 ? L.Config : L.Data);
    }
    // The caches are refreshed once per sync, and only when a package or handler entry was written
    // or removed.
    if (types) UpdateDesktopCaches(L.Data);
    return ok;
}

// The environment is read on each sync, so a change of the XDG variables takes effect at the next
// one.
Layout CurrentLayout() { return {DataHome(), ConfigHome(), RootTag()}; }

// A rename reports both its old and new path, so both groups are synced. Groups are merged without
// regard to case, and paths that are no shortcut under Programs are ignored.
void OnFileChange(FileChange, const std::string& path, const std::string& newPath)
{
    std::vector<std::string> groups;
    for (const std::string* p : {&path, &newPath}) {
        std::string g;
        if (!p->empty() && GroupOfShortcut(*p, g) &&
            std::none_of(groups.begin(), groups.end(), [&g](const std::string& x) { return SameText(x, g); }))
            groups.push_back(g);
    }
    for (const std::string& g : groups) SyncGroup(g);
}

// An unset or relative value is ignored; with HOME unset or empty the result is "/" plus fallback,
// as in "//.local/share".
std::string XdgHome(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    if (v && v[0] == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + fallback;
}

}  // namespace

// Enable itself syncs nothing: groups are synced only as shortcut changes arrive or when SyncGroup
// is called.
void Enable()
{
    gEnabled = true;
    SetFileChangeObserver(&OnFileChange);
}

void Disable()
{
    gEnabled = false;
    SetFileChangeObserver(nullptr);
}

bool IsEnabled() { return gEnabled; }

bool SyncGroup(const std::string& group)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return Sync(CurrentLayout(), group);
}

// With Programs "C:\START MENU\PROGRAMS", the path "...\PROGRAMS\Games\Run.lnk" gives group
// "Games", and "...\PROGRAMS\Run.lnk" gives the empty group.
bool GroupOfShortcut(const std::string& winPath, std::string& group)
{
    if (!EndsWithNoCase(winPath, ".lnk")) return false;
    const std::string programs = ProgramsFolderPath();
    std::string full, base;
    DWORD err = 0;
    if (programs.empty() || !Machine::NormalizePath(winPath, full, err) || !Machine::NormalizePath(programs, base, err))
        return false;
    base = IncludeTrailingBackslash(base);
    // The path must lie strictly inside the Programs folder, compared without regard to case.
    if (full.size() <= base.size() || !SameText(full.substr(0, base.size()), base)) return false;
    const std::string rest = full.substr(base.size());
    const size_t sep = rest.find('\\');
    if (sep == std::string::npos) {
        group.clear();
        return true;
    }
    group = rest.substr(0, sep);
    // The folder's own spelling, when it exists.
    const std::string hostDir = HostOf(base + group);
    struct stat st{};
    if (!hostDir.empty() && stat(hostDir.c_str(), &st) == 0) group = Machine::FromHostPath(hostDir).substr(base.size());
    return true;
}

std::string DataHome() { return XdgHome("XDG_DATA_HOME", "/.local/share"); }

std::string ConfigHome() { return XdgHome("XDG_CONFIG_HOME", "/.config"); }

// The same root always gives the same tag, printed as eight lower-case hex digits, so the files of
// machines with other roots carry other names.
std::string RootTag()
{
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : Machine::Root()) h = (h ^ c) * 16777619u;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", h);
    return buf;
}

// Lower-cases the name, keeps letters, digits and '.', and writes every other byte as '_' and two
// upper-case hex digits: "Read Me" gives "read_20me". '_' itself is escaped, to "_5F", so no two
// names escape alike, and the result never holds '-'.
std::string EscapeName(const std::string& ansiName)
{
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : LowerCase(ansiName)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.') {
            r += static_cast<char>(c);
        } else {
            r += '_';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

// An argument holding a reserved character, or an empty one, is double-quoted with '"', '`', '$'
// and '\' escaped inside, and '%' is doubled everywhere. StringValue then doubles each backslash
// again: C:\A B becomes "C:\\A B", stored as "C:\\\\A B".
std::string ExecValue(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        const bool quote = a.empty() || a.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
        std::string q;
        if (quote) q += '"';
        for (char c : a) {
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) q += '\\';
            q += c;
            if (c == '%') q += '%';
        }
        if (quote) q += '"';
        line += q;
    }
    return StringValue(line);
}

// Windows command-line rules: a "b c" d\"e splits into a, b c and d"e; "" gives an empty argument.
std::vector<std::string> SplitArguments(const std::string& commandLine)
{
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '\\') {
            // Backslashes count only before a quote: 2n give n and a quote, 2n+1 give n and
            // a literal quote.
            size_t n = 0;
            while (i < commandLine.size() && commandLine[i] == '\\') ++n, ++i;
            if (i < commandLine.size() && commandLine[i] == '"') {
                cur.append(n / 2, '\\');
                if (n % 2) {
                    cur += '"';
                } else {
                    quoted = !quoted;
                }
            } else {
                cur.append(n, '\\');
                // The backslash loop stopped on the next character, which the for loop's ++i would
                // otherwise skip.
                --i;
            }
            inArg = true;
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) args.push_back(cur);
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(cur);
    return args;
}

}  // namespace DesktopMenu
