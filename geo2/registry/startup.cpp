/*
 * Starts and stops the geodetic library. A start finds the data folders, hands them to the
 * settings, and then loads the EPSG registry if it exists unloaded, the model stores and the
 * definition index; stop undoes this except for the settings and the registry. One recursive mutex
 * guards start, stop, the reloads and the legacy entry points. The legacy functions wrap the same
 * calls, log standard exceptions instead of passing them on, and remember whether the start was
 * theirs.
 */
#include "geo2/registry/startup.h"

#include "geo2/registry/registry_instance.h"

#include "foundation/string_utils.h"
#include "geo2/grids/drawing_loaders.h"
#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/grid_model_settings.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/objects/settings_source.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/settings.h"
#include "infrastructure/Environment.h"
#include "infrastructure/HLog.h"
#include "platform/win32/Error.h"
#include "platform/win32/Registry.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

namespace Hvl::geo2 {

namespace {

// Recursive: the legacy glue holds it around start, stop and the reloads.
std::recursive_mutex& lifecycle_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::unique_ptr<geo2_initializer>& initializer_slot()
{
    static std::unique_ptr<geo2_initializer> initializer;
    return initializer;
}

// Set when the start made by start_for_legacy_locked succeeded; guarded by lifecycle_mutex.
bool legacy_started = false;

std::string shell_folder(int csidl, const char* below)
{
    CString folder;
    // Without this return a failed query would give "/HVL/Geo/", a path at the root of the current
    // drive.
    if (!HvlShellFolderPath(csidl, folder) || folder.IsEmpty())
        return std::string();
    return folder.str() + below;
}

bool is_directory(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// A REG_SZ value of at most 260 bytes, in native form; false when it cannot
// be read.
bool read_folder_value(HKEY key, const char* name, std::string& out)
{
    // One byte more than the query may fill: registry text can lack its terminating null, and
    // after a full 260 bytes it goes to buffer[260], the last element. A longer value makes the
    // query fail.
    BYTE buffer[261] = {};
    DWORD size = 260;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, buffer, &size) != ERROR_SUCCESS)
        return false;
    buffer[size] = 0;
    out = ToNativePath(CString(reinterpret_cast<const char*>(buffer))).str();
    return true;
}

// Once per process: the source stays installed over a stop and a new start.
void install_registry_settings_once()
{
    static std::once_flag once;
    std::call_once(once, [] { install_settings_source(std::make_shared<registry_settings_source>()); });
}

// The caller holds lifecycle_mutex. The slot can be filled while its initializer is not yet
// initialized, namely during start().
bool initialized_locked()
{
    const auto& initializer = initializer_slot();
    return initializer && initializer->initialized();
}

} // namespace

void geo2_init::initialize()
{
    // The result is ignored: without a readable file the getters give their fallbacks, and the
    // grid-model defaults are loaded all the same.
    settings::load();
    load_grid_model_defaults();
}

void geo2_init::terminate()
{
    geoid_factory::destroy();
    loader_registry::destroy();
}

void geo2_initializer::terminate()
{
    // Also returns after a start that failed half-way, because initialized_ is set last.
    if (!initialized_)
        return;
    geoid_factory::destroy();
    loader_registry::destroy();
    predefined::definition_store_instance()->clear();
    predefined::geoid_model_store_instance()->clear();
    predefined::shift_model_store_instance()->clear();
    initialized_ = false;
}

void geo2_initializer::initialize_with_folders(const data_folders& folders)
{
    if (initialized_)
        return;
    // Sets the path and the macros before initialize() reads the file, so the folders in it are
    // expanded as they are stored.
    const bool found = apply_data_folders(folders);
    // The grid-model defaults read through the installed source.
    install_registry_settings_once();
    // load() starts from a reset, which clears the base folders: the
    // defaults below come after it.
    initialize();
    // Without a settings file the found folders serve directly: the setup files are then looked
    // for in "Setup" below each base folder, for instance below /HVL/Shared/Geo/ in the common
    // documents.
    if (!found) {
        settings::set_base_folder(settings::public_folder, folders[0]);
        settings::set_base_folder(settings::settings_folder, folders[1]);
        settings::set_base_folder(settings::program_folder, folders[2]);
        settings::set_base_folder(settings::app_data_folder, folders[5]);
        settings::set_base_folder(settings::support_folder, folders[4]);
        settings::set_base_folder(settings::project_folder, folders[3]);
        settings::set_directory(settings::setup_directory, "Setup");
        settings::set_directory(settings::geoid_directory, "Geoid");
        settings::set_directory(settings::shift_directory, "Shift");
        settings::set_directory(settings::nadcon_directory, "NadCon");
    }
    // Applies with a settings file too: the folder found for this user replaces the one the file
    // gives.
    settings::set_base_folder(settings::app_data_folder, folders[5]);
    // The folders must be final by now, because the registry looks up its dataset path in them.
    predefined::load_unloaded_epsg_registry();
    predefined::geoid_model_store_instance()->load();
    predefined::shift_model_store_instance()->load();
    predefined::definition_store_instance()->build_index();
    zmt::zmt_loader().register_loader();
    initialized_ = true;
}

void start()
{
    const std::lock_guard<std::recursive_mutex> lock(lifecycle_mutex());
    const data_folders folders = find_data_folders();
    auto& slot = initializer_slot();
    // A second start without a stop between them changes nothing.
    if (slot)
        return;
    slot = std::make_unique<geo2_initializer>();
    try {
        slot->initialize_with_folders(folders);
    } catch (...) {
        // No broken half-start: the next start tries again, and reads the
        // stores again rather than finding them loaded and empty.
        slot.reset();
        // Cleared here directly, since terminate() does nothing until initialized_ is set.
        predefined::definition_store_instance()->clear();
        predefined::geoid_model_store_instance()->clear();
        predefined::shift_model_store_instance()->clear();
        throw;
    }
}

void stop()
{
    const std::lock_guard<std::recursive_mutex> lock(lifecycle_mutex());
    auto& slot = initializer_slot();
    if (slot) {
        slot->terminate();
        slot.reset();
    } else {
        // Without an initializer the geoid factory and the loader registry are still destroyed,
        // but the stores are not cleared.
        geo2_init().terminate();
    }
}

bool is_started()
{
    const std::lock_guard<std::recursive_mutex> lock(lifecycle_mutex());
    return initialized_locked();
}

void reload_model_stores()
{
    const std::lock_guard<std::recursive_mutex> lock(lifecycle_mutex());
    // Both stores are emptied before either is loaded. An exception from a load reaches the caller
    // and leaves them partly filled.
    predefined::shift_model_store_instance()->clear();
    predefined::geoid_model_store_instance()->clear();
    predefined::geoid_model_store_instance()->load();
    predefined::shift_model_store_instance()->load();
}

// Renews only the two folders that come from the registry. A value that is gone there replaces the
// stored folder as well.
void reload_directories()
{
    const std::lock_guard<std::recursive_mutex> lock(lifecycle_mutex());
    const auto [project, support] = registry_folders();
    settings::set_base_folder(settings::support_folder, support);
    settings::set_base_folder(settings::project_folder, project);
}

data_folders find_data_folders()
{
    // The positions are fixed: 0 public, 1 settings, 2 program, 3 project, 4 support, 5
    // application data. apply_data_folders and initialize_with_folders index by them.
    data_folders folders;
    try {
        folders[0] = shell_folder(CSIDL_COMMON_DOCUMENTS, "/HVL/Shared/Geo/");
        folders[1] = shell_folder(CSIDL_PROGRAM_FILES_COMMON, "/HVL/Geo/");
        folders[5] = shell_folder(CSIDL_LOCAL_APPDATA, "/HVL/");
        // Falls back to the 32-bit common folder, which is taken without a test that it exists.
        if (!is_directory(folders[1])) {
            const std::string x86 = shell_folder(CSIDL_PROGRAM_FILES_COMMONX86, "/HVL/Geo/");
            if (!x86.empty())
                folders[1] = x86;
        }
        // The folder of the program, not the working directory: a folder a
        // program happens to start in supplies no geodetic data.
        folders[2] = GetModulePath(true).str();
        // Comes last, so an exception here costs only the project and support folders.
        const auto [project, support] = read_registry_folders();
        folders[3] = project;
        folders[4] = support;
    } catch (...) {
        // What was found so far stands.
    }
    return folders;
}

std::pair<std::string, std::string> read_registry_folders()
{
    std::pair<std::string, std::string> result;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\HVL", 0, 0x20019, &key) != ERROR_SUCCESS)
        return result;
    std::string value;
    // This value names a file, so its parent folder is taken: "C:/Proj/a.xml" gives "C:/Proj". The
    // next value is a folder already.
    if (read_folder_value(key, "ProjectSettingsFile 9", value) && !value.empty())
        result.first = Hvl::normalize_directory(std::filesystem::path(value).parent_path().string(), true);
    if (read_folder_value(key, "ProjectSupportFolder 9", value) && !value.empty())
        result.second = Hvl::normalize_directory(value, true);
    RegCloseKey(key);
    return result;
}

std::pair<std::string, std::string> registry_folders()
{
    try {
        return read_registry_folders();
    } catch (...) {
        return {};
    }
}

bool apply_data_folders(const data_folders& folders)
{
    try {
        // Throws when the file is missing, and then no macro is set. True therefore means that the
        // file exists, not that it can be read.
        settings::init(folders[1], "settings.xml");
        settings::set_macro("$PUBLIC_PATH$", folders[0]);
        settings::set_macro("$SETTINGS_PATH$", folders[1]);
        settings::set_macro("$PROGRAM_PATH$", folders[2]);
        settings::set_macro("$SUPPORT_PATH$", folders[4]);
        settings::set_macro("$PROJECT_PATH$", folders[3]);
        settings::set_macro("$APPDATA_PATH$", folders[5]);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Hvl::geo2

namespace {

// Shared by start and reload and never cleared, so the process logs at most one such failure.
std::atomic<bool> legacy_failure_logged{false};

// The older classes expect no exceptions: a failed start is logged once and
// they go on as with empty stores.
void start_for_legacy_locked()
{
    // If other code has started the library, legacy_started stays false and the legacy stop will
    // leave it running. After a failed start both are false, so the next call tries again.
    if (Hvl::geo2::initialized_locked() || Hvl::geo2::legacy_started)
        return;
    try {
        Hvl::geo2::start();
        Hvl::geo2::legacy_started = true;
    } catch (const std::exception& error) {
        if (!legacy_failure_logged.exchange(true))
            HLog::Log(HLog::Error, "geo2 start-up failed: %s", error.what());
    }
}

} // namespace

void StartGeo2ForLegacy()
{
    const std::lock_guard<std::recursive_mutex> lock(Hvl::geo2::lifecycle_mutex());
    start_for_legacy_locked();
}

void StartGeo2ForLegacyOnce() { StartGeo2ForLegacy(); }

void RestartGeo2ForLegacy()
{
    const std::lock_guard<std::recursive_mutex> lock(Hvl::geo2::lifecycle_mutex());
    // Only a start made here is reloaded; otherwise this is an ordinary start attempt.
    if (!Hvl::geo2::legacy_started) {
        start_for_legacy_locked();
        return;
    }
    try {
        // The folders come first, so the stores are loaded again with the new ones in place.
        Hvl::geo2::reload_directories();
        Hvl::geo2::reload_model_stores();
    } catch (const std::exception& error) {
        if (!legacy_failure_logged.exchange(true))
            HLog::Log(HLog::Error, "geo2 reload failed: %s", error.what());
    }
}

void StopGeo2ForLegacy()
{
    const std::lock_guard<std::recursive_mutex> lock(Hvl::geo2::lifecycle_mutex());
    // Both must hold: a library started through start() directly is not stopped from here.
    if (Hvl::geo2::initialized_locked() && Hvl::geo2::legacy_started) {
        Hvl::geo2::stop();
        Hvl::geo2::legacy_started = false;
    }
}

void StopGeo2ForLegacyOnce() { StopGeo2ForLegacy(); }

// Reports the legacy start only; it is false while the library runs through a direct start(),
// where is_started() is true.
bool Geo2StartedForLegacy()
{
    const std::lock_guard<std::recursive_mutex> lock(Hvl::geo2::lifecycle_mutex());
    return Hvl::geo2::legacy_started;
}
