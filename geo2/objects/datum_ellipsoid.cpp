/*
 * Joins the geometry of an ellipsoid with the name, unit, area and authority of a geodetic_item,
 * and serves a built-in set of such objects. The named factories end in make_entry, and
 * catalogue() gathers their results into a new vector that the look-ups by code and by datum name
 * scan. Objects are handed out by value, except for the shared default at the end. A failed
 * look-up throws nothing and yields the undefined ellipsoid, so callers have to test for it. The
 * similarity tests differ only in their name test and reference ellipsoid; decide() then weighs
 * both.
 */
#include "geo2/objects/datum_ellipsoid.h"

#include "foundation/string_format.h"
#include "foundation/string_utils.h"

namespace Hvl::geo2 {

datum_ellipsoid::datum_ellipsoid() : datum_ellipsoid(wgs_84()) {}

datum_ellipsoid::datum_ellipsoid(const std::string& name, double semi_major_axis, double inverse_flattening)
    : ellipsoid(semi_major_axis, inverse_flattening), geodetic_item(name)
{
    // A virtual call made during construction reaches this class's version even when a derived
    // object is being built. The same holds in the next constructor.
    set_default_unit();
}

datum_ellipsoid::datum_ellipsoid(const std::string& name, const ellipsoid& shape) : ellipsoid(shape), geodetic_item(name)
{
    set_default_unit();
}

datum_ellipsoid& datum_ellipsoid::operator=(const datum_ellipsoid& other)
{
    // The two bases are assigned one after the other by hand, whereas the copy constructor is
    // defaulted. A data member added to this class would be copied on construction but must be
    // added here to survive assignment.
    if (&other != this) {
        ellipsoid::operator=(other);
        geodetic_item::operator=(other);
    }
    return *this;
}

// The negative semi-major axis is the marker that is_undefined() tests. Since equality looks at
// the axes only, two undefined ellipsoids with different names compare equal.
datum_ellipsoid datum_ellipsoid::unknown(const std::string& name) { return datum_ellipsoid(name, ellipsoid(-1.0, 0.0)); }

void datum_ellipsoid::set_default_unit()
{
    unit_.assign(unit_of_measure::meter());
    normalize_unit();
}

void datum_ellipsoid::set_default_area() { set_world_area(); }

std::string datum_ellipsoid::parameter_text(int id) const
{
    // Lengths get four decimals, which matches the 0.0001 m of the equality test, and ratios get
    // ten. For WGS 84, id 6 gives 6378137.0000 and id 9 gives 298.2572235630.
    switch (id) {
    case 4:
        return name();
    case 6:
        return Hvl::to_string_fixed(semi_major_axis(), 4);
    case 7:
        return Hvl::to_string_fixed(semi_minor_axis(), 4);
    case 8:
        return Hvl::to_string_fixed(flattening(), 10);
    case 9:
        return Hvl::to_string_fixed(inverse_flattening(), 10);
    case 10:
        return Hvl::to_string_fixed(eccentricity(), 10);
    case 11:
        return Hvl::to_string_fixed(second_eccentricity(), 10);
    default:
        return common_parameter_text(id);
    }
}

// The callers work out the name test beforehand, so name_matches arrives even in modes 0 and 2,
// which disregard it. Any mode outside 0 to 2, negative ones included, demands both name and axes.
bool datum_ellipsoid::decide(bool name_matches, const datum_ellipsoid& other, int mode, double tolerance) const
{
    switch (mode) {
    case 0:
        return *this == other;
    case 1:
        return name_matches;
    case 2:
        return axes_within(other, tolerance);
    default:
        return name_matches && axes_within(other, tolerance);
    }
}

bool datum_ellipsoid::is_like_name(const std::string& text, const datum_ellipsoid& other, int mode,
                                   double tolerance) const
{
    return decide(Hvl::contains(name(), text, true), other, mode, tolerance);
}

bool datum_ellipsoid::is_like(const std::vector<std::string>& words, const datum_ellipsoid& other, int mode,
                              double tolerance) const
{
    return decide(Hvl::contains_any(name(), words, true, true), other, mode, tolerance);
}

// WGS 84 and GRS 1980 share the semi-major axis, and their semi-minor axes differ by only about
// 0.000105 m. With a tolerance of 0.001 in mode 2, either ellipsoid therefore passes both this
// test and is_grs80; only the name or a tighter tolerance separates them.
bool datum_ellipsoid::is_wgs84(int mode, double tolerance) const
{
    return is_like({"WGS", "84"}, wgs_84(), mode, tolerance);
}

bool datum_ellipsoid::is_grs80(int mode, double tolerance) const
{
    return is_like({"GRS", "80"}, grs_1980(), mode, tolerance);
}

// The text is sought in the ellipsoid's own name, and no catalogue name contains ITRF. For
// catalogue entries only modes 0 and 2, which go by the axes, can succeed.
bool datum_ellipsoid::is_itrf(int mode, double tolerance) const
{
    return is_like_name("ITRF", grs_1980(), mode, tolerance);
}

datum_ellipsoid datum_ellipsoid::make_entry(const char* name, const ellipsoid& shape, int code)
{
    datum_ellipsoid entry(name, shape);
    entry.set_unit(unit_of_measure::meter());
    entry.set_authority(authority("EPSG", code));
    return entry;
}

// Defining parameters as EPSG publishes them: a and 1/f, or a and b.
datum_ellipsoid datum_ellipsoid::wgs_84() { return make_entry("WGS 84", {6378137.0, 298.257223563}, 7030); }
datum_ellipsoid datum_ellipsoid::grs_1980() { return make_entry("GRS 1980", {6378137.0, 298.257222101}, 7019); }
datum_ellipsoid datum_ellipsoid::airy_1830() { return make_entry("Airy 1830", {6377563.396, 299.3249646}, 7001); }
datum_ellipsoid datum_ellipsoid::airy_modified_1849()
{
    return make_entry("Airy Modified 1849", {6377340.189, 299.3249646}, 7002);
}
datum_ellipsoid datum_ellipsoid::bessel_1841() { return make_entry("Bessel 1841", {6377397.155, 299.1528128}, 7004); }
// Defined by its two axes, so it needs from_semi_axes: in the braced form the second number would
// be taken as the inverse flattening. Here that works out as 6378206.4 / (6378206.4 - 6356583.8),
// about 294.9787.
datum_ellipsoid datum_ellipsoid::clarke_1866()
{
    return make_entry("Clarke 1866", ellipsoid::from_semi_axes(6378206.4, 6356583.8), 7008);
}
datum_ellipsoid datum_ellipsoid::clarke_1880_ign()
{
    return make_entry("Clarke 1880 (IGN)", ellipsoid::from_semi_axes(6378249.2, 6356515.0), 7011);
}
datum_ellipsoid datum_ellipsoid::clarke_1880_rgs()
{
    return make_entry("Clarke 1880 (RGS)", {6378249.145, 293.465}, 7012);
}
// Shares its semi-major axis with the RGS variant and differs only in the flattening, which moves
// the semi-minor axis by about 0.097 m. A tolerance of 0.1 m no longer tells the two apart.
datum_ellipsoid datum_ellipsoid::clarke_1880_arc()
{
    return make_entry("Clarke 1880 (Arc)", {6378249.145, 293.4663077}, 7013);
}
datum_ellipsoid datum_ellipsoid::everest_1830_1967()
{
    return make_entry("Everest 1830 (1967 Definition)", {6377298.556, 300.8017}, 7016);
}
datum_ellipsoid datum_ellipsoid::international_1924()
{
    return make_entry("International 1924", {6378388.0, 297.0}, 7022);
}
datum_ellipsoid datum_ellipsoid::krassowsky_1940() { return make_entry("Krassowsky 1940", {6378245.0, 298.3}, 7024); }

std::vector<datum_ellipsoid> datum_ellipsoid::catalogue()
{
    // Both look-ups see only what is listed here, so a new factory must be added to this list to
    // be found.
    return {wgs_84(),          grs_1980(),        airy_1830(),       airy_modified_1849(),
            bessel_1841(),     clarke_1866(),     clarke_1880_ign(), clarke_1880_rgs(),
            clarke_1880_arc(), everest_1830_1967(), international_1924(), krassowsky_1940()};
}

datum_ellipsoid datum_ellipsoid::from_epsg_code(int code)
{
    if (code >= 1) {
        // The temporary vector lives until the loop ends, and the entry is returned by value, so
        // nothing refers to it afterwards.
        for (const datum_ellipsoid& entry : catalogue())
            if (entry.authority_code() == code)
                return entry;
    }
    return unknown(std::string());
}

datum_ellipsoid make_ellipsoid_by_datum_name(const std::string& datum_name)
{
    // Each test below is a substring search that ignores case, so the words may stand in any order
    // or inside longer ones: D_WGS_1984 passes for WGS and 84.
    if (datum_name.empty())
        return datum_ellipsoid::unknown(std::string());
    auto has_all = [&datum_name](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (!Hvl::contains(datum_name, word, true))
                return false;
        return true;
    };
    // The EPSG name of the WGS 84 datum spells the system out.
    if (has_all({"WGS", "84"}) || has_all({"World Geodetic System", "84"}))
        return datum_ellipsoid::wgs_84();
    if (has_all({"GRS", "80"}) || has_all({"ITRF"}) || has_all({"ETRS"}) || has_all({"ETRF"}) ||
        has_all({"NAD", "83"}))
        return datum_ellipsoid::grs_1980();
    // The whole entry name must occur in the datum name, not the reverse. A name containing
    // "Bessel 1841" finds that entry, while "Bessel" alone ends as an undefined ellipsoid that
    // keeps the datum name.
    for (const datum_ellipsoid& entry : datum_ellipsoid::catalogue())
        if (Hvl::contains(datum_name, entry.name(), true))
            return entry;
    return datum_ellipsoid::unknown(datum_name);
}

const datum_ellipsoid& default_datum_ellipsoid()
{
    // Built on first use, so no other file's static depends on start-up order.
    static const datum_ellipsoid instance = datum_ellipsoid::wgs_84();
    return instance;
}

} // namespace Hvl::geo2
