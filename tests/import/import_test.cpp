/*
 * Runs chromatography files through the import and reads the written .hrm record and .vnd peak
 * table back, with the readers and ConvertRun also called alone. Recorded sample files check whole
 * imports; small files built by NetcdfBytes or given as literals check odd but accepted input and
 * refusals. Each parameterised suite pairs a case struct with one test body, so a new case is
 * mostly a new row. Tests that write files do so in a ProgramFolder of their own. Expected samples
 * rest on one scale: a stored unit is 10000 / 2^21 mV times the gain multiplier and a power of
 * ten.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <set>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "import/aia_file.h"
#include "import/import.h"
#include "import/text_run.h"
#include "import/netcdf_builder.h"
#include "support/case_name.h"
#include "support/program_folder.h"
#include "support/library_named.h"

namespace ks {
namespace {

// The sample files are read from the source tree that KS600_SOURCE_DIR names at compile time.
fs::path RealFile(const std::string& name) {
    return fs::path(KS600_SOURCE_DIR) / "tests" / "data" / "aia" / name;
}

// Turns a wall clock time into the type FileDate is compared with. mktime reads the fields in the
// time zone of the machine, so the expected dates hold only for an import that takes the file's
// times as local too.
FileTime LocalTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0: April 1989 becomes year 89, month 3.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value lets mktime find out whether summer time applied on that day; 0 would shift
    // the summer dates of the cases by an hour in zones that had it.
    tm.tm_isdst = -1;
    return std::chrono::file_clock::from_sys(
        std::chrono::system_clock::from_time_t(std::mktime(&tm)));
}

// What one recorded file must turn into. vendorRows counts the peaks without the heading line; 0
// means that no .vnd file may exist, and firstVendorRow is then not looked at.
struct RealCase {
    std::string name;
    std::string file;
    std::int16_t code;        // word 0
    std::int16_t multiplier;  // word 10
    std::size_t samples;
    std::string comment;  // UTF-8
    std::size_t vendorRows;
    std::string firstVendorRow;  // UTF-8
    FileTime date;
};

class RealAia : public testing::TestWithParam<RealCase> {};

// Each real file imports with its frequency, scale words, comment, date and
// vendor table, and every sample is the source value at the stated scale.
TEST_P(RealAia, ImportsWithItsScaleCommentAndTable) {
    const RealCase& c = GetParam();
    ProgramFolder folder;
    const fs::path series = folder.Data() / "aia";
    const auto written = ImportFile(RealFile(c.file), series, 'a');
    // One short recording gives one file. The series holds no chromatogram yet, so numbering
    // starts at 1, and the channel letter 'a' ends the name: H1a.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].filename(), "H1a.hrm");
    const ChromatogramRecord r = ReadChromatogramRecord(written[0]);
    EXPECT_EQ(r.header[0], c.code);
    EXPECT_EQ(r.header[10], c.multiplier);
    EXPECT_EQ(r.header[17], 0);
    EXPECT_EQ(r.header[13], 4);
    EXPECT_EQ(r.samples.size(), c.samples);
    EXPECT_EQ(Utf8(CommentText(r.comment)), c.comment);
    EXPECT_EQ(FileDate(written[0]), c.date);

    // The source is read a second time for its unrounded values, and ConvertRun is asked only for
    // the factor that brings them to millivolts.
    const SourceRun run = ReadAiaFile(RealFile(c.file));
    const ImportScale s = ConvertRun(run).scale;
    // Millivolts per stored unit. With multiplier 6 this is 0.0286 mV, so a sample may differ from
    // its source by 0.0143 mV, half a unit of rounding, and no more.
    const double unit = 10000.0 / 2097152 * c.multiplier;
    std::set<int> levels;
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        // Samples are compared index by index, which works only because none of these recordings
        // is averaged or resampled. A file sampled fast enough to be averaged would need another
        // comparison.
        ASSERT_NEAR(r.samples[i] * unit, run.values[i] * s.toMillivolts, unit / 2 + 1e-9) << i;
        // The gain is chosen to keep samples below 30000, which leaves a margin under the 32767 of
        // a 16-bit word.
        ASSERT_LT(std::abs(r.samples[i]), 30000);
        levels.insert(r.samples[i]);
    }
    EXPECT_GT(levels.size(), 200u);  // the structure is kept, not a few steps

    const fs::path vnd = series / "H1a.vnd";
    // A source without peaks must leave no table at all, not a table with a heading only.
    if (c.vendorRows == 0) {
        EXPECT_FALSE(fs::exists(vnd));
        return;
    }
    const auto lines = SplitLines(ReadBytes(vnd));
    // The heading takes the first line, so the peaks begin at lines[1].
    ASSERT_EQ(lines.size(), c.vendorRows + 1);
    EXPECT_EQ(Utf8(lines[0]), "время, с;начало, с;конец, с;площадь;высота;вещество");
    EXPECT_EQ(Utf8(lines[1]), c.firstVendorRow);
}

// The four files differ in signal unit, time unit and presence of a peak table. In the rows of the
// table an empty field is a value the source does not give, as in "66.160;;;1309.5;;", where only
// time and area are known.
INSTANTIATE_TEST_SUITE_P(
    Files, RealAia,
    testing::Values(
        RealCase{"SolventsInMicrovolts", "gc-solvents.cdf", 2000, 6, 1200,
                 "SOLVENTS; 02.04.1989 10:29:20; 1 мВ = 1000 uV", 13,
                 "23.842;14.000;38.500;3227286;581216;METHANOL", LocalTime(1989, 4, 2, 10, 29, 20)},
        // Interval and peak times in minutes, peak limits as sample numbers.
        RealCase{"MinutesAxis", "lc-minutes-axis.cdf", 4, 2, 1440,
                 "hi-1; 04.07.1992 14:09:07; детектор UV-VIS; 1 мВ = 0.001 Volts", 7,
                 "100.250;95.500;117.500;653591;142994;Peak 1", LocalTime(1992, 7, 4, 14, 9, 7)},
        // Absorbance of a tenth or two: mAU on the millivolt axis.
        RealCase{"UvAbsorbance", "lc-uv-5hz.cdf", 5000, 2, 1794,
                 "25.08.1988 17:41:18; детектор 9050 prog. UV-Vis; 1 мВ = 0.001 AU", 9,
                 "66.160;;;1309.5;;", LocalTime(1988, 8, 25, 17, 41, 18)},
        // "detector_units", "retention_units", counts up to 1e8.
        RealCase{"FidAbundance", "gc-fid-no-table.cdf", 10000, 1, 4000,
                 "18.06.1985 16:22:00; детектор flame ionization; 1 мВ = 1000000 abundance units",
                 0, "", LocalTime(1985, 6, 18, 16, 22, 0)}),
    test::CaseName());

// The next number is one above the highest in the series, whatever its channel and letter case:
// H7A.HRM is there, so channel 'C' gets H8c and not H1c. The peak table takes the same base name
// as the chromatogram.
TEST(Import, NumbersFollowInTheSeriesAndChannel) {
    ProgramFolder folder;
    const fs::path series = folder.Series("S1");
    folder.PutHrm(series / "H7A.HRM", Hrm(16, Words(200, 1)));
    const auto written = ImportFile(RealFile("gc-solvents.cdf"), series, 'C');
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].filename(), "H8c.hrm");
    EXPECT_TRUE(fs::exists(series / "H8c.vnd"));
}

// An unusual AIA file that must still import. firstSamples holds only the start of the record, in
// stored units, and commentPart is searched for anywhere in the comment, so a row states just what
// its quirk affects.
struct QuirkCase {
    std::string name;
    test::NetcdfRun run;
    std::int16_t code;
    std::vector<std::int16_t> firstSamples;
    std::string commentPart;  // UTF-8, found in the comment
};

class AiaQuirks : public testing::TestWithParam<QuirkCase> {};

TEST_P(AiaQuirks, AreTakenAsTheyCome) {
    const QuirkCase& c = GetParam();
    ProgramFolder folder;
    // NetcdfBytes needs a scratch file for libnetcdf to write to; the import reads a second file,
    // q.cdf, made from the returned bytes.
    const std::string bytes = test::NetcdfBytes(c.run, folder.Root() / "q.nc");
    const fs::path source = folder.Put("q.cdf", bytes);
    const auto written = ImportFile(source, folder.Data() / "q", 'a');
    ASSERT_EQ(written.size(), 1u);
    const ChromatogramRecord r = ReadChromatogramRecord(written[0]);
    EXPECT_EQ(r.header[0], c.code);
    // Must stop the test here, since the range built below would otherwise run past the end of a
    // record that is too short.
    ASSERT_GE(r.samples.size(), c.firstSamples.size());
    EXPECT_EQ(std::vector<std::int16_t>(
                  r.samples.begin(),
                  r.samples.begin() + static_cast<std::ptrdiff_t>(c.firstSamples.size())),
              c.firstSamples);
    EXPECT_NE(Utf8(CommentText(r.comment)).find(c.commentPart), std::string::npos)
        << Utf8(CommentText(r.comment));
}

// A saw of 400 samples climbing from 0 to 99 four times, with the interval in whatever unit the
// attributes state. The steps of 1 make averages easy to foresee: pairs give 0.5, 2.5 and so on,
// groups of four give 1.5, 5.5. With scalar false the interval is stored as an array of one
// element.
test::NetcdfRun Ramp(float interval, std::vector<std::pair<std::string, std::string>> attributes,
                     bool scalar = true) {
    test::NetcdfRun r;
    r.ordinate = std::vector<float>{};
    for (int i = 0; i < 400; ++i) r.ordinate->push_back(static_cast<float>(i % 100));
    r.interval = std::vector<float>{interval};
    r.intervalScalar = scalar;
    r.attributes = std::move(attributes);
    return r;
}

// 99 mV at gain 1: 99 / (10000 / 2^21) = 20761.8 units at most.
constexpr double kUnit = 10000.0 / 2097152;
// Stored value of a level in millivolts at multiplier 1. It serves a case only while its largest
// signal stays under about 143 mV; above that the import picks a larger multiplier and expected
// values must be worked out by hand, as for the Volts case.
std::int16_t Units(double mv) {
    return static_cast<std::int16_t>(std::lround(mv / kUnit));
}

// In these rows word 0 is the rate times 1000 for 2 and 5 Hz (2000 and 5000) but plain 25 for 25
// Hz. The texts with NULs are given with their length, because a string made from the literal
// alone would end at the first NUL: five Cyrillic letters are 10 bytes of UTF-8, and three NULs
// make 13. In that case Units(0.001) is 0.21 units and rounds to 0, so both first samples are 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, AiaQuirks,
    testing::Values(
        // 50 Hz: two samples averaged, 25 Hz stored as the listed word 25.
        QuirkCase{"FiftyHertzAveraged",
                  Ramp(0.02f, {{"detector_unit", "mV"}}),
                  25,
                  {Units(0.5), Units(2.5)},
                  "усреднение по 2 точкам: 50 Гц -> 25 Гц"},
        // 100 Hz needs four: three would leave 33.3 Hz.
        QuirkCase{"HundredHertzByFour",
                  Ramp(0.01f, {{"detector_unit", "mV"}}),
                  25,
                  {Units(1.5), Units(5.5)},
                  "усреднение по 4 точкам: 100 Гц -> 25 Гц"},
        // A one-element array in minutes, the plural attribute names.
        QuirkCase{
            "ArrayIntervalInMinutes",
            Ramp(0.5f / 60, {{"detector_units", "Volts"}, {"retention_units", "Minutes"}}, false),
            // 99 V at most: multiplier 693, 1 V is 302.6 units.
            2000,
            {0, 303},
            "1 мВ = 0.001 Volts"},
        // Texts padded with NULs end at the first one.
        QuirkCase{"NulPaddedTexts",
                  Ramp(0.2f, {{"sample_name", std::string("Проба\0\0\0", 13)},
                              {"detector_unit", std::string("uV\0", 3)}}),
                  5000,
                  {0, Units(0.001)},
                  "Проба; 1 мВ = 1000 uV"}),
    test::CaseName());

TEST(AiaQuirks, NullsAreBridgedAndUnevenTimesResampled) {
    ProgramFolder folder;
    test::NetcdfRun run;
    // -9999 marks a missing sample. It is replaced by the middle of its neighbours, (10 + 30) / 2
    // = 20, and as the spacing stays even this does not count as resampling.
    run.ordinate = std::vector<float>{0, 10, -9999, 30, 40, 50};
    run.attributes = {{"detector_unit", "mV"}};
    SourceRun a = ReadAia(test::NetcdfBytes(run, folder.Root() / "a.nc"));
    EXPECT_EQ(a.values, (std::vector<double>{0, 10, 20, 30, 40, 50}));
    EXPECT_FALSE(a.resampled);

    run.ordinate = std::vector<float>{0, 10, 20, 40, 50};
    run.times = {0, 1, 2, 4, 5};  // a sample missing at 3 s
    SourceRun b = ReadAia(test::NetcdfBytes(run, folder.Root() / "b.nc"));
    EXPECT_TRUE(b.resampled);
    // The file also states the builder's default interval of 0.2 s, so a result of 1 shows that
    // the listed times decide. Five samples become six: the gap at 3 s is filled with 30, halfway
    // between 20 and 40.
    EXPECT_DOUBLE_EQ(b.interval, 1);
    EXPECT_EQ(b.values, (std::vector<double>{0, 10, 20, 30, 40, 50}));
}

// An input that must be turned down, with the exact message. As empty bytes mean "build from run",
// a source file of zero length cannot be written as a row here.
struct RefusalCase {
    std::string name;
    std::string file;   // name of the source
    std::string bytes;  // empty: built from run
    test::NetcdfRun run;
    std::string message;  // UTF-8
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, SayWhyAndWriteNothing) {
    const RefusalCase& c = GetParam();
    ProgramFolder folder;
    const std::string bytes =
        c.bytes.empty() ? test::NetcdfBytes(c.run, folder.Root() / "r.nc") : c.bytes;
    const fs::path source = folder.Put(c.file, bytes);
    const fs::path series = folder.Series("S1");
    try {
        // Reaching the next line is itself the failure. Only ImportRefused is caught, so an
        // exception of another type also fails the test instead of passing for a refusal.
        ImportFile(source, series, 'a');
        ADD_FAILURE() << "imported";
    } catch (const ImportRefused& e) {
        EXPECT_EQ(Utf8(e.what()), c.message);
    }
    // Checked after the refusal: the series folder existed before the call and must hold no
    // partial chromatogram or table.
    EXPECT_TRUE(fs::is_empty(series));
}

// Leaves everything but the interval and the signal at its default. nullopt leaves the variable
// out of the file, while an empty signal keeps the variable but gives it no samples; the two are
// refused with different messages. The default of three valid samples makes sure that a row about
// the interval is refused for the interval.
test::NetcdfRun WithInterval(std::optional<std::vector<float>> interval,
                             std::optional<std::vector<float>> ordinate = std::vector<float>{1, 2,
                                                                                             3}) {
    test::NetcdfRun r;
    r.ordinate = std::move(ordinate);
    r.interval = std::move(interval);
    return r;
}

// Points and lines in the messages count from 1: the time 0.5 after 1 is point 3. At 1 MHz,
// averaging down to 25 Hz would take 40000 samples for each stored one and the file has three. In
// UnevenBeyondReason the usual step is 1 s, so filling the gap up to 100000 s would turn four
// samples into about a hundred thousand. Both nulls of OnlyNulls have no neighbour to be bridged
// from, so the signal counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Refusals,
    testing::Values(
        RefusalCase{"NoOrdinate", "a.cdf", "", WithInterval({{0.2f}}, std::nullopt),
                    "В файле нет сигнала (ordinate_values)"},
        RefusalCase{"EmptySignal", "a.cdf", "", WithInterval({{0.2f}}, std::vector<float>{}),
                    "Сигнал пустой"},
        RefusalCase{"OnlyNulls", "a.cdf", "",
                    WithInterval({{0.2f}}, std::vector<float>{-9999, -9999}), "Сигнал пустой"},
        RefusalCase{"ZeroInterval", "a.cdf", "", WithInterval({{0.0f}}),
                    "Шаг развертки (actual_sampling_interval) не положительный"},
        RefusalCase{"NegativeInterval", "a.cdf", "", WithInterval({{-0.5f}}),
                    "Шаг развертки (actual_sampling_interval) не положительный"},
        RefusalCase{"NoInterval", "a.cdf", "", WithInterval(std::nullopt),
                    "В файле нет шага развертки (actual_sampling_interval)"},
        RefusalCase{"NotNetcdf", "a.cdf", "time;signal\r\n", {}, "Файл не в формате netCDF (AIA)"},
        // Two billion dimensions stated in a file of 16 bytes.
        RefusalCase{"CountsBeyondTheFile",
                    "a.cdf",
                    std::string("CDF\x01\0\0\0\0\0\0\0\x0A\x7F\xFF\xFF\xFF", 16),
                    {},
                    "Файл не читается как netCDF"},
        RefusalCase{"TooSlowForTheHeader", "a.cdf", "", WithInterval({{100.0f}}),
                    "Частота опроса 0.01 Гц не помещается в заголовок"},
        RefusalCase{"FastAndShort", "a.cdf", "", WithInterval({{1e-6f}}),
                    "Частота опроса 1000000 Гц: усреднять нечего, точек слишком мало"},
        RefusalCase{"UnevenBeyondReason",
                    "a.csv",
                    "0;1\n1;2\n2;3\n100000;4\n",
                    {},
                    "Шаг времени слишком неравномерный"},
        RefusalCase{"OneColumn",
                    "a.csv",
                    "1\r\n2\r\n3\r\n",
                    {},
                    "В файле нет двух числовых столбцов (время и сигнал)"},
        RefusalCase{"TextWords",
                    "a.txt",
                    "время;сигнал\r\nа;б\r\n",
                    {},
                    "В файле нет двух числовых столбцов (время и сигнал)"},
        RefusalCase{"TimesBackwards",
                    "a.csv",
                    "0;1\r\n1;2\r\n0.5;3\r\n",
                    {},
                    "Время не возрастает в точке 3"},
        RefusalCase{"GarbageAfterData",
                    "a.csv",
                    "0;1\r\n1;2\r\nконец\r\n",
                    {},
                    "Строка 3: нет двух чисел (время и сигнал)"},
        RefusalCase{"UnknownKind",
                    "a.dat",
                    "0;1\r\n",
                    {},
                    "Неизвестный вид файла: нужен .cdf, .csv или .txt"}),
    test::CaseName());

// A text recording and what the reader must make of it. interval is in seconds even when the
// heading says minutes, and unit is empty when there is no heading to take it from.
struct TextCase {
    std::string name;
    std::string text;
    double interval;
    std::vector<double> values;
    std::string unit;
};

class TextRuns : public testing::TestWithParam<TextCase> {};

// The interval is compared with a small tolerance because 0.01 min times 60 need not be exactly
// the double nearest to 0.6. The values are compared exactly, which suits the short decimals used
// in the rows. The second argument of ReadTextRun comes back as the sample name.
TEST_P(TextRuns, ReadEverySeparatorAndDecimalMark) {
    const TextCase& c = GetParam();
    const SourceRun r = ReadTextRun(c.text, "t");
    EXPECT_DOUBLE_EQ(r.interval, c.interval);
    EXPECT_EQ(r.values, c.values);
    EXPECT_EQ(r.unit, c.unit);
    EXPECT_EQ(r.sampleName, "t");
}

// A comma is the decimal mark when semicolons or blanks separate the columns, and the separator in
// "0.0,1.5". UnevenResampled lacks the time 2, so 20 is put in between 10 and 30.
INSTANTIATE_TEST_SUITE_P(
    Forms, TextRuns,
    testing::Values(
        TextCase{"SemicolonDecimalComma",
                 "Время, с;Сигнал, mV\r\n0;1,5\r\n0,5;2,5\r\n1;3\r\n",
                 0.5,
                 {1.5, 2.5, 3},
                 "mV"},
        // The same heading in CP1251: minutes all the same.
        TextCase{"Cp1251HeadingInMinutes",
                 "Время, Мин;Сигнал, mV\r\n0;1\r\n0,01;2\r\n"_cp,
                 0.6,
                 {1, 2},
                 "mV"},
        TextCase{"CommaNoHeader", "0.0,1.5\n0.25,2\n0.5,-1e-3\n", 0.25, {1.5, 2, -0.001}, ""},
        TextCase{"TabMinutes",
                 "time (min)\tsignal (uV)\n0\t7\n0.01\t8\n0.02\t9\n",
                 0.6,
                 {7, 8, 9},
                 "uV"},
        TextCase{
            "BlanksAndDecimalComma", "  0  1,0\n 0,2   2,0\n 0,4  3,0\n\n", 0.2, {1, 2, 3}, ""},
        TextCase{"UnevenResampled", "0;0\n1;10\n3;30\n4;40\n", 1, {0, 10, 20, 30, 40}, ""}),
    test::CaseName());

TEST(ImportScale, GainKeepsTheLargestBelowFullScaleWithTheFinestStep) {
    struct Row {
        double mv;
        int multiplier, exponent;
    };
    // At multiplier 1 the limit of 30000 units is 143.05 mV, so 143 still fits and 143.06 needs 2.
    // 1000 / 143.05 is 6.99, hence 7. For 4.7e6 the multiplier would be 32856, more than a signed
    // 16-bit word holds, so it becomes 3286 with a power of ten.
    for (const Row& row :
         {Row{1, 1, 0}, Row{143, 1, 0}, Row{143.06, 2, 0}, Row{1000, 7, 0}, Row{4.7e6, 3286, 1}}) {
        ImportScale s;
        ChooseGain(row.mv, s);
        EXPECT_EQ(s.gainMultiplier, row.multiplier) << row.mv;
        EXPECT_EQ(s.gainExponent, row.exponent) << row.mv;
        const double units =
            row.mv / (10000.0 / 2097152 * s.gainMultiplier * std::pow(10, s.gainExponent));
        EXPECT_LT(std::lround(units), 30000) << row.mv;
    }
}

TEST(ImportScale, ALongRecordingIsSplitIntoFilesTheLoaderHolds) {
    SourceRun run;
    run.interval = 0.1;
    // Ten samples more than one file may hold are enough to force the split. The parts come out
    // equal, 4177925 samples each, not one full file and a rest of ten.
    run.values.assign(static_cast<std::size_t>(kImportMaxSamples) + 10, 1.0);
    run.unit = "mV";
    // One peak lies near the start and one a second before the limit, so that they fall into
    // different parts. NAN stands for an unknown start, end or height and becomes an empty field.
    run.peaks = {SourcePeak{100, NAN, NAN, 5, NAN, "a"},
                 SourcePeak{kImportMaxSamples * 0.1 - 1, NAN, NAN, 7, NAN, "b"}};
    const Conversion c = ConvertRun(run);
    ASSERT_EQ(c.files.size(), 2u);
    EXPECT_EQ(c.files[0].record.samples.size() + c.files[1].record.samples.size(),
              run.values.size());
    EXPECT_LE(static_cast<long long>(c.files[0].record.samples.size()), kImportMaxSamples);
    EXPECT_NE(Utf8(CommentText(c.files[1].record.comment)).find("часть 2 из 2"), std::string::npos);
    // Each part's table holds its own peaks on its own axis.
    ASSERT_EQ(c.files[0].vendor.size(), 2u);
    ASSERT_EQ(c.files[1].vendor.size(), 2u);
    EXPECT_EQ(c.files[0].vendor[1], "100.000;;;5;;a");
    EXPECT_EQ(c.files[1].vendor[1], "417790.500;;;7;;b");  // 835583 s less 4177925 samples
}

// The reader's library named otherwise for the life of the object.
using NetcdfNamed = test::LibraryNamed<UseNetcdfLibrary>;

// soname is the name the AIA reader is told to load in place of its own; it is also quoted in the
// message.
struct MissingLibraryCase {
    std::string name;
    std::string soname;
};

class MissingNetcdf : public testing::TestWithParam<MissingLibraryCase> {};

// One unreadable kind of file must not stop the others in the same batch. ImportFiles turns the
// refusal into a message with the file name in front and goes on, where ImportFile throws.
TEST_P(MissingNetcdf, RefusesTheAiaFileWritingNothingAndImportsTheRest) {
    const MissingLibraryCase& c = GetParam();
    ProgramFolder folder;
    const fs::path aia = folder.Put(
        "a.cdf", test::NetcdfBytes(Ramp(0.2f, {{"detector_unit", "mV"}}), folder.Root() / "r.nc"));
    const fs::path text = folder.Put("b.csv", "0;1\r\n1;2\r\n2;3\r\n3;4\r\n");
    const fs::path series = folder.Series("S1");
    {
        // The other name lasts until the closing brace. The import after the block depends on
        // that, since it checks that the reader is not left in its failed state.
        const NetcdfNamed missing(c.soname);
        const ImportReport report = ImportFiles({aia, text}, series, 'a');
        EXPECT_FALSE(report.ioError);
        ASSERT_EQ(report.messages.size(), 1u);
        EXPECT_EQ(Utf8(report.messages[0]),
                  "a.cdf: Не найдена библиотека netCDF (" + c.soname + "): импорт AIA невозможен");
        ASSERT_EQ(report.written.size(), 1u);
        // Counting regular files shows that the refused source left nothing behind; the text file
        // has no peaks and so adds no table.
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(series)) files += e.is_regular_file();
        EXPECT_EQ(files, 1u);  // the text file's chromatogram only
    }
    // The library the build found opens again.
    EXPECT_EQ(ImportFiles({aia}, series, 'a').written.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, MissingNetcdf,
                         testing::Values(MissingLibraryCase{"Absent", "libnetcdf-absent.so.0"},
                                         // Opens, but has none of the functions.
                                         MissingLibraryCase{"WithoutTheFunctions", "libm.so.6"}),
                         test::CaseName());

}  // namespace
}  // namespace ks
