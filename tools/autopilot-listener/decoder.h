// The autopilot listener's decoder: frames the byte stream of the driver's
// TCP output into messages, checks their checksums and turns each into one
// printable line naming its format and fields.
//
// Frames: "$" sentences (NMEA, Kongsberg TNT, RobTrack DNRTR, Euro500 1AO,
// PRDID) end in CR LF; RobNav-AP9 messages are STX, body, one sum byte, ETX,
// CR LF. Checksums: "*hh" is the XOR of the characters between "$" and "*";
// RobNav's byte is the sum of the body's bytes modulo 256. The stream comes
// from outside: every line and field is bounded, and whatever cannot be
// framed is reported and skipped, so decoding always goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Hvl::autopilot_listener {

// Longer "$" lines are dropped. Far above NMEA's 82 characters: the driver's
// destination fields carry whole line names.
inline constexpr size_t max_line_length = 1024;
// A RobNav frame is 17 bytes; anything much longer is not one.
inline constexpr size_t max_robnav_length = 64;

enum class checksum_status { ok, wrong, none };

struct decoded_field {
    std::string name;
    std::string value;
};

struct decoded_message {
    std::string format; // "APB", "TNT", "DNRTR", "1AO", "RobNav-AP9", "unknown" ...
    std::string talker; // the characters before the sentence type, when it has one
    std::vector<decoded_field> fields;
    checksum_status checksum = checksum_status::none;
    std::string checksum_text; // "sent 1F computed 2A" when wrong
    bool field_count_ok = true;
    size_t expected_fields = 0;
};

// Decodes one framed "$" sentence (without CR LF) or RobNav frame (STX to
// ETX). For tests and for the decoder itself.
decoded_message decode_sentence(const std::string& sentence);
decoded_message decode_robnav(const std::string& frame);

// One printed line of a message: "APB talker=GP status_1=A ... checksum=ok".
// Values with spaces or quotes are quoted; bytes outside printable ASCII are
// written as \xHH.
std::string format_line(const decoded_message& message);

class decoder {
public:
    // The printed lines of everything the bytes complete, in order: one per
    // message, and one per bad frame, over-long line or stray bytes.
    std::vector<std::string> feed(const uint8_t* data, size_t size);
    // The report of a frame left incomplete when the connection ends.
    std::vector<std::string> finish();

private:
    enum class state { idle, sentence, sentence_cr, robnav, robnav_cr, robnav_lf, dropping };
    void report_stray(std::vector<std::string>& out);
    void start(uint8_t byte, std::vector<std::string>& out);

    state m_state = state::idle;
    std::string m_frame;
    size_t m_stray = 0;   // bytes outside any frame, not yet reported
    size_t m_dropped = 0; // bytes of the over-long line being dropped
};

} // namespace Hvl::autopilot_listener
