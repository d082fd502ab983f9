// Scratch folders and a clean settings state for the registry tests.
#pragma once

#include "geo2/objects/settings_source.h"
#include "geo2/registry/settings.h"
#include "geo2/wkt/wkt_object.h"
#include "infrastructure/HLog.h"
#include "tools/test-support/reference_data.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace regtest {

// A fresh absolute folder under the test run's scratch folder, ending in '/'.
inline std::string scratch_folder(const std::string& stem)
{
    static std::atomic<int> counter{0};
    const char* root = std::getenv("HVL_TEST_TMP");
    std::filesystem::path base = root && *root ? root : (std::string(HVL_BINARY_DIR) + "/testtmp");
    base = std::filesystem::absolute(base) /
           ("registry_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + stem);
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base.string() + "/";
}

inline void write_text(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string data_file(const std::string& name) { return std::string(HVL_TEST_DATA_DIR) + "/" + name; }

// The shipped model descriptions beside the registry's sources.
inline std::string shipped_file(const std::string& name) { return std::string(HVL_TEST_DATA_DIR) + "/../../data/" + name; }

// projinfo's WKT1 of each EPSG code of tests/data/projinfo_wkt1.txt, by the
// code of its top AUTHORITY.
inline std::map<int32_t, std::string> projinfo_texts()
{
    std::map<int32_t, std::string> texts;
    std::ifstream in(data_file("projinfo_wkt1.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const Hvl::geo2::wkt::wkt_object tree(line);
        if (tree.child_count() != 1)
            continue;
        const auto* authority = tree.child(0)->find_child("AUTHORITY", "EPSG");
        if (authority)
            texts[authority->value_as_int(1)] = line;
    }
    return texts;
}

inline std::string proj_grid(const std::string& name) { return std::string(HVL_PROJ_DATA_DIR) + "/" + name; }

#define REGTEST_REQUIRE_PROJ_GRID(name)                                                                              \
    do {                                                                                                             \
        if (!std::filesystem::exists(regtest::proj_grid(name)))                                                      \
            HVL_SKIP_WITHOUT_REFERENCE("proj-data grid " << regtest::proj_grid(name)                                 \
                                                         << " is not installed (Debian package proj-data)");         \
    } while (0)

// The settings of the process in a known state: no file read, no folders,
// no directories. The macros stay (nothing removes one); tests use their own.
inline void clear_settings()
{
    const std::string folder = scratch_folder("none");
    write_text(folder + "settings.xml", "<geo_settings/>");
    Hvl::geo2::settings::init(folder, "settings.xml");
    std::filesystem::remove(folder + "settings.xml");
    Hvl::geo2::settings::set_base_folders({});
    Hvl::geo2::settings::set_directories({});
}

class settings_test : public ::testing::Test {
protected:
    void SetUp() override { clear_settings(); }
    void TearDown() override { clear_settings(); }
};

// The registry's settings answer the library's questions for one scope.
class installed_registry_settings {
public:
    installed_registry_settings()
        : previous_(Hvl::geo2::install_settings_source(std::make_shared<Hvl::geo2::registry_settings_source>()))
    {
    }
    ~installed_registry_settings() { Hvl::geo2::install_settings_source(previous_); }
    installed_registry_settings(const installed_registry_settings&) = delete;
    installed_registry_settings& operator=(const installed_registry_settings&) = delete;

private:
    std::shared_ptr<const Hvl::geo2::settings_source> previous_;
};

// The log lines written while it lives.
class captured_log {
public:
    captured_log()
    {
        level_ = HLog::SetLevel(3);
        flags_ = HLog::SetFlags(HLog::FlagSignal);
        subscription_ = HLog::Subscribe(
            [this](const CHVLTime&, HLog::eSeverity, const std::string& line) { lines.push_back(line); });
    }
    ~captured_log()
    {
        subscription_.Disconnect();
        HLog::SetFlags(flags_);
        HLog::SetLevel(level_);
    }
    captured_log(const captured_log&) = delete;
    captured_log& operator=(const captured_log&) = delete;
    std::vector<std::string> lines;

private:
    int level_ = 0;
    unsigned flags_ = 0;
    HLog::Subscription subscription_;
};

// Runs in a folder for one scope and goes back.
class working_directory {
public:
    explicit working_directory(const std::string& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~working_directory() { std::filesystem::current_path(previous_); }
    working_directory(const working_directory&) = delete;
    working_directory& operator=(const working_directory&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace regtest
