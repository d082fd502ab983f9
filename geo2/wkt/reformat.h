// Layout of WKT token streams: one line or indented lines, a chosen bracket
// pair, blanks around commas, and nodes kept on one line by keyword.
#pragma once

#include "geo2/wkt/tokenizer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Hvl::geo2::wkt {

class wkt_object;

struct format_options {
    bool multi_line = false;
    char fill = ' ';
    int32_t width = 4; // fill characters per bracket level
    bool space_before_comma = false;
    bool space_after_comma = false;
    bool break_before_open = false;
    bool break_before_close = false;
    bool keywords_only = false; // in multi-line mode break only before keywords
    int32_t bracket_style = 0;  // 0 as in the stream, 1 "[]", 2 "()"
    std::vector<std::string> inline_keywords; // held in lower case

    // Both replace the list; keywords are lower-cased byte by byte.
    void set_inline_keywords(const std::vector<std::string>& keywords);
    void use_default_inline_keywords();
    std::vector<std::string>& inline_keyword_list() { return inline_keywords; }

    // The layout of both trees' indented to_wkt.
    static format_options indented();
};

std::string reformat_wkt(const format_options& options, const std::vector<token>& tokens);
std::string reformat_wkt(const format_options& options, const wkt_object& object);
// The empty text for a text nested deeper than max_nesting_depth.
std::string reformat_text(const format_options& options, const std::string& text);

// The text re-joined from its tokens without white space (blanks inside
// quoted strings stay: a string's content is one token); the empty text for
// a text nested deeper than max_nesting_depth.
std::string compact_wkt(const std::string& text);
std::string tokens_to_text(const std::vector<token>& tokens);

// The text without white space outside quotes (double or single, each closed
// only by its own kind) and without any byte of 128 and above.
std::string remove_unquoted_whitespace(const std::string& text);

} // namespace Hvl::geo2::wkt
