// Redrawing the full view of a 32768-point chromatogram with 255 marked and
// named peaks on a 1920 x 1080 buffer, against filling that buffer once: the
// redraw draws one line a pixel column plus a few per peak, so it should stay
// within a small multiple of the fill.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/work_state.h"
#include "view/picture_files.h"
#include "view/pixel_canvas.h"
#include "view/redraw_view.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::unique_ptr<ks::WorkState> FullView() {
    auto s = std::make_unique<ks::WorkState>();
    s->pointCount = ks::kMaxPoints;
    s->samplingFrequency = 16.0;
    s->decimationWidth = 8;
    s->durationSeconds = ks::kMaxPoints / 2;
    s->chromatogramLoaded = true;
    s->viewMode = ks::ViewMode::Viewing;
    s->currentFileName = "DATA/demo/H1A.hrm";
    s->seriesFolder = "demo";
    ks::ViewReset(*s, ks::ViewAreaOf(kWidth, kHeight, 0));
    for (int i = 1; i <= ks::kMaxPoints; ++i)
        s->workSignal[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(3000 + 2500 * std::sin(i * 0.2) * ((i % 128) < 40));
    auto& t = s->peaks;
    t.markCount = ks::kMaxPeaks;
    for (int p = 1; p <= ks::kMaxPeaks; ++p) {
        const auto k = static_cast<std::size_t>(p);
        t[k].start = static_cast<std::uint16_t>(p * 128 - 100);
        t[k].end = static_cast<std::uint16_t>(p * 128 - 60);
        t[k].apex = static_cast<std::uint16_t>(p * 128 - 80);
        t[k].kind = "MBGE"[p % 4];
        t[k].substance = "Substance " + std::to_string(p);
    }
    s->temperature.n = 3;
    s->temperature.time = {0, 5, 25, 35};
    s->temperature.temperature = {50, 50, 250, 250};
    s->temperature.scaleMaximum = 250;
    s->view.temperatureShown = true;
    return s;
}

void BM_RedrawView(benchmark::State& bs) {
    auto s = FullView();
    ks::PixelCanvas canvas(kWidth, kHeight);
    for (auto _ : bs) {
        ks::RedrawView(*s, canvas);
        benchmark::DoNotOptimize(canvas.At(kWidth / 2, kHeight / 2));
    }
}
BENCHMARK(BM_RedrawView)->Unit(benchmark::kMicrosecond);

void BM_FillImageOnce(benchmark::State& bs) {
    ks::PixelCanvas canvas(kWidth, kHeight);
    canvas.SetBrushColor(ks::colors::kWhite);
    for (auto _ : bs) {
        canvas.FillRect(0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(canvas.At(kWidth / 2, kHeight / 2));
    }
}
BENCHMARK(BM_FillImageOnce)->Unit(benchmark::kMicrosecond);

// The GIF of a drawn view of a table build's picture size (1024 x 640).
void BM_GifOfTheView(benchmark::State& bs) {
    auto s = FullView();
    ks::PixelCanvas canvas(1024, 640);
    ks::ViewReset(*s, ks::ViewAreaOf(1024, 640, 0));
    ks::RedrawView(*s, canvas);
    ks::RgbImage image(1024, 640);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1024; ++x) image.Set(x, y, canvas.At(x, y));
    for (auto _ : bs) benchmark::DoNotOptimize(ks::GifBytes(image));
}
BENCHMARK(BM_GifOfTheView)->Unit(benchmark::kMicrosecond);

}  // namespace
