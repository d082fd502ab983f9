/*
 * Checks how WKT text is cut into tokens, both by a lexer stepped by hand and by a tokenizer that
 * takes a whole text and a filter of the kinds to drop. Most tests flatten the resulting tokens
 * into one line of text and kind, then read status, keyword count and depth from the tokenizer,
 * which holds them for its latest text. A token names its source string by pointer, start and
 * length, so the source has to outlive the tokens read from it.
 */
#include "geo2/wkt/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Hvl::geo2::wkt;

namespace {

// Tokens as "text:kind" joined by blanks; the quote bytes print as Q.
std::string describe(const std::vector<token>& tokens)
{
    std::string out;
    for (const token& t : tokens) {
        // Each token adds at least a colon and its kind, so out is empty only before the first
        // one. A token with empty text still shows, as ":7".
        if (!out.empty())
            out += ' ';
        std::string text = token_text(t);
        for (char& c : text)
            if (c == '"')
                c = 'Q';
        out += text + ":" + std::to_string(t.kind);
    }
    return out;
}

struct lexer_case {
    const char* legend;
    std::string input;
    std::string tokens; // with the filter that drops white space only
    // In this table 1 means a bracket left open, 2 a surplus closing bracket, 3 an opening bracket
    // without a keyword and 5 a missing comma. Tokens are still delivered beside a non-zero
    // status.
    int32_t status;
    // Counts words directly before an opening bracket, blanks between them allowed. "A(B(1),2)"
    // gives 2.
    int32_t keywords;
    // The deepest level reached, not the level at the end: "A[1]]" closes once too often and still
    // gives 1.
    int32_t depth;
};

// The kind of a number depends on its whole run. "1+2" splits into 1 and +2, but the minus at the
// fifth byte of "-123-4" turns all six bytes into one token of kind 12, as in a date.
const lexer_case lexer_cases[] = {
    {"a unit", "UNIT[\"metre\",1]", "UNIT:1 [:2 Q:5 metre:7 Q:6 ,:4 1:8 ]:3", 0, 1, 1},
    {"empty string", "NAME[\"\"]", "NAME:1 [:2 Q:5 :7 Q:6 ]:3", 0, 1, 1},
    {"doubled quote inside", "N[\"a\"\"b\"]", "N:1 [:2 Q:5 aQQb:7 Q:6 ]:3", 0, 1, 1},
    {"doubled quote at the start", "N[\"\"\"x\"]", "N:1 [:2 Q:5 QQx:7 Q:6 ]:3", 0, 1, 1},
    {"integer", "6378137", "6378137:8", 0, 0, 0},
    {"fraction", "298.257223563", "298.257223563:9", 0, 0, 0},
    {"exponent", "1e-06", "1e-06:10", 0, 0, 0},
    {"long exponent", "4.8481368110953594e-09", "4.8481368110953594e-09:10", 0, 0, 0},
    {"negative fraction", "-0.5", "-0.5:9", 0, 0, 0},
    {"plus sign", "+12", "+12:8", 0, 0, 0},
    {"leading point", ".5", ".:13 5:8", 0, 0, 0},
    {"sum", "1+2", "1:8 +2:8", 0, 0, 0},
    {"date and time", "2020-01-01T00:00:00Z", "2020-01-01T00:00:00Z:12", 0, 0, 0},
    {"fifth byte minus", "-123-4", "-123-4:12", 0, 0, 0},
    {"number then word", "12abc", "12:8 abc:11", 0, 0, 0},
    {"word starting with e", "e5", "e5:11", 0, 0, 0},
    {"keyword before blank and bracket", "PROJCS [\"x\"]", "PROJCS:1 [:2 Q:5 x:7 Q:6 ]:3", 0, 1, 1},
    {"bracket first", "[1]", "[:2 1:8 ]:3", 3, 0, 1},
    {"surplus close", "A[1]]", "A:1 [:2 1:8 ]:3 ]:3", 2, 1, 1},
    {"unclosed", "A[1", "A:1 [:2 1:8", 1, 1, 1},
    {"parentheses", "A(B(1),2)", "A:1 (:2 B:1 (:2 1:8 ):3 ,:4 2:8 ):3", 0, 2, 2},
    {"degree sign outside quotes", "1\xC2\xB0", "1:8 \xC2\xB0:13", 0, 0, 0},
    {"degree sign inside quotes", "U[\"\xC2\xB0\"]", "U:1 [:2 Q:5 \xC2\xB0:7 Q:6 ]:3", 0, 1, 1},
    {"text ends after an opening quote", "A[1]\"", "A:1 [:2 1:8 ]:3 Q:5 :7", 0, 1, 1},
    {"text ends after quote and quote", "A[1]\"\"", "A:1 [:2 1:8 ]:3 Q:5 Q:7", 0, 1, 1},
    {"unterminated string", "A[\"abc", "A:1 [:2 Q:5 abc:7", 1, 1, 1},
    {"byte-order mark before line feed", "\xEF\xBB\xBF\nA[1]", "A:1 [:2 1:8 ]:3", 0, 1, 1},
    {"byte-order mark before a letter", "\xEF\xBB\xBF" "A[1]", "\xEF\xBB\xBF:13 A:1 [:2 1:8 ]:3", 0, 1, 1},
    {"lone minus", "-x", "-:8 x:11", 0, 0, 0},
    {"two minus signs", "--5", "-:8 -5:8", 0, 0, 0},
    {"the last error wins", "]A[[1]]", "]:3 A:1 [:2 [:2 1:8 ]:3 ]:3", 3, 1, 2},
    {"empty text", "", "", 0, 0, 0},
    // Inside brackets a comma stands between two elements; top-level
    // nodes stand side by side.
    {"values without a comma", "UNIT[\"metre\" 1]", "UNIT:1 [:2 Q:5 metre:7 Q:6 1:8 ]:3", 5, 1, 1},
    {"nodes without a comma", "A[B[1]C[2]]", "A:1 [:2 B:1 [:2 1:8 ]:3 C:1 [:2 2:8 ]:3 ]:3", 5, 3, 2},
    {"a value after a node without a comma", "A[B[1] 2]", "A:1 [:2 B:1 [:2 1:8 ]:3 2:8 ]:3", 5, 2, 2},
    {"number then word inside brackets", "A[12abc]", "A:1 [:2 12:8 abc:11 ]:3", 5, 1, 1},
    {"a sign before a word", "A[-inf]", "A:1 [:2 -:8 inf:11 ]:3", 0, 1, 1},
    {"top-level nodes without a comma", "A[1] B[2]", "A:1 [:2 1:8 ]:3 B:1 [:2 2:8 ]:3", 0, 2, 1},
};

TEST(WktLexer, TableOfInputs)
{
    for (const auto& c : lexer_cases) {
        tokenizer t;
        const auto tokens = t.tokenize(c.input, whitespace_filter());
        EXPECT_EQ(describe(tokens), c.tokens) << c.legend;
        EXPECT_EQ(t.status(), c.status) << c.legend;
        EXPECT_EQ(t.keyword_count(), c.keywords) << c.legend;
        EXPECT_EQ(t.max_depth(), c.depth) << c.legend;
    }
}

// A word becomes a keyword only through the tokenizer: here UNIT keeps the identifier kind
// although a bracket follows it at once.
TEST(WktLexer, LexerAloneLeavesIdentifiersUnmarked)
{
    const std::string text = "UNIT[";
    wkt_tokenizer lexer(&text);
    // True means that a token has begun and scan() must finish it before current() is read. False
    // is no end of text here, since the bracket needs no scan.
    ASSERT_TRUE(lexer.next_token());
    lexer.scan();
    EXPECT_EQ(token_text(lexer.current()), "UNIT");
    EXPECT_EQ(lexer.current().kind, kind_identifier);
    EXPECT_FALSE(lexer.next_token()); // the bracket is complete at once
    EXPECT_EQ(lexer.current().kind, kind_open);
}

TEST(WktLexer, FiltersOfTheTrees)
{
    // The blank within "a b" belongs to the string token and survives each filter, while the one
    // before the bracket is dropped as kind 0.
    const std::string text = "PROJCS [\"a b\", UNIT[\"m\",1]]";
    struct {
        token_filter filter;
        std::string tokens;
    } cases[] = {
        {read_only_tree_filter(), "PROJCS:1 a b:7 UNIT:1 m:7 1:8 ]:3 ]:3"},
        {mutable_tree_filter(), "PROJCS:1 [:2 a b:7 UNIT:1 [:2 m:7 1:8 ]:3 ]:3"},
        {token_filter{0, 13, 99, -1}, "PROJCS:1 [:2 Q:5 a b:7 Q:6 ,:4 UNIT:1 [:2 Q:5 m:7 Q:6 ,:4 1:8 ]:3 ]:3"},
    };
    for (const auto& c : cases) {
        tokenizer t;
        EXPECT_EQ(describe(t.tokenize(text, c.filter)), c.tokens);
        EXPECT_EQ(t.status(), 0);
        // The count is the same under each filter, and PROJCS keeps kind 1 even where its opening
        // bracket is dropped.
        EXPECT_EQ(t.keyword_count(), 2);
    }
    // Other runs are never dropped.
    tokenizer t;
    EXPECT_EQ(describe(t.tokenize("A[.]", token_filter{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})), ".:13");
}

TEST(WktLexer, SecondEntryGivesTheDepth)
{
    tokenizer t;
    int32_t depth = -1;
    // The third argument receives the deepest level: A is at 1, B at 2, C at 3, and the later D at
    // 1 does not lower it.
    t.tokenize("A[B[C[1]]],D[2]", whitespace_filter(), depth);
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(t.keyword_count(), 4);
}

TEST(WktLexer, TokensEqualWithAndWithoutSharedSource)
{
    const std::string a = "AB AB";
    const std::string b = "xAB";
    const token first{&a, 0, 2, kind_identifier};
    const token second{&a, 3, 2, kind_identifier};
    const token other{&b, 1, 2, kind_identifier};
    EXPECT_FALSE(tokens_equal(first, second)); // same source: places differ
    EXPECT_TRUE(tokens_equal(first, first));
    EXPECT_TRUE(tokens_equal(first, other)); // different sources: texts and kinds
    EXPECT_FALSE(tokens_equal(first, token{&b, 1, 2, kind_keyword}));
    // Without a source a token counts as empty text, so its start and length have no say.
    EXPECT_TRUE(tokens_equal(token{}, token{nullptr, 5, 3, kind_other}));
    EXPECT_TRUE(tokens_equal(token{}, token{&b, 0, 0, kind_other}));
    EXPECT_EQ(token_text(token{nullptr, 0, 4, kind_other}), "");
}

// The lexer stops at the first bracket beyond the limit: the tokens end
// there and the status says why.
TEST(WktLexer, DeepNestingStopsTheLexerAtTheLimit)
{
    const std::string text = std::string(100000, '[') + std::string(100000, ']');
    tokenizer t;
    const auto tokens = t.tokenize(text, whitespace_filter());
    // The bracket that crosses the limit yields no token, yet it is counted in the depth, hence
    // the limit plus one below.
    EXPECT_EQ(tokens.size(), size_t(max_nesting_depth));
    EXPECT_EQ(t.max_depth(), max_nesting_depth + 1);
    EXPECT_EQ(t.status(), status_too_deep);
    // At the limit the whole text is read.
    const std::string deepest = std::string(size_t(max_nesting_depth), '[') + std::string(size_t(max_nesting_depth), ']');
    // The same tokenizer is used again, so this call must replace the depth and status left by the
    // one before.
    EXPECT_EQ(t.tokenize(deepest, whitespace_filter()).size(), 2u * max_nesting_depth);
    EXPECT_EQ(t.max_depth(), max_nesting_depth);
    EXPECT_EQ(t.status(), status_no_keyword);
    EXPECT_EQ(refusal_reason(status_no_keyword), "");
}

} // namespace
