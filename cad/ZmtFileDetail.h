#pragma once
// Helpers shared by the two halves of the drawing file class; not for other code.

#include <locale>
#include <string>

#include "cad/attributes.h"
#include "cad/primitives.h"
#include "foundation/unicode.h"

namespace Hvl::cad::zmt_file_detail {

inline constexpr attribute_code name_code = four_cc("name");
inline constexpr attribute_code text_code = four_cc("text");
inline constexpr attribute_code info_code = four_cc("info");
inline constexpr attribute_code hlnk_code = four_cc("hlnk");
inline constexpr attribute_code icnn_code = four_cc("icnn");
inline constexpr attribute_code icid_code = four_cc("icid");
inline constexpr attribute_code icpl_code = four_cc("icpl");
inline constexpr attribute_code lbpl_code = four_cc("lbpl");
inline constexpr attribute_code hide_code = four_cc("hide");
inline constexpr attribute_code lcol_code = four_cc("lcol");
inline constexpr attribute_code rad1_code = four_cc("rad1");
inline constexpr attribute_code rad2_code = four_cc("rad2");
inline constexpr attribute_code zma1_code = four_cc("zma1");
inline constexpr attribute_code zma2_code = four_cc("zma2");

// A text handed in, as the drawing stores it (UTF-8). Texts come in the program's 8-bit
// code page, but a description read out of a drawing is already UTF-8 and is often written
// back whole: converting that again would garble every non-ASCII character on each round
// trip, so text that is valid UTF-8 is kept as it is.
inline std::string drawing_text(const std::string& text)
{
    try {
        (void)utf8_to_utf16(text);
        return text;
    } catch (const std::exception&) {
        return cp1252_to_utf8(text);
    }
}

inline std::string string_attribute(const primitive& p, attribute_code code)
{
    const auto it = p.string_attributes.find(code);
    return it == p.string_attributes.end() ? std::string() : it->second;
}

// Equal lengths and equal characters after upper-casing each with the global locale.
inline bool equal_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const std::locale locale;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(a[i], locale) != std::toupper(b[i], locale))
            return false;
    return true;
}

} // namespace Hvl::cad::zmt_file_detail
