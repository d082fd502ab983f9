// Survey lines measured through the transformation helpers: KP recomputation,
// lengths and bearings against GeographicLib (data/survey_geodesics.txt),
// positions against PROJ (data/reprojection_reference.txt and
// data/survey_ed50_points.txt, made by the scripts beside them), and the
// project settings made on demand in a scratch project.
#include "geo2/manager/SurveyLineTransformation.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/tests/survey_crs_fixture.h"

#include "foundation/HVLRegistry.h"
#include "geometry/Angles.h"
#include "geometry/Section.h"
#include "geometry/SurveyLine.h"
#include "infrastructure/ProjectSettings.h"
#include "geo2/manager/tests/scratch_project_fixture.h"
#include "infrastructure/tests/scratch_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kp_tol_m = 1e-9;        // KP sums of exact grid lengths
constexpr double geodesic_tol_m = 1e-4;  // 0.1 mm against GeodSolve
constexpr double azimuth_tol_deg = 1e-9 * 57.29577951308232;  // 1e-9 rad
constexpr double grid_tol_m = 0.001;     // 1 mm against cct

std::vector<std::vector<double>> survey_rows(const char* name) { return survey_crs_fixture::data_rows(name); }

sSectionRecord straight_record(double x1, double y1, double x2, double y2, double kp1 = 0.0, double kp2 = 0.0)
{
    sSectionRecord r;
    r.startX = x1;
    r.startY = y1;
    r.endX = x2;
    r.endY = y2;
    r.startKp = kp1;
    r.endKp = kp2;
    return r;
}

// A single line of the records with the given flag word.
CSurveyLine survey_line(const std::vector<sSectionRecord>& records, uint32_t flags)
{
    CSurveyLine line;
    line.Initialize("lines.zmt", "L1", CSurveyLine::eLineSingle, 1, 0);
    line.SetSections(&records);
    // The flag word is overwritten whole, and only after Initialize and SetSections, so a test
    // starts from exactly the bits it names whatever those calls set.
    line.flags = flags;
    return line;
}

// Flattens the KPs to start, end, start, end, so two sections give four values, in the order the
// table's expected lists are written.
std::vector<double> section_kps(const CSurveyLine& line)
{
    std::vector<double> kps;
    for (const CSection& s : line.GetSections()) {
        kps.push_back(s.GetStartKp());
        kps.push_back(s.GetEndKp());
    }
    return kps;
}

// Grid lengths 100 m and 50 m.
std::vector<sSectionRecord> two_sections(double kp1, double kp2)
{
    // Both ends of a section get the same KP, which no recomputation of a 100 m or 50 m section
    // would leave standing. Anchors 7 and 9 therefore read back as 7, 7, 9, 9 when nothing was
    // done.
    return {straight_record(0.0, 0.0, 100.0, 0.0, kp1, kp1), straight_record(100.0, 0.0, 100.0, 50.0, kp2, kp2)};
}

TEST(SurveyLineKp, GridLengthsTable)
{
    struct Case {
        const char* legend;
        uint32_t flags;
        double firstKp, lastKp;  // the KP anchors stored before
        int reference;
        bool force;
        bool result;
        std::vector<double> kps;  // start, end of each section afterwards
        // KP gained per metre of grid length, negative where KP falls along the line. It is only
        // compared when the case expects a recomputation, so the refused cases carry 0.
        double scale;
    };
    // Bit 0x0004 makes KP rise along the line: 1000 + 100 = 1100, then + 50 = 1150. Without it KP
    // falls: 1000 - 100 = 900, then 850. Bit 0x0002 takes the anchor from the last end and works
    // backwards: 1150 - 50 = 1100, then - 100 = 1000. Bit 0x2000 refuses even when forced, while
    // 0x1000 refuses only when not forced.
    const Case cases[] = {
        {"rising", 0x0004, 1000.0, 0.0, 1, false, true, {1000, 1100, 1100, 1150}, 1.0},
        {"reversed from the last end", 0x0004 | 0x0002, 0.0, 1150.0, 1, false, true, {1000, 1100, 1100, 1150}, 1.0},
        {"decreasing", 0x0000, 1000.0, 0.0, 1, false, true, {1000, 900, 900, 850}, -1.0},
        {"fixed KP", 0x0004 | 0x2000, 7.0, 9.0, 1, true, false, {7, 7, 9, 9}, 0.0},
        {"already grid", 0x0004 | 0x1000, 7.0, 9.0, 1, false, false, {7, 7, 9, 9}, 0.0},
        {"already grid, forced", 0x0004 | 0x1000, 1000.0, 0.0, 1, true, true, {1000, 1100, 1100, 1150}, 1.0},
        {"reference 2", 0x0004, 7.0, 9.0, 2, true, false, {7, 7, 9, 9}, 0.0},
    };
    for (const Case& c : cases) {
        CSurveyLine line = survey_line(two_sections(c.firstKp, c.lastKp), c.flags);
        CSurveyLineTransformation t;
        // The transformation has no helper here: ComputeKp with reference 1 needs only the grid
        // coordinates of the line. Any reference other than 0 and 1, such as the 2 in the last
        // case, is refused.
        EXPECT_EQ(t.ComputeKp(&line, c.reference, c.force), c.result) << c.legend;
        const std::vector<double> kps = section_kps(line);
        ASSERT_EQ(kps.size(), c.kps.size()) << c.legend;
        for (std::size_t i = 0; i < kps.size(); ++i)
            EXPECT_NEAR(kps[i], c.kps[i], kp_tol_m) << c.legend << " " << i;
        if (c.result) {
            for (const CSection& s : line.GetSections())
                EXPECT_DOUBLE_EQ(s.GetKpScale(), c.scale) << c.legend;
            // A recomputation marks the line as measured on the grid and leaves the earth mark
            // 0x4000 off, so that a later unforced call can tell whether there is work to do.
            EXPECT_TRUE(line.HasLineFlags(0x1000)) << c.legend;
            EXPECT_FALSE(line.HasLineFlags(0x4000)) << c.legend;
        } else {
            // A refusal must leave the whole flag word as it was, not just the KPs.
            EXPECT_EQ(line.flags, c.flags) << c.legend;
        }
    }
    // A point line and no line at all.
    CSurveyLineTransformation t;
    CSurveyLine point;
    point.Initialize("p.zmt", "P", CSurveyLine::eLinePoint, 2, 0);
    point.SetToPoint(1.0, 2.0, 3.0, 0.0, 0.0, 0.0);
    // Force overrides the "already done" mark only. A point has no length to spread KP over, and a
    // null line is answered with false.
    EXPECT_FALSE(t.ComputeKp(&point, 1, true));
    EXPECT_FALSE(t.ComputeKp(nullptr, 1, true));
    // Without a helper nothing is recomputed through it.
    CSurveyLine line = survey_line(two_sections(1000.0, 0.0), 0x0004);
    // Unlike ComputeKp, which is told the reference, RecomputeLineKp works through the helper and
    // refuses without one, even when forced and even though grid lengths would do.
    EXPECT_FALSE(t.RecomputeLineKp(&line, true));
}

// Holds one helper for each of two UTM 31N grids, EPSG 32631 on WGS 84 and 23031 on ED50. A failed
// assertion in SetUp keeps the test body from running on a helper that was not built.
class Geo2Helper : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wgs84.BuildTransform(survey_crs_fixture::wkt1_text(32631)));
        ASSERT_TRUE(ed50.BuildTransform(survey_crs_fixture::wkt1_text(23031)));
    }
    Geo2TransformationHelper wgs84;
    Geo2TransformationHelper ed50;
};

TEST_F(Geo2Helper, DistanceAndAzimuthAgreeWithGeodSolve)
{
    const auto rows = survey_rows("survey_geodesics.txt");
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& r : rows) {
        // The heights 7 and -3 must not count. On a 100 m line their difference of 10 m would give
        // a slant length of about 100.5 m, far outside the tolerance.
        const auto da = wgs84.DistanceAndAzimuth({r[0], r[1], 7.0}, {r[2], r[3], -3.0});
        EXPECT_NEAR(da.first, r[4], geodesic_tol_m) << r[0] << " " << r[1];
        // Both azimuths are brought into one turn first, so that -90 and 270 compare as the same
        // direction.
        EXPECT_NEAR(NormalizeAngle360(da.second), NormalizeAngle360(r[5]), azimuth_tol_deg) << r[0] << " " << r[1];
    }
    Geo2TransformationHelper empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.BuildTransform("PROJCS["));
    EXPECT_FALSE(empty.IsValid());
    // The two points lie 100 m apart, yet an invalid helper answers 0 for length and azimuth and
    // does not throw. CSurveyLineTransformation's fallback to grid values starts from such a
    // helper.
    const auto none = empty.DistanceAndAzimuth({500000, 5400000, 0}, {500100, 5400000, 0});
    EXPECT_EQ(none.first, 0.0);
    EXPECT_EQ(none.second, 0.0);
    EXPECT_EQ(empty.GridConvergence({500000, 5400000, 0}), 0.0);
    const sHelperPoint zero = empty.TransformPoint({2.5, 48.5, 0.0});
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.y, 0.0);
}

TEST_F(Geo2Helper, GridConvergenceIsTheManagersAtTheGeographicPosition)
{
    // Works on a copy of the helper's transform, so the expected value is computed apart from the
    // helper's own object.
    Hvl::geo2::coordinate_transform t = *wgs84.GetGridToGeographic();
    for (const sHelperPoint p : {sHelperPoint{500000, 5400000, 0}, sHelperPoint{420000, 5300000, 0},
                                 sHelperPoint{650000, 5450000, 0}}) {
        const Hvl::geo2::vertex3 g = t.forward({p.x, p.y, 0.0});
        // forward gives degrees, while grid_convergence takes and returns radians, hence the
        // division going in and the multiplication coming out.
        const double expected =
            t.working_manager()->grid_convergence({g.x / 57.29577951308232, g.y / 57.29577951308232, 0.0}) *
            57.29577951308232;
        EXPECT_DOUBLE_EQ(wgs84.GridConvergence(p), expected);
    }
    // Away from the meridian the convergence is roughly the longitude difference times the sine of
    // the latitude. For the point 150 km to the east, near 49 degrees north, that is about 2.06 *
    // 0.76 = 1.6 degrees, so the bound of 1 below leaves room.
    EXPECT_NEAR(wgs84.GridConvergence({500000, 5400000, 0}), 0.0, 1e-9);  // on the central meridian
    // East of it the grid's north turns west of true north.
    EXPECT_GT(std::fabs(wgs84.GridConvergence({650000, 5450000, 0})), 1.0);
}

TEST_F(Geo2Helper, TransformPointTakesWgs84IntoTheProjectGrid)
{
    for (const auto& r : survey_rows("reprojection_reference.txt")) {
        const sHelperPoint p = wgs84.TransformPoint({r[0], r[1], r[2]});
        EXPECT_NEAR(p.x, r[3], grid_tol_m);
        EXPECT_NEAR(p.y, r[4], grid_tol_m);
    }
    // ED50: through the manager's transformation to WGS 84, not as if the
    // WGS 84 positions were ED50 ones (that would be off by about 230 m).
    const auto rows = survey_rows("survey_ed50_points.txt");
    // The count is asserted first because an empty table would let the loop pass without comparing
    // anything.
    ASSERT_EQ(rows.size(), 7u);
    for (const auto& r : rows) {
        const sHelperPoint p = ed50.TransformPoint({r[0], r[1], r[2]});
        EXPECT_NEAR(p.x, r[3], grid_tol_m);
        EXPECT_NEAR(p.y, r[4], grid_tol_m);
    }
}

TEST(SurveyLineSettings, MadeOnDemandForTheCurrentProject)
{
    survey_project_fixture::ScratchProject project("survey_settings");
    CSurveyLineTransformation t;
    EXPECT_EQ(t.GetSettings(), nullptr);
    // The value 2 stands for "not read yet". It equals neither reference, 0 for earth nor 1 for
    // grid, so the first comparison with the project's choice always reports a change.
    EXPECT_EQ(t.GetCachedDistanceMode(), 2);
    EXPECT_EQ(t.GetCachedBearingMode(), 2);
    // With null settings the transformation makes its own for the current project, which is why
    // the scratch project has to exist before this call.
    ASSERT_TRUE(t.SetGeo2Helper(survey_crs_fixture::wkt1_text(32631), nullptr));
    ASSERT_NE(t.GetSettings(), nullptr);
    EXPECT_EQ(std::string(t.GetSettings()->GetSettingsFilePath().GetString()), project.file.string());
    // A project that never chose: grid lengths; the fixture's bearings: grid.
    EXPECT_TRUE(t.SettingChanged(false));
    // The argument says whether to take the new value into the cache. Passing false only looks, so
    // the change is reported again; passing true reports it once more and stores it, and the next
    // call finds nothing changed.
    EXPECT_TRUE(t.SettingChanged(false));
    EXPECT_TRUE(t.SettingChanged(true));
    EXPECT_FALSE(t.SettingChanged(true));
    EXPECT_EQ(t.GetCachedDistanceMode(), 1);
    EXPECT_FALSE(t.UsesTransformedDistances(false));
    EXPECT_TRUE(t.BearingSettingChanged(true));
    EXPECT_FALSE(t.BearingSettingChanged(false));
    EXPECT_FALSE(t.UsesTransformedBearings(false));

    // The project chooses earth lengths: kept in its information file, the
    // settings file untouched.
    const std::string before = scratch::ReadFile(project.file);
    ASSERT_TRUE(t.GetSettings()->SetDistanceReference(0));
    // Only 0 and 1 are accepted as references; a refused value leaves the stored 0 in place, as
    // the file check below shows.
    EXPECT_FALSE(t.GetSettings()->SetDistanceReference(2));
    EXPECT_EQ(scratch::ReadFile(project.file), before);
    EXPECT_NE(scratch::ReadFile(project.folder / "hvl.project").find("<distance_reference>0</distance_reference>"),
              std::string::npos);
    EXPECT_TRUE(t.SettingChanged(false));
    // Passing true also refreshes the cached mode from 1 to 0, so the SettingChanged call after it
    // no longer sees a difference.
    EXPECT_TRUE(t.UsesTransformedDistances(true));
    EXPECT_FALSE(t.SettingChanged(false));
    // A fresh object of the same project reads it back.
    CProjectSettings again(FALSE, 0);
    EXPECT_EQ(again.GetDistanceReference(), 0);
    EXPECT_EQ(again.GetBearingReference(), 1);
}

TEST(SurveyLineSettings, RecomputeLineKpTakesTheProjectsReference)
{
    survey_project_fixture::ScratchProject project("survey_kp");
    CProjectSettings settings(FALSE, 0);
    CSurveyLineTransformation t;
    ASSERT_TRUE(t.SetGeo2Helper(survey_crs_fixture::wkt1_text(32631), &settings));
    // The caller's settings object is used itself, not copied. The later
    // settings.SetDistanceReference(0) therefore reaches t, and settings must outlive it.
    EXPECT_EQ(t.GetSettings(), &settings);
    const auto rows = survey_rows("survey_geodesics.txt");
    // East 100 m, then north 50 m, from KP 1000.
    const std::vector<sSectionRecord> records = {
        straight_record(rows[0][0], rows[0][1], rows[0][2], rows[0][3], 1000.0, 1000.0),
        straight_record(rows[0][2], rows[0][3], rows[0][2], rows[0][3] + 50.0, 0.0, 0.0)};
    CSurveyLine line = survey_line(records, 0x0004);

    // Grid lengths chain on from the first section's start: 1000 + 100 + 50 = 1150. The zero KPs
    // stored in the second record are replaced.
    ASSERT_TRUE(t.RecomputeLineKp(&line, false));  // never chosen: grid
    EXPECT_NEAR(line.GetSections().back().GetEndKp(), 1150.0, kp_tol_m);
    EXPECT_TRUE(line.HasLineFlags(0x1000));
    EXPECT_FALSE(t.RecomputeLineKp(&line, false));  // already grid
    // The recomputation has already brought the cached mode up to date, so no change is left to
    // report.
    EXPECT_FALSE(t.SettingChanged(false));

    ASSERT_TRUE(settings.SetDistanceReference(0));
    EXPECT_TRUE(t.SettingChanged(false));
    // No force is needed: the line is marked as grid (0x1000) while the project now asks for earth
    // lengths, so the mark no longer stops the work. Afterwards 0x4000 has replaced 0x1000.
    ASSERT_TRUE(t.RecomputeLineKp(&line, false));
    EXPECT_NEAR(line.GetSections().front().GetEndKp(), 1000.0 + rows[0][4], geodesic_tol_m);
    // The scale is KP length over grid length. At the central meridian the grid shrinks distances
    // by 0.9996, so 100 m on the grid is 100 / 0.9996, about 100.04 m on the earth, a scale near
    // 1.0004.
    EXPECT_GT(line.GetSections().front().GetKpScale(), 1.0);  // scale factor 0.9996 and more
    EXPECT_TRUE(line.HasLineFlags(0x4000));
    EXPECT_FALSE(line.HasLineFlags(0x1000));
    EXPECT_EQ(t.GetCachedDistanceMode(), 0);
    // Selector 3 takes the whole line and 0 its first section. LineLength follows the project's
    // reference, whereas GridLineLength stays at 100 + 50 = 150 whatever is chosen.
    EXPECT_NEAR(t.LineLength(&line, 3), line.GetSections().back().GetEndKp() - 1000.0, geodesic_tol_m);
    EXPECT_NEAR(t.LineLength(&line, 0), rows[0][4], geodesic_tol_m);
    EXPECT_DOUBLE_EQ(t.GridLineLength(&line, 3), 150.0);
    // At a position on the first section: its length through the helper;
    // bearings stay on the grid, the project's bearing reference being 1.
    EXPECT_NEAR(t.SectionLengthAt(&line, rows[0][0] + 50.0, rows[0][1]), rows[0][4], geodesic_tol_m);
    EXPECT_DOUBLE_EQ(t.SectionBearingAt(&line, rows[0][0] + 50.0, rows[0][1]), 90.0);
    EXPECT_DOUBLE_EQ(t.LineBearing(&line, 0), 90.0);
    EXPECT_DOUBLE_EQ(t.LineBearing(&line, 3), line.GetOverallBearing());
    // TransformedLineBearing goes through the helper regardless of the bearing setting, while
    // LineBearing above obeys it and gives the grid's 90.
    EXPECT_NEAR(NormalizeAngle360(t.TransformedLineBearing(&line, 0)), NormalizeAngle360(rows[0][5]),
                azimuth_tol_deg);
    EXPECT_EQ(t.SectionLengthAt(nullptr, 0.0, 0.0), 0.0);
    EXPECT_EQ(t.SectionBearingAt(nullptr, 0.0, 0.0), 0.0);
}

TEST(SurveyLineMeasures, LengthsAndBearingsOfSectionsAndRecords)
{
    survey_project_fixture::ScratchProject project("survey_measures");
    CProjectSettings settings(FALSE, 0);
    CSurveyLineTransformation t;
    ASSERT_TRUE(t.SetGeo2Helper(survey_crs_fixture::wkt1_text(32631), &settings));
    const auto rows = survey_rows("survey_geodesics.txt");

    // Straight sections measure the geodesic between their ends.
    for (const auto& r : rows) {
        // The ninth argument is the radius, and 0 makes the section straight. In the TMSegment
        // below the radius is the eleventh value.
        const CSection s(r[0], r[1], 0.0, r[2], r[3], 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, false, false);
        EXPECT_NEAR(t.TransformedSectionLength(&s), r[4], geodesic_tol_m);
        EXPECT_NEAR(NormalizeAngle360(t.TransformedSectionBearing(&s)), NormalizeAngle360(r[5]), azimuth_tol_deg);
        TMSegment record{0, 1, r[0], r[1], 0.0, r[2], r[3], 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        EXPECT_NEAR(t.TransformedRecordLength(record), r[4], geodesic_tol_m);
        EXPECT_NEAR(t.GridRecordLength(record), std::hypot(r[2] - r[0], r[3] - r[1]), 1e-9);
        EXPECT_NEAR(NormalizeAngle360(t.TransformedRecordBearing(record)), NormalizeAngle360(r[5]), azimuth_tol_deg);
        EXPECT_DOUBLE_EQ(t.GridRecordBearing(record), BearingFromDelta(r[2] - r[0], r[3] - r[1]));
    }

    // An arc: the chord's geodesic times the arc-to-chord ratio; its bearing
    // the chord's azimuth turned to the start tangent, always in [0, 360).
    const auto& r = rows[3];
    // The sign of the radius decides to which side the arc bends, and so which way the start
    // tangent turns from the chord. Both signs are run.
    for (const double radius : {40000.0, -40000.0}) {
        const CSection arc(r[0], r[1], 0.0, r[2], r[3], 0.0, 0.0, 0.0, radius, 0.0, 0.0, false, false);
        ASSERT_TRUE(arc.IsArc());
        EXPECT_NEAR(t.TransformedSectionLength(&arc), r[4] * arc.GetGeometry().arcRatio, geodesic_tol_m);
        // The turn from chord to start tangent is taken on the grid and then added to the geodesic
        // azimuth of the chord, so only the chord itself is measured on the ellipsoid.
        const double turn = TangentBearingFromDelta(r[2] - r[0], r[3] - r[1], radius, true) -
                            BearingFromDelta(r[2] - r[0], r[3] - r[1]);
        const double bearing = t.TransformedSectionBearing(&arc);
        EXPECT_GE(bearing, 0.0);
        EXPECT_LT(bearing, 360.0);
        EXPECT_NEAR(bearing, NormalizeAngle360(r[5] + turn), azimuth_tol_deg);
        TMSegment record{0, 1, r[0], r[1], 0.0, r[2], r[3], 0.0, 0.0, 0.0, radius, 0.0, 0.0};
        const double grid = t.GridRecordLength(record);
        // The same rule written for a record: grid arc length over grid chord is the arc-to-chord
        // ratio, and that times the chord's geodesic is the expected length.
        EXPECT_NEAR(t.TransformedRecordLength(record), grid * r[4] / std::hypot(r[2] - r[0], r[3] - r[1]),
                    geodesic_tol_m);
        EXPECT_NEAR(t.TransformedRecordBearing(record), NormalizeAngle360(r[5] + turn), azimuth_tol_deg);
    }
    // A chord just east of north, the arc's start tangent west of north: the
    // sum passes 360 and is brought back into range.
    const CSection north(500000.0, 5400000.0, 0.0, 500001.0, 5401000.0, 0.0, 0.0, 0.0, -2000.0, 0.0, 0.0, false,
                         false);
    ASSERT_TRUE(north.IsArc());
    // The tangent lies asin(500 / 2000), about 14.5 degrees, to the west of a chord that bears
    // about 0.06, so it points to about 345.6. A plain difference would come out negative.
    const double b = t.TransformedSectionBearing(&north);
    EXPECT_GE(b, 0.0);
    EXPECT_LT(b, 360.0);
    TMSegment northRecord{0, 1, 500000.0, 5400000.0, 0.0, 500001.0, 5401000.0, 0.0, 0.0, 0.0, -2000.0, 0.0, 0.0};
    const double rb = t.TransformedRecordBearing(northRecord);
    EXPECT_GE(rb, 0.0);
    EXPECT_LT(rb, 360.0);

    // Zero-length records and sections measure nothing.
    TMSegment still{0, 1, 1.0, 2.0, 0.0, 1.0, 2.0, 5.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // The ends differ by 5 in height only. Length and bearing are taken in plan, so the record
    // counts as having no extent and gives 0, with no division by a zero chord.
    EXPECT_EQ(t.TransformedRecordLength(still), 0.0);
    EXPECT_EQ(t.GridRecordLength(still), 0.0);
    EXPECT_EQ(t.TransformedRecordBearing(still), 0.0);
    EXPECT_EQ(t.GridRecordBearing(still), 0.0);
    const CSection empty;
    EXPECT_EQ(t.TransformedSectionLength(&empty), 0.0);
    EXPECT_EQ(t.TransformedSectionBearing(&empty), 0.0);
}

TEST(SurveyLineMeasures, WithoutAValidHelperPositionsStayAndGridValuesServe)
{
    CSurveyLineTransformation t;
    double x = 2.5, y = 48.5, z = 3.0;
    // TransformPoint works in place, and without a helper it must hand back all three coordinates
    // untouched.
    t.TransformPoint(x, y, z);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, 48.5);
    EXPECT_EQ(z, 3.0);
    EXPECT_FALSE(t.HasValidHelper());
    const CSection s(0.0, 0.0, 0.0, 30.0, 40.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, false, false);
    EXPECT_EQ(t.TransformedSectionLength(&s), 0.0);  // no helper at all

    // An invalid chart-datum helper measures 0, so grid values are used.
    survey_project_fixture::ScratchProject project("survey_invalid");
    CProjectSettings settings(FALSE, 0);
    // The call reports false, yet it changes how t answers: the section that measured 0 above now
    // measures its grid length, hypot(30, 40) = 50.
    EXPECT_FALSE(t.SetChartDatumHelper(nullptr, &settings));
    EXPECT_FALSE(t.HasValidHelper());
    EXPECT_DOUBLE_EQ(t.TransformedSectionLength(&s), 50.0);
    EXPECT_DOUBLE_EQ(t.TransformedSectionBearing(&s), BearingFromDelta(30.0, 40.0));
    t.TransformPoint(x, y, z);
    EXPECT_EQ(x, 2.5);
    CSurveyLine line = survey_line(two_sections(1000.0, 0.0), 0x0004);
    // The grid fallback serves measurements only. Changing a line, its KPs or its positions, needs
    // a valid helper, and force does not get round that.
    EXPECT_FALSE(t.RecomputeLineKp(&line, true));
    EXPECT_FALSE(t.TransformLineToGrid(&line, 1.0, 2.0));

    // With the Geo2 helper TransformPoint goes from WGS 84 to the grid.
    ASSERT_TRUE(t.SetGeo2Helper(survey_crs_fixture::wkt1_text(32631), &settings));
    // x and y still hold 2.5 and 48.5 because the earlier calls left them alone. That has to be
    // the position of the reference file's first row, which is compared below.
    t.TransformPoint(x, y, z);
    const auto r = survey_rows("reprojection_reference.txt");
    EXPECT_NEAR(x, r[0][3], grid_tol_m);
    EXPECT_NEAR(y, r[0][4], grid_tol_m);
}

} // namespace
