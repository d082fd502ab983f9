// Shared set-up of the model tests: the catalogue fixture and the model
// files in the "Geoid" folder of suite data folder 25, the EGM96 grid of
// proj-data (HVL_PROJ_DATA_DIR, asked for by GEOID_REQUIRE_EGM96), the user
// model library, and byte writers for header fixtures.
#pragma once

#include "geoid/GeoidInfo.h"
#include "geoid/tests/geoid_test_env.h"
#include "tools/test-support/proj_grid_required.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace geoid_test {

inline constexpr char kEgm96Name[] = "egm96_15.gtx";

// A test that reads proj-data's EGM96 grid asks for it first: a skip with
// the grid's name where it is absent, a failure under the reference-data
// switch.
#define GEOID_REQUIRE_EGM96() HVL_REQUIRE_PROJ_GRID(::geoid_test::kEgm96Name)

// The grid in the proj-data folder (HVL_PROJ_DATA_DIR); empty where it is
// absent.
inline std::string Egm96Path()
{
    return hvl_test::proj_data_settings::path_of(kEgm96Name);
}

inline std::filesystem::path GeoidFolder()
{
    const std::filesystem::path dir = std::filesystem::path(SuiteFolder(25)) / "Geoid";
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::filesystem::path InstallGeoidFile(const std::string& fixture) { return Install(25, "Geoid", fixture, fixture); }

inline void InstallCatalogue() { InstallGeoidFile("GEOIDMODELS.xml"); }

// The grid linked into the "Geoid" folder, where the catalogue's models
// find it; nothing is linked where proj-data lacks it.
inline std::filesystem::path InstallEgm96()
{
    const std::filesystem::path target = GeoidFolder() / kEgm96Name;
    const std::string source = Egm96Path();
    std::error_code ec;
    if (!source.empty() && !std::filesystem::exists(target))
        std::filesystem::create_symlink(source, target, ec);
    return target;
}

// The test library as the catalogue's "geoid_test_model.dll" finds it.
inline std::filesystem::path InstallUserLibrary()
{
    const std::filesystem::path target = GeoidFolder() / "geoid_test_model.so";
    std::filesystem::copy_file(HVL_GEOID_TEST_LIBRARY, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appends a value's bytes, big-endian when asked.
template <typename T>
void Put(std::vector<unsigned char>& out, T value, bool bigEndian = false)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if (bigEndian)
        std::reverse(b, b + sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// Uses the catalogue file for one test and restores the setting after it.
class CatalogueFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetGeoidCatalogueSource(0);
        InstallCatalogue();
    }
    void TearDown() override { SetGeoidCatalogueSource(m_previous); }

private:
    int m_previous = 0;
};

} // namespace geoid_test
