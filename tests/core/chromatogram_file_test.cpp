/*
 * Checks how a chromatogram file of 16-bit words is laid out, loaded and rewritten. A file holds
 * 20 header words, the samples, the comment at one word a character, three words a mark and one
 * final word, and the parts after the samples are located by counting back from the end. Most
 * fixture tests build an image with Chrom, write it with an old date, run one operation through
 * state_ and compare words, date and prompts. Loading fills state_ and reports bad content through
 * prompts_, while rewrites work on the file named in state_ and throw IoError.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <functional>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "support/program_folder.h"
#include "support/counting_hooks.h"

namespace ks {
namespace {

namespace fs = std::filesystem;
using Chrom = Hrm;
using Signal = std::array<std::int16_t, kMaxPoints + 1>;

// Gives a test its own series folder, a state and prompts that record what was said. State and
// prompts last for the whole test, so tests that loop over cases reset the fields they check.
class ChromatogramFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state_ = std::make_unique<WorkState>();
        // 16 x 62 / 1000 is 0.992, which rounds to a width of 1: one sample makes one point unless
        // a test sets another Tf.
        state_->params.filterTimeConstant = 62;  // width 1 at 16 Hz
    }

    // Writes the file with an old modification time, as an analysis has.
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path p = folder_.Put(dir_ / name, bytes);
        // 400 days back, so that a rewrite which stamps the file with the present time shows up
        // when the dates are compared.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        return p;
    }
    fs::path Write(const Chrom& c, const std::string& name = "H1A.hrm") {
        return Write(name, c.Bytes());
    }

    bool Load(const fs::path& p) {
        // The name is set before reading and stays set when the load is refused, so a rewrite
        // called afterwards works on this same file.
        state_->currentFileName = CpName(p);
        return ReadChromatogram(*state_, prompts_);
    }
    // Points are counted from 1, so element 0 of the signal is not one of them.
    std::int16_t Point(int i) const { return state_->workSignal[static_cast<std::size_t>(i)]; }

    ProgramFolder folder_{"ks600_chrom"};
    const fs::path dir_ = folder_.Series();
    std::unique_ptr<WorkState> state_;
    ScriptedPrompts prompts_;
};

TEST(FrequencyCodes, ReadAndWrittenByTheTable) {
    // Codes 12, 6 and 3 stand for 12.5, 6.25 and 3.125 Hz. The other codes shown up to 50 are
    // whole hertz, and from 51 on they are thousandths: 51 is 0.051 Hz and 12500 is 12.5 Hz again.
    const std::pair<std::int16_t, double> read[] = {{12, 12.5},  {6, 6.25},     {3, 3.125},
                                                    {25, 25},    {12500, 12.5}, {50, 50},
                                                    {51, 0.051}, {16, 16}};
    for (const auto& [code, f] : read) EXPECT_DOUBLE_EQ(FrequencyFromCode(code), f) << code;

    // 10 Hz is written as 10000 and not as 10, while 20 and 32 are written as they are. 40 Hz
    // would need 40000, beyond 16 bits, and 0.05 Hz would need 50, which reads as 50 Hz; both give
    // no code, as do zero and negative frequencies.
    const std::pair<double, std::optional<std::int16_t>> written[] = {
        {12.5, 12},        {10, 10000},        {3.125, 3},
        {6.25, 6},         {32, 32},           {20, 20},
        {32.767, 32767},   {40, std::nullopt}, {0.05, std::nullopt},
        {0, std::nullopt}, {-4, std::nullopt}};
    for (const auto& [f, code] : written) EXPECT_EQ(FrequencyCode(f), code) << f;
    // Every storable frequency reads back as itself.
    for (double f : {0.051, 1.5, 10.0, 12.5, 16.0, 32.767})
        EXPECT_DOUBLE_EQ(FrequencyFromCode(*FrequencyCode(f)), f) << f;
}

TEST(FrequencyCodes, WidthIsRoundedAndHeldInOneByte) {
    struct Case {
        double f;
        int tf, w;
    };
    // The width is f x Tf / 1000, rounded with halves to even and held within 1 to 255. 12.5 Hz
    // with 200 ms is 2.5 and gives 2; 8 Hz gives 1 at 187 ms (1.496) and 2 at 188 ms (1.504); 16
    // Hz with 20000 ms would be 320 and gives 255.
    const Case cases[] = {{16, 500, 8},     {16, 62, 1},    {16, 0, 1},
                          {16, -300, 1},    {12.5, 200, 2}, {16, 156, 2},
                          {16, 20000, 255}, {8, 187, 1},    {8, 188, 2}};
    for (const auto& c : cases) EXPECT_EQ(DecimationWidthFor(c.f, c.tf), c.w) << c.f << " " << c.tf;
}

TEST(ChromatogramLayouts, CutsAsStatedAndWhetherTheyFitTheFile) {
    struct Case {
        const char* name;
        long long size, comment, marks;
        const char* damage;  // empty when the parts fit
    };
    // The room is the size less 21, for the header and the final word: 79 of 100 words, or 7 of
    // 28. One comment word and two marks fill those 7 exactly, which is allowed and leaves no
    // samples; one comment word more is damage.
    const Case cases[] = {
        {"fits", 100, 5, 2, ""},
        {"no comment, no marks", 21, 0, 0, ""},
        {"no samples left, still whole", 28, 1, 2, ""},
        {"comment longer than the file", 100, 1000, 2,
         "Файл поврежден: комментарий и разметка (1006 слов) не помещаются в файл (места для них "
         "79 слов)"},
        {"marks longer than the file", 100, 5, 1000,
         "Файл поврежден: комментарий и разметка (3005 слов) не помещаются в файл (места для них "
         "79 слов)"},
        {"one word too many", 28, 2, 2,
         "Файл поврежден: комментарий и разметка (8 слов) не помещаются в файл (места для них 7 "
         "слов)"},
        {"negative comment length", 100, -5, 0, "Файл поврежден: неверная длина комментария (-5)"},
        {"negative mark count", 100, 0, -5, "Файл поврежден: неверное число записей разметки (-5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The layout is computed from the stated counts even when they are impossible, giving
        // negative positions rather than an error. LayoutDamage then judges it, with an empty text
        // meaning that the parts fit.
        const ChromatogramLayout lay = StatedLayout(c.size, c.comment, c.marks);
        EXPECT_EQ(lay.marksStart, c.size - 3 * c.marks - 1);
        EXPECT_EQ(lay.commentStart, lay.marksStart - c.comment);
        EXPECT_EQ(lay.finalWord, c.size - 1);
        EXPECT_EQ(lay.Samples(), lay.commentStart - 20);
        EXPECT_EQ(LayoutDamage(lay), Cp1251(c.damage));
    }
}

TEST(FileNames, ChannelLetterIsBeforeTheFirstDotOfTheName) {
    // The folder is taken off first, so the dot in "ser.1" does not count. With several dots the
    // first decides, and without a dot, or with nothing before it, the result is 0.
    const std::pair<std::string, char> cases[] = {
        {"H12A.hrm", 'A'}, {"h3b.HRM", 'b'}, {"DATA/ser.1/H7C.hrm", 'C'},
        {"noext", 0},      {".hrm", 0},      {"x.y.z", 'x'}};
    for (const auto& [name, letter] : cases) EXPECT_EQ(ChannelLetter(name), letter) << name;
}

TEST_F(ChromatogramFileTest, NextNameTakesTheLargestNumberOfTheFolder) {
    EXPECT_EQ(NextChromatogramName(dir_, "a.hrm"), "H1a.hrm");
    // H12b.HRM sets the number, because the case of the name is ignored. H40A.txt has the wrong
    // extension, and z.hrm and Hx.hrm carry no number, so the next one is 13.
    for (const char* name : {"H1A.hrm", "H12b.HRM", "h9C.hrm", "z.hrm", "Hx.hrm", "H40A.txt"})
        Write(name, "x");
    EXPECT_EQ(NextChromatogramName(dir_, "a.hrm"), "H13a.hrm");
    // The letter and the extension come from the argument, in its own case.
    EXPECT_EQ(NextChromatogramName(dir_, "A.HRM"), "H13A.HRM");
}

TEST_F(ChromatogramFileTest, LoadsHeaderSamplesMarksAndShiftsPointEightToZero) {
    Chrom c(16, Ramp(200, 1000));
    // The detector index is the low byte, so 0x0203 loads as 3. The temperature index is cut in
    // the same way: -12345 is 0xCFC7 and gives 199.
    c.header[1] = 0x0203;  // low bytes only
    c.header[4] = -12345;  // text keeps the first 4 characters
    c.header[5] = 77;
    c.header[15] = 1234;
    // The scale is stored as its natural logarithm in thousandths, so 693 loads as about 2.
    c.header[9] = 693;  // scale exp(0.693)
    c.header[10] = 0;   // gain 0 reads as 1
    c.header[17] = 2;
    c.comment = "Проба 1"_cp;
    // Start and end are unsigned: 60000 is stored as -5536 and must come back as 60000. The kind
    // is the low byte, so 0x0142 reads as 0x42, the letter B.
    c.marks = {{10, 20, 'M'}, {30, static_cast<std::int16_t>(60000), 0x0142}, {5, 4, 'E'}};
    c.finalWord = 250;
    RecordingHooks hooks;
    // The state holds a plain pointer, so the hooks object has to live for as long as loads may
    // call it.
    state_->hooks = &hooks;
    // Not zero, so that the check below shows the load moving the window back to the start.
    state_->view.windowStart = 12;

    ASSERT_TRUE(Load(Write(c)));
    const auto& s = *state_;
    EXPECT_TRUE(s.chromatogramLoaded);
    EXPECT_FALSE(s.fileEmpty);
    EXPECT_DOUBLE_EQ(s.samplingFrequency, 16);
    EXPECT_EQ(s.decimationWidth, 1);
    EXPECT_EQ(s.pointCount, 200);      // the final word is not a sample
    EXPECT_EQ(s.durationSeconds, 12);  // 200 / 16 = 12.5, halves to even
    EXPECT_EQ(s.view.windowStart, 0);
    // Point 8 holds 1007, and that value is taken from all points: point 1 becomes -7, point 8
    // becomes 0 and point 200 becomes 192.
    for (int i : {1, 8, 100, 200}) EXPECT_EQ(Point(i), 1000 + i - 1 - 1007) << i;
    EXPECT_EQ(s.header.detectorIndex, 3);
    EXPECT_EQ(s.header.temperatureIndex, static_cast<std::uint8_t>(-12345 & 0xFF));
    EXPECT_EQ(s.header.gainMultiplier, 1);
    EXPECT_EQ(s.header.gainExponent, 2);
    EXPECT_EQ(s.header.commentLength, 7);
    EXPECT_NEAR(s.scaleFactor, std::exp(0.693), 1e-12);
    const std::array<std::string, 7> texts = {"-123", "  77", "1234", "   0",
                                              "   0", "   0", "   0"};
    EXPECT_EQ(s.header.wordTexts, texts);
    // Peaks are counted from 1. The count is asserted first, because the checks below would
    // otherwise look at entries the load did not fill.
    ASSERT_EQ(s.peaks.markCount, 3);
    EXPECT_EQ(s.peaks[2].start, 30);
    EXPECT_EQ(s.peaks[2].end, 60000);  // beyond the signal, kept as read
    EXPECT_EQ(s.peaks[2].kind, 'B');
    EXPECT_EQ(s.peaks[3].kind, 'E');
    EXPECT_EQ(s.params.filterTimeConstant, 62);  // the file's Tf only for the "Файл" method
    // Telling the windows is the road's part, not the reader's.
    EXPECT_EQ(hooks.passport, 0);
    EXPECT_EQ(hooks.parameters, 0);
    EXPECT_TRUE(prompts_.said.empty());
}

TEST_F(ChromatogramFileTest, FileMarkingMethodTakesTfFromTheFinalWord) {
    Chrom c(16, Ramp(400));
    c.marks = {{1, 2, 'M'}};
    c.finalWord = 250;  // 16 Hz x 0.25 s = width 4
    state_->params.markingMethod = MarkingMethod::File;
    ASSERT_TRUE(Load(Write(c)));
    EXPECT_EQ(state_->params.filterTimeConstant, 250);
    EXPECT_EQ(state_->decimationWidth, 4);
    // 400 samples in groups of 4. With the earlier Tf of 62 there would be 400 points, so the
    // count shows that the final word was applied before grouping.
    EXPECT_EQ(state_->pointCount, 100);

    // Without marks the final word is not read.
    c.marks.clear();
    state_->params.filterTimeConstant = 62;
    ASSERT_TRUE(Load(Write(c)));
    EXPECT_EQ(state_->params.filterTimeConstant, 62);
}

TEST_F(ChromatogramFileTest, SmallFilesAreRefusedAsEmptyAndKeepThePreviousSignal) {
    struct Case {
        int words;
        bool oddByte, loads;
    };
    // A file needs 100 whole words to load. An odd byte does not complete a word, so 99 words and
    // a byte are still refused.
    const Case cases[] = {{0, false, false},  {0, true, false},  {1, false, false},
                          {99, false, false}, {99, true, false}, {100, false, true},
                          {100, true, true}};
    for (const auto& c : cases) {
        state_->workSignal[1] = 1234;
        state_->fileEmpty = false;
        prompts_.said.clear();
        Words w = Words(static_cast<std::size_t>(c.words), 0);
        // A valid frequency code, so that the size alone decides whether the file loads.
        if (c.words > 0) w[0] = 16;
        std::string bytes = Bytes(w);
        if (c.oddByte) bytes.push_back('\x7F');
        const bool loaded = Load(Write("H1A.hrm", bytes));
        EXPECT_EQ(loaded, c.loads) << c.words << (c.oddByte ? " +1 byte" : "");
        EXPECT_EQ(state_->fileEmpty, !c.loads);
        if (c.loads) {
            EXPECT_EQ(state_->pointCount, 79);  // 100 - 21; the odd byte is no word
            EXPECT_TRUE(prompts_.said.empty());
        } else {
            // The refusal comes before the signal is touched, so the value planted above is still
            // there. The prompt is of kind I, unlike the W given for damaged files.
            EXPECT_EQ(state_->workSignal[1], 1234);
            ASSERT_EQ(prompts_.said.size(), 1u);
            EXPECT_EQ(prompts_.said[0].kind, 'I');
            EXPECT_EQ(prompts_.said[0].text, "Файл пустой"_cp);
        }
    }
}

TEST_F(ChromatogramFileTest, MissingFileIsAnIoError) {
    state_->currentFileName = CpName(dir_ / "H9A.hrm");
    EXPECT_THROW(ReadChromatogram(*state_, prompts_), IoError);
    EXPECT_FALSE(state_->chromatogramLoaded);
}

TEST_F(ChromatogramFileTest, CountsBeyondTheFileAreRefusedAndTheFileNeverRewritten) {
    // 200 words: 179 samples, no comment, no marks; room for 179 words.
    struct Case {
        const char* name;
        std::int16_t comment, marks;  // words 14 and 18
        const char* damage;           // empty: the file loads
        int points;
    };
    // In the three refused cases the stated words exceed the room of 179: both together ask for
    // 32767 + 3 x 255 = 33532. The last two load, because the loader takes the low byte of the
    // mark count, 5 records leaving 179 - 15 = 164 samples, and treats a comment length of -40 as
    // none.
    const Case cases[] = {
        {"comment length beyond the file", 30000, 0,
         "Файл поврежден: комментарий и разметка (30000 слов) не помещаются в файл (места для "
         "них 179 слов)",
         0},
        {"mark count beyond the file", 0, 255,
         "Файл поврежден: комментарий и разметка (765 слов) не помещаются в файл (места для них "
         "179 слов)",
         0},
        {"both beyond the file", 32767, 255,
         "Файл поврежден: комментарий и разметка (33532 слов) не помещаются в файл (места для "
         "них 179 слов)",
         0},
        {"the loader counts the low byte: 5 records", 0, 0x7F05, "", 164},
        {"the loader takes a negative length as no comment", -40, 0, "", 179},
    };
    using Op = void (*)(WorkState&);
    const std::pair<const char*, Op> rewrites[] = {
        {"marking", [](WorkState& s) { SaveMarking(s); }},
        {"comment", [](WorkState& s) { WriteComment(s, "x"); }},
        {"invert", [](WorkState& s) { InvertChromatogram(s); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words w = Chrom(16, Ramp(179, 1)).Build();
        // The words are patched after Build, so the counts disagree with the parts that are really
        // in the file.
        w[14] = c.comment;
        w[18] = c.marks;
        const fs::path p = Write("H1A.hrm", Bytes(w));
        const std::string before = FileBytes(p);
        const auto date = fs::last_write_time(p);
        const std::string damage = Cp1251(c.damage);
        // Known values stand in for an earlier chromatogram. A refused load must leave them, which
        // requires the check of the counts to come before the first change to the state.
        state_->workSignal[1] = 1234;
        state_->pointCount = 77;
        state_->peaks.markCount = 3;
        state_->chromatogramLoaded = false;
        prompts_.said.clear();

        const bool loaded = Load(p);
        EXPECT_EQ(loaded, damage.empty());
        if (loaded) {
            EXPECT_EQ(state_->pointCount, c.points);
            EXPECT_EQ(state_->peaks.markCount, c.marks & 0xFF);
            EXPECT_TRUE(prompts_.said.empty());
            // Files that load skip the rewrite checks: these two headers suit the loader, but the
            // rewrites read the same counts more strictly.
            continue;
        }
        // Refused with a warning; the previous signal stays.
        ASSERT_EQ(prompts_.said.size(), 1u);
        EXPECT_EQ(prompts_.said[0].kind, 'W');
        EXPECT_EQ(prompts_.said[0].text, damage);
        EXPECT_FALSE(state_->chromatogramLoaded);
        EXPECT_EQ(state_->workSignal[1], 1234);
        EXPECT_EQ(state_->pointCount, 77);
        EXPECT_EQ(state_->peaks.markCount, 3);
        EXPECT_FALSE(state_->fileEmpty);
        EXPECT_EQ(FileBytes(p), before);

        // A table build saves the marking: that and every other rewrite of
        // the file is refused with the same message, the file untouched.
        for (const auto& [what, op] : rewrites) {
            try {
                // Called with no marks prepared for the file. The IoError has to carry the
                // loader's own text, which is why it is caught and compared and not just expected.
                op(*state_);
                ADD_FAILURE() << what << " rewrote a damaged file";
            } catch (const IoError& e) {
                EXPECT_EQ(std::string(e.what()), damage) << what;
            }
            EXPECT_EQ(FileBytes(p), before) << what;
            EXPECT_EQ(fs::last_write_time(p), date) << what;
            EXPECT_FALSE(fs::exists(dir_ / "z.hrm")) << what;
        }
    }
}

TEST_F(ChromatogramFileTest, BadFrequencyCodeIsRefusedWithAMessage) {
    // Zero would give no time between samples and -16 a negative one, so no width or duration
    // could be derived. The answer is a warning and false, not an exception.
    for (std::int16_t code : {0, -16}) {
        prompts_.said.clear();
        state_->chromatogramLoaded = false;
        EXPECT_FALSE(Load(Write(Chrom(code, Ramp(200)))));
        EXPECT_FALSE(state_->chromatogramLoaded);
        ASSERT_EQ(prompts_.said.size(), 1u);
        EXPECT_EQ(prompts_.said[0].kind, 'W');
    }
}

TEST_F(ChromatogramFileTest, HeaderWordsChangedByAMarkingSaveLeaveTheSignalAsItWas) {
    // A table build saves the marking, which rewrites words 18 and 19: the
    // second run on the same file must see the same points, point 1 too.
    struct Case {
        const char* name;
        int w;
    };
    const Case cases[] = {{"w = 3", 3},   {"w = 4 divides 20", 4}, {"w = 7", 7},
                          {"w = 8", 8},   {"w = 19", 19},          {"w = 21", 21},
                          {"w = 23", 23}, {"w = 40", 40},          {"w = 255", 255}};
    // A fixed seed repeats the same noise on each run. The shift leaves 10 bits, so the values run
    // from -512 to 511, and a shift by one sample or a different group would change points.
    std::uint32_t seed = 99;
    Words noise(3000);
    for (auto& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<std::int16_t>(static_cast<int>(seed >> 22) - 512);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chrom file(8, noise);  // 8 Hz: Tf = 125 x w
        file.header[19] = -20000;
        const fs::path p = Write(file);
        // At 8 Hz one group sample lasts 125 ms, so the width comes out exact, without rounding.
        // The largest Tf, 125 x 255 = 31875, still fits in 16 bits.
        state_->params.filterTimeConstant = static_cast<std::int16_t>(125 * c.w);
        ASSERT_TRUE(Load(p));
        ASSERT_EQ(state_->decimationWidth, c.w);
        // A copy, because the second load writes into the same signal.
        const auto first = std::make_unique<Signal>(state_->workSignal);
        const int count = state_->pointCount;

        // The marking save itself, then every other header word that holds
        // no count or frequency.
        state_->peaks.markCount = 1;
        state_->peaks[1] = {};
        state_->peaks[1].start = 2;
        state_->peaks[1].end = 3;
        state_->peaks[1].kind = 'M';
        state_->view.magnification = 31000;
        SaveMarking(*state_);
        Words w = FileWords(p);
        // Word 0 is left out because it sets the frequency, and 14 and 18 because they locate the
        // parts; word 19 has already been changed by the save. The extreme values would show up if
        // a header word leaked into a group.
        for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17})
            w[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k % 2 ? 32000 : -32000);
        Write("H1A.hrm", Bytes(w));

        ASSERT_TRUE(Load(p));
        ASSERT_EQ(state_->pointCount, count);
        EXPECT_EQ(Point(1), (*first)[1]);
        EXPECT_TRUE(std::equal(first->begin() + 1, first->begin() + 1 + count,
                               state_->workSignal.begin() + 1));
    }
}

TEST_F(ChromatogramFileTest, LongRecordingRaisesTfAndLoadsWithTheWiderGroups) {
    // 40 000 samples at width 1 would exceed 32768 points: Tf = 2000 / 16.
    Chrom c(16, Ramp(40000, -20000));
    // A mark is needed for the final word to be read as Tf. Its 62 ms gives width 1 and so too
    // many points; taking it again after Tf was raised would lead back to the same overflow.
    c.marks = {{1, 2, 'M'}};
    c.finalWord = 62;  // taken once; the restart must not take it again
    state_->params.markingMethod = MarkingMethod::File;
    ASSERT_TRUE(Load(Write(c)));
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].text, "Файл велик. Тф устанавливается  125 мс"_cp);
    EXPECT_EQ(state_->params.filterTimeConstant, 125);
    // Width 2 is the smallest that fits: 40000 / 2 = 20000 points, and 2 x 1000 / 16 = 125 ms is
    // the Tf that yields it.
    EXPECT_EQ(state_->decimationWidth, 2);
    EXPECT_EQ(state_->pointCount, 20000);
    EXPECT_EQ(Point(1) - Point(8), -14);  // every second sample
    EXPECT_EQ(Point(8), 0);
}

TEST_F(ChromatogramFileTest, RecordingLongerThanTheWidestTfCanHoldSaysHowMuchIsLoaded) {
    // 0.1 Hz: Tf stops at 32767 ms, width rnd(3.2767) = 3, so 100 000 samples
    // need 33 334 points and the last 1 714 samples find no room.
    Chrom c(*FrequencyCode(0.1), Words(100000, 5));
    ASSERT_TRUE(Load(Write(c)));
    // Two messages in a fixed order: first the Tf that was set, then how much of the recording was
    // loaded. The second appears because even the largest Tf leaves too many points.
    ASSERT_EQ(prompts_.said.size(), 2u);
    EXPECT_EQ(prompts_.said[0].text, "Файл велик. Тф устанавливается 32767 мс"_cp);
    EXPECT_EQ(state_->decimationWidth, 3);
    // The count stops at the capacity of the signal. 32768 x 3 = 98304 samples at 10 s are 983040
    // s or 16384.0 min, of 1000000 s or 16666.7 min.
    EXPECT_EQ(state_->pointCount, 32768);
    // 32 768 x 3 samples of 10 s, of 100 000.
    EXPECT_EQ(prompts_.said[1].text, "Загружено 16384.0 из 16666.7 мин"_cp);
}

TEST_F(ChromatogramFileTest, TfBeyondTheWidestWidthFollowsTheWidth) {
    // 16 Hz x 20 s would be width 320; the width stays 255 and Tf follows it.
    state_->params.filterTimeConstant = 20000;
    ASSERT_TRUE(Load(Write(Chrom(16, Ramp(3000)))));
    EXPECT_EQ(state_->decimationWidth, 255);
    // Tf is written back from the width in use, so that the two agree: 255 x 1000 / 16 = 15937.5,
    // rounded to 15938.
    EXPECT_EQ(state_->params.filterTimeConstant, 15938);  // rnd(255000 / 16)
    EXPECT_EQ(state_->pointCount, 11);                    // 8 from block 0, 3 from block 1
}

TEST_F(ChromatogramFileTest, PointCountNeverCountsGroupsCutByBlockEnds) {
    // Width 3 over 6124 samples: division gives 2041 points, the grouping 2040.
    state_->params.filterTimeConstant = 188;
    ASSERT_TRUE(Load(Write(Chrom(16, Ramp(6124)))));
    EXPECT_EQ(state_->decimationWidth, 3);
    // A group does not run across a block end; the samples left over there are dropped. The count
    // agrees with blocks of 2048 samples: 682 + 682 + 676 = 2040, where 6124 / 3 would give 2041.
    EXPECT_EQ(state_->pointCount, 2040);
}

TEST_F(ChromatogramFileTest, FewerThanEightPointsAreNotShifted) {
    Chrom c(16, {300, 301, 302, 303});
    // 20 header words, 4 samples, 75 comment words and the final word make exactly the 100 words
    // that a load requires.
    c.comment = std::string(75, 'x');  // 100 words in all
    ASSERT_TRUE(Load(Write(c)));
    ASSERT_EQ(state_->pointCount, 4);
    // The shift takes its zero from point 8, and here there is none, so the samples 300 to 303 are
    // loaded unchanged.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Point(i), 299 + i);
}

// ---- rewrites ----

TEST_F(ChromatogramFileTest, SaveMarkingReplacesTheMarksAndKeepsTheDate) {
    Chrom c(16, Ramp(3000, -1500));  // more than one block
    c.comment = "abc";
    for (int k = 0; k < 10; ++k) c.marks.push_back({static_cast<std::int16_t>(k), 2, 'M'});
    const fs::path p = Write(c);
    const auto date = fs::last_write_time(p);
    // No load comes first: a rewrite takes the samples and the comment from the file named here,
    // and from the state only the marks, Tf and magnification.
    state_->currentFileName = CpName(p);
    state_->peaks.markCount = 7;
    for (int k = 1; k <= 7; ++k) {
        state_->peaks[static_cast<std::size_t>(k)].start = static_cast<std::uint16_t>(100 * k);
        state_->peaks[static_cast<std::size_t>(k)].end = static_cast<std::uint16_t>(100 * k + 50);
        state_->peaks[static_cast<std::size_t>(k)].kind = k == 2 ? 'B' : 'M';
    }
    state_->params.filterTimeConstant = 375;
    state_->view.magnification = 2.7;

    SaveMarking(*state_);
    Chrom expected = c;
    // The magnification is cut to a whole number, so 2.7 is stored as 2.
    expected.header[19] = 2;
    expected.marks.clear();
    for (int k = 1; k <= 7; ++k)
        expected.marks.push_back({static_cast<std::int16_t>(100 * k),
                                  static_cast<std::int16_t>(100 * k + 50),
                                  static_cast<std::int16_t>(k == 2 ? 'B' : 'M')});
    // When there are marks, the final word is the Tf in use, so that the File marking method can
    // take it back at the next load.
    expected.finalWord = 375;
    const Words got = FileWords(p);
    // Ten marks became seven, and three records of three words are gone. The file has to shrink by
    // 9 words, or old marks would be read as part of the signal.
    EXPECT_EQ(got.size(), c.Build().size() - 9);
    EXPECT_EQ(got, expected.Build());
    EXPECT_EQ(got[18], 7);
    EXPECT_EQ(fs::last_write_time(p), date);
    EXPECT_FALSE(fs::exists(dir_ / "z.hrm"));

    // A magnification below 1 is saved as 1; no marks leaves the final word.
    state_->view.magnification = 0.4;
    state_->peaks.markCount = 0;
    SaveMarking(*state_);
    const Words none = FileWords(p);
    EXPECT_EQ(none[19], 1);
    // 20 header words, 3000 samples, 3 comment words and the final word: no words of the seven
    // marks are left.
    EXPECT_EQ(none.size(), 20u + 3000 + 3 + 1);
    EXPECT_EQ(none.back(), 375);
}

// Saving the marking the file already holds leaves the file as it is (its
// inode and dates too); anything else in it that the save would change --
// a mark, the filter word, an odd byte at the end -- is rewritten, and a
// read-only file is refused as before.
TEST_F(ChromatogramFileTest, SavingTheStoredMarkingLeavesTheFileAlone) {
    // A case changes one thing in a file that otherwise equals what the save would write;
    // rewritten says whether the save must then replace the file. For the read-only case the
    // expected result is an IoError instead.
    struct Case {
        const char* name;
        std::function<void(Chrom&)> change;  // the file made different from the save
        bool readOnly;
        bool rewritten;
    } cases[] = {
        {"same", [](Chrom&) {}, false, false},
        {"markMoved", [](Chrom& c) { c.marks[1][1] = 99; }, false, true},
        {"kindChanged", [](Chrom& c) { c.marks[0][2] = 'B'; }, false, true},
        {"filterWord", [](Chrom& c) { c.finalWord = 250; }, false, true},
        {"magnification", [](Chrom& c) { c.header[19] = 3; }, false, true},
        {"oddByteAtTheEnd", [](Chrom&) {}, false, true},
        {"readOnly", [](Chrom&) {}, true, true},
    };
    for (const auto& k : cases) {
        Chrom c(16, Ramp(500));
        c.comment = "abc";
        c.header[19] = 1;
        c.marks = {{10, 20, 'M'}, {30, 40, 'M'}};
        c.finalWord = 500;
        k.change(c);
        const fs::path p = Write(c);
        const bool odd = std::string(k.name) == "oddByteAtTheEnd";
        // The temporary stream closes at the end of the statement, so the byte is in the file
        // before its bytes and times are recorded.
        if (odd) std::ofstream(p, std::ios::binary | std::ios::app) << "x";
        if (k.readOnly) fs::permissions(p, fs::perms::owner_read);
        const std::string before = FileBytes(p);
        struct stat was {};
        ::stat(p.c_str(), &was);
        state_->currentFileName = CpName(p);
        state_->peaks.markCount = 2;
        state_->peaks[1].start = 10, state_->peaks[1].end = 20, state_->peaks[1].kind = 'M';
        state_->peaks[2].start = 30, state_->peaks[2].end = 40, state_->peaks[2].kind = 'M';
        state_->params.filterTimeConstant = 500;
        state_->view.magnification = 1;
        if (k.readOnly) {
            // The stored marking is the same here, yet the save still throws: whether the file can
            // be written is settled even when nothing needs to change.
            EXPECT_THROW(SaveMarking(*state_), IoError) << k.name;
            fs::permissions(p, fs::perms::owner_all);
            continue;
        }
        SaveMarking(*state_);
        struct stat now {};
        ::stat(p.c_str(), &now);
        // The modification date cannot tell, since a rewrite restores it. A replaced file has
        // another inode, and one changed in place has a new change time, which a program cannot
        // set back.
        const bool untouched = now.st_ino == was.st_ino &&
                               now.st_ctim.tv_nsec == was.st_ctim.tv_nsec &&
                               now.st_ctim.tv_sec == was.st_ctim.tv_sec;
        EXPECT_EQ(!untouched, k.rewritten) << k.name;
        if (!k.rewritten) {
            EXPECT_EQ(FileBytes(p), before) << k.name;
        }
        if (odd) continue;  // the rewrite drops the odd byte
        Chrom saved(16, Ramp(500));
        saved.comment = "abc";
        saved.header[19] = 1;
        saved.marks = {{10, 20, 'M'}, {30, 40, 'M'}};
        saved.finalWord = 500;
        EXPECT_EQ(FileWords(p), saved.Build()) << k.name;
    }
}

TEST_F(ChromatogramFileTest, WriteCommentKeepsMarksAndFinalWord) {
    Chrom c(16, Ramp(300));
    c.comment = "old comment";
    c.marks = {{5, 9, 'M'}, {10, 20, 'B'}};
    // A final word that is no sensible Tf, to show that the comment rewrite carries it over as it
    // is and does not put the state's Tf there.
    c.finalWord = -7;
    const fs::path p = Write(c);
    const auto date = fs::last_write_time(p);
    state_->currentFileName = CpName(p);

    // α and ☺ have no CP1251 code and arrive as '?'.
    const std::string text = Cp1251("Ацетон α☺");
    WriteComment(*state_, text);
    Chrom expected = c;
    expected.comment = "Ацетон ??"_cp;
    EXPECT_EQ(FileWords(p), expected.Build());
    EXPECT_EQ(fs::last_write_time(p), date);
    EXPECT_EQ(ReadComment(p), expected.comment);
    EXPECT_EQ(state_->header.commentLength, 9);

    // An empty comment, then one longer than 255 characters (cut to 255).
    WriteComment(*state_, "");
    expected.comment.clear();
    EXPECT_EQ(FileWords(p), expected.Build());
    // The samples end where the comment begins, so the cut to 255 must reach both the words
    // written and the length in word 14; the comparison of the whole file covers the two.
    WriteComment(*state_, std::string(300, 'q'));
    expected.comment = std::string(255, 'q');
    EXPECT_EQ(FileWords(p), expected.Build());
}

TEST_F(ChromatogramFileTest, InvertNegatesSamplesDropsMarksKeepsComment) {
    Words samples = Ramp(2500, -1000);
    // 32768 does not fit in 16 bits and wraps back to -32768, so the lowest value is the one
    // nonzero sample that keeps its sign.
    samples[0] = -32768;  // stays -32768 on 16 bits
    samples[1] = 32767;
    Chrom c(16, samples);
    c.comment = "Газ"_cp;
    c.marks = {{1, 5, 'M'}, {6, 9, 'M'}};
    c.finalWord = 625;
    const fs::path p = Write(c);
    const auto date = fs::last_write_time(p);
    state_->currentFileName = CpName(p);

    InvertChromatogram(*state_);
    Chrom expected = c;
    for (auto& v : expected.samples) v = static_cast<std::int16_t>(-v);
    // The marks go because they described the signal before its sign changed. The final word
    // stays, although without marks a load does not read it.
    expected.marks.clear();
    const Words got = FileWords(p);
    EXPECT_EQ(got, expected.Build());
    EXPECT_EQ(got[20], -32768);
    EXPECT_EQ(got[21], -32767);
    EXPECT_EQ(got[18], 0);
    EXPECT_EQ(ReadComment(p), c.comment);
    EXPECT_EQ(got.back(), 625);
    EXPECT_EQ(fs::last_write_time(p), date);
}

TEST_F(ChromatogramFileTest, FileNamedLikeTheScratchIsRewrittenWhole) {
    Chrom c(16, Ramp(300));
    c.comment = "abc";
    // z.hrm is the name the other tests check as a leftover scratch file. Opening a scratch under
    // that name before the source is read would empty the source, so the samples and comment must
    // come through whole.
    const fs::path p = Write(c, "z.hrm");
    state_->currentFileName = CpName(p);
    InvertChromatogram(*state_);
    Chrom expected = c;
    for (auto& v : expected.samples) v = static_cast<std::int16_t>(-v);
    EXPECT_EQ(FileWords(p), expected.Build());
}

TEST_F(ChromatogramFileTest, FailedRewriteLeavesTheOriginalByteForByte) {
    using Op = void (*)(WorkState&);
    const std::pair<const char*, Op> ops[] = {
        {"marking", [](WorkState& s) { SaveMarking(s); }},
        {"comment", [](WorkState& s) { WriteComment(s, "new"); }},
        {"invert", [](WorkState& s) { InvertChromatogram(s); }},
    };
    for (const auto& [what, op] : ops) {
        // The first value breaks the first write; the second lets one through and breaks the next,
        // after part of the new content has been written.
        for (int failAt : {1, 2}) {
            Chrom c(16, Ramp(5000));
            c.comment = "keep";
            c.marks = {{1, 2, 'M'}};
            const fs::path p = Write(c);
            const std::string before = FileBytes(p);
            const auto date = fs::last_write_time(p);
            state_->currentFileName = CpName(p);
            // The file has one mark, so saving none is a real change. If the marking were equal,
            // the save would write nothing and the fault would not be reached.
            state_->peaks.markCount = 0;
            int writes = 0;
            // The lambda refers to the local counter, so the fault must be cleared before the
            // counter goes out of scope at the end of this pass.
            SetWriteFault([&](const fs::path&, std::size_t) { return ++writes < failAt; });
            EXPECT_THROW(op(*state_), IoError) << what << " " << failAt;
            SetWriteFault(nullptr);
            EXPECT_EQ(FileBytes(p), before) << what << " " << failAt;
            EXPECT_EQ(fs::last_write_time(p), date) << what;
        }
    }
}

TEST_F(ChromatogramFileTest, RewritesRefuseALayoutThatDoesNotFit) {
    // The rewrites read word 18 as a whole word and take no count as 0: what
    // the header states must fit, or the file is left as it is.
    using Op = void (*)(WorkState&);
    const std::pair<const char*, Op> ops[] = {
        {"marking", [](WorkState& s) { SaveMarking(s); }},
        {"comment", [](WorkState& s) { WriteComment(s, "x"); }},
        {"invert", [](WorkState& s) { InvertChromatogram(s); }}};
    struct Damage {
        const char* name;
        std::int16_t comment, marks;  // words 14 and 18
    };
    // 0x7F05 is 32517 marks when read as a whole word, though the loader sees 5. In the last case
    // the parts add up to -32768 + 765, a negative sum that would pass a check of the total alone,
    // so the lengths have to be checked one by one.
    const Damage damaged[] = {{"comment longer than the file", 30000, 0},
                              {"marks longer than the file", 0, 30000},
                              {"a high byte in the mark count", 0, 0x7F05},
                              {"negative counts", -5, -5},
                              {"most negative comment, 255 marks", -32768, 255}};
    for (const auto& [what, op] : ops) {
        for (const auto& d : damaged) {
            SCOPED_TRACE(std::string(what) + ", " + d.name);
            Words w = Chrom(16, Ramp(150, 7)).Build();
            w[14] = d.comment;
            w[18] = d.marks;
            const fs::path p = Write("H1A.hrm", Bytes(w));
            state_->currentFileName = CpName(p);
            state_->peaks.markCount = 0;
            try {
                op(*state_);
                ADD_FAILURE() << "rewritten";
            } catch (const IoError& e) {
                // Searching backwards from position 0 can match only at the start, so this tests
                // the beginning of the message and leaves its numbers open.
                EXPECT_EQ(std::string(e.what()).rfind("Файл поврежден: "_cp, 0), 0u) << e.what();
            }
            EXPECT_EQ(FileWords(p), w);
            EXPECT_FALSE(fs::exists(dir_ / "z.hrm"));
        }
    }
}

TEST_F(ChromatogramFileTest, RecordReadBackWritesTheSameBytes) {
    Chrom c(16, Ramp(300, -150));
    c.comment = "Проба"_cp;
    // The record keeps the kind as the full word 0x4142, while the loader keeps the low byte. Only
    // the full word lets the bytes come back unchanged.
    c.marks = {{5, 9, 'M'}, {10, 20, static_cast<std::int16_t>(0x4142)}};
    c.finalWord = -7;
    struct Case {
        const char* name;
        std::string bytes;
    };
    Words damaged = c.Build();
    damaged[14] = 30000;
    damaged[18] = -3;
    const Case cases[] = {{"whole", c.Bytes()}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path p = Write("H1A.hrm", k.bytes);
        const ChromatogramRecord r = ReadChromatogramRecord(p);
        EXPECT_EQ(ChromatogramBytes(r), k.bytes);
        // The header is kept as it stands, counts included.
        EXPECT_EQ(r.header[14], WordAt(k.bytes, 14));
        EXPECT_EQ(r.finalWord, -7);
    }
    const ChromatogramRecord whole = ReadChromatogramRecord(Write("H1A.hrm", c.Bytes()));
    EXPECT_EQ(CommentText(whole.comment), c.comment);
    ASSERT_EQ(whole.marks.size(), 2u);
    EXPECT_EQ(whole.marks[1], (MarkWords{10, 20, 0x4142}));
    EXPECT_EQ(whole.samples.front(), -150);
    // 40 bytes are exactly the 20 header words, with no room for the final word, so there is no
    // complete record to return.
    EXPECT_THROW(ReadChromatogramRecord(Write("H2A.hrm", std::string(40, '\0'))), IoError);
    // A record is read whole or not at all.
    EXPECT_THROW(ReadChromatogramRecord(Write("H3A.hrm", Bytes(damaged))), IoError);
}

TEST_F(ChromatogramFileTest, WrittenThroughAScratchThatIsNeitherTargetNorSource) {
    const Chrom c(16, Ramp(50));
    const fs::path source = Write(c, "z.hrm");
    const std::string before = FileBytes(source);
    // A file named as the scratch once was stays what it is, as a target
    // and beside one.
    WriteChromatogram(dir_ / "H5a.hrm", c.Record());
    EXPECT_EQ(FileBytes(dir_ / "H5a.hrm"), c.Bytes());
    EXPECT_EQ(FileBytes(source), before);
    // The target exists and is shorter than the new content. The write replaces the whole file, so
    // the result is compared with the new image and nothing of the old one remains.
    WriteChromatogram(source, Chrom(16, Ramp(60)).Record());
    EXPECT_EQ(FileBytes(source), Chrom(16, Ramp(60)).Bytes());
    // A failed write leaves no file under the target's name.
    SetWriteFault([](const fs::path&, std::size_t) { return false; });
    // The target did not exist before, so its absence afterwards shows that the content reaches
    // this name only once it has been written in full.
    EXPECT_THROW(WriteChromatogram(dir_ / "H6a.hrm", c.Record()), IoError);
    SetWriteFault(nullptr);
    EXPECT_FALSE(fs::exists(dir_ / "H6a.hrm"));
}

TEST_F(ChromatogramFileTest, ReadCommentStopsAtTheEndOfTheFile) {
    Chrom c(16, Ramp(100));
    c.comment = "abcdef";
    Words w = c.Build();
    EXPECT_EQ(ReadComment(Write("H1A.hrm", Bytes(w))), "abcdef");
    // The file has 127 words. With -2 marks the comment start moves from 120 to 126, the place of
    // the final word, and the reader takes that one word of the six stated. The final word is 500,
    // or 0x1F4, whose low byte is 0xF4.
    w[18] = -2;  // moves the comment start 6 words on: only "" + final word remain
    EXPECT_EQ(ReadComment(Write("H2A.hrm", Bytes(w))), std::string("\xF4", 1));  // low byte of 500
    // The comment would now start far before the file, at 132 - 20000. This and the two cases
    // below give an empty text instead of an exception, unlike ReadChromatogramRecord.
    w[14] = 20000;
    EXPECT_EQ(ReadComment(Write("H3A.hrm", Bytes(w))), "");
    EXPECT_EQ(ReadComment(dir_ / "missing.hrm"), "");
    EXPECT_EQ(ReadComment(Write("H4A.hrm", "\x05")), "");
}

TEST(CommentConversion, DosCyrillicBecomesCp1251) {
    struct Case {
        unsigned char dos, win;
    };
    // The pairs stand at the edges of the ranges. 0x80 to 0xB9 move up by 0x40 and 0xE0 to 0xEF by
    // 0x10, while 0xBA to 0xDF stay. From 0xF0 on the codes are mapped one by one. 0xB0 and 0xE0
    // both give 0xF0, so the conversion cannot be undone.
    const Case cases[] = {
        {0x41, 0x41}, {0x7F, 0x7F}, {0x80, 0xC0}, {0x9F, 0xDF}, {0xA0, 0xE0}, {0xAF, 0xEF},
        {0xB0, 0xF0}, {0xB9, 0xF9}, {0xBA, 0xBA}, {0xDF, 0xDF}, {0xE0, 0xF0}, {0xEF, 0xFF},
        {0xF0, 0xA8}, {0xF1, 0xB8}, {0xF2, 0xAA}, {0xF3, 0xBA}, {0xF4, 0xAF}, {0xF5, 0xBF},
        {0xF6, 0xA1}, {0xF7, 0xA2}, {0xF8, 0xB0}, {0xF9, 0xF9}, {0xFA, 0xB7}, {0xFB, 0xFB},
        {0xFC, 0xB9}, {0xFD, 0xA4}, {0xFE, 0xFE}, {0xFF, 0xA0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(
                      ConvertCommentDosWin(std::string(1, static_cast<char>(c.dos)))[0]),
                  c.win)
            << std::hex << int(c.dos);
    // "Проба №5" in DOS bytes.
    EXPECT_EQ(ConvertCommentDosWin("\x8F\xE0\xAE\xA1\xA0 \xFC"
                                   "5"),
              "Проба №5"_cp);
}

}  // namespace
}  // namespace ks
