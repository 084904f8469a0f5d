// The table panel on its own, filled from grid models made in code: which
// cells take edits, the colours of a table and of a summary, the grid's
// height under the panel, the side commands, and when the substance list
// may be offered.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "core/cp1251.h"
#include "quant/table_files.h"
#include "ui/guard.h"
#include "ui/peak_grid.h"

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Builds the heading row and then the given number of data rows, equal but for their number. The
// headings take index 0, so data row i is also grid row i, and 0 rows leaves the headings alone.
// Only a summary has an empty label, which the colour test relies on.
ks::GridModel Model(bool summary, int rows) {
    ks::GridModel m;
    m.caption = summary ? "Суммарная таблица пиков"_cp : "Таблица пиков хроматограммы"_cp;
    m.label = summary ? "" : "demo\\H1A 10:20:30";
    m.summary = summary;
    m.rows.push_back(ks::GridHeadings());
    for (int i = 1; i <= rows; ++i)
        m.rows.push_back({"   " + std::to_string(i), "    1.00", "   12.345", "  3.0", "     1.2",
                          "  100.000", "   50.00", "    - ", "?", "Расчет"_cp});
    return m;
}

class PeakGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state_.chromatogramLoaded = true;
        // The state in which the shown table counts as the current one; tests that need another
        // state change it after ShowTable.
        state_.viewMode = ks::ViewMode::TableBuilt;
        ui::ErrorSink() = [this](const QString& m) { errors_.push_back(m); };
        panel_.resize(900, 120);
        panel_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
    }
    void TearDown() override { ui::ErrorSink() = nullptr; }
    QTableWidget* Grid() { return panel_.Grid(); }

    std::vector<QString> errors_;
    ks::WorkState state_;
    ks::ScriptedPrompts prompts_;
    // Must stay below state_ and prompts_: members are built in order, and the panel is given
    // both.
    ui::PeakGridPanel panel_{state_, prompts_};
};

TEST_F(PeakGridTest, OnlyConcentrationSubstanceAndStatusOfDataRowsAreEditable) {
    panel_.ShowTable(Model(false, 2));
    ASSERT_EQ(Grid()->rowCount(), 3);
    EXPECT_EQ(Grid()->item(0, 8)->text(), U("Вещество"));
    EXPECT_EQ(Grid()->item(2, 9)->text(), U("Расчет"));
    // Of the 30 cells, six take edits: columns 7, 8 and 9 in rows 1 and 2.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(bool(Grid()->item(r, c)->flags() & Qt::ItemIsEditable), r > 0 && c >= 7)
                << r << "," << c;
}

TEST_F(PeakGridTest, TableIsSilverWithStAndSummaryWhiteWithout) {
    struct Case {
        bool summary;
        QColor colour;
        bool st;
    };
    // One panel is filled twice, so the second case also shows that neither the silver nor "St" is
    // left over from the first.
    for (const Case& k : {Case{false, QColor(192, 192, 192), true}, Case{true, Qt::white, false}}) {
        panel_.ShowTable(Model(k.summary, 1));
        EXPECT_EQ(Grid()->item(1, 3)->background().color(), k.colour) << k.summary;
        EXPECT_EQ(Grid()->item(0, 0)->background().color(), k.colour) << k.summary;
        EXPECT_EQ(panel_.SendButton()->isVisible(), k.st) << k.summary;
        EXPECT_EQ(panel_.Label()->text().isEmpty(), k.summary);
    }
}

TEST_F(PeakGridTest, EmptyTableKeepsTheHeadingRow) {
    // Three rows go in first, so that the check for one row proves the old ones are dropped.
    panel_.ShowTable(Model(false, 3));
    // This model has no rows at all, not even headings; the panel has to supply them itself.
    ks::GridModel none;
    none.caption = "Таблица пиков хроматограммы"_cp;
    panel_.ShowTable(none);
    ASSERT_EQ(Grid()->rowCount(), 1);
    EXPECT_EQ(Grid()->item(0, 0)->text(), "N");
    EXPECT_EQ(Grid()->item(0, 9)->text(), U("Статус"));
}

TEST_F(PeakGridTest, GridIsThirtyTwoPixelsLowerThanThePanel) {
    for (int h : {120, 200, 64}) {
        panel_.resize(900, h);
        // With a panel of 200 the grid is 168 high and must start at y = 32, so that it ends
        // exactly at the bottom edge.
        EXPECT_EQ(Grid()->height(), h - 32) << h;
        EXPECT_EQ(Grid()->y() + Grid()->height(), h) << h;
    }
}

TEST_F(PeakGridTest, PrintNeedsRoomBesideTheGrid) {
    // The smallest width that still shows the commands. One pixel less hides them, and the wide
    // case after it proves that they come back.
    const int needed = Grid()->width() + 16 + 48;
    for (auto [width, shown] :
         {std::pair{needed, true}, {needed - 1, false}, {needed + 300, true}}) {
        panel_.FitSideCommands(width);
        EXPECT_EQ(panel_.PrintButton()->isVisible(), shown) << width;
        EXPECT_EQ(panel_.HtmlButton()->isVisible(), shown) << width;
        EXPECT_EQ(panel_.ExcelButton()->isVisible(), shown) << width;
    }
    EXPECT_EQ(panel_.HtmlButton()->text(), QString("HTML"));
    EXPECT_EQ(panel_.ExcelButton()->text(), QString("Excel"));
}

TEST_F(PeakGridTest, SubstanceListIsOfferedOnlyForTheCurrentTable) {
    // Without "grad.dat" in reach the list cannot be filled: the click must
    // not show it in any of these states.
    struct Case {
        const char* what;
        bool summary;
        ks::ViewMode mode;
        int row, column;
    };
    // Each case departs in one point from what the list requires: a table that is no summary, the
    // TableBuilt state, a data row, column 8.
    const Case cases[] = {
        {"summary", true, ks::ViewMode::TableBuilt, 1, 8},
        {"another file opened", false, ks::ViewMode::Viewing, 1, 8},
        {"heading row", false, ks::ViewMode::TableBuilt, 0, 8},
        {"other column", false, ks::ViewMode::TableBuilt, 1, 7},
    };
    for (const Case& k : cases) {
        panel_.ShowTable(Model(k.summary, 2));
        state_.viewMode = k.mode;
        // Called directly, because a mouse press on the grid, disabled until it is clicked, would
        // reach the panel instead.
        panel_.CellClicked(k.row, k.column);
        EXPECT_FALSE(panel_.SubstanceList()->isVisible()) << k.what;
        // "St" leaves a table that is not the current one alone: no
        // calibration to append to is in reach, so any try would fail.
        if (k.summary || k.mode != ks::ViewMode::TableBuilt) {
            panel_.SendToCalibration();
            EXPECT_TRUE(errors_.empty()) << k.what;
        }
    }
}

TEST_F(PeakGridTest, PanelClickEnablesAndViewPressStopsEditing) {
    panel_.ShowTable(Model(false, 1));
    ASSERT_FALSE(Grid()->isEnabled());
    // A press on the disabled grid reaches the panel.
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(Grid()->isEnabled());
    // Shown by hand; otherwise the list would be hidden anyway and the last check would prove
    // nothing.
    panel_.SubstanceList()->show();
    panel_.StopEditing();
    EXPECT_FALSE(Grid()->isEnabled());
    EXPECT_FALSE(panel_.SubstanceList()->isVisible());
}

TEST_F(PeakGridTest, StatusColumnShowsItsWholeWordAndHeading) {
    panel_.ShowTable(Model(false, 1));
    // The start-up gives the column 45 pixels.
    Grid()->setColumnWidth(ks::kGridStatusColumn, 45);
    const QFontMetrics metrics(Grid()->font());
    // The margin Qt's item drawing leaves on both sides of the text: with a style metric of 2 it
    // is 2 * (2 + 1) = 6 pixels. Text wider than the rest would be cut short.
    const int padding = 2 * (Grid()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    // Row 0 is the heading, row 1 the status word; either may be the wider one.
    for (int row : {0, 1}) {
        const QString text = Grid()->item(row, ks::kGridStatusColumn)->text();
        EXPECT_LE(metrics.horizontalAdvance(text) + padding,
                  Grid()->columnWidth(ks::kGridStatusColumn))
            << text.toStdString();
    }
}

}  // namespace
