// Test equipment of the driver's steps: a driver core that records the
// track calls it makes, initialised by a UTM 31 set-up on WGS 84, with the
// core's node-result buffer and the framework's first result buffer written
// the way the core writes them, one cycle at a time.
#pragma once

#include "driver/core/AutopilotMessages.h"
#include "driver/core/DrvOutHelmLink.h"
#include "driver/core/tests/core_fixture.h"
#include "tools/setup-record/SetupRecordBuilder.h"

#include <functional>
#include <utility>

namespace driver_test
{

inline constexpr LONG kSetupId = 77; // the fixture's first set-up, observing kSettingsNode
inline constexpr double kCycleTime = 1.7e9;

inline CSetupRecordBuilder Wgs84Utm31()
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("WGS 84", "WGS 84", 6378137.0, 298.257223563);
    b.Wgs84Slot(0);
    return b;
}

inline std::vector<BYTE> RecordBytes(const CSetupRecordBuilder& builder)
{
    return Bytes(builder.Record());
}

// The driver core with its track calls recorded; a hook may run inside one.
class StepDriver : public CDrvOutHelmLink
{
  public:
    using CDrvOutHelmLink::CDrvOutHelmLink;
    void BuildTurningTrack(int code) override
    {
        calls.emplace_back('B', code);
        if (onBuild)
            onBuild();
    }
    void SaveTrackFile(int code) override { calls.emplace_back('S', code); }
    // The framework's recording flags, as the core's commands leave them.
    void SetCoreState(LONG recording, LONG paused)
    {
        m_recording = recording;
        m_paused = paused;
    }
    std::vector<std::pair<char, int>> calls;
    std::function<void()> onBuild;
};

inline sNodeResult Located(DWORD node, double easting, double northing, float course = 90.0f,
                           float heading = -1.0f, DWORD status = 0)
{
    sNodeResult r = Result(node, heading, status);
    r.SetField<double>(NodeResultField::Easting, easting);
    r.SetField<double>(NodeResultField::Northing, northing);
    r.SetField<float>(NodeResultField::Course, course);
    return r;
}

class StepTest : public CoreLinkTest
{
  protected:
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        m_nodeResults = std::make_unique<CIpcBuffer>("CORE_NODERES", 1);
        m_results1 = std::make_unique<CIpcBuffer>("CORE_RES1", 1);
    }
    void TearDown() override
    {
        driver.reset();
        m_results1.reset();
        m_nodeResults.reset();
        CoreLinkTest::TearDown();
    }

    // The driver initialised by the set-up record (WGS 84 on UTM 31 unless given).
    void Start(std::vector<BYTE> datum = RecordBytes(Wgs84Utm31()))
    {
        settings_spec spec;
        spec.frameworkResultName = "CORE_RES1";
        spec.datum = std::move(datum);
        WriteSettings(SettingsBlocks(spec));
        driver = std::make_unique<StepDriver>(&view);
        ASSERT_TRUE(driver->OnInit());
        ASSERT_TRUE(driver->OnSettings());
        ASSERT_EQ(driver->IsInitialised(), 1);
    }

    // One cycle of the core: the announced node and, unless left out, the
    // active-line record in the node-result buffer; the result of the set-up
    // in the framework's buffer.
    void Publish(const sNodeResult& result, DWORD announced = kSettingsNode, bool activeLine = true,
                 double time = kCycleTime)
    {
        std::vector<BYTE> announcement(552, 0);
        std::memcpy(announcement.data() + 32, &announced, sizeof announced);
        std::vector<block> blocks{{552, {announcement}}};
        if (activeLine)
            blocks.push_back({464, {std::vector<BYTE>(464, 0)}});
        ReplaceBlocks(*m_nodeResults, blocks);
        ReplaceBlocks(*m_results1, {HeaderBlock(kSetupId, time), RecordBlock({result})});
    }

    FakeView view;
    std::unique_ptr<StepDriver> driver;
    std::unique_ptr<CIpcBuffer> m_nodeResults;
    std::unique_ptr<CIpcBuffer> m_results1;
};

// The status of a cycle whose message could not be sent.
constexpr const char* kSendFailed = "Unable to output data string";

// The text of a driver string as bytes.
inline std::string Str(const CString& s)
{
    return std::string(s.GetString(), s.GetLength());
}

// The output step's start: XTE with talker "GP" to the given port, a
// 1 km east-going mainline and a current result 10 m south of it; the
// message that start sends.
const std::string kXte = "$GPXTE,A,A,10.000,L,M,D*04\r\n";
class OutputAtPortTest : public StepTest
{
  protected:
    void StartAt(LONG port)
    {
        settings_spec spec;
        spec.frameworkResultName = "CORE_RES1";
        spec.datum = RecordBytes(Wgs84Utm31());
        spec.port = port;
        WriteSettings(SettingsBlocks(spec));
        driver = std::make_unique<StepDriver>(&view);
        ASSERT_TRUE(driver->OnInit());
        ASSERT_TRUE(driver->OnSettings());
        ASSERT_EQ(driver->IsInitialised(), 1);
        driver->SetOutputFormat(FORMAT_NMEA_XTE);
        view.shared.NmeaTalker.Set("GP");
        CSurveyLine line;
        line.Initialize("/survey/lines.zmt", "Main A", CSurveyLine::eLineSingle, 4, 3);
        line.AddPoint(500000, 5700000, 0, 0, 0);
        line.AddPoint(501000, 5700000, 0, 0, 0);
        driver->Mainline() = line;
        sNodeResult& r = driver->CurrentResult();
        r.nStatus = 0;
        r.SetField(NodeResultField::Easting, 500400.0);
        r.SetField(NodeResultField::Northing, 5699990.0);
        r.SetField(NodeResultField::Course, 90.0f);
        r.SetField(NodeResultField::Heading, -1.0f);
        r.SetField(NodeResultField::Speed, 2.0f);
    }
};

} // namespace driver_test
