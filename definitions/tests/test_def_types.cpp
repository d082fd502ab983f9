// The type names and the observation type catalogue against the reference
// tables, and the conversions and small vocabularies around them.
#include "definitions/DefTypes.h"

#include "definitions/tests/db_test_support.h"
#include "foundation/Units.h"
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The reference rows, kept here so that the check never depends on the
// reference document being present; the same rows are also read from the
// document itself when it is (see ReferenceFromDocument).
const char* const kTypeRows = R"rows(
System types (`GetSystemTypeName`; any other value gives "Undefined"):
| id | name | id | name |
|---|---|---|---|
| 1 | "Singlebeam Echosounder" | 24 | "Layback System" |
| 2 | "USBL System" | 25 | "Sidescan Sonar (old)" |
| 3 | "Pitch Roll Heave Sensor" | 26 | "Multi-Transducer Echosounder" |
| 4 | "Streamer Compass" | 27 | "Sidescan Sonar" |
| 5 | "Gyro Compass" | 28 | "Eventing System" |
| 6 | "Auxiliary Seismic Channel" | 29 | "Dredging System" |
| 7 | "Streamer Depth Sensor" | 30 | "Speed Log" |
| 8 | "Gun Array Depth Sensor" | 31 | "Underwater Sensor" |
| 9 | "Gun Array Pressure Sensor" | 32 | "AIS System" |
| 10 | "Surface Navigation System" | 33 | "ARPA System" |
| 11 | "Satellite Navigation System" | 34 | "Sound Velocity Profile System" |
| 12 | "Position Navigation System" | 35 | "Magnetometer" |
| 13 | "Differential Corrections System" | 36 | "Dredging Sensor" |
| 14 | "External Header System" | 37 | "Bundle Gyro Compass" |
| 15 | "Output System" | 38 | "Bundle Depth Sensor" |
| 16 | "Offset System" | 39 | "Bundle Auxiliary Sensor" |
| 17 | "Closure Output System" | 40 | "Rotation Angle Sensor" |
| 18 | "Time Synchronization System" | 41 | "Computed Attitude" |
| 19 | "P5/94 Generator" | 42 | "Acceleration Velocity Sensor" |
| 20 | "Multibeam Echosounder" | 43 | "PPS Pulse System" |
| 21 | "Gun Controller" | 44 | "Sub Bottom Profiling" |
| 22 | "Tide Gauge" | 45 | "Acoustic Doppler Current Profiler" |
| 23 | "Miscellaneous System" | 46 | "Computed Height" |
Node types (`GetNodeTypeName`; any other value gives "Undefined"): 0 "Undefined", 1 "DCS Station", 2 "Fixed Node", 3 "Constrained Node", 4 "Variable Node", 5 "Satellite Vehicle".
Object types (`GetObjectTypeName`; any other value gives "Undefined"):
| id | name | id | name |
|---|---|---|---|
| 0 | "Vessel" | 13 | "Pipe Bundle" |
| 1 | "Streamer" | 14 | "Towed Fish" |
| 2 | "Gun Array" | 15 | "Link Tool" |
| 3 | "Towed Object" | 20 | "Benchmark" |
| 10 | "Survey Vessel" | 21 | "Anchor" |
| 11 | "ROV, AUV, Towhead" | 101 | "Earth" |
| 12 | "Dredging Tool" | 102 | "Space" |
Observation types and their catalogue. `GetObsTypeName` (type, combined, system type) gives the name; where a row shows a combined name, it is returned instead when the combined flag is set (the three components of one grouped observation share it); type 52 is named "Hopper Level" when the system type argument is 36 ("Dredging Sensor"). The column default A is `GetObsTypeDefaultA`, default B `GetObsTypeDefaultB`, unit type `GetObsTypeUnitType` and image `GetObsTypeImage`. Ids 14-19 and 24-29 and any id from 0 to 113 without a row are named "Undefined" and have default A 1.0, default B 10.0, unit type -1 and image 0. Ids outside 0-113 are named "Undefined" and have default B 10.0, unit type -1 and image 0; their default A is 999.0 for id -1 and 1.0 for every other one.
| id | name | default A | default B | unit type | image |
|---|---|---|---|---|---|
| 0 | "Undefined" | 0.0 | 0.0 | -1 | 0 |
| 1 | "Range" | 0.1 | 5.0 | 0 | 1 |
| 2 | "Hyperbolic (Phase Difference)" | 1.0 | 10.0 | 10 | 2 |
| 3 | "Hyperbolic (Time Difference)" | 1.0 | 10.0 | 8 | 2 |
| 4 | "Pseudo-Range (Common Clock Bias)" | 1.0 | 10.0 | 8 | 3 |
| 5 | "Pseudo-Range (Clock Bias per Range)" | 1.0 | 10.0 | 8 | 3 |
| 6 | "Differential Observation" | 1.0 | 10.0 | 0 | 4 |
| 7 | "Composite Observation" | 1.0 | 10.0 | 0 | 5 |
| 8 | "Angle" | 0.1 | 5.0 | 3 | 6 |
| 9 | "Direction" | 0.1 | 5.0 | 3 | 7 |
| 10 | "Bearing (Magnetic)" | 0.5 | 5.0 | 3 | 8 |
| 11 | "Bearing (True)" | 0.5 | 5.0 | 3 | 8 |
| 12 | "Differential Bearing (True)" | 0.5 | 5.0 | 3 | 8 |
| 13 | "Bearing (Grid)" | 0.5 | 5.0 | 3 | 8 |
| 20 | "GPS Pseudo-Range" | 0.7 | 5.0 | 0 | 9 |
| 21 | "GPS Code Phase" | 0.7 | 5.0 | 0 | 9 |
| 22 | "GPS Carrier Phase" | 1.0 | 5.0 | 10 | 9 |
| 23 | "GPS Doppler Frequency" | 1.0 | 5.0 | 11 | 9 |
| 30 | "Latitude"; combined: "Position" | 0.5 | 5.0 | 3 | 12 |
| 31 | "Longitude"; combined: "Position" | 0.5 | 5.0 | 3 | 13 |
| 32 | "Height"; combined: "Position" | 1.0 | 5.0 | 0 | 14 |
| 33 | "Differential Correction" | 0.7 | 10.0 | 0 | 11 |
| 34 | "Fix Number" | 0.0 | 0.0 | 8 | 29 |
| 35 | "Ephemerides" | 0.0 | 0.0 | -1 | 0 |
| 36 | "Cycle Time" | 0.0 | 0.0 | 8 | 52 |
| 37 | "Offset (X)"; combined: "Offset (X, Y, Z)" | 0.01 | 0.0 | 0 | 15 |
| 38 | "Offset (Y)"; combined: "Offset (X, Y, Z)" | 0.01 | 0.0 | 0 | 16 |
| 39 | "Offset (Z)"; combined: "Offset (X, Y, Z)" | 0.01 | 0.0 | 0 | 17 |
| 40 | "Height Aiding" | 0.1 | 5.0 | 0 | 18 |
| 41 | "Ionospheric Data" | 0.0 | 0.0 | -1 | 0 |
| 42 | "Meteo Data" | 0.0 | 0.0 | -1 | 0 |
| 43 | "USBL (dX)"; combined: "USBL (dX, dY, dZ)" | 1.0 | 10.0 | 0 | 22 |
| 44 | "USBL (dY)"; combined: "USBL (dX, dY, dZ)" | 1.0 | 10.0 | 0 | 23 |
| 45 | "USBL (dZ)"; combined: "USBL (dX, dY, dZ)" | 1.0 | 10.0 | 0 | 24 |
| 46 | "Pitch"; combined: "Pitch, Roll and Heave" | 0.05 | 1.0 | 3 | 19 |
| 47 | "Roll"; combined: "Pitch, Roll and Heave" | 0.05 | 1.0 | 3 | 20 |
| 48 | "Heave"; combined: "Pitch, Roll and Heave" | 0.05 | 1.0 | 0 | 18 |
| 49 | "Vertical Angle" | 0.05 | 5.0 | 3 | 10 |
| 50 | "Singlebeam" | 0.1 | 0.0 | 0 | 25 |
| 51 | "ROV Depth" | 0.1 | 5.0 | 0 | 27 |
| 52 | "ROV Altitude"; with system type 36: "Hopper Level" | 0.1 | 5.0 | 0 | 26 |
| 53 | "P5/94 Code" | 0.0 | 0.0 | -1 | 28 |
| 54 | "Multibeam" | 0.05 | 0.0 | 0 | 36 |
| 55 | "Gun Control" | 0.0 | 0.0 | -1 | 30 |
| 56 | "Speed" | 0.1 | 5.0 | 20 | 33 |
| 57 | "Course" | 1.0 | 0.0 | 3 | 8 |
| 58 | "Heartbeat Time" | 0.01 | 0.0 | 8 | 32 |
| 59 | "Tide" | 0.1 | 60.0 | 0 | 31 |
| 60 | "Layback Old" | 2.0 | 10.0 | 0 | 34 |
| 61 | "Generic" | 1.0 | 10.0 | 26 | 35 |
| 62 | "Sidescan Old" | 0.1 | 0.0 | 0 | 37 |
| 63 | "Raw Data" | 1.0 | 0.0 | -1 | 63 |
| 64 | "Multibeam (dX)" | 0.05 | 0.0 | 0 | 38 |
| 65 | "Multibeam (dZ)" | 0.05 | 0.0 | 0 | 39 |
| 66 | "Delta Position" | 0.1 | 5.0 | 0 | 40 |
| 67 | "Position Speed" | 0.1 | 5.0 | 20 | 40 |
| 68 | "Easting"; combined: "Position" | 0.5 | 5.0 | 0 | 41 |
| 69 | "Northing"; combined: "Position" | 0.5 | 5.0 | 0 | 42 |
| 70 | "Revolution" | 1.0 | 5.0 | 12 | 44 |
| 71 | "Squat" | 0.05 | 5.0 | 0 | 45 |
| 72 | "Froude" | 0.0 | 5.0 | -1 | 46 |
| 73 | "Multi-Transducer" | 0.1 | 0.0 | 0 | 47 |
| 74 | "Sidescan" | 0.1 | 0.0 | 0 | 48 |
| 75 | "Generic Event" | 0.0 | 0.0 | -1 | 28 |
| 76 | "Dredging" | 0.0 | 0.0 | -1 | 59 |
| 77 | "Vertical Speed" | 0.1 | 5.0 | 20 | 49 |
| 78 | "AIS Target" | 0.0 | 60.0 | -1 | 50 |
| 79 | "ARPA Target" | 0.0 | 60.0 | -1 | 51 |
| 80 | "Magnetic Field" | 0.001 | 0.0 | 26 | 53 |
| 81 | "Sound Velocity" | 0.05 | 5.0 | 20 | 54 |
| 82 | "Density" | 0.02 | 0.0 | 13 | 55 |
| 83 | "Mixture Velocity" | 0.05 | 0.0 | 20 | 56 |
| 84 | "Status" | 0.0 | 0.0 | -1 | 57 |
| 85 | "Flag" | 0.0 | 0.0 | -1 | 58 |
| 86 | "Weight" | 1.0 | 0.0 | 14 | 60 |
| 87 | "Volume" | 1.0 | 0.0 | 15 | 61 |
| 88 | "Draft" | 0.1 | 5.0 | 0 | 62 |
| 89 | "Device Control" | 0.0 | 0.0 | -1 | 0 |
| 90 | "Echosounder Raw Samples" | 0.0 | 0.0 | -1 | 63 |
| 91 | "Pressure" | 0.01 | 5.0 | 27 | 64 |
| 92 | "Rotation (X)"; combined: "Rotation (X, Y, Z)" | 0.1 | 5.0 | 3 | 19 |
| 93 | "Rotation (Y)"; combined: "Rotation (X, Y, Z)" | 0.1 | 5.0 | 3 | 20 |
| 94 | "Rotation (Z)"; combined: "Rotation (X, Y, Z)" | 0.1 | 5.0 | 3 | 21 |
| 95 | "Rate-of-Turn" | 0.5 | 5.0 | 18 | 43 |
| 96 | "Water Column Data" | 0.0 | 0.0 | -1 | 65 |
| 97 | "Layback" | 1.0 | 10.0 | 0 | 66 |
| 98 | "Multibeam Snippets" | 0.0 | 0.0 | -1 | 48 |
| 99 | "Acceleration (X)" | 0.001 | 1.0 | 31 | 67 |
| 100 | "Acceleration (Y)" | 0.001 | 1.0 | 31 | 68 |
| 101 | "Acceleration (Z)" | 0.001 | 1.0 | 31 | 69 |
| 102 | "Velocity (X)" | 0.1 | 1.0 | 20 | 70 |
| 103 | "Velocity (Y)" | 0.1 | 1.0 | 20 | 71 |
| 104 | "Velocity (Z)" | 0.1 | 1.0 | 20 | 72 |
| 105 | "Rate-of-Turn (X)" | 0.001 | 1.0 | 18 | 73 |
| 106 | "Rate-of-Turn (Y)" | 0.001 | 1.0 | 18 | 74 |
| 107 | "Rate-of-Turn (Z)" | 0.001 | 1.0 | 18 | 75 |
| 108 | "Easting Speed" | 0.1 | 1.0 | 20 | 76 |
| 109 | "Northing Speed" | 0.1 | 1.0 | 20 | 77 |
| 110 | "PPS Timetag" | 0.001 | 0.0 | -1 | 78 |
| 111 | "PPS Pulse" | 0.001 | 0.0 | -1 | 79 |
| 112 | "SBP Data" | 0.0 | 0.0 | -1 | 80 |
| 113 | "ADCP Speed" | 0.1 | 0.0 | 20 | 81 |
Other vocabularies:
| function | code -> text (any other code -> text in the last column) | other |
|---|---|---|
| `GetCoordinateTypeName` | 0 "Geographic", 1 "Local Grid", 2 "ECEF X,Y,Z", 9 "Projection" | "Undefined" |
| `GetCoordinateTypeShortName` | 0 "Geo", 1 "Grid", 2 "ECEF", 9 "Proj" | "???" |
| `GetDatumName` | -3 "GRS80", -2 "WGS84", -1 "Auto", 0 "Survey"; n >= 1 "Datum%d" with n + 1 | below -3: "Datum%d" with n + 1 |
| `GetHeightName` | 0 "Datum", 1 "Geoid", 2 "Level", 9 "Setup"; others "Height%d" with n | - |
| `GetFilterTypeName` | 0 "Mean Filter", 1 "Median Filter", 2 "Gate Filter" | "Undefined" |
| `GetObjectSelectionName` | -2 "Mean of All Objects", -1 "Master Vessel Object", 0 "Own Vessel Object", 1 "Vessel Object Id" | "Undefined" |)rows";

// One row of the six-column observation table, its name cell split over three texts. ObsNames
// fills the texts and Parse the numbers, and a row is stored only after its name cell and its
// integer cells have been read.
struct ObsRow {
    int id;
    std::string name;
    // Empty also tells ExpectCatalogueMatches to expect the plain name when the combined flag is
    // set.
    std::string combined; // empty when none
    std::string special;  // the name with system type 36, empty when none
    float a;
    float b;
    int unit;
    int image;
};

// One row of the last table, keyed in Reference by the function's name without its backticks.
struct VocabularyRow {
    std::map<int, std::string> names;
    // Unset for GetDatumName and GetHeightName, whose last cells describe a numbered pattern or
    // hold "-" instead of one quoted text. The check of unnamed codes is then skipped for them.
    std::optional<std::string> other; // the text of every other code, when the row gives one
};

// Everything Parse collects from one text. Lines it cannot read leave no trace here, so whoever
// uses a Reference has to check the sizes before trusting a loop over it.
struct Reference {
    std::map<int, std::string> systems;
    std::map<int, std::string> nodes;
    std::map<int, std::string> objects;
    // A vector, not a map, so a row repeated in the text would show up in the expected count.
    std::vector<ObsRow> observations;
    std::map<std::string, VocabularyRow> vocabularies;
};

// Strips spaces only, not tabs or carriage returns. For an empty or all-blank text both searches
// give npos, and the test on the first one avoids calling substr with it.
std::string TrimCell(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The cells of a table row "| a | b |"; empty for any other line.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    // The size test comes first because front and back need a non-empty string, and because a lone
    // "|" would otherwise count as both the opening and the closing bar.
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return cells;
    // Starts behind the opening bar, so that no empty cell is produced before it.
    size_t at = 1;
    // A cell is taken when the bar behind it is found, so n + 1 bars give n cells: "| a | b |" has
    // three bars and yields "a" and "b". The closing bar ends the last cell and the next search
    // finds nothing.
    for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
        cells.push_back(TrimCell(line.substr(at, bar - at)));
    return cells;
}

// The whole text must be a number. Parse relies on the refusal to drop heading cells such as "id"
// and separator cells such as "---".
std::optional<int> IntCell(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    size_t used = 0;
    try {
        const int value = std::stoi(text, &used);
        // stoi stops quietly at the first character it cannot use, so "12 m" would pass as 12
        // without comparing the used length. Text with no leading number, or a number too large
        // for int, throws instead and ends in the same empty result.
        if (used == text.size())
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The text of a cell that is one quoted text.
std::optional<std::string> Quoted(const std::string& cell)
{
    // The first quote after the opening one must be the last character. This refuses a cell with
    // two quoted texts, such as "A", "B", which also begins and ends with a quote. The size test
    // keeps a single quote character from matching itself.
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"' && cell.find('"', 1) == cell.size() - 1)
        return cell.substr(1, cell.size() - 2);
    return std::nullopt;
}

// Every "<code> "<text>"" of a running text, in order.
std::map<int, std::string> QuotedPairs(const std::string& text)
{
    // A code that occurs twice keeps its last text.
    std::map<int, std::string> pairs;
    size_t from = 0;
    // Each round handles one quoted text together with the unquoted stretch before it, which
    // starts where the previous quoted text ended. Commas inside the quotes, as in "ECEF X,Y,Z",
    // therefore never act as separators.
    for (size_t open; (open = text.find('"', from)) != std::string::npos;) {
        const size_t close = text.find('"', open + 1);
        // An opening quote without a partner ends the scan; the pairs found so far are kept.
        if (close == std::string::npos)
            break;
        std::string before = TrimCell(text.substr(from, open - from));
        // Keeps the last word before the quote. In the text 0 "Undefined", 1 "DCS Station" the
        // second stretch is ", 1", cut behind its last separator to "1". The first stretch may
        // hold the code alone and then stays whole.
        const size_t space = before.find_last_of(" ,:");
        if (space != std::string::npos)
            before = before.substr(space + 1);
        // Quoted text that follows an ordinary word is passed over, since that word is no integer.
        if (const std::optional<int> code = IntCell(before))
            pairs[*code] = text.substr(open + 1, close - open - 1);
        from = close + 1;
    }
    return pairs;
}

// An observation name cell: "name", optionally followed by "; combined:
// "..."" or "; with system type 36: "..."".
bool ObsNames(const std::string& cell, ObsRow& row)
{
    // Without a suffix this is npos, and substr(0, npos) below then takes the whole cell.
    size_t semicolon = cell.find("; ");
    const std::optional<std::string> name = Quoted(cell.substr(0, semicolon));
    if (!name)
        return false;
    row.name = *name;
    if (semicolon == std::string::npos)
        return true;
    // Skips the semicolon and its space, so that the rest begins directly with a label.
    const std::string rest = cell.substr(semicolon + 2);
    // Pairs each known label with the member its text belongs to. At most one suffix is read: a
    // cell carrying both would fail in Quoted, because text remains after the first closing quote.
    for (const auto& [label, target] : {std::pair{std::string("combined: "), &row.combined},
                                        std::pair{std::string("with system type 36: "), &row.special}}) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (rest.rfind(label, 0) == 0) {
            const std::optional<std::string> text = Quoted(rest.substr(label.size()));
            if (!text)
                return false;
            *target = *text;
            return true;
        }
    }
    // An unknown suffix rejects the whole row instead of dropping the suffix. The missing row then
    // shows in the observation count, whereas a lost alternative name would be harder to trace.
    return false;
}

// Reads line by line and remembers which table it is in. A heading line selects the section, and a
// table row is accepted only if its number of cells fits that section. Rows that do not fit are
// skipped without a message, so the counts in ExpectCatalogueMatches are what reveals a heading or
// row that was not recognised.
Reference Parse(const std::string& text)
{
    Reference ref;
    // None is the state before the first heading, after the node types and after the vocabulary
    // table; table rows met in it are ignored.
    enum { None, Systems, Objects, Observations, Other } section = None;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("System types", 0) == 0) {
            section = Systems;
            continue;
        }
        if (line.rfind("Node types", 0) == 0) {
            // The node types sit in the heading line itself, not in a table, so they are read at
            // once. Cutting at the first colon leaves out the "Undefined" quoted in the
            // introduction. The line must contain a colon: substr throws if find gives npos.
            ref.nodes = QuotedPairs(line.substr(line.find(':')));
            section = None;
            continue;
        }
        if (line.rfind("Object types", 0) == 0) {
            section = Objects;
            continue;
        }
        if (line.rfind("Observation types", 0) == 0) {
            section = Observations;
            continue;
        }
        if (line.rfind("Other vocabularies", 0) == 0) {
            section = Other;
            continue;
        }
        // Prose between the tables is ignored. An empty line passes this test, but Cells returns
        // nothing for it, so it changes neither the section nor the result.
        if (!line.empty() && line.front() != '|') {
            if (section == Other)
                section = None; // the vocabulary table has ended
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        // These tables print two id and name pairs side by side to save height.
        if ((section == Systems || section == Objects) && cells.size() == 4) {
            auto& target = section == Systems ? ref.systems : ref.objects;
            // Takes the left pair at k = 0 and the right one at k = 2. The first system row thus
            // fills ids 1 and 24.
            for (size_t k = 0; k < 4; k += 2) {
                const std::optional<int> id = IntCell(cells[k]);
                const std::optional<std::string> name = Quoted(cells[k + 1]);
                // Filters the column headings and the separator row, which have four cells as well
                // but no integer id.
                if (id && name)
                    target[*id] = *name;
            }
        } else if (section == Observations && cells.size() == 6) {
            // Value-initialised, so the numbers start at zero and the two optional names stay
            // empty unless ObsNames sets them.
            ObsRow row{};
            const std::optional<int> id = IntCell(cells[0]);
            const std::optional<int> unit = IntCell(cells[4]);
            const std::optional<int> image = IntCell(cells[5]);
            // Has to come before the stof calls: the heading row also has six cells, and stof
            // would throw on its "default A". A data row whose defaults are no numbers does throw,
            // and the exception fails the calling test.
            if (!id || !unit || !image || !ObsNames(cells[1], row))
                continue;
            row.id = *id;
            row.a = std::stof(cells[2]);
            row.b = std::stof(cells[3]);
            row.unit = *unit;
            row.image = *image;
            // The special and combined names travel with the row, so the checks need no second
            // lookup by id.
            ref.observations.push_back(row);
        } else if (section == Other && cells.size() == 3 && cells[0].size() > 2 && cells[0].front() == '`') {
            VocabularyRow row;
            // Cuts off the rule for numbered names. Without this, n >= 1 "Datum%d" would be read
            // as code 1 with the literal text "Datum%d", and the comparison would expect that
            // instead of "Datum2".
            row.names = QuotedPairs(cells[1].substr(0, cells[1].find(';')));
            row.other = Quoted(cells[2]);
            ref.vocabularies[cells[0].substr(1, cells[0].size() - 2)] = row;
        }
    }
    return ref;
}

// The survey unit set by SetUnit is shared state that outlives a test. It is put back to metres on
// both sides, so a test neither depends on what ran earlier nor passes its last unit on.
class UnitState : public ::testing::Test
{
  protected:
    void SetUp() override { SetUnit(UNIT_METERS); }
    void TearDown() override { SetUnit(UNIT_METERS); }
};

// Every catalogue function and table against one set of reference rows.
void ExpectCatalogueMatches(const Reference& ref)
{
    // Guards against checks that pass because nothing was parsed. Systems are ids 1 to 46;
    // observations are the 114 ids from 0 to 113 less the twelve in 14-19 and 24-29, which gives
    // 102. ASSERT leaves this helper only, not the calling test, so callers should have nothing
    // after the call that relies on it.
    ASSERT_EQ(ref.systems.size(), 46u);
    ASSERT_EQ(ref.nodes.size(), 6u);
    ASSERT_EQ(ref.objects.size(), 14u);
    ASSERT_EQ(ref.observations.size(), 102u);

    for (const auto& [id, name] : ref.systems)
        EXPECT_EQ(GetSystemTypeName(id).str(), name) << "system type " << id;
    // The loop above cannot notice an additional entry in the compiled table; the size comparison
    // can. The node and object tables are checked in the same two steps.
    EXPECT_EQ(SystemTypeNameTable().size(), ref.systems.size());
    for (const auto& [id, name] : ref.nodes)
        EXPECT_EQ(GetNodeTypeName(id).str(), name) << "node type " << id;
    EXPECT_EQ(NodeTypeNameTable().size(), ref.nodes.size());
    for (const auto& [id, name] : ref.objects)
        EXPECT_EQ(GetObjectTypeName(id).str(), name) << "object type " << id;
    EXPECT_EQ(ObjectTypeNameTable().size(), ref.objects.size());

    // Remembers which ids have a row, for the reverse checks after this loop.
    std::set<int> rowIds;
    for (const ObsRow& row : ref.observations) {
        rowIds.insert(row.id);
        SCOPED_TRACE("observation type " + std::to_string(row.id));
        EXPECT_EQ(GetObsTypeName(row.id, FALSE, 0).str(), row.name);
        // The flag must leave ungrouped types alone, so the plain name is expected where no
        // combined one is given. Type 30 gives "Position", type 1 still "Range".
        EXPECT_EQ(GetObsTypeName(row.id, TRUE, 0).str(), row.combined.empty() ? row.name : row.combined);
        // System type 36 is tried on every row, which also shows that types without a special name
        // ignore it.
        EXPECT_EQ(GetObsTypeName(row.id, FALSE, 36).str(), row.special.empty() ? row.name : row.special);
        // Exact comparison of floats, on purpose: stof turned the printed decimal into a float, so
        // a table value that differs even in the last place fails.
        EXPECT_EQ(GetObsTypeDefaultA(row.id), row.a);
        EXPECT_EQ(GetObsTypeDefaultB(row.id), row.b);
        EXPECT_EQ(GetObsTypeUnitType(row.id), row.unit);
        EXPECT_EQ(GetObsTypeImage(row.id), row.image);
    }
    // The compiled table holds exactly the reference ids, and the ids
    // between them answer as "Undefined".
    EXPECT_EQ(ObsTypeTable().size(), ref.observations.size());
    // Equal sizes alone would also hold if one id were replaced by another, so each compiled id is
    // looked up among the rows as well.
    for (const sObsTypeEntry& entry : ObsTypeTable())
        EXPECT_TRUE(rowIds.count(entry.nId)) << "extra observation type " << entry.nId;
    // Walks the gaps inside the range. Id 0 has a row of its own with defaults 0.0 and 0.0, so it
    // is skipped here and does not clash with the 1.0 and 10.0 expected for a gap.
    for (int id = 0; id <= 113; ++id) {
        if (rowIds.count(id))
            continue;
        SCOPED_TRACE("observation type without a row " + std::to_string(id));
        // Asks with the combined flag and system type 36 both set, so neither may bring up a name
        // for an id without a row.
        EXPECT_EQ(GetObsTypeName(id, TRUE, 36).str(), "Undefined");
        EXPECT_EQ(GetObsTypeDefaultA(id), 1.0f);
        EXPECT_EQ(GetObsTypeDefaultB(id), 10.0f);
        EXPECT_EQ(GetObsTypeUnitType(id), -1);
        EXPECT_EQ(GetObsTypeImage(id), 0);
    }

    using Named = CString (*)(int);
    // Links the function names in the text to the functions to call. Two maps are needed because
    // these two take a code alone, while the four below also take an upper-case flag. A vocabulary
    // added to the tables needs an entry in one of them and a new count below.
    const std::map<std::string, Named> plain = {{"GetFilterTypeName", GetFilterTypeName},
                                                {"GetObjectSelectionName", GetObjectSelectionName}};
    using Cased = CString (*)(int, BOOL);
    const std::map<std::string, Cased> cased = {{"GetCoordinateTypeName", GetCoordinateTypeName},
                                                {"GetCoordinateTypeShortName", GetCoordinateTypeShortName},
                                                {"GetDatumName", GetDatumName},
                                                {"GetHeightName", GetHeightName}};
    ASSERT_EQ(ref.vocabularies.size(), 6u);
    for (const auto& [function, row] : ref.vocabularies) {
        SCOPED_TRACE(function);
        // A row whose code cell could not be read would otherwise pass without a single
        // comparison.
        ASSERT_FALSE(row.names.empty());
        for (const auto& [code, name] : row.names) {
            if (plain.count(function)) {
                EXPECT_EQ(plain.at(function)(code).str(), name);
            } else {
                // Stops with a clear failure for a function name found in neither map; without it,
                // at() would throw.
                ASSERT_TRUE(cased.count(function));
                EXPECT_EQ(cased.at(function)(code, FALSE).str(), name);
                CString upper(name);
                upper.MakeUpper();
                EXPECT_EQ(cased.at(function)(code, TRUE), upper);
            }
        }
        // Applies to rows with one fixed text for all other codes. Numbered datum and height names
        // have a test of their own, NumberedDatumAndHeightNames.
        if (row.other) {
            // A code no row names.
            for (int code : {-100, 3, 77}) {
                // Keeps the probe valid if a table later names one of these codes.
                if (row.names.count(code))
                    continue;
                if (plain.count(function))
                    EXPECT_EQ(plain.at(function)(code).str(), *row.other);
                else
                    EXPECT_EQ(cased.at(function)(code, FALSE).str(), *row.other);
            }
        }
    }
}

// Needs no file, so a failure here points at the compiled tables or at Parse and not at the test
// data.
TEST(DefTypeCatalogue, MatchesTheEmbeddedReferenceRows)
{
    ExpectCatalogueMatches(Parse(kTypeRows));
}

// Runs the same comparison on the published text. Together with the embedded rows this shows when
// the two copies drift apart, since the compiled tables cannot match both.
TEST(DefTypeCatalogue, MatchesTheReferenceDocument)
{
    const std::optional<std::string> text = dbtest::ReferenceSection("Definition type names and type catalogue");
    // A missing section fails the test instead of skipping it. FAIL also returns, so the empty
    // optional is not dereferenced below.
    if (!text)
        FAIL() << "tests/data/published lacks the type catalogue";
    ExpectCatalogueMatches(Parse(*text));
}

// Probes the edges of each range: 0 and 47 enclose the system types 1 to 46, and -1 and 6 the node
// types 0 to 5. Object ids have gaps, so 4 and 9 lie between 3 and 10, 16 between 15 and 20, and
// 100 and 103 around 101 and 102.
TEST(DefTypeNames, OutOfRangeCodesAreUndefined)
{
    for (int code : {0, 47, -1, 1000})
        EXPECT_EQ(GetSystemTypeName(code).str(), "Undefined") << code;
    for (int code : {-1, 6})
        EXPECT_EQ(GetNodeTypeName(code).str(), "Undefined") << code;
    for (int code : {4, 9, 16, 100, 103})
        EXPECT_EQ(GetObjectTypeName(code).str(), "Undefined") << code;
    EXPECT_EQ(GetObsTypeName(114, FALSE, 0).str(), "Undefined");
    EXPECT_EQ(GetObsTypeName(-1, TRUE, 0).str(), "Undefined");
}

// Spells out the two ways a name can change, independently of the parsed rows. For type 52 the
// system type decides whether or not the combined flag is set, and the neighbouring system type 35
// has no effect.
TEST(DefTypeNames, GroupedAndSystemDependentObservationNames)
{
    EXPECT_EQ(GetObsTypeName(30, FALSE, 0).str(), "Latitude");
    EXPECT_EQ(GetObsTypeName(30, TRUE, 0).str(), "Position");
    EXPECT_EQ(GetObsTypeName(52, FALSE, 36).str(), "Hopper Level");
    EXPECT_EQ(GetObsTypeName(52, TRUE, 36).str(), "Hopper Level");
    EXPECT_EQ(GetObsTypeName(52, FALSE, 35).str(), "ROV Altitude");
    // Only type 52 changes its name with the system type.
    EXPECT_EQ(GetObsTypeName(51, FALSE, 36).str(), "ROV Depth");
}

// Datum names count one higher than their code, height names use the code itself. Code 5 gives
// "Datum6" but "Height5", and -4 gives "Datum-3" but "Height-4". Code -3 is a named datum yet has
// no height name, so it is numbered there.
TEST(DefTypeNames, NumberedDatumAndHeightNames)
{
    struct Case {
        int code;
        BOOL upper;
        const char* datum;
        const char* height;
    };
    const Case cases[] = {
        {1, FALSE, "Datum2", "Geoid"},      {0, TRUE, "SURVEY", "DATUM"},  {5, FALSE, "Datum6", "Height5"},
        {-4, FALSE, "Datum-3", "Height-4"}, {9, TRUE, "DATUM10", "SETUP"}, {-3, FALSE, "GRS80", "Height-3"},
    };
    for (const Case& c : cases) {
        // Both functions get the same code and flag, so one row shows where their numbering
        // differs.
        EXPECT_EQ(GetDatumName(c.code, c.upper).str(), c.datum) << c.code;
        EXPECT_EQ(GetHeightName(c.code, c.upper).str(), c.height) << c.code;
    }
    EXPECT_EQ(GetCoordinateTypeShortName(3, FALSE).str(), "???");
    EXPECT_EQ(GetCoordinateTypeName(3, FALSE).str(), "Undefined");
    EXPECT_EQ(GetCoordinateTypeName(2, TRUE).str(), "ECEF X,Y,Z");
}

// Covers names taken from records, with and without a fallback text, and the text for an object
// number, which depends on both the number and the object passed along.
TEST(DefTypeNames, RecordNamesAndObjectReference)
{
    sObsDef obs;
    obs.SetName("GPS 1");
    sNodeDef node;
    node.SetName("Antenna");
    sSysDef sys;
    sys.SetName("Gyro");
    sObjDef obj;
    obj.nId = 4;
    obj.SetName("Ship");
    EXPECT_EQ(GetObsDefName(&obs).str(), "GPS 1");
    EXPECT_EQ(GetNodeDefName(&node).str(), "Antenna");
    EXPECT_EQ(GetSysDefName(&sys).str(), "Gyro");
    EXPECT_EQ(GetObjDefName(&obj).str(), "Ship");
    // A null record gives an empty name, or the fallback when one is passed. With a record present
    // the fallback is ignored, as the "Gyro" line shows.
    EXPECT_TRUE(GetObsDefName(static_cast<const sObsDef*>(nullptr)).IsEmpty());
    EXPECT_EQ(GetNodeDefName(nullptr, CString("none")).str(), "none");
    EXPECT_EQ(GetSysDefName(&sys, CString("none")).str(), "Gyro");

    // A name that fills its field without a terminator stays inside it.
    std::memset(node.szName, 'N', sizeof node.szName);
    // The length must equal the field size exactly: reading has to stop at the end of the array,
    // because no zero byte inside it marks the end.
    EXPECT_EQ(GetNodeDefName(&node).GetLength(), static_cast<int>(sizeof node.szName));

    EXPECT_EQ(GetObjectReferenceText(0, nullptr).str(), "???");
    EXPECT_EQ(GetObjectReferenceText(0, &obj).str(), "Ship");
    EXPECT_EQ(GetObjectReferenceText(4, &obj).str(), "Ship");
    EXPECT_EQ(GetObjectReferenceText(7, &obj).str(), "Vessel Object 7");
    EXPECT_EQ(GetObjectReferenceText(-2, &obj).str(), "Mean of All Objects");
    EXPECT_EQ(GetObjectReferenceText(-9, &obj).str(), "Undefined");
}

// Only -1 has the special default A of 999.0. Its neighbour -2 and the first id past the end, 114,
// get the ordinary 1.0. Type 60 is inside the catalogue and serves as a contrast.
TEST(DefTypeCatalogueDefaults, IdsOutsideTheCatalogue)
{
    EXPECT_EQ(GetObsTypeDefaultA(-1), 999.0f);
    EXPECT_EQ(GetObsTypeDefaultA(-2), 1.0f);
    EXPECT_EQ(GetObsTypeDefaultA(114), 1.0f);
    EXPECT_EQ(GetObsTypeDefaultA(60), 2.0f);
    EXPECT_EQ(GetObsTypeDefaultB(-1), 10.0f);
    EXPECT_EQ(GetObsTypeUnitType(200), -1);
    EXPECT_EQ(GetObsTypeImage(-1), 0);
    EXPECT_EQ(GetZeroDefault(), 0.0);
}

using DefTypeDefaultInUnit = UnitState;

// Default A of type t in unit type u, with sound velocity v (survey units
// per second), in the given survey unit.
struct InUnitCase {
    // Printed on failure, as several cases share type and unit and differ in survey unit or
    // velocity.
    const char* legend;
    int surveyUnit;
    int type;
    int unit;
    // With 0.0 the expected values rest on a default of 1485 metres per second.
    double velocity;
    float expected;
};

// Each expected value starts from default A in the type's own unit. Type 10 has 0.5 degrees, so
// 0.5 * 3600 = 1800 arc seconds; type 91 has 0.01 bar, which is 1000 pascal. A range becomes a
// time by division: 0.1 m / 1485 m/s. Bearings and cycles have no such conversion and stay
// unchanged.
TEST_F(DefTypeDefaultInUnit, ConvertsFromTheTypesOwnUnit)
{
    // About 0.3048006 m, roughly two parts in a million longer than the foot of 0.3048 m. The
    // tolerance below is tighter than that, so mixing up the two feet fails. A velocity of 1500
    // m/s is 4921.25 in this unit and must lead to the same time as in metres.
    constexpr double usFoot = 1200.0 / 3937.0; // metres, by definition
    const InUnitCase cases[] = {
        {"no unit", UNIT_METERS, 1, -1, 0.0, 0.1f},
        {"unit 0 is outside 1-31", UNIT_METERS, 1, 0, 0.0, 0.1f},
        {"unit 32 is outside 1-31", UNIT_METERS, 8, 32, 0.0, 0.1f},
        {"range in feet", UNIT_METERS, 1, UNIT_TYPE_FEET, 0.0, static_cast<float>(0.1 / 0.3048)},
        {"range in survey units, metres", UNIT_METERS, 1, UNIT_TYPE_SURVEY_UNIT, 0.0, 0.1f},
        {"range in survey units, US feet", UNIT_US_SURVEY_FEET, 1, UNIT_TYPE_SURVEY_UNIT, 0.0,
         static_cast<float>(0.1 / usFoot)},
        {"range in feet, US feet survey", UNIT_US_SURVEY_FEET, 1, UNIT_TYPE_FEET, 0.0,
         static_cast<float>(0.1 / 0.3048)},
        {"speed in knots", UNIT_METERS, 56, UNIT_TYPE_KNOTS, 0.0, static_cast<float>(0.1 * 3600.0 / 1852.0)},
        {"angle in radians", UNIT_METERS, 8, UNIT_TYPE_RADIANS, 0.0, static_cast<float>(0.1 * M_PI / 180.0)},
        {"angle in arc seconds", UNIT_METERS, 10, UNIT_TYPE_ARC_SECONDS, 0.0, 1800.0f},
        {"pressure in atm", UNIT_METERS, 91, UNIT_TYPE_ATM, 0.0, static_cast<float>(0.01 / 1.01325)},
        {"pressure in pascal", UNIT_METERS, 91, UNIT_TYPE_PASCAL, 0.0, 1000.0f},
        {"range in seconds, default velocity", UNIT_METERS, 1, UNIT_TYPE_SECONDS, 0.0, 0.1f / 1485.0f},
        {"range in ms, default velocity", UNIT_METERS, 1, UNIT_TYPE_MILLISECONDS, 0.0,
         0.1f / 1485.0f * 1000.0f},
        {"range in seconds, 1500 m/s", UNIT_METERS, 1, UNIT_TYPE_SECONDS, 1500.0, 0.1f / 1500.0f},
        {"range in seconds, velocity in US feet", UNIT_US_SURVEY_FEET, 1, UNIT_TYPE_SECONDS, 1500.0 / usFoot,
         0.1f / 1500.0f},
        {"bearing in seconds stays", UNIT_METERS, 11, UNIT_TYPE_SECONDS, 0.0, 0.5f},
        {"cycles stay", UNIT_METERS, 2, UNIT_TYPE_CYCLES, 0.0, 1.0f},
        {"bar stays", UNIT_METERS, 91, UNIT_TYPE_BAR, 0.0, 0.01f},
    };
    for (const InUnitCase& c : cases) {
        // Set anew for every case, because the conversion takes the survey unit from this shared
        // setting and not from an argument.
        SetUnit(c.surveyUnit);
        const float got = GetObsTypeDefaultAInUnit(c.type, c.unit, c.velocity);
        // Single precision: a few units in the last place.
        EXPECT_NEAR(got, c.expected, std::fabs(c.expected) * 4e-7f) << c.legend;
    }
}

} // namespace

// The named codes are -9 and -3 to 2. The codes 3 and -4 lie directly outside the continuous part
// and must give "Unknown"; -9 stands apart, so a simple range check would not do.
TEST(DefTypes, TideStrategyTextsFollowTheStrategyCodes)
{
    const std::pair<int, const char*> cases[] = {{-9, "Mean Water Level Model"}, {-3, "Computed Tide"},
                                                 {-2, "Tide File"},              {-1, "Disabled"},
                                                 {0, "No Tide"},                 {1, "Tide Gauge"},
                                                 {2, "Closest Tide Gauge"},      {3, "Unknown"},
                                                 {-4, "Unknown"}};
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(GetTideStrategyText(code).GetString(), text) << code;
}
