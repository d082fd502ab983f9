// Fuzz entry: the bytes as a catalogue file and as a user file. Each is read,
// the user part saved into a temporary folder and read back; saving what was
// read back must give the same bytes again. Nothing may crash.
#include "geo2/manager/crs_catalogue.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// A folder of this run, removed when the process ends.
struct fuzz_folder_holder {
    std::string path;
    fuzz_folder_holder()
    {
        // Memory-backed when there is such a folder: every input writes files.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "hvl-fuzz-catalogue-XXXXXX").string();
        if (const char* made = ::mkdtemp(pattern.data()))
            path = made;
    }
    ~fuzz_folder_holder()
    {
        std::error_code error;
        if (!path.empty())
            std::filesystem::remove_all(path, error);
    }
};

const std::string& fuzz_folder()
{
    static const fuzz_folder_holder folder;
    return folder.path;
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A catalogue without registry (no common list from the dataset) over the
// folder's three files.
std::string saved_user_part(const std::string& folder)
{
    Hvl::geo2::CrsCatalogue catalogue(Hvl::geo2::predefined::guarded_registry{}, nullptr, folder + "/hm_coords.wkt",
                                      folder + "/user_coords.dat", folder + "/hm_user_coords.dat");
    catalogue.LoadUserCatalogue();
    catalogue.SaveUserCatalogue();
    return read_bytes(folder + "/user_coords.dat");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = fuzz_folder();
    if (folder.empty())
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // As the catalogue file, beside no user file (nothing is saved then).
    {
        std::error_code error;
        std::filesystem::remove(folder + "/user_coords.dat", error);
        write_bytes(folder + "/hm_coords.wkt", bytes);
        Hvl::geo2::CrsCatalogue catalogue(Hvl::geo2::predefined::guarded_registry{}, nullptr,
                                          folder + "/hm_coords.wkt", std::string(), std::string());
        catalogue.LoadUserCatalogue();
        std::vector<Hvl::geo2::CrsCatalogue::Entry*> found;
        catalogue.SearchEntries("utm  zone", found);
    }
    // As the user file: what one catalogue saves, the next reads and saves
    // again byte for byte.
    write_bytes(folder + "/hm_coords.wkt", "<Hollowmire Coordinate System File Version - Version 1.000000>\n");
    write_bytes(folder + "/user_coords.dat", bytes);
    saved_user_part(folder);
    const std::string once = saved_user_part(folder);
    const std::string twice = saved_user_part(folder);
    if (once != twice)
        std::abort();
    return 0;
}
