#include "core/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <fcntl.h>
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

fs::path Join(const fs::path& folder, std::string_view cp1251Name) {
    return folder / FsPath(cp1251Name);
}

std::vector<std::string> ReadLines(const fs::path& path) {
    auto lines = ReadLinesIfExists(path);
    if (!lines) throw IoError("не найден файл"_cp, CpName(path));
    return *lines;
}

std::optional<std::vector<std::string>> ReadLinesIfExists(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    return SplitLines(ReadBytes(path));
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

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    const std::string bytes = JoinLines(lines);
    fs::path scratch = path;
    scratch += ".tmp";
    WriteViaScratch(path, scratch, bytes);
}

void SetWriteFault(WriteFault fault) {
    Fault() = std::move(fault);
}

OutFile::OutFile(const fs::path& path, bool truncate) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | (truncate ? O_TRUNC : 0), 0644);
    if (fd_ < 0) throw IoError("не удалось создать файл"_cp, CpName(path));
}

OutFile::~OutFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutFile::Write(std::string_view bytes) {
    if (Fault() && !Fault()(path_, bytes.size()))
        throw IoError("ошибка записи файла"_cp, CpName(path_));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw IoError("ошибка записи файла"_cp, CpName(path_));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutFile::Close() {
    if (fd_ < 0) return;
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) throw IoError("ошибка записи файла"_cp, CpName(path_));
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    OutFile out(path);
    out.Write(bytes);
    out.Close();
}

void ReplaceWith(const fs::path& scratch, const fs::path& target) {
    std::error_code ec;
    fs::rename(scratch, target, ec);
    if (ec) throw IoError("не удалось заменить файл"_cp, CpName(target));
}

void WriteViaScratch(const fs::path& target, const fs::path& scratch, std::string_view bytes,
                     const std::optional<fs::path>& backup) {
    WriteBytes(scratch, bytes);
    if (backup) {
        std::error_code ec;
        if (fs::exists(target, ec)) {
            fs::rename(target, *backup, ec);
            if (ec) throw IoError("не удалось переименовать файл"_cp, CpName(target));
        }
    }
    ReplaceWith(scratch, target);
}

std::optional<FileTime> FileDate(const fs::path& path) {
    std::error_code ec;
    auto t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
}

bool FileDateRestore(const fs::path& path, FileTime time) {
    std::error_code ec;
    fs::last_write_time(path, time, ec);
    return !ec;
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
    fd_ = ::open(path.c_str(), O_RDONLY);
    if (fd_ < 0) throw IoError("не удалось открыть файл"_cp, CpName(path));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        ::close(fd_);
        throw IoError("ошибка чтения файла"_cp, CpName(path));
    }
    size_ = static_cast<long long>(st.st_size);
}

FileReader::~FileReader() {
    ::close(fd_);
}

std::size_t FileReader::ReadAt(long long offset, char* out, std::size_t n) {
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
