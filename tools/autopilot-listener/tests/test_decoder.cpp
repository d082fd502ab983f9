// The listener's decoder on byte fixtures: good messages of every format,
// and variants of them broken one way each.
#include "tools/autopilot-listener/decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Hvl::autopilot_listener;

namespace {

// Independent checksums: the XOR after "$", and RobNav's byte sum.
std::string Nmea(const std::string& body)
{
    // The XOR of bytes never exceeds 0xFF, so two hex digits and the terminating null fit the
    // buffer. The body is passed without "$" and "*", which the checksum leaves out.
    unsigned x = 0;
    for (unsigned char c : body) x ^= c;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return "$" + body + "*" + hex + "\r\n";
}

std::string RobNav(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    // The sum is appended as a single char, so any value goes in as it is, even zero. For "12+3"
    // it is 0x31 + 0x32 + 0x2B + 0x33 = 0xC1.
    return "\x02" + body + static_cast<char>(sum & 0xFF) + "\x03\r\n";
}

// Plays a whole connection: a new decoder, the bytes, then finish. Frames left incomplete and
// stray bytes therefore show up in the result, and a case must list them too.
std::vector<std::string> Decode(const std::string& bytes, bool oneByteAtATime = false)
{
    decoder d;
    std::vector<std::string> lines;
    auto add = [&](std::vector<std::string> more) { lines.insert(lines.end(), more.begin(), more.end()); };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Feeding single bytes makes every message depend on the state the decoder keeps between
    // calls.
    if (oneByteAtATime)
        for (size_t i = 0; i < bytes.size(); ++i)
            add(d.feed(data + i, 1));
    else
        add(d.feed(data, bytes.size()));
    add(d.finish());
    return lines;
}

// The lines are the complete expected output in order, so an extra or missing report fails the
// case as well. The legend is printed on failure.
struct Case {
    const char* legend;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(ListenerDecoder, MessagesAndBrokenFrames)
{
    // Reused after garbage and after a cut sentence, to show that the decoder picks up the next
    // message intact.
    const std::string xte = Nmea("GPXTE,A,A,0.50,L,N,D");
    // Literals such as "\x02" "0000" are written in two pieces because a hex escape takes in every
    // hex digit that follows it. The body "0000+0000000" sums to 11 * 0x30 + 0x2B = 0x23B, hence
    // computed=3B. The same byte is the character ";", so the case with ETX but no CR LF has a
    // correct sum and fails only on its ending.
    const Case cases[] = {
        {"XTE", xte,
         {"XTE talker=GP status_1=A status_2=A xte_magnitude=0.50 steer_direction=L xte_unit=N mode=D checksum=ok"}},
        {"APB with a line name holding spaces",
         Nmea("GPAPB,A,A,12.345,R,M,V,A,45.0,T,Turning Track to line_7,44.9,T,3.2,T,E"),
         {"APB talker=GP status_1=A status_2=A xte_magnitude=12.345 steer_direction=R xte_unit=M arrival_circle=V "
          "perpendicular_passed=A bearing_origin_to_destination=45.0 bearing_reference=T "
          "destination_id=\"Turning Track to line_7\" bearing_present_to_destination=44.9 "
          "bearing_present_reference=T heading_to_steer=3.2 heading_reference=T mode=E checksum=ok"}},
        {"APA with another talker", Nmea("IIAPA,A,A,0.0,L,N,V,V,0.0,T,L1"),
         {"APA talker=II status_1=A status_2=A xte_magnitude=0.0 steer_direction=L xte_unit=N arrival_circle=V "
          "perpendicular_passed=V bearing_origin_to_destination=0.0 bearing_reference=T destination_id=L1 "
          "checksum=ok"}},
        {"RMB with empty destination position", Nmea("GPRMB,A,5.0,L,,,,,,,12.5,90.0,,V,D"),
         {"RMB talker=GP status=A xte_magnitude=5.0 steer_direction=L origin_id= destination_id= "
          "destination_latitude= destination_lat_hemisphere= destination_longitude= destination_lon_hemisphere= "
          "range_to_destination=12.5 bearing_to_destination=90.0 closing_velocity= arrival_status=V mode=D "
          "checksum=ok"}},
        {"HDT", Nmea("GPHDT,-0.8,T"), {"HDT talker=GP heading=-0.8 heading_reference=T checksum=ok"}},
        {"PRDID", Nmea("PRDID,1.25,-0.50,0.50"), {"PRDID attitude_1=1.25 attitude_2=-0.50 heading=0.50 checksum=ok"}},
        {"RobTrack", Nmea("DNRTR,90.0,-1.5,2.0,0.1,0.0,10.0"),
         {"DNRTR line_bearing=90.0 cross_track=-1.5 along_speed=2.0 cross_speed=0.1 track_offset=0.0 "
          "max_turn_rate=10.0 checksum=ok"}},
        {"TNT, steer right", Nmea("GPTNT,X,ALATAW,,,-0.50,L1,100.0,90.0,91.0"),
         {"TNT talker=GP message_id=X flags=ALATAW reserved_1= reserved_2= cross_track=-0.50 destination_id=L1 "
          "range=100.0 bearing=90.0 heading_to_steer=91.0 checksum=ok"}},
        {"Euro500 has no checksum", "$1AO+00260.00\r\n", {"1AO cross_track_x200=+00260.00 checksum=none"}},
        {"RobNav with a sum byte above 0x7F", RobNav("3599-9999999"),
         {"RobNav-AP9 line_bearing_tenths=3599 cross_track_tenths_negated=-9999 along_speed_hundredths=999 "
          "checksum=ok"}},
        {"RobNav with a wrong sum", "\x02" "0000+0000000" "\x01\x03\r\n",
         {"RobNav-AP9 line_bearing_tenths=0000 cross_track_tenths_negated=+0000 along_speed_hundredths=000 "
          "checksum=wrong sent=01 computed=3B"}},
        {"RobNav with a short body", RobNav("12+3"),
         {"RobNav-AP9 body=12+3 field_count=1/3 checksum=ok"}},
        {"wrong checksum", "$GPHDT,1.0,T*00\r\n",
         {"HDT talker=GP heading=1.0 heading_reference=T checksum=wrong sent=00 computed=34"}},
        {"checksum of one digit", "$GPHDT,1.0,T*1\r\n",
         {"HDT talker=GP heading=1.0 heading_reference=T checksum=wrong sent=1 computed=34"}},
        {"a field too many", Nmea("GPHDT,1.0,T,X"),
         {"HDT talker=GP heading=1.0 heading_reference=T extra_3=X field_count=3/2 checksum=ok"}},
        {"unknown sentence", Nmea("GPZDA,1,2"), {"unknown address=GPZDA field_1=1 field_2=2 checksum=ok"}},
        {"garbage before a sentence", "xy\r\n" + xte,
         {"bad frame: 4 bytes outside any message",
          "XTE talker=GP status_1=A status_2=A xte_magnitude=0.50 steer_direction=L xte_unit=N mode=D checksum=ok"}},
        {"a sentence cut by another", "$GPXTE,A,A" + xte,
         {"bad frame: cut by the next message: $GPXTE,A,A",
          "XTE talker=GP status_1=A status_2=A xte_magnitude=0.50 steer_direction=L xte_unit=N mode=D checksum=ok"}},
        {"CR without LF", "$GPHDT,1.0,T\rZ", {"bad frame: CR without LF: $GPHDT,1.0,T", "bad frame: 1 bytes outside any message"}},
        {"LF without CR", "$GPHDT,1.0,T\n", {"bad frame: LF without CR: $GPHDT,1.0,T"}},
        {"RobNav ETX without CR LF", "\x02" "0000+0000000" ";\x03" "$",
         {"bad frame: ETX not followed by CR LF: \\x020000+0000000;\\x03",
          "bad frame: cut by the end of the connection: $"}},
        {"control bytes in a field are escaped", Nmea("GPHDT,\x01" "1,T"),
         {"HDT talker=GP heading=\\x011 heading_reference=T checksum=ok"}},
        {"cut by the end of the connection", "$GPHDT,1", {"bad frame: cut by the end of the connection: $GPHDT,1"}},
    };
    // Both ways of feeding must give identical lines, which shows that the cut between reads has
    // no effect on the output.
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.lines) << c.legend;
        EXPECT_EQ(Decode(c.bytes, true), c.lines) << c.legend << ", fed one byte at a time";
    }
}

TEST(ListenerDecoder, OverLongLineIsDroppedAndDecodingGoesOn)
{
    // The line has 7 + 5000 + 2 = 5009 bytes. The decoder holds 1024, starts dropping at 1025 and
    // counts up to the LF, so the reported size must equal the whole line, with "$", CR and LF.
    // The sentence after it must decode normally.
    const std::string longLine = "$GPAPB," + std::string(5000, 'A') + "\r\n";
    const std::string hdt = Nmea("GPHDT,1.0,T");
    EXPECT_EQ(Decode(longLine + hdt),
              (std::vector<std::string>{"over-long line dropped: " + std::to_string(longLine.size()) + " bytes",
                                        "HDT talker=GP heading=1.0 heading_reference=T checksum=ok"}));
    // Exactly at the limit is still a line.
    const std::string atLimit = "$" + std::string(max_line_length - 1, 'A') + "\r\n";
    // The frame is "$" and 1023 letters, 1024 in all. CR is tested before the length, so the full
    // frame can still end normally; one more letter would have started the dropping.
    auto lines = Decode(atLimit);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests whether the line starts with the text. The address ends in
    // "AAA", which matches no layout, so the sentence is unknown but not dropped.
    EXPECT_EQ(lines[0].rfind("unknown", 0), 0u);
}

TEST(ListenerDecoder, ApbWithRmbAndRmcIsThreeMessages)
{
    // Three sentences arrive in one feed, and each must give its own line. Some fields of the
    // second and third are empty and still have to hold their positions.
    const std::string message = Nmea("GPAPB,A,A,0.50,L,N,V,V,10.0,T,L1,10.0,T,10.0,T,D") +
                                Nmea("GPRMB,A,0.50,L,,,5210.1234567,N,00430.7654321,E,1.2,10.0,,V,D") +
                                Nmea("GPRMC,123456.79,A,5210.0000000,N,00430.0000000,E,5.0,10.0,070324,,,D");
    auto lines = Decode(message);
    // Stops the test here on a wrong count, since the lines below index the vector.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("APB ", 0), 0u);
    EXPECT_NE(lines[1].find("destination_latitude=5210.1234567 destination_lat_hemisphere=N"), std::string::npos);
    EXPECT_NE(lines[2].find("utc_time=123456.79"), std::string::npos);
    for (const std::string& l : lines) {
        EXPECT_NE(l.find("checksum=ok"), std::string::npos) << l;
        // format_line writes field_count only on a mismatch, so its absence shows that the 15, 14
        // and 12 values fit their layouts.
        EXPECT_EQ(l.find("field_count"), std::string::npos) << l;
    }
}

TEST(ListenerDecoder, GgaOfTheDriverParsesWithAllFourteenFields)
{
    // The two commas at the end stand for two empty fields, which bring the count to 14; a split
    // that dropped empty parts would report 12.
    auto lines = Decode(Nmea("GPGGA,123456.79,5159.259258,N,00330.000000,E,2,08,1.0,00012.346,M,00034.500,M,,"));
    ASSERT_EQ(lines.size(), 1u);
    // Values are compared as text, so leading zeros such as "08" and "00012.346" must come through
    // unchanged.
    EXPECT_EQ(lines[0], "GGA talker=GP utc_time=123456.79 latitude=5159.259258 lat_hemisphere=N longitude=00330.000000 "
                        "lon_hemisphere=E gps_quality=2 satellites=08 hdop=1.0 altitude=00012.346 altitude_unit=M "
                        "geoid_separation=00034.500 separation_unit=M dgps_age= dgps_station= checksum=ok");
}

} // namespace
