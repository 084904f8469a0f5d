// The results databases window offscreen: activation, adding, marking and
// leaving, creating a theme, the trend graph with its cursor, zoom and
// picture, and printing without a printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <ctime>
#include <memory>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "core/numbers.h"
#include "core/prompts.h"
#include "support/program_folder.h"
#include "ui/canvas_widget.h"
#include "ui/guard.h"
#include "ui/printing.h"
#include "ui/results_window.h"

namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The layout is by column: the number fills columns 1 to 3, blanks run to 55, the concentration
// takes 56 to 64 with four decimals, and the substance starts at 69. Moving any of these shifts
// the fields the window reads.
std::string TableRow(int n, double c, const std::string& substance) {
    std::string row = ks::RightAlign(ks::IntText(n), 3);
    row.resize(55, ' ');
    return row + ks::FixedText(c, 9, 4) + "    " + substance;
}

// The lines are kind, unit, start value, the substances, a ruler, then one record per result. A
// rises from 2.000 to 2.200 and 2.600 on days 0, 10 and 30, which is 100, 110 and 130 percent of
// its first value, so the graph test can expect an exact straight line.
const char* const kTheme =
    "0\r\ndays\r\n  0.0\r\nA\r\nB\r\n-------------------\r\n"
    "    3 01.03.2001 12:00   2.000   1.000\r\n"
    "    4 11.03.2001 12:00   2.200   1.000\r\n"
    "    5 31.03.2001 12:00   2.600   1.000\r\n";

class ResultsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink is global and the lambda holds this fixture, so TearDown has to clear it.
        ui::ErrorSink() = [this](const QString& m) { errors_.push_back(m); };
        state_ = std::make_unique<ks::WorkState>();
        state_->programFolder = folder_.Root();
        state_->documentsFolder = folder_.Root() / "ksdoc";
        fs::create_directories(state_->documentsFolder);
        // Set before activation, so that a test can see Leaving put it back.
        state_->helpContext = ks::help::kViewing;
        // The second line names the current theme, which makes Activated load "t.db".
        folder_.Put("SPACE/base.dat", "0\r\nt\r\ndays\r\n  0.0\r\n");
        folder_.Put("SPACE/t.db", kTheme);
        ks::Hrm hrm;
        hrm.comment = "проба"_cp;
        const fs::path p = folder_.PutHrm("DATA/S1/H12a.hrm", hrm);
        // Months count from 0 and years from 1900, so this is 2 April 2001, 12:00 local time. The
        // file time becomes the date of the added record; -1 lets mktime work out daylight saving.
        std::tm tm{};
        tm.tm_year = 101;
        tm.tm_mon = 3;
        tm.tm_mday = 2;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        fs::last_write_time(p, std::chrono::file_clock::from_sys(
                                   std::chrono::system_clock::from_time_t(std::mktime(&tm))));
        // Four heading lines come before the peaks. A and B belong to the theme, "?" is a peak
        // without a name, and C is a substance the theme lacks.
        folder_.PutLines("tabl.txt", {"Хроматограмма S1\\H12a.hrm"_cp, "---", "head", "---",
                                      TableRow(1, 2.4, "A"), TableRow(2, 9, "?"),
                                      TableRow(3, 1.1, "B"), TableRow(4, 3, "C")});
        window_ = std::make_unique<ui::ResultsWindow>(*state_, prompts_);
        window_->resize(800, 560);
        window_->show();
        window_->Activated();
    }
    // The window goes first, while the sink and errors_ it may still report to exist.
    void TearDown() override {
        window_.reset();
        ui::ErrorSink() = nullptr;
    }
    // Gives null for an unknown object name, and the tests click the result unchecked.
    QPushButton* Button(const char* name) {
        return window_->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // A cell without an item reads as empty text, the same as a blank one.
    QString Cell(int row, int col) {
        QTableWidgetItem* item = window_->grid()->item(row, col);
        return item ? item->text() : QString();
    }
    QString Label(const char* name) {
        auto* l = window_->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }
    // An index past the last message gives an empty string, so a missing prompt fails the
    // comparison instead of reading out of range.
    std::string Said(std::size_t k) {
        return k < prompts_.said.size() ? ks::Utf8(prompts_.said[k].text) : std::string();
    }

    // The window works on state_ and prompts_ themselves, not copies, so both must outlive it.
    ks::ProgramFolder folder_;
    std::unique_ptr<ks::WorkState> state_;
    ks::ScriptedPrompts prompts_;
    std::unique_ptr<ui::ResultsWindow> window_;
    std::vector<QString> errors_;
};

TEST_F(ResultsWindowTest, ActivationShowsTheThemeAndTheCurrentResult) {
    // The streamed part runs only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(state_->helpContext, ks::help::kResultsDatabases);
    EXPECT_EQ(Label("themeName"), "t");
    // One heading row and three records; the columns are the date, A and B.
    EXPECT_EQ(window_->grid()->rowCount(), 4);
    EXPECT_EQ(window_->grid()->columnCount(), 3);
    EXPECT_EQ(Cell(0, 1), "A");
    EXPECT_EQ(Cell(2, 0), "11.03.2001");
    EXPECT_EQ(Cell(3, 1), "   2.600");
    EXPECT_EQ(Label("comment"), U("проба"));
    for (const char* hint : {"Выбор темы (объекта наблюдения)", "Открытие новой темы", "Подсказка",
                             "Добабление текущего результата в таблицу активной темы",
                             "Удаление строки таблицы", "Печать таблицы или изображения"}) {
        bool found = false;
        for (auto* b : window_->findChildren<QPushButton*>()) found |= b->toolTip() == U(hint);
        EXPECT_TRUE(found) << hint;
    }
    window_->Leaving();
    EXPECT_EQ(state_->helpContext, ks::help::kViewing);
}

TEST_F(ResultsWindowTest, AddAppendsTheResultAndShowsTheMatches) {
    Button("addResult")->click();
    EXPECT_EQ(window_->commentLabel()->text(), U("Совпадений  2 из  2 веществ"));
    EXPECT_EQ(folder_.Read("SPACE/t.db"),
              std::string(kTheme) + "   12 02.04.2001 12:00   2.400   1.100\r\n");
    EXPECT_EQ(window_->grid()->rowCount(), 5);
    EXPECT_EQ(Cell(4, 0), "02.04.2001");
    EXPECT_TRUE(prompts_.said.empty());
}

TEST_F(ResultsWindowTest, ResultOffTheThemeIsRefusedAfterTheCount) {
    // Written after activation, so the click has to read the table afresh. B is in the theme, yet
    // with A missing the expected count is 0.
    folder_.PutLines("tabl.txt",
                     {"Хроматограмма S1\\H12a.hrm"_cp, "-", "h", "-", TableRow(1, 1.1, "B")});
    Button("addResult")->click();
    EXPECT_EQ(window_->commentLabel()->text(), U("Совпадений  0 из  2 веществ"));
    EXPECT_EQ(Said(0), "Объект не по теме");
    EXPECT_EQ(folder_.Read("SPACE/t.db"), kTheme);
}

// A mark is only a "DEL " prefix in the grid until Leaving. Rows 1 and 2 stay marked and row 3 is
// toggled back, so only record 5 survives. With no scripted answer the question counts as
// accepted.
TEST_F(ResultsWindowTest, MarkedRowsAreAskedAboutOnLeavingAndDropped) {
    window_->grid()->setCurrentCell(1, 0);
    Button("deleteRow")->click();
    EXPECT_EQ(Cell(1, 0), "DEL 01.03.2001");
    window_->ToggleRowCommand(3);
    window_->ToggleRowCommand(3);  // unmarked again
    window_->ToggleRowCommand(2);
    window_->Leaving();
    EXPECT_EQ(Said(0), "Файл темы изменен. Сохранить его?");
    EXPECT_EQ(folder_.Read("SPACE/t.db"),
              "0\r\ndays\r\n  0.0\r\nA\r\nB\r\n-------------------\r\n"
              "    5 31.03.2001 12:00   2.600   1.000\r\n");
    EXPECT_EQ(folder_.Read("SPACE/base.dat"), "0\r\nt\r\ndays\r\n  0.0\r\n");
}

TEST_F(ResultsWindowTest, CancelKeepsTheMarkedRowsInTheFile) {
    // The one scripted answer refuses the save, so the marks are lost and the file keeps its
    // bytes.
    prompts_.answers = {false};
    window_->ToggleRowCommand(1);
    window_->Leaving();
    EXPECT_EQ(folder_.Read("SPACE/t.db"), kTheme);
}

TEST_F(ResultsWindowTest, NewThemeFromTheCurrentTable) {
    Button("newTheme")->click();
    ASSERT_TRUE(window_->NewThemeShown());
    EXPECT_FALSE(window_->nextButton()->isEnabled());
    window_->ChooseKindCommand(0);
    EXPECT_EQ(window_->stepLabel()->text(), U("Отметьте двойным щелчком ненужные сторки"));
    // Four peaks give three candidates, A, B and C, because the unnamed "?" is left out.
    ASSERT_EQ(window_->candidates()->rowCount(), 3);
    window_->ToggleCandidateCommand(1);  // B
    EXPECT_EQ(window_->candidates()->item(1, 0)->text(), "DEL B");
    window_->nextButton()->click();
    EXPECT_EQ(window_->stepLabel()->text(), U("Назовите тему"));
    EXPECT_TRUE(window_->nameInput()->isVisible());
    window_->nameInput()->setText(U("вода"));
    window_->nextButton()->click();
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    // The current result becomes the first record, with four decimals here against three in an
    // added one; the fields stay eight wide.
    EXPECT_EQ(folder_.Read("SPACE/вода.db"),
              "0\r\ndays\r\n  0.0\r\nA\r\nC\r\n-------------------\r\n"
              "   12 02.04.2001 12:00  2.4000  3.0000\r\n");
    // The settings name the new theme at once, without waiting for Leaving.
    EXPECT_EQ(folder_.Read("SPACE/base.dat"), "0\r\nвода\r\ndays\r\n  0.0\r\n"_cp);
    EXPECT_FALSE(window_->NewThemeShown());
    EXPECT_EQ(Label("themeName"), U("вода"));
    EXPECT_EQ(Cell(0, 2), "C");

    // The same name again: told, nothing overwritten.
    const std::string created = folder_.Read("SPACE/вода.db");
    Button("newTheme")->click();
    window_->ChooseKindCommand(0);
    window_->NextCommand();
    window_->nameInput()->setText(U("вода"));
    window_->NextCommand();
    // Index 0 also shows that the first creation asked and told nothing.
    EXPECT_EQ(Said(0), "Тема вода уже имеется");
    EXPECT_EQ(folder_.Read("SPACE/вода.db"), created);
}

TEST_F(ResultsWindowTest, ChoosingAThemeOffersToSaveFirstThenLoadsIt) {
    folder_.Put("SPACE/u.db", "1\r\nh\r\n  0.0\r\nX\r\n-\r\n    1 01.03.2001 12:00   5.000\r\n");
    window_->ToggleRowCommand(1);
    // One refusal for the save question, then one file for the chooser; the prompts must come in
    // that order.
    prompts_.answers = {false};
    prompts_.files = {ks::CpName(folder_.Root() / "SPACE" / "u.db")};
    Button("chooseTheme")->click();
    EXPECT_EQ(Said(0), "Файл темы изменен. Сохранить его?");
    EXPECT_EQ(prompts_.said.at(1).kind, 'F');
    EXPECT_EQ(folder_.Read("SPACE/t.db"), kTheme);
    EXPECT_EQ(Label("themeName"), "u");
    EXPECT_EQ(window_->settings().kind, 1);
    EXPECT_EQ(Cell(0, 1), "X");
    EXPECT_EQ(window_->grid()->rowCount(), 2);
    window_->Leaving();
    // Leaving stores the theme's kind, unit and start value, with its name put in as the second
    // line.
    EXPECT_EQ(folder_.Read("SPACE/base.dat"), "1\r\nu\r\nh\r\n  0.0\r\n");
}

TEST_F(ResultsWindowTest, EscapeLeavesTheNewThemePanel) {
    window_->NewThemeCommand();
    ASSERT_TRUE(window_->NewThemeShown());
    // Keyboard focus needs an active window, so the test waits for activation before sending the
    // key.
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_->nameInput()->isVisible() ? static_cast<QWidget*>(window_->nameInput())
                                                      : window_->kindList(),
                    Qt::Key_Escape);
    EXPECT_FALSE(window_->NewThemeShown());
}

// Values are percentages of the first record, so the fit is 100 + 1 * t with r = 1. Day 10 reads
// 110 and falls on 11 March.
TEST_F(ResultsWindowTest, GraphOfTheChosenSubstanceWithFitAndCursor) {
    window_->grid()->setCurrentCell(1, 1);
    Button("graph")->click();
    ASSERT_TRUE(window_->GraphShown());
    EXPECT_EQ(Label("a"), "   1.00000");
    EXPECT_EQ(Label("b"), " 100.00000");
    EXPECT_EQ(Label("r"), "   1.00000");
    const ks::TrendScales* s = window_->scales();
    ASSERT_TRUE(s);
    // A press moves the cursor; the readouts follow it.
    const int column = s->PointX(10);
    QTest::mouseClick(window_->graph(), Qt::LeftButton, {}, QPoint(column, 100));
    EXPECT_EQ(window_->cursorColumn(), column);
    EXPECT_EQ(Label("time"), "    10.0");
    EXPECT_EQ(Label("content"), " 110.000");
    EXPECT_EQ(Label("date"), "11.3.2001");
    // Kept points: a maroon square round the green one.
    const QImage image = window_->graph()->LogicalImage();
    // One pixel above the centre is still green and two above is already the maroon frame.
    EXPECT_EQ(image.pixelColor(s->PointX(30), s->PointY(130) - 2), QColor(0x80, 0, 0));
    EXPECT_EQ(image.pixelColor(s->PointX(30), s->PointY(130) - 1), QColor(0, 0x80, 0));

    // Zoom on the last two thirds of the time range, then the whole again.
    Button("zoom")->click();
    // The drag spans the full height from day 10 to day 30. Two points remain, 110 and 130, so the
    // slope is still 20 / 20 = 1. The scales are fetched again after the release.
    QTest::mousePress(window_->graph(), Qt::LeftButton, {}, QPoint(s->PointX(10), s->area.top));
    QTest::mouseMove(window_->graph(), QPoint(s->PointX(30), s->area.bottom));
    QTest::mouseRelease(window_->graph(), Qt::LeftButton, {},
                        QPoint(s->PointX(30), s->area.bottom));
    ASSERT_TRUE(window_->scales());
    EXPECT_EQ(window_->scales()->xLow, 10);
    EXPECT_EQ(Label("a"), "   1.00000");
    Button("overview")->click();
    EXPECT_EQ(window_->scales()->xLow, 0);

    Button("savePicture")->click();
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    // The picture goes to the documents folder, while its running number is kept in "doc/npict"
    // under the program folder.
    EXPECT_TRUE(fs::is_regular_file(state_->documentsFolder / "1.gif"));
    EXPECT_EQ(folder_.Read("doc/npict"), "1\r\n");

    Button("back")->click();
    EXPECT_FALSE(window_->GraphShown());
}

// Each rewritten theme needs Activated to load it and a cell chosen again. A first value of 0
// can't serve as the 100 percent base, and a single record makes no trend.
TEST_F(ResultsWindowTest, GraphRefusals) {
    window_->grid()->setCurrentCell(1, 0);
    Button("graph")->click();  // the date column: nothing
    EXPECT_FALSE(window_->GraphShown());
    EXPECT_TRUE(prompts_.said.empty());
    folder_.Put("SPACE/t.db",
                "0\r\nd\r\n 0.0\r\nA\r\n-\r\n    1 01.03.2001 12:00   0.000\r\n"
                "    1 05.03.2001 12:00   1.000\r\n");
    window_->Activated();
    window_->grid()->setCurrentCell(1, 1);
    Button("graph")->click();
    EXPECT_EQ(Said(0), "Первое значение вещества равно 0: график не строится");
    folder_.Put("SPACE/t.db", "0\r\nd\r\n 0.0\r\nA\r\n-\r\n    1 01.03.2001 12:00   1.000\r\n");
    window_->Activated();
    window_->grid()->setCurrentCell(1, 1);
    Button("graph")->click();
    EXPECT_EQ(Said(1), "Мало точек");
    EXPECT_FALSE(window_->GraphShown());
}

TEST_F(ResultsWindowTest, PrintingWithoutAPrinterWritesPdfs) {
    ui::PrinterSeamsForTests().present = [] { return false; };
    Button("print")->click();
    EXPECT_TRUE(fs::is_regular_file(state_->documentsFolder / "theme.pdf"));
    window_->grid()->setCurrentCell(1, 1);
    Button("graph")->click();
    Button("print")->click();
    // The seams are global, so they are reset before the remaining checks to keep later tests
    // unaffected.
    ui::PrinterSeamsForTests() = {};
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_TRUE(fs::is_regular_file(state_->documentsFolder / "trend.pdf"));
    EXPECT_EQ(prompts_.said.size(), 2u);
}

// The failure goes to the error sink, not to a prompt, and the four rows loaded in SetUp remain.
TEST_F(ResultsWindowTest, MissingSettingsAreAnInputErrorAndTheTableStays) {
    fs::remove(folder_.Root() / "SPACE" / "base.dat");
    window_->Activated();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains("base.dat")) << errors_[0].toStdString();
    EXPECT_EQ(window_->grid()->rowCount(), 4);
}

}  // namespace
