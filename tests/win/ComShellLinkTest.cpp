// COM initialisation and the shell link object: creation, interfaces, saving and loading.
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/shell/Com.h"
#include "platform/win/files/Files.h"
#include "platform/win/shell/ShellLinkFile.h"
#include "tests/support/TempMachine.h"

namespace {

// Every test here runs with the machine set up first and COM initialised on the test thread. The
// live-object count is sampled only after initialisation. TearDown checks that count before
// CoUninitialize, so any interface a test leaves unreleased fails that test rather than a later
// one.
class ComTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        baseline_ = ComLiveObjectCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(ComLiveObjectCount(), baseline_) << "an interface was not released";
        CoUninitialize();
        MachineTest::TearDown();
    }
    long baseline_ = 0;
};

// Runs on its own thread so that COM's per-thread initialisation count starts at zero and cannot
// disturb the main test thread.
TEST(ComInit, IsCountedPerThreadAndRequiredForCreation)
{
    std::thread([] {
        // Starts non-null so that the first failing creation is seen to clear the out pointer to
        // null.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        // A second CoInitialize on the same thread reports S_FALSE and raises the count to two.
        // The CoUninitialize that follows leaves one, so creation still succeeds until the final
        // CoUninitialize brings the count to zero.
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        CoUninitialize();
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p), S_OK);
        static_cast<IShellLinkA*>(p)->Release();
        CoUninitialize();
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p),
                  CO_E_NOTINITIALIZED);
    }).join();
}

// Covers three separate failures: an unregistered class, a server context that is not served
// in-process, and an interface the object lacks. The out pointer stays null after each one.
TEST_F(ComTest, CreationFailuresLeaveNoObjectBehind)
{
    void* p = nullptr;
    const CLSID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, other, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    // Passing the existing link as the outer unknown asks for aggregation, which is refused. The
    // Release that follows returning 0 shows the refusal added no reference to the link.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, link, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(link->Release(), 0u);
}

// Each QueryInterface adds to the one shared count, which goes 1, 2, 3. The Releases then step it
// down 2, 1, 0. Interface identity is checked as well, since a query back for IShellLinkA yields
// the very pointer first created.
TEST_F(ComTest, InterfacesShareOneCountedObject)
{
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    IShellLinkA* again = nullptr;
    ASSERT_EQ(file->QueryInterface(IID_IShellLinkA, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, link);
    CLSID cls{};
    EXPECT_EQ(file->GetClassID(&cls), S_OK);
    EXPECT_TRUE(cls == CLSID_ShellLink);
    EXPECT_EQ(again->Release(), 2u);
    EXPECT_EQ(link->Release(), 1u);
    // With one reference still held, exactly one object beyond the baseline is alive.
    EXPECT_EQ(ComLiveObjectCount(), baseline_ + 1);
    EXPECT_EQ(file->Release(), 0u);
}

class LinkObject {
public:
    LinkObject()
    {
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, reinterpret_cast<void**>(&link));
        link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    }
    ~LinkObject()
    {
        file->Release();
        link->Release();
    }
    // Converts the path to a wide string and passes it straight to IPersistFile::Save, returning
    // that call's HRESULT unchanged.
    HRESULT Save(const std::string& path) { return file->Save(AnsiToWide(path).c_str(), TRUE_); }
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
};

TEST_F(ComTest, SaveWritesTheTargetFactsAndTheStrings)
{
    testsupport::WriteHostFile(Host("C:\\Program Files") + "/app.exe", std::string(1234, 'x'));
    LinkObject o;
    // The stored path is resolved against the disk. Forward slashes, the "." segment and the
    // letter case all become the file's real spelling, "C:\Program Files\app.exe".
    o.link->SetPath("c:/program files/./APP.EXE");
    o.link->SetWorkingDirectory("C:\\Program Files");
    o.link->SetDescription("App");
    o.link->SetArguments("");
    o.link->SetShowCmd(9);
    o.link->SetHotkey(0x0641);
    o.link->SetIconLocation("", 0);
    ASSERT_EQ(o.Save("C:\\app.lnk"), S_OK);

    ShellLinkData d;
    std::string why;
    ASSERT_TRUE(ParseShellLink(testsupport::ReadHostFile(Host("C:\\app.lnk")), d, why)) << why;
    EXPECT_EQ(d.LocalBasePath, "C:\\Program Files\\app.exe");
    // Equals the 1234 bytes written to the target above, which shows the size is read from the
    // target file at save time.
    EXPECT_EQ(d.FileSize, 1234u);
    EXPECT_NE(d.FileAttributes & FILE_ATTRIBUTE_ARCHIVE, 0u);
    EXPECT_NE(d.WriteTime, 0u);
    EXPECT_EQ(d.Description, "App");
    EXPECT_EQ(d.WorkingDir, "C:\\Program Files");
    EXPECT_EQ(d.Arguments, "");
    EXPECT_EQ(d.IconLocation, "");
    EXPECT_EQ(d.ShowCommand, 9u);
    EXPECT_EQ(d.HotKey, 0x0641);
    EXPECT_EQ(d.DriveType, 3u);

    // A second save replaces the file whole; Load reads it back into a new object.
    o.link->SetDescription("Other");
    // Differs from the first name only in case, so with case-insensitive names this replaces the
    // same file, which Load then reads back.
    ASSERT_EQ(o.Save("C:\\APP.lnk"), S_OK);
    LinkObject back;
    ASSERT_EQ(back.file->Load(AnsiToWide("C:\\app.lnk").c_str(), STGM_READ), S_OK);
    char buf[MAX_PATH];
    back.link->GetDescription(buf, MAX_PATH);
    EXPECT_STREQ(buf, "Other");
    back.link->GetPath(buf, MAX_PATH, nullptr, 0);
    EXPECT_STREQ(buf, "C:\\Program Files\\app.exe");
}

TEST_F(ComTest, SaveFailsWithoutItsFolderAndLeavesNothing)
{
    LinkObject o;
    o.link->SetPath("C:\\missing.exe");
    EXPECT_EQ(o.Save("C:\\No Such Folder\\x.lnk"), STG_E_PATHNOTFOUND);
    EXPECT_FALSE(std::filesystem::exists(Host("C:\\No Such Folder")));
    EXPECT_EQ(o.Save("Q:\\x.lnk"), STG_E_PATHNOTFOUND);
    EXPECT_TRUE(FAILED(o.Save("C:\\bad|name.lnk")));
    ASSERT_EQ(o.Save("C:\\ok.lnk"), S_OK);  // a missing target is fine: its facts are zero
    ShellLinkData d;
    std::string why;
    ASSERT_TRUE(ParseShellLink(testsupport::ReadHostFile(Host("C:\\ok.lnk")), d, why));
    EXPECT_EQ(d.FileAttributes, 0u);
    EXPECT_EQ(d.WriteTime, 0u);
    // Marks the saved shortcut read-only on the host, so that the next Save over it has to fail.
    ASSERT_EQ(chmod(Host("C:\\ok.lnk").c_str(), 0444), 0);
    EXPECT_TRUE(FAILED(o.Save("C:\\ok.lnk")));  // a read-only shortcut is not replaced
    for (const auto& e : std::filesystem::directory_iterator(Host("C:\\")))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
