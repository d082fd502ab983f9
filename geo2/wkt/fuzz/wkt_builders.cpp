// Fuzz entry: the input parsed as WKT, then every node builder of the
// object builder run on every node of the tree, whatever its keyword.
// Builders must refuse with a message, never crash, hang or grow without
// bound (a polynomial "dim" from the text is one such size).
#include "geo2/grids/shift.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;

void build_all(object_builder& builder, const wkt_object& node)
{
    unit_of_measure unit;
    object_builder::unit_by_name(node, unit);
    geodetic_datum datum;
    std::unique_ptr<transformation> any;
    builder.build_geodetic_datum(node, datum, unit, any);
    builder.build_datum(node, datum, any);
    datum_ellipsoid ellipsoid;
    builder.build_ellipsoid(node, ellipsoid);
    datum_meridian meridian;
    builder.build_prime_meridian(node, meridian, unit);
    std::unique_ptr<transformation_matrix> matrix;
    builder.build_towgs84(node, matrix);
    for (const char* method : {"position_vector", "molodensky_badekas", "geocentric_translation"})
        builder.build_parameterized_transformation(node, matrix, method, authority());
    builder.build_time_dependent_transformation(node, any, "coordinate_frame");
    builder.build_time_specific_transformation(node, any, "x");
    builder.build_polynomial_transformation(node, any, authority("HVL", 54));
    // Grid-shift transformations and the vertical datum.
    builder.build_grid_transformation(node, any);
    const wkt_parameter_list parameters = read_parameters(node.children());
    builder.build_nadcon_transformation(parameters, any, authority());
    builder.build_ntv2_transformation(parameters, any, authority("EPSG", 9282));
    vertical_datum height;
    builder.build_vertical_datum(node, height);
    degree_area area(std::string(), Hvl::unit::degrees(0), Hvl::unit::degrees(0), Hvl::unit::degrees(0),
                     Hvl::unit::degrees(0));
    read_area_of_use(node, area);
    builder.read_metadata(node);
    // Projections, correction grids and engineering grids.
    builder.build_projection(node, ellipsoid, unit);
    shift_grid grid;
    bool present = false;
    builder.find_correction_grid(node.children(), grid, present);
    builder.build_correction_grid(node, grid);
    engineering_grid engineering;
    builder.build_engineering_grid(node, engineering);
    wkt_test::recording_manager manager;
    transformation_definition definition;
    builder.build_transformation_definition(node, definition, nullptr);
    builder.build_transformation_definition(node, definition, &manager);
    builder.build_param_mt_transformation(node, any, datum, datum, authority("EPSG", 1));
    vertical_datum vertical;
    builder.build_vertical_transformation(node, vertical, manager);
    std::unique_ptr<geoid> model;
    int32_t kind = 0;
    std::string reference;
    builder.build_geoid_model(node, model, kind, reference);
    for (const auto& child : node.children())
        build_all(builder, child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const wkt_object root(text);
    object_builder builder;
    build_all(builder, root);
    return 0;
}
