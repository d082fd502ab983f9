// The navigation interface both WKT trees implement, and the read-only tree:
// one heap copy of the text, tokens as slices of it, and nodes in one pool
// reserved before the first node is stored, so that no node ever moves and
// the child lists can link the nodes themselves. The registry and the
// reader build these from large texts many times and never change them.
#pragma once

#include "geo2/wkt/tokenizer.h"

#include <boost/intrusive/slist.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Hvl::geo2::wkt {

class wkt_object;

// Text comparisons are exact bytes (case-sensitive).
class const_wkt_object_interface {
public:
    virtual ~const_wkt_object_interface() = default;
    virtual std::string name() const = 0;
    virtual bool is_keyword(std::string_view text) const = 0;
    virtual bool is_collection() const = 0;
    virtual size_t value_count() const = 0;
    virtual bool has_value(std::string_view text) const = 0;
    // C atoi and atof rules; 0 and 0.0 out of range or when nothing converts.
    virtual int32_t value_as_int(size_t index) const = 0;
    virtual double value_as_double(size_t index) const = 0;
    // Empty out of range.
    virtual std::string value(size_t index) const = 0;
    virtual size_t child_count() const = 0;
    virtual const const_wkt_object_interface* first_child() const = 0;
    // Depth first, the node itself first, children in order.
    virtual const const_wkt_object_interface* find_recursive(std::string_view keyword) const = 0;
    virtual const const_wkt_object_interface* find_named_recursive(std::string_view keyword,
                                                                   std::string_view name) const = 0;
    virtual const const_wkt_object_interface* find_child_by_keyword(std::string_view keyword) const = 0;
    virtual const const_wkt_object_interface* find_child_with_value(std::string_view keyword,
                                                                    std::string_view value) const = 0;
};

using const_wkt_node_hook = boost::intrusive::slist_base_hook<boost::intrusive::link_mode<boost::intrusive::normal_link>>;

class const_wkt_object_node : public const_wkt_object_interface, public const_wkt_node_hook {
public:
    // Linear, so that the last child's link is null and a node can find its
    // next sibling without its parent.
    using child_list = boost::intrusive::slist<const_wkt_object_node, boost::intrusive::base_hook<const_wkt_node_hook>,
                                               boost::intrusive::constant_time_size<true>,
                                               boost::intrusive::cache_last<true>, boost::intrusive::linear<true>>;

    const_wkt_object_node() { unlink_hook(); }
    explicit const_wkt_object_node(const token& keyword) : keyword_(keyword) { unlink_hook(); }
    // Takes the child list over (the nodes stay where they are).
    const_wkt_object_node(const_wkt_object_node&& other) noexcept;
    const_wkt_object_node(const const_wkt_object_node&) = delete;
    const_wkt_object_node& operator=(const const_wkt_object_node&) = delete;
    ~const_wkt_object_node() override = default;

    std::string name() const override;
    bool is_keyword(std::string_view text) const override;
    bool is_collection() const override { return false; }
    size_t value_count() const override { return size_t(last_value_ - first_value_); }
    bool has_value(std::string_view text) const override;
    int32_t value_as_int(size_t index) const override;
    double value_as_double(size_t index) const override;
    std::string value(size_t index) const override;
    size_t child_count() const override { return children_.size(); }
    const const_wkt_object_node* first_child() const override;
    const const_wkt_object_node* find_recursive(std::string_view keyword) const override;
    const const_wkt_object_node* find_named_recursive(std::string_view keyword, std::string_view name) const override;
    const const_wkt_object_node* find_child_by_keyword(std::string_view keyword) const override;
    const const_wkt_object_node* find_child_with_value(std::string_view keyword,
                                                       std::string_view value) const override;

    // The next sibling in the parent's list; null for the last child.
    const const_wkt_object_node* next_sibling() const;
    const child_list& children() const { return children_; }
    const token& keyword_token() const { return keyword_; }
    std::string keyword() const { return token_text(keyword_); }
    const token* value_token(size_t index) const;

    wkt_object to_wkt_object() const;
    std::vector<token> to_tokens() const;
    void append_tokens(std::vector<token>& out) const;
    std::string to_wkt(bool indented) const;

    // Keyword tokens, value tokens pairwise in order, children pairwise in
    // order.
    bool is_equal(const const_wkt_object_node& other) const;
    bool operator!=(const const_wkt_object_node& other) const { return !is_equal(other); }

protected:
    friend class const_wkt_object;
    // A hook in normal link mode is not initialised; a null link marks a
    // node that is nobody's child (the root) or the last child.
    void unlink_hook();

    token keyword_;
    const token* first_value_ = nullptr;
    const token* last_value_ = nullptr;
    child_list children_;
};

// The tree and its root: a keyword-less collection of the text's top-level
// nodes. A text that ends inside brackets, nests deeper than
// max_nesting_depth, lacks a comma between two elements, or holds a bare
// value that reads as no finite number
// (beyond double's range, inf, nan) gives a tree without nodes (refusal
// says why).
class const_wkt_object : public const_wkt_object_node {
public:
    explicit const_wkt_object(const std::string& text = std::string());
    // Copies the text once, re-points the tokens at the copy and rebuilds
    // the nodes.
    const_wkt_object(const const_wkt_object& other);
    // Takes text, tokens and pool over; other is left empty.
    const_wkt_object(const_wkt_object&& other) noexcept;
    const_wkt_object& operator=(const const_wkt_object& other);
    const_wkt_object& operator=(const_wkt_object&& other) noexcept;
    ~const_wkt_object() override = default;

    bool is_collection() const override { return true; }

    int32_t status() const { return status_; }
    // Why the tree has no nodes; empty for a text that was read.
    std::string refusal() const;
    int32_t keyword_count() const { return keyword_count_; }
    int32_t max_depth() const { return max_depth_; }
    const std::string& text() const;
    const std::vector<token>& tokens() const { return tokens_; }

    // Position of a node of this tree in its pool, and back; the root is
    // not in the pool.
    std::optional<size_t> pool_index(const const_wkt_object_node* node) const;
    const const_wkt_object_node* pool_node(size_t index) const;
    size_t pool_size() const { return pool_.size(); }

private:
    void build_tree();
    void parse_tokens(const_wkt_object_node& node, const token*& position, const token* end, bool top_level);
    // Notes the first bare token of the node that reads as no finite number.
    void check_finite(const const_wkt_object_node& node, const token& value);
    void swap_with(const_wkt_object& other) noexcept;

    int32_t status_ = status_ok;
    int32_t keyword_count_ = 0;
    int32_t max_depth_ = 0;
    token_filter filter_ = read_only_tree_filter();
    std::unique_ptr<std::string> text_;
    std::vector<token> tokens_;
    std::vector<const_wkt_object_node> pool_;
    std::string not_finite_;
};

} // namespace Hvl::geo2::wkt
