#include "geo2/operations/projection_operation.h"

#include <cmath>

namespace Hvl::geo2 {

namespace {
// Units a projection end cannot take as they are.
constexpr uint16_t foreign_lengths = kind::foot | kind::us_survey_foot | kind::survey_unit;
} // namespace

bool is_geographic_position(const vertex3& v)
{
    constexpr double pole_slack = 1.5707963267948966 + 1e-12; // pi/2 and rounding
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.y) <= pole_slack;
}

projection_operation::projection_operation(const transform* projection)
    : operation(kind::geographic_radians, kind::projected_metres, std::string(), std::string(),
                operation_type::map_projection)
{
    set_projection(projection);
}

projection_operation::projection_operation(const transform* projection, const operation* shift)
    : projection_operation(projection)
{
    set_shift_operation(shift);
}

projection_operation::projection_operation(const projection_operation& other) : operation(other)
{
    set_projection(other.projection_.get());
    set_shift_operation(other.shift_.get());
}

void projection_operation::release()
{
    release_projection();
    release_shift_operation();
}

std::unique_ptr<operation> projection_operation::clone() const
{
    return std::make_unique<projection_operation>(*this);
}

void projection_operation::set_owner(operation_owner* owner)
{
    operation::set_owner(owner);
    if (shift_)
        shift_->set_owner(owner);
}

int32_t projection_operation::assign_numbers(int32_t n)
{
    source_number_ = n;
    const int32_t m = shift_ ? shift_->assign_numbers(n + 1) : n + 1;
    target_number_ = m;
    return m + 1;
}

bool projection_operation::accepts_source(const position_item& p) const
{
    return (p.kind() & kind::geographic) != 0 && (p.kind() & (kind::grad | foreign_lengths)) == 0 &&
           p.same_reference(source_);
}

bool projection_operation::accepts_target(const position_item& p) const
{
    return (p.kind() & kind::projected) != 0 &&
           (p.kind() & (kind::degrees | kind::grad | foreign_lengths)) == 0 && p.same_reference(target_);
}

position_item* projection_operation::forward(const position_item& in)
{
    if (!projection_)
        throw invalid_transformation(this, in.value());
    if (!accepts_source(in))
        return reject_input(in, target_, target_);
    position_item radians = in;
    if ((radians.kind() & kind::degrees) != 0)
        radians.convert_angle_unit(kind::geographic_radians);
    const vertex3 input = radians.value();
    if (!needs_forward(input))
        return &target_;
    store_result(source_, input);
    store_result(target_, projection_->apply(input));
    if (shift_)
        target_ = *shift_->forward(target_);
    return &target_;
}

position_item* projection_operation::backward(const position_item& in)
{
    if (!inverse_)
        throw invalid_transformation(this, in.value());
    if (!accepts_target(in))
        return reject_input(in, source_, target_);
    const vertex3 input = in.value();
    if (!needs_inverse(input))
        return &source_;
    store_result(target_, input);
    store_result(source_, input);
    if (shift_)
        store_result(source_, shift_->backward(target_)->value());
    const vertex3 grid = source_.value();
    vertex3 geographic;
    try {
        geographic = inverse_->apply(grid);
    } catch (const geo_error&) {
        // No value at the source end: a repeated call with the same input
        // must not take the grid value left there for a result.
        source_.add_state(state::no_value_for_point);
        throw;
    }
    // Every family's inverse goes through here: a latitude beyond the poles
    // or a value that is not finite is no position, whatever the formulas
    // gave far outside their domain.
    if (!is_geographic_position(geographic)) {
        source_.add_state(state::no_value_for_point);
        throw undefined_result(grid, "geo2::error: result not defined");
    }
    store_result(source_, geographic);
    return &source_;
}

bool projection_operation::plain_step(bool forward, const vertex3& in, uint16_t in_kind, vertex3& out) const
{
    if (shift_)
        return false;
    if (forward) {
        if (!projection_ || (in_kind & kind::degrees) != 0)
            return false;
        out = projection_->apply(in);
        return true;
    }
    if (!inverse_)
        return false;
    const vertex3 geographic = inverse_->apply(in);
    if (!is_geographic_position(geographic))
        return false;
    out = geographic;
    return true;
}

void projection_operation::clear_values()
{
    operation::clear_values();
    if (shift_)
        shift_->clear_values();
}

void projection_operation::set_names(const std::string& name)
{
    operation::set_names(name);
    if (shift_)
        shift_->set_names(name);
}

void projection_operation::set_codes(int32_t code)
{
    operation::set_codes(code);
    if (shift_)
        shift_->set_codes(code);
}

void projection_operation::set_projection(const transform* projection)
{
    if (projection == projection_.get())
        return;
    projection_.reset();
    inverse_.reset();
    if (projection) {
        projection_ = projection->clone();
        inverse_ = projection->inverse();
    }
}

void projection_operation::set_shift_operation(const operation* shift)
{
    if (shift == shift_.get())
        return;
    shift_ = shift ? shift->clone() : nullptr;
}

void projection_operation::release_projection()
{
    projection_.reset();
    inverse_.reset();
}

void projection_operation::release_shift_operation() { shift_.reset(); }

} // namespace Hvl::geo2
