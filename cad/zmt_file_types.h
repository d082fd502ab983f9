// The kinds of zmt drawing files: the type bits with their file extensions,
// descriptions and file-dialog filters, the type name stored in a drawing's
// custom attribute "FileType", and the detection of a drawing's type from its
// content. Every zmt file has the same layout; only these tell the kinds
// apart.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "cad/primitives.h"

namespace Hvl::zmt
{

// Type bits; a set of types is one mask.
inline constexpr uint32_t type_lineplanning = 1;
inline constexpr uint32_t type_background = 2;
inline constexpr uint32_t type_design_model = 4;
inline constexpr uint32_t type_annotation = 8;
inline constexpr uint32_t type_vertical_model = 16;
inline constexpr uint32_t type_shift_model = 32;
inline constexpr uint32_t type_areas = 64;
inline constexpr uint32_t type_bathymetry = 128;
// A zmt file of no particular type, or one whose type cannot be told.
inline constexpr uint32_t type_unknown = 4096;

// Every type in the order of every search and of the filter text.
inline constexpr std::array<uint32_t, 9> file_types = {1, 2, 4, 8, 16, 32, 64, 128, 4096};

// The extension without the dot; "zmt" for a value outside the table.
const std::string& file_extension(uint32_t type);
// The description; "ZMT" for a value outside the table.
const std::string& file_description(uint32_t type);
// The type of a path's extension (compared without regard to case), or 4096.
uint32_t file_type_of_path(const std::u16string& path);

// " (*.ext)|*.ext|" for a type or for an extension.
std::string type_filter(uint32_t type);
std::string extension_filter(const std::string& extension);
// display_name + type_filter(type) + "|".
std::string file_filter_for(uint32_t type, const std::string& display_name);
// "<description> Files (*.ext)|*.ext|" for every type the mask contains, then "|".
std::string file_filter(uint32_t mask);

// The stored name of the lowest set bit of mask (0 counts as 4096);
// "Unknown" for a bit outside the table.
const std::string& file_type_name(uint32_t mask);
// The bit whose name equals text without regard to case; 4096 for none.
uint32_t file_type_from_name(const std::string& text);

// The type named by the root's "FileType"; a drawing without one counts as
// Background. The path form loads the file first.
uint32_t stored_file_type(const cad::group& root);
uint32_t stored_file_type(const std::u16string& path);

// Stores the name of mask's type as the root's "FileType" and returns whether
// it differs (without regard to case) from the name stored before. The path
// form loads the file and writes it back only when the type changed.
bool set_file_type(cad::group& root, uint32_t mask);
bool set_file_type(const std::u16string& path, uint32_t mask);

// Stores the type in the file, renames the file to the extension of mask and
// returns the new path.
std::u16string change_file_type(const std::u16string& path, uint32_t mask);

// True when the path's extension names the type stored in the file, and that
// type is a particular one (not 4096).
bool has_consistent_file_type(const std::u16string& path);

// The first type of file_type_predicates whose test holds, else Background.
uint32_t detect_file_type(const cad::group& root);
uint32_t detect_file_type(const std::u16string& path);
// Background plus every type whose test holds; a stored Design_model or
// Vertical_correction_model drops Background (4096 when nothing is left).
uint32_t detect_file_types(const cad::group& root);
uint32_t detect_file_types(const std::u16string& path);

// Content tests on a drawing's root. "At any depth" means the children of
// the root and, recursively, of every child group; groups themselves are not
// tested.
bool is_vertical_correction_model(const cad::group& root);
bool is_horizontal_correction_model(const cad::group& root);
bool is_bathymetry(const cad::group& root);
bool is_annotation(const cad::group& root);
bool is_areas(const cad::group& root);
bool is_lineplanning(const cad::group& root);
bool is_design_model(const cad::group& root);
bool has_line_or_point(const cad::group& root);
bool has_triangle_mesh(const cad::group& root);
bool has_area(const cad::group& root);

using file_type_predicate = std::pair<uint32_t, std::function<bool(const cad::group&)>>;
// The detection order: 16, 32, 128, 8, 64, 1, 4.
extern const std::array<file_type_predicate, 7> file_type_predicates;

} // namespace Hvl::zmt

namespace Hvl::cad
{

// The first direct child whose text attribute 'name' equals text byte for
// byte, or the end of the children.
group::child_vector::const_iterator find_child_by_name(const group& g, const std::string& text);

} // namespace Hvl::cad
