// CRS transforms against PROJ: points moved by cct along the pipelines of
// the operations the transforms use (tests/data/make_cct_reference.sh), the
// legacy choices and identities by code, status texts, and the point
// operations' edge cases. The proj-data grids are found by a settings
// source of the test's own that resolves bare names in the proj-data folder.
#include "geo2/manager/crs_transform.h"

#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/grid_shift_operations.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/cct_points.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/objects/settings_source.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/wkt/wkt_object.h"
#include "tools/test-support/proj_data_settings.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace g = Hvl::geo2;
namespace w = Hvl::geo2::wkt;
namespace pst = Hvl::geo2::predefined;

class CrsTransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = g::install_settings_source(std::make_shared<hvl_test::proj_data_settings>());
        if (!mgrtest::dataset_registry().is_loaded())
            GTEST_FAIL() << "EPSG dataset cannot be opened";
    }
    void TearDown() override { g::install_settings_source(previous_); }

    static g::CrsEntry entry(int code)
    {
        return g::CrsEntry(mgrtest::guarded_registry(), mgrtest::projinfo(code));
    }
    static g::CrsEntry epsg_entry(int code)
    {
        g::CrsEntry e(mgrtest::guarded_registry());
        e.SetUpFromEpsg(code);
        return e;
    }

    std::shared_ptr<const g::settings_source> previous_;
};

using mgrtest::cct_point;

// The points of one case of cct_reference.txt.
std::vector<cct_point> cct_points(const std::string& name)
{
    return mgrtest::cct_points("cct_reference.txt", name);
}

// The status of each point in order (the last one for the rest); 0 for every point when empty.
void expect_cct(g::CrsTransform& t, const std::string& name, double tolerance, bool degrees = false,
                const std::vector<int>& statuses = {})
{
    const auto points = cct_points(name);
    ASSERT_FALSE(points.empty()) << name;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const cct_point& p = points[i];
        double x = p.in[0];
        double y = p.in[1];
        t.Transform2D(x, y);
        const int status = statuses.empty() ? 0 : statuses[std::min(i, statuses.size() - 1)];
        EXPECT_EQ(t.Status(), status) << name << " " << p.in[0] << " " << p.in[1] << " " << t.point_message;
        // Degrees: 1e-8 degree is about a millimetre.
        const double scale = degrees ? 1e5 : 1.0;
        EXPECT_NEAR(x * scale, p.out[0] * scale, tolerance) << name << " " << p.in[0] << " " << p.in[1];
        EXPECT_NEAR(y * scale, p.out[1] * scale, tolerance) << name << " " << p.in[0] << " " << p.in[1];
    }
}

TEST_F(CrsTransformTest, Ed50UtmToWgs84UtmOnTheEpsgPath)
{
    const g::CrsEntry ed50 = entry(23031);
    const g::CrsEntry wgs84 = entry(32631);
    // The registry's choice for the target's area of use.
    g::CrsTransform picked(mgrtest::guarded_registry(), nullptr, &ed50, &wgs84);
    ASSERT_TRUE(picked.valid);
    EXPECT_TRUE(picked.built);
    EXPECT_EQ(picked.method, 2);
    EXPECT_EQ(picked.transformation_code, 1612);
    EXPECT_FALSE(picked.identity);
    EXPECT_NE(picked.TransformationWkt().find("AUTHORITY[\"EPSG\",\"1612\"]"), std::string::npos);
    // 1612's area (Norway offshore north of 62N) holds none of the points:
    // each takes the first candidate whose area holds it.
    expect_cct(picked, "23031_32631", 1e-3);
    // Asked for by code, 1612 moves every point, and says that they lie
    // outside its area of use.
    g::CrsTransform asked(mgrtest::guarded_registry(), nullptr, &ed50, &wgs84, 1612, true, 0);
    expect_cct(asked, "1612", 1e-3, false, {g::CrsTransform::outside_area_status});

    g::CrsTransform explicit_code(mgrtest::guarded_registry(), nullptr, &ed50, &wgs84, 1311, true, 0);
    ASSERT_TRUE(explicit_code.valid);
    EXPECT_EQ(explicit_code.transformation_code, 1311);
    // 1311's box, Europe's common offshore, holds the last two points only.
    constexpr int outside = g::CrsTransform::outside_area_status;
    expect_cct(explicit_code, "1311", 1e-3, false, {outside, outside, 0});

    // The reverse direction of the explicit code goes back.
    g::CrsTransform back(mgrtest::guarded_registry(), nullptr, &wgs84, &ed50, 1311, false, 0);
    const auto points = cct_points("1311");
    double x = points[0].out[0];
    double y = points[0].out[1];
    back.Transform2D(x, y);
    // The reverse Helmert is the first-order inverse, as PROJ's is.
    EXPECT_NEAR(x, points[0].in[0], 2e-3);
    EXPECT_NEAR(y, points[0].in[1], 2e-3);
}

TEST_F(CrsTransformTest, DhdnToEtrs89OverTheBeta2007Grid)
{
    if (!std::filesystem::exists(mgrtest::proj_grid("BETA2007.gsb")))
        HVL_SKIP_WITHOUT_REFERENCE("proj-data's BETA2007.gsb is not installed");
    const g::CrsEntry dhdn = entry(31467);
    const g::CrsEntry etrs89 = entry(25832);
    g::CrsTransform grid(mgrtest::guarded_registry(), nullptr, &dhdn, &etrs89, 15948, true, 0);
    ASSERT_TRUE(grid.valid);
    EXPECT_TRUE(grid.built);
    EXPECT_EQ(grid.transformation_code, 15948);
    EXPECT_NE(grid.grid_step, nullptr);
    expect_cct(grid, "15948", 1e-3);
    EXPECT_NE(grid.grid_cell, nullptr);
}

TEST_F(CrsTransformTest, TheSourcesOwnTowgs84)
{
    // DHDN / GK 3 carrying the TOWGS84 of EPSG:1777 (PROJ's, stored with
    // geo2/wkt's tests) to ETRS89 / UTM 32N: the node is the datum step.
    std::string text = mgrtest::projinfo(31467);
    text.insert(text.find("AUTHORITY[\"EPSG\",\"6314\"]"), "TOWGS84[598.1,73.7,418.2,0.202,0.045,-2.455,6.7],");
    const g::CrsEntry dhdn(mgrtest::guarded_registry(), text);
    ASSERT_NE(dhdn.Find("TOWGS84"), nullptr);
    const g::CrsEntry etrs89 = entry(25832);
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, &dhdn, &etrs89);
    ASSERT_TRUE(t.valid);
    EXPECT_TRUE(t.built);
    EXPECT_EQ(t.transformation_code, 0);
    expect_cct(t, "towgs84_1777", 1e-3);
}

TEST_F(CrsTransformTest, LegacyChoicesAsCodes)
{
    const auto registry = mgrtest::guarded_registry();
    using code_pair = std::pair<int64_t, int64_t>;
    EXPECT_EQ(g::LegacyTransformation(registry, 4267, 4326, 1349), code_pair(1241, 1188));
    EXPECT_EQ(g::LegacyTransformation(registry, 4202, 4326, 100000), code_pair(1803, 1150));
    EXPECT_EQ(g::LegacyTransformation(registry, 4277, 4326, 100000), code_pair(7709, 1149));
    EXPECT_EQ(g::LegacyTransformation(registry, 4277, 4230, 100000).first, 0);
    EXPECT_EQ(g::LegacyTransformation(registry, 4230, 4326, 100000).first, 0);

    // The transforms take them where their grids are installed; proj-data
    // has neither A66 National (13.09.01).gsb nor OSTN15_NTv2_OSGBtoETRS.gsb,
    // so the registry's next choice stands in: AGD66 to WGS 84 (18), also
    // PROJ's first, and OSGB36 to WGS 84 (6).
    const g::CrsEntry wgs84 = entry(4326);
    for (const auto& [code, expected] : std::vector<std::pair<int, int64_t>>{{4202, 15980}, {4277, 1314}}) {
        const g::CrsEntry legacy = entry(code);
        g::CrsTransform t(registry, nullptr, &legacy, &wgs84);
        EXPECT_TRUE(t.valid) << code;
        EXPECT_EQ(t.transformation_code, expected) << code;
    }
    EXPECT_EQ(g::GeoidModelForVerticalCrs(registry, 5773, 100000), 4);
    EXPECT_EQ(g::GeoidModelForVerticalCrs(registry, 6360, 100000), 92);
    EXPECT_EQ(g::GeoidModelForVerticalCrs(registry, 5714, 100000), 0);
}

// The built-in tables against the dataset the registry opens: every code
// they name is in it, and of the kind the table takes it for.
TEST_F(CrsTransformTest, BuiltInTablesNameCodesOfTheDataset)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(HVL_EPSG_DATASET, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const auto count = [db](const char* sql, int64_t code) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, code);
        const int n = s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    };
    for (int64_t op : {1241, 1243, 1455, 1456, 1457, 1313, 1188, 1461, 1454, 1803, 1804, 1150, 7709, 1149})
        EXPECT_EQ(count("SELECT count(*) FROM epsg_coordoperation WHERE coord_op_code = ?1", op), 1) << op;
    for (int64_t area : {1349, 2374, 2373, 1332, 1333, 1331, 1061, 2792})
        EXPECT_EQ(count("SELECT count(*) FROM epsg_area WHERE area_code = ?1", area), 1) << area;
    for (int64_t base : {4267, 4139, 4135, 4152, 4202, 4203, 4277})
        EXPECT_EQ(count("SELECT count(*) FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = ?1 AND "
                        "coord_ref_sys_kind = 'geographic 2D'",
                        base),
                  1)
            << base;
    for (int64_t vertical : {3855, 5773, 5798, 5709, 5783, 5701, 5613, 5718, 5799, 5711, 5713, 6647, 5730, 5621, 5720,
                             5721, 5703, 6358, 6357, 6360}) {
        EXPECT_EQ(count("SELECT count(*) FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = ?1 AND "
                        "coord_ref_sys_kind = 'vertical'",
                        vertical),
                  1)
            << vertical;
        EXPECT_NE(g::GeoidModelForVerticalCrs(mgrtest::guarded_registry(), vertical, 2792), 0) << vertical;
    }
    // 79 distinct WGS 84 equivalent codes, each a geographic CRS of the dataset.
    int equivalents = 0;
    for (int64_t code = 1; code < 100000; ++code)
        if (g::IsWgs84EquivalentCode(code)) {
            ++equivalents;
            EXPECT_EQ(count("SELECT count(*) FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = ?1 AND "
                            "coord_ref_sys_kind LIKE 'geographic%'",
                            code),
                      1)
                << code;
        }
    EXPECT_EQ(equivalents, 79);
    EXPECT_FALSE(g::IsWgs84EquivalentCode(4326 + (int64_t(1) << 32)));
    sqlite3_close(db);
}

TEST_F(CrsTransformTest, IdentitiesAndTheZeroFallback)
{
    const auto registry = mgrtest::guarded_registry();
    const g::CrsEntry ed50_utm = entry(23031);
    const g::CrsEntry ed50 = entry(4230);
    // Two CRSs on one base: no datum step.
    g::CrsTransform same_base(registry, nullptr, &ed50_utm, &ed50);
    EXPECT_TRUE(same_base.valid);
    EXPECT_EQ(same_base.transformation_code, 0);
    EXPECT_EQ(same_base.datum_step, nullptr);
    EXPECT_FALSE(same_base.NeedsDatumShift());

    g::CrsTransform itself(registry, nullptr, &ed50_utm, &ed50_utm);
    EXPECT_TRUE(itself.valid);
    EXPECT_TRUE(itself.identity);
    double x = 500000.0;
    double y = 5000000.0;
    itself.Transform2D(x, y);
    EXPECT_EQ(x, 500000.0);
    EXPECT_EQ(y, 5000000.0);
    EXPECT_EQ(itself.Status(), 0);

    const g::CrsEntry etrs89 = entry(4258);
    const g::CrsEntry wgs84 = entry(4326);
    g::CrsTransform equivalent(registry, nullptr, &etrs89, &wgs84);
    EXPECT_TRUE(equivalent.identity);
    EXPECT_FALSE(equivalent.NeedsDatumShift());
    equivalent.wgs84_equivalence = false;
    EXPECT_FALSE(equivalent.IsIdentity(false));
    EXPECT_TRUE(equivalent.NeedsDatumShift());

    // A datum the dataset joins to nothing, next to the WGS 84 pivot.
    const std::string island =
        "GEOGCS[\"Island datum\",DATUM[\"Island\",SPHEROID[\"International 1924\",6378388,297]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4230\"]]";
    g::CrsEntry lonely(registry, island);
    lonely.identification->geographic = 4999999;
    g::CrsTransform fallback(registry, nullptr, &lonely, &wgs84);
    EXPECT_TRUE(fallback.valid);
    EXPECT_EQ(fallback.transformation_code, 100);
    // The zero shift is a ballpark: the geographic coordinates stay as they
    // are, as PROJ's ballpark keeps them (echo "10 50" | cs2cs -f %.9f <the
    // text> EPSG:4326 gives 10 50), where a change of ellipsoid through
    // geocentric coordinates would put the point 89.5 m south.
    double lon = 10.0;
    double lat = 50.0;
    fallback.Transform2D(lon, lat);
    EXPECT_EQ(fallback.Status(), g::CrsTransform::ballpark_status) << fallback.point_message;
    EXPECT_EQ(lon, 10.0);
    EXPECT_EQ(lat, 50.0);
    EXPECT_EQ(fallback.point_transformation, 0);
}

TEST_F(CrsTransformTest, CassiniTakesThePathOverTheManagers)
{
    const g::CrsEntry trinidad = entry(30200);
    const g::CrsEntry wgs84 = entry(4326);
    ASSERT_TRUE(trinidad.ok) << trinidad.message;
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, &trinidad, &wgs84);
    ASSERT_TRUE(t.valid);
    EXPECT_FALSE(t.built);
    // The endpoint was completed with Trinidad 1903 to WGS 84 (2), EPSG:1296.
    EXPECT_NE(t.source->TransformationsText().find("AUTHORITY[\"EPSG\",\"1296\"]"), std::string::npos)
        << t.source->TransformationsText();
    expect_cct(t, "1296", 1e-3 * 1e5 / 111000.0 * 1e3, true);
}

// A store holding the EGM96 description of the shipped data under model id 4.
struct egm96_store {
    egm96_store()
    {
        std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/../../../registry/data/Geoid/EGM96_World.wkt");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto hvl = text.rfind("AUTHORITY[\"HVL\",\"501\"]");
        if (hvl != std::string::npos)
            text.replace(hvl, std::string("AUTHORITY[\"HVL\",\"501\"]").size(), "AUTHORITY[\"HVL\",\"4\"]");
        files.set_loader([text] {
            auto model = std::make_shared<w::geoid_model_info>(text);
            model->id = pst::model_identifier(4);
            return pst::geoid_model_list{model};
        });
        files.ensure_loaded();
    }
    pst::geoid_cache files;
    pst::geoid_cache legacy{[] { return pst::geoid_model_list{}; }};
    pst::geoid_model_store store{&files, &legacy};
};

TEST_F(CrsTransformTest, CompoundWithEgm96HeightCompletedWithTheGeoidModel)
{
    if (!std::filesystem::exists(mgrtest::proj_grid("egm96_15.gtx")))
        HVL_SKIP_WITHOUT_REFERENCE("proj-data's egm96_15.gtx is not installed");
    const auto registry = mgrtest::guarded_registry();
    const egm96_store models;
    const std::string compound = "COMPD_CS[\"WGS 84 + EGM96 height\"," + mgrtest::crs_wkt(4326) + "," +
                                 mgrtest::crs_wkt(5773) + "]";
    const g::CrsEntry heights(registry, compound);
    ASSERT_TRUE(heights.ok) << heights.message;
    EXPECT_TRUE(heights.compound);
    const g::CrsEntry wgs84 = entry(4326);

    g::CrsTransform t(registry, &models.store, &wgs84, &heights);
    ASSERT_TRUE(t.valid);
    EXPECT_FALSE(t.built); // a vertical part never takes the EPSG path
    EXPECT_TRUE(t.vertical);
    const std::string attached = t.target->TransformationsText();
    EXPECT_NE(attached.find("2D_to_3D_transformation"), std::string::npos) << attached;
    EXPECT_NE(attached.find("egm96_15.gtx"), std::string::npos) << attached;

    for (const cct_point& p : cct_points("egm96")) {
        double x = p.in[0];
        double y = p.in[1];
        double z = p.in[2];
        t.Transform3D(x, y, z);
        EXPECT_EQ(t.Status(), 0);
        EXPECT_NEAR(z, p.out[2], 1e-3) << p.in[0] << " " << p.in[1];
        EXPECT_NEAR(x, p.in[0], 1e-9);
        EXPECT_NEAR(y, p.in[1], 1e-9);
    }
}

TEST_F(CrsTransformTest, StatusTextsScalesAndTexts)
{
    EXPECT_EQ(g::CrsTransform::StatusText(0), "OK");
    EXPECT_EQ(g::CrsTransform::StatusText(1), "Initialization Failed");
    EXPECT_EQ(g::CrsTransform::StatusText(2), "Out of Grid Bounds");
    EXPECT_EQ(g::CrsTransform::StatusText(3), "Transformation Failed");
    EXPECT_EQ(g::CrsTransform::StatusText(5), "Bad EPSG Input");
    EXPECT_EQ(g::CrsTransform::StatusText(4), "Unknown Error");
    EXPECT_EQ(g::CrsTransform::StatusText(-1), "Unknown Error");
    EXPECT_EQ(g::CrsTransform::GridStatusText(0), "OK");
    EXPECT_EQ(g::CrsTransform::GridStatusText(4), "Unknown Error");
    EXPECT_EQ(g::CrsTransform::GridStatusText(-1), "Unknown Error");
    EXPECT_EQ(g::CrsTransform::GridStatusText(2).rfind("Grid transformations failed", 0), 0u);

    const auto registry = mgrtest::guarded_registry();
    const std::string vdatum =
        "VDATUM[\"Mean Sea Level\",UNIT[\"US survey foot\",0.304800609601219,AUTHORITY[\"EPSG\",\"9003\"]]]";
    const g::CrsEntry feet(registry, mgrtest::projinfo(32631) + "," + vdatum);
    const g::CrsEntry metres = entry(32631);
    g::CrsTransform scale(registry, nullptr, &feet, &metres);
    ASSERT_TRUE(scale.valid);
    EXPECT_NEAR(scale.VerticalScale(), 1.0 / 0.304800609601219, 1e-9);
    double x = 500000.0;
    double y = 5000000.0;
    double z = 100.0;
    scale.Transform3D(x, y, z);
    EXPECT_NEAR(z, 30.4800609601219, 1e-9);

    const g::CrsEntry ed50 = entry(23031);
    g::CrsTransform between(registry, nullptr, &ed50, &metres);
    EXPECT_EQ(between.NonWgs84EndpointWkt(), "");
    const g::CrsEntry wgs84 = entry(4326);
    g::CrsTransform to_pivot(registry, nullptr, &ed50, &wgs84);
    EXPECT_EQ(to_pivot.NonWgs84EndpointWkt(), to_pivot.source->WktText());
    EXPECT_GT(between.DatumRecordCount(), 0);

    // The empty entry defines no coordinates: refused (test_geocentric_crs.cpp).
    const g::CrsEntry empty(registry, "");
    g::CrsTransform with_empty(registry, nullptr, &empty, &ed50);
    EXPECT_FALSE(with_empty.valid);
    EXPECT_EQ(with_empty.Status(), 1);

    // Rebuild and SetOption keep the transform as it was.
    between.Rebuild();
    EXPECT_TRUE(between.valid);
    EXPECT_EQ(between.transformation_code, 1612);
    expect_cct(between, "23031_32631", 1e-3);
    between.SetOption(2);
    EXPECT_EQ(between.option, 2);
    expect_cct(between, "23031_32631", 1e-3);
}

TEST_F(CrsTransformTest, PointEdgeCases)
{
    const auto registry = mgrtest::guarded_registry();
    const g::CrsEntry ed50 = entry(23031);
    const g::CrsEntry wgs84 = entry(32631);
    g::CrsTransform t(registry, nullptr, &ed50, &wgs84);

    // Count 0 and a missing y array change nothing.
    double xs[2] = {500000.0, 420000.0};
    double ys[2] = {5000000.0, 4600000.0};
    t.TransformPoints(0, xs, ys);
    t.TransformPoints(2, xs, nullptr);
    EXPECT_EQ(xs[0], 500000.0);
    t.TransformPoints(2, xs, ys);
    const auto points = cct_points("23031_32631");
    EXPECT_NEAR(xs[1], points[1].out[0], 1e-3);
    EXPECT_NEAR(ys[1], points[1].out[1], 1e-3);

    // A NaN longitude on the EPSG path is refused, the point left.
    const g::CrsEntry geographic = entry(4230);
    const g::CrsEntry wgs84_geographic = entry(4326);
    g::CrsTransform epsg(registry, nullptr, &geographic, &wgs84_geographic);
    ASSERT_TRUE(epsg.built);
    double x = std::nan("");
    double y = 50.0;
    double z = 10.0;
    epsg.Transform3D(x, y, z);
    EXPECT_EQ(epsg.Status(), 3);
    EXPECT_EQ(y, 50.0);
    EXPECT_EQ(z, 10.0);

    // An invalid transform: status 3, the point left.
    const g::CrsEntry broken(registry, "PROJCS[\"x\"]");
    g::CrsTransform invalid(registry, nullptr, &broken, &wgs84);
    EXPECT_FALSE(invalid.valid);
    EXPECT_EQ(invalid.Status(), 1);
    x = 1.0;
    y = 2.0;
    invalid.Transform2D(x, y);
    EXPECT_EQ(invalid.Status(), 3);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
}

// A grid step over a fixture grid (tests/data/make_nodata_ntv2.py): a cell
// with a real shift moves the point by it; a cell whose shifts are the
// no-data value leaves the point to the datum step.
TEST_F(CrsTransformTest, NoDataGridCellsTakeTheDatumStep)
{
    const auto registry = mgrtest::guarded_registry();
    const g::CrsEntry ed50 = entry(4230);
    const g::CrsEntry wgs84 = entry(4326);
    const auto make = [&](const std::string& file) {
        auto t = std::make_unique<g::CrsTransform>(registry, nullptr, &ed50, &wgs84);
        const double factors[3] = {1.0, 1.0, 1.0};
        t->grid_step = std::make_unique<g::grid_position_operation>(
            g::kind::geographic_degrees, g::interpolation_bilinear, g::interpolation_none, "ntv2", factors, 99.0,
            mgrtest::data_path(file), "");
        return t;
    };
    g::CrsTransform datum_only(registry, nullptr, &ed50, &wgs84);
    ASSERT_NE(datum_only.datum_step, nullptr);
    double dx = 3.0;
    double dy = 50.0;
    datum_only.Transform2D(dx, dy);

    auto shifted = make("shifted.gsb");
    double x = 3.0;
    double y = 50.0;
    shifted->Transform2D(x, y);
    EXPECT_EQ(shifted->Status(), 0);
    EXPECT_NEAR(x, 3.0, 1e-9);
    EXPECT_NEAR(y, 50.0 + 1.0 / 3600.0, 1e-9); // cct +proj=hgridshift +grids=shifted.gsb: 50.000277778
    EXPECT_NE(shifted->grid_cell, nullptr);

    auto nodata = make("nodata.gsb");
    x = 3.0;
    y = 50.0;
    nodata->Transform2D(x, y);
    EXPECT_EQ(nodata->Status(), 0);
    EXPECT_DOUBLE_EQ(x, dx);
    EXPECT_DOUBLE_EQ(y, dy);

    // Outside the grid: the datum step as well; option 2 skips the grid.
    x = 10.0;
    y = 45.0;
    shifted->Transform2D(x, y);
    double ox = 10.0;
    double oy = 45.0;
    datum_only.Transform2D(ox, oy);
    EXPECT_DOUBLE_EQ(x, ox);
    EXPECT_DOUBLE_EQ(y, oy);
    shifted->SetOption(2);
    x = 3.0;
    y = 50.0;
    shifted->Transform2D(x, y);
    EXPECT_DOUBLE_EQ(x, dx);
    EXPECT_DOUBLE_EQ(y, dy);
}

TEST_F(CrsTransformTest, AntimeridianAndReferencePoints)
{
    const auto registry = mgrtest::guarded_registry();
    const g::CrsEntry utm60 = entry(32660);
    const g::CrsEntry wgs84 = entry(4326);
    g::CrsTransform t(registry, nullptr, &utm60, &wgs84);
    ASSERT_TRUE(t.valid);
    // Zone 60 reaches over 180 degrees east: 850 km east of its origin.
    EXPECT_TRUE(t.CheckAntimeridian(150000.0, 850000.0, 5000000.0));
    double x = 850000.0;
    double y = 5000000.0;
    t.Transform2D(x, y);
    EXPECT_GT(x, 180.0);
    x = 500000.0;
    y = 5000000.0;
    t.Transform2D(x, y);
    EXPECT_NEAR(x, 177.0, 1e-9);

    // The centre of the two areas' intersection.
    double rx = 0.0;
    double ry = 0.0;
    double rz = 1.0;
    const g::CrsEntry ed50 = entry(23031);
    const g::CrsEntry wgs84_utm = entry(32631);
    g::CrsTransform pair(registry, nullptr, &ed50, &wgs84_utm);
    ASSERT_TRUE(pair.ReferencePoint(rx, ry, rz));
    EXPECT_EQ(rz, 0.0);
    EXPECT_GT(rx, 100000.0); // in the source's own projected metres
    EXPECT_TRUE(pair.TransformReferencePoint());

    // Without areas: the projection's central meridian and origin.
    g::CrsEntry no_area = entry(23031);
    no_area.identification->area_of_use = 0;
    g::CrsTransform from_parameters(registry, nullptr, &no_area, &wgs84_utm);
    ASSERT_TRUE(from_parameters.ReferencePoint(rx, ry, rz));
    EXPECT_NEAR(rx, 500000.0, 1e-3);
    EXPECT_NEAR(ry, 0.0, 1e-3);
}

TEST_F(CrsTransformTest, SetEpochRewritesTheTimeDependentHelmert)
{
    const auto registry = mgrtest::guarded_registry();
    // ED50 with a time-dependent transformation to WGS 84 attached: the
    // parameters of EPSG:7790 between the two.
    const w::wkt_object helmert(mgrtest::transformation_wkt(7790));
    const w::wkt_object* param_mt_7790 = helmert.find("PARAM_MT");
    ASSERT_NE(param_mt_7790, nullptr);
    const std::string attached = "TRANSFORM[\"ED50 to WGS 84 (t)\"," + mgrtest::crs_wkt(4230) + "," +
                                 mgrtest::crs_wkt(4326) + "," + param_mt_7790->to_wkt(false) + "]";
    g::CrsEntry itrf(registry, mgrtest::crs_wkt(4230));
    ASSERT_TRUE(itrf.AttachTransformation(attached)) << itrf.message;
    const g::CrsEntry wgs84 = entry(4326);
    g::CrsTransform t(registry, nullptr, &itrf, &wgs84);
    ASSERT_TRUE(t.valid);
    EXPECT_FALSE(t.built);
    EXPECT_TRUE(t.time_dependent);

    const auto epoch_of = [](const g::CrsEndpoint& e) {
        for (int32_t i = 0; i < e.manager->transformation_count(); ++i)
            if (const auto* m = dynamic_cast<const g::transformation_matrix_epoch*>(
                    e.manager->transformation_at(i)->get_transformation()))
                return m->epoch();
        return -1.0;
    };
    // Its definition names no epoch: without one a point is refused.
    double x = 3.0;
    double y = 50.0;
    t.Transform2D(x, y);
    EXPECT_EQ(t.Status(), 3);
    EXPECT_NE(t.point_message.find("no coordinate epoch"), std::string::npos) << t.point_message;
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 50.0);
    t.SetEpoch(2020.5);
    t.Transform2D(x, y);
    EXPECT_EQ(t.Status(), 0) << t.point_message;
    EXPECT_NE(x, 3.0);
    const w::wkt_object* param_mt = t.source->wkt->find_named("PARAM_MT", "time_dependent_position_vector");
    ASSERT_NE(param_mt, nullptr);
    const w::wkt_object* epoch = param_mt->find_child("PARAMETER", "t_trans");
    ASSERT_NE(epoch, nullptr);
    EXPECT_DOUBLE_EQ(epoch->value_as_double(1), 2020.5);
    EXPECT_DOUBLE_EQ(epoch_of(*t.source), 2020.5);
    // Once more: the parameter is rewritten, not added again.
    const size_t parameters = param_mt->children().size();
    t.SetEpoch(2021.0);
    EXPECT_EQ(t.source->wkt->find_named("PARAM_MT", "time_dependent_position_vector")->children().size(), parameters);
    EXPECT_DOUBLE_EQ(epoch_of(*t.source), 2021.0);
    // A rebuild keeps the epoch the points were given.
    t.Rebuild();
    ASSERT_TRUE(t.valid);
    EXPECT_DOUBLE_EQ(epoch_of(*t.source), 2021.0);
    x = 3.0;
    y = 50.0;
    t.Transform2D(x, y);
    EXPECT_EQ(t.Status(), 0) << t.point_message;
    // The manager's entry is not touched.
    EXPECT_EQ(itrf.wkt->find_named("PARAM_MT", "time_dependent_position_vector")->find_child("PARAMETER", "t"),
              nullptr);

    // Not time-dependent: nothing happens.
    const g::CrsEntry ed50 = entry(23031);
    g::CrsTransform plain(registry, nullptr, &ed50, &wgs84);
    EXPECT_FALSE(plain.time_dependent);
    plain.SetEpoch(2020.0);
    EXPECT_EQ(plain.source->WktText(), ed50.WktText());
}

TEST_F(CrsTransformTest, EightThreadsGetWhatOneGets)
{
    const auto registry = mgrtest::guarded_registry();
    const g::CrsEntry ed50 = entry(23031);
    const g::CrsEntry wgs84 = entry(32631);
    const g::CrsEntry geographic = entry(4230);
    const g::CrsEntry wgs84_geographic = entry(4326);
    g::CrsTransform projected(registry, nullptr, &ed50, &wgs84);
    g::CrsTransform angular(registry, nullptr, &geographic, &wgs84_geographic);

    constexpr int count = 200;
    std::vector<double> px(count), py(count), gx(count), gy(count);
    for (int i = 0; i < count; ++i) {
        px[static_cast<size_t>(i)] = 400000.0 + 1000.0 * i;
        py[static_cast<size_t>(i)] = 4600000.0 + 5000.0 * i;
        gx[static_cast<size_t>(i)] = -2.0 + 0.05 * i;
        gy[static_cast<size_t>(i)] = 40.0 + 0.1 * (i % 50);
    }
    std::vector<double> ex = px, ey = py, fx = gx, fy = gy;
    projected.TransformPoints(count, ex.data(), ey.data());
    angular.TransformPoints(count, fx.data(), fy.data());

    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 5; ++round) {
                std::vector<double> x = k % 2 ? px : gx;
                std::vector<double> y = k % 2 ? py : gy;
                g::CrsTransform& t = k % 2 ? projected : angular;
                t.TransformPoints(count, x.data(), y.data());
                const std::vector<double>& wx = k % 2 ? ex : fx;
                const std::vector<double>& wy = k % 2 ? ey : fy;
                for (int i = 0; i < count; ++i)
                    if (x[static_cast<size_t>(i)] != wx[static_cast<size_t>(i)] ||
                        y[static_cast<size_t>(i)] != wy[static_cast<size_t>(i)])
                        ++mismatches[static_cast<size_t>(k)];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(mismatches[static_cast<size_t>(k)], 0) << "thread " << k;
}

} // namespace

namespace
{

// Two texts that no code identifies (their entries carry no catalogue id)
// are two systems all the same: the transform between them moves points
// (cs2cs +proj=tmerc +lon_0=4.5 +k=1 +x_0=500000 +ellps=WGS84 +to
//  +proj=tmerc +lon_0=5.5 +k=1 +x_0=500000 +ellps=WGS84:
// 500000 5500000 -> 427760.1802 5500480.3384); two such texts of one
// definition leave them as they are.
TEST_F(CrsTransformTest, TextsWithoutACodeAreMovedBetweenAndNotTakenForOneSystem)
{
    auto custom = [](double central_meridian) {
        return R"(PROJCS["Custom TM",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
               R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
               R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",)" +
               std::to_string(central_meridian) +
               R"(],PARAMETER["scale_factor",1],PARAMETER["false_easting",500000],)"
               R"(PARAMETER["false_northing",0],UNIT["metre",1]])";
    };
    const g::CrsEntry west(mgrtest::guarded_registry(), custom(4.5));
    const g::CrsEntry east(mgrtest::guarded_registry(), custom(5.5));
    const g::CrsEntry west_again(mgrtest::guarded_registry(), custom(4.5));
    ASSERT_TRUE(west.ok && east.ok && west_again.ok);
    ASSERT_EQ(west.id, east.id) << "both without a code";
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, &west, &east);
    ASSERT_TRUE(t.valid) << t.message;
    for (bool three_d : {false, true}) {
        double x = 500000.0, y = 5500000.0, z = 0.0;
        if (three_d)
            t.Transform3D(x, y, z);
        else
            t.Transform2D(x, y);
        EXPECT_EQ(t.Status(), 0) << t.point_message;
        EXPECT_NEAR(x, 427760.1802, 1e-3);
        EXPECT_NEAR(y, 5500480.3384, 1e-3);
    }
    g::CrsTransform same(mgrtest::guarded_registry(), nullptr, &west, &west_again);
    ASSERT_TRUE(same.valid) << same.message;
    double x = 500000.0, y = 5500000.0;
    same.Transform2D(x, y);
    EXPECT_EQ(same.Status(), 0);
    EXPECT_EQ(x, 500000.0);
    EXPECT_EQ(y, 5500000.0);
}

} // namespace
