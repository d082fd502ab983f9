// CONCAT_MT grid transformations: a projection, a horizontal offset grid on
// the projected coordinates and a second projection (the British OSTN grids
// are written this way) into one grid transformation.
#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/ellipsoid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include "foundation/string_format.h"
#include "foundation/string_utils.h"

#include <cmath>

namespace Hvl::geo2::wkt
{

namespace
{

// Semi-axes that describe an ellipsoid to project on. A missing semi-major
// axis reads as 0 and would make a projection of NaN coordinates only.
bool usable_semi_axes(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b) && a > 0.0 && b > 0.0 && b <= a;
}

} // namespace

bool object_builder::build_grid_transformation(const wkt_object& node, std::unique_ptr<transformation>& out)
{
    out.reset();
    if (node.keyword() == "CONCAT_MT") {
        shift_grid grid;
        bool grid_found = false;
        double accuracy = -1.0;
        authority grid_authority;
        bool has_authority = false;
        std::unique_ptr<map_projection> projections[2];
        size_t made = 0;

        unit_of_measure linear;
        if (const wkt_object* unit = node.find_child("UNIT"))
            unit_by_name(*unit, linear);

        for (const auto& child : node.children()) {
            if ((child.keyword() != "PARAM_MT" && child.keyword() != "INVERSE_MT") || child.value_count() == 0)
                continue;
            const std::string& name = child.value(0);
            if (is_projection_method_name(name)) {
                const wkt_parameter_list parameters = read_parameters(child.children());
                if (parameters.empty())
                    continue;
                const unit_of_measure metre = unit_of_measure::meter();
                const double a = parameter_or_empty(parameters, "semi_major").value_in(metre);
                const double b = parameter_or_empty(parameters, "semi_minor").value_in(metre);
                if (!usable_semi_axes(a, b))
                    continue;
                const ellipsoid shape = ellipsoid::from_semi_axes(a, b);
                const double f = shape.flattening();
                const datum_ellipsoid on(name, a, f == 0.0 ? 0.0 : 1.0 / f);
                std::unique_ptr<map_projection> projection =
                    make_projection(on, name, parameters, unit_of_measure::degree(), linear);
                if (!projection)
                    continue;
                read_authority(child, *projection);
                // A third projection has no place in the chain.
                if (made < 2)
                    projections[made++] = std::move(projection);
            } else if (is_horizontal_offset_model_name(name)) {
                if (!build_correction_grid(child, grid)) {
                    add_error("Grid shift was present, but could not be created.");
                    continue;
                }
                grid_found = true;
                wkt_parameter p;
                if (get_parameter(read_parameters(child.children()), "transformation_accuracy", p))
                    accuracy = Hvl::string_to_double(p.value, 0.0);
                if (find_authority(child.children(), grid_authority))
                    has_authority = true;
            }
        }

        if (made == 2 && grid_found) {
            int32_t variant = 0;
            if (is_ostn15_name(grid.x_file()) && is_ostn15_name(grid.y_file()))
                variant = 7953;
            else if (is_ostn02_name(grid.x_file()) && is_ostn02_name(grid.y_file()))
                variant = 7952;
            auto made_grid = std::make_unique<transformation_grid>(variant, projections[0].get(), &grid,
                                                                   projections[1].get(), nullptr);
            if (accuracy != -1.0)
                made_grid->set_accuracy(accuracy, false);
            if (has_authority)
                made_grid->set_authority(grid_authority);
            out = std::move(made_grid);
        }
    }
    if (out)
        return true;
    return add_error("Construction of grid transformation failed. ");
}

} // namespace Hvl::geo2::wkt
