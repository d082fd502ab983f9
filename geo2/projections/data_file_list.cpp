#include "geo2/projections/data_file_list.h"

#include "geo2/objects/settings_source.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Hvl::geo2 {

namespace {

namespace fs = std::filesystem;

uint32_t file_state(const std::string& path)
{
    // A name found in no data folder stays relative and is not looked for
    // in the working directory.
    if (path.empty() || !fs::path(path).is_absolute())
        return data_file_state::not_found;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return data_file_state::not_found;
    // Any other failing status (a folder on the way that cannot be searched)
    // means the path may well be there but cannot be read.
    if (ec || status.type() != fs::file_type::regular)
        return data_file_state::file_error;
    std::ifstream in(path, std::ios::binary);
    return in.is_open() ? data_file_state::found : data_file_state::file_error;
}

bool in_error(const data_file_entry& e)
{
    return e.state == data_file_state::not_found || e.state == data_file_state::file_error;
}

} // namespace

data_file_entry::data_file_entry(const std::string& file_name, uint32_t kind_of_file)
    : name(current_settings()->find_file_in_any_directory(file_name) + file_name),
      time(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
               .count()),
      state(file_state(name)), kind(kind_of_file)
{
}

void data_file_list::update_entry(const std::string& file_name, uint32_t kind)
{
    upsert(data_file_entry(file_name, kind));
}

void data_file_list::upsert(const data_file_entry& entry)
{
    const auto same = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const data_file_entry& e) { return e.name == entry.name; });
    if (same != entries_.end())
        *same = entry;
    else
        entries_.push_back(entry);
}

bool data_file_list::find_by_name(const std::string& name, data_file_entry& entry, std::size_t& index) const
{
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (entries_[k].name == name) {
            entry = entries_[k];
            index = k;
            return true;
        }
    }
    return false;
}

bool data_file_list::find_by_kind(uint32_t kind, data_file_entry& entry, std::size_t& index) const
{
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (entries_[k].kind == kind) {
            entry = entries_[k];
            index = k;
            return true;
        }
    }
    return false;
}

std::string data_file_list::name_of_kind(uint32_t kind) const
{
    data_file_entry entry;
    std::size_t index = 0;
    return find_by_kind(kind, entry, index) ? entry.name : std::string();
}

uint32_t data_file_list::error_count() const
{
    return static_cast<uint32_t>(std::count_if(entries_.begin(), entries_.end(), in_error));
}

bool data_file_list::has_error_in_kinds_1_or_2() const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const data_file_entry& e) { return in_error(e) && (e.kind == 1 || e.kind == 2); });
}

uint32_t data_file_list::has_error_in_kind_3() const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const data_file_entry& e) { return in_error(e) && e.kind == 3; })
               ? 1U
               : 0U;
}

std::string data_file_list::error_text() const
{
    std::string text;
    for (const auto& e : entries_) {
        if (e.state == data_file_state::not_found)
            text += e.name + " not found. ";
        else if (e.state == data_file_state::file_error)
            text += e.name + " file error. ";
    }
    return text;
}

} // namespace Hvl::geo2
