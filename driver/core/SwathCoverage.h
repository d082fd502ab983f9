// The swath-coverage state: the samples of where the outermost beams of each
// ping landed while a line was run, the statistics of the swath widths and
// of the swath node's heading, and the swath lines derived from them. The
// driver core keeps two: the live coverage being collected and the applied
// coverage the tracks are built from.
#pragma once

#include "corelink/MbeResult.h"
#include "corelink/NodeResult.h"
#include "driver/ui/SharedRecords.h"
#include "geometry/RunningStatistics.h"
#include "geometry/SurveyLine.h"
#include "platform/win32/Types.h"

#include <vector>

struct sSysDef;

// One sample of the coverage: one accepted ping.
struct sCoverageSample {
    sNodeResult ReferenceResult; // the reference result of the ping's block group
    sNodeResult SwathNodeResult; // the result the geometry was taken from
    CMbeResultEntry Entry;       // outer beams, their mean depth and the ping time
    double SwathWidth = 0.0;
    double PortHalfWidth = 0.0;
    double StarboardHalfWidth = 0.0;
    DWORD ResultId = 0;
};

struct sSwathCoverage {
    // Line indexes of StraightLines and VariableLines.
    enum : int { kPort = 0, kCentre = 1, kStarboard = 2, kLineCount = 3 };

    sSwathCoverage();
    sSwathCoverage(const sSwathCoverage&) = default;
    sSwathCoverage& operator=(const sSwathCoverage&) = default;

    // Takes the dialog's coverage settings block (nothing when it is this
    // coverage's own block).
    void CopySettings(const sCoverageSettings& settings);
    bool IsPaused() const { return Collecting && Paused; }
    // The edge line that follows the settings: the variable or the straight
    // lines by TurnSwathLineType, and of them the centre (TurnSwathOfftrack
    // 3), the starboard (MoveToStarboard) or the port line.
    CSurveyLine& GetCurrentEdgeLine();
    const CSurveyLine& GetCurrentEdgeLine() const;

    // No samples, the five statistics empty with reference 0.
    void ClearSamples();
    // Not collecting nor paused, no samples, the six lines cleared.
    void Clear();
    // A sample at least minDistance from the last one and taken at a speed
    // of at least minSpeed; the swath lines are built with the swath
    // coverage, until then no sample is added. False when none was added.
    bool AddSample(const sCoverageSample& sample, double minDistance, double minSpeed);
    // The port (side 0), starboard (side 2) or centre (other sides) edge of
    // the samples: each swath node moved across its heading by the half-width.
    void MakeEdgeTrack(CSurveyLine& line, int side) const;

    // The six swath lines; nothing unless enabled with at least two samples.
    // Decides MoveToStarboard first for the "Turn Always to:" choices.
    void BuildSwathLines();
    // The chord's line moved beside the strip and reversed.
    void BuildStraightLine(CSurveyLine& line, int index) const;
    // The line through the outer beams of every sample, smoothed; keeps its
    // content with fewer than three samples.
    void BuildVariableLine(CSurveyLine& line, int index) const;
    // The reference positions of the first and the last sample and the
    // bearing between them; false unless enabled with at least two samples.
    bool GetTrackChord(double& firstX, double& firstY, double& lastX, double& lastY, double& bearing) const;
    // Enabled and more than one sample: what the tracks and files build on.
    bool HasCoverage() const { return Enabled && Samples.size() > 1; }

    bool Enabled = false;
    sCoverageSettings Settings;
    bool Collecting = false;
    bool Paused = false;
    std::vector<sCoverageSample> Samples;
    CRunningStatistics WidthStatistics;
    CRunningStatistics PortStatistics;
    CRunningStatistics StarboardStatistics;
    CSurveyLine StraightLines[kLineCount];
    CSurveyLine VariableLines[kLineCount];
    CRunningStatistics HeadingStatistics;    // 0 to 360
    CRunningStatistics HeadingStatistics180; // normalised into (-180, 180]
};

// The outermost usable beam on each side of the node's heading; with beams on
// one side only the other edge is the innermost beam. A single-beam system
// takes its one beam. False without a system or a usable beam.
bool FindOuterBeams(const sSysDef* system, const sNodeResult& node, const std::vector<sXYZData>& beams,
                    int& port, int& starboard);

// In-place smoothing over a window of w values (w + 1 when even), the ends
// padded with copies of the first and the last value; each result comes from
// the original values. Nothing happens for a window below 3.
void MovingAverage(std::vector<double>& values, int window);
void MovingMedian(std::vector<double>& values, int window);
