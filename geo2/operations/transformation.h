// Datum transformations at their three levels: the abstract definition of
// one method with its parameters (transformation), the base of the
// operations such definitions build (transformation_operation), and the
// named catalogue entry from one CRS to another that owns a transformation
// (transformation_definition).
#pragma once

#include "geo2/operations/operation_builder.h"
#include "geo2/operations/transform.h"
#include "geo2/operations/transformation_item.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

namespace Hvl::geo2 {

namespace detail {
// A parameter this close to zero leaves the coordinates as they are.
inline bool is_tiny(double v)
{
    return std::fabs(v) <= DBL_EPSILON;
}
} // namespace detail

class transformation : public operation_builder, public transformation_item {
public:
    transformation() = default;
    transformation(int32_t family, int32_t coordinate_kind, double first, double second, double third,
                   double factor);
    transformation(int32_t family, int32_t coordinate_kind, const datum_ellipsoid& source,
                   const datum_ellipsoid& target, double first, double second, double third, double factor);
    // The copy builds its own operation when first asked.
    transformation(const transformation& other);
    // Parameters and references; the cached operation is not touched.
    transformation& operator=(const transformation& other);
    ~transformation() override = default;

    virtual std::unique_ptr<transformation> clone() const = 0;
    // Null when the family has no transform.
    virtual std::unique_ptr<transform> create_transform() const = 0;
    virtual bool is_identity() const = 0;
    // Exchanges the ellipsoids and the references in place; the families
    // extend it to invert their values.
    virtual void reverse();
    // The class's own EPSG method code and name.
    virtual int32_t class_method_code() const { return 0; }
    virtual std::string class_method_name() const { return {}; }

    // The held method when named, else the class's.
    std::string method_name() const override;
    geo2::authority method_authority() const override;

    authorized_index_item& source_reference() { return source_reference_; }
    const authorized_index_item& source_reference() const { return source_reference_; }
    authorized_index_item& target_reference() { return target_reference_; }
    const authorized_index_item& target_reference() const { return target_reference_; }

protected:
    authorized_index_item source_reference_;
    authorized_index_item target_reference_;
};

// The transformation that changes nothing.
class null_transformation : public transformation {
public:
    null_transformation() = default;
    explicit null_transformation(int32_t coordinate_kind);

    std::unique_ptr<operation> create_operation() const override;
    int32_t operation_type() const override { return operation_type::null; }
    std::unique_ptr<transformation> clone() const override;
    std::unique_ptr<transform> create_transform() const override;
    bool is_identity() const override { return true; }
    void update_derived() override {}
};

class transformation_operation : public operation {
public:
    transformation_operation(int32_t type, uint16_t coordinate_kind, const std::string& source_name,
                             const std::string& target_name);
    transformation_operation(const transformation_operation&) = default;

    // A geographic position enters through the geocentric value of its
    // datum's operation, which the owner gives.
    const position_item* apply(const position_item& p) override;
    // The owner's geodetic datum operation of the datum code, its valued
    // end of that code in geocentric (or geographic) form, then the base
    // apply. undefined_result without owner or such an operation.
    virtual const position_item* apply_via_datum_geocentric(int32_t code);
    virtual const position_item* apply_via_datum_geographic(int32_t code);

private:
    const position_item* apply_via_datum(int32_t code, uint16_t kind);
};

class transformation_definition : public geodetic_item {
public:
    transformation_definition();
    // The transformation cloned; no operation copied.
    transformation_definition(const transformation_definition& other);
    transformation_definition& operator=(const transformation_definition&) = delete;
    ~transformation_definition() override = default;

    void set_source_and_target_names(const std::string& source_name, const std::string& target_name, bool rebuild);
    void set_source_and_target_indices(int32_t source_index, int32_t target_index);
    // "S to T" with both names; empty with no target name; unchanged with
    // only a target name.
    void update_name();

    // Takes ownership; null deletes the held transformation.
    void set_transformation(std::unique_ptr<transformation> t);
    // Holds a clone; the held transformation itself changes nothing.
    void set_transformation_copy(const transformation* t);
    transformation* get_transformation() const { return transformation_.get(); }
    void clear_transformation() { transformation_.reset(); }
    operation* cached_operation() const;

    // The transformation's cached operation with the CRS names on its ends.
    operation* get_operation();
    // A new operation with the CRS names, owned by the caller.
    std::unique_ptr<operation> create_operation() const;
    // References exchanged, the name updated, the transformation reversed;
    // its cached operation is dropped, since it ran the old way.
    void reverse();
    // As reverse, then a new cached operation when there was one.
    operation* reverse_operation();

    bool is_built_in() const override;
    void set_default_unit() override;
    void set_default_area() override;

    const authorized_index_item& source_reference() const { return source_reference_; }
    const authorized_index_item& target_reference() const { return target_reference_; }
    authorized_index_item& source_reference() { return source_reference_; }
    authorized_index_item& target_reference() { return target_reference_; }

private:
    authorized_index_item source_reference_;
    authorized_index_item target_reference_;
    std::unique_ptr<transformation> transformation_;
};

} // namespace Hvl::geo2
