#include "marking/archive_marking.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "core/prompts.h"
#include "marking/marking.h"
#include "road/pipeline.h"
#include "signal_fixture.h"

namespace ks {
namespace {

using test::FlatState;
using test::Triangle;

// One archived peak in points of the fixture signal (2 Hz, width 1: a point
// is 50 hundredths of a second).
struct Archived {
    int start, apex, end;
    char kind;
    double height = 1.5;
};

std::string Line(const Archived& p) {
    auto t = [](int point) { return RightAlign(IntText(point * 50LL), 8); };
    return t(p.start) + t(p.apex) + t(p.end) + p.kind + FixedText(p.height, 9, 3);
}

// The header line of the fixture's conditions, and one of other conditions.
std::string OwnHeader(const WorkState& state) {
    return BuildCalibrationHeader(state);
}
std::string OtherHeader(const WorkState& state) {
    std::string h = BuildCalibrationHeader(state);
    h[2] = h[2] == '7' ? '8' : '7';  // another detector
    return h;
}

void WritePics(const WorkState& state, const std::vector<std::string>& lines) {
    std::ofstream out(state.programFolder / "SPACE" / "pics", std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
}

std::vector<std::string> Record(const std::string& header, const std::vector<Archived>& peaks) {
    std::vector<std::string> lines{header};
    for (const auto& p : peaks) lines.push_back(Line(p));
    return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A signal of 600 points with five separate triangles rising at 100, 200,
// .. 500, 10 steps of 50 units: detection marks them at-1 .. at+19 with the
// apex at at+10.
std::unique_ptr<WorkState> FivePeaks(const ProgramFolder& folder, MarkingMethod method,
                                     int peaks = 5) {
    auto state = FlatState(600);
    for (int k = 1; k <= peaks; ++k) Triangle(*state, 100 * k, 10, 50);
    state->params.markingMethod = method;
    state->params.referencePeak = 1;
    test::WithEmptyCalibration(*state, folder);
    return state;
}

// The archive of those five peaks as a table build would leave it, with the
// archive's own kind letters.
std::vector<Archived> FiveArchived() {
    return {{99, 110, 119, 'B'},
            {199, 210, 219, 'E'},
            {299, 310, 319, 'M'},
            {399, 410, 419, 'B'},
            {499, 510, 519, 'E'}};
}

std::string Bounds(const PeakTable& t) {
    std::string s;
    for (int i = 1; i <= t.markCount; ++i)
        s += IntText(t[i].start) + "-" + IntText(t[i].end) + t[i].kind + " ";
    return s;
}

bool SaidAdjust(const ScriptedPrompts& prompts) {
    for (const auto& s : prompts.said)
        if (s.kind == 'I' && s.text == "Настройте.."_cp) return true;
    return false;
}

TEST(ArchiveMarking, TakesTheRecordOfTheCurrentConditionsAsArchived) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Archive);
    std::string zeroKind = Line({40, 45, 60, 'M', 7.25});
    zeroKind[24] = '\0';
    // A record of other conditions first; the key compares 48 characters
    // only, so another scale in the header's tail still matches.
    const std::string ownKeyOtherScale = OwnHeader(*state).substr(0, 48) + " 9.9E+0003 4 0    1";
    WritePics(*state, Record(OtherHeader(*state), {{1, 2, 3, 'B'}}) +
                          std::vector<std::string>{ownKeyOtherScale, Line({99, 110, 119, 'G', 0.5}),
                                                   zeroKind} +
                          Record(OwnHeader(*state), {{300, 301, 302, 'E'}}));
    EXPECT_TRUE(ArchiveMarking(*state));
    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 2);
    EXPECT_EQ(t[1].start, 99);
    EXPECT_EQ(t[1].apex, 110);
    EXPECT_EQ(t[1].end, 119);
    EXPECT_EQ(t[1].kind, 'G');  // not reclassified
    EXPECT_EQ(t[1].startLevel, 0);
    EXPECT_EQ(t[1].endLevel, 50);
    EXPECT_DOUBLE_EQ(t[1].area, 0.5);
    EXPECT_EQ(t[2].kind, 'M');
    EXPECT_DOUBLE_EQ(t[2].area, 7.25);
}

TEST(ArchiveMarking, TimesBecomePointsOfTheCurrentDecimation) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Archive);
    // 16 Hz decimated by 4: a point lasts 0.25 s. 1237 hundredths are
    // 49.48 points, 1238 are 49.52, 1250 exactly 50.
    state->samplingFrequency = 16.0;
    state->decimationWidth = 4;
    WritePics(*state, {OwnHeader(*state), "    1237    1250    1238M    1.000"});
    ArchiveMarking(*state);
    ASSERT_EQ(state->peaks.markCount, 1);
    EXPECT_EQ(state->peaks[1].start, 49);
    EXPECT_EQ(state->peaks[1].apex, 50);
    EXPECT_EQ(state->peaks[1].end, 50);
}

TEST(ArchiveMarking, NoRecordGivesAnEmptyMarkingAndNoArchiveStopsTheProcessing) {
    enum class Pics { OtherConditions, Empty, Missing };
    const struct {
        const char* name;
        Pics pics;
        MarkingMethod method;
        int peaks;  // after the pipeline; -1: it stops with the error
    } cases[] = {
        {"other conditions, Архив: detection", Pics::OtherConditions, MarkingMethod::Archive, 5},
        {"empty archive, Архив: detection", Pics::Empty, MarkingMethod::Archive, 5},
        {"empty archive, Комбин: no peaks", Pics::Empty, MarkingMethod::Combined, 0},
        {"no archive, Архив", Pics::Missing, MarkingMethod::Archive, -1},
        {"no archive, Комбин", Pics::Missing, MarkingMethod::Combined, -1},
    };
    for (const auto& c : cases) {
        const ProgramFolder folder;
        auto state = FivePeaks(folder, c.method);
        if (c.pics == Pics::OtherConditions)
            WritePics(*state, Record(OtherHeader(*state), FiveArchived()));
        if (c.pics == Pics::Empty) WritePics(*state, {});
        state->peaks.markCount = 3;
        ScriptedPrompts prompts;
        if (c.peaks < 0) {
            EXPECT_THROW(ArchiveMarking(*state), IoError) << c.name;
            EXPECT_THROW(CombinedMarking(*state, prompts), IoError) << c.name;
            try {
                ProcessingPipeline(*state, prompts);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const IoError& e) {
                EXPECT_NE(std::string(e.what()).find(CpName(folder.Space() / "pics")),
                          std::string::npos)
                    << c.name << ": " << e.what();
            }
            EXPECT_EQ(state->peaks.markCount, 3) << c.name;  // nothing marked
            EXPECT_TRUE(prompts.said.empty()) << c.name;
            continue;
        }
        if (c.method == MarkingMethod::Archive) {
            EXPECT_FALSE(ArchiveMarking(*state)) << c.name;
            EXPECT_EQ(state->peaks.markCount, 0) << c.name;
        }
        ProcessingPipeline(*state, prompts);
        EXPECT_EQ(state->peaks.markCount, c.peaks) << c.name;
    }
}

TEST(ArchiveMarking, APeakBeyondTheEndDropsTheRestExceptAsATemplate) {
    for (MarkingMethod method : {MarkingMethod::Archive, MarkingMethod::Combined}) {
        const ProgramFolder folder;
        auto state = FivePeaks(folder, method);
        WritePics(*state,
                  Record(OwnHeader(*state),
                         {{99, 110, 119, 'M'}, {590, 600, 601, 'M'}, {199, 210, 219, 'M'}}));
        ArchiveMarking(*state);
        EXPECT_EQ(state->peaks.markCount, method == MarkingMethod::Archive ? 1 : 3);
    }
}

TEST(ArchiveMarking, TakesAtMostTheMarkingsRoom) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Archive);
    std::vector<Archived> many;
    for (int k = 0; k < 300; ++k) many.push_back({k + 1, k + 1, k + 2, 'M'});
    WritePics(*state, Record(OwnHeader(*state), many));
    ArchiveMarking(*state);
    ASSERT_EQ(state->peaks.markCount, kMaxPeaks);
    EXPECT_EQ(state->peaks[kMaxPeaks].start, kMaxPeaks);
}

TEST(ArchiveMarking, PipelineDetectsWhenTheArchiveHasNothing) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Archive);
    WritePics(*state, Record(OwnHeader(*state), {}) + Record(OtherHeader(*state), FiveArchived()));
    ScriptedPrompts prompts;
    ProcessingPipeline(*state, prompts);
    EXPECT_EQ(Bounds(state->peaks), "99-119M 199-219M 299-319M 399-419M 499-519M ");
}

TEST(ArchiveMarking, PipelineKeepsTheArchivedMarkingOverDetection) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Archive);
    WritePics(*state, Record(OwnHeader(*state), {{95, 100, 130, 'B'}, {131, 140, 150, 'E'}}));
    ScriptedPrompts prompts;
    ProcessingPipeline(*state, prompts);
    EXPECT_EQ(Bounds(state->peaks), "95-130B 131-150E ");
    EXPECT_EQ(state->peaks[1].apex, 110);  // from the signal, not the archive
    EXPECT_TRUE(prompts.said.empty());
}

struct CombinedCase {
    const char* name;
    int detectedPeaks;               // triangles in the signal
    std::vector<Archived> archived;  // the record of the current conditions
    bool closedByHeader;             // another record follows
    std::string expected;            // Bounds() of the result
    bool adjust;                     // "Настройте.." shown
};

void PrintTo(const CombinedCase& c, std::ostream* os) {
    *os << c.name;
}

class Combined : public testing::TestWithParam<CombinedCase> {};

TEST_P(Combined, DetectionPickedByTheArchive) {
    const CombinedCase& c = GetParam();
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Combined, c.detectedPeaks);
    auto lines = Record(OwnHeader(*state), c.archived);
    if (c.closedByHeader) lines = lines + Record(OtherHeader(*state), {{1, 2, 3, 'M'}});
    WritePics(*state, lines);
    ScriptedPrompts prompts;
    ProcessingPipeline(*state, prompts);
    EXPECT_EQ(Bounds(state->peaks), c.expected);
    EXPECT_EQ(SaidAdjust(prompts), c.adjust);
}

const std::string kFiveDetected = "99-119B 199-219E 299-319M 399-419B 499-519E ";

INSTANTIATE_TEST_SUITE_P(
    ArchiveTemplate, Combined,
    testing::Values(CombinedCase{"SamePeaks", 5, FiveArchived(), false, kFiveDetected, false},
                    // Archived apexes a few points off still pick the nearest peak.
                    CombinedCase{"ShiftedApexes",
                                 5,
                                 {{90, 104, 125, 'M'},
                                  {190, 215, 230, 'B'},
                                  {290, 306, 330, 'G'},
                                  {390, 414, 420, 'G'},
                                  {490, 508, 530, 'E'}},
                                 true,
                                 "99-119M 199-219B 299-319G 399-419G 499-519E ",
                                 false},
                    // The last detected peak matches the third line: two archived lines
                    // are left over.
                    CombinedCase{"ThreeOfFive", 3, FiveArchived(), false,
                                 "99-119B 199-219E 299-319M ", true},
                    // One line left over at the end of the file is not enough; followed
                    // by another record's header it is.
                    CombinedCase{"OneLeftAtTheEnd",
                                 2,
                                 {{99, 110, 119, 'B'}, {199, 210, 219, 'E'}, {299, 310, 319, 'M'}},
                                 false,
                                 "99-119B 199-219E ",
                                 false},
                    CombinedCase{"OneLeftBeforeAHeader",
                                 2,
                                 {{99, 110, 119, 'B'}, {199, 210, 219, 'E'}, {299, 310, 319, 'M'}},
                                 true,
                                 "99-119B 199-219E ",
                                 true},
                    // Fewer archived peaks than detected: the extra detections go.
                    CombinedCase{"MoreDetected",
                                 5,
                                 {{99, 110, 119, 'B'}, {299, 310, 319, 'E'}},
                                 false,
                                 "99-119B 299-319E ",
                                 false},
                    // Two lines nearest the first peak: the second line's slot keeps the
                    // peak detection put at that position, with detection's kind.
                    CombinedCase{"TwoLinesOnOnePeak",
                                 3,
                                 {{99, 110, 119, 'B'}, {99, 112, 119, 'E'}, {299, 310, 319, 'G'}},
                                 false,
                                 "99-119B 199-219M 299-319G ",
                                 false},
                    // The search only moves on: the second line cannot go back to the
                    // first peak, lands on the second one already taken, and its slot
                    // keeps detection's second peak.
                    CombinedCase{"SearchOnlyMovesOn",
                                 3,
                                 {{199, 210, 219, 'B'}, {99, 110, 119, 'E'}, {299, 310, 319, 'G'}},
                                 false,
                                 "199-219B 199-219M 299-319G ",
                                 false},
                    // An archived peak ending beyond the signal still serves as a
                    // template for the last detected peak.
                    CombinedCase{"TemplateBeyondTheEnd",
                                 5,
                                 {{99, 110, 119, 'M'},
                                  {199, 210, 219, 'M'},
                                  {299, 310, 319, 'M'},
                                  {399, 410, 419, 'M'},
                                  {480, 512, 700, 'E'}},
                                 false,
                                 "99-119M 199-219M 299-319M 399-419M 499-519E ",
                                 false},
                    // Nothing detected: no peaks, and the analyst is told to adjust.
                    CombinedCase{"NothingDetected", 0, FiveArchived(), false, "", true}),
    [](const testing::TestParamInfo<CombinedCase>& info) { return std::string(info.param.name); });

TEST(CombinedMarking, ApexesOutOfOrderNeedAdjustment) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Combined, 3);
    // Four lines on the first peak and one on the third: lines 2..4 are
    // passed over, so slots 2 and 3 keep detection's peaks 2 and 3, and slot
    // 4, past the detected peaks, takes the archived peak itself, cut at the
    // end of the signal. Line 5 finds the third peak already in slot 3 and is
    // passed over as well.
    WritePics(*state, Record(OwnHeader(*state), {{99, 110, 119, 'M'},
                                                 {99, 110, 119, 'M'},
                                                 {99, 110, 119, 'M'},
                                                 {99, 110, 700, 'M'},
                                                 {299, 310, 319, 'M'}}));
    ScriptedPrompts prompts;
    EXPECT_TRUE(CombinedMarking(*state, prompts));
    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 5);
    EXPECT_EQ(Bounds(t), "99-119M 199-219M 299-319M 99-600M 299-319M ");
}

TEST(CombinedMarking, FewerArchivedThanTheReferencePeakKeepsTheArchive) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Combined);
    state->params.referencePeak = 3;
    WritePics(*state, Record(OwnHeader(*state), {{95, 100, 130, 'B'}, {590, 600, 640, 'E'}}));
    ScriptedPrompts prompts;
    EXPECT_FALSE(CombinedMarking(*state, prompts));
    // No detection; the peak beyond the end of the signal is not kept.
    EXPECT_EQ(Bounds(state->peaks), "95-130B ");
}

TEST(CombinedMarking, NoRecordLeavesNoPeaks) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Combined);
    WritePics(*state, Record(OtherHeader(*state), FiveArchived()));
    ScriptedPrompts prompts;
    ProcessingPipeline(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, 0);
    EXPECT_FALSE(SaidAdjust(prompts));
}

TEST(CombinedMarking, NotRunForASecondFile) {
    const ProgramFolder folder;
    auto state = FivePeaks(folder, MarkingMethod::Combined);
    state->secondFileLoaded = true;
    WritePics(*state, Record(OwnHeader(*state), {{99, 110, 119, 'B'}}));
    ScriptedPrompts prompts;
    ProcessingPipeline(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, 5);
    EXPECT_FALSE(SaidAdjust(prompts));
}

}  // namespace
}  // namespace ks
