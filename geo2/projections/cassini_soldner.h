// Cassini-Soldner projection (EPSG method 9806), after EPSG Guidance Note
// 7-2: on the ellipsoid the series in A = dlon cos(lat) forward, and back
// Newton's iteration on that series; equidistant along the central meridian.
// The series hold for points within a few degrees of the meridian; beyond 90
// degrees they are evaluated as they stand. On the sphere the closed forms
// hold everywhere.
//
// Failure: on the ellipsoid a longitude difference within 1e-8 of +-pi/2
// throws undefined_result with the input vertex, and a grid position that
// no point within 90 degrees of longitude of the meridian maps to throws
// operation_error with the grid vertex (the inverse's reach in its text); a
// flattening above 1/2 is refused (definition_fault).
#pragma once

#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/projection_twin.h"

#include <optional>
#include <string>

namespace Hvl::geo2 {

class cassini_soldner : public map_projection {
public:
    cassini_soldner();
    // Marks ids 7 to 10, and 11 when k0 is not 1 (a NaN counts as not 1).
    cassini_soldner(const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin,
                    double scale_factor);
    cassini_soldner(const cassini_soldner&) = default;
    cassini_soldner& operator=(const cassini_soldner&) = default;
    ~cassini_soldner() override = default;

    vertex3 apply(const vertex3& v) const override { return forward_map(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::projected_metres; }
    int32_t method_code() const override { return 9806; }
    std::string method_name() const override { return "Cassini Soldner"; }
    uint32_t tag() const override { return make_tag("fcas"); }
    bool is_conformal() const override { return false; }

    void update_derived() override;
    // The ellipsoid's faults, then a flattening above 1/2.
    std::string definition_fault() const override;
    bool uses_parameter(projection_parameter_id_t id) const override
    {
        return id == pp_ellipsoid || id == pp_latitude_of_origin;
    }

    // The meridian arc, metres.
    double meridian_arc(double phi) const;
    double origin_arc() const { return origin_arc_; }

protected:
    vertex3 forward_map(const vertex3& geographic) const;
    // The forward series' own point within a quarter turn of the meridian.
    vertex3 inverse_map(const vertex3& grid) const;
    // The meridian arc with the sine and cosine of phi at hand.
    double meridian_arc(double phi, double sin_phi, double cos_phi) const;
    // The derivatives of (E', N') by dlon and phi.
    struct unit_partials {
        double east_dlon = 0.0, east_dphi = 0.0, north_dlon = 0.0, north_dphi = 0.0;
    };
    // The forward series at unit scale without false origin: (E', N'), and
    // its derivatives when asked for.
    plane_pair unit_forward(double dlon, double phi, unit_partials* partials = nullptr) const;
    // (dlon, phi) within a quarter turn of the meridian whose forward series
    // gives (E', N') to 1e-14 of the semi-major axis; none where Newton's
    // steps find no such point.
    std::optional<plane_pair> unit_inverse(double east, double north) const;

    double origin_arc_ = 0.0;
    meridian_distance meridian_;
    bool sphere_ = false;
};

class reverse_cassini_soldner : public reverse_projection<cassini_soldner, reverse_cassini_soldner> {
public:
    using reverse_projection::reverse_projection;
};

} // namespace Hvl::geo2
