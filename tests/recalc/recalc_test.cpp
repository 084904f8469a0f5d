/*
 * Checks averaging, normalisation and the panel rescalings of the peak table by running them on
 * small text files and comparing the results byte for byte. The fixture writes "tabl.txt", the
 * current table, and "arc.txt", the analyses to average, through one row formatter, so a test can
 * predict a column by its offset. The code under test finds both through the folders in WorkState
 * and answers with changed files, messages in the scripted prompts and a help context. An absent
 * input file ends in IoError.
 */
#include "recalc/recalc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "core/io_error.h"
#include "support/program_folder.h"
#include "support/words.h"

namespace ks {
namespace {

// A table row in the layout of the table files, written here by hand.
struct R {
    int n;
    double t, h, b, k, s, sp;
    std::string c;  // as written: a number or "-"
    std::string name;
};

// The widths 3 + 8 + 10 + 7 + 8 + 10 + 8 = 54 put the C column, with its leading blank, at offsets
// 54 to 63 and the name at 68. Tests cut rows with substr(0, 54) and substr(64), so a changed
// width breaks those cuts. Widths are minimums: a longer number pushes the rest of its row to the
// right.
std::string Line(const R& r) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%3d%8.2f %9.3f  %5.1f%8.1f %9.3f%8.2f %9s    %s", r.n, r.t, r.h,
                  r.b, r.k, r.s, r.sp, r.c.c_str(), r.name.c_str());
    return buf;
}

const std::string kDashes(85, '-');
// In CP1251 a Cyrillic letter is one byte, so a byte offset is also a column. Offsets 54 to 63
// hold "   C, 1/ml", the part that the recalculations replace.
const std::string kColumns =
    " N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество"_cp;
const std::string kTitle = "Хроматограмма ser1\\H1.hrm"_cp;

class Recalc : public ::testing::Test {
  protected:
    void SetUp() override {
        state_ = std::make_unique<WorkState>();
        state_->programFolder = folder_.Root();
        state_->documentsFolder = folder_.Root() / "ksdoc";
        fs::create_directories(state_->documentsFolder);
    }
    // Four lines stand before the rows, so the tests find row 1 as lines[4]. The title is the line
    // that gains a suffix with each recalculation.
    void Table(const std::vector<R>& rows) {
        std::vector<std::string> lines = {kTitle, kDashes, kColumns, kDashes};
        for (const R& r : rows) lines.push_back(Line(r));
        folder_.PutLines("tabl.txt", lines);
    }
    // Analyses one after another, each numbered from 1: rows(a, k) gives row k.
    void Archive(const std::vector<int>& sizes, R (*rows)(int a, int k)) {
        // The archive has no title line, and nothing separates the analyses: a new one shows only
        // by its numbering starting again at 1.
        std::vector<std::string> lines = {kDashes, kColumns, kDashes};
        for (std::size_t a = 0; a < sizes.size(); ++a)
            for (int k = 1; k <= sizes[a]; ++k) lines.push_back(Line(rows(int(a), k)));
        folder_.PutLines("arc.txt", lines);
    }
    std::vector<std::string> Lines(const char* name) { return folder_.ReadLinesOf(name); }

    ProgramFolder folder_;
    std::unique_ptr<WorkState> state_;
    ScriptedPrompts prompts_;
};

R Plain(int, int k) {
    return {k, 1.0, 2.0, 3.0, 1.0, 4.0, 5.0, "1.000", "A"};
}

// A lone analysis is refused first, then a row count that is no multiple of the period, then more
// than 32 rows. {40} is over the limit but is reported as a single analysis. {16, 40} stops at 16
// + 32 = 48 rows, which 16 divides, so the limit is named; {10, 40} stops at 42, which 10 does not
// divide, so the multiple is named first.
TEST_F(Recalc, BadArchivesAreRefusedInTheOrderOfTheRules) {
    const struct {
        const char* name;
        std::vector<int> sizes;
        const char* reason;
    } cases[] = {
        {"one analysis", {5}, "однократный анализ"},
        {"four rows then three", {4, 3}, "некратное число строк"},
        {"one analysis past 32 rows", {40}, "однократный анализ"},
        {"16 then 40: stops at row 33, 48 rows", {16, 40}, "много строк (>32)"},
        {"10 then 40: stops at row 33, 42 rows", {10, 40}, "некратное число строк"},
        {"header only", {}, "однократный анализ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.said.clear();
        Table({{1, 1, 1, 1, 1, 1, 1, "1.000", "X"}});
        const std::string before = folder_.Read("tabl.txt");
        Archive(c.sizes, Plain);
        // Reset by hand, since the value left by the previous case would satisfy the last check of
        // the loop.
        state_->helpContext = 0;
        EXPECT_FALSE(AverageTable(*state_, prompts_));
        ASSERT_EQ(prompts_.said.size(), 1u);
        EXPECT_EQ(prompts_.said[0].kind, 'I');
        EXPECT_EQ(prompts_.said[0].text, "Некорректные данные: "_cp + Cp1251(c.reason));
        EXPECT_EQ(folder_.Read("tabl.txt"), before);
        // The scratch keeps the new header and nothing else.
        EXPECT_EQ(Lines("tablr.txt"), (std::vector<std::string>{kTitle + " (усреднение)"_cp,
                                                                kDashes, kColumns, kDashes}));
        EXPECT_EQ(state_->helpContext, help::kAveraging);
    }
}

R Three(int a, int k) {
    // Analyses 0, 1, 2: values a + k and the like, names of the last one.
    const double v = a + k;
    return {k, v, 10 * v, v, v, 100 * v, v, "1.500", a == 2 ? "Last" : "Old"};
}

// Rows of the same number are averaged across the analyses: row 4 takes 4, 5 and 6, giving 5. The
// name comes from the last analysis. The time is written with one decimal although the archive has
// two.
TEST_F(Recalc, ThreeAnalysesAverageIntoRowsOfTheirOwnForms) {
    Table({{1, 1, 1, 1, 1, 1, 1, "1.000", "X"}});
    Archive({4, 4, 4}, Three);
    ASSERT_TRUE(AverageTable(*state_, prompts_));
    EXPECT_TRUE(prompts_.said.empty());
    const auto lines = Lines("tabl.txt");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], kTitle + " (усреднение)"_cp);
    EXPECT_EQ(lines[2], kColumns);
    // Row 1: the means of 1, 2, 3 are 2 (t, b, K, S%), 20 (h), 200 (S), C 1.5.
    EXPECT_EQ(lines[4], "  1     2.0    20.000    2.0     2.0   200.000    2.00     1.500    Last");
    EXPECT_EQ(lines[7], "  4     5.0    50.000    5.0     5.0   500.000    5.00     1.500    Last");
    EXPECT_FALSE(fs::exists(folder_.Root() / "tablr.txt"));
    // Averaging again averages "arc.txt" again, with a second suffix.
    ASSERT_TRUE(AverageTable(*state_, prompts_));
    EXPECT_EQ(Lines("tabl.txt")[0], kTitle + " (усреднение) (усреднение)"_cp);
}

R TwoThenFour(int a, int k) {
    return {k, a == 0 ? 1.0 : 2.0, 3.0, 0.0, 0.0, 0.0, 0.0, "-", "?"};
}

// Six rows at a period of 2 make the divisor 3, although there are just two analyses. Rows 3 and 4
// of the second analysis have no place in a period of 2, so the result is four heading lines and
// two rows.
TEST_F(Recalc, PeriodIsTheLastBlockBeforeTheLastAndRowsBeyondItAreDropped) {
    Table({});
    Archive({2, 4}, TwoThenFour);
    ASSERT_TRUE(AverageTable(*state_, prompts_));
    const auto lines = Lines("tabl.txt");
    ASSERT_EQ(lines.size(), 6u);
    // Row 1: (1 + 2) / 3 = 1.0, h (3 + 3) / 3; "-" reads as 0.
    EXPECT_EQ(lines[4], "  1     1.0     2.000    0.0     0.0     0.000    0.00     0.000    ?");
}

R Huge(int, int k) {
    return {k, 1, k == 1 ? 250000.0 : 1.0, 1, 1, 1, 1, "1.000", "A"};
}

TEST_F(Recalc, LargeMeansTakeTheExponentForm) {
    Table({});
    Archive({2, 2, 2}, Huge);
    ASSERT_TRUE(AverageTable(*state_, prompts_));
    // 250000 in the archive is 10 characters: the columns read "2.5E+0005"
    // whole only because the row writes a blank before it.
    const std::string row = Lines("tabl.txt")[4];
    EXPECT_EQ(row.substr(11, 13), "  2.5E+0005  ");
}

// "  0  junk", "abc" and the empty line do not start with a nonzero peak number and are passed
// over. Three analyses of one row each remain, which average into a single row below the four
// heading lines.
TEST_F(Recalc, RowsWithoutAPeakNumberAreLeftOut) {
    Table({});
    folder_.PutLines("arc.txt", {kDashes, kColumns, kDashes, Line(Plain(0, 1)), "  0  junk", "abc",
                                 "", Line(Plain(0, 1)), Line(Plain(0, 1))});
    ASSERT_TRUE(AverageTable(*state_, prompts_));
    EXPECT_EQ(Lines("tabl.txt").size(), 5u);
}

TEST_F(Recalc, MissingFilesAreIoErrors) {
    Archive({2, 2}, Plain);
    EXPECT_THROW(AverageTable(*state_, prompts_), IoError);
    EXPECT_THROW(NormalizeTable(*state_, prompts_), IoError);
    Table({});
    fs::remove(folder_.Root() / "arc.txt");
    EXPECT_THROW(AverageTable(*state_, prompts_), IoError);
}

// Concentrations 1, 3 and "-" add up to 4 because "-" counts as 0, so the shares are 25, 75 and 0.
// The bytes on either side of the column must come through unchanged.
TEST_F(Recalc, NormalisationGivesSharesInPerCent) {
    Table({{1, 1, 1, 1, 1, 1, 1, "1.000", "A"},
           {2, 1, 1, 1, 1, 1, 1, "3.000", "B"},
           {3, 1, 1, 1, 1, 1, 1, "-", "?"}});
    const auto old = Lines("tabl.txt");
    ASSERT_TRUE(NormalizeTable(*state_, prompts_));
    const auto lines = Lines("tabl.txt");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], kTitle + " (нормализация)"_cp);
    EXPECT_EQ(lines[1], kDashes);
    EXPECT_EQ(lines[2], kColumns.substr(0, 54) + "      C, %" + kColumns.substr(64));
    const char* shares[] = {"    25.000", "    75.000", "     0.000"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[4 + i], old[4 + i].substr(0, 54) + shares[i] + old[4 + i].substr(64));
    }
    EXPECT_EQ(state_->helpContext, help::kNormalisation);
    const GridModel g = NormalisedGrid(*state_);
    ASSERT_EQ(g.rows.size(), 4u);
    EXPECT_EQ(g.rows[0][kGridConcentrationColumn], "C, %");
    EXPECT_EQ(g.rows[1][kGridSubstanceColumn], "A");
    EXPECT_EQ(g.rows[3][kGridStatusColumn], "-");
    EXPECT_EQ(g.rows[1][kGridStatusColumn], "Расчет"_cp);
    EXPECT_EQ(g.rows[2][kGridConcentrationColumn], "    75.000");
}

// A sum of 0 cannot serve as a divisor, so the call ends with one message and without writing.
TEST_F(Recalc, NormalisationOfAZeroSumIsRefused) {
    Table({{1, 1, 1, 1, 1, 1, 1, "-", "?"}, {2, 1, 1, 1, 1, 1, 1, "0.000", "A"}});
    const std::string before = folder_.Read("tabl.txt");
    EXPECT_FALSE(NormalizeTable(*state_, prompts_));
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(folder_.Read("tabl.txt"), before);
}

// The stored form has fifteen significant digits and a four-digit exponent, so short decimals read
// back as the same double and can be compared exactly.
TEST_F(Recalc, PanelFilesHoldTwoExponentLinesAndInputsFollowTheDivisorRule) {
    WritePanelFile(*state_, Rescale::Modification, {2, 0.5});
    EXPECT_EQ(folder_.Read("SPACE/mod.dat"),
              " 2.00000000000000E+0000\r\n 5.00000000000000E-0001\r\n");
    EXPECT_EQ(ReadPanelFile(*state_, Rescale::Modification), (PanelValues{2, 0.5}));
    folder_.Put("SPACE/klimat.dat", "99\r\nmodel.mdl\r\n");
    EXPECT_EQ(ReadPanelFile(*state_, Rescale::NormalConditions), (PanelValues{99, 0}));
    fs::remove(folder_.Space() / "klimat.dat");
    EXPECT_THROW(ReadPanelFile(*state_, Rescale::NormalConditions), IoError);

    // The input that ends up as a divisor may not be 0, so 0 or text that is no number becomes
    // 0.001: the second input for the modification, the first for the normal conditions. The other
    // input may stay 0.
    const struct {
        const char* name;
        Rescale kind;
        const char *first, *second;
        PanelValues taken;
    } inputs[] = {
        {"numbers", Rescale::Modification, " 2.5", "4", {2.5, 4}},
        {"b of 0", Rescale::Modification, "3", "0", {3, 0.001}},
        {"b not a number", Rescale::Modification, "3", "abc", {3, 0.001}},
        {"a of 0 stays", Rescale::Modification, "", "2", {0, 2}},
        {"N of 0", Rescale::NormalConditions, "0", "20", {0.001, 20}},
        {"t of 0 stays", Rescale::NormalConditions, "99", "x", {99, 0}},
    };
    for (const auto& c : inputs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TakePanelInputs(c.kind, c.first, c.second), c.taken);
    }
    EXPECT_EQ(PanelText(101.3), " 101.300");
}

// Starting from 1.5, the modification gives 2 * 1.5 / 4 = 0.750 and 1.5 / 0.001 = 1500. For the
// normal conditions the factors are 101.3 / N and (273 + t) / 273, so 101.3 and 0 leave the value
// alone, while 99 and 20 give 1.02323 and 1.07326.
TEST_F(Recalc, PanelsRescaleTheConcentrationColumn) {
    const struct {
        const char* name;
        Rescale kind;
        PanelValues values;
        const char* title;   // the suffix of the title line
        const char* column;  // the heading line's new middle
        const char* c;       // C' of the row with C = 1.5
    } cases[] = {
        {"2*C/4",
         Rescale::Modification,
         {2, 4},
         " (модификация    2.000*C/   4.000)",
         "      C   ",
         "     0.750"},
        {"b stored as 0.001",
         Rescale::Modification,
         {1, 0.001},
         " (модификация    1.000*C/   0.001)",
         "      C   ",
         "  1500.000"},
        {"N 101.3, t 0",
         Rescale::NormalConditions,
         {101.3, 0},
         " (нормальные условия)",
         "      C,1/мл",
         "     1.500"},
        // 1.5 x 1.02323 x 1.07326 = 1.6473
        {"N 99, t 20",
         Rescale::NormalConditions,
         {99, 20},
         " (нормальные условия)",
         "      C,1/мл",
         "     1.647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table({{1, 1, 1, 1, 1, 1, 1, "1.500", "A"}, {2, 1, 1, 1, 1, 1, 1, "-", "?"}});
        const auto old = Lines("tabl.txt");
        PanelRecalculate(*state_, c.kind, c.values);
        EXPECT_EQ(ReadPanelFile(*state_, c.kind), c.values);
        const auto lines = Lines("tabl.txt");
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], kTitle + Cp1251(c.title));
        // The heading for normal conditions has 12 characters instead of 10. It takes two of the
        // blanks that follow, so the remainder starts at 66 and the substance heading keeps its
        // column.
        const std::size_t rest = c.kind == Rescale::Modification ? 64 : 66;
        EXPECT_EQ(lines[2], kColumns.substr(0, 54) + Cp1251(c.column) + kColumns.substr(rest));
        EXPECT_EQ(lines[4], old[4].substr(0, 54) + c.c + old[4].substr(64));
        EXPECT_EQ(lines[5], old[5].substr(0, 54) + "     0.000" + old[5].substr(64));
        EXPECT_EQ(state_->helpContext, c.kind == Rescale::Modification
                                           ? help::kModificationDone
                                           : help::kNormalConditionsDone);
    }
    // Each "Пересчет" rescales again.
    Table({{1, 1, 1, 1, 1, 1, 1, "1.500", "A"}});
    PanelRecalculate(*state_, Rescale::Modification, {2, 1});
    PanelRecalculate(*state_, Rescale::Modification, {2, 1});
    EXPECT_EQ(Lines("tabl.txt")[4].substr(54, 10), "     6.000");
}

// The table is needed before the panel values are stored: without it the call throws and the old 1
// and 1 stay in the file. Cancelling stores its values without needing a table.
TEST_F(Recalc, PanelWithoutATableWritesNothing) {
    WritePanelFile(*state_, Rescale::Modification, {1, 1});
    const std::string before = folder_.Read("SPACE/mod.dat");
    EXPECT_THROW(PanelRecalculate(*state_, Rescale::Modification, {2, 3}), IoError);
    EXPECT_EQ(folder_.Read("SPACE/mod.dat"), before);
    PanelCancel(*state_, Rescale::Modification, {2, 3});
    EXPECT_EQ(ReadPanelFile(*state_, Rescale::Modification), (PanelValues{2, 3}));
}

// No table file is involved: new values come from the cell text, and "    - " counts as 0. Unlike
// the title in the file, the caption is replaced and not extended, so the second call leaves
// nothing of the first in it.
TEST_F(Recalc, GridIsRescaledFromItsOwnCells) {
    GridModel g;
    g.caption = "Таблица пиков хроматограммы"_cp;
    g.label = "ser1\\H1 10:00:00";
    g.rows = {GridHeadings(), GridRow{}, GridRow{}};
    g.rows[1][kGridConcentrationColumn] = "   1.500";
    g.rows[1][kGridSubstanceColumn] = "A";
    g.rows[2][kGridConcentrationColumn] = "    - ";
    g.rows[2][kGridSubstanceColumn] = "?";
    RescaleGrid(g, Rescale::Modification, {2, 4});
    EXPECT_EQ(g.caption, "Модификация таблицы   2.000*C/   4.000"_cp);
    EXPECT_EQ(g.label, "");
    EXPECT_EQ(g.rows[0][kGridConcentrationColumn], "Cмод"_cp);
    EXPECT_EQ(g.rows[1][kGridConcentrationColumn], "     0.750");
    EXPECT_EQ(g.rows[1][kGridStatusColumn], "Расчет"_cp);
    EXPECT_EQ(g.rows[2][kGridConcentrationColumn], "     0.000");
    EXPECT_EQ(g.rows[2][kGridStatusColumn], "-");
    RescaleGrid(g, Rescale::NormalConditions, {101.3, 0});
    EXPECT_EQ(g.caption, "Нормальные климатические условия"_cp);
    EXPECT_EQ(g.rows[0][kGridConcentrationColumn], "C, 1/мл"_cp);
}

// The copy keeps the file name, and comparing raw bytes also covers line ends and CP1251 letters.
TEST_F(Recalc, TableDocumentIsACopyInTheDocumentsFolder) {
    EXPECT_THROW(CopyTableDocument(*state_), IoError);
    Table({{1, 1, 1, 1, 1, 1, 1, "1.500", "A"}});
    const fs::path copy = CopyTableDocument(*state_);
    EXPECT_EQ(copy, state_->documentsFolder / "tabl.txt");
    EXPECT_EQ(FileBytes(copy), folder_.Read("tabl.txt"));
}

}  // namespace
}  // namespace ks
