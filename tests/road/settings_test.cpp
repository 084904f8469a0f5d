/*
 * Checks how the settings travel between WorkState and the files of the SPACE folder. ReadSettings
 * takes "part", "pictfms", "metod" and "treat.dat" in that order and stops with an IoError at the
 * first one it cannot read or accept; WriteSettings puts the same values back. The optional list
 * of names filled by the reading can be handed to the writing, so that a file never read is not
 * overwritten. CreateMissingSettings must have run on a fresh installation before anything can be
 * read. The tests compare whole file contents as well as fields, so the exact line format is part
 * of what they hold fixed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "methods/methods.h"
#include "road/settings.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Each test starts with a default WorkState whose program folder is a temporary one. No settings
// file is written in SetUp, so a test chooses which of them exist by calling PutAll or Put.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { state_.programFolder = root_; }

    fs::path Space(const char* name) const { return root_ / "SPACE" / name; }
    void Put(const char* name, const std::string& bytes) const { folder_.Put(Space(name), bytes); }
    std::string Get(const char* name) const { return ReadBytes(Space(name)); }
    // The four files of a working installation; treat.dat as given.
    void PutAll(const std::string& treat) const {
        Put("part", "GAZ1\r\n");
        Put("pictfms", "bmpgif\r\n");
        // One line for each of the four channels. The third is empty, meaning no method is bound,
        // and still has to keep its place so that chan_d stays with the fourth.
        Put("metod", "m1.trp\r\nm2.trp\r\n\r\nchan_d.trp\r\n");
        Put("treat.dat", treat);
    }

    ProgramFolder folder_{"ks_settings"};
    // Initialised from folder_, so the order of these two members matters.
    const fs::path root_ = folder_.Root();
    WorkState state_;
};

// Every line in the form the files are written in: integers bare, reals in
// the 23-character exponent form, texts as they stand.
const std::string kTreat =
    "800\r\n"
    "800\r\n"
    " 7.50000000000000E+0000\r\n"
    "2\r\n"
    " 1.25000000000000E-0001\r\n"
    "1\r\n"
    "3\r\n"
    "1\r\n"
    "-2.50000000000000E+0001\r\n"
    "\xcc\xe5\xf2\xe0\xed\r\n"  // "Метан" in CP1251
    "SER7\r\n"
    "4\r\n"
    "-17\r\n"
    "natgas\r\n"
    "1\r\n"
    "1\r\n"
    " 1.00000000000000E+0003\r\n"
    "H12A.hrm\r\n"
    "0\r\n";

// A coded parameter line of treat.dat outside its range refuses the file by
// its own line number: the defaults stay and the file is not rewritten.
TEST_F(SettingsTest, OutOfRangeCodeInTreatDatIsRefusedByItsLine) {
    // Each row spoils one line of an otherwise good file with a value just outside its range. The
    // line counts from 1, as the error message does.
    const struct {
        const char* name;
        int line;  // of treat.dat
        const char* text;
    } cases[] = {
        {"marking method 5", 4, "5"},      {"marking method -1", 4, "-1"},
        {"criterion 2", 6, "2"},           {"reference peak 256", 7, "256"},
        {"quantitative method 2", 8, "2"}, {"standard peak -1", 12, "-1"},
        {"area method 2", 15, "2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = SplitLines(kTreat);
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        PutAll(JoinLines(lines));
        WorkState state;
        state.programFolder = root_;
        // A copy taken before reading, to compare with after the refusal.
        const ProcessingParameters defaults = state.params;
        std::vector<std::string> read;
        try {
            ReadSettings(state, &read);
            // Reached only when ReadSettings did not throw. ADD_FAILURE records the row and lets
            // the loop go on to the others.
            ADD_FAILURE() << c.name << ": taken";
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()), "Неверное значение в строке "_cp +
                                                 std::to_string(c.line) + " файла "_cp +
                                                 CpName(Space("treat.dat")) + ": " + c.text)
                << c.name;
        }
        // Comparing the parameters as method lines covers many fields at once, including those
        // whose lines stand before the bad one.
        EXPECT_EQ(MethodLines(state.params), MethodLines(defaults)) << c.name;
        EXPECT_EQ(state.seriesFolder, WorkState{}.seriesFolder) << c.name;
        // The list names only files read to the end, so treat.dat is absent while the three before
        // it stay.
        EXPECT_EQ(read, (std::vector<std::string>{"part", "pictfms", "metod"})) << c.name;
    }
}

// "Авто+" is the next code of the marking-method line: a treat.dat holding 4
// there reads as it and is written back byte for byte, as the other codes are.
TEST_F(SettingsTest, MarkingCodeFourIsAutoPlusAndRoundTrips) {
    std::vector<std::string> lines = SplitLines(kTreat);
    lines[3] = "4";
    const std::string treat = JoinLines(lines);
    PutAll(treat);
    ReadSettings(state_);
    EXPECT_EQ(state_.params.markingMethod, MarkingMethod::AutoPlus);
    WriteSettings(state_);
    EXPECT_EQ(Get("treat.dat"), treat);
}

// A name in "part" or "metod" must name a file of the settings folder: one
// that leads elsewhere is not taken, and the analyst is told where it stood.
TEST_F(SettingsTest, NamesLeadingOutOfTheSettingsFolderAreRefused) {
    // The refused names are at most 8 characters long, so the cut of the calibration name to 8
    // cannot change what is being judged.
    struct Case {
        const char* name;
        const char* line;
        bool taken;
    } cases[] = {
        {"plain", "GAZ1", true},      {"absolute", "/etc/pas", false},
        {"parent", "../../x", false}, {"backslashParent", "..\\x", false},
        {"drive", "c:x", false},      {"subfolder", "sub/x", false},
        {"dotDot", "..", false},
    };
    for (const auto& c : cases) {
        PutAll(kTreat);
        Put("part", std::string(c.line) + "\r\n");
        Put("metod", std::string("m1.trp\r\n") + c.line + "\r\n\r\n\r\n");
        WorkState state;
        state.programFolder = root_;
        std::vector<std::string> refused;
        ReadSettings(state, nullptr, &refused);
        // A refused calibration name leaves the default "grad" in place, whereas a refused channel
        // method leaves its slot empty.
        EXPECT_EQ(state.activeCalibrationName, c.taken ? c.line : "grad") << c.name;
        EXPECT_EQ(state.channelMethods[0], "m1.trp") << c.name;
        EXPECT_EQ(state.channelMethods[1], c.taken ? c.line : "") << c.name;
        if (c.taken) {
            EXPECT_TRUE(refused.empty()) << c.name;
            continue;
        }
        // Here a refusal is not an exception: reading goes on and gathers one message from each
        // file, "part" before "metod".
        ASSERT_EQ(refused.size(), 2u) << c.name;
        EXPECT_EQ(refused[0], "Имя файла вне папки настроек в строке 1 файла "_cp +
                                  CpName(root_ / "SPACE" / "part") + ": " + c.line)
            << c.name;
        EXPECT_EQ(refused[1], "Имя файла вне папки настроек в строке 2 файла "_cp +
                                  CpName(root_ / "SPACE" / "metod") + ": " + c.line)
            << c.name;
    }
}

TEST_F(SettingsTest, TreatDatRoundTripsByteForByte) {
    PutAll(kTreat);
    ReadSettings(state_);

    EXPECT_EQ(state_.params.filterTimeConstant, 800);
    EXPECT_DOUBLE_EQ(state_.params.tolerance, 7.5);
    EXPECT_EQ(state_.params.markingMethod, MarkingMethod::File);
    EXPECT_DOUBLE_EQ(state_.params.upMin, 0.125);
    EXPECT_EQ(state_.params.criterion, IdentCriterion::RelativeTime);
    EXPECT_EQ(state_.params.referencePeak, 3);
    EXPECT_EQ(state_.params.quantMethod, QuantMethod::InternalStandard);
    EXPECT_DOUBLE_EQ(state_.params.standardA, -25.0);
    EXPECT_EQ(state_.params.referenceSubstance, "Метан"_cp);
    EXPECT_EQ(state_.seriesFolder, "SER7");
    EXPECT_EQ(state_.params.standardPeak, 4);
    // This line is carried through unchanged, negative sign included, so that writing gives back
    // what was read.
    EXPECT_EQ(state_.treatLine13, -17);
    EXPECT_EQ(state_.params.methodName, "natgas");
    EXPECT_EQ(state_.params.areaMethod, AreaMethod::Deconvolution);
    EXPECT_DOUBLE_EQ(state_.params.standardB, 1000.0);
    EXPECT_EQ(state_.currentFileName, "H12A.hrm");
    EXPECT_FALSE(state_.view.temperatureShown);

    WriteSettings(state_);
    EXPECT_EQ(Get("treat.dat"), kTreat);
    EXPECT_EQ(Get("part"), "GAZ1\r\n");
    EXPECT_EQ(Get("pictfms"), "bmpgif\r\n");
    EXPECT_EQ(Get("metod"), "m1.trp\r\nm2.trp\r\n\r\nchan_d.trp\r\n");
}

TEST_F(SettingsTest, PeakNumbersOfZeroReadAsOne) {
    std::string treat = kTreat;
    // The search text includes the line ends on both sides, so it finds a line that is just "3"
    // and not the final 3 of "E+0003". Five characters are replaced by five, and no other line
    // moves.
    treat.replace(treat.find("\r\n3\r\n"), 5, "\r\n0\r\n");  // N опор
    treat.replace(treat.find("\r\n4\r\n"), 5, "\r\n0\r\n");  // N st
    PutAll(treat);
    ReadSettings(state_);
    EXPECT_EQ(state_.params.referencePeak, 1);
    EXPECT_EQ(state_.params.standardPeak, 1);
}

TEST_F(SettingsTest, CloseWritesTheNameInsideTheSeriesFolder) {
    PutAll(kTreat);
    ReadSettings(state_);
    state_.seriesFolder = "A";
    state_.currentFileName = CpName(root_ / "DATA" / "A" / "H1234567A.hrm");
    WriteSettings(state_);
    EXPECT_EQ(ReadLines(Space("treat.dat")).at(17), "H1234567A.hr");  // 12 characters
}

TEST(SettingsNames, NameInSeriesFolder) {
    struct Case {
        const char* path;
        const char* series;
        const char* name;
    };
    // Without a series, or with one that is not in the path, the last path element is used. The
    // cut to 12 characters applies to the result, so "H123456789012A.hrm" becomes "H12345678901".
    const Case cases[] = {
        {"/w/DATA/SER1/H12A.hrm", "SER1", "H12A.hrm"},
        // "A" also occurs inside "DATA": only the whole path element counts.
        {"/w/DATA/A/H1A.hrm", "A", "H1A.hrm"},
        {"/w/DATA/S/H123456789012A.hrm", "S", "H12345678901"},
        // Read at start as the bare name, never opened since.
        {"H7B.hrm", "SER1", "H7B.hrm"},
        // Chosen from somewhere else: the file's own name is kept.
        {"/w/other/H3C.hrm", "SER1", "H3C.hrm"},
        {"/w/DATA/SER1/H5D.hrm", "", "H5D.hrm"},
        {"", "SER1", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NameInSeriesFolder(c.path, c.series), c.name) << c.path;
}

TEST_F(SettingsTest, PictureFormatsFromLettersAnywhereInTheLine) {
    struct Case {
        const char* line;
        bool bmp, jpg, gif;
        const char* written;
    };
    // The search is case-sensitive, so "BMP" selects nothing. Writing uses the fixed order bmp,
    // jpg, gif whatever the order read, and drops all other characters: "gifbmp" comes back as
    // "bmpgif".
    const Case cases[] = {
        {"gifbmp", true, false, true, "bmpgif"},
        {"jpg", false, true, false, "jpg"},
        {"x bmp, jpg; gif", true, true, true, "bmpjpggif"},
        {"", false, false, false, ""},
        {"BMP", false, false, false, ""},
    };
    for (const auto& c : cases) {
        // WriteSettings at the end of each row rewrites the files, so every row puts them back
        // first.
        PutAll(kTreat);
        Put("pictfms", std::string(c.line) + "\r\n");
        WorkState state;
        state.programFolder = root_;
        ReadSettings(state);
        EXPECT_EQ(state.pictureFormats.bmp, c.bmp) << c.line;
        EXPECT_EQ(state.pictureFormats.jpg, c.jpg) << c.line;
        EXPECT_EQ(state.pictureFormats.gif, c.gif) << c.line;
        WriteSettings(state);
        EXPECT_EQ(Get("pictfms"), std::string(c.written) + "\r\n") << c.line;
    }
}

TEST_F(SettingsTest, ChannelBindingsAndCalibrationNameAreCut) {
    PutAll(kTreat);
    Put("part", "LONGCALIBRATION\r\n");
    // Names are cut to 12 characters, so the extension is lost here: 16 letters and ".trp" become
    // "abcdefghijkl". The lines that are absent read as empty names.
    Put("metod", "abcdefghijklmnop.trp\r\nb.trp\r\n");  // long name, two lines only
    ReadSettings(state_);
    EXPECT_EQ(state_.activeCalibrationName, "LONGCALI");
    EXPECT_EQ(state_.channelMethods[0], "abcdefghijkl");
    EXPECT_EQ(state_.channelMethods[1], "b.trp");
    EXPECT_EQ(state_.channelMethods[2], "");
    EXPECT_EQ(state_.channelMethods[3], "");
    WriteSettings(state_);
    // Writing gives four lines again, with the cut name and with empty lines for the two channels
    // the file did not have.
    EXPECT_EQ(Get("metod"), "abcdefghijkl\r\nb.trp\r\n\r\n\r\n");
}

TEST_F(SettingsTest, MissingFileStopsReadingAndKeepsWhatWasRead) {
    Put("part", "GAZ1\r\n");
    Put("pictfms", "jpg\r\n");
    Put("treat.dat", kTreat);  // never reached: "metod" is missing
    // Kept to show that no value of treat.dat got in; the file itself is good and holds 800.
    const auto tf = state_.params.filterTimeConstant;
    try {
        ReadSettings(state_);
        FAIL() << "no error for the missing file";
    } catch (const IoError& e) {
        // The message must name the missing file, so that the user knows which one to restore.
        EXPECT_NE(std::string(e.what()).find("metod"), std::string::npos) << e.what();
    }
    // Reading is not undone as a whole: what came from the files before the missing one stays in
    // the state.
    EXPECT_EQ(state_.activeCalibrationName, "GAZ1");
    EXPECT_TRUE(state_.pictureFormats.jpg);
    EXPECT_FALSE(state_.pictureFormats.gif);
    EXPECT_EQ(state_.params.filterTimeConstant, tf);
    EXPECT_EQ(state_.seriesFolder, "");
}

TEST_F(SettingsTest, FolderInPlaceOfAFileIsAnErrorAndOnlyWhatWasReadIsWritten) {
    PutAll(kTreat);
    // The file has to go first, since a folder cannot be created under a name already in use.
    fs::remove(Space("metod"));
    fs::create_directory(Space("metod"));
    std::vector<std::string> read;
    EXPECT_THROW(ReadSettings(state_, &read), IoError);
    EXPECT_EQ(state_.activeCalibrationName, "GAZ1");
    const std::vector<std::string> expected = {"part", "pictfms"};
    EXPECT_EQ(read, expected);

    state_.activeCalibrationName = "GAZ2";
    // With the list given, only "part" and "pictfms" are written. The changed "GAZ2" reaches the
    // disk, and the folder standing in place of "metod" is left alone.
    WriteSettings(state_, &read);
    EXPECT_EQ(Get("part"), "GAZ2\r\n");
    EXPECT_EQ(Get("treat.dat"), kTreat);  // never read: not replaced by defaults
}

TEST_F(SettingsTest, ShortTreatDatLeavesTheMissingValues) {
    PutAll("300\r\n300\r\n 2.00000000000000E+0000\r\n");
    state_.params.upMin = 0.5;
    ReadSettings(state_);
    EXPECT_EQ(state_.params.filterTimeConstant, 300);
    EXPECT_DOUBLE_EQ(state_.params.tolerance, 2.0);
    EXPECT_DOUBLE_EQ(state_.params.upMin, 0.5);
}

TEST_F(SettingsTest, FreshInstallationGetsFoldersAndReadableDefaults) {
    // The temporary program folder may already have these, and they would then be missing from the
    // list of things created.
    for (const char* folder : {"SPACE", "DATA", "doc"}) fs::remove_all(root_ / folder);
    const auto created = CreateMissingSettings(state_);
    // Folders come first and files after them, in the order of creation; the comparison is
    // sensitive to that order.
    const std::vector<std::string> all = {"SPACE",   "DATA",  "doc",       "part",
                                          "pictfms", "metod", "treat.dat", "grad.grd"};
    EXPECT_EQ(created, all);
    for (const char* folder : {"SPACE", "DATA", "doc"})
        EXPECT_TRUE(fs::is_directory(root_ / folder)) << folder;

    // A separate state, so the values checked below can only be its own defaults or come from the
    // files just written.
    WorkState read;
    read.programFolder = root_;
    ReadSettings(read);
    EXPECT_EQ(ReadLines(Space("treat.dat")).size(), 19u);
    EXPECT_EQ(read.params.filterTimeConstant, WorkState().params.filterTimeConstant);
    EXPECT_TRUE(read.pictureFormats.gif);
    EXPECT_TRUE(read.view.temperatureShown);
    // The active calibration exists, with no blocks yet.
    EXPECT_EQ(read.activeCalibrationName, "grad");
    EXPECT_EQ(ReadBytes(Space("grad.grd")), "#\r\n");

    // A second call finds everything in place and reports nothing, so it can be run at every
    // start.
    EXPECT_TRUE(CreateMissingSettings(state_).empty());
}

TEST_F(SettingsTest, OnlyMissingFilesAreCreated) {
    Put("part", "GAZ1\r\n");
    fs::create_directories(root_ / "DATA");
    fs::create_directories(root_ / "doc");
    // The folders exist already and are not listed. With "part" present and naming GAZ1, no
    // grad.grd is created either.
    const std::vector<std::string> expected = {"pictfms", "metod", "treat.dat"};
    EXPECT_EQ(CreateMissingSettings(state_), expected);
    EXPECT_EQ(Get("part"), "GAZ1\r\n");
}

TEST_F(SettingsTest, DocumentsFolderIsCreatedWithTheLabPicture) {
    fs::create_directories(root_ / "doc");
    WriteBytes(root_ / "doc" / "lab3.gif", "GIF89a");
    // Neither "docs" nor "ksdoc" exists yet, so both levels have to be created before the picture
    // is copied from "doc".
    state_.documentsFolder = root_ / "docs" / "ksdoc";
    CreateDocumentsFolder(state_);
    EXPECT_EQ(ReadBytes(state_.documentsFolder / "lab3.gif"), "GIF89a");

    // An existing folder is left as it is.
    fs::remove(state_.documentsFolder / "lab3.gif");
    CreateDocumentsFolder(state_);
    EXPECT_FALSE(fs::exists(state_.documentsFolder / "lab3.gif"));

    // A file in the way is reported.
    WriteBytes(root_ / "blocked", "");
    // "blocked" is a regular file, so no folder can be made beneath it, and the failure must
    // arrive as an IoError.
    state_.documentsFolder = root_ / "blocked" / "ksdoc";
    EXPECT_THROW(CreateDocumentsFolder(state_), IoError);
}

}  // namespace
}  // namespace ks
