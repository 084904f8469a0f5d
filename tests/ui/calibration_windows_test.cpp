/*
 * Drives the calibration archive and calibration graphs windows through their real widgets and
 * checks them against small files laid out by hand. Input goes into a scratch program folder and a
 * work state points at it before a window is built, shown and activated. The tests then find child
 * widgets by object name, click or type, and compare cell texts, labels and file bytes. Scripted
 * prompts take the place of the dialogs: answers are set before the action that asks, and the
 * questions are read back afterwards. Errors a window reports are gathered in a list of the
 * fixture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "core/numbers.h"
#include "core/prompts.h"
#include "support/program_folder.h"
#include "ui/calibration_archive_window.h"
#include "ui/calibration_graphs_window.h"
#include "ui/canvas_widget.h"
#include "ui/guard.h"
#include "ui/printing.h"

namespace {

namespace fs = std::filesystem;

// Widget texts are compared as QString made from UTF-8 literals, while file lines and prompt texts
// are compared as `_cp` strings; the two kinds are not interchangeable.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Headers and entries as "St" writes them, worked by hand from the layouts:
// block 1 under conditions "ДТП"/"Смесь 1", block 2 (the one of "stt.dat")
// under "ПИД"/"Смесь 2" with a response of more digits than the grid shows.
const std::string kH1 = "# 1 1  1   1  10   2  30  40  50  60   0   0   1 1.2E+0000 4 1    2";
// The first number picks the line of SPACE/detect and the one before the exponent field the line
// of SPACE/sm, both counted from 1: here 2 and 2. SetUp writes this same header to stt.dat, and
// that is what makes its block the active one.
const std::string kH2 = "# 2 1  1   1  10   2  30  40  50  60   0   0   2 2.0E+0000 4 1    2";
// The time is in seconds while the grid shows minutes, so 120 reads as 2.00. After it come the
// area 100, the concentration 2 and, joined to 0.00 without a space, the name.
const std::string kE1 = "  120 1.00000000E+0002 2.00000000E+0000 1  0.00Метан"_cp;
const std::string kE2 = "  240 5.00000000E+0001 2.00000000E+0000 1  0.00Этан"_cp;
// The closing minus marks a row that is switched off. The grid shows this area as 1234.5679, four
// decimals only.
const std::string kE3 = "   60 1.23456789E+0003 2.50000000E-0001 1  0.00Метан-"_cp;

// Holds one archive window and pointers to its three tables. The tables belong to the window, so
// the pointers can be used only between Open and TearDown. Folder, state and prompts are declared
// before the window and so outlive it.
class CalibrationArchiveTest : public ::testing::Test {
  protected:
    // Prepares everything but the calibration file and the window, which differ by test and are
    // left to Open. The help context starts at 3, a value of the test's own, so that closing the
    // window can be seen to put it back.
    void SetUp() override {
        folder_.PutLines("SPACE/detect", {"ДТП"_cp, "ПИД"_cp});
        folder_.PutLines("SPACE/gas", {"Гелий"_cp});
        folder_.PutLines("SPACE/kolon", {"K1"});
        folder_.PutLines("SPACE/temp", {"Изотерма 100"_cp});
        folder_.PutLines("SPACE/sm", {"Смесь 1"_cp, "Смесь 2"_cp});
        // The second line of regn.txt is the caption of the first attribute row. The other sixteen
        // lines are filler.
        std::vector<std::string> regn(17, "Строка"_cp);
        regn[1] = "Детектор"_cp;
        folder_.PutLines("regn.txt", regn);
        folder_.PutLines("SPACE/stt.dat", {kH2});
        state_.programFolder = folder_.Root();
        state_.activeCalibrationName = "gaz1";
        state_.helpContext = 3;
        // The sink lives outside the fixture and the lambda keeps `this`, so TearDown has to clear
        // it before the object goes.
        ui::ErrorSink() = [this](const QString& m) { errors_ << m; };
    }
    // The window is destroyed first, while the sink and errors_ still exist, so an error raised on
    // the way out is still gathered. Left to member order, errors_ would be destroyed before
    // window_.
    void TearDown() override {
        window_.reset();
        ui::ErrorSink() = nullptr;
    }
    // Writes the lines to the file that activeCalibrationName points to and keeps the same bytes
    // in original_, to compare with the file or its backup later. The file is put in place before
    // the window is built, because the tests expect its blocks in the tables as soon as Open
    // returns.
    void Open(const std::vector<std::string>& lines) {
        original_ = ks::JoinLines(lines);
        folder_.Put("SPACE/gaz1.grd", original_);
        window_ = std::make_unique<ui::CalibrationArchiveWindow>(state_, prompts_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::setActiveWindow(window_.get());
        // Activation may arrive only after events have been processed. Without the wait a late one
        // could fall among the edits of the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window_.get(); }));
        blocks_ = window_->findChild<QTableWidget*>("blocks");
        entries_ = window_->findChild<QTableWidget*>("entries");
        attributes_ = window_->findChild<QTableWidget*>("attributes");
        // findChild gives null when no child has that name and type, so the pointers are checked
        // before a test uses them.
        ASSERT_TRUE(blocks_ && entries_ && attributes_);
    }
    QPushButton* Button(const char* name) { return window_->findChild<QPushButton*>(name); }
    QString Cell(int row, int column) {
        auto* item = entries_->item(row, column);
        return item ? item->text() : QString("<none>");
    }
    // Chooses a block by a mouse click, the way a user does. visualItemRect answers in viewport
    // coordinates, so the click goes to the viewport and not to the table around it.
    void ClickBlock(int row) {
        const QRect r = blocks_->visualItemRect(blocks_->item(row, 0));
        QTest::mouseClick(blocks_->viewport(), Qt::LeftButton, {}, r.center());
    }
    std::string File() { return folder_.Read("SPACE/gaz1.grd"); }
    std::string Backup() { return folder_.Read("SPACE/gaz1.bak"); }

    ks::ProgramFolder folder_;
    ks::WorkState state_;
    ks::ScriptedPrompts prompts_;
    std::unique_ptr<ui::CalibrationArchiveWindow> window_;
    QTableWidget* blocks_ = nullptr;
    QTableWidget* entries_ = nullptr;
    QTableWidget* attributes_ = nullptr;
    QStringList errors_;
    std::string original_;
};

// On opening, the first block is shown even though the second is the active one, and the first
// entry is the standard row ("St") without being chosen.
TEST_F(CalibrationArchiveTest, ShowsTheBlocksTheFirstBlockAndItsConditions) {
    Open({kH1, kE1, kE2, kH2, kE3, "#"});
    EXPECT_EQ(window_->windowTitle(), U("Архив градуировок. Активный файл gaz1"));
    EXPECT_EQ(state_.helpContext, ks::help::kCalibrationArchive);
    ASSERT_EQ(blocks_->rowCount(), 2);
    EXPECT_EQ(blocks_->item(0, 0)->text(), U("Смесь 1"));
    EXPECT_EQ(blocks_->item(0, 1)->text(), "");
    EXPECT_EQ(blocks_->item(1, 1)->text(), U("Активна"));
    ASSERT_EQ(entries_->rowCount(), 2);
    EXPECT_EQ(entries_->horizontalHeaderItem(1)->text(), U("S,мВ.с"));
    EXPECT_EQ(entries_->columnWidth(1), 86);
    // The numbers are padded on the left to 7, 16 and 12 characters, with 2, 4 and 3 decimals; the
    // spaces are part of the expected text.
    EXPECT_EQ(Cell(0, 0), "   2.00");
    EXPECT_EQ(Cell(0, 1), "        100.0000");
    EXPECT_EQ(Cell(0, 2), "       2.000");
    EXPECT_EQ(Cell(0, 3), U("Метан"));
    EXPECT_EQ(Cell(0, 4), "St");
    EXPECT_EQ(attributes_->item(0, 0)->text(), U("Детектор"));
    EXPECT_EQ(attributes_->item(0, 1)->text(), U("ДТП"));
    EXPECT_EQ(attributes_->item(10, 1)->text(), U("Смесь 1"));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("; ").toStdString();
}

// Edited, switched off, a row deleted and one added, saved through the
// question of "K"; the file is what the rows say, the other block byte for
// byte, the old file the ".bak"; "Возврат" then shows the file as saved.
TEST_F(CalibrationArchiveTest, EditSwitchOffDeleteSaveAndReopen) {
    Open({kH1, kE1, kE2, kH2, kE3, "#"});
    entries_->item(0, 2)->setText("0.75");
    entries_->setCurrentCell(1, 0);
    Button("switchOff")->click();
    EXPECT_EQ(Cell(1, 4), U("Выкл"));
    // The new row lands last, at index 2, so the deletion below marks that row and not one of the
    // old ones. A deleted row stays in the table with "Del" until the file is saved.
    Button("insertRow")->click();
    ASSERT_EQ(entries_->rowCount(), 3);
    entries_->setCurrentCell(2, 0);
    Button("deleteRow")->click();
    EXPECT_EQ(Cell(2, 4), "Del");
    EXPECT_TRUE(window_->Modified());

    // The question is asked while the click is being handled, so its answer has to be there
    // beforehand.
    prompts_.answers = {true};
    Button("coefficients")->click();
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.back().text, "Файл изменен. Сохранить его?"_cp);
    // In the first line only the concentration differs, switching off adds a minus to the second
    // line, and the deleted row has no line at all.
    EXPECT_EQ(File(), ks::JoinLines({kH1, "  120 1.00000000E+0002 7.50000000E-0001 1  0.00Метан"_cp,
                                     kE2 + "-", kH2, kE3, "#"}));
    EXPECT_EQ(Backup(), original_);

    // The K view of the saved block: 0.75/100 against 2/50.
    EXPECT_EQ(entries_->horizontalHeaderItem(1)->text(), U("           K"));
    EXPECT_EQ(entries_->horizontalHeaderItem(2)->text(), "");
    // K is C/S of a row divided by C/S of the standard row. The standard row gives 1 by itself,
    // and the second gives 0.04 / 0.0075 = 5.33333 although it is switched off.
    EXPECT_EQ(Cell(0, 1), "         1.00000");
    EXPECT_EQ(Cell(1, 1), "         5.33333");
    EXPECT_EQ(Cell(0, 2), "");
    EXPECT_TRUE(window_->findChild<QWidget*>("commandRow")->isHidden());
    EXPECT_FALSE(Button("back")->isHidden());

    Button("back")->click();
    EXPECT_EQ(entries_->horizontalHeaderItem(1)->text(), U("S,мВ.с"));
    EXPECT_EQ(entries_->horizontalHeaderItem(2)->text(), U("C,1/мл"));
    EXPECT_FALSE(window_->findChild<QWidget*>("commandRow")->isHidden());
    EXPECT_TRUE(Button("back")->isHidden());
    // Two rows and not three: the rows come from the saved file, where the deleted one was left
    // out.
    ASSERT_EQ(entries_->rowCount(), 2);
    EXPECT_EQ(Cell(0, 2), "       0.750");
    EXPECT_EQ(Cell(1, 4), U("Выкл"));
    EXPECT_FALSE(window_->Modified());
}

// With nothing changed the K view opens without a question, and neither the file is rewritten nor
// a backup made. The second row gives (2 / 50) / (2 / 100) = 2.
TEST_F(CalibrationArchiveTest, CoefficientsAgainstTheStandardRowWithoutChanges) {
    Open({kH1, kE1, kE2, "#"});
    Button("coefficients")->click();
    EXPECT_TRUE(prompts_.said.empty());
    EXPECT_EQ(Cell(0, 1), "         1.00000");
    EXPECT_EQ(Cell(1, 1), "         2.00000");
    Button("back")->click();
    EXPECT_EQ(File(), original_);
    EXPECT_FALSE(fs::exists(folder_.Space() / "gaz1.bak"));
}

// The first block is the one shown on opening, so it is the one deleted. Until the window closes
// it is only marked; saving then drops its header together with both its entries.
TEST_F(CalibrationArchiveTest, DeletedBlockIsLeftOutOnClosing) {
    Open({kH1, kE1, kE2, kH2, kE3, "#"});
    Button("deleteBlock")->click();
    EXPECT_EQ(blocks_->item(0, 1)->text(), "Del");
    prompts_.answers = {true};
    window_->close();
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.back().text, "Файл градуировок изменен. Сохранить его?"_cp);
    EXPECT_EQ(File(), ks::JoinLines({kH2, kE3, "#"}));
    EXPECT_EQ(Backup(), original_);
    EXPECT_EQ(state_.helpContext, 3);
}

// Block 2 holds a response of more digits than its grid shows: chosen and
// left alone, it goes back as it was while block 1 is saved.
TEST_F(CalibrationArchiveTest, ABlockChosenAndLeftUnchangedIsWrittenBackByteForByte) {
    Open({kH1, kE1, kE2, kH2, kE3, "#"});
    ClickBlock(1);
    EXPECT_EQ(Cell(0, 1), "       1234.5679");
    EXPECT_EQ(Cell(0, 4), U("St Выкл"));
    ClickBlock(0);
    EXPECT_TRUE(prompts_.said.empty());
    entries_->setCurrentCell(0, 0);
    Button("switchOff")->click();
    prompts_.answers = {true};
    window_->close();
    // Only the minus after the first entry is new. Had block 2 been rebuilt from the grid,
    // 1234.5679 would have turned its area into 1.23456790E+0003.
    EXPECT_EQ(File(), ks::JoinLines({kH1, kE1 + "-", kE2, kH2, kE3, "#"}));
}

// The total is shared out in proportion to the areas. They are 1, 2 and 2, together 5, so a total
// of 10 gives 10 * 1 / 5 = 2 and twice 10 * 2 / 5 = 4. A total of 0 is not accepted and the field
// stays open.
TEST_F(CalibrationArchiveTest, ProportionalConcentrationsFromATotal) {
    Open({kH1, "   60 1.00000000E+0000 0.00000000E+0000 1  0.00A",
          "  120 2.00000000E+0000 0.00000000E+0000 1  0.00B",
          "  180 2.00000000E+0000 0.00000000E+0000 1  0.00C", "#"});
    Button("proportional")->click();
    auto* input = window_->findChild<QLineEdit*>("input");
    ASSERT_TRUE(input && input->isVisible());
    EXPECT_EQ(input->toolTip(), U("суммарную концентрацию"));
    input->setText("0");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(input->isVisible());
    input->setText("10");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_FALSE(input->isVisible());
    // The one input field serves several commands and its tooltip names the number wanted; once
    // the total is taken, the wording for a coefficient is back.
    EXPECT_EQ(input->toolTip(), U("значение коэффициента"));
    EXPECT_EQ(Cell(0, 2), "       2.000");
    EXPECT_EQ(Cell(1, 2), "       4.000");
    EXPECT_EQ(Cell(2, 2), "       4.000");
}

// Moving the standard mark takes it off the old row, so there is one standard row at a time, and
// it does not count as a change to be saved.
TEST_F(CalibrationArchiveTest, DoubleClickMovesTheStandardRow) {
    Open({kH1, kE1, kE2, "#"});
    const QRect r = entries_->visualItemRect(entries_->item(1, 4));
    // The item view takes a double click only on the cell pressed before.
    QTest::mousePress(entries_->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(entries_->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(Cell(1, 4), "St");
    EXPECT_EQ(Cell(0, 4), "");
    EXPECT_FALSE(window_->Modified());
}

// The active name is the chosen file's name without folder and extension. The block is active
// because its header equals the one in stt.dat, although gaz1 was the active file when that was
// written.
TEST_F(CalibrationArchiveTest, AnotherFileChosenBecomesTheActiveOne) {
    Open({kH1, kE1, "#"});
    folder_.PutLines("SPACE/zola.grd", {kH2, kE3, "#"});
    prompts_.files = {ks::CpName(folder_.Space() / "zola.grd")};
    Button("chooseFile")->click();
    EXPECT_EQ(state_.activeCalibrationName, "zola");
    EXPECT_EQ(window_->windowTitle(), U("Архив градуировок. Активный файл zola"));
    ASSERT_EQ(blocks_->rowCount(), 1);
    EXPECT_EQ(blocks_->item(0, 1)->text(), U("Активна"));
}

// A condition chosen from its list and a number typed: the block's header
// is made from the lines of the lists, the scale fields kept.
TEST_F(CalibrationArchiveTest, ConditionsChosenFromTheListsRewriteTheHeader) {
    Open({kH1, kE1, kH2, kE3, "#"});
    auto* choice = window_->findChild<QComboBox*>("choice");
    const QRect cell = attributes_->visualItemRect(attributes_->item(0, 1));
    QTest::mouseClick(attributes_->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(choice->isVisible());
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->currentText(), U("ДТП"));
    // The signal is emitted directly, which spares the test the popup list. Index 1 is the second
    // line of SPACE/detect, so the first number of the header goes from 1 to 2.
    emit choice->activated(1);
    EXPECT_FALSE(choice->isVisible());
    EXPECT_EQ(attributes_->item(0, 1)->text(), U("ПИД"));
    // Attribute row 5, counted from 0, is the sixth number of the header, which goes from 2 to 7.
    attributes_->item(5, 1)->setText("7");
    EXPECT_TRUE(window_->Modified());
    prompts_.answers = {true};
    window_->close();
    EXPECT_EQ(File(),
              ks::JoinLines({"# 2 1  1   1  10   7  30  40  50  60   0   0   1 1.2E+0000 4 1    2",
                             kE1, kH2, kE3, "#"}));
}

// "S*" scales the row chosen when the command was given; 0 is no answer.
TEST_F(CalibrationArchiveTest, AreaCoefficientOnTheRowOfTheCommand) {
    Open({kH1, kE1, kE2, "#"});
    entries_->setCurrentCell(1, 0);
    Button("scaleArea")->click();
    auto* input = window_->findChild<QLineEdit*>("input");
    ASSERT_TRUE(input->isVisible());
    EXPECT_EQ(input->toolTip(), U("значение коэффициента"));
    // The current row moves away while the input is open. The factor must still reach the row of
    // the command: 50 * 2.5 = 125 there, and 100 stays in the first row.
    entries_->setCurrentCell(0, 0);
    input->setText("0");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(input->isVisible());
    EXPECT_FALSE(window_->Modified());
    input->setText("2,5");  // no number: no answer either
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(input->isVisible());
    input->setText("2.5");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_FALSE(input->isVisible());
    EXPECT_EQ(Cell(0, 1), "        100.0000");
    EXPECT_EQ(Cell(1, 1), "        125.0000");
    EXPECT_TRUE(window_->Modified());
}

// The window's own questions take the focus and give it back: coming back
// from them is no new showing, the edits and the K view stay.
TEST_F(CalibrationArchiveTest, ComingBackFromItsOwnQuestionKeepsTheEdits) {
    Open({kH1, kE1, kE2, "#"});
    entries_->item(0, 3)->setText(U("Пропан"));
    prompts_.answers = {false};
    Button("coefficients")->click();
    // Sent by hand, the event stands for the return from a message box. If the window took it for
    // a new showing it would read the file again, and the old name would replace the typed one.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window_.get(), &activate);
    EXPECT_FALSE(Button("back")->isHidden());
    EXPECT_EQ(Cell(0, 3), U("Пропан"));
    EXPECT_EQ(File(), original_);
    // "Возврат" reads the file again.
    Button("back")->click();
    EXPECT_EQ(Cell(0, 3), U("Метан"));
}

// A block chosen in the K view has to end that view as "Возврат" does: the command buttons return,
// and the second column is an area again, under its own heading.
TEST_F(CalibrationArchiveTest, AnotherBlockChosenFromTheCoefficientViewBringsTheCommandsBack) {
    Open({kH1, kE1, kH2, kE3, "#"});
    Button("coefficients")->click();
    ClickBlock(1);
    EXPECT_TRUE(Button("back")->isHidden());
    EXPECT_FALSE(window_->findChild<QWidget*>("commandRow")->isHidden());
    EXPECT_EQ(entries_->horizontalHeaderItem(1)->text(), U("S,мВ.с"));
    EXPECT_EQ(Cell(0, 1), "       1234.5679");
}

// Points of "grad.dat" (r' in characters 6..28, C in 29..45, the name from
// 54): A at (100, 1) and (200, 2), B at (100, 2), Z at x = 0 only.
std::string GradLine(double x, double y, const char* name) {
    // The fields take 5, 23, 17 and 8 characters, 53 together, which puts the name at 54. The time
    // is the same in every line, so the points differ only in x, y and name.
    return "  100" + ks::ExpText(x, 23) + ks::ExpText(y, 17) + " 1  0.00" + name;
}

// The tests here share one input, so SetUp also opens the window, and each test starts with the
// first substance shown. As above, the file must be written before the window is built.
class CalibrationGraphsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The points of A are given with the larger x first. The four lines make three substances,
        // since lines of one name belong together.
        folder_.PutLines("SPACE/grad.dat", {GradLine(200, 2, "A"), GradLine(100, 1, "A"),
                                            GradLine(100, 2, "B"), GradLine(0, 1, "Z")});
        state_.programFolder = folder_.Root();
        state_.viewMode = ks::ViewMode::Viewing;
        state_.documentsFolder = folder_.Root() / "ksdoc";
        fs::create_directories(state_.documentsFolder);
        ui::ErrorSink() = [this](const QString& m) { errors_ << m; };
        window_ = std::make_unique<ui::CalibrationGraphsWindow>(state_, prompts_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window_.get(); }));
        list_ = window_->findChild<QListWidget*>("substances");
        ASSERT_TRUE(list_);
    }
    void TearDown() override {
        window_.reset();
        ui::ErrorSink() = nullptr;
    }
    QString Text(const char* name) { return window_->findChild<QLabel*>(name)->text(); }
    // Takes pixels of the paint box, the same ones that XPixel and YPixel of the axes give, so a
    // test can click at a chosen area or concentration.
    void Click(int x, int y) {
        QTest::mouseClick(window_->PaintBox(), Qt::LeftButton, {}, QPoint(x, y));
    }

    ks::ProgramFolder folder_;
    ks::WorkState state_;
    ks::ScriptedPrompts prompts_;
    std::unique_ptr<ui::CalibrationGraphsWindow> window_;
    QListWidget* list_ = nullptr;
    QStringList errors_;
};

// Both points of A lie on C = 0.01 * S, hence a = 0.01, b = 0 and r = 1, and the cursor at 150
// reads 1.50.
TEST_F(CalibrationGraphsTest, FitAndCursorReadings) {
    EXPECT_EQ(state_.helpContext, ks::help::kCalibrationGraphs);
    ASSERT_EQ(list_->count(), 3);
    EXPECT_EQ(list_->item(0)->text(), "A");
    EXPECT_EQ(Text("a"), "     0.01000");
    EXPECT_EQ(Text("b"), "     0.00000");
    EXPECT_EQ(Text("r"), "     1.00000");
    const ks::GraphAxes& axes = window_->Axes();
    ASSERT_TRUE(axes.valid);
    EXPECT_EQ(window_->PaintBox()->width(), window_->width() - 110);
    Click(axes.XPixel(150), 50);
    EXPECT_EQ(window_->Cursor(), axes.XPixel(150));
    EXPECT_EQ(Text("areaReading"), "  150.00");
    EXPECT_EQ(Text("concentrationReading"), "    1.50");
    // 250 lies beyond the last point of A, at 200. The reading there is an asterisk and not the
    // 2.50 that the line would give.
    Click(axes.XPixel(250), 50);
    EXPECT_EQ(Text("concentrationReading"), "  *");
    // Left of the plot the cursor stops at its edge.
    Click(2, 50);
    EXPECT_EQ(window_->Cursor(), axes.left);

    // B has the single point (100, 2). The reading of 1.00 at 50 is that of a line through zero: 2
    // * 50 / 100.
    list_->setCurrentRow(1);
    const ks::GraphAxes& b = window_->Axes();
    window_->PutCursor(b.XPixel(50));
    EXPECT_EQ(Text("concentrationReading"), "    1.00");
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("; ").toStdString();
}

TEST_F(CalibrationGraphsTest, FragmentThenFullView) {
    const ks::GraphRange full = window_->Range();
    // The axes are copied, because the fragment changes those of the window while both corners of
    // the drag are meant in the full view.
    const ks::GraphAxes axes = window_->Axes();
    window_->findChild<QPushButton*>("fragment")->click();
    QWidget* box = window_->PaintBox();
    // Pixel rows grow downwards, so the drag from 1.5 to 0.5 runs from the upper left to the lower
    // right, and the smaller concentration comes from the point of release.
    const QPoint from(axes.XPixel(50), axes.YPixel(1.5));
    const QPoint to(axes.XPixel(150), axes.YPixel(0.5));
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    QTest::mouseMove(box, to);
    QTest::mouseRelease(box, Qt::LeftButton, {}, to);
    EXPECT_NEAR(window_->Range().xMin, 50, 1e-9);
    EXPECT_NEAR(window_->Range().xMax, 150, 1e-9);
    EXPECT_NEAR(window_->Range().yMin, 0.5, 1e-9);
    // Back from a message box of its own the window keeps the fragment.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window_.get(), &activate);
    EXPECT_NEAR(window_->Range().xMax, 150, 1e-9);
    window_->findChild<QPushButton*>("fullView")->click();
    EXPECT_EQ(window_->Range().xMax, full.xMax);
    EXPECT_EQ(window_->Range().yMax, full.yMax);
    EXPECT_EQ(window_->Range().xMin, 0);
}

// With its only point at x = 0 the substance gives no scale, so the axes are not valid and every
// reading is a dash. A click on such a graph must raise no error; the grey frame is still drawn
// around a white field.
TEST_F(CalibrationGraphsTest, PointsAllAtZeroDrawAnEmptyFrame) {
    list_->setCurrentRow(2);
    EXPECT_FALSE(window_->Axes().valid);
    EXPECT_EQ(Text("a"), "-");
    EXPECT_EQ(Text("b"), "-");
    EXPECT_EQ(Text("r"), "-");
    EXPECT_EQ(Text("areaReading"), "-");
    Click(100, 50);
    const QImage& image = window_->PaintBox()->image();
    EXPECT_EQ(image.pixel(30, 4), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixel(60, 60), qRgb(255, 255, 255));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(CalibrationGraphsTest, PrintedWithoutAPrinterGoesToAPdf) {
    // Makes the window believe that there is no printer. The seam outlives the test, so it is put
    // back right after the click, before a failed ASSERT could end the test early.
    ui::PrinterSeamsForTests().present = [] { return false; };
    window_->findChild<QPushButton*>("print")->click();
    ui::PrinterSeamsForTests().present = nullptr;
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("; ").toStdString();
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.back().kind, 'I');
    EXPECT_TRUE(fs::exists(state_.documentsFolder / "graph.pdf"));
}

}  // namespace
