/*
 * Checks the results base, in which a theme is a text file "SPACE/<name>.db" and the current
 * result is added to it as one line. The title of "tabl.txt" names the chromatogram, whose file
 * gives the number, date and comment; the values come from the rows of that table or, for a series
 * theme, of "arc.txt". The fixture therefore writes both the chromatogram and the table, and tests
 * compare themes as whole byte strings. Number, date and matching rules have tables of cases, and
 * printing is checked on recorded canvases.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "results/results_base.h"
#include "results/theme_file.h"
#include "support/case_name.h"
#include "support/program_folder.h"
#include "view/recording_canvas.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Keeps the text of every message in one list, whatever its kind, so an empty list proves that the
// user was told nothing. Confirm answers yes at once.
class RecordingPrompts : public Prompts {
  public:
    void Info(const std::string& text) override { said.push_back(text); }
    void Warning(const std::string& text) override { said.push_back(text); }
    bool Confirm(const std::string& text) override {
        said.push_back(text);
        return true;
    }
    std::vector<std::string> said;
};

// A row of "tabl.txt" as the table files lay it out: the concentration in
// columns 56-64, the substance from column 69.
std::string TableRow(int n, double c, const std::string& substance) {
    std::string row = RightAlign(IntText(n), 3);
    row.resize(55, ' ');
    row += FixedText(c, 9, 4);
    row += "    ";
    return row + substance;
}

struct NumberCase {
    const char* name;
    const char* file;
    int number;
};

class ChromatogramNumbers : public ::testing::TestWithParam<NumberCase> {};

// What counts is the digits after the letter that follows the series part, up to the first other
// character: "ser1\\H7b.hrm" gives 7 and not 1. No digit there gives 0.
TEST_P(ChromatogramNumbers, ComeFromTheFileName) {
    EXPECT_EQ(ChromatogramNumber(GetParam().file), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Names, ChromatogramNumbers,
                         ::testing::Values(NumberCase{"ChannelLetterDropped", "S1\\H12a.hrm", 12},
                                           NumberCase{"SeventhOfSeries", "ser1\\H7b.hrm", 7},
                                           NumberCase{"LongSeriesName", "october\\H305A.hrm", 305},
                                           NumberCase{"NoSeriesPart", "H3a.hrm", 3},
                                           NumberCase{"NoDigits", "S1\\Hxa.hrm", 0},
                                           NumberCase{"DotFirst", "S1\\H.hrm", 0}),
                         test::CaseName{});

struct DateCase {
    const char* name;
    int d, m, y;
    const char* text;
};

class ThemeDates : public ::testing::TestWithParam<DateCase> {};

// Years ending in 80 to 99 belong to 19xx and those in 00 to 79 to 20xx, whatever century is
// passed in: 1979 becomes 2079 and 2080 becomes 1980.
TEST_P(ThemeDates, TakeTheYearFromItsLastTwoDigits) {
    const DateCase& c = GetParam();
    EXPECT_EQ(ThemeDateText(c.d, c.m, c.y), c.text);
}

INSTANTIATE_TEST_SUITE_P(Years, ThemeDates,
                         ::testing::Values(DateCase{"ThisCentury", 5, 3, 2001, "05.03.2001"},
                                           DateCase{"Eighties", 31, 12, 1985, "31.12.1985"},
                                           DateCase{"SeventyNineIsLater", 1, 1, 1979, "01.01.2079"},
                                           DateCase{"EightyIsEarlier", 9, 10, 2080, "09.10.1980"}),
                         test::CaseName{});

struct MatchCase {
    const char* name;
    std::vector<std::string> theme;
    std::vector<std::string> table;
    std::vector<std::string> values;
};

class InOrderMatching : public ::testing::TestWithParam<MatchCase> {};

// The table is walked once, forward. With theme A, B and rows B, A the search for A passes B, and
// no row is left for B, so one value comes out; fewer values than substances means an incomplete
// match. Values go from four decimals to three in 8 characters: 12.3456 becomes "  12.346".
TEST_P(InOrderMatching, TakesTheThemesSubstancesInTheirOrder) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(MatchInOrder(c.theme, c.table), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, InOrderMatching,
    ::testing::Values(
        MatchCase{"ReversedOrderMatchesOne",
                  {"A", "B"},
                  {TableRow(1, 2.5, "B"), TableRow(2, 1.25, "A")},
                  {"   1.250"}},
        MatchCase{"ExtraRowsSkipped",
                  {"A", "B"},
                  {TableRow(1, 9, "?"), TableRow(2, 1.2345, "A"), TableRow(3, 3, "X"),
                   TableRow(4, 12.3456, "B")},
                  {"   1.234", "  12.346"}},
        MatchCase{"NameMustMatchExactly", {"A"}, {TableRow(1, 1, "A "), TableRow(2, 1, "AB")}, {}},
        MatchCase{"RepeatedSubstanceTakesTheFirst",
                  {"A"},
                  {TableRow(1, 1, "A"), TableRow(2, 2, "A")},
                  {"   1.000"}}),
    test::CaseName{});

TEST(MatchText, CountsInThreeCharacters) {
    EXPECT_EQ(Utf8(MatchText(1, 2)), "Совпадений  1 из  2 веществ");
    EXPECT_EQ(Utf8(MatchText(12, 16)), "Совпадений 12 из 16 веществ");
}

class ResultsBase : public ::testing::Test {
  protected:
    void SetUp() override {
        state_.programFolder = folder_.Root();
        folder_.Series("S1");
    }
    // The chromatogram dated 5 March 2001 (local noon) and "tabl.txt" naming it.
    void PutCurrent(const std::vector<std::string>& rows, const std::string& file = "H12a.hrm") {
        Hrm hrm;
        hrm.comment = "проба 1"_cp;
        const fs::path p = folder_.PutHrm("DATA/S1/" + file, hrm);
        // The date of a result is the last write time of this file, so it has to be set. tm counts
        // years from 1900 and months from 0, and tm_isdst of -1 leaves daylight saving to mktime.
        // The 12:00 in the expected lines is this local noon.
        std::tm tm{};
        tm.tm_year = 101;
        tm.tm_mon = 2;
        tm.tm_mday = 5;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&tm));
        // last_write_time takes file_clock time, whose epoch may differ from that of system_clock.
        fs::last_write_time(p, std::chrono::file_clock::from_sys(sys));
        std::vector<std::string> lines = {"Хроматограмма S1\\"_cp + file, "---", "head", "---"};
        lines.insert(lines.end(), rows.begin(), rows.end());
        folder_.PutLines("tabl.txt", lines);
    }
    std::string ThemeText(const std::string& name) { return folder_.Read("SPACE/" + name + ".db"); }

    ProgramFolder folder_;
    WorkState state_;
    RecordingPrompts prompts_;
};

// Three settings lines (kind, time unit, reserved number), the substances up to the dashes, then
// one line per result: number in 5 characters, date, time, and 8 characters per value in the order
// of the substances.
const char* const kThemeAB =
    "0\r\ndays\r\n  0.0\r\nA\r\nB\r\n-------------------\r\n"
    "    3 01.03.2001 12:00   1.000   2.000\r\n";

TEST_F(ResultsBase, CurrentResultNamesTheChromatogramOfTheTable) {
    PutCurrent({});
    const CurrentResult r = ReadCurrentResult(state_);
    EXPECT_EQ(r.name, "S1\\H12a.hrm");
    EXPECT_EQ(r.number, 12);
    EXPECT_EQ(r.date, "05.03.2001");
    EXPECT_EQ(Utf8(r.comment), "проба 1");
}

// Input can be lacking in two ways: no table at all, or a table whose title names a chromatogram
// that is not there.
TEST_F(ResultsBase, MissingTableOrChromatogramIsAnInputError) {
    EXPECT_THROW(ReadCurrentResult(state_), IoError);
    folder_.PutLines("tabl.txt", {"Хроматограмма S1\\H9a.hrm"_cp});
    EXPECT_THROW(ReadCurrentResult(state_), IoError);
}

// Rows "?" and C are passed over, which leaves A and B in theme order. The 12 comes from the file
// name, and the new line has the layout of the one before it.
TEST_F(ResultsBase, AddAppendsTheMatchedLineByteForByte) {
    folder_.Put("SPACE/t.db", kThemeAB);
    PutCurrent({TableRow(1, 7, "?"), TableRow(2, 1.5, "A"), TableRow(3, 0.25, "C"),
                TableRow(4, 22.125, "B")});
    const AddOutcome out = AddCurrentResult(state_, prompts_, "t");
    EXPECT_TRUE(out.added);
    EXPECT_EQ(Utf8(out.matchText), "Совпадений  2 из  2 веществ");
    EXPECT_TRUE(prompts_.said.empty());
    EXPECT_EQ(ThemeText("t"), std::string(kThemeAB) + "   12 05.03.2001 12:00   1.500  22.125\r\n");
}

// Reversed rows give one match of two. A partial match is refused, since its line would have fewer
// values than the theme has substances.
TEST_F(ResultsBase, ResultNotCoveringTheThemeIsRefusedAndNothingWritten) {
    folder_.Put("SPACE/t.db", kThemeAB);
    PutCurrent({TableRow(1, 2, "B"), TableRow(2, 1, "A")});
    const AddOutcome out = AddCurrentResult(state_, prompts_, "t");
    EXPECT_FALSE(out.added);
    EXPECT_EQ(Utf8(out.matchText), "Совпадений  1 из  2 веществ");
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(Utf8(prompts_.said[0]), "Объект не по теме");
    EXPECT_EQ(ThemeText("t"), kThemeAB);
}

// Kind 1 in the first byte makes it a series theme. The table holds 9 for both substances, so a
// value taken from the wrong file would show, while number and date still come from the
// chromatogram that the table names.
TEST_F(ResultsBase, SeriesThemeTakesTheArchiveAfterItsThreeLines) {
    std::string theme = kThemeAB;
    theme[0] = '1';
    folder_.Put("SPACE/t.db", theme);
    PutCurrent({TableRow(1, 9, "A"), TableRow(2, 9, "B")});
    folder_.PutLines("arc.txt", {"---", "head", "---", TableRow(1, 4, "A"), TableRow(1, 5, "B")});
    ASSERT_TRUE(AddCurrentResult(state_, prompts_, "t").added);
    EXPECT_EQ(ThemeText("t"), theme + "   12 05.03.2001 12:00   4.000   5.000\r\n");
}

TEST_F(ResultsBase, AppendThatBreaksOffLeavesTheThemeWhole) {
    folder_.Put("SPACE/t.db", kThemeAB);
    PutCurrent({TableRow(1, 1, "A"), TableRow(2, 2, "B")});
    // The hook makes the write fail and stays set until it is taken off, so that is done before
    // anything else. EXPECT_THROW, unlike ASSERT_THROW, still reaches that line when it fails.
    SetWriteFault([](const fs::path&, std::size_t) { return false; });
    EXPECT_THROW(AddCurrentResult(state_, prompts_, "t"), IoError);
    SetWriteFault(nullptr);
    EXPECT_EQ(ThemeText("t"), kThemeAB);
}

// Cutting two bytes removes the last CR LF. It has to be added back first, or the new result would
// run on in the old line.
TEST_F(ResultsBase, AppendEndsALastLineLeftOpen) {
    std::string open = kThemeAB;
    open.resize(open.size() - 2);
    folder_.Put("SPACE/t.db", open);
    PutCurrent({TableRow(1, 1, "A"), TableRow(2, 2, "B")});
    ASSERT_TRUE(AddCurrentResult(state_, prompts_, "t").added);
    EXPECT_EQ(ThemeText("t"), std::string(kThemeAB) + "   12 05.03.2001 12:00   1.000   2.000\r\n");
}

// ToggleRowMark returns the change in the number of marked rows, 1 or -1, so a caller can keep a
// running total. The mark shows as "DEL " in the date cell and takes effect when the theme is
// written; a row unmarked before that is kept.
TEST_F(ResultsBase, SavingDropsMarkedRowsAndKeepsTheRest) {
    folder_.Put("SPACE/t.db", std::string(kThemeAB) + "    4 02.03.2001 12:00   1.100   2.200\r\n" +
                                  "    5 03.03.2001 12:00   1.200   2.400\r\n");
    Theme theme = ReadTheme(state_, "t");
    ASSERT_EQ(theme.rows.size(), 3u);
    EXPECT_EQ(ToggleRowMark(theme.rows, 0), 1);
    EXPECT_EQ(ToggleRowMark(theme.rows, 2), 1);
    EXPECT_EQ(RowDateCell(theme.rows[0]), "DEL 01.03.2001");
    EXPECT_EQ(MarkedRowCount(theme.rows), 2);
    EXPECT_EQ(ToggleRowMark(theme.rows, 2), -1);
    EXPECT_EQ(RowDateCell(theme.rows[2]), "03.03.2001");
    WriteTheme(state_, "t", theme);
    EXPECT_EQ(ThemeText("t"),
              "0\r\ndays\r\n  0.0\r\nA\r\nB\r\n-------------------\r\n"
              "    4 02.03.2001 12:00   1.100   2.200\r\n"
              "    5 03.03.2001 12:00   1.200   2.400\r\n");
}

// 257 results are split into 255 rows and 2 raw lines, which saving writes back behind the rows.
// With the first row marked, 254 + 2 = 256 results follow 5 heading lines. The single dash ends
// the substance list on reading and becomes the full separator on writing.
TEST_F(ResultsBase, ResultsPastTheLimitAreNotShownButSurviveSaving) {
    std::string text = "0\r\nh\r\n  2.5\r\nA\r\n-\r\n";
    for (int k = 1; k <= 257; ++k)
        text += RightAlign(IntText(k), 5) + " 01.03.2001 12:00   1.000\r\n";
    folder_.Put("SPACE/t.db", text);
    Theme theme = ReadTheme(state_, "t");
    EXPECT_EQ(theme.rows.size(), 255u);
    EXPECT_EQ(theme.unreadLines.size(), 2u);
    EXPECT_EQ(theme.reserved, 2.5);
    ToggleRowMark(theme.rows, 0);
    WriteTheme(state_, "t", theme);
    const std::vector<std::string> lines = folder_.ReadLinesOf("SPACE/t.db");
    ASSERT_EQ(lines.size(), 5u + 256u);
    EXPECT_EQ(lines[4], kThemeSeparator);
    EXPECT_EQ(lines[5], "    2 01.03.2001 12:00   1.000");
    EXPECT_EQ(lines.back(), "  257 01.03.2001 12:00   1.000");
}

// The number is rewritten in five characters with one decimal, so saving settings that were just
// read turns 12.34 into 12.3.
TEST_F(ResultsBase, SettingsKeepTheReservedNumberInItsForm) {
    folder_.Put("SPACE/base.dat", "1\r\nвода\r\nhours\r\n12.34\r\n"_cp);
    const DatabaseSettings s = ReadDatabaseSettings(state_);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(Utf8(s.theme), "вода");
    EXPECT_EQ(s.timeUnit, "hours");
    WriteDatabaseSettings(state_, s);
    EXPECT_EQ(folder_.Read("SPACE/base.dat"), "1\r\nвода\r\nhours\r\n 12.3\r\n"_cp);
}

TEST_F(ResultsBase, ThemeNamesStayInTheSettingsFolder) {
    EXPECT_THROW(ReadTheme(state_, "../x"), IoError);
    EXPECT_THROW(ReadTheme(state_, ""), IoError);
    EXPECT_THROW(ReadTheme(state_, "missing"), IoError);
}

// Rows with "?" are not offered. The concentration keeps the table's four decimals but has 8
// characters, one fewer than the column.
TEST_F(ResultsBase, CandidatesAreTheIdentifiedRows) {
    PutCurrent({TableRow(1, 7, "?"), TableRow(2, 1.5, "A"), TableRow(3, 12.25, "B")});
    const auto c = ThemeCandidates(state_, 0);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].substance, "A");
    EXPECT_EQ(c[0].concentration, "  1.5000");
    EXPECT_EQ(c[1].concentration, " 12.2500");
}

// The first result uses the candidates' own text, so it has four decimals where added results have
// three. The new file takes unit and number from the settings, and the settings take over its
// name.
TEST_F(ResultsBase, CreatingWritesTheKeptSubstancesAndTheFirstResult) {
    PutCurrent({TableRow(1, 1.5, "A"), TableRow(2, 2, "X"), TableRow(3, 12.25, "B")});
    auto candidates = ThemeCandidates(state_, 0);
    candidates[1].keep = false;
    EXPECT_EQ(CandidateNameCell(candidates[1]), "DEL X");
    DatabaseSettings settings{0, "old", "hours", 7};
    EXPECT_EQ(CreateTheme(state_, prompts_, settings, "new", 0, candidates),
              CreateOutcome::Created);
    EXPECT_EQ(settings.theme, "new");
    EXPECT_EQ(ThemeText("new"),
              "0\r\nhours\r\n  7.0\r\nA\r\nB\r\n-------------------\r\n"
              "   12 05.03.2001 12:00  1.5000 12.2500\r\n");
    // Once there, never overwritten.
    const std::string before = ThemeText("new");
    EXPECT_EQ(CreateTheme(state_, prompts_, settings, "new", 1, {}), CreateOutcome::Exists);
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(Utf8(prompts_.said[0]), "Тема new уже имеется");
    EXPECT_EQ(ThemeText("new"), before);
}

// The limit of 16 applies to the kept candidates, so dropping one of 17 is enough. A refusal
// leaves no file behind.
TEST_F(ResultsBase, CreatingWithMoreThanSixteenSubstancesIsRefused) {
    std::vector<ThemeCandidate> many(17, ThemeCandidate{"A", "  1.0000", true});
    PutCurrent({});
    DatabaseSettings settings;
    EXPECT_EQ(CreateTheme(state_, prompts_, settings, "big", 0, many),
              CreateOutcome::TooManySubstances);
    EXPECT_FALSE(folder_.Exists("SPACE/big.db"));
    many[0].keep = false;
    EXPECT_EQ(CreateTheme(state_, prompts_, settings, "big", 0, many), CreateOutcome::Created);
}

// Starts with one page, so drawing can begin before NewPage is called. A reference from Page is
// good only until NewPage, because the vector may move its elements when it grows.
class RecordedPages : public PageSink {
  public:
    RecordedPages() : pages(1) {}
    Canvas& Page() override { return pages.back(); }
    void NewPage() override { pages.emplace_back(); }
    std::vector<RecordingCanvas> pages;
};

// Sixty rows overflow a page of 11 inches at both resolutions. The sum over the pages shows that
// no row is lost or repeated at a page break, and the plain date in red shows that "DEL " is not
// printed.
TEST(ThemePrint, MarkedRowsInRedWithoutTheirMarkAndPagesAsNeeded) {
    Theme theme;
    theme.substances = {"A", "B"};
    for (int k = 0; k < 60; ++k)
        theme.rows.push_back(ParseThemeRow("    1 01.03.2001 12:00   1.000   2.000", 2));
    theme.rows[1].keep = false;
    for (const auto& [dpi, size] : {std::pair{600, 10}, std::pair{150, 8}}) {
        RecordedPages out;
        PrintThemeTable(out, theme, "вода"_cp, dpi, dpi, dpi * 11);
        const auto texts = out.pages[0].Of(DrawOp::Text);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(Utf8(texts[0].text), "Тема (объект наблюдения): вода.");
        EXPECT_EQ(texts[0].font.size, size);
        // Heading row: the value columns start after 16 characters.
        EXPECT_EQ(texts[1].text, "");
        EXPECT_EQ(texts[2].text, "A");
        EXPECT_EQ(texts[2].x1 - texts[1].x1, 16 * RecordingCanvas::kCharWidth);
        const auto marked = out.pages[0].TextsEqual("01.03.2001");
        ASSERT_GE(marked.size(), 2u);
        EXPECT_EQ(marked[0].font.color, colors::kBlack);
        EXPECT_EQ(marked[1].font.color, colors::kRed);
        EXPECT_GT(out.pages.size(), 1u);
        std::size_t rows = 0;
        for (const auto& page : out.pages) rows += page.TextsEqual("01.03.2001").size();
        EXPECT_EQ(rows, 60u);
    }
}

}  // namespace
}  // namespace ks
