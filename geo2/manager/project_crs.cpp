#include "geo2/manager/project_crs.h"

#include "foundation/archive.h"
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/wkt/object_writer.h"
#include "infrastructure/project_crs_service.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace Hvl::geo2::db {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool read_exact(std::FILE* f, void* target, size_t n) { return std::fread(target, 1, n, f) == n; }

bool read_u32(std::FILE* f, uint32_t& value)
{
    uint8_t b[4];
    if (!read_exact(f, b, sizeof b))
        return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool seek_forward(std::FILE* f, uint64_t n)
{
    // In steps a long can hold.
    while (n > 0) {
        const uint64_t step = std::min<uint64_t>(n, 0x40000000);
        if (std::fseek(f, static_cast<long>(step), SEEK_CUR) != 0)
            return false;
        n -= step;
    }
    return true;
}

const std::vector<std::vector<uint8_t>>* records_of_type(const header_records& records, int32_t type)
{
    const auto found = records.find(type);
    return found == records.end() ? nullptr : &found->second;
}

} // namespace

bool read_header_records(const std::filesystem::path& file, header_records& out)
{
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(file.c_str(), "rb"));
    if (!f)
        return false;
    uint64_t file_size = 0;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        const long end = std::ftell(f.get());
        file_size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::rewind(f.get());

    uint32_t count = 0;
    if (!read_u32(f.get(), count))
        return false;
    uint64_t start = 0;
    uint32_t block_size = 0;
    bool found = false;
    for (uint32_t i = 0; i < count && !found; ++i) {
        uint32_t type = 0, size = 0;
        if (!read_u32(f.get(), type) || !read_u32(f.get(), size))
            return false;
        if (type == header_block_type) {
            found = true;
            start = static_cast<uint64_t>(std::ftell(f.get()));
            block_size = size;
        } else if (!seek_forward(f.get(), size)) {
            return false;
        }
    }
    if (!found)
        return false;

    out.clear();
    // The block ends at its size or at the end of the file, whichever comes
    // first; a record either end cuts is not taken.
    const uint64_t end = std::min<uint64_t>(start + block_size, file_size);
    uint64_t at = start;
    while (end - at >= 9) {
        uint32_t data_size = 0, type = 0;
        uint8_t flag = 0;
        if (!read_u32(f.get(), data_size) || !read_exact(f.get(), &flag, 1) || !read_u32(f.get(), type))
            break;
        if (uint64_t(data_size) + 4 > end - at - 9)
            break;
        if (type == 0) {
            if (!seek_forward(f.get(), uint64_t(data_size) + 4))
                break;
        } else {
            std::vector<uint8_t> data(data_size);
            uint32_t link = 0;
            if (!read_exact(f.get(), data.data(), data.size()) || !read_u32(f.get(), link))
                break;
            out[static_cast<int32_t>(type)].push_back(std::move(data));
        }
        at += 9 + uint64_t(data_size) + 4;
    }
    return true;
}

template <class T>
bool get_record(const header_records& records, int32_t type, unsigned index, T& out)
{
    const auto* list = records_of_type(records, type);
    if (!list || index >= list->size())
        return false;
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
const project_crs_installer installer;

} // namespace

} // namespace Hvl::geo2::db

// Named in the library's link options, so that the linker keeps this file
// (and the project settings' registration) in every program that links the
// library.
extern "C" const int hvl_geo2_manager_project_crs_anchor = 1;
