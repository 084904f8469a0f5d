/*
 * Checks the filling of a spreadsheet blank with results, from the words of a comment to the cells
 * of the written workbook. GenericBlock and JournalBlock turn SpreadsheetInputs into a ValueBlock,
 * rows of cells with the place of their top left corner; FivePeaks supplies the inputs for both
 * and for the full builds. The SpreadsheetBuild fixture calls BuildExcelProtocol with a starter
 * that makes the application, then reads the workbook back. In protex.dat stand the blank's name
 * and a number, which for zkl.xlsx is also the row of the journal.
 */
#include "protocols/spreadsheet_protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "protocols/xlsx_workbook.h"
#include "support/program_folder.h"
#include "support/words.h"
#include "support/library_named.h"

namespace ks {
namespace {

TEST(SpreadsheetWords, AreTakenAfterTheNumberSignOrFromTheSecondCharacter) {
    // Words count from 1 and are parted at each single blank; asking past the last one gives an
    // empty word. Without the number sign the first character is dropped instead: "X12" gives
    // "12".
    const struct {
        const char* comment;
        int k;
        const char* word;
    } cases[] = {
        {"Проба №12 цех 3 25.5", 1, "2"},  // the character after "№" is dropped
        {"Проба № 12 цех 3 25.5", 1, "12"},
        {"Проба № 12 цех 3 25.5", 4, "25.5"},
        {"Проба № 12  цех", 3, "цех"},  // two blanks give an empty word between
        {"Проба № 12  цех", 2, ""},
        {"X12 цех", 1, "12"},
        {"X12 цех", 5, ""},
        {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(WordAfterNumberSign(Cp1251(c.comment), c.k)), c.word)
            << c.comment << " " << c.k;
}

// The names "?" and "st" are treated differently: the generic block leaves out both peaks, the
// journal record leaves out "st" but keeps "?" with its 0.
SpreadsheetInputs FivePeaks() {
    SpreadsheetInputs in;
    in.peaks = {{1, 10, 100, 1.5, "Бензол"_cp},
                {2, 20, 200, 0, "?"},
                {3, 30, 300, 2, "st"},
                {4, 40, 400, 2.5, "Толуол"_cp},
                {5, 50, 500, 3.5, "Серы диоксид"_cp}};
    in.fileName = "/w/DATA/S1/H1A.hrm";
    in.comment = "Проба № 7 ц2 x 1.5"_cp;
    in.fileDate = "19.12.2026";
    return in;
}

TEST(SpreadsheetBlocks, GenericBlankTakesTheIdentifiedPeaksThenFileAndComment) {
    const ValueBlock b = GenericBlock(FivePeaks());
    // Rows and columns count from 1, so this is cell A3.
    EXPECT_EQ(b.top, 3);
    EXPECT_EQ(b.left, 1);
    // Three identified peaks, an empty row, the file with its date and the comment take six rows;
    // the block goes on to nine and ends in an empty one.
    ASSERT_EQ(b.rows.size(), 9u);
    EXPECT_EQ(b.rows[0], (std::vector<SheetValue>{1LL, "Бензол"_cp, 1.0, 10.0, 100.0, 1.5}));
    // The first column holds the peak's own number and not its place in the block: peaks 2 and 3
    // are left out, so 4 follows 1.
    EXPECT_EQ(b.rows[1][0], SheetValue(4LL));
    EXPECT_EQ(b.rows[2][1], SheetValue("Серы диоксид"_cp));
    EXPECT_EQ(b.rows[3], std::vector<SheetValue>(6));
    EXPECT_EQ(b.rows[4][0], SheetValue(std::string("/w/DATA/S1/H1A.hrm 19.12.2026")));
    EXPECT_EQ(b.rows[5][0], SheetValue("Проба № 7 ц2 x 1.5"_cp));
    EXPECT_EQ(b.rows[8], std::vector<SheetValue>(6));
}

TEST(SpreadsheetBlocks, JournalRecordWidensPastEightConcentrations) {
    SpreadsheetInputs in = FivePeaks();
    const ValueBlock b = JournalBlock(in, 17);
    EXPECT_EQ(b.top, 17);
    EXPECT_EQ(b.left, 3);
    ASSERT_EQ(b.rows.size(), 1u);
    // The comment gives its first word after the number sign, "7", its first letter, its second
    // word and, after the date, its fourth word as the number 1.5. The concentrations 1.5, 0, 2.5
    // and 3.5 follow, and empty cells fill their part up to eight.
    EXPECT_EQ(b.rows[0], (std::vector<SheetValue>{std::string("7"),
                                                  "П"_cp,
                                                  "ц2"_cp,
                                                  std::string("19.12.2026"),
                                                  1.5,
                                                  1.5,
                                                  0.0,
                                                  2.5,
                                                  3.5,
                                                  {},
                                                  {},
                                                  {},
                                                  {}}));
    // Seven more peaks make twelve. Without "st" eleven remain, more than the eight places, so the
    // record grows to 5 + 11 = 16 cells.
    in.peaks.resize(12, {0, 0, 0, 9, "X"});
    EXPECT_EQ(JournalBlock(in, 17).rows[0].size(), 5u + 11u);
}

class SpreadsheetBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        state_ = std::make_unique<WorkState>();
        state_->programFolder = folder_.Root();
        state_->documentsFolder = folder_.Root() / "ksdoc";
        // The shipped blanks are used, so the tests also depend on the headings and the layout of
        // these workbooks.
        for (const char* blank : {"zkl.xlsx", "prot.xlsx"})
            folder_.Put(fs::path("doc") / blank,
                        FileBytes(fs::path(KS600_SOURCE_DIR) / "workplace" / "doc" / blank));
    }
    // The cells of the workbook written, by reference.
    std::map<std::string, std::string> Build(bool expectWritten = true) {
        // Local to the call, so each Build counts the workbooks of its own run.
        std::vector<fs::path> shown;
        const SpreadsheetStarter start = [&] {
            return MakeXlsxApplication(state_->documentsFolder,
                                       [&](const fs::path& p) { shown.push_back(p); });
        };
        const bool built = BuildExcelProtocol(*state_, FivePeaks(), start, prompts_);
        EXPECT_EQ(built, expectWritten);
        std::map<std::string, std::string> cells;
        // Without exactly one workbook the map is empty and written_ keeps its former path, so
        // after a refusal neither says anything about the new build.
        if (shown.size() != 1) return cells;
        written_ = shown[0];
        for (auto& [ref, text] : WorkbookCells(ReadBytes(shown[0]))) cells[ref] = text;
        return cells;
    }
    ProgramFolder folder_;
    std::unique_ptr<WorkState> state_;
    ScriptedPrompts prompts_;
    fs::path written_;
};

TEST_F(SpreadsheetBuild, JournalRecordGoesToTheRowOfTheNumberWhichGrows) {
    folder_.PutLines("protex.dat", {"zkl.xlsx", "17", "Оператор"_cp});
    auto cells = Build();
    // The number is saved one higher for the next record, while this one goes to row 17, the
    // number read.
    EXPECT_EQ(folder_.ReadLinesOf("protex.dat"),
              (std::vector<std::string>{"zkl.xlsx", "18", "Оператор"_cp}));
    EXPECT_EQ(cells["C1"], "Номер"_cp);  // the blank's heading stays
    EXPECT_EQ(cells["C17"], "7");
    EXPECT_EQ(cells["D17"], "П"_cp);
    EXPECT_EQ(cells["F17"], "19.12.2026");
    EXPECT_EQ(cells["G17"], "1.5");
    EXPECT_EQ(cells["H17"], "1.5");
    EXPECT_EQ(cells["K17"], "3.5");
    // Unused concentration places are not written as cells. The test uses count because
    // cells["L17"] would itself add an entry.
    EXPECT_EQ(cells.count("L17"), 0u);
    EXPECT_EQ(written_.filename(), "zkl_1.xlsx");
    // A second protocol is a new file.
    Build();
    EXPECT_EQ(written_.filename(), "zkl_2.xlsx");
}

TEST_F(SpreadsheetBuild, GenericBlankIsFilledFromA3) {
    folder_.PutLines("protex.dat", {"prot.xlsx", "5", ""});
    auto cells = Build();
    // The generic blank has no journal row to take, so its number stays.
    EXPECT_EQ(folder_.ReadLinesOf("protex.dat").at(1), "5");
    EXPECT_EQ(cells["A3"], "1");
    EXPECT_EQ(cells["B3"], "Бензол"_cp);
    EXPECT_EQ(cells["F3"], "1.5");
    // The third identified peak is peak 5, so here its number happens to equal the row. Row 6
    // below it is the empty one before the file name.
    EXPECT_EQ(cells["A5"], "5");
    EXPECT_EQ(cells.count("A6"), 0u);
    EXPECT_EQ(cells["A7"], "/w/DATA/S1/H1A.hrm 19.12.2026");
    EXPECT_EQ(cells["A8"], "Проба № 7 ц2 x 1.5"_cp);
    EXPECT_EQ(cells["B2"], "Вещество"_cp);
}

TEST_F(SpreadsheetBuild, BlanksThatCannotBeUsedAreRefused) {
    folder_.PutLines("protex.dat", {"../x.xlsx", "5", ""});
    Build(false);
    folder_.Put("doc/old.xls", "not a workbook");
    folder_.PutLines("protex.dat", {"old.xls", "5", ""});
    const char* path = std::getenv("PATH");
    // Copied before PATH is changed, since setenv may invalidate the string that getenv returned.
    const std::string saved = path ? path : "";
    ::setenv("PATH", "/nonexistent", 1);
    // With PATH leading nowhere no outside program can be found for old.xls, so the blank is
    // refused with a message that names XLSX.
    Build(false);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(prompts_.said.size(), 2u);
    EXPECT_NE(prompts_.said[1].text.find("XLSX"), std::string::npos);
    // The name and extension are accepted this time, and it is the contents that fail: this ends
    // in an exception, unlike the two refusals above.
    folder_.Put("doc/bad.xlsx", "not a workbook");
    folder_.PutLines("protex.dat", {"bad.xlsx", "5", ""});
    EXPECT_THROW(Build(false), IoError);
}

// The workbook's library named otherwise for the life of the object.
using ZipNamed = test::LibraryNamed<UseZipLibrary>;

TEST_F(SpreadsheetBuild, AnApplicationThatCannotStartIsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        const char* zipLibrary;  // nullptr: no application at all
        std::string message;     // UTF-8
    } cases[] = {
        {"no application", nullptr, "Не удалось запустить программу электронных таблиц"},
        {"libzip absent", "libzip-absent.so.0",
         "Не найдена библиотека libzip (libzip-absent.so.0): протокол в книге Excel невозможен"},
        // Opens, but has none of the functions.
        {"libzip without its functions", "libm.so.6",
         "Не найдена библиотека libzip (libm.so.6): протокол в книге Excel невозможен"},
    };
    folder_.PutLines("protex.dat", {"zkl.xlsx", "17", ""});
    for (const auto& c : cases) {
        // Lives for one pass of the loop: the other library name has to last through
        // BuildExcelProtocol and be gone before the next case.
        std::optional<ZipNamed> zip;
        if (c.zipLibrary) zip.emplace(c.zipLibrary);
        // A null pointer tells the build that no application could be started, which gives the
        // first message.
        const SpreadsheetStarter start = [&]() -> std::unique_ptr<SpreadsheetApplication> {
            if (!c.zipLibrary) return nullptr;
            return MakeXlsxApplication(state_->documentsFolder, {});
        };
        // The prompts are shared by the passes, and the count below must concern this one alone.
        prompts_.said.clear();
        EXPECT_FALSE(BuildExcelProtocol(*state_, FivePeaks(), start, prompts_)) << c.name;
        ASSERT_EQ(prompts_.said.size(), 1u) << c.name;
        EXPECT_EQ(Utf8(prompts_.said[0].text), c.message) << c.name;
        // The journal's number is not taken.
        EXPECT_EQ(folder_.ReadLinesOf("protex.dat").at(1), "17") << c.name;
        // The overloads with an error code do not throw. The folder may be absent or empty after a
        // refusal; a file in it would mean that writing had begun.
        std::error_code ec;
        EXPECT_TRUE(!fs::exists(state_->documentsFolder, ec) ||
                    fs::is_empty(state_->documentsFolder, ec))
            << c.name;
    }
    // The library the build found opens again, and the record takes row 17.
    EXPECT_EQ(Build()["C17"], "7");
    EXPECT_EQ(written_.filename(), "zkl_1.xlsx");
}

}  // namespace
}  // namespace ks
