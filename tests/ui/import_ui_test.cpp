// "Импорт хроматограмм (AIA, CSV)" of the menu "Файл": the chosen files into
// the chosen series folder, the refusals shown at the end, Cancel at either
// choice writes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>

#include "core/cp1251.h"
#include "core/files.h"
#include "ui/main_window.h"
#include "ui/view_ui_fixture.h"

namespace {

namespace fs = std::filesystem;

// Replaces the window's two import choosers with lambdas that answer from files_ and folder_, so
// an import runs without opening a dialog.
class ImportUiTest : public viewtest::ViewUiTest {
  protected:
    void SetUp() override {
        ViewUiTest::SetUp();
        Start();
        // One column only, so the import refuses this file for lacking a time and signal pair.
        ks::WriteBytes(root_ / "one.csv", "1\r\n2\r\n");
        // The lambdas read the members when called, so a test can change the answers between two
        // triggers.
        window_->chooseImportFiles = [this]() -> std::optional<QStringList> { return files_; };
        window_->chooseImportSeries = [this](const QStringList& folders,
                                             const QString& current) -> std::optional<QString> {
            offered_ = folders;
            current_ = current;
            return folder_;
        };
    }
    static QString Aia(const char* name) {
        return Text(fs::path(KS600_SOURCE_DIR) / "tests" / "data" / "aia" / name);
    }

    // An empty optional stands for Cancel, and is the answer until a test sets one.
    std::optional<QStringList> files_;
    std::optional<QString> folder_;
    QStringList offered_;
    QString current_;
};

TEST_F(ImportUiTest, WritesTheChosenFilesIntoTheChosenFolderAndSaysWhatWasRefused) {
    // The refused file stands in the middle: the import must go on past it and number without a
    // gap, giving H1a and H2a but no H3a.
    files_ = QStringList{Aia("gc-solvents.cdf"), Text(root_ / "one.csv"), Aia("lc-uv-5hz.cdf")};
    folder_ = "imported";
    Find("importChromatograms")->trigger();
    EXPECT_EQ(offered_, QStringList{"S1"});
    EXPECT_EQ(current_, "S1");
    const fs::path series = root_ / "DATA" / "imported";
    EXPECT_TRUE(fs::exists(series / "H1a.hrm"));
    EXPECT_TRUE(fs::exists(series / "H1a.vnd"));
    EXPECT_TRUE(fs::exists(series / "H2a.hrm"));
    EXPECT_FALSE(fs::exists(series / "H3a.hrm"));
    // Stops the test here if nothing was said, since said[0] is read next.
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(ks::Utf8(prompts_.said[0].text),
              "Записано файлов: 2 в DATA\\imported\n"
              "one.csv: В файле нет двух числовых столбцов (время и сигнал)");
}

TEST_F(ImportUiTest, CancelAtEitherChoiceWritesNothing) {
    files_ = std::nullopt;
    // A valid folder, so only the cancelled file choice can prevent writing.
    folder_ = "S1";
    Find("importChromatograms")->trigger();
    files_ = QStringList{Aia("gc-solvents.cdf")};
    folder_ = std::nullopt;
    Find("importChromatograms")->trigger();
    EXPECT_TRUE(fs::is_empty(root_ / "DATA" / "S1"));
    EXPECT_TRUE(prompts_.said.empty());
}

}  // namespace
