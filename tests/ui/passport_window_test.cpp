/*
 * Drives the passport window twice over: alone, on a chromatogram loaded from a generated program
 * folder, and inside the main window on a copy of the shipped workplace. The fixture prepares one
 * work state, shares it with the window, and the tests click cells and read back the table, that
 * state, the scripted prompts and the files on disk. Window activation is the main trigger:
 * leaving a changed passport asks and saves, coming back reads the list files again. The tests
 * therefore wait for real activation at each switch, and the error sink is set before the windows
 * are made and cleared after they are gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <array>
#include <filesystem>
#include <random>
#include <vector>

#include "road/chromatogram_load.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "methods/passport.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/passport_window.h"
#include "ui/windows.h"
#include "support/hrm.h"
#include "support/words.h"

namespace fs = std::filesystem;

namespace {

// For text on the Qt side only; what goes to the program's files and prompts is CP1251 and is made
// with ks::Cp1251 or _cp.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A program folder with the passport's list files, "regn.txt" and H1A.hrm:
// 2.00 minutes at 12.5 Hz (1500 raw samples), no marks.
class PassportWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps runs going on at the same time out of each other's folder.
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("ks600_paspwin_" + std::to_string(rd()));
        fs::create_directories(root_ / "SPACE");
        fs::create_directories(root_ / "DATA" / "S1");
        List(root_ / "SPACE" / "detect", {"ДТП", "ПИД", "ЭЗД"});
        List(root_ / "SPACE" / "gas", {"Гелий", "Азот"});
        List(root_ / "SPACE" / "kolon", {"K1"});
        List(root_ / "SPACE" / "temp", {"Изотерма 100"});
        List(root_ / "SPACE" / "sm", {"Смесь 1"});
        std::vector<const char*> regn(17, "Строка");
        regn[1] = "Детектор";
        List(root_ / "regn.txt", regn);

        ks::Hrm hrm(12);
        hrm.header = {12, 1, 2, 1, 1, 30, 0, 0, 0, 0, 1, 0, 1, 4, 0, 0, 0, 2, 0, 0};
        for (int k = 0; k < 1500; ++k) hrm.samples.push_back(static_cast<std::int16_t>(k % 50));
        hrm.finalWord = 80;
        source_ = root_ / "DATA" / "S1" / "H1A.hrm";
        ks::WriteBytes(source_, hrm.Bytes());

        // ChromatogramLoad gets no path of its own, so the folder, the series and the current file
        // must stand in the state before the call.
        state_.programFolder = root_;
        state_.seriesFolder = "S1";
        state_.params.filterTimeConstant = 80;
        state_.currentFileName = ks::CpName(source_);
        ASSERT_TRUE(ks::ChromatogramLoad(state_, prompts_));
        state_.chromatogramLoaded = true;

        // Set before the window is made, so that errors from its construction and first activation
        // are collected too.
        ui::ErrorSink() = [this](const QString& m) { errors_ << m; };
        window_ = std::make_unique<ui::PassportWindow>(state_, prompts_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // The window reads its list files on activation, so the tests may look at the cells only
        // after this.
        Activate(window_.get());
        table_ = window_->findChild<QTableWidget*>("passport");
        choice_ = window_->findChild<QComboBox*>("choice");
        ASSERT_NE(table_, nullptr);
        ASSERT_NE(choice_, nullptr);
    }
    void TearDown() override {
        // The window goes first, while the state and the sink it uses still exist. The sink's
        // lambda holds this fixture and must not outlive it; the folder is removed last, when no
        // window is left to read it.
        window_.reset();
        ui::ErrorSink() = nullptr;
        fs::remove_all(root_);
    }

    static void List(const fs::path& file, const std::vector<const char*>& items) {
        std::vector<std::string> lines;
        for (const char* i : items) lines.push_back(ks::Cp1251(i));
        ks::WriteLines(file, lines);
    }
    static void Activate(QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Column 0 holds the captions, column 1 the values. The row must exist, as item() is null
    // outside the table, and the padding blanks are part of the text.
    QString Value(int row) const { return table_->item(row, 1)->text(); }
    // visualItemRect answers in viewport coordinates, and an item view takes its mouse events
    // there, so the press is sent to the viewport and not to the table.
    void Click(int row) {
        QTest::mouseClick(table_->viewport(), Qt::LeftButton, {},
                          table_->visualItemRect(table_->item(row, 1)).center());
    }
    // Leaves the passport window for another one.
    void Leave() {
        // The tests read prompts and files right after this call, so it must not return before the
        // other window is active.
        other_.show();
        Activate(&other_);
    }
    // Lists everything in the series and not just *.hrm, so a stray file of another kind would
    // also break the comparison.
    std::vector<std::string> SeriesFiles() const {
        return ks::ListFiles(root_ / "DATA" / "S1", "*.*");
    }

    fs::path root_, source_;
    ks::WorkState state_;
    ks::ScriptedPrompts prompts_;
    QStringList errors_;
    QWidget other_;
    // Declared after the state and the prompts it is given, so it is destroyed before them even if
    // TearDown does not run.
    std::unique_ptr<ui::PassportWindow> window_;
    // Both widgets are children of the window and dangle once window_ is reset.
    QTableWidget* table_ = nullptr;
    QComboBox* choice_ = nullptr;
};

TEST_F(PassportWindowTest, ShowsTheRowsAndChoosesFromTheLists) {
    EXPECT_EQ(window_->windowTitle(), U("Паспорт хроматограммы"));
    EXPECT_EQ(state_.helpContext, 13);
    EXPECT_EQ(table_->rowCount(), 17);
    EXPECT_EQ(table_->columnCount(), 2);
    EXPECT_EQ(table_->item(0, 0)->text(), U("Детектор"));
    // This caption is not in the fixture's "regn.txt", so it has to come from the window itself.
    EXPECT_EQ(table_->item(15, 0)->text(), U("Частота АЦП"));
    EXPECT_EQ(Value(0), U("ДТП"));
    EXPECT_EQ(Value(1), U("   2:1"));
    // 1500 samples / 12.5 Hz = 120 seconds = 2.00 minutes.
    EXPECT_EQ(Value(12), U(" 2.00"));
    EXPECT_EQ(Value(15), U("12.500"));
    EXPECT_FALSE(state_.passportChanged);

    // A list row: the drop-down list over the cell, with the current entry.
    Click(0);
    // The click alone counts as a change, before anything is chosen from the list.
    EXPECT_TRUE(state_.passportChanged);
    ASSERT_TRUE(choice_->isVisible());
    ASSERT_EQ(choice_->count(), 3);
    EXPECT_EQ(choice_->currentIndex(), 0);
    EXPECT_EQ(choice_->geometry(), table_->visualItemRect(table_->item(0, 1)));
    // Emitted by hand because Qt sends activated only for a user's choice, not for
    // setCurrentIndex. The list counts from 0 and the header from 1: entry 2 is stored as
    // detectorIndex 3.
    choice_->activated(2);
    EXPECT_EQ(Value(0), U("ЭЗД"));
    EXPECT_EQ(state_.header.detectorIndex, 3);
    EXPECT_FALSE(choice_->isVisible());

    // A text row hides the list; the caption column and rows 15-16 do not
    // mark the passport changed.
    Click(2);
    EXPECT_TRUE(choice_->isVisible());
    Click(5);
    EXPECT_FALSE(choice_->isVisible());
    // The clicks above raised the flag; without lowering it the check below could not tell what
    // these three clicks do.
    state_.passportChanged = false;
    Click(15);
    Click(16);
    QTest::mouseClick(table_->viewport(), Qt::LeftButton, {},
                      table_->visualItemRect(table_->item(3, 0)).center());
    EXPECT_FALSE(state_.passportChanged);
    EXPECT_FALSE(table_->item(16, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(table_->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table_->item(12, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(PassportWindowTest, LeavingAChangedPassportAsksAndSavesANewFile) {
    // Kept to prove that saving makes a new file and leaves the opened one byte for byte as it
    // was.
    const std::string before = ks::ReadBytes(source_);

    // Typing into the duration: what the editor holds on leaving is saved.
    Click(12);
    table_->editItem(table_->item(12, 1));
    auto* editor = qobject_cast<QLineEdit*>(table_->cellWidget(12, 1));
    ASSERT_NE(editor, nullptr);
    // Selected so that "1" replaces the old 2.00 instead of joining it. No Enter follows: the text
    // is still uncommitted when the window is left.
    editor->selectAll();
    QTest::keyClicks(editor, "1");
    // The answer must be queued before leaving, because the question is asked during the switch.
    prompts_.answers = {true};
    Leave();
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].kind, 'C');
    EXPECT_EQ(prompts_.said[0].text, "Файл изменен. Сохранить его?"_cp);
    const std::vector<std::string> saved = {"H1A.hrm", "H2a.hrm"};
    ASSERT_EQ(SeriesFiles(), saved);
    // One minute at 12.5 Hz: 750 samples.
    EXPECT_EQ(fs::file_size(root_ / "DATA" / "S1" / "H2a.hrm"), 2u * (20 + 750 + 1));
    EXPECT_EQ(ks::ReadBytes(source_), before);

    // Cancel saves nothing; an unchanged passport is not asked about.
    Activate(window_.get());
    prompts_.answers = {false};
    // The second question comes without another click: passportChanged is up here although the
    // file was just saved. The last round therefore needs it lowered by hand.
    Leave();
    EXPECT_EQ(prompts_.said.size(), 2u);
    EXPECT_EQ(SeriesFiles(), saved);
    state_.passportChanged = false;
    Activate(window_.get());
    Leave();
    EXPECT_EQ(prompts_.said.size(), 2u);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(PassportWindowTest, ModelPassportButtons) {
    auto* make = window_->findChild<QPushButton*>("makeModel");
    auto* apply = window_->findChild<QPushButton*>("applyModel");
    auto* help = window_->findChild<QPushButton*>("help");
    ASSERT_TRUE(make && apply && help);
    EXPECT_EQ(make->text(), U("Сделать образцовым"));
    EXPECT_EQ(apply->text(), U("Переписать по образцовому"));
    EXPECT_EQ(help->toolTip(), U("Подсказка"));

    // Without "paspo.txt" applying is an error and changes nothing.
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains("paspo.txt"));
    EXPECT_FALSE(state_.passportChanged);

    QTest::mouseClick(make, Qt::LeftButton);
    EXPECT_EQ(ks::ReadLines(root_ / "paspo.txt").at(1), "2:1");
    // Line i belongs to table row i, and list rows hold a number counted from 1: "2" in the first
    // line picks the second detector, "1" in the third the first gas. The values differ from the
    // loaded ones, so applying them shows.
    ks::WriteLines(root_ / "paspo.txt",
                   {"2", "3:4", "1", "1", "1", "7", "0", "0", "0", "0", "0", "1"});
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(state_.passportChanged);
    EXPECT_EQ(Value(0), U("ПИД"));
    EXPECT_EQ(Value(1), U("   3:4"));
    EXPECT_EQ(Value(2), U("Гелий"));
    EXPECT_EQ(Value(5), U("   7"));
    // Still the one error from the first try; the successful one adds none.
    EXPECT_EQ(errors_.size(), 1);
}

TEST_F(PassportWindowTest, MissingListFileIsReportedOnActivation) {
    Leave();
    // Removed while the window is inactive, so the next activation is the first to miss it.
    fs::remove(root_ / "SPACE" / "gas");
    Activate(window_.get());
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains("gas"));
    // The rows shown before stay.
    EXPECT_EQ(Value(0), U("ДТП"));
}

// The whole road on a copy of the shipped workplace: open, "Паспорт (T)",
// a change, back to the main window.
TEST(PassportRoad, KeyTShowsThePassportAndLeavingSavesAndReopens) {
    const fs::path shipped = fs::path(KS600_SOURCE_DIR) / "workplace";
    if (!fs::is_regular_file(shipped / "regn.txt")) GTEST_SKIP() << "no shipped workplace";
    std::random_device rd;
    const fs::path root = fs::temp_directory_path() / ("ks600_paspway_" + std::to_string(rd()));
    fs::create_directories(root / "home");
    // Copied because the road writes into the workplace: "pasp.txt" and a new chromatogram.
    fs::copy(shipped, root, fs::copy_options::recursive);
    // HOME and the current directory belong to the whole process, so the old values are kept for
    // the tests that run after this one.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString((root / "home").string()));
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(root.string()));
    QStringList errors;
    ui::ErrorSink() = [&](const QString& m) { errors << m; };
    {
        // This block ends the windows and the state before the sink is cleared and the copy
        // deleted.
        ks::WorkState state;
        ks::ScriptedPrompts prompts;
        ui::MainWindow main(state, prompts);
        auto windows = ui::CreateSecondaryWindows(state, prompts, &main);
        main.AttachWindows(windows.get());
        const fs::path series = root / "DATA" / "demo";
        // Stands in for the file dialog, which would wait for a user.
        main.chooseFiles = [&](const QString&) -> std::optional<QStringList> {
            return QStringList{QString::fromStdString((series / "H1A.hrm").string())};
        };
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        main.findChild<QAction*>("open")->trigger();
        ASSERT_TRUE(state.chromatogramLoaded);
        ASSERT_EQ(ks::ReadLines(root / "pasp.txt").size(), 17u);
        const auto regn = ks::ReadLines(root / "regn.txt");
        EXPECT_EQ(ks::ReadLines(root / "pasp.txt")[0].substr(0, regn[1].size()), regn[1]);

        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(&main, Qt::Key_T);
        auto* passport = windows->As<ui::PassportWindow>(ui::WindowId::Passport);
        ASSERT_NE(passport, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(passport));
        auto* table = passport->findChild<QTableWidget*>("passport");
        EXPECT_EQ(table->item(0, 0)->text(), ui::Q(regn[1]));
        EXPECT_EQ(table->item(12, 1)->text(), ui::Q(passport->Rows().values[12]));

        // A click on a value marks the passport changed; leaving asks, the
        // answer OK saves, and the main window opens the current file anew.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(5, 1)).center());
        ASSERT_TRUE(state.passportChanged);
        prompts.answers = {true};
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        // Waited for, not just checked, as the reopening that lowers the flag may end after the
        // activation is reported.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.passportChanged; }));
        ASSERT_FALSE(prompts.said.empty());
        EXPECT_EQ(prompts.said.back().text, ks::SavePassportQuestion());
        // The new file is already in the count: with one chromatogram before, two are listed now
        // and the name is "H2a.hrm".
        const std::string next =
            "H" + std::to_string(ks::ListFiles(series, "*.hrm").size()) + "a.hrm";
        EXPECT_TRUE(fs::is_regular_file(series / next)) << next;
        EXPECT_EQ(state.currentFileName, ks::CpName(series / "H1A.hrm"));
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        windows.reset();
    }
    ui::ErrorSink() = nullptr;
    // Left before the removal, since some systems refuse to delete the current directory.
    QDir::setCurrent(oldDir);
    qputenv("HOME", oldHome);
    fs::remove_all(root);
}

}  // namespace
