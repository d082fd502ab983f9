// A list of coordinate managers held by value, in the order they were
// added; what a coordinate transform works with and what the WKT builder's
// whole-definition entry fills.
#pragma once

#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/coordinate_manager_interface.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Hvl::geo2 {

class transform_manager : public wkt::transform_manager_interface {
public:
    transform_manager() = default;
    transform_manager(const transform_manager&) = default;
    transform_manager& operator=(const transform_manager&) = default;
    ~transform_manager() override = default;

    std::unique_ptr<wkt::coordinate_manager_interface> create_coordinate_manager() const override;
    // A copy; -1 for a manager of another implementation.
    int32_t add_coordinate_manager(const wkt::coordinate_manager_interface& manager) override;
    int32_t add_coordinate_manager(const coordinate_manager& manager);
    coordinate_manager* manager_at(int32_t index) override;
    const coordinate_manager* manager_at(int32_t index) const override;
    int32_t count() const { return static_cast<int32_t>(managers_.size()); }

    void prepare_all();
    void reprepare_prepared();
    void prepare_unprepared();
    void clear() { managers_.clear(); }
    bool all_initialized() const;

private:
    std::vector<coordinate_manager> managers_;
};

} // namespace Hvl::geo2
