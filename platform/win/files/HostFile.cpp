/*
 * Writes host files whole through a temporary file beside the target. The TWriter constructor
 * creates that file with mkostemp, Write appends to it and keeps the first errno, and Commit sets
 * the mode, optionally fsyncs, closes the file and renames it over the target. The destructor
 * unlinks the temporary file unless Commit's rename succeeded and cleared its name.
 */
#include "platform/win/files/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace HostFile {

namespace {

constexpr size_t kNameStart = 16;  // characters of the target's name in a temporary name

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TWriter::TWriter(const std::string& Path) : path_(Path)
{
    // For "/d/hive.dat" the pattern is "/d/.tmp.hive.dat~XXXXXX"; mkostemp fills in the six X's in
    // place, so it needs a writable, NUL-terminated copy.
    const std::string pattern = FolderOf(Path) + "/.tmp." + NameOf(Path).substr(0, kNameStart) + "~XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    temp_ = buf.data();
}

TWriter::~TWriter()
{
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool TWriter::Write(const void* Data, size_t Count)
{
    if (error_ || fd_ < 0) return false;
    const char* p = static_cast<const char*>(Data);
    while (Count > 0) {
        const ssize_t n = ::write(fd_, p, Count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns zero makes no progress, so it is recorded as ENOSPC instead of
            // looping.
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        Count -= static_cast<size_t>(n);
    }
    return true;
}

int TWriter::Commit(mode_t Mode, TDurability Durability)
{
    if (fd_ < 0) return error_ ? error_ : EBADF;
    if (!error_ && ::fchmod(fd_, Mode & 07777) != 0) error_ = errno;
    if (!error_ && Durability == TDurability::Durable && ::fsync(fd_) != 0) error_ = errno;
    const int fd = fd_;
    // Cleared before close so the destructor never closes this descriptor again, even when close
    // fails.
    fd_ = -1;
    if (::close(fd) != 0 && !error_) error_ = errno;
    // Any failure returns here with temp_ still set, so the destructor removes the temporary file
    // and the target stays as it was.
    if (error_) return error_;
    if (::rename(temp_.c_str(), path_.c_str()) != 0) return error_ = errno;
    // The temporary name is now the target, so the destructor must not unlink it.
    temp_.clear();
    // The rename is durable once the folder is; a failure here loses nothing.
    if (Durability == TDurability::Durable) SyncFolder(FolderOf(path_));
    return 0;
}

mode_t CreationMode(mode_t Requested)
{
    // The umask can be read only by setting it, so it is set to 0 and restored at once; 0666 under
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return Requested & ~mask;
}

int WriteWhole(const std::string& Path, const std::string& Bytes, mode_t Mode, TDurability Durability)
{
    TWriter w(Path);
    if (w.Error()) return w.Error();
    if (!w.Write(Bytes.data(), Bytes.size())) return w.Error();
    return w.Commit(Mode, Durability);
}

bool IsTemporaryName(const std::string& FileName)
{
    // ".tmp.", up to kNameStart characters, "~", six characters.
    if (FileName.size() < 12 || FileName.size() > kNameStart + 12 || FileName.compare(0, 5, ".tmp.") != 0) return false;
    return FileName[FileName.size() - 7] == '~';
}

void SyncFolder(const std::string& Folder)
{
    const int dfd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

}  // namespace HostFile
