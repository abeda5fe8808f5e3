// TArchiveBuilder: archive creation for TLZHBatch::CreateArchive, collecting the input
// files and writing the archive. One builder serves one call.
//
// Collecting. Each line of InputFiles is a path; a relative one is taken against
// RootDirectory when that is set, else against the current directory. A line naming a
// directory stands for every file in it; otherwise its last component is a mask of '*'
// and '?' (a plain name is a mask that matches one file). With RecurseDirectories the
// mask also applies in every directory below. Files are taken in line order, within a
// directory by name, its files before its subdirectories; a file met a second time (in
// a later line) is left out.
//
// Stored names:
//   diNone          the bare file name                        readme.txt
//   diRelativePath  the path below RootDirectory when the file lies below it, else
//                   below the directory of its input line      docs\readme.txt
//   diFullPath      the whole path without its drive           \Program Files\x\readme.txt
// Two files with the same stored name (case-insensitive, also against the entries an
// added-to archive already holds) would overwrite each other on extraction: the second
// is a collect error.
//
// Writing. New files are compressed one after the other into a spool file next to the
// archive, so memory stays constant; then the archive is written to a temporary file:
// [the executable prefix, when adding to an archive inside an executable], the header,
// the old entries' streams copied unchanged (amAdd), the spool. Only a complete archive
// replaces the old file, so a failure or a cancel leaves the old archive as it was.
#pragma once

#include <string>
#include <vector>

#include "archive/ArchiveFormat.h"

class TLZHBatch;
class TStream;

class TArchiveBuilder {
public:
    explicit TArchiveBuilder(TLZHBatch& b) : b_(b) {}
    // Collects, compresses and writes; false when nothing was written (cancelled, or the
    // archive file was kept by the rules for existing files).
    bool Run();

private:
    struct Collected {
        std::string Path;  // full Windows path of the source
        TArchiveEntry Entry;
    };

    void CollectLine(const std::string& line);
    void Walk(const std::string& dir, const std::string& mask, const std::string& rel, bool& matched);
    void AddFile(const std::string& path, const std::string& rel);
    // Reports a failure to OnCollectError; returns when it is to be skipped.
    void CollectError(const std::string& name, const std::string& message);
    std::string StoredName(const std::string& path, const std::string& rel) const;
    void ReadOldArchive();
    void CompressAll(TStream& spool);
    void WriteArchive(const std::string& tmp, TStream& spool);

    TLZHBatch& b_;
    std::vector<Collected> files_;
    std::vector<TArchiveEntry> old_;
    std::vector<std::string> names_;  // stored names taken, for duplicates
    std::string root_;
    bool cancelled_ = false;
    bool adding_ = false;
};
