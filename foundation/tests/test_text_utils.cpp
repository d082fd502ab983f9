/*
 * Checks the text helpers by example: field access, splitting, separator detection, number texts,
 * comparison, fitting, naming and wildcard translation. Most tests run a table of inputs and
 * expected results through one function and stream the input into the failure message, so a
 * failing row can be told from the others. Output arrays are shared by the rows of a table, and
 * some start with a stale entry, so a function that appends instead of replacing its output fails.
 */
#include "foundation/TextUtils.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <string>
#include <vector>

namespace {

// The split tests read their results through CStringArrayToVector, so a fault there shows up in
// them as well; UniqueNamesAndListConversions checks it on its own.
std::vector<std::string> Fields(const CStringArray& a)
{
    return CStringArrayToVector(a);
}

TEST(TextUtils, FieldsAndSubstrings)
{
    EXPECT_EQ(FormatWithParentheses("Line", "KP"), CString("Line (KP)"));
    EXPECT_EQ(FormatWithParentheses("Line", nullptr), CString("Line"));
    EXPECT_EQ(GetTextBetween("name [x1] rest", '[', ']'), CString("x1"));
    // The closing character must follow the opening one. Here it comes first, so there is no pair
    // and the result is empty, as it is when either one is missing.
    EXPECT_EQ(GetTextBetween("]a[", '[', ']'), CString(""));
    EXPECT_EQ(GetTextBetween("[]", '[', ']'), CString(""));
    EXPECT_EQ(GetTextBetween("no brackets", '[', ']'), CString(""));
    EXPECT_EQ(GetTextBetween("[open", '[', ']'), CString(""));
    // The text has four fields, 0 to 3. Index 2 is an empty field and index 4 lies past the end;
    // both give an empty text, so the result alone cannot tell them apart.
    const char* expected[] = {"a", "b", "", "d", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetField("a;b;;d", i, ';'), CString(expected[i])) << i;
    EXPECT_EQ(GetField("a;b", -1, ';'), CString(""));
    EXPECT_EQ(CountChar(CString("a,b,,c"), ','), 3);
    EXPECT_EQ(CountChar(std::string("\xE9\xE9x"), '\xE9'), 2);
}

TEST(TextUtils, SplitString)
{
    struct Case {
        const char* text;
        bool skipEmpty;
        std::vector<std::string> fields;
    };
    // With empty fields kept, n separators give n + 1 fields, so a lone comma gives two. The empty
    // text is the exception and gives none.
    const Case cases[] = {
        {"a,,b", false, {"a", "", "b"}},
        {"a,,b", true, {"a", "b"}},
        {",a,", false, {"", "a", ""}},
        {",a,", true, {"a"}},
        {"", false, {}},
        {"abc", false, {"abc"}},
        {",", false, {"", ""}},
    };
    CStringArray out;
    out.Add("stale");
    for (const auto& c : cases) {
        EXPECT_EQ(SplitString(c.text, out, ',', c.skipEmpty), static_cast<int>(c.fields.size())) << c.text;
        EXPECT_EQ(Fields(out), c.fields) << c.text;
    }
}

TEST(TextUtils, SplitStringAny)
{
    struct Case {
        const char* text;
        const char* delimiters;
        bool keepEmpty;
        bool trim;
        std::vector<std::string> fields;
    };
    // Trimming drops the blanks before a field and at the end of the text, but not those ahead of
    // a delimiter: " a , b " gives "a " and "b". A text of blanks trims to nothing and gives no
    // fields, even with keepEmpty set.
    const Case cases[] = {
        {" a , b ", ",", true, true, {"a ", "b"}},
        {" a , b ", ",", true, false, {" a ", " b "}},
        {"a;,b", ",;", true, false, {"a", "", "b"}},
        {"a;,b", ",;", false, false, {"a", "b"}},
        {"a,", ",", true, false, {"a", ""}},
        {"a,", ",", false, false, {"a"}},
        {"   ", ",", true, true, {}},
        {"", ",", true, false, {}},
    };
    CStringArray out;
    for (const auto& c : cases) {
        EXPECT_EQ(SplitStringAny(c.text, out, c.delimiters, c.keepEmpty, c.trim), static_cast<int>(c.fields.size()))
            << c.text;
        EXPECT_EQ(Fields(out), c.fields) << "[" << c.text << "]";
    }
}

TEST(TextUtils, SplitStdString)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitStdString("a,", ','), (V{"a", ""}));
    EXPECT_EQ(SplitStdString(",", ','), (V{"", ""}));
    EXPECT_EQ(SplitStdString("", ','), V{});
    EXPECT_EQ(SplitStdString("a,b,,c", ','), (V{"a", "b", "", "c"}));
    EXPECT_EQ(SplitStdStringAny("a;b,c", ",;"), (V{"a", "b", "c"}));
    // Without delimiters nothing can split the text, so it comes back whole as one field.
    EXPECT_EQ(SplitStdStringAny("abc", ""), (V{"abc"}));
}

TEST(TextUtils, DetectFieldSeparator)
{
    struct Case {
        const char* text;
        bool found;
        char separator;
    };
    // Characters that belong to a number do not compete. In "1.5;2.3;4" the point occurs as often
    // as the semicolon and has the lower code, yet the semicolon is chosen.
    const Case cases[] = {
        {"1.5;2.3;4", true, ';'},
        {"1.5 2.3", true, ' '},
        {"1,2\t3\t4,5", true, '\t'},  // tab (9) and comma (44) twice each: the lower code
        {"-1.5+2", false, 0},
        {"", false, 0},
        {"12\xE9" "3", false, 0},     // codes above 127 are not counted
    };
    for (const auto& c : cases) {
        // Starts as 'x' so that the rows without a separator prove that the output is set to 0 and
        // not left alone.
        char separator = 'x';
        EXPECT_EQ(DetectFieldSeparator(separator, c.text), c.found) << c.text;
        EXPECT_EQ(separator, c.separator) << c.text;
    }
}

TEST(TextUtils, HexAndBinaryTexts)
{
    EXPECT_EQ(HexTextToInt("1f"), 31u);
    EXPECT_EQ(HexTextToInt("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(HexTextToInt("100000000"), 0u); // modulo 2^32
    EXPECT_EQ(HexTextToInt(""), 0u);
    EXPECT_EQ(HexTextToIntUpper("1F"), 31u);
    // 'A' - 55 is 10, the rule for upper-case digits. For 'f', code 102, it gives 47, so the sum
    // is 16 + 47 = 63.
    EXPECT_EQ(HexTextToIntUpper("1f"), 16u + static_cast<BYTE>('f' - 55)); // lower case is not a digit here
    EXPECT_EQ(HexTextToInt("G"), 16u);                                     // nothing is validated
    EXPECT_EQ(ToBinaryString(5), "101");
    EXPECT_EQ(ToBinaryString(0), "0");
    EXPECT_EQ(ToBinaryString(0x80000000u), "1" + std::string(31, '0'));
}

TEST(TextUtils, CaseInsensitiveComparisonAndSearch)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"abc", "ABC", 0}, {"abc", "abd", -1}, {"abd", "ABC", 1}, {"ab", "abc", -1}, {"abc", "AB", 1}, {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareNoCaseStd(c.a, c.b), c.result) << c.a << " " << c.b;
        // Only the sign of this result is compared, while CompareNoCaseStd must return exactly -1,
        // 0 or 1.
        const int platform = StringCompareNoCase(c.a, c.b);
        EXPECT_EQ((platform > 0) - (platform < 0), c.result) << c.a << " " << c.b;
    }
    EXPECT_EQ(StringCompareNoCase("\xC9t\xE9", "\xE9T\xC9"), 0); // cp1252 letters fold
    EXPECT_EQ(FindNoCase("Grid NTv2.GSB", "ntv2"), 5);
    EXPECT_EQ(FindNoCase("Grid", "x"), -1);
}

TEST(TextUtils, WidthAndTruncation)
{
    // The third argument allows cutting, the fourth aligns to the right. Right alignment pads on
    // the left and, when cutting, keeps the end of the text.
    EXPECT_EQ(FitToWidth("abc", 5, false, false), CString("abc  "));
    EXPECT_EQ(FitToWidth("abc", 5, false, true), CString("  abc"));
    EXPECT_EQ(FitToWidth("abc", 2, false, false), CString("abc"));
    EXPECT_EQ(FitToWidth("abc", 2, true, false), CString("ab"));
    EXPECT_EQ(FitToWidth("abc", 2, true, true), CString("bc"));
    EXPECT_EQ(FitToWidth("abc", 3, true, true), CString("abc"));

    EXPECT_EQ(TruncateAtWord("hello world foo", 11), CString("hello world"));
    // The limit of 7 falls inside "world", so the cut moves back to the space at 5. Without a
    // usable space the text is cut at the limit itself.
    EXPECT_EQ(TruncateAtWord("hello world", 7), CString("hello"));
    EXPECT_EQ(TruncateAtWord("abcdefgh", 4), CString("abcd"));
    EXPECT_EQ(TruncateAtWord("short", 10), CString("short"));
    EXPECT_EQ(TruncateAtWord(" abcdef", 3), CString(" ab")); // a space at 0 does not count
}

TEST(TextUtils, UniqueNamesAndListConversions)
{
    CStringArray names;
    names.Add("Line");
    names.Add("LINE1");
    // Ignoring case, "line" meets "Line" and "line1" meets "LINE1", so 2 is the first free number.
    // With case respected, "line" is free as it stands.
    EXPECT_EQ(MakeUniqueName(names, false, "line"), CString("line2"));
    EXPECT_EQ(MakeUniqueName(names, true, "line"), CString("line"));
    EXPECT_EQ(MakeUniqueName(names, true, "Line"), CString("Line1"));
    EXPECT_EQ(MakeUniqueName(CStringArray(), false, ""), CString(""));

    CStringArray array;
    array.Add("stale");
    VectorToCStringArray({"a", "", "c"}, array);
    EXPECT_EQ(CStringArrayToVector(array), (std::vector<std::string>{"a", "", "c"}));
}

TEST(TextUtils, WildcardToRegex)
{
    // An empty wildcard stands for every name, not for the empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"*.txt", ".*\\.txt"}, {"a?b", "a.b"}, {"", ".*"}, {"(x)", "\\(x\\)"},
        {"[ab]\\c", "\\[ab\\]\\\\c"}, {"a+b$^|/", "a\\+b\\$\\^\\|\\/"},
        // Braces are escaped: left as they stand, a name from outside would
        // become a repetition ("a{2}" matching "aa") or an invalid expression.
        {"a{2}", "a\\{2\\}"}, {"x{", "x\\{"},
    };
    for (const auto& [wildcard, regex] : cases)
        EXPECT_EQ(WildcardToRegex(wildcard), regex) << wildcard;

    struct Match {
        const char* wildcard;
        const char* name;
        bool matches;
    };
    const Match matches[] = {
        {"a{2}.txt", "a{2}.txt", true}, {"a{2}.txt", "aa.txt", false}, {"x{", "x{", true},
        {"f[1].*", "f[1].dat", true},   {"f[1].*", "f1.dat", false},   {"*.g?b", "grid.gsb", true},
        {"*.g?b", "grid.gb", false},    {"}{,}", "}{,}", true},        {"a\\*", "a\\xyz", true},
    };
    for (const auto& m : matches) {
        // The expression is valid for every input and matches names literally.
        const boost::regex re(WildcardToRegex(m.wildcard), boost::regex::perl);
        // regex_match has to cover the whole name, so the expressions need no anchors.
        EXPECT_EQ(boost::regex_match(std::string(m.name), re), m.matches) << m.wildcard << " " << m.name;
    }
}

} // namespace
