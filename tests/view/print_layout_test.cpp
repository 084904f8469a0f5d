/*
 * Checks where a chromatogram and its results table land on printer pages. A fixture state goes
 * through PrintImage, or through PrintTableAndPassport with text files written into the program
 * folder, onto canvases that record drawing operations; the tests then pick operations by colour,
 * kind or row and compare pixel positions. The picture is turned by 90 degrees: time runs down the
 * page and the signal to the right, so start and end marks are horizontal lines. PrintImage also
 * writes boundary levels back into the state it is given.
 */
#include "view/view_geometry.h"
#include "view/print_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "view/recording_canvas.h"
#include "support/program_folder.h"

namespace fs = std::filesystem;
using namespace ks;
using namespace ks::colors;

namespace {

// A recording canvas per page.
class RecordingPages : public PageSink {
  public:
    // The first page has to exist before printing starts, because Page() takes the last element
    // and an empty vector has none.
    RecordingPages() { pages.push_back(std::make_unique<RecordingCanvas>()); }
    // The canvases are held by pointer, so a reference handed out here stays valid when NewPage
    // makes the vector grow.
    Canvas& Page() override { return *pages.back(); }
    void NewPage() override { pages.push_back(std::make_unique<RecordingCanvas>()); }
    std::vector<std::unique_ptr<RecordingCanvas>> pages;
};

// 60 s at 10 points a second, flat at 1000 units, on a 300 dpi printer:
// X0 = 709, Wp = 1654 (20 units a pixel), Y0 = 45, Hp = 3071.
WorkState Chromatogram() {
    // 60 s at 10 points a second give exactly pointCount = 600, so the curve fills the window and
    // one point covers 3071 / 600 = 5.12 rows. Changing one of these values shifts the expected
    // rows in the tests below.
    WorkState s;
    s.printerDpiX = s.printerDpiY = 300;
    s.samplingFrequency = 10;
    s.decimationWidth = 1;
    s.pointCount = 600;
    // Points are numbered from 1, so element 0 is not part of the signal.
    for (int p = 1; p <= 600; ++p) s.workSignal[static_cast<std::size_t>(p)] = 1000;
    s.view.windowStart = 0;
    s.view.windowEnd = 60;
    s.view.magnification = 1;
    s.seriesFolder = "S1";
    s.currentFileName = "DATA/S1/a1.hrm";
    s.viewMode = ViewMode::Viewing;
    s.header.gainMultiplier = 1;
    return s;
}

// Marks are numbered from 1: the count is raised first and then used as the index. 'M' is a peak
// on its own, 'B' opens a group and 'E' closes it. Positions are narrowed to 16 bits, so pass
// values from 0 to 65535.
void AddPeak(WorkState& s, int start, int apex, int end, char kind, const char* substance = "?") {
    const auto i = static_cast<std::size_t>(++s.peaks.markCount);
    s.peaks[i].start = static_cast<std::uint16_t>(start);
    s.peaks[i].apex = static_cast<std::uint16_t>(apex);
    s.peaks[i].end = static_cast<std::uint16_t>(end);
    s.peaks[i].kind = kind;
    s.peaks[i].extremum = 2097;  // 10000 / 2^21 x 2097 = 9.999 mV
    s.peaks[i].substance = Cp1251(substance);
}

// Rows of points on the fixture's page: rnd(p x 3071 / 600) + 45.
int Row(double p) {
    // Row(100) is rnd(511.83) + 45 = 557. This is for boundary marks; the value rows beside an
    // apex count from p - 1 instead.
    return static_cast<int>(Rnd(p * 3071.0 / 600.0)) + 45;
}

// Keeps the order in which Of returns the texts, which the row comparisons below rely on.
std::vector<DrawOp> TextsAt(const RecordingCanvas& c, int y) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : c.Of(DrawOp::Text))
        if (op.y1 == y) out.push_back(op);
    return out;
}

}  // namespace

TEST(PrintGeometryTest, MillimetresToPrinterPixels) {
    struct Case {
        int dpi, x0, wp, hp, unitsPerPixel;
    } cases[] = {
        {300, 709, 1654, 3071, 20},
        {600, 1417, 3307, 6142, 10},
        {96, 227, 529, 983, 62},
    };
    for (const Case& c : cases) {
        WorkState s;
        s.printerDpiX = s.printerDpiY = c.dpi;
        const ImagePage page = ImagePageOf(s);
        EXPECT_EQ(page.x0, c.x0) << c.dpi;
        EXPECT_EQ(page.wp, c.wp) << c.dpi;
        EXPECT_EQ(page.x1, c.x0 + c.wp) << c.dpi;
        EXPECT_EQ(page.hp, c.hp) << c.dpi;
        // The top offset of 45 is in pixels and does not grow with the resolution.
        EXPECT_EQ(page.y1, 45 + c.hp) << c.dpi;
        EXPECT_EQ(page.unitsPerPixel, c.unitsPerPixel) << c.dpi;
    }
    // Halves go to the even neighbour: 127 dpi x 2.5 mm is 12.5 pixels.
    EXPECT_EQ(PrinterPixels(127, 2.5), 12);
    // 17.5 goes up to 18 while 12.5 above goes down to 12; plain rounding up of halves or
    // truncation would fail one of the two.
    EXPECT_EQ(PrinterPixels(127, 3.5), 18);
    // Separate vertical resolution.
    WorkState s;
    // The width must follow the horizontal resolution and the height the vertical one, so swapping
    // the two shows up here.
    s.printerDpiX = 300;
    s.printerDpiY = 600;
    EXPECT_EQ(ImagePageOf(s).hp, 6142);
    EXPECT_EQ(ImagePageOf(s).wp, 1654);
}

// 151 and 150 dpi pin the switch between the two font sizes. Unit and line height are twice and
// four times the font size, while the margin is a third of the resolution cut to a whole number:
// 151 / 3 gives 50.
TEST(PrintGeometryTest, TableLayoutByResolution) {
    struct Case {
        int dpi, font, unit, line, margin;
    } cases[] = {
        {300, 10, 20, 40, 100}, {151, 10, 20, 40, 50}, {150, 8, 16, 32, 50}, {96, 8, 16, 32, 32}};
    for (const Case& c : cases) {
        const TablePrint p = TablePrintOf(c.dpi);
        EXPECT_EQ(p.fontSize, c.font) << c.dpi;
        EXPECT_EQ(p.unit, c.unit) << c.dpi;
        EXPECT_EQ(p.lineHeight, c.line) << c.dpi;
        EXPECT_EQ(p.margin, c.margin) << c.dpi;
    }
}

TEST(PrintImageTest, Titles) {
    // The state's file name uses forward slashes, but the title shows the series folder and file
    // name joined by a backslash.
    WorkState s = Chromatogram();
    EXPECT_EQ(Utf8(PrintTitle(s)), "Хроматограмма S1\\a1.hrm целиком");
    s.view.fragmentShown = true;
    // The window is in seconds and the title in minutes: 120 and 300 become 2 and 5. The fragment
    // flag selects this form.
    s.view.windowStart = 120;
    s.view.windowEnd = 300;
    EXPECT_EQ(Utf8(PrintTitle(s)), "Хроматограмма S1\\a1.hrm от      2 до      5 мин");

    RecordingCanvas c;
    PrintImage(s, c);
    // The text searched for comes from PrintTitle itself, so this half checks placement, font and
    // that the title is drawn once, not its wording.
    const auto title = c.TextsEqual(PrintTitle(s));
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].x1, 10);
    EXPECT_EQ(title[0].y1, 10);
    EXPECT_EQ(title[0].font.color, kNavy);
    EXPECT_EQ(title[0].font.size, 8);
}

TEST(PrintImageTest, HeadingsFollowTheViewMode) {
    WorkState s = Chromatogram();
    for (ViewMode mode : {ViewMode::Viewing, ViewMode::TableBuilt}) {
        s.viewMode = mode;
        RecordingCanvas c;
        PrintImage(s, c);
        std::vector<std::pair<int, std::string>> got;
        // Row 50 holds the headings; the peak values further down use the same five columns.
        for (const DrawOp& op : TextsAt(c, 50)) {
            EXPECT_EQ(op.font.color, kMaroon);
            got.emplace_back(op.x1, Utf8(op.text));
        }
        // Building the table changes the third heading and leaves the other four as they were.
        const char* h = mode == ViewMode::TableBuilt ? "h, мВ" : "y, мВ";
        EXPECT_EQ(got,
                  (std::vector<std::pair<int, std::string>>{
                      {26, "N"}, {90, "t, мин"}, {234, h}, {378, "C, 1/мл"}, {522, "Вещество"}}));
    }
}

TEST(PrintImageTest, CurveTurnedAndLimitedToTheBand) {
    WorkState s = Chromatogram();
    // 32767 x 2 / 20 is 3277 pixels, about twice the band width of 1654, so the point must be held
    // at the right edge.
    s.workSignal[300] = 32767;  // at magnification 2 far beyond the band
    // -5000 x 2 / 20 is -500 pixels, so the point must be held at column 709.
    s.workSignal[400] = -5000;  // left of the zero column
    s.view.magnification = 2;
    RecordingCanvas c;
    PrintImage(s, c);
    std::vector<DrawOp> curve = c.LinesIn(kNavy);
    // The rule under the title is navy too; it is the line at y = 45.
    std::erase_if(curve, [](const DrawOp& op) { return op.x1 == 10 && op.y1 == 45; });
    // The checks below read the first and last element, so an empty curve has to end the test
    // here.
    ASSERT_FALSE(curve.empty());
    // The curve starts from the zero column at the top of the band, and its first line ends in
    // that same row.
    EXPECT_EQ(curve[0].x1, 709);
    EXPECT_EQ(curve[0].y1, 45);
    int atFlat = 0, atRight = 0, atLeft = 0;
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const DrawOp& op = curve[k];
        EXPECT_EQ(op.y2, 45 + static_cast<int>(k));  // one point per row
        EXPECT_GE(op.x2, 709);
        EXPECT_LE(op.x2, 709 + 1654);
        // The comparison adds 1 or 0, so the three counters tell how many rows end at the flat
        // level, the right edge and the left edge.
        atFlat += op.x2 == 709 + 100;  // 1000 x 2 / 20
        atRight += op.x2 == 709 + 1654;
        atLeft += op.x2 == 709;
    }
    EXPECT_GT(atRight, 0);
    EXPECT_GT(atLeft, 0);
    // The two odd points take up about five rows each, so more than 3000 of the roughly 3069 rows
    // stay at the flat level.
    EXPECT_GT(atFlat, 3000);
    // The curve stops where the points end: row y takes point
    // rnd(600 / 3071 x (y - 45) + 1), past 600 near the bottom.
    EXPECT_LT(curve.back().y2, 45 + 3071);
    // The point number passes 600.5 after 599.5 x 3071 / 600 = 3068.4 rows, so the last row drawn
    // is about 45 + 3068.
    EXPECT_GT(curve.back().y2, 45 + 3060);
}

// A single peak and a group of two check the long and short marks, the shared baseline of a group
// and the joining lines in one picture.
TEST(PrintImageTest, MarkingTurnedBy90Degrees) {
    WorkState s = Chromatogram();
    AddPeak(s, 100, 150, 200, 'M');
    AddPeak(s, 250, 270, 290, 'B');
    AddPeak(s, 290, 310, 330, 'E');
    // 1200 / 20 is 60 pixels, so what is drawn at point 250 sits 10 pixels to the right of the
    // rest.
    s.workSignal[250] = 1200;  // a level of its own at the group's start
    RecordingCanvas c;
    PrintImage(s, c);

    // Boundary levels come from the signal as in a redraw.
    EXPECT_EQ(s.peaks[2].startLevel, 1200);
    EXPECT_EQ(s.peaks[3].endLevel, 1000);

    const int x = 709 + 50;  // 1000 units at 20 a pixel
    auto horizontal = [](int y, int x1, int x2) { return std::tuple{y, x1, x2}; };
    std::vector<std::tuple<int, int, int>> red, green;
    // Start marks and baselines are both red. The marks lie in one row, so equal y values tell
    // them apart from the baselines picked out below.
    for (const DrawOp& op : c.LinesIn(kRed))
        if (op.y1 == op.y2) red.push_back(horizontal(op.y1, op.x1, op.x2));
    for (const DrawOp& op : c.LinesIn(kGreen)) green.push_back(horizontal(op.y1, op.x1, op.x2));
    // A mark reaches 10 pixels to either side, or 30 at the outer borders of a group. The inner
    // border at 290 gets short marks, red as the start of one peak and green as the end of the
    // other.
    EXPECT_EQ(red, (std::vector<std::tuple<int, int, int>>{{Row(100), x - 10, x + 10},
                                                           {Row(250), x + 10 - 30, x + 10 + 30},
                                                           {Row(290), x - 10, x + 10}}));
    EXPECT_EQ(green, (std::vector<std::tuple<int, int, int>>{{Row(200), x - 10, x + 10},
                                                             {Row(290), x - 10, x + 10},
                                                             {Row(330), x - 30, x + 30}}));
    // Baselines in red from the peak's (group's) start to its end, gray lines
    // joining them, the first from the corner of the band.
    std::vector<DrawOp> gray = c.LinesIn(kGray);
    // Two joining lines are enough for one peak and one group: nothing joins the members within
    // the group, and none follows the last end.
    ASSERT_EQ(gray.size(), 2u);
    EXPECT_EQ(std::tuple(gray[0].x1, gray[0].y1, gray[0].x2, gray[0].y2),
              std::tuple(709, 45, x, Row(100)));
    EXPECT_EQ(std::tuple(gray[1].x1, gray[1].y1, gray[1].x2, gray[1].y2),
              std::tuple(x, Row(200), x + 10, Row(250)));
    std::vector<std::tuple<int, int, int, int>> baselines;
    for (const DrawOp& op : c.LinesIn(kRed))
        if (op.y1 != op.y2) baselines.emplace_back(op.x1, op.y1, op.x2, op.y2);
    // Three peaks give two baselines, since the group is spanned by one line from its first start
    // to its last end. It slants from x + 10 to x because level 1200 falls to 1000.
    EXPECT_EQ(baselines, (std::vector<std::tuple<int, int, int, int>>{
                             {x, Row(100), x, Row(200)}, {x + 10, Row(250), x, Row(330)}}));
}

TEST(PrintImageTest, PeakRowsBesideTheApex) {
    // Apex 3 gives rnd(2 x 3071 / 600) + 45 = 55, close under the headings at row 50, which is why
    // the first peak gets no value row.
    WorkState s = Chromatogram();
    AddPeak(s, 1, 3, 6, 'M', "Метан");  // apex row above 90: no values
    AddPeak(s, 100, 150, 200, 'M', "Этан");
    AddPeak(s, 250, 300, 350, 'M');  // not identified
    s.peaks[3].extremum = 32000;
    s.header.gainExponent = 1;  // x 10: 1525.879 mV
    // Only the second peak has a concentration; the third must show a dash although the table is
    // built.
    s.peaks[2].calConcentration = 0.125;
    s.viewMode = ViewMode::TableBuilt;
    RecordingCanvas c;
    PrintImage(s, c);

    // Peak numbers are padded to four characters, so the first peak's number would appear as
    // exactly this text.
    EXPECT_TRUE(c.TextsEqual("   1").empty());
    auto row = [&](int y) {
        std::vector<std::pair<int, std::string>> got;
        for (const DrawOp& op : TextsAt(c, y)) {
            EXPECT_EQ(op.font.color, kBlack);
            got.emplace_back(op.x1, Utf8(op.text));
        }
        return got;
    };
    // Apex 150 is at 15 s; the row follows the curve: rnd((150 - 1) x 3071 / 600) + 45.
    const int y2 = static_cast<int>(Rnd(149 * 3071.0 / 600)) + 45;
    // The gain exponent applies to this peak too: 9.9993 mV x 10 is 99.993, and 15 s is 0.25 min.
    EXPECT_EQ(row(y2), (std::vector<std::pair<int, std::string>>{{26, "   2"},
                                                                 {90, "     0.25"},
                                                                 {234, "   99.993"},
                                                                 {378, "    0.125"},
                                                                 {522, "Этан"}}));
    // rnd(299 x 5.118) + 45 = 1575, and apex 300 is at 30 s, or 0.50 min.
    const int y3 = static_cast<int>(Rnd(299 * 3071.0 / 600)) + 45;
    EXPECT_EQ(
        row(y3),
        (std::vector<std::pair<int, std::string>>{
            {26, "   3"}, {90, "     0.50"}, {234, " 1525.879"}, {378, "       - "}, {522, "?"}}));
    // The marks of the first peak are drawn all the same.
    EXPECT_EQ(c.LinesIn(kGreen).size(), 3u);
}

TEST(PrintImageTest, ValueForms) {
    WorkState s = Chromatogram();
    AddPeak(s, 100, 150, 200, 'M', "Этан");
    AddPeak(s, 250, 300, 350, 'M', "Бутан");
    // Relative times against the reference peak.
    s.params.criterion = IdentCriterion::RelativeTime;
    // Apex 300 over the reference apex 150 gives 2.000.
    s.params.referencePeak = 1;
    EXPECT_EQ(PeakPrintRowOf(s, 2).time, "    2.000");
    s.params.referencePeak = 7;  // no such peak: nothing to relate to
    EXPECT_EQ(PeakPrintRowOf(s, 2).time, "    0.000");
    // From 100000 on the exponent form of width 9.
    s.peaks[1].extremum = 21000;
    s.header.gainExponent = 3;  // 100135.8 mV
    EXPECT_EQ(PeakPrintRowOf(s, 1).height, ExpText(21000 * 10000.0 / 2097152 * 1000, 9));
    // The exponent form takes 10 characters, one more than the fixed forms beside it.
    EXPECT_EQ(PeakPrintRowOf(s, 1).height.size(), 10u);
    // Before the table is built no concentration is shown.
    s.peaks[1].calConcentration = 3;
    EXPECT_EQ(PeakPrintRowOf(s, 1).concentration, "       - ");
    s.viewMode = ViewMode::TableBuilt;
    EXPECT_EQ(PeakPrintRowOf(s, 1).concentration, "    3.000");
}

// Printing needs a scale for the printer's page, yet the scale derived from the view must come out
// the same afterwards. The window and magnification differ from the fixture's so that a reset
// would be noticed.
TEST(PrintImageTest, LeavesTheViewScaleAlone) {
    WorkState s = Chromatogram();
    AddPeak(s, 100, 150, 200, 'M');
    s.view.magnification = 3;
    s.view.windowStart = 5;
    s.view.windowEnd = 90;
    const ViewGeometry before = ViewGeometry::Of(s);
    RecordingCanvas c;
    PrintImage(s, c);
    const ViewGeometry after = ViewGeometry::Of(s);
    EXPECT_EQ(after.unitsPerPixel, before.unitsPerPixel);
    EXPECT_EQ(after.pointsPerPixel, before.pointsPerPixel);
    EXPECT_EQ(after.firstVisiblePoint, before.firstVisiblePoint);
    EXPECT_EQ(s.view.magnification, 3);
}

TEST(PrintImageTest, EmptyTimeWindowDrawsNoRowsBeyondTheFirst) {
    WorkState s = Chromatogram();
    // Start and end are both 0, so the window has no length. No end mark may appear even though a
    // peak is present.
    s.view.windowEnd = 0;
    AddPeak(s, 100, 150, 200, 'M');
    RecordingCanvas c;
    PrintImage(s, c);  // must not divide by zero
    EXPECT_TRUE(c.LinesIn(kGreen).empty());
}

// Columns count from 1. A piece runs up to the next column and the ninth takes the rest of the
// line.
TEST(TableLinePiecesTest, CutAtTheColumns) {
    const std::string line =
        "  1  0.52  12.345  1.2345E+0000   ?      1234567890abcdefghijKLMNOPQRSTUVWXYZ";
    std::vector<std::pair<int, std::string>> got;
    for (const LinePiece& p : TableLinePieces(line)) got.emplace_back(p.column, p.text);
    std::string joined;
    for (auto& [col, text] : got) joined += text;
    // Joined again, the pieces must give the line back: nothing lost, doubled or trimmed.
    EXPECT_EQ(joined, line);
    ASSERT_EQ(got.size(), 9u);
    const int columns[] = {1, 4, 13, 22, 29, 38, 49, 56, 66};
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].first, columns[k]);
        // The column is one more than the string offset. The 99 reaches past the end for the last
        // piece, where substr stops at the end of the line.
        EXPECT_EQ(got[k].second,
                  line.substr(columns[k] - 1, k + 1 < 9 ? columns[k + 1] - columns[k] : 99));
    }
    // Five characters fill columns 1 to 3 and part of the second piece from column 4; columns
    // beyond the text yield no empty pieces.
    EXPECT_EQ(TableLinePieces("abcde").size(), 2u);
    EXPECT_TRUE(TableLinePieces("").empty());
}

TEST(TableLinePiecesTest, BatchCount) {
    WorkState s;
    s.batchCount = 1;
    EXPECT_EQ(PrintBatchCount(s, false), 1);
    s.batchCount = 4;
    EXPECT_EQ(PrintBatchCount(s, false), 4);
    s.batchCount = 1;
    // The flag turns a count of 1 into 0, the value with which PrintTableAndPassport prints
    // arc.txt in full and then the passport.
    EXPECT_EQ(PrintBatchCount(s, true), 0);
}

class TablePrintTest : public ::testing::Test {
  protected:
    // 300 dpi fixes the layout the tests expect: margin 100, unit 20 and line height 40.
    void SetUp() override {
        s.programFolder = folder_.Root();
        s.printerDpiX = s.printerDpiY = 300;
    }
    static std::vector<std::string> Numbered(int n, const std::string& prefix) {
        std::vector<std::string> lines;
        for (int i = 1; i <= n; ++i) lines.push_back(prefix + IntText(i));
        return lines;
    }
    // Texts of a page as (x, y, text).
    static std::vector<std::tuple<int, int, std::string>> Texts(const RecordingCanvas& c) {
        // The recorded texts are converted to UTF-8 so that they compare with plain literals.
        std::vector<std::tuple<int, int, std::string>> out;
        for (const DrawOp& op : c.Of(DrawOp::Text)) out.emplace_back(op.x1, op.y1, Utf8(op.text));
        return out;
    }
    ProgramFolder folder_{"ks_print"};
    WorkState s;
};

// A count of 1 takes the table from tabl.txt and the passport from pasp.txt.
TEST_F(TablePrintTest, SingleTableWithPassport) {
    WriteLines(s.programFolder / "tabl.txt", {Cp1251("Хроматограмма S1\\a1.hrm"), "-----", "  N  t",
                                              "-----", "  1  0.52  12.345"});
    WriteLines(s.programFolder / "pasp.txt",
               {Cp1251("Детектор" + std::string(20, ' ') + "ДТП"), Cp1251("Газ-носитель")});
    RecordingPages pages;
    PrintTableAndPassport(s, 1, pages);
    ASSERT_EQ(pages.pages.size(), 1u);
    const auto texts = Texts(*pages.pages[0]);
    // Margin 100, unit 20, rows 40 apart; line i at row (i mod 70) + 1.
    const std::vector<std::tuple<int, int, std::string>> expected = {
        {100, 40, "Хроматограмма S1\\a1.hrm"},
        {120, 160, "  N"},
        {180, 160, "  t"},
        {120, 240, "  1"},
        {180, 240, "  0.52  1"},
        {360, 240, "2.345"},
        // i = 6 after the last line: "Паспорт" at row 10, the passport from row 12.
        {600, 400, "Паспорт"},
        {100, 480, "Детектор" + std::string(20, ' ')},
        {740, 480, "ДТП"},
        {100, 520, "Газ-носитель"},
    };
    // Pieces stand at margin + column x unit: column 4 gives 100 + 4 x 20 = 180 and column 13
    // gives 360. The title is not cut and starts at the margin. A passport line is cut after 28
    // characters, with the rest 32 units from the margin, at 740.
    EXPECT_EQ(texts, expected);
    for (const DrawOp& op : pages.pages[0]->Of(DrawOp::Text)) EXPECT_EQ(op.font.size, 10);
}

TEST_F(TablePrintTest, SeriesContinuesOnFurtherPages) {
    WriteLines(s.programFolder / "arc.txt", Numbered(150, "row "));
    RecordingPages pages;
    PrintTableAndPassport(s, 3, pages);
    ASSERT_EQ(pages.pages.size(), 3u);
    auto first = Texts(*pages.pages[0]);
    // Lines 1 and 3 (the dashes) are left out; line 2 opens the page at row 3.
    EXPECT_EQ(first.front(), std::tuple(120, 120, std::string("row")));
    EXPECT_EQ(first.size(), 2u * 67);  // lines 2, 4 .. 69 in two pieces each
    EXPECT_EQ(Texts(*pages.pages[1]).front(), std::tuple(120, 40, std::string("row")));
    // The cut after three characters leaves "row" in the first piece and the number with its blank
    // in the second.
    EXPECT_EQ(std::get<2>(Texts(*pages.pages[1])[1]), " 70");
    EXPECT_EQ(std::get<2>(Texts(*pages.pages[2])[1]), " 140");
    // A series prints no passport, and it does not need the file either: pasp.txt was not written
    // and no IoError came.
    for (const auto& page : pages.pages) EXPECT_TRUE(page->TextsEqual("Паспорт"_cp).empty());
}

TEST_F(TablePrintTest, AfterASeriesNothingIsLeftOutAndThePassportFollows) {
    WriteLines(s.programFolder / "arc.txt", Numbered(66, "x"));
    WriteLines(s.programFolder / "pasp.txt", {"p1", "p2"});
    RecordingPages pages;
    PrintTableAndPassport(s, 0, pages);
    // i = 67: "Паспорт" would stand at row (70 mod 70) + 1 = 1 of a new page;
    // the passport lines are 72 and 73.
    ASSERT_EQ(pages.pages.size(), 2u);
    EXPECT_EQ(Texts(*pages.pages[0]).size(), 66u);
    EXPECT_EQ(Texts(*pages.pages[1]),
              (std::vector<std::tuple<int, int, std::string>>{
                  {600, 40, "Паспорт"}, {100, 120, "p1"}, {100, 160, "p2"}}));
}

// Both files have to be read before the first text is drawn, otherwise a missing passport would
// leave half a page behind.
TEST_F(TablePrintTest, MissingFilesPrintNothing) {
    RecordingPages pages;
    EXPECT_THROW(PrintTableAndPassport(s, 1, pages), IoError);
    WriteLines(s.programFolder / "tabl.txt", {"t"});
    EXPECT_THROW(PrintTableAndPassport(s, 1, pages), IoError);  // no passport
    EXPECT_TRUE(pages.pages[0]->ops().empty());
    ASSERT_EQ(pages.pages.size(), 1u);
}
