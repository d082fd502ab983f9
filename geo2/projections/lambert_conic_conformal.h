// Lambert conic conformal projections (EPSG methods 9801 one standard
// parallel, 9826 west orientated, 9802 two standard parallels, 9803
// Belgium, 1051 Michigan) after EPSG Guidance Note 7-2: the cone radius
// r = aF t^n of the conformal function t, at unit scale; the map
// projection base applies k0 (as the axis scales) and the false origin.
//
// Failure: a cone constant with |n| <= 1e-8 (1SP on the equator, 2SP with
// parallels symmetric about the equator) or constants that are not finite
// (1SP with its origin on a pole) describe no cone: `apply` throws
// undefined_result with the input vertex. The convergence is the polar
// angle n dlon - theta_offset at every latitude.
#pragma once

#include "geo2/projections/projection_twin.h"

namespace Hvl::geo2 {

class lambert_conic_conformal_base : public map_projection {
public:
    ~lambert_conic_conformal_base() override = default;

    bool is_conformal() const override { return true; }
    double convergence(const vertex3& p) const override;
    // The base's faults, and a flattening beyond what the inverse holds
    // (conformal_inverse_max_flattening).
    std::string definition_fault() const override;

    double r0() const { return r0_; }
    double n() const { return n_; }
    double af() const { return af_; }
    double theta_offset() const { return theta_offset_; }

protected:
    lambert_conic_conformal_base() = default;
    lambert_conic_conformal_base(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                 const plane_pair& false_origin, double scale_factor)
        : map_projection(ellipsoid, origin, false_origin, scale_factor)
    {
    }
    lambert_conic_conformal_base(const lambert_conic_conformal_base&) = default;
    lambert_conic_conformal_base& operator=(const lambert_conic_conformal_base&) = default;

    void compute_1sp();
    void compute_2sp();
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;
    void check_cone(const vertex3& v) const;

    double r0_ = 0.0;
    double n_ = 0.0;
    double af_ = 0.0;
    double theta_offset_ = 0.0;
};

class lambert_conic_conformal_1sp : public lambert_conic_conformal_base {
public:
    lambert_conic_conformal_1sp();
    // Marks ids 7 to 11 and the variant (1).
    lambert_conic_conformal_1sp(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                const plane_pair& false_origin, double scale_factor);
    lambert_conic_conformal_1sp(const lambert_conic_conformal_1sp&) = default;
    lambert_conic_conformal_1sp& operator=(const lambert_conic_conformal_1sp&) = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return 9801; }
    std::string method_name() const override { return "Lambert Conformal Conic 1SP"; }
    uint32_t tag() const override { return make_tag("fl1p"); }

    void update_derived() override { compute_1sp(); }
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_latitude_of_origin;
    }
};

class reverse_lambert_conic_conformal_1sp
    : public reverse_projection<lambert_conic_conformal_1sp, reverse_lambert_conic_conformal_1sp> {
public:
    using reverse_projection::reverse_projection;
};

// Grid axes west and north when the axis orientation is 3: the false
// easting is stored negated (so that parameter 9 reports it so) and the
// easting is negated, E = FE - k0 x. The stored value is negated only by
// the constructor and by a change of the orientation to or from 3.
class lambert_conic_conformal_1sp_west : public lambert_conic_conformal_1sp {
public:
    // Orientation 0: converts as the 1SP class until one is set.
    lambert_conic_conformal_1sp_west() = default;
    // Orientation 3.
    lambert_conic_conformal_1sp_west(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                     const plane_pair& false_origin, double scale_factor);
    lambert_conic_conformal_1sp_west(const lambert_conic_conformal_1sp_west&) = default;
    lambert_conic_conformal_1sp_west& operator=(const lambert_conic_conformal_1sp_west&) = default;

    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    int32_t method_code() const override { return 9826; }
    std::string method_name() const override { return "Lambert Conformal Conic 1SP West"; }
    uint32_t tag() const override { return make_tag("fl1w"); }

    void parameter_changed(projection_parameter_id_t id) override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return lambert_conic_conformal_1sp::uses_parameter(id) || id == pp_axis_orientation;
    }

protected:
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;
    void orient_false_easting();

    bool false_easting_negated_ = false;
};

class reverse_lambert_conic_conformal_1sp_west
    : public reverse_projection<lambert_conic_conformal_1sp_west, reverse_lambert_conic_conformal_1sp_west> {
public:
    using reverse_projection::reverse_projection;
};

class lambert_conic_conformal_2sp : public lambert_conic_conformal_base {
public:
    lambert_conic_conformal_2sp();
    // Marks ids 7 to 10, 12, 13, the variant (2), and 11 when k0 is not 1.
    lambert_conic_conformal_2sp(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                const plane_pair& false_origin, double scale_factor, double parallel_1,
                                double parallel_2);
    lambert_conic_conformal_2sp(const lambert_conic_conformal_2sp&) = default;
    lambert_conic_conformal_2sp& operator=(const lambert_conic_conformal_2sp&) = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return 9802; }
    std::string method_name() const override { return "Lambert Conformal Conic 2SP"; }
    uint32_t tag() const override { return make_tag("fl2p"); }

    void update_derived() override { compute_2sp(); }
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_latitude_of_origin || id == pp_standard_parallel_1 ||
               id == pp_standard_parallel_2;
    }
};

class reverse_lambert_conic_conformal_2sp
    : public reverse_projection<lambert_conic_conformal_2sp, reverse_lambert_conic_conformal_2sp> {
public:
    using reverse_projection::reverse_projection;
};

// The 2SP method with the polar angle reduced by 29.2985 arc-seconds.
class lambert_conic_conformal_2sp_belgium : public lambert_conic_conformal_2sp {
public:
    static constexpr double belgian_offset = 0.0001420431363598774;

    lambert_conic_conformal_2sp_belgium();
    lambert_conic_conformal_2sp_belgium(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                        const plane_pair& false_origin, double scale_factor, double parallel_1,
                                        double parallel_2);
    lambert_conic_conformal_2sp_belgium(const lambert_conic_conformal_2sp_belgium&) = default;
    lambert_conic_conformal_2sp_belgium& operator=(const lambert_conic_conformal_2sp_belgium&) = default;

    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    int32_t method_code() const override { return 9803; }
    std::string method_name() const override { return "Lambert Conformal Conic 2SP Belgium"; }
    uint32_t tag() const override { return make_tag("fl2b"); }

    // The offset, then the 2SP constants.
    void update_derived() override;
};

class reverse_lambert_conic_conformal_2sp_belgium
    : public reverse_projection<lambert_conic_conformal_2sp_belgium, reverse_lambert_conic_conformal_2sp_belgium> {
public:
    using reverse_projection::reverse_projection;
};

// The 2SP method on the ellipsoid scaled by K = 1.0000382: the axis scales
// are K k0, unless k0 already equals K (and is not 1).
class lambert_conic_conformal_2sp_michigan : public lambert_conic_conformal_2sp {
public:
    static constexpr double ellipsoid_scaling = 1.0000382;

    lambert_conic_conformal_2sp_michigan();
    lambert_conic_conformal_2sp_michigan(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                         const plane_pair& false_origin, double scale_factor, double parallel_1,
                                         double parallel_2);
    lambert_conic_conformal_2sp_michigan(const lambert_conic_conformal_2sp_michigan&) = default;
    lambert_conic_conformal_2sp_michigan& operator=(const lambert_conic_conformal_2sp_michigan&) = default;

    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    int32_t method_code() const override { return 1051; }
    std::string method_name() const override { return "Lambert Conformal Conic 2SP Michigan"; }
    uint32_t tag() const override { return make_tag("fl2m"); }

    // The scale rule, then the 2SP constants.
    void update_derived() override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return lambert_conic_conformal_2sp::uses_parameter(id) || id == pp_scale_factor;
    }
    double ellipsoid_scaling_factor() const { return k_; }

protected:
    void apply_scale_rule();

    double k_ = ellipsoid_scaling;
};

class reverse_lambert_conic_conformal_2sp_michigan
    : public reverse_projection<lambert_conic_conformal_2sp_michigan,
                                reverse_lambert_conic_conformal_2sp_michigan> {
public:
    using reverse_projection::reverse_projection;
};

} // namespace Hvl::geo2
