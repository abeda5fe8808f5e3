/*
 * Decides where output goes and gets the bytes there without leaving a half-written file in place
 * of an old one. LocateOutput sorts a name into a new file, a regular file or something to write
 * into. TOutputStream uses that sort to write either through a HostFile writer that commits from a
 * temporary name, or straight into an opened descriptor. Components that create a file themselves
 * take a name from StagingName and hand the finished file to DeliverFile, which renames or copies
 * it into place. TScratchDir gives them a private folder that is deleted with its contents.
 */
#include "tools/lzdpack/Output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/win/files/HostFile.h"

namespace {

std::string SysText(int err) { return std::strerror(err); }

// Always throws, with a message of the form "shown: reason".
[[noreturn]] void Fail(const std::string& shown, int err) { throw EOutputError(shown + ": " + SysText(err)); }

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // "a" gives ".", "/a" gives "/", "/x/y" gives "/x".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}


// A link to nothing: the name its chain of links finally gives.
std::string FollowDangling(const std::string& host)
{
    std::string p = host;
    // After 40 links it gives up with an empty string and errno ELOOP, which LocateOutput turns
    // into the error.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // Stops at the first name that is not a link or cannot be looked at, and returns that
        // name.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::vector<char> buf(PATH_MAX + 1);
        ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return p;
        std::string target(buf.data(), static_cast<size_t>(n));
        // A relative target is resolved against the link's folder: link "/d/l" to "x" gives
        // "/d/x".
        p = target[0] == '/' ? target : FolderOf(p) + "/" + target;
    }
    errno = ELOOP;
    return {};
}

void WriteAll(int fd, const char* p, size_t count, const std::string& shown)
{
    while (count > 0) {
        ssize_t n = ::write(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes no bytes is reported as ENOSPC.
        if (n <= 0) Fail(shown, n < 0 ? errno : ENOSPC);
        p += n;
        count -= static_cast<size_t>(n);
    }
}

// Copies the bytes of `from` to the open descriptor `fd`.
void CopyInto(const std::string& from, int fd, const std::string& shown)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // The caller owns fd and closes it; only the input descriptor opened here is closed on each
    // path out.
    if (in < 0) Fail(shown, errno);
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(in);
            Fail(shown, e);
        }
        if (n == 0) break;
        try {
            WriteAll(fd, buf.data(), static_cast<size_t>(n), shown);
        } catch (...) {
            ::close(in);
            throw;
        }
    }
    ::close(in);
}

// A file being written under a temporary name beside `path` (HostFile.h).
std::unique_ptr<HostFile::TWriter> WriterFor(const std::string& path, const std::string& shown)
{
    // The writer reports failure through Error() rather than by throwing.
    auto w = std::make_unique<HostFile::TWriter>(path);
    if (w->Error()) Fail(shown, w->Error());
    return w;
}

}  // namespace

const char* const kOutputRules =
    "Output (OUT, the archive of create, the files of extract):\n"
    "  - a new name, or an existing regular file: written under a temporary name beside it\n"
    "    and renamed over it when complete, so a failed run leaves the old file as it was;\n"
    "    a replaced file keeps its permissions (an extracted one takes its own);\n"
    "  - a device, a pipe or a socket (/dev/null, a FIFO, ...): written into, nothing is\n"
    "    created, renamed or removed;\n"
    "  - a symbolic link: followed; what it leads to is written by these rules and the link\n"
    "    stays (a link to nothing gets the file it names);\n"
    "  - a directory: refused.\n";

TOutputPlace LocateOutput(const std::string& host, const std::string& shown)
{
    TOutputPlace place;
    struct stat st {};
    // Because stat follows links, a link to a directory is refused and a link to a device is
    // written into.
    if (::stat(host.c_str(), &st) == 0) {  // links followed
        if (S_ISDIR(st.st_mode)) throw EOutputError(shown + ": Is a directory");
        if (!S_ISREG(st.st_mode)) {
            place.kind = TOutputPlace::Into;
            place.path = host;
            return place;
        }
        place.kind = TOutputPlace::RegularFile;
        // Keeps the setuid, setgid and sticky bits too, not only rwx.
        place.mode = st.st_mode & 07777;
        // Replaced where it is: the file a link leads to, not the link.
        char* real = ::realpath(host.c_str(), nullptr);
        // The resolved target is replaced so that the link itself stays; if realpath fails, the
        // name is used as given.
        place.path = real ? real : host;
        std::free(real);
        return place;
    }
    // Any failure other than a missing name (no permission, a file in the middle of the path)
    // throws.
    if (errno != ENOENT) Fail(shown, errno);
    place.kind = TOutputPlace::NewFile;
    // A dangling link yields its final target; a plain missing name comes back unchanged.
    place.path = FollowDangling(host);
    if (place.path.empty()) Fail(shown, errno);
    place.mode = HostFile::CreationMode(0666);
    return place;
}

TOutputStream::TOutputStream(const std::string& host, const std::string& shown) : shown_(shown)
{
    // Standard output is not owned, so neither Commit nor the destructor closes it.
    if (host == "-") {
        fd_ = 1;
        place_.kind = TOutputPlace::Into;
        return;
    }
    place_ = LocateOutput(host, shown);
    if (place_.kind == TOutputPlace::Into) {
        // No O_CREAT or O_TRUNC: only an existing device, pipe or socket is opened, and O_NOCTTY
        // keeps a terminal from becoming the controlling one.
        fd_ = ::open(place_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) Fail(shown, errno);
        own_ = true;
    } else {
        file_ = WriterFor(place_.path, shown);
        // fd_ is borrowed from the writer, which keeps ownership.
        fd_ = file_->Descriptor();
    }
}

TOutputStream::~TOutputStream()
{
    if (own_ && fd_ >= 0) ::close(fd_);
}

void TOutputStream::Write(const void* data, size_t count, std::string& error)
{
    // After the first failure, later writes are skipped, so error keeps the first message.
    if (!error.empty()) return;
    try {
        WriteAll(fd_, static_cast<const char*>(data), count, shown_);
    } catch (const EOutputError& e) {
        error = e.Message();
    }
}

void TOutputStream::Commit()
{
    if (file_) {
        // Cleared first, because the writer's descriptor must not be used once it commits.
        fd_ = -1;
        if (const int err = file_->Commit(place_.mode)) Fail(shown_, err);
        file_.reset();
        return;
    }
    if (!own_) return;
    // Cleared before close so the destructor never closes again, even when close fails.
    own_ = false;
    if (::close(fd_) != 0) Fail(shown_, errno);
}

std::string StagingName(const TOutputPlace& place, const std::string& scratchDir)
{
    // Only a name: the component that fills it creates the file (and files beside it).
    static std::mt19937_64 rng(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    // A device or pipe has no folder to stage beside, so its staging file goes into scratchDir.
    const std::string base = place.kind == TOutputPlace::Into ? scratchDir + "/output" : place.path;
    for (;;) {
        // For example "/out/a.lzh.lzdpack-123456789"; the name is only checked, not reserved.
        std::string name = base + ".lzdpack-" + std::to_string(rng() % 1000000000);
        struct stat st {};
        // lstat makes a dangling link count as taken; any error but ENOENT also counts as taken
        // and another number is tried.
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
    }
}

void DeliverFile(const std::string& staged, const TOutputPlace& place, const std::string& shown, bool keepMode)
{
    if (place.kind == TOutputPlace::Into) {
        int fd = ::open(place.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) Fail(shown, errno);
        try {
            CopyInto(staged, fd, shown);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // The close result is checked because a device can report a write failure only at close.
        if (::close(fd) != 0) Fail(shown, errno);
        ::unlink(staged.c_str());
        return;
    }
    // A new file keeps the staged file's own mode; only a replaced one takes the old bits.
    if (keepMode && place.kind == TOutputPlace::RegularFile) ::chmod(staged.c_str(), place.mode);
    if (::rename(staged.c_str(), place.path.c_str()) == 0) return;
    // Only EXDEV falls back to copying; any other rename failure throws.
    if (errno != EXDEV) Fail(shown, errno);
    // On another file system (a link led there): a copy beside it, then the rename.
    struct stat st {};
    ::stat(staged.c_str(), &st);
    auto file = WriterFor(place.path, shown);
    CopyInto(staged, file->Descriptor(), shown);
    // Chooses the old file's bits when keeping them, else the permission bits of the staged file.
    const mode_t mode = keepMode && place.kind == TOutputPlace::RegularFile ? place.mode : st.st_mode & 07777;
    if (const int err = file->Commit(mode)) Fail(shown, err);
    ::unlink(staged.c_str());
}

TScratchDir::TScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/lzdpack-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    // Dropping 15 characters strips "/lzdpack-XXXXXX" and names only the parent folder.
    if (!::mkdtemp(buf.data())) throw EOutputError("Cannot create a temporary folder in " + t.substr(0, t.size() - 15) + ": " + SysText(errno));
    path_ = buf.data();
}

TScratchDir::~TScratchDir()
{
    std::error_code ec;
    // The error_code form keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(path_, ec);
}
