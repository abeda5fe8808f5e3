// TShortcutLink: property mappings, the links it writes and its failures.
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/shell/Com.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/shell/ShellFolders.h"
#include "platform/win/shell/ShellLinkFile.h"
#include "platform/win/files/SysFiles.h"
#include "platform/win/registry/WinReg.h"
#include "system/ShortcutLink.h"
#include "tests/support/TempMachine.h"

namespace {

// Stands in for a form: the only owner whose window handle SpecialFolder may take.
class TFakeForm : public TComponent {
public:
    using TComponent::TComponent;
    // Gives the fake owner its own class name.
    std::string ClassName() const override { return "TFakeForm"; }
};

// Gives a fixed window handle only for a TFakeForm owner. For any other owner it returns false,
// and the link then raises EInvalidCast.
bool ResolveFakeForm(TComponent* c, HWND& h)
{
    if (!dynamic_cast<TFakeForm*>(c)) return false;
    h = 0x1234;
    return true;
}

class ShortcutLinkTest : public MachineTest {
protected:
    // The resolver is installed before the link is made, and the link is owned by the fake form.
    void SetUp() override
    {
        MachineTest::SetUp();
        SetFormHandleResolver(&ResolveFakeForm);
        form_ = new TFakeForm(nullptr);
        link_ = new TShortcutLink(form_);
    }
    // Deleting the form also frees the link; resetting the resolver keeps it from reaching later
    // tests.
    void TearDown() override
    {
        delete form_;  // owns link_
        SetFormHandleResolver(nullptr);
        MachineTest::TearDown();
    }
    // Reads the host file behind the Windows path and parses it. A parse failure is reported with
    // its reason, and the test still gets whatever was parsed.
    ShellLinkData ReadLink(const std::string& winPath)
    {
        ShellLinkData d;
        std::string why;
        EXPECT_TRUE(ParseShellLink(testsupport::ReadHostFile(Host(winPath)), d, why)) << why;
        return d;
    }
    // Starts from an empty string, because ProgramsFolder leaves its argument untouched when the
    // value is missing.
    std::string Programs()
    {
        std::string p;
        link_->ProgramsFolder(p);
        return p;
    }

    TFakeForm* form_ = nullptr;
    TShortcutLink* link_ = nullptr;
};

TEST_F(ShortcutLinkTest, HotKeyKeepsTheFirstCharacterUpperCased)
{
    // Only the first character counts, and it is upper-cased: "q" and "quit" both give 81. An
    // empty string, a space and a control character give 32. '{' and 0xE9 keep their own codes.
    const struct {
        const char* text;
        uint16_t code;
    } cases[] = {{"q", 81}, {"Q", 81}, {"quit", 81}, {"", 32}, {" ", 32}, {"\x01", 32},
                 {"5", 53}, {"\xE9", 0xE9}, {"z", 90}, {"{", 123}};
    for (const auto& c : cases) {
        link_->SetHotKey(c.text);
        EXPECT_EQ(link_->HotKeyCode(), c.code) << c.text;
        // HotKey reads back as the one character of the stored code, so "" reads back as " ".
        EXPECT_EQ(link_->HotKey(), std::string(1, static_cast<char>(c.code)));
    }
}

TEST_F(ShortcutLinkTest, ShowCmdStoresWindowsShowCommands)
{
    // A fresh link stores 0, yet ShowCmd reports scShowNormal.
    EXPECT_EQ(link_->ShowCmdValue(), 0);
    EXPECT_EQ(link_->ShowCmd(), scShowNormal);
    const struct {
        TShowCmd value;
        int32_t stored;
    } cases[] = {{scShowMaximized, 3}, {scShowMinimized, 7}, {scShowNormal, 9}};
    for (const auto& c : cases) {
        link_->SetShowCmd(c.value);
        EXPECT_EQ(link_->ShowCmdValue(), c.stored);
        EXPECT_EQ(link_->ShowCmd(), c.value);
    }
    link_->SetShowCmd(scShowMinimized);
    // 5 is not a TShowCmd member, so the stored 7 stays.
    link_->SetShowCmd(static_cast<TShowCmd>(5));
    EXPECT_EQ(link_->ShowCmdValue(), 7);
}

TEST_F(ShortcutLinkTest, AFreshComponentWritesShowCommandZeroAndNoHotKey)
{
    EXPECT_EQ(link_->HotKey(), " ");
    EXPECT_EQ(link_->HotKeyCode(), 32);  // reading stored the space
    link_->SetTarget("C:\\WINDOWS\\notepad.exe");
    link_->SetShortcutFile("C:\\fresh.lnk");
    link_->CreateLink();
    const ShellLinkData d = ReadLink("C:\\fresh.lnk");
    // Show command 0 goes into the file, and the space code is written as no hot key at all.
    EXPECT_EQ(d.ShowCommand, 0u);
    EXPECT_EQ(d.HotKey, 0);
    EXPECT_EQ(d.IconIndex, 0);
    EXPECT_EQ(d.LocalBasePath, "C:\\WINDOWS\\notepad.exe");
    EXPECT_TRUE(d.Description.empty() && d.WorkingDir.empty() && d.Arguments.empty() && d.IconLocation.empty());
}

TEST_F(ShortcutLinkTest, WritesEveryPropertyAndKeepsThemForTheNextLink)
{
    // The target exists with 3 bytes, which the link records as FileSize.
    testsupport::WriteHostFile(Host("C:\\Program Files") + "/tessaly.exe", "exe");
    link_->SetTarget("C:\\Program Files\\tessaly.exe");
    link_->SetWorkingDir("C:\\Program Files");
    link_->SetDescription("Tesasly v1.1");
    link_->SetArguments("/quiet");
    link_->SetIconLocation("C:\\Program Files\\tessaly.exe");
    link_->SetIconNumber(65535);
    link_->SetHotKey("q");
    link_->SetShowCmd(scShowNormal);
    link_->SetShortcutFile("C:\\one.lnk");
    link_->CreateLink();
    ShellLinkData d = ReadLink("C:\\one.lnk");
    // The low byte 0x51 is 81, the code kept for Q; the high byte carries the modifiers.
    EXPECT_EQ(d.HotKey, 0x0651);  // Ctrl+Alt+Q
    EXPECT_EQ(d.ShowCommand, 9u);
    EXPECT_EQ(d.IconIndex, 65535);
    EXPECT_EQ(d.Description, "Tesasly v1.1");
    EXPECT_EQ(d.Arguments, "/quiet");
    EXPECT_EQ(d.FileSize, 3u);

    // Only IconLocation, Description and the file name change here; every other property carries
    // over from the first link.
    link_->SetIconLocation("");
    link_->SetDescription("Readme");
    link_->SetShortcutFile("C:\\two.lnk");
    link_->CreateLink();
    d = ReadLink("C:\\two.lnk");
    EXPECT_EQ(d.Description, "Readme");
    EXPECT_EQ(d.IconLocation, "");
    EXPECT_EQ(d.Arguments, "/quiet");
    EXPECT_EQ(d.HotKey, 0x0651);
    EXPECT_EQ(d.WorkingDir, "C:\\Program Files");
}

TEST_F(ShortcutLinkTest, AnIndependentReaderAgrees)
{
    // Skipped where exiftool cannot run; when present, it reads the file without this project's
    // parser.
    if (std::system("exiftool -ver >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool is not installed";
    link_->SetTarget("C:\\Program Files\\tessaly.exe");
    link_->SetDescription("Tessaly Help");
    link_->SetHotKey("q");
    link_->SetShortcutFile("C:\\x.lnk");
    link_->CreateLink();
    const std::string cmd = "exiftool -S -HotKey -RunWindow -Description -LocalBasePath '" + Host("C:\\x.lnk") + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    EXPECT_NE(out.find("HotKey: Control-Alt-Q"), std::string::npos) << out;
    EXPECT_NE(out.find("Description: Tessaly Help"), std::string::npos) << out;
    EXPECT_NE(out.find("LocalBasePath: C:\\Program Files\\tessaly.exe"), std::string::npos) << out;
}

TEST_F(ShortcutLinkTest, FailuresRaiseTheShortcutErrorAndReleaseEverything)
{
    // After each failure the count of live COM objects must be back to this number.
    const long before = ComLiveObjectCount();
    link_->SetTarget("C:\\a.exe");
    // The folder name is "C:\\" plus 127 characters, 130 in all; adding a backslash, 125 letters
    // and ".lnk" gives 260.
    const std::string dir = "C:\\" + std::string(127, 'd');
    ASSERT_TRUE(CreateDir(dir));
    const std::string tooLong = dir + "\\" + std::string(125, 'n') + ".lnk";  // 260 characters
    // The three names fail for different reasons: a missing folder, a path of 260 characters, and
    // a '|' in the name.
    for (const std::string& file : {std::string("C:\\No Such Folder\\a.lnk"), tooLong, std::string("C:\\a|b.lnk")}) {
        link_->SetShortcutFile(file);
        try {
            link_->CreateLink();
            ADD_FAILURE() << file;
        } catch (const EShortcutError& e) {
            EXPECT_EQ(e.Message(), "Unable to create .lnk file");
        }
        EXPECT_EQ(ComLiveObjectCount(), before);
    }
    // A failed attempt does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(Host("C:\\No Such Folder")));
    link_->SetShortcutFile(dir + "\\" + std::string(124, 'n') + ".lnk");  // 259 characters fit
    EXPECT_NO_THROW(link_->CreateLink());
}

TEST_F(ShortcutLinkTest, COMIsInitialisedForTheStartingThreadOnly)
{
    link_->SetTarget("C:\\a.exe");
    link_->SetShortcutFile("C:\\thread.lnk");
    bool raised = false;
    // On a thread other than the one that started the program, CreateLink raises EShortcutError.
    // raised is read only after join.
    std::thread([&] {
        try {
            link_->CreateLink();
        } catch (const EShortcutError&) {
            raised = true;
        }
    }).join();
    EXPECT_TRUE(raised);
    EXPECT_NO_THROW(link_->CreateLink());  // this thread started the program
}

TEST_F(ShortcutLinkTest, SpecialFoldersComeFromTheShellFolderValues)
{
    std::string programs;
    for (const auto& f : DefaultShellFolders())
        if (f.ValueName == "Programs") programs = f.Path;
    EXPECT_EQ(Programs(), programs);
    EXPECT_TRUE(DirectoryExists(programs));
    std::string desk = "kept";
    // The desktop path has to end in "\\Desktop"; the value passed in is replaced.
    link_->SpecialFolder(CSIDL_DESKTOPDIRECTORY, desk);
    EXPECT_EQ(desk.substr(desk.size() - 8), "\\Desktop");
    std::string unknown = "kept";
    // An unknown folder id leaves the argument as it was.
    link_->SpecialFolder(0x7E, unknown);
    EXPECT_EQ(unknown, "kept");
    std::string drive = "x";
    link_->SpecialFolder(CSIDL_DRIVES, drive);  // found, but no file-system path
    EXPECT_EQ(drive, "");

    // Looked up afresh on every call.
    HKEY k = 0;
    // Programs is deleted directly through the API after the earlier lookup; the next call then
    // leaves its argument untouched, which shows nothing was cached.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(k, "Programs"), ERROR_SUCCESS);
    RegCloseKey(k);
    std::string gone = "previous";
    link_->ProgramsFolder(gone);
    EXPECT_EQ(gone, "previous");
}

TEST_F(ShortcutLinkTest, AnOwnerThatIsNoFormIsAnInvalidTypeCast)
{
    TComponent plain(nullptr);
    // Owned by a plain component, which frees it when plain goes out of scope.
    TShortcutLink* orphan = new TShortcutLink(&plain);
    std::string s;
    EXPECT_THROW(orphan->ProgramsFolder(s), EInvalidCast);
    TShortcutLink unowned(nullptr);
    // An unowned link fails the same way as one whose owner is no form.
    EXPECT_THROW(unowned.SpecialFolder(CSIDL_PROGRAMS, s), EInvalidCast);
}

TEST_F(ShortcutLinkTest, AProgramGroupOfFourShortcuts)
{
    const std::string dest = "C:\\Program Files\\Tessaly v1.1";
    ASSERT_TRUE(ForceDirectories(dest));
    // The group folder is made under Programs before any shortcut is written into it.
    ASSERT_TRUE(CreateDir(Programs() + "\\Tessaly v1.1"));
    const struct {
        const char* target;
        const char* description;
        bool icon;
        const char* file;
    } rows[] = {{"\\tessaly.exe", "Tesasly v1.1", true, "\\Tessaly v1.1\\Tessaly v1.1.lnk"},
                {"\\readme.txt", "Readme", false, "\\Tessaly v1.1\\Readme.lnk"},
                {"\\uninstall.exe", "Uninstall Tessaly", false, "\\Tessaly v1.1\\Uninstall Tessaly.lnk"},
                {"\\tessaly.hlp", "Tessaly Help", false, "\\Tessaly v1.1\\Tessaly Help.lnk"}};
    for (const auto& r : rows) {
        link_->SetTarget(dest + r.target);
        link_->SetDescription(r.description);
        link_->SetWorkingDir(dest);
        // Cleared for the other rows, since every property carries over to the next link.
        link_->SetIconLocation(r.icon ? dest + "\\tessaly.exe" : "");
        link_->SetShortcutFile(Programs() + r.file);
        link_->CreateLink();
    }
    for (const auto& r : rows) {
        const ShellLinkData d = ReadLink(Programs() + r.file);
        EXPECT_EQ(d.LocalBasePath, dest + r.target);
        EXPECT_EQ(d.Description, r.description);
        EXPECT_EQ(d.WorkingDir, dest);
        EXPECT_EQ(d.IconLocation.empty(), !r.icon);
        // 0, because this link's show command was never assigned.
        EXPECT_EQ(d.ShowCommand, 0u);
    }
}

}  // namespace
