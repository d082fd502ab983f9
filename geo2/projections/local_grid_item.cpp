#include "geo2/projections/local_grid_item.h"

#include "foundation/string_format.h"
#include "geo2/projections/projection_constants.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace Hvl::geo2 {

namespace {
using projection_constants::half_pi;
constexpr double baseline_minimum = 0.0001;

// Ids 0 to 5 and 42 to 47: the fields every method definition carries.
std::optional<method_field> descriptive_field(local_grid_parameter_id_t id)
{
    return descriptive_method_field(id, lg_linear_unit_name);
}

double zero_to(double v, double replacement) { return std::fabs(v) <= DBL_EPSILON ? replacement : v; }

const char* mode_text(int32_t mode)
{
    switch (mode) {
    case local_grid_mode::one_point:
        return "ONE POINT";
    case local_grid_mode::two_points:
        return "TWO POINTS";
    case local_grid_mode::p6_right:
        return "P6 RIGHT";
    case local_grid_mode::p6_left:
        return "P6 LEFT";
    default:
        return "default";
    }
}

vertex3 with_component(vertex3 v, int i, double value)
{
    (i == 0 ? v.x : i == 1 ? v.y : v.z) = value;
    return v;
}

value_pair with_component(value_pair p, int i, double value)
{
    (i == 0 ? p.first : p.second) = value;
    return p;
}
} // namespace

local_grid_item::local_grid_item() : geodetic_method_item(std::string()), parameter_item(lg_count) {}

local_grid_item& local_grid_item::operator=(const local_grid_item& other)
{
    if (this == &other)
        return *this;
    geodetic_method_item::operator=(other);
    parameter_item::operator=(other);
    local_origin_ = other.local_origin_;
    local_second_ = other.local_second_;
    global_origin_ = other.global_origin_;
    global_second_ = other.global_second_;
    local_factors_ = other.local_factors_;
    global_factors_ = other.global_factors_;
    scales_ = other.scales_;
    local_azimuths_ = other.local_azimuths_;
    global_azimuths_ = other.global_azimuths_;
    rotations_ = other.rotations_;
    scale_pair_ = other.scale_pair_;
    height_offset_ = other.height_offset_;
    length_value_ = other.length_value_;
    mode_ = other.mode_;
    update_derived();
    return *this;
}

bool local_grid_item::operator==(const local_grid_item& other) const
{
    return status() == other.status() && name() == other.name() && authority_code() == other.authority_code() &&
           authority_name() == other.authority_name() && method_item::operator==(other) &&
           linear_unit_.is_equal(other.linear_unit_) && angular_unit_.is_equal(other.angular_unit_) &&
           scale_unit_.is_equal(other.scale_unit_) && area_item::operator==(other) &&
           local_origin_ == other.local_origin_ && local_second_ == other.local_second_ &&
           global_origin_ == other.global_origin_ && global_second_ == other.global_second_ &&
           local_factors_ == other.local_factors_ && global_factors_ == other.global_factors_ &&
           scales_ == other.scales_ && local_azimuths_ == other.local_azimuths_ &&
           global_azimuths_ == other.global_azimuths_ && rotations_ == other.rotations_ &&
           scale_pair_ == other.scale_pair_ && height_offset_ == other.height_offset_ &&
           length_value_ == other.length_value_ && mode_ == other.mode_;
}

vertex3 local_grid_item::apply_factor_rule(const vertex3& f)
{
    const double x = zero_to(f.x, 1.0);
    return vertex3(x, zero_to(f.y, x), zero_to(f.z, 1.0));
}

double local_grid_item::quadratic_mean(double a, double b) { return std::sqrt((a * a + b * b) / 2.0); }

void local_grid_item::mark(std::initializer_list<local_grid_parameter_id_t> ids, bool notify)
{
    bool used = false;
    local_grid_parameter_id_t last = lg_name;
    for (local_grid_parameter_id_t id : ids) {
        mark_parameter_set(id);
        used = used || uses_parameter(id);
        last = id;
    }
    if (notify && used)
        parameter_changed(last);
}

void local_grid_item::rotations_from_azimuths()
{
    rotations_ = {global_azimuths_.first - local_azimuths_.first, global_azimuths_.second - local_azimuths_.second};
}

void local_grid_item::height_offset_from_origins()
{
    height_offset_ = global_origin_.z - scale_factors().z * local_origin_.z;
}

void local_grid_item::update_definition(int32_t mode)
{
    if (mode != local_grid_mode::none && mode != mode_) {
        mode_ = mode;
        mark_parameter_set(lg_definition_mode);
    }
    if (mode_ == local_grid_mode::one_point) {
        // By the factor rule, so that a zero factor stands for the default
        // instead of turning the scale infinite.
        const vertex3 l = apply_factor_rule(local_factors_), g = apply_factor_rule(global_factors_);
        scales_ = vertex3(l.x / g.x, l.y / g.y, l.z / g.z);
        rotations_from_azimuths();
    } else if (mode_ == local_grid_mode::two_points) {
        const double dx = local_second_.x - local_origin_.x, dy = local_second_.y - local_origin_.y;
        const double dz = local_second_.z - local_origin_.z;
        const double gx = global_second_.x - global_origin_.x, gy = global_second_.y - global_origin_.y;
        const double gz = global_second_.z - global_origin_.z;
        const double dl = std::hypot(dx, dy), dg = std::hypot(gx, gy);
        double s = 1.0, r = 0.0;
        if (!(std::fabs(dl) < baseline_minimum || std::fabs(dg) < baseline_minimum)) {
            s = dl / dg;
            r = std::atan2(gx, gy) - std::atan2(dx, dy);
        }
        const double sz =
            std::fabs(dz) >= baseline_minimum && std::fabs(gz) >= baseline_minimum ? dz / gz : 1.0;
        scales_ = vertex3(s, s, sz);
        rotations_ = {r, r};
    }
    if (mode_ == local_grid_mode::one_point || mode_ == local_grid_mode::two_points)
        height_offset_from_origins();
    update_derived();
}

void local_grid_item::set_local_origin(const vertex3& p, bool notify)
{
    local_origin_ = p;
    mark({lg_x_local, lg_y_local, lg_z_local}, notify);
}

void local_grid_item::set_local_second_point(const vertex3& p, bool notify)
{
    local_second_ = p;
    mark({lg_x_local_to, lg_y_local_to, lg_z_local_to}, notify);
}

void local_grid_item::set_global_origin(const vertex3& p, bool notify)
{
    global_origin_ = p;
    mark({lg_x_global, lg_y_global, lg_z_global}, notify);
}

void local_grid_item::set_global_second_point(const vertex3& p, bool notify)
{
    global_second_ = p;
    mark({lg_x_global_to, lg_y_global_to, lg_z_global_to}, notify);
}

void local_grid_item::set_local_axis_factors(const vertex3& f, bool notify)
{
    local_factors_ = apply_factor_rule(f);
    mark({lg_local_factor_x, lg_local_factor_y}, notify);
}

void local_grid_item::set_local_axis_factor(double f, bool notify)
{
    local_factors_ = vertex3(f, f, 1.0);
    mark({lg_local_factor}, notify);
}

void local_grid_item::set_global_axis_factors(const vertex3& f, bool notify)
{
    global_factors_ = apply_factor_rule(f);
    mark({lg_global_factor_x, lg_global_factor_y}, notify);
}

void local_grid_item::set_global_axis_factor(double f, bool notify)
{
    global_factors_ = vertex3(f, f, 1.0);
    mark({lg_global_factor}, notify);
}

void local_grid_item::set_scale_factors(const vertex3& s, bool notify)
{
    scales_ = s;
    local_factors_ = s;
    global_factors_ = vertex3(1.0, 1.0, 1.0);
    mark({lg_scale_x, lg_scale_y}, notify);
}

vertex3 local_grid_item::scale_factors() const { return apply_factor_rule(scales_); }

void local_grid_item::set_scale_factor(double f, bool notify)
{
    local_factors_ = vertex3(f, f, 1.0);
    global_factors_ = vertex3(1.0, 1.0, 1.0);
    scales_ = vertex3(f, f, 1.0);
    mark({lg_scale}, notify);
}

double local_grid_item::mean_scale_factor() const
{
    const vertex3 s = scale_factors();
    return quadratic_mean(s.x, s.y);
}

void local_grid_item::set_local_axis_azimuths(const value_pair& a, bool notify)
{
    local_azimuths_ = a;
    mark({lg_local_x_azimuth, lg_local_y_azimuth}, notify);
}

void local_grid_item::set_local_azimuth(double a, bool notify)
{
    local_azimuths_ = {a + half_pi, a};
    mark({lg_local_azimuth}, notify);
}

void local_grid_item::set_global_axis_azimuths(const value_pair& a, bool notify)
{
    global_azimuths_ = a;
    mark({lg_global_x_azimuth, lg_global_y_azimuth}, notify);
}

void local_grid_item::set_global_azimuth(double a, bool notify)
{
    global_azimuths_ = {a + half_pi, a};
    mark({lg_global_azimuth}, notify);
}

void local_grid_item::set_axis_rotations(const value_pair& r, bool notify)
{
    rotations_ = r;
    mark({lg_x_rotation, lg_y_rotation}, notify);
}

void local_grid_item::set_rotation_angle(double r, bool notify)
{
    local_azimuths_ = {half_pi, 0.0};
    global_azimuths_ = {r + half_pi, r};
    rotations_ = {r, r};
    mark({lg_rotation}, notify);
}

void local_grid_item::set_scale_pair(const value_pair& s, bool notify)
{
    scale_pair_ = s;
    mark({lg_scale_pair_first, lg_scale_pair_second}, notify);
}

void local_grid_item::set_scale_pair_value(double s, bool notify)
{
    scale_pair_ = {s, s};
    mark({lg_scale_pair}, notify);
}

void local_grid_item::set_height_offset(double h, bool notify)
{
    local_origin_.z = h;
    global_origin_.z = 0.0;
    height_offset_ = h;
    mark({lg_z_local, lg_z_global}, notify);
}

void local_grid_item::set_length_value(double v, bool notify)
{
    length_value_ = v;
    mark({lg_length_value}, notify);
}

void local_grid_item::set_definition_mode(int32_t mode, bool notify)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    mark({lg_definition_mode}, notify);
}

double local_grid_item::parameter_value(local_grid_parameter_id_t id) const
{
    switch (id) {
    case lg_x_local:
        return local_origin_.x;
    case lg_y_local:
        return local_origin_.y;
    case lg_z_local:
        return local_origin_.z;
    case lg_x_local_to:
        return local_second_.x;
    case lg_y_local_to:
        return local_second_.y;
    case lg_z_local_to:
        return local_second_.z;
    case lg_local_factor_x:
        return local_factors_.x;
    case lg_local_factor_y:
        return local_factors_.y;
    case lg_local_factor: {
        const vertex3 f = apply_factor_rule(local_factors_);
        return quadratic_mean(f.x, f.y);
    }
    case lg_local_x_azimuth:
        return local_azimuths_.first;
    case lg_local_y_azimuth:
        return local_azimuths_.second;
    case lg_local_azimuth:
        return local_azimuth();
    case lg_x_global:
        return global_origin_.x;
    case lg_y_global:
        return global_origin_.y;
    case lg_z_global:
        return global_origin_.z;
    case lg_x_global_to:
        return global_second_.x;
    case lg_y_global_to:
        return global_second_.y;
    case lg_z_global_to:
        return global_second_.z;
    case lg_global_factor_x:
        return global_factors_.x;
    case lg_global_factor_y:
        return global_factors_.y;
    case lg_global_factor: {
        const vertex3 f = apply_factor_rule(global_factors_);
        return quadratic_mean(f.x, f.y);
    }
    case lg_global_x_azimuth:
        return global_azimuths_.first;
    case lg_global_y_azimuth:
        return global_azimuths_.second;
    case lg_global_azimuth:
        return global_azimuth();
    case lg_scale_x:
        return scale_factors().x;
    case lg_scale_y:
        return scale_factors().y;
    case lg_scale:
        return mean_scale_factor();
    case lg_x_rotation:
        return rotations_.first;
    case lg_y_rotation:
        return rotations_.second;
    case lg_rotation:
        return rotation_angle();
    case lg_scale_pair_first:
        return scale_pair_.first;
    case lg_scale_pair_second:
        return scale_pair_.second;
    case lg_scale_pair:
        return scale_pair_min();
    case lg_height_offset:
        return height_offset_;
    case lg_length_value:
        return length_value_;
    default:
        return 0.0;
    }
}

void local_grid_item::set_parameter_value(local_grid_parameter_id_t id, double value, bool notify)
{
    const int i = static_cast<int>(id);
    switch (id) {
    case lg_x_local:
    case lg_y_local:
    case lg_z_local:
        set_local_origin(with_component(local_origin_, i - lg_x_local, value), notify);
        break;
    case lg_x_local_to:
    case lg_y_local_to:
    case lg_z_local_to:
        set_local_second_point(with_component(local_second_, i - lg_x_local_to, value), notify);
        break;
    case lg_x_global:
    case lg_y_global:
    case lg_z_global:
        set_global_origin(with_component(global_origin_, i - lg_x_global, value), notify);
        break;
    case lg_x_global_to:
    case lg_y_global_to:
    case lg_z_global_to:
        set_global_second_point(with_component(global_second_, i - lg_x_global_to, value), notify);
        break;
    case lg_local_factor_x:
    case lg_local_factor_y:
        set_local_axis_factors(with_component(local_factors_, i - lg_local_factor_x, value), notify);
        break;
    case lg_local_factor:
        set_local_axis_factor(value, notify);
        break;
    case lg_global_factor_x:
    case lg_global_factor_y:
        set_global_axis_factors(with_component(global_factors_, i - lg_global_factor_x, value), notify);
        break;
    case lg_global_factor:
        set_global_axis_factor(value, notify);
        break;
    case lg_scale_x:
    case lg_scale_y:
        set_scale_factors(with_component(scale_factors(), i - lg_scale_x, value), notify);
        break;
    case lg_scale:
        set_scale_factor(value, notify);
        break;
    case lg_local_x_azimuth:
    case lg_local_y_azimuth:
        set_local_axis_azimuths(with_component(local_azimuths_, i - lg_local_x_azimuth, value), notify);
        break;
    case lg_local_azimuth:
        set_local_azimuth(value, notify);
        break;
    case lg_global_x_azimuth:
    case lg_global_y_azimuth:
        set_global_axis_azimuths(with_component(global_azimuths_, i - lg_global_x_azimuth, value), notify);
        break;
    case lg_global_azimuth:
        set_global_azimuth(value, notify);
        break;
    case lg_x_rotation:
    case lg_y_rotation:
        set_axis_rotations(with_component(rotations_, i - lg_x_rotation, value), notify);
        break;
    case lg_rotation:
        set_rotation_angle(value, notify);
        break;
    case lg_scale_pair_first:
    case lg_scale_pair_second:
        set_scale_pair(with_component(scale_pair_, i - lg_scale_pair_first, value), notify);
        break;
    case lg_scale_pair:
        set_scale_pair_value(value, notify);
        break;
    case lg_height_offset:
        set_height_offset(value, notify);
        break;
    case lg_length_value:
        set_length_value(value, notify);
        break;
    default:
        break;
    }
}

void local_grid_item::set_parameter_text(local_grid_parameter_id_t id, const std::string& text, bool notify)
{
    if (is_length_parameter(id) || is_angle_parameter(id) || is_scale_parameter(id)) {
        // A malformed number must not become a silent azimuth or scale of 0.
        const double value = Hvl::string_to_double(text, std::numeric_limits<double>::quiet_NaN());
        if (!std::isnan(value))
            set_parameter_value(id, value, notify);
        return;
    }
    if (const auto field = descriptive_field(id))
        set_field_text(*field, text);
}

bool local_grid_item::is_parameter_set(local_grid_parameter_id_t id) const
{
    switch (id) {
    case lg_x_local:
    case lg_y_local:
    case lg_x_global:
    case lg_y_global:
        return true;
    case lg_name:
    case lg_status:
        return parameter_item::is_parameter_set(id);
    default:
        break;
    }
    if (const auto field = descriptive_field(id))
        return is_field_given(*field);
    return parameter_item::is_parameter_set(id);
}

std::string local_grid_item::parameter_text(local_grid_parameter_id_t id) const
{
    if (const auto field = descriptive_field(id))
        return field_text(*field);
    switch (id) {
    case lg_definition_mode:
        return mode_text(mode_);
    case lg_scale_pair_first:
    case lg_scale_pair_second:
    case lg_scale_pair:
        return Hvl::to_string_fixed(parameter_value(id), 4);
    default:
        break;
    }
    switch (parameter_unit_kind(id)) {
    case 1:
        return Hvl::to_string_fixed(parameter_value(id), 4);
    case 2:
        return Hvl::to_string_fixed(parameter_value(id), 10);
    case 3:
        return Hvl::to_string_fixed(parameter_value(id), 15);
    default:
        return "unknown parameter";
    }
}

int32_t local_grid_item::parameter_unit_kind(local_grid_parameter_id_t id) const
{
    switch (id) {
    case lg_x_local:
    case lg_y_local:
    case lg_z_local:
    case lg_x_local_to:
    case lg_y_local_to:
    case lg_z_local_to:
    case lg_x_global:
    case lg_y_global:
    case lg_z_global:
    case lg_x_global_to:
    case lg_y_global_to:
    case lg_z_global_to:
    case lg_height_offset:
    case lg_length_value:
        return 1;
    case lg_local_x_azimuth:
    case lg_local_y_azimuth:
    case lg_local_azimuth:
    case lg_global_x_azimuth:
    case lg_global_y_azimuth:
    case lg_global_azimuth:
    case lg_x_rotation:
    case lg_y_rotation:
    case lg_rotation:
        return 2;
    case lg_local_factor_x:
    case lg_local_factor_y:
    case lg_local_factor:
    case lg_global_factor_x:
    case lg_global_factor_y:
    case lg_global_factor:
    case lg_scale_x:
    case lg_scale_y:
    case lg_scale:
    case lg_scale_pair_first:
    case lg_scale_pair_second:
    case lg_scale_pair:
        return 3;
    default:
        return 0;
    }
}

void local_grid_item::set_default_units()
{
    set_linear_unit(unit_of_measure::meter());
    set_angular_unit(unit_of_measure::degree());
    set_scale_unit(unit_of_measure::unity());
}

void local_grid_item::set_default_area() { set_world_area(); }

} // namespace Hvl::geo2
