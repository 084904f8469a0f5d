// The archive of markings "pics" in the settings folder: records of a header
// line (the calibration header of the conditions) and one line per peak, the
// newest on top. This module owns its layout: the writer used by the table
// build and the reader used by the archive and combined marking.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_state.h"

namespace ks {

std::filesystem::path MarkingArchivePath(const WorkState& state);  // settings folder, "pics"

// One peak line of "pics": start, apex and end times in hundredths of a
// second (width 8 each), the kind, and the height above the higher boundary
// in mV (width 9 with 3 decimals, exponent form from 100000 on) from the
// signal as it stands.
std::string MarkingArchiveLine(const WorkState& state, int i);

// Puts the current marking at the top of "pics" under the current header
// line and leaves out the older record of the same conditions. Call it
// before the baseline is subtracted. A missing "pics" is taken as empty.
void StoreMarkingArchive(WorkState& state);

// One peak line of "pics" as read back: times in hundredths of a second, the
// kind (a code 0, or a line too short to hold it, gives 'M'), height in mV.
struct MarkingArchivePeak {
    long long startTime = 0, apexTime = 0, endTime = 0;
    char kind = 'M';
    double height = 0.0;
};
MarkingArchivePeak ParseMarkingArchiveLine(std::string_view line);

// The first record of "pics" from the top whose header's first 48 characters
// equal the current key. Its peak lines run up to the next line beginning
// with "#" or the end of the file; empty lines are passed over. An empty
// "pics" has no records; a missing one throws IoError naming it.
struct MarkingArchiveRecord {
    bool found = false;
    std::vector<MarkingArchivePeak> peaks;
    bool endedByHeader = false;  // a "#" line followed, not the end of the file
};
MarkingArchiveRecord ReadMarkingArchiveRecord(const WorkState& state);

}  // namespace ks
