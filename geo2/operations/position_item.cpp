#include "geo2/operations/position_item.h"

#include "foundation/string_format.h"

#include <algorithm>
#include <cmath>

namespace Hvl::geo2 {

namespace {
// Degrees per radian; conversions divide or multiply by it, as stored
// definitions were converted.
constexpr double degrees_per_radian = 57.29577951308232;

} // namespace

double tolerance_for_kind(uint16_t k)
{
    if (k & kind::metres)
        return 0.0001;
    if (k & kind::radians)
        return 1.5696105811844188e-11;
    if (k & kind::degrees)
        return 8.993206178094346e-10;
    return 0.0001;
}

position_item::position_item(std::string name, uint16_t k)
    : name_(std::move(name)), kind_(k), tolerance_(tolerance_for_kind(k))
{
}

position_item::position_item(std::string name, uint16_t k, const vertex3& value)
    : name_(std::move(name)), kind_(k), value_(value), state_(state::value_bits), tolerance_(tolerance_for_kind(k))
{
}

position_item::position_item(std::string name, int32_t code, uint16_t k)
    : name_(std::move(name)), code_(code), kind_(k), tolerance_(tolerance_for_kind(k))
{
}

position_item::position_item(std::string name, int32_t code, uint16_t k, const vertex3& value)
    : name_(std::move(name)), code_(code), kind_(k), value_(value), state_(state::value_bits),
      tolerance_(tolerance_for_kind(k))
{
}

position_item::position_item(std::string name, int32_t code, uint16_t k, const vertex3& value,
                             const vertex3& companion)
    : name_(std::move(name)), code_(code), kind_(k), value_(value), companion_(companion),
      state_(state::value_bits), tolerance_(tolerance_for_kind(k))
{
}

void position_item::set_name_and_kind(const std::string& name, uint16_t k)
{
    state_ = 0;
    name_ = name;
    set_kind(k);
}

void position_item::set_name_and_kind(const std::string& name, uint16_t k, const vertex3& value)
{
    set_name_and_kind(name, k);
    store_value(value);
}

void position_item::set_reference(const std::string& name, int32_t code, uint16_t k)
{
    state_ = 0;
    name_ = name;
    code_ = code;
    set_kind(k);
}

void position_item::set_reference(const std::string& name, int32_t code, uint16_t k, const vertex3& value)
{
    set_reference(name, code, k);
    store_value(value);
}

void position_item::set_reference(const std::string& name, int32_t code, uint16_t k, const vertex3& value,
                                  const vertex3& companion)
{
    set_reference(name, code, k);
    companion_ = companion;
    store_value(value);
}

void position_item::assign_value(const position_item& other)
{
    if (this == &other)
        return;
    code_ = other.code_;
    kind_ = other.kind_;
    value_ = other.value_;
    companion_ = other.companion_;
    state_ = other.state_;
    tolerance_ = other.tolerance_;
}

void position_item::reset_reference()
{
    code_ = -1;
    kind_ = 0;
    state_ = 0;
    tolerance_ = 0.0;
}

bool position_item::same_reference(const position_item& other) const
{
    if (code_ >= 0 && other.code_ >= 0)
        return code_ == other.code_;
    return name_ == other.name_;
}

bool position_item::convert_angle_unit(uint16_t wanted)
{
    const uint16_t old = kind_;
    if ((wanted & kind::radians) && (old & kind::degrees)) {
        value_.x /= degrees_per_radian;
        value_.y /= degrees_per_radian;
        companion_.x /= degrees_per_radian;
        companion_.y /= degrees_per_radian;
        tolerance_ /= degrees_per_radian;
        kind_ = static_cast<uint16_t>((old & 0xFDFF) | kind::radians);
        return static_cast<uint16_t>((old & 0xFD00) | kind::radians) == (wanted & 0xFF00);
    }
    if ((wanted & kind::degrees) && (old & kind::radians)) {
        value_.x *= degrees_per_radian;
        value_.y *= degrees_per_radian;
        companion_.x *= degrees_per_radian;
        companion_.y *= degrees_per_radian;
        tolerance_ *= degrees_per_radian;
        kind_ = static_cast<uint16_t>((old & 0xFEFF) | kind::degrees);
        return static_cast<uint16_t>((old & 0xFE00) | kind::degrees) == (wanted & 0xFF00);
    }
    return (old & 0xFF00) == (wanted & 0xFF00);
}

std::string position_item::to_string() const
{
    // Appended piece by piece: GCC 12 warns (-Wrestrict) on the chain of
    // operator+ with a literal first.
    std::string text(1, '(');
    text += Hvl::to_string_fixed(value_.x, 15);
    text += ',';
    text += Hvl::to_string_fixed(value_.y, 15);
    text += ',';
    text += Hvl::to_string_fixed(value_.z, 15);
    text += ')';
    return text;
}

void position_item::set_kind(uint16_t k)
{
    kind_ = k;
    tolerance_ = tolerance_for_kind(k);
}

} // namespace Hvl::geo2
