#include "geo2/operations/operation.h"

#include <limits>

namespace Hvl::geo2 {

std::string operation_type_name(int32_t type)
{
    static const char* const names[] = {
        "operation_null",
        "operation_geodetic_datum",
        "operation_vertical_datum",
        "operation_engineering_datum",
        "operation_transformation_matrix",
        "operation_transformation_poly",
        "operation_transformation_grid",
        "operation_transformation_geo",
        "operation_map_projection",
        "operation_grid_position",
        "operation_grid_height",
        "operation_tin_position",
        "operation_tin_height",
        "operation_fixed_shift",
        "operation_norway_offshore",
    };
    if (type < 0 || type >= static_cast<int32_t>(std::size(names)))
        return "??";
    return names[type];
}

void error_policy::set_invalid_input(const position_item& input, const position_item& expected,
                                     const operation& op)
{
    message_ = "Invalid Input in operation: " + operation_type_name(op.type()) + ", input: " + input.to_string() +
               ", expected: " + expected.to_string();
}

vertex3 error_policy::apply(const vertex3& value, bool height_only) const
{
    switch (mode_) {
    case 2: {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        if (height_only)
            return {value.x, value.y, nan};
        return {nan, nan, nan};
    }
    case 3:
        throw geo_error(message_.empty() ? std::string("Unknown error") : message_);
    default:
        return value;
    }
}

operation::operation(uint16_t source_kind, uint16_t target_kind, const std::string& source_name,
                     const std::string& target_name, int32_t type)
    : type_(type)
{
    source_.set_name_and_kind(source_name, source_kind);
    target_.set_name_and_kind(target_name, target_kind);
}

operation::operation(const operation& other)
    : type_(other.type_), owner_(other.owner_), source_number_(other.source_number_),
      target_number_(other.target_number_), source_(other.source_), target_(other.target_),
      undefined_policy_(other.undefined_policy_), invalid_input_policy_(other.invalid_input_policy_)
{
}


operation& operation::operator=(const operation& other)
{
    if (this == &other)
        return *this;
    type_ = other.type_;
    owner_ = other.owner_;
    source_ = other.source_;
    target_ = other.target_;
    undefined_policy_ = other.undefined_policy_;
    invalid_input_policy_ = other.invalid_input_policy_;
    source_number_ = other.source_number_;
    target_number_ = other.target_number_;
    return *this;
}

void operation::set_position(const position_item& p)
{
    if (accepts_source(p))
        store_result(source_, p.value());
    if (accepts_target(p))
        store_result(target_, p.value());
}

void operation::set_position(const vertex3& v, int32_t code, uint16_t kind)
{
    set_position(position_item(std::string(), code, kind, v));
}

void operation::set_position(const vertex3& v, const std::string& name, uint16_t kind)
{
    set_position(position_item(name, kind, v));
}

namespace {
template <typename Key>
vertex3 position_of(operation& op, const position_item& source, const position_item& target, const Key& key,
                    uint16_t kind)
{
    if (source.matches(key, kind)) {
        if (source.is_valid())
            return source.value();
        if (target.is_valid())
            return op.backward(target)->value();
    } else if (target.matches(key, kind)) {
        if (target.is_valid())
            return target.value();
        if (source.is_valid())
            return op.forward(source)->value();
    }
    throw undefined_result();
}
} // namespace

vertex3 operation::position(int32_t code, uint16_t kind)
{
    // The ends are copied: forward and backward overwrite them.
    return position_of(*this, source_, target_, code, kind);
}

vertex3 operation::position(const std::string& name, uint16_t kind)
{
    return position_of(*this, source_, target_, name, kind);
}

operation* operation::find_by_type_and_end(int32_t type, uint16_t kind, int32_t code)
{
    return type == type_ && has_end(code, kind) ? this : nullptr;
}

operation* operation::find_by_type_and_end(int32_t type, uint16_t kind, const std::string& name)
{
    return type == type_ && has_end(name, kind) ? this : nullptr;
}

operation* operation::find_by_end(uint16_t kind, int32_t code) { return has_end(code, kind) ? this : nullptr; }

operation* operation::find_by_end(uint16_t kind, const std::string& name)
{
    return has_end(name, kind) ? this : nullptr;
}

operation* operation::find_by_number(int32_t n)
{
    return n == source_number_ || n == target_number_ ? this : nullptr;
}

operation* operation::find_by_type_and_code(int32_t type, int32_t code)
{
    return type == type_ && code == this->code() ? this : nullptr;
}

bool operation::shares_end_with(const operation* other) const
{
    if (!other)
        return false;
    return other->accepts_source(target_) || other->accepts_target(target_) || other->accepts_source(source_) ||
           other->accepts_target(source_);
}

int32_t operation::assign_numbers(int32_t n)
{
    source_number_ = n;
    target_number_ = n + 1;
    return n + 2;
}

int32_t operation::collect_numbers(int32_t code, uint16_t kind, std::vector<int32_t>& numbers) const
{
    if (source_.matches(code, kind))
        numbers.push_back(source_number_);
    if (target_.matches(code, kind))
        numbers.push_back(target_number_);
    return static_cast<int32_t>(numbers.size());
}

int32_t operation::collect_numbers(const std::string& name, uint16_t kind, std::vector<int32_t>& numbers) const
{
    if (source_.matches(name, kind))
        numbers.push_back(source_number_);
    if (target_.matches(name, kind))
        numbers.push_back(target_number_);
    return static_cast<int32_t>(numbers.size());
}

step_trace*& active_step_trace()
{
    thread_local step_trace* trace = nullptr;
    return trace;
}

const position_item* operation::apply(const position_item& p)
{
    if (accepts_source(p)) {
        trace_step(this, true, p.kind());
        return forward(p);
    }
    if (accepts_target(p)) {
        trace_step(this, false, p.kind());
        return backward(p);
    }
    return &p;
}

// The failure flags count: a step that left a flag did not convert.
bool operation::convert_to(position_item& p, int32_t n, int32_t code, uint16_t kind)
{
    if (!(source_number_ >= n || target_number_ >= n))
        return false;
    const position_item* r = apply(p);
    p.assign_value(*r);
    return p.matches(code, kind) && p.is_valid();
}

bool operation::convert_to(position_item& p, int32_t n, const std::string& name, uint16_t kind)
{
    if (!(source_number_ >= n || target_number_ >= n))
        return false;
    const position_item* r = apply(p);
    if (r != &p)
        p = *r;
    return p.matches(name, kind) && p.is_valid();
}

bool operation::convert_back_to(position_item& p, int32_t n, int32_t code, uint16_t kind)
{
    if (!(target_number_ <= n || source_number_ <= n))
        return false;
    const position_item* r = apply(p);
    p.assign_value(*r);
    return p.matches(code, kind) && p.is_valid();
}

bool operation::convert_back_to(position_item& p, int32_t n, const std::string& name, uint16_t kind)
{
    if (!(target_number_ <= n || source_number_ <= n))
        return false;
    const position_item* r = apply(p);
    if (r != &p)
        p = *r;
    return p.matches(name, kind) && p.is_valid();
}

bool operation::has_value(int32_t code, uint16_t kind) const
{
    return (source_.is_valid() && source_.matches(code, kind)) || (target_.is_valid() && target_.matches(code, kind));
}

bool operation::has_value(const std::string& name, uint16_t kind) const
{
    return (source_.is_valid() && source_.matches(name, kind)) || (target_.is_valid() && target_.matches(name, kind));
}

bool operation::has_any_value() const { return source_.is_valid() || target_.is_valid(); }

bool operation::has_end(int32_t code, uint16_t kind) const
{
    return source_.matches(code, kind) || target_.matches(code, kind);
}

bool operation::has_end(const std::string& name, uint16_t kind) const
{
    return source_.matches(name, kind) || target_.matches(name, kind);
}

void operation::clear_values()
{
    source_.invalidate();
    target_.invalidate();
}

int32_t operation::collect_valued_numbers(std::vector<int32_t>& numbers) const
{
    int32_t added = 0;
    if (source_.is_valid()) {
        numbers.push_back(source_number_);
        ++added;
    }
    if (target_.is_valid()) {
        numbers.push_back(target_number_);
        ++added;
    }
    return added;
}

const position_item& operation::valued_end(int32_t code, uint16_t kind) const
{
    if (source_.is_valid() && source_.matches(code, kind))
        return source_;
    if (target_.is_valid() && target_.matches(code, kind))
        return target_;
    throw undefined_result();
}

bool operation::ellipsoids_differ(const geodetic_datum&, const geodetic_datum&) const { return true; }

bool operation::ellipsoids_match(const geodetic_datum&, const geodetic_datum&) const { return false; }

void operation::set_names(const std::string& name)
{
    source_.set_name(name);
    target_.set_name(name);
}

void operation::set_codes(int32_t code)
{
    source_.set_code(code);
    target_.set_code(code);
}

void operation::set_end_names(const std::string& source_name, const std::string& target_name, bool swap)
{
    // Copies first: the arguments may be the ends' own names.
    const std::string s = source_name;
    const std::string t = target_name;
    source_.set_name(swap ? t : s);
    target_.set_name(swap ? s : t);
}

void operation::set_end_codes(int32_t source_code, int32_t target_code, bool swap)
{
    source_.set_code(swap ? target_code : source_code);
    target_.set_code(swap ? source_code : target_code);
}

bool operation::has_source_reference() const { return source_.code() >= 0 && !source_.name().empty(); }

bool operation::has_target_reference() const { return target_.code() >= 0 && !target_.name().empty(); }

bool operation::reachable(position_item& p, const position_item& q)
{
    if (positions_match(p, q))
        return true;
    if (q.kind() & kind::geographic)
        return resolve_geographic_via_owner(p, q);
    if (q.kind() & kind::geocentric)
        return resolve_geocentric_via_owner(p, q);
    return false;
}

bool operation::reachable_by_kind(position_item& p, const position_item& q)
{
    if (p.kind() == q.kind())
        return true;
    if (q.kind() & kind::geographic)
        return resolve_geographic_via_owner(p, q);
    if (q.kind() & kind::geocentric)
        return resolve_geocentric_via_owner(p, q);
    return true;
}

namespace {
// Brings p to q's form through the owner's geodetic datum operation of q's
// datum: backward for the geographic bit, forward for the geocentric one.
bool resolve_through_datum(const operation& self, position_item& p, const position_item& q, uint16_t wanted_bit)
{
    if (q.matches(p) || !(q.kind() & wanted_bit))
        return true;
    if (!self.owner())
        return false;
    operation* op = q.code() >= 0 ? self.owner_operation(operation_type::geodetic_datum, q.kind(), q.code())
                                  : self.owner_operation(operation_type::geodetic_datum, q.kind(), q.name());
    if (!op)
        return false;
    p.assign_value(wanted_bit == kind::geographic ? *op->backward(p) : *op->forward(p));
    return true;
}
} // namespace

bool operation::resolve_geographic_via_owner(position_item& p, const position_item& q)
{
    return resolve_through_datum(*this, p, q, kind::geographic);
}

bool operation::resolve_geocentric_via_owner(position_item& p, const position_item& q)
{
    return resolve_through_datum(*this, p, q, kind::geocentric);
}

operation* operation::owner_operation(int32_t type, uint16_t kind, int32_t code) const
{
    return owner_ ? owner_->find_operation(type, kind, code) : nullptr;
}

operation* operation::owner_operation(int32_t type, uint16_t kind, const std::string& name) const
{
    return owner_ ? owner_->find_operation(type, kind, name) : nullptr;
}

operation* operation::owner_operation(uint16_t kind, int32_t code) const
{
    return owner_ ? owner_->find_operation_by_end(kind, code) : nullptr;
}

operation* operation::owner_operation(uint16_t kind, const std::string& name) const
{
    return owner_ ? owner_->find_operation_by_end(kind, name) : nullptr;
}

operation* operation::owner_operation(int32_t type, int32_t code) const
{
    return owner_ ? owner_->find_operation_by_code(type, code) : nullptr;
}

const position_item& operation::source() const
{
    if (!source_.is_valid())
        throw undefined_result();
    return source_;
}

const position_item& operation::target() const
{
    if (!target_.is_valid())
        throw undefined_result();
    return target_;
}

std::string operation::name() const { return source_.name().empty() ? target_.name() : source_.name(); }

int32_t operation::code() const
{
    if (source_.code() >= 0)
        return source_.code();
    if (target_.code() >= 0)
        return target_.code();
    return -1;
}

vertex3 operation::apply_error_policy(const vertex3& value, bool height_only) const
{
    if (owner_ && owner_->result_policy().mode() != 0)
        return owner_->result_policy().apply(value, height_only);
    return undefined_policy_.apply(value, height_only);
}

vertex3 operation::apply_invalid_input_policy(const vertex3& value, bool height_only) const
{
    if (owner_ && owner_->second_policy().mode() != 0)
        return owner_->second_policy().apply(value, height_only);
    return invalid_input_policy_.apply(value, height_only);
}

error_policy& operation::invalid_input_policy_in_force()
{
    if (owner_ && owner_->second_policy().mode() != 0)
        return owner_->second_policy();
    return invalid_input_policy_;
}

position_item* operation::reject_input(const position_item& in, position_item& other_end,
                                       const position_item& expected)
{
    error_policy& policy = invalid_input_policy_in_force();
    policy.set_invalid_input(in, expected, *this);
    const vertex3 value = policy.apply(in.value(), false);
    other_end.store_value(value);
    other_end.add_state(state::invalid_input);
    return &other_end;
}

void operation::store_failed_result(position_item& end, uint16_t flag, const vertex3& input, bool height_only)
{
    end.add_state(flag);
    end.store_value(apply_error_policy(input, height_only));
}

} // namespace Hvl::geo2
