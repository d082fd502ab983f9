// The operation that applies a Helmert-type geocentric transform between
// two geocentric positions, optionally in the fixed-height mode where the
// shift is evaluated at a fixed ellipsoidal height and the position's own
// height above it is carried across.
#pragma once

#include "geo2/operations/transformation.h"

#include <memory>
#include <string>

namespace Hvl::geo2
{

class transformation_matrix;

// Clones of the owner's geodetic datum operations (type 1, kind 274) for
// the names of an operation's two ends, fetched when first needed; they
// convert a position at an end between geocentric and geographic form.
class end_datum_operations
{
  public:
    end_datum_operations() = default;
    // Not copied: a copy fetches its own.
    end_datum_operations(const end_datum_operations&) {}
    end_datum_operations& operator=(const end_datum_operations&) = delete;

    void ensure(const operation& self);
    // Converts p when a held operation has the end's code (geographic:
    // geocentric to geographic); the source one first when source_first.
    bool resolve(position_item& p, const position_item& end, bool geographic, bool source_first);
    // The rule of the operations that hold these: ensure, then the held
    // operation of the end's code (the source one first towards geographic
    // form, the target one first towards geocentric), else the base rule.
    bool resolve_for(operation& self, position_item& p, const position_item& end, bool geographic);
    void clear_values();
    void set_names(const std::string& source_name, const std::string& target_name);
    void set_codes(int32_t source_code, int32_t target_code);
    void release();
    bool empty() const { return !source_ && !target_; }

  private:
    std::unique_ptr<operation> source_;
    std::unique_ptr<operation> target_;
};

class transformation_matrix_operation : public transformation_operation
{
  public:
    transformation_matrix_operation(int32_t type, const std::string& source_name,
                                    const std::string& target_name);
    // Takes ownership (null allowed) and holds the transform's inverse.
    explicit transformation_matrix_operation(std::unique_ptr<transform> forward);
    transformation_matrix_operation(std::unique_ptr<transform> forward, double source_height,
                                    double target_height);
    explicit transformation_matrix_operation(const transformation_matrix& definition);
    // The datum operations are not copied; they are fetched again on demand.
    transformation_matrix_operation(const transformation_matrix_operation& other);
    ~transformation_matrix_operation() override = default;

    void set_transform(std::unique_ptr<transform> forward);
    void release_transforms();
    void release_datum_operations();
    void set_heights(double source_height, double target_height);
    void clear_heights();
    bool fixed_heights() const { return fixed_heights_; }
    const transform* forward_transform() const { return forward_.get(); }
    const transform* inverse_transform() const { return inverse_.get(); }
    bool has_datum_operations() const { return !datums_.empty(); }

    void release() override;
    std::unique_ptr<operation> clone() const override;
    position_item* forward(const position_item& in) override;
    position_item* backward(const position_item& in) override;
    // None with fixed heights: their steps go through the datum operations.
    bool plain_step(bool forward, const vertex3& in, uint16_t in_kind, vertex3& out) const override;
    void clear_values() override;
    void set_end_names(const std::string& source_name, const std::string& target_name, bool swap) override;
    void set_end_codes(int32_t source_code, int32_t target_code, bool swap) override;
    bool resolve_geographic_via_owner(position_item& p, const position_item& end) override;
    bool resolve_geocentric_via_owner(position_item& p, const position_item& end) override;

  private:
    position_item* fixed_height_step(const position_item& in, bool forward);

    std::unique_ptr<transform> forward_;
    std::unique_ptr<transform> inverse_;
    double source_height_ = 0.0;
    double target_height_ = 0.0;
    bool fixed_heights_ = false;
    end_datum_operations datums_;
};

} // namespace Hvl::geo2
