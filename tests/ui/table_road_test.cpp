// The peak table from the main window on a copy of the shipped workplace:
// Enter on an opened chromatogram, the grid against "tabl.txt", a substance
// chosen by hand, "St" into the calibration, and a series of two files
// ending in the summary.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/numbers.h"
#include "core/files.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/peak_grid.h"
#include "ui/qt_text.h"
#include "ui/view_widget.h"
#include "ui/windows.h"
#include "ui/view_ui_fixture.h"

namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The demo calibration names a substance for every peak of the demo series,
// in order of retention.
const std::vector<const char*> kDemoSubstances = {"Метанол",    "Этанол", "Ацетон", "Изопропанол",
                                                  "Этилацетат", "Бензол", "Толуол"};

class TableRoadTest : public viewtest::MainWindowFixture {
  protected:
    void SetUp() override {
        const fs::path shipped = fs::path(KS600_SOURCE_DIR) / "workplace";
        if (!fs::is_regular_file(shipped / "SPACE" / "treat.dat"))
            GTEST_SKIP() << "no shipped workplace";
        MakeRoot("ks_table_");
        fs::copy(shipped, root_, fs::copy_options::recursive);
        MoveIn();

        CreateWindows([this](const QString&) -> std::optional<QStringList> { return choice_; });
        ASSERT_TRUE(Activate());
        ASSERT_TRUE(errors_.empty());
    }

    QString Demo(const char* name) const {
        return QString::fromStdString((root_ / "DATA" / "demo" / name).string());
    }
    void Open(const QStringList& files) {
        choice_ = files;
        Find("open")->trigger();
        ASSERT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    }
    void Enter() { QTest::keyClick(window_.get(), Qt::Key_Return); }

    ui::PeakGridPanel* Panel() const { return Find<ui::PeakGridPanel>("tablePanel"); }
    QTableWidget* Grid() const { return Find<QTableWidget>("peakGrid"); }
    QString Cell(int r, int c) const {
        const QTableWidgetItem* item = Grid()->item(r, c);
        return item ? item->text() : QString("<none>");
    }
    // Clicks a cell the way the user does: the panel first makes the grid
    // take input, then the cell.
    void ClickCell(int r, int c) {
        if (!Grid()->isEnabled()) QTest::mouseClick(Panel(), Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(Grid()->isEnabled());
        Grid()->scrollToItem(Grid()->item(r, c));
        const QRect cell = Grid()->visualItemRect(Grid()->item(r, c));
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void ChooseItem(const QString& name) {
        QListWidget* list = Panel()->SubstanceList();
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        list->scrollToItem(found.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.front()).center());
    }
    std::vector<std::string> TableFile() const { return ks::ReadLines(root_ / "tabl.txt"); }
    fs::path Calibration() const {
        return ks::CalibrationPath(*state_, state_->activeCalibrationName);
    }

    std::optional<QStringList> choice_;
};

TEST_F(TableRoadTest, EnterBuildsTheTableAndShowsItInTheGrid) {
    Open({Demo("H1A.hrm")});
    ASSERT_TRUE(Find("peakTable")->isVisible());
    EXPECT_EQ(Find("peakTable")->toolTip(), U("Таблица пиков (Enter)"));
    EXPECT_FALSE(Find<QSplitter>("tableSplitter")->handle(1)->isEnabled());
    Enter();
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    EXPECT_EQ(state_->helpContext, 16);

    // The grid says what "tabl.txt" says, in the grid's own N and C forms.
    const int n = state_->peaks.markCount;
    ASSERT_EQ(n, static_cast<int>(kDemoSubstances.size()));
    const auto lines = TableFile();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(n) + 4);
    ASSERT_EQ(Grid()->rowCount(), n + 1);
    const QStringList headings = {"N",      "t, min", "h, mV",   "b, s",        "K ass",
                                  "S,mV.s", "S, %",   "C, 1/ml", U("Вещество"), U("Статус")};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(Cell(0, c), headings[c]) << c;
    for (int i = 1; i <= n; ++i) {
        const std::string& l = lines[static_cast<std::size_t>(i) + 3];
        SCOPED_TRACE(l);
        EXPECT_EQ(Cell(i, 0), QString::number(i).rightJustified(4));
        const std::pair<int, int> fields[] = {{4, 8},  {13, 9}, {24, 5}, {29, 8},
                                              {38, 9}, {47, 8}, {56, 9}};
        for (int c = 1; c <= 7; ++c)
            EXPECT_EQ(ui::Cp(Cell(i, c)),
                      ks::Field(l, static_cast<std::size_t>(fields[c - 1].first),
                                static_cast<std::size_t>(fields[c - 1].second)))
                << c;
        EXPECT_EQ(Cell(i, 8).trimmed(), U(kDemoSubstances[static_cast<std::size_t>(i - 1)]));
        EXPECT_EQ(Cell(i, 9), U("Расчет"));
    }

    EXPECT_EQ(Panel()->Caption()->text(), U("Таблица пиков хроматограммы"));
    EXPECT_TRUE(Panel()->Label()->text().startsWith(U("demo\\H1A ")));
    EXPECT_EQ(Panel()->Label()->text().size(), 17);  // "demo\H1A HH:MM:SS"
    EXPECT_TRUE(Panel()->SendButton()->isVisible());
    EXPECT_EQ(Panel()->SendButton()->toolTip(), U("Обращение в градуировку"));
    EXPECT_EQ(Panel()->height(), 120);
    EXPECT_EQ(Grid()->height(), 120 - 32);
    EXPECT_TRUE(Find<QSplitter>("tableSplitter")->handle(1)->isEnabled());

    // The commands of a built table.
    EXPECT_FALSE(Find("editComment")->isEnabled());
    EXPECT_FALSE(Find("dosWin")->isEnabled());
    EXPECT_FALSE(Find("editMarking")->isEnabled());
    EXPECT_FALSE(Find("tuning")->isEnabled());
    EXPECT_FALSE(Find("overlay")->isVisible());
    EXPECT_FALSE(Find("subtract")->isVisible());
    // The table shows peak modelling in place of the overlay.
    EXPECT_TRUE(Find("peakModelling")->isVisible());

    // The grid takes input once its panel is clicked, and no longer after a
    // press in the view.
    EXPECT_FALSE(Grid()->isEnabled());
    QTest::mouseClick(Panel(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(Grid()->isEnabled());
    QTest::mousePress(Find<ui::ViewWidget>("view"), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(Grid()->isEnabled());

    // With the table shown, Enter is no longer the build: the file stays
    // as it was written.
    fs::remove(root_ / "tabl.txt");
    Enter();
    EXPECT_FALSE(fs::exists(root_ / "tabl.txt"));

    // Opening the file again restores the commands; the button rebuilds.
    Open({Demo("H1A.hrm")});
    EXPECT_TRUE(Find("editMarking")->isEnabled());
    EXPECT_TRUE(Find("overlay")->isVisible());
    EXPECT_FALSE(Find("peakModelling")->isVisible());
    Find("peakTable")->trigger();
    EXPECT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    EXPECT_EQ(TableFile(), lines);
}

TEST_F(TableRoadTest, AnotherFileOpenedEmptiesTheGrid) {
    Open({Demo("H1A.hrm")});
    Enter();
    ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    const int rows = Grid()->rowCount();
    ASSERT_GT(rows, 1);
    EXPECT_EQ(Find<QLabel>("statusMode")->text(), U("Таблица пиков"));

    // The same file opened again keeps its last table.
    Open({Demo("H1A.hrm")});
    EXPECT_EQ(Grid()->rowCount(), rows);

    // Another file: only the headings, no label, no "St".
    Open({Demo("H2A.hrm")});
    EXPECT_EQ(Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 8), U("Вещество"));
    EXPECT_EQ(Panel()->Caption()->text(), QString());
    EXPECT_EQ(Panel()->Label()->text(), QString());
    EXPECT_FALSE(Panel()->SendButton()->isVisible());
    EXPECT_EQ(Find<QLabel>("statusMode")->text(), U("Просмотр"));

    // Its own table fills the grid again.
    Enter();
    EXPECT_GT(Grid()->rowCount(), 1);
    EXPECT_TRUE(Panel()->Label()->text().startsWith(U("demo\\H2A ")));
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
}

TEST_F(TableRoadTest, SubstanceChosenInTheListRebuildsTheTable) {
    Open({Demo("H1A.hrm")});
    Enter();
    ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    QListWidget* list = Panel()->SubstanceList();

    ClickCell(2, 8);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 64);
    EXPECT_EQ(list->item(0)->text(), QString());
    // The demo's response table offers the names of its active block.
    for (std::size_t k = 0; k < kDemoSubstances.size(); ++k)
        EXPECT_EQ(list->item(static_cast<int>(k) + 1)->text(), U(kDemoSubstances[k]));
    EXPECT_EQ(list->item(8)->text(), QString());
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), U("Этанол"));

    // A click elsewhere in the grid puts the list away.
    ClickCell(2, 7);
    EXPECT_FALSE(list->isVisible());

    // The empty item leaves the row unidentified: blank C marks in grid and
    // file.
    ClickCell(2, 8);
    ChooseItem(QString());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(state_->peaks[2].substance, "?");
    EXPECT_EQ(Cell(2, 8).trimmed(), "?");
    EXPECT_EQ(Cell(2, 7), "    - ");
    EXPECT_EQ(ks::Field(TableFile().at(5), 56, 9), "       - ");

    // Naming it again gives it a concentration at once; the rebuilt grid
    // still takes clicks.
    EXPECT_TRUE(Grid()->isEnabled());
    ClickCell(2, 8);
    ChooseItem(U("Ацетон"));
    EXPECT_EQ(state_->peaks[2].substance, "Ацетон"_cp);
    EXPECT_EQ(Cell(2, 8).trimmed(), U("Ацетон"));
    EXPECT_NE(Cell(2, 7).trimmed(), "-");
    const std::string row = TableFile().at(5);
    EXPECT_EQ(ks::Trim(ks::FieldFrom(row, 69)), "Ацетон"_cp);
    EXPECT_EQ(ui::Cp(Cell(2, 7)), ks::Field(row, 56, 9));
    EXPECT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(TableRoadTest, StSendsTheRowsWithEmptiedStatusToTheCalibration) {
    Open({Demo("H1A.hrm")});
    Enter();
    ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    const fs::path grd = Calibration();
    const auto before = ks::ReadLines(grd);

    // No emptied status: a block with its header only.
    QTest::mouseClick(Panel()->SendButton(), Qt::LeftButton);
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    auto after = ks::ReadLines(grd);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_FALSE(fs::exists(fs::path(grd).replace_extension(".bak")));  // "St" makes no backup
    EXPECT_EQ(after.back(), "#");
    EXPECT_EQ(after[after.size() - 2].substr(0, 1), "#");

    // Rows 1 and 3 chosen, row 1 with a typed-in concentration.
    Grid()->item(1, 9)->setText("");
    Grid()->item(3, 9)->setText(" ");
    // The concentration typed into the cell: Enter ends the cell edit and
    // does not build the table again.
    ClickCell(1, 7);
    QTest::keyClick(Grid()->viewport(), Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    for (QChar ch : QString("12.5"))
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    fs::remove(root_ / "tabl.txt");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(1, 7) == QString("12.5"); }));
    EXPECT_FALSE(fs::exists(root_ / "tabl.txt"));
    const auto middle = after;
    QTest::mouseClick(Panel()->SendButton(), Qt::LeftButton);
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    after = ks::ReadLines(grd);
    ASSERT_EQ(after.size(), middle.size() + 3);
    const std::string first = after[after.size() - 3];
    const std::string third = after[after.size() - 2];
    EXPECT_EQ(ks::Trim(ks::FieldFrom(first, 48)), "Метанол"_cp);
    EXPECT_EQ(ks::Trim(ks::FieldFrom(third, 48)), "Ацетон"_cp);
    EXPECT_DOUBLE_EQ(ks::ReadReal(ks::Field(first, 23, 17)), 12.5);
    // The S cell as the response, scaled.
    const double response = ks::ReadReal(ui::Cp(Cell(1, 5))) * 6.404832;
    EXPECT_NEAR(ks::ReadReal(ks::Field(first, 6, 17)), response, response * 1e-7);
    EXPECT_EQ(after.back(), "#");

    // A calibration file gone meanwhile: the analyst is told which file, the
    // table stays as it is.
    fs::remove(grd);
    QTest::mouseClick(Panel()->SendButton(), Qt::LeftButton);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains(QString::fromStdString(grd.filename().string())))
        << errors_[0].toStdString();
    EXPECT_FALSE(fs::exists(grd));
    EXPECT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    EXPECT_EQ(Cell(1, 7), QString("12.5"));
}

TEST_F(TableRoadTest, SeriesOfTwoEndsInTheSummary) {
    Open({Demo("H1A.hrm"), Demo("H2A.hrm")});
    const std::string first = state_->currentFileName;
    Enter();
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    // The second file is open and waits for its own Enter.
    ASSERT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    EXPECT_NE(state_->currentFileName, first);
    EXPECT_TRUE(window_->windowTitle().endsWith(ui::Q(state_->currentFileName)));
    EXPECT_EQ(Grid()->rowCount(), 1);
    const int n1 = static_cast<int>(ks::ReadLines(root_ / "tabl.txt").size()) - 4;
    EXPECT_EQ(ks::ReadLines(root_ / "arc.txt").size(), static_cast<std::size_t>(n1) + 3);

    Enter();
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    EXPECT_EQ(state_->helpContext, 18);
    const int n2 = state_->peaks.markCount;
    const auto arc = ks::ReadLines(root_ / "arc.txt");
    ASSERT_EQ(arc.size(), static_cast<std::size_t>(n1 + n2) + 3);
    ASSERT_EQ(Grid()->rowCount(), n1 + n2 + 1);
    EXPECT_EQ(Panel()->Caption()->text(), U("Суммарная таблица пиков"));
    EXPECT_EQ(Panel()->Label()->text(), QString());
    EXPECT_FALSE(Panel()->SendButton()->isVisible());
    EXPECT_EQ(Grid()->item(1, 1)->background().color(), QColor(Qt::white));
    EXPECT_EQ(Cell(0, 8), U("Вещество"));
    for (int r = 1; r <= n1 + n2; ++r) {
        EXPECT_EQ(Cell(r, 0).trimmed().toInt(), r <= n1 ? r : r - n1) << r;
        EXPECT_EQ(ui::Cp(Cell(r, 1)), ks::Field(arc[static_cast<std::size_t>(r) + 2], 4, 8)) << r;
        EXPECT_EQ(Cell(r, 9), U("Расчет")) << r;
    }
    EXPECT_FALSE(Find("overlay")->isVisible());
    EXPECT_TRUE(Find("peakModelling")->isVisible());

    // The summary's rows are no peaks of the current file: no choice offered.
    ClickCell(1, 8);
    EXPECT_FALSE(Panel()->SubstanceList()->isVisible());
}

// The archive methods need "pics": without it the opening stops with the
// error the window's guard shows; an empty one is an archive without records.
TEST_F(TableRoadTest, ArchiveMethodsWithoutPicsShowTheErrorAndMarkNothing) {
    const fs::path pics = root_ / "SPACE" / "pics";
    for (ks::MarkingMethod method : {ks::MarkingMethod::Archive, ks::MarkingMethod::Combined}) {
        fs::remove(pics);
        errors_.clear();
        state_->params.markingMethod = method;
        state_->peaks.markCount = 0;
        choice_ = QStringList{Demo("H1A.hrm")};
        Find("open")->trigger();
        ASSERT_EQ(errors_.size(), 1u) << static_cast<int>(method);
        EXPECT_TRUE(errors_[0].contains(QString::fromStdString(pics.string())))
            << errors_[0].toStdString();
        EXPECT_FALSE(fs::exists(pics));

        ks::WriteBytes(pics, "");
        errors_.clear();
        Open({Demo("H1A.hrm")});
        EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
        // No record: "Архив" detects, "Комбин" marks nothing.
        EXPECT_EQ(state_->peaks.markCount, method == ks::MarkingMethod::Archive
                                               ? static_cast<int>(kDemoSubstances.size())
                                               : 0);
    }
}

}  // namespace
