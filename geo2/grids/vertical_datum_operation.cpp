#include "geo2/grids/vertical_datum_operation.h"

#include "geo2/grids/vertical_datum.h"

#include <algorithm>

namespace Hvl::geo2 {

vertical_datum_operation::vertical_datum_operation(const vertical_datum& datum)
    : operation(kind::projected_metres, kind::projected_vertical, std::string(), std::string(),
                operation_type::vertical_datum)
{
    for (const auto& model : datum.models())
        if (model)
            if (operation* op = model->get_operation())
                entries_.push_back({op, false});
}

vertical_datum_operation::vertical_datum_operation(const std::vector<const operation*>& operations)
    : operation(kind::projected_metres, kind::projected_vertical, std::string(), std::string(),
                operation_type::vertical_datum)
{
    adopt_clones(operations);
}

vertical_datum_operation::vertical_datum_operation(const vertical_datum_operation& other) : operation(other)
{
    std::vector<const operation*> operations;
    for (const entry& e : other.entries_)
        operations.push_back(e.op);
    adopt_clones(operations);
}

vertical_datum_operation::~vertical_datum_operation() { clear_operations(); }

void vertical_datum_operation::adopt_clones(const std::vector<const operation*>& operations)
{
    entries_.reserve(operations.size());
    for (const operation* op : operations)
        if (op)
            entries_.push_back({op->clone().release(), true});
}

void vertical_datum_operation::set_owner(operation_owner* owner)
{
    operation::set_owner(owner);
    for (const entry& e : entries_)
        e.op->set_owner(owner);
}

operation* vertical_datum_operation::find_by_type_and_end(int32_t type, uint16_t, int32_t code)
{
    return type == type_ && source_.equals_code(code) ? this : nullptr;
}

operation* vertical_datum_operation::find_by_type_and_end(int32_t type, uint16_t, const std::string& name)
{
    return type == type_ && source_.equals_name(name) ? this : nullptr;
}

operation* vertical_datum_operation::find_by_type_and_code(int32_t type, int32_t code)
{
    return type == type_ && source_.equals_code(code) ? this : nullptr;
}

int32_t vertical_datum_operation::assign_numbers(int32_t n)
{
    source_number_ = n;
    int32_t next = n + 1;
    for (const entry& e : entries_)
        next = e.op->assign_numbers(next);
    target_number_ = next;
    return target_number_ + 1;
}

void vertical_datum_operation::clear_values()
{
    operation::clear_values();
    for (const entry& e : entries_)
        e.op->clear_values();
}

bool vertical_datum_operation::accepts_source(const position_item& p) const
{
    return (p.kind() & kind::vertical_height) == 0 && source_.same_reference(p);
}

bool vertical_datum_operation::accepts_target(const position_item& p) const
{
    return (p.kind() & kind::vertical_height) != 0 && target_.same_reference(p);
}

void vertical_datum_operation::add_operation(operation* op)
{
    if (!op)
        return;
    entries_.push_back({op, false});
    op->set_owner(owner_);
    // A result kept from before would lack the new model's correction.
    operation::clear_values();
}

void vertical_datum_operation::remove_operation(operation* op)
{
    if (!op)
        return;
    bool found = false;
    bool owned = false;
    for (const entry& e : entries_)
        if (e.op == op) {
            found = true;
            owned = owned || e.owned;
        }
    if (!found)
        return;
    std::erase_if(entries_, [op](const entry& e) { return e.op == op; });
    if (owned)
        delete op;
    operation::clear_values();
}

void vertical_datum_operation::clear_operations()
{
    // An own clone appears once; entries appended for it later do not own it.
    for (const entry& e : entries_)
        if (e.owned)
            delete e.op;
    entries_.clear();
    operation::clear_values();
}

const position_item& vertical_datum_operation::apply_models(const position_item& in, bool forward)
{
    position_item& sum = scratch_b_;
    position_item& one = scratch_a_;
    sum.assign_value(in);
    for (const entry& e : entries_) {
        operation& model = *e.op;
        one = in;
        const position_item& model_source = model.source_end();
        if (!one.matches(model_source)) {
            one.set_kind(source_.kind());
            if (owner_) {
                if (model_source.code() >= 0)
                    owner_->position_to(one, model_source.code(), model_source.kind());
                else
                    owner_->position_to(one, model_source.name(), model_source.kind());
            }
        }
        if (one.is_valid())
            one.assign_value(*model.forward(one));
        if (!one.is_valid()) {
            vertex3 v = sum.value();
            v.z = in.value().z;
            sum.store_value(v);
            sum.set_state(one.state());
            return sum;
        }
        const double d = one.value().z - in.value().z;
        vertex3 v = sum.value();
        v.z = forward ? v.z + d : v.z - d;
        sum.store_value(v);
    }
    return sum;
}

position_item* vertical_datum_operation::forward(const position_item& in)
{
    if (!accepts_source(in))
        return reject_input(in, target_, source_);
    if (!needs_forward(in.value()))
        return &target_;
    source_.assign_value(in);
    target_.assign_value(in);
    target_.set_kind(static_cast<uint16_t>((in.kind() & ~kind::ellipsoidal_height) | kind::vertical_height));
    const position_item& result = apply_models(in, true);
    if (result.is_valid()) {
        vertex3 v = target_.value();
        v.z = result.value().z;
        target_.store_value(v);
    }
    target_.set_state(result.state());
    return &target_;
}

position_item* vertical_datum_operation::backward(const position_item& in)
{
    if (!accepts_target(in))
        return reject_input(in, source_, target_);
    if (!needs_inverse(in.value()))
        return &source_;
    source_.assign_value(in);
    target_.assign_value(in);
    source_.set_kind(static_cast<uint16_t>((in.kind() & ~kind::vertical_height) | kind::ellipsoidal_height));
    const position_item& result = apply_models(in, false);
    vertex3 v = source_.value();
    v.z = result.value().z;
    source_.store_value(v);
    source_.set_state(result.state());
    return &source_;
}

} // namespace Hvl::geo2
