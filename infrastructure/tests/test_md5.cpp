// The MD5 block step, driven through a small digest of whole messages here
// (padding as RFC 1321 prescribes), against the RFC 1321 test suite and, for
// the block boundaries, digests made with Python's hashlib (md5sum agrees).
#include "infrastructure/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Feeds the whole 64-byte blocks straight from the message, then builds the padded end in a
// separate buffer. The state is passed as both input and result, which chains each block to the
// one before.
std::string Digest(const std::vector<uint8_t>& message)
{
    uint32_t state[4];
    std::memcpy(state, MD5_INITIAL_STATE, sizeof state);
    size_t full = message.size() / 64;
    for (size_t i = 0; i < full; ++i)
        Md5Transform(state, message.data() + 64 * i, state);

    // The 0 to 63 bytes left over after the full blocks.
    std::vector<uint8_t> tail(message.begin() + static_cast<std::ptrdiff_t>(64 * full), message.end());
    tail.push_back(0x80);
    // Zeros fill up to 56 so that the 8 length bytes complete a block. With 55 bytes the 0x80
    // already reaches 56 and one block is enough; with 56 the tail is 57 long and runs on to 120,
    // giving two blocks.
    while (tail.size() % 64 != 56)
        tail.push_back(0);
    // The length counts bits of the unpadded message and is appended low byte first.
    const uint64_t bits = static_cast<uint64_t>(message.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    for (size_t i = 0; i < tail.size(); i += 64)
        Md5Transform(state, tail.data() + i, state);

    std::string text;
    char hex[3];
    // Each word is printed low byte first, so 0xd98c1dd4 reads "d41d8cd9".
    for (uint32_t word : state)
        for (int i = 0; i < 4; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xFF));
            text += hex;
        }
    return text;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TEST(Md5, Rfc1321TestSuite)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Digest(Bytes(c.message)), c.digest) << '"' << c.message << '"';
}

// 56 bytes and more need a second final block; 64 a full block plus one.
TEST(Md5, BlockBoundaries)
{
    // 55 is the longest message that fits one padded block, and 119 and 120 repeat the step from
    // 55 to 56 after one full block.
    const struct {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "8c3eb046bcdb1f0ffe75fdbaf890cf13"},  {56, "d5e0fa3122448ddd3d843a9c5ed9e839"},
        {63, "1dd0d6ddeb881b118518c2881555f34b"},  {64, "7b412e00d38c31b0845a4f502d39d5e3"},
        {65, "ba03b626aceb7b09c86c2d544afe1dce"},  {119, "dac58560b386c3d5b29ebbdec5197e10"},
        {120, "6818845a0494b5fade3155f6a8e47b15"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> message;
        // Gives 1, 8, 15 and so on. As 7 is odd, no value repeats within 256 bytes, so a misplaced
        // byte changes the input.
        for (size_t i = 0; i < c.length; ++i)
            message.push_back(static_cast<uint8_t>((i * 7 + 1) % 256));
        EXPECT_EQ(Digest(message), c.digest) << c.length << " bytes";
    }
}

TEST(Md5, InputStateStaysAndResultIsReturned)
{
    // The remaining bytes are zero, which also encodes the length of 0 bits.
    uint8_t block[64] = {0x80}; // the padded empty message
    uint32_t state[4];
    std::memcpy(state, MD5_INITIAL_STATE, sizeof state);
    uint32_t result[4] = {};
    // Compares addresses: the function returns the pointer to the result array it was given.
    EXPECT_EQ(Md5Transform(result, block, state), result);
    EXPECT_EQ(std::memcmp(state, MD5_INITIAL_STATE, sizeof state), 0);
    EXPECT_EQ(result[0], 0xd98c1dd4u); // d41d8cd9 as a little-endian word

    // In place gives the same.
    Md5Transform(state, block, state);
    // Callers may pass one array as input and result, as Digest does for every block.
    EXPECT_EQ(std::memcmp(state, result, sizeof state), 0);
}
