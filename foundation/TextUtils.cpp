/*
 * Cuts, searches, compares, pads and converts short texts for the rest of the program. The
 * functions share no state: each works from its arguments and returns a new text or number, or
 * refills a list the caller passes in. Pairs of entry points differ mainly in string type or
 * delimiter test and lead to one common worker, as with the standard-string splitters and the two
 * hex readers. Out-of-range input mostly ends in an empty or zero result instead of an error.
 */
#include "foundation/TextUtils.h"

#include "foundation/NumberText.h"
#include "platform/win32/CodePage.h"

#include <cctype>
#include <cstring>
#include <set>

CString FormatWithParentheses(const CString& text, LPCSTR extra)
{
    if (!extra)
        return text;
    CString out;
    out.Format("%s (%s)", text.GetString(), extra);
    return out;
}

CString GetTextBetween(const CString& text, char opening, char closing)
{
    const int open = text.Find(opening);
    // The search starts at the beginning, not behind the opening character, so "a) (b)" gives an
    // empty text, and so do equal opening and closing characters.
    const int close = text.Find(closing);
    if (open < 0 || close <= open)
        return CString();
    return text.Mid(open + 1, close - open - 1);
}

CString GetField(const CString& text, int index, char delimiter)
{
    if (index < 0)
        return CString();
    int start = 0;
    // Each pass moves start just behind the next delimiter. For "a;b" and index 1, start becomes 2
    // and the missing second delimiter makes the rest, "b", the field.
    for (int i = 0; i < index; ++i) {
        const int next = text.Find(delimiter, start);
        if (next < 0)
            return CString();
        start = next + 1;
    }
    const int end = text.Find(delimiter, start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

int CountChar(const CString& text, char c)
{
    return CountChar(text.str(), c);
}

int CountChar(const std::string& text, char c)
{
    int n = 0;
    for (char x : text)
        n += x == c;
    return n;
}

int SplitString(const CString& text, CStringArray& fields, char delimiter, bool skipEmpty)
{
    fields.RemoveAll();
    if (text.IsEmpty())
        return 0;
    const std::string& s = text.str();
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(delimiter, start);
        const std::string piece = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!skipEmpty || !piece.empty())
            fields.Add(CString(piece));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return static_cast<int>(fields.GetSize());
}

int SplitStringAny(const CString& text, CStringArray& fields, const CString& delimiters, bool keepEmpty, bool trim)
{
    // Cleared before the checks, so that an early return cannot leave old fields behind. Without
    // delimiters there are no fields, not one holding the whole text.
    fields.RemoveAll();
    if (delimiters.IsEmpty())
        return 0;
    CString rest(text);
    if (trim)
        rest.Trim();
    if (rest.IsEmpty())
        return 0;
    // An added delimiter closes the last field, so the loop can cut it like the others: "a,b"
    // becomes "a,b," and ends once nothing follows the delimiter found.
    rest += delimiters[0];
    for (;;) {
        const int at = rest.FindOneOf(delimiters);
        const CString field = rest.Left(at);
        if (keepEmpty || !field.IsEmpty())
            fields.Add(field);
        if (at + 1 >= rest.GetLength())
            break;
        rest = rest.Mid(at + 1);
        if (trim)
            rest.TrimLeft();
    }
    return static_cast<int>(fields.GetSize());
}

namespace {

template <typename IsDelimiter>
std::vector<std::string> SplitStd(const std::string& text, IsDelimiter isDelimiter)
{
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isDelimiter(text[i])) {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The piece behind the last delimiter has no delimiter to end it and is added here, even when
    // empty.
    fields.push_back(text.substr(start));
    return fields;
}

} // namespace

std::vector<std::string> SplitStdString(const std::string& text, char delimiter)
{
    return SplitStd(text, [delimiter](char c) { return c == delimiter; });
}

std::vector<std::string> SplitStdStringAny(const std::string& text, const std::string& delimiters)
{
    return SplitStd(text, [&delimiters](char c) { return delimiters.find(c) != std::string::npos; });
}

bool DetectFieldSeparator(char& separator, const CString& text)
{
    separator = 0;
    if (text.IsEmpty())
        return false;
    const char decimal = GetDecimalSeparator();
    int counts[128] = {};
    bool any = false;
    for (char c : text.str()) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Skipping codes above 127 also keeps the index inside counts.
        if (std::strchr("-+0123456789", c) || c == decimal || u == 0 || u > 127)
            continue;
        ++counts[u];
        any = true;
    }
    if (!any)
        return false;
    // Code 0 is never counted, so the search starts at 1. The strict comparison keeps the lower
    // code on a tie; "1;2;3 4" has two semicolons and one space and gives ';'.
    int best = 1;
    for (int code = 2; code < 128; ++code)
        if (counts[code] > counts[best])
            best = code;
    separator = static_cast<char>(best);
    return true;
}

namespace {

uint32_t HexDigitsToInt(const std::string& text)
{
    uint32_t value = 0;
    for (char c : text) {
        const int code = static_cast<unsigned char>(c);
        // 55 is 'A' - 10, so 'F' (70) gives 15 and "1F" gives 1 * 16 + 15 = 31.
        const uint32_t digit = static_cast<BYTE>(c >= '0' && c <= '9' ? code - '0' : code - 55);
        value = value * 16u + digit;
    }
    return value;
}

} // namespace

uint32_t HexTextToInt(const CString& text)
{
    CString upper(text);
    upper.MakeUpper();
    return HexDigitsToInt(upper.str());
}

// Lower-case digits are not folded here: "ff" gives 47 * 16 + 47 = 799, where HexTextToInt gives
// 255.
uint32_t HexTextToIntUpper(const CString& text)
{
    return HexDigitsToInt(text.str());
}

int CompareNoCaseStd(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // toupper is undefined for negative values, which a signed char above 127 would be; hence
        // the cast.
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int StringCompareNoCase(const CString& a, const CString& b)
{
    return lstrcmpiA(a, b);
}

int FindNoCase(const CString& text, const CString& part)
{
    CString t(text), p(part);
    t.MakeLower();
    p.MakeLower();
    return t.Find(p.GetString());
}

CString FitToWidth(const CString& text, int width, bool cut, bool alignRight)
{
    if (width < 0)
        width = 0;
    if (!cut && text.GetLength() >= width)
        return text;
    // A full width of spaces is added and the surplus cut off, which handles short and long texts
    // alike. With width 5, "abc" aligned right becomes "  abc"; with width 2 and cut it becomes
    // "bc".
    const CString spaces(' ', width);
    if (alignRight) {
        const CString padded = spaces + text;
        return padded.Right(width);
    }
    const CString padded = text + spaces;
    return padded.Left(width);
}

CString TruncateAtWord(const CString& text, int maxLength)
{
    if (maxLength < 0)
        maxLength = 0;
    // One character beyond the limit is kept so that a space right behind the last allowed
    // character counts as a break: "hello world" with 5 gives "hello".
    CString out = text.Left(maxLength + 1);
    while (out.GetLength() > maxLength) {
        const int space = out.ReverseFind(' ');
        // Cutting at a leading space would leave nothing, so the text is then cut hard at
        // maxLength below.
        if (space < 1)
            break;
        out = out.Left(space);
    }
    if (out.GetLength() > maxLength)
        out = out.Left(maxLength);
    return out;
}

std::string ToBinaryString(uint32_t value)
{
    if (value == 0)
        return "0";
    std::string out;
    // The lowest bit comes first, so each digit goes in front of the earlier ones: 5 gives "1",
    // "01", "101".
    for (; value; value >>= 1)
        out.insert(out.begin(), (value & 1) ? '1' : '0');
    return out;
}

CString MakeUniqueName(const CStringArray& names, bool caseSensitive, const CString& baseName)
{
    auto key = [caseSensitive](CString s) {
        if (!caseSensitive)
            s.MakeUpper();
        return s.str();
    };
    std::set<std::string> taken;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        taken.insert(key(names[i]));
    CString candidate = baseName;
    // The number is always put behind baseName, not behind the last candidate: with "A" and "A1"
    // taken the result is "A2".
    for (int n = 1; taken.count(key(candidate)); ++n)
        candidate.Format("%s%d", baseName.GetString(), n);
    return candidate;
}

std::vector<std::string> CStringArrayToVector(const CStringArray& array)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(array.GetSize()));
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        out.push_back(array[i].str());
    return out;
}

void VectorToCStringArray(const std::vector<std::string>& strings, CStringArray& array)
{
    array.RemoveAll();
    for (const auto& s : strings)
        array.Add(CString(s));
}

std::string WildcardToRegex(const std::string& pattern)
{
    // The conditional yields a temporary string in both cases; binding it to the const reference
    // keeps it alive to the end of the function.
    const std::string& source = pattern.empty() ? std::string("*") : pattern;
    // Every character with a meaning in a regular expression is escaped, the
    // braces of a repetition included, so that a file name given from
    // outside can neither change the expression nor make it invalid.
    static const char metacharacters[] = "\\^.$|()[]{}+/";
    std::string out;
    out.reserve(source.size() * 2);
    // "a*.tx?" becomes "a.*\.tx.". A NUL is tested separately because strchr would match it with
    // the terminator of the list.
    for (char c : source) {
        if (c == '?')
            out += '.';
        else if (c == '*')
            out += ".*";
        else if (c != '\0' && std::strchr(metacharacters, c)) {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}
