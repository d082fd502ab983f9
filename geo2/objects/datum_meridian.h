// Prime meridians: the longitude east of Greenwich (radians) and its named,
// authority-coded form with the built-in catalogue of fifteen meridians.
// A code or name outside the catalogue gives the undefined meridian, whose
// longitude 2 pi lies outside (-pi, pi] of every real meridian.
#pragma once

#include "geo2/objects/geodetic_item.h"

#include <string>
#include <vector>

namespace Hvl::geo2 {

inline constexpr double undefined_meridian_longitude = 6.283185307179586;

class prime_meridian {
public:
    explicit prime_meridian(double longitude) : longitude_(longitude) {}
    prime_meridian(const prime_meridian&) = default;
    prime_meridian& operator=(const prime_meridian&) = default;
    virtual ~prime_meridian() = default;

    double longitude() const { return longitude_; }

    // Longitudes within unit_zero (0.1 mm at the mean radius), strict.
    bool operator==(const prime_meridian& other) const;
    bool operator!=(const prime_meridian& other) const { return !(*this == other); }

protected:
    double longitude_;
};

class datum_meridian : public prime_meridian, public geodetic_item {
public:
    // Greenwich.
    datum_meridian();
    datum_meridian(const std::string& name, double longitude);
    datum_meridian(const std::string& name, const prime_meridian& meridian);
    datum_meridian(const datum_meridian&) = default;
    datum_meridian& operator=(const datum_meridian& other);
    ~datum_meridian() override = default;

    // The longitude only; names and codes ignored.
    bool operator==(const datum_meridian& other) const { return prime_meridian::operator==(other); }
    bool operator!=(const datum_meridian& other) const { return !(*this == other); }

    bool is_greenwich(double tolerance) const;
    bool is_undefined() const { return longitude_ == undefined_meridian_longitude; }

    void set_default_unit() override;
    void set_default_area() override;

    // Ids 2 authority name, 3 code, 12 name, 13 longitude (rad), 14 unit
    // name, 15 unit factor; others "unknown parameter".
    std::string parameter_text(int id) const;

    // The undefined meridian carrying the name: longitude 2 pi, unit
    // degree, no authority.
    static datum_meridian named(const std::string& name);

    static datum_meridian greenwich();
    static datum_meridian lisbon();
    static datum_meridian paris();
    static datum_meridian bogota();
    static datum_meridian madrid();
    static datum_meridian rome();
    static datum_meridian bern();
    static datum_meridian jakarta();
    static datum_meridian ferro();
    static datum_meridian brussels();
    static datum_meridian stockholm();
    static datum_meridian athens();
    static datum_meridian oslo();
    static datum_meridian paris_rgs();
    static datum_meridian amsterdam();

    // Built afresh on every call.
    static std::vector<datum_meridian> catalogue();
    // Codes 8901 to 8920 from the catalogue; anything else, or a code the
    // catalogue lacks, the undefined meridian with an empty name.
    static datum_meridian from_epsg_code(int code);
    // The entry whose name equals the given one (ignoring case), else the
    // entry with the longest name occurring in it, else named(name).
    static datum_meridian from_name(const std::string& name);

private:
    static datum_meridian make_entry(const char* name, double longitude_radians, const unit_of_measure& unit,
                                     const char* authority_name, int code);
    static datum_meridian make_dms_entry(const char* name, double packed_dms, int code,
                                         const char* authority_name = "EPSG");
};

// The library's default datum meridian (Greenwich), built on first use.
const datum_meridian& default_datum_meridian();

} // namespace Hvl::geo2
