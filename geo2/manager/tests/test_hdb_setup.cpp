// The coordinate manager's units, datums, chart datum and local grid from
// the header records of a project database.
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/tests/hdb_fixture.h"

#include "geo2/grids/transformation_grid.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/projections/engineering_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using hdbtest::header_list;
using hdbtest::manager_of;
using Hvl::geo2::coordinate_manager;
using Hvl::geo2::vertex3;

constexpr double setup_us_foot = 0.304800609601219; // the survey suite's US survey foot

TEST(HdbSetup, UnitsFromTheSurveyUnitRecord)
{
    header_list metres;
    metres.utm31_wgs84();
    const coordinate_manager m = manager_of(metres);
    // 9001 is EPSG's metre, 9102 its degree and 9003 its US survey foot.
    EXPECT_EQ(m.linear_unit().factor(), 1.0);
    EXPECT_EQ(m.linear_unit().authority_code(), 9001);
    EXPECT_EQ(m.angular_unit().authority_code(), 9102); // "degrees" resolved as EPSG's degree
    EXPECT_DOUBLE_EQ(m.angular_unit().factor(), 0.017453292519943295);

    header_list feet;
    feet.survey_unit("US survey foot", setup_us_foot);
    feet.utm31_wgs84();
    const coordinate_manager f = manager_of(feet);
    // The constant has 15 digits and the exact ratio is 1200/3937, so the two are compared within
    // a small tolerance.
    EXPECT_NEAR(f.linear_unit().factor(), 1200.0 / 3937.0, 1e-13);
    EXPECT_EQ(f.linear_unit().authority_code(), 9003);

    // A factor of 0 is no survey unit.
    header_list unset;
    unset.survey_unit("nothing", 0.0);
    unset.utm31_wgs84();
    EXPECT_EQ(manager_of(unset).linear_unit().factor(), 1.0);
}

TEST(HdbSetup, DatumIdsBeyondTheRecordCountAreIgnored)
{
    header_list headers;
    headers.datum(1, "ED50", "International 1924", 6378388.0, 297.0);
    headers.datum(2, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
    // Three records are present, so ids run from 1 to 3 at most, and id 4 is not looked for.
    headers.datum(4, "Tokyo", "Bessel 1841", 6377397.155, 299.1528128);
    const coordinate_manager m = manager_of(headers, false);
    ASSERT_EQ(m.datum_count(), 2);
    EXPECT_EQ(m.datum_name(0), "ED50");
    EXPECT_EQ(m.datum_name(1), "WGS 84");
    EXPECT_EQ(m.find_datum_index("Tokyo"), -1);
    // The first datum of the list becomes the current one.
    EXPECT_EQ(m.current_datum_name(), "ED50");
}

// Four records with the ids 1, 3, 4 and 5. Ids 3 and 4 lie within the record count, yet reading
// stops at the missing 2, so only ED50 is kept.
TEST(HdbSetup, GapInTheIdsEndsTheDatumList)
{
    header_list headers;
    headers.datum(1, "ED50", "International 1924", 6378388.0, 297.0);
    headers.datum(3, "Tokyo", "Bessel 1841", 6377397.155, 299.1528128);
    headers.datum(4, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
    headers.datum(5, "NAD27", "Clarke 1866", 6378206.4, 294.9786982);
    const coordinate_manager m = manager_of(headers, false);
    ASSERT_EQ(m.datum_count(), 1);
    EXPECT_EQ(m.datum_name(0), "ED50");
}

TEST(HdbSetup, EllipsoidAxisAndShape)
{
    header_list headers;
    headers.survey_unit("US survey foot", setup_us_foot);
    // The axis stored in US survey feet under a factor of 1.0.
    headers.datum(1, "NAD27", "Clarke 1866", 6378206.4 / setup_us_foot, 294.9786982);
    // The axes of this datum and the next are in metres although the survey unit is the foot and
    // their factor is 1.0 as well. Only the axis of NAD27, about 20925832 as stored, is taken as
    // survey feet.
    headers.datum(2, "Sphere", "Sphere", 6371000.0, 0.0);
    // An inverse flattening of 400 is expected to give a sphere, just as 0 does, with the axis
    // kept.
    headers.datum(3, "Round", "Round", 6371000.0, 400.0);
    // Stored as about 20926470 international feet. The factor 0.3048 in the record itself takes
    // precedence over the survey unit.
    headers.datum(4, "Feet", "International 1924", 6378388.0 / 0.3048, 297.0, 0.3048);
    const coordinate_manager m = manager_of(headers, false);
    ASSERT_EQ(m.datum_count(), 4);
    const auto& clarke = m.datum_at(0)->ellipsoid();
    EXPECT_NEAR(clarke.semi_major_axis(), 6378206.4, 1e-6);
    EXPECT_NEAR(clarke.unit().factor(), setup_us_foot, 1e-12);
    EXPECT_NEAR(clarke.inverse_flattening(), 294.9786982, 1e-7);
    EXPECT_EQ(clarke.name(), "Clarke 1866");
    EXPECT_TRUE(m.datum_at(1)->ellipsoid().is_sphere());
    EXPECT_TRUE(m.datum_at(2)->ellipsoid().is_sphere());
    EXPECT_DOUBLE_EQ(m.datum_at(2)->ellipsoid().semi_major_axis(), 6371000.0);
    // An axis in its own unit, which is not the survey unit.
    const auto& feet = m.datum_at(3)->ellipsoid();
    EXPECT_NEAR(feet.semi_major_axis(), 6378388.0, 1e-6);
    EXPECT_EQ(feet.unit().factor(), 0.3048);
}

TEST(HdbSetup, PrimeMeridianOfKind8900)
{
    header_list headers;
    // The last two numbers are the meridian's EPSG code, 8903 for Paris and 8901 for Greenwich,
    // and the record kind 8900 that makes the first one a meridian.
    headers.datum(1, "NTF", "Clarke 1880 (IGN)", 6378249.2, 293.4660213, 1.0, 8903, 8900);
    headers.datum(2, "RGF93", "GRS 1980", 6378137.0, 298.257222101, 1.0, 8901, 8900);
    headers.datum(3, "Old (PARIS)", "Clarke 1880 (IGN)", 6378249.2, 293.4660213, 1.0, 8903, 8900);
    const coordinate_manager m = manager_of(headers, false);
    ASSERT_EQ(m.datum_count(), 3);
    const auto& paris = m.datum_at(0)->meridian();
    EXPECT_EQ(paris.name(), "Paris");
    // The longitude is held in radians: 2.33722917 degrees is about 0.0407923.
    EXPECT_NEAR(paris.longitude(), 2.33722917 * 0.017453292519943295, 1e-9);
    EXPECT_EQ(m.datum_name(0), "NTF (Paris)");
    // Greenwich adds nothing; a name that holds the meridian keeps it.
    EXPECT_EQ(m.datum_name(1), "RGF93");
    EXPECT_EQ(m.datum_at(1)->meridian().longitude(), 0.0);
    // The search for the meridian's name ignores case, so "(PARIS)" is enough to keep " (Paris)"
    // from being added.
    EXPECT_EQ(m.datum_name(2), "Old (PARIS)");
}

TEST(HdbSetup, HarnDatumWithItsNadconCompanion)
{
    // Model 42 uses method 9613, EPSG's code for NADCON. It must stay installed until the second
    // header list below has been read.
    const hdbtest::shift_models_installed models({hdbtest::shift_model(42, "wohpgn", 9613)});
    header_list headers;
    // Kind 3 given by the record, and taken from the model's method.
    headers.datum(1, "NAD83", "GRS 1980", 6378137.0, 298.257222101, 1.0, 42, 3);
    const coordinate_manager m = manager_of(headers, false);
    // One datum record yields at least three datums: the HARN datum, the NAD83 it is based on, and
    // WGS 84.
    ASSERT_GE(m.datum_count(), 3);
    EXPECT_EQ(m.datum_name(0), "NAD83 (HARN)");
    EXPECT_EQ(m.current_datum_name(), "NAD83 (HARN)");
    const int32_t base = m.find_datum_index("NAD83");
    // Index 0 is the HARN datum made from the record, so the base datum must come after it; a name
    // not found would give -1.
    ASSERT_GE(base, 1);
    EXPECT_EQ(m.datum_at(base)->status(), Hvl::geo2::status_built_in);
    // The direction matters: the grid leads from the base datum to the HARN datum.
    const auto* nadcon = m.find_transformation("NAD83", "NAD83 (HARN)");
    ASSERT_NE(nadcon, nullptr);
    const auto* grid = dynamic_cast<const Hvl::geo2::transformation_grid*>(nadcon->get_transformation());
    ASSERT_NE(grid, nullptr);
    // The maker's id of the shift model: it has a file.
    EXPECT_EQ(nadcon->get_authority().name(), "HVL");
    EXPECT_EQ(nadcon->get_authority().code(), 42);
    // WGS 84 joined to the base datum by a null transformation.
    ASSERT_NE(m.wgs84_datum(), nullptr);
    EXPECT_NE(m.find_transformation(m.wgs84_datum()->name(), "NAD83"), nullptr);

    header_list from_model;
    // The kind is 0 here, so it has to be derived from the method of model 42.
    from_model.datum(1, "NAD83", "GRS 1980", 6378137.0, 298.257222101, 1.0, 42, 0);
    const coordinate_manager n = manager_of(from_model, false);
    EXPECT_EQ(n.datum_name(0), "NAD83 (HARN)");
    EXPECT_NE(n.find_transformation("NAD83", "NAD83 (HARN)"), nullptr);

    // A model id without description: kind -1, no HARN datum.
    header_list undescribed;
    // Model 77 is not installed. The datum then keeps its plain name and gains no companion.
    undescribed.datum(1, "NAD83", "GRS 1980", 6378137.0, 298.257222101, 1.0, 77, 0);
    const coordinate_manager u = manager_of(undescribed, false);
    ASSERT_EQ(u.datum_count(), 1);
    EXPECT_EQ(u.datum_name(0), "NAD83");
}

TEST(HdbSetup, WarnsOfEmptyModelStores)
{
    header_list headers;
    headers.utm31_wgs84();
    // Both stores are shared by the whole process, so an earlier test may have filled them; they
    // are emptied before the capture starts.
    Hvl::geo2::predefined::shift_wkt_cache_instance()->clear();
    Hvl::geo2::predefined::geoid_wkt_cache_instance()->clear();
    testing::internal::CaptureStderr();
    (void)manager_of(headers);
    const std::string text = testing::internal::GetCapturedStderr();
    // The full text is compared, which fixes the order of the two warnings and rules out any other
    // output on stderr.
    EXPECT_EQ(text, "Hvl::geo2::db::init: Encountered empty shift_model_list object.\n"
                    "Hvl::geo2::db::init: Encountered empty geoid_model_list object.\n");
}

// The record is 16 zero bytes followed by the height model. The datum index counts from 0, unlike
// the ids of the datum records.
std::vector<uint8_t> chart_datum_data(int32_t geoid_id, int32_t level_id, double offset, int32_t datum_index = 0)
{
    std::vector<uint8_t> d(16 + sizeof(sHeightModelRecord), 0);
    sHeightModelRecord h{};
    h.nCode = datum_index;
    h.nGeoidId = geoid_id;
    h.nLevelId = level_id;
    h.dValue = offset;
    hdbtest::put(d, 16, h);
    return d;
}

TEST(HdbSetup, ChartDatumVerticalRecord)
{
    header_list none;
    none.utm31_wgs84();
    // Same geoid id as in the next case but level id 0, which gives no vertical record at all.
    none.add(228, chart_datum_data(1, 0, 0.0));
    EXPECT_EQ(manager_of(none).vertical_record_count(), 0);

    header_list offset;
    offset.survey_unit("foot", 0.3048);
    offset.utm31_wgs84();
    offset.add(228, chart_datum_data(1, 1000, 10.0));
    const coordinate_manager m = manager_of(offset);
    ASSERT_EQ(m.vertical_record_count(), 1);
    const auto* models = m.vertical_models(0);
    ASSERT_NE(models, nullptr);
    ASSERT_EQ(models->size(), 1u);
    const auto* fixed = dynamic_cast<const Hvl::geo2::fixed_vertical_offset*>(models->front().get());
    ASSERT_NE(fixed, nullptr);
    // Ten feet.
    EXPECT_NEAR(fixed->offset(), 3.048, 1e-12);
    // A datum index of no datum adds nothing.
    header_list nowhere;
    nowhere.utm31_wgs84();
    nowhere.add(228, chart_datum_data(1, 1000, 10.0, 5));
    EXPECT_EQ(manager_of(nowhere).vertical_record_count(), 0);
}

// A catalogue geoid model of the store: its description's parameters
// become the datum's geoid model, on the ellipsoid its datum code names.
TEST(HdbSetup, ChartDatumGeoidModelFromTheStore)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/../../../registry/data/Geoid/EGM96_World.wkt");
    // Stream buffer iterators keep blanks and line ends, so the description arrives unchanged.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file not found gives an empty text. Stopping here, before the loader is replaced, leaves
    // the shared store untouched.
    ASSERT_FALSE(text.empty());
    auto* cache = Hvl::geo2::predefined::geoid_wkt_cache_instance();
    // The loader holds its own copy of the text, and the one it replaces is kept so that it can be
    // put back.
    const auto previous = cache->set_loader(
        [text] { return Hvl::geo2::predefined::geoid_model_list{std::make_shared<Hvl::geo2::wkt::geoid_model_info>(text)}; });
    // Emptied first, so that models loaded earlier do not stand in for the one from the new
    // loader.
    cache->clear();
    cache->ensure_loaded();

    header_list h;
    h.datum(1, "ED50", "International 1924", 6378388.0, 297.0);
    h.datum(2, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
    h.shift(1, 2, -87.0, -98.0, -121.0);
    auto record = chart_datum_data(501, 1000, 0.0);
    const int32_t wgs84_code = -2; // the model's datum: WGS 84
    // Overwrites the second field of the height record, behind the 16 leading bytes and the four
    // of the datum index, since chart_datum_data has no argument for it.
    std::memcpy(record.data() + 16 + 4, &wgs84_code, sizeof wgs84_code);
    h.add(228, record);
    const coordinate_manager m = manager_of(h, false);

    // Restored before the first assertion on the result: a fatal one would leave the test and the
    // replaced loader would stay in place for the tests that follow.
    cache->set_loader(previous);
    cache->clear();

    const auto* models = m.vertical_models(0);
    ASSERT_NE(models, nullptr);
    ASSERT_EQ(models->size(), 1u);
    const auto* model = dynamic_cast<const Hvl::geo2::geoid_model*>(models->front().get());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->get_geoid(), nullptr);
    EXPECT_EQ(model->model_kind(), Hvl::geo2::model_kind::geoid_height);
    EXPECT_EQ(model->model_id(), 501);
    EXPECT_EQ(model->geoid_model_file(), "egm96_15.gtx");
    // The vertical record belongs to ED50, at index 0, but the model's heights refer to WGS 84, so
    // the International 1924 ellipsoid must not appear here.
    EXPECT_EQ(model->ellipsoid().name(), "WGS 84");
    EXPECT_EQ(model->get_geoid()->ellipsoid().name(), "WGS 84");
    EXPECT_FALSE(m.component_name(Hvl::geo2::selector_vertical_record, false).empty());
}

// Bytes 80 to 127 take the six local values and bytes 128 to 175 the six grid values, which fills
// the 176 bytes exactly. Their meaning depends on the kind: for 1001 slots 3 and 4 are rotation
// and scale, for 1002 they are the second point.
std::vector<uint8_t> local_grid_data(int32_t kind, const std::string& name, const double first[6],
                                     const double second[6])
{
    std::vector<uint8_t> d(176, 0);
    hdbtest::put(d, 0, kind);
    hdbtest::put(d, 8, 1.0);
    hdbtest::put_text(d, 16, name);
    for (int i = 0; i < 6; ++i) {
        hdbtest::put(d, 80 + 8 * static_cast<size_t>(i), first[i]);
        hdbtest::put(d, 128 + 8 * static_cast<size_t>(i), second[i]);
    }
    return d;
}

TEST(HdbSetup, LocalGridByOnePoint)
{
    header_list headers;
    headers.utm31_wgs84();
    // Local (100, 200) is grid (500000, 5700000); all scales 0 give 1.
    const double local[6] = {100.0, 200.0, 0.0, 0.0, 0.0, 0.0};
    const double global[6] = {500000.0, 5700000.0, 0.0, 0.0, 0.0, 0.0};
    // The blanks around the name are deliberate: it is expected back trimmed.
    headers.add(236, local_grid_data(1001, " Site grid ", local, global));
    const coordinate_manager m = manager_of(headers);
    const auto* grid = m.engineering_operation();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(m.engineering_datum()->name(), "Site grid");
    EXPECT_EQ(m.component_name(Hvl::geo2::selector_engineering_datum, false), "Site grid");
    EXPECT_EQ(grid->method_authority().name(), "EPSG");
    // 9621 is EPSG's similarity transformation.
    EXPECT_EQ(grid->method_authority().code(), 9621);
    const vertex3 origin = grid->apply(vertex3(500000.0, 5700000.0, 0.0));
    EXPECT_NEAR(origin.x, 100.0, 1e-9);
    EXPECT_NEAR(origin.y, 200.0, 1e-9);
    // Ten metres east of the common point moves the local x by ten, which shows a scale of 1 and
    // no rotation.
    const vertex3 east = grid->apply(vertex3(500010.0, 5700000.0, 0.0));
    EXPECT_NEAR(east.x, 110.0, 1e-9);
    EXPECT_NEAR(east.y, 200.0, 1e-9);

    // A local axis turned by 90 degrees at scale 2.
    header_list turned;
    turned.utm31_wgs84();
    // Rotation 90 in slot 3 and scale 2 in slot 4.
    const double local2[6] = {100.0, 200.0, 0.0, 90.0, 2.0, 0.0};
    turned.add(236, local_grid_data(1001, "Turned", local2, global));
    const coordinate_manager t = manager_of(turned);
    const vertex3 moved = t.engineering_operation()->apply(vertex3(500010.0, 5700000.0, 0.0));
    // Ten metres of grid are twenty local units, along the turned axis.
    EXPECT_NEAR(std::hypot(moved.x - 100.0, moved.y - 200.0), 20.0, 1e-6);
    // The whole displacement of 20 lies along y, so x has not moved. The absolute value leaves the
    // sense of the rotation open.
    EXPECT_NEAR(std::fabs(moved.y - 200.0), 20.0, 1e-6);
}

TEST(HdbSetup, LocalGridByTwoPoints)
{
    header_list headers;
    headers.utm31_wgs84();
    // Local points (0, 0) and (0, 100) are grid (500000, 5700000) and
    // (500100, 5700000): the local y axis points east.
    const double local[6] = {0.0, 0.0, 0.0, 0.0, 100.0, 0.0};
    // Both pairs of points are 100 m apart, so the scale is 1 and only the rotation is in
    // question.
    const double global[6] = {500000.0, 5700000.0, 0.0, 500100.0, 5700000.0, 0.0};
    headers.add(236, local_grid_data(1002, "Pair", local, global));
    const coordinate_manager m = manager_of(headers);
    ASSERT_NE(m.engineering_operation(), nullptr);
    // Halfway between the two points, 50 m east of the first, which is 50 along the local y axis.
    const vertex3 mid = m.engineering_operation()->apply(vertex3(500050.0, 5700000.0, 0.0));
    EXPECT_NEAR(mid.x, 0.0, 1e-6);
    EXPECT_NEAR(mid.y, 50.0, 1e-6);

    header_list other;
    other.utm31_wgs84();
    // The same coordinates under kind 1003 give no local grid, so the kind alone decides.
    other.add(236, local_grid_data(1003, "Other", local, global));
    EXPECT_EQ(manager_of(other).engineering_operation(), nullptr);
}

} // namespace
