#include "geo2/operations/geographic_transformation.h"

#include <cfloat>
#include <cmath>
#include <utility>

// Geographic offsets (EPSG 9619, 9660), Molodensky (9604) and abridged
// Molodensky (9605) as in the EPSG guidance note 7-2; the two-pass abridged
// form averages the changes at the source point (source ellipsoid) and at
// the shifted point (target ellipsoid). Notation: lambda, phi, h the input
// (radians, metres); M and N the meridian and prime vertical radii of the
// source ellipsoid; da, df target minus source. The inverses are the same
// forms the other way with negated shifts, good to about 1e-10 rad and
// 1 cm in height.

namespace Hvl::geo2
{

namespace
{
constexpr double one_arcsecond = 4.84813681109536e-6;

using detail::is_tiny;
} // namespace

std::unique_ptr<transform> geographic_offset::clone() const
{
    return std::make_unique<geographic_offset>(*this);
}

std::unique_ptr<transform> geographic_offset::inverse() const
{
    return std::make_unique<geographic_offset>(vertex3(-offset_.x, -offset_.y, -offset_.z));
}

std::string geographic_offset::method_name() const
{
    return offset_.z == 0.0 ? "Geographic2D Offsets" : "Geographic3D Offsets";
}

molodensky_base::molodensky_base(const ellipsoid& source, const ellipsoid& target, const vertex3& shift)
    : source_(source), target_(target), shift_(shift)
{
    molodensky_base::update_derived();
}

void molodensky_base::update_derived()
{
    da_ = target_.semi_major_axis() - source_.semi_major_axis();
    df_ = target_.flattening() - source_.flattening();
}

bool molodensky_base::is_null_shift() const
{
    return is_tiny(shift_.x) && is_tiny(shift_.y) && is_tiny(shift_.z) && is_tiny(df_) && da_ == 0.0;
}

molodensky::molodensky(const ellipsoid& source, const ellipsoid& target, const vertex3& shift)
    : molodensky_base(source, target, shift)
{
    molodensky::update_derived();
}

void molodensky::update_derived()
{
    molodensky_base::update_derived();
    const double a = source_.semi_major_axis(), b = source_.semi_minor_axis();
    a_ = a / b * df_;
    b_ = b / a * df_;
    c_ = source_.eccentricity_squared() * da_ / a;
    d_ = a * da_;
}

// At a pole cos(latitude) of a double is small but not 0, so the result
// stays finite; its longitude is as arbitrary as any longitude there.
vertex3 molodensky::apply(const vertex3& v) const
{
    const double lam = v.x, phi = v.y, h = v.z;
    const double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(lam), cl = std::cos(lam);
    const double a = source_.semi_major_axis(), e2 = source_.eccentricity_squared();
    const double w2 = 1.0 - e2 * sp * sp;
    const double m = a * (1.0 - e2) / std::pow(w2, 1.5);
    const double n = a / std::sqrt(w2);
    const double q = shift_.x * cl + shift_.y * sl;
    return {lam + (-shift_.x * sl + shift_.y * cl) / ((n + h) * cp),
            phi + ((c_ + b_) * n * sp * cp + a_ * m * sp * cp + shift_.z * cp - q * sp) / (m + h),
            h + q * cp + shift_.z * sp + b_ * n * sp * sp - d_ / n};
}

std::unique_ptr<transform> molodensky::clone() const
{
    return std::make_unique<molodensky>(*this);
}

std::unique_ptr<transform> molodensky::inverse() const
{
    return std::make_unique<molodensky>(target_, source_, vertex3(-shift_.x, -shift_.y, -shift_.z));
}

molodensky_abridged::molodensky_abridged(const ellipsoid& source, const ellipsoid& target,
                                         const vertex3& shift, bool two_pass)
    : molodensky_base(source, target, shift), two_pass_(two_pass)
{
    molodensky_abridged::update_derived();
}

void molodensky_abridged::update_derived()
{
    molodensky_base::update_derived();
    k_ = one_arcsecond / std::sin(one_arcsecond);
    es_ = source_.semi_major_axis() * df_ + source_.flattening() * da_;
    et_ = target_.semi_major_axis() * df_ + target_.flattening() * da_;
}

vertex3 molodensky_abridged::pass(const ellipsoid& on, double e, double longitude, double latitude) const
{
    const double sp = std::sin(latitude), cp = std::cos(latitude), sl = std::sin(longitude),
                 cl = std::cos(longitude);
    const double m = on.meridian_radius(sp), n = on.prime_vertical_radius(sp);
    const double q = shift_.x * cl + shift_.y * sl;
    return {-(shift_.x * sl - shift_.y * cl) / (n * cp), (shift_.z * cp - q * sp + 2.0 * e * sp * cp) / m,
            shift_.z * sp + q * cp + e * sp * sp - da_};
}

vertex3 molodensky_abridged::apply(const vertex3& v) const
{
    vertex3 d = pass(source_, es_, v.x, v.y);
    if (two_pass_) {
        const vertex3 d2 = pass(target_, et_, v.x + k_ * d.x, v.y + k_ * d.y);
        d = vertex3((d.x + d2.x) / 2.0, (d.y + d2.y) / 2.0, (d.z + d2.z) / 2.0);
    }
    return {v.x + k_ * d.x, v.y + k_ * d.y, v.z + d.z};
}

std::unique_ptr<transform> molodensky_abridged::clone() const
{
    return std::make_unique<molodensky_abridged>(*this);
}

std::unique_ptr<transform> molodensky_abridged::inverse() const
{
    return std::make_unique<molodensky_abridged>(target_, source_, vertex3(-shift_.x, -shift_.y, -shift_.z),
                                                 two_pass_);
}

transformation_geographic::transformation_geographic(double dx, double dy, double dz)
    : transformation(transformation_family::geographic, kind::geographic_radians, dx, dy, dz, 1.0)
{
    variant_ = 0;
}

transformation_geographic::transformation_geographic(const datum_ellipsoid& source,
                                                     const datum_ellipsoid& target, double dx, double dy,
                                                     double dz, bool abridged, bool two_pass)
    : transformation(transformation_family::geographic, kind::geographic_radians, source, target, dx, dy, dz,
                     1.0)
{
    set_variant(abridged ? (two_pass ? 3 : 2) : 1, false);
}

std::unique_ptr<operation> transformation_geographic::create_operation() const
{
    return std::make_unique<transformation_geo_operation>(create_transform());
}

std::unique_ptr<transformation> transformation_geographic::clone() const
{
    return std::make_unique<transformation_geographic>(*this);
}

std::unique_ptr<transform> transformation_geographic::create_transform() const
{
    if (is_identity())
        return std::make_unique<identity>();
    // The offsets are held in the definition's units; the transforms take
    // radians and metres.
    const double angular = angular_unit_.factor();
    const double linear = linear_unit_.factor();
    if (variant_ == 0)
        return std::make_unique<geographic_offset>(
            vertex3(offsets_[0] * angular, offsets_[1] * angular, offsets_[2] * linear));
    const vertex3 d(offsets_[0] * linear, offsets_[1] * linear, offsets_[2] * linear);
    if (variant_ == 1)
        return std::make_unique<molodensky>(source_ellipsoid_, target_ellipsoid_, d);
    return std::make_unique<molodensky_abridged>(source_ellipsoid_, target_ellipsoid_, d, variant_ == 3);
}

bool transformation_geographic::is_identity() const
{
    return is_tiny(offsets_[0]) && is_tiny(offsets_[1]) && is_tiny(offsets_[2]) &&
           source_ellipsoid_ == target_ellipsoid_;
}

void transformation_geographic::reverse()
{
    transformation::reverse();
    std::swap(factor_, reciprocal_factor_);
    for (double& d : offsets_)
        d = -d;
    update_derived();
}

int32_t transformation_geographic::class_method_code() const
{
    switch (variant_) {
    case 0:
        return std::fabs(offsets_[2]) <= DBL_EPSILON ? 9619 : 9660;
    case 1:
        return 9604;
    case 2:
    case 3:
        return 9605;
    default:
        return -1;
    }
}

std::string transformation_geographic::class_method_name() const
{
    switch (variant_) {
    case 0:
        return std::fabs(offsets_[2]) <= DBL_EPSILON ? "Geographic2D Offsets" : "Geographic3D Offsets";
    case 1:
        return "Molodensky";
    case 2:
    case 3:
        return "Abridged Molodensky";
    default:
        return "unknown transformation";
    }
}

transformation_geo_operation::transformation_geo_operation(int32_t type, const std::string& source_name,
                                                           const std::string& target_name)
    : transformation_operation(type, kind::geographic_radians, source_name, target_name)
{
}

transformation_geo_operation::transformation_geo_operation(std::unique_ptr<transform> forward)
    : transformation_geo_operation(operation_type::transformation_geo, std::string(), std::string())
{
    set_transform(std::move(forward));
}

transformation_geo_operation::transformation_geo_operation(const transformation& definition)
    : transformation_geo_operation(definition.create_transform())
{
}

transformation_geo_operation::transformation_geo_operation(const transformation_geo_operation& other)
    : transformation_operation(other), forward_(other.forward_ ? other.forward_->clone() : nullptr),
      inverse_(other.inverse_ ? other.inverse_->clone() : nullptr)
{
}

void transformation_geo_operation::set_transform(std::unique_ptr<transform> forward)
{
    forward_ = std::move(forward);
    inverse_ = forward_ ? forward_->inverse() : nullptr;
}

void transformation_geo_operation::release()
{
    forward_.reset();
    inverse_.reset();
}

std::unique_ptr<operation> transformation_geo_operation::clone() const
{
    return std::make_unique<transformation_geo_operation>(*this);
}

const position_item* transformation_geo_operation::apply(const position_item& p)
{
    if (p.kind() & kind::geocentric) {
        // The step takes another operation's held value.
        trace_untraceable();
        return apply_via_datum_geographic(p.code());
    }
    return operation::apply(p);
}

position_item* transformation_geo_operation::forward(const position_item& in)
{
    if (!forward_)
        throw invalid_transformation(this, in.value());
    if (!accepts_source(in))
        return reject_input(in, target_, target_);
    const vertex3 v = in.value();
    if (!needs_forward(v))
        return &target_;
    store_result(source_, v);
    position_item& s = scratch_a_;
    s = source_;
    s.store_value(forward_->apply(v));
    resolve_geocentric_via_owner(s, target_);
    target_.store_value(s.value());
    target_.set_state(s.state());
    return &target_;
}

position_item* transformation_geo_operation::backward(const position_item& in)
{
    if (!inverse_)
        throw invalid_transformation(this, in.value());
    if (!accepts_target(in))
        return reject_input(in, source_, target_);
    const vertex3 v = in.value();
    if (!needs_inverse(v))
        return &source_;
    store_result(target_, v);
    position_item& s = scratch_a_;
    s = target_;
    s.store_value(inverse_->apply(v));
    resolve_geocentric_via_owner(s, source_);
    source_.store_value(s.value());
    source_.set_state(s.state());
    return &source_;
}

} // namespace Hvl::geo2
