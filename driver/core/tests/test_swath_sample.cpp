// The swath sample of a cycle, read from pings in a real multibeam result
// buffer.
#include "driver/core/tests/track_fixture.h"

using namespace driver_test;

namespace
{

// Checks how the driver turns published pings into one swath sample. Each test starts the driver,
// publishes pings built by PingAt, changed where the case needs it, and calls CollectSwathSample,
// mostly through Collect. Collect resets the sample first, so whatever is in it afterwards came
// from that call. The cases cover the outer beams and widths of a ping, the conditions that make a
// ping unusable, and the merging of several pings into one sample.
class SwathSampleTest : public TrackTest
{
  protected:
    bool Collect(sCoverageSample& sample)
    {
        sample = sCoverageSample();
        return driver->CollectSwathSample(sample);
    }
};

} // namespace

TEST_F(SwathSampleTest, OuterBeamsOfAPing)
{
    Start();
    Publish({PingAt(1000, 2000, 1.7e9)});
    sCoverageSample sample;
    ASSERT_TRUE(Collect(sample));
    EXPECT_EQ(sample.ResultId, 7u);
    // The entry holds port x and y at 0 and 1, starboard x and y at 2 and 3, and the depth at 4.
    // With the vessel at x 1000, the edges at 970 and 1040 give half-widths 30 and 40 and a width
    // of 70.
    EXPECT_DOUBLE_EQ(sample.Entry.m_dValues[0], 970.0); // port x
    EXPECT_DOUBLE_EQ(sample.Entry.m_dValues[1], 2000.0);
    EXPECT_DOUBLE_EQ(sample.Entry.m_dValues[2], 1040.0); // starboard x
    EXPECT_DOUBLE_EQ(sample.Entry.m_dValues[4], 20.0);   // mean depth
    EXPECT_DOUBLE_EQ(sample.SwathWidth, 70.0);
    EXPECT_DOUBLE_EQ(sample.PortHalfWidth, 30.0);
    EXPECT_DOUBLE_EQ(sample.StarboardHalfWidth, 40.0);
    // Collecting also stores the entry in the driver's own results, to be found under the ping's
    // result id.
    CMbeResultEntry kept;
    EXPECT_TRUE(driver->GetMbeResults()->GetEntry(kept, 7));
    EXPECT_DOUBLE_EQ(kept.m_dValues[2], 1040.0);

    // An unchanged buffer is not read again.
    EXPECT_FALSE(Collect(sample));
    // Id 0 is the reset value, so the refused read wrote no result into the sample.
    EXPECT_EQ(sample.ResultId, 0u);
    // A newer ping of the same result id is.
    Publish({PingAt(1000, 2010, 1.7e9 + 1)});
    ASSERT_TRUE(Collect(sample));
    EXPECT_DOUBLE_EQ(sample.SwathNodeResult.GetField<double>(NodeResultField::Northing), 2010.0);
}

TEST_F(SwathSampleTest, GroupsLeftOut)
{
    Start();
    // The system is switched on explicitly because one row below switches it off.
    view.shared.Settings.SystemUse[kMultibeamSystem] = true;
    struct row {
        const char* legend;
        std::function<void(ping&)> change;
        bool usable;
    };
    // Each row spoils one thing in an otherwise good ping. The unchanged ping comes last and must
    // be accepted, which shows that the refusals before it come from the changes and do not stick.
    const row rows[] = {
        {"result id 0", [](ping& p) { p.resultId = 0; }, false},
        {"no beams", [](ping& p) { p.beams.clear(); }, false},
        {"system not in use", [](ping& p) { p.systemId = 34; }, false},
        {"system switched off", [&](ping&) { view.shared.Settings.SystemUse[kMultibeamSystem] = false; }, false},
        {"swath node not valid", [](ping& p) { p.single.nStatus = 2; }, false},
        {"reference not valid", [](ping& p) { p.reference.nStatus = 2; }, false},
        {"no usable beam", [](ping& p) { for (sXYZData& b : p.beams) b.nQuality = 5; }, false},
        {"fourth block missing", [](ping& p) { p.complete = false; }, false},
        {"beam records shorter than a beam", [](ping& p) { p.beamRecordSize = 100; }, false},
        {"all beams to starboard: the width is not above the half-widths",
         [](ping& p) {
             // The beams lie 10 and 30 to starboard, so the width is 20, less than the starboard
             // half-width of 30.
             p.beams = {BeamAt(1010, 2000), BeamAt(1030, 2000)};
         },
         false},
        {"as published", [](ping&) {}, true},
    };
    double time = 1.7e9;
    for (const row& r : rows) {
        // Set again for every row, since the switched-off row changes the shared view and not its
        // ping; without this, the rows after it would fail for the wrong reason.
        view.shared.Settings.SystemUse[kMultibeamSystem] = true;
        // The time rises by one second per row, so a refusal cannot come from a ping that looks
        // already read.
        ping p = PingAt(1000, 2000, time += 1.0, 9);
        r.change(p);
        Publish({p});
        sCoverageSample sample;
        EXPECT_EQ(Collect(sample), r.usable) << r.legend;
    }
}

TEST_F(SwathSampleTest, SystemsAndGeometry)
{
    Start();
    // A multi-transducer system measures from the reference result's position.
    ping transducer = PingAt(1000, 2000, 1.7e9 + 1, 11);
    transducer.systemId = kMultiTransducerSystem;
    // The swath node is put 100 units west of the reference. Measured from 900, the beam at 970
    // would lie to starboard; the expected port half-width of 30 holds only from 1000.
    transducer.single = NodeAt(900, 2000, 0.0f);
    // A single-beam system uses its one beam.
    ping single = PingAt(1000, 2000, 1.7e9 + 2, 12);
    single.systemId = kSinglebeamSystem;
    // The same beam serves as port and starboard edge, so the width is 0.
    single.beams = {BeamAt(1000, 1990)};
    Publish({transducer});
    sCoverageSample sample;
    ASSERT_TRUE(Collect(sample));
    EXPECT_DOUBLE_EQ(sample.SwathNodeResult.GetField<double>(NodeResultField::Easting), 1000.0);
    EXPECT_DOUBLE_EQ(sample.PortHalfWidth, 30.0);

    Publish({single});
    EXPECT_FALSE(Collect(sample)); // one beam gives no width above the half-widths
    // A false return does not mean an empty sample: the result id and both edge positions are
    // filled in before the width check refuses it.
    EXPECT_EQ(sample.ResultId, 12u);
    EXPECT_DOUBLE_EQ(sample.Entry.m_dValues[0], 1000.0);
    EXPECT_DOUBLE_EQ(sample.Entry.m_dValues[3], 1990.0);
}

TEST_F(SwathSampleTest, BeamCountAboveTheBlockReadsOnlyItsRecords)
{
    Start();
    ping p = PingAt(1000, 2000, 1.7e9 + 2);
    p.declaredBeams = 1000; // the block holds 6
    Publish({p});
    sCoverageSample sample;
    // The declared count is limited by the records present, so the widths match those of an
    // ordinary ping.
    ASSERT_TRUE(Collect(sample));
    EXPECT_DOUBLE_EQ(sample.SwathWidth, 70.0);
    EXPECT_DOUBLE_EQ(sample.PortHalfWidth, 30.0);
}

TEST_F(SwathSampleTest, SeveralPingsWidenTheSample)
{
    Start();
    ping wide = PingAt(1000, 2000, 1.7e9 + 1, 21);
    // This ping reaches 50 to port and 15 to starboard, 65 in all; the second one reaches 30 and
    // 40, 70 in all.
    wide.beams = {BeamAt(950, 2000), BeamAt(990, 2000), BeamAt(1015, 2000)};
    Publish({wide, PingAt(1000, 2004, 1.7e9 + 1, 22)});
    sCoverageSample sample;
    ASSERT_TRUE(Collect(sample));
    EXPECT_EQ(sample.ResultId, 22u); // the last ping's results
    // Each measure takes its own largest value over the pings: port 50 from the first, starboard
    // 40 and width 70 from the second. The width is therefore not the sum of the half-widths,
    // which would be 90.
    EXPECT_DOUBLE_EQ(sample.PortHalfWidth, 50.0);
    EXPECT_DOUBLE_EQ(sample.StarboardHalfWidth, 40.0);
    EXPECT_DOUBLE_EQ(sample.SwathWidth, 70.0);
}

TEST_F(SwathSampleTest, NoMultibeamBuffer)
{
    settings_spec spec;
    WriteSettings(SettingsBlocks(spec));
    // The driver is built by hand and accepts its settings, but no ping is published, so
    // collecting has to report false.
    driver = std::make_unique<TrackDriver>(&view);
    ASSERT_TRUE(driver->OnSettings());
    sCoverageSample sample;
    EXPECT_FALSE(driver->CollectSwathSample(sample));
}
