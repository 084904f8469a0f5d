// The view widget draws the work state onto its backing image; the tests
// read pixel colours at columns and rows computed from the view's geometry.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QResizeEvent>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/files.h"
#include "road/opening.h"
#include "core/prompts.h"
#include "road/settings.h"
#include "ui/qt_canvas.h"
#include "ui/view_widget.h"
#include "view/recording_canvas.h"
#include "view/redraw_view.h"

namespace {

namespace fs = std::filesystem;

QRgb Px(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}

// 657 x 655 pixels: drawing area 8,30..649,647; plot 17,46..617,646 (600 x
// 600), zero line 496, 73 units a pixel. 600 points of 7300 (100 pixels up,
// row 396), one a second, so column x shows point x - 16.
class ViewWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state_ = std::make_unique<ks::WorkState>();
        auto& s = *state_;
        s.samplingFrequency = 1;
        s.decimationWidth = 1;
        s.pointCount = 600;
        s.durationSeconds = 600;
        for (int p = 1; p <= 600; ++p) s.workSignal[static_cast<std::size_t>(p)] = 7300;
        s.view.temperatureShown = false;
        widget_ = std::make_unique<ui::ViewWidget>(s);
        widget_->resize(657, 655);
        widget_->Relayout();
        ks::ViewReset(s, s.view.drawingArea);
        s.chromatogramLoaded = true;
        s.viewMode = ks::ViewMode::Viewing;
    }

    std::unique_ptr<ks::WorkState> state_;
    std::unique_ptr<ui::ViewWidget> widget_;
};

TEST_F(ViewWidgetTest, CurveFrameAndMarksAtComputedPixels) {
    auto& t = state_->peaks;
    t.markCount = 1;
    t[1].start = 100;
    t[1].end = 200;
    t[1].kind = 'M';
    t[1].apex = 150;
    widget_->Redraw();
    const QImage& img = widget_->image();
    ASSERT_EQ(img.size(), QSize(657, 655));
    EXPECT_EQ(state_->view.plotFrame.left, 17);
    EXPECT_EQ(state_->view.zeroLine, 496);

    EXPECT_EQ(Px(img, 300, 396), 0x0000FFu);  // curve
    EXPECT_EQ(Px(img, 300, 300), 0xFFFFFFu);  // background
    EXPECT_EQ(Px(img, 300, 496), 0x000080u);  // zero line
    EXPECT_EQ(Px(img, 17, 300), 0x000080u);   // frame, left edge
    EXPECT_EQ(Px(img, 300, 46), 0x000080u);   // frame, top edge
    EXPECT_EQ(Px(img, 4, 4), 0xFFFFFFu);      // outside the drawing area
    // Marks 12 pixels either side of the level, the baseline between them;
    // a mark's column is point + L (the curve's is point + L - 1).
    EXPECT_EQ(Px(img, 117, 386), 0xFF0000u);
    EXPECT_EQ(Px(img, 217, 386), 0x008000u);
    EXPECT_EQ(Px(img, 117, 370), 0xFFFFFFu);
    EXPECT_EQ(Px(img, 167, 396), 0x00FF00u);
    // The peak number reads upward from (apex column - 4, B - 26): its
    // pixels lie right of that column and above that row.
    int teal = 0, tealBelow = 0;
    for (int x = 162; x < 180; ++x)
        for (int y = 590; y < 646; ++y)
            if (Px(img, x, y) == 0x008080u) (y <= 646 - 26 ? teal : tealBelow)++;
    EXPECT_GT(teal, 0);
    EXPECT_EQ(tealBelow, 0);
    // The ruler at L + 2 in XOR: red over white shows cyan, over the curve magenta.
    EXPECT_EQ(Px(img, 19, 300), 0x00FFFFu);
    EXPECT_EQ(Px(img, 19, 396), 0xFF00FFu);
}

TEST_F(ViewWidgetTest, RulerMovedTwiceRestoresThePicture) {
    widget_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
    widget_->Redraw();
    const QImage before = widget_->image().copy();
    QSignalSpy readouts(widget_.get(), &ui::ViewWidget::ReadoutChanged);

    QTest::mouseClick(widget_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(317, 300));
    EXPECT_EQ(state_->view.rulerX, 317);
    const QImage moved = widget_->image().copy();
    EXPECT_EQ(Px(moved, 317, 300), 0x00FFFFu);
    EXPECT_EQ(Px(moved, 19, 300), 0xFFFFFFu);  // the old line is erased
    EXPECT_EQ(Px(moved, 19, 396), 0x0000FFu);
    ASSERT_GE(readouts.count(), 1);
    EXPECT_EQ(readouts.last().at(0).toString(), QString::fromUtf8("  5.00 м"));
    EXPECT_EQ(readouts.last().at(1).toString(), QString::fromUtf8("  34.8 мВ"));

    // Beyond the frame the ruler stops at its right edge.
    QTest::mouseClick(widget_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(640, 300));
    EXPECT_EQ(state_->view.rulerX, 617);
    QTest::mouseClick(widget_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(19, 300));
    EXPECT_EQ(widget_->image(), before);

    // A press that belongs to a rectangle command leaves the ruler.
    widget_->SetRulerFollowsPress(false);
    QSignalSpy presses(widget_.get(), &ui::ViewWidget::Pressed);
    QTest::mouseClick(widget_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(317, 300));
    EXPECT_EQ(state_->view.rulerX, 19);
    EXPECT_EQ(presses.count(), 1);
    EXPECT_EQ(widget_->image(), before);
}

TEST_F(ViewWidgetTest, ResizeKeepsTheWindowAndMovesTheZeroLine) {
    state_->view.windowStart = 60;
    state_->view.windowEnd = 360;
    state_->view.magnification = 4;
    widget_->resize(500, 400);
    widget_->Relayout();
    EXPECT_EQ(state_->view.drawingArea.right, 492);
    EXPECT_EQ(state_->view.plotFrame.bottom, 391);
    EXPECT_EQ(state_->view.zeroLine, ks::ZeroLevelFor(state_->view.plotFrame));
    EXPECT_EQ(state_->view.windowStart, 60);
    EXPECT_EQ(state_->view.magnification, 4);
    EXPECT_EQ(widget_->image().size(), QSize(500, 400));
    widget_->SetAreaBottom(80);  // lower than 100 pixels: kept at 100
    EXPECT_EQ(state_->view.drawingArea.bottom, 130);
}

TEST_F(ViewWidgetTest, BlankFanBeforeTheFirstChromatogram) {
    state_->chromatogramLoaded = false;
    state_->viewMode = ks::ViewMode::NoChromatogram;
    widget_->Redraw();
    const QImage& img = widget_->image();
    EXPECT_EQ(Px(img, 8, 8), 0x7E7E7Eu);  // i = 0: every component rnd(2 x 63)
    EXPECT_EQ(Px(img, 4, 4), 0xFFFFFFu);
    EXPECT_NE(Px(img, 300, 300), 0xFFFFFFu);
}

// The decorative picture is drawn once for each size, however many resize
// events and layout changes come at that size; a chromatogram is drawn anew
// at each.
TEST_F(ViewWidgetTest, BlankFanIsDrawnOncePerSize) {
    state_->chromatogramLoaded = false;
    state_->viewMode = ks::ViewMode::NoChromatogram;
    int draws = 0;
    QObject::connect(widget_.get(), &ui::ViewWidget::ReadoutChanged, [&] { ++draws; });
    const auto resizeTo = [&](QSize size) {
        const QSize old = widget_->size();
        widget_->resize(size);
        QResizeEvent event(size, old);
        QCoreApplication::sendEvent(widget_.get(), &event);
    };
    resizeTo(QSize(500, 400));
    EXPECT_EQ(draws, 1);
    for (int k = 0; k < 3; ++k) {
        resizeTo(QSize(500, 400));
        widget_->SetAreaBottom(300 + k);
    }
    EXPECT_EQ(draws, 1);
    EXPECT_NE(Px(widget_->image(), 250, 200), 0xFFFFFFu);
    resizeTo(QSize(520, 400));
    EXPECT_EQ(draws, 2);
    // An explicit redraw is always done.
    widget_->Redraw();
    EXPECT_EQ(draws, 3);
    state_->chromatogramLoaded = true;
    state_->viewMode = ks::ViewMode::Viewing;
    widget_->Relayout();
    widget_->Relayout();
    EXPECT_EQ(draws, 5);
}

TEST(QtCanvas, XorAndNotXorLinesUndoThemselves) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(0x12, 0x34, 0x56));
    const QImage before = img.copy();
    {
        QPainter painter(&img);
        ui::QtCanvas c(painter);
        c.SetPenColor(ks::colors::kRed);
        for (auto mode : {ks::PenMode::Xor, ks::PenMode::NotXor}) {
            c.SetPenMode(mode);
            for (int pass = 0; pass < 2; ++pass) {
                c.MoveTo(2, 2);
                c.LineTo(30, 20);
                c.LineTo(30, 5);
            }
        }
        c.SetPenMode(ks::PenMode::NotXor);
        c.MoveTo(5, 25);
        c.LineTo(20, 25);
    }
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(img.pixel(x, y), before.pixel(x, y)) << x << "," << y;
    // Not-XOR of red over 123456: ~(FF0000 ^ 123456) = 12CBA9.
    EXPECT_EQ(Px(img, 10, 25), 0x12CBA9u);
    EXPECT_EQ(Px(img, 20, 25), 0x123456u);  // a line's last pixel is left out
}

// Lines at 45 degrees are set pixel by pixel on an image: the pixels the
// painter itself sets (a clip to the whole image makes it draw them), in
// every direction, past the image's edges, and the whole blank view.
TEST(QtCanvas, DiagonalLinesAreThePaintersOwn) {
    auto draw = [](bool painterDraws, auto lines) {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        if (painterDraws) painter.setClipRect(QRect(0, 0, 300, 200));
        ui::QtCanvas c(painter);
        lines(c);
        painter.end();
        return img;
    };
    auto someLines = [](ks::Canvas& c) {
        const int ends[][4] = {{10, 10, 60, 60},   {60, 10, 10, 60},    {150, 150, 100, 100},
                               {150, 20, 200, 70}, {-20, 50, 40, -10},  {280, 180, 330, 230},
                               {5, 5, 6, 6},       {100, 100, 100, 100}};
        for (const auto& e : ends) {
            c.SetPenColor(ks::Color{static_cast<std::uint8_t>(e[0] & 0xFF), 40, 200});
            c.MoveTo(e[0], e[1]);
            c.LineTo(e[2], e[3]);
        }
    };
    EXPECT_EQ(draw(false, someLines), draw(true, someLines));
    auto blank = [](ks::Canvas& c) { ks::DrawBlankView(c, 300, 200); };
    EXPECT_EQ(draw(false, blank), draw(true, blank));
}

TEST(QtCanvas, RectangleCoversLeftToRightLessOne) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        ui::QtCanvas c(painter);
        c.SetPenColor(ks::colors::kNavy);
        c.SetBrushColor(ks::colors::kLime);
        c.Rectangle(2, 3, 10, 12);
    }
    EXPECT_EQ(Px(img, 2, 3), 0x000080u);
    EXPECT_EQ(Px(img, 9, 11), 0x000080u);
    EXPECT_EQ(Px(img, 10, 11), 0xFFFFFFu);
    EXPECT_EQ(Px(img, 9, 12), 0xFFFFFFu);
    EXPECT_EQ(Px(img, 5, 6), 0x00FF00u);
}

// The shipped demo chromatogram, opened and processed in a copy of the
// workplace, drawn as the analyst sees it. KS600_VIEW_PNG names a file to
// keep the picture for a look.
TEST(ViewWidgetDemo, ShippedChromatogramDraws) {
    const fs::path shipped = fs::path(KS600_SOURCE_DIR) / "workplace";
    if (!fs::is_regular_file(shipped / "DATA" / "demo" / "H1A.hrm"))
        GTEST_SKIP() << "no shipped workplace";
    const fs::path root =
        fs::temp_directory_path() / ("ks600_view_demo_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::copy(shipped, root, fs::copy_options::recursive);
    const fs::path cwd = fs::current_path();
    fs::current_path(root);
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = root;
    state->documentsFolder = root / "ksdoc";
    fs::create_directories(state->documentsFolder);
    ks::ScriptedPrompts prompts;
    ui::ViewWidget widget(*state);
    widget.resize(1000, 600);
    widget.Relayout();
    bool opened = false;
    try {
        ks::ReadSettings(*state);
        ks::TakeChosenFiles(*state, {ks::CpName(root / "DATA" / "demo" / "H1A.hrm")});
        opened = ks::OpenSequence(*state, prompts);
        widget.Redraw();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    fs::current_path(cwd);
    fs::remove_all(root);
    ASSERT_TRUE(opened);
    const QImage& img = widget.image();
    int blue = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) blue += Px(img, x, y) == 0x0000FFu;
    EXPECT_GT(blue, 900);  // at least one curve pixel a column
    EXPECT_GT(state->peaks.markCount, 0);
    // The opening set the whole recording into the widget's drawing area.
    EXPECT_EQ(state->view.windowEnd, state->durationSeconds);
    EXPECT_EQ(state->view.rulerX, state->view.plotFrame.left + 2);
    if (const char* out = std::getenv("KS600_VIEW_PNG")) img.save(QString::fromLocal8Bit(out));
}

}  // namespace
