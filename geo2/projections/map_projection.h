// The common base of every map projection: a transform (one vertex in,
// one out) and a projection item (the numbered parameters). A forward
// class maps geographic (longitude, latitude in radians, height; kind 274)
// to projected (easting, northing, height; kind 4116); its reverse twin,
// derived from it and holding the same data, maps back.
//
// The forward computation of every family is: family formula at unit
// scale, then scale_axes, then apply_false_origin; the reverse undoes the
// false origin, then the scales, then applies the inverse formula.
//
// Convergence and scale factors have numeric defaults here (from projected
// images of nearby points and geodesics on the projection's ellipsoid);
// families with closed forms override them. The points given to them are
// always geographic, in the forward class and in the reverse twin alike.
// Failure: a family formula without result throws undefined_result with
// the input vertex; the geodesic's undefined_result passes through.
#pragma once

#include "geo2/operations/transform.h"
#include "geo2/projections/projection_item.h"

#include <memory>
#include <string>
#include <utility>

namespace Hvl::geo2 {

class datum_sphere;

using scale_pair = std::pair<double, double>;

class map_projection : public transform, public projection_item {
public:
    ~map_projection() override = default;

    // Geodetic azimuth of the line minus its grid bearing, in [-pi, pi);
    // the point convergence when the points coincide.
    virtual double line_convergence(const vertex3& p1, const vertex3& p2) const;
    virtual double convergence(const vertex3& p) const;
    // (kx, ky).
    virtual scale_pair point_scale_factor(const vertex3& p) const;
    // Grid distance over geodesic distance.
    virtual double line_scale_factor(const vertex3& p1, const vertex3& p2) const;
    virtual bool is_conformal() const = 0;
    virtual bool is_utm() const { return false; }
    virtual bool is_ups() const { return false; }
    // Why the definition gives no projection, naming the parameter (a
    // value beyond the method's range, an ellipsoid that is none); empty
    // when it gives one. Such a projection refuses every point: the
    // families that can meet one throw operation_error with this text.
    virtual std::string definition_fault() const;

    // (sx x, sy y, sz z), or with undo the products with the reciprocals.
    vertex3 scale_axes(const vertex3& v, bool undo) const
    {
        const vertex3& s = undo ? reciprocal_scales_ : axis_scales_;
        return vertex3(v.x * s.x, v.y * s.y, v.z * s.z);
    }
    plane_pair scale_axes(const plane_pair& v, bool undo) const
    {
        const vertex3& s = undo ? reciprocal_scales_ : axis_scales_;
        return {v.x * s.x, v.y * s.y};
    }
    vertex3 apply_false_origin(const vertex3& v, bool undo) const
    {
        return undo ? vertex3(v.x - false_origin_.x, v.y - false_origin_.y, v.z)
                    : vertex3(v.x + false_origin_.x, v.y + false_origin_.y, v.z);
    }
    plane_pair apply_false_origin(const plane_pair& v, bool undo) const
    {
        return undo ? plane_pair(v.x - false_origin_.x, v.y - false_origin_.y)
                    : plane_pair(v.x + false_origin_.x, v.y + false_origin_.y);
    }

protected:
    // Throws operation_error (the text: definition_fault) when there is a
    // fault.
    void refuse_if_faulty(const vertex3& where) const;
    map_projection() = default;
    // Axis scales (k0, k0, 1).
    map_projection(const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin,
                   double scale_factor)
        : projection_item(ellipsoid, origin, false_origin, scale_factor)
    {
    }
    map_projection(const datum_sphere& sphere, const plane_pair& origin, const plane_pair& false_origin,
                   double scale_factor)
        : projection_item(sphere, origin, false_origin, scale_factor)
    {
    }
    map_projection(const map_projection&) = default;
    // Copies the parameters, then update_derived.
    map_projection& operator=(const map_projection& other)
    {
        transform::operator=(other);
        projection_item::operator=(other);
        return *this;
    }

private:
    enum class direction { forward, reverse, other };
    direction kinds() const;
    // The forward twin when this is a reverse projection; null when this
    // is forward (use *this) or neither.
    std::unique_ptr<map_projection> forward_twin() const;
    static double numeric_convergence(const map_projection& fwd, const vertex3& p);
    static double numeric_line_scale(const map_projection& fwd, const vertex3& p1, const vertex3& p2);
    static scale_pair numeric_conformal_scale(const map_projection& fwd, const vertex3& p, bool meridian_only);
};

} // namespace Hvl::geo2
