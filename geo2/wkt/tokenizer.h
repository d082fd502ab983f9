// The one lexer of all WKT handling in geo2: a text is cut into tokens that
// are slices of it (nothing is copied, nothing converted, nothing
// un-escaped), and the tokenizer runs the lexer over a whole text, drops the
// kinds its caller does not want, marks keywords and reports structural
// errors. Every byte sequence gives tokens; problems show only as a status.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Hvl::geo2::wkt {

// Token kinds.
enum token_kind : int32_t {
    kind_space = 0,
    kind_keyword = 1, // an identifier directly before an opening bracket (set by the tokenizer)
    kind_open = 2,
    kind_close = 3,
    kind_comma = 4,
    kind_open_quote = 5,
    kind_close_quote = 6,
    kind_string = 7, // the bytes between the quotes; a doubled quote stays two bytes
    kind_integer = 8,
    kind_fraction = 9,
    kind_exponent = 10,
    kind_identifier = 11,
    kind_date = 12,
    kind_other = 13, // also the lexer's start state and "nothing pending"
};

// Tokenizer statuses.
enum tokenizer_status : int32_t {
    status_ok = 0,
    status_unclosed = 1,      // the text ended inside brackets
    status_stray_close = 2,   // a closing bracket with no bracket open
    status_no_keyword = 3,    // an opening bracket not preceded by an identifier
    status_too_deep = 4,      // nesting beyond max_nesting_depth: the lexer stopped there
    status_missing_comma = 5, // two values or nodes inside brackets without a comma between them
};

// Nesting deeper than this is refused by every reader: each walk over a
// tree recurses once per level, real definitions stay below ten levels, and
// the lexer stops at the first bracket beyond it, so that a text of nothing
// but brackets costs neither time nor memory.
constexpr int32_t max_nesting_depth = 64;

// Why a reader refuses a text of that status; empty for a text the trees
// read (a stray closing bracket or a bracket without keyword is read). A
// missing comma is refused: the trees drop commas, so "UNIT["m" 1]" and a
// text with every comma lost would read as if whole.
std::string refusal_reason(int32_t status);

// A slice [offset, offset + length) of a text the token does not own.
struct token {
    const std::string* source = nullptr;
    uint32_t offset = 0;
    uint32_t length = 0;
    int32_t kind = kind_other;
};

// The token's bytes; empty without a source.
std::string token_text(const token& t);
std::string_view token_view(const token& t);

// Same non-null source: offset, length and kind; otherwise texts, then kinds.
bool tokens_equal(const token& a, const token& b);

// One-byte tokens over static texts, for writers that build token streams.
token open_bracket_token();
token close_bracket_token();
token comma_token();
token open_quote_token();
token close_quote_token();

// The lexer's state over one text.
class wkt_tokenizer {
public:
    explicit wkt_tokenizer(const std::string* text) : source_(text) {}

    // Closes the current token and starts the next; true when scan must
    // extend it, false when it is complete already (a one-byte token).
    bool next_token();
    // Extends the current token byte by byte and fixes its kind.
    void scan();

    token current() const { return token{source_, start_, length_, kind_}; }
    bool at_end() const;

private:
    const std::string* source_;
    uint32_t start_ = 0;
    uint32_t length_ = 0;
    int32_t kind_ = kind_other;
    int32_t pending_ = kind_other;
};

// Kinds dropped from the token vector; kind 13 can never be dropped.
class token_filter {
public:
    token_filter() = default;
    token_filter(std::initializer_list<int> kinds);
    explicit token_filter(const std::vector<int>& kinds);

    bool drops(int32_t kind) const { return kind >= 0 && kind < kind_other && drop_[kind]; }

private:
    void add(int kind);
    bool drop_[kind_other] = {};
};

// The filters of the library's users.
token_filter read_only_tree_filter(); // drops 0, 2, 4, 5, 6
token_filter mutable_tree_filter();   // drops 0, 4, 5, 6
token_filter whitespace_filter();     // drops 0

class tokenizer {
public:
    // Sets status, keyword count and maximum depth. The tokens point into
    // text, which must outlive them. Past max_nesting_depth the status is
    // status_too_deep and the tokens end there (the depth is one more).
    std::vector<token> tokenize(const std::string& text, const token_filter& filter);
    std::vector<token> tokenize(const std::string& text, const token_filter& filter, int32_t& max_depth);

    int32_t status() const { return status_; }
    int32_t keyword_count() const { return keyword_count_; }
    int32_t max_depth() const { return max_depth_; }
    const token_filter& filter() const { return filter_; }

private:
    int32_t status_ = status_ok;
    int32_t keyword_count_ = 0;
    int32_t max_depth_ = 0;
    token_filter filter_;
};

} // namespace Hvl::geo2::wkt
