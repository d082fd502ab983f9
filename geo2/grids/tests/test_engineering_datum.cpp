// The engineering datum: ownership of its engineering grid through copy,
// move and the setters, the set-ups in the datum's unit, and the operation
// it builds, which follows every change of the grid.
#include "geo2/grids/engineering_datum.h"

#include "geo2/operations/datum_operations.h"
#include "geo2/projections/engineering_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Hvl::geo2;

constexpr double eng_tol_m = 1e-9; // metres, rounding of a similarity on km values

// The two-point example of the local grid definitions: local (0, 0, 0) and
// (0, 100, 0) against global (1000, 2000, 0) and (1100, 2000, 0); scale 1,
// rotation pi/2.
std::unique_ptr<engineering_grid> eng_example_grid()
{
    auto g = std::make_unique<engineering_grid>(vertex3(0.0, 0.0, 0.0), vertex3(0.0, 100.0, 0.0),
                                                vertex3(1000.0, 2000.0, 0.0), vertex3(1100.0, 2000.0, 0.0));
    g->set_name("site grid");
    return g;
}

void eng_set_references(engineering_datum& d, const std::string& stem)
{
    d.first_reference().set_name(stem + " 1");
    d.second_reference().set_name(stem + " 2");
    d.third_reference().set_name(stem + " 3");
    d.third_reference().set_index(3);
}

void eng_expect_near(const vertex3& got, const vertex3& expected)
{
    EXPECT_NEAR(got.x, expected.x, eng_tol_m);
    EXPECT_NEAR(got.y, expected.y, eng_tol_m);
    EXPECT_NEAR(got.z, expected.z, eng_tol_m);
}

vertex3 eng_forward(operation& op, const vertex3& projected)
{
    const position_item* out = op.forward(position_item("", kind::projected_metres, projected));
    EXPECT_TRUE(out->is_valid());
    return out->value();
}

vertex3 eng_backward(operation& op, const vertex3& engineering)
{
    const position_item* out = op.backward(position_item("", kind::engineering_metres, engineering));
    EXPECT_TRUE(out->is_valid());
    return out->value();
}

TEST(EngineeringDatum, ConstructionNamesTheDatumAndClonesTheGrid)
{
    const engineering_datum plain;
    EXPECT_EQ(plain.name(), "");
    EXPECT_EQ(plain.unit().name(), "meter");
    EXPECT_EQ(plain.engineering_grid(), nullptr);
    EXPECT_EQ(plain.operation_type(), 3);
    EXPECT_EQ(plain.third_reference().index(), -1);

    const engineering_datum named("Site");
    EXPECT_EQ(named.name(), "Site");
    EXPECT_EQ(named.reference().name(), "Site");

    const auto grid = eng_example_grid();
    const engineering_datum with_grid("Site", grid.get());
    ASSERT_NE(with_grid.engineering_grid(), nullptr);
    EXPECT_NE(with_grid.engineering_grid(), grid.get());
    eng_expect_near(with_grid.engineering_grid()->global_second_point(), vertex3(1100.0, 2000.0, 0.0));

    const engineering_datum after_grid(grid.get());
    EXPECT_EQ(after_grid.name(), "site grid");
    EXPECT_EQ(after_grid.reference().name(), "site grid");
    EXPECT_NE(after_grid.engineering_grid(), grid.get());

    const engineering_datum no_grid(static_cast<const engineering_grid*>(nullptr));
    EXPECT_EQ(no_grid.name(), "");
    EXPECT_EQ(no_grid.engineering_grid(), nullptr);
}

TEST(EngineeringDatum, CopiesLeaveTheRelatedReferencesMovesTakeThem)
{
    engineering_datum source("Site", eng_example_grid().get());
    source.set_authority(authority("HVL", 77));
    source.set_unit(unit_of_measure::foot());
    eng_set_references(source, "source");
    ASSERT_NE(source.get_operation(), nullptr);

    const engineering_datum copy(source);
    EXPECT_EQ(copy.name(), "Site");
    EXPECT_EQ(copy.authority_code(), 77);
    EXPECT_EQ(copy.unit().name(), "foot");
    EXPECT_EQ(copy.reference().name(), "Site");
    EXPECT_EQ(copy.first_reference().name(), "");
    EXPECT_EQ(copy.third_reference().index(), -1);
    EXPECT_EQ(copy.cached_operation(), nullptr);
    ASSERT_NE(copy.engineering_grid(), nullptr);
    EXPECT_NE(copy.engineering_grid(), source.engineering_grid());

    // Assignment: everything but the related references, which keep theirs.
    engineering_datum assigned("other");
    eng_set_references(assigned, "target");
    assigned = source;
    EXPECT_EQ(assigned.name(), "Site");
    EXPECT_EQ(assigned.unit().name(), "foot");
    EXPECT_EQ(assigned.first_reference().name(), "target 1");
    EXPECT_EQ(assigned.third_reference().name(), "target 3");
    ASSERT_NE(assigned.engineering_grid(), nullptr);
    EXPECT_NE(assigned.engineering_grid(), source.engineering_grid());
    EXPECT_NE(assigned.cached_operation(), nullptr);
    assigned = engineering_datum();
    EXPECT_EQ(assigned.engineering_grid(), nullptr);

    const engineering_grid* held = source.engineering_grid();
    engineering_datum moved(std::move(source));
    EXPECT_EQ(moved.engineering_grid(), held);
    EXPECT_EQ(moved.first_reference().name(), "source 1");
    EXPECT_EQ(moved.third_reference().index(), 3);
    EXPECT_NE(moved.cached_operation(), nullptr);
    EXPECT_EQ(source.engineering_grid(), nullptr); // NOLINT: the moved-from state is specified
    EXPECT_EQ(source.cached_operation(), nullptr);

    // Move assignment exchanges the grids and takes the references.
    engineering_datum target("target", eng_example_grid().get());
    const engineering_grid* target_grid = target.engineering_grid();
    target = std::move(moved);
    EXPECT_EQ(target.name(), "Site");
    EXPECT_EQ(target.engineering_grid(), held);
    EXPECT_EQ(target.first_reference().name(), "source 1");
    EXPECT_EQ(moved.engineering_grid(), target_grid); // NOLINT: it owns the target's former grid
}

TEST(EngineeringDatum, SetOperationTakesOrClonesAndIgnoresTheHeldGrid)
{
    engineering_datum d("Site");
    engineering_grid* raw = eng_example_grid().release();
    d.set_operation(raw, false);
    EXPECT_EQ(d.engineering_grid(), raw);
    // The held grid again, with copy true or false: nothing happens (the
    // sanitizer sees a use after free otherwise).
    d.set_operation(raw, true);
    EXPECT_EQ(d.engineering_grid(), raw);
    d.set_operation(raw, false);
    EXPECT_EQ(d.engineering_grid(), raw);
    EXPECT_EQ(raw->name(), "site grid");

    const auto mine = eng_example_grid();
    d.set_operation(mine.get(), true);
    ASSERT_NE(d.engineering_grid(), nullptr);
    EXPECT_NE(d.engineering_grid(), mine.get());

    d.set_operation(nullptr, false);
    EXPECT_EQ(d.engineering_grid(), nullptr);
    d.set_operation(eng_example_grid().release(), false);
    d.clear_operation();
    EXPECT_EQ(d.engineering_grid(), nullptr);
}

TEST(EngineeringDatum, SetUpsInFeetPassMetresAndKeepTheFoot)
{
    constexpr double ft = 0.3048;
    engineering_datum d("Site");
    d.set_engineering_grid_by_two_points(vertex3(1.0, 2.0, 3.0), vertex3(4.0, 5.0, 6.0), vertex3(7.0, 8.0, 9.0),
                                         vertex3(10.0, 11.0, 12.0), unit_of_measure::foot());
    EXPECT_EQ(d.unit().name(), "foot");
    EXPECT_EQ(d.unit().factor(), ft);
    const engineering_grid* g = d.engineering_grid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->definition_mode(), 2);
    struct row {
        vertex3 got, given;
    };
    const row points[] = {{g->local_origin(), vertex3(1.0, 2.0, 3.0)},
                          {g->local_second_point(), vertex3(4.0, 5.0, 6.0)},
                          {g->global_origin(), vertex3(7.0, 8.0, 9.0)},
                          {g->global_second_point(), vertex3(10.0, 11.0, 12.0)}};
    for (const auto& p : points) {
        EXPECT_DOUBLE_EQ(p.got.x, p.given.x * ft);
        EXPECT_DOUBLE_EQ(p.got.y, p.given.y * ft);
        EXPECT_DOUBLE_EQ(p.got.z, p.given.z * ft);
    }

    // One point: the origins scaled, the factors and azimuths as given;
    // the grid held is redefined, not replaced.
    d.set_engineering_grid(vertex3(10.0, 20.0, 30.0), vertex3(100.0, 200.0, 300.0), vertex3(2.0, 2.0, 1.0),
                           vertex3(1.0, 1.0, 1.0), 0.0, 0.5, unit_of_measure::foot());
    EXPECT_EQ(d.engineering_grid(), g);
    EXPECT_EQ(g->definition_mode(), 1);
    EXPECT_DOUBLE_EQ(g->local_origin().y, 20.0 * ft);
    EXPECT_DOUBLE_EQ(g->global_origin().z, 300.0 * ft);
    EXPECT_EQ(g->local_axis_factors().x, 2.0);
    EXPECT_EQ(g->global_azimuth(), 0.5);
    EXPECT_NEAR(g->rotation_angle(), 0.5, 1e-15); // rad
}

TEST(EngineeringDatum, OperationMapsTheTwoPointExampleAndBack)
{
    engineering_datum d("Site");
    d.set_engineering_grid_by_two_points(vertex3(0.0, 0.0, 0.0), vertex3(0.0, 100.0, 0.0),
                                         vertex3(1000.0, 2000.0, 0.0), vertex3(1100.0, 2000.0, 0.0),
                                         unit_of_measure::meter());
    operation* op = d.get_operation();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->type(), operation_type::engineering_datum);
    EXPECT_NE(dynamic_cast<engineering_datum_operation&>(*op).forward_transform(), d.engineering_grid());

    // Projected -> engineering: the global points onto the local ones, and
    // the global north (azimuth 0) onto the local azimuth -pi/2.
    struct row {
        vertex3 projected, engineering;
    };
    const row rows[] = {{vertex3(1000.0, 2000.0, 0.0), vertex3(0.0, 0.0, 0.0)},
                        {vertex3(1100.0, 2000.0, 0.0), vertex3(0.0, 100.0, 0.0)},
                        {vertex3(1000.0, 2100.0, 5.0), vertex3(-100.0, 0.0, 5.0)},
                        {vertex3(1050.0, 1950.0, -2.0), vertex3(50.0, 50.0, -2.0)}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.projected.x);
        eng_expect_near(eng_forward(*op, r.projected), r.engineering);
        eng_expect_near(eng_backward(*op, r.engineering), r.projected);
    }

    // Without a grid values pass unchanged.
    engineering_datum empty;
    eng_expect_near(eng_forward(*empty.get_operation(), vertex3(1.0, 2.0, 3.0)), vertex3(1.0, 2.0, 3.0));
}

TEST(EngineeringDatum, ABuiltOperationFollowsEveryChangeOfTheGrid)
{
    engineering_datum d("Site", eng_example_grid().get());
    operation* op = d.get_operation();
    ASSERT_NE(op, nullptr);
    const vertex3 p(1100.0, 2000.0, 0.0);
    eng_expect_near(eng_forward(*op, p), vertex3(0.0, 100.0, 0.0));

    // Redefined by two points: now a plain shift of the origin.
    d.set_engineering_grid_by_two_points(vertex3(0.0, 0.0, 0.0), vertex3(0.0, 100.0, 0.0),
                                         vertex3(1000.0, 2000.0, 0.0), vertex3(1000.0, 2100.0, 0.0),
                                         unit_of_measure::meter());
    ASSERT_NE(d.cached_operation(), nullptr);
    eng_expect_near(eng_forward(*d.cached_operation(), p), vertex3(100.0, 0.0, 0.0));

    // One point: local axis factors 2 against 1 double the distances.
    d.set_engineering_grid(vertex3(0.0, 0.0, 0.0), vertex3(1000.0, 2000.0, 0.0), vertex3(2.0, 2.0, 1.0),
                           vertex3(1.0, 1.0, 1.0), 0.0, 0.0, unit_of_measure::meter());
    eng_expect_near(eng_forward(*d.cached_operation(), p), vertex3(200.0, 0.0, 0.0));

    // Replaced, then cleared: the example again, then no grid at all.
    d.set_operation(eng_example_grid().release(), false);
    eng_expect_near(eng_forward(*d.cached_operation(), p), vertex3(0.0, 100.0, 0.0));
    d.clear_operation();
    ASSERT_NE(d.cached_operation(), nullptr);
    eng_expect_near(eng_forward(*d.cached_operation(), p), p);
}

} // namespace
