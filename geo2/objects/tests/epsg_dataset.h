// Read-only access to the EPSG v9.6 dataset that ships with the project, for the catalogue tests.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace geo2_test {

class epsg_dataset {
public:
    epsg_dataset()
    {
        const std::string path = HVL_EPSG_DATASET;
        if (std::filesystem::exists(path) && sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~epsg_dataset() { sqlite3_close(db_); }
    epsg_dataset(const epsg_dataset&) = delete;
    epsg_dataset& operator=(const epsg_dataset&) = delete;

    bool is_open() const { return db_ != nullptr; }

    // Runs the query with one integer parameter; calls row for each result
    // row and gives the number of rows.
    int query(const char* sql, int parameter, const std::function<void(sqlite3_stmt*)>& row) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot prepare: " << sql << ": " << sqlite3_errmsg(db_);
            return 0;
        }
        sqlite3_bind_int(statement, 1, parameter);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            row(statement);
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }

    static std::string text(sqlite3_stmt* statement, int column)
    {
        const unsigned char* value = sqlite3_column_text(statement, column);
        return value != nullptr ? reinterpret_cast<const char*>(value) : std::string();
    }
    static bool is_null(sqlite3_stmt* statement, int column)
    {
        return sqlite3_column_type(statement, column) == SQLITE_NULL;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace geo2_test

// The dataset is part of the checkout: a test that cannot open it fails.
#define GEO2_REQUIRE_DATASET(db)                                                                             \
    if (!(db).is_open())                                                                                     \
    GTEST_FAIL() << "EPSG dataset cannot be opened: " HVL_EPSG_DATASET
