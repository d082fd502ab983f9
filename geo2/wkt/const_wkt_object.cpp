#include "geo2/wkt/const_wkt_object.h"

#include "geo2/wkt/reformat.h"
#include "geo2/wkt/value_conversion.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2::wkt {

const_wkt_object_node::const_wkt_object_node(const_wkt_object_node&& other) noexcept
    : keyword_(other.keyword_), first_value_(other.first_value_), last_value_(other.last_value_)
{
    unlink_hook();
    children_.swap(other.children_);
}

void const_wkt_object_node::unlink_hook()
{
    child_list::node_traits::set_next(child_list::value_traits::to_node_ptr(*this), nullptr);
}

const token* const_wkt_object_node::value_token(size_t index) const
{
    return index < value_count() ? first_value_ + index : nullptr;
}

std::string const_wkt_object_node::name() const { return value(0); }

bool const_wkt_object_node::is_keyword(std::string_view text) const { return token_view(keyword_) == text; }

bool const_wkt_object_node::has_value(std::string_view text) const
{
    for (const token* t = first_value_; t != last_value_; ++t)
        if (token_view(*t) == text)
            return true;
    return false;
}

int32_t const_wkt_object_node::value_as_int(size_t index) const
{
    const token* t = value_token(index);
    return t ? atoi_text(token_view(*t)) : 0;
}

double const_wkt_object_node::value_as_double(size_t index) const
{
    const token* t = value_token(index);
    return t ? atof_text(token_view(*t)) : 0.0;
}

std::string const_wkt_object_node::value(size_t index) const
{
    const token* t = value_token(index);
    return t ? token_text(*t) : std::string();
}

const const_wkt_object_node* const_wkt_object_node::first_child() const
{
    return children_.empty() ? nullptr : &children_.front();
}

const const_wkt_object_node* const_wkt_object_node::next_sibling() const
{
    const auto next = child_list::node_traits::get_next(child_list::value_traits::to_node_ptr(*this));
    return next ? child_list::value_traits::to_value_ptr(next) : nullptr;
}

const const_wkt_object_node* const_wkt_object_node::find_recursive(std::string_view keyword) const
{
    if (is_keyword(keyword))
        return this;
    for (const auto& c : children_)
        if (const auto* found = c.find_recursive(keyword))
            return found;
    return nullptr;
}

const const_wkt_object_node* const_wkt_object_node::find_named_recursive(std::string_view keyword,
                                                                         std::string_view name) const
{
    if (is_keyword(keyword) && value_count() > 0 && token_view(*first_value_) == name)
        return this;
    if (is_keyword(keyword) && value_count() == 0 && name.empty())
        return this;
    for (const auto& c : children_)
        if (const auto* found = c.find_named_recursive(keyword, name))
            return found;
    return nullptr;
}

const const_wkt_object_node* const_wkt_object_node::find_child_by_keyword(std::string_view keyword) const
{
    for (const auto& c : children_)
        if (c.is_keyword(keyword))
            return &c;
    return nullptr;
}

const const_wkt_object_node* const_wkt_object_node::find_child_with_value(std::string_view keyword,
                                                                          std::string_view value) const
{
    for (const auto& c : children_)
        if (c.is_keyword(keyword) && c.has_value(value))
            return &c;
    return nullptr;
}

void const_wkt_object_node::append_tokens(std::vector<token>& out) const
{
    const bool keyword_less = token_view(keyword_).empty();
    if (!keyword_less) {
        out.push_back(keyword_);
        out.back().kind = kind_keyword;
        out.push_back(open_bracket_token());
        for (const token* t = first_value_; t != last_value_; ++t) {
            if (t->kind == kind_string) {
                out.push_back(open_quote_token());
                out.push_back(*t);
                out.push_back(close_quote_token());
            } else {
                out.push_back(*t);
            }
            out.push_back(comma_token());
        }
    }
    for (const auto& c : children_) {
        c.append_tokens(out);
        out.push_back(comma_token());
    }
    if (!out.empty() && out.back().kind == kind_comma)
        out.pop_back();
    if (!keyword_less)
        out.push_back(close_bracket_token());
}

std::vector<token> const_wkt_object_node::to_tokens() const
{
    std::vector<token> out;
    append_tokens(out);
    return out;
}

std::string const_wkt_object_node::to_wkt(bool indented) const
{
    const std::vector<token> tokens = to_tokens();
    if (!indented)
        return tokens_to_text(tokens);
    return reformat_wkt(format_options::indented(), tokens);
}

wkt_object const_wkt_object_node::to_wkt_object() const
{
    wkt_object result;
    result.set_keyword(keyword());
    for (const token* t = first_value_; t != last_value_; ++t) {
        if (t->kind == kind_string)
            result.add_text_value(token_text(*t));
        else
            result.add_number_text(token_text(*t));
    }
    for (const auto& c : children_)
        result.add_child(c.to_wkt_object());
    return result;
}

bool const_wkt_object_node::is_equal(const const_wkt_object_node& other) const
{
    if (!tokens_equal(keyword_, other.keyword_) || value_count() != other.value_count() ||
        child_count() != other.child_count())
        return false;
    for (size_t i = 0; i < value_count(); ++i)
        if (!tokens_equal(first_value_[i], other.first_value_[i]))
            return false;
    auto a = children_.begin();
    auto b = other.children_.begin();
    for (; a != children_.end(); ++a, ++b)
        if (!a->is_equal(*b))
            return false;
    return true;
}

const_wkt_object::const_wkt_object(const std::string& text) : text_(std::make_unique<std::string>(text))
{
    tokenizer t;
    tokens_ = t.tokenize(*text_, filter_);
    status_ = t.status();
    keyword_count_ = t.keyword_count();
    max_depth_ = t.max_depth();
    build_tree();
}

const_wkt_object::const_wkt_object(const const_wkt_object& other)
    : const_wkt_object_node(), status_(other.status_), keyword_count_(other.keyword_count_), max_depth_(other.max_depth_),
      filter_(other.filter_), text_(std::make_unique<std::string>(other.text())), tokens_(other.tokens_)
{
    for (token& t : tokens_)
        t.source = text_.get();
    build_tree();
}

const_wkt_object::const_wkt_object(const_wkt_object&& other) noexcept
{
    swap_with(other);
}

const_wkt_object& const_wkt_object::operator=(const const_wkt_object& other)
{
    if (this != &other) {
        const_wkt_object copy(other);
        swap_with(copy);
    }
    return *this;
}

const_wkt_object& const_wkt_object::operator=(const_wkt_object&& other) noexcept
{
    if (this != &other) {
        const_wkt_object empty(std::move(other));
        swap_with(empty);
    }
    return *this;
}

void const_wkt_object::swap_with(const_wkt_object& other) noexcept
{
    // The token buffer and the pool move as blocks, so every pointer into
    // them (value ranges, child links) stays valid.
    std::swap(keyword_, other.keyword_);
    std::swap(first_value_, other.first_value_);
    std::swap(last_value_, other.last_value_);
    children_.swap(other.children_);
    std::swap(status_, other.status_);
    std::swap(keyword_count_, other.keyword_count_);
    std::swap(max_depth_, other.max_depth_);
    std::swap(filter_, other.filter_);
    text_.swap(other.text_);
    tokens_.swap(other.tokens_);
    pool_.swap(other.pool_);
    not_finite_.swap(other.not_finite_);
}

std::string const_wkt_object::refusal() const
{
    return not_finite_.empty() ? refusal_reason(status_) : not_finite_;
}

const std::string& const_wkt_object::text() const
{
    static const std::string empty;
    return text_ ? *text_ : empty;
}

std::optional<size_t> const_wkt_object::pool_index(const const_wkt_object_node* node) const
{
    if (!node || pool_.empty() || node < pool_.data() || node >= pool_.data() + pool_.size())
        return std::nullopt;
    return size_t(node - pool_.data());
}

const const_wkt_object_node* const_wkt_object::pool_node(size_t index) const
{
    return index < pool_.size() ? &pool_[index] : nullptr;
}

void const_wkt_object::build_tree()
{
    children_.clear();
    pool_.clear();
    keyword_ = token{};
    first_value_ = last_value_ = tokens_.data();
    // Walks recurse once per level: a text nested deeper than any real
    // definition is refused like one that ends inside brackets.
    if (!refusal_reason(status_).empty() || max_depth_ > max_nesting_depth)
        return;
    pool_.reserve(size_t(keyword_count_));
    const token* position = tokens_.data();
    not_finite_.clear();
    parse_tokens(*this, position, tokens_.data() + tokens_.size(), true);
    // Every reader takes a bare value by atof: a tree with one that reads
    // as an infinity or NaN is refused whole, as the mutable tree refuses it.
    if (!not_finite_.empty()) {
        children_.clear();
        pool_.clear();
        first_value_ = last_value_ = tokens_.data();
    }
}

void const_wkt_object::check_finite(const const_wkt_object_node& node, const token& value)
{
    if (!not_finite_.empty() || value.kind == kind_string || reads_as_finite(token_view(value)))
        return;
    // The node's value range may still be open: its first token, when it
    // came before this one, is the name.
    const token* name = node.first_value_;
    const bool named = name != &value && name->kind == kind_string;
    not_finite_ = not_finite_reason(token_view(node.keyword_), named ? token_view(*name) : std::string_view(),
                                    token_view(value));
}

void const_wkt_object::parse_tokens(const_wkt_object_node& node, const token*& position, const token* end,
                                    bool top_level)
{
    node.first_value_ = position;
    while (position != end && position->kind != kind_keyword && position->kind != kind_close)
        check_finite(node, *position++);
    node.last_value_ = position;
    for (; position != end; ++position) {
        if (position->kind == kind_close) {
            // A surplus closing bracket at the top level is skipped, so the
            // later top-level nodes are still read.
            if (top_level)
                continue;
            return;
        }
        if (position->kind != kind_keyword) {
            check_finite(node, *position); // a value after a child, which no reader sees
            continue;
        }
        if (pool_.size() == pool_.capacity())
            return; // cannot happen: one node per keyword
        pool_.emplace_back(*position);
        const_wkt_object_node& child = pool_.back();
        ++position;
        parse_tokens(child, position, end, false);
        node.children_.push_back(child);
        if (position == end)
            return;
    }
}

} // namespace Hvl::geo2::wkt
