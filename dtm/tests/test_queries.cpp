// Record queries: counting and selecting by kind, layer and view, type
// texts, names, block inserts, text positions, copying, reversing, searching
// and the quick profile of the result lines.
#include "dtm_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using dtm_test::OpenProjectFixture;

// Helpers build records and return their record numbers. Each raw TM_ call runs inside a Guard,
// which names the project for it; the methods of pf are called outside that scope.
class QueriesTest : public OpenProjectFixture
{
  protected:
    QueriesTest() : OpenProjectFixture("queries.pro") {}
    // A SET through new points on the layer; negative numbers are radius
    // points, counted in the line attributes.
    int NewSet(const std::vector<std::pair<double, double>>& xy, int radiusEntry = 0, int layer = 0,
               const char* name = nullptr)
    {
        std::vector<int> entries;
        for (size_t k = 0; k < xy.size(); ++k) {
            int number = 0;
            AddPoint(*pf, xy[k].first, xy[k].second, 0, layer, &number);
            // radiusEntry counts from 1, so the default 0 matches no entry. With radiusEntry 2 and
            // three points the SET holds {n1, -n2, n3}.
            entries.push_back(static_cast<int>(k) + 1 == radiusEntry ? -number : number);
        }
        int set = 0;
        {
            CTMProjectFile::Guard guard(*pf);
            EXPECT_EQ(TM_NewSetRec(layer, 0, static_cast<int>(entries.size()), entries.data(), &set), 0);
        }
        TMLineAttr line{};
        line.kpscalefactor = 1.0;
        // The negative sign alone is not enough: segment counting relies on this number too, so it
        // has to agree with the negative entries.
        line.radiuspoints = radiusEntry ? 1 : 0;
        EXPECT_TRUE(pf->PutLineAttributes(set, &line));
        if (name) {
            EXPECT_TRUE(pf->SetRecordName(set, name));
        }
        return set;
    }
    int NewText(const std::string& text, double x, double y, int layer = 0)
    {
        CTMProjectFile::Guard guard(*pf);
        int before = 0;
        // The raw call hands back no record number. A new record goes to the end, so its number is
        // the old count plus one.
        TM_GetObjectCount(&before);
        EXPECT_EQ(TM_NewTextRec(x, y, 3, 0.5, 0.25, 0, 0, 1, layer, 4, 0, 0, 0, 0, 0, static_cast<int>(text.size()),
                                text.c_str()),
                  0);
        return before + 1;
    }
};

TEST_F(QueriesTest, TypeAndKindTexts)
{
    // The last two rows are numbers without a type text. They, negative ones included, come back
    // inside the fallback text.
    const struct {
        int type;
        const char* text;
    } types[] = {{1, "POINT"}, {3, "PLINE"}, {4, "TEXT"}, {5, "SET"}, {7, "TABLE"}, {8, "ATTRIBUTE"},
                 {10, "BLOCK"}, {6, "Undefined Type (6)"}, {-2, "Undefined Type (-2)"}};
    for (const auto& t : types)
        EXPECT_STREQ(CTMProjectFile::GetRecordTypeText(t.type), t.text) << t.type;
    EXPECT_STREQ(CTMProjectFile::GetObjectKindText(0), "Point");
    EXPECT_STREQ(CTMProjectFile::GetObjectKindText(1), "Line");
    EXPECT_STREQ(CTMProjectFile::GetObjectKindText(2), "Route");
    EXPECT_STREQ(CTMProjectFile::GetObjectKindText(3), "Undefined Type (3)");
}

TEST_F(QueriesTest, CountAndSelectByKindOnALayer)
{
    // Layer "0" already exists, so a new layer gets number 1 or higher.
    const int other = pf->NewLayer("OTHER");
    ASSERT_GE(other, 1);
    AddPoint(*pf, 1, 1, 0);
    NewText("A", 5, 5);
    NewText("B", 6, 6);
    NewText("C", 7, 7, other);
    NewSet({{0, 0}, {10, 0}});
    // Text C lies on OTHER, so only A and B count here.
    EXPECT_EQ(pf->CountObjectsOnLayer("0", 4), 2);
    EXPECT_EQ(pf->CountObjectsOnLayer("0", 0), 3); // the free point and the SET's two
    EXPECT_EQ(pf->CountObjectsOnLayer("0", 3), 1);
    EXPECT_EQ(pf->CountObjectsOnLayer("OTHER", 4), 1);
    int* records = nullptr;
    // Kind 4 is not known to the view selection: every type but 6.
    EXPECT_EQ(pf->SelectObjectsInView("0", 4, &records), 6);
    ASSERT_NE(records, nullptr);
    // Six records are on layer "0": the free point, texts A and B, the SET's two points and the
    // SET. Strictly rising numbers also rule out duplicates.
    for (int k = 1; k < 6; ++k)
        EXPECT_LT(records[k - 1], records[k]);
    // The caller owns the returned array and must free it with delete[].
    delete[] records;
    // Cleared first, so that the check below shows an empty selection hands out no array. OTHER
    // holds only a text, and kind 0 asks for points.
    records = nullptr;
    EXPECT_EQ(pf->SelectObjectsInView("OTHER", 0, &records), 0);
    EXPECT_EQ(records, nullptr);
}

TEST_F(QueriesTest, PointAndLineCountsSkipSetPointsAndInvisibleLayers)
{
    AddPoint(*pf, 1, 1, 0);
    const int set = NewSet({{0, 0}, {10, 0}, {20, 0}}, 2); // one segment: its middle entry is a radius point
    TMPointInfo p{};
    ASSERT_TRUE(pf->GetSetPoint(set, &p, 1));
    // NewSet leaves the points' set record unset. Writing entry 1 back through PutSetPoint fills
    // it in, which makes this one point recognisable as belonging to a SET.
    ASSERT_TRUE(pf->PutSetPoint(set, &p, 1)); // set record := the SET
    NewSet({{0, 5}, {10, 5}, {20, 5}}, 0, 0, "LONG");
    NewSet({{0, 9}, {10, 9}}, 0, 0, "SHORT");
    // There are 1 + 3 + 3 + 2 = 9 points. With 0 as second argument the one point that has a set
    // record is left out, giving 8; with 1 it is counted.
    EXPECT_EQ(pf->CountPoints(nullptr, 0, 0), 8);
    EXPECT_EQ(pf->CountPoints(nullptr, 1, 0), 9);
    EXPECT_EQ(pf->CountPoints("0", 0, 1), 8);
    // The first SET has 3 entries less 1 radius point, so 2 vertices and one segment. SHORT is the
    // other single segment; LONG has two and counts as the polyline.
    EXPECT_EQ(pf->CountSingleSegmentLines(nullptr, 0), 2);
    EXPECT_EQ(pf->CountPolylines("0", 0), 1);
    // From here on a last argument of 1 leaves out everything on layer 0, as it is no longer
    // visible.
    pf->SetLayerVisible(0, 0);
    EXPECT_EQ(pf->CountPoints("0", 0, 1), 0);
    EXPECT_EQ(pf->CountPolylines("0", 1), 0);
    // After the first SET come LONG's three points (+1 to +3), LONG (+4), SHORT's two points (+5,
    // +6) and SHORT (+7). LONG has two segments, so it is not found as a segment.
    EXPECT_EQ(pf->FindSegmentByName("SHORT", nullptr), set + 7);
    EXPECT_EQ(pf->FindSegmentByName("LONG", nullptr), -1);
    EXPECT_EQ(pf->FindSegmentByName("short", "0"), -1);
    // This counts entries, so the radius point is included. An unknown record gives -1, not 0.
    EXPECT_EQ(pf->GetPointCount(set), 3);
    EXPECT_EQ(pf->GetPointCount(9999), -1);
}

TEST_F(QueriesTest, CopyReverseDeleteAndNames)
{
    const int set = NewSet({{0, 0}, {10, 0}, {20, 5}}, 0, 0, "L1");
    EXPECT_STREQ(pf->GetRecordName(set), "L1");
    EXPECT_STREQ(pf->GetRecordName(9999), "");
    EXPECT_EQ(pf->CopyRecord(9999), -1);
    const int copy = pf->CopyRecord(set);
    ASSERT_GT(copy, set);
    int pline = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        // Coordinates lie flat as x, y pairs; the 3 passed below counts vertices, not numbers.
        const double xy[] = {0, 0, 10, 0, 20, 5};
        ASSERT_EQ(TM_NewPlineRec(0, 0, 3, xy, &pline), 0);
    }
    ASSERT_TRUE(pf->ReverseLine(pline));
    TMSegment first{};
    ASSERT_TRUE(pf->GetPlineSegment(pline, &first, 1));
    // The vertices now run (20,5), (10,0), (0,0), so segment 1 starts at the former end.
    EXPECT_EQ(first.x1, 20.0);
    EXPECT_EQ(first.y1, 5.0);
    EXPECT_EQ(first.x2, 10.0);

    // With a single entry there is nothing to swap, yet reversing succeeds and leaves the point
    // where it was.
    const int single = NewSet({{3, 4}});
    ASSERT_TRUE(pf->ReverseLine(single));
    TMPointInfo only{};
    ASSERT_GT(pf->GetSetPoint(single, &only, 1), 0);
    EXPECT_EQ(only.x, 3.0);
    ASSERT_TRUE(pf->DeleteRecord(copy));
    TMRecordInfo info{};
    EXPECT_FALSE(pf->GetRecordInfo(copy, &info));
}

TEST_F(QueriesTest, TextPositionOfALongText)
{
    // Far longer than the part of a text that a record description holds; the position must be
    // read correctly all the same.
    const int rec = NewText(std::string(5000, 'x'), 12.5, -3.25);
    TMPointInfo at{};
    ASSERT_TRUE(pf->GetTextPosition(rec, &at));
    EXPECT_EQ(at.record, rec);
    EXPECT_EQ(at.x, 12.5);
    EXPECT_EQ(at.y, -3.25);
    EXPECT_EQ(at.z, 3.0);
    const int point = AddPoint(*pf, 1, 2, 3);
    EXPECT_FALSE(pf->GetTextPosition(point, &at));
}

TEST_F(QueriesTest, BlockInsertsAreReadAndWrittenWithTheirNameCut)
{
    int rec = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        const int values[5] = {};
        const double d[6] = {1, 1, 1, 0, 0, 0};
        ASSERT_EQ(TM_NewBlockInsert(0, "WELL", 0, 2, values, 1, 2, 3, d, &rec), 0);
    }
    TMRecordInfo info{};
    TMPointInfo at{};
    ASSERT_TRUE(pf->GetBlockInfo(rec, &info, &at));
    EXPECT_STREQ(info.name, "WELL");
    EXPECT_STREQ(pf->GetBlockName(&info), "WELL");
    EXPECT_EQ(at.x, 1.0);
    EXPECT_EQ(at.z, 3.0);
    const std::string longName(70, 'B');
    // The name field takes all 70 characters; the cut to 59 happens when the insert is written.
    std::strcpy(info.name, longName.c_str());
    at.x = 40;
    // With 0 the insert named by the description is overwritten in place. With 1, further down, a
    // new record is added behind it, and the position may then be null.
    ASSERT_TRUE(pf->PutBlockInsert(&info, 0, &at));
    TMRecordInfo back{};
    ASSERT_TRUE(pf->GetBlockInfo(rec, &back, &at));
    EXPECT_EQ(std::string(back.name), longName.substr(0, 59));
    EXPECT_EQ(at.x, 40.0);
    ASSERT_TRUE(pf->PutBlockInsert(&back, 1, nullptr));
    TMRecordInfo added{};
    EXPECT_TRUE(pf->GetBlockInfo(rec + 1, &added, nullptr));
    const int point = AddPoint(*pf, 0, 0, 0);
    EXPECT_FALSE(pf->GetBlockInfo(point, &added, nullptr));
    TMRecordInfo pointInfo{};
    ASSERT_TRUE(pf->GetRecordInfo(point, &pointInfo));
    // A record that is no block insert gives an empty string, not a null pointer.
    EXPECT_STREQ(pf->GetBlockName(&pointInfo), "");
}

TEST_F(QueriesTest, SearchWithTheZeroViewPortFindsOnlyTheExactPosition)
{
    AddPoint(*pf, 10, 20, 0);
    int found = 0;
    EXPECT_EQ(pf->SearchObject(10, 20, &found, 0), 1);
    EXPECT_GT(found, 0);
    // Half a unit off is already a miss, as no view size gives the search a tolerance.
    EXPECT_EQ(pf->SearchObject(10.5, 20, &found, 0), 0);
}

TEST_F(QueriesTest, QuickProfileTakesTheResultLines)
{
    // Four corners of a square whose height is x / 10, a plane that rises from 0 to 10 along x and
    // is level along y.
    for (double x : {0.0, 100.0})
        for (double y : {0.0, 100.0})
            AddPoint(*pf, x, y, x / 10.0);
    TMProfile profile{};
    profile.x1 = 10;
    profile.y1 = 50;
    profile.x2 = 90;
    profile.y2 = 50;
    // One entry put in beforehand shows whether the call touches the list: without a DTM it must
    // still be there alone.
    profile.points.Add(sProfileAttr{5, 1, 0, 0});
    // Without a DTM no line is taken.
    ASSERT_TRUE(pf->QuickProfile(&profile));
    EXPECT_EQ(profile.points.GetSize(), 1);
    {
        CTMProjectFile::Guard guard(*pf);
        int handle = -1;
        ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    }
    ASSERT_TRUE(pf->QuickProfile(&profile));
    ASSERT_GE(profile.points.GetSize(), 2);
    // The profile starts at x = 10, where the plane's height is 10 / 10 = 1.
    EXPECT_NEAR(profile.points[0].value2, 1.0, 1e-9);
    EXPECT_EQ(pf->CountObjectsOnLayer("0", 1), 0); // the line is gone
}

} // namespace
