// AIA/ANDI chromatograms (ASTM E1947, netCDF classic): the signal, its
// sampling, the run's texts and the vendor's peak table.
#pragma once

#include <filesystem>
#include <string>

#include "import/source_run.h"

namespace ks {

// Reads the bytes of an AIA file. Quirks of real files are taken as they
// come: "detector_unit" or "detector_units", "retention_unit(s)" in many
// spellings, the sampling interval as a scalar or an array, texts padded with
// NULs, -9999 nulls; "raw_data_retention", when present, gives the times of
// the samples (resampled when they are not uniform). Refuses a file that is
// not netCDF classic, has no "ordinate_values", an empty signal or a
// sampling interval that is not positive.
SourceRun ReadAia(const std::string& bytes);

// The netCDF library is opened on the first AIA file read, by the name the
// build found unless named here; while it does not open every AIA file is
// refused with a message naming it. Returns the name in use before.
std::string UseNetcdfLibrary(std::string soname);

// The file read whole, then ReadAia. Throws IoError when it cannot be read.
SourceRun ReadAiaFile(const std::filesystem::path& path);

}  // namespace ks
