// Fuzz entry: the input as the geodetic settings file. Reading it and every
// getter and look-up afterwards must neither crash nor throw; a file that
// does not read gives the defaults.
#include "geo2/registry/settings.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string& fuzz_settings_folder()
{
    static const std::string folder = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("hvl_fuzz_settings_" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string() + "/";
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Hvl::geo2::settings;
    const std::string& folder = fuzz_settings_folder();
    {
        std::ofstream out(folder + "settings.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    settings::init(folder, "settings.xml");
    const bool loaded = settings::load();
    if (!loaded && settings::get_double("grid_mask_value", -999.0) != -999.0)
        std::abort(); // a file that does not read holds no values
    (void)settings::get_int("geoid_max_size_mb", 10);
    (void)settings::get_string("geoid_layer_name", "GEOIDPOINTS");
    (void)settings::base_folders();
    (void)settings::directories();
    (void)settings::find_file_path("x.gtx", settings::geoid_directory);
    (void)settings::find_file_in_any_directory("x.gtx");
    (void)settings::directories_of(settings::shift_directory);
    (void)settings::make_file_path("user_coords.dat", settings::app_data_folder, 0);
    settings::set_macro("$PUBLIC_PATH$", folder);
    (void)settings::expand_macros("$PUBLIC_PATH$$SETTINGS_PATH$");
    return 0;
}
