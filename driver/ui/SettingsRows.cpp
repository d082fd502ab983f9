/*
 * Describes the settings grid: which label and cell each row has, when the row is visible, and
 * which fixed choices it offers. The row number ties these together, serving as the index into the
 * table and as the case in the visibility and option functions. Format numbers are shared the same
 * way by the display names, the sentence words and the visibility rules. Everything is computed
 * from the arguments and constant tables, so the caller must ask again after a setting changes.
 */
#include "driver/ui/SettingsRows.h"

#include <iterator>

namespace
{

using K = eSettingsCell;

// Looked up by position, so each entry must stay at the index of its row constant. A list shorter
// than kSettingsRowCount would still compile, leaving value-initialised entries at the end.
constexpr sSettingsRowSpec kRows[kSettingsRowCount] = {
    {"Setup:", K::DropDown, 4000},
    {"Advanced Settings:", K::AdvancedButton, 4000},
    {"Format:", K::DropDown, 4029},
    {"Additional Output:", K::DropDown, 4030},
    {"Use Virtual Node:", K::DropDown, 4017},
    {"Prediction Time:", K::Text, 4018},
    {"Baseline Direction:", K::DropDown, 4020},
    {"Baseline Length:", K::Text, 4019},
    {"Node:", K::DropDown, 4005},
    {"Computation:", K::DropDown, 4000},
    {"NMEA Talker:", K::Text, 4015},
    {"Unit:", K::DropDown, 4016},
    {"XTE Resolution:", K::DropDown, 4024},
    {"XTE Offset:", K::Text, 4032},
    {"XTE Scalefactor:", K::Text, 4023},
    {"Track Offset:", K::Text, 4000}, // by format: 4002 or 4004
    {"Maximum Turn Rate:", K::Text, 4000}, // by format: 4003
    {"Maximum Turn Angle:", K::Text, 4006},
    {"Run-Out:", K::Text, 4010},
    {"Minimum Turn Radius:", K::Text, 4012},
    {"Run-In:", K::Text, 4011},
    {"Auto Turning Track:", K::DropDown, 4007},
    {"Start:", K::DropDown, 4008},
    {"Stop:", K::DropDown, 4009},
    {"Survey Area:", K::DropDown, 4000},
    {"Turn Always to:", K::DropDown, 4025},
    {"Turning Line:", K::DropDown, 4026},
    {"Damping Factor:", K::DropDown, 4027},
    {"Turning Line Offtrack:", K::DropDown, 4000},
    {"Overlap:", K::Text, 4000},
    {"Additional Offset:", K::Text, 4000},
};

// Format 7, the TNT one, counts here as well. FormatSentenceWord relies on this range to keep its
// index within the table.
bool IsNmeaFormat(LONG format)
{
    return format >= 4 && format <= 8;
}

} // namespace

const sSettingsRowSpec& SettingsRowSpec(int row)
{
    // An out-of-range row, such as -1, yields the first entry, so the returned reference is valid
    // for any number.
    return kRows[row < 0 || row >= kSettingsRowCount ? 0 : row];
}

// ShowSetup 0 hides the set-up rows, 1 shows them and 2 adds the advanced button. The coverage
// rows depend on TurnStart instead, so they can appear while the set-up is hidden. The set-up row
// itself stays visible, which lets the operator bring the others back.
bool IsSettingsRowShown(int row, const sSettingsShowState& s)
{
    const bool setup = s.ShowSetup != 0;
    const bool coverage = s.TurnStart == 2;
    switch (row) {
    case SETTINGS_ROW_SETUP:
    case SETTINGS_ROW_AUTO_TURN:
    case SETTINGS_ROW_START:
    case SETTINGS_ROW_STOP: return true;
    case SETTINGS_ROW_ADVANCED: return s.ShowSetup == 2;
    case SETTINGS_ROW_FORMAT: return setup && s.FormatFromOperator;
    case SETTINGS_ROW_ADDITIONAL:
        // Narrower than IsNmeaFormat: format 7 has no additional output.
        return setup && (s.Format == 4 || s.Format == 5 || s.Format == 6 || s.Format == 8);
    case SETTINGS_ROW_VIRTUAL:
    case SETTINGS_ROW_NODE:
    case SETTINGS_ROW_RUN_OUT:
    case SETTINGS_ROW_MIN_RADIUS:
    case SETTINGS_ROW_RUN_IN: return setup;
    case SETTINGS_ROW_PREDICTION: return setup && s.VirtualMode == 2;
    case SETTINGS_ROW_BASELINE_DIRECTION:
    case SETTINGS_ROW_BASELINE_LENGTH: return setup && s.VirtualMode == 1;
    // -1 and -2 take the node from elsewhere, so a computation is chosen only for other ids, 0
    // included.
    case SETTINGS_ROW_COMPUTATION: return setup && s.NodeId != -1 && s.NodeId != -2;
    case SETTINGS_ROW_TALKER:
    case SETTINGS_ROW_XTE_UNIT:
    case SETTINGS_ROW_XTE_RESOLUTION:
    case SETTINGS_ROW_XTE_OFFSET:
    case SETTINGS_ROW_XTE_SCALE: return setup && IsNmeaFormat(s.Format);
    case SETTINGS_ROW_TRACK_OFFSET: return setup && (s.Format == 1 || s.Format == 2);
    case SETTINGS_ROW_TURN_RATE: return setup && s.Format == 1;
    case SETTINGS_ROW_TURN_ANGLE:
    case SETTINGS_ROW_SURVEY_AREA: return false;
    case SETTINGS_ROW_TURN_TO:
    case SETTINGS_ROW_TURNING_LINE:
    case SETTINGS_ROW_OFFTRACK:
    case SETTINGS_ROW_EXTRA_OFFSET: return coverage;
    case SETTINGS_ROW_DAMPING: return coverage && s.TurnSwathLineType != 0;
    // Offtrack 3 is "None (Same Track back)", the choice that makes no use of an overlap
    // percentage.
    case SETTINGS_ROW_OVERLAP: return coverage && s.TurnSwathOfftrack != 3;
    default: return false;
    }
}

// Each option pairs a text with the value it stands for, and the list order is only the display
// order. The format matters to the additional-output row alone. Rows without a fixed list, such as
// the node row, get an empty one.
SettingsOptions FixedSettingsOptions(int row, LONG format)
{
    switch (row) {
    case SETTINGS_ROW_SETUP: return {{"Hide", 0}, {"Show", 1}, {"Show + Advanced Settings", 2}};
    case SETTINGS_ROW_FORMAT: {
        SettingsOptions options;
        // The order shown differs from the numbering, so code must go by the paired value and not
        // by the position in the list.
        for (LONG f : {0, 4, 5, 8, 6, 2, 3, 1, 7})
            options.emplace_back(GetFormatDisplayName(f), f);
        return options;
    }
    case SETTINGS_ROW_ADDITIONAL:
        return {{"No", 0}, {format == 8 ? "NMEA RMC" : "NMEA RMB / RMC", 1}};
    case SETTINGS_ROW_VIRTUAL: return {{"No", 0}, {"Extend Node Baseline", 1}, {"Predict Node Position", 2}};
    case SETTINGS_ROW_BASELINE_DIRECTION: return {{"Use COG", 0}, {"Use Heading", 1}};
    case SETTINGS_ROW_XTE_RESOLUTION:
        return {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}};
    case SETTINGS_ROW_AUTO_TURN:
        return {{"Disabled (Manually)", 0}, {"Always at Linechange", 1}, {"Only when Auto Start/Stop Recording", 2}};
    case SETTINGS_ROW_START: return {{"Line to Line", 0}, {"Vessel to Line", 1}, {"Vessel to Swath coverage", 2}};
    case SETTINGS_ROW_STOP: return {{"Nearest point on Line", 0}, {"Far-away point on Line", 1}};
    case SETTINGS_ROW_TURN_TO: {
        SettingsOptions options;
        LONG value = 0;
        // Here the value does follow the position: Starboard is 0, Port 1, NORTH 2 and NW 9. An
        // entry inserted in the middle would change the meaning of the values after it.
        for (const char* text : {"Starboard", "Port", "NORTH", "NE", "EAST", "SE", "SOUTH", "SW", "WEST", "NW"})
            options.emplace_back(text, value++);
        return options;
    }
    case SETTINGS_ROW_TURNING_LINE:
        return {{"Straight Line (Using average outerbeam)", 0}, {"Variable Line (Using every outerbeam)", 1}};
    case SETTINGS_ROW_DAMPING:
        return {{"None", 0}, {"Light", 1}, {"Moderate", 2}, {"High", 3}, {"Heavy", 4}};
    // The values are 3 and 1, not a run from 0; IsSettingsRowShown tests for the 3 to hide the
    // overlap row.
    case SETTINGS_ROW_OFFTRACK: return {{"None (Same Track back)", 3}, {"From Overlap Percentage", 1}};
    default: return {};
    }
}

// Unknown numbers get the same text as format 0.
CString GetFormatDisplayName(LONG format)
{
    switch (format) {
    case 1: return "RobTrack / STS500";
    case 2: return "Euro500";
    case 3: return "RobNav-AP9";
    case 4: return "NMEA APA - Autopilot Sentence \"A\"";
    case 5: return "NMEA APB - Autopilot Sentence \"B\"";
    case 6: return "NMEA XTE - Cross-Track Error, Measured";
    case 7: return "Kongsberg TNT ($PRTNT,X)";
    case 8: return "NMEA RMB - Recommended Minimum Nav Info";
    default: return "[ None ]";
    }
}

const char* FormatSentenceWord(LONG format)
{
    static const char* const kWords[] = {"APA", "APB", "XTE", "TNT", "RMB"};
    // The table starts at format 4, so format 8 reads index 4, "RMB"; the range test runs before
    // the table is indexed.
    return IsNmeaFormat(format) ? kWords[format - 4] : "---";
}
