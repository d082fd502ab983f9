/*
 * Checks helpers that compare, search, replace and normalize text, and that join paths. The tests
 * share no state; several run a table of inputs through one function and print the failing input.
 * Case is ignored only where a call asks for it or, for suffixes and paths, as part of the
 * helper's own rule, and folding covers ASCII letters only. Some helpers are also called with
 * UTF-16 text to hold both forms to the same result.
 */
#include "foundation/string_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each table row is compared twice, with and without regard to case. An empty search text is
// contained in, and starts and ends, the texts tried here. A search text longer than the text
// itself must give false: "sb" cannot end with ".gsb".
TEST(StringUtils, ComparisonsWithAndWithoutCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool exact;
        bool noCase;
    };
    const Case equalsCases[] = {
        {"abc", "abc", true, true}, {"abc", "ABC", false, true}, {"abc", "abcd", false, false},
        {"", "", true, true},       {"a1-", "A1-", false, true}, {"\xE9", "\xC9", false, false}, // C locale: ASCII only
    };
    for (const auto& c : equalsCases) {
        EXPECT_EQ(Hvl::equals(c.a, c.b), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(Hvl::equals(c.a, c.b, true), c.noCase) << c.a << " " << c.b;
    }
    EXPECT_TRUE(Hvl::contains("Hello World", "o W"));
    EXPECT_FALSE(Hvl::contains("Hello World", "o w"));
    EXPECT_TRUE(Hvl::contains("Hello World", "o w", true));
    EXPECT_TRUE(Hvl::contains("", ""));
    EXPECT_FALSE(Hvl::contains("ab", "abc", true));
    EXPECT_TRUE(Hvl::starts_with("WGS 84", "wgs", true));
    EXPECT_FALSE(Hvl::starts_with("WGS 84", "wgs"));
    EXPECT_FALSE(Hvl::starts_with("WG", "WGS"));
    EXPECT_TRUE(Hvl::starts_with("x", ""));
    EXPECT_TRUE(Hvl::ends_with("grid.GSB", ".gsb", true));
    EXPECT_FALSE(Hvl::ends_with("grid.GSB", ".gsb"));
    EXPECT_FALSE(Hvl::ends_with("sb", ".gsb", true));
    EXPECT_TRUE(Hvl::ends_with("x", ""));
}

// The third argument of contains_any chooses between one match being enough (false) and all
// entries being required (true). An empty list follows the usual logic: "any" is false and "all"
// is true. Case is the fourth argument there, but the third in starts_with_any and ends_with_any,
// so the flags are easy to mix up.
TEST(StringUtils, AnyOfLists)
{
    const std::vector<std::string> none;
    EXPECT_FALSE(Hvl::contains_any("text", none, false));
    EXPECT_TRUE(Hvl::contains_any("text", none, true));
    EXPECT_TRUE(Hvl::contains_any("ETRS89 / UTM", {"utm", "xyz"}, false, true));
    EXPECT_FALSE(Hvl::contains_any("ETRS89 / UTM", {"utm", "xyz"}, true, true));
    EXPECT_TRUE(Hvl::contains_any("ETRS89 / UTM", {"utm", "ETRS"}, true, true));
    EXPECT_FALSE(Hvl::contains_any("ETRS89 / UTM", {"utm"}, false, false));
    EXPECT_FALSE(Hvl::starts_with_any("abc", none));
    EXPECT_TRUE(Hvl::starts_with_any("abc", {"x", "AB"}, true));
    EXPECT_FALSE(Hvl::starts_with_any("abc", {"x", "AB"}, false));
    EXPECT_FALSE(Hvl::ends_with_any("abc", none));
    EXPECT_TRUE(Hvl::ends_with_any("file.GTX", {".gsb", ".gtx"}, true));
    EXPECT_FALSE(Hvl::ends_with_any("file.GTX", {".gsb", ".gtx"}, false));
}

TEST(StringUtils, LooseEquality)
{
    // The flags are, in order, ignore case, skip white space and skip punctuation. Without its
    // dots "N.A.D. 83" becomes "NAD 83", without the blank "NAD83", and without regard to case it
    // equals "nad83". The next three calls turn off one flag each, and that alone breaks the
    // match.
    EXPECT_TRUE(Hvl::equals_loose("N.A.D. 83", "nad83", true, true, true));
    EXPECT_FALSE(Hvl::equals_loose("N.A.D. 83", "nad83", false, true, true));
    EXPECT_FALSE(Hvl::equals_loose("N.A.D. 83", "NAD83", true, false, true)); // the blank stays
    EXPECT_FALSE(Hvl::equals_loose("N.A.D. 83", "NAD83", true, true, false)); // the dots stay
    EXPECT_TRUE(Hvl::equals_loose("a\tb\r\n", "ab", false, true, false));
    EXPECT_TRUE(Hvl::is_space_char('\v'));
    EXPECT_TRUE(Hvl::is_space_char('\f'));
    EXPECT_FALSE(Hvl::is_space_char('_'));
    EXPECT_TRUE(Hvl::is_punct_char('_'));
    EXPECT_TRUE(Hvl::is_punct_char('~'));
    EXPECT_FALSE(Hvl::is_punct_char('a'));
    EXPECT_FALSE(Hvl::is_punct_char(' '));
}

TEST(StringUtils, ReplaceAllAndSuffix)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    // Matches are taken from left to right without overlap, and the search goes on behind the
    // inserted text: "aaaa" with "aa" to "a" has two matches and gives "aa", not "a". An empty
    // search text changes nothing; it would otherwise match at every position.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, // the inserted text is not searched again
        {"aaa", "", "x", "aaa"},
        {"a.b.c", ".", "", "abc"},
        {"abab", "ab", "ba", "baba"},
        {"aaaa", "aa", "a", "aa"},
        {"xyz", "q", "r", "xyz"},
    };
    for (const auto& c : cases) {
        std::string s = c.text;
        Hvl::replace_all(s, c.from, c.to);
        EXPECT_EQ(s, c.result) << c.text;
    }
    std::u16string w = u"aaa";
    Hvl::replace_all(w, u"a", u"aa");
    EXPECT_EQ(w, u"aaaaaa");

    std::string name = "data.TXT";
    // The old suffix is found regardless of case, and the new one is written exactly as given. The
    // return value tells whether anything was replaced; on false the text stays untouched.
    EXPECT_TRUE(Hvl::replace_suffix(name, ".txt", ".csv"));
    EXPECT_EQ(name, "data.csv");
    EXPECT_FALSE(Hvl::replace_suffix(name, ".txt", ".dat"));
    EXPECT_EQ(name, "data.csv");
    std::u16string wname = u"grid.GSB";
    EXPECT_TRUE(Hvl::replace_suffix(wname, u".gsb", u".gtx"));
    EXPECT_EQ(wname, u"grid.gtx");
}

TEST(StringUtils, NormalizeDirectory)
{
    EXPECT_EQ(Hvl::normalize_directory("  C:\\data\\ ", false), "C:/data");
    EXPECT_EQ(Hvl::normalize_directory("  C:\\data\\ ", true), "C:/data/");
    EXPECT_EQ(Hvl::normalize_directory("\t /srv/x\n", true), "/srv/x/");
    EXPECT_EQ(Hvl::normalize_directory("/srv//", false), "/srv/"); // one slash only
    EXPECT_EQ(Hvl::normalize_directory("   ", true), "");
    EXPECT_EQ(Hvl::normalize_directory(u" a\\b\\ ", false), u"a/b");
    EXPECT_EQ(Hvl::normalize_directory(u"\u3000a", true), u"\u3000a/"); // only ASCII white space trims
}

TEST(StringUtils, AppendPath)
{
    struct Case {
        const char* directory;
        const char* name;
        const char* result;
    };
    // The separator follows the directory: a backslash if it contains one, even when mixed as in
    // "C:\\a/b", otherwise a slash, and none if the directory is empty or already ends in either.
    // If the directory already ends with the name, ignoring case, it is returned unchanged, but
    // only when a separator stands before the match: in "/d/xfile.txt" an x stands there, so the
    // name is appended.
    const Case cases[] = {
        {"C:\\data", "file.txt", "C:\\data\\file.txt"},
        {"/data", "file.txt", "/data/file.txt"},
        {"/data/file.txt", "FILE.TXT", "/data/file.txt"},
        {"/data/", "file.txt", "/data/file.txt"},
        {"C:\\data/", "file.txt", "C:\\data/file.txt"},
        {"C:\\a/b", "file.txt", "C:\\a/b\\file.txt"},
        {"", "file.txt", "file.txt"},
        {"/d/sub/file.txt", "sub/file.txt", "/d/sub/file.txt"},
        // A directory whose text merely ends with the name is not the file
        // itself.
        {"/d/xfile.txt", "file.txt", "/d/xfile.txt/file.txt"},
        {"C:\\geoid", "id", "C:\\geoid\\id"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hvl::append_path(c.directory, c.name), c.result) << c.directory << " + " << c.name;
    EXPECT_EQ(Hvl::append_path(u"/d/xfile.txt", u"file.txt"), u"/d/xfile.txt/file.txt");
    EXPECT_EQ(Hvl::append_path(u"C:\\data", u"f"), u"C:\\data\\f");
    EXPECT_EQ(Hvl::append_path(u"/x/F", u"f"), u"/x/F");
}

TEST(StringUtils, LowerCaseAndLetterDigitRuns)
{
    EXPECT_EQ(Hvl::to_lower("ABC def 12\xC9"), "abc def 12\xC9");
    // The accented letter and the Greek capital stay as they are; only A to Z are lowered.
    EXPECT_EQ(Hvl::to_lower(u"ABC\u00C9\u0391"), u"abc\u00C9\u0391");
    // A blank goes in wherever a letter and a digit touch, in either order: "1a2b" has three such
    // places and gets three blanks. In "A-1" and "a 1" another character already lies between
    // them, so nothing is added.
    const std::pair<const char*, const char*> cases[] = {
        {"AB12cd", "AB 12 cd"}, {"A-1", "A-1"}, {"UTM32N", "UTM 32 N"}, {"", ""}, {"1a2b", "1 a 2 b"}, {"a 1", "a 1"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Hvl::separate_letters_and_digits(in), out) << in;
}

} // namespace
