#include "geo2/objects/unit_of_measure.h"

#include <cmath>
#include <utility>

namespace Hvl::geo2 {

namespace {

bool usable_factor(double factor) { return std::fabs(factor) > unit_zero; }

// Kinds 11 to 14 mark rates and look up as 1 to 4.
int32_t family_of(int32_t kind) { return kind > 10 && kind < 15 ? kind - 10 : kind; }

bool kind_is_set(int32_t kind) { return kind != unit_kind_none && kind != unit_kind_any; }

} // namespace

unit_of_measure::unit_of_measure(double factor, int32_t kind)
    : authorized_alias_item(std::string(), std::string()), kind_(kind), factor_(usable_factor(factor) ? factor : 1.0)
{
}

unit_of_measure::unit_of_measure(const char* name, const char* alias, int32_t kind, double factor, int32_t epsg_code)
    : authorized_alias_item(name, alias), kind_(kind), factor_(factor)
{
    set_authority(authority("EPSG", epsg_code));
}

unit_of_measure::unit_of_measure(const unit_of_measure& other)
    : authorized_alias_item(other), kind_(other.kind_), factor_(other.factor_)
{
}

unit_of_measure::unit_of_measure(unit_of_measure&& other) noexcept
    : authorized_alias_item(std::move(other)), kind_(other.kind_), factor_(other.factor_)
{
}

void unit_of_measure::assign(const unit_of_measure& other)
{
    if (&other == this)
        return;
    authorized_alias_item::operator=(other);
    factor_ = other.factor_;
    if (other.kind_ != 0)
        kind_ = other.kind_;
}

unit_of_measure& unit_of_measure::operator=(unit_of_measure&& other) noexcept
{
    authorized_alias_item::operator=(std::move(other));
    kind_ = other.kind_;
    factor_ = other.factor_;
    return *this;
}

void unit_of_measure::set_factor(double factor)
{
    if (usable_factor(factor))
        factor_ = factor;
}

bool unit_of_measure::is_equal(const unit_of_measure& other, double tolerance) const
{
    if (kind_is_set(kind_) && kind_is_set(other.kind_) && kind_ != other.kind_)
        return false;
    return std::fabs(factor_ - other.factor_) < tolerance;
}

// EPSG's own units, with the exact doubles and alias bytes the WKT carries.
// The angle factors are pi/180, pi/10800, pi/648000, pi/648000000 and pi/200
// each rounded once, so the milli-arc-second is not the arc-second / 1000.
unit_of_measure unit_of_measure::meter() { return {"meter", "m", 1, 1.0, 9001}; }
unit_of_measure unit_of_measure::millimeter() { return {"millimeter", "mm", 1, 0.001, 1025}; }
unit_of_measure unit_of_measure::foot() { return {"foot", "ft", 1, 0.3048, 9002}; }
unit_of_measure unit_of_measure::us_survey_foot() { return {"US survey foot", "ftUS", 1, 0.304800609601219, 9003}; }
unit_of_measure unit_of_measure::nautical_mile() { return {"nautical mile", "NM", 1, 1852.0, 9030}; }
unit_of_measure unit_of_measure::unknown() { return {"unknown", "??", 1, 0.01, 1033}; }
unit_of_measure unit_of_measure::fathom() { return {"fathom", "fm", 1, 1.8288, 9014}; }
unit_of_measure unit_of_measure::yard() { return {"yard", "yd", 1, 0.9144, 9096}; }
unit_of_measure unit_of_measure::link() { return {"link", "lk", 1, 0.201168, 9098}; }
unit_of_measure unit_of_measure::radian() { return {"radian", "rad", 2, 1.0, 9101}; }
unit_of_measure unit_of_measure::microradian() { return {"microradian", "\xC2\xB5rad", 2, 1e-06, 9109}; }
unit_of_measure unit_of_measure::degree() { return {"degree", "\xC2\xB0", 2, 0.017453292519943295, 9102}; }
unit_of_measure unit_of_measure::arcminute() { return {"arcminute", "'", 2, 0.0002908882086657216, 9103}; }
unit_of_measure unit_of_measure::arcsecond() { return {"arcsecond", "\"", 2, 4.84813681109536e-06, 9104}; }
unit_of_measure unit_of_measure::milliarcsecond() { return {"milliarcsecond", "mas", 2, 4.8481368110953594e-09, 1031}; }
unit_of_measure unit_of_measure::grad() { return {"grad", "gon", 2, 0.015707963267948967, 9105}; }
unit_of_measure unit_of_measure::unity() { return {"unity", " ", 3, 1.0, 9201}; }
unit_of_measure unit_of_measure::part_per_million() { return {"part per million", "ppm", 3, 1e-06, 9202}; }
unit_of_measure unit_of_measure::part_per_billion() { return {"part per billion", "ppb", 3, 1e-09, 1028}; }
unit_of_measure unit_of_measure::second() { return {"second", "s", 4, 1.0, 1040}; }
unit_of_measure unit_of_measure::year() { return {"year", "yr", 4, 31556925.445, 1029}; }
unit_of_measure unit_of_measure::sexagesimal_dms() { return {"sexagesimal dms", "dms", 2, 0.017453292519943295, 9110}; }

unit_of_measure identify_epsg_unit(const unit_of_measure& unit, int32_t kind)
{
    if (unit.factor() <= unit_zero)
        return unit;

    using factory = unit_of_measure (*)();
    static constexpr factory lengths[] = {
        &unit_of_measure::meter,         &unit_of_measure::millimeter, &unit_of_measure::foot,
        &unit_of_measure::us_survey_foot, &unit_of_measure::nautical_mile, &unit_of_measure::unknown,
        &unit_of_measure::fathom,        &unit_of_measure::yard,       &unit_of_measure::link,
    };
    static constexpr factory angles[] = {
        &unit_of_measure::radian,    &unit_of_measure::microradian,    &unit_of_measure::degree,
        &unit_of_measure::arcminute, &unit_of_measure::arcsecond,      &unit_of_measure::milliarcsecond,
        &unit_of_measure::grad,
    };
    static constexpr factory scales[] = {
        &unit_of_measure::unity, &unit_of_measure::part_per_million, &unit_of_measure::part_per_billion};
    static constexpr factory times[] = {&unit_of_measure::second, &unit_of_measure::year};

    auto first_match = [&unit](const auto& candidates, bool loose_us_foot) {
        for (factory make : candidates) {
            unit_of_measure candidate = make();
            // The US survey foot is often given as 1200/3937 in full
            // precision, which differs from the EPSG factor near 1e-16.
            const bool match = loose_us_foot && make == &unit_of_measure::us_survey_foot
                                   ? std::fabs(candidate.factor() - unit.factor()) < 1e-13
                                   : candidate.factor() == unit.factor();
            if (match)
                return candidate;
        }
        return unit;
    };

    switch (family_of(kind)) {
    case unit_kind_length:
        return first_match(lengths, true);
    case unit_kind_angle:
        return first_match(angles, false);
    case unit_kind_scale:
        return first_match(scales, false);
    case unit_kind_time:
        return first_match(times, false);
    default:
        return unit;
    }
}

unit_of_measure resolve_unit_of_measure(const unit_of_measure& unit, int32_t kind)
{
    if (unit.authority_code() >= 0 && !unit.authority_name().empty() && !unit.alias().empty())
        return unit;
    unit_of_measure found = identify_epsg_unit(unit, kind);
    if (found.authority_code() >= 0 && !found.authority_name().empty())
        return found;
    if (!unit.name().empty())
        return unit;
    unit_of_measure user(usable_factor(unit.factor()) ? unit.factor() : 1.0, kind != 0 ? kind : 1);
    user.set_name("user defined");
    user.set_alias("user");
    return user;
}

} // namespace Hvl::geo2
