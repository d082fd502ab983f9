// Transverse Mercator (EPSG methods 9807, 9824 as the zoned-grid variant,
// and 9808 south-orientated) after Krueger's n-series to the fourth order,
// as in EPSG Guidance Note 7-2 section 3.5.3, with Redfearn's series for
// the grid convergence and the point scale factor.
//
// Accuracy against the exact mapping: better than 0.02 mm forward and
// 0.001 mm inverse within 4,000 km of the central meridian; beyond, the
// sixth-order series holds to 1 cm, and points (or eastings) beyond its
// range are refused with the range in the message (on GRS 1980 about
// 10,700 km of easting at unit scale; on the sphere no limit). Points more
// than 90 degrees from the central meridian are folded onto the other half
// of the ellipsoid (see `northern`).
// Input: geographic (longitude, latitude in radians, height in metres);
// output: grid (easting, northing, height in metres), with the false
// origin and the scale factor applied by the map projection base.
//
// Failure: a longitude difference within 1e-8 rad of +-pi/2 throws
// undefined_result with the input vertex; the inverse hyperbolic functions
// raise std::overflow_error (result beyond the largest double, atanh
// argument within 2^-52 of +-1) and std::domain_error (atanh argument
// outside -1..1, or not a number), as Boost.Math's do.
#pragma once

#include "geo2/projections/map_projection.h"

namespace Hvl::geo2 {

class transverse_mercator_base : public map_projection {
public:
    ~transverse_mercator_base() override = default;

    void update_derived() override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_latitude_of_origin;
    }
    bool is_conformal() const override { return true; }
    // The ellipsoid's faults, then a flattening beyond the accuracy of the
    // series (a millimetre within a UTM zone: at most 1/20).
    std::string definition_fault() const override;
    // Redfearn's series at a geographic point (also in the reverse twins).
    double convergence(const vertex3& p) const override;
    scale_pair point_scale_factor(const vertex3& p) const override;

    // The mapping at unit scale without false origin: (E', N') from
    // (lon, lat) and back, evaluated economically (Clenshaw's recurrence
    // on the complex argument, the conformal latitude through tau, Newton's
    // method for the inverse latitude) where that is safe, else term by term.
    plane_pair forward_unscaled(const vertex3& geographic) const;
    vertex3 inverse_unscaled(const plane_pair& grid, double height) const;
    // The same, always term by term with Boost's inverse hyperbolic
    // functions and the fixed-point latitude iteration: the reference the
    // economical evaluation is checked against.
    plane_pair forward_by_terms(const vertex3& geographic) const;
    vertex3 inverse_by_terms(const plane_pair& grid, double height) const;

    bool northern() const { return northern_; }
    double rectifying_radius() const { return rectifying_radius_; }
    double origin_meridian_arc() const { return origin_meridian_arc_; }
    const double* forward_series() const { return h_; }
    const double* inverse_series() const { return hp_; }
    int series_terms() const { return series_terms_; }

protected:
    transverse_mercator_base();
    transverse_mercator_base(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                             const plane_pair& false_origin, double scale_factor);
    transverse_mercator_base(const transverse_mercator_base& other);
    transverse_mercator_base& operator=(const transverse_mercator_base& other);

    // The series constants only; no parameter, no false origin.
    void compute_series();
    // The sixth-order constants and the reach of the series.
    void sixth_order_coefficients(double a, double n);
    std::string series_range_text() const;
    // Throws undefined_result naming the series' range.
    [[noreturn]] void refuse_beyond_series(const vertex3& where, bool grid) const;
    vertex3 forward_map(const vertex3& geographic) const;
    vertex3 inverse_map(const vertex3& grid) const;
    // Delta lambda folded within +-pi/2 (beyond set when folded); throws
    // within 1e-8 of +-pi/2.
    double longitude_difference(const vertex3& geographic, bool& beyond) const;
    // xi mirrored about +-pi/2 for folded points.
    double fold_xi(double xi) const;

    bool northern_ = true;
    // The stored false origin holds the given one negated (south-orientated).
    bool false_origin_negated_ = false;
    double rectifying_radius_ = 0.0;
    double origin_meridian_arc_ = 0.0;
    // Four terms to the fourth order in n; six to the sixth on an ellipsoid
    // of larger flattening (series_terms_).
    double h_[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double hp_[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int series_terms_ = 4;
    // The sixth-order series, taken beyond four_term_eta_ of |eta| (on
    // the sphere of the conformal latitude), up to eta_limit_ forward and
    // grid_eta_limit_ of |easting| / B back.
    double h6_[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double hp6_[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double rectifying_radius_6_ = 0.0;
    double four_term_eta_ = 0.0;
    double eta_limit_ = 0.0;
    double grid_eta_limit_ = 0.0;
    // definition_fault is not empty; the mapping refuses every point.
    bool faulty_ = false;
    // Cached from the ellipsoid for the mapping.
    double inverse_radius_ = 0.0;
    double e_ = 0.0;
    double e2_ = 0.0;
    double e2m_ = 1.0;
    double second_e2_ = 0.0;
};

class transverse_mercator : public transverse_mercator_base {
public:
    transverse_mercator();
    // The UTM and factory constructor: marks exactly ids 7 to 11.
    transverse_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin,
                        double scale_factor);
    transverse_mercator(const transverse_mercator&) = default;
    transverse_mercator& operator=(const transverse_mercator&) = default;
    ~transverse_mercator() override = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return variant_ == 5 ? 9824 : 9807; }
    std::string method_name() const override { return "Transverse Mercator"; }
    uint32_t tag() const override { return make_tag("futm"); }

    // Base constants, then UTM recognition (variant 4) and `northern`.
    void update_derived() override;
    bool is_utm() const override { return is_utm_north() || is_utm_south(); }
    virtual bool is_utm_north() const;
    virtual bool is_utm_south() const;

    // 8: 3 degrees, 9: 500000, 10: 0 north or 10000000 south, 11: 0.9996;
    // every other id 0.
    static double utm_parameter_default(projection_parameter_id_t id, bool north);
    // Zone 1..60 as the coordinate manager builds it.
    static transverse_mercator utm_zone(const datum_ellipsoid& ellipsoid, int zone, bool north);

protected:
    // The base part of any family member, copied as it is.
    explicit transverse_mercator(const transverse_mercator_base& other) : transverse_mercator_base(other) {}
    bool is_utm_with_northing(double northing) const;
};

class reverse_transverse_mercator : public transverse_mercator {
public:
    reverse_transverse_mercator() = default;
    reverse_transverse_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                const plane_pair& false_origin, double scale_factor)
        : transverse_mercator(ellipsoid, origin, false_origin, scale_factor)
    {
    }
    explicit reverse_transverse_mercator(const transverse_mercator& other) : transverse_mercator(other) {}

    vertex3 apply(const vertex3& v) const override { return inverse_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::projected_metres; }
    uint16_t target_kind() const override { return kind::geographic_radians; }
    int32_t method_code() const override { return -transverse_mercator::method_code(); }
    uint32_t tag() const override { return make_tag("rutm"); }
};

// Grid axes west and south when the axis orientation is 2: the given false
// origin is stored negated, and the forward result is negated, so that
// x = FE - k0 E' and y = FN - k0 N'.
class transverse_mercator_south : public transverse_mercator {
public:
    transverse_mercator_south();
    // Axis orientation 2.
    transverse_mercator_south(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                              const plane_pair& false_origin, double scale_factor);
    // Axis orientation 1: computes as plain Transverse Mercator.
    transverse_mercator_south(const datum_ellipsoid& ellipsoid, const plane_pair& origin, double false_easting,
                              double false_northing, double scale_factor);
    // Orientation 0 becomes 2 (no notification); nothing is negated.
    explicit transverse_mercator_south(const transverse_mercator_base& other);
    transverse_mercator_south(const transverse_mercator_south&) = default;
    transverse_mercator_south& operator=(const transverse_mercator_south&) = default;
    ~transverse_mercator_south() override = default;

    vertex3 apply(const vertex3& v) const override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    int32_t method_code() const override { return 9808; }
    std::string method_name() const override { return "Transverse Mercator South Orientated"; }
    uint32_t tag() const override { return make_tag("ftms"); }

    // Constants and `northern` (phi0 > 0); never touches the false origin,
    // so it may run any number of times.
    void update_derived() override;
    // A change of the orientation to or from 2 negates the false origin.
    void parameter_changed(projection_parameter_id_t id) override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return transverse_mercator::uses_parameter(id) || id == pp_axis_orientation;
    }

protected:
    // Negates the stored false origin when the orientation asks for it.
    void orient_false_origin();
};

class reverse_transverse_mercator_south : public transverse_mercator_south {
public:
    reverse_transverse_mercator_south() = default;
    explicit reverse_transverse_mercator_south(const transverse_mercator_south& other)
        : transverse_mercator_south(other)
    {
    }

    vertex3 apply(const vertex3& v) const override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::projected_metres; }
    uint16_t target_kind() const override { return kind::geographic_radians; }
    int32_t method_code() const override { return -9808; }
    uint32_t tag() const override { return make_tag("rtms"); }
};

} // namespace Hvl::geo2
