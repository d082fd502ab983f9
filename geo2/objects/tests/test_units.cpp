#include "geo2/objects/unit_of_measure.h"

#include "epsg_dataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using Hvl::geo2::identify_epsg_unit;
using Hvl::geo2::resolve_unit_of_measure;
using Hvl::geo2::unit_of_measure;

namespace {

struct factory_case {
    unit_of_measure (*make)();
    const char* name;
    const char* alias; // bytes
    int kind;
    double factor;
    int code;
};

// The exact doubles and alias bytes the WKT writer puts out.
const factory_case factories[] = {
    {&unit_of_measure::meter, "meter", "m", 1, 1.0, 9001},
    {&unit_of_measure::millimeter, "millimeter", "mm", 1, 0.001, 1025},
    {&unit_of_measure::foot, "foot", "ft", 1, 0.3048, 9002},
    {&unit_of_measure::us_survey_foot, "US survey foot", "ftUS", 1, 0.304800609601219, 9003},
    {&unit_of_measure::nautical_mile, "nautical mile", "NM", 1, 1852.0, 9030},
    {&unit_of_measure::unknown, "unknown", "??", 1, 0.01, 1033},
    {&unit_of_measure::fathom, "fathom", "fm", 1, 1.8288, 9014},
    {&unit_of_measure::yard, "yard", "yd", 1, 0.9144, 9096},
    {&unit_of_measure::link, "link", "lk", 1, 0.201168, 9098},
    {&unit_of_measure::radian, "radian", "rad", 2, 1.0, 9101},
    {&unit_of_measure::microradian, "microradian", "\xC2\xB5rad", 2, 1e-06, 9109},
    {&unit_of_measure::degree, "degree", "\xC2\xB0", 2, 0.017453292519943295, 9102},
    {&unit_of_measure::arcminute, "arcminute", "\x27", 2, 0.0002908882086657216, 9103},
    {&unit_of_measure::arcsecond, "arcsecond", "\x22", 2, 4.84813681109536e-06, 9104},
    {&unit_of_measure::milliarcsecond, "milliarcsecond", "mas", 2, 4.8481368110953594e-09, 1031},
    {&unit_of_measure::grad, "grad", "gon", 2, 0.015707963267948967, 9105},
    {&unit_of_measure::unity, "unity", " ", 3, 1.0, 9201},
    {&unit_of_measure::part_per_million, "part per million", "ppm", 3, 1e-06, 9202},
    {&unit_of_measure::part_per_billion, "part per billion", "ppb", 3, 1e-09, 1028},
    {&unit_of_measure::second, "second", "s", 4, 1.0, 1040},
    {&unit_of_measure::year, "year", "yr", 4, 31556925.445, 1029},
    {&unit_of_measure::sexagesimal_dms, "sexagesimal dms", "dms", 2, 0.017453292519943295, 9110},
};

bool unit_same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

unit_of_measure unnamed(double factor, int kind) { return unit_of_measure(factor, kind); }

} // namespace

TEST(UnitFactories, NameAliasKindCodeAndFactorBitForBit)
{
    for (const factory_case& c : factories) {
        SCOPED_TRACE(c.name);
        const unit_of_measure u = c.make();
        EXPECT_EQ(u.name(), c.name);
        EXPECT_EQ(u.alias(), c.alias);
        EXPECT_EQ(u.kind(), c.kind);
        EXPECT_TRUE(unit_same_bits(u.factor(), c.factor)) << u.factor();
        EXPECT_EQ(u.authority_name(), "EPSG");
        EXPECT_EQ(u.authority_code(), c.code);
    }
    // Spelled out because the obvious expressions round differently.
    EXPECT_FALSE(unit_same_bits(unit_of_measure::milliarcsecond().factor(), unit_of_measure::arcsecond().factor() / 1000));
    EXPECT_FALSE(unit_same_bits(unit_of_measure::us_survey_foot().factor(), 1200.0 / 3937.0));
}

TEST(UnitFactories, AgreeWithTheEpsgDataset)
{
    geo2_test::epsg_dataset db;
    GEO2_REQUIRE_DATASET(db);
    // Where this library's names differ from EPSG's; they are kept, as
    // stored definitions and the WKT the library writes carry them.
    const std::map<std::string, std::string> epsg_names = {
        {"meter", "metre"},
        {"millimeter", "millimetre"},
        {"unknown", "centimetre"},
        {"arcminute", "arc-minute"},
        {"arcsecond", "arc-second"},
        {"milliarcsecond", "milliarc-second"},
        {"part per million", "parts per million"},
        {"part per billion", "parts per billion"},
        {"sexagesimal dms", "sexagesimal DMS"},
    };
    // The dataset writes pi with 15 digits: its arc-second and grad differ
    // from pi/648000 and pi/200 by about 1.1e-15 relative.
    constexpr double relative_tolerance = 2e-15;
    for (const factory_case& c : factories) {
        SCOPED_TRACE(c.name);
        const unit_of_measure u = c.make();
        const int rows = db.query("SELECT unit_of_meas_name, factor_b, factor_c FROM epsg_unitofmeasure "
                                  "WHERE uom_code = ?",
                                  c.code, [&](sqlite3_stmt* row) {
                                      const auto renamed = epsg_names.find(c.name);
                                      EXPECT_EQ(geo2_test::epsg_dataset::text(row, 0),
                                                renamed != epsg_names.end() ? renamed->second : c.name);
                                      if (geo2_test::epsg_dataset::is_null(row, 1))
                                          return; // sexagesimal DMS has no factor
                                      const double epsg = sqlite3_column_double(row, 1) / sqlite3_column_double(row, 2);
                                      EXPECT_NEAR(u.factor() / epsg, 1.0, relative_tolerance) << epsg;
                                  });
        EXPECT_EQ(rows, 1);
    }
}

// Construction, copy, move and assignment each have their own rule for the
// kind; the table runs every one of them.
TEST(UnitOfMeasure, KindAndFactorRules)
{
    struct rule_case {
        const char* legend;
        unit_of_measure (*run)();
        int kind;
        double factor;
    };
    const rule_case cases[] = {
        {"ctor zero factor", [] { return unnamed(0.0, 2); }, 2, 1.0},
        {"ctor tiny factor", [] { return unnamed(1e-12, 0); }, 0, 1.0},
        {"ctor NaN factor", [] { return unnamed(std::numeric_limits<double>::quiet_NaN(), 1); }, 1, 1.0},
        {"ctor keeps negative", [] { return unnamed(-2.0, 1); }, 1, -2.0},
        {"copy ctor", [] { return unit_of_measure(unit_of_measure::degree()); }, 2, 0.017453292519943295},
        {"move ctor", [] { return unit_of_measure(unit_of_measure::foot()); }, 1, 0.3048},
        {"copy assign kind 0 keeps target kind",
         [] {
             unit_of_measure target = unit_of_measure::radian();
             const unit_of_measure source = unnamed(0.5, 0);
             target = source;
             return target;
         },
         2, 0.5},
        {"move assign kind 0 sets 0",
         [] {
             unit_of_measure target = unit_of_measure::radian();
             target = unnamed(0.5, 0);
             return target;
         },
         0, 0.5},
        {"copy assign takes a set kind",
         [] {
             unit_of_measure target = unit_of_measure::radian();
             target.assign(unit_of_measure::foot());
             return target;
         },
         1, 0.3048},
        {"set_factor ignores zero",
         [] {
             unit_of_measure u = unit_of_measure::foot();
             u.set_factor(0.0);
             return u;
         },
         1, 0.3048},
        {"set_factor ignores NaN",
         [] {
             unit_of_measure u = unit_of_measure::foot();
             u.set_factor(std::numeric_limits<double>::quiet_NaN());
             return u;
         },
         1, 0.3048},
        {"set_factor takes negative",
         [] {
             unit_of_measure u = unit_of_measure::foot();
             u.set_factor(-3.0);
             return u;
         },
         1, -3.0},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.legend);
        const unit_of_measure u = c.run();
        EXPECT_EQ(u.kind(), c.kind);
        EXPECT_EQ(u.factor(), c.factor);
    }
}

TEST(UnitOfMeasure, CopyAssignmentCopiesNamesAndAuthority)
{
    unit_of_measure target(0.5, 1);
    target = unit_of_measure::us_survey_foot();
    EXPECT_EQ(target.name(), "US survey foot");
    EXPECT_EQ(target.alias(), "ftUS");
    EXPECT_EQ(target.authority_name(), "EPSG");
    EXPECT_EQ(target.authority_code(), 9003);
    target = *&target; // self-assignment changes nothing
    EXPECT_EQ(target.name(), "US survey foot");
}

TEST(UnitOfMeasure, MoveLeavesTheSourceWithEmptyStrings)
{
    unit_of_measure source = unit_of_measure::degree();
    const unit_of_measure moved(std::move(source));
    EXPECT_EQ(moved.name(), "degree");
    EXPECT_EQ(moved.authority_code(), 9102);
    EXPECT_TRUE(source.name().empty()); // NOLINT(bugprone-use-after-move): part of the contract
    EXPECT_TRUE(source.alias().empty());
    EXPECT_TRUE(source.authority_name().empty());

    unit_of_measure other = unit_of_measure::grad();
    unit_of_measure target = unit_of_measure::meter();
    target = std::move(other);
    EXPECT_EQ(target.name(), "grad");
    EXPECT_EQ(target.alias(), "gon");
    EXPECT_TRUE(other.name().empty()); // NOLINT(bugprone-use-after-move)
}

TEST(UnitOfMeasure, IsEqualComparesKindAndFactor)
{
    struct equal_case {
        unit_of_measure a;
        unit_of_measure b;
        bool equal;
    };
    const equal_case cases[] = {
        {unit_of_measure::degree(), unnamed(0.017453292519943295, 0), true},
        {unit_of_measure::meter(), unit_of_measure::radian(), false},
        {unit_of_measure::meter(), unnamed(1.0, 10), true},
        {unnamed(1.0, 1), unnamed(1.0 + 1e-11, 1), true},
        {unnamed(1.0, 1), unnamed(1.0 + 2e-11, 1), false},
        {unnamed(1.0, 1), unnamed(1.0, 11), false}, // both set and different
    };
    for (const equal_case& c : cases) {
        SCOPED_TRACE(c.a.name() + " / " + c.b.name() + " kinds " + std::to_string(c.a.kind()) + "," +
                     std::to_string(c.b.kind()));
        EXPECT_EQ(c.a.is_equal(c.b), c.equal);
        EXPECT_EQ(c.b.is_equal(c.a), c.equal);
    }
}

TEST(IdentifyEpsgUnit, FindsTheUnitOfTheKindByFactor)
{
    struct identify_case {
        double factor;
        int kind;
        const char* expected; // "" means the input comes back unchanged
    };
    const identify_case cases[] = {
        {1200.0 / 3937.0, 1, "US survey foot"}, // 0.3048006096012192, within 1e-13
        {0.30480061, 1, ""},
        {0.3048, 11, "foot"}, // a rate counts as its family
        {1.0, 2, "radian"},
        {1.0, 12, "radian"},
        {1.0, 0, ""},
        {1.0, 10, ""},
        {1.0, 99, ""},
        {0.01, 1, "unknown"},
        {4.8481368110953594e-09, 2, "milliarcsecond"},
        {4.84813681109536e-06 / 1000, 2, ""},
        {1e-06, 13, "part per million"},
        {31556925.445, 14, "year"},
        {1e-06, 2, "microradian"},
        {-1.0, 1, ""},
    };
    for (const identify_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.factor) + " kind " + std::to_string(c.kind));
        const unit_of_measure u = identify_epsg_unit(unnamed(c.factor, c.kind), c.kind);
        if (*c.expected == '\0') {
            EXPECT_TRUE(u.name().empty());
            EXPECT_EQ(u.authority_code(), -1);
        } else {
            EXPECT_EQ(u.name(), c.expected);
            EXPECT_EQ(u.authority_name(), "EPSG");
        }
    }
    const unit_of_measure unchanged = identify_epsg_unit(unnamed(0.30480061, 1), 1);
    EXPECT_EQ(unchanged.factor(), 0.30480061);
    EXPECT_EQ(identify_epsg_unit(unnamed(0.01, 1), 1).alias(), "??");
    EXPECT_EQ(identify_epsg_unit(unnamed(0.01, 1), 1).authority_code(), 1033);
    // Kind 11 finds the foot, which is of kind 1.
    EXPECT_EQ(identify_epsg_unit(unnamed(0.3048, 11), 11).kind(), 1);
}

TEST(ResolveUnitOfMeasure, AuthorityFirstThenNameThenUserDefined)
{
    unit_of_measure feet(0.3048, 0);
    feet.set_name("feet");
    const unit_of_measure foot = resolve_unit_of_measure(feet, 1);
    EXPECT_EQ(foot.name(), "foot");
    EXPECT_EQ(foot.authority_code(), 9002);

    const unit_of_measure user = resolve_unit_of_measure(unnamed(0.5, 0), 0);
    EXPECT_EQ(user.name(), "user defined");
    EXPECT_EQ(user.alias(), "user");
    EXPECT_EQ(user.kind(), 1);
    EXPECT_EQ(user.factor(), 0.5);
    EXPECT_EQ(user.authority_code(), -1);
    EXPECT_TRUE(user.authority_name().empty());
    EXPECT_EQ(resolve_unit_of_measure(unnamed(0.5, 0), 2).kind(), 2);

    // A complete unit comes back as it is, even with a factor nothing matches.
    unit_of_measure complete = unit_of_measure::us_survey_foot();
    complete.set_factor(0.3);
    EXPECT_EQ(resolve_unit_of_measure(complete, 1).factor(), 0.3);
    EXPECT_EQ(resolve_unit_of_measure(complete, 1).name(), "US survey foot");

    // A named unit nothing matches keeps its name.
    unit_of_measure chain(20.1168, 1);
    chain.set_name("chain");
    EXPECT_EQ(resolve_unit_of_measure(chain, 1).name(), "chain");

    // A negative factor is written as the user's unit, never as a crash.
    EXPECT_EQ(resolve_unit_of_measure(unnamed(-2.0, 1), 1).factor(), -2.0);
}
