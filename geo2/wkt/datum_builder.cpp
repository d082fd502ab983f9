// GEOGCS bodies, DATUM, SPHEROID, PRIMEM and TOWGS84 nodes into the
// geodetic datum and its parts.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <cmath>

namespace Hvl::geo2::wkt
{

namespace
{

// The datum has no setters for its ellipsoid and meridian: a fresh datum
// on the new parts takes over everything else and is assigned back.
void replace_datum_parts(geodetic_datum& datum, const datum_ellipsoid& ellipsoid,
                         const datum_meridian& meridian)
{
    geodetic_datum fresh(datum.name(), ellipsoid, meridian);
    fresh.set_status(datum.status());
    fresh.authorized_item::set_authority(datum.get_authority());
    fresh.set_unit(datum.unit());
    fresh.set_area(datum.area());
    fresh.reference() = datum.reference();
    if (datum.extra_operation())
        fresh.set_extra_operation(datum.extra_operation()->clone());
    datum.assign(fresh);
}

// A TOWGS84 translation, rotation and scale: metres, arc-seconds, ppm.
constexpr int32_t position_vector_convention = 1;

} // namespace

bool object_builder::build_geodetic_datum(const wkt_object& given, geodetic_datum& datum,
                                          unit_of_measure& angular_unit,
                                          std::unique_ptr<transformation>& to_wgs84)
{
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "GEOGCS")
        return add_error("Not of type geog_cs. ");
    if (node.value_count() > 0)
        datum.set_name(node.value(0));
    read_authority(node, static_cast<authorized_item&>(datum));

    if (const wkt_object* unit = node.find_child("UNIT"))
        unit_by_name(*unit, angular_unit);
    else
        angular_unit = unit_of_measure::degree();

    bool ok = true;
    for (const auto& child : node.children()) {
        if (!ok)
            break;
        if (child.keyword() == "DATUM") {
            ok = build_datum(child, datum, to_wgs84);
        } else if (child.keyword() == "PRIMEM") {
            datum_meridian meridian = datum_meridian::greenwich();
            ok = build_prime_meridian(child, meridian, angular_unit);
            if (ok)
                replace_datum_parts(datum, datum.ellipsoid(), meridian);
        }
    }
    datum.set_unit(angular_unit);
    return ok;
}

bool object_builder::build_datum(const wkt_object& given, geodetic_datum& datum,
                                 std::unique_ptr<transformation>& to_wgs84)
{
    to_wgs84.reset();
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "DATUM")
        return add_error("Not of type datum");
    if (node.value_count() > 0)
        datum.reference().set_name(node.value(0));
    read_index_authority(node, datum.reference());

    bool ok = true;
    for (const auto& child : node.children()) {
        if (!ok)
            break;
        if (child.keyword() == "SPHEROID") {
            datum_ellipsoid ellipsoid = datum_ellipsoid::wgs_84();
            ok = build_ellipsoid(child, ellipsoid);
            if (ok)
                replace_datum_parts(datum, ellipsoid, datum.meridian());
        } else if (child.keyword() == "TOWGS84") {
            // A later TOWGS84 or CONCAT_MT replaces (and releases) the earlier one.
            std::unique_ptr<transformation_matrix> matrix;
            ok = build_towgs84(child, matrix);
            to_wgs84 = std::move(matrix);
        } else if (child.keyword() == "CONCAT_MT") {
            ok = build_grid_transformation(child, to_wgs84);
        }
    }
    return ok;
}

bool object_builder::build_ellipsoid(const wkt_object& given, datum_ellipsoid& out)
{
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "SPHEROID")
        return add_error("Not of type spheroid. ");
    if (node.value_count() < 3)
        return add_error("Not enough parameters in ellipsoid. ");

    authority code;
    const bool has_authority = find_authority(node.children(), code);
    unit_of_measure unit = unit_of_measure::meter();
    if (const wkt_object* u = node.find_child("UNIT"))
        unit_by_name(*u, unit);

    const double a = node.value_as_double(1);
    const double v = node.value_as_double(2);
    const double f = unit.factor();
    if (!std::isfinite(a * f) || a * f <= 0.0)
        return add_error("Semi-major axis of ellipsoid \"" + node.value(0) + "\" is not a positive length. ");
    if (!std::isfinite(v))
        return add_error("Inverse flattening of ellipsoid \"" + node.value(0) + "\" is not a number. ");
    // 0 is a sphere; at most 1 leaves no semi-minor axis, below 0 a prolate one.
    if (v < 0.0 || (v > 0.0 && v <= 1.0))
        return add_error("Inverse flattening of ellipsoid \"" + node.value(0) + "\" is " +
                         (v < 0.0 ? "negative" : "not above 1 (no positive semi-minor axis)") + ". ");
    // Above 1000 the third value is the semi-minor axis, in the SPHEROID's
    // unit, when it can be one (at least half the semi-major axis); below
    // that it is the inverse flattening of a small body (Mercury's 1075),
    // as PROJ reads every third value.
    const bool semi_minor = v > 1000.0 && v >= 0.5 * a;
    const ellipsoid shape = semi_minor ? ellipsoid::from_semi_axes(a * f, v * f) : ellipsoid(a * f, v);
    out = datum_ellipsoid(node.value(0), shape);
    out.set_unit(unit);
    if (has_authority)
        out.set_authority(code);
    return true;
}

bool object_builder::build_prime_meridian(const wkt_object& given, datum_meridian& out,
                                          const unit_of_measure& angular_unit)
{
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "PRIMEM")
        return add_error("Not of type meridian. ");
    if (node.value_count() < 2)
        return add_error("Not enough parameters in meridian. ");

    authority code;
    const bool has_authority = find_authority(node.children(), code);
    // Always degrees, whatever the GEOGCS's unit: that is how it is written.
    const double longitude = node.value_as_double(1) * unit_of_measure::degree().factor();
    out = datum_meridian(node.value(0), longitude);
    out.set_unit(angular_unit);
    if (has_authority)
        out.set_authority(code);
    return true;
}

bool object_builder::build_towgs84(const wkt_object& node, std::unique_ptr<transformation_matrix>& out)
{
    out.reset();
    if (node.keyword() != "TOWGS84")
        return add_error("Not of type towgs84. ");
    if (node.value_count() != 7)
        return add_error("Construction of matrix transformation from towgs84 failed. ");
    double v[7];
    for (size_t i = 0; i < 7; ++i)
        v[i] = node.value_as_double(i);
    out = std::make_unique<transformation_matrix>(
        v[0], v[1], v[2], v[3], v[4], v[5], v[6], unit_of_measure::meter(), unit_of_measure::arcsecond(),
        unit_of_measure::part_per_million(), position_vector_convention, 0);
    return true;
}

bool object_builder::find_authorized_definition(const std::string& keyword, const std::string& authority_name,
                                                int32_t code, const std::vector<std::string>& texts,
                                                wkt_object& out)
{
    for (const auto& text : texts) {
        const wkt_object root(text);
        if (root.child_count() == 0)
            continue;
        const wkt_object& node = unwrap_collection(root);
        if (node.keyword() != keyword)
            continue;
        for (const auto& child : node.children())
            if (child.keyword() == "AUTHORITY" && child.value_count() == 2 &&
                child.value(0) == authority_name && child.value_as_int(1) == code) {
                out = node;
                return true;
            }
    }
    return add_error("Not enough parameters in authorized definition. ");
}

bool object_builder::build_ellipsoid_by_authority(const std::vector<std::string>& texts,
                                                  const std::string& authority_name, int32_t code,
                                                  datum_ellipsoid& out)
{
    wkt_object node;
    return find_authorized_definition("SPHEROID", authority_name, code, texts, node) &&
           build_ellipsoid(node, out);
}

bool object_builder::build_prime_meridian_by_authority(const std::vector<std::string>& texts,
                                                       const std::string& authority_name, int32_t code,
                                                       datum_meridian& out)
{
    wkt_object node;
    return find_authorized_definition("PRIMEM", authority_name, code, texts, node) &&
           build_prime_meridian(node, out, unit_of_measure::degree());
}

} // namespace Hvl::geo2::wkt
