/*
 * Pins the exact byte layout of a little-endian archive over a byte vector, and the behaviour of
 * the string, count, save/load and vector helpers built beside it. Most layout tests write through
 * one archive, compare the vector with bytes spelled as hex text, then read through a second
 * archive, whose position starts at 0. Reads past the end go through one shared check that expects
 * code 7 and a fixed message. The failure tests also look at what a failed read leaves behind:
 * fixed-size values and the position stay as they were, while a string target ends up empty.
 */
#include "foundation/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace {

using Hvl::ByteVector;
using Hvl::ByteVectorArchive;

// The whole what() text, so a change of prefix, wording or quoting fails the tests as surely as a
// change of code.
const char* const kOutsideBlock = "Hvl archive exception: Tried to serialize outside block - code: \"7\"";

// "03 00 FF" -> {0x03, 0x00, 0xFF}
ByteVector Hex(const std::string& text)
{
    // Pairs are split at white space, so empty text gives an empty vector, which the rows
    // expecting no output rely on. A token without a hex digit makes stoul throw.
    ByteVector bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

// Stops after limit bytes, so two blocks that differ only later compare as equal. A caller with
// more than 16 bytes to compare has to pass a larger limit on both sides, as the save test does
// for its 17 bytes.
std::string HexOf(const ByteVector& bytes, size_t limit = 16)
{
    std::string out;
    // Two digits and the terminating zero need three characters; a byte never prints wider than
    // FF.
    char buf[4];
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

// Must return void because FAIL() returns from the function. A failure here leaves only this
// helper and the calling test goes on; an exception of another type is not caught and reaches
// gtest.
template <typename F> void ExpectOutsideBlock(F&& f)
{
    try {
        f();
        FAIL() << "no exception";
    } catch (const Hvl::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_STREQ(e.what(), kOutsideBlock);
    }
}

TEST(ByteVectorArchive, SignedIntegersRoundTripAndEndOfBlock)
{
    ByteVector block;
    ByteVectorArchive out(block);
    // The bytes are in the caller's vector as soon as the operators return: the next line compares
    // it with no flush or close.
    out << int32_t{1} << int32_t{-1};
    EXPECT_EQ(block, Hex("01 00 00 00 FF FF FF FF"));

    ByteVectorArchive in(block);
    int32_t a = 0, b = 0;
    in >> a >> b;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -1);
    // Two reads of four bytes each; 8 is also the block size, so the next read has nothing left.
    EXPECT_EQ(in.position(), 8u);

    int32_t c = 12345;
    ExpectOutsideBlock([&] { in >> c; });
    EXPECT_EQ(c, 12345);
    EXPECT_EQ(in.position(), 8u);
}

TEST(ByteVectorArchive, TypedValuesAreLittleEndianWithoutPadding)
{
    struct Case {
        const char* legend;
        // Lambdas without captures convert to plain function pointers. Taking the interface type
        // makes the rows go through IArchive and not through the concrete archive.
        void (*write)(Hvl::IArchive&);
        const char* bytes;
    };
    // A value is stored low byte first: 1.0 has the bits 3FF0000000000000 and so ends in F0 3F. A
    // std::string gets a four-byte length and its characters without a terminator, so an embedded
    // zero survives. A raw write adds no length, and a null source writes nothing even with a
    // count of 5.
    const Case cases[] = {
        {"bool true", [](Hvl::IArchive& a) { a << true; }, "01"},
        {"bool false", [](Hvl::IArchive& a) { a << false; }, "00"},
        {"double 1.0", [](Hvl::IArchive& a) { a << 1.0; }, "00 00 00 00 00 00 F0 3F"},
        {"double -0.0", [](Hvl::IArchive& a) { a << -0.0; }, "00 00 00 00 00 00 00 80"},
        {"float 1.0", [](Hvl::IArchive& a) { a << 1.0f; }, "00 00 80 3F"},
        {"int64 -2", [](Hvl::IArchive& a) { a << int64_t{-2}; }, "FE FF FF FF FF FF FF FF"},
        {"uint64", [](Hvl::IArchive& a) { a << uint64_t{0x0102030405060708}; }, "08 07 06 05 04 03 02 01"},
        {"uint32", [](Hvl::IArchive& a) { a << uint32_t{0xA1B2C3D4}; }, "D4 C3 B2 A1"},
        {"int16 -2", [](Hvl::IArchive& a) { a << int16_t{-2}; }, "FE FF"},
        {"uint16", [](Hvl::IArchive& a) { a << uint16_t{0x1234}; }, "34 12"},
        {"int8 -1", [](Hvl::IArchive& a) { a << int8_t{-1}; }, "FF"},
        {"uint8", [](Hvl::IArchive& a) { a << uint8_t{0x80}; }, "80"},
        {"string abc", [](Hvl::IArchive& a) { a << std::string("abc"); }, "03 00 00 00 61 62 63"},
        {"empty string", [](Hvl::IArchive& a) { a << std::string(); }, "00 00 00 00"},
        {"string with zero", [](Hvl::IArchive& a) { a << std::string("a\0b", 3); }, "03 00 00 00 61 00 62"},
        {"write 2 bytes", [](Hvl::IArchive& a) { a.write("xy", 2); }, "78 79"},
        {"write 0 bytes", [](Hvl::IArchive& a) { a.write("xy", 0); }, ""},
        {"write null", [](Hvl::IArchive& a) { a.write(nullptr, 5); }, ""},
    };
    for (const Case& c : cases) {
        ByteVector block;
        ByteVectorArchive archive(block);
        c.write(archive);
        // Compared as text so that a failure prints readable bytes. The longest row has 8 bytes,
        // well inside the default limit of HexOf.
        EXPECT_EQ(HexOf(block), HexOf(Hex(c.bytes))) << c.legend;
    }
}

TEST(ByteVectorArchive, EveryTypeRoundTripsAtItsLimits)
{
    ByteVector block;
    ByteVectorArchive out(block);
    // Built from bits because the payload is the point: a NaN compares unequal even to itself, so
    // the check after reading compares bit patterns too.
    const double nan_bits = std::bit_cast<double>(uint64_t{0x7FF8000000000123});
    // The stream holds no type tags, so the reads below must name the same types in the same
    // order. The string is given its length, 3, because the zero inside would otherwise end it.
    out << std::numeric_limits<int64_t>::min() << std::numeric_limits<uint64_t>::max()
        << std::numeric_limits<int32_t>::min() << std::numeric_limits<uint32_t>::max()
        << std::numeric_limits<int16_t>::min() << std::numeric_limits<uint16_t>::max()
        << std::numeric_limits<int8_t>::min() << std::numeric_limits<uint8_t>::max() << nan_bits
        << std::numeric_limits<float>::denorm_min() << true << std::string("\xFF\x00z", 3);

    ByteVectorArchive in(block);
    int64_t i64;
    uint64_t u64;
    int32_t i32;
    uint32_t u32;
    int16_t i16;
    uint16_t u16;
    int8_t i8;
    uint8_t u8;
    double d;
    float f;
    bool b;
    std::string s;
    in >> i64 >> u64 >> i32 >> u32 >> i16 >> u16 >> i8 >> u8 >> d >> f >> b >> s;
    EXPECT_EQ(i64, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(u32, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(i16, std::numeric_limits<int16_t>::min());
    EXPECT_EQ(u16, std::numeric_limits<uint16_t>::max());
    EXPECT_EQ(i8, std::numeric_limits<int8_t>::min());
    EXPECT_EQ(u8, std::numeric_limits<uint8_t>::max());
    EXPECT_EQ(std::bit_cast<uint64_t>(d), 0x7FF8000000000123u); // the NaN payload survives
    EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
    EXPECT_TRUE(b);
    EXPECT_EQ(s, std::string("\xFF\x00z", 3));
    // Nothing may be left over: the numbers and the bool take 43 bytes, the string 4 + 3, which
    // makes 50.
    EXPECT_EQ(in.position(), block.size());
}

TEST(ByteVectorArchive, BoolReadsAnyNonZeroByteAsTrue)
{
    const ByteVector block = Hex("02 00 FF");
    ByteVectorArchive in(block);
    // The starting values are the opposites of the expected ones, so a read that stored nothing
    // would fail the test.
    bool a = false, b = true, c = false;
    in >> a >> b >> c;
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
}

// A typed read one byte short of its size throws and changes nothing. One
// byte is consumed first so that the position is not 0.
template <typename T> void CheckShortRead(T initial)
{
    // After the one byte taken below, sizeof(T) - 1 bytes remain: 7 for a double, none for the
    // one-byte types.
    const ByteVector block(sizeof(T), 0x55);
    ByteVectorArchive in(block);
    uint8_t first = 0;
    in >> first;
    T value = initial;
    ExpectOutsideBlock([&] { in >> value; });
    // Compares the object's bytes, so one check serves integers, floating point and bool, and even
    // a partly overwritten value would show.
    EXPECT_EQ(std::memcmp(&value, &initial, sizeof(T)), 0) << typeid(T).name();
    EXPECT_EQ(in.position(), 1u) << typeid(T).name();
}

TEST(ByteVectorArchive, ShortReadLeavesValueAndPosition)
{
    // The starting numbers differ from what bytes of 0x55 would give, so a value read by mistake
    // could not pass for an untouched one.
    CheckShortRead<double>(2.5);
    CheckShortRead<float>(2.5f);
    CheckShortRead<int64_t>(9);
    CheckShortRead<uint64_t>(9);
    CheckShortRead<int32_t>(9);
    CheckShortRead<uint32_t>(9);
    CheckShortRead<int16_t>(9);
    CheckShortRead<uint16_t>(9);
    CheckShortRead<int8_t>(9);
    CheckShortRead<uint8_t>(9);
    CheckShortRead<bool>(true);
}

// The bounds test of position + length does not wrap for huge lengths from the
// stream (as 32-bit sums would), so a read far outside the block fails it.
TEST(ByteVectorArchive, HugeStoredStringLengthDoesNotWrapTheBoundsTest)
{
    // One byte, then length FFFFFFFF: position 5 + FFFFFFFF wraps to 4 <= 6.
    const ByteVector block = Hex("00 FF FF FF FF 61");
    ByteVectorArchive in(block);
    uint8_t first = 0;
    in >> first;
    std::string text = "old";
    ExpectOutsideBlock([&] { in >> text; });
    // Unlike a fixed-size value, the string does not keep its old content when the read fails.
    EXPECT_TRUE(text.empty());

    // Here the sum would wrap to exactly 0: the length FFFFFFFC is added to position 4, just
    // behind the length field.
    const ByteVector plain = Hex("FC FF FF FF 61 62 63 64");
    ByteVectorArchive in2(plain);
    ExpectOutsideBlock([&] { in2 >> text; });
}

TEST(ByteVectorArchive, StringLengthBeyondBlockThrows)
{
    // The length promises four characters and three follow, so the test misses by a single byte.
    const ByteVector block = Hex("04 00 00 00 61 62 63");
    ByteVectorArchive in(block);
    std::string text;
    ExpectOutsideBlock([&] { in >> text; });
    EXPECT_TRUE(text.empty());
}

TEST(ByteVectorArchive, ReadOfRawBytes)
{
    const ByteVector block = Hex("61 62 63 64");
    ByteVectorArchive in(block);
    // Zero-filled, so the three bytes read below are followed by a terminator that EXPECT_STREQ
    // can stop at; read() itself is asked for exactly three.
    char buffer[8] = {};
    in.read(buffer, 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(in.position(), 3u);

    in.read(buffer, -5); // copies nothing, no error
    in.read(buffer, 0);
    EXPECT_EQ(in.position(), 3u);

    // The bounds test of position + n does not overflow as a signed 32-bit sum would.
    ExpectOutsideBlock([&] { in.read(buffer, std::numeric_limits<int32_t>::max()); });
    EXPECT_EQ(in.position(), 3u);
    // One byte is left and two are asked for. The read is refused as a whole and not shortened,
    // and the position stays at 3, as the one-byte read that follows shows.
    ExpectOutsideBlock([&] { in.read(buffer, 2); });

    in.read(buffer, 1);
    EXPECT_EQ(in.position(), 4u);
    in.read(buffer, 0); // at the end of the block
    EXPECT_EQ(in.position(), 4u);
}

TEST(ByteVectorArchive, WritesAppendWhateverTheReadPosition)
{
    ByteVector block = Hex("01 02");
    ByteVectorArchive archive(block);
    uint8_t first = 0;
    // Moves the read position to 1 before the write. The new byte must still land at the end, and
    // the same archive must then see the grown block: it reads 02 03, which is 0x0302.
    archive >> first;
    archive << uint8_t{3};
    EXPECT_EQ(block, Hex("01 02 03"));
    uint16_t rest = 0;
    archive >> rest;
    EXPECT_EQ(rest, 0x0302);
}

TEST(ByteVectorArchive, ReadOnlyBlockRefusesWrites)
{
    const ByteVector block = Hex("01");
    // Constructed from a const vector, the archive can only read; both the typed and the raw write
    // throw std::logic_error and not the end-of-block error.
    ByteVectorArchive archive(block);
    EXPECT_THROW(archive << int32_t{1}, std::logic_error);
    EXPECT_THROW(archive.write("x", 1), std::logic_error);
    EXPECT_EQ(block.size(), 1u);
}

TEST(IArchive, RaiseErrorFormatsTextAndCode)
{
    ByteVector block;
    ByteVectorArchive archive(block);
    try {
        // The percent sign is bait: a text used as a printf pattern would consume an argument
        // here. The negative code checks that the sign is printed.
        archive.raise_error(-3, "Section %d");
        FAIL();
    } catch (const Hvl::IArchiveException& e) {
        EXPECT_EQ(e.code(), -3);
        // The text is an argument, never a pattern.
        EXPECT_STREQ(e.what(), "Hvl archive exception: Section %d - code: \"-3\"");
        EXPECT_EQ(e.message(), e.what());
    }
}

TEST(SharedEncodings, StringLengthPrefixes)
{
    struct Case {
        uint32_t n;
        const char* bytes;
    };
    // Three forms, with rows on both sides of each switch. Up to 254 the length is one byte; from
    // 255 to 65533 it is FF and 16 bits; from 65534 on it is FF FF FF and 32 bits. So 65533, which
    // is FFFD, gives FF FD FF, while 65534 already takes seven bytes.
    const Case cases[] = {
        {0, "00"},
        {254, "FE"},
        {255, "FF FF 00"},
        {65533, "FF FD FF"},
        {65534, "FF FF FF FE FF 00 00"},
        {65535, "FF FF FF FF FF 00 00"},
        {0xFFFFFFFF, "FF FF FF FF FF FF FF"},
    };
    for (const Case& c : cases) {
        ByteVector block;
        ByteVectorArchive out(block);
        Hvl::write_string_length(out, c.n);
        EXPECT_EQ(HexOf(block), HexOf(Hex(c.bytes))) << c.n;
        ByteVectorArchive in(block);
        EXPECT_EQ(Hvl::read_string_length(in), c.n);
        // The reader must consume exactly the prefix, whichever form it met, because the
        // characters start right behind it.
        EXPECT_EQ(in.position(), block.size());
    }
}

TEST(SharedEncodings, WriteStringAtEveryPrefixEdge)
{
    struct Case {
        size_t length;
        const char* prefix;
    };
    const Case cases[] = {
        {3, "03"}, {254, "FE"}, {255, "FF FF 00"}, {65533, "FF FD FF"}, {65534, "FF FF FF FE FF 00 00"},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        // A repeating alphabet instead of one letter, so that characters shifted by a wrong prefix
        // size would not compare equal.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        ByteVector block;
        ByteVectorArchive out(block);
        Hvl::write_string(out, text);
        const ByteVector prefix = Hex(c.prefix);
        // ASSERT and not EXPECT, because the iterator range and the memcmp below would run past a
        // shorter block.
        ASSERT_EQ(block.size(), prefix.size() + c.length) << c.length;
        EXPECT_EQ(ByteVector(block.begin(), block.begin() + static_cast<long>(prefix.size())), prefix) << c.length;
        EXPECT_EQ(0, std::memcmp(block.data() + prefix.size(), text.data(), c.length)) << c.length;

        ByteVectorArchive in(block);
        std::string back = "old";
        Hvl::read_string(in, back);
        EXPECT_EQ(back, text) << c.length;
        EXPECT_EQ(in.position(), block.size());
    }
}

TEST(SharedEncodings, ReadStringStopsAtZeroButConsumesAll)
{
    // Length 4, then 61 00 62 63, then a foreign byte 07. The text ends at the zero, yet the
    // position moves over the whole stored length, 1 + 4 = 5, so that the next field is found.
    const ByteVector block = Hex("04 61 00 62 63 07");
    ByteVectorArchive in(block);
    std::string text;
    Hvl::read_string(in, text);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(in.position(), 5u);

    const ByteVector empty = Hex("00 41");
    ByteVectorArchive in2(empty);
    text = "old";
    // A length of 0 still replaces the old text, and only the prefix is consumed.
    Hvl::read_string(in2, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(in2.position(), 1u);
}

TEST(SharedEncodings, ReadStringWithHugeLengthOnShortBlockThrows)
{
    // 0x7FFFFFFF and 0xFFFFFFFF in the long form, followed by three bytes. The
    // second does not even fit the signed count of read().
    for (const char* fixture : {"FF FF FF FF FF FF 7F 61 62 63", "FF FF FF FF FF FF FF 61 62 63"}) {
        const ByteVector block = Hex(fixture);
        ByteVectorArchive in(block);
        std::string text = "old";
        ExpectOutsideBlock([&] { Hvl::read_string(in, text); });
        EXPECT_TRUE(text.empty()) << fixture;
    }
}

TEST(SharedEncodings, FixedStrings)
{
    struct Case {
        const char* text;
        uint32_t n;
        const char* bytes;
        const char* read_back;
    };
    // The prefix states n, and n bytes follow: short text is padded with zeros, long text is cut,
    // so "abc" with 2 gives 02 61 62. With n = 0 not even the prefix is written; that row has no
    // read_back, since reading the empty block would throw.
    const Case cases[] = {
        {"abc", 5, "05 61 62 63 00 00", "abc"},
        {"abc", 3, "03 61 62 63", "abc"},
        {"abc", 2, "02 61 62", "ab"},
        {"", 1, "01 00", ""},
        {"abc", 0, "", nullptr},
    };
    for (const Case& c : cases) {
        ByteVector block;
        ByteVectorArchive out(block);
        Hvl::write_fixed_string(out, c.text, c.n);
        EXPECT_EQ(HexOf(block), HexOf(Hex(c.bytes))) << c.text << " " << c.n;
        if (c.read_back) {
            ByteVectorArchive in(block);
            std::string back;
            Hvl::read_string(in, back);
            EXPECT_EQ(back, c.read_back);
            // The padding is missing from the text because reading stops at a zero, but it has
            // been consumed.
            EXPECT_EQ(in.position(), block.size());
        }
    }

    ByteVector block;
    ByteVectorArchive out(block);
    // 300 is above 254, so the prefix takes three bytes and the text starts at index 3; the last
    // byte is padding.
    Hvl::write_fixed_string(out, "x", 300);
    ASSERT_EQ(block.size(), 3u + 300u);
    EXPECT_EQ(block[3], 'x');
    EXPECT_EQ(block.back(), 0);
}

TEST(SharedEncodings, Counts)
{
    struct Case {
        uint32_t n;
        const char* bytes;
    };
    // Up to 65534 a count takes 16 bits. FFFF marks the long form, so 65535 itself has to be
    // written as the marker followed by 32 bits. This differs from the string length, which has a
    // one-byte form and switches earlier.
    const Case cases[] = {
        {0, "00 00"},
        {65534, "FE FF"},
        {65535, "FF FF FF FF 00 00"},
        {65536, "FF FF 00 00 01 00"},
    };
    for (const Case& c : cases) {
        ByteVector block;
        ByteVectorArchive out(block);
        Hvl::write_count(out, c.n);
        EXPECT_EQ(HexOf(block), HexOf(Hex(c.bytes))) << c.n;
        ByteVectorArchive in(block);
        EXPECT_EQ(Hvl::read_count(in), c.n);
        EXPECT_EQ(in.position(), block.size());
    }
    // The marker is there, but only two of the four bytes it announces.
    const ByteVector cut = Hex("FF FF 01 00");
    ByteVectorArchive in(cut);
    ExpectOutsideBlock([&] { Hvl::read_count(in); });
}

// A small object with the layout convention: version first, then its fields.
class Sample : public Hvl::ISerializable {
public:
    // Written as it stands; loading compares the stored number with 1 and does not assign this
    // member.
    int32_t version = 1;
    double value = 0.0;
    std::string name;

    void serialize_to(Hvl::IArchive& archive) const override
    {
        archive << version << value;
        Hvl::write_string(archive, name);
    }
    void serialize_from(Hvl::IArchive& archive) override
    {
        // Read into a local and checked before the other fields, so an object given a foreign
        // version keeps its old content. raise_error throws, which is what stops the reads below.
        int32_t stored = 0;
        archive >> stored;
        if (stored != 1)
            archive.raise_error(7, "Sample");
        archive >> value;
        Hvl::read_string(archive, name);
    }
};

TEST(SaveAndLoad, RoundTripAndFailures)
{
    Sample a;
    a.value = 2.5;
    a.name = "line";
    // Old content that must be gone after saving: save_to_bytes replaces the vector's bytes and
    // does not append.
    ByteVector bytes = Hex("AA BB");
    EXPECT_TRUE(Hvl::save_to_bytes(bytes, a, 64));
    // Version, value and name in 4 + 8 + 5 = 17 bytes, one more than HexOf shows by default, hence
    // the limit of 64. The name has the one-byte length form.
    EXPECT_EQ(HexOf(bytes, 64), HexOf(Hex("01 00 00 00 00 00 00 00 00 00 04 40 04 6C 69 6E 65"), 64));
    EXPECT_GE(bytes.capacity(), 64u);

    Sample b;
    EXPECT_TRUE(Hvl::load_from_bytes(b, bytes));
    EXPECT_EQ(b.value, 2.5);
    EXPECT_EQ(b.name, "line");

    Sample untouched;
    untouched.value = 9.0;
    // Empty input counts as success and leaves the object alone; reading the version from it would
    // have thrown.
    EXPECT_TRUE(Hvl::load_from_bytes(untouched, ByteVector()));
    EXPECT_EQ(untouched.value, 9.0);

    ByteVector wrong_version = bytes;
    // Changes the low byte of the version, which makes the stored number 2.
    wrong_version[0] = 2;
    try {
        Hvl::load_from_bytes(untouched, wrong_version);
        FAIL();
    } catch (const Hvl::IArchiveException& e) {
        EXPECT_STREQ(e.what(), "Hvl archive exception: Sample - code: \"7\"");
    }
    EXPECT_EQ(untouched.value, 9.0);

    // Cut inside the name: the value read before stays, the error passes through.
    ByteVector cut(bytes.begin(), bytes.end() - 2);
    // The name's length says 4 but two characters remain. Loading is not undone on failure: fields
    // already read keep their new values.
    Sample partly;
    EXPECT_THROW(Hvl::load_from_bytes(partly, cut), Hvl::IArchiveException);
    EXPECT_EQ(partly.value, 2.5);
}

TEST(ByteVectorHelpers, MakeAppendAndData)
{
    EXPECT_TRUE(Hvl::make_byte_vector(nullptr, 4).empty());
    EXPECT_TRUE(Hvl::make_byte_vector("ab", 0).empty());
    EXPECT_EQ(Hvl::make_byte_vector("ab", 2), Hex("61 62"));

    ByteVector v;
    // An empty vector gives null, whatever data() itself would return.
    EXPECT_EQ(Hvl::byte_vector_data(v), nullptr);
    Hvl::append_bytes(v, "xy", 2);
    Hvl::append_bytes(v, nullptr, 2);
    EXPECT_EQ(v, Hex("78 79"));
    EXPECT_EQ(Hvl::byte_vector_data(v), v.data());

    const ByteVector source = Hex("01 02 03 04");
    Hvl::append_byte_range(v, source, 1, 2);
    EXPECT_EQ(v, Hex("78 79 02 03"));
    // An empty source is accepted before the range is checked, so the count of 5 does not throw; a
    // count of 0 is accepted too.
    Hvl::append_byte_range(v, ByteVector(), 0, 5);
    Hvl::append_byte_range(v, source, 3, 0);
    EXPECT_EQ(v.size(), 4u);
    // Source and destination are the same vector, so growing it may move the very bytes being
    // copied; the result must still be the old content twice.
    Hvl::append_byte_range(v, v, 0, 4); // from itself
    EXPECT_EQ(v, Hex("78 79 02 03 78 79 02 03"));
    EXPECT_THROW(Hvl::append_byte_range(v, source, 3, 2), std::out_of_range);
    // In 32 bits FFFFFFFF + 2 would wrap to 1 and look like a valid end.
    EXPECT_THROW(Hvl::append_byte_range(v, source, 0xFFFFFFFF, 2), std::out_of_range);
}

TEST(ByteVectorHelpers, TruncateAndErase)
{
    ByteVector v = Hex("01 02 03 04");
    // Both functions return the number of bytes removed. A range reaching past the end is not
    // shortened: 3 + 2 exceeds the size of 4, so erase_bytes removes nothing.
    EXPECT_EQ(Hvl::truncate_bytes(v, 4), 0u);
    EXPECT_EQ(Hvl::erase_bytes(v, 3, 2), 0u);
    EXPECT_EQ(Hvl::erase_bytes(v, 0xFFFFFFFF, 2), 0u); // no 32-bit wrap
    EXPECT_EQ(v, Hex("01 02 03 04"));
    EXPECT_EQ(Hvl::erase_bytes(v, 1, 2), 2u);
    EXPECT_EQ(v, Hex("01 04"));
    EXPECT_EQ(Hvl::truncate_bytes(v, 1), 1u);
    EXPECT_EQ(v, Hex("01"));
    EXPECT_EQ(Hvl::erase_bytes(v, 1, 0), 0u);
}

TEST(ByteVectorHelpers, CompareAndFind)
{
    const ByteVector v = Hex("10 20 30 20");
    EXPECT_TRUE(Hvl::bytes_equal(v, Hex("10 20 30 20")));
    EXPECT_FALSE(Hvl::bytes_equal(v, Hex("10 20 30")));
    EXPECT_FALSE(Hvl::bytes_equal(v, Hex("10 20 30 21")));

    EXPECT_EQ(Hvl::find_byte(v, 0x20, 0), 1);
    EXPECT_EQ(Hvl::find_byte(v, 0x20, 2), 3);
    EXPECT_EQ(Hvl::find_byte(v, 0x40, 0), -1);
    // A start equal to the size is no error but simply finds nothing.
    EXPECT_EQ(Hvl::find_byte(v, 0x10, 4), -1);

    // The earliest match in the data wins, not the first entry of the set: 20 at index 1 comes
    // before 30 at index 2. An empty set matches nothing.
    EXPECT_EQ(Hvl::find_first_of_bytes(v, Hex("30 20"), 0), 1);
    EXPECT_EQ(Hvl::find_first_of_bytes(v, Hex("30"), 3), -1);
    EXPECT_EQ(Hvl::find_first_of_bytes(v, ByteVector(), 0), -1);
    EXPECT_EQ(Hvl::find_first_of_bytes(v, Hex("10"), 9), -1);
}

} // namespace
