// Shared helpers of the grid loader tests: a settings source of the test's
// own (values and data folders), scratch folders that are removed again,
// byte writers for fixtures and the paths of the real grids.
#pragma once

#include "geo2/grids/grid_model_settings.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/objects/settings_source.h"
#include "tools/test-support/reference_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gridtest {

namespace fs = std::filesystem;

// A folder of its own below the build tree's test folder, removed with the object.
class scratch_folder {
public:
    explicit scratch_folder(const std::string& stem)
    {
        static std::atomic<int> counter{0};
        const char* base = std::getenv("HVL_TEST_TMP");
        const fs::path root = base && *base ? fs::path(base) : fs::path(HVL_BINARY_DIR) / "testtmp";
        path_ = root / ("grids_" + stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~scratch_folder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Little-endian (or big-endian) numbers appended byte by byte.
class bytes {
public:
    explicit bytes(bool big_endian = false) : big_(big_endian) {}

    bytes& u(uint64_t value, int size)
    {
        for (int k = 0; k < size; ++k)
            data_.push_back(uint8_t(value >> (8 * (big_ ? size - 1 - k : k))));
        return *this;
    }
    bytes& i16(int16_t v) { return u(uint16_t(v), 2); }
    bytes& u16(uint16_t v) { return u(v, 2); }
    bytes& i32(int32_t v) { return u(uint32_t(v), 4); }
    bytes& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u(bits, 4);
    }
    bytes& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return u(bits, 8);
    }
    // Fixed-width text padded with blanks.
    bytes& text(const std::string& t, std::size_t width)
    {
        for (std::size_t k = 0; k < width; ++k)
            data_.push_back(k < t.size() ? uint8_t(t[k]) : uint8_t(' '));
        return *this;
    }
    bytes& zeros(std::size_t n)
    {
        data_.insert(data_.end(), n, 0);
        return *this;
    }
    const std::vector<uint8_t>& data() const { return data_; }
    std::size_t size() const { return data_.size(); }

private:
    bool big_;
    std::vector<uint8_t> data_;
};

// Values and data folders of a test; folders are tried in kind order.
class test_settings : public Hvl::geo2::settings_source {
public:
    std::map<std::string, int> ints;
    std::map<std::string, double> doubles;
    std::map<std::string, std::string> texts;
    std::map<int32_t, std::string> folders;
    // The folders match a file name ignoring case, as the data tree's do;
    // find_file_path gives the file's own name.
    bool ignore_case = false;

    int get_int(const std::string& key, int fallback) const override
    {
        const auto f = ints.find(key);
        return f == ints.end() ? fallback : f->second;
    }
    double get_double(const std::string& key, double fallback) const override
    {
        const auto f = doubles.find(key);
        return f == doubles.end() ? fallback : f->second;
    }
    std::string get_string(const std::string& key, const std::string& fallback) const override
    {
        const auto f = texts.find(key);
        return f == texts.end() || f->second.empty() ? fallback : f->second;
    }
    std::string directory(int32_t kind) const override
    {
        const auto f = folders.find(kind);
        return f == folders.end() ? std::string() : f->second;
    }
    std::string find_file_directory(const std::string& name, int32_t kind) const override
    {
        const auto f = folders.find(kind);
        if (f == folders.end() || own_name(f->second, name).empty())
            return {};
        return f->second + "/";
    }
    std::string find_file_path(const std::string& name, int32_t kind) const override
    {
        if (kind == 0)
            return fs::exists(name) ? name : std::string();
        const auto f = folders.find(kind);
        const std::string own = f == folders.end() ? std::string() : own_name(f->second, name);
        return own.empty() ? std::string() : f->second + "/" + own;
    }
    // The name of the folder's file that the name stands for; empty for none.
    std::string own_name(const std::string& folder, const std::string& name) const
    {
        if (name.empty())
            return {};
        if (fs::exists(folder + "/" + name))
            return name;
        std::error_code error;
        if (!ignore_case || !fs::is_directory(folder, error))
            return {};
        const auto lower = [](std::string text) {
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (lower(entry.path().filename().string()) == lower(name))
                return entry.path().filename().string();
        return {};
    }
    std::string find_file_in_any_directory(const std::string& name) const override
    {
        for (const auto& [kind, folder] : folders) {
            (void)folder;
            const std::string found = find_file_directory(name, kind);
            if (!found.empty())
                return found;
        }
        return {};
    }
};

// Installs a source for the scope of a test and restores the one before.
class scoped_settings {
public:
    explicit scoped_settings(std::shared_ptr<test_settings> source)
        : previous_(Hvl::geo2::install_settings_source(std::move(source)))
    {
    }
    ~scoped_settings() { Hvl::geo2::install_settings_source(previous_); }
    scoped_settings(const scoped_settings&) = delete;
    scoped_settings& operator=(const scoped_settings&) = delete;

private:
    std::shared_ptr<const Hvl::geo2::settings_source> previous_;
};

// Quiet fail off for the scope (the flag is read by every new loader).
inline std::shared_ptr<test_settings> loud_settings()
{
    auto s = std::make_shared<test_settings>();
    s->ints["loader_quiet_fail"] = 0;
    return s;
}

// The real grids of Debian's proj-data; a test without its grid is skipped.
inline std::string proj_grid(const std::string& name)
{
    return std::string(HVL_PROJ_DATA_DIR) + "/" + name;
}

#define GRIDTEST_REQUIRE_PROJ_GRID(name)                                                                               \
    do {                                                                                                               \
        if (!std::filesystem::exists(gridtest::proj_grid(name)))                                                       \
            HVL_SKIP_WITHOUT_REFERENCE("proj-data grid " << gridtest::proj_grid(name)                                  \
                                                         << " is absent (apt-get install proj-data)");                 \
    } while (0)

inline std::string data_file(const std::string& name)
{
    return std::string(HVL_TEST_DATA_DIR) + "/" + name;
}

// Builds a small NTv2 file: "SECONDS", the given sub-grids (name, parent,
// south, north, east and west in positive-west seconds, steps) whose nodes
// hold lat shift = 100 x row + column and lon shift = -(row + 0.5 x column).
struct ntv2_subgrid {
    std::string name;
    std::string parent;
    double south, north, east, west, d_lat, d_lon;
    int32_t nodes = -1; // -1: columns x rows
};

// Latitude and longitude shift (seconds) of node (row, column).
using ntv2_node_values = std::function<std::pair<float, float>(int, int)>;

// values, when given, holds a function per sub-grid in place of the pattern.
inline std::vector<uint8_t> make_ntv2(const std::vector<ntv2_subgrid>& subgrids, int32_t count = -1,
                                      const std::vector<ntv2_node_values>& values = {})
{
    bytes b;
    auto entry_i = [&](const char* label, int32_t v) { b.text(label, 8).i32(v).zeros(4); };
    auto entry_t = [&](const char* label, const std::string& v) { b.text(label, 8).text(v, 8); };
    auto entry_d = [&](const char* label, double v) { b.text(label, 8).f64(v); };
    entry_i("NUM_OREC", 11);
    entry_i("NUM_SREC", 11);
    entry_i("NUM_FILE", count != -1 ? count : int32_t(subgrids.size()));
    entry_t("GS_TYPE", "SECONDS");
    entry_t("VERSION", "NTv2.0");
    entry_t("SYSTEM_F", "NAD27");
    entry_t("SYSTEM_T", "NAD83");
    entry_d("MAJOR_F", 6378206.4);
    entry_d("MINOR_F", 6356583.8);
    entry_d("MAJOR_T", 6378137.0);
    entry_d("MINOR_T", 6356752.314);
    for (std::size_t g = 0; g < subgrids.size(); ++g) {
        const ntv2_subgrid& s = subgrids[g];
        // A damaged header's steps (0, NaN, negative, a huge span) give no
        // records; the count goes in as the case gives it.
        auto count_of = [](double span, double step) {
            const double n = span / step + 0.5;
            return n >= 0.0 && n < 1.0e6 ? int(n) + 1 : 0;
        };
        const int columns = count_of(s.west - s.east, s.d_lon);
        const int rows = count_of(s.north - s.south, s.d_lat);
        entry_t("SUB_NAME", s.name);
        entry_t("PARENT", s.parent);
        entry_t("CREATED", "");
        entry_t("UPDATED", "");
        entry_d("S_LAT", s.south);
        entry_d("N_LAT", s.north);
        entry_d("E_LONG", s.east);
        entry_d("W_LONG", s.west);
        entry_d("LAT_INC", s.d_lat);
        entry_d("LONG_INC", s.d_lon);
        entry_i("GS_COUNT", s.nodes >= 0 ? s.nodes : columns * rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (g < values.size() && values[g]) {
                    const auto [lat, lon] = values[g](r, c);
                    b.f32(lat).f32(lon).f32(0.01f).f32(0.02f);
                } else {
                    b.f32(float(100 * r + c)).f32(float(-(r + 0.5 * c))).f32(0.01f).f32(0.02f);
                }
    }
    return b.data();
}

} // namespace gridtest
