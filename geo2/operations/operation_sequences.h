// Chains of operations: a datum conversion holds the operations within one
// datum (geographic, geocentric, projected, engineering, heights), a datum
// transformation the path of operations from one datum to another. The
// chains do not own the operations their owner gives them; a datum
// conversion does share the ownership of the bridging clones it inserts
// itself while linking, since nobody else knows of them.
#pragma once

#include "geo2/operations/operation.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Hvl::geo2 {

// Two neighbours of a chain that share no end and cannot be bridged.
class invalid_sequence : public geo_error {
public:
    invalid_sequence(const operation* first, const operation* second)
        : geo_error("geo2::error: Cannot link two unrelated operations"), first_(first), second_(second)
    {
    }
    const operation* first() const { return first_; }
    const operation* second() const { return second_; }

private:
    const operation* first_;
    const operation* second_;
};

// The kind bits an operation adds going forward: projected, engineering
// and the two heights its target kind has and its source kind lacks.
uint16_t kind_gain(const operation& op);
bool kind_gain_forward(uint16_t held_kind, uint16_t wanted_kind, const operation* op);
bool kind_gain_backward(uint16_t held_kind, uint16_t wanted_kind, const operation* op);
// (b & mask) - (a & mask), the mask 15 when the low four bits differ, else 240.
int kind_difference(uint16_t a, uint16_t b);

class operation_sequence_container {
public:
    operation_sequence_container() = default;
    // Pointers copied, null ones skipped.
    operation_sequence_container(const operation_sequence_container& other);
    operation_sequence_container& operator=(const operation_sequence_container& other);
    virtual ~operation_sequence_container() = default;

    virtual void clear() { operations_.clear(); }

    void push_back(operation* op) { operations_.push_back(op); }
    operation* at(int i) const;
    int size() const { return static_cast<int>(operations_.size()); }
    bool empty() const { return operations_.empty(); }
    const std::vector<operation*>& operations() const { return operations_; }

    operation* find_by_type_and_code(int32_t type, int32_t code) const;
    operation* find_by_type_and_end(int32_t type, uint16_t kind, int32_t code) const;
    operation* find_by_end(uint16_t kind, int32_t code) const;

protected:
    std::vector<operation*> operations_;
};

class datum_conversion : public operation_sequence_container {
public:
    explicit datum_conversion(int32_t key = -1) : key_(key) {}

    int32_t key() const { return key_; }
    void set_key(int32_t key) { key_ = key; }
    void clear() override;

    // Makes each pair of neighbours meet, inserting a clone of the chain's
    // geodetic datum or projection operation where the kinds call for one;
    // invalid_sequence when a pair cannot be bridged (the clones inserted
    // before stay).
    void link();
    // link, then numbers 0, 1, 2, ... along the chain; false for an empty chain.
    bool link_and_number();
    // The bridging step of link for one pair, without throwing.
    bool bridge(operation* previous, operation* next);
    // Nothing inserted when existing is not in the chain.
    void insert_before(operation* new_op, operation* existing);

    void set_position(const position_item& p);
    void set_position(const vertex3& v, int32_t code, uint16_t kind);
    // Walks the chain forward or backward until p has the wanted kind; a
    // geocentric position is left alone. The walk stops at a step that
    // left p without a valid value, so its failure flag stays in p.
    void convert_to(position_item& p, uint16_t wanted_kind);
    void forward_to(position_item& p, uint16_t wanted_kind);
    void backward_to(position_item& p, uint16_t wanted_kind);
    position_item convert(const vertex3& v, int32_t code, uint16_t kind, uint16_t wanted_kind);

    // How many bridging clones this chain holds.
    std::size_t bridge_count() const { return bridges_.size(); }

private:
    // Operation type that bridges a target of kind k1 to a source of kind
    // k2; -1 when none does.
    static int32_t bridge_type(uint16_t k1, uint16_t k2);
    bool insert_bridge(std::unique_ptr<operation> clone, operation* existing);

    int32_t key_;
    std::vector<std::shared_ptr<operation>> bridges_;
};

class datum_transformation : public operation_sequence_container {
public:
    datum_transformation(int32_t from_datum, int32_t to_datum) : from_datum_(from_datum), to_datum_(to_datum) {}

    int32_t from_datum() const { return from_datum_; }
    int32_t to_datum() const { return to_datum_; }
    void set_to_datum(int32_t datum) { to_datum_ = datum; }

    // Runs p through the operations in order, stopping at the first whose
    // end of (code, kind) (or of (code, 274) for a kind that is not
    // geocentric) holds a value.
    void apply(position_item& p, int32_t code, uint16_t kind);
    // As apply on a position at the first operation's source end holding v
    // of kind v_kind. An empty chain gives v itself with that kind and code.
    position_item apply_value(const vertex3& v, uint16_t v_kind, int32_t code, uint16_t wanted_kind);

private:
    int32_t from_datum_;
    int32_t to_datum_;
};

class operation_map {
public:
    // Ignored for a negative key or a null operation.
    void add(int32_t key, operation* op);
    datum_conversion* find(int32_t key);

    operation* find_by_end(uint16_t kind, int32_t code);
    operation* find_by_type_and_code(int32_t type, int32_t code);
    operation* find_by_type_and_end(int32_t type, uint16_t kind, int32_t code);
    void set_position(const position_item& p);
    void set_position(const vertex3& v, int32_t code, uint16_t kind);
    void convert_to(position_item& p, uint16_t wanted_kind);
    // link_and_number on every chain in key order; false at the first empty one.
    bool link_all();
    void reset_values();
    void clear() { chains_.clear(); }
    std::size_t size() const { return chains_.size(); }

private:
    std::map<int32_t, datum_conversion> chains_;
};

class datum_transformation_map {
public:
    // Ignored for a negative key; appends a copy.
    void add(int32_t key, const datum_transformation& chain);
    datum_transformation* find(int32_t key, int32_t to_datum);
    void clear();
    std::size_t size() const { return chains_.size(); }

private:
    std::map<int32_t, std::vector<datum_transformation>> chains_;
};

} // namespace Hvl::geo2
