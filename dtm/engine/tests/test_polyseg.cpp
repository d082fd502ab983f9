// Polysegs of SETs: a radius point between two vertices is an arc with that
// centre; closed or open as the ends say.
#include "engine_test_support.h"

#include <cmath>

namespace {

using engine_test::engine_fixture;
using engine_test::new_point;

// Builds SETs from coordinates, has the engine compute a polyseg from each, and checks arcs,
// closure and refusals. Tests give the entries as positions in their own point list, and the
// fixture turns these into the engine's point numbers. A computed polyseg is reached through a
// handle that the caller deletes after use.
class polyseg_test : public engine_fixture {
protected:
    int set_of(const std::vector<std::array<double, 2>>& pts, const std::vector<int>& order)
    {
        std::vector<int> nums;
        for (auto p : pts) {
            int n = 0;
            new_point(p[0], p[1], 0, 0, &n);
            nums.push_back(n);
        }
        std::vector<int> entries;
        // Positions count from 1 so that the sign can mark a radius point: -2 becomes the negated
        // number of the second point.
        for (int k : order) entries.push_back(k < 0 ? -nums[static_cast<size_t>(-k - 1)] : nums[static_cast<size_t>(k - 1)]);
        int set = 0;
        EXPECT_EQ(TM_NewSetRec(0, 0, static_cast<int>(entries.size()), entries.data(), &set), TM_OK);
        return set;
    }
    int closed(int set)
    {
        double start = 0;
        int n = 0, ps = 0, flag = -1;
        EXPECT_EQ(TM_ComputePolysegRec(set, 0, 0.0, &start, &n, &ps), TM_OK);
        EXPECT_EQ(TM_IsPolysegClosed(ps, &flag), TM_OK);
        EXPECT_EQ(TM_DeletePolyseg(ps), TM_OK);
        return flag;
    }
};

// The centre is 10 from both ends, as 5² + 8.660254² = 100. The radius is positive with the centre
// on the right of travel and negative on the left.
TEST_F(polyseg_test, arc_turns_to_the_side_of_its_centre)
{
    // A(0,0), B(10,0); centre (5,-8.660254) lies right of travel A -> B.
    int right = set_of({{0, 0}, {5, -8.660254037844386}, {10, 0}}, {1, -2, 3});
    int left = set_of({{0, 0}, {5, 8.660254037844386}, {10, 0}}, {1, -2, 3});
    for (auto [set, sign] : {std::pair{right, 1.0}, std::pair{left, -1.0}}) {
        int n = 0, ps = 0;
        double start;
        ASSERT_EQ(TM_ComputePolysegRec(set, 0, 0.0, &start, &n, &ps), TM_OK);
        // Three entries give one element, because the radius point is no vertex.
        ASSERT_EQ(n, 1);
        double x1, y1, x2, y2, r, cx, cy;
        ASSERT_EQ(TM_GetPolysegElement(ps, 1, &x1, &y1, &x2, &y2, &r, &cx, &cy), TM_OK);
        EXPECT_NEAR(r, sign * 10.0, 1e-9);
        EXPECT_EQ(x2, 10.0);
        TM_DeletePolyseg(ps);
    }
}

TEST_F(polyseg_test, closed_or_open_as_the_ends_say)
{
    int open_set = set_of({{0, 0}, {10, 0}, {10, 10}, {5, 5}}, {1, 2, -4, 3});
    // Naming point 1 again at the end is what closes the SET; the polyline below closes by equal
    // first and last coordinates.
    int closed_set = set_of({{0, 0}, {10, 0}, {10, 10}, {5, 5}}, {1, 2, -4, 3, 1});
    EXPECT_EQ(closed(open_set), 0);
    EXPECT_EQ(closed(closed_set), 1);
    double xy[] = {0, 0, 1, 0, 1, 1, 0, 0};
    int pl = 0;
    TM_NewPlineRec(0, 0, 4, xy, &pl);
    EXPECT_EQ(closed(pl), 1);
}

TEST_F(polyseg_test, corrupted_sets_are_refused)
{
    int set = set_of({{0, 0}, {10, 0}, {20, 0}}, {1, 2, 3});
    int rec = 0;
    // Deletion takes a record number, so point number 2 is converted first.
    TM_PtNum2PtRec(2, &rec);
    TM_DeleteRecs(rec);  // the SET still names point 2
    int ps = 0, n = 0;
    double start;
    EXPECT_EQ(TM_ComputePolysegRec(set, 0, 0.0, &start, &n, &ps), TM_INVALID_RECORD);
    // A radius point in last place has no vertex after it to end the arc.
    int ends_in_radius = set_of({{0, 0}, {10, 0}}, {1, -2});
    EXPECT_EQ(TM_ComputePolysegRec(ends_in_radius, 0, 0.0, &start, &n, &ps), TM_INVALID_RECORD);
    EXPECT_EQ(TM_IsPolysegClosed(12345, &n), TM_NOT_FOUND);
    EXPECT_EQ(TM_DeletePolyseg(12345), TM_NOT_FOUND);
}

}  // namespace
