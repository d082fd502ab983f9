// Elevations as the engine hands them out (its missing value, a NaN) and the
// hull edges of a layer's DTM.
#include "dtm_test_support.h"

#include "platform/ui/ListBox.h"

#include <cmath>
#include <limits>

namespace dtm_values
{

using dtm_test::OpenProjectFixture;

class DtmValuesTest : public OpenProjectFixture
{
  protected:
    DtmValuesTest() : OpenProjectFixture("values.pro") {}
    void SetUp() override
    {
        OpenProjectFixture::SetUp();
        for (double x : {0.0, 100.0})
            for (double y : {0.0, 100.0})
                AddPoint(*pf, x, y, x / 10.0, 0);
        ASSERT_TRUE(pf->LinkDtm(0, &handle));
    }
    void TearDown() override
    {
        Replace(0, 0.0);
        OpenProjectFixture::TearDown();
    }
    void Replace(int n, double z)
    {
        CTMProjectFile::Guard guard(*pf);
        TM_TestReplaceElevations(n, z);
    }
    int handle = -1;
};

TEST_F(DtmValuesTest, TheMissingElevationFoundReadsZeroAndANanStaysNan)
{
    double z = -1.0;
    int p1 = 0, p2 = 0, p3 = 0;
    Replace(1, TM_MISSING_ELEVATION);
    EXPECT_TRUE(pf->GetDtmElevation(handle, 30, 40, &z, &p1, &p2, &p3));
    EXPECT_EQ(z, 0.0);
    EXPECT_GT(p1, 0);

    Replace(1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(pf->GetDtmElevation(handle, 30, 40, &z));
    EXPECT_TRUE(std::isnan(z));

    // Only the exact value is the missing one.
    Replace(1, -9.99e29 * (1 + 1e-15));
    EXPECT_TRUE(pf->GetDtmElevation(handle, 30, 40, &z));
    EXPECT_NE(z, 0.0);

    // The same for the elevation read with the corners' SETs.
    Replace(1, TM_MISSING_ELEVATION);
    z = -1.0;
    EXPECT_TRUE(pf->GetDtmElevationAndSets(30, 40, &z, 0, nullptr));
    EXPECT_EQ(z, 0.0);
    Replace(1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(pf->GetDtmElevationAndSets(30, 40, &z, 0, nullptr));
    EXPECT_TRUE(std::isnan(z));
}

TEST_F(DtmValuesTest, DtmEdgeCountsTheHullAndFailsWithoutADtm)
{
    int edges = -1;
    ASSERT_TRUE(pf->GetDtmEdge(0, 0, &edges));
    EXPECT_EQ(edges, 4);
    EXPECT_EQ(pf->GetStatus(), 0);
    EXPECT_TRUE(pf->GetDtmEdge(0, 1, nullptr));

    const int empty = pf->NewLayer("EMPTY");
    edges = -1;
    EXPECT_FALSE(pf->GetDtmEdge(empty, 0, &edges));
    EXPECT_NE(pf->GetStatus(), 0);
    EXPECT_EQ(edges, 0);
}

TEST_F(DtmValuesTest, HasValidDtmAsksTheEngineOnlyForALayerInNeitherMap)
{
    const int other = pf->NewLayer("OTHER");
    for (double x : {0.0, 50.0})
        for (double y : {0.0, 50.0})
            AddPoint(*pf, x, y, 1.0, other);
    {
        // Any further check of the engine would fail.
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_TestFailNext("TM_CheckDtm", 1, TM_OUT_OF_RANGE), 0);
    }
    // Layer 0 is in the DTM map since LinkDtm: no engine call.
    EXPECT_EQ(pf->HasValidDtm(0), 1);
    // OTHER is in neither map: the engine is asked (and fails), OTHER enters
    // the non-DTM map.
    EXPECT_EQ(pf->HasValidDtm(other), 0);
    {
        // Linked behind the object's back: the map still answers.
        CTMProjectFile::Guard guard(*pf);
        int h = -1;
        ASSERT_EQ(TM_DtmLink(other, &h), 0);
    }
    EXPECT_EQ(pf->HasValidDtm(other), 0);
    pf->ResetLayers(0);
    EXPECT_EQ(pf->HasValidDtm(other), 1);
    EXPECT_TRUE(pf->IsDtmLayerLinked(other));
}

TEST_F(DtmValuesTest, TheLayerListMarksTheLayersWhoseDtmIsValid)
{
    const int stale = pf->NewLayer("STALE");
    const int bare = pf->NewLayer("BARE");
    int n = 0;
    for (double x : {0.0, 50.0})
        for (double y : {0.0, 50.0})
            AddPoint(*pf, x, y, 1.0, stale, &n);
    int h = -1;
    ASSERT_TRUE(pf->LinkDtm(stale, &h));
    {
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_PutPtXyz(n, 50, 50, 7.0), 0); // the DTM no longer matches
    }
    CListBox list;
    ASSERT_EQ(pf->FillLayerListBox(&list, 0), 3);
    const char* want[] = {"0 (linked)", "STALE", "BARE"};
    for (int k = 0; k < 3; ++k) {
        CString text;
        list.GetText(k, text);
        EXPECT_STREQ(text, want[k]) << k;
    }
    EXPECT_EQ(list.GetItemData(2), static_cast<DWORD_PTR>(bare));
}

} // namespace dtm_values
