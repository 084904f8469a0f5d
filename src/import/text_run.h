// Chromatograms as text: a time column and a signal column, separated by
// ";", ",", a tab or blanks, with a decimal comma or point, after a header
// line or none.
#pragma once

#include <filesystem>
#include <string>

#include "import/source_run.h"

namespace ks {

// Reads the bytes of a text chromatogram; `name` (CP1251) becomes the sample
// name. Times are seconds unless the header names the time column in
// minutes ("min", "мин") or milliseconds ("ms", "мс"); the header's signal
// column may name the unit ("mV", "uV", "V", "AU", "mAU", ...). Lines before
// the first line of two numbers are the header; every later line must have
// two numbers. Refuses a text without two numeric columns and times that do
// not rise.
SourceRun ReadTextRun(const std::string& bytes, const std::string& name);

// The file read whole, then ReadTextRun with the file's stem as the name.
SourceRun ReadTextRunFile(const std::filesystem::path& path);

}  // namespace ks
