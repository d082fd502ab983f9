/*
 * Checks CString call by call, mostly at the edges: indexes outside the text, empty and null
 * arguments, and arguments that point into the string being changed. Out-of-range positions are
 * treated differently by group, which callers have to know: GetAt raises, the searches return -1,
 * and the extracting and editing calls clamp. Text is handled as bytes with an explicit length,
 * and case follows code page 1252.
 */
#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(CStringTest, KeepsInteriorNulAndLength)
{
    CString s("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetAt(1), '\0');
    // Text that ended at the first NUL would make these two equal.
    EXPECT_NE(s, CString("a"));
    EXPECT_EQ(s.Find('b'), 2);
    EXPECT_EQ(CString('x', 3), "xxx");
    // A negative repeat count gives an empty string.
    EXPECT_EQ(CString('x', -1), "");
    EXPECT_EQ(CString(static_cast<LPCSTR>(nullptr)), "");
    // The view has no terminator after its third character, so the length has to come from the
    // view.
    EXPECT_EQ(CString(std::string_view("hello").substr(1, 3)), "ell");
}

TEST(CStringTest, GetAtOutsideRaisesInvalidArg)
{
    CString s("ab");
    // Index 2 equals the length, where the terminator stands, and it is refused like the others.
    for (int i : {-1, 2, 100}) {
        try {
            s.GetAt(i);
            ADD_FAILURE() << "no exception at " << i;
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
            e->Delete();
        }
    }
    s.SetAt(1, 'z');
    EXPECT_EQ(s, "az");
}

// One search: the text, the pattern, the start index and the expected index, with -1 for no match.
struct FindCase {
    const char* text;
    const char* sub;
    int start;
    int expected;
};

TEST(CStringTest, FindEdges)
{
    // An empty pattern matches at the start index itself, up to and including the end: 6 works in
    // a text of 6, 7 does not. A negative start finds nothing and is not moved to 0.
    const FindCase cases[] = {
        {"abcabc", "bc", 0, 1},  {"abcabc", "bc", 2, 4},  {"abcabc", "bc", 5, -1},
        {"abcabc", "", 0, 0},    {"abcabc", "", 6, 6},    {"abcabc", "", 7, -1},
        {"abcabc", "abc", -1, -1}, {"", "a", 0, -1},      {"aaa", "aa", 1, 1},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected) << c.text << " / " << c.sub << " @" << c.start;

    CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 5), -1);
    EXPECT_EQ(s.Find('.', -3), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    EXPECT_EQ(CString().ReverseFind('a'), -1);
    // The earliest place in the text wins, not the order of the set: b stands at 2, c at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.FindOneOf(""), -1);
}

TEST(CStringTest, ReplaceCountsNonOverlapping)
{
    CString s("aaaa");
    // The search goes on behind each match, so four letters hold two pairs and not three.
    EXPECT_EQ(s.Replace("aa", "a"), 2);
    EXPECT_EQ(s, "aa");
    CString t("abab");
    // The inserted text is not searched again; otherwise each replacement would supply a new
    // match.
    EXPECT_EQ(t.Replace("ab", "abab"), 2); // replacement contains the pattern
    EXPECT_EQ(t, "abababab");
    CString u("xyz");
    EXPECT_EQ(u.Replace("", "q"), 0);
    // A null replacement deletes the matches, while the empty pattern above matches nothing.
    EXPECT_EQ(u.Replace("y", nullptr), 1);
    EXPECT_EQ(u, "xz");
    // The pattern taken from the text itself.
    CString v("abcabc");
    // The pattern points at the second "abc" inside v, so it must stay readable until the last
    // match has been replaced.
    EXPECT_EQ(v.Replace(v.GetString() + 3, "Z"), 2);
    EXPECT_EQ(v, "ZZ");
    CString w("a-b-c");
    EXPECT_EQ(w.Replace('-', '+'), 2);
    EXPECT_EQ(w, "a+b+c");
    EXPECT_EQ(w.Remove('+'), 2);
    EXPECT_EQ(w, "abc");
}

TEST(CStringTest, TokenizeSkipsEmptyTokensAndEnds)
{
    CString s(",,a,bb;;c,");
    int pos = 0;
    std::vector<std::string> tokens;
    // The loop ends on the position and not on an empty token. The call that returns "c" leaves
    // pos valid, and the next call finds no token and sets it to -1.
    for (CString t = s.Tokenize(",;", pos); pos != -1; t = s.Tokenize(",;", pos))
        tokens.push_back(t.GetString());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "bb", "c"}));

    int p2 = 0;
    CString only(",,,");
    EXPECT_EQ(only.Tokenize(",", p2), "");
    EXPECT_EQ(p2, -1);

    // Without delimiters the rest is one token and the loop ends after it.
    int p3 = 2;
    CString whole("abcdef");
    EXPECT_EQ(whole.Tokenize("", p3), "cdef");
    EXPECT_EQ(whole.Tokenize("", p3), "");
    EXPECT_EQ(p3, -1);

    // A start beyond the end behaves like a finished walk.
    int p4 = 99;
    EXPECT_EQ(whole.Tokenize(",", p4), "");
    EXPECT_EQ(p4, -1);
}

TEST(CStringTest, ExtractionClamps)
{
    CString s("abcdef");
    EXPECT_EQ(s.Mid(4), "ef");
    EXPECT_EQ(s.Mid(6), "");
    EXPECT_EQ(s.Mid(10), "");
    // The start moves up to 0 but the count stays 3, so the result is "abc" and not just "a".
    EXPECT_EQ(s.Mid(-2, 3), "abc");
    EXPECT_EQ(s.Mid(2, 100), "cdef");
    EXPECT_EQ(s.Mid(2, -1), "");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(99), "abcdef");
    // Takes characters from the front while they belong to the set; the unused x does no harm.
    // SpanExcluding stops at the first one that does.
    EXPECT_EQ(s.SpanIncluding("abx"), "ab");
    EXPECT_EQ(s.SpanExcluding("dc"), "ab");
    EXPECT_EQ(s.SpanExcluding(""), "abcdef");
}

TEST(CStringTest, InsertDeleteReturnNewLength)
{
    CString s("abc");
    EXPECT_EQ(s.Insert(1, 'X'), 4);
    EXPECT_EQ(s, "aXbc");
    // An index past the end appends, and a negative one further down inserts at the front.
    EXPECT_EQ(s.Insert(99, "yz"), 6);
    EXPECT_EQ(s, "aXbcyz");
    EXPECT_EQ(s.Insert(-5, "<"), 7);
    EXPECT_EQ(s, "<aXbcyz");
    EXPECT_EQ(s.Delete(1, 2), 5);
    EXPECT_EQ(s, "<bcyz");
    // From index 3 just two characters are left to delete, so 5 becomes 3. A start beyond the end
    // deletes nothing.
    EXPECT_EQ(s.Delete(3, 100), 3);
    EXPECT_EQ(s.Delete(10), 3);
    EXPECT_EQ(s, "<bc");
    EXPECT_EQ(s.MakeReverse(), "cb<");
}

TEST(CStringTest, Trim)
{
    CString s(" \t\r\n x y \v\f");
    // Trimming changes the string it is called on, so each side works on a copy and s stays whole
    // for the last check.
    EXPECT_EQ(CString(s).TrimLeft(), "x y \v\f");
    EXPECT_EQ(CString(s).TrimRight(), " \t\r\n x y");
    EXPECT_EQ(s.Trim(), "x y");
    EXPECT_EQ(CString("--a--").Trim('-'), "a");
    // The argument is a set of characters, not a prefix: "yx" removes the leading "xy" as well.
    EXPECT_EQ(CString("xyaxy").TrimLeft("yx"), "axy");
    EXPECT_EQ(CString("xyaxy").TrimRight("yx"), "xya");
    EXPECT_EQ(CString("   ").Trim(), "");
}

TEST(CStringTest, FormatLongOutputAndCLocale)
{
    CString s;
    // Long enough to outgrow a small fixed buffer: 1 + 5000 + 1 + 2 = 5004 characters.
    std::string big(5000, 'q');
    s.Format("<%s>%d", big.c_str(), 42);
    EXPECT_EQ(s.GetLength(), 5004);
    EXPECT_EQ(s.Right(4), "q>42");
    s.Format("%.2f", 3.14159);
    EXPECT_EQ(s, "3.14");
    s.AppendFormat("|%05d|%s", -7, "z");
    // The width of 5 includes the sign, so three zeros are filled in.
    EXPECT_EQ(s, "3.14|-0007|z");
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringTest, CompareIsUnsignedByteOrder)
{
    EXPECT_LT(CString("a").Compare("b"), 0);
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_LT(CString("ab").Compare("abc"), 0);
    // As a signed char 0xE9 would be -23 and sort before the letters.
    EXPECT_GT(CString("\xE9").Compare("z"), 0); // 0xE9 sorts after ASCII
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("abc") == "abc");
    EXPECT_TRUE(CString("abc") != "abd");
}

TEST(CStringTest, CaseFoldingCoversCp1252Letters)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Most accented pairs lie 0x20 apart, such as E9 and C9, but 9A/8A and FF/9F do not. F7 and D7
    // are 0x20 apart and yet no pair, so one fixed offset cannot do the folding.
    const Case cases[] = {
        {"caf\xE9", "CAF\xC9", 0}, // é / É
        {"\x9A", "\x8A", 0},       // š / Š
        {"\xFF", "\x9F", 0},       // ÿ / Ÿ
        {"ABC", "abd", -1},
        {"\xF7", "\xD7", 1},       // ÷ and × are not a case pair
        {"abc", "ABCD", -1},
    };
    for (const Case& c : cases) {
        int r = CString(c.a).CompareNoCase(c.b);
        // Reduces the result to -1, 0 or 1, since its sign matters here and not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.a << " vs " << c.b;
    }
    CString s("\xE9t\xE9 \x9A");
    EXPECT_EQ(s.MakeUpper(), "\xC9T\xC9 \x8A");
    EXPECT_EQ(s.MakeLower(), "\xE9t\xE9 \x9A");
}

TEST(CStringTest, BufferAccess)
{
    CString s("abc");
    char* p = s.GetBuffer(10);
    std::strcpy(p, "hello");
    // Without an argument the new length is found from the terminator that strcpy wrote.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(s.GetLength(), 5);

    // Cuts the text to its first three characters and keeps them, so changing one letter gives
    // "Hel".
    p = s.GetBufferSetLength(3);
    p[0] = 'H';
    s.ReleaseBuffer();
    EXPECT_EQ(s, "Hel");

    p = s.GetBuffer(4);
    p[0] = 'x';
    p[1] = 'y';
    // The given length cuts off the old third character, which was not overwritten and would
    // otherwise stay in the text.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, "xy");

    // A buffer filled without a terminator keeps the whole buffer.
    p = s.GetBufferSetLength(4);
    std::memcpy(p, "wxyz", 4);
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s, "wxyz");
}

TEST(CStringTest, Concatenation)
{
    CString a("ab");
    a += 'c';
    a += "de";
    a += CString("f");
    EXPECT_EQ(a, "abcdef");
    // Each operand order needs its own operator: a literal or a single character may stand on the
    // left or on the right.
    EXPECT_EQ("<" + a + '>', "<abcdef>");
    EXPECT_EQ('x' + CString("y"), "xy");
    // The source lies inside the buffer being replaced, so its bytes must be taken over before
    // that buffer is changed or released.
    a = a.GetString() + 2; // assigning from the text's own bytes
    EXPECT_EQ(a, "cdef");
}

} // namespace
