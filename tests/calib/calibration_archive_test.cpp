/*
 * Tests the calibration archive at two levels. The CalibrationSave fixture writes real files into
 * a program folder and compares the bytes after SaveCalibrationFile, including the backup. The
 * plain tests work in memory: a stored block becomes a table of display texts, is edited there,
 * and is turned back into stored lines. The header and entry constants are shared by both, so a
 * change to their spacing affects nearly all the expectations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calib/calibration.h"
#include "calib/calibration_archive.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "support/case_name.h"
#include "support/program_folder.h"

namespace ks {
namespace {

// Two blocks as "St" writes them (67-character headers), the second with a
// switched-off entry; worked by hand from the layouts.
const std::string kH1 = "# 1 1  1   1  10   2  30  40  50  60   0   0   1 1.2E+0000 4 1    2";
// Differs from kH1 in the first number, the mixture number and the value after it, so the tests
// can tell which block was kept, and list lookups give the second item.
const std::string kH2 = "# 2 1  1   1  10   2  30  40  50  60   0   0   2 2.0E+0000 4 1    2";
// The first field is in seconds and the table shows minutes: 120 becomes 2.00. Area and
// concentration follow in exponent form.
const std::string kE1 = "  120 6.40483200E+0003 5.00000000E-0001 1  0.00Метан"_cp;
const std::string kE2 = "  240 1.28096640E+0004 1.00000000E+0000 1  0.00Этан"_cp;
// The closing minus marks the entry as switched off and is not part of the substance name.
const std::string kE3 = "   60 3.20241600E+0003 2.50000000E-0001 1  0.00Метан-"_cp;

std::string Bytes(const std::vector<std::string>& lines) {
    return JoinLines(lines);
}

// Headers refer to these lists by numbers counted from 1, so a 2 in the first list means its
// second line.
ArchiveLists Lists() {
    ArchiveLists l;
    l.lines[0] = {"ДТП"_cp, "ПИД"_cp};
    l.lines[1] = {"Гелий"_cp};
    l.lines[2] = {"K1"};
    l.lines[3] = {"Изотерма 100"_cp};
    l.lines[4] = {"Смесь 1"_cp, "Смесь 2"_cp};
    return l;
}

class CalibrationSave : public ::testing::Test {
  protected:
    void SetUp() override {
        state_.programFolder = folder_.Root();
        state_.activeCalibrationName = "gaz1";
    }
    void Put(const std::string& bytes) { folder_.Put("SPACE/gaz1.grd", bytes); }
    std::string Get(const char* name = "gaz1.grd") {
        return folder_.Read(fs::path("SPACE") / name);
    }

    ProgramFolder folder_;
    WorkState state_;
};

// One save instruction belongs to each block, in file order. Blocks without an instruction are
// copied, as the case with an empty list of saves shows.
struct SaveCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<BlockSave> saves;
    std::vector<std::string> after;
};

class SaveCases : public CalibrationSave, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveCases, WritesTheFileAndKeepsTheOldOneAsBak) {
    const SaveCase& c = GetParam();
    Put(Bytes(c.before));
    // A backup already exists, so the test also proves that it is replaced by the previous
    // contents.
    folder_.Put("SPACE/gaz1.bak", "old backup");
    SaveCalibrationFile(state_, "gaz1", c.saves);
    EXPECT_EQ(Get(), Bytes(c.after));
    EXPECT_EQ(Get("gaz1.bak"), Bytes(c.before));
    // No file named z may remain in the folder once the save is done.
    EXPECT_FALSE(fs::exists(folder_.Space() / "z"));
}

using How = BlockSave::How;
// Copy and Delete need no header or entries, so both stay empty.
const BlockSave kCopy{How::Copy, {}, {}};
const BlockSave kDelete{How::Delete, {}, {}};

// The rewritten header and entry are deliberately not in the stored layout: they must reach the
// file exactly as given. Text before the first header and after the closing line survives even
// when the one block between them is deleted.
INSTANTIATE_TEST_SUITE_P(
    Calibration, SaveCases,
    ::testing::Values(SaveCase{"UnchangedBlocksByteForByte",
                               {kH1, kE1, kE2, kH2, kE3, "#"},
                               {kCopy, kCopy},
                               {kH1, kE1, kE2, kH2, kE3, "#"}},
                      SaveCase{"DeletedBlockSkippedTheOtherKept",
                               {kH1, kE1, kE2, kH2, kE3, "#"},
                               {kDelete, kCopy},
                               {kH2, kE3, "#"}},
                      SaveCase{"RewrittenBlockBetweenCopiedOnes",
                               {kH1, kE1, kH2, kE3, kH1, kE2, "#"},
                               {kCopy, {How::Rewrite, kH2 + "x", {"new entry-"}}, kCopy},
                               {kH1, kE1, kH2 + "x", "new entry-", kH1, kE2, "#"}},
                      SaveCase{"LinesOutsideTheBlocksKept",
                               {"lead", kH1, kE1, "#", "after"},
                               {kDelete},
                               {"lead", "#", "after"}},
                      SaveCase{"NoClosingLineGetsOne", {kH1, kE1}, {}, {kH1, kE1, "#"}},
                      SaveCase{"EmptyFileStaysEmpty", {"#"}, {}, {"#"}}),
    test::CaseName{});

TEST_F(CalibrationSave, BlocksBeyondTheListAreSavedToo) {
    std::vector<std::string> lines;
    for (int b = 0; b < kArchiveBlockLimit + 3; ++b) {
        lines.push_back(b % 2 ? kH1 : kH2);
        lines.push_back(kE1);
    }
    lines.emplace_back("#");
    Put(Bytes(lines));
    // The file has three blocks more than there are instructions. Those three must be copied, not
    // dropped.
    std::vector<BlockSave> saves(kArchiveBlockLimit);
    saves[0] = kDelete;
    SaveCalibrationFile(state_, "gaz1", saves);
    // The deleted first block took two lines, its header and one entry, so the expected file
    // starts at the third.
    EXPECT_EQ(Get(), Bytes(std::vector<std::string>(lines.begin() + 2, lines.end())));
}

TEST_F(CalibrationSave, MissingFileIsAnIoError) {
    EXPECT_THROW(SaveCalibrationFile(state_, "gaz1", {}), IoError);
    // The failure must come before a backup is made.
    EXPECT_FALSE(fs::exists(folder_.Space() / "gaz1.bak"));
}

TEST(CalibrationArchive, RowsOfABlockAndTheirLinesBack) {
    const ArchiveTable t = ArchiveTableOf({kH2, {kE1, kE3}});
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].time, "   2.00");
    EXPECT_EQ(t.rows[0].area, "       6404.8320");
    EXPECT_EQ(t.rows[0].concentration, "       0.500");
    EXPECT_EQ(t.rows[0].substance, "Метан"_cp);
    // The minus of kE3 has become the flag, and the name beside it is shown without it.
    EXPECT_TRUE(t.rows[1].off);
    EXPECT_EQ(t.rows[1].substance, "Метан"_cp);
    // Written back from the grid's texts, the lines are the stored ones.
    EXPECT_EQ(ArchiveEntryLines(t), (std::vector<std::string>{kE1, kE3}));
}

TEST(CalibrationArchive, StatusesAndWhatIsSaved) {
    ArchiveTable t = ArchiveTableOf({kH2, {kE1, kE2, kE3}});
    EXPECT_EQ(RowStatusText(t, 0), "St");
    EXPECT_EQ(RowStatusText(t, 2), "Выкл"_cp);
    // Row 0 was the standard by default. Choosing row 2 moves the mark, so row 0 loses its status
    // below.
    SetStandardRow(t, 2);
    // A switched-off standard row shows both and stays off.
    EXPECT_EQ(RowStatusText(t, 2), "St Выкл"_cp);
    EXPECT_EQ(RowStatusText(t, 0), "");
    t.rows[1].deleted = true;
    EXPECT_EQ(RowStatusText(t, 1), "Del");
    t.rows[0].off = true;
    // Row 0 gains the minus, deleted row 1 is left out, and row 2 keeps its single minus. The
    // choice of the standard leaves no trace in the entry lines.
    EXPECT_EQ(ArchiveEntryLines(t), (std::vector<std::string>{kE1 + "-", kE3}));
}

TEST(CalibrationArchive, EntriesBeyondTheGridAreKept) {
    ArchiveBlock block{kH1, {}};
    // Two entries more than the grid can hold. They get no row but must still be written after the
    // rows that remain, so deleting row 0 removes just the first line.
    for (int i = 0; i < kArchiveRowLimit + 2; ++i) block.entries.push_back(i % 2 ? kE1 : kE2);
    ArchiveTable t = ArchiveTableOf(block);
    EXPECT_EQ(t.rows.size(), static_cast<std::size_t>(kArchiveRowLimit));
    t.rows[0].deleted = true;
    const auto lines = ArchiveEntryLines(t);
    EXPECT_EQ(lines, std::vector<std::string>(block.entries.begin() + 1, block.entries.end()));
}

TEST(CalibrationArchive, ProportionalConcentrations) {
    ArchiveTable t;
    for (const char* s : {"1", "2", "2"}) t.rows.push_back({"1", s, "0", "A", false, false});
    EXPECT_FALSE(ProportionalConcentrations(t, 0));
    // The total is shared out by area: the areas add up to 5, so area 1 gets 10 x 1 / 5 = 2 and
    // area 2 gets 4.
    ASSERT_TRUE(ProportionalConcentrations(t, 10));
    EXPECT_EQ(t.rows[0].concentration, "       2.000");
    EXPECT_EQ(t.rows[1].concentration, "       4.000");
    EXPECT_EQ(t.rows[2].concentration, "       4.000");
    ArchiveTable zero;
    zero.rows.push_back({"1", "0", "7", "A", false, false});
    // Areas adding up to zero cannot be shared out. The call is refused and the old text stays,
    // not even reformatted.
    EXPECT_FALSE(ProportionalConcentrations(zero, 10));
    EXPECT_EQ(zero.rows[0].concentration, "7");
}

TEST(CalibrationArchive, CoefficientsAgainstTheStandardRow) {
    ArchiveTable t;
    t.rows.push_back({"1", "100", "2", "A", false, false});
    t.rows.push_back({"1", "50", "2", "B", false, false});
    t.rows.push_back({"1", "0", "2", "C", false, false});
    // Row 0 is the standard. With equal concentrations the coefficient comes to the standard's
    // area over the row's own: 100 / 50 = 2. An area of zero has no coefficient and shows a star.
    EXPECT_EQ(CoefficientTexts(t), (std::vector<std::string>{"         1.00000", "         2.00000",
                                                             "               *"}));
}

TEST(CalibrationArchive, ScalingAndAlignment) {
    ArchiveTable t;
    t.rows.push_back({"1", "100", "2", "A", false, false});
    t.rows.push_back({"1", "50", "3", "B", false, false});
    // A zero factor is refused, so the next call still starts from area 50 and gives 125.
    EXPECT_FALSE(MultiplyArea(t, 1, 0));
    ASSERT_TRUE(MultiplyArea(t, 1, 2.5));
    EXPECT_EQ(t.rows[1].area, "        125.0000");
    ASSERT_TRUE(MultiplyConcentration(t, 1, 0.5));
    EXPECT_EQ(t.rows[1].concentration, "       1.500");
    // The standard row's texts are copied as they stand, without the padding that the
    // multiplications add.
    AlignToStandard(t);
    EXPECT_EQ(t.rows[1].area, "100");
    EXPECT_EQ(t.rows[1].concentration, "2");
}

TEST(CalibrationArchive, AttributesAndTheRewrittenHeader) {
    const ArchiveLists lists = Lists();
    const ArchiveAttributes a = AttributesOf(kH2, lists);
    EXPECT_EQ(a[0], "ПИД"_cp);
    EXPECT_EQ(a[1], "Гелий"_cp);
    EXPECT_EQ(a[2], "K1");
    EXPECT_EQ(a[3], "Изотерма 100"_cp);
    EXPECT_EQ(a[4], "10");
    EXPECT_EQ(a[9], "60");
    EXPECT_EQ(a[10], "Смесь 2"_cp);
    // Unchanged attributes must give back the same header, spacing included.
    EXPECT_EQ(RewrittenHeader(kH2, a, lists), kH2);
    ArchiveAttributes changed = a;
    changed[0] = "ДТП"_cp;
    changed[5] = "7";
    // A name missing from the list gets the number after its last line: with two mixtures the
    // header receives 3.
    changed[10] = "нет в списке"_cp;
    EXPECT_EQ(RewrittenHeader(kH2, changed, lists),
              "# 1 1  1   1  10   7  30  40  50  60   0   0   3 2.0E+0000 4 1    2");
}

TEST(CalibrationArchive, BlockList) {
    // A line before the first header is leading text. Everything after the closing line is
    // trailing text, even a line that looks like a header, so there are two blocks, the second
    // without entries.
    const ArchiveFile f = ParseArchiveFile({"x", kH1, kE1, kH2, "#", kH1});
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.leadingLines, std::vector<std::string>{"x"});
    EXPECT_EQ(f.trailingLines, std::vector<std::string>{kH1});
    // The second argument is the active header. A block counts as active when its own header
    // matches it, so the first block has an empty status.
    const ArchiveBlockItem item = BlockItemOf(f.blocks[1], kH2, Lists());
    EXPECT_EQ(item.label, "Смесь 2"_cp);
    EXPECT_EQ(BlockStatusText(item), "Активна"_cp);
    EXPECT_EQ(BlockStatusText(BlockItemOf(f.blocks[0], kH2, Lists())), "");
}

}  // namespace
}  // namespace ks
