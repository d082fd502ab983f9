#include "geo2/wkt/model_info.h"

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

metadata_info::metadata_info(int32_t mode_argument) : mode(mode_argument) {}

} // namespace Hvl::geo2::wkt
