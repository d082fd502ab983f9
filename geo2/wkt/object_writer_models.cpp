// The writer of what a CRS node alone does not carry: vertical models and
// the TRANSFORM of a vertical record, the engineering PARAM_MT of a local
// grid and the FITTED_CS around a CRS, and a whole coordinate reference
// definition as one text. Every parameter a grid's conversion depends on is
// written, so that the builder makes the same grid again.
#include "geo2/wkt/object_writer.h"

#include "foundation/string_format.h"
#include "geo2/grids/engineering_datum.h"
#include "geo2/grids/projection_holder.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/objects/unit_base.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/builder_helpers.h"
#include "geo2/wkt/coordinate_manager_interface.h"
#include "geo2/wkt/object_writer_nodes.h"
#include "geo2/wkt/wkt_object.h"

#include <cstdio>

namespace Hvl::geo2::wkt {

namespace {

using unit::traits::degrees_per_radian;
// The standard starting value and multiplier of 32-bit FNV. Generated local grid names depend on
// them, so other values would give the same grid another name.
constexpr uint32_t fnv_offset_basis = 2166136261U;
constexpr uint32_t fnv_prime = 16777619U;

// The word must not be empty, since an empty one is found without end. The search resumes at the
// cut, so a match that begins before it stays: erasing "ab" from "aabb" leaves "ab".
void erase_all(std::string& text, const std::string& word)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
        text.erase(at, word.size());
}

// The kinds that write_geoid_model handles. The other kind a vertical record can be written with
// is the fixed height offset.
bool is_geoid_kind(int32_t kind)
{
    return kind == model_kind::geoid || kind == model_kind::geoid_height || kind == model_kind::height_correction;
}

// The accuracy of a model is kept on the model; a geoid read from a file
// description may carry one of its own.
bool model_accuracy(const vertical_model& model, const grid_model_item* inner, double& value)
{
    // The model's own accuracy comes first, then that of the inner item, which may be null. If
    // neither is set, value keeps what the caller put there.
    if (model.is_parameter_set(gm_accuracy)) {
        value = model.transformation_accuracy();
        return true;
    }
    if (inner && inner->is_parameter_set(gm_accuracy)) {
        value = inner->transformation_accuracy();
        return true;
    }
    return false;
}

} // namespace

// XOR comes before the multiplication, which is what makes this the 1a form. Reading bytes as
// unsigned char matters: a signed 0xE9 would be extended to 0xFFFFFFE9 and change the hash. The
// product wraps modulo 2 to the 32nd, and empty input returns the starting value.
uint32_t fnv1a_32(std::string_view bytes)
{
    uint32_t hash = fnv_offset_basis;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= fnv_prime;
    }
    return hash;
}

// Accepts only a valid geoid_model; for other models it returns false with an empty node. The
// geoid is dereferenced after is_valid() has passed, so that check must stay first.
bool object_writer::write_geoid_model(const vertical_model& model, wkt_object& node) const
{
    node = wkt_object();
    const auto* holder = dynamic_cast<const geoid_model*>(&model);
    if (!holder || !holder->is_valid())
        return false;
    const geoid& g = *holder->get_geoid();
    // Both forms have the same parameters, so the node's name alone tells a height correction from
    // a geoid height.
    node = named_node("PARAM_MT", model.model_kind() == model_kind::height_correction ? "Height_Correction_Model"
                                                                                       : "Geoid_Height_Model");
    add_text_parameter(node, "geoid_model_name", g.name());
    add_text_parameter(node, "geoid_model_file", g.model_file());
    add_text_parameter(node, "model_datum_name", model.model_datum_name());
    add_text_parameter(node, "file_format", to_upper(g.file_format_name()));
    add_text_parameter(node, "file_type", "binary");
    // Two units are involved: file_unit carries the geoid's horizontal unit, while the accuracy
    // and the closing UNIT use its vertical unit.
    add_unit_only_parameter(node, "file_unit", g.horizontal_unit());
    add_text_parameter(node, "interpolation_method", g.interpolation_name());
    if (g.is_parameter_set(gm_data_mask))
        add_number_parameter(node, "data_mask", g.data_mask());
    double accuracy = 0.0;
    // An accuracy on the model takes precedence over one on the geoid. If neither has one, the
    // parameter is left out instead of being written as 0.
    if (model_accuracy(model, &g, accuracy))
        add_accuracy_parameter(node, accuracy, g.vertical_unit());
    add_text_parameter(node, "hvl_id", Hvl::to_string(g.hvl_id()));
    add_unit(node, g.vertical_unit());
    add_authority(node, model.method_authority());
    return true;
}

std::string object_writer::geoid_model_to_text(const vertical_model& model) const
{
    wkt_object node;
    return text_if(write_geoid_model(model, node), node);
}

// The offset is stored in the base length unit and divided by the written unit's factor: a stored
// 0.3048 with a factor of 0.3048 is written as 1.
bool object_writer::write_vertical_offset(const vertical_model& model, wkt_object& node) const
{
    node = wkt_object();
    const auto* offset = dynamic_cast<const fixed_vertical_offset*>(&model);
    if (!offset || !offset->is_valid())
        return false;
    unit_of_measure unit = model.vertical_unit();
    // The negated comparison also catches a factor that is not a number. Metres then replace the
    // unit, so the division below has a usable divisor.
    if (!(unit.factor() > unit_zero))
        unit = unit_of_measure::meter();
    node = named_node("PARAM_MT", "Vertical_Offset");
    add_unit_parameter(node, "vertical_offset", offset->offset() / unit.factor(), unit);
    double accuracy = 0.0;
    if (model_accuracy(model, nullptr, accuracy))
        add_accuracy_parameter(node, accuracy, unit);
    add_unit(node, unit);
    wkt_object code;
    // The model's own method authority is preferred, and the EPSG code stands in when that one
    // cannot be written.
    if (write_authority(model.method_authority(), code))
        node.add_child(code);
    else
        add_authority(node, authority("EPSG", 9616));
    return true;
}

std::string object_writer::vertical_offset_to_text(const vertical_model& model) const
{
    wkt_object node;
    return text_if(write_vertical_offset(model, node), node);
}

// Puts the record's models first, then the CRS that the models refer to, if one can be found and
// written, then the vertical CRS and the authority.
bool object_writer::write_vertical_transform(const vertical_datum& record, coordinate_manager_interface& manager,
                                             wkt_object& node)
{
    node = wkt_object();
    if (record.models().empty())
        return false;
    std::vector<wkt_object> written;
    std::string model_datum;
    const geoid* last_geoid = nullptr;
    // Null entries and models that fail to write are skipped, but a model of a kind unknown to
    // this writer ends the whole TRANSFORM, as a chain lacking one of its corrections would give
    // other heights.
    for (const auto& model : record.models()) {
        if (!model)
            continue;
        wkt_object child;
        const int32_t kind = model->model_kind();
        bool ok = false;
        if (is_geoid_kind(kind)) {
            ok = write_geoid_model(*model, child);
            // Remembered even if writing the model failed. With several geoids the last one
            // decides below whether the grid counts as projected.
            if (const auto* holder = dynamic_cast<const geoid_model*>(model.get()); holder && holder->get_geoid())
                last_geoid = holder->get_geoid();
        } else if (kind == model_kind::fixed_height_offset) {
            ok = write_vertical_offset(*model, child);
        } else {
            return false;
        }
        // The first non-empty datum name wins; names on later models are not compared with it.
        if (model_datum.empty())
            model_datum = model->model_datum_name();
        if (ok)
            written.push_back(child);
    }

    // A TRANSFORM without a model would build back into a record that
    // corrects no height.
    if (written.empty())
        return false;
    node = named_node("TRANSFORM", record.third_reference().name());
    // CONCAT_MT is used for two or more models. A single one hangs directly under TRANSFORM.
    if (written.size() > 1) {
        wkt_object chain;
        chain.set_keyword("CONCAT_MT");
        for (const auto& child : written)
            chain.add_child(child);
        node.add_child(chain);
    } else {
        node.add_child(written.front());
    }

    if (!model_datum.empty()) {
        wkt_object crs;
        bool have_crs = false;
        // Three cases: a datum found by name gives its own CRS, a name the manager does not know
        // gives the CRS of the datum at index 0, and an empty name gives none.
        if (const geodetic_datum* datum = manager.find_datum_by_name(model_datum)) {
            // A grid in projected coordinates refers to the projected CRS.
            const bool projected_grid = last_geoid && (last_geoid->file_unit() == file_unit::metres ||
                                                       last_geoid->file_unit() == file_unit::units);
            const projection* p = manager.projection_for_datum(datum->name());
            // A grid in metres or units still gets the geographic CRS if its datum has no
            // projection to write.
            if (projected_grid && p && p->map_projection())
                have_crs = write_projected_crs(manager, *p, *datum, nullptr, crs, true);
            else
                have_crs = write_geographic_crs(*datum, nullptr, crs, true);
        } else if (const geodetic_datum* first = manager.datum_at(0)) {
            have_crs = write_geographic_crs(*first, nullptr, crs, true);
        }
        if (have_crs)
            node.add_child(crs);
    }
    wkt_object height;
    write_vertical_crs(record, height, true);
    node.add_child(height);
    add_authority(node, record.third_reference().get_authority());
    return true;
}

std::string object_writer::vertical_transform_to_text(const vertical_datum& record,
                                                      coordinate_manager_interface& manager)
{
    wkt_object node;
    return text_if(write_vertical_transform(record, manager, node), node);
}

// Handles three definition modes and refuses the rest. Two-point grids are written by their points
// alone; the other two modes add azimuths and scales to the pair of origins.
bool object_writer::write_engineering_grid(const local_grid_base& grid, wkt_object& node) const
{
    node = wkt_object();
    const int32_t mode = grid.definition_mode();
    if (mode != local_grid_mode::none && mode != local_grid_mode::one_point && mode != local_grid_mode::two_points)
        return false;
    node = named_node("PARAM_MT", "engineering");
    // PARAMETER["x_<suffix>"] and so on, the height only when asked.
    const auto add_point = [&](const std::string& suffix, const vertex3& p, bool height) {
        add_number_parameter(node, "x_" + suffix, p.x);
        add_number_parameter(node, "y_" + suffix, p.y);
        if (height)
            add_number_parameter(node, "z_" + suffix, p.z);
    };
    add_point("local", grid.local_origin(), true);
    add_point("global", grid.global_origin(), true);
    if (mode == local_grid_mode::two_points) {
        const vertex3 local_to = grid.local_second_point();
        const vertex3 global_to = grid.global_second_point();
        add_point("local_to", local_to, false);
        add_point("global_to", global_to, false);
        // The second heights give the height scale; the builder takes
        // missing ones as 0.
        if (local_to.z != 0.0 || global_to.z != 0.0) {
            // Both heights are written as soon as one is not 0: with 12.5 and 0, the text holds
            // z_local_to 12.5 and z_global_to 0.
            add_number_parameter(node, "z_local_to", local_to.z);
            add_number_parameter(node, "z_global_to", global_to.z);
        }
        return true;
    }
    // A grid given by scales and a rotation (mode 0) is the one-point grid
    // of its origins, axis angles and scales.
    const unit_of_measure degree = unit_of_measure::degree();
    // The grid keeps its azimuths in radians. A local azimuth of 0.5235988 is written as about 30.
    add_unit_parameter(node, "azimuth_local", grid.local_azimuth() * degrees_per_radian, degree);
    add_unit_parameter(node, "azimuth_global", grid.global_azimuth() * degrees_per_radian, degree);
    const vertex3 scales = grid.scale_factors();
    add_number_parameter(node, "x_scale", scales.x);
    add_number_parameter(node, "y_scale", scales.y);
    // The height scale is left out when it is exactly 1, while the x and y scales are written even
    // then.
    if (scales.z != 1.0)
        add_number_parameter(node, "z_scale", scales.z);
    return true;
}

std::string object_writer::engineering_grid_to_text(const local_grid_base& grid) const
{
    wkt_object node;
    return text_if(write_engineering_grid(grid, node), node);
}

// Derives a short code from the grid's own text, so equal parameters give equal codes. Changes to
// the parameter names, their order or the number format in write_engineering_grid can therefore
// change the generated names. Without a grid, or without text for it, the code is empty.
std::string object_writer::local_grid_name_code(const engineering_datum& datum) const
{
    const engineering_grid* grid = datum.engineering_grid();
    if (!grid)
        return {};
    std::string text = engineering_grid_to_text(*grid);
    if (text.empty())
        return {};
    // Strips the fixed words and punctuation before hashing: PARAMETER["x_local",5] shrinks to x5.
    // The order matters, because removing "_" before "PARAM_MT" would leave PARAMMT behind.
    for (const char* word : {"PARAMETER", "PARAM_MT", "[", "]", "local", "global", "scale", "rotation", "_",
                             "engineering", "\"", ","})
        erase_all(text, word);
    // Eight hexadecimal digits and the terminating zero. Short values are padded, so 0x1a2b gives
    // 00001a2b.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(fnv1a_32(text)));
    return digits;
}

// base_crs must not be the same object as node, because node is cleared before base_crs is added
// to it.
bool object_writer::write_fitted_crs(coordinate_manager_interface& manager, const engineering_datum& datum,
                                     const wkt_object& base_crs, wkt_object& node) const
{
    node = wkt_object();
    const engineering_grid* grid = datum.engineering_grid();
    wkt_object grid_node;
    // The grid is written before a name is chosen, so a grid that cannot be written leaves no
    // generated name in the manager.
    if (!grid || !write_engineering_grid(*grid, grid_node))
        return false;
    // The manager's component name comes first, then the datum's name, then a generated one.
    std::string name = manager.component_name(component_engineering_datum, false);
    if (name.empty())
        name = datum.name();
    if (name.empty()) {
        name = "Local Grid " + local_grid_name_code(datum);
        // Storing the generated name changes the manager, even though this method is const, so
        // that later lookups of the component find the name used in the text.
        manager.set_component_name(component_engineering_datum, name);
    }
    node = named_node("FITTED_CS", name);
    // Mode 1 also states the engineering datum's reference, ahead of the grid and the base CRS.
    if (output_mode_ == 1) {
        wkt_object reference = named_node("DATUM", datum.reference().name());
        add_authority(reference, datum.reference().get_authority());
        node.add_child(reference);
    }
    node.add_child(grid_node);
    node.add_child(base_crs);
    return true;
}

// Chooses among five forms: geocentric, or geographic or projected, each with or without a
// vertical record. The result is then wrapped in FITTED_CS if the manager has an engineering grid
// and the caller has not declined it.
bool object_writer::write_crs(coordinate_manager_interface& manager, const geodetic_datum& datum,
                              const transformation* to_wgs84, wkt_object& node, bool without_fitted_cs)
{
    node = wkt_object();
    const projection* p = manager.projection_for_datum(datum.name());
    const vertical_datum* vertical = manager.find_vertical_record_by_datum_name(datum.name());
    // Works on a copy, so the caller's datum keeps its unit while the text states the manager's.
    geodetic_datum record(datum);
    record.set_unit(identify_epsg_unit(manager.angle_unit(), unit_kind_angle));
    bool ok = false;
    // The geocentric form applies to the manager's current datum alone; its other datums take the
    // branches below even when the manager is geocentric.
    if (manager.is_geocentric() && datum.name() == manager.current_datum_name())
        ok = write_geocentric_crs(manager, record, to_wgs84, node);
    else if (!p || !p->map_projection())
        ok = vertical ? write_compound_geographic_crs(manager, *vertical, record, to_wgs84, node)
                      : write_geographic_crs(record, to_wgs84, node, true);
    else
        ok = vertical ? write_compound_projected_crs(manager, *vertical, *p, record, to_wgs84, node)
                      : write_projected_crs(manager, *p, record, to_wgs84, node, true);
    const engineering_datum* site = manager.engineering_datum();
    if (!ok || without_fitted_cs || !site || !site->engineering_grid())
        return ok;
    // The copy is needed because write_fitted_crs clears node before it adds the base. If the grid
    // cannot be written, the call returns false and the plain CRS is not kept.
    const wkt_object base = node;
    return write_fitted_crs(manager, *site, base, node);
}

std::string object_writer::crs_to_text(coordinate_manager_interface& manager, const geodetic_datum& datum,
                                       const transformation* to_wgs84, bool without_fitted_cs)
{
    wkt_object node;
    return text_if(write_crs(manager, datum, to_wgs84, node, without_fitted_cs), node);
}

// Has two layouts. If a transformation to WGS84 is asked for and available, the node is the
// current datum's CRS itself. Otherwise it is a container without a keyword, holding the current
// CRS, the other datums, the transformations and the vertical TRANSFORM in that order.
bool object_writer::write_coordinate_manager(coordinate_manager_interface& manager, wkt_object& node, bool towgs84)
{
    node = wkt_object();
    // Initialization happens on demand, and the test is repeated below because it may not have
    // succeeded.
    if (!manager.is_initialized())
        manager.initialize();
    const geodetic_datum* current = manager.current_datum();
    if (!manager.is_initialized() || !current)
        return false;

    bool ok = true;
    std::unique_ptr<transformation> to_wgs84 = towgs84 ? manager.transformation_to_wgs84() : nullptr;
    if (to_wgs84) {
        ok = write_crs(manager, *current, to_wgs84.get(), node, false);
        to_wgs84.reset();
    } else {
        const int32_t current_index = manager.find_current_datum_index();
        wkt_object child;
        // The current datum goes first whatever its index. Parts that cannot be written are left
        // out of the container and do not change ok.
        if (manager.datum_at(current_index) && write_crs(manager, *current, nullptr, child, false))
            node.add_child(child);
        // The engineering grid is wrapped around the current CRS alone, so the other datums are
        // written without FITTED_CS.
        for (int32_t i = 0; i < manager.datum_count(); ++i)
            if (i != current_index && write_crs(manager, *manager.datum_at(i), nullptr, child, true))
                node.add_child(child);
        for (int32_t i = 0; i < manager.transformation_count(); ++i)
            if (const transformation_definition* d = manager.transformation_at_const(i))
                if (write_transformation_definition(manager, *d, child))
                    node.add_child(child);
        if (const vertical_datum* vertical = manager.find_vertical_record(current_index))
            if (write_vertical_transform(*vertical, manager, child))
                node.add_child(child);
    }

    // Metadata is written only if it already has a name, which is then replaced by the manager's,
    // or by the current datum's if the manager has none. The node is added to the CRS or to the
    // container, depending on the layout above.
    if (!metadata.name.empty()) {
        metadata.name = !manager.name().empty() ? manager.name() : current->name();
        wkt_object info;
        if (write_metadata(metadata, info))
            node.add_child(info);
    }
    return ok;
}

std::string object_writer::coordinate_manager_to_text(coordinate_manager_interface& manager, bool towgs84)
{
    wkt_object node;
    return text_if(write_coordinate_manager(manager, node, towgs84), node);
}

// Writes the manager at index 0 alone and returns false if there is none.
bool object_writer::write_transform_manager(transform_manager_interface& managers, wkt_object& node, bool towgs84)
{
    node = wkt_object();
    coordinate_manager_interface* manager = managers.manager_at(0);
    return manager && write_coordinate_manager(*manager, node, towgs84);
}

std::string object_writer::transform_manager_to_text(transform_manager_interface& managers, bool towgs84)
{
    wkt_object node;
    return text_if(write_transform_manager(managers, node, towgs84), node);
}

// requested_kind is a set of bits, 2 for geographic and 4 for projected. The current datum can be
// written in either form; another datum needs the geographic bit.
bool object_writer::write_crs_of_datum(coordinate_manager_interface& manager, const std::string& datum_name,
                                       int32_t requested_kind, wkt_object& node)
{
    constexpr int32_t geographic_bit = 2;
    constexpr int32_t projected_bit = 4;
    node = wkt_object();
    if (datum_name == manager.current_datum_name()) {
        const geodetic_datum* found = manager.find_datum_by_name(datum_name);
        if (!found)
            return false;
        geodetic_datum record(*found);
        record.set_unit(identify_epsg_unit(manager.angle_unit(), unit_kind_angle));
        // The manager's kind word carries the same bits in its low byte.
        if (requested_kind == (manager.coordinate_kind(false) & 0xFF))
            return write_crs(manager, record, nullptr, node, false);
        // Projected is tested first, so a request for 6 that gets this far returns false if there
        // is no projection; it does not fall back to the geographic form.
        if (requested_kind & projected_bit) {
            const projection* p = manager.projection();
            return p && p->map_projection() && write_projected_crs(manager, *p, record, nullptr, node, true);
        }
        if (requested_kind & geographic_bit)
            return write_geographic_crs(record, nullptr, node, true);
        return false;
    }
    // The bit only admits the request. write_crs still chooses the form, so a datum that has a
    // projection of its own comes out projected, and without FITTED_CS.
    if (requested_kind & geographic_bit)
        if (const geodetic_datum* other = manager.find_datum_by_name(datum_name))
            return write_crs(manager, *other, nullptr, node, true);
    return false;
}

std::string object_writer::crs_of_datum_to_text(coordinate_manager_interface& manager,
                                                const std::string& datum_name, int32_t requested_kind)
{
    wkt_object node;
    return text_if(write_crs_of_datum(manager, datum_name, requested_kind, node), node);
}

} // namespace Hvl::geo2::wkt
