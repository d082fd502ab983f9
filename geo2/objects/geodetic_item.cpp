#include "geo2/objects/geodetic_item.h"

#include "foundation/string_format.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

template class area_of_use<Hvl::unit::radians>;
template class area_of_use<Hvl::unit::degrees>;
template class area_of_use<double>;

namespace {

using Hvl::unit::radians;

// 100 m at the mean radius.
constexpr double area_tolerance = 1.5696105811844187e-5;

bool bound_close(radians a, radians b) { return std::fabs(a.value() - b.value()) < area_tolerance; }

} // namespace

void unit_item::set_unit(const unit_of_measure& unit)
{
    unit_.assign(unit);
    normalize_unit();
}

void unit_item::normalize_unit()
{
    if (unit_.factor() <= unit_zero) {
        set_default_unit();
        return;
    }
    if (unit_.name().empty())
        unit_ = identify_epsg_unit(unit_, unit_.kind());
}

void area_item::normalize_area()
{
    // Written as a negated pair so that NaN bounds also fall through.
    if (!(area_.east() >= area_.west() && area_.north() >= area_.south()))
        set_default_area();
}

bool area_item::operator==(const area_item& other) const
{
    return bound_close(area_.west(), other.area_.west()) && bound_close(area_.south(), other.area_.south()) &&
           bound_close(area_.east(), other.area_.east()) && bound_close(area_.north(), other.area_.north());
}

void area_item::set_world_area()
{
    area_.set_name("World");
    area_.set_alias(std::string());
    area_.set_authority(authority("EPSG", 1262));
    const radian_area globe = whole_globe_area();
    area_.set_west(globe.west());
    area_.set_south(globe.south());
    area_.set_east(globe.east());
    area_.set_north(globe.north());
    normalize_area();
}

radian_area whole_globe_area()
{
    return radian_area(std::string(), radians(-std::numbers::pi), radians(std::numbers::pi),
                       radians(-std::numbers::pi / 2), radians(std::numbers::pi / 2));
}

geodetic_item::geodetic_item(std::string name)
    : authorized_status_item(std::move(name)), unit_item(unit_of_measure(1.0, 0)), area_item(whole_globe_area())
{
}

void geodetic_item::assign_definition(const geodetic_item& other)
{
    set_name(other.name());
    authorized_status_item::set_status(other.status());
    authority_.set_name(other.authority_name());
    authority_.set_code(other.authority_code());
    unit_.assign(other.unit_);
    area_ = other.area_;
}

std::string geodetic_item::common_parameter_text(int id) const
{
    switch (id) {
    case 2:
        return authority_name();
    case 3:
        return Hvl::to_string(static_cast<int>(authority_code()));
    case 14:
        return unit_.name();
    case 15:
        return Hvl::to_string_fixed(unit_.factor(), 15);
    default:
        return "unknown parameter";
    }
}

} // namespace Hvl::geo2
