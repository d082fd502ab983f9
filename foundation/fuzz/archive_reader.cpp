// Fuzz entry: reads typed values, strings, prefixed strings, lengths and
// counts from an archive over the input, in an order the input itself
// chooses. Every read either succeeds inside the block or throws the archive
// exception; what is read is written back through the shared encodings and
// must read back the same.
#include "foundation/archive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <typename T> void ReadTyped(Hvl::ByteVectorArchive& archive)
{
    T value{};
    if constexpr (std::is_same_v<T, bool>)
        value = true;
    else
        std::memset(&value, 0x5A, sizeof value);
    const T before = value;
    const uint32_t position = archive.position();
    try {
        archive >> value;
        Check(archive.position() == position + sizeof(T));
    } catch (const Hvl::IArchiveException& e) {
        // A failed read changes neither the value nor the position.
        Check(e.code() == 7);
        Check(archive.position() == position);
        Check(std::memcmp(&value, &before, sizeof value) == 0);
        throw;
    }
}

void RoundTripString(const std::string& text)
{
    Hvl::ByteVector block;
    Hvl::ByteVectorArchive out(block);
    Hvl::write_string(out, text);
    Hvl::ByteVectorArchive in(block);
    std::string back;
    Hvl::read_string(in, back);
    Check(back == text.substr(0, text.find('\0')));
    Check(in.position() == block.size());
}

void Step(Hvl::ByteVectorArchive& archive, uint8_t op, std::vector<char>& buffer)
{
    switch (op % 16) {
    case 0: ReadTyped<bool>(archive); break;
    case 1: ReadTyped<double>(archive); break;
    case 2: ReadTyped<float>(archive); break;
    case 3: ReadTyped<int64_t>(archive); break;
    case 4: ReadTyped<uint64_t>(archive); break;
    case 5: ReadTyped<int32_t>(archive); break;
    case 6: ReadTyped<uint32_t>(archive); break;
    case 7: ReadTyped<int16_t>(archive); break;
    case 8: ReadTyped<uint16_t>(archive); break;
    case 9: ReadTyped<int8_t>(archive); break;
    case 10: {
        std::string text;
        archive >> text;
        RoundTripString(text);
        break;
    }
    case 11: {
        std::string text;
        Hvl::read_string(archive, text);
        Check(text.find('\0') == std::string::npos);
        RoundTripString(text);
        break;
    }
    case 12: {
        const uint32_t n = Hvl::read_string_length(archive);
        Hvl::ByteVector block;
        Hvl::ByteVectorArchive out(block);
        Hvl::write_string_length(out, n);
        Hvl::ByteVectorArchive in(block);
        Check(Hvl::read_string_length(in) == n);
        break;
    }
    case 13: {
        const uint32_t n = Hvl::read_count(archive);
        Hvl::ByteVector block;
        Hvl::ByteVectorArchive out(block);
        Hvl::write_count(out, n);
        Hvl::ByteVectorArchive in(block);
        Check(Hvl::read_count(in) == n);
        break;
    }
    case 14: {
        // A raw read of a count from the stream. The buffer holds the whole
        // input, so a count the archive lets through beyond it would overrun
        // the buffer and show.
        int32_t n = 0;
        archive >> n;
        const uint32_t position = archive.position();
        try {
            archive.read(buffer.data(), n);
        } catch (const Hvl::IArchiveException&) {
            Check(archive.position() == position);
            throw;
        }
        Check(n <= 0 || static_cast<size_t>(n) <= buffer.size());
        break;
    }
    default: {
        // An object with a layout version: only version 1 is known.
        int32_t version = 0;
        archive >> version;
        if (version != 1)
            archive.raise_error(7, "Fuzz object");
        ReadTyped<uint8_t>(archive);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Hvl::ByteVector block = Hvl::make_byte_vector(data, static_cast<uint32_t>(size));
    Hvl::ByteVectorArchive archive(block);
    std::vector<char> buffer(size + 1);
    for (int steps = 0; steps < 4096 && archive.position() < block.size(); ++steps) {
        uint8_t op = 0;
        try {
            archive >> op;
            Step(archive, op, buffer);
        } catch (const Hvl::IArchiveException&) {
            break;
        }
    }
    // The helpers over the whole input.
    Hvl::ByteVector copy = block;
    if (!copy.empty()) {
        Check(Hvl::find_byte(copy, data[0], 0) == 0);
        const uint32_t half = static_cast<uint32_t>(copy.size() / 2);
        Check(Hvl::erase_bytes(copy, half, static_cast<uint32_t>(copy.size())) == 0 || half == 0);
        Hvl::truncate_bytes(copy, half);
        Check(copy.size() == half);
    }
    return 0;
}
