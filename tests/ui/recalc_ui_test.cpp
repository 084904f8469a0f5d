// The main menu item by item, the recalculations and their panels from it,
// "Таблица TXT" and the help window, on a copy of the shipped workplace.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/numbers.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "help/help_pages.h"
#include "ui/canvas_widget.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/open_document.h"
#include "ui/qt_text.h"
#include "ui/peak_grid.h"
#include "ui/rescale_panel.h"
#include "ui/view_ui_fixture.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;
using viewtest::U;

// Works through the main window by menu items and Ctrl keys, and checks each recalculation where
// it shows: in tabl.txt, in the grid and its captions, and in the current help context. A test
// first calls Build, since the panels need a finished table, then starts the recalculation and
// compares the file with the copy it read before. Help pages and secondary windows are tested
// through the same state, whose helpContext decides which section F1 opens. The workplace is a
// copy made for each test, so every file may be overwritten.
class RecalcUiTest : public viewtest::MainWindowFixture {
  protected:
    void SetUp() override {
        const fs::path shipped = fs::path(KS600_SOURCE_DIR) / "workplace";
        MakeRoot("ks_recalc_");
        fs::copy(shipped, root_, fs::copy_options::recursive);
        MoveIn();
        // The dialog answers with whatever choice_ holds at the time it is opened, and with a
        // cancel while nothing is set.
        CreateWindows([this](const QString&) -> std::optional<QStringList> { return choice_; });
        // Menu shortcuts reach only the active window, so the Ctrl keys of the tests depend on
        // this.
        ASSERT_TRUE(Activate());
        // Catches a start-up error here, before it could be blamed on the recalculation under
        // test.
        ASSERT_TRUE(errors_.empty());
    }
    void TearDown() override {
        // An opener set by a test refers to that test's local variables and must not outlive it.
        ui::DocumentOpener() = nullptr;
        MainWindowFixture::TearDown();
    }
    QString Demo(const char* name) const {
        return QString::fromStdString((root_ / "DATA" / "demo" / name).string());
    }
    // Opens the files and builds their tables (a series ends in its summary).
    void Build(const QStringList& files) {
        choice_ = files;
        Find("open")->trigger();
        // One Return for each file: each press builds the table of the current file and leads on
        // to the next.
        for (int i = 0; i < files.size(); ++i) QTest::keyClick(window_.get(), Qt::Key_Return);
        ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
        ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    }
    void Chord(Qt::Key key) { QTest::keyClick(window_.get(), key, Qt::ControlModifier); }
    // Read from disk at each call, so a copy taken earlier keeps the state before a recalculation.
    std::vector<std::string> Table() const { return ks::ReadLines(root_ / "tabl.txt"); }
    QTableWidget* Grid() const { return Find<QTableWidget>("peakGrid"); }
    ui::PeakGridPanel* Panel() const { return Find<ui::PeakGridPanel>("tablePanel"); }
    QString Cell(int r, int c) const {
        const QTableWidgetItem* item = Grid()->item(r, c);
        // A missing item becomes a text that matches no expected cell, so the check fails with a
        // readable message instead of following a null pointer.
        return item ? item->text() : QString("<none>");
    }
    ui::RescalePanel* RescalePanel(const char* name) const { return Find<ui::RescalePanel>(name); }
    ui::HelpWindow* Help() const { return windows_->As<ui::HelpWindow>(ui::WindowId::Help); }

    std::optional<QStringList> choice_;
};

TEST_F(RecalcUiTest, MenuOffersEveryBuiltItemInOrder) {
    // An empty key means that the item must have no shortcut; the text "-" stands for a separator.
    struct Item {
        const char* text;
        QKeySequence key;
    };
    const struct {
        const char* menu;
        std::vector<Item> items;  // empty: the bar item itself acts
    } want[] = {
        {"Файл",
         {{"Открыть", QKeySequence(Qt::CTRL | Qt::Key_T)},
          {"Инвертировать", {}},
          {"Изображения", QKeySequence(Qt::CTRL | Qt::Key_I)},
          {"Протокол HTML", QKeySequence(Qt::CTRL | Qt::Key_P)},
          {"Таблица TXT", QKeySequence(Qt::CTRL | Qt::Key_A)},
          {"Импорт хроматограмм (AIA, CSV)", {}},
          {"-", {}},
          {"Параметры обработки", QKeySequence(Qt::CTRL | Qt::Key_R)}}},
        {"Дополнительно",
         {{"Усреднение", QKeySequence(Qt::CTRL | Qt::Key_K)},
          {"Нормализация", QKeySequence(Qt::CTRL | Qt::Key_Z)},
          {"Поверка X", QKeySequence(Qt::CTRL | Qt::Key_X)},
          {"Поверка Y", QKeySequence(Qt::CTRL | Qt::Key_Y)},
          {"C'=a*C/b", QKeySequence(Qt::CTRL | Qt::Key_M)},
          {"Нормальные условия", QKeySequence(Qt::CTRL | Qt::Key_N)}}},
        {"Градуировки",
         {{"Архив", QKeySequence(Qt::CTRL | Qt::Key_S)},
          {"Графики", QKeySequence(Qt::CTRL | Qt::Key_G)}}},
        {"Базы", {}},
        {"Установки",
         {{"Протокол HTML ", {}}, {"Протокол Excel", {}}, {"Принтер", {}}, {"Картинка", {}}}},
        {"Модели", {}},
        {"Помощь", {}},
    };
    std::vector<QAction*> bar;
    // Hidden actions are left out on both levels, so the expected lists hold only what the analyst
    // can see.
    for (QAction* a : window_->menuBar()->actions())
        if (a->isVisible()) bar.push_back(a);
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(bar.size(), std::size(want));
    for (std::size_t m = 0; m < bar.size(); ++m) {
        SCOPED_TRACE(want[m].menu);
        EXPECT_EQ(bar[m]->text(), U(want[m].menu));
        if (want[m].items.empty()) {
            EXPECT_EQ(bar[m]->menu(), nullptr);
            continue;
        }
        ASSERT_NE(bar[m]->menu(), nullptr);
        std::vector<QAction*> items;
        for (QAction* a : bar[m]->menu()->actions())
            if (a->isVisible()) items.push_back(a);
        ASSERT_EQ(items.size(), want[m].items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& w = want[m].items[i];
            // A separator has neither text nor key to compare, so the rest of the loop is passed
            // over.
            if (std::string(w.text) == "-") {
                EXPECT_TRUE(items[i]->isSeparator());
                continue;
            }
            // The comparison is exact, including the trailing blank that sets "Протокол HTML " of
            // the settings apart from the item of the file menu.
            EXPECT_EQ(items[i]->text(), U(w.text));
            // Items without a key are compared too, so a shortcut that was added by accident is
            // noticed.
            EXPECT_EQ(items[i]->shortcut(), w.key) << w.text;
        }
    }
    // The table above holds no keys or status tips for the bar items, so these are checked by
    // action name.
    EXPECT_EQ(Find("help")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(Find("help")->statusTip(), U("контекстно"));
    EXPECT_EQ(Find("invertFile")->statusTip(), U("Сохранить под другим именем"));
    // The panels wait for a table; inversion for a chromatogram.
    EXPECT_FALSE(Find("modify")->isEnabled());
    EXPECT_FALSE(Find("normalConditions")->isEnabled());
    EXPECT_FALSE(Find("invertFile")->isEnabled());
    // Averaging is on although no table has been built yet, unlike the two panel items above.
    EXPECT_TRUE(Find("average")->isEnabled());
}

TEST_F(RecalcUiTest, PanelsOpenOnlyWithATableAndRescaleFileAndGrid) {
    choice_ = QStringList{Demo("H1A.hrm")};
    // Loads the chromatogram without building its table, so the chord that follows must leave the
    // panel closed.
    Find("open")->trigger();
    Chord(Qt::Key_M);
    EXPECT_FALSE(RescalePanel("modifyPanel")->isVisible());
    Build({Demo("H1A.hrm")});
    // Kept for comparison, since the recalculation rewrites tabl.txt in place.
    const auto before = Table();

    Chord(Qt::Key_M);
    ui::RescalePanel* modify = RescalePanel("modifyPanel");
    ASSERT_TRUE(modify->isVisible());
    EXPECT_EQ(state_->helpContext, ks::help::kModificationPanel);
    EXPECT_EQ(modify->First()->text(), U("   1.000"));
    EXPECT_EQ(modify->Second()->text(), U("   1.000"));
    // What is typed goes to the input, not to the view's keys ("-" inverts).
    modify->First()->clear();
    QTest::keyClicks(modify->First(), "-2");
    EXPECT_EQ(modify->First()->text(), "-2");
    modify->Second()->setText("4");
    // Taken before the recalculation, which overwrites the cell.
    const QString c1 = Cell(1, ks::kGridConcentrationColumn);
    modify->RecalculateButton()->click();
    EXPECT_FALSE(modify->isVisible());
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();

    const auto after = Table();
    // Both factors are printed in width 8 with 3 decimals, hence the blanks in front of them; the
    // title is extended, not replaced.
    EXPECT_EQ(after[0], before[0] + " (модификация   -2.000*C/   4.000)"_cp);
    const double c = ks::ReadReal(ks::Field(before[4], 55, 10));
    // C' = a * C / b with a = -2 and b = 4: a concentration of 3.000 would become -1.500.
    EXPECT_EQ(ks::Field(after[4], 55, 10), ks::FixedText(-2 * c / 4, 10, 3));
    // The factors are stored one to a line with full precision, a leading blank standing for the
    // plus sign, so they are not limited to the 3 decimals of the title.
    EXPECT_EQ(ks::ReadLines(root_ / "SPACE" / "mod.dat"),
              (std::vector<std::string>{"-2.00000000000000E+0000", " 4.00000000000000E+0000"}));
    EXPECT_EQ(Cell(0, ks::kGridConcentrationColumn), U("Cмод"));
    // The grid is checked against its own earlier text rather than against the file, because it is
    // updated separately.
    EXPECT_EQ(Cell(1, ks::kGridConcentrationColumn),
              ui::Q(ks::FixedText(-2 * ks::ReadReal(ui::Cp(c1)) / 4, 10, 3)));
    EXPECT_EQ(Cell(1, ks::kGridStatusColumn), U("Расчет"));
    EXPECT_EQ(Panel()->Caption()->text(), U("Модификация таблицы  -2.000*C/   4.000"));
    EXPECT_TRUE(Panel()->Label()->text().isEmpty());
    // isHidden asks whether the button itself was hidden, whatever the state of the widgets around
    // it.
    EXPECT_FALSE(Panel()->SendButton()->isHidden());
    EXPECT_EQ(Grid()->item(1, 1)->background().color(), QColor(Qt::white));
    EXPECT_EQ(state_->helpContext, ks::help::kModificationDone);

    // "Отмена" stores the inputs, puts the help context back and leaves the table.
    Chord(Qt::Key_N);
    ui::RescalePanel* normal = RescalePanel("normalPanel");
    ASSERT_TRUE(normal->isVisible());
    EXPECT_EQ(normal->First()->text(), U(" 101.300"));
    EXPECT_EQ(state_->helpContext, ks::help::kNormalConditionsPanel);
    // A zero is not stored as it stands: klimat.dat below receives 0.001 in its place, while the
    // second value stays at 20.
    normal->First()->setText("0");
    normal->CancelButton()->click();
    // The panel must return to the context it found, here the one of the finished modification,
    // not to that of the plain table.
    EXPECT_EQ(state_->helpContext, ks::help::kModificationDone);
    // Cancelling keeps the inputs but must not recalculate, so the file still equals the modified
    // table.
    EXPECT_EQ(Table(), after);
    EXPECT_EQ(ks::ReadLines(root_ / "SPACE" / "klimat.dat"),
              (std::vector<std::string>{" 1.00000000000000E-0003", " 2.00000000000000E+0001"}));
}

TEST_F(RecalcUiTest, AveragingOfASeriesThenTheTableDocument) {
    Build({Demo("H1A.hrm"), Demo("H2A.hrm"), Demo("H3A.hrm")});
    // The first four lines are title and heading; the rest are peak rows.
    const std::size_t rows = Table().size() - 4;
    Chord(Qt::Key_K);
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(state_->helpContext, ks::help::kAveraging);
    const auto averaged = Table();
    ASSERT_TRUE(averaged[0].ends_with(" (усреднение)"_cp));
    // Averaging changes the values, not the number of peaks.
    EXPECT_EQ(averaged.size(), rows + 4);
    EXPECT_EQ(Panel()->Caption()->text(), U("Усредненная таблица пиков"));
    // The grid has one heading row where the file has four lines.
    ASSERT_EQ(Grid()->rowCount(), static_cast<int>(rows) + 1);
    // Compared without trimming, so the cell must have the same width and padding as the field in
    // the file.
    EXPECT_EQ(ui::Cp(Cell(1, ks::kGridConcentrationColumn)), ks::Field(averaged[4], 55, 10));
    EXPECT_EQ(Cell(0, ks::kGridConcentrationColumn), "C, 1/ml");

    QString opened;
    // Keeps the path in a local variable; the opener is replaced further down and cleared in
    // TearDown.
    ui::DocumentOpener() = [&](const QString& path) {
        opened = path;
        return true;
    };
    Chord(Qt::Key_A);
    const fs::path copy = state_->documentsFolder / "tabl.txt";
    EXPECT_EQ(fs::path(opened.toStdString()), fs::absolute(copy));
    // The document is a copy of the current table, taken after averaging, and not of an earlier
    // one.
    EXPECT_EQ(ks::ReadLines(copy), averaged);
    // A document that opened needs no message; the failing opener below shows the opposite case.
    EXPECT_TRUE(prompts_.said.empty());

    // A desktop that cannot open it: the analyst is told where the file is.
    ui::DocumentOpener() = [](const QString&) { return false; };
    Find("tableDocument")->trigger();
    ASSERT_EQ(prompts_.said.size(), 1u);
    // The path is given twice, in the message as cp1251 and in the status line as Unicode.
    EXPECT_NE(prompts_.said[0].text.find(ks::CpName(fs::absolute(copy))), std::string::npos);
    EXPECT_TRUE(Find<QLabel>("statusConfirmation")
                    ->text()
                    .contains(QString::fromStdString(fs::absolute(copy).string())));

    // Ctrl+Z with a table shown normalises it.
    Chord(Qt::Key_Z);
    EXPECT_TRUE(Table()[0].ends_with(" (нормализация)"_cp));
    EXPECT_EQ(state_->helpContext, ks::help::kNormalisation);
    EXPECT_EQ(Cell(0, ks::kGridConcentrationColumn), "C, %");
}

TEST_F(RecalcUiTest, HelpWindowPagesThroughTheSectionOfTheContext) {
    // "#" with a number starts a section and the next "#" ends it, so the first section has
    // exactly the 20 lines added below. Their "@r" makes the text red.
    std::vector<std::string> file = {"#16"};
    for (int i = 1; i <= 20; ++i) file.push_back("@rline " + std::to_string(i));
    file.push_back("#12");
    file.push_back("viewing");
    // Replaces the shipped help in the copied workplace before the help window is first asked for
    // a page.
    ks::WriteLines(root_ / "ks600.hlp", file);
    Build({Demo("H1A.hrm")});
    ASSERT_EQ(state_->helpContext, ks::help::kPeakTable);
    QTest::keyClick(window_.get(), Qt::Key_F1);
    ui::HelpWindow* help = Help();
    ASSERT_TRUE(help->isVisible());
    EXPECT_TRUE(help->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(help->size(), QSize(473, 408));
    EXPECT_EQ(help->Context(), ks::help::kPeakTable);
    // The 20 lines show that the section of the peak table was taken and that it stopped before
    // "#12".
    ASSERT_EQ(help->Section().lines.size(), 20u);
    EXPECT_EQ(help->Page(), 0);
    // The red text of the page is drawn.
    auto reds = [&] {
        const QImage& im = help->Area()->image();
        int n = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) n += im.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    EXPECT_GT(reds(), 0);

    // The keys are meant for the help window, so it has to be the active one before they are sent.
    ASSERT_TRUE(viewtest::WaitActive(help));
    QTest::keyClick(help, Qt::Key_Down);
    EXPECT_EQ(help->Page(), 1);
    QTest::keyClick(help, Qt::Key_Down);
    // The 20 lines fill two pages, so a second Down on the last page changes nothing.
    EXPECT_EQ(help->Page(), 1);
    help->findChild<QToolButton*>("back")->click();
    EXPECT_EQ(help->Page(), 0);
    help->findChild<QToolButton*>("forward")->click();
    EXPECT_EQ(help->Page(), 1);
    // Keys and buttons move the same page number: "forward" went to page 1 and Up returns to 0.
    QTest::keyClick(help, Qt::Key_Up);
    EXPECT_EQ(help->Page(), 0);

    // Without the help file the window is not shown.
    help->hide();
    // The window has already shown this section, so the test also proves that the file is read
    // again on each request.
    fs::remove(root_ / "ks600.hlp");
    Find("help")->trigger();
    EXPECT_FALSE(help->isVisible());
    // The missing file is reported exactly once, and the window stays hidden instead of showing
    // the old page.
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(RecalcUiTest, SecondaryWindowsSetAndRestoreTheHelpContext) {
    // The starting context is what every window below has to put back.
    ASSERT_EQ(state_->helpContext, ks::help::kStartUp);
    const struct {
        ui::WindowId id;
        int context;
    } cases[] = {
        {ui::WindowId::CalibrationArchive, ks::help::kCalibrationArchive},
        {ui::WindowId::Parameters, ks::help::kParameters},
        {ui::WindowId::SampleSums, ks::help::kSampleSums},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        windows_->Show(c.id);
        // Activation comes from the window system some time after Show, and the context is set
        // only then.
        ASSERT_TRUE(viewtest::WaitActive(windows_->Get(c.id)));
        EXPECT_EQ(state_->helpContext, c.context);
        windows_->Get(c.id)->hide();
        // Hiding the window is not enough: the main window must be active again before the
        // restored context is checked.
        ASSERT_TRUE(Activate());
        EXPECT_EQ(state_->helpContext, ks::help::kStartUp);
    }
    // F1 of a window asks for its own section.
    windows_->Show(ui::WindowId::SampleSums);
    ASSERT_TRUE(viewtest::WaitActive(windows_->Get(ui::WindowId::SampleSums)));
    // The key goes to the secondary window itself, which has to pass the request on with its own
    // context.
    QTest::keyClick(windows_->Get(ui::WindowId::SampleSums), Qt::Key_F1);
    EXPECT_TRUE(Help()->isVisible());
    EXPECT_EQ(Help()->Context(), ks::help::kSampleSums);
    // This test leaves the shipped help file in place, so the section must really exist there and
    // have text.
    EXPECT_FALSE(Help()->Section().lines.empty());
}

}  // namespace
