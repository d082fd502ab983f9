/*
 * Checks composition, inversion and point mapping of conformal_matrix. The first test reads
 * reference rows from a text file, cuts each into four six-number matrices with matrix_from and
 * compares them entry by entry; the others use fixed matrices whose results can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas/conformal_matrix.h"

using Hvl::vertex;
using Hvl::canvas::conformal_matrix;

namespace {

// The caller must make sure that at + 5 is a valid index; nothing is checked here.
conformal_matrix matrix_from(const std::vector<double>& v, std::size_t at)
{
    return {v[at], v[at + 1], v[at + 2], v[at + 3], v[at + 4], v[at + 5]};
}

void expect_matrix_near(const conformal_matrix& got, const conformal_matrix& want, double tol)
{
    EXPECT_NEAR(got.a, want.a, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.c, want.c, tol);
    EXPECT_NEAR(got.d, want.d, tol);
    EXPECT_NEAR(got.e, want.e, tol);
    EXPECT_NEAR(got.f, want.f, tol);
}

} // namespace

// Products and inverses computed independently as 3x3 matrices (tests/data/make_matrices.py).
TEST(conformal_matrix, compose_and_inverse_match_reference_products)
{
    std::ifstream in(HVL_TEST_DATA_DIR "/matrices.txt");
    ASSERT_TRUE(in) << "missing matrices.txt";
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::vector<double> v;
        double x;
        while (s >> x)
            v.push_back(x);
        // Four matrices of six numbers: m1, m2, their product from index 12 and the inverse of m1
        // from 18. A blank line yields none and fails here.
        ASSERT_EQ(v.size(), 24u);
        const conformal_matrix m1 = matrix_from(v, 0), m2 = matrix_from(v, 6);
        constexpr double tol = 1e-12; // a few ulps of the largest entries (about 100)
        expect_matrix_near(compose(m1, m2), matrix_from(v, 12), tol);
        expect_matrix_near(m1.inverse(), matrix_from(v, 18), tol);
        // Applying the composition is applying m1 then m2.
        const vertex<double> p(3.5, -1.25);
        const vertex<double> q = compose(m1, m2)(p), r = m2(m1(p));
        EXPECT_NEAR(q.x, r.x, 1e-12);
        EXPECT_NEAR(q.y, r.y, 1e-12);
        ++cases;
    }
    // Without the count, an empty file would pass unchecked.
    EXPECT_EQ(cases, 4);
}

TEST(conformal_matrix, singular_matrix_has_no_inverse)
{
    const conformal_matrix singular(2, 4, 1, 2, 5, 5); // a·d − b·c = 0
    try {
        (void)singular.inverse();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "conformal_matrix::inverse: determinant is 0");
    }
    EXPECT_THROW((void)conformal_matrix(0, 0, 0, 0, 0, 0).inverse(), std::runtime_error);
}

TEST(conformal_matrix, default_is_identity_and_maps_points)
{
    const conformal_matrix m;
    EXPECT_EQ(m(vertex<double>(7, -3)), vertex<double>(7, -3));
    const conformal_matrix t(2, 0, 0, 2, 10, 10);
    EXPECT_EQ(t(1, 1), vertex<double>(12, 12));
    const conformal_matrix skew(1, 2, 3, 4, 5, 6);
    // With six different entries a mix-up of b and c would show: x' = a·x + c·y + e = 9 and y' =
    // b·x + d·y + f = 12.
    EXPECT_EQ(skew(1, 1), vertex<double>(1 + 3 + 5, 2 + 4 + 6));
}
