// GEOGCS, DATUM, SPHEROID, PRIMEM and TOWGS84 nodes into the datum, and
// PROJ's own WKT1 of real systems against the EPSG dataset.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/objects/tests/epsg_dataset.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;
using wkt_builder_test::proj_wkt1_texts;

// Radians per degree. The longitudes below are written in degrees but read back in radians, so
// 2.33722917 is expected as about 0.0407923.
constexpr double datum_deg = 0.017453292519943295;

// One row of the GEOGCS table. `message` is the whole expected text of the builder, trailing space
// included, because messages are joined with no separator of their own.
struct geogcs_case {
    const char* legend;
    const char* text;
    bool ok;
    const char* message;
};

// Minimal valid, then one node broken per row.
const geogcs_case geogcs_cases[] = {
    {"minimal valid",
     R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])",
     true, ""},
    {"another keyword", R"(GEOGCZ["G",DATUM["D",SPHEROID["S",6378137,298.257223563]]])", false,
     "Not of type geog_cs. "},
    {"spheroid of two values", R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137]],PRIMEM["Greenwich",0]])", false,
     "Not enough parameters in ellipsoid. "},
    {"prime meridian without longitude",
     R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]],PRIMEM["Greenwich"]])", false,
     "Not enough parameters in meridian. "},
    {"towgs84 of three values",
     R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563],TOWGS84[1,2,3]],PRIMEM["Greenwich",0]])",
     false, "Construction of matrix transformation from towgs84 failed. "},
    {"concatenated transformation",
     R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563],CONCAT_MT[PARAM_MT["x"]]]])", false,
     "Construction of grid transformation failed. "},
    {"no prime meridian, no unit", R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]]])", true, ""},
    {"no spheroid", R"(GEOGCS["G",DATUM["D"],PRIMEM["Greenwich",0]])", true, ""},
};

TEST(WktDatumBuilder, GeogcsMinimalThenBrokenNodes)
{
    for (const auto& c : geogcs_cases) {
        SCOPED_TRACE(c.legend);
        // A fresh builder per row: messages accumulate over calls, so a shared one would carry an
        // earlier row's failure into the next comparison.
        object_builder builder;
        geodetic_datum datum;
        unit_of_measure unit(1.0);
        std::unique_ptr<transformation> to_wgs84;
        EXPECT_EQ(builder.build_geodetic_datum(node_of(c.text), datum, unit, to_wgs84), c.ok);
        EXPECT_EQ(builder.message_text(), c.message);
        // Holds for the good rows, which have no TOWGS84, as well as for the failing ones: a
        // refused TOWGS84 or CONCAT_MT hands out no transformation.
        EXPECT_EQ(to_wgs84, nullptr);
    }
}

TEST(WktDatumBuilder, GeogcsDefaultsAndNames)
{
    object_builder builder;
    // Deliberately not the usual WGS 84 and Greenwich. The text has neither SPHEROID nor PRIMEM,
    // so whatever comes out for these two must be what went in.
    geodetic_datum datum(datum_ellipsoid::bessel_1841(), datum_meridian::paris());
    // Starts as grad so that a degree afterwards can only have been set by the builder. A missing
    // UNIT is therefore treated differently from a missing SPHEROID or PRIMEM: it resets instead
    // of keeping.
    unit_of_measure unit = unit_of_measure::grad();
    std::unique_ptr<transformation> to_wgs84;
    ASSERT_TRUE(builder.build_geodetic_datum(
        node_of(R"(GEOGCS["Mine",DATUM["My_Datum",AUTHORITY["EPSG","6999"]],AUTHORITY["EPSG","4999"]])"),
        datum, unit, to_wgs84));
    // The two levels stay apart: name and code of GEOGCS go to the datum object itself, those of
    // the inner DATUM node to its reference().
    EXPECT_EQ(datum.name(), "Mine");
    EXPECT_EQ(datum.authority_code(), 4999);
    EXPECT_EQ(datum.reference().name(), "My_Datum");
    EXPECT_EQ(datum.reference().authority_code(), 6999);
    // No UNIT: the degree; no SPHEROID: the datum keeps its ellipsoid; no
    // PRIMEM: the meridian it had.
    EXPECT_EQ(unit.authority_code(), 9102);
    EXPECT_EQ(datum.unit().authority_code(), 9102);
    EXPECT_EQ(datum.ellipsoid().semi_major_axis(), datum_ellipsoid::bessel_1841().semi_major_axis());
    EXPECT_EQ(datum.meridian().name(), "Paris");
}

TEST(WktDatumBuilder, PrimeMeridianIsDegreesWhateverTheUnit)
{
    object_builder builder;
    geodetic_datum datum;
    unit_of_measure unit(1.0);
    std::unique_ptr<transformation> to_wgs84;
    // The first literal needs the x delimiter because its names contain a closing parenthesis
    // followed by a quote, which would end a plain raw string.
    ASSERT_TRUE(builder.build_geodetic_datum(
        node_of(
            R"x(GEOGCS["NTF (Paris)",DATUM["NTF",SPHEROID["Clarke 1880 (IGN)",6378249.2,293.466021293627]],)x"
            R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]],UNIT["grad",0.015707963267949,AUTHORITY["EPSG","9105"]]])"),
        datum, unit, to_wgs84));
    // Read with the grad of the UNIT node, 2.33722917 would give about 0.0367131 radians instead
    // of 0.0407923, a tenth too small.
    EXPECT_DOUBLE_EQ(datum.meridian().longitude(), 2.33722917 * datum_deg);
    EXPECT_EQ(datum.meridian().authority_code(), 8903);
    // Only the conversion of the number ignores UNIT; the meridian still takes over the grad as
    // its own unit.
    EXPECT_EQ(datum.meridian().unit().name(), "grad");
    EXPECT_EQ(datum.unit().authority_code(), 9105);
}

// For good rows, `a` and `b` are the expected semi-axes in metres, whatever unit the text uses,
// and `unit` is the expected unit name. Rows that fail leave these three unchecked.
struct spheroid_case {
    const char* legend;
    const char* text;
    bool ok;
    const char* message;
    double a;
    double b;
    const char* unit;
};

TEST(WktDatumBuilder, SpheroidThirdValueAndUnit)
{
    // The rows fix how the third value is read. With a = 6378137, half of it is 3189068.5: that
    // value is taken as the semi-minor axis, while 3189068 is still an inverse flattening and
    // gives b of about 6378135. 1000 gives b = 6371758.863, and 0 means b = a.
    const spheroid_case cases[] = {
        {"inverse flattening", R"(SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]])", true,
         "", 6378137.0, 6356752.314245179, "meter"},
        {"1000 is still an inverse flattening", R"(SPHEROID["x",6378137,1000.0])", true, "", 6378137.0,
         6378137.0 * (1.0 - 1.0 / 1000.0), "meter"},
        {"above 1000 is the semi-minor axis", R"(SPHEROID["x",6378137,6356752.3142])", true, "", 6378137.0,
         6356752.3142, "meter"},
        {"0 is a sphere", R"(SPHEROID["x",6371000,0])", true, "", 6371000.0, 6371000.0, "meter"},
        {"in feet", R"(SPHEROID["x",20925646.3,20855486.6,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]])",
         true, "", 20925646.3 * 0.3048, 20855486.6 * 0.3048, "foot"},
        {"above 1000 but below half the semi-major axis is an inverse flattening",
         R"(SPHEROID["x",6378137,3189068])", true, "", 6378137.0, 6378137.0 * (1.0 - 1.0 / 3189068.0), "meter"},
        {"half the semi-major axis is the semi-minor axis", R"(SPHEROID["x",6378137,3189068.5])", true, "",
         6378137.0, 3189068.5, "meter"},
        {"semi-major axis -1", R"(SPHEROID["x",-1,298.257223563])", false,
         "Semi-major axis of ellipsoid \"x\" is not a positive length. ", 0, 0, ""},
        {"semi-major axis 0", R"(SPHEROID["x",0,0])", false,
         "Semi-major axis of ellipsoid \"x\" is not a positive length. ", 0, 0, ""},
        {"two values", R"(SPHEROID["x",6378137])", false, "Not enough parameters in ellipsoid. ", 0, 0, ""},
        {"another keyword", R"(ELLIPSOID["x",6378137,298.257223563])", false, "Not of type spheroid. ", 0, 0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        // Prefilled with an ellipsoid that occurs in no row, so that a failed build can be shown
        // to leave its output untouched.
        datum_ellipsoid out = datum_ellipsoid::bessel_1841();
        // An ASSERT because the checks after it depend on which way the build went; a mismatch
        // ends the test here and later rows are not run.
        ASSERT_EQ(builder.build_ellipsoid(node_of(c.text), out), c.ok);
        EXPECT_EQ(builder.message_text(), c.message);
        if (!c.ok) {
            EXPECT_EQ(out.name(), "Bessel 1841");
            continue;
        }
        // Neighbouring doubles near 6378137 lie about 9.3e-10 apart, so this tolerance allows one
        // step of rounding. The semi-minor axis may come from a division by the inverse flattening
        // and gets a micrometre.
        EXPECT_NEAR(out.semi_major_axis(), c.a, 1e-9);
        EXPECT_NEAR(out.semi_minor_axis(), c.b, 1e-6);
        EXPECT_EQ(out.unit().name(), c.unit);
    }
}

TEST(WktDatumBuilder, SpheroidAuthorityOnlyWhenWritten)
{
    object_builder builder;
    // Starts from a preset to show that name and code are both replaced. Without an AUTHORITY node
    // the code becomes -1 and nothing is left over from the preset, even though the new axes
    // resemble it.
    datum_ellipsoid out = datum_ellipsoid::wgs_84();
    ASSERT_TRUE(builder.build_ellipsoid(node_of(R"(SPHEROID["x",6378137,298.3])"), out));
    EXPECT_EQ(out.name(), "x");
    EXPECT_EQ(out.authority_code(), -1);
}

TEST(WktDatumBuilder, Towgs84)
{
    object_builder builder;
    std::unique_ptr<transformation_matrix> out;
    // The order of the seven values is three translations, three rotations, then the scale
    // difference.
    ASSERT_TRUE(builder.build_towgs84(node_of("TOWGS84[-87,-98,-121,0,0,0,0]"), out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->translations()[0], -87.0);
    EXPECT_EQ(out->translations()[2], -121.0);
    EXPECT_EQ(out->rotations()[0], 0.0);
    EXPECT_EQ(out->scale_difference(), 0.0);
    EXPECT_NE(out->convention(), 0); // position vector

    // `out` still holds the matrix from the first call. Eight values are refused just as three
    // are, and the failure must clear the pointer so that no stale matrix survives.
    EXPECT_FALSE(builder.build_towgs84(node_of("TOWGS84[1,2,3,4,5,6,7,8]"), out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(builder.build_towgs84(node_of(R"(DATUM["x"])"), out));
    // Both failures in the order they happened: the first sentence is from the eight values, the
    // second from the wrong keyword.
    EXPECT_EQ(builder.message_text(),
              "Construction of matrix transformation from towgs84 failed. Not of type towgs84. ");
}

TEST(WktDatumBuilder, LastTowgs84OfADatumWins)
{
    object_builder builder;
    geodetic_datum datum;
    std::unique_ptr<transformation> out;
    ASSERT_TRUE(builder.build_datum(node_of(R"(DATUM["D",TOWGS84[1,0,0,0,0,0,0],TOWGS84[2,0,0,0,0,0,0]])"),
                                    datum, out));
    // The output has the base type, so the matrix needs a cast. A null `out` also casts to null,
    // so the next line catches a missing transformation as well as one of another type.
    const auto* matrix = dynamic_cast<const transformation_matrix*>(out.get());
    ASSERT_NE(matrix, nullptr);
    // The two nodes differ only in the x translation, 1 against 2, so 2 shows that the later node
    // replaced the earlier one and was not added to it.
    EXPECT_EQ(matrix->translations()[0], 2.0);
}

TEST(WktDatumBuilder, ByAuthorityOverAListOfTexts)
{
    const std::vector<std::string> texts = {
        R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]])",
        R"(SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]])",
        R"(SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]])",
        "not WKT at all [",
    };
    object_builder builder;
    datum_ellipsoid ellipsoid;
    // The match is the third text: the search has to pass over a PRIMEM and over a SPHEROID with
    // another code.
    ASSERT_TRUE(builder.build_ellipsoid_by_authority(texts, "EPSG", 7019, ellipsoid));
    EXPECT_EQ(ellipsoid.name(), "GRS 1980");
    EXPECT_NEAR(ellipsoid.inverse_flattening(), 298.257222101, 1e-9);

    datum_meridian meridian;
    ASSERT_TRUE(builder.build_prime_meridian_by_authority(texts, "EPSG", 8903, meridian));
    EXPECT_DOUBLE_EQ(meridian.longitude(), 2.33722917 * datum_deg);
    // Entries skipped on the way to a match leave no message.
    EXPECT_EQ(builder.message_text(), "");

    // 7001 is in none of the texts, so this search also has to get past the last one, which is not
    // WKT, without a message of its own for it.
    EXPECT_FALSE(builder.build_ellipsoid_by_authority(texts, "EPSG", 7001, ellipsoid));
    // Code 7019 is in the list, but the authority name is compared with case, so "epsg" does not
    // find "EPSG".
    EXPECT_FALSE(builder.build_ellipsoid_by_authority(texts, "epsg", 7019, ellipsoid));
    // Still the result of the first search: a failed lookup leaves its output as it was.
    EXPECT_EQ(ellipsoid.name(), "GRS 1980");
    EXPECT_EQ(
        builder.message_text(),
        "Not enough parameters in authorized definition. Not enough parameters in authorized definition. ");
}

TEST(WktDatumBuilder, BadTextEndsInAMessage)
{
    // 2000 nodes opened and none closed, 14000 characters in all, to see that nesting this deep
    // ends in a message and not in a crash.
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += "GEOGCS[";
    struct bad_case {
        std::string legend;
        std::string text;
        const char* message;
    };
    // A text cut off before its brackets close is refused at the keyword check although it begins
    // with GEOGCS, whereas surplus closing brackets are tolerated. Quoted texts in place of
    // numbers get as far as the ellipsoid, which rejects its semi-major axis; the TOWGS84 behind
    // it adds no message.
    const bad_case cases[] = {
        {"truncated", R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.25)", "Not of type geog_cs. "},
        {"unbalanced", R"(GEOGCS["G",DATUM["D"]]]])", ""},
        {"deep nesting", deep, "Not of type geog_cs. "},
        {"texts where numbers belong",
         R"(GEOGCS["G",DATUM["D",SPHEROID["S","a","b"],TOWGS84["x",1,2,3,4,5,6]]])",
         "Semi-major axis of ellipsoid \"S\" is not a positive length. "},
        {"empty", "", "Not of type geog_cs. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        wkt_object root;
        root.parse(c.text);
        // The parsed text hangs below the root as its first child. If parsing left no child, the
        // bare root is passed on, and the builder has to refuse it by its keyword.
        const wkt_object& node = root.child_count() > 0 ? *root.first_child() : root;
        object_builder builder;
        geodetic_datum datum;
        unit_of_measure unit(1.0);
        std::unique_ptr<transformation> to_wgs84;
        // The table has no separate result column: an empty expected message stands for success.
        EXPECT_EQ(builder.build_geodetic_datum(node, datum, unit, to_wgs84), *c.message == '\0');
        EXPECT_EQ(builder.message_text(), c.message);
    }
}

// A dataset value in its unit, as radians or metres.
double datum_uom_factor(const geo2_test::epsg_dataset& db, int uom)
{
    // Stays 0 if the unit code has no row, which turns the converted value into 0 and makes the
    // comparison with the built object fail.
    double factor = 0.0;
    db.query("select factor_b / factor_c from epsg_unitofmeasure where uom_code = ?", uom,
             [&](sqlite3_stmt* s) { factor = sqlite3_column_double(s, 0); });
    return factor;
}

// For each text, follows the dataset's keys from the system to its geographic system, then to
// datum, ellipsoid and prime meridian, and from its coordinate system to the angular unit. The
// datum built from the text must agree with the codes and values found on the way.
TEST(WktDatumBuilder, ProjGeogcsBodiesMatchTheEpsgDataset)
{
    geo2_test::epsg_dataset db;
    GEO2_REQUIRE_DATASET(db);
    const auto texts = proj_wkt1_texts();
    ASSERT_EQ(texts.size(), 25u);
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE("EPSG:" + std::to_string(code));
        wkt_object root(text);
        // The texts include projected systems, where GEOGCS is a node inside the root, so it is
        // searched for instead of assumed to be on top.
        const wkt_object* geogcs = root.find("GEOGCS");
        ASSERT_NE(geogcs, nullptr);

        int geographic = code;
        // A projected system has no GEOGCS of its own in the dataset but refers to the geographic
        // system it is based on; that code is the one its GEOGCS node carries. Other kinds keep
        // their own code.
        db.query("select case when coord_ref_sys_kind = 'projected' then source_geogcrs_code else "
                 "coord_ref_sys_code "
                 "end from epsg_coordinatereferencesystem where coord_ref_sys_code = ?",
                 code, [&](sqlite3_stmt* s) { geographic = sqlite3_column_int(s, 0); });
        int datum_code = 0, cs_code = 0;
        db.query("select datum_code, coord_sys_code from epsg_coordinatereferencesystem where "
                 "coord_ref_sys_code = ?",
                 geographic, [&](sqlite3_stmt* s) {
                     datum_code = sqlite3_column_int(s, 0);
                     cs_code = sqlite3_column_int(s, 1);
                 });
        int ellipsoid_code = 0, meridian_code = 0;
        db.query("select ellipsoid_code, prime_meridian_code from epsg_datum where datum_code = ?",
                 datum_code, [&](sqlite3_stmt* s) {
                     ellipsoid_code = sqlite3_column_int(s, 0);
                     meridian_code = sqlite3_column_int(s, 1);
                 });
        double a = 0.0, inverse_flattening = 0.0;
        db.query("select semi_major_axis, uom_code, inv_flattening, semi_minor_axis from epsg_ellipsoid "
                 "where ellipsoid_code = ?",
                 ellipsoid_code, [&](sqlite3_stmt* s) {
                     const double f = datum_uom_factor(db, sqlite3_column_int(s, 1));
                     a = sqlite3_column_double(s, 0) * f;
                     // The dataset defines an ellipsoid by inverse flattening or by semi-minor
                     // axis. SQLite reads NULL as 0.0, so the column is tested first and the value
                     // otherwise derived as a / (a - b): 6378137 and 6356752.314245 give about
                     // 298.257.
                     inverse_flattening = geo2_test::epsg_dataset::is_null(s, 2)
                                              ? a / (a - sqlite3_column_double(s, 3) * f)
                                              : sqlite3_column_double(s, 2);
                 });
        double meridian = 0.0;
        db.query("select greenwich_longitude, uom_code from epsg_primemeridian where prime_meridian_code = ?",
                 meridian_code, [&](sqlite3_stmt* s) {
                     // The dataset keeps each longitude in its own unit, while the text has
                     // degrees. 2.5969213 grads and 2.33722917 degrees are the same meridian, so
                     // both sides are compared in radians.
                     meridian = sqlite3_column_double(s, 0) * datum_uom_factor(db, sqlite3_column_int(s, 1));
                 });
        double angular = 0.0;
        // The unit of the first axis stands for the whole geographic system, as GEOGCS has a
        // single UNIT.
        db.query("select uom_code from epsg_coordinateaxis where coord_sys_code = ? order by "
                 "coord_axis_order limit 1",
                 cs_code, [&](sqlite3_stmt* s) { angular = datum_uom_factor(db, sqlite3_column_int(s, 0)); });

        object_builder builder;
        geodetic_datum datum;
        unit_of_measure unit(1.0);
        std::unique_ptr<transformation> to_wgs84;
        ASSERT_TRUE(builder.build_geodetic_datum(*geogcs, datum, unit, to_wgs84)) << builder.message_text();
        EXPECT_EQ(datum.authority_code(), geographic);
        EXPECT_EQ(datum.reference().authority_code(), datum_code);
        EXPECT_EQ(datum.ellipsoid().authority_code(), ellipsoid_code);
        EXPECT_EQ(datum.ellipsoid().semi_major_axis(), a);
        EXPECT_NEAR(datum.ellipsoid().inverse_flattening(), inverse_flattening, 1e-9);
        EXPECT_EQ(datum.meridian().authority_code(), meridian_code);
        EXPECT_NEAR(datum.meridian().longitude(), meridian, 1e-15);
        // Scaled by the factor itself, as the units differ in size. Cutting pi to 15 digits gives
        // a relative error of about 1e-15, well inside 1e-14.
        EXPECT_NEAR(unit.factor(), angular, angular * 1e-14); // the dataset's 15-digit pi
        // Of the 25 texts only this one brings a TOWGS84, so the pointer must be set here and null
        // for the rest.
        EXPECT_EQ(to_wgs84 != nullptr, code == 31467);
    }
}

TEST(WktDatumBuilder, ProjTowgs84OfDhdnIsEpsg1777)
{
    geo2_test::epsg_dataset db;
    GEO2_REQUIRE_DATASET(db);
    std::map<int, double> values;
    db.query(
        "select parameter_code, parameter_value from epsg_coordoperationparamvalue where coord_op_code = ?",
        1777, [&](sqlite3_stmt* s) { values[sqlite3_column_int(s, 0)] = sqlite3_column_double(s, 1); });
    // Also guards the lookups below: operator[] on a map would silently insert 0 for a parameter
    // code that is absent.
    ASSERT_EQ(values.size(), 7u);
    // The method matters as much as the numbers: in the coordinate frame convention the same
    // rotation has the opposite signs, so equal values alone would not prove equal
    // transformations.
    int method = 0;
    db.query("select coord_op_method_code from epsg_coordoperation where coord_op_code = ?", 1777,
             [&](sqlite3_stmt* s) { method = sqlite3_column_int(s, 0); });
    EXPECT_EQ(method, 9606); // position vector, the TOWGS84 convention

    wkt_object root(proj_wkt1_texts().at(31467));
    object_builder builder;
    geodetic_datum datum;
    unit_of_measure unit(1.0);
    std::unique_ptr<transformation> to_wgs84;
    ASSERT_TRUE(builder.build_geodetic_datum(*root.find("GEOGCS"), datum, unit, to_wgs84));
    const auto* matrix = dynamic_cast<const transformation_matrix*>(to_wgs84.get());
    ASSERT_NE(matrix, nullptr);
    EXPECT_NE(matrix->convention(), 0);
    // Parameter codes run in the order of the TOWGS84 values: 8605 to 8607 are the translations,
    // 8608 to 8610 the rotations, 8611 the scale difference. Values are compared exactly and with
    // no unit factor, so the matrix must hold rotations and scale as written, not converted to
    // radians or a plain ratio.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(matrix->translations()[i], values[8605 + i]);
        EXPECT_EQ(matrix->rotations()[i], values[8608 + i]);
    }
    EXPECT_EQ(matrix->scale_difference(), values[8611]);
}

} // namespace
