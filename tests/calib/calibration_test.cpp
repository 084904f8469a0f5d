/*
 * Checks how calibration text is built, parsed, stored and replaced. The plain tests pass strings
 * through the builders and parsers; the CalibrationFiles tests run the same text through real
 * files in a fresh program folder and compare bytes. A header built from WorkState yields the
 * 48-character key by which ReadActiveBlocks later picks matching blocks, so the column positions
 * tie the tests together. Appending, rewriting and reading take their paths from the same state. A
 * fault set with SetWriteFault stays in force until it is set back to nullptr.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <sys/wait.h>
#include <csignal>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Header values of a chromatogram whose calibration header line is kHeader.
void SetConditions(WorkState& s) {
    s.header.detectorIndex = 3;
    s.header.gasIndex = 1;
    s.header.columnIndex = 12;
    // The texts go into the header as they stand, four characters wide. "-999" fills its field,
    // which is why kHeader shows it directly after 50 with no blank between; a narrower text would
    // shift the fields after it and change the key.
    s.header.wordTexts = {" 150", "  10", "   2", "  30", "  40", "  50", "-999"};
    s.header.smIndex = 2;
    s.header.gainExponent = 1;
    s.header.gainMultiplier = 2;
    // The header keeps two significant digits, so 1.234 is written as 1.2E+0000 and reads back as
    // 1.2.
    s.scaleFactor = 1.234;
}

// Worked by hand from the header layout: 67 characters.
const std::string kHeader = "# 3 1 12 150  10   2  30  40  50-999   0   0   2 1.2E+0000 4 1    2";

// Gives a test its own program folder and a state pointing into it, with "gaz1" as the active
// calibration. Put and Get work on raw bytes, so line ends and the closing "#" are compared
// exactly.
class CalibrationFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        state_.programFolder = root_;
        state_.activeCalibrationName = "gaz1";
        SetConditions(state_);
        state_.samplingFrequency = 2;  // half a second a point
        // With one sample a point, a row's position divided by the frequency is its time: 240 / 2
        // gives 120 s in the written entry.
        state_.decimationWidth = 1;
    }
    fs::path Space(const std::string& name) const { return root_ / "SPACE" / name; }
    void Put(const std::string& name, const std::string& bytes) const {
        folder_.Put(Space(name), bytes);
    }
    std::string Get(const std::string& name) const { return ReadBytes(Space(name)); }

    ks::ProgramFolder folder_{"ks_calib"};
    // Must stay below folder_, because members are initialised in order of declaration and this
    // one asks folder_ for its path.
    const std::filesystem::path root_ = folder_.Root();
    WorkState state_;
};

TEST(CalibrationHeader, LineAndKeyFromTheHeaderValues) {
    WorkState s;
    SetConditions(s);
    const std::string line = BuildCalibrationHeader(s);
    EXPECT_EQ(line, kHeader);
    // Stops the test on a wrong length, since the fixed offsets used below (48 for the key, 10 for
    // the scale) mean something only in a 67-character line.
    ASSERT_EQ(line.size(), kCalibrationHeaderLength);
    EXPECT_EQ(ConditionsKeyOf(line), kHeader.substr(0, 48));

    // The scale keeps two significant digits in the 10-character field.
    const struct {
        double scale;
        const char* field;
    } scales[] = {{1.0, " 1.0E+0000"}, {0.0567, " 5.7E-0002"}, {12.0, " 1.2E+0001"}};
    for (const auto& c : scales) {
        s.scaleFactor = c.scale;
        // The mantissa is rounded, not cut: 0.0567 becomes 5.7E-0002. The exponent has a sign and
        // four digits, which with the leading blank fills the ten columns.
        EXPECT_EQ(BuildCalibrationHeader(s).substr(48, 10), c.field) << c.scale;
    }
}

TEST(CalibrationHeader, ScaleFieldsReadBack) {
    const CalibrationBlock b = ParseCalibrationHeader(kHeader);
    EXPECT_EQ(b.key, kHeader.substr(0, 48));
    EXPECT_DOUBLE_EQ(b.scale, 1.2);
    EXPECT_EQ(b.gainCode, 4);
    EXPECT_EQ(b.gainExponent, 1);
    EXPECT_EQ(b.gainMultiplier, 2);
}

TEST(CalibrationEntry, FieldsAndSwitchedOffMark) {
    const std::string on = "  300 1.23456789E+0003 5.00000000E+0000 1  0.00" + "Метан"_cp;
    const CalibrationEntry e = ParseCalibrationEntry(on);
    EXPECT_DOUBLE_EQ(e.retentionTime, 300);
    EXPECT_DOUBLE_EQ(e.response, 1234.56789);
    EXPECT_DOUBLE_EQ(e.concentration, 5);
    EXPECT_EQ(e.substance, "Метан"_cp);
    EXPECT_FALSE(e.switchedOff);

    // A trailing "-" marks the entry as switched off. It is taken off the substance name but stays
    // in the line, so that writing the line back keeps the mark.
    const CalibrationEntry off = ParseCalibrationEntry(on + "-");
    EXPECT_TRUE(off.switchedOff);
    EXPECT_EQ(off.substance, "Метан"_cp);
    EXPECT_EQ(off.line, on + "-");

    // The name starts at column 47, after 5 characters of time, two numbers of 17, a flag of 2 and
    // a field of 6. Of the 40 characters placed there, 32 are kept.
    const std::string longName(40, 'x');
    EXPECT_EQ(ParseCalibrationEntry(on.substr(0, 47) + longName).substance, std::string(32, 'x'));
}

TEST(ConvertEntry, ResponsePerUnitOfScale) {
    const std::string tail = " 5.00000000E+0000 1  0.00" + "Метан"_cp;
    // Conversion replaces the response text alone: 8 decimals become 14, so what follows moves six
    // columns to the right, while the time and the tail keep their characters.
    const std::string entry = "  300 1.23456789E+0003" + tail;
    // 1234.56789 / 2 x 10 / 64, worked out separately.
    EXPECT_EQ(ConvertEntry(entry, 2.0, 4), "  300 9.64506164062500E+0001" + tail);

    const struct {
        double r, scale;
        int code;
        double expected;
    } cases[] = {
        {1000, 4, 4, 1000.0 / 4 * 10 / 64},
        {1000, 4, 1, 1000.0 / 4 * 10},   // code 1: no gain division
        {1000, 0, 4, 1000.0 * 10 / 64},  // an unreadable scale counts as 1
        {1e300, 1e-300, 4, 0},           // beyond any number: 0, never an infinity
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ConvertedResponse(c.r, c.scale, c.code), c.expected)
            << c.r << " " << c.scale;
}

TEST(CalibrationFileLayout, BlocksEntriesAndTheClosingLine) {
    const std::vector<std::string> lines = {
        "leading text",
        kHeader,
        "  100 1.00000000E+0003 1.00000000E+0000 1  0.00A",
        "  200 1.00000000E+0003 1.00000000E+0000 1  0.00B-",
        "#other conditions-",  // passed over: stays an entry of the first block
        "#other conditions",
        "#",
    };
    // The first line starting with "#" opens a block, and what stands before it goes to
    // leadingLines. A "#" line ending in "-" opens nothing, hence three entries in the first block
    // and two blocks in all.
    const CalibrationFile f = ParseCalibrationFile(lines);
    EXPECT_EQ(f.leadingLines, std::vector<std::string>{"leading text"});
    ASSERT_EQ(f.blocks.size(), 2u);
    ASSERT_EQ(f.blocks[0].entries.size(), 3u);
    EXPECT_TRUE(f.blocks[0].entries[1].switchedOff);
    EXPECT_EQ(f.blocks[0].entries[1].substance, "B");
    EXPECT_EQ(f.blocks[1].header, "#other conditions");
    EXPECT_EQ(CalibrationFileLines(f), lines);

    // A file without its closing line gets one when written back.
    auto open = lines;
    open.pop_back();
    EXPECT_EQ(CalibrationFileLines(ParseCalibrationFile(open)), lines);
}

TEST(ActiveBlocks, OnlyMatchingKeysAndSwitchedOnEntries) {
    // Differs from kHeader in the third character alone, which is inside the 48-character key, so
    // its block must not be chosen.
    const std::string other = "# 4" + kHeader.substr(3);
    const std::string e = " 1.00000000E+0003 1.00000000E+0000 1  0.00";
    const std::vector<std::string> lines = {
        "  999" + e + "before any header",
        kHeader,
        "  100" + e + "A",
        "  110" + e + "B-",
        other + "-",  // a header switched off: its entries stay with kHeader
        "  120" + e + "C",
        other,
        "  130" + e + "D",
        kHeader,
        "  140" + e + "E",
        "#",
        "  150" + e + "after the closing line",
    };
    // Unlike ParseCalibrationFile, this keeps the entries in use. B is switched off, D has another
    // key, and the entries of 999 and 150 s lie outside any block. C is kept, because the
    // switched-off header above it does not end the first block.
    const auto blocks = ReadActiveBlocks(lines, kHeader);
    std::vector<std::string> names;
    for (const auto& b : blocks)
        for (const auto& entry : b.entries) names.push_back(entry.substance);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "E"}));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_DOUBLE_EQ(blocks[1].scale, 1.2);
    // Changes the fourth character too, giving a key that no header in the list has. The result is
    // an empty list rather than an error.
    EXPECT_TRUE(ReadActiveBlocks(lines, other.substr(0, 3) + "x" + kHeader.substr(4)).empty());
}

TEST_F(CalibrationFiles, AppendToAnEmptyCalibration) {
    Put("gaz1.grd", "#\r\n");
    const std::vector<CalibrationRow> rows = {
        {240, "  12.345", "5", "Метан"_cp}, {5, "1000", " 0.5", "?"},  // 2.5 s rounds to the even 2
    };
    AppendCalibrationBlock(state_, rows);
    // Both responses are multiplied by the same factor, 6.404832: 1000 gives 6404.832 and 12.345
    // gives 79.067651. The new block goes before the closing "#", which stays the last line.
    EXPECT_EQ(Get("gaz1.grd"),
              kHeader + "\r\n" + "  120 7.90676510E+0001 5.00000000E+0000 1  0.00" + "Метан"_cp +
                  "\r\n" + "    2 6.40483200E+0003 5.00000000E-0001 1  0.00?\r\n" + "#\r\n");
    EXPECT_FALSE(fs::exists(Space("gaz1.bak")));  // an append makes no backup
    EXPECT_FALSE(fs::exists(Space("z")));

    // The same conditions again: a second block, both active.
    AppendCalibrationBlock(state_, {{600, "1", "1", "A"}});
    const auto blocks = ReadActiveBlocks(ReadActiveCalibration(state_), kHeader);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].entries.size(), 1u);
    EXPECT_EQ(Get("gaz1.grd").substr(Get("gaz1.grd").size() - 5), "\r\n#\r\n");

    // No rows chosen: a header and no entries.
    AppendCalibrationBlock(state_, {});
    // A header without entries still counts as an active block, so callers must accept a block
    // whose entry list is empty.
    EXPECT_EQ(ReadActiveBlocks(ReadActiveCalibration(state_), kHeader).size(), 3u);
}

TEST_F(CalibrationFiles, AppendKeepsEveryByteBeforeTheClosingLine) {
    const std::string entry = "  100 1.00000000E+0003 1.00000000E+0000 1  0.00A";
    // Old lines keep their own line ends, even LF alone, while added lines end in CR LF. A last
    // entry without a line end gets one first; otherwise the new header would be glued to it.
    const struct {
        const char* what;
        std::string before, kept;
    } cases[] = {
        {"CR LF", kHeader + "\r\n" + entry + "\r\n#\r\n", kHeader + "\r\n" + entry + "\r\n"},
        {"LF only", kHeader + "\n" + entry + "\n#\n", kHeader + "\n" + entry + "\n"},
        {"no line end", kHeader + "\r\n" + entry + "\r\n#", kHeader + "\r\n" + entry + "\r\n"},
        {"not closed", kHeader + "\r\n" + entry, kHeader + "\r\n" + entry + "\r\n"},
    };
    // The backup of the last save in the archive window survives the append.
    const std::string saved = kHeader + "\r\n" + entry + "-\r\n#\r\n";
    Put("gaz1.bak", saved);
    for (const auto& c : cases) {
        Put("gaz1.grd", c.before);
        AppendCalibrationBlock(state_, {});
        EXPECT_EQ(Get("gaz1.grd"), c.kept + kHeader + "\r\n#\r\n") << c.what;
        EXPECT_EQ(Get("gaz1.bak"), saved) << c.what;
        EXPECT_FALSE(fs::exists(Space("z"))) << c.what;
    }
}

TEST_F(CalibrationFiles, MissingShortOrUnwritableCalibrationFails) {
    EXPECT_THROW(AppendCalibrationBlock(state_, {}), IoError);
    EXPECT_THROW(ReadActiveCalibration(state_), IoError);

    // Two bytes are one short of the smallest calibration, "#" with CR LF. Both the reader and the
    // append refuse the file and leave it as it is, although the append accepts LF line ends in a
    // longer file.
    Put("gaz1.grd", "#\n");
    EXPECT_THROW(AppendCalibrationBlock(state_, {}), IoError);
    EXPECT_THROW(ReadActiveCalibration(state_), IoError);
    EXPECT_EQ(Get("gaz1.grd"), "#\n");

    // A write that breaks part-way leaves the calibration as it was.
    Put("gaz1.grd", "#\r\n");
    // Returning false makes the write fail. The fault is cleared right after the call, before
    // other code writes files.
    SetWriteFault([](const fs::path&, std::size_t) { return false; });
    EXPECT_THROW(AppendCalibrationBlock(state_, {{600, "1", "1", "A"}}), IoError);
    SetWriteFault(nullptr);
    EXPECT_EQ(Get("gaz1.grd"), "#\r\n");
    EXPECT_FALSE(fs::exists(Space("gaz1.bak")));
}

TEST_F(CalibrationFiles, RewriteKeepsTheOldVersion) {
    const std::string before = kHeader + "\r\n  100 1.0E+0003 1.0E+0000 1  0.00A\r\n#\r\n";
    Put("gaz1.grd", before);
    CalibrationFile f = ParseCalibrationFile(ReadActiveCalibration(state_));
    // The writer takes the stored line, not the parsed fields: changing the text is enough to
    // switch the entry off, and the short number form 1.0E+0003 comes back unformatted.
    f.blocks[0].entries[0].line += "-";
    WriteCalibrationFile(state_, "gaz1", f);
    EXPECT_EQ(Get("gaz1.grd"), kHeader + "\r\n  100 1.0E+0003 1.0E+0000 1  0.00A-\r\n#\r\n");
    EXPECT_EQ(Get("gaz1.bak"), before);
}

TEST_F(CalibrationFiles, ConditionsAndResponseFiles) {
    EXPECT_EQ(ReadConditionsLine(state_), "");
    WriteConditionsLine(state_, kHeader);
    EXPECT_EQ(Get("stt.dat"), kHeader + "\r\n");
    EXPECT_EQ(ReadConditionsLine(state_), kHeader);

    // Before any identification there is no response table: empty, and created.
    EXPECT_TRUE(ReadResponseTable(state_).entries.empty());
    EXPECT_EQ(Get("grad.dat"), "");
    const std::string line = "  300 9.64506164062500E+0001 5.00000000E+0000 1  0.00" + "Метан"_cp;
    WriteResponseTable(state_, {line});
    EXPECT_EQ(Get("grad.dat"), line + "\r\n");
    const ResponseTable t = ReadResponseTable(state_);
    // The stored response has 14 decimals, six more than a calibration entry, so the concentration
    // and the name are found only if the reader allows for the wider column.
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_DOUBLE_EQ(t.entries[0].retentionTime, 300);
    EXPECT_DOUBLE_EQ(t.entries[0].response, 96.45061640625);
    EXPECT_DOUBLE_EQ(t.entries[0].concentration, 5);
    EXPECT_EQ(t.entries[0].substance, "Метан"_cp);
}

// A program killed at any moment of "St" leaves the calibration file whole,
// as it was before some append or after it: never missing, never cut.
TEST_F(CalibrationFiles, KilledDuringAnAppendTheFileIsOldOrNew) {
    Put("gaz1.grd", kHeader + "\r\n    2 6.40483200E+0003 5.00000000E-0001 1  0.00?\r\n#\r\n");
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> delay(0, 4000);
    // The file is not reset between trials, so a trial starts from whatever the killed child
    // before it left, and damage would carry on into later checks.
    for (int trial = 0; trial < 150; ++trial) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must leave through _exit on both paths. Returning or letting an exception out
        // would run the test runner and the fixture's destructors a second time, on the folder the
        // parent still uses.
        if (child == 0) {
            try {
                for (int k = 0; k < 40; ++k) AppendCalibrationBlock(state_, {{600, "1", "1", "A"}});
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        // Waiting comes before the checks, because kill only sends the signal; until the child is
        // gone it could still be changing the file.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(fs::is_regular_file(Space("gaz1.grd"))) << "trial " << trial;
        const std::string bytes = Get("gaz1.grd");
        ASSERT_GE(bytes.size(), 3u) << "trial " << trial;
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "#\r\n") << "trial " << trial;
        EXPECT_EQ(bytes.substr(0, kHeader.size()), kHeader) << "trial " << trial;
    }
}

}  // namespace
}  // namespace ks
