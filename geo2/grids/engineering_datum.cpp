#include "geo2/grids/engineering_datum.h"

#include "geo2/operations/datum_operations.h"
#include "geo2/projections/engineering_grid.h"

#include <utility>

namespace Hvl::geo2 {

namespace {

std::unique_ptr<engineering_grid> clone_grid(const engineering_grid* g)
{
    return g ? std::make_unique<engineering_grid>(*g) : nullptr;
}

} // namespace

engineering_datum::engineering_datum() : engineering_datum(std::string()) {}

engineering_datum::engineering_datum(const std::string& name) : geodetic_item(name), datum_item(name)
{
    set_default_unit();
}

engineering_datum::engineering_datum(const std::string& name, const geo2::engineering_grid* grid)
    : engineering_datum(name)
{
    grid_ = clone_grid(grid);
}

engineering_datum::engineering_datum(const geo2::engineering_grid* grid)
    : engineering_datum(grid ? grid->name() : std::string(), grid)
{
}

engineering_datum::engineering_datum(const engineering_datum& other)
    : operation_builder(), geodetic_item(other), datum_item(other), datums_item(), grid_(clone_grid(other.grid_.get()))
{
}

engineering_datum& engineering_datum::operator=(const engineering_datum& other)
{
    if (this == &other)
        return *this;
    auto grid = clone_grid(other.grid_.get());
    operation_builder::operator=(other);
    assign_definition(other);
    reference_ = other.reference_;
    grid_ = std::move(grid);
    return *this;
}

engineering_datum::engineering_datum(engineering_datum&& other) noexcept
    : operation_builder(std::move(other)), geodetic_item(std::move(other)), datum_item(std::move(other)),
      datums_item(std::move(other)), grid_(std::move(other.grid_))
{
}

engineering_datum& engineering_datum::operator=(engineering_datum&& other) noexcept
{
    if (this == &other)
        return *this;
    operation_builder::operator=(std::move(other));
    geodetic_item::operator=(std::move(other));
    datum_item::operator=(std::move(other));
    datums_item::operator=(std::move(other));
    grid_.swap(other.grid_);
    return *this;
}

engineering_datum::~engineering_datum() = default;

std::unique_ptr<operation> engineering_datum::create_operation() const
{
    return std::make_unique<engineering_datum_operation>(grid_.get());
}

void engineering_datum::set_default_unit()
{
    unit_.assign(unit_of_measure::meter());
    normalize_unit();
}

void engineering_datum::set_default_area()
{
    set_world_area();
    normalize_area();
}

void engineering_datum::set_operation(geo2::engineering_grid* grid, bool copy)
{
    if (grid == grid_.get())
        return;
    grid_.reset();
    grid_ = copy ? clone_grid(grid) : std::unique_ptr<geo2::engineering_grid>(grid);
    rebuild_operation();
}

void engineering_datum::clear_operation()
{
    grid_.reset();
    rebuild_operation();
}

geo2::engineering_grid& engineering_datum::prepare_grid(const unit_of_measure& unit)
{
    if (!grid_)
        grid_ = std::make_unique<geo2::engineering_grid>();
    set_unit(unit);
    return *grid_;
}

vertex3 engineering_datum::in_metres(const vertex3& p) const
{
    const double f = unit_.factor();
    return vertex3(p.x * f, p.y * f, p.z * f);
}

void engineering_datum::set_engineering_grid(const vertex3& local_origin, const vertex3& global_origin,
                                             const vertex3& local_factors, const vertex3& global_factors,
                                             double local_azimuth, double global_azimuth,
                                             const unit_of_measure& unit)
{
    geo2::engineering_grid& grid = prepare_grid(unit);
    grid.define_by_one_point(in_metres(local_origin), in_metres(global_origin), local_factors, global_factors,
                             local_azimuth, global_azimuth);
    rebuild_operation();
}

void engineering_datum::set_engineering_grid_by_two_points(const vertex3& local_origin, const vertex3& local_second,
                                                           const vertex3& global_origin,
                                                           const vertex3& global_second, const unit_of_measure& unit)
{
    geo2::engineering_grid& grid = prepare_grid(unit);
    grid.define_by_two_points(in_metres(local_origin), in_metres(local_second), in_metres(global_origin),
                              in_metres(global_second));
    rebuild_operation();
}

} // namespace Hvl::geo2
