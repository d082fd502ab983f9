// The encodings of texts between the project (ISO 8859-1), GDAL (UTF-8)
// and the drawings: project texts of GDAL's, drawing texts of the
// project's, names escaped for a message, and DGN texts of either kind.
#include "dtm/exchange/drawing_exchange_internal.h"

#include "foundation/unicode.h"

namespace dtm_exchange::detail
{

// Project texts are ISO 8859-1, GDAL's UTF-8: a character beyond that code
// page becomes '?' (whole, when given, tells whether none did); a text that
// is no UTF-8 is taken as it is.
std::string ProjectText(const std::string& utf8, bool* whole)
{
    if (whole)
        *whole = true;
    try {
        std::string out;
        for (char32_t c : Hvl::utf8_to_utf32(utf8)) {
            out += c <= 0xFF ? static_cast<char>(c) : '?';
            if (whole && c > 0xFF)
                *whole = false;
        }
        return out;
    } catch (const std::exception&) {
        return utf8;
    }
}

std::string DrawingText(const std::string& latin1)
{
    return Hvl::latin1_to_utf8(latin1);
}

// A drawing's name in a message of the project's ISO 8859-1 texts: a
// character beyond it as DXF writes one, \U+XXXX.
std::string EscapedName(const std::string& utf8)
{
    try {
        std::string out;
        for (char32_t c : Hvl::utf8_to_utf32(utf8)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(c));
            out += c <= 0xFF ? std::string(1, static_cast<char>(c)) : std::string(escape);
        }
        return out;
    } catch (const std::exception&) {
        return utf8;
    }
}

// GDAL's DGN reader hands texts over as they stand in the file: UTF-8 (as
// GDAL writes them) or 8-bit, taken as ISO 8859-1.
std::string DgnTextAsUtf8(const std::string& text)
{
    try {
        Hvl::utf8_to_utf32(text);
        return text;
    } catch (const std::exception&) {
        return Hvl::latin1_to_utf8(text);
    }
}

} // namespace dtm_exchange::detail
