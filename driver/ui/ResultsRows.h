// What the results grid shows of the last output cycle: per row whether it
// is shown, its value text and the value cell's colours. Computed from
// copies of the shared records and the display values, so the grid only
// applies it.
#pragma once

#include "corelink/NodeResult.h"
#include "platform/mfc/String.h"
#include "platform/ui/SysColors.h"
#include "platform/win32/Types.h"

#include <array>

inline constexpr int kResultRowCount = 16;

// Row numbers of the results grid.
enum eResultRow : int {
    RESULT_ROW_COVERAGE = 0,
    RESULT_ROW_NODE = 1,
    RESULT_ROW_PREDICTED = 2,
    RESULT_ROW_POSITION = 3,
    RESULT_ROW_EASTING = 4,
    RESULT_ROW_NORTHING = 5,
    RESULT_ROW_HEADING = 6,
    RESULT_ROW_LINE = 7,
    RESULT_ROW_LINE_BEARING = 8,
    RESULT_ROW_BEARINGS = 9,
    RESULT_ROW_TRACK_BEARING = 10,
    RESULT_ROW_XTE = 11,
    RESULT_ROW_VELOCITY = 12,
    RESULT_ROW_FORMAT = 13,
    RESULT_ROW_OUTPUT = 14,
    RESULT_ROW_LOGGING = 15,
};

// Everything one refill reads.
struct sResultsInput {
    sNodeResult Result;
    bool NodeKnown = false; // the result's node is among the node definitions
    CString NodeName;
    LONG AreaState = 0;
    double AreaDistance = 0.0;
    CString Message;
    CString Status;
    CString TurnStatus;
    LONG Format = 0;
    LONG TurnStart = 1;
    LONG TurnMode = 0;
    LONG VirtualMode = 0;
    LONG BaselineLength = 0;
    double PredictedDistance = 0.0;
    bool FormatFromOperator = true;
    LONG HoldYourHorses = 0;
    bool DebugLogging = false; // the setting: the logging row is shown
    bool LogsOpen = false;     // the logs are written: the row says "Enabled"
    CString LineName;
    double LineBearing = 0.0;
    double TrackBearing = 0.0;
    double CrossTrackError = 0.0;
    double TrackOffset = 0.0;
    double XteOffset = 0.0;
    double XteScalefactor = 1.0;
    double VelocityAcross = 0.0;
    double VelocityAlong = 0.0;
    // Project and unit texts.
    CString Decimals = "%.2lf";
    bool TrueBearings = true;
    double VelocityFactor = 1.0; // survey units to the velocity unit
    CString VelocityUnit;
    CString SurveyUnit;
    CString Degree;
    // System colours.
    COLORREF Highlight = 0;
    COLORREF ButtonShadow = 0;
};

// A colour of CLR_DEFAULT is the kit's default for the cell; a row that
// keeps its colours has none set at all.
struct sResultRow {
    bool Shown = false;
    CString Text;
    bool KeepColours = false;
    COLORREF TextColour = CLR_DEFAULT;
    COLORREF BackColour = CLR_DEFAULT;
};

using ResultRows = std::array<sResultRow, kResultRowCount>;

// The cross-track error as the output sends it: (offset + error) x scale
// factor for the NMEA and TNT formats (4-8), the error itself otherwise
// (Euro500's already holds the track offset taken off).
double OutputCrossTrackError(const sResultsInput& in);

// The rows; row 13 (the format) has no text here: the build sets it.
ResultRows ComputeResultRows(const sResultsInput& in);

// The message with carriage return, line feed, STX and ETX spelled out.
CString VisibleControlCharacters(const CString& text);
