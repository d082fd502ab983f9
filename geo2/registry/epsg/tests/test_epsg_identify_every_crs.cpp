// PROJ's WKT1_GDAL and WKT1_ESRI texts of every current projected and
// geographic CRS of the dataset (tests/data/epsg_proj_every_crs.txt, made by
// epsg_make_every_crs.py), without AUTHORITY elements: as written each gives
// its code or a current CRS of the same definition; with an axis flipped, a
// parameter changed, the scale factor times (1 + 1e-6) or an angle
// + 1e-6 degrees none, since each moves points off the code's.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Hvl::geo2;
using epsg_test::shared_registry;

struct every_text {
    epsg_code code = 0;
    std::string dialect;
    std::string text;
};

std::vector<every_text> every_texts()
{
    std::map<std::string, std::string> geogcs;
    std::vector<every_text> texts;
    for (const std::string& line : epsg_test::data_rows("epsg_proj_every_crs.txt")) {
        std::istringstream fields(line);
        std::string first, second, text;
        std::getline(fields, first, '\t');
        std::getline(fields, second, '\t');
        std::getline(fields, text);
        if (first == "G") {
            geogcs["@" + second] = text;
            continue;
        }
        const size_t at = text.find('@');
        size_t end = at + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (at != std::string::npos)
            text.replace(at, end - at, geogcs.at(text.substr(at, end - at)));
        texts.push_back({std::stoll(first), second, text});
    }
    return texts;
}

// Whether the answer is one definition with the code: the same datum and,
// for a projected CRS, the same positions at points of the code's area of
// use by the two CRS's own texts; the same axes where the text states any
// (a text without AXIS is read in either CRS's order).
bool same_definition(epsg_registry& registry, epsg_code answer, epsg_code code, bool stated_axes)
{
    if (registry.datum_code_of_crs(answer) != registry.datum_code_of_crs(code))
        return false;
    if (stated_axes) {
        const auto a = registry.crs_axes(answer);
        const auto b = registry.crs_axes(code);
        if (a.size() != b.size())
            return false;
        for (const auto& [order, axis] : a)
            if (b.count(order) == 0 || b.at(order).orientation != axis.orientation)
                return false;
    }
    if (registry.crs_kind(code) != "projected")
        return true;
    return registry.projection_effect(registry.crs_effect_projection(answer), code) ==
           epsg_registry::effect_agreement::same;
}

// The text with its n-th AXIS node's direction turned round; the texts
// PROJ writes without AXIS take the CRS's own axes first. Empty where the
// text has no n-th axis.
std::string axis_flipped(epsg_registry& registry, const std::string& text, epsg_code code, size_t n)
{
    wkt::wkt_object root(text);
    wkt::wkt_object* crs = root.child_count() != 0 ? root.child(0) : nullptr;
    if (crs == nullptr)
        return std::string();
    wkt::wkt_object* node = crs->keyword() == "COMPD_CS" ? crs->find_child("GEOGCS") : crs;
    if (node == nullptr)
        return std::string();
    if (node->find_child("AXIS") == nullptr) {
        std::string axes;
        for (const auto& [order, axis] : registry.crs_axes(code)) {
            if (order > 2)
                continue;
            std::string direction = axis.orientation.substr(0, axis.orientation.find(' '));
            for (char& c : direction)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            axes += ",AXIS[\"" + axis.abbreviation + "\"," + direction + "]";
        }
        std::string node_text = node->to_wkt(false);
        node_text.insert(node_text.size() - 1, axes);
        const wkt::wkt_object with_axes(node_text);
        if (with_axes.child_count() == 0)
            return std::string();
        *node = *with_axes.child(0);
    }
    size_t seen = 0;
    for (size_t i = 0; i < node->child_count(); ++i) {
        wkt::wkt_object& child = *node->child(i);
        if (child.keyword() != "AXIS" || seen++ != n)
            continue;
        static const std::map<std::string, std::string> opposite = {
            {"NORTH", "SOUTH"}, {"SOUTH", "NORTH"}, {"EAST", "WEST"}, {"WEST", "EAST"}, {"UP", "DOWN"}, {"DOWN", "UP"}};
        const std::string direction = wkt::axis_direction_of(&child);
        if (opposite.count(direction) == 0)
            return std::string();
        const std::string axis = child.to_wkt(false);
        std::string turned = axis;
        turned.replace(turned.rfind(direction), direction.size(), opposite.at(direction));
        std::string out = crs->to_wkt(false);
        const std::string node_text = node->to_wkt(false);
        std::string changed_node = node_text;
        changed_node.replace(changed_node.find(axis), axis.size(), turned);
        out.replace(out.find(node_text), node_text.size(), changed_node);
        return out;
    }
    return std::string();
}

// The text with its PARAMETER of the given index changed by the function;
// empty where it has none.
template <typename Change>
std::string parameter_changed(const std::string& text, size_t n, Change change, const char* only = nullptr,
                              std::string* changed_name = nullptr)
{
    size_t at = 0;
    for (size_t seen = 0; (at = text.find("PARAMETER[\"", at)) != std::string::npos; ++seen, ++at) {
        const size_t name_end = text.find('"', at + 11);
        const std::string name = text.substr(at + 11, name_end - at - 11);
        if (only != nullptr && name != only)
            continue;
        if (only == nullptr && seen != n)
            continue;
        const size_t value = name_end + 2;
        const size_t end = text.find(']', value);
        if (changed_name != nullptr)
            *changed_name = name;
        char number[40];
        std::snprintf(number, sizeof number, "%.17g", change(std::stod(text.substr(value, end - value))));
        return text.substr(0, value) + number + text.substr(end);
    }
    return std::string();
}

TEST(EpsgIdentifyEveryCrs, ProjTextsOfEveryCurrentCrsAsWrittenAndChanged)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const std::vector<every_text> texts = every_texts();
    ASSERT_GT(texts.size(), 9000u);
    // PROJ reads a south-orientated Transverse Mercator as westing and
    // southing whatever its AXIS nodes say, and the latitude of origin of
    // ESRI's one-parallel Lambert, not its Standard_Parallel_1: those
    // changes move no point (cs2cs), and the code stays.
    const auto moves_nothing = [](const every_text& t, const std::string& changed_parameter) {
        if (t.text.find("Transverse_Mercator_South_Orientated") != std::string::npos)
            return changed_parameter.empty();
        return changed_parameter == "Standard_Parallel_1" &&
               t.text.find("\"Lambert_Conformal_Conic\"") != std::string::npos &&
               t.text.find("Standard_Parallel_2") == std::string::npos;
    };
    // ESRI's D_ETRF_1989 is PROJ's name of ETRS89's datum: its text of
    // ETRF89 (7915) reads as ETRS89's.
    const std::set<std::string> known = {"7915 WKT1_ESRI"};
    const auto answer_of = [&](const std::string& text) {
        epsg_crs_codes codes;
        const bool valid = registry.identify_crs_text(text, codes);
        return valid ? (codes.projected != 0 ? codes.projected : codes.geographic) : epsg_code{0};
    };
    std::map<std::string, int> found, checked;
    for (const every_text& t : texts) {
        const std::string legend = std::to_string(t.code) + " " + t.dialect;
        const epsg_code answer = answer_of(t.text);
        ++checked["as written"];
        if (answer != 0) {
            ++found[t.dialect];
            if (answer != t.code && known.count(legend) == 0) {
                EXPECT_TRUE(same_definition(registry, answer, t.code, t.text.find("AXIS[") != std::string::npos))
                    << legend << " gave " << answer;
                EXPECT_EQ(registry.select_code("coord_ref_sys_code", answer, "deprecated",
                                               "epsg_coordinatereferencesystem", ""),
                          0)
                    << legend << " gave " << answer;
            }
        }
        for (size_t n = 0; n < 2 && !moves_nothing(t, std::string()); ++n) {
            const std::string flipped = axis_flipped(registry, t.text, t.code, n);
            if (flipped.empty())
                continue;
            ++checked["axis flipped"];
            EXPECT_EQ(answer_of(flipped), 0) << legend << " axis " << n << " flipped: " << flipped;
        }
        if (t.text.rfind("PROJCS", 0) != 0)
            continue;
        for (size_t n = 0;; ++n) {
            std::string name;
            const std::string changed = parameter_changed(t.text, n, [](double v) { return v + 0.37; }, nullptr, &name);
            if (changed.empty())
                break;
            if (moves_nothing(t, name))
                continue;
            ++checked["parameter changed"];
            EXPECT_EQ(answer_of(changed), 0) << legend << " parameter " << n << " + 0.37: " << changed;
        }
        for (const char* scale : {"scale_factor", "Scale_Factor"}) {
            const std::string changed = parameter_changed(t.text, 0, [](double v) { return v * (1 + 1e-6); }, scale);
            if (changed.empty())
                continue;
            ++checked["scale factor"];
            EXPECT_EQ(answer_of(changed), 0) << legend << " scale factor x (1 + 1e-6): " << changed;
        }
        for (const char* angle : {"central_meridian", "Central_Meridian", "longitude_of_center", "Longitude_Of_Center"}) {
            const std::string changed = parameter_changed(t.text, 0, [](double v) { return v + 1e-6; }, angle);
            if (changed.empty())
                continue;
            ++checked["angle"];
            EXPECT_EQ(answer_of(changed), 0) << legend << " " << angle << " + 1e-6: " << changed;
            break;
        }
    }
    for (const auto& [kind, count] : checked)
        std::printf("%s: %d texts\n", kind.c_str(), count);
    for (const auto& [dialect, count] : found)
        std::printf("%s as written: %d identified\n", dialect.c_str(), count);
    // As written, PROJ's texts of all but 38 of 5,276 (GDAL) and 11 of
    // 5,314 (ESRI) CRS are identified; the others carry CRS or datum names
    // after v9.6 (ETRF2000-PL, OSGB36, Camacupa 1948), or ESRI's readings
    // the builder's effect does not share (Equidistant_Cylindrical on the
    // sphere, 4087; Madrid's meridian 2 arc-seconds off, 2062), or are
    // ESRI's south-west Krovak grids, which PROJ reads as north orientated.
    EXPECT_GE(found["WKT1_GDAL"], 5238);
    EXPECT_GE(found["WKT1_ESRI"], 5303);
}

} // namespace
