// The EPSG registry: one read-only connection to the EPSG geodetic dataset
// ("EPSGGeodeticDataset.db", EPSG's v9 table model) and the small code lists
// copied out of it when it opens (units, ellipsoids, prime meridians, datum,
// CRS, method and parameter names), so that names and codes resolve without
// SQL; everything larger is asked of the dataset one statement at a time.
//
// Failures never throw: an SQLite failure is recorded in last_error() as the
// result-code name ("SQLITE_CANTOPEN", optionally " : " and details) and the
// operation gives its empty result (false, 0, empty text or list).
//
// SQL texts are built only from this library's own constant column, table
// and condition texts and from codes written in decimal; the one outside
// text (an area name) is bound as a statement parameter. The connection also
// carries an authorizer that lets statements read and nothing else.
//
// The registry takes no lock: callers that share one instance between
// threads serialise their calls (the area table fills on first use, and
// the CRS writers keep their texts and prepared statements).
#pragma once

#include "geo2/objects/area_of_use.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/objects/unit_of_measure.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Hvl::geo2 {

namespace wkt {
class object_writer;
class wkt_object;
}

class epsg_registry;
class map_projection;

// A transformation accuracy in the "%g" form.
std::string format_accuracy(double value);

using epsg_code = int64_t;
using epsg_code_set = std::set<epsg_code>;
using epsg_name_table = std::map<std::string, epsg_code>;

// Process-wide transformation method code sets, built once on first use.
const epsg_code_set& geographic_2d_method_codes();
const epsg_code_set& molodensky_method_codes();
const epsg_code_set& grid_method_codes();
const epsg_code_set& helmert_method_codes();
// geographic 2D and Molodensky sets (19 codes).
const epsg_code_set& parametric_method_codes();
// parametric and grid sets (22 codes).
const epsg_code_set& accepted_method_codes();

// The identifier form of a name: every byte other than an ASCII letter,
// digit or '+' becomes '_', runs of '_' collapse, trailing '_' go; mode 1
// upper case, 2 lower case, 4 title case (words of up to three bytes in
// capitals), any other mode keeps the case; then the prefix goes in front.
// False, and nothing changed, for an empty name.
bool make_identifier_name(const std::string& prefix, std::string& name, int mode);

// The area code of the caller's own area of interest.
inline constexpr epsg_code user_defined_area_code = 100000;

// The EPSG codes identification finds for a WKT definition; 0 and false
// mean not identified.
struct epsg_crs_codes {
    epsg_code geographic = 0;
    epsg_code projected = 0;
    epsg_code compound = 0;
    epsg_code vertical = 0;
    epsg_code geodetic_datum = 0;
    epsg_code projection_method = 0;
    epsg_code horizontal_unit = 0;
    epsg_code vertical_datum = 0;
    epsg_code vertical_unit = 0;
    epsg_code area_of_use = 0;
    epsg_code geocentric = 0;
    bool vertical_identified = false;
    bool horizontal_identified = false;
    bool valid = false;
    bool fitted = false;
};

// WKT parameter name -> value; "UNIT" holds the EPSG code of the linear unit.
using parameter_map = std::map<std::string, double>;
// Old name -> new name.
using name_substitution_map = std::map<std::string, std::string>;

// Finalises the statement it holds.
struct statement_finaliser {
    void operator()(sqlite3_stmt* statement) const;
};
using statement_handle = std::unique_ptr<sqlite3_stmt, statement_finaliser>;

namespace wkt_naming {
// 0 plain names, 1 the "H?_" prefixes of Hollowmire files, 2 "GCS_"/"D_"
// with title-case words; any other style changes only the style integer.
void set_style(epsg_registry& registry, int style);
} // namespace wkt_naming

// ---- identification of a WKT CRS: free functions ----
// True when the method is not one of the grid methods.
bool is_non_grid_method(epsg_code method);
namespace wkt {
// The node's AUTHORITY["EPSG",...] code; 0 for a null node or none.
epsg_code authority_code(const wkt_object* node);
// The upper-cased direction of the first AXIS at or below the node, or "".
std::string axis_direction_of(const wkt_object* node);
} // namespace wkt

namespace wkt {
// A CRS node of one of the map's old names takes the new name, and so does
// the value of a "model_datum_name" PARAMETER.
bool rename_node(wkt_object* node, const name_substitution_map& names);
// rename_node on the node and its whole subtree, parents first.
bool rename_tree(wkt_object* node, const name_substitution_map& names);
} // namespace wkt

class epsg_registry {
public:
    using area_table_type = std::map<epsg_code, degree_area>;

    // Opens the dataset read-only and loads the tables; a missing or
    // unreadable dataset leaves an unloaded registry whose last_error says
    // why. An empty path opens nothing.
    explicit epsg_registry(std::string dataset_path);
    ~epsg_registry();
    epsg_registry(const epsg_registry&) = delete;
    epsg_registry& operator=(const epsg_registry&) = delete;

    // ---- dataset and query layer -----------------------------------------
    void load();
    bool open();
    // The SQLite result of closing, 0 when nothing was open.
    int close();
    bool is_open() const { return db_handle_ != nullptr; }
    sqlite3* connection() const { return db_handle_; }
    bool is_loaded() const { return loaded_; }
    const std::string& dataset_path() const { return dataset_path_; }
    // A new dataset path for a registry that is not loaded (one made before
    // the dataset was found); closes what is open. A loaded registry keeps
    // its path: false.
    bool set_dataset_path(std::string path);
    const std::string& last_error() const { return last_error_; }
    // The first table the registry reads that the open dataset lacks or
    // holds no row in; empty when every one is there (the reason is in
    // last_error when the table cannot be read).
    std::string missing_table();
    // One read transaction over the statements run while it lives (below).
    class read_scope;

    // "SELECT result FROM table WHERE key=code[ AND extra];": the one row's
    // column 0; 0 (empty text) for code 0 (no statement), no row or several.
    // Column, table and condition texts must be the caller's own literals.
    epsg_code select_code(const std::string& key_column, epsg_code code, const std::string& result_column,
                          const std::string& table, const std::string& extra_condition);
    std::string select_text(const std::string& key_column, epsg_code code, const std::string& result_column,
                            const std::string& table, const std::string& extra_condition);
    // Every row's column 0 in row order; code 0 is asked too.
    std::vector<epsg_code> select_codes(const std::string& key_column, epsg_code code,
                                        const std::string& result_column, const std::string& table,
                                        const std::string& extra_condition);
    // Fills the table with identifier name (mode 2) -> code of every row, a
    // later row replacing an earlier one; false without a connection (not
    // recorded) or when the statement cannot be prepared.
    bool select_name_codes(epsg_name_table& table, const std::string& code_column, const std::string& name_column,
                           const std::string& table_name, const std::string& condition);

    // last_error = name of the result, then " : " message (released with
    // sqlite3_free) when given, then " : " context when not empty.
    void report_error(int result, char* message, const std::string& context);
    static std::string result_code_name(int result);
    // The column's text; SQL NULL gives the empty text.
    static std::string column_text(sqlite3_stmt* statement, int column);
    static std::string identifier_form(const std::string& prefix, const std::string& text, int mode);

    // Rebuilds the dataset file from a schema script and a data script. The
    // new file is built beside the dataset and renamed over it only when both
    // scripts ran without error; otherwise the old file stays as it was. The
    // registry's connection is closed first and stays closed.
    bool run_sql_scripts(const std::string& first_script, const std::string& second_script);
    // One script on the connection: 0 when at least one statement ran and all
    // succeeded; 1 for an unreadable file ("FILE_ERROR") or no complete
    // statement; else the code of the first failing statement.
    int run_sql_script(sqlite3* connection, const char* script_file);

    // ---- load-time tables --------------------------------------------------
    void load_units();
    void load_vertical_datum_names();
    void load_geodetic_datum_names();
    void load_crs_list();
    void load_rotation_pairs();
    bool load_conversions_and_methods();
    bool load_parameters();
    void load_ellipsoids_and_meridians();
    void build_datum_alias_table();

    // ---- names to codes ------------------------------------------------------
    // Strips "H?_", "D_", "GCS_" in that order, then looks the identifier form
    // (mode 2) up; 0 for an empty name, a closed dataset or no entry.
    epsg_code code_by_name(const epsg_name_table& table, std::string name) const;
    // Adds each key with its spaces removed; existing keys keep their codes.
    static void add_spaceless_names(epsg_name_table& table);

    // ---- units, ellipsoids, prime meridians -------------------------------------
    bool unit_by_code(epsg_code code, unit_of_measure& unit) const;
    bool ellipsoid_by_code(epsg_code code, const std::string& name, datum_ellipsoid& out) const;
    bool prime_meridian_by_code(epsg_code code, const std::string& name, datum_meridian& out) const;
    bool angular_unit_codes(std::vector<epsg_code>& codes);
    bool linear_unit_codes(std::vector<epsg_code>& codes);

    // ---- areas of use ---------------------------------------------------------
    void load_all_areas();
    bool load_area(epsg_code code, degree_area& out);
    bool area_by_name(const std::string& name, degree_area& out);
    bool area_contains(const std::string& name, degree_area& out, double longitude, double latitude);
    // The part of the first area inside the second, 0.0 to 1.0; 1.0 when a
    // code is 0. An area of interest of zero size (a position or a line)
    // gives 1.0 when the second area contains it, else 0.0.
    double area_overlap_ratio(epsg_code first, epsg_code second);
    void set_user_defined_area(double west, double east, double south, double north);
    bool area_centre(epsg_code code, double& longitude, double& latitude);

    // ---- dataset facts ------------------------------------------------------------
    double dataset_version(std::string& text);
    epsg_code crs_area_code(epsg_code crs);
    std::string crs_kind(epsg_code crs);
    bool is_geographic_crs_code(epsg_code crs) const { return geographic_crs_set_.count(crs) != 0; }
    bool is_projected_crs_code(epsg_code crs) const { return projected_crs_set_.count(crs) != 0; }
    epsg_code realization_epoch(epsg_code datum);
    epsg_code vertical_crs_code_by_direction(epsg_code datum, epsg_code unit, bool up);
    bool method_parameter_codes(epsg_code method, std::vector<epsg_code>& codes);
    // (projected CRS, conversion) pairs on the base CRS whose conversion uses
    // one of the methods; not deprecated, codes below 32767.
    std::vector<std::pair<epsg_code, epsg_code>> projected_crs_candidates(epsg_code base_crs,
                                                                          const std::vector<epsg_code>& methods);
    epsg_code vertical_crs_code(epsg_code datum, const std::string& direction, epsg_code unit);

    // ---- WKT text helpers and keywords ----------------------------------------
    // AUTHORITY["EPSG","code"], the whole 64-bit code.
    static std::string authority_text(epsg_code code);
    // The text between double quotes; nothing inside is escaped.
    static std::string quoted(const std::string& text);
    static std::string quoted_format(const std::string& text);
    static std::string wkt_parameter_name(epsg_code parameter);
    std::string transformation_method_keyword(epsg_code method) const;
    std::string parameter_name(epsg_code parameter) const;
    std::string parameter_identifier(epsg_code parameter) const;
    std::string parameter_keyword(const std::string& identifier) const;
    std::string parameter_keyword_by_code(epsg_code parameter) const;
    static epsg_code_set accepted_methods();

    // ---- projection names, vertical transformations, code queries -------------
    std::string underscore_projection_name(epsg_code method) const;
    std::string projection_name(epsg_code method) const;
    bool list_vertical_transformations(std::vector<epsg_code>& others, std::vector<epsg_code>& verticals);
    // Runs the caller's one SELECT (the read-only authorizer refuses the
    // rest) and collects column 0; text after the first statement is not run.
    bool codes_of_query(const std::string& sql, std::vector<epsg_code>& codes);

    // ---- a conversion's parameter values, normalised and as a comparison tree ----
    // Angular parameters come in the angular unit given (degree by default),
    // lengths in the linear unit given (0: the conversion's own), which
    // "UNIT" then names.
    parameter_map conversion_parameters(epsg_code conversion, epsg_code angular_unit = 9102,
                                        epsg_code linear_unit = 0);
    static void normalise_projection_parameters(const std::vector<epsg_code>& methods, parameter_map& parameters);
    bool projection_parameters_tree(const parameter_map& parameters, wkt::wkt_object* tree);
    epsg_code projection_parameter_code(epsg_code method, const std::string& name) const;
    static void rename_xy_plane_rotation(std::string& name);

    // ---- look-ups by code and WKT renaming --------------------------------------
    statement_handle crs_row_by_code(epsg_code crs);
    statement_handle datum_row_by_code(epsg_code datum);
    std::string coordinate_system_name(epsg_code coordinate_system);
    std::string crs_name(epsg_code crs);
    std::string name_by_code(epsg_code crs) const;
    epsg_code compound_crs_code(epsg_code horizontal, epsg_code vertical);
    static bool projection_parameters_of_wkt(const wkt::wkt_object* tree, std::string& method_name,
                                             std::map<std::string, double>& parameters);
    bool rename_to_epsg_name(wkt::wkt_object* tree, const std::string& keyword, std::string& old_name,
                             std::string& new_name);
    bool collect_epsg_names(wkt::wkt_object* tree, name_substitution_map& names);
    static bool ensure_epsg_authority(wkt::wkt_object* node, epsg_code code);
    static bool add_authority_code(wkt::wkt_object* tree, const std::string& keyword, epsg_code code);
    static bool add_authority_codes(wkt::wkt_object* tree, const epsg_crs_codes& codes);

    // ---- unit codes from a common name or a factor ------------------------------
    static epsg_code unit_code_of_common_name(const std::string& lower_case_name);
    // Linear units, or angular ones for a GEOGCS node.
    epsg_code unit_code_by_factor(double factor, const wkt::wkt_object* node) const;

    // ---- identification of a WKT CRS -----------------------------------------------
    // A WKT datum name rewritten into the EPSG dataset's form of it.
    void normalise_datum_name(std::string& name) const;
    // Vertical datum / vertical CRS codes from a free-text height system name.
    epsg_code find_vertical_datum_by_name(const std::string& name) const;
    epsg_code find_vertical_crs_by_name(const std::string& name);
    // The UTM projected CRS on a geographic CRS built as "<name>_<projection>_zone_<zone>".
    epsg_code utm_crs_code_by_name(std::string zone, epsg_code geographic, std::string projection,
                                   std::string unit) const;
    epsg_code projected_crs_code_by_name(std::string projection, epsg_code geographic, std::string extra,
                                         std::string unit) const;
    // Geographic, projected, compound, vertical then geocentric names.
    epsg_code crs_code_by_name(const std::string& name) const;
    // The first UNIT at or below the node: its EPSG code, common name, name or factor.
    epsg_code unit_code_of_wkt(const wkt::wkt_object* node) const;
    // Method codes a WKT projection name may stand for, the preferred first.
    std::vector<epsg_code> method_codes_of_projection_name(const std::string& name) const;
    bool projection_parameters_by_code(const wkt::wkt_object* tree, epsg_code& method,
                                       std::map<epsg_code, double>& parameters) const;
    // The EPSG codes of a WKT CRS and its parts; the record's valid flag.
    // Why a text gives no code before any comparison (it is not read, is
    // WKT2, states a unit factor that is no positive number or a name
    // without the values that decide it) is appended to the messages.
    bool identify_crs(const wkt::wkt_object* tree, epsg_crs_codes& codes, std::string* messages = nullptr);
    bool identify_crs_text(const std::string& text, epsg_crs_codes& codes, std::string* messages = nullptr);
    // The EPSG chain geographic 2D -> geographic 3D -> geocentric; the pairs
    // resolved on the way are appended to the chain list.
    using crs_chain_list = std::vector<std::pair<epsg_code, epsg_code>>;
    epsg_code geocentric_crs_of(epsg_code code, const std::string& kind, crs_chain_list& chain);
    epsg_code geographic_3d_crs_of(epsg_code code, const std::string& kind, crs_chain_list& chain);
    epsg_code base_geographic_crs(epsg_code code, const std::string& kind);
    epsg_code datum_code_of_crs(epsg_code code);
    epsg_code projection_conversion_of_crs(epsg_code code);
    epsg_code geographic_crs_of_datum(epsg_code datum);
    // The longitude (radians) of the prime meridian of a CRS's datum; false
    // when the dataset has none.
    bool crs_meridian_longitude(epsg_code crs, double& longitude);
    epsg_code prime_meridian_code_by_name(const std::string& name) const;
    epsg_code ellipsoid_code_by_name(const std::string& name) const;
    void geocentric_transformation_path(std::vector<epsg_code>& path, epsg_code source, epsg_code target,
                                        epsg_code area, crs_chain_list& chain);
    // The comparison tree of a conversion's parameters in the angular unit,
    // normalised for the methods; built once per arguments.
    using candidate_tree_table = std::map<epsg_code, std::shared_ptr<const wkt::wkt_object>>;
    const wkt::wkt_object& candidate_tree(epsg_code conversion, epsg_code angular_unit,
                                          const std::vector<epsg_code>& methods, candidate_tree_table& trees);
    candidate_tree_table& candidate_trees(epsg_code angular_unit, const std::vector<epsg_code>& methods);
    // The comparison tree of a text's parameter map, in a method's reading
    // with defaults dropped; built once per map.
    std::shared_ptr<const wkt::wkt_object> definition_tree(const parameter_map& parameters);
    // The WKT1 key of each EPSG parameter name in lower-case identifier
    // form ("latitude_of_natural_origin" latitude_of_origin), made once.
    const std::map<std::string, std::string>& epsg_parameter_name_keys();
    // projected_crs_candidates, asked of the dataset once per arguments.
    const std::vector<std::pair<epsg_code, epsg_code>>& candidate_list(epsg_code base_crs,
                                                                       const std::vector<epsg_code>& methods);
    // What a text does beside an EPSG CRS (the identification's
    // confirmation). The AXIS nodes a text states, in order, against the
    // CRS's axes from its axis of that order on: the same direction, and
    // for a polar CRS's axes the same of easting and northing.
    bool stated_axes_agree(const std::vector<const wkt::wkt_object*>& axes, epsg_code crs, int first_order);
    // A CRS's axes by their order: EPSG's orientation and abbreviation.
    struct crs_axis {
        std::string orientation;
        std::string abbreviation;
    };
    std::map<int, crs_axis> crs_axes(epsg_code crs);
    // A PROJCS's map projection with the prime meridian (radians) of its
    // GEOGCS; no projection where the WKT builder builds none.
    struct effect_projection {
        std::shared_ptr<const map_projection> projection;
        double meridian = 0.0;
        // A CRS's area of use: west, south, east, north in degrees.
        std::array<double, 4> area{};
    };
    static effect_projection text_effect_projection(const wkt::wkt_object& projcs);
    // That of an EPSG projected CRS's own text, built once per CRS.
    const effect_projection& crs_effect_projection(epsg_code crs);
    // Whether the text's projection puts nine points of the CRS's area of
    // use within 1 mm of where the CRS's own puts them; unmeasured where
    // either side has no projection or the CRS no area.
    enum class effect_agreement { same, differs, unmeasured };
    effect_agreement projection_effect(const effect_projection& text, epsg_code crs);

    // ---- transformation search ------------------------------------------------------
    epsg_code find_transformation(epsg_code source, epsg_code target, epsg_code area, int selection,
                                  std::string& version);
    epsg_code find_transformation_for_overlap(epsg_code source, epsg_code target, epsg_code area, int selection,
                                              std::string& version, double minimum_overlap);
    // A transformation the search may choose, with its area of use and the
    // score it is ranked by (smaller is better).
    struct transformation_candidate {
        epsg_code code = 0;
        epsg_code area = 0;
        double score = 0.0;
        std::string version;
    };
    // Every transformation the search with this minimum overlap may choose,
    // best first: by score, ties in the dataset's row order. The first is
    // find_transformation_for_overlap's choice.
    std::vector<transformation_candidate> transformation_candidates(epsg_code source, epsg_code target,
                                                                    epsg_code area, int selection,
                                                                    double minimum_overlap);
    epsg_code find_transformation_either_way(epsg_code source, epsg_code target, epsg_code area, int selection,
                                             std::string& version);
    // find_transformation between the two CRS themselves (from = source, to
    // = target); where that finds none, the transformation the search
    // chooses between any CRS of the source's datum and any of the target's
    // (geographic 2D and 3D, geocentric: the dataset defines some only
    // between the geocentric ones), with `from` and `to` the CRS it runs
    // between. 0 when none.
    epsg_code find_transformation_between_datums(epsg_code source, epsg_code target, epsg_code area,
                                                 int selection, std::string& version, epsg_code& from,
                                                 epsg_code& to);
    // A concatenated operation of the dataset between the two CRS, either
    // way, whose area meets the area of interest and whose steps are all
    // transformations of selection 0's methods: its code, and its steps in
    // order from source to target (a negative code runs in reverse). 0 when
    // there is none.
    epsg_code find_concatenated_operation(epsg_code source, epsg_code target, epsg_code area,
                                          std::vector<epsg_code>& steps);
    // The area of use and the name of an operation (a transformation or a
    // concatenated one); false when the dataset has no such operation.
    bool operation_area_and_name(epsg_code code, epsg_code& area, std::string& name);
    // transformation_wkt_by_code (mode 0) with the two CRS written as the
    // given ones, on the transformation's datums, in its direction (source
    // first; a negative code is the reverse from source to target).
    std::string transformation_wkt_between(epsg_code code, epsg_code source, epsg_code target);
    // Whether every grid file the transformation names is installed where the
    // grid loaders look (true for one that names none); the missing names in
    // `missing`, separated by ", ", when it is given.
    bool transformation_grids_installed(epsg_code code, std::string* missing = nullptr);
    // Whether the installed grid of a transformation runs from its target to
    // its source (its text is written in the grid's direction: the first CRS
    // is the dataset's target).
    bool transformation_grid_backward(epsg_code code);
    bool vertical_offset_between(epsg_code source, epsg_code target, epsg_code& code, double& offset);

    // ---- a CRS's WKT1 text by code, kept per code and arguments ---------------
    // naming 1: the naming style for geographic names and underscore
    // projection names. Messages are appended to err (may be null). The
    // dataset is read-only, so a text and its messages are kept per code,
    // arguments and naming style until the connection closes.
    std::string crs_wkt(epsg_code code, bool with_towgs84, int naming, std::string* err);
    // The CRS as the source or target of a transformation's text, which
    // names datums: a geocentric CRS by the GEOGCS of its datum.
    std::string transformation_end_crs_wkt(epsg_code code, int naming, std::string* err);
    std::string geographic_crs_wkt(epsg_code code, epsg_code area, bool with_towgs84, int naming,
                                   sqlite3_stmt* row, std::string* err);
    // The GEOGCS of a geographic 3D CRS with its three axes, as a
    // transformation's end names it.
    std::string geographic_3d_crs_wkt(epsg_code code, epsg_code area, bool with_towgs84, sqlite3_stmt* row,
                                      std::string* err);
    // A geographic 3D CRS as a text for other programs (naming 1): WKT1 has
    // no ellipsoidal height in a GEOGCS, so the compound of its horizontal
    // GEOGCS and an ellipsoidal VERT_CS (datum type 2002), the form GDAL
    // writes.
    std::string geographic_3d_compound_wkt(epsg_code code, bool with_towgs84, int naming, sqlite3_stmt* row,
                                           std::string* err);
    std::string geocentric_crs_wkt(epsg_code code, epsg_code area, bool with_towgs84, sqlite3_stmt* row,
                                   std::string* err);
    std::string projected_crs_wkt(epsg_code code, bool with_towgs84, int naming, sqlite3_stmt* row,
                                  std::string* err);
    std::string compound_crs_wkt(epsg_code code, bool with_towgs84, int naming, sqlite3_stmt* row,
                                 std::string* err);
    std::string vertical_crs_wkt(epsg_code code, std::string* err);
    std::string vertical_datum_wkt(epsg_code datum, std::string* err);
    std::string datum_wkt(epsg_code datum, epsg_code crs, epsg_code area, bool with_towgs84, sqlite3_stmt* row,
                          std::string* err);
    std::string towgs84_wkt(epsg_code crs, epsg_code area, std::string* err);
    // The seven TOWGS84 values of a Helmert-family transformation: metres,
    // arc-seconds of the position vector convention, parts per million.
    bool towgs84_values(epsg_code transformation, double values[7]);
    std::string unit_wkt(epsg_code unit, std::string* err);
    std::string axes_wkt(const std::string& coordinate_system_name, epsg_code& unit, std::string* err);
    std::string parameters_wkt(const parameter_map& parameters, std::string* err, bool with_unit);

    // ---- a transformation's TRANSFORM or GEOGTRAN text by code, and its checks --
    // Mode 0: TRANSFORM with PARAM_MT (what the WKT builder reads); mode 1:
    // GEOGTRAN with METHOD. A negative code asks for the reverse direction.
    // Messages are appended to err (may be null); empty text when nothing
    // could be written. substitute_crs: a CRS code that is written as its
    // longitude-rotation partner; 0 for none.
    std::string transformation_wkt_by_code(epsg_code code, int mode, std::string* err, epsg_code substitute_crs = 0);
    // The geocentric Helmert family and Molodensky: rates in per-year units,
    // the reference epoch in years; a negative code writes the first-order
    // reverse (quantities negated, epochs, codes and evaluation points kept).
    std::string helmert_transformation_wkt(epsg_code code, int mode, std::string* err);
    // Geoid models and the vertical offset; only the offset reverses.
    std::string transformation_wkt_with_grid_files(epsg_code code, int mode, bool geographic_2d_source,
                                                   std::string* err);
    // A geocentric translation of zero between two CRS; empty for equal codes.
    std::string transformation_chain_wkt(int mode, epsg_code source, epsg_code target, std::string* err);
    std::string crs_pair_wkt(epsg_code source, epsg_code target, const std::vector<epsg_code>& transformations,
                             const std::vector<std::pair<epsg_code, epsg_code>>& crs_pairs, std::string* err);
    // Every parameter the method uses, with the value 0.
    std::string transformation_template_wkt(const std::string& name, int mode, epsg_code method, epsg_code source,
                                            epsg_code target, std::string* err);
    // A time-dependent Helmert transformation evaluated at the epoch (a
    // decimal year, from 1980 on) as a seven-parameter one.
    std::string transformation_at_epoch_wkt(epsg_code code, int mode, double epoch, std::string* err);
    // Forward codes of the accepted methods, then the negated codes of the
    // three Helmert forms defined the other way; in the rows' order.
    std::vector<epsg_code> transformation_codes_between(epsg_code source, epsg_code target);
    // substitute_crs is passed on to transformation_wkt_by_code.
    bool describe_transformation(epsg_code code, std::string& description, std::string& accuracy,
                                 std::string& area_name, std::string& wkt, epsg_code substitute_crs,
                                 epsg_code& method);
    // Names the parameters of the method that are missing or outside the
    // range of the dataset's stored values (whatever their units); naming 1
    // uses the WKT names.
    std::string check_parameter_statistics(epsg_code method, const std::map<epsg_code, double>& values, int naming);
    // ---- end of the transformation texts ------------------------------------------

    // ---- catalogue export ------------------------------------------------------------
    void append_catalogue_entries(std::vector<std::string>& entries, sqlite3_stmt* statement,
                                  const std::string& kind, std::set<std::string>& used_names);
    bool export_crs_catalogue(const std::string& path);

    // ---- the tables, read-only -----------------------------------------------
    const area_table_type& area_table() const { return area_table_; }
    bool areas_loaded() const { return areas_loaded_; }
    const std::map<epsg_code, unit_of_measure>& unit_table() const { return unit_table_; }
    const std::map<epsg_code, datum_ellipsoid>& ellipsoid_table() const { return ellipsoid_table_; }
    const std::map<epsg_code, datum_meridian>& prime_meridian_table() const { return prime_meridian_table_; }
    const epsg_code_set& unsupported_method_codes() const { return unsupported_method_codes_; }
    const std::map<epsg_code, epsg_code>& conversion_method_table() const { return conversion_method_table_; }
    const std::map<epsg_code, epsg_code>& rotation_target_table() const { return rotation_target_table_; }
    const std::map<epsg_code, epsg_code>& rotation_source_table() const { return rotation_source_table_; }
    const std::map<epsg_code, std::string>& method_name_table() const { return method_name_table_; }
    const std::map<epsg_code, std::string>& crs_name_table() const { return crs_name_table_; }
    const epsg_name_table& prime_meridian_codes() const { return prime_meridian_codes_; }
    const epsg_name_table& ellipsoid_codes() const { return ellipsoid_codes_; }
    const epsg_name_table& method_codes() const { return method_codes_; }
    const epsg_name_table& vertical_datum_codes() const { return vertical_datum_codes_; }
    const epsg_name_table& geodetic_datum_codes() const { return geodetic_datum_codes_; }
    const epsg_name_table& unit_codes() const { return unit_codes_; }
    const epsg_name_table& geographic_crs_codes() const { return geographic_crs_codes_; }
    const epsg_name_table& geocentric_crs_codes() const { return geocentric_crs_codes_; }
    const epsg_name_table& projected_crs_codes() const { return projected_crs_codes_; }
    const epsg_name_table& compound_crs_codes() const { return compound_crs_codes_; }
    const epsg_name_table& vertical_crs_codes() const { return vertical_crs_codes_; }
    const epsg_code_set& geographic_crs_set() const { return geographic_crs_set_; }
    const epsg_code_set& geocentric_crs_set() const { return geocentric_crs_set_; }
    const epsg_code_set& projected_crs_set() const { return projected_crs_set_; }
    const epsg_code_set& compound_crs_set() const { return compound_crs_set_; }
    const epsg_code_set& vertical_crs_set() const { return vertical_crs_set_; }
    const std::map<std::string, std::string>& datum_alias_table() const { return datum_alias_table_; }
    const std::map<std::string, std::string>& prefixed_datum_alias_table() const
    {
        return prefixed_datum_alias_table_;
    }
    const std::map<epsg_code, std::string>& parameter_identifier_table() const { return parameter_identifier_table_; }
    const std::map<epsg_code, std::string>& parameter_name_table() const { return parameter_name_table_; }
    const std::map<std::string, std::string>& parameter_alias_table() const { return parameter_alias_table_; }
    wkt::object_writer& wkt_writer() const { return *wkt_writer_; }

    // The prefixes of the WKT names the registry writes: geographic,
    // projected, vertical, compound CRS, datum; then style and identifier mode.
    struct naming_prefix_set {
        std::string geographic;
        std::string projected;
        std::string vertical;
        std::string compound;
        std::string datum;
        int32_t style = 0;
        int32_t identifier_mode = 0;
    };
    const naming_prefix_set& naming_prefixes() const { return naming_prefixes_; }

private:
    friend void wkt_naming::set_style(epsg_registry& registry, int style);
    // The identification of one text, step by step (identify_crs).
    class crs_identification;
    // A statement of the registry's own with one code parameter, kept
    // prepared between calls: the lease resets it and hands it back.
    class statement_lease {
    public:
        statement_lease(epsg_registry* owner, std::vector<sqlite3_stmt*>* idle, sqlite3_stmt* statement, bool on_row)
            : owner_(owner), idle_(idle), statement_(statement), on_row_(on_row)
        {
        }
        ~statement_lease();
        statement_lease(const statement_lease&) = delete;
        statement_lease& operator=(const statement_lease&) = delete;
        sqlite3_stmt* get() const { return statement_; }
        // The statement, no longer handed back by the lease.
        sqlite3_stmt* release()
        {
            sqlite3_stmt* statement = statement_;
            statement_ = nullptr;
            return statement;
        }
        // Positioned on the first row.
        explicit operator bool() const { return on_row_; }

    private:
        epsg_registry* owner_;
        // Where the statement goes back to; a statement of a connection
        // closed meanwhile is finalised instead.
        std::vector<sqlite3_stmt*>* idle_;
        sqlite3_stmt* statement_;
        bool on_row_;
    };
    // The statement of the text (a literal, "?1" for the code) with the
    // code bound, stepped once; a prepare failure is reported.
    statement_lease reused_statement(const char* sql, epsg_code code);
    // The same for a statement of the idle list: one of the list or, when
    // it is empty, a new one of the text.
    statement_lease leased_statement(const char* sql, std::vector<sqlite3_stmt*>& idle, epsg_code code);
    // The statement of select_code, select_text and select_codes, with the
    // code bound as "?1".
    statement_lease selected_rows(const std::string& key_column, epsg_code code, const std::string& result_column,
                                  const std::string& table, const std::string& extra_condition);
    statement_lease crs_row(epsg_code crs);
    statement_lease datum_row(epsg_code datum);
    void release_statements();
    // The read transaction of the outermost read_scope: a statement of the
    // registry's own kept on its first row; null when none could be held.
    sqlite3_stmt* begin_read();
    void end_read(sqlite3_stmt* statement);
    // One of the geographic writers: with_axes adds the AXIS elements,
    // fixed_unit (when not 0) replaces the axes' unit, default_unit stands in
    // for an axes' unit of 0.
    std::string geodetic_crs_text(epsg_code code, epsg_code area, bool with_towgs84, const std::string& name,
                                  sqlite3_stmt* row, bool with_axes, epsg_code fixed_unit, epsg_code default_unit,
                                  std::string* err);
    std::string styled_name(const std::string& prefix, const std::string& name) const;
    std::string crs_text_of_kind(epsg_code code, bool with_towgs84, int naming, std::string* err);
    // The angular unit a geographic CRS's text is written in.
    epsg_code geographic_unit_code(sqlite3_stmt* row);
    // The unit of a coordinate system's axes from the dataset's axis rows;
    // 0 when they have none or more than one.
    epsg_code axis_unit_of_coordinate_system(epsg_code coordinate_system);
    // Prepares on the registry's connection; a null connection counts as
    // SQLITE_MISUSE. A failure is reported and gives null.
    sqlite3_stmt* prepare(const std::string& sql);
    bool open_read_only();
    bool read_area_rows(sqlite3_stmt* statement, degree_area* single, area_table_type* table);

    std::string dataset_path_;
    area_table_type area_table_;
    std::map<epsg_code, unit_of_measure> unit_table_;
    std::map<epsg_code, datum_ellipsoid> ellipsoid_table_;
    std::map<epsg_code, datum_meridian> prime_meridian_table_;
    epsg_code_set unsupported_method_codes_;
    std::map<epsg_code, epsg_code> conversion_method_table_;
    std::map<epsg_code, epsg_code> rotation_target_table_;
    // The CRS the transformation writers put in place of a row's own
    // (transformation_wkt_between); 0 for the row's.
    epsg_code written_source_ = 0;
    epsg_code written_target_ = 0;
    std::map<epsg_code, epsg_code> rotation_source_table_;
    std::map<epsg_code, std::string> method_name_table_;
    std::map<epsg_code, std::string> crs_name_table_;
    epsg_name_table prime_meridian_codes_;
    epsg_name_table ellipsoid_codes_;
    epsg_name_table method_codes_;
    epsg_name_table vertical_datum_codes_;
    epsg_name_table geodetic_datum_codes_;
    epsg_name_table unit_codes_;
    epsg_name_table geographic_crs_codes_;
    epsg_name_table geocentric_crs_codes_;
    epsg_name_table projected_crs_codes_;
    epsg_name_table compound_crs_codes_;
    epsg_name_table vertical_crs_codes_;
    epsg_code_set geographic_crs_set_;
    epsg_code_set geocentric_crs_set_;
    epsg_code_set projected_crs_set_;
    epsg_code_set compound_crs_set_;
    epsg_code_set vertical_crs_set_;
    std::map<std::string, std::string> datum_alias_table_;
    std::map<std::string, std::string> prefixed_datum_alias_table_;
    std::map<epsg_code, std::string> parameter_identifier_table_;
    std::map<epsg_code, std::string> parameter_name_table_;
    std::map<std::string, std::string> parameter_alias_table_;
    naming_prefix_set naming_prefixes_;
    struct crs_text {
        std::string text;
        std::string messages;
    };
    std::map<std::string, crs_text> crs_texts_;
    // ---- identification of a WKT CRS: the candidates' comparison trees, per
    // angular unit and method list, then conversion; kept until the connection closes.
    std::map<std::pair<epsg_code, std::vector<epsg_code>>, candidate_tree_table> candidate_trees_;
    // projected_crs_candidates per base CRS and method list, as long.
    std::map<std::pair<epsg_code, std::vector<epsg_code>>, std::vector<std::pair<epsg_code, epsg_code>>>
        candidate_lists_;
    std::map<std::string, std::string> epsg_parameter_name_keys_;
    // definition_tree's trees by map, at most a few hundred.
    std::map<parameter_map, std::shared_ptr<const wkt::wkt_object>> definition_trees_;
    // The projections of candidates' own texts, by CRS, as long.
    std::map<epsg_code, effect_projection> effect_projections_;
    // Prepared statements between uses: the registry's own texts by their
    // address, the select_* texts by their text. The lists stay when the
    // connection closes, so that a lease never outlives its list.
    std::map<const char*, std::vector<sqlite3_stmt*>> idle_statements_;
    std::map<std::string, std::vector<sqlite3_stmt*>> idle_selects_;
    sqlite3* db_handle_ = nullptr;
    std::string last_error_;
    bool areas_loaded_ = false;
    std::unique_ptr<wkt::object_writer> wkt_writer_;
    bool loaded_ = false;
    int read_depth_ = 0;
};

// Holds one read transaction over the registry's statements while it lives,
// so that a run of look-ups takes the file lock once and reads one state of
// the file. Scopes nest: the outermost one holds the transaction. Nothing
// may close the connection while a scope lives.
class epsg_registry::read_scope {
public:
    explicit read_scope(epsg_registry& registry);
    ~read_scope();
    read_scope(const read_scope&) = delete;
    read_scope& operator=(const read_scope&) = delete;

private:
    epsg_registry& registry_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace Hvl::geo2
