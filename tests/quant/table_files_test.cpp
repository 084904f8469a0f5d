/*
 * Checks the text files and grids made from the peak table, byte for byte where a file is written.
 * The data runs from the peaks of a WorkState into a table file, from there into the series
 * archive arc.txt, and back out of that archive as the summary grid; the marking archive, the peak
 * grid and the substance list are checked beside this path. The fixture gives the tests a program
 * folder with one series and a state whose figures are easy to follow by hand. The last test needs
 * no state and works on grid rows alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/files.h"
#include "quant/peak_row.h"
#include "marking/marking_archive.h"
#include "quant/table_files.h"
#include "support/words.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

class TableFiles : public ::testing::Test {
  protected:
    // With frequency 16 and width 1 a point lasts 1/16 s, so point 30 lies at 1.875 s, or 0.03
    // min. The times expected in the tests below follow from this.
    void SetUp() override {
        folder_.Series("ser1");
        s_ = std::make_unique<WorkState>();
        s_->programFolder = dir_;
        s_->seriesFolder = "ser1";
        s_->currentFileName = CpName(dir_ / "DATA" / "ser1" / "H1a.hrm");
        s_->samplingFrequency = 16;
        s_->decimationWidth = 1;
        s_->scaleFactor = 1;
        s_->pointCount = 100;
        for (auto& w : s_->header.wordTexts) w = "   0";
    }
    void Write(const fs::path& p, const std::string& text) { folder_.Put(p, text); }
    // "tabl.txt" as the table build hands it to the archive.
    std::shared_future<std::string> TableOnDisk() const {
        // The file is read during this call, so the future is ready at once and keeps the bytes of
        // that moment even if tabl.txt is rewritten later.
        std::promise<std::string> bytes;
        bytes.set_value(FileBytes(dir_ / "tabl.txt"));
        return bytes.get_future().share();
    }

    ks::ProgramFolder folder_{"ks600_tables"};
    const fs::path dir_ = folder_.Root();
    std::unique_ptr<WorkState> s_;
};

// The key under which the fixture's unchanged state is archived; a change to the header values in
// SetUp can change it. kOtherKey differs in its first figure and stands for a record that must
// survive.
const std::string kKey = "# 0 0  0   0   0   0   0   0   0   0   0   0   0";
const std::string kOtherKey = "# 1 0  0   0   0   0   0   0   0   0   0   0   0";

TEST_F(TableFiles, MarkingArchivePutsTheNewRecordFirstAndDropsTheOldOneOfItsKey) {
    // A peak 20..40 on a slope: 100 at its start, 140 at its end, 300 at
    // its apex; the height is taken above the lower boundary: 200 units.
    s_->workSignal[20] = 100;
    s_->workSignal[30] = 300;
    s_->workSignal[40] = 140;
    auto& t = s_->peaks;
    t.markCount = 1;
    t[1].start = 20, t[1].apex = 30, t[1].end = 40, t[1].kind = 'B';
    // The old archive holds a record of another key, one of the state's own key, and a '#' line
    // too short to carry a key. The short line still ends the record before it, so dropping the
    // old record must stop there and leave "#short" and the line after it in place.
    Write(dir_ / "SPACE" / "pics",
          kOtherKey + " 1.0E+0000 4 0    1\r\n     1     2     3M    1.000\r\n" + kKey +
              " 2.0E+0000 4 0    1\r\n   old line of the same key\r\n" + "#short\r\n" +
              "   kept\r\n");
    StoreMarkingArchive(*s_);
    // Times are in hundredths of a second: 20 / 16 s gives 125, 30 / 16 s gives 187.5, rounded to
    // 188, and 40 / 16 s gives 250. The height is 200 x 10000 / 2^21 = 0.954.
    EXPECT_EQ(FileBytes(dir_ / "SPACE" / "pics"),
              kKey + " 1.0E+0000 4 0    1\r\n" + "     125     188     250B    0.954\r\n" +
                  kOtherKey + " 1.0E+0000 4 0    1\r\n     1     2     3M    1.000\r\n" +
                  "#short\r\n   kept\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "SPACE" / "z"));
}

// In a series the table's lines are formed later from a copy of what they
// read: the file is the one formed from the state itself, in every form of
// the quantitation and the time column.
TEST_F(TableFiles, ATableFormedInASeriesIsTheTableOfTheState) {
    auto& t = s_->peaks;
    t.markCount = 3;
    // Peak rows count from 1, so the empty name at index 0 is never used.
    const char* names[] = {"", "Бензол", "?", "Этилацетат"};
    for (int i = 1; i <= 3; ++i) {
        t[i].start = static_cast<std::uint16_t>(10 * i);
        t[i].apex = static_cast<std::uint16_t>(10 * i + 3);
        t[i].end = static_cast<std::uint16_t>(10 * i + 8);
        t[i].kind = i == 2 ? 'B' : 'M';
        t[i].extremum = static_cast<std::int16_t>(1000 * i);
        t[i].area = 12345.5 * i;
        t[i].calConcentration = 0.25 * i;
        t[i].substance = Cp1251(names[i]);
    }
    t.totalArea = 0;
    s_->header.gainExponent = 1;
    s_->header.gainMultiplier = 3;
    s_->decimationWidth = 4;
    s_->samplingFrequency = 12.5;
    struct Case {
        const char* name;
        QuantMethod method;
        IdentCriterion criterion;
    } cases[] = {
        {"absolute", QuantMethod::AbsoluteCalibration, IdentCriterion::AbsoluteTime},
        {"internalStandard", QuantMethod::InternalStandard, IdentCriterion::AbsoluteTime},
        {"relativeTime", QuantMethod::AbsoluteCalibration, IdentCriterion::RelativeTime},
    };
    for (const auto& c : cases) {
        s_->params.quantMethod = c.method;
        s_->params.criterion = c.criterion;
        // Both row numbers and both standard amounts are set in every case, also where the method
        // does not call for them, so the cases differ in method and criterion alone.
        s_->params.referencePeak = 3;
        s_->params.standardPeak = 1;
        s_->params.standardA = 2.5;
        s_->params.standardB = 4;
        // Each run gets its own copy, so nothing that writing the table may change in the state
        // reaches the other run or the next case.
        WorkState alone = *s_;
        WriteTableFile(alone);
        const std::string expected = FileBytes(TableFilePath(alone));
        // Without this the comparison could pass on the file left by the first run.
        fs::remove(TableFilePath(alone));
        {
            // The block sets the lifetime: inSeries is destroyed before series, and the file is
            // read only after both are gone. The pending table therefore has to own a copy of what
            // it reads, and has to be on disk by the time series is destroyed. Emptying the peaks
            // right after the call exposes a table that still reads from the state.
            SeriesSync series;
            WorkState inSeries = *s_;
            WriteTableFile(inSeries);
            inSeries.peaks = {};  // the next file's
        }
        EXPECT_EQ(FileBytes(TableFilePath(*s_)), expected) << c.name;
    }
}

// The title starts at the first place where the series name occurs in the path, even inside a
// longer folder name such as ser1prog, and slashes become back slashes. It is then cut to 21
// characters: "ser1\" takes 5, which leaves 16 for H and fifteen digits. The cases built on the
// program folder need a path that does not itself contain "ser1".
TEST_F(TableFiles, TitleIsCutFromTheRealPathAtTheSeriesFolderName) {
    const std::string data = CpName(dir_ / "DATA");
    struct Case {
        const char* name;
        std::string series, path, title;
    } cases[] = {
        {"in its series folder", "ser1", data + "/ser1/H1a.hrm", "ser1\\H1a.hrm"},
        {"cut at 21 characters", "ser1", data + "/ser1/H123456789012345a.hrm",
         "ser1\\H123456789012345"},
        {"no series folder: the file name", "", data + "/ser1/H1a.hrm", "H1a.hrm"},
        {"outside DATA", "ser1", "/mnt/ser1/copy/H1a.hrm", "ser1\\copy\\H1a.hrm"},
        {"the name higher in the path", "ser1", "/w/ser1prog/DATA/ser1/H1a.hrm",
         "ser1prog\\DATA\\ser1\\H1"},
        {"a path with back slashes", "ser1", "c:\\ks\\DATA\\ser1\\H1a.hrm", "ser1\\H1a.hrm"},
    };
    for (const auto& c : cases) {
        s_->seriesFolder = c.series;
        s_->currentFileName = c.path;
        EXPECT_EQ(TableFileTitle(*s_), "Хроматограмма "_cp + c.title) << c.name;
    }
}

TEST_F(TableFiles, SeriesArchiveStartsFromTheTableAndAppendsRowsOnly) {
    const std::string table = "title\r\n---\r\nhead\r\n---\r\nrow1\r\nrow2\r\n";
    Write(dir_ / "tabl.txt", table);
    Write(dir_ / "arc.txt", "left from another series\r\n");
    // With true the archive starts anew: the old content goes, and the table is copied without its
    // title line. With false the first four lines, title and heading, are skipped and the rows are
    // added at the end.
    AppendSeriesArchive(*s_, true, TableOnDisk());
    EXPECT_EQ(FileBytes(dir_ / "arc.txt"), "---\r\nhead\r\n---\r\nrow1\r\nrow2\r\n");
    AppendSeriesArchive(*s_, false, TableOnDisk());
    EXPECT_EQ(FileBytes(dir_ / "arc.txt"),
              "---\r\nhead\r\n---\r\nrow1\r\nrow2\r\nrow1\r\nrow2\r\n");
    fs::remove(dir_ / "arc.txt");
    AppendSeriesArchive(*s_, false, TableOnDisk());  // a lost archive is taken as empty
    EXPECT_EQ(FileBytes(dir_ / "arc.txt"), "row1\r\nrow2\r\n");
}

// Whatever ends the table file's lines, the archive gets them as lines
// ended by CR LF: a line ended by LF alone, a last line without an end, a
// carriage return inside a line, a table shorter than its heading.
TEST_F(TableFiles, ArchiveRowsAreTheTablesLinesEndedByCrLf) {
    // The text in first is the archive after a start from the table, and further is what a second
    // call adds to it. A last line without an end must be given one, or the next append would run
    // on as "r1r1". Only the carriage return directly before the line feed belongs to the line
    // end; the others are content and stay. A table with nothing below its heading adds no rows.
    struct Case {
        const char* name;
        std::string table, first, further;
    } cases[] = {
        {"crLf", "t\r\n-\r\nh\r\n-\r\nr1\r\n", "-\r\nh\r\n-\r\nr1\r\n", "r1\r\n"},
        {"lfAlone", "t\n-\nh\r\n-\r\nr1\nr2\r\n", "-\r\nh\r\n-\r\nr1\r\nr2\r\n", "r1\r\nr2\r\n"},
        {"noLastEnd", "t\r\n-\r\nh\r\n-\r\nr1", "-\r\nh\r\n-\r\nr1\r\n", "r1\r\n"},
        {"crInsideALine", "t\r\n-\r\nh\r\n-\r\nr\r1\r\r\n", "-\r\nh\r\n-\r\nr\r1\r\r\n",
         "r\r1\r\r\n"},
        {"headingOnly", "t\r\n-\r\n", "-\r\n", ""},
    };
    for (const auto& c : cases) {
        Write(dir_ / "tabl.txt", c.table);
        AppendSeriesArchive(*s_, true, TableOnDisk());
        EXPECT_EQ(FileBytes(dir_ / "arc.txt"), c.first) << c.name;
        AppendSeriesArchive(*s_, false, TableOnDisk());
        EXPECT_EQ(FileBytes(dir_ / "arc.txt"), c.first + c.further) << c.name;
    }
}

TEST_F(TableFiles, SummaryCellsAreCutByTheFileColumns) {
    EXPECT_EQ(SummaryTable(*s_).rows.size(), 1u);  // no archive: headings only
    // The first eight cells are 3, 8, 10, 7, 8, 10, 8 and 10 characters wide and keep their
    // blanks, which is why the expected texts are padded. The name starts after 4 more blanks, at
    // offset 68. Moving a blank in these lines shifts the cells after it.
    const std::string named =
        "  1    0.03     2.384    1.2     1.0     1.490   62.50     0.000    Бензол"_cp;
    const std::string unknown =
        "  2    0.06     1.431    1.2   -         0.894   37.50        -     ?";
    Write(dir_ / "arc.txt", "---\r\nhead\r\n---\r\n" + named + "\r\n" + unknown + "\r\n");
    const GridModel g = SummaryTable(*s_);
    EXPECT_EQ(g.caption, "Суммарная таблица пиков"_cp);
    EXPECT_TRUE(g.label.empty());
    EXPECT_TRUE(g.summary);
    ASSERT_EQ(g.rows.size(), 3u);
    EXPECT_EQ(g.rows[0], GridHeadings());
    const GridRow first = {"  1",        "    0.03", "     2.384", "    1.2",   "     1.0",
                           "     1.490", "   62.50", "     0.000", "Бензол"_cp, "Расчет"_cp};
    EXPECT_EQ(g.rows[1], first);
    EXPECT_EQ(g.rows[2][4], "   -    ");
    EXPECT_EQ(g.rows[2][7], "        - ");
    // The row named "?" gets a dash as its status, where the identified row above gets the
    // calculation text.
    EXPECT_EQ(g.rows[2][9], "-");
}

TEST_F(TableFiles, PeakGridShowsTheRowTextsWithGridMarks) {
    // The label shows the file's time of day as local time, so the zone is fixed to keep 14:05:09
    // the same on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
    // The file has to exist before its write time can be set; the label is built from that time.
    Write(dir_ / "DATA" / "ser1" / "H1a.hrm", "x");
    using namespace std::chrono;
    const sys_seconds when = sys_days{year{2024} / 3 / 5} + hours{14} + minutes{5} + seconds{9};
    fs::last_write_time(dir_ / "DATA" / "ser1" / "H1a.hrm", file_clock::from_sys(when));
    Write(dir_ / "SPACE" / "grad.dat", "");

    auto& t = s_->peaks;
    t.markCount = 2;
    t[1].start = 20, t[1].apex = 30, t[1].end = 40, t[1].kind = 'M', t[1].extremum = 500,
    t[1].area = 5000;
    t[2].start = 40, t[2].apex = 50, t[2].end = 60, t[2].kind = 'E', t[2].extremum = 300,
    t[2].area = 0;
    t[1].substance = t[2].substance = "?";
    t.totalArea = 5000;
    const GridModel g = PeakGrid(*s_);
    EXPECT_EQ(g.caption, "Таблица пиков хроматограммы"_cp);
    EXPECT_EQ(g.label, "ser1\\H1a 14:05:09");
    ASSERT_EQ(g.rows.size(), 3u);
    // An extremum of 500 gives 500 x 10000 / 2^21 = 2.384, and an area of 5000 at 1/16 s a point
    // gives 1.490, which is the whole of totalArea and so 100 percent. Unlike in the summary
    // table, a row named "?" carries the calculation text here, and several cells have other
    // widths.
    const GridRow first = {"   1",      "    0.03", "    2.384", "  1.2", "     1.0",
                           "    1.490", "  100.00", "    - ",    "?",     "Расчет"_cp};
    EXPECT_EQ(g.rows[1], first);
    EXPECT_EQ(g.rows[2][4], "   -    ");
}

TEST_F(TableFiles, SubstanceChoicesListDistinctNamesAfterAnEmptyItem) {
    // Puts the name at offset 53, where it stands in a line of the response file; one blank more
    // or less would change the names read.
    const std::string filler(53, ' ');
    std::string grad;
    for (const char* name : {"Бензол", "Толуол", "Бензол", "Ксилол"})
        grad += filler + Cp1251(name) + "\r\n";
    Write(dir_ / "SPACE" / "grad.dat", grad);
    auto items = SubstanceChoices(*s_);
    // The list has 64 items whatever the file holds: an empty one, the names in the order they
    // first occur, then empty items up to the end.
    ASSERT_EQ(items.size(), 64u);
    EXPECT_EQ(items[0], "");
    EXPECT_EQ(items[1], "Бензол"_cp);
    EXPECT_EQ(items[2], "Толуол"_cp);
    EXPECT_EQ(items[3], "Ксилол"_cp);
    EXPECT_EQ(items[4], "");

    grad.clear();
    // Of 70 distinct names S1 to S63 fill the places after the empty item, and S64 to S70 are left
    // out.
    for (int k = 1; k <= 70; ++k) grad += filler + "S" + std::to_string(k) + "\r\n";
    Write(dir_ / "SPACE" / "grad.dat", grad);
    items = SubstanceChoices(*s_);
    ASSERT_EQ(items.size(), 64u);
    EXPECT_EQ(items[63], "S63");  // the list holds 63 names
}

TEST(RowsForCalibration, EmptiedStatusCellsOfThePeakRowsGo) {
    // Each case: the status cells of grid rows 1.. (row 0 is the headings)
    // and the table's peak count.
    struct Case {
        const char* what;
        std::vector<std::string> status;
        int markCount;
        std::vector<int> sent;
    };
    const std::string calc = "Расчет"_cp;
    // A status made of blanks counts as emptied, a dash does not: in the second case rows 1 and 3
    // are sent, and rows 2 and 4 are not. The search ends at the peak count or at the end of the
    // grid, whichever comes first, so neither a long grid nor a large count leads past the rows
    // there are.
    const Case cases[] = {
        {"nothing emptied", {calc, calc}, 2, {}},
        {"emptied and blanked", {"", calc, "   ", "-"}, 4, {1, 3}},
        {"rows beyond the peaks", {"", "", ""}, 2, {1, 2}},
        {"grid shorter than the table", {"", ""}, 5, {1, 2}},
        {"no peaks", {""}, 0, {}},
        {"no data rows", {}, 3, {}},
    };
    for (const Case& c : cases) {
        std::vector<GridRow> grid{GridHeadings()};
        grid[0][kGridStatusColumn] = "";  // an emptied heading never counts
        for (const std::string& st : c.status) {
            GridRow row;
            row[kGridStatusColumn] = st;
            grid.push_back(row);
        }
        EXPECT_EQ(RowsForCalibration(grid, c.markCount), c.sent) << c.what;
    }
    // A grid without even a heading row must give an empty list, although the count promises three
    // peaks.
    EXPECT_TRUE(RowsForCalibration({}, 3).empty());
}

}  // namespace
}  // namespace ks
