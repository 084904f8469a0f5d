/*
 * Checks the path of a synthetic chromatogram: a model of peaks is stored as text lines, shown and
 * edited as table rows or plot rectangles, computed into a curve of 16-bit points, and written as
 * a recording that the ordinary loader can read back. Times are in minutes, widths and the length
 * in seconds, and the point period in milliseconds. The writing tests share a small program folder
 * whose settings files feed the header. With no noise the recording repeats the curve exactly, so
 * most of its checks can be exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/io_error.h"
#include "core/prompts.h"
#include "model/chromatogram_model.h"
#include "support/program_folder.h"

namespace ks {
namespace {

// Peaks are given as time, width, asymmetry and height, in order of time. The third is wide enough
// to count as baseline drift, and the zero noise lets written samples be compared with the curve
// exactly. 600 s at 250 ms makes 2400 points.
ChromatogramModel TenMinutes() {
    ChromatogramModel m;
    m.length = 600;
    m.pointPeriod = 250;
    m.text = "Смесь"_cp;
    m.noise = 0;
    m.peaks = {{1.0, 12, 1, 10}, {5.0, 30, 3, 20}, {9.0, 150, 1, 1}};
    return m;
}

// A peak is stored as four lines: its time, its left and right widths as fractions of the length,
// and its height. Asymmetry is right over left, so a width of 12 s with A = 3 splits into 12 / (1
// + 3) = 3 s and 9 s; reading adds them up to 12 and divides them back to 3.
TEST(ChromatogramModel, FileLinesAndTheirReading) {
    ChromatogramModel m;
    m.length = 600;
    m.pointPeriod = 250;
    m.text = "Проба 1"_cp;
    m.noise = 0.5;
    m.peaks = {{2.0, 12, 3, 40}};  // L = 3 s, R = 9 s
    const std::vector<std::string> lines = {
        "600",
        "250",
        "Проба 1"_cp,
        " 5.00000000000000E-0001",
        " 2.00000000000000E-0001",  // 2 min x 60 / 600
        " 5.00000000000000E-0003",  // 3 / 600
        " 1.50000000000000E-0002",  // 9 / 600
        " 4.00000000000000E+0001",
    };
    EXPECT_EQ(ModelFileLines(m), lines);
    const ChromatogramModel back = ParseModelLines(lines);
    EXPECT_EQ(back.length, 600);
    EXPECT_EQ(back.pointPeriod, 250);
    EXPECT_EQ(back.text, m.text);
    EXPECT_DOUBLE_EQ(back.noise, 0.5);
    ASSERT_EQ(back.peaks.size(), 1u);
    EXPECT_NEAR(back.peaks[0].time, 2.0, 1e-12);
    EXPECT_NEAR(back.peaks[0].width, 12, 1e-12);
    EXPECT_NEAR(back.peaks[0].asymmetry, 3, 1e-12);
    EXPECT_DOUBLE_EQ(back.peaks[0].height, 40);
}

// Missing header lines read as 0, and a peak needs its full group of four lines, so three leftover
// lines make none. Words count as 0 but still complete a group.
TEST(ChromatogramModel, ReadingDamagedFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int length;
        std::size_t peaks;
    };
    std::vector<std::string> many = {"60", "250", "", "0"};
    // 300 full groups, of which the reader keeps the first 255.
    for (int k = 0; k < 300 * 4; ++k) many.push_back("0.1");
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"header only", {"600", "250", "t", "1"}, 600, 0},
        {"a group cut short", {"600", "250", "t", "1", "0.1", "0.01", "0.01"}, 600, 0},
        {"words for numbers", {"abc", "250", "t", "x", "a", "b", "c", "d"}, 0, 1},
        {"more than 255 peaks", many, 60, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChromatogramModel m = ParseModelLines(c.lines);
        EXPECT_EQ(m.length, c.length);
        EXPECT_EQ(m.peaks.size(), c.peaks);
        // The group of words has both widths 0, where right over left would be 0 / 0; the
        // asymmetry still has to come out finite.
        for (const ModelPeak& p : m.peaks) EXPECT_TRUE(std::isfinite(p.asymmetry));
    }
}

// Samples come 16 times a second, one every 62.5 ms, and a point is a whole number of them, at
// least one. A period of 100 ms is 1.6 samples, which becomes 2 and so 125 ms; 10 and 0 both end
// at a single sample, given as 62.
TEST(ChromatogramModel, PointPeriodFollowsTheSampleRate) {
    struct Case {
        int period, samples, fitted;
    };
    const Case cases[] = {{250, 4, 250}, {100, 2, 125}, {10, 1, 62}, {1000, 16, 1000}, {0, 1, 62}};
    for (const Case& c : cases) {
        EXPECT_EQ(SamplesPerPoint(c.period), c.samples) << c.period;
        EXPECT_EQ(FittedPointPeriod(c.period), c.fitted) << c.period;
    }
    EXPECT_EQ(ModelPointCount(TenMinutes()), 2400);
}

TEST(ChromatogramModel, APeakSpansFourOfItsWidthsEachSide) {
    ChromatogramModel m;
    m.length = 600;
    m.peaks = {{1.0, 12, 1, 10}};  // apex at point 240, sL = sR = 7.2 points
    const auto v = ModelCurve(m);
    // One more than the 2400 points, because points are numbered from 1 and index 0 is not part of
    // the written recording.
    ASSERT_EQ(v.size(), 2401u);
    EXPECT_EQ(v[240], 2097);  // rnd(10 x 0.001 / 0.15625 x 32768 = 2097.152)
    EXPECT_EQ(v[212], std::lround(2097.152 * std::exp(-28.0 * 28 / (2 * 7.2 * 7.2))));
    // 29 points from the apex the bell is still about 0.63 and would round to 1, so this 0 shows
    // the limit of 4 x 7.2 = 28.8 points and not rounding.
    EXPECT_EQ(v[211], 0);
    EXPECT_EQ(v[229], std::lround(2097.152 * std::exp(-11.0 * 11 / (2 * 7.2 * 7.2))));
    EXPECT_EQ(v[268], v[212]);
    EXPECT_EQ(v[269], 0);
    // An asymmetric peak: A = 3 puts a quarter of the width on the left.
    m.peaks = {{1.0, 12, 3, 10}};  // sL = 3.6, sR = 10.8
    const auto a = ModelCurve(m);
    EXPECT_EQ(a[240 - 3], std::lround(2097.152 * std::exp(-9 / (2 * 3.6 * 3.6))));
    EXPECT_EQ(a[240 + 3], std::lround(2097.152 * std::exp(-9 / (2 * 10.8 * 10.8))));
    // 44 points away the value is about 0.52 and rounds to 1; at 45 it is about 0.36 and is 0 by
    // rounding alone.
    EXPECT_EQ(a[240 + 44], std::lround(2097.152 * std::exp(-44.0 * 44 / (2 * 10.8 * 10.8))));
    EXPECT_EQ(a[240 + 45], 0);
}

TEST(ChromatogramModel, SumsAreLimitedToSixteenBits) {
    ChromatogramModel m;
    m.length = 60;
    // Both apexes fall on point 120 (30 s at four points a second). Their sum of about 50332 would
    // turn negative in a 16-bit word; it is held at 32767 instead.
    m.peaks = {{0.5, 6, 1, 120}, {0.5, 6, 1, 120}};  // 25166 each
    const auto v = ModelCurve(m);
    EXPECT_EQ(v[120], 32767);
}

TEST(ChromatogramModel, TableRows) {
    const ChromatogramModel m = TenMinutes();
    // Table rows are numbered from 1, so row 1 shows peaks[0]. Values have three decimals, and the
    // peaks used here survive the trip through text unchanged.
    EXPECT_EQ(ModelTableRow(m, 1),
              (ModelRow{"     1", "       1.000", "      12.000", "       1.000", "      10.000"}));
    // 150 s is more than a fifth of 600 s: a baseline drift.
    EXPECT_EQ(ModelTableRow(m, 3)[0], "     3 База"_cp);
    EXPECT_EQ(ModelPeakOfCells(ModelTableRow(m, 2)), m.peaks[1]);
    EXPECT_EQ(ModelHeadings()[3], " Ассиметрия"_cp);
}

// Each case replaces row 2 and adds a fourth row that is bad as well. A broken row 2 has to win
// over row 4, and when row 2 is whole (written as 0 in the table) the answer is 4.
TEST(ChromatogramModel, TheFirstBadRowStopsTheOperation) {
    struct Case {
        const char* name;
        ModelPeak changed;
        int row;
    };
    const Case cases[] = {
        {"whole", {1, 12, 1, 10}, 0},    {"no time", {0, 12, 1, 10}, 2},
        {"no width", {1, 0, 1, 10}, 2},  {"no asymmetry", {1, 12, 0, 10}, 2},
        {"no height", {1, 12, 1, 0}, 2},
    };
    for (const Case& c : cases) {
        ChromatogramModel m = TenMinutes();
        m.peaks[1] = c.changed;
        m.peaks.push_back({2, 0, 0, 0});
        EXPECT_EQ(FirstBadRow(m), c.row == 0 ? 4 : c.row) << c.name;
    }
    EXPECT_EQ(BadRowMessage(12), "Исправьте строку 12 таблицы"_cp);
}

// The new length is given in minutes, so 20 doubles the 600 s. Times and widths double with it and
// keep their place in the curve; asymmetry is a ratio and height is not a time, so both stay.
TEST(ChromatogramModel, LengthChangeScalesTimesAndWidths) {
    ChromatogramModel m = TenMinutes();
    ChangeLength(m, 20);
    EXPECT_EQ(m.length, 1200);
    EXPECT_DOUBLE_EQ(m.peaks[1].time, 10.0);
    EXPECT_DOUBLE_EQ(m.peaks[1].width, 60);
    EXPECT_DOUBLE_EQ(m.peaks[1].asymmetry, 3);
    EXPECT_DOUBLE_EQ(m.peaks[1].height, 20);
    EXPECT_EQ(LengthText(m), " 20.000");
    EXPECT_EQ(NoiseText(m), "    0.0");
}

TEST(ChromatogramModel, DeletingAndInsertingInTheCurve) {
    ChromatogramModel m = TenMinutes();
    ModelPlot plot = ModelPlotFor(640, 400, 2, 0);
    // A rectangle from the middle of the plot, 20 pixels wide and 50 high.
    const int mid = (plot.left + plot.right) / 2;
    // The rectangle's middle gives the time, its width the share of 600 s it covers, and its
    // height is divided by the magnification 2: 50 x 0.15625 x 5 / 2 = 19.53. A rectangle has
    // equal halves, hence the asymmetry of 1.
    const ModelPeak p = plot.PeakOfRectangle(m, mid - 10, plot.zeroY, mid + 10, plot.zeroY - 50);
    EXPECT_DOUBLE_EQ(p.time, 5.0 + 0.0 * (plot.right - plot.left));
    EXPECT_DOUBLE_EQ(p.width, 20.0 / (plot.right - plot.left) * 600);
    EXPECT_DOUBLE_EQ(p.asymmetry, 1);
    EXPECT_DOUBLE_EQ(p.height, 50 * 0.15625 * 5 / 2);
    ASSERT_TRUE(InsertModelPeak(m, p));
    ASSERT_EQ(m.peaks.size(), 4u);
    EXPECT_EQ(m.peaks[1].time, 5.0);  // before the first later peak: after the equal one
    EXPECT_EQ(m.peaks[2], p);
    // The nearest in time, the first of equals.
    ASSERT_TRUE(DeleteNearestPeak(m, 5.1));
    EXPECT_EQ(m.peaks.size(), 3u);
    EXPECT_EQ(m.peaks[1], p);
    // From 8 the peak at 9.0 is 1 minute away and the one at 5.0 is 3, so the last peak goes.
    ASSERT_TRUE(DeleteNearestPeak(m, 8));
    EXPECT_EQ(m.peaks.back().time, 5.0);
    ASSERT_TRUE(DuplicateModelRow(m, 1));
    EXPECT_EQ(m.peaks[0], m.peaks[1]);
    // 256 and 0.5 are the ends of the range: a further step leaves the value as it is.
    EXPECT_EQ(DoubledMagnification(256), 256);
    EXPECT_EQ(HalvedMagnification(0.5), 0.5);
}

struct WriterFolder {
    ProgramFolder folder;
    WorkState state;
    WriterFolder() {
        state.programFolder = folder.Root();
        std::vector<std::string> regim(30);
        for (int k = 1; k <= 30; ++k) regim[k - 1] = std::to_string(100 + k);
        folder.PutLines("SPACE/regim.dat", regim);
        std::vector<std::string> rsv(18, "0");
        rsv[13] = "2.5";
        rsv[17] = "MODEL";
        folder.PutLines("SPACE/rsv.dat", rsv);
        folder.Series("MODEL");
    }
};

TEST(ChromatogramModel, WrittenChromatogram) {
    WriterFolder w;
    // Even an empty file takes its number, so the new recording becomes H8A.
    w.folder.Put("DATA/MODEL/H7A.HRM", "");
    const ModelSettings settings = ReadModelSettings(w.state);
    EXPECT_EQ(settings.seriesFolder, "MODEL");
    const ChromatogramModel m = TenMinutes();
    const fs::path file = WriteModelChromatogram(w.state, m, settings, "MODEL", 1);
    EXPECT_EQ(file.filename(), "H8A.HRM");
    // 600 s at 16 samples a second give 9600 words, with 20 for the header, 6 for the letters of
    // the comment and 1 for the point period at the end.
    EXPECT_EQ(fs::file_size(file), 2u * (20 + 9600 + 6 + 1));
    const ChromatogramRecord r = ReadChromatogramRecord(file);
    // The header from "regim.dat" lines 1, 5, 7, 9, 11, 17, 19, 21, 25, 29, 13, 15.
    const std::array<std::int16_t, 20> header = {16, 101, 105, 107, 109, 111, 117, 119, 121, 916,
                                                 1,  125, 129, 4,   6,   113, 115, 0,   0,   0};
    EXPECT_EQ(r.header, header);  // 1000 x ln 2.5 = 916.29
    EXPECT_EQ(CommentText(r.comment), "Модель"_cp);
    EXPECT_TRUE(r.marks.empty());
    EXPECT_EQ(r.finalWord, 250);
    // No noise: four samples of every model point as it stands.
    const auto curve = ModelCurve(m);
    ASSERT_EQ(r.samples.size(), 9600u);
    for (std::size_t k = 0; k < r.samples.size(); ++k)
        ASSERT_EQ(r.samples[k], curve[k / 4 + 1]) << k;
    // Sample 956 is the first of point 240, the apex of the peak at 1 minute.
    EXPECT_EQ(r.samples[239 * 4], 2097);
}

// The third argument is the seed: equal seeds repeat the samples, another one changes them.
TEST(ChromatogramModel, NoiseComesFromTheSeededGenerator) {
    WriterFolder w;
    const ModelSettings settings = ReadModelSettings(w.state);
    ChromatogramModel m = TenMinutes();
    m.noise = 1;  // 1 / 0.15625 x 0.001 x 32768 = 209.7: 210 units
    const auto curve = ModelCurve(m);
    const ChromatogramRecord a = ModelChromatogram(m, settings, 7);
    const ChromatogramRecord b = ModelChromatogram(m, settings, 7);
    const ChromatogramRecord c = ModelChromatogram(m, settings, 8);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, c.samples);
    int largest = 0;
    for (std::size_t k = 0; k < a.samples.size(); ++k) {
        // Noise is drawn for each sample and only added, from 0 up to but not including 210. A
        // largest value above 200 among 9600 samples shows that nearly the whole range is used.
        const int added = a.samples[k] - curve[k / 4 + 1];
        ASSERT_GE(added, 0);
        ASSERT_LT(added, 210);
        largest = std::max(largest, added);
    }
    EXPECT_GT(largest, 200);
}

TEST(ChromatogramModel, WrittenModelLoadsBackPointForPoint) {
    WriterFolder w;
    const ChromatogramModel m = TenMinutes();
    const fs::path file =
        WriteModelChromatogram(w.state, m, ReadModelSettings(w.state), "MODEL", 1);
    w.state.currentFileName = CpName(file);
    // The filter constant matches the model's point period, so the loader joins four samples to a
    // point. The four are equal without noise, and each loaded point is the model's own.
    w.state.params.filterTimeConstant = 250;
    SilentPrompts prompts;
    ASSERT_TRUE(ReadChromatogram(w.state, prompts));
    EXPECT_EQ(w.state.decimationWidth, 4);
    EXPECT_EQ(w.state.pointCount, 2400);
    const auto curve = ModelCurve(m);
    // Less the value of point 8, as every load takes it off.
    for (int p = 1; p <= 2400; ++p) ASSERT_EQ(w.state.workSignal[p], curve[p] - curve[8]) << p;
}

TEST(ChromatogramModel, WriterSettingsAndFolders) {
    WriterFolder w;
    EXPECT_EQ(SeriesFolderShown(w.state, "MODEL"), "MODEL");
    EXPECT_EQ(SeriesFolderShown(w.state, "NONE"), "NONE!!!");
    // SPACE exists on disk, since the settings files are in it, so the mark here is not for a
    // missing folder: a name that leads out of DATA is marked too.
    EXPECT_EQ(SeriesFolderShown(w.state, "../SPACE"), "../SPACE!!!");
    w.folder.Put("DATA/list.txt", "");
    w.folder.Put("DATA/NOEXT", "");
    auto choices = SeriesFolderChoices(w.state);
    // The order of the choices is not part of what is checked, so they are sorted first.
    // "list.txt" is left out, while NOEXT, a plain file without an extension, is offered; writing
    // into it then fails.
    std::sort(choices.begin(), choices.end());
    EXPECT_EQ(choices, (std::vector<std::string>{"MODEL", "NOEXT"}));
    EXPECT_THROW(
        WriteModelChromatogram(w.state, TenMinutes(), ReadModelSettings(w.state), "NOEXT", 1),
        IoError);
    fs::remove(w.folder.Space() / "regim.dat");
    EXPECT_THROW(ReadModelSettings(w.state), IoError);
}

TEST(ChromatogramModel, LastModelName) {
    WriterFolder w;
    // Before anything is saved the name reads as empty and no error is raised.
    EXPECT_EQ(ReadLastModelName(w.state), "");
    WriteLastModelName(w.state, "смесь.mod"_cp);
    EXPECT_EQ(w.folder.Read("SPACE/modl.dat"), "смесь.mod\r\n"_cp);
    EXPECT_EQ(ReadLastModelName(w.state), "смесь.mod"_cp);
    // The modification factors keep their own file.
    EXPECT_FALSE(fs::exists(w.folder.Space() / "mod.dat"));
    // The extension is added only when the name has none of its own, and one in capitals is kept
    // as typed.
    EXPECT_EQ(ModelFileName("a"), "a.mod");
    EXPECT_EQ(ModelFileName("b.MOD"), "b.MOD");
}

}  // namespace
}  // namespace ks
