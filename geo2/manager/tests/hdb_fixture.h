// Project databases for the geodetic database tests: header lists written
// into database files by the definitions library (CHdrList into a CDbFile),
// as the survey suite writes them, and a byte writer for block files the
// definitions library would never write (cut, forged, oversized).
#pragma once

#include "definitions/DatumShiftRecords.h"
#include "definitions/DbFile.h"
#include "definitions/HdrList.h"
#include "foundation/Dms.h"
#include "geo2/manager/geodetic_database.h"
#include "geo2/registry/predefined_store.h"
#include "infrastructure/HeightModels.h"
#include "infrastructure/tests/scratch_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hdbtest {

// Builds geodetic header records byte by byte and hands them on by one of two routes. A
// header_list gathers the records; its write method puts them into a database file through the
// definitions library, while manager_of packs them with bytes_writer, indexes them and fills a
// coordinate manager without a file. The two ready-made set-ups add a projection record first and
// its parameter record straight after. Shift models come from a process-wide cache instead, which
// shift_models_installed fills for one scope.
inline std::string scratch_folder(const std::string& stem)
{
    return std::filesystem::absolute(scratch::NewFolder("hdb_" + stem)).string() + "/";
}

// Little-endian bytes of a block file.
struct bytes_writer {
    std::vector<uint8_t> bytes;

    // Each writer returns the object itself so that calls chain: u32(1).u8(0) appends 01 00 00 00
    // 00.
    bytes_writer& u8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    bytes_writer& u32(uint32_t v)
    {
        // Shifting takes the lowest byte first whatever the host's byte order: 0x0102 becomes 02
        // 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    bytes_writer& raw(const std::vector<uint8_t>& data)
    {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    bytes_writer& fill(size_t n, uint8_t value = 0)
    {
        bytes.insert(bytes.end(), n, value);
        return *this;
    }
    // {type, size, data}.
    bytes_writer& block(uint32_t type, const std::vector<uint8_t>& data)
    {
        // The size counts the data alone, without the eight bytes before it, so three data bytes
        // make a block of 11.
        return u32(type).u32(static_cast<uint32_t>(data.size())).raw(data);
    }
    // {D, flag, type, data, link}.
    bytes_writer& record(uint32_t type, const std::vector<uint8_t>& data, uint32_t link = 0xFFFFFFFF)
    {
        // The framing adds 13 bytes to the data: four of size, one flag, four of type and four of
        // link. A 72-byte datum record thus takes 85.
        return u32(static_cast<uint32_t>(data.size())).u8(0).u32(type).raw(data).u32(link);
    }
};

// Replaces whatever the file held; binary mode keeps bytes equal to a newline from being
// translated.
inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the value's bytes as they lie in memory, so T must be trivially copyable. The buffer
// grows with zeros when the value reaches past its end and never shrinks: a double at offset 4 of
// an empty buffer leaves 12 bytes.
template <class T>
void put(std::vector<uint8_t>& data, size_t offset, const T& value)
{
    if (data.size() < offset + sizeof value)
        data.resize(offset + sizeof value, 0);
    std::memcpy(data.data() + offset, &value, sizeof value);
}

// Writes no terminator. A reader that needs one depends on the zeros already in the buffer, so
// callers leave at least one byte free after the text.
inline void put_text(std::vector<uint8_t>& data, size_t offset, const std::string& text)
{
    if (data.size() < offset + text.size())
        data.resize(offset + text.size(), 0);
    std::memcpy(data.data() + offset, text.data(), text.size());
}

// Splits the absolute value and keeps the sign only in the hemisphere letter: -2.5 as a latitude
// gives 2 degrees, 30 minutes, 0 seconds, S.
inline sDms dms_of(double degrees, bool latitude)
{
    sDms d;
    const double a = std::fabs(degrees);
    d.degrees = static_cast<int32_t>(a);
    const double minutes = (a - d.degrees) * 60.0;
    // The small addition keeps minutes that rounding left just under a whole number from being cut
    // to the one below: 29.9999999999 becomes 30, not 29 with almost 60 seconds.
    d.minutes = static_cast<int32_t>(minutes + 1e-9);
    d.seconds = static_cast<float>((minutes - d.minutes) * 60.0);
    // Minutes raised that way leave a tiny negative remainder, which is set to zero here.
    if (d.seconds < 0.0f)
        d.seconds = 0.0f;
    // Zero counts as not negative and so gets N or E.
    d.hemisphere = latitude ? (degrees < 0.0 ? 'S' : 'N') : (degrees < 0.0 ? 'W' : 'E');
    return d;
}

// A header list built as the survey suite keeps it.
struct header_list {
    CHdrList list;

    void add(int32_t type, const std::vector<uint8_t>& data)
    {
        list.AddEntry(type, static_cast<int32_t>(data.size()), data.data());
    }

    // The scale factor is stored between the semi-major axis and the inverse flattening, unlike
    // the order of the parameters. The names are cut so that a zero byte ends each: 18 characters
    // from offset 4 leave byte 22 free before the ellipsoid at 23, and 20 from there leave byte 43
    // free before model_id.
    void datum(int32_t id, const std::string& name, const std::string& ellipsoid, double a, double rf,
               double factor = 1.0, int16_t model_id = 0, int16_t kind = 0)
    {
        std::vector<uint8_t> d(72, 0);
        put(d, 0, id);
        put_text(d, 4, name.substr(0, 18));
        put_text(d, 23, ellipsoid.substr(0, 20));
        put(d, 44, model_id);
        put(d, 46, kind);
        put(d, 48, a);
        put(d, 56, factor);
        put(d, 64, rf);
        add(13, d);
    }

    // The name is not cut, so it must stay under 40 bytes: the factor is written after it at
    // offset 40 and would overwrite the rest.
    void survey_unit(const std::string& name, double factor)
    {
        std::vector<uint8_t> d(48, 0);
        put_text(d, 0, name);
        put(d, 40, factor);
        add(153, d);
    }

    // The name has the bytes from 16 to 75 and is not cut, so 59 characters is the longest that
    // still ends in a zero. Bytes 4 to 7 stay zero.
    void projection(int32_t kind, const std::string& name, double factor = 1.0, int16_t model_id = 0,
                    int16_t second = 0)
    {
        std::vector<uint8_t> d(80, 0);
        put(d, 0, kind);
        put(d, 8, factor);
        put_text(d, 16, name);
        put(d, 76, model_id);
        put(d, 78, second);
        add(16, d);
    }

    // The angles begin at offset 4 here, not at 0 as in the other parameter records. The northing
    // is stored before the easting although the parameters come the other way round: UTM 31N puts
    // 0 at 40 and 500000 at 48.
    void transverse_mercator(double lat0, double lon0, double fe, double fn, double k0)
    {
        std::vector<uint8_t> d(64, 0);
        put(d, 4, dms_of(lat0, true));
        put(d, 20, dms_of(lon0, false));
        put(d, 40, fn);
        put(d, 48, fe);
        put(d, 56, k0);
        add(17, d);
    }

    // Mercator (18): latitude, longitude, FN, FE, k0.
    void mercator(double lat0, double lon0, double fe, double fn, double k0)
    {
        std::vector<uint8_t> d(56, 0);
        put(d, 0, dms_of(lat0, true));
        put(d, 16, dms_of(lon0, false));
        put(d, 32, fn);
        put(d, 40, fe);
        put(d, 48, k0);
        add(18, d);
    }

    // Both standard parallels go before the origin, which moves the latitude of origin to offset
    // 32.
    void lambert(double parallel1, double parallel2, double lat0, double lon0, double fe, double fn, double k0)
    {
        std::vector<uint8_t> d(88, 0);
        put(d, 0, dms_of(parallel1, true));
        put(d, 16, dms_of(parallel2, true));
        put(d, 32, dms_of(lat0, true));
        put(d, 48, dms_of(lon0, false));
        put(d, 64, fn);
        put(d, 72, fe);
        put(d, 80, k0);
        add(19, d);
    }

    // The azimuth and the grid angle are stored as plain doubles, not split by dms_of, and bytes
    // 32 to 63 stay zero.
    void oblique_mercator(double lat0, double lon0, double azimuth, double grid_angle, double fe, double fn, double k0)
    {
        std::vector<uint8_t> d(104, 0);
        put(d, 0, dms_of(lat0, true));
        put(d, 16, dms_of(lon0, false));
        put(d, 64, azimuth);
        put(d, 72, grid_angle);
        put(d, 80, fn);
        put(d, 88, fe);
        put(d, 96, k0);
        add(20, d);
    }

    // Height and grid angle stand between the origin and the offsets, so the northing moves to 48
    // and the easting to 56.
    void tangent_plane(double lat0, double lon0, double height, double grid_angle, double fe, double fn, double k0)
    {
        std::vector<uint8_t> d(72, 0);
        put(d, 0, dms_of(lat0, true));
        put(d, 16, dms_of(lon0, false));
        put(d, 32, height);
        put(d, 40, grid_angle);
        put(d, 48, fn);
        put(d, 56, fe);
        put(d, 64, k0);
        add(21, d);
    }

    // The standard parallel follows the scale factor, after the fields laid out as in the Mercator
    // record.
    void stereographic(double lat0, double lon0, double fe, double fn, double k0, double standard_parallel)
    {
        std::vector<uint8_t> d(72, 0);
        put(d, 0, dms_of(lat0, true));
        put(d, 16, dms_of(lon0, false));
        put(d, 32, fn);
        put(d, 40, fe);
        put(d, 48, k0);
        put(d, 56, dms_of(standard_parallel, true));
        add(22, d);
    }

    // Begins like the stereographic record, but the radius is at offset 88 and the bytes between
    // it and the standard parallel stay zero.
    void rectangular(double lat0, double lon0, double fe, double fn, double k0, double standard_parallel,
                     double radius)
    {
        std::vector<uint8_t> d(96, 0);
        put(d, 0, dms_of(lat0, true));
        put(d, 16, dms_of(lon0, false));
        put(d, 32, fn);
        put(d, 40, fe);
        put(d, 48, k0);
        put(d, 56, dms_of(standard_parallel, true));
        put(d, 88, radius);
        add(237, d);
    }

    // Fills the library's own struct instead of writing at offsets; the braces zero the fields not
    // set here. The datum ids must match those given to datum(). The pointer from AddEntry is
    // returned so that a test can reach the record's fields.
    sDatumShiftRecord* shift(int32_t from, int32_t to, double dx, double dy, double dz, double rx = 0.0,
                             double ry = 0.0, double rz = 0.0, double ppm = 0.0, int32_t kind = 0,
                             int32_t model_id = 0)
    {
        sDatumShiftRecord s{};
        s.nFromDatumId = from;
        s.nToDatumId = to;
        s.dX = dx;
        s.dY = dy;
        s.dZ = dz;
        s.rX = rx;
        s.rY = ry;
        s.rZ = rz;
        s.dScalePpm = ppm;
        s.nShiftMethod = kind;
        s.nShiftId = model_id;
        return static_cast<sDatumShiftRecord*>(list.AddEntry(206, sizeof s, &s));
    }

    // The UTM zone on WGS 84 of the demo.
    void utm31_wgs84()
    {
        datum(1, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
        projection(1, "UTM 31N");
        transverse_mercator(0.0, 3.0, 500000.0, 0.0, 0.9996);
    }

    // ED50 / UTM 31N with a seven-parameter shift to WGS 84 (EPSG:1133's
    // values written as a position-vector shift, as the suite stores it).
    void ed50_utm31()
    {
        datum(1, "ED50", "International 1924", 6378388.0, 297.0);
        datum(2, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
        projection(1, "UTM 31N");
        transverse_mercator(0.0, 3.0, 500000.0, 0.0, 0.9996);
        shift(1, 2, -81.07, -89.36, -115.75, 0.485, 0.024, 0.413, -0.54);
    }

    // The database file: one header block as the definitions library
    // writes it.
    std::string write(const std::string& path)
    {
        // Open is given no create flag, so the file must exist first. It starts with the four
        // bytes 01 00 00 00, and SeekToEnd places the header block after them, at offset 4.
        write_bytes(path, bytes_writer().u32(1).bytes);
        CDbFile file;
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeReadWrite));
        file.SeekToEnd();
        // A failed expectation marks the test as failed but does not stop it, so the path is
        // returned either way.
        EXPECT_EQ(list.WriteToFile(file, 0), 1);
        file.Close();
        return path;
    }
};

// The header records of a list, indexed as a parse would, over the block
// bytes kept alive by the holder.
struct indexed_records {
    std::vector<uint8_t> block;
    Hvl::geo2::db::record_index index;

    explicit indexed_records(const header_list& headers)
    {
        // GetNext returns the current entry and moves the position on; an empty list leaves the
        // block empty.
        for (POSITION pos = headers.list.GetHeadPosition(); pos;) {
            const auto* e = static_cast<const sHdrEntry*>(headers.list.GetNext(pos));
            bytes_writer w;
            // A negative size counts as zero, which gives a record without data instead of a range
            // that runs backwards.
            w.record(static_cast<uint32_t>(e->nRecId),
                     std::vector<uint8_t>(e->pData, e->pData + std::max<int32_t>(e->nSize, 0)));
            block.insert(block.end(), w.bytes.begin(), w.bytes.end());
        }
        // Indexed only once the block is complete, since appending to the vector can move its
        // bytes.
        Hvl::geo2::db::index_header_records(block, index);
    }
};

// The set-up of a header list, as the parser builds it.
inline Hvl::geo2::coordinate_manager manager_of(const header_list& headers, bool prepare = true)
{
    // A named local, so that the block and its index outlast the call to init.
    indexed_records records(headers);
    Hvl::geo2::coordinate_manager manager;
    Hvl::geo2::db::init(records.index, &manager, prepare);
    return manager;
}

// Shift model descriptions in the process-wide store for one scope.
class shift_models_installed {
public:
    // Keeps the loader it replaces, then clears and reloads the cache so that entries from the
    // earlier loader do not remain. The loader holds its own copy of the list and can run again
    // later.
    explicit shift_models_installed(Hvl::geo2::predefined::shift_model_list models)
    {
        auto* cache = Hvl::geo2::predefined::shift_wkt_cache_instance();
        previous_ = cache->set_loader([models] { return models; });
        cache->clear();
        cache->ensure_loaded();
    }
    // Puts the earlier loader back and drops the models of this scope without loading anew. Nested
    // installations must end in reverse order, or an inner loader would be put back.
    ~shift_models_installed()
    {
        auto* cache = Hvl::geo2::predefined::shift_wkt_cache_instance();
        cache->set_loader(previous_);
        cache->clear();
    }
    // A copy would restore the loader a second time.
    shift_models_installed(const shift_models_installed&) = delete;
    shift_models_installed& operator=(const shift_models_installed&) = delete;

private:
    Hvl::geo2::predefined::shift_cache::loader_type previous_;
};

// Makes a model with a numeric identifier and a name derived from it: id 7 is called "model 7".
inline Hvl::geo2::predefined::shift_model_ptr shift_model(int32_t id, const std::string& file, int32_t method_code,
                                                          int32_t transform_code = 0)
{
    auto m = std::make_shared<Hvl::geo2::wkt::shift_model_info>();
    m->id = Hvl::geo2::predefined::model_identifier(id);
    m->id_is_number = true;
    m->model_file = file;
    m->method_code = method_code;
    m->transform_code = transform_code;
    m->name = "model " + std::to_string(id);
    return m;
}

} // namespace hdbtest
