#include "geo2/wkt/builder_helpers.h"

#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "foundation/unicode.h"
#include "geo2/objects/unit_base.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <algorithm>
#include <locale>

namespace Hvl::geo2
{

std::u16string to_wstring(const std::string& text)
{
    return text.empty() ? std::u16string() : utf8_to_utf16(text);
}

} // namespace Hvl::geo2

namespace Hvl::geo2::wkt
{

namespace
{

using unit::traits::degrees_per_radian;

std::string without_leading_space(const std::string& text)
{
    const std::locale loc;
    size_t i = 0;
    while (i < text.size() && std::isspace(text[i], loc))
        ++i;
    return text.substr(i);
}

bool authority_is(const authority& code, const char* name, int32_t number)
{
    return code.code() == number && code.name() == name;
}

} // namespace

double wkt_parameter::value_in(const unit_of_measure& target) const
{
    double v = Hvl::string_to_double(value, 0.0);
    if (unit_is_defined(unit))
        v = v * unit.factor() / target.factor();
    return v;
}

bool unit_is_defined(const unit_of_measure& unit)
{
    return unit.factor() > unit_zero && !unit.name().empty();
}

bool has_keyword(const const_wkt_object_interface& node, const std::string& word)
{
    // is_keyword(w) holds when the node's keyword is a prefix of w; the
    // keyword is exactly w when it is not also a prefix of w shortened.
    if (word.empty() || !node.is_keyword(word))
        return false;
    return !node.is_keyword(word.substr(0, word.size() - 1)) || word.size() == 1;
}

const wkt_object& unwrap_collection(const wkt_object& node)
{
    return node.is_collection() ? *node.first_child() : node;
}

wkt_parameter read_parameter(const wkt_object& node, bool normalise)
{
    wkt_parameter p;
    if (node.value_count() > 0)
        p.name = node.value(0);
    if (normalise) {
        p.name = Hvl::to_lower(p.name);
        std::replace(p.name.begin(), p.name.end(), ' ', '_');
    }
    if (node.value_count() >= 2)
        p.value = node.value(1);
    if (const wkt_object* unit = node.find_child("UNIT"))
        object_builder::unit_by_name(*unit, p.unit);
    return p;
}

wkt_parameter_list read_parameters(const std::vector<wkt_object>& children)
{
    wkt_parameter_list list;
    for (const auto& child : children) {
        if (child.keyword() != "PARAMETER")
            continue;
        wkt_parameter p = read_parameter(child, true);
        if (!p.name.empty() && (!p.value.empty() || unit_is_defined(p.unit)))
            list.push_back(std::move(p));
    }
    return list;
}

wkt_parameter_list::const_iterator find_parameter(const wkt_parameter_list& list, const std::string& name)
{
    const std::string wanted = Hvl::to_lower(name);
    return std::find_if(list.begin(), list.end(), [&](const wkt_parameter& p) { return p.name == wanted; });
}

bool get_parameter(const wkt_parameter_list& list, const std::string& name, wkt_parameter& out)
{
    const auto it = find_parameter(list, name);
    if (it == list.end())
        return false;
    out = *it;
    return true;
}

wkt_parameter parameter_or_empty(const wkt_parameter_list& list, const std::string& name)
{
    wkt_parameter out;
    get_parameter(list, name, out);
    return out;
}

bool parse_authority(const const_wkt_object_interface& node, authority& out)
{
    if (!has_keyword(node, "AUTHORITY") || node.value_count() != 2)
        return false;
    out.set_name(node.value(0));
    out.set_code(node.value_as_int(1));
    return true;
}

bool find_authority(const std::vector<wkt_object>& children, authority& out)
{
    for (const auto& child : children)
        if (child.keyword() == "AUTHORITY")
            return parse_authority(child, out);
    return false;
}

bool read_authority(const wkt_object& node, authorized_item& item)
{
    authority code;
    if (!find_authority(node.children(), code))
        return false;
    item.set_authority(code);
    return true;
}

bool read_index_authority(const wkt_object& node, authorized_index_item& item)
{
    return read_authority(node, static_cast<authorized_item&>(item));
}

void set_method_authority(method_item& item, const authority& code)
{
    item.method().set_authority(code);
}

bool same_authority(const authority& a, const authority& b)
{
    return a.code() == b.code() && a.name() == b.name();
}

bool read_area_of_use(const wkt_object& node, degree_area& out)
{
    const wkt_object& area = unwrap_collection(node);
    if (area.keyword() != "AREA")
        return false;
    const wkt_object* box = nullptr;
    for (const auto& child : area.children())
        if (child.keyword() == "BBOX") {
            box = &child;
            break;
        }
    if (!box)
        return false;
    using Hvl::unit::degrees;
    degree_area read(area.name(), degrees(box->value_as_double(0)), degrees(box->value_as_double(1)),
                     degrees(box->value_as_double(2)), degrees(box->value_as_double(3)));
    out.set_name(read.name());
    out.set_alias(read.alias());
    out.set_west(read.west());
    out.set_east(read.east());
    out.set_south(read.south());
    out.set_north(read.north());
    authority code;
    if (const wkt_object* found = area.find("AUTHORITY"); found && parse_authority(*found, code))
        out.set_authority(code);
    return true;
}

bool read_area(const std::vector<wkt_object>& children, area_item& item)
{
    using Hvl::unit::degrees;
    using Hvl::unit::radians;
    for (const auto& child : children) {
        if (child.keyword() != "AREA")
            continue;
        degree_area scratch(std::string(), degrees(-180.0), degrees(180.0), degrees(-90.0), degrees(90.0));
        if (!read_area_of_use(child, scratch))
            return false;
        radian_area area(scratch.name(), radians(scratch.west().value() / degrees_per_radian),
                         radians(scratch.east().value() / degrees_per_radian),
                         radians(scratch.south().value() / degrees_per_radian),
                         radians(scratch.north().value() / degrees_per_radian));
        area.set_alias(scratch.alias());
        area.set_authority(scratch.get_authority());
        item.set_area(area);
        item.normalize_area();
        return true;
    }
    return false;
}

plain_area scaled_area_of_use(const degree_area& area, double factor)
{
    return plain_area(area.name(), area.west().value() * factor, area.east().value() * factor,
                      area.south().value() * factor, area.north().value() * factor);
}

bool read_node_name(const wkt_object& node, named_item& item)
{
    if (node.value_count() == 0)
        return false;
    item.set_name(node.value(0));
    return true;
}

int32_t find_child_index(const std::string& keyword, const std::vector<wkt_object>& children, int32_t start)
{
    for (size_t i = size_t(std::max(start, 0)); i < children.size(); ++i)
        if (children[i].keyword() == keyword)
            return int32_t(i);
    return -1;
}

bool name_starts_with(const std::string& text, const std::string& word)
{
    return without_leading_space(text).compare(0, word.size(), word) == 0;
}

bool name_equals_loosely(const std::string& text, const std::string& word)
{
    return Hvl::equals_loose(without_leading_space(text), word, true, true, true);
}

bool is_projection_method_name(const std::string& text)
{
    static const char* const words[] = {"mercator", "lambert", "stereographic",        "new zealand",
                                        "cassini",  "tangent", "british national grid"};
    const std::string lower = Hvl::to_lower(text);
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* w) { return lower.find(w) != std::string::npos; });
}

bool is_vertical_offset_model_name(const std::string& text)
{
    return name_equals_loosely(text, "Fixed_Height_Offset") || name_equals_loosely(text, "Vertical_Offset");
}

bool is_geoid_model_name(const std::string& text)
{
    return name_equals_loosely(text, "Geoid_Height_Model") ||
           name_equals_loosely(text, "Height_Correction_Model");
}

bool is_horizontal_offset_model_name(const std::string& text)
{
    return name_equals_loosely(text, "Horizontal_Offset_Model") || name_starts_with(text, "grid_shift");
}

bool is_ostn15_name(const std::string& text)
{
    return Hvl::contains(text, "ostn15", true);
}
bool is_hpgn_name(const std::string& text)
{
    return Hvl::contains(text, "hpgn", true);
}
bool is_ostn02_name(const std::string& text)
{
    return Hvl::contains(text, "ostn02", true);
}

bool is_polynomial_method_authority(const authority& code)
{
    return authority_is(code, "HVL", 54) || authority_is(code, "EPSG", 1041);
}

bool is_parameterized_method_authority(const authority& code)
{
    return authority_is(code, "HVL", 59) || authority_is(code, "HVL", 159) ||
           authority_is(code, "EPSG", 9281) || authority_is(code, "EPSG", 9282);
}

bool is_ntv2_method_authority(const authority& code)
{
    return authority_is(code, "HVL", 59) || authority_is(code, "EPSG", 9282);
}

bool contains_code(const std::vector<int32_t>& codes, int32_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string to_upper(const std::string& text)
{
    const std::locale loc;
    std::string out(text);
    for (auto& c : out)
        c = std::toupper(c, loc);
    return out;
}

} // namespace Hvl::geo2::wkt
