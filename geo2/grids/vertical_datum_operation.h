// The operation of a vertical datum: heights above the ellipsoid (kind
// 4116, projected metres with bit 0x10) to heights of the datum (4132,
// bit 0x20) and back. Every model contributes through its own operation
// (a geoid grid, a TIN height correction or a fixed shift), evaluated at
// the same position; the corrections are summed. Going backward subtracts
// the corrections evaluated at the given height-datum position, without
// iteration. The owner converts the position into each model's reference
// (a geoid grid takes geographic radians).
//
// A model without a value at the position ends the sum: the result is the
// input height with that model's state word.
//
// Lifetime: the operations taken from a datum's models, and those that
// add_operation appends, stay their models'; this operation only points
// at them, so an operation built from a datum must not outlive the models
// whose operations it holds. The clones made by the copy and the list
// constructor are its own and are deleted when removed, released or
// destroyed.
#pragma once

#include "geo2/operations/operation.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Hvl::geo2 {

class vertical_datum;

class vertical_datum_operation : public operation {
public:
    // The cached operations of the datum's models, in order; models without
    // an operation are skipped.
    explicit vertical_datum_operation(const vertical_datum& datum);
    // Clones of the non-null operations.
    explicit vertical_datum_operation(const std::vector<const operation*>& operations);
    // Clones of the other's operations.
    vertical_datum_operation(const vertical_datum_operation& other);
    vertical_datum_operation& operator=(const vertical_datum_operation&) = delete;
    ~vertical_datum_operation() override;

    // Empties the list; only the own clones are deleted.
    void release() override { clear_operations(); }
    std::unique_ptr<operation> clone() const override { return std::make_unique<vertical_datum_operation>(*this); }
    // Also for every model operation.
    void set_owner(operation_owner* owner) override;

    // This operation when the type and the source end agree; the kind is
    // not compared.
    operation* find_by_type_and_end(int32_t type, uint16_t kind, int32_t code) override;
    operation* find_by_type_and_end(int32_t type, uint16_t kind, const std::string& name) override;
    operation* find_by_type_and_code(int32_t type, int32_t code) override;
    // Source n, the models from n + 1 on, the target next; returns the
    // target's number + 1.
    int32_t assign_numbers(int32_t n) override;
    void clear_values() override;
    // Ellipsoidal heights of the source's reference (code, else name).
    bool accepts_source(const position_item& p) const override;
    // Heights of the datum of the target's reference.
    bool accepts_target(const position_item& p) const override;

    position_item* forward(const position_item& in) override;
    position_item* backward(const position_item& in) override;

    // A non-null operation is appended (not owned) and given our owner.
    void add_operation(operation* op);
    // Every occurrence is dropped; an own clone is deleted.
    void remove_operation(operation* op);
    void clear_operations();

    std::size_t operation_count() const { return entries_.size(); }
    operation* operation_at(std::size_t i) const { return entries_[i].op; }

private:
    struct entry {
        operation* op;
        bool owned;
    };

    void adopt_clones(const std::vector<const operation*>& operations);
    // The input with the summed corrections (subtracted going backward),
    // or the input height with a failed model's state.
    const position_item& apply_models(const position_item& in, bool forward);

    std::vector<entry> entries_;
};

} // namespace Hvl::geo2
