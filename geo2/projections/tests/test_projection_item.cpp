#include "geo2/projections/datum_sphere.h"
#include "geo2/projections/projection_item.h"
#include "projections_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Hvl::geo2;

namespace {
// Counts update_derived calls across copies (an assignment copies members).
int item_updates = 0;

// An item that records what it was told, as a projection would.
class recording_item : public projection_item {
public:
    using projection_item::projection_item;
    void update_derived() override { ++item_updates; }
    void parameter_changed(projection_parameter_id_t id) override
    {
        changed.push_back(id);
        projection_item::parameter_changed(id);
    }
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_latitude_of_origin || id == pp_longitude_of_origin ||
               id == pp_false_easting || id == pp_scale_factor || id == pp_standard_parallel_1 ||
               id == pp_variant;
    }
    std::vector<projection_parameter_id_t> changed;
};
} // namespace

TEST(ProjectionItem, EveryIdAsOneTable)
{
    recording_item item(datum_ellipsoid::wgs_84(), {0.25, 0.5}, {500000.0, 10.0}, 0.9996);
    item.set_standard_parallels({0.1, 0.2}, false);
    item.set_azimuth(0.3, false);
    item.set_rectified_grid_angle(0.4, false);
    item.set_zone_width(0.05, false);
    item.set_parameter_17(6371000.0, false);
    item.set_vertical_offset(12.5, false);
    item.set_accuracy(0.75, false);
    item.set_variant(2, false);
    item.set_axis_orientation(3, false);
    item.set_name("UTM 31N");
    item.set_default_units();
    struct id_case {
        projection_parameter_id_t id;
        double value;
        const char* text;
        int kind;
    };
    const id_case cases[] = {
        {pp_name, 0.0, "UTM 31N", 0},
        {pp_status, 0.0, "0", 0},
        {pp_authority_name, 0.0, "", 0},
        {pp_authority_code, 0.0, "-1", 0},
        {pp_method_authority_name, 0.0, "", 0},
        {pp_method_code, 0.0, "-1", 0},
        {pp_ellipsoid, 0.0, "WGS 84", 0},
        {pp_latitude_of_origin, 0.5, "0.5000000000000000", 2},
        {pp_longitude_of_origin, 0.25, "0.2500000000000000", 2},
        {pp_false_easting, 500000.0, "500000.0000", 1},
        {pp_false_northing, 10.0, "10.0000", 1},
        {pp_scale_factor, 0.9996, "0.999600000000000", 3},
        {pp_standard_parallel_1, 0.1, "0.1000000000000000", 2},
        {pp_standard_parallel_2, 0.2, "0.2000000000000000", 2},
        {pp_azimuth, 0.3, "0.3000000000000000", 2},
        {pp_rectified_grid_angle, 0.4, "0.4000000000000000", 2},
        {pp_zone_width, 0.05, "0.0500000000000000", 2},
        {pp_parameter_17, 6371000.0, "6371000.0000", 1},
        {pp_vertical_offset, 12.5, "12.5000", 1},
        {pp_linear_unit_name, 0.0, "meter", 0},
        {pp_linear_unit_factor, 0.0, "1.000000000000000", 0},
        {pp_angular_unit_name, 0.0, "degree", 0},
        {pp_angular_unit_factor, 0.0, "0.017453292519943", 0},
        {pp_scale_unit_name, 0.0, "unity", 0},
        {pp_scale_unit_factor, 0.0, "1.000000000000000", 0},
        {pp_accuracy, 0.75, "0.7500", 1},
        {pp_variant, 0.0, "B", 0},
        {pp_axis_orientation, 0.0, "W N", 0},
    };
    for (const id_case& c : cases) {
        EXPECT_EQ(item.parameter_value(c.id), c.value) << c.id;
        EXPECT_EQ(item.parameter_text(c.id), c.text) << c.id;
        EXPECT_EQ(item.parameter_unit_kind(c.id), c.kind) << c.id;
    }
    const std::pair<int, const char*> variants[] = {{0, "default"}, {1, "A"}, {2, "B"}, {3, "C"}, {7, "default"}};
    for (const auto& [v, text] : variants) {
        item.set_variant(v, false);
        EXPECT_EQ(item.parameter_text(pp_variant), text) << v;
    }
    const std::pair<int, const char*> orientations[] = {{0, "default"}, {1, "E N"}, {2, "W S"}, {3, "W N"}, {4, "default"}};
    for (const auto& [o, text] : orientations) {
        item.set_axis_orientation(o, false);
        EXPECT_EQ(item.parameter_text(pp_axis_orientation), text) << o;
    }
    EXPECT_EQ(item.parameter_text(static_cast<projection_parameter_id_t>(28)), "unknown parameter");
    EXPECT_EQ(item.parameter_text(static_cast<projection_parameter_id_t>(-1)), "unknown parameter");
    EXPECT_EQ(item.parameter_value(static_cast<projection_parameter_id_t>(28)), 0.0);
}

TEST(ProjectionItem, SetBitsAndNotificationFollowTheProtocol)
{
    recording_item item;
    for (int id = 6; id < pp_count; ++id) {
        if (id < 19 || id > 24) {
            EXPECT_FALSE(item.is_parameter_set(static_cast<projection_parameter_id_t>(id))) << id;
        }
    }
    EXPECT_EQ(item.parameter_value(pp_scale_factor), 1.0);
    EXPECT_EQ(item.parameter_text(pp_scale_factor), "1.000000000000000");
    // Pair setters: both bits, one notification with the second id.
    item.set_origin({0.1, 0.2}, true);
    EXPECT_TRUE(item.is_parameter_set(pp_latitude_of_origin));
    EXPECT_TRUE(item.is_parameter_set(pp_longitude_of_origin));
    item.set_false_origin({1.0, 2.0}, true);
    item.set_standard_parallels({0.3, 0.4}, true);
    EXPECT_EQ(item.changed, (std::vector<projection_parameter_id_t>{pp_longitude_of_origin, pp_false_northing,
                                                                     pp_standard_parallel_2}));
    // An unused id marks its bit without a recomputation.
    item.changed.clear();
    item.set_azimuth(0.5, true);
    EXPECT_TRUE(item.is_parameter_set(pp_azimuth));
    EXPECT_TRUE(item.changed.empty());
    // Without notify nothing is told.
    item.set_scale_factor(0.9996, false);
    EXPECT_TRUE(item.is_parameter_set(pp_scale_factor));
    EXPECT_TRUE(item.changed.empty());
    // An unchanged variant neither marks nor notifies.
    item.set_variant(2, true);
    EXPECT_EQ(item.changed.size(), 1u);
    item.changed.clear();
    recording_item other;
    other.set_variant(0, true);
    EXPECT_FALSE(other.is_parameter_set(pp_variant));
    item.set_variant(2, true);
    EXPECT_TRUE(item.changed.empty());
}

TEST(ProjectionItem, ScaleFactorAndAxisScalesEdgeCases)
{
    recording_item item;
    item.set_scale_factor(0.9996, false);
    EXPECT_EQ(item.axis_scales(), vertex3(0.9996, 0.9996, 1.0));
    const int updates = item_updates;
    item.set_scale_factor(0.0, true);
    EXPECT_EQ(item.scale_factor(), 0.9996);
    EXPECT_EQ(item.axis_scales(), vertex3(0.9996, 0.9996, 1.0));
    EXPECT_EQ(item_updates, updates);
    // A tiny scale factor is a value, never the one before it.
    item.set_scale_factor(1e-17, true);
    EXPECT_EQ(item.scale_factor(), 1e-17);
    EXPECT_EQ(item.axis_scales(), vertex3(1e-17, 1e-17, 1.0));
    item.set_scale_factor(0.9996, false);
    item.set_axis_scales(vertex3(2.0, 0.0, 0.0));
    EXPECT_EQ(item.axis_scales(), vertex3(2.0, 2.0, 1.0));
    EXPECT_EQ(item.reciprocal_axis_scales(), vertex3(0.5, 0.5, 1.0));
    EXPECT_EQ(item.scale_factor(), 0.9996);
    item.set_uniform_scale(4.0);
    EXPECT_EQ(item.axis_scales(), vertex3(4.0, 4.0, 1.0));
    // A constructor with k0 = 0 keeps k0 but unit axis scales.
    recording_item zero(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 0.0);
    EXPECT_EQ(zero.scale_factor(), 0.0);
    EXPECT_EQ(zero.axis_scales(), vertex3(1.0, 1.0, 1.0));
}

// A text that is not a number does not become a central meridian of 0.
TEST(ProjectionItem, TextThatIsNotANumberChangesNothing)
{
    recording_item item;
    item.set_origin({0.3, 0.1}, false);
    item.set_parameter_text(pp_longitude_of_origin, "east", true);
    EXPECT_EQ(item.origin().x, 0.3);
    EXPECT_TRUE(item.changed.empty());
    recording_item fresh;
    fresh.set_parameter_text(pp_longitude_of_origin, "x", true);
    EXPECT_FALSE(fresh.is_parameter_set(pp_longitude_of_origin));
    // A number converts, marks and notifies.
    fresh.set_parameter_text(pp_longitude_of_origin, "0.5", true);
    EXPECT_EQ(fresh.origin().x, 0.5);
    EXPECT_TRUE(fresh.is_parameter_set(pp_latitude_of_origin));
    EXPECT_EQ(fresh.changed, std::vector<projection_parameter_id_t>{pp_longitude_of_origin});
    // Ids that cannot be set from text.
    fresh.set_parameter_text(pp_variant, "2", true);
    EXPECT_EQ(fresh.variant(), 0);
    fresh.set_parameter_text(pp_ellipsoid, "Airy 1830", true);
    EXPECT_EQ(fresh.ellipsoid().name(), "WGS 84");
    // Unit factors at or below the zero are refused; a unit without a name is not set.
    fresh.set_parameter_text(pp_linear_unit_factor, "1e-12", false);
    EXPECT_EQ(fresh.linear_unit().factor(), 1.0);
    EXPECT_FALSE(fresh.is_parameter_set(pp_linear_unit_name));
    fresh.set_parameter_text(pp_linear_unit_name, "foot", false);
    fresh.set_parameter_text(pp_linear_unit_factor, "0.3048", false);
    EXPECT_TRUE(fresh.is_parameter_set(pp_linear_unit_factor));
    EXPECT_EQ(fresh.parameter_text(pp_linear_unit_factor), "0.304800000000000");
    fresh.set_parameter_text(pp_method_authority_name, "EPSG", false);
    fresh.set_parameter_text(pp_method_code, "9807", false);
    EXPECT_TRUE(fresh.is_parameter_set(pp_method_code));
}

TEST(ProjectionItem, EqualityAndAssignmentRecompute)
{
    recording_item a(datum_ellipsoid::wgs_84(), {0.1, 0.2}, {1.0, 2.0}, 0.9996);
    recording_item b(datum_ellipsoid::wgs_84(), {0.1, 0.2}, {1.0, 2.0}, 0.9996);
    EXPECT_TRUE(a == b);
    b.set_accuracy(1.0, false);
    EXPECT_TRUE(a != b);
    recording_item c(datum_ellipsoid::airy_1830(), {0.1, 0.2}, {1.0, 2.0}, 0.9996);
    EXPECT_TRUE(a != c);
    const int before = item_updates;
    c = a;
    EXPECT_EQ(item_updates, before + 1);
    EXPECT_TRUE(c == a);
    // The sphere constructor makes an ellipsoid of the sphere.
    recording_item s(datum_sphere::earth(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    EXPECT_EQ(s.ellipsoid().name(), "Earth");
    EXPECT_EQ(s.ellipsoid().semi_major_axis(), 6371000.0);
    EXPECT_EQ(s.ellipsoid().flattening(), 0.0);
}

TEST(DatumSphere, CatalogueAndLookUps)
{
    const std::vector<datum_sphere> all = datum_sphere::catalogue();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].name(), "Nautical");
    EXPECT_EQ(all[3].radius(), 6366707.0);
    EXPECT_EQ(all[3].unit().name(), "nautical mile");
    EXPECT_EQ(all[3].unit().factor(), 1852.0);
    EXPECT_EQ(all[3].authority_name(), "HVL");
    EXPECT_EQ(all[3].authority_code(), 9999);
    struct name_case {
        const char* name;
        const char* expected;
        double radius;
    };
    const name_case names[] = {
        {"WGS 84", "WGS 1984", 6378137.0}, {"ITRF2014", "GRS 1980", 6371007.0}, {"grs 80", "GRS 1980", 6371007.0},
        {"Nautical", "Nautical", 6366707.0}, {"my earth", "Earth", 6371000.0}, {"ETRS89", "ETRS89", -1.0},
        {"", "", -1.0},
    };
    for (const name_case& c : names) {
        const datum_sphere s = datum_sphere::from_name(c.name);
        EXPECT_EQ(s.name(), c.expected) << c.name;
        EXPECT_EQ(s.radius(), c.radius) << c.name;
    }
    EXPECT_EQ(datum_sphere::from_epsg_code(7035).name(), "Earth");
    EXPECT_EQ(datum_sphere::from_epsg_code(9999).name(), "Nautical");
    const datum_sphere none = datum_sphere::from_epsg_code(0);
    EXPECT_TRUE(none.is_undefined());
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.authority_code(), -1);
    EXPECT_EQ(none.unit().name(), "meter");
}

TEST(DatumSphere, ParameterTextsAndEquality)
{
    const datum_sphere earth = datum_sphere::earth();
    EXPECT_EQ(earth.parameter_text(7), "6371000.0000");
    EXPECT_EQ(earth.parameter_text(6), "6371000.0000");
    for (int id = 8; id <= 11; ++id)
        EXPECT_EQ(earth.parameter_text(id), "0.0") << id;
    EXPECT_EQ(earth.parameter_text(2), "EPSG");
    EXPECT_EQ(earth.parameter_text(3), "7035");
    EXPECT_EQ(earth.parameter_text(4), "Earth");
    EXPECT_EQ(earth.parameter_text(14), "meter");
    EXPECT_EQ(earth.parameter_text(12), "unknown parameter");
    EXPECT_TRUE(datum_sphere("a", 6371000.0) == datum_sphere("b", 6371000.00009));
    datum_sphere copy("x", 1.0);
    copy = datum_sphere::nautical();
    EXPECT_EQ(copy.name(), "Nautical");
    EXPECT_EQ(copy.unit().name(), "nautical mile");
}
