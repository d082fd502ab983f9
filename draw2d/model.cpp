/*
 * Implements copying, double dispatch and bounds lookup for the display tree. A group owns its
 * children, so copying one clones the whole subtree, block definitions included. Drawing,
 * measuring and editing come in as visitors: accept hands a leaf to the matching visit method,
 * while a group wraps the walk over its children in enter_group and leave_group.
 */
#include "draw2d/model.h"

#include <algorithm>

#include "draw2d/visitor.h"

namespace Hvl::cad::draw2d {

primitive::~primitive() = default;
box primitive::bounding_box() const { return empty_box; }

text_attributes::~text_attributes() = default;

group::group(const group& other) : primitive(other), bounds(other.bounds), blocks(other.blocks)
{
    // A child that fails to clone leaves the vector to destroy the copies made so far.
    children.reserve(other.children.size());
    for (const auto& child : other.children)
        children.push_back(child->clone());
}

// Cloning happens into a local copy first, so if a child's clone throws, the target still holds
// its old content.
group& group::operator=(const group& other)
{
    if (this != &other) {
        group copy(other);
        *this = std::move(copy);
    }
    return *this;
}

group::~group() = default;

std::unique_ptr<primitive> group::clone() const { return std::make_unique<group>(*this); }
box group::bounding_box() const { return bounds; }

void group::accept(visitor& v) const
{
    // A refused group gets no leave_group call either, so a visitor must not set up state that
    // only leave_group undoes before it returns false.
    if (!v.enter_group(*this))
        return;
    // A const unique_ptr still yields a mutable child; the cast keeps this walk read-only.
    for (const auto& child : children)
        static_cast<const primitive&>(*child).accept(v);
    v.leave_group(*this);
}

void group::accept(modifying_visitor& v)
{
    if (!v.enter_group(*this))
        return;
    for (const auto& child : children)
        child->accept(v);
    v.leave_group(*this);
}

// Expanded per class because `*this` must have the concrete type: that picks the visit overload
// and the type make_unique copies.
#define HVL_DRAW2D_KIND(kind)                                                                                    \
    std::unique_ptr<primitive> kind::clone() const { return std::make_unique<kind>(*this); }                    \
    void kind::accept(visitor& v) const { v.visit(*this); }                                                      \
    void kind::accept(modifying_visitor& v) { v.visit(*this); }

HVL_DRAW2D_KIND(line)
HVL_DRAW2D_KIND(circle)
HVL_DRAW2D_KIND(area)
HVL_DRAW2D_KIND(block)
HVL_DRAW2D_KIND(point)
HVL_DRAW2D_KIND(icon_predefined)
HVL_DRAW2D_KIND(point_cloud)
HVL_DRAW2D_KIND(triangle_mesh)
#undef HVL_DRAW2D_KIND

std::unique_ptr<primitive> icon::clone() const { return std::make_unique<icon>(*this); }
void icon::accept(visitor& v) const { v.visit_icon(*this); }
void icon::accept(modifying_visitor& v) { v.visit_icon(*this); }

box line::bounding_box() const { return bounds; }
box circle::bounding_box() const { return bounds; }
box area::bounding_box() const { return bounds; }
box block::bounding_box() const { return bounds; }
box point_cloud::bounding_box() const { return bounds; }
box triangle_mesh::bounding_box() const { return bounds; }

const std::int32_t* point_cloud::find_attribute(std::uint32_t key) const
{
    // The binary search relies on ascending keys. With keys 3 and 7, a search for 5 lands on 7,
    // and the equality test turns that into nullptr.
    const auto it = std::lower_bound(attributes.begin(), attributes.end(), key,
                                     [](const auto& item, std::uint32_t k) { return item.first < k; });
    return it != attributes.end() && it->first == key ? &it->second : nullptr;
}

} // namespace Hvl::cad::draw2d
