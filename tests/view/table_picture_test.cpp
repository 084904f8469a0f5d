#include "view/table_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "view/view_geometry.h"

namespace ks {
namespace {

namespace fs = std::filesystem;
using namespace colors;

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A view of 400 points with one peak, in the paint area of a 384 x 262
// picture; "fig.bmp" into a scratch documents folder. The peak's boundary
// levels are not the signal at its boundaries, as detection leaves them, so
// a redraw on this state would show in them.
class TablePicture : public ::testing::Test {
  protected:
    void SetUp() override {
        s_ = std::make_unique<WorkState>();
        s_->documentsFolder = fs::temp_directory_path() /
                              ("ks_table_picture_" + std::to_string(std::random_device{}()));
        fs::create_directories(s_->documentsFolder);
        s_->pictureFormats = {true, false, false};
        ViewReset(*s_, ViewAreaOf(paint_.width, paint_.height, 0));
        s_->samplingFrequency = 2;
        s_->decimationWidth = 1;
        s_->pointCount = 400;
        s_->view.windowEnd = 200;
        s_->chromatogramLoaded = true;
        for (int p = 1; p <= 400; ++p)
            s_->workSignal[static_cast<std::size_t>(p)] =
                static_cast<std::int16_t>(p > 100 && p < 200 ? 40 * (50 - std::abs(p - 150)) : 0);
        auto& t = s_->peaks;
        t.markCount = 1;
        t[1].start = 100, t[1].apex = 150, t[1].end = 200, t[1].kind = 'M';
        t[1].extremum = 2000, t[1].startLevel = 7, t[1].endLevel = 9;
    }
    void TearDown() override { fs::remove_all(s_->documentsFolder); }
    fs::path Fig() const { return s_->documentsFolder / "fig.bmp"; }

    const PaintSize paint_ = PaintSizeForPicture(384, 262);
    std::unique_ptr<WorkState> s_;
};

TEST_F(TablePicture, PaintAreaFitsThePictureSize) {
    for (auto [w, h] : {std::pair{1024, 640}, {384, 262}, {64, 100}}) {
        const PaintSize p = PaintSizeForPicture(w, h);
        const PixelArea a = ViewAreaOf(p.width, p.height, 0);
        s_->view.drawingArea = a;
        const RgbImage pic = CapturePicture(PixelCanvas(p.width, p.height), *s_);
        EXPECT_EQ(pic.width, w) << w;
        EXPECT_EQ(pic.height, h) << h;
        EXPECT_EQ(a.right - a.left, w) << w;
    }
}

TEST_F(TablePicture, HeadlessBuildWritesTheDrawnViewAndLeavesTheStateAlone) {
    PixelCanvas canvas(paint_.width, paint_.height);
    canvas.SetBrushColor(kRed);
    canvas.FillRect(0, 0, paint_.width, paint_.height);  // a used canvas is drawn afresh
    const auto written = SaveTableBuildPicture(*s_, canvas);
    ASSERT_EQ(written, std::vector<fs::path>{Fig()});

    // The view as the window's view draws it, from a state of its own.
    auto copy = std::make_unique<WorkState>(*s_);
    PixelCanvas expected(paint_.width, paint_.height);
    DrawView(*copy, expected);
    const RgbImage picture = CapturePicture(expected, *s_);
    EXPECT_EQ(ReadBytes(Fig()), BmpBytes(picture));
    EXPECT_EQ(picture.width, 384);
    EXPECT_EQ(picture.height, 262);
    int ink = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) ink += picture.At(x, y) != kWhite;
    EXPECT_GT(ink, 100);  // frame, axes, curve and marks

    // The redraw's own values stay with its copy: the build goes on with the
    // levels it had.
    EXPECT_NE(copy->peaks[1].startLevel, 7);
    EXPECT_EQ(s_->peaks[1].startLevel, 7);
    EXPECT_EQ(s_->peaks[1].endLevel, 9);
}

TEST_F(TablePicture, WindowsImageIsTakenAsShown) {
    // What was drawn over the view since its last redraw (here a red block
    // standing for an overlay curve) is part of the picture.
    PixelCanvas shown(paint_.width, paint_.height);
    DrawView(*std::make_unique<WorkState>(*s_), shown);
    shown.SetBrushColor(kRed);
    shown.FillRect(100, 100, 140, 120);
    SaveTableBuildPicture(*s_, PaintAreaOf(shown));
    const RgbImage picture = CapturePicture(shown, *s_);
    EXPECT_EQ(picture.At(100 - 8, 100 - 30), kRed);
    EXPECT_EQ(ReadBytes(Fig()), BmpBytes(picture));
}

}  // namespace
}  // namespace ks
