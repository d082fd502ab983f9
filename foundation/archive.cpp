/*
 * Turns typed values into bytes at the end of a byte vector and reads them back from a moving
 * position. The stream operators of ByteVectorArchive all end in put or get, directly or for their
 * length, and reads pass a bounds check before the position advances. The free functions above the
 * byte-vector helpers know only the IArchive interface, so their encodings of strings and counts
 * work on any archive. Values must be read in the order and with the types they were written.
 */
#include "foundation/archive.h"

#include "foundation/string_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace Hvl {

namespace {

constexpr int32_t outside_block_code = 7;
const char* const outside_block_text = "Tried to serialize outside block";

// read_string takes its bytes in slices of this size, so that a huge stored
// length on a short stream fails at the first slice instead of reserving
// gigabytes first.
constexpr uint32_t string_slice = 64 * 1024;

// Gives put an unsigned integer of the value's own width, so its shifts work on plain bits: an
// int16_t of -2 becomes 0xFFFE and is stored as FE FF. get uses the return type to know how many
// bytes to take.
template <typename T> auto to_unsigned_bits(T value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return static_cast<uint8_t>(value ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
        using U = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
        return std::bit_cast<U>(value);
    } else {
        return static_cast<std::make_unsigned_t<T>>(value);
    }
}

} // namespace

// Code 7 with the text "abc" gives the message: Hvl archive exception: abc - code: "7".
IArchiveException::IArchiveException(int32_t code, const std::string& text)
    : code_(code), message_(format("Hvl archive exception: %s - code: \"%d\"", text.c_str(), code))
{
}

void IArchive::raise_error(int32_t code, const std::string& text)
{
    throw IArchiveException(code, text);
}

// Reads go through read_block_ and writes through block_. Here both point to the same vector, so
// appended bytes can be read back at once; the const overload leaves block_ null, which writable()
// tests.
ByteVectorArchive::ByteVectorArchive(ByteVector& block) : block_(&block), read_block_(&block) {}

ByteVectorArchive::ByteVectorArchive(const ByteVector& block) : block_(nullptr), read_block_(&block) {}

ByteVector& ByteVectorArchive::writable()
{
    if (!block_)
        throw std::logic_error("archive: write on a read-only block");
    return *block_;
}

// A block of 10 bytes at position 6 gives 4. If the owner has shortened the vector to below the
// position, the result is 0 instead of a wrapped difference.
uint64_t ByteVectorArchive::remaining() const noexcept
{
    // The position is 32 bits wide: bytes beyond 4 GiB cannot be reached.
    const uint64_t end = std::min<uint64_t>(read_block_->size(), std::numeric_limits<uint32_t>::max());
    return position_ < end ? end - position_ : 0;
}

// Peels off the lowest byte first, so the order in the block does not depend on the machine: the
// uint32_t 0x01020304 is stored as 04 03 02 01.
template <typename T> IArchive& ByteVectorArchive::put(T value)
{
    auto bits = to_unsigned_bits(value);
    uint8_t bytes[sizeof bits];
    for (size_t i = 0; i < sizeof bits; ++i) {
        bytes[i] = static_cast<uint8_t>(bits & 0xFF);
        if constexpr (sizeof bits > 1)
            bits = static_cast<decltype(bits)>(bits >> 8);
    }
    ByteVector& block = writable();
    block.insert(block.end(), bytes, bytes + sizeof bytes);
    return *this;
}

// The bounds check comes before anything changes, so a failed read leaves both value and position
// as they were.
template <typename T> IArchive& ByteVectorArchive::get(T& value)
{
    using Bits = decltype(to_unsigned_bits(value));
    constexpr size_t k = sizeof(Bits);
    if (remaining() < k)
        raise_error(outside_block_code, outside_block_text);
    const uint8_t* p = read_block_->data() + position_;
    Bits bits = 0;
    // Runs from the last byte, the most significant, down to the first: 04 03 02 01 builds up
    // 0x01, 0x0102, 0x010203 and 0x01020304.
    for (size_t i = k; i-- > 0;) {
        if constexpr (k > 1)
            bits = static_cast<Bits>(bits << 8);
        bits = static_cast<Bits>(bits | p[i]);
    }
    // Any nonzero byte reads as true, although put writes only 0 or 1.
    if constexpr (std::is_same_v<T, bool>)
        value = bits != 0;
    else if constexpr (std::is_floating_point_v<T>)
        value = std::bit_cast<T>(bits);
    else
        value = static_cast<T>(bits);
    position_ += static_cast<uint32_t>(k);
    return *this;
}

// The length here is a fixed 32-bit value, unlike the variable prefix of write_string, so the two
// forms cannot be read by each other's reader. "AB" becomes 02 00 00 00 41 42.
IArchive& ByteVectorArchive::operator<<(const std::string& value)
{
    // A text beyond 4 GiB keeps its first 4 GiB, so length and bytes agree.
    const auto n = static_cast<uint32_t>(value.size());
    put(n);
    write(value.data(), n);
    return *this;
}
IArchive& ByteVectorArchive::operator<<(bool value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(double value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(float value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(int64_t value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(uint64_t value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(int32_t value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(uint32_t value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(int16_t value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(uint16_t value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(int8_t value) { return put(value); }
IArchive& ByteVectorArchive::operator<<(uint8_t value) { return put(value); }

void ByteVectorArchive::write(const void* data, uint32_t n)
{
    if (!data || n == 0)
        return;
    append_bytes(writable(), data, n);
}

// Keeps zero bytes inside the text, unlike read_string. When the bytes are missing, value is
// already empty and the position stands behind the length.
IArchive& ByteVectorArchive::operator>>(std::string& value)
{
    value.clear();
    uint32_t length = 0;
    get(length);
    if (length == 0)
        return *this;
    // Tested before assign, so a length larger than the block fails without reserving memory for
    // it.
    if (remaining() < length)
        raise_error(outside_block_code, outside_block_text);
    const auto* p = reinterpret_cast<const char*>(read_block_->data() + position_);
    value.assign(p, length);
    position_ += length;
    return *this;
}
IArchive& ByteVectorArchive::operator>>(bool& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(double& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(float& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(int64_t& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(uint64_t& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(int32_t& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(uint32_t& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(int16_t& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(uint16_t& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(int8_t& value) { return get(value); }
IArchive& ByteVectorArchive::operator>>(uint8_t& value) { return get(value); }

// A zero or negative n reads nothing and raises no error. The caller provides room for n bytes at
// data.
void ByteVectorArchive::read(void* data, int32_t n)
{
    if (n <= 0)
        return;
    if (remaining() < static_cast<uint64_t>(n))
        raise_error(outside_block_code, outside_block_text);
    std::memcpy(data, read_block_->data() + position_, static_cast<size_t>(n));
    position_ += static_cast<uint32_t>(n);
}

// 200 is written as C8, 300 as FF 2C 01, and 70000 as FF FF FF 70 11 01 00.
void write_string_length(IArchive& archive, uint32_t n)
{
    if (n < 255) {
        archive << static_cast<uint8_t>(n);
        return;
    }
    archive << static_cast<uint8_t>(255);
    // 65535 is the marker for the 32-bit form. 65534 also takes the long form, though
    // read_string_length would accept it in 16 bits; moving this bound would change the bytes
    // written.
    if (n < 65534) {
        archive << static_cast<uint16_t>(n);
        return;
    }
    archive << static_cast<uint16_t>(65535) << n;
}

uint32_t read_string_length(IArchive& archive)
{
    uint8_t short_length = 0;
    archive >> short_length;
    if (short_length < 255)
        return short_length;
    uint16_t medium_length = 0;
    archive >> medium_length;
    if (medium_length < 65535)
        return medium_length;
    uint32_t long_length = 0;
    archive >> long_length;
    return long_length;
}

void write_string(IArchive& archive, const std::string& text)
{
    const auto n = static_cast<uint32_t>(text.size());
    write_string_length(archive, n);
    archive.write(text.data(), n);
}

// If reading the prefix fails, text keeps its old content; if the bytes behind it fail, text is
// left empty.
void read_string(IArchive& archive, std::string& text)
{
    const uint32_t length = read_string_length(archive);
    text.clear();
    if (length == 0)
        return;
    // In slices: the archive checks each against what is left, and a length
    // above the signed 32-bit range of read() never reaches it whole.
    std::string bytes;
    // A length of 150000 is read as slices of 65536, 65536 and 18928 bytes.
    for (uint32_t left_over = length; left_over > 0;) {
        const uint32_t slice = std::min(left_over, string_slice);
        const size_t at = bytes.size();
        bytes.resize(at + slice);
        archive.read(bytes.data() + at, static_cast<int32_t>(slice));
        left_over -= slice;
    }
    // The cut comes after all bytes are consumed, so the archive already stands at the next field.
    // It also removes the zero fill that write_fixed_string adds.
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    text = std::move(bytes);
}

// The prefix holds n, not the text's own length: "AB" with n = 4 becomes 04 41 42 00 00, which
// read_string turns back into "AB".
void write_fixed_string(IArchive& archive, const std::string& text, uint32_t n)
{
    if (n == 0)
        return;
    write_string_length(archive, n);
    const auto taken = static_cast<uint32_t>(std::min<size_t>(text.size(), n));
    archive.write(text.data(), taken);
    static const char zeros[256] = {};
    // Writes the fill in blocks of at most 256 zeros; 600 go out as 256, 256 and 88.
    for (uint32_t fill = n - taken; fill > 0;) {
        const uint32_t part = std::min<uint32_t>(fill, sizeof zeros);
        archive.write(zeros, part);
        fill -= part;
    }
}

// Has no one-byte form, so it cannot be mixed with the string length prefix. 65534 is written as
// FE FF, 65535 as FF FF FF FF 00 00.
void write_count(IArchive& archive, uint32_t n)
{
    if (n < 65535) {
        archive << static_cast<uint16_t>(n);
        return;
    }
    archive << static_cast<uint16_t>(65535) << n;
}

uint32_t read_count(IArchive& archive)
{
    uint16_t short_count = 0;
    archive >> short_count;
    if (short_count < 65535)
        return short_count;
    uint32_t count = 0;
    archive >> count;
    return count;
}

// The result is always true; failures come out as exceptions, and bytes then holds what was
// written up to that point.
bool save_to_bytes(ByteVector& bytes, const ISerializable& object, uint32_t reserve)
{
    bytes.clear();
    bytes.reserve(reserve);
    ByteVectorArchive archive(bytes);
    object.serialize_to(archive);
    return true;
}

bool load_from_bytes(ISerializable& object, const ByteVector& bytes)
{
    if (bytes.empty())
        return true;
    ByteVectorArchive archive(bytes);
    object.serialize_from(archive);
    return true;
}

ByteVector make_byte_vector(const void* data, uint32_t n)
{
    ByteVector vector;
    append_bytes(vector, data, n);
    return vector;
}

// data must not point into the vector itself, since growing may move its storage;
// append_byte_range handles that case with a copy. Null data adds nothing, whatever n is.
void append_bytes(ByteVector& vector, const void* data, uint32_t n)
{
    if (!data || n == 0)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    vector.insert(vector.end(), p, p + n);
}

void append_byte_range(ByteVector& vector, const ByteVector& source, uint32_t offset, uint32_t n)
{
    if (source.empty() || n == 0)
        return;
    // Added in 64 bits, because an offset of 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits
    // and pass. An empty source has returned before this test and never throws.
    if (static_cast<uint64_t>(offset) + n > source.size())
        throw std::out_of_range("append_byte_range: range outside the source");
    if (&vector == &source) {
        // Growing the vector would move the bytes being copied.
        const ByteVector part(source.begin() + offset, source.begin() + offset + n);
        vector.insert(vector.end(), part.begin(), part.end());
        return;
    }
    vector.insert(vector.end(), source.begin() + offset, source.begin() + offset + n);
}

// Fixes the result for an empty vector to null, where data() alone may return any pointer.
uint8_t* byte_vector_data(ByteVector& vector) { return vector.empty() ? nullptr : vector.data(); }

const uint8_t* byte_vector_data(const ByteVector& vector) { return vector.empty() ? nullptr : vector.data(); }

// Only shortens, never grows, and returns the number of bytes removed: 10 bytes cut at position 7
// give 3.
uint32_t truncate_bytes(ByteVector& vector, uint32_t position)
{
    if (position >= vector.size())
        return 0;
    const auto removed = static_cast<uint32_t>(vector.size() - position);
    vector.resize(position);
    return removed;
}

// Removes the whole range or nothing: with 10 bytes, position 8 and n = 3 return 0 and leave the
// vector unchanged.
uint32_t erase_bytes(ByteVector& vector, uint32_t position, uint32_t n)
{
    if (static_cast<uint64_t>(position) + n > vector.size())
        return 0;
    vector.erase(vector.begin() + position, vector.begin() + position + n);
    return n;
}

bool bytes_equal(const ByteVector& vector, const ByteVector& other) { return vector == other; }

// The index returned counts from the beginning of the vector, not from start.
int64_t find_byte(const ByteVector& vector, uint8_t byte, uint32_t start)
{
    if (start >= vector.size())
        return -1;
    const auto it = std::find(vector.begin() + start, vector.end(), byte);
    return it == vector.end() ? -1 : static_cast<int64_t>(it - vector.begin());
}

int64_t find_first_of_bytes(const ByteVector& vector, const ByteVector& set, uint32_t start)
{
    if (start >= vector.size() || set.empty())
        return -1;
    // One flag for each possible byte value, so testing a byte costs one lookup however large the
    // set is, and duplicates in it do no harm.
    bool member[256] = {};
    for (uint8_t b : set)
        member[b] = true;
    for (size_t i = start; i < vector.size(); ++i)
        if (member[vector[i]])
            return static_cast<int64_t>(i);
    return -1;
}

} // namespace Hvl
