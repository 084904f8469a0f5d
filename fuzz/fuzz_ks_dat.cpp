// Any bytes as the installed-files list "ks.dat": the checker reads it in a
// folder of its own and checks what it names there; folder lines, names and
// size texts of any form must neither crash it nor take it outside.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "install_check.h"

namespace {

const QString& Folder() {
    static const QString dir = [] {
        const auto d = std::filesystem::temp_directory_path() /
                       ("ks600_fuzz_ks_dat_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "SPACE");
        QFile f(QString::fromStdString((d / "SPACE" / "part").string()));
        if (f.open(QIODevice::WriteOnly)) f.write("grad\r\n");
        return QString::fromStdString(d.string());
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QFile list(Folder() + QStringLiteral("/ks.dat"));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    list.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    list.close();
    const instcheck::CheckResult result = instcheck::RunCheck(Folder());
    for (const auto& row : result.rows) (void)row.verdict.size();
    return 0;
}
