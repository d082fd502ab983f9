// The steering values: the current node result against the followed line
// (the turning track while it has sections, else the mainline), and the
// filtered line bearing of the sections around the active one.
#include "driver/core/DrvOutHelmLink.h"

#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "geometry/Angles.h"
#include "geometry/RunningStatistics.h"
#include "geometry/Section.h"

#include <algorithm>
#include <cmath>

namespace
{

// The sample standard deviation of the deviations from the reference.
double SampleDeviation(const CRunningStatistics& s)
{
    // With one value or none the divisor m - 1 below would be zero or negative, so the spread is
    // given as 0.
    if (s.count <= 1)
        return 0.0;
    const double m = s.count;
    // Deviations 0, 2 and 4 give sum 6 and squares 20, so (20 - 36 / 3) / 2 = 4 and the result is
    // 2. The max keeps a tiny negative rounding remainder away from the square root.
    return std::sqrt(std::max(0.0, (s.sumOfSquares - s.sum * s.sum / m) / (m - 1.0)));
}

// The sum holds deviations, so the reference is added back: reference 350 with deviations 0, 2 and
// 4 gives 352.
double Mean(const CRunningStatistics& s)
{
    return s.count == 0 ? 0.0 : s.reference + s.sum / s.count;
}

} // namespace

CSurveyLine& CDrvOutHelmLink::FollowedLine()
{
    return m_turningTrack.GetSectionCount() > 0 ? m_turningTrack : m_mainline;
}

// Returns false with lineBearing and m_steering untouched when the followed line has no section.
bool CDrvOutHelmLink::ComputeLineValues(double& lineBearing)
{
    CSurveyLine& line = FollowedLine();
    const int sections = line.GetSectionCount();
    if (sections < 1)
        return false;
    CHelmLinkShared& shared = m_dialog->Shared();
    shared.LineName.Set(CString(line.line_name.c_str()));
    // The bearing of the section active before this cycle's queries move it.
    shared.LineBearing = line.GetActiveBearing();

    m_steering = SteeringValues{};
    const sNodeResult& r = m_resultRecord;
    const double easting = r.GetField<double>(NodeResultField::Easting);
    const double northing = r.GetField<double>(NodeResultField::Northing);
    const double speed = r.GetField<float>(NodeResultField::Speed);
    const double course = r.GetField<float>(NodeResultField::Course);
    const double heading = r.GetField<float>(NodeResultField::Heading);
    const double convergence = r.GetField<float>(NodeResultField::Convergence);

    // Subtracting the convergence can leave the circle, hence the normalisation: heading 1 with
    // convergence 3 gives 358. Without a heading the course takes its place, uncorrected.
    const double steering = heading == kNoHeading ? course : NormalizeAngle360(heading - convergence);
    m_steering.CrossTrack = static_cast<float>(line.GetCrossTrackAt(easting, northing, steering));
    m_steering.KpKm = static_cast<float>(line.GetKpAt(easting, northing) * 0.001);
    m_steering.ActiveSection = line.GetActiveSection();

    double along = 0.0, across = 0.0, timeToGo = 0.0;
    line.GetSpeedComponentsAt(easting, northing, speed, course, &along, &across, &timeToGo, 0);
    m_steering.AlongSpeed = static_cast<float>(along);
    m_steering.CrossSpeed = static_cast<float>(across);

    double toWaypoint = 0.0;
    // Before the line's start the distance runs to the start, past its end it is the negated
    // distance to the end, and between them it runs to the end of the current section.
    if (line.GetDistanceAlongAt(easting, northing, 0.0) < 0.0)
        toWaypoint = line.GetDistanceToStart(easting, northing);
    else if (line.GetDistanceToGoAt(easting, northing, 0.0) < 0.0)
        toWaypoint = -line.GetDistanceToEnd(easting, northing);
    else
        toWaypoint = line.GetDistanceToSectionEndAt(easting, northing);
    m_steering.DistanceToWaypoint = static_cast<float>(toWaypoint);

    lineBearing = line.GetBearingAt(easting, northing);
    m_dialog->SetCaptionSection(m_steering.ActiveSection + 1, sections);
    return true;
}

// The bearing of an arc changes along it, so the last point result is preferred; a result with x,
// y and z all zero counts as none and the chord is used.
double CDrvOutHelmLink::GetSectionBearing(const CSection& section)
{
    const sPointAgainstSection& p = section.GetPointResult();
    if (section.IsArc() && !(p.x == 0.0 && p.y == 0.0 && p.z == 0.0))
        return p.sectionBearing;
    return section.GetGeometry().chordBearing;
}

double CDrvOutHelmLink::GetFilteredLineBearing(CSurveyLine& line, int halfWindow)
{
    const int active = line.GetActiveSection();
    const int sections = line.GetSectionCount();
    if (active < 0 || active > sections - 1)
        return 0.0;
    // The window stays centred on the active section near either end.
    int k = halfWindow;
    if (active < k)
        k = active;
    else if (active + k > sections - 1)
        k = sections - 1 - active;
    // Only one end is tested above, so the clamps keep the indexes in range: with 4 sections,
    // active 2 and halfWindow 3, k is 2 and active + k = 4 is cut to 3.
    const int first = std::max(active - k, 0);
    const int last = std::min(active + k, sections - 1);
    const std::vector<CSection>& all = line.GetSections();
    // Fewer than three sections are not averaged; at the first or last section k is 0 and that
    // section's own bearing is returned.
    if (last - first < 2)
        return GetSectionBearing(all[static_cast<size_t>(active)]);

    // Bearings around north spread less once folded into (-180, 180].
    CRunningStatistics full, folded;
    for (int i = first; i <= last; ++i) {
        const double b = GetSectionBearing(all[static_cast<size_t>(i)]);
        full.Add(b);
        folded.Add(NormalizeAngle180(b));
    }
    // Bearings 350, 0 and 10 average to 120 as they stand but to 0 when folded to -10, 0 and 10.
    // Around south the unfolded set is the tighter one.
    const double mean = SampleDeviation(folded) < SampleDeviation(full) ? Mean(folded) : Mean(full);
    return NormalizeAngle360(mean);
}
