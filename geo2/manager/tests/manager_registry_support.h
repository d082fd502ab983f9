// What the manager's tests over the EPSG dataset share: one registry on the
// committed dataset with its own mutex (as the shared instance has), the
// dataset's WKT texts by code, and the stored PROJ reference files.
#pragma once

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/registry/tests/dataset_registry.h"
#include "tools/test-support/reference_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace mgrtest {

using regtest::dataset_registry;

inline Hvl::geo2::predefined::guarded_registry guarded_registry() { return regtest::guarded_dataset_registry(); }

#define MGRTEST_REQUIRE_DATASET()                                                                                  \
    do {                                                                                                           \
        if (!mgrtest::dataset_registry().is_loaded())                                                              \
            GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;                                 \
    } while (0)

inline std::string crs_wkt(int64_t code)
{
    const auto r = guarded_registry();
    const std::lock_guard lock(*r.mutex);
    return r.registry->crs_wkt(code, false, 0, nullptr);
}

inline std::string transformation_wkt(int64_t code)
{
    const auto r = guarded_registry();
    const std::lock_guard lock(*r.mutex);
    return r.registry->transformation_wkt_by_code(code, 0, nullptr);
}

inline std::string data_path(const std::string& name) { return std::string(HVL_TEST_DATA_DIR) + "/" + name; }

// "key<TAB>text" lines of a stored reference file (a name in tests/data, or
// a path); '#' lines are comments.
inline std::map<std::string, std::string> keyed_lines(const std::string& name)
{
    std::map<std::string, std::string> out;
    std::ifstream in(name.find('/') == std::string::npos ? data_path(name) : name);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            out[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return out;
}

// The tab-separated fields of every line of a stored reference file.
inline std::vector<std::vector<std::string>> tab_separated_lines(const std::string& name)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(data_path(name));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string>& fields = lines.emplace_back();
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
    }
    return lines;
}

// PROJ's WKT1_GDAL text of the code in the stored projinfo_wkt1.txt.
inline std::string projinfo(int64_t code)
{
    return keyed_lines("projinfo_wkt1.txt").at(std::to_string(code));
}

inline std::string proj_grid(const std::string& name) { return std::string(HVL_PROJ_DATA_DIR) + "/" + name; }

} // namespace mgrtest
