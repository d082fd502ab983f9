// The rows of the main dialog's settings grid: labels, value-cell kinds,
// help text ids, fixed option lists and the conditions under which a row is
// shown; and the display names of the output formats, which the results
// grid shows too.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <utility>
#include <vector>

inline constexpr int kSettingsRowCount = 31;

enum eSettingsRow : int {
    SETTINGS_ROW_SETUP = 0,
    SETTINGS_ROW_ADVANCED = 1,
    SETTINGS_ROW_FORMAT = 2,
    SETTINGS_ROW_ADDITIONAL = 3,
    SETTINGS_ROW_VIRTUAL = 4,
    SETTINGS_ROW_PREDICTION = 5,
    SETTINGS_ROW_BASELINE_DIRECTION = 6,
    SETTINGS_ROW_BASELINE_LENGTH = 7,
    SETTINGS_ROW_NODE = 8,
    SETTINGS_ROW_COMPUTATION = 9,
    SETTINGS_ROW_TALKER = 10,
    SETTINGS_ROW_XTE_UNIT = 11,
    SETTINGS_ROW_XTE_RESOLUTION = 12,
    SETTINGS_ROW_XTE_OFFSET = 13,
    SETTINGS_ROW_XTE_SCALE = 14,
    SETTINGS_ROW_TRACK_OFFSET = 15,
    SETTINGS_ROW_TURN_RATE = 16,
    SETTINGS_ROW_TURN_ANGLE = 17,
    SETTINGS_ROW_RUN_OUT = 18,
    SETTINGS_ROW_MIN_RADIUS = 19,
    SETTINGS_ROW_RUN_IN = 20,
    SETTINGS_ROW_AUTO_TURN = 21,
    SETTINGS_ROW_START = 22,
    SETTINGS_ROW_STOP = 23,
    SETTINGS_ROW_SURVEY_AREA = 24,
    SETTINGS_ROW_TURN_TO = 25,
    SETTINGS_ROW_TURNING_LINE = 26,
    SETTINGS_ROW_DAMPING = 27,
    SETTINGS_ROW_OFFTRACK = 28,
    SETTINGS_ROW_OVERLAP = 29,
    SETTINGS_ROW_EXTRA_OFFSET = 30,
};

enum class eSettingsCell { DropDown, Text, AdvancedButton };

struct sSettingsRowSpec {
    const char* Label;
    eSettingsCell Kind;
    int HelpId; // 4000: no tip
};

const sSettingsRowSpec& SettingsRowSpec(int row);

// What decides which rows are shown.
struct sSettingsShowState {
    LONG ShowSetup = 1;
    bool FormatFromOperator = true;
    LONG Format = 0;
    LONG VirtualMode = 0;
    LONG NodeId = -1;
    LONG TurnStart = 1;
    LONG TurnSwathLineType = 0;
    LONG TurnSwathOfftrack = 0;
};

bool IsSettingsRowShown(int row, const sSettingsShowState& state);

using SettingsOptions = std::vector<std::pair<CString, LONG>>;

// The options of a drop-down row that do not come from the definition
// lists or the unit library (rows 8, 9 and 11 do; row 24 has none).
SettingsOptions FixedSettingsOptions(int row, LONG format);

// "[ None ]" for 0 and any unknown value.
CString GetFormatDisplayName(LONG format);
// The sentence word of the format in the talker's tip: "APA" ... "RMB",
// "---" for the others.
const char* FormatSentenceWord(LONG format);
