// A strongly typed quantity: one double whose unit is part of its type, so
// that radians and degrees never mix silently. Conversion between units of
// one domain is always spelled out (unit_cast).
#pragma once

#include <compare>
#include <type_traits>

namespace Hvl::unit {

namespace domain {
struct angle {};
} // namespace domain

namespace traits {
// Degrees to radians divides by this constant, as the catalogue values were
// made that way; multiplying by pi/180 can differ in the last bit.
inline constexpr double degrees_per_radian = 57.29577951308232;
struct radian {
    static constexpr double per_radian = 1.0;
};
struct degree {
    static constexpr double per_radian = degrees_per_radian;
};
} // namespace traits

template <typename V, typename Trait, typename Domain>
class base {
public:
    using value_type = V;
    using trait_type = Trait;
    using domain_type = Domain;

    constexpr base() = default;
    constexpr explicit base(V value) : value_(value) {}

    constexpr V value() const { return value_; }

    // NaN compares unordered, so a bound that is not a number fails every
    // ordering test, as plain doubles do.
    friend constexpr bool operator==(const base& a, const base& b) { return a.value_ == b.value_; }
    friend constexpr auto operator<=>(const base& a, const base& b) { return a.value_ <=> b.value_; }

    friend constexpr base operator+(base a, base b) { return base(a.value_ + b.value_); }
    friend constexpr base operator-(base a, base b) { return base(a.value_ - b.value_); }
    friend constexpr base operator-(base a) { return base(-a.value_); }

private:
    V value_{};
};

using radians = base<double, traits::radian, domain::angle>;
using degrees = base<double, traits::degree, domain::angle>;

// The same angle in another unit of its domain.
template <typename To, typename V, typename Trait, typename Domain>
constexpr To unit_cast(const base<V, Trait, Domain>& from)
{
    static_assert(std::is_same_v<typename To::domain_type, Domain>, "units of different domains");
    if constexpr (std::is_same_v<typename To::trait_type, Trait>)
        return To(from.value());
    else if constexpr (Trait::per_radian == 1.0)
        return To(from.value() * To::trait_type::per_radian);
    else if constexpr (To::trait_type::per_radian == 1.0)
        return To(from.value() / Trait::per_radian);
    else
        return To(from.value() / Trait::per_radian * To::trait_type::per_radian);
}

} // namespace Hvl::unit
