/*
 * Feeds hand-made table rows through the verification code and compares the resulting statistics,
 * protocol lines, output file and printed page with values worked out beforehand. Row lays out one
 * fixed-width line, TableFile or ArchiveFile puts the heading above the rows, and VerificationXOf
 * or VerificationYOf turns those lines into a Verification. Its protocol is compared as
 * Windows-1251 text and, in the print tests, handed on to PrintVerificationX or
 * PrintVerificationY, which draw into RecordingPages. The VerifyMethodX and VerifyMethodY tests go
 * through real files instead, so state.programFolder has to be set and any input file written
 * before the call.
 */
#include "verify/verification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "support/case_name.h"
#include "support/program_folder.h"
#include "view/recording_canvas.h"

namespace ks {
namespace {

// Right-aligns text in w characters, so Pad("0.9", 5) gives two blanks and "0.9". Longer text
// comes back whole, not cut, and then pushes every later column to the right. The size test must
// come first: w - text.size() is unsigned and would wrap to a huge count.
std::string Pad(const std::string& text, std::size_t w) {
    return text.size() >= w ? text : std::string(w - text.size(), ' ') + text;
}

// A row of "tabl.txt" / "arc.txt" in the file's columns, the fields given as
// texts: N(3) t(8) " " h(9) "  " b(5) K ass(8) " " S(9) S %(8) " " C(9),
// four blanks, the name.
std::string Row(int n, const std::string& t, const std::string& h, const std::string& b,
                const std::string& s) {
    // Counted from 0, h starts at column 12, b at 23 and S at 37. Readers by position depend on
    // these offsets, so a changed width or blank here moves the fields after it. K, %, C and the
    // name are constants because no expected protocol line contains them.
    return Pad(std::to_string(n), 3) + Pad(t, 8) + " " + Pad(h, 9) + "  " + Pad(b, 5) + "     1.2" +
           " " + Pad(s, 9) + "   33.33" + " " + "    1.500" + "    " + "Бензол"_cp;
}

// The protocol's rule is 50 characters, the width of an X row (3 + 7 + 10 + 10 + 10 + 10). The
// rules in the input files are 85 long, so the two can't be mistaken for each other in a
// comparison.
const std::string kDashes(50, '-');
const std::string kHeaderX = "  N    b,s     h,mV    S,mV.s       dh,%      dS,%";
const std::string kHeaderY = "  N  t,min    h,mV    S,mV.s     dh,%   dS,%   dt,%";

// Puts four lines above the first row. The title has to be line one, since the X protocol repeats
// it as its own first line.
std::vector<std::string> TableFile(const std::string& title, const std::vector<std::string>& rows) {
    std::vector<std::string> lines = {title, std::string(85, '-'), "header", std::string(85, '-')};
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
}

// Puts three lines above the first row: the archive has no title, so its rows start one line
// earlier than those of TableFile. Mixing up the two helpers would lose a row or take a heading
// line for one.
std::vector<std::string> ArchiveFile(const std::vector<std::string>& rows) {
    std::vector<std::string> lines = {std::string(85, '-'), "header", std::string(85, '-')};
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
}

// Expected protocols worked by hand from the rules (the roundings checked with
// printf in Python).
struct ProtocolCase {
    // One input with its expected protocol, shared by the X and Y suites. The Y suite leaves the
    // title empty and doesn't read it.
    const char* name;
    std::string title;
    std::vector<std::string> rows;
    // True for fewer than three rows. The cases cover both sides of the limit: two rows are too
    // few, three are enough.
    bool tooFew;
    // Holds only what follows the fixed heading, and stays empty when there are too few rows,
    // because the protocol then ends at the second rule.
    std::vector<std::string> expectedAfterHeader;  // UTF-8
};

class VerificationXCases : public testing::TestWithParam<ProtocolCase> {};

// Compares the whole protocol line by line, so a shifted blank or a different rounding fails as
// surely as a wrong number.
TEST_P(VerificationXCases, ProtocolIsExact) {
    const ProtocolCase& c = GetParam();
    const Verification v = VerificationXOf(TableFile(c.title, c.rows));
    std::vector<std::string> expected = {c.title, kDashes, kHeaderX, kDashes};
    // The literals are UTF-8 while the protocol holds Windows-1251 bytes. Without the conversion
    // every Cyrillic line would differ.
    for (const std::string& line : c.expectedAfterHeader) expected.push_back(Cp1251(line));
    EXPECT_EQ(v.protocol, expected);
    EXPECT_EQ(v.tooFew, c.tooFew);
    // The grid has one line more than there are input rows, and this also holds when there are too
    // few rows or none.
    EXPECT_EQ(v.grid.size(), c.rows.size() + 1);
    // An undefined value has to appear as words. A bare floating-point result from a zero mean
    // would print as "nan" and be caught here.
    for (const std::string& line : v.protocol) EXPECT_EQ(line.find("nan"), std::string::npos);
}

const std::string kTitle = "Хроматограмма S1\\a1.hrm"_cp;

// The spread divides by n - 1: heights 9, 10 and 11 have mean 10 and squared deviations 1 + 0 + 1,
// so the root of 2 / 2 is 1, or 10 %. The words for an undefined value take 13 characters in a
// field of 10, so they touch the number before them and push the rest right. In the shifted row
// the texts are copied as cut, "5    0." for b, while the statistics use h 1.5 and S 0: the means
// are 3 and 100, the deviations -50 % and -100 %.
INSTANTIATE_TEST_SUITE_P(
    VerificationX, VerificationXCases,
    testing::Values(ProtocolCase{"HeightsNineTenEleven",
                                 kTitle,
                                 {Row(1, "0.50", "9.000", "0.9", "100.000"),
                                  Row(2, "1.00", "10.000", "1.1", "100.000"),
                                  Row(3, "1.50", "11.000", "1.3", "100.000")},
                                 false,
                                 {"  1    0.9     9.000   100.000   -10.000     0.000",
                                  "  2    1.1    10.000   100.000     0.000     0.000",
                                  "  3    1.3    11.000   100.000    10.000     0.000",
                                  std::string(50, '-'), "В среднем     10.000   100.000",
                                  "СКО по высоте   10.000 %", "СКО по площади   0.000 %"}},
                    ProtocolCase{"TwoPeaksAreTooFew",
                                 kTitle,
                                 {Row(1, "0.50", "9.000", "0.9", "100.000"),
                                  Row(2, "1.00", "10.000", "1.1", "100.000")},
                                 true,
                                 {}},
                    ProtocolCase{"NoPeaks", kTitle, {}, true, {}},
                    // Equal heights leave a negative rounding residue: no root, -0.000.
                    ProtocolCase{"EqualValuesLeaveTheResidue",
                                 "Хроматограмма S1\\a1.hrm (усреднение)"_cp,
                                 {Row(1, "0.5", "12.345", "0.9", "2.000"),
                                  Row(2, "1.0", "12.345", "1.1", "2.000"),
                                  Row(3, "1.5", "12.345", "1.3", "2.000")},
                                 false,
                                 {"  1    0.9    12.345     2.000     0.000     0.000",
                                  "  2    1.1    12.345     2.000     0.000     0.000",
                                  "  3    1.3    12.345     2.000     0.000     0.000",
                                  std::string(50, '-'), "В среднем     12.345     2.000",
                                  "СКО по высоте   -0.000 %", "СКО по площади   0.000 %"}},
                    ProtocolCase{"ZeroMeanHeightIsUndefined",
                                 kTitle,
                                 {Row(1, "0.50", "0.000", "0.9", "10.000"),
                                  Row(2, "1.00", "0.000", "1.1", "20.000"),
                                  Row(3, "1.50", "0.000", "1.3", "30.000")},
                                 false,
                                 {"  1    0.9     0.000    10.000не определено   -50.000",
                                  "  2    1.1     0.000    20.000не определено     0.000",
                                  "  3    1.3     0.000    30.000не определено    50.000",
                                  std::string(50, '-'), "В среднем      0.000    20.000",
                                  "СКО по высоте не определено %", "СКО по площади  50.000 %"}},
                    // A height of 150000 is written in the exponent form, one character
                    // wider than its field: the readers by position see the row shifted
                    // (h 1.5, b and S no numbers, so 0).
                    ProtocolCase{"ExponentHeightShiftsItsRow",
                                 kTitle,
                                 {std::string("  1") + "    0.50" + " " + " 1.5E+0005" + "  " +
                                      "  0.9" + "     1.2" + " " + "  100.000" + "   33.33" + " " +
                                      "    1.500" + "    A",
                                  Row(2, "1.00", "3.000", "1.1", "100.000"),
                                  Row(3, "1.50", "4.500", "1.3", "200.000")},
                                 false,
                                 {"  15    0.  1.5E+0002   100.00   -50.000  -100.000",
                                  "  2    1.1     3.000   100.000     0.000     0.000",
                                  "  3    1.3     4.500   200.000    50.000   100.000",
                                  std::string(50, '-'), "В среднем      3.000   100.000",
                                  "СКО по высоте   50.000 %", "СКО по площади 100.000 %"}}),
    test::CaseName());

class VerificationYCases : public testing::TestWithParam<ProtocolCase> {};

// Works as the X test does, except that the protocol opens with the rule instead of a title.
TEST_P(VerificationYCases, ProtocolIsExact) {
    const ProtocolCase& c = GetParam();
    const Verification v = VerificationYOf(ArchiveFile(c.rows));
    std::vector<std::string> expected = {kDashes, kHeaderY, kDashes};
    for (const std::string& line : c.expectedAfterHeader) expected.push_back(Cp1251(line));
    EXPECT_EQ(v.protocol, expected);
    EXPECT_EQ(v.tooFew, c.tooFew);
    EXPECT_EQ(v.grid.size(), c.rows.size() + 1);
}

// Rows are numbered by their place, not by the N they carry: the third row of the first case has N
// 1 and is printed as 3. Times 5.00, 5.10 and 4.90 have mean 5 and spread 0.1, hence 2 %. A
// deviation of -10.000 fills its field of 7 and touches the area before it. With four rows the
// divisor is 3: heights 9, 10, 11 and 10 give the root of 2 / 3, 0.8165, which is 8.165 % of 10.
INSTANTIATE_TEST_SUITE_P(
    VerificationY, VerificationYCases,
    testing::Values(
        ProtocolCase{
            "TimesFiveAndTenths",
            "",
            {Row(1, "5.00", "10.000", "0.9", "100.000"), Row(2, "5.10", "10.000", "1.1", "100.000"),
             Row(1, "4.90", "10.000", "1.3", "100.000")},
            false,
            {"  1   5.00    10.000   100.000  0.000  0.000  0.000",
             "  2   5.10    10.000   100.000  0.000  0.000  2.000",
             "  3   4.90    10.000   100.000  0.000  0.000 -2.000", std::string(50, '-'),
             "      5.00    10.000   100.000          в среднем", "СКО по высоте    0.000 %",
             "СКО по площади   0.000 %", "СКО по времени   2.000 %"}},
        ProtocolCase{
            "RelativeTimes",
            "",
            {Row(1, "1.000", "9.000", "0.9", "100.000"),
             Row(2, "1.050", "10.000", "1.1", "100.000"),
             Row(3, "0.950", "11.000", "1.3", "100.000")},
            false,
            {"  1  1.000     9.000   100.000-10.000  0.000  0.000",
             "  2  1.050    10.000   100.000  0.000  0.000  5.000",
             "  3  0.950    11.000   100.000 10.000  0.000 -5.000", std::string(50, '-'),
             "      1.00    10.000   100.000          в среднем", "СКО по высоте   10.000 %",
             "СКО по площади   0.000 %", "СКО по времени   5.000 %"}},
        // Relative times without their reference peak are all 0.
        ProtocolCase{
            "ZeroMeanTimeIsUndefined",
            "",
            {Row(1, "0.000", "9.000", "0.9", "100.000"),
             Row(2, "0.000", "10.000", "1.1", "100.000"),
             Row(3, "0.000", "11.000", "1.3", "100.000"),
             Row(4, "0.000", "10.000", "1.3", "100.000")},
            false,
            {"  1  0.000     9.000   100.000-10.000  0.000не определено",
             "  2  0.000    10.000   100.000  0.000  0.000не определено",
             "  3  0.000    11.000   100.000 10.000  0.000не определено",
             "  4  0.000    10.000   100.000  0.000  0.000не определено", std::string(50, '-'),
             "      0.00    10.000   100.000          в среднем", "СКО по высоте    8.165 %",
             "СКО по площади   0.000 %", "СКО по временине определено %"}},
        ProtocolCase{"TwoRowsAreTooFew",
                     "",
                     {Row(1, "5.00", "10.000", "0.9", "100.000"),
                      Row(1, "5.10", "10.000", "1.1", "100.000")},
                     true,
                     {}}),
    test::CaseName());

struct SpreadCase {
    const char* name;
    std::vector<double> values;
    // An empty optional means the value is undefined. The two are separate because a mean can
    // exist without a relative spread, as when it is 0 or when the squares overflow.
    std::optional<double> mean, rsd;
};

class SpreadCases : public testing::TestWithParam<SpreadCase> {};

// Adds the values one at a time and then queries the Spread, which has to answer repeatedly
// without changing.
TEST_P(SpreadCases, MeanAndRelativeSd) {
    const SpreadCase& c = GetParam();
    Spread s;
    for (double x : c.values) s.Add(x);
    // Asserting first that both sides are filled or both empty makes the dereferences below valid.
    ASSERT_EQ(s.Mean().has_value(), c.mean.has_value());
    if (c.mean) {
        EXPECT_NEAR(*s.Mean(), *c.mean, 1e-12);
    }
    ASSERT_EQ(s.RelativeSd().has_value(), c.rsd.has_value());
    if (c.rsd) {
        EXPECT_NEAR(*s.RelativeSd(), *c.rsd, 1e-9);
    }
    // Deviation divides by the mean, so it must be empty when the mean is missing or 0. Where it
    // does return a number, that number must be finite.
    for (double x : c.values) {
        const auto d = s.Deviation(x);
        if (d) {
            EXPECT_TRUE(std::isfinite(*d));
        }
        if (!c.mean || *c.mean == 0.0) {
            EXPECT_FALSE(d.has_value());
        }
    }
}

// The last cases reach the limits of double. The square of 1e200 exceeds the largest double, about
// 1.8e308, while the mean stays representable; with 1.7e308 the sum of two values already
// overflows, so even the mean is undefined. The values -1, 0 and 1 do have a spread, but no mean
// to relate it to.
INSTANTIATE_TEST_SUITE_P(
    Spread, SpreadCases,
    testing::Values(SpreadCase{"NineTenEleven", {9, 10, 11}, 10.0, 10.0},
                    // v comes out -3.8e-14: it stands in place of the root.
                    SpreadCase{"NegativeResidueWithoutRoot",
                               {12.345, 12.345, 12.345},
                               12.345,
                               -3.789561257387201e-14 / 12.345 * 100},
                    SpreadCase{"MeanCancelsToZero", {-1, 0, 1}, 0.0, std::nullopt},
                    SpreadCase{"SquaresOverflow", {1e200, 1e200, 1e200}, 1e200, std::nullopt},
                    SpreadCase{
                        "SumOverflows", {1.7e308, 1.7e308, 1.7e308}, std::nullopt, std::nullopt}),
    test::CaseName());

// One row is too few, yet the file is still written with its heading, and the user is told once.
TEST(VerifyMethodX, WritesPoverkaWithCrLfAndSaysTooFew) {
    ProgramFolder folder;
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    state.programFolder = folder.Root();
    WriteLines(folder.Root() / "tabl.txt",
               TableFile(kTitle, {Row(1, "0.50", "9.000", "0.9", "1.0")}));
    ScriptedPrompts prompts;
    const Verification v = VerifyMethodX(state, prompts);
    EXPECT_TRUE(v.tooFew);
    // Asserted, not merely expected, because said[0] is read next.
    ASSERT_EQ(prompts.said.size(), 1u);
    EXPECT_EQ(prompts.said[0].text, "Мало пиков"_cp);
    // Reads raw bytes so that the line ends are checked too: each line ends in CR LF, including
    // the last one.
    EXPECT_EQ(ReadBytes(folder.Root() / "poverka"),
              kTitle + "\r\n" + kDashes + "\r\n" + kHeaderX + "\r\n" + kDashes + "\r\n");
}

TEST(VerifyMethodY, MissingArchiveIsAnErrorAndLeavesPoverka) {
    ProgramFolder folder;
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    state.programFolder = folder.Root();
    // Old contents stand in for an earlier run. They survive only if the archive is read before
    // the output file is opened for writing.
    WriteBytes(folder.Root() / "poverka", "old\r\n");
    ScriptedPrompts prompts;
    EXPECT_THROW(VerifyMethodY(state, prompts), IoError);
    EXPECT_EQ(ReadBytes(folder.Root() / "poverka"), "old\r\n");
    // A missing archive is reported by the exception alone; no message is shown as well.
    EXPECT_TRUE(prompts.said.empty());
}

// An archive with a heading but no rows is valid input, unlike a missing one: nothing is thrown,
// the message speaks of chromatograms instead of peaks, and the heading replaces the output file.
TEST(VerifyMethodY, SaysTooFewChromatograms) {
    ProgramFolder folder;
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    state.programFolder = folder.Root();
    WriteLines(folder.Root() / "arc.txt", ArchiveFile({}));
    ScriptedPrompts prompts;
    VerifyMethodY(state, prompts);
    ASSERT_EQ(prompts.said.size(), 1u);
    EXPECT_EQ(prompts.said[0].text, "Мало хроматограмм"_cp);
    EXPECT_EQ(ReadLines(folder.Root() / "poverka"),
              (std::vector<std::string>{kDashes, kHeaderY, kDashes}));
}

class RecordingPages : public PageSink {
  public:
    // Opens the first page at once, so Page() has a canvas to return before any NewPage().
    RecordingPages() { pages.push_back(std::make_unique<RecordingCanvas>()); }
    Canvas& Page() override { return *pages.back(); }
    void NewPage() override { pages.push_back(std::make_unique<RecordingCanvas>()); }
    // Finished pages stay here for inspection. Since the vector holds pointers, a reference
    // obtained from Page() remains valid when more pages are added.
    std::vector<std::unique_ptr<RecordingCanvas>> pages;
};

struct PrintedText {
    int x, y;
    std::string text;
    // Compares position and text together, so a single EXPECT_EQ covers a whole printed piece.
    friend bool operator==(const PrintedText&, const PrintedText&) = default;
};

// Keeps only the text operations, with their starting points. The print tests index this list, so
// they depend on the drawing order.
std::vector<PrintedText> Texts(const RecordingCanvas& c) {
    std::vector<PrintedText> out;
    for (const DrawOp& op : c.Of(DrawOp::Text)) out.push_back({op.x1, op.y1, op.text});
    return out;
}

// 300 dpi: font 10, left edge 100, lines 40 apart, pieces 20 a character.
TEST(PrintVerification, XLeavesOutTheDashesAndCutsTheRowsIntoSixPieces) {
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    state.printerDpiX = 300;
    const Verification v =
        VerificationXOf(TableFile(kTitle, {Row(1, "0.50", "9.000", "0.9", "100.000"),
                                           Row(2, "1.00", "10.000", "1.1", "100.000"),
                                           Row(3, "1.50", "11.000", "1.3", "100.000")}));
    RecordingPages pages;
    PrintVerificationX(state, v.protocol, pages);
    ASSERT_EQ(pages.pages.size(), 1u);
    const auto texts = Texts(*pages.pages[0]);
    // The title, six header pieces, six for each of three rows, and three summary lines printed
    // whole: 28 texts, with the summary starting at index 25.
    ASSERT_EQ(texts.size(), 1u + 6u + 3u * 6u + 3u);
    // Rules aren't printed but still take up a line: the title is at 40, the skipped rule at 80,
    // the header at 120, the next rule at 160 and the first row at 200.
    EXPECT_EQ(texts[0], (PrintedText{100, 40, kTitle}));
    // A piece stands at the left edge plus its column counted from 1, times 20: the number at 100
    // + 1 * 20 = 120, b at 100 + 4 * 20 = 180, the last at 100 + 41 * 20 = 920. Uncut lines start
    // at 100 itself.
    EXPECT_EQ(texts[1], (PrintedText{120, 120, "  N"}));
    EXPECT_EQ(texts[2], (PrintedText{180, 120, "    b,s"}));
    EXPECT_EQ(texts[6], (PrintedText{920, 120, "      dS,%"}));
    EXPECT_EQ(texts[7], (PrintedText{120, 200, "  1"}));
    EXPECT_EQ(texts[11], (PrintedText{720, 200, "   -10.000"}));
    EXPECT_EQ(texts[25], (PrintedText{100, 360, Cp1251("В среднем     10.000   100.000")}));
    EXPECT_EQ(texts[27], (PrintedText{100, 440, Cp1251("СКО по площади   0.000 %")}));
    for (const DrawOp& op : pages.pages[0]->Of(DrawOp::Text)) EXPECT_EQ(op.font.size, 10);
}

TEST(PrintVerification, YCutsSevenPiecesWithTheSmallFontAtLowResolution) {
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    state.printerDpiX = 150;  // font 8, left edge 50, lines 32 apart
    const Verification v = VerificationYOf(ArchiveFile(
        {Row(1, "5.00", "10.000", "0.9", "100.000"), Row(2, "5.10", "10.000", "1.1", "100.000"),
         Row(1, "4.90", "10.000", "1.3", "100.000")}));
    RecordingPages pages;
    PrintVerificationY(state, v.protocol, pages);
    const auto texts = Texts(*pages.pages[0]);
    // There is no title here: seven header pieces, seven for each of three rows and four summary
    // lines make 32, the summary starting at index 28.
    ASSERT_EQ(texts.size(), 7u + 3u * 7u + 4u);
    // The first rule takes up y 32, which puts the header at 64. A character is 16 wide with this
    // font, so column 1 is at 50 + 16 = 66.
    EXPECT_EQ(texts[0], (PrintedText{66, 64, "  N"}));
    EXPECT_EQ(texts[6], (PrintedText{50 + 45 * 16, 64, "   dt,%"}));
    EXPECT_EQ(texts[13], (PrintedText{50 + 45 * 16, 128, "  0.000"}));
    EXPECT_EQ(texts[28],
              (PrintedText{50, 256, Cp1251("      5.00    10.000   100.000          в среднем")}));
    EXPECT_EQ(texts[31], (PrintedText{50, 352, Cp1251("СКО по времени   2.000 %")}));
}

TEST(PrintVerification, TooFewPrintsTheHeaderOnly) {
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    state.printerDpiX = 300;
    const Verification v = VerificationXOf(TableFile(kTitle, {}));
    RecordingPages pages;
    PrintVerificationX(state, v.protocol, pages);
    // Title and six header pieces; both rules are dropped, and the missing rows and summary cause
    // no extra output.
    EXPECT_EQ(Texts(*pages.pages[0]).size(), 1u + 6u);
}

}  // namespace
}  // namespace ks
