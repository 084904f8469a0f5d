// ks600demogen OUTDIR: writes the demo workplace files (settings, methods,
// passport lists, the demo series of chromatograms) and the truth table of
// the peaks in the chromatograms. The output never changes between runs or
// machines; the shipped workplace is this output.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "calibration.h"
#include "shapes.h"

namespace fs = std::filesystem;
using demogen::MakePeak;
using demogen::PeakShape;
using demogen::TruePeak;

namespace {

constexpr double kFrequency = 16.0;               // Hz, word 0 = 16
constexpr double kAdcUnit = 10000.0 / 2097152.0;  // mV per unit at gain 1
constexpr std::int16_t kFilterMs = 500;           // Tf of the shipped methods
const std::string kSeries = "demo";

struct FileSpec {
    std::string name;  // in the series folder
    int seconds;       // length of the recording
    // Header words 1, 2, 3, 4, 12: lines of detect, gas, kolon, temp, sm.
    int detector, gas, column, temperature, sm;
    // Passport numbers in header words 5, 15, 16, 6, 7, 8.
    std::array<int, 6> passport;
    std::string comment;  // UTF-8
    double baseline;      // mV at the first sample
    double drift;         // mV over the whole recording
    double noise;         // ADC units, deviation of the raw samples
    std::uint64_t seed;
    double dose;  // of the mixture, 1 = 100 %
    std::vector<PeakShape> peaks;
};

// The solvent mixture on the flame ionisation channel: a tailing alcohol,
// an unresolved pair, a trace just above the smallest peak of the method and
// well-resolved peaks of different sizes. `amount` scales the heights (the
// repeat analyses differ a little in dose), `shift` moves the retention.
std::vector<PeakShape> MixtureA(double amount, double shift) {
    std::vector<PeakShape> p = {
        {"Метанол", 150, 40, 2.5, 6, "tailing: exponentially modified Gaussian, tau 6 s"},
        {"Этанол", 260, 25, 3.0, 0, ""},
        {"Ацетон", 370, 30, 3.5, 0, "unresolved pair with the next peak"},
        {"Изопропанол", 383, 18, 3.5, 0, "unresolved pair with the previous peak"},
        {"Этилацетат", 500, 1.3, 3.0, 0, "near the detection limit (Up min 1 mV)"},
        {"Бензол", 640, 60, 4.0, 0, ""},
        {"Толуол", 900, 95, 5.0, 0, ""},
    };
    for (auto& peak : p) {
        peak.apex += shift;
        peak.height *= amount;
    }
    return p;
}

// The same mixture on the thermal conductivity channel: air and water show,
// the trace and the pair do not.
std::vector<PeakShape> MixtureB() {
    return {
        {"Воздух", 40, 8, 1.5, 0, ""},
        {"Вода", 120, 30, 3.0, 5, "tailing: exponentially modified Gaussian, tau 5 s"},
        {"Метанол", 200, 6, 2.5, 0, ""},
        {"Ацетон", 370, 10, 3.5, 0, ""},
        {"Бензол", 640, 15, 4.0, 0, ""},
    };
}

std::vector<FileSpec> Series() {
    // Same conditions for the three repeats, so that they share one
    // calibration key; channel B differs only in its detector.
    const std::array<int, 6> fid = {30, 200, 220, 1, 30, 300};
    const std::array<int, 6> tcd = {30, 200, 180, 1, 0, 0};
    return {
        {"H1A.hrm", 1500, 2, 1, 1, 3, 1, fid, "Смесь растворителей №1, проба 1 (100 %)", 0.80, 0.30,
         0.6, 0x5EED0001, 1.00, MixtureA(1.00, 0)},
        {"H2A.hrm", 1500, 2, 1, 1, 3, 1, fid, "Смесь растворителей №1, проба 2 (90 %)", 0.75, 0.40,
         0.6, 0x5EED0002, 0.90, MixtureA(0.90, 0.5)},
        {"H3A.hrm", 1500, 2, 1, 1, 3, 1, fid, "Смесь растворителей №1, проба 3 (110 %)", 0.85, 0.25,
         0.6, 0x5EED0003, 1.10, MixtureA(1.10, -0.5)},
        {"H4B.hrm", 1200, 1, 1, 1, 3, 1, tcd, "Смесь растворителей №1, проба 1, детектор ДТП", 2.00,
         -0.50, 0.6, 0x5EED0004, 1.00, MixtureB()},
    };
}

// The chromatogram file: header, raw samples, comment, no marks, Tf.
std::string Chromatogram(const FileSpec& f, const std::vector<TruePeak>& peaks) {
    const std::string comment = ks::Cp1251(f.comment);
    ks::ChromatogramRecord r;
    auto& h = r.header;
    h[0] = 16;
    h[1] = f.detector;
    h[2] = f.gas;
    h[3] = f.column;
    h[4] = f.temperature;
    h[5] = f.passport[0];
    h[15] = f.passport[1];
    h[16] = f.passport[2];
    h[6] = f.passport[3];
    h[7] = f.passport[4];
    h[8] = f.passport[5];
    h[9] = 0;   // scale factor 1
    h[10] = 1;  // gain multiplier
    h[11] = 0;
    h[12] = f.sm;
    h[13] = 4;
    h[17] = 0;  // range exponent: one unit is 10000 / 2^21 mV
    h[19] = 1;

    demogen::Random random(f.seed);
    const int n = static_cast<int>(f.seconds * kFrequency);
    for (int k = 0; k < n; ++k) {
        const double t = k / kFrequency;
        double mv = f.baseline + f.drift * k / n;
        for (const auto& p : peaks) mv += demogen::PeakValue(p, t);
        const double units = mv / kAdcUnit + f.noise * random.Normal();
        const long long v = ks::Rnd(units);
        // A clipped sample would make the truth table wrong for that peak.
        if (v < -32768 || v > 32767) throw std::runtime_error(f.name + ": sample out of range");
        r.samples.push_back(static_cast<std::int16_t>(v));
    }
    r.comment = ks::CommentWords(comment);
    r.finalWord = kFilterMs;
    r.CountWords();  // no stored marks
    return ks::ChromatogramBytes(r);
}

std::string Cp(const char* utf8) {
    return ks::Cp1251(utf8);
}

void WriteList(const fs::path& path, const std::vector<const char*>& utf8Lines) {
    std::vector<std::string> lines;
    for (const char* l : utf8Lines) lines.push_back(Cp(l));
    ks::WriteLines(path, lines);
}

// A method file: 13 lines.
std::vector<std::string> Method(double upMin, double tolerance, const char* reference) {
    const std::string tf = ks::IntText(kFilterMs);
    return {tf,
            tf,
            ks::ExpText(tolerance),
            "0",  // marking: automatic
            ks::ExpText(upMin),
            "0",  // identification by absolute time
            "1",
            "0",  // absolute calibration
            ks::ExpText(1.0),
            Cp(reference),
            "1",
            "0",  // perpendicular drop
            ks::ExpText(1.0)};
}

void WriteSettings(const fs::path& space) {
    ks::WriteLines(space / "part", {"demo"});
    ks::WriteLines(space / "pictfms", {"gif"});
    ks::WriteLines(space / "metod", {"demoa.trp", "demob.trp", "demoa.trp", "demoa.trp"});
    // Channel A: the trace peak is just above Up min. Channel B (thermal
    // conductivity) has no trace to find and takes a coarser Up min.
    const std::vector<std::string> m = Method(1.0, 2.0, "Бензол");
    ks::WriteLines(space / "demoa.trp", m);
    ks::WriteLines(space / "demob.trp", Method(2.0, 2.0, "Бензол"));

    // treat.dat: the lines of method A in their places plus the work state.
    ks::WriteLines(space / "treat.dat",
                   {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], kSeries, m[10], "0",
                    "demoa", m[11], m[11], m[12], "H1A.hrm", "1"});

    WriteList(space / "detect", {"ДТП", "ПИД", "ЭЗД", "ПФД", "ТИД"});
    WriteList(space / "gas", {"Гелий", "Азот", "Водород", "Аргон"});
    WriteList(space / "kolon", {
                                   "Насадочная 3м x 3мм, 15% ПЭГ-20М на Хроматоне N-AW",
                                   "Насадочная 2м x 3мм, Полисорб-1",
                                   "Насадочная 3м x 3мм, молекулярные сита 5А",
                                   "Капиллярная 30м x 0,32мм, SE-30",
                               });
    WriteList(space / "temp", {
                                  "Изотерма 100",
                                  "Изотерма 150",
                                  "Программа1:50g-5m;10g/m;150g-5m",
                                  "Программа2:40g-3m;8g/m;200g-10m",
                              });
    WriteList(space / "sm", {"Смесь №1", "Смесь №2", "Смесь №3", "Проба"});

    // The archive of markings and the response table are read before anything
    // has written them; empty files are valid.
    ks::WriteBytes(space / "pics", "");
    ks::WriteBytes(space / "grad.dat", "");
}

// The model passport: the conditions of the A series.
void WriteModelPassport(const fs::path& folder, const FileSpec& f) {
    std::vector<std::string> lines = {ks::IntText(f.detector), "0:1", ks::IntText(f.gas),
                                      ks::IntText(f.column), ks::IntText(f.temperature)};
    // Rows 5..10 show header words 5, 15, 16, 6, 7, 8, which hold the
    // passport numbers in this order.
    for (int v : f.passport) lines.push_back(ks::RightAlign(ks::IntText(v), 4));
    lines.push_back(ks::IntText(f.sm));
    ks::WriteLines(folder / "paspo.txt", lines);
}

void WriteCaptions(const fs::path& folder) {
    WriteList(folder / "regn.txt", {
                                       "Паспорт хроматограммы",
                                       "Детектор",
                                       "Диапазон:множитель",
                                       "Газ-носитель",
                                       "Колонка",
                                       "Температурный режим",
                                       "Расход газа-носителя,мл/мин",
                                       "Т испарителя, гр",
                                       "Т детектора, гр",
                                       "Объем пробы, мкл",
                                       "Расход водорода, мл/мин",
                                       "Расход воздуха, мл/мин",
                                       "Смесь",
                                       "Длительность, мин",
                                       "-",
                                       "Масштаб",
                                       "Комментарий",
                                   });
}

std::string Num(double x, int d) {
    return ks::FixedText(x, 0, d);
}

// The truth table's figures are derived analytically; check them against the
// shape itself (the apex value, the 1 % crossings, the area by summation), so
// that a slip in a formula cannot ship a wrong table.
std::string CheckPeak(const TruePeak& p) {
    const double h = p.shape.height;
    auto off = [](double a, double b, double rel) { return std::fabs(a - b) > rel * std::fabs(b); };
    if (off(demogen::PeakValue(p, p.shape.apex), h, 1e-9)) return "height";
    if (demogen::PeakValue(p, p.shape.apex - 0.01) >= h ||
        demogen::PeakValue(p, p.shape.apex + 0.01) >= h)
        return "apex";
    if (off(demogen::PeakValue(p, p.start), 0.01 * h, 1e-6) ||
        off(demogen::PeakValue(p, p.end), 0.01 * h, 1e-6))
        return "1 % crossings";
    const double from = p.start - 20 * p.shape.sigma,
                 to = p.end + 20 * p.shape.sigma + 60 * p.shape.tau;
    const int steps = 200000;
    double sum = 0;
    for (int i = 0; i < steps; ++i)
        sum += demogen::PeakValue(p, from + (to - from) * (i + 0.5) / steps);
    if (off(sum * (to - from) / steps, p.area, 1e-6)) return "area";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ks600demogen OUTDIR\n");
        return 2;
    }
    try {
        const fs::path out = argv[1];
        const fs::path space = out / "SPACE";
        const fs::path series = out / "DATA" / kSeries;
        fs::create_directories(space);
        fs::create_directories(series);
        WriteSettings(space);
        WriteCaptions(out);
        WriteModelPassport(out, Series().front());

        std::string truth = "file;peak;substance;apex_s;height_mV;area_mV_s;start_s;end_s;note\n";
        for (const FileSpec& f : Series()) {
            std::vector<TruePeak> peaks;
            for (const auto& shape : f.peaks) {
                peaks.push_back(MakePeak(shape));
                const std::string fault = CheckPeak(peaks.back());
                if (!fault.empty()) {
                    std::fprintf(stderr, "%s, %s: %s does not match the shape\n", f.name.c_str(),
                                 shape.substance.c_str(), fault.c_str());
                    return 1;
                }
            }
            ks::WriteBytes(series / f.name, Chromatogram(f, peaks));
            for (std::size_t i = 0; i < peaks.size(); ++i) {
                const TruePeak& p = peaks[i];
                truth += f.name + ";" + std::to_string(i + 1) + ";" + p.shape.substance + ";" +
                         Num(p.shape.apex, 3) + ";" + Num(p.shape.height, 4) + ";" +
                         Num(p.area, 4) + ";" + Num(p.start, 3) + ";" + Num(p.end, 3) + ";" +
                         p.shape.note + "\n";
            }
        }
        // The calibration is made from the generated series itself, so the
        // series must be complete first.
        std::vector<demogen::CalibrationRun> runs;
        for (const FileSpec& f : Series()) {
            demogen::CalibrationRun run{f.name, f.dose, {}};
            for (const auto& shape : f.peaks) run.substances.push_back(shape.substance);
            runs.push_back(run);
        }
        const std::string fault = demogen::WriteDemoCalibration(out, kSeries, runs, 0.02);
        if (!fault.empty()) {
            std::fprintf(stderr, "demo calibration: %s\n", fault.c_str());
            return 1;
        }
        ks::WriteBytes(out / "truth.csv", truth);
        std::fputs(truth.c_str(), stdout);
    } catch (const ks::IoError& e) {
        std::fprintf(stderr, "%s\n", ks::Utf8(e.what()).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
