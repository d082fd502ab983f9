// The process-wide registry of loader prototypes by format name, one map for
// gridded and one for triangulated (TIN) models. Users never hand out a
// prototype: they clone it. The registry is created on first use with the
// eight built-in grid formats; creation, registrations and look-ups hold one
// lock, so that later TIN registrations do not race with look-ups.
#pragma once

#include "geo2/grids/grid_loader.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Hvl::geo2 {

class loader_registry {
public:
    loader_registry(const loader_registry&) = delete;
    loader_registry& operator=(const loader_registry&) = delete;

    // Created on the first call, with the built-in grid formats "dsbb",
    // "lldlld", "eednnd", "nadcon", "ngs", "nrcan", "ntv2", "gtx".
    static loader_registry& instance();
    // Deletes the registry with all prototypes; the next instance() builds a
    // new one.
    static void destroy();

    // Empties both maps, then registers the built-in grid formats in order.
    void register_builtin_grid_loaders();
    // A clone of the loader under the name, unless one is registered there
    // already: that one is kept and returned.
    grid_loader& register_grid_loader(const std::string& format, const grid_loader& loader);
    tin_loader& register_tin_loader(const std::string& format, const tin_loader& loader);
    // The prototype, or null; names are compared exactly. The pointer lives
    // only until the next destroy(): users clone through the functions below.
    const grid_loader* find_grid_loader(const std::string& format) const;
    const tin_loader* find_tin_loader(const std::string& format) const;
    // A clone of the registered prototype, or null; looked up and cloned
    // under the registry's lock, so a concurrent destroy() cannot free the
    // prototype while it is copied.
    static std::unique_ptr<grid_loader> clone_grid_loader(const std::string& format);
    static std::unique_ptr<tin_loader> clone_tin_loader(const std::string& format);
    bool is_registered(const std::string& format) const;
    void clear();

private:
    loader_registry() = default;

    std::unordered_map<std::string, std::unique_ptr<grid_loader>> grid_loaders_;
    std::unordered_map<std::string, std::unique_ptr<tin_loader>> tin_loaders_;
};

} // namespace Hvl::geo2
