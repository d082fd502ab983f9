/*
 * Writes and recognises the attributes that tie a hidden group holding a symbol to the points that
 * place it. Definition and reference both take their text from block_definition_name, so `name` on
 * one and `blkn` on the other match character for character. Whether a referenced definition
 * exists is not checked here, so the two can be made in either order.
 */
#include "draw2d/blocks.h"

#include <memory>

namespace Hvl::cad::draw2d
{

namespace
{
constexpr attribute_code block_name_code = four_cc("name");
constexpr attribute_code block_hide_code = four_cc("hide");
constexpr attribute_code block_reference_code = four_cc("blkn");
constexpr attribute_code block_angle_code = four_cc("blka");
constexpr attribute_code block_scale_code = four_cc("blks");
} // namespace

const std::string block_prefix = "%%b_";

std::string block_definition_name(const std::string& definition_name)
{
    std::string name;
    name.reserve(block_prefix.size() + definition_name.size());
    name += block_prefix;
    name += definition_name;
    return name;
}

const std::string& name_of(const cad::primitive& p)
{
    // Static, so the reference returned for an unnamed primitive outlives the call.
    static const std::string no_name;
    const auto it = p.string_attributes.find(block_name_code);
    return it == p.string_attributes.end() ? no_name : it->second;
}

bool is_block_definition(const cad::primitive& p)
{
    if (dynamic_cast<const cad::group*>(&p) == nullptr)
        return false;
    const auto it = p.string_attributes.find(block_name_code);
    if (it == p.string_attributes.end())
        return false;
    const std::string& name = it->second;
    // Strictly longer: "%%b_" alone has 4 characters and fails, "%%b_A" has 5 and passes.
    return name.size() > block_prefix.size() && name.compare(0, block_prefix.size(), block_prefix) == 0;
}

cad::group make_block_definition(const std::string& definition_name)
{
    cad::group definition;
    definition.string_attributes[block_name_code] = block_definition_name(definition_name);
    definition.int_attributes[block_hide_code] = 1;
    return definition;
}

cad::point_3d* add_block_reference(cad::group& parent, const vertex3d<double, double>& position,
                                   const std::string& definition_name, double angle, double scale)
{
    auto reference = std::make_unique<cad::point_3d>(position);
    reference->string_attributes[block_reference_code] = block_definition_name(definition_name);
    // An exact comparison; whoever reads the point must take a missing attribute as angle 0 or
    // scale 1.
    if (angle != 0.0)
        reference->double_attributes[block_angle_code] = angle;
    if (scale != 1.0)
        reference->double_attributes[block_scale_code] = scale;
    // Taken before the move, which leaves `reference` null. The parent owns the point, so callers
    // must not delete it.
    cad::point_3d* const placed = reference.get();
    parent.children.push_back(std::move(reference));
    return placed;
}

} // namespace Hvl::cad::draw2d
