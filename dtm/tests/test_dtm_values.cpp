// Elevations as the engine hands them out (its missing value, a NaN) and the
// hull edges of a layer's DTM.
#include "dtm_test_support.h"

#include <cmath>
#include <limits>

namespace dtm_values
{

using dtm_test::ProjectFixture;

class DtmValuesTest : public ProjectFixture
{
  protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        pf = Open(Path("values.pro"));
        for (double x : {0.0, 100.0})
            for (double y : {0.0, 100.0})
                AddPoint(*pf, x, y, x / 10.0, 0);
        ASSERT_TRUE(pf->LinkDtm(0, &handle));
    }
    void TearDown() override
    {
        Replace(0, 0.0);
        pf.reset();
        ProjectFixture::TearDown();
    }
    void Replace(int n, double z)
    {
        CTMProjectFile::Guard guard(*pf);
        TM_TestReplaceElevations(n, z);
    }
    std::unique_ptr<CTMProjectFile> pf;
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

} // namespace dtm_values
