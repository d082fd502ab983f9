#include "geo2/operations/operation.h"

#include "operations_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Hvl::geo2;
using Hvl::geo2::testing::counting_operation;
using Hvl::geo2::testing::make_projection;
using Hvl::geo2::testing::test_owner;

namespace {
counting_operation make_step(int32_t code = 0)
{
    return counting_operation(operation_type::transformation_grid, kind::geocentric_metres,
                              kind::geocentric_metres, "D", code);
}
} // namespace

TEST(ErrorPolicy, ModesTable)
{
    const vertex3 v(1.0, 2.0, 3.0);
    for (int32_t mode : {0, 1, 4, -1}) {
        EXPECT_EQ(error_policy(mode).apply(v, false), v) << mode;
        EXPECT_EQ(error_policy(mode).apply(v, true), v) << mode;
    }
    const vertex3 all = error_policy(2).apply(v, false);
    EXPECT_TRUE(std::isnan(all.x) && std::isnan(all.y) && std::isnan(all.z));
    const vertex3 height = error_policy(2).apply(v, true);
    EXPECT_EQ(height.x, 1.0);
    EXPECT_EQ(height.y, 2.0);
    EXPECT_TRUE(std::isnan(height.z));

    error_policy raising(3);
    try {
        raising.apply(v, false);
        FAIL() << "mode 3 must throw";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "Unknown error");
    }
    raising.set_message("grid has no value here");
    try {
        raising.apply(v, false);
        FAIL() << "mode 3 must throw";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "grid has no value here");
    }
    raising.set_mode(3);
    EXPECT_TRUE(raising.message().empty());
}

TEST(OperationTypeName, CodesZeroToFourteenAndOthers)
{
    const char* names[] = {"operation_null",
                           "operation_geodetic_datum",
                           "operation_vertical_datum",
                           "operation_engineering_datum",
                           "operation_transformation_matrix",
                           "operation_transformation_poly",
                           "operation_transformation_grid",
                           "operation_transformation_geo",
                           "operation_map_projection",
                           "operation_grid_position",
                           "operation_grid_height",
                           "operation_tin_position",
                           "operation_tin_height",
                           "operation_fixed_shift",
                           "operation_norway_offshore"};
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(operation_type_name(i), names[i]);
    EXPECT_EQ(operation_type_name(15), "??");
    EXPECT_EQ(operation_type_name(-1), "??");
}

TEST(Operation, FailedStepTakesTheUndefinedPolicyAndOwnerModeZeroIsSkipped)
{
    test_owner owner;
    auto op = make_step();
    op.fail_above = 100.0;
    op.set_owner(&owner);
    const position_item far("D", 0, kind::geocentric_metres, {500.0, 1.0, 2.0});

    // Owner at mode 0: the operation's own mode 1 passes the input.
    position_item* r = op.forward(far);
    EXPECT_EQ(r->value(), far.value());
    EXPECT_EQ(r->state(), state::no_value_for_point | 15);
    EXPECT_FALSE(r->is_valid());

    // The owner's mode, once set, wins.
    owner.set_result_policy(2);
    op.clear_values();
    r = op.forward(far);
    EXPECT_TRUE(std::isnan(r->value().x) && std::isnan(r->value().z));

    op.height_only = true;
    op.clear_values();
    r = op.forward(far);
    EXPECT_EQ(r->value().x, 500.0);
    EXPECT_TRUE(std::isnan(r->value().z));

    owner.set_result_policy(3);
    op.clear_values();
    EXPECT_THROW(op.forward(far), geo_error);
}

TEST(Operation, InvalidInputIsFlaggedNotPassedOffAsConverted)
{
    auto projection = make_projection("ED50", 2);
    const position_item wrong("ED50", 2, kind::geocentric_metres, {1.0, 2.0, 3.0});
    position_item* r = projection->forward(wrong);
    EXPECT_EQ(r, &projection->target_end());
    EXPECT_EQ(r->value(), wrong.value());
    EXPECT_EQ(r->state(), state::invalid_input | 15);
    EXPECT_FALSE(r->is_valid());
    EXPECT_EQ(projection->forward_count, 0);
    EXPECT_EQ(projection->invalid_input_policy().message(),
              "Invalid Input in operation: operation_map_projection, input: "
              "(1.000000000000000,2.000000000000000,3.000000000000000), expected: "
              "(0.000000000000000,0.000000000000000,0.000000000000000)");
    EXPECT_THROW(projection->target(), undefined_result);

    // Backward names the target end as the expected one too; the value goes to the source.
    const position_item geographic("ED50", 2, kind::geographic_radians, {0.1, 0.2, 0.0});
    r = projection->backward(geographic);
    EXPECT_EQ(r, &projection->source_end());
    EXPECT_EQ(r->state() & state::invalid_input, state::invalid_input);

    // A fitting input afterwards computes and gives a valid end again.
    r = projection->forward(geographic);
    EXPECT_TRUE(r->is_valid());
    EXPECT_EQ(r->value(), vertex3(0.64e6, 1.28e6, 0.0));

    projection->invalid_input_policy().set_mode(2);
    r = projection->forward(wrong);
    EXPECT_TRUE(std::isnan(r->value().x));
    EXPECT_FALSE(r->is_valid());

    projection->invalid_input_policy().set_mode(3);
    try {
        projection->forward(wrong);
        FAIL() << "mode 3 must throw";
    } catch (const geo_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid Input in operation: operation_map_projection, input: (1.0", 0),
                  0U);
    }
}

TEST(Operation, ForwardCachesTheLastPair)
{
    auto op = make_step();
    const position_item in("D", 0, kind::geocentric_metres, {1.0, 2.0, 3.0});
    EXPECT_EQ(op.forward(in)->value(), vertex3(3.0, 5.0, 7.0));
    EXPECT_EQ(op.forward(in)->value(), vertex3(3.0, 5.0, 7.0));
    EXPECT_EQ(op.forward_count, 1);
    // A point within the source tolerance is another point all the same.
    const position_item near("D", 0, kind::geocentric_metres, {1.00005, 2.0, 3.0});
    EXPECT_NEAR(op.forward(near)->value().x, 3.0001, 1e-12);
    EXPECT_EQ(op.forward_count, 2);
    const position_item moved("D", 0, kind::geocentric_metres, {1.5, 2.0, 3.0});
    op.forward(moved);
    EXPECT_EQ(op.forward_count, 3);
    op.forward(moved);
    EXPECT_EQ(op.forward_count, 3);
}

TEST(Operation, PositionComputesFromTheOtherEndOrThrows)
{
    auto op = make_step(4);
    EXPECT_THROW(op.position(4, kind::geocentric_metres), undefined_result);
    op.set_end_codes(4, 5, false);
    op.set_position({1.0, 1.0, 1.0}, 4, kind::geocentric_metres);
    EXPECT_EQ(op.position(5, kind::geocentric_metres), vertex3(3.0, 3.0, 3.0));
    EXPECT_EQ(op.forward_count, 1);
    EXPECT_EQ(op.position(4, kind::geocentric_metres), vertex3(1.0, 1.0, 1.0));

    // The source matched, neither end is valid: no look at the target.
    auto both = make_step(4);
    try {
        both.position(4, kind::geocentric_metres);
        FAIL() << "no value at either end";
    } catch (const undefined_result& e) {
        EXPECT_STREQ(e.what(), "geo2::error: result not defined");
        EXPECT_EQ(e.where(), vertex3(0.0, 0.0, 0.0));
    }
    EXPECT_THROW(both.valued_end(4, kind::geocentric_metres), undefined_result);
}

TEST(Operation, NumberingAndConvertToBounds)
{
    auto op = make_step(0);
    op.set_end_codes(0, 1, false);
    EXPECT_EQ(op.assign_numbers(0), 2);
    EXPECT_EQ(op.source_number(), 0);
    EXPECT_EQ(op.target_number(), 1);
    EXPECT_EQ(op.find_by_number(1), &op);
    EXPECT_EQ(op.find_by_number(2), nullptr);

    position_item p("D", 0, kind::geocentric_metres, {1.0, 1.0, 1.0});
    EXPECT_FALSE(op.convert_to(p, 2, 1, kind::geocentric_metres));
    EXPECT_EQ(p.value(), vertex3(1.0, 1.0, 1.0));
    EXPECT_TRUE(op.convert_to(p, 1, 1, kind::geocentric_metres));
    EXPECT_EQ(p.value(), vertex3(3.0, 3.0, 3.0));
    EXPECT_EQ(p.code(), 1);
    EXPECT_TRUE(op.convert_back_to(p, 0, 0, kind::geocentric_metres));
    EXPECT_EQ(p.value(), vertex3(1.0, 1.0, 1.0));

    std::vector<int32_t> numbers;
    EXPECT_EQ(op.collect_numbers(1, kind::geocentric_metres, numbers), 1);
    EXPECT_EQ(numbers, std::vector<int32_t>{1});
    numbers.clear();
    EXPECT_EQ(op.collect_valued_numbers(numbers), 2);

    // A step that left a failure flag does not convert.
    op.fail_above = 100.0;
    position_item far("D", 0, kind::geocentric_metres, {500.0, 1.0, 1.0});
    EXPECT_FALSE(op.convert_to(far, 0, 1, kind::geocentric_metres));
    EXPECT_EQ(far.code(), 1);
    EXPECT_FALSE(far.is_valid());
    position_item named("", kind::geocentric_metres, {700.0, 1.0, 1.0});
    named.set_name("D");
    op.set_end_names("D", "D2", false);
    op.set_codes(-1);
    EXPECT_FALSE(op.convert_to(named, 0, std::string("D2"), kind::geocentric_metres));
    EXPECT_EQ(named.name(), "D2");
}

TEST(Operation, EndsNamesCodesAndLookups)
{
    auto op = make_step(-1);
    EXPECT_FALSE(op.shares_end_with(nullptr));
    EXPECT_TRUE(op.shares_end_with(&op));
    op.set_end_codes(5, 7, true);
    EXPECT_EQ(op.source_end().code(), 7);
    EXPECT_EQ(op.target_end().code(), 5);
    EXPECT_EQ(op.code(), 7);
    op.set_end_names("S", "T", true);
    EXPECT_EQ(op.source_end().name(), "T");
    EXPECT_EQ(op.target_end().name(), "S");
    EXPECT_EQ(op.name(), "T");
    EXPECT_TRUE(op.has_source_reference());
    EXPECT_EQ(op.find_by_type_and_code(operation_type::transformation_grid, 7), &op);
    EXPECT_EQ(op.find_by_type_and_code(operation_type::transformation_matrix, 7), nullptr);
    EXPECT_EQ(op.find_by_type_and_end(operation_type::transformation_grid, kind::geocentric_metres, 5), &op);
    EXPECT_EQ(op.find_by_end(kind::geographic_radians, 5), nullptr);
    EXPECT_EQ(op.find_by_end(kind::any, std::string("S")), &op);
    EXPECT_EQ(op.find_by_end(kind::any, std::string("X")), nullptr);
    EXPECT_EQ(op.owner_operation(operation_type::geodetic_datum, 0), nullptr);

    const position_item input("T", kind::geocentric_metres, {1.0, 0.0, 0.0});
    EXPECT_EQ(op.apply(input), &op.target_end());
    const position_item other("X", kind::geocentric_metres, {1.0, 0.0, 0.0});
    EXPECT_EQ(op.apply(other), &other);
    EXPECT_TRUE(op.ellipsoids_differ(geodetic_datum(), geodetic_datum()));
    EXPECT_FALSE(op.ellipsoids_match(geodetic_datum(), geodetic_datum()));
}

TEST(Operation, CopyKeepsEndsAndPoliciesAndStartsWithEmptyScratch)
{
    test_owner owner;
    auto op = make_step(3);
    op.set_owner(&owner);
    op.assign_numbers(6);
    op.undefined_policy().set_mode(2);
    op.forward(position_item("D", 3, kind::geocentric_metres, {1.0, 1.0, 1.0}));
    const counting_operation copy(op);
    EXPECT_EQ(copy.owner(), &owner);
    EXPECT_EQ(copy.source_number(), 6);
    EXPECT_EQ(copy.target_end().value(), vertex3(3.0, 3.0, 3.0));
    EXPECT_TRUE(copy.target_end().is_valid());
    EXPECT_TRUE(std::isnan(copy.apply_error_policy({1.0, 1.0, 1.0}, false).x)); // mode 2 copied
}

namespace {
// A definition that counts how often it builds.
class counting_builder : public operation_builder {
public:
    std::unique_ptr<operation> create_operation() const override
    {
        ++builds;
        return std::make_unique<counting_operation>(make_step(builds));
    }
    int32_t operation_type() const override { return operation_type::transformation_grid; }
    mutable int builds = 0;
};
} // namespace

TEST(OperationBuilder, CachesOneOperationAndCopiesAsTheDefinitionsNeed)
{
    counting_builder empty;
    EXPECT_EQ(empty.rebuild_operation(), nullptr);
    EXPECT_EQ(empty.builds, 0);

    counting_builder b;
    operation* first = b.get_operation();
    EXPECT_EQ(b.get_operation(), first);
    EXPECT_EQ(b.builds, 1);
    operation* rebuilt = b.rebuild_operation();
    EXPECT_EQ(b.builds, 2);
    EXPECT_EQ(b.cached_operation(), rebuilt);
    EXPECT_EQ(rebuilt->code(), 2);

    const counting_builder copied(b);
    EXPECT_EQ(copied.cached_operation(), nullptr);
    counting_builder assigned;
    assigned = b;
    ASSERT_NE(assigned.cached_operation(), nullptr);
    EXPECT_NE(assigned.cached_operation(), b.cached_operation());
    EXPECT_EQ(assigned.cached_operation()->code(), 2);
    EXPECT_EQ(b.builds, 2); // cloned, not built
    assigned = empty;
    EXPECT_EQ(assigned.cached_operation(), nullptr);

    counting_builder moved(std::move(b));
    EXPECT_EQ(moved.cached_operation(), rebuilt);
    EXPECT_EQ(b.cached_operation(), nullptr);
    moved.reset_operation();
    EXPECT_EQ(moved.cached_operation(), nullptr);
}
