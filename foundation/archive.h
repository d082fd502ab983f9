// The serialisation interface of the model objects, the typed binary archive
// they write to and read from, the archive over a byte vector, and the
// encodings of strings and element counts that give the same bytes on every
// archive.
//
// Every multi-byte value is stored least significant byte first, floating
// point values as their IEEE 754 bit patterns; the stream carries no tags,
// padding or names, so a reader must know what comes next.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Hvl {

class IArchive;

using ByteVector = std::vector<uint8_t>;

// An object that writes itself to an archive and reads itself back. The
// layout convention: a signed 32-bit layout version first, the fields after
// it; an unknown version raises code 7 with the object's name.
class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void serialize_to(IArchive& archive) const = 0;
    virtual void serialize_from(IArchive& archive) = 0;
};

// Thrown by IArchive::raise_error. Code 7 is the one the system uses, for a
// read past the end of the data and for an unknown layout version.
class IArchiveException : public std::exception {
public:
    IArchiveException(int32_t code, const std::string& text);
    int32_t code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    int32_t code_;
    std::string message_;
};

// The typed stream. Archives are never deleted through this interface, hence
// the protected, non-virtual destructor.
class IArchive {
public:
    virtual IArchive& operator<<(const std::string& value) = 0;
    virtual IArchive& operator<<(bool value) = 0;
    virtual IArchive& operator<<(double value) = 0;
    virtual IArchive& operator<<(float value) = 0;
    virtual IArchive& operator<<(int64_t value) = 0;
    virtual IArchive& operator<<(uint64_t value) = 0;
    virtual IArchive& operator<<(int32_t value) = 0;
    virtual IArchive& operator<<(uint32_t value) = 0;
    virtual IArchive& operator<<(int16_t value) = 0;
    virtual IArchive& operator<<(uint16_t value) = 0;
    virtual IArchive& operator<<(int8_t value) = 0;
    virtual IArchive& operator<<(uint8_t value) = 0;
    virtual void write(const void* data, uint32_t n) = 0;

    virtual IArchive& operator>>(std::string& value) = 0;
    virtual IArchive& operator>>(bool& value) = 0;
    virtual IArchive& operator>>(double& value) = 0;
    virtual IArchive& operator>>(float& value) = 0;
    virtual IArchive& operator>>(int64_t& value) = 0;
    virtual IArchive& operator>>(uint64_t& value) = 0;
    virtual IArchive& operator>>(int32_t& value) = 0;
    virtual IArchive& operator>>(uint32_t& value) = 0;
    virtual IArchive& operator>>(int16_t& value) = 0;
    virtual IArchive& operator>>(uint16_t& value) = 0;
    virtual IArchive& operator>>(int8_t& value) = 0;
    virtual IArchive& operator>>(uint8_t& value) = 0;
    virtual void read(void* data, int32_t n) = 0;

    // Throws IArchiveException; one implementation for every archive.
    [[noreturn]] virtual void raise_error(int32_t code, const std::string& text) final;

    // A string literal would otherwise pick the bool overload.
    IArchive& operator<<(const char* value) = delete;

protected:
    IArchive() = default;
    IArchive(const IArchive&) = default;
    IArchive& operator=(const IArchive&) = default;
    ~IArchive() = default;
};

// The archive over a byte vector owned by the caller, which keeps it alive
// while the archive is in use. Writes append at the end of the vector; reads
// take bytes from the read position on. An archive over a const vector is for
// reading only.
class ByteVectorArchive final : public IArchive {
public:
    explicit ByteVectorArchive(ByteVector& block);
    explicit ByteVectorArchive(const ByteVector& block);

    IArchive& operator<<(const std::string& value) override;
    IArchive& operator<<(bool value) override;
    IArchive& operator<<(double value) override;
    IArchive& operator<<(float value) override;
    IArchive& operator<<(int64_t value) override;
    IArchive& operator<<(uint64_t value) override;
    IArchive& operator<<(int32_t value) override;
    IArchive& operator<<(uint32_t value) override;
    IArchive& operator<<(int16_t value) override;
    IArchive& operator<<(uint16_t value) override;
    IArchive& operator<<(int8_t value) override;
    IArchive& operator<<(uint8_t value) override;
    void write(const void* data, uint32_t n) override;

    IArchive& operator>>(std::string& value) override;
    IArchive& operator>>(bool& value) override;
    IArchive& operator>>(double& value) override;
    IArchive& operator>>(float& value) override;
    IArchive& operator>>(int64_t& value) override;
    IArchive& operator>>(uint64_t& value) override;
    IArchive& operator>>(int32_t& value) override;
    IArchive& operator>>(uint32_t& value) override;
    IArchive& operator>>(int16_t& value) override;
    IArchive& operator>>(uint16_t& value) override;
    IArchive& operator>>(int8_t& value) override;
    IArchive& operator>>(uint8_t& value) override;
    void read(void* data, int32_t n) override;

    using IArchive::operator<<;

    // Read position in the block, from 0.
    uint32_t position() const noexcept { return position_; }
    // Bytes left to read from the position, in 64 bits so that a huge length
    // from the stream cannot wrap the bounds test. Readers of counted records
    // use it to refuse a count the block cannot hold before reading any.
    uint64_t remaining() const noexcept;

private:
    template <typename T> IArchive& put(T value);
    template <typename T> IArchive& get(T& value);
    ByteVector& writable();

    ByteVector* block_;
    const ByteVector* read_block_;
    uint32_t position_ = 0;
};

// Length prefix of a text: below 255 one byte; else FF and 16 bits below
// 65534; else FF, FFFF and 32 bits.
void write_string_length(IArchive& archive, uint32_t n);
uint32_t read_string_length(IArchive& archive);
// Length prefix and the bytes.
void write_string(IArchive& archive, const std::string& text);
// Reads a prefixed text; the text keeps the bytes up to the first zero byte,
// the rest are consumed.
void read_string(IArchive& archive, std::string& text);
// Exactly n bytes behind the prefix: the text cut or filled with zero bytes.
// Nothing at all for n = 0.
void write_fixed_string(IArchive& archive, const std::string& text, uint32_t n);
// Element count: below 65535 16 bits; else FFFF and 32 bits.
void write_count(IArchive& archive, uint32_t n);
uint32_t read_count(IArchive& archive);

// Empties the vector, reserves room and writes the object into it.
bool save_to_bytes(ByteVector& bytes, const ISerializable& object, uint32_t reserve);
// Reads the object from the vector; an empty vector leaves it untouched.
// IArchiveException passes through.
bool load_from_bytes(ISerializable& object, const ByteVector& bytes);

// Byte-vector helpers. The find helpers return -1 when nothing is found.
ByteVector make_byte_vector(const void* data, uint32_t n);
void append_bytes(ByteVector& vector, const void* data, uint32_t n);
// The range [offset, offset + n) must lie inside the source; a range outside
// it throws std::out_of_range rather than reading past the source.
void append_byte_range(ByteVector& vector, const ByteVector& source, uint32_t offset, uint32_t n);
uint8_t* byte_vector_data(ByteVector& vector);
const uint8_t* byte_vector_data(const ByteVector& vector);
uint32_t truncate_bytes(ByteVector& vector, uint32_t position);
uint32_t erase_bytes(ByteVector& vector, uint32_t position, uint32_t n);
bool bytes_equal(const ByteVector& vector, const ByteVector& other);
int64_t find_byte(const ByteVector& vector, uint8_t byte, uint32_t start);
int64_t find_first_of_bytes(const ByteVector& vector, const ByteVector& set, uint32_t start);

} // namespace Hvl
