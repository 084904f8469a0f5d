// The verification windows on a copy of the shipped workplace: offered only
// with a table, computed at every activation, their refusals and errors, the
// help context, and the printed protocol read back from its PDF.
#include "ui/verification_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "ui/printing.h"
#include "ui/qt_prompts.h"
#include "ui/qt_text.h"
#include "ui/view_ui_fixture.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;
using viewtest::U;
using viewtest::WaitActive;

// A row of "tabl.txt" with the given height and area texts.
std::string Row(int n, const char* h, const char* s) {
    // With a row number of up to three digits and texts of up to nine characters the line is 69
    // characters long, well inside the buffer. Both texts are right-aligned, the height ending at
    // column 21 and the area at column 46; a longer text would push the later columns to the
    // right.
    char line[128];
    std::snprintf(line, sizeof line, "%3d    1.00 %9s    0.9     1.2 %9s   33.33     1.500    A", n,
                  h, s);
    return line;
}

class VerificationWindowTest : public viewtest::MainWindowFixture {
  protected:
    // The workplace is copied and MoveIn called before the windows are created, so the tests can
    // rewrite or delete the copied files and leave the shipped ones alone. The check for treat.dat
    // comes first, so a skipped test makes no root.
    void SetUp() override {
        const fs::path shipped = fs::path(KS600_SOURCE_DIR) / "workplace";
        if (!fs::is_regular_file(shipped / "SPACE" / "treat.dat"))
            GTEST_SKIP() << "no shipped workplace";
        MakeRoot("ks_verify_");
        fs::copy(shipped, root_, fs::copy_options::recursive);
        MoveIn();
        // The lambda reads choice_ when a file choice is asked for, not now, so a test can name
        // its files after the windows exist. Until then the answer is an empty optional.
        CreateWindows([this](const QString&) -> std::optional<QStringList> { return choice_; });
        ASSERT_TRUE(Activate());
    }
    void TearDown() override {
        // The seams live outside the fixture, so a substitute set by one test would still be in
        // force for the next one if it were not reset here.
        ui::PrinterSeamsForTests() = {};
        MainWindowFixture::TearDown();
    }
    // Opens the demo files and builds their table (a series for two).
    void BuildTable(const QStringList& names) {
        // The helper returns void because fatal assertions need that. A failing one ends the
        // helper, not the test that called it.
        QStringList files;
        for (const QString& n : names)
            files << QString::fromStdString((root_ / "DATA" / "demo").string()) + "/" + n;
        choice_ = files;
        Find("open")->trigger();
        // One Return goes out per file, so a series of two takes two presses before the table mode
        // is expected.
        for (int k = 0; k < names.size(); ++k) QTest::keyClick(window_.get(), Qt::Key_Return);
        ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
        ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    }
    ui::VerificationWindow* Window(ui::WindowId id) const {
        return windows_->As<ui::VerificationWindow>(id);
    }
    // Shows the window as its command does and waits for its activation.
    ui::VerificationWindow* ShowWindow(ui::WindowId id) {
        windows_->Show(id);
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(WaitActive(Window(id)));
        return Window(id);
    }
    void WriteTable(const std::vector<std::string>& rows) {
        // Four head lines come first, so the rows start at index 4. The first of them is the line
        // the X window shows as its title.
        std::vector<std::string> lines = {"Хроматограмма demo\\H1A.hrm"_cp, std::string(85, '-'),
                                          "header", std::string(85, '-')};
        lines.insert(lines.end(), rows.begin(), rows.end());
        ks::WriteLines(root_ / "tabl.txt", lines);
    }
    std::vector<std::string> Protocol() const { return ks::ReadLines(root_ / "poverka"); }
    static QString Cell(QTableWidget* g, int r, int c) {
        const QTableWidgetItem* item = g->item(r, c);
        return item ? item->text() : QString("<none>");
    }

    std::optional<QStringList> choice_;
};

TEST_F(VerificationWindowTest, OfferedOnlyWithATableAndCtrlXComputesFromTheTable) {
    QAction* x = Find("verificationX");
    QAction* y = Find("verificationY");
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->text(), U("Поверка X"));
    EXPECT_EQ(x->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(y->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_FALSE(x->isEnabled());
    EXPECT_FALSE(y->isEnabled());
    // The shortcut is pressed as well as the enabled flag read: without a table neither the menu
    // nor the keyboard may bring the window up.
    QTest::keyClick(window_.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(Window(ui::WindowId::VerificationX)->isVisible());

    BuildTable({"H1A.hrm"});
    EXPECT_TRUE(x->isEnabled());
    EXPECT_TRUE(y->isEnabled());
    // A window shortcut fires only while its window is active, so the main window is activated
    // again before the key.
    ASSERT_TRUE(Activate());
    QTest::keyClick(window_.get(), Qt::Key_X, Qt::ControlModifier);
    ui::VerificationWindow* w = Window(ui::WindowId::VerificationX);
    ASSERT_TRUE(WaitActive(w));
    EXPECT_EQ(state_->helpContext, ks::help::kVerificationX);

    const int n = state_->peaks.markCount;
    // Three peaks are the least this test can use, since a table of two rows is refused with a
    // message box.
    ASSERT_GE(n, 3);
    const auto table = ks::ReadLines(root_ / "tabl.txt");
    const auto protocol = Protocol();
    // Beside the n rows the protocol has eight lines. For n = 3 that makes 11: the head at indexes
    // 0 to 3, the rows at 4 to 6, and four closing lines, with the height deviation at 9 and the
    // area deviation at 10.
    ASSERT_EQ(protocol.size(), static_cast<std::size_t>(n) + 8);
    EXPECT_EQ(protocol[0], table[0]);
    EXPECT_EQ(w->titleLabel()->text(), ui::Q(table[0]));
    ASSERT_EQ(w->grid()->rowCount(), n);
    ASSERT_EQ(w->grid()->columnCount(), 6);
    EXPECT_EQ(w->grid()->horizontalHeaderItem(4)->text(), U(" dh,%"));
    for (int i = 1; i <= n; ++i) {
        // i counts from 1 and the rows start at index 4, hence the 3. Grid columns 2 and 4 come
        // from the ten-character fields at offsets 10 and 30, whose padding is trimmed before
        // comparing.
        const std::string& row = protocol[static_cast<std::size_t>(i) + 3];
        EXPECT_EQ(Cell(w->grid(), i - 1, 2), ui::Q(row.substr(10, 10)).trimmed());
        EXPECT_EQ(Cell(w->grid(), i - 1, 4), ui::Q(row.substr(30, 10)).trimmed());
    }
    // The caption with its space is 14 characters, one byte each in the protocol, so substr(14)
    // leaves the number and its unit.
    EXPECT_EQ(w->deviationLabels()[0]->text(),
              U("СКО по высоте ") +
                  ui::Q(protocol[static_cast<std::size_t>(n) + 6].substr(14)).trimmed());
    QTest::mouseClick(w->helpButton(), Qt::LeftButton);
    EXPECT_EQ(windows_->HelpSection(), ks::help::kVerificationX);
    // Every column shows whole.
    EXPECT_FALSE(w->grid()->horizontalScrollBar()->isVisible());

    // Back in the main window the help context is the table's again.
    ASSERT_TRUE(Activate());
    EXPECT_EQ(state_->helpContext, ks::help::kPeakTable);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(VerificationWindowTest, CtrlYComputesFromTheSeriesArchive) {
    BuildTable({"H1A.hrm", "H3A.hrm"});
    ASSERT_TRUE(Activate());
    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    ui::VerificationWindow* w = Window(ui::WindowId::VerificationY);
    ASSERT_TRUE(WaitActive(w));
    EXPECT_EQ(state_->helpContext, ks::help::kVerificationY);
    const auto archive = ks::ReadLines(root_ / "arc.txt");
    // Three lines of the archive are not rows: a file of five lines must give two rows in the grid
    // and ten lines in the protocol.
    const int rows = static_cast<int>(archive.size()) - 3;
    EXPECT_EQ(w->grid()->rowCount(), rows);
    EXPECT_EQ(w->grid()->columnCount(), 7);
    EXPECT_EQ(Protocol().size(), static_cast<std::size_t>(rows) + 8);
    // The series has one deviation more than height and area, the one by time, and it comes first.
    ASSERT_EQ(w->deviationLabels().size(), 3u);
    EXPECT_TRUE(w->deviationLabels()[0]->text().startsWith(U("СКО по времени ")));
    EXPECT_FALSE(w->titleLabel()->isVisible());
}

TEST_F(VerificationWindowTest, EveryActivationRecomputesAndAMeanOfZeroShowsADash) {
    BuildTable({"H1A.hrm"});
    ui::VerificationWindow* w = ShowWindow(ui::WindowId::VerificationX);
    // Going back to the main window makes the next ShowWindow a new activation; without it the
    // rewritten table would not have to be read.
    ASSERT_TRUE(Activate());
    // The heights have a mean of zero, by which no percentage can be taken. The areas have a mean
    // of 20.
    WriteTable({Row(1, "0.000", "10.000"), Row(2, "0.000", "20.000"), Row(3, "0.000", "30.000")});
    ShowWindow(ui::WindowId::VerificationX);
    ASSERT_EQ(w->grid()->rowCount(), 3);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Cell(w->grid(), r, 4), "-") << r;
    // (10 - 20) / 20 is -50 %. The squares of -10, 0 and 10 add up to 200; divided by n - 1 = 2
    // and rooted this gives 10, which is 50 % of the mean. Dividing by n would give about 40.8 %.
    EXPECT_EQ(Cell(w->grid(), 0, 5), "-50.000");
    EXPECT_EQ(w->deviationLabels()[0]->text(), U("СКО по высоте -"));
    EXPECT_EQ(w->deviationLabels()[1]->text(), U("СКО по площади 50.000 %"));
    EXPECT_EQ(ks::Utf8(Protocol().back()), "СКО по площади  50.000 %");
}

TEST_F(VerificationWindowTest, TooFewPeaksIsSaidOnceAndTheBoxDoesNotComeBack) {
    BuildTable({"H1A.hrm"});
    WriteTable({Row(1, "9.000", "10.000"), Row(2, "10.000", "20.000")});
    // The program's own message boxes, each answered as it comes.
    window_->AttachWindows(nullptr);
    // The main window was detached first, so it holds no pointer to the old windows while they are
    // replaced. The new set is created without the fixture's prompts, which lets real message
    // boxes appear.
    windows_ = ui::CreateSecondaryWindows(*state_, window_.get());
    window_->AttachWindows(windows_.get());
    int boxes = 0;
    QString said;
    // A modal box can hold the test in an event loop of its own, so the answer has to come from a
    // timer that goes on ticking there.
    QTimer answer;
    answer.setInterval(5);
    ui::VerificationWindow* w = Window(ui::WindowId::VerificationX);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        ++boxes;
        said = box->text();
        // A box that comes back would come for ever: the window goes so that
        // the test can end.
        if (boxes > 1) w->hide();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    windows_->Show(ui::WindowId::VerificationX);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes == 1; }));
    EXPECT_EQ(said, U("Мало пиков"));
    ASSERT_TRUE(WaitActive(w));
    // Getting the activation back from its own box is no new activation.
    EXPECT_FALSE(QTest::qWaitFor([&] { return boxes > 1; }, 300));
    // The refusal leaves four lines, not the 2 + 8 = 10 of a full protocol.
    EXPECT_EQ(Protocol().size(), 4u);
    EXPECT_EQ(w->grid()->rowCount(), 2);
    // The rows are listed all the same, but the deviation cell holds an item with empty text.
    EXPECT_EQ(Cell(w->grid(), 1, 4), "");
}

TEST_F(VerificationWindowTest, MissingTableIsTheErrorAndLeavesNothingShown) {
    BuildTable({"H1A.hrm"});
    ui::VerificationWindow* w = ShowWindow(ui::WindowId::VerificationX);
    ASSERT_GT(w->grid()->rowCount(), 0);
    // The bytes are kept from the successful run, to prove that a failed one does not touch the
    // protocol.
    const std::string before = ks::ReadBytes(root_ / "poverka");
    ASSERT_TRUE(Activate());
    fs::remove(root_ / "tabl.txt");
    ShowWindow(ui::WindowId::VerificationX);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains("tabl.txt")) << errors_[0].toStdString();
    // The grid had rows before, so zero shows that figures of the earlier table do not stay on
    // screen beside the error.
    EXPECT_EQ(w->grid()->rowCount(), 0);
    EXPECT_EQ(ks::ReadBytes(root_ / "poverka"), before);
}

TEST_F(VerificationWindowTest, PrintWithoutAPrinterWritesThePdfOfTheProtocol) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "no pdftotext";
    // The substitute must be in place before the print button is pressed; it sends the printout to
    // the PDF even on a machine with a printer.
    ui::PrinterSeamsForTests().present = [] { return false; };
    BuildTable({"H1A.hrm"});
    state_->printerDpiX = state_->printerDpiY = 300;
    ui::VerificationWindow* w = ShowWindow(ui::WindowId::VerificationX);
    EXPECT_EQ(w->printButton()->toolTip(), U("Печать протокола поверки"));
    // Earlier prompts are dropped so that the one entry expected below is the print message.
    prompts_.said.clear();
    QTest::mouseClick(w->printButton(), Qt::LeftButton);
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    const fs::path pdf = state_->documentsFolder / ui::kVerificationPdfName;
    ASSERT_TRUE(fs::is_regular_file(pdf));
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_NE(prompts_.said[0].text.find("Принтер не найден"_cp), std::string::npos);
    EXPECT_TRUE(w->statusLabel()->text().contains("poverka.pdf"));

    QProcess p;
    // The final "-" makes pdftotext write to standard output, and -layout keeps the words in their
    // places on the page.
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const auto protocol = Protocol();
    EXPECT_TRUE(text.contains(U("СКО по высоте"))) << text.toStdString();
    EXPECT_TRUE(text.contains(U("В среднем"))) << text.toStdString();
    EXPECT_TRUE(text.contains("dh,%")) << text.toStdString();
    // Five hyphens in a row would be a ruling line printed as text; the single minus of a negative
    // number does not match.
    EXPECT_FALSE(text.contains("-----")) << text.toStdString();
    // The first row's numbers, each a piece of its own.
    for (const QString& piece : ui::Q(protocol[4]).split(' ', Qt::SkipEmptyParts))
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString();
}

}  // namespace
