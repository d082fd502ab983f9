// Comparing, searching and editing standard strings, most with an optional
// case-insensitive mode, and the path helpers of the data-file lookup.
//
// Case-insensitive tests compare character by character after upper-casing
// each one through std::ctype<char> of a copy of the global locale taken at
// each call: in the default "C" locale only the ASCII letters fold. The
// 16-bit twins (std::u16string) fold the units below 0x80 the same way.
#pragma once

#include <string>
#include <vector>

namespace Hvl {

bool equals(const std::string& a, const std::string& b, bool ignoreCase = false);
// On copies: with ignoreSpaces every is_space_char character is removed from
// both, then with ignorePunctuation every is_punct_char one; then equals.
bool equals_loose(const std::string& a, const std::string& b, bool ignoreCase, bool ignoreSpaces,
                  bool ignorePunctuation);
// An empty pattern always occurs.
bool contains(const std::string& text, const std::string& pattern, bool ignoreCase = false);
// all false: some pattern occurs (an empty list gives false); all true: every
// pattern occurs (an empty list gives true).
bool contains_any(const std::string& text, const std::vector<std::string>& patterns, bool all = false,
                  bool ignoreCase = false);
bool starts_with(const std::string& text, const std::string& prefix, bool ignoreCase = false);
bool starts_with_any(const std::string& text, const std::vector<std::string>& prefixes, bool ignoreCase = false);
bool ends_with(const std::string& text, const std::string& suffix, bool ignoreCase = false);
bool ends_with_any(const std::string& text, const std::vector<std::string>& suffixes, bool ignoreCase = false);

// Replaces every occurrence of from by to, left to right; the inserted text
// is not searched again. An empty from changes nothing.
void replace_all(std::string& text, const std::string& from, const std::string& to);
void replace_all(std::u16string& text, const std::u16string& from, const std::u16string& to);

// When text ends with suffix, ignoring case, that end becomes replacement.
bool replace_suffix(std::string& text, const std::string& suffix, const std::string& replacement);
bool replace_suffix(std::u16string& text, const std::u16string& suffix, const std::u16string& replacement);

// Trims white space, turns backslashes into slashes, then adds one trailing
// slash (trailingSlash) or removes one. Blank input gives "".
std::string normalize_directory(const std::string& path, bool trailingSlash);
std::u16string normalize_directory(const std::u16string& path, bool trailingSlash);

// directory + separator + name. A directory whose last path components
// already are name (ignoring case) comes back unchanged; the separator is
// a backslash when the directory holds one, else a slash.
std::string append_path(const std::string& directory, const std::string& name);
std::u16string append_path(const std::u16string& directory, const std::u16string& name);

// Each character through the C library's tolower.
std::string to_lower(const std::string& text);
std::u16string to_lower(const std::u16string& text);

// A blank between a letter and a digit that follow each other directly
// ("AB12cd" gives "AB 12 cd"); any other character stands between them.
std::string separate_letters_and_digits(const std::string& text);

// White space (space or blank class) and punctuation of a copy of the global
// locale, each taken at its first call and kept for the program's life.
bool is_space_char(char c);
bool is_punct_char(char c);

} // namespace Hvl
