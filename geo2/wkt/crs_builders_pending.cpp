// Stand-ins for the PROJCS and VERT_CS builders, which land with the CRS
// builders and the datum reader's vertical part. Until then a vertical
// transformation over a PROJCS fails with a message instead of dropping
// the projection, and a VERT_CS gives the vertical datum its names, unit
// and authority.
#include "geo2/grids/vertical_datum.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2::wkt
{

bool object_builder::build_projected_crs(const wkt_object&, std::string&, coordinate_manager_interface&)
{
    return add_error("Creation of Projected Survey CRS failed. ");
}

bool object_builder::build_vertical_datum(const wkt_object& given, vertical_datum& datum)
{
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "VERT_CS")
        return add_error("Not of type vertical_cs");
    if (node.value_count() == 0)
        return add_error("Not enough parameters in vertical_cs parameter list. ");
    datum.set_name(node.value(0));
    for (const auto& child : node.children()) {
        if (child.keyword() == "VERT_DATUM") {
            if (child.value_count() == 0)
                return add_error("Not enough parameters in vertical datum parameter list. ");
            datum.reference().set_name(child.value(0));
            read_index_authority(child, datum.reference());
        } else if (child.keyword() == "UNIT") {
            unit_of_measure scratch(1.0);
            if (unit_by_name(child, scratch))
                datum.set_unit(scratch);
        }
    }
    read_authority(node, static_cast<authorized_item&>(datum));
    return true;
}

} // namespace Hvl::geo2::wkt
