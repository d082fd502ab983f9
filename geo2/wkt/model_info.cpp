#include "geo2/wkt/model_info.h"

#include "foundation/string_format.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <charconv>
#include <cstdlib>
#include <utility>

namespace Hvl::geo2::wkt {

namespace {

// The node at the same place of to's tree as node is in from's.
const const_wkt_object_node* same_node(const const_wkt_object& from, const const_wkt_object& to,
                                       const const_wkt_object_node* node)
{
    if (!node)
        return nullptr;
    if (node == &from)
        return &to;
    if (const auto index = from.pool_index(node))
        return to.pool_node(*index);
    return nullptr; // not a node of the record's tree
}

} // namespace

geoid_model_info::geoid_model_info() = default;

geoid_model_info::geoid_model_info(const geoid_model_info& other) : tree(other.tree) { copy_from(other); }

geoid_model_info::geoid_model_info(geoid_model_info&& other) noexcept : tree(std::move(other.tree))
{
    move_from(other);
}

geoid_model_info& geoid_model_info::operator=(const geoid_model_info& other)
{
    if (this != &other) {
        tree = other.tree;
        copy_from(other);
    }
    return *this;
}

geoid_model_info& geoid_model_info::operator=(geoid_model_info&& other) noexcept
{
    if (this != &other) {
        tree = std::move(other.tree);
        move_from(other);
    }
    return *this;
}

void geoid_model_info::copy_from(const geoid_model_info& o)
{
    id = o.id;
    id_is_number = o.id_is_number;
    is_concatenated = o.is_concatenated;
    name = o.name;
    description = o.description;
    model_file = o.model_file;
    method_code = o.method_code;
    transform_code = o.transform_code;
    vertical_crs_code = o.vertical_crs_code;
    geographic_crs_code = o.geographic_crs_code;
    horizontal_crs_code = o.horizontal_crs_code;
    file_unit = o.file_unit;
    model_unit = o.model_unit;
    data_mask = o.data_mask;
    transformation_accuracy = o.transformation_accuracy;
    reference_year = o.reference_year;
    area_name = o.area_name;
    file_format = o.file_format;
    file_type = o.file_type;
    interpolation_method = o.interpolation_method;
    method_name = o.method_name;
    transform_name = o.transform_name;
    vertical_crs_name = o.vertical_crs_name;
    geographic_crs_name = o.geographic_crs_name;
    definition_file = o.definition_file;
    param_mt_node = same_node(o.tree, tree, o.param_mt_node);
    horizontal_crs_node = same_node(o.tree, tree, o.horizontal_crs_node);
    geographic_crs_node = same_node(o.tree, tree, o.geographic_crs_node);
    source_crs_node = same_node(o.tree, tree, o.source_crs_node);
    vertical_crs_node = same_node(o.tree, tree, o.vertical_crs_node);
}

void geoid_model_info::move_from(geoid_model_info& o) noexcept
{
    id = o.id;
    id_is_number = o.id_is_number;
    is_concatenated = o.is_concatenated;
    name = std::move(o.name);
    description = std::move(o.description);
    model_file = std::move(o.model_file);
    method_code = o.method_code;
    transform_code = o.transform_code;
    vertical_crs_code = o.vertical_crs_code;
    geographic_crs_code = o.geographic_crs_code;
    horizontal_crs_code = o.horizontal_crs_code;
    file_unit = std::move(o.file_unit);
    model_unit = std::move(o.model_unit);
    data_mask = o.data_mask;
    transformation_accuracy = o.transformation_accuracy;
    reference_year = o.reference_year;
    area_name = std::move(o.area_name);
    file_format = std::move(o.file_format);
    file_type = std::move(o.file_type);
    interpolation_method = std::move(o.interpolation_method);
    method_name = std::move(o.method_name);
    transform_name = std::move(o.transform_name);
    vertical_crs_name = std::move(o.vertical_crs_name);
    geographic_crs_name = std::move(o.geographic_crs_name);
    definition_file = std::move(o.definition_file);
    // The pool moved with the tree; only a reference to the root itself
    // must follow the tree object.
    auto follow = [&](const const_wkt_object_node* node) -> const const_wkt_object_node* {
        return node == &o.tree ? &tree : node;
    };
    param_mt_node = follow(o.param_mt_node);
    horizontal_crs_node = follow(o.horizontal_crs_node);
    geographic_crs_node = follow(o.geographic_crs_node);
    source_crs_node = follow(o.source_crs_node);
    vertical_crs_node = follow(o.vertical_crs_node);
    o.param_mt_node = o.horizontal_crs_node = o.geographic_crs_node = o.source_crs_node = o.vertical_crs_node =
        nullptr;
}

namespace {

bool keyword_token_is(const const_wkt_object_node& node, std::string_view keyword)
{
    return text_range_equals(node.keyword_token(), keyword);
}

// The second value of the node's direct AUTHORITY child that names "EPSG",
// read as the C library reads a number; 0 without one.
int32_t epsg_code(const const_wkt_object_node* node)
{
    if (!node)
        return 0;
    const const_wkt_object_node* authority = node->find_child_with_value("AUTHORITY", "EPSG");
    return authority ? authority->value_as_int(1) : 0;
}

// The first direct PARAMETER child of that name.
const const_wkt_object_node* parameter(const const_wkt_object_node& node, std::string_view name)
{
    for (const auto& child : node.children())
        if (keyword_token_is(child, "PARAMETER") && child.name() == name)
            return &child;
    return nullptr;
}

std::optional<double> optional_number(const const_wkt_object_node& node, std::string_view name)
{
    const const_wkt_object_node* p = parameter(node, name);
    if (!p)
        return std::nullopt;
    return p->value_as_double(1);
}

// A decimal signed 32-bit number as the whole text.
std::optional<int32_t> whole_decimal(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

enum class id_result { absent, read, not_a_number };

// The maker's id from the TRANSFORM's AUTHORITY["HVL",...]: up to 8
// characters a decimal number, longer texts hexadecimal (hex_to_uint128
// throws hex_error on another character).
id_result read_hvl_id(const const_wkt_object_node& transform, Hvl::uint128& id, bool& id_is_number)
{
    const const_wkt_object_node* authority = transform.find_child_with_value("AUTHORITY", "HVL");
    if (!authority)
        return id_result::absent;
    const std::string text = authority->value(1);
    if (text.size() > 8) {
        id = Hvl::hex_to_uint128(text);
        id_is_number = false;
        return id_result::read;
    }
    const std::optional<int32_t> value = whole_decimal(text);
    if (!value)
        return id_result::not_a_number;
    id = Hvl::uint128(*value);
    id_is_number = true;
    return id_result::read;
}

// The text without its last "(...)" group, trimmed, and that group's inner
// text; unchanged when the last '(' does not stand before the last ')'.
std::string without_last_group(const std::string& text, std::string* inner = nullptr)
{
    const size_t open = text.rfind('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || open >= close)
        return text;
    if (inner)
        *inner = text.substr(open + 1, close - open - 1);
    std::string rest = text.substr(0, open) + text.substr(close + 1);
    boost::algorithm::trim(rest);
    return rest;
}

// Two-digit years: 0-19 are this century, 20-99 the last.
int32_t year_from_file_name(const std::string& file)
{
    const int32_t value = Hvl::extract_last_integer(file, -1);
    if (value < 0 || value >= 100)
        return value;
    return value < 20 ? 2000 + value : 1900 + value;
}

// The ellipsoid of a geographic system node: its first SPHEROID built by a
// fresh builder; unknown (named after the SPHEROID when it does not build).
datum_ellipsoid ellipsoid_of(const const_wkt_object_node* crs)
{
    const const_wkt_object_node* spheroid = crs ? crs->find_recursive("SPHEROID") : nullptr;
    if (!spheroid)
        return datum_ellipsoid::unknown(std::string());
    object_builder builder;
    datum_ellipsoid result;
    if (builder.build_ellipsoid(spheroid->to_wkt_object(), result))
        return result;
    return datum_ellipsoid::unknown(spheroid->name());
}

std::string file_stem(const std::string& file)
{
    const size_t slash = file.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string file_extension(const std::string& file)
{
    const size_t slash = file.find_last_of("/\\");
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return boost::algorithm::to_lower_copy(file.substr(dot));
}

// Drops one last character of `one`, else the three of a `three` ending.
std::string drop_pair_letter(std::string stem, std::initializer_list<char> one,
                             std::initializer_list<const char*> three)
{
    for (char c : one)
        if (!stem.empty() && stem.back() == c) {
            stem.pop_back();
            return stem;
        }
    for (const char* end : three)
        if (boost::algorithm::ends_with(stem, end)) {
            stem.erase(stem.size() - 3);
            return stem;
        }
    return stem;
}

} // namespace

geoid_model_info::geoid_model_info(const std::string& text) : tree(text) { read(); }

bool geoid_model_info::parse(const std::string& text)
{
    tree = const_wkt_object(text);
    return read();
}

void geoid_model_info::clear() { *this = geoid_model_info(); }

datum_ellipsoid geoid_model_info::ellipsoid() const { return ellipsoid_of(geographic_crs_node); }

bool geoid_model_info::find_nodes(const const_wkt_object_node& transform)
{
    for (const auto& child : transform.children()) {
        if (keyword_token_is(child, "CONCAT_MT")) {
            param_mt_node = child.find_child_by_keyword("PARAM_MT");
            is_concatenated = true;
        } else if (keyword_token_is(child, "PARAM_MT")) {
            param_mt_node = &child;
        } else if (keyword_token_is(child, "PROJCS") || keyword_token_is(child, "FITTED_CS")) {
            horizontal_crs_node = &child;
            geographic_crs_node = source_crs_node = child.find_child_by_keyword("GEOGCS");
        } else if (keyword_token_is(child, "GEOGCS")) {
            horizontal_crs_node = geographic_crs_node = source_crs_node = &child;
        } else if (keyword_token_is(child, "VERT_CS")) {
            if (vertical_crs_node)
                source_crs_node = vertical_crs_node;
            vertical_crs_node = &child;
        }
    }
    return param_mt_node && horizontal_crs_node && geographic_crs_node && source_crs_node && vertical_crs_node;
}

bool geoid_model_info::read()
{
    const const_wkt_object_node* transform = tree.find_recursive("TRANSFORM");
    if (!transform) {
        clear();
        return false;
    }
    transform_name = transform->name();
    name = description = transform_name;
    is_concatenated = false;
    param_mt_node = horizontal_crs_node = geographic_crs_node = source_crs_node = vertical_crs_node = nullptr;
    if (!find_nodes(*transform)) {
        clear();
        return false;
    }
    vertical_crs_name = vertical_crs_node->name();
    vertical_crs_code = epsg_code(vertical_crs_node);
    geographic_crs_name = geographic_crs_node->name();
    geographic_crs_code = epsg_code(geographic_crs_node);
    horizontal_crs_code = epsg_code(horizontal_crs_node);
    description = transform_name + " - " + vertical_crs_name + " - " + geographic_crs_name;
    transform_code = epsg_code(transform);

    switch (read_hvl_id(*transform, id, id_is_number)) {
    case id_result::not_a_number:
        clear();
        return false;
    case id_result::absent:
        if (const const_wkt_object_node* hvl_id = transform->find_named_recursive("PARAMETER", "hvl_id"))
            id = Hvl::uint128(hvl_id->value_as_int(1));
        break;
    case id_result::read:
        break;
    }

    const const_wkt_object_node& method = *param_mt_node;
    method_name = method.name();
    method_code = epsg_code(&method);
    if (const auto* p = parameter(method, "geoid_model_file"))
        model_file = p->value(1);
    if (const auto* p = parameter(method, "geoid_model_name")) {
        name = p->value(1);
        std::string area;
        std::string model = without_last_group(name, &area);
        if (model != name)
            area_name = area;
        if (model != name)
            model = area_name + " - " + model;
        const std::string transform_part = without_last_group(transform_name);
        description = model;
        if (!transform_part.empty())
            description += " - " + transform_part;
        if (is_concatenated)
            description += " + Vertical Offset";
    } else {
        name = model_file;
    }
    if (const auto* p = parameter(method, "file_format"))
        file_format = p->value(1);
    if (const auto* p = parameter(method, "file_type"))
        file_type = p->value(1);
    if (const auto* p = parameter(method, "interpolation_method"))
        interpolation_method = p->value(1);
    if (const auto* p = parameter(method, "file_unit"); p && p->first_child())
        object_builder::unit_by_name(*p->first_child(), file_unit);
    if (const auto* unit = method.find_child_by_keyword("UNIT"))
        object_builder::unit_by_name(*unit, model_unit);
    data_mask = optional_number(method, "data_mask");
    transformation_accuracy = optional_number(method, "transformation_accuracy");
    if (const auto* p = parameter(method, "reference_year"))
        reference_year = p->value_as_int(1);
    else
        reference_year = year_from_file_name(model_file);
    return true;
}

shift_model_info::shift_model_info(const std::string& text) { parse(text); }

void shift_model_info::clear() { *this = shift_model_info(); }

bool shift_model_info::parse(const std::string& text)
{
    const const_wkt_object source(text);
    const const_wkt_object_node* transform = source.find_recursive("TRANSFORM");
    if (!transform)
        return false;
    transform_name = name = transform->name();
    transform_code = epsg_code(transform);
    if (read_hvl_id(*transform, id, id_is_number) == id_result::not_a_number)
        return false;

    bool first_geogcs = true;
    bool file_found = false;
    for (const auto& child : transform->children()) {
        if (keyword_token_is(child, "GEOGCS")) {
            const int32_t code = epsg_code(&child);
            if (first_geogcs) {
                source_crs_code = code;
                source_crs_name = child.name();
                source_ellipsoid = ellipsoid_of(&child);
                first_geogcs = false;
            } else {
                target_crs_code = code;
                target_crs_name = child.name();
                target_ellipsoid = ellipsoid_of(&child);
            }
            continue;
        }
        const const_wkt_object_node* method = nullptr;
        if (keyword_token_is(child, "PARAM_MT"))
            method = &child;
        else if (keyword_token_is(child, "CONCAT_MT"))
            method = child.find_child_with_value("PARAM_MT", "grid_shift");
        if (!method)
            continue;
        method_code = epsg_code(method);
        transformation_accuracy = optional_number(*method, "transformation_accuracy");
        for (const auto& p : method->children()) {
            if (file_found || !keyword_token_is(p, "PARAMETER"))
                continue;
            const std::string parameter_name = p.name();
            if (parameter_name.find("_file") != std::string::npos) {
                model_file = parameter_file_key(p.value(1), parameter_name);
                file_found = true;
            }
        }
    }
    if (target_crs_code != 0) {
        wkt = text;
        return true;
    }

    // A model on a projected grid: its PROJCS carries the shift.
    const const_wkt_object_node* projected = source.find_recursive("PROJCS");
    if (!projected)
        return true;
    projected_crs_name = projected->name();
    if (const int32_t code = epsg_code(projected))
        projected_crs_code = code;
    const const_wkt_object_node* method = source.find_recursive("PARAM_MT");
    if (!method)
        return true;
    wkt_object node = projected->to_wkt_object();
    node.set_text_value(0, projected_crs_name + " - " + name);
    if (const wkt_object* epsg = node.find_child("AUTHORITY", "EPSG"))
        node.remove_child(epsg);
    node.add_child(method->to_wkt_object());
    if (const const_wkt_object_node* hvl = transform->find_child_with_value("AUTHORITY", "HVL"))
        node.add_child(hvl->to_wkt_object());
    wkt = node.to_wkt(false);
    return true;
}

std::string shift_model_info::parameter_file_key(const std::string& file, const std::string& parameter_name)
{
    const std::string name = boost::algorithm::to_lower_copy(parameter_name);
    if (name == "latitude_difference_file" || name == "longitude_difference_file")
        return file_stem(file);
    if (name == "easting_difference_file")
        return drop_pair_letter(file_stem(file), {'E', 'X'}, {"X2C"});
    if (name == "northing_difference_file")
        return drop_pair_letter(file_stem(file), {'N', 'Y'}, {"Y2C"});
    return file; // latitude_and_longitude_difference_file and any other
}

std::string shift_model_info::file_key(const std::string& path)
{
    const std::string extension = file_extension(path);
    if (extension == ".las" || extension == ".los")
        return file_stem(path);
    if (extension == ".bin" || extension == ".grd")
        return drop_pair_letter(file_stem(path), {'E', 'X', 'N', 'Y'}, {"X2C", "Y2C"});
    return path; // ".gsb" and any other
}

bool shift_model_info::uses_file(const std::string& path) const
{
    return boost::algorithm::iequals(file_key(path), model_file);
}

} // namespace Hvl::geo2::wkt
