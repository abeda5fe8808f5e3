/*
 * Tests the Windows-style file functions against the temporary machine that MachineTest sets up,
 * checking each result from both sides: through the Windows calls and, via Host, ReadHostFile,
 * WriteHostFile and stat, in the host file that lies behind a Windows path. Failures are checked
 * as a return value together with the Windows code that GetLastError reports afterwards. Several
 * tests finish with a check on a second path to the same file, spelled in a different case.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/win/files/FileStream.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/Machine.h"
#include "platform/win/files/StringsFile.h"
#include "platform/win/files/SysFiles.h"
#include "tests/support/TempMachine.h"

using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

namespace {

// Derived only to give these tests their own suite name; all setup comes from MachineTest.
class FilesTest : public MachineTest {};

// Opens with deny-none sharing so that reading still works while other handles hold the file,
// sizes the buffer from Size() and fills it with one ReadBuffer call; an empty file gives an empty
// string.
std::string ReadAll(const std::string& name)
{
    TFileStream f(name, fmOpenRead | fmShareDenyNone);
    std::string s(static_cast<size_t>(f.Size()), '\0');
    f.ReadBuffer(s.data(), f.Size());
    return s;
}

}  // namespace

TEST_F(FilesTest, CreateWriteReadSeek)
{
    int h = FileCreate("C:\\Program Files\\data.bin");
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileWrite(h, "0123456789", 10), 10);
    // Origin 0 counts from the start of the file, and the call returns the new position, so
    // seeking to 2 leaves the next read at the byte '2'.
    EXPECT_EQ(FileSeek(h, 2, 0), 2);
    char b[3];
    EXPECT_EQ(FileRead(h, b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "234");
    // From the start, -3 would give position -3, so the seek is refused with -1 and
    // ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(FileSeek(h, -3, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    FileClose(h);
    // The handle is closed first, so the host file is read only after every write has been made.
    EXPECT_EQ(ReadHostFile(Host("C:\\Program Files\\data.bin")), "0123456789");
    // Found again through any case.
    EXPECT_EQ(ReadAll("c:\\PROGRAM FILES\\DATA.BIN"), "0123456789");
}

// Each failed open returns -1 and leaves a distinct code. Q: is not one of the machine's drives,
// so it fails as a missing path and not as a bad name.
TEST_F(FilesTest, FailuresCarryWindowsCodes)
{
    const struct {
        const char* name;
        DWORD error;
    } cases[] = {
        {"C:\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\no\\such\\dir\\x.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\bad|name", ERROR_INVALID_NAME},
        {"C:\\WINDOWS", ERROR_ACCESS_DENIED},  // a directory is not a file
        {"Q:\\x", ERROR_PATH_NOT_FOUND},
    };
    for (auto& c : cases) {
        EXPECT_EQ(FileOpen(c.name, fmOpenRead), -1) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(FileCreate("C:\\no\\such\\x"), -1);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // FAIL is reached only if the constructor does not throw; the exception message joins the
    // quoted name with the system text for the code.
    try {
        TFileStream f("C:\\missing.txt", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"C:\\missing.txt\". The system cannot find the file specified.");
    }
}

// Each case opens the file with the first mode and then tries the second. The second open must
// succeed exactly when allowed is true, and otherwise fail with ERROR_SHARING_VIOLATION. A plain
// fmOpenRead, with no share flag, refuses even a deny-none reader.
TEST_F(FilesTest, SharingModesAreEnforcedBetweenHandles)
{
    const std::string f = "C:\\shared.txt";
    WriteHostFile(Host("C:\\") + "/shared.txt", "abc");
    const struct {
        const char* what;
        uint32_t first, second;
        bool allowed;
    } cases[] = {
        {"deny none lets a writer in", fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
        {"deny write keeps writers out", fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
        {"deny write lets readers in", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        {"exclusive keeps readers out", fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
        {"a reader refuses to share with a writer", fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
        {"compat is exclusive", fmOpenRead, fmOpenRead | fmShareDenyNone, false},
    };
    for (auto& c : cases) {
        int a = FileOpen(f, c.first);
        ASSERT_GE(a, 0) << c.what;
        int b = FileOpen(f, c.second);
        EXPECT_EQ(b >= 0, c.allowed) << c.what;
        // b is closed and a is closed after it, so no handle carries over into the next case.
        if (b < 0) EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << c.what;
        else FileClose(b);
        FileClose(a);
    }
    int h = FileOpen(f, fmOpenRead | fmShareDenyNone);
    EXPECT_FALSE(DeleteFile(f));  // open without delete sharing
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    FileClose(h);
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_FALSE(FileExists(f));
}

// A new file carries only faArchive. Setting read-only must clear the owner's write bit on the
// host, and from then on opening for writing, recreating and deleting are all refused.
TEST_F(FilesTest, AttributesReadOnlyAndKeptBits)
{
    const std::string f = "C:\\attr.txt";
    FileClose(FileCreate(f));
    EXPECT_EQ(FileGetAttr(f), faArchive);
    ASSERT_EQ(FileSetAttr(f, faReadOnly | faHidden), 0);
    struct stat st;
    ::stat(Host(f).c_str(), &st);
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    int a = FileGetAttr(f);
    EXPECT_TRUE(a & faReadOnly);
    // The hidden bit survives where the host keeps extended attributes.
    if (a & faHidden) {
        EXPECT_EQ(a, faReadOnly | faHidden);
    }
    EXPECT_EQ(FileOpen(f, fmOpenWrite), -1);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(FileCreate(f), -1);
    EXPECT_FALSE(DeleteFile(f));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Setting 0x80 replaces every earlier bit, read-only included, so it reads back unchanged and
    // the delete now succeeds.
    ASSERT_EQ(FileSetAttr(f, 0x80), 0);
    EXPECT_EQ(FileGetAttr(f), 0x80);
    EXPECT_TRUE(DeleteFile(f));
}

TEST_F(FilesTest, LastWriteTimeFromLocalDosDateTime)
{
    const std::string f = "C:\\dated.txt";
    int h = FileCreate(f);
    // The time is given in local time; the checks below expect the host mtime to equal
    // DateTimeToUnix of the same value.
    TDateTime when = EncodeDate(2000, 10, 21) + EncodeTime(23, 29, 10, 0);
    int32_t age = DateTimeToFileDate(when);
    EXPECT_EQ(FileSetDate(h, age), 0);
    EXPECT_EQ(FileGetDate(h), age);
    FileClose(h);
    EXPECT_EQ(FileAge(f), age);
    struct stat st;
    ::stat(Host(f).c_str(), &st);
    EXPECT_EQ(st.st_mtime, DateTimeToUnix(when));
    // 0 does not decode as a DOS date and time, so FileSetDate refuses it with a nonzero result.
    EXPECT_NE(FileSetDate(f, 0), 0);  // not a date
}

TEST_F(FilesTest, DirectoriesAndHelpers)
{
    EXPECT_TRUE(CreateDir("C:\\Program Files\\Tessaly"));
    EXPECT_FALSE(CreateDir("C:\\Program Files\\Tessaly"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // CreateDir makes one level only, so a missing parent gives ERROR_PATH_NOT_FOUND, while
    // ForceDirectories builds every level.
    EXPECT_FALSE(CreateDir("C:\\a\\b"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(ForceDirectories("C:\\a\\b\\c"));
    EXPECT_TRUE(DirectoryExists("c:\\A\\B\\C"));
    EXPECT_FALSE(FileExists("C:\\a\\b"));  // a directory is no file
    FileClose(FileCreate("C:\\a\\b\\f.txt"));
    EXPECT_FALSE(RemoveDir("C:\\a\\b"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // Removing a file with RemoveDir gives ERROR_DIRECTORY, which is distinct from the not-empty
    // case above.
    EXPECT_FALSE(RemoveDir("C:\\a\\b\\f.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_EQ(ExpandFileName("C:\\a\\.\\b\\..\\x"), "C:\\a\\x");
    EXPECT_TRUE(RenameFile("C:\\a\\b\\f.txt", "C:\\a\\g.txt"));
    EXPECT_TRUE(FileExists("C:\\a\\g.txt"));
}

// Results are expected in sorted order, and masks match whatever the case, so b.TXT is found by
// *.txt. With faAnyFile the listing takes in directories, including . and .., and hidden files;
// with 0 it leaves both out. The hidden check runs only if the host kept the hidden bit.
TEST_F(FilesTest, SearchListsMatchesSortedWithAttributeFilter)
{
    ForceDirectories("C:\\s\\sub");
    for (const char* n : {"b.TXT", "a.txt", "c.dat", "noext"}) FileClose(FileCreate(std::string("C:\\s\\") + n));
    FileSetAttr("C:\\s\\c.dat", faHidden);
    auto list = [](const std::string& mask, int attr) {
        std::string r;
        TSearchRec sr;
        if (FindFirst(mask, attr, sr) == 0) {
            do r += sr.Name + ";";
            while (FindNext(sr) == 0);
            FindClose(sr);
        }
        return r;
    };
    EXPECT_EQ(list("C:\\s\\*.txt", faAnyFile), "a.txt;b.TXT;");
    EXPECT_EQ(list("C:\\s\\*.*", faAnyFile), ".;..;a.txt;b.TXT;c.dat;noext;sub;");
    EXPECT_EQ(list("C:\\s\\*", 0).find("sub"), std::string::npos);
    if (FileGetAttr("C:\\s\\c.dat") & faHidden) {
        EXPECT_EQ(list("C:\\s\\*", 0), "a.txt;b.TXT;noext;");
    }
    EXPECT_EQ(list("C:\\s\\?.txt", faAnyFile), "a.txt;b.TXT;");
    TSearchRec sr;
    // On failure FindFirst returns the Windows code itself, telling an empty match apart from a
    // missing folder.
    EXPECT_EQ(FindFirst("C:\\s\\*.zip", faAnyFile, sr), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirst("C:\\none\\*", faAnyFile, sr), static_cast<int>(ERROR_PATH_NOT_FOUND));
    // *.* also matches a name with no dot.
    EXPECT_TRUE(MatchesMask("README", "*.*"));
    EXPECT_FALSE(MatchesMask("a.txt", "*.dat"));
}

TEST_F(FilesTest, ZDriveShowsTheHostTree)
{
    testsupport::TempDir d;
    WriteHostFile(d / "Host File.txt", "from the host");
    // The temporary host folder must map onto drive Z:, where it can be read like any other
    // Windows file.
    std::string win = Machine::FromHostPath(d / "Host File.txt");
    EXPECT_EQ(win.substr(0, 3), "Z:\\");
    EXPECT_TRUE(FileExists(win));
    EXPECT_EQ(ReadAll(win), "from the host");
}

TEST_F(FilesTest, StringListsThroughFiles)
{
    TStringList l;
    l.SetText("first\nsecond");
    SaveStringsToFile(l, "C:\\list.txt");
    // Every line is saved with CRLF after it, the last line included.
    EXPECT_EQ(ReadHostFile(Host("C:\\list.txt")), "first\r\nsecond\r\n");
    TStringList m;
    LoadStringsFromFile(m, "c:\\LIST.TXT");
    EXPECT_EQ(m.Text(), l.Text());
    // The load must throw, and m must keep both lines from the earlier load.
    EXPECT_THROW(LoadStringsFromFile(m, "C:\\none.txt"), EFOpenError);
    EXPECT_EQ(m.Count(), 2);  // a failed load changes nothing
}
