/*
 * Converts text between UTF-8, UTF-16, UTF-32, UCS-2 and two single-byte code pages, mostly by way
 * of code point values. decode_utf8 and decode_utf16 read one value, advance an index and report a
 * Fault instead of throwing. The decode_all loops pass values to an emit callback and the first
 * fault to a fail callback, so the public functions choose strictness, treatment of zero and
 * exception type there. Output grows in a local string, so an exception leaves the caller no
 * partial text. The only shared state is the Windows-1252 table, built on first use.
 */
#include "foundation/unicode.h"

#include "platform/win32/CodePage.h"

#include <array>
#include <cstdint>

namespace Hvl {

namespace {

// Kept apart so that raise can choose the exception: encoding covers malformed sequences, plane
// covers well-formed ones whose value or length lies beyond Unicode.
enum class Fault { none, encoding, plane };

// Decodes the UTF-8 sequence at text[i]. On success cp holds its value and i
// stands behind it. Strict decoding refuses overlong forms, encoded
// surrogates, values above U+10FFFF and the 5- and 6-byte forms; lenient
// decoding takes the 5- and 6-byte forms (up to 31 bits) and checks no range.
Fault decode_utf8(const std::string& text, size_t& i, uint32_t& cp, bool strict)
{
    // The cast keeps bytes from 80 up positive where char is signed. The caller guarantees i <
    // text.size().
    const uint32_t lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return Fault::none;
    }
    // A stray continuation byte, or the overlong two-byte leads C0 and C1.
    if (lead < 0xC2)
        return Fault::encoding;
    size_t extra;
    uint32_t v;
    if (lead < 0xE0) {
        extra = 1;
        v = lead & 0x1F;
    } else if (lead < 0xF0) {
        extra = 2;
        v = lead & 0x0F;
    } else if (lead < 0xF8) {
        extra = 3;
        v = lead & 0x07;
    } else if (lead < 0xFC) {
        extra = 4;
        v = lead & 0x03;
    } else if (lead < 0xFE) {
        extra = 5;
        v = lead & 0x01;
    } else {
        return Fault::encoding; // FE and FF lead nothing
    }
    // Cannot wrap, since i is below the size. Checking the length first keeps the loop below
    // inside the text, and i stays unchanged on every fault.
    if (text.size() - i - 1 < extra)
        return Fault::encoding;
    for (size_t k = 1; k <= extra; ++k) {
        const uint32_t b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return Fault::encoding;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 82 hex, then 20AC,
        // the euro sign. The longest form gives 1 + 5 * 6 = 31 bits, which fits uint32_t.
        v = (v << 6) | (b & 0x3F);
    }
    if (strict) {
        // Two-byte forms need no test here because the lead check has already refused C0 and C1.
        // E0 80 80 fails as overlong, ED A0 80 as the surrogate D800.
        if (extra == 2 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)))
            return Fault::encoding;
        if (extra == 3) {
            if (v < 0x10000)
                return Fault::encoding;
            // F4 90 80 80 decodes to 110000 hex, one past the last code point, and is reported as
            // plane rather than encoding.
            if (v > 0x10FFFF)
                return Fault::plane;
        }
        if (extra > 3)
            return Fault::plane;
    }
    cp = v;
    i += extra + 1;
    return Fault::none;
}

// Decodes the UTF-16 unit or surrogate pair at text[i]; a high surrogate
// must be followed by a low one, and a low one must follow a high one.
Fault decode_utf16(const std::u16string& text, size_t& i, uint32_t& cp)
{
    const uint32_t u = text[i];
    if (u >= 0xDC00 && u <= 0xDFFF)
        return Fault::encoding;
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 1 >= text.size())
            return Fault::encoding;
        // The index is known to be in range here; a high surrogate as the last unit was refused
        // above.
        const uint32_t lo = text[i + 1];
        if (lo < 0xDC00 || lo > 0xDFFF)
            return Fault::encoding;
        // Each half carries ten bits of the value less 10000 hex: D83D DE00 gives F400 + 200 +
        // 10000 = 1F600.
        cp = ((u - 0xD800) << 10) + (lo - 0xDC00) + 0x10000;
        i += 2;
        return Fault::none;
    }
    cp = u;
    ++i;
    return Fault::none;
}

// decode_utf16 reports only encoding faults, so unicode_plane_error reaches callers through here
// from strict UTF-8 decoding alone.
[[noreturn]] void raise(Fault fault)
{
    if (fault == Fault::plane)
        throw unicode_plane_error();
    throw utf_encoding_error();
}

// One to four bytes by the value's size; callers have checked the range.
void append_utf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Every scalar value of a UTF-8 or UTF-16 text in order, to emit; the first
// fault goes to fail, which does not return.
template <class Emit, class Fail>
void decode_all_utf8(const std::string& text, bool strict, Emit emit, Fail fail)
{
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp;
        // On a fault cp is unset and i has not moved, so a fail callback that returned would emit
        // garbage and repeat the same position forever.
        const Fault fault = decode_utf8(text, i, cp, strict);
        if (fault != Fault::none)
            fail(fault);
        emit(cp);
    }
}

template <class Emit, class Fail> void decode_all_utf16(const std::u16string& text, Emit emit, Fail fail)
{
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp;
        const Fault fault = decode_utf16(text, i, cp);
        if (fault != Fault::none)
            fail(fault);
        emit(cp);
    }
}

// Drops the kind of fault: the wide conversions report every malformed input with the same
// exception.
[[noreturn]] void raise_bad_conversion(Fault)
{
    throw std::range_error("bad conversion");
}

// A scalar value as one unit or a surrogate pair.
void append_utf16(std::u16string& out, uint32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        // The low ten bits need no subtraction, as 10000 hex has none of them set: 1F600 gives
        // D83D and then DE00.
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Bytes 80-9F of Windows-1252, taken from the system's code page so that
// there is one table; its undefined places map to the same value.
const std::array<char16_t, 32>& cp1252_high_table()
{
    // Initialised once, even with several threads calling. If the lambda throws, nothing is stored
    // and the next call tries again.
    static const std::array<char16_t, 32> table = [] {
        std::array<char16_t, 32> t{};
        char bytes[32];
        for (int i = 0; i < 32; ++i)
            bytes[i] = static_cast<char>(0x80 + i);
        WCHAR wide[32];
        // The length is passed explicitly because the bytes have no terminator. A count other than
        // 32 would mean the entries no longer line up with their bytes.
        if (MultiByteToWideChar(CP_WINDOWS_1252, 0, bytes, 32, wide, 32) != 32)
            throw std::logic_error("cp1252 table unavailable");
        for (int i = 0; i < 32; ++i)
            t[static_cast<size_t>(i)] = wide[i];
        return t;
    }();
    return table;
}

} // namespace

std::u16string utf8_to_utf16(const std::string& text)
{
    std::u16string out;
    // Enough for the whole result: a UTF-8 sequence never yields more UTF-16 units than it has
    // bytes.
    out.reserve(text.size());
    decode_all_utf8(
        text, true,
        [&](uint32_t cp) {
            // An embedded NUL is skipped, not treated as the end, so the text after it is still
            // converted.
            if (cp != 0)
                append_utf16(out, cp);
        },
        raise);
    return out;
}

std::string utf16_to_utf8(const std::u16string& text)
{
    std::string out;
    // Only a starting size. Text beyond ASCII can need up to three bytes per unit, and the string
    // then grows by itself.
    out.reserve(text.size() + 3);
    decode_all_utf16(text, [&](uint32_t cp) { append_utf8(out, cp); }, raise);
    return out;
}

std::u32string utf16_to_utf32(const std::u16string& text)
{
    std::u32string out;
    out.reserve(text.size());
    decode_all_utf16(text, [&](uint32_t cp) { out += static_cast<char32_t>(cp); }, raise);
    return out;
}

std::u16string utf32_to_utf16(const std::u32string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        const uint32_t cp = c;
        // append_utf16 does not check its value: a surrogate would go out as a lone unit and a
        // value above the range would give a wrong pair.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw unicode_plane_error();
        append_utf16(out, cp);
    }
    return out;
}

std::string utf32_to_utf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size() + 3);
    for (char32_t c : text) {
        const uint32_t cp = c;
        if (cp > 0x10FFFF)
            throw unicode_plane_error();
        append_utf8(out, cp);
    }
    return out;
}

std::u32string utf8_to_utf32(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    decode_all_utf8(
        text, false,
        [&](uint32_t cp) {
            // Strictness is off, so values beyond 10FFFF reach the output as they are; callers
            // must not assume valid UTF-32.
            if (cp != 0)
                out += static_cast<char32_t>(cp);
        },
        raise);
    return out;
}

std::u16string utf8_to_ucs2(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    decode_all_utf8(
        text, false,
        [&](uint32_t cp) {
            // Surrogates encoded as three bytes pass through as single units: ED A0 80 becomes
            // D800.
            if (cp != 0)
                out += cp > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(cp);
        },
        raise);
    return out;
}

std::string ucs2_to_utf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() + 3);
    // A surrogate pair therefore becomes six bytes instead of four: D83D DE00 gives ED A0 BD ED B8
    // 80, which the strict decoders here refuse.
    for (char16_t u : text)
        append_utf8(out, u);
    return out;
}

std::u16string ucs2_to_utf16(const std::u16string& text)
{
    return text;
}

std::u16string utf16_to_ucs2(const std::u16string& text)
{
    return text;
}

std::string utf8_to_latin1(const std::string& text)
{
    const std::u16string wide = utf8_to_utf16(text);
    std::string out;
    out.reserve(wide.size());
    for (char16_t u : wide) {
        // Characters above FFFF are caught too, since both of their surrogate units exceed FF.
        if (u > 0xFF)
            throw utf_encoding_error();
        out += static_cast<char>(u);
    }
    return out;
}

std::string latin1_to_utf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 3);
    for (char c : text)
        append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

std::u16string cp1252_to_utf16(const std::string& text)
{
    const auto& high = cp1252_high_table();
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned b = static_cast<unsigned char>(c);
        // Outside 80-9F the code page agrees with Latin-1, so the byte is the character value.
        // Byte 80 takes entry 0, the euro sign. Input and output have equal length.
        out += (b >= 0x80 && b <= 0x9F) ? high[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

std::string cp1252_to_utf8(const std::string& text)
{
    return utf16_to_utf8(cp1252_to_utf16(text));
}

std::string utf8_to_cp1252(const std::string& text)
{
    const auto& high = cp1252_high_table();
    const std::u16string wide = utf8_to_utf16(text);
    std::string out;
    out.reserve(wide.size());
    for (char16_t u : wide) {
        // These ranges map to themselves. Units 80-9F must go through the table like the rest,
        // because most of those byte values stand for other characters.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        // Reverse lookup by position: 20AC matches entry 0 and gives byte 80. A unit without an
        // entry, including either half of a surrogate pair, ends the loop with nothing written.
        for (size_t k = 0; k < high.size(); ++k) {
            if (high[k] == u) {
                out += static_cast<char>(0x80 + k);
                break;
            }
        }
    }
    return out;
}

std::u16string utf8_to_wide(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // Unlike utf8_to_utf16, the callback has no test for zero, so embedded NULs survive and text
    // with them makes the round trip through wide_to_utf8.
    decode_all_utf8(text, true, [&](uint32_t cp) { append_utf16(out, cp); }, raise_bad_conversion);
    return out;
}

std::string wide_to_utf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() + 3);
    decode_all_utf16(text, [&](uint32_t cp) { append_utf8(out, cp); }, raise_bad_conversion);
    return out;
}

} // namespace Hvl
