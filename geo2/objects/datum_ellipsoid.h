// The named, authority-coded reference ellipsoid a datum, grid model or
// transformation holds, the built-in catalogue of twelve EPSG ellipsoids,
// and the look-ups by EPSG code and by datum name. A name or code the
// catalogue lacks gives the undefined ellipsoid (both axes -1.0), which
// callers recognise by its negative axes.
#pragma once

#include "geo2/objects/ellipsoid.h"
#include "geo2/objects/geodetic_item.h"

#include <string>
#include <vector>

namespace Hvl::geo2 {

class datum_ellipsoid : public ellipsoid, public geodetic_item {
public:
    // WGS 84, as wgs_84().
    datum_ellipsoid();
    datum_ellipsoid(const std::string& name, double semi_major_axis, double inverse_flattening);
    datum_ellipsoid(const std::string& name, const ellipsoid& shape);
    datum_ellipsoid(const datum_ellipsoid&) = default;
    datum_ellipsoid& operator=(const datum_ellipsoid& other);
    ~datum_ellipsoid() override = default;

    // Axes -1.0, the given name, unit metre, no authority.
    static datum_ellipsoid unknown(const std::string& name);
    bool is_undefined() const { return semi_major_axis() < 0.0; }

    // The axes only (within 0.0001 m); names, codes, units and areas ignored.
    bool operator==(const datum_ellipsoid& other) const { return ellipsoid::operator==(other); }
    bool operator!=(const datum_ellipsoid& other) const { return !(*this == other); }

    void set_default_unit() override;
    void set_default_area() override;

    // Ids 2 authority name, 3 code, 4 name, 6 a, 7 b, 8 f, 9 1/f, 10 e,
    // 11 e', 14 unit name, 15 unit factor; others "unknown parameter".
    std::string parameter_text(int id) const;

    // Mode 0: axes within 0.0001 m (tolerance ignored); 1: the name test
    // only; 2: axes within the tolerance only; any other: the name test and
    // then the axes within the tolerance. Names are tested ignoring case.
    bool is_like_name(const std::string& text, const datum_ellipsoid& other, int mode, double tolerance) const;
    bool is_like(const std::vector<std::string>& words, const datum_ellipsoid& other, int mode,
                 double tolerance) const;
    bool is_wgs84(int mode, double tolerance) const;
    bool is_grs80(int mode, double tolerance) const;
    bool is_itrf(int mode, double tolerance) const;

    static datum_ellipsoid wgs_84();
    static datum_ellipsoid grs_1980();
    static datum_ellipsoid airy_1830();
    static datum_ellipsoid airy_modified_1849();
    static datum_ellipsoid bessel_1841();
    static datum_ellipsoid clarke_1866();
    static datum_ellipsoid clarke_1880_ign();
    static datum_ellipsoid clarke_1880_rgs();
    static datum_ellipsoid clarke_1880_arc();
    static datum_ellipsoid everest_1830_1967();
    static datum_ellipsoid international_1924();
    static datum_ellipsoid krassowsky_1940();

    // Built afresh on every call.
    static std::vector<datum_ellipsoid> catalogue();
    // The first entry with the code (code >= 1), else unknown("").
    static datum_ellipsoid from_epsg_code(int code);

private:
    static datum_ellipsoid make_entry(const char* name, const ellipsoid& shape, int code);
    bool decide(bool name_matches, const datum_ellipsoid& other, int mode, double tolerance) const;
};

// The ellipsoid a datum of that name uses, guessed from words in the name;
// unknown(name) when nothing fits.
datum_ellipsoid make_ellipsoid_by_datum_name(const std::string& datum_name);

// The library's default datum ellipsoid (WGS 84), built on first use.
const datum_ellipsoid& default_datum_ellipsoid();

} // namespace Hvl::geo2
