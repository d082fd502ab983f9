/*
 * Checks how a coordinate manager finds the datum that serves as its WGS 84 reference, which
 * transformation it gives from the current datum to WGS 84, and how it sets UTM zones. Each test
 * builds its managers in memory from datums and parameters written here. Datums are numbered from
 * 0 in the order they are added, and the expected indices rest on that order. Where links between
 * datums matter, they are added before prepare_operations, which completes the records and builds
 * the chains that the later queries read.
 */
#include "geo2/manager/coordinate_manager.h"

#include "geo2/operations/helmert_transformation.h"
#include "geo2/projections/map_projection.h"

#include <gtest/gtest.h>

namespace {

using Hvl::geo2::coordinate_manager;
using Hvl::geo2::datum_ellipsoid;
using Hvl::geo2::datum_meridian;
using Hvl::geo2::geodetic_datum;
using Hvl::geo2::unit_of_measure;

geodetic_datum reference_datum(const std::string& name, const std::string& ellipsoid, double a, double rf)
{
    return geodetic_datum(name, datum_ellipsoid(ellipsoid, a, rf), datum_meridian());
}

geodetic_datum reference_ed50() { return reference_datum("ED50", "International 1924", 6378388.0, 297.0); }
// GRS 1980 has the semi-major axis of the WGS 84 ellipsoid and differs only slightly in inverse
// flattening, 298.257222101 against 298.257223563, so these records count as near to WGS 84
// without being it.
geodetic_datum on_grs80(const std::string& name) { return reference_datum(name, "GRS 1980", 6378137.0, 298.257222101); }

// Metres, arcseconds and parts per million. Each call makes a new object, so a test can invert one
// and keep another as the expected value.
Hvl::geo2::transformation_matrix epsg_1311()
{
    return Hvl::geo2::transformation_matrix(-89.5, -93.8, -123.1, 0.0, 0.0, -0.156, 1.2, unit_of_measure::meter(),
                                            unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
}

// ED50 is 0 and ETRS89 is 1. No record is WGS 84, so preparing appends a built-in one as 2 and
// ties it to ETRS89 with an identity. The reference index stays on the user's record, 1, while the
// WGS 84 index is 2.
TEST(CoordinateManagerReference, Grs80RecordPickedAndWgs84Added)
{
    coordinate_manager m;
    m.add_and_select_datum(reference_ed50());
    m.add_datum(on_grs80("ETRS89"));
    m.prepare_operations();
    ASSERT_EQ(m.datum_count(), 3);
    EXPECT_EQ(m.wgs84_index(), 2);
    const geodetic_datum* added = m.datum_at(2);
    EXPECT_EQ(added->name(), "WGS 84");
    EXPECT_TRUE(added->is_built_in());
    const auto* link = m.find_transformation("WGS 84", "ETRS89");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->get_transformation(), nullptr);
    EXPECT_TRUE(link->get_transformation()->is_identity());
    EXPECT_EQ(link->get_transformation()->status(), Hvl::geo2::status_built_in);
    EXPECT_EQ(m.reference_kind(), 33);
    EXPECT_EQ(m.reference_index(), 1);
}

TEST(CoordinateManagerReference, YearPickAndItsFallbacks)
{
    struct year_case {
        const char* first;
        const char* second;
        int year;
        int32_t picked;
    };
    // The nearest year wins. For 2026 the distances are 18 and 12, so index 1; for 2009 they are 1
    // and 5, so index 0; for 2011 both are 3, so -1. "08" and "99" have to be read as years: taken
    // as plain numbers, 99 would be nearer to 2007 and index 1 would win.
    const year_case cases[] = {
        {"ITRS 2008", "ITRS 2014", 2026, 1},
        {"ITRS 2008", "ITRS 2014", 2009, 0},
        {"ITRS 2008", "ITRS 2014", 2011, -1},   // equal distances
        {"ITRS 2008", "ITRS", 2026, -1},         // a name without a number
        {"ITRS 08", "ITRS 99", 2007, 0},         // two-digit years
    };
    for (const auto& c : cases) {
        coordinate_manager m;
        m.add_datum(on_grs80(c.first));
        m.add_datum(on_grs80(c.second));
        std::vector<int32_t> candidates;
        // Both records have the same ellipsoid, so neither is nearer: -1 means a tie here, and the
        // candidates still hold both for the pick by year.
        EXPECT_EQ(m.nearest_ellipsoid_datums(geodetic_datum::wgs_84().ellipsoid(), candidates, -1), -1);
        EXPECT_EQ(candidates.size(), 2u);
        EXPECT_EQ(m.pick_by_year(candidates, c.year), c.picked) << c.first << " / " << c.second << " " << c.year;
    }
}

TEST(CoordinateManagerReference, ShorterChainWinsWhenTheYearCannotDecide)
{
    coordinate_manager m;
    m.add_and_select_datum(reference_ed50());
    m.add_datum(on_grs80("ITRS A"));
    m.add_datum(on_grs80("ITRS B"));
    Hvl::geo2::transformation_matrix t = epsg_1311();
    // Only ITRS B is joined to the current datum; ITRS A gets no transformation. Neither name has
    // a number, so the year cannot separate them.
    m.add_transformation_between("ED50", "ITRS B", &t, true);
    m.prepare_operations();
    // Preparing derives WGS 84 before the chains exist, so the chain pick has
    // nothing to go on then: the current datum stands in, kind 11.
    EXPECT_EQ(m.wgs84_index(), 0);
    EXPECT_EQ(m.reference_code(), 11);
    // On the prepared chains the joined record wins, the current one at once.
    EXPECT_EQ(m.pick_by_chain_length({1, 2}, 0), 2);
    // The reversed list gives the same answer, so the link decides and not the order of the
    // candidates.
    EXPECT_EQ(m.pick_by_chain_length({2, 1}, 0), 2);
    EXPECT_EQ(m.pick_by_chain_length({1, 0}, 0), 0);
    // With no candidates there is no pick, and -1 says so.
    EXPECT_EQ(m.pick_by_chain_length({}, 0), -1);
}

TEST(CoordinateManagerReference, NamedRecordsGiveTheirKinds)
{
    coordinate_manager named;
    named.add_and_select_datum(reference_ed50());
    named.add_datum(reference_datum("WGS84", "WGS 84", 6378137.0, 298.257223563));
    named.prepare_operations();
    EXPECT_EQ(named.wgs84_index(), 1);
    EXPECT_EQ(named.reference_kind(), 12);
    // The name without a space is recognised as WGS 84, so preparing adds no third record.
    EXPECT_EQ(named.datum_count(), 2);

    coordinate_manager itrf;
    itrf.add_and_select_datum(reference_ed50());
    itrf.add_datum(on_grs80("ITRF2014"));
    // This manager is not prepared, so the search sees just the two records added. An ITRF record
    // stands in for WGS 84 only when the flag allows it.
    EXPECT_EQ(itrf.find_wgs84_datum(false), -1);
    EXPECT_EQ(itrf.find_wgs84_datum(true), 1);
    EXPECT_EQ(itrf.reference_kind(), 22);
}

TEST(CoordinateManagerReference, TransformationToWgs84)
{
    coordinate_manager on_wgs84;
    on_wgs84.add_and_select_datum(reference_datum("WGS 84", "WGS 84", 6378137.0, 298.257223563));
    on_wgs84.prepare_operations();
    // When the current datum is WGS 84 itself the answer is an identity, not null; null is kept
    // for the case without a single answer further down.
    auto identity = on_wgs84.transformation_to_wgs84();
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->is_identity());

    // Defined from WGS 84 to the current datum: the inverted clone.
    coordinate_manager m;
    m.add_and_select_datum(reference_ed50());
    m.add_datum(reference_datum("WGS 84", "WGS 84", 6378137.0, 298.257223563));
    Hvl::geo2::transformation_matrix forward = epsg_1311();
    Hvl::geo2::transformation_matrix inverted = epsg_1311();
    inverted.invert_parameters();
    // The inverted parameters are stored in the opposite direction, so inverting them once more
    // must give back those of forward, such as the -89.5 m translation.
    m.add_transformation_between("WGS 84", "ED50", &inverted, true);
    m.prepare_operations();
    auto t = m.transformation_to_wgs84();
    ASSERT_NE(t, nullptr);
    auto* matrix = dynamic_cast<Hvl::geo2::transformation_matrix*>(t.get());
    ASSERT_NE(matrix, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(matrix->translations()[i], forward.translations()[i], 1e-9);
        EXPECT_NEAR(matrix->rotations()[i], forward.rotations()[i], 1e-15);
    }
    EXPECT_NEAR(matrix->scale_difference(), forward.scale_difference(), 1e-12);

    // Two qualifying Helmerts on the way: no single answer.
    coordinate_manager two;
    two.add_and_select_datum(reference_ed50());
    two.add_datum(reference_datum("Mid", "Airy 1830", 6377563.396, 299.3249646));
    two.add_datum(reference_datum("WGS 84", "WGS 84", 6378137.0, 298.257223563));
    two.add_transformation_between("ED50", "Mid", &forward, true);
    two.add_transformation_between("Mid", "WGS 84", &forward, true);
    two.prepare_operations();
    EXPECT_EQ(two.transformation_to_wgs84(), nullptr);
}

} // namespace

namespace {

TEST(CoordinateManagerReference, UtmZones)
{
    coordinate_manager m;
    // The datum must be selected first, because the projection takes its ellipsoid from it.
    EXPECT_EQ(m.set_utm_zone(31, true), nullptr);   // no current datum
    m.add_and_select_datum(reference_ed50());
    struct zone_case {
        int zone;
        bool north;
        const char* name;
        int32_t code;
        double central_meridian_deg, false_northing;
    };
    // The central meridian is 6 * zone - 183 degrees: 31 gives 3, 1 gives -177, 60 gives 177.
    // Codes are 16000 + zone in the north and 16100 + zone in the south, where the false northing
    // is 10,000,000 m.
    const zone_case zones[] = {
        {31, true, "UTM zone 31N", 16031, 3.0, 0.0},
        {31, false, "UTM zone 31S", 16131, 3.0, 10000000.0},
        {1, true, "UTM zone 1N", 16001, -177.0, 0.0},
        {60, false, "UTM zone 60S", 16160, 177.0, 10000000.0},
    };
    for (const auto& z : zones) {
        const Hvl::geo2::map_projection* p = m.set_utm_zone(z.zone, z.north);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name(), z.name);
        EXPECT_EQ(p->authority_code(), z.code);
        EXPECT_EQ(p->authority_name(), "EPSG");
        // The origin is held in radians; the factor turns it into degrees.
        EXPECT_NEAR(p->origin().x * 57.29577951308232, z.central_meridian_deg, 1e-12);
        EXPECT_EQ(p->false_origin().x, 500000.0);
        EXPECT_EQ(p->false_origin().y, z.false_northing);
        EXPECT_EQ(p->scale_factor(), 0.9996);
        // The semi-major axis is that of ED50, so the zone follows the current datum and not WGS
        // 84.
        EXPECT_EQ(p->ellipsoid().semi_major_axis(), 6378388.0);
    }
    // Zones outside 1 to 60 keep the present projection.
    const Hvl::geo2::map_projection* kept = m.map_projection();
    // A zone out of range returns the present projection and not null, so the result alone does
    // not show that the call changed nothing.
    EXPECT_EQ(m.set_utm_zone(0, true), kept);
    EXPECT_EQ(m.set_utm_zone(61, true), kept);
    // Zone 60S is the last row of the table; reordering the rows changes the name expected here.
    EXPECT_EQ(m.map_projection()->name(), "UTM zone 60S");
}

} // namespace
