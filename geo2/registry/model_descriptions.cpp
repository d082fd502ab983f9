/*
 * Converts parsed geoid and shift model descriptions into grid_model_parameters, and produces the
 * texts for exporting a model and for the local models 900 and 1900. Both conversions take the
 * same path: an id of zero ends at once with a set without model id; otherwise a view of the
 * fields the two kinds share feeds the common steps, and each overload adds its own kind,
 * ellipsoids and CRS names. Values that a description lacks are mostly not set at all, so the set
 * keeps its own defaults for them.
 */
#include "geo2/registry/model_descriptions.h"

#include "geo2/wkt/wkt_object.h"

#include <numbers>

namespace Hvl::geo2 {

namespace {

// The unit factor below which a unit counts as not given.
constexpr double unit_zero = 1.5696105811844188e-11;

// With a transform code of 0 the stored text is returned character for character. With any other
// code the EPSG code identifies the model, so the HVL authority is taken out and the text is
// written anew from the tree, even if there was no such node; its layout may then differ from the
// stored one. The tree is taken by value because it is edited here.
std::string export_text(wkt::wkt_object tree, int32_t transform_code, const std::string& text)
{
    if (transform_code == 0)
        return text;
    wkt::wkt_object* transform = tree.find("TRANSFORM");
    if (!transform)
        return text;
    if (const wkt::wkt_object* hvl = transform->find_named("AUTHORITY", "HVL"))
        transform->remove_child(hvl);
    return tree.to_wkt(false);
}

// The file name is left empty for geoid_model_wkt to fill in. The hvl_id must agree with the id by
// which that function picks the template.
const char* const local_geoid_template =
    R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","Geoid Height"],PARAMETER["geoid_model_file",""],)"
    R"(PARAMETER["file_format","ZMT"],PARAMETER["file_type","binary"],)"
    R"(PARAMETER["file_unit",UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["interpolation_method","tin"],)"
    R"(PARAMETER["transformation_accuracy",0.05,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
    R"(PARAMETER["hvl_id","900"],UNIT["meter",1,AUTHORITY["EPSG","9001"]]])";

// The method name differs from the geoid template's on purpose: make_grid_model_parameters
// compares it to choose the height correction kind.
const char* const local_level_template =
    R"(PARAM_MT["Height_Correction_Model",PARAMETER["geoid_model_name","Height Level"],)"
    R"(PARAMETER["geoid_model_file",""],PARAMETER["file_format","ZMT"],PARAMETER["file_type","binary"],)"
    R"(PARAMETER["file_unit",UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["interpolation_method","tin"],)"
    R"(PARAMETER["transformation_accuracy",0.05,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
    R"(PARAMETER["hvl_id","1900"],UNIT["meter",1,AUTHORITY["EPSG","9001"]]])";

// A flattening of 0 is a sphere and counts as defined; a semi-major axis of 0 does not.
bool is_defined(const datum_ellipsoid& e) { return e.semi_major_axis() > 0.0 && e.flattening() >= 0.0; }

// Accepts both kinds of separator and drops the last one: "/data/geoid/x.wkt" gives "/data/geoid".
// A bare file name gives an empty folder.
std::string parent_folder(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Steps shared by both kinds of description: id, name, authorities, model
// file and folder, format, interpolation, units, accuracy, area.
struct common_fields {
    // The reference members point into the model passed to fields_of, so this view must not
    // outlive that model.
    const Hvl::uint128& id;
    const std::string& name;
    int32_t transform_code;
    int32_t method_code;
    const std::string& model_file;
    const std::string& definition_file;
    const std::string& file_format;
    const std::string& interpolation_method;
    const unit_of_measure& file_unit;
    const unit_of_measure& model_unit;
    const std::optional<double>& accuracy;
    const std::string& area_name;
};

template <class Model> common_fields fields_of(const Model& m)
{
    // The values are matched to the members by position. Several neighbours have the same type, so
    // two swapped strings or units would compile and end up in the wrong parameter.
    return {m.id,          m.name,          m.transform_code, m.method_code,
            m.model_file,  m.definition_file, m.file_format,  m.interpolation_method,
            m.file_unit,   m.model_unit,    m.transformation_accuracy, m.area_name};
}

void set_identity(grid_model_parameters& set, const common_fields& f)
{
    // Only the low 32 bits of the id are kept, read as a signed number: 900 stays 900, while an id
    // with bit 31 set becomes negative.
    set.set_hvl_id(static_cast<int32_t>(static_cast<uint32_t>(f.id.low)), false);
    set.set_parameter_text(gm_name, f.name, false);
    if (f.transform_code != 0) {
        set.set_parameter_text(gm_authority_name, "EPSG", false);
        set.set_parameter_text(gm_authority_code, std::to_string(f.transform_code), false);
    }
    if (f.method_code != 0) {
        set.set_parameter_text(gm_method_authority_name, "EPSG", false);
        set.set_parameter_text(gm_method_code, std::to_string(f.method_code), false);
    }
}

void set_file_fields(grid_model_parameters& set, const common_fields& f)
{
    set.set_model_file(f.model_file, false);
    // The folder is that of the description file, not one taken from the model file's own path.
    set.set_model_file_path(parent_folder(f.definition_file), false);
    set.set_file_format_text(f.file_format, false);
    // The one interpolation text feeds two settings, the shift kind and the interpolation, so a
    // new method name has to make sense to both setters.
    set.set_shift_kind_text(f.interpolation_method, false);
    set.set_interpolation_text(f.interpolation_method, false);
    // A unit needs both a usable factor and a name; if either is missing, the set is left with the
    // unit it had.
    if (f.file_unit.factor() > unit_zero && !f.file_unit.name().empty())
        set.set_file_unit(f.file_unit, false);
    if (f.model_unit.factor() > unit_zero && !f.model_unit.name().empty())
        set.set_vertical_unit(f.model_unit);
}

void set_area(grid_model_parameters& set, const common_fields& f)
{
    if (f.area_name.empty())
        return;
    using Hvl::unit::radians;
    constexpr double pi = std::numbers::pi;
    // The description gives only the area's name, so the limits are the whole globe: plus or minus
    // pi (180 degrees) and plus or minus pi/2 (90 degrees).
    set.set_area(radian_area(f.area_name, radians(-pi), radians(pi), radians(-pi / 2), radians(pi / 2)));
    set.normalize_area();
}

} // namespace

namespace predefined {

std::string model_wkt_for_export(const wkt::geoid_model_info& model)
{
    return export_text(model.tree.to_wkt_object(), model.transform_code, model.tree.text());
}

std::string shift_model_wkt_for_export(const wkt::shift_model_info& model)
{
    return export_text(wkt::wkt_object(model.wkt), model.transform_code, model.wkt);
}

std::string geoid_model_wkt(const std::string& file, int32_t id)
{
    // Any other id picks no template and ends in an empty text.
    const char* text = id == 900 ? local_geoid_template : id == 1900 ? local_level_template : nullptr;
    if (!text)
        return {};
    wkt::wkt_object tree(text);
    // Value 0 of the node is the parameter's name and value 1 its content, so "site.zmt" gives
    // PARAMETER["geoid_model_file","site.zmt"].
    if (wkt::wkt_object* parameter = tree.find_named("PARAMETER", "geoid_model_file"))
        parameter->set_text_value(1, file);
    return tree.to_wkt(false);
}

} // namespace predefined

grid_model_parameters make_grid_model_parameters(const wkt::geoid_model_info& model)
{
    // Nothing else of the model is carried over in this case, not even its name or file.
    if (model.id == Hvl::uint128(0, 0))
        return grid_model_parameters(grid_model_parameters::without_model_id);
    const common_fields f = fields_of(model);
    grid_model_parameters set;
    set_identity(set, f);
    // The comparison is exact, capitals included; every other method name, an empty one too, falls
    // through to the plain geoid kind.
    if (model.method_name == "Geoid_Height_Model")
        set.set_model_kind(model_kind::geoid_height, false);
    else if (model.method_name == "Height_Correction_Model")
        set.set_model_kind(model_kind::height_correction, false);
    else
        set.set_model_kind(model_kind::geoid, false);
    set_file_fields(set, f);
    if (model.data_mask)
        set.set_data_mask(*model.data_mask, false);
    if (model.transformation_accuracy)
        set.set_transformation_accuracy(*model.transformation_accuracy, false);
    // The numbers of the ellipsoid win; the CRS name stands in for the ellipsoid only when they
    // are not defined. Text parameter 10 gets that name in both cases.
    const datum_ellipsoid e = model.ellipsoid();
    if (is_defined(e))
        set.set_source_ellipsoid(e, false);
    else if (!model.geographic_crs_name.empty())
        set.set_ellipsoid_name(model.geographic_crs_name, false);
    if (!model.geographic_crs_name.empty())
        set.set_text_parameter_10(model.geographic_crs_name, false);
    if (!model.vertical_crs_name.empty())
        set.set_text_parameter_11(model.vertical_crs_name, false);
    set_area(set, f);
    return set;
}

grid_model_parameters make_grid_model_parameters(const wkt::shift_model_info& model)
{
    if (model.id == Hvl::uint128(0, 0))
        return grid_model_parameters(grid_model_parameters::without_model_id);
    const common_fields f = fields_of(model);
    grid_model_parameters set;
    set_identity(set, f);
    set.set_model_kind(model_kind::grid_shift, false);
    set_file_fields(set, f);
    if (model.transformation_accuracy)
        set.set_transformation_accuracy(*model.transformation_accuracy, false);
    // Source and target are decided separately, so one may be given by its numbers and the other
    // by its CRS name.
    if (is_defined(model.source_ellipsoid))
        set.set_source_ellipsoid(model.source_ellipsoid, false);
    else if (!model.source_crs_name.empty())
        set.set_ellipsoid_name(model.source_crs_name, false);
    if (is_defined(model.target_ellipsoid))
        set.set_target_ellipsoid(model.target_ellipsoid, false);
    else if (!model.target_crs_name.empty())
        set.set_target_ellipsoid_name(model.target_crs_name, false);
    // Parameters 10 and 11 hold source and target here, but the geographic and the vertical CRS in
    // the geoid overload, so a reader of the set has to know the model kind first.
    if (!model.source_crs_name.empty())
        set.set_text_parameter_10(model.source_crs_name, false);
    if (!model.target_crs_name.empty())
        set.set_text_parameter_11(model.target_crs_name, false);
    if (!model.projected_crs_name.empty())
        set.set_text_parameter_12(model.projected_crs_name, false);
    set_area(set, f);
    return set;
}

} // namespace Hvl::geo2
