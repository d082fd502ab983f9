// Unsigned 32- and 128-bit values as hexadecimal text and back.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Hvl {

// A 128-bit unsigned value, the low half first.
struct uint128 {
    uint64_t low = 0;
    uint64_t high = 0;

    uint128() = default;
    uint128(uint64_t lowHalf, uint64_t highHalf) : low(lowHalf), high(highHalf) {}
    // A negative value fills the low half with ones; the high half stays 0.
    uint128(int32_t value) : low(static_cast<uint64_t>(static_cast<int64_t>(value))), high(0) {}

    friend bool operator==(const uint128&, const uint128&) = default;
};

// A character other than 0-9, A-F, a-f in a hex text.
struct hex_error : std::runtime_error {
    hex_error() : std::runtime_error("illegal character in hex conversion") {}
};

// A hex text longer than 8 characters given for a 32-bit value.
struct hex_overflow : std::runtime_error {
    hex_overflow() : std::runtime_error("value overflow in hex conversion") {}
};

// Upper-case digits without leading zeros; 0 gives "0".
std::string uint32_to_hex(uint32_t value);
// Digits of either case; more than 8 characters (leading zeros included)
// raise hex_overflow before any digit is read. "" gives 0.
uint32_t hex_to_uint32(const std::string& text);
// Exactly 32 lower-case digits: the high half, then the low half.
std::string uint128_to_hex(const uint128& value);
// Any length: a longer text keeps the value of its last 32 digits. "" gives 0.
uint128 hex_to_uint128(const std::string& text);

} // namespace Hvl
