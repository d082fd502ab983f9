// The texts of geoid and shift model descriptions as the library hands them
// on: the export form (an EPSG-coded model without the maker's authority)
// and the default PARAM_MT texts of the local models 900 and 1900; and the
// grid-model parameter set a description stands for.
#pragma once

#include "geo2/grids/grid_model_item.h"
#include "geo2/wkt/model_info.h"

#include <cstdint>
#include <string>

namespace Hvl::geo2 {

namespace predefined {

// The description's text; with an EPSG transformation code its tree on one
// line without the first AUTHORITY["HVL",...] below the TRANSFORM.
std::string model_wkt_for_export(const wkt::geoid_model_info& model);
std::string shift_model_wkt_for_export(const wkt::shift_model_info& model);

// The PARAM_MT of the local geoid height model (900) or height level model
// (1900) with the file as its "geoid_model_file", on one line; empty for
// any other id.
std::string geoid_model_wkt(const std::string& file, int32_t id);

} // namespace predefined

// The parameter set of a model description; every setter runs without
// notification. An id of 0 gives the default set (maker id -1).
grid_model_parameters make_grid_model_parameters(const wkt::geoid_model_info& model);
grid_model_parameters make_grid_model_parameters(const wkt::shift_model_info& model);

} // namespace Hvl::geo2
