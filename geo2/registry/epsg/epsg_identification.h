// The identification of one WKT CRS, in the order identify_crs runs it:
// the text read (its CRS node, heights, axes, geodetic parts, projection),
// the candidates by name and by parameters, each confirmed by what it does
// to positions, then the record's flags, units and area. Shared by the
// identification's sources only.
#pragma once

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include "geo2/wkt/wkt_object.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Hvl::geo2 {

namespace epsg_detail {

inline constexpr char crs_table[] = "epsg_coordinatereferencesystem";
inline constexpr char crs_code_column[] = "coord_ref_sys_code";
inline constexpr char source_column[] = "source_geogcrs_code";

// A value written with the 15 significant digits of the texts.
inline bool same_value(double a, double b, double absolute)
{
    return std::fabs(a - b) <= absolute + 1e-12 * std::fabs(b);
}

// Both sides of a comparison in one form: a parameter at its default goes,
// an azimuth is taken within half a turn (the full turn in the angles'
// unit; 0 leaves them).
void drop_default_values(parameter_map& parameters, double full_turn);
// A full turn in the angular unit; 0 for a unit the registry lacks.
double full_turn_of(epsg_registry& registry, epsg_code angular_unit);
// A map under the keys the method's own parameters have in WKT1.
parameter_map keyed_by_method(const epsg_registry& registry, epsg_code method, const parameter_map& parameters);
// The factor of a UNIT node; 0 when it has none.
double unit_node_factor(const wkt::wkt_object* unit);
// Appends a reason to the caller's messages, "; " between two.
void note(std::string* messages, const std::string& reason);
// Why a parsed text gives no code whatever it holds (its first node of no
// CRS of WKT1, a UNIT factor that is no positive number); empty when read.
std::string unread_reason(const wkt::wkt_object& tree, const wkt::wkt_object& crs);

// The PRIMEM of a definition's GEOGCS. WKT1 states its longitude in the
// GEOGCS's angular unit, ESRI's texts in degrees whatever the unit (its
// Paris on grads is 2.33722917): either reading may be the one meant.
struct definition_meridian {
    bool given = false;
    double in_unit = 0.0;    // radians, the value in the GEOGCS's unit
    double in_degrees = 0.0; // radians, the value in degrees

    // A GEOCCS's UNIT is linear: its PRIMEM is in degrees.
    explicit definition_meridian(const wkt::wkt_object* geogcs);
    // A prime meridian within 5e-9 rad (0.03 mm on the equator): the texts
    // carry 15 significant digits of the dataset's values.
    bool matches(double longitude) const;
};

// The projection a PROJ string (a WKT1 EXTENSION["PROJ4",...]) defines:
// the EPSG methods its +proj stands for and its values under the WKT1 keys
// (angles in degrees, false easting and northing in metres). Nothing read
// for a projection outside the list.
struct proj_string_definition {
    std::vector<epsg_code> methods;
    parameter_map parameters;
};
proj_string_definition read_proj_string(const std::string& text);

} // namespace epsg_detail

class epsg_registry::crs_identification {
public:
    // Reads the CRS node of a text (the node the tree's root or first child
    // is) into what the steps compare; the record starts empty.
    crs_identification(epsg_registry& registry, const wkt::wkt_object& crs, epsg_crs_codes& codes,
                       std::string* messages);
    crs_identification(const crs_identification&) = delete;
    crs_identification& operator=(const crs_identification&) = delete;

    // The candidates by name (and a datum's), each confirmed.
    void identify_geographic();
    void identify_geocentric();
    // By name, then by parameters against every CRS on the base.
    void identify_projected();
    // Only under a COMPD_CS.
    void identify_compound_and_vertical();
    // The flags, units, area of use and method; the record's valid flag.
    bool answer();

private:
    // What a GEOGCS or a GEOCCS says of its datum. A CRS found by a name,
    // its datum's name or its parameters is no match when it differs from
    // what the text says: every position would move by the difference.
    struct geodetic_part {
        const wkt::wkt_object* node = nullptr;
        epsg_detail::definition_meridian meridian{nullptr};
        const wkt::wkt_object* spheroid = nullptr;
        const wkt::wkt_object* towgs84 = nullptr;
        epsg_code datum = 0;      // the text's datum by code or name, 0 when unknown
        bool named_datum = false; // the DATUM has a name
    };

    // ---- reading the text ----
    geodetic_part part_of(const wkt::wkt_object* node);
    epsg_code datum_code_of(const wkt::wkt_object& datum);
    // Whether a node states the values that decide its code by anything but
    // its AUTHORITY; what it leaves unsaid goes to the messages.
    bool stated(const wkt::wkt_object* node);
    // The PROJCS's method, parameters, EXTENSION, units and stated axes.
    void read_projection();
    // The text's values in a method's reading (0: its name's methods).
    parameter_map read_as(epsg_code method) const;
    // That under the method's keys, defaults dropped, made once a method.
    const parameter_map& stated_of(epsg_code method);
    const wkt::wkt_object& definition_tree_of(epsg_code method);

    // ---- confirmation of a candidate by what it does ----
    bool same_ellipsoid(const wkt::wkt_object* spheroid, epsg_code datum, bool by_effect);
    bool meridian_agrees(const geodetic_part& part, epsg_code candidate);
    bool on_the_meridian(epsg_code candidate);
    bool ellipsoid_agrees(const geodetic_part& part, epsg_code candidate);
    bool datum_agrees(const geodetic_part& part, epsg_code candidate);
    bool in_the_unit(epsg_code candidate, const wkt::wkt_object* node, int32_t kind);
    bool shift_agrees(const geodetic_part& part, epsg_code candidate);
    bool agrees(const geodetic_part& part, epsg_code candidate);
    bool fits(epsg_code candidate);
    bool geocentric_fits(epsg_code candidate);
    bool vertical_fits(epsg_code candidate);
    bool named_projection_agrees(epsg_code crs);
    bool stated_values_agree(epsg_code crs);
    bool projected_confirmed(epsg_code crs);

    // ---- candidates by name ----
    epsg_code twin_on_the_meridian(epsg_code datum);
    epsg_code geographic_crs_on_datum(epsg_code datum);
    epsg_code three_dimensional(epsg_code code);
    void projected_by_name();
    // The horizontal part as the steps found it by its content.
    epsg_code horizontal_found() const;

    // ---- candidates by parameters ----
    void projected_by_parameters();
    bool same_definition(epsg_code conversion);
    bool shared_values_agree(epsg_code crs);
    void consider(epsg_code candidate_crs, epsg_code conversion, bool by_effect_alone);

    // ---- the dataset's side ----
    epsg_code method_of_conversion(epsg_code conversion) const;
    epsg_code conversion_of(epsg_code crs);
    epsg_code method_of_projected(epsg_code projected);
    // A CRS's values in its method's reading, under its keys.
    parameter_map crs_values(epsg_code crs, epsg_code& method);

    epsg_registry& registry_;
    epsg_crs_codes& codes_;
    std::string* messages_;
    crs_chain_list chain_;

    // The text. A GEOGCS beside an ellipsoidal VERT_CS is the geographic 3D
    // CRS: crs_ is then the GEOGCS with three AXIS nodes built from them.
    const wkt::wkt_object* crs_;
    wkt::wkt_object geographic_3d_;
    // What the text says of an ellipsoidal height: its unit (metres per
    // unit, 0 where the unit is unreadable), nothing for a 2D text.
    std::optional<double> height_unit_;
    // The axes a geographic text states, and of its height, in the text's
    // order: compared with a CRS found by anything but its AUTHORITY.
    std::vector<const wkt::wkt_object*> geographic_axes_;
    const wkt::wkt_object* height_axis_ = nullptr;
    // The GEOGCS of GDAL's compound form, whose own name may be the one
    // the dataset holds.
    const wkt::wkt_object* compound_geogcs_ = nullptr;
    const wkt::wkt_object* geogcs_ = nullptr;
    const wkt::wkt_object* geoccs_ = nullptr;
    const wkt::wkt_object* projcs_ = nullptr;
    const wkt::wkt_object* compound_ = nullptr;
    const wkt::wkt_object* vertical_ = nullptr;
    geodetic_part geographic_part_;
    geodetic_part geocentric_part_;
    // The GEOGCS states its definition or has a code of its own.
    bool geographic_stated_ = true;

    // The PROJCS (read_projection).
    const wkt::wkt_object* projection_ = nullptr;
    const wkt::wkt_object* extension_ = nullptr;
    bool proj_extension_ = false;
    epsg_detail::proj_string_definition extended_;
    std::vector<epsg_code> methods_;
    parameter_map parameters_;
    epsg_code definition_unit_ = 0;
    epsg_code angular_unit_ = 0;
    double full_turn_ = 0.0;
    std::vector<const wkt::wkt_object*> projected_axes_;
    std::map<epsg_code, parameter_map> stated_maps_;
    std::map<epsg_code, std::shared_ptr<const wkt::wkt_object>> definition_trees_;
    std::optional<effect_projection> text_projection_;
    candidate_tree_table* trees_ = nullptr;
    // A deprecated CRS the name gives answers only where no current CRS of
    // its method and the same effect does.
    epsg_code deprecated_named_ = 0;
    epsg_code deprecated_method_ = 0;
    // The best candidate by parameters so far.
    epsg_code best_ = 0;
    std::string_view best_name_;
    bool any_ = false;
};

} // namespace Hvl::geo2
