// Vertical TRANSFORM nodes: the horizontal CRS the heights refer to, the
// vertical models (fixed height offsets, geoid and height-correction grids)
// and the VERT_CS, into a vertical datum. Geoid PARAM_MTs become grid model
// parameters and, through the geoid factory, a geoid object; a model file
// is looked up in the geoid data folders of the settings source.
#include "foundation/string_format.h"
#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/objects/settings_source.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/wkt/coordinate_manager_interface.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <filesystem>
#include <locale>
#include <system_error>

namespace Hvl::geo2::wkt
{

namespace
{

const char* const no_horizontal_crs =
    "No geographic CRS found - Vertical to vertical transformations are not currently supported. ";

// The id is a case label in build_geoid_model. For 0, 15, 17, 20 and 26 it is also cast straight
// to grid_model_parameter_id_t, so those numbers must agree with that enumeration.
struct model_parameter_row {
    const char* name;
    int32_t id;
};

// The WKT names of the grid model parameters a geoid PARAM_MT sets; 22
// only selects the file unit row (the unit itself is parameter 16).
constexpr model_parameter_row model_parameter_rows[] = {
    {"geoid_model_name", 1},      {"shift_model_name", 1},  {"geoid_model_file", 14},
    {"shift_model_file", 14},     {"file_format", 15},      {"file_type", 17},
    {"file_unit", 22},            {"interpolation_method", 18}, {"data_mask", 20},
    {"transformation_accuracy", 26}, {"hvl_id", 0},          {"model_datum_name", 7},
};

// "ellipsoid" through the locale's lower case, once.
const std::string& ellipsoid_word()
{
    // Built on the first call from the global locale of that moment; a later change of the global
    // locale does not alter the word.
    static const std::string word = [] {
        std::string w = "ellipsoid";
        const std::locale loc;
        for (auto& c : w)
            c = std::tolower(c, loc);
        return w;
    }();
    return word;
}

bool file_is_present(const std::string& path)
{
    // The error_code overload reports a path that cannot be queried as absent instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

} // namespace

// The comparison is exact and case-sensitive. Several names may share an id: geoid_model_file and
// shift_model_file both give 14. The result -1 marks an unknown name, which build_geoid_model
// skips without an error.
int32_t object_builder::grid_model_parameter_id(const std::string& name)
{
    for (const auto& row : model_parameter_rows)
        if (name == row.name)
            return row.id;
    if (name == ellipsoid_word())
        return 7;
    return -1;
}

bool object_builder::build_vertical_transformation(const std::string& text, vertical_datum& datum,
                                                   coordinate_manager_interface& manager)
{
    const wkt_object root(text);
    return build_vertical_transformation(root.is_collection() && root.first_child() ? *root.first_child() : root,
                                         datum, manager);
}

// Settles the horizontal datum first, because each geoid model needs its name and index, then
// reads the children in document order. The datum and the manager are filled in place, so a false
// return does not undo what earlier steps added.
bool object_builder::build_vertical_transformation(const wkt_object& given, vertical_datum& datum,
                                                   coordinate_manager_interface& manager)
{
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "TRANSFORM")
        return add_error("Vertical transformation not of type transform. ");
    if (node.child_count() == 0)
        return add_error("No elements in vertical transformation. ");

    std::string datum_name;
    int32_t datum_index = -1;
    // PROJCS is searched before GEOGCS because a projected CRS contains a GEOGCS of its own, which
    // the recursive search would otherwise find first.
    if (const wkt_object* projected = node.find_recursive("PROJCS")) {
        // A manager that already has a map projection keeps it: the PROJCS is not read, and the
        // heights refer to datum 0.
        if (manager.map_projection()) {
            datum_name = manager.datum_name(0);
            datum_index = 0;
        } else {
            if (!build_projected_crs(*projected, datum_name, manager))
                return false;
            datum_index = manager.find_datum_index(datum_name);
        }
    } else if (const wkt_object* geographic = node.find_recursive("GEOGCS")) {
        datum_name = geographic->name();
        datum_index = manager.find_datum_index(datum_name);
        // A datum the manager knows is used by name alone. An unknown one must be described in
        // full, so a childless GEOGCS is an error here.
        if (datum_index == -1) {
            geodetic_datum read;
            unit_of_measure angular(1.0);
            std::unique_ptr<transformation> to_wgs84;
            if (geographic->child_count() == 0 || !build_geodetic_datum(*geographic, read, angular, to_wgs84))
                return add_error("Vertical transformation referred to a non-existent horizontal CRS. ");
            manager.add_datum(read);
            // The datum that was read may carry another name than the GEOGCS, so the index is
            // looked up again under the name it was added with.
            datum_name = read.name();
            datum_index = manager.find_datum_index(datum_name);
        }
    } else if (node.count_keyword("VERT_CS") == 1 && manager.datum_at(0)) {
        // With no horizontal CRS in the text, a single VERT_CS is taken to refer to the manager's
        // first datum. With two of them the index stays -1 and the error below follows.
        datum_name = manager.datum_name(0);
        datum_index = 0;
    }
    if (datum_index == -1)
        return add_error(no_horizontal_crs);

    bool ok = true;
    authority remembered;
    bool has_authority = false;
    for (const auto& child : node.children()) {
        if (!ok)
            break;
        if (child.keyword() == "PARAM_MT") {
            ok = build_vertical_model(child, datum_name, datum_index, datum, manager) && ok;
        } else if (child.keyword() == "CONCAT_MT") {
            if (child.child_count() == 0) {
                ok = add_error("No models in concat_mt list of vertical transformation. ");
                continue;
            }
            // Every model is tried, so that all their messages are seen.
            for (const auto& model : child.children())
                ok = build_vertical_model(model, datum_name, datum_index, datum, manager) && ok;
        } else if (child.keyword() == "VERT_CS") {
            ok = build_vertical_datum(child, datum);
        } else if (child.keyword() == "AUTHORITY") {
            authority code;
            // The last AUTHORITY child decides. It counts only with a name and a code of 0 or
            // more; an incomplete one after a good one clears the flag, and no authority is set.
            has_authority = parse_authority(child, code) && code.code() > -1 && !code.name().empty();
            if (has_authority)
                remembered = code;
        }
    }
    if (!ok)
        return false;

    // Set only after all children were read without failure. An empty TRANSFORM name leaves the
    // name already there.
    if (has_authority)
        datum.third_reference().set_authority(remembered);
    if (!node.name().empty())
        datum.third_reference().set_name(node.name());
    return true;
}

bool object_builder::build_vertical_model(const wkt_object& given, const std::string& datum_name,
                                          int32_t datum_index, vertical_datum& datum,
                                          coordinate_manager_interface& manager)
{
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "PARAM_MT")
        return add_error("Vertical model not of type param_mt.");
    if (node.value_count() == 0)
        return add_error("Vertical model does not have enough parameters.");
    const wkt_parameter_list list = read_parameters(node.children());

    // Stays null when vertical_offset is missing, when the geoid cannot be built or when the datum
    // hands back no model; each case ends in false. Otherwise the accuracy and method authority
    // below are set on this model.
    vertical_model* stored = nullptr;
    if (is_vertical_offset_model_name(node.name())) {
        wkt_parameter offset;
        if (get_parameter(list, "vertical_offset", offset)) {
            unit_of_measure unit = unit_of_measure::meter();
            // The offset is in metres unless the PARAM_MT has a UNIT child.
            if (const wkt_object* u = node.find_child("UNIT"))
                unit_by_name(*u, unit);
            stored = datum.add_fixed_offset_model(Hvl::string_to_double(offset.value, 0.0), unit,
                                                  datum.model_reference_name(), datum.model_reference_index());
        }
    } else {
        std::unique_ptr<geoid> built;
        int32_t kind = 0;
        std::string reference;
        if (build_geoid_model(node, built, kind, reference)) {
            if (reference.empty())
                reference = datum_name;
            int32_t index = manager.find_datum_index(reference);
            // A reference that names no known datum keeps its text but takes the index of the
            // transformation's horizontal datum. For example, "Local Geoid Height Model", if no
            // datum has that name, is stored with datum_index.
            if (index == -1)
                index = datum_index;
            const geodetic_datum* horizontal = index != -1 ? manager.datum_at(index) : nullptr;
            if (horizontal)
                built->set_ellipsoid(horizontal->ellipsoid(), false);
            stored = datum.add_geoid_model(*built, reference, index, kind);
            if (stored && horizontal)
                stored->set_ellipsoid(horizontal->ellipsoid(), false);
        }
    }
    if (!stored)
        return false;

    wkt_parameter accuracy;
    if (get_parameter(list, "transformation_accuracy", accuracy))
        stored->set_transformation_accuracy(Hvl::string_to_double(accuracy.value, 0.0), false);
    authority method;
    if (find_authority(node.children(), method))
        set_method_authority(*stored, method);
    return true;
}

// Collects the parameters into a grid model set, adjusts it for local models, locates the file and
// lets create_geoid make the object. The outputs are cleared first, so a failure leaves out null;
// reference may come back empty, and the caller then uses its own datum name.
bool object_builder::build_geoid_model(const wkt_object& given, std::unique_ptr<geoid>& out, int32_t& kind,
                                       std::string& reference)
{
    out.reset();
    kind = 0;
    reference.clear();
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "PARAM_MT" || node.value_count() == 0)
        return add_error("Geoid not of PARAM_MT type. ");

    const std::string name = node.name();
    // A model counts as local until its PARAM_MT has one of the two names below or a model name
    // parameter turns up. A PARAM_MT of another name with geoid_model_name is therefore not local,
    // and its kind stays 11.
    bool local = true;
    kind = 11;
    if (name == "Geoid_Height_Model") {
        local = false;
    } else if (name == "Height_Correction_Model") {
        kind = 12;
        local = false;
    }

    grid_model_parameters set;
    std::string model_name = name;
    std::string model_file;
    std::string interpolation;
    // The default must come before the loop, so that a file_unit parameter can replace it.
    set.set_file_unit_text("meters", false);
    for (const auto& p : read_parameters(node.children())) {
        const int32_t id = grid_model_parameter_id(p.name);
        switch (id) {
        case 1:
            model_name = p.value;
            local = false;
            break;
        case 14:
            set.set_parameter_text(gm_model_file, p.value, false);
            model_file = p.value;
            break;
        case 22:
            // The unit comes from the parameter's own unit, not from its value text.
            set.set_file_unit(p.unit, false);
            break;
        case 18:
            set.set_parameter_text(gm_interpolation, p.value, false);
            interpolation = p.value;
            break;
        case 7:
            // Set by model_datum_name or by the ellipsoid word; the later one wins. A local model
            // overwrites it below.
            reference = p.value;
            break;
        case 0:
        case 15:
        case 17:
        case 20:
        case 26:
            set.set_parameter_text(static_cast<grid_model_parameter_id_t>(id), p.value, false);
            break;
        default:
            break;
        }
    }

    if (local) {
        // For a local model the PARAM_MT's name is itself the file format. The file unit is then
        // fixed by the interpolation, whatever file_unit said: metres for "pro" and "tin", degrees
        // for the rest, which also take the model file's name as their reference.
        set.set_file_format_text(name, false);
        if (interpolation == "pro" || interpolation == "tin") {
            reference = "Local Geoid Height Model";
            set.set_hvl_id(900, false);
            set.set_file_unit_text("meters", false);
        } else {
            reference = model_file;
            set.set_file_unit_text("degrees", false);
        }
    } else {
        set.set_name(model_name);
    }

    unit_of_measure vertical = unit_of_measure::meter();
    if (const wkt_object* u = node.find_child("UNIT"))
        unit_by_name(*u, vertical);
    // The unit of the heights, from the UNIT child, is separate from the file unit set above.
    set.set_vertical_unit(vertical);

    if (!model_file.empty()) {
        const auto settings = current_settings();
        const std::string folder = settings->find_file_directory(model_file, data_directory::geoid);
        const std::string path = settings->find_file_path(model_file, data_directory::geoid);
        // The set receives the folder, not the full path, and only when the file exists there.
        // Otherwise create_geoid is still tried with the file name alone.
        if (!folder.empty() && file_is_present(path))
            set.set_model_file_path(folder, false);
    }

    out = create_geoid(set);
    if (!out)
        return add_error("Could not construct geoid object - file type or interpolation method not supported. ");
    return true;
}

} // namespace Hvl::geo2::wkt
