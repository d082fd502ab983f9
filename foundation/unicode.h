// Conversions between the Unicode forms (UTF-8 in std::string, UTF-16 and
// UCS-2 in std::u16string, UTF-32 in std::u32string) and the single-byte code
// pages ISO 8859-1 and Windows-1252.
//
// Three kinds of conversion:
// - strict: malformed input raises utf_encoding_error or unicode_plane_error
//   and nothing of the output is returned;
// - lenient (utf8_to_utf32, utf8_to_ucs2, ucs2_to_utf8): the old 5- and
//   6-byte UTF-8 forms are decoded as well and no ranges are checked;
// - total (latin1_to_utf8, cp1252_to_*): every byte has a character.
// The UTF-8 decoders drop a decoded U+0000; the encoders keep NUL units.
//
// The ANSI code page of CString texts is converted elsewhere
// (infrastructure/CodePageConversion.h), not here.
#pragma once

#include <stdexcept>
#include <string>

namespace Hvl {

// Malformed UTF-8 or UTF-16, or a character the single-byte target lacks.
struct utf_encoding_error : std::runtime_error {
    utf_encoding_error() : std::runtime_error("invalid UTF encoding") {}
};

// A value above U+10FFFF, a surrogate where a scalar value is required, or a
// 5- or 6-byte form given to a strict UTF-8 decoder.
struct unicode_plane_error : std::runtime_error {
    unicode_plane_error() : std::runtime_error("character value is outside the Unicode plane") {}
};

// Strict.
std::u16string utf8_to_utf16(const std::string& text);
std::string utf16_to_utf8(const std::u16string& text);
std::u32string utf16_to_utf32(const std::u16string& text);
std::u16string utf32_to_utf16(const std::u32string& text);
// Strict on range only: surrogate values are encoded as three bytes.
std::string utf32_to_utf8(const std::u32string& text);

// Lenient: up to 31-bit values from the 5- and 6-byte forms, no overlong or
// surrogate checks; bad lead or continuation bytes still raise
// utf_encoding_error.
std::u32string utf8_to_utf32(const std::string& text);
// As utf8_to_utf32, one unit per value; a value that one unit cannot hold
// becomes U+FFFD (keeping its low 16 bits would name another character).
std::u16string utf8_to_ucs2(const std::string& text);
// Each unit on its own, one to three bytes; surrogate units are not paired.
std::string ucs2_to_utf8(const std::u16string& text);
// The units unchanged.
std::u16string ucs2_to_utf16(const std::u16string& text);
std::u16string utf16_to_ucs2(const std::u16string& text);

// Strict UTF-8 decoding; a character above U+00FF raises utf_encoding_error.
std::string utf8_to_latin1(const std::string& text);
std::string latin1_to_utf8(const std::string& text);

// Windows-1252 as the WHATWG Encoding Standard maps it: the five bytes
// without a character (81, 8D, 8F, 90, 9D) stand for the C1 control of the
// same value.
std::u16string cp1252_to_utf16(const std::string& text);
std::string cp1252_to_utf8(const std::string& text);
// Strict UTF-8 decoding; characters the code page lacks are dropped.
std::string utf8_to_cp1252(const std::string& text);

// UTF-8 and the wide text of the Windows text calls (UTF-16). NUL is kept;
// malformed input raises std::range_error("bad conversion").
std::u16string utf8_to_wide(const std::string& text);
std::string wide_to_utf8(const std::u16string& text);

} // namespace Hvl
