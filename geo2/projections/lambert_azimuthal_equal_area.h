// Lambert azimuthal equal-area projection on the ellipsoid (EPSG method
// 9820) in its oblique (equatorial included) and polar aspects, after EPSG
// Guidance Note 7-2. The aspect is kept in the axis-orientation field
// (parameter 27, unmarked): 0 oblique, 1 north polar, 2 south polar.
//
// Nothing is thrown; the antipode of the centre has no finite image in the
// oblique aspect.
#pragma once

#include "geo2/projections/projection_twin.h"

namespace Hvl::geo2 {

class lambert_azimuthal_equal_area : public map_projection {
public:
    lambert_azimuthal_equal_area();
    // Marks ids 7 to 10, and 11 when k0 is not 1.
    lambert_azimuthal_equal_area(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                 const plane_pair& false_origin, double scale_factor);
    lambert_azimuthal_equal_area(const lambert_azimuthal_equal_area&) = default;
    lambert_azimuthal_equal_area& operator=(const lambert_azimuthal_equal_area&) = default;
    ~lambert_azimuthal_equal_area() override = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return 9820; }
    std::string method_name() const override { return "Lambert Azimuthal Equal Area"; }
    uint32_t tag() const override { return make_tag("flea"); }
    bool is_conformal() const override { return false; }
    // A latitude of origin beyond 90 degrees, then the ellipsoid's faults.
    std::string definition_fault() const override;
    // The numeric convergence; NaN at the antipode of the centre (no image).
    double convergence(const vertex3& p) const override;

    void update_derived() override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_latitude_of_origin;
    }

    static constexpr int32_t oblique_aspect = 0;
    static constexpr int32_t north_polar_aspect = 1;
    static constexpr int32_t south_polar_aspect = 2;
    int32_t aspect() const { return axis_orientation_; }
    double authalic_radius() const { return rq_; }
    double d() const { return d_; }

protected:
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;

    double qp_ = 0.0;
    double rq_ = 0.0;
    double half_inverse_rq_ = 0.0;
    double d_ = 0.0;
    double sin_beta0_ = 0.0;
    double cos_beta0_ = 1.0;
};

class reverse_lambert_azimuthal_equal_area
    : public reverse_projection<lambert_azimuthal_equal_area, reverse_lambert_azimuthal_equal_area> {
public:
    using reverse_projection::reverse_projection;
};

} // namespace Hvl::geo2
