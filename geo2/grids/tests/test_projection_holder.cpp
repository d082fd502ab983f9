// The projection part of a projected CRS: ownership of its map projection
// and grid shift through copy, move and the setters, and the operation it
// builds with and without the grid shift.
#include "geo2/grids/projection_holder.h"

#include "geo2/grids/grid_shift_operations.h"
#include "geo2/grids/shift.h"
#include "geo2/operations/projection_operation.h"
#include "geo2/projections/transverse_mercator.h"
#include "grids_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Hvl::geo2;
using gridtest::data_file;

constexpr double holder_deg = 0.017453292519943295;

// Transverse Mercator on GRS 1980 whose origin (3 E, 0 N) lands in the
// middle of the east_north.eednnd fixture (x 1000..3000, y 500..600).
std::unique_ptr<transverse_mercator> holder_tm(double k0 = 0.9996)
{
    return std::make_unique<transverse_mercator>(datum_ellipsoid::grs_1980(), plane_pair(3.0 * holder_deg, 0.0),
                                                 plane_pair(2000.0, 550.0), k0);
}

// Both files the fixture: dx and dy the same interpolated value.
std::unique_ptr<shift_projected> holder_fixture_shift()
{
    auto g = std::make_unique<shift_projected>();
    g->set_name("fixture shift");
    g->set_x_file(data_file("east_north.eednnd"));
    g->set_y_file(data_file("east_north.eednnd"));
    return g;
}

double holder_k0(const projection& p) { return p.map_projection()->scale_factor(); }

TEST(ProjectionHolder, StartsEmptyAndBuildsNothing)
{
    const projection unnamed;
    EXPECT_EQ(unnamed.name(), "");
    EXPECT_EQ(unnamed.unit().factor(), 1.0);
    EXPECT_EQ(unnamed.unit().name(), "");
    EXPECT_EQ(unnamed.map_projection(), nullptr);
    EXPECT_EQ(unnamed.shift_grid(), nullptr);
    EXPECT_EQ(unnamed.operation_type(), 0);
    EXPECT_EQ(unnamed.create_operation(), nullptr);

    projection named("UTM 31N");
    EXPECT_EQ(named.name(), "UTM 31N");
    EXPECT_EQ(named.get_operation(), nullptr);
    named.set_default_unit();
    EXPECT_EQ(named.unit().name(), "meter");
}

TEST(ProjectionHolder, SetMapProjectionTakesOrClonesAsTheFlagSays)
{
    projection p("p");
    auto owned = holder_tm();
    transverse_mercator* raw = owned.release();
    p.set_map_projection(raw, false);
    EXPECT_EQ(p.map_projection(), raw);
    EXPECT_EQ(p.operation_type(), 8);

    // The held pointer again with the flag clear: kept, not deleted and
    // stored again (the sanitizer sees a use after free otherwise).
    p.set_map_projection(raw, false);
    EXPECT_EQ(p.map_projection(), raw);
    EXPECT_DOUBLE_EQ(holder_k0(p), 0.9996);

    // The held pointer with the flag set: a clone of it replaces it.
    p.set_map_projection(raw, true);
    ASSERT_NE(p.map_projection(), nullptr);
    EXPECT_NE(p.map_projection(), raw);
    EXPECT_DOUBLE_EQ(holder_k0(p), 0.9996);
    EXPECT_EQ(typeid(*p.map_projection()), typeid(transverse_mercator));

    // The caller's object with the flag set stays the caller's.
    const auto mine = holder_tm(0.5);
    p.set_map_projection(mine.get(), true);
    EXPECT_NE(p.map_projection(), mine.get());
    EXPECT_DOUBLE_EQ(holder_k0(p), 0.5);

    p.set_map_projection(nullptr, false);
    EXPECT_EQ(p.map_projection(), nullptr);
    EXPECT_EQ(p.operation_type(), 0);

    p.set_map_projection(holder_tm().release(), false);
    p.set_shift_grid(holder_fixture_shift().release(), false);
    p.reset_map_projection();
    EXPECT_EQ(p.map_projection(), nullptr);
    EXPECT_NE(p.shift_grid(), nullptr);
    p.set_map_projection(holder_tm().release(), false);
    p.reset();
    EXPECT_EQ(p.map_projection(), nullptr);
    EXPECT_EQ(p.shift_grid(), nullptr);
    EXPECT_EQ(p.operation_type(), 0);
}

TEST(ProjectionHolder, SetShiftGridTakesOrCopiesAsAPlainShiftGrid)
{
    projection p;
    shift_projected* raw = holder_fixture_shift().release();
    p.set_shift_grid(raw, false);
    EXPECT_EQ(p.shift_grid(), raw);
    p.set_shift_grid(raw, false);
    EXPECT_EQ(p.shift_grid(), raw);
    EXPECT_EQ(p.shift_grid()->name(), "fixture shift");

    const auto mine = holder_fixture_shift();
    mine->set_x_file("other.eednnd");
    p.set_shift_grid(mine.get(), true);
    ASSERT_NE(p.shift_grid(), nullptr);
    EXPECT_NE(p.shift_grid(), mine.get());
    EXPECT_EQ(typeid(*p.shift_grid()), typeid(shift_grid));
    EXPECT_TRUE(*p.shift_grid() == *mine);
    p.reset_shift_grid();
    EXPECT_EQ(p.shift_grid(), nullptr);
}

TEST(ProjectionHolder, CopiesAreDeepAndIndependent)
{
    projection source("source");
    source.set_authority(authority("EPSG", 32631));
    source.set_map_projection(holder_tm().release(), false);
    source.set_shift_grid(holder_fixture_shift().release(), false);
    ASSERT_NE(source.get_operation(), nullptr);

    projection copy(source);
    EXPECT_EQ(copy.name(), "source");
    EXPECT_EQ(copy.authority_code(), 32631);
    EXPECT_EQ(copy.cached_operation(), nullptr); // builds its own
    ASSERT_NE(copy.map_projection(), nullptr);
    ASSERT_NE(copy.shift_grid(), nullptr);
    EXPECT_NE(copy.map_projection(), source.map_projection());
    EXPECT_NE(copy.shift_grid(), source.shift_grid());
    EXPECT_TRUE(*copy.shift_grid() == *source.shift_grid());

    copy.map_projection()->set_scale_factor(0.5, true);
    copy.shift_grid()->set_x_file("changed.eednnd");
    EXPECT_DOUBLE_EQ(holder_k0(source), 0.9996);
    EXPECT_EQ(source.shift_grid()->x_file(), data_file("east_north.eednnd"));

    // Assignment: the other's objects copied, its built operation cloned;
    // an empty holder assigned empties the target.
    projection assigned("assigned");
    assigned.set_map_projection(holder_tm(0.25).release(), false);
    assigned = source;
    EXPECT_EQ(assigned.name(), "source");
    EXPECT_DOUBLE_EQ(holder_k0(assigned), 0.9996);
    EXPECT_NE(assigned.map_projection(), source.map_projection());
    ASSERT_NE(assigned.cached_operation(), nullptr);
    EXPECT_NE(assigned.cached_operation(), source.cached_operation());
    assigned = projection();
    EXPECT_EQ(assigned.map_projection(), nullptr);
    EXPECT_EQ(assigned.shift_grid(), nullptr);

    const projection empty_copy{projection()};
    EXPECT_EQ(empty_copy.map_projection(), nullptr);
    EXPECT_EQ(empty_copy.shift_grid(), nullptr);
}

TEST(ProjectionHolder, MoveTakesAndMoveAssignmentExchanges)
{
    projection source("source");
    auto* tm = holder_tm().release();
    auto* grid = holder_fixture_shift().release();
    source.set_map_projection(tm, false);
    source.set_shift_grid(grid, false);

    projection moved(std::move(source));
    EXPECT_EQ(moved.name(), "source");
    EXPECT_EQ(moved.map_projection(), tm);
    EXPECT_EQ(moved.shift_grid(), grid);
    EXPECT_EQ(source.map_projection(), nullptr); // NOLINT: the moved-from state is specified
    EXPECT_EQ(source.shift_grid(), nullptr);

    projection other("other");
    auto* other_tm = holder_tm(0.5).release();
    other.set_map_projection(other_tm, false);
    other = std::move(moved);
    EXPECT_EQ(other.name(), "source");
    EXPECT_EQ(other.map_projection(), tm);
    EXPECT_EQ(other.shift_grid(), grid);
    EXPECT_EQ(moved.map_projection(), other_tm); // NOLINT: it owns the target's former objects
    EXPECT_EQ(moved.shift_grid(), nullptr);
}

TEST(ProjectionHolder, OperationWithoutShiftIsTheProjectionNamedAfterItsEllipsoid)
{
    projection p("UTM-like");
    p.set_map_projection(holder_tm().release(), false);
    const auto op = p.create_operation();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->type(), operation_type::map_projection);
    // Both ends carry the ellipsoid's name, which is not the holder's.
    EXPECT_EQ(op->source_end().name(), "GRS 1980");
    EXPECT_EQ(op->target_end().name(), "GRS 1980");
    const auto& po = dynamic_cast<const projection_operation&>(*op);
    EXPECT_EQ(po.shift_operation(), nullptr);
    EXPECT_NE(po.projection(), p.map_projection()); // a clone of its own

    const vertex3 geo(3.01 * holder_deg, 52.0 * holder_deg, 10.0);
    const position_item* out = op->forward(position_item("GRS 1980", kind::geographic_radians, geo));
    ASSERT_TRUE(out->is_valid());
    const vertex3 expected = p.map_projection()->apply(geo);
    EXPECT_EQ(out->value().x, expected.x);
    EXPECT_EQ(out->value().y, expected.y);
}

TEST(ProjectionHolder, OperationWithShiftAppliesTheGridOnTheProjectedSide)
{
    projection p("corrected");
    p.set_map_projection(holder_tm().release(), false);
    p.set_shift_grid(holder_fixture_shift().release(), false);
    const auto op = p.create_operation();
    ASSERT_NE(op, nullptr);
    const auto& po = dynamic_cast<const projection_operation&>(*op);
    ASSERT_NE(po.shift_operation(), nullptr);
    EXPECT_EQ(po.shift_operation()->type(), operation_type::grid_position);
    EXPECT_EQ(po.shift_operation()->source_end().name(), "GRS 1980");
    EXPECT_EQ(po.shift_operation()->target_end().name(), "GRS 1980");
    EXPECT_EQ(op->source_end().name(), "GRS 1980");

    // The origin projects onto (2000, 550); the fixture's nodes there give
    // (12 + 2) / 2 = 7 m in both x and y, which a grid shift subtracts.
    constexpr double tol_m = 1e-6; // float fixture values, exact halves
    const vertex3 origin(3.0 * holder_deg, 0.0, 0.0);
    const position_item* out = op->forward(position_item("GRS 1980", kind::geographic_radians, origin));
    ASSERT_TRUE(out->is_valid());
    EXPECT_NEAR(out->value().x, 1993.0, tol_m);
    EXPECT_NEAR(out->value().y, 543.0, tol_m);

    const position_item* back =
        op->backward(position_item("GRS 1980", kind::projected_metres, vertex3(1993.0, 543.0, 0.0)));
    ASSERT_TRUE(back->is_valid());
    EXPECT_NEAR(back->value().x, origin.x, 1e-12); // rad, well under 0.1 mm
    EXPECT_NEAR(back->value().y, origin.y, 1e-12);
}

TEST(ProjectionHolder, AFailingGridOperationLeavesTheHolderAsItWas)
{
    projection p;
    auto* tm = holder_tm().release();
    auto* no_files = new shift_projected(); // a position grid without a file cannot be built
    p.set_map_projection(tm, false);
    p.set_shift_grid(no_files, false);
    EXPECT_THROW(p.create_operation(), geo_error);
    EXPECT_EQ(p.map_projection(), tm);
    EXPECT_EQ(p.shift_grid(), no_files);
}

TEST(ProjectionHolder, ABuiltOperationFollowsANewProjection)
{
    // The holder replaces its projection after the operation was built (as
    // the coordinate manager does when it changes the ellipsoid).
    projection p;
    p.set_map_projection(holder_tm().release(), false);
    operation* before = p.get_operation();
    ASSERT_NE(before, nullptr);
    const vertex3 geo(3.01 * holder_deg, 1.0 * holder_deg, 0.0);
    const double x_before = before->forward(position_item("GRS 1980", kind::geographic_radians, geo))->value().x;

    p.set_map_projection(holder_tm(0.5).release(), false);
    operation* after = p.cached_operation();
    ASSERT_NE(after, nullptr);
    const double x_after = after->forward(position_item("GRS 1980", kind::geographic_radians, geo))->value().x;
    EXPECT_NEAR(x_after - 2000.0, (x_before - 2000.0) * 0.5 / 0.9996, 1e-6); // m

    p.reset_map_projection();
    EXPECT_EQ(p.cached_operation(), nullptr);
}

} // namespace
