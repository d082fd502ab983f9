#include "geo2/grids/loader.h"

#include "geo2/objects/settings_source.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Hvl::geo2 {

namespace {

// Written by every default construction of a loader; the last reading wins.
std::atomic<bool> quiet_fail_flag{true};

} // namespace

bool is_model_file(const std::string& path)
{
    // A name that no configured folder holds stays relative: it is not
    // looked for in the working directory.
    std::error_code error;
    return !path.empty() && std::filesystem::path(path).is_absolute() &&
           std::filesystem::is_regular_file(path, error);
}

loader::loader()
{
    quiet_fail_flag.store(current_settings()->get_int("loader_quiet_fail", 1) != 0);
}

loader::loader(const loader& other) : file_name_(other.file_name_), byte_order_(other.byte_order_) {}

loader& loader::operator=(const loader& other)
{
    if (this != &other) {
        clear();
        set_file_name(other.file_name_);
        loaded_ = other.loaded_;
        file_found_ = other.file_found_;
        byte_order_ = other.byte_order_;
    }
    return *this;
}

void loader::clear()
{
    file_name_.clear();
    loaded_ = false;
    file_found_ = true;
    byte_order_ = byte_order_little;
}

bool loader::quiet_fail()
{
    return quiet_fail_flag.load();
}

void loader::report_missing_file(const std::string& name)
{
    if (!quiet_fail())
        throw file_not_found(name);
}

std::string loader::resolve_file(const std::string& name)
{
    const auto settings = current_settings();
    std::string path = settings->find_file_in_any_directory(name) + name;
    // The folders match a name ignoring case (the dataset's CHENyx06_ETRS.gsb
    // is proj-data's CHENYX06_etrs.gsb): the path to open is the file's own.
    if (!is_model_file(path))
        for (const int32_t kind : {data_directory::geoid, data_directory::shift, data_directory::nadcon,
                                   data_directory::setup})
            if (std::string found = settings->find_file_path(name, kind); is_model_file(found)) {
                path = std::move(found);
                break;
            }
    file_found_ = is_model_file(path);
    if (!file_found_)
        report_missing_file(path);
    return path;
}

void loader::set_file_name(const std::string& name)
{
    std::string path = resolve_file(name);
    if (path != file_name_)
        file_name_ = std::move(path);
}

bool read_file_head(const std::string& path, std::vector<uint8_t>& bytes, std::size_t n)
{
    if (!is_model_file(path))
        throw Hvl::file_open_error(path);
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw Hvl::file_open_error(path);
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    const std::size_t size = end > 0 ? static_cast<std::size_t>(end) : 0U;
    in.seekg(0, std::ios::beg);
    const std::size_t count = size < n ? size : n;
    bytes.resize(count);
    if (count > 0)
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    if (in.fail())
        throw Hvl::file_read_error(path);
    return size >= n;
}

} // namespace Hvl::geo2
