#include "install_check.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "cp1251_text.h"

namespace instcheck {

namespace {

constexpr qsizetype kLineBuffer = 127;   // characters kept of each list line
constexpr qsizetype kEntryMinimum = 23;  // an entry line holds the condition at 23
constexpr qsizetype kFolderShown = 16;   // characters of a folder line shown
constexpr qsizetype kSizeFrom = 13;      // size characters 14 .. 21, 0-based
constexpr qsizetype kSizeWidth = 8;
constexpr qsizetype kConditionAt = 22;

QString IoMessage(const QString& action, const QString& what) {
    return QString::fromUtf8("Ошибка ввода-вывода. ") + action + QStringLiteral(": ") + what;
}

// The failure that stops the check; its message goes to the standard box.
struct Stop {
    QString message;
};

// Splits a path of the list ("SPACE\sub", "name") into its parts. Empty when
// the path would lead out of the start folder: a ".." part, a drive or a
// share ("c:", "\\server"), or a root of its own.
std::optional<QStringList> InsideParts(const QString& path) {
    if (path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'))) return {};
    QStringList parts;
    QString unified = path;
    unified.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString& part : unified.split(QLatin1Char('\\'))) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        if (part == QLatin1String("..") || part.contains(QLatin1Char(':'))) return {};
        parts.append(part);
    }
    return parts;
}

// The list was written for a file system that ignores case: a part that is not
// found as written is looked up without regard to case. Each folder is listed
// once for the whole check, however many of its names are looked up so.
class Resolver {
  public:
    QString Resolve(QString folder, const QStringList& parts) {
        for (const QString& part : parts) {
            QString next = folder + QLatin1Char('/') + part;
            if (!QFileInfo::exists(next)) {
                const auto& names = NamesIn(folder);
                const auto found = names.find(part.toCaseFolded());
                if (found != names.end()) next = folder + QLatin1Char('/') + found->second;
            }
            folder = next;
        }
        return folder;
    }

  private:
    // The folder's names by their case-folded form; of names alike but for
    // case, the first in name order.
    const std::map<QString, QString>& NamesIn(const QString& folder) {
        auto it = listings_.find(folder);
        if (it != listings_.end()) return it->second;
        std::map<QString, QString> names;
        for (const QString& name : QDir(folder).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
            names.emplace(name.toCaseFolded(), name);
        return listings_.emplace(folder, std::move(names)).first->second;
    }

    std::map<QString, std::map<QString, QString>> listings_;
};

// The expected size: the digits after the leading blanks; anything else (or
// nothing at all) cannot be read.
std::optional<qint64> ReadSize(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return {};
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return {};
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::vector<QByteArray> ReadList(const QString& path) {
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!info.exists()) throw Stop{IoMessage(QString::fromUtf8("не найден файл"), shown)};
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw Stop{IoMessage(QString::fromUtf8("не удалось открыть файл"), shown)};
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Stop{IoMessage(QString::fromUtf8("ошибка чтения файла"), shown)};
    std::vector<QByteArray> lines;
    qsizetype from = 0;
    while (from < all.size()) {
        qsizetype end = all.indexOf('\n', from);
        if (end < 0) end = all.size();
        QByteArray line = all.mid(from, end - from);
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back(line.left(kLineBuffer));
        from = end + 1;
    }
    return lines;
}

class Checker {
  public:
    explicit Checker(const QString& startFolder)
        : start_(QDir(startFolder).absolutePath()), current_(start_) {}

    void Run(CheckResult& result) {
        for (const QByteArray& line :
             ReadList(resolver_.Resolve(start_, {QStringLiteral("ks.dat")}))) {
            if (line.startsWith('\\'))
                EnterFolder(line);
            else if (line.size() >= kEntryMinimum)
                result.rows.push_back(Entry(line, result));
        }
    }

  private:
    void EnterFolder(const QByteArray& line) {
        QByteArray path = line.mid(1);
        // Windows drops trailing blanks of a path; so does the list's reader.
        while (path.endsWith(' ')) path.chop(1);
        const QString shown = DecodeCp1251(line.left(kFolderShown));
        const auto parts = InsideParts(DecodeCp1251(path));
        if (!parts) throw Stop{IoMessage(QString::fromUtf8("папка вне каталога установки"), shown)};
        const QString folder = resolver_.Resolve(start_, *parts);
        const QFileInfo info(folder);
        if (!info.isDir() || !info.isExecutable())
            throw Stop{IoMessage(QString::fromUtf8("не удалось перейти в папку"),
                                 QDir::toNativeSeparators(folder))};
        current_ = folder;
        folderText_ = shown;
    }

    CheckRow Entry(const QByteArray& line, CheckResult& result) {
        CheckRow row;
        // A name needs a space before the condition column; without one it is
        // empty, and an empty name is never found.
        const qsizetype space = line.left(kConditionAt).indexOf(' ');
        const QByteArray name = space < 0 ? QByteArray() : line.left(space);
        const QByteArray sizeText = line.mid(kSizeFrom, kSizeWidth);
        row.folder = folderText_;
        row.name = DecodeCp1251(name);
        row.expected = DecodeCp1251(sizeText);

        const auto parts = InsideParts(row.name);
        if (!parts)
            throw Stop{IoMessage(QString::fromUtf8("файл вне каталога установки"), row.name)};
        const QString path = resolver_.Resolve(current_, *parts);
        // Only a regular file counts: a folder or a device of that name is not the file.
        QFile file(path);
        if (parts->isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            row.verdict = VerdictMissing();
            result.mismatch = true;
            return row;
        }
        std::error_code ec;
        const auto size =
            std::filesystem::file_size(std::filesystem::path(path.toStdU16String()), ec);
        file.close();
        if (ec) {
            result.rows.push_back(row);  // the row stays visible up to where it failed
            throw Stop{IoMessage(QString::fromUtf8("не удалось определить размер файла"),
                                 QDir::toNativeSeparators(path))};
        }
        const auto actual = static_cast<qint64>(size);
        row.actual = QString::number(actual);
        const char condition = line[kConditionAt];
        row.condition = condition == '1' ? QStringLiteral("=") : QStringLiteral(">=");

        if (condition != '1' && condition != '0') return row;
        const auto expected = ReadSize(sizeText);
        if (!expected) {
            row.verdict = VerdictUnreadableSize();
            result.mismatch = true;
        } else if (condition == '1') {
            if (actual > *expected)
                row.verdict = VerdictLarger();
            else if (actual < *expected)
                row.verdict = VerdictSmaller();
            if (actual != *expected) result.mismatch = true;
        } else if (actual < *expected) {
            row.verdict = VerdictSmaller();
            result.mismatch = true;
        }
        return row;
    }

    Resolver resolver_;
    QString start_;
    QString current_;
    QString folderText_;
};

}  // namespace

QString VerdictMissing() {
    return QString::fromUtf8("Отсутствует");
}
QString VerdictLarger() {
    return QString::fromUtf8("Больше");
}
QString VerdictSmaller() {
    return QString::fromUtf8("Меньше");
}
QString VerdictUnreadableSize() {
    return QString::fromUtf8("Не число");
}

CheckResult RunCheck(const QString& startFolder) {
    CheckResult result;
    try {
        Checker(startFolder).Run(result);
    } catch (const Stop& stop) {
        result.error = stop.message;
    }
    return result;
}

}  // namespace instcheck
