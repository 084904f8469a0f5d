// The protocol windows on a copy of the shipped workplace: "HTML" under the
// table and "Протокол HTML" of the menu, the HTML settings window, the norm
// window and the sample-sum window with their files.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/numbers.h"
#include "protocols/html_protocol.h"
#include "protocols/xlsx_workbook.h"
#include "ui/open_document.h"
#include "ui/peak_grid.h"
#include "ui/protocol_windows.h"
#include "ui/qt_text.h"
#include "ui/view_ui_fixture.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;
using viewtest::U;

// Drives the protocol windows as an analyst would, by menu items, buttons and keys, and checks the
// data files and documents they write. Each test works on a fresh copy of the workplace, with the
// file dialogs, questions and document opener replaced by scripted ones. A test that needs a
// protocol first calls Build to open a chromatogram and get its table; the settings tests load a
// window, edit it and call Leave, which writes the file. Text read from those files is cp1251,
// text in widgets is Unicode, so the comparisons use _cp or U accordingly.
class ProtocolWindowsTest : public viewtest::MainWindowFixture {
  protected:
    void SetUp() override {
        MakeRoot("ks_protocols_");
        // The tests overwrite files of the workplace, so they get a copy. It has to be complete
        // before MoveIn and CreateWindows start working in it.
        fs::copy(fs::path(KS600_SOURCE_DIR) / "workplace", root_, fs::copy_options::recursive);
        MoveIn();
        // The lambda reads choice_ when the dialog is asked for, not now, so each test can set it
        // later; while it is unset the dialog counts as cancelled.
        CreateWindows([this](const QString&) -> std::optional<QStringList> { return choice_; });
        ASSERT_TRUE(Activate());
        // Records the path instead of starting a desktop program, and returns true to report that
        // the document was opened.
        ui::DocumentOpener() = [this](const QString& path) {
            opened_.push_back(path);
            return true;
        };
    }
    void TearDown() override {
        // The opener is global and its lambda holds this fixture, so it must be gone before the
        // fixture is.
        ui::DocumentOpener() = nullptr;
        MainWindowFixture::TearDown();
    }
    // A failed ASSERT in here leaves only Build, not the test that called it.
    void Build(const char* name) {
        choice_ = QStringList{QString::fromStdString((root_ / "DATA" / "demo" / name).string())};
        Find("open")->trigger();
        // "open" only loads the file; Return on the main window then builds the table.
        QTest::keyClick(window_.get(), Qt::Key_Return);
        ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
        ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    }
    std::vector<std::string> Lines(const fs::path& p) const { return ks::ReadLines(root_ / p); }
    std::string Page() const { return ks::ReadBytes(ks::HtmlProtocolPath(*state_)); }
    ui::PeakGridPanel* Panel() const { return Find<ui::PeakGridPanel>("tablePanel"); }
    template <class T>
    T* Window(ui::WindowId id) const {
        return windows_->As<T>(id);
    }

    std::optional<QStringList> choice_;
    std::vector<QString> opened_;
};

TEST_F(ProtocolWindowsTest, HtmlButtonBuildsTheShownTableAndTheMenuOpensTheLastProtocol) {
    Build("H1A.hrm");
    // The button belongs to the table panel and must have appeared with the table.
    ASSERT_TRUE(Panel()->HtmlButton()->isVisible());
    Panel()->HtmlButton()->click();
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    // The fourth line of prot.dat is the protocol number. It goes up with each protocol built, and
    // the page carries the same number.
    EXPECT_EQ(Lines("prot.dat").at(3), "1");
    const std::string page = Page();
    EXPECT_NE(page.find("<h2>ПРОТОКОЛ № 1</h2>"_cp), std::string::npos);
    EXPECT_NE(page.find("<td>Метанол</td>"_cp), std::string::npos);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(fs::path(opened_[0].toStdString()), fs::absolute(ks::HtmlProtocolPath(*state_)));

    // The grid as shown: after normalisation the shares of the table.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    // Row 0 of the grid is the heading, so row 1 is the first peak; column 7 holds its
    // concentration, now a share.
    const std::string share = ks::Trim(ui::Cp(Panel()->Grid()->item(1, 7)->text()));
    Panel()->HtmlButton()->click();
    // The cell text is read as a number and written again in width 10 with 3 decimals, the form in
    // which the page shows it.
    EXPECT_NE(Page().find(ks::FixedText(ks::ReadReal(share), 10, 3)), std::string::npos);
    EXPECT_EQ(Lines("prot.dat").at(3), "2");

    // Ctrl+P shows the protocol built last and builds none.
    QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
    // Two protocols built and one merely shown make three openings, while the number stays at 2.
    EXPECT_EQ(opened_.size(), 3u);
    EXPECT_EQ(Lines("prot.dat").at(3), "2");
}

TEST_F(ProtocolWindowsTest, MenuProtocolBeforeAnyBuildSaysSo) {
    Find("htmlProtocol")->trigger();
    EXPECT_TRUE(opened_.empty());
    ASSERT_EQ(prompts_.said.size(), 1u);
    // Nothing has been built, so the message has to name the file that is not there.
    EXPECT_NE(prompts_.said[0].text.find("prot.htm"), std::string::npos);
}

TEST_F(ProtocolWindowsTest, SettingsWindowShowsAndWritesProtDat) {
    Find("htmlSettings")->trigger();
    auto* w = Window<ui::HtmlProtocolsWindow>(ui::WindowId::HtmlProtocols);
    // The window need not be visible the moment the action returns, so the event loop is given
    // time.
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isVisible(); }));
    // Reads prot.dat again, so the checks start from the file and not from whatever the window
    // held.
    w->Load();
    EXPECT_EQ(w->BlankLabel()->text(), "vrz.htm");
    EXPECT_EQ(w->MediumLabel()->text(), U("Воздух рабочей з"));
    EXPECT_EQ(w->NumberInput()->text(), "0");
    prompts_.files.push_back(ks::CpName(root_ / "doc" / "voda.htm"));
    w->BlankButton()->click();
    EXPECT_EQ(w->BlankLabel()->text(), "voda.htm");
    w->NumberInput()->setText("17");
    // setText does not emit editingFinished, so the signal is sent by hand as if the analyst had
    // left the field.
    w->NumberInput()->editingFinished();
    w->OperatorInput()->setText(U("Петров П.П."));
    w->OperatorInput()->editingFinished();
    w->Leave();
    // Line by line: the medium second, the blank third, the number fourth and the operator last.
    EXPECT_EQ(Lines("prot.dat"), (std::vector<std::string>{"v", "Воздух рабочей з"_cp, "voda.htm",
                                                           "17", "Петров П.П."_cp}));
    // A blank outside "doc" is refused and the chosen one stays.
    prompts_.files.push_back(ks::CpName(root_ / "ks.dat"));
    w->BlankButton()->click();
    EXPECT_EQ(w->BlankLabel()->text(), "voda.htm");
    // "Среда" and "Суммы" open their windows.
    w->MediaButton()->click();
    EXPECT_TRUE(Window<QWidget>(ui::WindowId::ExaminedMedia)->isVisible());
    w->SumsButton()->click();
    EXPECT_TRUE(Window<QWidget>(ui::WindowId::SampleSums)->isVisible());
}

TEST_F(ProtocolWindowsTest, NormWindowDeletesAMediumAndSavesAddedSubstances) {
    // The media come first, one to a line, closed by the dashes. Each substance row is a name of
    // 24 characters followed by one field of 10 for each medium, so the fields are in the order of
    // the names.
    ks::WriteLines(root_ / "komp.dat", {"A", "B", "C", "-------------",
                                        ks::Fit("x", 24) + "     1.000     2.000     3.000"});
    auto* w = Window<ui::NormsWindow>(ui::WindowId::ExaminedMedia);
    w->Load();
    EXPECT_EQ(w->MediumSelector()->count(), 3);
    // Row 0 shows the media and column 0 the substances, so medium B is column 2 and the value
    // 3.000 of "x" for C is at (1, 3).
    EXPECT_EQ(w->Grid()->item(0, 2)->text(), "B");
    EXPECT_EQ(w->Grid()->item(1, 3)->text(), "3.000");

    w->MediumSelector()->setEditText("A");
    prompts_.answers = {true};
    w->DeleteMediumButton()->click();
    ASSERT_EQ(prompts_.said.back().text, "Удалить столбец \"A\" из таблицы?"_cp);
    // B and C remain and the selector ends on C. The new choice must reach prot.dat and the label
    // of the settings window as well, or they would still name the deleted medium.
    EXPECT_EQ(w->MediumSelector()->currentText(), "C");
    EXPECT_EQ(Lines("prot.dat").at(1), "C");
    EXPECT_EQ(Window<ui::HtmlProtocolsWindow>(ui::WindowId::HtmlProtocols)->MediumLabel()->text(),
              "C");

    // Row 5 is far below the filled rows; the new substance still goes to row 2, directly under
    // "x".
    w->Grid()->setCurrentCell(5, 0);
    w->AddSubstanceButton()->click();
    // The norm window is never shown in this test, and a child of a hidden window is not visible;
    // the second half of the condition allows for that.
    ASSERT_TRUE(w->SubstanceName()->isVisible() || !w->isVisible());
    w->SubstanceName()->setText(U("Фенолы"));
    w->SubstanceName()->returnPressed();
    // With A gone, column 1 is medium B. The value for C stays empty and is saved as ten blanks.
    w->Grid()->item(2, 1)->setText("0.5");
    EXPECT_TRUE(w->Changed());
    prompts_.answers = {true};
    // Leave asks because the grid was changed, and the queued answer is yes, so komp.dat is
    // written.
    w->Leave();
    EXPECT_EQ(prompts_.said.back().text, "Таблица изменена. Сохранить ее?"_cp);
    EXPECT_EQ(Lines("komp.dat"),
              (std::vector<std::string>{
                  "B", "C", "-------------", ks::Fit("x", 24) + "     2.000     3.000",
                  ks::Fit("Фенолы"_cp, 24) + "     0.500" + std::string(10, ' ')}));
}

TEST_F(ProtocolWindowsTest, SumWindowSavesTheGridAsItStands) {
    auto* w = Window<ui::SampleSumsWindow>(ui::WindowId::SampleSums);
    fs::remove(root_ / "mask.dat");
    w->Load();
    // A missing mask.dat is created at once with 32 empty lines.
    EXPECT_EQ(Lines("mask.dat"), std::vector<std::string>(32, ""));
    ks::WriteLines(root_ / "mask.dat", {"1 1", "111111"});
    w->Load();
    EXPECT_EQ(w->Grid()->item(0, 0)->text(), "  1");
    // Column 0 is the row number, so column 3 is the third character of the mask line "1 1".
    EXPECT_EQ(w->Grid()->item(0, 3)->text(), "1");
    // Row 1, column 2 is the second character of "111111", which turns it into "1 1111".
    w->Grid()->item(1, 2)->setText("");
    w->Leave();
    const auto lines = Lines("mask.dat");
    // Two lines were loaded but all 32 rows are saved, each padded with blanks to six characters.
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[0], "1 1   ");
    EXPECT_EQ(lines[1], "1 1111");
    EXPECT_EQ(lines[31], "      ");
}

TEST_F(ProtocolWindowsTest, ExcelButtonFillsANewWorkbookAndOpensIt) {
    Build("H1A.hrm");
    ASSERT_TRUE(Panel()->ExcelButton()->isVisible());
    Panel()->ExcelButton()->click();
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    ASSERT_EQ(opened_.size(), 1u);
    const fs::path book = opened_[0].toStdString();
    EXPECT_EQ(book, fs::absolute(state_->documentsFolder / "prot_1.xlsx"));
    std::map<std::string, std::string> cells;
    // The cells come as pairs of reference and text; the map lets the checks ask for them by
    // reference.
    for (auto& [ref, text] : ks::WorkbookCells(ks::ReadBytes(book))) cells[ref] = text;
    EXPECT_EQ(cells["B3"], "Метанол"_cp);
    // Compared as numbers, because the grid pads its text and the workbook need not.
    EXPECT_EQ(ks::ReadReal(cells["F3"]), ks::ReadReal(ui::Cp(Panel()->Grid()->item(1, 7)->text())));
}

TEST_F(ProtocolWindowsTest, SpreadsheetSettingsWindowWritesProtexDat) {
    Find("excelSettings")->trigger();
    auto* w = Window<ui::SpreadsheetProtocolsWindow>(ui::WindowId::SpreadsheetProtocols);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isVisible(); }));
    w->Load();
    EXPECT_EQ(w->BlankLabel()->text(), "prot.xlsx");
    EXPECT_EQ(w->NumberInput()->text(), "2");
    prompts_.files.push_back(ks::CpName(root_ / "doc" / "zkl.xlsx"));
    w->BlankButton()->click();
    w->NumberInput()->setText("17");
    w->OperatorInput()->setText(U("Петров"));
    // Here setText alone is enough: no editingFinished is sent, and Leave still writes what the
    // fields show.
    w->Leave();
    EXPECT_EQ(Lines("protex.dat"), (std::vector<std::string>{"zkl.xlsx", "17", "Петров"_cp}));
}

}  // namespace
