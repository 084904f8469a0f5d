// The shipped list "workplace/ks.dat" must describe the shipped tree: a fresh
// copy of the workplace checks in order. When this fails after a change to
// workplace/, regenerate the list with scripts/make_ks_dat.sh.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "check_window.h"
#include "install_check.h"

namespace instcheck {
namespace {

TEST(ShippedList, FreshCopyOfTheWorkplaceIsInOrder) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(KS600_SOURCE_DIR) / "workplace";
    ASSERT_TRUE(fs::exists(source / "ks.dat")) << "workplace/ks.dat is missing";
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    const fs::path target = fs::path(copy.path().toStdString()) / "workplace";
    fs::copy(source, target, fs::copy_options::recursive);
    const QString start = QString::fromStdString(target.string());

    const CheckResult result = RunCheck(start);
    ASSERT_FALSE(result.Stopped()) << result.error.toStdString();
    EXPECT_FALSE(result.rows.empty());
    for (const CheckRow& row : result.rows) {
        EXPECT_TRUE(row.verdict.isEmpty())
            << (row.folder + QLatin1Char(' ') + row.name + QLatin1Char(' ') + row.verdict)
                   .toStdString()
            << " (run scripts/make_ks_dat.sh after changing workplace/)";
    }
    EXPECT_FALSE(result.mismatch);

    CheckWindow window(start, [](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Проверка файлов: порядок."));
}

}  // namespace
}  // namespace instcheck
