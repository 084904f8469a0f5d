// Overlay and subtraction through the main window: the file chosen through
// the window's dialog seam, the curves and labels drawn over the view, the
// original scale ending the overlay, a file subtracted from itself.
#include <QAction>
#include <QLineEdit>

#include "core/cp1251.h"
#include "core/files.h"
#include "view/overlay.h"
#include "view/redraw_view.h"
#include "view_ui_fixture.h"

namespace {

using namespace viewtest;

class OverlayUiTest : public ViewUiTest {
  protected:
    void SetUp() override {
        ViewUiTest::SetUp();
        WriteHrm(Series("H2A.hrm"), 2000, "second", 60);
        WriteHrm(Series("H3A.hrm"), 2000, "third", 30);
    }
    void Plain() {
        state_->view.temperatureShown = false;
        View()->Redraw();
    }
    // The label of overlay index i: 60 pixels apart, from L + 10.
    QRect LabelArea(int i) const {
        return QRect(Frame().left + 10 + 60 * i, Frame().top + 2, 50, 14);
    }
    QRect PlotArea() const {
        return QRect(Frame().left + 1, Frame().top + 1, Frame().right - Frame().left - 2,
                     Frame().bottom - Frame().top - 2);
    }
};

TEST_F(OverlayUiTest, TwoOverlaysInGreenThenRedAndTheOriginalScaleRedrawsTheLastInBlue) {
    StartWithChromatogram();
    Plain();
    const QRgb green = Rgb(ks::CurveColor(1)), red = Rgb(ks::CurveColor(2));
    ASSERT_EQ(green & 0xffffff, qRgb(0, 0x80, 0) & 0xffffff);
    ASSERT_EQ(red & 0xffffff, qRgb(0xff, 0, 0) & 0xffffff);
    EXPECT_GT(CountColour(Rgb(ks::colors::kBlue), LabelArea(0)), 0);
    EXPECT_EQ(CountColour(green, LabelArea(1)), 0);

    Choose({Series("H2A.hrm")});
    Key(Qt::Key_N);
    EXPECT_EQ(folders_.back(), ui::Q(ks::SecondFileFolder(*state_)));
    EXPECT_EQ(state_->view.overlayCount, 1);
    EXPECT_EQ(state_->currentFileName, ks::CpName(Series("H2A.hrm")));
    EXPECT_GT(CountColour(green, LabelArea(1)), 0);
    EXPECT_EQ(CountColour(red, LabelArea(2)), 0);
    EXPECT_EQ(Find<QLineEdit>("commentField")->text(), U("second"));

    Choose({Series("H3A.hrm")});
    Find("overlay")->trigger();
    EXPECT_EQ(state_->view.overlayCount, 2);
    EXPECT_GT(CountColour(red, LabelArea(2)), 0);
    EXPECT_GT(CountColour(green, LabelArea(1)), 0);  // the earlier layers stay

    Key(Qt::Key_M);
    EXPECT_EQ(state_->view.overlayCount, 0);
    EXPECT_GT(CountColour(Rgb(ks::colors::kBlue), LabelArea(0)), 0);
    // Only the last file remains, without marks of its own.
    EXPECT_EQ(CountColour(green, PlotArea()), 0);
    EXPECT_EQ(CountColour(red, PlotArea()), 0);
    EXPECT_GT(CountColour(Rgb(ks::colors::kBlue), PlotArea()), 0);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(OverlayUiTest, CancelledOrEmptyChoiceAndOtherModesLeaveTheView) {
    StartWithChromatogram();
    Key(Qt::Key_N);  // the dialog is cancelled
    EXPECT_EQ(state_->view.overlayCount, 0);
    EXPECT_EQ(state_->currentFileName, ks::CpName(Series("H1A.hrm")));

    WriteHrm(Series("H4A.hrm"), 10);
    Choose({Series("H4A.hrm")});
    Key(Qt::Key_N);
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.back().text, "Файл пустой"_cp);
    EXPECT_EQ(state_->currentFileName, ks::CpName(Series("H1A.hrm")));
    EXPECT_EQ(state_->pointCount, 250);

    // In marking correction N and S do nothing and ask for no file.
    const std::size_t asked = folders_.size();
    Key(Qt::Key_K);
    Key(Qt::Key_N);
    Key(Qt::Key_S);
    EXPECT_EQ(folders_.size(), asked);
}

TEST_F(OverlayUiTest, FileSubtractedFromItselfLeavesMinusTheRemovedOffset) {
    StartWithChromatogram();
    const int marks = state_->peaks.markCount;
    Choose({Series("H1A.hrm")});
    Key(Qt::Key_S);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(state_->currentFileName, ks::CpName(Series("H1A.hrm")));
    EXPECT_EQ(state_->peaks.markCount, marks);
    const std::int16_t first = state_->workSignal[1];
    for (int p = 2; p <= state_->pointCount; ++p) ASSERT_EQ(state_->workSignal[p], first) << p;
    // The difference is drawn: a flat curve.
    const ks::ViewGeometry g = Geometry();
    const int row = static_cast<int>(std::lround(g.RowOfValue(first)));
    // Along that row: the curve, or the baselines of the marks over it.
    const int w = Frame().right - Frame().left;
    const QRect line(Frame().left, std::clamp(row, Frame().top, Frame().bottom), w, 1);
    EXPECT_GT(CountColour(Rgb(ks::colors::kBlue), line), 0);
    EXPECT_GT(CountColour(Rgb(ks::colors::kBlue), line) + CountColour(qRgb(0, 255, 0), line),
              w * 9 / 10);
    EXPECT_EQ(Find<QLineEdit>("commentField")->text(), U("first"));
    // The file on disk is left as it was: opening it again gives its signal.
    Choose({Series("H1A.hrm")});
    Find("open")->trigger();
    EXPECT_NE(state_->workSignal[100], state_->workSignal[1]);
}

}  // namespace
