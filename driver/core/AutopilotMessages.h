// The autopilot messages the driver sends, and the extra sentences it hands
// to the navigation log, as plain formatting from values already computed.
// The driver core fills the inputs (DrvOutHelmLinkOutput.cpp); these
// functions only print them, byte for byte as the autopilots parse them.
//
// Framing: NMEA, TNT and DNRTR sentences end in "*hh" (the XOR of the
// characters after "$") and CR LF; Euro500 ends in CR LF without a checksum;
// RobNav-AP9 is STX, body, one sum byte, ETX, CR LF.
#pragma once

#include "nmea/NMEA.h" // AppendFixed, AppendZeroPadded
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

struct sNodeResult;

// The output formats by code (0 sends nothing).
enum eAutopilotFormat : int {
    FORMAT_NONE = 0,
    FORMAT_ROBTRACK = 1,
    FORMAT_EURO500 = 2,
    FORMAT_ROBNAV_AP9 = 3,
    FORMAT_NMEA_APA = 4,
    FORMAT_NMEA_APB = 5,
    FORMAT_NMEA_XTE = 6,
    FORMAT_TNT = 7,
    FORMAT_NMEA_RMB = 8,
};

// The fields of one NMEA or TNT sentence.
struct sAutopilotFields {
    CString XteText;     // |cross-track error| in the XTE unit
    CString Destination; // the followed line's name, safe for a sentence
    char Status = 'A';
    char Arrival = 'V';       // arrival circle entered
    char Perpendicular = 'V'; // perpendicular passed
    char Steer = 'L';
    char Unit = 'N'; // 'M', 'f' or 'N'
    char Mode = 'D'; // 'E' for an estimated result
    double BearingOriginToDestination = 0.0; // degrees true
    double BearingToDestination = 0.0;       // from the position, degrees true
    double HeadingToSteer = 0.0;
    double OutputBearing = 0.0; // the origin-to-destination bearing printed
    CString UtcTime;            // hhmmss.ss
    CString Date;               // ddmmyy
    CString Latitude;           // ddmm.mmmmmmm,H
    CString Longitude;          // dddmm.mmmmmmm,H
    double SpeedOverGround = 0.0;  // knots
    double CourseOverGround = 0.0; // degrees true
    double Range = 0.0;            // to the waypoint, in the XTE unit
    double DestinationLatitude = 0.0;
    double DestinationLongitude = 0.0;
    CString DestinationLatitudeText;  // "," when the position is unknown
    CString DestinationLongitudeText; // likewise
};

// Appends "*hh" and CR LF.
CString FinishSentence(CString sentence);

// A line name as it may stand in a sentence field: NMEA's reserved
// characters (, * $ ! \ ^ ~) and control characters become "_", so that a
// name can neither shift the fields nor end the sentence. Everything else,
// and the length, stay.
CString SentenceSafeName(const CString& name);

// ddmm.mmmmmmm,H and dddmm.mmmmmmm,H (7 decimals of minutes). Minutes that
// round to 60 carry into the degrees.
CString FormatSentenceLatitude(double degrees);
CString FormatSentenceLongitude(double degrees);

// RobTrack / STS500: the true line bearing, the cross-track error, the
// speeds, the track offset and the maximum rate of turn.
CString FormatDnrtrMessage(double trueLineBearing, double crossTrack, double alongSpeed, double crossSpeed,
                           double trackOffset, double maxTurnRate);
// Euro500 of the cross-track error less the track offset: rounded to 0.1,
// limited to +-499.95, printed times 200.
CString FormatEuro500Message(double crossTrackLessOffset);
// RobNav-AP9 of the grid line bearing (degrees), the cross-track error and
// the along-line speed. The checksum is the body's byte sum modulo 256,
// sent as that byte.
CString FormatRobNavAp9Message(double lineBearing, float crossTrack, float alongSpeed);

// The four NMEA sentences and TNT, each finished with checksum and CR LF.
CString FormatApaSentence(const CString& talker, const sAutopilotFields& f);
CString FormatApbSentence(const CString& talker, const sAutopilotFields& f);
CString FormatXteSentence(const CString& talker, const sAutopilotFields& f);
CString FormatRmbSentence(const CString& talker, const sAutopilotFields& f);
CString FormatRmcSentence(const CString& talker, const sAutopilotFields& f);
// TNT is Kongsberg's own sentence, "$PRTNT,X": its prefix is fixed, and no
// TNT reader takes it after the NMEA sentences' talker.
inline constexpr char kTntTalker[] = "PR";
CString FormatTntSentence(const sAutopilotFields& f);
// The message of an NMEA format (4, 5, 6 or 8; empty for any other code):
// its sentence, then RMB (unless the format is RMB) and RMC when asked.
CString FormatNmeaMessage(int format, const CString& talker, const sAutopilotFields& f, bool includeRmbRmc);

// GGA, HDT and PRDID of the node result, each finished.
CString FormatExtraSentenceBlock(const sNodeResult& result);
