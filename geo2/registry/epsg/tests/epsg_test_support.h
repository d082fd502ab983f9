// What the EPSG registry tests share: the committed dataset (which must
// open: it is part of the checkout), a plain read-only connection for the
// tests' own SQL, scratch folders and the fixture datasets built from the
// committed scripts by the registry's own script runner.
#pragma once

#include "geo2/registry/epsg/epsg_registry.h"
#include "tools/test-support/reference_data.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace epsg_test {

inline const std::string dataset_path = HVL_EPSG_DATASET;
inline const std::string data_dir = HVL_TEST_DATA_DIR;

// The registry on the committed dataset, constructed once per program; tests
// that change registry state construct their own.
inline Hvl::geo2::epsg_registry& shared_registry()
{
    static Hvl::geo2::epsg_registry registry(dataset_path);
    return registry;
}

// A second registry on the committed dataset for the tests that fill its
// area table (the transformation search), so that shared_registry's stays
// as the tests of first use expect it.
inline Hvl::geo2::epsg_registry& searching_registry()
{
    static Hvl::geo2::epsg_registry registry(dataset_path);
    return registry;
}

#define EPSG_REQUIRE_LOADED(registry)                                                                         \
    if (!(registry).is_loaded() || !(registry).is_open())                                                    \
    GTEST_FAIL() << "EPSG dataset cannot be opened: " << epsg_test::dataset_path << " ("                    \
                 << (registry).last_error() << ")"

// The tests' own read-only connection, to check the registry against.
class dataset_reader {
public:
    explicit dataset_reader(const std::string& path = dataset_path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~dataset_reader() { sqlite3_close(db_); }
    dataset_reader(const dataset_reader&) = delete;
    dataset_reader& operator=(const dataset_reader&) = delete;

    bool is_open() const { return db_ != nullptr; }

    // Calls row for every result row; the number of rows.
    int rows(const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) const
    {
        sqlite3_stmt* statement = nullptr;
        if (db_ == nullptr || sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot prepare: " << sql;
            return 0;
        }
        int count = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            row(statement);
            ++count;
        }
        sqlite3_finalize(statement);
        return count;
    }
    int count(const std::string& sql) const
    {
        int value = -1;
        rows(sql, [&](sqlite3_stmt* s) { value = sqlite3_column_int(s, 0); });
        return value;
    }
    static std::string text(sqlite3_stmt* statement, int column)
    {
        const unsigned char* value = sqlite3_column_text(statement, column);
        return value != nullptr ? reinterpret_cast<const char*>(value) : std::string();
    }

private:
    sqlite3* db_ = nullptr;
};

#define EPSG_REQUIRE_READER(reader)                                                                           \
    if (!(reader).is_open())                                                                                 \
    GTEST_FAIL() << "EPSG dataset cannot be opened: " << epsg_test::dataset_path

// A fresh folder under the tests' temporary folder, removed afterwards.
class scratch_folder {
public:
    scratch_folder()
    {
        const char* base = std::getenv("HVL_TEST_TMP");
        std::filesystem::path root = base != nullptr ? base : std::filesystem::temp_directory_path().string();
        std::filesystem::create_directories(root);
        std::string pattern = (root / "epsg_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder under " + root.string());
        path_ = pattern;
    }
    ~scratch_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& content) const
    {
        std::ofstream(file(name), std::ios::binary) << content;
        return file(name);
    }

private:
    std::filesystem::path path_;
};

// The lines of a file of tests/data that are neither empty nor '#' comments.
inline std::vector<std::string> data_rows(const std::string& name)
{
    std::vector<std::string> lines;
    std::ifstream in(data_dir + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

inline std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture dataset of tests/data built at path by the registry's own
// rebuild; false when a script failed.
inline bool build_fixture(const std::string& path)
{
    Hvl::geo2::epsg_registry builder(path);
    const bool built =
        builder.run_sql_scripts(data_dir + "/epsg_fixture_schema.sql", data_dir + "/epsg_fixture_data.sql");
    if (!built)
        ADD_FAILURE() << "fixture not built: " << builder.last_error();
    return built;
}

// A registry on a freshly built fixture in its own scratch folder.
struct fixture_registry {
    scratch_folder folder;
    std::string path = folder.file("EPSGGeodeticDataset.db");
    bool built = build_fixture(path);
    Hvl::geo2::epsg_registry registry{path};
};

// The fixture of the CRS text, search and catalogue tests: the same schema,
// the rows of epsg_crs_fixture_data.sql.
inline bool build_crs_fixture(const std::string& path)
{
    Hvl::geo2::epsg_registry builder(path);
    const bool built =
        builder.run_sql_scripts(data_dir + "/epsg_fixture_schema.sql", data_dir + "/epsg_crs_fixture_data.sql");
    if (!built)
        ADD_FAILURE() << "CRS fixture not built: " << builder.last_error();
    return built;
}

struct crs_fixture_registry {
    scratch_folder folder;
    std::string path = folder.file("EPSGGeodeticDataset.db");
    bool built = build_crs_fixture(path);
    Hvl::geo2::epsg_registry registry{path};
};

} // namespace epsg_test
