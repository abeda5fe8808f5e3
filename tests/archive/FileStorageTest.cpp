// TFileStorage: its record in form streams, LoadFromFile and SaveToFile.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/FStorage.h"
#include "platform/classes/filer/Filer.h"
#include "platform/classes/MessageHook.h"
#include "platform/win/files/SysFiles.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/support/TempMachine.h"

using namespace archivetest;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

namespace {

// Each test starts on the fresh machine MachineTest sets up, with C:\work created, so LoadFromFile
// and SaveToFile have a directory to work in.
class FileStorageTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_TRUE(CreateDir("C:\\work"));
    }
    // Serialises the storage with WriteState alone and returns the bytes, so a test can inspect
    // the record at their tail.
    std::string State(TFileStorage& s)
    {
        TStringStream out;
        TWriter w(out);
        s.WriteState(w);
        return out.DataString();
    }
};

}  // namespace

TEST_F(FileStorageTest, RecordAfterTheTwoEndOfListBytes)
{
    // Each case pairs a data size with the bytes expected before the data: 08, then the size in
    // the smallest tagged integer that holds it. 100 fits one byte (02 64), 1000 needs two
    // little-endian bytes (03 E8 03), and 40000 needs four (04 40 9C 00 00). A zero-byte file
    // still gives 08 02 00, not the empty marker 09.
    struct Case {
        size_t size;
        const char* record;  // the bytes before the data
    } cases[] = {{100, "08 02 64"}, {1000, "08 03 E8 03"}, {40000, "08 04 40 9C 00 00"}, {0, "08 02 00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string content = Noise(c.size, 3);
        WriteHostFile(Host("C:\\work\\f.bin"), content);
        TFileStorage s(nullptr);
        s.LoadFromFile("C:\\work\\f.bin");
        EXPECT_EQ(s.DataSize(), static_cast<int32_t>(c.size));
        EXPECT_EQ(s.FileName(), "C:\\work\\f.bin");
        std::string state = State(s);
        std::string record = Unhex(c.record) + content;
        ASSERT_GE(state.size(), record.size() + 2);
        // The record comes right after two zero bytes that close the component's property list and
        // child list.
        EXPECT_EQ(Hex(state.substr(state.size() - record.size() - 2, 2)), "00 00");
        EXPECT_EQ(state.substr(state.size() - record.size()), record);

        // Reading the state back must consume every byte and restore the data. FileName comes back
        // blank because the record carries only the bytes.
        TStringStream in(state);
        TReader r(in);
        TFileStorage back(nullptr);
        back.ReadState(r);
        EXPECT_EQ(r.Position(), static_cast<int64_t>(state.size()));
        EXPECT_FALSE(back.Empty());
        EXPECT_EQ(back.DataSize(), static_cast<int32_t>(c.size));
        EXPECT_EQ(back.FileName(), "");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Data()), c.size), content);
    }
}

TEST_F(FileStorageTest, EmptyStorage)
{
    TFileStorage s(nullptr);
    EXPECT_TRUE(s.Empty());
    std::string state = State(s);
    // An empty storage writes 09 in place of an 08 record, right after the two end-of-list bytes.
    EXPECT_EQ(Hex(state.substr(state.size() - 3)), "00 00 09");
    TStringStream in(state);
    TReader r(in);
    TFileStorage back(nullptr);
    back.ReadState(r);
    EXPECT_TRUE(back.Empty());
    EXPECT_EQ(back.DataSize(), 0);
    // Saving an empty storage makes an empty file.
    EXPECT_TRUE(s.SaveToFile("C:\\work\\e.bin"));
    EXPECT_EQ(ReadHostFile(Host("C:\\work\\e.bin")), "");
}

TEST_F(FileStorageTest, BrokenRecords)
{
    TFileStorage plain(nullptr);
    std::string base = State(plain);
    // After the pop, base ends at the two end-of-list bytes. Each tail is an 08 record that is cut
    // short, gives a string as its size, gives a size larger than the stream, gives a negative
    // one-byte size, or holds fewer bytes than its size claims.
    base.pop_back();  // the 09
    for (const char* tail : {"08", "08 06 01 61", "08 04 FF FF FF 7F 00", "08 02 FF", "08 02 05 01 02"}) {
        SCOPED_TRACE(tail);
        TStringStream in(base + Unhex(tail));
        TReader r(in);
        TFileStorage s(nullptr);
        EXPECT_THROW(s.ReadState(r), EReadError);
    }
}

TEST_F(FileStorageTest, SaveLoadAndIgnoredSetters)
{
    WriteHostFile(Host("C:\\work\\f.bin"), "payload");
    TFileStorage s(nullptr);
    s.LoadFromFile("C:\\work\\f.bin");
    // After a load both setters leave the storage as it was: DataSize stays 7, the length of
    // payload, and FileName stays the loaded path.
    s.SetDataSize(1);
    s.SetFileName("other");
    EXPECT_EQ(s.DataSize(), 7);
    EXPECT_EQ(s.FileName(), "C:\\work\\f.bin");
    EXPECT_TRUE(s.SaveToFile("C:\\work\\copy.bin"));
    EXPECT_EQ(ReadHostFile(Host("C:\\work\\copy.bin")), "payload");
    // Saving into a directory that does not exist returns false rather than throwing, and it does
    // not create the directory.
    EXPECT_FALSE(s.SaveToFile("C:\\nowhere\\copy.bin"));
    EXPECT_FALSE(std::filesystem::exists(Host("C:\\nowhere")));
}

TEST_F(FileStorageTest, MissingFileRaisesAndLeavesItEmpty)
{
    WriteHostFile(Host("C:\\work\\f.bin"), "payload");
    TFileStorage s(nullptr);
    s.LoadFromFile("C:\\work\\f.bin");
    // The failed load raises EInOutError with code 2, and it also drops the data of the earlier
    // successful load.
    try {
        s.LoadFromFile("C:\\work\\none.bin");
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_EQ(e.Message(), "File not found");
    }
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.DataSize(), 0);
}
