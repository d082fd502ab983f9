// The two layers under the zmt reader: the tagged-record container file that
// may carry a zmt stream as the payload of one record, and the chunk iterator
// that walks the chunks of a zmt stream inside a byte range.
#pragma once

#include "cad/zmt_format.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

namespace Hvl
{

// A file of the suite's tagged-record format: a text header, then binary
// records of a 32-byte header and a payload. The zmt reader uses it only to
// find the payload of the record that holds the stream. Reports by return
// values, never by exceptions.
class tdr_file
{
  public:
    // Header status of read_header.
    static constexpr int header_good = 0;
    static constexpr int header_no_marker_line = 1; // first line lacks "%%"
    static constexpr int header_bad_version = 2;    // version word not "2..."
    static constexpr int header_no_end_record = 3;  // scan found no end marker

    // Open state.
    static constexpr int state_closed = 0;
    static constexpr int state_read = 2;
    static constexpr int state_write = 3;

    // Record kinds the program relies on.
    static constexpr uint32_t kind_zmt = 10640;
    static constexpr uint32_t kind_zmt_data = 1600;
    static constexpr uint32_t kind_eof = 999999999;
    static constexpr uint32_t kind_mwbeam = 10572;
    static constexpr uint32_t kind_interpretation = 10592;
    static constexpr uint32_t kind_dynamic_points = 10625;

    // Largest file that is opened for reading.
    static constexpr uint64_t max_file_size = 2042626048;
    static constexpr size_t record_header_size = 32;

    explicit tdr_file(bool check_only = false);
    ~tdr_file();
    tdr_file(const tdr_file&) = delete;
    tdr_file& operator=(const tdr_file&) = delete;

    // 0 when open, -1 on failure, -2 when the file is too large to read.
    // The letters of mode: 'r' read, 'w' write (truncating), either with '+'
    // for read and write, 'a' append (creating the file when missing).
    int open(const std::string& path, const std::string& mode);

    // Reads the text header; unless no_scan, also scans up to 1000 records
    // for an end marker. Leaves the stream at the first record, or where it
    // was before when restore is set. Returns the header status.
    int read_header(bool no_scan, bool restore);

    // Reads the 32-byte record header at the stream's position and returns
    // its kind; length receives the payload length and the stream stands at
    // the payload. A failed read keeps the previous kind and sets failed().
    uint32_t read_record_header(uint64_t& length);

    // Seeks over the current record's payload.
    void skip_record();

    // Ends the file; a file grown past the reading limit gets the version
    // word "3.0" in its rewritten header.
    void close();

    // The name of a record kind; "UNKNOWN TAG ID: <kind>" for others.
    static std::string record_name(uint32_t kind);

    const std::string& path() const { return path_; }
    const std::string& format_word() const { return format_; }
    const std::string& version_word() const { return version_; }
    bool binary() const { return binary_; }
    const std::vector<std::string>& header_lines() const { return header_lines_; }
    int header_status() const { return status_; }
    int open_state() const { return open_state_; }
    uint64_t first_record_position() const { return first_record_; }
    uint32_t record_kind() const { return kind_; }
    const std::string& current_record_name() const { return record_name_; }
    uint64_t payload_position() const { return payload_position_; }
    uint64_t payload_length() const { return payload_length_; }
    bool failed() const { return stream_.fail(); }
    std::fstream& stream() { return stream_; }

  private:
    bool read_line(std::string& line);
    bool is_end_marker() const;
    void write_header();

    std::string path_;
    std::string format_ = "TDR";
    std::string version_ = "2.1";
    std::string mode_word_ = "Binary";
    bool binary_ = true;
    std::vector<std::string> header_lines_;
    uint64_t first_record_ = 0;

    // Current record header.
    uint32_t kind_ = 0;
    int32_t size32_ = 0;
    int64_t size64_ = 0;
    uint16_t value8_ = 0;
    uint8_t marker10_ = 0;
    uint8_t value11_ = 0;
    uint8_t byte_order_ = 1;
    uint16_t value13_ = 0;
    unsigned char kept_[9] = {};
    uint64_t payload_position_ = 0;
    uint64_t payload_length_ = 0;
    std::string record_name_;

    int status_ = 0;
    int open_state_ = state_closed;
    std::ios::openmode open_flags_ = {};
    bool check_only_;
    std::fstream stream_;
};

namespace zmt
{

// Header of one chunk: tag, flags and payload size.
struct chunk_header {
    uint32_t tag = 0;
    uint16_t flags = 0;
    uint32_t size = 0;
};

// True when the chunk's payload is a sequence of chunks (flags bit 0).
inline bool has_children(const chunk_header& header)
{
    return (header.flags & flag_children) != 0;
}

// Walks the chunks of a zmt stream inside a byte range of a stream. Copies
// are cheap and independent; several iterators share one stream and each
// seeks to its own position before every read. Positions are absolute.
class file_iterator
{
  public:
    // Checks the 8-byte signature at start (else not_zmt_error); the range
    // ends at start + size when size is above 0, else at the stream's end.
    file_iterator(std::istream& stream, uint64_t start, uint64_t size);

    // For a stream without signature: version 1, position 0, the range's
    // end as above.
    struct no_signature_t {
    };
    static constexpr no_signature_t no_signature{};
    file_iterator(std::istream& stream, uint64_t start, uint64_t size, no_signature_t);

    file_iterator(const file_iterator& other) = default;
    // Refuses an iterator of another stream with "cross-file iterator assign".
    file_iterator& operator=(const file_iterator& other);
    virtual ~file_iterator() = default;

    // The header of the chunk at the position; afterwards the stream stands
    // at the chunk's payload.
    chunk_header header();
    // The payload size of the chunk at the position.
    uint32_t size() { return header().size; }
    // To the next sibling.
    void next();
    // An iterator over the current chunk's payload (descend_error for a chunk
    // without children).
    file_iterator children();
    // A copy placed at the end of the range.
    file_iterator end() const;
    // Seeks forward by offset inside the current payload, refusing a step
    // whose offset + length reaches the range's end.
    void skip(uint64_t offset, uint64_t length);

    uint64_t position() const { return position_; }
    uint64_t range_end() const { return end_; }
    uint8_t version() const { return version_; }
    uint64_t start_offset() const { return start_; }
    std::istream& stream() const { return *stream_; }

    bool operator==(const file_iterator& other) const { return position_ == other.position_; }
    bool operator!=(const file_iterator& other) const { return position_ != other.position_; }

  private:
    file_iterator() = default;
    void set_end(uint64_t start, uint64_t size);
    void read_header();

    std::istream* stream_ = nullptr;
    uint64_t position_ = 0;
    uint64_t end_ = 0;
    bool cached_ = false;
    chunk_header header_;
    uint8_t version_ = 1;
    uint64_t start_ = 0;
};

} // namespace zmt
} // namespace Hvl
