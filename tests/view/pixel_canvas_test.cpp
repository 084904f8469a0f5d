#include <gtest/gtest.h>

#include "view/pixel_canvas.h"
#include "view/redraw_view.h"

namespace ks {
namespace {

using namespace colors;

TEST(PixelCanvas, LinesLeaveOutTheirLastPixelAndXorUndoes) {
    PixelCanvas c(30, 20);
    c.Fill(Rgb(0x123456));
    c.SetPenColor(kRed);
    c.MoveTo(2, 3);
    c.LineTo(12, 3);
    EXPECT_EQ(c.At(2, 3), kRed);
    EXPECT_EQ(c.At(11, 3), kRed);
    EXPECT_EQ(c.At(12, 3), Rgb(0x123456));
    for (PenMode mode : {PenMode::Xor, PenMode::NotXor}) {
        c.SetPenMode(mode);
        c.MoveTo(5, 1);
        c.LineTo(5, 15);
        EXPECT_EQ(c.At(5, 8), mode == PenMode::Xor ? Rgb(0xED3456) : Rgb(0x12CBA9));
        EXPECT_EQ(c.At(5, 3), mode == PenMode::Xor ? kBlack : kWhite);  // over the red line
        c.MoveTo(5, 1);
        c.LineTo(5, 15);
        EXPECT_EQ(c.At(5, 8), Rgb(0x123456));
        EXPECT_EQ(c.At(5, 3), kRed);
    }
    // Off the buffer nothing is written and nothing fails.
    c.SetPenMode(PenMode::Copy);
    c.MoveTo(-50, -50);
    c.LineTo(100, 100);
    c.FillRect(-5, -5, 100, 100);
    EXPECT_EQ(c.At(29, 19), kWhite);
}

TEST(PixelCanvas, RectangleOutlineAndFill) {
    PixelCanvas c(20, 20);
    c.SetPenColor(kNavy);
    c.SetBrushColor(kLime);
    c.Rectangle(2, 3, 10, 12);
    EXPECT_EQ(c.At(2, 3), kNavy);
    EXPECT_EQ(c.At(9, 11), kNavy);
    EXPECT_EQ(c.At(5, 6), kLime);
    EXPECT_EQ(c.At(10, 11), kWhite);
    EXPECT_EQ(c.At(9, 12), kWhite);
}

TEST(PixelCanvas, RulerDrawnTwiceRestoresARedrawnView) {
    WorkState s;
    ViewReset(s, PixelArea{8, 30, 392, 292});
    s.samplingFrequency = 2;
    s.decimationWidth = 1;
    s.pointCount = 400;
    s.view.windowEnd = 200;
    s.chromatogramLoaded = true;
    for (int p = 1; p <= 400; ++p)
        s.workSignal[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(p * 40);
    PixelCanvas c(400, 300);
    RedrawView(s, c);
    PixelCanvas before = c;
    DrawRuler(c, s);
    RulerMoveTo(s, 200);
    DrawRuler(c, s);
    EXPECT_NE(c.At(200, 100), before.At(200, 100));
    DrawRuler(c, s);
    RulerMoveTo(s, 19);
    DrawRuler(c, s);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) ASSERT_EQ(c.At(x, y), before.At(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace ks
