// Header layout, header reading into Files, archives inside executables, and the
// read-only file list.
#include <gtest/gtest.h>

#include "archive/Lzh_btch.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/files/SysFiles.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/support/TempMachine.h"

using namespace archivetest;
using testsupport::WriteHostFile;

namespace {

// Builds an entry from its six fields. Offset is where the entry's compressed bytes begin.
TArchiveEntry Entry(const std::string& name, int32_t size, int32_t csize, int32_t offset, int32_t attr, double date)
{
    TArchiveEntry e;
    e.Name = name;
    e.Size = size;
    e.CompressedSize = csize;
    e.Offset = offset;
    e.Attributes = attr;
    e.DateTime = date;
    return e;
}

// A date-time is a count of days with the time of day as its fraction, the sum of EncodeDate and
// EncodeTime.
double At(int y, int mo, int d, int h, int mi, int s)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

// The payload's five entries as its header lists them.
std::vector<TArchiveEntry> PayloadEntries()
{
    // Each offset is the previous offset plus the previous compressed size: 0 + 148325 = 148325, +
    // 944 = 149269, + 25372 = 174641, + 493756 = 668397.
    return {Entry("uninstall.exe", 302592, 148325, 0, 128, At(2000, 10, 21, 23, 29, 10)),
            Entry("readme.txt", 1719, 944, 148325, 128, At(2000, 11, 2, 22, 11, 24)),
            Entry("tsly.dll", 48640, 25372, 149269, 128, At(2000, 1, 28, 22, 17, 48)),
            Entry("tessaly.exe", 1581568, 493756, 174641, 32, At(2000, 12, 3, 7, 10, 50)),
            Entry("tessaly.hlp", 190565, 108774, 668397, 128, At(2000, 12, 1, 21, 20, 50))};
}

// A single TLZHBatch b is reused across calls, so a test can see what a second SetArchiveFileName
// does or does not reread.
class HeaderTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_TRUE(CreateDir("C:\\work"));
    }
    void Put(const std::string& win, const std::string& bytes) { WriteHostFile(Host(win), bytes); }
    TLZHBatch b{nullptr};
};

}  // namespace

TEST(ArchiveFormat, PayloadHeaderBytes)
{
    // The header is a list opened by 01 and closed by 00. Each entry holds name, size, compressed
    // size, offset, attributes and date as tagged values, each integer in the smallest tag that
    // holds it. In the first entry the name has 13 characters (0D), 302592 takes a four-byte tag
    // and offset 0 takes 02 00. Attribute 128 is too large for the one-byte tag, so it takes 03 80
    // 00. The date is tag 05 followed by ten bytes.
    std::string h = Header(PayloadEntries());
    std::string first = Unhex(
        "01 06 0D 756E696E7374616C6C2E657865 04 00 9E 04 00 04 65 43 02 00 02 00 03 80 00"
        " 05 00 30 A1 BD 84 FA D4 8F 0E 40");
    std::string second = Unhex("06 0A 726561646D652E747874 03 B7 06 03 B0 03 04 65 43 02 00 03 80 00"
                               " 05 00 18 4B 7E B1 EC E0 8F 0E 40");
    EXPECT_EQ(Hex(h.substr(0, first.size())), Hex(first));
    EXPECT_EQ(Hex(h.substr(first.size(), second.size())), Hex(second));
    EXPECT_EQ(static_cast<unsigned char>(h.back()), 0x00);
    // Attribute 32 fits the 8-bit tag.
    EXPECT_NE(h.find(Unhex("02 20 05")), std::string::npos);
}

TEST(ArchiveFormat, FileLineFields)
{
    TArchiveEntry e = PayloadEntries()[0];
    // A file line joins name, size, compressed size, attributes and date with tabs, with the date
    // written as FloatToStr gives it. The offset is not part of the line.
    EXPECT_EQ(FormatFileLine(e), "uninstall.exe\t302592\t148325\t128\t36820.978587963");
    TArchiveEntry back;
    back.Offset = 7;
    ASSERT_TRUE(ParseFileLine(FormatFileLine(e), back));
    EXPECT_EQ(back.Name, "uninstall.exe");
    EXPECT_EQ(back.CompressedSize, 148325);
    EXPECT_EQ(back.Offset, 7);  // not part of the line
    // Only exactly five fields are accepted, and the numeric ones must parse. Four fields, six
    // fields, or a size that is not a number all fail.
    EXPECT_FALSE(ParseFileLine("a\t1\t2\t3", back));
    EXPECT_FALSE(ParseFileLine("a\t1\t2\t3\t4\t5", back));
    EXPECT_FALSE(ParseFileLine("a\tx\t2\t3\t4", back));
}

TEST(ArchiveFormat, StartOffsetIsStrictlyDecimal)
{
    EXPECT_EQ(ParseStartOffset("12345"), 12345);
    EXPECT_EQ(ParseStartOffset("-5"), -5);
    // Anything other than an optional minus and decimal digits yields 0. That includes a leading
    // space, a hex prefix or a value too large for 32 bits, and 0 means the header is read from
    // byte 0.
    for (const char* bad : {"", "12a", "$10", "0x10", " 1", "99999999999999"}) EXPECT_EQ(ParseStartOffset(bad), 0) << bad;
}

TEST_F(HeaderTest, PayloadHeaderGivesFiveLinesAndTheirOffsets)
{
    Put("C:\\work\\setup.lzd", Header(PayloadEntries()));
    b.SetArchiveFileName("C:\\work\\setup.lzd");
    EXPECT_TRUE(b.ValidArchive());
    ASSERT_EQ(b.Files()->Count(), 5);
    // Each Files line is the entry's file line. The entry's offset lives in a TExtraInfo object
    // kept beside the line, with Pending false for entries read from a header.
    EXPECT_EQ(b.Files()->Strings(1), "readme.txt\t1719\t944\t128\t" + FloatToStr(At(2000, 11, 2, 22, 11, 24)));
    auto* info = dynamic_cast<TExtraInfo*>(b.Files()->Objects(4));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Offset, 668397);
    EXPECT_FALSE(info->Pending);
    EXPECT_TRUE(b.Files()->ReadOnly());
}

TEST_F(HeaderTest, EntriesKeptTypedBesideTheirLines)
{
    // A date-time more precise than the line's 15 digits.
    std::vector<TArchiveEntry> es = PayloadEntries();
    // This adds a third of a millisecond, expressed in days, which the line's digits cannot show.
    // Only FileEntry can therefore return the exact value.
    es[2].DateTime += 1.0 / 3 / 86400000.0;
    Put("C:\\work\\setup.lzd", Header(es));
    b.SetArchiveFileName("C:\\work\\setup.lzd");
    ASSERT_EQ(b.Files()->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const TArchiveEntry* e = b.FileEntry(i);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->Name, es[i].Name);
        EXPECT_EQ(e->Size, es[i].Size);
        EXPECT_EQ(e->CompressedSize, es[i].CompressedSize);
        EXPECT_EQ(e->Offset, es[i].Offset);
        EXPECT_EQ(e->Attributes, es[i].Attributes);
        EXPECT_EQ(e->DateTime, es[i].DateTime) << i;  // to the bit
        EXPECT_EQ(b.Files()->Strings(i), FormatFileLine(es[i]));
    }
}

TEST_F(HeaderTest, EmptyArchiveAndLongNames)
{
    // 01 00 is a list with no entries: a valid archive that holds no files.
    Put("C:\\work\\empty.lzd", Unhex("01 00"));
    b.SetArchiveFileName("C:\\work\\empty.lzd");
    EXPECT_TRUE(b.ValidArchive());
    EXPECT_EQ(b.Files()->Count(), 0);

    std::string longName(300, 'n');
    // A 300-character name does not fit a one-byte length, so the writer uses the long-string tag
    // 0C at h[1], right after the list's 01.
    std::string h = Header({Entry(longName, 1, 1, 0, 32, 1.0)});
    EXPECT_EQ(static_cast<unsigned char>(h[1]), 0x0C);
    Put("C:\\work\\long.lzd", h);
    b.SetArchiveFileName("C:\\work\\long.lzd");
    ASSERT_TRUE(b.ValidArchive());
    EXPECT_EQ(b.Files()->Strings(0).substr(0, 301), longName + "\t");
}

TEST_F(HeaderTest, MissingFileAndRelativeNames)
{
    // A missing file is not an error to the caller. The archive is simply invalid and Files stays
    // empty.
    b.SetArchiveFileName("C:\\work\\none.lzd");
    EXPECT_FALSE(b.ValidArchive());
    EXPECT_EQ(b.Files()->Count(), 0);
    // The name is made absolute against the current directory.
    ASSERT_TRUE(SetCurrentDir("C:\\work"));
    Put("C:\\work\\rel.lzd", Unhex("01 00"));
    b.SetArchiveFileName("rel.lzd");
    EXPECT_EQ(b.ArchiveFileName(), "C:\\work\\rel.lzd");
    EXPECT_TRUE(b.ValidArchive());
}

TEST_F(HeaderTest, SameNameDoesNotReread)
{
    // The second write to a.lzd goes unseen because the name is unchanged. Only the RootDirectory
    // change brings in the five entries.
    Put("C:\\work\\a.lzd", Unhex("01 00"));
    b.SetArchiveFileName("C:\\work\\a.lzd");
    Put("C:\\work\\a.lzd", Header(PayloadEntries()));
    b.SetArchiveFileName("C:\\work\\a.lzd");
    EXPECT_EQ(b.Files()->Count(), 0);
    // A different RootDirectory re-reads.
    b.SetRootDirectory("C:\\");
    EXPECT_EQ(b.Files()->Count(), 5);
}

// Every broken header is an invalid archive, never an error to the caller; entries
// before the fault stay listed.
TEST_F(HeaderTest, BrokenHeaders)
{
    // Each case gives the file bytes and how many lines must survive. The first entry of good,
    // with the list's 01, takes 42 bytes, so a cut at 60 keeps one line. Dropping only the closing
    // 00 keeps all five lines, yet the archive is still invalid. The other cases put the wrong
    // kind of value in one field, a tab in a name, a long-string length past the end or below
    // zero, or a date that is not a number.
    std::string good = Header(PayloadEntries());
    struct Case {
        const char* name;
        std::string bytes;
        int lines;
    } cases[] = {
        {"plain executable", "MZ\x90\x00", 0},
        {"empty file", "", 0},
        {"no end of list", Unhex("01"), 0},
        {"truncated in second entry", good.substr(0, 60), 1},
        {"truncated before end tag", good.substr(0, good.size() - 1), 5},
        {"identifier as name", Unhex("01 07 01 61 02 01 02 01 02 00 02 20 02 01 00"), 0},
        {"wide string as name", Unhex("01 12 01 00 00 00 61 00 02 01 02 01 02 00 02 20 02 01 00"), 0},
        {"64-bit integer size", Unhex("01 06 01 61 13 01 00 00 00 00 00 00 00 02 01 02 00 02 20 02 01 00"), 0},
        {"string as attributes", Unhex("01 06 01 61 02 01 02 01 02 00 06 00 02 01 00"), 0},
        {"true as date", Unhex("01 06 01 61 02 01 02 01 02 00 02 20 09 00"), 0},
        {"name with a tab", Unhex("01 06 03 61 09 62 02 01 02 01 02 00 02 20 02 01 00"), 0},
        {"long string past the end", Unhex("01 0C FF FF FF 7F 61"), 0},
        {"negative long string", Unhex("01 0C FF FF FF FF 61"), 0},
        {"date not a number", Unhex("01 06 01 61 02 01 02 01 02 00 02 20 05 00 00 00 00 00 00 00 C0 FF 7F 00"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("C:\\work\\bad.lzd", c.bytes);
        // A fresh batch per case, so a name set in an earlier case cannot suppress the read.
        TLZHBatch x(nullptr);
        x.SetArchiveFileName("C:\\work\\bad.lzd");
        EXPECT_FALSE(x.ValidArchive());
        EXPECT_EQ(x.Files()->Count(), c.lines);
        EXPECT_TRUE(x.Files()->ReadOnly());
    }
}

TEST_F(HeaderTest, ArchiveInsideAnExecutable)
{
    std::string archive = Header({Entry("a.txt", 0, 0, 0, 32, 1.0)});
    // The executable holds its archive start as a five-digit string. It is built once with 00000
    // to learn its size, then rebuilt with that size written in. The string keeps its length, so
    // the size does not change, and the string equals the offset where the appended archive
    // begins.
    std::string exe = MinimalExe(U16("00000"));
    exe = MinimalExe(U16(Format("%05zu", exe.size())));
    Put("C:\\work\\SETUP.EXE", exe + archive);
    b.SetArchiveFileName("C:\\work\\SETUP.EXE");
    EXPECT_TRUE(b.ValidArchive());
    EXPECT_EQ(b.Files()->Count(), 1);
    EXPECT_EQ(ExecutableArchiveStart("C:\\work\\SETUP.EXE"), static_cast<int32_t>(exe.size()));

    // Only 14 characters of the string count.
    EXPECT_EQ(ExecutableArchiveStart((Put("C:\\work\\l.exe", MinimalExe(U16("00000000000012x"))), "C:\\work\\l.exe")), 12);
    // Not a number: the header is read from byte 0, which is "MZ".
    Put("C:\\work\\nan.exe", MinimalExe(U16("12x")) + archive);
    b.SetArchiveFileName("C:\\work\\nan.exe");
    EXPECT_FALSE(b.ValidArchive());
    // The same bytes under another extension are read from byte 0 as well.
    Put("C:\\work\\setup.bin", exe + archive);
    b.SetArchiveFileName("C:\\work\\setup.bin");
    EXPECT_FALSE(b.ValidArchive());
    // A broken executable gives offset 0, whatever is damaged.
    std::string broken = exe;
    // Each cut leaves a truncated executable, and ExecutableArchiveStart returns 0 for every one
    // instead of failing.
    for (size_t cut : {size_t(0x30), size_t(0x100), size_t(0x220), size_t(0x200 + 0x58 + 5)})
        EXPECT_EQ(ExecutableArchiveStart((Put("C:\\work\\b.exe", broken.substr(0, cut)), "C:\\work\\b.exe")), 0) << cut;
}

TEST(ReadOnlyStringList, RefusesEveryChangeAndKeepsTheList)
{
    // Each case is one way to change a TStrings. On a read-only list every one must throw
    // EListReadOnly and leave both strings, their order and the object pointer as they were.
    struct Case {
        const char* name;
        std::function<void(TStrings&)> change;
    } cases[] = {
        {"Add", [](TStrings& s) { s.Add("x"); }},
        {"AddObject", [](TStrings& s) { s.AddObject("x", nullptr); }},
        {"Insert", [](TStrings& s) { s.Insert(0, "x"); }},
        {"Delete", [](TStrings& s) { s.Delete(0); }},
        {"Clear", [](TStrings& s) { s.Clear(); }},
        {"Exchange", [](TStrings& s) { s.Exchange(0, 1); }},
        {"replace string", [](TStrings& s) { s.SetStrings(0, "x"); }},
        {"replace object", [](TStrings& s) { s.SetObjects(0, nullptr); }},
        {"replace text", [](TStrings& s) { s.SetText("x\r\ny"); }},
        {"Move", [](TStrings& s) { s.Move(0, 1); }},
        {"AddStrings", [](TStrings& s) {
             TStringList o;
             o.Add("x");
             s.AddStrings(o);
         }},
        {"Assign", [](TStrings& s) {
             TStringList o;
             s.Assign(&o);
         }},
        {"LoadFromStream", [](TStrings& s) {
             TStringStream in("x\r\n");
             s.LoadFromStream(in);
         }},
        {"Sort", [](TStrings& s) { static_cast<TStringList&>(s).Sort(); }},
    };
    TObject marker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReadOnlyStringList l;
        l.AddObject("b", &marker);
        l.Add("a");
        // The list is filled before SetReadOnly(true), so only the changes made after it are
        // refused.
        l.SetReadOnly(true);
        try {
            c.change(l);
            ADD_FAILURE() << "no error";
        } catch (const EListReadOnly& e) {
            EXPECT_EQ(e.Message(), "This stringlist is read-only. Changes are ignored");
        }
        ASSERT_EQ(l.Count(), 2);
        EXPECT_EQ(l.Strings(0), "b");
        EXPECT_EQ(l.Objects(0), &marker);
        EXPECT_EQ(l.Strings(1), "a");
        EXPECT_EQ(l.IndexOf("a"), 1);  // reading is unaffected
    }
}

TEST_F(HeaderTest, FilesRefuseChangesFromOutside)
{
    Put("C:\\work\\a.lzd", Header(PayloadEntries()));
    b.SetArchiveFileName("C:\\work\\a.lzd");
    TStringList other;
    other.Add("x");
    // Files belongs to the batch. An Assign from a caller is refused like any other change, and
    // the five header lines stay.
    EXPECT_THROW(b.Files()->Assign(&other), EListReadOnly);
    EXPECT_EQ(b.Files()->Count(), 5);
}
