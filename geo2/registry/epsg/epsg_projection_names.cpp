// Projection names of the library's WKT dialect by EPSG method code, the
// naming styles of the registry's texts, and two lists of codes.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include <sqlite3.h>

namespace Hvl::geo2 {

namespace {

using epsg_detail::code_column;

// Null and the empty string mean different things: null sends the lookup on to the dataset name,
// while "" is returned as it is and so blocks that fallback.
struct projection_names {
    const char* underscore; // null: the dataset name in identifier form
    const char* spaced; // null: the dataset name with spaces
};

// 9813 (Laborde Oblique Mercator) is no Hotine projection and the library
// has none of its own: it gets no name, so its CRS are not written.
const std::map<epsg_code, projection_names>& projection_name_table()
{
    // Built once, on the first call, and shared by all later ones.
    static const std::map<epsg_code, projection_names> table = [] {
        std::map<epsg_code, projection_names> t;
        // Codes in one row share both names. The underscore name can't always be turned back into
        // a code: 9810, 9829 and 9830 all give "Polar_Stereographic" and differ only in the spaced
        // name.
        const std::pair<std::vector<epsg_code>, projection_names> rows[] = {
            {{1024, 1026}, {"Popular_Visualisation_Pseudo_Mercator", "Popular Visualisation Pseudo Mercator"}},
            {{1027, 9820}, {"Lambert_Azimuthal_Equal_Area", "Lambert Azimuthal Equal Area"}},
            {{1028, 9842}, {"Equidistant_Cylindrical", "Equidistant Cylindrical"}},
            {{1029, 9823}, {"Equidistant_Cylindrical_Spherical", "Equidistant Cylindrical Spherical"}},
            {{1044}, {nullptr, "Mercator Variant C"}},
            {{1051}, {"Lambert_Conformal_Conic_2SP_Michigan", "Lambert Conformal Conic 2SP Michigan"}},
            {{9801}, {"Lambert_Conformal_Conic_1SP", "Lambert Conformal Conic 1SP"}},
            {{9802}, {"Lambert_Conformal_Conic_2SP", "Lambert Conformal Conic 2SP"}},
            {{9803}, {"Lambert_Conformal_Conic_2SP_Belgium", "Lambert Conformal Conic 2SP Belgium"}},
            {{9804}, {"Mercator_1SP", "Mercator 1SP"}},
            {{9805}, {"Mercator_2SP", "Mercator 2SP"}},
            {{9806}, {"Cassini_Soldner", "Cassini Soldner"}},
            {{9807, 9824}, {"Transverse_Mercator", "Transverse Mercator"}},
            {{9808}, {"Transverse_Mercator_South_Orientated", "Transverse Mercator South Orientated"}},
            {{9809}, {"Oblique_Stereographic", "Oblique Stereographic"}},
            {{9810}, {"Polar_Stereographic", "Polar Stereographic Variant A"}},
            {{9829}, {"Polar_Stereographic", "Polar Stereographic Variant B"}},
            {{9830}, {"Polar_Stereographic", "Polar Stereographic Variant C"}},
            {{9811}, {"New_Zealand_Map_Grid", "New Zealand Map Grid"}},
            {{9812}, {"Hotine_Oblique_Mercator", "Hotine Oblique Mercator"}},
            {{9813}, {"", ""}},
            // The underscore names are those other WKT1 readers know
            // (PROJ, GDAL): they refuse "Oblique_Mercator" and take the
            // dataset's "Lambert_Cylindrical_Equal_Area" for another method.
            {{9815}, {"Hotine_Oblique_Mercator_Azimuth_Center", "Oblique Mercator"}},
            {{9834, 9835}, {"Cylindrical_Equal_Area", nullptr}},
            {{9818}, {"Polyconic", "Polyconic"}},
            {{9822}, {"Albers_Conic_Equal_Area", "Albers Conic Equal Area"}},
            {{9825}, {"Plate_Carree", "Plate Carree"}},
            {{9826}, {"Lambert_Conformal_Conic_1SP_West", "Lambert Conformal Conic 1SP WEST"}},
        };
        for (const auto& [codes, names] : rows)
            for (const epsg_code code : codes)
                t[code] = names;
        return t;
    }();
    return table;
}

} // namespace

// Tries the table above first, then the dataset's method name. 1044 has a null underscore name and
// takes the second way; 9813 stops at the first with an empty string. A code found in neither
// gives an empty string too, so callers can treat empty as "no name".
std::string epsg_registry::underscore_projection_name(epsg_code method) const
{
    const auto& table = projection_name_table();
    const auto it = table.find(method);
    if (it != table.end() && it->second.underscore != nullptr)
        return it->second.underscore;
    const auto named = method_name_table_.find(method);
    if (named == method_name_table_.end())
        return std::string();
    return identifier_form(std::string(), named->second, 4);
}

std::string epsg_registry::projection_name(epsg_code method) const
{
    const auto& table = projection_name_table();
    const auto it = table.find(method);
    if (it != table.end() && it->second.spaced != nullptr)
        return it->second.spaced;
    const auto named = method_name_table_.find(method);
    if (named == method_name_table_.end())
        return std::string();
    // The dataset name goes through the same identifier form as in underscore_projection_name, and
    // the underscores then become spaces. The two names of a method such as 9834, whose spaced
    // name is null, thus come from one cleaned text or from the table.
    std::string name = identifier_form(std::string(), named->second, 4);
    for (char& c : name)
        if (c == '_')
            c = ' ';
    return name;
}

// The style is stored in the registry itself, so it holds for every later user of that registry
// until set again.
void wkt_naming::set_style(epsg_registry& registry, int style)
{
    epsg_registry::naming_prefix_set& prefixes = registry.naming_prefixes_;
    switch (style) {
    case 0:
        prefixes = epsg_registry::naming_prefix_set{};
        break;
    case 1:
        prefixes = {"HG_", "HP_", "HV_", "HC_", "HD_", 0, 0};
        break;
    case 2:
        prefixes = {"GCS_", "", "", "", "D_", 0, 4};
        break;
    // An unknown style leaves the prefixes of the style before it in place; only the number
    // changes.
    default:
        break;
    }
    // Has to follow the switch, since the cases replace the whole set, its style included.
    prefixes.style = style;
}

// Sorts the transformations into two lists: one goes to verticals if its source or its target is a
// vertical CRS, and to others if neither is. Without a database the lists keep their old contents;
// if the query can't be prepared they are left empty.
bool epsg_registry::list_vertical_transformations(std::vector<epsg_code>& others, std::vector<epsg_code>& verticals)
{
    if (db_handle_ == nullptr)
        return false;
    others.clear();
    verticals.clear();
    const statement_handle statement(prepare("SELECT coord_op_code,source_crs_code,target_crs_code FROM "
                                             "epsg_coordoperation WHERE coord_op_type='transformation';"));
    if (!statement)
        return false;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const epsg_code op = code_column(statement.get(), 0);
        if (op == 0)
            continue;
        const epsg_code source = code_column(statement.get(), 1);
        const epsg_code target = code_column(statement.get(), 2);
        // This condition makes select_code find a row only for a vertical CRS. The area code it
        // returns is not used for itself: nonzero just shows that such a row exists. With a
        // vertical source and a geographic target, a is nonzero and b is 0, and the operation goes
        // to verticals.
        const char* const vertical = "COORD_REF_SYS_KIND='vertical'";
        const epsg_code a = select_code("coord_ref_sys_code", source, "area_of_use_code",
                                        "epsg_coordinatereferencesystem", vertical);
        const epsg_code b = select_code("coord_ref_sys_code", target, "area_of_use_code",
                                        "epsg_coordinatereferencesystem", vertical);
        (a != 0 || b != 0 ? verticals : others).push_back(op);
    }
    return true;
}

// Only the first column of the query is read, so the code has to be selected first. Codes come in
// the order of the rows, with duplicates kept. A query that runs but finds nothing gives true and
// an empty list; false means no database or a statement that could not be prepared.
bool epsg_registry::codes_of_query(const std::string& sql, std::vector<epsg_code>& codes)
{
    if (db_handle_ == nullptr)
        return false;
    codes.clear();
    // The authorizer of the connection refuses anything but reading; the
    // tail after the first statement is never prepared.
    const statement_handle statement(prepare(sql));
    if (!statement)
        return false;
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        codes.push_back(code_column(statement.get(), 0));
    return true;
}

} // namespace Hvl::geo2
