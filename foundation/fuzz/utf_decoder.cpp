// Fuzz entry: the input as UTF-8 bytes and as little-endian UTF-16 units,
// through the strict and lenient decoders. Each either throws its own error
// type or gives text that encodes back to the input (NULs aside).
#include "foundation/unicode.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string WithoutNul(std::string s)
{
    std::erase(s, '\0');
    return s;
}

std::u16string WithoutNul(std::u16string s)
{
    std::erase(s, u'\0');
    return s;
}

void Utf8(const std::string& bytes)
{
    bool strictOk = false;
    std::u16string utf16;
    try {
        utf16 = Hvl::utf8_to_utf16(bytes);
        strictOk = true;
    } catch (const Hvl::utf_encoding_error&) {
    } catch (const Hvl::unicode_plane_error&) {
    }
    if (strictOk)
        Check(Hvl::utf16_to_utf8(utf16) == WithoutNul(bytes));

    try {
        const std::u32string utf32 = Hvl::utf8_to_utf32(bytes);
        if (strictOk)
            Check(utf32 == Hvl::utf16_to_utf32(utf16));
        for (char32_t c : utf32)
            Check(c != 0 && static_cast<uint32_t>(c) <= 0x7FFFFFFF);
        const std::u16string ucs2 = Hvl::utf8_to_ucs2(bytes);
        Check(ucs2.size() == utf32.size());
    } catch (const Hvl::utf_encoding_error&) {
        // Whatever the strict decoder takes, the lenient one takes too.
        Check(!strictOk);
    }
}

void Utf16(const uint8_t* data, size_t size)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    // UCS-2 never fails and is read back unit by unit.
    Check(Hvl::utf8_to_ucs2(Hvl::ucs2_to_utf8(units)) == WithoutNul(units));
    try {
        const std::string utf8 = Hvl::utf16_to_utf8(units);
        Check(Hvl::utf8_to_utf16(utf8) == WithoutNul(units));
        Check(Hvl::utf32_to_utf16(Hvl::utf16_to_utf32(units)) == units);
    } catch (const Hvl::utf_encoding_error&) {
        bool threw = false;
        try {
            Hvl::utf16_to_utf32(units);
        } catch (const Hvl::utf_encoding_error&) {
            threw = true;
        }
        Check(threw);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Utf8(std::string(reinterpret_cast<const char*>(data), size));
    Utf16(data, size);
    return 0;
}
