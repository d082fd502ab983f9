// Oblique stereographic (EPSG method 9809), the double projection of EPSG
// Guidance Note 7-2 section 3.4.1: the ellipsoid onto the Gauss conformal
// sphere of the latitude of origin, then the sphere stereographically from
// the antipode of the origin. Closed forms for the grid convergence and
// the point scale factor.
//
// Parameters: origin (7, 8), false origin (9, 10), k0 (11, the axis scales).
// Input: geographic (longitude, latitude in radians, height); output: grid.
// No point of a sound definition is refused; grid points within 0.0001 of
// the false origin return the origin exactly.
#pragma once

#include "geo2/projections/map_projection.h"
#include "geo2/projections/projection_formulas.h"

namespace Hvl::geo2 {

class stereographic : public map_projection {
public:
    stereographic();
    stereographic(const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin,
                  double scale_factor);
    stereographic(const stereographic&) = default;
    stereographic& operator=(const stereographic&) = default;
    ~stereographic() override = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return 9809; }
    std::string method_name() const override { return "Oblique Stereographic"; }
    uint32_t tag() const override { return make_tag("fost"); }

    double convergence(const vertex3& p) const override;
    // Includes k0.
    scale_pair point_scale_factor(const vertex3& p) const override;
    bool is_conformal() const override { return true; }

    void update_derived() override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_latitude_of_origin || id == pp_longitude_of_origin;
    }
    // The base's faults, and a flattening beyond what the inverse holds
    // (conformal_inverse_max_flattening).
    std::string definition_fault() const override;

    const conformal_sphere& gauss_sphere() const { return sphere_; }

protected:
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;

private:
    // (Lambda, chi) on the sphere of a geographic point, the longitude
    // difference wrapped into [-pi, pi) by whole turns.
    vertex3 sphere_point(const vertex3& geographic) const;

    conformal_sphere sphere_;
    double sphere_diameter_ = 0.0;
    double sin_chi0_ = 0.0;
    double cos_chi0_ = 1.0;
};

class reverse_stereographic : public stereographic {
public:
    reverse_stereographic() = default;
    reverse_stereographic(const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin,
                          double scale_factor)
        : stereographic(ellipsoid, origin, false_origin, scale_factor)
    {
    }
    explicit reverse_stereographic(const stereographic& other) : stereographic(other) {}

    vertex3 apply(const vertex3& v) const override { return inverse_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::projected_metres; }
    uint16_t target_kind() const override { return kind::geographic_radians; }
    int32_t method_code() const override { return -9809; }
    uint32_t tag() const override { return make_tag("rost"); }
};

} // namespace Hvl::geo2
