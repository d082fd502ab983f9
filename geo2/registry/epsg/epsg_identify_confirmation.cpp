// Identification, the confirmation of a candidate: a CRS found by a name,
// its datum's name or its parameters is the text's only where it does what
// the text does: the same ellipsoid, prime meridian, datum, datum shift and
// units, the axes in the same order and direction, and for a projected text
// the same positions at points of the CRS's area of use.
#include "geo2/registry/epsg/epsg_identification.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace Hvl::geo2 {

namespace {

using epsg_detail::crs_code_column;
using epsg_detail::crs_table;
using epsg_detail::same_value;

} // namespace

// A SPHEROID against a datum's ellipsoid: the semi-major axis within 1 mm,
// the inverse flattening within 1e-6, or, where the two are alike only in
// what moves a position, the semi-minor axis within 1 mm (GRS 1980 and
// WGS 84 are 0.1 mm apart, which ESRI and later EPSG versions write for
// each other: IGM95, POSGAR 2007).
bool epsg_registry::crs_identification::same_ellipsoid(const wkt::wkt_object* spheroid, epsg_code datum,
                                                       bool by_effect)
{
    if (spheroid == nullptr || spheroid->value_count() < 3)
        return true;
    const epsg_code ellipsoid_code = registry_.select_code("datum_code", datum, "ellipsoid_code", "epsg_datum", "");
    datum_ellipsoid ellipsoid;
    if (ellipsoid_code == 0 || !registry_.ellipsoid_by_code(ellipsoid_code, std::string(), ellipsoid))
        return true;
    const double a = spheroid->value_as_double(1);
    const double inverse_flattening = spheroid->value_as_double(2);
    if (!same_value(a, ellipsoid.semi_major_axis(), 1e-3))
        return false;
    return by_effect ? same_value(ellipsoid::semi_minor_axis_of(a, inverse_flattening), ellipsoid.semi_minor_axis(),
                                  1e-3)
                     : same_value(inverse_flattening, ellipsoid.inverse_flattening(), 1e-6);
}

// The prime meridian, in the GEOGCS's unit or in degrees.
bool epsg_registry::crs_identification::meridian_agrees(const geodetic_part& part, epsg_code candidate)
{
    double longitude = 0.0;
    return !part.meridian.given || candidate == 0 || !registry_.crs_meridian_longitude(candidate, longitude) ||
           part.meridian.matches(longitude);
}

bool epsg_registry::crs_identification::on_the_meridian(epsg_code candidate)
{
    return meridian_agrees(geographic_part_, candidate);
}

// The ellipsoid; by its effect only where the text names the candidate's
// own datum, so that datums told apart by their ellipsoid alone (RRAF
// 1991's two) stay apart.
bool epsg_registry::crs_identification::ellipsoid_agrees(const geodetic_part& part, epsg_code candidate)
{
    if (candidate == 0)
        return true;
    const epsg_code datum = registry_.datum_code_of_crs(candidate);
    return same_ellipsoid(part.spheroid, datum, datum != 0 && datum == part.datum);
}

// The datum: a text naming another datum on the same ellipsoid (Conakry
// 1905 under Dabola 1981's name) is another CRS. A datum and its namesake
// on another meridian ("MGI", "MGI (Ferro)") are left to the meridian rule;
// a namesake on the same meridian is another realisation ("North American
// Datum 1927 (1976)", 16 m off NAD27 at 41N 93W). A datum name the dataset
// does not hold says nothing of the CRS a name gives (Camacupa 1948's
// values under Nahrwan 1967's name): no CRS.
bool epsg_registry::crs_identification::datum_agrees(const geodetic_part& part, epsg_code candidate)
{
    if (candidate == 0)
        return true;
    if (part.datum == 0)
        return !part.named_datum;
    const epsg_code datum = registry_.datum_code_of_crs(candidate);
    if (datum == 0 || datum == part.datum)
        return true;
    const std::string text_name = registry_.select_text("datum_code", part.datum, "datum_name", "epsg_datum", "");
    const std::string name = registry_.select_text("datum_code", datum, "datum_name", "epsg_datum", "");
    if (identifier_form(std::string(), text_name, 2) == identifier_form(std::string(), name, 2))
        return true;
    const auto meridian_of = [this](epsg_code code) {
        return registry_.select_code("datum_code", code, "prime_meridian_code", "epsg_datum", "");
    };
    const auto namesake = [](const std::string& longer, const std::string& shorter) {
        return !shorter.empty() && longer.size() > shorter.size() + 2 &&
               longer.compare(0, shorter.size(), shorter) == 0 && longer.compare(shorter.size(), 2, " (") == 0;
    };
    return (namesake(text_name, name) || namesake(name, text_name)) && meridian_of(part.datum) != meridian_of(datum);
}

bool epsg_registry::crs_identification::in_the_unit(epsg_code candidate, const wkt::wkt_object* node, int32_t kind)
{
    const double factor = epsg_detail::unit_node_factor(node != nullptr ? node->find_child("UNIT") : nullptr);
    if (factor == 0.0 || candidate == 0)
        return true;
    const epsg_code cs = registry_.select_code(crs_code_column, candidate, "coord_sys_code", crs_table, "");
    const epsg_code unit =
        registry_.select_code("coord_sys_code", cs, "uom_code", "epsg_coordinateaxis", "coord_axis_order=1");
    double expected = epsg_detail::unit_factor(registry_, unit, kind);
    // A sexagesimal form (DMS, DMSH) is a writing of degrees: texts state
    // such a CRS in degrees.
    if (expected == 0.0 && kind == unit_kind_angle && registry_.unit_table_.count(unit) != 0 &&
        registry_.unit_table_.at(unit).kind() == unit_kind_angle)
        expected = epsg_detail::unit_factor(registry_, 9102, kind);
    return expected == 0.0 || same_value(factor, expected, 0.0);
}

// A text's TOWGS84 is the CRS's when it is one of the CRS's Helmert shifts
// to WGS 84 (of its Greenwich twin for another meridian), either way, the
// translations within 1 mm; a CRS with none takes only the zero shift, and
// only on WGS 84's own datum.
bool epsg_registry::crs_identification::shift_agrees(const geodetic_part& part, epsg_code candidate)
{
    const wkt::wkt_object* towgs84 = part.towgs84;
    if (towgs84 == nullptr || towgs84->value_count() < 3 || candidate == 0)
        return true;
    double given[7] = {};
    for (size_t i = 0; i < 7 && i < towgs84->value_count(); ++i)
        given[i] = towgs84->value_as_double(i);
    const auto twin = registry_.rotation_target_table_.find(candidate);
    const std::string crs = std::to_string(twin != registry_.rotation_target_table_.end() ? twin->second : candidate);
    std::string methods;
    for (const epsg_code method : helmert_method_codes())
        methods.append(methods.empty() ? "" : ",").append(std::to_string(method));
    std::vector<std::pair<epsg_code, bool>> shifts;
    {
        const statement_handle statement(registry_.prepare(
            "SELECT coord_op_code,source_crs_code FROM epsg_coordoperation WHERE "
            "coord_op_type='transformation' AND coord_op_method_code IN (" +
            methods + ") AND ((source_crs_code=" + crs +
            " AND target_crs_code=4326) OR (source_crs_code=4326 "
            "AND target_crs_code=" +
            crs + "));"));
        while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
            shifts.emplace_back(epsg_detail::code_column(statement.get(), 0),
                                epsg_detail::code_column(statement.get(), 1) == 4326);
    }
    bool any = false;
    for (const auto& [shift, reverse] : shifts) {
        double values[7] = {};
        if (!registry_.towgs84_values(shift, values))
            continue;
        any = true;
        bool same = true;
        for (size_t i = 0; i < 7 && same; ++i)
            same = same_value(given[i], reverse ? -values[i] : values[i], i < 3 ? 1e-3 : 1e-6);
        if (same)
            return true;
    }
    if (any)
        return false;
    constexpr epsg_code wgs84_datum = 6326;
    return std::all_of(given, given + 7, [](double v) { return std::fabs(v) <= 1e-9; }) &&
           registry_.datum_code_of_crs(candidate) == wgs84_datum;
}

bool epsg_registry::crs_identification::agrees(const geodetic_part& part, epsg_code candidate)
{
    return meridian_agrees(part, candidate) && ellipsoid_agrees(part, candidate) && datum_agrees(part, candidate) &&
           shift_agrees(part, candidate);
}

// A geographic candidate: the GEOGCS's datum and, for a geographic text,
// its angular unit and stated axes.
bool epsg_registry::crs_identification::fits(epsg_code candidate)
{
    return agrees(geographic_part_, candidate) &&
           (projcs_ != nullptr || (in_the_unit(candidate, geogcs_, unit_kind_angle) &&
                                   (candidate == 0 || registry_.stated_axes_agree(geographic_axes_, candidate, 1))));
}

bool epsg_registry::crs_identification::geocentric_fits(epsg_code candidate)
{
    return agrees(geocentric_part_, candidate) && in_the_unit(candidate, geoccs_, unit_kind_length);
}

// A vertical CRS found by a name is the text's only in the text's unit
// and direction.
bool epsg_registry::crs_identification::vertical_fits(epsg_code candidate)
{
    if (candidate == 0 || vertical_ == nullptr)
        return true;
    if (!in_the_unit(candidate, vertical_, unit_kind_length))
        return false;
    const std::string direction = wkt::axis_direction_of(vertical_);
    const epsg_code cs = registry_.select_code(crs_code_column, candidate, "coord_sys_code", crs_table, "");
    const std::string own = epsg_detail::ascii_lower_case(
        registry_.select_text("coord_sys_code", cs, "coord_axis_orientation", "epsg_coordinateaxis",
                              "coord_axis_order=1"));
    return direction.empty() || own.empty() || epsg_detail::ascii_lower_case(direction) == own;
}

// A CRS found by name states the text's projection unless their methods
// differ or a parameter both state differs; a parameter only one states
// may be written otherwise (WKT1 leaves out a latitude of origin of 0,
// names a latitude of centre). An EXTENSION that is not read leaves the
// projection unknown.
bool epsg_registry::crs_identification::named_projection_agrees(epsg_code crs)
{
    if (extension_ != nullptr && (!proj_extension_ || extended_.methods.empty()))
        return false;
    if (projection_ == nullptr || methods_.empty())
        return true;
    const epsg_code conversion = conversion_of(crs);
    const auto method = registry_.conversion_method_table_.find(conversion);
    if (method == registry_.conversion_method_table_.end())
        return true;
    // WKT1 writes every Krovak as "Krovak": its name tells no variant.
    const auto krovak = [](epsg_code m) { return m == 9819 || (m >= 1041 && m <= 1043); };
    if (std::find(methods_.begin(), methods_.end(), method->second) == methods_.end() &&
        !(krovak(method->second) && krovak(methods_.front())))
        return false;
    parameter_map named = registry_.conversion_parameters(conversion, angular_unit_);
    registry_.normalise_projection_parameters({method->second}, named);
    named = epsg_detail::keyed_by_method(registry_, method->second, named);
    const auto differs = [](double a, double b) { return std::fabs(a - b) > 1e-9 + 1e-9 * std::fabs(a); };
    // Values both state and far apart rule the CRS out at once; the
    // confirmation by effect (or, where none is measured, by every value
    // to 1e-9) decides the others.
    for (const auto& [key, value] : epsg_detail::keyed_by_method(registry_, method->second, read_as(method->second))) {
        const auto other = named.find(key);
        if (other != named.end() && std::fabs(value - other->second) > 1e-6 + 1e-9 * std::fabs(value))
            return false;
    }
    // The PROJ string's angles are degrees, its offsets metres.
    const double degree = epsg_detail::unit_factor(registry_, 9102, unit_kind_angle);
    const double angle = epsg_detail::unit_factor(registry_, angular_unit_, unit_kind_angle);
    const auto linear_unit = named.find("UNIT");
    const double metres = linear_unit != named.end()
                              ? epsg_detail::unit_factor(registry_, static_cast<epsg_code>(linear_unit->second),
                                                         unit_kind_length)
                              : 1.0;
    parameter_map extended_reading = extended_.parameters;
    registry_.normalise_projection_parameters({method->second}, extended_reading);
    for (const auto& [key, value] : extended_reading) {
        const auto other = named.find(key);
        if (other == named.end())
            continue;
        const bool offset = key == "false_easting" || key == "false_northing";
        const bool ratio = key == "scale_factor";
        const double in_text = offset  ? (metres != 0.0 ? value / metres : value)
                               : ratio ? value
                                       : (angle != 0.0 ? value * degree / angle : value);
        if (differs(in_text, other->second))
            return false;
    }
    return true;
}

// Every value the text states, or leaves to its default, is the CRS's to
// 1e-9 (0.1 mm at 100 km for a scale factor or an angle): the comparison
// where no projection shows the effect.
bool epsg_registry::crs_identification::stated_values_agree(epsg_code crs)
{
    epsg_code method = 0;
    parameter_map own = crs_values(crs, method);
    // A conversion of no known method states nothing to compare.
    if (method == 0)
        return false;
    epsg_detail::drop_default_values(own, full_turn_);
    own.erase("UNIT");
    const parameter_map& stated = stated_of(method);
    if (own.size() != stated.size() - stated.count("UNIT"))
        return false;
    for (const auto& [key, value] : stated) {
        if (key == "UNIT")
            continue;
        const auto other = own.find(key);
        if (other == own.end() || std::fabs(value - other->second) > 1e-9 + 1e-9 * std::fabs(value))
            return false;
    }
    return true;
}

// A CRS found by name or by its parameters is the text's only where both
// move points alike: the axes the PROJCS states, and the positions at
// points of the CRS's area of use within 1 mm where the WKT builder builds
// both projections, else every value.
bool epsg_registry::crs_identification::projected_confirmed(epsg_code crs)
{
    if (!registry_.stated_axes_agree(projected_axes_, crs, 1))
        return false;
    if (projection_ == nullptr)
        return true;
    if (!text_projection_)
        text_projection_ = text_effect_projection(*projcs_);
    switch (registry_.projection_effect(*text_projection_, crs)) {
    case effect_agreement::same:
        return true;
    case effect_agreement::differs:
        return false;
    case effect_agreement::unmeasured:
        break;
    }
    return stated_values_agree(crs);
}

epsg_code epsg_registry::crs_identification::method_of_conversion(epsg_code conversion) const
{
    const auto it = registry_.conversion_method_table_.find(conversion);
    return it != registry_.conversion_method_table_.end() ? it->second : 0;
}

epsg_code epsg_registry::crs_identification::conversion_of(epsg_code crs)
{
    return registry_.select_code(crs_code_column, crs, "projection_conv_code", crs_table, "");
}

epsg_code epsg_registry::crs_identification::method_of_projected(epsg_code projected)
{
    return registry_.select_code("coord_op_code", conversion_of(projected), "coord_op_method_code",
                                 "epsg_coordoperation", "");
}

parameter_map epsg_registry::crs_identification::crs_values(epsg_code crs, epsg_code& method)
{
    const epsg_code conversion = conversion_of(crs);
    method = method_of_conversion(conversion);
    parameter_map own = registry_.conversion_parameters(conversion, angular_unit_);
    registry_.normalise_projection_parameters({method}, own);
    return epsg_detail::keyed_by_method(registry_, method, own);
}

} // namespace Hvl::geo2
