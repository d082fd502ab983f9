#include "geo2/operations/datum_operations.h"

#include "geo2/operations/geodetic_datum.h"

namespace Hvl::geo2 {

geodetic_datum_operation::geodetic_datum_operation(const std::string& name, const datum_ellipsoid& ellipsoid,
                                                   double meridian)
    : operation(kind::geographic_radians, kind::geocentric_metres, name, name, operation_type::geodetic_datum),
      to_geocentric_(ellipsoid), to_geographic_(ellipsoid), meridian_back_(vertex3(-meridian, 0.0, 0.0)),
      meridian_forward_(vertex3(meridian, 0.0, 0.0)), has_meridian_(offset_is_set(meridian_forward_.offset()))
{
}

geodetic_datum_operation::geodetic_datum_operation(const geodetic_datum& datum)
    : geodetic_datum_operation(datum.name(), datum.ellipsoid(), datum.meridian().longitude())
{
}

geodetic_datum_operation::geodetic_datum_operation(const datum_ellipsoid& ellipsoid, const datum_meridian& meridian)
    : geodetic_datum_operation(ellipsoid.name(), ellipsoid, meridian.longitude())
{
}

geodetic_datum_operation::geodetic_datum_operation(const geodetic_datum_operation& other)
    : operation(other), to_geocentric_(other.to_geocentric_), to_geographic_(other.to_geographic_),
      meridian_back_(other.meridian_back_), meridian_forward_(other.meridian_forward_),
      has_meridian_(offset_is_set(meridian_forward_.offset()))
{
}

// A NaN counts as set.
bool geodetic_datum_operation::offset_is_set(const vertex3& offset)
{
    return !(offset.x == 0.0) || !(offset.y == 0.0) || !(offset.z == 0.0);
}

std::unique_ptr<operation> geodetic_datum_operation::clone() const
{
    return std::make_unique<geodetic_datum_operation>(*this);
}

position_item* geodetic_datum_operation::forward(const position_item& in)
{
    if (!accepts_source(in))
        return reject_input(in, target_, target_);
    const vertex3 input = in.value();
    if (needs_forward(input)) {
        store_result(source_, input);
        vertex3 v = input;
        if (has_meridian_)
            v = meridian_forward_.apply(v);
        store_result(target_, to_geocentric_.apply(v));
    }
    return &target_;
}

position_item* geodetic_datum_operation::backward(const position_item& in)
{
    if (!accepts_target(in))
        return reject_input(in, source_, target_);
    const vertex3 input = in.value();
    if (needs_inverse(input)) {
        store_result(target_, input);
        vertex3 v = to_geographic_.apply(input);
        if (has_meridian_)
            v = meridian_back_.apply(v);
        store_result(source_, v);
    }
    return &source_;
}

bool geodetic_datum_operation::plain_step(bool forward, const vertex3& in, uint16_t, vertex3& out) const
{
    if (forward) {
        out = to_geocentric_.apply(has_meridian_ ? meridian_forward_.apply(in) : in);
    } else {
        const vertex3 v = to_geographic_.apply(in);
        out = has_meridian_ ? meridian_back_.apply(v) : v;
    }
    return true;
}

engineering_datum_operation::engineering_datum_operation(const transform* grid)
    : operation(kind::projected_metres, kind::engineering_metres, std::string(), std::string(),
                operation_type::engineering_datum)
{
    set_transform(grid);
}

engineering_datum_operation::engineering_datum_operation(const engineering_datum_operation& other)
    : operation(other)
{
    set_transform(other.forward_transform_.get());
}

void engineering_datum_operation::release()
{
    forward_transform_.reset();
    inverse_transform_.reset();
}

std::unique_ptr<operation> engineering_datum_operation::clone() const
{
    return std::make_unique<engineering_datum_operation>(*this);
}

void engineering_datum_operation::set_transform(const transform* t)
{
    if (t == forward_transform_.get())
        return;
    // The inverse is made before the held transform goes, as t may be it.
    std::unique_ptr<transform> forward = t ? t->clone() : nullptr;
    std::unique_ptr<transform> inverse = t ? t->inverse() : nullptr;
    forward_transform_ = std::move(forward);
    inverse_transform_ = std::move(inverse);
}

bool engineering_datum_operation::accepts_source(const position_item& p) const
{
    return (p.kind() & 0x000C) == kind::projected && source_.same_reference(p);
}

bool engineering_datum_operation::accepts_target(const position_item& p) const
{
    return (p.kind() & kind::engineering) != 0 && target_.same_reference(p);
}

position_item* engineering_datum_operation::forward(const position_item& in)
{
    const vertex3 input = in.value();
    const uint16_t input_kind = in.kind();
    if (!forward_transform_) {
        store_result(target_, input);
    } else if (accepts_source(in)) {
        if (needs_forward(input)) {
            store_result(source_, input);
            store_result(target_, forward_transform_->apply(input));
        }
    } else {
        reject_input(in, target_, target_);
    }
    source_.set_kind(input_kind);
    target_.set_kind(static_cast<uint16_t>(input_kind | kind::engineering));
    return &target_;
}

position_item* engineering_datum_operation::backward(const position_item& in)
{
    const vertex3 input = in.value();
    const uint16_t input_kind = in.kind();
    if (!inverse_transform_) {
        store_result(source_, input);
    } else if (accepts_target(in)) {
        if (needs_inverse(input)) {
            store_result(target_, input);
            store_result(source_, inverse_transform_->apply(input));
        }
    } else {
        reject_input(in, source_, target_);
    }
    target_.set_kind(input_kind);
    source_.set_kind(static_cast<uint16_t>(input_kind & 0xFFF7));
    return &source_;
}

null_transformation_operation::null_transformation_operation(uint16_t coordinate_kind)
    : transformation_operation(operation_type::null, coordinate_kind, std::string(), std::string())
{
}

std::unique_ptr<operation> null_transformation_operation::clone() const
{
    return std::make_unique<null_transformation_operation>(*this);
}

position_item* null_transformation_operation::forward(const position_item& in)
{
    const vertex3 input = in.value();
    store_result(source_, input);
    store_result(target_, input);
    return &target_;
}

position_item* null_transformation_operation::backward(const position_item& in)
{
    const vertex3 input = in.value();
    store_result(source_, input);
    store_result(target_, input);
    return &source_;
}

bool null_transformation_operation::plain_step(bool, const vertex3& in, uint16_t, vertex3& out) const
{
    out = in;
    return true;
}

} // namespace Hvl::geo2
