// The operations of vertical models that are not grids: a height
// correction interpolated in a triangulated network read from a drawing
// (zmt or PRO), and a constant three-dimensional offset.
#pragma once

#include "geo2/grids/loader.h"
#include "geo2/grids/tin_shift.h"
#include "geo2/operations/operation.h"

#include <memory>
#include <string>

namespace Hvl::geo2 {

// Owns its loader and its network. The network is read once, when the
// operation is built (and again in a copy). A missing loader, a file that
// cannot be read or points that admit no triangle leave the network empty:
// every position is then outside the model (state 0x0200 and the error
// policy's value, of the height only).
class tin_shift_operation : public operation {
public:
    tin_shift_operation(const tin_shift_operation& other);
    tin_shift_operation& operator=(const tin_shift_operation&) = delete;
    ~tin_shift_operation() override = default;

    // Deletes the loader; the network read stays.
    void release() override { loader_.reset(); }
    // Subtracts the interpolated correction from the height.
    position_item* forward(const position_item& in) override;
    // Adds the correction interpolated at the given position (no iteration).
    position_item* backward(const position_item& in) override;

    // The kind is the model's; the ends take it with degrees turned into
    // radians.
    void set_model_kind(uint16_t kind);

    const std::string& format_name() const { return format_name_; }
    uint16_t model_kind() const { return model_kind_; }
    const double* value_factors() const { return value_factors_; }
    double data_mask() const { return data_mask_; }
    const tin_loader* loader() const { return loader_.get(); }
    const tin_shift& tin() const { return tin_; }
    // Finding a position's triangle moves the network's current triangle.
    tin_shift& tin() { return tin_; }

protected:
    tin_shift_operation(uint16_t kind, int32_t type, const std::string& format, const double factors[3], double mask);
    // Reads the file through a clone of the format's TIN loader.
    void load(const std::string& file);

    std::string format_name_;
    uint16_t model_kind_ = 0;
    double value_factors_[3];
    double data_mask_;
    std::unique_ptr<tin_loader> loader_;
    tin_shift tin_;

private:
    // The correction at v into end, or the outside-the-model failure.
    bool correct(const vertex3& v, position_item& end, bool inverse);
};

class tin_height_operation : public tin_shift_operation {
public:
    // Built with the grid height operation's type code, as callers of the
    // height models look it up by that code.
    tin_height_operation(uint16_t kind, const std::string& format, const double factors[3], double mask,
                         const std::string& file);
    // Reads the source's file again; without a loader in the source the copy
    // has none and its network is empty.
    tin_height_operation(const tin_height_operation& other);

    std::unique_ptr<operation> clone() const override { return std::make_unique<tin_height_operation>(*this); }
};

// Adds a constant offset, given in the units of the positions, to any kind
// of position; the ends are matched by code, or by name when a code is
// missing.
class fixed_shift_operation : public operation {
public:
    fixed_shift_operation(const vertex3& offset, const std::string& name, int32_t code);
    fixed_shift_operation(const vertex3& offset, const std::string& source_name, const std::string& target_name,
                          int32_t source_code, int32_t target_code);
    fixed_shift_operation(const fixed_shift_operation&) = default;

    // Zeroes the offset.
    void release() override { offset_ = vertex3(0.0, 0.0, 0.0); }
    std::unique_ptr<operation> clone() const override { return std::make_unique<fixed_shift_operation>(*this); }
    position_item* forward(const position_item& in) override;
    position_item* backward(const position_item& in) override;

    // By type and end code; the kind is not looked at.
    operation* find_by_type_and_end(int32_t type, uint16_t kind, int32_t code) override;
    // By type and end name.
    operation* find_by_type_and_end(int32_t type, uint16_t kind, const std::string& name) override;
    operation* find_by_type_and_code(int32_t type, int32_t code) override;
    // Codes when both are set, else names; kinds are not compared.
    bool accepts_source(const position_item& p) const override;
    bool accepts_target(const position_item& p) const override;

    const vertex3& offset() const { return offset_; }

private:
    vertex3 offset_;
};

} // namespace Hvl::geo2
