// Creating records as the engine sees it: the blocks of ten that reach it,
// the colour a SET is made in, points found again by name, point labels and
// polylines.
#include "dtm_test_support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace create_blocks
{

using dtm_test::OpenProjectFixture;

// What the engine saw of each point array: its size and its layer's colour then.
struct SeenBlock {
    int count;
    int colour;
};
// Filled by SeeBlock while a project call is running. It is global because the hook is a plain
// function without a context argument, so it has to be cleared before each call whose blocks are
// to be counted.
std::vector<SeenBlock> g_seenBlocks;

// Runs inside the engine's point array call. It asks for the layer's colour at that moment because
// NewSet may change it for the duration of the call, and afterwards the change could no longer be
// seen. The other values are fetched only because the call wants somewhere to put them.
void SeeBlock(int count, int layer)
{
    double d1 = 0, d2 = 0;
    int v[9] = {};
    TM_GetLayerInfo(layer, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    g_seenBlocks.push_back({count, v[0]});
}

// Installs SeeBlock for the length of one test. The 25 coordinates differ in x, y and z, so a
// wrong order or a swapped axis shows when the points are read back.
class CreateBlocksTest : public OpenProjectFixture
{
  protected:
    CreateBlocksTest() : OpenProjectFixture("blocks.pro") {}
    void SetUp() override
    {
        OpenProjectFixture::SetUp();
        for (int k = 0; k < 25; ++k) {
            x.push_back(10.0 * k);
            y.push_back(-3.0 * k);
            z.push_back(0.25 * k);
        }
        // Blocks left by an earlier test would otherwise be counted in this one.
        g_seenBlocks.clear();
        CTMProjectFile::Guard guard(*pf);
        TM_TestSetPointArrayHook(SeeBlock);
    }
    void TearDown() override
    {
        {
            CTMProjectFile::Guard guard(*pf);
            // The hook is engine state and not part of the fixture, so it is removed while the
            // project is still there to guard the call.
            TM_TestSetPointArrayHook(nullptr);
        }
        OpenProjectFixture::TearDown();
    }
    std::vector<int> SeenCounts() const
    {
        std::vector<int> counts;
        for (const SeenBlock& b : g_seenBlocks)
            counts.push_back(b.count);
        return counts;
    }
    int Colour(int record)
    {
        TMRecordInfo info{};
        // If the record cannot be read the failure is noted with its number, and the colour
        // returned is the 0 of the cleared info.
        EXPECT_TRUE(pf->GetRecordInfo(record, &info)) << record;
        return info.colour;
    }
    int LastRecord() { return pf->GetObjectCount(); }
    std::string Dump()
    {
        CTMProjectFile::Guard guard(*pf);
        // The first call, without a buffer, gives only the length. One character is added for the
        // closing zero, and the second call's result cuts the string back to the text itself.
        std::string s(TM_TestDumpProject(nullptr, 0) + 1, '\0');
        s.resize(TM_TestDumpProject(s.data(), s.size()));
        return s;
    }

    std::vector<double> x, y, z;
};

TEST_F(CreateBlocksTest, TwentyFiveCoordinatesReachTheEngineAsTenTenAndFive)
{
    const std::vector<int> blocks = {10, 10, 5};
    int numbers[10] = {}, records[10] = {};
    ASSERT_EQ(pf->NewPoints(x.data(), y.data(), z.data(), 25, numbers, records, 0), 25);
    EXPECT_EQ(SeenCounts(), blocks);

    // Without clearing, the three blocks of NewPoints would still stand before those of NewSet.
    g_seenBlocks.clear();
    const int set = pf->NewSet(x.data(), y.data(), z.data(), 25, "S", 0, -1);
    ASSERT_GT(set, 0);
    EXPECT_EQ(SeenCounts(), blocks);

    g_seenBlocks.clear();
    ASSERT_EQ(pf->NewSetFromCoordinates(x.data(), y.data(), z.data(), 25, "C", 0), 1);
    EXPECT_EQ(SeenCounts(), blocks);
    // One SET of the 25 new points, in the order of the coordinates.
    const int fromCoordinates = LastRecord();
    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(fromCoordinates, &info));
    EXPECT_EQ(info.type, TM_SET);
    ASSERT_EQ(info.count, 25);
    for (int i = 1; i <= 25; ++i) {
        TMPointInfo p{};
        ASSERT_GT(pf->GetSetPoint(fromCoordinates, &p, i), 0);
        EXPECT_EQ(p.x, x[i - 1]) << i;
        EXPECT_EQ(p.y, y[i - 1]) << i;
        EXPECT_EQ(p.z, z[i - 1]) << i;
    }

    g_seenBlocks.clear();
    // Exactly ten points make one block; an empty second one would show here as a 0.
    ASSERT_EQ(pf->NewPoints(x.data(), y.data(), z.data(), 10, 0), 10);
    EXPECT_EQ(SeenCounts(), std::vector<int>{10});
}

TEST_F(CreateBlocksTest, NewSetInColourFourMakesItsRecordsInFourAndRestoresTheLayer)
{
    const int layer = pf->NewLayer("COLOURS");
    // Two colours that differ from each other and from 4, so that a restored pair can be told from
    // an exchanged or a forgotten one.
    pf->SetLayerColours(layer, 2, 3);
    const int set = pf->NewSet(x.data(), y.data(), z.data(), 25, "FOUR", layer, 4);
    ASSERT_GT(set, 0);
    // The 25 points make three blocks, and the layer must show colour 4 during all of them, not
    // just the first.
    ASSERT_EQ(g_seenBlocks.size(), 3u);
    for (const SeenBlock& b : g_seenBlocks)
        EXPECT_EQ(b.colour, 4);
    EXPECT_EQ(Colour(set), 4);
    for (int i = 1; i <= 25; ++i) {
        TMPointInfo p{};
        ASSERT_GT(pf->GetSetPoint(set, &p, i), 0);
        // The points are checked as well as the SET, since each is a record with its own colour.
        EXPECT_EQ(Colour(p.record), 4) << i;
    }
    int colour1 = 0, colour2 = 0;
    ASSERT_TRUE(pf->GetLayerInfo(layer, &colour1, &colour2, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(colour1, 2);
    EXPECT_EQ(colour2, 3);

    // Without a colour the records take the layer's.
    const int plain = pf->NewSet(x.data(), y.data(), z.data(), 3, nullptr, layer, -1);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(Colour(plain), 2);
    EXPECT_EQ(g_seenBlocks.back().colour, 2);
}

TEST_F(CreateBlocksTest, FindOrNewPointReusesAPointOfTheSameNameOnItsLayer)
{
    const int other = pf->NewLayer("OTHER");
    TMRecordInfo info{};
    info.layer = 0;
    std::snprintf(info.name, sizeof info.name, "BM1");
    TMPointInfo point{};
    point.x = 1;
    point.y = 2;
    point.z = 3;
    // The last argument 0 asks for a new point without a search by name.
    const int first = pf->FindOrNewPoint(&info, &point, 0);
    ASSERT_GT(first, 0);
    EXPECT_STREQ(pf->GetRecordName(first), "BM1");
    // The same name on another layer is not taken.
    TMRecordInfo elsewhere = info;
    elsewhere.layer = other;
    const int onOther = pf->FindOrNewPoint(&elsewhere, &point, 1);
    // Reuse is asked for, yet the number is higher than first: a new record was made although
    // "BM1" exists on layer 0.
    ASSERT_GT(onOther, first);

    const int count = pf->GetObjectCount();
    TMRecordInfo again = info;
    std::snprintf(again.name, sizeof again.name, "bm1");
    TMPointInfo moved{};
    moved.x = 7;
    moved.y = 8;
    moved.z = 9;
    // "bm1" finds "BM1", so case does not matter. The point found is moved to the new coordinates,
    // and the object count shows that no record was added.
    EXPECT_EQ(pf->FindOrNewPoint(&again, &moved, 1), first);
    EXPECT_EQ(pf->GetObjectCount(), count);
    TMPointInfo back{};
    ASSERT_TRUE(pf->GetPointXyz(first, &back));
    EXPECT_EQ(back.x, 7.0);
    EXPECT_EQ(back.y, 8.0);
    EXPECT_EQ(back.z, 9.0);

    // Without reuse, or without a match, a new point.
    const int fresh = pf->FindOrNewPoint(&info, &point, 0);
    EXPECT_GT(fresh, first);
    std::snprintf(again.name, sizeof again.name, "BM2");
    const int second = pf->FindOrNewPoint(&again, &point, 1);
    EXPECT_GT(second, fresh);
    EXPECT_STREQ(pf->GetRecordName(second), "BM2");
    // Without a record description there is neither a name nor a layer to go by, and the result is
    // -1.
    EXPECT_EQ(pf->FindOrNewPoint(nullptr, &point, 1), -1);
}

TEST_F(CreateBlocksTest, PointLabelGoesToTheEngineWithItsFixedValues)
{
    int record = 0;
    ASSERT_TRUE(pf->NewPointRecord(5, 6, 7, nullptr, nullptr, &record, 0.0, 0, 0));
    EXPECT_EQ(pf->PutPointLabel(record), 0);
    const std::string dump = Dump();
    char id[40];
    std::snprintf(id, sizeof id, "record %08d ", record);
    // The dump has a line for each record, starting with its number in eight digits. The line is
    // cut out up to its end so that values of another record cannot satisfy the search.
    const size_t at = dump.find(id);
    ASSERT_NE(at, std::string::npos);
    const std::string line = dump.substr(at, dump.find('\n', at) - at);
    // The dump prints doubles with 17 significant digits, which is why 0.1 appears as
    // 0.10000000000000001.
    EXPECT_NE(line.find("dv 0.10000000000000001 0 0 0 0 iv 0 0 1 107 0 0"), std::string::npos) << line;
    // The engine's status, also when it refuses.
    int set = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        int number = 0;
        // TM_NewSetRec takes point numbers and not record numbers, so the record is converted
        // first.
        ASSERT_EQ(TM_PtRec2PtNum(record, &number), 0);
        ASSERT_EQ(TM_NewSetRec(0, 0, 1, &number, &set), 0);
    }
    EXPECT_EQ(pf->PutPointLabel(set), TM_WRONG_TYPE);
    EXPECT_NE(pf->PutPointLabel(9999), 0);
}

TEST_F(CreateBlocksTest, PolylinesTakeTheirPairsNameAndLayer)
{
    const int layer = pf->NewLayer("PL");
    // The first polyline is made with layer -1, which takes the current layer; setting it here
    // makes the expected layer known.
    ASSERT_TRUE(pf->SetCurrentLayerIndex(layer));
    const double xy[6] = {0, 0, 10, 5, 20, -5};
    const int named = pf->NewPolyline(xy, 3, "RIVER", -1);
    ASSERT_GT(named, 0);
    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(named, &info));
    EXPECT_EQ(info.type, TM_PLINE);
    EXPECT_EQ(info.layer, layer);
    EXPECT_EQ(info.count, 3);
    EXPECT_STREQ(info.name, "RIVER");
    TMSegment s{};
    // Segment 2 runs from the second pair to the third, (10, 5) to (20, -5), which also shows that
    // the array is read as x, y pairs.
    ASSERT_TRUE(pf->GetPlineSegment(named, &s, 2));
    EXPECT_EQ(s.x1, 10.0);
    EXPECT_EQ(s.y1, 5.0);
    EXPECT_EQ(s.x2, 20.0);
    EXPECT_EQ(s.y2, -5.0);

    const int unnamed = pf->NewPolyline(xy, 2, nullptr, 0);
    ASSERT_GT(unnamed, named);
    EXPECT_STREQ(pf->GetRecordName(unnamed), "");
    EXPECT_EQ(pf->NewPolyline(nullptr, 2, "X", 0), -1);
    const int before = pf->GetObjectCount();
    // There is no layer 42. The call must fail with a status set and leave the object count as it
    // was.
    EXPECT_EQ(pf->NewPolyline(xy, 3, "NOLAYER", 42), -1);
    EXPECT_NE(pf->GetStatus(), 0);
    EXPECT_EQ(pf->GetObjectCount(), before);
}

TEST_F(CreateBlocksTest, AppendingPointsReportsTheFailuresBeforeAndDuring)
{
    const int set = pf->NewSet(x.data(), y.data(), z.data(), 2, "A", 0, -1);
    ASSERT_GT(set, 0);
    // Nothing to append: the status field as it was decides.
    EXPECT_EQ(pf->AppendPointsToSet(set, x.data(), y.data(), z.data(), 0), set);
    TMRecordInfo info{};
    // Fails on purpose: record 9999 does not exist, and the status left by this call makes the
    // following append of no points return -1.
    ASSERT_FALSE(pf->GetRecordInfo(9999, &info));
    EXPECT_EQ(pf->AppendPointsToSet(set, x.data(), y.data(), z.data(), 0), -1);
    // An entry the engine refuses is a failure, though the points' attributes
    // are written afterwards.
    {
        CTMProjectFile::Guard guard(*pf);
        // Just the next TM_SetAddPt call is made to fail; the ones after it would work again.
        ASSERT_EQ(TM_TestFailNext("TM_SetAddPt", 1, TM_OUT_OF_RANGE), 0);
    }
    EXPECT_EQ(pf->AppendPointsToSet(set, x.data(), y.data(), z.data(), 3), -1);
    EXPECT_EQ(pf->GetStatus(), TM_OUT_OF_RANGE);
    // None of the three points is in the SET, although a single addition was refused.
    EXPECT_EQ(pf->GetPointCount(set), 2);
    // The earlier error does not carry over when there are points to append. Twelve go in as more
    // than one block, and 2 + 12 = 14.
    EXPECT_EQ(pf->AppendPointsToSet(set, x.data(), y.data(), z.data(), 12), set);
    EXPECT_EQ(pf->GetPointCount(set), 14);
}

} // namespace create_blocks
