#include "geo2/operations/geodetic_datum.h"

#include "geo2/operations/datum_operations.h"
#include "operations_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <sstream>

using namespace Hvl::geo2;
using Hvl::geo2::testing::linear_transform;

namespace {
constexpr double tol_m = 1e-4;                      // 0.1 mm
constexpr double tol_rad = 1.5696105811844188e-11;  // 0.1 mm at the mean radius
constexpr double degree = std::numbers::pi / 180.0;
} // namespace

TEST(GeodeticDatum, BuiltInDatumsCarryBothIdentities)
{
    const geodetic_datum wgs = geodetic_datum::wgs_84();
    EXPECT_EQ(wgs.name(), "WGS 84");
    EXPECT_EQ(wgs.authority_name(), "EPSG");
    EXPECT_EQ(wgs.authority_code(), 4326);
    EXPECT_EQ(wgs.reference().name(), "World Geodetic System 1984");
    EXPECT_EQ(wgs.reference().authority_code(), 6326);
    const geodetic_datum grs = geodetic_datum::grs_1980();
    EXPECT_EQ(grs.name(), "GRS 1980");
    EXPECT_EQ(grs.authority_code(), 4019);
    EXPECT_EQ(grs.reference().name(), "Geodetic Reference System 1980");
    EXPECT_EQ(grs.reference().authority_code(), 6019);
    EXPECT_EQ(grs.unit().name(), "degree");

    const geodetic_datum fresh;
    EXPECT_EQ(fresh.name(), "WGS 84");
    EXPECT_EQ(fresh.reference().name(), "WGS 84");
    EXPECT_EQ(fresh.authority_code(), -1);
    EXPECT_TRUE(fresh.meridian().is_greenwich(unit_zero));
    EXPECT_EQ(default_geodetic_datum().name(), "WGS 84");
    EXPECT_TRUE(default_geodetic_datum().is_equal(wgs));
    EXPECT_EQ(&default_geodetic_datum(), &default_geodetic_datum());

    datum_item item("x");
    item.set_authority("EPSG", "not a number");
    EXPECT_EQ(item.reference().authority_code(), -1);
    EXPECT_EQ(wgs.operation_type(), operation_type::geodetic_datum);
}

TEST(GeodeticDatum, SimilarityModes)
{
    const geodetic_datum wgs = geodetic_datum::wgs_84();
    const geodetic_datum grs = geodetic_datum::grs_1980();
    EXPECT_FALSE(wgs.is_equal(grs));
    geodetic_datum etrs("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    geodetic_datum itrf("ITRF2008", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    geodetic_datum ntf("NTF (Paris)", datum_ellipsoid::clarke_1880_ign(), datum_meridian::paris());
    geodetic_datum ntf_greenwich("NTF", datum_ellipsoid::clarke_1880_ign(), datum_meridian::greenwich());

    struct row {
        const char* legend;
        bool result;
        bool expected;
    };
    const row rows[] = {
        {"GRS 1980 is WGS 84-like by axes", grs.is_wgs84(2, 0.001), true},
        {"but its ellipsoid name lacks WGS", grs.is_wgs84(1, 0.001), false},
        {"mode 3 needs both", grs.is_wgs84(3, 0.001), false},
        {"mode 0 is is_equal", grs.is_wgs84(0, 1.0), false},
        {"ETRS89 has the GRS 80 ellipsoid", etrs.is_grs80(1, 0.001), true},
        {"ETRS89 is no ITRF", etrs.is_itrf(1, 0.001), false},
        {"ITRF2008 in mode 4", itrf.is_itrf(4, 0.001), true},
        {"Paris datum like in mode 3", ntf.is_like({"Clarke", "1880"}, ntf_greenwich, 3, 0.001), true},
        {"Paris datum never like in mode 4", ntf.is_like({"Clarke", "1880"}, ntf_greenwich, 4, 0.001), false},
        {"Greenwich datum like in mode 4", ntf_greenwich.is_like({"Clarke", "1880"}, ntf, 4, 0.001), true},
        {"mode 0 sees the meridian", ntf.is_like({}, ntf_greenwich, 0, 0.001), false},
        {"name test on the datum name", ntf.is_like_name("ntf", ntf_greenwich, 1, 0.0), true},
        {"axes beyond the tolerance", wgs.is_like_name("WGS", grs, 3, 0.00001), false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.result, r.expected) << r.legend;
}

TEST(GeodeticDatum, CopyStartsWithoutCacheAssignmentClonesIt)
{
    geodetic_datum wgs = geodetic_datum::wgs_84();
    wgs.set_extra_operation(std::make_unique<null_transformation_operation>(4113));
    operation* built = wgs.get_operation();
    EXPECT_EQ(wgs.get_operation(), built);
    EXPECT_NE(wgs.create_operation().get(), built);

    const geodetic_datum copy(wgs);
    EXPECT_EQ(copy.cached_operation(), nullptr);
    EXPECT_NE(copy.extra_operation(), nullptr);
    EXPECT_NE(copy.extra_operation(), wgs.extra_operation());
    EXPECT_EQ(copy.authority_code(), 4326);

    geodetic_datum assigned("other", datum_ellipsoid::bessel_1841(), datum_meridian::paris());
    assigned = wgs;
    ASSERT_NE(assigned.cached_operation(), nullptr);
    EXPECT_NE(assigned.cached_operation(), built);
    EXPECT_EQ(assigned.cached_operation()->name(), "WGS 84");
    EXPECT_EQ(assigned.name(), "WGS 84");
    EXPECT_EQ(assigned.reference().authority_code(), 6326);
    EXPECT_TRUE(assigned.is_equal(wgs));
    assigned.clear_extra_operation();
    EXPECT_EQ(assigned.extra_operation(), nullptr);

    // Builder: once built, rebuilt only when cached, reset empties.
    geodetic_datum fresh;
    EXPECT_EQ(fresh.rebuild_operation(), nullptr);
    EXPECT_EQ(fresh.cached_operation(), nullptr);
    EXPECT_NE(fresh.get_operation(), nullptr);
    EXPECT_NE(fresh.rebuild_operation(), nullptr);
    fresh.reset_operation();
    EXPECT_EQ(fresh.cached_operation(), nullptr);
}

TEST(GeodeticDatumOperation, GreenwichDatumIsGeographicToGeocentric)
{
    const geodetic_datum wgs = geodetic_datum::wgs_84();
    geodetic_datum_operation op(wgs);
    EXPECT_FALSE(op.has_meridian());
    EXPECT_EQ(op.source_end().name(), "WGS 84");
    EXPECT_EQ(op.target_end().kind(), kind::geocentric_metres);
    const vertex3 v(0.3, 0.9, 250.0);
    const position_item* r = op.forward(position_item("WGS 84", kind::geographic_radians, v));
    EXPECT_EQ(r->value(), geographic_to_geocentric(datum_ellipsoid::wgs_84()).apply(v));
    EXPECT_TRUE(r->is_valid());
}

// Against cct on Clarke 1880 (IGN) at the Greenwich longitude lambda + m
// (tests/data/make_paris_reference.sh).
TEST(GeodeticDatumOperation, ParisMeridianDatumMatchesProj)
{
    const geodetic_datum ntf("NTF (Paris)", datum_ellipsoid::clarke_1880_ign(), datum_meridian::paris());
    auto op = ntf.create_operation();
    EXPECT_TRUE(static_cast<geodetic_datum_operation&>(*op).has_meridian());
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/paris_reference.txt");
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        double lon, lat, h, x, y, z;
        fields >> lon >> lat >> h >> x >> y >> z;
        const vertex3 g(lon * degree, lat * degree, h);
        const position_item* c = op->forward(position_item("NTF (Paris)", kind::geographic_radians, g));
        EXPECT_NEAR(c->value().x, x, tol_m) << line;
        EXPECT_NEAR(c->value().y, y, tol_m) << line;
        EXPECT_NEAR(c->value().z, z, tol_m) << line;
        const position_item* back =
            op->backward(position_item("NTF (Paris)", kind::geocentric_metres, {x, y, z}));
        EXPECT_NEAR(back->value().x, g.x, tol_rad) << line;
        EXPECT_NEAR(back->value().y, g.y, tol_rad) << line;
        EXPECT_NEAR(back->value().z, g.z, tol_m) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 6);
}

TEST(GeodeticDatumOperation, InputOfAnotherDatumIsFlagged)
{
    geodetic_datum_operation op(geodetic_datum::wgs_84());
    const position_item other("ED50", kind::geographic_radians, {0.1, 0.2, 0.0});
    const position_item* r = op.forward(other);
    EXPECT_EQ(r->value(), other.value());
    EXPECT_FALSE(r->is_valid());
    EXPECT_EQ(r->state() & state::invalid_input, state::invalid_input);
    EXPECT_EQ(r->state() & state::no_value_marks, 0); // not read as a grid miss
    const position_item* s = op.backward(position_item("ED50", kind::geocentric_metres, {1.0, 2.0, 3.0}));
    EXPECT_FALSE(s->is_valid());
    EXPECT_EQ(op.invalid_input_policy().message(),
              "Invalid Input in operation: operation_geodetic_datum, input: "
              "(1.000000000000000,2.000000000000000,3.000000000000000), expected: "
              "(0.100000000000000,0.200000000000000,0.000000000000000)");
    EXPECT_FALSE(op.has_any_value());
}

TEST(EngineeringDatumOperation, TransformsAndFollowsTheInputKinds)
{
    const linear_transform grid(2.0, 10.0);
    engineering_datum_operation op(&grid);
    op.set_codes(4);
    const position_item projected("", 4, kind::projected_metres, {1.0, 2.0, 3.0});
    position_item* r = op.forward(projected);
    EXPECT_EQ(r->value(), vertex3(12.0, 14.0, 16.0));
    // The engineering bit goes on top of the input's kind.
    EXPECT_EQ(r->kind(), kind::projected_metres | kind::engineering);
    EXPECT_EQ(op.source_end().kind(), kind::projected_metres);
    const position_item engineering("", 4, kind::engineering_metres, {12.0, 14.0, 16.0});
    EXPECT_EQ(op.backward(engineering)->value(), vertex3(1.0, 2.0, 3.0));

    // Kind 4120 in forward is not projected: the invalid-input policy decides.
    position_item* rejected = op.forward(engineering);
    EXPECT_FALSE(rejected->is_valid());
    EXPECT_EQ(rejected->value(), engineering.value());
    EXPECT_EQ(op.target_end().kind(), kind::engineering_metres);

    // Feet in: the end kinds follow the input.
    const position_item feet("", 4, 0x2014, {1.0, 1.0, 1.0});
    op.forward(feet);
    EXPECT_EQ(op.source_end().kind(), 0x2014);
    EXPECT_EQ(op.target_end().kind(), 0x201C);

    const auto copy = op.clone();
    EXPECT_EQ(copy->forward(projected)->value(), vertex3(12.0, 14.0, 16.0));
    op.set_transform(op.forward_transform()); // the held one: nothing
    EXPECT_NE(op.forward_transform(), nullptr);
    op.release();
    EXPECT_EQ(op.forward_transform(), nullptr);

    engineering_datum_operation plain(nullptr);
    const position_item* passed = plain.forward(position_item("", kind::geocentric_metres, {5.0, 6.0, 7.0}));
    EXPECT_EQ(passed->value(), vertex3(5.0, 6.0, 7.0));
    EXPECT_EQ(passed->kind(), kind::geocentric_metres | kind::engineering);
    EXPECT_EQ(plain.backward(position_item("", 0x101C, {1.0, 1.0, 1.0}))->kind(), kind::projected_metres);
    EXPECT_EQ(plain.target_end().kind(), 0x101C);
}
