// Number texts, text-to-number conversions with a fallback, text slicing and
// printf-style formatting into standard strings.
//
// Every number written here uses the "C" conventions (decimal point ".", no
// grouping) whatever locale the process has set: these texts go into
// sentences and files that other programs read.
//
// Wide text is UTF-16 (std::u16string). The wide twins follow the same rules
// as the narrow ones; numbers in wide text are plain ASCII digits.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <ios>
#include <string>

namespace Hvl {

// Number to text.
std::string to_string_fixed(double value, int precision);
std::string to_string_fixed(float value, int precision);
// floatfield std::ios_base::scientific or std::ios_base::fixed selects that
// notation; anything else gives the general notation with precision
// significant digits.
std::string to_string(double value, int precision, std::ios_base::fmtflags floatfield);
std::string to_string(float value, int precision, std::ios_base::fmtflags floatfield);
std::string to_string(int value);
std::string to_string(long long value);

std::u16string to_wstring_fixed(double value, int precision);
std::u16string to_wstring_fixed(float value, int precision);
std::u16string to_wstring(double value, int precision, std::ios_base::fmtflags floatfield);
std::u16string to_wstring(float value, int precision, std::ios_base::fmtflags floatfield);
std::u16string to_wstring(int value);
std::u16string to_wstring(long long value);

// Text to number: leading white space is skipped, a sign is accepted, the
// longest valid number is taken and the rest ignored. When nothing can be
// read or the value does not fit the type (for double also overflow and
// underflow), the fallback comes back. Never throws.
int string_to_int(const std::string& text, int fallback);
long long string_to_int64(const std::string& text, long long fallback);
double string_to_double(const std::string& text, double fallback);
int string_to_int(const std::u16string& text, int fallback);
long long string_to_int64(const std::u16string& text, long long fallback);
double string_to_double(const std::u16string& text, double fallback);

// The last run of decimal digits in the text as a number ("a12b34c" gives 34,
// "x-5" gives 5), or the fallback when there is none. As the pattern
// ".*?([0-9]+)[^0-9]*" matched against the whole text has it, the text before
// that run must not hold a line break.
int extract_last_integer(const std::string& text, int fallback);
int extract_last_integer(const std::u16string& text, int fallback);

// Parts of a text, clipped at its ends.
std::string left(const std::string& text, std::size_t count);
std::string right(const std::string& text, std::size_t count);
std::string mid(const std::string& text, std::size_t position, std::size_t count);
std::string mid(const std::string& text, std::size_t position);
std::u16string left(const std::u16string& text, std::size_t count);
std::u16string right(const std::u16string& text, std::size_t count);
std::u16string mid(const std::u16string& text, std::size_t position, std::size_t count);
std::u16string mid(const std::u16string& text, std::size_t position);

// printf-style formatting into a standard string, in the "C" locale. A
// pattern that formats to nothing, or a formatting error, gives "".
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* pattern, va_list arguments) __attribute__((format(printf, 1, 0)));

// The same for UTF-16 patterns. Conversions take their arguments as printf
// does, except the text ones, which take them as the wide printf of the
// system's original platform: %s, %ls, %ws and %c, %lc, %wc take UTF-16 text
// (const char16_t*) and a UTF-16 unit (char16_t); %hs, %S and %hc, %C take
// 8-bit UTF-8 text (const char*) and an 8-bit character. Widths and
// precisions of text count UTF-16 units. %n is refused (the result is "").
std::u16string format(const char16_t* pattern, ...);
std::u16string vformat(const char16_t* pattern, va_list arguments);

} // namespace Hvl
