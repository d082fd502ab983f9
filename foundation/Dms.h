// The degree-minute-second record of a latitude or longitude, and its one
// conversion back into decimal degrees that every library of the system
// shares (the text helpers here, the file helpers and the geometry above).
#pragma once

#include <cstdint>

// Stored as it stands in definition records and shared memory: 16 bytes,
// the sign of the angle lives only in the hemisphere letter.
struct sDms {
    int32_t degrees = 0;   // whole degrees of the absolute angle
    int32_t minutes = 0;   // 0-59 after a split
    float seconds = 0.0f;  // below 60 after a split
    char hemisphere = 0;   // 'N'/'S' for a latitude, 'E'/'W' for a longitude
    char reserved[3] = {}; // always zero, so records compare and store alike
};
static_assert(sizeof(sDms) == 16, "sDms is a stored 16-byte record");

// degrees + minutes / 60 + seconds / 3600, negated for the letters 'S', 's',
// 'W' and 'w'; any other letter ('N' and 'E' included) gives a positive
// value. Single-precision seconds pass in exactly.
double DmsToDegrees(int32_t degrees, int32_t minutes, double seconds, char hemisphere);
double DmsToDegrees(const sDms& dms);
