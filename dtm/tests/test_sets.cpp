// SET entries and segments: reading, writing, inserting, deleting with radius
// points, closing, the summary of a record, and segment lengths and bearings.
#include "dtm_test_support.h"

#include "geometry/Angles.h"
#include "geometry/Arcs.h"

#include <cmath>
#include <cstring>

namespace
{

using dtm_test::OpenProjectFixture;

// One SET entry for MakeSet. An arc is given by radius1 on the vertex where it starts, followed by
// an entry with radiusPoint set that holds the centre.
struct Vertex {
    double x, y, z, kp, radius1;
    bool radiusPoint;
};

class SetsTest : public OpenProjectFixture
{
  protected:
    SetsTest() : OpenProjectFixture("sets.pro") {}
    // A SET through new points; radius points stored negative, counted in
    // the line attributes.
    int MakeSet(const std::vector<Vertex>& vertices)
    {
        std::vector<int> entries;
        int radiusPoints = 0;
        for (const Vertex& v : vertices) {
            int number = 0;
            // A point has two numbers: SET entries hold the point number, while attributes and
            // deletion go by the record number.
            const int rec = AddPoint(*pf, v.x, v.y, v.z, 0, &number);
            TMPointInfo p{};
            p.kp = v.kp;
            p.radius1 = v.radius1;
            EXPECT_TRUE(pf->PutPointAttributes(rec, &p));
            entries.push_back(v.radiusPoint ? -number : number);
            radiusPoints += v.radiusPoint;
            records.push_back(rec);
        }
        int set = 0;
        {
            CTMProjectFile::Guard guard(*pf);
            EXPECT_EQ(TM_NewSetRec(0, 0, static_cast<int>(entries.size()), entries.data(), &set), 0);
        }
        TMLineAttr line{};
        line.kpscalefactor = 1.0;
        line.radiuspoints = radiusPoints;
        EXPECT_TRUE(pf->PutLineAttributes(set, &line));
        // The points come before the SET, so its record number can be written into them only now.
        // Each is read first, so that writing it back changes nothing but setrec. Entries count
        // from 1.
        for (int i = 1; i <= static_cast<int>(vertices.size()); ++i) {
            TMPointInfo p{};
            if (pf->GetSetPoint(set, &p, i))
                pf->PutSetPoint(set, &p, i); // setrec := the SET
        }
        return set;
    }
    int Count(int set)
    {
        TMRecordInfo info{};
        // -1 stands for a record that can't be read, so it can't be mistaken for an empty SET.
        return pf->GetRecordInfo(set, &info) ? info.count : -1;
    }
    int RadiusPoints(int set)
    {
        TMLineAttr line{};
        pf->GetLineAttributes(set, &line);
        return line.radiuspoints;
    }
    // A (0,0) arc of radius 10 to B (10,0) through its centre R, then C (10,10).
    int ArcSet()
    {
        // Chord and radius are both 10, so the centre lies sqrt(100 - 25) = 8.660254 below the
        // chord's middle (5,0) and the arc spans 60 degrees. Its length of 10.47 gives kp 0.0105
        // in thousands; the straight 10 after it gives 0.0205.
        return MakeSet({{0, 0, 0, 0.0, 10.0, false},
                        {5, -8.660254, 0, 0.0, 0.0, true},
                        {10, 0, 0, 0.0105, 0.0, false},
                        {10, 10, 0, 0.0205, 0.0, false}});
    }

    // Record numbers of the points in entry order, counted from 0: after one ArcSet, records[1] is
    // R and records[2] is B. Further SETs append to it.
    std::vector<int> records;
};

TEST_F(SetsTest, AnArcWithItsRadiusPointGivesTwoSegments)
{
    const int set = ArcSet();
    int segments = 0;
    ASSERT_TRUE(pf->GetSegmentCount(set, nullptr, &segments));
    // Four entries less one radius point are three vertices, hence two segments.
    EXPECT_EQ(segments, 2);
    TMSegment* raw = nullptr;
    ASSERT_EQ(pf->GetSegments(set, &raw), 2);
    // GetSegments hands over an array the caller must free; the owner does so on each way out of
    // the test.
    std::unique_ptr<TMSegment[]> s(raw);
    EXPECT_EQ(s[0].record, set);
    EXPECT_EQ(s[0].index, 1);
    EXPECT_EQ(s[0].x2, 10.0);
    EXPECT_EQ(s[0].radius, 10.0);
    EXPECT_EQ(s[0].kp2, 0.0105);
    // index is the entry where the segment starts. R takes entry 2, so the second segment starts
    // at entry 3.
    EXPECT_EQ(s[1].index, 3);
    EXPECT_EQ(s[1].y2, 10.0);
    EXPECT_EQ(s[1].radius, 0.0);
    EXPECT_EQ(s[1].kp1, 0.0105);
}

TEST_F(SetsTest, SegmentAtTheLastEntryIsTheLastSegment)
{
    const int set = ArcSet();
    TMSegment last{};
    // No segment starts at the last entry, so the one that ends there is given, from entry 3 to 4.
    ASSERT_TRUE(pf->GetSetSegment(set, &last, 4));
    EXPECT_EQ(last.index, 3);
    TMSegment none{};
    EXPECT_FALSE(pf->GetSetSegment(set, &none, 2)); // a radius point
    EXPECT_FALSE(pf->GetSetSegment(set, &none, 5));
    EXPECT_FALSE(pf->GetSetSegment(set, &none, 0));
}

TEST_F(SetsTest, EntriesReadAndWritten)
{
    const int set = ArcSet();
    // The sign is kept when an entry's number is read: negative marks a radius point. An entry
    // past the end gives -1.
    EXPECT_LT(pf->GetSetPointNumber(set, 2), 0);
    EXPECT_GT(pf->GetSetPointNumber(set, 3), 0);
    EXPECT_EQ(pf->GetSetPointNumber(set, 5), -1);
    TMPointInfo p{};
    ASSERT_EQ(pf->GetSetPoint(set, &p, 2), 1);
    EXPECT_EQ(p.radiusPoint, 1);
    EXPECT_EQ(p.setrec, set);
    ASSERT_EQ(pf->GetSetPoint(set, &p, 3), 1);
    EXPECT_EQ(p.radiusPoint, 0);
    EXPECT_EQ(pf->GetSetPoint(set, &p, 0), 0);
    p.z = 4.5;
    // PutSetPoint ignores this 0 and fills in the SET's number, in the caller's structure as well.
    p.setrec = 0;
    ASSERT_TRUE(pf->PutSetPoint(set, &p, 3));
    EXPECT_EQ(p.setrec, set);
    TMPointInfo back{};
    ASSERT_EQ(pf->GetSetPoint(set, &back, 3), 1);
    EXPECT_EQ(back.z, 4.5);
    EXPECT_FALSE(pf->PutSetPoint(set, &p, 9));
}

TEST_F(SetsTest, AMissingPointIsReportedAsACorruptedSet)
{
    const int set = ArcSet();
    {
        CTMProjectFile::Guard guard(*pf);
        // Deleting the point record directly leaves the SET's entry for B dangling, which
        // DeleteSetPoints would not do.
        ASSERT_EQ(TM_DeleteRecs(records[2]), 0);
    }
    TMPointInfo p{};
    EXPECT_EQ(pf->GetSetPoint(set, &p, 3), 0);
    // The fixture collects message boxes in boxes. "Cp 3/4" in the text is the entry and the entry
    // count.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Corrupted SET record (" + std::to_string(set) +
                                 ") on layer 0 detected\nCan not find POINT (Cp 3/4)\nSET will be removed");
    EXPECT_EQ(Count(set), 4); // not removed here
}

TEST_F(SetsTest, GetSegmentsOfAPlineIsRefused)
{
    int pline = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        const double xy[] = {0, 0, 1, 1, 2, 0};
        ASSERT_EQ(TM_NewPlineRec(0, 0, 3, xy, &pline), 0);
    }
    pf->SetRecordName(pline, "PL");
    // A pointer that is not null to begin with and is never followed. It shows that a refused call
    // resets the output to null.
    TMSegment* raw = reinterpret_cast<TMSegment*>(&pline);
    EXPECT_EQ(pf->GetSegments(pline, &raw), 0);
    EXPECT_EQ(raw, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Current record PL (" + std::to_string(pline) + ") is not a SET");

    TMObjectInfo info{};
    // The result is 0 for a PLINE, yet the general fields are filled in.
    EXPECT_EQ(pf->GetObjectInfo(pline, &info), 0);
    EXPECT_EQ(std::string(info.projectPath), Path("sets.pro"));
    EXPECT_STREQ(info.name, "PL");
    EXPECT_EQ(info.count, 3);
    EXPECT_EQ(info.record, pline);
}

TEST_F(SetsTest, ObjectInfoOfAPointAndOfASet)
{
    TMRecordInfo ri{};
    ri.colour = 5;
    TMPointInfo p{};
    p.x = 3;
    p.y = 4;
    p.kp = 1.25;
    p.radius1 = 7;
    p.attr1 = 8;
    const int point = pf->NewPoint(&ri, &p);
    TMObjectInfo info{};
    ASSERT_NE(pf->GetObjectInfo(point, &info), 0);
    EXPECT_EQ(info.kind, 0);
    // A point has no segment, hence -1. Its position and kp are given for both ends, so callers
    // can treat it as a line of no length.
    EXPECT_EQ(info.segmentIndex, -1);
    EXPECT_EQ(info.x1, 3.0);
    EXPECT_EQ(info.x2, 3.0);
    EXPECT_EQ(info.y1, info.y2);
    EXPECT_EQ(info.kp1, 1.25);
    EXPECT_EQ(info.kp2, 1.25);
    EXPECT_EQ(info.radius, 7.0);
    EXPECT_EQ(info.attr1, 8.0);
    EXPECT_EQ(info.colour, 5);

    const int set = ArcSet();
    TMObjectInfo line{};
    ASSERT_NE(pf->GetObjectInfo(set, &line), 0);
    EXPECT_EQ(line.kind, 2);
    // Here the segment index counts from 0, while TMSegment's index is an entry number from 1. The
    // coordinates and radius are those of the first segment, the arc; count includes the radius
    // point.
    EXPECT_EQ(line.segmentIndex, 0);
    EXPECT_EQ(line.x2, 10.0);
    EXPECT_EQ(line.radius, 10.0);
    EXPECT_EQ(line.count, 4);
}

TEST_F(SetsTest, DeletingTheVertexAfterARadiusPointTakesTheRadiusPointWith)
{
    const int set = ArcSet();
    const int b = records[2], r = records[1];
    // -1 as the last argument means just this entry. B is the end of the arc, so its centre R has
    // no use without it: 4 - 2 = 2 entries remain, A and C, and both point records are deleted.
    ASSERT_TRUE(pf->DeleteSetPoints(set, 3, -1));
    EXPECT_EQ(Count(set), 2);
    EXPECT_EQ(RadiusPoints(set), 0);
    EXPECT_FALSE(pf->IsValidRecord(b));
    EXPECT_FALSE(pf->IsValidRecord(r));
    TMPointInfo a{};
    ASSERT_EQ(pf->GetSetPoint(set, &a, 1), 1);
    EXPECT_EQ(a.radius1, 10.0); // the vertex before keeps its radius
}

TEST_F(SetsTest, DeletingARadiusPointMakesItsArcStraight)
{
    const int set = ArcSet();
    // Only R goes. A's radius has to be cleared with it, or A would still announce an arc without
    // a centre.
    ASSERT_TRUE(pf->DeleteSetPoints(set, 2, -1));
    EXPECT_EQ(Count(set), 3);
    EXPECT_EQ(RadiusPoints(set), 0);
    TMPointInfo a{};
    ASSERT_EQ(pf->GetSetPoint(set, &a, 1), 1);
    EXPECT_EQ(a.radius1, 0.0);
    EXPECT_FALSE(pf->DeleteSetPoints(set, 0, -1));
    // Refused because it would take every entry of the SET.
    EXPECT_FALSE(pf->DeleteSetPoints(set, 1, 4));
}

TEST_F(SetsTest, ATwoEntrySetIsNotTrimmedButClosed)
{
    // The points are only 0.001 apart. Trimming would leave one entry, so a SET of two is left
    // whole and its first point is appended, giving three.
    const int set = MakeSet({{1, 1, 0, 0, 0, false}, {1, 1.001, 0, 0, 0, false}});
    EXPECT_FALSE(pf->DeleteSetPoints(set, 2, -1));
    EXPECT_EQ(Count(set), 2);
    EXPECT_TRUE(pf->CloseRecord(set));
    EXPECT_EQ(Count(set), 3);
    EXPECT_TRUE(pf->IsSetClosed(set, 1));
}

TEST_F(SetsTest, CloseRecordTrimsCoincidingEnds)
{
    // Entries 4 and 5 lie within 0.005 of the first point and count as coinciding with it: 5 - 2 +
    // 1 = 4 entries after closing.
    const int set = MakeSet({{0, 0, 0, 0, 0, false},
                             {10, 0, 0, 0, 0, false},
                             {10, 10, 0, 0, 0, false},
                             {0, 0.005, 0, 0, 0, false},
                             {0.001, 0, 0, 0, 0, false}});
    EXPECT_FALSE(pf->IsSetClosed(set, 0));
    EXPECT_TRUE(pf->CloseRecord(set));
    EXPECT_EQ(Count(set), 4); // two trimmed, the first appended
    // The closing entry refers to the first point itself, not to a copy at the same place, so
    // moving that point moves both ends.
    EXPECT_EQ(pf->GetSetPointNumber(set, 1), pf->GetSetPointNumber(set, 4));
}

TEST_F(SetsTest, InsertBeforeARadiusPointIsRefused)
{
    const int set = ArcSet();
    // Entry 2 is R. A point put there would separate the centre from vertex A, which starts the
    // arc.
    EXPECT_FALSE(pf->InsertSetPoint(set, 2, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can not insert a new control point just before a radius point");
    EXPECT_EQ(boxes[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(Count(set), 4);
}

TEST_F(SetsTest, InsertCopiesThePointAtTheEntry)
{
    const int set = ArcSet();
    // The copy takes entry 4 and the former entry moves to 5. It has the same position but is a
    // point of its own, so either can be moved alone.
    ASSERT_TRUE(pf->InsertSetPoint(set, 4, 0));
    EXPECT_EQ(Count(set), 5);
    TMPointInfo copy{};
    ASSERT_EQ(pf->GetSetPoint(set, &copy, 4), 1);
    EXPECT_EQ(copy.x, 10.0);
    EXPECT_EQ(copy.y, 10.0);
    EXPECT_EQ(copy.setrec, set);
    EXPECT_NE(pf->GetSetPointNumber(set, 4), pf->GetSetPointNumber(set, 5));

    // With 1 the inserted copy becomes a radius point: its number is stored negative and its
    // record is named "RP".
    ASSERT_TRUE(pf->InsertSetPoint(set, 4, 1));
    EXPECT_LT(pf->GetSetPointNumber(set, 4), 0);
    TMPointInfo rp{};
    ASSERT_EQ(pf->GetSetPoint(set, &rp, 4), 1);
    EXPECT_EQ(rp.radiusPoint, 1);
    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(rp.record, &info));
    EXPECT_STREQ(info.name, "RP");

    const int two = MakeSet({{0, 0, 0, 0, 0, false}});
    EXPECT_FALSE(pf->InsertSetPoint(two, 1, 0)); // fewer than 2 entries
}

TEST_F(SetsTest, ArcSegmentLengthsAndBearings)
{
    TMSegment s{};
    s.x2 = 10;
    s.z2 = 2;
    s.radius = 10;
    // The chord is 10 and the radius 10: asin(10 / 20) is 30 degrees, so the arc is 20 * 0.5236 =
    // 10.472.
    const double arc = 20.0 * std::asin(0.5); // 2 r asin(d / 2r)
    double length = 0, bearing = 0;
    CTMProjectFile::GetSegmentLengthAndBearing(&s, &length, &bearing, 0, 1);
    EXPECT_DOUBLE_EQ(length, arc);
    EXPECT_DOUBLE_EQ(length, ArcLength(0, 0, 10, 0, 10));
    EXPECT_DOUBLE_EQ(bearing, 90.0); // the chord's
    CTMProjectFile::GetSegmentLengthAndBearing(&s, &length, &bearing, 1, 1);
    // The fourth argument adds the height: the arc is taken as the level side and the rise of 2 as
    // the other, sqrt(109.66 + 4) = 10.66.
    EXPECT_DOUBLE_EQ(length, std::sqrt(arc * arc + 4.0));
    EXPECT_DOUBLE_EQ(length, ArcLength3D(0, 0, 0, 10, 0, 2, 10));
    EXPECT_DOUBLE_EQ(CTMProjectFile::GetSegmentBearing(&s, 1), TangentBearing(0, 0, 10, 0, 10, true));
    // The tangent leaves the chord's bearing of 90 by half the turn. The absolute value leaves
    // open to which side.
    EXPECT_NEAR(std::fabs(CTMProjectFile::GetSegmentBearing(&s, 1) - 90.0), 30.0, 1e-9); // half the 60 degree turn

    // Without the use-radius flag: the chord values.
    CTMProjectFile::GetSegmentLengthAndBearing(&s, &length, &bearing, 0, 0);
    EXPECT_DOUBLE_EQ(length, 10.0);
    // Height without radius: chord 10 and rise 2 give sqrt(100 + 4).
    EXPECT_DOUBLE_EQ(CTMProjectFile::GetSegmentLength(&s, 1, 0), std::sqrt(104.0));
    EXPECT_DOUBLE_EQ(CTMProjectFile::GetSegmentBearing(&s, 0), 90.0);
}

} // namespace
