#include "core/work_state.h"

#include <cmath>
#include <cstdlib>

#include "core/files.h"
#include "core/hooks.h"

namespace ks {

Hooks& HooksOf(WorkState& state) {
    static Hooks none;
    return state.hooks ? *state.hooks : none;
}

double MillivoltsPerUnit(const WorkState& state) {
    return 10000.0 / 2097152.0 * state.header.gainMultiplier *
           std::pow(10.0, state.header.gainExponent);
}

double Millivolts(const WorkState& state, double value) {
    return value * 10000.0 / 2097152.0 * state.header.gainMultiplier *
           std::pow(10.0, state.header.gainExponent);
}

double PointsToSeconds(const WorkState& state, double points) {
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

std::filesystem::path DefaultDocumentsFolder() {
#ifdef _WIN32
    return std::filesystem::path("c:\\ksdoc");
#else
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / "ksdoc";
#endif
}

}  // namespace ks
