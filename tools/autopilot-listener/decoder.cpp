/*
 * Turns a raw byte stream into printable report lines. decoder::feed advances a state machine by
 * one step per byte and gathers the current frame in m_frame; a complete frame goes through
 * decode_sentence or decode_robnav, and the decoded_message that results goes through format_line.
 * The state, the partial frame and the counters live in the decoder between calls, so a message
 * may be split over several feeds. After the last feed, finish reports what is still pending and
 * returns the decoder to idle. The decode functions keep no state and do not fail on a malformed
 * body: they record the trouble in the message's checksum and field-count members.
 */
#include "tools/autopilot-listener/decoder.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace Hvl::autopilot_listener {
namespace {

constexpr uint8_t stx = 0x02;
constexpr uint8_t etx = 0x03;
// Four digits, a sign with four digits, and three digits: 4 + 5 + 3 = 12. The state machine also
// relies on this length to tell which byte is the sum.
constexpr size_t robnav_body_length = 12; // "%4.4d%+4.4d%3.3d"

struct layout {
    std::string_view type;
    std::vector<std::string_view> names;
};

// Field names by position, as NMEA 0183 and the vendors' formats name them.
const std::vector<layout>& talker_layouts()
{
    // Built once, on the first call. Each type here must be three characters long, because
    // decode_sentence compares it with the last three characters of the address.
    static const std::vector<layout> layouts = {
        {"APA", {"status_1", "status_2", "xte_magnitude", "steer_direction", "xte_unit", "arrival_circle",
                 "perpendicular_passed", "bearing_origin_to_destination", "bearing_reference", "destination_id"}},
        {"APB", {"status_1", "status_2", "xte_magnitude", "steer_direction", "xte_unit", "arrival_circle",
                 "perpendicular_passed", "bearing_origin_to_destination", "bearing_reference", "destination_id",
                 "bearing_present_to_destination", "bearing_present_reference", "heading_to_steer",
                 "heading_reference", "mode"}},
        {"XTE", {"status_1", "status_2", "xte_magnitude", "steer_direction", "xte_unit", "mode"}},
        {"RMB", {"status", "xte_magnitude", "steer_direction", "origin_id", "destination_id", "destination_latitude",
                 "destination_lat_hemisphere", "destination_longitude", "destination_lon_hemisphere",
                 "range_to_destination", "bearing_to_destination", "closing_velocity", "arrival_status", "mode"}},
        {"RMC", {"utc_time", "status", "latitude", "lat_hemisphere", "longitude", "lon_hemisphere",
                 "speed_over_ground", "course_over_ground", "date", "magnetic_variation", "variation_direction",
                 "mode"}},
        {"GGA", {"utc_time", "latitude", "lat_hemisphere", "longitude", "lon_hemisphere", "gps_quality", "satellites",
                 "hdop", "altitude", "altitude_unit", "geoid_separation", "separation_unit", "dgps_age",
                 "dgps_station"}},
        {"HDT", {"heading", "heading_reference"}},
        {"TNT", {"message_id", "flags", "reserved_1", "reserved_2", "cross_track", "destination_id", "range", "bearing",
                 "heading_to_steer"}},
    };
    return layouts;
}

// This layout and the next are matched on the whole address, so they stay out of the talker table,
// where "DNRTR" would be looked up as type "RTR" with talker "DN".
const layout dnrtr = {"DNRTR", {"line_bearing", "cross_track", "along_speed", "cross_speed", "track_offset",
                                "max_turn_rate"}};
const layout prdid = {"PRDID", {"attitude_1", "attitude_2", "heading"}};

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string hex_byte(unsigned value)
{
    // Room for two digits and the terminating null. The mask keeps larger sums to two digits:
    // 0x23B prints as "3B".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// Keeps empty parts, since fields are named by position: "A,,B" gives "A", "" and "B". The result
// has one part more than there are commas, so an empty text gives one empty part.
std::vector<std::string> split(std::string_view text)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        size_t comma = text.find(',', begin);
        parts.emplace_back(text.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
        if (comma == std::string_view::npos)
            return parts;
        begin = comma + 1;
    }
}

// Pairs values with names by position. Surplus values are kept under their position counted from
// 1, so a third value against two names becomes "extra_3". Missing values add no field and show
// only in field_count_ok.
void name_fields(decoded_message& m, const std::vector<std::string>& values, const std::vector<std::string_view>& names)
{
    m.expected_fields = names.size();
    m.field_count_ok = values.size() == names.size();
    for (size_t i = 0; i < values.size(); ++i)
        m.fields.push_back({i < names.size() ? std::string(names[i]) : "extra_" + std::to_string(i + 1), values[i]});
}

// The backslash is escaped too, as \x5C, so a backslash that was received cannot be mistaken for
// the start of an escape written here.
std::string escaped(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out += static_cast<char>(c);
        else
            out += "\\x" + hex_byte(c);
    }
    return out;
}

std::string printed_value(std::string_view value)
{
    std::string text = escaped(value);
    // Checked after escaping, so only printable characters are left to consider. An empty value
    // comes back empty and unquoted, which prints as "name=".
    if (text.find_first_of(" \"=") == std::string::npos)
        return text;
    std::string quoted = "\"";
    // An inner quote is written as \x22, so within a quoted value the next quote character is
    // always the closing one.
    for (char c : text)
        quoted += c == '"' ? std::string("\\x22") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

decoded_message decode_sentence(const std::string& sentence)
{
    decoded_message m;
    std::string_view text(sentence);
    if (!text.empty() && text.front() == '$')
        text.remove_prefix(1);

    // The checksum: the last "*" with two hex digits after it ends the body.
    std::string_view body = text;
    // Whatever follows the last star is cut off the body, even when it is not two hex digits; it
    // then counts as a wrong checksum, as "*1" does. Without a star the status stays none.
    size_t star = text.rfind('*');
    if (star != std::string_view::npos) {
        body = text.substr(0, star);
        unsigned computed = 0;
        for (unsigned char c : body)
            computed ^= c;
        std::string_view sent = text.substr(star + 1);
        // The length test comes before the indexing, and -1 marks both a bad length and a bad
        // digit. For "34" the value is 3 * 16 + 4 = 52, which is 0x34.
        int hi = sent.size() == 2 ? hex_value(sent[0]) : -1;
        int lo = sent.size() == 2 ? hex_value(sent[1]) : -1;
        if (hi >= 0 && lo >= 0 && static_cast<unsigned>(hi * 16 + lo) == computed) {
            m.checksum = checksum_status::ok;
        } else {
            m.checksum = checksum_status::wrong;
            m.checksum_text = "sent=" + printed_value(sent) + " computed=" + hex_byte(computed);
        }
    }

    // Without a comma the whole body is the address and values stays empty, so a bare "GPHDT" is
    // reported with 0 of 2 fields.
    size_t comma = body.find(',');
    std::string_view address = body.substr(0, comma);
    std::vector<std::string> values;
    if (comma != std::string_view::npos)
        values = split(body.substr(comma + 1));

    // This format has no comma between type and value: "1AO+00260.00" is all address, and its
    // value starts at the fourth character. The number is passed on as received, still scaled.
    if (address.substr(0, 3) == "1AO" && comma == std::string_view::npos) {
        m.format = "1AO";
        name_fields(m, {std::string(address.substr(3))}, {"cross_track_x200"});
        return m;
    }
    if (address == dnrtr.type || address == prdid.type) {
        const layout& l = address == dnrtr.type ? dnrtr : prdid;
        m.format = std::string(l.type);
        name_fields(m, values, l.names);
        return m;
    }
    // The size test keeps the subtraction below from wrapping around. "GPHDT" splits into talker
    // "GP" and type "HDT"; a bare "HDT" gets an empty talker, which format_line leaves out.
    if (address.size() >= 3) {
        std::string_view type = address.substr(address.size() - 3);
        for (const layout& l : talker_layouts()) {
            if (l.type == type) {
                m.format = std::string(type);
                m.talker = std::string(address.substr(0, address.size() - 3));
                name_fields(m, values, l.names);
                return m;
            }
        }
    }
    // With no layout there is no expected count, so field_count_ok stays true and the values are
    // numbered from 1.
    m.format = "unknown";
    m.fields.push_back({"address", std::string(address)});
    for (size_t i = 0; i < values.size(); ++i)
        m.fields.push_back({"field_" + std::to_string(i + 1), values[i]});
    return m;
}

decoded_message decode_robnav(const std::string& frame)
{
    decoded_message m;
    m.format = "RobNav-AP9";
    m.expected_fields = 3;
    // STX, body, sum byte, ETX.
    std::string body = frame.size() >= 3 ? frame.substr(1, frame.size() - 3) : std::string();
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    // The sum is the last byte but one: in a full frame of 1 + 12 + 1 + 1 = 15 bytes it is at
    // index 13. The cast to unsigned char keeps a sum above 0x7F from turning negative where char
    // is signed.
    const unsigned sent = frame.size() >= 3 ? static_cast<unsigned char>(frame[frame.size() - 2]) : 0u;
    if (frame.size() >= 3 && (sum & 0xFFu) == sent) {
        m.checksum = checksum_status::ok;
    } else {
        m.checksum = checksum_status::wrong;
        m.checksum_text = "sent=" + hex_byte(sent) + " computed=" + hex_byte(sum);
    }
    auto digits = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i)
            if (body[i] < '0' || body[i] > '9')
                return false;
        return true;
    };
    // The length must be tested first, because digits indexes the body without a bounds check.
    // "3599-9999999" passes and splits into "3599", "-9999" and "999".
    if (body.size() == robnav_body_length && digits(0, 4) && (body[4] == '+' || body[4] == '-') && digits(5, 4) &&
        digits(9, 3)) {
        m.fields = {{"line_bearing_tenths", body.substr(0, 4)},
                    {"cross_track_tenths_negated", body.substr(4, 5)},
                    {"along_speed_hundredths", body.substr(9, 3)}};
    } else {
        // The body is kept whole as a single field, so the line reads field_count=1/3.
        m.field_count_ok = false;
        m.fields = {{"body", body}};
    }
    return m;
}

std::string format_line(const decoded_message& m)
{
    std::string line = m.format;
    if (!m.talker.empty())
        line += " talker=" + printed_value(m.talker);
    for (const decoded_field& f : m.fields)
        line += " " + f.name + "=" + printed_value(f.value);
    if (!m.field_count_ok)
        line += " field_count=" + std::to_string(m.fields.size()) + "/" + std::to_string(m.expected_fields);
    switch (m.checksum) {
    case checksum_status::ok: line += " checksum=ok"; break;
    case checksum_status::wrong: line += " checksum=wrong " + m.checksum_text; break;
    case checksum_status::none: line += " checksum=none"; break;
    }
    return line;
}

void decoder::report_stray(std::vector<std::string>& out)
{
    // Stray bytes are counted and reported together, so a run of them gives one line, written when
    // the next frame starts or at finish.
    if (m_stray)
        out.push_back("bad frame: " + std::to_string(m_stray) + " bytes outside any message");
    m_stray = 0;
}

// Must be called in the idle state: a byte that opens no frame is only counted and leaves m_state
// as it is. This is why feed calls bad, which sets idle, before handing a byte on to start.
void decoder::start(uint8_t byte, std::vector<std::string>& out)
{
    if (byte == '$' || byte == stx) {
        report_stray(out);
        m_frame.assign(1, static_cast<char>(byte));
        m_state = byte == '$' ? state::sentence : state::robnav;
    } else {
        ++m_stray;
    }
}

std::vector<std::string> decoder::feed(const uint8_t* data, size_t size)
{
    std::vector<std::string> out;
    // Prints the frame before clearing it. The current byte is not handled here; where it may open
    // the next frame, the caller passes it to start afterwards.
    auto bad = [&](const char* reason) {
        out.push_back(std::string("bad frame: ") + reason + ": " + printed_value(m_frame));
        m_frame.clear();
        m_state = state::idle;
    };
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        switch (m_state) {
        case state::idle:
            start(b, out);
            break;
        case state::sentence:
            if (b == '\r') {
                m_state = state::sentence_cr;
            } else if (b == '$' || b == stx) {
                bad("cut by the next message");
                start(b, out);
            } else if (b == '\n') {
                // The LF ends the broken line and is used up with it, so it is not counted as a
                // stray byte.
                bad("LF without CR");
            } else if (m_frame.size() >= max_line_length) {
                // Counts the bytes held plus the current one: 1024 + 1 = 1025. The dropping state
                // adds the rest, including CR and LF.
                m_dropped = m_frame.size() + 1;
                m_frame.clear();
                m_state = state::dropping;
            } else {
                m_frame += static_cast<char>(b);
            }
            break;
        case state::sentence_cr:
            if (b == '\n') {
                out.push_back(format_line(decode_sentence(m_frame)));
                m_frame.clear();
                m_state = state::idle;
            } else {
                bad("CR without LF");
                start(b, out);
            }
            break;
        case state::dropping:
            ++m_dropped;
            // Only LF ends the dropping; a "$" inside the over-long line does not open a new
            // frame.
            if (b == '\n') {
                out.push_back("over-long line dropped: " + std::to_string(m_dropped) + " bytes");
                m_dropped = 0;
                m_state = state::idle;
            }
            break;
        case state::robnav:
            // The byte after the body is the sum, whatever its value.
            if (m_frame.size() == 1 + robnav_body_length) {
                // Start byte and body make 13 bytes, so this byte is the sum. Testing this before
                // ETX matters, because a sum of 0x03 would otherwise end the frame one byte early.
                m_frame += static_cast<char>(b);
            } else if (b == etx) {
                m_frame += static_cast<char>(b);
                m_state = state::robnav_cr;
            } else if (m_frame.size() >= max_robnav_length) {
                bad("RobNav frame without ETX");
                start(b, out);
            } else {
                m_frame += static_cast<char>(b);
            }
            break;
        case state::robnav_cr:
        case state::robnav_lf: {
            // CR and LF are checked but not added to m_frame, so ETX stays its last byte, as
            // decode_robnav expects.
            const uint8_t wanted = m_state == state::robnav_cr ? '\r' : '\n';
            if (b != wanted) {
                bad("ETX not followed by CR LF");
                start(b, out);
            } else if (m_state == state::robnav_cr) {
                m_state = state::robnav_lf;
            } else {
                out.push_back(format_line(decode_robnav(m_frame)));
                m_frame.clear();
                m_state = state::idle;
            }
            break;
        }
        }
    }
    return out;
}

// Gives at most one line: opening a frame reports the strays first, so m_stray is nonzero only in
// the idle state.
std::vector<std::string> decoder::finish()
{
    std::vector<std::string> out;
    if (m_state == state::dropping)
        out.push_back("over-long line dropped: " + std::to_string(m_dropped) + " bytes");
    else if (m_state != state::idle)
        out.push_back("bad frame: cut by the end of the connection: " + printed_value(m_frame));
    m_state = state::idle;
    m_frame.clear();
    m_dropped = 0;
    report_stray(out);
    return out;
}

} // namespace Hvl::autopilot_listener
