// Creating records: points in blocks of ten, SETs from coordinates and
// points, segments, circles, texts and images.
#include "dtm_test_support.h"

#include <vector>

namespace
{

using dtm_test::OpenProjectFixture;

// Creates each kind of record through the project and reads it back by record number. SetUp
// prepares 25 coordinates, more than two blocks of ten, so that calls taking arrays have to split
// them into 10, 10 and 5. Several calls return a status or a count instead of the new record, and
// the tests then find it with LastRecord.
class CreateTest : public OpenProjectFixture
{
  protected:
    CreateTest() : OpenProjectFixture("create.pro") {}
    void SetUp() override
    {
        OpenProjectFixture::SetUp();
        for (int k = 0; k < 25; ++k) {
            x.push_back(k);
            y.push_back(2.0 * k);
            z.push_back(0.5 * k);
        }
    }
    void TearDown() override
    {
        {
            // Lifts the limit that one test sets. The inner block releases the guard before the
            // base class ends the project.
            CTMProjectFile::Guard guard(*pf);
            TM_TestCapAdditions(-1);
        }
        OpenProjectFixture::TearDown();
    }
    int Count(int record)
    {
        TMRecordInfo info{};
        return pf->GetRecordInfo(record, &info) ? info.count : -1;
    }
    // Records are numbered from 1 upwards, so the object count is also the number of the newest
    // record.
    int LastRecord()
    {
        CTMProjectFile::Guard guard(*pf);
        int n = 0;
        TM_GetObjectCount(&n);
        return n;
    }
    std::vector<double> x, y, z;
};

TEST_F(CreateTest, PointsGoInBlocksOfTenAndTheArraysHoldTheLastBlock)
{
    // Ten places are enough for 25 points, because each block is written from index 0 again.
    int numbers[10] = {}, records[10] = {};
    ASSERT_EQ(pf->NewPoints(x.data(), y.data(), z.data(), 25, numbers, records, 0), 25);
    // Numbers 1..25: the last block (21..25) over the second (16..20).
    const int want[10] = {21, 22, 23, 24, 25, 16, 17, 18, 19, 20};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(numbers[k], want[k]) << k;
    TMPointInfo p{};
    // Index 4 is the fifth point of the last block, k = 24, which gives 24, 48 and 12.
    ASSERT_TRUE(pf->GetPointXyz(records[4], &p));
    EXPECT_EQ(p.x, 24.0);
    EXPECT_EQ(p.y, 48.0);
    EXPECT_EQ(p.z, 12.0);
}

TEST_F(CreateTest, AnEngineTakingPartOfABlockGivesWhatItTook)
{
    {
        CTMProjectFile::Guard guard(*pf);
        // The engine takes 13 additions: the first block whole and 3 of the second. The result has
        // to be 13, not the 25 asked for.
        TM_TestCapAdditions(13);
    }
    int numbers[10] = {}, records[10] = {};
    EXPECT_EQ(pf->NewPoints(x.data(), y.data(), z.data(), 25, numbers, records, 0), 13);
}

TEST_F(CreateTest, SetFromMoreThanTenCoordinatesTakesThemAllInOrder)
{
    ASSERT_EQ(pf->NewSetFromCoordinates(x.data(), y.data(), z.data(), 25, "S25", 0), 1);
    // The result 1 is not a record number. The SET is made after its points, so it is the last
    // record.
    const int set = LastRecord();
    ASSERT_EQ(Count(set), 25);
    for (int i = 1; i <= 25; ++i) {
        TMPointInfo p{};
        ASSERT_GT(pf->GetSetPoint(set, &p, i), 0);
        EXPECT_EQ(p.x, i - 1.0);
    }
    EXPECT_STREQ(pf->GetRecordName(set), "S25");
    const int none[1] = {1};
    EXPECT_EQ(pf->NewSetFromPoints(none, 0, 0), -1);
}

TEST_F(CreateTest, NewSetWithAColourLeavesTheLayersColours)
{
    const int before = pf->GetLayerColour(0);
    // If the layer already had colour 4, the comparison after NewSet would prove nothing.
    ASSERT_NE(before, 4);
    const int set = pf->NewSet(x.data(), y.data(), z.data(), 25, "COLOURED", 0, 4);
    ASSERT_GT(set, 0);
    EXPECT_EQ(Count(set), 25);
    TMPointInfo p{};
    ASSERT_GT(pf->GetSetPoint(set, &p, 25), 0);
    // Each point read back names the SET it belongs to; this one comes from the short third block.
    EXPECT_EQ(p.setrec, set);
    EXPECT_EQ(p.x, 24.0);
    EXPECT_EQ(pf->GetLayerColour(0), before);
    EXPECT_STREQ(pf->GetRecordName(set), "COLOURED");
    ASSERT_EQ(pf->AppendPointsToSet(set, x.data(), y.data(), z.data(), 3), set);
    EXPECT_EQ(Count(set), 28);
}

TEST_F(CreateTest, NothingForAZeroCircleOrAnEmptyText)
{
    const int before = LastRecord();
    EXPECT_FALSE(pf->NewCircle(1, 1, 0.0, 0));
    EXPECT_FALSE(pf->NewText(1, 1, 0, "", 0));
    // The refused calls must leave no record behind, not even an empty one.
    EXPECT_EQ(LastRecord(), before);
    EXPECT_TRUE(pf->NewCircle(1, 1, 5.0, 0));
    EXPECT_TRUE(pf->NewText(1, 1, 0, "HELLO", -1));
    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(LastRecord(), &info));
    EXPECT_EQ(info.type, TM_TEXT);
    // A text record keeps its text as the record name.
    EXPECT_STREQ(info.name, "HELLO");
    ASSERT_TRUE(pf->NewPointRecord(5, 6, 7, "P1", 2.0, 1, 0));
    EXPECT_TRUE(pf->NewLine(0, 0, 1, 1, "L", 0));
    EXPECT_STREQ(pf->GetRecordName(LastRecord()), "L");
}

TEST_F(CreateTest, SegmentsAndAppendedPoints)
{
    TMRecordInfo info{};
    info.layer = 0;
    info.colour = 3;
    std::snprintf(info.name, sizeof info.name, "SEG");
    TMSegment s{};
    // The other coordinates stay 0, so the segment is 300 m long, matching the kps from 2.0 to
    // 2.3.
    s.x2 = 300;
    s.kp1 = 2.0;
    s.kp2 = 2.3;
    const int set = pf->AddSegment(&info, &s);
    ASSERT_GT(set, 0);
    EXPECT_EQ(info.record, set);
    TMPointInfo p{};
    ASSERT_GT(pf->GetSetPoint(set, &p, 1), 0);
    EXPECT_NEAR(p.kp, 2.0, 1e-12);
    ASSERT_GT(pf->GetSetPoint(set, &p, 2), 0);
    EXPECT_NEAR(p.kp, 2.3, 1e-12);
    TMSegment next{};
    next.kp2 = 2.5;
    EXPECT_EQ(pf->AppendPointToSet(set, &info, &next), set);
    // The call writes the number of the new entry back into the segment, here 3 after the two ends
    // of the first one.
    EXPECT_EQ(next.index, 3);
    EXPECT_EQ(Count(set), 3);
    ASSERT_GT(pf->GetSetPoint(set, &p, 3), 0);
    EXPECT_EQ(p.kp, 2.5);
    EXPECT_EQ(p.setrec, set);

    const int single[1] = {1};
    ASSERT_EQ(pf->NewSetFromPoints(single, 1, 0), 1);
    const int one = LastRecord();
    // A SET of one point has no last segment to continue, so the result is 0 and nothing is added.
    EXPECT_EQ(pf->AppendPointToSet(one, &info, &next), 0);
    EXPECT_EQ(Count(one), 1);
}

TEST_F(CreateTest, ImagesAreListed)
{
    ASSERT_TRUE(pf->NewImage("chart.tif", 1, 2, 3, 4));
    CStringArray names;
    // The result is the number of names, asserted before names[0] is read.
    ASSERT_EQ(pf->GetImages(names), 1);
    EXPECT_STREQ(names[0], "chart.tif");
}

} // namespace
