/*
 * Implements a small in-process COM layer: a per-thread initialisation count, a CoCreateInstance
 * that serves only the shell link class, task memory on the C heap, and the shell link object
 * itself. The object keeps its fields in a ShellLinkData plus a target path, and every setter
 * marks it dirty. Save maps the Windows name to a host path, fills in facts about the target from
 * the host file system and writes BuildShellLink's bytes in one piece. Load reads the host file
 * and hands it to ParseShellLink. A process-wide atomic counts live objects so checks can confirm
 * every reference was released.
 */
#include "platform/win/shell/Com.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FileName.h"
#include "platform/win/files/FileChangeHook.h"
#include "platform/win/files/HostFile.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/Machine.h"
#include "platform/win/shell/ShellLinkFile.h"

// Compared field by field, with Data4's eight bytes compared by memcmp, so two GUIDs match only
// when all sixteen bytes agree.
bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, 8) == 0;
}

const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Counts the CoInitialize calls on this thread that no CoUninitialize has matched yet;
// CoCreateInstance refuses to work while it is zero.
thread_local int tInitCount = 0;
// Shared by all threads, so it is atomic; the ShellLink constructor raises it and the destructor
// lowers it.
std::atomic<long> gLiveObjects{0};

// Copies a NUL-terminated wide string; a null pointer gives an empty string.
std::u16string WideFrom(LPCOLESTR s)
{
    std::u16string r;
    if (s)
        while (*s) r += *s++;
    return r;
}

// Copies at most cch - 1 bytes and always adds the terminator, so a buffer that is too small gets
// a cut string and still S_OK; for example "abcdef" with cch 4 yields "abc".
HRESULT CopyString(const std::string& s, char* buf, int cch)
{
    if (!buf || cch <= 0) return E_INVALIDARG;
    size_t n = std::min(s.size(), static_cast<size_t>(cch - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return S_OK;
}

// Times that convert to negative ticks are stored as 0, since the header fields are unsigned.
uint64_t ToFileTime(const struct statx_timestamp& t)
{
    int64_t ticks = UnixTimeToFileTicks(t.tv_sec, t.tv_nsec);
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

// Serial number of a drive: a stable hash of its host root, so links made on one
// machine agree.
uint32_t DriveSerial(char letter)
{
    // Each byte of the host root is XORed into the hash, which is then multiplied, so the same
    // root always gives the same serial.
    uint32_t h = 2166136261u;
    for (unsigned char c : Machine::DriveRoot(letter)) h = (h ^ c) * 16777619u;
    return h;
}

class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    // The object starts with the single reference held by its creator, because refs_ starts at 1.
    ShellLink() { ++gLiveObjects; }

    HRESULT QueryInterface(const IID& riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered with the IShellLinkA base, so every query for IUnknown returns the
        // same pointer; IPersist and IPersistFile share the other base.
        if (riid == IID_IUnknown || riid == IID_IShellLinkA)
            *ppv = static_cast<IShellLinkA*>(this);
        else if (riid == IID_IPersist || riid == IID_IPersistFile)
            *ppv = static_cast<IPersistFile*>(this);
        else
            return E_NOINTERFACE;
        // A successful query hands out a new reference, which the caller must Release.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The decremented value is taken from the atomic once, so only the call that brings it to
        // zero deletes the object.
        ULONG r = --refs_;
        if (r == 0) delete this;
        return r;
    }

    // IShellLinkA
    HRESULT GetPath(char* pszFile, int cch, void*, DWORD) override { return CopyString(path_, pszFile, cch); }
    HRESULT GetIDList(LPITEMIDLIST* ppidl) override
    {
        if (!ppidl) return E_POINTER;
        *ppidl = nullptr;
        // No id list is kept: the out pointer is set to null and S_FALSE reports that there is
        // none.
        return S_FALSE;
    }
    HRESULT SetIDList(LPCITEMIDLIST) override { return E_NOTIMPL; }
    HRESULT GetDescription(char* s, int cch) override { return CopyString(data_.Description, s, cch); }
    HRESULT SetDescription(const char* s) override { return Set(data_.Description, s); }
    HRESULT GetWorkingDirectory(char* s, int cch) override { return CopyString(data_.WorkingDir, s, cch); }
    HRESULT SetWorkingDirectory(const char* s) override { return Set(data_.WorkingDir, s); }
    HRESULT GetArguments(char* s, int cch) override { return CopyString(data_.Arguments, s, cch); }
    HRESULT SetArguments(const char* s) override { return Set(data_.Arguments, s); }
    HRESULT GetHotkey(WORD* p) override
    {
        if (!p) return E_POINTER;
        *p = data_.HotKey;
        return S_OK;
    }
    HRESULT SetHotkey(WORD w) override
    {
        data_.HotKey = w;
        dirty_ = true;
        return S_OK;
    }
    HRESULT GetShowCmd(int* p) override
    {
        if (!p) return E_POINTER;
        *p = static_cast<int>(data_.ShowCommand);
        return S_OK;
    }
    HRESULT SetShowCmd(int v) override
    {
        data_.ShowCommand = static_cast<uint32_t>(v);
        dirty_ = true;
        return S_OK;
    }
    HRESULT GetIconLocation(char* s, int cch, int* piIcon) override
    {
        if (piIcon) *piIcon = data_.IconIndex;
        return CopyString(data_.IconLocation, s, cch);
    }
    HRESULT SetIconLocation(const char* s, int iIcon) override
    {
        data_.IconIndex = iIcon;
        return Set(data_.IconLocation, s);
    }
    HRESULT SetRelativePath(const char* s, DWORD) override { return Set(data_.RelativePath, s); }
    // Does nothing for any window or flags; the stored path stays as it was set.
    HRESULT Resolve(HWND, DWORD) override { return S_OK; }
    HRESULT SetPath(const char* s) override { return Set(path_, s); }

    // IPersistFile
    HRESULT GetClassID(CLSID* p) override
    {
        if (!p) return E_POINTER;
        *p = CLSID_ShellLink;
        return S_OK;
    }
    // S_OK means there are changes since the last successful Load or Save.
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT Load(LPCOLESTR name, DWORD) override;
    HRESULT Save(LPCOLESTR name, BOOL fRemember) override;
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR* pp) override
    {
        if (!pp) return E_POINTER;
        // The string is allocated even when the name is empty, so the caller must CoTaskMemFree
        // *pp even when the result is S_FALSE.
        std::u16string w = AnsiToWide(curFile_);
        auto* buf = static_cast<WCHAR*>(CoTaskMemAlloc((w.size() + 1) * sizeof(WCHAR)));
        if (!buf) return E_OUTOFMEMORY;
        std::memcpy(buf, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
        *pp = buf;
        return curFile_.empty() ? S_FALSE : S_OK;
    }

private:
    // Private, so only Release can destroy the object.
    ~ShellLink() override { --gLiveObjects; }

    // A null string is stored as empty, and every setter that goes through here marks the object
    // dirty.
    HRESULT Set(std::string& field, const char* s)
    {
        field = s ? s : "";
        dirty_ = true;
        return S_OK;
    }

    // Attributes, times and size of the target as they are now.
    void FillTargetFacts(ShellLinkData& d, const std::string& winPath) const
    {
        // Everything is zeroed first, so a target that cannot be mapped or stat'ed is saved with
        // zero attributes, times and size.
        d.FileAttributes = 0;
        d.CreationTime = d.AccessTime = d.WriteTime = 0;
        d.FileSize = 0;
        std::string host;
        DWORD err = 0;
        if (!Machine::ToHostPath(winPath, host, err)) return;
        struct statx st{};
        if (statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return;
        // Attributes from the emulated file system take priority; the mode bits only choose
        // between directory and archive when that lookup fails.
        const DWORD attrs = GetFileAttributesA(winPath);
        if (attrs != INVALID_FILE_ATTRIBUTES) {
            d.FileAttributes = attrs;
        } else {
            d.FileAttributes = S_ISDIR(st.stx_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        }
        d.WriteTime = ToFileTime(st.stx_mtime);
        d.AccessTime = ToFileTime(st.stx_atime);
        // statx may leave the birth time out of stx_mask, and then the creation time falls back to
        // the write time.
        d.CreationTime = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : d.WriteTime;
        // Directories are saved with size 0; file sizes are cast to 32 bits to fit the header
        // field.
        d.FileSize = S_ISDIR(st.stx_mode) ? 0 : static_cast<uint32_t>(st.stx_size);
    }

    // Atomic, so AddRef and Release may be called from different threads.
    std::atomic<ULONG> refs_{1};
    // The target as given to SetPath or taken from Load; Save normalises a copy and leaves this
    // field unchanged.
    std::string path_;
    // The name of the file last loaded, or last saved with fRemember set; empty until then.
    std::string curFile_;
    ShellLinkData data_;
    bool dirty_ = false;
};

// Writes bytes to host as one whole file, so a failed save never leaves half a shortcut
// behind.
HRESULT WriteFileWhole(const std::string& host, const std::string& bytes)
{
    // A non-zero code from WriteWhole is treated as errno and mapped to a Win32 error, then to an
    // HRESULT. New files get mode 0644.
    const int err = HostFile::WriteWhole(host, bytes, HostFile::CreationMode(0644));
    return err ? HRESULT_FROM_WIN32(ErrnoToWinError(err)) : S_OK;
}

HRESULT ShellLink::Save(LPCOLESTR name, BOOL fRemember)
{
    if (!name) return E_INVALIDARG;
    const std::string file = WideToAnsi(WideFrom(name));
    std::string host;
    DWORD err = 0;
    // An empty name, or one that does not map to a host path, fails here; a mapping error of 0 is
    // reported as ERROR_INVALID_NAME so that this path never returns S_OK.
    if (file.empty() || !Machine::ToHostPath(file, host, err))
        return err == ERROR_PATH_NOT_FOUND ? STG_E_PATHNOTFOUND : HRESULT_FROM_WIN32(err ? err : ERROR_INVALID_NAME);
    struct stat st{};
    const std::string dir = host.substr(0, host.rfind('/'));
    // The parent folder must already exist and be a directory; Save never creates it.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return STG_E_PATHNOTFOUND;
    // An existing directory at the name, or an existing file that has no write bit set for anyone,
    // is refused before anything is written.
    if (stat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0)) return STG_E_ACCESSDENIED;

    // Works on a copy so that a failed save leaves data_ untouched; LocalBasePath is rebuilt from
    // path_ on every save rather than kept from a Load.
    ShellLinkData d = data_;
    d.LocalBasePath.clear();
    if (!path_.empty()) {
        std::string full;
        DWORD e = 0;
        // If normalising fails, the path is stored as it was given.
        d.LocalBasePath = Machine::NormalizePath(path_, full, e) ? full : path_;
        // An existing target is named as the file system spells it.
        std::string host;
        struct stat ts{};
        if (Machine::ToHostPath(d.LocalBasePath, host, e) && stat(host.c_str(), &ts) == 0)
            d.LocalBasePath = Machine::FromHostPath(host);
        FillTargetFacts(d, d.LocalBasePath);
        d.DriveType = 3;
        // The first character of the path is taken as the drive letter, or 'C' when the path is
        // empty.
        d.DriveSerialNumber = DriveSerial(d.LocalBasePath.empty() ? 'C' : d.LocalBasePath[0]);
    }
    HRESULT hr = WriteFileWhole(host, BuildShellLink(d));
    // Only a successful write changes the object. dirty_ is cleared whether or not fRemember is
    // set, and listeners are told about a created file under its Windows name.
    if (hr == S_OK) {
        if (fRemember) curFile_ = file;
        dirty_ = false;
        NotifyFileChange(FileChange::Created, file);
    }
    return hr;
}

HRESULT ShellLink::Load(LPCOLESTR name, DWORD)
{
    if (!name) return E_INVALIDARG;
    const std::string file = WideToAnsi(WideFrom(name));
    std::string host;
    DWORD err = 0;
    if (!Machine::ToHostPath(file, host, err)) return HRESULT_FROM_WIN32(err);
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file gives STG_E_FILENOTFOUND; any other open error is mapped from errno.
    if (fd < 0) return errno == ENOENT ? STG_E_FILENOTFOUND : HRESULT_FROM_WIN32(ErrnoToWinError(errno));
    std::string bytes;
    char buf[8192];
    ssize_t n;
    // Shortcut files are small; anything over 1 MiB is not one.
    while ((n = read(fd, buf, sizeof buf)) > 0 && bytes.size() < (1u << 20)) bytes.append(buf, static_cast<size_t>(n));
    close(fd);
    ShellLinkData d;
    std::string why;
    // A read error or a parse failure returns E_FAIL and leaves the object as it was, because the
    // bytes are parsed into a local first.
    if (n < 0 || !ParseShellLink(bytes, d, why)) return E_FAIL;
    data_ = d;
    // The target path is the link info's local base path, which is empty when the file has no link
    // info.
    path_ = d.LocalBasePath;
    curFile_ = file;
    dirty_ = false;
    return S_OK;
}

}  // namespace

HRESULT CoInitialize(void*)
{
    return tInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Extra calls are ignored once the count reaches 0, so it never goes negative.
    if (tInitCount > 0) --tInitCount;
}

HRESULT CoCreateInstance(const CLSID& rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, const IID& riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (tInitCount == 0) return CO_E_NOTINITIALIZED;
    // Only CLSID_ShellLink with the in-process server bit set is served; any other class or
    // context is reported as an unregistered class.
    if (rclsid != CLSID_ShellLink || (dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    auto* obj = new ShellLink;
    IShellLinkA* unk = obj;
    // The new object holds 1 reference. A successful query raises it to 2, and the Release below
    // brings it back to 1, owned through *ppv. A failed query leaves it at 1, so the Release
    // deletes the object and *ppv stays null.
    HRESULT hr = unk->QueryInterface(riid, ppv);
    unk->Release();  // the creation reference; the object lives on through *ppv when hr is S_OK
    return hr;
}

// A zero-byte request asks malloc for one byte instead.
void* CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }

void CoTaskMemFree(void* pv) { std::free(pv); }

long ComLiveObjectCount() { return gLiveObjects.load(); }
