// The unit and area facets of a definition, and geodetic_item, which joins
// them with the name, status and authority of the geodetic definitions
// (ellipsoids, meridians, datums, spheres).
#pragma once

#include "geo2/objects/area_of_use.h"
#include "geo2/objects/items.h"
#include "geo2/objects/unit_of_measure.h"

#include <string>

namespace Hvl::geo2 {

class unit_item {
public:
    unit_item() = default;
    explicit unit_item(const unit_of_measure& unit) : unit_(unit) {}
    unit_item(const unit_item&) = default;
    unit_item(unit_item&&) = default;
    unit_item& operator=(const unit_item&) = default;
    unit_item& operator=(unit_item&&) = default;
    virtual ~unit_item() = default;

    unit_of_measure unit() const { return unit_; }
    // Copy assignment (a kind-0 unit keeps the held kind), then normalize_unit.
    void set_unit(const unit_of_measure& unit);

    // A factor not above unit_zero installs the default unit; an unnamed
    // unit becomes the EPSG unit of its kind and factor, when there is one.
    virtual void normalize_unit();
    virtual void set_default_unit() = 0;

protected:
    unit_of_measure unit_;
};

class area_item {
public:
    explicit area_item(const radian_area& area) : area_(area) {}
    area_item(const area_item&) = default;
    area_item(area_item&&) = default;
    area_item& operator=(const area_item&) = default;
    area_item& operator=(area_item&&) = default;
    virtual ~area_item() = default;

    const radian_area& area() const { return area_; }
    void set_area(const radian_area& area) { area_ = area; }

    // Reversed or non-numeric bounds install the default area.
    virtual void normalize_area();
    virtual void set_default_area() = 0;

    // Each bound within 1.5696105811844187e-5 rad (100 m at the mean
    // radius); names are not compared.
    bool operator==(const area_item& other) const;

protected:
    // "World" (EPSG 1262), the whole globe, then normalize_area.
    void set_world_area();

    radian_area area_;
};

// The whole globe in radians, unnamed: the area of a fresh definition.
radian_area whole_globe_area();

class geodetic_item : public authorized_status_item, public unit_item, public area_item {
public:
    // Status 0, no authority, the unnamed unit of factor 1.0 and kind 0,
    // the unnamed whole-globe area.
    explicit geodetic_item(std::string name);
    geodetic_item(const geodetic_item&) = default;
    geodetic_item(geodetic_item&&) = default;
    geodetic_item& operator=(const geodetic_item&) = default;
    geodetic_item& operator=(geodetic_item&&) = default;
    ~geodetic_item() override = default;

protected:
    // What a datum's assignment takes of another definition: name, status
    // (without a derived class's propagation), authority, unit by the unit
    // assignment rule, and area.
    void assign_definition(const geodetic_item& other);

    // The texts every geodetic definition shares: 2 authority name, 3
    // authority code, 14 unit name, 15 unit factor (15 decimals); any other
    // id gives "unknown parameter".
    std::string common_parameter_text(int id) const;
};

} // namespace Hvl::geo2
