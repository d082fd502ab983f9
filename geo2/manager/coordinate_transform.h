// A transform from one datum and coordinate kind to another through a
// working coordinate manager of its own list. The conversion is described
// by a forward pair of ends and the reverse pair derived from it. Every
// failure gives the zero vertex; nothing leaves as an exception, and
// last_succeeded says whether the last conversion reached a valid value
// (never for a coordinate that is no finite number or a latitude beyond
// 90 degrees, whose reason last_refusal gives).
//
// One thread per transform: converting changes the working manager's held
// positions (the transform's mutable working state). Copies are
// independent, with managers of their own.
#pragma once

#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Hvl::geo2 {

class coordinate_transform : public transform {
public:
    coordinate_transform();
    coordinate_transform(const coordinate_transform& other);
    coordinate_transform& operator=(const coordinate_transform& other);
    ~coordinate_transform() override = default;

    vertex3 apply(const vertex3& v) const override { return forward(v); }
    std::unique_ptr<transform> clone() const override;
    // A copy with the two pairs exchanged.
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return forward_pair_.first.kind(); }
    uint16_t target_kind() const override { return forward_pair_.second.kind(); }
    uint32_t tag() const override { return make_tag("ctrf"); }

    bool is_valid() const { return has_ends() || is_empty(); }
    bool has_ends() const;
    // Both codes 0, both unit words 0 and the two kinds equal (what
    // reset_ends leaves): an identity.
    bool is_empty() const;

    // Direct conversion by datum indices (-1 and indices past the records
    // mean the current datum) or names; the ends are not touched.
    vertex3 convert(const vertex3& v, int32_t a, uint16_t kind_a, int32_t b, uint16_t kind_b) const;
    vertex3 convert(const vertex3& v, const std::string& a, uint16_t kind_a, const std::string& b,
                    uint16_t kind_b) const;
    // An index past the records is the WGS 84 datum on the first end and the
    // current datum on the second; an empty name is the WGS 84 datum first
    // and the current datum second. The answer is is_valid; false without a
    // working manager or when it has no WGS 84 record or current datum
    // after preparing every manager, the ends then left as they were.
    bool set_ends(int32_t a, uint16_t kind_a, int32_t b, uint16_t kind_b);
    bool set_ends(const std::string& a, uint16_t kind_a, const std::string& b, uint16_t kind_b);
    vertex3 apply_2d(double x, double y) const;

    vertex3 forward(const vertex3& v) const { return through(v, forward_pair_); }
    vertex3 reverse(const vertex3& v) const { return through(v, reverse_pair_); }
    bool last_succeeded() const { return last_ok_; }
    // Why the last conversion failed: its input or result was no position
    // (position_refusal), an operation gave no value for it (its reason,
    // conversion_failure) or the transform has no ends; empty when it
    // succeeded.
    const std::string& last_refusal() const { return last_refusal_; }

    // Managers.
    const transform_manager& managers() const { return managers_; }
    coordinate_manager* set_manager(const transform_manager& managers);
    int32_t add_manager_and_use(const coordinate_manager& manager);
    int32_t add_manager(const coordinate_manager& manager);
    int32_t duplicate_first_manager();
    int32_t use_manager(int32_t index);
    int32_t use_last_manager() { return use_manager(managers_.count() - 1); }
    int32_t use_first_manager() { return use_manager(managers_.count() > 0 ? 0 : -1); }
    coordinate_manager* working_manager() const { return working_manager_; }
    int32_t working_index() const { return working_index_; }
    void clear();
    // The ends lose their values and unit words; names, codes and kinds stay.
    void clear_ends();
    std::string current_datum_name() const;
    std::string wgs84_datum_name() const;

    // Ends.
    const end_pair& forward_pair() const { return forward_pair_; }
    const end_pair& reverse_pair() const { return reverse_pair_; }
    void set_forward_pair(const end_pair& pair);
    void derive_reverse_ends();
    void swap_directions();
    bool reset_ends();

    // Fixed set-ups on the working manager's WGS 84 and current datum.
    bool set_wgs84_to_current() { return set_fixed(true, 0x8212, false, 0x802C); }
    bool set_current_to_wgs84() { return set_fixed(false, 0x802C, true, 0x8212); }
    bool set_geographic_to_grid() { return set_fixed(false, 0x8212, false, 0x802C); }
    bool set_grid_to_geographic() { return set_fixed(false, 0x802C, false, 0x8212); }
    bool set_wgs84_to_current_vertical() { return set_fixed(true, 0x8212, false, 0x8222); }
    bool set_current_vertical_to_wgs84() { return set_fixed(false, 0x8222, true, 0x8212); }
    bool set_geographic_to_geocentric() { return set_fixed(false, 0x8212, false, 0x8001); }
    bool set_geocentric_to_geographic() { return set_fixed(false, 0x8001, false, 0x8212); }
    // mode < 0: 1 with a named reference, else 0; mode >= 1 starts on the
    // WGS 84 record, else on the current one. The current end takes
    // projected_kind when there is a map projection.
    bool set_reference_to_current(uint16_t kind, uint16_t projected_kind, int mode);
    bool set_current_to_reference(uint16_t kind, uint16_t projected_kind, int mode);

    // Unit words of the forward ends for callers with other units; act only
    // when both forward codes are >= 0.
    void set_geographic_units(uint16_t angular_word, uint16_t linear_word);
    uint16_t geographic_units() const;
    void set_projected_units(uint16_t linear_word);
    uint16_t projected_units() const;

private:
    vertex3 through(const vertex3& v, const end_pair& pair) const;
    // The identity's answer: v, unless it is no position of the kind.
    vertex3 unchanged(const vertex3& v, uint16_t kind) const;
    void renew_working(int32_t index);
    bool ready_for_ends();
    bool set_fixed(bool first_wgs84, uint16_t kind_a, bool second_wgs84, uint16_t kind_b);
    bool set_reference(uint16_t kind, uint16_t projected_kind, int mode, bool to_current);
    // The non-zero unit word of the first forward end of the kind (the
    // second end first when asked), else the fallback; 0 without codes.
    uint16_t end_units(bool (*of_kind)(uint16_t), bool second_first, uint16_t fallback) const;

    // Conversions change the working manager's held positions.
    mutable transform_manager managers_;
    end_pair forward_pair_;
    end_pair reverse_pair_;
    coordinate_manager* working_manager_ = nullptr;
    int32_t working_index_ = -1;
    mutable bool last_ok_ = false;
    mutable std::string last_refusal_;
};

} // namespace Hvl::geo2
