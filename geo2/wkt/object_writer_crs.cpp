// The writer of geographic coordinate reference systems and their parts:
// SPHEROID, PRIMEM, DATUM and GEOGCS of a datum record, and the GEOCCS of
// a geocentric manager's.
#include "geo2/wkt/object_writer.h"

#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/equidistant_cylindrical.h"
#include "geo2/projections/hotine_oblique_mercator.h"
#include "geo2/projections/lambert_azimuthal_equal_area.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/mercator.h"
#include "geo2/projections/transverse_mercator.h"
#include "geo2/wkt/coordinate_manager_interface.h"
#include "geo2/wkt/object_writer_nodes.h"

#include <cfloat>
#include <cmath>
#include <typeinfo>

namespace Hvl::geo2::wkt {

namespace {

// Compares the object's dynamic type, so an object of a class derived from T does not match. The
// writer needs this where a derived form takes other parameters than its base.
template <typename T>
bool is_exactly(const map_projection& p)
{
    return typeid(p) == typeid(T);
}

// The variant number counts only together with the exact type: another projection class whose
// variant() is also 2 is no match for mercator_b.
bool is_mercator_variant(const map_projection& p, int32_t variant)
{
    return is_exactly<mercator>(p) && p.variant() == variant;
}

// These numbers decide what a Mercator's text carries: variant 1 drops its standard parallel,
// while variants 2 and 3 drop the scale factor. Variant 3 also renames its latitude of origin.
constexpr int32_t mercator_a = 1;
constexpr int32_t mercator_b = 2;
constexpr int32_t mercator_c = 3;

// Selects the divisor for a parameter value: the projection's angular unit, its linear unit, or
// none for a plain ratio.
enum class parameter_unit { angle, length, unity };

} // namespace

// Replaces whatever the node held. Mode 0 writes the semi-major axis as stored; the other modes
// divide it by the ellipsoid's unit factor, which must therefore not be zero. With a factor of
// 0.3048, an axis of 6378137 becomes about 20925646.33.
bool object_writer::write_ellipsoid(const datum_ellipsoid& ellipsoid, wkt_object& node) const
{
    node = named_node("SPHEROID", ellipsoid.name());
    const unit_of_measure unit = ellipsoid.unit();
    if (output_mode_ == 0)
        node.add_number_text(format_number(ellipsoid.semi_major_axis(), 4));
    else
        node.add_number_text(format_number(ellipsoid.semi_major_axis() / unit.factor(), 6));
    // A sphere has no inverse flattening; WKT1 writes it 0.
    node.add_number_text(ellipsoid.flattening() == 0.0 ? std::string("0")
                                                        : format_number(ellipsoid.inverse_flattening(), 10));
    // This condition has to stay the opposite of the mode test above. A converted axis without its
    // UNIT, or an unconverted one with it, would be read back at the wrong size.
    if (output_mode_ != 0)
        add_unit(node, unit);
    add_authority(node, ellipsoid.get_authority());
    return true;
}

// Like the other text methods here, builds into a fresh local node and hands the writer's success
// flag to text_if together with that node.
std::string object_writer::ellipsoid_to_text(const datum_ellipsoid& ellipsoid) const
{
    wkt_object node;
    return text_if(write_ellipsoid(ellipsoid, node), node);
}

bool object_writer::write_prime_meridian(const datum_meridian& meridian, wkt_object& node) const
{
    node = named_node("PRIMEM", meridian.name());
    // Dividing by the degree's factor gives degrees whatever angular unit the enclosing GEOGCS
    // states. With a factor of pi/180, a stored 0.0407923 is written as about 2.33723.
    node.add_number_text(format_number(meridian.longitude() / unit_of_measure::degree().factor(), -1));
    add_authority(node, meridian.get_authority());
    return true;
}

std::string object_writer::prime_meridian_to_text(const datum_meridian& meridian) const
{
    wkt_object node;
    return text_if(write_prime_meridian(meridian, node), node);
}

// The name comes from the datum's reference; the name of the datum record itself goes to the
// GEOGCS or GEOCCS around this node. The one child variable can serve twice because the writers
// assign it anew.
bool object_writer::write_datum(const geodetic_datum& datum, const transformation* to_wgs84, wkt_object& node)
{
    node = named_node("DATUM", datum.reference().name());
    wkt_object child;
    write_ellipsoid(datum.ellipsoid(), child);
    node.add_child(child);
    // The transformation is optional. If there is none, or it cannot be written, the DATUM is
    // still complete without it and the method succeeds.
    if (to_wgs84 && write_transformation(to_wgs84, true, child))
        node.add_child(child);
    add_authority(node, datum.reference().get_authority());
    return true;
}

std::string object_writer::datum_to_text(const geodetic_datum& datum, const transformation* to_wgs84)
{
    wkt_object node;
    return text_if(write_datum(datum, to_wgs84, node), node);
}

// With full false the node holds just the name and the authority, and to_wgs84 goes unused.
// Otherwise the children follow in the order datum, prime meridian, angular unit, before the
// closing authority.
bool object_writer::write_geographic_crs(const geodetic_datum& datum, const transformation* to_wgs84,
                                         wkt_object& node, bool full)
{
    node = named_node("GEOGCS", datum.name());
    if (full) {
        wkt_object child;
        write_datum(datum, to_wgs84, child);
        node.add_child(child);
        write_prime_meridian(datum.meridian(), child);
        node.add_child(child);
        // The unit is taken from the record as passed in. write_crs puts the manager's angular
        // unit on a copy of the datum first, so a caller that wants that unit must do the same.
        add_unit(node, datum.unit());
    }
    add_authority(node, datum.get_authority());
    return true;
}

bool object_writer::write_geocentric_crs(const coordinate_manager_interface& manager, const geodetic_datum& datum,
                                         const transformation* to_wgs84, wkt_object& node)
{
    // The GEOGCS's datum and prime meridian; X, Y and Z in the manager's
    // length unit on WKT1's fixed axes.
    node = named_node("GEOCCS", datum.name());
    wkt_object child;
    write_datum(datum, to_wgs84, child);
    node.add_child(child);
    write_prime_meridian(datum.meridian(), child);
    node.add_child(child);
    // A geocentric system is measured in lengths, so the record's angular unit, which write_crs
    // has set, is not used here.
    add_unit(node, identify_epsg_unit(manager.length_unit(), unit_kind_length));
    add_axis(node, "Geocentric X", "OTHER");
    add_axis(node, "Geocentric Y", "OTHER");
    add_axis(node, "Geocentric Z", "NORTH");
    add_authority(node, datum.get_authority());
    return true;
}

std::string object_writer::geographic_crs_to_text(const geodetic_datum& datum, const transformation* to_wgs84,
                                                  bool full)
{
    wkt_object node;
    return text_if(write_geographic_crs(datum, to_wgs84, node, full), node);
}

// The node is a container without a keyword, its children being the header nodes and the
// parameters. Callers that supply their own method node, such as the grid writer, pass with_header
// false and get the parameters alone.
bool object_writer::write_projection(const map_projection& p, wkt_object& node, bool with_header) const
{
    node = wkt_object();
    if (with_header) {
        // PROJECTION names the method, so mode 1 adds a node of its own for the projection's name
        // and authority.
        if (output_mode_ == 1) {
            wkt_object name = named_node("PROJECTION_NAME", p.name());
            add_authority(name, p.get_authority());
            node.add_child(name);
        }
        const transform& formulas = p;
        const std::string& own_method = p.method().name();
        wkt_object method = named_node("PROJECTION", own_method.empty() ? formulas.method_name() : own_method);
        const authority& own_code = p.method().get_authority();
        // The method's own code is kept when it is zero or more and has an authority name;
        // otherwise the EPSG code of the formulas stands in. The name above falls back separately,
        // when the method's own is empty.
        add_authority(method, own_code.code() >= 0 && !own_code.name().empty()
                                  ? own_code
                                  : authority("EPSG", formulas.method_code()));
        node.add_child(method);
    }
    // The equidistant cylindrical forms are written as the reader takes
    // them: the standard parallel always, and the sphere's radius, which
    // the reader would otherwise derive from the ellipsoid again; the
    // ellipsoidal form's northings start at the equator, so its latitude
    // of origin is only its standard parallel.
    const bool eqc = is_exactly<equidistant_cylindrical>(p);
    const bool eqc_sphere = is_exactly<equidistant_cylindrical_spherical>(p);
    // Parameters appear in the order of their ids. The result of write_projection_parameter is not
    // looked at, because false there just means that the method takes no such parameter.
    for (int32_t id = 0; id < pp_count; ++id) {
        const auto pid = static_cast<projection_parameter_id_t>(id);
        if (eqc && pid == pp_latitude_of_origin)
            continue;
        // A non-zero latitude of origin wins over the stored parallel: with an origin of 30
        // degrees and a parallel of 0, standard_parallel_1 is 30. With an origin of 0 the stored
        // parallel is written, even if it is not marked as set.
        if (eqc && pid == pp_standard_parallel_1) {
            const double phi0 = p.parameter_value(pp_latitude_of_origin);
            write_projection_parameter(p, id, phi0 != 0.0 ? phi0 : p.parameter_value(pid), node);
            continue;
        }
        const bool always = eqc_sphere && (pid == pp_standard_parallel_1 || pid == pp_parameter_17);
        // A unit kind of 0 keeps a parameter out, even one of the two that the spherical form
        // otherwise writes without their being set.
        if ((always || p.is_parameter_set(pid)) && p.parameter_unit_kind(pid) != 0)
            write_projection_parameter(p, id, p.parameter_value(pid), node);
    }
    return true;
}

std::string object_writer::projection_to_text(const map_projection& p, bool with_header) const
{
    wkt_object node;
    return text_if(write_projection(p, node, with_header), node);
}

// Takes the value as stored, gives it the WKT name that fits the projection, converts it to the
// written unit and appends it to parent. When it returns false, parent is unchanged.
bool object_writer::write_projection_parameter(const map_projection& p, int32_t id, double value,
                                               wkt_object& parent) const
{
    const bool hotine = is_exactly<hotine_oblique_mercator>(p);
    const bool lcc_west = is_exactly<lambert_conic_conformal_1sp_west>(p);
    const bool tm_south = is_exactly<transverse_mercator_south>(p);
    std::string name;
    parameter_unit kind = parameter_unit::angle;
    bool negate = false;
    switch (id) {
    case pp_latitude_of_origin:
        name = hotine ? "latitude_of_center"
                      : is_mercator_variant(p, mercator_c) ? "latitude_of_false_origin" : "latitude_of_origin";
        break;
    case pp_longitude_of_origin:
        name = hotine ? "longitude_of_center" : "central_meridian";
        break;
    case pp_false_easting:
        // Stored negated by the west and south orientated forms.
        name = "false_easting", kind = parameter_unit::length, negate = lcc_west || tm_south;
        break;
    case pp_false_northing:
        name = "false_northing", kind = parameter_unit::length, negate = tm_south;
        break;
    case pp_scale_factor:
        // Variants 2 and 3 are given by a standard parallel, so a scale factor beside it would
        // state the scale twice.
        if (is_mercator_variant(p, mercator_b) || is_mercator_variant(p, mercator_c))
            return false;
        // For these two methods a scale factor is written only if it differs from 1: 0.9996
        // appears, 1.0 does not.
        if ((is_exactly<lambert_azimuthal_equal_area>(p) || is_exactly<lambert_conic_conformal_2sp>(p)) &&
            std::fabs(value - 1.0) <= DBL_EPSILON)
            return false;
        name = "scale_factor", kind = parameter_unit::unity;
        break;
    case pp_standard_parallel_1:
        // These forms state their scale by scale_factor, and a standard parallel would compete
        // with it.
        if (is_mercator_variant(p, mercator_a) || is_exactly<lambert_conic_conformal_1sp>(p) || lcc_west)
            return false;
        name = "standard_parallel_1";
        break;
    case pp_standard_parallel_2:
        name = "standard_parallel_2";
        break;
    case pp_azimuth:
        name = "azimuth";
        break;
    case pp_rectified_grid_angle:
        name = "rectified_grid_angle";
        break;
    case pp_zone_width:
        name = "zone_width";
        break;
    case pp_parameter_17:
        name = "radius_of_auxiliary_sphere", kind = parameter_unit::length;
        break;
    case pp_vertical_offset:
        name = "vertical_offset", kind = parameter_unit::length;
        break;
    case pp_accuracy:
        name = "accuracy", kind = parameter_unit::length;
        break;
    default:
        return false;
    }
    unit_of_measure unit = unit_of_measure::unity();
    if (kind == parameter_unit::angle) {
        // An angular unit without a name or without a usable factor cannot be stated in the text,
        // so degrees replace it before the value is divided.
        unit = p.angular_unit();
        if (unit.name().empty() || !(unit.factor() > unit_zero))
            unit = unit_of_measure::degree();
    } else if (kind == parameter_unit::length) {
        unit = p.linear_unit();
    }
    // A linear unit has no such fallback, so the test for 0 prevents a division by zero and leaves
    // the value as stored.
    if (kind != parameter_unit::unity && unit.factor() != 1.0 && unit.factor() != 0.0)
        value /= unit.factor();
    // Undoes the stored sign: a south orientated false easting held as -500000 is written as
    // 500000.
    if (negate)
        value = -value;
    add_mode_unit_parameter(parent, name, value, unit);
    return true;
}

} // namespace Hvl::geo2::wkt
