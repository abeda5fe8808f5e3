// Host files written whole: the bytes go to a temporary file beside the target, which is
// renamed over it once complete, so a reader, a second process or a crash sees the old
// file or the new one and never a part of either; a failure removes the temporary file
// and leaves the target as it was. The one place that knows how.
//
// Durability: a durable write also flushes the file before the rename and its folder
// after it, so the new content survives a power failure once the write has returned (the
// registry's hives). Other files (shortcuts, menu entries, tool outputs) are written as an
// ordinary program writes them, left to the system to flush.
//
// Temporary files are named ".tmp." + the start of the target's name + "~" + six random
// characters, in the target's folder (short: the target's own name may already be as long
// as the host allows). IsTemporaryName tells such names, for a folder's owner to remove
// what a writer that died left behind.
#pragma once

#include <sys/types.h>

#include <string>

namespace HostFile {

enum class TDurability { Ordinary, Durable };

// A file being written to a temporary name beside `Path`. Commit puts it in place; the
// destructor of an uncommitted writer removes the temporary file. Errors are errno values.
class TWriter {
public:
    // Opens the temporary file (Error() says why when it could not).
    explicit TWriter(const std::string& Path);
    ~TWriter();
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    int Error() const { return error_; }
    const std::string& TemporaryName() const { return temp_; }
    int Descriptor() const { return fd_; }
    // Appends bytes; the first failure is kept and later writes do nothing.
    bool Write(const void* Data, size_t Count);
    // Gives the file its permission bits, closes it and renames it over the target.
    // Returns 0 or the errno of what failed (the target is then unchanged).
    int Commit(mode_t Mode, TDurability Durability = TDurability::Ordinary);

private:
    std::string path_, temp_;
    int fd_ = -1;
    int error_ = 0;
};

// The whole file at once; 0 or the errno of the failure.
int WriteWhole(const std::string& Path, const std::string& Bytes, mode_t Mode,
               TDurability Durability = TDurability::Ordinary);

// The permission bits a file created with Requested gets under the process's umask, as
// open() would give them (a TWriter's file takes exactly the bits it is given).
mode_t CreationMode(mode_t Requested);

// Whether a file name (without its folder) is one of TWriter's temporary names.
bool IsTemporaryName(const std::string& FileName);

// Flushes a folder's entries to the disk (after a rename into it); failures are ignored.
void SyncFolder(const std::string& Folder);

}  // namespace HostFile
