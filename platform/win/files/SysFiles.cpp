/*
 * Implements the runtime's integer-handle file routines over the kernel's Windows-style calls. An
 * open becomes a CreateFileA call whose access and sharing come from mode tables, while reads,
 * writes and seeks pass straight through. Failures come back as -1 or as the GetLastError code.
 * File dates move between the kernel's UTC FILETIME and the runtime's packed local DOS date and
 * time. FindFirst, FindNext and FindClose drive the kernel's search handle stored in TSearchRec,
 * skipping entries whose attributes the caller did not ask for.
 */
#include "platform/win/files/SysFiles.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/rtl/FileName.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/Machine.h"

namespace {

// Access and sharing of the open modes, in the runtime's table order.
constexpr DWORD kAccess[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
// Indexed by the mode's share nibble; values 0 and 1 both give share mode 0, which allows no
// sharing.
constexpr DWORD kShare[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};

int ToInt(HANDLE h)
{
    // Handles travel as ints; INVALID_HANDLE_VALUE becomes -1, the runtime's failure value.
    return h == INVALID_HANDLE_VALUE ? -1 : static_cast<int>(h);
}

int32_t LocalDosTime(const FILETIME& utc)
{
    FILETIME local;
    WORD d, t;
    // The DOS form is local time, so the UTC time is converted first; a failed DOS conversion
    // gives -1.
    FileTimeToLocalFileTime(&utc, &local);
    if (!FileTimeToDosDateTime(&local, &d, &t)) return -1;
    // Date in the high word and time in the low one: date 0x5A21 with time 0x6000 packs to
    // 0x5A216000.
    return static_cast<int32_t>((static_cast<uint32_t>(d) << 16) | t);
}

bool UtcFromAge(int32_t Age, FILETIME& utc)
{
    FILETIME local;
    uint32_t v = static_cast<uint32_t>(Age);
    if (!DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v & 0xFFFF), &local)) return false;
    return LocalFileTimeToFileTime(&local, &utc) != 0;
}

}  // namespace

int FileOpen(const std::string& FileName, uint32_t Mode)
{
    // Bits 0-1 pick the access and bits 4-7 the sharing, so mode 0x22 gives read-write access with
    // FILE_SHARE_READ; values past the tables fail before anything is opened.
    uint32_t acc = Mode & 3, share = (Mode & 0xF0) >> 4;
    if (acc > 2 || share > 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return ToInt(CreateFileA(FileName, kAccess[acc], kShare[share], OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
}

int FileCreate(const std::string& FileName)
{
    return ToInt(CreateFileA(FileName, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
}

int32_t FileRead(int Handle, void* Buffer, int32_t Count)
{
    DWORD got = 0;
    // A negative count fails here, before its cast to DWORD could turn it into a huge request.
    if (Count < 0 || !ReadFile(Handle, Buffer, static_cast<DWORD>(Count), &got)) return -1;
    return static_cast<int32_t>(got);
}

int32_t FileWrite(int Handle, const void* Buffer, int32_t Count)
{
    DWORD put = 0;
    if (Count < 0 || !WriteFile(Handle, Buffer, static_cast<DWORD>(Count), &put)) return -1;
    return static_cast<int32_t>(put);
}

int64_t FileSeek(int Handle, int64_t Offset, int Origin)
{
    int64_t pos;
    // The origin passes straight through as the move method, so 0, 1 and 2 mean FILE_BEGIN,
    // FILE_CURRENT and FILE_END.
    if (!SetFilePointerEx(Handle, Offset, &pos, static_cast<DWORD>(Origin))) return -1;
    return pos;
}

void FileClose(int Handle)
{
    CloseHandle(Handle);
}

int FileSetDate(int Handle, int32_t Age)
{
    FILETIME utc;
    if (!UtcFromAge(Age, utc)) return static_cast<int>(GetLastError());
    if (!SetFileTime(Handle, nullptr, nullptr, &utc)) return static_cast<int>(GetLastError());
    return 0;
}

int FileSetDate(const std::string& FileName, int32_t Age)
{
    // Opens with write access only to set the time, letting others keep reading and writing; the
    // handle is closed whatever the result.
    int h = ToInt(CreateFileA(FileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0));
    if (h < 0) return static_cast<int>(GetLastError());
    int r = FileSetDate(h, Age);
    FileClose(h);
    return r;
}

int32_t FileGetDate(int Handle)
{
    FILETIME w;
    if (!GetFileTime(Handle, nullptr, nullptr, &w)) return -1;
    return LocalDosTime(w);
}

int32_t FileAge(const std::string& FileName)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(FileName, &fd);
    if (h == INVALID_HANDLE_VALUE) return -1;
    FindClose(h);
    // Only the first match of a wildcard name is used, and a folder gives -1.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return LocalDosTime(fd.ftLastWriteTime);
}

bool FileExists(const std::string& FileName)
{
    DWORD a = GetFileAttributesA(FileName);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& Name)
{
    DWORD a = GetFileAttributesA(Name);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDir(const std::string& Dir)
{
    return CreateDirectoryA(Dir) != 0;
}

bool ForceDirectories(const std::string& Dir)
{
    std::string d = ExcludeTrailingBackslash(ExpandFileName(Dir));
    // Stops at a path shorter than three characters or at an existing folder, returning whether a
    // folder is there.
    if (d.size() < 3 || DirectoryExists(d)) return DirectoryExists(d);
    std::string parent = ExtractFileDir(d);
    // parent == d ends the recursion when ExtractFileDir can strip nothing more.
    if (parent != d && !ForceDirectories(parent)) return false;
    return CreateDir(d);
}

bool RemoveDir(const std::string& Dir)
{
    return RemoveDirectoryA(Dir) != 0;
}

bool DeleteFile(const std::string& FileName)
{
    return DeleteFileA(FileName) != 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName)
{
    return MoveFileA(OldName, NewName) != 0;
}

int FileGetAttr(const std::string& FileName)
{
    DWORD a = GetFileAttributesA(FileName);
    return a == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(a);
}

int FileSetAttr(const std::string& FileName, int Attr)
{
    if (!SetFileAttributesA(FileName, static_cast<DWORD>(Attr))) return static_cast<int>(GetLastError());
    return 0;
}

std::string ExpandFileName(const std::string& FileName)
{
    std::string out;
    // A name the kernel cannot expand comes back unchanged rather than empty.
    if (GetFullPathNameA(FileName, out) == 0) return FileName;
    return out;
}

std::string GetCurrentDir()
{
    return Machine::CurrentDirectory();
}

bool SetCurrentDir(const std::string& Dir)
{
    return SetCurrentDirectoryA(Dir) != 0;
}

namespace {

int FindMatching(TSearchRec& F, WIN32_FIND_DATAA& fd)
{
    for (;;) {
        if (!(static_cast<int>(fd.dwFileAttributes) & F.ExcludeAttr)) {
            F.Time = LocalDosTime(fd.ftLastWriteTime);
            F.Size = static_cast<int64_t>(fd.nFileSize);
            F.Attr = static_cast<int>(fd.dwFileAttributes);
            F.Name = fd.cFileName;
            return 0;
        }
        if (!FindNextFileA(F.FindHandle, &fd)) return static_cast<int>(GetLastError());
    }
}

}  // namespace

int FindFirst(const std::string& Path, int Attr, TSearchRec& F)
{
    // Hidden, system and directory entries are left out unless Attr asks for them, and other
    // attribute bits never filter; Attr 0 leaves only plain entries.
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faDirectory);
    WIN32_FIND_DATAA fd;
    F.FindHandle = FindFirstFileA(Path, &fd);
    if (F.FindHandle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    int r = FindMatching(F, fd);
    // With no match the handle is closed and reset here, so a later FindClose on the record does
    // nothing.
    if (r != 0) FindClose(F);
    return r;
}

int FindNext(TSearchRec& F)
{
    WIN32_FIND_DATAA fd;
    if (!FindNextFileA(F.FindHandle, &fd)) return static_cast<int>(GetLastError());
    return FindMatching(F, fd);
}

void FindClose(TSearchRec& F)
{
    if (F.FindHandle != INVALID_HANDLE_VALUE) {
        ::FindClose(F.FindHandle);
        F.FindHandle = INVALID_HANDLE_VALUE;
    }
}
