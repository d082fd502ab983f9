// The engine's in-memory model: one project per context, records by number.
#pragma once

#include "record_store.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

namespace dtm_engine {

// Takes the next bytes of a file being written; false where it cannot.
using byte_sink = std::function<bool(const uint8_t* data, size_t size)>;

// An attribute value as stored: kind 'd' double, 'i' integer, 's' string,
// 'b' raw buffer (bytes in text).
struct attribute_value {
    char kind = 'd';
    double d = 0.0;
    int32_t i = 0;
    std::string text;
    bool operator==(const attribute_value&) const = default;
};

// Values of one definition on one record, by attribute name.
using attribute_values = std::map<std::string, attribute_value>;

struct record {
    record() = default;
    // Its arrays take their memory from arrays (a project's pool).
    explicit record(std::pmr::memory_resource* arrays) : geo(arrays), dv(arrays), iv(arrays) {}

    int32_t type = 0;
    int32_t layer = 0;
    int32_t colour = 0;
    int32_t v5 = 0, link = 0, v7 = 0, v8 = 0;
    uint32_t status = 0;
    int32_t terrain = 1;
    bool deleted = false;
    bool selected = false;
    bool marked_new = true;
    int32_t ptnum = 0;          // POINT
    double beg_station = 0.0;
    std::string name;
    std::string text;           // TEXT text, BLOCK name
    std::pmr::vector<double> geo;   // POINT xyz, PLINE xy pairs
    std::pmr::vector<double> dv;    // per-type values (label, header, style, insert)
    std::pmr::vector<int32_t> iv;   // SET entries, per-type integers
    std::map<std::string, attribute_values> attributes;  // by definition name
};

// A deleted record: its number stays allocated, its content goes.
inline record tombstone()
{
    record r;
    r.deleted = true;
    r.marked_new = false;
    return r;
}

struct layer {
    std::string name;
    double d1 = 0.0, d2 = 0.0;
    std::array<int32_t, 9> v{};  // positions 3..11 of the layer information
};

struct image {
    std::array<double, 4> d{};
    std::array<int32_t, 2> i{};
    std::string name;
};

struct settings_block {
    std::vector<double> d;
    std::vector<int32_t> i;
    std::vector<std::string> s;
    bool operator==(const settings_block&) const = default;
};

// A terrain model (DTM) of one layer. source: the layer's terrain points as
// they were when linked (point number, x, y, z by point number), so that a
// later change of any of them shows; triangles: point numbers, three each,
// clockwise. The search structures are derived on demand and not stored.
struct terrain_point {
    int32_t ptnum;
    double x, y, z;
    bool operator==(const terrain_point&) const = default;
};

struct terrain_cache;

struct terrain_model {
    std::vector<terrain_point> source;
    std::vector<int32_t> triangles;
    std::shared_ptr<const terrain_cache> cache;
};

struct project {
    block_store<record> records;           // record n at index n - 1
    std::map<int32_t, int32_t> points;     // point number -> record
    int32_t highest_point = 0;
    std::vector<layer> layers;
    std::vector<image> images;
    int32_t current_layer = 0;
    int32_t isolate_on = 0, isolate_layer = 0;
    int32_t app_version1 = 0, app_version2 = 0;
    int32_t user_settings = 0;
    settings_block units, link, contour, display;
    std::array<settings_block, 5> grids;
    bool dirty = false;
    std::string path;
    std::map<int32_t, terrain_model> terrain;  // by layer
};

struct attribute_definition {
    struct attribute {
        std::string name;
        char kind;        // 'd', 'i', 's', 'b'
        int32_t size;     // string capacity or buffer size
    };
    std::string name;
    std::vector<attribute> attributes;
};

// A polyseg: a chain of straight and arc elements.
struct polyseg_element {
    double x1, y1, x2, y2;
    double radius;  // 0 straight, > 0 centre right of travel
    double cx, cy;
};

struct polyseg {
    std::vector<polyseg_element> elements;
    bool closed_flag = false;
    double start_station = 0.0;
};

project make_empty_project();
settings_block default_units();

// Project file bytes (our own format).
std::vector<uint8_t> write_project_bytes(const project& p);
// The same bytes handed to sink block by block (a block of about 1 MiB at
// a time), so that the file is never held whole; false once sink failed.
bool write_project(const project& p, const byte_sink& sink);
// Returns TM_OK and fills out, or leaves out as it was and returns
// TM_CORRUPTED when the file's check value does not match its bytes,
// TM_FORMAT_ERROR when it is no project file this engine can read.
int read_project_bytes(const uint8_t* data, size_t size, project& out);
// The CRC-32 that closes a project file (zlib's; "123456789" gives 0xCBF43926).
uint32_t crc32(const uint8_t* data, size_t size);
// The CRC-32 register after more bytes (started at all ones, not inverted).
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace dtm_engine
