// The steering values against the followed line: the choice of line, the
// steering heading, the distance to the waypoint with its sign rule, the
// bearings before and after the queries, the caption's section, and the
// filtered line bearing.
#include "driver/core/DrvOutHelmLink.h"

#include "driver/core/tests/core_fixture.h"
#include "geometry/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace driver_test;

namespace
{

// A value the row does not check.
constexpr float kAny = std::numeric_limits<float>::quiet_NaN();

struct point {
    double x, y;
};

// More than two points make a route, two or fewer a single line. The points are taken in the order
// given, so that order sets the direction of travel and with it the side that counts as left or
// right.
CSurveyLine Line(const char* name, const std::vector<point>& points)
{
    CSurveyLine line;
    line.Initialize("/survey/lines.zmt", name, points.size() > 2 ? CSurveyLine::eLineRoute : CSurveyLine::eLineSingle,
                    4, 3);
    for (const point& p : points)
        line.AddPoint(p.x, p.y, 0.0, 0.0, 0.0);
    return line;
}

// Sections of the given bearings, 100 units each, from the origin.
CSurveyLine Bearings(const std::vector<double>& bearings)
{
    // The starting point comes on top of one point per bearing, so n bearings give n sections and
    // section i has bearing i.
    std::vector<point> points{{0.0, 0.0}};
    for (double b : bearings) {
        const point last = points.back();
        // Bearings run clockwise from north, hence sine for x and cosine for y: 0 steps to (0,
        // 100), 90 to (100, 0).
        points.push_back({last.x + 100.0 * std::sin(b * kDegToRad), last.y + 100.0 * std::cos(b * kDegToRad)});
    }
    return Line("bearings", points);
}

class SteeringTest : public ::testing::Test
{
  protected:
    // Fills the driver's current result in place, so it has to run before the ComputeLineValues
    // call that is to see it. The default heading of -1 stands for no heading; steering then falls
    // back on the course.
    void Position(double easting, double northing, float course = 90.0f, float heading = -1.0f,
                  float convergence = 0.0f, float speed = 2.0f)
    {
        sNodeResult& r = driver.CurrentResult();
        r.SetField<double>(NodeResultField::Easting, easting);
        r.SetField<double>(NodeResultField::Northing, northing);
        r.SetField<float>(NodeResultField::Course, course);
        r.SetField<float>(NodeResultField::Heading, heading);
        r.SetField<float>(NodeResultField::Convergence, convergence);
        r.SetField<float>(NodeResultField::Speed, speed);
    }

    // Declared before the driver, which holds its address: members are built in this order and
    // destroyed in reverse, so the view outlives the driver.
    FakeView view;
    CDrvOutHelmLink driver{&view};
};

} // namespace

TEST_F(SteeringTest, ValuesAgainstTheMainline)
{
    // East for 100, then north for 100.
    driver.Mainline() = Line("Main A", {{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}});
    // Row 1 at (40, 5): 5 left of the eastward section gives -5, the waypoint (100, 0) is sqrt(60²
    // + 5²) = 60.208 away, and 40 along is KP 0.040 km. In row 2, course 45 against bearing 90
    // splits speed 2 into 2 cos 45 = 1.4142 along and -1.4142 across. Row 3 adds the first
    // section's length: 100 + 50 gives KP 0.150.
    struct row {
        const char* legend;
        double e, n;
        float course;
        int section;
        float crossTrack, along, across, toWaypoint, kpKm;
    } rows[] = {
        {"on section 0, left of it", 40.0, 5.0, 90.0f, 0, -5.0f, 2.0f, 0.0f, 60.2080f, 0.040f},
        {"before the start: positive distance to it", -30.0, -40.0, 45.0f, 0, kAny, 1.4142f, -1.4142f, 50.0f,
         kAny},
        {"on section 1, right of it", 103.0, 50.0, 0.0f, 1, 3.0f, 2.0f, 0.0f, 50.0899f, 0.150f},
        {"past the end: negative distance to it", 100.0, 130.0, 0.0f, 1, 0.0f, 2.0f, 0.0f, -30.0f, kAny},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        Position(r.e, r.n, r.course);
        // Neither expected bearing is -1, so a call that leaves the argument unwritten fails the
        // check below.
        double bearing = -1.0;
        ASSERT_TRUE(driver.ComputeLineValues(bearing));
        const SteeringValues& v = driver.GetSteeringValues();
        EXPECT_EQ(v.ActiveSection, r.section);
        // NaN compares unequal even to itself, so the unchecked value must be skipped by isnan;
        // EXPECT_NEAR would fail on it.
        if (!std::isnan(r.crossTrack)) {
            EXPECT_NEAR(v.CrossTrack, r.crossTrack, 1e-4);
        }
        EXPECT_NEAR(v.AlongSpeed, r.along, 1e-4);
        EXPECT_NEAR(v.CrossSpeed, r.across, 1e-4);
        EXPECT_NEAR(v.DistanceToWaypoint, r.toWaypoint, 1e-3);
        if (!std::isnan(r.kpKm)) {
            EXPECT_NEAR(v.KpKm, r.kpKm, 1e-6);
        }
        EXPECT_NEAR(bearing, r.section == 0 ? 90.0 : 0.0, 1e-9);
        EXPECT_EQ(std::string(view.shared.LineName.Get()), "Main A");
        ASSERT_FALSE(view.captions.empty());
        // The caption counts sections from one, next to the total: section 0 of this line is shown
        // as 1 of 2.
        EXPECT_EQ(view.captions.back(), std::make_pair(r.section + 1, 2));
    }
}

TEST_F(SteeringTest, LineBearingIsTheSectionActiveBeforeTheQueries)
{
    driver.Mainline() = Line("Main A", {{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}});
    Position(50.0, 1.0);
    double bearing = 0.0;
    // This first call leaves section 0 active, which the second call then starts from.
    ASSERT_TRUE(driver.ComputeLineValues(bearing));
    // The vessel has moved onto the second section.
    Position(101.0, 60.0, 0.0f);
    ASSERT_TRUE(driver.ComputeLineValues(bearing));
    // The shared bearing still belongs to section 0, while the returned one already belongs to
    // section 1.
    EXPECT_NEAR(view.shared.LineBearing, 90.0, 1e-9);
    EXPECT_NEAR(bearing, 0.0, 1e-9);
    EXPECT_EQ(driver.GetSteeringValues().ActiveSection, 1);
}

TEST_F(SteeringTest, TurningTrackComesFirstAndNoLineKeepsTheValues)
{
    driver.Mainline() = Line("Main A", {{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}});
    // At (10, 60) the vessel is 10 right of this northward track but left of both mainline
    // sections, so a cross-track of +10 can only come from the turning track.
    driver.TurningTrack() = Line("Turning Track to Main A", {{0.0, 50.0}, {0.0, 150.0}});
    Position(10.0, 60.0, 0.0f);
    double bearing = -1.0;
    ASSERT_TRUE(driver.ComputeLineValues(bearing));
    EXPECT_EQ(std::string(view.shared.LineName.Get()), "Turning Track to Main A");
    EXPECT_NEAR(bearing, 0.0, 1e-9);
    EXPECT_NEAR(driver.GetSteeringValues().CrossTrack, 10.0f, 1e-4);
    EXPECT_EQ(view.captions.back(), std::make_pair(1, 1));

    // A copy, not a reference, since the later call works on the same object.
    const SteeringValues before = driver.GetSteeringValues();
    const size_t captions = view.captions.size();
    driver.TurningTrack().Clear();
    driver.Mainline().Clear();
    Position(500.0, 500.0);
    bearing = 123.0;
    EXPECT_FALSE(driver.ComputeLineValues(bearing));
    EXPECT_EQ(bearing, 123.0);
    const SteeringValues& after = driver.GetSteeringValues();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(view.captions.size(), captions);
}

TEST_F(SteeringTest, SteeringHeadingOnAPointLine)
{
    // A point line: the cross-track distance is taken across the steering heading.
    CSurveyLine point;
    point.Initialize("/survey/lines.zmt", "Buoy", CSurveyLine::eLinePoint, 9, 3);
    point.AddPoint(0.0, 0.0, 0.0, 0.0, 0.0);
    // The repeated point gives the line one section of zero length, which has no direction of its
    // own.
    point.AddPoint(0.0, 0.0, 0.0, 0.0, 0.0);
    ASSERT_EQ(point.GetSectionCount(), 1);
    struct row {
        const char* legend;
        float course, heading, convergence;
        // Row 2: heading 5 less convergence 5 is 0. In row 1 the course of 90 is used as it is,
        // without taking off the convergence.
        double steering; // grid degrees
    } rows[] = {
        {"no heading: the course over ground", 90.0f, -1.0f, 5.0f, 90.0},
        {"heading less convergence", 90.0f, 5.0f, 5.0f, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        driver.Mainline() = point;
        Position(10.0, -20.0, r.course, r.heading, r.convergence);
        double bearing = 0.0;
        ASSERT_TRUE(driver.ComputeLineValues(bearing));
        // The expected value comes from the line itself, so the check is on which heading the
        // driver hands over, not on the cross-track formula.
        CSurveyLine reference = point;
        EXPECT_NEAR(driver.GetSteeringValues().CrossTrack, reference.GetCrossTrackAt(10.0, -20.0, r.steering),
                    1e-4);
    }
    // The two headings give different answers, so the table tells them apart.
    CSurveyLine reference = point;
    EXPECT_GT(std::fabs(reference.GetCrossTrackAt(10.0, -20.0, 90.0) - reference.GetCrossTrackAt(10.0, -20.0, 0.0)),
              1.0);
}

TEST(FilteredLineBearing, WindowAroundTheActiveSection)
{
    // The window shrinks equally on both sides until it fits the line. Active 1 of five sections
    // leaves one neighbour each side: (10 + 20 + 60) / 3 = 30. Active 4 of six gives (40 + 50 +
    // 90) / 3 = 60, and the last of two sections has no room, so its own 50 stands. A plain mean
    // of 359, 1 and 3 would be 121, so the average has to work across north.
    struct row {
        const char* legend;
        std::vector<double> bearings;
        int active, halfWindow;
        double expected;
    } rows[] = {
        {"active 1, half window 3: sections 0 to 2", {10.0, 20.0, 60.0, 200.0, 300.0}, 1, 3, 30.0},
        {"inner section, full window", {10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0}, 4, 3, 50.0},
        {"near the end the window narrows", {10.0, 20.0, 30.0, 40.0, 50.0, 90.0}, 4, 3, 60.0},
        {"two sections: the active section's bearing", {10.0, 50.0}, 1, 3, 50.0},
        {"359, 1 and 3 average to 1", {359.0, 1.0, 3.0}, 1, 3, 1.0},
        {"an active section outside the line", {10.0, 20.0, 30.0}, 5, 3, 0.0},
        {"no active section", {10.0, 20.0, 30.0}, -1, 3, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        CSurveyLine line = Bearings(r.bearings);
        // Set directly, without a position query, so that indexes outside the line, 5 and -1, can
        // be tried too; both must give 0.
        line.SetActiveSection(r.active);
        EXPECT_NEAR(CDrvOutHelmLink::GetFilteredLineBearing(line, r.halfWindow), r.expected, 1e-7);
    }
}
