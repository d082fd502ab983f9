// Record validation on fixtures made with the engine, and PLINE conversion.
#include "dtm_test_support.h"

#include <vector>

namespace
{

using dtm_test::OpenProjectFixture;

class ValidateTest : public OpenProjectFixture
{
  protected:
    ValidateTest() : OpenProjectFixture("validate.pro") {}
    // A SET through new points (records out); entries may repeat a point.
    int Set(const std::vector<std::pair<double, double>>& xy, std::vector<int>* records = nullptr, int layer = 0,
            bool close = false)
    {
        // The engine builds a SET from point numbers, while the tests look points up by record
        // number, so both are collected. Closing repeats the first number instead of adding a
        // point, which makes the first and last entries share one point.
        std::vector<int> numbers;
        for (const auto& [x, y] : xy) {
            int n = 0;
            const int rec = AddPoint(*pf, x, y, 1.0, layer, &n);
            numbers.push_back(n);
            if (records)
                records->push_back(rec);
        }
        if (close)
            numbers.push_back(numbers.front());
        int set = 0;
        // Direct TM_ calls in these tests are made while a Guard on the project is held. Where a
        // test makes them itself before validating, the Guard sits in a block of its own and is
        // gone when ValidateRecords runs.
        CTMProjectFile::Guard guard(*pf);
        EXPECT_EQ(TM_NewSetRec(layer, 0, static_cast<int>(numbers.size()), numbers.data(), &set), 0);
        TMLineAttr line{};
        // The attributes start zeroed, which would leave a KP scale of 0, so the neutral factor 1
        // is set explicitly.
        line.kpscalefactor = 1.0;
        EXPECT_TRUE(pf->PutLineAttributes(set, &line));
        return set;
    }
    bool Alive(int record)
    {
        TMRecordInfo info{};
        return pf->GetRecordInfo(record, &info);
    }
    // Gives the SET that a point says it belongs to; 0 stands for a free point.
    int SetRecordOf(int record)
    {
        TMPointInfo p{};
        EXPECT_TRUE(pf->GetPointAttributes(record, &p));
        return p.setrec;
    }
    // Returns the point number at a position counted from 1. Two positions with equal numbers
    // share one point, which equal coordinates alone would not prove.
    int Entry(int set, int i)
    {
        CTMProjectFile::Guard guard(*pf);
        int n = 0;
        EXPECT_EQ(TM_GetSetPoint(set, i, &n), 0);
        return n;
    }
};

// Deleting the third of four points leaves the SET with an entry that leads nowhere, reported as
// Cp 3/4. The SET is removed and the other three points become free. The second run must show no
// further box and must not take those points for orphans.
TEST_F(ValidateTest, ACorruptedSetGoesAndItsPointsStayFree)
{
    std::vector<int> recs;
    const int set = Set({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, &recs);
    {
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_DeleteRecs(recs[2]), 0);
    }
    pf->ValidateRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Corrupted SET record (" + std::to_string(set) +
                                 ") on layer 0 detected\nCan not find POINT (Cp 3/4)\nSET will be removed");
    EXPECT_FALSE(Alive(set));
    for (int k : {0, 1, 3}) {
        ASSERT_TRUE(Alive(recs[k])) << k;
        EXPECT_EQ(SetRecordOf(recs[k]), 0);
    }
    pf->ValidateRecords();
    EXPECT_EQ(boxes.size(), 1u);
    for (int k : {0, 1, 3})
        EXPECT_TRUE(Alive(recs[k])) << k;
}

// The orphan names SET 9999, which does not exist, and is deleted; a point that names no SET
// stays. The low point gets elevation 0, but its KP and both attributes have to come through that
// change untouched.
TEST_F(ValidateTest, OrphansGoAndMissingElevationsBecomeZero)
{
    const int orphan = AddPoint(*pf, 1, 1, 1);
    const int free = AddPoint(*pf, 2, 2, 2);
    const int low = AddPoint(*pf, 3, 3, TM_MISSING_ELEVATION);
    ASSERT_TRUE(pf->PutPointAttributes(orphan, 0.0, 0.0, 0.0, 9999, 0.0, 0.0));
    ASSERT_TRUE(pf->PutPointAttributes(low, 1.5, 0.0, 0.0, 0, 7.0, 8.0));
    std::vector<int> recs;
    const int set = Set({{0, 0}, {10, 0}}, &recs);
    pf->ValidateRecords();
    EXPECT_FALSE(Alive(orphan));
    EXPECT_TRUE(Alive(free));
    EXPECT_EQ(SetRecordOf(recs[0]), set); // pass 1 writes the set record
    TMPointInfo p{};
    ASSERT_TRUE(pf->GetPointXyz(low, &p));
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(p.kp, 1.5);
    EXPECT_EQ(p.attr1, 7.0);
    EXPECT_EQ(p.attr2, 8.0);
}

TEST_F(ValidateTest, WithoutAttributeDefinitionsNothingIsTouched)
{
    // Closes the fixture's project before the next one is opened. An assignment alone would open
    // the second while the first still existed.
    pf.reset();
    pf = Open(Path("plain.pro"), 0);
    const int low = AddPoint(*pf, 3, 3, TM_MISSING_ELEVATION);
    pf->ValidateRecords();
    CTMProjectFile::Guard guard(*pf);
    double x = 0, y = 0, z = 0;
    int n = 0;
    // The elevation is read straight from the engine, which wants a point number, so the record
    // number is converted first.
    ASSERT_EQ(TM_PtRec2PtNum(low, &n), 0);
    ASSERT_EQ(TM_GetPtXyz(n, &x, &y, &z), 0);
    EXPECT_EQ(z, TM_MISSING_ELEVATION);
}

// Two closed triangles differ only in their layer. On the linked layer the closing entry may go on
// sharing the first point; on the other it is replaced by a new point at the same position that
// belongs to the SET. The count stays 4, since an entry is exchanged and none is added.
TEST_F(ValidateTest, ClosedSetsOnALinkedLayerStayAndOthersGetTheirOwnLastPoint)
{
    const int terrain = pf->NewLayer("TERRAIN");
    const int linked = Set({{0, 0}, {100, 0}, {0, 100}}, nullptr, terrain, true);
    int handle = -1;
    {
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_DtmLink(terrain, &handle), 0);
    }
    const int other = pf->NewLayer("OTHER");
    std::vector<int> recs;
    const int set = Set({{0, 0}, {50, 0}, {0, 50}}, &recs, other, true);
    // Noted before validation, to show afterwards that the first entry kept its point and the last
    // one was given another.
    const int shared = Entry(set, 1);
    pf->ValidateRecords();
    EXPECT_EQ(Entry(linked, 1), Entry(linked, 4));
    EXPECT_TRUE(pf->IsDtmLayerLinked(terrain));

    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(set, &info));
    EXPECT_EQ(info.count, 4);
    EXPECT_EQ(Entry(set, 1), shared);
    EXPECT_NE(Entry(set, 4), shared);
    TMPointInfo first{}, last{};
    ASSERT_GT(pf->GetSetPoint(set, &first, 1), 0);
    ASSERT_GT(pf->GetSetPoint(set, &last, 4), 0);
    EXPECT_EQ(last.x, first.x);
    EXPECT_EQ(last.y, first.y);
    EXPECT_EQ(last.setrec, set);
    // A second run finds nothing to separate.
    pf->ValidateRecords();
    ASSERT_TRUE(pf->GetRecordInfo(set, &info));
    EXPECT_EQ(info.count, 4);
}

// The begin station is in metres and the KP in km: the second point lies 100 along the line, so
// (2000 + 100) / 1000 = 2.1.
TEST_F(ValidateTest, KpFromTheBeginStation)
{
    const int set = Set({{0, 0}, {100, 0}});
    {
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_TestSetBegStation(set, 2000.0), 0);
    }
    pf->ValidateRecords();
    TMPointInfo p{};
    ASSERT_GT(pf->GetSetPoint(set, &p, 2), 0);
    EXPECT_NEAR(p.kp, 2.1, 1e-12);
}

TEST_F(ValidateTest, ConvertAPlineOnALockedLayer)
{
    const int layer = pf->NewLayer("LOCKED");
    int pline = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        const double xy[] = {0, 0, 10, 0, 10, 10};
        ASSERT_EQ(TM_NewPlineRec(layer, 0, 3, xy, &pline), 0);
    }
    ASSERT_TRUE(pf->SetRecordName(pline, "ROUTE"));
    // Locked only after the PLINE has been made and named, so that the conversion alone has to
    // cope with the lock. The SET goes to a layer of its own, and the source layer must still be
    // locked afterwards.
    pf->SetLayerLocked(layer, 1);
    int made = -1;
    ASSERT_TRUE(pf->ConvertPlineToSet(pline, 0, 1, &made));
    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(made, &info));
    EXPECT_EQ(info.type, TM_SET);
    EXPECT_EQ(info.count, 3);
    EXPECT_STREQ(info.name, "ROUTE");
    EXPECT_EQ(info.layer, pf->FindLayer("CONVERTED PLINES"));
    EXPECT_TRUE(pf->IsLayerLocked(layer));
}

} // namespace
