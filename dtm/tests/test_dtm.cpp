// Terrain models of layers: linking, checking, the DTM maps, elevations,
// settings, contour lines and line areas.
#include "dtm_test_support.h"

#include <cmath>
#include <set>
#include <vector>

namespace
{

using dtm_test::OpenProjectFixture;

// Most tests here use one tilted plane as terrain. Since z depends on x alone, the expected height
// is x / 10 plus the offset wherever the triangle edges fall. Direct engine calls, those starting
// with TM_, are made while a Guard on the project is held, usually in a small block so that it is
// released before the next call through pf.
class DtmTest : public OpenProjectFixture
{
  protected:
    DtmTest() : OpenProjectFixture("dtm.pro") {}
    // Four corners of a 100 m square, z = x / 10 + offset; point numbers out.
    std::vector<int> Square(int layer, double offset = 0.0)
    {
        // The numbers come out in the order (0,0), (0,100), (100,0), (100,100), with y running
        // fastest. That is not the order of a walk round the square, so a SET built from them
        // crosses the middle.
        std::vector<int> numbers;
        for (double x : {0.0, 100.0})
            for (double y : {0.0, 100.0}) {
                int n = 0;
                const double z = x / 10.0 + offset;
                AddPoint(*pf, x, y, z, layer, &n);
                numbers.push_back(n);
            }
        return numbers;
    }
    // Counts by way of the engine's selection, so the call replaces whatever selection was there
    // before. It takes its own Guard and drops it on return.
    int Contours(int layer)
    {
        CTMProjectFile::Guard guard(*pf);
        TM_SelectByLayer(pf->GetLayerName(layer), 8, 0, 3, 0);
        int n = 0;
        TM_SelectFlagCount(0, 0, &n);
        return n;
    }
};

TEST_F(DtmTest, LinkCheckAndElevations)
{
    // Starts at 5 so that the -1 below is shown to be written by the failing check.
    int handle = 5;
    EXPECT_FALSE(pf->CheckDtm(0, &handle));
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(pf->IsDtmLayerLinked(0));
    Square(0);
    ASSERT_TRUE(pf->LinkDtm(0, &handle));
    EXPECT_TRUE(pf->IsDtmLayerLinked(0));
    int checked = -1;
    EXPECT_TRUE(pf->CheckDtm(0, &checked));
    EXPECT_EQ(checked, handle);
    double z = -1;
    int p1 = 0, p2 = 0, p3 = 0;
    ASSERT_TRUE(pf->GetDtmElevation(handle, 30, 40, &z, &p1, &p2, &p3));
    // The plane gives 30 / 10 = 3 at x = 30; the 40 in y has no influence.
    EXPECT_NEAR(z, 3.0, 1e-12);
    EXPECT_GT(p1, 0);
    EXPECT_GT(p3, 0);
    // Outside: the engine's missing value reads 0.
    z = -1;
    EXPECT_FALSE(pf->GetDtmElevation(handle, 300, 40, &z));
    EXPECT_EQ(z, 0.0);
}

TEST_F(DtmTest, HasValidDtmAnswersFromItsMaps)
{
    EXPECT_EQ(pf->HasValidDtm(0), 0);
    Square(0);
    // Known to carry none: the engine is not asked again.
    EXPECT_EQ(pf->HasValidDtm(0), 0);
    int handle = -1;
    ASSERT_TRUE(pf->LinkDtm(0, &handle));
    EXPECT_EQ(pf->HasValidDtm(0), 1);
    // Makes HasValidDtm ask the engine again. Without this reset the answer 1 remembered from the
    // link would hide the change made below.
    pf->ResetLayers(0);
    {
        CTMProjectFile::Guard guard(*pf);
        // Lifts the corner at (0, 0) from 0 to 5 directly in the engine, so the project's maps are
        // not told of it.
        ASSERT_EQ(TM_PutPtXyz(1, 0, 0, 5.0), 0); // the DTM no longer matches
    }
    EXPECT_EQ(pf->HasValidDtm(0), 0);
    // Links the layer anew over the changed corner. The reset after it makes the next answer come
    // from the engine and not from what this call remembered.
    ASSERT_EQ(pf->EnsureDtmLinked(0), 1);
    pf->ResetLayers(0);
    EXPECT_EQ(pf->HasValidDtm(0), 1);
    EXPECT_EQ(pf->EnsureDtmLinked(-1), 1);
}

TEST_F(DtmTest, EnsureLinkedShowsWhyItCouldNot)
{
    const int empty = pf->NewLayer("EMPTY");
    EXPECT_EQ(pf->EnsureDtmLinked(empty), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not link DTM layer EMPTY");
    EXPECT_FALSE(pf->IsDtmLayerLinked(empty));
}

TEST_F(DtmTest, ElevationAndSetsOfTheCorners)
{
    const std::vector<int> numbers = Square(0);
    double z = 0;
    // The -7 marks entries not written: a query that finds no SETs has to leave the first one as
    // it was.
    int sets[3] = {-7, -7, -7};
    // A null array asks for the height alone, which succeeds even where the corners have no SET.
    // No LinkDtm comes before this query.
    EXPECT_TRUE(pf->GetDtmElevationAndSets(30, 40, &z, 0, nullptr));
    EXPECT_NEAR(z, 3.0, 1e-12);
    // Free corners belong to no SET.
    EXPECT_FALSE(pf->GetDtmElevationAndSets(30, 40, &z, 0, sets));
    EXPECT_EQ(sets[0], -7);
    int set = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_NewSetRec(0, 0, 4, numbers.data(), &set), 0);
    }
    // Entries of a SET count from 1. Each corner is read through the SET and written back
    // unchanged before the query is repeated.
    for (int i = 1; i <= 4; ++i) {
        TMPointInfo p{};
        ASSERT_GT(pf->GetSetPoint(set, &p, i), 0);
        ASSERT_TRUE(pf->PutSetPoint(set, &p, i));
    }
    ASSERT_TRUE(pf->GetDtmElevationAndSets(30, 40, &z, 0, sets));
    EXPECT_EQ(sets[0], set);
    EXPECT_EQ(sets[1], set);
    EXPECT_EQ(sets[2], set);
    EXPECT_FALSE(pf->GetDtmElevationAndSets(300, 40, &z, 0, sets));
}

TEST_F(DtmTest, LinkAndContourSettings)
{
    {
        CTMProjectFile::Guard guard(*pf);
        double d[3] = {};
        int i[10] = {};
        char s[4][256] = {};
        ASSERT_EQ(TM_GetLinkSettings(d, i, s), 0);
        // Values 0 and 8 follow the last argument of SetLinkSettings: 1 keeps them at 3 and 4, 0
        // clears both. Value 1 is set to 9 to show that unrelated settings survive either call.
        i[0] = 3;
        i[8] = 4;
        i[1] = 9;
        ASSERT_EQ(TM_SetLinkSettings(d, i, s), 0);
        ASSERT_EQ(CTMProjectFile::SetLinkSettings(0.5, 250.0, 1), 0);
        ASSERT_EQ(TM_GetLinkSettings(d, i, s), 0);
        EXPECT_EQ(i[0], 3);
        EXPECT_EQ(i[8], 4);
        ASSERT_EQ(CTMProjectFile::SetLinkSettings(0.25, 125.0, 0), 0);
        ASSERT_EQ(TM_GetLinkSettings(d, i, s), 0);
        EXPECT_EQ(i[0], 0);
        EXPECT_EQ(i[8], 0);
        EXPECT_EQ(i[1], 9);
        double angle = 0, distance = 0;
        ASSERT_EQ(CTMProjectFile::GetLinkSettings(&angle, &distance), 0);
        EXPECT_EQ(angle, 0.25);
        EXPECT_EQ(distance, 125.0);
        ASSERT_EQ(CTMProjectFile::SetContourSettings(2.0, 0.5), 0);
        double first = 0, second = 0;
        ASSERT_EQ(CTMProjectFile::GetContourSettings(&first, &second), 0);
        EXPECT_EQ(first, 2.0);
        EXPECT_EQ(second, 0.5);
    }
}

TEST_F(DtmTest, ContoursOntoLayerZeroNamedCont)
{
    ASSERT_TRUE(pf->RenameLayer(0, "CONT"));
    const int terrain = pf->NewLayer("TERRAIN");
    Square(terrain);
    AddPoint(*pf, 500, 500, 0, 0); // emptied with layer 0
    ASSERT_TRUE(pf->GenerateContours(terrain, 0.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(pf->GetLayerName(0), CString("CONT"));
    EXPECT_EQ(pf->GetCurrentLayer(), 0);
    EXPECT_EQ(pf->CountObjectsOnLayer("CONT", 0), 0);
    EXPECT_GT(Contours(0), 0);
}

TEST_F(DtmTest, ContoursOfTheDtmLayerWhenContLiesBeforeIt)
{
    const int cont = pf->NewLayer("CONT");
    const int terrain = pf->NewLayer("TERRAIN");
    const int other = pf->NewLayer("OTHER");
    // CONT must have the lower number, so that replacing it can shift the layers after it.
    // TERRAIN's old number could then mean OTHER, which the heights 1000 to 1010 would reveal.
    ASSERT_LT(cont, terrain);
    Square(terrain);
    Square(other, 1000.0); // the next layer: its contours would lie at 1000..1010
    int handle = -1;
    ASSERT_TRUE(pf->LinkDtm(other, &handle));
    ASSERT_TRUE(pf->GenerateContours(terrain, 0.0, 0.0, 0.0, 1.0));
    // Looked up by name, because the number from before the contouring may no longer be that of
    // CONT.
    const int newCont = pf->FindLayer("CONT");
    EXPECT_EQ(pf->GetCurrentLayer(), newCont);
    ASSERT_GT(Contours(newCont), 0);
    // Every contour carries a level of the terrain layer's heights (0..10).
    CTMProjectFile::Guard guard(*pf);
    TM_SelectByLayer("CONT", 8, 0, 3, 0);
    int rec = 0, levels = 0;
    // Each search starts one past the record last found, so the loop moves forward and ends when
    // the engine finds no further record.
    for (int start = 1; TM_Search4SelectRec(0, 0, start, 1, &rec) == 0; start = rec + 1) {
        int iv = 0;
        double station = 0, level = 0;
        ASSERT_EQ(TM_PlineGetHeader(rec, &iv, &station, &level), 0);
        EXPECT_LE(level, 10.0);
        ++levels;
    }
    // Without a contour the loop would check nothing and still pass.
    EXPECT_GT(levels, 0);
    // The maps named the old numbers.
    EXPECT_FALSE(pf->IsDtmLayerLinked(other));
}

TEST_F(DtmTest, ContoursAtTheBaseAndIntervalGivenInThatOrder)
{
    const int terrain = pf->NewLayer("TERRAIN");
    Square(terrain); // heights 0..10
    struct Case {
        double base, interval;
        std::set<double> levels;
    };
    // The levels are base + k * interval within 0..10. From -7 by 3 come -7, -4, -1, 2, 5, 8, of
    // which 2, 5 and 8 lie on the terrain. Swapping the two arguments would show: base 4 with
    // interval 1 gives 2, which the second case does not allow.
    const Case cases[] = {
        {0.0, 5.0, {0.0, 5.0, 10.0}},
        {1.0, 4.0, {1.0, 5.0, 9.0}},
        {0.5, 2.0, {0.5, 2.5, 4.5, 6.5, 8.5}},
        {-7.0, 3.0, {2.0, 5.0, 8.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        ASSERT_TRUE(pf->GenerateContours(terrain, 0.0, 0.0, c.base, c.interval));
        std::set<double> levels;
        // Lives for one pass of the loop, so it is released before the next GenerateContours.
        CTMProjectFile::Guard guard(*pf);
        TM_SelectByLayer("CONT", 8, 0, 3, 0);
        int rec = 0;
        for (int start = 1; TM_Search4SelectRec(0, 0, start, 1, &rec) == 0; start = rec + 1) {
            int iv = 0;
            double station = 0, level = 0;
            ASSERT_EQ(TM_PlineGetHeader(rec, &iv, &station, &level), 0);
            levels.insert(level);
        }
        // Also catches contours left over from the case before: 0 and 10 of the first are not
        // among the levels of the second.
        for (double level : levels)
            EXPECT_TRUE(c.levels.count(level)) << level;
        // The subtraction is unsigned, so a new case needs at least two levels, and three before
        // it demands any contour at all.
        EXPECT_GE(levels.size(), c.levels.size() - 2); // the extremes touch a corner only
        double base = -1, interval = -1;
        ASSERT_EQ(CTMProjectFile::GetContourSettings(&base, &interval), 0);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(interval, c.interval);
    }
    // No interval: refused.
    EXPECT_FALSE(pf->GenerateContours(terrain, 0.0, 0.0, 5.0, 0.0));
    EXPECT_EQ(pf->GetStatus(), TM_OUT_OF_RANGE);
}

TEST_F(DtmTest, AreaOfAClosedSetWithAnArcAndAFailedComputation)
{
    // A half disc of radius 10 over the chord (0,0)-(20,0): the arc's
    // radius point at the centre (10, 0).
    int n[3] = {};
    AddPoint(*pf, 0, 0, 0, 0, &n[0]);
    AddPoint(*pf, 10, 0, 0, 0, &n[1]);
    AddPoint(*pf, 20, 0, 0, 0, &n[2]);
    // The minus sign marks the radius point, and repeating the first number closes the figure
    // along the chord.
    const int entries[] = {n[0], -n[1], n[2], n[0]};
    int set = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_NewSetRec(0, 0, 4, entries, &set), 0);
    }
    TMLineAttr line{};
    line.kpscalefactor = 1.0;
    line.radiuspoints = 1;
    ASSERT_TRUE(pf->PutLineAttributes(set, &line));
    double area = 0, perimeter = 0;
    ASSERT_TRUE(pf->GetPolysegArea(set, &area, &perimeter));
    // Half of pi * 10 * 10 is about 157.08; the perimeter is the arc, pi * 10, plus the chord of
    // 20, about 51.42.
    EXPECT_NEAR(area, M_PI * 50.0, 1e-6);
    EXPECT_NEAR(perimeter, M_PI * 10.0 + 20.0, 1e-6);
    {
        CTMProjectFile::Guard guard(*pf);
        // Makes the engine's area call fail for the same SET that was just computed, so the
        // failure cannot come from its geometry.
        ASSERT_EQ(TM_TestFailNext("TM_AreaOfPolyseg", 1, TM_OUT_OF_RANGE), 0);
    }
    EXPECT_FALSE(pf->GetPolysegArea(set, &area, &perimeter));
    EXPECT_NE(pf->GetStatus(), 0);
    EXPECT_FALSE(pf->GetPolysegArea(9999, &area, &perimeter));
}

} // namespace
