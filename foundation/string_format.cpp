/*
 * Turns numbers into text and back, cuts strings and runs printf-style formatting, keeping digits
 * and the decimal point independent of the process locale. Number output goes through streams set
 * to the classic locale, and parsing goes through strtoll_l and strtod_l with one shared "C"
 * handle. The 16-bit number functions reuse the 8-bit ones, widening the output or narrowing the
 * input. The printf-style calls switch the thread's locale first; 8-bit patterns then go to
 * vsnprintf whole, while 16-bit patterns are parsed here and handed to snprintf one number at a
 * time. Parsing reports failure through the fallback, formatting through an empty string.
 */
#include "foundation/string_format.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Hvl {

namespace {

// The "C" locale as a handle for the *_l conversions and uselocale.
locale_t c_locale()
{
    // Made once on the first call; the language makes the initialisation of a local static
    // thread-safe. The handle lives as long as the process because a thread may have it installed
    // at any moment.
    static const locale_t handle = [] {
        const locale_t l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        // Throwing leaves the static uninitialised, so the next call tries again.
        if (!l)
            throw std::runtime_error("string_format: the C locale is not available");
        return l;
    }();
    return handle;
}

// printf reads the decimal point from the thread's locale: switch this
// thread to "C" for the call, whatever the process has set.
class CLocaleScope {
public:
    // uselocale installs the new locale and returns the old one in a single step, so previous_ is
    // exactly what the destructor has to put back. Only the calling thread is affected, so the
    // object must be destroyed on the thread that created it.
    CLocaleScope() : previous_(uselocale(c_locale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    // A copy would restore the old locale a second time, possibly in the middle of another scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// errno is left as the caller had it.
class ErrnoKeeper {
public:
    // The strto functions set errno on a range error but do not clear it on success, so a leftover
    // ERANGE would look like a failure. Callers must test errno while the keeper is still alive,
    // since its destructor overwrites it.
    ErrnoKeeper() : saved_(errno) { errno = 0; }
    ~ErrnoKeeper() { errno = saved_; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int saved_;
};

// A new stream starts with the global C++ locale, which might group 1234 as "1,234"; the classic
// locale has to be set before anything is written.
std::ostringstream c_stream()
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    return stream;
}

std::string fixed_text(double value, int precision)
{
    auto stream = c_stream();
    // With the fixed flag, precision counts the digits after the point: 1234.5 with precision 2
    // gives "1234.50".
    stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream.precision(precision);
    stream << value;
    return stream.str();
}

std::string floating_text(double value, int precision, std::ios_base::fmtflags floatfield)
{
    auto stream = c_stream();
    stream.precision(precision);
    // The mask clears the other notation while setting this one. Any other value, including both
    // flags combined, leaves the field empty, and precision then counts significant digits: 1234.5
    // with precision 3 gives "1.23e+03".
    if (floatfield == std::ios_base::scientific || floatfield == std::ios_base::fixed)
        stream.setf(floatfield, std::ios_base::floatfield);
    else
        stream.unsetf(std::ios_base::floatfield);
    stream << value;
    return stream.str();
}

template <typename T> std::string integer_text(T value)
{
    auto stream = c_stream();
    stream << value;
    return stream.str();
}

// Numbers only ever hold ASCII, so ASCII widens unit by unit.
std::u16string widen_ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A wide number text as an 8-bit one with the same reading: units beyond
// ASCII become DEL, which is neither white space nor part of a number.
std::string narrow_for_number(const std::u16string& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    // A bare cast would drop the high byte and turn U+0135 into the digit "5" (0x35). One unit
    // becomes one char, so positions stay the same.
    for (char16_t unit : text)
        narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x7F');
    return narrow;
}

// Reads a decimal prefix of the text and writes value only on success, so the caller's variable is
// untouched after a failure.
bool parse_long_long(const std::string& text, long long& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    ErrnoKeeper keeper;
    const long long result = strtoll_l(begin, &end, 10, c_locale());
    // An unmoved end pointer means no digits were read, which strtoll_l itself reports only as 0.
    // On ERANGE the result is merely the nearest limit of long long, so it is rejected too.
    if (end == begin || errno == ERANGE)
        return false;
    value = result;
    return true;
}

// Compares code units instead of asking a locale, so digits of other scripts in 16-bit text do not
// count.
template <typename Char> bool is_digit(Char c) { return c >= Char('0') && c <= Char('9'); }

// Characters the "." of an ECMAScript pattern does not match.
template <typename Char> bool is_line_terminator(Char c)
{
    if (c == Char('\n') || c == Char('\r'))
        return true;
    // These two separators need a unit wider than a byte. Cast to char they would become 0x28 and
    // 0x29, and ordinary parentheses would count as line breaks.
    if constexpr (sizeof(Char) > 1)
        return c == Char(0x2028) || c == Char(0x2029);
    return false;
}

// The last digit run [begin, end) of the text, when the text before it holds
// no line terminator (the whole-text match of ".*?([0-9]+)[^0-9]*").
template <typename String> bool last_digit_run(const String& text, size_t& begin, size_t& end)
{
    // Scans backwards, first over the non-digits at the end and then over the digits. For "ab12cd"
    // e goes from 6 to 4 and b from 4 to 2, giving the range [2, 4).
    size_t e = text.size();
    while (e > 0 && !is_digit(text[e - 1]))
        --e;
    if (e == 0)
        return false;
    size_t b = e;
    while (b > 0 && is_digit(text[b - 1]))
        --b;
    // Only the part before the run is checked: "12\n" is accepted, "a\n12" is not. begin and end
    // are written only after this test has passed.
    for (size_t i = 0; i < b; ++i)
        if (is_line_terminator(text[i]))
            return false;
    begin = b;
    end = e;
    return true;
}

template <typename String> String left_of(const String& text, size_t count)
{
    return count >= text.size() ? text : text.substr(0, count);
}

template <typename String> String right_of(const String& text, size_t count)
{
    // The comparison also protects the subtraction, which is unsigned and would wrap around for a
    // count larger than the text.
    return count >= text.size() ? text : text.substr(text.size() - count);
}

template <typename String> String mid_of(const String& text, size_t position, size_t count)
{
    // substr throws when the position lies beyond the end, so that case is answered here with an
    // empty text. substr clips the count itself, which is why npos can be passed for "up to the
    // end".
    return position >= text.size() ? String() : text.substr(position, count);
}

// ---- the UTF-16 formatter ----

void append_utf8_as_utf16(std::u16string& out, const char* text, size_t limit_units, bool limited)
{
    // Lenient decoding: a byte that starts no valid sequence gives U+FFFD.
    std::u16string decoded;
    // Lead bytes are compared with values above 0x7F, which a signed char could not hold.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && (!limited || decoded.size() < limit_units)) {
        uint32_t cp = 0xFFFD;
        int extra = 0;
        // The smallest code point that needs a sequence of this length. It exposes overlong forms:
        // E0 80 AF decodes to 0x2F, below 0x800, and becomes U+FFFD.
        uint32_t min = 0;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F; extra = 1; min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F; extra = 2; min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07; extra = 3; min = 0x10000;
        }
        ++p;
        if (extra > 0) {
            int i = 0;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. The
            // terminating zero is no continuation byte, so a sequence cut off by the end of the
            // text stops the loop before reading past it.
            for (; i < extra && (p[i] & 0xC0) == 0x80; ++i)
                cp = (cp << 6) | (p[i] & 0x3F);
            // Besides short and overlong sequences this refuses values above the Unicode range and
            // encoded surrogates, which would otherwise put unpaired surrogates into the UTF-16
            // output.
            if (i < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                cp = 0xFFFD;
                p += i; // the broken sequence is one replacement
            } else {
                p += extra;
            }
        } else if (lead >= 0x80) {
            cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            // A pair is written whole or not at all: with one unit left under the limit, decoding
            // ends here instead of emitting half a character.
            if (limited && decoded.size() + 2 > limit_units)
                break;
            // The 20 bits left after the subtraction are split in two: U+1F600 gives 0xF600, hence
            // 0xD800 + 0x3D and 0xDC00 + 0x200, the pair D83D DE00.
            cp -= 0x10000;
            decoded.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            decoded.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            decoded.push_back(static_cast<char16_t>(cp));
        }
    }
    out += decoded;
}

void append_padded(std::u16string& out, const std::u16string& text, int width, bool left_align)
{
    // A missing width arrives as -1 and gives no padding. The test for a larger width comes before
    // the unsigned subtraction, so text longer than the width is kept whole.
    const size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? static_cast<size_t>(width) - text.size() : 0;
    if (!left_align)
        out.append(pad, u' ');
    out += text;
    if (left_align)
        out.append(pad, u' ');
}

// Formats one value through snprintf in two passes, measuring first and writing second. T must be
// the type that spec describes, and the thread must already be in the "C" locale, which vformat
// arranges.
template <typename T> bool append_number(std::u16string& out, const std::string& spec, T value)
{
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n < 0)
        return false;
    std::string text(static_cast<size_t>(n), '\0');
    // The extra byte is the string's own terminator, over which snprintf writes another zero.
    std::snprintf(text.data(), text.size() + 1, spec.c_str(), value);
    out += widen_ascii(text);
    return true;
}

// Formats the pattern into out; false on a malformed or refused conversion.
bool format_utf16(std::u16string& out, const char16_t* pattern, va_list* ap)
{
    const char16_t* p = pattern;
    while (*p) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }

        std::string flags;
        bool left_align = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0' || *p == u'\'') {
            if (*p == u'-')
                left_align = true;
            flags.push_back(static_cast<char>(*p++));
        }

        // -1 stands for "not given", which keeps it apart from an explicit 0 here and for the
        // precision below.
        int width = -1;
        if (*p == u'*') {
            width = va_arg(*ap, int);
            // A negative "*" width means left alignment with its absolute value. INT_MIN has no
            // positive counterpart in int, so it is replaced by INT_MAX.
            if (width < 0) {
                left_align = true;
                flags.push_back('-');
                width = width == INT_MIN ? INT_MAX : -width;
            }
            ++p;
        } else {
            for (; is_digit(*p); ++p) {
                // Tested before multiplying: the largest width let through is 214748363, and ten
                // times that plus 9 still fits an int.
                if (width > (INT_MAX - 9) / 10)
                    return false;
                width = (width < 0 ? 0 : width * 10) + (*p - u'0');
            }
        }

        int precision = -1;
        if (*p == u'.') {
            ++p;
            // A point without digits counts as precision 0, so "%.f" prints no decimals.
            precision = 0;
            if (*p == u'*') {
                precision = va_arg(*ap, int);
                if (precision < 0)
                    precision = -1; // as if none were given
                ++p;
            } else {
                for (; is_digit(*p); ++p) {
                    if (precision > (INT_MAX - 9) / 10)
                        return false;
                    precision = precision * 10 + (*p - u'0');
                }
            }
        }

        std::string length;
        while (*p == u'h' || *p == u'l' || *p == u'j' || *p == u'z' || *p == u't' || *p == u'L' || *p == u'w') {
            length.push_back(static_cast<char>(*p++));
            // The longest modifiers, such as "ll" and "hh", have two letters; a third makes the
            // pattern malformed.
            if (length.size() > 2)
                return false;
        }

        const char16_t conversion = *p;
        // The pattern ended inside a conversion, as in "50%". Leaving before the increment keeps p
        // from moving past the terminator.
        if (conversion == 0)
            return false;
        ++p;

        // Rebuilds an 8-bit conversion from the parsed parts, with "*" already replaced by its
        // number, so snprintf needs just the one value. "%*d" with -6 and 42 becomes "%-6d".
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec.append(".").append(std::to_string(precision));

        const bool narrow_text = length == "h" || length == "hh";
        switch (conversion) {
        case u'd':
        case u'i': {
            spec += length == "w" ? "" : length;
            spec.push_back(static_cast<char>(conversion));
            bool ok = false;
            // The type named in va_arg must match what the caller passed, or this and the
            // following arguments are misread. Values for "h" and "hh" arrive promoted to int;
            // snprintf narrows them because spec keeps the modifier.
            if (length == "l")
                ok = append_number(out, spec, va_arg(*ap, long));
            else if (length == "ll" || length == "L")
                ok = append_number(out, spec, va_arg(*ap, long long));
            else if (length == "j")
                ok = append_number(out, spec, va_arg(*ap, intmax_t));
            else if (length == "z" || length == "t")
                ok = append_number(out, spec, va_arg(*ap, ptrdiff_t));
            else if (length.empty() || length == "h" || length == "hh")
                ok = append_number(out, spec, va_arg(*ap, int));
            if (!ok)
                return false;
            break;
        }
        case u'o':
        case u'u':
        case u'x':
        case u'X': {
            spec += length;
            spec.push_back(static_cast<char>(conversion));
            bool ok = false;
            if (length == "l")
                ok = append_number(out, spec, va_arg(*ap, unsigned long));
            else if (length == "ll" || length == "L")
                ok = append_number(out, spec, va_arg(*ap, unsigned long long));
            else if (length == "j")
                ok = append_number(out, spec, va_arg(*ap, uintmax_t));
            else if (length == "z" || length == "t")
                ok = append_number(out, spec, va_arg(*ap, size_t));
            else if (length.empty() || length == "h" || length == "hh")
                ok = append_number(out, spec, va_arg(*ap, unsigned int));
            if (!ok)
                return false;
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            bool ok = false;
            // long double is a separate argument type and needs its own va_arg. A float arrives
            // promoted to double, and "l" changes nothing for these conversions, so it is left out
            // of spec.
            if (length == "L") {
                spec += "L";
                spec.push_back(static_cast<char>(conversion));
                ok = append_number(out, spec, va_arg(*ap, long double));
            } else if (length.empty() || length == "l") {
                spec.push_back(static_cast<char>(conversion));
                ok = append_number(out, spec, va_arg(*ap, double));
            }
            if (!ok)
                return false;
            break;
        }
        case u'p': {
            if (!length.empty())
                return false;
            spec += "p";
            if (!append_number(out, spec, va_arg(*ap, void*)))
                return false;
            break;
        }
        case u'c':
        case u'C': {
            std::u16string one;
            if (conversion == u'C' || narrow_text) {
                const auto byte = static_cast<unsigned char>(va_arg(*ap, int));
                // A single byte from 0x80 up is not a complete UTF-8 character, so it becomes
                // U+FFFD.
                one.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : u'\xFFFD');
            } else {
                // A char16_t passed through "..." is promoted to int, so it must be fetched as
                // int.
                one.push_back(static_cast<char16_t>(va_arg(*ap, int)));
            }
            append_padded(out, one, width, left_align);
            break;
        }
        case u's':
        case u'S': {
            std::u16string text;
            // Precision 0 is a real limit and gives an empty text, so a separate flag tells it
            // from "no limit".
            const bool limited = precision >= 0;
            const size_t limit = limited ? static_cast<size_t>(precision) : 0;
            if (conversion == u'S' || narrow_text) {
                const char* s = va_arg(*ap, const char*);
                append_utf8_as_utf16(text, s ? s : "(null)", limit, limited);
            } else {
                const char16_t* s = va_arg(*ap, const char16_t*);
                if (!s)
                    s = u"(null)";
                for (; *s && (!limited || text.size() < limit); ++s)
                    text.push_back(*s);
            }
            append_padded(out, text, width, left_align);
            break;
        }
        default:
            // Unknown conversions, and %n, which would write through an argument.
            return false;
        }
    }
    return true;
}

} // namespace

std::string to_string_fixed(double value, int precision) { return fixed_text(value, precision); }
std::string to_string_fixed(float value, int precision) { return fixed_text(static_cast<double>(value), precision); }
std::string to_string(double value, int precision, std::ios_base::fmtflags floatfield)
{
    return floating_text(value, precision, floatfield);
}
std::string to_string(float value, int precision, std::ios_base::fmtflags floatfield)
{
    return floating_text(static_cast<double>(value), precision, floatfield);
}
std::string to_string(int value) { return integer_text(value); }
std::string to_string(long long value) { return integer_text(value); }

// Wide number texts come from the 8-bit functions, so both forms agree digit for digit.
std::u16string to_wstring_fixed(double value, int precision) { return widen_ascii(to_string_fixed(value, precision)); }
std::u16string to_wstring_fixed(float value, int precision) { return widen_ascii(to_string_fixed(value, precision)); }
std::u16string to_wstring(double value, int precision, std::ios_base::fmtflags floatfield)
{
    return widen_ascii(to_string(value, precision, floatfield));
}
std::u16string to_wstring(float value, int precision, std::ios_base::fmtflags floatfield)
{
    return widen_ascii(to_string(value, precision, floatfield));
}
std::u16string to_wstring(int value) { return widen_ascii(to_string(value)); }
std::u16string to_wstring(long long value) { return widen_ascii(to_string(value)); }

int string_to_int(const std::string& text, int fallback)
{
    long long value = 0;
    // Parsing in the wider type lets the int range be tested afterwards: "3000000000" is read
    // without error but exceeds INT_MAX, so the fallback is returned.
    if (!parse_long_long(text, value) || value < INT_MIN || value > INT_MAX)
        return fallback;
    return static_cast<int>(value);
}

long long string_to_int64(const std::string& text, long long fallback)
{
    long long value = 0;
    return parse_long_long(text, value) ? value : fallback;
}

double string_to_double(const std::string& text, double fallback)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    ErrnoKeeper keeper;
    const double value = strtod_l(begin, &end, c_locale());
    // errno is read before keeper restores the caller's value at the end of the scope.
    if (end == begin || errno == ERANGE)
        return fallback;
    return value;
}

int string_to_int(const std::u16string& text, int fallback) { return string_to_int(narrow_for_number(text), fallback); }
long long string_to_int64(const std::u16string& text, long long fallback)
{
    return string_to_int64(narrow_for_number(text), fallback);
}
double string_to_double(const std::u16string& text, double fallback)
{
    return string_to_double(narrow_for_number(text), fallback);
}

int extract_last_integer(const std::string& text, int fallback)
{
    size_t begin = 0, end = 0;
    if (!last_digit_run(text, begin, end))
        return fallback;
    // The run holds digits only, so the one failure left is a number too large for int, which also
    // gives the fallback.
    return string_to_int(text.substr(begin, end - begin), fallback);
}

int extract_last_integer(const std::u16string& text, int fallback)
{
    size_t begin = 0, end = 0;
    if (!last_digit_run(text, begin, end))
        return fallback;
    return string_to_int(narrow_for_number(text.substr(begin, end - begin)), fallback);
}

std::string left(const std::string& text, std::size_t count) { return left_of(text, count); }
std::string right(const std::string& text, std::size_t count) { return right_of(text, count); }
std::string mid(const std::string& text, std::size_t position, std::size_t count) { return mid_of(text, position, count); }
std::string mid(const std::string& text, std::size_t position) { return mid_of(text, position, std::string::npos); }
std::u16string left(const std::u16string& text, std::size_t count) { return left_of(text, count); }
std::u16string right(const std::u16string& text, std::size_t count) { return right_of(text, count); }
std::u16string mid(const std::u16string& text, std::size_t position, std::size_t count)
{
    return mid_of(text, position, count);
}
std::u16string mid(const std::u16string& text, std::size_t position)
{
    return mid_of(text, position, std::u16string::npos);
}

// Reads from the caller's va_list itself, so after the call the caller may only end it, as format
// does.
std::string vformat(const char* pattern, va_list arguments)
{
    if (!pattern)
        return {};
    // The scope spans both passes, so measuring and writing use the same decimal point and the
    // length matches.
    CLocaleScope c_numbers;
    // Measuring consumes a va_list: measure on a copy, format with the original.
    va_list measure;
    va_copy(measure, arguments);
    const int n = std::vsnprintf(nullptr, 0, pattern, measure);
    va_end(measure);
    if (n <= 0)
        return {};
    std::string text(static_cast<size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
    return text;
}

std::string format(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = vformat(pattern, arguments);
    va_end(arguments);
    return text;
}

std::u16string vformat(const char16_t* pattern, va_list arguments)
{
    if (!pattern)
        return {};
    CLocaleScope c_numbers;
    // The local copy is needed to take an address: where va_list is an array type, a parameter of
    // that type is really a pointer, and &arguments would have the wrong type.
    va_list ap;
    va_copy(ap, arguments);
    std::u16string text;
    const bool ok = format_utf16(text, pattern, &ap);
    va_end(ap);
    // Drops whatever was formatted before a refused conversion, so callers get either the complete
    // text or none.
    return ok ? text : std::u16string();
}

std::u16string format(const char16_t* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    std::u16string text = vformat(pattern, arguments);
    va_end(arguments);
    return text;
}

} // namespace Hvl
