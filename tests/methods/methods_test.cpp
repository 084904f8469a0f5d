/*
 * Tests the method files that hold the processing parameters: saving, loading, the parameter table
 * with its cell edits, and the binding of methods to channels. The cases share a fixture whose
 * WorkState points at a scratch program folder, with the .trp files in its SPACE subfolder.
 * FillDistinct and kDistinctFile are two sides of one record, so a change to a field or a line
 * needs a change in both. Editing a parameter sets params.methodName to "?", and a completed save
 * gives it the name of the file. Loading takes that name to find the file and ends with a refresh
 * that may raise Tf.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "methods/methods.h"
#include "support/program_folder.h"

namespace fs = std::filesystem;

namespace {

// A throw-away program folder with its settings folder.
class MethodsTest : public ::testing::Test {
  protected:
    void SetUp() override { state_.programFolder = root_; }

    fs::path Space(const std::string& name) const { return root_ / "SPACE" / name; }
    // Gives the full path as a code-page string, the form in which the choosing functions take a
    // file.
    std::string Chosen(const std::string& name) const { return ks::CpName(Space(name)); }
    void Write(const std::string& name, const std::string& bytes) const {
        folder_.Put(Space(name), bytes);
    }
    std::string Bytes(const std::string& name) const { return ks::ReadBytes(Space(name)); }

    // Values that give every line of a method file a different text.
    static void FillDistinct(ks::ProcessingParameters& p) {
        // Values differ from the defaults where a test relies on it: standardPeak is 7 here and 1
        // in fresh parameters. The reals are exact in binary, so the tests can compare them with
        // EXPECT_EQ.
        p.filterTimeConstant = 80;
        p.tolerance = 5.0;
        p.markingMethod = ks::MarkingMethod::Combined;
        p.upMin = 0.25;
        p.criterion = ks::IdentCriterion::RelativeTime;
        p.referencePeak = 3;
        p.quantMethod = ks::QuantMethod::InternalStandard;
        p.standardA = 1.5;
        p.referenceSubstance = "Метан"_cp;
        p.standardPeak = 7;
        p.areaMethod = ks::AreaMethod::Deconvolution;
        p.standardB = -2.0;
    }

    // Must stay above root_: members are initialised in the order of declaration, and root_ is
    // taken from this folder.
    ks::ProgramFolder folder_{"ks600_methods"};
    const fs::path root_ = folder_.Root();
    ks::WorkState state_;
    ks::ScriptedPrompts prompts_;
};

// The lines in order: Tf twice, tolerance, marking method, Up min, criterion, reference peak,
// quantitative method, standardA, reference substance, standard peak, area method, standardB.
// Reals have a column for the sign, 14 decimals and a four-digit exponent, so 0.25 is "
// 2.50000000000000E-0001" and -2 begins with its minus instead of the space.
const std::string kDistinctFile =
    "80\r\n80\r\n 5.00000000000000E+0000\r\n3\r\n 2.50000000000000E-0001\r\n1\r\n3\r\n1\r\n"
    " 1.50000000000000E+0000\r\n" +
    "Метан"_cp + "\r\n7\r\n1\r\n-2.00000000000000E+0000\r\n";

// Counts the refresh notices, which also shows whether a method was loaded, since loading ends
// with a refresh.
struct CountingHooks : ks::Hooks {
    void ParametersRefreshed(ks::WorkState&) override { ++refreshed; }
    int refreshed = 0;
};

}  // namespace

TEST_F(MethodsTest, SavedFileHasThirteenLinesInExactFormsAndReadsBack) {
    FillDistinct(state_.params);
    ASSERT_TRUE(ks::SaveMethodAs(state_, prompts_, "m1"));
    EXPECT_EQ(Bytes("m1.trp"), kDistinctFile);
    EXPECT_TRUE(prompts_.said.empty());  // a new file needs no confirmation

    // A second state with default parameters: what it holds after loading can only have come from
    // the file, not from the state that was saved.
    ks::WorkState fresh;
    fresh.programFolder = root_;
    fresh.params.methodName = "m1";
    ks::LoadMethod(fresh);
    const ks::ProcessingParameters& p = fresh.params;
    EXPECT_EQ(p.filterTimeConstant, 80);
    EXPECT_EQ(p.tolerance, 5.0);
    EXPECT_EQ(p.markingMethod, ks::MarkingMethod::Combined);
    EXPECT_EQ(p.upMin, 0.25);
    EXPECT_EQ(p.criterion, ks::IdentCriterion::RelativeTime);
    EXPECT_EQ(p.referencePeak, 3);
    EXPECT_EQ(p.quantMethod, ks::QuantMethod::InternalStandard);
    EXPECT_EQ(p.standardA, 1.5);
    EXPECT_EQ(p.referenceSubstance, "Метан"_cp);
    EXPECT_EQ(p.standardPeak, 7);
    EXPECT_EQ(p.areaMethod, ks::AreaMethod::Deconvolution);
    EXPECT_EQ(p.standardB, -2.0);
    EXPECT_EQ(p.methodName, "m1");
}

// "Авто+" is written as code 4 on the marking line, the other lines as for
// any method, and reads back as itself.
TEST_F(MethodsTest, AutoPlusIsCodeFourOfTheMarkingLine) {
    FillDistinct(state_.params);
    state_.params.markingMethod = ks::MarkingMethod::AutoPlus;
    ASSERT_TRUE(ks::SaveMethodAs(state_, prompts_, "m2"));
    std::vector<std::string> expected = ks::SplitLines(kDistinctFile);
    expected[3] = "4";
    EXPECT_EQ(Bytes("m2.trp"), ks::JoinLines(expected));

    ks::WorkState fresh;
    fresh.programFolder = root_;
    fresh.params.methodName = "m2";
    ks::LoadMethod(fresh);
    EXPECT_EQ(fresh.params.markingMethod, ks::MarkingMethod::AutoPlus);
    EXPECT_EQ(ks::MethodLines(fresh.params), ks::MethodLines(state_.params));
}

TEST_F(MethodsTest, TableShowsNumberFormsAndHidesDependentRows) {
    FillDistinct(state_.params);
    state_.params.methodName = "m1";
    auto t = ks::ParameterTable(state_);
    // The position is the row number. Single numbers are set right in 8 columns, and the two
    // concentrations in 7 columns each around the slash. The array takes its size from
    // kParameterRows, so a new row without a text here would be a null pointer.
    const char* values[ks::kParameterRows] = {
        "      80", "    0.25", "Комбин",   "t отн",           "     5.0",   "       3",
        "Метан",    "ВнутрСт",  "       7", "   1.50/  -2.00", "ДемокрРазд", "m1"};
    for (int row = 0; row < ks::kParameterRows; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(t[row].shown);
        EXPECT_EQ(t[row].value, ks::Cp1251(values[row]));
    }
    EXPECT_EQ(t[0].caption, "Постоянная времени фильтрации Тф, мс"_cp);
    EXPECT_EQ(t[9].caption, "Концентрация стандартного вещества C st"_cp);
    EXPECT_EQ(t[11].caption, "Методика"_cp);

    state_.bindingOn = true;
    state_.params.criterion = ks::IdentCriterion::AbsoluteTime;
    state_.params.quantMethod = ks::QuantMethod::AbsoluteCalibration;
    t = ks::ParameterTable(state_);
    EXPECT_EQ(t[11].caption, "Методика ЖЕСТКО"_cp);
    // With absolute time and absolute calibration there is no use for the reference peak and
    // substance (5, 6) or the standard's peak and concentrations (8, 9). Hidden rows become blank
    // but keep their places, so the later row numbers do not shift.
    for (int row : {5, 6, 8, 9}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(t[row].shown);
        EXPECT_EQ(t[row].caption, "");
        EXPECT_EQ(t[row].value, "");
    }
    EXPECT_EQ(t[3].value, "t абс"_cp);
    EXPECT_EQ(t[7].value, "АбсГр"_cp);
}

TEST_F(MethodsTest, CellTextIsTakenOverAndMarksTheMethodChanged) {
    struct Case {
        int row;
        const char* text;
        // Pointer to the member that the row should change; row 9 fills two members, so it appears
        // once for each.
        double ks::ProcessingParameters::*real;
        double expected;
    };
    // Text that is not a number gives 0, and spaces around a number are ignored. In row 9 the
    // slash parts standardA from standardB: "4" alone still sets standardA, and a second slash as
    // in "1/2/3" makes standardB 0, not 2 or 3.
    const Case reals[] = {
        {1, "0.75", &ks::ProcessingParameters::upMin, 0.75},
        {1, "abc", &ks::ProcessingParameters::upMin, 0.0},
        {4, " 2.5 ", &ks::ProcessingParameters::tolerance, 2.5},
        {9, "1.5/2", &ks::ProcessingParameters::standardA, 1.5},
        {9, "1.5/2", &ks::ProcessingParameters::standardB, 2.0},
        {9, "3/x", &ks::ProcessingParameters::standardB, 0.0},
        {9, "4", &ks::ProcessingParameters::standardA, 4.0},
        {9, "1/2/3", &ks::ProcessingParameters::standardB, 0.0},
    };
    for (const Case& c : reals) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.text);
        state_.params.methodName = "m1";
        // No row expects -99, so an expected 0.0 proves that the member was written and not just
        // left alone.
        state_.params.*c.real = -99;
        ks::SetParameterText(state_, c.row, c.text);
        EXPECT_EQ(state_.params.*c.real, c.expected);
        EXPECT_EQ(state_.params.methodName, "?");
    }

    struct IntCase {
        int row;
        const char* text;
        int expected;
    };
    // Whole numbers are held to the range of their field: 99999 becomes 32767, and peak numbers
    // stay within 1..255, so 300 becomes 255 and -4 becomes 1. "1.5" is no whole number and gives
    // 0; the edit stores that 0 as it is, because the raise to one point belongs to
    // RefreshParameters.
    const IntCase ints[] = {{0, "120", 120}, {0, "1.5", 0},   {0, "99999", 32767}, {5, "0", 1},
                            {5, "12", 12},   {5, "300", 255}, {8, "-4", 1},        {8, "9", 9}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.text);
        ks::SetParameterText(state_, c.row, c.text);
        // Any row other than 0 and 5 is read as the standard peak, so a case for a further row
        // needs its own branch.
        const int got = c.row == 0   ? state_.params.filterTimeConstant
                        : c.row == 5 ? state_.params.referencePeak
                                     : state_.params.standardPeak;
        EXPECT_EQ(got, c.expected);
    }

    // A substance name is cut to 32 characters.
    ks::SetParameterText(state_, 6, std::string(40, 'x'));
    EXPECT_EQ(state_.params.referenceSubstance, std::string(32, 'x'));

    // Rows that are not edited as text change nothing.
    state_.params.methodName = "m1";
    // Rows 2, 3, 7 and 10 hold coded choices, row 11 the method name, and 12 and -1 lie outside
    // the table. The name staying "m1" shows that a refused edit does not mark the method as
    // changed.
    for (int row : {2, 3, 7, 10, 11, 12, -1}) ks::SetParameterText(state_, row, "1");
    EXPECT_EQ(state_.params.methodName, "m1");
}

TEST_F(MethodsTest, ChoosingAnItemStoresItsPosition) {
    state_.params.methodName = "m1";
    // The item's position in the list is stored as the enum's value, so the order of the items and
    // of the enum must agree: position 1 of row 3 is RelativeTime.
    ks::ChooseParameterItem(state_, 3, 1);
    EXPECT_EQ(state_.params.criterion, ks::IdentCriterion::RelativeTime);
    EXPECT_EQ(state_.params.methodName, "?");
    EXPECT_TRUE(ks::ParameterRowOf(state_, 5).shown);
    EXPECT_TRUE(ks::ParameterRowOf(state_, 6).shown);

    // Positions 3 and 4 are tried one after the other because they are the last two; 5 is the
    // first one out of range.
    ks::ChooseParameterItem(state_, 2, 4);
    EXPECT_EQ(state_.params.markingMethod, ks::MarkingMethod::AutoPlus);
    EXPECT_EQ(ks::ParameterRowOf(state_, 2).value, "Авто+"_cp);
    ks::ChooseParameterItem(state_, 2, 3);
    EXPECT_EQ(state_.params.markingMethod, ks::MarkingMethod::Combined);

    state_.params.methodName = "m1";
    ks::ChooseParameterItem(state_, 2, 5);  // no such item
    ks::ChooseParameterItem(state_, 10, -1);
    // Row 1 is Up min, which is typed as text. Position 0 would be valid in a list, so it is the
    // row that gets refused.
    ks::ChooseParameterItem(state_, 1, 0);  // not a list row
    EXPECT_EQ(state_.params.methodName, "m1");
    EXPECT_EQ(state_.params.markingMethod, ks::MarkingMethod::Combined);
}

TEST_F(MethodsTest, RefreshRaisesTfToOnePointAndTellsTheWindows) {
    CountingHooks hooks;
    state_.hooks = &hooks;
    struct Case {
        bool loaded;
        double frequency;
        int tf, expected;
    };
    // 1000 / 12.5 = 80; with nothing loaded 16 Hz: rnd(62.5) = 62 (halves to even).
    const Case cases[] = {{true, 12.5, 50, 80},
                          {true, 12.5, 200, 200},
                          {false, 12.5, 50, 62},
                          {false, 0.0, 70, 70},
                          {true, 0.5, 10, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tf);
        state_.chromatogramLoaded = c.loaded;
        state_.samplingFrequency = c.frequency;
        state_.params.filterTimeConstant = static_cast<std::int16_t>(c.tf);
        ks::RefreshParameters(state_);
        EXPECT_EQ(state_.params.filterTimeConstant, c.expected);
    }
    // One notice for each call, including the two that left Tf as it was.
    EXPECT_EQ(hooks.refreshed, 5);
}

TEST_F(MethodsTest, ExistingMethodIsRewrittenOnlyAfterConfirmation) {
    const std::string old = "100\r\n100\r\n";
    Write("m1.trp", old);
    FillDistinct(state_.params);

    prompts_.answers = {false};
    // A refusal still returns true: the result says that the name was acceptable, not that a file
    // was written. The methodName check below tells the two outcomes apart.
    ASSERT_TRUE(ks::SaveMethodAs(state_, prompts_, "m1"));
    EXPECT_EQ(Bytes("m1.trp"), old);
    EXPECT_EQ(state_.params.methodName, "?");
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].kind, 'C');
    // "Методикa" ends in a Latin a (0x61).
    EXPECT_EQ(prompts_.said[0].text, "Методик"_cp + "\x61 m1" + " уже есть. Переписать?"_cp);

    prompts_.answers = {true};
    ASSERT_TRUE(ks::SaveMethodAs(state_, prompts_, "m1"));
    EXPECT_EQ(Bytes("m1.trp"), kDistinctFile);
    EXPECT_EQ(state_.params.methodName, "m1");
}

TEST_F(MethodsTest, FailedRewriteKeepsTheOldMethodFile) {
    // The state keeps its default parameters here, with standard peak 1 against 7 in this file, so
    // a rewrite that went through would change the bytes.
    const std::string old = kDistinctFile;
    Write("m1.trp", old);
    state_.params.methodName = "m1";
    // Makes each write report failure. The setting is shared by the whole program and not by the
    // fixture, so it has to be taken back before other tests save anything.
    ks::SetWriteFault([](const fs::path&, std::size_t) { return false; });
    // EXPECT and not ASSERT: a failed ASSERT would leave the test before the next line clears the
    // fault.
    EXPECT_THROW(ks::SaveMethod(state_, prompts_), ks::IoError);
    ks::SetWriteFault(nullptr);
    EXPECT_EQ(Bytes("m1.trp"), old);
}

TEST_F(MethodsTest, TypedNameIsCutToTwelveAndUnsafeNamesAreRefused) {
    ASSERT_TRUE(ks::SaveMethodAs(state_, prompts_, "abcdefghijklmnop"));
    EXPECT_EQ(state_.params.methodName, "abcdefghijkl");
    EXPECT_TRUE(fs::exists(Space("abcdefghijkl.trp")));

    // Blank names, parent folders, separators and a colon are refused before any file is made.
    // Each gives one 'W' message and leaves the current name alone, which is why both are set
    // afresh in each round.
    for (const char* bad : {"", "   ", "../evil", "a/b", "..", "c:x"}) {
        SCOPED_TRACE(bad);
        prompts_.said.clear();
        state_.params.methodName = "keep";
        EXPECT_FALSE(ks::SaveMethodAs(state_, prompts_, bad));
        EXPECT_EQ(state_.params.methodName, "keep");
        ASSERT_EQ(prompts_.said.size(), 1u);
        EXPECT_EQ(prompts_.said[0].kind, 'W');
    }
    // From SPACE, "../evil" would lead to the program folder itself, so that is where a stray file
    // would show up.
    EXPECT_FALSE(fs::exists(root_ / "evil.trp"));
    // The one file is abcdefghijkl.trp from the first save.
    EXPECT_EQ(ks::ListFiles(root_ / "SPACE", "*.*").size(), 1u);
}

TEST_F(MethodsTest, MissingOrShortMethodFileFailsKeepingWhatWasRead) {
    FillDistinct(state_.params);
    const ks::ProcessingParameters before = state_.params;
    state_.params.methodName = "none";
    EXPECT_THROW(ks::LoadMethod(state_), ks::IoError);
    EXPECT_EQ(state_.params.filterTimeConstant, before.filterTimeConstant);
    EXPECT_EQ(state_.params.upMin, before.upMin);

    // Cut off after line 5: Tf, tolerance, marking method and Up min are taken.
    Write("short.trp", "300\r\n300\r\n 1.00000000000000E+0001\r\n1\r\n 3.00000000000000E+0000\r\n");
    state_.params.methodName = "short";
    // Written as try and catch because the text of the error is checked too: it has to name the
    // file.
    try {
        ks::LoadMethod(state_);
        FAIL() << "a short file must fail";
    } catch (const ks::IoError& e) {
        EXPECT_NE(std::string(e.what()).find("short.trp"), std::string::npos);
    }
    EXPECT_EQ(state_.params.filterTimeConstant, 300);
    EXPECT_EQ(state_.params.tolerance, 10.0);
    EXPECT_EQ(state_.params.markingMethod, ks::MarkingMethod::Archive);
    EXPECT_EQ(state_.params.upMin, 3.0);
    EXPECT_EQ(state_.params.criterion, before.criterion);
    EXPECT_EQ(state_.params.standardB, before.standardB);
}

TEST_F(MethodsTest, PeakNumberZeroAndNonNumbersInAFile) {
    Write("z0.trp", "x\r\n\r\nfive\r\n3\r\n1e\r\n1\r\n0\r\n1\r\n2\r\nEthan\r\n0\r\n0\r\n3\r\n");
    state_.params.methodName = "z0";
    ks::LoadMethod(state_);
    EXPECT_EQ(state_.params.referencePeak, 1);
    EXPECT_EQ(state_.params.standardPeak, 1);
    EXPECT_EQ(state_.params.tolerance, 0.0);
    EXPECT_EQ(state_.params.upMin, 0.0);
    EXPECT_EQ(state_.params.markingMethod, ks::MarkingMethod::Combined);
    // Tf "x" reads as 0 and the refresh after loading raises it (16 Hz: 62 ms).
    EXPECT_EQ(state_.params.filterTimeConstant, 62);
}

// Every coded line with a value past each end of its range: the file is
// refused naming itself and the line, and the parameters stay.
TEST_F(MethodsTest, OutOfRangeCodesRefuseTheFileKeepingTheParameters) {
    const struct {
        const char* name;
        // Counted from 1, as in the error message.
        int line;
        const char* text;
        bool refused;
    } cases[] = {
        {"marking method 3, Комбин", 4, "3", false},
        {"marking method 4, Авто+", 4, "4", false},
        {"marking method 5", 4, "5", true},
        {"marking method -1", 4, "-1", true},
        {"criterion 2", 6, "2", true},
        {"criterion -1", 6, "-1", true},
        {"reference peak 0, read as 1", 7, "0", false},
        {"reference peak 255", 7, "255", false},
        {"reference peak 256", 7, "256", true},
        {"reference peak -1", 7, "-1", true},
        {"quantitative method 2", 8, "2", true},
        {"quantitative method -1", 8, "-1", true},
        {"standard peak 256", 11, "256", true},
        {"standard peak -3", 11, "-3", true},
        {"area method 2", 12, "2", true},
        {"area method -1", 12, "-1", true},
        {"a text that is not a number reads as 0", 4, "Комби", false},
    };
    for (const auto& c : cases) {
        // Starts from a valid file and replaces a single line, so a refusal can only come from
        // that line.
        std::vector<std::string> lines = ks::SplitLines(kDistinctFile);
        lines[static_cast<std::size_t>(c.line - 1)] = ks::Cp1251(c.text);
        Write("bad.trp", ks::JoinLines(lines));
        state_.params = ks::ProcessingParameters{};
        state_.params.methodName = "bad";
        const ks::ProcessingParameters before = state_.params;
        prompts_.said.clear();
        if (!c.refused) {
            EXPECT_NO_THROW(ks::LoadMethod(state_)) << c.name;
            continue;
        }
        try {
            ks::LoadMethod(state_);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << c.name << ": taken";
        } catch (const ks::IoError& e) {
            // The message quotes the text of the line as it stands. It is compared without
            // conversion to the code page, which works because the refused rows are plain digits
            // and signs.
            EXPECT_EQ(std::string(e.what()), "Неверное значение в строке "_cp +
                                                 std::to_string(c.line) + " файла "_cp +
                                                 ks::CpName(Space("bad.trp")) + ": " + c.text)
                << c.name;
        }
        EXPECT_EQ(ks::MethodLines(state_.params), ks::MethodLines(before)) << c.name;
        // Checked apart because the method name is not among the thirteen lines.
        EXPECT_EQ(state_.params.methodName, "bad") << c.name;
    }
}

TEST_F(MethodsTest, ChosenPathsGiveMethodBindingAndCalibrationNames) {
    FillDistinct(state_.params);
    ASSERT_TRUE(ks::SaveMethodAs(state_, prompts_, "metan"));
    // Back to the defaults, with standard peak 1, so the 7 below has to come from the chosen file.
    state_.params = {};

    ks::ChooseMethod(state_, Chosen("metan.trp"));
    EXPECT_EQ(state_.params.methodName, "metan");
    EXPECT_EQ(state_.params.standardPeak, 7);

    // A binding keeps the extension and is cut to 12 characters in all: "metan.trp" fits, while
    // "averyverylongname.trp" becomes "averyverylon" and loses its extension. The second file was
    // never written, so binding does not need it to exist. Channels run from 0 to 3.
    ks::BindChannel(state_, 2, Chosen("metan.trp"));
    ks::BindChannel(state_, 3, Chosen("averyverylongname.trp"));
    ks::BindChannel(state_, 4, Chosen("x.trp"));  // no such channel
    EXPECT_EQ(state_.channelMethods[2], "metan.trp");
    EXPECT_EQ(state_.channelMethods[3], "averyverylon");

    // A calibration name ends at its first dot and is cut to 8 characters, so "calibration1" gives
    // "calibrat" and "gas.v2" gives "gas".
    ks::ChooseActiveCalibration(state_, Chosen("calibration1.grd"));
    EXPECT_EQ(state_.activeCalibrationName, "calibrat");
    ks::ChooseActiveCalibration(state_, Chosen("gas.v2.grd"));
    EXPECT_EQ(state_.activeCalibrationName, "gas");
    // A file chosen outside the settings folder still gives its own name.
    ks::ChooseActiveCalibration(state_, "elsewhere/abc.grd");
    EXPECT_EQ(state_.activeCalibrationName, "abc");
    // A program folder that itself lies under a folder named SPACE.
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    // The last SPACE in the path counts; stopping at the first would give the name with "prog" and
    // the second SPACE still in front.
    EXPECT_EQ(ks::NameAfterSettingsFolder("SPACE" + sep + "prog" + sep + "SPACE" + sep + "k.trp"),
              "k.trp");
}

TEST_F(MethodsTest, ChannelLetterSelectsTheBoundMethod) {
    struct Case {
        const char* file;
        int channel;
    };
    // The letter just before the extension decides, in either case: A to D give 0 to 3. Other
    // letters, a name without an extension and an extension without a name give -1. The dot in the
    // folder "S.1" must not be taken for the start of the extension.
    const Case cases[] = {{"H1A.hrm", 0},          {"h12a.HRM", 0}, {"H3b.hrm", 1}, {"H4C.hrm", 2},
                          {"DATA/S.1/H5d.hrm", 3}, {"H6E.hrm", -1}, {"H7A", -1},    {".hrm", -1}};
    for (const Case& c : cases) EXPECT_EQ(ks::ChannelOf(c.file), c.channel) << c.file;

    FillDistinct(state_.params);
    ASSERT_TRUE(ks::SaveMethodAs(state_, prompts_, "chanA"));
    state_.params = {};
    // One entry for each channel A to D: a file that exists, one that does not, and two left
    // unbound.
    state_.channelMethods = {"chanA.trp", "gone.trp", "", ""};
    CountingHooks hooks;
    state_.hooks = &hooks;

    // Binding off: nothing happens.
    ks::ApplyChannelBinding(state_, "H1a.hrm");
    EXPECT_EQ(state_.params.methodName, "?");

    state_.bindingOn = true;
    ks::ApplyChannelBinding(state_, "H1a.hrm");
    EXPECT_EQ(state_.params.methodName, "chanA");
    EXPECT_EQ(state_.params.standardPeak, 7);
    // Counts the refresh at the end of loading; the call made with binding off added none.
    EXPECT_EQ(hooks.refreshed, 1);

    // A bound file that is not there: the name is taken, nothing is loaded.
    state_.params = {};
    // Unlike LoadMethod, which throws for a file that is not there, the binding passes over it
    // quietly. The refresh count staying at 1 and the default standard peak confirm that nothing
    // was loaded.
    ks::ApplyChannelBinding(state_, "H2B.hrm");
    EXPECT_EQ(state_.params.methodName, "gone");
    EXPECT_EQ(state_.params.standardPeak, 1);
    EXPECT_EQ(hooks.refreshed, 1);

    // Nothing bound to channel C: the current method stays.
    state_.params.methodName = "cur";
    ks::ApplyChannelBinding(state_, "H3C.hrm");
    EXPECT_EQ(state_.params.methodName, "cur");
}
