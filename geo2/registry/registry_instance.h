// The process-wide EPSG registry. The registry holds one SQLite connection
// and caches of its own and has no lock: every user of the shared instance
// takes the instance's mutex for the whole of what it asks (a lock of this
// library's own tables does not serialise two registry calls).
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace Hvl::geo2 {

class epsg_registry;

namespace predefined {

// A registry with the mutex that serialises its users. The functions that
// take one lock it for as long as they use the registry; the lock is
// recursive so that such functions may call one another.
struct guarded_registry {
    epsg_registry* registry = nullptr;
    std::recursive_mutex* mutex = nullptr;

    explicit operator bool() const { return registry != nullptr && mutex != nullptr; }
};

// The shared instance, created on the first call on the dataset path found
// then; a missing dataset gives an unloaded registry and nothing thrown.
epsg_registry* epsg_registry_instance();
std::recursive_mutex& epsg_registry_mutex();
guarded_registry shared_epsg_registry();

// A new registry on the dataset path found now.
std::unique_ptr<epsg_registry> make_epsg_registry();

// find_file_path("EPSGGeodeticDataset.db", setup) with every '\' made '/'
// and then every "//" made '/'; empty when not found.
std::string epsg_dataset_path();

// A shared registry made before the folders were known stays unloaded for
// good unless someone gives it the path: the start-up calls this once the
// folders are applied. A loaded registry keeps its first path. Does not
// create the instance.
void load_unloaded_epsg_registry();

} // namespace predefined
} // namespace Hvl::geo2
