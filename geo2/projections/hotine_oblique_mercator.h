// Hotine oblique Mercator (EPSG methods 9812 with the natural origin on the
// aposphere equator, 9815 with the false origin at the projection centre,
// and 9814 for the Swiss oblique cylindrical case, an initial line due
// east), after EPSG Guidance Note 7-2 section 3.5.2.
//
// Parameters: projection centre (longitude 8, latitude 7), false origin
// (9, 10), k0 (11, as the axis scales), azimuth of the initial line (14),
// rectified grid angle (15) and the variant (26: 1, 2 or 3).
// Input: geographic (longitude, latitude in radians, height); output: grid
// (easting, northing, height). No input is refused: latitudes at or past
// the poles are pulled to +-(pi/2 - 2e-5).
#pragma once

#include "geo2/projections/map_projection.h"

namespace Hvl::geo2 {

class hotine_oblique_mercator : public map_projection {
public:
    hotine_oblique_mercator();
    // Variant 1 (natural origin).
    hotine_oblique_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& centre, const plane_pair& false_origin,
                            double scale_factor, double azimuth, double rectified_grid_angle);
    // Variant 2 (false origin at the centre), or 3 when the azimuth is
    // within 1e-9 of pi/2.
    hotine_oblique_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& centre, double false_easting,
                            double false_northing, double scale_factor, double azimuth, double rectified_grid_angle);
    hotine_oblique_mercator(const hotine_oblique_mercator&) = default;
    hotine_oblique_mercator& operator=(const hotine_oblique_mercator&) = default;
    ~hotine_oblique_mercator() override = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override;
    std::string method_name() const override;
    uint32_t tag() const override { return make_tag("fhom"); }

    // The numeric (kx, ky) of the base, returned as their mean twice.
    scale_pair point_scale_factor(const vertex3& p) const override;
    bool is_conformal() const override { return true; }
    // A centre at a pole, then the ellipsoid's faults.
    std::string definition_fault() const override;

    void update_derived() override;
    bool uses_parameter(projection_parameter_id_t id) const override;

    double radius_factor() const { return radius_factor_; }
    double aposphere_b() const { return aposphere_b_; }
    double aposphere_h() const { return aposphere_h_; }
    double centre_u() const { return centre_u_; }
    double natural_longitude() const { return natural_longitude_; }

protected:
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;

private:
    void mark_constructor_parameters(double azimuth, double rectified_grid_angle);

    double radius_factor_ = 0.0;
    double aposphere_b_ = 0.0;
    double aposphere_h_ = 0.0;
    double sin_gamma0_ = 0.0;
    double cos_gamma0_ = 1.0;
    double sin_gammac_ = 0.0;
    double cos_gammac_ = 1.0;
    double centre_u_ = 0.0;
    double centre_v_ = 0.0;
    double natural_longitude_ = 0.0;
};

class reverse_hotine_oblique_mercator : public hotine_oblique_mercator {
public:
    reverse_hotine_oblique_mercator() = default;
    reverse_hotine_oblique_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& centre,
                                    const plane_pair& false_origin, double scale_factor, double azimuth,
                                    double rectified_grid_angle)
        : hotine_oblique_mercator(ellipsoid, centre, false_origin, scale_factor, azimuth, rectified_grid_angle)
    {
    }
    reverse_hotine_oblique_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& centre,
                                    double false_easting, double false_northing, double scale_factor,
                                    double azimuth, double rectified_grid_angle)
        : hotine_oblique_mercator(ellipsoid, centre, false_easting, false_northing, scale_factor, azimuth,
                                  rectified_grid_angle)
    {
    }
    explicit reverse_hotine_oblique_mercator(const hotine_oblique_mercator& other) : hotine_oblique_mercator(other) {}

    vertex3 apply(const vertex3& v) const override { return inverse_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::projected_metres; }
    uint16_t target_kind() const override { return kind::geographic_radians; }
    int32_t method_code() const override { return -hotine_oblique_mercator::method_code(); }
    uint32_t tag() const override { return make_tag("rhom"); }
};

} // namespace Hvl::geo2
