#pragma once
// The 2D display model: a tree of primitives in plane drawing coordinates (y upwards),
// each with its drawing attributes, the id of its CAD object and a stored bounding box.
//
// Geometry is in drawing units. Stroke widths, label and icon offsets and point sizes are
// lengths on the output surface, handed to the canvas unscaled; only absolute_height and
// world_size are drawing units.
//
// The order of the virtual operations is a fixed contract; do not reorder them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/cg/area.h"
#include "cad/color.h"
#include "cad/triangle_mesh.h"
#include "cad/vertex.h"
#include "canvas/conformal_matrix.h"
#include "draw2d/box.h"
#include "draw2d/interpolate_map.h"

namespace Hvl::cad {
class primitive;
}

namespace Hvl::cad::draw2d {

using Hvl::canvas::compose;
using Hvl::canvas::conformal_matrix;
using color_map_type = Hvl::interpolate_map<float, Hvl::color>;
// Per-vertex values by four-character code, one value per vertex.
using vertex_attribute_map = std::unordered_map<std::uint32_t, std::vector<double>>;

inline constexpr std::uint32_t no_icon = 0xFFFFFFFFu;

class visitor;
class modifying_visitor;

class primitive {
public:
    primitive() = default;
    primitive(const primitive&) = default;
    primitive& operator=(const primitive&) = default;

    virtual ~primitive();
    virtual std::unique_ptr<primitive> clone() const = 0;
    virtual void accept(visitor& v) const = 0;
    virtual void accept(modifying_visitor& v) = 0;
    // The stored bounds; empty_box for kinds without bounds of their own.
    virtual box bounding_box() const;

    double scam = 0.0; // carried from the CAD object, read by nothing here
    bool hidden = false;
    std::uint32_t id = 0;
};

// The label of a primitive.
class text_attributes {
public:
    text_attributes() = default;
    text_attributes(const text_attributes&) = default;
    text_attributes& operator=(const text_attributes&) = default;
    // From the CAD object's attributes, with the given defaults for what it lacks.
    text_attributes(const cad::primitive& source, const Hvl::color& default_color, float default_size,
                    std::uint32_t default_alignment);
    virtual ~text_attributes();

    std::u16string text;      // empty: no label
    double offset_x = 0.0;    // surface metres
    double offset_y = 0.0;
    std::uint32_t font_family = 0;
    std::uint32_t font_style = 0;
    float font_size = 10.0f;  // points
    std::uint32_t alignment = 0;
    Hvl::color color{0, 0, 0, 1};
    float angle = 0.0f;       // radians
    bool angle_absolute = false;
    bool keep_upright = false;
    double absolute_height = 0.0; // drawing units; used instead of font_size when positive
    bool label_hidden = false;
};

// The icon of a primitive.
class icon_attributes {
public:
    icon_attributes() = default;
    icon_attributes(const cad::primitive& source, const Hvl::color& default_color);

    std::string name;         // custom icon; empty for none
    double offset_x = 0.0;    // filled, not applied by the renderer
    double offset_y = 0.0;
    float angle = 0.0f;
    bool angle_absolute = false;
    bool label_beside_icon = false;
    std::uint32_t icon_id = no_icon; // predefined shape
    Hvl::color color{0, 0, 0, 0};
};

// The label and the icon of the kinds that carry both; their fields share names (color,
// angle, offsets), so they are reached through label() and icon().
class label_and_icon : public text_attributes, public icon_attributes {
public:
    label_and_icon() = default;
    label_and_icon(const text_attributes& t, const icon_attributes& i) : text_attributes(t), icon_attributes(i) {}

    text_attributes& label() { return *this; }
    const text_attributes& label() const { return *this; }
    icon_attributes& icon() { return *this; }
    const icon_attributes& icon() const { return *this; }
};

class group : public primitive {
public:
    using child_vector = std::vector<std::unique_ptr<primitive>>;

    group() = default;
    // Children and block definitions are copied deeply, in order.
    group(const group& other);
    group& operator=(const group& other);
    group(group&&) noexcept = default;
    group& operator=(group&&) noexcept = default;
    ~group() override;

    std::unique_ptr<primitive> clone() const override;
    // enter_group; only when it returns true each child in order and leave_group.
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    box bounding_box() const override;

    // Appends a child and returns it.
    template <class Kind>
    Kind& add(std::unique_ptr<Kind> child)
    {
        Kind& ref = *child;
        children.push_back(std::move(child));
        return ref;
    }

    child_vector children; // owned, in drawing order
    box bounds;
    std::map<std::string, group> blocks; // definitions the blocks below refer to
};

class line : public primitive, public label_and_icon {
public:
    line() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    box bounding_box() const override;

    std::vector<vertex<double>> vertices;
    Hvl::color color{0, 0, 0, 1};
    double width = 0.0003; // surface metres
    std::uint32_t style = 0;
    std::uint32_t label_placement = 1;
    std::uint32_t icon_placement = 2; // 0 middle, 1 first vertex, 2 last vertex
    bool flag = false;                // read by nothing
    box bounds;
    vertex_attribute_map vertex_attributes;
};

class circle : public primitive, public label_and_icon {
public:
    circle() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    box bounding_box() const override;

    vertex<double> center;
    double radius = 0.0;
    Hvl::color color{0, 0, 0, 1};
    double width = 0.0003;
    std::uint32_t style = 0;
    bool flag = false; // read by nothing
    box bounds;
    std::uint32_t label_placement = 1;
    std::uint32_t icon_placement = 2;
    vertex_attribute_map vertex_attributes;
};

// The rings are the area itself (a Hvl::cg::area).
class area : public primitive, public cg::area, public label_and_icon {
public:
    area() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    box bounding_box() const override;

    cg::area& rings() { return *this; }
    const cg::area& rings() const { return *this; }
    Hvl::color fill_color{0, 0, 0, 0}; // filled only when alpha is above 0
    bool flag = false;                  // read by nothing
    Hvl::color line_color{0, 0, 0, 1};
    double line_width = 0.0003;
    std::uint32_t line_style = 0;
    box bounds;
};

// A reference to a block definition, placed by a matrix from definition to drawing coordinates.
class block : public primitive, public label_and_icon {
public:
    block() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    box bounding_box() const override;

    std::string symbol; // name among the blocks of the groups entered before it
    conformal_matrix placement;
    box bounds;
    Hvl::color line_color{0, 0, 0, 1};
    Hvl::color fill_color{0, 0, 0, 0};
    double line_width = 0.0003;
};

// Drawn as its icon and its label.
class point : public primitive, public label_and_icon {
public:
    point() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;

    vertex<double> position;
};

class icon_predefined : public primitive {
public:
    icon_predefined() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;

    vertex<double> position;
    Hvl::color color{0, 0, 0, 1}; // alpha 0 or less draws opaque black
    std::uint32_t shape = 0;      // 0..8
    float angle = 0.0f;
    bool rotate_with_view = false;
};

// An icon with a position: the argument of visit_icon. No kind of the model is one; its
// accept goes to visit_icon.
class icon : public primitive, public icon_attributes {
public:
    icon() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;

    vertex<double> position;
};

class point_cloud : public primitive {
public:
    template <class T>
    using point_table = std::map<std::uint32_t, std::vector<T>>;

    point_cloud() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    box bounding_box() const override;

    std::vector<vertex3d<double, float>> points; // z is the height
    Hvl::color color{0, 0, 0, 1};
    float point_size = 8.0f; // points
    float world_size = 0.0f; // drawing units; used instead of point_size when positive
    color_map_type color_map; // empty: every point takes color
    std::vector<std::pair<std::uint32_t, std::int32_t>> attributes; // sorted by key
    // Per-point tables, empty in everything the system builds.
    point_table<std::int8_t> int8_table;
    point_table<std::int32_t> int32_table;
    point_table<float> float_table;
    point_table<double> double_table;
    point_table<std::string> string_table;
    box bounds;

    // The value of a 32-bit attribute, or nullptr.
    const std::int32_t* find_attribute(std::uint32_t key) const;
};

class triangle_mesh : public primitive, public cg::triangle_mesh<vertex3d<double, double>, unsigned> {
public:
    using mesh_base = cg::triangle_mesh<vertex3d<double, double>, unsigned>;

    triangle_mesh() = default;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    box bounding_box() const override;

    Hvl::color color{0, 0, 0, 1};
    box bounds = empty_box;
    color_map_type color_map;
};

} // namespace Hvl::cad::draw2d
