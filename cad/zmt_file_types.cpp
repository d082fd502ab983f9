#include "cad/zmt_file_types.h"

#include "cad/zmt_format.h"
#include "cad/zmt_reader.h"
#include "cad/zmt_writer.h"
#include "infrastructure/FileHelpers.h"

#include <filesystem>
#include <locale>
#include <map>

namespace Hvl::zmt
{

namespace
{

const char* const file_type_key = "FileType";

struct type_text {
    std::map<uint32_t, std::string> extensions;
    std::map<uint32_t, std::string> descriptions;
    std::string fallback_extension = "zmt";
    std::string fallback_description = "ZMT";
};

const type_text& type_texts()
{
    static const type_text texts = [] {
        type_text t;
        t.extensions = {{1, "zmtline"}, {2, "zmtback"}, {4, "zmtdes"},   {8, "zmtanno"},
                        {16, "zmtvom"}, {32, "zmthom"}, {64, "zmtarea"}, {128, "zmtcont"}};
        t.descriptions = {{1, "Line Planning"}, {2, "Background"},           {4, "Design Model"},
                          {8, "Annotation"},    {16, "Vertical Model"},      {32, "Shift Model"},
                          {64, "Area"},         {128, "Contour or Sounding"}};
        return t;
    }();
    return texts;
}

struct type_names {
    std::map<uint32_t, std::string> names;
    std::string unknown = "Unknown";
};

const type_names& names()
{
    static const type_names table = [] {
        type_names t;
        t.names = {{1, "Lineplanning"},
                   {2, "Background"},
                   {4, "Design_model"},
                   {8, "Annotation"},
                   {16, "Vertical_correction_model"},
                   {32, "Horizontal_correction_model"},
                   {64, "Areas"},
                   {128, "Bathymetry"}};
        return t;
    }();
    return table;
}

// Equal lengths and equal characters after upper-casing in the global locale.
bool equal_no_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const std::locale locale;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(a[i], locale) != std::toupper(b[i], locale))
            return false;
    return true;
}

// Calls f for every primitive at any depth that is no group; stops when f
// returns true and reports whether it did.
template <class F> bool any_leaf(const cad::group& g, F&& f)
{
    for (const auto& child : g.children) {
        if (const auto* sub = dynamic_cast<const cad::group*>(child.get())) {
            if (any_leaf(*sub, f))
                return true;
        } else if (f(*child)) {
            return true;
        }
    }
    return false;
}

bool is_named_child(const cad::group& root, const std::string& name)
{
    return cad::find_child_by_name(root, name) != root.children.end();
}

cad::group load(const std::u16string& path)
{
    return cad::group(path);
}

} // namespace

const std::string& file_extension(uint32_t type)
{
    const auto& t = type_texts();
    const auto found = t.extensions.find(type);
    return found == t.extensions.end() ? t.fallback_extension : found->second;
}

const std::string& file_description(uint32_t type)
{
    const auto& t = type_texts();
    const auto found = t.descriptions.find(type);
    return found == t.descriptions.end() ? t.fallback_description : found->second;
}

uint32_t file_type_of_path(const std::u16string& path)
{
    const std::filesystem::path file(WideToUtf8String(path));
    std::string extension = file.extension().string();
    if (extension.empty())
        return type_unknown;
    extension.erase(0, 1);
    for (const uint32_t type : file_types)
        if (equal_no_case(extension, file_extension(type)))
            return type;
    return type_unknown;
}

std::string extension_filter(const std::string& extension)
{
    return " (*." + extension + ")|*." + extension + "|";
}

std::string type_filter(uint32_t type)
{
    return extension_filter(file_extension(type));
}

std::string file_filter_for(uint32_t type, const std::string& display_name)
{
    return display_name + type_filter(type) + "|";
}

std::string file_filter(uint32_t mask)
{
    std::string text;
    for (const uint32_t type : file_types)
        if ((mask & type) == type)
            text += file_description(type) + " Files" + type_filter(type);
    return text + "|";
}

const std::string& file_type_name(uint32_t mask)
{
    const uint32_t lowest = mask == 0 ? type_unknown : (mask & (~mask + 1));
    const auto& t = names();
    const auto found = t.names.find(lowest);
    return found == t.names.end() ? t.unknown : found->second;
}

uint32_t file_type_from_name(const std::string& text)
{
    for (const auto& [bit, name] : names().names)
        if (equal_no_case(text, name))
            return bit;
    return type_unknown;
}

uint32_t stored_file_type(const cad::group& root)
{
    const auto found = root.custom_attributes.find(file_type_key);
    return file_type_from_name(found == root.custom_attributes.end() ? file_type_name(type_background)
                                                                     : found->second);
}

uint32_t stored_file_type(const std::u16string& path)
{
    return stored_file_type(load(path));
}

bool set_file_type(cad::group& root, uint32_t mask)
{
    std::string& stored = root.custom_attributes[file_type_key];
    const std::string& name = file_type_name(mask);
    const bool changed = !equal_no_case(stored, name);
    stored = name;
    return changed;
}

bool set_file_type(const std::u16string& path, uint32_t mask)
{
    cad::group root = load(path);
    const bool changed = set_file_type(root, mask);
    if (changed)
        write_zmt_file(path, root);
    return changed;
}

std::u16string change_file_type(const std::u16string& path, uint32_t mask)
{
    set_file_type(path, mask);
    std::filesystem::path renamed(WideToUtf8String(path));
    renamed.replace_extension("." + file_extension(mask));
    std::filesystem::rename(std::filesystem::path(WideToUtf8String(path)), renamed);
    return Utf8ToWideString(renamed.string());
}

bool has_consistent_file_type(const std::u16string& path)
{
    const uint32_t by_extension = file_type_of_path(path);
    return by_extension == stored_file_type(path) && by_extension != type_unknown;
}

bool is_vertical_correction_model(const cad::group& root)
{
    const auto found = cad::find_child_by_name(root, "GEOIDPOINTS");
    if (found == root.children.end())
        return false;
    const auto* layer = dynamic_cast<const cad::group*>(found->get());
    if (!layer)
        return false;
    return cad::any_child(layer->children, [](const cad::primitive& p) { return cad::is_triangle_mesh(p); });
}

bool is_horizontal_correction_model(const cad::group&)
{
    return false;
}

bool is_bathymetry(const cad::group& root)
{
    return is_named_child(root, "CONTOURS") || is_named_child(root, "SPOTSOUNDINGS");
}

bool is_annotation(const cad::group& root)
{
    return stored_file_type(root) == type_annotation;
}

bool is_areas(const cad::group& root)
{
    return !any_leaf(root, [](const cad::primitive& p) { return !cad::is_area(p); });
}

bool is_lineplanning(const cad::group& root)
{
    return !any_leaf(root, [](const cad::primitive& p) { return !cad::is_line(p) && !cad::is_point_3d(p); });
}

bool is_design_model(const cad::group& root)
{
    return any_leaf(root, [](const cad::primitive& p) {
        if (cad::is_triangle_mesh(p))
            return true;
        if (const auto* l = dynamic_cast<const cad::line*>(&p)) {
            for (const auto& piece : *l)
                if (const auto* polyline = dynamic_cast<const cad::geom::line_3d*>(piece.get()))
                    if (!polyline->vertices.empty() &&
                        polyline->vertices.front() == polyline->vertices.back())
                        return true;
            return false;
        }
        if (const auto* a = dynamic_cast<const cad::area*>(&p)) {
            if (a->double_attributes.contains(tags::comd))
                return true;
            for (const auto& ring : a->rings)
                for (const auto& piece : ring.geometry)
                    if (const auto* polyline = dynamic_cast<const cad::geom::line_3d*>(piece.get()))
                        for (const auto& vertex : polyline->vertices)
                            if (vertex.z != 0.0)
                                return true;
        }
        return false;
    });
}

bool has_line_or_point(const cad::group& root)
{
    return any_leaf(root, [](const cad::primitive& p) { return cad::is_line(p) || cad::is_point_3d(p); });
}

bool has_triangle_mesh(const cad::group& root)
{
    return any_leaf(root, [](const cad::primitive& p) { return cad::is_triangle_mesh(p); });
}

bool has_area(const cad::group& root)
{
    return any_leaf(root, [](const cad::primitive& p) { return cad::is_area(p); });
}

const std::array<file_type_predicate, 7> file_type_predicates = {{
    {type_vertical_model, is_vertical_correction_model},
    {type_shift_model, is_horizontal_correction_model},
    {type_bathymetry, is_bathymetry},
    {type_annotation, is_annotation},
    {type_areas, is_areas},
    {type_lineplanning, is_lineplanning},
    {type_design_model, is_design_model},
}};

uint32_t detect_file_type(const cad::group& root)
{
    for (const auto& [bit, test] : file_type_predicates)
        if (test(root))
            return bit;
    return type_background;
}

uint32_t detect_file_type(const std::u16string& path)
{
    return detect_file_type(load(path));
}

uint32_t detect_file_types(const cad::group& root)
{
    uint32_t mask = type_background;
    for (const auto& [bit, test] : file_type_predicates)
        if (test(root))
            mask |= bit;
    const uint32_t stored = stored_file_type(root);
    if (stored == type_design_model || stored == type_vertical_model) {
        mask &= ~type_background;
        if (mask == 0)
            mask = type_unknown;
    }
    return mask;
}

uint32_t detect_file_types(const std::u16string& path)
{
    return detect_file_types(load(path));
}

} // namespace Hvl::zmt

namespace Hvl::cad
{

group::child_vector::const_iterator find_child_by_name(const group& g, const std::string& text)
{
    return find_child_by_attribute(g.children, zmt::tags::name, text);
}

} // namespace Hvl::cad
