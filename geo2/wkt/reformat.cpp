/*
 * Turns a WKT token stream into laid-out text. reformat_wkt copies the tokens into a second list,
 * putting in line breaks, indentation and blanks and swapping brackets as the options ask, and
 * tokens_to_text joins that list. Tokens refer to their strings by pointer, so the strings behind
 * inserted tokens must live until the join is done. remove_unquoted_whitespace works on the raw
 * bytes without the tokenizer.
 */
#include "geo2/wkt/reformat.h"

#include "foundation/string_utils.h"
#include "geo2/wkt/wkt_object.h"

#include <algorithm>

namespace Hvl::geo2::wkt {

namespace {

// The string is static because the tokens made by styled_bracket keep its address after the call.
const std::string& round_brackets()
{
    static const std::string text = "()";
    return text;
}

token styled_bracket(const token& t, int32_t style)
{
    if (style == 1)
        return t.kind == kind_open ? open_bracket_token() : close_bracket_token();
    // Offset 0 picks "(" and offset 1 picks ")" from the shared text, each with length 1.
    if (style == 2)
        return token{&round_brackets(), t.kind == kind_open ? 0u : 1u, 1, t.kind};
    return t;
}

} // namespace

void format_options::set_inline_keywords(const std::vector<std::string>& keywords)
{
    inline_keywords.clear();
    // reformat_wkt lower-cases a keyword before its exact search of this list, so an entry left in
    // upper case would not match.
    for (const auto& k : keywords)
        inline_keywords.push_back(Hvl::to_lower(k));
}

void format_options::use_default_inline_keywords()
{
    set_inline_keywords(
        {"AUTHORITY", "PRIMEM", "PARAMETER", "PROJECTION_NAME", "PROJECTION", "SPHEROID", "UNIT", "VERT_DATUM"});
}

format_options format_options::indented()
{
    format_options o;
    o.multi_line = true;
    o.fill = ' ';
    o.width = 4;
    // Values stay behind their keyword: GEOGCS["x",DATUM["y"]] becomes two lines, the second being
    // four blanks and DATUM["y"]].
    o.keywords_only = true;
    return o;
}

std::string reformat_wkt(const format_options& options, const std::vector<token>& tokens)
{
    const int32_t width = std::max<int32_t>(options.width, 0);
    // Indentation stops growing at the depth the trees accept, so that a
    // text of deeply nested keywords cannot make the output grow with the
    // square of its length.
    int32_t levels = 0;
    for (const token& t : tokens)
        if (t.kind == kind_open && levels < max_nesting_depth)
            ++levels;
    // One run of fill serves every indentation, each token taking a prefix of it: with width 4 and
    // three opening brackets it holds 12 characters, of which a token at depth 2 takes 8.
    const std::string indent(size_t(width) * size_t(levels), options.fill);
    static const std::string blank_text = " ";
    static const std::string newline_text = "\n";
    const token blank{&blank_text, 0, 1, kind_space};
    const token newline{&newline_text, 0, 1, kind_space};

    int32_t depth = 0;
    int32_t in_line = -1; // -1 outside an inline node; else its bracket level
    std::vector<token> out;
    out.reserve(tokens.size() * 2);

    // The keyword of an inline node, at level 0, is still indented; inside its brackets, from
    // level 1 on, nothing is.
    auto emit_indented = [&](const token& t) {
        if (options.multi_line && in_line < 1)
            out.push_back(token{&indent, 0, uint32_t(std::min(depth, levels) * width), kind_space});
        out.push_back(t);
    };

    for (const token& t : tokens) {
        switch (t.kind) {
        case kind_keyword: {
            if (options.multi_line && options.keywords_only && in_line < 0 && !out.empty())
                out.push_back(newline);
            if (!options.inline_keywords.empty() && in_line < 0) {
                const std::string lower = Hvl::to_lower(token_text(t));
                if (std::find(options.inline_keywords.begin(), options.inline_keywords.end(), lower) !=
                    options.inline_keywords.end())
                    in_line = 0;
            }
            emit_indented(t);
            break;
        }
        case kind_open: {
            const token b = styled_bracket(t, options.bracket_style);
            if (!options.break_before_open || in_line >= 0)
                out.push_back(b);
            else {
                out.push_back(newline);
                emit_indented(b);
            }
            // Brackets of an inline node count in in_line alone, so depth is unchanged when the
            // node ends and the next line is indented as before.
            if (in_line < 0)
                ++depth;
            else
                ++in_line;
            if (options.multi_line && in_line < 0 && !options.keywords_only)
                out.push_back(newline);
            break;
        }
        case kind_close: {
            const token b = styled_bracket(t, options.bracket_style);
            if (in_line > 0)
                --in_line;
            else if (depth > 0)
                --depth;
            if (!options.break_before_close || in_line >= 0) {
                // Closing brackets follow each other directly.
                auto last = std::find_if(out.rbegin(), out.rend(), [](const token& o) { return o.kind != kind_space; });
                // base() is the position just after the closing bracket found, so the erase drops
                // the white space behind that bracket and keeps the bracket itself.
                if (last != out.rend() && last->kind == kind_close)
                    out.erase(last.base(), out.end());
                out.push_back(b);
            } else {
                out.push_back(newline);
                emit_indented(b);
            }
            // The inline node's own bracket has closed: for AUTHORITY[...] the level is 0 at the
            // keyword, 1 after the opening bracket, 0 again here, and then -1.
            if (in_line == 0)
                in_line = -1;
            break;
        }
        case kind_comma:
            if (options.space_before_comma)
                out.push_back(blank);
            out.push_back(t);
            if (!options.multi_line || in_line > 0 || options.keywords_only) {
                if (options.space_after_comma)
                    out.push_back(blank);
            } else {
                out.push_back(newline);
            }
            break;
        case kind_open_quote:
        case kind_integer:
        case kind_fraction:
        case kind_exponent:
        case kind_identifier:
        case kind_date:
            if (!options.keywords_only)
                emit_indented(t);
            else
                out.push_back(t);
            break;
        case kind_close_quote:
        case kind_string:
        case kind_other:
            out.push_back(t);
            break;
        default:
            break; // white space and unknown kinds
        }
    }
    return tokens_to_text(out);
}

std::string reformat_wkt(const format_options& options, const wkt_object& object)
{
    return reformat_wkt(options, object.to_tokens());
}

// A text nested too deeply is refused with the empty text: the lexer
// stopped at the limit, and a prefix would be another text.
std::string reformat_text(const format_options& options, const std::string& text)
{
    tokenizer t;
    const std::vector<token> tokens = t.tokenize(text, whitespace_filter());
    return t.status() == status_too_deep ? std::string() : reformat_wkt(options, tokens);
}

std::string compact_wkt(const std::string& text)
{
    tokenizer t;
    const std::vector<token> tokens = t.tokenize(text, whitespace_filter());
    return t.status() == status_too_deep ? std::string() : tokens_to_text(tokens);
}

std::string tokens_to_text(const std::vector<token>& tokens)
{
    size_t total = 0;
    for (const token& t : tokens)
        total += token_view(t).size();
    std::string text;
    text.reserve(total);
    for (const token& t : tokens)
        text.append(token_view(t));
    return text;
}

std::string remove_unquoted_whitespace(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    char quote = 0;
    for (char c : text) {
        // Where char is signed these bytes are negative, hence the cast. The test comes before the
        // quote handling, so they are dropped from quoted strings too.
        if (static_cast<unsigned char>(c) >= 128)
            continue;
        if (quote) {
            // Inside quotes blanks are copied, and so is the other kind of quote. After a quote
            // that is not closed, the rest of the text keeps its blanks.
            out.push_back(c);
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out.push_back(c);
        } else if (!Hvl::is_space_char(c)) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace Hvl::geo2::wkt
