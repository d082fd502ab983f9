// Start-up and shut-down of the geo2 library.
//
// Starting finds the data folders of the machine and the user (the shell's
// public, settings and application-data folders, the program's own folder,
// and the project and support folders of the user's registry values), points
// the geodetic settings at "settings.xml" in the settings folder and defines
// the path macros for it, or, without that file, sets default base folders
// and directories; installs the settings as the source every geo2 setting is
// read from (it stays installed after a stop); reads the grid-model
// defaults; fills the geoid and shift model stores and the index of
// predefined definitions; and registers the zmt model loader. Stopping
// releases the loader registry and the geoid factory and empties the stores.
//
// A start that throws leaves nothing behind: the next start tries again.
// One process-wide lock serialises start, stop, both reloads and the legacy
// glue's flag; the stores keep their own locks.
#pragma once

#include <array>
#include <string>
#include <utility>

namespace Hvl::geo2 {

// The six folders in this order (not the settings' folder kinds):
// 0 public, 1 settings, 2 program, 3 project, 4 support, 5 application data.
// An entry that was not found is empty.
using data_folders = std::array<std::string, 6>;

class geo2_init {
public:
    virtual ~geo2_init() = default;
    // Reads the settings file, then the grid-model defaults.
    virtual void initialize();
    // Releases the geoid factory, then the loader registry.
    virtual void terminate();
};

class geo2_initializer : public geo2_init {
public:
    // When initialised: the registries released, the stores emptied.
    void terminate() override;
    void initialize_with_folders(const data_folders& folders);
    bool initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

// Starts the library unless it runs; an error of the start is passed on and
// the library stays stopped.
void start();
void stop();
bool is_started();
// The shift and geoid stores read again; the definition index stays.
void reload_model_stores();
// The project and support base folders read again from the registry.
void reload_directories();

// Never throws.
data_folders find_data_folders();
// HKEY_CURRENT_USER "Software\HVL": the folder of "ProjectSettingsFile 9"
// and "ProjectSupportFolder 9", both normalised with a trailing '/'.
std::pair<std::string, std::string> read_registry_folders();
// The same; two empty texts when reading fails.
std::pair<std::string, std::string> registry_folders();
// Points the settings at settings.xml in the settings folder and defines the
// path macros; false, nothing done, when there is no such file.
bool apply_data_folders(const data_folders& folders);

} // namespace Hvl::geo2

// The glue of the older geodesy classes: they start the library only when no
// one else did, and stop it only when they started it. None of them throws:
// a start that fails is logged once and the stores stay empty.
void StartGeo2ForLegacy();
void StartGeo2ForLegacyOnce();
void RestartGeo2ForLegacy();
void StopGeo2ForLegacy();
void StopGeo2ForLegacyOnce();
// Whether the older classes' start is in force.
bool Geo2StartedForLegacy();
