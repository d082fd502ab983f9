// The value that travels through coordinate operations: a coordinate triple
// with the reference it belongs to (name, code, kind), a state word that
// says whether it holds a valid value, and a comparison tolerance that
// follows from the kind.
#pragma once

#include "geo2/operations/coordinate_kind.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace Hvl::geo2 {

// State word: the low byte gains the value bits when a value is stored;
// a high-byte flag marks an end whose computation had no result.
namespace state {
inline constexpr uint16_t value_bits = 15;
inline constexpr uint16_t no_value_for_point = 0x0100;
inline constexpr uint16_t no_value_second = 0x0200;
inline constexpr uint16_t outside_area = 0x0400;
// Marks the grid and polynomial operations read as "no value for this point".
inline constexpr uint16_t no_value_marks = 0x0F00;
// The input did not fit the end it was given to: the other end holds what
// the invalid-input policy gave, which is no converted value.
inline constexpr uint16_t invalid_input = 0x1000;
} // namespace state

// Half-width of the equality box for a kind: metres 0.0001, radians
// 1.5696105811844188e-11, degrees 8.993206178094346e-10, else 0.0001.
double tolerance_for_kind(uint16_t kind);

class position_item {
public:
    // Empty: no name, code -1, kind 0, zero vertices, state 0, tolerance 0.
    position_item() = default;
    position_item(std::string name, uint16_t kind);
    position_item(std::string name, uint16_t kind, const vertex3& value);
    position_item(std::string name, int32_t code, uint16_t kind);
    position_item(std::string name, int32_t code, uint16_t kind, const vertex3& value);
    position_item(std::string name, int32_t code, uint16_t kind, const vertex3& value, const vertex3& companion);
    position_item(const position_item&) = default;
    position_item(position_item&&) = default;
    // Everything, the name included.
    position_item& operator=(const position_item&) = default;
    position_item& operator=(position_item&&) = default;
    virtual ~position_item() = default;

    void set_name_and_kind(const std::string& name, uint16_t kind);
    void set_name_and_kind(const std::string& name, uint16_t kind, const vertex3& value);
    void set_reference(const std::string& name, int32_t code, uint16_t kind);
    void set_reference(const std::string& name, int32_t code, uint16_t kind, const vertex3& value);
    void set_reference(const std::string& name, int32_t code, uint16_t kind, const vertex3& value,
                       const vertex3& companion);

    // Code, kind, value, companion, state and tolerance; the name stays.
    void assign_value(const position_item& other);

    void invalidate() { state_ = 0; }
    void reset_reference();

    // Strictly inside the tolerance box in x, y and z; NaN never equals.
    // Inline: every step of a chain asks these of every point.
    bool equals_value(const vertex3& v) const { return equals_value_scaled(v, 1.0); }
    bool equals_value_scaled(const vertex3& v, double factor) const
    {
        const double t = tolerance_ * (factor < 1.0 ? 1.0 : factor);
        return std::fabs(value_.x - v.x) < t && std::fabs(value_.y - v.y) < t && std::fabs(value_.z - v.z) < t;
    }
    // The very value held (NaN never): the only input a held result answers,
    // as a nearby point has its own answer (a pole's sign, a grid cell).
    bool holds_value(const vertex3& v) const { return value_.x == v.x && value_.y == v.y && value_.z == v.z; }
    bool matches(const position_item& other) const
    {
        if (code_ >= 0 && other.code_ >= 0)
            return code_ == other.code_ && kinds_agree(kind_, other.kind_);
        return kinds_agree(kind_, other.kind_) && name_ == other.name_;
    }
    bool matches(const std::string& name, uint16_t kind) const { return kinds_agree(kind_, kind) && name_ == name; }
    bool matches(int32_t code, uint16_t kind) const { return code_ == code && kinds_agree(kind_, kind); }
    bool same_reference(const position_item& other) const;
    bool equals_name(const std::string& name) const { return name_ == name; }
    bool equals_code(int32_t code) const { return code_ == code; }

    // Radians <-> degrees of x and y (value and companion) and of the
    // tolerance; z never changes. True when the unit byte now fits the
    // wanted kind's.
    bool convert_angle_unit(uint16_t wanted_kind);

    // "(x,y,z)" of the value, 15 decimals each.
    std::string to_string() const;

    // 1 <= state <= 255.
    bool is_valid() const { return state_ != 0 && (state_ & 0xFF00) == 0; }

    const std::string& name() const { return name_; }
    int32_t code() const { return code_; }
    uint16_t kind() const { return kind_; }
    const vertex3& value() const { return value_; }
    const vertex3& companion() const { return companion_; }
    uint16_t state() const { return state_; }
    double tolerance() const { return tolerance_; }

    void set_name(const std::string& name) { name_ = name; }
    void set_code(int32_t code) { code_ = code; }
    // The kind with the tolerance of the new kind.
    void set_kind(uint16_t kind);
    // Stores the value and or-s the value bits into the state.
    void store_value(const vertex3& value)
    {
        value_ = value;
        state_ = static_cast<uint16_t>(state_ | state::value_bits);
    }
    void set_state(uint16_t state) { state_ = state; }
    void add_state(uint16_t flags) { state_ = static_cast<uint16_t>(state_ | flags); }

private:
    static bool kinds_agree(uint16_t a, uint16_t b) { return a == b || a == kind::any || b == kind::any; }

    std::string name_;
    int32_t code_ = -1;
    uint16_t kind_ = 0;
    vertex3 value_;
    vertex3 companion_;
    uint16_t state_ = 0;
    double tolerance_ = 0.0;
};

} // namespace Hvl::geo2
