/*
 * Checks how the HTML protocol is made from a blank page whose @name@ markers give way to results.
 * The parameterized cases pass ProtocolInputs, filled by Inputs with the shipped marker list,
 * straight to HtmlProtocolLines, while separate tests take the sample sums and the settings lines.
 * The HtmlBuild fixture runs BuildHtmlProtocol over the files of a program folder and looks at the
 * saved number, the page and the prompts. Protocol text is in CP1251; blanks and expected lines
 * are written in UTF-8 and converted around the call.
 */
#include "protocols/html_protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/prompts.h"
#include "support/case_name.h"
#include "support/program_folder.h"
#include "support/words.h"

namespace ks {
namespace {

// Ten characters, as wide as a printed number, for a value that cannot be given, such as the norm
// of a substance missing from the table.
const std::string kDash = "         -";

// Kinds by the shipped list: C 1, CPDK 2, SUM 3, NPREV 4, komp 5, COMMENT 7,
// PREV 8, VERDICT 9, pdk 11, SREDA 12, NOMER 13, EC1 20.
std::vector<std::string> ShippedNames() {
    return SplitLines(FileBytes(fs::path(KS600_SOURCE_DIR) / "workplace" / "formu.dat"));
}

ProtocolInputs Inputs(std::vector<ProtocolRow> rows, std::vector<std::string> komp = {}) {
    ProtocolInputs in;
    // These are the first 16 characters of the name in the norm lines below, which is as much as
    // the settings keep; the medium has to be found by them.
    in.settings.medium = "Воздух рабочей з"_cp;
    in.settings.number = 7;
    in.markerNames = ShippedNames();
    in.rows = std::move(rows);
    // Without norm lines the table has one medium and no substances, so @pdk@ becomes kDash.
    in.normLines = komp.empty()
                       ? std::vector<std::string>{"Воздух рабочей зоны"_cp, "-------------"}
                       : std::move(komp);
    return in;
}

std::string Norms(const std::string& name, const std::string& fields) {
    // Converted before it is padded: in UTF-8 a Russian letter takes two bytes, and the norm would
    // start too early in the line.
    return Fit(Cp1251(name), 24) + fields;
}

// The inputs hold CP1251 text already, so the test converts the blank alone before the call.
struct BlankCase {
    std::string name;
    ProtocolInputs in;
    std::vector<std::string> blank;     // UTF-8
    std::vector<std::string> expected;  // UTF-8
};

class HtmlBlank : public ::testing::TestWithParam<BlankCase> {};

TEST_P(HtmlBlank, ReplacesMarkersByBlocks) {
    const BlankCase& c = GetParam();
    std::vector<std::string> blank;
    for (const auto& l : c.blank) blank.push_back(Cp1251(l));
    std::vector<std::string> got;
    // Back to UTF-8, so that a failed comparison prints readable text.
    for (const auto& l : HtmlProtocolLines(c.in, blank)) got.push_back(Utf8(l));
    EXPECT_EQ(got, c.expected);
}

// The fourth value is the concentration, which @C@ prints with three decimals in ten characters:
// 0.75 becomes "     0.750".
const ProtocolRow kBenzene{1.5, 10, 20, 0.75, "Бензол"_cp};
// The name "?" stands for a peak that was not identified; it gets no row in the page.
const ProtocolRow kUnknown{2.0, 5, 6, 0, "?"};
const ProtocolRow kToluene{3.0, 7, 8, 0.25, "Толуол"_cp};

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlBlank,
    ::testing::Values(
        BlankCase{"HeadingOnceSubstanceRowPerIdentifiedRow",
                  Inputs({kBenzene, kUnknown, kToluene}),
                  {"<tr>", "<th>Вещество</th>", "</tr>", "<tr>", "<td>@komp@</td>", "<td>@C@</td>",
                   "<td>@pdk@</td>", "</tr>"},
                  {"<tr>", "<th>Вещество</th>", "</tr>", "<tr>", "<td>Бензол</td>",
                   "<td>     0.750</td>", "<td>" + kDash + "</td>", "</tr>", "<tr>",
                   "<td>Толуол</td>", "<td>     0.250</td>", "<td>" + kDash + "</td>", "</tr>"}},
        BlankCase{"OnlyTheFirstMarkerOfALineIsReplaced",
                  Inputs({kBenzene}),
                  {"N @NOMER@ of @SUM@.", "lone @ stays", "@НЕТ@|"},
                  {"N 7 of @SUM@.", "lone  stays", "|"}},
        BlankCase{
            "ExceededNormGivesTheRatioAndTheNegativeVerdict",
            Inputs({kBenzene},
                   {"Воздух рабочей зоны"_cp, "-------------", Norms("Бензол", "     0.500")}),
            {"<tr>", "<td>@C@</td>", "<td>@CPDK@|</td>", "<td>@pdk@</td>", "</tr>", "@NPREV@",
             "@PREV@", "@VERDICT@"},
            {"<tr>", "<td>     0.750</td>", "<td>     1.500|</td>", "<td>     0.500</td>", "</tr>",
             "         1", " превышение предельно допустимых концентраций по 1 веществу.",
             " Превышены ПДК вредных веществ. Результаты анализа отрицательны."}},
        BlankCase{"NoneExceededGivesThePositiveVerdict",
                  Inputs({kBenzene, kToluene},
                         {"Воздух рабочей зоны"_cp, "-------------", Norms("Бензол", "     1.000"),
                          Norms("Толуол", "     0.000")}),
                  {"@PREV@", "@VERDICT@"},
                  {" превышение предельно допустимых концентраций по 0 веществ.",
                   " ПДК вредных веществ не превышены. Результаты анализа положительны."}},
        // Russian names have blanks: the name is the column the norm window
        // shows, and a long medium is known by the 16 characters kept.
        BlankCase{"TwoWordSubstanceOfALongMediumGetsItsNorm",
                  Inputs({{1, 1, 1, 3, "Серы диоксид"_cp}},
                         {"Вода"_cp, "Воздух рабочей зоны"_cp, "-------------",
                          Norms("Серы диоксид", "     9.000     2.000")}),
                  {"<tr>", "<td>@pdk@</td>", "</tr>"},
                  {"<tr>", "<td>     2.000</td>", "</tr>"}},
        BlankCase{"OutsideTextIsEscaped",
                  [] {
                      ProtocolInputs in = Inputs({{1, 1, 1, 1, "A&B <x>"}});
                      // The quotes and angle brackets here, like the & in the name, have to reach
                      // the page as entities, while the tags of the blank itself pass unchanged.
                      in.comment = "\"№ 5\" <цех>"_cp;
                      return in;
                  }(),
                  {"@COMMENT@", "<tr>", "<td>@komp@</td>", "</tr>"},
                  {"&quot;№ 5&quot; &lt;цех&gt;", "<tr>", "<td>A&amp;B &lt;x&gt;</td>", "</tr>"}},
        BlankCase{"BlockLinesAreCutTo48AndAnOpenBlockIsKept",
                  Inputs({kBenzene}),
                  {"<tr>", std::string(50, 'x'), "</tr>", "<tr>", "<td>@komp@</td>"},
                  {"<tr>", std::string(48, 'x'), "</tr>", "<tr>", "<td>Бензол</td>"}},
        BlankCase{"SharesByAZeroTotalHaveNoValue",
                  Inputs({{1, 1, 1, 0, "Бензол"_cp}}),
                  {"@EC1SUM@", "@EC1@"},
                  {kDash, "     0.000"}}),
    test::CaseName{});

TEST(HtmlProtocolValues, SampleSumsFollowTheMaskForTheFirst32Rows) {
    ProtocolInputs in = Inputs(std::vector<ProtocolRow>(33, kBenzene));
    // The characters of a mask line stand for the sums from 1 on, so row 1 adds to sums 1 and 3.
    in.mask = ParseSampleSumMask({"1 1"});
    // Index 31 is row 32, which adds to sum 1: 2 x 0.75 = 1.5. Row 33 has no mask line and counts
    // in the total alone, 33 x 0.75 = 24.75.
    in.mask[31] = "1     ";
    const ProtocolValues v = PrepareProtocolValues(in);
    EXPECT_DOUBLE_EQ(v.total, 33 * 0.75);
    EXPECT_DOUBLE_EQ(v.ec[1], 1.5);
    EXPECT_DOUBLE_EQ(v.ec[3], 0.75);
    EXPECT_DOUBLE_EQ(v.ec[2], 0);
}

TEST(HtmlProtocolSettingsFile, ReadsCutsAndWritesFiveLines) {
    // Medium and operator are cut to 16 characters and the blank's name to 12, which here costs it
    // the extension. The number is read past its leading blank and written without it.
    const HtmlProtocolSettings s = ParseHtmlSettings(
        {"v", "Воздух рабочей зоны"_cp, "averylongname.htm", " 12", "Иванов Иван Иванович"_cp});
    EXPECT_EQ(s.medium, "Воздух рабочей з"_cp);
    EXPECT_EQ(s.blank, "averylongnam");
    EXPECT_EQ(s.number, 12u);
    EXPECT_EQ(HtmlSettingsLines(s),
              (std::vector<std::string>{"v", "Воздух рабочей з"_cp, "averylongnam", "12",
                                        "Иванов Иван Иван"_cp}));
    EXPECT_EQ(BlankNameFromPath(std::string("/home/a/ks/doc") + kPathSeparator + "voda.htm"),
              "voda.htm");
}

// Fills a program folder for a build: settings with the number 41, the shipped marker list, a norm
// table without substances, an empty mask and a blank that shows nothing but the number. Each test
// then spoils or keeps one of these files.
class HtmlBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        state_ = std::make_unique<WorkState>();
        state_->programFolder = folder_.Root();
        state_->documentsFolder = folder_.Root() / "ksdoc";
        folder_.PutLines("prot.dat", {"v", "Вода"_cp, "p.htm", "41", "Оператор"_cp});
        folder_.PutLines("tabl.txt", {"Хроматограмма S1\\H1A.hrm"_cp});
        folder_.Put("formu.dat", FileBytes(fs::path(KS600_SOURCE_DIR) / "workplace" / "formu.dat"));
        folder_.PutLines("komp.dat", {"Вода"_cp, "-------------"});
        folder_.PutLines("mask.dat", {});
        folder_.PutLines("pasp.txt", {});
        folder_.PutLines("doc/p.htm", {"<p>@NOMER@</p>"});
    }
    // Reads the fourth settings line from the file each time, so it shows what the build has
    // saved.
    std::string Number() { return folder_.ReadLinesOf("prot.dat").at(3); }
    ProgramFolder folder_;
    std::unique_ptr<WorkState> state_;
    ScriptedPrompts prompts_;
};

// The number is raised before the page is filled, so file and page agree: from 41 two builds lead
// to 43, and the second page replaces the first.
TEST_F(HtmlBuild, EachBuildRaisesTheNumberAndWritesThePage) {
    ASSERT_TRUE(BuildHtmlProtocol(*state_, {}, "", prompts_));
    ASSERT_TRUE(BuildHtmlProtocol(*state_, {}, "", prompts_));
    EXPECT_EQ(Number(), "43");
    EXPECT_EQ(folder_.ReadLinesOf("ksdoc/prot.htm"), std::vector<std::string>{"<p>43</p>"});
}

// A name that leads out of doc gives one warning and the result false. The check has to precede
// the raising of the number, or a refused build would use up 42.
TEST_F(HtmlBuild, ABlankOutsideDocIsRefusedBeforeAnythingIsWritten) {
    folder_.PutLines("prot.dat", {"v", "Вода"_cp, "../p.htm", "41", ""});
    EXPECT_FALSE(BuildHtmlProtocol(*state_, {}, "", prompts_));
    EXPECT_EQ(Number(), "41");
    EXPECT_FALSE(fs::exists(state_->documentsFolder / "prot.htm"));
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].kind, 'W');
}

// A table that cannot be read ends in an exception. The number is saved before the table is read,
// so the failed build has used up 42.
TEST_F(HtmlBuild, AMissingNormTableEndsTheBuildAfterTheNumber) {
    fs::remove(folder_.Root() / "komp.dat");
    EXPECT_THROW(BuildHtmlProtocol(*state_, {}, "", prompts_), IoError);
    EXPECT_EQ(Number(), "42");
}

}  // namespace
}  // namespace ks
