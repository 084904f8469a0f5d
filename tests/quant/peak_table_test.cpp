#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "road/chromatogram_load.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/fields.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "road/opening.h"
#include "marking/marking.h"
#include "quant/peak_row.h"
#include "quant/peak_table.h"
#include "road/table_build.h"
#include "quant/table_files.h"
#include "support/words.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

// A loaded chromatogram of n points at 0, one point a second, scale 1.
std::unique_ptr<WorkState> SignalState(int n) {
    auto s = std::make_unique<WorkState>();
    s->pointCount = n;
    s->samplingFrequency = 1;
    s->decimationWidth = 1;
    s->header.gainMultiplier = 1;
    s->header.gainExponent = 0;
    s->params.filterTimeConstant = 500;
    s->chromatogramLoaded = true;
    s->viewMode = ViewMode::Viewing;
    return s;
}

void Mark(WorkState& s, std::vector<std::pair<std::pair<int, int>, char>> peaks) {
    s.peaks.markCount = static_cast<int>(peaks.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        s.peaks[i + 1].start = static_cast<std::uint16_t>(peaks[i].first.first);
        s.peaks[i + 1].end = static_cast<std::uint16_t>(peaks[i].first.second);
        s.peaks[i + 1].kind = peaks[i].second;
    }
    ExtremumStep(s);
}

// half - |p - apex| steps of `step` over apex - half .. apex + half.
int Tri(int p, int apex, int step, int half = 10) {
    return std::abs(p - apex) <= half ? step * (half - std::abs(p - apex)) : 0;
}

int At(const WorkState& s, int p) {
    return s.workSignal[static_cast<std::size_t>(p)];
}

TEST(SubtractBaseline, SinglePeakOnASlopeSitsOnZeroAndLowPointsAreMirrored) {
    auto s = SignalState(60);
    for (int p = 1; p <= 60; ++p)
        s->workSignal[p] = static_cast<std::int16_t>(100 + 2 * p + Tri(p, 30, 30));
    s->workSignal[25] = 100 + 2 * 25 - 5;  // 5 below the chord
    Mark(*s, {{{20, 40}, 'M'}});
    SubtractBaseline(*s);

    EXPECT_EQ(s->peaks[1].startLevel, 0);
    EXPECT_EQ(s->peaks[1].endLevel, 0);
    for (int p = 20; p <= 40; ++p) EXPECT_EQ(At(*s, p), p == 25 ? 5 : Tri(p, 30, 30)) << p;
    // Before the peak: the line from point 10 (level 120) to the start (140),
    // slope 1, so p becomes p - 20.
    for (int p = 1; p < 20; ++p) EXPECT_EQ(At(*s, p), p - 20) << p;
    // After the last peak only the level of the first point after it goes.
    for (int p = 41; p <= 60; ++p) EXPECT_EQ(At(*s, p), 2 * (p - 41)) << p;
}

TEST(SubtractBaseline, GapsTakeTheirOwnLineAndAdjacentPeaksHaveNone) {
    auto s = SignalState(80);
    for (int p = 1; p <= 80; ++p)
        s->workSignal[p] = static_cast<std::int16_t>(50 + p + Tri(p, 15, 10, 5) + Tri(p, 36, 8, 4) +
                                                     Tri(p, 46, 6, 4));
    s->workSignal[25] += 7;  // a bump in the gap 21..30
    // Peaks 10..20, 31..40 and 41..50 (adjacent to the one before).
    Mark(*s, {{{10, 20}, 'M'}, {{31, 40}, 'M'}, {{41, 50}, 'M'}});
    const int before41 = At(*s, 41);
    SubtractBaseline(*s);

    for (int p = 21; p <= 30; ++p) EXPECT_EQ(At(*s, p), p == 25 ? 7 : 0) << p;
    EXPECT_EQ(At(*s, 41), 0);
    EXPECT_EQ(s->peaks[3].startLevel, 0);
    EXPECT_NE(before41, 0);
    // Peak 3's chord runs from its own start: its points keep their shape
    // above the line through s[41] and s[50].
    const int rise41 = 50 + 41;
    const int rise50 = 50 + 50;
    const double k = (rise50 - rise41) / 9.0;
    for (int p = 42; p <= 50; ++p) {
        const int raw = 50 + p + Tri(p, 46, 6, 4);
        const long long v = raw - rise41 - std::llround(k * (p - 41));
        EXPECT_EQ(At(*s, p), v < 0 ? -v : v) << p;
    }
}

TEST(SubtractBaseline, GroupKeepsOneChordFromItsFirstStartToItsLastEnd) {
    // Bumps over 10..40 with valleys at 20 (40 high) and 30 (30 high), on a
    // falling line 200 - p.
    const std::vector<std::pair<int, int>> knots = {{10, 0},  {15, 100}, {20, 40}, {25, 120},
                                                    {30, 30}, {35, 90},  {40, 0}};
    auto bump = [&](int p) {
        for (std::size_t k = 1; k < knots.size(); ++k)
            if (p <= knots[k].first && p >= knots[k - 1].first)
                return knots[k - 1].second +
                       (knots[k].second - knots[k - 1].second) * (p - knots[k - 1].first) / 5;
        return 0;
    };
    auto s = SignalState(60);
    for (int p = 1; p <= 60; ++p) s->workSignal[p] = static_cast<std::int16_t>(200 - p + bump(p));
    Mark(*s, {{{10, 20}, 'B'}, {{21, 30}, 'G'}, {{31, 40}, 'E'}});
    SubtractBaseline(*s);

    EXPECT_EQ(s->peaks[2].start, 20);
    EXPECT_EQ(s->peaks[3].start, 30);
    for (int p = 10; p <= 40; ++p) EXPECT_EQ(At(*s, p), bump(p)) << p;
    EXPECT_EQ(s->peaks[2].startLevel, 40);  // valleys measured from the one chord
    EXPECT_EQ(s->peaks[3].startLevel, 30);
    EXPECT_EQ(s->peaks[3].endLevel, 0);
    for (int p = 1; p < 10; ++p) EXPECT_EQ(At(*s, p), 10 - p) << p;  // level of point 10, slope 0
}

TEST(SubtractBaseline, LineProductsRoundHalvesToEven) {
    // Point 10 at 0 and the first start (20) at 10: slope 0.5 per point.
    auto s = SignalState(30);
    for (int p = 20; p <= 30; ++p) s->workSignal[p] = 10;
    s->workSignal[22] = 50;
    Mark(*s, {{{20, 25}, 'M'}});
    SubtractBaseline(*s);
    const std::pair<int, int> expected[] = {{1, 0},  {2, -1}, {3, -2},  {5, -2},
                                            {7, -4}, {9, -4}, {19, -10}};
    for (auto [p, v] : expected) EXPECT_EQ(At(*s, p), v) << p;
}

TEST(SubtractBaseline, DegenerateMarkingsChangeNothingUnsafe) {
    // No peaks: the signal stays.
    auto none = SignalState(30);
    for (int p = 1; p <= 30; ++p) none->workSignal[p] = static_cast<std::int16_t>(p);
    SubtractBaseline(*none);
    for (int p = 1; p <= 30; ++p) EXPECT_EQ(At(*none, p), p);

    // A peak one point wide, a first peak starting at 0, an 'E' with no
    // group before it, and a last peak ending at the last point.
    auto s = SignalState(30);
    for (int p = 1; p <= 30; ++p) s->workSignal[p] = static_cast<std::int16_t>(5 + p);
    s->workSignal[31] = 999;  // beyond the signal: must stay
    Mark(*s, {{{0, 4}, 'E'}, {{12, 12}, 'M'}, {{20, 30}, 'M'}});
    SubtractBaseline(*s);
    EXPECT_EQ(At(*s, 12), 0);
    EXPECT_EQ(s->peaks[1].start, 0);  // not joined to a row before it
    for (int p = 20; p <= 30; ++p) EXPECT_EQ(At(*s, p), 0) << p;
    EXPECT_EQ(At(*s, 31), 999);
}

class Reconstruction : public ::testing::Test {
  protected:
    void SetUp() override {
        s_ = SignalState(400);
        for (int p = 50; p <= 90; ++p)
            s_->workSignal[p] = static_cast<std::int16_t>(Tri(p, 70, 200));
        s_->workSignal[5] = -15;
        for (int p = 170; p <= 330; ++p)
            s_->workSignal[p] = static_cast<std::int16_t>(std::min(
                32767, static_cast<int>(60000 * std::exp(-(p - 250) * (p - 250) / 800.0))));
    }
    std::unique_ptr<WorkState> s_;
};

// Expected values of the rebuilt peak worked with a separate script of the
// same formulas (p1..p4 = 212, 227, 274, 289; apex 250; A = 6539).
TEST_F(Reconstruction, DividesByTenAndRebuildsTheClippedPeakAsABell) {
    Mark(*s_, {{{50, 90}, 'M'}, {{170, 330}, 'M'}});
    s_->peaks[2].clipped = true;
    const double heightBefore = HeightMillivolts(*s_, 1);
    ReconstructOffScalePeaks(*s_);

    EXPECT_EQ(s_->header.gainExponent, 1);
    EXPECT_DOUBLE_EQ(s_->view.magnification, 10.0);
    EXPECT_FALSE(s_->peaks[2].clipped);
    EXPECT_EQ(At(*s_, 5), -1);  // truncated toward zero
    EXPECT_EQ(At(*s_, 65), 100);
    ExtremumStep(*s_);
    EXPECT_NEAR(HeightMillivolts(*s_, 1), heightBefore, 1e-9);

    EXPECT_EQ(s_->peaks[2].apex, 250);
    const std::pair<int, int> expected[] = {{171, 0},    {230, 2406}, {250, 6539}, {251, 6531},
                                            {270, 3966}, {329, 3},    {330, 2}};
    for (auto [p, v] : expected) EXPECT_EQ(At(*s_, p), v) << p;
}

TEST_F(Reconstruction, PeaksWithoutBothFlanksStayAsDivided) {
    // Marked to the middle of the plateau: no falling crossing. A step-like
    // plateau: the flank lines are parallel (zero denominator).
    for (int p = 340; p <= 380; ++p) s_->workSignal[p] = p >= 350 && p <= 370 ? 32767 : 0;
    Mark(*s_, {{{170, 250}, 'M'}, {{340, 380}, 'M'}});
    s_->peaks[1].clipped = s_->peaks[2].clipped = true;
    std::vector<int> divided(401);
    for (int p = 1; p <= 400; ++p) divided[p] = At(*s_, p) / 10;
    ReconstructOffScalePeaks(*s_);
    for (int p = 1; p <= 400; ++p) ASSERT_EQ(At(*s_, p), divided[p]) << p;
    EXPECT_FALSE(s_->peaks[1].clipped);
    EXPECT_FALSE(s_->peaks[2].clipped);
    EXPECT_EQ(s_->header.gainExponent, 1);
}

TEST(ComputeAreas, MethodsAgreeOnSinglePeaksAndShareTheValleyInGroups) {
    // Group B 1..3, E 3..5, then an 'M' 6..8 and a negative 'M' 9..11.
    // Proportional division worked by hand: chords 0->s3 and s3->0, with a
    // level difference of 0 taken as 1.
    struct Case {
        std::vector<int> group;
        double perpB, perpE, divB, divE;
    } cases[] = {
        {{0, 4, 2, 6, 0}, 6, 8, 5.25, 8.75},
        {{0, 4, 0, 6, 0}, 4, 6, 4.125, 6.875},
    };
    for (const auto& c : cases) {
        for (AreaMethod method : {AreaMethod::Perpendicular, AreaMethod::Deconvolution}) {
            auto s = SignalState(11);
            for (int p = 1; p <= 5; ++p)
                s->workSignal[p] = static_cast<std::int16_t>(c.group[p - 1]);
            const int tail[] = {0, 3, 0, -5, -3, -5};
            for (int p = 6; p <= 11; ++p) s->workSignal[p] = static_cast<std::int16_t>(tail[p - 6]);
            Mark(*s, {{{1, 3}, 'B'}, {{3, 5}, 'E'}, {{6, 8}, 'M'}, {{9, 11}, 'M'}});
            s->params.areaMethod = method;
            ComputeAreas(*s);
            const bool div = method == AreaMethod::Deconvolution;
            auto a = [&](int i) { return s->peaks[Ix(i)].area; };
            EXPECT_DOUBLE_EQ(a(1), div ? c.divB : c.perpB) << div;
            EXPECT_DOUBLE_EQ(a(2), div ? c.divE : c.perpE) << div;
            EXPECT_DOUBLE_EQ(a(3), 3);
            EXPECT_DOUBLE_EQ(a(4), 0);  // negative area
            EXPECT_DOUBLE_EQ(s->peaks.totalArea, a(1) + a(2) + a(3));
        }
    }
}

// Marks read from damaged files or edited by hand: out of order, beyond the
// signal, groups left open. No step may read or write outside the signal,
// and the areas stay finite and non-negative.
TEST(PeakTableSteps, ArbitraryMarkingsStayWithinTheSignal) {
    std::mt19937 rng(12345);
    const char kinds[] = {'M', 'B', 'G', 'E', 'X'};
    for (int round = 0; round < 200; ++round) {
        const int n = static_cast<int>(rng() % 200) + 1;
        auto s = SignalState(n);
        for (int p = 1; p <= n; ++p)
            s->workSignal[p] = static_cast<std::int16_t>(rng() % 65536 - 32768);
        s->workSignal[n + 1] = 4321;
        auto& t = s->peaks;
        t.markCount = static_cast<int>(rng() % 12);
        for (int i = 1; i <= t.markCount; ++i) {
            t[i].start = static_cast<std::uint16_t>(rng() % (n + 20));
            t[i].end = static_cast<std::uint16_t>(rng() % 3 == 0 ? 65535 : rng() % (n + 20));
            t[i].kind = kinds[rng() % 5];
            t[i].clipped = rng() % 2 == 0;
        }
        s->params.areaMethod = rng() % 2 ? AreaMethod::Deconvolution : AreaMethod::Perpendicular;
        ExtremumStep(*s);
        SubtractBaseline(*s);
        ReconstructOffScalePeaks(*s);
        ComputeAreas(*s);
        double sum = 0;
        for (int i = 1; i <= t.markCount; ++i) {
            ASSERT_TRUE(std::isfinite(t[i].area) && t[i].area >= 0) << round << " " << i;
            sum += t[i].area;
            PeakRowLine(PeakRowOf(*s, i, std::nullopt));
        }
        EXPECT_DOUBLE_EQ(t.totalArea, sum);
        EXPECT_EQ(At(*s, n + 1), 4321) << round;
    }
}

// ---- The whole build, on a workplace in a temporary folder ----

class RecordingHooks : public Hooks {
  public:
    void SavePicture(WorkState&) override { ++pictures; }
    void TableBuilt(WorkState&, bool series) override { built.push_back(series); }
    int pictures = 0;
    std::vector<bool> built;
};

class Build : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.Series("ser1");
        folder_.Put("SPACE/cal.grd", "#\r\n");
        folder_.Put("SPACE/grad.dat", "");
        s_ = std::make_unique<WorkState>();
        s_->programFolder = dir_;
        s_->activeCalibrationName = "cal";
        s_->params.markingMethod = MarkingMethod::File;
        s_->params.filterTimeConstant = 62;  // a file without marks keeps it
        s_->seriesFolder = "ser1";
        s_->hooks = &hooks_;
    }

    // A chromatogram at 16 Hz (Tf 62 ms: width 1) with two triangles, 20..40
    // (apex 30, 500 high) and 50..70 (apex 60, 300 high), marked 'M' and 'Q'.
    fs::path WriteFile(const std::string& name,
                       std::vector<std::array<int, 3>> marks = {{20, 40, 'M'}, {50, 70, 'Q'}},
                       const std::string& comment = "", int slope = 0) {
        Hrm hrm;
        for (int p = 1; p <= 100; ++p)
            hrm.samples.push_back(
                static_cast<std::int16_t>(slope * p + Tri(p, 30, 50) + Tri(p, 60, 30)));
        hrm.comment = comment;
        for (const auto& m : marks)
            hrm.marks.push_back({static_cast<std::int16_t>(m[0]), static_cast<std::int16_t>(m[1]),
                                 static_cast<std::int16_t>(m[2])});
        hrm.finalWord = 62;
        return folder_.PutHrm(dir_ / "DATA" / "ser1" / name, hrm);
    }

    void Open(const std::vector<fs::path>& files) {
        std::vector<std::string> chosen;
        for (const auto& f : files) chosen.push_back(CpName(f));
        TakeChosenFiles(*s_, chosen);
        ASSERT_TRUE(OpenSequence(*s_, prompts_));
    }

    ks::ProgramFolder folder_{"ks600_build"};
    const fs::path dir_ = folder_.Root();
    std::unique_ptr<WorkState> s_;
    ScriptedPrompts prompts_;
    RecordingHooks hooks_;
};

const std::string kDashes(85, '-');
const std::string kHeader =
    " N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество"_cp;

// Rows worked by hand: 1/16 s a point, one unit 10000 / 2^21 mV; areas 5000
// and 3000 units x points.
const std::string kRow1 = "  1    0.03     2.384    1.2     1.0     1.490   62.50        -     ?";
const std::string kRow2 = "  2    0.06     1.431    1.2     1.0     0.894   37.50        -     ?";

TEST_F(Build, SingleChromatogramWritesItsFilesAndTheTable) {
    const fs::path file = WriteFile("H1a.hrm");
    Open({file});
    PeakTableBuild(*s_, prompts_);

    EXPECT_EQ(FileBytes(dir_ / "tabl.txt"), "Хроматограмма ser1\\H1a.hrm\r\n"_cp + kDashes +
                                                "\r\n" + kHeader + "\r\n" + kDashes + "\r\n" +
                                                kRow1 + "\r\n" + kRow2 + "\r\n");
    const std::string key = "# 0 0  0   0   0   0   0   0   0   0   0   0   0";
    EXPECT_EQ(FileBytes(dir_ / "SPACE" / "pics"), key +
                                                      " 1.0E+0000 4 0    1\r\n"
                                                      "     125     188     250M    2.384\r\n"
                                                      "     312     375     438M    1.431\r\n");
    EXPECT_EQ(s_->viewMode, ViewMode::TableBuilt);
    EXPECT_EQ(s_->helpContext, 16);
    EXPECT_EQ(hooks_.pictures, 1);
    EXPECT_EQ(hooks_.built, std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(dir_ / "arc.txt"));
    EXPECT_TRUE(prompts_.said.empty());

    // The kinds were made valid and saved with the marking.
    WorkState reread;
    reread.programFolder = dir_;
    reread.currentFileName = CpName(file);
    ScriptedPrompts quiet;
    ASSERT_TRUE(ChromatogramLoad(reread, quiet));
    ASSERT_EQ(reread.peaks.markCount, 2);
    EXPECT_EQ(reread.peaks[2].kind, 'M');

    // Building again works on the corrected signal and gives the same table.
    const std::string first = FileBytes(dir_ / "tabl.txt");
    PeakTableBuild(*s_, prompts_);
    EXPECT_EQ(FileBytes(dir_ / "tabl.txt"), first);
}

TEST_F(Build, MarkingArchiveTakesHeightsBeforeTheBaselineGoes) {
    Open({WriteFile("H1a.hrm", {{20, 40, 'M'}}, "", 2)});
    PeakTableBuild(*s_, prompts_);
    // 520 units above the start (the slope adds 20), 500 after subtraction.
    const auto pics = ReadLines(dir_ / "SPACE" / "pics");
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(pics[1], "     125     188     250M    2.480");
    EXPECT_EQ(ReadPeakRow(ReadLines(dir_ / "tabl.txt")[4]).h, 2.384);
}

TEST_F(Build, ChosenSubstanceStaysThroughTheRebuild) {
    Open({WriteFile("H1a.hrm")});
    PeakTableBuild(*s_, prompts_);
    ApplyChosenSubstance(*s_, prompts_, 2, "Толуол, очень длинное название вещества"_cp);
    EXPECT_EQ(s_->peaks[2].substance, Cut("Толуол, очень длинное название вещества"_cp, 32));
    const auto lines = ReadLines(dir_ / "tabl.txt");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(ReadPeakRow(lines[5]).substance, s_->peaks[2].substance);
    EXPECT_TRUE(ReadPeakRow(lines[5]).c.has_value());  // identified now: C is shown
    ApplyChosenSubstance(*s_, prompts_, 3, "x");       // no such row
    EXPECT_EQ(ReadLines(dir_ / "tabl.txt"), lines);
    ApplyChosenSubstance(*s_, prompts_, 2, "");  // the empty item
    EXPECT_EQ(s_->peaks[2].substance, "?");
    EXPECT_FALSE(ReadPeakRow(ReadLines(dir_ / "tabl.txt")[5]).c.has_value());
}

TEST_F(Build, FailedTableWriteKeepsTheOldTable) {
    Open({WriteFile("H1a.hrm")});
    folder_.Put("tabl.txt", "old\r\n");
    // The table's scratch files are named after "tablr.txt".
    SetWriteFault([](const fs::path& p, std::size_t) {
        return p.filename().string().rfind("tablr.txt", 0) != 0;
    });
    EXPECT_THROW(PeakTableBuild(*s_, prompts_), IoError);
    SetWriteFault(nullptr);
    EXPECT_EQ(FileBytes(dir_ / "tabl.txt"), "old\r\n");
}

TEST_F(Build, NothingLoadedDoesNothing) {
    s_->viewMode = ViewMode::NoChromatogram;
    PeakTableBuild(*s_, prompts_);
    EXPECT_FALSE(fs::exists(dir_ / "tabl.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "SPACE" / "pics"));
}

TEST_F(Build, ClippedPeaksAreRebuiltOnlyWhenTheAnalystAgrees) {
    for (bool agree : {false, true}) {
        Open({WriteFile("H1a.hrm")});
        s_->peaks[1].clipped = true;
        prompts_.said.clear();
        prompts_.answers = {agree};
        PeakTableBuild(*s_, prompts_);
        ASSERT_EQ(prompts_.said.size(), 1u);
        EXPECT_EQ(prompts_.said[0].text, "Достраивать зашкаленные пики ?"_cp);
        EXPECT_EQ(s_->header.gainExponent, agree ? 1 : 0);
    }
}

TEST_F(Build, InternalStandardReplacesTheStandardPartOfTheComment) {
    Open({WriteFile("H1a.hrm", {{20, 40, 'M'}, {50, 70, 'M'}},
                    "Проба Cst=  1.000/  1.000 старое"_cp)});
    s_->params.quantMethod = QuantMethod::InternalStandard;
    s_->params.standardPeak = 2;
    s_->params.standardA = 10;
    s_->params.standardB = 2;
    PeakTableBuild(*s_, prompts_);
    EXPECT_EQ(ReadComment(FsPath(s_->currentFileName)), "Проба Cst= 10.000/  2.000"_cp);
    // S % against the standard peak 2 (area 3000): 5000 / 3000 x 100.
    const auto lines = ReadLines(dir_ / "tabl.txt");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(ReadPeakRow(lines[4]).sPercent, 166.67);
    EXPECT_EQ(ReadPeakRow(lines[5]).sPercent, 100.0);
}

TEST_F(Build, SeriesAppendsEachTableAndEndsWithTheSummary) {
    const fs::path a = WriteFile("H1a.hrm");
    const fs::path b = WriteFile("H2a.hrm", {{20, 40, 'M'}});
    Open({b, a});  // the batch list takes the chosen files in reverse
    ASSERT_EQ(s_->currentFileName, CpName(a));
    s_->peaks[1].substance = "Бензол"_cp;  // chosen by hand in the first file
    PeakTableBuild(*s_, prompts_);

    EXPECT_EQ(s_->currentFileName, CpName(b));
    EXPECT_EQ(s_->viewMode, ViewMode::Viewing);
    ASSERT_EQ(s_->peaks.markCount, 1);
    EXPECT_EQ(s_->peaks[1].substance, "?");  // names never carry over
    EXPECT_TRUE(hooks_.built.empty());
    const std::string arcAfterFirst = FileBytes(dir_ / "arc.txt");
    EXPECT_EQ(
        arcAfterFirst,
        kDashes + "\r\n" + kHeader + "\r\n" + kDashes + "\r\n" +
            "  1    0.03     2.384    1.2     1.0     1.490   62.50     0.000    Бензол\r\n"_cp +
            kRow2 + "\r\n");

    PeakTableBuild(*s_, prompts_);
    EXPECT_EQ(FileBytes(dir_ / "arc.txt"),
              arcAfterFirst +
                  "  1    0.03     2.384    1.2     1.0     1.490  100.00        -     ?\r\n");
    EXPECT_EQ(hooks_.built, std::vector<bool>{true});
    EXPECT_EQ(s_->helpContext, 18);
    EXPECT_EQ(s_->batchCount, 1);  // the series has ended

    const GridModel summary = SummaryTable(*s_);
    ASSERT_EQ(summary.rows.size(), 4u);
    EXPECT_EQ(summary.rows[1][0], "  1");
    EXPECT_EQ(summary.rows[2][0], "  2");
    EXPECT_EQ(summary.rows[3][0], "  1");
    EXPECT_EQ(summary.rows[1][9], "Расчет"_cp);
    EXPECT_EQ(summary.rows[3][9], "-");
}

TEST_F(Build, NoPeaksAndAFullTableBothGiveCompleteFiles) {
    Open({WriteFile("H1a.hrm", {})});
    s_->peaks.markCount = 0;
    PeakTableBuild(*s_, prompts_);
    EXPECT_EQ(ReadLines(dir_ / "tabl.txt").size(), 4u);
    EXPECT_EQ(ReadLines(dir_ / "SPACE" / "pics").size(), 1u);

    // 255 peaks of three points each, on a signal of 1100 points.
    auto& t = s_->peaks;
    s_->pointCount = 1100;
    for (int p = 1; p <= 1100; ++p)
        s_->workSignal[p] = static_cast<std::int16_t>(p % 4 == 2 ? 40 : 0);
    t.markCount = 255;
    for (int i = 1; i <= 255; ++i) {
        t[i].start = static_cast<std::uint16_t>(4 * i - 3);
        t[i].end = static_cast<std::uint16_t>(4 * i - 1);
        t[i].kind = 'M';
    }
    s_->viewMode = ViewMode::Viewing;
    ExtremumStep(*s_);
    PeakTableBuild(*s_, prompts_);
    const auto lines = ReadLines(dir_ / "tabl.txt");
    ASSERT_EQ(lines.size(), 259u);
    EXPECT_EQ(lines.back().substr(0, 3), "255");
    EXPECT_EQ(ReadPeakRow(lines.back()).sPercent, 0.39);  // 100 / 255
    // The new record replaced the old one of the same conditions.
    EXPECT_EQ(ReadLines(dir_ / "SPACE" / "pics").size(), 256u);
}

TEST_F(Build, DetectionStoppedAtTheTablesRoomIsSaidAgainAtTheBuild) {
    // 300 triangles of 10 points up and 10 down, 40 points apart: detection
    // has room for 255 of them.
    Hrm hrm;
    for (int p = 1; p <= 50 + 40 * 300; ++p) {
        const int q = (p - 50) % 40;
        hrm.samples.push_back(
            static_cast<std::int16_t>(p < 50 || q > 20 ? 0 : 100 * (q <= 10 ? q : 20 - q)));
    }
    hrm.finalWord = 62;
    s_->params.markingMethod = MarkingMethod::Auto;
    s_->params.upMin = 0.1;
    s_->markingLimitNote = "left from an earlier file";
    Open({folder_.PutHrm(dir_ / "DATA" / "ser1" / "H1a.hrm", hrm)});
    ASSERT_EQ(s_->peaks.markCount, 255);
    const std::string prefix = "Найдено больше 255 пиков: разметка остановлена на "_cp;
    auto warnings = [&] {
        std::vector<std::string> texts;
        for (const auto& said : prompts_.said)
            if (said.kind == 'W' && said.text.rfind(prefix, 0) == 0) texts.push_back(said.text);
        return texts;
    };
    ASSERT_EQ(warnings().size(), 1u);
    PeakTableBuild(*s_, prompts_);
    ASSERT_EQ(warnings().size(), 2u);
    EXPECT_EQ(warnings()[1], warnings()[0]);
    EXPECT_EQ(ReadLines(dir_ / "tabl.txt").size(), 259u);

    // Another file with room for its peaks: nothing is said at its build.
    Open({WriteFile("H2a.hrm")});
    PeakTableBuild(*s_, prompts_);
    EXPECT_EQ(warnings().size(), 2u);
}

}  // namespace
}  // namespace ks
