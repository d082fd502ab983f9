// The writer of geographic coordinate reference systems and their parts:
// SPHEROID, PRIMEM, DATUM and GEOGCS of a datum record.
#include "geo2/wkt/object_writer.h"

#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2::wkt {

namespace {

wkt_object named_node(const std::string& keyword, const std::string& name)
{
    wkt_object node;
    node.set_keyword(keyword);
    node.add_text_value(name);
    return node;
}

} // namespace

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
    if (output_mode_ != 0)
        add_unit(node, unit);
    add_authority(node, ellipsoid.get_authority());
    return true;
}

std::string object_writer::ellipsoid_to_text(const datum_ellipsoid& ellipsoid) const
{
    wkt_object node;
    return text_if(write_ellipsoid(ellipsoid, node), node);
}

bool object_writer::write_prime_meridian(const datum_meridian& meridian, wkt_object& node) const
{
    node = named_node("PRIMEM", meridian.name());
    node.add_number_text(format_number(meridian.longitude() / unit_of_measure::degree().factor(), -1));
    add_authority(node, meridian.get_authority());
    return true;
}

std::string object_writer::prime_meridian_to_text(const datum_meridian& meridian) const
{
    wkt_object node;
    return text_if(write_prime_meridian(meridian, node), node);
}

bool object_writer::write_datum(const geodetic_datum& datum, const transformation* to_wgs84, wkt_object& node)
{
    node = named_node("DATUM", datum.reference().name());
    wkt_object child;
    write_ellipsoid(datum.ellipsoid(), child);
    node.add_child(child);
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
        add_unit(node, datum.unit());
    }
    add_authority(node, datum.get_authority());
    return true;
}

std::string object_writer::geographic_crs_to_text(const geodetic_datum& datum, const transformation* to_wgs84,
                                                  bool full)
{
    wkt_object node;
    return text_if(write_geographic_crs(datum, to_wgs84, node, full), node);
}

} // namespace Hvl::geo2::wkt
