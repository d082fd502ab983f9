/*
 * Pins the built-in prime meridians to fixed reference values. One table of expected rows drives
 * the catalogue, dataset and code look-up tests, so a meridian added to the library needs a row
 * here, at the same position as in the catalogue. Longitudes come back in radians, while the table
 * holds each value in its defining unit and again in decimal degrees. A look-up that finds nothing
 * must return an undefined meridian rather than throw, and one helper checks that state for both
 * code and name look-ups.
 */
#include "geo2/objects/datum_meridian.h"

#include "foundation/dms_angle.h"

#include "epsg_dataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Hvl::geo2::datum_meridian;
using Hvl::geo2::prime_meridian;

namespace {

constexpr double degrees_per_radian = 57.29577951308232;
constexpr double two_pi = 6.283185307179586;

struct entry_case {
    const char* name;
    int code;
    const char* authority;
    // With unit 9110 the digits are packed as degrees, minutes and seconds. Madrid's -3.411658
    // reads as 3 degrees 41 minutes 16.58 seconds west, so 3 + 41/60 + 16.58/3600 gives 3.68793889
    // degrees.
    double defined;   // in the entry's unit
    int unit_code;    // 9102 degree, 9105 grad, 9110 sexagesimal dms
    double degrees;   // decimal degrees
    double tolerance; // degrees; 0 means to the last digit
};

// Rome and Paris RGS: the seconds are added last when unpacking, which
// lands one unit in the last place from the decimal degrees below.
const entry_case entries[] = {
    {"Greenwich", 8901, "EPSG", 0.0, 9102, 0.0, 0},
    {"Lisbon", 8902, "EPSG", -9.0754862, 9110, -9.131906111111114, 0},
    {"Paris", 8903, "EPSG", 2.5969213, 9105, 2.33722917, 1e-9},
    {"Bogota", 8904, "EPSG", -74.04513, 9110, -74.08091666666668, 0},
    {"Madrid", 8905, "EPSG", -3.411658, 9110, -3.6879388888888895, 0},
    {"Rome", 8906, "EPSG", 12.27084, 9110, 12.452333333333332, 4e-15},
    {"Bern", 8907, "EPSG", 7.26225, 9110, 7.439583333333333, 0},
    {"Jakarta", 8908, "EPSG", 106.482779, 9110, 106.80771944444446, 0},
    {"Ferro", 8909, "EPSG", -17.4, 9110, -17.677777777777777, 0},
    {"Brussels", 8910, "EPSG", 4.220471, 9110, 4.3679749999999995, 0},
    {"Stockholm", 8911, "EPSG", 18.03298, 9110, 18.058277777777775, 0},
    {"Athens", 8912, "EPSG", 23.4258815, 9110, 23.7163375, 0},
    {"Oslo", 8913, "EPSG", 10.43225, 9110, 10.722916666666666, 0},
    {"Paris RGS", 8914, "EPSG", 2.201395, 9110, 2.3372083333333333, 4e-15},
    {"Amsterdam", 8920, "HVL", 4.530195, 9110, 4.883874999999999, 0},
};

// The name is passed in because a failed name look-up keeps the name it was given, while a failed
// code look-up has none to keep.
void expect_undefined(const datum_meridian& m, const std::string& name)
{
    // A full turn marks the undefined state. It lies outside the range from -pi to pi that holds
    // the catalogue's longitudes, so it cannot be mistaken for one of them.
    EXPECT_EQ(m.longitude(), two_pi);
    EXPECT_TRUE(m.is_undefined());
    EXPECT_EQ(m.name(), name);
    EXPECT_EQ(m.unit().name(), "degree");
    EXPECT_EQ(m.authority_name(), "");
    EXPECT_EQ(m.authority_code(), -1);
}

} // namespace

TEST(DatumMeridian, CatalogueValuesToTheLastDigit)
{
    const std::vector<datum_meridian> catalogue = datum_meridian::catalogue();
    // This must be fatal, because the loop reads both lists with the same index and would run past
    // the end of the table if the catalogue were longer.
    ASSERT_EQ(catalogue.size(), std::size(entries));
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const entry_case& c = entries[i];
        const datum_meridian& m = catalogue[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.name(), c.name);
        EXPECT_EQ(m.authority_name(), c.authority);
        EXPECT_EQ(m.authority_code(), c.code);
        EXPECT_EQ(m.unit().authority_code(), c.unit_code);
        // Packed values go straight through the unpacking function, which allows a comparison to
        // the last digit. Paris is in grads and can only be reached by converting back from
        // radians, hence its tolerance: 2.5969213 * 0.9 = 2.33722917 degrees.
        const double degrees = c.unit_code == 9110 ? Hvl::packed_dms_to_degrees(c.defined) : m.longitude() * degrees_per_radian;
        if (c.tolerance == 0) {
            EXPECT_EQ(degrees, c.degrees);
        } else {
            EXPECT_NEAR(degrees, c.degrees, c.tolerance);
        }
        if (c.unit_code == 9110) {
            // Exact equality ties the library to dividing by this same constant. Multiplying by pi
            // / 180 instead could change the last bit.
            EXPECT_EQ(m.longitude(), degrees / degrees_per_radian);
        }
    }
    EXPECT_EQ(datum_meridian::paris().longitude(), 0.04079234439015428);
    EXPECT_EQ(datum_meridian::paris().unit().name(), "grad");
    EXPECT_EQ(datum_meridian::paris().unit().alias(), "gon");
    EXPECT_EQ(datum_meridian::madrid().unit().name(), "sexagesimal dms");
    EXPECT_EQ(datum_meridian::madrid().unit().alias(), "dms");
}

TEST(DatumMeridian, CatalogueAgreesWithTheEpsgDataset)
{
    geo2_test::epsg_dataset db;
    GEO2_REQUIRE_DATASET(db);
    for (const entry_case& c : entries) {
        if (c.code == 8920)
            continue; // the library's own Amsterdam entry
        SCOPED_TRACE(c.name);
        const int rows = db.query("SELECT prime_meridian_name, greenwich_longitude, uom_code FROM epsg_primemeridian "
                                  "WHERE prime_meridian_code = ?",
                                  c.code, [&](sqlite3_stmt* row) {
                                      EXPECT_EQ(geo2_test::epsg_dataset::text(row, 0), c.name);
                                      // Compared in the defining unit and without a tolerance, so
                                      // the table above must carry the dataset's own digits, not a
                                      // converted value.
                                      EXPECT_EQ(sqlite3_column_double(row, 1), c.defined);
                                      EXPECT_EQ(sqlite3_column_int(row, 2), c.unit_code);
                                  });
        // The checks in the callback run only for a row that was found. Without this count a code
        // absent from the dataset would pass unnoticed.
        EXPECT_EQ(rows, 1);
    }
    // Amsterdam is not an EPSG meridian under that code.
    EXPECT_EQ(db.query("SELECT 1 FROM epsg_primemeridian WHERE prime_meridian_code = ?", 8920, [](sqlite3_stmt*) {}),
              0);
}

TEST(DatumMeridian, FromEpsgCode)
{
    // The range runs one past the table at both ends and crosses the gap from 8915 to 8919, so
    // seven of the 22 codes must come back undefined.
    for (int code = 8900; code <= 8921; ++code) {
        SCOPED_TRACE(code);
        const datum_meridian m = datum_meridian::from_epsg_code(code);
        const entry_case* found = nullptr;
        for (const entry_case& c : entries)
            if (c.code == code)
                found = &c;
        if (found == nullptr) {
            expect_undefined(m, "");
        } else {
            EXPECT_EQ(m.name(), found->name);
            EXPECT_EQ(m.authority_code(), code);
        }
    }
    expect_undefined(datum_meridian::from_epsg_code(0), "");
}

TEST(DatumMeridian, IsGreenwichAndEquality)
{
    constexpr double zero = 1.5696105811844188e-11; // rad, 0.1 mm at the mean radius
    for (const datum_meridian& m : datum_meridian::catalogue()) {
        SCOPED_TRACE(m.name());
        EXPECT_EQ(m.is_greenwich(zero), m.authority_code() == 8901);
    }
    // A meridian made from a name alone must not pass for Greenwich.
    EXPECT_FALSE(datum_meridian::named("x").is_greenwich(zero));

    const datum_meridian a("one", 0.1);
    // Half a tolerance away still counts as equal, while two tolerances, used for the next one, do
    // not. The differing names show that equality looks at the longitude.
    const datum_meridian b("two", 0.1 + zero * 0.5);
    const datum_meridian c("three", 0.1 + zero * 2);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(prime_meridian(0.1) == prime_meridian(0.1 + zero * 0.5));

    const datum_meridian greenwich;
    EXPECT_EQ(greenwich.name(), "Greenwich");
    EXPECT_EQ(greenwich.authority_code(), 8901);
    EXPECT_EQ(greenwich.unit().name(), "degree");
    EXPECT_EQ(Hvl::geo2::default_datum_meridian().name(), "Greenwich");

    datum_meridian target("target", 1.0);
    // Assignment must replace name, unit and longitude together; a longitude kept with the old
    // unit would be written out wrongly.
    target = datum_meridian::paris();
    EXPECT_EQ(target.name(), "Paris");
    EXPECT_EQ(target.unit().name(), "grad");
    EXPECT_EQ(target.longitude(), 0.04079234439015428);
    // The area stays unnamed until the default is asked for explicitly.
    EXPECT_EQ(target.area().name(), "");
    target.set_default_area();
    EXPECT_EQ(target.area().name(), "World");
}

TEST(DatumMeridian, FromName)
{
    struct name_case {
        const char* given;
        const char* found; // nullptr: the undefined meridian with the given name
    };
    // The catalogue name only has to occur somewhere in the given text, in either case: "Bern
    // 1898" finds Bern and "ROME" finds Rome.
    const name_case cases[] = {
        {"Bern 1898", "Bern"},
        {"ROME", "Rome"},
        {"Paris", "Paris"},
        // The longer entry wins over the one it contains.
        {"Paris RGS", "Paris RGS"},
        {"paris rgs", "Paris RGS"},
        {"NTF (Paris RGS)", "Paris RGS"},
        {"NTF (Paris)", "Paris"},
        {"Greenwich", "Greenwich"},
        {"Amsterdam", "Amsterdam"},
        {"Tokyo", nullptr},
        {"", nullptr},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.given);
        const datum_meridian m = datum_meridian::from_name(c.given);
        if (c.found == nullptr) {
            expect_undefined(m, c.given);
        } else {
            EXPECT_EQ(m.name(), c.found);
        }
    }
    EXPECT_EQ(datum_meridian::from_name("Paris RGS").authority_code(), 8914);
}

TEST(DatumMeridian, ParameterText)
{
    const datum_meridian paris = datum_meridian::paris();
    struct text_case {
        int id;
        const char* text;
    };
    // Numbers come out as rounded text: the longitude 0.04079234439 is given with ten decimals as
    // 0.0407923444. Ids without a meaning here give a fixed text instead of failing.
    const text_case cases[] = {
        {2, "EPSG"},          {3, "8903"},
        {12, "Paris"},        {13, "0.0407923444"},
        {14, "grad"},         {15, "0.015707963267949"},
        {4, "unknown parameter"}, {0, "unknown parameter"},
        {16, "unknown parameter"},
    };
    for (const text_case c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(paris.parameter_text(c.id), c.text);
    }
    EXPECT_EQ(datum_meridian::amsterdam().parameter_text(2), "HVL");
}
