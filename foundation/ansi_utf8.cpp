/*
 * Converts text between the system's ANSI code page and UTF-8 by way of UTF-16. Both directions
 * first look for pure ASCII, which has the same bytes in either encoding. Other text goes through
 * two Windows conversions, each called once to measure and once to fill a buffer of exactly that
 * size.
 */
#include "foundation/ansi_utf8.h"

#include "platform/win32/CodePage.h"

#include <limits>
#include <stdexcept>

namespace Hvl::detail {

std::string ansi_to_utf8(std::string_view bytes)
{
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Empty text counts as ASCII and leaves here; MultiByteToWideChar would treat a length of 0 as
    // an error.
    if (ascii)
        return std::string(bytes);
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("ansi_to_utf8: text too long");
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), units);
    // The code page has no characters beyond U+FFFF: every unit is one
    // character of one to three UTF-8 bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

bool utf8_to_ansi(std::string_view text, bool strict, std::string& ansi)
{
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        ansi.assign(text);
        return true;
    }
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("utf8_to_ansi: text too long");
    const int length = static_cast<int>(text.size());
    // With the flag, malformed UTF-8 makes the measuring call below return 0, which becomes the
    // false result.
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int units = MultiByteToWideChar(CP_UTF8, flags, text.data(), length, nullptr, 0);
    if (units <= 0)
        return false;
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, flags, text.data(), length, wide.data(), units);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    // The result is built aside and swapped in last, so a failure on the way, even a failed
    // allocation, leaves ansi as it was.
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), units, out.data(), size, nullptr, nullptr);
    ansi.swap(out);
    return true;
}

} // namespace Hvl::detail
