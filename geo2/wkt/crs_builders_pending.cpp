// Stand-in for the PROJCS builder, which lands with the CRS builders:
// until then a vertical transformation over a PROJCS fails with a message
// instead of dropping the projection.
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2::wkt
{

bool object_builder::build_projected_crs(const wkt_object&, std::string&, coordinate_manager_interface&)
{
    return add_error("Creation of Projected Survey CRS failed. ");
}

} // namespace Hvl::geo2::wkt
