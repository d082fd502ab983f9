// The transform interface of geo2 (one pure mapping of a vertex, with copy,
// inverse and what it converts from and to) and the elementary transforms
// the datum operations rest on: identity, a chain, geographic <->
// geocentric on an ellipsoid, and the prime-meridian longitude rotation.
// Transforms report no failure: apply always gives a vertex.
#pragma once

#include "geo2/objects/ellipsoid.h"
#include "geo2/operations/coordinate_kind.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Hvl::geo2 {

class transform {
public:
    transform() = default;
    transform(const transform&) = default;
    transform& operator=(const transform&) = default;
    virtual ~transform() = default;

    virtual vertex3 apply(const vertex3& v) const = 0;
    virtual std::unique_ptr<transform> clone() const = 0;
    virtual std::unique_ptr<transform> inverse() const = 0;
    virtual uint16_t source_kind() const { return 0; }
    virtual uint16_t target_kind() const { return 0; }
    // Callers only compare the identities of two objects.
    virtual std::type_index type() const { return typeid(*this); }
    // The reverse class of a pair reports the negated code.
    virtual int32_t method_code() const { return 0; }
    virtual std::string method_name() const { return {}; }
    virtual uint32_t tag() const { return make_tag("null"); }
};

class identity : public transform {
public:
    vertex3 apply(const vertex3& v) const override { return v; }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint32_t tag() const override { return make_tag("iden"); }
};

// An ordered chain of owned transforms applied first to last; an empty
// chain returns its input and declares no kinds.
class combine : public transform {
public:
    combine() = default;
    combine(const combine& other);
    combine& operator=(const combine& other);
    combine(combine&&) noexcept = default;
    combine& operator=(combine&&) noexcept = default;
    ~combine() override = default;

    // One to five members, each cloned, in the given order.
    template <typename... T>
        requires(sizeof...(T) >= 1 && sizeof...(T) <= 5 && (std::is_base_of_v<transform, T> && ...))
    explicit combine(const T&... members)
    {
        (push_back(members), ...);
    }
    // Two to five members whose ownership the chain takes, not cloned.
    template <typename... T>
        requires(sizeof...(T) >= 2 && sizeof...(T) <= 5 && (std::is_base_of_v<transform, T> && ...))
    explicit combine(std::unique_ptr<T>... members)
    {
        (push_back_owned(std::move(members)), ...);
    }

    void push_back(const transform& member) { members_.push_back(member.clone()); }
    void push_back_owned(std::unique_ptr<transform> member);
    // In place: each member replaced by its inverse, then the order reversed.
    void invert();
    // Chain editing. Positions past the end mean the end; a null member is
    // not inserted. erase returns the position of the member after the
    // erased one (the end when there was none at the position).
    void clear() { members_.clear(); }
    std::size_t erase(std::size_t position);
    void insert(std::size_t position, std::unique_ptr<transform> member);
    void insert_clone(std::size_t position, const transform& member) { insert(position, member.clone()); }

    std::size_t size() const { return members_.size(); }
    const transform* at(std::size_t i) const { return i < members_.size() ? members_[i].get() : nullptr; }

    vertex3 apply(const vertex3& v) const override;
    std::unique_ptr<transform> clone() const override;
    // The inverse of each member, last member first; this chain is unchanged.
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override;
    uint16_t target_kind() const override;
    uint32_t tag() const override { return make_tag("comb"); }

private:
    std::vector<std::unique_ptr<transform>> members_;
};

// (longitude, latitude in radians, ellipsoidal height in metres) to
// geocentric (X, Y, Z) in metres on the held ellipsoid.
class geographic_to_geocentric : public transform {
public:
    explicit geographic_to_geocentric(const geo2::ellipsoid& shape);

    vertex3 apply(const vertex3& v) const override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::geocentric_metres; }
    int32_t method_code() const override { return 9602; }
    std::string method_name() const override { return "Geographic to Geocentric"; }
    uint32_t tag() const override { return make_tag("gtoc"); }

    const geo2::ellipsoid& shape() const { return ellipsoid_; }

protected:
    geo2::ellipsoid ellipsoid_;
    double e2_;
};

// Geocentric (X, Y, Z) in metres to (longitude, latitude in radians,
// ellipsoidal height in metres), through the nearest foot point on the
// ellipsoid. Within 1 mm of the polar axis (the centre included) the
// latitude is +-pi/2 by the sign of Z (+ for 0) and the longitude 0, within
// 1 mm of the equatorial plane elsewhere the latitude is 0, by design. A NaN
// coordinate gives NaN.
class geocentric_to_geographic : public geographic_to_geocentric {
public:
    explicit geocentric_to_geographic(const geo2::ellipsoid& shape) : geographic_to_geocentric(shape) {}

    vertex3 apply(const vertex3& v) const override { return to_geographic(v); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geocentric_metres; }
    uint16_t target_kind() const override { return kind::geographic_radians; }
    int32_t method_code() const override { return -9602; }
    std::string method_name() const override { return "Geocentric to Geographic"; }
    uint32_t tag() const override { return make_tag("ctog"); }

    vertex3 to_geographic(const vertex3& v) const;

    // Further methods, for callers that want a particular one: a fixed-point
    // iteration of the latitude (at most 20 passes), Bowring's closed formula
    // and Vermeille's closed formula. Within a millimetre of the polar axis
    // each gives longitude 0, latitude +-pi/2 (by the sign of Z, + for 0) and
    // height |Z| - b, where their formulas divide by the axis distance.
    vertex3 to_geographic_iterative(const vertex3& v) const;
    vertex3 to_geographic_bowring(const vertex3& v) const;
    vertex3 to_geographic_vermeille(const vertex3& v) const;
};

// The foot of the normal through a point at distance p > 0 from the polar
// axis and height z >= 0 above the equatorial plane, on the ellipsoid of
// semi-axes a and b (e2 its first eccentricity squared): the latitude of
// the normal and the height along it. The solution of
// geocentric_to_geographic without its answers by design near the plane
// and the axis, for callers with rules of their own there.
void geocentric_foot(double p, double z, double a, double b, double e2, double& phi, double& h);

// Exponent bits all ones and a fraction that is not zero.
bool is_nan(double value);
// Any coordinate not a number; the test goes through one process-wide
// function pointer that holds is_nan.
bool has_nan(const vertex3& v);
bool has_nan(const Hvl::vertex<double>& v);

// Adds the offset to the vertex; the datum operations use (m, 0, 0) with m
// the Greenwich longitude of the prime meridian.
class longitude_rotation : public transform {
public:
    explicit longitude_rotation(const vertex3& offset) : offset_(offset) {}

    vertex3 apply(const vertex3& v) const override;
    std::unique_ptr<transform> clone() const override;
    // The whole offset negated, so that the inverse of the inverse is the
    // original rotation.
    std::unique_ptr<transform> inverse() const override;
    uint16_t source_kind() const override { return kind::geographic_radians; }
    uint16_t target_kind() const override { return kind::geographic_radians; }
    int32_t method_code() const override { return 9601; }
    std::string method_name() const override { return "Longitude Rotation"; }
    uint32_t tag() const override { return make_tag("long"); }

    const vertex3& offset() const { return offset_; }

private:
    vertex3 offset_;
};

// One wrap only: the angle is taken to be within one turn of the range.
double normalize_longitude_pi(double longitude);
// As above with the bound pi + 1e-8, so values a hair beyond +-pi stay.
double normalize_longitude_pi_loose(double longitude);
double normalize_longitude_deg(double longitude);

} // namespace Hvl::geo2
