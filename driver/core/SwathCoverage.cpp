/*
 * Turns the samples of one survey strip into lines beside it. AddSample filters the incoming
 * samples and feeds the statistics; BuildSwathLines then settles the side of the turn and builds,
 * for each line index, a straight line from the statistics and a variable one from the smoothed
 * samples; GetCurrentEdgeLine picks one of them by the settings. Samples and statistics describe
 * the same strip and have to be cleared together. FindOuterBeams and the two moving filters work
 * on their arguments alone.
 */
#include "driver/core/SwathCoverage.h"

#include "definitions/records/DefRecords.h"
#include "geometry/Angles.h"
#include "geometry/Arcs.h"
#include "geometry/FilterButterworth.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{

constexpr LONG kSinglebeamEchosounder = 1;
constexpr int32_t kSwathLineColour = 14;
constexpr int32_t kTrackColourIndex = 14;

bool IsUsableBeam(const sXYZData& beam)
{
    return beam.nQuality == 0 || beam.nQuality == 256;
}

double NodeEasting(const sNodeResult& result)
{
    return result.GetField<double>(NodeResultField::Easting);
}

double NodeNorthing(const sNodeResult& result)
{
    return result.GetField<double>(NodeResultField::Northing);
}

double NodeHeading(const sNodeResult& result)
{
    return static_cast<double>(result.GetField<float>(NodeResultField::Heading));
}

// Sample standard deviation of the values added (0 for one value or none).
double StandardDeviation(const CRunningStatistics& s)
{
    if (s.count <= 1)
        return 0.0;
    // Rounding can leave a tiny negative variance for nearly equal values, and the root of that
    // would be NaN.
    const double variance = (s.sumOfSquares - s.sum * s.sum / s.count) / (s.count - 1);
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

// The side the line of index lies on, degrees from the strip's direction.
double SideAngle(int index, bool starboard)
{
    if (index == sSwathCoverage::kPort)
        return -90.0;
    if (index == sSwathCoverage::kStarboard)
        return 90.0;
    return starboard ? 90.0 : -90.0;
}

// The distance of a line beside the strip for the half-width d.
double LineOffset(double d, const sCoverageSettings& settings)
{
    // A half-width of 50 with 20 percent overlap and 5 extra gives 50 + 40 + 5 = 95. With d = 0
    // only the extra distance is left.
    return d + d * (100.0 - settings.TurnOverlapPercentage) / 100.0 + settings.TurnExtraOfftrack;
}

// Runs the padded window of w' values over the values; pick gives the result
// of one window (its values in arrival order).
template <class Pick> void SmoothInPlace(std::vector<double>& v, int window, Pick pick)
{
    // An even window grows by one so that it has a middle value; below 3 the values stay as they
    // are.
    const int w = window % 2 == 0 ? window + 1 : window;
    if (v.empty() || w < 3)
        return;
    const int n = static_cast<int>(v.size());
    // The ends are padded with copies of the first and last value so that windows near them are
    // full. Reading from this copy also keeps values already smoothed out of later windows.
    std::vector<double> padded;
    padded.reserve(static_cast<size_t>(n + 2 * (w - 1)));
    padded.insert(padded.end(), static_cast<size_t>(w - 1), v.front());
    padded.insert(padded.end(), v.begin(), v.end());
    padded.insert(padded.end(), static_cast<size_t>(w - 1), v.back());
    std::vector<double> windowValues(static_cast<size_t>(w));
    for (int j = 0; j < static_cast<int>(padded.size()); ++j) {
        if (j <= w)
            continue;
        // t is the value under the middle of the window that ends at j. For w = 5, j = 6 gives t =
        // 0, and the window holds the first value three times and then the two after it.
        const int t = j - w / 2 - w + 1;
        if (t < 0 || t >= n)
            continue;
        std::copy(padded.begin() + (j - w + 1), padded.begin() + (j + 1), windowValues.begin());
        v[static_cast<size_t>(t)] = pick(windowValues);
    }
}

} // namespace

sSwathCoverage::sSwathCoverage()
{
    Clear();
}

void sSwathCoverage::CopySettings(const sCoverageSettings& settings)
{
    if (&settings == &Settings)
        return;
    Settings = settings;
}

CSurveyLine& sSwathCoverage::GetCurrentEdgeLine()
{
    CSurveyLine* lines = Settings.TurnSwathLineType == 1 ? VariableLines : StraightLines;
    if (Settings.TurnSwathOfftrack == 3)
        return lines[kCentre];
    return lines[Settings.MoveToStarboard ? kStarboard : kPort];
}

const CSurveyLine& sSwathCoverage::GetCurrentEdgeLine() const
{
    return const_cast<sSwathCoverage*>(this)->GetCurrentEdgeLine();
}

void sSwathCoverage::ClearSamples()
{
    Samples.clear();
    WidthStatistics.Reset(0.0);
    PortStatistics.Reset(0.0);
    StarboardStatistics.Reset(0.0);
    HeadingStatistics.Reset(0.0);
    HeadingStatistics180.Reset(0.0);
}

void sSwathCoverage::Clear()
{
    Collecting = false;
    Paused = false;
    ClearSamples();
    for (int i = 0; i < kLineCount; ++i) {
        StraightLines[i].Clear();
        VariableLines[i].Clear();
    }
}

// Both tests come before anything is stored, so a refused sample leaves no trace in the
// statistics. A speed or distance equal to its minimum passes.
bool sSwathCoverage::AddSample(const sCoverageSample& sample, double minDistance, double minSpeed)
{
    const double speed = sample.ReferenceResult.GetField<float>(NodeResultField::Speed);
    if (speed < minSpeed)
        return false;
    if (!Samples.empty()) {
        const sNodeResult& last = Samples.back().ReferenceResult;
        // The distance runs from the last accepted sample, so short steps add up: with a minimum
        // of 10, positions 0, 4, 8 and 12 along a line keep 0 and 12.
        const double d = ArcLength(NodeEasting(last), NodeNorthing(last), NodeEasting(sample.ReferenceResult),
                                   NodeNorthing(sample.ReferenceResult), 0.0);
        if (d < minDistance)
            return false;
    }
    WidthStatistics.Add(sample.SwathWidth);
    PortStatistics.Add(sample.PortHalfWidth);
    StarboardStatistics.Add(sample.StarboardHalfWidth);
    Samples.push_back(sample);
    const double heading = NodeHeading(sample.SwathNodeResult);
    // The heading is counted in two forms because the plain one jumps at north: 359 and 1 lie far
    // apart, -1 and 1 close together. BuildVariableLine takes the form with the smaller spread.
    HeadingStatistics.Add(heading);
    HeadingStatistics180.Add(NormalizeAngle180(heading));
    return true;
}

void sSwathCoverage::MakeEdgeTrack(CSurveyLine& line, int side) const
{
    line.Clear();
    const char* name = side == kPort ? "port_track" : side == kStarboard ? "stbd_track" : "center_track";
    line.Initialize("", name, CSurveyLine::eLineRoute, -1, kTrackColourIndex);
    for (const sCoverageSample& sample : Samples) {
        const double h = NodeHeading(sample.SwathNodeResult);
        double d = 0.0;
        double a = h;
        if (side == kPort) {
            d = sample.PortHalfWidth;
            a = h - 90.0;
        } else if (side == kStarboard) {
            d = sample.StarboardHalfWidth;
            a = h + 90.0;
        }
        // Angles run clockwise from north, hence the sine for the easting. Heading 0 with a port
        // half-width of 30 gives -90 degrees and a point 30 to the west.
        const double r = a * kDegToRad;
        line.AddPoint(NodeEasting(sample.SwathNodeResult) + d * std::sin(r),
                      NodeNorthing(sample.SwathNodeResult) + d * std::cos(r), 0.0, 0.0, 0.0);
    }
}

bool sSwathCoverage::GetTrackChord(double& firstX, double& firstY, double& lastX, double& lastY,
                                   double& bearing) const
{
    // Without coverage the outputs stay as the caller set them. Otherwise the bearing is that of
    // the straight line from the first to the last reference position, whatever the strip did in
    // between.
    if (!HasCoverage())
        return false;
    const sNodeResult& first = Samples.front().ReferenceResult;
    const sNodeResult& last = Samples.back().ReferenceResult;
    firstX = NodeEasting(first);
    firstY = NodeNorthing(first);
    lastX = NodeEasting(last);
    lastY = NodeNorthing(last);
    bearing = NormalizeAngle360(TangentBearing(firstX, firstY, lastX, lastY, 0.0));
    return true;
}

void sSwathCoverage::BuildSwathLines()
{
    if (!HasCoverage())
        return;
    // 0 and 1 name the side directly. A value outside 0 to 9 leaves MoveToStarboard as it was.
    const LONG direction = Settings.TurnMoveDirection;
    if (direction == 0) {
        Settings.MoveToStarboard = true;
    } else if (direction == 1) {
        Settings.MoveToStarboard = false;
    } else if (direction >= 2 && direction <= 9) {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0, b = 0.0;
        GetTrackChord(x0, y0, x1, y1, b);
        // 2 to 9 are directions in steps of 45 degrees, from 0 to 315. On a chord bearing 0,
        // direction 4 gives 90: the port side is 180 away from it, the starboard side 0, so
        // starboard wins.
        const double target = (direction - 2) * 45.0;
        // Equal distances keep the line to port.
        Settings.MoveToStarboard =
            std::fabs(AngleDifference(b - 90.0, target)) > std::fabs(AngleDifference(b + 90.0, target));
    }
    for (int i = 0; i < kLineCount; ++i) {
        BuildStraightLine(StraightLines[i], i);
        BuildVariableLine(VariableLines[i], i);
    }
}

void sSwathCoverage::BuildStraightLine(CSurveyLine& line, int index) const
{
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0, b = 0.0;
    GetTrackChord(x0, y0, x1, y1, b);
    double d = 0.0;
    if (index != kCentre) {
        const CRunningStatistics& s = index == kPort ? PortStatistics : StarboardStatistics;
        // The smallest half-width keeps the line closest to the strip, the largest puts it
        // farthest out. Any other choice, 3 included, leaves 0, so that just the extra distance
        // moves the line.
        switch (Settings.TurnSwathOfftrack) {
        case 0:
            d = s.GetMinimum();
            break;
        case 1:
            d = s.GetMean();
            break;
        case 2:
            d = s.GetMaximum();
            break;
        default:
            break;
        }
    }
    const double offset = LineOffset(d, Settings);
    const double a = (b + SideAngle(index, Settings.MoveToStarboard)) * kDegToRad;
    const double dx = offset * std::sin(a);
    const double dy = offset * std::cos(a);
    line.Clear();
    line.Initialize("", Settings.TurnSwathOfftrack == 3 ? "autopilot_ref_position_line" : "autopilot_swath_line",
                    CSurveyLine::eLineSingle, -1, kSwathLineColour);
    line.SetToSection(x0 + dx, y0 + dy, 0.0, x1 + dx, y1 + dy, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    line.Reverse(false);
}

void sSwathCoverage::BuildVariableLine(CSurveyLine& line, int index) const
{
    // With fewer than 3 samples the line keeps whatever it held, as it is cleared only near the
    // end.
    const size_t n = Samples.size();
    if (n < 3)
        return;
    static const int kAverageWindows[] = {0, 3, 3, 7, 11};
    static const int kMedianWindows[] = {0, 3, 5, 5, 5};
    static const int kButterworthLevels[] = {1, 2, 4, 5, 6};
    // The damping factor indexes the three tables, so a value outside 0 to 4 must not reach them:
    // it sets both windows to 0 and skips the Butterworth passes.
    const LONG damping = Settings.TurnDampingFactor;
    const bool knownDamping = damping >= 0 && damping <= 4;
    const int averageWindow = knownDamping ? kAverageWindows[damping] : 0;
    const int medianWindow = knownDamping ? kMedianWindows[damping] : 0;

    CSurveyLine helper;
    helper.Initialize("", "helper", CSurveyLine::eLineRoute, -1, kTrackColourIndex);
    // Every second sample from the second on makes up the helper: 7 samples give indices 1, 3 and
    // 5. Three samples give a single point, which has no length to measure along.
    for (size_t k = 1; k < n; k += 2)
        helper.AddPoint(NodeEasting(Samples[k].ReferenceResult), NodeNorthing(Samples[k].ReferenceResult), 0.0,
                        0.0, 0.0);
    // Each point's KP comes from a search over all sections (the line's
    // flag 8 as set): on a strip that folds back a point belongs to the
    // section it lies on, not to the one next to the previous point's.

    const bool alongHelper = helper.GetSectionCount() > 0 && helper.line_type != CSurveyLine::eLinePoint &&
                             helper.GetTotalLength() > 0.0;
    std::vector<double> offsets(n), headings(n);
    // Smoothing needs headings without a jump. Headings 358, 359 and 1 become -2, -1 and 1; their
    // mean is negative, so 360 is added and the filters see 358, 359 and 361.
    const bool unwrap = StandardDeviation(HeadingStatistics180) < StandardDeviation(HeadingStatistics);
    const double turn = HeadingStatistics180.count > 0 && HeadingStatistics180.GetMean() < 0.0 ? 360.0 : 0.0;
    for (size_t k = 0; k < n; ++k) {
        const sCoverageSample& s = Samples[k];
        offsets[k] = index == kPort ? s.PortHalfWidth : index == kStarboard ? s.StarboardHalfWidth : 0.0;
        const double h = NodeHeading(s.SwathNodeResult);
        headings[k] = unwrap ? NormalizeAngle180(h) + turn : h;
    }
    // The median goes first to remove single outliers, which the average would otherwise spread
    // over their neighbours.
    MovingMedian(offsets, medianWindow);
    MovingAverage(offsets, averageWindow);
    const LONG iterator = Settings.SmoothHeadingIterator;
    if (iterator == 5) {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0, b = 0.0;
        GetTrackChord(x0, y0, x1, y1, b);
        std::fill(headings.begin(), headings.end(), b);
    } else if (iterator >= 1 && iterator <= 4) {
        // The iterator widens the windows rather than repeating the filters: 2 with damping 3 asks
        // for 10 and 14, which become 11 and 15. Values outside 1 to 5 leave the headings
        // unsmoothed.
        MovingMedian(headings, static_cast<int>(iterator) * medianWindow);
        MovingAverage(headings, static_cast<int>(iterator) * averageWindow);
    }

    const double side = SideAngle(index, Settings.MoveToStarboard);
    std::vector<std::tuple<double, double, double>> points;
    points.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const double a = (headings[k] + side) * kDegToRad;
        const double offset = LineOffset(offsets[k], Settings);
        const sNodeResult& node = Samples[k].SwathNodeResult;
        const double x = NodeEasting(node) + offset * std::sin(a);
        const double y = NodeNorthing(node) + offset * std::cos(a);
        // A KP line of one point has no length: every KP is 0 then.
        points.emplace_back(alongHelper ? helper.GetKpAt(x, y) : 0.0, x, y);
    }
    // Stable: equal KPs (all of them when the KP line has one point) keep the
    // order of the samples instead of zig-zagging.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& l, const auto& r) { return std::get<0>(l) < std::get<0>(r); });

    if (knownDamping) {
        // Each pass filters the output of the one before with a new filter object. The order by KP
        // is settled before the first pass and is not renewed.
        for (LONG pass = 0; pass < Settings.SmoothTrackIterator; ++pass) {
            CFilterButterworth filter(1);
            filter.SetSmoothing(kButterworthLevels[damping]);
            filter.m_aData.SetSize(static_cast<INT_PTR>(n));
            for (size_t k = 0; k < n; ++k)
                filter.SetDataAt(static_cast<INT_PTR>(k), 1, std::get<1>(points[k]), std::get<2>(points[k]), 0.0,
                                 0.0, 0.0, 0.0, 0.0, 0.0, 0, 0, 0.0);
            filter.Run();
            for (size_t k = 0; k < n; ++k) {
                CFilterBase::sData e;
                filter.GetDataAt(e, static_cast<INT_PTR>(k));
                std::get<1>(points[k]) = e.dX;
                std::get<2>(points[k]) = e.dY;
            }
        }
    }

    line.Clear();
    line.Initialize("",
                    Settings.TurnSwathOfftrack == 3 ? "autopilot_ref_position_track" : "autopilot_swath_track",
                    CSurveyLine::eLineRoute, -1, kSwathLineColour);
    for (const auto& p : points)
        line.AddPoint(std::get<1>(p), std::get<2>(p), 0.0, 0.0, 0.0);
    line.Reverse(false);
}

// port and starboard are indices into beams. They are 0 on failure as well, so only the return
// value tells the cases apart.
bool FindOuterBeams(const sSysDef* system, const sNodeResult& node, const std::vector<sXYZData>& beams,
                    int& port, int& starboard)
{
    port = starboard = 0;
    if (!system)
        return false;
    if (system->nSystemType == kSinglebeamEchosounder)
        return beams.size() == 1 && IsUsableBeam(beams[0]);

    const double x0 = NodeEasting(node);
    const double y0 = NodeNorthing(node);
    const double heading = NodeHeading(node);
    double portValue = 0.0, starboardValue = 0.0;
    bool portSeen = false, starboardSeen = false, any = false;
    for (size_t j = 0; j < beams.size(); ++j) {
        const sXYZData& beam = beams[j];
        if (!IsUsableBeam(beam))
            continue;
        const int index = static_cast<int>(j);
        const double dx = beam.dX - x0;
        const double dy = beam.dY - y0;
        const double d = dx * dx + dy * dy;
        // The bearing of the beam relative to the heading: negative is port, and a beam dead ahead
        // counts as starboard.
        const double s = NormalizeAngle180(TangentBearing(x0, y0, beam.dX, beam.dY, 0.0) - heading);
        // Each side follows its outermost beam; the other side holds the
        // innermost beam until a beam of its own is seen.
        int& near = s < 0.0 ? port : starboard;
        double& nearValue = s < 0.0 ? portValue : starboardValue;
        int& far = s < 0.0 ? starboard : port;
        double& farValue = s < 0.0 ? starboardValue : portValue;
        bool& nearSeen = s < 0.0 ? portSeen : starboardSeen;
        const bool farSeen = s < 0.0 ? starboardSeen : portSeen;
        nearSeen = true;
        if (d > nearValue) {
            near = index;
            nearValue = d;
        }
        // The first usable beam stands in for both sides. With beams on port only, at distances
        // 30, 20 and 10, port stays 0 and starboard moves on to 2, the one nearest the node.
        if (!any) {
            far = index;
            farValue = d;
        } else if (!farSeen && farValue > d) {
            far = index;
            farValue = d;
        }
        any = true;
    }
    if (!any)
        port = starboard = 0;
    return any;
}

void MovingAverage(std::vector<double>& values, int window)
{
    SmoothInPlace(values, window, [](const std::vector<double>& w) {
        CRunningStatistics s;
        for (double x : w)
            s.Add(x);
        return s.GetMean();
    });
}

void MovingMedian(std::vector<double>& values, int window)
{
    // Takes the window by value because nth_element reorders it. Its size is odd, so the middle
    // element is the median itself.
    SmoothInPlace(values, window, [](std::vector<double> w) {
        const size_t middle = w.size() / 2;
        std::nth_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(middle), w.end());
        return w[middle];
    });
}
