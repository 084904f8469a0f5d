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

namespace {
// What a peak line is made of, taken from the state at once: the line itself
// can then be formed on another thread.
struct ArchivedPeak {
    int start = 0, apex = 0, end = 0;
    char kind = 'M';
    int rise = 0;
};

struct LineScale {
    double f = 0, w = 0, millivolts = 0;
};

ArchivedPeak ArchivedPeakOf(const WorkState& state, int i) {
    const PeakTable& t = state.peaks;
    auto at = [&](int point) {
        return static_cast<int>(state.workSignal[Ix(std::clamp(point, 0, kMaxPoints))]);
    };
    ArchivedPeak p;
    p.start = t[Ix(i)].start;
    p.apex = t[Ix(i)].apex;
    p.end = t[Ix(i)].end;
    p.kind = t[Ix(i)].kind;
    p.rise = std::max(at(p.apex) - at(p.start), at(p.apex) - at(p.end));
    return p;
}

LineScale LineScaleOf(const WorkState& state) {
    return {state.samplingFrequency, static_cast<double>(state.decimationWidth),
            MillivoltsPerUnit(state)};
}

std::string ArchiveLine(const ArchivedPeak& p, const LineScale& scale) {
    auto hundredths = [&](int point) {
        return RightAlign(IntText(scale.f > 0 ? Rnd(scale.w * 100 * point / scale.f) : 0), 8);
    };
    return hundredths(p.start) + hundredths(p.apex) + hundredths(p.end) + p.kind +
           WideNumberText(p.rise * scale.millivolts, 9, 3);
}
}  // namespace

std::string MarkingArchiveLine(const WorkState& state, int i) {
    return ArchiveLine(ArchivedPeakOf(state, i), LineScaleOf(state));
}

void StoreMarkingArchive(WorkState& state) {
    struct Record {
        std::string header;
        LineScale scale;
        std::vector<ArchivedPeak> peaks;
    } record;
    record.header = BuildCalibrationHeader(state);
    record.scale = LineScaleOf(state);
    const int n = std::clamp(state.peaks.markCount, 0, kMaxPeaks);
    record.peaks.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) record.peaks.push_back(ArchivedPeakOf(state, i));
    const ConditionsKey key = ConditionsKeyOf(record.header);
    const std::filesystem::path path = MarkingArchivePath(state);
    // The new record's lines are formed while the build goes on; the archive
    // is rewritten with them in the order of the steps.
    QueueWrite(
        {path},
        [record = std::move(record)] {
            std::string lines = record.header + "\r\n";
            for (const ArchivedPeak& p : record.peaks) {
                lines += ArchiveLine(p, record.scale);
                lines += "\r\n";
            }
            return lines;
        },
        [path, key](const std::string& lines) {
            SafeWrite out(path, "z", Durability::Regenerated);
            out.Write(lines);
            // The older records follow, line by line, but for the one of
            // these conditions; a missing archive has none.
            bool leftOut = false;
            ForEachLine(path, [&](std::string_view line) {
                if (!line.empty() && line[0] == '#')
                    leftOut = line.size() >= key.size() && line.substr(0, key.size()) == key;
                if (!leftOut) out.WriteLine(line);
                return true;
            });
            out.Commit();
        });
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
