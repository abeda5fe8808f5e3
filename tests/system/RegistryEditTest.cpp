// TRegistryEdit: root handles, the writes and the existence test.
#include <sys/stat.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/win/registry/Registry.h"
#include "platform/win/registry/RegistryStore.h"
#include "platform/win/registry/WinReg.h"
#include "system/regedit.h"
#include "tests/support/TempMachine.h"

namespace {

class RegistryEditTest : public MachineTest {
protected:
    // Unowned, and made fresh for each test.
    TRegistryEdit edit_{nullptr};
};

TEST_F(RegistryEditTest, RootKeySetsThePredefinedHandle)
{
    // A fresh component reports rkAllUsers but holds handle 0; only SetRootKey sets the handle.
    EXPECT_EQ(edit_.RootKey(), rkAllUsers);
    EXPECT_EQ(edit_.RootHandle(), 0u);
    const struct {
        TRootKey key;
        HKEY handle;
    } cases[] = {{rkAllUsers, 0x80000003u},     {rkCurrentUser, 0x80000001u},  {rkLocalMachine, 0x80000002u},
                 {rkClassesRoot, 0x80000000u},  {rkCurrentConfig, 0x80000005u}, {rkDynData, 0x80000006u}};
    // Each SetRootKey call updates both the key and its handle.
    for (const auto& c : cases) {
        edit_.SetRootKey(c.key);
        EXPECT_EQ(edit_.RootKey(), c.key);
        EXPECT_EQ(edit_.RootHandle(), c.handle);
    }
    // 9 is not a TRootKey member, so the handle from the last case, rkDynData, is kept.
    edit_.SetRootKey(static_cast<TRootKey>(9));
    EXPECT_EQ(edit_.RootHandle(), 0x80000006u);  // unchanged
}

TEST_F(RegistryEditTest, ANeverAssignedRootFailsEveryWrite)
{
    // The root handle is still 0, because SetRootKey was never called.
    edit_.SetRegKey("Software\\X");
    try {
        // A write under root 0 fails with a message that names the value.
        edit_.WriteString("InstallDir", "C:\\x");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for 'InstallDir'");
    }
    EXPECT_THROW(edit_.WriteDateTime("InstallDate", 1.0), ERegistryException);
    // On a root that was never assigned, the existence test answers false rather than throwing.
    EXPECT_FALSE(edit_.ValueExists("InstallDir"));
}

TEST_F(RegistryEditTest, WriteStringCreatesTheWholePath)
{
    edit_.SetRootKey(rkAllUsers);
    // None of these keys exist yet; WriteString creates each level down to the last.
    edit_.SetRegKey(".Default\\Software\\Corvane Works\\Tessaly v1.1");
    edit_.WriteString("InstallDir", "C:\\Program Files\\Tessaly v1.1");
    TRegistry reg;
    reg.SetRootKey(HKEY_USERS);
    ASSERT_TRUE(reg.OpenKey(".DEFAULT\\software\\corvane works\\TESSALY V1.1", false));
    EXPECT_EQ(reg.GetDataType("InstallDir"), rdString);
    EXPECT_EQ(reg.ReadString("InstallDir"), "C:\\Program Files\\Tessaly v1.1");
    EXPECT_TRUE(edit_.ValueExists("installdir"));
    EXPECT_FALSE(edit_.ValueExists("InstallDate"));
}

TEST_F(RegistryEditTest, ADateTimeIsItsEightExactBytes)
{
    edit_.SetRootKey(rkCurrentUser);
    edit_.SetRegKey("Software\\T");
    // The double is stored as REG_BINARY, and its 8 bytes must equal its in-memory representation
    // byte for byte.
    const double when = 46367.515625123;
    edit_.WriteDateTime("InstallDate", when);
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T", 0, KEY_READ, &k), ERROR_SUCCESS);
    // The buffer is larger than 8 bytes, so a longer value would still be read in full and then
    // fail the size check.
    unsigned char buf[16];
    DWORD size = sizeof buf, type = 0;
    ASSERT_EQ(RegQueryValueExA(k, "InstallDate", nullptr, &type, buf, &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, 8u);
    unsigned char expected[8];
    std::memcpy(expected, &when, 8);
    EXPECT_EQ(std::memcmp(buf, expected, 8), 0);
}

TEST_F(RegistryEditTest, ValueExistsOnAMissingKeyCreatesNothing)
{
    edit_.SetRootKey(rkLocalMachine);
    edit_.SetRegKey("SOFTWARE\\Nobody\\Here");
    const std::string file = RegistryStore::HiveFile(RegHive::LocalMachine);
    TRegistry probe;
    probe.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(probe.KeyExists("SOFTWARE\\Nobody"));  // seeds the hive before the snapshot
    // The hive file is read before and after the query; equal bytes show that the query wrote
    // nothing.
    const std::string before = testsupport::ReadHostFile(file);
    EXPECT_FALSE(edit_.ValueExists("DisplayName"));
    EXPECT_EQ(testsupport::ReadHostFile(file), before);
    EXPECT_FALSE(probe.KeyExists("SOFTWARE\\Nobody"));
}

TEST_F(RegistryEditTest, RetargetingTakesEffectOnTheNextCall)
{
    edit_.SetRootKey(rkAllUsers);
    edit_.SetRegKey(".Default\\Software\\A");
    edit_.WriteString("V", "1");
    // Nothing stays open between calls, so the new root and key take effect on the next call.
    edit_.SetRootKey(rkLocalMachine);
    edit_.SetRegKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessaly v1.1");
    edit_.WriteString("DisplayName", "Tessaly v1.1");
    edit_.WriteString("UninstallString", "C:\\Program Files\\Tessaly v1.1\\uninstall.exe");
    EXPECT_TRUE(edit_.ValueExists("DisplayName"));
    EXPECT_FALSE(edit_.ValueExists("V"));
    edit_.SetRootKey(rkAllUsers);
    edit_.SetRegKey(".Default\\Software\\A");
    EXPECT_TRUE(edit_.ValueExists("V"));
    EXPECT_FALSE(edit_.ValueExists("DisplayName"));
}

TEST_F(RegistryEditTest, AReadOnlyHiveAnswersFalseAndRefusesWrites)
{
    edit_.SetRootKey(rkAllUsers);
    edit_.SetRegKey(".Default\\Software\\A");
    edit_.WriteString("V", "1");
    // With the hive file read-only, even an existing value reads as absent, and a write fails with
    // the same message as a write under root 0.
    ASSERT_EQ(chmod(RegistryStore::HiveFile(RegHive::Users).c_str(), 0444), 0);
    EXPECT_FALSE(edit_.ValueExists("V"));  // opened with full access
    try {
        edit_.WriteString("V", "2");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for 'V'");
    }
}

TEST_F(RegistryEditTest, DynamicDataIsWritableToo)
{
    // The rkDynData root accepts writes like the others.
    edit_.SetRootKey(rkDynData);
    edit_.SetRegKey("Config Manager\\Enum");
    edit_.WriteString("A", "b");
    EXPECT_TRUE(edit_.ValueExists("A"));
}

}  // namespace
