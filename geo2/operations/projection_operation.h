// The coordinate operation of a map projection: geographic (radians, 274)
// at the source end, projected (metres, 4116) at the target end; forward
// projects and then applies an optional grid shift operation on the
// projected side, backward undoes the shift and then unprojects.
//
// Geographic inputs in degrees are taken as radians before they are stored
// or projected; inputs in grad or with lengths in another unit than the
// metre go to the invalid-input policy, as do inputs of another reference.
// Without a projection both directions throw invalid_transformation with
// the input value; errors of the projection pass through. An inverse whose
// result is no position (latitude beyond +-(pi/2 + 1e-12), or a value
// that is not finite) throws undefined_result with the grid value, as the
// projections do for the points they refuse; after either, the source end
// holds no value.
#pragma once

#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"

#include <memory>

namespace Hvl::geo2 {

// Finite, with |latitude| <= pi/2 + 1e-12 (radians).
bool is_geographic_position(const vertex3& v);

class projection_operation : public operation {
public:
    // Holds a clone of the projection and its inverse (none for null).
    explicit projection_operation(const transform* projection);
    // And a clone of the shift operation (none for null); the caller keeps its own.
    projection_operation(const transform* projection, const operation* shift);
    projection_operation(const projection_operation& other);
    ~projection_operation() override = default;

    void release() override;
    std::unique_ptr<operation> clone() const override;
    void set_owner(operation_owner* owner) override;
    int32_t assign_numbers(int32_t n) override;
    position_item* forward(const position_item& in) override;
    position_item* backward(const position_item& in) override;
    // Radians in and out, without a shift operation; an inverse that gives
    // no position is left to backward, which refuses it.
    bool plain_step(bool forward, const vertex3& in, uint16_t in_kind, vertex3& out) const override;
    void clear_values() override;
    void set_names(const std::string& name) override;
    void set_codes(int32_t code) override;
    // Geographic, of the source's reference, angles in radians or degrees.
    bool accepts_source(const position_item& p) const override;
    // Projected, of the target's reference, lengths in metres.
    bool accepts_target(const position_item& p) const override;

    // Nothing when given the held projection itself.
    void set_projection(const transform* projection);
    void set_shift_operation(const operation* shift);
    void release_projection();
    void release_shift_operation();

    const transform* projection() const { return projection_.get(); }
    const transform* inverse_projection() const { return inverse_.get(); }
    const operation* shift_operation() const { return shift_.get(); }

private:
    std::unique_ptr<transform> projection_;
    std::unique_ptr<transform> inverse_;
    std::unique_ptr<operation> shift_;
};

} // namespace Hvl::geo2
