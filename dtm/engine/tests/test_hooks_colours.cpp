// New records take their layer's first colour; the test hooks that replace
// elevations and watch point arrays.
#include "engine_test_support.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using engine_test::engine_fixture;
using engine_test::new_point;

// Checks which colour new records get and how the two test hooks behave, one replacing looked-up
// elevations and the other reporting point array calls. The tests make records on a layer, or link
// a small square as a DTM, and read the effect back through the ordinary engine calls. Teardown
// switches both hooks off before the base class destroys the context, so a test that stops at a
// failed ASSERT leaves no hook set.
class hooks_colours_test : public engine_fixture {
protected:
    void TearDown() override
    {
        TM_TestReplaceElevations(0, 0.0);
        TM_TestSetPointArrayHook(nullptr);
        engine_fixture::TearDown();
    }
    static int colour_of(int rec)
    {
        int colour = -1;
        EXPECT_EQ(TM_GetRecInfo(rec, nullptr, nullptr, &colour, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  TM_OK);
        return colour;
    }
    // Takes the record count as the newest record's number, for calls here that do not hand the
    // number back. It has to be asked right after the record is made.
    static int last_record()
    {
        int n = 0;
        TM_GetObjectCount(&n);
        return n;
    }
    // A square of four terrain points on layer 0, z = x / 10; its DTM linked.
    static int linked_square()
    {
        // All four corners lie in one plane, so the height inside is x / 10 whichever diagonal the
        // triangles use.
        for (double x : {0.0, 100.0})
            for (double y : {0.0, 100.0}) new_point(x, y, x / 10.0);
        int handle = -1;
        EXPECT_EQ(TM_DtmLink(0, &handle), TM_OK);
        return handle;
    }
};

TEST_F(hooks_colours_test, new_records_take_the_layers_first_colour_when_made)
{
    int layer = 0;
    // The layer's two colours differ, 6 and 9, so a record that took the second one would be
    // noticed.
    ASSERT_EQ(TM_NewLayer(6, 9, 0, 1, 0, 1, 0, "SIX", &layer), TM_OK);
    int pt = 0, point = 0;
    ASSERT_EQ(TM_NewPtRec(1, 2, 3, layer, 0, 0, &pt, &point), TM_OK);
    const double x[2] = {0, 1}, y[2] = {0, 1}, z[2] = {0, 0};
    int added = 0, numbers[2] = {}, recs[2] = {};
    ASSERT_EQ(TM_PutPtArray(x, y, z, nullptr, 2, layer, 0, 0, 0, 0, 1, 0, nullptr, &added, numbers, recs, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
              TM_OK);
    int set = 0;
    // The SET is built on the point numbers the array call just filled in, so it must come after
    // that call.
    ASSERT_EQ(TM_NewSetRec(layer, 0, 2, numbers, &set), TM_OK);
    const double xy[4] = {0, 0, 5, 5};
    int pline = 0, circle = 0;
    ASSERT_EQ(TM_NewPlineRec(layer, 0, 2, xy, &pline), TM_OK);
    ASSERT_EQ(TM_CreatePlineCircle(0, 0, 3, 0, layer, &circle), TM_OK);
    for (int rec : {point, recs[0], recs[1], set, pline, circle}) EXPECT_EQ(colour_of(rec), 6) << rec;
    ASSERT_EQ(TM_ConvertRec(pline, TM_SET, 0, 0, layer), TM_OK);
    EXPECT_EQ(colour_of(last_record()), 6);

    // A later change of the layer's colour leaves the records made before.
    double d1 = 0, d2 = 0;
    int v[9] = {};
    // The setter takes all of the layer's values at once. They are read first and passed back
    // unchanged, except for the first colour, v[0].
    ASSERT_EQ(TM_GetLayerInfo(layer, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]), TM_OK);
    ASSERT_EQ(TM_SetLayerInfo(layer, d1, d2, 11, v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), TM_OK);
    EXPECT_EQ(colour_of(point), 6);
    ASSERT_EQ(TM_NewPtRec(1, 2, 3, layer, 0, 0, &pt, &point), TM_OK);
    EXPECT_EQ(colour_of(point), 11);
    // A record given a colour keeps it.
    ASSERT_EQ(TM_NewTextRec(0, 0, 0, 3, 0, 1, 0, 2, layer, 15, 0, 0, 0, 2, 0, 2, "AB"), TM_OK);
    EXPECT_EQ(colour_of(last_record()), 15);
}

TEST_F(hooks_colours_test, replaced_elevations_are_handed_out_for_found_triangles_only)
{
    const int handle = linked_square();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int found = 0;
    double z = 0;
    // Arms two replacements. The miss must leave both, the two hits in the loop use them up, and
    // the lookup after it gives the true height again.
    ASSERT_EQ(TM_TestReplaceElevations(2, nan), TM_OK);
    // Outside: nothing found, the missing value, no replacement used.
    ASSERT_EQ(TM_GetDtmElevation(handle, 500, 50, nullptr, nullptr, nullptr, nullptr, &found, &z), TM_OK);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(z, TM_MISSING_ELEVATION);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(TM_GetDtmElevation(handle, 30, 40, nullptr, nullptr, nullptr, nullptr, &found, &z), TM_OK);
        EXPECT_EQ(found, 1);
        EXPECT_TRUE(std::isnan(z)) << k;
    }
    ASSERT_EQ(TM_GetDtmElevation(handle, 30, 40, nullptr, nullptr, nullptr, nullptr, &found, &z), TM_OK);
    // The plane's own height at x = 30: 30 / 10 = 3.
    EXPECT_NEAR(z, 3.0, 1e-12);
}

// Globals, because the hook is a plain function without a pointer to the test's own data.
std::vector<int> g_point_array_counts;
int g_point_array_layer_colour = -1;

// Calls back into the engine from inside the hook, so the engine has to allow a query at that
// moment.
void record_point_array(int count, int layer)
{
    g_point_array_counts.push_back(count);
    double d1 = 0, d2 = 0;
    int v[9] = {};
    TM_GetLayerInfo(layer, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    g_point_array_layer_colour = v[0];
}

TEST_F(hooks_colours_test, the_point_array_hook_sees_each_accepted_call)
{
    // The list outlives a test, so counts from an earlier run in the same process are dropped
    // first.
    g_point_array_counts.clear();
    ASSERT_EQ(TM_TestSetPointArrayHook(record_point_array), TM_OK);
    const double x[3] = {0, 1, 2}, y[3] = {0, 1, 2}, z[3] = {0, 0, 0};
    int added = 0, numbers[3] = {}, recs[3] = {};
    ASSERT_EQ(TM_PutPtArray(x, y, z, nullptr, 3, 0, 0, 0, 0, 0, 1, 0, nullptr, &added, numbers, recs, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
              TM_OK);
    // A refused call (no layer 7) is not seen.
    EXPECT_EQ(TM_PutPtArray(x, y, z, nullptr, 3, 7, 0, 0, 0, 0, 1, 0, nullptr, &added, numbers, recs, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
              TM_OUT_OF_RANGE);
    EXPECT_EQ(g_point_array_counts, std::vector<int>{3});
    // Layer 0 has colour 7 in the new project. The variable starts at -1, so 7 shows that the
    // query made inside the hook was answered.
    EXPECT_EQ(g_point_array_layer_colour, 7);
    ASSERT_EQ(TM_TestSetPointArrayHook(nullptr), TM_OK);
    ASSERT_EQ(TM_PutPtArray(x, y, z, nullptr, 1, 0, 0, 0, 0, 0, 1, 0, nullptr, &added, numbers, recs, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
              TM_OK);
    // The call succeeds with the hook removed, and the list still holds the one earlier entry.
    EXPECT_EQ(g_point_array_counts.size(), 1u);
}

}  // namespace
