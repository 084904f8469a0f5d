/*
 * Checks the way from the paths chosen by the user to a chromatogram ready for viewing.
 * TakeChosenFiles turns the paths into a batch list, a current file and a series folder, all kept
 * in WorkState; OpenSequence then reads that current file and sets the view mode. The two must run
 * in that order. A file that is empty or cannot be read has to leave the state with nothing
 * loaded, although TakeChosenFiles has already set the loaded flag.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "core/cp1251.h"
#include "core/files.h"
#include "road/opening.h"
#include "road/settings.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

TEST(Opening, SeriesFolderFromChosenPath) {
    struct Case {
        const char* path;
        const char* series;  // "" = the path names no series
    };
    // "DATA/ABCDEFGH/H1A.hrm" is exactly 21 characters, so the second row is the longest tail in
    // which "DATA" is still found. VERYLONGNAME pushes it out of reach, and the parent folder's
    // name is then cut to 8 characters.
    const Case cases[] = {
        {"/home/u/ks/DATA/SER1/H12A.hrm", "SER1"},
        {"/x/DATA/ABCDEFGH/H1A.hrm", "ABCDEFGH"},
        {"/x/DATA/HEX/H1A.hrm", "HEX"},
        // "DATA" beyond the last 21 characters: the parent folder names it.
        {"/x/DATA/SERIES1/H123456789A.hrm", "SERIES1"},
        {"/x/DATA/VERYLONGNAME/H1A.hrm", "VERYLONG"},
        // A file not named "H...".
        {"/x/DATA/SER3/probe.hrm", "SER3"},
        // The search is case-sensitive.
        {"/x/data/SER2/H1A.hrm", ""},
        {"/tmp/H1A.hrm", ""},
        {"H1A.hrm", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SeriesFolderFromPath(c.path), c.series) << c.path;
}

TEST(Opening, SeveralFilesFormTheBatchListInReverseOrder) {
    WorkState state;
    state.seriesFolder = "OLD";
    state.secondFileLoaded = true;
    // The list counts from 1 and slot 0 stays empty. The file chosen last comes first, so both the
    // current file and the series come from H3A in S2.
    TakeChosenFiles(state, {"/k/DATA/S1/H1A.hrm", "/k/DATA/S1/H2A.hrm", "/k/DATA/S2/H3A.hrm"});
    EXPECT_EQ(state.batchCount, 3);
    EXPECT_EQ(state.batchIndex, 1);
    const std::vector<std::string> expected = {"", "/k/DATA/S2/H3A.hrm", "/k/DATA/S1/H2A.hrm",
                                               "/k/DATA/S1/H1A.hrm"};
    EXPECT_EQ(state.batchList, expected);
    EXPECT_EQ(state.currentFileName, "/k/DATA/S2/H3A.hrm");
    EXPECT_EQ(state.seriesFolder, "S2");
    EXPECT_TRUE(state.chromatogramLoaded);
    EXPECT_FALSE(state.secondFileLoaded);
    EXPECT_EQ(state.helpContext, 12);
}

TEST(Opening, OneFileReplacesAnEarlierBatch) {
    WorkState state;
    state.seriesFolder = "KEEP";
    // This batch already replaces "KEEP" with "S1", which is why the check after the next choice
    // expects "S1".
    TakeChosenFiles(state, {"/a/DATA/S1/H1A.hrm", "/a/DATA/S1/H2A.hrm"});
    const std::string longName = "/elsewhere/" + std::string(90, 'x') + ".hrm";
    TakeChosenFiles(state, {longName});
    EXPECT_EQ(state.batchCount, 1);
    EXPECT_EQ(state.batchIndex, 1);
    ASSERT_EQ(state.batchList.size(), 2u);
    // Kept whole, or it would name no file.
    EXPECT_EQ(state.currentFileName, longName);
    EXPECT_EQ(state.batchList[1], state.currentFileName);
    // The path names no series: the folder stays.
    EXPECT_EQ(state.seriesFolder, "S1");

    // An empty choice leaves the current file alone.
    TakeChosenFiles(state, {});
    EXPECT_EQ(state.currentFileName, longName);
}

class OpenSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.Series("S1");
        state_.programFolder = root_;
        // A fresh installation: settings and an empty active calibration.
        CreateMissingSettings(state_);
        // Reading the settings also sets the series folder from treat.dat, so "S1" has to be
        // assigned after it.
        ReadSettings(state_);
        state_.seriesFolder = "S1";
    }

    // 20 header words (16 Hz), the samples, the final word.
    std::string WriteHrm(const char* name, int samples) const {
        Hrm hrm;
        hrm.header[10] = 0;
        for (int i = 0; i < samples; ++i) hrm.samples.push_back(static_cast<std::int16_t>(i % 50));
        return CpName(folder_.PutHrm(root_ / "DATA" / "S1" / name, hrm));
    }

    ProgramFolder folder_{"ks_open"};
    // Initialised from folder_, so it must stay declared after it.
    const fs::path root_ = folder_.Root();
    WorkState state_;
    ScriptedPrompts prompts_;
};

TEST_F(OpenSequenceTest, OpensAndPreparesTheView) {
    state_.view.magnification = 4;
    state_.passportChanged = true;
    TakeChosenFiles(state_, {WriteHrm("H1A.hrm", 2000)});
    ASSERT_TRUE(OpenSequence(state_, prompts_));
    EXPECT_TRUE(state_.chromatogramLoaded);
    EXPECT_EQ(state_.viewMode, ViewMode::Viewing);
    EXPECT_EQ(state_.view.magnification, 1.0);
    EXPECT_FALSE(state_.passportChanged);
    // Tf 500 ms at 16 Hz: width 8, 2000 samples give 250 points of 0.5 s.
    EXPECT_EQ(state_.pointCount, 250);
    EXPECT_EQ(state_.durationSeconds, 125);
}

TEST_F(OpenSequenceTest, EmptyFileLeavesNothingLoaded) {
    // 20 header words, 78 samples and the final word make a file of 99 words, which is refused as
    // empty.
    TakeChosenFiles(state_, {WriteHrm("H2A.hrm", 99 - 21)});
    EXPECT_FALSE(OpenSequence(state_, prompts_));
    EXPECT_FALSE(state_.chromatogramLoaded);
    EXPECT_EQ(state_.viewMode, ViewMode::NoChromatogram);
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.front().text, "Файл пустой"_cp);
}

TEST_F(OpenSequenceTest, UnreadableFileLeavesNothingLoaded) {
    TakeChosenFiles(state_, {WriteHrm("H3A.hrm", 2000)});
    // A successful opening first puts the state into viewing mode, so the checks after the failure
    // prove a reset and not just untouched initial values.
    ASSERT_TRUE(OpenSequence(state_, prompts_));
    TakeChosenFiles(state_, {CpName(root_ / "DATA" / "S1" / "H9A.hrm")});
    EXPECT_ANY_THROW(OpenSequence(state_, prompts_));
    EXPECT_FALSE(state_.chromatogramLoaded);
    EXPECT_EQ(state_.viewMode, ViewMode::NoChromatogram);
}

}  // namespace
}  // namespace ks
