/*
 * Derives values from the work state without changing it: the hooks to call, signal units in
 * millivolts, points in seconds, folder paths. The conversions read the loaded header and sampling
 * fields, so they hold for the current chromatogram. The last function goes the other way, from a
 * path to a series folder.
 */
#include "core/work_state.h"

#include <cmath>

#include "core/fields.h"
#include "core/files.h"
#include "core/hooks.h"

namespace ks {

Hooks& HooksOf(WorkState& state) {
    // Static, so the reference returned for a state without hooks stays valid.
    static Hooks none;
    return state.hooks ? *state.hooks : none;
}

double MillivoltsPerUnit(const WorkState& state) {
    // Multiplier 1 and exponent 0 give about 0.00477 mV a unit.
    return 10000.0 / 2097152.0 * state.header.gainMultiplier *
           std::pow(10.0, state.header.gainExponent);
}

double Millivolts(const WorkState& state, double value) {
    // Multiplying by MillivoltsPerUnit instead could change the last bit, since the products round
    // in another order.
    return value * 10000.0 / 2097152.0 * state.header.gainMultiplier *
           std::pow(10.0, state.header.gainExponent);
}

double PointsToSeconds(const WorkState& state, double points) {
    // Negated so that a NaN frequency gives 0 too.
    if (!(state.samplingFrequency > 0)) return 0.0;
    return points * state.decimationWidth / state.samplingFrequency;
}

std::filesystem::path SettingsFolder(const WorkState& state) {
    return state.programFolder / "SPACE";
}
std::filesystem::path DataFolder(const WorkState& state) {
    return state.programFolder / "DATA";
}
std::filesystem::path DocFolder(const WorkState& state) {
    return state.programFolder / "doc";
}
std::filesystem::path SeriesFolderPath(const WorkState& state) {
    return Join(DataFolder(state), state.seriesFolder);
}

std::string SeriesFolderFromPath(const std::string& path) {
    // With "/" as separator, "DATA/ab12/H0001.hrm" has 19 characters and fits whole: begin is 5,
    // to is 9, the name "ab12".
    const std::string tail = path.size() > 21 ? path.substr(path.size() - 21) : path;
    const std::string data = std::string("DATA") + kPathSeparator;
    const std::size_t from = tail.find(data);
    if (from != std::string::npos) {
        const std::size_t begin = from + data.size();
        const std::size_t to = tail.find(std::string(1, kPathSeparator) + "H", begin);
        if (to != std::string::npos && to > begin) return Cut(tail.substr(begin, to - begin), 8);
    }
    // Long names push "DATA" out of the tail, and files need not start with
    // "H": a file directly inside a folder of the data folder still names it.
    const std::size_t nameSep = path.rfind(kPathSeparator);
    if (nameSep == std::string::npos || nameSep == 0) return {};
    const std::size_t parentSep = path.rfind(kPathSeparator, nameSep - 1);
    const std::size_t parentBegin = parentSep == std::string::npos ? 0 : parentSep + 1;
    const std::string parent = path.substr(parentBegin, nameSep - parentBegin);
    if (parent.empty() || parentSep == std::string::npos) return {};
    // At parentSep 0, subtracting 1 would wrap to npos and search the whole path.
    const std::size_t grandSep =
        parentSep == 0 ? std::string::npos : path.rfind(kPathSeparator, parentSep - 1);
    const std::size_t grandBegin = grandSep == std::string::npos ? 0 : grandSep + 1;
    if (path.substr(grandBegin, parentSep - grandBegin) != "DATA") return {};
    return Cut(parent, 8);
}

}  // namespace ks
