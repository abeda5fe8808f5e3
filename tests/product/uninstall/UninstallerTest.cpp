// Removing an installation: everything the installer wrote goes, the user's files stay,
// and whatever is in the way stops the removal before anything is lost.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/win/files/Files.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/files/SysFiles.h"
#include "product/uninstall/InUse.h"
#include "product/uninstall/Messages.h"
#include "product/uninstall/Uninstaller.h"
#include "tests/product/support/SimulatedInstall.h"

namespace fs = std::filesystem;
using namespace uninstall;

namespace {

// Fixture for removal tests; each test installs into its own simulated root and compares
// snapshots.
class UninstallerTest : public testsupport::SimulatedInstall {
protected:
    // Plans and executes a removal that is expected to meet no obstacle.
    static Report Uninstall()
    {
        const Plan plan = MakePlan(FindInstallation());
        EXPECT_TRUE(plan.Obstacles.empty());
        return Execute(plan);
    }
    // True when any line of the message's List contains part as a substring.
    static bool HasLine(const Message& m, const std::string& part)
    {
        for (const std::string& line : m.List)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(UninstallerTest, LeavesTheMachineAndTheMenuAsTheyWereBeforeTheInstallation)
{
    const auto before = Everything();
    Install();
    ASSERT_NE(Everything(), before);
    ASSERT_FALSE(testsupport::Snapshot(Xdg()).empty()) << "the menu mirrors the group";

    const Plan plan = MakePlan(FindInstallation());
    // Five files: tessaly.exe, tsly.dll, tessaly.hlp, readme.txt and uninstall.exe, as the
    // KeepsAndNames test lists them. Together with four shortcuts, Execute must report nine
    // removals.
    EXPECT_EQ(plan.Files.size(), 5u);
    EXPECT_EQ(plan.Shortcuts.size(), 4u);
    EXPECT_TRUE(plan.Kept.empty());
    const Report r = Execute(plan);
    EXPECT_TRUE(r.Complete());
    EXPECT_EQ(r.Removed.size(), 9u);
    EXPECT_TRUE(r.DirRemoved);
    EXPECT_TRUE(r.GroupRemoved);
    // The registry files too, byte for byte: InstallDate and the vendor's key are gone.
    EXPECT_EQ(Everything(), before);
}

TEST_F(UninstallerTest, ASecondRunAndANeverInstalledMachineFindNothingToDo)
{
    // A machine that never had an installation already plans nothing.
    EXPECT_TRUE(MakePlan(FindInstallation()).NothingToDo());
    Install();
    ASSERT_TRUE(Uninstall().Complete());
    const auto after = Everything();
    const Plan again = MakePlan(FindInstallation());
    EXPECT_TRUE(again.NothingToDo());
    EXPECT_NE(NotInstalledMessage().Heading.find("not installed"), std::string::npos);
    EXPECT_EQ(Everything(), after);
}

TEST_F(UninstallerTest, KeepsAndNamesWhatTheUserAdded)
{
    Install();
    const std::string d = kDefaultDir;
    // Three kinds of user additions: an empty folder and a file in the install folder, and a file
    // in the menu group.
    ASSERT_TRUE(CreateDir(d + "\\Pictures"));
    testsupport::WriteHostFile(Host(d + "\\my tiling.png"), "picture");
    testsupport::WriteHostFile(Host(Group() + "\\Notes.txt"), "notes");

    const Plan plan = MakePlan(FindInstallation());
    const Report r = Execute(plan);
    EXPECT_TRUE(r.Complete());
    const Message m = ResultMessage(plan, r);
    EXPECT_TRUE(HasLine(m, d + "\\my tiling.png"));
    EXPECT_TRUE(HasLine(m, d + "\\Pictures"));
    EXPECT_TRUE(HasLine(m, Group() + "\\Notes.txt"));
    // The install folder stays because it is not empty, and the closing text must say so.
    EXPECT_NE(m.After.find(d), std::string::npos) << "says the folder stays";
    EXPECT_TRUE(HasLine(ConfirmMessage(plan), d + "\\my tiling.png")) << "and says so before";

    EXPECT_EQ(testsupport::ReadHostFile(Host(d + "\\my tiling.png")), "picture");
    EXPECT_TRUE(DirectoryExists(d + "\\Pictures"));
    EXPECT_EQ(testsupport::ReadHostFile(Host(Group() + "\\Notes.txt")), "notes");
    for (const char* name : {"tessaly.exe", "tsly.dll", "tessaly.hlp", "readme.txt", "uninstall.exe"})
        EXPECT_FALSE(FileExists(d + "\\" + name)) << name;
    EXPECT_FALSE(FileExists(Group() + "\\Readme.lnk"));
    // The registry entries are gone even though the folder remains.
    EXPECT_FALSE(FindInstallation().Found());
}

TEST_F(UninstallerTest, AFileInTheWayStopsTheRemovalBeforeAnythingIsLost)
{
    struct Case {
        const char* what;
        std::string path;
        std::string reason;
    };
    const std::string d = kDefaultDir;
    // The reason chooses how the obstacle is made: a read-only attribute, or an open handle that
    // shares nothing.
    const Case cases[] = {
        {"read-only file", d + "\\tessaly.hlp", "is read-only"},
        {"read-only shortcut", Group() + "\\Readme.lnk", "is read-only"},
        {"open file", d + "\\readme.txt", "is in use by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh installation, because the previous case ended with a
        // complete removal.
        Install();
        HANDLE open = INVALID_HANDLE_VALUE;
        if (c.reason == "is read-only") {
            ASSERT_TRUE(SetFileAttributesA(c.path, FILE_ATTRIBUTE_READONLY));
        } else {
            open = CreateFileA(c.path, GENERIC_READ, 0, OPEN_EXISTING, 0);
            ASSERT_NE(open, INVALID_HANDLE_VALUE);
        }
        // The snapshot is taken with the obstacle in place, so executing the blocked plan must
        // change nothing at all.
        const auto before = Everything();
        const Plan plan = MakePlan(FindInstallation());
        ASSERT_EQ(plan.Obstacles.size(), 1u);
        EXPECT_EQ(plan.Obstacles[0].Path, c.path);
        // rfind with position 0 is a prefix test: "is in use by" is followed by the name of the
        // process holding the file.
        EXPECT_EQ(plan.Obstacles[0].Reason.rfind(c.reason, 0), 0u) << plan.Obstacles[0].Reason;
        const Message m = BlockedMessage(plan);
        EXPECT_TRUE(HasLine(m, c.path + " " + c.reason));
        EXPECT_NE(m.Text.find("Nothing has been removed"), std::string::npos);
        const Report r = Execute(plan);
        // Execute refuses a plan that has obstacles and reports an incomplete removal.
        EXPECT_FALSE(r.Complete());
        EXPECT_EQ(Everything(), before);

        // Out of the way, the next run removes everything.
        if (open != INVALID_HANDLE_VALUE) {
            CloseHandle(open);
        } else {
            ASSERT_TRUE(SetFileAttributesA(c.path, FILE_ATTRIBUTE_NORMAL));
        }
        EXPECT_TRUE(Uninstall().Complete());
        EXPECT_FALSE(FindInstallation().Found());
    }
}

TEST_F(UninstallerTest, ARunningProgramOfTheInstallationIsNamed)
{
    Install();
    // The installed program, running: a host program copied in, blocked on its input.
    const std::string exe = Host(std::string(kDefaultDir) + "\\tessaly.exe");
    // /bin/cat is copied over the installed program, so a process really runs that path and stays
    // blocked reading its input.
    fs::copy_file("/bin/cat", exe, fs::copy_options::overwrite_existing);
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reads from the pipe and closes its copy of the write end, so that the parent
        // closing in[1] later gives cat end of file.
        dup2(in[0], 0);
        close(in[1]);
        execl(exe.c_str(), "tessaly.exe", static_cast<char*>(nullptr));
        // _exit with 127 is reached only if exec fails, and it skips the parent's exit handlers.
        _exit(127);
    }
    close(in[0]);
    // Until the child has replaced itself with the program, /proc names the test's own
    // program; wait for the exec by reading its name back.
    std::vector<FileUser> users;
    int status = 0;
    while (users.empty()) {
        users = ProcessesUsing(exe);
        // WNOHANG returns 0 while the child still runs; any other value means it ended, and the
        // assertion stops the loop instead of letting it spin forever.
        ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the program ended early";
    }
    ASSERT_EQ(users[0].Pid, child);

    const Plan plan = MakePlan(FindInstallation());
    ASSERT_EQ(plan.Obstacles.size(), 1u);
    EXPECT_EQ(plan.Obstacles[0].Reason, "is in use by tessaly.exe (process " + std::to_string(child) + ")");
    // Closing the write end lets cat see end of file and exit; after waitpid reaps it, nothing
    // holds the file.
    close(in[1]);
    waitpid(child, &status, 0);
    EXPECT_TRUE(MakePlan(FindInstallation()).Obstacles.empty());
}

TEST_F(UninstallerTest, PartialTracesAreRemovedToo)
{
    // Only the uninstall entry: the folder comes from UninstallString.
    Install(kDefaultDir, {true, false, true, false});
    // The first removal completed, so the second partial install starts from an empty root.
    Installation inst = FindInstallation();
    EXPECT_EQ(inst.Dir, kDefaultDir);
    EXPECT_TRUE(Execute(MakePlan(inst)).Complete());
    EXPECT_FALSE(DirectoryExists(kDefaultDir));

    // Only the product's key, its files already gone.
    Install(kDefaultDir, {false, true, false, true});
    inst = FindInstallation();
    const Plan plan = MakePlan(inst);
    // No files are planned, yet the remaining registry key keeps the plan from being empty.
    EXPECT_TRUE(plan.Files.empty());
    EXPECT_FALSE(plan.NothingToDo());
    EXPECT_NE(ConfirmMessage(plan).Text.find("no longer exists"), std::string::npos);
    EXPECT_TRUE(Execute(plan).Complete());
    EXPECT_FALSE(FindInstallation().Found());
    EXPECT_FALSE(DirectoryExists(Group()));
}

TEST_F(UninstallerTest, InstallDateGoesButOtherProductsOfTheVendorStay)
{
    Install();
    TRegistry reg;
    reg.SetRootKey(HKEY_USERS);
    // A sibling key under the same vendor, created so the test can check that removal deletes only
    // Tessaly's own key.
    ASSERT_TRUE(reg.OpenKey(".Default\\Software\\Corvane Works\\Other Product", true));
    reg.WriteString("InstallDir", "C:\\Other");
    reg.CloseKey();
    ASSERT_TRUE(Uninstall().Complete());
    EXPECT_FALSE(reg.KeyExists(".Default\\Software\\Corvane Works\\Tessaly v1.1"));
    EXPECT_TRUE(reg.KeyExists(".Default\\Software\\Corvane Works\\Other Product"));
}

TEST(ResolveInstallDir, TakesInstallDirElseTheUninstallersFolder)
{
    struct Case {
        std::string installDir, uninstallString;
        bool ok;
        std::string dir;
    };
    // The installDir wins when it is valid. The path is normalised to backslashes with an
    // upper-case drive letter and no trailing separator. A relative or blank installDir falls back
    // to the folder of a quoted or unquoted uninstall.exe path, matched in any case. An
    // uninstaller named otherwise, or one given without a folder, gives no fallback.
    const Case cases[] = {
        {"C:\\Program Files\\Tessaly", "", true, "C:\\Program Files\\Tessaly"},
        {"c:/program files/tessaly/", "", true, "C:\\program files\\tessaly"},
        {"Z:\\opt\\tessaly", "C:\\elsewhere\\uninstall.exe", true, "Z:\\opt\\tessaly"},
        {"", "C:\\Program Files\\Tessaly\\uninstall.exe", true, "C:\\Program Files\\Tessaly"},
        {"relative\\dir", "\"C:\\T T\\UNINSTALL.EXE\"", true, "C:\\T T"},
        {"Q:\\no such drive", "", false, ""},
        {"C:\\bad|name", "C:\\x\\setup.exe", false, ""},
        {"", "", false, ""},
        {"  ", "uninstall.exe", false, ""},
    };
    for (const Case& c : cases) {
        std::string dir, why;
        EXPECT_EQ(ResolveInstallDir(c.installDir, c.uninstallString, dir, why), c.ok) << c.installDir;
        if (c.ok) {
            EXPECT_EQ(dir, c.dir);
        } else {
            // Every failure must also say why.
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(MapsLinePath, ReadsThePathFieldOnly)
{
    std::string path;
    // Everything after the inode column is the path, spaces included, and a trailing "(deleted)"
    // is stripped.
    EXPECT_TRUE(MapsLinePath("7f01-7f02 r-xp 00000000 fd:01 1234    /usr/lib/a b.so", path));
    EXPECT_EQ(path, "/usr/lib/a b.so");
    EXPECT_TRUE(MapsLinePath("7f01-7f02 r-xp 00000000 fd:01 1234 /tmp/x (deleted)", path));
    EXPECT_EQ(path, "/tmp/x");
    // Anonymous mappings, bracketed pseudo-names such as [heap], empty lines and truncated lines
    // all yield no path.
    for (const char* line : {"7f01-7f02 rw-p 00000000 00:00 0", "7f01-7f02 rw-p 00000000 00:00 0   [heap]", "", "7f01"})
        EXPECT_FALSE(MapsLinePath(line, path)) << line;
}

}  // namespace
