/*
 * Keeps each registry hive as a text file under the machine root's registry folder and gives
 * callers whole-tree reads and locked read-modify-write edits. Each read loads and parses the hive
 * file again into a private RegKeyNode tree. A missing file triggers seeding of every missing hive
 * while the folder's flock is held; a file that does not parse yields ERROR_BADDB. ModifyRaw holds
 * the flock across load, edit and atomic replace, and writes only when the callback reports a
 * change. HKEY_DYN_DATA is one process-wide tree guarded by gMutex and dropped, along with the
 * damage reports, when the machine root changes.
 */
#include "platform/win/registry/RegistryStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/rtl/StrUtils.h"
#include "platform/win/files/HostFile.h"
#include "platform/win/files/Machine.h"
#include "platform/win/shell/ShellFolders.h"

// ---------------------------------------------------------------------------------
// The store

namespace {

// Per thread, so a failure on one thread never overwrites another thread's detail; FailErrno,
// LoadHive and CheckWritable set it, and LastErrorText returns a copy.
thread_local std::string tLastError;

std::mutex gMutex;                 // guards the members below
std::unique_ptr<RegKeyNode> gDyn;  // HKEY_DYN_DATA of this process
std::set<std::string> gWarned;     // damaged files already reported on stderr
std::once_flag gHookOnce;

// The dynamic tree and the damaged-file reports belong to the old machine root, so both are
// discarded; the next DynRoot call starts an empty tree.
void OnRootChanged()
{
    std::lock_guard<std::mutex> g(gMutex);
    gDyn.reset();
    gWarned.clear();
}

// Registers OnRootChanged once per process however many threads enter the store first; every
// public entry calls this before touching gDyn.
void InstallHook()
{
    std::call_once(gHookOnce, [] { Machine::AddRootChangedHook(&OnRootChanged); });
}

std::string RegistryDir() { return Machine::Root() + "/registry"; }

// Stores "what: strerror" as this thread's detail; out-of-space, quota and file-too-large errors
// all become ERROR_DISK_FULL, any other errno goes through ErrnoToWinError.
DWORD FailErrno(int err, const std::string& what)
{
    tLastError = what + ": " + std::strerror(err);
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) return ERROR_DISK_FULL;
    return ErrnoToWinError(err);
}

// An existing directory counts as success; only the last level is created, so its parent must
// already exist.
DWORD EnsureDir(const std::string& dir)
{
    if (mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) return ERROR_SUCCESS;
    return FailErrno(errno, dir);
}

// The exclusive lock on the registry folder, released on destruction.
class StoreLock {
public:
    StoreLock() = default;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock()
    {
        if (fd_ >= 0) close(fd_);  // closing the descriptor drops the flock
    }
    // Creates the folder and its .lock file when missing, then blocks until the exclusive flock is
    // granted, retrying when a signal interrupts the wait; on a later failure fd_ stays set and
    // the destructor closes it.
    DWORD Acquire()
    {
        const std::string dir = RegistryDir();
        if (DWORD e = EnsureDir(dir)) return e;
        const std::string path = dir + "/.lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return FailErrno(errno, path);
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) return FailErrno(errno, path);
        }
        return ERROR_SUCCESS;
    }

private:
    int fd_ = -1;
};

// Whole-file read. Returns ERROR_FILE_NOT_FOUND for a missing file.
DWORD ReadWholeFile(const std::string& path, std::string& bytes, mode_t* mode)
{
    // The mode comes from fstat on the same open descriptor, so it describes exactly the file
    // whose bytes are read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ERROR_FILE_NOT_FOUND;
        return FailErrno(errno, path);
    }
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        return FailErrno(e, path);
    }
    if (mode) *mode = st.st_mode;
    bytes.clear();
    char buf[65536];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            close(fd);
            return FailErrno(e, path);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ERROR_SUCCESS;
}

// Replaces path with bytes, durably (HostFile.h). On failure path is unchanged.
DWORD AtomicReplace(const std::string& path, const std::string& bytes, mode_t mode)
{
    // WriteWhole returns an errno value, zero meaning success.
    const int err = HostFile::WriteWhole(path, bytes, mode, HostFile::TDurability::Durable);
    return err ? FailErrno(err, path) : ERROR_SUCCESS;
}

// Under the lock no other writer is active, so every temporary file is a left-over of a
// writer that died.
void RemoveStaleTemporaries()
{
    // Errors are ignored: an unreadable folder or a failed unlink only leaves the file for a later
    // writer to remove.
    const std::string dir = RegistryDir();
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (HostFile::IsTemporaryName(e->d_name)) unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
}

// Maps a Windows path to the host and creates every prefix ending before a '/', then the whole
// path, ignoring errors so existing levels pass; "/m/c/Win" makes "/m", "/m/c", "/m/c/Win". A path
// that does not map is skipped.
void MakeHostDirs(const std::string& winPath)
{
    std::string host;
    DWORD err = 0;
    if (!Machine::ToHostPath(winPath, host, err)) return;
    for (size_t i = 1; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '/') mkdir(host.substr(0, i).c_str(), 0755);
    }
}

// Default contents of a new hive file: shell-folder values for the current user, machine folder
// values plus an empty Uninstall key for the local machine, and a default user's Software key; any
// other hive starts empty.
std::unique_ptr<RegKeyNode> SeedTree(RegHive hive)
{
    auto root = std::make_unique<RegKeyNode>();
    bool created = false;
    // Adds each backslash-separated component below the root, reusing nodes that exist, and
    // returns the deepest one; for "A\B" it visits "A" then "B", stopping once start passes the
    // end.
    auto addPath = [&](const std::string& path) {
        RegKeyNode* k = root.get();
        size_t start = 0;
        while (start <= path.size()) {
            size_t n = path.find('\\', start);
            if (n == std::string::npos) n = path.size();
            k = k->AddSubKey(path.substr(start, n - start), created);
            start = n + 1;
        }
        return k;
    };
    // The data keeps its terminating NUL, the same form the parser gives quoted strings.
    auto addString = [](RegKeyNode* k, const std::string& name, const std::string& text) {
        RegValue v;
        v.Name = name;
        v.Type = REG_SZ;
        v.Data = text;
        v.Data += '\0';
        k->SetValue(std::move(v));
    };
    switch (hive) {
    case RegHive::CurrentUser: {
        RegKeyNode* k = addPath(kShellFoldersKey);
        for (const auto& e : DefaultShellFolders()) addString(k, e.ValueName, e.Path);
        break;
    }
    case RegHive::LocalMachine: {
        RegKeyNode* k = addPath(kCurrentVersionKey);
        for (const auto& e : DefaultMachineFolders()) addString(k, e.ValueName, e.Path);
        addPath(std::string(kCurrentVersionKey) + "\\Uninstall");
        break;
    }
    case RegHive::Users:
        addPath(".Default\\Software");
        break;
    default:
        break;
    }
    return root;
}

// The hives backed by files; HKEY_DYN_DATA has no file and is left out.
constexpr RegHive kFileHives[] = {RegHive::ClassesRoot, RegHive::CurrentUser, RegHive::LocalMachine,
                                  RegHive::Users, RegHive::CurrentConfig};

// Writes every missing hive file with its seed, and creates the folders the seeded values
// name. Caller holds the lock.
DWORD SeedMissingHives()
{
    for (RegHive h : kFileHives) {
        const std::string path = RegistryStore::HiveFile(h);
        // Any error other than "does not exist", such as a permission error, stops seeding rather
        // than writing over a file that may be there.
        if (access(path.c_str(), F_OK) == 0) continue;
        if (errno != ENOENT) return FailErrno(errno, path);
        auto tree = SeedTree(h);
        if (DWORD e = AtomicReplace(path, SerializeHive(*tree, h), 0644)) return e;
        // Folders are made only after the hive file is in place, and their failures are ignored.
        if (h == RegHive::CurrentUser)
            for (const auto& e : DefaultShellFolders()) MakeHostDirs(e.Path);
        if (h == RegHive::LocalMachine)
            for (const auto& e : DefaultMachineFolders()) MakeHostDirs(e.Path);
    }
    return ERROR_SUCCESS;
}

// Loads a hive file into a tree. A damaged file is reported once per content on stderr.
// lockHeld: the caller already holds the store's lock (a second flock from this process
// would wait for itself).
DWORD LoadHive(RegHive hive, std::unique_ptr<RegKeyNode>& tree, mode_t* mode, bool lockHeld)
{
    const std::string path = RegistryStore::HiveFile(hive);
    std::string bytes;
    DWORD e = ReadWholeFile(path, bytes, mode);
    // The local lock is released when this block ends, after the re-read; with lockHeld it is
    // never acquired and its destructor does nothing. A file another process wrote meanwhile is
    // left alone by SeedMissingHives.
    if (e == ERROR_FILE_NOT_FOUND) {
        StoreLock lock;
        if (!lockHeld && (e = lock.Acquire())) return e;
        if ((e = SeedMissingHives())) return e;
        e = ReadWholeFile(path, bytes, mode);
    }
    if (e) return e;
    std::vector<RegOp> ops;
    RegParseError perr;
    // A new empty tree is made before parsing, so the caller's tree is replaced even when parsing
    // fails.
    tree = std::make_unique<RegKeyNode>();
    if (!ParseRegText(bytes, ops, perr) || !ApplyRegOps(*tree, hive, ops, perr)) {
        tLastError = path + ": " + perr.Text();
        std::lock_guard<std::mutex> g(gMutex);
        // Keyed on path plus full content: reloading the same damaged bytes stays silent, while a
        // file changed into another damaged state is reported again.
        if (gWarned.insert(path + "\n" + bytes).second)
            std::fprintf(stderr, "pallimer: the registry file %s is damaged (%s); it is left as it is\n",
                         path.c_str(), perr.Text().c_str());
        return ERROR_BADDB;
    }
    return ERROR_SUCCESS;
}

DWORD CheckWritable(mode_t mode, RegHive hive)
{
    // Only the mode bits are tested: the hive counts as read-only when none of the owner, group or
    // other write bits is set.
    if ((mode & 0222) == 0) {
        tLastError = RegistryStore::HiveFile(hive) + ": the file is read-only";
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// Caller holds gMutex; the tree is created on first use and again after OnRootChanged dropped it.
RegKeyNode& DynRoot()
{
    if (!gDyn) gDyn = std::make_unique<RegKeyNode>();
    return *gDyn;
}

}  // namespace

namespace RegistryStore {

std::string HiveFile(RegHive hive)
{
    // Other hives map to "<machine root>/registry/<root name>.reg", with the name from
    // RegHiveRootName.
    if (hive == RegHive::DynData) return {};
    return RegistryDir() + "/" + RegHiveRootName(hive) + ".reg";
}

std::string LastErrorText() { return tLastError; }

// Files are read without the lock because they are only replaced whole. For HKEY_DYN_DATA fn runs
// while gMutex is held, and gMutex is not recursive, so fn must not enter the store again.
DWORD ReadRaw(RegHive hive, ReadFn fn, void* ctx)
{
    InstallHook();
    if (hive == RegHive::DynData) {
        std::lock_guard<std::mutex> g(gMutex);
        return fn(ctx, DynRoot());
    }
    std::unique_ptr<RegKeyNode> tree;
    if (DWORD e = LoadHive(hive, tree, nullptr, false)) return e;
    return fn(ctx, *tree);
}

DWORD ModifyRaw(RegHive hive, ModifyFn fn, void* ctx)
{
    InstallHook();
    // Edits go straight into the live dynamic tree; changed is not consulted.
    if (hive == RegHive::DynData) {
        std::lock_guard<std::mutex> g(gMutex);
        bool changed = false;
        return fn(ctx, DynRoot(), changed);
    }
    // The tree edited is the one on disk while the lock is held, so no other writer's
    // change can slip in between the read and the replace.
    StoreLock lock;
    if (DWORD e = lock.Acquire()) return e;
    // Runs only once the flock is held, when no live writer can own a temporary file.
    RemoveStaleTemporaries();
    std::unique_ptr<RegKeyNode> tree;
    mode_t mode = 0644;
    // lockHeld is true because this thread already holds the flock. mode starts at 0644 and is
    // replaced by the file's mode, so the rewritten file keeps its permissions.
    if (DWORD e = LoadHive(hive, tree, &mode, true)) return e;
    bool changed = false;
    if (DWORD e = fn(ctx, *tree, changed)) return e;
    // An edit that changed nothing is never written, so a no-op Modify succeeds even on a
    // read-only hive, since the write-bit check comes after.
    if (!changed) return ERROR_SUCCESS;
    if (DWORD e = CheckWritable(mode, hive)) return e;
    return AtomicReplace(HiveFile(hive), SerializeHive(*tree, hive), mode);
}

// Loads (seeding if needed) the hive only to read its mode; a damaged file gives false with
// ERROR_BADDB. No lock is held, so the answer may no longer hold at a later Modify.
bool HiveWritable(RegHive hive, DWORD& error)
{
    InstallHook();
    error = ERROR_SUCCESS;
    if (hive == RegHive::DynData) return true;
    std::unique_ptr<RegKeyNode> tree;
    mode_t mode = 0644;
    if ((error = LoadHive(hive, tree, &mode, false))) return false;
    error = CheckWritable(mode, hive);
    return error == ERROR_SUCCESS;
}

// The whole text is parsed first, so a syntax error writes nothing; the ops are then grouped by
// hive in a fixed order, one Modify per hive. A store failure in a later hive leaves earlier hives
// already written, and sets error's line to 0.
DWORD Import(std::string_view text, RegParseError& error)
{
    std::vector<RegOp> ops;
    if (!ParseRegText(text, ops, error)) {
        tLastError = error.Text();
        return ERROR_BADDB;
    }
    for (RegHive h : {RegHive::ClassesRoot, RegHive::CurrentUser, RegHive::LocalMachine, RegHive::Users,
                      RegHive::CurrentConfig, RegHive::DynData}) {
        std::vector<RegOp> mine;
        // Filtering to one hive keeps ApplyRegOps's "key outside" check from firing.
        for (const auto& op : ops)
            if (op.Hive == h) mine.push_back(op);
        if (mine.empty()) continue;
        DWORD e = Modify(h, [&](RegKeyNode& root, bool& changed) -> DWORD {
            RegParseError perr;
            if (!ApplyRegOps(root, h, mine, perr)) return ERROR_BADDB;
            // Set unconditionally, so every hive the text touches is rewritten even when its ops
            // changed nothing.
            changed = true;
            return ERROR_SUCCESS;
        });
        if (e) {
            error.Line = 0;
            // Falls back to "cannot write <root>" when this thread holds no detail text.
            error.Message = LastErrorText().empty() ? std::string("cannot write ") + RegHiveRootName(h)
                                                    : LastErrorText();
            return e;
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace RegistryStore
