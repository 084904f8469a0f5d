// The canvas widget draws its picture onto the backing image at the widget's
// size and hands mouse events on in image pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <vector>

#include "ui/canvas_widget.h"

namespace {

// Drops the alpha byte. An opaque pixel carries 0xFF there and would not equal a plain colour such
// as 0x000080.
QRgb Px(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}

// The picture: a navy frame on the image's outermost pixels, so a stale
// size shows as a frame in the wrong place.
class CanvasWidgetTest : public ::testing::Test {
  protected:
    // The callback notes the size at each call, so sizes_ also counts the redraws. Rectangle
    // leaves out its right and lower bounds: at 120 by 80 the last frame pixel is (119, 79). The
    // widget is still hidden here, so tests that do not show it call Redraw themselves.
    void SetUp() override {
        widget_.SetDraw([this](ks::Canvas& c, int width, int height) {
            sizes_.push_back(QSize(width, height));
            c.SetPenColor(ks::colors::kNavy);
            c.SetBrushColor(ks::colors::kWhite);
            c.Rectangle(0, 0, width, height);
        });
        widget_.resize(120, 80);
    }

    ui::CanvasWidget widget_;
    std::vector<QSize> sizes_;
};

TEST_F(CanvasWidgetTest, DrawsAtTheWidgetSizeAndAgainOnResize) {
    widget_.Redraw();
    // Exactly one entry: resizing the hidden widget in SetUp did not draw.
    ASSERT_EQ(sizes_, std::vector<QSize>{QSize(120, 80)});
    EXPECT_EQ(widget_.image().size(), QSize(120, 80));
    EXPECT_EQ(Px(widget_.image(), 119, 79), 0x000080u);

    widget_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget_));
    // Showing may have drawn already, so the list starts afresh. No events are processed between
    // the resize and the check, so the redraw has to happen within resize() itself.
    sizes_.clear();
    widget_.resize(200, 50);
    ASSERT_FALSE(sizes_.empty());
    EXPECT_EQ(sizes_.back(), QSize(200, 50));
    const QImage& img = widget_.image();
    ASSERT_EQ(img.size(), QSize(200, 50));
    EXPECT_EQ(Px(img, 199, 49), 0x000080u);
    EXPECT_EQ(Px(img, 100, 49), 0x000080u);
    EXPECT_EQ(Px(img, 119, 30), 0xFFFFFFu);  // the old right edge is gone
    EXPECT_EQ(Px(img, 100, 25), 0xFFFFFFu);
}

TEST_F(CanvasWidgetTest, DrawingOverKeepsThePictureAndDefersARedraw) {
    widget_.Redraw();
    sizes_.clear();
    // The picture callback must not run here: the red line goes on top of what the image already
    // holds, and the frame is there both during the call and after it.
    widget_.DrawOver([&](ks::Canvas& c) {
        c.SetPenColor(ks::colors::kRed);
        c.MoveTo(10, 40);
        c.LineTo(50, 40);
        EXPECT_EQ(Px(widget_.image(), 0, 0), 0x000080u);
    });
    EXPECT_TRUE(sizes_.empty());
    EXPECT_EQ(Px(widget_.image(), 20, 40), 0xFF0000u);
    EXPECT_EQ(Px(widget_.image(), 0, 40), 0x000080u);

    // A redraw asked for while the image has its painter comes afterwards.
    widget_.DrawOver([&](ks::Canvas&) {
        // The request is only remembered here, since an image can have one active painter at a
        // time. It is carried out once, before DrawOver returns, and wipes the red line because
        // the whole picture is drawn anew.
        widget_.Redraw();
        EXPECT_TRUE(sizes_.empty());
    });
    EXPECT_EQ(sizes_.size(), 1u);
    EXPECT_EQ(Px(widget_.image(), 20, 40), 0xFFFFFFu);
}

TEST_F(CanvasWidgetTest, MouseCallbacksGetImagePixels) {
    widget_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget_));
    struct Seen {
        char kind;
        QPoint at;
        Qt::MouseButton button;
    };
    std::vector<Seen> seen;
    auto record = [&](char kind) {
        // `kind` is copied because the parameter is gone by the time the callback runs; `seen` is
        // shared, so the four callbacks fill one list in order of arrival.
        return [&seen, kind](const ui::CanvasMouse& m) { seen.push_back({kind, m.at, m.button}); };
    };
    widget_.SetOnPress(record('p'));
    widget_.SetOnMove(record('m'));
    widget_.SetOnRelease(record('r'));
    widget_.SetOnDoubleClick(record('d'));

    QTest::mousePress(&widget_, Qt::LeftButton, Qt::NoModifier, QPoint(37, 21));
    // A move has no button of its own, hence NoButton, with the left one given as held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(44, 25), widget_.mapToGlobal(QPointF(44, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget_, &move);
    QTest::mouseRelease(&widget_, Qt::LeftButton, Qt::NoModifier, QPoint(44, 25));
    QTest::mouseDClick(&widget_, Qt::RightButton, Qt::NoModifier, QPoint(5, 70));

    auto count = [&](char kind) {
        return std::count_if(seen.begin(), seen.end(),
                             [&](const Seen& e) { return e.kind == kind; });
    };
    // Searches from the end. If the kind never came, the '-' entry makes the comparison fail
    // without an invalid access.
    auto last = [&](char kind) {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->kind == kind) return *it;
        return Seen{'-', {}, Qt::NoButton};
    };
    // The entries are read by index below, so there have to be three at least.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, 'p');
    EXPECT_EQ(seen[0].at, QPoint(37, 21));
    EXPECT_EQ(seen[0].button, Qt::LeftButton);
    EXPECT_EQ(seen[1].kind, 'm');
    EXPECT_EQ(seen[1].at, QPoint(44, 25));
    EXPECT_EQ(seen[2].kind, 'r');
    EXPECT_EQ(seen[2].at, QPoint(44, 25));
    EXPECT_EQ(count('d'), 1);
    EXPECT_EQ(last('d').at, QPoint(5, 70));
    EXPECT_EQ(last('d').button, Qt::RightButton);

    // Without its own callback a double click counts as one more press.
    const auto pressesWithCallback = count('p') - 1;
    widget_.SetOnDoubleClick(nullptr);
    seen.clear();
    QTest::mouseDClick(&widget_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_EQ(count('d'), 0);
    EXPECT_EQ(count('p'), pressesWithCallback + 1);
    EXPECT_EQ(last('p').at, QPoint(100, 10));
}

}  // namespace

namespace {

// At ratio 2 the image is 200 by 160 and logical row 10 lies at image row 20, so (60, 20) is navy
// and (60, 40) white. The callback is still given 100 by 80 and draws with the same coordinates.
TEST(CanvasWidgetRatio, HighDensityImageDrawsInLogicalPixels) {
    // A navy line along row 10 from column 10 to 50, in logical pixels.
    struct Case {
        const char* name;
        qreal ratio;
    } cases[] = {{"ratio 1", 1}, {"ratio 2", 2}};
    for (const Case& c : cases) {
        ui::CanvasWidget widget;
        std::vector<QSize> sizes;
        widget.SetDraw([&](ks::Canvas& canvas, int width, int height) {
            sizes.push_back(QSize(width, height));
            canvas.SetPenColor(ks::colors::kNavy);
            canvas.MoveTo(10, 10);
            canvas.LineTo(50, 10);
        });
        widget.SetPixelRatio(c.ratio);
        widget.resize(100, 80);
        widget.Redraw();
        const QImage& img = widget.image();
        const int r = static_cast<int>(c.ratio);
        EXPECT_EQ(sizes.back(), QSize(100, 80)) << c.name;
        EXPECT_EQ(img.size(), QSize(100 * r, 80 * r)) << c.name;
        EXPECT_EQ(img.devicePixelRatio(), c.ratio) << c.name;
        EXPECT_EQ(Px(img, 30 * r, 10 * r), 0x000080u) << c.name;
        EXPECT_EQ(Px(img, 30 * r, 20 * r), 0xFFFFFFu) << c.name;
        // The picture files take one pixel to a logical pixel.
        const QImage picture = widget.LogicalImage();
        EXPECT_EQ(picture.size(), QSize(100, 80)) << c.name;
        EXPECT_EQ(picture.devicePixelRatio(), 1) << c.name;
        EXPECT_EQ(Px(picture, 30, 10), 0x000080u) << c.name;
        // The line is one pixel thick in the logical image, whatever the ratio, so the next row is
        // white already.
        EXPECT_EQ(Px(picture, 30, 11), 0xFFFFFFu) << c.name;
    }
}

}  // namespace
