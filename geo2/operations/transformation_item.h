// The parameter set of every datum transformation definition: ellipsoids,
// family, the coordinate kind it works in, three offsets, a factor (with
// its reciprocal), an accuracy, a method variant and one further integer,
// each with a numeric id through which it is read and set as a number or
// as text.
#pragma once

#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/method_items.h"

#include <cstdint>
#include <string>

namespace Hvl::geo2 {

enum transformation_parameter_id_t : int32_t {
    tp_name = 0,
    tp_status = 1,
    tp_authority_name = 2,
    tp_authority_code = 3,
    tp_method_authority_name = 4,
    tp_method_code = 5,
    tp_source_ellipsoid = 6,
    tp_none_7 = 7,
    tp_target_ellipsoid = 8,
    tp_none_9 = 9,
    tp_family = 10,
    tp_coordinate_kind = 11,
    tp_first_offset = 12,
    tp_second_offset = 13,
    tp_third_offset = 14,
    tp_factor = 15,
    tp_linear_unit_name = 16,
    tp_linear_unit_factor = 17,
    tp_angular_unit_name = 18,
    tp_angular_unit_factor = 19,
    tp_scale_unit_name = 20,
    tp_scale_unit_factor = 21,
    tp_accuracy = 22,
    tp_variant = 23,
    tp_extra_code = 24,
    tp_count = 25,
};

// Family codes.
namespace transformation_family {
inline constexpr int32_t none = 0;
inline constexpr int32_t helmert = 1;
inline constexpr int32_t grid = 2;
inline constexpr int32_t polynomial = 3;
inline constexpr int32_t geographic = 4;
inline constexpr int32_t norway_offshore = -1;
} // namespace transformation_family

class transformation_item : public geodetic_method_item, public parameter_item<transformation_parameter_id_t> {
public:
    transformation_item();
    transformation_item(int32_t family, int32_t coordinate_kind, double first, double second, double third,
                        double factor);
    transformation_item(int32_t family, int32_t coordinate_kind, const datum_ellipsoid& source,
                        const datum_ellipsoid& target, double first, double second, double third, double factor);
    transformation_item(const transformation_item& other);
    // Ends with update_derived, so the concrete transformation recomputes.
    transformation_item& operator=(const transformation_item& other);
    ~transformation_item() override = default;

    // Offsets, factor and accuracy exact; units and areas within their
    // tolerances; ellipsoids by their axes.
    bool operator==(const transformation_item& other) const;
    bool operator!=(const transformation_item& other) const { return !(*this == other); }

    void set_source_ellipsoid(const datum_ellipsoid& e, bool notify);
    const datum_ellipsoid& source_ellipsoid() const { return source_ellipsoid_; }
    void set_target_ellipsoid(const datum_ellipsoid& e, bool notify);
    const datum_ellipsoid& target_ellipsoid() const { return target_ellipsoid_; }
    void set_family(int32_t family, bool notify);
    int32_t family() const { return family_; }
    void set_coordinate_kind(int32_t kind, bool notify);
    int32_t coordinate_kind() const { return coordinate_kind_; }
    void set_offsets(double first, double second, double third, bool notify);
    double first_offset() const { return offsets_[0]; }
    double second_offset() const { return offsets_[1]; }
    double third_offset() const { return offsets_[2]; }
    // A factor not above DBL_EPSILON in size is ignored.
    void set_factor(double value, bool notify);
    double factor() const { return factor_; }
    double reciprocal_factor() const { return reciprocal_factor_; }
    void set_accuracy(double value, bool notify);
    double accuracy() const { return accuracy_; }
    void set_variant(int32_t variant, bool notify);
    int32_t variant() const { return variant_; }
    void set_extra_code(int32_t code, bool notify);
    int32_t extra_code() const { return extra_code_; }

    double parameter_value(transformation_parameter_id_t id) const override;
    void set_parameter_value(transformation_parameter_id_t id, double value, bool notify) override;
    // A number parameter whose text holds no number keeps its value and bit.
    void set_parameter_text(transformation_parameter_id_t id, const std::string& text, bool notify) override;
    bool is_parameter_set(transformation_parameter_id_t id) const override;
    std::string parameter_text(transformation_parameter_id_t id) const override;
    int32_t parameter_unit_kind(transformation_parameter_id_t id) const override;
    bool uses_parameter(transformation_parameter_id_t id) const override;

    // The unit the coordinate kind's high byte names; nothing for others.
    void set_default_units() override;
    void set_default_area() override;

protected:
    // Stores nothing itself: the bit, then the notification when the id is used.
    void mark_and_notify(transformation_parameter_id_t id, bool notify);

    datum_ellipsoid source_ellipsoid_;
    datum_ellipsoid target_ellipsoid_;
    int32_t family_ = 0;
    int32_t coordinate_kind_ = 0;
    double offsets_[3] = {0.0, 0.0, 0.0};
    double factor_ = 1.0;
    double reciprocal_factor_ = 1.0;
    double accuracy_ = 0.0;
    int32_t variant_ = 0;
    int32_t extra_code_ = 0;

private:
    // Takes a factor over by the zero rule; true when it was taken.
    bool store_factor(double value);
};

} // namespace Hvl::geo2
