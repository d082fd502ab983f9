// The tables the EPSG registry reads once when the dataset opens, and the
// look-ups by code and by name on them: units, ellipsoids, prime
// meridians, datum, CRS, method and parameter names.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include "foundation/dms_angle.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace Hvl::geo2 {

namespace {

using epsg_detail::code_column;

// Factors whose divisor is not above this count as absent (the 11
// sexagesimal units have none).
constexpr double factor_divisor_zero = 1.5696105811844188e-11;

int32_t unit_kind_of(const std::string& type)
{
    if (type == "length")
        return unit_kind_length;
    if (type == "angle")
        return unit_kind_angle;
    if (type == "scale")
        return unit_kind_scale;
    if (type == "time")
        return unit_kind_time;
    return unit_kind_none;
}

authority epsg_authority(epsg_code code) { return authority("EPSG", static_cast<int32_t>(code)); }

// Code 0 asks for the entry of the name's identifier form.
template <typename Entry>
bool entry_by_code_or_name(const std::map<epsg_code, Entry>& table, const epsg_name_table& codes, epsg_code code,
                           const std::string& name, Entry& out)
{
    if (code == 0) {
        const auto named = codes.find(epsg_registry::identifier_form(std::string(), name, 2));
        code = named != codes.end() ? named->second : 0;
        if (code == 0)
            return false;
    }
    const auto it = table.find(code);
    if (it == table.end())
        return false;
    out = it->second;
    return true;
}

// The loaded units the condition selects, in the order of their identifier names.
bool unit_codes_where(epsg_registry& registry, const char* condition, std::vector<epsg_code>& codes)
{
    epsg_name_table names;
    if (!registry.select_name_codes(names, "uom_code", "unit_of_meas_name", "epsg_unitofmeasure", condition))
        return false;
    codes.clear();
    for (const auto& [name, code] : names)
        if (registry.unit_table().count(code) != 0)
            codes.push_back(code);
    return true;
}

} // namespace

void epsg_registry::load_units()
{
    if (db_handle_ == nullptr)
        return;
    sqlite3_stmt* statement = prepare("SELECT uom_code,unit_of_meas_name,unit_of_meas_type,target_uom_code,"
                                      "factor_b,factor_c FROM epsg_unitofmeasure;");
    if (statement == nullptr)
        return;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code code = code_column(statement, 0);
        if (code == 0)
            continue;
        const double factor_b = sqlite3_column_double(statement, 4);
        const double factor_c = sqlite3_column_double(statement, 5);
        const double factor = std::fabs(factor_c) > factor_divisor_zero ? factor_b / factor_c : 1.0;
        const std::string name = column_text(statement, 1);
        unit_of_measure& unit = unit_table_[code];
        unit.set_name(name);
        unit.set_alias(std::string());
        unit.set_authority(epsg_authority(code));
        unit.set_factor(factor);
        // The kind lets the unit comparisons tell a metre from a radian.
        unit.set_kind(unit_kind_of(column_text(statement, 2)));
        unit_codes_[name] = code;
    }
    sqlite3_finalize(statement);
}

void epsg_registry::load_vertical_datum_names()
{
    select_name_codes(vertical_datum_codes_, "datum_code", "datum_name", "epsg_datum", "datum_type='vertical'");
}

void epsg_registry::load_geodetic_datum_names()
{
    select_name_codes(geodetic_datum_codes_, "datum_code", "datum_name", "epsg_datum", "datum_type='geodetic'");
}

void epsg_registry::load_crs_list()
{
    if (db_handle_ == nullptr)
        return;
    crs_name_table_[0] = std::string();
    sqlite3_stmt* statement =
        prepare("SELECT coord_ref_sys_code,coord_ref_sys_name,coord_ref_sys_kind FROM epsg_coordinatereferencesystem;");
    if (statement == nullptr)
        return;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code code = code_column(statement, 0);
        std::string name = column_text(statement, 1);
        const std::string kind = column_text(statement, 2);
        crs_name_table_[code] = name;
        if (!make_identifier_name(std::string(), name, 2))
            continue;
        if (kind == "geographic 2D") {
            geographic_crs_codes_[name] = code;
            geographic_crs_set_.insert(code);
        } else if (kind == "geographic 3D") {
            geographic_crs_set_.insert(code);
        } else if (kind == "geocentric") {
            static constexpr const char suffix[] = "_geocentric";
            for (std::size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at))
                name.erase(at, sizeof(suffix) - 1);
            geocentric_crs_codes_[name] = code;
            geocentric_crs_set_.insert(code);
        } else if (kind == "projected") {
            projected_crs_codes_[name] = code;
            projected_crs_set_.insert(code);
        } else if (kind == "vertical") {
            vertical_crs_codes_[name] = code;
            vertical_crs_set_.insert(code);
        } else if (kind == "compound") {
            compound_crs_codes_[name] = code;
            compound_crs_set_.insert(code);
        }
    }
    sqlite3_finalize(statement);
}

void epsg_registry::load_rotation_pairs()
{
    if (db_handle_ == nullptr)
        return;
    // Only a change of prime meridian makes the two CRS twins: a rotation
    // between two datums on one meridian (Tokyo 1892 to Korean 1985) is a
    // datum shift of its own, and so is a rotation of some accuracy (MGI
    // (Ferro) to MGI 1901, 1 m, beside the exact MGI (Ferro) to MGI). A
    // deprecated rotation stands only where no other does.
    sqlite3_stmt* statement = prepare(
        "SELECT O.source_crs_code,O.target_crs_code,O.coord_op_accuracy,O.deprecated FROM epsg_coordoperation O "
        "LEFT JOIN epsg_coordinatereferencesystem S ON S.coord_ref_sys_code=O.source_crs_code "
        "LEFT JOIN epsg_coordinatereferencesystem T ON T.coord_ref_sys_code=O.target_crs_code "
        "LEFT JOIN epsg_datum A ON A.datum_code=S.datum_code LEFT JOIN epsg_datum B ON B.datum_code=T.datum_code "
        "WHERE O.coord_op_method_code=9601 AND "
        "NOT (A.prime_meridian_code IS NOT NULL AND A.prime_meridian_code=B.prime_meridian_code);");
    if (statement == nullptr)
        return;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code source = code_column(statement, 0);
        const epsg_code target = code_column(statement, 1);
        if (target == 0 || sqlite3_column_double(statement, 2) > 0.0)
            continue;
        const bool deprecated = sqlite3_column_int(statement, 3) != 0;
        if (!deprecated || rotation_target_table_.count(source) == 0)
            rotation_target_table_[source] = target;
        if (!deprecated || rotation_source_table_.count(target) == 0)
            rotation_source_table_[target] = source;
    }
    sqlite3_finalize(statement);
}

bool epsg_registry::load_conversions_and_methods()
{
    if (sqlite3_stmt* statement = prepare("SELECT coord_op_code,area_of_use_code,coord_op_method_code FROM "
                                          "epsg_coordoperation WHERE coord_op_type='conversion';")) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const epsg_code code = code_column(statement, 0);
            if (code != 0)
                conversion_method_table_[code] = code_column(statement, 2);
        }
        sqlite3_finalize(statement);
    }
    if (sqlite3_stmt* statement =
            prepare("SELECT coord_op_method_code,coord_op_method_name FROM epsg_coordoperationmethod;")) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const epsg_code code = code_column(statement, 0);
            if (code == 0)
                continue;
            std::string name = column_text(statement, 1);
            method_name_table_[code] = name;
            make_identifier_name(std::string(), name, 2);
            method_codes_[name] = code;
        }
        sqlite3_finalize(statement);
    }
    return true;
}

bool epsg_registry::load_parameters()
{
    sqlite3_stmt* statement = prepare("SELECT parameter_code,parameter_name FROM epsg_coordoperationparam");
    if (statement == nullptr)
        return true;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code code = code_column(statement, 0);
        if (code == 0)
            continue;
        std::string name = column_text(statement, 1);
        parameter_name_table_[code] = name;
        make_identifier_name(std::string(), name, 4);
        parameter_identifier_table_[code] = name;
    }
    sqlite3_finalize(statement);
    return true;
}

void epsg_registry::load_ellipsoids_and_meridians()
{
    if (db_handle_ == nullptr)
        return;
    // Read by position: code, name, semi-major axis, axis unit, inverse
    // flattening, semi-minor axis (EPSG's v9 column order).
    if (sqlite3_stmt* statement = prepare("SELECT * FROM epsg_ellipsoid;")) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const epsg_code code = code_column(statement, 0);
            if (code == 0)
                continue;
            const std::string name = column_text(statement, 1);
            unit_of_measure unit;
            if (!unit_by_code(code_column(statement, 3), unit))
                continue;
            const double inverse_flattening = sqlite3_column_double(statement, 4);
            const double a = sqlite3_column_double(statement, 2) * unit.factor();
            const double b = sqlite3_column_double(statement, 5) * unit.factor();
            datum_ellipsoid entry = inverse_flattening == 0.0
                                        ? datum_ellipsoid(name, ellipsoid::from_semi_axes(a, b))
                                        : datum_ellipsoid(name, a, inverse_flattening);
            entry.set_authority(epsg_authority(code));
            ellipsoid_table_.insert_or_assign(code, entry);
            ellipsoid_codes_[identifier_form(std::string(), name, 2)] = code;
        }
        sqlite3_finalize(statement);
    }
    if (sqlite3_stmt* statement = prepare("SELECT prime_meridian_code,prime_meridian_name,greenwich_longitude,"
                                          "uom_code FROM epsg_primemeridian;")) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const epsg_code code = code_column(statement, 0);
            if (code == 0)
                continue;
            std::string name = column_text(statement, 1);
            double longitude = sqlite3_column_double(statement, 2);
            const epsg_code unit = code_column(statement, 3);
            if (unit == 9105) // grad
                longitude *= 0.9;
            else if (unit == 9110) // packed DDD.MMSSsss, nudged above its last digit
                longitude = Hvl::packed_dms_to_degrees(longitude + longitude * 5e-16);
            make_identifier_name(std::string(), name, 0);
            datum_meridian entry(name, longitude / 57.29577951308232);
            entry.set_authority(epsg_authority(code));
            prime_meridian_table_.insert_or_assign(code, entry);
            prime_meridian_codes_[identifier_form(std::string(), name, 2)] = code;
        }
        sqlite3_finalize(statement);
    }
}

bool epsg_registry::unit_by_code(epsg_code code, unit_of_measure& unit) const
{
    const auto it = unit_table_.find(code);
    if (it == unit_table_.end()) {
        unit.set_authority(authority("EPSG", 0));
        return false;
    }
    if (&unit != &it->second)
        unit.assign(it->second);
    return true;
}

bool epsg_registry::ellipsoid_by_code(epsg_code code, const std::string& name, datum_ellipsoid& out) const
{
    return entry_by_code_or_name(ellipsoid_table_, ellipsoid_codes_, code, name, out);
}

bool epsg_registry::prime_meridian_by_code(epsg_code code, const std::string& name, datum_meridian& out) const
{
    return entry_by_code_or_name(prime_meridian_table_, prime_meridian_codes_, code, name, out);
}

bool epsg_registry::angular_unit_codes(std::vector<epsg_code>& codes)
{
    return unit_codes_where(*this, "target_uom_code=9101 AND uom_code>9100 AND uom_code<9107", codes);
}

bool epsg_registry::linear_unit_codes(std::vector<epsg_code>& codes)
{
    return unit_codes_where(*this, "target_uom_code=9001 AND uom_code>9000 AND uom_code<9100", codes);
}

epsg_code epsg_registry::code_by_name(const epsg_name_table& table, std::string name) const
{
    if (name.empty() || db_handle_ == nullptr)
        return 0;
    // The other catalogue formats' prefixes: "HD_", "HG_", "HP_", then "D_", then "GCS_".
    if (name.size() > 3 && name[0] == 'H' && name[2] == '_')
        name.erase(0, 3);
    if (name.size() > 2 && name.compare(0, 2, "D_") == 0)
        name.erase(0, 2);
    if (name.size() > 4 && name.compare(0, 4, "GCS_") == 0)
        name.erase(0, 4);
    make_identifier_name(std::string(), name, 2);
    const auto it = table.find(name);
    return it != table.end() ? it->second : 0;
}

void epsg_registry::add_spaceless_names(epsg_name_table& table)
{
    epsg_name_table spaceless;
    for (const auto& [name, code] : table) {
        if (name.find(' ') == std::string::npos)
            continue;
        std::string key;
        for (const char c : name)
            if (c != ' ')
                key.push_back(c);
        spaceless[key] = code;
    }
    table.insert(spaceless.begin(), spaceless.end());
}

} // namespace Hvl::geo2
