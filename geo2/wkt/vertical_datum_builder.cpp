// VERT_CS nodes into the vertical datum: its name, the VERT_DATUM's name and
// authority, the height unit and the system's own authority. The vertical
// models that realise the datum come from the vertical transformations.
#include "geo2/grids/vertical_datum.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2::wkt
{

bool object_builder::build_vertical_datum(const wkt_object& node, vertical_datum& out)
{
    if (node.keyword() != "VERT_CS")
        return add_error("Not of type vertical_cs");
    if (node.value_count() == 0)
        return add_error("Not enough parameters in vertical_cs parameter list. ");
    out.set_name(node.value(0));

    for (const auto& child : node.children()) {
        if (child.keyword() == "VERT_DATUM") {
            if (child.value_count() == 0)
                return add_error("Not enough parameters in vertical datum parameter list. ");
            // The second value, the datum type, says nothing the datum keeps.
            out.reference().set_name(child.value(0));
            read_index_authority(child, out.reference());
        } else if (child.keyword() == "UNIT") {
            unit_of_measure unit;
            unit_by_name(child, unit);
            out.set_unit(unit);
        }
    }
    read_authority(node, static_cast<authorized_item&>(out));
    return true;
}

} // namespace Hvl::geo2::wkt
