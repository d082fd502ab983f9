// Reading zmt streams into the CAD model: whole drawing files (a bare zmt
// stream or one inside a tagged-record container), byte ranges of a stream,
// and single objects. The group constructors that read a file or a stream
// range (cad/primitives.h) are defined with this reader.
#pragma once

#include "cad/zmt_container.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

namespace Hvl
{

namespace cad
{
class primitive;
class group;
} // namespace cad

// Reading past the end of a checked buffer.
struct end_of_buffer_read_error : std::runtime_error {
    end_of_buffer_read_error() : std::runtime_error("read_checked_buffer: read past end of buffer") {}

  protected:
    explicit end_of_buffer_read_error(const char* message) : std::runtime_error(message) {}
};

// An array whose count reaches past the end of the input.
struct array_read_error : end_of_buffer_read_error {
    array_read_error() : end_of_buffer_read_error("binary_read: array extends past the end of the input") {}
};

// A cursor over bytes in memory that refuses every read past their end.
class read_checked_buffer
{
  public:
    read_checked_buffer(const void* data, size_t size)
        : position_(static_cast<const unsigned char*>(data)), end_(position_ + size)
    {
    }

    // Copies size bytes out and advances; end_of_buffer_read_error when fewer
    // are left.
    void read(void* target, size_t size);
    // A little-endian number.
    template <typename T> T read()
    {
        T value;
        read(&value, sizeof value);
        return value;
    }
    size_t remaining() const { return size_t(end_ - position_); }

  private:
    const unsigned char* position_;
    const unsigned char* end_;
};

// Reads min(file length, max_length) bytes of the file into text. Raises
// file_open_error when the file cannot be opened and file_read_error when
// reading fails. Returns whether the file is at least max_length long.
bool read_file_to_string(const std::string& path, std::string& text, uint64_t max_length);

namespace zmt
{

// Files below this size are read whole and parsed from memory.
inline constexpr uint64_t in_memory_limit = 52428800;
// Groups nest at most this deep; a deeper file is refused with
// structure_error instead of exhausting the stack.
inline constexpr int max_group_depth = 64;

// Reads the drawing of a zmt file (path in UTF-16) into root: the root gets
// the attributes and children of the stream's top-level groups, then
// repeated ids are renumbered. What was read before an error stays in root.
// A container whose first records are not a zmt object and its data record
// reads nothing and raises nothing.
void read_zmt_file(const std::u16string& path, cad::group& root);

// Reads every top-level 'grup' with children of the range into root, then
// renumbers repeated ids.
void read_top(file_iterator it, cad::group& root);

// Reads a whole stream and returns the last top-level object, or none.
// Ids are not renumbered.
std::unique_ptr<cad::primitive> read_primitive(std::istream& stream);

// Gives every object whose id was already seen (in visit order, a group
// before its children) the next id after the drawing's highest, stores the
// next free id in the root's int attribute 1500, and returns the number of
// objects renumbered.
uint32_t renumber_duplicate_ids(cad::group& root);

} // namespace zmt
} // namespace Hvl
