// The formulas the map projection families share: auxiliary latitudes of
// the ellipsoid and their inverses, the t and m functions of the conformal
// conics and cylinders, the Gauss conformal sphere, meridian-arc series and
// their inverses, UTM zone arithmetic, angle and bearing normalisation, a
// mean-earth sphere, the ENU variances and the rotations of covariance
// matrices into local axes. Angles are radians unless a name says degrees;
// e is the first eccentricity.
//
// The inverses of the conformal, isometric and authalic latitudes sum their
// series in the third flattening (geo2/objects/latitude_series.h) for every
// ellipsoid of the earth's shape. Iterations (beyond the series' limit, and
// elsewhere) repeat at most 20 times and stop when the latitude changes by
// less than 1.5696105811844188e-11; the last value is returned either way.
#pragma once

#include "geo2/objects/ellipsoid.h"
#include "geo2/operations/affine.h"
#include "geo2/operations/coordinate_kind.h"

#include <array>
#include <string>
#include <utility>

namespace Hvl::geo2 {

// Whether x, y and z are equal as doubles (exact: -0.0 equals 0.0, a NaN
// equals nothing). Joins pieces whose ends were computed the same way.
inline bool vertex_equal(const vertex3& a, const vertex3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Each returns its argument unchanged when |argument| <= 1e-8.
double isometric_latitude(double phi, double e);
double conformal_latitude(double phi, double e);
double authalic_latitude(double phi, double e);
double geocentric_latitude(double phi, double e);
double latitude_from_isometric(double psi, double e);
double latitude_from_conformal(double chi, double e);
double latitude_from_authalic(double beta, double e);

double authalic_q(double phi, double e);
double authalic_q_from_sin(double sin_phi, double e);
double authalic_q_pole(double e);

// 0 at and beyond the north pole; below -pi/2 taken as -pi/2.
double lambert_t(double phi, double e);
// One fixed-point step of the inverse of t; the caller iterates.
double latitude_from_t_step(double phi, double e, double t);
// cos(phi) / sqrt(1 - e^2 sin^2(phi)); 0 at the poles.
double conformal_scale_m(double phi, double e);
// The names the Lambert family calls them by.
inline double conformal_t(double phi, double e) { return lambert_t(phi, e); }
inline double parallel_m(double phi, double e) { return conformal_scale_m(phi, e); }
// The latitude where m equals k; 0 when k >= 1; negated when s < 0.
double latitude_of_scale(double k, double e);
double latitude_of_scale(double k, double e, double s);
double isometric_latitude_sphere(double phi);
double latitude_from_isometric_sphere(double psi);

// The fault text of an ellipsoid whose flattening is above what a method's
// formulas hold (max_flattening, named as 1/N in the text), naming them
// ("the transverse Mercator series"); empty within the limit.
std::string flattening_fault(const ellipsoid& shape, double max_flattening, const char* formulas);
// The largest flattening at which the inverse of the conformal latitude
// (the series, then at most 20 passes) brings a forward point back within
// 0.1 mm: 4e-5 m at 1/6, 0.4 mm at 1/5, 2 cm at 1/4, metres at 1/3 (the
// Lambert conformal conics, the polar and oblique stereographic and the
// Hotine oblique Mercator, whose forwards are PROJ's to 0.1 mm there).
inline constexpr double conformal_inverse_max_flattening = 1.0 / 6.0;

// The Gauss conformal sphere of the double stereographic projection.
class conformal_sphere {
public:
    conformal_sphere(const ellipsoid& shape, double lat0, double lon0);

    vertex3 to_sphere(const vertex3& v) const;
    vertex3 from_sphere(const vertex3& v) const;

    double radius() const { return radius_; }
    double eccentricity() const { return e_; }
    double n() const { return n_; }
    double w0() const { return w0_; }
    double l0() const { return l0_; }

private:
    double radius_;
    double e_;
    double n_;
    double w0_;
    double l0_;
};

// The meridian arc from the equator and its inverse on any ellipsoid of
// flattening up to meridian_distance_max_flattening: Fourier sums in the
// latitude and in the rectifying latitude. Up to n = 0.005 (the earth's
// and Mars's flattenings) their coefficients are the series in n to n^5;
// beyond, the ellipsoid's own, sampled from the meridian radius at
// construction (some 100 us), so exact to rounding at every flattening
// within the limit, where a series truncated at a fixed order leaves
// metres on the giant planets.
inline constexpr double meridian_distance_max_flattening = 0.5;

class meridian_distance {
public:
    static constexpr int max_terms = 32;

    meridian_distance() = default;
    explicit meridian_distance(const ellipsoid& shape);

    // M(phi), metres; with the sine and cosine of phi at hand.
    double arc(double phi) const;
    double arc(double phi, double sin_phi, double cos_phi) const;
    // The latitude of the arc m (any m: beyond a quarter meridian the
    // latitude passes +-pi/2 as the arc does).
    double latitude(double m) const;
    // A: M = A (phi + sum c_k sin 2k phi); the quarter meridian is A pi/2.
    double rectifying_radius() const { return radius_; }
    int terms() const { return terms_; }

private:
    double radius_ = 0.0;
    int terms_ = 0;
    double to_rectifying_[max_terms] = {};
    double from_rectifying_[max_terms] = {};
    // The inverse sum alone does not close to 1e-15 rad: one Newton step.
    bool newton_step_ = false;
    double e2_ = 0.0;
    double semi_major_ = 0.0;
};

// order 6 is the usual series; a larger order adds the fifth-order terms.
double meridian_arc(const ellipsoid& shape, double phi, int order);
double meridian_arc_n(const ellipsoid& shape, double phi, int order);
double latitude_from_meridian_arc(const ellipsoid& shape, double m, int order);
double footpoint_latitude(const ellipsoid& shape, double m, int order);
double footpoint_latitude_n(const ellipsoid& shape, double m, int order);
double parallel_arc(const ellipsoid& shape, double phi, double dlon);
double rectifying_radius_of_axes(double a, double b);

// Degrees: (zone - 1) 6 - 177 for zones 1 to 60, else 0.
double utm_zone_central_meridian(int zone);
// 0 outside -180..360; with on_meridian_only, 0 unless the longitude is a
// zone's central meridian (within 0.001 degrees).
int utm_zone_from_longitude(double lon_deg, bool on_meridian_only);
// 0 outside latitudes -80..84.
int utm_zone(double lon_deg, double lat_deg, bool on_meridian_only);
// Degrees; for 180 <= lon < 360 the meridian plus 360.
double zone_central_meridian_of(double lon_deg);
void normalize_geographic_degrees(double& lat, double& lon);
void normalize_geographic_radians(double& lat, double& lon);
double grid_bearing(const vertex3& p1, const vertex3& p2);
double vector_bearing(const vertex3& v);
// Direction from the start of chord v to the centre of a circle of radius r.
double bearing_towards_arc_centre(const vertex3& v, double r);
std::pair<double, double> sin_cos(double angle);
vertex3 swap_xy(const vertex3& v);
// Into [0, 2 pi), applied only outside.
double to_zero_two_pi(double v);

// The mean-earth sphere of radius 6371007.0 m.
inline constexpr double mean_sphere_radius = 6371007.0;
double mean_sphere_arc(double angle);
double mean_sphere_parallel_arc(double dlon, double lat);
double mean_sphere_angle(double length);
double mean_sphere_longitude_span(double length, double lat);
inline double same_angle(double angle) { return angle; }

// Variances (vx, vy, vz) rotated into east, north, up at (lon, lat).
vertex3 enu_variances(const vertex3& position, const vertex3& variances);

// A 3x3 rotation, indexed [row][column].
using rotation_3x3 = std::array<std::array<double, 3>, 3>;

// Rows east, north, up of enu_rotation_matrix(lon, lat).
rotation_3x3 enu_rotation_3x3(double lon, double lat);
// rotation_matrix_z(-angle): turns the x axis towards the y axis by angle.
rotation_3x3 z_rotation_3x3(double angle);
// All sixteen elements, the carried last row included.
affine transpose_4x4(const affine& m);
// R m R^T with R the rotation in its 4x4 form (the fourth row and column
// those of the identity), so that a covariance of geocentric X, Y, Z and a
// fourth quantity becomes one of east, north, up and that quantity.
affine rotate_covariance_enu(double lon, double lat, const affine& m);
affine rotate_covariance_z(double angle, const affine& m);

} // namespace Hvl::geo2
