// A coordinate operation: one step between two coordinate forms, with a
// position item at each end that names the reference and kind and caches
// the last value seen there; the error policies that decide what a failed
// step gives; the owner interface through which an operation reaches the
// coordinate manager that owns it; and the exceptions of the family.
#pragma once

#include "geo2/objects/geo_error.h"
#include "geo2/operations/position_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Hvl::geo2 {

class geodetic_datum;
class operation;

// Operation type codes.
namespace operation_type {
inline constexpr int32_t null = 0;
inline constexpr int32_t geodetic_datum = 1;
inline constexpr int32_t vertical_datum = 2;
inline constexpr int32_t engineering_datum = 3;
inline constexpr int32_t transformation_matrix = 4;
inline constexpr int32_t transformation_poly = 5;
inline constexpr int32_t transformation_grid = 6;
inline constexpr int32_t transformation_geo = 7;
inline constexpr int32_t map_projection = 8;
inline constexpr int32_t grid_position = 9;
inline constexpr int32_t grid_height = 10;
inline constexpr int32_t tin_position = 11;
inline constexpr int32_t tin_height = 12;
inline constexpr int32_t fixed_shift = 13;
inline constexpr int32_t norway_offshore = 14;
} // namespace operation_type

// "operation_null" ... "operation_norway_offshore"; "??" for other codes.
std::string operation_type_name(int32_t type);

// A result that cannot be given; the vertex says where, when known.
class undefined_result : public geo_error {
public:
    undefined_result(const vertex3& where, const std::string& message) : geo_error(message), where_(where) {}
    undefined_result() : undefined_result(vertex3(0.0, 0.0, 0.0), "geo2::error: result not defined") {}
    const vertex3& where() const { return where_; }

private:
    vertex3 where_;
};

// Thrown by the transformation operations; carries a text of its own
// after the vertex.
class operation_error : public undefined_result {
public:
    operation_error(const vertex3& where, const std::string& message, std::string text = std::string())
        : undefined_result(where, message), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// An operation that holds nothing to apply; the vertex is the value it
// was given. The operation itself is not kept.
class invalid_transformation : public operation_error {
public:
    invalid_transformation(const operation* /*op*/, const vertex3& where)
        : operation_error(where, "geo2::error: result not defined") {}
};

// The steps a conversion ran, for an owner that compiles a conversion into
// the plain steps of its operations: while a trace is active, the chains
// append each step they run (the operation, its direction and the kind of
// its input); a step that the trace cannot describe clears `complete`.
struct step_trace {
    struct step {
        operation* op;
        bool forward;
        uint16_t input_kind;
    };
    std::vector<step> steps;
    bool complete = true;
};
// The trace of this thread; null when none is recorded.
step_trace*& active_step_trace();
inline void trace_step(operation* op, bool forward, uint16_t input_kind)
{
    if (step_trace* t = active_step_trace())
        t->steps.push_back({op, forward, input_kind});
}
inline void trace_untraceable()
{
    if (step_trace* t = active_step_trace())
        t->complete = false;
}

// Mode 0 not set (an owner's policy in mode 0 gives way to the
// operation's own), 1 pass the value, 2 NaN (z only with height_only),
// 3 throw geo_error with the message or "Unknown error"; other modes pass.
class error_policy {
public:
    explicit error_policy(int32_t mode = 1) : mode_(mode) {}
    error_policy(const error_policy&) = default;
    error_policy& operator=(const error_policy&) = default;
    virtual ~error_policy() = default;

    void set_mode(int32_t mode)
    {
        mode_ = mode;
        message_.clear();
    }
    int32_t& mode() { return mode_; }
    int32_t mode() const { return mode_; }
    const std::string& message() const { return message_; }
    void set_message(const std::string& message) { message_ = message; }
    // "Invalid Input in operation: <type name>, input: (..), expected: (..)".
    void set_invalid_input(const position_item& input, const position_item& expected, const operation& op);

    vertex3 apply(const vertex3& value, bool height_only) const;

private:
    int32_t mode_;
    std::string message_;
};

// How an operation reaches its owner (the coordinate manager). Datum codes
// are datum indices of the owner; a name stands for the index of the datum
// of that name. Operations returned stay owned by the owner. Both policies
// start at mode 0 in an owner.
class operation_owner {
public:
    virtual operation* find_operation(int32_t type, uint16_t kind, int32_t code) = 0;
    virtual operation* find_operation(int32_t type, uint16_t kind, const std::string& name) = 0;
    virtual operation* find_operation_by_end(uint16_t kind, int32_t code) = 0;
    virtual operation* find_operation_by_end(uint16_t kind, const std::string& name) = 0;
    virtual operation* find_operation_by_code(int32_t type, int32_t code) = 0;
    virtual operation* find_operation_by_code(int32_t type, const std::string& name) = 0;
    // Moves the position into the datum and kind (its own kind set first).
    virtual void position_to(position_item& position, int32_t datum, uint16_t kind) = 0;
    virtual void position_to(position_item& position, const std::string& datum, uint16_t kind) = 0;
    // The undefined-result policy.
    virtual void set_result_policy(int32_t mode) = 0;
    virtual error_policy& result_policy() = 0;
    // The invalid-input policy.
    virtual void set_second_policy(int32_t mode) = 0;
    virtual error_policy& second_policy() = 0;

protected:
    // Nobody deletes an owner through this interface.
    ~operation_owner() = default;
};

class operation {
public:
    operation(uint16_t source_kind, uint16_t target_kind, const std::string& source_name,
              const std::string& target_name, int32_t type);
    // The scratch items of the copy start empty.
    operation(const operation& other);
    operation& operator=(const operation& other);
    virtual ~operation() = default;

    // Frees what the derived operation owns (its transforms).
    virtual void release() = 0;
    virtual std::unique_ptr<operation> clone() const = 0;

    virtual void set_position(const position_item& p);
    virtual void set_position(const vertex3& v, int32_t code, uint16_t kind);
    virtual void set_position(const vertex3& v, const std::string& name, uint16_t kind);
    // The value of the end that matches, computed from the other end when
    // needed; undefined_result when neither end can give it.
    virtual vertex3 position(int32_t code, uint16_t kind);
    virtual vertex3 position(const std::string& name, uint16_t kind);
    virtual void set_owner(operation_owner* owner) { owner_ = owner; }

    virtual operation* find_by_type_and_end(int32_t type, uint16_t kind, int32_t code);
    virtual operation* find_by_type_and_end(int32_t type, uint16_t kind, const std::string& name);
    virtual operation* find_by_end(uint16_t kind, int32_t code);
    virtual operation* find_by_end(uint16_t kind, const std::string& name);
    virtual operation* find_by_number(int32_t n);
    virtual operation* find_by_type_and_code(int32_t type, int32_t code);
    virtual bool shares_end_with(const operation* other) const;
    virtual int32_t assign_numbers(int32_t n);
    virtual int32_t collect_numbers(int32_t code, uint16_t kind, std::vector<int32_t>& numbers) const;
    virtual int32_t collect_numbers(const std::string& name, uint16_t kind, std::vector<int32_t>& numbers) const;
    // Forward for a source input, backward for a target input, else p.
    virtual const position_item* apply(const position_item& p);
    // Runs apply when an end is numbered n or later; true only when p then
    // holds a valid value of the wanted reference and kind.
    virtual bool convert_to(position_item& p, int32_t n, int32_t code, uint16_t kind);
    virtual bool convert_to(position_item& p, int32_t n, const std::string& name, uint16_t kind);
    // Computes the target from a source input; returns the target end.
    virtual position_item* forward(const position_item& in) = 0;
    // As convert_to for ends numbered n or earlier.
    virtual bool convert_back_to(position_item& p, int32_t n, int32_t code, uint16_t kind);
    virtual bool convert_back_to(position_item& p, int32_t n, const std::string& name, uint16_t kind);
    // Computes the source from a target input; returns the source end.
    virtual position_item* backward(const position_item& in) = 0;
    // What forward (or backward) computes from a value of the kind its
    // end accepts, without the ends, their held values or the policies:
    // false when the operation has no such plain form or the value takes a
    // failure path, which the caller then leaves to forward or backward.
    virtual bool plain_step(bool /*forward*/, const vertex3& /*in*/, uint16_t /*in_kind*/, vertex3& /*out*/) const
    {
        return false;
    }
    virtual bool has_value(int32_t code, uint16_t kind) const;
    virtual bool has_value(const std::string& name, uint16_t kind) const;
    virtual bool has_any_value() const;
    virtual bool has_end(int32_t code, uint16_t kind) const;
    virtual bool has_end(const std::string& name, uint16_t kind) const;
    virtual void clear_values();
    virtual int32_t collect_valued_numbers(std::vector<int32_t>& numbers) const;
    virtual const position_item& valued_end(int32_t code, uint16_t kind) const;
    // The cache holds only while both ends are valid: an end that took a
    // rejected input is no partner of the other end's value. Inline, so that
    // the classes that cannot be derived from test without a call.
    virtual bool needs_forward(const vertex3& v) const
    {
        return !target_.is_valid() || !source_.is_valid() || !source_.holds_value(v);
    }
    virtual bool needs_inverse(const vertex3& v) const
    {
        return !source_.is_valid() || !target_.is_valid() || !target_.holds_value(v);
    }
    virtual bool ellipsoids_differ(const geodetic_datum& a, const geodetic_datum& b) const;
    virtual bool ellipsoids_match(const geodetic_datum& a, const geodetic_datum& b) const;
    virtual void set_names(const std::string& name);
    virtual void set_codes(int32_t code);
    virtual void set_end_names(const std::string& source_name, const std::string& target_name, bool swap);
    virtual void set_end_codes(int32_t source_code, int32_t target_code, bool swap);
    virtual bool has_source_reference() const;
    virtual bool has_target_reference() const;
    virtual bool accepts_source(const position_item& p) const { return source_.matches(p); }
    virtual bool accepts_target(const position_item& p) const { return target_.matches(p); }
    virtual bool positions_match(const position_item& p, const position_item& q) const { return q.matches(p); }
    // True when p already fits q; else p is brought to q's geographic or
    // geocentric form through the owner's geodetic datum operation.
    virtual bool reachable(position_item& p, const position_item& q);
    // As reachable, but any same-kind pair and any other kind count as reached.
    virtual bool reachable_by_kind(position_item& p, const position_item& q);
    virtual bool resolve_geographic_via_owner(position_item& p, const position_item& q);
    virtual bool resolve_geocentric_via_owner(position_item& p, const position_item& q);

    // Asks the owner; null without one.
    operation* owner_operation(int32_t type, uint16_t kind, int32_t code) const;
    operation* owner_operation(int32_t type, uint16_t kind, const std::string& name) const;
    operation* owner_operation(uint16_t kind, int32_t code) const;
    operation* owner_operation(uint16_t kind, const std::string& name) const;
    operation* owner_operation(int32_t type, int32_t code) const;

    // The end when it holds a valid value; else undefined_result.
    const position_item& source() const;
    const position_item& target() const;
    // The ends whatever they hold.
    const position_item& source_end() const { return source_; }
    const position_item& target_end() const { return target_; }
    std::string name() const;
    int32_t code() const;
    int32_t type() const { return type_; }
    operation_owner* owner() const { return owner_; }
    int32_t source_number() const { return source_number_; }
    int32_t target_number() const { return target_number_; }

    // The owner's policy when its mode is set, else the operation's own.
    vertex3 apply_error_policy(const vertex3& value, bool height_only) const;
    vertex3 apply_invalid_input_policy(const vertex3& value, bool height_only) const;
    error_policy& undefined_policy() { return undefined_policy_; }
    error_policy& invalid_input_policy() { return invalid_input_policy_; }

protected:
    // An input that does not fit the end it was given to: the invalid-input
    // policy in force records the message and gives the value (mode 3
    // throws), which goes into `other_end` flagged state::invalid_input, so
    // that it does not count as a converted value. `expected` is the end
    // named in the message. Returns other_end.
    position_item* reject_input(const position_item& in, position_item& other_end, const position_item& expected);
    // A computation without result: the flag, the undefined-result policy's
    // value and the value bits go into the end.
    void store_failed_result(position_item& end, uint16_t flag, const vertex3& input, bool height_only);
    // A computed value: earlier failure flags of the end are dropped.
    static void store_result(position_item& end, const vertex3& value)
    {
        end.set_state(static_cast<uint16_t>(end.state() & 0x00FF));
        end.store_value(value);
    }

    int32_t type_;
    operation_owner* owner_ = nullptr;
    int32_t source_number_ = -1;
    int32_t target_number_ = -1;
    position_item source_;
    position_item target_;
    position_item scratch_a_;
    position_item scratch_b_;
    error_policy undefined_policy_{1};
    error_policy invalid_input_policy_{1};

private:
    error_policy& invalid_input_policy_in_force();
};

} // namespace Hvl::geo2
