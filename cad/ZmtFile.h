#pragma once
// The drawing file object: one zmt drawing (a root group) with the path of its file and the
// file's status at the last load or save. Layers are the named groups directly under the
// root. The steering driver keeps its track and line files through it; other tools read and
// edit zmt drawings with it.
//
// Texts handed in (names, info texts, links, icon names) are in the program's 8-bit code
// page (Windows-1252) and are stored as UTF-8; texts handed out are UTF-8 as stored.
// Load and Save report their failures as one line on the standard error stream and false.
// One thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "cad/color.h"
#include "cad/primitives.h"
#include "cad/render_service.h"
#include "platform/mfc/File.h"

class CSurveyLine;

namespace Hvl::geo2 {
class coordinate_transform;
}

// One object of a drawing described.
struct sCadObjectInfo {
    std::uint32_t id = 0;
    std::string name;        // 'name'
    Hvl::color colour;       // 'lcol'
    bool visible = true;     // false when 'hide' is non-zero
    double value1 = 0.0;     // 'zma1'
    double value2 = 0.0;     // 'zma2'
    std::string info;        // 'info', or in annotation drawings the annotations
    std::string hyperlink;   // 'hlnk'
    std::string icon_name;   // 'icnn'
    std::int32_t lbpl = -1;  // 'lbpl'
    std::int32_t icpl = -1;  // 'icpl'
    // 0 point, 1 line of two points, 2 polyline of three or more, 3 triangle mesh, 4 group,
    // 5 area, 6 point cloud, -1 none.
    std::int32_t object_type = -1;
    // Points of a point or line, children of a group, rings of an area, 1 for a mesh or cloud.
    std::int32_t count = 0;
    std::uint32_t layer_id = 0; // the root child holding the object (a group: its own id)
    bool has_mesh = false;      // a group: a direct child is a triangle mesh
};

struct sCadPointInfo : sCadObjectInfo {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double rad1 = 0.0; // 'rad1'
    double rad2 = 0.0; // 'rad2'
};

class CZmtFile {
public:
    // What the adding operations return for a layer id that names no group.
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    // An empty drawing with the one yellow layer "SURVEYLINES".
    CZmtFile();
    // Loads the file (see Load); IsLoaded tells whether that worked.
    explicit CZmtFile(const std::string& path);
    CZmtFile(const CZmtFile&) = delete;
    CZmtFile& operator=(const CZmtFile&) = delete;
    virtual ~CZmtFile();

    // --- File ---------------------------------------------------------------------------
    // Deletes every child of the root (the root's own attributes stay), forgets the path
    // and the status.
    void Clear();
    // Clears, then reads the file into the drawing; a missing file loads as an empty
    // drawing. With a transform the layers are reprojected. The stored file type is
    // corrected when it does not fit the path's extension. False when the file cannot be
    // read, is no zmt drawing, or is a tagged-record container that holds none; the next
    // save to that path then first moves the unreadable file aside (see Save).
    bool Load(const std::string& path, const Hvl::geo2::coordinate_transform* transform = nullptr);
    // Corrects the stored file type, then writes the drawing to the path: a new file that
    // replaces the old one only when it was written completely. When the last load of this
    // path failed, the old file is first renamed to a free backup name ("<path>.bak",
    // "<path>.bak2", ...), which is reported; a file that cannot be moved aside is not
    // overwritten. True when the file was written and its status read.
    bool Save();
    bool SaveAs(const std::string& path);
    // Whether the file's last-change time differs from the one of the last load or save;
    // false when the file's status cannot be read.
    bool IsChangedOnDisk() const;
    // Hands the drawing and the arguments to the 2-D renderer unchanged.
    void Render(Hvl::cad::device_context dc, const RECT& target, const Hvl::cad::render_arguments* arguments) const;

    bool IsLoaded() const { return m_loaded; }
    const std::string& GetPath() const { return m_path; }
    const CFileStatus& GetStatus() const { return m_status; }
    Hvl::cad::group& GetRoot() { return m_root; }
    const Hvl::cad::group& GetRoot() const { return m_root; }

    // --- Layers -------------------------------------------------------------------------
    // The id of the root child named name exactly, created as an empty group when missing;
    // a layer without colour gets colour. std::runtime_error
    // "found cad primitive is not of the expected type" when the child is no group.
    std::uint32_t GetLayer(const std::string& name, const Hvl::color& colour);
    // The first root child named name (exactly, or ignoring case), when it is a group.
    Hvl::cad::group* FindLayerByName(const std::string& name, bool exact);
    Hvl::cad::group* GetLayerById(std::uint32_t id);
    bool IsLayer(std::uint32_t id) const;
    // All groups with a non-empty name anywhere in the drawing (the root included), in
    // visit order.
    std::uint32_t GetLayerCount() const;
    std::uint32_t GetLayers(std::vector<Hvl::cad::group*>& layers);
    // Delete every child of the layer; the layer itself stays.
    bool ClearLayer(std::uint32_t id);
    bool ClearLayerByName(const std::string& name, bool exact);
    // The last primitive in visit order with the id.
    Hvl::cad::primitive* FindById(std::uint32_t id);
    const Hvl::cad::primitive* FindById(std::uint32_t id) const;

    // --- Adding objects (kNoId, or false, when the layer id names no group) ---------------
    std::uint32_t AddPoint(std::uint32_t layerId, const sCadPointInfo& point);
    bool AddPoints(std::uint32_t layerId, const std::vector<sCadPointInfo>& points);
    std::uint32_t AddSurveyLine(std::uint32_t layerId, const CSurveyLine& line);
    // kNoId as well for fewer than two points.
    std::uint32_t AddPolyline(std::uint32_t layerId, const double* x, const double* y, const double* z,
                              std::uint32_t count, const std::string& name, const Hvl::color& colour);

    // --- Deleting direct children of a layer ----------------------------------------------
    bool DeletePoint(std::uint32_t layerId, std::uint32_t pointId);
    bool DeleteLine(std::uint32_t layerId, std::uint32_t lineId);
    bool DeleteArea(std::uint32_t layerId, std::uint32_t areaId);
    bool DeletePointByName(std::uint32_t layerId, const std::string& name, bool exact);

    // --- Object descriptions and queries ------------------------------------------------------
    bool GetObjectInfo(std::uint32_t id, sCadObjectInfo& info) const;
    // Selector 0 named points, 1 named two-point lines, 2 named polylines, 3 triangle
    // meshes, 4 named groups, 5 areas, 6 point clouds; other selectors list nothing.
    std::uint32_t GetObjectInfos(std::int32_t selector, std::vector<sCadObjectInfo>& infos) const;
    bool SetObjectInfo(std::uint32_t id, const sCadObjectInfo& info);
    bool GetPointInfo(std::uint32_t id, sCadPointInfo& info) const;
    bool GetPointInfoByName(std::uint32_t layerId, const std::string& name, bool exact, sCadPointInfo& info);
    bool SetPointInfo(std::uint32_t id, const sCadPointInfo& info);

    // Survey lines named after the object, with the drawing's path as file name, the id as
    // record number and the EGA index nearest to the object's colour.
    bool GetPointAsSurveyLine(std::uint32_t id, CSurveyLine& line, sCadPointInfo* info = nullptr) const;
    bool GetLineAsSurveyLine(std::uint32_t id, CSurveyLine& line, sCadObjectInfo* info = nullptr) const;
    bool GetAreaAsSurveyLines(std::uint32_t id, std::vector<CSurveyLine>& lines, sCadObjectInfo* info = nullptr) const;

    bool FindMeshInLayer(std::uint32_t layerId, std::uint32_t& meshId) const;
    bool GetMeshesInLayer(std::uint32_t layerId, std::vector<std::uint32_t>& meshIds) const;
    // The first mesh of the layer, or all of them merged into one.
    bool GetLayerMesh(std::uint32_t layerId, Hvl::cad::triangle_mesh& mesh, bool firstOnly) const;
    // The height of the mesh's triangle under (x, y).
    bool GetMeshHeight(std::uint32_t meshId, double x, double y, double& z) const;
    bool GetLayerMeshHeight(std::uint32_t layerId, double x, double y, double& z) const;
    bool FindPointCloudInLayer(std::uint32_t layerId, std::uint32_t& cloudId) const;
    bool GetPointCloudPoints(std::uint32_t id, std::vector<Hvl::vertex3d<double, double>>& points) const;
    std::uint32_t GetPointCloudSize(std::uint32_t id) const;
    // The root's "FileType", "Background" without one.
    std::string GetFileType() const;

private:
    void CorrectFileType();
    // The candidates of a layer that qualifies: meshes (selector 3) or point clouds (6).
    bool LayerCandidates(std::uint32_t layerId, std::int32_t selector, bool needMesh,
                         std::vector<std::uint32_t>& ids) const;
    // The point of the layer found by name, as DeletePointByName finds it.
    Hvl::cad::point_3d* FindPointByName(Hvl::cad::group& layer, const std::string& name, bool exact);
    Hvl::cad::point_3d& AddPointTo(Hvl::cad::group& layer, const sCadPointInfo& point, bool iconFromName);

    bool m_loaded = false;
    Hvl::cad::group m_root;
    std::string m_path; // 8-bit, as the file system takes it
    CFileStatus m_status{};
    // The path whose last load failed: its file must not be overwritten unseen.
    std::string m_unreadablePath;
};
