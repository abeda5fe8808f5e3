// Host files written whole: the target holds the old bytes or the new ones, a failure
// leaves nothing behind, and temporary names are known for clearing up.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/files/HostFile.h"
#include "tests/support/TempMachine.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    return n;
}

TEST(HostFile, WholeFilesReplaceTheOldOneOrNothing)
{
    testsupport::TempDir dir;
    const std::string path = dir.Path() + "/hive.reg";
    for (auto durability : {HostFile::TDurability::Ordinary, HostFile::TDurability::Durable}) {
        ASSERT_EQ(HostFile::WriteWhole(path, "first", 0640, durability), 0);
        EXPECT_EQ(testsupport::ReadHostFile(path), "first");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }

    // A writer that is not committed, and one whose folder is not there, leave nothing.
    {
        HostFile::TWriter w(path);
        ASSERT_EQ(w.Error(), 0);
        EXPECT_TRUE(HostFile::IsTemporaryName(fs::path(w.TemporaryName()).filename().string()));
        w.Write("second", 6);
    }
    EXPECT_EQ(testsupport::ReadHostFile(path), "first");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"hive.reg"});
    EXPECT_EQ(HostFile::WriteWhole(dir.Path() + "/no/such/folder/f", "x", 0644), ENOENT);

    // A write that fails part way (a file-size limit stands in for a full disk).
    if (fork() == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{16, 16};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(HostFile::WriteWhole(path, std::string(4096, 'x'), 0644) == EFBIG ? 0 : 1);
    }
    int status = 0;
    wait(&status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testsupport::ReadHostFile(path), "first");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"hive.reg"});
}

TEST(HostFile, TemporaryNamesAreTold)
{
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {
        {".tmp.hive.reg~a1B2c3", true},
        {".tmp.HKEY_LOCAL_MACHI~zzzzzz", true},
        {"hive.reg", false},
        {".lock", false},
        {".tmp.", false},
        {".tmp.hive.reg~short", false},
        {"x.tmp.hive~a1B2c3", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HostFile::IsTemporaryName(c.name), c.temporary) << c.name;
}

}  // namespace
