// Rows and names by code, the compound CRS of two parts, unit codes from a
// common name or a factor, and the passes that give a WKT tree its EPSG
// authority codes and names.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include "geo2/wkt/wkt_object.h"

#include <sqlite3.h>

#include <cmath>

namespace Hvl::geo2 {

namespace {

using epsg_detail::code_column;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The EPSG code of the node's AUTHORITY["EPSG",...] child; 0 without one.
epsg_code epsg_authority_code(const wkt::wkt_object& node)
{
    return wkt::authority_code(&node);
}

// The code is a bound parameter here, not part of the text, so the SQL stays the same for every
// code and reused_statement can run it again with another one.
constexpr const char crs_row_sql[] = "SELECT * FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=?1;";
constexpr const char datum_row_sql[] = "SELECT * FROM epsg_datum WHERE datum_code=?1;";
constexpr const char coordinate_system_name_sql[] =
    "SELECT coord_sys_name FROM epsg_coordinatesystem WHERE coord_sys_code=?1;";

} // namespace

epsg_registry::statement_lease epsg_registry::crs_row(epsg_code crs) { return reused_statement(crs_row_sql, crs); }

epsg_registry::statement_lease epsg_registry::datum_row(epsg_code datum)
{
    return reused_statement(datum_row_sql, datum);
}

// Unlike crs_row, this prepares a statement of its own and hands it to the caller. It already
// stands on the row, so read the columns before any further step, which would move past it. The
// handle is empty when the statement can't be prepared or the code has no row.
statement_handle epsg_registry::crs_row_by_code(epsg_code crs)
{
    statement_handle statement(
        prepare("SELECT * FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=" + std::to_string(crs) + ";"));
    if (statement && sqlite3_step(statement.get()) != SQLITE_ROW)
        statement.reset();
    return statement;
}

statement_handle epsg_registry::datum_row_by_code(epsg_code datum)
{
    statement_handle statement(prepare("SELECT * FROM epsg_datum WHERE datum_code=" + std::to_string(datum) + ";"));
    if (statement && sqlite3_step(statement.get()) != SQLITE_ROW)
        statement.reset();
    return statement;
}

std::string epsg_registry::coordinate_system_name(epsg_code coordinate_system)
{
    std::string name;
    // The lease is read below before any step, so it has to arrive on its first row, and be false
    // when there is none.
    const statement_lease statement = reused_statement(coordinate_system_name_sql, coordinate_system);
    for (bool row = static_cast<bool>(statement); row; row = sqlite3_step(statement.get()) == SQLITE_ROW)
        name = column_text(statement.get(), 0);
    return name;
}

// Asks the database, where name_by_code looks only in the table held in memory. A fresh statement
// stands before its first row, so here the step comes before the read. The result is empty without
// a row.
std::string epsg_registry::crs_name(epsg_code crs)
{
    std::string name;
    const statement_handle statement(prepare(
        "SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=" +
        std::to_string(crs) + ";"));
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
        name = column_text(statement.get(), 0);
    return name;
}

std::string epsg_registry::name_by_code(epsg_code crs) const
{
    const auto it = crs_name_table_.find(crs);
    return it != crs_name_table_.end() ? it->second : std::string();
}

// The pair is ordered: the horizontal code is matched only against the horizontal part, the
// vertical one only against the vertical part. Gives 0 when no compound CRS joins the two. Should
// several do so, the last row read wins, and the query sets no order.
epsg_code epsg_registry::compound_crs_code(epsg_code horizontal, epsg_code vertical)
{
    epsg_code code = 0;
    const statement_handle statement(
        prepare("SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_kind='compound' "
                "AND cmpd_horizcrs_code=" +
                std::to_string(horizontal) + " AND cmpd_vertcrs_code=" + std::to_string(vertical) + ";"));
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
        code = code_column(statement.get(), 0);
    return code;
}

// Both outputs stay untouched on false. On true, parameters is added to and not cleared: entries
// from an earlier call remain unless the same name comes again. A PROJCS without any PARAMETER
// still gives true.
bool epsg_registry::projection_parameters_of_wkt(const wkt::wkt_object* tree, std::string& method_name,
                                                 std::map<std::string, double>& parameters)
{
    if (tree == nullptr)
        return false;
    const wkt::wkt_object* projcs = tree->find("PROJCS");
    if (projcs == nullptr)
        return false;
    const wkt::wkt_object* projection = tree->find("PROJECTION");
    if (projection == nullptr)
        return false;
    method_name = projection->name();
    // Only direct children of PROJCS count. PARAMETER["false_easting",500000] is stored as
    // parameters["false_easting"] = 500000.
    for (const wkt::wkt_object& child : projcs->children())
        if (child.keyword() == "PARAMETER")
            parameters[child.value(0)] = child.value_as_double(1);
    return true;
}

// The new name is found through the node's own EPSG code, not its old name, so a node without an
// AUTHORITY stays as it is. Run add_authority_codes first if the tree may lack codes.
bool epsg_registry::rename_to_epsg_name(wkt::wkt_object* tree, const std::string& keyword, std::string& old_name,
                                        std::string& new_name)
{
    if (tree == nullptr)
        return false;
    wkt::wkt_object* node = tree->find(keyword);
    if (node == nullptr)
        return false;
    const epsg_code code = epsg_authority_code(*node);
    const auto it = code != 0 ? crs_name_table_.find(code) : crs_name_table_.end();
    if (it == crs_name_table_.end())
        return false;
    old_name = node->name();
    new_name = it->second;
    return node->set_text_value(0, new_name);
}

// Renames one node for each of the four keywords and records old name to new name. The map can
// then go to rename_tree, which brings other uses of the old names into line. The result is true
// even when nothing was renamed; an empty map tells that.
bool epsg_registry::collect_epsg_names(wkt::wkt_object* tree, name_substitution_map& names)
{
    names.clear();
    for (const char* keyword : {"GEOGCS", "PROJCS", "COMPD_CS", "VERT_CS"}) {
        std::string old_name;
        std::string new_name;
        if (rename_to_epsg_name(tree, keyword, old_name, new_name))
            names[old_name] = new_name;
    }
    return true;
}

bool wkt::rename_node(wkt_object* node, const name_substitution_map& names)
{
    if (node == nullptr)
        return false;
    const auto named = names.find(node->name());
    if (named != names.end() && is_crs_object(*node))
        return node->set_text_value(0, named->second);
    // This parameter refers to a CRS by name in its second value, so it has to follow when that
    // name is replaced, or the reference would no longer match.
    if (node->is_keyword("PARAMETER") && node->name() == "model_datum_name") {
        const auto value = names.find(node->value(1));
        if (value != names.end())
            return node->set_text_value(1, value->second);
    }
    return false;
}

// The node comes before its children. True means only that there was a node, not that a name
// changed.
bool wkt::rename_tree(wkt_object* node, const name_substitution_map& names)
{
    if (node == nullptr)
        return false;
    rename_node(node, names);
    for (size_t i = 0; i < node->child_count(); ++i)
        rename_tree(node->child(i), names);
    return true;
}

bool epsg_registry::ensure_epsg_authority(wkt::wkt_object* node, epsg_code code)
{
    // A code already present is kept, even if it differs from the one passed in, and counts as
    // success. This also keeps a second call from adding a second AUTHORITY.
    if (node != nullptr && epsg_authority_code(*node) != 0)
        return true;
    if (node == nullptr || code == 0)
        return false;
    wkt::wkt_object authority;
    authority.set_keyword("AUTHORITY");
    authority.add_text_value("EPSG");
    authority.add_text_value(std::to_string(code));
    node->add_child(authority);
    return true;
}

bool epsg_registry::add_authority_code(wkt::wkt_object* tree, const std::string& keyword, epsg_code code)
{
    if (tree == nullptr || code == 0)
        return false;
    wkt::wkt_object* first = tree->find(keyword);
    if (first == nullptr)
        return false;
    if (!ensure_epsg_authority(first, code))
        return false;
    // The same CRS repeated elsewhere in the tree gets the code too.
    const std::string name = first->name();
    // Each direct child's subtree is asked for a node with the same keyword and name. It may well
    // be the first node again, which already has its code.
    for (size_t i = 0; i < tree->child_count(); ++i) {
        wkt::wkt_object* other = tree->child(i)->find_named(keyword, name);
        if (other != nullptr && other != first)
            ensure_epsg_authority(other, code);
    }
    return true;
}

// The four calls are independent: a code of 0 or a keyword absent from the tree skips that one and
// leaves the others to run, hence the constant result.
bool epsg_registry::add_authority_codes(wkt::wkt_object* tree, const epsg_crs_codes& codes)
{
    add_authority_code(tree, "GEOGCS", codes.geographic);
    add_authority_code(tree, "PROJCS", codes.projected);
    add_authority_code(tree, "COMPD_CS", codes.compound);
    add_authority_code(tree, "VERT_CS", codes.vertical);
    return true;
}

epsg_code epsg_registry::unit_code_of_common_name(const std::string& name)
{
    if (name == "meter" || name == "m" || name == "meters" || name == "metres")
        return 9001;
    if (name == "feet" || name == "ft" || name == "foot")
        return 9002;
    // This test is loose, for spellings such as "us-ft", which gives 9003. Plain "ft" and "foot"
    // have already returned 9002 above. Matching is case-sensitive throughout.
    if ((contains(name, "feet") || contains(name, "ft") || contains(name, "foot")) && contains(name, "us"))
        return 9003;
    if (name == "degrees" || name == "degs" || name == "deg")
        return 9102;
    if (contains(name, "grad"))
        return 9105;
    return 0;
}

// A factor alone is ambiguous: 1 fits both the metre (9001) and the radian (9101). The node
// decides: GEOGCS searches the codes between 9100 and 9200, anything else, null included, those
// between 9000 and 9100. Both bounds are excluded.
epsg_code epsg_registry::unit_code_by_factor(double factor, const wkt::wkt_object* node) const
{
    const bool angular = node != nullptr && node->is_keyword("GEOGCS");
    const epsg_code low = angular ? 9100 : 9000;
    const epsg_code high = angular ? 9200 : 9100;
    // The tolerance has to stay well below the gap between near units: the foot (0.3048) and the
    // US survey foot (about 0.3048006) differ by some 6e-7, so 1e-9 keeps them apart.
    for (const auto& [code, unit] : unit_table_)
        if (code > low && code < high && std::fabs(unit.factor() - factor) < 1e-9)
            return code;
    // Lengths coded above 9099 (the truncated Sears units of 3167), after
    // the common ones of the same factor.
    if (!angular)
        for (const auto& [code, unit] : unit_table_)
            if (code >= high && unit.kind() == unit_kind_length && std::fabs(unit.factor() - factor) < 1e-9)
                return code;
    return 0;
}

} // namespace Hvl::geo2
