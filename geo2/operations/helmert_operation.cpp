#include "geo2/operations/helmert_operation.h"

#include "geo2/operations/helmert_transformation.h"

namespace Hvl::geo2
{

void end_datum_operations::ensure(const operation& self)
{
    if (!self.owner())
        return;
    auto fetch = [&self](std::unique_ptr<operation>& held, const position_item& end) {
        if (held)
            return;
        if (operation* found =
                self.owner_operation(operation_type::geodetic_datum, kind::geographic_radians, end.name()))
            held = found->clone();
    };
    fetch(source_, self.source_end());
    fetch(target_, self.target_end());
}

bool end_datum_operations::resolve(position_item& p, const position_item& end, bool geographic,
                                   bool source_first)
{
    if (end.code() < 0)
        return false;
    operation* first = source_first ? source_.get() : target_.get();
    operation* second = source_first ? target_.get() : source_.get();
    for (operation* op : {first, second}) {
        if (op && op->code() == end.code()) {
            p.assign_value(geographic ? *op->backward(p) : *op->forward(p));
            return true;
        }
    }
    return false;
}

bool end_datum_operations::resolve_for(operation& self, position_item& p, const position_item& end,
                                       bool geographic)
{
    ensure(self);
    if (resolve(p, end, geographic, geographic))
        return true;
    return geographic ? self.operation::resolve_geographic_via_owner(p, end)
                      : self.operation::resolve_geocentric_via_owner(p, end);
}

void end_datum_operations::clear_values()
{
    if (source_)
        source_->clear_values();
    if (target_)
        target_->clear_values();
}

void end_datum_operations::set_names(const std::string& source_name, const std::string& target_name)
{
    if (source_)
        source_->set_names(source_name);
    if (target_)
        target_->set_names(target_name);
}

void end_datum_operations::set_codes(int32_t source_code, int32_t target_code)
{
    if (source_)
        source_->set_codes(source_code);
    if (target_)
        target_->set_codes(target_code);
}

void end_datum_operations::release()
{
    source_.reset();
    target_.reset();
}

transformation_matrix_operation::transformation_matrix_operation(int32_t type, const std::string& source_name,
                                                                 const std::string& target_name)
    : transformation_operation(type, kind::geocentric_metres, source_name, target_name)
{
}

transformation_matrix_operation::transformation_matrix_operation(std::unique_ptr<transform> forward)
    : transformation_operation(operation_type::transformation_matrix, kind::geocentric_metres, std::string(),
                               std::string())
{
    set_transform(std::move(forward));
}

transformation_matrix_operation::transformation_matrix_operation(std::unique_ptr<transform> forward,
                                                                 double source_height, double target_height)
    : transformation_matrix_operation(std::move(forward))
{
    set_heights(source_height, target_height);
}

transformation_matrix_operation::transformation_matrix_operation(const transformation_matrix& definition)
    : transformation_matrix_operation(definition.create_transform())
{
    double source_height = 0.0, target_height = 0.0;
    if (definition.heights(source_height, target_height, unit_of_measure::meter()))
        set_heights(source_height, target_height);
}

transformation_matrix_operation::transformation_matrix_operation(const transformation_matrix_operation& other)
    : transformation_operation(other), forward_(other.forward_ ? other.forward_->clone() : nullptr),
      inverse_(other.inverse_ ? other.inverse_->clone() : nullptr), source_height_(other.source_height_),
      target_height_(other.target_height_), fixed_heights_(other.fixed_heights_)
{
}

void transformation_matrix_operation::set_transform(std::unique_ptr<transform> forward)
{
    release_transforms();
    forward_ = std::move(forward);
    if (forward_)
        inverse_ = forward_->inverse();
}

void transformation_matrix_operation::release_transforms()
{
    forward_.reset();
    inverse_.reset();
}

void transformation_matrix_operation::release_datum_operations()
{
    datums_.release();
}

void transformation_matrix_operation::set_heights(double source_height, double target_height)
{
    source_height_ = source_height;
    target_height_ = target_height;
    fixed_heights_ = true;
}

void transformation_matrix_operation::clear_heights()
{
    source_height_ = target_height_ = 0.0;
    fixed_heights_ = false;
}

void transformation_matrix_operation::release()
{
    release_transforms();
    release_datum_operations();
    clear_heights();
}

std::unique_ptr<operation> transformation_matrix_operation::clone() const
{
    return std::make_unique<transformation_matrix_operation>(*this);
}

position_item* transformation_matrix_operation::forward(const position_item& in)
{
    if (fixed_heights_)
        return fixed_height_step(in, true);
    if (!forward_)
        throw invalid_transformation(this, in.value());
    if (!accepts_source(in))
        return reject_input(in, target_, target_);
    const vertex3 v = in.value();
    if (needs_forward(v)) {
        store_result(source_, v);
        store_result(target_, forward_->apply(v));
    }
    return &target_;
}

position_item* transformation_matrix_operation::backward(const position_item& in)
{
    if (fixed_heights_)
        return fixed_height_step(in, false);
    if (!inverse_)
        throw invalid_transformation(this, in.value());
    if (!accepts_target(in))
        return reject_input(in, source_, target_);
    const vertex3 v = in.value();
    if (needs_inverse(v)) {
        store_result(target_, v);
        store_result(source_, inverse_->apply(v));
    }
    return &source_;
}

bool transformation_matrix_operation::plain_step(bool forward, const vertex3& in, uint16_t, vertex3& out) const
{
    const transform* step = forward ? forward_.get() : inverse_.get();
    if (fixed_heights_ || !step)
        return false;
    out = step->apply(in);
    return true;
}

// The shift is evaluated at the fixed height of the input side and the
// input's height above it is carried to the other side. Every conversion
// between geocentric and geographic form goes through the owner's datum
// operations; when one cannot be made the result end is marked as having
// no value instead of taking a geocentric Z as a height.
position_item* transformation_matrix_operation::fixed_height_step(const position_item& in, bool forward)
{
    const transform* step = forward ? forward_.get() : inverse_.get();
    if (!step)
        throw invalid_transformation(this, in.value());
    position_item& from = forward ? source_ : target_;
    position_item& to = forward ? target_ : source_;
    if (forward ? !accepts_source(in) : !accepts_target(in))
        return reject_input(in, to, target_);
    const vertex3 v = in.value();
    if (forward ? !needs_forward(v) : !needs_inverse(v))
        return &to;
    store_result(from, v);
    const double fixed = forward ? source_height_ : target_height_;

    position_item& w = scratch_b_;
    w.assign_value(in);
    auto failed = [&]() -> position_item* {
        to.set_state(static_cast<uint16_t>(to.state() & 0x00FF));
        store_failed_result(to, state::no_value_for_point, v, false);
        return &to;
    };
    auto to_geographic = [&](const position_item& end) {
        return resolve_geographic_via_owner(w, end) && (w.kind() & kind::geographic) != 0;
    };
    auto to_geocentric = [&](const position_item& end) {
        return resolve_geocentric_via_owner(w, end) && (w.kind() & kind::geocentric) != 0;
    };

    if (!to_geographic(from))
        return failed();
    const double d = w.value().z - fixed;
    w.store_value(vertex3(w.value().x, w.value().y, fixed));
    if (!to_geocentric(from))
        return failed();
    w.store_value(step->apply(w.value()));
    w.set_code(to.code());
    if (!to_geographic(to))
        return failed();
    w.store_value(vertex3(w.value().x, w.value().y, w.value().z + d));
    if (!to_geocentric(to))
        return failed();
    to.store_value(w.value());
    to.set_state(w.state());
    return &to;
}

void transformation_matrix_operation::clear_values()
{
    operation::clear_values();
    datums_.clear_values();
}

void transformation_matrix_operation::set_end_names(const std::string& source_name,
                                                    const std::string& target_name, bool swap)
{
    const std::string a = swap ? target_name : source_name;
    const std::string b = swap ? source_name : target_name;
    operation::set_end_names(a, b, false);
    datums_.set_names(a, b);
}

void transformation_matrix_operation::set_end_codes(int32_t source_code, int32_t target_code, bool swap)
{
    const int32_t a = swap ? target_code : source_code;
    const int32_t b = swap ? source_code : target_code;
    operation::set_end_codes(a, b, false);
    datums_.set_codes(a, b);
}

bool transformation_matrix_operation::resolve_geographic_via_owner(position_item& p, const position_item& end)
{
    return datums_.resolve_for(*this, p, end, true);
}

bool transformation_matrix_operation::resolve_geocentric_via_owner(position_item& p, const position_item& end)
{
    return datums_.resolve_for(*this, p, end, false);
}

} // namespace Hvl::geo2
