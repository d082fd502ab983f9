// General text helpers of the MFC-style code: fields and substrings,
// splitting, character counts, case-insensitive comparison and search,
// padding and word-wise truncation, hex and binary digit texts, unique
// names, string-list conversions and file wildcards as regular expressions.
//
// CString texts are 8-bit ANSI (cp1252); standard strings are 8-bit too.
// Nothing here throws on text input. The help-file lookup, which needs the
// file system and the UI language, is in infrastructure/TextUtils.h.
#pragma once

#include "platform/mfc/Afx.h"
#include "platform/ui/Fonts.h"

#include <cstdint>
#include <string>
#include <vector>

// "%s (%s)" of both, or text alone when extra is null.
CString FormatWithParentheses(const CString& text, LPCSTR extra);
// The text between the first opening and the first closing character; empty
// when either is absent or the closing one does not stand behind the opening one.
CString GetTextBetween(const CString& text, char opening, char closing);
// The field with the 0-based index between delimiters; empty when the text
// has fewer fields.
CString GetField(const CString& text, int index, char delimiter);
int CountChar(const CString& text, char c);
int CountChar(const std::string& text, char c);

// Fields between delimiters, empty ones included ("a,,b" gives three) unless
// skipEmpty. The list is emptied first; an empty text gives 0 fields.
int SplitString(const CString& text, CStringArray& fields, char delimiter, bool skipEmpty);
// Fields between any of the delimiter characters (at least one). With trim
// the text loses white space at both ends and each field its leading white
// space; keepEmpty keeps empty fields.
int SplitStringAny(const CString& text, CStringArray& fields, const CString& delimiters, bool keepEmpty, bool trim);
// Every piece between delimiters, the one behind the last delimiter always
// ("a," gives "a" and ""); an empty text gives none.
std::vector<std::string> SplitStdString(const std::string& text, char delimiter);
std::vector<std::string> SplitStdStringAny(const std::string& text, const std::string& delimiters);

// The most frequent character (codes 1-127, the lowest on a tie) of a line
// of numbers, leaving out digits, signs and the locale's decimal separator.
// separator is 0 and the result false when nothing is left.
bool DetectFieldSeparator(char& separator, const CString& text);

// Hex digits without validation: each character adds (c - '0') for a digit,
// else (c - 55), modulo 256, the value kept modulo 2^32. HexTextToInt
// upper-cases first; HexTextToIntUpper expects upper-case digits.
uint32_t HexTextToInt(const CString& text);
uint32_t HexTextToIntUpper(const CString& text);

// -1, 0 or 1; the characters are compared upper-cased, a shorter string that
// is a prefix of the other is the smaller.
int CompareNoCaseStd(const std::string& a, const std::string& b);
// The platform's case-insensitive order (cp1252 letters folded).
int StringCompareNoCase(const CString& a, const CString& b);
// The position of part in text ignoring case, -1 when absent.
int FindNoCase(const CString& text, const CString& part);

// Without cut a text at least width long comes back unchanged. Otherwise
// padded with spaces to width; a longer text loses its end (left-aligned)
// or its beginning (right-aligned).
CString FitToWidth(const CString& text, int width, bool cut, bool alignRight);
// At most maxLength characters, cut before a space where one allows it.
CString TruncateAtWord(const CString& text, int maxLength);
// Binary digits from the highest set bit; "0" for 0.
std::string ToBinaryString(uint32_t value);
// baseName, else baseName followed by 1, 2, 3 ... : the first not among names.
CString MakeUniqueName(const CStringArray& names, bool caseSensitive, const CString& baseName);

std::vector<std::string> CStringArrayToVector(const CStringArray& array);
void VectorToCStringArray(const std::vector<std::string>& strings, CStringArray& array);

// A file wildcard as a regular expression ("*" any run, "?" one character);
// every other character matches itself. An empty pattern is "*". No anchors.
std::string WildcardToRegex(const std::string& pattern);

// The text of the string resource id; empty when the table has none.
CString LoadResourceString(UINT id);

// The names the font enumeration callbacks collect: a name is added when
// the mask holds every bit of its font type (RASTER_FONTTYPE 1,
// DEVICE_FONTTYPE 2, TRUETYPE_FONTTYPE 4).
struct FontNameList {
    CStringArray names;
    uint32_t fontTypes = 0;
};
// Callbacks of EnumFontFamiliesExA (platform/ui/Fonts.h) with a FontNameList
// as the user value: the face name, or the full name, of each font whose type
// is in the mask. Both always ask for more.
int CALLBACK CollectFontFaceName(const LOGFONTA* logFont, const TEXTMETRICA* metric, DWORD fontType, LPARAM lParam);
int CALLBACK CollectFontFullName(const LOGFONTA* logFont, const TEXTMETRICA* metric, DWORD fontType, LPARAM lParam);
