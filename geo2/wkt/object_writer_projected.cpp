// The writer of projected, vertical and compound coordinate reference
// systems: PROJCS, VERT_CS and COMPD_CS, and the parameter lists of a map
// projection. Generated PROJCS and COMPD_CS names are stored in the
// manager, so that writing twice gives the same text.
#include "geo2/wkt/object_writer.h"

#include "geo2/grids/projection_holder.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/coordinate_manager_interface.h"
#include "geo2/wkt/object_writer_nodes.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2::wkt {

// Fills WKT nodes for projected, vertical and compound systems, and gathers the set parameters of
// a map projection in lists keyed by id. Each write function fills a node and reports whether it
// succeeded; the matching text function runs it on a local node and hands both to text_if. The
// compound writers build on the single ones, horizontal child first and vertical child second.
// Names come from the coordinate manager, and a writer that has to make one up stores it there, so
// these functions need a manager they can change.
bool object_writer::projection_parameter_values(const map_projection& p, projection_values& out)
{
    out.clear();
    for (int32_t id = 0; id < pp_count; ++id) {
        const auto pid = static_cast<projection_parameter_id_t>(id);
        // A parameter of unit kind 0 is left out here, while the name list below keeps it, so
        // entries of the two lists pair up by id and not by position.
        if (p.is_parameter_set(pid) && p.parameter_unit_kind(pid) != 0)
            out.emplace_back(id, p.parameter_value(pid));
    }
    return !out.empty();
}

bool object_writer::projection_parameter_names(const map_projection& p, bool drop_zero, projection_texts& out)
{
    out.clear();
    // drop_zero is about the id, not the value: the loop starts at 1 and so leaves out parameter
    // id 0 even when it is set. A parameter whose value is 0 stays in the list.
    for (int32_t id = drop_zero ? 1 : 0; id < pp_count; ++id) {
        const auto pid = static_cast<projection_parameter_id_t>(id);
        if (p.is_parameter_set(pid))
            out.emplace_back(id, p.parameter_text(pid));
    }
    return !out.empty();
}

bool object_writer::write_projected_crs(coordinate_manager_interface& manager, const projection& record,
                                        const geodetic_datum& datum, const transformation* to_wgs84,
                                        wkt_object& node, bool full)
{
    // Cleared before the first test, so that a record with no map projection leaves the caller an
    // empty node along with the false result.
    node = wkt_object();
    const map_projection* p = record.map_projection();
    if (!p)
        return false;
    std::string name = manager.component_name(component_projection, false);
    if (name.empty()) {
        // A datum "ED50" with a map projection "UTM zone 31N" becomes "ED50 / UTM zone 31N".
        name = datum.name() + " / " + p->name();
        manager.set_component_name(component_projection, name);
    }
    node = named_node("PROJCS", name);
    if (full) {
        wkt_object child;
        write_geographic_crs(datum, to_wgs84, child, true);
        node.add_child(child);
        write_projection(*p, child, true);
        node.add_child(child);
        if (const shift_grid* grid = record.shift_grid())
            if (write_grid_shift(*grid, child))
                node.add_child(child);
        // The length unit is taken from the manager, not from the projection record, so changing
        // it there changes the text of the same record.
        add_unit(node, identify_epsg_unit(manager.length_unit(), unit_kind_length));
    }
    add_authority(node, record.get_authority());
    return true;
}

std::string object_writer::projected_crs_to_text(coordinate_manager_interface& manager, const projection& record,
                                                 const geodetic_datum& datum, const transformation* to_wgs84,
                                                 bool full)
{
    wkt_object node;
    // C++ does not fix the order in which the two arguments are evaluated, so this works only as
    // long as text_if takes the node by reference.
    return text_if(write_projected_crs(manager, record, datum, to_wgs84, node, full), node);
}

bool object_writer::write_vertical_crs(const vertical_datum& record, wkt_object& node, bool full) const
{
    // Returns true in every case. Without full, the datum, axis and unit are left out, and just
    // the name and the authority step remain.
    node = named_node("VERT_CS", record.name());
    if (full) {
        wkt_object datum = named_node("VERT_DATUM", record.reference().name());
        datum.add_number_text("2005");
        add_authority(datum, record.reference().get_authority());
        node.add_child(datum);
        // Only the lower-case word: "Depth" in a name is not a depth axis.
        if (record.reference().name().find("depth") != std::string::npos)
            add_axis(node, "depth", "DOWN");
        else
            add_axis(node, "height", "UP");
        add_unit(node, record.unit());
    }
    add_authority(node, record.get_authority());
    return true;
}

std::string object_writer::vertical_crs_to_text(const vertical_datum& record, bool full) const
{
    wkt_object node;
    return text_if(write_vertical_crs(record, node, full), node);
}

bool object_writer::write_compound_geographic_crs(coordinate_manager_interface& manager,
                                                  const vertical_datum& vertical, const geodetic_datum& datum,
                                                  const transformation* to_wgs84, wkt_object& node)
{
    node = wkt_object();
    std::string name = manager.name();
    if (name.empty()) {
        // The name is stored before the children are tried, so it stays in the manager even when
        // the function then returns false.
        name = datum.name() + " + " + vertical.name();
        manager.set_component_name(component_own_name, name);
    }
    wkt_object horizontal, height;
    // Both parts are required. They are built in nodes of their own, so a failure of either leaves
    // the caller's node empty, not half filled.
    if (!write_geographic_crs(datum, to_wgs84, horizontal, true) || !write_vertical_crs(vertical, height, true))
        return false;
    node = named_node("COMPD_CS", name);
    node.add_child(horizontal);
    node.add_child(height);
    add_authority(node, manager.get_authority());
    return true;
}

std::string object_writer::compound_geographic_crs_to_text(coordinate_manager_interface& manager,
                                                           const vertical_datum& vertical,
                                                           const geodetic_datum& datum,
                                                           const transformation* to_wgs84)
{
    wkt_object node;
    return text_if(write_compound_geographic_crs(manager, vertical, datum, to_wgs84, node), node);
}

bool object_writer::write_compound_projected_crs(coordinate_manager_interface& manager,
                                                 const vertical_datum& vertical, const projection& record,
                                                 const geodetic_datum& datum, const transformation* to_wgs84,
                                                 wkt_object& node)
{
    std::string name = manager.name();
    if (name.empty()) {
        // A missing part takes its separator with it: datum "ED50", record "UTM 31N" and vertical
        // "MSL" give "ED50 / UTM 31N + MSL", and without a map projection the result is "ED50 +
        // MSL".
        name = datum.name();
        if (record.map_projection())
            name += " / " + record.name();
        if (!vertical.name().empty())
            name += " + " + vertical.name();
        manager.set_component_name(component_own_name, name);
    }
    node = named_node("COMPD_CS", name);
    // One node serves both children, because each of the two writers assigns it anew before adding
    // to it; otherwise parts of the PROJCS would end up in the VERT_CS.
    wkt_object child;
    if (write_projected_crs(manager, record, datum, to_wgs84, child, true))
        node.add_child(child);
    if (write_vertical_crs(vertical, child, true))
        node.add_child(child);
    add_authority(node, manager.get_authority());
    return true;
}

std::string object_writer::compound_projected_crs_to_text(coordinate_manager_interface& manager,
                                                          const vertical_datum& vertical, const projection& record,
                                                          const geodetic_datum& datum,
                                                          const transformation* to_wgs84)
{
    wkt_object node;
    return text_if(write_compound_projected_crs(manager, vertical, record, datum, to_wgs84, node), node);
}

} // namespace Hvl::geo2::wkt
