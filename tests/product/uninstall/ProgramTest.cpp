// uninstall.exe run as the Uninstall shortcut runs it, answering for itself.
#include <gtest/gtest.h>

#include "platform/win/files/Files.h"
#include "platform/win/files/SysFiles.h"
#include "tests/product/support/RunProgram.h"
#include "tests/product/support/SimulatedInstall.h"

namespace {

class ProgramTest : public testsupport::SimulatedInstall {
protected:
    // Runs the built uninstaller with --yes, so no dialog waits for an answer; PALLIMER_ROOT
    // points it at this test's simulated root.
    testsupport::ProgramRun Run() { return testsupport::RunProgram({UNINSTALL_EXE, "--yes"}, {"PALLIMER_ROOT=" + RootPath()}); }
};

TEST_F(ProgramTest, RemovesTheInstallationOnceAndThenHasNothingToDo)
{
    // The snapshot is taken before installing, so a full removal must restore exactly this state.
    const auto before = Everything();
    Install();
    auto r = Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Tessaly v1.1 has been removed"), std::string::npos) << r.Out;
    EXPECT_EQ(Everything(), before);

    r = Run();
    // Exit codes as these tests expect them: 0 when removed, 2 when nothing is installed, 3 when a
    // file blocks removal, 5 when the registry cannot be read, and 64 for an unknown option.
    EXPECT_EQ(r.ExitCode, 2) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Tessaly v1.1 is not installed on this computer."), std::string::npos) << r.Out;
    EXPECT_EQ(Everything(), before);
}

TEST_F(ProgramTest, RefusesWhileAFileIsInTheWay)
{
    Install();
    const std::string help = std::string(kDefaultDir) + "\\tessaly.hlp";
    ASSERT_TRUE(SetFileAttributesA(help, FILE_ATTRIBUTE_READONLY));
    // The snapshot is taken after the attribute change, so the refusal must leave even that
    // attribute as it is.
    const auto before = Everything();
    const auto r = Run();
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_NE(r.Out.find(help + " is read-only"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Nothing has been removed."), std::string::npos) << r.Out;
    EXPECT_EQ(Everything(), before);
}

TEST_F(ProgramTest, ADamagedRegistryStopsItBeforeAnythingIsRemoved)
{
    Install();
    const std::string hive = RootPath() + "/registry/HKEY_USERS.reg";
    // The hive is overwritten with an unterminated key header and an unterminated string, so it
    // cannot be parsed.
    testsupport::WriteHostFile(hive, "REGEDIT4\r\n\r\n[HKEY_USERS\\.Default\r\n\"broken");
    const auto before = Everything();
    const auto r = Run();
    EXPECT_EQ(r.ExitCode, 5) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("cannot tell whether Tessaly v1.1 is installed"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Nothing has been removed."), std::string::npos) << r.Out;
    EXPECT_EQ(Everything(), before);
}

TEST_F(ProgramTest, NamesTheFilesItKeeps)
{
    Install();
    testsupport::WriteHostFile(Host(std::string(kDefaultDir) + "\\my tiling.png"), "picture");
    const auto r = Run();
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Out.find("have been kept:\n  C:\\Program Files\\Tessaly\\my tiling.png\n"), std::string::npos) << r.Out;
    EXPECT_TRUE(FileExists(std::string(kDefaultDir) + "\\my tiling.png"));
    // An unknown option fails with 64 on its own, without the root variable being set.
    EXPECT_EQ(testsupport::RunProgram({UNINSTALL_EXE, "--no-such-option"}).ExitCode, 64);
}

}  // namespace
