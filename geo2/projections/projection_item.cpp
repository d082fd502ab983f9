#include "geo2/projections/projection_item.h"

#include "foundation/string_format.h"
#include "geo2/projections/datum_sphere.h"

#include <cmath>
#include <limits>

namespace Hvl::geo2 {

namespace {
// Only a scale of zero is one not given: a tiny scale factor is a value.
double replace_zero(double v, double replacement) { return v == 0.0 ? replacement : v; }

const char* variant_text(int32_t v)
{
    switch (v) {
    case 1:
        return "A";
    case 2:
        return "B";
    case 3:
        return "C";
    default:
        return "default";
    }
}

const char* orientation_text(int32_t v)
{
    switch (v) {
    case 1:
        return "E N";
    case 2:
        return "W S";
    case 3:
        return "W N";
    default:
        return "default";
    }
}
} // namespace

projection_item::projection_item()
    : geodetic_method_item(std::string()), parameter_item(pp_count), ellipsoid_(default_datum_ellipsoid())
{
}

projection_item::projection_item(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                 const plane_pair& false_origin, double scale_factor)
    : geodetic_method_item(std::string()), parameter_item(pp_count), ellipsoid_(ellipsoid), origin_(origin),
      false_origin_(false_origin), scale_factor_(scale_factor)
{
    // Not virtual here: no family is built yet.
    projection_item::set_axis_scales(vertex3(scale_factor, scale_factor, 1.0));
}

projection_item::projection_item(const datum_sphere& sphere, const plane_pair& origin,
                                 const plane_pair& false_origin, double scale_factor)
    : projection_item(datum_ellipsoid(sphere.name(), sphere.radius(), 0.0), origin, false_origin, scale_factor)
{
}

projection_item& projection_item::operator=(const projection_item& other)
{
    if (this == &other)
        return *this;
    geodetic_method_item::operator=(other);
    parameter_item::operator=(other);
    ellipsoid_ = other.ellipsoid_;
    origin_ = other.origin_;
    false_origin_ = other.false_origin_;
    scale_factor_ = other.scale_factor_;
    for (int i = 0; i < 8; ++i)
        further_[i] = other.further_[i];
    variant_ = other.variant_;
    axis_orientation_ = other.axis_orientation_;
    axis_scales_ = other.axis_scales_;
    reciprocal_scales_ = other.reciprocal_scales_;
    update_derived();
    return *this;
}

bool projection_item::operator==(const projection_item& other) const
{
    if (!(status() == other.status() && name() == other.name() && authority_code() == other.authority_code() &&
          authority_name() == other.authority_name() && method_item::operator==(other) &&
          linear_unit_.is_equal(other.linear_unit_) && angular_unit_.is_equal(other.angular_unit_) &&
          scale_unit_.is_equal(other.scale_unit_) && area_item::operator==(other) &&
          ellipsoid_ == other.ellipsoid_))
        return false;
    for (int i = 0; i < 8; ++i)
        if (further_[i] != other.further_[i])
            return false;
    return origin_ == other.origin_ && false_origin_ == other.false_origin_ &&
           scale_factor_ == other.scale_factor_ && variant_ == other.variant_ &&
           axis_orientation_ == other.axis_orientation_ && axis_scales_ == other.axis_scales_ &&
           reciprocal_scales_ == other.reciprocal_scales_;
}

void projection_item::set_axis_scales(const vertex3& scales)
{
    const double x = replace_zero(scales.x, 1.0);
    const double y = replace_zero(scales.y, x);
    const double z = replace_zero(scales.z, 1.0);
    axis_scales_ = vertex3(x, y, z);
    reciprocal_scales_ = vertex3(1.0 / x, 1.0 / y, 1.0 / z);
}

void projection_item::mark_parameters_set(std::initializer_list<projection_parameter_id_t> ids)
{
    for (projection_parameter_id_t id : ids)
        mark_parameter_set(id);
}

void projection_item::mark_origin_parameters_set(double scale_factor)
{
    mark_parameters_set({pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing});
    if (scale_factor != 1.0)
        mark_parameters_set({pp_scale_factor});
}

void projection_item::mark_and_notify(projection_parameter_id_t id, bool notify)
{
    mark_parameter_set(id);
    if (notify && uses_parameter(id))
        parameter_changed(id);
}

void projection_item::notify_pair(projection_parameter_id_t first, projection_parameter_id_t second, bool notify)
{
    mark_parameter_set(first);
    mark_parameter_set(second);
    if (notify && (uses_parameter(first) || uses_parameter(second)))
        parameter_changed(second);
}

void projection_item::set_ellipsoid(const datum_ellipsoid& e, bool notify)
{
    ellipsoid_ = e;
    mark_and_notify(pp_ellipsoid, notify);
}

void projection_item::set_origin(const plane_pair& origin, bool notify)
{
    origin_ = origin;
    notify_pair(pp_latitude_of_origin, pp_longitude_of_origin, notify);
}

void projection_item::set_false_origin(const plane_pair& false_origin, bool notify)
{
    false_origin_ = false_origin;
    notify_pair(pp_false_easting, pp_false_northing, notify);
}

void projection_item::set_scale_factor(double k, bool notify)
{
    if (k == 0.0)
        return;
    set_axis_scales(k);
    scale_factor_ = k;
    mark_and_notify(pp_scale_factor, notify);
}

void projection_item::set_standard_parallels(const plane_pair& parallels, bool notify)
{
    further_[0] = parallels.x;
    further_[1] = parallels.y;
    notify_pair(pp_standard_parallel_1, pp_standard_parallel_2, notify);
}

void projection_item::set_further(projection_parameter_id_t id, double v, bool notify)
{
    further_[further_index(id)] = v;
    mark_and_notify(id, notify);
}

void projection_item::set_variant(int32_t variant, bool notify)
{
    if (variant == variant_)
        return;
    variant_ = variant;
    mark_and_notify(pp_variant, notify);
}

void projection_item::set_axis_orientation(int32_t orientation, bool notify)
{
    if (orientation == axis_orientation_)
        return;
    axis_orientation_ = orientation;
    mark_and_notify(pp_axis_orientation, notify);
}

double projection_item::parameter_value(projection_parameter_id_t id) const
{
    switch (id) {
    case pp_latitude_of_origin:
        return origin_.y;
    case pp_longitude_of_origin:
        return origin_.x;
    case pp_false_easting:
        return false_origin_.x;
    case pp_false_northing:
        return false_origin_.y;
    case pp_scale_factor:
        return scale_factor_;
    default:
        return is_further_id(id) ? further(id) : 0.0;
    }
}

void projection_item::set_parameter_value(projection_parameter_id_t id, double value, bool notify)
{
    switch (id) {
    case pp_latitude_of_origin:
        set_origin({origin_.x, value}, notify);
        break;
    case pp_longitude_of_origin:
        set_origin({value, origin_.y}, notify);
        break;
    case pp_false_easting:
        set_false_origin({value, false_origin_.y}, notify);
        break;
    case pp_false_northing:
        set_false_origin({false_origin_.x, value}, notify);
        break;
    case pp_scale_factor:
        set_scale_factor(value, notify);
        break;
    default:
        if (is_further_id(id))
            set_further(id, value, notify);
        break;
    }
}

void projection_item::set_parameter_text(projection_parameter_id_t id, const std::string& text, bool notify)
{
    if (is_length_parameter(id) || is_angle_parameter(id) || is_scale_parameter(id)) {
        // A malformed number must not become a silent central meridian of 0.
        const double value = Hvl::string_to_double(text, std::numeric_limits<double>::quiet_NaN());
        if (!std::isnan(value))
            set_parameter_value(id, value, notify);
        return;
    }
    if (const auto field = descriptive_method_field(id, pp_linear_unit_name))
        set_field_text(*field, text);
}

bool projection_item::is_parameter_set(projection_parameter_id_t id) const
{
    if (id != pp_name && id != pp_status)
        if (const auto field = descriptive_method_field(id, pp_linear_unit_name))
            return is_field_given(*field);
    return parameter_item::is_parameter_set(id);
}

std::string projection_item::parameter_text(projection_parameter_id_t id) const
{
    if (const auto field = descriptive_method_field(id, pp_linear_unit_name))
        return field_text(*field);
    switch (id) {
    case pp_ellipsoid:
        return ellipsoid_.name();
    case pp_latitude_of_origin:
    case pp_longitude_of_origin:
    case pp_standard_parallel_1:
    case pp_standard_parallel_2:
    case pp_azimuth:
    case pp_rectified_grid_angle:
    case pp_zone_width:
        return Hvl::to_string_fixed(parameter_value(id), 16);
    case pp_false_easting:
    case pp_false_northing:
    case pp_parameter_17:
    case pp_vertical_offset:
    case pp_accuracy:
        return Hvl::to_string_fixed(parameter_value(id), 4);
    case pp_scale_factor:
        return Hvl::to_string_fixed(scale_factor_, 15);
    case pp_variant:
        return variant_text(variant_);
    case pp_axis_orientation:
        return orientation_text(axis_orientation_);
    default:
        return "unknown parameter";
    }
}

int32_t projection_item::parameter_unit_kind(projection_parameter_id_t id) const
{
    switch (id) {
    case pp_latitude_of_origin:
    case pp_longitude_of_origin:
    case pp_standard_parallel_1:
    case pp_standard_parallel_2:
    case pp_azimuth:
    case pp_rectified_grid_angle:
    case pp_zone_width:
        return 2;
    case pp_false_easting:
    case pp_false_northing:
    case pp_parameter_17:
    case pp_vertical_offset:
    case pp_accuracy:
        return 1;
    case pp_scale_factor:
        return 3;
    default:
        return 0;
    }
}

void projection_item::set_default_units()
{
    set_linear_unit(unit_of_measure::meter());
    set_angular_unit(unit_of_measure::degree());
    set_scale_unit(unit_of_measure::unity());
}

void projection_item::set_default_area() { set_world_area(); }

} // namespace Hvl::geo2
