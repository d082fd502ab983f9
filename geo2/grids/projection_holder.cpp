#include "geo2/grids/projection_holder.h"

#include "geo2/grids/shift.h"
#include "geo2/operations/projection_operation.h"
#include "geo2/projections/map_projection.h"

#include <utility>

namespace Hvl::geo2 {

namespace {

// A clone taken as a map projection; every projection clones into its own
// class, so the cast only fails for a foreign transform, which is dropped.
std::unique_ptr<map_projection> clone_projection(const map_projection* p)
{
    if (!p)
        return nullptr;
    std::unique_ptr<transform> copy = p->clone();
    auto* as_projection = dynamic_cast<map_projection*>(copy.get());
    if (!as_projection)
        return nullptr;
    copy.release();
    return std::unique_ptr<map_projection>(as_projection);
}

std::unique_ptr<shift_grid> copy_grid(const shift_grid* g)
{
    return g ? std::make_unique<shift_grid>(*g) : nullptr;
}

// Flag clear: held takes p, nothing when it is p already; flag set: held
// takes a copy, made before the held object goes, as p may be it. False
// when nothing changed.
template <typename T, typename Copy>
bool replace_held(std::unique_ptr<T>& held, T* p, bool copy_flag, Copy copy)
{
    if (!copy_flag && p == held.get())
        return false;
    std::unique_ptr<T> replacement = copy_flag ? copy(p) : nullptr;
    held.reset();
    held = copy_flag ? std::move(replacement) : std::unique_ptr<T>(p);
    return true;
}

} // namespace

projection::projection() : projection(std::string()) {}

projection::projection(const std::string& name) : geodetic_item(name) {}

projection::projection(const projection& other)
    : operation_builder(), geodetic_item(other), map_projection_(clone_projection(other.map_projection_.get())),
      shift_grid_(copy_grid(other.shift_grid_.get()))
{
}

projection& projection::operator=(const projection& other)
{
    if (this == &other)
        return *this;
    // Both copies are made before anything changes, so a failing clone
    // leaves this holder as it was.
    auto p = clone_projection(other.map_projection_.get());
    auto g = copy_grid(other.shift_grid_.get());
    operation_builder::operator=(other);
    geodetic_item::operator=(other);
    map_projection_ = std::move(p);
    shift_grid_ = std::move(g);
    return *this;
}

projection::projection(projection&& other) noexcept
    : operation_builder(std::move(other)), geodetic_item(std::move(other)),
      map_projection_(std::move(other.map_projection_)), shift_grid_(std::move(other.shift_grid_))
{
}

projection& projection::operator=(projection&& other) noexcept
{
    if (this == &other)
        return *this;
    operation_builder::operator=(std::move(other));
    geodetic_item::operator=(std::move(other));
    map_projection_.swap(other.map_projection_);
    shift_grid_.swap(other.shift_grid_);
    return *this;
}

projection::~projection() = default;

void projection::set_map_projection(geo2::map_projection* p, bool clone_flag)
{
    if (replace_held(map_projection_, p, clone_flag, clone_projection))
        definition_changed();
}

void projection::set_shift_grid(geo2::shift_grid* grid, bool copy_flag)
{
    if (replace_held(shift_grid_, grid, copy_flag, copy_grid))
        definition_changed();
}

void projection::reset_map_projection()
{
    map_projection_.reset();
    definition_changed();
}

void projection::reset_shift_grid()
{
    shift_grid_.reset();
    definition_changed();
}

void projection::reset()
{
    map_projection_.reset();
    shift_grid_.reset();
    definition_changed();
}

std::unique_ptr<operation> projection::create_operation() const
{
    if (!map_projection_)
        return nullptr;
    const std::string end_name = map_projection_->ellipsoid().name();
    if (!shift_grid_) {
        auto op = std::make_unique<projection_operation>(map_projection_.get());
        op->set_names(end_name);
        return op;
    }
    // The projection operation keeps a clone of the grid operation; this
    // one goes at the end of the scope.
    std::unique_ptr<operation> grid_op = shift_grid_->create_operation();
    if (grid_op)
        grid_op->set_names(end_name);
    auto op = std::make_unique<projection_operation>(map_projection_.get(), grid_op.get());
    op->set_names(end_name);
    return op;
}

int32_t projection::operation_type() const
{
    return map_projection_ ? operation_type::map_projection : operation_type::null;
}

void projection::set_default_unit()
{
    unit_.assign(unit_of_measure::meter());
    normalize_unit();
}

void projection::set_default_area()
{
    set_world_area();
    normalize_area();
}

} // namespace Hvl::geo2
