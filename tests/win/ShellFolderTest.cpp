// Special folders answered from the registry's shell-folder values.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/win/files/Machine.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/shell/ShellFolders.h"
#include "platform/win/registry/WinReg.h"
#include "tests/support/TempMachine.h"

namespace {

class ShellFolderTest : public MachineTest {
protected:
    // The path of a folder, or "<fail>" / "<no path>".
    static std::string PathOf(int csidl)
    {
        LPITEMIDLIST list = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(0, csidl, &list))) return "<fail>";
        // The buffer starts as "junk" so that a failed conversion that leaves it untouched reads
        // "<junk left>", while one that empties it reads "<no path>".
        char buf[MAX_PATH] = "junk";
        BOOL ok = SHGetPathFromIDList(list, buf);
        // The item list is freed before `ok` is inspected, so it is released on both the success
        // and the failure path.
        ILFree(list);
        if (!ok) return buf[0] ? "<junk left>" : "<no path>";
        return buf;
    }
};

struct FolderCase {
    int csidl;
    const char* value;  // Shell Folders value, or nullptr
};

TEST_F(ShellFolderTest, PerUserFoldersComeFromTheShellFolderValues)
{
    // CSIDL_DESKTOP and CSIDL_DESKTOPDIRECTORY both expect the "Desktop" value, so the two numbers
    // must resolve to the same path.
    const FolderCase cases[] = {
        {CSIDL_PROGRAMS, "Programs"},     {CSIDL_STARTMENU, "Start Menu"},   {CSIDL_DESKTOP, "Desktop"},
        {CSIDL_DESKTOPDIRECTORY, "Desktop"}, {CSIDL_PERSONAL, "Personal"},  {CSIDL_STARTUP, "Startup"},
        {CSIDL_APPDATA, "AppData"},       {CSIDL_FONTS, "Fonts"},            {CSIDL_MYPICTURES, "My Pictures"},
        {CSIDL_LOCAL_APPDATA, "Local AppData"}, {CSIDL_INTERNET_CACHE, "Cache"}, {CSIDL_SENDTO, "SendTo"},
    };
    const auto folders = DefaultShellFolders();
    for (const auto& c : cases) {
        std::string expected;
        // If no default entry carries the value name, `expected` stays empty. If several do, the
        // last one wins.
        for (const auto& f : folders)
            if (f.ValueName == c.value) expected = f.Path;
        EXPECT_EQ(PathOf(c.csidl), expected) << c.value;
        // Each answered folder must also exist as a directory when mapped through Host.
        EXPECT_TRUE(std::filesystem::is_directory(Host(expected))) << expected;
    }
    // OR-ing in CSIDL_FLAG_CREATE must not change the answer for a folder that already exists.
    EXPECT_EQ(PathOf(CSIDL_PROGRAMS | CSIDL_FLAG_CREATE), PathOf(CSIDL_PROGRAMS));
    // These machine-wide folders are compared against fixed paths rather than the per-user
    // shell-folder values.
    EXPECT_EQ(PathOf(CSIDL_WINDOWS), "C:\\WINDOWS");
    EXPECT_EQ(PathOf(CSIDL_SYSTEM), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(PathOf(CSIDL_PROGRAM_FILES), "C:\\Program Files");
    EXPECT_EQ(PathOf(CSIDL_PROGRAM_FILES_COMMON), "C:\\Program Files\\Common Files");
}

TEST_F(ShellFolderTest, FollowsTheRegistryAndFailsWithoutAValue)
{
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    const char moved[] = "Z:\\tmp\\Programs";
    // `sizeof moved` includes the terminating NUL, so the stored REG_SZ is terminated.
    ASSERT_EQ(RegSetValueExA(k, "Programs", 0, REG_SZ, reinterpret_cast<const BYTE*>(moved), sizeof moved),
              ERROR_SUCCESS);
    // Recent loses its value and Favorites gets a REG_DWORD instead of a string. Both lookups must
    // then fail, not return stale or garbled paths.
    ASSERT_EQ(RegDeleteValueA(k, "Recent"), ERROR_SUCCESS);
    const BYTE four[4] = {1, 0, 0, 0};
    ASSERT_EQ(RegSetValueExA(k, "Favorites", 0, REG_DWORD, four, 4), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(PathOf(CSIDL_PROGRAMS), moved);
    EXPECT_EQ(PathOf(CSIDL_RECENT), "<fail>");
    EXPECT_EQ(PathOf(CSIDL_FAVORITES), "<fail>");
    EXPECT_EQ(PathOf(CSIDL_COMMON_PROGRAMS), "<fail>");  // not on this machine
    EXPECT_EQ(PathOf(0x7F), "<fail>");
}

TEST_F(ShellFolderTest, VirtualFoldersHaveNoPath)
{
    EXPECT_EQ(PathOf(CSIDL_CONTROLS), "<no path>");
    EXPECT_EQ(PathOf(CSIDL_DRIVES), "<no path>");
    // The buffer is seeded with "x" so the check below proves that a null list empties it rather
    // than leaving it unchanged.
    char buf[MAX_PATH] = "x";
    EXPECT_EQ(SHGetPathFromIDList(nullptr, buf), FALSE_);
    EXPECT_STREQ(buf, "");
}

TEST(FormHandle, OnlyFormsHaveOne)
{
    EXPECT_THROW(FormWindowHandle(nullptr), EInvalidCast);
    // The resolver echoes the component pointer back as the handle, so any non-null pointer
    // resolves.
    SetFormHandleResolver([](TComponent* c, HWND& h) {
        h = reinterpret_cast<HWND>(c);
        return true;
    });
    int dummy = 0;
    EXPECT_EQ(FormWindowHandle(reinterpret_cast<TComponent*>(&dummy)), reinterpret_cast<HWND>(&dummy));
    // Removing the resolver makes the same pointer throw again, and the message text is checked as
    // well as the type.
    SetFormHandleResolver(nullptr);
    try {
        FormWindowHandle(reinterpret_cast<TComponent*>(&dummy));
        FAIL();
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.Message(), "Invalid class typecast");
    }
}

}  // namespace
