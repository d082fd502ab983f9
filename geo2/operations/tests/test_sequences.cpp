/*
 * Exercises chains of coordinate operations: linking them into a numbered sequence, walking a
 * position along them in either direction, crossing from one datum to another and finding
 * operations by code or end. Most tests share an owner with two datums and a projection that
 * counts its calls and can be told to fail. A chain is filled first, linked next and only then
 * used to convert. It refers to operations that the owner or the test keeps alive; the one thing
 * it keeps alive itself is a projection cloned to bridge a gap.
 */
#include "geo2/operations/operation_sequences.h"

#include "operations_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Hvl::geo2;
using Hvl::geo2::testing::counting_operation;
using Hvl::geo2::testing::make_projection;
using Hvl::geo2::testing::test_owner;

namespace {
constexpr double seq_tol_m = 1e-4;                      // 0.1 mm
constexpr double seq_tol_rad = 1.5696105811844188e-11;  // 0.1 mm at the mean radius

// Two datums (0: WGS 84, 1: GRS 1980), a projection on datum 0.
struct two_datums {
    two_datums()
    {
        // The order of these two calls fixes the codes 0 and 1 that the tests use.
        owner.add_datum(geodetic_datum::wgs_84());
        owner.add_datum(geodetic_datum::grs_1980());
        // The owner keeps the projection alive and hands back a base pointer. The cast holds only
        // while make_projection builds a counting_operation.
        projection = static_cast<counting_operation*>(owner.adopt(make_projection("WGS 84", 0)));
    }
    operation* datum(int i) { return owner.datums[static_cast<std::size_t>(i)].get(); }

    test_owner owner;
    // Borrowed from owner, so valid only as long as it. The concrete type lets tests read
    // forward_count and set fail_above.
    counting_operation* projection = nullptr;
};
} // namespace

TEST(DatumConversion, LinkAndNumberNumbersTwoPerOperation)
{
    two_datums f;
    auto engineering = std::make_unique<engineering_datum_operation>(nullptr);
    engineering->set_codes(0);
    datum_conversion chain(0);
    // An empty chain has nothing to link and answers false instead of throwing.
    EXPECT_FALSE(chain.link_and_number());
    chain.push_back(f.datum(0));
    chain.push_back(f.projection);
    chain.push_back(engineering.get());
    EXPECT_TRUE(chain.link_and_number());
    EXPECT_EQ(chain.size(), 3);
    EXPECT_EQ(chain.bridge_count(), 0U);
    // Operation i gets 2i at its source and 2i + 1 at its target, so the third one, i = 2, gets 4
    // and 5. A bridge put in between would shift the numbers after it, which is why the count of 0
    // is checked first.
    const int32_t expected[3][2] = {{0, 1}, {2, 3}, {4, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chain.at(i)->source_number(), expected[i][0]);
        EXPECT_EQ(chain.at(i)->target_number(), expected[i][1]);
    }
    // Index 3 is one past the end; both it and a negative index give null.
    EXPECT_EQ(chain.at(3), nullptr);
    EXPECT_EQ(chain.at(-1), nullptr);
}

// [datum operation ending geocentric][engineering starting projected]: the
// chain's projection is cloned in between; the chain holds the clone.
TEST(DatumConversion, BridgesAGeocentricToProjectedPairWithAClonedProjection)
{
    two_datums f;
    auto engineering = std::make_unique<engineering_datum_operation>(nullptr);
    engineering->set_codes(0);
    datum_conversion chain(0);
    chain.push_back(f.datum(0));
    chain.push_back(engineering.get());
    chain.push_back(f.projection);
    chain.link();
    // The clone goes in at index 1 and pushes the engineering operation to index 2. The projection
    // that was pushed last stays in the chain, so three operations become four.
    ASSERT_EQ(chain.size(), 4);
    EXPECT_EQ(chain.bridge_count(), 1U);
    EXPECT_EQ(chain.at(1)->type(), operation_type::map_projection);
    EXPECT_NE(chain.at(1), f.projection);
    EXPECT_EQ(chain.at(2), engineering.get());

    // Copies share the clone; it lives until the last copy goes.
    datum_conversion copy(chain);
    // The original is cleared before the copy is read, because a clone that belonged to the first
    // chain alone would be gone by now.
    chain.clear();
    ASSERT_EQ(copy.size(), 4);
    EXPECT_EQ(copy.at(1)->type(), operation_type::map_projection);
    EXPECT_EQ(copy.at(1)->source_end().kind(), kind::geographic_radians);
}

TEST(DatumConversion, UnbridgeablePairsThrowInvalidSequence)
{
    two_datums f;
    auto engineering = std::make_unique<engineering_datum_operation>(nullptr);
    engineering->set_codes(1); // no projection of datum 1 in the chain
    datum_conversion chain(0);
    chain.push_back(f.datum(0));
    chain.push_back(engineering.get());
    chain.push_back(f.projection);
    // Caught by hand because the exception's content matters: it names the two operations that
    // failed to meet, in chain order.
    try {
        chain.link();
        FAIL() << "no projection with the engineering operation's code";
    } catch (const invalid_sequence& e) {
        EXPECT_STREQ(e.what(), "geo2::error: Cannot link two unrelated operations");
        EXPECT_EQ(e.first(), f.datum(0));
        EXPECT_EQ(e.second(), engineering.get());
    }

    // A geographic start after an end without the metre bit.
    counting_operation degrees(operation_type::transformation_geo, kind::geographic_degrees,
                               kind::geographic_degrees, "X", 5);
    counting_operation radians(operation_type::transformation_geo, kind::geographic_radians,
                               kind::geographic_radians, "Y", 6);
    // Both operations are geographic, but one ends in degrees and the next starts in radians. No
    // unit step is put in between, so linking fails.
    datum_conversion odd(5);
    odd.push_back(&degrees);
    odd.push_back(&radians);
    EXPECT_THROW(odd.link(), invalid_sequence);
    // Asked directly, bridge reports the same gap with false, and a null operation as well; it is
    // link that turns the failure into an exception.
    EXPECT_FALSE(odd.bridge(&degrees, &radians));
    EXPECT_FALSE(odd.bridge(nullptr, &radians));

    // Equal kinds without a shared end are accepted as they are.
    counting_operation first(operation_type::transformation_geo, kind::geographic_radians,
                             kind::geographic_radians, "A", 7);
    counting_operation second(operation_type::transformation_geo, kind::geographic_radians,
                              kind::geographic_radians, "B", 8);
    // Names and codes differ here, "A" 7 against "B" 8, and only the kind agrees. The size of 2
    // shows that nothing was inserted.
    datum_conversion equal(7);
    equal.push_back(&first);
    equal.push_back(&second);
    EXPECT_NO_THROW(equal.link());
    EXPECT_EQ(equal.size(), 2);
}

TEST(DatumConversion, ConvertToWalksForwardAndBack)
{
    two_datums f;
    f.owner.chains.add(0, f.projection);
    ASSERT_TRUE(f.owner.chains.link_all());

    position_item p("", 0, kind::geographic_radians, {0.05, 0.1, 12.0});
    f.owner.chains.convert_to(p, kind::projected_metres);
    EXPECT_EQ(p.kind(), kind::projected_metres);
    // The projection multiplies all three components by 6.4e6, the height too, so 0.05 becomes
    // 320000. The expected values use the same products, which allows an exact comparison.
    EXPECT_EQ(p.value(), vertex3(0.05 * 6.4e6, 0.1 * 6.4e6, 12.0 * 6.4e6));
    EXPECT_EQ(f.projection->forward_count, 1);

    // The way back runs the projection's inverse, where rounding may creep in, so the results are
    // compared within tolerances.
    f.owner.chains.convert_to(p, kind::geographic_radians);
    EXPECT_EQ(p.kind(), kind::geographic_radians);
    EXPECT_NEAR(p.value().x, 0.05, seq_tol_rad);
    EXPECT_NEAR(p.value().z, 12.0, seq_tol_m);

    position_item geocentric("", 0, kind::geocentric_metres, {1.0, 2.0, 3.0});
    // The chain offers no way from geocentric to projected, so the position comes back as it was
    // and nothing is thrown. A caller has to look at the kind to learn whether the conversion took
    // place.
    f.owner.chains.convert_to(geocentric, kind::projected_metres);
    EXPECT_EQ(geocentric.kind(), kind::geocentric_metres);
    EXPECT_EQ(geocentric.value(), vertex3(1.0, 2.0, 3.0));

    // Builds the position from a bare triple, its code and its kind before walking: 0.01 times
    // 6.4e6 is 64000.
    const position_item made = f.owner.chains.find(0)->convert({0.01, 0.02, 0.0}, 0, kind::geographic_radians,
                                                               kind::projected_metres);
    EXPECT_EQ(made.value(), vertex3(0.064e6, 0.128e6, 0.0));

    // A step that fails stops the walk with its flag in the position.
    f.projection->fail_above = 0.5;
    // x = 1.0 lies above the limit of 0.5, so the forward step fails.
    position_item far("", 0, kind::geographic_radians, {1.0, 0.1, 0.0});
    f.owner.chains.convert_to(far, kind::projected_metres);
    EXPECT_FALSE(far.is_valid());
    // The mask tests for this flag whatever other state bits are set beside it.
    EXPECT_EQ(far.state() & state::no_value_for_point, state::no_value_for_point);
}

TEST(DatumTransformation, AppliesThroughANullTransformation)
{
    two_datums f;
    auto null_op = std::make_unique<null_transformation_operation>(kind::geocentric_metres);
    // The step leads from datum 0 to datum 1 and leaves the geocentric coordinates as they are;
    // only the code changes.
    null_op->set_end_codes(0, 1, false);
    operation* step = f.owner.adopt(std::move(null_op));

    datum_transformation path(0, 0);
    // The first datum operation runs forward to geocentric, the step changes the datum, and the
    // second datum operation runs backward to geographic.
    path.push_back(f.datum(0));
    path.push_back(step);
    path.push_back(f.datum(1));
    path.set_to_datum(1);

    const vertex3 start(0.2, 0.7, 100.0);
    position_item p("", 0, kind::geographic_radians, start);
    path.apply(p, 1, kind::geographic_radians);
    EXPECT_EQ(p.code(), 1);
    EXPECT_EQ(p.kind(), kind::geographic_radians);
    // Same geocentric point on GRS 1980: the latitude moves by a hair.
    const vertex3 wgs = geographic_to_geocentric(datum_ellipsoid::wgs_84()).apply(start);
    // The expected point is worked out with the bare transforms, without any path or operation, so
    // a mistake in walking the path can't hide in it.
    const vertex3 expected = geocentric_to_geographic(datum_ellipsoid::grs_1980()).apply(wgs);
    EXPECT_NEAR(p.value().y, expected.y, seq_tol_rad);
    EXPECT_NEAR(p.value().z, expected.z, seq_tol_m);

    const position_item direct = path.apply_value(start, kind::geographic_radians, 1, kind::geographic_radians);
    EXPECT_EQ(direct.code(), 1);
    EXPECT_NEAR(direct.value().z, expected.z, seq_tol_m);

    // With no steps the start comes back valid under the path's code, and still as geographic
    // radians although geocentric was asked for.
    datum_transformation empty(3, 3);
    const position_item same = empty.apply_value(start, kind::geographic_radians, 3, kind::geocentric_metres);
    EXPECT_EQ(same.value(), start);
    EXPECT_EQ(same.kind(), kind::geographic_radians);
    EXPECT_EQ(same.code(), 3);
    EXPECT_EQ(same.state(), 15);
}

// The transformation operation takes a geographic position through the
// owner's geodetic datum operation of its datum.
TEST(DatumTransformation, GeographicInputGoesThroughTheOwnersDatumOperation)
{
    two_datums f;
    auto null_op = std::make_unique<null_transformation_operation>(kind::geocentric_metres);
    null_op->set_end_codes(0, 1, false);
    transformation_operation* step = static_cast<transformation_operation*>(f.owner.adopt(std::move(null_op)));

    const position_item geographic("", 0, kind::geographic_radians, {0.2, 0.7, 100.0});
    EXPECT_THROW(step->apply(geographic), undefined_result); // the datum operation holds no value yet
    // The datum operation must run first: the step doesn't convert the geographic position itself
    // but takes the geocentric result left at the datum operation's target end.
    f.datum(0)->forward(geographic);
    const position_item* r = step->apply(geographic);
    EXPECT_EQ(r->code(), 1);
    EXPECT_EQ(r->kind(), kind::geocentric_metres);
    EXPECT_EQ(r->value(), f.datum(0)->target_end().value());

    // Without an owner there is no datum operation to ask, so geographic input throws, while
    // geocentric input needs no such help and goes straight through.
    null_transformation_operation orphan(kind::geocentric_metres);
    EXPECT_THROW(orphan.apply(geographic), undefined_result);
    const position_item geocentric("", -1, kind::geocentric_metres, {1.0, 2.0, 3.0});
    EXPECT_EQ(orphan.apply(geocentric)->value(), geocentric.value());

    // The owner's position_to: datum 0 projected-free conversion to datum 1.
    datum_transformation path(0, 1);
    path.push_back(f.datum(0));
    path.push_back(step);
    path.push_back(f.datum(1));
    f.owner.transformations.add(0, path);
    position_item moved("", 0, kind::geographic_radians, {0.2, 0.7, 100.0});
    // Finds the path registered from datum 0 to datum 1 and moves the position along it in place.
    f.owner.position_to(moved, 1, kind::geographic_radians);
    EXPECT_EQ(moved.code(), 1);
}

TEST(OperationMaps, AddAndFind)
{
    two_datums f;
    operation_map map;
    // A negative code and a null operation are both ignored without an error.
    map.add(-1, f.datum(0));
    map.add(2, nullptr);
    EXPECT_EQ(map.size(), 0U);
    map.add(0, f.datum(0));
    map.add(0, f.projection);
    map.add(1, f.datum(1));
    // The size counts codes, not operations: two operations share code 0 and one has code 1.
    EXPECT_EQ(map.size(), 2U);
    EXPECT_EQ(map.find(0)->size(), 2);
    EXPECT_EQ(map.find(0)->key(), 0);
    EXPECT_EQ(map.find_by_type_and_code(operation_type::map_projection, 0), f.projection);
    EXPECT_EQ(map.find_by_type_and_code(operation_type::map_projection, 1), nullptr);
    EXPECT_EQ(map.find_by_end(kind::geocentric_metres, 1), f.datum(1));
    // The type is needed to tell them apart, since the projection on datum 0 has an end in
    // geographic radians too.
    EXPECT_EQ(map.find_by_type_and_end(operation_type::geodetic_datum, kind::geographic_radians, 0), f.datum(0));
    EXPECT_EQ(map.find_by_end(kind::geocentric_metres, 5), nullptr);

    // The position goes to each operation with a fitting end, here both the datum operation and
    // the projection of code 0.
    map.set_position({0.1, 0.2, 0.0}, 0, kind::geographic_radians);
    EXPECT_TRUE(f.datum(0)->has_value(0, kind::geographic_radians));
    EXPECT_TRUE(f.projection->has_value(0, kind::geographic_radians));
    map.reset_values();
    EXPECT_FALSE(f.datum(0)->has_any_value());
    EXPECT_TRUE(map.link_all());
    map.clear();
    EXPECT_EQ(map.size(), 0U);

    datum_transformation_map paths;
    paths.add(-1, datum_transformation(0, 1));
    paths.add(0, datum_transformation(0, 1));
    paths.add(0, datum_transformation(0, 2));
    // Again the starting datums are counted: the paths 0 to 1 and 0 to 2 share one entry, and the
    // one added under -1 was dropped.
    EXPECT_EQ(paths.size(), 1U);
    EXPECT_EQ(paths.find(0, 2)->to_datum(), 2);
    // An unknown or negative datum on either side gives null, so callers must test the result.
    EXPECT_EQ(paths.find(0, 3), nullptr);
    EXPECT_EQ(paths.find(-1, 1), nullptr);
    EXPECT_EQ(paths.find(0, -1), nullptr);
    EXPECT_EQ(paths.find(4, 1), nullptr);
    paths.clear();
    EXPECT_EQ(paths.size(), 0U);
}

TEST(KindHelpers, GainsAndDifferences)
{
    auto projection = make_projection("A", 0);
    geodetic_datum_operation datum(datum_ellipsoid::wgs_84(), datum_meridian::greenwich());
    EXPECT_EQ(kind_gain(*projection), kind::projected);
    EXPECT_EQ(kind_gain(datum), 0);
    // 274 to 4116 is radians to projected metres, the projection's own direction. The reverse
    // counts as backward, and an operation without gain, equal kinds or a null operation give
    // false.
    EXPECT_TRUE(kind_gain_forward(274, 4116, projection.get()));
    EXPECT_FALSE(kind_gain_forward(4116, 274, projection.get()));
    EXPECT_TRUE(kind_gain_backward(4116, 274, projection.get()));
    EXPECT_FALSE(kind_gain_forward(274, 4116, &datum));
    EXPECT_FALSE(kind_gain_forward(274, 274, projection.get()));
    EXPECT_FALSE(kind_gain_forward(274, 4116, nullptr));
    // Both results are differences of the low bytes: 274 is 0x0112 and 4116 is 0x1014, so 0x14 -
    // 0x12 = 2; 4132 is 0x1024, so 0x24 - 0x14 = 0x10.
    EXPECT_EQ(kind_difference(274, 4116), 2);
    EXPECT_EQ(kind_difference(4116, 4132), 0x20 - 0x10);
}

TEST(Operation, ReachableBringsAPositionToTheWantedFormThroughTheOwner)
{
    two_datums f;
    counting_operation helmert(operation_type::transformation_matrix, kind::geocentric_metres,
                               kind::geocentric_metres, "WGS 84", 0);
    const position_item wanted("WGS 84", 0, kind::geocentric_metres);
    position_item p("", 0, kind::geographic_radians, {0.2, 0.7, 100.0});
    EXPECT_FALSE(helmert.reachable(p, wanted)); // no owner
    helmert.set_owner(&f.owner);
    // On success p itself is converted, so each check below starts from the form the one before it
    // left.
    EXPECT_TRUE(helmert.reachable(p, wanted));
    EXPECT_EQ(p.kind(), kind::geocentric_metres);
    EXPECT_EQ(p.value(), geographic_to_geocentric(datum_ellipsoid::wgs_84()).apply({0.2, 0.7, 100.0}));

    const position_item geographic("WGS 84", 0, kind::geographic_radians);
    EXPECT_TRUE(helmert.reachable(p, geographic));
    EXPECT_EQ(p.kind(), kind::geographic_radians);
    EXPECT_NEAR(p.value().y, 0.7, seq_tol_rad);

    const position_item unknown("", 9, kind::geocentric_metres);
    EXPECT_FALSE(helmert.reachable(p, unknown));
    // The same wanted form, asked for in two ways: the check by kind accepts it, while the full
    // check refuses code 9, a datum the owner doesn't have.
    EXPECT_TRUE(helmert.reachable_by_kind(p, position_item("", 9, kind::projected_metres)));
    EXPECT_FALSE(helmert.reachable(p, position_item("", 9, kind::projected_metres)));
}
