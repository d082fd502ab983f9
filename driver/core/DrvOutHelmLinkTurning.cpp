// The turning track: the candidates for its start and end, the Dubins path
// between them, the lead-in point and the target line's sections, split or
// thinned.
#include "driver/core/DrvOutHelmLink.h"

#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "foundation/DateTimeText.h"
#include "geometry/Angles.h"
#include "geometry/Arcs.h"
#include "geometry/DubinsPathTrack.h"
#include "geometry/RealPolyDPReducer.h"
#include "geometry/RealPolygon.h"
#include "infrastructure/HLog.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kAutoSurveyDistance = 2;
constexpr int kAutoSurveyKp = 3;
constexpr double kVesselLineLength = 10.0;
constexpr double kLeadInLength = 10.0;
constexpr double kMinimumSpacing = 1.0;
// The index of the last pass, counted from 0: the distance limit grows from 0.1 to 20.2 in 202
// passes at most.
constexpr int kLastReductionPass = 201;

void Move(double& x, double& y, double bearing, double distance)
{
    // Bearings run clockwise from north, so the sine goes to x and the cosine to y: bearing 90 and
    // distance 10 add 10 to x and nothing to y.
    const double a = bearing * kDegToRad;
    x += distance * std::sin(a);
    y += distance * std::cos(a);
}

// The point is marked valid without a check, so callers make sure first that the line has a
// section.
sTurnPoint LineStart(const CSurveyLine& line)
{
    return {line.GetSectionStartX(CSurveyLine::eSelFirst), line.GetSectionStartY(CSurveyLine::eSelFirst),
            line.GetSectionStartBearing(CSurveyLine::eSelFirst), true};
}

// The last point with the bearing that leaves the line backwards.
sTurnPoint LineEndBackwards(const CSurveyLine& line)
{
    return {line.GetSectionEndX(CSurveyLine::eSelLast), line.GetSectionEndY(CSurveyLine::eSelLast),
            NormalizeAngle360(line.GetSectionStartBearing(CSurveyLine::eSelLast) + 180.0), true};
}

// The automatic survey's KP rule: the larger or the smaller of the two marks.
double MarkKp(const CAutoSurvey& survey, bool larger)
{
    return larger ? std::max(survey.StartMP, survey.StopMP) : std::min(survey.StartMP, survey.StopMP);
}

} // namespace

CString CDrvOutHelmLink::ReportClockText()
{
    return GetClockTimeText(false, 0);
}

// Fills the candidates in a fixed order, since later ones read earlier ones: the exit needs the
// vessel, the mainline entry needs either of them, and the resume point starts as a copy of the
// entry. The result says whether the vessel and at least one possible end are valid;
// BuildTurningTrack goes by the valid flags of the two points it picks instead.
bool CDrvOutHelmLink::GetTurnPoints(sTurnPoint points[kTurnPointCount], LONG turnStop, bool& enterAtEnd)
{
    CHelmLinkShared& shared = m_dialog->Shared();
    for (int i = 0; i < kTurnPointCount; ++i)
        points[i] = sTurnPoint();
    enterAtEnd = false;

    sTurnPoint& vessel = points[kTurnVessel];
    if (IsResultValid(m_resultRecord.nStatus)) {
        vessel.x = m_resultRecord.GetField<double>(NodeResultField::Easting);
        vessel.y = m_resultRecord.GetField<double>(NodeResultField::Northing);
        const double heading = m_resultRecord.GetField<float>(NodeResultField::Heading);
        const double convergence = m_resultRecord.GetField<float>(NodeResultField::Convergence);
        // A heading of -1 means there is none, and the course is used as it stands.
        vessel.bearing = heading == -1.0 ? m_resultRecord.GetField<float>(NodeResultField::Course)
                                         : NormalizeAngle360(heading - convergence);
        vessel.valid = true;
    }

    // Filled only while it has no section, and then kept for later calls. The last selected line
    // is preferred; otherwise a short line ending at the vessel takes its place.
    if (m_previousLine.GetSectionCount() == 0) {
        CSurveyLine* last = nullptr;
        if (m_session.m_selection.GetSize() > 2)
            last = CSelectedLines(m_session.m_lines, m_session.m_selection, m_session.m_autoSurvey)
                       .GetLastSelectedLine();
        if (last) {
            m_previousLine = *last;
        } else {
            double x = vessel.x, y = vessel.y;
            // A vessel at (100, 200) with bearing 90 gets a line from (90, 200) to (100, 200), so
            // leaving its end continues the vessel's direction.
            Move(x, y, vessel.bearing - 180.0, kVesselLineLength);
            m_previousLine.Clear();
            m_previousLine.Initialize("", "Vessel", CSurveyLine::eLineSingle, -1, 14);
            m_previousLine.SetToSection(x, y, 0.0, vessel.x, vessel.y, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        }
    }

    sTurnPoint& exit = points[kTurnPreviousExit];
    if (m_previousLine.GetSectionCount() > 0) {
        const double vx = vessel.valid ? vessel.x : 0.0;
        const double vy = vessel.valid ? vessel.y : 0.0;
        const sTurnPoint start = LineStart(m_previousLine);
        const double toStart = PlaneDistance(vx, vy, start.x, start.y);
        const double toEnd = PlaneDistance(vx, vy, m_previousLine.GetSectionEndX(CSurveyLine::eSelLast),
                                      m_previousLine.GetSectionEndY(CSurveyLine::eSelLast));
        // The vessel leaves the previous line at the nearer end, the line's end winning a tie.
        // Leaving through the start means running backwards, so that bearing is turned by 180.
        if (toStart >= toEnd) {
            exit = {m_previousLine.GetSectionEndX(CSurveyLine::eSelLast),
                    m_previousLine.GetSectionEndY(CSurveyLine::eSelLast),
                    m_previousLine.GetSectionEndBearing(CSurveyLine::eSelLast), true};
        } else {
            exit = start;
            exit.bearing = NormalizeAngle360(start.bearing + 180.0);
        }
        if (m_autoSurvey.Type == kAutoSurveyDistance) {
            // The exit moves on past the end of the line, in the direction of travel.
            Move(exit.x, exit.y, exit.bearing, m_autoSurvey.StopDEOL);
        } else if (m_autoSurvey.Type == kAutoSurveyKp) {
            // A line with rising KP is left at the larger mark and the mainline is entered at the
            // smaller: marks 2 and 5 give exit 5 and entry 2, and falling KP swaps them. The
            // position alone is replaced; the bearing stays.
            const double kp = MarkKp(m_autoSurvey, m_previousLine.HasLineFlags(CSurveyLine::eFlagKpRising));
            m_previousLine.GetPositionAtKp(kp, 0.0, &exit.x, &exit.y, nullptr);
        }
        exit.valid = true;
    }

    sTurnPoint& entry = points[kTurnMainline];
    if (m_mainline.GetSectionCount() > 0) {
        // The near end is judged from where the turn begins, which is the previous line's exit for
        // turn start 0 and the vessel otherwise.
        const sTurnPoint& r = shared.TurnStart == 0 ? exit : vessel;
        const sTurnPoint start = LineStart(m_mainline);
        const sTurnPoint end = LineEndBackwards(m_mainline);
        const bool startNearer = PlaneDistance(r.x, r.y, end.x, end.y) >= PlaneDistance(r.x, r.y, start.x, start.y);
        const sTurnPoint& nearEnd = startNearer ? start : end;
        const sTurnPoint& farEnd = startNearer ? end : start;
        entry = turnStop == 1 ? farEnd : nearEnd;
        // Both names refer to either start or end, so comparing addresses tells which was chosen.
        // BuildTurningTrack needs this to run the appended sections the right way.
        enterAtEnd = &(turnStop == 1 ? farEnd : nearEnd) == &end;
        if (m_mainline.line_type == CSurveyLine::eLinePoint)
            entry.bearing = TangentBearing(r.x, r.y, entry.x, entry.y, 0.0);
        if (m_autoSurvey.Type == kAutoSurveyDistance) {
            // Moves the entry back against its bearing, so the track meets the line's direction
            // StartDSOL before the line itself.
            Move(entry.x, entry.y, entry.bearing + 180.0, m_autoSurvey.StartDSOL);
        } else if (m_autoSurvey.Type == kAutoSurveyKp) {
            const double kp = MarkKp(m_autoSurvey, !m_mainline.HasLineFlags(CSurveyLine::eFlagKpRising));
            m_mainline.GetPositionAtKp(kp, 0.0, &entry.x, &entry.y, nullptr);
        }
        entry.valid = true;
    }

    sTurnPoint& swath = points[kTurnSwathLine];
    if (m_appliedCoverage.HasCoverage()) {
        // The edge lines are built first because the current edge line is fetched right after.
        m_appliedCoverage.BuildSwathLines();
        const CSurveyLine& line = m_appliedCoverage.GetCurrentEdgeLine();
        if (line.GetSectionCount() > 0)
            swath = turnStop == 1 ? LineEndBackwards(line) : LineStart(line);
    }

    sTurnPoint& resume = points[kTurnResume];
    if (IsResultValid(m_abortRecord.nStatus)) {
        CActionSettings& action = shared.Action;
        if (action.ResumeTarget == 1) {
            resume.x = action.AbortEasting;
            resume.y = action.AbortNorthing;
            resume.valid = true;
        } else {
            // The copy brings the entry's valid flag along, so without mainline sections the
            // resume point stays invalid. Its position is then replaced by the mainline point
            // closest to where the abort was recorded.
            resume = entry;
            double z = 0.0;
            m_mainline.GetClosestPoint(m_abortRecord.GetField<double>(NodeResultField::Easting),
                                       m_abortRecord.GetField<double>(NodeResultField::Northing), 0.0, &resume.x,
                                       &resume.y, &z);
        }
        resume.bearing = m_abortLineBearing;
    }
    return vessel.valid && (entry.valid || swath.valid || resume.valid);
}

// Changes the line in place by a round trip through a polygon, so repeated calls reduce what the
// previous call left.
int ReduceLineSections(CSurveyLine& line, double limit)
{
    CRealPolygon vertices;
    line.GetPolygon(vertices, false);
    CRealPolygon reduced;
    CRealPolyDPReducer(limit).Reduce(vertices, reduced);
    line.SetFromPolygon(reduced, false);
    return line.GetSectionCount();
}

// Chooses a start and an end, joins them with the solver's path and appends the target's sections.
// The old track is cleared before anything is checked, so after a failure there is no turning
// track, just a status text telling why.
void CDrvOutHelmLink::BuildTurningTrack(int code)
{
    CHelmLinkShared& shared = m_dialog->Shared();
    CString report;
    CString stamp;
    stamp.Format("%s ", ReportClockText().GetString());

    const LONG turnStart = shared.TurnStart;
    const LONG turnStop = shared.TurnStop;
    sTurnPoint points[kTurnPointCount];
    bool enterAtEnd = false;
    GetTurnPoints(points, turnStop, enterAtEnd);
    m_turningTrack.Clear();

    // A copy, so that reversing the target or moving its active section leaves the mainline as it
    // is.
    CSurveyLine target = m_mainline;
    CDubinsPathTrack record;
    record.m_radius = std::fabs(static_cast<double>(shared.TurnMinRadius));
    record.m_runOut = std::fabs(static_cast<double>(shared.TurnRunOut));
    record.m_runIn = std::fabs(static_cast<double>(shared.TurnRunIn));
    // Values outside 1 to 30 are pulled to the nearer limit: 0 becomes 1 and 45 becomes 30.
    record.m_arcStep = static_cast<int32_t>(std::clamp<LONG>(shared.TurnMaxTurnAngle, 1, 30));
    record.m_minSpacing = kMinimumSpacing;
    record.m_keepRadius = false;

    int startIndex = kTurnVessel;
    // Stays -1 for a turn start not handled below, which ends in the report of invalid start
    // co-ordinates.
    int endIndex = -1;
    int firstSection = 0;
    bool appendSections = true;
    bool resumeReversed = false;
    if (turnStart == 0) {
        startIndex = kTurnPreviousExit;
        endIndex = kTurnMainline;
    } else if (turnStart == 1) {
        endIndex = kTurnMainline;
    } else if (turnStart == 2) {
        const sTurnPoint& swath = points[kTurnSwathLine];
        if (code == ACTION_RESUME) {
            endIndex = kTurnResume;
            if (shared.Action.ResumeTarget == 0) {
                const sTurnPoint& resume = points[kTurnResume];
                // Called for its side effect, not its value: it moves the active section to the
                // one at the resume point, which the next line reads.
                target.GetKpAt(resume.x, resume.y);
                firstSection = std::max(0, target.GetActiveSection());
                const double turned = NormalizeAngle180(m_mainline.GetOverallBearing() - m_abortLineBearing);
                // A difference of 100 degrees or more means the line was being run against its own
                // direction. The index is mirrored to fit the reversed line: section 3 of 10
                // becomes 6.
                if (std::fabs(turned) >= 100.0) {
                    firstSection = target.GetSectionCount() - 1 - firstSection;
                    resumeReversed = true;
                }
            } else {
                // Resuming at the abort position itself gives the bare track, without sections of
                // the line after it.
                appendSections = false;
            }
        } else if (code == ACTION_CALCULATE && shared.Action.CalculateChoice == 1) {
            endIndex = kTurnMainline;
        } else {
            // Without a swath line to go to, the track leads to the mainline.
            endIndex = swath.valid ? kTurnSwathLine : kTurnMainline;
        }
        if (endIndex == kTurnSwathLine) {
            // Must match the swath point from GetTurnPoints, which for turn stop 1 is the line's
            // last point with the bearing backwards; hence the reversal.
            target = m_appliedCoverage.GetCurrentEdgeLine();
            if (turnStop == 1)
                target.Reverse(false);
        }
    }

    bool built = false;
    if (endIndex < 0 || !points[startIndex].valid) {
        report.Format("%s START CO-ORDINATES NOT VALID", stamp.GetString());
    } else if (!points[endIndex].valid) {
        report.Format("%s END CO-ORDINATES NOT VALID", stamp.GetString());
    } else {
        const sTurnPoint& start = points[startIndex];
        const sTurnPoint& end = points[endIndex];
        record.m_startX = start.x;
        record.m_startY = start.y;
        record.m_startBearing = start.bearing;
        record.m_endX = end.x;
        record.m_endY = end.y;
        record.m_endBearing = end.bearing;
        std::vector<CDubinsPathTrack::sPoint> track;
        // A radius of 0 gives the straight pair of poses; only a path the
        // solver cannot build gives no track.
        if (record.BuildTurningTrackPoints(&track) == CDubinsPathTrack::kNoTrack) {
            report.Format("%s NO TURNING TRACK FOUND", stamp.GetString());
            HLog::Log(HLog::Warning, "HelmLink: no turning track joins the start and the end (radius %.1f)",
                      record.m_radius);
        } else {
            CString name;
            name.Format("Turning Track to %s", target.line_name.c_str());
            CSurveyLine line;
            line.Initialize(target.file_name, name.GetString(), CSurveyLine::eLineRoute, target.record_number,
                            target.colour);
            // A lead-in point is placed behind the start, so the first section already runs along
            // the start bearing. For turn start 0 it lies half the length of the previous line's
            // active section behind the track's first point, otherwise 10 behind the start.
            if (track.size() >= 2) {
                double x = start.x, y = start.y;
                double back = kLeadInLength;
                if (turnStart == 0) {
                    x = track.front().x;
                    y = track.front().y;
                    back = m_previousLine.GetLength(CSurveyLine::eSelActive) / 2.0;
                }
                Move(x, y, start.bearing - 180.0, back);
                line.AddPoint(x, y, 0.0, 0.0, 0.0);
            }
            for (const CDubinsPathTrack::sPoint& p : track)
                line.AddPoint(p.x, p.y, 0.0, 0.0, 0.0);

            if (target.line_type != CSurveyLine::eLinePoint && appendSections) {
                // The sections have to run away from the point where the track arrives, so a line
                // entered at its far end, or resumed against its direction, is turned round first.
                const bool reverse = (endIndex == kTurnMainline && enterAtEnd) ||
                                     (endIndex == kTurnResume && resumeReversed);
                if (reverse)
                    target.Reverse(false);
                for (int s = firstSection; s < target.GetSectionCount(); ++s) {
                    const CSection& section = target.GetSections()[static_cast<size_t>(s)];
                    // Section ends are enough, because the track's last point takes the place of
                    // the first section's start.
                    line.AddPoint(section.GetEnd().x, section.GetEnd().y, 0.0, 0.0, 0.0);
                    // The point just added has created the section that carries the radius, so it
                    // is the last one of the line.
                    if (section.GetRadius() != 0.0 && line.GetSectionCount() > 0)
                        line.GetSection(CSurveyLine::eSelLast)->SetRadius(section.GetRadius());
                }
                if (reverse)
                    target.Reverse(false);
            }

            if (target.GetSectionCount() < 3) {
                // A tenth of the target's length, at least 5, rounded up: 1234 gives 124 and 30
                // gives 5.
                const double step = std::ceil(std::max(target.GetTotalLength() / 10.0, 5.0));
                if (line.GetSectionCount() > 0 && line.line_type != CSurveyLine::eLinePoint)
                    line.SplitSections(m_turningTrack, step);
            } else {
                const LONG limit = m_appliedCoverage.Settings.SectionReducer;
                const int n = line.GetSectionCount();
                // A limit of 0 or less switches the reduction off.
                if (limit > 0 && n > limit) {
                    int m = n;
                    int passes = 0;
                    double distance = 0.0;
                    // Widens the distance limit by 0.1 per pass and stops at the first pass that
                    // meets the section limit, so no more detail is lost than needed. After the
                    // last pass the line is taken even if it still has too many sections.
                    for (int i = 0; i <= kLastReductionPass; ++i) {
                        distance = 0.1 * i + 0.1;
                        m = ReduceLineSections(line, distance);
                        passes = i + 1;
                        if (m <= limit)
                            break;
                    }
                    // Without any reduction the report stays empty.
                    if (m < n)
                        report.Format("%d sections reduced to %d, distance limit of %.1lf m, %d iterations "
                                      "(Douglas-Peucker)",
                                      n, m, distance, passes);
                }
                m_turningTrack = line;
            }
            m_turningTrack.SetActiveSection(-1);
            m_turningTrack.SetLineFlags(CSurveyLine::eFlagSearchAll, false);
            built = true;
        }
    }

    {
        CSingleLock lock(&shared.Results, TRUE);
        // Written on success too, so an earlier failure text does not linger.
        shared.Results.TurnStatus = report;
    }
    if (built)
        m_dialog->PostTimer(TIMER_TURNING_TRACK);
}
