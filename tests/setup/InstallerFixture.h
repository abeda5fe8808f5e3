// The installer run inside a test program, driven through the window system, and what
// the tests need to look at the machine afterwards.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/rtl/DateTime.h"
#include "platform/vcl/Screenshot.h"
#include "platform/vcl/TestDriver.h"
#include "platform/vcl/WidgetSet.h"
#include "platform/win/shell/Com.h"
#include "platform/win/files/Files.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/ShellLinkFile.h"
#include "platform/win/files/SysFiles.h"
#include "platform/win/System.h"
#include "setup/Mesmov32.h"
#include "setup/Unit1.h"
#include "setup/Unit2.h"
#include "setup/Unit3.h"
#include "setup/Unit5.h"
#include "setup/Unit6.h"
#include "tests/support/GuiTest.h"

using Step = std::function<void(TCustomForm*)>;


// The destination the wizard proposes; tests expect both destination labels to show it.
const std::string kDefaultDest = "C:\\Program Files\\Tessaly";
// Payload names in extraction order; the default test expects the current-file label to follow
// exactly this order.
const char* const kPayloadOrder[] = {"uninstall.exe", "readme.txt", "tsly.dll", "tessaly.exe", "tessaly.hlp"};

// A file that cannot be opened reads as an empty string, not an error.
inline std::string ReadHost(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The text of a box or dialog: its first label.
inline std::string BoxText(TCustomForm* f)
{
    // First label in component order, or empty if the form has none.
    for (int i = 0; i < f->ComponentCount(); ++i)
        if (auto* l = dynamic_cast<TLabel*>(f->Components(i))) return l->Caption();
    return {};
}

// Button1 advances and turns into Finish on the last page; Button3 goes back; Button2 cancels.
inline void Next() { VclDriver::Click(Form3->Button1); }
inline void Back() { VclDriver::Click(Form3->Button3); }
inline void Cancel() { VclDriver::Click(Form3->Button2); }

class Installer : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Runs on the first test only; the lines after it run before every test.
        static const bool once = [] {
            RegisterInstallerClasses();
            CoInitialize(nullptr);
            return true;
        }();
        (void)once;
        // The browse test expects this string as its I/O error box's caption.
        Application->SetTitle("Tessaly v1.1 Pallimer");
        InstallMessageDialog();
        ResetInstallationState();
    }
    void TearDown() override
    {
        // Readies the next Application->Run; tests that install twice call it between runs as
        // well.
        Application->ResetForNextRun();
        GuiTest::TearDown();
    }
    // Runs the installer to its end. Each step runs inside a modal loop when that loop
    // begins: the first in the wizard's.
    void Run(std::vector<Step> steps)
    {
        // The script exists before the forms are created, so it is ready when the wizard's modal
        // loop begins; Run returns once the installer ends.
        testsupport::ModalScript script(std::move(steps));
        CreateInstallerForms();
        Application->Run();
        EXPECT_EQ(script.Remaining(), 0u) << "not every expected dialog came up";
    }
    std::string HostOf(const std::string& win) const { return Host(win); }
    std::string Programs() const
    {
        // Needs Form3, so before Run a separate shortcut component must be used, as the
        // group-folder test does.
        std::string p;
        Form3->ShortcutLink1->ProgramsFolder(p);
        return p;
    }
    std::string TempArchive() const { return "C:\\WINDOWS\\TEMP\\setup.lzd"; }
    std::string ReadValue(HKEY root, const std::string& key, const std::string& name)
    {
        TRegistry r;
        r.SetRootKey(root);
        // Distinct markers for a missing key and a missing value make a failed comparison show
        // which was absent.
        if (!r.OpenKeyReadOnly(key)) return "(no key)";
        if (!r.ValueExists(name)) return "(no value)";
        return r.ReadString(name);
    }
    std::string ReadInstallDate()
    {
        TRegistry r;
        r.SetRootKey(HKEY_USERS);
        if (!r.OpenKeyReadOnly(".Default\\Software\\Corvane Works\\Tessaly v1.1")) return {};
        char buf[16];
        // At most 16 bytes; a negative count clamps to zero, giving an empty string that fails the
        // eight-byte check.
        int32_t n = r.ReadBinaryData("InstallDate", buf, sizeof buf);
        return std::string(buf, size_t(std::max(n, 0)));
    }
    void ExpectInstalledIn(const std::string& dest)
    {
        for (const char* name : kPayloadOrder) {
            std::string installed = ReadHost(HostOf(dest + "\\" + name));
            std::string shipped = ReadHost(std::string(PALLIMER_PAYLOAD_DIR) + "/" + name);
            // ReadHost gives empty for a missing file, so an empty shipped copy would match a
            // missing installed one.
            ASSERT_FALSE(shipped.empty()) << name;
            // EXPECT_TRUE keeps the file contents out of the failure output.
            EXPECT_TRUE(installed == shipped) << name << " differs from the payload";
        }
        const std::string user = ".Default\\Software\\Corvane Works\\Tessaly v1.1";
        EXPECT_EQ(ReadValue(HKEY_USERS, user, "InstallDir"), dest);
        EXPECT_EQ(ReadInstallDate().size(), 8u);
        const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessaly v1.1";
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, uninstall, "DisplayName"), "Tessaly v1.1");
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, uninstall, "UninstallString"), dest + "\\uninstall.exe");

        // Only the program's shortcut takes its icon from its target; the others expect no icon
        // location.
        struct Link {
            const char* file;
            const char* target;
            const char* description;
            bool icon;
        } links[] = {{"Tessaly v1.1.lnk", "\\tessaly.exe", "Tesasly v1.1", true},
                     {"Readme.lnk", "\\readme.txt", "Readme", false},
                     {"Uninstall Tessaly.lnk", "\\uninstall.exe", "Uninstall Tessaly", false},
                     {"Tessaly Help.lnk", "\\tessaly.hlp", "Tessaly Help", false}};
        for (const Link& l : links) {
            std::string bytes = ReadHost(HostOf(Programs() + "\\Tessaly v1.1\\" + l.file));
            ShellLinkData d;
            std::string error;
            ASSERT_TRUE(ParseShellLink(bytes, d, error)) << l.file << ": " << error;
            // E.g. C:\Program Files\Tessaly\tessaly.exe for the default destination; every
            // shortcut starts in the destination.
            EXPECT_EQ(d.LocalBasePath, dest + l.target) << l.file;
            EXPECT_EQ(d.WorkingDir, dest) << l.file;
            EXPECT_EQ(d.Description, l.description) << l.file;
            EXPECT_EQ(d.IconLocation, l.icon ? dest + l.target : std::string()) << l.file;
        }
    }
};

