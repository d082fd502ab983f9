// A reference ellipsoid: the semi-axes, the constants derived from them and
// the radii of curvature and mean radii evaluated at a latitude. Lengths
// are metres, angles radians. An ellipsoid whose axes are both -1.0 is the
// undefined placeholder of the catalogues; nothing here treats it specially.
//
// The eccentricities come from the semi-minor axis b = a (1 - f), not from
// f directly, so that they agree with b to the last bit. The quarter
// meridian is the series to e^8 (within 0.1 mm of the exact arc on the
// Earth's ellipsoids).
#pragma once

namespace Hvl::geo2 {

class ellipsoid {
public:
    // A sphere of radius a when the inverse flattening is not above 0
    // (zero, negative or NaN).
    ellipsoid(double semi_major_axis, double inverse_flattening);
    ellipsoid(const ellipsoid&) = default;
    ellipsoid& operator=(const ellipsoid&) = default;
    virtual ~ellipsoid() = default;

    static ellipsoid from_semi_axes(double a, double b);
    static ellipsoid from_eccentricity_squared(double a, double e2);

    // Both axes within 0.0001 m (strict); derived constants not compared.
    bool operator==(const ellipsoid& other) const;
    bool operator!=(const ellipsoid& other) const { return !(*this == other); }
    bool axes_within(const ellipsoid& other, double tolerance) const;

    double semi_major_axis() const { return semi_major_axis_; }
    double semi_minor_axis() const { return semi_minor_axis_; }
    double flattening() const { return flattening_; }
    double inverse_flattening() const;
    double eccentricity() const { return eccentricity_; }
    double second_eccentricity() const { return second_eccentricity_; }
    double eccentricity_squared() const { return eccentricity_squared_; }
    double second_eccentricity_squared() const { return second_eccentricity_squared_; }
    bool is_sphere() const { return flattening_ == 0.0; }

    static double semi_minor_axis_of(double a, double inverse_flattening);
    static double inverse_flattening_of(double a, double b);
    static double flattening_of(double a, double b);
    static double eccentricity_of(double inverse_flattening, bool squared);
    static double second_eccentricity_of(double inverse_flattening, bool squared);

    // At the geodetic latitude (radians), or from s = sin(latitude); metres.
    double meridian_radius_at(double latitude) const;
    double meridian_radius(double sin_latitude) const;
    double prime_vertical_radius_at(double latitude) const;
    double prime_vertical_radius(double sin_latitude) const;
    double parallel_radius(double latitude) const;
    double parallel_radius_from_sin(double sin_latitude) const;
    double gaussian_radius(double latitude) const;
    double gaussian_radius_from_sin(double sin_latitude) const;
    // Radius of curvature of the normal section in the azimuth (radians).
    double radius_in_azimuth(double latitude, double azimuth) const;
    double geocentric_radius(double latitude) const;
    // Plain factors.
    double n_over_m(double latitude) const;
    double n_over_m_from_sin(double sin_latitude) const;
    double w_factor(double x) const;
    double v_factor(double x) const;
    // R / (R + h), R the Gaussian radius at the latitude, h in metres.
    double height_scale_factor(double latitude, double height) const;

    double quarter_meridian() const;
    double mean_of_axes() const;
    double mean_radius() const;
    // Radius of the sphere of equal surface; a for a sphere.
    double authalic_radius() const;
    double volumetric_radius() const;
    double rectifying_radius() const;

private:
    double semi_major_axis_;
    double semi_minor_axis_;
    double flattening_ = 0.0;
    double eccentricity_ = 0.0;
    double second_eccentricity_ = 0.0;
    double eccentricity_squared_ = 0.0;
    double second_eccentricity_squared_ = 0.0;
};

} // namespace Hvl::geo2
