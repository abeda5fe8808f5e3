// CreateArchive: collecting, stored names, the events, amAdd, and the archive file
// under the rules for existing files.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/Lzh_btch.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/SysFiles.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/support/TempMachine.h"

using namespace archivetest;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

namespace {

// Four source files lie under C:\src (two at the top, one in docs, one in docs\deep); the batch
// writes C:\work\new.lzd and extracts into C:\out, and Put and Read go through Host with the
// Windows path.
class CreateTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        for (const char* d : {"C:\\src\\docs\\deep", "C:\\work"}) ASSERT_TRUE(ForceDirectories(d));
        Put("C:\\src\\a.txt", "alpha");
        // Seed 9 gives 10000 bytes that compress poorly, so b.bin has a large stream.
        Put("C:\\src\\b.bin", Noise(10000, 9));
        Put("C:\\src\\docs\\c.txt", "charlie");
        Put("C:\\src\\docs\\deep\\d.txt", std::string(5000, 'd'));
        b.SetArchiveFileName("C:\\work\\new.lzd");
        b.SetOutputDirectory("C:\\out");
    }
    void Put(const std::string& win, const std::string& bytes) { WriteHostFile(Host(win), bytes); }
    std::string Read(const std::string& win) { return ReadHostFile(Host(win)); }
    void Inputs(std::initializer_list<const char*> lines)
    {
        TStringList l;
        for (const char* s : lines) l.Add(s);
        b.SetInputFiles(&l);
    }
    // Each Files() line is tab-separated with the stored name first; only that name is kept.
    std::vector<std::string> Names()
    {
        std::vector<std::string> r;
        for (int i = 0; i < b.Files()->Count(); ++i) {
            std::string l = b.Files()->Strings(i);
            r.push_back(l.substr(0, l.find('\t')));
        }
        return r;
    }
    TLZHBatch b{nullptr};
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(CreateTest, StoredNamesByDirectoryInfo)
{
    struct Case {
        const char* name;
        TDirectoryInfo info;
        const char* root;
        V expected;
    } cases[] = {
        {"bare names", diNone, "", {"a.txt", "c.txt", "d.txt"}},
        {"relative to the line", diRelativePath, "", {"a.txt", "docs\\c.txt", "docs\\deep\\d.txt"}},
        {"relative to the root", diRelativePath, "C:\\", {"src\\a.txt", "src\\docs\\c.txt", "src\\docs\\deep\\d.txt"}},
        {"full paths", diFullPath, "", {"\\src\\a.txt", "\\src\\docs\\c.txt", "\\src\\docs\\deep\\d.txt"}},
    };
    // All cases share one component; each run replaces the archive of the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs({"C:\\src\\*.txt"});
        b.SetRecurseDirectories(true);
        b.SetDirectoryInfo(c.info);
        b.SetRootDirectory(c.root);
        ASSERT_TRUE(b.CreateArchive());
        EXPECT_TRUE(b.ValidArchive());
        EXPECT_EQ(Names(), c.expected);
    }
}

TEST_F(CreateTest, RoundTripKeepsBytesAttributesAndDates)
{
    double when = EncodeDate(2000, 10, 21) + EncodeTime(23, 29, 10, 0);
    ASSERT_EQ(FileSetDate("C:\\src\\a.txt", DateTimeToFileDate(when)), 0);
    // 0x80 is the 128 that the listing line shows below.
    ASSERT_EQ(FileSetAttr("C:\\src\\a.txt", 0x80), 0);
    ASSERT_EQ(FileSetAttr("C:\\src\\b.bin", faArchive), 0);
    Inputs({"C:\\src\\b.bin", "C:\\src\\a.txt", "C:\\src\\docs"});
    b.SetDirectoryInfo(diRelativePath);
    ASSERT_TRUE(b.CreateArchive());
    // Line order, then a directory's files.
    EXPECT_EQ(Names(), (V{"b.bin", "a.txt", "c.txt"}));
    std::string line = b.Files()->Strings(1);
    EXPECT_EQ(line.substr(0, 8), "a.txt\t5\t");
    // The line ends with attribute 128 and the date 36820.978587963, which is 2000-10-21 plus
    // 84550 of 86400 seconds, the 23:29:10 set above; size 5 is "alpha".
    EXPECT_EQ(line.substr(line.size() - 20), "\t128\t36820.978587963");

    // The header is laid out without gaps.
    std::string bytes = Read("C:\\work\\new.lzd");
    std::vector<TArchiveEntry> es;
    TStringStream s(bytes);
    TReader r(s);
    // ReadArchiveHeader returns where the data area starts; offsets are relative to it, so streams
    // back to back must end exactly at the file's end.
    int64_t data = ReadArchiveHeader(r, [&](const TArchiveEntry& e) { es.push_back(e); });
    int64_t offset = 0;
    for (const TArchiveEntry& e : es) {
        EXPECT_EQ(e.Offset, offset);
        offset += e.CompressedSize;
    }
    EXPECT_EQ(data + offset, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(es[1].DateTime, when);  // exact, not merely close

    b.SetRestoreAttributes(true);
    b.SetRestoreFileDate(true);
    b.ExtractArchive();
    EXPECT_EQ(Read("C:\\out\\b.bin"), Noise(10000, 9));
    EXPECT_EQ(Read("C:\\out\\c.txt"), "charlie");
    EXPECT_EQ(FileAge("C:\\out\\a.txt"), DateTimeToFileDate(when));
    EXPECT_EQ(FileGetAttr("C:\\out\\b.bin") & faArchive, faArchive);
}

// In amAdd mode the old compressed streams are copied unchanged into the new data area.
TEST_F(CreateTest, AddKeepsTheOldStreamsUnchanged)
{
    Inputs({"C:\\src\\a.txt", "C:\\src\\b.bin"});
    ASSERT_TRUE(b.CreateArchive());
    std::string before = Read("C:\\work\\new.lzd");
    std::string oldData;
    std::vector<TArchiveEntry> oldEntries;
    {
        TStringStream s(before);
        TReader r(s);
        int64_t at = ReadArchiveHeader(r, [&](const TArchiveEntry& e) { oldEntries.push_back(e); });
        oldData = before.substr(static_cast<size_t>(at));
    }
    Inputs({"C:\\src\\docs\\c.txt", "C:\\src\\a.txt"});
    b.SetArchiveMode(amAdd);
    b.SetOverwriteExisting(false);  // adding never asks about the archive file
    // a.txt is stored already: a second file of that name is a collect error.
    std::vector<std::string> errors;
    // Skipping the duplicate lets the run go on with c.txt.
    b.OnCollectError = [&](TObject*, const std::string& f, TCollectErrorAction& a) {
        errors.push_back(f);
        a = ceSkip;
    };
    ASSERT_TRUE(b.CreateArchive());
    EXPECT_EQ(errors, V{"C:\\src\\a.txt"});
    // Old entries keep their order and new ones follow.
    EXPECT_EQ(Names(), (V{"a.txt", "b.bin", "c.txt"}));
    std::string after = Read("C:\\work\\new.lzd");
    std::vector<TArchiveEntry> es;
    TStringStream s(after);
    TReader r(s);
    int64_t at = ReadArchiveHeader(r, [&](const TArchiveEntry& e) { es.push_back(e); });
    // The header grows with a third entry, so the old data is compared after the new header's end,
    // not at the old position.
    EXPECT_EQ(after.substr(static_cast<size_t>(at), oldData.size()), oldData);
    b.ExtractArchive();
    EXPECT_EQ(Read("C:\\out\\c.txt"), "charlie");
    EXPECT_EQ(Read("C:\\out\\b.bin"), Noise(10000, 9));
}

// The archive follows an executable; string 1 holds the executable's own length as five digits,
// and the first build with a five-digit placeholder gives that length without changing it.
TEST_F(CreateTest, AddToAnArchiveInsideAnExecutable)
{
    std::string archive = BuildArchive({{"x.txt", "ex"}});
    std::string exe = MinimalExe(U16("00000"));
    exe = MinimalExe(U16(Format("%05zu", exe.size())));
    Put("C:\\work\\pack.exe", exe + archive);
    b.SetArchiveFileName("C:\\work\\pack.exe");
    b.SetArchiveMode(amAdd);
    Inputs({"C:\\src\\a.txt"});
    ASSERT_TRUE(b.CreateArchive());
    // The executable part is kept unchanged, and the existing entry x.txt stays ahead of the added
    // a.txt.
    EXPECT_EQ(Read("C:\\work\\pack.exe").substr(0, exe.size()), exe);
    EXPECT_EQ(Names(), (V{"x.txt", "a.txt"}));
    b.ExtractArchive();
    EXPECT_EQ(Read("C:\\out\\x.txt"), "ex");
}

// Without overwriting and without a handler the run throws EFileExist; faSkip makes CreateArchive
// return false and keeps the file; faOverwrite replaces it.
TEST_F(CreateTest, ExistingArchiveFileInNewMode)
{
    Put("C:\\work\\new.lzd", "keep me");
    Inputs({"C:\\src\\a.txt"});
    b.SetOverwriteExisting(false);
    EXPECT_THROW(b.CreateArchive(), EFileExist);
    b.OnFileExist = [](TObject*, const std::string&, TFileExistAction& a) { a = faSkip; };
    EXPECT_FALSE(b.CreateArchive());
    EXPECT_EQ(Read("C:\\work\\new.lzd"), "keep me");
    b.OnFileExist = [](TObject*, const std::string&, TFileExistAction& a) { a = faOverwrite; };
    EXPECT_TRUE(b.CreateArchive());
    EXPECT_EQ(Names(), V{"a.txt"});
}

TEST_F(CreateTest, CollectingEvents)
{
    // missing.txt is a file that does not exist and *.none a mask that matches nothing: both are
    // collect errors, while b.bin is offered to OnCollecting and skipped there.
    Inputs({"C:\\src\\*.txt", "C:\\src\\missing.txt", "C:\\src\\*.none", "C:\\src\\b.bin"});
    b.SetRecurseDirectories(false);
    // Without a handler the first collect error stops, and nothing is written.
    EXPECT_THROW(b.CreateArchive(), EArchiveError);
    EXPECT_FALSE(std::filesystem::exists(Host("C:\\work\\new.lzd")));

    V seen, failed;
    int32_t doneFiles = -1, doneSize = -1;
    b.OnCollecting = [&](TObject*, const std::string& f, TCollectAction& a) {
        seen.push_back(f);
        if (f == "C:\\src\\b.bin") a = caSkip;
    };
    b.OnCollectError = [&](TObject*, const std::string& f, TCollectErrorAction& a) {
        // The action offered to the handler is ceAbort.
        EXPECT_EQ(a, ceAbort);
        failed.push_back(f);
        a = ceSkip;
    };
    b.OnDoneCollecting = [&](TObject*, int32_t n, int32_t size, bool&) {
        doneFiles = n;
        doneSize = size;
    };
    ASSERT_TRUE(b.CreateArchive());
    EXPECT_EQ(seen, (V{"C:\\src\\a.txt", "C:\\src\\b.bin"}));
    EXPECT_EQ(failed, (V{"C:\\src\\missing.txt", "C:\\src\\*.none"}));
    // Only a.txt remains: one file of 5 bytes; the skipped b.bin is not counted.
    EXPECT_EQ(doneFiles, 1);
    EXPECT_EQ(doneSize, 5);
    EXPECT_EQ(Names(), V{"a.txt"});

    // Cancelling when done collecting writes nothing and keeps the old archive.
    std::string before = Read("C:\\work\\new.lzd");
    // Both cancel paths make CreateArchive return false and leave the previous archive unchanged.
    b.OnDoneCollecting = [](TObject*, int32_t, int32_t, bool& cancel) { cancel = true; };
    b.OnCollecting = nullptr;
    EXPECT_FALSE(b.CreateArchive());
    EXPECT_EQ(Read("C:\\work\\new.lzd"), before);
    b.OnDoneCollecting = nullptr;
    b.OnCollecting = [](TObject*, const std::string&, TCollectAction& a) { a = caCancel; };
    EXPECT_FALSE(b.CreateArchive());
    EXPECT_EQ(Read("C:\\work\\new.lzd"), before);
}

TEST_F(CreateTest, EmptyFileAndEmptyArchive)
{
    Put("C:\\src\\zero.dat", "");
    Inputs({"C:\\src\\zero.dat"});
    ASSERT_TRUE(b.CreateArchive());
    // Size 0 with a compressed size of 1: an empty file is stored as its end marker alone.
    EXPECT_EQ(b.Files()->Strings(0).substr(0, 13), "zero.dat\t0\t1\t");
    b.ExtractArchive();
    EXPECT_EQ(Read("C:\\out\\zero.dat"), "");

    Inputs({});
    ASSERT_TRUE(b.CreateArchive());
    // An empty input list still writes an archive: a header with no entries.
    EXPECT_EQ(Hex(Read("C:\\work\\new.lzd")), "01 00");
}
