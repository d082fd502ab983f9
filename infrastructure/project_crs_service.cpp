/*
 * Holds one process-wide callback behind a mutex: set_project_crs_registration swaps it, and
 * register_project_crs copies it under the lock and runs the copy.
 */
#include "infrastructure/project_crs_service.h"

#include <mutex>
#include <utility>

namespace Hvl::geo2::db {

namespace {

// A function-local static is built on first use, so a callback can be installed even during
// another file's static initialisation.
std::mutex& registration_mutex()
{
    static std::mutex mutex;
    return mutex;
}

project_crs_registration& installed_registration()
{
    static project_crs_registration registration;
    return registration;
}

} // namespace

project_crs_registration set_project_crs_registration(project_crs_registration registration)
{
    const std::lock_guard lock(registration_mutex());
    // After the swap the parameter holds the previous callback, which is returned.
    std::swap(installed_registration(), registration);
    return registration;
}

std::string register_project_crs(const std::filesystem::path& database, bool flag)
{
    project_crs_registration registration;
    {
        const std::lock_guard lock(registration_mutex());
        registration = installed_registration();
    }
    // Called outside the lock: the registration reads files and may take
    // the catalogue's own locks.
    return registration ? registration(database, flag) : std::string();
}

} // namespace Hvl::geo2::db
