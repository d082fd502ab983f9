/*
 * Keeps coordinate managers as copies in a vector and hands out pointers into it by index. Adding
 * one returns its index, and the prepare calls run over the whole list in order. A pointer from
 * manager_at lasts only until the next add or clear, since the vector may move or drop its
 * elements.
 */
#include "geo2/manager/transform_manager.h"

namespace Hvl::geo2 {

std::unique_ptr<wkt::coordinate_manager_interface> transform_manager::create_coordinate_manager() const
{
    return std::make_unique<coordinate_manager>();
}

int32_t transform_manager::add_coordinate_manager(const wkt::coordinate_manager_interface& manager)
{
    const auto* real = dynamic_cast<const coordinate_manager*>(&manager);
    return real ? add_coordinate_manager(*real) : -1;
}

int32_t transform_manager::add_coordinate_manager(const coordinate_manager& manager)
{
    managers_.push_back(manager);
    return count() - 1;
}

coordinate_manager* transform_manager::manager_at(int32_t index)
{
    return index >= 0 && index < count() ? &managers_[static_cast<size_t>(index)] : nullptr;
}

const coordinate_manager* transform_manager::manager_at(int32_t index) const
{
    return index >= 0 && index < count() ? &managers_[static_cast<size_t>(index)] : nullptr;
}

void transform_manager::prepare_all()
{
    for (coordinate_manager& m : managers_)
        m.prepare_operations();
}

void transform_manager::reprepare_prepared()
{
    for (coordinate_manager& m : managers_)
        m.reprepare_operations();
}

void transform_manager::prepare_unprepared()
{
    for (coordinate_manager& m : managers_)
        m.prepare_if_needed();
}

bool transform_manager::all_initialized() const
{
    // An empty list counts as not initialized, so a true result means at least one manager is
    // there.
    if (managers_.empty())
        return false;
    for (const coordinate_manager& m : managers_)
        if (!m.initialized())
            return false;
    return true;
}

} // namespace Hvl::geo2
