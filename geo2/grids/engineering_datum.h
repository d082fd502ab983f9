// The datum of a local engineering (site) coordinate system. It owns the
// engineering grid, the local similarity between projected and engineering
// coordinates, builds the engineering datum operation over it, and sets
// the grid up from control points given in the datum's unit.
//
// Every change of the grid (set_operation, clear_operation and the two
// set-ups) rebuilds an operation built before, so that the cached
// operation never keeps converting with the grid it was built from.
// Copies take a clone of the grid and leave the three related references
// empty; moves take everything, those references included.
#pragma once

#include "geo2/grids/datums_item.h"
#include "geo2/objects/geodetic_item.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/operation_builder.h"

#include <memory>
#include <string>

namespace Hvl::geo2 {

class engineering_grid;

class engineering_datum : public operation_builder, public geodetic_item, public datum_item, public datums_item {
public:
    // Unnamed, no grid, the metre.
    engineering_datum();
    // The name is also the datum reference's name.
    explicit engineering_datum(const std::string& name);
    // With a clone of the grid (none for null).
    engineering_datum(const std::string& name, const geo2::engineering_grid* grid);
    // Named after the grid.
    explicit engineering_datum(const geo2::engineering_grid* grid);
    // No built operation and empty related references.
    engineering_datum(const engineering_datum& other);
    // The related references keep their values.
    engineering_datum& operator=(const engineering_datum& other);
    engineering_datum(engineering_datum&& other) noexcept;
    // Exchanges the grids and the built operations.
    engineering_datum& operator=(engineering_datum&& other) noexcept;
    ~engineering_datum() override;

    using authorized_item::set_authority;
    using datum_item::set_authority;

    // An engineering_datum_operation over the grid (without one when there
    // is no grid).
    std::unique_ptr<operation> create_operation() const override;
    // 3.
    int32_t operation_type() const override { return operation_type::engineering_datum; }

    void set_default_unit() override;
    void set_default_area() override;

    // Nothing when grid is the grid held; otherwise the held grid goes and
    // the datum holds a clone (copy) or grid itself (ownership passes).
    void set_operation(geo2::engineering_grid* grid, bool copy);
    void clear_operation();

    // The unit becomes the datum's unit; origins and points are given in
    // it and passed on in metres, factors and azimuths (radians) as given.
    // A datum without a grid gets a new one first.
    void set_engineering_grid(const vertex3& local_origin, const vertex3& global_origin,
                              const vertex3& local_factors, const vertex3& global_factors, double local_azimuth,
                              double global_azimuth, const unit_of_measure& unit);
    void set_engineering_grid_by_two_points(const vertex3& local_origin, const vertex3& local_second,
                                            const vertex3& global_origin, const vertex3& global_second,
                                            const unit_of_measure& unit);

    const geo2::engineering_grid* engineering_grid() const { return grid_.get(); }
    geo2::engineering_grid* engineering_grid() { return grid_.get(); }

private:
    // The unit of the set-ups, the grid made when missing; returns it.
    geo2::engineering_grid& prepare_grid(const unit_of_measure& unit);
    vertex3 in_metres(const vertex3& p) const;

    std::unique_ptr<geo2::engineering_grid> grid_;
};

} // namespace Hvl::geo2
