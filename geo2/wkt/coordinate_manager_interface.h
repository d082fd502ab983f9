// The coordinate reference definition and the transform manager as the WKT
// builder fills them and the WKT writer reads them. The manager itself
// belongs to a higher library, which implements these interfaces; geo2's
// WKT code only ever sees them through here.
//
// Datum records are geodetic datums: the item's name and authority are
// those of the CRS, the datum reference names the datum itself. Indices are
// 0-based; -1 answers "none".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Hvl::geo2 {
class authority;
class engineering_datum;
class engineering_grid;
class geodetic_datum;
class map_projection;
class projection;
class shift_grid;
class transformation;
class transformation_definition;
class unit_of_measure;
class vertical_datum;
} // namespace Hvl::geo2

namespace Hvl::geo2::wkt {

// Selector codes of set_component_name and component_name.
enum component_selector : int32_t {
    component_current_datum = 2,
    component_projection = 4,
    component_engineering_datum = 8,
    component_crs_name = 12,
    component_vertical_record = 32,
    component_own_name = 255,
};

// Coordinate-kind words answered by coordinate_kind.
inline constexpr int32_t coordinate_kind_projected_internal = 0x1004;
inline constexpr int32_t coordinate_kind_projected = 0x8004;
inline constexpr int32_t coordinate_kind_geographic_internal = 0x0102;
inline constexpr int32_t coordinate_kind_geographic = 0x0802;
// Geocentric X, Y, Z with the ellipsoidal height's bit, as the datum
// operations give them (4113 internally).
inline constexpr int32_t coordinate_kind_geocentric_internal = 0x1011;
inline constexpr int32_t coordinate_kind_geocentric = 0x8011;
inline constexpr int32_t coordinate_kind_engineering_bit = 0x0008;
inline constexpr int32_t coordinate_kind_vertical_bit = 0x0020;

class coordinate_manager_interface {
public:
    virtual ~coordinate_manager_interface() = default;

    // A new, empty manager of the same implementation, and a copy of this
    // one; both owned by the caller.
    virtual std::unique_ptr<coordinate_manager_interface> create_empty() const = 0;
    virtual std::unique_ptr<coordinate_manager_interface> clone() const = 0;

    // The manager's own name, authority and units.
    virtual const std::string& name() const = 0;
    virtual void set_name(const std::string& name) = 0;
    virtual const geo2::authority& get_authority() const = 0;
    virtual void set_authority(const geo2::authority& authority) = 0;
    virtual const unit_of_measure& length_unit() const = 0;
    virtual void set_length_unit(const unit_of_measure& unit) = 0;
    virtual const unit_of_measure& angle_unit() const = 0;
    virtual void set_angle_unit(const unit_of_measure& unit) = 0;
    virtual bool is_initialized() const = 0;

    // Datum records. add_datum keeps a copy and refuses (-1) a name the
    // manager holds already, ignoring case.
    virtual int32_t add_datum(const geodetic_datum& datum) = 0;
    virtual int32_t datum_count() const = 0;
    virtual geodetic_datum* datum_at(int32_t index) = 0;
    virtual const geodetic_datum* datum_at(int32_t index) const = 0;
    virtual std::string datum_name(int32_t index) const = 0;
    // Ignoring case, the current record tried first.
    virtual const geodetic_datum* find_datum_by_name(const std::string& name) const = 0;
    virtual int32_t find_datum_index(const std::string& name) const = 0;
    // The record named with "WGS" and "84" (else "ITRF" when allowed); the
    // index found is kept as wgs84_datum_index.
    virtual int32_t find_wgs84_datum(bool allow_itrf) = 0;
    virtual int32_t wgs84_datum_index() const = 0;
    // The name becomes the current datum's; the answer is the index the
    // name looks up, which falls back to the current datum for a name that
    // matches no record (negative only without a current datum).
    virtual int32_t select_datum(const std::string& name) = 0;
    virtual geodetic_datum* current_datum() = 0;
    virtual const geodetic_datum* current_datum() const = 0;
    virtual const std::string& current_datum_name() const = 0;
    virtual int32_t find_current_datum_index() const = 0;

    // Geocentric for a geocentric CRS; else projected with a map
    // projection, else geographic (internal or external form), plus the
    // engineering and vertical bits.
    virtual int32_t coordinate_kind(bool internal) const = 0;
    // A geocentric CRS holds its current datum's X, Y, Z.
    virtual void set_geocentric(bool geocentric) = 0;
    virtual bool is_geocentric() const = 0;

    // Names by selector (component_selector); other selectors do nothing
    // or answer an empty text. With fallback the name of a component's
    // inner object stands in for an empty one.
    virtual void set_component_name(int32_t selector, const std::string& name) = 0;
    virtual std::string component_name(int32_t selector, bool fallback) const = 0;

    // Transformation definitions. add_transformation keeps a copy; the
    // between form names the definition after both datums and refuses (-1)
    // equal names, unknown datums and no transformation.
    virtual int32_t add_transformation(const transformation_definition& definition) = 0;
    virtual int32_t add_transformation_between(const std::string& source_datum, const std::string& target_datum,
                                               std::unique_ptr<transformation> transformation) = 0;
    virtual int32_t add_transformation_between(const std::string& source_datum, const std::string& target_datum,
                                               const transformation& copied) = 0;
    virtual int32_t transformation_count() const = 0;
    virtual const transformation_definition* transformation_at_const(int32_t index) const = 0;
    // A new transformation from the current datum to the WGS 84 record;
    // null when the manager has none.
    virtual std::unique_ptr<transformation> transformation_to_wgs84() const = 0;

    // Vertical records, one per datum; add_vertical_datum keeps a copy for
    // the datum its model reference names.
    virtual void add_vertical_datum(const vertical_datum& datum) = 0;
    virtual const vertical_datum* find_vertical_record_by_datum_name(const std::string& name) const = 0;
    virtual const vertical_datum* find_vertical_record(int32_t datum_index) const = 0;

    // The projection component and what it holds. The unique_ptr forms
    // take the object over, the reference forms keep a copy.
    virtual geo2::projection* projection() = 0;
    virtual const geo2::projection* projection() const = 0;
    virtual const geo2::map_projection* map_projection() const = 0;
    // The projection component when the named datum is the current one.
    virtual const geo2::projection* projection_for_datum(const std::string& datum_name) const = 0;
    virtual void set_map_projection(std::unique_ptr<geo2::map_projection> projection) = 0;
    virtual void set_map_projection(const geo2::map_projection& copied) = 0;
    virtual void set_correction_grid(std::unique_ptr<shift_grid> grid) = 0;
    virtual void set_correction_grid(const shift_grid& copied) = 0;

    // The engineering datum component (null without one).
    virtual geo2::engineering_datum* engineering_datum() = 0;
    virtual const geo2::engineering_datum* engineering_datum() const = 0;
    virtual void set_engineering_datum(const geo2::engineering_datum& datum) = 0;
    virtual void set_engineering_datum_item(std::unique_ptr<engineering_grid> grid) = 0;
    virtual void set_engineering_datum_item(const engineering_grid& copied) = 0;

    // Completes the manager before use: the WGS 84 index, initialize, and
    // the operations of the projection, transformations and vertical
    // records.
    virtual void prepare_operations() = 0;
    // Once, when datum records exist: builds the datum and vertical-datum
    // operations and sets the initialised flag.
    virtual void initialize() = 0;
};

class transform_manager_interface {
public:
    virtual ~transform_manager_interface() = default;

    // A fresh, empty coordinate manager of the kind this transform manager
    // keeps, for a definition built before it is added.
    virtual std::unique_ptr<coordinate_manager_interface> create_coordinate_manager() const = 0;
    // Appends a copy; the index of the copy.
    virtual int32_t add_coordinate_manager(const coordinate_manager_interface& manager) = 0;
    virtual coordinate_manager_interface* manager_at(int32_t index) = 0;
    virtual const coordinate_manager_interface* manager_at(int32_t index) const = 0;
};

} // namespace Hvl::geo2::wkt
