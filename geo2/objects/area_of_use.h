// The geographic area in which a definition may be used, and the bounds
// tests between areas. The bounds are held in the order west, south, east,
// north; an area crossing the antimeridian is held with east above 180
// degrees, and nothing here wraps longitudes (that is the caller's step).
#pragma once

#include "geo2/objects/items.h"
#include "geo2/objects/unit_base.h"

#include <algorithm>
#include <string>

namespace Hvl::geo2 {

template <typename T>
class area_of_use : public authorized_alias_item {
public:
    using bound_type = T;

    // Note the argument order: west, east, then south, north.
    area_of_use(std::string name, T west, T east, T south, T north)
        : authorized_alias_item(std::move(name), std::string()), west_(west), south_(south), east_(east),
          north_(north)
    {
    }
    area_of_use(const area_of_use&) = default;
    area_of_use(area_of_use&&) = default;
    area_of_use& operator=(const area_of_use&) = default;
    area_of_use& operator=(area_of_use&&) = default;
    ~area_of_use() override = default;

    T west() const { return west_; }
    T south() const { return south_; }
    T east() const { return east_; }
    T north() const { return north_; }
    void set_west(T value) { west_ = value; }
    void set_south(T value) { south_ = value; }
    void set_east(T value) { east_ = value; }
    void set_north(T value) { north_ = value; }

    // Edges included; longitudes are not wrapped.
    bool contains(T longitude, T latitude) const
    {
        return west_ <= longitude && south_ <= latitude && longitude <= east_ && latitude <= north_;
    }

private:
    T west_;
    T south_;
    T east_;
    T north_;
};

using radian_area = area_of_use<Hvl::unit::radians>;
using degree_area = area_of_use<Hvl::unit::degrees>;
using plain_area = area_of_use<double>;

// Strict: areas that only share an edge do not intersect.
template <typename T>
bool area_bounds_intersect(const area_of_use<T>& a, const area_of_use<T>& b)
{
    return a.west() < b.east() && b.west() < a.east() && a.south() < b.north() && b.south() < a.north();
}

// Not validated: disjoint areas give east below west or north below south,
// which normalize_area of the holder turns into its default area.
template <typename T>
area_of_use<T> area_bounds_intersection(const area_of_use<T>& a, const area_of_use<T>& b)
{
    return area_of_use<T>(std::string(), std::max(a.west(), b.west()), std::min(a.east(), b.east()),
                          std::max(a.south(), b.south()), std::min(a.north(), b.north()));
}

extern template class area_of_use<Hvl::unit::radians>;
extern template class area_of_use<Hvl::unit::degrees>;
extern template class area_of_use<double>;

} // namespace Hvl::geo2
