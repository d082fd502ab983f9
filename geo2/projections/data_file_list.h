// The data files a set of coordinate definitions depends on (the model
// and grid files they name), each with the path it was found at, when it
// was looked at, whether it is there and the caller's kind, so that the
// coordinate manager can ask whether any is missing and report them all in
// one message.
//
// A file counts as found only when it is a regular file that opens for
// reading; a path that exists but is not one (a folder, a device, a file
// without read permission) is a file error, anything else not found. Only
// regular files are opened, so a named pipe never blocks the look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Hvl::geo2 {

// Entry states.
namespace data_file_state {
inline constexpr uint32_t none = 0;
inline constexpr uint32_t found = 1;
inline constexpr uint32_t not_found = 2;
inline constexpr uint32_t file_error = 3;
} // namespace data_file_state

struct data_file_entry {
    data_file_entry() = default;
    // Looks the file up: the path is the data directory that holds it
    // followed by the name (the name alone when no directory does), the
    // time now, the state from the file at that path.
    data_file_entry(const std::string& file_name, uint32_t kind);

    std::string name;
    // Seconds since 1970-01-01 UTC.
    int64_t time = 0;
    uint32_t state = data_file_state::none;
    uint32_t kind = 0;
};

class data_file_list {
public:
    // Records the file, replacing the entry of the same path or appending.
    void update_entry(const std::string& file_name, uint32_t kind);
    // Replaces the entry whose name equals the entry's, else appends it.
    void upsert(const data_file_entry& entry);
    void clear() { entries_.clear(); }

    // The first entry of exactly that name (byte for byte).
    bool find_by_name(const std::string& name, data_file_entry& entry, std::size_t& index) const;
    // The first entry of that kind.
    bool find_by_kind(uint32_t kind, data_file_entry& entry, std::size_t& index) const;
    // Empty when no entry has the kind.
    std::string name_of_kind(uint32_t kind) const;

    // Entries not found or in error.
    uint32_t error_count() const;
    bool has_error_in_kinds_1_or_2() const;
    // 1 or 0.
    uint32_t has_error_in_kind_3() const;
    // "<name> not found. " or "<name> file error. " per entry in error, in
    // list order; empty without errors.
    std::string error_text() const;

    const std::vector<data_file_entry>& entries() const { return entries_; }

private:
    std::vector<data_file_entry> entries_;
};

} // namespace Hvl::geo2
