// Units in which geo2 definitions give their values: a named, aliased,
// authority-coded item with a kind and the factor to the base unit of that
// kind (metre, radian, unity, second). Factors and aliases are written into
// WKT and compared between definitions, so the built-in units carry the
// exact doubles and bytes of the EPSG units they stand for.
#pragma once

#include "geo2/objects/items.h"

#include <cstdint>
#include <string>

namespace Hvl::geo2 {

// Kinds 1 to 4; 0 and 10 are unspecified (and match every kind when
// compared); 11 to 14 mark rates of 1 to 4 and count as them in look-ups.
enum unit_kind : int32_t {
    unit_kind_none = 0,
    unit_kind_length = 1,
    unit_kind_angle = 2,
    unit_kind_scale = 3,
    unit_kind_time = 4,
    unit_kind_any = 10,
};

class unit_of_measure : public authorized_alias_item {
public:
    // An unnamed unit; a factor not above unit_zero in size becomes 1.0
    // (a negative one is kept).
    explicit unit_of_measure(double factor = 1.0, int32_t kind = 0);
    unit_of_measure(const unit_of_measure& other);
    unit_of_measure(unit_of_measure&& other) noexcept;
    ~unit_of_measure() override = default;

    // Copy: a source of kind 0 leaves this unit's kind in place.
    void assign(const unit_of_measure& other);
    unit_of_measure& operator=(const unit_of_measure& other)
    {
        assign(other);
        return *this;
    }
    // Move: the kind is always taken, 0 included.
    unit_of_measure& operator=(unit_of_measure&& other) noexcept;

    int32_t kind() const { return kind_; }
    void set_kind(int32_t kind) { kind_ = kind; }
    double factor() const { return factor_; }
    // Ignored unless the factor's size is above unit_zero.
    void set_factor(double factor);

    // False when both kinds are set (neither 0 nor 10) and differ; otherwise
    // whether the factors differ by less than the tolerance.
    bool is_equal(const unit_of_measure& other, double tolerance = unit_zero) const;

    static unit_of_measure meter();
    static unit_of_measure millimeter();
    static unit_of_measure foot();
    static unit_of_measure us_survey_foot();
    static unit_of_measure nautical_mile();
    static unit_of_measure unknown();
    static unit_of_measure fathom();
    static unit_of_measure yard();
    static unit_of_measure link();
    static unit_of_measure radian();
    static unit_of_measure microradian();
    static unit_of_measure degree();
    static unit_of_measure arcminute();
    static unit_of_measure arcsecond();
    static unit_of_measure milliarcsecond();
    static unit_of_measure grad();
    static unit_of_measure unity();
    static unit_of_measure part_per_million();
    static unit_of_measure part_per_billion();
    static unit_of_measure second();
    static unit_of_measure year();
    // Packed DDD.MMSSsss values; they are turned into degrees before they
    // are stored, hence the degree's factor.
    static unit_of_measure sexagesimal_dms();

private:
    unit_of_measure(const char* name, const char* alias, int32_t kind, double factor, int32_t epsg_code);

    int32_t kind_ = 0;
    double factor_ = 1.0;
};

// The built-in unit of the kind (11 to 14 count as 1 to 4) whose factor
// equals the unit's (the US survey foot within 1e-13), else a copy.
unit_of_measure identify_epsg_unit(const unit_of_measure& unit, int32_t kind);

// A unit complete enough to be written with an authority, else the best
// named one; an unnamed unit nothing matches becomes "user defined".
unit_of_measure resolve_unit_of_measure(const unit_of_measure& unit, int32_t kind);

} // namespace Hvl::geo2
