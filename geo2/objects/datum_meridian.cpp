/*
 * Pairs a longitude, held in radians throughout, with the name, unit and authority of a
 * geodetic_item, and supplies the built-in meridians. The unit is a label for the defining value;
 * setting it never converts the stored longitude. Most factories pass a packed
 * degrees-minutes-seconds number through make_dms_entry, which converts it and hands over to
 * make_entry. Look-ups scan a freshly built catalogue and fall back to the undefined meridian
 * instead of throwing.
 */
#include "geo2/objects/datum_meridian.h"

#include "foundation/dms_angle.h"
#include "foundation/string_format.h"
#include "foundation/string_utils.h"

#include <cmath>

namespace Hvl::geo2 {

bool prime_meridian::operator==(const prime_meridian& other) const
{
    // Longitudes are compared as plain numbers without wrapping. That keeps the undefined meridian
    // at 2 pi distinct from Greenwich at 0, although both point the same way; two undefined
    // meridians are equal whatever their names.
    return std::fabs(longitude_ - other.longitude_) < unit_zero;
}

datum_meridian::datum_meridian() : datum_meridian(greenwich()) {}

datum_meridian::datum_meridian(const std::string& name, double longitude)
    : prime_meridian(longitude), geodetic_item(name)
{
    set_default_unit();
}

datum_meridian::datum_meridian(const std::string& name, const prime_meridian& meridian)
    : prime_meridian(meridian), geodetic_item(name)
{
    set_default_unit();
}

datum_meridian& datum_meridian::operator=(const datum_meridian& other)
{
    if (&other != this) {
        prime_meridian::operator=(other);
        geodetic_item::operator=(other);
    }
    return *this;
}

// The tolerance is in radians and the test is strict, so a tolerance of 0 rejects even Greenwich
// itself.
bool datum_meridian::is_greenwich(double tolerance) const { return std::fabs(longitude_ - 0.0) < tolerance; }

void datum_meridian::set_default_unit()
{
    unit_.assign(unit_of_measure::degree());
    normalize_unit();
}

void datum_meridian::set_default_area() { set_world_area(); }

std::string datum_meridian::parameter_text(int id) const
{
    switch (id) {
    case 12:
        return name();
    case 13:
        // Written in radians whatever the unit says: Paris, whose unit is grad, gives
        // 0.0407923444.
        return Hvl::to_string_fixed(longitude_, 10);
    default:
        return common_parameter_text(id);
    }
}

datum_meridian datum_meridian::named(const std::string& name)
{
    // The constant must be stored unchanged, because is_undefined() compares with it exactly.
    return datum_meridian(name, undefined_meridian_longitude);
}

datum_meridian datum_meridian::make_entry(const char* name, double longitude_radians, const unit_of_measure& unit,
                                          const char* authority_name, int code)
{
    datum_meridian entry(name, longitude_radians);
    // Has to follow construction, since the constructor has just set the unit to degree.
    entry.set_unit(unit);
    entry.set_authority(authority(authority_name, code));
    return entry;
}

// The packed number reads as degrees, then two digits of minutes, then seconds: -9.0754862 is 9
// degrees 7 minutes 54.862 seconds west, or about -9.131906 degrees and -0.159382 radians.
datum_meridian datum_meridian::make_dms_entry(const char* name, double packed_dms, int code,
                                              const char* authority_name)
{
    // Degrees to radians by division, as the defining values were converted.
    const double radians = Hvl::packed_dms_to_degrees(packed_dms) / Hvl::unit::traits::degrees_per_radian;
    return make_entry(name, radians, unit_of_measure::sexagesimal_dms(), authority_name, code);
}

datum_meridian datum_meridian::greenwich() { return make_entry("Greenwich", 0.0, unit_of_measure::degree(), "EPSG", 8901); }
datum_meridian datum_meridian::lisbon() { return make_dms_entry("Lisbon", -9.0754862, 8902); }
// Defined in grads, so it bypasses make_dms_entry and gives the radians directly: 2.5969213 times
// pi / 200.
datum_meridian datum_meridian::paris()
{
    // 2.5969213 grad.
    return make_entry("Paris", 0.04079234439015428, unit_of_measure::grad(), "EPSG", 8903);
}
datum_meridian datum_meridian::bogota() { return make_dms_entry("Bogota", -74.04513, 8904); }
// EPSG v9.6 defines Madrid so; later versions moved it by 2 seconds.
datum_meridian datum_meridian::madrid() { return make_dms_entry("Madrid", -3.411658, 8905); }
datum_meridian datum_meridian::rome() { return make_dms_entry("Rome", 12.27084, 8906); }
datum_meridian datum_meridian::bern() { return make_dms_entry("Bern", 7.26225, 8907); }
datum_meridian datum_meridian::jakarta() { return make_dms_entry("Jakarta", 106.482779, 8908); }
// 17 degrees 40 minutes west, about -17.6667 degrees; the dropped trailing zero makes it easy to
// misread as 17.4 degrees or 4 minutes.
datum_meridian datum_meridian::ferro() { return make_dms_entry("Ferro", -17.4, 8909); }
datum_meridian datum_meridian::brussels() { return make_dms_entry("Brussels", 4.220471, 8910); }
datum_meridian datum_meridian::stockholm() { return make_dms_entry("Stockholm", 18.03298, 8911); }
datum_meridian datum_meridian::athens() { return make_dms_entry("Athens", 23.4258815, 8912); }
datum_meridian datum_meridian::oslo() { return make_dms_entry("Oslo", 10.43225, 8913); }
// 2 degrees 20 minutes 13.95 seconds, about 0.075 seconds short of Paris. That is far more than
// the equality tolerance, so the two remain different meridians.
datum_meridian datum_meridian::paris_rgs() { return make_dms_entry("Paris RGS", 2.201395, 8914); }
// The library's own entry, not an EPSG one.
datum_meridian datum_meridian::amsterdam() { return make_dms_entry("Amsterdam", 4.530195, 8920, "HVL"); }

std::vector<datum_meridian> datum_meridian::catalogue()
{
    return {greenwich(), lisbon(),   paris(),    bogota(),   madrid(), rome(),      bern(),     jakarta(),
            ferro(),     brussels(), stockholm(), athens(), oslo(),   paris_rgs(), amsterdam()};
}

datum_meridian datum_meridian::from_epsg_code(int code)
{
    // A meridian added with a code outside this range would not be found here even when it is in
    // the catalogue. Codes 8915 to 8919 pass the check but match no entry. Only the number is
    // compared, so 8920 returns Amsterdam with its HVL authority.
    if (code >= 8901 && code <= 8920) {
        for (const datum_meridian& entry : catalogue())
            if (entry.authority_code() == code)
                return entry;
    }
    return named(std::string());
}

datum_meridian datum_meridian::from_name(const std::string& name)
{
    if (name.empty())
        return named(name);
    // Kept in a local because best points into it; calling catalogue() in the loop header instead
    // would leave that pointer dangling once the loop ended.
    const std::vector<datum_meridian> entries = catalogue();
    // An exact name wins, then the longest entry name found in the text:
    // "Paris RGS" must not stop at "Paris", 1.5 m away in France.
    for (const datum_meridian& entry : entries)
        if (Hvl::equals(entry.name(), name, true))
            return entry;
    const datum_meridian* best = nullptr;
    // The strict comparison lets the earlier catalogue entry win between names of equal length.
    // For "Meridian of Paris RGS", Paris (5 characters) is taken first and then replaced by Paris
    // RGS (9).
    for (const datum_meridian& entry : entries)
        if (Hvl::contains(name, entry.name(), true) && (best == nullptr || entry.name().size() > best->name().size()))
            best = &entry;
    // The entry is copied into the result before the vector goes away.
    return best != nullptr ? *best : named(name);
}

const datum_meridian& default_datum_meridian()
{
    // Built on first use, so no other file's static depends on start-up order.
    static const datum_meridian instance = datum_meridian::greenwich();
    // The reference stays valid until the program's static objects are destroyed; callers who need
    // a changed meridian take a copy.
    return instance;
}

} // namespace Hvl::geo2
