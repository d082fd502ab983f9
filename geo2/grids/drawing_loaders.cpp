/*
 * Reads a triangulated model and its bounding areas out of CAD drawings, with one loader for zmt
 * files and one for PRO projects. Each loader turns its file into a group tree, then sends
 * visitors through the layers named in the settings to gather the mesh first and the areas second.
 * Exceptions end inside load, and loaded_ tells whether the mesh step was completed. The zmt path
 * requires its layers to exist, while the PRO path falls back to empty objects.
 */
#include "geo2/grids/drawing_loaders.h"

#include "dtm/pro_reader.h"
#include "geo2/operations/transform.h"

#include "geo2/grids/grid_model_settings.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/objects/settings_source.h"

#include <fstream>
#include <stdexcept>

namespace Hvl::cad
{

void mesh_visitor::visit(const triangle_mesh& mesh)
{
    // Later meshes are ignored. The data is copied because the visited mesh is const; collect_mesh
    // can then move the copy on.
    if (found)
        return;
    vertices = mesh.points;
    triangles = mesh.triangles;
    found = true;
}

} // namespace Hvl::cad

namespace Hvl::geo2
{

namespace
{

constexpr Hvl::cad::attribute_code name_code = Hvl::cad::four_cc("name");

std::string geoid_layer_name()
{
    // Looked up on each call, so a changed setting applies from the next load.
    return current_settings()->get_string("geoid_layer_name", grid_model_defaults().geoid_layer_name);
}

std::string area_layer_name()
{
    return current_settings()->get_string("area_layer_name", grid_model_defaults().area_layer_name);
}

} // namespace

Hvl::cg::area area_to_polygons(const Hvl::cad::area& area)
{
    Hvl::cg::area rings;
    for (const auto& edge : area.rings) {
        Hvl::cg::area_ring ring;
        ring.hole = edge.inner;
        for (const auto& piece : edge.geometry) {
            const auto* line = dynamic_cast<const Hvl::cad::geom::line*>(piece.get());
            // One piece of another kind discards the rings already converted too, so the caller
            // never gets an area with part of its boundary.
            if (!line)
                return {};
            // Pieces are joined as they come, without removing shared end points: A B C followed
            // by C A gives A B C C A.
            ring.insert(ring.end(), line->vertices.begin(), line->vertices.end());
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

// The result refers to an element owned by the group, so the group must outlive it.
const Hvl::cad::primitive& find_group_element(const Hvl::cad::group& group, const std::string& name)
{
    const auto found = Hvl::cad::find_child_by_attribute(group.children, name_code, name);
    if (found == group.children.end())
        throw std::runtime_error("no group element named '" + name + "' found");
    return **found;
}

bool collect_mesh(drawing_mesh& mesh, const Hvl::cad::group& group, const std::string& layer)
{
    Hvl::cad::mesh_visitor visitor;
    // A missing layer throws here, whereas a layer without a mesh makes the function return false.
    find_group_element(group, layer).accept(visitor);
    if (visitor.found) {
        mesh.points = std::move(visitor.vertices);
        mesh.triangles = std::move(visitor.triangles);
    }
    return visitor.found;
}

void collect_areas(drawing_areas& areas, const Hvl::cad::group& group, const std::string& layer)
{
    zmt::area_visitor visitor;
    find_group_element(group, layer).accept(visitor);
    if (visitor.found)
        areas = std::move(visitor.areas);
}

namespace zmt
{

void area_visitor::visit(const Hvl::cad::area& area)
{
    // Set even when the conversion gives an empty area, which is still added, so collect_areas
    // then replaces the output.
    found = true;
    areas.push_back(area_to_polygons(area));
}

void zmt_loader::register_loader() { loader_registry::instance().register_tin_loader("zmt", *this); }

bool zmt_loader::load(drawing_mesh& mesh, drawing_areas& areas)
{
    // Cleared first so that a failed load does not report the result of an earlier one.
    loaded_ = false;
    try {
        const std::string geoid_layer = geoid_layer_name();
        const std::string area_layer = area_layer_name();
        std::ifstream stream(file_name_, std::ios::binary);
        if (!stream)
            throw Hvl::file_open_error(file_name_);
        const Hvl::cad::group drawing(stream, 0, 0);
        // The mesh must come first: loaded_ is then already set if collect_areas throws for a
        // missing area layer, and the mesh still counts as read.
        loaded_ = collect_mesh(mesh, drawing, geoid_layer);
        collect_areas(areas, drawing, area_layer);
    } catch (const std::exception&) {
        // A missing file, an unreadable drawing or a missing layer: the
        // result says how far the model was read.
    }
    return loaded_;
}

} // namespace zmt

namespace pro
{

bool group_visitor::enter_group(const Hvl::cad::group& entered)
{
    if (entered.attribute_equals(name_code, name_))
        group = &entered;
    return true;
}

void pro_loader::register_loader() { loader_registry::instance().register_tin_loader("pro", *this); }

bool pro_loader::load(drawing_mesh& mesh, drawing_areas& areas)
{
    loaded_ = false;
    try {
        // Local to this call, which is why load_group copies what it needs instead of keeping
        // pointers into it.
        Hvl::cad::group drawing;
        read_project(drawing);
        load_group(drawing, mesh, areas);
    } catch (const std::exception&) {
        // The result says how far the model was read.
    }
    return loaded_;
}

void pro_loader::read_project(Hvl::cad::group& drawing) const
{
    // read, not convert: a project that cannot be opened throws, so that a
    // missing or unreadable file is no model, rather than an empty one.
    const grid_model_settings& defaults = grid_model_defaults();
    Hvl::cad::pro::reader reader;
    reader.link_distance = current_settings()->get_double("tin_link_distance_m", defaults.tin_link_distance_m);
    reader.link_angle = current_settings()->get_double("tin_link_angle_deg", defaults.tin_link_angle_deg);
    reader.read(file_name_, drawing, identity());
}

bool pro_loader::load_group(const Hvl::cad::group& drawing, drawing_mesh& mesh, drawing_areas& areas)
{
    group_visitor geoid(geoid_layer_name());
    drawing.accept(geoid);
    // This is the mesh_visitor of the pro namespace, which keeps the last mesh, not the one in
    // Hvl::cad, which keeps the first.
    mesh_visitor meshes;
    // The pointers start at shared empty objects, so a missing layer or mesh needs no null check
    // and yields an empty mesh.
    geoid.group->accept(meshes);
    mesh.points = meshes.mesh->points;
    mesh.triangles = meshes.mesh->triangles;
    // Set before the areas are read, so an exception from that part still lets load return true.
    loaded_ = true;

    group_visitor bounds(area_layer_name());
    drawing.accept(bounds);
    area_visitor found;
    bounds.group->accept(found);
    // The flag is needed because the area pointer is never null; without it, a drawing with no
    // area would add an empty one.
    if (found.found)
        areas.push_back(area_to_polygons(*found.area));
    return loaded_;
}

} // namespace pro

} // namespace Hvl::geo2
