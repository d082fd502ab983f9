/*
 * Tests the coordinate transforms: geographic to geocentric and back, longitude rotation, chains
 * of transforms and the wrapping of longitudes. Geographic points hold longitude and latitude in
 * radians in x and y and the height in metres in z; geocentric points are in metres. The
 * conversions are checked against reference tables from the test data directory, whose rows name
 * an ellipsoid that is looked up by that name. The chains are built from linear transforms that
 * don't commute, so a single number shows the order in which the members ran.
 */
#include "geo2/operations/transform.h"

#include "geo2/objects/datum_ellipsoid.h"
#include "operations_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

using namespace Hvl::geo2;
using Hvl::geo2::testing::linear_transform;

namespace {

constexpr double transform_tol_m = 1e-4;                       // 0.1 mm, the length tolerance of the library
// This is 0.0001 divided by 6371000.
constexpr double transform_tol_rad = 1.5696105811844188e-11;   // 0.1 mm at the mean radius
constexpr double tol_branch_m = 1e-3;                // the 1 mm branches place the point by design
// The reference tables give angles in degrees, the transforms take radians.
constexpr double transform_degree = std::numbers::pi / 180.0;

// The map is built once, on the first call. A name it lacks makes at() throw, so a misspelt
// ellipsoid in a table fails the test instead of being checked against a wrong shape.
ellipsoid shape_named(const std::string& name)
{
    static const std::map<std::string, ellipsoid> shapes = {
        {"wgs84", datum_ellipsoid::wgs_84()},
        {"intl", datum_ellipsoid::international_1924()},
        {"bessel", datum_ellipsoid::bessel_1841()},
        {"clrk80ign", datum_ellipsoid::clarke_1880_ign()},
        {"sphere", ellipsoid(6371000.0, 0.0)},
    };
    return shapes.at(name);
}

// Holds the same point in both forms, so one row can serve the forward and the backward test.
struct cart_row {
    std::string ellipsoid;
    // Read to keep the columns in step and shown when a check fails; no calculation uses it.
    std::string direction;
    vertex3 geographic; // radians, metres
    vertex3 geocentric;
};

// A file that can't be opened gives an empty list, not an error. Callers must therefore check the
// number of rows, or their loops would pass without testing anything.
std::vector<cart_row> read_cart_reference(const char* file = "cart_reference.txt")
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + file);
    std::vector<cart_row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        cart_row r;
        double lon, lat;
        fields >> r.ellipsoid >> r.direction >> lon >> lat >> r.geographic.z >> r.geocentric.x >> r.geocentric.y >>
            r.geocentric.z;
        // Longitude goes to x and latitude to y, as the transforms expect.
        r.geographic.x = lon * transform_degree;
        r.geographic.y = lat * transform_degree;
        rows.push_back(r);
    }
    return rows;
}

// Compares points in metres where the angles can't be compared, as near the poles, where a large
// change of longitude moves the point very little.
double distance(const vertex3& a, const vertex3& b) { return std::sqrt(
    (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

} // namespace

// Against PROJ's cct on five ellipsoids (tests/data/make_cart_reference.py).
TEST(GeographicGeocentric, MatchesProjForwardOnEveryReferencePoint)
{
    const auto rows = read_cart_reference();
    ASSERT_EQ(rows.size(), 10000U);
    for (const auto& r : rows) {
        const geographic_to_geocentric forward(shape_named(r.ellipsoid));
        const vertex3 c = forward.apply(r.geographic);
        ASSERT_NEAR(c.x, r.geocentric.x, transform_tol_m) << r.ellipsoid << " " << r.direction;
        ASSERT_NEAR(c.y, r.geocentric.y, transform_tol_m);
        ASSERT_NEAR(c.z, r.geocentric.z, transform_tol_m);
    }
}

// The height near the polar axis (1 mm < p < 50 m) is what p / cos(phi) - N
// got wrong by up to 2 m; these rows are in the table.
TEST(GeographicGeocentric, MatchesProjBackwardOutsideTheBranchesAndPlacesBranchPointsWithinAMillimetre)
{
    // Both counters are checked at the end, so the test fails if the table stops covering the
    // points close to the axis or those in the branches.
    int near_axis = 0;
    int branches = 0;
    for (const auto& r : read_cart_reference()) {
        const ellipsoid shape = shape_named(r.ellipsoid);
        const geocentric_to_geographic backward(shape);
        const vertex3 g = backward.apply(r.geocentric);
        // The distance from the polar axis.
        const double p = std::hypot(r.geocentric.x, r.geocentric.y);
        if (std::fabs(r.geocentric.z) < 0.001 || p < 0.001) {
            ++branches;
            // The branches return a fixed latitude, which can't match the reference angle. The
            // result is converted forward again instead: a point at Z = 0.0009 comes back at Z =
            // 0, which is 0.9 mm away and within the limit.
            const vertex3 back = geographic_to_geocentric(shape).apply(g);
            ASSERT_LT(distance(back, r.geocentric), tol_branch_m) << r.ellipsoid << " p=" << p;
            continue;
        }
        // Points with p below 0.001 have already left the loop, so this counts the range from 1 mm
        // to 50 m.
        if (p < 50.0)
            ++near_axis;
        // The difference is wrapped so that -pi and pi count as the same meridian: their
        // difference of 2 pi becomes 0.
        ASSERT_NEAR(normalize_longitude_pi(g.x - r.geographic.x), 0.0, transform_tol_rad) << r.ellipsoid << " p=" << p;
        ASSERT_NEAR(g.y, r.geographic.y, transform_tol_rad) << r.ellipsoid << " p=" << p;
        ASSERT_NEAR(g.z, r.geographic.z, transform_tol_m) << r.ellipsoid << " p=" << p;
    }
    EXPECT_GT(near_axis, 1000);
    EXPECT_GT(branches, 1000);
}

// The nearest foot from the centre outwards (tests/data/make_foot_reference.py):
// inside the evolute, where several normals pass through a point, the
// latitude is the nearest one's, on the hemisphere of Z; far out to
// 40 000 km and close to the poles and the equatorial plane the two
// solving steps are enough.
TEST(GeographicGeocentric, MatchesTheNearestFootFromTheCentreToFortyThousandKilometres)
{
    const auto rows = read_cart_reference("foot_reference.txt");
    ASSERT_EQ(rows.size(), 1300U);
    int central = 0;
    for (const auto& r : rows) {
        const geocentric_to_geographic backward(shape_named(r.ellipsoid));
        const vertex3 g = backward.apply(r.geocentric);
        const double p = std::hypot(r.geocentric.x, r.geocentric.y);
        if (std::fabs(r.geocentric.z) < 0.001 || p < 0.001)
            continue; // the fixed answers of the 1 mm branches
        // On WGS 84 the half-axes of the evolute are about 42 700 m and 42 840 m, so a ball of 50
        // km takes it in whole.
        if (std::hypot(p, r.geocentric.z) < 50000.0)
            ++central;
        ASSERT_NEAR(normalize_longitude_pi(g.x - r.geographic.x), 0.0, transform_tol_rad) << r.ellipsoid << " p=" << p;
        // Tighter than the general angle tolerance: 1e-11 radians is about 0.06 mm at the mean
        // radius.
        ASSERT_NEAR(g.y, r.geographic.y, 1e-11) << r.ellipsoid << " p=" << p << " z=" << r.geocentric.z;
        ASSERT_NEAR(g.z, r.geographic.z, transform_tol_m) << r.ellipsoid << " p=" << p << " z=" << r.geocentric.z;
    }
    EXPECT_GT(central, 200);
}

TEST(GeographicGeocentric, BranchesGiveTheirFixedLatitudes)
{
    const ellipsoid wgs = datum_ellipsoid::wgs_84();
    const geocentric_to_geographic backward(wgs);
    // Z is 0.9 mm, just under the limit of 1 mm, so the latitude is exactly 0 and the height is
    // the distance from the axis minus the semi-major axis, 5 m.
    const vertex3 equator = backward.apply({6378137.0 + 5.0, 0.0, 0.0009});
    EXPECT_EQ(equator.y, 0.0);
    EXPECT_DOUBLE_EQ(equator.z, 5.0);
    // The distance from the axis is about 0.00054 m, so the polar branch applies. The longitude is
    // set to 0, the sign of Z chooses the south pole, and the height is |Z| minus the semi-minor
    // axis.
    const vertex3 south = backward.apply({0.0005, 0.0002, -6356800.0});
    EXPECT_EQ(south.x, 0.0);
    EXPECT_EQ(south.y, -std::numbers::pi / 2.0);
    EXPECT_DOUBLE_EQ(south.z, 6356800.0 - wgs.semi_minor_axis());
}

// At and near the centre the polar axis decides, as PROJ's cart does: the
// latitude is +-90 by the sign of Z, 90 for 0 (tests/data/
// make_cart_centre_reference.sh). The longitude on the axis is 0 by design.
TEST(GeographicGeocentric, CentreTakesPolesLatitude)
{
    const geocentric_to_geographic backward(datum_ellipsoid::wgs_84());
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/cart_centre_reference.txt");
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        vertex3 xyz;
        // The longitude is read only to reach the columns after it; the test expects 0 whatever
        // the table says.
        double lon = 0.0, lat = 0.0, h = 0.0;
        fields >> xyz.x >> xyz.y >> xyz.z >> lon >> lat >> h;
        // Prints the row with a failure, since the checks below carry no message of their own.
        SCOPED_TRACE(line);
        const vertex3 g = backward.apply(xyz);
        EXPECT_EQ(g.x, 0.0);
        EXPECT_DOUBLE_EQ(g.y, lat * transform_degree);
        EXPECT_NEAR(g.z, h, 1e-6);
        ++rows;
    }
    // Without this a missing file would pass, as the loop would never run.
    EXPECT_GE(rows, 5);
}

TEST(GeographicGeocentric, NanInputEndsWithNan)
{
    const geocentric_to_geographic backward(datum_ellipsoid::wgs_84());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The call has to return, and the NaN has to reach latitude and height instead of ending as
    // one of the fixed branch answers.
    const vertex3 g = backward.apply({nan, 1000.0, 6000000.0});
    EXPECT_TRUE(std::isnan(g.y));
    EXPECT_TRUE(std::isnan(g.z));
}

TEST(GeographicGeocentric, InversesCloneAndDescribeThemselves)
{
    const geographic_to_geocentric forward(datum_ellipsoid::bessel_1841());
    const auto back = forward.inverse();
    // type() names the concrete class behind the base pointer, so this shows that inverting twice
    // leads back to the first class.
    EXPECT_EQ(back->type(), std::type_index(typeid(geocentric_to_geographic)));
    EXPECT_EQ(back->inverse()->type(), std::type_index(typeid(geographic_to_geocentric)));
    EXPECT_EQ(forward.clone()->type(), forward.type());
    const vertex3 start(0.3, -0.7, 123.0);
    const vertex3 round = back->apply(forward.apply(start));
    EXPECT_NEAR(round.x, start.x, transform_tol_rad);
    EXPECT_NEAR(round.y, start.y, transform_tol_rad);
    EXPECT_NEAR(round.z, start.z, transform_tol_m);

    struct expected {
        // A reference, so the transforms listed in the table must live as long as the table does.
        const transform& t;
        uint16_t from, to;
        int32_t code;
        const char* name;
        const char* tag;
    };
    const identity same;
    const longitude_rotation turn({0.1, 0.0, 0.0});
    // An inverse carries the method code of its forward transform with the sign turned, 9602
    // against -9602, and swaps the two kinds.
    const expected table[] = {
        {same, 0, 0, 0, "", "iden"},
        {forward, 274, 4113, 9602, "Geographic to Geocentric", "gtoc"},
        {*back, 4113, 274, -9602, "Geocentric to Geographic", "ctog"},
        {turn, 274, 274, 9601, "Longitude Rotation", "long"},
    };
    for (const auto& e : table) {
        EXPECT_EQ(e.t.source_kind(), e.from) << e.tag;
        EXPECT_EQ(e.t.target_kind(), e.to) << e.tag;
        EXPECT_EQ(e.t.method_code(), e.code) << e.tag;
        EXPECT_EQ(e.t.method_name(), e.name) << e.tag;
        EXPECT_EQ(e.t.tag(), make_tag(e.tag)) << e.tag;
    }
    // The four characters are packed with the first in the highest byte: i, d, e, n are 0x69,
    // 0x64, 0x65, 0x6E.
    EXPECT_EQ(make_tag("iden"), 0x6964656EU);
    EXPECT_EQ(linear_transform(1, 0).tag(), make_tag("null"));
}

TEST(LongitudeRotation, InverseNegatesTheWholeOffset)
{
    const longitude_rotation turn({0.5, 0.25, -3.0});
    const auto back = turn.inverse();
    // A cast to a reference throws if inverse() returns another class, which fails the test before
    // the offset is read.
    const auto& inverse = dynamic_cast<const longitude_rotation&>(*back);
    EXPECT_EQ(inverse.offset(), vertex3(-0.5, -0.25, 3.0));
    const auto again = inverse.inverse();
    EXPECT_EQ(dynamic_cast<const longitude_rotation&>(*again).offset(), turn.offset());
    const vertex3 v(1.0, 2.0, 3.0);
    // An exact comparison works because these offsets and coordinates are binary fractions and the
    // sums don't round.
    EXPECT_EQ(back->apply(turn.apply(v)), v);
}

namespace {
// Applies x*2+1, then x*10, then x-3 ... so the order of members shows.
const linear_transform a(2.0, 1.0);
const linear_transform b(10.0, 0.0);
const linear_transform c(1.0, -3.0);
const linear_transform d(3.0, 0.0);
const linear_transform e(1.0, 7.0);

// Sends x = 1 through the chain and returns the x that comes out.
double chain_x(const transform& t) { return t.apply({1.0, 0.0, 0.0}).x; }
} // namespace

TEST(Combine, ConstructorsKeepTheGivenOrder)
{
    // Member by member, 1 becomes 3, 30, 27, 81 and 88. With the first two swapped it becomes 10
    // and then 21, so a wrong order can't go unnoticed.
    EXPECT_EQ(chain_x(combine(a)), 3.0);
    EXPECT_EQ(chain_x(combine(a, b)), 30.0);
    EXPECT_EQ(chain_x(combine(a, b, c)), 27.0);
    EXPECT_EQ(chain_x(combine(a, b, c, d)), 81.0);
    EXPECT_EQ(chain_x(combine(a, b, c, d, e)), 88.0);
    EXPECT_EQ(chain_x(combine(b, a)), 21.0);

    // The same chains again, built from clones whose ownership passes to the chain.
    EXPECT_EQ(chain_x(combine(a.clone(), b.clone())), 30.0);
    EXPECT_EQ(chain_x(combine(a.clone(), b.clone(), c.clone())), 27.0);
    EXPECT_EQ(chain_x(combine(a.clone(), b.clone(), c.clone(), d.clone())), 81.0);
    EXPECT_EQ(chain_x(combine(a.clone(), b.clone(), c.clone(), d.clone(), e.clone())), 88.0);

    combine built;
    built.push_back(a);
    built.push_back_owned(b.clone());
    EXPECT_EQ(chain_x(built), 30.0);
    const combine copy(built);
    EXPECT_EQ(chain_x(copy), 30.0);
    // Starts out with a member of its own, so the size of 2 after the assignment shows that the
    // old content was replaced, not added to.
    combine assigned(c);
    assigned = built;
    EXPECT_EQ(assigned.size(), 2U);
    EXPECT_EQ(chain_x(assigned), 30.0);
    EXPECT_NE(assigned.at(0), built.at(0)); // clones, not shared members
}

TEST(Combine, InverseRunsTheInversesLastFirstAndInvertDoesItInPlace)
{
    const combine chain(a, b, c);
    const auto back = chain.inverse();
    // Undoing from the end, 1 + 3 = 4, then 4 / 10 = 0.4, and (0.4 - 1) / 2 = -0.3.
    EXPECT_DOUBLE_EQ(chain_x(*back), ((1.0 + 3.0) / 10.0 - 1.0) / 2.0);
    EXPECT_EQ(chain_x(chain), 27.0); // unchanged
    EXPECT_DOUBLE_EQ(back->apply(chain.apply({1.5, -2.0, 4.0})).y, -2.0);

    combine in_place(a, b, c);
    // Turns the chain itself round, where inverse() above returned a new one and left its source
    // alone.
    in_place.invert();
    EXPECT_DOUBLE_EQ(chain_x(in_place), chain_x(*back));
}

TEST(Combine, ChainEditingInsertsErasesAndClears)
{
    combine chain(a, b);                   // 1 -> 3 -> 30
    // The new member goes in front of the one at the given index, and the chain takes ownership of
    // it.
    chain.insert(1, c.clone());            // a, c, b: 1 -> 3 -> 0 -> 0
    EXPECT_EQ(chain_x(chain), 0.0);
    chain.insert_clone(99, d);             // past the end: appended
    EXPECT_EQ(chain.size(), 4U);
    // Returns the index at which the following member now stands, so a loop can go on from there.
    EXPECT_EQ(chain.erase(1), 1U);         // a, b, d: 1 -> 3 -> 30 -> 90
    EXPECT_EQ(chain_x(chain), 90.0);
    // The index equals the size, so nothing is removed and the index comes back unchanged.
    EXPECT_EQ(chain.erase(3), 3U);         // nothing there
    EXPECT_EQ(chain.size(), 3U);
    // A null member is dropped, which keeps apply from ever meeting one.
    chain.insert(0, nullptr);
    EXPECT_EQ(chain.size(), 3U);
    chain.insert_clone(0, e);              // e, a, b, d: 1 -> 8 -> 17 -> 170 -> 510
    EXPECT_EQ(chain_x(chain), 510.0);
    chain.clear();
    EXPECT_EQ(chain.size(), 0U);
    EXPECT_EQ(chain_x(chain), 1.0);
}

TEST(Combine, KindsComeFromTheEndsAndAnEmptyChainPassesItsInput)
{
    const combine empty;
    // With no members there is no end to take a kind from, so both are 0.
    EXPECT_EQ(empty.source_kind(), 0);
    EXPECT_EQ(empty.target_kind(), 0);
    EXPECT_EQ(empty.apply({1.0, 2.0, 3.0}), vertex3(1.0, 2.0, 3.0));
    EXPECT_EQ(empty.inverse()->apply({1.0, 2.0, 3.0}), vertex3(1.0, 2.0, 3.0));
    EXPECT_EQ(empty.tag(), make_tag("comb"));

    const ellipsoid wgs = datum_ellipsoid::wgs_84();
    const combine chain(longitude_rotation({0.1, 0.0, 0.0}), geographic_to_geocentric(wgs));
    // The source kind comes from the first member and the target kind from the last: the rotation
    // takes 274 and the conversion gives 4113.
    EXPECT_EQ(chain.source_kind(), 274);
    EXPECT_EQ(chain.target_kind(), 4113);
}

TEST(LongitudeNormalisers, WrapOnceAtTheirBounds)
{
    const double pi = std::numbers::pi;
    struct row {
        // A plain function pointer lets the three normalisers share one table.
        double (*f)(double);
        double in, out;
    };
    // The bounds themselves stay, so pi and -pi are both possible results. Past them one full turn
    // is added or taken away: 180.5 - 360 = -179.5. The loose variant allows a small margin, which
    // lies between 5e-9, left as it is, and 2e-8, which is wrapped; the strict one wraps at 5e-9
    // already.
    const row rows[] = {
        {normalize_longitude_pi, 3.2, 3.2 - 2.0 * pi},
        {normalize_longitude_pi, pi, pi},
        {normalize_longitude_pi, -pi, -pi},
        {normalize_longitude_pi, -3.2, -3.2 + 2.0 * pi},
        {normalize_longitude_pi, pi + 5e-9, pi + 5e-9 - 2.0 * pi},
        {normalize_longitude_pi_loose, pi + 5e-9, pi + 5e-9},
        {normalize_longitude_pi_loose, -pi - 5e-9, -pi - 5e-9},
        {normalize_longitude_pi_loose, pi + 2e-8, pi + 2e-8 - 2.0 * pi},
        {normalize_longitude_pi_loose, -pi - 2e-8, -pi - 2e-8 + 2.0 * pi},
        {normalize_longitude_deg, 180.0, 180.0},
        {normalize_longitude_deg, 180.5, -179.5},
        {normalize_longitude_deg, -180.0, -180.0},
        {normalize_longitude_deg, -181.0, 179.0},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(r.f(r.in), r.out) << r.in;
}
