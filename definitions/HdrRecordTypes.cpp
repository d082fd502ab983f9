/*
 * Answers questions about a header record from its type number, and for keys and labels from its
 * data block too. The facts sit in constant tables: names and sizes are reached by index, while
 * keys, geodetic membership and labels are found by scanning rows with FindRow. The forms of
 * GetRecordKeyIds and GetRecordLabel without a size look it up with GetRecordDataSize and pass on
 * to the forms that take one, where the bounds checks are. Grouping walks a CHdrList once and
 * collects data pointers under their type. Nothing here changes after compilation, so calls need
 * no set-up and no order.
 */
#include "definitions/HdrRecordTypes.h"

#include "definitions/HdrList.h"

#include <array>
#include <cstring>

namespace {

// One row of kTypeNames, whose position in the table is the type id. The code does not identify a
// type uniquely: ids 96 and 97 both carry "iE55nn", so the table can be read from id to code but
// not back.
struct TypeName {
    const char* code;
    const char* name;
};

// Code and display name of every record type, by id.
constexpr TypeName kTypeNames[] = {
    {"undef", "Undefined"}, // 0
    {"iHxxxx", "Line Name"}, // 1
    {"iH0001", "Project Name"}, // 2
    {"iH0002", "Project Data"}, // 3
    {"iH0003", "Media Format"}, // 4
    {"iH0004", "Client"}, // 5
    {"iH0005", "Contractor"}, // 6
    {"iH0006", "Contractor"}, // 7
    {"iH0007", "Contractor"}, // 8
    {"iH00n8", "Line Data"}, // 9
    {"iH00n9", "Waypoint Data"}, // 10
    {"iH0100", "Magnetic Variation"}, // 11
    {"iH0101", "Magnetic Variation"}, // 12
    {"iH011n", "Datum Ellipsoid"}, // 13
    {"iHx12x", "Datum Shift"}, // 14
    {"iH0130", "Datum Shift"}, // 15
    {"iH0140", "Projection"}, // 16
    {"iH0150", "Transverse Mercator"}, // 17
    {"iH0160", "Mercator"}, // 18
    {"iH0170", "Lambert"}, // 19
    {"iH0180", "Oblique Mercator"}, // 20
    {"iH0181", "Tangent Plane"}, // 21
    {"iH0190", "Stereographic"}, // 22
    {"iH0199", "Projection"}, // 23
    {"iH0200", "Summary"}, // 24
    {"iH021x", "Object"}, // 25
    {"iH022x", "Streamer"}, // 26
    {"iH023x", "Gun Array"}, // 27
    {"iH024x", "Towed Buoy"}, // 28
    {"iH10xx", "Reference Point"}, // 29
    {"iH11n0", "Steered Point"}, // 30
    {"iH12n0", "Navigation"}, // 31
    {"iH12n1", "Quality"}, // 32
    {"iH13n0", "Vessel Time"}, // 33
    {"iH14xx", "Singlebeam"}, // 34
    {"iH15x0", "Sound Velocity"}, // 35
    {"iH15x1", "Sound Velocity"}, // 36
    {"iH16x0", "USBL System"}, // 37
    {"iH16x1", "USBL System"}, // 38
    {"iH16n2", "USBL System"}, // 39
    {"iH17xx", "PRH Sensor"}, // 40
    {"iH17x1", "PRH Sensor"}, // 41
    {"iH21n0", "Streamer Geometry"}, // 42
    {"iH21n1", "Streamer Geometry"}, // 43
    {"iH21n2", "Streamer Compass"}, // 44
    {"iH21n3", "Streamer Depth"}, // 45
    {"iH22n0", "Compass Location"}, // 46
    {"iH2300", "Compass Correction"}, // 47
    {"iH23n0", "Compass Correction"}, // 48
    {"iH2301", "Compass Correction"}, // 49
    {"iH23n1", "Compass Correction"}, // 50
    {"iH24n0", "Seismic Receiver"}, // 51
    {"iH24n1", "Auxiliary Channel"}, // 52
    {"iH25n0", "Streamer Depth"}, // 53
    {"iH31n0", "Gun Array Geometry"}, // 54
    {"iH31n1", "Gun Definition"}, // 55
    {"iH32n0", "Gun Array Depth"}, // 56
    {"iH32n1", "Gun Array Depth"}, // 57
    {"iH32n2", "Gun Array Depth"}, // 58
    {"iH33n0", "Gun Firing Sequence"}, // 59
    {"iH34n0", "Gun Array Pressure"}, // 60
    {"iH34n1", "Gun Array Pressure"}, // 61
    {"iH41n0", "Towed Buoy"}, // 62
    {"iH5066", "Fixed Node"}, // 63
    {"iH5166", "Variable Node"}, // 64
    {"iH52nn", "Observation"}, // 65
    {"iH5306", "Observation"}, // 66
    {"iH5307", "Composite Range"}, // 67
    {"iH54nn", "Observation"}, // 68
    {"iH5500", "Quality"}, // 69
    {"iH56n0", "Corrections"}, // 70
    {"iH600n", "GNSS System"}, // 71
    {"iH610n", "DGPS Station"}, // 72
    {"iH620n", "GNSS Position"}, // 73
    {"iH6300", "GNSS Strategy"}, // 74
    {"iH6301", "DGPS Strategy"}, // 75
    {"iH65nx", "GNSS Data"}, // 76
    {"iH66nn", "DGPS Source"}, // 77
    {"iH67n0", "GNSS Height"}, // 78
    {"iH7000", "User Defined"}, // 79
    {"iH7010", "User Defined"}, // 80
    {"iH7020", "User Defined"}, // 81
    {"iH7021", "User Defined"}, // 82
    {"iE1xxx", "Fix"}, // 83
    {"iE12n0", "Navigation"}, // 84
    {"iE14n0", "Singlebeam"}, // 85
    {"iE16n0", "USBL"}, // 86
    {"iE17n0", "PRH Sensor"}, // 87
    {"iE22n0", "Compass Data"}, // 88
    {"iE24n1", "Auxiliary Data"}, // 89
    {"iE25n0", "Streamer Data"}, // 90
    {"iE32n0", "Gun Array Depth"}, // 91
    {"iE33n0", "Gun Firing Sequence"}, // 92
    {"iE34n0", "Gun Array Pressure"}, // 93
    {"iE52nn", "Observation"}, // 94
    {"iE54nn", "Observation"}, // 95
    {"iE55nn", "Quality"}, // 96
    {"iE55nn", "Corrections"}, // 97
    {"iE620n", "GNSS Position"}, // 98
    {"iE621n", "GNSS Position"}, // 99
    {"iE6303", "GNSS Data"}, // 100
    {"iE640n", "GNSS Data"}, // 101
    {"iE65nn", "DGPS Source"}, // 102
    {"iE7010", "User Defined"}, // 103
    {"iT1001", "Cycle"}, // 104
    {"iT14n0", "Singlebeam"}, // 105
    {"iT16n0", "USBL"}, // 106
    {"iT17n0", "PRH Sensor"}, // 107
    {"iT52nn", "Observation"}, // 108
    {"iT54nn", "Observation"}, // 109
    {"iT55nn", "Quality"}, // 110
    {"iT56nn", "Corrections"}, // 111
    {"iT620n", "GNSS Position"}, // 112
    {"iT621n", "GNSS Position"}, // 113
    {"iT6303", "GNSS Data"}, // 114
    {"iT631x", "GNSS Ephemeris"}, // 115
    {"iT632x", "GNSS UTC Iono"}, // 116
    {"iT6330", "GNSS Meteo"}, // 117
    {"iT640n", "GNSS Data"}, // 118
    {"iT65nn", "DGPS Source"}, // 119
    {"iT67n0", "GNSS Height"}, // 120
    {"iT7010", "User Defined"}, // 121
    {"iC0001", "Comment"}, // 122
    {"iC0002", "Comment"}, // 123
    {"iC0003", "Comment"}, // 124
    {"iQ1xxx", "Fix"}, // 125
    {"iQ1001", "Cycle"}, // 126
    {"iQ12n0", "Navigation"}, // 127
    {"iQ16n0", "USBL"}, // 128
    {"iQ55nn", "Quality"}, // 129
    {"iQ621n", "GNSS Position"}, // 130
    {"iQ631x", "GNSS Ephemeris"}, // 131
    {"iQ632x", "GNSS UTC Iono"}, // 132
    {"iQ6330", "GNSS Meteo"}, // 133
    {"iQ65nn", "DGPS Source"}, // 134
    {"iQ0001", "Survey Comment"}, // 135
    {"iQ0002", "Line Comment"}, // 136
    {"iQ0003", "Event Comment"}, // 137
    {"iH8000", "Closure"}, // 138
    {"iH0020", "UTC to GPS"}, // 139
    {"iH8100", "Corrections"}, // 140
    {"iH81n0", "Corrections"}, // 141
    {"iQ5066", "Fixed Node"}, // 142
    {"iQ8600", "P5/94"}, // 143
    {"iH85x0", "Multibeam"}, // 144
    {"iE8500", "Multibeam"}, // 145
    {"iE8600", "P5/94"}, // 146
    {"iQ8700", "Gun Controller"}, // 147
    {"iE8700", "Gun Controller"}, // 148
    {"iQ1002", "Heartbeat"}, // 149
    {"iT1002", "Heartbeat"}, // 150
    {"iQ1003", "Version"}, // 151
    {"iE8800", "Manual Layback"}, // 152
    {"iH0021", "Survey Unit"}, // 153
    {"iH17x2", "PRH Sensor"}, // 154
    {"iQ8900", "Side Scan Sonar"}, // 155
    {"iE8900", "Side Scan Sonar"}, // 156
    {"iQ9000", "Raw Data"}, // 157
    {"iE9000", "Raw Data"}, // 158
    {"iQ1004", "Last ID"}, // 159
    {"iQ1466", "Chart Datum"}, // 160
    {"iQ1005", "Last ID"}, // 161
    {"iQ10x1", "Squat Model"}, // 162
    {"iQ10x2", "Squat Model"}, // 163
    {"iH6266", "GNSS Position"}, // 164
    {"iE62nn", "GNSS Position"}, // 165
    {"iH021n", "Object"}, // 166
    {"iH022n", "Streamer"}, // 167
    {"iH023n", "Gun Array"}, // 168
    {"iH024n", "Towed Buoy"}, // 169
    {"iH91x1", "Multitransducer"}, // 170
    {"iH9102", "Multitransducer"}, // 171
    {"iE9101", "Multitransducer"}, // 172
    {"iH9201", "Side Scan Sonar"}, // 173
    {"iH920n", "Side Scan Sonar"}, // 174
    {"iE9201", "Side Scan Sonar"}, // 175
    {"iH0000", "Line Name"}, // 176
    {"iQ8601", "Eventing OLD"}, // 177
    {"iE8601", "Eventing OLD"}, // 178
    {"iQ1470", "Chart Datum"}, // 179
    {"iH5070", "Fixed Node"}, // 180
    {"iH6270", "GNSS Position"}, // 181
    {"iH10x0", "Reference Point"}, // 182
    {"iH14nn", "Singlebeam"}, // 183
    {"iQ1471", "Chart Datum"}, // 184
    {"iQ9300", "Target"}, // 185
    {"iE9300", "Target"}, // 186
    {"iQ9400", "SVP"}, // 187
    {"iQ0120", "Datum Shift"}, // 188
    {"iH8200", "Output"}, // 189
    {"iH14nx", "Singlebeam"}, // 190
    {"iH8500", "Multibeam"}, // 191
    {"iH9101", "Multitransducer"}, // 192
    {"iH1500", "Sound Velocity"}, // 193
    {"iH1501", "Sound Velocity"}, // 194
    {"iH16n1", "USBL System"}, // 195
    {"iH17x0", "PRH Sensor"}, // 196
    {"iH10n0", "Reference Point"}, // 197
    {"iQ1472", "Chart Datum"}, // 198
    {"iH6272", "GNSS Position"}, // 199
    {"iH65nn", "DGPS Source"}, // 200
    {"iH51n0", "Variable Node"}, // 201
    {"iH16n0", "USBL System"}, // 202
    {"iQ1474", "Chart Datum"}, // 203
    {"iH5000", "Fixed Node"}, // 204
    {"iH62nn", "GNSS Position"}, // 205
    {"iH0120", "Datum Shift"}, // 206
    {"iH9500", "Dredging"}, // 207
    {"iH9510", "Dredging"}, // 208
    {"iH9511", "Dredging"}, // 209
    {"iH951n", "Dredging"}, // 210
    {"iE9500", "Dredging"}, // 211
    {"iH9600", "Trigger"}, // 212
    {"iQ10n1", "Squat Model"}, // 213
    {"iQ10n2", "Squat Model"}, // 214
    {"iQ1000", "Fix"}, // 215
    {"iE1000", "Fix"}, // 216
    {"iH9501", "Dredging"}, // 217
    {"iH17n0", "PRH Sensor"}, // 218
    {"iH1475", "Singlebeam"}, // 219
    {"iH8575", "Multibeam"}, // 220
    {"iH9175", "Multitransducer"}, // 221
    {"iE1475", "Singlebeam"}, // 222
    {"iE8575", "Multibeam"}, // 223
    {"iE9175", "Multitransducer"}, // 224
    {"iH9512", "Dredging"}, // 225
    {"iH1775", "PRH Sensor"}, // 226
    {"iE1775", "PRH Sensor"}, // 227
    {"iQ0140", "Chart Datum"}, // 228
    {"iH025n", "Pipe Bundle"}, // 229
    {"iH4200", "Node Link"}, // 230
    {"iH9700", "Control"}, // 231
    {"iT1003", "Event"}, // 232
    {"iH0010", "Meta Data"}, // 233
    {"iH9800", "Raw Data"}, // 234
    {"iE9800", "Raw Data"}, // 235
    {"iH0141", "Local Grid"}, // 236
    {"iH0191", "Rectangular"}, // 237
    {"iQ9001", "Raw Data"}, // 238
    {"iE9001", "Raw Data"}, // 239
    {"iQ9002", "Water Column"}, // 240
    {"iQ1006", "PPS"}, // 241
    {"iE1006", "PPS"}, // 242
    {"iQ9003", "Snippets"}, // 243
    {"iH5900", "Simplified ATT"}, // 244
    {"iH59nn", "Full Harmonics ATT"}, // 245
    {"iH0121", "Datum Epoch"}, // 246
    {"iQ0121", "Datum Epoch"}, // 247
    {"iH8400", "Multibeam"}, // 248
    {"iQ1007", "PPS Timetag"}, // 249
    {"iE1007", "PPS Timetag"}, // 250
    {"iQ1008", "PPS Pulse"}, // 251
    {"iE1008", "PPS Pulse"}, // 252
    {"iH9103", "Bending Model"}, // 253
    {"iQ8602", "Eventing"}, // 254
    {"iE8602", "Eventing"}, // 255
    {"iQ0300", "Driver Setting"}, // 256
    {"iQ9004", "Sub Bottom Profiling"}, // 257
    {"iH6282", "GNSS Position"}, // 258
    {"iE6282", "GNSS Position"}, // 259
    {"iQ1682", "USBL"}, // 260
    {"iE1682", "USBL"}, // 261
    {"iH9900", "ADCP"}, // 262
    {"iE9900", "ADCP"}, // 263
    {"iH9520", "Dumping"}, // 264
    {"iQ9005", "Sub Bottom Profiling"}, // 265
    {"iQ9005n", "Sub Bottom Profiling"}, // 266
    {"iH021m", "Object"}, // 267
    {"iH021s", "Shape"}, // 268
    {"iH0400", "BLOB"}, // 269
    {"iH0401", "BLOB"}, // 270
    {"iQ1009", "Last ID"}, // 271
    {"iH0110", "WKT1"}, // 272
};
// Ties the table length to the highest id, 273 rows for ids 0 to 272, so that GetRecordTypeName
// can index it after a plain range check. It catches a missing or extra row but not two swapped
// ones; a new type has to go at the end, with kHdrRecordTypeMax raised to match.
static_assert(std::size(kTypeNames) == kHdrRecordTypeMax + 1);

// A run of type ids with both ends included, so {15, 23} covers nine types and a single type is
// written with the same number twice. FindRow relies on the member names first and last, which the
// key and label rows share.
struct TypeRange {
    int first;
    int last;
};

// Gives one size in bytes to a run of types, both ends included: {53, 5, 8} means that types 5, 6,
// 7 and 8 each have a 53-byte block.
struct SizeRow {
    unsigned int size;
    int first;
    int last;
};

// Data block sizes; types not listed have none.
constexpr SizeRow kDataSizes[] = {
    {1, 135, 137},
    {3, 74, 74},
    {4, 125, 125}, {4, 126, 126}, {4, 132, 132}, {4, 133, 133}, {4, 139, 139}, {4, 143, 143}, {4, 147, 147},
    {4, 149, 149}, {4, 155, 155}, {4, 157, 157}, {4, 177, 177}, {4, 187, 187}, {4, 215, 215}, {4, 272, 272},
    {8, 129, 129}, {8, 131, 131}, {8, 151, 151},
    {12, 67, 67}, {12, 127, 127}, {12, 130, 130}, {12, 134, 134}, {12, 142, 142}, {12, 154, 154}, {12, 231, 231},
    {12, 269, 269},
    {16, 33, 33}, {16, 141, 141}, {16, 160, 160},
    {20, 36, 36}, {20, 75, 75}, {20, 159, 159}, {20, 161, 161},
    {24, 81, 81}, {24, 163, 163}, {24, 185, 185}, {24, 266, 266},
    {28, 24, 24}, {28, 48, 48}, {28, 50, 50}, {28, 55, 55}, {28, 60, 60},
    {32, 53, 53}, {32, 162, 162}, {32, 171, 171}, {32, 179, 179}, {32, 189, 189}, {32, 194, 194}, {32, 213, 213},
    {32, 271, 271},
    {36, 57, 57}, {36, 128, 128},
    {40, 37, 37}, {40, 42, 42}, {40, 46, 46}, {40, 140, 140}, {40, 173, 173}, {40, 188, 188}, {40, 247, 247},
    {44, 64, 64},
    {48, 51, 51}, {48, 153, 153}, {48, 214, 214}, {48, 253, 253},
    {52, 174, 174}, {52, 202, 202},
    {53, 3, 3}, {53, 5, 8},
    {56, 1, 1}, {56, 4, 4}, {56, 10, 10}, {56, 18, 18}, {56, 38, 38}, {56, 54, 54}, {56, 62, 62}, {56, 184, 184},
    {56, 201, 201},
    {60, 2, 2}, {60, 43, 43},
    {64, 12, 12}, {64, 17, 17}, {64, 68, 68}, {64, 210, 210},
    {72, 13, 13}, {72, 14, 14}, {72, 21, 21}, {72, 22, 22}, {72, 34, 34}, {72, 66, 66}, {72, 73, 73}, {72, 164, 164},
    {72, 195, 195}, {72, 198, 198}, {72, 241, 241}, {72, 248, 248}, {72, 260, 260}, {72, 264, 264},
    {75, 47, 47},
    {76, 56, 56}, {76, 69, 69}, {76, 79, 79}, {76, 82, 82}, {76, 267, 267},
    {80, 9, 9}, {80, 16, 16}, {80, 23, 23}, {80, 29, 32}, {80, 44, 44}, {80, 45, 45}, {80, 49, 49}, {80, 52, 52},
    {80, 58, 58}, {80, 61, 61}, {80, 70, 70}, {80, 80, 80}, {80, 249, 249}, {80, 251, 251},
    {84, 11, 11}, {84, 15, 15}, {84, 39, 39}, {84, 41, 41}, {84, 71, 71}, {84, 72, 72}, {84, 77, 77},
    {88, 19, 19}, {88, 181, 181}, {88, 182, 182}, {88, 206, 206}, {88, 229, 229}, {88, 238, 238}, {88, 240, 240},
    {88, 246, 246}, {88, 254, 254},
    {96, 40, 40}, {96, 63, 63}, {96, 144, 144}, {96, 257, 257}, {96, 265, 265},
    {100, 59, 59}, {100, 138, 138},
    {104, 20, 20}, {104, 65, 65}, {104, 76, 76}, {104, 78, 78}, {104, 170, 170}, {104, 197, 197}, {104, 199, 199},
    {104, 237, 237},
    {108, 183, 183},
    {112, 35, 35}, {112, 200, 200}, {112, 208, 208}, {112, 212, 212}, {112, 230, 230}, {112, 262, 262},
    {120, 176, 176}, {120, 196, 196},
    {128, 180, 180},
    {136, 193, 193},
    {152, 256, 256},
    {160, 192, 192},
    {176, 234, 234}, {176, 236, 236},
    {180, 191, 191},
    {184, 190, 190},
    {200, 217, 217},
    {208, 243, 243},
    {248, 218, 218},
    {296, 209, 209},
    {312, 226, 226},
    {336, 221, 221},
    {352, 219, 219},
    {360, 220, 220},
    {368, 225, 225},
    {376, 244, 244},
    {400, 268, 268},
    {552, 207, 207},
    {664, 205, 205},
    {688, 204, 204},
    {712, 258, 258},
    {1184, 203, 203},
    {1192, 228, 228},
    {1280, 233, 233},
    {1608, 245, 245},
    {2060, 270, 270},
    {2864, 28, 28},
    {2868, 27, 27},
    {2872, 26, 26},
    {2880, 25, 25},
    {28064, 169, 169},
    {28068, 168, 168},
    {28072, 167, 167},
    {28080, 166, 166},
};

// Spreads the size rows into an array with one element per type id, so that a size lookup is a
// single index instead of a scan. Because the result initialises a constexpr variable, a row
// reaching beyond id 272 would index outside the array and stop the build.
constexpr std::array<unsigned int, kHdrRecordTypeMax + 1> MakeSizeLookup()
{
    // The empty braces set every element to 0, which is what makes a type without a row, such as
    // 83, report a size of 0.
    std::array<unsigned int, kHdrRecordTypeMax + 1> sizes{};
    // Rows are applied in table order, so if two of them covered the same type the later one would
    // decide its size. This is the reverse of FindRow, where the first match counts.
    for (const SizeRow& row : kDataSizes)
        for (int t = row.first; t <= row.last; ++t)
            sizes[static_cast<size_t>(t)] = row.size;
    return sizes;
}
constexpr auto kSizeLookup = MakeSizeLookup();

// Where a key lies in the data block: the int32 at byte offset, plus add.
struct KeySource {
    int offset; // -1: the type names no such key
    // Added to the stored number after it is read, for a key that is held one lower in the data
    // than it is reported.
    int add;
};
// Fills the unused places of a KeyRow. The negative offset is what GetRecordKeyIds tests for, and
// the caller's key then stays at -1.
constexpr KeySource kNoKey{-1, 0};
// Counts in int32 steps from the start of the block: Word(4) is byte offset 16.
constexpr KeySource Word(int i) { return {4 * i, 0}; }
// Takes the byte offset itself, not a word number: At(44) names the same place as Word(11).
constexpr KeySource At(int offset) { return {offset, 0}; }
// Used for the second key of type 204: a stored 0 at byte 32 is reported as 1, and a stored 6 as
// 7.
constexpr KeySource AtPlus1(int offset) { return {offset, 1}; }

// Says where the keys of a run of types lie. The place in the array decides the output: keys[0]
// goes to key1, keys[1] to key2 and keys[2] to key3.
struct KeyRow {
    int first;
    int last;
    // The order is that of the outputs and need not follow the layout of the data. Types 244 and
    // 245 take key1 from byte 16 and key2 from byte 8.
    KeySource keys[3];
};

// Rows are grouped by key pattern, not by id. No type falls in two rows, so their order has no
// effect; when adding one, check the ranges such as {54, 61} and {208, 210} as well as the single
// ids, because FindRow would stop at the first match and ignore the second. A type without a row
// has no keys at all.
constexpr KeyRow kKeyIds[] = {
    {12, 12, {Word(0), kNoKey, kNoKey}}, {13, 13, {Word(0), kNoKey, kNoKey}}, {30, 33, {Word(0), kNoKey, kNoKey}},
    {66, 66, {Word(0), kNoKey, kNoKey}}, {67, 67, {Word(0), kNoKey, kNoKey}}, {69, 69, {Word(0), kNoKey, kNoKey}},
    {72, 72, {Word(0), kNoKey, kNoKey}}, {126, 126, {Word(0), kNoKey, kNoKey}},
    {138, 138, {Word(0), kNoKey, kNoKey}}, {143, 143, {Word(0), kNoKey, kNoKey}},
    {147, 147, {Word(0), kNoKey, kNoKey}}, {155, 155, {Word(0), kNoKey, kNoKey}},
    {157, 157, {Word(0), kNoKey, kNoKey}}, {173, 173, {Word(0), kNoKey, kNoKey}},
    {177, 177, {Word(0), kNoKey, kNoKey}}, {185, 185, {Word(0), kNoKey, kNoKey}},
    {187, 187, {Word(0), kNoKey, kNoKey}}, {189, 189, {Word(0), kNoKey, kNoKey}},
    {193, 193, {Word(0), kNoKey, kNoKey}}, {194, 194, {Word(0), kNoKey, kNoKey}},
    {197, 197, {Word(0), kNoKey, kNoKey}}, {207, 207, {Word(0), kNoKey, kNoKey}},
    {213, 213, {Word(0), kNoKey, kNoKey}}, {214, 214, {Word(0), kNoKey, kNoKey}},
    {229, 229, {Word(0), kNoKey, kNoKey}}, {256, 256, {Word(0), kNoKey, kNoKey}},
    {268, 268, {Word(0), kNoKey, kNoKey}}, {269, 269, {Word(0), kNoKey, kNoKey}},
    {39, 39, {Word(0), Word(1), kNoKey}}, {54, 61, {Word(0), Word(1), kNoKey}},
    {127, 127, {Word(0), Word(1), kNoKey}}, {129, 129, {Word(0), Word(1), kNoKey}},
    {188, 188, {Word(0), Word(1), kNoKey}}, {195, 195, {Word(0), Word(1), kNoKey}},
    {202, 202, {Word(0), Word(1), kNoKey}}, {206, 206, {Word(0), Word(1), kNoKey}},
    {230, 230, {Word(0), Word(1), kNoKey}}, {246, 246, {Word(0), Word(1), kNoKey}},
    {247, 247, {Word(0), Word(1), kNoKey}}, {248, 248, {Word(0), Word(1), kNoKey}},
    {270, 270, {Word(0), Word(1), kNoKey}},
    {65, 65, {Word(1), At(44), kNoKey}},
    {68, 68, {Word(1), kNoKey, kNoKey}}, {77, 77, {Word(1), kNoKey, kNoKey}}, {131, 131, {Word(1), kNoKey, kNoKey}},
    {171, 171, {Word(1), kNoKey, kNoKey}}, {201, 201, {Word(1), kNoKey, kNoKey}},
    {208, 210, {Word(1), kNoKey, kNoKey}}, {212, 212, {Word(1), kNoKey, kNoKey}},
    {220, 220, {Word(1), kNoKey, kNoKey}}, {221, 221, {Word(1), kNoKey, kNoKey}},
    {225, 225, {Word(1), kNoKey, kNoKey}}, {231, 231, {Word(1), kNoKey, kNoKey}},
    {238, 238, {Word(1), kNoKey, kNoKey}}, {240, 240, {Word(1), kNoKey, kNoKey}},
    {243, 243, {Word(1), kNoKey, kNoKey}}, {249, 249, {Word(1), kNoKey, kNoKey}},
    {251, 251, {Word(1), kNoKey, kNoKey}}, {253, 253, {Word(1), kNoKey, kNoKey}},
    {254, 254, {Word(1), kNoKey, kNoKey}}, {257, 257, {Word(1), kNoKey, kNoKey}},
    {262, 262, {Word(1), kNoKey, kNoKey}}, {264, 264, {Word(1), kNoKey, kNoKey}},
    {265, 265, {Word(1), kNoKey, kNoKey}},
    {70, 70, {Word(1), Word(2), kNoKey}}, {174, 174, {Word(1), Word(2), kNoKey}},
    {219, 219, {Word(1), Word(2), kNoKey}}, {226, 226, {Word(1), Word(2), kNoKey}},
    {234, 234, {Word(1), Word(2), kNoKey}}, {241, 241, {Word(1), Word(2), kNoKey}},
    {266, 266, {Word(1), Word(2), kNoKey}},
    {71, 71, {Word(0), Word(4), kNoKey}},
    {73, 73, {Word(0), Word(1), Word(2)}}, {128, 128, {Word(0), Word(1), Word(2)}},
    {205, 205, {Word(0), Word(1), Word(2)}},
    {78, 78, {Word(2), Word(3), kNoKey}},
    {134, 134, {Word(0), Word(2), kNoKey}},
    {166, 169, {At(40), kNoKey, kNoKey}}, {267, 267, {At(40), kNoKey, kNoKey}},
    {200, 200, {Word(1), Word(5), kNoKey}},
    {204, 204, {Word(0), AtPlus1(32), kNoKey}},
    {217, 217, {Word(2), kNoKey, kNoKey}}, {228, 228, {Word(2), kNoKey, kNoKey}},
    {244, 244, {Word(4), Word(2), kNoKey}}, {245, 245, {Word(4), Word(2), kNoKey}},
    {258, 258, {Word(2), Word(3), Word(4)}},
    {260, 260, {Word(1), Word(2), Word(3)}},
};

// Membership is by exact id and not by display name. Type 14 lies between the listed 13 and 15 and
// is not a member, although it shares the name "Datum Shift" with the listed type 15.
constexpr TypeRange kGeodeticTypes[] = {
    {11, 11}, {12, 12}, {13, 13}, {15, 23}, {139, 139}, {153, 153}, {188, 188}, {206, 206},
    {228, 228}, {236, 236}, {237, 237}, {246, 246}, {247, 247}, {272, 272},
};

// Tells GetRecordLabel where a label comes from: characters in the data block, a constant string,
// or an int32 from the block put into a format. Only Text and Number look at the data.
enum class LabelKind { Text, Fixed, Number };

// The kind decides which of the other two members count, so rules are built with the three helpers
// below, which give the unused member a neutral value.
struct LabelRule {
    LabelKind kind;
    int offset;       // Text: where the text starts; Number: the int32 shown
    const char* text; // Fixed: the label; Number: its format
};
constexpr LabelRule Text(int offset) { return {LabelKind::Text, offset, nullptr}; }
constexpr LabelRule Fixed(const char* text) { return {LabelKind::Fixed, 0, text}; }
// The format is handed to CString::Format with exactly one int32 argument, so it must hold one %d
// and no other conversion.
constexpr LabelRule Number(const char* format, int offset) { return {LabelKind::Number, offset, format}; }

// Links a run of types to one label rule. Every row at present covers a single type, but FindRow
// needs both bounds.
struct LabelRow {
    int first;
    int last;
    LabelRule rule;
};

// Every type not listed is labelled with its code.
constexpr LabelRow kLabels[] = {
    {39, 39, Text(8)},
    {58, 58, Text(8)},
    {65, 65, Text(8)},
    {72, 72, Text(8)},
    {200, 200, Text(8)},
    {201, 201, Text(8)},
    {56, 56, Text(12)},
    {66, 66, Text(12)},
    {128, 128, Text(12)},
    {69, 69, Text(4)},
    {204, 204, Text(4)},
    {71, 71, Text(39)},
    {73, 73, Text(28)},
    {77, 77, Text(27)},
    {193, 193, Text(100)},
    {205, 205, Text(616)},
    {219, 219, Text(32)},
    {220, 220, Text(16)},
    {260, 260, Text(16)},
    {221, 221, Text(20)},
    {244, 244, Text(20)},
    {245, 245, Text(20)},
    {226, 226, Text(72)},
    {258, 258, Text(632)},
    {126, 126, Fixed("--- Cycle Record")},
    {149, 149, Fixed("--- Heartbeat")},
    {151, 151, Fixed("--- Version Info")},
    {159, 159, Fixed("--- Last Used ID's")},
    {161, 161, Fixed("--- Last Used ID's (extension)")},
    {195, 195, Fixed("-")},
    {202, 202, Fixed("-")},
    {215, 215, Fixed("--- Fix Info")},
    {241, 241, Fixed("--- PPS")},
    {249, 249, Number("PPS timetag %d", 4)},
    {251, 251, Number("PPS pulse %d", 4)},
    {271, 271, Fixed("--- Last Used ID's (extension 2)")},
};

// Returns the first row whose range includes the type, or null when there is none. It works for
// any row with first and last members, and serves the key, geodetic and label tables. The scan is
// linear, so the rows need no sorting, and the result points into a constant table that lasts as
// long as the program.
template <class Row>
const Row* FindRow(const Row* begin, const Row* end, int type)
{
    for (const Row* row = begin; row != end; ++row)
        if (type >= row->first && type <= row->last)
            return row;
    return nullptr;
}

// Reads four bytes in the machine's own byte order and checks nothing itself. Both callers first
// make sure that data is not null and that offset + 4 does not pass the end of the block.
int32_t ReadInt32At(const void* data, int offset)
{
    int32_t value;
    // Copying the bytes avoids a cast to int32_t*, which would need the address to be aligned for
    // an int32 and would break the aliasing rules.
    std::memcpy(&value, static_cast<const BYTE*>(data) + offset, sizeof value);
    return value;
}

} // namespace

CString GetRecordTypeName(int type, BOOL code)
{
    // The range check has to come before the index into kTypeNames. Id 0 is accepted and gives
    // "undef" or "Undefined", while -1 and 273 give "Unsupported (-1)" and "Unsupported (273)".
    if (type < 0 || type > kHdrRecordTypeMax) {
        CString text;
        text.Format("Unsupported (%d)", type);
        return text;
    }
    const TypeName& entry = kTypeNames[type];
    return code ? entry.code : entry.name;
}

unsigned int GetRecordDataSize(int type)
{
    // Any id outside the catalogue gives 0 instead of an index outside the array. Id 0 is turned
    // away here too, unlike in GetRecordTypeName, and would have no size in the table anyway.
    if (type < 1 || type > kHdrRecordTypeMax)
        return 0;
    return kSizeLookup[static_cast<size_t>(type)];
}

// Passes the catalogue size on as if it were the real length of the block, so a shorter block
// would be read past its end. Use the form with a size when the length is known. For a type
// without a size the limit is 0 and all keys come out as -1.
void GetRecordKeyIds(int type, const void* data, int* key1, int* key2, int* key3)
{
    GetRecordKeyIds(type, data, static_cast<int>(GetRecordDataSize(type)), key1, key2, key3);
}

// Finds the type's row once, then handles the three outputs independently, so that one key missing
// or out of reach does not stop the others.
void GetRecordKeyIds(int type, const void* data, int size, int* key1, int* key2, int* key3)
{
    // Gathers the pointers so that index k picks both the caller's variable and the matching entry
    // of row->keys.
    int* out[3] = {key1, key2, key3};
    const KeyRow* row = FindRow(std::begin(kKeyIds), std::end(kKeyIds), type);
    for (int k = 0; k < 3; ++k) {
        if (!out[k])
            continue;
        *out[k] = -1;
        // The output already holds -1 by now, so an unknown type or a null block still leaves a
        // defined value. A -1 stored in the data looks the same to the caller as an absent key.
        if (!row || !data)
            continue;
        const KeySource& source = row->keys[k];
        // The whole int32 must fit. For type 131 the key is at byte 4: with 8 bytes, 4 + 4 is not
        // above 8 and it is read, while a 7-byte block gives -1. Negative offsets, and with them
        // kNoKey, are rejected before the sum.
        if (source.offset < 0 || source.offset + 4 > size)
            continue;
        *out[k] = ReadInt32At(data, source.offset) + source.add;
    }
}

// Looks only at the type number. An id outside 0 to 272 matches no row and gives FALSE.
BOOL IsGeodeticSetupRecordType(int type)
{
    return FindRow(std::begin(kGeodeticTypes), std::end(kGeodeticTypes), type) != nullptr;
}

// Takes the catalogue size as the length of the block, so the block must really be that long if
// its label is read from the data. Pass the entry's own size to the other form when it may be
// shorter.
CString GetRecordLabel(int type, const void* data)
{
    return GetRecordLabel(type, data, static_cast<int>(GetRecordDataSize(type)));
}

// Looks up the type's rule and builds the text from it. A fixed label ignores data and size, a
// number falls back to 0, and a text falls back to an empty string when the block is null or ends
// before it.
CString GetRecordLabel(int type, const void* data, int size)
{
    const LabelRow* row = FindRow(std::begin(kLabels), std::end(kLabels), type);
    // Without a rule the label is the short code, such as "iH0021" for type 153. An id outside the
    // catalogue takes the same path and ends as "Unsupported (%d)" with its number filled in.
    if (!row)
        return GetRecordTypeName(type, TRUE);
    const LabelRule& rule = row->rule;
    switch (rule.kind) {
    case LabelKind::Fixed:
        return rule.text;
    case LabelKind::Number: {
        CString text;
        // A null block or one too short for the int32 shows 0, so type 249 then reads "PPS timetag
        // 0". The same label appears when the stored number is 0.
        text.Format(rule.text, data && rule.offset + 4 <= size ? ReadInt32At(data, rule.offset) : 0);
        return text;
    }
    case LabelKind::Text:
        break;
    }
    // The text ends at its terminator or at the end of the block, whichever
    // comes first: blocks from other processes or files may be shorter than
    // the catalogue says, and their texts need not be terminated.
    if (!data || rule.offset >= size)
        return CString();
    const char* text = static_cast<const char*>(data) + rule.offset;
    // The offset is below size here, so the difference is at least 1 and the cast cannot wrap. For
    // type 193 the text starts at byte 100: the catalogue size of 136 allows up to 36 characters,
    // a block of 110 bytes only 10.
    return CString(text, static_cast<int>(strnlen(text, static_cast<size_t>(size - rule.offset))));
}

namespace {

// Shared body of the two public grouping functions. The result holds the entries' own data
// pointers, not copies, so it must not be used after that data is freed, and writing through a
// pointer changes the header's data. The entry sizes are not carried along.
HdrEntriesByType Group(const CHdrList& list, bool geodeticOnly)
{
    HdrEntriesByType groups;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNext also moves pos to the following entry, so the continue below goes on with the
        // next one instead of looping on the same.
        const auto* entry = static_cast<const sHdrEntry*>(list.GetNext(pos));
        if (geodeticOnly && !IsGeodeticSetupRecordType(entry->nRecId))
            continue;
        // The first entry of a type creates its vector, so a type with no entries is absent from
        // the map and not present with an empty list. Ids are not checked against the catalogue.
        groups[entry->nRecId].push_back(entry->pData);
    }
    return groups;
}

} // namespace

HdrEntriesByType GroupHeaderEntriesByType(const CHdrList& list) { return Group(list, false); }

HdrEntriesByType GroupGeodeticEntriesByType(const CHdrList& list) { return Group(list, true); }
