#include "core/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <condition_variable>
#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cp1251.h"
#include "core/io_error.h"

namespace ks {
namespace {

WriteFault& Fault() {
    static WriteFault fault;
    return fault;
}

void WriteAll(int fd, const fs::path& path, std::string_view bytes) {
    if (Fault() && !Fault()(path, bytes.size()))
        throw IoError("ошибка записи файла"_cp, CpName(path));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw IoError("ошибка записи файла"_cp, CpName(path));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Makes a rename or a new name in the folder last past a power cut.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

timespec TimespecOf(FileTime t) {
    const auto sys = std::chrono::file_clock::to_sys(t);
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000;
        --ts.tv_sec;
    }
    return ts;
}

// The old version under the backup name, while the target keeps its own: a
// second link to it, or a copy where the file system has no links.
void KeepBackup(const fs::path& target, const fs::path& backup) {
    std::error_code ec;
    if (!fs::exists(target, ec)) return;
    fs::remove(backup, ec);
    if (::link(target.c_str(), backup.c_str()) == 0) return;
    const std::string old = ReadBytes(target);
    SafeWrite copy(backup, CpName(backup.filename()));
    copy.Write(old);
    copy.Commit(FileDate(target));
}

// Equal as paths (fs::path ==), with the usual case, the same spelling, told
// without taking the paths apart.
bool SamePath(const fs::path& a, const fs::path& b) {
    const std::string& x = a.native();
    const std::string& y = b.native();
    if (x == y) return true;
    const std::string_view tx = std::string_view(x).substr(x.find_last_of('/') + 1);
    const std::string_view ty = std::string_view(y).substr(y.find_last_of('/') + 1);
    return tx == ty && a == b;
}

bool MaskMatch(std::string_view mask, std::string_view name) {
    // '*' any run, '?' one character; letters compared in upper case.
    if (mask.empty()) return name.empty();
    if (mask[0] == '*') {
        for (std::size_t k = 0; k <= name.size(); ++k)
            if (MaskMatch(mask.substr(1), name.substr(k))) return true;
        return false;
    }
    if (name.empty()) return false;
    if (mask[0] != '?' && UpperCp(mask[0]) != UpperCp(name[0])) return false;
    return MaskMatch(mask.substr(1), name.substr(1));
}

}  // namespace

IoError::IoError(const std::string& action, const std::string& path)
    : std::runtime_error("Ошибка ввода-вывода. "_cp + action + ": " + path) {}

fs::path FsPath(std::string_view cp1251) {
    return fs::path(Utf8(cp1251));
}

std::string CpName(const fs::path& path) {
    return Cp1251(path.string());
}

std::string ChosenFileName(std::string_view utf8Path) {
    const std::string name = Cp1251(utf8Path);
    if (!FitsCp1251(utf8Path))
        throw IoError("Имя файла содержит знаки, которых нет в кодировке Windows-1251: "_cp + name);
    return name;
}

bool IsPlainFileName(std::string_view name) {
    if (name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string_view::npos;
}

fs::path Join(const fs::path& folder, std::string_view cp1251Name) {
    return folder / FsPath(cp1251Name);
}

std::vector<std::string> ReadLines(const fs::path& path) {
    auto lines = ReadLinesIfExists(path);
    if (!lines) throw IoError("не найден файл"_cp, CpName(path));
    return *lines;
}

namespace {

// The files a ReadCache holds: the bytes of each file read whole, or nullopt
// for one found missing.
struct CachedFiles {
    std::vector<std::pair<std::string, std::optional<std::string>>> files;
    // The lines of cached files, split when first asked for.
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<std::string>>>> lines;
    std::size_t bytes = 0;
    int depth = 0;

    std::optional<std::string>* Find(const fs::path& path) {
        for (auto& [name, bytes] : files)
            if (name == path.native()) return &bytes;
        return nullptr;
    }
    void Forget(const fs::path& path) {
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (it->first == path.native()) {
                lines.erase(it);
                break;
            }
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it->first == path.native()) {
                if (it->second) bytes -= it->second->size();
                files.erase(it);
                return;
            }
    }
};

CachedFiles& Cache() {
    static CachedFiles cache;
    return cache;
}

// What may be kept: the settings, lists, calibrations and tables, never an
// archive that has grown large.
constexpr std::size_t kCachedFileLimit = 256 << 10;
constexpr std::size_t kCacheLimit = 1 << 20;

// The file changes: a cached copy of it is no longer its content.
void Changed(const fs::path& path) {
    if (Cache().depth > 0) Cache().Forget(path);
}

std::string ReadWholeFile(const fs::path& path);

}  // namespace

namespace {

// The last file a reader read whole inside a ReadCache, with what tells that
// the file is still the one read.
struct KeptFile {
    std::string path;
    struct stat st {};
    std::shared_ptr<const WholeFile> bytes;
};

KeptFile& Kept() {
    static KeptFile kept;
    return kept;
}

constexpr long long kKeptFileLimit = 2 << 20;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The kept bytes of a file when they are still its content.
std::shared_ptr<const WholeFile> KeptBytes(const fs::path& path, const struct stat& st) {
    const KeptFile& k = Kept();
    if (Cache().depth == 0 || !k.bytes || k.path != path.native() || !SameFile(k.st, st))
        return nullptr;
    return k.bytes;
}

}  // namespace

// The reads' view of the files a series holds in memory.
struct SeriesFiles {
    // Also waits for an analyst's file of the series still being synced.
    static const std::string* Held(const fs::path& path) {
        SeriesSync* open = SeriesSync::Open();
        if (!open) return nullptr;
        open->Settle(path);
        return open->Held(path);
    }
    static void Settle(const fs::path& path) {
        if (SeriesSync* open = SeriesSync::Open()) open->Settle(path);
    }
};

namespace {
// Reads a file whole on a thread of its own while the caller goes on: one
// file at a time, asked for by name, handed over when that name is opened.
class ReadAheadThread {
  public:
    ReadAheadThread() : thread_([this] { Run(); }) {}
    ~ReadAheadThread() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Ask(const std::string& path) {
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [&] { return !busy_; });
        asked_ = path;
        done_ = KeptFile{};
        busy_ = true;
        changed_.notify_all();
    }
    // The file read for `path`, once read; empty when it was not asked for
    // (or could not be read whole).
    KeptFile Take(const std::string& path) {
        std::unique_lock<std::mutex> lock(m_);
        if (asked_ != path) return {};
        changed_.wait(lock, [&] { return !busy_; });
        asked_.clear();
        return std::move(done_);
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || busy_; });
            if (stopping_) return;
            const std::string path = asked_;
            lock.unlock();
            KeptFile read = ReadWhole(path);
            lock.lock();
            done_ = std::move(read);
            busy_ = false;
            changed_.notify_all();
        }
    }
    static KeptFile ReadWhole(const std::string& path) {
        KeptFile k;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return k;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kKeptFileLimit) {
            auto bytes = std::make_shared<WholeFile>();
            bytes->Allocate(static_cast<std::size_t>(st.st_size));
            std::size_t got = 0;
            while (got < bytes->size) {
                const ssize_t n =
                    ::pread(fd, bytes->Data() + got, bytes->size - got, static_cast<off_t>(got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            if (got == bytes->size) k = KeptFile{path, st, std::move(bytes)};
        }
        ::close(fd);
        return k;
    }

    std::mutex m_;
    std::condition_variable changed_;
    std::string asked_;
    KeptFile done_;
    bool busy_ = false, stopping_ = false;
    std::thread thread_;
};

std::unique_ptr<ReadAheadThread>& Ahead() {
    static std::unique_ptr<ReadAheadThread> ahead;
    return ahead;
}

// A read ahead of this file becomes the file kept: a reader of it that
// follows takes those bytes while the file is still the one read.
void TakeReadAhead(const fs::path& path) {
    if (!Ahead()) return;
    KeptFile read = Ahead()->Take(path.native());
    if (read.bytes) Kept() = std::move(read);
}
}  // namespace

void ReadAhead(const fs::path& path) {
    if (Cache().depth == 0) return;
    if (!Ahead()) Ahead() = std::make_unique<ReadAheadThread>();
    Ahead()->Ask(path.native());
}

ReadCache::ReadCache() {
    ++Cache().depth;
}

ReadCache::~ReadCache() {
    if (--Cache().depth == 0) {
        Ahead().reset();
        Cache().files.clear();
        Cache().lines.clear();
        Cache().bytes = 0;
        Kept() = KeptFile{};
    }
}

std::optional<std::vector<std::string>> ReadLinesIfExists(const fs::path& path) {
    if (const std::string* held = SeriesFiles::Held(path)) return SplitLines(*held);
    CachedFiles& cache = Cache();
    if (cache.depth > 0) {
        if (const auto* kept = cache.Find(path)) {
            if (!*kept) return std::nullopt;
            return SplitLines(**kept);
        }
    }
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (cache.depth > 0) cache.files.emplace_back(path.native(), std::nullopt);
        return std::nullopt;
    }
    return SplitLines(ReadBytes(path));
}

std::shared_ptr<const std::vector<std::string>> SharedLinesIfExists(const fs::path& path) {
    CachedFiles& cache = Cache();
    if (cache.depth > 0 && !SeriesFiles::Held(path)) {
        for (const auto& [name, lines] : cache.lines)
            if (name == path.native()) return lines;
        auto lines = ReadLinesIfExists(path);
        if (!lines) return nullptr;
        auto shared = std::make_shared<const std::vector<std::string>>(std::move(*lines));
        // Only while the bytes are kept: a change of the file forgets both.
        if (const auto* kept = cache.Find(path); kept && *kept)
            cache.lines.emplace_back(path.native(), shared);
        return shared;
    }
    auto lines = ReadLinesIfExists(path);
    if (!lines) return nullptr;
    return std::make_shared<const std::vector<std::string>>(std::move(*lines));
}

bool ForEachLine(const fs::path& path, const std::function<bool(std::string_view line)>& each) {
    if (const std::string* held = SeriesFiles::Held(path)) {
        std::string_view rest = *held;
        while (!rest.empty()) {
            const std::size_t nl = rest.find('\n');
            std::string_view line = rest.substr(0, nl);
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!each(line)) break;
        }
        return true;
    }
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw IoError("не удалось открыть файл"_cp, CpName(path));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    std::string carry;  // the line begun in the previous piece
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        // A folder in the place of a file also ends here (EISDIR).
        if (n < 0) throw IoError("ошибка чтения файла"_cp, CpName(path));
        if (n == 0) break;
        std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
        for (;;) {
            const std::size_t nl = piece.find('\n');
            if (nl == std::string_view::npos) {
                carry.append(piece);
                break;
            }
            std::string_view line = piece.substr(0, nl);
            if (!carry.empty()) {
                carry.append(line);
                line = carry;
            }
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!each(line)) return true;
            carry.clear();
            piece.remove_prefix(nl + 1);
        }
    }
    if (!carry.empty()) {
        std::string_view line = carry;
        if (line.back() == '\r') line.remove_suffix(1);
        each(line);
    }
    return true;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl;
        std::size_t cut = end;
        if (cut > pos && bytes[cut - 1] == '\r') --cut;
        lines.emplace_back(bytes.substr(pos, cut - pos));
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return lines;
}

std::string ReadBytes(const fs::path& path) {
    if (const std::string* held = SeriesFiles::Held(path)) return *held;
    CachedFiles& cache = Cache();
    if (cache.depth == 0) return ReadWholeFile(path);
    if (const auto* kept = cache.Find(path); kept && *kept) return **kept;
    std::string bytes = ReadWholeFile(path);
    if (bytes.size() <= kCachedFileLimit && cache.bytes + bytes.size() <= kCacheLimit) {
        cache.Forget(path);
        cache.files.emplace_back(path.native(), bytes);
        cache.bytes += bytes.size();
    }
    return bytes;
}

namespace {
std::string ReadWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw IoError("не удалось открыть файл"_cp, CpName(path));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A folder in the place of a file also ends here (EISDIR).
            ::close(fd);
            throw IoError("ошибка чтения файла"_cp, CpName(path));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}
}  // namespace

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines,
                Durability durability) {
    const std::string bytes = JoinLines(lines);
    fs::path scratch = path;
    scratch += ".tmp";
    WriteViaScratch(path, scratch, bytes, std::nullopt, durability);
}

void SetWriteFault(WriteFault fault) {
    Fault() = std::move(fault);
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    Changed(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw IoError("не удалось создать файл"_cp, CpName(path));
    try {
        WriteAll(fd, path, bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) throw IoError("ошибка записи файла"_cp, CpName(path));
}

void WriteViaScratch(const fs::path& target, const fs::path& scratch, std::string_view bytes,
                     const std::optional<fs::path>& backup, Durability durability) {
    SafeWrite out(target, CpName(scratch.filename()), durability);
    out.Write(bytes);
    out.Commit(std::nullopt, backup);
}

SafeWrite::SafeWrite(const fs::path& target, std::string_view scratchName, Durability durability)
    : target_(target), scratchName_(scratchName), durability_(durability) {
    SeriesFiles::Settle(target);
    SeriesSync* series = SeriesSync::Open();
    if (series && series->appendFd_ >= 0 && SamePath(series->appendPath_, target))
        series->LetAppendGo();  // the file may be replaced
    const bool hold = durability_ == Durability::Regenerated && series && !series->writingOut_;
    // A working file the series holds was looked at when it was first held;
    // a version that goes to the disk after all looks again (Spill).
    if (hold && series->Held(target)) {
        held_ = true;
        return;
    }
    LookAtTarget();
    if (hold) {
        held_ = true;
        return;
    }
    OpenForCompare();
}

void SafeWrite::LookAtTarget() {
    looked_ = true;
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && (st.st_mode & 0222) == 0)
        throw IoError("Файл защищен от записи: "_cp + CpName(target_));
    if (exists) {
        mode_ = st.st_mode & 07777;
        keepMode_ = true;
    }
}

void SafeWrite::OpenForCompare() {
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        oldFd_ = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    if (oldFd_ >= 0) {
        struct stat now {};
        if (::fstat(oldFd_, &now) == 0) {
            oldSize_ = static_cast<long long>(now.st_size);
            // A file just read whole is compared with the bytes read.
            known_ = KeptBytes(target_, now);
            return;
        }
        ::close(oldFd_);
        oldFd_ = -1;
    }
    OpenScratch();
}

// A held version grown too large, or one with a date or a backup, goes to
// the disk as any rewrite does.
void SafeWrite::Spill() {
    held_ = false;
    if (!looked_) LookAtTarget();
    OpenForCompare();
    std::string bytes;
    bytes.swap(heldBytes_);
    Put(bytes);
}

namespace {
std::atomic<unsigned> scratchCounter{0};

// A version gathered in memory for the series' committer is at most this.
constexpr std::size_t kDeferredFileLimit = 2 << 20;

// A scratch file in `folder` under a name of this process and this write: two
// programs, or two writes, never share one, and an existing name (a link left
// there) is passed over, never opened. Given the target's permissions when
// `keepMode`. Returns its descriptor and sets `scratch`; throws IoError.
int CreateScratch(const fs::path& folder, const std::string& scratchName, bool keepMode,
                  unsigned mode, fs::path& scratch) {
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            scratchName + "." + std::to_string(::getpid()) + "." + std::to_string(++scratchCounter);
        scratch = folder / FsPath(name);
        fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) throw IoError("не удалось создать файл"_cp, CpName(scratch));
    if (keepMode && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        ::close(fd);
        ::unlink(scratch.c_str());
        throw IoError("не удалось создать файл"_cp, CpName(scratch));
    }
    return fd;
}
}  // namespace

void SafeWrite::OpenScratch() {
    fd_ = CreateScratch(target_.parent_path(), scratchName_, keepMode_, mode_, scratch_);
    if (oldFd_ < 0) return;
    // The part found equal so far comes from the target itself.
    if (known_) {
        WriteAll(fd_, scratch_, known_->View().substr(0, static_cast<std::size_t>(same_)));
        same_ = 0;
    }
    std::vector<char> buffer(65536);
    for (long long at = 0; at < same_;) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<long long>(same_ - at, static_cast<long long>(buffer.size())));
        const ssize_t n = ::pread(oldFd_, buffer.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw IoError("ошибка чтения файла"_cp, CpName(target_));
        WriteAll(fd_, scratch_, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        at += n;
    }
    ::close(oldFd_);
    oldFd_ = -1;
}

// Inside a series an analyst's file read whole is not written here: its new
// version is gathered in memory and handed whole to the series' committer,
// which writes, syncs and renames it beside the processing of the next file.
bool SafeWrite::MayDefer() const {
    const SeriesSync* series = SeriesSync::Open();
    return series && !series->writingOut_ && durability_ == Durability::Immediate && known_ &&
           oldSize_ <= static_cast<long long>(kDeferredFileLimit);
}

void SafeWrite::Defer() {
    deferred_ = true;
    deferredBytes_.reserve(static_cast<std::size_t>(oldSize_) + 4096);
    deferredBytes_.assign(known_->View().substr(0, static_cast<std::size_t>(same_)));
    same_ = 0;
    ::close(oldFd_);
    oldFd_ = -1;
}

// A gathered version grown too large, or one with a backup, goes to a
// scratch file here, as any rewrite does.
void SafeWrite::Undefer() {
    deferred_ = false;
    OpenScratch();
    WriteAll(fd_, scratch_, deferredBytes_);
    std::string().swap(deferredBytes_);
}

SafeWrite::~SafeWrite() {
    if (oldFd_ >= 0) ::close(oldFd_);
    if (fd_ >= 0) ::close(fd_);
    if (!done_ && !scratch_.empty()) ::unlink(scratch_.c_str());
}

void SafeWrite::Write(std::string_view bytes) {
    Flush();
    Put(bytes);
}

void SafeWrite::WriteLine(std::string_view line) {
    pending_.append(line);
    pending_.append("\r\n");
    if (pending_.size() >= 65536) Flush();
}

void SafeWrite::Flush() {
    if (pending_.empty()) return;
    Put(pending_);
    pending_.clear();
}

constexpr std::size_t kHeldFileLimit = 256 << 10;
constexpr std::size_t kHeldLimit = 1 << 20;

void SafeWrite::Put(std::string_view bytes) {
    if (deferred_) {
        deferredBytes_.append(bytes);
        if (deferredBytes_.size() > kDeferredFileLimit) Undefer();
        return;
    }
    if (held_) {
        heldBytes_.append(bytes);
        if (heldBytes_.size() > kHeldFileLimit) Spill();
        return;
    }
    if (known_ && same_ + static_cast<long long>(bytes.size()) <= oldSize_) {
        if (known_->View().substr(static_cast<std::size_t>(same_), bytes.size()) == bytes) {
            same_ += static_cast<long long>(bytes.size());
            return;
        }
    } else if (oldFd_ >= 0 && same_ + static_cast<long long>(bytes.size()) <= oldSize_) {
        compare_.resize(bytes.size());
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::pread(oldFd_, compare_.data() + got, bytes.size() - got,
                                      static_cast<off_t>(same_) + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == bytes.size() && std::string_view(compare_) == bytes) {
            same_ += static_cast<long long>(bytes.size());
            return;
        }
    }
    if (fd_ < 0 && MayDefer()) {
        Defer();
        deferredBytes_.append(bytes);
        return;
    }
    if (fd_ < 0) OpenScratch();
    WriteAll(fd_, scratch_, bytes);
}

void SafeWrite::Commit(std::optional<FileTime> date, const std::optional<fs::path>& backup) {
    Flush();
    Changed(target_);
    if (backup) Changed(*backup);
    if (held_ && (date || backup)) Spill();
    if (held_) {
        SeriesSync::Open()->Hold(target_, std::move(heldBytes_));
        done_ = true;
        return;
    }
    if (oldFd_ >= 0 && same_ == oldSize_) {
        // The old version is the new one: only what the rewrite would have
        // changed besides the bytes.
        if (backup) KeepBackup(target_, *backup);
        timespec times[2];
        if (date) {
            times[0] = times[1] = TimespecOf(*date);
        } else {
            times[0].tv_nsec = times[1].tv_nsec = UTIME_NOW;
            times[0].tv_sec = times[1].tv_sec = 0;
        }
        ::futimens(oldFd_, times);
        ::close(oldFd_);
        oldFd_ = -1;
        done_ = true;
        replaced_ = false;
        if (SeriesSync* series = SeriesSync::Open(); series && !series->writingOut_)
            series->Drop(target_);
        return;
    }
    if (!deferred_ && fd_ < 0 && MayDefer()) Defer();  // a shorter new version
    if (deferred_ && backup) Undefer();
    if (deferred_) {
        SeriesSync::Open()->HandBytes(target_, scratchName_, mode_, keepMode_, date,
                                      std::move(deferredBytes_));
        done_ = true;
        return;
    }
    if (fd_ < 0) OpenScratch();  // a shorter new version
    if (date) {
        const timespec t = TimespecOf(*date);
        const timespec times[2] = {t, t};
        ::futimens(fd_, times);
    }
    SeriesSync* later = durability_ == Durability::Regenerated ? SeriesSync::Open() : nullptr;
    if (SeriesSync* series = SeriesSync::Open(); series && !later && !backup) {
        // Synced and renamed beside the processing; the folder after it.
        series->Hand(fd_, scratch_, target_);
        fd_ = -1;
        done_ = true;
        return;
    }
    const bool synced = later || ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) throw IoError("ошибка записи файла"_cp, CpName(scratch_));
    if (backup) KeepBackup(target_, *backup);
    if (::rename(scratch_.c_str(), target_.c_str()) != 0)
        throw IoError("не удалось заменить файл"_cp, CpName(target_));
    done_ = true;
    if (SeriesSync* series = SeriesSync::Open(); series && !series->writingOut_)
        series->Drop(target_);
    if (later)
        later->Later(target_);
    else
        SyncFolder(target_.parent_path());
}

// A working file whose new version, too long to hold, is so far the first
// `length` bytes of the file on the disk: the appends that go on equal to
// the disk's next bytes need neither memory nor a write (a series run again
// over the same files makes the same archive).
struct SeriesSync::Prefix {
    fs::path path;
    int fd = -1;
    long long length = 0;

    ~Prefix() {
        if (fd >= 0) ::close(fd);
    }
    // The disk's bytes from `at` equal `bytes`.
    bool Equal(long long at, std::string_view bytes) const {
        char buffer[16384];
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), sizeof buffer);
            const ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(at));
            if (got != static_cast<ssize_t>(n) || std::memcmp(buffer, bytes.data(), n) != 0)
                return false;
            bytes.remove_prefix(n);
            at += static_cast<long long>(n);
        }
        return true;
    }
    bool Extend(std::string_view bytes) {
        if (!Equal(length, bytes)) return false;
        length += static_cast<long long>(bytes.size());
        return true;
    }
};

void AppendBytes(const fs::path& path, std::string_view bytes, Durability durability) {
    SeriesSync* series = SeriesSync::Open();
    const bool regenerated = durability == Durability::Regenerated;
    if (series) series->appending_ = regenerated;
    try {
        SeriesFiles::Settle(path);
    } catch (...) {
        if (series) series->appending_ = false;
        throw;
    }
    if (series) series->appending_ = false;
    Changed(path);
    if (series) {
        if (std::string* held = series->Held(path)) {
            if (regenerated && held->size() + bytes.size() <= kHeldFileLimit) {
                held->append(bytes);
                series->heldBytes_ += bytes.size();
                return;
            }
            // Too long to hold: a version the disk already begins with is
            // followed there, else the disk has it whole before it grows.
            if (!regenerated || !series->FollowOnDisk(path)) series->WriteOut(path);
        }
        if (series->prefix_ && SamePath(series->prefix_->path, path)) {
            if (regenerated && series->prefix_->Extend(bytes)) return;
            series->WriteOutPrefix();
        }
    }
    // A working file a series appends to stays open for its next rows
    // (a rewrite of it lets it go).
    SeriesSync* later = durability == Durability::Regenerated ? series : nullptr;
    const bool kept = later && later->appendFd_ >= 0 && SamePath(later->appendPath_, path);
    int fd = kept ? later->appendFd_ : -1;
    off_t end = kept ? later->appendEnd_ : -1;
    if (!kept) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0)
            throw IoError("Файл защищен от записи: "_cp + CpName(path));
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) throw IoError("не удалось открыть файл"_cp, CpName(path));
        end = ::lseek(fd, 0, SEEK_END);
        if (end < 0) {
            ::close(fd);
            throw IoError("ошибка записи файла"_cp, CpName(path));
        }
    }
    auto letGo = [&] {
        if (kept)
            later->LetAppendGo();
        else
            ::close(fd);
    };
    // One write: the file gains all the bytes or, cut back, none of them.
    bool written = !Fault() || Fault()(path, bytes.size());
    if (written) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                       end + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        written = done == bytes.size();
    }
    if (!written) {
        (void)::ftruncate(fd, end);
        letGo();
        throw IoError("ошибка записи файла"_cp, CpName(path));
    }
    if (later) {
        if (!kept) {
            later->LetAppendGo();
            later->appendFd_ = fd;
            later->appendPath_ = path;
        }
        later->appendEnd_ = end + static_cast<off_t>(bytes.size());
        later->Later(path);
        return;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) throw IoError("ошибка записи файла"_cp, CpName(path));
    if (end == 0) SyncFolder(path.parent_path());
}

namespace {
SeriesSync*& OpenSeriesSync() {
    static SeriesSync* open = nullptr;
    return open;
}
}  // namespace

// A few threads that write and sync the analyst's files of a series and
// rename them into place, so that the disk's latency overlaps the processing
// and the syncs of several files go to the disk together. The folders are
// synced once all is in place.
struct SeriesSync::Committer {
    // A scratch file written here (fd) or, with fd -1, the bytes of a new
    // version to be written to a scratch file made by the thread.
    struct Item {
        int fd = -1;
        fs::path scratch, target;
        std::string bytes;
        std::string scratchName;
        unsigned mode = 0644;
        bool keepMode = false;
        std::optional<FileTime> date;
    };
    static constexpr int kThreads = 4;
    static constexpr std::size_t kQueued = 16;              // files under way at most
    static constexpr std::size_t kQueuedBytes = 256 << 10;  // versions held for them at most

    std::mutex m;
    std::condition_variable changed;
    std::deque<Item> queue;
    std::size_t queuedBytes = 0;
    std::vector<fs::path> busy;     // targets taken by a thread, not yet renamed
    std::vector<fs::path> renamed;  // folders renamed into since their last sync
    std::optional<IoError> failure;
    bool stopping = false;
    std::vector<std::thread> threads;

    Committer() {
        for (int k = 0; k < kThreads; ++k) threads.emplace_back([this] { Run(); });
    }
    ~Committer() {
        {
            std::lock_guard<std::mutex> lock(m);
            stopping = true;
        }
        changed.notify_all();
        for (auto& t : threads) t.join();
    }
    // Writes, syncs and renames one item; the folder's sync is left to the
    // caller. Returns the failure, if any.
    static std::optional<IoError> Put(Item& item) {
        if (item.fd < 0) {
            try {
                item.fd = CreateScratch(item.target.parent_path(), item.scratchName, item.keepMode,
                                        item.mode, item.scratch);
                WriteAll(item.fd, item.scratch, item.bytes);
                std::string().swap(item.bytes);  // let go before the long wait of the sync
            } catch (const IoError& e) {
                if (item.fd >= 0) {
                    ::close(item.fd);
                    ::unlink(item.scratch.c_str());
                }
                return e;
            }
            if (item.date) {
                const timespec t = TimespecOf(*item.date);
                const timespec times[2] = {t, t};
                ::futimens(item.fd, times);
            }
        }
        const bool synced = ::fsync(item.fd) == 0;
        const bool closed = ::close(item.fd) == 0;
        if (!synced || !closed) {
            ::unlink(item.scratch.c_str());
            return IoError("ошибка записи файла"_cp, CpName(item.scratch));
        }
        if (::rename(item.scratch.c_str(), item.target.c_str()) != 0) {
            ::unlink(item.scratch.c_str());
            return IoError("не удалось заменить файл"_cp, CpName(item.target));
        }
        return std::nullopt;
    }
    void Run() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            changed.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty()) return;
            Item item = std::move(queue.front());
            queue.pop_front();
            queuedBytes -= item.bytes.size();
            busy.push_back(item.target);
            changed.notify_all();  // room in the queue
            lock.unlock();
            std::optional<IoError> failed = Put(item);
            std::string().swap(item.bytes);
            lock.lock();
            if (!failed) {
                const fs::path folder = item.target.parent_path();
                if (std::find(renamed.begin(), renamed.end(), folder) == renamed.end())
                    renamed.push_back(folder);
            }
            if (failed && !failure) failure = failed;
            busy.erase(std::find(busy.begin(), busy.end(), item.target));
            changed.notify_all();
        }
    }
    bool Pending(const fs::path& target) const {
        if (std::find(busy.begin(), busy.end(), target) != busy.end()) return true;
        return std::any_of(queue.begin(), queue.end(),
                           [&](const Item& i) { return i.target == target; });
    }
    bool Idle() {
        std::lock_guard<std::mutex> lock(m);
        return queue.empty() && busy.empty() && !failure;
    }
    // Waits until the target (or, with none, every file) is in place; then
    // tells the first failure.
    void Wait(const fs::path* target) {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock,
                     [&] { return target ? !Pending(*target) : queue.empty() && busy.empty(); });
        if (!target) {
            // Every file is in place: one sync of each folder makes the
            // renames last (the series' run is told done only after it).
            std::vector<fs::path> folders;
            folders.swap(renamed);
            lock.unlock();
            for (const auto& f : folders) SyncFolder(f);
            lock.lock();
        }
        if (failure) {
            const IoError e = *failure;
            failure.reset();
            throw e;
        }
    }
    void Add(Item item) {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] {
            return queue.empty() ||
                   (queue.size() < kQueued && queuedBytes + item.bytes.size() <= kQueuedBytes);
        });
        queuedBytes += item.bytes.size();
        queue.push_back(std::move(item));
        changed.notify_all();
    }
};

namespace {
// The same file however its name was written.
fs::path SameName(const fs::path& p) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return (ec ? p : a).lexically_normal();
}
}  // namespace

void SeriesSync::Hand(int fd, const fs::path& scratch, const fs::path& target) {
    if (!committer_) committer_ = std::make_unique<Committer>();
    Committer::Item item;
    item.fd = fd;
    item.scratch = scratch;
    item.target = SameName(target);
    committer_->Add(std::move(item));
}

void SeriesSync::HandBytes(const fs::path& target, const std::string& scratchName, unsigned mode,
                           bool keepMode, std::optional<FileTime> date, std::string bytes) {
    if (!committer_) committer_ = std::make_unique<Committer>();
    Committer::Item item;
    item.target = SameName(target);
    item.scratchName = scratchName;
    item.mode = mode;
    item.keepMode = keepMode;
    item.date = date;
    item.bytes = std::move(bytes);
    committer_->Add(std::move(item));
}

void SeriesSync::Settle(const fs::path& file) {
    if (!queued_.empty() && !applying_) ApplyQueued(&file);
    // A version followed on the disk is made a file before anything else
    // looks at it.
    if (prefix_ && !appending_ && SamePath(prefix_->path, file)) WriteOutPrefix();
    if (!committer_ || committer_->Idle()) return;
    const fs::path name = SameName(file);
    committer_->Wait(&name);
}

// One thread that makes the bytes of queued writes, one after the other. A
// write about to be done whose bytes this thread has not begun is made by the
// one waiting for it (with those queued before it): a busy machine slows the
// series no more than making them in turn would.
struct SeriesSync::Maker {
    struct Task {
        std::uint64_t id = 0;
        std::packaged_task<std::string()> make;
    };
    std::mutex m;
    std::condition_variable changed;
    std::deque<Task> tasks;
    std::uint64_t lastId = 0;
    bool stopping = false;
    std::atomic<int> waiting{0};      // tasks not yet taken
    std::atomic<bool> ending{false};  // stopping, seen without the lock
    std::thread thread{[this] { Run(); }};

    ~Maker() {
        {
            std::lock_guard<std::mutex> lock(m);
            stopping = true;
            ending.store(true, std::memory_order_release);
        }
        changed.notify_all();
        thread.join();
    }
    // The next task, or none once stopping with nothing left.
    std::optional<Task> Next(std::unique_lock<std::mutex>& lock) {
        if (tasks.empty() && !stopping) {
            // A series queues its next bytes a fraction of a millisecond
            // later: a thread that sleeps takes longer than that to wake.
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
            while (waiting.load(std::memory_order_acquire) == 0 &&
                   !ending.load(std::memory_order_acquire) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            lock.lock();
        }
        changed.wait(lock, [&] { return stopping || !tasks.empty(); });
        if (tasks.empty()) return std::nullopt;
        Task task = std::move(tasks.front());
        tasks.pop_front();
        waiting.fetch_sub(1, std::memory_order_relaxed);
        return task;
    }
    void Run() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            std::optional<Task> task = Next(lock);
            if (!task) return;
            lock.unlock();
            task->make();
            task.reset();
            lock.lock();
        }
    }
    // Makes here, in their order, the tasks up to `id` not yet begun.
    void RunUpTo(std::uint64_t id) {
        for (;;) {
            std::unique_lock<std::mutex> lock(m);
            if (tasks.empty() || tasks.front().id > id) return;
            Task task = std::move(tasks.front());
            tasks.pop_front();
            waiting.fetch_sub(1, std::memory_order_relaxed);
            lock.unlock();
            task.make();
        }
    }
    std::pair<std::shared_future<std::string>, std::uint64_t> Add(
        std::function<std::string()> make) {
        Task task;
        task.make = std::packaged_task<std::string()>(std::move(make));
        std::shared_future<std::string> made = task.make.get_future().share();
        std::uint64_t id = 0;
        {
            std::lock_guard<std::mutex> lock(m);
            id = task.id = ++lastId;
            tasks.push_back(std::move(task));
            waiting.fetch_add(1, std::memory_order_release);
        }
        changed.notify_one();
        return {made, id};
    }
};

struct SeriesSync::QueuedWrite {
    std::vector<fs::path> files;
    std::shared_future<std::string> made;
    std::uint64_t id = 0;  // the maker's
    std::function<void(const std::string&)> write;

    bool Touches(const fs::path& file) const {
        // The name first: most touches are of other files, and that needs
        // no look at the disk.
        const std::string& y = file.native();
        const std::string_view name = std::string_view(y).substr(y.find_last_of('/') + 1);
        return std::any_of(files.begin(), files.end(), [&](const fs::path& f) {
            const std::string& x = f.native();
            if (x == y) return true;
            return std::string_view(x).substr(x.find_last_of('/') + 1) == name &&
                   SameName(f) == SameName(file);
        });
    }
};

void SeriesSync::ApplyQueued(const fs::path* file) {
    std::size_t count = queued_.size();
    if (file) {
        while (count > 0 && !queued_[count - 1].Touches(*file)) --count;
    }
    for (std::size_t k = 0; k < count; ++k) {
        QueuedWrite next = std::move(queued_.front());
        queued_.erase(queued_.begin());
        applying_ = true;
        try {
            maker_->RunUpTo(next.id);
            next.write(next.made.get());
        } catch (...) {
            applying_ = false;
            queued_.clear();
            throw;
        }
        applying_ = false;
    }
}

std::shared_future<std::string> QueueWrite(std::vector<fs::path> files,
                                           std::function<std::string()> make,
                                           std::function<void(const std::string&)> write) {
    SeriesSync* series = SeriesSync::Open();
    if (!series) {
        std::promise<std::string> made;
        made.set_value(make());
        std::shared_future<std::string> bytes = made.get_future().share();
        write(bytes.get());
        return bytes;
    }
    if (!series->maker_) series->maker_ = std::make_unique<SeriesSync::Maker>();
    SeriesSync::QueuedWrite queued;
    queued.files = std::move(files);
    std::tie(queued.made, queued.id) = series->maker_->Add(std::move(make));
    queued.write = std::move(write);
    series->queued_.push_back(std::move(queued));
    return series->queued_.back().made;
}

bool QueueingWrites() {
    return OpenSeriesSync() != nullptr;
}

void SettleQueuedWrites() {
    if (SeriesSync* series = SeriesSync::Open(); series && !series->applying_)
        series->ApplyQueued(nullptr);
}

bool SeriesSync::FollowOnDisk(const fs::path& file) {
    std::string* held = Held(file);
    if (!held) return false;
    if (prefix_) WriteOutPrefix();  // one at a time
    auto prefix = std::make_unique<Prefix>();
    prefix->path = file;
    prefix->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (prefix->fd < 0 || ::fstat(prefix->fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & 0222) == 0 || !prefix->Extend(*held))
        return false;
    prefix_ = std::move(prefix);
    Drop(file);
    return true;
}

void SeriesSync::WriteOutPrefix() {
    if (!prefix_) return;
    const std::unique_ptr<Prefix> prefix = std::move(prefix_);
    // The disk's first bytes as the new version, a piece at a time: equal to
    // the whole file, only its date changes.
    writingOut_ = true;
    try {
        SafeWrite out(prefix->path, CpName(prefix->path.filename()) + ".tmp",
                      Durability::Regenerated);
        std::string piece(65536, '\0');
        for (long long at = 0; at < prefix->length;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<long long>(prefix->length - at, 65536));
            if (::pread(prefix->fd, piece.data(), n, static_cast<off_t>(at)) !=
                static_cast<ssize_t>(n))
                throw IoError("ошибка чтения файла"_cp, CpName(prefix->path));
            out.Write(std::string_view(piece.data(), n));
            at += static_cast<long long>(n);
        }
        out.Commit();
    } catch (...) {
        writingOut_ = false;
        throw;
    }
    writingOut_ = false;
}

SeriesSync::SeriesSync() : outer_(OpenSeriesSync()) {
    OpenSeriesSync() = this;
}

SeriesSync::~SeriesSync() {
    try {
        Sync();
    } catch (...) {
        // Closing without Sync() is the failure path: what can be synced is.
    }
    LetAppendGo();
    OpenSeriesSync() = outer_;
}

SeriesSync* SeriesSync::Open() {
    return OpenSeriesSync();
}

void SeriesSync::Later(const fs::path& file) {
    if (std::none_of(files_.begin(), files_.end(),
                     [&](const fs::path& f) { return SamePath(f, file); }))
        files_.push_back(file);
    const fs::path folder = file.parent_path();
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end())
        folders_.push_back(folder);
}

std::string* SeriesSync::Held(const fs::path& file) {
    for (auto& [path, bytes] : held_)
        if (SamePath(path, file)) return &bytes;
    return nullptr;
}

void SeriesSync::Hold(const fs::path& file, std::string bytes) {
    Drop(file);
    heldBytes_ += bytes.size();
    held_.emplace_back(file, std::move(bytes));
    // Too much held: the oldest versions go to the disk now.
    while (heldBytes_ > kHeldLimit && held_.size() > 1) WriteOut(fs::path(held_.front().first));
}

void SeriesSync::Drop(const fs::path& file) {
    for (auto it = held_.begin(); it != held_.end(); ++it)
        if (SamePath(it->first, file)) {
            heldBytes_ -= it->second.size();
            held_.erase(it);
            return;
        }
}

void SeriesSync::WriteOut(fs::path file) {
    std::string* bytes = Held(file);
    if (!bytes) return;
    writingOut_ = true;
    try {
        SafeWrite out(file, CpName(file.filename()) + ".tmp", Durability::Regenerated);
        out.Write(*bytes);
        out.Commit();
    } catch (...) {
        writingOut_ = false;
        throw;
    }
    writingOut_ = false;
    Drop(file);
}

void SeriesSync::LetAppendGo() {
    if (appendFd_ >= 0) ::close(appendFd_);
    appendFd_ = -1;
    appendPath_.clear();
}

void SeriesSync::Sync() {
    std::optional<IoError> failure;
    // The writes queued come first: they were asked for before the series
    // ended.
    try {
        ApplyQueued(nullptr);
    } catch (const IoError& e) {
        failure = e;
    }
    if (committer_) {
        try {
            committer_->Wait(nullptr);
        } catch (const IoError& e) {
            failure = e;
        }
    }
    try {
        WriteOutPrefix();
    } catch (const IoError& e) {
        if (!failure) failure = e;
    }
    // In the order they were first held: the folder sees each one renamed
    // into place whole.
    while (!held_.empty()) {
        const fs::path file = held_.front().first;
        try {
            WriteOut(file);
        } catch (const IoError& e) {
            // The others are still written; the first failure is told.
            if (!failure) failure = e;
            Drop(file);
        }
    }
    LetAppendGo();
    std::vector<fs::path> files, folders;
    files.swap(files_);
    folders.swap(folders_);
    bool failed = false;
    fs::path first;
    for (const auto& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // replaced again and gone: nothing of it to keep
        if (::fsync(fd) != 0 && !failed) {
            failed = true;
            first = f;
        }
        ::close(fd);
    }
    for (const auto& d : folders) SyncFolder(d);
    if (failure) throw *failure;
    if (failed) throw IoError("ошибка записи файла"_cp, CpName(first));
}

FolderLock::FolderLock(const fs::path& folder, std::chrono::milliseconds wait) {
    const fs::path at = folder.empty() ? fs::path(".") : folder;
    fd_ = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw IoError("не найдена папка"_cp, CpName(at));
    const auto until = std::chrono::steady_clock::now() + wait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) break;  // no locks here: go on unlocked
        if (std::chrono::steady_clock::now() >= until) {
            ::close(fd_);
            fd_ = -1;
            throw IoError("Рабочая папка занята другой программой: "_cp + CpName(at));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<FileTime> FileDate(const fs::path& path) {
    SeriesFiles::Settle(path);
    std::error_code ec;
    auto t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
}

std::vector<std::string> ListFiles(const fs::path& folder, std::string_view mask) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = CpName(it->path().filename());
        if (MaskMatch(mask, name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileTimeOfDay(const fs::path& file) {
    const auto date = FileDate(file);
    if (!date) return {};
    const auto sys = std::chrono::file_clock::to_sys(*date);
    const std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &tt);
#else
    localtime_r(&tt, &tm);
#endif
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

std::filesystem::path DefaultDocumentsFolder() {
#ifdef _WIN32
    return std::filesystem::path("c:\\ksdoc");
#else
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / "ksdoc";
#endif
}

FileReader::FileReader(const fs::path& path) : path_(path) {
    SeriesFiles::Settle(path);
    struct stat st {};
    if (Cache().depth > 0) TakeReadAhead(path);
    if (Cache().depth > 0 && ::stat(path.c_str(), &st) == 0) {
        if ((whole_ = KeptBytes(path, st))) {
            size_ = static_cast<long long>(whole_->size);
            return;
        }
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw IoError("не удалось открыть файл"_cp, CpName(path));
    if (::fstat(fd_, &st) != 0) {
        ::close(fd_);
        throw IoError("ошибка чтения файла"_cp, CpName(path));
    }
    size_ = static_cast<long long>(st.st_size);
    if (Cache().depth == 0 || !S_ISREG(st.st_mode) || size_ > kKeptFileLimit) return;
    // Read whole, once, and kept for the steps that look at it again.
    auto bytes = std::make_shared<WholeFile>();
    bytes->Allocate(static_cast<std::size_t>(size_));
    if (ReadAt(0, bytes->Data(), bytes->size) != bytes->size) return;
    Kept() = KeptFile{path.native(), st, bytes};
    whole_ = std::move(bytes);
    ::close(fd_);
    fd_ = -1;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t FileReader::ReadAt(long long offset, char* out, std::size_t n) {
    if (whole_) {
        if (offset < 0 || offset >= size_) return 0;
        const std::size_t got = std::min<std::size_t>(n, static_cast<std::size_t>(size_ - offset));
        std::memcpy(out, whole_->Data() + offset, got);
        return got;
    }
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r =
            ::pread(fd_, out + got, n - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw IoError("ошибка чтения файла"_cp, CpName(path_));
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

}  // namespace ks
