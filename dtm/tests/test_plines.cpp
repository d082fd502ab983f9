// PLINE segments and control points, and quick profiles across the
// project's terrain models.
#include "dtm_test_support.h"

#include <cmath>
#include <vector>

namespace
{

using dtm_test::OpenProjectFixture;

// Each test drives the PLINE or profile calls of the project open in pf, using records that the
// helpers write with the engine's TM_ functions. MakePline returns the record number that the
// segment, control point and profile calls take, and MakeTerrain links a sloping plane for the
// quick profiles to cut. Count and LivePlines read the project back, to show that control points
// or temporary lines have gone. The TM_ functions take no project argument, so a helper holds a
// Guard on pf before it calls them.
class PlinesTest : public OpenProjectFixture
{
  protected:
    PlinesTest() : OpenProjectFixture("plines.pro") {}
    // xy holds x, y pairs, so the point count is half its size: {0, 0, 30, 0} makes two points.
    // The start value is in metres, while segments report kilometres. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    int MakePline(const std::vector<double>& xy, double start = 0.0, double elevation = TM_MISSING_ELEVATION,
                  int layer = 0)
    {
        CTMProjectFile::Guard guard(*pf);
        int rec = 0;
        EXPECT_EQ(TM_NewPlineRec(layer, 0, static_cast<int>(xy.size() / 2), xy.data(), &rec), TM_OK);
        EXPECT_EQ(TM_PlineSetHeader(rec, 0, start, elevation), TM_OK);
        return rec;
    }
    // A plane z = x / 10 over a 100 m square of points on the layer, linked.
    void MakeTerrain(int layer)
    {
        for (double x : {0.0, 100.0})
            for (double y : {0.0, 100.0})
                AddPoint(*pf, x, y, x / 10.0, layer);
        CTMProjectFile::Guard guard(*pf);
        int handle = -1;
        // A failure here ends only this helper; the calling test runs on without the terrain.
        ASSERT_EQ(TM_DtmLink(layer, &handle), TM_OK);
    }
    int Count(int pline)
    {
        TMRecordInfo info{};
        EXPECT_TRUE(pf->GetRecordInfo(pline, &info));
        return info.count;
    }
    int LivePlines()
    {
        CTMProjectFile::Guard guard(*pf);
        int count = 0;
        // The count reads what this selection marked, so the two calls stay in this order under
        // one guard.
        EXPECT_EQ(TM_SelectByType(TM_PLINE, 0, 3, 0), TM_OK);
        EXPECT_EQ(TM_SelectFlagCount(0, 0, &count), TM_OK);
        return count;
    }
};

TEST_F(PlinesTest, SegmentsAccumulateTheirChainageFromTheStartValue)
{
    // Segments of 30, 40 and 50 m from a start value of 1000 m.
    const int pl = MakePline({0, 0, 30, 0, 30, 40, 0, 80}, 1000.0, 12.5);
    TMSegment* segments = nullptr;
    ASSERT_EQ(pf->GetPlineSegments(pl, &segments), 3);
    // Kilometres: 1000 m + 30 m = 1.030, + 40 m = 1.070, + 50 m = 1.120. Each segment starts at
    // the chainage where the one before ends.
    const double kp1[] = {1.000, 1.030, 1.070};
    const double kp2[] = {1.030, 1.070, 1.120};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(segments[i].record, pl);
        EXPECT_EQ(segments[i].index, i + 1);
        EXPECT_NEAR(segments[i].kp1, kp1[i], 1e-12) << i;
        EXPECT_NEAR(segments[i].kp2, kp2[i], 1e-12) << i;
        EXPECT_EQ(segments[i].z1, 12.5);
        EXPECT_EQ(segments[i].z2, 12.5);
        // One segment at a time gives the same chainage.
        TMSegment one{};
        ASSERT_TRUE(pf->GetPlineSegment(pl, &one, i + 1));
        EXPECT_NEAR(one.kp1, kp1[i], 1e-12);
        EXPECT_NEAR(one.kp2, kp2[i], 1e-12);
    }
    EXPECT_EQ(segments[2].x1, 30.0);
    EXPECT_EQ(segments[2].y1, 40.0);
    EXPECT_EQ(segments[2].x2, 0.0);
    EXPECT_EQ(segments[2].y2, 80.0);
    // The array from GetPlineSegments belongs to the caller.
    delete[] segments;
}

TEST_F(PlinesTest, LastControlPointGivesAZeroLengthSegmentAndMissingElevationReadsZero)
{
    const int pl = MakePline({0, 0, 30, 0}, 500.0);
    TMSegment s{};
    // A segment number equal to the point count is accepted. No point follows it, so both ends are
    // point 2, at 500 + 30 = 530 m.
    ASSERT_TRUE(pf->GetPlineSegment(pl, &s, 2));
    EXPECT_EQ(s.x1, s.x2);
    EXPECT_EQ(s.y1, s.y2);
    EXPECT_NEAR(s.kp1, 0.530, 1e-12);
    EXPECT_EQ(s.kp1, s.kp2);
    EXPECT_EQ(s.z1, 0.0);
    // Segment numbers run from 1 to the point count, so with two points 0 and 3 are refused.
    EXPECT_FALSE(pf->GetPlineSegment(pl, &s, 0));
    EXPECT_FALSE(pf->GetPlineSegment(pl, &s, 3));
    TMSegment one{};
    ASSERT_TRUE(pf->GetPlineSegment(pl, &one, 1));
    EXPECT_NEAR(one.kp1, 0.5, 1e-12);
    EXPECT_NEAR(one.kp2, 0.53, 1e-12);
}

TEST_F(PlinesTest, SegmentsOfANonPlineShowTheMessage)
{
    const int rec = AddPoint(*pf, 1, 2, 3);
    // A non-null start value, so that the nullptr below proves the refused call cleared the
    // pointer.
    TMSegment* segments = reinterpret_cast<TMSegment*>(1);
    EXPECT_EQ(pf->GetPlineSegments(rec, &segments), 0);
    EXPECT_EQ(segments, nullptr);
    EXPECT_NE(std::string(pf->GetMessage()).find("is not a PLINE"), std::string::npos);
}

TEST_F(PlinesTest, PutSegmentMovesBothEndsAndSetsTheElevation)
{
    const int pl = MakePline({0, 0, 10, 0, 20, 0}, 0.0, 1.0);
    TMSegment s{};
    s.x1 = 1;
    s.y1 = 2;
    s.x2 = 11;
    s.y2 = 12;
    s.z1 = 7.5;
    // Segment 2 joins points 2 and 3: (10, 0) moves to (1, 2) and (20, 0) to (11, 12).
    ASSERT_TRUE(pf->PutPlineSegment(pl, &s, 2));
    TMSegment back{};
    ASSERT_TRUE(pf->GetPlineSegment(pl, &back, 2));
    EXPECT_EQ(back.x1, 1.0);
    EXPECT_EQ(back.y1, 2.0);
    EXPECT_EQ(back.x2, 11.0);
    EXPECT_EQ(back.y2, 12.0);
    EXPECT_EQ(back.z1, 7.5);
    // At the last control point only its own point moves.
    s.x1 = 50;
    s.y1 = 60;
    // s still carries x2 = 11 and y2 = 12, which are not used here. Point 3 goes to (50, 60),
    // which shows as the end of segment 2.
    ASSERT_TRUE(pf->PutPlineSegment(pl, &s, 3));
    ASSERT_TRUE(pf->GetPlineSegment(pl, &back, 2));
    EXPECT_EQ(back.x2, 50.0);
    EXPECT_EQ(back.y2, 60.0);
    EXPECT_FALSE(pf->PutPlineSegment(pl, &s, 4));
}

TEST_F(PlinesTest, AddDoublesAPointAndDeleteKeepsTwo)
{
    const int pl = MakePline({0, 0, 10, 0});
    // A line keeps at least two points, so the refusal must also leave the count as it was.
    EXPECT_FALSE(pf->DeletePlineCp(pl, 1));
    EXPECT_EQ(Count(pl), 2);
    ASSERT_TRUE(pf->AddPlineCp(pl, 2));
    ASSERT_EQ(Count(pl), 3);
    TMSegment s{};
    ASSERT_TRUE(pf->GetPlineSegment(pl, &s, 1));
    ASSERT_TRUE(pf->GetPlineSegment(pl, &s, 2));
    EXPECT_EQ(s.x1, 10.0); // the doubled point (the start of segment 2 = the old point 2)
    EXPECT_FALSE(pf->DeletePlineCp(pl, 4));
    ASSERT_TRUE(pf->DeletePlineCp(pl, 2));
    EXPECT_EQ(Count(pl), 2);
}

TEST_F(PlinesTest, FillProfileAppendsOrClears)
{
    const int pl = MakePline({1, 2, 3, 4});
    TMProfile profile{};
    // An entry put in beforehand tells the two modes apart: with 0 the two control points join it,
    // 1 + 2 = 3, and with 1 it is cleared first, leaving 2.
    profile.points.Add(sProfileAttr{99, 1, 0, 0});
    ASSERT_TRUE(pf->FillProfile(pl, &profile, 0));
    EXPECT_EQ(profile.points.GetSize(), 3);
    ASSERT_TRUE(pf->FillProfile(pl, &profile, 1));
    ASSERT_EQ(profile.points.GetSize(), 2);
    EXPECT_EQ(profile.points[1].record, pl);
    EXPECT_EQ(profile.points[1].index, 2);
    EXPECT_EQ(profile.points[1].value1, 3.0);
    EXPECT_EQ(profile.points[1].value2, 4.0);
    EXPECT_FALSE(pf->FillProfile(pl + 100, &profile, 1));
}

TEST_F(PlinesTest, QuickProfileWithoutTerrainLeavesTheProfile)
{
    TMProfile profile{};
    profile.x1 = 0;
    profile.y1 = 50;
    profile.x2 = 100;
    profile.y2 = 50;
    profile.points.Add(sProfileAttr{7, 1, 1, 1});
    // With no terrain to cut, the selection call still returns true and the status call false.
    // Both must leave the entry with record 7 alone.
    EXPECT_TRUE(pf->QuickProfileBySelection(&profile));
    EXPECT_FALSE(pf->QuickProfileByStatus(&profile));
    EXPECT_TRUE(pf->QuickProfiles(0, 50, 100, 50).empty());
    ASSERT_EQ(profile.points.GetSize(), 1);
    EXPECT_EQ(profile.points[0].record, 7);
}

TEST_F(PlinesTest, QuickProfilesCutEveryTerrainAndDeleteTheirLines)
{
    MakeTerrain(0);
    const int layer1 = pf->NewLayer("SECOND");
    ASSERT_GE(layer1, 1);
    MakeTerrain(layer1);
    // The cut runs along y = 50 from x = 10 to x = 90. value1 is the distance along it, 0 to 80,
    // and value2 the elevation x / 10, 1 to 9.
    std::vector<TMProfile*> profiles = pf->QuickProfiles(10, 50, 90, 50);
    ASSERT_EQ(profiles.size(), 2u);
    for (TMProfile* p : profiles) {
        ASSERT_GE(p->points.GetSize(), 2);
        EXPECT_EQ(p->x1, 10.0);
        EXPECT_NEAR(p->points[0].value1, 0.0, 1e-9);
        EXPECT_NEAR(p->points[0].value2, 1.0, 1e-9);
        EXPECT_NEAR(p->points[p->points.GetSize() - 1].value1, 80.0, 1e-9);
        EXPECT_NEAR(p->points[p->points.GetSize() - 1].value2, 9.0, 1e-9);
        // The caller owns the returned profiles.
        delete p;
    }
    // The test makes no PLINE itself, so one counted here would be left over from the cut.
    EXPECT_EQ(LivePlines(), 0);

    TMProfile one{};
    one.x1 = 10;
    one.y1 = 50;
    one.x2 = 90;
    one.y2 = 50;
    ASSERT_TRUE(pf->QuickProfileByStatus(&one));
    EXPECT_GE(one.points.GetSize(), 4); // both lines, appended
    EXPECT_EQ(LivePlines(), 0);
    TMProfile sel{};
    sel.x1 = 10;
    sel.y1 = 50;
    sel.x2 = 90;
    sel.y2 = 50;
    ASSERT_TRUE(pf->QuickProfileBySelection(&sel));
    EXPECT_GE(sel.points.GetSize(), 4);
    EXPECT_EQ(LivePlines(), 0);
}

} // namespace
