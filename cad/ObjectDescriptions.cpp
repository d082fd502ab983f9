// The object side of the drawing file class: descriptions of single objects read and
// written, objects as survey lines, and the mesh and point-cloud queries of a layer.

#include "cad/ZmtFile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "cad/ZmtFileDetail.h"
#include "cad/annotations.h"
#include "cad/colour_palette.h"
#include "cad/drawing_helpers.h"
#include "cad/triangle_mesh.h"
#include "cad/visitor.h"
#include "geometry/SurveyLine.h"

using namespace Hvl::cad::zmt_file_detail;
using Hvl::cad::group;
using Hvl::cad::primitive;

namespace {

std::uint32_t layer_id_of(const group& root, std::uint32_t id)
{
    const Hvl::cad::cursor c(root, id); // raises when the id is missing or repeated
    if (c.empty())
        return 0;
    return root.children.at(c.positions().front())->id;
}

std::int32_t line_point_count(const Hvl::cad::line& l)
{
    std::int32_t count = 0;
    for (const auto& piece : l) {
        if (const auto* pl = dynamic_cast<const Hvl::cad::geom::line*>(piece.get()))
            count += static_cast<std::int32_t>(pl->vertices.size());
        else if (const auto* p3 = dynamic_cast<const Hvl::cad::geom::line_3d*>(piece.get()))
            count += static_cast<std::int32_t>(p3->vertices.size());
        else if (dynamic_cast<const Hvl::cad::geom::arc*>(piece.get()) ||
                 dynamic_cast<const Hvl::cad::geom::arc_3d*>(piece.get()))
            count += 1;
    }
    return count;
}

// The texts, colour, visibility and values shared by every description.
void describe_common(const primitive& p, sCadObjectInfo& info)
{
    info.name = string_attribute(p, name_code);
    info.colour = p.get_colour_attribute(lcol_code, Hvl::color());
    info.visible = p.get_int_attribute(hide_code, 0) == 0;
    info.value1 = p.get_double_attribute(zma1_code, 0.0);
    info.value2 = p.get_double_attribute(zma2_code, 0.0);
    info.hyperlink = string_attribute(p, hlnk_code);
    info.icon_name = string_attribute(p, icnn_code);
}

void write_common(primitive& p, const sCadObjectInfo& info)
{
    const std::string name = drawing_text(info.name);
    p.string_attributes[name_code] = name;
    p.string_attributes[text_code] = name;
    p.string_attributes[info_code] = drawing_text(info.info);
    p.string_attributes[hlnk_code] = drawing_text(info.hyperlink);
    p.string_attributes[icnn_code] = drawing_text(info.icon_name);
    p.colour_attributes[lcol_code] = info.colour;
    p.int_attributes[hide_code] = info.visible ? 0 : 1;
    p.double_attributes[zma1_code] = info.value1;
    p.double_attributes[zma2_code] = info.value2;
}

std::string annotation_text(const primitive& p)
{
    const auto annotations = Hvl::Annotations::GetAnnotations(p);
    if (annotations.empty())
        return std::string();
    if (annotations.size() == 1)
        return annotations.front().Description;
    std::string text;
    for (const auto& a : annotations) {
        if (!text.empty())
            text += " | ";
        text += a.Name + ": " + a.Description;
    }
    return text;
}

// Heights on the triangles of a mesh: the first triangle under (x, y), with a tolerance
// of 0.05 of each edge's length, searched through a uniform grid over the mesh widened by
// 1.0 on every side.
bool mesh_height(const Hvl::cg::triangle_mesh<Hvl::vertex3d<double, double>, unsigned>& mesh, double x, double y,
                 double& z)
{
    if (mesh.points.empty() || mesh.triangles.empty())
        return false;
    Hvl::bounding_box box{mesh.points.front().x, mesh.points.front().y, mesh.points.front().x,
                          mesh.points.front().y};
    for (const auto& v : mesh.points) {
        box.min_x = std::min(box.min_x, v.x);
        box.min_y = std::min(box.min_y, v.y);
        box.max_x = std::max(box.max_x, v.x);
        box.max_y = std::max(box.max_y, v.y);
    }
    box.min_x -= 1.0;
    box.min_y -= 1.0;
    box.max_x += 1.0;
    box.max_y += 1.0;
    if (!(x >= box.min_x && x <= box.max_x && y >= box.min_y && y <= box.max_y))
        return false;

    const unsigned k =
        static_cast<unsigned>(std::sqrt(static_cast<float>(mesh.triangles.size()) * 0.0625f)) + 1u;
    std::vector<unsigned> cell;
    try {
        const Hvl::spatial_grid grid(mesh, box, k, k);
        cell = grid.cell_at(Hvl::vertex<double>(x, y));
    } catch (const std::invalid_argument&) {
        return false; // a box that is not a number
    } catch (const std::out_of_range&) {
        return false; // triangles naming vertices the mesh lacks (from a damaged file)
    }
    const Hvl::vertex<double> point(x, y);
    for (unsigned t : cell) {
        std::array<Hvl::vertex3d<double, double>, 3> corners;
        try {
            corners = mesh.triangle_vertices(t);
        } catch (const std::out_of_range&) {
            continue; // a triangle naming vertices the mesh lacks has no height to give
        }
        if (!Hvl::point_in_triangle(point, corners, 0.05))
            continue;
        const auto& a = corners[0];
        const auto& b = corners[1];
        const auto& c = corners[2];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double nx = uy * vz - uz * vy;
        const double ny = uz * vx - ux * vz;
        const double nz = ux * vy - uy * vx;
        if (nz == 0.0)
            continue; // upright in plan: no single height
        z = (nx * a.x + ny * a.y + nz * a.z - nx * x - ny * y) / nz;
        return true;
    }
    return false;
}

} // namespace

bool CZmtFile::GetObjectInfo(std::uint32_t id, sCadObjectInfo& info) const
{
    const primitive* p = FindById(id);
    if (!p)
        return false;
    info.id = id;
    describe_common(*p, info);
    info.lbpl = p->get_int_attribute(lbpl_code, -1);
    info.icpl = p->get_int_attribute(icpl_code, -1);
    info.info = GetFileType() == "Annotation" ? annotation_text(*p) : string_attribute(*p, info_code);

    bool result = false;
    if (const auto* g = dynamic_cast<const group*>(p)) {
        info.object_type = 4;
        info.count = static_cast<std::int32_t>(g->children.size());
        info.layer_id = g->id;
        info.has_mesh = Hvl::cad::any_child(g->children, [](const primitive& c) { return Hvl::cad::is_triangle_mesh(c); });
        result = true;
    } else {
        info.layer_id = layer_id_of(m_root, id);
        if (Hvl::cad::is_point_3d(*p)) {
            info.object_type = 0;
            info.count = 1;
            result = true;
        } else if (const auto* l = dynamic_cast<const Hvl::cad::line*>(p)) {
            info.count = line_point_count(*l);
            info.object_type = info.count < 3 ? 1 : 2;
            result = info.count > 1;
        } else if (const auto* a = dynamic_cast<const Hvl::cad::area*>(p)) {
            info.object_type = 5;
            info.count = static_cast<std::int32_t>(a->rings.size());
            result = true;
        } else if (Hvl::cad::is_triangle_mesh(*p)) {
            if (info.name.empty())
                info.name = "triangle mesh";
            info.object_type = 3;
            info.count = 1;
            result = true;
        } else if (Hvl::cad::is_point_cloud(*p)) {
            if (info.name.empty())
                info.name = "point cloud";
            info.object_type = 6;
            info.count = 1;
            result = true;
        }
    }
    if (!result) {
        info.object_type = -1;
        info.count = 0;
        info.layer_id = 0;
    }
    return result;
}

std::uint32_t CZmtFile::GetObjectInfos(std::int32_t selector, std::vector<sCadObjectInfo>& infos) const
{
    infos.clear();
    if (selector < 0 || selector > 6)
        return 0;
    Hvl::cad::function_call_visitor v([&](const primitive& p) {
        bool wanted = false;
        switch (selector) {
        case 0: wanted = Hvl::cad::is_point_3d(p) && !string_attribute(p, name_code).empty(); break;
        case 1:
        case 2: wanted = Hvl::cad::is_line(p) && !string_attribute(p, name_code).empty(); break;
        case 3: wanted = Hvl::cad::is_triangle_mesh(p); break;
        case 4: wanted = dynamic_cast<const group*>(&p) && !string_attribute(p, name_code).empty(); break;
        case 5: wanted = Hvl::cad::is_area(p); break;
        case 6: wanted = Hvl::cad::is_point_cloud(p); break;
        }
        if (!wanted)
            return;
        sCadObjectInfo info;
        if (!GetObjectInfo(p.id, info))
            return;
        if ((selector == 1 && info.object_type != 1) || (selector == 2 && info.object_type != 2))
            return;
        infos.push_back(std::move(info));
    });
    m_root.accept(v);
    return static_cast<std::uint32_t>(infos.size());
}

bool CZmtFile::SetObjectInfo(std::uint32_t id, const sCadObjectInfo& info)
{
    primitive* p = FindById(id);
    if (!p)
        return false;
    write_common(*p, info);
    if (info.icpl != -1) {
        p->int_attributes[icid_code] = 7;
        p->int_attributes[icpl_code] = info.icpl;
    }
    if (info.lbpl != -1)
        p->int_attributes[lbpl_code] = info.lbpl;
    return true;
}

bool CZmtFile::GetPointInfo(std::uint32_t id, sCadPointInfo& info) const
{
    const auto* p = dynamic_cast<const Hvl::cad::point_3d*>(FindById(id));
    if (!p)
        return false;
    info.id = id;
    describe_common(*p, info);
    info.info = string_attribute(*p, info_code);
    info.object_type = 0;
    info.count = 1;
    info.layer_id = layer_id_of(m_root, id);
    info.x = p->x;
    info.y = p->y;
    info.z = p->z;
    info.rad1 = p->get_double_attribute(rad1_code, 0.0);
    info.rad2 = p->get_double_attribute(rad2_code, 0.0);
    return true;
}

bool CZmtFile::GetPointInfoByName(std::uint32_t layerId, const std::string& name, bool exact, sCadPointInfo& info)
{
    group* layer = GetLayerById(layerId);
    if (!layer)
        return false;
    const Hvl::cad::point_3d* p = FindPointByName(*layer, name, exact);
    return p && GetPointInfo(p->id, info);
}

bool CZmtFile::SetPointInfo(std::uint32_t id, const sCadPointInfo& info)
{
    auto* p = dynamic_cast<Hvl::cad::point_3d*>(FindById(id));
    if (!p)
        return false;
    write_common(*p, info);
    p->x = info.x;
    p->y = info.y;
    p->z = info.z;
    p->double_attributes[rad1_code] = info.rad1;
    p->double_attributes[rad2_code] = info.rad2;
    return true;
}

// --- Objects as survey lines ------------------------------------------------------------------

bool CZmtFile::GetPointAsSurveyLine(std::uint32_t id, CSurveyLine& line, sCadPointInfo* info) const
{
    sCadPointInfo point;
    const bool found = GetPointInfo(id, point);
    if (found) {
        line.Initialize(m_path, point.name, CSurveyLine::eLinePoint, static_cast<std::int32_t>(id),
                        static_cast<std::int32_t>(Hvl::cad::nearest_ega_index(point.colour)));
        line.SetToPoint(point.x, point.y, point.z, point.value1, point.value2, point.rad1);
        if (info)
            *info = point;
    }
    return found;
}

bool CZmtFile::GetLineAsSurveyLine(std::uint32_t id, CSurveyLine& line, sCadObjectInfo* info) const
{
    const auto* l = dynamic_cast<const Hvl::cad::line*>(FindById(id));
    if (!l)
        return false;
    sCadObjectInfo description;
    GetObjectInfo(id, description);
    line = Hvl::cad::survey_line_from_line(*l);
    line.SetAttributes(m_path, description.name, static_cast<std::int32_t>(id),
                       static_cast<std::int32_t>(Hvl::cad::nearest_ega_index(description.colour)));
    if (info)
        *info = description;
    return true;
}

bool CZmtFile::GetAreaAsSurveyLines(std::uint32_t id, std::vector<CSurveyLine>& lines, sCadObjectInfo* info) const
{
    const auto* a = dynamic_cast<const Hvl::cad::area*>(FindById(id));
    if (!a)
        return false;
    sCadObjectInfo description;
    GetObjectInfo(id, description);
    const auto colour = static_cast<std::int32_t>(Hvl::cad::nearest_ega_index(description.colour));
    lines = Hvl::cad::survey_lines_from_area(*a);
    for (CSurveyLine& l : lines)
        l.SetAttributes(m_path, l.line_name, static_cast<std::int32_t>(id), colour);
    if (info)
        *info = description;
    return true;
}

// --- Meshes and point clouds of a layer --------------------------------------------------------

bool CZmtFile::LayerCandidates(std::uint32_t layerId, std::int32_t selector, bool needMesh,
                               std::vector<std::uint32_t>& ids) const
{
    ids.clear();
    sCadObjectInfo layer;
    if (!GetObjectInfo(layerId, layer) || layer.object_type != 4 || (needMesh && !layer.has_mesh))
        return false;
    std::vector<sCadObjectInfo> infos;
    GetObjectInfos(selector, infos);
    for (const sCadObjectInfo& i : infos)
        if (i.layer_id == layerId)
            ids.push_back(i.id);
    return !ids.empty();
}

bool CZmtFile::FindMeshInLayer(std::uint32_t layerId, std::uint32_t& meshId) const
{
    std::vector<std::uint32_t> ids;
    if (!LayerCandidates(layerId, 3, true, ids))
        return false;
    meshId = ids.front();
    return true;
}

bool CZmtFile::GetMeshesInLayer(std::uint32_t layerId, std::vector<std::uint32_t>& meshIds) const
{
    return LayerCandidates(layerId, 3, true, meshIds);
}

bool CZmtFile::GetLayerMesh(std::uint32_t layerId, Hvl::cad::triangle_mesh& mesh, bool firstOnly) const
{
    std::vector<std::uint32_t> ids;
    if (!LayerCandidates(layerId, 3, true, ids))
        return false;
    if (firstOnly) {
        mesh = dynamic_cast<const Hvl::cad::triangle_mesh&>(*FindById(ids.front()));
        return true;
    }
    Hvl::cad::triangle_mesh merged;
    for (std::uint32_t id : ids) {
        const auto& part = dynamic_cast<const Hvl::cad::triangle_mesh&>(*FindById(id));
        const auto offset = static_cast<unsigned>(merged.points.size());
        merged.points.insert(merged.points.end(), part.points.begin(), part.points.end());
        for (auto t : part.triangles) {
            for (auto& index : t)
                index += offset;
            merged.triangles.push_back(t);
        }
    }
    mesh = std::move(merged);
    return true;
}

bool CZmtFile::GetMeshHeight(std::uint32_t meshId, double x, double y, double& z) const
{
    const auto* mesh = dynamic_cast<const Hvl::cad::triangle_mesh*>(FindById(meshId));
    return mesh && mesh_height(*mesh, x, y, z);
}

bool CZmtFile::GetLayerMeshHeight(std::uint32_t layerId, double x, double y, double& z) const
{
    Hvl::cad::triangle_mesh merged;
    return GetLayerMesh(layerId, merged, false) && mesh_height(merged, x, y, z);
}

bool CZmtFile::FindPointCloudInLayer(std::uint32_t layerId, std::uint32_t& cloudId) const
{
    std::vector<std::uint32_t> ids;
    if (!LayerCandidates(layerId, 6, false, ids))
        return false;
    cloudId = ids.front();
    return true;
}

bool CZmtFile::GetPointCloudPoints(std::uint32_t id, std::vector<Hvl::vertex3d<double, double>>& points) const
{
    const auto* cloud = dynamic_cast<const Hvl::cad::point_cloud*>(FindById(id));
    if (!cloud)
        return false;
    points = cloud->points;
    return true;
}

std::uint32_t CZmtFile::GetPointCloudSize(std::uint32_t id) const
{
    const auto* cloud = dynamic_cast<const Hvl::cad::point_cloud*>(FindById(id));
    return cloud ? static_cast<std::uint32_t>(cloud->points.size()) : 0u;
}

std::string CZmtFile::GetFileType() const
{
    const auto it = m_root.custom_attributes.find("FileType");
    return it == m_root.custom_attributes.end() ? std::string("Background") : it->second;
}
