// Equidistant cylindrical projections: the ellipsoidal form (EPSG method
// 1028: eastings along the standard parallel, northings the meridian arc,
// exact to rounding on every flattening up to 1/2; a larger one is refused
// with that limit named), the spherical form (1029: sphere of radius R,
// parameter 17, with the standard parallel carried by the x axis scale)
// and the plate carree (9825: the identity, radians in and out).
#pragma once

#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/projection_twin.h"

#include <string>

namespace Hvl::geo2 {

class datum_sphere;

class equidistant_cylindrical : public map_projection {
public:
    equidistant_cylindrical();
    // Marks ids 7 to 10 (11 when k0 is not 1); parameter 12 := lat0, unmarked.
    equidistant_cylindrical(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                            const plane_pair& false_origin, double scale_factor);
    // Origin (lon0, 0), k0 1; marks 8, 9, 10 and 12.
    equidistant_cylindrical(const datum_ellipsoid& ellipsoid, double longitude_of_origin, double standard_parallel,
                            const plane_pair& false_origin);
    equidistant_cylindrical(const equidistant_cylindrical&) = default;
    equidistant_cylindrical& operator=(const equidistant_cylindrical&) = default;
    ~equidistant_cylindrical() override = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return 1028; }
    std::string method_name() const override { return "Equidistant Cylindrical"; }
    uint32_t tag() const override { return make_tag("fedc"); }
    bool is_conformal() const override { return false; }
    double convergence(const vertex3&) const override { return 0.0; }

    // The standard parallel is lat0 unless lat0 is 0, else parameter 12.
    void update_derived() override;
    // The ellipsoid's faults, then a flattening above 1/2.
    std::string definition_fault() const override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_latitude_of_origin || id == pp_standard_parallel_1;
    }

    double standard_parallel_radius() const { return standard_parallel_radius_; }

protected:
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;

    double standard_parallel_radius_ = 0.0;
    meridian_distance meridian_;
};

class reverse_equidistant_cylindrical
    : public reverse_projection<equidistant_cylindrical, reverse_equidistant_cylindrical> {
public:
    using reverse_projection::reverse_projection;
};

// Variant 1: the standard parallel is the latitude of origin; 2: given;
// 3: the x scale is cos(phi1 - phi0) (oblique form).
class equidistant_cylindrical_spherical : public map_projection {
public:
    equidistant_cylindrical_spherical();
    equidistant_cylindrical_spherical(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                      const plane_pair& false_origin, double scale_factor);
    equidistant_cylindrical_spherical(const datum_sphere& sphere, const plane_pair& origin,
                                      const plane_pair& false_origin, double scale_factor);
    equidistant_cylindrical_spherical(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                      double standard_parallel, const plane_pair& false_origin, double scale_factor);
    equidistant_cylindrical_spherical(const datum_sphere& sphere, const plane_pair& origin,
                                      double standard_parallel, const plane_pair& false_origin, double scale_factor);
    equidistant_cylindrical_spherical(const equidistant_cylindrical_spherical&) = default;
    equidistant_cylindrical_spherical& operator=(const equidistant_cylindrical_spherical&) = default;
    ~equidistant_cylindrical_spherical() override = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return 1029; }
    std::string method_name() const override { return "Equidistant Cylindrical Spherical"; }
    uint32_t tag() const override { return make_tag("feds"); }
    bool is_conformal() const override { return false; }
    double convergence(const vertex3&) const override { return 0.0; }
    scale_pair point_scale_factor(const vertex3& p) const override;

    // R := the Gaussian radius at phi1 while R <= 0; axis scales (k0 c, k0, 1).
    void update_derived() override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_scale_factor || id == pp_standard_parallel_1 ||
               id == pp_parameter_17 || id == pp_variant;
    }

    double radius() const { return parameter_17(); }

protected:
    void finish_construction(double scale_factor, int32_t variant, double standard_parallel);
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;
};

class reverse_equidistant_cylindrical_spherical
    : public reverse_projection<equidistant_cylindrical_spherical, reverse_equidistant_cylindrical_spherical> {
public:
    using reverse_projection::reverse_projection;
};

class plate_carree : public map_projection {
public:
    plate_carree() = default;
    // Origin and false origin (0, 0), k0 1; nothing marked.
    explicit plate_carree(const datum_ellipsoid& ellipsoid);
    explicit plate_carree(const datum_sphere& sphere);
    plate_carree(const plate_carree&) = default;
    plate_carree& operator=(const plate_carree&) = default;
    ~plate_carree() override = default;

    vertex3 apply(const vertex3& v) const override { return v; }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return 9825; }
    std::string method_name() const override { return "Plate Carree"; }
    uint32_t tag() const override { return make_tag("fppc"); }
    bool is_conformal() const override { return false; }
    double convergence(const vertex3&) const override { return 0.0; }

    void update_derived() override {}
    bool uses_parameter(projection_parameter_id_t) const override { return false; }

protected:
    vertex3 inverse_map(const vertex3& grid) const { return grid; }
};

class reverse_plate_carree : public reverse_projection<plate_carree, reverse_plate_carree> {
public:
    using reverse_projection::reverse_projection;
};

} // namespace Hvl::geo2
