// Layouts of reprojected grids against PROJ's cs2cs over the points the
// layout moves (data/grid_bounds_reference.txt, made by
// data/make_grid_bounds.py), the trace lines, the antimeridian, the polar
// layout and the UTM code under a point; over a fixture's services and over
// the process-wide transform manager that serves by default.
#include "geo2/manager/grid_bounds.h"
#include "geo2/manager/tests/process_manager_support.h"
#include "geo2/manager/tests/survey_crs_fixture.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Hvl::geo2::GridCrsFacts;
using Hvl::geo2::GridExtent;
using Hvl::geo2::vertex3;

constexpr double bounds_tol_deg = 1e-8;  // about 1 mm, the manager's projection against PROJ's

// Moves points through a coordinate transform; a point it cannot move, or one
// the refusal test picks, keeps its place with status 3.
class ManagerPointTransform : public Hvl::geo2::GridPointTransform {
public:
    // An empty refuse function means that no point is turned away; TransformPoints tests for that
    // before calling it.
    ManagerPointTransform(Hvl::geo2::coordinate_transform t, std::function<bool(const vertex3&)> refuse)
        : t_(std::move(t)), refuse_(std::move(refuse))
    {
    }
    void TransformPoints(std::vector<vertex3>& points, std::vector<int>& status) override
    {
        // Sizes the status list to the points and marks them all as not moved. A refused or failed
        // point then needs no further write.
        status.assign(points.size(), 3);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (refuse_ && refuse_(points[i]))
                continue;
            // The result waits in a local until last_succeeded has confirmed it, so a failed point
            // keeps its old coordinates. The question refers to the latest call of forward and has
            // to follow it directly.
            const vertex3 moved = t_.forward(points[i]);
            if (t_.last_succeeded()) {
                points[i] = moved;
                status[i] = 0;
            }
        }
    }

private:
    Hvl::geo2::coordinate_transform t_;
    std::function<bool(const vertex3&)> refuse_;
};

// The facts of the fixture's texts, and the transform from a projected CRS
// to its own geographic one (what the tests ask).
class FixtureServices : public Hvl::geo2::GridCrsServices {
public:
    // Reads the facts from the parsed text alone, without the registry. A text without a root
    // object, such as the empty one, returns the default facts with valid unset.
    GridCrsFacts Describe(const std::string& wkt) override
    {
        GridCrsFacts f;
        const Hvl::geo2::wkt::wkt_object tree(wkt);
        const Hvl::geo2::wkt::wkt_object* root = tree.first_child();
        if (!root)
            return f;
        f.valid = true;
        f.geographic = root->keyword() == "GEOGCS";
        f.projected = root->keyword() == "PROJCS";
        f.compound = root->keyword() == "COMPD_CS";
        f.engineering = root->keyword() == "LOCAL_CS";
        const auto* projection = root->find("PROJECTION");
        // Both spellings are searched because find on a string minds the case:
        // "Polar_Stereographic" matches through the second one.
        f.polar = projection && (projection->name().find("polar") != std::string::npos ||
                                 projection->name().find("Polar") != std::string::npos);
        // A geographic CRS is its own base, while for a projected one the base is the GEOGCS
        // inside it.
        const auto* geogcs = f.geographic ? root : root->find("GEOGCS");
        const auto* authority = geogcs ? geogcs->find_child("AUTHORITY", "EPSG") : nullptr;
        // The root's own authority decides this, not that of its base: a projected CRS without a
        // code stays unidentified even if its GEOGCS carries one.
        f.identified = root->find_child("AUTHORITY", "EPSG") != nullptr;
        // For AUTHORITY["EPSG","4326"] value 1 is the code, 4326. A base without an EPSG authority
        // gives 0.
        f.base_geographic_code = authority ? authority->value_as_int(1) : 0;
        return f;
    }
    // Finds the source by comparing its whole text with the fixture's texts, so a definition
    // written in another way gets no transform. The target has to be geographic but does not
    // otherwise affect the result.
    std::shared_ptr<Hvl::geo2::GridPointTransform> GetTransform(const std::string& source,
                                                                const std::string& target) override
    {
        // Neither a geographic source nor a target that is not geographic is served. The tests
        // rely on this nullptr for the case without a transform.
        if (Describe(source).geographic || !Describe(target).geographic)
            return nullptr;
        for (const int code : {32631, 32660, 32661}) {
            if (survey_crs_fixture::wkt1_text(code) == source) {
                Hvl::geo2::coordinate_transform t = survey_crs_fixture::transform_over(code);
                // Sets the direction from grid metres to degrees, which is what forward then does
                // in ManagerPointTransform.
                t.set_grid_to_geographic();
                // The refusal test is copied into the transform at this moment, so a test must set
                // refuse before it asks for a layout.
                return std::make_shared<ManagerPointTransform>(t, refuse);
            }
        }
        return nullptr;
    }
    // Empty by default, which lets every point through. Tests replace it to make chosen points
    // fail.
    std::function<bool(const vertex3&)> refuse;
};

// The expected layout in the order in which a line of the reference file gives it after the name.
struct bounds_reference {
    double xmin, xmax, ymin, ymax, cell;
    int rows, cols;
};

// Lines that do not parse as a name and seven numbers are passed over. A name that is not found
// throws, so a misspelt one cannot be compared with zeros.
bounds_reference bounds_reference_of(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/grid_bounds_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string n;
        bounds_reference r{};
        if (row >> n >> r.xmin >> r.xmax >> r.ymin >> r.ymax >> r.cell >> r.rows >> r.cols && n == name)
            return r;
    }
    throw std::runtime_error("no reference layout");
}

// The bounds run through the centres of the outer cells, so n columns span n - 1 cells: 100
// columns of 1000 m from 400000 end at 499000, and 80 rows from 5300000 end at 5379000.
GridExtent grid_of(int code, double x_min, double y_min, double cell, int rows, int cols)
{
    GridExtent g;
    g.x_min = x_min;
    g.y_min = y_min;
    g.x_max = x_min + (cols - 1) * cell;
    g.y_max = y_min + (rows - 1) * cell;
    // The heights differ from zero so that the checks can tell whether a layout took them over or
    // cleared them.
    g.z_min = -12.0;
    g.z_max = 40.0;
    g.wkt = survey_crs_fixture::wkt1_text(code);
    return g;
}

// Carries the CRS and nothing else; the bounds are for the function under test to fill in.
GridExtent geographic_target()
{
    GridExtent t;
    t.wkt = survey_crs_fixture::wkt1_text(4326);
    return t;
}

// Checks an ordinary layout, not the global polar one, which has other rules for its heights and
// its far edges.
void expect_layout(const GridExtent& out, int rows, int cols, double cell, const bounds_reference& r)
{
    EXPECT_NEAR(out.x_min, r.xmin, bounds_tol_deg);
    EXPECT_NEAR(out.x_max, r.xmax, bounds_tol_deg);
    EXPECT_NEAR(out.y_min, r.ymin, bounds_tol_deg);
    EXPECT_NEAR(out.y_max, r.ymax, bounds_tol_deg);
    // Tighter than the bounds because an error in the cell adds up along the grid: 1e-10 degree
    // over 100 cells is already 1e-8.
    EXPECT_NEAR(cell, r.cell, 1e-10);
    EXPECT_EQ(rows, r.rows);
    EXPECT_EQ(cols, r.cols);
    // An ordinary layout leaves the heights at zero, although grid_of gives the source -12 and 40.
    EXPECT_EQ(out.z_min, 0.0);
    EXPECT_EQ(out.z_max, 0.0);
    // The far maxima lie a whole number of cells from the minima.
    EXPECT_DOUBLE_EQ(out.x_max, (cols - 1) * cell + out.x_min);
}

// The global layout of the UPS North grid reaching latitude 59.999.
void expect_global_polar_layout(const GridExtent& target, int rows, int cols, double cell)
{
    // The fixed edges are compared exactly. The southern one comes from projecting the corners and
    // needs a tolerance.
    EXPECT_EQ(target.x_min, -180.0);
    EXPECT_EQ(target.x_max, 180.0);
    EXPECT_NEAR(target.y_min, 59.999, 1e-7);
    EXPECT_EQ(target.y_max, 90.0);
    EXPECT_EQ(target.z_min, -12.0); // the source's heights
    EXPECT_EQ(target.z_max, 40.0);
    // Here the columns fill the whole circle, 2880 * 0.125 = 360, with no cell taken off as in
    // expect_layout. From 59.999 to 90 there are 30.001 degrees, or 240.008 cells, which give 240
    // rows.
    EXPECT_EQ(cols, 2880);
    EXPECT_EQ(rows, 240);
    EXPECT_EQ(cell, 0.125);
}

// An empty text gives no lines, and a newline at the end adds none, so the size is the number of
// lines traced.
std::vector<std::string> bounds_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(GridBounds, Utm31nGridToGeographicFollowsCs2cs)
{
    FixtureServices services;
    const GridExtent source = grid_of(32631, 400000.0, 5300000.0, 1000.0, 80, 100);
    GridExtent target = geographic_target();
    int rows = 0, cols = 0;
    double cell = 0.0;
    testing::internal::CaptureStderr();
    // The result is kept and asserted after the capture has ended. A fatal assertion in between
    // would leave stderr captured for the tests that follow.
    const bool made = Hvl::geo2::ComputeReprojectedGridBounds(services, target, source, 80, 100, rows, cols, cell);
    const std::vector<std::string> lines = bounds_lines(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(made);
    expect_layout(target, rows, cols, cell, bounds_reference_of("utm31n"));

    // The trace, stage by stage, in its formats.
    const char* starts[] = {
        "RBP: inCellSize x,y = [1000.000000, 1000.000000]",
        "RBP: initial outCellSize x,y = [",
        "RBP: final uniform outCellSize x,y = [",
        "RBP: center-center bounds xmin, xmax, ymin, ymax = {400000.000000, 499000.000000, 5300000.000000, "
        "5379000.000000}",
        "RBP: edge-to-edge bounds  xmin, xmax, ymin, ymax = {399500.000000, 499500.000000, 5299500.000000, "
        "5379500.000000}",
        "RBP: edge-to-edge projected bounds  xmin, xmax, ymin, ymax = {",
        "1st Corner -> {",
        "RBP: edge-to-edge bounds for computation xmin, xmax, ymin, ymax = {",
        "RBP: edge-to-edge projected bounds after edge walk xmin, xmax, ymin, ymax = {",
        "RBP: center-to-center projected bounds xmin, xmax, ymin, ymax = {",
        "RBP: outputUniformCellSize = {",
        "RBP: final center-to-center projected bounds xmin, xmax, ymin, ymax = {",
        "Final Surf Dims r,c = {",
    };
    // Has to be fatal, since the loop and the fixed indexes 10 and 12 below read by position.
    ASSERT_EQ(lines.size(), std::size(starts));
    // Beginnings are enough because expect_layout has checked the degrees. The source bounds are
    // given in full: the edges lie half a cell outside the centres, 400000 - 500 = 399500 and
    // 5379000 + 500 = 5379500.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u) << lines[i];
    char expected[200];
    // The format %lff is a number followed by a plain letter f, so a cell of 0.125 would read
    // {0.125000f}. The letter belongs to the expected line.
    std::snprintf(expected, sizeof expected, "RBP: outputUniformCellSize = {%lff}", cell);
    EXPECT_EQ(lines[10], expected);
    std::snprintf(expected, sizeof expected, "Final Surf Dims r,c = {%d, %d}, original surf dims = {80, 100}", rows,
                  cols);
    EXPECT_EQ(lines[12], expected);
}

TEST(GridBounds, AGridAcrossTheAntimeridianKeepsLongitudesIn0To360)
{
    FixtureServices services;
    // Eastings run from 700000 to 900000. Near the equator longitude 180 lies about 334 km east of
    // the central meridian, at an easting near 834000, so the grid has points on both sides of it.
    const GridExtent source = grid_of(32660, 700000.0, 100000.0, 20000.0, 10, 11);
    GridExtent target = geographic_target();
    int rows = 0, cols = 0;
    double cell = 0.0;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Hvl::geo2::ComputeReprojectedGridBounds(services, target, source, 10, 11, rows, cols, cell));
    testing::internal::GetCapturedStderr();
    expect_layout(target, rows, cols, cell, bounds_reference_of("utm60n"));
    // A maximum above 180 shows that the eastern points were carried on past the antimeridian and
    // not wrapped to about -179, which would stretch the extent around the globe.
    EXPECT_GT(target.x_max, 180.0);
    EXPECT_GE(target.x_min, 0.0);
    EXPECT_LE(target.x_max, 360.0);
}

TEST(GridBounds, PolarGridGetsTheGlobalLayout)
{
    // UPS North corners at latitude 59.999 (cct +proj=ups +ellps=WGS84 of
    // 45, 59.999 gives 2000000 +- 2408405.276226).
    constexpr double s = 2408405.276226;
    FixtureServices services;
    // The pole is at 2000000, 2000000, and 101 nodes make 100 cells of 2s / 100, about 48168 m, so
    // the grid reaches s to every side and its corners fall on latitude 59.999.
    GridExtent source = grid_of(32661, 2000000.0 - s, 2000000.0 - s, 2.0 * s / 100.0, 101, 101);
    GridExtent target = geographic_target();
    int rows = 0, cols = 0;
    double cell = 0.0;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Hvl::geo2::ComputeReprojectedGridBounds(services, target, source, 101, 101, rows, cols, cell));
    // The polar layout writes no trace, unlike the thirteen lines of an ordinary one, so silence
    // shows which way was taken.
    EXPECT_TRUE(testing::internal::GetCapturedStderr().empty());
    expect_global_polar_layout(target, rows, cols, cell);

    // Asks for the polar bounds directly, with a new target so that nothing from the call above
    // can satisfy the check.
    GridExtent polar = geographic_target();
    EXPECT_TRUE(Hvl::geo2::PolarGridBounds(services, polar, source));
    EXPECT_NEAR(polar.y_min, 59.999, 1e-7);
    // Not polar, or not to a geographic target.
    EXPECT_FALSE(Hvl::geo2::PolarGridBounds(services, polar, grid_of(32631, 400000.0, 5300000.0, 1000.0, 2, 2)));
    GridExtent projected;
    projected.wkt = survey_crs_fixture::wkt1_text(32631);
    EXPECT_FALSE(Hvl::geo2::PolarGridBounds(services, projected, source));
}

TEST(GridBounds, TooSmallGridsAndPointsThatCannotMove)
{
    FixtureServices services;
    // Values that no layout can have, so that an output written before the refusal would be seen.
    int rows = -1, cols = -1;
    double cell = -1.0;
    // The grid itself is large enough; the counts passed beside it decide. A single row or a
    // single column is refused even when the other count is ample.
    for (const auto& [r, c] : std::vector<std::pair<int, int>>{{1, 100}, {80, 1}, {0, 0}}) {
        GridExtent target = geographic_target();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Hvl::geo2::ComputeReprojectedGridBounds(
            services, target, grid_of(32631, 400000.0, 5300000.0, 1000.0, 80, 100), r, c, rows, cols, cell));
        EXPECT_TRUE(testing::internal::GetCapturedStderr().empty());
        EXPECT_EQ(rows, -1);
    }

    // Points east of 450 km are refused: they stay out of the extent (their
    // grid metres would otherwise stretch it to hundreds of thousands of
    // "degrees").
    const GridExtent source = grid_of(32631, 400000.0, 5300000.0, 1000.0, 80, 100);
    // The cut is at an easting of 460000, so the columns up to there still move and the ones
    // beyond keep their metres with status 3.
    services.refuse = [](const vertex3& p) { return p.x > 460000.0; };
    GridExtent target = geographic_target();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Hvl::geo2::ComputeReprojectedGridBounds(services, target, source, 80, 100, rows, cols, cell));
    testing::internal::GetCapturedStderr();
    const bounds_reference whole = bounds_reference_of("utm31n");
    // The western points still move, so this edge has to agree with the layout of the whole grid.
    EXPECT_NEAR(target.x_min, whole.xmin, bounds_tol_deg);
    // An easting of 460000 is 40 km west of the central meridian at 3 degrees, about 0.54 degree
    // at latitude 48, which puts the last moved column near 2.46.
    EXPECT_LT(target.x_max, 2.5);
    EXPECT_GT(target.y_max, 48.0);
    EXPECT_LT(target.y_max, 49.0);
    // Nothing moves: no layout.
    services.refuse = [](const vertex3&) { return true; };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Hvl::geo2::ComputeReprojectedGridBounds(services, target, source, 80, 100, rows, cols, cell));
    testing::internal::GetCapturedStderr();
    // No transform between the two.
    GridExtent back;
    // The reverse direction, degrees to metres, for which FixtureServices gives nullptr; the
    // layout must then report failure.
    back.wkt = survey_crs_fixture::wkt1_text(32631);
    GridExtent from_geographic = source;
    from_geographic.wkt = survey_crs_fixture::wkt1_text(4326);
    EXPECT_FALSE(Hvl::geo2::ComputeReprojectedGridBounds(services, back, from_geographic, 80, 100, rows, cols, cell));
}

TEST(GridBounds, UtmCodeUnderAPoint)
{
    Hvl::geo2::epsg_registry registry(HVL_EPSG_DATASET);
    std::recursive_mutex mutex;
    // Holds plain pointers to the registry and its mutex, both of which are declared before it and
    // outlive it.
    const Hvl::geo2::predefined::guarded_registry guarded{&registry, &mutex};
    FixtureServices services;
    const GridCrsFacts wgs84 = services.Describe(survey_crs_fixture::wkt1_text(4326));
    const GridCrsFacts utm = services.Describe(survey_crs_fixture::wkt1_text(32631));
    const GridCrsFacts ed50 = services.Describe(survey_crs_fixture::wkt1_text(23031));
    struct Case {
        const GridCrsFacts* crs;
        double lon, lat;
        int64_t code;
    };
    // Zones are 6 degrees wide from -180: 9.5 gives 189.5 / 6 = 31.6, so zone 32, and 363 is taken
    // as 3, zone 31. The WGS 84 codes are 32600 plus the zone in the north and 32700 plus it in
    // the south; for ED50 it is 23000.
    const Case cases[] = {
        {&wgs84, 9.5, 55.0, 32632},
        {&wgs84, 9.5, 0.0, 32732},   // latitude 0 is south
        {&wgs84, -0.5, 50.0, 32630},
        {&wgs84, 363.0, 10.0, 32631},
        {&utm, 9.5, 55.0, 32632},    // the zone under the point, on the base
        {&ed50, 9.5, 55.0, 23032},
        {&ed50, 100.0, 10.0, 32647}, // no ED50 zone 47N: asked on WGS 84
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hvl::geo2::UtmEpsgCodeAt(*c.crs, guarded, c.lon, c.lat), c.code) << c.lon << " " << c.lat;
    // Starts from facts that give a code above and changes one of them, so the 0 can be put down
    // to that one.
    GridCrsFacts compound = wgs84;
    compound.compound = true;
    EXPECT_EQ(Hvl::geo2::UtmEpsgCodeAt(compound, guarded, 9.5, 55.0), 0);
    GridCrsFacts unidentified = wgs84;
    unidentified.identified = false;
    EXPECT_EQ(Hvl::geo2::UtmEpsgCodeAt(unidentified, guarded, 9.5, 55.0), 0);
    EXPECT_EQ(Hvl::geo2::UtmEpsgCodeAt(GridCrsFacts{}, guarded, 9.5, 55.0), 0);
}

// Uses the overload without a services argument and expects the same reference layouts as with the
// fixture's services.
TEST(GridBoundsOverTheTransformManager, LayoutsFollowCs2cs)
{
    // Checked before stderr is captured, so that the failure message is not swallowed.
    if (!process_manager_support::process_registry_loaded())
        GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;
    struct layout_case {
        const char* reference;
        int code;
        double x_min, y_min, cell;
        int rows, cols;
    };
    const layout_case cases[] = {
        {"utm31n", 32631, 400000.0, 5300000.0, 1000.0, 80, 100},
        {"utm60n", 32660, 700000.0, 100000.0, 20000.0, 10, 11}, // across the antimeridian
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.reference);
        const GridExtent source = grid_of(c.code, c.x_min, c.y_min, c.cell, c.rows, c.cols);
        GridExtent target = geographic_target();
        int rows = 0, cols = 0;
        double cell = 0.0;
        testing::internal::CaptureStderr();
        const bool made = Hvl::geo2::ComputeReprojectedGridBounds(target, source, c.rows, c.cols, rows, cols, cell);
        const std::vector<std::string> lines = bounds_lines(testing::internal::GetCapturedStderr());
        ASSERT_TRUE(made);
        // The same thirteen stages as in the trace test above. Their wording is not compared again
        // here.
        EXPECT_EQ(lines.size(), 13u);
        expect_layout(target, rows, cols, cell, bounds_reference_of(c.reference));
        EXPECT_GE(target.x_min, 0.0);
        EXPECT_LE(target.x_max, 360.0);
    }

    // Too small: false, nothing written.
    GridExtent target = geographic_target();
    // The same impossible starting values as in the test over the fixture's services.
    int rows = -1, cols = -1;
    double cell = -1.0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Hvl::geo2::ComputeReprojectedGridBounds(
        target, grid_of(32631, 400000.0, 5300000.0, 1000.0, 80, 100), 1, 100, rows, cols, cell));
    EXPECT_TRUE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(rows, -1);
}

TEST(GridBoundsOverTheTransformManager, PolarGridAndUtmCodes)
{
    if (!process_manager_support::process_registry_loaded())
        GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;
    constexpr double s = 2408405.276226; // UPS North at latitude 59.999, as above
    const GridExtent source = grid_of(32661, 2000000.0 - s, 2000000.0 - s, 2.0 * s / 100.0, 101, 101);
    GridExtent target = geographic_target();
    int rows = 0, cols = 0;
    double cell = 0.0;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Hvl::geo2::ComputeReprojectedGridBounds(target, source, 101, 101, rows, cols, cell));
    // No trace here either, so the process-wide manager also recognised the grid as polar.
    EXPECT_TRUE(testing::internal::GetCapturedStderr().empty());
    expect_global_polar_layout(target, rows, cols, cell);
    GridExtent polar = geographic_target();
    EXPECT_TRUE(Hvl::geo2::PolarGridBounds(polar, source));
    EXPECT_NEAR(polar.y_min, 59.999, 1e-7);
    EXPECT_FALSE(Hvl::geo2::PolarGridBounds(polar, grid_of(32631, 400000.0, 5300000.0, 1000.0, 2, 2)));

    // The manager's facts of a CRS feed the UTM code under a point.
    Hvl::geo2::TransformManagerGridCrsServices services;
    const GridCrsFacts wgs84 = services.Describe(survey_crs_fixture::wkt1_text(4326));
    const GridCrsFacts utm = services.Describe(survey_crs_fixture::wkt1_text(32631));
    const GridCrsFacts ed50 = services.Describe(survey_crs_fixture::wkt1_text(23031));
    const GridCrsFacts ups = services.Describe(survey_crs_fixture::wkt1_text(32661));
    EXPECT_TRUE(wgs84.geographic);
    EXPECT_TRUE(utm.projected);
    // Set beside the UPS check that follows, this shows that polar is not simply true of whatever
    // is projected.
    EXPECT_FALSE(utm.polar);
    EXPECT_TRUE(ups.polar);
    // The base is the geographic CRS under the projected one, and UtmEpsgCodeAt picks its family
    // of codes from it: 4326 leads to 32632 below, 4230 to 23032.
    EXPECT_EQ(utm.base_geographic_code, 4326);
    EXPECT_EQ(ed50.base_geographic_code, 4230);
    const auto registry = Hvl::geo2::predefined::shared_epsg_registry();
    EXPECT_EQ(Hvl::geo2::UtmEpsgCodeAt(wgs84, registry, 9.5, 55.0), 32632);
    // The CRS is zone 31 but the point lies in zone 32, so the answer follows the point and not
    // the zone of the CRS.
    EXPECT_EQ(Hvl::geo2::UtmEpsgCodeAt(utm, registry, 9.5, 55.0), 32632);
    EXPECT_EQ(Hvl::geo2::UtmEpsgCodeAt(ed50, registry, 9.5, 55.0), 23032);
    // An empty text yields facts marked invalid, as the fixture's Describe does, and not an
    // exception.
    EXPECT_FALSE(services.Describe("").valid);
}

} // namespace
