/*
 * Checks the table of norms by substance and medium, the mask that assigns rows to sums, and the
 * creation of their files. ParseNormTable and NormTableLines turn the lines of komp.dat into a
 * table and back: one medium per line, a line of dashes, then one substance per line in fixed
 * columns. The edits work on the table in memory, where the norms of a row follow the order of the
 * media.
 */
#include "protocols/norms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "support/program_folder.h"

namespace ks {
namespace {

TEST(NormTableFile, ReadsByColumnsAndSavesNamesIn24AndNormsIn10) {
    const NormTable t = ParseNormTable(
        {"Воздух"_cp, "Вода"_cp, "-------------", Fit("Серы диоксид"_cp, 24) + "     0.500"});
    ASSERT_EQ(t.media, (std::vector<std::string>{"Воздух"_cp, "Вода"_cp}));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].name, "Серы диоксид"_cp);
    EXPECT_EQ(t.rows[0].norms, (std::vector<std::string>{"0.500", ""}));
    EXPECT_EQ(NormTableLines(t).back(),
              Fit("Серы диоксид"_cp, 24) + "     0.500" + std::string(10, ' '));
}

TEST(NormTableFile, CellsThatAreNotNormsAreSavedBlankAndANewRowKeepsTheColumns) {
    NormTable t;
    AddMedium(t, "Вода"_cp);
    AddMedium(t, "Почва"_cp);
    // Position 5 is past the end of the empty table, so the row is appended; the insertion at 0
    // further down moves it to index 1.
    InsertSubstance(t, 5, "Фенол1"_cp);
    t.rows[0].norms = {"abc", "0"};
    InsertSubstance(t, 0, "Бензол"_cp);
    t.rows[0].norms = {"", "1.25"};
    const std::vector<std::string> lines = NormTableLines(t);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Вода"_cp, "Почва"_cp, "-------------",
                                        Fit("Бензол"_cp, 24) + std::string(10, ' ') + "     1.250",
                                        Fit("Фенол1"_cp, 24) + std::string(20, ' ')}));
    EXPECT_EQ(ParseNormTable(lines).rows[0].norms[1], "1.250");
}

TEST(NormTableEdits, DeletingAMediumMakesItsNeighbourCurrent) {
    NormTable t = ParseNormTable(
        {"A", "B", "C", "-------------", Fit("x", 24) + "     1.000     2.000     3.000"});
    std::string current;
    EXPECT_FALSE(DeleteMedium(t, "D", current));
    ASSERT_TRUE(DeleteMedium(t, "A", current));
    EXPECT_EQ(current, "C");
    // A medium takes its column with it, so the row now begins with the norm of B.
    EXPECT_EQ(t.rows[0].norms, (std::vector<std::string>{"2.000", "3.000"}));
    ASSERT_TRUE(DeleteMedium(t, "C", current));
    EXPECT_EQ(current, "B");
    // One row exists, at index 0, so index 1 is refused.
    EXPECT_FALSE(DeleteSubstance(t, 1));
    EXPECT_EQ(SubstanceQuestionName("Серы диоксид"_cp), "Серы"_cp);
}

TEST(SampleSumMaskFile, MissingCharactersAndLinesAreBlanks) {
    // Rows and sums count from 1. A '0' means the same as a blank: row 3 adds to sum 6 but not to
    // sum 1.
    const SampleSumMask m = ParseSampleSumMask({"1 1", "  ", "011111"});
    EXPECT_TRUE(AddsToSum(m, 1, 1));
    EXPECT_FALSE(AddsToSum(m, 1, 2));
    EXPECT_TRUE(AddsToSum(m, 1, 3));
    EXPECT_FALSE(AddsToSum(m, 1, 4));
    EXPECT_FALSE(AddsToSum(m, 3, 1));
    EXPECT_TRUE(AddsToSum(m, 3, 6));
    EXPECT_FALSE(AddsToSum(m, 32, 1));
    EXPECT_EQ(m[31], "      ");
}

TEST(ProtocolTables, MissingOnesAreCreatedEmptyAndOthersKept) {
    ProgramFolder folder;
    WorkState state;
    state.programFolder = folder.Root();
    folder.PutLines("mask.dat", {"1"});
    EnsureProtocolTables(state);
    // The line of dashes alone is a complete table, which reads back with no media.
    EXPECT_EQ(folder.ReadLinesOf("komp.dat"), std::vector<std::string>{"-------------"});
    EXPECT_EQ(folder.ReadLinesOf("mask.dat"), std::vector<std::string>{"1"});
    EXPECT_TRUE(LoadNormTable(state).media.empty());
}

}  // namespace
}  // namespace ks
