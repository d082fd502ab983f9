/*
 * Compares, searches, replaces and reshapes 8-bit and UTF-16 text, and cleans and joins directory
 * paths. Most functions with both text forms forward to one template, so a change there affects
 * both. Comparisons that ignore case upper-case through the global C++ locale, whereas to_lower
 * uses the C library's locale. In UTF-16 text the case-folding comparison changes ASCII letters
 * only, while to_lower reaches up to 0xFF.
 */
#include "foundation/string_utils.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <locale>

namespace Hvl {

namespace {

// Upper-cases through the ctype facet of one locale copy.
class Folder {
public:
    // Copies the global locale as it is at this moment. m_locale must stay declared before
    // m_ctype, because members are initialised in that order and the facet reference is taken from
    // it.
    Folder() : m_locale(), m_ctype(std::use_facet<std::ctype<char>>(m_locale)) {}
    char operator()(char c) const { return m_ctype.toupper(c); }
    char16_t operator()(char16_t u) const
    {
        // Units from 0x80 up are returned unchanged, so accented letters match only in the same
        // case. The step through unsigned char keeps a negative char from being sign-extended into
        // 0xFFxx.
        return u < 0x80 ? static_cast<char16_t>(static_cast<unsigned char>(m_ctype.toupper(static_cast<char>(u)))) : u;
    }
    template <typename Char> std::basic_string<Char> upper(const std::basic_string<Char>& s) const
    {
        std::basic_string<Char> out(s);
        for (auto& c : out)
            c = (*this)(c);
        return out;
    }

private:
    std::locale m_locale;
    const std::ctype<char>& m_ctype;
};

// Both pointers must have n readable units; the callers compare sizes first. An exact comparison
// returns before a Folder, and with it a locale copy, is made.
template <typename Char>
bool same_range(const Char* a, const Char* b, size_t n, bool ignoreCase)
{
    if (!ignoreCase)
        return std::equal(a, a + n, b);
    const Folder fold;
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

template <typename Char>
bool ends_with_t(const std::basic_string<Char>& text, const std::basic_string<Char>& suffix, bool ignoreCase)
{
    // The size test has to come first, since the unsigned subtraction would wrap around for a
    // suffix longer than the text. An empty suffix matches every text.
    return suffix.size() <= text.size() &&
           same_range(text.data() + (text.size() - suffix.size()), suffix.data(), suffix.size(), ignoreCase);
}

template <typename Char>
void replace_all_t(std::basic_string<Char>& text, const std::basic_string<Char>& from, const std::basic_string<Char>& to)
{
    // An empty pattern is found at every position, so the loop below would not end with a
    // non-empty replacement.
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::basic_string<Char>::npos) {
        text.replace(pos, from.size(), to);
        // Continues behind the inserted text, so a replacement containing the pattern is not
        // searched again: "a" to "aa" turns "ba" into "baa" and stops.
        pos += to.size();
    }
}

template <typename Char>
bool replace_suffix_t(std::basic_string<Char>& text, const std::basic_string<Char>& suffix,
                      const std::basic_string<Char>& replacement)
{
    // The suffix is matched without regard to case: ".jpg" to ".png" turns "photo.JPG" into
    // "photo.png". An empty suffix matches too, and the replacement is then appended.
    if (!ends_with_t(text, suffix, true))
        return false;
    text.replace(text.size() - suffix.size(), suffix.size(), replacement);
    return true;
}

template <typename Char> bool is_space_unit(Char c, const std::ctype<char>& ct)
{
    // Must precede the cast to char, which would turn U+0120 into 0x20, a space. Bytes of 8-bit
    // text go to the facet whatever their value.
    if (static_cast<uint32_t>(c) > 0x7F && sizeof(Char) > 1)
        return false;
    return ct.is(std::ctype_base::space | std::ctype_base::blank, static_cast<char>(c));
}

template <typename Char> std::basic_string<Char> normalize_directory_t(const std::basic_string<Char>& path, bool trailingSlash)
{
    const std::locale loc;
    const auto& ct = std::use_facet<std::ctype<char>>(loc);
    size_t first = 0, last = path.size();
    while (first < last && is_space_unit(path[first], ct))
        ++first;
    while (last > first && is_space_unit(path[last - 1], ct))
        --last;
    std::basic_string<Char> out = path.substr(first, last - first);
    // Empty or blank input stays empty even when a trailing slash is wanted; it also keeps back()
    // below from being called on an empty string.
    if (out.empty())
        return out;
    std::replace(out.begin(), out.end(), static_cast<Char>('\\'), static_cast<Char>('/'));
    if (trailingSlash) {
        if (out.back() != static_cast<Char>('/'))
            out += static_cast<Char>('/');
    } else if (out.back() == static_cast<Char>('/')) {
        out.pop_back();
    }
    return out;
}

template <typename Char> bool is_separator(Char c)
{
    return c == static_cast<Char>('/') || c == static_cast<Char>('\\');
}

template <typename Char>
std::basic_string<Char> append_path_t(const std::basic_string<Char>& directory, const std::basic_string<Char>& name)
{
    if (directory.empty())
        return name;
    // The name counts as present only as whole trailing components:
    // "/d/xfile.txt" does not end in the file "file.txt".
    if (name.empty())
        return directory;
    if (ends_with_t(directory, name, true)) {
        const size_t at = directory.size() - name.size();
        // The match counts when it covers the whole directory text or starts at a separator,
        // whether that stands before the name or is its first character. "/d/file.txt" with
        // "FILE.TXT" is returned as it is.
        if (at == 0 || is_separator(directory[at - 1]) || is_separator(name.front()))
            return directory;
    }
    if (is_separator(directory.back()))
        return directory + name;
    // One backslash anywhere in the directory selects the backslash as separator: "C:\d" and "f"
    // give "C:\d\f", while "d" and "f" give "d/f".
    const Char sep = directory.find(static_cast<Char>('\\')) != std::basic_string<Char>::npos ? static_cast<Char>('\\')
                                                                                              : static_cast<Char>('/');
    return directory + sep + name;
}

} // namespace

bool equals(const std::string& a, const std::string& b, bool ignoreCase)
{
    // Equal sizes are what allows same_range to read the same number of characters from both.
    return a.size() == b.size() && same_range(a.data(), b.data(), a.size(), ignoreCase);
}

bool equals_loose(const std::string& a, const std::string& b, bool ignoreCase, bool ignoreSpaces,
                  bool ignorePunctuation)
{
    // Characters are removed from copies, so the arguments stay as they were. With all three flags
    // set, "A-b c" equals "abc".
    std::string x(a), y(b);
    if (ignoreSpaces) {
        std::erase_if(x, is_space_char);
        std::erase_if(y, is_space_char);
    }
    if (ignorePunctuation) {
        std::erase_if(x, is_punct_char);
        std::erase_if(y, is_punct_char);
    }
    return equals(x, y, ignoreCase);
}

bool contains(const std::string& text, const std::string& pattern, bool ignoreCase)
{
    if (!ignoreCase)
        return text.find(pattern) != std::string::npos;
    const Folder fold;
    // Upper-cases complete copies of both texts and then searches exactly. An empty pattern is
    // found in any text, in both modes.
    return fold.upper(text).find(fold.upper(pattern)) != std::string::npos;
}

bool contains_any(const std::string& text, const std::vector<std::string>& patterns, bool all, bool ignoreCase)
{
    for (const auto& p : patterns) {
        const bool found = contains(text, p, ignoreCase);
        if (all && !found)
            return false;
        if (!all && found)
            return true;
    }
    // Reached when no pattern settled the answer early. For an empty list that means true with all
    // set and false otherwise.
    return all;
}

bool starts_with(const std::string& text, const std::string& prefix, bool ignoreCase)
{
    return prefix.size() <= text.size() && same_range(text.data(), prefix.data(), prefix.size(), ignoreCase);
}

bool starts_with_any(const std::string& text, const std::vector<std::string>& prefixes, bool ignoreCase)
{
    // An empty list gives false, while an empty prefix in the list matches every text.
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return starts_with(text, p, ignoreCase); });
}

bool ends_with(const std::string& text, const std::string& suffix, bool ignoreCase)
{
    return ends_with_t(text, suffix, ignoreCase);
}

bool ends_with_any(const std::string& text, const std::vector<std::string>& suffixes, bool ignoreCase)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const std::string& s) { return ends_with_t(text, s, ignoreCase); });
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    replace_all_t(text, from, to);
}

void replace_all(std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    replace_all_t(text, from, to);
}

bool replace_suffix(std::string& text, const std::string& suffix, const std::string& replacement)
{
    return replace_suffix_t(text, suffix, replacement);
}

bool replace_suffix(std::u16string& text, const std::u16string& suffix, const std::u16string& replacement)
{
    return replace_suffix_t(text, suffix, replacement);
}

std::string normalize_directory(const std::string& path, bool trailingSlash)
{
    return normalize_directory_t(path, trailingSlash);
}

std::u16string normalize_directory(const std::u16string& path, bool trailingSlash)
{
    return normalize_directory_t(path, trailingSlash);
}

std::string append_path(const std::string& directory, const std::string& name)
{
    return append_path_t(directory, name);
}

std::u16string append_path(const std::u16string& directory, const std::u16string& name)
{
    return append_path_t(directory, name);
}

std::string to_lower(const std::string& text)
{
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::u16string to_lower(const std::u16string& text)
{
    std::u16string out(text);
    for (auto& u : out)
        if (u <= 0xFF)
            u = static_cast<char16_t>(std::tolower(u));
    return out;
}

std::string separate_letters_and_digits(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    // Remembers the class of the previous character; a space goes in only where a letter and a
    // digit touch. "abc12d" becomes "abc 12 d", while "a-1" stays as it is because the hyphen
    // resets the state.
    enum { other, letter, digit } state = other;
    for (char c : text) {
        const unsigned char uc = static_cast<unsigned char>(c);
        if (std::isdigit(uc)) {
            if (state == letter)
                out += ' ';
            state = digit;
        } else if (std::isalpha(uc)) {
            if (state == digit)
                out += ' ';
            state = letter;
        } else {
            state = other;
        }
        out += c;
    }
    return out;
}

bool is_space_char(char c)
{
    // The locale is captured on the first call and kept, so later changes of the global locale
    // have no effect here, unlike in normalize_directory_t. Being static, it also keeps the facet
    // behind ct alive.
    static const std::locale loc;
    static const auto& ct = std::use_facet<std::ctype<char>>(loc);
    return ct.is(std::ctype_base::space | std::ctype_base::blank, c);
}

bool is_punct_char(char c)
{
    // Holds its own locale copy, taken at the first call of this function, which may come at a
    // different time from that of is_space_char.
    static const std::locale loc;
    static const auto& ct = std::use_facet<std::ctype<char>>(loc);
    return ct.is(std::ctype_base::punct, c);
}

} // namespace Hvl
