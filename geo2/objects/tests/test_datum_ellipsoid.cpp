#include "geo2/objects/datum_ellipsoid.h"

#include "epsg_dataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Hvl::geo2::datum_ellipsoid;
using Hvl::geo2::ellipsoid;
using Hvl::geo2::make_ellipsoid_by_datum_name;

namespace {

void expect_undefined(const datum_ellipsoid& e, const std::string& name)
{
    EXPECT_EQ(e.semi_major_axis(), -1.0);
    EXPECT_EQ(e.semi_minor_axis(), -1.0);
    EXPECT_EQ(e.flattening(), 0.0);
    EXPECT_TRUE(e.is_undefined());
    EXPECT_EQ(e.name(), name);
    EXPECT_EQ(e.unit().name(), "meter");
    EXPECT_EQ(e.authority_name(), "");
    EXPECT_EQ(e.authority_code(), -1);
}

} // namespace

TEST(DatumEllipsoid, CatalogueAgreesWithTheEpsgDataset)
{
    geo2_test::epsg_dataset db;
    GEO2_REQUIRE_DATASET(db);
    const std::vector<datum_ellipsoid> entries = datum_ellipsoid::catalogue();
    ASSERT_EQ(entries.size(), 12U);
    for (const datum_ellipsoid& e : entries) {
        SCOPED_TRACE(e.name());
        EXPECT_EQ(e.authority_name(), "EPSG");
        EXPECT_EQ(e.unit().name(), "meter");
        EXPECT_EQ(e.unit().authority_code(), 9001);
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(e.area().name(), ""); // the item's own default, not "World"
        const int rows = db.query("SELECT ellipsoid_name, semi_major_axis, uom_code, inv_flattening, semi_minor_axis "
                                  "FROM epsg_ellipsoid WHERE ellipsoid_code = ?",
                                  e.authority_code(), [&](sqlite3_stmt* row) {
                                      EXPECT_EQ(geo2_test::epsg_dataset::text(row, 0), e.name());
                                      EXPECT_EQ(sqlite3_column_double(row, 1), e.semi_major_axis());
                                      EXPECT_EQ(sqlite3_column_int(row, 2), 9001);
                                      if (!geo2_test::epsg_dataset::is_null(row, 3)) {
                                          const ellipsoid defined(sqlite3_column_double(row, 1),
                                                                  sqlite3_column_double(row, 3));
                                          EXPECT_EQ(defined.semi_minor_axis(), e.semi_minor_axis());
                                          EXPECT_EQ(defined.eccentricity_squared(), e.eccentricity_squared());
                                      } else {
                                          // Defined by b; it is recomputed through 1/f.
                                          EXPECT_NEAR(sqlite3_column_double(row, 4), e.semi_minor_axis(), 1e-8);
                                      }
                                  });
        EXPECT_EQ(rows, 1);
    }
}

TEST(DatumEllipsoid, ConstructionAndDefaults)
{
    const datum_ellipsoid wgs84;
    EXPECT_EQ(wgs84.name(), "WGS 84");
    EXPECT_EQ(wgs84.authority_code(), 7030);
    EXPECT_EQ(wgs84.semi_minor_axis(), 6356752.314245179);
    EXPECT_EQ(wgs84.unit().name(), "meter");
    EXPECT_EQ(&Hvl::geo2::default_datum_ellipsoid(), &Hvl::geo2::default_datum_ellipsoid());
    EXPECT_EQ(Hvl::geo2::default_datum_ellipsoid().name(), "WGS 84");

    const datum_ellipsoid made("mine", 6378000.0, 300.0);
    EXPECT_EQ(made.authority_code(), -1);
    EXPECT_EQ(made.unit().name(), "meter");
    EXPECT_EQ(made.area().name(), "");

    datum_ellipsoid target("target", 1.0, 0.0);
    target = datum_ellipsoid::bessel_1841();
    EXPECT_EQ(target.name(), "Bessel 1841");
    EXPECT_EQ(target.authority_code(), 7004);
    EXPECT_EQ(target.semi_major_axis(), 6377397.155);

    datum_ellipsoid with_world = made;
    with_world.set_default_area();
    EXPECT_EQ(with_world.area().name(), "World");
    EXPECT_EQ(with_world.area().authority_code(), 1262);

    // A unit without a usable factor goes back to the metre.
    with_world.set_unit(Hvl::geo2::unit_of_measure(-1.0, 1));
    EXPECT_EQ(with_world.unit().name(), "meter");
    with_world.set_unit(Hvl::geo2::unit_of_measure::foot());
    EXPECT_EQ(with_world.unit().name(), "foot");
    EXPECT_EQ(with_world.semi_major_axis(), 6378000.0); // axes stay in metres

    expect_undefined(datum_ellipsoid::unknown("Tokyo"), "Tokyo");
}

TEST(DatumEllipsoid, EqualityComparesTheAxesOnly)
{
    datum_ellipsoid a("first", 6378137.0, 298.257223563);
    datum_ellipsoid b = datum_ellipsoid::wgs_84();
    b.set_name("second");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(datum_ellipsoid::grs_1980() == datum_ellipsoid::wgs_84()); // b 0.105 mm apart
    EXPECT_TRUE(datum_ellipsoid::grs_1980() != datum_ellipsoid::wgs_84());
}

TEST(DatumEllipsoid, MakeByDatumName)
{
    struct name_case {
        const char* datum_name;
        const char* ellipsoid_name; // "" means undefined
        int code;
    };
    const name_case cases[] = {
        {"World Geodetic System 1984", "WGS 84", 7030},
        {"world geodetic system 1984", "WGS 84", 7030},
        {"WGS_1984", "WGS 84", 7030},
        {"WGS 1984", "WGS 84", 7030},
        {"ETRS89", "GRS 1980", 7019},
        {"European Terrestrial Reference Frame ETRF2000", "GRS 1980", 7019},
        {"ITRF2014", "GRS 1980", 7019},
        {"NAD83(CSRS)", "GRS 1980", 7019},
        {"North American Datum NAD 1983", "GRS 1980", 7019},
        {"GRS 1980", "GRS 1980", 7019},
        {"OSGB 1936 (Airy 1830)", "Airy 1830", 7001},
        {"DHDN on Bessel 1841", "Bessel 1841", 7004},
        {"ED50 International 1924", "International 1924", 7022},
        {"Tokyo", "", -1},
        {"World Geodetic System 1972", "", -1}, // no 84 in it
        {"", "", -1},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.datum_name);
        const datum_ellipsoid e = make_ellipsoid_by_datum_name(c.datum_name);
        if (*c.ellipsoid_name == '\0') {
            expect_undefined(e, c.datum_name);
        } else {
            EXPECT_EQ(e.name(), c.ellipsoid_name);
            EXPECT_EQ(e.authority_code(), c.code);
        }
    }
}

TEST(DatumEllipsoid, FromEpsgCode)
{
    EXPECT_EQ(datum_ellipsoid::from_epsg_code(7022).name(), "International 1924");
    EXPECT_EQ(datum_ellipsoid::from_epsg_code(7030).name(), "WGS 84");
    EXPECT_EQ(datum_ellipsoid::from_epsg_code(7024).semi_major_axis(), 6378245.0);
    for (int code : {0, -1, 4326, 7003}) {
        SCOPED_TRACE(code);
        expect_undefined(datum_ellipsoid::from_epsg_code(code), "");
    }
}

TEST(DatumEllipsoid, SimilarityModes)
{
    const datum_ellipsoid grs80 = datum_ellipsoid::grs_1980();
    EXPECT_NEAR(datum_ellipsoid::wgs_84().semi_minor_axis() - grs80.semi_minor_axis(), 0.000104823, 1e-9);
    struct mode_case {
        int mode;
        double tolerance;
        bool wgs84;
    };
    // GRS 1980 against WGS 84: the names differ, the axes are 0.105 mm apart.
    for (const mode_case c : {mode_case{0, 1.0, false}, {1, 1.0, false}, {2, 0.001, true}, {2, 0.0001, false},
                              {3, 0.001, false}, {7, 0.001, false}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(grs80.is_wgs84(c.mode, c.tolerance), c.wgs84);
    }
    EXPECT_TRUE(grs80.is_grs80(3, 0.0001));
    EXPECT_TRUE(grs80.is_grs80(0, 0.0));

    datum_ellipsoid lower("wgs-84", 6378137.0, 298.257223563);
    EXPECT_TRUE(lower.is_wgs84(1, 0.0));
    EXPECT_TRUE(lower.is_wgs84(3, 0.0001));
    EXPECT_FALSE(lower.is_grs80(1, 0.0));

    // The name test fails first: the axes are never compared.
    EXPECT_FALSE(datum_ellipsoid::bessel_1841().is_itrf(3, 1e9));
    const datum_ellipsoid itrf("ITRF GRS", 6378137.0, 298.257222101);
    EXPECT_TRUE(itrf.is_itrf(3, 0.001));
    EXPECT_TRUE(itrf.is_like_name("grs", grs80, 1, 0.0));
    EXPECT_TRUE(itrf.is_like({"itrf", "GRS"}, grs80, 3, 0.001));
    EXPECT_FALSE(itrf.is_like({"itrf", "WGS"}, grs80, 3, 0.001));
}

TEST(DatumEllipsoid, ParameterText)
{
    const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    struct text_case {
        int id;
        const char* text;
    };
    const text_case cases[] = {
        {2, "EPSG"},
        {3, "7030"},
        {4, "WGS 84"},
        {6, "6378137.0000"},
        {7, "6356752.3142"},
        {8, "0.0033528107"},
        {9, "298.2572235630"},
        {10, "0.0818191908"},
        {11, "0.0820944379"},
        {14, "meter"},
        {15, "1.000000000000000"},
        {0, "unknown parameter"},
        {1, "unknown parameter"},
        {5, "unknown parameter"},
        {12, "unknown parameter"},
        {13, "unknown parameter"},
        {16, "unknown parameter"},
        {-1, "unknown parameter"},
    };
    for (const text_case c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(wgs84.parameter_text(c.id), c.text);
    }
    const datum_ellipsoid sphere("sphere", 6371000.0, 0.0);
    EXPECT_EQ(sphere.parameter_text(9), "0.0000000000");
    EXPECT_EQ(sphere.parameter_text(5), "unknown parameter");
}
