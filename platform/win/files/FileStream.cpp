/*
 * Wraps the SysFiles handle functions in the stream classes. THandleStream forwards reads, writes
 * and seeks to a handle it does not own, while TFileStream opens or creates that handle itself and
 * closes it when destroyed. Failures to open or resize become exceptions carrying
 * SysErrorMessage's text for the last Windows error, and that function gives the system's wording
 * for common codes.
 */
#include "platform/win/files/FileStream.h"

#include "platform/rtl/StrUtils.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/SysFiles.h"

// Codes without a text of their own fall back to a numbered form: code 1234 gives "System error
// code 1234.".
std::string SysErrorMessage(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough storage is available to process this command.";
    case ERROR_NOT_SAME_DEVICE: return "The system cannot move the file to a different disk drive.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_SHARING_VIOLATION: return "The process cannot access the file because it is being used by another process.";
    case ERROR_HANDLE_EOF: return "Reached the end of the file.";
    case ERROR_BAD_NETPATH: return "The network path was not found.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_NEGATIVE_SEEK: return "An attempt was made to move the file pointer before the beginning of the file.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
    case ERROR_DIRECTORY: return "The directory name is invalid.";
    default: return "System error code " + std::to_string(code) + ".";
    }
}

int32_t THandleStream::Read(void* Buffer, int32_t Count)
{
    // A negative FileRead result is reported as 0 bytes, so a failed read looks to TStream callers
    // like the end of the stream.
    int32_t r = FileRead(handle_, Buffer, Count);
    return r < 0 ? 0 : r;
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count)
{
    // A failed write likewise counts as 0 bytes written instead of a negative value.
    int32_t r = FileWrite(handle_, Buffer, Count);
    return r < 0 ? 0 : r;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    // The origin's numeric value is passed through unchanged, so TSeekOrigin's values must match
    // FileSeek's origin codes.
    return FileSeek(handle_, Offset, static_cast<int>(Origin));
}

void THandleStream::SetSize(int64_t NewSize)
{
    // The file is cut at the current position, so the pointer is moved to NewSize first; this also
    // leaves the stream positioned at NewSize, for growing and shrinking alike.
    Seek(NewSize, soBeginning);
    if (!SetEndOfFile(handle_)) throw EStreamError(SysErrorMessage(GetLastError()));
}

// The handle stays -1 until one of the opens below succeeds; fmCreate creates or truncates, and
// every other Mode goes to FileOpen unchanged.
TFileStream::TFileStream(const std::string& FileName, uint32_t Mode) : THandleStream(-1), fileName_(FileName)
{
    if (Mode == fmCreate) {
        handle_ = FileCreate(FileName);
        if (handle_ < 0)
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + SysErrorMessage(GetLastError()));
    } else {
        handle_ = FileOpen(FileName, Mode);
        if (handle_ < 0)
            throw EFOpenError("Cannot open file \"" + FileName + "\". " + SysErrorMessage(GetLastError()));
    }
}

TFileStream::~TFileStream()
{
    // Only a handle that was actually opened is closed; a plain THandleStream leaves its handle to
    // whoever opened it.
    if (handle_ >= 0) FileClose(handle_);
}
