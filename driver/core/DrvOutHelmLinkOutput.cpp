// The output step: the steering values of the cycle, one autopilot message
// in the selected format, its send over the TCP connection, and what the
// dialog shows of it.
#include "driver/core/DrvOutHelmLink.h"

#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "foundation/ByteArrayEx.h"
#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"
#include "geometry/Angles.h"
#include "infrastructure/HLog.h"
#include "nmea/NMEA.h"
#include "platform/imports/UnitLibrary.h"
#include "platform/mfc/Sync.h"
#include "projection/ChartDatum.h"

#include <cmath>

namespace {

constexpr DWORD kSendTimeLimitMs = 500;
// Status texts reach the dialog through Results.Status. An empty status means either that the
// message went out or that no send was tried.
constexpr LPCSTR kNoConnection = "NO CONNECTION WITH TCP SERVER";
constexpr LPCSTR kSendFailed = "Unable to output data string";
// No format from the command line nor from the operator: nothing is ever
// sent, and the status says why.
constexpr LPCSTR kNoFormat = "NO OUTPUT FORMAT SELECTED";
// Directions this close to a full turn print as 0.0.
constexpr double kFullTurnPrint = 359.95;
constexpr double kMetresPerNauticalMile = 1852.0;
// The XTE unit codes of the settings.
constexpr int kUnitMetres = 1;
constexpr int kUnitFeet = 2;
constexpr int kUnitNauticalMiles = 13;
// Causes of a destination position that cannot be given, each logged once.
constexpr unsigned kNoChartDatum = 1u;
constexpr unsigned kConversionRefused = 2u;

// Keeps a printed direction from reading 360.0: 359.97 would round up to it at one decimal and
// becomes 0.0, while 359.94 stays and prints as 359.9. Negative relative angles pass unchanged.
double PrintableDirection(double degrees)
{
    return degrees >= kFullTurnPrint ? 0.0 : degrees;
}

} // namespace

// Runs one cycle in a fixed order: line values, message, send, then publication. An early return
// publishes nothing and posts no timer, so the dialog keeps the results of the last completed
// cycle.
void CDrvOutHelmLink::Output()
{
    // Set at the end of the first settings intake; before that the node and set-up lists may not
    // be filled.
    if (!m_initialised)
        return;
    CHelmLinkShared& shared = m_dialog->Shared();
    // Only zero means that nothing is selected. The node ids -1 and -2 are valid selections and
    // must pass.
    if (shared.AdjId.Get() == 0 || shared.NodeId.Get() == 0)
        return;
    double lineBearing = 0.0;
    if (!ComputeLineValues(lineBearing))
        return;

    const CString message = FormatOutputMessage(lineBearing);
    // The dialog shows the cross track as the EURO500 message carries it: 3.0 with a track offset
    // of 1.0 is sent and shown as 2.0. ROBTRACK hands the offset to its formatter separately, so
    // there the shown value stays unshifted.
    double displayedCrossTrack = m_steering.CrossTrack;
    if (m_outputFormat == FORMAT_EURO500)
        displayedCrossTrack -= shared.TrackOffset.Get();

    CString status;
    // While HoldYourHorses is set the message is still formatted and published below, but not
    // sent, and the status stays empty.
    if (m_outputFormat == FORMAT_NONE)
        status = kNoFormat;
    else if (!shared.HoldYourHorses.Get() && !message.IsEmpty())
        status = SendToAutopilot(message);

    shared.VelocityAcross = m_steering.CrossSpeed;
    shared.VelocityAlong = m_steering.AlongSpeed;
    shared.TrackBearing = lineBearing;
    shared.CrossTrackError = displayedCrossTrack;

    const CString extra = FormatExtraSentences();
    CSharedResults& results = shared.Results;
    {
        // The record, message, status and extra sentences change under one hold, so a reader
        // taking this lock gets them from the same cycle. The send is already over by now and its
        // wait never blocks that reader.
        CSingleLock lock(&results, TRUE);
        results.Result = m_resultRecord;
        results.Message = message;
        results.Status = status;
        results.ExtraSentences = extra;
    }
    // Posted last, so that the results are complete and the lock is free when the dialog reacts.
    m_dialog->PostTimer(TIMER_CYCLE_DONE);
}

// Returns an empty string on success, otherwise the text for the status. Nothing is retried within
// the cycle; the next cycle brings a fresh message.
CString CDrvOutHelmLink::SendToAutopilot(const CString& message)
{
    // A port outside 1-65535 is never tried: the status names it.
    const CString invalidPort = CTCPControl::InvalidPortStatus(GetSettings().nPort);
    if (!invalidPort.IsEmpty()) {
        ResetPort(); // only says it, once
        return invalidPort;
    }
    // Only a connection that is gone is made again, at once when the peer
    // has closed or reset it meanwhile, so that no message is reported sent
    // into a dead connection; one whose send is still pending fails its next
    // send and then counts as gone.
    if (!m_connection.CheckConnection() && ResetPort() == 0)
        return kNoConnection;
    if (!m_connection.Send(CByteArrayEx(message), kSendTimeLimitMs))
        return kSendFailed;
    return CString();
}

// Returns an empty string for a format without a message, which Output takes as nothing to send.
// The line bearing is a grid bearing.
CString CDrvOutHelmLink::FormatOutputMessage(double lineBearing)
{
    CHelmLinkShared& shared = m_dialog->Shared();
    switch (m_outputFormat) {
    case FORMAT_ROBTRACK: {
        // Adding the convergence turns the grid bearing into a true one: 359.5 with a convergence
        // of 1.0 gives 0.5.
        const double convergence = m_resultRecord.GetField<float>(NodeResultField::Convergence);
        return FormatDnrtrMessage(NormalizeAngle360(convergence + lineBearing), m_steering.CrossTrack,
                                  m_steering.AlongSpeed, m_steering.CrossSpeed, shared.TrackOffset.Get(),
                                  shared.MaxTurnRate.Get());
    }
    case FORMAT_EURO500:
        return FormatEuro500Message(m_steering.CrossTrack - shared.TrackOffset.Get());
    case FORMAT_ROBNAV_AP9:
        return FormatRobNavAp9(lineBearing);
    case FORMAT_NMEA_APA:
    case FORMAT_NMEA_APB:
    case FORMAT_NMEA_XTE:
    case FORMAT_NMEA_RMB:
        return FormatNmeaSentence();
    case FORMAT_TNT: {
        sAutopilotFields fields;
        FillAutopilotFields(m_resultRecord, shared.XteUnit.Get(), fields);
        return FormatTntSentence(fields);
    }
    default:
        return CString();
    }
}

CString CDrvOutHelmLink::FormatRobNavAp9(double lineBearing)
{
    return FormatRobNavAp9Message(lineBearing, m_steering.CrossTrack, m_steering.AlongSpeed);
}

CString CDrvOutHelmLink::FormatNmeaSentence()
{
    CHelmLinkShared& shared = m_dialog->Shared();
    // Admits the same four formats that FormatOutputMessage routes here; a new NMEA format has to
    // be added in both switches.
    switch (m_outputFormat) {
    case FORMAT_NMEA_APA:
    case FORMAT_NMEA_APB:
    case FORMAT_NMEA_XTE:
    case FORMAT_NMEA_RMB:
        break;
    default:
        return CString();
    }
    sAutopilotFields fields;
    FillAutopilotFields(m_resultRecord, shared.XteUnit.Get(), fields);
    return FormatNmeaMessage(m_outputFormat, shared.NmeaTalker.Get(), fields, shared.IncludeRmbRmc.Get() != 0);
}

CString CDrvOutHelmLink::FormatExtraSentences()
{
    return FormatExtraSentenceBlock(m_resultRecord);
}

// Fills the fields shared by the NMEA and TNT sentences from the node result, the followed line
// and this cycle's m_steering, which must therefore be computed first. Grid directions get the
// convergence added, so the bearings given are true.
void CDrvOutHelmLink::FillAutopilotFields(const sNodeResult& result, int unit, sAutopilotFields& f)
{
    CHelmLinkShared& shared = m_dialog->Shared();
    const double convergence = result.GetField<float>(NodeResultField::Convergence);

    // The offset goes in before the side is chosen and can change it: a cross track of -0.5 with
    // an offset of 2.0 gives 1.5 and 'L'. Exactly zero gives 'R'.
    double x = m_steering.CrossTrack + shared.XteOffset.Get();
    f.Status = 'A';
    f.Steer = x > 0.0 ? 'L' : 'R';
    f.Mode = (result.nStatus & (1u << 28)) != 0 ? 'E' : 'D';

    // Scaling comes after the side is taken, so the factor changes only the size. The printed
    // value has no sign because Steer carries the side.
    x *= shared.XteScalefactor.Get();
    const double magnitude = std::fabs(x);
    double xteValue = 0.0;
    if (unit == kUnitMetres) {
        xteValue = UnitsToMeters(magnitude);
        f.Unit = 'M';
    } else if (unit == kUnitFeet) {
        xteValue = UnitsToFeet(magnitude);
        f.Unit = 'f';
    } else {
        // Unit codes other than metres and feet end here: 926 m become 0.5 nautical miles.
        xteValue = UnitsToMeters(magnitude) / kMetresPerNauticalMile;
        f.Unit = 'N';
    }
    // AppendFixed adds to the text, so it has to start empty.
    f.XteText.Empty();
    AppendFixed(f.XteText, xteValue, static_cast<int>(shared.XteResolution.Get()));

    // XTE without the RMB and RMC sentences needs only the fields set so far. The rest stay
    // unwritten and must not be read in that case.
    if (m_outputFormat == FORMAT_NMEA_XTE && shared.IncludeRmbRmc.Get() == 0)
        return;

    CSurveyLine& line = FollowedLine();
    f.Destination = SentenceSafeName(CString(line.line_name.c_str()));
    // Both flags start as 'V', not reached. At most one turns to 'A' below: Arrival for a point,
    // Perpendicular for other line types.
    f.Arrival = 'V';
    f.Perpendicular = 'V';

    const double easting = result.GetField<double>(NodeResultField::Easting);
    const double northing = result.GetField<double>(NodeResultField::Northing);
    const double course = result.GetField<float>(NodeResultField::Course);
    const float headingField = result.GetField<float>(NodeResultField::Heading);
    // A heading of -1 means that the node has none; the true course over ground then stands in.
    // The heading field is already true and gets no convergence.
    const double heading = headingField != -1.0f ? headingField : NormalizeAngle360(course + convergence);

    f.BearingOriginToDestination = NormalizeAngle360(line.GetBearingAt(easting, northing) + convergence);
    f.BearingToDestination = NormalizeAngle360(line.GetBearingToWaypointAt(easting, northing) + convergence);
    bool smooth = false;
    {
        CSharedSettings& settings = shared.Settings;
        // The flag is copied out so that the bearing filter runs without holding the settings
        // lock.
        CSingleLock lock(&settings, TRUE);
        smooth = settings.SmoothBearingOutput;
    }
    f.OutputBearing = smooth ? NormalizeAngle360(GetFilteredLineBearing(line, 3) + convergence)
                             : f.BearingOriginToDestination;

    double destinationLatitude = 0.0, destinationLongitude = 0.0;
    // A failure here empties only the destination position; the other fields are still filled.
    const bool destinationKnown = DestinationPosition(line, destinationLatitude, destinationLongitude);

    if (line.line_type == CSurveyLine::eLinePoint) {
        // A point has no direction of its own, so each bearing becomes the one towards it,
        // replacing even the smoothed bearing.
        f.BearingOriginToDestination = f.BearingToDestination;
        f.OutputBearing = f.BearingToDestination;
        // Arrival needs the node strictly inside the radius: with a radius of 10, a distance of 8
        // gives 'A' and a distance of 10 stays 'V'.
        if (line.GetSectionRadius(CSurveyLine::eSelActive) > line.GetDistanceToEnd(easting, northing))
            f.Arrival = 'A';
    } else if (line.GetRemainingLengthAt(easting, northing) < 0.0) {
        // A negative remaining length means that the node has passed the end of the line.
        f.Perpendicular = 'A';
    }

    // Corrected, this is the turn relative to the heading: bearing 10 and heading 350 give 20,
    // bearing 350 and heading 10 give -20. Otherwise it is the plain true bearing.
    f.HeadingToSteer = shared.HeadingToSteerCorrected.Get() ? NormalizeAngle180(f.BearingToDestination - heading)
                                                            : f.BearingToDestination;

    // Done last, so that the heading to steer is worked out from the unrounded bearings.
    f.BearingOriginToDestination = PrintableDirection(f.BearingOriginToDestination);
    f.BearingToDestination = PrintableDirection(f.BearingToDestination);
    f.HeadingToSteer = PrintableDirection(f.HeadingToSteer);
    f.OutputBearing = PrintableDirection(f.OutputBearing);

    // The instant the time field prints, a rounded second carried into it,
    // so that the date follows it.
    const SYSTEMTIME time = CNMEA::PrintedTime(result.GetField<SYSTEMTIME>(NodeResultField::Time));
    f.UtcTime = CNMEA::FormatTime(&time);
    // Hour 24 after a carry is the next day's midnight.
    CHVLTime hvlTime(SystemTimeToHVLTime(time));
    // Setting the total to itself looks idle but rebuilds the date and time from the seconds:
    // 24:00:00 on the 31st becomes 00:00:00 on the 1st.
    if (hvlTime.IsValid())
        hvlTime.SetTotalSeconds(hvlTime.GetTotalSeconds());
    f.Date = CHVLTime::Format(hvlTime, "%d%m%y");

    f.Latitude = FormatSentenceLatitude(result.GetField<double>(NodeResultField::Latitude));
    f.Longitude = FormatSentenceLongitude(result.GetField<double>(NodeResultField::Longitude));
    if (destinationKnown) {
        f.DestinationLatitude = destinationLatitude;
        f.DestinationLongitude = destinationLongitude;
        f.DestinationLatitudeText = FormatSentenceLatitude(destinationLatitude);
        f.DestinationLongitudeText = FormatSentenceLongitude(destinationLongitude);
    } else {
        // Empty fields keep the sentence's field count.
        f.DestinationLatitudeText = ",";
        f.DestinationLongitudeText = ",";
    }

    f.SpeedOverGround = UnitsToKnots(result.GetField<float>(NodeResultField::Speed));
    f.CourseOverGround = NormalizeAngle360(course + convergence);

    // The range uses the distance already worked out for the steering values, not a new
    // measurement against the line.
    const double toGo = m_steering.DistanceToWaypoint;
    switch (unit) {
    case kUnitMetres:
        f.Range = UnitsToMeters(toGo);
        break;
    case kUnitFeet:
        f.Range = UnitsToFeet(toGo);
        break;
    case kUnitNauticalMiles:
        f.Range = UnitsToMeters(toGo) / kMetresPerNauticalMile;
        break;
    default:
        f.Range = toGo;
        break;
    }
}

// Converts the end of the line's active section to latitude and longitude. The two outputs are
// written only when it returns true.
bool CDrvOutHelmLink::DestinationPosition(CSurveyLine& line, double& latitude, double& longitude)
{
    unsigned cause = 0;
    double p[3] = {line.GetSectionEndX(CSurveyLine::eSelActive), line.GetSectionEndY(CSurveyLine::eSelActive),
                   line.GetSectionEndZ(CSurveyLine::eSelActive)};
    if (!m_chartDatum) {
        cause = kNoChartDatum;
    } else {
        BOOL ok = FALSE;
        // Converts p in place from the grid form (1) on the survey datum (0) to the geographic
        // form (0) on the WGS84 side (-2), the same direction as ConvertPosition without toGrid.
        m_chartDatum->Transform(p, 1, 0, 0, -2, FALSE, &ok);
        if (ok) {
            latitude = p[0];
            longitude = p[1];
            return true;
        }
        cause = kConversionRefused;
    }
    // Each cause has its own bit, so one does not silence the other: with 1 already logged, cause
    // 2 is still reported and the mask becomes 3.
    if ((m_destinationFailuresLogged & cause) == 0) {
        m_destinationFailuresLogged |= cause;
        HLog::Log(HLog::Warning, cause == kNoChartDatum
                                     ? "Autopilot output: no chart datum, the destination position stays empty"
                                     : "Autopilot output: the chart datum cannot convert the destination to "
                                       "latitude and longitude, the position stays empty");
    }
    return false;
}
