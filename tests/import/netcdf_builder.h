// Small AIA files built in code with libnetcdf, for the quirks and faults
// that the real files in tests/data/aia do not show.
#pragma once

#include <netcdf.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"

namespace ks::test {

struct NetcdfRun {
    std::optional<std::vector<float>> ordinate = std::vector<float>{};      // nullopt: no variable
    std::optional<std::vector<float>> interval = std::vector<float>{0.2f};  // one-element
    bool intervalScalar = true;  // a scalar variable, else a one-element array
    std::vector<float> times;    // raw_data_retention when not empty
    std::vector<std::pair<std::string, std::string>> attributes;  // global texts, as bytes
};

// Writes the run as a netCDF classic file and returns its bytes.
inline std::string NetcdfBytes(const NetcdfRun& run, const std::filesystem::path& scratch) {
    int nc = 0;
    nc_create(scratch.c_str(), NC_CLOBBER, &nc);
    for (const auto& [name, value] : run.attributes)
        nc_put_att_text(nc, NC_GLOBAL, name.c_str(), value.size(), value.data());
    int points = 0, one = 0, ordinate = -1, interval = -1, times = -1;
    const std::size_t n = run.ordinate ? run.ordinate->size() : 1;
    nc_def_dim(nc, "point_number", n == 0 ? NC_UNLIMITED : n, &points);
    nc_def_dim(nc, "one", 1, &one);
    if (run.ordinate) nc_def_var(nc, "ordinate_values", NC_FLOAT, 1, &points, &ordinate);
    if (run.interval)
        nc_def_var(nc, "actual_sampling_interval", NC_FLOAT, run.intervalScalar ? 0 : 1, &one,
                   &interval);
    if (!run.times.empty()) nc_def_var(nc, "raw_data_retention", NC_FLOAT, 1, &points, &times);
    nc_enddef(nc);
    if (run.ordinate && !run.ordinate->empty())
        nc_put_var_float(nc, ordinate, run.ordinate->data());
    if (run.interval) nc_put_var_float(nc, interval, run.interval->data());
    if (!run.times.empty()) nc_put_var_float(nc, times, run.times.data());
    nc_close(nc);
    return ReadBytes(scratch);
}

}  // namespace ks::test
