#include "marking/marking_archive.h"

#include <algorithm>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {
std::filesystem::path MarkingArchivePath(const WorkState& state) {
    return SettingsFolder(state) / "pics";
}

std::string MarkingArchiveLine(const WorkState& state, int i) {
    const PeakTable& t = state.peaks;
    const double f = state.samplingFrequency;
    const double w = state.decimationWidth;
    auto hundredths = [&](int point) {
        return RightAlign(IntText(f > 0 ? Rnd(w * 100 * point / f) : 0), 8);
    };
    auto at = [&](int point) {
        return static_cast<int>(state.workSignal[Ix(std::clamp(point, 0, kMaxPoints))]);
    };
    const int apex = t[Ix(i)].apex;
    const int rise = std::max(at(apex) - at(t[Ix(i)].start), at(apex) - at(t[Ix(i)].end));
    return hundredths(t[Ix(i)].start) + hundredths(apex) + hundredths(t[Ix(i)].end) +
           t[Ix(i)].kind + WideNumberText(rise * MillivoltsPerUnit(state), 9, 3);
}

void StoreMarkingArchive(WorkState& state) {
    const std::string header = BuildCalibrationHeader(state);
    const ConditionsKey key = ConditionsKeyOf(header);
    const std::filesystem::path path = MarkingArchivePath(state);
    SafeWrite out(path, "z", Durability::Regenerated);
    out.WriteLine(header);
    const int n = std::clamp(state.peaks.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= n; ++i) out.WriteLine(MarkingArchiveLine(state, i));

    // The older records follow, line by line, but for the one of these
    // conditions; a missing archive has none.
    bool leftOut = false;
    ForEachLine(path, [&](std::string_view line) {
        if (!line.empty() && line[0] == '#')
            leftOut = line.size() >= key.size() && line.substr(0, key.size()) == key;
        if (!leftOut) out.WriteLine(line);
        return true;
    });
    out.Commit();
}

MarkingArchivePeak ParseMarkingArchiveLine(std::string_view line) {
    MarkingArchivePeak p;
    p.startTime = ReadInt(Field(line, 1, 8));
    p.apexTime = ReadInt(Field(line, 9, 8));
    p.endTime = ReadInt(Field(line, 17, 8));
    if (line.size() >= 25 && line[24] != '\0') p.kind = line[24];
    p.height = ReadReal(Field(line, 26, 9));
    return p;
}

MarkingArchiveRecord ReadMarkingArchiveRecord(const WorkState& state) {
    MarkingArchiveRecord rec;
    // A lost archive is an error, not an archive without records: falling
    // back to detection would pass off another marking as the archived one.
    const ConditionsKey key = ConditionsKeyOf(BuildCalibrationHeader(state));
    const std::filesystem::path path = MarkingArchivePath(state);
    const bool exists = ForEachLine(path, [&](std::string_view line) {
        if (!rec.found) {
            rec.found = line.size() >= key.size() && line.substr(0, key.size()) == key;
            return true;
        }
        if (!line.empty() && line[0] == '#') {
            rec.endedByHeader = true;
            return false;
        }
        if (!line.empty()) rec.peaks.push_back(ParseMarkingArchiveLine(line));
        return true;
    });
    if (!exists) throw IoError("не найден файл"_cp, CpName(path));
    return rec;
}

}  // namespace ks
