// A chromatogram from outside, as its reader found it: the signal on a
// uniform time axis in the detector's own unit, what the source says about
// the run, and the vendor's peak table. Readers refuse a source they cannot
// take whole with ImportRefused; nothing is written before a run is read.
#pragma once

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ks {

// A source refused: the message (CP1251) says why. Not an I/O error: the
// analyst is told and the other files go on.
class ImportRefused : public std::runtime_error {
  public:
    explicit ImportRefused(const std::string& message) : std::runtime_error(message) {}
};

// Local date-time as the source states it (its zone offset is not applied:
// the laboratory's own clock is the one wanted).
struct RunDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One peak of the vendor's table; times in seconds from the first sample,
// NaN where the table has no value.
struct SourcePeak {
    double time = NAN;
    double start = NAN;
    double end = NAN;
    double area = NAN;
    double height = NAN;
    std::string name;  // CP1251
};

struct SourceRun {
    std::vector<double> values;  // uniform samples, detector unit
    double interval = 0;         // s between samples
    std::string unit;            // the detector unit as spelled, CP1251 ("" when none)
    std::string sampleName;      // CP1251
    std::string detector;        // CP1251
    std::optional<RunDate> injection;
    std::vector<SourcePeak> peaks;
    // Set when the times were not uniform and the signal was resampled.
    bool resampled = false;
    // Set when the times came from the data in minutes.
    bool minutes = false;
};

// The times of a recording in seconds and its values: checked (rising),
// and turned into uniform samples, resampled linearly at the median step
// when the steps differ by more than a part in a thousand. Fills values,
// interval and resampled. Refuses times that do not rise.
void UniformFromTimes(const std::vector<double>& times, const std::vector<double>& values,
                      SourceRun& run);

// Replaces nulls (NaN, -9999, fill values beyond 1e30) by a line between the
// valid neighbours (the nearest valid value at either end). Refuses a signal
// with no valid value ("Сигнал пустой").
void FillNulls(std::vector<double>& values);

// Seconds per retention unit as spelled ("seconds", "Time-Sec", "Minutes",
// "time in seconds", ...); an empty or unknown spelling is seconds.
double SecondsPerUnit(const std::string& unit);

}  // namespace ks
