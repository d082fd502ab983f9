#include "geo2/objects/tests/epsg_dataset.h"
#include "geo2/operations/norway_offshore.h"
#include "transformations_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>

using namespace Hvl::geo2;
using Hvl::geo2::testing::read_reference;

namespace
{
constexpr double nor_deg = 57.29577951308232;
const ellipsoid& nor_intl()
{
    static const ellipsoid e(6378388.0, 297.0);
    return e;
}
vertex3 nor_cart(double lon, double lat, double h)
{
    return geographic_to_geocentric(nor_intl()).apply(vertex3(lon / nor_deg, lat / nor_deg, h));
}
vertex3 nor_geo(const vertex3& x)
{
    return geocentric_to_geographic(nor_intl()).apply(x);
}

void expect_close3(const vertex3& a, const vertex3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace

TEST(NorwayOffshore, MatricesAgreeWithTheDatasetAndProj)
{
    const std::map<std::string, const affine*> legs = {{"ed87_to_wgs84", &norway_ed87_to_wgs84()},
                                                       {"ed50_to_ed87_north", &norway_ed50_to_ed87_north()},
                                                       {"ed50_to_wgs84_north", &norway_ed50_to_wgs84_north()},
                                                       {"ed50_to_wgs84_2001", &norway_ed50_to_wgs84_2001()}};
    // Against PROJ's small-angle form: the exact rotation differs by r^2 X, below 0.2 mm.
    const auto rows = read_reference("norway_reference.txt");
    ASSERT_EQ(rows.size(), 12U);
    for (const auto& row : rows) {
        const auto& v = row.values;
        expect_close3(legs.at(row.name)->apply(vertex3(v[0], v[1], v[2])), vertex3(v[3], v[4], v[5]), 2e-4);
    }

    // The dataset's parameters (1612 and 1613 in arc-seconds, which the
    // matrices carry as radians to five significant digits).
    const geo2_test::epsg_dataset db;
    ASSERT_TRUE(db.is_open());
    const std::map<int, const affine*> by_code = {{1146, &norway_ed87_to_wgs84()},
                                                  {1147, &norway_ed50_to_ed87_north()},
                                                  {1612, &norway_ed50_to_wgs84_north()},
                                                  {1613, &norway_ed50_to_wgs84_2001()}};
    for (const auto& [code, matrix] : by_code) {
        std::map<int, double> p;
        db.query("select p.parameter_code, p.parameter_value * u.factor_b / u.factor_c from "
                 "epsg_coordoperationparamvalue p "
                 "join epsg_unitofmeasure u on u.uom_code = p.uom_code where p.coord_op_code = ?",
                 code,
                 [&](sqlite3_stmt* st) { p[sqlite3_column_int(st, 0)] = sqlite3_column_double(st, 1); });
        ASSERT_EQ(p.size(), 7U) << code;
        const affine m =
            helmert_matrix(vertex3(p[8605], p[8606], p[8607]), -p[8608], -p[8609], -p[8610], p[8611], 0);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ((*matrix)(r, 3), m(r, 3)) << code;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR((*matrix)(r, c), m(r, c), 5e-11) << code << " " << r << c;
        }
    }
}

TEST(NorwayOffshore, NorthSeaPolynomialFixedForm)
{
    const vertex3 p(0.0, 55.0 / nor_deg, 7.0);
    const vertex3 f = north_sea_polynomial(p, true), r = north_sea_polynomial(p, false);
    EXPECT_NEAR(f.y * nor_deg - 55.0, -5.56098e-06, 1e-15);
    EXPECT_NEAR(f.x * nor_deg, 1.48944e-05, 1e-15);
    EXPECT_NEAR(r.y * nor_deg - 55.0, 5.56098e-06, 1e-15);
    EXPECT_NEAR(r.x * nor_deg, -1.48944e-05, 1e-15);
    EXPECT_EQ(f.z, 7.0);
}

TEST(NorwayOffshore, BandsOfThe1991Form)
{
    const norway_offshore_1991 bands(0), polynomial_only(1);
    const affine& to_wgs = norway_ed87_to_wgs84();
    auto by_polynomial = [](double lon, double lat, double h) {
        return geographic_to_geocentric(nor_intl())
            .apply(north_sea_polynomial(vertex3(lon / nor_deg, lat / nor_deg, h), true));
    };
    // Exactly 62: the polynomial; exactly 65: the northern Helmert leg.
    const vertex3 at62 = nor_cart(4, 62, 10);
    ASSERT_EQ(nor_geo(at62).y, 62.0 / nor_deg);
    expect_close3(bands.apply(at62), to_wgs.apply(by_polynomial(4, 62, 10)), 1e-6);
    const vertex3 at65 =
        geographic_to_geocentric(nor_intl()).apply(vertex3(8 / nor_deg, 1.1344640137963142, 10));
    ASSERT_EQ(nor_geo(at65).y, 1.1344640137963142);
    expect_close3(bands.apply(at65), to_wgs.apply(norway_ed50_to_ed87_north().apply(at65)), 1e-6);
    // The midpoint: the mean of both edges' results.
    const double lon = 6.0, h = 50.0;
    const vertex3 g62 = north_sea_polynomial(vertex3(lon / nor_deg, 62.0 / nor_deg, h), true);
    const vertex3 g65 = nor_geo(norway_ed50_to_ed87_north().apply(nor_cart(lon, 65.0, h)));
    const vertex3 mid((g62.x + g65.x) / 2, (g62.y + g65.y) / 2, (g62.z + g65.z) / 2);
    expect_close3(bands.apply(nor_cart(lon, 63.5, h)),
                  to_wgs.apply(geographic_to_geocentric(nor_intl()).apply(mid)), 1e-4);
    // Variant 1 takes the polynomial at 70N too.
    expect_close3(polynomial_only.apply(nor_cart(12, 70, 0)), to_wgs.apply(by_polynomial(12, 70, 0)), 1e-6);
    expect_close3(bands.apply(nor_cart(12, 70, 0)),
                  to_wgs.apply(norway_ed50_to_ed87_north().apply(nor_cart(12, 70, 0))), 1e-6);

    // The reverse comes back to within the polynomial's second order.
    const auto back = bands.inverse();
    EXPECT_EQ(back->tag(), make_tag("rnor"));
    for (double lat : {58.0, 63.5, 67.0}) {
        const vertex3 x = nor_cart(5, lat, 20);
        expect_close3(back->apply(bands.apply(x)), x, 0.01);
    }
}

TEST(NorwayOffshore, The2001FormAndItsTwins)
{
    const norway_offshore_2001 recommended(2), approximated(3);
    const vertex3 south = nor_cart(3, 60, 0), north = nor_cart(6, 63, 0);
    EXPECT_EQ(approximated.apply(south), norway_ed50_to_wgs84_2001().apply(south));
    expect_close3(recommended.apply(south),
                  norway_ed87_to_wgs84().apply(
                      geographic_to_geocentric(nor_intl()).apply(north_sea_polynomial(nor_geo(south), true))),
                  1e-6);
    EXPECT_EQ(recommended.apply(north), norway_ed50_to_wgs84_north().apply(north));
    EXPECT_EQ(approximated.apply(north), norway_ed50_to_wgs84_north().apply(north));

    const auto inv = approximated.inverse();
    const auto* twin = dynamic_cast<const reverse_norway_offshore_2001*>(inv.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->variant(), 3);
    expect_close3(twin->apply(approximated.apply(south)), south, 1e-6);
    const norway_offshore_2001 from_twin(*twin);
    expect_close3(from_twin.apply(south), approximated.apply(south), 1e-6);

    struct row {
        std::unique_ptr<transform> t;
        int32_t code;
        const char* name;
        const char* tag;
    };
    row table[] = {
        {std::make_unique<norway_offshore_1991>(0), 9620, "Norway Offshore Interpolation", "fnor"},
        {std::make_unique<reverse_norway_offshore_1991>(0), -9620, "Norway Offshore Interpolation", "rnor"},
        {std::make_unique<norway_offshore_2001>(2), 9920, "Norway Offshore 2001", "fno1"},
        {std::make_unique<reverse_norway_offshore_2001>(2), -9920, "Norway Offshore 2001", "rno1"}};
    for (const row& r : table) {
        EXPECT_EQ(r.t->method_code(), r.code);
        EXPECT_EQ(r.t->method_name(), r.name);
        EXPECT_EQ(r.t->tag(), make_tag(r.tag));
        EXPECT_EQ(r.t->source_kind(), kind::geocentric_metres);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.t.get()) % 16, 0U);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.t->clone().get()) % 16, 0U);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.t->inverse().get()) % 16, 0U);
    }
}

TEST(NorwayOffshore, DefinitionAndOperations)
{
    struct row {
        int32_t variant;
        const char* name;
        bool is_2001;
    };
    for (const row& r :
         {row{0, "Norway Offshore Interpolation", false}, row{1, "Norway North Sea Polynomial", false},
          row{2, "Norway Offshore Recommendation", true}, row{3, "Norway Offshore Approximation", true},
          row{-4, "unknown transformation", false}, row{9, "unknown transformation", true}}) {
        const norway_offshore_transformation d(r.variant);
        EXPECT_EQ(d.method_name(), r.name);
        EXPECT_EQ(d.class_method_code(), -1);
        EXPECT_FALSE(d.is_identity());
        EXPECT_EQ(d.create_transform(), nullptr);
        const auto op = d.create_operation();
        EXPECT_EQ(op->type(), operation_type::norway_offshore);
        EXPECT_EQ(dynamic_cast<norway_offshore_operation_2001*>(op.get()) != nullptr, r.is_2001) << r.variant;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(op.get()) % 16, 0U);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(op->clone().get()) % 16, 0U);
    }
    // Forward takes WGS 84 to ED50.
    norway_offshore_operation op(0);
    const vertex3 ed50 = nor_cart(5, 58, 0);
    const vertex3 wgs = norway_offshore_1991(0).apply(ed50);
    const vertex3 there = op.forward(position_item("", -1, kind::geocentric_metres, wgs))->value();
    EXPECT_EQ(there, reverse_norway_offshore_1991(0).apply(wgs));
    expect_close3(there, ed50, 0.01);
    // Computed from ED50 itself (the held WGS 84 point is not its answer).
    expect_close3(op.backward(position_item("", -1, kind::geocentric_metres, ed50))->value(), wgs, 1e-6);
    EXPECT_TRUE(op.forward(position_item("", -1, kind::geographic_radians, wgs))->state() &
                state::invalid_input);
}
