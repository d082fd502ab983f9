// CONCAT_MT grid transformations (projection, offset grid, projection) and
// the NADCON and NTv2 grid-file methods. Their projections, grid
// definitions and shift files are built by the projection and grid readers,
// which this library does not hold yet: until then each of them is refused
// with the builder's own message, so that a datum or transformation
// carrying one fails instead of losing its transformation silently.
#include "geo2/operations/transformation.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2::wkt
{

bool object_builder::build_grid_transformation(const wkt_object&, std::unique_ptr<transformation>& out)
{
    out.reset();
    return add_error("Construction of grid transformation failed. ");
}

bool object_builder::build_nadcon_transformation(const wkt_parameter_list&, std::unique_ptr<transformation>& out,
                                                 const authority&)
{
    out.reset();
    return add_error("Empty or no files specified in NADCON shift. ");
}

bool object_builder::build_ntv2_transformation(const wkt_parameter_list&, std::unique_ptr<transformation>& out,
                                               const authority&)
{
    out.reset();
    return add_error("Empty or no file specified in NTv2 shift. ");
}

} // namespace Hvl::geo2::wkt
