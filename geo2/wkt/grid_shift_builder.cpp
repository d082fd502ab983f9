// NADCON and NTv2 PARAM_MT parameter lists into grid transformations over
// their shift definitions, with the Helmert part the same list may carry.
#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/wkt/object_builder.h"

#include <cfloat>
#include <cmath>

namespace Hvl::geo2::wkt
{

namespace
{

// NADCON stores seconds of arc; its longitudes are positive west.
constexpr double arcsecond_in_degrees = 1.0 / 3600.0;

double accuracy_of(const wkt_parameter& p)
{
    return Hvl::string_to_double(p.value, 0.0);
}

bool is_accuracy(const wkt_parameter& p)
{
    return p.name == "transformation_accuracy" || p.name == "accuracy";
}

// Both grids correct positions on geographic coordinates in degrees,
// interpolated bilinearly.
void set_geographic_position_grid(shift_grid& shift, int32_t file_format)
{
    shift.set_components(shift_components::position);
    shift.set_coordinate_kind(0x0212);
    shift.set_file_format(file_format);
    shift.set_interpolation(0);
}

// The Helmert part the same list may carry, the transformation and its
// accuracy: shared by the NADCON and NTv2 builders.
bool finish_list_transformation(object_builder& builder, const wkt_parameter_list& list, int32_t variant,
                                const shift_grid& shift, double accuracy, const authority& definition,
                                std::unique_ptr<transformation>& out)
{
    std::unique_ptr<transformation_matrix> helmert;
    builder.parameterized_transformation_from_list(list, helmert, "position_vector", definition);
    auto grid = std::make_unique<transformation_grid>(variant, &shift, helmert.get());
    if (std::fabs(accuracy) > DBL_EPSILON)
        grid->set_accuracy(accuracy, false);
    out = std::move(grid);
    return true;
}

} // namespace

bool object_builder::build_nadcon_transformation(const wkt_parameter_list& list,
                                                 std::unique_ptr<transformation>& out,
                                                 const authority& definition)
{
    out.reset();
    if (list.empty())
        return add_error("Not enough parameters in NADCON shift. ");
    shift_nadcon shift;
    set_geographic_position_grid(shift, 8); // "nadcon"
    shift.set_value_factors(arcsecond_in_degrees, -arcsecond_in_degrees, 1.0);
    double accuracy = 0.0;
    for (const auto& p : list) {
        if (p.name == "longitude_difference_file")
            shift.set_x_file(p.value);
        else if (p.name == "latitude_difference_file")
            shift.set_y_file(p.value);
        else if (is_accuracy(p))
            accuracy = accuracy_of(p);
    }
    if (shift.x_file().empty() || shift.y_file().empty())
        return add_error("Empty or no files specified in NADCON shift. ");
    const int32_t variant = is_hpgn_name(shift.x_file()) && is_hpgn_name(shift.y_file()) ? 2 : 1;
    return finish_list_transformation(*this, list, variant, shift, accuracy, definition, out);
}

bool object_builder::build_ntv2_transformation(const wkt_parameter_list& list,
                                               std::unique_ptr<transformation>& out,
                                               const authority& definition)
{
    out.reset();
    if (list.empty())
        return add_error("Not enough parameters in NTv2 shift. ");
    shift_ntv2 shift;
    set_geographic_position_grid(shift, 6); // "ntv2"
    double accuracy = 0.0;
    for (const auto& p : list) {
        if (p.name == "latitude_and_longitude_difference_file")
            shift.set_x_file(p.value);
        else if (is_accuracy(p))
            accuracy = accuracy_of(p);
    }
    if (shift.x_file().empty())
        return add_error("Empty or no file specified in NTv2 shift. ");
    const int32_t variant = is_ntv2_method_authority(definition) ? 9282 : 3;
    return finish_list_transformation(*this, list, variant, shift, accuracy, definition, out);
}

} // namespace Hvl::geo2::wkt
