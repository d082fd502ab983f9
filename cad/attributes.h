/*
 * Packs four-character tags into integers at compile time and keeps key/value pairs in one vector
 * ordered by key. Keyed access goes through the private binary search: a lookup tests whether the
 * position found holds the key, and an insertion puts the new item at that same position, which
 * keeps the keys sorted and unique. Insertions and erasures shift items, so iterators and
 * references taken before them may no longer hold.
 */
#pragma once
// Attribute codes and the flat sorted maps that hold a primitive's attributes.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Hvl::cad {

// Four ASCII characters, the first in the most significant byte ('name' is 0x6E616D65).
// Plain numbers (1500) are codes as well.
using attribute_code = std::uint32_t;

// The parameter takes an array of exactly five chars, such as a four-character literal with its
// terminator, so a literal of another length does not compile. Going through unsigned char keeps a
// negative char from spreading its sign bit over the other bytes.
constexpr attribute_code four_cc(const char (&text)[5])
{
    return attribute_code(static_cast<unsigned char>(text[0])) << 24 |
           attribute_code(static_cast<unsigned char>(text[1])) << 16 |
           attribute_code(static_cast<unsigned char>(text[2])) << 8 |
           attribute_code(static_cast<unsigned char>(text[3]));
}

// Codes used by the model itself.
inline constexpr attribute_code next_free_id_code = 1500;

// Sorted vector of unique keys, searched by binary search; insertion keeps the order.
// Keeps attribute lookups cheap and the iteration order stable for writers.
template <class Key, class Value>
class sorted_map {
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using container_type = std::vector<value_type>;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;
    using size_type = typename container_type::size_type;

    // The key is writable through this iterator; changing it would break the order the search
    // depends on, so callers may change the value alone.
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    size_type size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    // The position found is the first key not below the one sought, so it still has to be tested:
    // with keys 3 and 7, a search for 5 lands on 7 and gives end().
    iterator find(const Key& key)
    {
        auto it = lower(key);
        return (it != items_.end() && !(key < it->first)) ? it : items_.end();
    }
    const_iterator find(const Key& key) const
    {
        auto it = lower(key);
        return (it != items_.end() && !(key < it->first)) ? it : items_.end();
    }
    bool contains(const Key& key) const { return find(key) != end(); }
    size_type count(const Key& key) const { return contains(key) ? 1 : 0; }

    // Absent keys are inserted with a value-initialised value (0, empty text).
    Value& operator[](const Key& key)
    {
        auto it = lower(key);
        if (it == items_.end() || key < it->first)
            it = items_.insert(it, value_type(key, Value{}));
        return it->second;
    }

    // The flag is true for a new item and false when the value of an existing one was replaced.
    template <class V>
    std::pair<iterator, bool> insert_or_assign(const Key& key, V&& value)
    {
        auto it = lower(key);
        if (it != items_.end() && !(key < it->first)) {
            it->second = std::forward<V>(value);
            return {it, false};
        }
        return {items_.insert(it, value_type(key, std::forward<V>(value))), true};
    }

    Value& at(const Key& key)
    {
        auto it = find(key);
        if (it == end())
            throw std::out_of_range("sorted_map: key not found");
        return it->second;
    }
    const Value& at(const Key& key) const
    {
        auto it = find(key);
        if (it == end())
            throw std::out_of_range("sorted_map: key not found");
        return it->second;
    }

    size_type erase(const Key& key)
    {
        auto it = find(key);
        if (it == end())
            return 0;
        items_.erase(it);
        return 1;
    }
    iterator erase(const_iterator position) { return items_.erase(position); }

    // Items stand in key order, so two maps with the same content are equal whatever the order of
    // insertion.
    friend bool operator==(const sorted_map& a, const sorted_map& b) { return a.items_ == b.items_; }
    friend bool operator!=(const sorted_map& a, const sorted_map& b) { return !(a == b); }

private:
    iterator lower(const Key& key)
    {
        return std::lower_bound(items_.begin(), items_.end(), key,
                                [](const value_type& item, const Key& k) { return item.first < k; });
    }
    const_iterator lower(const Key& key) const
    {
        return std::lower_bound(items_.begin(), items_.end(), key,
                                [](const value_type& item, const Key& k) { return item.first < k; });
    }

    container_type items_;
};

} // namespace Hvl::cad
