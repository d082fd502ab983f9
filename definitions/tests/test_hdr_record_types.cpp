/*
 * Checks the functions that describe record types (names, data sizes, key ids, the geodetic test
 * and labels) against a catalogue written as text. One checker per table parses its rows with the
 * dbtest helpers, works out the expected result and calls the function. Apart from the names,
 * where the list itself must be complete, the checkers also cover ids their table leaves out. The
 * same five checkers run on the compiled-in copy and on the text cut from the reference document,
 * so both must keep the headings and phrases that the parsers search for. The other tests cover
 * what the tables do not: ids out of range, null outputs, short blocks and the grouping of list
 * entries.
 */
#include "definitions/HdrList.h"
#include "definitions/HdrRecordTypes.h"
#include "definitions/tests/db_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The catalogue as its reference tables give it, kept here so that the check
// runs whether or not the reference document is at hand.
const char* const kCatalogueText = R"tbl(
The full list, as id, code, name (type 0 has code "undef" and name "Undefined"; any other id gives "Unsupported (%d)" with the id, in both forms):

- 0 "undef" "Undefined"; 1 "iHxxxx" "Line Name"; 2 "iH0001" "Project Name"; 3 "iH0002" "Project Data"; 4 "iH0003" "Media Format"; 5 "iH0004" "Client"
- 6 "iH0005" "Contractor"; 7 "iH0006" "Contractor"; 8 "iH0007" "Contractor"; 9 "iH00n8" "Line Data"; 10 "iH00n9" "Waypoint Data"; 11 "iH0100" "Magnetic Variation"
- 12 "iH0101" "Magnetic Variation"; 13 "iH011n" "Datum Ellipsoid"; 14 "iHx12x" "Datum Shift"; 15 "iH0130" "Datum Shift"; 16 "iH0140" "Projection"; 17 "iH0150" "Transverse Mercator"
- 18 "iH0160" "Mercator"; 19 "iH0170" "Lambert"; 20 "iH0180" "Oblique Mercator"; 21 "iH0181" "Tangent Plane"; 22 "iH0190" "Stereographic"; 23 "iH0199" "Projection"
- 24 "iH0200" "Summary"; 25 "iH021x" "Object"; 26 "iH022x" "Streamer"; 27 "iH023x" "Gun Array"; 28 "iH024x" "Towed Buoy"; 29 "iH10xx" "Reference Point"
- 30 "iH11n0" "Steered Point"; 31 "iH12n0" "Navigation"; 32 "iH12n1" "Quality"; 33 "iH13n0" "Vessel Time"; 34 "iH14xx" "Singlebeam"; 35 "iH15x0" "Sound Velocity"
- 36 "iH15x1" "Sound Velocity"; 37 "iH16x0" "USBL System"; 38 "iH16x1" "USBL System"; 39 "iH16n2" "USBL System"; 40 "iH17xx" "PRH Sensor"; 41 "iH17x1" "PRH Sensor"
- 42 "iH21n0" "Streamer Geometry"; 43 "iH21n1" "Streamer Geometry"; 44 "iH21n2" "Streamer Compass"; 45 "iH21n3" "Streamer Depth"; 46 "iH22n0" "Compass Location"; 47 "iH2300" "Compass Correction"
- 48 "iH23n0" "Compass Correction"; 49 "iH2301" "Compass Correction"; 50 "iH23n1" "Compass Correction"; 51 "iH24n0" "Seismic Receiver"; 52 "iH24n1" "Auxiliary Channel"; 53 "iH25n0" "Streamer Depth"
- 54 "iH31n0" "Gun Array Geometry"; 55 "iH31n1" "Gun Definition"; 56 "iH32n0" "Gun Array Depth"; 57 "iH32n1" "Gun Array Depth"; 58 "iH32n2" "Gun Array Depth"; 59 "iH33n0" "Gun Firing Sequence"
- 60 "iH34n0" "Gun Array Pressure"; 61 "iH34n1" "Gun Array Pressure"; 62 "iH41n0" "Towed Buoy"; 63 "iH5066" "Fixed Node"; 64 "iH5166" "Variable Node"; 65 "iH52nn" "Observation"
- 66 "iH5306" "Observation"; 67 "iH5307" "Composite Range"; 68 "iH54nn" "Observation"; 69 "iH5500" "Quality"; 70 "iH56n0" "Corrections"; 71 "iH600n" "GNSS System"
- 72 "iH610n" "DGPS Station"; 73 "iH620n" "GNSS Position"; 74 "iH6300" "GNSS Strategy"; 75 "iH6301" "DGPS Strategy"; 76 "iH65nx" "GNSS Data"; 77 "iH66nn" "DGPS Source"
- 78 "iH67n0" "GNSS Height"; 79 "iH7000" "User Defined"; 80 "iH7010" "User Defined"; 81 "iH7020" "User Defined"; 82 "iH7021" "User Defined"; 83 "iE1xxx" "Fix"
- 84 "iE12n0" "Navigation"; 85 "iE14n0" "Singlebeam"; 86 "iE16n0" "USBL"; 87 "iE17n0" "PRH Sensor"; 88 "iE22n0" "Compass Data"; 89 "iE24n1" "Auxiliary Data"
- 90 "iE25n0" "Streamer Data"; 91 "iE32n0" "Gun Array Depth"; 92 "iE33n0" "Gun Firing Sequence"; 93 "iE34n0" "Gun Array Pressure"; 94 "iE52nn" "Observation"; 95 "iE54nn" "Observation"
- 96 "iE55nn" "Quality"; 97 "iE55nn" "Corrections"; 98 "iE620n" "GNSS Position"; 99 "iE621n" "GNSS Position"; 100 "iE6303" "GNSS Data"; 101 "iE640n" "GNSS Data"
- 102 "iE65nn" "DGPS Source"; 103 "iE7010" "User Defined"; 104 "iT1001" "Cycle"; 105 "iT14n0" "Singlebeam"; 106 "iT16n0" "USBL"; 107 "iT17n0" "PRH Sensor"
- 108 "iT52nn" "Observation"; 109 "iT54nn" "Observation"; 110 "iT55nn" "Quality"; 111 "iT56nn" "Corrections"; 112 "iT620n" "GNSS Position"; 113 "iT621n" "GNSS Position"
- 114 "iT6303" "GNSS Data"; 115 "iT631x" "GNSS Ephemeris"; 116 "iT632x" "GNSS UTC Iono"; 117 "iT6330" "GNSS Meteo"; 118 "iT640n" "GNSS Data"; 119 "iT65nn" "DGPS Source"
- 120 "iT67n0" "GNSS Height"; 121 "iT7010" "User Defined"; 122 "iC0001" "Comment"; 123 "iC0002" "Comment"; 124 "iC0003" "Comment"; 125 "iQ1xxx" "Fix"
- 126 "iQ1001" "Cycle"; 127 "iQ12n0" "Navigation"; 128 "iQ16n0" "USBL"; 129 "iQ55nn" "Quality"; 130 "iQ621n" "GNSS Position"; 131 "iQ631x" "GNSS Ephemeris"
- 132 "iQ632x" "GNSS UTC Iono"; 133 "iQ6330" "GNSS Meteo"; 134 "iQ65nn" "DGPS Source"; 135 "iQ0001" "Survey Comment"; 136 "iQ0002" "Line Comment"; 137 "iQ0003" "Event Comment"
- 138 "iH8000" "Closure"; 139 "iH0020" "UTC to GPS"; 140 "iH8100" "Corrections"; 141 "iH81n0" "Corrections"; 142 "iQ5066" "Fixed Node"; 143 "iQ8600" "P5/94"
- 144 "iH85x0" "Multibeam"; 145 "iE8500" "Multibeam"; 146 "iE8600" "P5/94"; 147 "iQ8700" "Gun Controller"; 148 "iE8700" "Gun Controller"; 149 "iQ1002" "Heartbeat"
- 150 "iT1002" "Heartbeat"; 151 "iQ1003" "Version"; 152 "iE8800" "Manual Layback"; 153 "iH0021" "Survey Unit"; 154 "iH17x2" "PRH Sensor"; 155 "iQ8900" "Side Scan Sonar"
- 156 "iE8900" "Side Scan Sonar"; 157 "iQ9000" "Raw Data"; 158 "iE9000" "Raw Data"; 159 "iQ1004" "Last ID"; 160 "iQ1466" "Chart Datum"; 161 "iQ1005" "Last ID"
- 162 "iQ10x1" "Squat Model"; 163 "iQ10x2" "Squat Model"; 164 "iH6266" "GNSS Position"; 165 "iE62nn" "GNSS Position"; 166 "iH021n" "Object"; 167 "iH022n" "Streamer"
- 168 "iH023n" "Gun Array"; 169 "iH024n" "Towed Buoy"; 170 "iH91x1" "Multitransducer"; 171 "iH9102" "Multitransducer"; 172 "iE9101" "Multitransducer"; 173 "iH9201" "Side Scan Sonar"
- 174 "iH920n" "Side Scan Sonar"; 175 "iE9201" "Side Scan Sonar"; 176 "iH0000" "Line Name"; 177 "iQ8601" "Eventing OLD"; 178 "iE8601" "Eventing OLD"; 179 "iQ1470" "Chart Datum"
- 180 "iH5070" "Fixed Node"; 181 "iH6270" "GNSS Position"; 182 "iH10x0" "Reference Point"; 183 "iH14nn" "Singlebeam"; 184 "iQ1471" "Chart Datum"; 185 "iQ9300" "Target"
- 186 "iE9300" "Target"; 187 "iQ9400" "SVP"; 188 "iQ0120" "Datum Shift"; 189 "iH8200" "Output"; 190 "iH14nx" "Singlebeam"; 191 "iH8500" "Multibeam"
- 192 "iH9101" "Multitransducer"; 193 "iH1500" "Sound Velocity"; 194 "iH1501" "Sound Velocity"; 195 "iH16n1" "USBL System"; 196 "iH17x0" "PRH Sensor"; 197 "iH10n0" "Reference Point"
- 198 "iQ1472" "Chart Datum"; 199 "iH6272" "GNSS Position"; 200 "iH65nn" "DGPS Source"; 201 "iH51n0" "Variable Node"; 202 "iH16n0" "USBL System"; 203 "iQ1474" "Chart Datum"
- 204 "iH5000" "Fixed Node"; 205 "iH62nn" "GNSS Position"; 206 "iH0120" "Datum Shift"; 207 "iH9500" "Dredging"; 208 "iH9510" "Dredging"; 209 "iH9511" "Dredging"
- 210 "iH951n" "Dredging"; 211 "iE9500" "Dredging"; 212 "iH9600" "Trigger"; 213 "iQ10n1" "Squat Model"; 214 "iQ10n2" "Squat Model"; 215 "iQ1000" "Fix"
- 216 "iE1000" "Fix"; 217 "iH9501" "Dredging"; 218 "iH17n0" "PRH Sensor"; 219 "iH1475" "Singlebeam"; 220 "iH8575" "Multibeam"; 221 "iH9175" "Multitransducer"
- 222 "iE1475" "Singlebeam"; 223 "iE8575" "Multibeam"; 224 "iE9175" "Multitransducer"; 225 "iH9512" "Dredging"; 226 "iH1775" "PRH Sensor"; 227 "iE1775" "PRH Sensor"
- 228 "iQ0140" "Chart Datum"; 229 "iH025n" "Pipe Bundle"; 230 "iH4200" "Node Link"; 231 "iH9700" "Control"; 232 "iT1003" "Event"; 233 "iH0010" "Meta Data"
- 234 "iH9800" "Raw Data"; 235 "iE9800" "Raw Data"; 236 "iH0141" "Local Grid"; 237 "iH0191" "Rectangular"; 238 "iQ9001" "Raw Data"; 239 "iE9001" "Raw Data"
- 240 "iQ9002" "Water Column"; 241 "iQ1006" "PPS"; 242 "iE1006" "PPS"; 243 "iQ9003" "Snippets"; 244 "iH5900" "Simplified ATT"; 245 "iH59nn" "Full Harmonics ATT"
- 246 "iH0121" "Datum Epoch"; 247 "iQ0121" "Datum Epoch"; 248 "iH8400" "Multibeam"; 249 "iQ1007" "PPS Timetag"; 250 "iE1007" "PPS Timetag"; 251 "iQ1008" "PPS Pulse"
- 252 "iE1008" "PPS Pulse"; 253 "iH9103" "Bending Model"; 254 "iQ8602" "Eventing"; 255 "iE8602" "Eventing"; 256 "iQ0300" "Driver Setting"; 257 "iQ9004" "Sub Bottom Profiling"
- 258 "iH6282" "GNSS Position"; 259 "iE6282" "GNSS Position"; 260 "iQ1682" "USBL"; 261 "iE1682" "USBL"; 262 "iH9900" "ADCP"; 263 "iE9900" "ADCP"
- 264 "iH9520" "Dumping"; 265 "iQ9005" "Sub Bottom Profiling"; 266 "iQ9005n" "Sub Bottom Profiling"; 267 "iH021m" "Object"; 268 "iH021s" "Shape"; 269 "iH0400" "BLOB"
- 270 "iH0401" "BLOB"; 271 "iQ1009" "Last ID"; 272 "iH0110" "WKT1"

Data sizes (`GetRecordDataSize`): the size in bytes of the data block of a record of each type; 0 for every type not listed and for ids outside 1-272.

| data size (bytes) | record types |
|---|---|
| 1 | 135-137 |
| 3 | 74 |
| 4 | 125, 126, 132, 133, 139, 143, 147, 149, 155, 157, 177, 187, 215, 272 |
| 8 | 129, 131, 151 |
| 12 | 67, 127, 130, 134, 142, 154, 231, 269 |
| 16 | 33, 141, 160 |
| 20 | 36, 75, 159, 161 |
| 24 | 81, 163, 185, 266 |
| 28 | 24, 48, 50, 55, 60 |
| 32 | 53, 162, 171, 179, 189, 194, 213, 271 |
| 36 | 57, 128 |
| 40 | 37, 42, 46, 140, 173, 188, 247 |
| 44 | 64 |
| 48 | 51, 153, 214, 253 |
| 52 | 174, 202 |
| 53 | 3, 5-8 |
| 56 | 1, 4, 10, 18, 38, 54, 62, 184, 201 |
| 60 | 2, 43 |
| 64 | 12, 17, 68, 210 |
| 72 | 13, 14, 21, 22, 34, 66, 73, 164, 195, 198, 241, 248, 260, 264 |
| 75 | 47 |
| 76 | 56, 69, 79, 82, 267 |
| 80 | 9, 16, 23, 29-32, 44, 45, 49, 52, 58, 61, 70, 80, 249, 251 |
| 84 | 11, 15, 39, 41, 71, 72, 77 |
| 88 | 19, 181, 182, 206, 229, 238, 240, 246, 254 |
| 96 | 40, 63, 144, 257, 265 |
| 100 | 59, 138 |
| 104 | 20, 65, 76, 78, 170, 197, 199, 237 |
| 108 | 183 |
| 112 | 35, 200, 208, 212, 230, 262 |
| 120 | 176, 196 |
| 128 | 180 |
| 136 | 193 |
| 152 | 256 |
| 160 | 192 |
| 176 | 234, 236 |
| 180 | 191 |
| 184 | 190 |
| 200 | 217 |
| 208 | 243 |
| 248 | 218 |
| 296 | 209 |
| 312 | 226 |
| 336 | 221 |
| 352 | 219 |
| 360 | 220 |
| 368 | 225 |
| 376 | 244 |
| 400 | 268 |
| 552 | 207 |
| 664 | 205 |
| 688 | 204 |
| 712 | 258 |
| 1184 | 203 |
| 1192 | 228 |
| 1280 | 233 |
| 1608 | 245 |
| 2060 | 270 |
| 2864 | 28 |
| 2868 | 27 |
| 2872 | 26 |
| 2880 | 25 |
| 28064 | 169 |
| 28068 | 168 |
| 28072 | 167 |
| 28080 | 166 |

Key identifiers (`GetRecordKeyIds`): up to three int32 identifiers that key a record of a type, taken from its data block (di = the int32 at byte offset 4i of the data); every key not named is -1.

| record types | key 1 | key 2 | key 3 |
|---|---|---|---|
| 12, 13, 30-33, 66, 67, 69, 72, 126, 138, 143, 147, 155, 157, 173, 177, 185, 187, 189, 193, 194, 197, 207, 213, 214, 229, 256, 268, 269 | d0 | - | - |
| 39, 54-61, 127, 129, 188, 195, 202, 206, 230, 246, 247, 248, 270 | d0 | d1 | - |
| 65 | d1 | int32 at offset 44 | - |
| 68, 77, 131, 171, 201, 208-210, 212, 220, 221, 225, 231, 238, 240, 243, 249, 251, 253, 254, 257, 262, 264, 265 | d1 | - | - |
| 70, 174, 219, 226, 234, 241, 266 | d1 | d2 | - |
| 71 | d0 | d4 | - |
| 73, 128, 205 | d0 | d1 | d2 |
| 78 | d2 | d3 | - |
| 134 | d0 | d2 | - |
| 166-169, 267 | int32 at offset 40 | - | - |
| 200 | d1 | d5 | - |
| 204 | d0 | int32 at offset 32, plus 1 | - |
| 217, 228 | d2 | - | - |
| 244, 245 | d4 | d2 | - |
| 258 | d2 | d3 | d4 |
| 260 | d1 | d2 | d3 |

Geodetic set-up types (`IsGeodeticSetupRecordType`): 11, 12, 13, 15-23, 139, 153, 188, 206, 228, 236, 237, 246, 247 and 272 (magnetic variation, ellipsoid, datum shifts, projections, UTC to GPS, survey unit, chart datum, local grid, rectangular grid, datum epochs, WKT1).

Record labels (`GetRecordLabel` (type, data)): the text shown for one record in a list of records.

| record types | label |
|---|---|
| 39, 58, 65, 72, 200, 201 | the data's text at offset 8 |
| 56, 66, 128 | text at offset 12 |
| 69, 204 | text at offset 4 |
| 71 | text at offset 39 |
| 73 | text at offset 28 |
| 77 | text at offset 27 |
| 193 | text at offset 100 |
| 205 | text at offset 616 |
| 219 | text at offset 32 |
| 220, 260 | text at offset 16 |
| 221, 244, 245 | text at offset 20 |
| 226 | text at offset 72 |
| 258 | text at offset 632 |
| 126 | "--- Cycle Record" |
| 149 | "--- Heartbeat" |
| 151 | "--- Version Info" |
| 159 | "--- Last Used ID's" |
| 161 | "--- Last Used ID's (extension)" |
| 195, 202 | "-" |
| 215 | "--- Fix Info" |
| 241 | "--- PPS" |
| 249 | "PPS timetag %d" with the int32 at offset 4 |
| 251 | "PPS pulse %d" with the int32 at offset 4 |
| 271 | "--- Last Used ID's (extension 2)" |
| any other | the type's code (`GetRecordTypeName` (type, true)) |

)tbl";

// Returns the text from the start of the from mark, mark included, up to but without the to mark.
// A missing from gives an empty string, and a missing to gives everything up to the end.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t a = text.find(from);
    if (a == std::string::npos)
        return {};
    const size_t b = text.find(to, a);
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Every id 0-272 with code and name must match; the list must be complete.
void CheckNames(const std::string& text)
{
    const std::string list = Between(text, "The full list, as id, code, name", "Data sizes (");
    // A set counts an id once even if it is listed twice, so its size at the end shows whether an
    // id is missing.
    std::set<int> seen;
    // Items read: <id> "<code>" "<name>", separated by semicolons on lines
    // that start with "- ".
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        // Skips the introductory sentence, which also contains quotes and semicolons and would
        // otherwise be read as items.
        if (line.rfind("- ", 0) != 0)
            continue;
        std::istringstream items(line.substr(2));
        std::string item;
        while (std::getline(items, item, ';')) {
            item = dbtest::Trim(item);
            // In an item such as 17 "iH0150" "Transverse Mercator" the id stands before the first
            // quote, the code between the first two and the name between the last two.
            const size_t q1 = item.find('"'), q2 = item.find('"', q1 + 1);
            const size_t q3 = item.find('"', q2 + 1), q4 = item.find('"', q3 + 1);
            // In a helper an ASSERT returns from that helper only, so the test still goes on to
            // the next table. It also requires the helper to return void.
            ASSERT_NE(q4, std::string::npos) << item;
            const int id = std::stoi(item.substr(0, q1));
            seen.insert(id);
            EXPECT_STREQ(GetRecordTypeName(id, TRUE), item.substr(q1 + 1, q2 - q1 - 1).c_str()) << "code of " << id;
            EXPECT_STREQ(GetRecordTypeName(id, FALSE), item.substr(q3 + 1, q4 - q3 - 1).c_str()) << "name of " << id;
        }
    }
    // The ids start at 0, hence one more than the highest: 273 for a highest id of 272.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kHdrRecordTypeMax + 1));
}

void CheckSizes(const std::string& text)
{
    // The table is turned round, from a size with its types to a type with its size, so that ids
    // not listed can be checked as well.
    std::map<int, unsigned> expected;
    for (const auto& row : dbtest::TableRows(text, "Data sizes ("))
        for (int id : dbtest::IdList(row.at(1))) {
            // A type listed twice is reported even when both rows give the same size; the later
            // row is then the one compared.
            EXPECT_EQ(expected.count(id), 0u) << "type " << id << " listed twice";
            expected[id] = static_cast<unsigned>(std::stoul(row.at(0)));
        }
    // This counts types, not rows. Giving one more type a size means raising the number here.
    EXPECT_EQ(expected.size(), 202u); // the parser dropped no row
    // The loop goes one id past either end of the range, where the size has to be 0 too.
    for (int id = -1; id <= kHdrRecordTypeMax + 1; ++id) {
        const unsigned want = expected.count(id) ? expected[id] : 0u;
        EXPECT_EQ(GetRecordDataSize(id), want) << "type " << id;
    }
}

// A data block whose int32 at byte offset o (o a multiple of 4) is 1000 + o.
std::vector<BYTE> KeyData(size_t size)
{
    // At least 64 bytes, because some types hold only a few bytes or have no size at all, while
    // the highest offset read for a key is 44. Without the minimum, data() of an empty vector
    // could be null.
    std::vector<BYTE> data(std::max<size_t>(size, 64), 0);
    // The bound keeps the last write inside blocks whose size is no multiple of 4, such as the 75
    // bytes of type 47. As every offset holds a different value, a key read from the wrong place
    // shows up by its number.
    for (size_t o = 0; o + 4 <= data.size(); o += 4) {
        const int32_t v = static_cast<int32_t>(1000 + o);
        std::memcpy(&data[o], &v, 4);
    }
    return data;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Turns a table cell into the value KeyData puts at that place: "-" gives -1, "d2" gives 1008,
// "int32 at offset 44" gives 1044, and "int32 at offset 32, plus 1" gives 1033.
int ExpectedKey(const std::string& form)
{
    const std::string at = "int32 at offset ";
    if (form == "-")
        return -1;
    // The cast matters because isdigit is undefined for negative values, which a plain char may
    // hold.
    if (form.size() == 2 && form[0] == 'd' && std::isdigit(static_cast<unsigned char>(form[1])))
        return 1000 + 4 * (form[1] - '0');
    if (StartsWith(form, at)) {
        const bool plus1 = form.find(", plus 1") != std::string::npos;
        // stoi stops at the comma, so the "plus 1" part does not disturb the offset.
        return 1000 + std::stoi(form.substr(at.size())) + (plus1 ? 1 : 0);
    }
    ADD_FAILURE() << "key form not understood: " << form;
    // No key in these tests can be -2: they are -1 or at least 1000. The comparison in CheckKeys
    // therefore fails as well and names the type.
    return -2;
}

void CheckKeys(const std::string& text)
{
    std::set<int> keyed;
    for (const auto& row : dbtest::TableRows(text, "Key identifiers (")) {
        for (int id : dbtest::IdList(row.at(0))) {
            keyed.insert(id);
            const auto data = KeyData(GetRecordDataSize(id));
            // -7 is neither the mark for no key nor a value found in the data, so a key that the
            // function leaves unwritten is noticed.
            int k1 = -7, k2 = -7, k3 = -7;
            GetRecordKeyIds(id, data.data(), &k1, &k2, &k3);
            EXPECT_EQ(k1, ExpectedKey(row.at(1))) << "key 1 of " << id;
            EXPECT_EQ(k2, ExpectedKey(row.at(2))) << "key 2 of " << id;
            EXPECT_EQ(k3, ExpectedKey(row.at(3))) << "key 3 of " << id;
        }
    }
    // A lower bound against a parser that finds only part of the table, which would otherwise
    // leave little to compare.
    EXPECT_GT(keyed.size(), 90u);
    for (int id = 0; id <= kHdrRecordTypeMax; ++id) {
        if (keyed.count(id))
            continue;
        const auto data = KeyData(GetRecordDataSize(id));
        // Starting from 0 makes sure that the -1 is written by the function for types without
        // keys.
        int k1 = 0, k2 = 0, k3 = 0;
        GetRecordKeyIds(id, data.data(), &k1, &k2, &k3);
        EXPECT_TRUE(k1 == -1 && k2 == -1 && k3 == -1) << "type " << id << " has no keys";
    }
}

void CheckGeodetic(const std::string& text)
{
    std::string line = Between(text, "Geodetic set-up types (", "\n");
    // The part up to the colon goes first, because it holds the parenthesis around the function
    // name. Only then is the first parenthesis the one that opens the descriptions, which the next
    // line cuts off.
    line = line.substr(line.find(':') + 1);
    line = line.substr(0, line.find('('));
    const size_t andAt = line.find(" and ");
    ASSERT_NE(andAt, std::string::npos);
    // Five characters, the word with its two spaces, become a comma and a space, so "247 and 272"
    // reads as "247, 272" for IdList.
    line.replace(andAt, 5, ", ");
    const std::vector<int> ids = dbtest::IdList(line);
    // 22 is the number of ids after the range 15-23 has been expanded to nine.
    ASSERT_EQ(ids.size(), 22u);
    const std::set<int> geodetic(ids.begin(), ids.end());
    // The result is compared with TRUE itself, so returning some other nonzero value would fail.
    for (int id = -1; id <= kHdrRecordTypeMax + 1; ++id)
        EXPECT_EQ(IsGeodeticSetupRecordType(id), geodetic.count(id) ? TRUE : FALSE) << "type " << id;
}

// A rule in the table has one of three forms: a text at an offset, a format with a number at an
// offset, or a fixed text in quotes. For each type the checker fills a block to suit the rule and
// works out the label it should give.
void CheckLabels(const std::string& text)
{
    std::set<int> labelled;
    for (const auto& row : dbtest::TableRows(text, "Record labels (")) {
        // This row names no ids; it is covered by the loop over the remaining types at the end.
        if (row.at(0) == "any other")
            continue;
        const std::string rule = row.at(1);
        // The search skips whatever comes before, so "the data's text at offset 8" and "text at
        // offset 12" are read alike.
        const size_t textAt = rule.find("text at offset ");
        const std::string withText = "\" with the int32 at offset ";
        const size_t withAt = rule.find(withText);
        for (int id : dbtest::IdList(row.at(0))) {
            labelled.insert(id);
            std::vector<BYTE> data(GetRecordDataSize(id), 0);
            // A label read from the data needs a block to put it in, so each type in this table
            // must have a size.
            ASSERT_FALSE(data.empty()) << "type " << id;
            std::string want;
            if (textAt != std::string::npos) {
                const size_t at = std::stoul(rule.substr(textAt + std::string("text at offset ").size()));
                // The id is part of the text, for example "label205", so a label left over from
                // another type cannot pass.
                want = "label" + std::to_string(id);
                // Guards the copy below, which also writes the terminator: "label205" takes 9
                // bytes from offset 616, ending at 625 of 664.
                ASSERT_LE(at + want.size() + 1, data.size());
                std::memcpy(&data[at], want.c_str(), want.size() + 1);
            } else if (withAt != std::string::npos) {
                // The number differs by type as well: 249 gives 4249 and so the label "PPS timetag
                // 4249".
                const int32_t v = 4000 + id;
                std::memcpy(&data[std::stoul(rule.substr(withAt + withText.size()))], &v, 4);
                // The rule begins with a quote and withAt is the position of the closing one, so
                // the format starts at 1 and is withAt - 1 characters long.
                const std::string format = rule.substr(1, withAt - 1);
                const size_t pct = format.find("%d");
                ASSERT_NE(pct, std::string::npos);
                // The two characters of %d are replaced by the number, and whatever follows them
                // is kept.
                want = format.substr(0, pct) + std::to_string(v) + format.substr(pct + 2);
            } else {
                want = dbtest::Unquote(rule);
            }
            EXPECT_STREQ(GetRecordLabel(id, data.data()), want.c_str()) << "type " << id;
        }
    }
    EXPECT_EQ(labelled.size(), 36u);
    for (int id = 0; id <= kHdrRecordTypeMax; ++id) {
        if (labelled.count(id))
            continue;
        // Types without a size still get one byte, so that a real pointer is passed. The filling
        // of x would show in a label that was wrongly taken from the data.
        std::vector<BYTE> data(std::max<unsigned>(GetRecordDataSize(id), 1), 'x');
        EXPECT_EQ(GetRecordLabel(id, data.data()), GetRecordTypeName(id, TRUE)) << "type " << id;
    }
}

struct Source {
    const char* what;
    std::string text;
};

std::vector<Source> Sources()
{
    // The compiled-in copy always comes first, so the reference document, when there is one, is at
    // index 1, where its test looks for it.
    std::vector<Source> sources{{"compiled-in copy", kCatalogueText}};
    // An empty string means that the document could not be had; the list then keeps its single
    // entry.
    const std::string doc = dbtest::ReferenceDocument();
    if (!doc.empty())
        sources.push_back({"reference document", Between(doc, "The full list, as id, code, name", "**Interfaces**")});
    return sources;
}

} // namespace

// Needs no outside data, so the tables are checked even where the reference document is absent.
TEST(HdrRecordTypes, CatalogueEqualsTheCompiledInTables)
{
    const std::string text = kCatalogueText;
    CheckNames(text);
    CheckSizes(text);
    CheckKeys(text);
    CheckGeodetic(text);
    CheckLabels(text);
}

TEST(HdrRecordTypes, CatalogueEqualsTheReferenceDocument)
{
    const auto sources = Sources();
    // A missing document is a failure and not a skip. FAIL also leaves the test, so the index
    // below is valid.
    if (sources.size() < 2)
        FAIL() << "tests/data/published lacks the record type list";
    const std::string& text = sources[1].text;
    // The text is empty when the document has no heading of that wording; stopping here gives one
    // clear failure instead of many from the checkers.
    ASSERT_FALSE(text.empty());
    CheckNames(text);
    CheckSizes(text);
    CheckKeys(text);
    CheckGeodetic(text);
    CheckLabels(text);
}

TEST(HdrRecordTypes, NamesOutsideTheCatalogue)
{
    EXPECT_STREQ(GetRecordTypeName(153, TRUE), "iH0021");
    EXPECT_STREQ(GetRecordTypeName(153, FALSE), "Survey Unit");
    EXPECT_STREQ(GetRecordTypeName(0, TRUE), "undef");
    // Ids past either end give a text that contains the id, whether the code or the name is asked
    // for.
    EXPECT_STREQ(GetRecordTypeName(273, FALSE), "Unsupported (273)");
    EXPECT_STREQ(GetRecordTypeName(-4, TRUE), "Unsupported (-4)");
    // The code is one character longer than the iQ9005 of type 265, so cutting codes to six
    // characters would mix up the two types.
    EXPECT_STREQ(GetRecordTypeName(266, TRUE), "iQ9005n");
    // An unknown type has no label rule, so the label falls back to the text for its code,
    // whatever the data holds.
    EXPECT_STREQ(GetRecordLabel(500, "abc"), "Unsupported (500)");
}

TEST(HdrRecordTypes, KeyIdsWriteOnlyTheGivenPointers)
{
    // 688 bytes is the data size of type 204, whose second key is the int32 at offset 32 plus 1:
    // the 4 stored there comes back as 5.
    std::vector<BYTE> data(688, 0);
    const int32_t id = 9, node = 4;
    std::memcpy(&data[0], &id, 4);
    std::memcpy(&data[32], &node, 4);
    // k3 starts at 77 because a key that the type does not have must be overwritten with -1, not
    // left alone.
    int k1 = 0, k3 = 77;
    GetRecordKeyIds(204, data.data(), &k1, nullptr, &k3);
    EXPECT_EQ(k1, 9);
    EXPECT_EQ(k3, -1);
    int k2 = 0;
    GetRecordKeyIds(204, data.data(), nullptr, &k2, nullptr);
    EXPECT_EQ(k2, 5);
}

// Labels are read inside the entry's data, not at fixed offsets whatever the
// block holds: a short block (from another process, or of a stored size the
// catalogue does not check) or a text without its terminator would run past
// the data.
TEST(HdrRecordTypes, LabelsStayInsideTheEntrysData)
{
    struct Case {
        const char* legend;
        int type;
        std::vector<BYTE> data;
        const char* label;
    };
    // Takes ints so that a row can mix numbers and characters; each one is narrowed to a byte.
    auto bytes = [](std::initializer_list<int> v) {
        std::vector<BYTE> b;
        for (int x : v)
            b.push_back(static_cast<BYTE>(x));
        return b;
    };
    // Each block is cut relative to the offset its type reads from: type 69 has its text at 4,
    // type 73 at 28, type 205 at 616, type 220 at 16, and type 249 has a number at 4. Where
    // nothing is left to read, a text becomes empty and a number becomes 0.
    const Case cases[] = {
        {"text ends at the block's end without a terminator", 69, bytes({0, 0, 0, 0, 'N', 'o', 'd', 'e'}), "Node"},
        {"block ends before the text's offset", 205, bytes({1, 2, 3, 4}), ""},
        {"block ends at the text's offset", 73, std::vector<BYTE>(28, 'z'), ""},
        {"number beyond a short block", 249, bytes({1, 2, 3}), "PPS timetag 0"},
        {"text inside the block stops at its terminator", 220,
         bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'M', 'B', 0, 'x'}), "MB"},
    };
    for (const Case& c : cases) {
        // An exactly sized heap copy, so that the sanitizer sees any read past it.
        std::unique_ptr<BYTE[]> block(new BYTE[c.data.size()]);
        std::memcpy(block.get(), c.data.data(), c.data.size());
        // The third argument is the length of the block, which is what lets the reading stop at
        // its end without a terminator.
        EXPECT_STREQ(GetRecordLabel(c.type, block.get(), static_cast<int>(c.data.size())), c.label) << c.legend;
    }
    // Key ids beyond a short block stay -1.
    const BYTE shortKey[4] = {5, 0, 0, 0};
    int k1 = 0, k2 = 0;
    // Type 73 has its keys at offsets 0, 4 and 8. Four bytes hold only the first, so the second
    // comes back as -1 instead of being read past the end.
    GetRecordKeyIds(73, shortKey, 4, &k1, &k2, nullptr);
    EXPECT_EQ(k1, 5);
    EXPECT_EQ(k2, -1);
}

TEST(HdrRecordTypes, GroupingKeepsListOrderPerType)
{
    CHdrList list;
    // The entries are added without data, since the grouping is by type alone. AddEntry's return
    // value is the pointer that the groups have to contain.
    void* a = list.AddEntry(13, 72, nullptr);
    void* b = list.AddEntry(24, 28, nullptr);
    void* c = list.AddEntry(13, 72, nullptr);
    void* d = list.AddEntry(272, 4, nullptr);
    void* e = list.AddEntry(11, 84, nullptr);
    const HdrEntriesByType all = GroupHeaderEntriesByType(list);
    ASSERT_EQ(all.size(), 4u);
    // The map sorts by type, so 11 comes first although it was added last.
    EXPECT_EQ(all.begin()->first, 11); // ordered by type
    // Within a type the order of the list is kept, even with an entry of type 24 between the two.
    EXPECT_EQ(all.at(13), (std::vector<void*>{a, c}));
    EXPECT_EQ(all.at(24), (std::vector<void*>{b}));
    // Of the four types only 24 is not geodetic, which leaves 11, 13 and 272.
    const HdrEntriesByType geodetic = GroupGeodeticEntriesByType(list);
    ASSERT_EQ(geodetic.size(), 3u);
    EXPECT_EQ(geodetic.count(24), 0u);
    EXPECT_EQ(geodetic.at(272), (std::vector<void*>{d}));
    EXPECT_EQ(geodetic.at(11), (std::vector<void*>{e}));
}
