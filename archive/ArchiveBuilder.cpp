/*
 * Builds an archive for a TLZHBatch in three passes. When adding, Run first reads the existing
 * header, so its entries and stored names are kept. Each input line then goes through CollectLine,
 * Walk and AddFile, which record every accepted file with its stored name, size, attributes and
 * local write time. CompressAll feeds those files one by one to the batch's codec by pointing its
 * ReadInput and WriteOutput at closures, appending the output to a spool stream and recording
 * compressed sizes. WriteArchive lays out prefix, header, old data and spool in a temporary file,
 * which replaces the archive only at the end; cancelled_, set from the callbacks, is checked at
 * every stage.
 */
#include "archive/ArchiveBuilder.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "archive/Lzh_btch.h"
#include "platform/classes/filer/Filer.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/files/FileStream.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/SysFiles.h"

namespace {

// Header fields are signed 32-bit, so every size, offset and total is checked or clamped against
// this.
constexpr int64_t kMaxField = std::numeric_limits<int32_t>::max();

bool HasWildcard(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

bool IsAbsolute(const std::string& s)
{
    // A second character ':' (as in "C:\x", and also "C:x") or a leading slash or backslash counts
    // as absolute; CollectLine joins anything else to the root directory.
    return (s.size() >= 2 && s[1] == ':') || (!s.empty() && (s[0] == '\\' || s[0] == '/'));
}

// The file's last write in local time as a day count, to the millisecond.
bool LocalWriteTime(const std::string& path, double& out)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME utc, local;
    bool ok = GetFileTime(h, nullptr, nullptr, &utc) && FileTimeToLocalFileTime(&utc, &local);
    CloseHandle(h);
    if (!ok) return false;
    // The two 32-bit halves form one 64-bit count of 100-nanosecond ticks for FileTicksToDateTime.
    out = FileTicksToDateTime(static_cast<int64_t>(local.dwHighDateTime) << 32 | local.dwLowDateTime);
    return true;
}

}  // namespace

// The message is kept, and the handler may change the default ceAbort; only ceSkip returns, and
// every caller then returns at once, leaving the file or line out. Without a handler every collect
// error throws.
void TArchiveBuilder::CollectError(const std::string& name, const std::string& message)
{
    b_.lastCollectError_ = message;
    TCollectErrorAction action = ceAbort;
    if (b_.OnCollectError) b_.OnCollectError(&b_, name, action);
    if (action != ceSkip) throw EArchiveError(message);
}

std::string TArchiveBuilder::StoredName(const std::string& path, const std::string& rel) const
{
    // Example for diRelativePath with root "C:\src": "C:\src\docs\a.txt" becomes "docs\a.txt". A
    // file outside the root, or any file when no root is set, gets rel (the subdirectory path Walk
    // built below its line's directory) plus its name, e.g. "sub\a.txt". diNone and any other
    // value fall through to the bare name.
    switch (b_.directoryInfo_) {
    case diNone: break;
    case diRelativePath:
        if (!root_.empty()) {
            std::string r = IncludeTrailingBackslash(root_);
            // The path must be longer than the root with its backslash, so the root itself never
            // yields an empty name; the comparison ignores case.
            if (path.size() > r.size() && SameText(std::string_view(path).substr(0, r.size()), r))
                return path.substr(r.size());
        }
        return rel + ExtractFileName(path);
    case diFullPath: {
        // "C:\Program Files\x\r.txt" loses "C:"; a path without a drive is kept whole.
        std::string drive = ExtractFileDrive(path);
        return path.substr(drive.size());
    }
    }
    return ExtractFileName(path);
}

void TArchiveBuilder::AddFile(const std::string& path, const std::string& rel)
{
    // The archive being written cannot be one of its own inputs.
    if (SameText(path, b_.archiveFileName_)) return;
    int index;
    // collected_ is sorted, so this lookup finds a path already taken in this run (e.g. by an
    // earlier line), and the file is skipped without an error.
    if (b_.collected_->Find(path, index)) return;

    // The handler may change the default: caCancel stops the whole collection, and any value other
    // than caInclude skips just this file.
    TCollectAction action = caInclude;
    if (b_.OnCollecting) b_.OnCollecting(&b_, path, action);
    if (action == caCancel) {
        cancelled_ = true;
        return;
    }
    if (action != caInclude) return;

    Collected c;
    c.Path = path;
    c.Entry.Name = StoredName(path, rel);
    if (c.Entry.Name.find('\t') != std::string::npos) return CollectError(path, "Cannot archive " + path + ": its name holds a tab");
    // names_ also holds the entries of the archive being added to, so a new file cannot shadow an
    // old entry.
    for (const std::string& n : names_)
        if (SameText(n, c.Entry.Name))
            return CollectError(path, "Cannot archive " + path + ": another file is already stored as \"" + c.Entry.Name + "\"");
    DWORD attr = GetFileAttributesA(path);
    // Stays -1 when the file cannot be opened or its size cannot be read; that case and a failed
    // attribute or time query are reported alike.
    int64_t size = -1;
    {
        HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
        if (h != INVALID_HANDLE_VALUE) {
            if (!GetFileSizeEx(h, &size)) size = -1;
            CloseHandle(h);
        }
    }
    if (attr == INVALID_FILE_ATTRIBUTES || size < 0 || !LocalWriteTime(path, c.Entry.DateTime))
        return CollectError(path, "Cannot read " + path + ". " + SysErrorMessage(GetLastError()));
    if (size > kMaxField) return CollectError(path, "Cannot archive " + path + ": larger than 2147483647 bytes");
    c.Entry.Size = static_cast<int32_t>(size);
    // Only the directory bit is dropped; all other attribute bits are stored as read.
    c.Entry.Attributes = static_cast<int32_t>(attr & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // The file is registered only after every check has passed, so a skipped error leaves no trace
    // in collected_, names_ or files_.
    b_.collected_->Add(path);
    names_.push_back(c.Entry.Name);
    files_.push_back(std::move(c));
}

// Lists dir once with "*", so the mask filters files only and subdirectories are always seen.
// matched becomes true for any file that fits the mask, even one AddFile then skips, so "No files
// match" means the mask found nothing at all. rel grows by one component per level, e.g.
// "sub\deeper\".
void TArchiveBuilder::Walk(const std::string& dir, const std::string& mask, const std::string& rel, bool& matched)
{
    std::vector<std::string> names, dirs;
    TSearchRec rec;
    // dir always ends with a backslash, so appending "*" lists its contents.
    for (int r = FindFirst(dir + "*", faAnyFile, rec); r == 0; r = FindNext(rec)) {
        if (rec.Name == "." || rec.Name == "..") continue;
        if (rec.Attr & faDirectory) dirs.push_back(rec.Name);
        else if (MatchesMask(rec.Name, mask)) names.push_back(rec.Name);
    }
    FindClose(rec);
    // Sorting case-insensitively gives the same order on every run, whatever order FindNext
    // returns.
    auto byName = [](const std::string& a, const std::string& c) { return CompareText(a, c) < 0; };
    std::sort(names.begin(), names.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    for (const std::string& n : names) {
        if (cancelled_) return;
        matched = true;
        AddFile(dir + n, rel);
    }
    if (!b_.recurseDirectories_) return;
    for (const std::string& d : dirs) {
        if (cancelled_) return;
        Walk(dir + d + "\\", mask, rel + d + "\\", matched);
    }
}

// Blank lines are ignored. A directory line stands for all its files; otherwise the last component
// is the mask and the rest is the directory to walk.
void TArchiveBuilder::CollectLine(const std::string& line)
{
    if (Trim(line).empty()) return;
    std::string path = line;
    if (!IsAbsolute(path) && !root_.empty()) path = IncludeTrailingBackslash(root_) + path;
    path = ExpandFileName(path);
    std::string dir, mask;
    if (DirectoryExists(path)) {
        dir = IncludeTrailingBackslash(path);
        mask.assign(1, '*');  // (not = "*": GCC 12 warns falsely at -O2)
    } else {
        dir = ExtractFilePath(path);
        mask = ExtractFileName(path);
        // A plain name that does not exist is an error at once only without recursion. With
        // recursion the name may still match in a subdirectory ("readme.txt" finding
        // "sub\readme.txt"), so Walk decides.
        if (!HasWildcard(mask) && !FileExists(path) && !b_.recurseDirectories_)
            return CollectError(line, "Cannot archive " + path + ". File not found");
    }
    bool matched = false;
    Walk(dir, mask, "", matched);
    // Not reported after a cancel, since the walk may have stopped before reaching any match.
    if (!matched && !cancelled_) CollectError(line, "No files match " + path);
}

// ReadArchive refills the batch's file list from the header. Each entry is checked, copied into
// old_ and its name seeded into names_, in header order, which WriteArchive keeps.
void TArchiveBuilder::ReadOldArchive()
{
    // The old header must read cleanly: adding to a damaged archive would lose it.
    b_.ReadArchive();
    if (!b_.validArchive_)
        throw EArchiveError("Cannot add to " + b_.archiveFileName_ + ": it is not a valid archive");
    for (int i = 0; i < b_.files_->Count(); ++i) {
        const TArchiveEntry* e = b_.FileEntry(i);
        if (!e || e->CompressedSize < 0 || e->Offset < 0)
            throw EArchiveError("Cannot add to " + b_.archiveFileName_ + ": its entry \"" +
                                (e ? e->Name : b_.files_->Strings(i)) + "\" is damaged");
        old_.push_back(*e);
        names_.push_back(e->Name);
    }
}

// total is the sum of recorded sizes and is used only for progress. The closures capture this
// iteration's file and counters by reference and are called only inside Compress.
void TArchiveBuilder::CompressAll(TStream& spool)
{
    int64_t total = 0, done = 0;
    for (const Collected& c : files_) total += c.Entry.Size;
    for (Collected& c : files_) {
        TFileStream in(c.Path, fmOpenRead | fmShareDenyWrite);
        int64_t read = 0, written = 0;
        b_.ReadInput = [&](TObject*, void* Buffer, uint16_t Count, uint16_t& Actual) {
            // The size was fixed when collecting; a file that grew since is cut there,
            // one that shrank is found below.
            int64_t want = std::min<int64_t>(Count, c.Entry.Size - read);
            // Returning 0, once the recorded size is reached or a cancel was requested, ends the
            // codec's input for this file.
            int32_t got = want > 0 && !cancelled_ ? in.Read(Buffer, static_cast<int32_t>(want)) : 0;
            if (got < 0) throw EArchiveError("Cannot read " + c.Path);
            Actual = static_cast<uint16_t>(got);
            read += got;
            done += got;
            if (got > 0 && b_.OnProgress) {
                bool cancel = false;
                b_.OnProgress(&b_, c.Path, static_cast<int32_t>(read), c.Entry.Size,
                              static_cast<int32_t>(std::min(done, kMaxField)), static_cast<int32_t>(std::min(total, kMaxField)),
                              cancel);
                if (cancel) cancelled_ = true;
            }
        };
        b_.WriteOutput = [&](TObject*, void* Buffer, uint16_t Count, uint16_t& Actual) {
            spool.WriteBuffer(Buffer, Count);
            written += Count;
            Actual = Count;
        };
        b_.Compress();
        // A cancel during Compress stops here, before the checks, leaving the spool for Run to
        // delete.
        if (cancelled_) return;
        // Fewer bytes than recorded means the file shrank; more are never read, since reads stop
        // at the recorded size.
        if (read != c.Entry.Size)
            throw EArchiveError("Cannot archive " + c.Path + ": it changed while it was being read");
        if (written > kMaxField) throw EArchiveError("Cannot archive " + c.Path + ": its compressed data exceed 2147483647 bytes");
        c.Entry.CompressedSize = static_cast<int32_t>(written);
    }
}

// Offsets are reassigned by packing all entries in list order from 0, old ones first. Example: old
// compressed sizes 10 and 20 get offsets 0 and 10, and a new one of 5 gets 30. The data are copied
// below in exactly that order, so each offset points at its stream.
void TArchiveBuilder::WriteArchive(const std::string& tmp, TStream& spool)
{
    std::vector<TArchiveEntry> all;
    int64_t offset = 0;
    for (TArchiveEntry e : old_) {
        e.Offset = static_cast<int32_t>(offset);
        offset += e.CompressedSize;
        all.push_back(e);
    }
    for (const Collected& c : files_) {
        TArchiveEntry e = c.Entry;
        // Stops the layout once past the limit; the check after the loop reports it.
        if (offset > kMaxField) break;
        e.Offset = static_cast<int32_t>(offset);
        offset += e.CompressedSize;
        all.push_back(e);
    }
    if (offset > kMaxField) throw EArchiveError("Cannot write " + b_.archiveFileName_ + ": its data would exceed 2147483647 bytes");

    TFileStream out(tmp, fmCreate);
    std::unique_ptr<TFileStream> oldFile;
    // The old file is needed both for the old entries' streams and for the executable prefix.
    if (!old_.empty() || (adding_ && b_.startOffset_ > 0))
        oldFile = std::make_unique<TFileStream>(b_.archiveFileName_, fmOpenRead | fmShareDenyWrite);
    // An archive inside an executable keeps the executable in front, unchanged, so the
    // start offset its string table gives stays right.
    if (oldFile && b_.startOffset_ > 0) {
        oldFile->SetPosition(0);
        out.CopyFrom(*oldFile, b_.startOffset_);
    }
    // The header is written right after any prefix, so the data area starts just after its
    // end-of-list tag, as the format needs.
    TWriter writer(out);
    WriteArchiveHeader(writer, all);
    for (const TArchiveEntry& e : old_) {
        // An empty stream has nothing to copy.
        if (e.CompressedSize == 0) continue;
        // Old streams are read at their old positions (dataStart_ plus the offset from the old
        // header) and written contiguously in the new order.
        oldFile->SetPosition(b_.dataStart_ + e.Offset);
        try {
            out.CopyFrom(*oldFile, e.CompressedSize);
        } catch (const EReadError&) {
            throw EArchiveError("Cannot add to " + b_.archiveFileName_ + ": the data of \"" + e.Name + "\" are cut short");
        }
    }
    // The spool already holds the new streams back to back in files_ order, matching their new
    // offsets.
    if (spool.Size() > 0) {
        spool.SetPosition(0);
        out.CopyFrom(spool, spool.Size());
    }
}

bool TArchiveBuilder::Run()
{
    const std::string& archive = b_.archiveFileName_;
    if (archive.empty()) throw EArchiveError("No archive file name given");
    // collected_ is this run's set of full paths for AddFile's duplicate check.
    b_.collected_->Clear();
    // Normalized without a trailing backslash; StoredName and CollectLine add one where needed.
    root_ = b_.rootDirectory_.empty() ? std::string() : ExcludeTrailingBackslash(ExpandFileName(b_.rootDirectory_));
    // amAdd on a missing archive builds a new one.
    adding_ = b_.archiveMode_ == amAdd && FileExists(archive);
    if (adding_) ReadOldArchive();

    for (int i = 0; i < b_.inputFiles_->Count() && !cancelled_; ++i) CollectLine(b_.inputFiles_->Strings(i));
    if (cancelled_) return false;
    int64_t total = 0;
    for (const Collected& c : files_) total += c.Entry.Size;
    // The handler sees the file count and the clamped total before anything is written, and may
    // still cancel.
    if (b_.OnDoneCollecting) {
        bool cancel = false;
        b_.OnDoneCollecting(&b_, static_cast<int32_t>(files_.size()), static_cast<int32_t>(std::min(total, kMaxField)), cancel);
        if (cancel) return false;
    }
    // The rules for an existing target decide about the archive file in amNew mode;
    // it is only replaced once the new archive is complete.
    if (!adding_ && FileExists(archive)) {
        // Without overwrite permission, the handler must answer faOverwrite or nothing is written;
        // with no handler, EFileExist is raised.
        bool overwrite = b_.overwriteExisting_;
        if (!overwrite) {
            if (!b_.OnFileExist) throw EFileExist("Cannot write to " + archive + ". File already exists");
            TFileExistAction action = faOverwrite;
            b_.OnFileExist(&b_, archive, action);
            if (action != faOverwrite) return false;
        }
    }

    const std::string spoolName = archive + ".spool";
    const std::string tmpName = archive + ".tmp";
    auto cleanup = [&] {
        DeleteFile(spoolName);
        DeleteFile(tmpName);
    };
    try {
        {
            TFileStream spool(spoolName, fmCreate);
            CompressAll(spool);
            if (cancelled_) {
                cleanup();
                return false;
            }
            WriteArchive(tmpName, spool);
        }
        DeleteFile(spoolName);
        if (FileExists(archive)) {
            // Clearing the attributes lets a read-only archive be deleted.
            FileSetAttr(archive, 0);
            if (!DeleteFile(archive))
                throw EArchiveError("Cannot replace " + archive + ". " + SysErrorMessage(GetLastError()));
        }
        if (!RenameFile(tmpName, archive))
            throw EArchiveError("Cannot write " + archive + ". " + SysErrorMessage(GetLastError()));
    } catch (...) {
        cleanup();
        throw;
    }
    return true;
}
