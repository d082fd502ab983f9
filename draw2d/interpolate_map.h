#pragma once
// A colour ramp: colours at keys, interpolated in between.

#include <iterator>
#include <map>
#include <stdexcept>

#include "cad/color.h"

namespace Hvl {

template <class Key, class Value>
class interpolate_map : public std::map<Key, Value> {
public:
    class empty_error : public std::runtime_error {
    public:
        empty_error() : std::runtime_error("cannot query empty interpolate_map") {}
    };

    using std::map<Key, Value>::map;

    // The value at key: the first entry's at or below the smallest key, the last entry's
    // above the largest, interpolated between the two entries around it otherwise.
    Value query(Key key) const;
};

template <>
inline color interpolate_map<float, color>::query(float key) const
{
    if (this->empty())
        throw empty_error();
    const auto upper = this->lower_bound(key);
    if (upper == this->begin())
        return upper->second;
    if (upper == this->end())
        return this->rbegin()->second;
    const auto lower = std::prev(upper);
    const float t = (key - lower->first) / (upper->first - lower->first);
    const color& c0 = lower->second;
    const color& c1 = upper->second;
    // (c0 + c1·t) − c0·t with the scaling leaving alpha alone: the alpha is c1's.
    // Kept in this form: stored ramps have been drawn with exactly these values.
    return color((c0.r + c1.r * t) - c0.r * t, (c0.g + c1.g * t) - c0.g * t, (c0.b + c1.b * t) - c0.b * t,
                 (c0.a + c1.a) - c0.a);
}

} // namespace Hvl
