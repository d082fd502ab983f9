// EPSG coordinate reference systems as one-line WKT1 texts of the library's
// dialect, assembled from the dataset's rows. The writers never stop at a
// missing piece: they append a fixed message to the caller's error text and
// leave the piece out or give empty text.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include "foundation/string_format.h"
#include "geo2/wkt/object_writer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <locale>
#include <vector>

namespace Hvl::geo2 {

namespace {

using epsg_detail::arc_second_code;
using epsg_detail::code_column;
using epsg_detail::degree_code;
using epsg_detail::metre_code;
using epsg_detail::ppm_code;
using epsg_detail::trimmed;
using epsg_detail::unit_factor;

// CRS and datum row columns (EPSG's v9 positions).
constexpr int crs_name_column = 1;
// SQLite counts columns from 0, and these positions have to match the column order of the rows
// that crs_row and datum_row give.
constexpr int crs_area_column = 2;
constexpr int crs_kind_column = 3;
constexpr int crs_cs_column = 4;
constexpr int crs_datum_column = 5;
constexpr int crs_base_column = 6;
constexpr int crs_conversion_column = 7;
constexpr int crs_horizontal_column = 8;
constexpr int crs_vertical_column = 9;
// Datum rows have a layout of their own: column 5 is the ellipsoid here but the datum in a CRS
// row, so the two sets must not be mixed.
constexpr int datum_name_column = 1;
constexpr int datum_ellipsoid_column = 5;
constexpr int datum_meridian_column = 6;
constexpr int datum_scope_column = 8;

// A null err is allowed and drops the message, so the writers need no test of their own.
void append(std::string* err, const char* message)
{
    if (err != nullptr)
        *err += message;
}

// Pieces between any of the separators, empty pieces dropped.
std::vector<std::string> words(const std::string& text, const char* separators)
{
    std::vector<std::string> out;
    std::string word;
    for (const char c : text) {
        // Each character of separators splits by itself: "north, east" with ", " gives two words,
        // and the empty piece between the comma and the space is dropped.
        if (std::strchr(separators, c) != nullptr) {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        out.push_back(word);
    return out;
}

std::vector<std::string> split_keep_empty(const std::string& text, char separator)
{
    // Starts with one piece, so empty text gives one empty piece and "a..b" gives three. axes_wkt
    // relies on the exact count of pieces.
    std::vector<std::string> out(1);
    for (const char c : text) {
        if (c == separator)
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

// The value brought from its unit into the unit 'to' of the same kind;
// unchanged when either has no factor.
double converted(const epsg_registry& registry, double value, epsg_code from, epsg_code to, int32_t kind)
{
    // Equal units return early, which keeps the value exact to the last bit and needs no factor.
    if (from == to)
        return value;
    const double source = unit_factor(registry, from, kind);
    const double target = unit_factor(registry, to, kind);
    // Factors are sizes in a common base: 25 with factors 0.001 and 1 becomes 0.025.
    return source != 0.0 && target != 0.0 ? value * source / target : value;
}

// In the underscore style, which other programs read, the parameters take
// the names those readers give the method: WKT1's polar stereographic of
// variant B states its standard parallel as the latitude of origin (PROJ
// reads a standard_parallel_1 there as a latitude of true scale of 0).
void name_parameters_for_other_readers(epsg_code method, parameter_map& parameters)
{
    // The reverse of the step for 9829 in normalise_projection_parameters, which turns the
    // latitude of origin back into the standard parallel. A change to one needs the other changed
    // too. A latitude of origin already in the map is overwritten.
    constexpr epsg_code polar_stereographic_b = 9829;
    if (method != polar_stereographic_b)
        return;
    const auto parallel = parameters.find("standard_parallel_1");
    if (parallel == parameters.end())
        return;
    parameters["latitude_of_origin"] = parallel->second;
    parameters.erase(parallel);
}

} // namespace

// The result depends on the registry's current identifier mode, which is why that mode is part of
// the key in crs_wkt.
std::string epsg_registry::styled_name(const std::string& prefix, const std::string& name) const
{
    return identifier_form(prefix, name, naming_prefixes_.identifier_mode);
}

std::string epsg_registry::crs_wkt(epsg_code code, bool with_towgs84, int naming, std::string* err)
{
    // Without an open dataset the text is built directly and not stored, so the cache holds only
    // texts made while a dataset was open.
    if (db_handle_ == nullptr)
        return crs_text_of_kind(code, with_towgs84, naming, err);
    const naming_prefix_set& p = naming_prefixes_;
    // The key has to name everything the text depends on: code, TOWGS84 flag, naming, style,
    // identifier mode and the five prefixes. A further setting that alters the text must be added
    // here, or a text made under the old setting would be returned.
    const std::string key = std::to_string(code) + (with_towgs84 ? "|t|" : "|f|") + std::to_string(naming) + "|" +
                            std::to_string(p.style) + "|" + std::to_string(p.identifier_mode) + "|" + p.geographic +
                            "|" + p.projected + "|" + p.vertical + "|" + p.compound + "|" + p.datum;
    auto it = crs_texts_.find(key);
    if (it == crs_texts_.end()) {
        crs_text entry;
        // The messages are kept with the text, so a call answered from the cache reports the same
        // missing pieces as the call that built it.
        entry.text = crs_text_of_kind(code, with_towgs84, naming, &entry.messages);
        it = crs_texts_.emplace(key, std::move(entry)).first;
    }
    if (err != nullptr)
        *err += it->second.messages;
    return it->second.text;
}

// Gives geocentric and geographic 3D systems as a single GEOGCS with axes, in place of the GEOCCS
// or compound text that crs_wkt writes for them. TOWGS84 is left out in every case.
std::string epsg_registry::transformation_end_crs_wkt(epsg_code code, int naming, std::string* err)
{
    {
        // The inner scope gives the row back before crs_wkt leases one of its own. An unknown code
        // leaves kind empty and falls through to crs_wkt, which reports it.
        const statement_lease row = crs_row(code);
        const std::string kind = row ? column_text(row.get(), crs_kind_column) : std::string();
        if (kind == "geocentric" || kind == "geographic 3D")
            return geographic_3d_crs_wkt(code, 0, false, row.get(), err);
    }
    return crs_wkt(code, false, naming, err);
}

std::string epsg_registry::crs_text_of_kind(epsg_code code, bool with_towgs84, int naming, std::string* err)
{
    // The lease must outlive the writer called below, as the writers read their columns from this
    // same row.
    const statement_lease row = crs_row(code);
    if (!row) {
        if (err != nullptr)
            *err += "EPSG code " + std::to_string(code) + " is not a coordinate reference system of the dataset. ";
        return std::string();
    }
    const std::string kind = column_text(row.get(), crs_kind_column);
    if (kind == "compound")
        return compound_crs_wkt(code, with_towgs84, naming, row.get(), err);
    // This writer takes no row but fetches its own, since compound_crs_wkt calls it with only a
    // code as well.
    if (kind == "vertical")
        return vertical_crs_wkt(code, err);
    if (kind == "projected")
        return projected_crs_wkt(code, with_towgs84, naming, row.get(), err);
    if (kind == "geographic 2D")
        return geographic_crs_wkt(code, 0, with_towgs84, naming, row.get(), err);
    // WKT1 has no ellipsoidal height in a GEOGCS: other programs take a third
    // AXIS of a GEOGCS in its angular unit, so the height is an ellipsoidal
    // VERT_CS beside the 2D GEOGCS, which every reader builds as the 3D CRS.
    if (kind == "geographic 3D")
        return geographic_3d_compound_wkt(code, with_towgs84, naming, row.get(), err);
    // X, Y, Z are no latitude and longitude: a geocentric CRS is never
    // written as a GEOGCS, which every reader would take for degrees.
    if (kind == "geocentric")
        return geocentric_crs_wkt(code, 0, with_towgs84, row.get(), err);
    if (err != nullptr)
        *err += "EPSG CRS " + std::to_string(code) + " is of the kind '" + kind + "', which has no WKT1 text. ";
    return std::string();
}

// Common body of the geographic, 3D and geocentric texts. Without a datum row only the name and
// the authority are written; geographic_3d_compound_wkt and geocentric_crs_wkt look for "DATUM["
// to notice this.
std::string epsg_registry::geodetic_crs_text(epsg_code code, epsg_code area, bool with_towgs84,
                                             const std::string& name, sqlite3_stmt* row, bool with_axes,
                                             epsg_code fixed_unit, epsg_code default_unit, std::string* err)
{
    std::string text = "GEOGCS[" + quoted(name) + ",";
    // The dataset's CRS in other angle representations ("Pointe Noire
    // (deg)", "WGS 84 (DMS)") name no datum: it is their source CRS's.
    epsg_code datum_code = code_column(row, crs_datum_column);
    if (datum_code == 0)
        datum_code = datum_code_of_crs(code);
    const statement_lease datum = datum_row(datum_code);
    if (datum) {
        const std::string datum_text = datum_wkt(datum_code, code, area, with_towgs84, datum.get(), err);
        epsg_code axes_unit = 0;
        // Called even when with_axes is false, because it also finds the unit in the coordinate
        // system's name; only the axis text is dropped then.
        const std::string axes = axes_wkt(coordinate_system_name(code_column(row, crs_cs_column)), axes_unit, err);
        text += datum_text + ",";
        datum_meridian meridian;
        if (prime_meridian_by_code(code_column(datum.get(), datum_meridian_column), std::string(), meridian))
            text += wkt_writer_->prime_meridian_to_text(meridian) + ",";
        else
            append(err, "No prime m found. ");
        if (with_axes)
            text += axes;
        // The caller's fixed unit goes first, then the unit of the axes, then the default. With
        // fixed_unit 0 and axes in grads the text states grads; the 3D writers fix degrees and so
        // override the axes.
        const epsg_code unit = fixed_unit != 0 ? fixed_unit : axes_unit != 0 ? axes_unit : default_unit;
        text += unit_wkt(unit, err) + ",";
    }
    // Each piece before this one brings its own trailing comma, so the authority can follow
    // directly.
    return text + authority_text(code) + "]";
}

// Finds the unit that geographic_crs_wkt writes for the same row: that of the axes, or else
// degrees. projected_crs_wkt converts its angles to it, so both must choose alike, or the angles
// would be read in the wrong unit.
epsg_code epsg_registry::geographic_unit_code(sqlite3_stmt* row)
{
    epsg_code unit = 0;
    std::string ignored;
    axes_wkt(coordinate_system_name(code_column(row, crs_cs_column)), unit, &ignored);
    return unit != 0 ? unit : degree_code;
}

epsg_code epsg_registry::axis_unit_of_coordinate_system(epsg_code coordinate_system)
{
    static constexpr const char sql[] =
        "SELECT DISTINCT uom_code FROM epsg_coordinateaxis WHERE coord_sys_code=?1;";
    const statement_lease statement = reused_statement(sql, coordinate_system);
    if (!statement)
        return 0;
    // The unit has to be read before the step, which moves off the row. A second distinct unit, as
    // with degrees beside a height in metres, makes the answer 0, since no single unit fits all
    // axes.
    const epsg_code unit = code_column(statement.get(), 0);
    return sqlite3_step(statement.get()) == SQLITE_ROW ? 0 : unit;
}

std::string epsg_registry::geographic_crs_wkt(epsg_code code, epsg_code area, bool with_towgs84, int naming,
                                              sqlite3_stmt* row, std::string* err)
{
    std::string name = column_text(row, crs_name_column);
    // Any other naming keeps the dataset's name unchanged, while projected, vertical and compound
    // names are styled under every naming.
    if (naming == 1)
        name = styled_name(naming_prefixes_.geographic, name);
    return geodetic_crs_text(code, area, with_towgs84, name, row, false, 0, degree_code, err);
}

std::string epsg_registry::geographic_3d_crs_wkt(epsg_code code, epsg_code area, bool with_towgs84,
                                                 sqlite3_stmt* row, std::string* err)
{
    const std::string name = styled_name(naming_prefixes_.geographic, column_text(row, crs_name_column));
    // Here the axes are written, and the unit is fixed to degrees whatever the coordinate system's
    // name states.
    return geodetic_crs_text(code, area, with_towgs84, name, row, true, degree_code, degree_code, err);
}

std::string epsg_registry::geographic_3d_compound_wkt(epsg_code code, bool with_towgs84, int naming,
                                                      sqlite3_stmt* row, std::string* err)
{
    const std::string name = column_text(row, crs_name_column);
    const std::string geographic_name = naming == 1 ? styled_name(naming_prefixes_.geographic, name) : name;
    std::string horizontal =
        geodetic_crs_text(code, 0, with_towgs84, geographic_name, row, false, degree_code, degree_code, err);
    // A horizontal part without a datum would leave a hollow compound, so the whole text is given
    // up.
    if (horizontal.find("DATUM[") == std::string::npos)
        return std::string();
    // The GEOGCS is the 2D CRS: its code is the 2D twin's, when there is one.
    const std::string own = authority_text(code);
    const epsg_code twin = base_geographic_crs(code, "geographic 3D");
    // The CRS's own authority is the last piece of the GEOGCS, hence the search from the end; the
    // same text further up would belong to another node.
    const size_t at = horizontal.rfind(own);
    if (twin != 0)
        horizontal.replace(at, own.size(), authority_text(twin));
    else
        horizontal.erase(at - 1, own.size() + 1);
    const epsg_code cs = code_column(row, crs_cs_column);
    // The third axis is the height. Its unit is asked for by axis order because
    // axis_unit_of_coordinate_system gives 0 when the axes differ in unit.
    const epsg_code height_unit = select_code("coord_sys_code", cs, "uom_code", "epsg_coordinateaxis", "coord_axis_order=3");
    const epsg_code unit = height_unit != 0 ? height_unit : metre_code;
    const auto known = unit_table_.find(unit);
    const std::string unit_name = known != unit_table_.end() ? known->second.name() : std::string("metre");
    const std::string vertical = "VERT_CS[" +
                                 quoted(styled_name(naming_prefixes_.vertical, "Ellipsoid (" + unit_name + ")")) +
                                 ",VERT_DATUM[\"Ellipsoid\",2002]," + unit_wkt(unit, err) +
                                 ",AXIS[\"Ellipsoidal height\",UP]]";
    // The 3D code goes on the compound as a whole, since the GEOGCS inside now has the 2D code or
    // none.
    return "COMPD_CS[" + quoted(styled_name(naming_prefixes_.compound, name)) + "," + horizontal + "," + vertical +
           "," + own + "]";
}

std::string epsg_registry::geocentric_crs_wkt(epsg_code code, epsg_code area, bool with_towgs84, sqlite3_stmt* row,
                                              std::string* err)
{
    const std::string name = styled_name(naming_prefixes_.geographic, column_text(row, crs_name_column));
    // WKT1's GEOCCS: the datum, prime meridian and unit of a GEOGCS, then
    // the three axes WKT1 gives every geocentric CRS (the dataset's axis
    // names are descriptions, not names).
    std::string text = geodetic_crs_text(code, area, with_towgs84, name, row, false, 0, metre_code, err);
    // Only the keyword at the start changes; "GEOGCS" at position 0 is certain, as
    // geodetic_crs_text begins with it.
    text.replace(0, std::strlen("GEOGCS"), "GEOCCS");
    if (text.find("DATUM[") != std::string::npos)
        text.insert(text.rfind(authority_text(code)),
                    "AXIS[\"Geocentric X\",OTHER],AXIS[\"Geocentric Y\",OTHER],AXIS[\"Geocentric Z\",NORTH],");
    return text;
}

// Writes the base GEOGCS first, then method, parameters and length unit, and the authority last. A
// missing base, a conversion without a method or a method without a projection name gives empty
// text plus a message, not a partial PROJCS.
std::string epsg_registry::projected_crs_wkt(epsg_code code, bool with_towgs84, int naming, sqlite3_stmt* row,
                                             std::string* err)
{
    const epsg_code base = code_column(row, crs_base_column);
    const epsg_code area = code_column(row, crs_area_column);
    const std::string name = styled_name(naming_prefixes_.projected, column_text(row, crs_name_column));
    const statement_lease base_row = crs_row(base);
    std::string text = "PROJCS[" + quoted(name) + ",";
    if (!base_row) {
        append(err, "Geographic system not found.");
        return std::string();
    }
    // The base is written with the projected CRS's area, so the search for its TOWGS84 shift is
    // made for the region where the projection is used.
    const std::string geographic = geographic_crs_wkt(base, area, with_towgs84, naming, base_row.get(), err);
    if (geographic.empty()) {
        append(err, "Error in Geographic system. ");
        return std::string();
    }
    text += geographic + ",";
    const epsg_code conversion = code_column(row, crs_conversion_column);
    const auto method_entry = conversion_method_table_.find(conversion);
    if (method_entry == conversion_method_table_.end()) {
        append(err, "projection conversion has no matching method. ");
        return std::string();
    }
    const epsg_code method = method_entry->second;
    // A method absent from the name table gets neither PROJECTION nor parameters; the text then
    // goes straight from the base to the authority.
    if (method_name_table_.count(method) != 0) {
        const std::string projection =
            naming == 1 ? underscore_projection_name(method) : projection_name(method);
        if (projection.empty()) {
            append(err, "projection not supported. ");
            return std::string();
        }
        text += "PROJECTION[" + quoted(projection) + "," + authority_text(method) + "],";
        // The angles in the unit the base GEOGCS is written in, which is
        // how the reader takes them; the lengths in the CRS's own unit, the
        // one its axes run in, which a conversion shared by CRS in other
        // units need not state (3366 in metres on 3407's Clarke's feet).
        parameter_map parameters =
            conversion_parameters(conversion, geographic_unit_code(base_row.get()),
                                  axis_unit_of_coordinate_system(code_column(row, crs_cs_column)));
        // The renaming has to come before the parameters are written and only touches this local
        // map.
        if (naming == 1)
            name_parameters_for_other_readers(method, parameters);
        // Also writes the UNIT of the PROJCS, from the map's "UNIT" entry, so the stated unit is
        // the one the lengths were converted to.
        text += parameters_wkt(parameters, err, true);
    }
    return text + authority_text(code) + "]";
}

// Takes a projected or a geographic 2D horizontal part; any other kind gives empty text and a
// message. A vertical part without text is left out together with its comma, and the rest is still
// returned.
std::string epsg_registry::compound_crs_wkt(epsg_code code, bool with_towgs84, int naming, sqlite3_stmt* row,
                                            std::string* err)
{
    const std::string name = styled_name(naming_prefixes_.compound, column_text(row, crs_name_column));
    const epsg_code horizontal = code_column(row, crs_horizontal_column);
    const epsg_code vertical = code_column(row, crs_vertical_column);
    const epsg_code area = code_column(row, crs_area_column);
    std::string text = "COMPD_CS[" + quoted(name) + ",";
    const statement_lease horizontal_row = crs_row(horizontal);
    if (!horizontal_row) {
        append(err, "Horizontal system not found.");
        return std::string();
    }
    const std::string kind = column_text(horizontal_row.get(), crs_kind_column);
    if (kind == "projected") {
        text += projected_crs_wkt(horizontal, with_towgs84, naming, horizontal_row.get(), err);
    } else if (kind == "geographic 2D") {
        // A geographic part gets the compound's area for its shift, whereas projected_crs_wkt
        // reads the area from its own row.
        text += geographic_crs_wkt(horizontal, area, with_towgs84, naming, horizontal_row.get(), err);
    } else {
        append(err, "No horizontal system added - may be an unsupported 3D CRS.");
        return std::string();
    }
    const std::string vertical_text = vertical_crs_wkt(vertical, err);
    if (!vertical_text.empty())
        text += "," + vertical_text;
    return text + "," + authority_text(code) + "]";
}

std::string epsg_registry::vertical_crs_wkt(epsg_code code, std::string* err)
{
    const statement_lease row = crs_row(code);
    if (!row) {
        append(err, "Vertical system not found.");
        return std::string();
    }
    const std::string name = styled_name(naming_prefixes_.vertical, column_text(row.get(), crs_name_column));
    const epsg_code datum = code_column(row.get(), crs_datum_column);
    const epsg_code coordinate_system = code_column(row.get(), crs_cs_column);
    // Both are needed for a VERT_CS. The empty text makes compound_crs_wkt leave the vertical part
    // out.
    if (datum == 0 || coordinate_system == 0)
        return std::string();
    std::string text = "VERT_CS[" + quoted(name) + ",";
    const std::string datum_text = vertical_datum_wkt(datum, err);
    if (!datum_text.empty())
        text += datum_text + ",";
    epsg_code unit = 0;
    // Writes the axes and sets unit in the same call, so the fallbacks for the unit have to come
    // after it.
    text += axes_wkt(coordinate_system_name(coordinate_system), unit, err);
    // The name's abbreviation is not always a unit name (ft(Br36)): the
    // axis rows know the unit.
    if (unit == 0)
        unit = axis_unit_of_coordinate_system(coordinate_system);
    text += unit_wkt(unit != 0 ? unit : metre_code, err) + ",";
    return text + authority_text(code) + "]";
}

std::string epsg_registry::vertical_datum_wkt(epsg_code datum, std::string* /*err*/)
{
    const statement_lease row = datum_row(datum);
    if (!row)
        return std::string();
    const std::string name = styled_name(naming_prefixes_.vertical, column_text(row.get(), datum_name_column));
    const std::string scope = column_text(row.get(), datum_scope_column);
    // Compares the first 11 characters, the length of "Hydrography", with case. A scope that is
    // shorter or begins otherwise gives 2005.
    const char* type = scope.compare(0, 11, "Hydrography") == 0 ? "2006" : "2005";
    return "VERT_DATUM[" + quoted(name) + "," + type + "," + authority_text(datum) + "]";
}

// The area serves only the search for the shift. A missing shift or ellipsoid is left out with a
// message, and the DATUM is still closed with its authority.
std::string epsg_registry::datum_wkt(epsg_code datum, epsg_code crs, epsg_code area, bool with_towgs84,
                                     sqlite3_stmt* row, std::string* err)
{
    std::string text = "DATUM[" + quoted(styled_name(naming_prefixes_.datum, column_text(row, datum_name_column))) + ",";
    if (with_towgs84) {
        // A CRS on another prime meridian takes the shift of its Greenwich twin.
        const auto twin = rotation_target_table_.find(crs);
        // The twin is used for the search alone; the DATUM keeps the name and code of the CRS's
        // own datum.
        const std::string towgs84 = towgs84_wkt(twin != rotation_target_table_.end() ? twin->second : crs, area, err);
        if (!towgs84.empty())
            text += towgs84 + ",";
    }
    datum_ellipsoid ellipsoid;
    if (ellipsoid_by_code(code_column(row, datum_ellipsoid_column), std::string(), ellipsoid))
        text += wkt_writer_->ellipsoid_to_text(ellipsoid) + ",";
    else
        append(err, "No spheroid found. ");
    return text + authority_text(datum) + "]";
}

// Fills the seven values in TOWGS84 order: three shifts, three rotations, scale. Parameters the
// transformation does not have stay 0, so one with shifts alone gives four zeros at the end. False
// means that the query could not be prepared.
bool epsg_registry::towgs84_values(epsg_code transformation, double values[7])
{
    static constexpr const char sql[] = "SELECT coord_op_method_code,parameter_code,parameter_value,uom_code "
                                        "FROM epsg_coordoperationparamvalue WHERE coord_op_code=?1;";
    const statement_lease statement = reused_statement(sql, transformation);
    if (statement.get() == nullptr)
        return false;
    // Metres, arc-seconds (position vector) and parts per million,
    // whatever units the dataset keeps them in.
    std::fill(values, values + 7, 0.0);
    for (bool row = static_cast<bool>(statement); row; row = sqlite3_step(statement.get()) == SQLITE_ROW) {
        const epsg_code method = code_column(statement.get(), 0);
        const epsg_code parameter = code_column(statement.get(), 1);
        const double value = sqlite3_column_double(statement.get(), 2);
        const epsg_code uom = code_column(statement.get(), 3);
        // The codes run in the same order as the array: 8605 goes to index 0, 8609 to index 4 and
        // 8611 to index 6.
        if (parameter >= 8605 && parameter <= 8607) {
            values[parameter - 8605] = converted(*this, value, uom, metre_code, unit_kind_length);
        } else if (parameter >= 8608 && parameter <= 8610) {
            const double seconds = converted(*this, value, uom, arc_second_code, unit_kind_angle);
            // Method 9607 is the coordinate frame rotation, whose angles have the opposite sign to
            // the position vector's: a rotation of 0.5 is stored as -0.5.
            values[parameter - 8605] = method == 9607 ? -seconds : seconds;
        } else if (parameter == 8611) {
            values[6] = converted(*this, value, uom, ppm_code, unit_kind_scale);
        }
    }
    return true;
}

std::string epsg_registry::towgs84_wkt(epsg_code crs, epsg_code area, std::string* err)
{
    std::string text;
    std::string version;
    // The target is always WGS 84 (4326), the system TOWGS84 refers to; a result of 0 means no
    // transformation was found.
    const epsg_code t = find_transformation(crs, 4326, area, 2, version);
    double values[7] = {};
    if (t != 0 && towgs84_values(t, values)) {
        // Every digit the writer's number rules keep: six significant
        // digits lose millimetres on shifts of a kilometre.
        text = "TOWGS84[";
        for (size_t i = 0; i < 7; ++i)
            text.append(i == 0 ? "" : ",").append(wkt_writer_->format_number(values[i], -1));
        text += "]";
    }
    // Covers both a missing transformation and one whose values could not be read. datum_wkt then
    // writes no TOWGS84 at all, since seven zeros would claim that the datum equals WGS 84.
    if (text.empty())
        append(err, "No TOWGS84 found. ");
    return text;
}

// Gives the UNIT node without a comma, which the callers add themselves. An unknown code gives
// empty text and a message.
std::string epsg_registry::unit_wkt(epsg_code unit, std::string* err)
{
    const auto it = unit_table_.find(unit);
    if (it == unit_table_.end()) {
        append(err, "Could not find units code. ");
        return std::string();
    }
    const unit_of_measure copy = it->second;
    return wkt_writer_->unit_to_text(copy);
}

// Reads axes and unit from the descriptive name of a coordinate system. "Ellipsoidal 2D CS. Axes:
// latitude, longitude. Orientations: north, east. UoM: degree" gives
// AXIS["latitude",NORTH],AXIS["longitude",EAST], and the code of the degree. The unit is 0 when
// the name states none that is known.
std::string epsg_registry::axes_wkt(const std::string& coordinate_system_name, epsg_code& unit, std::string*)
{
    unit = 0;
    std::vector<std::string> names;
    std::vector<std::string> orientations;
    for (const std::string& part : split_keep_empty(coordinate_system_name, '.')) {
        // Only parts of the form "key: value" count; a leading title without a colon gives one
        // piece and is skipped.
        const std::vector<std::string> pieces = split_keep_empty(part, ':');
        if (pieces.size() != 2)
            continue;
        const std::string key = trimmed(pieces[0]);
        std::string value = trimmed(pieces[1]);
        if (key == "Axes" || key == "Axis") {
            // Abbreviations in brackets after the names are cut off: "easting, northing (E,N)"
            // leaves two names, so they still pair up with two orientations.
            const size_t bracket = value.find('(');
            if (bracket != std::string::npos)
                value = trimmed(value.substr(0, bracket));
            names = words(value, ", ");
        } else if (key == "Orientation" || key == "Orientations") {
            orientations = words(value, ", ");
        } else if (key == "UoM") {
            for (char& c : value)
                c = std::tolower(c, std::locale::classic());
            unit = unit_code_of_common_name(value);
            if (unit == 0 && !value.empty()) {
                // A plural is tried again without its last letter, so "grads" is looked up as
                // "grad". The lookup of common names comes first and sees the word whole.
                if (value.back() == 's')
                    value.pop_back();
                unit = code_by_name(unit_codes_, value);
            }
        }
    }
    std::string text;
    // Names and orientations pair by position, and the loop ends with the shorter list: a name
    // without an orientation gives no AXIS.
    for (size_t i = 0; i < names.size() && i < orientations.size(); ++i) {
        std::string direction = orientations[i];
        for (char& c : direction)
            c = std::toupper(c, std::locale::classic());
        text += "AXIS[" + quoted(names[i]) + "," + direction + "],";
    }
    return text;
}

// Each node ends in a comma, ready for the next piece of the PROJCS. The "UNIT" entry is held back
// and written after the parameters as a UNIT node, if with_unit asks for it.
std::string epsg_registry::parameters_wkt(const parameter_map& parameters, std::string* err, bool with_unit)
{
    if (parameters.empty()) {
        append(err, "No parameters. ");
        return std::string();
    }
    std::string text;
    for (const auto& [name, value] : parameters) {
        if (name == "UNIT")
            continue;
        // The map holds only numbers, so a parameter that names a file is written with quoted text
        // in place of its number.
        if (name.find("file") != std::string::npos)
            text += "PARAMETER[" + quoted(name) + "," + quoted_format(std::string()) + "],";
        else
            text += "PARAMETER[" + quoted(name) + "," + wkt_writer_->format_number(value, -1) + "],";
    }
    const auto unit = parameters.find("UNIT");
    if (with_unit && unit != parameters.end()) {
        const epsg_code code = static_cast<epsg_code>(unit->second);
        // A code outside the unit table is skipped here, before unit_wkt could add its message to
        // err.
        if (unit_table_.count(code) != 0)
            text += unit_wkt(code, err) + ",";
    }
    return text;
}

} // namespace Hvl::geo2
