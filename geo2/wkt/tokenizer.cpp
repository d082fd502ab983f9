#include "geo2/wkt/tokenizer.h"

#include <algorithm>
#include <limits>

namespace Hvl::geo2::wkt {

namespace {

// Byte classes of the C locale; bytes of 128 and above are none of them.
bool is_space_byte(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }
bool is_digit_byte(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter_byte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The static texts the one-byte tokens of writers point into.
const std::string& bracket_text()
{
    static const std::string text = "()[]";
    return text;
}
const std::string& comma_quote_text()
{
    static const std::string text = ",\"";
    return text;
}

} // namespace

std::string_view token_view(const token& t)
{
    if (!t.source || t.offset >= t.source->size())
        return {};
    const size_t length = std::min<size_t>(t.length, t.source->size() - t.offset);
    return std::string_view(t.source->data() + t.offset, length);
}

std::string token_text(const token& t) { return std::string(token_view(t)); }

bool tokens_equal(const token& a, const token& b)
{
    if (a.source && a.source == b.source)
        return a.offset == b.offset && a.length == b.length && a.kind == b.kind;
    return token_view(a) == token_view(b) && a.kind == b.kind;
}

token open_bracket_token() { return token{&bracket_text(), 2, 1, kind_open}; }
token close_bracket_token() { return token{&bracket_text(), 3, 1, kind_close}; }
token comma_token() { return token{&comma_quote_text(), 0, 1, kind_comma}; }
token open_quote_token() { return token{&comma_quote_text(), 1, 1, kind_open_quote}; }
token close_quote_token() { return token{&comma_quote_text(), 1, 1, kind_close_quote}; }

bool wkt_tokenizer::at_end() const
{
    const size_t size = source_ ? source_->size() : 0;
    return start_ == size && length_ == 0 && kind_ == kind_other;
}

bool wkt_tokenizer::next_token()
{
    const uint32_t size = source_ ? static_cast<uint32_t>(source_->size()) : 0;
    const uint32_t end = std::min(size, start_ + length_);
    if (pending_ != kind_other) {
        start_ = end;
        length_ = end < size ? 1 : 0;
        kind_ = pending_;
        pending_ = kind_other;
        switch (kind_) {
        case kind_open:
        case kind_close:
        case kind_comma:
        case kind_close_quote:
            return false;
        case kind_open_quote:
            pending_ = kind_string;
            return false;
        default:
            return true; // the first byte is in the token already
        }
    }
    start_ = end;
    length_ = 0;
    kind_ = kind_other;
    return true;
}

void wkt_tokenizer::scan()
{
    if (!source_)
        return;
    const std::string& text = *source_;
    const size_t size = text.size();
    for (;;) {
        if (size_t(start_) + length_ + 1 > size)
            return; // end of text: the token keeps what it has
        ++length_;
        const unsigned char c = static_cast<unsigned char>(text[start_ + length_ - 1]);

        if (kind_ == kind_string) {
            if (length_ == 2 && text[start_] == '"') {
                if (c == '"')
                    continue; // a doubled quote at the start of the content
                length_ -= 2; // the first quote closed an empty string
                pending_ = kind_close_quote;
                return;
            }
            if (c != '"')
                continue;
            if (size_t(start_) + length_ == size) {
                length_ -= 1; // the last byte closes the string
                pending_ = kind_close_quote;
                return;
            }
            ++length_; // look at the byte after the quote
            if (text[start_ + length_ - 1] == '"')
                continue; // a doubled quote stays in the content
            length_ -= 2;
            pending_ = kind_close_quote;
            return;
        }

        if (is_space_byte(c)) {
            if (kind_ == kind_space)
                continue;
            if (kind_ == kind_other) {
                kind_ = kind_space; // a run of other bytes joins the white space
                continue;
            }
            length_ -= 1;
            pending_ = kind_space;
            return;
        }
        int32_t single = -1;
        switch (c) {
        case '"': single = kind_open_quote; break;
        case '(':
        case '[': single = kind_open; break;
        case ')':
        case ']': single = kind_close; break;
        case ',': single = kind_comma; break;
        default: break;
        }
        if (single >= 0) {
            if (length_ <= 1) {
                kind_ = single;
                if (single == kind_open_quote)
                    pending_ = kind_string;
            } else {
                length_ -= 1;
                pending_ = single;
            }
            return;
        }

        bool more = false;
        switch (kind_) {
        case kind_space:
            length_ -= 1; // the byte starts the next token afresh
            return;
        case kind_integer:
            if (is_digit_byte(c))
                more = true;
            else if (c == '-' && length_ == 5) {
                kind_ = kind_date;
                more = true;
            } else if (c == '.') {
                kind_ = kind_fraction;
                more = true;
            } else if (c == 'e' || c == 'E') {
                kind_ = kind_exponent;
                more = true;
            }
            break;
        case kind_fraction:
            if (is_digit_byte(c))
                more = true;
            else if (c == 'e' || c == 'E') {
                kind_ = kind_exponent;
                more = true;
            }
            break;
        case kind_exponent:
            more = is_digit_byte(c) || c == '-' || c == '+';
            break;
        case kind_identifier:
            more = is_letter_byte(c) || is_digit_byte(c) || c == '_';
            break;
        case kind_date:
            more = is_digit_byte(c) || c == '-' || c == '+' || c == '.' || c == ':' || c == 'T' || c == 'Z';
            break;
        case kind_other:
            if (is_digit_byte(c) || c == '-' || c == '+') {
                if (length_ > 1) {
                    length_ -= 1;
                    pending_ = kind_integer;
                    return;
                }
                kind_ = kind_integer;
            } else if (is_letter_byte(c) || c == '_') {
                if (length_ > 1) {
                    length_ -= 1;
                    pending_ = kind_identifier;
                    return;
                }
                kind_ = kind_identifier;
            }
            more = true;
            break;
        default:
            more = true; // kinds 1 to 6 never stand here; keep going
            break;
        }
        if (!more) {
            length_ -= 1;
            return;
        }
    }
}

token_filter::token_filter(std::initializer_list<int> kinds)
{
    for (int k : kinds)
        add(k);
}

token_filter::token_filter(const std::vector<int>& kinds)
{
    for (int k : kinds)
        add(k);
}

void token_filter::add(int kind)
{
    if (kind >= 0 && kind < kind_other)
        drop_[kind] = true;
}

token_filter read_only_tree_filter() { return {kind_space, kind_open, kind_comma, kind_open_quote, kind_close_quote}; }
token_filter mutable_tree_filter() { return {kind_space, kind_comma, kind_open_quote, kind_close_quote}; }
token_filter whitespace_filter() { return {kind_space}; }

std::vector<token> tokenizer::tokenize(const std::string& text, const token_filter& filter)
{
    status_ = status_ok;
    keyword_count_ = 0;
    max_depth_ = 0;
    filter_ = filter;
    std::vector<token> tokens;
    // Offsets are 32 bits; a text they cannot address is not read at all.
    if (text.size() >= std::numeric_limits<uint32_t>::max()) {
        status_ = status_unclosed;
        return tokens;
    }

    int32_t depth = 0;
    // Per level: an element (value or node) ended and no comma followed it
    // yet. Top-level nodes stand side by side without commas.
    bool element_ended[max_nesting_depth + 1] = {};
    const auto element_starts = [&]() {
        if (depth > 0 && element_ended[depth])
            status_ = status_missing_comma;
    };
    wkt_tokenizer lexer(&text);
    if (lexer.next_token())
        lexer.scan();
    while (!lexer.at_end()) {
        const token t = lexer.current();
        if (t.kind == kind_open) {
            ++depth;
            max_depth_ = std::max(max_depth_, depth);
            if (depth > max_nesting_depth) {
                status_ = status_too_deep;
                return tokens;
            }
            element_ended[depth] = false;
        } else if (t.kind == kind_close) {
            if (depth > 0)
                --depth;
            else
                status_ = status_stray_close;
            element_ended[depth] = true;
        } else if (t.kind == kind_comma) {
            element_ended[depth] = false;
        } else if (t.kind == kind_open_quote) {
            element_starts();
        } else if (t.kind == kind_close_quote) {
            element_ended[depth] = true;
        } else if (t.kind >= kind_integer && t.kind <= kind_date) {
            element_starts();
            // A lone sign is a token of its own: "-inf" is one value, which
            // the trees refuse as no finite number.
            const std::string_view bytes = token_view(t);
            element_ended[depth] = !(t.kind == kind_integer && (bytes == "-" || bytes == "+"));
        }
        if (!filter.drops(t.kind))
            tokens.push_back(t);
        if (t.kind == kind_open) {
            // The keyword is the last token before the bracket that is not
            // white space; every filter of the library drops white space.
            size_t i = tokens.size();
            if (!filter.drops(kind_open))
                --i; // step over the bracket itself
            while (i > 0 && tokens[i - 1].kind == kind_space)
                --i;
            if (i > 0 && tokens[i - 1].kind == kind_identifier) {
                tokens[i - 1].kind = kind_keyword;
                ++keyword_count_;
            } else {
                status_ = status_no_keyword;
            }
        }
        if (lexer.next_token())
            lexer.scan();
    }
    if (depth > 0)
        status_ = status_unclosed;
    return tokens;
}

std::string refusal_reason(int32_t status)
{
    switch (status) {
    case status_unclosed:
        return "the WKT text ends inside brackets";
    case status_too_deep:
        return "the WKT text nests deeper than " + std::to_string(max_nesting_depth) + " levels";
    case status_missing_comma:
        return "the WKT text lacks a comma between two elements";
    default:
        return std::string();
    }
}

std::vector<token> tokenizer::tokenize(const std::string& text, const token_filter& filter, int32_t& max_depth)
{
    std::vector<token> tokens = tokenize(text, filter);
    max_depth = max_depth_;
    return tokens;
}

} // namespace Hvl::geo2::wkt
