// Test equipment of the swath coverage, the turning track and the driver's
// files: a driver core with a fixed report clock, initialised with a
// multibeam result buffer, and pings written into that buffer the way the
// core writes them (groups of four blocks).
#pragma once

#include "driver/core/DrvOutHelmLink.h"
#include "driver/core/tests/core_fixture.h"
#include "driver/core/tests/swath_samples.h"

#include <filesystem>
#include <functional>

namespace driver_test
{

inline constexpr DWORD kMultibeamSystem = 32;     // type 20 in the settings' system list
inline constexpr DWORD kSinglebeamSystem = 31;    // type 1
inline constexpr DWORD kMultiTransducerSystem = 33; // type 26

class TrackDriver : public CDrvOutHelmLink
{
  public:
    using CDrvOutHelmLink::CDrvOutHelmLink;
    CString ReportClockText() override { return "12:34:56"; }
};

// One ping as the core publishes it.
struct ping {
    DWORD resultId = 7;
    DWORD systemId = kMultibeamSystem;
    sNodeResult single;    // block g+1
    sNodeResult reference; // block g+3
    std::vector<sXYZData> beams;
    double time = 1.7e9;
    DWORD declaredBeams = 0; // the count the first block gives; 0: the beams' count
    DWORD beamRecordSize = sizeof(sXYZData);
    bool complete = true;    // false: the fourth block is missing
};

inline sXYZData BeamAt(double x, double y, DWORD quality = 0)
{
    sXYZData b;
    b.dX = x;
    b.dY = y;
    b.dZ = 20.0;
    b.nQuality = quality;
    return b;
}

// A ping of a vessel heading north at (x, y): beams from 30 west to 40 east.
inline ping PingAt(double x, double y, double time, DWORD resultId = 7)
{
    ping p;
    p.resultId = resultId;
    p.single = NodeAt(x, y, 0.0f);
    p.reference = p.single;
    for (double dx : {-30.0, -15.0, -2.0, 5.0, 20.0, 40.0})
        p.beams.push_back(BeamAt(x + dx, y));
    p.time = time;
    return p;
}

class TrackTest : public CoreLinkTest
{
  protected:
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        m_nodeResults = std::make_unique<CIpcBuffer>("CORE_NODERES", 1);
        m_mbe = std::make_unique<CIpcBuffer>("CORE_MBE", 1);
        m_files = m_home / "project";
        std::filesystem::create_directories(m_files / "TEMP");
        std::filesystem::create_directories(m_files / "LineData");
    }
    void TearDown() override
    {
        driver.reset();
        m_mbe.reset();
        m_nodeResults.reset();
        CoreLinkTest::TearDown();
    }

    void Start()
    {
        settings_spec spec;
        spec.mbeName = "CORE_MBE";
        WriteSettings(SettingsBlocks(spec));
        driver = std::make_unique<TrackDriver>(&view);
        ASSERT_TRUE(driver->OnInit());
        ASSERT_TRUE(driver->OnSettings());
        ASSERT_EQ(driver->IsInitialised(), 1);
        driver->SetTrackFilePath(TrackPath().c_str());
        driver->SetLineFilePath(LinePath().c_str());
    }

    std::string TrackPath() const { return (m_files / "TEMP" / "AutoPilotTrack.zmtline").string(); }
    std::string LinePath() const { return (m_files / "LineData" / "autopilot.zmtline").string(); }

    // Replaces the buffer's blocks by the pings' groups.
    void Publish(const std::vector<ping>& pings)
    {
        CIpcBuffer& buffer = *m_mbe;
        ASSERT_TRUE(buffer.Lock());
        buffer.RemoveBlocksFrom(1);
        for (const ping& p : pings) {
            const DWORD beams = static_cast<DWORD>(p.beams.size());
            const DWORD ids[] = {94, 95, 96, 97};
            const DWORD recordSizes[] = {sizeof(DWORD), sNodeResult::kSize, p.beamRecordSize, sNodeResult::kSize};
            const DWORD dataSizes[] = {4 * sizeof(DWORD), sNodeResult::kSize, p.beamRecordSize * std::max<DWORD>(beams, 1),
                                       sNodeResult::kSize};
            const int blocks = p.complete ? 4 : 3;
            const int g = buffer.AddBlocks(blocks, ids, dataSizes, recordSizes) - blocks + 1;
            ASSERT_GT(g, 0);
            const DWORD words[] = {p.resultId, p.declaredBeams ? p.declaredBeams : beams, 0, p.systemId};
            for (int r = 0; r < 4; ++r)
                buffer.WriteRecord(g, r + 1, words[r]);
            buffer.Buffer().SetRecordCount(static_cast<uint32_t>(g - 1), 4);
            buffer.WriteRecord(g + 1, 1, p.single);
            buffer.Buffer().SetRecordCount(static_cast<uint32_t>(g), 1);
            for (DWORD j = 0; j < beams; ++j)
                buffer.WriteRecord(g + 2, static_cast<int>(j + 1), &p.beams[j], sizeof(sXYZData));
            buffer.Buffer().SetRecordCount(static_cast<uint32_t>(g + 1), beams);
            if (p.complete) {
                buffer.WriteRecord(g + 3, 1, p.reference);
                buffer.Buffer().SetRecordCount(static_cast<uint32_t>(g + 2), 1);
            }
            buffer.SetBlockTime(g + 2, TimeAt(p.time));
        }
        buffer.Unlock();
    }

    FakeView view;
    std::unique_ptr<TrackDriver> driver;
    std::unique_ptr<CIpcBuffer> m_nodeResults;
    std::unique_ptr<CIpcBuffer> m_mbe;
    std::filesystem::path m_files;
};

} // namespace driver_test
