/*
 * TLZHBatch wraps the LZH codec to list, test, extract and create archives. Loaded, and setting
 * ArchiveFileName or RootDirectory outside stream reading, re-read the header into files_, a
 * read-only string list whose lines each carry their entry as an object. Run opens the archive and
 * calls ExtractEntry for each entry. The codec pulls compressed bytes through ReadHandler and
 * pushes output through WriteHandler, which share the entry counters that ExtractEntry resets
 * beforehand and checks afterward. CreateArchive hands the work to TArchiveBuilder and re-reads
 * the header afterward, and busy_ keeps a run or creation from starting inside another.
 */
#include "archive/Lzh_btch.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "archive/ArchiveBuilder.h"
#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Filer.h"
#include "platform/classes/filer/Published.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/files/FileStream.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/Machine.h"
#include "platform/win/files/SysFiles.h"

namespace {

// Path properties are cut to this many characters.
constexpr size_t kMaxPathProperty = 255;
constexpr uint16_t kBufferSize = 4096;
// A well-formed stream may decode one item beyond its data when its end marker fills a
// whole byte: at most one match, which is never longer than this. More than that past
// the stored size is damage.
constexpr int64_t kMaxOverrun = 60;

const char* const kReadOnlyMessage = "This stringlist is read-only. Changes are ignored";
const char* const kInvalidDirMessage = "This is not a valid directory name";

std::string Cut(const std::string& s)
{
    return s.size() > kMaxPathProperty ? s.substr(0, kMaxPathProperty) : s;
}

// Progress totals are 64-bit here, but OnProgress takes 32-bit values, so larger ones are clamped
// rather than wrapped.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Up to and including the last backslash or colon (the parent of a directory path).
std::string UpToLastSeparator(const std::string& s)
{
    // Example: "C:\a\b" gives "C:\a\", "C:x" gives "C:", and a name with neither separator gives
    // "".
    size_t i = s.find_last_of("\\:");
    return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}

// Windows treats a component of dots and spaces only as "." or "..", or drops it.
bool IsDotsOnly(const std::string& c)
{
    // Example: "..", "..." and ". " count; ".a" and "" do not.
    return !c.empty() && c.find_first_not_of(". ") == std::string::npos;
}

// Creates parents first, by recursion. Example: "C:\a\b\" trims to "C:\a\b" and recurses to
// "C:\a\", then to "C:", which is shorter than 3 and stops; "C:\a" and then "C:\a\b" are created.
// An empty argument and a failed creation raise EInvalidDir.
void CreateDirectories(std::string d)
{
    if (d.empty()) throw EInvalidDir(kInvalidDirMessage);
    if (d.back() == '\\') d.pop_back();
    if (d.size() < 3 || DirectoryExists(d)) return;
    CreateDirectories(UpToLastSeparator(d));
    if (!CreateDir(d)) throw EInvalidDir(kInvalidDirMessage);
}

// Example with base "C:\out": "C:\out\a" is below it, while "C:\outx\a" and "C:\out\" itself are
// not; case is ignored.
bool IsBelow(const std::string& path, const std::string& base)
{
    std::string b = base;
    if (b.empty() || b.back() != '\\') b += '\\';
    return path.size() > b.size() && SameText(std::string_view(path).substr(0, b.size()), b);
}

}  // namespace

namespace {

const TIdentTable DirectoryInfoIdents = {
    {diNone, "diNone"}, {diRelativePath, "diRelativePath"}, {diFullPath, "diFullPath"}};
const TIdentTable ArchiveModeIdents = {{amNew, "amNew"}, {amAdd, "amAdd"}};

}  // namespace

// The codec's buffer sizes are not published: construction fixes them at 4096.
// ArchiveFileName and RootDirectory are only stored while the stream is read; the
// header is read once, in Loaded.
PUBLISHED_PROPERTIES(TLZHBatch, TCustomLZHCompressor)
{
    PUBLISH_ENUM(DirectoryInfo, DirectoryInfoIdents, diNone);
    PUBLISH_STRINGS(InputFiles);
    PUBLISH_STRING(ArchiveFileName, "");
    PUBLISH_ENUM(ArchiveMode, ArchiveModeIdents, amNew);
    PUBLISH_STRING(OutputDirectory, "");
    PUBLISH_BOOL(OverwriteExisting, true);
    PUBLISH_STRING(RootDirectory, "");
    PUBLISH_BOOL(RecurseDirectories, false);
    PUBLISH_BOOL(RestoreAttributes, false);
    PUBLISH_BOOL(RestoreFileDate, false);
    PUBLISH_BOOL(UseDirectoryNames, false);
    // Read-only: the result of the last header reading, never written to a form, and
    // a form that names it is refused rather than silently ignored.
    P.Bool(
         "ValidArchive", [](const TLZHBatch& b) { return b.ValidArchive(); },
         [](TLZHBatch&, bool) { throw EReadError("Property ValidArchive is read-only"); })
        .Default(false)
        .Stored([](const TPersistent&) { return false; });
    PUBLISH_EVENT(OnCollecting);
    PUBLISH_EVENT(OnCollectError);
    PUBLISH_EVENT(OnDoneCollecting);
    PUBLISH_EVENT(OnFileExist);
    PUBLISH_EVENT(OnProgress);
}
REGISTER_CLASS(TLZHBatch);

// --- TReadOnlyStringList

TReadOnlyStringList::~TReadOnlyStringList()
{
    readOnly_ = false;
}

// Each mutator below calls this first, so any change while the list is read-only throws
// EListReadOnly.
void TReadOnlyStringList::Check() const
{
    if (readOnly_) throw EListReadOnly(kReadOnlyMessage);
}

int TReadOnlyStringList::AddObject(const std::string& S, TObject* O)
{
    Check();
    return TStringList::AddObject(S, O);
}

void TReadOnlyStringList::PutString(int Index, const std::string& S)
{
    Check();
    TStringList::PutString(Index, S);
}

void TReadOnlyStringList::PutObject(int Index, TObject* O)
{
    Check();
    TStringList::PutObject(Index, O);
}

void TReadOnlyStringList::InsertItem(int Index, const std::string& S, TObject* O)
{
    Check();
    TStringList::InsertItem(Index, S, O);
}

void TReadOnlyStringList::DeleteItem(int Index)
{
    Check();
    TStringList::DeleteItem(Index);
}

void TReadOnlyStringList::ClearItems()
{
    Check();
    TStringList::ClearItems();
}

void TReadOnlyStringList::ExchangeItems(int Index1, int Index2)
{
    Check();
    TStringList::ExchangeItems(Index1, Index2);
}

// Every change of the base list announces itself here first (sorting included).
void TReadOnlyStringList::Changing()
{
    Check();
    TStringList::Changing();
}

// --- TLZHBatch: construction and properties

TLZHBatch::TLZHBatch(TComponent* AOwner) : TCustomLZHCompressor(AOwner)
{
    inputFiles_ = new TStringList;
    collected_ = new TStringList;
    // Sorted with dupIgnore, so the builder's Find runs on a sorted list.
    collected_->SetSorted(true);
    collected_->SetDuplicates(dupIgnore);
    files_ = new TReadOnlyStringList;
    // Only this class's own code lifts the protection, briefly, to fill or empty the list.
    files_->SetReadOnly(true);
    SetInputBufferSize(kBufferSize);
    SetOutputBufferSize(kBufferSize);
}

TLZHBatch::~TLZHBatch()
{
    delete collected_;
    // EmptyFiles runs before files_ is deleted, since the list's objects are the entries and are
    // freed only there.
    EmptyFiles();
    delete files_;
    delete inputFiles_;
}

void TLZHBatch::SetInputFiles(const TStrings* Value)
{
    inputFiles_->Assign(Value);
}

bool TLZHBatch::InStreamReading() const
{
    // While a form stream is read, the path setters only store values, and Loaded reads the header
    // once.
    return HasState(csReading) || HasState(csLoading);
}

void TLZHBatch::SetArchiveFileName(const std::string& Value)
{
    std::string full = Value.empty() ? std::string() : ExpandFileName(Value);
    // Compared after expansion, so a relative name that resolves to the current archive causes no
    // re-read.
    if (full == archiveFileName_) return;
    archiveFileName_ = Cut(full);
    if (!InStreamReading()) ReadArchive();
}

void TLZHBatch::SetOutputDirectory(const std::string& Value)
{
    outputDirectory_ = Cut(Value);
}

void TLZHBatch::SetRootDirectory(const std::string& Value)
{
    if (Value == rootDirectory_) return;
    rootDirectory_ = Cut(Value);
    if (!InStreamReading()) ReadArchive();
}

void TLZHBatch::Loaded()
{
    TCustomLZHCompressor::Loaded();
    ReadArchive();
}

void TLZHBatch::EmptyFiles()
{
    // Protection is lifted only for the clearing and restored to its previous state; each line's
    // entry object is deleted first.
    bool ro = files_->ReadOnly();
    files_->SetReadOnly(false);
    for (int i = 0; i < files_->Count(); ++i) delete files_->Objects(i);
    files_->Clear();
    files_->SetReadOnly(ro);
}

// --- Reading the header

void TLZHBatch::ReadArchive()
{
    // Every call starts from an empty list and clears the header fault, so the result reflects
    // this reading alone.
    EmptyFiles();
    headerFailed_ = false;
    // A missing file is simply not valid; startOffset_ and dataStart_ then keep their earlier
    // values.
    if (archiveFileName_.empty() || !FileExists(archiveFileName_)) {
        validArchive_ = false;
        return;
    }
    startOffset_ = 0;
    // Only a file with the .exe extension is searched for a start offset; 0 means the header
    // starts at byte 0.
    if (LowerCase(ExtractFileExt(archiveFileName_)) == ".exe") startOffset_ = ExecutableArchiveStart(archiveFileName_);
    validArchive_ = true;
    files_->SetReadOnly(false);

    std::unique_ptr<TFileStream> f;
    try {
        f = std::make_unique<TFileStream>(archiveFileName_, fmOpenRead | fmShareDenyNone);
    } catch (...) {
        // Nothing was read, so nothing is valid; the list stays protected.
        validArchive_ = false;
        files_->SetReadOnly(true);
        throw;
    }
    try {
        if (startOffset_ > 0) f->Seek(startOffset_, soBeginning);
        TReader reader(*f);
        // Entries before a fault stay listed, since the callback adds each one as soon as it is
        // complete.
        dataStart_ = ReadArchiveHeader(reader, [this](const TArchiveEntry& e) {
            // The unique_ptr frees the entry if AddObject throws; ownership passes to the list
            // only after it has succeeded.
            auto info = std::make_unique<TExtraInfo>(e);
            files_->AddObject(FormatFileLine(e), info.get());
            info.release();
        });
    } catch (const Exception&) {
        // A header fault is recorded, not thrown; Run then refuses to extract.
        validArchive_ = false;
        headerFailed_ = true;
    } catch (const std::bad_alloc&) {
        validArchive_ = false;
        headerFailed_ = true;
    }
    files_->SetReadOnly(true);
}

const TArchiveEntry* TLZHBatch::FileEntry(int Index) const
{
    // Null when a line carries no entry object, which ExtractEntry reports as a damaged list
    // entry.
    return dynamic_cast<const TExtraInfo*>(files_->Objects(Index));
}

// --- Extraction

std::string TLZHBatch::OutputPath(const std::string& StoredName) const
{
    std::string prefix = outputDirectory_;
    if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
    // The machine takes '/' as a separator as well; so must every check below.
    std::string name = StringReplaceAll(StoredName, "/", "\\");
    // Always throws, so each call below ends OutputPath.
    auto refuse = [&](const char* why) -> std::string {
        throw EArchiveError("Cannot extract \"" + StoredName + "\": " + why);
    };
    if (useDirectoryNames_) {
        // One leading backslash is dropped, so a full-path name like "\dir\a.txt" lands below the
        // output directory; a second one, as in "\\server\share", is refused below.
        if (!name.empty() && name[0] == '\\') name.erase(0, 1);
        if (name.empty()) refuse("the stored name is empty");
        if (name.find(':') != std::string::npos) refuse("the stored name holds a drive");
        if (name[0] == '\\') refuse("the stored name is an absolute or network path");
        size_t start = 0;
        while (true) {
            size_t sep = name.find('\\', start);
            std::string comp = name.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
            // Example: "a\\b" has an empty component, and "a\" names no file.
            if (comp.empty()) refuse(sep == std::string::npos ? "the stored name names no file" : "the stored name has an empty component");
            // Example: "docs\..\x" is refused at "..", and so is "docs\. \x".
            if (IsDotsOnly(comp)) refuse("the stored name leaves the output directory");
            if (sep == std::string::npos) break;
            start = sep + 1;
        }
    } else {
        // Without directory names, only the part after the last backslash or colon is kept:
        // "C:x\y.txt" becomes "y.txt".
        name = name.substr(name.find_last_of("\\:") == std::string::npos ? 0 : name.find_last_of("\\:") + 1);
        if (name.empty()) refuse("the stored name names no file");
        if (IsDotsOnly(name)) refuse("the stored name leaves the output directory");
    }
    std::string path = prefix + name;
    // Second line of defence: the resolved path must lie below the resolved directory.
    std::string base, full;
    DWORD err = 0;
    // The check applies only when both paths normalize; an empty output directory stands for the
    // current one.
    if (Machine::NormalizePath(prefix.empty() ? Machine::CurrentDirectory() : prefix, base, err) &&
        Machine::NormalizePath(path, full, err) && !IsBelow(full, base))
        refuse("the stored name leaves the output directory");
    return path;
}

// True means write the file and false means skip it. With OverwriteExisting the old file is
// deleted, read-only or not. Otherwise the handler decides, and faCancel also stops the run; with
// no handler, an existing file raises EFileExist.
bool TLZHBatch::DecideExisting(const std::string& Path)
{
    if (!FileExists(Path)) return true;
    if (overwriteExisting_) {
        FileSetAttr(Path, 0);
        DeleteFile(Path);
        return true;
    }
    if (OnFileExist) {
        TFileExistAction action = faOverwrite;
        OnFileExist(this, Path, action);
        if (action == faCancel) {
            cancel_ = true;
            return false;
        }
        if (action == faOverwrite) {
            FileSetAttr(Path, 0);
            DeleteFile(Path);
            return true;
        }
        return false;
    }
    throw EFileExist("Cannot write to " + Path + ". File already exists");
}

void TLZHBatch::ReadHandler(void* Buffer, uint16_t Count, uint16_t& Actual)
{
    // The codec is never given more than the entry's compressed size: for an entry of 10000 bytes
    // with 9000 already read and a Count of 4096, only 1000 are read.
    int64_t n = std::min<int64_t>(Count, static_cast<int64_t>(entrySize_) - entryRead_);
    int32_t delivered = 0;
    // Returning 0 after a cancel, an entry stop or at the entry's end ends the codec's input.
    if (!cancel_ && !entryStop_ && n > 0 && archive_) {
        delivered = archive_->Read(Buffer, static_cast<int32_t>(n));
        // A failed read ends the entry's input; the entry is then reported as unreadable.
        if (delivered < 0) {
            entryReadFailed_ = true;
            delivered = 0;
        }
    }
    Actual = static_cast<uint16_t>(delivered);
    // totalRead_ counts compressed bytes, as totalSize_ does, so progress compares like with like.
    entryRead_ += delivered;
    totalRead_ += delivered;
}

void TLZHBatch::WriteHandler(const void* Buffer, uint16_t Count)
{
    // Never more than the stored size reaches the file.
    int64_t room = std::max<int64_t>(0, entryExpected_ - entryProduced_);
    // Example: with 1000 expected, 990 produced and a Count of 100, 10 bytes are written;
    // entryProduced_ becomes 1090, which is beyond 1000 + 60, so the entry stops.
    DWORD n = static_cast<DWORD>(std::min<int64_t>(Count, room));
    // Counts everything the codec produced, written or not, so ExtractEntry can tell a short or
    // overlong entry.
    entryProduced_ += Count;
    if (entryProduced_ > entryExpected_ + kMaxOverrun) entryStop_ = true;
    // With no output handle, as in a test run, output is only counted.
    if (outputHandle_ != -1 && n > 0 && entryWriteError_ == 0) {
        DWORD written = 0;
        if (!WriteFile(outputHandle_, Buffer, n, &written) || written != n) {
            entryWriteError_ = GetLastError();
            // A short write that left no error code is treated as a full disk, so entryWriteError_
            // is never 0 after a failed write.
            if (entryWriteError_ == 0) entryWriteError_ = ERROR_DISK_FULL;
            entryStop_ = true;
        }
    }
    // An exception of the handler ends the entry (the codec swallows it, and the entry
    // is failed after the run from the codec's record of it).
    if (OnProgress) OnProgress(this, entryPath_, entryRead_, entrySize_, Clamp32(totalRead_), Clamp32(totalSize_), cancel_);
}

void TLZHBatch::CloseRunFiles(bool deleteUnfinished)
{
    if (outputHandle_ != -1) {
        CloseHandle(outputHandle_);
        outputHandle_ = -1;
        // A file that received all its bytes is kept even when the run failed afterward.
        if (deleteUnfinished && entryProduced_ < entryExpected_) DeleteFile(entryPath_);
    }
    // Releasing the archive stream closes it.
    archive_.reset();
}

void TLZHBatch::ExtractEntry(int Index, Sink sink)
{
    const TArchiveEntry* entry = FileEntry(Index);
    if (!entry) throw EArchiveError("Damaged file list entry: \"" + files_->Strings(Index) + "\"");
    const TArchiveEntry e = *entry;
    if (e.Size < 0 || e.CompressedSize < 0 || e.Offset < 0)
        throw EArchiveError("Cannot extract \"" + e.Name + "\": its sizes or offset in the archive are damaged");
    // Converted before extraction; a date that converts to 0 is not restored.
    int32_t dosDate = DateTimeToFileDate(e.DateTime);

    std::string path = e.Name;
    if (sink == Sink::File) {
        // OutputPath refuses unsafe names before any directory or file is made.
        path = OutputPath(e.Name);
        CreateDirectories(UpToLastSeparator(path));
        // A skipped file leaves the counters untouched, and Expand is not called for it.
        if (!DecideExisting(path)) return;
        outputHandle_ = CreateFileA(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
        if (outputHandle_ == INVALID_HANDLE_VALUE) {
            outputHandle_ = -1;
            throw EArchiveError("Cannot create " + path + ". " + SysErrorMessage(GetLastError()));
        }
    }
    // In a test run, path is the stored name and is used only in messages and progress.
    entryPath_ = path;
    entrySize_ = e.CompressedSize;
    entryRead_ = 0;
    entryExpected_ = e.Size;
    entryProduced_ = 0;
    entryStop_ = false;
    entryReadFailed_ = false;
    entryWriteError_ = 0;

    // The entry's stream starts at the data area plus its offset; ReadHandler then limits reading
    // to its compressed size.
    archive_->Seek(dataStart_ + e.Offset, soBeginning);
    Expand();

    // Closed before the checks, so a failed file can be deleted.
    if (outputHandle_ != -1) {
        CloseHandle(outputHandle_);
        outputHandle_ = -1;
    }
    auto fail = [&](const std::string& message) {
        if (sink == Sink::File) DeleteFile(path);
        throw EArchiveError(message);
    };
    // An exception raised inside a handler (for example by OnProgress) was caught by the codec; it
    // is rethrown here, and a partial file is deleted only when it is short.
    if (std::exception_ptr error = SwallowedError()) {
        if (sink == Sink::File && entryProduced_ < entryExpected_) DeleteFile(path);
        std::rethrow_exception(error);
    }
    if (entryWriteError_ != 0) fail("Cannot write " + path + ". " + SysErrorMessage(entryWriteError_));
    if (entryReadFailed_) fail("Error reading archive file " + archiveFileName_ + " at \"" + e.Name + "\"");
    // After a cancel, a short entry is not reported. An entry up to 60 bytes over its size passes,
    // since WriteHandler never wrote the extra bytes.
    if (!cancel_ && (entryProduced_ < entryExpected_ || entryProduced_ > entryExpected_ + kMaxOverrun))
        fail("The archive entry \"" + e.Name + "\" is damaged: it expands to " +
             (entryProduced_ > entryExpected_ + kMaxOverrun ? "more than " + std::to_string(entryExpected_)
                                                            : std::to_string(entryProduced_)) +
             " bytes instead of " + std::to_string(entryExpected_) + " (" + path + ")");

    if (sink != Sink::File) return;
    // Done before the attributes, so a read-only attribute cannot block opening the file for
    // writing.
    if (restoreFileDate_ && dosDate != 0) {
        int h = FileOpen(path, fmOpenWrite | fmShareDenyNone);
        if (h >= 0) {
            FileSetDate(h, dosDate);
            FileClose(h);
        }
    }
    if (restoreAttributes_) FileSetAttr(path, e.Attributes);
}

void TLZHBatch::Run(Sink sink)
{
    // A call while busy returns without doing anything.
    if (busy_) return;
    // The data area's position is unknown after a fault in the header: expanding from
    // a stale position would write garbage under the listed names.
    if (headerFailed_)
        throw EArchiveError("Cannot extract from " + archiveFileName_ + ": the archive header is damaged");
    busy_ = true;
    cancel_ = false;
    // The codec's callbacks are set on every run, since CreateArchive's builder points them at its
    // own closures.
    ReadInput = [this](TObject*, void* Buffer, uint16_t Count, uint16_t& Actual) { ReadHandler(Buffer, Count, Actual); };
    WriteOutput = [this](TObject*, void* Buffer, uint16_t Count, uint16_t& Actual) {
        // Actual always reports all bytes as taken, even those WriteHandler drops past the stored
        // size.
        Actual = Count;
        WriteHandler(Buffer, Count);
    };
    totalSize_ = 0;
    // Entries without an object are left out of the total.
    for (int i = 0; i < files_->Count(); ++i)
        if (const TArchiveEntry* e = FileEntry(i)) totalSize_ += e->CompressedSize;
    totalRead_ = 0;
    try {
        archive_ = std::make_unique<TFileStream>(archiveFileName_, fmOpenRead | fmShareDenyNone);
    } catch (const Exception& error) {
        busy_ = false;
        // An open failure becomes EOpenError carrying the stream's message; busy_ is reset first.
        throw EOpenError("Error opening archive file " + archiveFileName_ + ".\r\n" + error.Message());
    }
    try {
        for (int i = 0; i < files_->Count() && !cancel_; ++i) ExtractEntry(i, sink);
    } catch (...) {
        // On any failure an unfinished output file is deleted and the flags are reset before the
        // exception passes on.
        CloseRunFiles(true);
        busy_ = false;
        cancel_ = false;
        throw;
    }
    CloseRunFiles(false);
    cancel_ = false;
    busy_ = false;
}

// --- Creation (ArchiveBuilder.h)

bool TLZHBatch::CreateArchive()
{
    // Returns false while another run or creation is busy.
    if (busy_) return false;
    busy_ = true;
    bool written = false;
    try {
        TArchiveBuilder builder(*this);
        written = builder.Run();
    } catch (...) {
        busy_ = false;
        collected_->Clear();
        // The list is re-read after a failure too, so it shows what the archive now holds; an
        // error from this re-read is dropped in favour of the creation error.
        try {
            ReadArchive();
        } catch (const Exception&) {
            // The creation error is the one to report.
        }
        throw;
    }
    busy_ = false;
    collected_->Clear();
    // After a success the list reflects the archive just written.
    ReadArchive();
    return written;
}

void TLZHBatch::ExtractArchive()
{
    Run(Sink::File);
}

void TLZHBatch::TestArchive()
{
    Run(Sink::Nowhere);
}
