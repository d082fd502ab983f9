#include "geo2/operations/geodetic_datum.h"

#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "geo2/operations/datum_operations.h"

namespace Hvl::geo2 {

datum_item::datum_item(const std::string& name) { reference_.set_name(name); }

void datum_item::set_authority(const std::string& authority_name, const std::string& code_text)
{
    reference_.set_authority(geo2::authority(authority_name, Hvl::string_to_int(code_text, -1)));
}

geodetic_datum::geodetic_datum() : geodetic_datum(default_datum_ellipsoid(), default_datum_meridian()) {}

geodetic_datum::geodetic_datum(const std::string& name, const datum_ellipsoid& ellipsoid,
                               const datum_meridian& meridian)
    : geodetic_item(name), datum_item(name), ellipsoid_(ellipsoid), meridian_(meridian)
{
    set_default_unit();
}

geodetic_datum::geodetic_datum(const datum_ellipsoid& ellipsoid, const datum_meridian& meridian)
    : geodetic_datum(ellipsoid.name(), ellipsoid, meridian)
{
}

geodetic_datum::geodetic_datum(const geodetic_datum& other)
    : operation_builder(), geodetic_item(other), datum_item(other), ellipsoid_(other.ellipsoid_),
      meridian_(other.meridian_), extra_operation_(other.extra_operation_ ? other.extra_operation_->clone() : nullptr)
{
}

std::unique_ptr<operation> geodetic_datum::create_operation() const
{
    return std::make_unique<geodetic_datum_operation>(*this);
}

void geodetic_datum::assign(const geodetic_datum& other)
{
    if (this == &other)
        return;
    operation_builder::operator=(other);
    assign_definition(other);
    reference_ = other.reference_;
    ellipsoid_ = other.ellipsoid_;
    meridian_ = other.meridian_;
    extra_operation_ = other.extra_operation_ ? other.extra_operation_->clone() : nullptr;
}

bool geodetic_datum::is_equal(const geodetic_datum& other) const
{
    return ellipsoid_ == other.ellipsoid_ && meridian_ == other.meridian_;
}

void geodetic_datum::set_default_unit()
{
    unit_.assign(unit_of_measure::degree());
    normalize_unit();
}

void geodetic_datum::set_default_area()
{
    set_world_area();
    normalize_area();
}

bool geodetic_datum::decide(bool name_matches, const geodetic_datum& other, int mode, double tolerance) const
{
    switch (mode) {
    case 0:
        return is_equal(other);
    case 1:
        return name_matches;
    case 2:
        return ellipsoid_.axes_within(other.ellipsoid_, tolerance);
    case 3:
        return name_matches && ellipsoid_.axes_within(other.ellipsoid_, tolerance);
    default:
        return name_matches && ellipsoid_.axes_within(other.ellipsoid_, tolerance) &&
               meridian_.is_greenwich(unit_zero);
    }
}

bool geodetic_datum::is_like_name(const std::string& text, const geodetic_datum& other, int mode,
                                  double tolerance) const
{
    return decide(Hvl::contains(name(), text, true), other, mode, tolerance);
}

bool geodetic_datum::is_like(const std::vector<std::string>& words, const geodetic_datum& other, int mode,
                             double tolerance) const
{
    return decide(Hvl::contains_any(ellipsoid_.name(), words, true, true), other, mode, tolerance);
}

bool geodetic_datum::is_wgs84(int mode, double tolerance) const
{
    return is_like({"WGS", "84"}, wgs_84(), mode, tolerance);
}

bool geodetic_datum::is_grs80(int mode, double tolerance) const
{
    return is_like({"GRS", "80"}, grs_1980(), mode, tolerance);
}

bool geodetic_datum::is_itrf(int mode, double tolerance) const
{
    return decide(Hvl::contains(name(), "ITRF", true), grs_1980(), mode, tolerance);
}

geodetic_datum geodetic_datum::wgs_84()
{
    geodetic_datum d(datum_ellipsoid::wgs_84(), default_datum_meridian());
    d.set_name("WGS 84");
    d.set_authority(geo2::authority("EPSG", Hvl::string_to_int("4326", -1)));
    d.reference().set_name("World Geodetic System 1984");
    d.datum_item::set_authority("EPSG", "6326");
    return d;
}

geodetic_datum geodetic_datum::grs_1980()
{
    geodetic_datum d(datum_ellipsoid::grs_1980(), default_datum_meridian());
    d.set_name("GRS 1980");
    d.set_authority(geo2::authority("EPSG", Hvl::string_to_int("4019", -1)));
    d.reference().set_name("Geodetic Reference System 1980");
    d.datum_item::set_authority("EPSG", "6019");
    return d;
}

const geodetic_datum& default_geodetic_datum()
{
    // Built after the default ellipsoid and meridian, which it asks for.
    static const geodetic_datum datum(default_datum_ellipsoid(), default_datum_meridian());
    return datum;
}

} // namespace Hvl::geo2
