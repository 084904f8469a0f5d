// The import of outside chromatograms: a run read from an AIA or text file
// becomes chromatogram files "H<n>a.hrm" of a series folder, written through
// the chromatogram codec, with the vendor's peak table beside each as
// "H<n>a.vnd".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/chromatogram_file.h"
#include "core/files.h"
#include "import/source_run.h"

namespace ks {

// The largest number of samples one file takes: the loader keeps 32768
// points of at most 255 samples each.
constexpr long long kImportMaxSamples = 32768LL * 255;
// The scaled signal stays below this many ADC units (and so does its span,
// so that the loader's offset correction never clips it).
constexpr double kImportFullScale = 30000;

// How a run is written.
struct ImportScale {
    int averaged = 1;         // samples averaged into one
    double frequency = 0;     // Hz as written
    double toMillivolts = 1;  // one detector unit in mV of the axis
    int gainMultiplier = 1;   // word 10
    int gainExponent = 0;     // word 17
};

struct ImportedFile {
    ChromatogramRecord record;
    std::optional<FileTime> date;     // the injection, when the source gives one
    std::vector<std::string> vendor;  // lines of the ".vnd" file; empty without a table
};

struct Conversion {
    ImportScale scale;
    std::vector<ImportedFile> files;  // more than one when the run was split
};

// One detector unit in mV of the axis the program draws. Volts, mV and uV
// (in their spellings) are converted; any other unit (AU, uS, abundance,
// none) is taken as the power of ten that brings the largest value between
// 100 and 1000 mV, and the comment says so.
double MillivoltsPerUnit(const std::string& unit, double largest);

// The gain words for a signal whose largest magnitude (or span) is
// `millivolts`: the smallest multiplier (exponent 0, or the smallest
// exponent at which the multiplier fits a word) that keeps it below
// kImportFullScale units.
void ChooseGain(double millivolts, ImportScale& scale);

// The run as chromatogram records: averaged down to a frequency the header
// stores (32.767 Hz at most), scaled into ADC units, split into parts of at
// most kImportMaxSamples samples, with the comment and the vendor lines.
// Refuses a frequency the header cannot store even so.
Conversion ConvertRun(const SourceRun& run);

// Reads `source` by its extension (".cdf" AIA, ".csv"/".txt" text).
// Throws ImportRefused or IoError.
SourceRun ReadSource(const std::filesystem::path& source);

// Imports one file into the series folder (created when missing): the files
// written, in order. `note`, when given, receives a message for the analyst
// (empty when none; the run was split). Throws ImportRefused (nothing is
// written) or IoError.
std::vector<std::filesystem::path> ImportFile(const std::filesystem::path& source,
                                              const std::filesystem::path& series, char channel,
                                              std::string* note = nullptr);

// What an import of several files did.
struct ImportReport {
    std::vector<std::filesystem::path> written;  // in order
    // One line per refused file or note ("<file name>: <why>", CP1251), in order.
    std::vector<std::string> messages;
    // Set when a file could not be read or written (its message is the last
    // one); the files after it were not tried.
    bool ioError = false;
};

// Imports the files one by one (ImportFile); `each(k)` is called before file
// k (0-based) and returns false to stop there (the progress of a window).
ImportReport ImportFiles(const std::vector<std::filesystem::path>& sources,
                         const std::filesystem::path& series, char channel,
                         const std::function<bool(std::size_t)>& each = nullptr);

// A number in at most six significant digits without trailing zeros.
std::string ShortNumber(double x);

}  // namespace ks
