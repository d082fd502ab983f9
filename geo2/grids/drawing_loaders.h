// Triangulated models from drawings: a layer (a named group) holds the mesh
// of the model points, another the areas inside which the model holds. The
// zmt loader reads zmt CAD files; the PRO loader reads PRO drawings of the
// CAD/DTM engine through its reader, which converts them into a group (with
// triangle meshes and lines, never areas: PRO drawings leave the areas
// output as it was).
#pragma once

#include "cad/primitives.h"
#include "cad/visitor.h"
#include "geo2/grids/loader.h"

#include <string>
#include <vector>

namespace Hvl::cad
{

// Keeps a copy of the first triangle mesh it meets.
class mesh_visitor : public visitor
{
  public:
    void visit(const triangle_mesh& mesh) override;

    bool found = false;
    std::vector<vertex3d<double, double>> vertices;
    std::vector<std::array<unsigned, 3>> triangles;
};

} // namespace Hvl::cad

namespace Hvl::geo2
{

using drawing_mesh = Hvl::cg::triangle_mesh<Hvl::vertex3d<double, double>, unsigned>;
using drawing_areas = std::vector<Hvl::cg::area>;

// One ring per edge record, in order, its points those of the edge's
// polylines as they stand, its hole flag the edge's; an empty area when any
// piece is not a polyline.
Hvl::cg::area area_to_polygons(const Hvl::cad::area& area);

// The first child of the group whose 'name' text equals the name; throws
// std::runtime_error "no group element named '<name>' found" otherwise.
const Hvl::cad::primitive& find_group_element(const Hvl::cad::group& group, const std::string& name);
// The first mesh of the named child moved into the output; false, and the
// output as it was, when the child holds none.
bool collect_mesh(drawing_mesh& mesh, const Hvl::cad::group& group, const std::string& layer);
// Every area of the named child, converted, in place of the output's; the
// output as it was when the child holds none.
void collect_areas(drawing_areas& areas, const Hvl::cad::group& group, const std::string& layer);

namespace zmt
{

class area_visitor : public Hvl::cad::visitor
{
  public:
    void visit(const Hvl::cad::area& area) override;

    bool found = false;
    drawing_areas areas;
};

class zmt_loader : public tin_loader
{
  public:
    void register_loader() override; // "zmt"
    tin_loader* clone() const override { return new zmt_loader(*this); }
    // A missing file, drawing or geoid layer gives false; a missing area
    // layer after a found mesh gives true with the areas as they were.
    bool load(drawing_mesh& mesh, drawing_areas& areas) override;
};

} // namespace zmt

namespace pro
{

// The last group entered whose 'name' text equals the name; always descends.
class group_visitor : public Hvl::cad::visitor
{
  public:
    explicit group_visitor(std::string name) : name_(std::move(name)) {}
    bool enter_group(const Hvl::cad::group& group) override;

    const Hvl::cad::group* group = &Hvl::cad::empty_group();

  private:
    std::string name_;
};

// The last triangle mesh visited.
class mesh_visitor : public Hvl::cad::visitor
{
  public:
    void visit(const Hvl::cad::triangle_mesh& mesh) override { this->mesh = &mesh; }

    const Hvl::cad::triangle_mesh* mesh = &Hvl::cad::empty_triangle_mesh();
};

// The last area visited.
class area_visitor : public Hvl::cad::visitor
{
  public:
    void visit(const Hvl::cad::area& area) override
    {
        this->area = &area;
        found = true;
    }

    bool found = false;
    const Hvl::cad::area* area = &Hvl::cad::empty_area();
};

class pro_loader : public tin_loader
{
  public:
    void register_loader() override; // "pro"
    tin_loader* clone() const override { return new pro_loader(*this); }
    // Converts the project (unlinked layers linked with the settings
    // "tin_link_distance_m" and "tin_link_angle_deg") and takes the model
    // as load_group does. A missing file or one that is no project gives
    // false with both outputs as they were.
    bool load(drawing_mesh& mesh, drawing_areas& areas) override;
    // The model of a drawing already converted into a group: the mesh of
    // the last geoid layer (empty when none) and, when the last area layer
    // holds an area, its rings as one more area. True.
    bool load_group(const Hvl::cad::group& drawing, drawing_mesh& mesh, drawing_areas& areas);

  private:
    // Converts the stored project into the group with the identity
    // transform; throws when it cannot be read.
    void read_project(Hvl::cad::group& drawing) const;
};

} // namespace pro

} // namespace Hvl::geo2
