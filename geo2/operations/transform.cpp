// Elementary transforms.
//
// Geocentric to geographic solves for the foot of the normal on the
// ellipsoid instead of iterating on the latitude: one Halley step near the
// surface, two elsewhere, without trigonometric calls, in place of two to
// four passes of four calls each, with the same results to the rounding of
// doubles. Near the centre, where the iteration
// settled on a far normal or on the wrong hemisphere, the nearest foot is
// found by a search that cannot leave it. The height is measured along the
// normal from the foot, which stays well conditioned near the polar axis,
// where p / cos(phi) - N carries the rounding of phi as a relative error of
// about 1e-16 / cos(phi) (metres at p = 2 mm on WGS 84).
//
// A geocentric value that this thread has just made from a geographic one
// on the same ellipsoid converts back to that geographic value without the
// solution (see geocentric_round_trip below). The sines of geographic to
// geocentric come from the node table of sine_table.h.
//
// Notation: lambda longitude, phi latitude, h ellipsoidal height, a and b
// the semi-axes, e2 the first eccentricity squared, N = a / W the
// prime-vertical radius, p = sqrt(X^2 + Y^2) the distance from the axis.
#include "geo2/operations/transform.h"

#include "geo2/operations/sine_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Hvl::geo2 {

std::unique_ptr<transform> identity::clone() const { return std::make_unique<identity>(); }
std::unique_ptr<transform> identity::inverse() const { return std::make_unique<identity>(); }

combine::combine(const combine& other) : transform(other)
{
    members_.reserve(other.members_.size());
    for (const auto& m : other.members_)
        members_.push_back(m->clone());
}

combine& combine::operator=(const combine& other)
{
    if (this == &other)
        return *this;
    members_.clear();
    for (const auto& m : other.members_)
        members_.push_back(m->clone());
    return *this;
}

void combine::push_back_owned(std::unique_ptr<transform> member)
{
    if (member)
        members_.push_back(std::move(member));
}

std::size_t combine::erase(std::size_t position)
{
    if (position >= members_.size())
        return members_.size();
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(position));
    return position;
}

void combine::insert(std::size_t position, std::unique_ptr<transform> member)
{
    if (!member)
        return;
    position = std::min(position, members_.size());
    members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(position), std::move(member));
}

void combine::invert()
{
    for (auto& m : members_)
        m = m->inverse();
    std::reverse(members_.begin(), members_.end());
}

vertex3 combine::apply(const vertex3& v) const
{
    vertex3 result = v;
    for (const auto& m : members_)
        result = m->apply(result);
    return result;
}

std::unique_ptr<transform> combine::clone() const { return std::make_unique<combine>(*this); }

std::unique_ptr<transform> combine::inverse() const
{
    auto result = std::make_unique<combine>();
    for (auto it = members_.rbegin(); it != members_.rend(); ++it)
        result->push_back_owned((*it)->inverse());
    return result;
}

uint16_t combine::source_kind() const { return members_.empty() ? 0 : members_.front()->source_kind(); }
uint16_t combine::target_kind() const { return members_.empty() ? 0 : members_.back()->target_kind(); }

geographic_to_geocentric::geographic_to_geocentric(const geo2::ellipsoid& shape)
    : ellipsoid_(shape), e2_(shape.eccentricity_squared())
{
}

namespace {

// The last geographic position this thread converted to geocentric, with
// the ellipsoid and the result. A chain of operations converts a position
// to geocentric and, in its next step, back to geographic on the same
// ellipsoid (a datum step before a grid shift, a grid shift before the
// target datum's step): that round trip gives the position back within the
// rounding of doubles, so the geographic position itself is the answer.
// Kept only where the conversion back is the plain inverse: latitude within
// +-pi/2, longitude in (-pi, pi] (the window atan2 answers in), at most
// 100 km below the ellipsoid (one normal through the point) and farther
// than a millimetre from the equatorial plane and the polar axis (where the
// inverse answers 0 or +-pi/2 by design), all of it finite.
struct geocentric_round_trip {
    double a = 0.0, b = 0.0, e2 = 0.0;
    vertex3 geographic;
    vertex3 geocentric;
    bool valid = false;
};

thread_local geocentric_round_trip last_geocentric;

bool inverse_is_plain(const vertex3& g, const vertex3& c)
{
    constexpr double pi = std::numbers::pi;
    const double p2 = c.x * c.x + c.y * c.y;
    return std::fabs(g.y) <= pi / 2.0 && g.x > -pi && g.x <= pi && g.z >= -1.0e5 && std::fabs(c.z) >= 0.001 &&
           p2 >= 1.0e-6 && std::isfinite(p2) && std::isfinite(c.z);
}

// The sine and cosine of the last latitude and longitude this thread
// computed them for. A chain converts a point to geocentric on one datum
// and, after a grid shift of a few seconds of arc, on the other: the second
// point's sines come from the first's by the addition theorems, with short
// series of the small difference (exact far below the rounding of a double
// for differences under a milliradian), so they differ from sin and cos by
// a few units in the last place at most. Only sines from table_sincos
// (sine_table.h) are kept, so the error never builds up along a track.
struct angle_sines {
    double angle = 0.0, sine = 0.0, cosine = 1.0;
};

thread_local angle_sines last_latitude;
thread_local angle_sines last_longitude;

constexpr double sines_reach = 1.0e-3;

inline void memo_sincos(double angle, angle_sines& known, double& s, double& c)
{
    const double d = angle - known.angle;
    if (std::fabs(d) <= sines_reach) {
        const double d2 = d * d;
        const double sd = d * (1.0 - d2 / 6.0 * (1.0 - d2 / 20.0));
        const double cd = 1.0 - d2 / 2.0 * (1.0 - d2 / 12.0 * (1.0 - d2 / 30.0));
        s = known.sine * cd + known.cosine * sd;
        c = known.cosine * cd - known.sine * sd;
        return;
    }
    table_sincos(angle, s, c);
    known = angle_sines{angle, s, c};
}

} // namespace

vertex3 geographic_to_geocentric::apply(const vertex3& v) const
{
    const double a = ellipsoid_.semi_major_axis();
    double sin_phi, cos_phi, sin_lam, cos_lam;
    memo_sincos(v.y, last_latitude, sin_phi, cos_phi);
    memo_sincos(v.x, last_longitude, sin_lam, cos_lam);
    const double n = a / std::sqrt(1.0 - e2_ * sin_phi * sin_phi);
    const double r = (n + v.z) * cos_phi;
    const vertex3 c(r * cos_lam, r * sin_lam, ((1.0 - e2_) * n + v.z) * sin_phi);
    geocentric_round_trip& last = last_geocentric;
    last.valid = inverse_is_plain(v, c);
    if (last.valid) {
        last.a = a;
        last.b = ellipsoid_.semi_minor_axis();
        last.e2 = e2_;
        last.geographic = v;
        last.geocentric = c;
    }
    return c;
}

std::unique_ptr<transform> geographic_to_geocentric::clone() const
{
    return std::make_unique<geographic_to_geocentric>(*this);
}

std::unique_ptr<transform> geographic_to_geocentric::inverse() const
{
    return std::make_unique<geocentric_to_geographic>(ellipsoid_);
}

std::unique_ptr<transform> geocentric_to_geographic::clone() const
{
    return std::make_unique<geocentric_to_geographic>(*this);
}

std::unique_ptr<transform> geocentric_to_geographic::inverse() const
{
    return std::make_unique<geographic_to_geocentric>(ellipsoid_);
}

namespace {

// sqrt(x^2 + y^2) for the conversion's hot path: the library hypot guards
// against overflow and underflow at several times the cost, and the
// conversion's values (metres of the earth's size, unit rotations) are far
// from both; anything else, infinities and NaN included, takes hypot.
inline double norm2(double x, double y)
{
    const double r2 = x * x + y * y;
    if (std::isfinite(r2) && r2 > 1.0e-290)
        return std::sqrt(r2);
    return std::hypot(x, y);
}

// One Halley step on the foot point's reduced latitude beta, held as its
// unit vector (s, c) = (sin beta, cos beta). The foot (a c, b s) is the
// foot of the normal through (p, z) (z >= 0) when
//   g(beta) = p s - zb c - k s c = 0,  zb = (b / a) z,  k = a e2,
// which needs no trigonometric call; the step rotates (s, c) by the angle
// correction and renormalises. Answers the size of the correction.
double halley_foot_step(double p, double zb, double k, double& s, double& c)
{
    const double g = p * s - zb * c - k * s * c;
    const double g1 = p * c + zb * s - k * (c * c - s * s);
    const double g2 = zb * c - p * s + 4.0 * k * s * c;
    const double d = -2.0 * g * g1 / (2.0 * g1 * g1 - g * g2);
    const double s1 = s + d * c;
    const double c1 = c - d * s;
    const double r = norm2(s1, c1);
    s = s1 / r;
    c = c1 / r;
    return d;
}

// A first correction below this leaves the next one at the rounding of
// doubles (the step's error is of the order of the cube of the correction,
// about 1e-17 here): within a few kilometres of the surface one step is all
// it takes.
constexpr double foot_one_step_limit = 2.0e-6;

// Within this distance of the centre, inside and around the evolute of the
// meridian ellipse (about 43 km across on the earth), a point has several
// normals and the step above can reach a foot that is not the nearest.
constexpr double foot_search_radius = 1.0e6;

// The nearest foot for a point near the centre (p > 0, z > 0): with
// u = a p, v = b z and the unknown q > 0 the foot is (a^2 p / (q + a^2 - b^2),
// b^2 z / q), and q is the one root of
//   f(q) = (u / (q + a^2 - b^2))^2 + (v / q)^2 - 1,
// which falls and is convex on q > 0; Newton's method started left of the
// root (q = v, where f >= 0) climbs to it without overshooting and stops
// where rounding stops the climb.
void nearest_foot(double p, double z, double a, double b, double& s, double& c)
{
    const double u = a * p;
    const double v = b * z;
    const double c2 = (a - b) * (a + b);
    double q = v;
    for (int pass = 0; pass < 100; ++pass) {
        const double x = u / (q + c2);
        const double y = v / q;
        const double f = x * x + y * y - 1.0;
        const double slope = -2.0 * (x * x / (q + c2) + y * y / q);
        const double next = q - f / slope;
        if (!(next > q))
            break;
        q = next;
    }
    const double s0 = v / q;
    const double c0 = u / (q + c2);
    const double r = norm2(s0, c0);
    s = s0 / r;
    c = c0 / r;
}

} // namespace

void geocentric_foot(double p, double z, double a, double b, double e2, double& phi, double& h)
{
    const double zb = b / a * z;
    const double k = a * e2;
    double s = 0.0;
    double c = 0.0;
    if (p * p + z * z < foot_search_radius * foot_search_radius) {
        nearest_foot(p, z, a, b, s, c);
        halley_foot_step(p, zb, k, s, c);
    } else {
        // Bowring's start, tan beta = a Z / (b p), exact on the surface; two
        // cubic steps bring it to the rounding of doubles from 10 km below
        // the surface to far beyond the geostationary orbit, and near the
        // surface the first one does.
        const double r = norm2(a * z, b * p);
        s = a * z / r;
        c = b * p / r;
        if (!(std::fabs(halley_foot_step(p, zb, k, s, c)) < foot_one_step_limit))
            halley_foot_step(p, zb, k, s, c);
    }
    // The normal at the foot points along (b c, a s); the height is the
    // distance from the foot along it.
    const double normal_p = b * c;
    const double normal_z = a * s;
    h = ((p - a * c) * normal_p + (z - b * s) * normal_z) / norm2(normal_p, normal_z);
    phi = std::atan2(normal_z, normal_p);
}

vertex3 geocentric_to_geographic::to_geographic(const vertex3& v) const
{
    const double a = ellipsoid_.semi_major_axis();
    const double b = ellipsoid_.semi_minor_axis();
    if (const geocentric_round_trip& last = last_geocentric; last.valid && last.geocentric.x == v.x &&
        last.geocentric.y == v.y && last.geocentric.z == v.z && last.a == a && last.b == b && last.e2 == e2_)
        return last.geographic;
    const double p = norm2(v.x, v.y);

    // Within a millimetre of the polar axis, the centre included: there the
    // latitude is +-pi/2 by the sign of Z, + for 0, as PROJ's cart answers.
    if (p < 0.001)
        return {0.0, v.z < 0.0 ? -std::numbers::pi / 2.0 : std::numbers::pi / 2.0, std::fabs(v.z) - b};
    // Within a millimetre of the equatorial plane.
    if (std::fabs(v.z) < 0.001)
        return {std::atan2(v.y, v.x), 0.0, p - a};

    // Solved in the northern half; the sign of Z goes back on the latitude.
    double phi = 0.0, h = 0.0;
    geocentric_foot(p, std::fabs(v.z), a, b, e2_, phi, h);
    return {std::atan2(v.y, v.x), v.z < 0.0 ? -phi : phi, h};
}

namespace {

// The answer on the polar axis, where the closed formulas divide by p.
bool on_polar_axis(double p, const vertex3& v, double b, vertex3& out)
{
    if (!(p < 0.001))
        return false;
    out = {0.0, v.z >= 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0, std::fabs(v.z) - b};
    return true;
}

} // namespace

vertex3 geocentric_to_geographic::to_geographic_iterative(const vertex3& v) const
{
    const double a = ellipsoid_.semi_major_axis();
    const double p = std::hypot(v.x, v.y);
    vertex3 axis;
    if (on_polar_axis(p, v, ellipsoid_.semi_minor_axis(), axis))
        return axis;
    double phi = std::atan(v.z * e2_ / p + v.z / p);
    double n = a;
    for (int pass = 0; pass < 20; ++pass) {
        const double sin_phi = std::sin(phi);
        n = a / std::sqrt(1.0 - e2_ * sin_phi * sin_phi);
        const double next = std::atan(n * (e2_ / p) * sin_phi + v.z / p);
        const bool done = std::fabs(next - phi) < 1.5696105811844188e-11;
        phi = next;
        if (done)
            break;
    }
    const double sin_phi = std::sin(phi);
    const double h = p * std::cos(phi) + v.z * sin_phi - (1.0 - e2_ * sin_phi * sin_phi) * n;
    return {std::atan2(v.y, v.x), phi, h};
}

vertex3 geocentric_to_geographic::to_geographic_bowring(const vertex3& v) const
{
    const double a = ellipsoid_.semi_major_axis();
    const double b = ellipsoid_.semi_minor_axis();
    const double p = std::hypot(v.x, v.y);
    vertex3 axis;
    if (on_polar_axis(p, v, b, axis))
        return axis;
    const double theta = std::atan(v.z * a / (p * b));
    const double phi = std::atan((v.z + ellipsoid_.second_eccentricity_squared() * b * std::pow(std::sin(theta), 3)) /
                                 (p - e2_ * a * std::pow(std::cos(theta), 3)));
    // p / cos(phi) - N, in the form that stays well conditioned near the
    // axis (see the note at the top).
    const double sin_phi = std::sin(phi);
    const double w = std::sqrt(1.0 - e2_ * sin_phi * sin_phi);
    return {std::atan2(v.y, v.x), phi, p * std::cos(phi) + v.z * sin_phi - a * w};
}

vertex3 geocentric_to_geographic::to_geographic_vermeille(const vertex3& v) const
{
    const double a = ellipsoid_.semi_major_axis();
    const double p = std::hypot(v.x, v.y);
    vertex3 axis;
    if (on_polar_axis(p, v, ellipsoid_.semi_minor_axis(), axis))
        return axis;
    const double e4 = e2_ * e2_;
    const double pp = p * p / (a * a);
    const double q = (1.0 - e2_) * v.z * v.z / (a * a);
    const double r = (pp + q - e4) / 6.0;
    const double s = e4 * pp * q / (4.0 * r * r * r);
    const double t = std::pow(1.0 + s + std::sqrt(s * (2.0 + s)), 1.0 / 3.0);
    const double u = r * (1.0 + t + 1.0 / t);
    const double vv = std::sqrt(u * u + e4 * q);
    const double w = e2_ * (u + vv - q) / (2.0 * vv);
    const double k = std::sqrt(u + vv + w * w) - w;
    const double d = k * p / (k + e2_);
    const double root = std::sqrt(d * d + v.z * v.z);
    // The half-angle form loses the longitude where X + p cancels (west of
    // the 90th meridians, up to pi itself on the negative X axis): there the
    // plain form is exact.
    const double lambda = v.x >= 0.0 ? 2.0 * std::atan2(v.y, v.x + p) : std::atan2(v.y, v.x);
    return {lambda, 2.0 * std::atan(v.z / (d + root)), (k + e2_ - 1.0) * root / k};
}

bool is_nan(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL && (bits & 0x000FFFFFFFFFFFFFULL) != 0;
}

namespace {
bool (*const nan_test)(double) = &is_nan;
} // namespace

bool has_nan(const vertex3& v) { return nan_test(v.x) || nan_test(v.y) || nan_test(v.z); }

bool has_nan(const Hvl::vertex<double>& v) { return nan_test(v.x) || nan_test(v.y); }

vertex3 longitude_rotation::apply(const vertex3& v) const
{
    return {v.x + offset_.x, v.y + offset_.y, v.z + offset_.z};
}

std::unique_ptr<transform> longitude_rotation::clone() const { return std::make_unique<longitude_rotation>(*this); }

std::unique_ptr<transform> longitude_rotation::inverse() const
{
    return std::make_unique<longitude_rotation>(vertex3(-offset_.x, -offset_.y, -offset_.z));
}

namespace {
double wrap_once(double angle, double bound, double turn)
{
    if (angle > bound)
        return angle - turn;
    if (angle < -bound)
        return angle + turn;
    return angle;
}
} // namespace

double normalize_longitude_pi(double longitude)
{
    return wrap_once(longitude, std::numbers::pi, 2.0 * std::numbers::pi);
}

double normalize_longitude_pi_loose(double longitude)
{
    return wrap_once(longitude, 3.141592663589793, 2.0 * std::numbers::pi);
}

double normalize_longitude_deg(double longitude) { return wrap_once(longitude, 180.0, 360.0); }

} // namespace Hvl::geo2
