// The turning track: its candidates, its points against the landed Dubins
// builder, the finishing rules and the reports.
#include "driver/core/tests/track_fixture.h"
#include "geometry/DubinsPathTrack.h"

#include <cmath>

using namespace driver_test;

namespace
{

CSurveyLine Route(const char* name, const std::vector<Point2>& points, int32_t record = 4)
{
    CSurveyLine line;
    line.Initialize("/survey/lines.zmt", name, points.size() > 2 ? CSurveyLine::eLineRoute : CSurveyLine::eLineSingle,
                    record, 3);
    for (const Point2& p : points)
        line.AddPoint(p.x, p.y, 0, 0, 0);
    return line;
}

class TurningTrackTest : public TrackTest
{
  protected:
    void SetUp() override
    {
        TrackTest::SetUp();
        Start();
        // The vessel at the origin going east; no heading.
        sNodeResult& r = driver->CurrentResult();
        r = NodeAt(0, 0, -1.0f);
        r.SetField<float>(NodeResultField::Course, 90.0f);
        view.shared.TurnStart = 1;
        view.shared.TurnStop = 0;
        view.shared.TurnMinRadius = 50.0;
        view.shared.TurnMaxTurnAngle = 10;
        driver->AppliedCoverage().Settings.SectionReducer = 0;
    }

    // The builder's points for the vessel's pose and the entry of the mainline.
    std::vector<CDubinsPathTrack::sPoint> BuilderPoints(double endX, double endY, double endBearing, int step = 10,
                                                      double radius = 50.0)
    {
        CDubinsPathTrack record;
        record.m_startX = 0;
        record.m_startY = 0;
        record.m_startBearing = 90;
        record.m_endX = endX;
        record.m_endY = endY;
        record.m_endBearing = endBearing;
        record.m_radius = radius;
        record.m_arcStep = step;
        record.m_minSpacing = 1.0;
        std::vector<CDubinsPathTrack::sPoint> points;
        record.BuildTurningTrackPoints(&points);
        return points;
    }

    CString TurnStatus()
    {
        CSingleLock lock(&view.shared.Results, TRUE);
        return view.shared.Results.TurnStatus;
    }

    void ExpectTrack(const std::vector<Point2>& expected)
    {
        const std::vector<Point2> points = Vertices(driver->TurningTrack());
        std::string listing;
        for (const Point2& p : points)
            listing += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        listing += "\n expected";
        for (const Point2& p : expected)
            listing += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        ASSERT_EQ(points.size(), expected.size()) << listing;
        for (size_t k = 0; k < points.size(); ++k) {
            EXPECT_NEAR(points[k].x, expected[k].x, 1e-6) << k;
            EXPECT_NEAR(points[k].y, expected[k].y, 1e-6) << k;
        }
    }
};

} // namespace

TEST_F(TurningTrackTest, LeadInBuilderPointsAndTargetSections)
{
    // A mainline of three sections, one of them an arc, north of the vessel.
    CSurveyLine main = Route("Main A", {{300, 200}, {600, 200}, {900, 300}, {1200, 300}});
    main.SetActiveSection(1);
    main.GetSection(CSurveyLine::eSelActive)->SetRadius(-2000.0);
    main.SetActiveSection(-1);
    driver->Mainline() = main;
    driver->BuildTurningTrack(0);

    std::vector<Point2> expected{{-10, 0}}; // 10 units behind the vessel
    for (const auto& p : BuilderPoints(300, 200, 90))
        expected.push_back({p.x, p.y});
    for (const Point2& p : std::vector<Point2>{{600, 200}, {900, 300}, {1200, 300}})
        expected.push_back(p);
    ExpectTrack(expected);

    const CSurveyLine& track = driver->TurningTrack();
    EXPECT_EQ(track.line_name, "Turning Track to Main A");
    EXPECT_EQ(track.line_type, CSurveyLine::eLineRoute);
    EXPECT_EQ(track.file_name, "/survey/lines.zmt");
    EXPECT_EQ(track.record_number, 4);
    EXPECT_EQ(track.colour, 3);
    // The arc of the mainline keeps its radius on the track.
    EXPECT_DOUBLE_EQ(track.GetSections()[expected.size() - 3].GetRadius(), -2000.0);
    EXPECT_EQ(track.GetActiveSection(), -1);
    EXPECT_FALSE(track.HasLineFlags(CSurveyLine::eFlagSearchAll));
    EXPECT_EQ(TurnStatus(), "");
    EXPECT_EQ(view.CountTimers(TIMER_TURNING_TRACK), 1);
}

TEST_F(TurningTrackTest, LineToLineLeadsInAlongThePreviousLine)
{
    view.shared.TurnStart = 0;
    driver->CurrentResult().SetField<double>(NodeResultField::Easting, -40.0); // short of the line's end
    CSurveyLine previous = Route("Previous", {{-500, 0}, {0, 0}});
    previous.SetActiveSection(0);
    driver->PreviousLine() = previous;
    driver->Mainline() = Route("Main A", {{300, 200}, {600, 200}, {900, 200}, {1200, 200}});
    driver->BuildTurningTrack(0);
    // From the previous line's end, the lead-in half its active section back.
    std::vector<Point2> expected{{-250, 0}};
    for (const auto& p : BuilderPoints(300, 200, 90))
        expected.push_back({p.x, p.y});
    for (double x : {600.0, 900.0, 1200.0})
        expected.push_back({x, 200});
    ExpectTrack(expected);
}

TEST_F(TurningTrackTest, Reports)
{
    struct row {
        const char* legend;
        std::function<void()> change;
        const char* report;
    };
    const row rows[] = {
        // The stamp "%s " filled into "%s START ...": two blanks after the time.
        {"no vessel position", [&] { driver->CurrentResult().nStatus = 2; }, "12:34:56  START CO-ORDINATES NOT VALID"},
        {"unknown start choice", [&] { view.shared.TurnStart = 7; }, "12:34:56  START CO-ORDINATES NOT VALID"},
        {"no mainline", [&] { driver->Mainline().Clear(); }, "12:34:56  END CO-ORDINATES NOT VALID"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        driver->CurrentResult().nStatus = 0;
        view.shared.TurnStart = 1;
        view.shared.TurnMinRadius = 50.0;
        driver->Mainline() = Route("Main A", {{300, 200}, {1300, 200}});
        driver->TurningTrack() = Route("old", {{0, 0}, {5, 5}});
        r.change();
        const int timers = view.CountTimers(TIMER_TURNING_TRACK);
        driver->BuildTurningTrack(3);
        EXPECT_EQ(TurnStatus(), r.report);
        EXPECT_EQ(driver->TurningTrack().GetSectionCount(), 0);
        EXPECT_EQ(view.CountTimers(TIMER_TURNING_TRACK), timers);
    }
}

// A "Turn - MinRadius" of 0, and a radius the short approach tightens to 0:
// the straight pair of poses, then the target's sections, and WM_TIMER 3.
TEST_F(TurningTrackTest, ARadiusOfZeroGivesTheStraightPairOfPoses)
{
    struct row {
        const char* legend;
        double radius;
        Point2 vessel;
        float course;
        Point2 entry;
    };
    const row rows[] = {
        {"radius 0", 0.0, {0, 0}, 90.0f, {300, 200}},
        // On the mainline's extension 100 behind its start: along -100, cross 0.
        {"radius 50 tightened to 0", 50.0, {200, 200}, 90.0f, {300, 200}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        view.shared.TurnMinRadius = r.radius;
        driver->CurrentResult() = NodeAt(r.vessel.x, r.vessel.y, -1.0f);
        driver->CurrentResult().SetField<float>(NodeResultField::Course, r.course);
        driver->Mainline() = Route("Main A", {{300, 200}, {600, 200}, {900, 200}, {1200, 200}});
        const int timers = view.CountTimers(TIMER_TURNING_TRACK);
        driver->BuildTurningTrack(3);
        EXPECT_EQ(TurnStatus(), "");
        EXPECT_EQ(view.CountTimers(TIMER_TURNING_TRACK), timers + 1);
        ExpectTrack({{r.vessel.x - 10, r.vessel.y}, r.vessel, r.entry, {600, 200}, {900, 200}, {1200, 200}});
    }
}

TEST_F(TurningTrackTest, SettingsLimits)
{
    struct row {
        LONG angle;
        int step;
        double radius;
    };
    const row rows[] = {{0, 1, 50}, {-5, 1, -50}, {45, 30, 50}, {30, 30, 50}, {7, 7, -50}};
    for (const row& r : rows) {
        view.shared.TurnMaxTurnAngle = r.angle;
        view.shared.TurnMinRadius = r.radius;
        driver->Mainline() = Route("Main A", {{300, 200}, {600, 200}, {900, 200}, {1200, 200}});
        driver->BuildTurningTrack(0);
        std::vector<Point2> expected{{-10, 0}};
        for (const auto& p : BuilderPoints(300, 200, 90, r.step, std::fabs(r.radius)))
            expected.push_back({p.x, p.y});
        for (double x : {600.0, 900.0, 1200.0})
            expected.push_back({x, 200});
        SCOPED_TRACE(r.angle);
        ExpectTrack(expected);
    }
}

TEST_F(TurningTrackTest, ShortTargetsAreSplit)
{
    // A target of fewer than 3 sections is split into parts of at most
    // ceil(max(length / 10, 5)); one of 3 sections is not split at all.
    struct row {
        std::vector<double> ends; // x of the target's vertices on y = 200
        double step;              // 0: not split
    };
    const row rows[] = {
        {{300, 1300}, 100},          // one section of 1000
        {{300, 800, 1300}, 100},     // two sections: still split
        {{300, 330}, 5},             // 30 / 10 = 3 is below the least step 5
        {{300, 340}, 5},             // 4: the least step
        {{300, 360}, 6},             // 6: above it
        {{300, 351}, 6},             // 5.1 rounds up to 6
        {{300, 600, 900, 1200}, 0},  // three sections: whole
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.ends.size() - 1 << " sections to " << r.ends.back());
        std::vector<Point2> vertices;
        for (double x : r.ends)
            vertices.push_back({x, 200});
        driver->Mainline() = Route("Main A", vertices);
        driver->BuildTurningTrack(0);
        // The target's part of the track, after the Dubins part's last point.
        const std::vector<Point2> points = Vertices(driver->TurningTrack());
        size_t first = 0;
        while (first < points.size() &&
               !(std::fabs(points[first].x - 300) < 1e-6 && std::fabs(points[first].y - 200) < 1e-6))
            ++first;
        ASSERT_LT(first, points.size());
        std::vector<Point2> expected{{300, 200}};
        for (size_t k = 1; k < r.ends.size(); ++k) {
            const CSection whole(r.ends[k - 1], 200, 0, r.ends[k], 200, 0, 0, 0, 0, 0, 0, false, false);
            std::vector<CSection> parts{whole};
            if (r.step > 0) {
                ASSERT_TRUE(whole.Split(&parts, r.step));
            }
            for (const CSection& p : parts)
                expected.push_back({p.GetEnd().x, p.GetEnd().y});
        }
        ASSERT_EQ(points.size() - first, expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_NEAR(points[first + k].x, expected[k].x, 1e-6) << k;
            EXPECT_NEAR(points[first + k].y, expected[k].y, 1e-6) << k;
        }
    }
}

TEST_F(TurningTrackTest, ReductionPassesAndReport)
{
    // A zig-zag of 40 sections 60 units high: no limit up to 20.2 m brings
    // it down to 5 sections.
    std::vector<Point2> zigzag;
    for (int k = 0; k <= 40; ++k)
        zigzag.push_back({300.0 + 20 * k, k % 2 ? 260.0 : 200.0});
    driver->Mainline() = Route("Zig", zigzag);
    driver->BuildTurningTrack(0);
    CSurveyLine unreduced = driver->TurningTrack();
    const int n = unreduced.GetSectionCount();
    ASSERT_GT(n, 40);

    driver->AppliedCoverage().Settings.SectionReducer = 5;
    driver->BuildTurningTrack(0);
    int m = n;
    for (int i = 0; i <= 201; ++i)
        m = ReduceLineSections(unreduced, 0.1 * i + 0.1);
    EXPECT_EQ(driver->TurningTrack().GetSectionCount(), m);
    CString report;
    report.Format("%d sections reduced to %d, distance limit of 20.2 m, 202 iterations (Douglas-Peucker)", n, m);
    EXPECT_EQ(TurnStatus(), report);
    EXPECT_EQ(driver->TurningTrack().GetActiveSection(), -1);

    // A limit that thinning the arcs reaches stops the passes there.
    driver->AppliedCoverage().Settings.SectionReducer = 45;
    driver->BuildTurningTrack(0);
    EXPECT_LE(driver->TurningTrack().GetSectionCount(), 45);
    CString start;
    start.Format("%d sections reduced to %d, distance limit of ", n, driver->TurningTrack().GetSectionCount());
    EXPECT_EQ(TurnStatus().Find(start), 0) << TurnStatus().GetString();
    EXPECT_EQ(TurnStatus().Find("202 iterations"), -1) << TurnStatus().GetString();
}

TEST_F(TurningTrackTest, Candidates)
{
    driver->Mainline() = Route("Main A", {{300, 200}, {1300, 200}});
    sNodeResult& r = driver->CurrentResult();
    r.SetField<float>(NodeResultField::Heading, 100.0f);
    r.SetField<float>(NodeResultField::Convergence, 10.0f);
    sTurnPoint points[kTurnPointCount];
    bool atEnd = true;
    EXPECT_TRUE(driver->GetTurnPoints(points, 0, atEnd));
    EXPECT_TRUE(points[kTurnVessel].valid);
    EXPECT_DOUBLE_EQ(points[kTurnVessel].bearing, 90.0); // heading less convergence
    // No previous line, no session: the "Vessel" line ends at the vessel.
    EXPECT_EQ(driver->PreviousLine().line_name, "Vessel");
    EXPECT_NEAR(driver->PreviousLine().GetSectionStartX(0), -10.0, 1e-9);
    EXPECT_NEAR(points[kTurnPreviousExit].x, 0.0, 1e-9);
    EXPECT_NEAR(points[kTurnPreviousExit].bearing, 90.0, 1e-9);
    // The mainline's near end and its far end (entered from its last point).
    EXPECT_DOUBLE_EQ(points[kTurnMainline].x, 300.0);
    EXPECT_DOUBLE_EQ(points[kTurnMainline].bearing, 90.0);
    EXPECT_FALSE(atEnd);
    EXPECT_FALSE(points[kTurnSwathLine].valid);
    EXPECT_FALSE(points[kTurnResume].valid);
    EXPECT_TRUE(driver->GetTurnPoints(points, 1, atEnd));
    EXPECT_DOUBLE_EQ(points[kTurnMainline].x, 1300.0);
    EXPECT_DOUBLE_EQ(points[kTurnMainline].bearing, 270.0);
    EXPECT_TRUE(atEnd);

    // Distance-based automatic survey: the exit moved on, the entry moved back.
    driver->AutoSurvey().Type = 2;
    driver->AutoSurvey().StopDEOL = 25;
    driver->AutoSurvey().StartDSOL = 40;
    EXPECT_TRUE(driver->GetTurnPoints(points, 0, atEnd));
    EXPECT_NEAR(points[kTurnPreviousExit].x, 25.0, 1e-9);
    EXPECT_NEAR(points[kTurnMainline].x, 260.0, 1e-9);
    // KP-based: the entry at the smaller mark of a rising line.
    driver->AutoSurvey().Type = 3;
    driver->AutoSurvey().StartMP = 150;
    driver->AutoSurvey().StopMP = 700;
    EXPECT_TRUE(driver->GetTurnPoints(points, 0, atEnd));
    EXPECT_NEAR(points[kTurnMainline].x, 450.0, 1e-6);
    driver->AutoSurvey().Type = 0;

    // The resume point: the abort location, or the line's closest point.
    driver->AbortRecord() = NodeAt(700, 150, -1.0f);
    view.shared.Action.AbortEasting = 710;
    view.shared.Action.AbortNorthing = 160;
    view.shared.Action.ResumeTarget = 1;
    EXPECT_TRUE(driver->GetTurnPoints(points, 0, atEnd));
    EXPECT_TRUE(points[kTurnResume].valid);
    EXPECT_DOUBLE_EQ(points[kTurnResume].x, 710.0);
    view.shared.Action.ResumeTarget = 0;
    EXPECT_TRUE(driver->GetTurnPoints(points, 0, atEnd));
    EXPECT_NEAR(points[kTurnResume].x, 700.0, 1e-9);
    EXPECT_NEAR(points[kTurnResume].y, 200.0, 1e-9);

    // Without a vessel position nothing counts.
    r.nStatus = 2;
    EXPECT_FALSE(driver->GetTurnPoints(points, 0, atEnd));
}

TEST_F(TurningTrackTest, ToTheSwathLine)
{
    view.shared.TurnStart = 2;
    driver->Mainline() = Route("Main A", {{300, 200}, {1300, 200}});
    // A strip run south at x = 200 from y = 400; the next line to starboard
    // (west), run north.
    driver->AppliedCoverage() = StripAlong(5, 180.0, 20, 30, 10.0, 200.0, 400.0);
    driver->AppliedCoverage().Settings.TurnMoveDirection = 0;
    driver->BuildTurningTrack(0);
    const CSurveyLine& track = driver->TurningTrack();
    EXPECT_EQ(track.line_name, "Turning Track to autopilot_swath_line");
    ASSERT_GT(track.GetSectionCount(), 2);
    EXPECT_NEAR(track.GetSectionEndX(CSurveyLine::eSelLast), 140.0, 1e-6);
    EXPECT_NEAR(track.GetSectionEndY(CSurveyLine::eSelLast), 400.0, 1e-6);

    // Calculate to the mainline goes to the mainline instead.
    view.shared.Action.CalculateChoice = 1;
    driver->BuildTurningTrack(3);
    EXPECT_EQ(driver->TurningTrack().line_name, "Turning Track to Main A");
}

TEST_F(TurningTrackTest, ResumeOnAReversedMainline)
{
    view.shared.TurnStart = 2;
    view.shared.Action.ResumeTarget = 0;
    view.shared.Action.RememberLocation = 1;
    view.shared.Action.ChangeControllerStatus = 0;
    const CSurveyLine east = Route("Main A", {{300, 200}, {600, 200}, {900, 200}, {1200, 200}});
    // The mainline's bearing when the mission was aborted; now it runs east
    // (90): a change of 100 degrees or more counts as reversed.
    struct row {
        double bearingAtAbort;
        std::vector<double> tail; // the appended section ends
    };
    const std::vector<double> onward{900, 1200}, back{600, 300};
    const row rows[] = {
        {90.0, onward}, {270.0, back},
        {190.0, back}, {189.9, onward}, {190.1, back},  // -100, -99.9, -100.1
        {350.0, back}, {350.1, onward}, {349.9, back},  // +100, +99.9, +100.1
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.bearingAtAbort);
        // The abort action keeps the position and the mainline's bearing.
        const double a = r.bearingAtAbort * kDegToRad;
        driver->Mainline() = Route("Main A", {{700 - 500 * std::sin(a), 200 - 500 * std::cos(a)},
                                              {700 + 500 * std::sin(a), 200 + 500 * std::cos(a)}});
        driver->CurrentResult() = NodeAt(700, 210, -1.0f);
        view.shared.Settings.SetAction(ACTION_ABORT);
        driver->ReadResult();
        ASSERT_TRUE(CDrvOutHelmLink::IsResultValid(driver->AbortRecord().nStatus));
        ASSERT_FLOAT_EQ(driver->GetAbortLineBearing(), static_cast<float>(r.bearingAtAbort));

        driver->Mainline() = east;
        driver->CurrentResult() = NodeAt(650, 100, -1.0f);
        driver->CurrentResult().SetField<float>(NodeResultField::Course, 270.0f);
        driver->BuildTurningTrack(ACTION_RESUME);
        const std::vector<Point2> points = Vertices(driver->TurningTrack());
        ASSERT_GE(points.size(), r.tail.size() + 2);
        for (size_t k = 0; k < r.tail.size(); ++k) {
            EXPECT_NEAR(points[points.size() - r.tail.size() + k].x, r.tail[k], 1e-6);
            EXPECT_NEAR(points[points.size() - r.tail.size() + k].y, 200, 1e-6);
        }
        // The Dubins part ends at the closest point to the abort position.
        EXPECT_NEAR(points[points.size() - r.tail.size() - 1].x, 700, 1e-6);
    }
}

namespace
{

struct turn_pose {
    double x, y, bearing;
};

// One start choice, stop choice and action code with the track worked out
// for the fixture below: the lead-in point, the poses the Dubins part joins
// and the target's section ends that follow it.
struct turn_case {
    const char* legend;
    LONG turnStart;
    LONG turnStop;
    int code;
    LONG choice;    // CalculateChoice for code 3, ResumeTarget for code 5
    bool coverage;  // a swath strip is on offer
    Point2 leadIn;
    turn_pose from;
    bool toSwath;   // the end and the ends are the chosen swath line's
    turn_pose to;
    std::vector<double> ends; // x of the appended ends, all on y = 200
};

// Whether the expected vertices appear in order among the track's (a split
// only adds points along the sections), the first and last coinciding.
bool TurnCaseInOrder(const std::vector<Point2>& track, const std::vector<Point2>& expected)
{
    auto same = [](const Point2& a, const Point2& b) {
        return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
    };
    if (track.empty() || expected.empty() || !same(track.front(), expected.front()) ||
        !same(track.back(), expected.back()))
        return false;
    size_t k = 0;
    for (const Point2& p : track)
        if (k < expected.size() && same(p, expected[k]))
            ++k;
    return k == expected.size();
}

} // namespace

TEST_F(TurningTrackTest, CandidatesForEveryChoice)
{
    // The vessel at the origin going east; the previous line, run west,
    // ends at (1300, 150), past the far end of the mainline of three
    // sections that runs east at y = 200: from there the near end is the
    // mainline's last point, from the vessel its first.
    driver->PreviousLine() = Route("Previous", {{1800, 150}, {1300, 150}});
    driver->PreviousLine().SetActiveSection(0);
    const CSurveyLine east = Route("Main A", {{300, 200}, {600, 200}, {900, 200}, {1200, 200}});
    driver->Mainline() = east;
    // The mission aborted at (700, 150) on the mainline run east; the
    // operator's abort location is (710, 160).
    const sNodeResult vessel = driver->CurrentResult();
    driver->CurrentResult() = NodeAt(700, 150, -1.0f);
    view.shared.Action.RememberLocation = 1;
    view.shared.Action.ChangeControllerStatus = 0;
    view.shared.Settings.SetAction(ACTION_ABORT);
    driver->ReadResult();
    ASSERT_TRUE(CDrvOutHelmLink::IsResultValid(driver->AbortRecord().nStatus));
    ASSERT_FLOAT_EQ(driver->GetAbortLineBearing(), 90.0f);
    view.shared.Action.AbortEasting = 710;
    view.shared.Action.AbortNorthing = 160;

    // Lead-in points: half the previous line's 500-unit active section behind
    // its exit, or 10 units behind the vessel.
    const Point2 behindExit{1550, 150};
    const Point2 behindVessel{-10, 0};
    const turn_pose exit{1300, 150, 270};
    const turn_pose boat{0, 0, 90};
    const turn_pose nearEnd{300, 200, 90};
    const turn_pose farEnd{1200, 200, 270};
    const turn_pose onLine{700, 200, 90};
    const turn_pose abortAt{710, 160, 90};
    const std::vector<double> forward{600, 900, 1200};
    const std::vector<double> backward{900, 600, 300};
    const std::vector<double> fromAbort{900, 1200};
    const turn_pose swath{0, 0, 0}; // taken from the chosen swath line

    std::vector<turn_case> rows;
    // Line to line and vessel to line take the mainline whatever the action.
    for (int code : std::initializer_list<int>{0, ACTION_CALCULATE, ACTION_RESUME, ACTION_COVERAGE_SETTINGS}) {
        rows.push_back({"line to line, nearest", 0, 0, code, 0, true, behindExit, exit, false, farEnd, backward});
        rows.push_back({"line to line, far", 0, 1, code, 0, true, behindExit, exit, false, nearEnd, forward});
        rows.push_back({"vessel to line, nearest", 1, 0, code, 0, true, behindVessel, boat, false, nearEnd, forward});
        rows.push_back({"vessel to line, far", 1, 1, code, 0, true, behindVessel, boat, false, farEnd, backward});
    }
    for (LONG stop : {0, 1}) {
        const turn_pose& entry = stop ? farEnd : nearEnd;
        const std::vector<double>& ends = stop ? backward : forward;
        for (int code : std::initializer_list<int>{0, ACTION_COVERAGE_SETTINGS}) {
            rows.push_back({"to swath, automatic", 2, stop, code, 0, true, behindVessel, boat, true, swath, {}});
            rows.push_back({"to swath, none on offer", 2, stop, code, 0, false, behindVessel, boat, false, entry, ends});
        }
        rows.push_back({"calculate to swath", 2, stop, ACTION_CALCULATE, 0, true, behindVessel, boat, true, swath, {}});
        rows.push_back(
            {"calculate to swath, none", 2, stop, ACTION_CALCULATE, 0, false, behindVessel, boat, false, entry, ends});
        rows.push_back(
            {"calculate to mainline", 2, stop, ACTION_CALCULATE, 1, true, behindVessel, boat, false, entry, ends});
        rows.push_back(
            {"resume on the line", 2, stop, ACTION_RESUME, 0, true, behindVessel, boat, false, onLine, fromAbort});
        rows.push_back({"resume at the abort", 2, stop, ACTION_RESUME, 1, true, behindVessel, boat, false, abortAt, {}});
    }

    for (const turn_case& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.legend << ": start " << r.turnStart << ", stop " << r.turnStop
                                          << ", code " << r.code << ", choice " << r.choice);
        view.shared.TurnStart = r.turnStart;
        view.shared.TurnStop = r.turnStop;
        view.shared.Action.CalculateChoice = r.code == ACTION_RESUME ? 0 : r.choice;
        view.shared.Action.ResumeTarget = r.code == ACTION_RESUME ? r.choice : 0;
        driver->CurrentResult() = vessel;
        driver->Mainline() = east;
        // A strip run south at x = 200 from y = 400: the chosen line runs
        // north at x = 140 and ends at y = 400.
        driver->AppliedCoverage() = r.coverage ? StripAlong(5, 180.0, 20, 30, 10.0, 200.0, 400.0) : sSwathCoverage();
        driver->AppliedCoverage().Settings.TurnMoveDirection = 0;
        driver->AppliedCoverage().Settings.SectionReducer = 0;
        driver->BuildTurningTrack(r.code);
        ASSERT_EQ(TurnStatus(), "");

        turn_pose to = r.to;
        std::vector<Point2> ends;
        CSurveyLine swathLine;
        if (r.toSwath) {
            swathLine = driver->AppliedCoverage().GetCurrentEdgeLine();
            ASSERT_GT(swathLine.GetSectionCount(), 0);
            ASSERT_NEAR(swathLine.GetSectionEndX(CSurveyLine::eSelLast), 140.0, 1e-6);
            ASSERT_NEAR(swathLine.GetSectionEndY(CSurveyLine::eSelLast), 400.0, 1e-6);
            ASSERT_NEAR(swathLine.GetSectionStartBearing(CSurveyLine::eSelFirst), 0.0, 1e-6);
            // Nearest: entered at its start going north; far: at its end
            // going south, and sailed reversed.
            if (r.turnStop == 1) {
                to = {140.0, 400.0, 180.0};
                swathLine.Reverse(false);
            } else {
                to = {swathLine.GetSectionStartX(0), swathLine.GetSectionStartY(0), 0.0};
            }
            for (const CSection& s : swathLine.GetSections())
                ends.push_back({s.GetEnd().x, s.GetEnd().y});
        } else {
            for (double x : r.ends)
                ends.push_back({x, 200});
        }

        CDubinsPathTrack record;
        record.m_startX = r.from.x;
        record.m_startY = r.from.y;
        record.m_startBearing = r.from.bearing;
        record.m_endX = to.x;
        record.m_endY = to.y;
        record.m_endBearing = to.bearing;
        record.m_radius = 50.0;
        record.m_arcStep = 10;
        record.m_minSpacing = 1.0;
        std::vector<CDubinsPathTrack::sPoint> dubins;
        record.BuildTurningTrackPoints(&dubins);
        ASSERT_GE(dubins.size(), 2u);
        ASSERT_NEAR(dubins.front().x, r.from.x, 1e-6);
        ASSERT_NEAR(dubins.front().y, r.from.y, 1e-6);
        ASSERT_NEAR(dubins.back().x, to.x, 1e-6);
        ASSERT_NEAR(dubins.back().y, to.y, 1e-6);

        std::vector<Point2> expected{r.leadIn};
        for (const auto& p : dubins)
            expected.push_back({p.x, p.y});
        expected.insert(expected.end(), ends.begin(), ends.end());
        const CSurveyLine& track = driver->TurningTrack();
        EXPECT_EQ(track.line_name, r.toSwath ? "Turning Track to autopilot_swath_line" : "Turning Track to Main A");
        if (r.toSwath && swathLine.GetSectionCount() < 3) {
            // A short target: the track is split, its vertices kept.
            EXPECT_TRUE(TurnCaseInOrder(Vertices(track), expected));
        } else {
            ExpectTrack(expected);
        }
    }
}
