// The map projection of a coordinate manager from the Projection header
// record and the parameter record of its family, and the correction grid
// that two of its cases carry.
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/hdb_text.h"
#include "geo2/objects/geo_error.h"
#include "geo2/objects/unit_base.h"

#include "geo2/grids/grid_model_settings.h"
#include "geo2/grids/shift.h"
#include "geo2/projections/albers_equal_area.h"
#include "geo2/projections/american_polyconic.h"
#include "geo2/projections/cassini_soldner.h"
#include "geo2/projections/equidistant_cylindrical.h"
#include "geo2/projections/hotine_oblique_mercator.h"
#include "geo2/projections/lambert_azimuthal_equal_area.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/mercator.h"
#include "geo2/projections/new_zealand_map_grid.h"
#include "geo2/projections/oblique_stereographic.h"
#include "geo2/projections/polar_stereographic.h"
#include "geo2/projections/tangent_plane.h"
#include "geo2/projections/transverse_mercator.h"
#include "geo2/registry/predefined_store.h"

#include <cmath>
#include <sstream>

namespace Hvl::geo2::db {

using detail::smallest_value;
using detail::unit_tolerance;

namespace {

using unit::traits::degrees_per_radian;
constexpr double pi = 3.141592653589793;
constexpr double half_pi = pi / 2.0;
// Degrees, minutes and float seconds of 90 degrees may come out a little
// beyond the pole.
constexpr double latitude_slack = 1e-9;

// The last field read is the two-byte number at 78, which ends at 80.
constexpr uint32_t projection_record_size = 80;

// The parameter record of each family and the bytes its layout takes.
struct family_layout {
    int32_t type;
    uint32_t size;
};
// Each size is where the last field read for the family ends: the scale factor at 56 here gives
// 64. The stereographic record ends with a 16-byte angle at 56, so 72, and the rectangular one
// with the radius at 88, so 96. Reading a further field means raising the size with it.
constexpr family_layout transverse_mercator_layout{record_type::transverse_mercator, 64};
constexpr family_layout mercator_layout{record_type::mercator, 56};
constexpr family_layout lambert_layout{record_type::lambert, 88};
constexpr family_layout oblique_mercator_layout{record_type::oblique_mercator, 104};
constexpr family_layout tangent_plane_layout{record_type::tangent_plane, 72};
constexpr family_layout stereographic_layout{record_type::stereographic, 72};
constexpr family_layout rectangular_layout{record_type::rectangular, 96};

bool is_one(double k0) { return std::fabs(1.0 - k0) <= smallest_value; }

// What every family is built from: origin and false origin of its record.
struct projection_inputs {
    // Both references are borrowed from the caller of build_projection; the struct is used only as
    // a local there and must not outlive them.
    const datum_ellipsoid& ellipsoid;
    const header_record& p;
    double u; // the projection unit's factor
    int32_t kind;
    // Offsets into the record, which differ from family to family. They are filled by position in
    // build_projection, so the order of these members must match those lists: latitude before
    // longitude, northing before easting.
    size_t latitude_at;
    size_t longitude_at;
    size_t northing_at;
    size_t easting_at;
    size_t k0_at;

    plane_pair origin() const
    {
        // The pair comes back as longitude, latitude, the reverse of the offsets passed in, and so
        // matches x and y of the plane pair.
        const auto [lon, lat] = origin_from_dms(p, latitude_at, longitude_at);
        return plane_pair(checked_longitude(lon, "longitude of origin"),
                          checked_latitude(lat, "latitude of origin"));
    }
    plane_pair false_origin() const
    {
        // Checked after the multiplication by the unit factor, so a product that overflows to
        // infinity is refused too.
        return plane_pair(checked(p.get<double>(easting_at) * u, "false easting"),
                          checked(p.get<double>(northing_at) * u, "false northing"));
    }
    double k0() const { return checked(p.get<double>(k0_at), "scale factor"); }
    // A latitude field (a standard parallel) in radians.
    double latitude(size_t offset, const char* what) const
    {
        return checked_latitude(p.dms_degrees(offset) / degrees_per_radian, what);
    }
    // An angle field of degrees (an azimuth, a grid angle) in radians.
    double degrees_field(size_t offset, const char* what) const
    {
        // The check comes before the division, so a refusal names the value as it stands in the
        // record.
        return checked(p.get<double>(offset), what) / degrees_per_radian;
    }
    // Scaled by the projection unit's factor, as the false origin is.
    double length(size_t offset, const char* what) const { return checked(p.get<double>(offset) * u, what); }

    // A damaged or forged record is refused here, naming its field, before
    // a projection is set up from values no projection can take.
    [[noreturn]] void refuse(const char* what, double value, const char* why) const
    {
        std::ostringstream text;
        // Seventeen digits are enough to tell any two doubles apart, so the message shows the
        // exact value.
        text.precision(17);
        text << "hdb parser - projection of kind " << kind << ": " << what << " " << value << " " << why;
        throw geo_error(text.str());
    }
    // The checks hand back the value they were given, so they can stand inside the expressions
    // that build a projection.
    double checked(double value, const char* what) const
    {
        if (!std::isfinite(value))
            refuse(what, value, "is no number");
        return value;
    }
    double checked_latitude(double radians, const char* what) const
    {
        // Written as a negated comparison so that a NaN, for which every comparison is false, is
        // refused as well. 90 degrees passes; 90.1 degrees is about 1.5725 radians against a limit
        // of about 1.5708 and does not.
        if (!(std::fabs(radians) <= half_pi + latitude_slack))
            refuse(what, radians * degrees_per_radian, "is no latitude");
        return radians;
    }
    double checked_longitude(double radians, const char* what) const
    {
        // The bound is a full turn either way, so 200 degrees is accepted and passed on without
        // being brought into the range of -180 to 180.
        if (!(std::fabs(radians) <= 2.0 * pi))
            refuse(what, radians * degrees_per_radian, "is no longitude");
        return radians;
    }
};

// The kind selects a family, the family its record and field offsets, and the kind then the class
// to build. Null comes back for an unknown kind or when the family has no record of full length; a
// record with impossible values throws instead. The angles are passed on in radians and the
// lengths scaled by the unit factor.
std::unique_ptr<map_projection> build_projection(int32_t kind, const record_index& index,
                                                 const datum_ellipsoid& ellipsoid, double u)
{
    auto record = [&index](const family_layout& layout) { return first_record(index, layout.type, layout.size); };
    const header_record* r = nullptr;
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 23: {
        if (!(r = record(transverse_mercator_layout)))
            return nullptr;
        // The numbers are the offsets of latitude, longitude, northing, easting and scale factor.
        // The angles take 16 bytes each, so a latitude at 4 is followed by the longitude at 20.
        const projection_inputs in{ellipsoid, *r, u, kind, 4, 20, 40, 48, 56};
        if (kind == 23)
            return std::make_unique<transverse_mercator_south>(ellipsoid, in.origin(), in.false_origin(), in.k0());
        return std::make_unique<transverse_mercator>(ellipsoid, in.origin(), in.false_origin(), in.k0());
    }
    case 5:
    case 6:
    case 8:
    case 19:
    case 20:
    case 21:
    case 22: {
        if (!(r = record(lambert_layout)))
            return nullptr;
        const projection_inputs in{ellipsoid, *r, u, kind, 32, 48, 64, 72, 80};
        // Both parallels are read before the kind is looked at, so a bad parallel also refuses
        // kinds 5, 8 and 20, which do not use them.
        const double first = in.latitude(0, "first standard parallel");
        const double second = in.latitude(16, "second standard parallel");
        switch (kind) {
        case 5:
            return std::make_unique<lambert_conic_conformal_1sp>(ellipsoid, in.origin(), in.false_origin(), in.k0());
        case 6:
            return std::make_unique<lambert_conic_conformal_2sp>(ellipsoid, in.origin(), in.false_origin(), in.k0(),
                                                                 first, second);
        case 8:
            return std::make_unique<cassini_soldner>(ellipsoid, in.origin(), in.false_origin(), in.k0());
        case 19:
            return std::make_unique<albers_equal_area>(ellipsoid, in.origin(), in.false_origin(), in.k0(), first,
                                                       second);
        case 20:
            return std::make_unique<lambert_conic_conformal_1sp_west>(ellipsoid, in.origin(), in.false_origin(),
                                                                      in.k0());
        case 21:
            return std::make_unique<lambert_conic_conformal_2sp_belgium>(ellipsoid, in.origin(), in.false_origin(),
                                                                         in.k0(), first, second);
        // The outer labels leave only kind 22 for this branch.
        default:
            return std::make_unique<lambert_conic_conformal_2sp_michigan>(ellipsoid, in.origin(), in.false_origin(),
                                                                          in.k0(), first, second);
        }
    }
    case 7:
    case 11:
    case 17: {
        if (!(r = record(mercator_layout)))
            return nullptr;
        const projection_inputs in{ellipsoid, *r, u, kind, 0, 16, 32, 40, 48};
        if (kind == 11)
            return std::make_unique<new_zealand_map_grid>(ellipsoid, in.origin(), in.false_origin(), in.k0());
        if (kind == 17)
            return std::make_unique<american_polyconic>(ellipsoid, in.origin(), in.false_origin(), in.k0());
        const plane_pair origin = in.origin();
        // An origin on the equator or a scale factor of one is taken by the plain constructor.
        // Only a latitude away from zero together with another scale needs the variant that
        // carries both.
        if (latitude_is_zero(origin.y, 0.0) || is_one(in.k0()))
            return std::make_unique<mercator>(ellipsoid, origin, in.false_origin(), in.k0());
        return std::make_unique<mercator>(mercator::variant_c_with_scale(ellipsoid, origin, in.false_origin(), in.k0()));
    }
    case 9:
    case 13: {
        if (!(r = record(oblique_mercator_layout)))
            return nullptr;
        const projection_inputs in{ellipsoid, *r, u, kind, 0, 16, 80, 88, 96};
        // Azimuth and grid angle are plain doubles in degrees, unlike the origin, which is stored
        // as degrees, minutes and seconds.
        const double azimuth = in.degrees_field(64, "azimuth");
        const double grid_angle = in.degrees_field(72, "rectified grid angle");
        // The two kinds differ only in the constructor: 9 passes the false origin as two numbers,
        // 13 as one pair. Merging the calls would remove the difference between the kinds.
        if (kind == 9)
            return std::make_unique<hotine_oblique_mercator>(ellipsoid, in.origin(), in.false_origin().x,
                                                             in.false_origin().y, in.k0(), azimuth, grid_angle);
        return std::make_unique<hotine_oblique_mercator>(ellipsoid, in.origin(), in.false_origin(), in.k0(), azimuth,
                                                         grid_angle);
    }
    case 10:
    case 14:
    case 18: {
        if (!(r = record(stereographic_layout)))
            return nullptr;
        const projection_inputs in{ellipsoid, *r, u, kind, 0, 16, 32, 40, 48};
        if (kind == 18)
            return std::make_unique<lambert_azimuthal_equal_area>(ellipsoid, in.origin(), in.false_origin(), in.k0());
        // Read only after kind 18 has returned, so that kind is not refused for a bad value here.
        // Kind 14 has the field checked but does not use it.
        const double standard_parallel = in.latitude(56, "standard parallel");
        if (kind == 14 || standard_parallel == 0.0)
            return std::make_unique<stereographic>(ellipsoid, in.origin(), in.false_origin(), in.k0());
        // With a scale of one the standard parallel defines the projection, and only the longitude
        // of the origin is used. With any other scale the origin and the scale define it and the
        // parallel is left aside.
        if (is_one(in.k0()))
            return std::make_unique<polar_stereographic>(ellipsoid, in.origin().x, standard_parallel,
                                                         in.false_origin());
        return std::make_unique<polar_stereographic>(ellipsoid, in.origin(), in.false_origin(), in.k0());
    }
    case 12: {
        if (!(r = record(tangent_plane_layout)))
            return nullptr;
        const projection_inputs in{ellipsoid, *r, u, kind, 0, 16, 48, 56, 64};
        // The height of the origin is a length in the projection unit and the grid angle is in
        // degrees; the two have separate readers for that reason.
        return std::make_unique<tangent_plane>(ellipsoid, in.origin(), in.false_origin(), in.k0(),
                                               in.length(32, "height of origin"),
                                               in.degrees_field(40, "grid angle"));
    }
    case 15:
    case 16: {
        if (!(r = record(rectangular_layout)))
            return nullptr;
        const projection_inputs in{ellipsoid, *r, u, kind, 0, 16, 32, 40, 48};
        auto projection = std::make_unique<equidistant_cylindrical_spherical>(
            ellipsoid, in.origin(), in.latitude(56, "standard parallel"), in.false_origin(), in.k0());
        const double radius = in.length(88, "sphere radius");
        // The radius is set apart only if it differs from the ellipsoid: on a sphere of 6371000, a
        // stored 6371000.00005 counts as the same and 6371001 does not. A flattened ellipsoid is
        // never the same sphere.
        const bool same_sphere = ellipsoid.flattening() == 0.0 && ellipsoid.semi_major_axis() > 0.0 &&
                                 std::fabs(ellipsoid.semi_major_axis() - radius) <= 0.0001;
        if (!same_sphere)
            projection->set_parameter_17(radius, true);
        return projection;
    }
    // Needs no parameter record, so it is built even when the index has none.
    case 1000:
        return std::make_unique<plate_carree>();
    default:
        return nullptr;
    }
}

} // namespace

// Returns longitude first although the latitude offset is passed first. The values are in radians
// and not range-checked; projection_inputs does that for its origin.
std::pair<double, double> origin_from_dms(const header_record& record, size_t latitude_offset,
                                          size_t longitude_offset)
{
    return {record.dms_degrees(longitude_offset) / degrees_per_radian,
            record.dms_degrees(latitude_offset) / degrees_per_radian};
}

// Needs the current datum and the manager's units, so those must be set first. Every early return
// comes before the first change to the manager, as does an exception for a refused record, so the
// manager then keeps the projection it had.
void set_map_projection(const record_index& index, coordinate_manager* manager)
{
    if (!manager)
        return;
    const geodetic_datum* datum = manager->current_datum();
    if (!datum)
        return;
    const unit_of_measure linear = resolve_unit_of_measure(manager->linear_unit(), unit_kind_length);
    unit_of_measure angular = resolve_unit_of_measure(manager->angular_unit(), unit_kind_angle);
    // The negated comparison also catches a factor that is NaN. A unit without a factor or a name
    // is replaced by the degree.
    if (!(angular.factor() > unit_tolerance) || angular.name().empty())
        angular = unit_of_measure::degree();

    const header_record* p = first_record(index, record_type::projection, projection_record_size);
    if (!p)
        return;
    const double factor = p->get<double>(8);
    unit_of_measure unit(factor, 0);
    // A factor close to the manager's linear unit, or one of practically zero, takes over that
    // unit itself, so the projection gets its name and code and not just a bare factor. A stored 0
    // thus means the manager's unit.
    if (unit.is_equal(linear, unit_tolerance) || std::fabs(factor) <= smallest_value)
        unit = linear;

    const int32_t kind = p->get<int32_t>(0);
    // The factor of the unit just settled is passed, not the stored one, which may be 0 and would
    // reduce the false origin to nothing.
    std::unique_ptr<map_projection> projection = build_projection(kind, index, datum->ellipsoid(), unit.factor());
    if (!projection)
        return;

    projection->method().set_authority(authority("EPSG", projection->method_code()));
    // The name field takes 60 bytes from offset 16 and so ends at 76, where the shift model number
    // begins.
    projection->set_name(detail::trim(p->text(16, 60)));
    projection->set_linear_unit(unit);
    projection->set_angular_unit(angular);

    std::unique_ptr<shift_grid> grid;
    // Kind 14 gets its fixed pair of files whatever model numbers the record holds; the numbers
    // matter only for the other kinds.
    if (kind == 14) {
        grid = std::make_unique<shift_rdnaptrans>();
        grid->set_x_file("RDNAPTRANSX2C.grd");
        grid->set_y_file("RDNAPTRANSY2C.grd");
    } else {
        const int16_t model_id = p->get<int16_t>(76);
        const int16_t second = p->get<int16_t>(78);
        // Both numbers must be positive, but only the first selects the model; the second is
        // merely tested.
        if (model_id > 0 && second > 0) {
            const std::string file = predefined::shift_model_file_by_id(predefined::model_identifier(model_id));
            if (!file.empty()) {
                grid = std::make_unique<shift_projected>();
                // The model gives a common stem for two files: a stem "abc" leads to "abcE.BIN"
                // for x and "abcN.BIN" for y.
                grid->set_x_file(file + "E.BIN");
                grid->set_y_file(file + "N.BIN");
                grid->set_data_mask(grid_model_defaults().grid_mask_value);
            }
        }
    }

    // Copied before the projection is moved into the manager, since the local pointer is null
    // after that.
    const std::string name = projection->name();
    manager->set_map_projection(std::move(projection));
    // The grid is still null here if neither case above applied, and it is passed on all the same.
    manager->set_correction_grid(std::move(grid));
    manager->set_component_name(selector_projection, name);
}

} // namespace Hvl::geo2::db
