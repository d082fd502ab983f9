// The chart-datum helper over a set-up record of UTM 31N on WGS 84 (the set-up
// record tool) against the Geo2 helper of EPSG:32631: the same lengths and
// grid positions within 1 mm, azimuths and convergences within what the two
// geodesy libraries were each checked to against PROJ and GeographicLib.
#include "geo2/manager/SurveyLineTransformation.h"
#include "geo2/manager/tests/scratch_project_fixture.h"
#include "geo2/manager/tests/survey_crs_fixture.h"
#include "infrastructure/ProjectSettings.h"

#include "projection/ChartDatum.h"
#include "tools/setup-record/SetupRecordBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs the same points through two implementations of the survey helper, one over a chart datum
// built from a set-up record and one over Geo2, and compares them with each other and with
// reference rows. The record must describe the same grid as EPSG:32631, or the comparison means
// nothing. The remaining tests cover a helper without a set-up, which answers with zeros, and the
// line transformation that installs the chart-datum helper through its constructor.
constexpr double chart_length_tol_m = 0.001;
constexpr double chart_angle_tol_deg = 1e-6;  // about 0.004 arc-seconds

std::vector<std::vector<double>> chart_rows(const char* name) { return survey_crs_fixture::data_rows(name); }

sGeodeticSetup chart_wgs84_utm31()
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("WGS 84", "WGS 84", 6378137.0, 298.257223563);  // EPSG:7030
    b.Wgs84Slot(0);
    return b.Record();
}

TEST(ChartDatumHelper, AgreesWithTheGeo2HelperOnTheSameGrid)
{
    const sGeodeticSetup record = chart_wgs84_utm31();
    // The chart is built on a pointer to the record, and the helper on a pointer to the chart, so
    // both are locals that live to the end of the test.
    CChartDatum chart(&record, -1, -1);
    ChartDatumTransformationHelper legacy(&chart);
    ASSERT_TRUE(legacy.IsValid());
    Geo2TransformationHelper geo2;
    ASSERT_TRUE(geo2.BuildTransform(survey_crs_fixture::wkt1_text(32631)));

    // Columns 0 to 3 are the grid positions of the two ends, column 4 the length between them.
    for (const auto& r : chart_rows("survey_geodesics.txt")) {
        const sHelperPoint a{r[0], r[1], 0.0};
        const sHelperPoint b{r[2], r[3], 0.0};
        const auto l = legacy.DistanceAndAzimuth(a, b);
        const auto g = geo2.DistanceAndAzimuth(a, b);
        EXPECT_NEAR(l.first, g.first, chart_length_tol_m);
        EXPECT_NEAR(l.first, r[4], chart_length_tol_m);
        // Azimuths wrap at 360 degrees: 359.9999999 and 0.0000001 differ by 359.9999998 when
        // subtracted, but remainder() turns that into -0.0000002.
        EXPECT_NEAR(std::remainder(l.second - g.second, 360.0), 0.0, chart_angle_tol_deg);
        EXPECT_NEAR(legacy.GridConvergence(a), geo2.GridConvergence(a), chart_angle_tol_deg);
        EXPECT_NEAR(legacy.GridConvergence(b), geo2.GridConvergence(b), chart_angle_tol_deg);
    }
    // Columns 0 to 2 are the geographic point, columns 3 and 4 its easting and northing.
    for (const auto& r : chart_rows("reprojection_reference.txt")) {
        const sHelperPoint l = legacy.TransformPoint({r[0], r[1], r[2]});
        const sHelperPoint g = geo2.TransformPoint({r[0], r[1], r[2]});
        EXPECT_NEAR(l.x, r[3], chart_length_tol_m);
        EXPECT_NEAR(l.y, r[4], chart_length_tol_m);
        EXPECT_NEAR(l.x, g.x, chart_length_tol_m);
        EXPECT_NEAR(l.y, g.y, chart_length_tol_m);
    }
}

TEST(ChartDatumHelper, WithoutASetUpItMeasuresNothing)
{
    ChartDatumTransformationHelper none(nullptr);
    EXPECT_FALSE(none.IsValid());
    CChartDatum empty;
    ChartDatumTransformationHelper unset(&empty);
    EXPECT_FALSE(unset.IsValid());
    // The points lie 100 m apart, so a zero length can only come from the missing set-up and not
    // from coinciding points.
    const auto da = unset.DistanceAndAzimuth({500000, 5400000, 0}, {500100, 5400000, 0});
    EXPECT_EQ(da.first, 0.0);
    EXPECT_EQ(da.second, 0.0);
    EXPECT_EQ(unset.GridConvergence({500000, 5400000, 0}), 0.0);
    const sHelperPoint p = unset.TransformPoint({2.5, 48.5, 0.0});
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
}

TEST(ChartDatumHelper, TheOlderConstructorInstallsIt)
{
    survey_project_fixture::ScratchProject project("chart_helper");
    CProjectSettings settings(FALSE, 0);
    const sGeodeticSetup record = chart_wgs84_utm31();
    CChartDatum chart(&record, -1, -1);
    CSurveyLineTransformation t(&chart, &settings);
    EXPECT_TRUE(t.HasValidHelper());
    EXPECT_EQ(t.GetSettings(), &settings);
    double x = 2.5, y = 48.5, z = 10.0;
    // Converts in place: x and y go in as degrees and come out as grid metres.
    t.TransformPoint(x, y, z);
    const auto r = chart_rows("reprojection_reference.txt");
    EXPECT_NEAR(x, r[0][3], chart_length_tol_m);
    EXPECT_NEAR(y, r[0][4], chart_length_tol_m);
    CChartDatum empty;
    // An empty chart datum is refused, and the null settings passed along with it must not
    // displace those already held.
    EXPECT_FALSE(t.SetChartDatumHelper(&empty, nullptr));
    EXPECT_EQ(t.GetSettings(), &settings);  // kept, not replaced by one made on demand
}

} // namespace
