// One complete coordinate reference definition: the geodetic datum records
// it knows (the current one and those its transformations join), the
// transformation definitions between them, a vertical record per datum,
// the projection and engineering components, the units of its coordinates
// and the names and authorities of these parts.
//
// Look-ups answer -1, null, an empty name or an empty authority; nothing
// here throws for a missing item.
#pragma once

#include "geo2/grids/engineering_datum.h"
#include "geo2/grids/projection_holder.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/objects/items.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/operation_sequences.h"
#include "geo2/operations/position_item.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/data_file_list.h"
#include "geo2/wkt/coordinate_manager_interface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Hvl::geo2 {

// Component selectors: the codes the WKT builder and writer use.
inline constexpr uint16_t selector_current_datum = wkt::component_current_datum;
inline constexpr uint16_t selector_projection = wkt::component_projection;
inline constexpr uint16_t selector_engineering_datum = wkt::component_engineering_datum;
inline constexpr uint16_t selector_crs = wkt::component_crs_name;
inline constexpr uint16_t selector_vertical_record = wkt::component_vertical_record;
inline constexpr uint16_t selector_manager = wkt::component_own_name;

// The two ends of a conversion (datum index, internal kind, tolerance) and
// the unit words of the kinds the caller asked for.
struct end_pair {
    position_item first;
    position_item second;
    uint16_t first_units = 0;
    uint16_t second_units = 0;
};

class coordinate_manager : public authorized_alias_item,
                           public operation_owner,
                           public wkt::coordinate_manager_interface {
public:
    coordinate_manager();
    coordinate_manager(const coordinate_manager& other);
    coordinate_manager& operator=(const coordinate_manager& other);
    coordinate_manager(coordinate_manager&& other) noexcept;
    coordinate_manager& operator=(coordinate_manager&& other) noexcept;
    ~coordinate_manager() override;

    // What the WKT builder and writer see.
    std::unique_ptr<wkt::coordinate_manager_interface> create_empty() const override;
    std::unique_ptr<wkt::coordinate_manager_interface> clone() const override;
    const std::string& name() const override { return named_item::name(); }
    void set_name(const std::string& name) override { named_item::set_name(name); }
    const geo2::authority& get_authority() const override { return authorized_item::get_authority(); }
    void set_authority(const geo2::authority& authority) override { authorized_item::set_authority(authority); }
    const unit_of_measure& length_unit() const override { return linear_unit_; }
    void set_length_unit(const unit_of_measure& unit) override { linear_unit_ = unit; }
    const unit_of_measure& angle_unit() const override { return angular_unit_; }
    void set_angle_unit(const unit_of_measure& unit) override { angular_unit_ = unit; }
    bool is_initialized() const override { return initialized_; }
    int32_t wgs84_datum_index() const override { return wgs84_index_; }
    int32_t add_transformation_between(const std::string& source_name, const std::string& target_name,
                                       std::unique_ptr<transformation> t) override;
    int32_t add_transformation_between(const std::string& source_name, const std::string& target_name,
                                       const transformation& copied) override;
    const transformation_definition* transformation_at_const(int32_t index) const override
    {
        return transformation_at(index);
    }
    void add_vertical_datum(const vertical_datum& datum) override { add_vertical_datum_record(datum); }
    void set_map_projection(std::unique_ptr<geo2::map_projection> projection) override;
    void set_map_projection(const geo2::map_projection& copied) override;
    void set_correction_grid(std::unique_ptr<geo2::shift_grid> grid) override;
    void set_correction_grid(const geo2::shift_grid& copied) override;
    void set_engineering_datum_item(std::unique_ptr<geo2::engineering_grid> item) override;
    void set_engineering_datum_item(const geo2::engineering_grid& copied) override;

    void copy_from(const coordinate_manager& other);
    void clear();
    void clear_datums();
    void clear_projection();
    void clear_engineering_datum();

    // Datum records.
    int32_t add_datum(const geodetic_datum& datum) override;
    int32_t add_and_select_datum(const geodetic_datum& datum);
    int32_t datum_count() const override { return static_cast<int32_t>(datums_.size()); }
    geodetic_datum* datum_at(int32_t index) override;
    const geodetic_datum* datum_at(int32_t index) const override;
    int32_t resolve_datum_index(int32_t index) const;
    // Exact key, then the word split, then the current index.
    int32_t datum_index(const std::string& name) const;
    int32_t find_datum_index(const std::string& name) const override;
    int32_t find_other_datum_index(const std::string& name, int32_t excluded) const;
    const geodetic_datum* find_datum_by_name(const std::string& name) const override;
    geodetic_datum* find_datum_by_name(const std::string& name);
    const geodetic_datum* find_other_datum_by_name(const std::string& name, int32_t excluded) const;
    int32_t find_datum_index_containing(const std::vector<std::string>& words) const;
    int32_t find_other_datum_index_containing(const std::vector<std::string>& words, int32_t excluded) const;
    // The first datum with the words on the Greenwich meridian: WGS 84, ITRF
    // and the GRS 80 reference are never records on another meridian.
    int32_t find_greenwich_datum_index_containing(const std::vector<std::string>& words) const;
    const geodetic_datum* find_datum_containing(const std::vector<std::string>& words) const;
    const geodetic_datum* find_other_datum_containing(const std::vector<std::string>& words, int32_t excluded) const;
    int32_t count_datums_containing(const std::vector<std::string>& words) const;
    const geodetic_datum* find_equal_datum(const geodetic_datum& datum) const;
    const geodetic_datum* find_like_datum(const std::vector<std::string>& words, const geodetic_datum& datum) const;
    const geodetic_datum* find_like_datum(const std::vector<std::string>& words, const geodetic_datum& datum,
                                          const std::vector<int>& modes) const;
    geodetic_datum* current_datum() override;
    const geodetic_datum* current_datum() const override;
    int32_t current_datum_index();
    int32_t find_current_datum_index() const override;
    bool ensure_current_datum();
    int32_t select_datum(const std::string& name) override;
    const std::string& current_datum_name() const override { return datum_item_.name(); }
    const std::string& current_datum_alias() const { return datum_item_.alias(); }
    const geo2::authority& current_datum_authority() const { return datum_item_.get_authority(); }
    void set_current_datum_alias(const std::string& alias) { datum_item_.set_alias(alias); }
    int32_t set_current_datum_authority(const geo2::authority& authority);
    int32_t set_current_datum_name(const std::string& name);
    std::string current_ellipsoid_name() const;
    std::string datum_name(int32_t index) const override;
    int32_t rename_datum(geodetic_datum* record, const std::string& new_name);
    int32_t rename_datum(const std::string& old_name, const std::string& new_name);
    int32_t replace_datum(int32_t index, const geodetic_datum& datum);
    // -1 and nothing changed for a name of no record.
    int32_t replace_datum(const std::string& name, const geodetic_datum& datum);
    int32_t datum_order(int32_t a, int32_t b) const;
    int32_t datum_order(const std::string& a, const std::string& b) const;
    int32_t rebuild_name_map();
    // Changes whenever a name could come to resolve to another index
    // (records added, renamed, replaced or cleared, another current datum,
    // the operations prepared again); callers that keep indices resolved
    // from names resolve them again when it differs. Unique across managers.
    uint64_t resolution_version() const { return resolution_version_; }
    int32_t wgs84_index() const { return wgs84_index_; }
    int32_t reference_code() const { return reference_code_; }
    int32_t reference_index() const { return reference_index_; }
    int32_t reference_datum_index() const { return reference_index_; }
    // The reference record's name, or the WGS 84 record's.
    std::string reference_datum_name(bool reference) const
    {
        return datum_name(reference ? reference_index_ : wgs84_index_);
    }

    // Components by selector.
    void set_component_name(int32_t selector, const std::string& name) override;
    std::string component_name(int32_t selector, bool fallback) const override;
    void set_component_authority(uint16_t selector, const geo2::authority& authority);
    void set_component_authority(uint16_t selector, const std::string& name, int32_t code);
    void set_component_authority(uint16_t selector, const std::string& name, const std::string& code_text);
    geo2::authority component_authority(uint16_t selector, bool fallback) const;
    bool component_authority_name(uint16_t selector, std::string& name, int32_t& code, bool fallback) const;
    bool component_authority_text(uint16_t selector, std::string& name, std::string& code_text,
                                  bool fallback) const;

    geo2::projection* projection() override { return &projection_; }
    const geo2::projection* projection() const override { return &projection_; }
    geo2::engineering_datum* engineering_datum() override { return &engineering_datum_; }
    const geo2::engineering_datum* engineering_datum() const override { return &engineering_datum_; }
    const geo2::map_projection* map_projection() const override { return projection_.map_projection(); }
    geo2::map_projection* map_projection() { return projection_.map_projection(); }
    const geo2::shift_grid* shift_grid() const { return projection_.shift_grid(); }
    const geo2::engineering_grid* engineering_operation() const { return engineering_datum_.engineering_grid(); }
    const geo2::map_projection* map_projection_for_datum(const std::string& name) const;
    const geo2::map_projection* map_projection_for_datum(int32_t index) const;
    const geo2::shift_grid* shift_grid_for_datum(const std::string& name) const;
    const geo2::projection* projection_for_datum(const std::string& name) const override;
    const geo2::projection* projection_for_datum(int32_t index) const;
    const geo2::engineering_grid* engineering_operation_for_datum(const std::string& name) const;
    const geo2::engineering_datum* engineering_datum_for_datum(const std::string& name) const;
    void set_map_projection(geo2::map_projection* projection, bool copy);
    void set_correction_grid(geo2::shift_grid* grid, bool copy);
    void set_projection(const geo2::projection& projection);
    void set_engineering_datum(const geo2::engineering_datum& datum) override;
    void set_engineering_datum_item(geo2::engineering_grid* item, bool copy);
    int32_t coordinate_kind(bool internal) const override;
    // A geocentric CRS: positions are X, Y, Z on the current datum.
    void set_geocentric(bool geocentric) override { geocentric_ = geocentric; }
    bool is_geocentric() const override { return geocentric_; }

    // Units.
    const unit_of_measure& linear_unit() const { return linear_unit_; }
    const unit_of_measure& angular_unit() const { return angular_unit_; }
    void set_linear_unit(const unit_of_measure& unit) { linear_unit_ = unit; }
    void set_angular_unit(const unit_of_measure& unit) { angular_unit_ = unit; }
    double linear_unit_factor(uint16_t kind) const;
    double angular_unit_factor(uint16_t kind) const;
    double degrees_per_angular_unit(uint16_t kind) const;

    // Transformation definitions.
    int32_t add_transformation(const transformation_definition& definition) override;
    int32_t add_transformation_between(const std::string& source_name, const std::string& target_name,
                                       transformation* t, bool copy);
    int32_t transformation_count() const override { return static_cast<int32_t>(transformations_.size()); }
    transformation_definition* transformation_at(int32_t index);
    const transformation_definition* transformation_at(int32_t index) const;
    const transformation_definition* find_transformation(const std::string& source_name,
                                                         const std::string& target_name) const;
    transformation* find_transformation_by_name(const std::string& source_name,
                                                const std::string& target_name) const;
    int32_t find_transformation_index(int32_t a, int32_t b) const;
    int32_t find_transformation_index_containing(const std::vector<std::string>& words) const;

    // Vertical records, one per datum.
    int32_t vertical_record_count() const { return static_cast<int32_t>(vertical_datums_.size()); }
    vertical_datum* find_vertical_record(int32_t datum_index);
    const vertical_datum* find_vertical_record(int32_t datum_index) const override;
    const vertical_datum* find_vertical_record_by_datum_name(const std::string& name) const override;
    const vertical_datum* current_vertical_record() const;
    vertical_datum* add_vertical_record(const std::string& vertical_name, const std::string& datum_name);
    // The record, null on failure.
    vertical_datum* add_vertical_datum_record(const vertical_datum& datum);
    void update_vertical_record(vertical_datum& record);

    // Vertical models of a datum (by index: -1 the current datum; by name:
    // the exact name, ignoring case). Adders create the datum's vertical
    // record when missing and answer the stored model, null on refusal (a
    // missing model or datum, a zero offset, a model like a stored one).
    const vertical_datum::model_list* vertical_models(int32_t datum_index) const;
    const vertical_datum::model_list* vertical_models(const std::string& datum_name) const;
    const vertical_datum::model_list* vertical_models() const { return vertical_models(-1); }
    vertical_model* add_geoid_model(const geoid* g, int32_t datum_index, int32_t kind = model_kind::geoid);
    vertical_model* add_geoid_model_by_name(const geoid* g, const std::string& datum_name,
                                            int32_t kind = model_kind::geoid);
    vertical_model* add_fixed_offset(double offset_m, const std::string& datum_name);
    vertical_model* add_fixed_vertical_offset(double value, const unit_of_measure& unit, int32_t datum_index);
    vertical_model* find_vertical_model(int32_t model_id, const std::string& model_file,
                                        const std::string& datum_name) const;
    vertical_model* find_geoid_model(const geoid* g, const std::string& datum_name) const;
    vertical_model* find_fixed_offset_model(double offset_m, const std::string& datum_name) const;
    vertical_model* find_fixed_offset_model(double value, const unit_of_measure& unit,
                                            const std::string& datum_name) const;
    // False without the record or the datum; the forms without a unit also
    // answer true for an old value (replace) or a value (set) of exactly 0.
    bool replace_fixed_offset(const std::string& datum_name, double old_offset_m, double new_offset_m);
    bool replace_fixed_offset(const std::string& datum_name, double old_value, double new_value,
                              const unit_of_measure& unit);
    bool set_fixed_offset(const std::string& datum_name, double offset_m);
    bool set_fixed_offset(const std::string& datum_name, double value, const unit_of_measure& unit);
    // The sum of the datum's fixed offsets in metres / in the unit; 0
    // without a record or models.
    double fixed_offsets(int32_t datum_index) const;
    double fixed_offset_value(int32_t datum_index, const unit_of_measure& unit) const;

    // An unnamed unit of factor 1.0 takes the map projection's (linear) or
    // the current datum's (angular) unit when that one has an authority.
    void resolve_linear_unit();
    void resolve_angular_unit();

    const data_file_list& grid_files() const { return grid_files_; }
    bool initialized() const { return initialized_; }
    // Either operation list holds operations.
    bool is_prepared() const { return !datum_operations_.empty() || !transformation_operations_.empty(); }

    // Operations (the manager is their owner). A name form answers null
    // for a name of no record rather than the current datum's operation.
    operation* find_operation(int32_t type, uint16_t kind, int32_t code) override;
    operation* find_operation(int32_t type, uint16_t kind, const std::string& name) override;
    operation* find_operation_by_end(uint16_t kind, int32_t code) override;
    operation* find_operation_by_end(uint16_t kind, const std::string& name) override;
    operation* find_operation_by_code(int32_t type, int32_t code) override;
    operation* find_operation_by_code(int32_t type, const std::string& name) override;
    void position_to(position_item& position, int32_t datum, uint16_t kind) override;
    void position_to(position_item& position, const std::string& datum, uint16_t kind) override;
    void set_result_policy(int32_t mode) override { result_policy_.set_mode(mode); }
    error_policy& result_policy() override { return result_policy_; }
    void set_second_policy(int32_t mode) override { second_policy_.set_mode(mode); }
    error_policy& second_policy() override { return second_policy_; }

    // Once, when records exist: current datum, transformation indices,
    // vertical records, units.
    void initialize() override;
    // Binds every definition's operation to this manager and builds the
    // chains between the datums; required after the definition changed.
    void prepare_operations() override;
    void reprepare_operations();
    // A non-null operation gets the end names and codes (exchanged when
    // swap) and this manager as owner; the definition form takes the
    // definition's source and target names and indices.
    void bind_operation_ends(operation* op, const std::string& source_name, int32_t source_code,
                             const std::string& target_name, int32_t target_code, bool swap);
    void bind_transformation_operation(operation* op, const transformation_definition& definition, bool swap);
    void prepare_if_needed();
    // Every operation forgets its held values; the positions and caches too.
    void reset_values();

    // Conversion. Vertices are in the kind's units; datums by index.
    void set_input(const vertex3& v, int32_t code, uint16_t kind);
    void set_input(const vertex3& v, const std::string& name, uint16_t kind);
    // Its code, or its name's index for a negative code.
    void set_input(const position_item& position);
    vertex3 get_output(const std::string& name, uint16_t kind, uint16_t& state);
    vertex3 get_output(const std::string& name, uint16_t kind);
    vertex3 get_output(int32_t code, uint16_t kind, uint16_t& state);
    vertex3 get_output(int32_t code, uint16_t kind);
    // The position's value from its code (its name's index for a negative
    // code) and kind; the output state OR-ed into its state word.
    void get_output(position_item& position);
    void convert_input(const vertex3& v, int32_t code, uint16_t kind, uint16_t wanted_kind);
    // False, the output marked invalid input, for an input or a result the
    // kind cannot hold (position_refusal).
    bool compute_output(int32_t code, uint16_t kind);
    // set_input and get_output in one, with the same value and state. A
    // conversion between the same ends as before runs as the plain steps of
    // the operations it took then (when each has one), without the
    // operations' ends: what they held stays behind, and the next set_input
    // clears it. Any step that would fail runs the operations themselves.
    vertex3 convert(const vertex3& v, int32_t from, uint16_t from_kind, int32_t to, uint16_t to_kind,
                    uint16_t& state);
    // A chain of zero shifts between agreeing ellipsoids (one ellipsoid, or
    // GRS 1980 and WGS 84) leaves a geographic position as it is when the
    // shift is a transformation of its own (PROJ's no operation for ETRS89
    // to WGS 84 (1)); as the partner of a Helmert shift in a concatenation
    // it changes ellipsoid through geocentric coordinates, as PROJ ends such
    // a Helmert on the last ellipsoid. The first is the default.
    void set_zero_shifts_keep_geographic(bool keep);
    bool zero_shifts_keep_geographic() const { return zero_shifts_keep_geographic_; }
    // Between two datums (>= 0): the chain is zero shifts only / the chain
    // has a Helmert step that shifts (a datum to itself does neither; no
    // chain counts as such a shift).
    bool zero_shifts_only(int32_t from, int32_t to);
    bool shifts_by_helmert(int32_t from, int32_t to);
    const position_item& input_position() const { return input_position_; }
    const position_item& output_position() const { return output_position_; }
    // Why the last output is no position: the input's refusal, else the
    // result's when it was marked invalid input; empty otherwise.
    std::string refusal() const;

    // The WGS 84 record and the reference datum. Reference kinds: 11 WGS 84
    // added by the manager, 12 named WGS 84, 22 an ITRF record, 33 a datum
    // of the GRS 80 family.
    const geodetic_datum* wgs84_datum() const;
    int32_t find_wgs84_datum_index(bool allow_itrf) const;
    int32_t find_wgs84_datum(bool allow_itrf) override;
    bool update_wgs84_index(bool allow_itrf);
    int32_t find_grs80_datum(bool allow_itrf) const;
    int32_t ensure_wgs84_datum();
    // A GRS 1980 record joined by a null transformation to the record of
    // the nearest ellipsoid; the reference is not touched. The new index,
    // or the current one when none is picked or the name exists.
    int32_t ensure_grs80_record();
    bool ensure_grs80_datum(bool allow_itrf);
    // The named record becomes the WGS 84 record (a name of no record: the
    // current one); answers its index, or the GRS 80 reference index taken
    // by a kind-33 reference without one.
    int32_t set_wgs84_datum_name(const std::string& name);
    // Time-dependent Helmerts move to the epoch (0: the current decimal
    // year); answers how many.
    int32_t update_epochs(double epoch);
    int32_t nearest_ellipsoid_datums(const ellipsoid& shape, std::vector<int32_t>& candidates,
                                     int32_t excluded) const;
    int32_t pick_by_year(const std::vector<int32_t>& candidates, int year) const;
    int32_t pick_by_chain_length(const std::vector<int32_t>& candidates, int32_t index);
    void link_wgs84_by_ellipsoid();
    int32_t reference_kind();
    // A record named WGS 84 or an ITRF record (reference kind 12 or more).
    bool has_named_reference() { return reference_kind() >= 12; }
    // A record named WGS 84 or an ITRF record (kinds 12 and 22), not the
    // current datum standing for WGS 84 on its ellipsoid (kind 33).
    bool has_wgs84_or_itrf_record() { return reference_kind() == 12 || reference_kind() == 22; }
    std::string wgs84_datum_name() const { return datum_name(wgs84_index_); }
    // A new transformation from the current datum to the WGS 84 record
    // along the prepared chain; null when none or ambiguous.
    // A manager only initialised is prepared first.
    std::unique_ptr<transformation> transformation_to_wgs84() const override;

    // A UTM zone (1 to 60) on the current datum becomes the map projection;
    // another zone, or no current datum, leaves the present one.
    const geo2::map_projection* set_utm_zone(int zone, bool north);

    // Map projection values on the current datum, at a geographic vertex
    // in radians (0 and (1, 1) without a map projection); the engineering
    // grid's rotation and scales added when there is one.
    double grid_convergence(const vertex3& geographic) const;
    double rotate_convergence(double convergence) const;
    // The map projection's values between two points, in its arguments
    // (0 and 1.0 without a map projection); rotated or scaled by the
    // engineering grid when there is one.
    double line_convergence(const vertex3& p1, const vertex3& p2) const;
    double line_scale_factor(const vertex3& p1, const vertex3& p2) const;
    std::pair<double, double> point_scale_factors(const vertex3& geographic) const;
    // The same for a vertex of any kind on the current datum; reused only
    // for the very last input of the same kind (a point 50 m from a pole has
    // a convergence of its own).
    double convergence(const vertex3& v, uint16_t kind);
    std::pair<double, double> scale_factors(const vertex3& v, uint16_t kind);
    double cached_convergence() const { return convergence_cache_; }
    std::pair<double, double> cached_scale_factors() const { return {scale_cache_[0], scale_cache_[1]}; }

    // Geodesics on the current datum's ellipsoid: (distance, azimuth) and
    // the end point (radians); NaN when a conversion or the datum fails.
    std::pair<double, double> geodesic_inverse(const vertex3& a, const vertex3& b, uint16_t kind);
    // Geographic radians, on the current datum or the given one.
    std::pair<double, double> geodesic_inverse_geographic(const vertex3& a, const vertex3& b,
                                                          int32_t datum = -1) const;
    vertex3 geodesic_direct(const vertex3& v, uint16_t kind, double distance, double azimuth);
    vertex3 geodesic_direct(const vertex3& geographic, double distance, double azimuth) const;

    // The datum's vertical model at the position: given minus model height
    // (model minus given with sign for a kind with 0x20); 0 without one.
    double height_offset(const position_item& position, bool sign);
    double height_offset(const vertex3& v, const std::string& datum_name, uint16_t kind, bool sign);

    // End pairs: true when both ends name a datum. Names go through
    // datum_index, indices through resolve_datum_index.
    bool set_end_pair(const std::string& first_name, uint16_t first_kind, const std::string& second_name,
                      uint16_t second_kind, end_pair& pair) const;
    bool set_end_pair(int32_t first_index, uint16_t first_kind, int32_t second_index, uint16_t second_kind,
                      end_pair& pair) const;
    // The vertex from the pair's first end to its second. A conversion that
    // leaves no valid value gives the zero vertex and ok false, never the
    // operations' partial values.
    vertex3 transform_through(const vertex3& v, const end_pair& pair, bool& ok);

    // Kinds and units.
    static uint16_t unit_bits(uint16_t kind) { return static_cast<uint16_t>(kind & 0xFF00); }
    static uint16_t internal_kind(uint16_t kind);
    uint16_t effective_kind(int32_t code, uint16_t kind) const;
    uint16_t to_internal_units(uint16_t kind, vertex3& v) const;
    void from_internal_units(uint16_t kind, vertex3& v) const;

private:
    void copy_header_from(const coordinate_manager& other);
    void reset_caches();
    // Forgets the names datum_index resolved by their words.
    void names_changed();
    // Name map, vertical models and transformation names from old to new.
    int32_t carry_rename(const std::string& old_name, const std::string& new_name);
    const geodetic_datum* like_in_mode(const std::vector<std::string>& words, const geodetic_datum& datum,
                                       int mode) const;
    const geodetic_datum* datum_containing(const std::vector<std::string>& words, int32_t excluded) const;
    // Also records the grid files of grid transformations and of the
    // projection's shift grid.
    bool resolve_transformation_indices();
    // The geoid grid files of vertical records in use (status 1, 11, 12).
    void collect_model_files();
    void apply_reference_rule(int32_t kind, int32_t index);
    void set_reference_unconditionally(int32_t kind, int32_t index);
    void build_datum_transformations();
    // The built-in datum added and joined by a null transformation to the
    // record of the nearest ellipsoid (nearest out); -1 when none is picked
    // or the name exists.
    int32_t add_nearest_linked_datum(const geodetic_datum& built_in, int32_t& nearest, bool& linked);
    void set_input_position(const vertex3& v, int32_t code, uint16_t kind);
    // A conversion compiled from the steps its first point took.
    struct compiled_route {
        int32_t from;
        uint16_t from_kind;
        int32_t to;
        uint16_t to_kind;
        std::vector<step_trace::step> steps;
        uint16_t state;
        bool usable;
    };
    compiled_route* find_route(int32_t from, uint16_t from_kind, int32_t to, uint16_t to_kind);
    // The generic conversion of an input in internal units, its steps
    // recorded into a new route.
    void convert_and_compile(const vertex3& internal, int32_t from, uint16_t from_kind, int32_t to,
                             uint16_t to_kind);
    static bool run_route(const compiled_route& route, const vertex3& in, vertex3& out);
    // The routes point into the operations: every change of them drops them.
    void forget_routes();
    void bind_operation(operation* op, const std::string& name, int32_t code);
    bool fill_projection_caches(const vertex3& v, uint16_t kind);

    bool initialized_ = false;
    unit_of_measure linear_unit_;
    unit_of_measure angular_unit_;
    std::vector<geodetic_datum> datums_;
    std::vector<std::unique_ptr<transformation_definition>> transformations_;
    std::vector<vertical_datum> vertical_datums_;
    geo2::projection projection_;
    geo2::engineering_datum engineering_datum_;
    std::map<std::string, int32_t> datum_indices_;
    // Names that are no key of datum_indices_, as datum_index resolved them
    // by their words (-1: the current datum); the word search costs more
    // than the conversion of a point.
    mutable std::map<std::string, int32_t> resolved_names_;
    uint64_t resolution_version_ = 0;
    std::vector<operation*> datum_operations_;
    std::vector<operation*> transformation_operations_;
    datum_transformation_map datum_transformations_;
    operation_map operations_;
    position_item input_position_;
    position_item output_position_;
    std::vector<compiled_route> routes_;
    size_t last_route_ = 0;
    uint64_t routes_version_ = 0;
    // A compiled route ran after the operations took their values: they
    // hold another point's, which set_input must not take for this one's.
    bool held_values_stale_ = false;
    bool zero_shifts_keep_geographic_ = true;
    double convergence_cache_;
    double scale_cache_[2];
    authorized_alias_item datum_item_;
    authorized_alias_item crs_item_;
    int32_t current_index_ = -1;
    int32_t wgs84_index_ = -1;
    int32_t reference_code_ = -1;
    bool geocentric_ = false;
    int32_t reference_index_ = -1;
    error_policy second_policy_;
    error_policy result_policy_;
    data_file_list grid_files_;
};

// Why a position of the kind (its own units) is no position: a coordinate
// that is not a finite number, or a geographic latitude beyond 90 degrees
// either way; null when it is one (asked for every point: no text made).
const char* position_refusal(const vertex3& v, uint16_t kind);

// Why a conversion that threw gave no position: the reason an operation
// gave with its error (a projection's point beyond its domain, a
// definition it refuses), else a general one. Never empty.
std::string conversion_failure(const std::exception& error);
// The general reason, for a conversion that ended without a position and
// without a reason of its own.
inline constexpr const char* no_value_reason = "the conversion gives no value for it";

} // namespace Hvl::geo2
