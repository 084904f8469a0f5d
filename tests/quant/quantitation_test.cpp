/*
 * Checks how peak areas become concentrations, in two stages. Tables built in memory first pin the
 * arithmetic of the calibration line and the filling of its slots; a fixture then fills a
 * WorkState with a program folder of its own and runs the response, the calibration from file and
 * the internal standard on it. In the fixture the order matters: rows and parameters are set
 * first, a compute call stores its result in the peak table, and DisplayedConcentration reads that
 * result back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "quant/quantitation.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

struct Point {
    std::string name;
    double r, c;
};

// Keeps the points in the order given, because the tie and replacement checks depend on which line
// of the file came earlier.
ResponseTable Responses(const std::vector<Point>& points) {
    ResponseTable t;
    for (const auto& p : points) t.entries.push_back({"", 0, p.r, p.c, p.name});
    return t;
}

// The pair of points that makes the line is the point of these cases. For R 250 the table three
// uses 200/4 and 300/3, so C is 3.5; for 400 the same pair runs on down to 2. In tie, the line
// from 100/1 to 300/3 gives 4 at R 400, while 100/2 would give 3.5. A lone point is joined to the
// origin; when its response is 0 that line has no slope, and the point's own concentration, 5, is
// the result.
TEST(QuantitationTable, ReadsOffTheCalibrationLine) {
    const auto two = LoadQuantitationTable(Responses({{"A", 100, 1}, {"A", 300, 3}}));
    const auto one = LoadQuantitationTable(Responses({{"A", 100, 1}}));
    const auto zero = LoadQuantitationTable(Responses({{"A", 0, 5}}));
    const auto three =
        LoadQuantitationTable(Responses({{"A", 300, 3}, {"A", 100, 1}, {"A", 200, 4}}));
    const auto tie =
        LoadQuantitationTable(Responses({{"A", 300, 3}, {"A", 100, 1}, {"A", 100, 2}}));
    const struct {
        const char* what;
        const QuantitationTable& table;
        std::string substance;
        double R, C;
    } cases[] = {
        {"interpolated", two, "A", 200, 2},
        {"extrapolated through the two highest", two, "A", 400, 4},
        {"below the lowest: through the origin", two, "A", 50, 0.5},
        {"equal to a point", two, "A", 300, 3},
        {"single point, above", one, "A", 250, 2.5},
        {"single point, equal", one, "A", 100, 1},
        {"zero response", one, "A", 0, 0},
        {"nearest points, not file order", three, "A", 250, 3.5},
        {"extrapolated from the nearer lower point", three, "A", 400, 2},
        {"equal lower points: the first in the file", tie, "A", 400, 4},
        {"no point of the substance", two, "B", 200, 0},
        {"a point of response 0 as the upper end", zero, "A", 10, 5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ConcentrationOf(c.table, c.substance, c.R), c.C, 1e-12) << c.what;
}

TEST(QuantitationTable, RepeatedPointsAndWrap) {
    // Same name and concentration: the later response replaces the earlier.
    const auto t = LoadQuantitationTable(Responses({{"A", 100, 1}, {"A", 200, 1}, {"B", 50, 1}}));
    // The count is the last slot in use, not the number of points: filling starts at slot 2, so A
    // sits in slot 2 and B in slot 3.
    EXPECT_EQ(t.count, 3);
    EXPECT_DOUBLE_EQ(t.response[2], 200);
    // With the replaced response of 100 still in force this would read 1.
    EXPECT_NEAR(ConcentrationOf(t, "A", 100), 0.5, 1e-12);

    // 130 distinct points: after slot 128 filling resumes at slot 2.
    std::vector<Point> many;
    // S1 to S127 take slots 2 to 128; S128, S129 and S130 then overwrite S1, S2 and S3 in slots 2
    // to 4. S4 in slot 5 is the oldest survivor, and S1 reads 0 like a substance without points.
    for (int k = 1; k <= 130; ++k) many.push_back({"S" + std::to_string(k), 100, 1});
    const auto w = LoadQuantitationTable(Responses(many));
    EXPECT_EQ(w.count, 128);
    EXPECT_EQ(w.name[2], "S128");
    EXPECT_EQ(w.name[4], "S130");
    EXPECT_EQ(w.name[5], "S4");
    EXPECT_EQ(ConcentrationOf(w, "S1", 100), 0);
    EXPECT_NEAR(ConcentrationOf(w, "S129", 100), 1, 1e-12);
}

// The slope between these points is -2e300 / 1e-300, beyond the range of a double, so plain
// arithmetic would yield infinity or NaN. The test asks for a finite result and pins no value.
TEST(QuantitationTable, NeverANumberThatIsNotFinite) {
    const auto t = LoadQuantitationTable(Responses({{"A", 1e-300, 1e300}, {"A", 2e-300, -1e300}}));
    for (double R : {0.0, 1e-300, 1.0, 1e300})
        EXPECT_TRUE(std::isfinite(ConcentrationOf(t, "A", R))) << R;
}

// A chromatogram whose response R equals the area: one second a point and
// the ADC factor cancelled by the scale.
class Concentrations : public ::testing::Test {
  protected:
    // Width 10 over frequency 10 is one second a point, and 10000 / 2^21 x 64 is exactly the scale
    // factor, so an area of 200 gives R = 200.
    void SetUp() override {
        s_.programFolder = root_;
        s_.samplingFrequency = 10;
        s_.decimationWidth = 10;
        s_.header.gainMultiplier = 64;
        s_.header.gainExponent = 0;
        s_.scaleFactor = 0.30517578125;
    }
    // Rows count from 1, so the index is the mark count after the increment. Setting markCount to
    // 0 makes the next call write row 1 again.
    void Row(double area, const std::string& substance, double cal = 0) {
        const int i = ++s_.peaks.markCount;
        s_.peaks[i].area = area;
        s_.peaks[i].substance = substance;
        s_.peaks[i].calConcentration = cal;
    }
    // Must stay declared before root_, which is initialized from it; members are initialized in
    // the order of their declaration.
    ks::ProgramFolder folder_{"ks_quant"};
    const std::filesystem::path root_ = folder_.Root();
    WorkState s_;
};

TEST_F(Concentrations, PeakResponseIsTheAreaInMillivoltSecondsPerScale) {
    s_.samplingFrequency = 20;
    s_.decimationWidth = 4;
    s_.header.gainMultiplier = 2;
    s_.header.gainExponent = 1;
    s_.scaleFactor = 2;
    // S = 1000 x 0.2 s x (10000 / 2^21 x 2 x 10) mV = 19.073486328125; R = S / 2.
    EXPECT_DOUBLE_EQ(PeakResponse(s_, 1000), 9.5367431640625);
    // The frequency divides the time per point, so 0 has to yield a response of 0 instead of
    // infinity.
    s_.samplingFrequency = 0;
    EXPECT_EQ(PeakResponse(s_, 1000), 0);
}

TEST_F(Concentrations, FromTheResponseFile) {
    // No response table yet: every identified row reads 0.
    Row(200, "Метан"_cp, 9);
    ComputeConcentrations(s_);
    EXPECT_EQ(s_.peaks[1].calConcentration, 0);
    EXPECT_TRUE(fs::exists(root_ / "SPACE" / "grad.dat"));
    // Restarts the rows at 1; otherwise the indexes checked below would be off by one.
    s_.peaks.markCount = 0;

    // The two points are 100/1 and 300/3, so the row of area 200 lies halfway and gets 2.
    WriteResponseTable(s_, {"  300 1.00000000000000E+0002 1.00000000E+0000 1  0.00" + "Метан"_cp,
                            "  300 3.00000000000000E+0002 3.00000000E+0000 1  0.00" + "Метан"_cp});
    Row(200, "Метан"_cp);
    Row(-50, "Метан"_cp);    // becomes 0, and so does its C
    Row(-7, "?", 7.7);       // area clamped, concentration kept
    Row(400, "Этан"_cp, 9);  // no point: 0
    ComputeConcentrations(s_);
    EXPECT_NEAR(s_.peaks[1].calConcentration, 2, 1e-12);
    EXPECT_EQ(s_.peaks[2].area, 0);
    EXPECT_EQ(s_.peaks[2].calConcentration, 0);
    EXPECT_EQ(s_.peaks[3].area, 0);
    EXPECT_EQ(s_.peaks[3].calConcentration, 7.7);
    EXPECT_EQ(s_.peaks[4].calConcentration, 0);

    EXPECT_EQ(DisplayedConcentration(s_, 1), s_.peaks[1].calConcentration);
    EXPECT_FALSE(DisplayedConcentration(s_, 3).has_value());
}

// The factor is a / (b x concentration of the standard row): 10 / (2 x 2.5) = 2. Row 1 then shows
// 1.2 x 2 = 2.4, and the standard shows a / b = 5.
TEST_F(Concentrations, InternalStandard) {
    s_.params.quantMethod = QuantMethod::InternalStandard;
    s_.params.standardA = 10;
    s_.params.standardB = 2;
    s_.params.standardPeak = 2;
    Row(0, "A", 1.2);
    Row(0, "S", 2.5);
    Row(0, "?", 3);
    ComputeInternalStandardFactor(s_);
    EXPECT_DOUBLE_EQ(s_.peaks.internalStandardFactor, 2);
    EXPECT_DOUBLE_EQ(*DisplayedConcentration(s_, 1), 2.4);
    EXPECT_DOUBLE_EQ(*DisplayedConcentration(s_, 2), 5);
    EXPECT_FALSE(DisplayedConcentration(s_, 3).has_value());

    // The factor is applied on display and the stored concentration stays as it was, so switching
    // the method back shows 2.5 again.
    s_.params.quantMethod = QuantMethod::AbsoluteCalibration;
    EXPECT_DOUBLE_EQ(*DisplayedConcentration(s_, 2), 2.5);
}

TEST_F(Concentrations, InternalStandardFactorWhereTheStepsGiveNone) {
    const struct {
        const char* what;
        int standardPeak;
        std::string standardName;
        double standardCal, a, b, factor;
    } cases[] = {
        {"standard at 0 counts as 1", 1, "S", 0, 10, 2, 5},
        {"b of 0 counts as 1", 1, "S", 2.5, 10, 0, 4},
        {"standard row unidentified", 1, "?", 2.5, 10, 2, 1},
        {"standard row beyond the table", 3, "S", 2.5, 10, 2, 1},
        {"no standard row number", 0, "S", 2.5, 10, 2, 1},
    };
    // The state is shared by the cases, so a factor of 1 after the 4 of an earlier case also shows
    // that an unusable standard resets the factor and does not leave the old one.
    for (const auto& c : cases) {
        s_.peaks.markCount = 0;
        Row(0, c.standardName, c.standardCal);
        Row(0, "A", 1);
        s_.params.standardPeak = c.standardPeak;
        s_.params.standardA = c.a;
        s_.params.standardB = c.b;
        ComputeInternalStandardFactor(s_);
        EXPECT_DOUBLE_EQ(s_.peaks.internalStandardFactor, c.factor) << c.what;
    }
    // The standard row shows Cst itself, also when its own value was 0.
    s_.peaks.markCount = 0;
    Row(0, "S", 0);
    // Drops the row number 0 left by the last case; the check below relies on the default standard
    // being row 1. The factor times the stored 0 would show 0, whereas a / b = 10 / 4 gives 2.5.
    s_.params = {};
    s_.params.quantMethod = QuantMethod::InternalStandard;
    s_.params.standardA = 10;
    s_.params.standardB = 4;
    ComputeInternalStandardFactor(s_);
    EXPECT_DOUBLE_EQ(*DisplayedConcentration(s_, 1), 2.5);
}

}  // namespace
}  // namespace ks
