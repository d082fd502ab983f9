#include "cad/zmt_container.h"

#include "infrastructure/FileHelpers.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Hvl
{

namespace
{

// Header lines are read as by a 127-byte line buffer: at most 126 bytes, the
// line feed included when it comes within them.
constexpr size_t max_line_chars = 126;
constexpr int max_scanned_records = 1000;
constexpr uint64_t version_three_size = 2042626049;

bool begins_with_marker(const std::string& line)
{
    return line.size() >= 2 && line[0] == '%' && line[1] == '%';
}

template <typename T> T load_number(const unsigned char* bytes, bool little_endian)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    // The machine is little-endian; the header says which order its numbers
    // are in.
    if (!little_endian)
        SwapItemBytes(&value, sizeof value, 1);
    return value;
}

} // namespace

tdr_file::tdr_file(bool check_only) : check_only_(check_only)
{
    header_lines_.reserve(10);
}

tdr_file::~tdr_file()
{
    close();
}

int tdr_file::open(const std::string& path, const std::string& mode)
{
    close();
    path_ = path;
    if (path.empty())
        return -1;

    const bool has_plus = mode.find('+') != std::string::npos;
    const bool has_r = mode.find_first_of("rR") != std::string::npos;
    const bool has_w = mode.find_first_of("wW") != std::string::npos;
    const bool has_a = mode.find_first_of("aA") != std::string::npos;

    std::ios::openmode flags = std::ios::binary;
    if (has_r && !has_plus)
        flags |= std::ios::in;
    else if (has_w && !has_plus)
        flags |= std::ios::out | std::ios::trunc;
    else if (has_r && has_plus)
        flags |= std::ios::in | std::ios::out;
    else if (has_w && has_plus)
        flags |= std::ios::in | std::ios::out | std::ios::trunc;
    else if (has_a)
        flags |= std::ios::out | std::ios::app;
    else
        return -1;

    if ((flags & std::ios::in) && !(flags & std::ios::trunc)) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error)
            return -1;
        if (size > max_file_size)
            return -2;
    }

    stream_.clear();
    stream_.open(path, flags);
    if (!stream_.is_open())
        return -1;
    open_flags_ = flags;
    open_state_ = (flags & std::ios::out) ? state_write : state_read;
    return 0;
}

bool tdr_file::read_line(std::string& line)
{
    line.clear();
    std::streambuf* buffer = stream_.rdbuf();
    while (line.size() < max_line_chars) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            stream_.setstate(std::ios::eofbit);
            break;
        }
        line.push_back(char(c));
        if (c == '\n')
            break;
    }
    return !line.empty();
}

int tdr_file::read_header(bool no_scan, bool restore)
{
    if (open_state_ == state_closed)
        return status_ = header_no_marker_line;
    stream_.clear();
    const auto remembered = stream_.tellg();
    stream_.seekg(0);
    status_ = header_good;
    header_lines_.clear();

    std::string line;
    if (!read_line(line) || !begins_with_marker(line)) {
        status_ = header_no_marker_line;
        if (check_only_) {
            stream_.clear();
            stream_.seekg(remembered);
            return status_;
        }
    } else {
        char format[10] = {}, version[10] = {}, mode[10] = {};
        const int fields = std::sscanf(line.c_str(), "%%%%%9s %9s %9s", format, version, mode);
        if (fields >= 1)
            format_ = format;
        if (fields >= 2)
            version_ = version;
        if (fields >= 3)
            mode_word_ = mode;
        binary_ = mode_word_ != "ASCII";
        if (version_.empty() || version_[0] != '2')
            status_ = header_bad_version;
    }

    while (read_line(line)) {
        if (begins_with_marker(line))
            break;
        if (header_lines_.size() == header_lines_.capacity())
            header_lines_.reserve(header_lines_.size() + 10);
        header_lines_.push_back(line);
    }
    stream_.clear();
    first_record_ = uint64_t(stream_.tellg());

    if (!no_scan) {
        bool found_end = false;
        for (int i = 0; i < max_scanned_records; ++i) {
            uint64_t length = 0;
            read_record_header(length);
            if (stream_.fail())
                break;
            if (is_end_marker()) {
                found_end = true;
                break;
            }
            skip_record();
            if (stream_.fail())
                break;
        }
        stream_.clear();
        stream_.seekg(std::streamoff(first_record_));
        if (!found_end)
            status_ = header_no_end_record;
    }

    if (restore) {
        stream_.clear();
        stream_.seekg(remembered);
    }
    return status_;
}

bool tdr_file::is_end_marker() const
{
    switch (kind_) {
    case kind_eof:
        return true;
    case kind_mwbeam:
    case kind_interpretation:
        return payload_length_ == 0;
    case kind_dynamic_points:
        return payload_length_ == 77;
    default:
        return false;
    }
}

uint32_t tdr_file::read_record_header(uint64_t& length)
{
    length = payload_length_;
    if (!binary_ || open_state_ == state_closed)
        return kind_;

    unsigned char bytes[record_header_size];
    const auto start = stream_.tellg();
    stream_.read(reinterpret_cast<char*>(bytes), record_header_size);
    if (stream_.gcount() != std::streamsize(record_header_size)) {
        // A short header changes nothing of the current record.
        stream_.setstate(std::ios::failbit);
        return kind_;
    }

    const bool extended = bytes[10] != 0;
    const bool little = extended && bytes[12] != 0;
    kind_ = load_number<uint32_t>(bytes, little);
    size32_ = load_number<int32_t>(bytes + 4, little);
    value8_ = load_number<uint16_t>(bytes + 8, little);
    marker10_ = bytes[10];
    value11_ = bytes[11];
    byte_order_ = little ? 1 : 0;
    if (extended) {
        value13_ = load_number<uint16_t>(bytes + 13, little);
        size64_ = load_number<int64_t>(bytes + 15, little);
        std::memcpy(kept_, bytes + 23, sizeof kept_);
    } else {
        // The classic form has no 64-bit size; none from an earlier record
        // may stand in for it.
        value13_ = 0;
        size64_ = 0;
        std::memcpy(kept_, bytes + 15, sizeof kept_);
    }
    payload_position_ = uint64_t(start) + record_header_size;

    int64_t size = size32_;
    if (size < 0 && extended)
        size = size64_;
    if (size < 0) {
        // A negative length is damage: the record cannot reach past the end
        // of the file, so it is taken to run to that end.
        const auto here = stream_.tellg();
        stream_.seekg(0, std::ios::end);
        const auto file_end = uint64_t(stream_.tellg());
        stream_.seekg(here);
        size = int64_t(file_end > payload_position_ ? file_end - payload_position_ : 0);
    }
    payload_length_ = uint64_t(size);
    length = payload_length_;
    record_name_ = record_name(kind_);
    return kind_;
}

void tdr_file::skip_record()
{
    stream_.seekg(std::streamoff(payload_position_ + payload_length_));
}

void tdr_file::write_header()
{
    char first[64];
    std::snprintf(first, sizeof first, "%%%% %s %s %s\n", format_.c_str(), version_.c_str(),
                  mode_word_.c_str());
    stream_.seekp(0);
    stream_ << first;
    for (const auto& line : header_lines_)
        stream_ << line;
    char end_line[8];
    std::snprintf(end_line, sizeof end_line, "%%%%%c\n", 12);
    stream_ << end_line;
}

void tdr_file::close()
{
    if (!stream_.is_open())
        return;
    if (open_state_ == state_write) {
        stream_.clear();
        stream_.flush();
        stream_.seekp(0, std::ios::end);
        const auto length = stream_.tellp();
        if (length >= 0 && uint64_t(length) >= version_three_size) {
            version_ = "3.0";
            write_header();
        }
    }
    stream_.close();
    open_state_ = state_closed;
}

std::string tdr_file::record_name(uint32_t kind)
{
    switch (kind) {
    case kind_zmt:
        return "SD_ZMT";
    case kind_zmt_data:
        return "SD_ZMT_DATA";
    case kind_eof:
        return "EOF";
    case kind_mwbeam:
        return "SD_MWBEAM";
    case kind_interpretation:
        return "SD_INTERPRETATION";
    case kind_dynamic_points:
        return "SD_DYNAMICPOINTS";
    default: {
        char text[40];
        std::snprintf(text, sizeof text, "UNKNOWN TAG ID: %d", int(kind));
        return text;
    }
    }
}

namespace zmt
{

namespace
{

uint32_t load_u32(const unsigned char* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t load_u16(const unsigned char* b)
{
    return uint16_t(b[0] | b[1] << 8);
}

} // namespace

file_iterator::file_iterator(std::istream& stream, uint64_t start, uint64_t size)
    : stream_(&stream), start_(start)
{
    unsigned char bytes[signature_size];
    stream.clear();
    stream.seekg(std::streamoff(start));
    stream.read(reinterpret_cast<char*>(bytes), signature_size);
    if (stream.gcount() != std::streamsize(signature_size) || (bytes[0] & 0x80) == 0 ||
        std::memcmp(bytes + 1, signature + 1, signature_size - 1) != 0 ||
        (size > 0 && size < signature_size)) {
        stream.clear();
        throw not_zmt_error();
    }
    version_ = bytes[0] & 0x7F;
    set_end(start, size);
    position_ = start + signature_size;
    stream.seekg(std::streamoff(position_));
}

file_iterator::file_iterator(std::istream& stream, uint64_t start, uint64_t size, no_signature_t)
    : stream_(&stream), start_(start)
{
    stream.clear();
    set_end(start, size);
    position_ = 0;
    stream.seekg(0);
}

void file_iterator::set_end(uint64_t start, uint64_t size)
{
    stream_->clear();
    const auto here = stream_->tellg();
    stream_->seekg(0, std::ios::end);
    const auto stream_end = stream_->tellg();
    stream_->clear();
    stream_->seekg(here);
    if (size > 0)
        end_ = start + size;
    else
        end_ = stream_end >= 0 ? uint64_t(stream_end) : 0;
    // A range that claims more than the stream holds ends with the stream, so
    // a chunk reaching past the real end is caught at its header.
    if (stream_end >= 0 && end_ > uint64_t(stream_end))
        end_ = uint64_t(stream_end);
}

file_iterator& file_iterator::operator=(const file_iterator& other)
{
    if (this == &other)
        return *this;
    if (stream_ != other.stream_)
        throw std::runtime_error("cross-file iterator assign");
    position_ = other.position_;
    end_ = other.end_;
    cached_ = other.cached_;
    header_ = other.header_;
    version_ = other.version_;
    return *this;
}

void file_iterator::read_header()
{
    std::istream& in = *stream_;
    in.clear();
    in.seekg(std::streamoff(position_));
    if (cached_)
        return;

    const uint64_t start = position_;
    const auto fail_eof = [&]() {
        in.clear();
        position_ = start;
        in.seekg(std::streamoff(start));
        throw unexpected_eof_error();
    };

    unsigned char bytes[6];
    in.read(reinterpret_cast<char*>(bytes), 4);
    if (!in)
        fail_eof();
    chunk_header header;
    header.tag = load_u32(bytes);
    uint64_t position = start + 4;

    uint32_t length = 0;
    bool rest = false;
    if (fixed_tag_length(header.tag, length, rest)) {
        header.flags = 0;
        if (rest) {
            if (end_ == 0)
                throw structure_error();
            if (position > end_)
                fail_eof();
            header.size = uint32_t(std::min<uint64_t>(end_ - position, UINT32_MAX));
        } else {
            header.size = length;
        }
    } else {
        in.read(reinterpret_cast<char*>(bytes), 6);
        if (!in)
            fail_eof();
        header.flags = load_u16(bytes);
        header.size = load_u32(bytes + 2);
        position += 6;
    }
    if (!in || (end_ != 0 && position + header.size > end_))
        fail_eof();
    position_ = position;
    header_ = header;
    cached_ = true;
}

chunk_header file_iterator::header()
{
    read_header();
    return header_;
}

void file_iterator::next()
{
    read_header();
    position_ += header_.size;
    stream_->seekg(std::streamoff(position_));
    cached_ = false;
}

file_iterator file_iterator::children()
{
    read_header();
    if (!has_children(header_))
        throw descend_error();
    file_iterator child;
    child.stream_ = stream_;
    child.position_ = position_;
    child.end_ = position_ + header_.size;
    child.cached_ = false;
    child.version_ = version_;
    child.start_ = start_;
    return child;
}

file_iterator file_iterator::end() const
{
    file_iterator copy(*this);
    copy.position_ = end_;
    copy.cached_ = false;
    return copy;
}

void file_iterator::skip(uint64_t offset, uint64_t length)
{
    read_header();
    if (end_ != 0 && position_ + offset + length >= end_)
        throw unexpected_eof_error();
    stream_->seekg(std::streamoff(offset), std::ios::cur);
}

} // namespace zmt
} // namespace Hvl
