// The host menu as a mirror of the Programs folder: entries written when the platform
// saves a shortcut, removed when it deletes one, and the XDG folders left as found.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/win/shell/Com.h"
#include "platform/win/desktop/DesktopFileTypes.h"
#include "platform/win/desktop/DesktopMenu.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/Machine.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/files/SysFiles.h"
#include "tests/support/TempMachine.h"
#include "tests/win/ElfTestFile.h"

namespace fs = std::filesystem;

namespace {

// A PNG signature and the start of its header chunk: enough for the menu to read a size.
std::string PngHeader(int w, int h)
{
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0DIHDR", 16);
    // Appends each dimension as four bytes, most significant first. For example, 32 gives 00 00 00
    // 20.
    for (int v : {w, h})
        for (int i = 3; i >= 0; --i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    return b + std::string("\x08\x06\0\0\0", 5);
}

// Requires the group header on the first line. Each later line is split at its first '=', so a
// value may itself contain '='. Lines without '=' are skipped, and a repeated key keeps its last
// value.
std::map<std::string, std::string> ReadEntry(const std::string& path)
{
    std::map<std::string, std::string> keys;
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "[Desktop Entry]") << path;
    while (std::getline(f, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// Every file and folder below a folder, as relative paths.
std::set<std::string> Tree(const std::string& dir)
{
    std::set<std::string> all;
    std::error_code ec;
    // An error ends the walk quietly, so a missing folder gives an empty set. Folders carry a
    // trailing '/', so a removed empty folder still shows up as a difference.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        all.insert(fs::relative(it->path(), dir).string() + (it->is_directory() ? "/" : ""));
    return all;
}

class DesktopMenuTest : public MachineTest {
protected:
    // The XDG variables are pointed at the test's own folders before the menu is enabled, so every
    // entry, icon and menu file lands below xdg_. apps_ is the applications folder named by this
    // machine's root tag.
    void SetUp() override
    {
        MachineTest::SetUp();
        xdg_ = dir_->Path() + "/xdg";
        fs::create_directories(xdg_ + "/data");
        fs::create_directories(xdg_ + "/config");
        setenv("XDG_DATA_HOME", (xdg_ + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (xdg_ + "/config").c_str(), 1);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        DesktopMenu::Enable();
        programs_ = Folder(CSIDL_PROGRAMS);
        ASSERT_FALSE(programs_.empty());
        apps_ = xdg_ + "/data/applications/pallimer/" + DesktopMenu::RootTag();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the menu is disabled first, then COM is uninitialised,
        // then the variables are removed.
        DesktopMenu::Disable();
        CoUninitialize();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        MachineTest::TearDown();
    }

    // Returns an empty string when the shell cannot locate the folder, which is what SetUp asserts
    // against.
    static std::string Folder(int csidl)
    {
        LPITEMIDLIST list = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(0, csidl, &list))) return {};
        char path[MAX_PATH] = {};
        SHGetPathFromIDList(list, path);
        ILFree(list);
        return path;
    }

    struct Link {
        std::string Target, WorkingDir, Description, IconLocation, Arguments;
    };

    // Saves a shortcut through the shell's link object, as the installer does.
    static HRESULT SaveLink(const std::string& file, const Link& l)
    {
        IShellLinkA* link = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                      reinterpret_cast<void**>(&link));
        if (FAILED(hr)) return hr;
        // The setters' results are not collected. The HRESULT returned comes only from creation,
        // the IPersistFile query and the save.
        link->SetPath(l.Target.c_str());
        link->SetWorkingDirectory(l.WorkingDir.c_str());
        link->SetDescription(l.Description.c_str());
        link->SetArguments(l.Arguments.c_str());
        link->SetIconLocation(l.IconLocation.c_str(), 0);
        IPersistFile* pf = nullptr;
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf));
        if (SUCCEEDED(hr)) {
            const std::u16string w = AnsiToWide(file);
            hr = pf->Save(reinterpret_cast<LPCOLESTR>(w.c_str()), TRUE_);
            pf->Release();
        }
        link->Release();
        return hr;
    }

    // Creates the host parent folders before writing. The executable flag sets mode 0755 on the
    // host file.
    void WriteFile(const std::string& winPath, const std::string& bytes, bool executable = false)
    {
        const std::string host = Host(winPath);
        fs::create_directories(fs::path(host).parent_path());
        testsupport::WriteHostFile(host, bytes);
        if (executable) chmod(host.c_str(), 0755);
    }

    // An installed program: a host executable carrying a 32 x 32 icon (and, when given,
    // the file types it opens).
    void InstallProduct(const std::string& fileTypes = "")
    {
        ASSERT_TRUE(ForceDirectories("C:\\Program Files\\Tessaly"));
        // The icon section is always present. The file-types section is added only when
        // declarations are given, so most tests install a program that declares none.
        std::vector<std::pair<std::string, std::string>> sections{{".icon", PngHeader(32, 32)}};
        if (!fileTypes.empty()) sections.push_back({".filetypes", fileTypes});
        WriteFile("C:\\Program Files\\Tessaly\\tessaly.exe", testsupport::ElfWithSections(true, sections), true);
        WriteFile("C:\\Program Files\\Tessaly\\readme.txt", "Tessaly\r\n");
        WriteFile("C:\\Program Files\\Tessaly\\tessaly.hlp", "TESSALY HELP 1\r\n");
        // Shortcuts in this group folder are what the menu mirrors as the "Tessaly v1.1" submenu.
        ASSERT_TRUE(CreateDir(programs_ + "\\Tessaly v1.1"));
    }

    std::string Entry(const std::string& group, const std::string& name) const
    {
        // Escaped group and name joined by '-'. For example, group "Tessaly v1.1" with name
        // "Readme" gives "tessaly_20v1.1-readme.desktop".
        return apps_ + "/" + DesktopMenu::EscapeName(group) + "-" + DesktopMenu::EscapeName(name) + ".desktop";
    }

    std::string xdg_, programs_, apps_;
};

TEST_F(DesktopMenuTest, AShortcutOfAGroupBecomesAnEntryOfItsSubmenu)
{
    InstallProduct();
    const std::string d = "C:\\Program Files\\Tessaly";
    ASSERT_EQ(SaveLink(programs_ + "\\Tessaly v1.1\\Tessaly v1.1.lnk",
                       {d + "\\tessaly.exe", d, "Tessaly, 50% off", d + "\\tessaly.exe", "/x \"a b\""}),
              S_OK);
    const auto e = ReadEntry(Entry("Tessaly v1.1", "Tessaly v1.1"));
    const std::string exe = Host(d + "\\tessaly.exe");
    EXPECT_EQ(e.at("Type"), "Application");
    EXPECT_EQ(e.at("Name"), "Tessaly v1.1");
    EXPECT_EQ(e.at("Comment"), "Tessaly, 50% off");
    // The program starts through env with the machine root in its environment. The path is quoted
    // because it contains a space, and the arguments are appended exactly as stored in the
    // shortcut.
    EXPECT_EQ(e.at("Exec"), "env PALLIMER_ROOT=" + RootPath() + " \"" + exe + "\" /x \"a b\"");
    EXPECT_EQ(e.at("TryExec"), exe);
    EXPECT_EQ(e.at("Path"), Host(d));
    // The icon the program carries, taken out as a picture of its own.
    const std::string icon = e.at("Icon");
    // The size folder, 32x32, comes from the width and height in the PNG header carried by the
    // executable. The file name repeats the menu prefix plus the escaped group and name.
    EXPECT_EQ(icon, xdg_ + "/data/icons/hicolor/32x32/apps/pallimer-" + DesktopMenu::RootTag() +
                        "-tessaly_20v1.1-tessaly_20v1.1.png");
    EXPECT_EQ(testsupport::ReadHostFile(icon), PngHeader(32, 32));

    const std::string prefix = "pallimer-" + DesktopMenu::RootTag() + "-tessaly_20v1.1";
    const auto dir = ReadEntry(xdg_ + "/data/desktop-directories/" + prefix + ".directory");
    EXPECT_EQ(dir.at("Type"), "Directory");
    EXPECT_EQ(dir.at("Name"), "Tessaly v1.1");
    const std::string menu = testsupport::ReadHostFile(xdg_ + "/config/menus/applications-merged/" + prefix + ".menu");
    EXPECT_NE(menu.find("<Name>Applications</Name>"), std::string::npos);
    // The merged menu links the submenu to its directory file and lists the entry by its prefixed
    // file name.
    EXPECT_NE(menu.find("<Directory>" + prefix + ".directory</Directory>"), std::string::npos);
    EXPECT_NE(menu.find("<Filename>" + prefix + "-tessaly_20v1.1.desktop</Filename>"), std::string::npos) << menu;
}

TEST_F(DesktopMenuTest, EachKindOfTargetStartsTheWayItCan)
{
    InstallProduct();
    const std::string d = "C:\\Program Files\\Tessaly";
    WriteFile(d + "\\picture.png", PngHeader(48, 48));
    struct Case {
        const char* name;
        Link link;
        std::string exec, icon;
        // tryExec is true only for program targets. Documents and folders open through xdg-open
        // and carry no TryExec.
        bool tryExec;
    };
    const std::string exe = Host(d + "\\tessaly.exe");
    const std::string env = "env PALLIMER_ROOT=" + RootPath() + " ";
    const Case cases[] = {
        {"Readme", {d + "\\readme.txt", d, "Readme", "", ""}, "xdg-open \"" + Host(d + "\\readme.txt") + "\"",
         "text-x-generic", false},
        {"Help", {d + "\\tessaly.hlp", d, "", "", ""}, "xdg-open \"" + Host(d + "\\tessaly.hlp") + "\"", "help-browser",
         false},
        {"Folder", {d, "", "", "", ""}, "xdg-open \"" + Host(d) + "\"", "folder", false},
        // Not there (yet): a program by its name, hidden by the desktop while missing.
        {"Missing", {d + "\\later.exe", d, "", "", ""}, env + "\"" + Host(d) + "/later.exe\"",
         "application-x-executable", true},
        // No icon named: the target's own; an icon file that is a picture: that picture.
        {"Own icon", {d + "\\tessaly.exe", d, "", "", ""}, env + "\"" + exe + "\"", "32x32", true},
        {"Picture icon", {d + "\\readme.txt", d, "", d + "\\picture.png", ""},
         "xdg-open \"" + Host(d + "\\readme.txt") + "\"", "48x48", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SaveLink(programs_ + "\\Tessaly v1.1\\" + c.name + ".lnk", c.link), S_OK) << c.name;
        const auto e = ReadEntry(Entry("Tessaly v1.1", c.name));
        EXPECT_EQ(e.at("Exec"), c.exec) << c.name;
        // Checked as a substring because a theme icon is given by name, while an extracted picture
        // is given by a path whose size folder is what matters.
        EXPECT_NE(e.at("Icon").find(c.icon), std::string::npos) << c.name << ": " << e.at("Icon");
        EXPECT_EQ(e.count("TryExec"), c.tryExec ? 1u : 0u) << c.name;
        // The Readme case has the description "Readme", the same as its name, so no Comment line
        // is written for it either.
        EXPECT_EQ(e.count("Comment"), 0u) << c.name << ": no description, or one that repeats the name";
    }
}

TEST_F(DesktopMenuTest, DeletingTheShortcutsLeavesTheXdgFoldersAsTheyWere)
{
    // Taken before anything is installed, so the final comparison proves that the folders the menu
    // created are removed as well as its files.
    const auto before = Tree(xdg_);
    InstallProduct();
    const std::string d = "C:\\Program Files\\Tessaly";
    const char* names[] = {"Tessaly v1.1", "Readme", "Tessaly Help"};
    for (const char* n : names)
        ASSERT_EQ(SaveLink(programs_ + "\\Tessaly v1.1\\" + n + ".lnk", {d + "\\tessaly.exe", d, n, "", ""}), S_OK);
    ASSERT_TRUE(fs::exists(Entry("Tessaly v1.1", "Readme")));

    // One deleted: its entry goes, the others stay and the menu no longer names it.
    ASSERT_TRUE(DeleteFileA(programs_ + "\\Tessaly v1.1\\Readme.lnk"));
    EXPECT_FALSE(fs::exists(Entry("Tessaly v1.1", "Readme")));
    EXPECT_TRUE(fs::exists(Entry("Tessaly v1.1", "Tessaly Help")));
    const std::string prefix = "pallimer-" + DesktopMenu::RootTag() + "-tessaly_20v1.1";
    const std::string menu = testsupport::ReadHostFile(xdg_ + "/config/menus/applications-merged/" + prefix + ".menu");
    // Escaped names are lower case, so a removed Readme entry would appear in the menu as
    // "readme".
    EXPECT_EQ(menu.find("readme"), std::string::npos) << menu;

    // The others, one by another spelling (names on the machine ignore case).
    ASSERT_TRUE(DeleteFileA(programs_ + "\\TESSALY V1.1\\tessaly help.LNK"));
    ASSERT_TRUE(DeleteFileA(programs_ + "\\Tessaly v1.1\\Tessaly v1.1.lnk"));
    EXPECT_EQ(Tree(xdg_), before);
}

// What desktop-file-validate says of every entry and folder file below a folder (nothing
// when they are all valid).
std::string Validate(const std::string& dir)
{
    // Runs desktop-file-validate on each .desktop and .directory file, with its error output
    // merged in and its exit status echoed last. Only output that is exactly "status 0" with
    // nothing before it counts as clean. Anything else is collected, prefixed by the file's path.
    std::string said;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string p = it->path().string(), ext = it->path().extension().string();
        if (ext != ".desktop" && ext != ".directory") continue;
        FILE* f = popen(("desktop-file-validate '" + p + "' 2>&1; echo \"status $?\"").c_str(), "r");
        if (!f) return "cannot run desktop-file-validate";
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
        if (out != "status 0\n") said += p + ":\n" + out;
    }
    return said;
}

// A program that declares a file type opens the group's documents of that type; the
// desktop learns the type and its handler, and forgets both when the group goes.
TEST_F(DesktopMenuTest, ADocumentOfADeclaredTypeOpensWithItsProgram)
{
    const auto before = Tree(xdg_);
    // Five tab-separated fields: the type, the file-name pattern, the leading bytes, the program's
    // option and a comment.
    InstallProduct("application/x-tessaly-help\t*.hlp\tTESSALY HELP\t--help-file\tTessaly help\n");
    const std::string d = "C:\\Program Files\\Tessaly";
    // Has the .hlp extension but does not begin with the declared leading bytes, so it must not be
    // given to the program.
    WriteFile(d + "\\other.hlp", "?_\x03\0 another help format");
    const char* names[][2] = {{"Tessaly v1.1", "tessaly.exe"}, {"Tessaly Help", "tessaly.hlp"},
                              {"Other Help", "other.hlp"},     {"Readme", "readme.txt"}};
    for (auto [name, file] : names)
        ASSERT_EQ(SaveLink(programs_ + "\\Tessaly v1.1\\" + name + ".lnk", {d + "\\" + file, d, "", "", ""}), S_OK);

    const std::string exe = Host(d + "\\tessaly.exe"), env = "env PALLIMER_ROOT=" + RootPath() + " ";
    EXPECT_EQ(ReadEntry(Entry("Tessaly v1.1", "Tessaly Help")).at("Exec"),
              env + "\"" + exe + "\" --help-file \"" + Host(d + "\\tessaly.hlp") + "\"");
    // The same extension without the type's first bytes, and another type: the desktop's.
    EXPECT_EQ(ReadEntry(Entry("Tessaly v1.1", "Other Help")).at("Exec"), "xdg-open \"" + Host(d + "\\other.hlp") + "\"");
    EXPECT_EQ(ReadEntry(Entry("Tessaly v1.1", "Readme")).at("Exec"), "xdg-open \"" + Host(d + "\\readme.txt") + "\"");

    // The handler: hidden from the menu, one file at a time.
    const auto h = ReadEntry(apps_ + "/tessaly_20v1.1--tessaly.exe.desktop");
    EXPECT_EQ(h.at("MimeType"), "application/x-tessaly-help;");
    EXPECT_EQ(h.at("NoDisplay"), "true");
    // %f asks the desktop for a single file per start, passed after the declared option.
    EXPECT_EQ(h.at("Exec"), env + "\"" + exe + "\" --help-file %f");
    const std::string package = testsupport::ReadHostFile(xdg_ + "/data/mime/packages/pallimer-" +
                                                          DesktopMenu::RootTag() + "-tessaly_20v1.1--tessaly.exe.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-tessaly-help\">"), std::string::npos) << package;
    EXPECT_NE(package.find("<match type=\"string\" offset=\"0\" value=\"TESSALY HELP\"/>"), std::string::npos);
    // The desktop's caches know them.
    EXPECT_TRUE(fs::exists(xdg_ + "/data/mime/application/x-tessaly-help.xml"));
    EXPECT_NE(testsupport::ReadHostFile(xdg_ + "/data/applications/mimeinfo.cache")
                  .find("application/x-tessaly-help=pallimer-" + DesktopMenu::RootTag() +
                        "-tessaly_20v1.1--tessaly.exe.desktop;"),
              std::string::npos);
    EXPECT_EQ(Validate(xdg_), "");

    // Deleting every shortcut also removes the handler, the MIME package and the cache entries it
    // produced.
    for (auto [name, file] : names) ASSERT_TRUE(DeleteFileA(programs_ + "\\Tessaly v1.1\\" + name + ".lnk"));
    EXPECT_EQ(Tree(xdg_), before);
}

TEST_F(DesktopMenuTest, FoldersAndLooseShortcutsFindTheirPlaceInTheMenu)
{
    InstallProduct();
    const std::string d = "C:\\Program Files\\Tessaly";
    // A subfolder becomes a nested submenu whose name is the group prefix plus "-extras".
    ASSERT_TRUE(CreateDir(programs_ + "\\Tessaly v1.1\\Extras"));
    ASSERT_EQ(SaveLink(programs_ + "\\Tessaly v1.1\\Extras\\Readme.lnk", {d + "\\readme.txt", d, "", "", ""}), S_OK);
    ASSERT_EQ(SaveLink(programs_ + "\\Loose.lnk", {d + "\\tessaly.exe", d, "", "", ""}), S_OK);

    const std::string tag = DesktopMenu::RootTag();
    const std::string group = "pallimer-" + tag + "-tessaly_20v1.1";
    EXPECT_TRUE(fs::exists(apps_ + "/tessaly_20v1.1-extras-readme.desktop"));
    EXPECT_EQ(ReadEntry(xdg_ + "/data/desktop-directories/" + group + "-extras.directory").at("Name"), "Extras");
    const std::string menu = testsupport::ReadHostFile(xdg_ + "/config/menus/applications-merged/" + group + ".menu");
    EXPECT_NE(menu.find("    <Name>" + group + "-extras</Name>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("<Filename>" + group + "-extras-readme.desktop</Filename>"), std::string::npos) << menu;

    // Directly in the Programs folder: the group "_", entries at the top of Applications.
    EXPECT_TRUE(fs::exists(apps_ + "/_-loose.desktop"));
    const std::string top = testsupport::ReadHostFile(xdg_ + "/config/menus/applications-merged/pallimer-" + tag + "-_.menu");
    EXPECT_NE(top.find("<Name>Applications</Name>\n  <Include>\n    <Filename>pallimer-" + tag + "-_-loose.desktop"),
              std::string::npos)
        << top;
}

TEST_F(DesktopMenuTest, RenamingMovesTheEntryAndOtherFoldersAreNotMirrored)
{
    InstallProduct();
    const std::string d = "C:\\Program Files\\Tessaly";
    ASSERT_EQ(SaveLink(programs_ + "\\Tessaly v1.1\\Readme.lnk", {d + "\\readme.txt", d, "", "", ""}), S_OK);
    ASSERT_TRUE(CreateDir(programs_ + "\\Other"));
    // A move between two mirrored folders removes the old entry and writes the new one. "Read me"
    // is escaped in the new entry's name.
    ASSERT_TRUE(MoveFileA(programs_ + "\\Tessaly v1.1\\Readme.lnk", programs_ + "\\Other\\Read me.lnk"));
    EXPECT_FALSE(fs::exists(Entry("Tessaly v1.1", "Readme")));
    EXPECT_TRUE(fs::exists(Entry("Other", "Read me")));

    // The desktop folder and plain files of the Programs folder are none of the menu's business.
    const auto before = Tree(xdg_);
    // Links outside Programs, and files that are not shortcuts, must leave the XDG tree unchanged.
    ASSERT_EQ(SaveLink(Folder(CSIDL_DESKTOPDIRECTORY) + "\\Readme.lnk", {d + "\\readme.txt", d, "", "", ""}), S_OK);
    WriteFile(programs_ + "\\Tessaly v1.1\\notes.txt", "x");
    ASSERT_TRUE(DeleteFileA(programs_ + "\\Tessaly v1.1\\notes.txt"));
    EXPECT_EQ(Tree(xdg_), before);
}

TEST_F(DesktopMenuTest, NothingIsWrittenWhileDisabledOrForAnotherMachine)
{
    InstallProduct();
    const std::string d = "C:\\Program Files\\Tessaly";
    DesktopMenu::Disable();
    const auto empty = Tree(xdg_);
    ASSERT_EQ(SaveLink(programs_ + "\\Tessaly v1.1\\Readme.lnk", {d + "\\readme.txt", d, "", "", ""}), S_OK);
    EXPECT_EQ(Tree(xdg_), empty);
    // Turned on later, a sync catches up with what is there.
    DesktopMenu::Enable();
    // Enabling alone writes nothing for earlier shortcuts. SyncGroup rebuilds the group from what
    // is in the folder.
    ASSERT_TRUE(DesktopMenu::SyncGroup("Tessaly v1.1"));
    ASSERT_TRUE(fs::exists(Entry("Tessaly v1.1", "Readme")));

    // A second machine with the same group: its entries are its own.
    const std::string firstRoot = RootPath();
    const auto withFirst = Tree(xdg_);
    // A different root gives a different RootTag, so the second machine's entries would sit under
    // another applications folder. Saving and deleting one there must leave the first machine's
    // tree unchanged.
    Machine::SetRoot(dir_->Path() + "/second");
    ASSERT_NE(DesktopMenu::RootTag(), fs::path(apps_).filename().string());
    ASSERT_TRUE(CreateDir(Folder(CSIDL_PROGRAMS) + "\\Tessaly v1.1"));
    ASSERT_EQ(SaveLink(Folder(CSIDL_PROGRAMS) + "\\Tessaly v1.1\\Readme.lnk", {"C:\\readme.txt", "", "", "", ""}), S_OK);
    ASSERT_TRUE(DeleteFileA(Folder(CSIDL_PROGRAMS) + "\\Tessaly v1.1\\Readme.lnk"));
    EXPECT_EQ(Tree(xdg_), withFirst);
    // Restored so that TearDown and later tests work on the first machine.
    Machine::SetRoot(firstRoot);
}

TEST_F(DesktopMenuTest, AnUnwritableMenuNeverFailsTheShortcut)
{
    InstallProduct();
    // A file where the data folder should be: nothing can be created below it.
    testsupport::WriteHostFile(xdg_ + "/blocked", "");
    // XDG_DATA_HOME now names a plain file, so every write below it fails.
    setenv("XDG_DATA_HOME", (xdg_ + "/blocked").c_str(), 1);
    const std::string d = "C:\\Program Files\\Tessaly";
    // The save still reports S_OK. Only SyncGroup returning false exposes the menu failure.
    ASSERT_EQ(SaveLink(programs_ + "\\Tessaly v1.1\\Readme.lnk", {d + "\\readme.txt", d, "", "", ""}), S_OK);
    EXPECT_FALSE(DesktopMenu::SyncGroup("Tessaly v1.1"));
    EXPECT_TRUE(FileExists(programs_ + "\\Tessaly v1.1\\Readme.lnk"));
    EXPECT_TRUE(DeleteFileA(programs_ + "\\Tessaly v1.1\\Readme.lnk"));
}

TEST(DesktopMenuText, ExecValuesQuoteTheReservedCharacters)
{
    struct Case {
        std::vector<std::string> argv;
        std::string exec;
    };
    const Case cases[] = {
        {{"/usr/bin/plain", "-x"}, "/usr/bin/plain -x"},
        {{"/a dir/prog"}, "\"/a dir/prog\""},
        {{"say", "it's"}, "say \"it's\""},
        {{"p", "$HOME"}, "p \"\\\\$HOME\""},
        {{"p", "a\"b"}, "p \"a\\\\\"b\""},
        {{"p", "back\\slash"}, "p \"back\\\\\\\\slash\""},
        {{"p", "50%"}, "p 50%%"},
        {{"p", ""}, "p \"\""},
        {{"p", "tab\there"}, "p \"tab\\there\""},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopMenu::ExecValue(c.argv), c.exec) << c.exec;
}

TEST(DesktopMenuText, ArgumentsSplitAsTheRuntimeSplitsThem)
{
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    // Quotes group text and join with any bare text next to them. Backslashes stay literal unless
    // they come before a quote. For example, a\\"b c" becomes a\b c: the two backslashes make one,
    // and the quote then opens a group.
    const Case cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a\\\\b", {"a\\\\b"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"C:\\Program Files\\x", {"C:\\Program", "Files\\x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopMenu::SplitArguments(c.line), c.args) << c.line;
}

TEST(DesktopMenuText, FileTypeDeclarationsFollowTheirRulesOrAreSkipped)
{
    const std::string good = "application/x-tessaly-help\t*.hlp\tTESSALY HELP\t--help-file\tTessaly help";
    struct Case {
        const char* name;
        std::string text;
        size_t count;
    };
    // Each line needs exactly five tab fields and an empty leading-bytes field is allowed. A line
    // that breaks any rule is skipped without affecting the other lines.
    const Case cases[] = {
        {"one line", good, 1},
        {"CR LF and a blank line", good + "\r\n\r\n" + good + "\r\n", 2},
        {"no magic", "text/x-notes\t*.NOTES\t\t--open\tNotes", 1},
        {"four fields", "text/x-a\t*.a\tA\t--open", 0},
        {"six fields", good + "\textra", 0},
        {"upper-case type", "Text/x-a\t*.a\tA\t--open\tA", 0},
        {"type without subtype", "text/\t*.a\tA\t--open\tA", 0},
        {"glob with a path", "text/x-a\t*/a\tA\t--open\tA", 0},
        {"glob of everything", "text/x-a\t*\tA\t--open\tA", 0},
        {"magic with markup", "text/x-a\t*.a\t<a>\t--open\tA", 0},
        {"option that is a file", "text/x-a\t*.a\tA\t/tmp/x\tA", 0},
        {"option with a space", "text/x-a\t*.a\tA\t--open now\tA", 0},
        {"empty comment", "text/x-a\t*.a\tA\t--open\t", 0},
        {"control character", "text/x-a\t*.a\tA\t--open\tA\x01", 0},
        {"no end of line, binary", std::string("\0\t\xFF\t\t\t", 6), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopMenu::ParseFileTypes(c.text).size(), c.count) << c.name;

    std::string many;
    // Forty valid lines yield only kMaxFileTypes declarations, so the count is capped.
    for (int i = 0; i < 40; ++i) many += good + "\n";
    EXPECT_EQ(DesktopMenu::ParseFileTypes(many).size(), DesktopMenu::kMaxFileTypes);

    const DesktopMenu::FileType t = DesktopMenu::ParseFileTypes(good).at(0);
    // The extension is matched without regard to case, and the content must begin with the whole
    // leading-bytes string. "TESSALY" is too short, a trailing ".txt" changes the extension, and a
    // bare ".hlp" with nothing before the dot fails too.
    EXPECT_TRUE(DesktopMenu::IsOfType(t, "TESSALY.HLP", "TESSALY HELP 1\r\n"));
    EXPECT_FALSE(DesktopMenu::IsOfType(t, "tessaly.hlp", "TESSALY"));
    EXPECT_FALSE(DesktopMenu::IsOfType(t, "tessaly.hlp.txt", "TESSALY HELP 1"));
    EXPECT_FALSE(DesktopMenu::IsOfType(t, ".hlp", "TESSALY HELP 1"));
}

TEST(DesktopMenuText, NamesEscapeToLettersDigitsAndDots)
{
    // Letters are lowered, and letters, digits and dots stay as they are. Every other byte becomes
    // '_' followed by two hex digits, so '-' becomes "_2D" and '_' itself becomes "_5F". That
    // keeps the escaping unambiguous.
    EXPECT_EQ(DesktopMenu::EscapeName("Tessaly v1.1"), "tessaly_20v1.1");
    EXPECT_EQ(DesktopMenu::EscapeName("A-b_c"), "a_2Db_5Fc");
    EXPECT_EQ(DesktopMenu::EscapeName("\xC9t\xE9"), "_E9t_E9");  // upper and lower case alike
    EXPECT_EQ(DesktopMenu::EscapeName("_"), "_5F");
}

}  // namespace
