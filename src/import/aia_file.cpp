/*
 * Turns the bytes of a netCDF classic file into a SourceRun. The bytes pass a signature test and
 * then HeaderWalk, which checks the stated counts before the library sees them; a padded copy is
 * then opened through Dataset, which turns missing or unusable items into empty results. ReadAia
 * settles the time unit, the delay and the sampling interval in that order, because VendorPeaks
 * needs all three to place the peaks. The library's functions are bound at run time through one
 * shared loader, and input that cannot be used ends in ImportRefused.
 */
#include "import/aia_file.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <optional>
#include <vector>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/runtime_library.h"

namespace ks {

namespace {

// The functions of libnetcdf the reader calls; the headers give their types.
struct Netcdf {
    decltype(&::nc_open_mem) nc_open_mem;
    decltype(&::nc_close) nc_close;
    decltype(&::nc_inq_varid) nc_inq_varid;
    decltype(&::nc_inq_varndims) nc_inq_varndims;
    decltype(&::nc_inq_vardimid) nc_inq_vardimid;
    decltype(&::nc_inq_dimlen) nc_inq_dimlen;
    decltype(&::nc_inq_vartype) nc_inq_vartype;
    decltype(&::nc_get_var_double) nc_get_var_double;
    decltype(&::nc_get_var_text) nc_get_var_text;
    decltype(&::nc_inq_att) nc_inq_att;
    decltype(&::nc_get_att_text) nc_get_att_text;
    decltype(&::nc_get_att_double) nc_get_att_double;

    // All or nothing: the first name that fails to bind ends the chain with false. A function
    // added to the struct must be added here as well, or its pointer stays unset.
    bool Bind(const RuntimeLibrary& l) {
        return l.Bind(nc_open_mem, "nc_open_mem") && l.Bind(nc_close, "nc_close") &&
               l.Bind(nc_inq_varid, "nc_inq_varid") && l.Bind(nc_inq_varndims, "nc_inq_varndims") &&
               l.Bind(nc_inq_vardimid, "nc_inq_vardimid") &&
               l.Bind(nc_inq_dimlen, "nc_inq_dimlen") && l.Bind(nc_inq_vartype, "nc_inq_vartype") &&
               l.Bind(nc_get_var_double, "nc_get_var_double") &&
               l.Bind(nc_get_var_text, "nc_get_var_text") && l.Bind(nc_inq_att, "nc_inq_att") &&
               l.Bind(nc_get_att_text, "nc_get_att_text") &&
               l.Bind(nc_get_att_double, "nc_get_att_double");
    }
};

LibraryFunctions<Netcdf>& NetcdfLibrary() {
    // One loader for the whole program, built on the first call, so a name set through
    // UseNetcdfLibrary is the one LoadedNetcdf asks for.
    static LibraryFunctions<Netcdf> library(KS600_NETCDF_SONAME);
    return library;
}

Netcdf LoadedNetcdf() {
    std::string name;
    // Get also fills in the library's name, which the refusal shows to the user.
    const std::optional<Netcdf> nc = NetcdfLibrary().Get(name);
    if (!nc)
        throw ImportRefused("Не найдена библиотека netCDF ("_cp + name +
                            "): импорт AIA невозможен"_cp);
    return *nc;
}

// The open dataset, closed on every way out.
class Dataset {
  public:
    // The library reads from the caller's buffer, so `bytes` must outlive the object and keep its
    // size and place. When opening fails the constructor throws, the destructor does not run, and
    // nc_close is not called for an id that was never opened.
    explicit Dataset(std::string& bytes) : nc_(LoadedNetcdf()), bytes_(bytes) {
        if (nc_.nc_open_mem("aia", NC_NOWRITE, bytes_.size(), bytes_.data(), &id_) != NC_NOERR)
            throw ImportRefused("Файл не читается как netCDF"_cp);
    }
    ~Dataset() { nc_.nc_close(id_); }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    std::optional<int> Var(const char* name) const {
        int v = 0;
        if (nc_.nc_inq_varid(id_, name, &v) != NC_NOERR) return std::nullopt;
        return v;
    }

    // The number of values of a variable; nullopt when it cannot hold as
    // many as its dimensions say (no more values than the file has bytes).
    std::optional<std::size_t> Length(int var) const {
        int dims = 0;
        // The count is checked before it sizes the vector below.
        if (nc_.nc_inq_varndims(id_, var, &dims) != NC_NOERR || dims < 0 || dims > NC_MAX_VAR_DIMS)
            return std::nullopt;
        std::vector<int> ids(static_cast<std::size_t>(dims));
        if (dims > 0 && nc_.nc_inq_vardimid(id_, var, ids.data()) != NC_NOERR) return std::nullopt;
        std::size_t total = 1;
        for (int d : ids) {
            std::size_t len = 0;
            if (nc_.nc_inq_dimlen(id_, d, &len) != NC_NOERR) return std::nullopt;
            // Dividing instead of multiplying keeps the product from overflowing. With 4096 bytes,
            // a total of 100 and a length of 50, 4096 / 50 = 81 is less than 100, so the variable
            // is rejected. A zero length skips the division and makes the total 0, which callers
            // treat as empty.
            if (len != 0 && total > bytes_.size() / len) return std::nullopt;
            total *= len;
        }
        if (total > bytes_.size()) return std::nullopt;
        return total;
    }

    // A numeric variable as doubles; empty when absent, not numeric or unreadable.
    std::vector<double> Numbers(const char* name) const {
        // Absence, a text type and a failed read all give the same empty vector; a caller that
        // must tell absence apart asks Var first. A scalar has no dimensions and so comes back as
        // one value.
        const auto var = Var(name);
        if (!var) return {};
        nc_type type = 0;
        if (nc_.nc_inq_vartype(id_, *var, &type) != NC_NOERR || type == NC_CHAR ||
            type == NC_STRING)
            return {};
        const auto n = Length(*var);
        if (!n || *n == 0) return {};
        std::vector<double> out(*n);
        if (nc_.nc_get_var_double(id_, *var, out.data()) != NC_NOERR) return {};
        return out;
    }

    // A character variable of rows of `width` characters (the last dimension).
    std::vector<std::string> Texts(const char* name) const {
        const auto var = Var(name);
        if (!var) return {};
        nc_type type = 0;
        int dims = 0;
        // The limit of two dimensions also protects the two-element `ids` array that is filled
        // below.
        if (nc_.nc_inq_vartype(id_, *var, &type) != NC_NOERR || type != NC_CHAR ||
            nc_.nc_inq_varndims(id_, *var, &dims) != NC_NOERR || dims < 1 || dims > 2)
            return {};
        const auto n = Length(*var);
        if (!n || *n == 0) return {};
        int ids[2] = {0, 0};
        if (nc_.nc_inq_vardimid(id_, *var, ids) != NC_NOERR) return {};
        std::size_t width = 0;
        // The last dimension is the row width: a 3 x 40 variable is read as 120 characters and cut
        // at 0, 40 and 80. With a single dimension the whole variable is one row.
        if (nc_.nc_inq_dimlen(id_, ids[dims - 1], &width) != NC_NOERR || width == 0) return {};
        std::string all(*n, '\0');
        if (nc_.nc_get_var_text(id_, *var, all.data()) != NC_NOERR) return {};
        std::vector<std::string> rows;
        for (std::size_t at = 0; at + width <= all.size(); at += width)
            rows.push_back(CleanText(all.substr(at, width)));
        return rows;
    }

    // A global text attribute; "" when absent or not text.
    std::string Attribute(const char* name) const {
        nc_type type = 0;
        std::size_t len = 0;
        // The stated length is held to the size of the file before a string of that length is
        // allocated.
        if (nc_.nc_inq_att(id_, NC_GLOBAL, name, &type, &len) != NC_NOERR || type != NC_CHAR ||
            len > bytes_.size())
            return {};
        std::string text(len, '\0');
        if (len > 0 && nc_.nc_get_att_text(id_, NC_GLOBAL, name, text.data()) != NC_NOERR)
            return {};
        return CleanText(text);
    }

    // A global numeric attribute.
    std::optional<double> NumberAttribute(const char* name) const {
        nc_type type = 0;
        std::size_t len = 0;
        if (nc_.nc_inq_att(id_, NC_GLOBAL, name, &type, &len) != NC_NOERR || type == NC_CHAR ||
            len == 0 || len > bytes_.size())
            return std::nullopt;
        // The library writes all `len` values, so the buffer must hold them all although just the
        // first is returned.
        std::vector<double> v(len);
        if (nc_.nc_get_att_double(id_, NC_GLOBAL, name, v.data()) != NC_NOERR) return std::nullopt;
        return v[0];
    }

    // Texts end at their first NUL ("Y\0"), lose the blanks around them and
    // come in CP1251 (UTF-8 converted; other bytes above ASCII become '?').
    static std::string CleanText(std::string text) {
        // The cut at the NUL must come before control characters become blanks; otherwise the NUL
        // would turn into a blank and whatever follows it would stay in the text.
        if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        return Trim(Cp1251(text));
    }

  private:
    const Netcdf nc_;
    // A reference to the caller's buffer; its size is also the upper bound for the lengths the
    // methods accept.
    std::string& bytes_;
    int id_ = -1;
};

// For attributes that go by two spellings: the second is read when the first is absent or empty.
std::string FirstOf(const Dataset& d, const char* a, const char* b) {
    std::string v = d.Attribute(a);
    return v.empty() ? d.Attribute(b) : v;
}

// "YYYYMMDDhhmmss" and a zone: the date-time when its fields are a real one.
std::optional<RunDate> StampDate(const std::string& stamp) {
    // The first 14 characters must be digits and the rest, such as a zone, is ignored:
    // "20240229101530+0100" gives 2024, 2, 29, 10, 15, 30 with no shift of the hour.
    if (stamp.size() < 14) return std::nullopt;
    int f[6] = {};
    const int width[6] = {4, 2, 2, 2, 2, 2};
    std::size_t at = 0;
    for (int k = 0; k < 6; ++k) {
        for (int c = 0; c < width[k]; ++c, ++at) {
            if (stamp[at] < '0' || stamp[at] > '9') return std::nullopt;
            f[k] = f[k] * 10 + (stamp[at] - '0');
        }
    }
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays. February is allowed 29 days here, and the leap
    // year test below then rejects the 29th in years such as 1900 or 2023. Digits cannot make a
    // negative number, so the time fields need just an upper limit.
    if (f[0] < 1900 || f[0] > 2100 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > kDays[f[1] - 1] ||
        f[3] > 23 || f[4] > 59 || f[5] > 59)
        return std::nullopt;
    const bool leap = (f[0] % 4 == 0 && f[0] % 100 != 0) || f[0] % 400 == 0;
    if (f[1] == 2 && f[2] == 29 && !leap) return std::nullopt;
    return RunDate{f[0], f[1], f[2], f[3], f[4], f[5]};
}

bool Valid(double v) {
    // -9999 is the format's null, and the limit of 1e30 also drops netCDF's default fill value for
    // floating-point numbers, about 9.97e36.
    return std::isfinite(v) && v != -9999.0 && std::fabs(v) < 1e30;
}

double At(const std::vector<double>& v, std::size_t i) {
    // Columns may be shorter than the retention times; the NAN returned past the end fails Valid,
    // so the field is simply left unset.
    return i < v.size() ? v[i] : NAN;
}

// The vendor's table in seconds from the first sample. Peak limits are
// taken in the retention unit when they enclose the peak's time, else as
// sample numbers when those do (some systems store them so), else left out.
std::vector<SourcePeak> VendorPeaks(const Dataset& d, double unit, double delay, double interval) {
    const std::vector<double> rt = d.Numbers("peak_retention_time");
    // Without peak limits the baseline's ends stand for them.
    std::vector<double> start = d.Numbers("peak_start_time");
    std::vector<double> end = d.Numbers("peak_end_time");
    // Both limits are replaced together, so a start and an end come from the same pair of
    // variables.
    if (start.empty() || end.empty()) {
        start = d.Numbers("baseline_start_time");
        end = d.Numbers("baseline_stop_time");
    }
    const std::vector<double> area = d.Numbers("peak_area");
    const std::vector<double> height = d.Numbers("peak_height");
    const std::vector<std::string> names = d.Texts("peak_name");
    std::vector<SourcePeak> peaks;
    for (std::size_t i = 0; i < rt.size(); ++i) {
        // A peak without a valid time is skipped, but `i` still advances, so the other columns
        // stay aligned with their peaks.
        if (!Valid(rt[i])) continue;
        SourcePeak p;
        const double t = rt[i] * unit;
        // File times count from injection, while the result counts from the first sample, which
        // lies `delay` seconds later.
        p.time = t - delay;
        const double s = At(start, i), e = At(end, i);
        if (Valid(s) && Valid(e)) {
            // Take a unit of 60, no delay, an interval of 0.1 s and a peak at 2, so t = 120.
            // Limits 1.9 and 2.2 become 114 and 132, which enclose it. Limits 1150 and 1300 would
            // start at 69000 s, so they are tried as sample numbers and give 115 and 130. Sample
            // numbers already count from the first sample, hence no delay is subtracted from them.
            if (s * unit <= t && t <= e * unit) {
                p.start = s * unit - delay;
                p.end = e * unit - delay;
            } else if (s * interval <= t - delay && t - delay <= e * interval) {
                p.start = s * interval;
                p.end = e * interval;
            }
        }
        // A negative or null area or height is not copied, and the peak keeps the field's initial
        // value.
        if (Valid(At(area, i)) && At(area, i) >= 0) p.area = area[i];
        if (Valid(At(height, i)) && At(height, i) >= 0) p.height = height[i];
        if (i < names.size()) p.name = names[i];
        peaks.push_back(p);
    }
    return peaks;
}

// Walks a netCDF classic header and checks that every count it states fits
// in the bytes that follow: the library allocates by the counts before it
// looks, so a damaged count would ask it for gigabytes.
class HeaderWalk {
  public:
    // In the variant marked 5 the counts take eight bytes instead of four; `wide_` carries that
    // through the walk.
    explicit HeaderWalk(const std::string& b) : b_(b), wide_(b.size() > 3 && b[3] == 5) {}

    bool Fits() {
        // The walk starts after the four signature bytes and takes the lists in the order the
        // format stores them: dimensions, global attributes, variables. Each list must be read to
        // its end, since the next one begins where it stops.
        at_ = 4;
        std::uint64_t records = 0;
        if (!Count(records) || records > b_.size()) return false;
        for (const std::uint32_t tag : {0x0Au, 0x0Cu, 0x0Bu})
            if (!List(tag)) return false;
        return true;
    }

  private:
    bool Word(std::uint32_t& v) {
        // at_ never passes the end of the bytes. Count, Skip and Attributes rely on this when they
        // subtract it from the size, as the unsigned result would otherwise wrap.
        if (at_ + 4 > b_.size()) return false;
        v = 0;
        // Words are stored with the high byte first: 00 00 01 02 is 258.
        for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(b_[at_++]);
        return true;
    }
    bool Count(std::uint64_t& v) {
        std::uint32_t hi = 0, lo = 0;
        if (wide_ && !Word(hi)) return false;
        if (!Word(lo)) return false;
        v = (static_cast<std::uint64_t>(hi) << 32) | lo;
        // A count larger than the number of bytes left is refused, which also bounds the loops
        // that run up to it.
        return v <= b_.size() - at_;
    }
    bool Skip(std::uint64_t n) {
        // Names and attribute values are padded to a multiple of four, so 5 bytes take up 8.
        const std::uint64_t padded = (n + 3) / 4 * 4;
        if (padded > b_.size() - at_) return false;
        at_ += static_cast<std::size_t>(padded);
        return true;
    }
    bool Name() {
        std::uint64_t n = 0;
        return Count(n) && Skip(n);
    }
    static int TypeSize(std::uint32_t t) {
        switch (t) {
            case 1:
            case 2:
            case 7:
                return 1;
            case 3:
            case 8:
                return 2;
            case 4:
            case 5:
            case 9:
                return 4;
            case 6:
            case 10:
            case 11:
                return 8;
            default:
                // Zero marks an unknown type. Callers must reject it before they divide by the
                // size.
                return 0;
        }
    }
    bool Attributes() {
        std::uint32_t tag = 0;
        std::uint64_t n = 0;
        // An empty list may be written as a zero tag with a zero count; a zero tag with entries is
        // refused.
        if (!Word(tag) || !Count(n) || (tag != 0x0C && (tag != 0 || n != 0))) return false;
        for (std::uint64_t k = 0; k < n; ++k) {
            std::uint32_t type = 0;
            std::uint64_t values = 0;
            // The order of the tests matters: the type is known to have a size before the
            // division, and the division shows that the product passed to Skip cannot overflow.
            if (!Name() || !Word(type) || TypeSize(type) == 0 || !Count(values) ||
                values > (b_.size() - at_) / static_cast<std::uint64_t>(TypeSize(type)) ||
                !Skip(values * static_cast<std::uint64_t>(TypeSize(type))))
                return false;
        }
        return true;
    }
    bool List(std::uint32_t want) {
        if (want == 0x0C) return Attributes();
        std::uint32_t tag = 0;
        std::uint64_t n = 0;
        if (!Word(tag) || !Count(n) || (tag != want && (tag != 0 || n != 0))) return false;
        for (std::uint64_t k = 0; k < n; ++k) {
            if (!Name()) return false;
            if (want == 0x0A) {  // a dimension: its length
                std::uint64_t len = 0;
                if (!Count(len)) return false;
                continue;
            }
            std::uint64_t dims = 0;  // a variable
            // Dimension ids have the width of counts. They are stepped over, not looked up, and
            // each variable then carries its own attribute list.
            if (!Count(dims) || dims > 1024 || !Skip(dims * (wide_ ? 8 : 4)) || !Attributes())
                return false;
            std::uint32_t type = 0, size = 0;
            if (!Word(type) || TypeSize(type) == 0 || !Word(size)) return false;
            // The variable's size takes a second word in the wide variant, and its offset takes
            // two words in every variant but the first. Both are read just to reach the next
            // entry.
            if (wide_ && !Word(size)) return false;
            std::uint32_t begin = 0;
            if (!Word(begin) || (b_[3] != 1 && !Word(begin))) return false;
        }
        return true;
    }

    const std::string& b_;
    bool wide_;
    std::size_t at_ = 0;
};

}  // namespace

std::string UseNetcdfLibrary(std::string soname) {
    // Goes through the same loader as the reader and hands back the previous name, so a caller can
    // restore it later.
    return NetcdfLibrary().Use(std::move(soname));
}

SourceRun ReadAia(const std::string& bytes) {
    // Classic, 64-bit offset and CDF5 files only: the AIA format is netCDF
    // classic, and the HDF5 side of the library is not for outside bytes.
    if (bytes.size() < 4 || bytes.compare(0, 3, "CDF") != 0 ||
        (bytes[3] != 1 && bytes[3] != 2 && bytes[3] != 5))
        throw ImportRefused("Файл не в формате netCDF (AIA)"_cp);
    // Checks the original bytes, not the padded copy, so the padding cannot make a count seem to
    // fit.
    if (!HeaderWalk(bytes).Fits()) throw ImportRefused("Файл не читается как netCDF"_cp);
    // The library wants writable memory, and refuses from memory a file
    // shorter than its first read though it opens the same file from disk.
    std::string copy = bytes;
    if (copy.size() < 4096) copy.resize(4096, '\0');
    // `copy` is declared before `d` and therefore destroyed after it, as Dataset needs.
    const Dataset d(copy);
    if (!d.Var("ordinate_values")) throw ImportRefused("В файле нет сигнала (ordinate_values)"_cp);
    std::vector<double> values = d.Numbers("ordinate_values");
    if (values.empty()) throw ImportRefused("Сигнал пустой"_cp);
    FillNulls(values);

    SourceRun run;
    const std::string retention = FirstOf(d, "retention_unit", "retention_units");
    const double unit = SecondsPerUnit(retention);
    run.minutes = unit == 60;
    run.unit = FirstOf(d, "detector_unit", "detector_units");
    run.sampleName = d.Attribute("sample_name");
    run.detector = d.Attribute("detector_name");
    run.injection = StampDate(d.Attribute("injection_date_time_stamp"));

    const std::vector<double> delays = d.Numbers("actual_delay_time");
    // Peak times are measured against this delay; a missing or null value counts as none.
    double delay = !delays.empty() && Valid(delays[0]) ? delays[0] * unit : 0;
    std::vector<double> times = d.Numbers("raw_data_retention");
    // Sample times are used when there is exactly one for each value. The first of them then
    // replaces the stated delay, because it says when the signal really starts.
    if (times.size() == values.size()) {
        for (double& t : times) t *= unit;
        delay = times.front();
        UniformFromTimes(times, values, run);
    } else {
        std::vector<double> interval = d.Numbers("actual_sampling_interval");
        std::optional<double> dt;
        // Sources in order: the variable, the global attribute, then the run length over the
        // number of values. A length of 10 minutes with 6000 values gives 10 / 6000 minutes, which
        // is 0.1 s. An interval that is stated but not positive is refused below, not replaced by
        // the next source.
        if (!interval.empty())
            dt = interval[0];
        else
            dt = d.NumberAttribute("actual_sampling_interval");
        if (!dt) {
            const std::vector<double> length = d.Numbers("actual_run_time_length");
            if (!length.empty() && Valid(length[0]) && length[0] > 0)
                dt = length[0] / static_cast<double>(values.size());
        }
        if (!dt) throw ImportRefused("В файле нет шага развертки (actual_sampling_interval)"_cp);
        if (!std::isfinite(*dt) || *dt <= 0)
            throw ImportRefused("Шаг развертки (actual_sampling_interval) не положительный"_cp);
        run.values = std::move(values);
        run.interval = *dt * unit;
    }
    // Also covers the interval found from the sample times and a product with the unit that
    // overflowed or fell to zero; the negated comparison catches NaN as well.
    if (!(run.interval > 0) || !std::isfinite(run.interval))
        throw ImportRefused("Шаг развертки (actual_sampling_interval) не положительный"_cp);
    run.peaks = VendorPeaks(d, unit, delay, run.interval);
    return run;
}

SourceRun ReadAiaFile(const std::filesystem::path& path) {
    return ReadAia(ReadBytes(path));
}

}  // namespace ks
