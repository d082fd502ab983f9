// The simulated vessel and the results the simulator publishes for it, read
// back as the driver reads them: the framework's first result buffer through
// the set-up look-up, the core's node-result buffer block by block, and the
// set-up record of settings block 9 through the geodesy core. Latitudes and
// longitudes against PROJ's values in tests/data.
#include "tools/core-sim/core_simulator.h"
#include "tools/core-sim/scenario.h"
#include "tools/core-sim/vessel.h"

#include "corelink/IpcBuffer.h"
#include "corelink/SettingsBufferMap.h"
#include "definitions/AdjDefList.h"
#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"
#include "projection/ChartDatum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Hvl::core_sim;

constexpr double kMillimetreDeg = 9e-9;  // 1 mm on the ground in degrees of latitude
constexpr double kGridTolerance = 1e-7;  // metres: the reference file carries 8 decimals

std::vector<std::vector<double>> ReadRows(const std::string& name)
{
    std::ifstream in(std::string(CORE_SIM_TEST_DATA) + "/" + name);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

TEST(Vessel, SailsItsCourseAndCarriesPROJsLatitudeAndLongitude)
{
    const auto rows = ReadRows("vessel_utm31.txt");
    ASSERT_EQ(rows.size(), 3u);
    vessel_settings settings = demo_vessel();
    const vessel boat(settings, demo_setup_record());

    // The start, and 50 s later 250 m along the grid course of 60 degrees.
    const struct {
        double elapsed;
        size_t row;
    } cases[] = {{0.0, 0}, {50.0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        const vessel_fix fix = boat.at(c.elapsed);
        EXPECT_NEAR(fix.easting, rows[c.row][0], kGridTolerance);
        EXPECT_NEAR(fix.northing, rows[c.row][1], kGridTolerance);
        ASSERT_TRUE(fix.geographic);
        EXPECT_NEAR(fix.latitude, rows[c.row][2], kMillimetreDeg);
        EXPECT_NEAR(fix.longitude, rows[c.row][3], kMillimetreDeg);

        // The fields at the offsets the driver reads them from.
        const sNodeResult& r = fix.record;
        EXPECT_EQ(r.nId, settings.node_id);
        EXPECT_EQ(r.nStatus, 0u);
        EXPECT_EQ(r.GetField<DWORD>(28), settings.setup_id);
        EXPECT_EQ(r.GetField<double>(176), fix.easting);
        EXPECT_EQ(r.GetField<double>(184), fix.northing);
        EXPECT_EQ(r.GetField<double>(272), fix.latitude);
        EXPECT_EQ(r.GetField<double>(280), fix.longitude);
        EXPECT_EQ(r.GetField<double>(160), fix.latitude); // GGA's copy
        EXPECT_EQ(r.GetField<double>(168), fix.longitude);
        EXPECT_EQ(r.GetField<float>(364), 5.0f);
        EXPECT_EQ(r.GetField<float>(368), 60.0f);
        EXPECT_EQ(r.GetField<float>(376), 60.0f); // true = grid on the central meridian
        EXPECT_EQ(r.GetField<LONG>(16), settings.gps_quality);
        EXPECT_EQ(r.GetField<LONG>(20), settings.satellites);
        EXPECT_EQ(r.GetField<float>(476), settings.hdop);
        EXPECT_EQ(r.GetField<double>(288), settings.height);
        EXPECT_EQ(r.GetField<double>(296), settings.altitude);
        EXPECT_EQ(r.GetField<double>(304), settings.geoid_separation);
        // The record's own time, in the Windows layout.
        const SYSTEMTIME t = r.GetField<SYSTEMTIME>(32);
        const SYSTEMTIME expected = HVLTimeToSystemTime(CHVLTime(settings.start_time + c.elapsed));
        EXPECT_EQ(std::memcmp(&t, &expected, sizeof t), 0);
        EXPECT_EQ(t.wYear, 2024);
        EXPECT_EQ(r.nSize, sNodeResult::kSize);
    }
}

TEST(Vessel, HeadingIsTrueCourseOrNoneAndCourseStaysInOneTurn)
{
    vessel_settings settings = demo_vessel();
    settings.course = 359.5;
    settings.convergence = 1.0f;
    {
        const vessel boat(settings, demo_setup_record());
        const sNodeResult r = boat.at(1.0).record;
        EXPECT_FLOAT_EQ(r.GetField<float>(368), 359.5f);
        EXPECT_FLOAT_EQ(r.GetField<float>(376), 0.5f); // grid + convergence, in one turn
        EXPECT_FLOAT_EQ(r.GetField<float>(24), 1.0f);
    }
    settings.has_heading = false;
    const vessel boat(settings, demo_setup_record());
    EXPECT_EQ(boat.at(1.0).record.GetField<float>(376), -1.0f);
}

TEST(Vessel, SignedOffsetIsPositiveToTheRightOfTheLine)
{
    const struct {
        double ax, ay, bx, by, x, y, offset;
    } cases[] = {
        {0, 0, 0, 100, 10, 50, 10},     // north-going line, point east: right
        {0, 0, 0, 100, -10, 50, -10},   // west: left
        {0, 100, 0, 0, 10, 50, -10},    // the same point left of the reversed line
        {0, 0, 100, 0, 50, -5, 5},      // east-going line, point south: right
        {0, 0, 100, 100, 100, 0, std::sqrt(5000.0)},
        {0, 0, 0, 100, 0, 150, 0},      // on the line beyond its end
    };
    for (const auto& c : cases)
        EXPECT_NEAR(signed_offset(c.ax, c.ay, c.bx, c.by, c.x, c.y), c.offset, 1e-12);
}

class PublishTest : public ::testing::Test {
protected:
    ScopedKernelNamespace m_namespace{"simpublish"};

    static simulator_settings Settings()
    {
        simulator_settings s;
        s.result_name1 = "SIM_RESULTS_1";
        s.node_result_name = "SIM_NODERES";
        const sGeodeticSetup record = demo_setup_record();
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
        s.chart_datum.assign(bytes, bytes + sizeof record);
        return s;
    }
};

TEST_F(PublishTest, EachCycleReplacesTheResultsAndTheDriversLookUpFindsThem)
{
    core_simulator simulator(Settings());
    const vessel boat(demo_vessel(), demo_setup_record());
    CAdjDefList setups;
    auto* setup = new CAdjustDef;
    setup->SetRecord(1, "GNSS position");
    setup->GetDef().nPriority = 0;
    setup->GetDef().nLevel = 0;
    setups.AddTail(setup);

    CIpcBuffer framework("SIM_RESULTS_1", 0);
    CIpcBuffer core("SIM_NODERES", 0);
    for (double elapsed : {0.0, 0.5}) {
        SCOPED_TRACE(elapsed);
        const vessel_fix fix = boat.at(elapsed);
        ASSERT_TRUE(simulator.publish(fix.record, 1));

        // The framework's buffer: one header naming the set-up at byte 32,
        // then the node's record; the driver's look-up by priority finds it.
        ASSERT_TRUE(framework.Lock());
        ASSERT_EQ(framework.Buffer().GetBlockCount(), 2u);
        EXPECT_EQ(framework.Buffer().GetRecordSize(0), 40u);
        EXPECT_EQ(framework.Buffer().GetRecordCount(0), 1u);
        EXPECT_EQ(framework.Buffer().GetRecordSize(1), 496u);
        EXPECT_EQ(framework.Buffer().GetRecordCount(1), 1u);
        BYTE header[40] = {};
        ASSERT_TRUE(framework.ReadRecord(1, 1, header, sizeof header));
        DWORD setupId = 0;
        std::memcpy(&setupId, header + 32, 4);
        EXPECT_EQ(setupId, 1u);
        EXPECT_EQ(std::memcmp(header, fix.record.by16 + 16, 16), 0); // the record's time
        sNodeResultHeader foundHeader;
        sNodeResult found;
        EXPECT_EQ(setups.FindComputation(framework, -1, 1, &foundHeader, &found, 1), setup);
        EXPECT_EQ(std::memcmp(&found, &fix.record, sizeof found), 0);
        framework.Unlock();

        // The core's buffer: the 552-byte record announcing the node at byte
        // 32, and one 464-byte active-line record.
        ASSERT_TRUE(core.Lock());
        ASSERT_EQ(core.Buffer().GetBlockCount(), 2u);
        EXPECT_EQ(core.Buffer().GetRecordSize(0), 552u);
        EXPECT_EQ(core.Buffer().GetRecordCount(0), 1u);
        EXPECT_EQ(core.Buffer().GetRecordSize(1), 464u);
        EXPECT_EQ(core.Buffer().GetRecordCount(1), 1u);
        BYTE announcement[552] = {};
        ASSERT_TRUE(core.ReadRecord(1, 1, announcement, sizeof announcement));
        DWORD nodeId = 0;
        std::memcpy(&nodeId, announcement + 32, 4);
        EXPECT_EQ(nodeId, demo_vessel().node_id);
        SYSTEMTIME blockTime{};
        core.GetBlockTime(2, blockTime);
        EXPECT_EQ(std::memcmp(&blockTime, fix.record.by16 + 16, sizeof blockTime), 0);
        core.Unlock();
    }
}

TEST_F(PublishTest, WithoutANodeResultBufferNothingIsPublished)
{
    simulator_settings settings = Settings();
    settings.node_result_name.clear();
    core_simulator simulator(settings);
    const vessel boat(demo_vessel(), demo_setup_record());
    EXPECT_FALSE(simulator.publish(boat.at(0.0).record, 1));
}

TEST_F(PublishTest, SettingsBlock9HoldsTheSetupRecordTheDriverBuildsItsChartDatumFrom)
{
    core_simulator simulator(Settings());
    CChildProcess driver(simulator.prefix());
    CIpcBuffer& buffer = *driver.GetSettingsBuffer();
    ASSERT_TRUE(buffer.Lock());
    EXPECT_EQ(buffer.Buffer().GetRecordCount(SETTINGS_BLOCK_DATUM_SETUP - 1), 1u);
    EXPECT_EQ(buffer.Buffer().GetRecordSize(SETTINGS_BLOCK_DATUM_SETUP - 1), kDatumSetupSize);
    sGeodeticSetup record{};
    ASSERT_TRUE(ReadSettingsRecord(buffer, SETTINGS_BLOCK_DATUM_SETUP, 1, &record, sizeof record));
    buffer.Unlock();
    const sGeodeticSetup expected = demo_setup_record();
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);

    // The driver's road: grid to WGS 84 and back lands where it started.
    CChartDatum chart(&record, -1, -1);
    EXPECT_TRUE(chart.HasWgs84Side());
    double p[3] = {500000.0, 5760000.0, 0.0};
    BOOL ok = FALSE;
    chart.Transform(p, 1, 0, 0, -2, FALSE, &ok);
    ASSERT_TRUE(ok);
    const auto rows = ReadRows("vessel_utm31.txt");
    EXPECT_NEAR(p[0], rows[1][2], kMillimetreDeg);
    EXPECT_NEAR(p[1], rows[1][3], kMillimetreDeg);
}

} // namespace
