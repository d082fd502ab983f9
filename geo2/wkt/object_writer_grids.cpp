// The writer of grid-file datum transformations: the grid_shift PARAM_MT
// of a shift definition, the NADCON and NTv2 methods, and the CONCAT_MT of
// a grid in projected coordinates between its two projections.
#include "geo2/wkt/object_writer.h"

#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_writer_nodes.h"

#include <cfloat>
#include <cmath>

namespace Hvl::geo2::wkt {

namespace {

// Gives an empty name when there is no shift. The NADCON and NTv2 writers rely on this: once their
// format test has passed, t.shift() is known not to be null.
std::string format_name(const transformation_grid& t)
{
    return t.shift() ? grid_format_name(t.shift()->file_format()) : std::string();
}

// Prefers the method's own name and falls back to that of the formulas, the same choice
// write_projection makes for its PROJECTION node.
std::string projection_method_name(const map_projection& p)
{
    const std::string& own = p.method().name();
    return own.empty() ? static_cast<const transform&>(p).method_name() : own;
}

// The stored method authority when it can be written, else the EPSG code.
authority method_authority_or(const transformation& t, int32_t code)
{
    // The qualified call reads the authority kept by method_item and bypasses an override in a
    // derived class. A code of 0 counts as none here and leads to the EPSG code given.
    const authority stored = t.method_item::method_authority();
    return stored.code() > 0 && !stored.name().empty() ? stored : authority("EPSG", code);
}

} // namespace

// May return false after the node has already been partly filled, so a caller must discard the
// node in that case, as write_grid_transformation does.
bool object_writer::write_grid_shift(const shift_grid& shift, wkt_object& node) const
{
    node = named_node("PARAM_MT", "grid_shift");
    // The coordinate class of the kind word: 2 geographic, 4 projected.
    const int32_t coordinates = shift.coordinate_kind() & 0x000F;
    // Only the low four bits count: a kind of 0x0104 gives 4 and is accepted, 0x0003 gives 3 and
    // is refused.
    if (coordinates != 2 && coordinates != 4)
        return false;
    if (shift.interpolation() != interpolation::bilinear && shift.interpolation() != interpolation::spline)
        return false;
    add_text_parameter(node, "coordinates", coordinates == 2 ? "geographic" : "topocentric");
    add_text_parameter(node, "interpolation_method", interpolation_name(shift.interpolation()));
    add_text_parameter(node, "file_format", grid_format_name(shift.file_format()));
    static const char* const factor_names[] = {"x_factor", "y_factor", "z_factor"};
    // A factor of 1 changes nothing and is left out. Factors of 1, 1 and -1 produce z_factor
    // alone.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(shift.value_factors()[i] - 1.0) > DBL_EPSILON)
            add_number_parameter(node, factor_names[i], shift.value_factors()[i]);
    // The x file decides which form is written. If it is present, the pair of difference files is
    // written, x before y, and a height file is not considered.
    if (!shift.x_file().empty()) {
        add_text_parameter(node, coordinates == 4 ? "easting_difference_file" : "longitude_difference_file",
                           shift.x_file());
        add_text_parameter(node, coordinates == 4 ? "northing_difference_file" : "latitude_difference_file",
                           shift.y_file());
        return true;
    }
    if (!shift.height_file().empty()) {
        add_text_parameter(node, "geoid_model_file", shift.height_file());
        return true;
    }
    // A shift that names neither an x file nor a height file has no data to refer to.
    return false;
}

std::string object_writer::grid_shift_to_text(const shift_grid& shift) const
{
    wkt_object node;
    return text_if(write_grid_shift(shift, node), node);
}

// NADCON (latitude file first) and NTv2 (one file) share their frame.
bool object_writer::write_nadcon_transformation(const transformation_grid& t, wkt_object& node) const
{
    // Clearing the node first means a refused call leaves it empty instead of holding earlier
    // content.
    node = wkt_object();
    if (format_name(t) != "nadcon")
        return false;
    node = named_node("PARAM_MT", "NADCON");
    // The Helmert part is optional: the cast gives null both for no transformation and for one of
    // another type, and the files are then written alone.
    if (const auto* helmert = dynamic_cast<const transformation_matrix*>(t.helmert()))
        write_transformation_matrix(*helmert, node, true, false);
    add_text_parameter(node, "latitude_difference_file", t.shift()->y_file());
    add_text_parameter(node, "longitude_difference_file", t.shift()->x_file());
    if (t.is_parameter_set(tp_accuracy))
        add_accuracy_parameter(node, t.accuracy(), t.linear_unit());
    add_authority(node, method_authority_or(t, 9613));
    return true;
}

// Follows the NADCON writer, but the single file holds both differences and is taken from
// x_file().
bool object_writer::write_ntv2_transformation(const transformation_grid& t, wkt_object& node) const
{
    node = wkt_object();
    if (format_name(t) != "ntv2")
        return false;
    node = named_node("PARAM_MT", "NTV2");
    if (const auto* helmert = dynamic_cast<const transformation_matrix*>(t.helmert()))
        write_transformation_matrix(*helmert, node, true, false);
    add_text_parameter(node, "latitude_and_longitude_difference_file", t.shift()->x_file());
    if (t.is_parameter_set(tp_accuracy))
        add_accuracy_parameter(node, t.accuracy(), t.linear_unit());
    add_authority(node, method_authority_or(t, 9615));
    return true;
}

// With a source projection the node becomes a CONCAT_MT of the source's projection, the grid and,
// if there is a target, the target's inverse projection, in that order. Without a source the node
// has no keyword and holds the grid alone, even if a target is set.
bool object_writer::write_grid_transformation(const transformation_grid& t, wkt_object& node) const
{
    node = wkt_object();
    if (!t.shift())
        return false;
    const map_projection* source = t.source_projection();
    const map_projection* target = t.target_projection();
    // Builds one projection step: the parameters without header, then both semi-axes in the
    // projection's linear unit.
    const auto projection_node = [this](const std::string& keyword, const std::string& name,
                                        const map_projection& p) {
        wkt_object mt = named_node(keyword, name);
        wkt_object parameters;
        write_projection(p, parameters, false);
        mt.add_child(parameters);
        const unit_of_measure length = p.linear_unit();
        // A factor of 0 is treated as 1, which leaves the axes as stored. With a factor of 1000,
        // an axis of 6378137 is written as 6378.137.
        const double factor = length.factor() != 0.0 ? length.factor() : 1.0;
        add_unit_parameter(mt, "semi_major", p.ellipsoid().semi_major_axis() / factor, length);
        add_unit_parameter(mt, "semi_minor", p.ellipsoid().semi_minor_axis() / factor, length);
        return mt;
    };
    if (source) {
        node.set_keyword("CONCAT_MT");
        node.add_child(projection_node("PARAM_MT", projection_method_name(*source), *source));
    }
    // Without its grid the text would name no transformation at all.
    wkt_object grid;
    // The source projection may already be in the node at this point, so it has to be cleared
    // again before returning.
    if (!write_grid_shift(*t.shift(), grid)) {
        node = wkt_object();
        return false;
    }
    // Accuracy and authority describe the grid step, so they go into its node and not onto the
    // chain around it.
    if (t.is_parameter_set(tp_accuracy))
        add_accuracy_parameter(grid, t.accuracy(), t.linear_unit());
    add_authority(grid, t.method_authority());
    node.add_child(grid);
    if (source && target) {
        // The builder takes the node's name for the method: a target
        // without a name of its own is named by its method.
        const std::string name = target->name().empty() ? projection_method_name(*target) : target->name();
        node.add_child(projection_node("INVERSE_MT", name, *target));
    }
    return true;
}

} // namespace Hvl::geo2::wkt
