// The block step of the MD5 message digest (RFC 1321): one 64-byte block of
// a message into the 128-bit chaining state. Padding the message and turning
// the digest into text belong to the caller.
#pragma once

#include <cstdint>

// The standard initial state A, B, C, D.
inline constexpr uint32_t MD5_INITIAL_STATE[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Reads block as sixteen 32-bit little-endian words and state as A, B, C, D,
// runs the four rounds, and writes state plus the final working values (each
// word modulo 2^32) to result, which it returns. state is not changed;
// result may be the same array as state.
uint32_t* Md5Transform(uint32_t result[4], const uint8_t block[64], const uint32_t state[4]);
