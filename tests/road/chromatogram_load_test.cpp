// Opening a chromatogram as a step of the analysis: the channel's method, the
// refreshed parameters and the windows around the codec's reading, and the
// comment save that reruns the extremum step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cp1251.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "road/chromatogram_load.h"
#include "support/program_folder.h"
#include "support/counting_hooks.h"

namespace ks {
namespace {

// Each test gets its own program folder and a fresh WorkState pointing at it. A test must set
// currentFileName before loading, because ChromatogramLoad takes the file to open from the state
// and not as an argument.
class ChromatogramLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state_ = std::make_unique<WorkState>();
        state_->programFolder = folder_.Root();
        state_->params.filterTimeConstant = 62;  // width 1 at 16 Hz
    }
    fs::path Put(const std::string& name, const Hrm& hrm) {
        return folder_.PutHrm(folder_.Series() / name, hrm);
    }

    ProgramFolder folder_{"ks600_road_load"};
    std::unique_ptr<WorkState> state_;
    ScriptedPrompts prompts_;
};

TEST_F(ChromatogramLoadTest, RefreshesParametersAndPassportOnceAfterReading) {
    RecordingHooks hooks;
    state_->hooks = &hooks;
    state_->params.filterTimeConstant = 10;  // below the 1000 / 16 Hz the parameters allow
    state_->currentFileName = CpName(Put("H1A.hrm", Hrm(16, Ramp(200))));
    ASSERT_TRUE(ChromatogramLoad(*state_, prompts_));
    EXPECT_TRUE(state_->chromatogramLoaded);
    EXPECT_EQ(state_->params.filterTimeConstant, 62);  // rnd(62.5), halves to even
    EXPECT_EQ(hooks.passport, 1);
    EXPECT_EQ(hooks.parameters, 1);

    // A refused file tells nobody.
    state_->currentFileName = CpName(folder_.Put(folder_.Series() / "H2A.hrm", "short"));
    // The file holds only five bytes. The hooks keep counting across both loads, so totals still
    // at 1 show that the refused load called neither of them.
    EXPECT_FALSE(ChromatogramLoad(*state_, prompts_));
    EXPECT_EQ(hooks.passport, 1);
    EXPECT_EQ(hooks.parameters, 1);
}

TEST_F(ChromatogramLoadTest, ChannelMethodIsTakenOnlyForTheCurrentChromatogram) {
    const fs::path p = Put("H3A.hrm", Hrm(16, Ramp(200)));
    state_->channelMethods[0] = "metA.trp";
    state_->currentFileName = CpName(p);
    struct Case {
        const char* name;
        bool bindingOn, asCurrent;
        const char* method;
    };
    const Case cases[] = {{"second file", true, false, "?"},
                          {"binding off", false, true, "?"},
                          {"current, bound", true, true, "metA"}};
    // All rows share one file and one state, so methodName goes back to "?" first; otherwise a
    // method taken in one row could pass for the result of the next. Only the row with both flags
    // true takes slot 0, and "metA.trp" arrives without its extension.
    for (const auto& c : cases) {
        state_->params.methodName = "?";
        state_->bindingOn = c.bindingOn;
        LoadOptions options;
        options.asCurrent = c.asCurrent;
        ASSERT_TRUE(ChromatogramLoad(*state_, prompts_, options)) << c.name;
        EXPECT_EQ(state_->params.methodName, c.method) << c.name;
    }
}

TEST_F(ChromatogramLoadTest, SaveCommentRerunsTheExtremumStepKeepingTheSubstances) {
    Hrm hrm(16, Ramp(300));
    hrm.marks = {{10, 20, 'M'}};
    state_->currentFileName = CpName(Put("H1A.hrm", hrm));
    ASSERT_TRUE(ChromatogramLoad(*state_, prompts_));
    state_->peaks[1].substance = "Ацетон"_cp;
    // Extremum and apex are wiped so that only a rerun of the step can bring them back. At filter
    // width 1 the work points match the samples one to one, so the mark from 10 to 20 must give
    // apex 20 again.
    state_->peaks[1].extremum = 0;
    state_->peaks[1].apex = 0;

    SaveComment(*state_, "new");
    EXPECT_EQ(ReadComment(FsPath(state_->currentFileName)), "new");
    EXPECT_EQ(state_->header.commentLength, 3);
    EXPECT_EQ(state_->peaks[1].substance, "Ацетон"_cp);
    EXPECT_EQ(state_->peaks[1].apex, 20);  // a rising ramp peaks at its end
    EXPECT_EQ(state_->peaks[1].extremum, state_->workSignal[20]);
}

TEST_F(ChromatogramLoadTest, MissingFileIsAnIoError) {
    // A file that does not exist throws, while the five-byte one above only makes ChromatogramLoad
    // return false.
    state_->currentFileName = CpName(folder_.Series() / "H9A.hrm");
    EXPECT_THROW(ChromatogramLoad(*state_, prompts_), IoError);
}

}  // namespace
}  // namespace ks
