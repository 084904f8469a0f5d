// Files and folders: file-system names, CR LF text files, scratch-file
// rewrites and the modification date-time. Names inside the core are CP1251;
// FsPath turns them into the file system's own names.
#pragma once

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

namespace fs = std::filesystem;

// A CP1251 name (or path) as a file-system path, and back.
fs::path FsPath(std::string_view cp1251);
std::string CpName(const fs::path& path);
// The CP1251 name of a file the analyst chose (UTF-8 path). A name with
// characters CP1251 has no code for is refused (IoError): its CP1251 form
// would name another file.
std::string ChosenFileName(std::string_view utf8Path);

// A plain file name that stays in the folder it is joined to: no separator,
// no drive, not "." or "..". Names read from settings files must be so.
bool IsPlainFileName(std::string_view name);

// Joins a folder and a name with the platform separator.
fs::path Join(const fs::path& folder, std::string_view cp1251Name);

// The platform's separator of path parts, as dialogs and built paths use it.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// A file's bytes as read whole, uninitialised until read. The storage is
// 16-bit words, so that a chromatogram's words can be taken from it as they
// are; bytes are a view of it.
struct WholeFile {
    std::unique_ptr<std::int16_t[]> words;
    std::size_t size = 0;  // in bytes
    void Allocate(std::size_t bytes) {
        size = bytes;
        words = std::make_unique_for_overwrite<std::int16_t[]>((bytes + 1) / 2);
    }
    char* Data() { return reinterpret_cast<char*>(words.get()); }
    const char* Data() const { return reinterpret_cast<const char*>(words.get()); }
    std::string_view View() const { return {Data(), size}; }
};

// A file opened for reading at any position: each read goes to the file at
// its own offset, without a stream buffer. Throws IoError naming the file.
// Inside a ReadCache a file of up to 2 MiB is read whole in one call and kept
// (the last one so read): readers of it that follow, and a SafeWrite of it,
// use those bytes while the file is still the one read (same inode, size and
// dates), so a chromatogram is read once however many steps look at it.
class FileReader {
  public:
    explicit FileReader(const fs::path& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    long long SizeBytes() const { return size_; }
    const fs::path& Path() const { return path_; }
    // Up to n bytes from offset on; returns how many were read (fewer at the
    // end of the file).
    std::size_t ReadAt(long long offset, char* out, std::size_t n);
    // The file's bytes as 16-bit words when it was read whole (inside a
    // ReadCache), valid while this reader lives; null otherwise.
    const std::int16_t* WholeWords() const { return whole_ ? whole_->words.get() : nullptr; }

  private:
    fs::path path_;
    int fd_ = -1;
    long long size_ = 0;
    std::shared_ptr<const WholeFile> whole_;  // the file's bytes, when kept
};

// Text file bytes cut into lines: CR LF and LF both end a line; a final line
// without an end is kept.
std::vector<std::string> SplitLines(std::string_view bytes);

// Lines joined into file bytes, each ended by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// Reads a text file line by line; CR LF and LF both end a line; a final line
// without an end is kept. Throws IoError when the file cannot be read.
std::vector<std::string> ReadLines(const fs::path& path);

// Same, but a missing file gives nullopt instead of an error.
std::optional<std::vector<std::string>> ReadLinesIfExists(const fs::path& path);
// The same lines, shared: inside a ReadCache a file's lines are split once
// and shared until the file changes. nullptr for a missing file.
std::shared_ptr<const std::vector<std::string>> SharedLinesIfExists(const fs::path& path);

// Calls `each` with every line of a text file, as ReadLines cuts them, reading
// it a bounded piece at a time: the archives grow without limit and are
// never held whole. `each` returns false to stop. Returns false when the file
// does not exist; throws IoError when it cannot be read.
bool ForEachLine(const fs::path& path, const std::function<bool(std::string_view line)>& each);

// How soon a rewrite must last past a power cut. The analyst's files (the
// chromatograms, calibrations, methods, passports) are synced before they
// replace the old version. A working file the program regenerates (tables,
// archives of the marking, the calibration's working copies, pictures) may
// wait for the end of a series when a SeriesSync is open; alone it is synced
// at once as well.
enum class Durability { Immediate, Regenerated };

// Writes lines, each ended by CR LF, through a scratch file that replaces the
// original only when complete (write, flush, sync, rename). Throws IoError.
void WriteLines(const fs::path& path, const std::vector<std::string>& lines,
                Durability durability = Durability::Immediate);

// Reads the whole file as bytes. Throws IoError.
std::string ReadBytes(const fs::path& path);

// Writes bytes as the new version of `target` through a SafeWrite whose
// scratch name begins with the file name of `scratch`. When `backup` is
// given, the old target is kept under that name (".bak" copies).
void WriteViaScratch(const fs::path& target, const fs::path& scratch, std::string_view bytes,
                     const std::optional<fs::path>& backup = std::nullopt,
                     Durability durability = Durability::Immediate);

// Writes bytes to a file directly (creating or truncating it), flushed and
// synced. Throws IoError.
void WriteBytes(const fs::path& path, std::string_view bytes);

// Modification date-time of a file.
using FileTime = fs::file_time_type;
std::optional<FileTime> FileDate(const fs::path& path);

// The one way a file is rewritten. The new version is written to a scratch
// file in the target's own folder, created new under a name no other writer
// uses (never through a link), with the target's permissions. Commit syncs
// it, gives it the date asked for, keeps the old version as `backup` when
// asked, and renames it over the target, so the target is old or new at
// every moment; then the folder is synced so that the rename lasts. A
// SafeWrite left without Commit removes its scratch; the target stays.
// A target the analyst made read-only is refused ("Файл защищен от записи").
//
// The new bytes are compared with the target's as they come: while they are
// the same nothing is written, and a new version equal to the old one is not
// written at all (Commit then only gives the target the date the new version
// would have had, and keeps the backup asked for). The scratch is made when
// the first differing byte comes, with the equal part copied from the target.
class SafeWrite {
  public:
    SafeWrite(const fs::path& target, std::string_view scratchName,
              Durability durability = Durability::Immediate);
    ~SafeWrite();
    SafeWrite(const SafeWrite&) = delete;
    SafeWrite& operator=(const SafeWrite&) = delete;

    void Write(std::string_view bytes);
    // One text line ended by CR LF; lines are gathered and written a large
    // piece at a time.
    void WriteLine(std::string_view line);
    void Commit(std::optional<FileTime> date = std::nullopt,
                const std::optional<fs::path>& backup = std::nullopt);
    // False after a Commit that found the new version equal to the old one.
    bool Replaced() const { return replaced_; }
    // The scratch file, once the first differing byte has made it.
    const fs::path& ScratchPath() const { return scratch_; }

  private:
    void Flush();
    void Put(std::string_view bytes);
    void OpenScratch();
    void OpenForCompare();
    void LookAtTarget();
    void Spill();
    bool MayDefer() const;
    void Defer();
    void Undefer();

    fs::path target_;
    std::string scratchName_;
    Durability durability_;
    fs::path scratch_;
    int fd_ = -1;
    int oldFd_ = -1;  // the target, while the new bytes equal its own
    long long oldSize_ = 0;
    long long same_ = 0;  // bytes known equal so far
    unsigned mode_ = 0644;
    bool keepMode_ = false;
    bool done_ = false;
    bool replaced_ = true;
    std::string pending_;                     // lines not yet written
    std::string compare_;                     // the target's bytes being compared
    std::shared_ptr<const WholeFile> known_;  // the target's bytes, when kept
    bool looked_ = false;                     // the target's mode read, read-only refused
    bool held_ = false;                       // kept in memory until the series ends
    std::string heldBytes_;
    bool deferred_ = false;  // gathered whole for the series' committer
    std::string deferredBytes_;
};

// Adds bytes at the end of a file (made when missing) in one write, under the
// rewrite's rules: never through a link, a read-only file refused, synced
// (or, for a Regenerated file inside a SeriesSync, at the end of the series).
// A failed write cuts the file back to its old length. Throws IoError.
void AppendBytes(const fs::path& path, std::string_view bytes,
                 Durability durability = Durability::Immediate);

// While one is open, the Regenerated files are the series' own: a file
// rewritten for every chromatogram of a series only has to end as the last
// one left it. Their new versions are held in memory (the reads of this
// module see them) and written when the series ends, each through a rewrite
// (equal versions not written), then synced together with their folders; a
// version too large to hold is written at once. So a program killed during a
// series leaves each such file as it was before or as the series left it,
// never torn. Sync() ends the series (also done when the scope closes).
// The analyst's files are synced before they replace the old version, as
// always; inside a series their new versions are written, synced and renamed
// beside the processing of the next file (this module's own reads and writes
// of such a file wait for its rename), and each folder they were renamed
// into is synced once, when the series ends. One at a time.
class SeriesSync {
  public:
    SeriesSync();
    ~SeriesSync();
    SeriesSync(const SeriesSync&) = delete;
    SeriesSync& operator=(const SeriesSync&) = delete;
    // Writes the held files and syncs every file and folder written since the
    // last Sync. Throws IoError.
    void Sync();

  private:
    friend class SafeWrite;
    friend void AppendBytes(const fs::path&, std::string_view, Durability);
    friend struct SeriesFiles;
    friend std::shared_future<std::string> QueueWrite(std::vector<fs::path>,
                                                      std::function<std::string()>,
                                                      std::function<void(const std::string&)>);
    friend void SettleQueuedWrites();
    static SeriesSync* Open();
    void Later(const fs::path& file);
    std::string* Held(const fs::path& file);
    void Hold(const fs::path& file, std::string bytes);
    void Drop(const fs::path& file);
    void WriteOut(fs::path file);
    void LetAppendGo();
    struct Prefix;
    bool FollowOnDisk(const fs::path& file);
    void WriteOutPrefix();

    struct Committer;
    struct Maker;
    struct QueuedWrite;
    void Settle(const fs::path& file);
    void ApplyQueued(const fs::path* file);
    void Hand(int fd, const fs::path& scratch, const fs::path& target);
    void HandBytes(const fs::path& target, const std::string& scratchName, unsigned mode,
                   bool keepMode, std::optional<FileTime> date, std::string bytes);

    std::unique_ptr<Committer> committer_;
    std::unique_ptr<Maker> maker_;
    std::unique_ptr<Prefix> prefix_;
    bool appending_ = false;
    int appendFd_ = -1;  // the working file appended to last, kept open
    fs::path appendPath_;
    long long appendEnd_ = 0;
    std::vector<QueuedWrite> queued_;  // in the order queued
    bool applying_ = false;
    std::vector<fs::path> files_;
    std::vector<fs::path> folders_;
    std::vector<std::pair<fs::path, std::string>> held_;
    std::size_t heldBytes_ = 0;
    bool writingOut_ = false;
    SeriesSync* outer_ = nullptr;
};

// Inside a SeriesSync: the new bytes of working files made on a thread of the
// series while this one goes on with the next steps. `make` runs there and
// may touch nothing but what it holds (no file, nothing shared); `write` gets
// its bytes on this thread, in the order the writes were queued: before this
// module next touches one of `files` (a read, a write, a date), at
// SettleQueuedWrites(), and when the series ends. A failure of either is
// thrown then, and the writes queued after it are dropped: the files end as if
// the run had stopped where it failed. Outside a SeriesSync `write(make())` is
// done at once. Returns the bytes made, for a later step that needs them.
std::shared_future<std::string> QueueWrite(std::vector<fs::path> files,
                                           std::function<std::string()> make,
                                           std::function<void(const std::string&)> write);
// Does the writes queued so far. Throws what they throw.
void SettleQueuedWrites();
// True inside a SeriesSync, where QueueWrite's bytes are made later, on
// another thread.
bool QueueingWrites();

// While one is open, a text file read whole (ReadLines, ReadLinesIfExists,
// ReadBytes) is read from the disk once: later reads get the bytes read then,
// until this program rewrites or appends to the file through this module.
// For a run that holds its folder (FolderLock), where no one else writes:
// the settings and lists are then read once per run, not once per file.
class ReadCache {
  public:
    ReadCache();
    ~ReadCache();
    ReadCache(const ReadCache&) = delete;
    ReadCache& operator=(const ReadCache&) = delete;
};

// Inside a ReadCache: starts reading a file whole on a thread of its own, so
// that a FileReader of it that follows finds its bytes read (used while the
// file is still the one read). One file ahead at a time.
void ReadAhead(const fs::path& path);

// The documents folder: "~/ksdoc" (or "c:\ksdoc" on Windows).
std::filesystem::path DefaultDocumentsFolder();

// The local time of day of a file's modification, "HH:MM:SS"; empty when the
// file has no date.
std::string FileTimeOfDay(const fs::path& path);

// File names in a folder that match a DOS-style mask ("*.hrm", "*.*"),
// compared without regard to case; sorted by name.
std::vector<std::string> ListFiles(const fs::path& folder, std::string_view mask);

// The program folder held by one program at a time: the window for its whole
// run, a batch command that writes for as long as it works. Another program
// holding it is waited for a short while; then IoError "Рабочая папка занята
// другой программой: <folder>" and nothing is changed. Released with the
// object (and by the system when the program ends however it ends).
class FolderLock {
  public:
    explicit FolderLock(const fs::path& folder,
                        std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

// Test hook: when set, called before every write of a rewrite with the number
// of bytes about to be written; returning false makes that write fail as a
// full disk would. Lets tests break a rewrite part-way.
using WriteFault = std::function<bool(const fs::path& path, std::size_t bytes)>;
void SetWriteFault(WriteFault fault);

}  // namespace ks
