// object_writer turns geo2 definitions into the WKT dialect the builder
// reads back: WKT1 keywords plus TRANSFORM, PARAM_MT, CONCAT_MT,
// INVERSE_MT, FITTED_CS, METADATA, AREA and BBOX. Every object has a write
// form, which fills a node and answers whether it did, and a text form,
// which writes into a fresh node and gives its text (empty on failure).
// Nothing here throws except the local-time conversion of METADATA.
#pragma once

#include "geo2/objects/area_of_use.h"
#include "geo2/wkt/number_format.h"
#include "geo2/wkt/model_info.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Hvl::geo2 {
class authority;
class map_projection;
class shift_grid;
class transformation_grid;
class datum_ellipsoid;
class datum_meridian;
class geodetic_datum;
class norway_offshore_transformation;
class transformation;
class transformation_definition;
class transformation_geographic;
class transformation_matrix;
class transformation_matrix_epoch;
class transformation_polynomial;
class unit_of_measure;
} // namespace Hvl::geo2

// What the CRS, vertical-model and whole-definition writers read.
namespace Hvl::geo2 {
class engineering_datum;
class local_grid_base;
class map_projection;
class projection;
class shift_grid;
class vertical_datum;
class vertical_model;
} // namespace Hvl::geo2

namespace Hvl::geo2::wkt {

class coordinate_manager_interface;
class wkt_object;
class transform_manager_interface;

// The local time as ISO 8601 extended date and time (2024-03-05T14:07:09);
// throws std::runtime_error when the system cannot convert the time.
std::string local_time_text(std::time_t time);

// 32-bit FNV-1a (offset basis 2166136261, prime 16777619); local grids are
// named after it.
uint32_t fnv1a_32(std::string_view bytes);

class object_writer {
public:
    // Output mode 0 writes plain WKT1; 1 adds the units and names plain
    // WKT1 does not carry.
    explicit object_writer(int32_t output_mode = 0);

    // Ignored when negative.
    void set_extra_decimals(int32_t extra);
    int32_t extra_decimals() const { return extra_decimals_; }
    bool set_indented(bool indented) { return indented_ = indented; }
    bool indented() const { return indented_; }
    int32_t output_mode() const { return output_mode_; }
    // Extra decimals 3, one-line text.
    void reset();

    // decimals >= 0: that many fixed; else balanced with the extra decimals.
    std::string format_number(double value, int32_t decimals) const;
    // The number a text holds, balanced with the extra decimals.
    std::string format_text_number(const std::string& text) const;

    // What METADATA says; callers fill it directly.
    metadata_info metadata;

    // UNIT, AUTHORITY, METADATA and AREA.
    bool write_unit(const unit_of_measure& unit, wkt_object& node) const;
    std::string unit_to_text(const unit_of_measure& unit) const;
    bool write_authority(const authority& code, wkt_object& node) const;
    std::string authority_to_text(const authority& code) const;
    bool write_metadata(const metadata_info& info, wkt_object& node) const;
    std::string metadata_to_text(const metadata_info& info) const;
    bool write_area(const degree_area& area, wkt_object& node) const;
    std::string area_to_text(const degree_area& area) const;

    // Node builders: each appends one child to the parent.
    void add_text_parameter(wkt_object& parent, const std::string& name, const std::string& text) const;
    void add_number_parameter(wkt_object& parent, const std::string& name, double value) const;
    void add_unit_parameter(wkt_object& parent, const std::string& name, double value,
                            const unit_of_measure& unit) const;
    // Rates get three decimals more than their values.
    void add_rate_parameter(wkt_object& parent, const std::string& name, double value,
                            const unit_of_measure& unit) const;
    // The UNIT child only in output mode 1.
    void add_mode_unit_parameter(wkt_object& parent, const std::string& name, double value,
                                 const unit_of_measure& unit) const;
    void add_unit_only_parameter(wkt_object& parent, const std::string& name, const unit_of_measure& unit) const;
    // Nothing for a negative value.
    void add_accuracy_parameter(wkt_object& parent, double value, const unit_of_measure& unit) const;
    void add_authority(wkt_object& parent, const authority& code) const;
    void add_unit(wkt_object& parent, const unit_of_measure& unit) const;
    // The direction is a bare word: NORTH, SOUTH, EAST, WEST, UP, DOWN, OTHER.
    void add_axis(wkt_object& parent, const std::string& name, const std::string& direction) const;
    static wkt_object make_parameter_node(const std::string& name, double value, const precision& policy);

    // Datum transformations: PARAM_MT, the TOWGS84 of a DATUM, TRANSFORM.
    // Writing a time-dependent transformation sets the metadata's t (and
    // its name when empty), so this group is not const.
    bool write_transformation(const transformation* t, bool towgs84, wkt_object& node);
    std::string transformation_to_text(const transformation* t, bool towgs84);
    bool write_transformation_matrix(const transformation_matrix& t, wkt_object& node, bool values_only,
                                     bool geocentric_domain) const;
    std::string transformation_matrix_to_text(const transformation_matrix& t, bool values_only,
                                              bool geocentric_domain) const;
    bool write_helmert_param_mt(const transformation_matrix* t, wkt_object& node) const;
    std::string helmert_param_mt_to_text(const transformation_matrix* t) const;
    bool write_time_dependent_helmert(const transformation_matrix_epoch& t, wkt_object& node);
    std::string time_dependent_helmert_to_text(const transformation_matrix_epoch& t);
    bool write_polynomial_coefficients(const transformation_polynomial& t, wkt_object& parent) const;
    std::string polynomial_to_text(const transformation_polynomial& t) const;
    bool write_transformation_definition(coordinate_manager_interface& manager,
                                         const transformation_definition& definition, wkt_object& node);
    std::string transformation_definition_to_text(coordinate_manager_interface& manager,
                                                  const transformation_definition& definition);

    // Grid transformations: the grid_shift PARAM_MT of a shift definition,
    // NADCON and NTv2 by their format, other grids (CONCAT_MT between two
    // projections for a grid in projected coordinates).
    bool write_grid_shift(const shift_grid& shift, wkt_object& node) const;
    std::string grid_shift_to_text(const shift_grid& shift) const;
    bool write_grid_transformation(const transformation_grid& t, wkt_object& node) const;
    bool write_nadcon_transformation(const transformation_grid& t, wkt_object& node) const;
    bool write_ntv2_transformation(const transformation_grid& t, wkt_object& node) const;

    // PROJECTION and its PARAMETERs; without header only the parameters,
    // as children of a keyword-less node.
    bool write_projection(const map_projection& p, wkt_object& node, bool with_header) const;
    std::string projection_to_text(const map_projection& p, bool with_header) const;
    bool write_projection_parameter(const map_projection& p, int32_t id, double value, wkt_object& parent) const;

    // The TOWGS84 seven values of a plain matrix: metres, arc-seconds
    // (position vector) and parts per million.
    bool write_towgs84(const transformation_matrix& t, wkt_object& node) const;

    // The geographic CRS of a datum record and its parts. With a
    // transformation to WGS 84 the DATUM carries its TOWGS84 (or PARAM_MT).
    bool write_ellipsoid(const datum_ellipsoid& ellipsoid, wkt_object& node) const;
    std::string ellipsoid_to_text(const datum_ellipsoid& ellipsoid) const;
    bool write_prime_meridian(const datum_meridian& meridian, wkt_object& node) const;
    std::string prime_meridian_to_text(const datum_meridian& meridian) const;
    bool write_datum(const geodetic_datum& datum, const transformation* to_wgs84, wkt_object& node);
    std::string datum_to_text(const geodetic_datum& datum, const transformation* to_wgs84);
    // The manager's current datum as a GEOCCS (a geocentric manager).
    bool write_geocentric_crs(const coordinate_manager_interface& manager, const geodetic_datum& datum,
                              const transformation* to_wgs84, wkt_object& node);
    bool write_geographic_crs(const geodetic_datum& datum, const transformation* to_wgs84, wkt_object& node,
                              bool full);
    std::string geographic_crs_to_text(const geodetic_datum& datum, const transformation* to_wgs84, bool full);

    // Projected, vertical and compound CRS, and the parameters of a map
    // projection as PROJECTION writes them. Writing a PROJCS or COMPD_CS without
    // a stored name stores the name it generates in the manager, so the
    // next write gives the same name.
    using projection_values = std::vector<std::pair<int32_t, double>>;
    using projection_texts = std::vector<std::pair<int32_t, std::string>>;
    // Both answer whether the list is not empty.
    static bool projection_parameter_values(const map_projection& p, projection_values& out);
    static bool projection_parameter_names(const map_projection& p, bool drop_zero, projection_texts& out);
    bool write_projected_crs(coordinate_manager_interface& manager, const projection& record,
                             const geodetic_datum& datum, const transformation* to_wgs84, wkt_object& node,
                             bool full);
    std::string projected_crs_to_text(coordinate_manager_interface& manager, const projection& record,
                                      const geodetic_datum& datum, const transformation* to_wgs84, bool full);
    bool write_vertical_crs(const vertical_datum& record, wkt_object& node, bool full) const;
    std::string vertical_crs_to_text(const vertical_datum& record, bool full) const;
    bool write_compound_geographic_crs(coordinate_manager_interface& manager, const vertical_datum& vertical,
                                       const geodetic_datum& datum, const transformation* to_wgs84,
                                       wkt_object& node);
    std::string compound_geographic_crs_to_text(coordinate_manager_interface& manager,
                                                const vertical_datum& vertical, const geodetic_datum& datum,
                                                const transformation* to_wgs84);
    bool write_compound_projected_crs(coordinate_manager_interface& manager, const vertical_datum& vertical,
                                      const projection& record, const geodetic_datum& datum,
                                      const transformation* to_wgs84, wkt_object& node);
    std::string compound_projected_crs_to_text(coordinate_manager_interface& manager,
                                               const vertical_datum& vertical, const projection& record,
                                               const geodetic_datum& datum, const transformation* to_wgs84);

    // Vertical models and their TRANSFORM, local grids and FITTED_CS, and
    // whole definitions of a coordinate manager. Writing stores generated
    // FITTED_CS names in the manager and sets the metadata name.
    bool write_geoid_model(const vertical_model& model, wkt_object& node) const;
    std::string geoid_model_to_text(const vertical_model& model) const;
    bool write_vertical_offset(const vertical_model& model, wkt_object& node) const;
    std::string vertical_offset_to_text(const vertical_model& model) const;
    bool write_vertical_transform(const vertical_datum& record, coordinate_manager_interface& manager,
                                  wkt_object& node);
    std::string vertical_transform_to_text(const vertical_datum& record, coordinate_manager_interface& manager);
    bool write_engineering_grid(const local_grid_base& grid, wkt_object& node) const;
    std::string engineering_grid_to_text(const local_grid_base& grid) const;
    bool write_fitted_crs(coordinate_manager_interface& manager, const engineering_datum& datum,
                          const wkt_object& base_crs, wkt_object& node) const;
    // 8 lower-case hexadecimal digits of the grid's PARAM_MT text; empty
    // without a grid or when it cannot be written.
    std::string local_grid_name_code(const engineering_datum& datum) const;
    bool write_crs(coordinate_manager_interface& manager, const geodetic_datum& datum,
                   const transformation* to_wgs84, wkt_object& node, bool without_fitted_cs);
    std::string crs_to_text(coordinate_manager_interface& manager, const geodetic_datum& datum,
                            const transformation* to_wgs84, bool without_fitted_cs);
    bool write_coordinate_manager(coordinate_manager_interface& manager, wkt_object& node, bool towgs84);
    std::string coordinate_manager_to_text(coordinate_manager_interface& manager, bool towgs84);
    // The transform manager's coordinate manager at index 0.
    bool write_transform_manager(transform_manager_interface& managers, wkt_object& node, bool towgs84);
    std::string transform_manager_to_text(transform_manager_interface& managers, bool towgs84);
    // The kind holds the bits 2 (geographic) and 4 (projected).
    bool write_crs_of_datum(coordinate_manager_interface& manager, const std::string& datum_name,
                            int32_t requested_kind, wkt_object& node);
    std::string crs_of_datum_to_text(coordinate_manager_interface& manager, const std::string& datum_name,
                                     int32_t requested_kind);

private:
    // The node's text when it was written, else empty.
    std::string text_if(bool written, const wkt_object& node) const;
    bool write_polynomial(const transformation_polynomial& t, wkt_object& node) const;
    bool write_geographic_transformation(const transformation_geographic& t, wkt_object& node) const;
    bool write_norway_offshore(const transformation& t, wkt_object& node) const;

    int32_t extra_decimals_ = 3;
    bool indented_ = false;
    int32_t output_mode_ = 0;
};

} // namespace Hvl::geo2::wkt
