// The operations a datum definition stands for: geographic <-> geocentric
// within a geodetic datum (with its prime meridian), projected <->
// engineering coordinates by an engineering grid, and the null step of a
// transformation. None of them has a failing computation; an input that
// does not fit goes through the invalid-input policy.
#pragma once

#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/operations/transform.h"
#include "geo2/operations/transformation.h"

#include <memory>

namespace Hvl::geo2 {

class geodetic_datum;

// Source: geographic radians counted from the datum's prime meridian
// (274); target: geocentric metres on its ellipsoid (4113). Both ends
// carry the datum's name.
class geodetic_datum_operation final : public operation {
public:
    explicit geodetic_datum_operation(const geodetic_datum& datum);
    geodetic_datum_operation(const datum_ellipsoid& ellipsoid, const datum_meridian& meridian);
    geodetic_datum_operation(const geodetic_datum_operation& other);

    void release() override {}
    std::unique_ptr<operation> clone() const override;
    position_item* forward(const position_item& in) override;
    position_item* backward(const position_item& in) override;
    bool plain_step(bool forward, const vertex3& in, uint16_t in_kind, vertex3& out) const override;

    bool has_meridian() const { return has_meridian_; }

private:
    geodetic_datum_operation(const std::string& name, const datum_ellipsoid& ellipsoid, double meridian);
    static bool offset_is_set(const vertex3& offset);

    geographic_to_geocentric to_geocentric_;
    geocentric_to_geographic to_geographic_;
    longitude_rotation meridian_back_;
    longitude_rotation meridian_forward_;
    bool has_meridian_;
};

// Source: projected (4116), target: engineering (4120); the end kinds
// follow the last input. Without a transform values pass unchanged.
class engineering_datum_operation : public operation {
public:
    explicit engineering_datum_operation(const transform* grid);
    engineering_datum_operation(const engineering_datum_operation& other);
    ~engineering_datum_operation() override = default;

    void release() override;
    std::unique_ptr<operation> clone() const override;
    position_item* forward(const position_item& in) override;
    position_item* backward(const position_item& in) override;
    // Projected and not engineering, of the source's reference.
    bool accepts_source(const position_item& p) const override;
    // Engineering, of the target's reference.
    bool accepts_target(const position_item& p) const override;

    // Holds a clone and the inverse of t; nothing when t is already held.
    void set_transform(const transform* t);
    const transform* forward_transform() const { return forward_transform_.get(); }

private:
    std::unique_ptr<transform> forward_transform_;
    std::unique_ptr<transform> inverse_transform_;
};

// Passes the value through unchanged, with no input check.
class null_transformation_operation : public transformation_operation {
public:
    explicit null_transformation_operation(uint16_t coordinate_kind);

    void release() override {}
    std::unique_ptr<operation> clone() const override;
    position_item* forward(const position_item& in) override;
    position_item* backward(const position_item& in) override;
    bool plain_step(bool forward, const vertex3& in, uint16_t in_kind, vertex3& out) const override;
};

} // namespace Hvl::geo2
