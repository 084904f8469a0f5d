/*
 * Checks IdentifySubstances, which names the marked peaks of a chromatogram from the entries of a
 * calibration file. The fixture keeps one WorkState and builds from it the key line that heads a
 * calibration block; tests add peaks to that state, write SPACE/gaz1.grd and then make the call.
 * Results are read back from the peaks, from the messages collected in prompts_ and from the files
 * stt.dat and grad.dat. The calibration has to be on disk before the call, and the key has to be
 * rebuilt when a field that enters it changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "quant/identification.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

struct Slot {
    int time;
    std::string name;
};

// One chromatogram of one second a point with narrow triangular peaks, and an
// active calibration "gaz1" in a temporary settings folder.
class Identification : public ::testing::Test {
  protected:
    void SetUp() override {
        s_.programFolder = root_;
        s_.activeCalibrationName = "gaz1";
        s_.samplingFrequency = 10;
        s_.decimationWidth = 10;
        s_.pointCount = 2000;
        s_.viewMode = ViewMode::Viewing;
        s_.header.detectorIndex = 1;
        s_.header.wordTexts = {"   1", "   0", "   0", "   0", "   0", "   0", "   0"};
        s_.params.criterion = IdentCriterion::AbsoluteTime;
        // Has to come last, since the key is made from the state filled in above.
        key_ = BuildCalibrationHeader(s_);
    }

    // Peaks are numbered from 1. With height 100 an apex of 300 gives marks 298..302 and samples
    // 50, 100, 50 at 299..301. The apex is not stored in the peak, so identification has to find
    // it in the signal. Apexes must be at least 3 points apart or the triangles overwrite each
    // other: 96 and 99 just fit, although their marks overlap.
    void AddPeak(int apex, int height = 100) {
        const int i = ++s_.peaks.markCount;
        s_.peaks[i].start = static_cast<std::uint16_t>(apex - 2);
        s_.peaks[i].end = static_cast<std::uint16_t>(apex + 2);
        s_.peaks[i].kind = 'M';
        for (int d = -1; d <= 1; ++d)
            s_.workSignal[apex + d] = static_cast<std::int16_t>(d == 0 ? height : height / 2);
    }
    void AddPeaks(const std::vector<int>& apexes) {
        for (int a : apexes) AddPeak(a);
    }
    // The name follows the last number with no separator; 47 characters come before it as long as
    // the time fits in 5.
    static std::string Entry(int time, const std::string& name) {
        return RightAlign(IntText(time), 5) + " 1.00000000E+0003 1.00000000E+0000 1  0.00" + name;
    }
    // The calibration: lines as given, then the closing "#".
    void PutCalibration(const std::vector<std::string>& lines) const {
        std::vector<std::string> all = lines;
        all.push_back("#");
        folder_.PutLines("SPACE/gaz1.grd", all);
    }
    // Heads the entries with the key of the current conditions, which makes this the active block;
    // an empty list gives a block without entries.
    void PutBlock(const std::vector<Slot>& slots) const {
        std::vector<std::string> lines{key_};
        for (const auto& sl : slots) lines.push_back(Entry(sl.time, sl.name));
        PutCalibration(lines);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (int i = 1; i <= s_.peaks.markCount; ++i) n.push_back(s_.peaks[i].substance);
        return n;
    }
    std::vector<std::string> Grad() const { return ReadLines(root_ / "SPACE" / "grad.dat"); }

    ks::ProgramFolder folder_{"ks_ident"};
    // Initialised from folder_, so it has to stay declared after it.
    const std::filesystem::path root_ = folder_.Root();
    WorkState s_;
    std::string key_;
    ScriptedPrompts prompts_;
};

TEST_F(Identification, AbsoluteTimeRules) {
    const struct {
        const char* what;
        std::vector<int> peaks;
        std::vector<Slot> slots;
        // Percent of the peak's time, not of the slot's: 2 % of 600 s is 12 s, so a slot 12 s away
        // is refused, while 2 % of 612 s would be 12.24 s and let it in. At 700 s the limit is 14
        // s and the slot at 711 s passes.
        double tolerance;
        std::vector<std::string> names;
    } cases[] = {
        {"no tolerance names nothing", {300}, {{300, "A"}}, 0, {"?"}},
        {"nearest slot of one substance, then taken",
         {306, 312},
         {{300, "A"}, {310, "A"}},
         5,
         {"A", "?"}},
        {"equal distances: the later slot", {105}, {{100, "A"}, {110, "B"}}, 10, {"B"}},
        {"the earlier peak has the first claim", {96, 99}, {{100, "A"}}, 10, {"A", "?"}},
        {"nearer slot wins over file order", {200}, {{195, "A"}, {201, "B"}, {206, "C"}}, 5, {"B"}},
        {"the tolerance is strict: 12 s at 600 s and 2 %",
         {600, 700},
         {{612, "A"}, {711, "B"}},
         2,
         {"?", "B"}},
        {"no slot at all", {300}, {}, 5, {"?"}},
    };
    for (const auto& c : cases) {
        // Samples of the previous case would otherwise stay in the signal. The names are not
        // cleared here, so a "?" expected where the case before left "B" also shows that old names
        // are dropped.
        s_.peaks.markCount = 0;
        s_.workSignal.fill(0);
        AddPeaks(c.peaks);
        s_.params.tolerance = c.tolerance;
        PutBlock(c.slots);
        IdentifySubstances(s_, prompts_);
        EXPECT_EQ(Names(), c.names) << c.what;
    }
    EXPECT_TRUE(prompts_.said.empty());
}

TEST_F(Identification, NamesKeptAfterTheTableBlockLaterPeaks) {
    // Once the table is built, names stand: a hand-chosen name on peak 1 keeps
    // peak 2 from taking that substance, and an unmatched peak keeps its name.
    AddPeaks({100, 200, 500});
    s_.viewMode = ViewMode::TableBuilt;
    s_.peaks[1].substance = "A";
    s_.peaks[2].substance = "?";
    s_.peaks[3].substance = "X";
    // 5 % of 200 s allows 10 s and the slot lies exactly on peak 2, so by time alone that peak
    // would be named "A".
    s_.params.tolerance = 5;
    PutBlock({{200, "A"}});
    IdentifySubstances(s_, prompts_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "?", "X"}));
}

TEST_F(Identification, EightyCyclicSlotsButEveryLineInTheResponseTable) {
    std::vector<Slot> slots;
    for (int k = 1; k <= 100; ++k) slots.push_back({10 * k, "S" + std::to_string(k)});
    PutBlock(slots);
    // Entry 15 (150 s) was overwritten by entry 95; 25 and 95 are in slots.
    AddPeaks({150, 250, 950});
    // At 950 s this allows 9.5 s, less than the 10 s between entries, so a peak whose own entry is
    // gone cannot take a neighbour's name.
    s_.params.tolerance = 1;
    IdentifySubstances(s_, prompts_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"?", "S25", "S95"}));
    EXPECT_EQ(Grad().size(), 100u);

    IdentificationTable t;
    // Entry k goes to slot (k - 1) mod 80 + 1: the 81st replaces S1 in slot 1 and the count stays
    // at 80. In the same way entry 95 lands in slot 15.
    for (int k = 1; k <= 81; ++k) t.Add("S" + std::to_string(k), k);
    EXPECT_EQ(t.Count(), 80);
    EXPECT_EQ(t.name[1], "S81");
    EXPECT_EQ(t.name[2], "S2");
}

TEST_F(Identification, RelativeTime) {
    s_.params.criterion = IdentCriterion::RelativeTime;
    s_.params.referenceSubstance = "R";
    s_.params.referencePeak = 2;
    s_.params.tolerance = 1;
    // Times are compared as ratios to the reference: peak 3 stands at 600 / 400 = 1.5 and so does
    // entry B. Taken from 380, B would be at 1.579, more than 1 % away. Peak 1 at 0.25 has no
    // entry near it, A being at 0.5.
    AddPeaks({100, 400, 600});
    // tRef is the last reference entry's time, truncated: 400, not 380.
    PutCalibration({key_, Entry(380, "R"), Entry(200, "A"), Entry(400, "R"), Entry(600, "B")});
    IdentifySubstances(s_, prompts_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"?", "R", "B"}));
    EXPECT_TRUE(prompts_.said.empty());
}

TEST_F(Identification, RelativeTimeRefusals) {
    const struct {
        const char* what;
        std::string reference;
        int referencePeak;
        const char* message;
    } cases[] = {
        {"no reference substance", "Q", 1, "Нет указанного вещества"},
        {"reference peak beyond the marking", "R", 5, "Неверен номер опорного пика"},
    };
    for (const auto& c : cases) {
        // Both cases use the same apexes, so each pass writes the same samples again and the
        // signal needs no clearing.
        s_.peaks.markCount = 0;
        AddPeaks({100, 200, 300, 400});
        s_.peaks[1].clipped = true;  // must stay as it was
        s_.params.criterion = IdentCriterion::RelativeTime;
        s_.params.referenceSubstance = c.reference;
        s_.params.referencePeak = c.referencePeak;
        s_.params.tolerance = 5;
        PutBlock({{200, "R"}, {100, "A"}});
        // Messages pile up over the passes, and each pass must find exactly one.
        prompts_.said.clear();
        IdentifySubstances(s_, prompts_);
        ASSERT_EQ(prompts_.said.size(), 1u) << c.what;
        EXPECT_EQ(prompts_.said[0].kind, 'I');
        EXPECT_EQ(prompts_.said[0].text, Cp1251(c.message));
        EXPECT_EQ(Names(), (std::vector<std::string>(4, "?"))) << c.what;
        // A height of 100 would clear this flag if the clipping check ran, so a flag still set
        // shows that the refusal comes before it.
        EXPECT_TRUE(s_.peaks[1].clipped) << c.what;
        // The files are written before the refusal.
        EXPECT_EQ(Grad().size(), 2u) << c.what;
    }
}

TEST_F(Identification, ClippedBeyond32000) {
    const struct {
        int height;
        bool clipped;
    } cases[] = {{32000, false}, {32001, true}, {-32000, false}, {-32001, true}, {100, false}};
    for (const auto& c : cases) AddPeak(100 * (s_.peaks.markCount + 1), c.height);
    // Every flag starts out wrong, so the check has to both set and clear. The limit itself is
    // still in range: 32000 and -32000 are not clipped, one unit further is.
    for (int i = 1; i <= 5; ++i) s_.peaks[i].clipped = !cases[i - 1].clipped;
    // The flags must come out right even when the calibration has no entries.
    PutBlock({});
    IdentifySubstances(s_, prompts_);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(s_.peaks[i].clipped, cases[i - 1].clipped) << cases[i - 1].height;
}

TEST_F(Identification, ConditionsLineAndResponseTable) {
    s_.scaleFactor = 2.0;  // the chromatogram's own scale does not enter r'
    // The scale is part of the key line, so the key from SetUp no longer fits.
    key_ = BuildCalibrationHeader(s_);
    // The first 48 characters are the same, but the scale is 4 instead of 2. The block still
    // counts as active, so the scale takes no part in the match.
    const std::string block2 = key_.substr(0, 48) + " 4.0E+0000 4 0    1";
    // One changed character in the conditions makes the block foreign: its entry at 320 s must not
    // reach grad.dat, and reading must go on to the block behind it.
    const std::string other = "# 9" + key_.substr(3);
    // The entry whose name ends in "-" is left out of the response table as well.
    PutCalibration({
        key_,
        "  300 1.23456789E+0003 5.00000000E+0000 1  0.00" + "Метан"_cp,
        "  310 1.00000000E+0003 1.00000000E+0000 1  0.00Off-",
        other,
        "  320 1.00000000E+0003 1.00000000E+0000 1  0.00Inactive",
        block2,
        "  330 1.00000000E+0003 2.00000000E+0000 1  0.00B",
    });
    AddPeak(300);
    s_.params.tolerance = 1;
    IdentifySubstances(s_, prompts_);

    EXPECT_EQ(ReadBytes(root_ / "SPACE" / "stt.dat"), key_ + "\r\n");
    // Responses per unit of each block's own scale: 1234.56789 / 2 x 10 / 64
    // and 1000 / 4 x 10 / 64, worked out separately.
    EXPECT_EQ(Grad(), (std::vector<std::string>{
                          "  300 9.64506164062500E+0001 5.00000000E+0000 1  0.00" + "Метан"_cp,
                          "  330 3.90625000000000E+0001 2.00000000E+0000 1  0.00B",
                      }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Метан"_cp}));
}

TEST_F(Identification, NoActiveBlock) {
    // The entry fits the peak exactly in time, but its block has other conditions. That is no
    // error: the response table comes out empty, the peak gets "?" and the clipping check still
    // runs, 32500 being above 32000.
    PutCalibration({"# 9" + key_.substr(3), Entry(300, "A")});
    AddPeak(300, 32500);
    s_.params.tolerance = 5;
    IdentifySubstances(s_, prompts_);
    EXPECT_TRUE(Grad().empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"?"}));
    EXPECT_TRUE(s_.peaks[1].clipped);
}

TEST_F(Identification, MissingOrShortCalibration) {
    // The old content shows whether a failed call touches the table: stt.dat is already written
    // when the missing calibration is noticed, while grad.dat stays as it was.
    folder_.Put("SPACE/grad.dat", "old\r\n");
    AddPeak(300);
    EXPECT_THROW(IdentifySubstances(s_, prompts_), IoError);
    EXPECT_EQ(ReadBytes(root_ / "SPACE" / "stt.dat"), key_ + "\r\n");
    EXPECT_EQ(Grad(), std::vector<std::string>{"old"});

    // A single "#" with no line end is too short for a calibration and fails in the same way as a
    // missing file.
    folder_.Put("SPACE/gaz1.grd", "#");
    EXPECT_THROW(IdentifySubstances(s_, prompts_), IoError);
}

}  // namespace
}  // namespace ks
