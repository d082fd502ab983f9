// Polar stereographic (EPSG methods 9810 variant A, scale at the pole;
// 9829 variant B, standard parallel of true scale; 9830 variant C,
// standard parallel with the false origin on its latitude circle), after
// EPSG Guidance Note 7-2 section 3.4.2, and recognition of the two
// Universal Polar Stereographic zones.
//
// Parameters: origin (7, 8), false origin (9, 10), k0 (11), standard
// parallel (12), variant (26: 1 = A, 2 = B, 3 = C); the axis orientation
// (27) is written from the pole. The pole is north for a latitude of
// origin >= 0 in variant A and for a standard parallel >= 0 in B and C.
// No input is refused.
#pragma once

#include "geo2/projections/map_projection.h"

namespace Hvl::geo2 {

class polar_stereographic : public map_projection {
public:
    polar_stereographic();
    // Variant A.
    polar_stereographic(const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin,
                        double scale_factor);
    // Variant B.
    polar_stereographic(const datum_ellipsoid& ellipsoid, double longitude_of_origin, double standard_parallel,
                        const plane_pair& false_origin);
    // Variant C.
    polar_stereographic(const datum_ellipsoid& ellipsoid, double longitude_of_origin, double standard_parallel,
                        double false_easting, double false_northing);
    polar_stereographic(const polar_stereographic&) = default;
    polar_stereographic& operator=(const polar_stereographic&) = default;
    ~polar_stereographic() override = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override;
    std::string method_name() const override;
    uint32_t tag() const override { return make_tag("fpst"); }

    double convergence(const vertex3& p) const override;
    // Includes the axis scale (k0 in A, kF in B, 1 in C).
    scale_pair point_scale_factor(const vertex3& p) const override;
    bool is_conformal() const override { return true; }
    bool is_ups() const override { return is_ups_north() || is_ups_south(); }
    bool is_ups_north() const;
    bool is_ups_south() const;

    void update_derived() override;
    // The base's faults, and a flattening beyond what the inverse holds
    // (conformal_inverse_max_flattening).
    std::string definition_fault() const override;
    bool uses_parameter(projection_parameter_id_t id) const override;

    // 7: 90 or -90 (degrees), 9 and 10: 2000000, 11: 0.994, others 0.
    static double ups_parameter_default(projection_parameter_id_t id, bool north);

    double pole_sign() const { return pole_sign_; }
    double rho_factor() const { return rho_factor_; }
    double northing_offset() const { return northing_offset_; }

protected:
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;

private:
    polar_stereographic(const datum_ellipsoid& ellipsoid, double longitude_of_origin, double standard_parallel,
                        const plane_pair& false_origin, int32_t variant);
    bool is_ups_at(double latitude_deg) const;

    double pole_sign_ = 1.0;
    double rho_factor_ = 0.0;
    double northing_offset_ = 0.0;
};

class reverse_polar_stereographic : public polar_stereographic {
public:
    reverse_polar_stereographic() = default;
    reverse_polar_stereographic(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                const plane_pair& false_origin, double scale_factor)
        : polar_stereographic(ellipsoid, origin, false_origin, scale_factor)
    {
    }
    reverse_polar_stereographic(const datum_ellipsoid& ellipsoid, double longitude_of_origin,
                                double standard_parallel, const plane_pair& false_origin)
        : polar_stereographic(ellipsoid, longitude_of_origin, standard_parallel, false_origin)
    {
    }
    reverse_polar_stereographic(const datum_ellipsoid& ellipsoid, double longitude_of_origin,
                                double standard_parallel, double false_easting, double false_northing)
        : polar_stereographic(ellipsoid, longitude_of_origin, standard_parallel, false_easting, false_northing)
    {
    }
    explicit reverse_polar_stereographic(const polar_stereographic& other) : polar_stereographic(other) {}

    vertex3 apply(const vertex3& v) const override { return inverse_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::projected_metres; }
    uint16_t target_kind() const override { return kind::geographic_radians; }
    int32_t method_code() const override { return -polar_stereographic::method_code(); }
    uint32_t tag() const override { return make_tag("rpst"); }
};

} // namespace Hvl::geo2
