/*
 * Converts signals from other programs into the program's own chromatogram files. ReadSource picks
 * a reader by extension, ConvertRun turns the run into records in memory, and ImportFile writes
 * them to the series folder with the vendor's peaks beside them. ConvertRun fixes the sampling
 * first, then the scale from the averaged signal, and last cuts the result into parts that share
 * both. ImportFiles repeats this over a list and collects messages: a refused file is passed over,
 * while an I/O error ends the batch.
 */
#include "import/import.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "import/aia_file.h"
#include "import/text_run.h"

namespace ks {

namespace {

constexpr double kAdcMillivolts = 10000.0 / 2097152.0;  // one unit at gain 1
// 32767 thousandths, the largest signed 16-bit number over 1000.
constexpr double kLargestFrequency = 32.767;

std::string Lower(std::string text) {
    // Just ASCII letters are changed, so CP1251 bytes, among them the micro sign that Physical
    // compares, pass through as they are.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x80)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Two(int v) {
    return (v < 10 ? "0" : "") + IntText(v);
}

std::string DateText(const RunDate& d) {
    return Two(d.day) + "." + Two(d.month) + "." + IntText(d.year) + " " + Two(d.hour) + ":" +
           Two(d.minute) + ":" + Two(d.second);
}

std::optional<FileTime> FileTimeOf(const RunDate& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // The date is taken as local time, and -1 leaves it to the C library to decide whether summer
    // time applied.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t));
}

std::string Field(double v) {
    // A value that is not finite becomes an empty column, so the number of columns in a line stays
    // the same.
    return std::isfinite(v) ? ShortNumber(v) : std::string();
}
std::string TimeField(double v) {
    return std::isfinite(v) ? FixedText(v, 0, 3) : std::string();
}

std::vector<std::string> VendorLines(const std::vector<SourcePeak>& peaks, double from, double to) {
    std::vector<std::string> lines = {"время, с;начало, с;конец, с;площадь;высота;вещество"_cp};
    for (const SourcePeak& p : peaks) {
        // The range is half open, so a peak exactly on the border of two parts is listed in the
        // later one and not in both. Times are then counted from the start of the part.
        if (p.time < from || p.time >= to) continue;
        lines.push_back(TimeField(p.time - from) + ";" + TimeField(p.start - from) + ";" +
                        TimeField(p.end - from) + ";" + Field(p.area) + ";" + Field(p.height) +
                        ";" + p.name);
    }
    return lines;
}

// 10^k as a plain decimal text.
std::string PowerText(int k) {
    if (k >= 0) return "1" + std::string(static_cast<std::size_t>(k), '0');
    // For k = -2 this is "0." with one zero and "1", that is "0.01".
    return "0." + std::string(static_cast<std::size_t>(-k - 1), '0') + "1";
}

bool Physical(const std::string& unit, double& mv) {
    const std::string u = Lower(Trim(unit));
    // `mv` is written just on a match, so the caller's initial value survives an unknown unit.
    if (u == "v" || u == "volt" || u == "volts") return mv = 1000, true;
    if (u == "mv" || u == "millivolt" || u == "millivolts" || u == "mvolts") return mv = 1, true;
    if (u == "uv" || u == "microvolt" || u == "microvolts" || u == "uvolts" || u == "\xB5v")
        return mv = 0.001, true;
    return false;
}

}  // namespace

std::string ShortNumber(double x) {
    if (x == 0 || !std::isfinite(x)) return "0";
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    // Keeps about six significant digits: 1234.5678 has magnitude 3 and gets two decimals,
    // "1234.57"; 0.02 has magnitude -2, gets seven, and loses its trailing zeros below.
    const int decimals = std::clamp(5 - magnitude, 0, 12);
    std::string s = FixedText(x, 0, decimals);
    // Without a point the zeros belong to the number, as in 1200000, and must stay.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

double MillivoltsPerUnit(const std::string& unit, double largest) {
    double mv = 1;
    if (Physical(unit, mv)) return mv;
    if (!(largest > 0) || !std::isfinite(largest)) return 1;
    // An unknown unit is scaled by a power of ten that brings the largest value to between 100 and
    // 1000 mV: 0.05 gives k = 4 and 500 mV, 2500 gives k = -1 and 250 mV. A signal of zeros keeps
    // the factor 1.
    const int k = 2 - static_cast<int>(std::floor(std::log10(largest)));
    return std::pow(10.0, k);
}

void ChooseGain(double millivolts, ImportScale& scale) {
    for (int e = 0; e <= 9; ++e) {
        const double unit = kAdcMillivolts * std::pow(10.0, e);
        // The smallest whole multiplier that leaves the signal below full scale: a ratio of 2.4
        // gives 3, and exactly 2 also gives 3. A ratio of 40000 would need 40001, too much for the
        // 16-bit header word, so the next exponent is tried, where the ratio is 4000 and the
        // multiplier 4001.
        const double m = std::floor(millivolts / (kImportFullScale * unit)) + 1;
        if (m <= 32767) {
            scale.gainExponent = e;
            scale.gainMultiplier = static_cast<int>(m);
            // A value just below full scale may round up to it.
            if (Rnd(millivolts / (unit * m)) >= kImportFullScale) ++scale.gainMultiplier;
            return;
        }
    }
    throw ImportRefused("Сигнал слишком велик для шкалы"_cp);
}

Conversion ConvertRun(const SourceRun& run) {
    if (run.values.empty()) throw ImportRefused("Сигнал пустой"_cp);
    if (!(run.interval > 0) || !std::isfinite(run.interval))
        throw ImportRefused("Шаг развертки не положительный"_cp);
    Conversion c;
    ImportScale& s = c.scale;
    const double source = 1 / run.interval;
    if (source > kLargestFrequency) {
        // 100 Hz over 32.767 is 3.05, so 4 samples are averaged and 25 Hz results. The test below
        // also bounds n before it is converted to int.
        const double n = std::ceil(source / kLargestFrequency);
        if (!(n <= static_cast<double>(run.values.size())) || n > 1e9)
            throw ImportRefused("Частота опроса "_cp + ShortNumber(source) +
                                " Гц: усреднять нечего, точек слишком мало"_cp);
        s.averaged = static_cast<int>(n);
        while (source / s.averaged > kLargestFrequency) ++s.averaged;
    }
    s.frequency = source / s.averaged;
    // An interval stored as a float is off by a few parts in 10^8: 0.02 s is
    // 50 Hz, and 25 Hz after averaging is the word 25.
    if (const double mhz = std::round(s.frequency * 1000);
        std::fabs(s.frequency * 1000 - mhz) < 1e-3)
        s.frequency = mhz / 1000;
    const auto code = FrequencyCode(s.frequency);
    if (!code)
        throw ImportRefused("Частота опроса "_cp + ShortNumber(source) +
                            " Гц не помещается в заголовок"_cp);

    std::vector<double> v;
    if (s.averaged == 1) {
        v = run.values;
    } else {
        const std::size_t n = static_cast<std::size_t>(s.averaged);
        // A last group that is not full is dropped: 10 values averaged by 4 give 2.
        for (std::size_t at = 0; at + n <= run.values.size(); at += n) {
            double sum = 0;
            for (std::size_t k = 0; k < n; ++k) sum += run.values[at + k];
            v.push_back(sum / static_cast<double>(n));
        }
        if (v.empty()) throw ImportRefused("Сигнал пустой"_cp);
    }
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double largest = std::max(std::fabs(*lo), std::fabs(*hi));
    s.toMillivolts = MillivoltsPerUnit(run.unit, largest);
    // When the signal has both signs its span exceeds its largest value: from -300 to 500 the
    // scale is chosen for 800, not 500.
    ChooseGain(std::max(largest, *hi - *lo) * s.toMillivolts, s);
    // Millivolts in one stored unit. It must be built from the same multiplier and exponent as go
    // into the header, or the stored samples would not match their scale.
    const double adc = kAdcMillivolts * s.gainMultiplier * std::pow(10.0, s.gainExponent);

    std::vector<std::string> notes;
    if (!run.sampleName.empty()) notes.push_back(run.sampleName);
    if (run.injection) notes.push_back(DateText(*run.injection));
    if (!run.detector.empty()) notes.push_back("детектор "_cp + run.detector);
    {
        double mv = 1;
        const bool physical = Physical(run.unit, mv);
        const std::string unit = run.unit.empty() ? "ед. (единица не указана)"_cp : run.unit;
        // For an unknown unit the factor is a power of ten, so its exponent is recovered and
        // written out exactly: a factor of 10000 gives "0.0001". A known unit prints the
        // reciprocal, 1000 for microvolts.
        const int k = static_cast<int>(std::lround(std::log10(s.toMillivolts)));
        notes.push_back("1 мВ = "_cp +
                        (physical ? ShortNumber(1 / s.toMillivolts) : PowerText(-k)) + " " + unit);
    }
    if (s.averaged > 1)
        notes.push_back("усреднение по "_cp + IntText(s.averaged) + " точкам: "_cp +
                        ShortNumber(source) + " Гц -> "_cp + ShortNumber(s.frequency) + " Гц"_cp);
    if (run.resampled) notes.push_back("шаг выровнен: "_cp + ShortNumber(run.interval) + " с"_cp);

    const long long total = static_cast<long long>(v.size());
    const long long parts = (total + kImportMaxSamples - 1) / kImportMaxSamples;
    // Both divisions round up, which spreads the samples evenly instead of leaving a short last
    // part. If the limit were 100, 250 samples would make 3 parts of 84, 84 and 82. No part
    // exceeds the limit.
    const long long each = (total + parts - 1) / parts;
    // Taken from the source interval and not from the rounded frequency, because the peak times
    // are on the source's time scale.
    const double step = run.interval * s.averaged;
    for (long long p = 0; p < parts; ++p) {
        ImportedFile f;
        auto& h = f.record.header;
        h[0] = *code;
        h[10] = static_cast<std::int16_t>(s.gainMultiplier);
        h[13] = 4;
        h[17] = static_cast<std::int16_t>(s.gainExponent);
        const long long first = p * each, last = std::min(total, first + each);
        f.record.samples.reserve(static_cast<std::size_t>(last - first));
        for (long long i = first; i < last; ++i) {
            const long long a = Rnd(v[static_cast<std::size_t>(i)] * s.toMillivolts / adc);
            // Clamped before the cast, which would otherwise wrap an overflowing value to the
            // opposite sign.
            f.record.samples.push_back(static_cast<std::int16_t>(std::clamp(a, -32767LL, 32767LL)));
        }
        // A fresh copy for each part, so that one part's number does not show up in the next.
        std::vector<std::string> own = notes;
        if (parts > 1) own.push_back("часть "_cp + IntText(p + 1) + " из "_cp + IntText(parts));
        std::string comment;
        for (const std::string& n : own) comment += (comment.empty() ? "" : "; ") + n;
        // The cut is made at the end, so the notes added first are the ones kept.
        if (comment.size() > 255) comment.resize(255);
        f.record.comment = CommentWords(comment);
        f.record.CountWords();
        if (run.injection) f.date = FileTimeOf(*run.injection);
        // The last part has no upper limit and so also takes peaks after the final sample, for
        // instance in a dropped group. With a peak table each part gets at least the heading line;
        // without one `vendor` stays empty and no file is written for it.
        if (!run.peaks.empty())
            f.vendor = VendorLines(run.peaks, static_cast<double>(first) * step,
                                   p + 1 == parts ? INFINITY : static_cast<double>(last) * step);
        c.files.push_back(std::move(f));
    }
    return c;
}

SourceRun ReadSource(const std::filesystem::path& source) {
    const std::string ext = Lower(source.extension().string());
    if (ext == ".cdf") return ReadAiaFile(source);
    if (ext == ".csv" || ext == ".txt") return ReadTextRunFile(source);
    throw ImportRefused("Неизвестный вид файла: нужен .cdf, .csv или .txt"_cp);
}

std::vector<std::filesystem::path> ImportFile(const std::filesystem::path& source,
                                              const std::filesystem::path& series, char channel,
                                              std::string* note) {
    if (note) note->clear();
    // Reading and conversion finish before the folder is touched, so a refused source creates
    // nothing on disk.
    const Conversion c = ConvertRun(ReadSource(source));
    std::error_code ec;
    fs::create_directories(series, ec);
    // The folder check decides, not the error code of the creation, so a folder that already
    // exists is accepted.
    if (!fs::is_directory(series, ec)) throw IoError("Ошибка записи"_cp, CpName(series));
    const std::string suffix =
        std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(channel)))) +
        ".hrm";
    std::vector<std::filesystem::path> written;
    for (const ImportedFile& f : c.files) {
        // The name is asked for inside the loop, after the previous part has been written to the
        // folder.
        const fs::path target = Join(series, NextChromatogramName(series, suffix));
        WriteChromatogram(target, f.record, f.date);
        if (!f.vendor.empty()) {
            fs::path vendor = target;
            // The peak table takes the name of its chromatogram, which is what ties the two
            // together.
            vendor.replace_extension(".vnd");
            WriteLines(vendor, f.vendor);
        }
        written.push_back(target);
    }
    if (note && c.files.size() > 1)
        *note = "Запись длиннее "_cp + IntText(kImportMaxSamples) + " точек разделена на "_cp +
                IntText(static_cast<long long>(c.files.size())) + " файла(ов)"_cp;
    return written;
}

ImportReport ImportFiles(const std::vector<std::filesystem::path>& sources,
                         const std::filesystem::path& series, char channel,
                         const std::function<bool(std::size_t)>& each) {
    ImportReport report;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        // The callback runs before each source with its index; returning false ends the batch and
        // keeps what was done so far.
        if (each && !each(k)) break;
        const std::string name = CpName(sources[k].filename());
        try {
            std::string note;
            for (fs::path& p : ImportFile(sources[k], series, channel, &note))
                report.written.push_back(std::move(p));
            if (!note.empty()) report.messages.push_back(name + ": " + note);
        } catch (const ImportRefused& e) {
            report.messages.push_back(name + ": " + e.what());
        } catch (const IoError& e) {
            report.messages.push_back(e.what());
            report.ioError = true;
            // Later files go to the same folder, so the batch stops here; the files already
            // written stay in the report.
            break;
        }
    }
    return report;
}

}  // namespace ks
