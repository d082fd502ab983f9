#include "geo2/grids/loader_registry.h"

#include "geo2/grids/ntv2_loader.h"
#include "geo2/grids/single_grid_loaders.h"

namespace Hvl::geo2 {

namespace {

// Recursive: the built-in loaders register themselves through instance()
// while the registry is being created under the lock.
std::recursive_mutex& registry_mutex()
{
    // Never destroyed: the process-wide catalogue's destructor, which runs
    // in the static destruction at exit, destroys the registry through it.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

std::unique_ptr<loader_registry>& registry_slot()
{
    // Never destroyed either, for the same reason.
    static auto* registry = new std::unique_ptr<loader_registry>;
    return *registry;
}

} // namespace

loader_registry& loader_registry::instance()
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    auto& slot = registry_slot();
    if (!slot) {
        slot.reset(new loader_registry());
        slot->register_builtin_grid_loaders();
    }
    return *slot;
}

void loader_registry::destroy()
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    registry_slot().reset();
}

void loader_registry::register_builtin_grid_loaders()
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    clear();
    dsbb_loader().register_loader();
    lat_lon_loader().register_loader();
    east_north_loader().register_loader();
    nadcon_loader().register_loader();
    ngs_loader().register_loader();
    nrcan_loader().register_loader();
    ntv2_loader().register_loader();
    gtx_loader().register_loader();
}

grid_loader& loader_registry::register_grid_loader(const std::string& format, const grid_loader& loader)
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    auto& entry = grid_loaders_[format];
    if (!entry)
        entry = loader.clone();
    return *entry;
}

tin_loader& loader_registry::register_tin_loader(const std::string& format, const tin_loader& loader)
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    auto& entry = tin_loaders_[format];
    if (!entry)
        entry.reset(loader.clone());
    return *entry;
}

const grid_loader* loader_registry::find_grid_loader(const std::string& format) const
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    const auto found = grid_loaders_.find(format);
    return found == grid_loaders_.end() ? nullptr : found->second.get();
}

const tin_loader* loader_registry::find_tin_loader(const std::string& format) const
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    const auto found = tin_loaders_.find(format);
    return found == tin_loaders_.end() ? nullptr : found->second.get();
}

std::unique_ptr<grid_loader> loader_registry::clone_grid_loader(const std::string& format)
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    const grid_loader* prototype = instance().find_grid_loader(format);
    return prototype ? prototype->clone() : nullptr;
}

std::unique_ptr<tin_loader> loader_registry::clone_tin_loader(const std::string& format)
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    const tin_loader* prototype = instance().find_tin_loader(format);
    return std::unique_ptr<tin_loader>(prototype ? prototype->clone() : nullptr);
}

bool loader_registry::is_registered(const std::string& format) const
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    return grid_loaders_.count(format) != 0 || tin_loaders_.count(format) != 0;
}

void loader_registry::clear()
{
    const std::lock_guard<std::recursive_mutex> lock(registry_mutex());
    grid_loaders_.clear();
    tin_loaders_.clear();
}

} // namespace Hvl::geo2
