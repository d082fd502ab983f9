// The chart datum taken from settings block 9 and the position step: the
// selection of the node, an unchanged record, the virtual node (baseline and
// prediction against GeodSolve and PROJ values), a conversion the datum
// refuses, and the area state.
#include "driver/core/DrvOutHelmLink.h"

#include "driver/core/tests/step_fixture.h"
#include "geometry/Angles.h"
#include "projection/ChartDatum.h"
#include "projection/tests/reference_file.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace driver_test;

namespace
{

// Grid coordinates are in metres; this is the tolerance against the reference values.
constexpr double kMillimetre = 1e-3;

// Adds to a Located record the fields the virtual node needs: geographic position, convergence and
// speed. The explicit template types fix the width of each stored field, whatever the type of the
// argument. A heading of -1 stands for none.
sNodeResult Geographic(double latitude, double longitude, double easting, double northing, float course,
                       float heading, float convergence, float speed)
{
    sNodeResult r = Located(kSettingsNode, easting, northing, course, heading);
    r.SetField<double>(NodeResultField::Latitude, latitude);
    r.SetField<double>(NodeResultField::Longitude, longitude);
    r.SetField<float>(NodeResultField::Convergence, convergence);
    r.SetField<float>(NodeResultField::Speed, speed);
    return r;
}

// Mode 1 moves the node along a baseline and mode 2 predicts it ahead; each ignores the other's
// values. Time is in seconds and length in metres, negative for behind the node. Direction 0
// follows the course, 1 the heading.
CVirtual Virtual(LONG mode, LONG time, LONG length, LONG direction)
{
    CVirtual v;
    v.Mode = mode;
    v.PredictionTime = time;
    v.BaselineLength = length;
    v.BaselineDirection = direction;
    return v;
}

using NodePositionTest = StepTest;

} // namespace

TEST_F(NodePositionTest, ChartDatumComesFromBlockNine)
{
    CSetupRecordBuilder ed50Only;
    ed50Only.Utm(31, true);
    ed50Only.AddDatum("ED50", "International 1924", 6378388.0, 297.0);
    // Building and logging are separate: a record without a WGS 84 side still builds a datum but
    // is reported, and a record of zeros builds none.
    struct row {
        const char* legend;
        std::vector<BYTE> record;
        bool built;
        const char* logged; // the one line said after the settings, or none
    } rows[] = {
        {"WGS 84 on UTM 31", RecordBytes(Wgs84Utm31()), true, nullptr},
        {"no WGS 84 side", RecordBytes(ed50Only), true, "no WGS 84 side"},
        {"a short record is zero-filled", std::vector<BYTE>(100, 0), false, "builds no datum"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        // The log is opened before Start because the line in question is written during the start.
        LogLines log;
        Start(r.record);
        CChartDatum* datum = driver->GetChartDatum();
        // The driver has a datum object even when the record builds none, so callers must ask
        // IsBuilt and not only test the pointer.
        ASSERT_NE(datum, nullptr);
        EXPECT_EQ(datum->IsBuilt(), r.built);
        const int said = r.logged ? log.Containing(r.logged) : 0;
        EXPECT_EQ(said, r.logged ? 1 : 0);
        // The sum covers both kinds of message, so a row fails when it logs the other kind as well
        // as its own, or logs its own twice.
        EXPECT_EQ(log.Containing("WGS 84 side") + log.Containing("no datum"), said);
        // Later settings keep the datum and say nothing again.
        ASSERT_TRUE(driver->OnSettings());
        EXPECT_EQ(driver->GetChartDatum(), datum);
        EXPECT_EQ(log.Containing("WGS 84 side") + log.Containing("no datum"), said);
        driver.reset();
    }
    // The datum of the WGS 84 record converts as PROJ does.
    Start();
    const auto rows2 = projection_test::ReadReferenceNumbers("prediction_sphere_utm31.txt");
    ASSERT_FALSE(rows2.empty());
    // Latitude and longitude go in, and the conversion overwrites them in place with easting and
    // northing, which are compared with columns 4 and 5 of the reference row.
    double p[3] = {rows2[0][0], rows2[0][1], 0.0};
    ASSERT_TRUE(driver->ConvertPosition(p, true));
    EXPECT_NEAR(p[0], rows2[0][4], kMillimetre);
    EXPECT_NEAR(p[1], rows2[0][5], kMillimetre);
}

TEST_F(NodePositionTest, SelectionResolvesTheNode)
{
    Start();
    // The node id and AdjId are what the user chose, while announced is the node the core names
    // with its result. A row that is not taken must leave the current result as it was.
    struct row {
        const char* legend;
        LONG nodeId;
        LONG adjId;
        DWORD announced;
        bool taken;
    } rows[] = {
        {"-1: the core's steered node", -1, 5, kSettingsNode, true},
        {"-1 while the core announces no node", -1, -1, 0, false},
        {"-2: the set-up's node", -2, 5, 0, true},
        {"a node id with its computation", kSettingsNode, kSetupId, 0, true},
        {"a node id by priority", kSettingsNode, -1, 0, true},
        {"a node id with AdjId 0", kSettingsNode, 0, kSettingsNode, false},
        {"a node id whose computation has no result", kSettingsNode, 79, 0, false},
        {"a node without a result", kSettingsNode + 1, -1, 0, false},
    };
    // Moves a metre for each row, since a record equal to the current one is refused and would
    // look like a failed selection.
    double easting = 1000.0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        view.shared.NodeId = r.nodeId;
        view.shared.AdjId = r.adjId;
        easting += 1.0;
        Publish(Located(kSettingsNode, easting, 2000.0), r.announced);
        // Read after publishing and before ReadResult: publishing alone must not change the
        // current result, and a refused row has to keep this value.
        const double before = driver->CurrentResult().GetField<double>(NodeResultField::Easting);
        EXPECT_EQ(driver->ReadResult(), r.taken);
        EXPECT_EQ(driver->CurrentResult().GetField<double>(NodeResultField::Easting), r.taken ? easting : before);
        if (r.taken) {
            // However the node was selected, the result carries the id of the computation it came
            // from, also when AdjId asked for none in particular.
            EXPECT_EQ(driver->CurrentResult().GetField<DWORD>(NodeResultField::ComputationId),
                      static_cast<DWORD>(kSetupId));
        }
    }
}

TEST_F(NodePositionTest, UnchangedRecordRunsNothingDownstream)
{
    Start();
    view.shared.NodeId = -1;
    Publish(Located(kSettingsNode, 100.0, 200.0));
    ASSERT_TRUE(driver->ReadResult());
    CNodeResultHistory::Queue entries;
    ASSERT_TRUE(driver->History().GetRange(kSetupId, kSettingsNode, 0.0, entries));
    // The sizes after the first, accepted record; the repeated record must leave both as they are.
    const size_t kept = entries.size();
    const size_t states = driver->StateHistory().size();

    // The same position one second later. A new time alone does not make a new record, so neither
    // history grows.
    Publish(Located(kSettingsNode, 100.0, 200.0), kSettingsNode, true, kCycleTime + 1.0);
    EXPECT_FALSE(driver->ReadResult());
    driver->History().GetRange(kSetupId, kSettingsNode, 0.0, entries);
    EXPECT_EQ(entries.size(), kept);
    EXPECT_EQ(driver->StateHistory().size(), states);
    // An invalid status is no new position either.
    Publish(Located(kSettingsNode, 150.0, 200.0, 90.0f, -1.0f, 2));
    // The easting is new here, 150 instead of 100, so only status 2 can be the reason for the
    // refusal.
    EXPECT_FALSE(driver->ReadResult());
    EXPECT_EQ(driver->CurrentResult().GetField<double>(NodeResultField::Easting), 100.0);
}

TEST_F(NodePositionTest, BaselineMovesAlongTheChosenDirection)
{
    Start();
    // Course is already a grid angle, heading is true and needs the convergence taken off: 32 - 2
    // = 30, and 1 - 3 = -2 becomes 358. When the heading is -1 the course 123 is used unchanged.
    struct row {
        const char* legend;
        LONG length;
        LONG direction;
        float course;
        float heading;
        float convergence;
        double bearing; // of the move, grid degrees
    } rows[] = {
        {"behind the node along the course", -10, 0, 90.0f, 45.0f, 2.0f, 90.0},
        {"ahead along the grid heading", 25, 1, 90.0f, 32.0f, 2.0f, 30.0},
        {"grid heading across north", 10, 1, 90.0f, 1.0f, 3.0f, 358.0},
        {"no heading: the course stands in", -10, 1, 123.0f, -1.0f, 2.0f, 123.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        sNodeResult record = Geographic(51.5, 3.0, 500000.0, 5700000.0, r.course, r.heading, r.convergence, 4.0f);
        const sNodeResult original = record;
        // Starts at a value the function would not give, so the 0.0 checked below shows that it
        // was written.
        double predicted = -1.0;
        driver->ApplyVirtualNode(Virtual(1, 30, r.length, r.direction), record, predicted);
        EXPECT_EQ(predicted, 0.0);
        const double b = r.bearing * kDegToRad;
        // A grid bearing counts clockwise from north, so the sine goes with easting and the cosine
        // with northing. Length -10 at bearing 90 gives easting 499990.
        EXPECT_NEAR(record.GetField<double>(NodeResultField::Easting), 500000.0 + r.length * std::sin(b), 1e-9);
        EXPECT_NEAR(record.GetField<double>(NodeResultField::Northing), 5700000.0 + r.length * std::cos(b), 1e-9);
        // Only the grid position moves; the geographic position and the angles stay as measured.
        for (size_t field : {NodeResultField::Latitude, NodeResultField::Longitude})
            EXPECT_EQ(record.GetField<double>(field), original.GetField<double>(field));
        for (size_t field : {NodeResultField::Course, NodeResultField::Heading})
            EXPECT_EQ(record.GetField<float>(field), original.GetField<float>(field));
    }
    // Length 0, mode 0 and a prediction time of 0 change nothing.
    for (const CVirtual& v : {Virtual(1, 30, 0, 0), Virtual(0, 30, 10, 0), Virtual(2, 0, 10, 0)}) {
        sNodeResult record = Geographic(51.5, 3.0, 500000.0, 5700000.0, 90.0f, 45.0f, 2.0f, 4.0f);
        const sNodeResult original = record;
        double predicted = -1.0;
        driver->ApplyVirtualNode(v, record, predicted);
        EXPECT_EQ(predicted, 0.0);
        // Compares every byte of the record, so a change to a field that is not named here would
        // show as well.
        EXPECT_EQ(std::memcmp(&record, &original, sizeof record), 0);
    }
}

TEST_F(NodePositionTest, PredictionIsTheSphereDirectProblemOnTheGrid)
{
    Start();
    const auto rows = projection_test::ReadReferenceNumbers("prediction_sphere_utm31.txt");
    ASSERT_EQ(rows.size(), 2u);
    // Row 0 without a heading (the true course stands in), row 1 with one.
    const float headings[] = {-1.0f, 352.0f};
    const LONG seconds[] = {60, 600};
    const float convergence = 1.5f;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Columns used: 0 and 1 latitude and longitude of the start, 2 true course, 3 distance, 4
        // and 5 the start on the grid, 8 and 9 the predicted point on the grid.
        const auto& ref = rows[i];
        const double trueCourse = ref[2], distance = ref[3];
        // The record holds a grid course, so the convergence is taken off here and the prediction
        // has to add it again to get back to the reference's true course.
        const float gridCourse = static_cast<float>(NormalizeAngle360(trueCourse - convergence));
        // Chosen so that speed times prediction time gives the reference distance; the two times,
        // 60 and 600 s, check that the time really enters.
        const float speed = static_cast<float>(distance / seconds[i]); // metres per second
        sNodeResult record =
            Geographic(ref[0], ref[1], ref[4], ref[5], gridCourse, headings[i], convergence, speed);
        double predicted = 0.0;
        driver->ApplyVirtualNode(Virtual(2, seconds[i], 0, 0), record, predicted);
        const double easting = record.GetField<double>(NodeResultField::Easting);
        const double northing = record.GetField<double>(NodeResultField::Northing);
        EXPECT_NEAR(easting, ref[8], kMillimetre);
        EXPECT_NEAR(northing, ref[9], kMillimetre);
        // The reported distance is the straight line on the grid between the two positions, not
        // the distance on the sphere in column 3.
        EXPECT_NEAR(predicted, std::hypot(ref[8] - ref[4], ref[9] - ref[5]), kMillimetre);
        const double heading = headings[i] == -1.0f ? trueCourse : headings[i];
        // The prediction writes the heading it used back into the record and derives the course
        // from it: heading 352 with convergence 1.5 leaves course 350.5.
        EXPECT_NEAR(record.GetField<float>(NodeResultField::Heading), heading, 1e-4);
        EXPECT_NEAR(record.GetField<float>(NodeResultField::Course), NormalizeAngle360(heading - convergence),
                    1e-4);
        // The measured latitude and longitude stay.
        EXPECT_EQ(record.GetField<double>(NodeResultField::Latitude), ref[0]);
        EXPECT_EQ(record.GetField<double>(NodeResultField::Longitude), ref[1]);
    }
}

TEST_F(NodePositionTest, RefusedConversionLeavesTheRecordUnpredicted)
{
    // A datum without projection has no grid to convert to.
    CSetupRecordBuilder noProjection;
    noProjection.AddDatum("WGS 84", "WGS 84", 6378137.0, 298.257223563);
    noProjection.Wgs84Slot(0);
    Start(RecordBytes(noProjection));
    // Opened after Start, so that messages about the set-up itself are not counted.
    LogLines log;
    for (int cycle = 0; cycle < 3; ++cycle) {
        sNodeResult record = Geographic(51.5, 3.0, 500000.0, 5705429.0, 40.0f, 41.0f, 0.5f, 5.0f);
        const sNodeResult original = record;
        double predicted = -1.0;
        driver->ApplyVirtualNode(Virtual(2, 60, 0, 0), record, predicted);
        EXPECT_EQ(predicted, 0.0);
        EXPECT_EQ(std::memcmp(&record, &original, sizeof record), 0);
    }
    // Three refused cycles give a single line: the failure is reported once and not in each cycle.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.Containing("cannot convert latitude and longitude to the grid"), 1);

    // Through the step: PredictedDistance reads 0 and the position is the measured one.
    view.shared.NodeId = -1;
    view.shared.Virtual.Mode = 2;
    view.shared.Virtual.PredictionTime = 60;
    // A value left from before. The step must overwrite it with 0, or a reader would see a
    // prediction that was not made.
    view.shared.PredictedDistance = 7.0;
    Publish(Geographic(51.5, 3.0, 500000.0, 5705429.0, 40.0f, 41.0f, 0.5f, 5.0f));
    // A refused prediction does not refuse the position: the step still reports a new result.
    ASSERT_TRUE(driver->ReadResult());
    EXPECT_EQ(view.shared.PredictedDistance, 0.0);
    EXPECT_EQ(driver->CurrentResult().GetField<double>(NodeResultField::Easting), 500000.0);
}

TEST_F(NodePositionTest, AreaStateCountsWhileRecordingAndStopped)
{
    Start();
    view.shared.NodeId = -1;
    // The rows form one sequence on one driver, so their order matters. The idle count runs from
    // 4; recording counts 0, 1, 2, and the pause then holds the next value, 3. Stopping again
    // gives 4 and not 7, because recording reset the idle count. Other turn modes or starts give
    // state 0 and value 0.
    struct row {
        const char* legend;
        LONG turnMode, turnStart;
        LONG recording, paused;
        std::vector<std::pair<LONG, double>> cycles; // state and value of each new position
    } rows[] = {
        {"stopped counts from 4", 2, 2, 0, 0, {{2, 4.0}, {2, 5.0}, {2, 6.0}}},
        {"recording counts from 0 and resets the idle count", 2, 2, 1, 0, {{1, 0.0}, {1, 1.0}, {1, 2.0}}},
        {"paused keeps the active count", 2, 2, 1, 1, {{1, 3.0}, {1, 3.0}}},
        {"stopped again starts at 4", 2, 2, 0, 0, {{2, 4.0}}},
        {"vessel to line", 2, 1, 1, 0, {{0, 0.0}, {0, 0.0}}},
        {"another turn mode", 1, 2, 0, 0, {{0, 0.0}}},
    };
    // Each cycle needs a moved position; an unchanged one would make ReadResult return false and
    // not advance the count.
    double easting = 500.0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        view.shared.TurnMode = r.turnMode;
        view.shared.TurnStart = r.turnStart;
        driver->SetCoreState(r.recording, r.paused);
        for (const auto& [state, value] : r.cycles) {
            easting += 1.0;
            Publish(Located(kSettingsNode, easting, 100.0));
            EXPECT_TRUE(driver->ReadResult());
            EXPECT_EQ(view.shared.Results.AreaState, state);
            EXPECT_EQ(view.shared.Results.GetAreaDistance(), value);
            // The state shown in the shared memory is also the newest entry of the state history.
            EXPECT_EQ(driver->StateHistory().back(), state);
        }
    }
}
