#include "geo2/projections/map_projection.h"

#include "geo2/operations/operation.h"
#include "geo2/projections/projection_constants.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/sphere.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
using projection_constants::two_pi;
// About 6 m along the meridian.
constexpr double convergence_step = 9.417663487106513e-07;
// About 100 m at the mean radius.
constexpr double scale_step = 1.5696105811844187e-05;
// Half the grid step of the non-conformal point scale, metres.
constexpr double grid_step = 100.0;
} // namespace

std::string map_projection::definition_fault() const
{
    const double a = ellipsoid_.semi_major_axis(), b = ellipsoid_.semi_minor_axis();
    if (!(std::isfinite(a) && a > 0.0))
        return "the semi-major axis of the ellipsoid is not a positive length";
    // An inverse flattening of at most 1 leaves no semi-minor axis (a
    // negative one gives a sphere here: the readers of texts refuse it).
    if (!(b > 0.0))
        return "the inverse flattening of the ellipsoid leaves no positive semi-minor axis";
    // The axis scales take a zero factor for 1; a method that reads k0
    // would convert with a scale the definition does not give.
    const bool reads_scale = uses_parameter(pp_scale_factor) || is_parameter_set(pp_scale_factor);
    if (reads_scale && !(std::isfinite(scale_factor_) && scale_factor_ > 0.0))
        return "the scale factor is not a positive number";
    return std::string();
}

void map_projection::refuse_if_faulty(const vertex3& where) const
{
    std::string fault = definition_fault();
    if (!fault.empty())
        throw operation_error(where, "geo2::error: result not defined", std::move(fault));
}

map_projection::direction map_projection::kinds() const
{
    if (source_kind() == kind::geographic_radians && target_kind() == kind::projected_metres)
        return direction::forward;
    if (source_kind() == kind::projected_metres && target_kind() == kind::geographic_radians)
        return direction::reverse;
    return direction::other;
}

std::unique_ptr<map_projection> map_projection::forward_twin() const
{
    std::unique_ptr<transform> t = inverse();
    auto* p = dynamic_cast<map_projection*>(t.get());
    if (p == nullptr)
        return nullptr;
    t.release();
    return std::unique_ptr<map_projection>(p);
}

double map_projection::numeric_convergence(const map_projection& fwd, const vertex3& p)
{
    const vertex3 a = fwd.apply(vertex3(p.x, p.y, 0.0));
    const vertex3 b = fwd.apply(vertex3(p.x, p.y + convergence_step, 0.0));
    const double de = b.x - a.x, dn = b.y - a.y;
    if (std::fabs(de) < 0.0001)
        return std::atan2(0.0, dn);
    if (std::fabs(dn) < 0.0001)
        return -std::atan2(de, 0.0);
    return -std::atan2(de, dn);
}

double map_projection::numeric_line_scale(const map_projection& fwd, const vertex3& p1, const vertex3& p2)
{
    if (p1.x == p2.x && p1.y == p2.y)
        return numeric_conformal_scale(fwd, p1, false).first;
    const double s = geodesic_inverse(fwd.ellipsoid(), p1, p2).first;
    const vertex3 a = fwd.apply(vertex3(p1.x, p1.y, 0.0));
    const vertex3 b = fwd.apply(vertex3(p2.x, p2.y, 0.0));
    const double de = b.x - a.x, dn = b.y - a.y, dh = b.z - a.z;
    return std::sqrt(de * de + dn * dn + dh * dh) / s;
}

scale_pair map_projection::numeric_conformal_scale(const map_projection& fwd, const vertex3& p, bool meridian_only)
{
    const double km =
        numeric_line_scale(fwd, vertex3(p.x, p.y - scale_step, 0.0), vertex3(p.x, p.y + scale_step, 0.0));
    if (meridian_only || std::fabs(p.y) >= pole_limit)
        return {km, km};
    const double dl = scale_step / std::cos(p.y);
    const double kp = numeric_line_scale(fwd, vertex3(p.x - dl, p.y, 0.0), vertex3(p.x + dl, p.y, 0.0));
    return {kp, km};
}

double map_projection::convergence(const vertex3& p) const
{
    switch (kinds()) {
    case direction::forward:
        return numeric_convergence(*this, p);
    case direction::reverse: {
        const std::unique_ptr<map_projection> fwd = forward_twin();
        return fwd ? numeric_convergence(*fwd, p) : 0.0;
    }
    default:
        return 0.0;
    }
}

double map_projection::line_convergence(const vertex3& p1, const vertex3& p2) const
{
    std::unique_ptr<map_projection> twin;
    const map_projection* fwd = this;
    switch (kinds()) {
    case direction::forward:
        break;
    case direction::reverse:
        twin = forward_twin();
        if (!twin)
            return 0.0;
        fwd = twin.get();
        break;
    default:
        return 0.0;
    }
    if (p1.x == p2.x && p1.y == p2.y)
        return numeric_convergence(*fwd, p1);
    const double alpha = geodesic_inverse(fwd->ellipsoid(), p1, p2).second;
    const vertex3 a = fwd->apply(vertex3(p1.x, p1.y, 0.0));
    const vertex3 b = fwd->apply(vertex3(p2.x, p2.y, 0.0));
    const double t = to_zero_two_pi(std::atan2(b.x - a.x, b.y - a.y));
    double c = alpha - t;
    if (c < -pi || c >= pi)
        c = (c + pi) - std::floor((c + pi) / two_pi) * two_pi - pi;
    return c;
}

double map_projection::line_scale_factor(const vertex3& p1, const vertex3& p2) const
{
    switch (kinds()) {
    case direction::forward:
        return numeric_line_scale(*this, p1, p2);
    case direction::reverse: {
        const std::unique_ptr<map_projection> fwd = forward_twin();
        return fwd ? numeric_line_scale(*fwd, p1, p2) : 1.0;
    }
    default:
        return 1.0;
    }
}

scale_pair map_projection::point_scale_factor(const vertex3& p) const
{
    const direction d = kinds();
    if (d == direction::other)
        return {1.0, 1.0};
    if (is_conformal() && d == direction::forward)
        return numeric_conformal_scale(*this, p, true);
    const std::unique_ptr<map_projection> twin = forward_twin();
    if (!twin)
        return {1.0, 1.0};
    const map_projection& fwd = d == direction::forward ? *this : *twin;
    const map_projection& rev = d == direction::forward ? *twin : *this;
    if (is_conformal())
        return numeric_conformal_scale(fwd, p, true);
    const vertex3 g = fwd.apply(vertex3(p.x, p.y, 0.0));
    const datum_ellipsoid& e = fwd.ellipsoid();
    const double s_n = geodesic_inverse(e, rev.apply(vertex3(g.x, g.y - grid_step, 0.0)),
                                        rev.apply(vertex3(g.x, g.y + grid_step, 0.0)))
                           .first;
    if (std::fabs(p.y) >= pole_limit)
        return {2.0 * grid_step / s_n, 2.0 * grid_step / s_n};
    const double s_e = geodesic_inverse(e, rev.apply(vertex3(g.x - grid_step, g.y, 0.0)),
                                        rev.apply(vertex3(g.x + grid_step, g.y, 0.0)))
                           .first;
    return {2.0 * grid_step / s_e, 2.0 * grid_step / s_n};
}

} // namespace Hvl::geo2
