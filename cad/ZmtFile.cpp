#include "cad/ZmtFile.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "cad/ZmtFileDetail.h"
#include "cad/colour_palette.h"
#include "cad/file_errors.h"
#include "cad/reprojection_service.h"
#include "cad/survey_line_geometry.h"
#include "cad/visitor.h"
#include "cad/zmt_container.h"
#include "cad/zmt_file_types.h"
#include "cad/zmt_format.h"
#include "cad/zmt_reader.h"
#include "cad/zmt_writer.h"
#include "geometry/SurveyLine.h"

using namespace Hvl::cad::zmt_file_detail;
using Hvl::cad::group;
using Hvl::cad::primitive;

namespace {

// The zmt calls take wide paths and open their UTF-8 form: UTF-8 bytes pass unchanged,
// anything else is read as the 8-bit code page.
std::u16string wide_path(const std::string& path)
{
    try {
        return Hvl::utf8_to_wide(path);
    } catch (const std::exception&) {
        return Hvl::cp1252_to_utf16(path);
    }
}

// The path in double quotes, each quote or ampersand inside preceded by an ampersand.
std::string quoted_path(const std::string& path)
{
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '&')
            out += '&';
        out += c;
    }
    return out + "\"";
}

// A tagged-record container whose first two records are not the zmt object and its data:
// the reader finds nothing to read in it and raises nothing, yet the file holds something
// else that must not be taken for an empty drawing.
bool is_container_without_drawing(const std::string& path)
{
    Hvl::tdr_file container(true);
    if (container.open(path, "rb") != 0)
        return false;
    const int status = container.read_header(false, false);
    if (status == Hvl::tdr_file::header_no_marker_line || status == Hvl::tdr_file::header_bad_version)
        return false; // read as a bare zmt stream
    std::uint64_t size = 0;
    const std::uint32_t first = container.read_record_header(size);
    if (container.failed() || first != Hvl::tdr_file::kind_zmt)
        return true;
    const std::uint32_t second = container.read_record_header(size);
    return container.failed() || second != Hvl::tdr_file::kind_zmt_data;
}

// A name beside path for the file that is moved aside; empty when none is free.
std::string free_backup_name(const std::string& path)
{
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
            return candidate;
    }
    return std::string();
}

int icon_id(const std::string& icon_name)
{
    static const std::pair<const char*, int> icons[] = {
        {"icon_dot", 0},          {"icon_solid_circle", 1}, {"icon_open_circle", 2},
        {"icon_solid_square", 3}, {"icon_open_square", 4},  {"icon_plus", 5},
        {"icon_x", 6},            {"icon_forward_arrow", 7}, {"icon_backward_arrow", 8},
    };
    if (icon_name.empty())
        return 5;
    for (const auto& [name, id] : icons)
        if (icon_name == name)
            return id;
    return -1;
}

template <class Object>
bool delete_child(group* layer, std::uint32_t id)
{
    if (!layer)
        return false;
    for (auto it = layer->children.begin(); it != layer->children.end(); ++it)
        if (*it && (*it)->id == id && dynamic_cast<const Object*>(it->get())) {
            layer->children.erase(it);
            return true;
        }
    return false;
}

} // namespace

CZmtFile::CZmtFile()
{
    Clear();
    GetLayer("SURVEYLINES", Hvl::color(1.0f, 1.0f, 0.0f, 1.0f));
}

CZmtFile::CZmtFile(const std::string& path) { m_loaded = Load(path); }

CZmtFile::~CZmtFile() = default;

void CZmtFile::Clear()
{
    m_root.children.clear();
    m_path.clear();
    m_status = CFileStatus{};
    m_loaded = false;
}

void CZmtFile::CorrectFileType()
{
    bool consistent = false;
    try {
        consistent = Hvl::zmt::has_consistent_file_type(wide_path(m_path));
    } catch (const std::exception&) {
        consistent = false;
    }
    if (!consistent)
        Hvl::zmt::set_file_type(m_root, Hvl::zmt::detect_file_types(m_root));
}

bool CZmtFile::Load(const std::string& path, const Hvl::geo2::coordinate_transform* transform)
{
    Clear();
    m_path = path;
    m_unreadablePath.clear();
    try {
        if (CFile::GetStatus(m_path.c_str(), m_status)) {
            if (is_container_without_drawing(m_path)) {
                std::cerr << "There's something fishy with your ZMT: container holds no zmt drawing\n";
                m_unreadablePath = m_path;
                return false;
            }
            Hvl::zmt::read_zmt_file(wide_path(m_path), m_root);
        }
        if (transform)
            Hvl::cad::reproject_layers(m_root, *transform);
        CorrectFileType();
    } catch (const Hvl::file_open_error&) {
        std::cerr << "Cannot open " << quoted_path(m_path) << '\n';
        m_unreadablePath = m_path;
        return false;
    } catch (const Hvl::zmt::read_error& e) {
        std::cerr << "There's something fishy with your ZMT: " << e.what() << '\n';
        m_unreadablePath = m_path;
        return false;
    } catch (const std::exception& e) {
        std::cerr << "Something went wrong: " << e.what() << '\n';
        m_unreadablePath = m_path;
        return false;
    }
    m_loaded = true;
    return true;
}

bool CZmtFile::Save()
{
    try {
        CorrectFileType();
        if (!m_unreadablePath.empty() && m_unreadablePath == m_path) {
            // The file on disk could not be read into this drawing; keep it under another
            // name instead of overwriting it with what little was read.
            std::error_code ec;
            if (std::filesystem::exists(std::filesystem::symlink_status(m_path, ec))) {
                const std::string backup = free_backup_name(m_path);
                if (!backup.empty())
                    std::filesystem::rename(m_path, backup, ec);
                if (backup.empty() || ec) {
                    std::cerr << "Cannot move unreadable file " << quoted_path(m_path) << " aside; not overwritten\n";
                    return false;
                }
                std::cerr << "Moved unreadable file " << quoted_path(m_path) << " aside to " << quoted_path(backup) << '\n';
            }
            m_unreadablePath.clear();
        }
        Hvl::zmt::write_zmt_file(wide_path(m_path), m_root);
    } catch (const Hvl::file_open_error&) {
        std::cerr << "Cannot open " << quoted_path(m_path) << '\n';
        return false;
    } catch (const std::exception& e) {
        std::cerr << "Something went wrong: " << e.what() << '\n';
        return false;
    }
    return CFile::GetStatus(m_path.c_str(), m_status) != FALSE;
}

bool CZmtFile::SaveAs(const std::string& path)
{
    m_path = path;
    return Save();
}

bool CZmtFile::IsChangedOnDisk() const
{
    CFileStatus now;
    if (!CFile::GetStatus(m_path.c_str(), now))
        return false;
    return now.m_mtime.GetTime() != m_status.m_mtime.GetTime();
}

void CZmtFile::Render(Hvl::cad::device_context dc, const RECT& target, const Hvl::cad::render_arguments* arguments) const
{
    Hvl::cad::render_drawing_to_dc(m_root, dc, target, arguments);
}

// --- Layers ------------------------------------------------------------------------------

std::uint32_t CZmtFile::GetLayer(const std::string& name, const Hvl::color& colour)
{
    auto it = Hvl::cad::find_child_by_attribute(m_root.children, name_code, name);
    group* layer = nullptr;
    if (it == m_root.children.end()) {
        auto created = std::make_unique<group>();
        created->string_attributes[name_code] = name;
        layer = created.get();
        m_root.children.push_back(std::move(created));
    } else {
        layer = dynamic_cast<group*>(it->get());
        if (!layer)
            throw std::runtime_error("found cad primitive is not of the expected type");
    }
    if (!layer->has_colour_attribute(lcol_code))
        layer->colour_attributes[lcol_code] = colour;
    Hvl::cad::assign_missing_ids(m_root);
    return layer->id;
}

group* CZmtFile::FindLayerByName(const std::string& name, bool exact)
{
    for (auto& child : m_root.children) {
        if (!child)
            continue;
        const auto it = child->string_attributes.find(name_code);
        if (it == child->string_attributes.end())
            continue;
        if (exact ? it->second == name : equal_ignoring_case(it->second, name))
            return dynamic_cast<group*>(child.get());
    }
    return nullptr;
}

group* CZmtFile::GetLayerById(std::uint32_t id) { return dynamic_cast<group*>(FindById(id)); }

bool CZmtFile::IsLayer(std::uint32_t id) const
{
    for (const auto& child : m_root.children)
        if (child && child->id == id && dynamic_cast<const group*>(child.get()) &&
            !string_attribute(*child, name_code).empty())
            return true;
    return false;
}

std::uint32_t CZmtFile::GetLayerCount() const
{
    std::uint32_t count = 0;
    Hvl::cad::function_call_visitor v([&](const primitive& p) {
        if (dynamic_cast<const group*>(&p) && !string_attribute(p, name_code).empty())
            ++count;
    });
    m_root.accept(v);
    return count;
}

std::uint32_t CZmtFile::GetLayers(std::vector<group*>& layers)
{
    layers.clear();
    Hvl::cad::modifying_function_call_visitor v([&](primitive& p) {
        if (auto* g = dynamic_cast<group*>(&p); g && !string_attribute(p, name_code).empty())
            layers.push_back(g);
    });
    m_root.accept(v);
    return static_cast<std::uint32_t>(layers.size());
}

bool CZmtFile::ClearLayer(std::uint32_t id)
{
    group* layer = GetLayerById(id);
    if (!layer)
        return false;
    layer->children.clear();
    return true;
}

bool CZmtFile::ClearLayerByName(const std::string& name, bool exact)
{
    group* layer = FindLayerByName(name, exact);
    if (!layer)
        return false;
    layer->children.clear();
    return true;
}

const primitive* CZmtFile::FindById(std::uint32_t id) const
{
    const primitive* found = nullptr;
    Hvl::cad::function_call_visitor v([&](const primitive& p) {
        if (p.id == id)
            found = &p;
    });
    m_root.accept(v);
    return found;
}

primitive* CZmtFile::FindById(std::uint32_t id)
{
    return const_cast<primitive*>(static_cast<const CZmtFile&>(*this).FindById(id));
}

// --- Adding objects ------------------------------------------------------------------------

Hvl::cad::point_3d& CZmtFile::AddPointTo(group& layer, const sCadPointInfo& point, bool iconFromName)
{
    auto created = std::make_unique<Hvl::cad::point_3d>(Hvl::vertex3d<double, double>(point.x, point.y, point.z));
    Hvl::cad::point_3d& p = *created;
    const std::string name = drawing_text(point.name);
    p.string_attributes[name_code] = name;
    p.string_attributes[text_code] = name;
    p.string_attributes[info_code] = drawing_text(point.info);
    p.string_attributes[hlnk_code] = drawing_text(point.hyperlink);
    p.string_attributes[icnn_code] = drawing_text(point.icon_name);
    p.colour_attributes[lcol_code] = point.colour;
    p.double_attributes[rad1_code] = point.rad1;
    p.double_attributes[rad2_code] = point.rad2;
    p.double_attributes[zma1_code] = point.value1;
    p.double_attributes[zma2_code] = point.value2;
    if (iconFromName) {
        if (const int icon = icon_id(point.icon_name); icon >= 0)
            p.int_attributes[icid_code] = icon;
    } else if (point.icon_name.empty()) {
        p.int_attributes[icid_code] = 5;
    }
    layer.children.push_back(std::move(created));
    return p;
}

std::uint32_t CZmtFile::AddPoint(std::uint32_t layerId, const sCadPointInfo& point)
{
    group* layer = GetLayerById(layerId);
    if (!layer)
        return kNoId;
    Hvl::cad::point_3d& added = AddPointTo(*layer, point, true);
    Hvl::cad::assign_missing_ids(m_root);
    return added.id;
}

bool CZmtFile::AddPoints(std::uint32_t layerId, const std::vector<sCadPointInfo>& points)
{
    if (points.empty())
        return false;
    group* layer = GetLayerById(layerId);
    if (!layer)
        return false;
    for (const sCadPointInfo& point : points)
        AddPointTo(*layer, point, false);
    Hvl::cad::assign_missing_ids(m_root);
    return true;
}

std::uint32_t CZmtFile::AddSurveyLine(std::uint32_t layerId, const CSurveyLine& surveyLine)
{
    group* layer = GetLayerById(layerId);
    if (!layer)
        return kNoId;
    auto created = std::make_unique<Hvl::cad::line>(Hvl::cad::line_from_survey_line(surveyLine));
    Hvl::cad::line& l = *created;
    const std::string name = drawing_text(surveyLine.line_name);
    l.string_attributes[name_code] = name;
    l.string_attributes[text_code] = name;

    const std::uint32_t c = static_cast<std::uint32_t>(surveyLine.colour);
    if (surveyLine.IsZmtLineFile()) {
        // Line files keep packed RGBA, red in the low byte.
        if (c != 0)
            l.colour_attributes[lcol_code] =
                Hvl::color(static_cast<float>(c & 255u) / 255.0f, static_cast<float>((c >> 8) & 255u) / 255.0f,
                           static_cast<float>((c >> 16) & 255u) / 255.0f, static_cast<float>(c >> 24) / 255.0f);
        else if (!layer->has_colour_attribute(lcol_code))
            l.colour_attributes[lcol_code] = Hvl::color(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        const Hvl::color fallback = layer->get_colour_attribute(lcol_code, Hvl::color());
        l.colour_attributes[lcol_code] = Hvl::cad::ega_color_or(c, fallback);
    }
    layer->children.push_back(std::move(created));
    Hvl::cad::assign_missing_ids(m_root);
    return l.id;
}

std::uint32_t CZmtFile::AddPolyline(std::uint32_t layerId, const double* x, const double* y, const double* z,
                                    std::uint32_t count, const std::string& name, const Hvl::color& colour)
{
    if (count < 2 || !x || !y || !z)
        return kNoId;
    CSurveyLine line;
    line.Initialize(std::string(), name, count == 2 ? CSurveyLine::eLineSingle : CSurveyLine::eLineRoute, -1,
                    static_cast<std::int32_t>(Hvl::cad::nearest_ega_index(colour)));
    for (std::uint32_t i = 0; i < count; ++i)
        line.AddPoint(x[i], y[i], z[i], 0.0, 0.0, 0.0);
    return AddSurveyLine(layerId, line);
}

// --- Deleting objects ------------------------------------------------------------------------

bool CZmtFile::DeletePoint(std::uint32_t layerId, std::uint32_t pointId)
{
    return delete_child<Hvl::cad::point_3d>(GetLayerById(layerId), pointId);
}

bool CZmtFile::DeleteLine(std::uint32_t layerId, std::uint32_t lineId)
{
    return delete_child<Hvl::cad::line>(GetLayerById(layerId), lineId);
}

bool CZmtFile::DeleteArea(std::uint32_t layerId, std::uint32_t areaId)
{
    return delete_child<Hvl::cad::area>(GetLayerById(layerId), areaId);
}

Hvl::cad::point_3d* CZmtFile::FindPointByName(group& layer, const std::string& name, bool exact)
{
    if (exact) {
        auto it = Hvl::cad::find_child_by_attribute(layer.children, name_code, name);
        return it == layer.children.end() ? nullptr : dynamic_cast<Hvl::cad::point_3d*>(it->get());
    }
    Hvl::cad::point_3d* match = nullptr;
    for (auto& child : layer.children) {
        auto* p = dynamic_cast<Hvl::cad::point_3d*>(child.get());
        if (!p)
            continue;
        const auto it = p->string_attributes.find(name_code);
        if (it != p->string_attributes.end() && equal_ignoring_case(it->second, name)) {
            match = p;
            break;
        }
    }
    if (!match)
        return nullptr;
    // The first point of the layer that carries the same id.
    for (auto& child : layer.children)
        if (auto* p = dynamic_cast<Hvl::cad::point_3d*>(child.get()); p && p->id == match->id)
            return p;
    return match;
}

bool CZmtFile::DeletePointByName(std::uint32_t layerId, const std::string& name, bool exact)
{
    group* layer = GetLayerById(layerId);
    if (!layer)
        return false;
    Hvl::cad::point_3d* p = FindPointByName(*layer, name, exact);
    if (!p)
        return false;
    for (auto it = layer->children.begin(); it != layer->children.end(); ++it)
        if (it->get() == p) {
            layer->children.erase(it);
            return true;
        }
    return false;
}
