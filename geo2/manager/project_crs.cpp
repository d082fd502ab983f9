/*
 * Finds the WKT text of a project's coordinate reference system in its definitions database and
 * registers it with the process-wide transform manager. The file's header records are first
 * gathered by type, and a stored text is put together from the chunks of a binary object. When
 * that gives nothing with a "[", the file is read a second time by the full parser and the
 * resulting set-up is written out as WKT. A static object near the end hands add_project_crs to
 * the project settings during static initialisation.
 */
#include "geo2/manager/project_crs.h"

#include "foundation/archive.h"
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/wkt/object_writer.h"
#include "infrastructure/project_crs_service.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

namespace Hvl::geo2::db {

namespace {

const std::vector<std::vector<uint8_t>>* records_of_type(const header_records& records, int32_t type)
{
    const auto found = records.find(type);
    return found == records.end() ? nullptr : &found->second;
}

} // namespace

bool read_header_records(const std::filesystem::path& file, header_records& out)
{
    std::ifstream stream(file, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        return false;
    read_stream reader(stream);
    const auto [start, block_size] = find_header_block(reader);
    if (start == 0)
        return false;

    // The block ends at its size or at the end of the file, whichever comes
    // first; a record either end cuts is not taken.
    std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(block_size, reader.remaining())));
    reader.read(block.data(), block.size());
    record_index index;
    index_header_records(block, index);
    // The caller's map is replaced only from here on, so a false return leaves it as it was. The
    // bytes are copied because block ends with this call.
    out.clear();
    for (const auto& [type, records] : index)
        for (const header_record& r : records)
            out[type].emplace_back(r.data, r.data + r.size);
    return true;
}

template <class T>
bool get_record(const header_records& records, int32_t type, unsigned index, T& out)
{
    const auto* list = records_of_type(records, type);
    if (!list || index >= list->size())
        return false;
    // A shorter record is accepted and its missing tail reads as zero: 8 bytes taken as a
    // blob_header fill object_id and chunk_count and leave byte_count 0. The size test keeps the
    // copy inside out, and T must be a plain type that can be filled byte by byte.
    const std::vector<uint8_t>& data = (*list)[index];
    if (data.empty() || data.size() > sizeof(T))
        return false;
    std::memset(&out, 0, sizeof out);
    std::memcpy(&out, data.data(), data.size());
    return true;
}

template <class T>
std::vector<T> get_records(const header_records& records, int32_t type)
{
    std::vector<T> result;
    if (const auto* list = records_of_type(records, type))
        for (unsigned i = 0; i < list->size(); ++i) {
            T value;
            if (get_record(records, type, i, value))
                result.push_back(value);
        }
    return result;
}

// The template bodies are in this file, and the header declares these instances extern. Another T
// needs its own instance here, or its users do not link.
template bool get_record(const header_records&, int32_t, unsigned, uint32_t&);
template bool get_record(const header_records&, int32_t, unsigned, blob_header&);
template bool get_record(const header_records&, int32_t, unsigned, blob_chunk&);
template std::vector<uint32_t> get_records(const header_records&, int32_t);
template std::vector<blob_header> get_records(const header_records&, int32_t);
template std::vector<blob_chunk> get_records(const header_records&, int32_t);

std::string stored_crs_wkt(const header_records& records)
{
    uint32_t object_id = 0;
    if (!get_record(records, record_type::wkt_object, 0, object_id))
        return std::string();
    const auto* headers = records_of_type(records, record_type::blob_header);
    const auto* chunks = records_of_type(records, record_type::blob_chunk);
    if (!headers || headers->empty() || !chunks || chunks->empty())
        return std::string();

    std::vector<uint8_t> bytes;
    for (unsigned h = 0; h < headers->size(); ++h) {
        blob_header header;
        if (!get_record(records, record_type::blob_header, h, header))
            return std::string();
        if (header.object_id != object_id)
            continue;
        // Chunks are looked up by index, so their order in the file is free: with chunk_count 3
        // and chunks stored as 2, 0, 1 the bytes still come out as 0, 1, 2. The first chunk with a
        // matching index wins and a later duplicate is not looked at.
        for (uint32_t j = 0; j < header.chunk_count; ++j) {
            bool found = false;
            for (unsigned c = 0; c < chunks->size() && !found; ++c) {
                // The chunk record is the largest type read: a copy per look.
                auto chunk = std::make_unique<blob_chunk>();
                if (!get_record(records, record_type::blob_chunk, c, *chunk))
                    return std::string();
                if (chunk->object_id != object_id || chunk->chunk_index != j)
                    continue;
                // A count beyond the chunk's data area is a broken object.
                if (chunk->byte_count > blob_chunk_capacity)
                    return std::string();
                bytes.insert(bytes.end(), chunk->data, chunk->data + chunk->byte_count);
                found = true;
            }
            if (!found)
                return std::string();
        }
    }

    try {
        Hvl::ByteVectorArchive archive(static_cast<const Hvl::ByteVector&>(bytes));
        std::string content_type;
        archive >> content_type;
        if (content_type != wkt_content_type)
            return std::string();
        uint32_t payload_size = 0;
        archive >> payload_size;
        if (payload_size == 0)
            return std::string();
        std::string text;
        archive >> text; // its uint32 length, then the bytes
        return text;
    } catch (const Hvl::IArchiveException& e) {
        // The message goes back in place of a text; project_crs_text finds no "[" in it and turns
        // to the parser.
        return e.message();
    }
}

std::string project_crs_wkt(const std::filesystem::path& file)
{
    coordinate_manager manager;
    try {
        hdb_parser parser(file, false);
        manager = std::move(parser.manager);
    } catch (...) {
        return std::string();
    }
    manager.initialize();
    wkt::object_writer writer(1);
    return writer.coordinate_manager_to_text(manager, false);
}

std::string project_crs_text(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(std::filesystem::status(file)))
        return std::string();
    std::string text;
    try {
        header_records records;
        // The result needs no test: on false the map stays empty, stored_crs_wkt then gives an
        // empty text, and the search for "[" below leads to the fallback.
        read_header_records(file, records);
        text = stored_crs_wkt(records);
    } catch (...) {
        text.clear();
    }
    if (text.find('[') == std::string::npos)
        text = project_crs_wkt(file);
    return text;
}

std::string add_project_crs(const std::filesystem::path& file, bool flags)
{
    const std::string text = project_crs_text(file);
    if (text.empty())
        return std::string();
    return TransformManager::Instance().AddCrsFromWkt(text, static_cast<uint8_t>(flags));
}

namespace {

struct project_crs_installer {
    project_crs_installer() { set_project_crs_registration(&add_project_crs); }
};
// Exists for its constructor's effect alone: the settings reach add_project_crs through the stored
// function pointer and need not name this library.
const project_crs_installer installer;

} // namespace

} // namespace Hvl::geo2::db

// Named in the library's link options, so that the linker keeps this file
// (and the project settings' registration) in every program that links the
// library.
extern "C" const int hvl_geo2_manager_project_crs_anchor = 1;
