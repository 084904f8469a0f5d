/*
 * Keeps a table of peaks in minutes, seconds and millivolts and converts it to and from file lines
 * that hold fractions of the length. The editing functions change the table in place; ModelCurve
 * then sums the peaks into 16-bit points, which DrawModelView paints and ModelChromatogram expands
 * into samples for the file. Curves count from 1, with entry 0 unused, and table rows count from 1
 * as well. Call FitPointPeriod before building a chromatogram, so that the points of the curve
 * match the whole number of samples written for each.
 */
#include "model/chromatogram_model.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {

namespace {

// A line of a list, empty past its end.
std::string LineOf(const std::vector<std::string>& lines, std::size_t number) {
    return number >= 1 && number <= lines.size() ? lines[number - 1] : std::string();
}

std::int16_t Word(long long v) {
    return static_cast<std::int16_t>(std::clamp<long long>(v, -32768, 32767));
}

// The sum is limited before it is rounded, so a peak that goes over the range flattens at 32767
// instead of wrapping to a negative value.
std::int16_t AddLimited(std::int16_t value, double add) {
    return static_cast<std::int16_t>(Rnd(std::clamp(value + add, -32768.0, 32767.0)));
}

}  // namespace

ChromatogramModel ParseModelLines(const std::vector<std::string>& lines) {
    ChromatogramModel m;
    m.length = static_cast<int>(std::clamp<long long>(ReadInt(LineOf(lines, 1)), 0, 1000000));
    m.pointPeriod = static_cast<int>(std::clamp<long long>(ReadInt(LineOf(lines, 2)), 0, 1000000));
    m.text = Cut(LineOf(lines, 3), 80);
    m.noise = ReadReal(LineOf(lines, 4));
    // The size test comes first because the subtraction is unsigned and would wrap for a list of
    // fewer than four lines.
    const std::size_t groups = lines.size() > 4 ? (lines.size() - 4) / 4 : 0;
    for (std::size_t g = 0; g < groups && m.peaks.size() < kMaxModelPeaks; ++g) {
        const std::size_t at = 5 + 4 * g;
        const double t = ReadReal(LineOf(lines, at)), l = ReadReal(LineOf(lines, at + 1));
        const double r = ReadReal(LineOf(lines, at + 2)), h = ReadReal(LineOf(lines, at + 3));
        ModelPeak p;
        // With a length of 600 s, fractions 0.2, 0.01 and 0.02 give 2 min, a width of 18 s and an
        // asymmetry of 2. A zero left part gives asymmetry 0 instead of a division by zero, and
        // FirstBadRow then reports the row.
        p.time = t * m.length / 60;
        p.width = (l + r) * m.length;
        p.asymmetry = l != 0 ? r / l : 0;
        p.height = h;
        m.peaks.push_back(p);
    }
    return m;
}

std::vector<std::string> ModelFileLines(const ChromatogramModel& model) {
    std::vector<std::string> lines = {IntText(model.length), IntText(model.pointPeriod),
                                      Cut(model.text, 80), ExpText(model.noise)};
    // A model of no length keeps its rows as zero fractions.
    const double length = model.length != 0 ? model.length : 0;
    // The inverse of the scaling in ParseModelLines: 2 min in 600 s is written as 120 / 600 = 0.2.
    auto fraction = [&](double v) { return length != 0 ? v / length : 0.0; };
    for (const ModelPeak& p : model.peaks) {
        lines.push_back(ExpText(fraction(p.time * 60)));
        lines.push_back(ExpText(fraction(p.Left())));
        lines.push_back(ExpText(fraction(p.Right())));
        lines.push_back(ExpText(p.height));
    }
    return lines;
}

ChromatogramModel ReadModelFile(const std::filesystem::path& path) {
    return ParseModelLines(ReadLines(path));
}

void WriteModelFile(const std::filesystem::path& path, const ChromatogramModel& model) {
    WriteLines(path, ModelFileLines(model));
}

std::string ModelFileName(const std::string& chosen) {
    const std::string upper = UpperCp(chosen);
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".MOD") == 0) return chosen;
    return chosen + ".mod";
}

// A period of 250 ms gives 4 samples, 100 ms gives 1.6 and so 2, and 10 ms rounds to 0 and is
// raised to 1.
int SamplesPerPoint(int pointPeriod) {
    return static_cast<int>(std::max<long long>(1, Rnd(pointPeriod * 0.001 * kModelSampleRate)));
}

// 100 ms becomes 2 samples and so 125 ms. An odd number of samples ends in half a millisecond (1
// sample is 62.5 ms) and is rounded; fitting the result again changes nothing.
int FittedPointPeriod(int pointPeriod) {
    return static_cast<int>(
        Rnd(static_cast<double>(SamplesPerPoint(pointPeriod)) / kModelSampleRate * 1000));
}

void FitPointPeriod(ChromatogramModel& model) {
    model.pointPeriod = FittedPointPeriod(model.pointPeriod);
}

// 600 s at 250 ms are 2400 points. The upper limit bounds the memory of the curve, since the
// largest length at 1 ms would ask for a thousand million points.
int ModelPointCount(const ChromatogramModel& model) {
    if (model.pointPeriod <= 0) return 0;
    return static_cast<int>(std::clamp<long long>(
        Rnd(static_cast<double>(model.length) / model.pointPeriod * 1000), 0, 1 << 24));
}

// 1 mV is about 209.7 units and 156.25 mV is 32768, so higher peaks are cut off in the curve.
double ModelUnits(double millivolts) {
    return millivolts * 0.001 / kModelFullScale * 32768;
}

std::vector<std::int16_t> ModelCurve(const ChromatogramModel& model) {
    const int count = ModelPointCount(model);
    std::vector<std::int16_t> v(static_cast<std::size_t>(count) + 1, 0);
    if (model.pointPeriod <= 0) return v;
    const double period = model.pointPeriod;
    for (const ModelPeak& p : model.peaks) {
        // Positions and reaches far outside the curve are held where their
        // sums cannot overflow; what they cover of the curve stays the same.
        constexpr long long kFar = 1LL << 40;
        // The apex time is rounded to a whole second first and to a point after that: 2.004 min is
        // 120 s, which is point 480 at 250 ms.
        const long long a = std::clamp<long long>(
            Rnd(static_cast<double>(Rnd(p.time * 60)) / period * 1000), -kFar, kFar);
        const double k = ModelUnits(p.height);
        // The factor 300 is 1000 ms times 0.3: the sigma of a flank, in points, is 0.3 of that
        // part's width. A left part of 6 s at 250 ms covers 24 points and has a sigma of 7.2.
        const double sL = p.Left() / period * 300, sR = p.Right() / period * 300;
        const long long cL = std::clamp<long long>(Rnd(sL), -kFar, kFar);
        const long long cR = std::clamp<long long>(Rnd(sR), -kFar, kFar);
        auto add = [&](long long from, long long to, double s) {
            // Only the part of a flank inside 1 .. count is added, so a peak near or beyond an end
            // still contributes what reaches into the curve.
            for (long long i = std::max<long long>(from, 1); i <= std::min<long long>(to, count);
                 ++i) {
                const double d = static_cast<double>(i - a);
                // A flank of no width is the apex alone.
                const double g = s != 0 ? std::exp(-d * d / (2 * s * s)) : (i == a ? 1.0 : 0.0);
                v[Ix(i)] = AddLimited(v[Ix(i)], k * g);
            }
        };
        // Each flank runs to four rounded sigmas, where the Gaussian is down to about 0.0003 of
        // the height. The right flank starts at a + 1 so that the apex is not added twice.
        add(a - 4 * cL, a, sL);
        add(a + 1, a + 4 * cR, sR);
    }
    return v;
}

ModelRow ModelHeadings() {
    return {"№, примеч."_cp, " t уд, мин"_cp, " Ширина, с"_cp, " Ассиметрия"_cp, " Высота, мВ"_cp};
}

// `row` must be between 1 and the number of peaks; it is not checked here. A peak wider than a
// fifth of the length, such as over 120 s in 600 s, is marked in the first cell.
ModelRow ModelTableRow(const ChromatogramModel& model, int row) {
    const ModelPeak& p = model.peaks[static_cast<std::size_t>(row - 1)];
    std::string n = RightAlign(IntText(row), 6);
    if (p.width > 0.2 * model.length) n += " База"_cp;
    return {n, FixedText(p.time, 12, 3), FixedText(p.width, 12, 3), FixedText(p.asymmetry, 12, 3),
            FixedText(p.height, 12, 3)};
}

ModelPeak ModelPeakOfCells(const ModelRow& cells) {
    return {ReadReal(cells[1]), ReadReal(cells[2]), ReadReal(cells[3]), ReadReal(cells[4])};
}

int FirstBadRow(const ChromatogramModel& model) {
    for (std::size_t r = 0; r < model.peaks.size(); ++r) {
        const ModelPeak& p = model.peaks[r];
        // Zero also stands for a cell that could not be read, so this catches unreadable input.
        // Negative values pass.
        for (double v : {p.time, p.width, p.asymmetry, p.height})
            if (v == 0 || !std::isfinite(v)) return static_cast<int>(r + 1);
    }
    return 0;
}

std::string BadRowMessage(int row) {
    return "Исправьте строку "_cp + IntText(row) + " таблицы"_cp;
}

void ChangeLength(ChromatogramModel& model, double minutes) {
    const long long length = std::clamp<long long>(Rnd(minutes * 60), 0, 1000000);
    // The factor comes from whole seconds and leaves asymmetry and height alone. From a length of
    // 0 there is no ratio, so the peaks stay as they are; a new length of 0 sets times and widths
    // to 0, and a later change cannot bring them back.
    if (model.length > 0) {
        const double k = static_cast<double>(length) / model.length;
        for (ModelPeak& p : model.peaks) {
            p.time *= k;
            p.width *= k;
        }
    }
    model.length = static_cast<int>(length);
}

std::string LengthText(const ChromatogramModel& model) {
    return FixedText(model.length / 60.0, 7, 3);
}

std::string NoiseText(const ChromatogramModel& model) {
    return FixedText(model.noise, 7, 1);
}

bool DeleteNearestPeak(ChromatogramModel& model, double minutes) {
    if (model.peaks.empty()) return false;
    std::size_t best = 0;
    for (std::size_t i = 1; i < model.peaks.size(); ++i)
        if (std::fabs(model.peaks[i].time - minutes) < std::fabs(model.peaks[best].time - minutes))
            best = i;
    model.peaks.erase(model.peaks.begin() + static_cast<std::ptrdiff_t>(best));
    return true;
}

bool InsertModelPeak(ChromatogramModel& model, const ModelPeak& peak) {
    if (model.peaks.size() >= kMaxModelPeaks) return false;
    // The table stays in time order only if it was so before. A peak with the same time as others
    // goes after them.
    auto at = std::find_if(model.peaks.begin(), model.peaks.end(),
                           [&](const ModelPeak& p) { return p.time > peak.time; });
    model.peaks.insert(at, peak);
    return true;
}

bool DuplicateModelRow(ChromatogramModel& model, int row) {
    if (model.peaks.size() >= kMaxModelPeaks || row < 1 ||
        row > static_cast<int>(model.peaks.size()))
        return false;
    const ModelPeak copy = model.peaks[static_cast<std::size_t>(row - 1)];
    // As rows count from 1, begin() + row is the place just after the copied row.
    model.peaks.insert(model.peaks.begin() + row, copy);
    return true;
}

double ModelPlot::MinutesAt(const ChromatogramModel& model, int x) const {
    const int w = std::max(1, right - left);
    return static_cast<double>(x - left) / w * model.length / 60;
}

ModelPeak ModelPlot::PeakOfRectangle(const ChromatogramModel& model, int x0, int y0, int x1,
                                     int y1) const {
    const int w = std::max(1, right - left);
    y1 = std::clamp(y1, top, bottom);
    ModelPeak p;
    // The middle of the rectangle is the apex and its sides may come in either order. Screen y
    // grows downwards, so dragging up gives a positive height: 64 pixels at magnification 1 are 64
    // x 0.78125 = 50 mV.
    p.time = (static_cast<double>(x0 + x1) / 2 - left) / w * model.length / 60;
    p.width = static_cast<double>(std::abs(x1 - x0)) / w * model.length;
    p.asymmetry = 1;
    p.height = (y0 - y1) * kModelFullScale * 5 / magnification;
    return p;
}

ModelPlot ModelPlotFor(int width, int height, double magnification, int shift) {
    ModelPlot p;
    p.left = 40;
    p.top = 10;
    p.right = std::max(p.left + 10, width - 10);
    p.bottom = std::max(p.top + 10, height - 24);
    // The zero line lies an eighth of the plot's height above its bottom, and a positive shift
    // raises it. It may leave the plot, which DrawModelView allows for.
    p.zeroY = p.bottom - (p.bottom - p.top) / 8 - shift;
    p.magnification = magnification;
    return p;
}

double DoubledMagnification(double m) {
    return std::min(256.0, m * 2);
}

double HalvedMagnification(double m) {
    return std::max(0.5, m / 2);
}

// The curve is stretched over the plot by its own number of points while the ticks use
// model.length, so `curve` must be built from the same model for the two to agree.
void DrawModelView(Canvas& canvas, const ModelPlot& plot, const ChromatogramModel& model,
                   const std::vector<std::int16_t>& curve) {
    canvas.SetBrushColor(colors::kWhite);
    canvas.SetPenColor(colors::kBlack);
    canvas.SetPenMode(PenMode::Copy);
    canvas.Rectangle(plot.left, plot.top, plot.right + 1, plot.bottom + 1);
    canvas.SetFontColor(colors::kBlack);
    canvas.SetFontSize(11);
    // Minute ticks, a label every few so that they do not touch.
    const double minutes = model.length / 60.0;
    const int w = plot.right - plot.left;
    if (minutes > 0 && w > 0) {
        // The step doubles until ticks are at least 40 pixels apart: 60 minutes on 590 pixels need
        // 480 / 60 = 8 minutes a step, as 4 would leave about 39.
        int step = 1;
        while (minutes / step * 40 > w) step *= 2;
        for (int m = 0; m <= minutes; m += step) {
            const int x = plot.left + static_cast<int>(Rnd(m / minutes * w));
            canvas.MoveTo(x, plot.bottom);
            canvas.LineTo(x, plot.bottom + 4);
            canvas.TextOut(x - 4, plot.bottom + 6, IntText(m));
        }
        // The unit in the left margin, clear of the tick labels.
        canvas.TextOut(2, plot.bottom + 6, "мин"_cp);
    }
    canvas.SetPenColor(colors::kGray);
    if (plot.zeroY > plot.top && plot.zeroY < plot.bottom) {
        canvas.MoveTo(plot.left + 1, plot.zeroY);
        canvas.LineTo(plot.right, plot.zeroY);
    }
    const int count = static_cast<int>(curve.size()) - 1;
    if (count < 1 || w <= 0) return;
    canvas.SetPenColor(colors::kBlue);
    // 0.78125 mV a pixel at magnification 1, as a drawn rectangle reads back.
    const double perPixel = kModelFullScale * 5 / plot.magnification;
    for (int x = plot.left; x <= plot.right; ++x) {
        // One point is taken for each pixel column, so a curve with more points than columns is
        // thinned out. The + 1 skips the unused entry 0, and the limit keeps the right edge on the
        // last point.
        const long long i = std::clamp<long long>(
            Rnd(static_cast<double>(x - plot.left) / w * count) + 1, 1, count);
        const double mv = curve[Ix(i)] / 32768.0 * kModelFullScale * 1000;
        // Values beyond the plot run along its edge instead of being drawn outside the frame.
        const double y = std::clamp(plot.zeroY - mv / perPixel, static_cast<double>(plot.top),
                                    static_cast<double>(plot.bottom));
        if (x == plot.left)
            canvas.MoveTo(x, static_cast<int>(Rnd(y)));
        else
            canvas.LineTo(x, static_cast<int>(Rnd(y)));
    }
}

ModelSettings ReadModelSettings(const WorkState& state) {
    ModelSettings s;
    const std::vector<std::string> rsv = ReadLines(SettingsFolder(state) / "rsv.dat");
    s.scaleFactor = ReadReal(LineOf(rsv, 14));
    s.seriesFolder = Trim(LineOf(rsv, 18));
    s.regim = ReadLines(SettingsFolder(state) / "regim.dat");
    return s;
}

std::vector<std::string> SeriesFolderChoices(const WorkState& state) {
    std::vector<std::string> names;
    std::error_code ec;
    // Errors go to `ec` and end the loop: an unreadable folder gives an empty list, and a failure
    // midway keeps the names found so far.
    for (fs::directory_iterator it(DataFolder(state), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = CpName(it->path().filename());
        if (name.find('.') == std::string::npos) names.push_back(name);
    }
    return names;
}

std::string SeriesFolderShown(const WorkState& state, const std::string& name) {
    std::error_code ec;
    const bool there = IsPlainFileName(name) && fs::is_directory(Join(DataFolder(state), name), ec);
    return there ? name : name + "!!!";
}

// Header values come from fixed lines of "regim.dat", counted from 1 and limited to 16 bits. Word
// 9 holds 1000 times the natural logarithm of the scale factor, cut to a whole number: a factor of
// 2 gives 693.
ChromatogramRecord ModelChromatogram(const ChromatogramModel& model, const ModelSettings& settings,
                                     std::uint32_t seed) {
    ChromatogramRecord r;
    auto regim = [&](std::size_t line) {
        return Word(ReadInt(Trim(LineOf(settings.regim, line))));
    };
    auto& h = r.header;
    h[0] = 16;
    h[1] = regim(1);
    h[2] = regim(5);
    h[3] = regim(7);
    h[4] = regim(9);
    h[5] = regim(11);
    h[6] = regim(17);
    h[7] = regim(19);
    h[8] = regim(21);
    // ln of a factor that is not positive gives no number: word 9 is then 0.
    h[9] = Word(Trunc(1000 * std::log(settings.scaleFactor)));
    h[10] = 1;
    h[11] = regim(25);
    h[12] = regim(29);
    h[13] = 4;
    h[15] = regim(13);
    h[16] = regim(15);

    const std::vector<std::int16_t> curve = ModelCurve(model);
    const int n = SamplesPerPoint(model.pointPeriod);
    // The noise amplitude in ADC units, 210 for 1 mV. An amplitude that rounds to 0 adds no noise,
    // and the test below also keeps the remainder from dividing by zero.
    const long long noise = Rnd(model.noise / kModelFullScale * 0.001 * 32768);
    std::mt19937 generator(seed);
    r.samples.reserve((curve.size() - 1) * static_cast<std::size_t>(n));
    // Each point's value is repeated n times, and each sample draws its own noise from 0 to noise
    // - 1. The noise only adds, so it lifts the level by about half its amplitude; the same seed
    // gives the same samples.
    for (std::size_t p = 1; p < curve.size(); ++p)
        for (int k = 0; k < n; ++k) {
            const long long add = noise > 0 ? static_cast<long long>(generator() % noise) : 0;
            r.samples.push_back(Word(curve[p] + add));
        }
    r.comment = CommentWords("Модель"_cp);
    r.finalWord = Word(FittedPointPeriod(model.pointPeriod));
    // The words are counted last, once samples, comment and final word are in place.
    r.CountWords();
    return r;
}

// The folder is the one passed in; settings.seriesFolder is not consulted. It must already exist,
// as it is not created here, and it is checked before a file name is chosen in it.
std::filesystem::path WriteModelChromatogram(const WorkState& state, const ChromatogramModel& model,
                                             const ModelSettings& settings,
                                             const std::string& folder, std::uint32_t seed) {
    std::error_code ec;
    const fs::path series = Join(DataFolder(state), folder);
    if (!IsPlainFileName(folder) || !fs::is_directory(series, ec))
        throw IoError("Нет раздела "_cp + folder + " в папке DATA"_cp);
    const fs::path target = Join(series, NextChromatogramName(series, "A.HRM"));
    WriteChromatogram(target, ModelChromatogram(model, settings, seed));
    return target;
}

std::filesystem::path LastModelPath(const WorkState& state) {
    return SettingsFolder(state) / "modl.dat";
}

// Only the first line counts; an empty file gives the same empty name as a missing one.
std::string ReadLastModelName(const WorkState& state) {
    const auto lines = ReadLinesIfExists(LastModelPath(state));
    return lines && !lines->empty() ? lines->front() : std::string();
}

void WriteLastModelName(const WorkState& state, const std::string& name) {
    WriteLines(LastModelPath(state), {name});
}

}  // namespace ks
