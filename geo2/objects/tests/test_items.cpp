/*
 * Exercises the small base classes that geodetic definitions are assembled from: names,
 * authorities, status, areas of use, units, methods and parameters. The bases are abstract, so
 * minimal subclasses supply the required hooks, and some of these count calls to show when a
 * default was installed. A recurring rule is that values are stored first and then normalized:
 * unusable ones give way to a default, while unnamed but recognisable units receive their
 * catalogue name. Defaults are not installed by construction, so a fresh item has neutral units
 * and an unnamed area covering the globe. The last tests cover the error type and the typed angles
 * used for the bounds.
 */
#include "geo2/objects/area_of_use.h"
#include "geo2/objects/geo_error.h"
#include "geo2/objects/geodetic_item.h"
#include "geo2/objects/items.h"
#include "geo2/objects/method_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace Hvl::geo2;
using Hvl::unit::degrees;
using Hvl::unit::radians;

namespace {

constexpr double item_pi = std::numbers::pi;

// The least concrete geodetic definition: default unit metre, default area
// a recognisable one so a test sees that the default was installed.
class test_item : public geodetic_item {
public:
    test_item() : geodetic_item("test") {}
    // The counter lets a test tell an installed default from a metre that was there already or
    // found by look-up.
    void set_default_unit() override
    {
        unit_.assign(unit_of_measure::meter());
        ++default_units;
    }
    void set_default_area() override { set_world_area(); }
    // Gives tests write access past any setter, so that an unusable unit can be in place before
    // normalization runs.
    unit_of_measure& held_unit() { return unit_; }
    int default_units = 0;
};

// The order is west, east, south, north, as in the constructor. All four are plain doubles here,
// so the compiler cannot catch a swapped pair.
degree_area degree_box(double west, double east, double south, double north)
{
    return degree_area("box", degrees(west), degrees(east), degrees(south), degrees(north));
}

// The numbers are taken as radians and not converted, so callers with degrees must multiply by pi
// / 180 first.
radian_area radian_box(double west, double east, double south, double north)
{
    return radian_area("box", radians(west), radians(east), radians(south), radians(north));
}

} // namespace

TEST(ItemMixins, FreshItemsHaveNoAuthorityAndNoStatus)
{
    const authorized_alias_item item("x", "y");
    EXPECT_EQ(item.name(), "x");
    EXPECT_EQ(item.alias(), "y");
    EXPECT_EQ(item.authority_name(), "");
    EXPECT_EQ(item.authority_code(), -1);

    struct status_case {
        int status;
        bool has_status;
        bool built_in;
    };
    // Only positive values count as a status. Being built in is a narrower property: 11 has it and
    // 1 does not.
    for (const status_case c : {status_case{0, false, false}, {1, true, false}, {11, true, true}, {-1, false, false}}) {
        SCOPED_TRACE(c.status);
        test_item definition;
        definition.set_status(c.status);
        EXPECT_EQ(definition.has_status(), c.has_status);
        EXPECT_EQ(definition.is_built_in(), c.built_in);
    }
    const test_item fresh;
    EXPECT_EQ(fresh.status(), 0);
    EXPECT_EQ(fresh.authority_code(), -1);
    EXPECT_EQ(fresh.unit().factor(), 1.0);
    EXPECT_EQ(fresh.unit().kind(), 0);
    EXPECT_EQ(fresh.area().west(), radians(-item_pi));
    EXPECT_EQ(fresh.area().north(), radians(item_pi / 2));
    // The bounds already span the globe, but the name "World" appears only once the default area
    // is installed. The empty name tells the two states apart.
    EXPECT_EQ(fresh.area().name(), "");
}

TEST(ItemMixins, AuthorizedAliasItemCopyAndMove)
{
    authorized_alias_item source("name", "alias");
    source.set_authority(authority("EPSG", 42));
    authorized_alias_item copy(source);
    EXPECT_EQ(copy.authority_name(), "EPSG");
    EXPECT_EQ(copy.authority_code(), 42);

    authorized_alias_item moved(std::move(source));
    EXPECT_EQ(moved.name(), "name");
    EXPECT_EQ(moved.authority_code(), 42);
    // Moving empties the strings of the source, but its numeric code stays at 42. An authority
    // code alone therefore does not show that an item still holds its content.
    EXPECT_TRUE(source.name().empty()); // NOLINT(bugprone-use-after-move): part of the contract
    EXPECT_TRUE(source.alias().empty());
    EXPECT_TRUE(source.authority_name().empty());
    EXPECT_EQ(source.authority_code(), 42);

    authorized_alias_item target("t", "u");
    target = copy;
    EXPECT_EQ(target.name(), "name");
    EXPECT_EQ(target.alias(), "alias");
    EXPECT_EQ(target.authority_code(), 42);

    authorized_index_item reference;
    // -1 means that no index has been assigned, which leaves 0 free as a valid index.
    EXPECT_EQ(reference.index(), -1);
    reference.set_index(3);
    reference.set_name("datum");
    const authorized_index_item reference_copy = reference;
    EXPECT_EQ(reference_copy.index(), 3);
    EXPECT_EQ(reference_copy.name(), "datum");
}

TEST(AreaOfUse, ConstructorTakesWestEastSouthNorth)
{
    // Four different numbers make any mix-up visible: the arguments run west, east, south, north,
    // so the second is the east bound and the third the south bound.
    const plain_area area("n", 1, 2, 3, 4);
    EXPECT_EQ(area.west(), 1);
    EXPECT_EQ(area.south(), 3);
    EXPECT_EQ(area.east(), 2);
    EXPECT_EQ(area.north(), 4);
    EXPECT_EQ(area.name(), "n");
    EXPECT_EQ(area.alias(), "");
    EXPECT_EQ(area.authority_code(), -1);
}

TEST(AreaOfUse, ContainsIncludesEdgesAndDoesNotWrap)
{
    const degree_area box = degree_box(10, 20, 50, 60);
    struct point_case {
        double lon;
        double lat;
        bool inside;
    };
    const point_case cases[] = {{10, 50, true}, {20, 60, true}, {15, 55, true}, {20.000001, 55, false},
                                {15, 49.999999, false}, {15, 60.000001, false}};
    for (const point_case c : cases) {
        SCOPED_TRACE(std::to_string(c.lon) + " " + std::to_string(c.lat));
        EXPECT_EQ(box.contains(degrees(c.lon), degrees(c.lat)), c.inside);
    }
    // Across the antimeridian, held with east above 180: -175 is the caller's to wrap.
    const degree_area pacific = degree_box(170, 190, -10, 10);
    // Bounds are compared as plain numbers. -175 is not between 170 and 190, but the same meridian
    // written as 185 is.
    EXPECT_FALSE(pacific.contains(degrees(-175), degrees(0)));
    EXPECT_TRUE(pacific.contains(degrees(-175 + 360), degrees(0)));
    // NaN has to count as outside. A test phrased as "not west of and not east of" would accept
    // it, because both comparisons are false.
    EXPECT_FALSE(box.contains(degrees(std::numeric_limits<double>::quiet_NaN()), degrees(55)));
}

TEST(AreaOfUse, IntersectionsOfBounds)
{
    const plain_area a("a", 0, 10, 0, 10);
    const plain_area touching("b", 10, 20, 0, 10);
    const plain_area overlapping("c", 5, 15, -5, 5);
    const plain_area apart("d", 20, 30, 20, 30);
    // Sharing only the edge at 10 is no intersection, although a point on that edge is contained
    // in both boxes.
    EXPECT_FALSE(area_bounds_intersect(a, touching));
    EXPECT_TRUE(area_bounds_intersect(a, overlapping));
    EXPECT_TRUE(area_bounds_intersect(overlapping, a));
    EXPECT_FALSE(area_bounds_intersect(a, apart));

    // The larger west and south and the smaller east and north are kept: max(0, 5) = 5, max(0, -5)
    // = 0, min(10, 15) = 10 and min(10, 5) = 5.
    const plain_area common = area_bounds_intersection(a, overlapping);
    EXPECT_EQ(common.west(), 5);
    EXPECT_EQ(common.south(), 0);
    EXPECT_EQ(common.east(), 10);
    EXPECT_EQ(common.north(), 5);

    // Disjoint boxes give no error but reversed bounds, here west 20 and east 10. Callers must
    // test for that, or let the area normalization replace it.
    const plain_area reversed = area_bounds_intersection(a, apart);
    EXPECT_LT(reversed.east(), reversed.west());
    EXPECT_LT(reversed.north(), reversed.south());
}

TEST(AreaItem, NormalizeAreaInstallsTheDefaultForReversedBoundsOnly)
{
    struct normalize_case {
        const char* legend;
        radian_area area;
        bool replaced;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const radian_area a = radian_box(0.0, 0.1, 0.0, 0.1);
    const radian_area b = radian_box(0.2, 0.3, 0.2, 0.3);
    // Only strictly reversed or NaN bounds are replaced. A single point has equal bounds and
    // stays, and so does a box reaching 190 degrees east, because its east is still greater than
    // its west.
    const normalize_case cases[] = {
        {"disjoint intersection", area_bounds_intersection(a, b), true},
        {"valid box", a, false},
        {"across the antimeridian", radian_box(170 * item_pi / 180, 190 * item_pi / 180, 0.0, 0.1), false},
        {"a single point", radian_box(0.1, 0.1, 0.2, 0.2), false},
        {"north below south", radian_box(0.0, 0.1, 0.2, 0.1), true},
        {"NaN bound", radian_box(nan, 0.1, 0.0, 0.1), true},
    };
    for (const normalize_case& c : cases) {
        SCOPED_TRACE(c.legend);
        test_item item;
        item.set_area(c.area);
        item.normalize_area();
        EXPECT_EQ(item.area().name() == "World", c.replaced);
        if (c.replaced) {
            EXPECT_EQ(item.area().authority_name(), "EPSG");
            EXPECT_EQ(item.area().authority_code(), 1262);
            EXPECT_EQ(item.area().west(), radians(-item_pi));
            EXPECT_EQ(item.area().south(), radians(-item_pi / 2));
            EXPECT_EQ(item.area().east(), radians(item_pi));
            EXPECT_EQ(item.area().north(), radians(item_pi / 2));
        } else {
            EXPECT_EQ(item.area().east(), c.area.east());
        }
    }
}

TEST(AreaItem, EqualityWithinOneHundredMetres)
{
    // 100 m divided by a radius of 6371000 m. The factors 0.9 and 1.1 below therefore stand for
    // shifts of 90 m and 110 m along a meridian.
    constexpr double tolerance = 1.5696105811844187e-5; // rad, 100 m at the mean radius
    test_item a;
    test_item b;
    a.set_area(radian_box(0.1, 0.2, 0.3, 0.4));
    b.set_area(radian_area("other name", radians(0.1 + tolerance * 0.9), radians(0.2), radians(0.3), radians(0.4)));
    EXPECT_TRUE(a == b); // names not compared
    // From here on one bound at a time is moved, so that a comparison leaving out that bound would
    // be noticed.
    b.set_area(radian_box(0.1, 0.2, 0.3, 0.4 + tolerance * 1.1));
    EXPECT_FALSE(a == b);
    // The bound moves down this time, so the difference has to be taken without its sign.
    b.set_area(radian_box(0.1, 0.2 - tolerance * 1.1, 0.3, 0.4));
    EXPECT_FALSE(a == b);
}

TEST(UnitItem, NormalizeUnit)
{
    struct normalize_case {
        const char* legend;
        const char* name;
        double factor;
        int kind;
        const char* expected_name;
        int expected_defaults;
    };
    // Kind 1 is a length. A negative factor brings in the default even if the unit has a name, a
    // usable named unit keeps that name, and an unnamed one is looked up by factor and kind. With
    // kind 0, or a factor such as 0.3 that matches nothing, it stays unnamed without an error.
    const normalize_case cases[] = {
        {"negative factor", "", -1.0, 1, "meter", 1},
        {"negative named", "mine", -0.5, 1, "meter", 1},
        {"unnamed foot", "", 0.3048, 1, "foot", 0},
        {"named foot", "voet", 0.3048, 1, "voet", 0},
        {"unnamed, kind 0", "", 0.3048, 0, "", 0},
        {"unnamed, no match", "", 0.3, 1, "", 0},
    };
    for (const normalize_case& c : cases) {
        SCOPED_TRACE(c.legend);
        // A unit cannot hold a zero factor (it becomes 1.0); a negative one
        // is what reaches normalize_unit as unusable.
        test_item item;
        unit_of_measure unit(c.factor, c.kind);
        unit.set_name(c.name);
        // Written directly into the item, so that the explicit call below is the only
        // normalization that takes place.
        item.held_unit() = unit;
        item.normalize_unit();
        EXPECT_EQ(item.unit().name(), c.expected_name);
        EXPECT_EQ(item.default_units, c.expected_defaults);
    }
}

TEST(MethodItem, EqualityComparesHeldNamesAndAuthorityExactly)
{
    method_item a;
    a.method().set_name("Transverse Mercator");
    a.method().set_alias("tmerc");
    a.method().set_authority(authority("EPSG", 9807));
    method_item b = a;
    EXPECT_TRUE(a == b);
    b.method().set_alias("TMerc");
    EXPECT_FALSE(a == b);
    // Starting again from an equal copy leaves exactly one difference in each check. Case and
    // trailing blanks count, in the authority name as well as in the method's own names.
    b = a;
    b.method().set_authority(authority("epsg", 9807));
    EXPECT_FALSE(a == b);
    b = a;
    b.method().set_authority(authority("EPSG", 9808));
    EXPECT_FALSE(a == b);
    b = a;
    b.method().set_name("Transverse Mercator ");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.method_authority().code(), 9807);
    EXPECT_EQ(a.method_name(), "Transverse Mercator");
    EXPECT_EQ(a.method_alias(), "tmerc");
}

namespace {

class test_method_units : public method_units_item {
public:
    // Left empty on purpose: the fallback units seen in these tests must then come from the base
    // class and not from this hook.
    void set_default_units() override {}
};

class test_model_units : public model_units_item {
public:
    void units_from_file_unit() override {}
};

} // namespace

TEST(MethodUnits, SettersStoreThenNormalize)
{
    test_method_units units;
    // The setter that was called decides the kind, so a name and a factor are enough for an angle
    // to end up with kind 2.
    units.set_angular_unit("gon", 0.015707963267948967);
    EXPECT_EQ(units.angular_unit().name(), "gon");
    EXPECT_EQ(units.angular_unit().kind(), 2);
    EXPECT_EQ(units.angular_unit().factor(), 0.015707963267948967);

    // Without a name, the factor 0.3048 is looked up among the lengths, and the unit takes over
    // both the name and the code 9002 of the foot.
    units.set_linear_unit("", 0.3048);
    EXPECT_EQ(units.linear_unit().name(), "foot");
    EXPECT_EQ(units.linear_unit().authority_code(), 9002);

    units.set_linear_unit(unit_of_measure::meter());
    // A zero factor must not survive, since converting back would divide by it. The slot ends as
    // the metre with factor 1.0.
    units.set_linear_unit("", 0.0);
    EXPECT_EQ(units.linear_unit().name(), "meter");
    EXPECT_EQ(units.linear_unit().factor(), 1.0);

    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        test_method_units fresh;
        // The kinds follow the slots: 1 for length, 2 for angle and 3 for scale. The factor is
        // negative because a zero would already have been turned into 1.0 by the unit itself.
        const unit_of_measure negative(-2.0, slot + 1);
        // A bad angular unit falls back to the degree, not to the radian, although the radian is
        // the angle with factor 1.0.
        const char* expected[] = {"meter", "degree", "unity"};
        if (slot == 0)
            fresh.set_linear_unit(negative);
        if (slot == 1)
            fresh.set_angular_unit(negative);
        if (slot == 2)
            fresh.set_scale_unit(negative);
        const unit_of_measure u =
            slot == 0 ? fresh.linear_unit() : slot == 1 ? fresh.angular_unit() : fresh.scale_unit();
        EXPECT_EQ(u.name(), expected[slot]);
        EXPECT_GT(u.factor(), 0.0);
    }

    // The same factor 1.0 has to lead to three different names, so the look-up depends on the slot
    // and not on the factor alone.
    test_method_units all;
    all.normalize_units(); // kind-0 units of factor 1 find nothing and stay unnamed
    EXPECT_EQ(all.linear_unit().name(), "meter");
    EXPECT_EQ(all.angular_unit().name(), "radian");
    EXPECT_EQ(all.scale_unit().name(), "unity");
}

// A unit given by name and factor must not keep the authority of the unit
// it replaces: a WKT writer would give "gon" the EPSG code of the degree.
TEST(MethodUnits, NamedFactorDropsThePreviousAuthority)
{
    test_method_units units;
    units.set_angular_unit(unit_of_measure::degree());
    units.set_angular_unit("gon", 0.015707963267948967);
    EXPECT_EQ(units.angular_unit().authority_code(), -1);
    EXPECT_EQ(units.angular_unit().authority_name(), "");
    EXPECT_EQ(units.angular_unit().alias(), "");

    test_model_units model;
    model.set_vertical_unit(unit_of_measure::meter());
    // The replaced unit had a code of its own, so -1 shows that the code was cleared and not
    // merely never set.
    model.set_vertical_unit("survey", 0.5);
    EXPECT_EQ(model.vertical_unit().authority_code(), -1);
}

TEST(ModelUnits, KindArgumentForcesTheLookUp)
{
    test_model_units model;
    // A horizontal unit may be a length or an angle, so factor 1.0 alone is ambiguous between
    // metre and radian. It stays unnamed until a kind is given.
    model.set_horizontal_unit("", 1.0);
    EXPECT_EQ(model.horizontal_unit().name(), "");
    EXPECT_EQ(model.horizontal_unit().factor(), 1.0);
    model.normalize_horizontal_unit(2);
    EXPECT_EQ(model.horizontal_unit().name(), "radian");

    // A named unit is looked up only with a kind given.
    model.set_vertical_unit("voet", 0.3048);
    EXPECT_EQ(model.vertical_unit().name(), "voet");
    // Giving the kind overrides the caller's own name, so "voet" becomes "foot". Code that must
    // keep a custom name should not pass a kind.
    model.normalize_vertical_unit(1);
    EXPECT_EQ(model.vertical_unit().name(), "foot");

    // The kind held by the rejected unit selects the fallback: kind 2 leads to the degree here,
    // and kind 1 to the metre below.
    model.set_horizontal_unit(unit_of_measure(-1.0, 2));
    EXPECT_EQ(model.horizontal_unit().name(), "degree");
    model.set_vertical_unit(unit_of_measure(-1.0, 1));
    EXPECT_EQ(model.vertical_unit().name(), "meter");
}

namespace {

// The fixed underlying type makes -1 and p_count valid values of the enum, so the out-of-range
// casts in the tests are well defined.
enum test_parameter : int32_t { p_name = 0, p_length = 1, p_angle = 2, p_rate = 3, p_scale = 4, p_time = 5, p_count = 6 };

// Smallest working parameter set: values live in an array indexed by id, while the base keeps one
// "has been set" mark per parameter. Setting stores the value, marks it and then notifies if
// asked, and the notification arrives in update_derived, which only counts.
class test_parameters : public parameter_item<test_parameter> {
public:
    test_parameters() : parameter_item(p_count) {}
    double parameter_value(test_parameter id) const override { return values[id]; }
    void set_parameter_value(test_parameter id, double value, bool notify) override
    {
        if (id >= 0 && id < p_count)
            values[id] = value;
        // The mark and the value must both be in place before the notification, because an update
        // of derived values would read them.
        mark_parameter_set(id);
        if (notify)
            parameter_changed(id);
    }
    void set_parameter_text(test_parameter id, const std::string& text, bool notify) override
    {
        // Text takes the same path as numbers, so marking and notification behave alike. std::stod
        // throws on text that does not start with a number, before anything is stored.
        set_parameter_value(id, std::stod(text), notify);
    }
    std::string parameter_text(test_parameter id) const override { return std::to_string(values[id]); }
    int32_t parameter_unit_kind(test_parameter id) const override
    {
        // Indexed by parameter id, so the order must follow the enum. The rate has kind 11, which
        // the tests expect to count both as a length and as a rate.
        static constexpr int32_t kinds[] = {0, 1, 2, 11, 3, 4};
        return id >= 0 && id < p_count ? kinds[id] : 0;
    }
    void update_derived() override { ++updates; }
    bool uses_parameter(test_parameter id) const override { return id >= 0 && id < p_count; }

    double values[p_count] = {};
    int updates = 0;
};

} // namespace

TEST(ParameterItem, BitsKindsAndNotification)
{
    test_parameters p;
    EXPECT_FALSE(p.is_parameter_set(static_cast<test_parameter>(-1)));
    EXPECT_FALSE(p.is_parameter_set(p_count));
    EXPECT_FALSE(p.is_parameter_set(p_length));

    // Without notification the parameter is marked as set but nothing is recalculated. This allows
    // several values to be stored before a single update.
    p.set_parameter_value(p_length, 2.0, false);
    EXPECT_TRUE(p.is_parameter_set(p_length));
    EXPECT_FALSE(p.is_parameter_set(p_angle));
    EXPECT_EQ(p.updates, 0);

    p.set_parameter_value(p_angle, 0.5, true);
    EXPECT_EQ(p.updates, 1);
    p.set_parameter_text(p_scale, "1.5", true);
    EXPECT_EQ(p.updates, 2);
    EXPECT_TRUE(p.is_parameter_set(p_scale));

    // Out-of-range ids set no bit and reach no update.
    p.parameter_changed(p_count);
    p.parameter_changed(static_cast<test_parameter>(-1));
    EXPECT_EQ(p.updates, 2);

    struct kind_case {
        test_parameter id;
        bool length, angle, scale, time, rate;
    };
    const kind_case cases[] = {
        {p_name, false, false, false, false, false},  {p_length, true, false, false, false, false},
        {p_angle, false, true, false, false, false},  {p_rate, true, false, false, false, true},
        {p_scale, false, false, true, false, false},  {p_time, false, false, false, true, false},
    };
    for (const kind_case c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(p.is_length_parameter(c.id), c.length);
        EXPECT_EQ(p.is_angle_parameter(c.id), c.angle);
        EXPECT_EQ(p.is_scale_parameter(c.id), c.scale);
        EXPECT_EQ(p.is_time_parameter(c.id), c.time);
        EXPECT_EQ(p.is_rate_parameter(c.id), c.rate);
    }

    // The marks have to be copied with the values, otherwise a copy would treat given parameters
    // as missing.
    const test_parameters copy = p;
    EXPECT_TRUE(copy.is_parameter_set(p_scale));
    EXPECT_EQ(copy.parameter_count(), p_count);
}

namespace {

class test_method : public geodetic_method_item {
public:
    test_method() : geodetic_method_item("method") {}
    void set_default_area() override { set_world_area(); }
    void set_default_units() override {}
};

class test_model : public geodetic_model_item {
public:
    test_model() : geodetic_model_item("model") {}
    void set_default_area() override { set_world_area(); }
    void units_from_file_unit() override {}
};

} // namespace

// The bases for methods and models bring together name, status, units, area and method. This
// checks that each part starts neutral when they are combined, and that normalization still works
// through the combined class.
TEST(GeodeticMethodAndModelItems, StartUnnamedOnTheWholeGlobe)
{
    test_method method;
    EXPECT_EQ(method.name(), "method");
    EXPECT_EQ(method.status(), 0);
    EXPECT_EQ(method.linear_unit().kind(), 0);
    EXPECT_EQ(method.linear_unit().factor(), 1.0);
    EXPECT_EQ(method.method_name(), "");
    EXPECT_EQ(method.area().east(), radians(item_pi));
    method.normalize_units();
    EXPECT_EQ(method.angular_unit().name(), "radian");

    test_model model;
    EXPECT_EQ(model.horizontal_unit().kind(), 0);
    EXPECT_EQ(model.vertical_unit().factor(), 1.0);
    EXPECT_EQ(model.area().south(), radians(-item_pi / 2));
}

TEST(GeoError, TextIsTheMessageUnchanged)
{
    try {
        throw geo_error("geo2::polynomial has NO inverse");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "geo2::polynomial has NO inverse");
        EXPECT_NE(dynamic_cast<const geo_error*>(&e), nullptr);
    }
}

TEST(UnitBase, ExplicitConversionBetweenDegreesAndRadians)
{
    // A bare number or an angle in degrees passed where radians are expected must fail to compile.
    // The size check adds that the wrapper costs no storage beyond its double.
    static_assert(!std::is_convertible_v<double, radians>);
    static_assert(!std::is_convertible_v<degrees, radians>);
    static_assert(sizeof(radians) == sizeof(double));
    const radians r = Hvl::unit::unit_cast<radians>(degrees(180.0));
    EXPECT_DOUBLE_EQ(r.value(), item_pi);
    // One radian has to match to the last bit, while the 180 degree case above allows the few
    // units in the last place that EXPECT_DOUBLE_EQ accepts.
    EXPECT_EQ(Hvl::unit::unit_cast<degrees>(radians(1.0)).value(), 57.29577951308232);
    EXPECT_LT(radians(1.0), radians(2.0));
}
