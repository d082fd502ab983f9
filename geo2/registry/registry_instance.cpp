/*
 * Creates the shared registry lazily and hands it out with the mutex that guards it. Creation goes
 * through call_once, while the start-up path reads only an atomic pointer, so it can tell whether
 * a registry exists without making one. Both paths hold the mutex while they load.
 */
#include "geo2/registry/registry_instance.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/settings.h"

#include <atomic>

namespace Hvl::geo2::predefined {

namespace {

struct registry_slot {
    std::once_flag once;
    std::unique_ptr<epsg_registry> object;
    // Set once the object is complete: load_unloaded_epsg_registry must not
    // create the instance, nor wait on its creation.
    std::atomic<epsg_registry*> published{nullptr};
};

registry_slot& the_slot()
{
    static registry_slot slot;
    return slot;
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so output is not scanned again: "a///b" with
    // "//" to "/" gives "a//b".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string epsg_dataset_path()
{
    std::string path = settings::find_file_path("EPSGGeodeticDataset.db", settings::setup_directory);
    replace_all(path, "\\", "/");
    replace_all(path, "//", "/");
    return path;
}

std::unique_ptr<epsg_registry> make_epsg_registry() { return std::make_unique<epsg_registry>(epsg_dataset_path()); }

std::recursive_mutex& epsg_registry_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

epsg_registry* epsg_registry_instance()
{
    registry_slot& slot = the_slot();
    // If creation throws, the flag stays unset and the next caller tries again.
    std::call_once(slot.once, [&slot] {
        // Loading runs queries on the connection: under the users' mutex.
        const std::lock_guard lock(epsg_registry_mutex());
        slot.object = make_epsg_registry();
        // Pairs with the acquire load below: a thread that sees the pointer also sees the finished
        // object.
        slot.published.store(slot.object.get(), std::memory_order_release);
    });
    return slot.object.get();
}

guarded_registry shared_epsg_registry() { return {epsg_registry_instance(), &epsg_registry_mutex()}; }

void load_unloaded_epsg_registry()
{
    epsg_registry* registry = the_slot().published.load(std::memory_order_acquire);
    if (registry == nullptr)
        return;
    const std::lock_guard lock(epsg_registry_mutex());
    // Tested under the mutex, since another thread may have loaded it meanwhile.
    if (registry->is_loaded())
        return;
    const std::string path = epsg_dataset_path();
    if (path.empty())
        return;
    registry->set_dataset_path(path);
    registry->load();
}

} // namespace Hvl::geo2::predefined
