/*
 * Builds, searches, edits, compares and writes a tree of WKT nodes. Parsing turns a text into
 * tokens and appends one child per top-level keyword, recursing for nested ones, so the object
 * that was parsed into acts as a container without a keyword of its own. Searches hand out
 * pointers into the child vectors, and an edit that adds or removes siblings can make such
 * pointers stale. Writing goes the other way: the tree is flattened into tokens that point at its
 * own strings, and those are joined to a text at once or after indenting. Stored texts keep quotes
 * in their doubled form throughout, which lets parsing and writing pass them on without unescaping
 * or escaping.
 */
#include "geo2/wkt/wkt_object.h"

#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "geo2/wkt/number_format.h"
#include "geo2/wkt/reformat.h"
#include "geo2/wkt/value_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace Hvl::geo2::wkt {

namespace {

// The token kinds that parse_node keeps as bare (kind-2) values.
bool is_bare_value(int32_t kind)
{
    // A range test, so it depends on the integer, fraction, exponent and identifier kinds staying
    // adjacent in the enum. A kind inserted between them would count as a bare value here, yet
    // parse_node's switch would ignore it.
    return kind >= kind_integer && kind <= kind_identifier;
}

bool ends_with(std::string_view text, std::string_view end)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The writer puts a text value between quotes as it is; a run of quotes of
// odd length would end the string early and let the rest of the text be
// read as WKT. One more quote makes the run even, so the text reads back as
// one string, and parsed texts (whose runs are even already) keep their form.
std::string even_quote_runs(const std::string& text)
{
    if (text.find('"') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + 2);
    size_t run = 0;
    for (char c : text) {
        if (c == '"') {
            ++run;
        } else {
            // A run is judged only once a different character follows: a"b has a run of 1 and
            // becomes a""b, while a""b has a run of 2 and stays as it is.
            if (run % 2)
                out.push_back('"');
            run = 0;
        }
        out.push_back(c);
    }
    // A run at the very end has no following character to trigger the test in the loop, so it is
    // closed here: a text ending in three quotes leaves with four.
    if (run % 2)
        out.push_back('"');
    return out;
}

} // namespace

wkt_object::wkt_object(const std::string& text)
{
    // parse keeps the nodes it appended before it failed, so they are dropped here; otherwise a
    // refused text would leave a partial tree.
    if (!parse(text))
        clear();
}

bool wkt_object::parse(const std::string& text)
{
    std::string reason;
    return parse(text, reason);
}

bool wkt_object::parse(const std::string& text, std::string& reason)
{
    reason.clear();
    tokenizer t;
    // The depth is checked on the finished token list, before the first call of parse_node, so
    // that an overly nested text is refused before it can use up the stack.
    const std::vector<token> tokens = t.tokenize(text, mutable_tree_filter());
    // parse_node recurses once per level.
    if (!refusal_reason(t.status()).empty() || t.max_depth() > max_nesting_depth) {
        reason = refusal_reason(t.status());
        return false;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != kind_keyword) {
            // Bare values outside any node are checked but not stored; only keywords add something
            // to the tree at this level.
            if (is_bare_value(tokens[i].kind) && !reads_as_finite(token_view(tokens[i]))) {
                reason = not_finite_reason({}, {}, token_view(tokens[i]));
                return false;
            }
            continue;
        }
        // parse_node returns the index of the node's closing bracket, and the loop's increment
        // then steps past it. The token count as a result means failure, and an empty reason then
        // tells an unclosed node from a refused value.
        i = parse_node(*this, tokens, i, reason);
        if (i == tokens.size()) {
            if (reason.empty())
                reason = "a WKT node is not closed";
            return false;
        }
    }
    return true;
}

size_t wkt_object::parse_node(wkt_object& parent, const std::vector<token>& tokens, size_t keyword,
                              std::string& reason)
{
    // The reference to the new child stays valid during the recursion because nested calls append
    // to node.children_ and not to parent.children_. Appending a sibling here while node is in use
    // could move it.
    parent.children_.emplace_back();
    wkt_object& node = parent.children_.back();
    node.keyword_ = token_text(tokens[keyword]);
    for (size_t i = keyword + 1; i < tokens.size(); ++i) {
        const token& t = tokens[i];
        switch (t.kind) {
        case kind_close:
            return i;
        case kind_keyword:
            // The index jumps to the child's closing bracket and the increment moves beyond it, so
            // that bracket is not taken as the end of this node. In A["x",B["y"],"z"] the value z
            // therefore still lands in A.
            i = parse_node(node, tokens, i, reason);
            // The end of the tokens is passed up unchanged through all levels, so a failure deep
            // inside stops the whole parse and keeps the reason set there.
            if (i == tokens.size())
                return i;
            break;
        case kind_string:
            node.values_.push_back(wkt_value{token_text(t), value_text});
            break;
        case kind_integer:
        case kind_fraction:
        case kind_exponent:
        case kind_identifier:
            // Every reader takes a bare value by atof; one that reads as
            // no finite number would reach it as an infinity or NaN.
            if (!reads_as_finite(token_view(t))) {
                // The first value serves as the node's name in the message only when it is a
                // quoted text; a leading number is not a name.
                const bool named = !node.values_.empty() && node.values_[0].type == value_text;
                reason = not_finite_reason(node.keyword_, named ? node.values_[0].text : "", token_view(t));
                return tokens.size();
            }
            node.values_.push_back(wkt_value{token_text(t), value_number});
            break;
        default:
            break; // brackets, unquoted dates, runs of other bytes
        }
    }
    return tokens.size();
}

// The keyword stays, so a node with a keyword becomes an empty node of the same kind.
void wkt_object::clear()
{
    values_.clear();
    children_.clear();
}

std::string wkt_object::name() const { return values_.empty() ? std::string() : values_[0].text; }

// The given word must begin with the node's keyword, not the reverse: a node GEOGCS matches the
// word GEOGCS["x"], so the start of a WKT text can be passed as it is. The case matters. A node
// without a keyword matches only an empty or blank word, since an empty prefix would otherwise
// match everything.
bool wkt_object::is_keyword(std::string_view word) const
{
    size_t i = 0;
    while (i < word.size() && Hvl::is_space_char(word[i]))
        ++i;
    word.remove_prefix(i);
    if (keyword_.empty())
        return word.empty();
    return word.substr(0, keyword_.size()) == keyword_;
}

bool wkt_object::is_collection() const { return keyword_.empty() && values_.empty() && !children_.empty(); }

// Compares the stored characters whatever the value's kind, so 1 does not find a value written as
// 1.0, and a quoted text must be given without its outer quotes.
bool wkt_object::has_value(std::string_view text) const
{
    return std::any_of(values_.begin(), values_.end(), [&](const wkt_value& v) { return v.text == text; });
}

// An index beyond the values gives 0, which callers cannot tell from a stored 0; value_count or
// value_at makes the difference visible.
int32_t wkt_object::value_as_int(size_t index) const
{
    return index < values_.size() ? atoi_text(values_[index].text) : 0;
}

double wkt_object::value_as_double(size_t index) const
{
    return index < values_.size() ? atof_text(values_[index].text) : 0.0;
}

std::string wkt_object::value(size_t index) const
{
    return index < values_.size() ? values_[index].text : std::string();
}

const wkt_object* wkt_object::first_child() const { return children_.empty() ? nullptr : &children_.front(); }

// Tests this node before its children and goes depth first, so the result can be the node itself
// and an outer match wins over one nested inside it. The child searches below look at direct
// children only.
const wkt_object* wkt_object::find_recursive(std::string_view keyword) const
{
    if (keyword_ == keyword)
        return this;
    for (const auto& c : children_)
        if (const auto* found = c.find_recursive(keyword))
            return found;
    return nullptr;
}

const wkt_object* wkt_object::find_named_recursive(std::string_view keyword, std::string_view name) const
{
    if (keyword_ == keyword && name_ref() == name)
        return this;
    for (const auto& c : children_)
        if (const auto* found = c.find_named_recursive(keyword, name))
            return found;
    return nullptr;
}

const wkt_object* wkt_object::find_child_by_keyword(std::string_view keyword) const
{
    for (const auto& c : children_)
        if (c.keyword_ == keyword)
            return &c;
    return nullptr;
}

const wkt_object* wkt_object::find_child_with_value(std::string_view keyword, std::string_view value) const
{
    for (const auto& c : children_)
        if (c.keyword_ == keyword && c.has_value(value))
            return &c;
    return nullptr;
}

wkt_object* wkt_object::find(std::string_view keyword)
{
    // as_const selects the const overload; without it the call would choose this function again
    // and recurse without end. Casting the const away is valid because the search began from a
    // non-const object. The three functions below work the same way.
    return const_cast<wkt_object*>(std::as_const(*this).find(keyword));
}
wkt_object* wkt_object::find_named(std::string_view keyword, std::string_view name)
{
    return const_cast<wkt_object*>(std::as_const(*this).find_named(keyword, name));
}
wkt_object* wkt_object::find_child(std::string_view keyword)
{
    return const_cast<wkt_object*>(std::as_const(*this).find_child(keyword));
}
wkt_object* wkt_object::find_child(std::string_view keyword, std::string_view value)
{
    return const_cast<wkt_object*>(std::as_const(*this).find_child(keyword, value));
}

const wkt_object* wkt_object::find_containing(std::string_view keyword, std::string_view inner_keyword,
                                              std::string_view inner_name) const
{
    // The inner search starts at this node as well, so one node can satisfy both conditions. Outer
    // nodes are tested first, so of two nested matches the outer one is returned.
    if (keyword_ == keyword && find_named_recursive(inner_keyword, inner_name))
        return this;
    for (const auto& c : children_)
        if (const auto* found = c.find_containing(keyword, inner_keyword, inner_name))
            return found;
    return nullptr;
}

// A match does not end the descent: a matching node nested in another match is copied twice, once
// inside its ancestor's copy and once as its own entry. Results are appended, so what out already
// holds stays.
void wkt_object::find_all(std::string_view keyword, std::vector<wkt_object>& out) const
{
    for (const auto& c : children_) {
        if (c.keyword_ == keyword)
            out.push_back(c);
        c.find_all(keyword, out);
    }
}

void wkt_object::find_all_with_value(std::string_view keyword, std::string_view value,
                                     std::vector<wkt_object>& out) const
{
    for (const auto& c : children_) {
        if (c.keyword_ == keyword && c.has_value(value))
            out.push_back(c);
        c.find_all_with_value(keyword, value, out);
    }
}

// Counts this node too, unlike find_all, which starts with the children.
size_t wkt_object::count_keyword(std::string_view keyword) const
{
    size_t n = keyword_ == keyword ? 1 : 0;
    for (const auto& c : children_)
        n += c.count_keyword(keyword);
    return n;
}

void wkt_object::add_text_value(const std::string& text) { values_.push_back(wkt_value{even_quote_runs(text), value_text}); }

// The text is stored as given, without the finite-number check that parse applies, so the caller
// answers for it being a number or a bare word.
void wkt_object::add_number_text(const std::string& text)
{
    if (!text.empty())
        values_.push_back(wkt_value{text, value_number});
}

void wkt_object::add_number(double value) { values_.push_back(wkt_value{Hvl::to_string_fixed(value, 15), value_number}); }

void wkt_object::add_numbers(double a, double b, double c)
{
    add_number(a);
    add_number(b);
    add_number(c);
}

// Replaces a value only with one of the same kind: an index that holds a number is refused and
// left alone, and set_number likewise refuses a quoted text. Neither function extends the list.
bool wkt_object::set_text_value(size_t index, const std::string& text)
{
    if (index >= values_.size() || values_[index].type != value_text)
        return false;
    values_[index].text = even_quote_runs(text);
    return true;
}

bool wkt_object::set_number(size_t index, double value)
{
    if (index >= values_.size() || values_[index].type != value_number)
        return false;
    // Uses the default number format, whereas add_number writes 15 fixed decimals, so setting a
    // value to the number it already holds can change its text.
    values_[index].text = format_number_default(value);
    return true;
}

int32_t wkt_object::value_type(size_t index) const { return index < values_.size() ? values_[index].type : -1; }

// The static empty string gives the reference something to refer to when there are no values.
// Otherwise it refers to the first value's own text and lasts only as long as that value does.
const std::string& wkt_object::name_ref() const
{
    static const std::string empty;
    return values_.empty() ? empty : values_[0].text;
}

// A node without keyword and values but with children is a container, as parsing a text gives; its
// children are added in its place, through nested containers too, and the last one added is
// returned. The pointer holds until children_ next grows or loses an element.
wkt_object* wkt_object::add_child(const wkt_object& node)
{
    if (node.keyword_.empty() && node.values_.empty() && !node.children_.empty()) {
        wkt_object* last = nullptr;
        for (const auto& c : node.children_)
            last = add_child(c);
        return last;
    }
    children_.push_back(node);
    return &children_.back();
}

void wkt_object::add_child_from_text(const std::string& keyword, const std::string& text)
{
    const std::string compact = remove_unquoted_whitespace(text);
    if (compact.empty())
        return;
    // Parsing puts the text's top-level nodes below a node without a keyword; naming that node
    // makes it their parent. The keyword must be set before add_child, which would otherwise take
    // the node for a container and add its children directly. A text that parse refuses still adds
    // a node, with the keyword alone.
    wkt_object node(compact);
    node.keyword_ = keyword;
    add_child(node);
}

bool wkt_object::remove_child(const wkt_object* node)
{
    if (!node)
        return false;
    for (size_t i = 0; i < children_.size(); ++i) {
        // Nodes are matched by address, not by content, so the pointer must come from this very
        // tree; an equal copy is not found, and neither is the node the call starts from. After
        // the erase, pointers to later siblings refer to shifted elements.
        if (&children_[i] == node) {
            children_.erase(children_.begin() + std::ptrdiff_t(i));
            return true;
        }
        if (children_[i].remove_child(node))
            return true;
    }
    return false;
}

bool wkt_object::remove_child_at(size_t index)
{
    if (index >= children_.size())
        return false;
    children_.erase(children_.begin() + std::ptrdiff_t(index));
    return true;
}

bool wkt_object::remove_all(std::string_view keyword)
{
    const size_t before = children_.size();
    // Matches go with their whole subtrees before the descent, so only the surviving children are
    // searched. The node the call starts from is not tested.
    std::erase_if(children_, [&](const wkt_object& c) { return c.keyword_ == keyword; });
    bool removed = children_.size() != before;
    // The recursive call stands before the || so that it runs for each child; with the operands
    // swapped, the first removal would keep later children from being searched. The other removals
    // and rename_all rely on the same order.
    for (auto& c : children_)
        removed = c.remove_all(keyword) || removed;
    return removed;
}

bool wkt_object::remove_child_with_value(std::string_view keyword, std::string_view value)
{
    const size_t before = children_.size();
    std::erase_if(children_, [&](const wkt_object& c) { return c.keyword_ == keyword && c.has_value(value); });
    bool removed = children_.size() != before;
    for (auto& c : children_)
        removed = c.remove_child_with_value(keyword, value) || removed;
    return removed;
}

bool wkt_object::remove_text_only_children(std::string_view keyword)
{
    const size_t before = children_.size();
    // For a keyword X this removes X["a"] but keeps X["a","b"], X["a",1] and X["a",Y[1]]; a lone
    // number or bare word does not count as a text either.
    std::erase_if(children_, [&](const wkt_object& c) {
        return c.keyword_ == keyword && c.children_.empty() && c.values_.size() == 1 && c.values_[0].type == value_text;
    });
    bool removed = children_.size() != before;
    for (auto& c : children_)
        removed = c.remove_text_only_children(keyword) || removed;
    return removed;
}

bool wkt_object::rename_all(std::string_view keyword, std::string_view old_name, const std::string& new_name)
{
    bool renamed = false;
    // old_name is compared with the stored form, in which quotes are doubled, while new_name may
    // hold single quotes because they are made even on the way in. Only quoted first values are
    // renamed, at every depth and including this node.
    if (keyword_ == keyword && !values_.empty() && values_[0].text == old_name && values_[0].type == value_text) {
        values_[0].text = even_quote_runs(new_name);
        renamed = true;
    }
    for (auto& c : children_)
        renamed = c.rename_all(keyword, old_name, new_name) || renamed;
    return renamed;
}

void wkt_object::clear_names()
{
    // The name is emptied, not removed, so the other values keep their index and the node still
    // writes a pair of quotes. An AUTHORITY node loses its own name only if it has an AUTHORITY
    // child itself.
    if (!values_.empty() && values_[0].type == value_text &&
        (find_child_by_keyword("AUTHORITY") || ends_with(keyword_, "CS") || ends_with(keyword_, "TRANSFORM")))
        values_[0].text.clear();
    for (auto& c : children_)
        c.clear_names();
}

// Names of PARAMETER, PARAM_MT and TRANSFORM nodes keep their underscores, but the descent goes on
// below them. The model tests look for PARAM_MT names such as grid_shift by exact spelling, so
// changing those would hide them. spaces_to_underscores has no such exception.
void wkt_object::underscores_to_spaces()
{
    if (keyword_ != "PARAMETER" && keyword_ != "PARAM_MT" && keyword_ != "TRANSFORM" && !values_.empty() &&
        values_[0].type == value_text)
        std::replace(values_[0].text.begin(), values_[0].text.end(), '_', ' ');
    for (auto& c : children_)
        c.underscores_to_spaces();
}

void wkt_object::spaces_to_underscores()
{
    if (!values_.empty() && values_[0].type == value_text)
        std::replace(values_[0].text.begin(), values_[0].text.end(), ' ', '_');
    for (auto& c : children_)
        c.spaces_to_underscores();
}

// Compares values as written and children in order, so 1 and 1.0 differ here although is_equal
// takes them as the same number.
bool wkt_object::operator==(const wkt_object& other) const
{
    return keyword_ == other.keyword_ && values_.size() == other.values_.size() &&
           std::equal(values_.begin(), values_.end(), other.values_.begin()) && children_ == other.children_;
}

namespace {

// Two number values are the same number within 1e-6 when both read as
// numbers completely; bare words (EAST, NORTH) compare as texts. A value
// equals itself whatever it holds: a tree read from text holds only finite
// numbers, but values set by hand may be infinities or NaN.
bool number_values_equal(const std::string& a, const std::string& b, bool exact = false)
{
    if (a == b)
        return true;
    double x = 0.0, y = 0.0;
    if (read_whole_double(a, x) && read_whole_double(b, y)) {
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        // The x == y test is needed for equal infinities, whose difference is NaN and fails any
        // comparison. With the tolerance 0.5 equals 0.5000004; with exact set it does not, while
        // 0.5 and 0.50 are equal either way.
        return x == y || (!exact && std::fabs(x - y) < 1e-6);
    }
    return false;
}

} // namespace

std::string wkt_value::to_text() const { return type == value_text ? '"' + text + '"' : text; }

bool wkt_value::equals_ignoring_texts(const wkt_value& other) const { return equals(other, false); }

bool wkt_value::equals(const wkt_value& other, bool compare_texts) const
{
    if (type != other.type)
        return false;
    // With compare_texts false two quoted texts are equal whatever they say, but a quoted text
    // still differs from a number, because the kinds were compared first.
    if (type == value_text)
        return !compare_texts || text == other.text;
    if (type == value_number)
        return number_values_equal(text, other.text);
    return text == other.text;
}

bool wkt_value::equals_value(const wkt_value& other) const { return equals(other, true); }

bool text_range_equals(const token& range, std::string_view text)
{
    if (text.empty() && range.length == 0)
        return true;
    if (!range.source)
        return false;
    // std::string::compare throws std::out_of_range for an offset beyond the end.
    return range.source->compare(range.offset, range.length, text.data(), text.size()) == 0;
}

bool wkt_object::is_equal(const wkt_object& other, bool strict, bool exact_numbers) const
{
    if (this == &other)
        return true;
    if (keyword_ != other.keyword_)
        return false;
    // Skipping index 0 leaves out the name in a non-strict comparison. The value counts must still
    // agree, so a node that lacks its name differs from one that has it.
    size_t first = 0;
    if (!strict && (ends_with(keyword_, "CS") || ends_with(keyword_, "DATUM") || ends_with(keyword_, "SPHEROID") ||
                    ends_with(keyword_, "TRANSFORM")))
        first = 1;
    if (values_.size() != other.values_.size())
        return false;
    for (size_t i = first; i < values_.size(); ++i) {
        const wkt_value& a = values_[i];
        const wkt_value& b = other.values_[i];
        if (a.type != b.type)
            return false;
        if (a.type == value_number ? !number_values_equal(a.text, b.text, exact_numbers) : a.text != b.text)
            return false;
    }
    const size_t n = children_.size();
    if (n != other.children_.size())
        return false;

    // Children match one to one in any order. The usual case, the same
    // order, is tried first; then each child of this node takes a child of
    // the other that is still free, moving an earlier match on when that
    // frees one (augmenting paths), so the answer does not depend on order.
    std::vector<int8_t> memo;
    // The table holds one byte per pair, at most 1024 * 1024 bytes, or 1 MiB, per level of the
    // tree. An entry is -1 until the pair is compared, so each costly subtree comparison runs at
    // most once.
    const bool small = n <= 1024;
    if (small)
        memo.assign(n * n, -1);
    auto eq = [&](size_t i, size_t j) {
        if (!small)
            return children_[i].is_equal(other.children_[j], strict, exact_numbers);
        int8_t& m = memo[i * n + j];
        if (m < 0)
            m = children_[i].is_equal(other.children_[j], strict, exact_numbers) ? 1 : 0;
        return m == 1;
    };
    bool in_order = true;
    for (size_t i = 0; i < n && in_order; ++i)
        in_order = eq(i, i);
    if (in_order)
        return true;

    // The value n marks a child of other that is still free; it cannot clash with an index, as
    // those end at n - 1.
    std::vector<size_t> owner(n, n); // child of other -> child of this
    if (!small) {
        // Too many children for the matching table: first free match.
        for (size_t i = 0; i < n; ++i) {
            size_t j = 0;
            while (j < n && (owner[j] != n || !eq(i, j)))
                ++j;
            if (j == n)
                return false;
            owner[j] = i;
        }
        return true;
    }
    std::vector<char> seen;
    // Iterative search for an augmenting path from child i.
    auto augment = [&](size_t start) {
        seen.assign(n, 0);
        std::vector<std::pair<size_t, size_t>> stack; // (child of this, next candidate)
        std::vector<size_t> via;                      // other's child taken at each level
        stack.push_back({start, 0});
        while (!stack.empty()) {
            // i and j refer into the stack, so they must not be used after the push_back at the
            // end of the loop body, which may move its elements.
            auto& [i, j] = stack.back();
            if (j == n) {
                stack.pop_back();
                // via is always one shorter than the stack, because the starting child was not
                // reached through a taken candidate; popping that first entry finds via already
                // empty.
                if (!via.empty())
                    via.pop_back();
                continue;
            }
            const size_t candidate = j++;
            // A candidate is marked as seen only after it compared equal, so one that does not
            // suit this child stays open for another on the path. Marking it keeps the search from
            // going round in circles.
            if (seen[candidate] || !eq(i, candidate))
                continue;
            seen[candidate] = 1;
            if (owner[candidate] == n) {
                // Shift the matches along the path.
                size_t k = candidate;
                // Walks from the free candidate back to the start: each child on the path takes
                // the candidate below it and gives up the one it held, which via[level - 1] names
                // for the next child up. Every earlier match survives, and there is one more.
                for (size_t level = stack.size(); level-- > 0;) {
                    const size_t from = stack[level].first;
                    owner[k] = from;
                    if (level > 0)
                        k = via[level - 1];
                }
                return true;
            }
            via.push_back(candidate);
            stack.push_back({owner[candidate], 0});
        }
        return false;
    };
    for (size_t i = 0; i < n; ++i)
        if (!augment(i))
            return false;
    return true;
}

void wkt_object::append_tokens(std::vector<token>& out) const
{
    if (keyword_.empty()) {
        // A node with values but no keyword writes nothing, since WKT has no form for it.
        // Returning for an empty child list also guarantees that the pop_back after the loop has a
        // comma to remove.
        if (!values_.empty() || children_.empty())
            return;
        for (const auto& c : children_) {
            c.append_tokens(out);
            out.push_back(comma_token());
        }
        out.pop_back();
        return;
    }
    out.push_back(token{&keyword_, 0, uint32_t(keyword_.size()), kind_keyword});
    out.push_back(open_bracket_token());
    bool any = false;
    for (const auto& v : values_) {
        // The token points at the value's own string and does not copy it, hence the rule that the
        // tree must not change while tokens are in use. Numbers and bare words alike get the
        // integer kind.
        const token text{&v.text, 0, uint32_t(v.text.size()), v.type == value_text ? kind_string : kind_integer};
        if (v.type == value_text) {
            out.push_back(open_quote_token());
            out.push_back(text);
            out.push_back(close_quote_token());
        } else {
            out.push_back(text);
        }
        out.push_back(comma_token());
        any = true;
    }
    for (const auto& c : children_) {
        c.append_tokens(out);
        out.push_back(comma_token());
        any = true;
    }
    // Each value and child leaves a comma behind it, so the last one is taken back before the
    // bracket. A node without values and children has none and is written as its keyword with
    // empty brackets.
    if (any && out.back().kind == kind_comma)
        out.pop_back();
    out.push_back(close_bracket_token());
}

std::vector<token> wkt_object::to_tokens() const
{
    std::vector<token> out;
    append_tokens(out);
    return out;
}

std::string wkt_object::to_wkt(bool indented) const
{
    const std::vector<token> tokens = to_tokens();
    if (!indented)
        return tokens_to_text(tokens);
    return reformat_wkt(format_options::indented(), tokens);
}

// is_keyword is given full words here, so a node without a keyword fails all of these tests.
bool is_horizontal_crs_object(const wkt_object& node)
{
    return node.is_keyword("COMPD_CS") || node.is_keyword("FITTED_CS") || node.is_keyword("GEOCCS") ||
           node.is_keyword("GEOGCS") || node.is_keyword("PROJCS");
}
bool is_crs_object(const wkt_object& node)
{
    return is_horizontal_crs_object(node) || node.is_keyword("VERT_CS") || node.is_keyword("LOCAL_CS");
}
bool is_horizontal_or_vertical_crs_object(const wkt_object& node)
{
    return is_horizontal_crs_object(node) || node.is_keyword("VERT_CS");
}
bool is_vertical_crs_object(const wkt_object& node) { return node.is_keyword("VERT_CS"); }
bool is_transform_object(const wkt_object& node) { return node.is_keyword("TRANSFORM"); }

// These tests look only at the ending and so accept a wider set than the ones above: any keyword
// that ends in CS passes, whatever comes before it.
bool is_crs_keyword(const wkt_object& node) { return ends_with(node.keyword(), "CS"); }
bool is_math_transform_keyword(const wkt_object& node) { return ends_with(node.keyword(), "MT"); }
bool is_transform_keyword(const wkt_object& node) { return ends_with(node.keyword(), "TRANSFORM"); }
bool is_datum_or_spheroid_keyword(const wkt_object& node)
{
    return ends_with(node.keyword(), "DATUM") || ends_with(node.keyword(), "SPHEROID");
}

namespace {

constexpr std::string_view grid_shift_names[] = {"ntv2", "nadcon", "grid_shift", "Horizontal_Offset_Model"};
constexpr std::string_view time_dependent_names[] = {"time_dependent_coordinate_frame",
                                                     "time_dependent_position_vector"};
constexpr std::string_view height_model_names[] = {"Geoid_Height_Model", "Height_Correction_Model"};

// Taking the array by reference lets N follow from its length, so a name added to a list above is
// picked up without further changes. The tree search needs the exact spelling, case included.
template <size_t N>
bool has_param_mt(const const_wkt_object_interface& tree, const std::string_view (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names),
                       [&](std::string_view n) { return tree.find_named_recursive("PARAM_MT", n) != nullptr; });
}

// Finds a name anywhere in the raw text, even as part of a longer word or outside a PARAM_MT, so
// it can say yes where the tree test says no. It needs no parsing.
template <size_t N>
bool text_has(const std::string& text, const std::string_view (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names),
                       [&](std::string_view n) { return Hvl::contains(text, std::string(n), true); });
}

} // namespace

bool has_grid_shift_model(const const_wkt_object_interface& tree) { return has_param_mt(tree, grid_shift_names); }
bool has_time_dependent_helmert(const const_wkt_object_interface& tree)
{
    return has_param_mt(tree, time_dependent_names);
}
bool has_height_model(const const_wkt_object_interface& tree) { return has_param_mt(tree, height_model_names); }
bool has_grid_shift_model(const std::string& text) { return text_has(text, grid_shift_names); }
bool has_time_dependent_helmert(const std::string& text) { return text_has(text, time_dependent_names); }
bool has_height_model(const std::string& text) { return text_has(text, height_model_names); }

std::string wkt_text_key(const std::string& text)
{
    std::string key;
    char quote = 0;
    bool gap = false; // something other than a letter or digit since the last run
    for (char c : text) {
        if (!quote) {
            if (c == '"' || c == '\'')
                quote = c;
            gap = true;
            continue;
        }
        // Only the character that opened a quoted part closes it, so an apostrophe inside double
        // quotes is just a gap. A doubled quote closes and reopens the part at once, which also
        // amounts to one gap.
        if (c == quote) {
            quote = 0;
            gap = true;
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!alnum) {
            gap = true;
            continue;
        }
        // The "_" is written only when the next letter or digit arrives, so the key neither starts
        // nor ends with one and several gaps in a row give a single one. GEOGCS["WGS
        // 84",DATUM["D_1"]] gives WGS_84_D_1. Bytes outside ASCII letters and digits count as
        // gaps.
        if (gap && !key.empty())
            key.push_back('_');
        gap = false;
        key.push_back(c);
    }
    return key;
}

int32_t text_to_int32(const std::string& text)
{
    int32_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars accepts a minus sign but no plus, so a leading plus is skipped by hand.
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value, 10);
    // The whole text must be used up: 12a gives 0, not 12, and so does a text with a leading
    // space, which from_chars does not skip. 2147483648 is one beyond the range and gives 0 as
    // well.
    if (result.ec != std::errc() || result.ptr != end)
        return 0;
    return value;
}

} // namespace Hvl::geo2::wkt
