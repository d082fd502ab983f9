// The records of the core's result buffers: blocks come in pairs, the odd
// block holding one 40-byte result header, the even block after it the
// 496-byte result records that belong to that header.
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// The byte offsets of the result fields the driver reads and writes, and
// the simulator fills.
namespace NodeResultField
{
inline constexpr size_t GpsQuality = 16;     // int32
inline constexpr size_t Satellites = 20;     // int32
inline constexpr size_t Convergence = 24;    // float, degrees
inline constexpr size_t ComputationId = 28;  // u32
inline constexpr size_t Time = 32;           // SYSTEMTIME, UTC
inline constexpr size_t GgaLatitude = 160;   // double, degrees
inline constexpr size_t GgaLongitude = 168;  // double, degrees
inline constexpr size_t Easting = 176;       // double, survey units
inline constexpr size_t Northing = 184;      // double, survey units
inline constexpr size_t Latitude = 272;      // double, degrees
inline constexpr size_t Longitude = 280;     // double, degrees
inline constexpr size_t Height = 288;        // double, metres
inline constexpr size_t Altitude = 296;      // double, GGA's antenna height
inline constexpr size_t Separation = 304;    // double, GGA's geoid separation
inline constexpr size_t Speed = 364;         // float, survey units per second
inline constexpr size_t Course = 368;        // float, grid degrees
inline constexpr size_t Heading = 376;       // float, true degrees; -1.0 none
inline constexpr size_t Hdop = 476;          // float
inline constexpr size_t SecondDop = 480;     // float, the dilution behind HDOP
} // namespace NodeResultField

// Whether a navigation result may be used: its status word is 0 or 1, or has
// bit 28 set. The driver and the NMEA sentences both ask this.
inline bool IsResultValid(DWORD status)
{
    return status == 0 || status == 1 || (status & (1u << 28)) != 0;
}

// Result header, record 1 of an odd block of a result buffer.
struct sNodeResultHeader {
    BYTE byCore[32]; // the core's header fields, carried whole
    DWORD nId;       // compared with result id 1
    BYTE byCore36[4];

    sNodeResultHeader() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};

// Navigation result of one node, records of an even block. The framework
// names only the fields it sets or compares; the rest belongs to the driver
// that reads it, through GetField and SetField at the byte offsets it knows.
struct sNodeResult {
    static constexpr DWORD kSize = 496;

    DWORD nSize;    // 496
    BYTE byFormat1; // 2
    BYTE byFormat2; // 1
    BYTE by6[2];
    DWORD nId;     // compared with result id 2
    DWORD nStatus; // a code whose default is 2
    BYTE by16[328];
    double dFactor1; // 1.0
    double dFactor2; // 1.0
    BYTE by360[136];

    // The default record: all zero except the fields above that name a default.
    sNodeResult() { Reset(); }
    void Reset()
    {
        std::memset(static_cast<void*>(this), 0, sizeof *this);
        nSize = kSize;
        byFormat1 = 2;
        byFormat2 = 1;
        nStatus = 2;
        dFactor1 = 1.0;
        dFactor2 = 1.0;
    }

    // A field of type T at a byte offset of the record, read and written by
    // byte copy so that any offset is safe.
    template <class T> T GetField(size_t offset) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (offset <= sizeof *this && sizeof(T) <= sizeof *this - offset)
            std::memcpy(&value, reinterpret_cast<const BYTE*>(this) + offset, sizeof(T));
        return value;
    }
    template <class T> void SetField(size_t offset, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (offset <= sizeof *this && sizeof(T) <= sizeof *this - offset)
            std::memcpy(reinterpret_cast<BYTE*>(this) + offset, &value, sizeof(T));
    }
};

static_assert(std::is_trivially_copyable_v<sNodeResultHeader> &&
              std::is_standard_layout_v<sNodeResultHeader>);
static_assert(sizeof(sNodeResultHeader) == 40);
static_assert(offsetof(sNodeResultHeader, nId) == 32);
static_assert(offsetof(sNodeResultHeader, byCore36) == 36);

static_assert(std::is_trivially_copyable_v<sNodeResult> && std::is_standard_layout_v<sNodeResult>);
static_assert(sizeof(sNodeResult) == 496);
static_assert(offsetof(sNodeResult, byFormat1) == 4);
static_assert(offsetof(sNodeResult, byFormat2) == 5);
static_assert(offsetof(sNodeResult, nId) == 8);
static_assert(offsetof(sNodeResult, nStatus) == 12);
static_assert(offsetof(sNodeResult, dFactor1) == 344);
static_assert(offsetof(sNodeResult, dFactor2) == 352);

// One beam of a ping as the core publishes it in its multibeam result
// buffer. The driver reads the position and the quality word; the other
// bytes belong to the core and are carried unread.
struct sXYZData {
    double dX;       // easting
    double dY;       // northing
    double dZ;       // depth or height
    BYTE by24[16];
    DWORD nQuality;  // 0 or 256: a usable beam
    BYTE by44[116];

    sXYZData() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};

static_assert(std::is_trivially_copyable_v<sXYZData> && std::is_standard_layout_v<sXYZData>);
static_assert(sizeof(sXYZData) == 160);
static_assert(offsetof(sXYZData, dY) == 8);
static_assert(offsetof(sXYZData, dZ) == 16);
static_assert(offsetof(sXYZData, nQuality) == 40);
