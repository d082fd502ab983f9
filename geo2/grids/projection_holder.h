// The projection part of a projected coordinate reference system: a named,
// authority-coded definition that owns one map projection and, optionally,
// one grid shift applied on the projected side together with it. It builds
// the projection operation the coordinate manager chains between a
// geodetic datum and projected coordinates; both ends of that operation
// carry the name of the projection's ellipsoid, the name the datum
// operations of the chain are found by.
//
// Ownership: each pointer is held exclusively and deleted when replaced,
// reset or destroyed. Copies are deep (the projection cloned, the grid
// shift copied as a plain shift_grid) and start without a built operation.
// Replacing or resetting either object rebuilds an operation built before,
// so the cache never converts with the object that was replaced.
#pragma once

#include "geo2/objects/geodetic_item.h"
#include "geo2/operations/operation_builder.h"

#include <memory>
#include <string>

namespace Hvl::geo2 {

class map_projection;
class shift_grid;

class projection : public operation_builder, public geodetic_item {
public:
    // Unnamed, the unnamed unit of factor 1.0, the whole-globe area, empty.
    projection();
    explicit projection(const std::string& name);
    projection(const projection& other);
    projection& operator=(const projection& other);
    // Takes both objects; the source is left empty.
    projection(projection&& other) noexcept;
    // Exchanges both objects (and the built operations) with the source.
    projection& operator=(projection&& other) noexcept;
    ~projection() override;

    // Flag clear: the holder takes ownership of p (nothing happens when p
    // is the projection already held); flag set: it stores a clone and the
    // caller keeps p. A null p leaves the holder without a projection.
    void set_map_projection(geo2::map_projection* p, bool clone_flag);
    // The same for the grid shift; with the flag set a copy is stored.
    void set_shift_grid(geo2::shift_grid* grid, bool copy_flag);
    void reset_map_projection();
    void reset_shift_grid();
    // Both.
    void reset();

    const geo2::map_projection* map_projection() const { return map_projection_.get(); }
    geo2::map_projection* map_projection() { return map_projection_.get(); }
    const geo2::shift_grid* shift_grid() const { return shift_grid_.get(); }
    geo2::shift_grid* shift_grid() { return shift_grid_.get(); }

    // Null without a map projection; otherwise a projection_operation over
    // the projection and, when a grid shift is held, the shift's own
    // operation. Exceptions of the operations' constructors pass through
    // and leave the holder unchanged.
    std::unique_ptr<operation> create_operation() const override;
    // 8 with a map projection, else 0.
    int32_t operation_type() const override;

    // The metre.
    void set_default_unit() override;
    // "World", as the datums.
    void set_default_area() override;

private:
    // An operation built before a change is built again.
    void definition_changed() { rebuild_operation(); }

    std::unique_ptr<geo2::map_projection> map_projection_;
    std::unique_ptr<geo2::shift_grid> shift_grid_;
};

} // namespace Hvl::geo2
