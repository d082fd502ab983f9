// The coordinate triple every geo2 transform maps, the 16-bit kind word
// that says what such a triple is, and the four-character tags of the
// transform classes.
#pragma once

#include "cad/vertex.h"

#include <cstdint>

namespace Hvl::geo2 {

// Geographic: longitude, latitude (radians), ellipsoidal height (metres);
// geocentric: X, Y, Z; projected and engineering: easting, northing, height.
using vertex3 = Hvl::vertex3d<double, double>;

// Bits of the coordinate kind word: the form in the low byte, the unit of
// angles and lengths in the high byte.
namespace kind {
inline constexpr uint16_t geocentric = 0x0001;
inline constexpr uint16_t geographic = 0x0002;
inline constexpr uint16_t projected = 0x0004;
inline constexpr uint16_t engineering = 0x0008;
inline constexpr uint16_t ellipsoidal_height = 0x0010;
inline constexpr uint16_t vertical_height = 0x0020;
inline constexpr uint16_t radians = 0x0100;
inline constexpr uint16_t degrees = 0x0200;
inline constexpr uint16_t grad = 0x0400;
inline constexpr uint16_t metres = 0x1000;
inline constexpr uint16_t foot = 0x2000;
inline constexpr uint16_t us_survey_foot = 0x4000;
inline constexpr uint16_t survey_unit = 0x8000;

inline constexpr uint16_t geographic_radians = 274;   // 0x0112
inline constexpr uint16_t geographic_degrees = 530;   // 0x0212
inline constexpr uint16_t geocentric_metres = 4113;   // 0x1011
inline constexpr uint16_t projected_metres = 4116;    // 0x1014
inline constexpr uint16_t engineering_metres = 4120;  // 0x1018
inline constexpr uint16_t projected_vertical = 4132;  // 0x1024
// Matches every kind wherever kinds are compared.
inline constexpr uint16_t any = 0xFFFF;
} // namespace kind

// Four characters in 32 bits, the first in the most significant byte, as
// the tags of transforms are stored and compared. The text holds at least
// four characters.
constexpr uint32_t make_tag(const char* text)
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

} // namespace Hvl::geo2
