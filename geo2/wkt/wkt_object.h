// The WKT tree that geo2 builds, edits and writes: each node owns its
// keyword, a short list of typed values and its children by value. Every
// WKT text leaves the library through its to_wkt.
#pragma once

#include "geo2/wkt/const_wkt_object.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Hvl::geo2::wkt {

enum wkt_value_type : int32_t {
    value_unset = -1,
    value_text = 0,   // a quoted text; a doubled quote stays two characters
    value_number = 2, // a number or a bare word (EAST) as written
};

// One value of a node: its kind (type) and its text, without quotes.
struct wkt_value {
    int32_t type = value_unset;
    std::string text;

    wkt_value() = default;
    wkt_value(std::string value_text, int32_t kind) : type(kind), text(std::move(value_text)) {}

    // A quoted text between two quotes, nothing escaped; other kinds bare.
    std::string to_text() const;
    // The comparisons differ in how they take quoted texts: each needs
    // equal kinds, compares numbers within 1e-6 and other kinds exactly.
    // A kind-2 pair of which either side does not read wholly as a number
    // (bare words such as EAST) compares exactly.
    bool equals_ignoring_texts(const wkt_value& other) const;
    bool equals(const wkt_value& other, bool compare_texts) const;
    bool equals_value(const wkt_value& other) const;
    // Kind and text exactly.
    friend bool operator==(const wkt_value&, const wkt_value&) = default;
};

// Whether the range's bytes equal the text; an empty range equals the empty
// text even without a source. Throws std::out_of_range for an offset beyond
// the source text.
bool text_range_equals(const token& range, std::string_view text);

class wkt_object : public const_wkt_object_interface {
public:
    wkt_object() = default;
    // As parse on an empty object, but any failure leaves it empty.
    explicit wkt_object(const std::string& text);
    wkt_object(const wkt_object&) = default;
    wkt_object(wkt_object&&) noexcept = default;
    wkt_object& operator=(const wkt_object&) = default;
    wkt_object& operator=(wkt_object&&) noexcept = default;
    ~wkt_object() override = default;

    // Appends the text's top-level nodes as children (nothing is removed);
    // false when the text ends inside brackets, nests deeper than
    // max_nesting_depth, lacks a comma between two elements, a node is not
    // closed, or a bare value reads as no finite number (beyond double's
    // range, inf, nan); what was appended stays.
    bool parse(const std::string& text);
    // As parse; a refused text also gives the reason.
    bool parse(const std::string& text, std::string& reason);
    void clear();

    const std::string& keyword() const { return keyword_; }
    void set_keyword(std::string keyword) { keyword_ = std::move(keyword); }

    std::string name() const override;
    // Prefix match on the word without its leading white space.
    bool is_keyword(std::string_view word) const override;
    bool is_collection() const override;
    size_t value_count() const override { return values_.size(); }
    bool has_value(std::string_view text) const override;
    int32_t value_as_int(size_t index) const override;
    double value_as_double(size_t index) const override;
    std::string value(size_t index) const override;
    size_t child_count() const override { return children_.size(); }
    const wkt_object* first_child() const override;
    const wkt_object* find_recursive(std::string_view keyword) const override;
    const wkt_object* find_named_recursive(std::string_view keyword, std::string_view name) const override;
    const wkt_object* find_child_by_keyword(std::string_view keyword) const override;
    const wkt_object* find_child_with_value(std::string_view keyword, std::string_view value) const override;

    // Values. Text setters make every run of double quotes even, so that
    // the written text is always one well-formed string.
    void add_text_value(const std::string& text);
    void add_number_text(const std::string& text); // an empty text adds nothing
    void add_number(double value);                 // fixed, 15 decimals
    void add_numbers(double a, double b, double c);
    bool set_text_value(size_t index, const std::string& text);
    bool set_number(size_t index, double value);
    int32_t value_type(size_t index) const;
    const std::string& name_ref() const;
    const wkt_value* value_at(size_t index) const { return index < values_.size() ? &values_[index] : nullptr; }

    // Children and search.
    wkt_object* add_child(const wkt_object& node);
    void add_child_from_text(const std::string& keyword, const std::string& text);
    wkt_object* child(size_t index) { return index < children_.size() ? &children_[index] : nullptr; }
    const wkt_object* child(size_t index) const { return index < children_.size() ? &children_[index] : nullptr; }
    const std::vector<wkt_object>& children() const { return children_; }
    const wkt_object* find(std::string_view keyword) const { return find_recursive(keyword); }
    wkt_object* find(std::string_view keyword);
    const wkt_object* find_named(std::string_view keyword, std::string_view name) const
    {
        return find_named_recursive(keyword, name);
    }
    wkt_object* find_named(std::string_view keyword, std::string_view name);
    const wkt_object* find_child(std::string_view keyword) const { return find_child_by_keyword(keyword); }
    wkt_object* find_child(std::string_view keyword);
    const wkt_object* find_child(std::string_view keyword, std::string_view value) const
    {
        return find_child_with_value(keyword, value);
    }
    wkt_object* find_child(std::string_view keyword, std::string_view value);
    const wkt_object* find_containing(std::string_view keyword, std::string_view inner_keyword,
                                      std::string_view inner_name) const;
    // Copies of descendants (not this node), depth first, parent first.
    void find_all(std::string_view keyword, std::vector<wkt_object>& out) const;
    void find_all_with_value(std::string_view keyword, std::string_view value, std::vector<wkt_object>& out) const;
    size_t count_keyword(std::string_view keyword) const;

    // Removal; each is true when anything was removed.
    bool remove_child(const wkt_object* node);
    bool remove_child_at(size_t index);
    bool remove_all(std::string_view keyword);
    bool remove_child_with_value(std::string_view keyword, std::string_view value);
    bool remove_text_only_children(std::string_view keyword);

    // Names.
    bool rename_all(std::string_view keyword, std::string_view old_name, const std::string& new_name);
    void clear_names();
    void underscores_to_spaces();
    void spaces_to_underscores();

    // Keyword, typed values and children, all in order.
    bool operator==(const wkt_object& other) const;
    bool operator!=(const wkt_object& other) const { return !(*this == other); }
    // The looser comparison of definitions: with strict false the names of
    // CS, DATUM, SPHEROID and TRANSFORM nodes are not compared; numbers are
    // equal within 1e-6, children match one to one in any order.
    bool is_equal(const wkt_object& other, bool strict) const { return is_equal(other, strict, false); }
    // The same with exact numbers: each pair of numbers reads as the same
    // double (what tells two definitions apart, whose values must all agree).
    bool is_equal(const wkt_object& other, bool strict, bool exact_numbers) const;

    // Tokens over this tree's own strings: valid while the tree is unchanged.
    std::vector<token> to_tokens() const;
    std::string to_wkt(bool indented) const;

private:
  // The closing bracket's position, or the end of the tokens when the node
  // is not closed or holds a bare value that is no finite number (reason
  // says which value).
  static size_t parse_node(wkt_object& parent, const std::vector<token>& tokens, size_t keyword,
                           std::string& reason);
  void append_tokens(std::vector<token>& out) const;

  std::string keyword_;
  boost::container::small_vector<wkt_value, 2> values_;
  std::vector<wkt_object> children_;
};

// Keyword classes, all through is_keyword.
bool is_horizontal_crs_object(const wkt_object& node); // COMPD_CS, FITTED_CS, GEOCCS, GEOGCS, PROJCS
bool is_crs_object(const wkt_object& node);            // those, VERT_CS or LOCAL_CS
bool is_horizontal_or_vertical_crs_object(const wkt_object& node);
bool is_vertical_crs_object(const wkt_object& node);
bool is_transform_object(const wkt_object& node);
// Tests on the end of the node's keyword.
bool is_crs_keyword(const wkt_object& node);
bool is_math_transform_keyword(const wkt_object& node);
bool is_transform_keyword(const wkt_object& node);
bool is_datum_or_spheroid_keyword(const wkt_object& node);

// Model tests: a PARAM_MT of these names anywhere in the tree, or the names
// anywhere in a text (ignoring case).
bool has_grid_shift_model(const const_wkt_object_interface& tree);
bool has_time_dependent_helmert(const const_wkt_object_interface& tree);
bool has_height_model(const const_wkt_object_interface& tree);
bool has_grid_shift_model(const std::string& text);
bool has_time_dependent_helmert(const std::string& text);
bool has_height_model(const std::string& text);

// The letters and digits of the text's quoted parts, runs joined by one "_".
std::string wkt_text_key(const std::string& text);
// A decimal integer; 0 when the text does not convert or is out of range.
int32_t text_to_int32(const std::string& text);

} // namespace Hvl::geo2::wkt
