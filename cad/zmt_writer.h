// Writing a drawing as a zmt stream: the 8-byte signature, then the written
// object's own chunk (for a drawing the root 'grup', which nests every other
// chunk). Three targets give the same bytes: a file named by a path, a
// stream the caller opened, and a string.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>

namespace Hvl
{

namespace cad
{
class primitive;
}

static_assert(std::endian::native == std::endian::little, "zmt numbers are written in the machine's order");

// Writes at a position in a container of bytes without any check.
template <class Container> class write_unchecked_buffer
{
  public:
    explicit write_unchecked_buffer(Container& container)
        : container_(&container), position_(container.empty() ? nullptr : byte_data())
    {
    }
    virtual ~write_unchecked_buffer() = default;

    void write(const void* bytes, size_t size)
    {
        if (size == 0)
            return;
        std::memcpy(position_, bytes, size);
        position_ += size;
    }

    Container& container() const { return *container_; }

  protected:
    unsigned char* byte_data() { return reinterpret_cast<unsigned char*>(container_->data()); }

    Container* container_;
    unsigned char* position_;
};

// Grows the container before a write that would not fit: to the write's
// offset plus the larger of the increment and the write's size. With the
// increment 0 the container always holds exactly the bytes written.
template <class Container> class write_elastic_buffer : public write_unchecked_buffer<Container>
{
  public:
    explicit write_elastic_buffer(Container& container, size_t increment = 0)
        : write_unchecked_buffer<Container>(container), increment_(increment)
    {
    }

    void write(const void* bytes, size_t size)
    {
        Container& c = *this->container_;
        const size_t offset = c.empty() ? 0 : size_t(this->position_ - this->byte_data());
        const size_t room = c.empty() ? 0 : c.size() - offset;
        if (room < size) {
            c.resize(offset + (increment_ > size ? increment_ : size));
            this->position_ = this->byte_data() + offset;
        }
        write_unchecked_buffer<Container>::write(bytes, size);
    }

  private:
    size_t increment_;
};

// Writes through std::ostream::write of the target stream.
template <class Stream> class write_stream
{
  public:
    explicit write_stream(Stream& stream) : stream_(&stream) {}

    void write(const void* bytes, size_t size)
    {
        stream_->write(static_cast<const char*>(bytes), std::streamsize(size));
    }

    Stream& stream() const { return *stream_; }

  private:
    Stream* stream_;
};

// The typed little-endian writer over a target.
template <class Target, template <class> class Policy> class binary_write : public Policy<Target>
{
  public:
    using Policy<Target>::Policy;
    using Policy<Target>::write;

    template <typename T> void write_value(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        this->write(&value, sizeof value);
    }
};

namespace zmt
{

// Writes the drawing to the file at path (UTF-16). The whole stream goes to
// a new file beside the target first; every write, the flush and the close
// are checked, and only then does the new file replace the old one, keeping
// the old file's permissions. On any failure the new file is removed, the
// old file stays as it was and the error passes on: file_open_error
// ("cannot open " + path) when the new file cannot be created, else
// std::ios_base::failure.
void write_zmt_file(const std::u16string& path, const cad::primitive& root);

// Writes the drawing to a stream the caller opened. Refuses a stream that is
// already failed with std::runtime_error "cannot open stream for writing";
// later failures show in the stream's state.
void write_zmt_stream(std::ostream& stream, const cad::primitive& root);

// The drawing's bytes.
std::string write_zmt_string(const cad::primitive& root);

} // namespace zmt
} // namespace Hvl
