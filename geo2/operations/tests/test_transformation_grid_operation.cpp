#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/transformation_grid_operation.h"
#include "transformations_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Hvl::geo2;
using Hvl::geo2::testing::counting_operation;
using Hvl::geo2::testing::linear_transform;
using Hvl::geo2::testing::two_datum_owner;

namespace
{

// Degrees in one radian: dividing by it turns the tests' degrees into the radians that the
// operations take.
constexpr double gto_deg = 57.29577951308232;
constexpr double gto_tol_deg = 1e-9; // about 0.1 mm, far below every shift used here
constexpr double gto_tol_m = 1e-4;
// An angle of 10 degrees, 0.174533 radians, becomes about 1117010.7 m in this plane.
constexpr double gto_scale = 6.4e6; // the projection stand-in: radians times this

using gto_log = std::vector<std::string>;

// A grid with a known shift in its own kind; a point whose x lies above the
// limit has no value there and is marked as a real grid marks it.
class gto_known_grid : public operation
{
  public:
    // Both ends get the same kind, since a grid shifts within one coordinate system. The end names
    // are left empty at this point. The log may be null, and then nothing is recorded.
    gto_known_grid(uint16_t k, const vertex3& shift, gto_log* log)
        : operation(k, k, "", "", operation_type::grid_position), shift_(shift), log_(log)
    {
    }
    void release() override {}
    // The log pointer is copied too, so a clone writes into the same log, which has to outlive
    // both.
    std::unique_ptr<operation> clone() const override { return std::make_unique<gto_known_grid>(*this); }
    position_item* forward(const position_item& in) override { return step(in, true); }
    position_item* backward(const position_item& in) override { return step(in, false); }

    // In the grid's own kind, radians or metres. The default is so large that no point used here
    // exceeds it.
    double limit = 1e300;

  private:
    // Serves both directions: forward reads the source end and writes the target end, backward
    // does the reverse. The result is a pointer to this object's own end, so the next step
    // overwrites it.
    position_item* step(const position_item& in, bool forward)
    {
        // Logged ahead of the input check, so a rejected point leaves an entry as well.
        if (log_)
            log_->push_back(forward ? "grid+" : "grid-");
        position_item& from = forward ? source_ : target_;
        position_item& to = forward ? target_ : source_;
        // The value is read from this copy before either end is written, so the caller may pass
        // one of this operation's own ends.
        scratch_a_ = in;
        if (!reachable(scratch_a_, from))
            return reject_input(in, to, target_);
        const vertex3 v = scratch_a_.value();
        // The input end keeps its value too, so both ends hold a pair after a step.
        store_result(from, v);
        const double sign = forward ? 1.0 : -1.0;
        // Tests the incoming x, not the shifted one. The failed result carries the unshifted value
        // together with the mark, which lets a caller pass the point on unchanged.
        if (v.x > limit)
            store_failed_result(to, state::no_value_for_point, v, false);
        else
            store_result(to, vertex3(v.x + sign * shift_.x, v.y + sign * shift_.y, v.z + sign * shift_.z));
        return &to;
    }

    vertex3 shift_;
    // Not owned; null means no logging.
    gto_log* log_;
};

// A projection stand-in of type 8 (radians times gto_scale) that logs its steps.
class gto_logged_projection : public counting_operation
{
  public:
    gto_logged_projection(std::string tag, gto_log* log)
        : counting_operation(operation_type::map_projection, kind::geographic_radians, kind::projected_metres, "",
                             -1),
          tag_(std::move(tag)), log_(log)
    {
        step = linear_transform(gto_scale, 0.0);
    }
    std::unique_ptr<operation> clone() const override { return std::make_unique<gto_logged_projection>(*this); }
    position_item* forward(const position_item& in) override
    {
        // Writes without a null test, so a log must be given whenever projections are used. Plus
        // stands for radians to metres, minus for the way back.
        log_->push_back(tag_ + "+");
        return counting_operation::forward(in);
    }
    position_item* backward(const position_item& in) override
    {
        log_->push_back(tag_ + "-");
        return counting_operation::backward(in);
    }

  private:
    std::string tag_;
    gto_log* log_;
};

// The two datums have different ellipsoids, so the same point has a clearly different height on
// each once it goes through geocentric coordinates.
geodetic_datum gto_dhdn() { return geodetic_datum("DHDN", datum_ellipsoid::bessel_1841(), datum_meridian::greenwich()); }
geodetic_datum gto_etrs() { return geodetic_datum("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian::greenwich()); }

// A Helmert step that only lifts Z, so its height is easy to tell from the grid's.
std::unique_ptr<operation> gto_helmert(double tz = 5.0)
{
    // Rotations and scale are left out, so the inverse is simply a translation by -tz; the checks
    // of the backward direction rely on that.
    return transformation_matrix(0.0, 0.0, tz, unit_of_measure::meter()).create_operation();
}

// The order of the fields matters, because tests fill them by position: {true, false} means
// projections without a Helmert part.
struct gto_parts {
    bool projected = false;
    bool helmert = false;
    double limit = 1e300;
};

// The shifts are far above the tolerances: 1e-6 radians are 5.7e-5 degrees against 1e-9, and 100 m
// in the plane are 100 / 6.4e6 = 1.5625e-5 radians.
std::unique_ptr<transformation_grid_operation> gto_make(const gto_parts& parts, gto_log* log)
{
    const uint16_t k = parts.projected ? kind::projected_metres : kind::geographic_radians;
    const vertex3 shift = parts.projected ? vertex3(100.0, -50.0, 0.0) : vertex3(1e-6, 2e-6, 0.0);
    auto grid = std::make_unique<gto_known_grid>(k, shift, log);
    grid->limit = parts.limit;
    std::unique_ptr<operation> helmert = parts.helmert ? gto_helmert() : nullptr;
    if (!parts.projected)
        return std::make_unique<transformation_grid_operation>(std::move(grid), std::move(helmert));
    // Both projections are handed over in their own forward sense, radians to metres. The
    // composite has to run the target one backward to leave the plane again.
    return std::make_unique<transformation_grid_operation>(std::make_unique<gto_logged_projection>("src", log),
                                                           std::move(grid),
                                                           std::make_unique<gto_logged_projection>("tgt", log),
                                                           std::move(helmert));
}

// The Helmert result alone, geographic in degrees on the other datum.
vertex3 gto_helmert_only(two_datum_owner& run, const vertex3& degrees, int from, double tz)
{
    // 0 gives 1 and 1 gives 0.
    const int to = 1 - from;
    position_item p(run.owner.names[static_cast<std::size_t>(from)], from, kind::geographic_radians,
                    vertex3(degrees.x / gto_deg, degrees.y / gto_deg, degrees.z));
    p.store_value(p.value());
    const vertex3 g = run.owner.datums[static_cast<std::size_t>(from)]->forward(p)->value();
    position_item q(run.owner.names[static_cast<std::size_t>(to)], to, kind::geocentric_metres,
                    vertex3(g.x, g.y, g.z + tz));
    q.store_value(q.value());
    const vertex3 r = run.owner.datums[static_cast<std::size_t>(to)]->backward(q)->value();
    return vertex3(r.x * gto_deg, r.y * gto_deg, r.z);
}

// x and y are angles in degrees, z is a height in metres, hence the two tolerances.
void gto_expect_near(const vertex3& a, const vertex3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, gto_tol_deg) << what;
    EXPECT_NEAR(a.y, b.y, gto_tol_deg) << what;
    EXPECT_NEAR(a.z, b.z, gto_tol_m) << what;
}

} // namespace

TEST(TransformationGridOperation, GeographicShiftBothWays)
{
    two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({}, nullptr));
    const vertex3 in(10.0, 50.0, 100.0);
    const position_item out = run.forward(in);
    EXPECT_TRUE(out.is_valid());
    // Without a Helmert part the height goes through unchanged, so 100 is expected although the
    // ellipsoids differ.
    gto_expect_near(out.value(), vertex3(10.0 + 1e-6 * gto_deg, 50.0 + 2e-6 * gto_deg, 100.0), "forward");
    const position_item back = run.backward(out.value());
    EXPECT_TRUE(back.is_valid());
    gto_expect_near(back.value(), in, "backward");
}

TEST(TransformationGridOperation, ProjectedShiftRunsProjectionGridProjectionInOrder)
{
    gto_log log;
    two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({true, false}, &log));
    const vertex3 in(5.0, 52.0, 10.0);
    const position_item out = run.forward(in);
    // Into the plane, shift, out of the plane. The target projection runs backward because its
    // forward sense leads to metres.
    EXPECT_EQ(log, (gto_log{"src+", "grid+", "tgt-"}));
    EXPECT_TRUE(out.is_valid());
    // 100 m east and 50 m south in the stand-in's plane.
    gto_expect_near(out.value(),
                    vertex3(5.0 + 100.0 / gto_scale * gto_deg, 52.0 - 50.0 / gto_scale * gto_deg, 10.0), "forward");
    log.clear();
    run.step->clear_values(); // else the cached pair answers
    const position_item back = run.backward(out.value());
    // The mirror image of the forward run: each member goes the other way and the order is turned
    // round.
    EXPECT_EQ(log, (gto_log{"tgt+", "grid-", "src-"}));
    gto_expect_near(back.value(), in, "backward");
}

// Outside the grid: without a Helmert part the marks and the passed value
// come back; with one, its result, unmarked. The projected rows also show
// that the marks survive the target projection's step.
TEST(TransformationGridOperation, PointOutsideTheGrid)
{
    const vertex3 in(10.0, 50.0, 100.0);
    for (const bool projected : {false, true}) {
        for (const bool helmert : {false, true}) {
            gto_log log;
            // A limit of 0.0 puts the point outside in both kinds, as its x is about 0.17 radians
            // or 1117011 m.
            two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({projected, helmert, 0.0}, &log));
            const std::string what = std::string(projected ? "projected" : "geographic") +
                                     (helmert ? " with Helmert" : " without Helmert");
            const position_item out = run.forward(in);
            if (helmert) {
                EXPECT_EQ(out.state() & state::no_value_marks, 0) << what;
                EXPECT_TRUE(out.is_valid()) << what;
                // The fallback replaces the whole position, latitude and longitude included, not
                // just the height.
                gto_expect_near(out.value(), gto_helmert_only(run, in, 0, 5.0), what);
            } else {
                // Masking first leaves other state bits out of the comparison; among the no-value
                // marks exactly this one must be set.
                EXPECT_EQ(out.state() & state::no_value_marks, state::no_value_for_point) << what;
                gto_expect_near(out.value(), in, what);
            }
        }
    }
}

TEST(TransformationGridOperation, HeightComesFromTheHelmertPartInsideTheGrid)
{
    for (const bool projected : {false, true}) {
        gto_log log;
        two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({projected, true}, &log));
        const vertex3 in(10.0, 50.0, 100.0);
        const position_item out = run.forward(in);
        const vertex3 helmert = gto_helmert_only(run, in, 0, 5.0);
        EXPECT_TRUE(out.is_valid());
        EXPECT_NEAR(out.value().z, helmert.z, gto_tol_m) << projected;
        // Makes sure the height check above means something: if the two heights were nearly equal,
        // it would pass with the grid's height as well.
        EXPECT_GT(std::fabs(out.value().z - in.z), 1.0) << "the Helmert height differs from the grid's";
        // The longitude still comes from the grid: 1.5625e-5 radians by way of the plane, 1e-6
        // directly.
        const double dx = projected ? 100.0 / gto_scale : 1e-6;
        EXPECT_NEAR(out.value().x, in.x + dx * gto_deg, gto_tol_deg) << projected;
        // Backward the height is the inverse Helmert's again.
        run.step->clear_values();
        const position_item back = run.backward(out.value());
        EXPECT_NEAR(back.value().z, gto_helmert_only(run, out.value(), 1, -5.0).z, gto_tol_m) << projected;
        EXPECT_NEAR(back.value().x, in.x, gto_tol_deg) << projected;
        EXPECT_NEAR(back.value().y, in.y, gto_tol_deg) << projected;
    }
}

TEST(TransformationGridOperation, SwappedEndsKeepTheHelmertInDefinitionOrder)
{
    two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({false, true}, nullptr));
    // The fixture holds a plain operation pointer; the cast is valid because gto_make built this
    // very type.
    auto* op = static_cast<transformation_grid_operation*>(run.step);
    // The last argument swaps the ends, so the first name given lands on the target. The grid
    // follows the swap, while the Helmert part keeps the direction in which its parameters are
    // defined.
    op->set_end_names("DHDN", "ETRS89", true);
    op->set_end_codes(0, 1, true);
    EXPECT_EQ(op->source_end().name(), "ETRS89");
    EXPECT_EQ(op->grid_operation()->source_end().name(), "ETRS89");
    EXPECT_EQ(op->helmert_operation()->source_end().name(), "DHDN");
    EXPECT_EQ(op->helmert_operation()->source_end().code(), 0);

    // Forward now starts on ETRS89 (code 1): the inverse Helmert gives the height.
    const vertex3 in(10.0, 50.0, 100.0);
    position_item p("ETRS89", 1, kind::geographic_radians, vertex3(in.x / gto_deg, in.y / gto_deg, in.z));
    p.store_value(p.value());
    // Copied out of the datum operation, so the later use of the datums cannot change the input.
    const position_item g = *run.owner.datums[1]->forward(p);
    const position_item t = *op->forward(g);
    EXPECT_TRUE(t.is_valid());
    EXPECT_EQ(t.code(), 0);
    const vertex3 r = run.owner.datums[0]->backward(t)->value();
    EXPECT_NEAR(r.z, gto_helmert_only(run, in, 1, -5.0).z, gto_tol_m);
    // The grid itself still runs forward, so its shift is added, even though the Helmert part runs
    // backward for the height.
    EXPECT_NEAR(r.y * gto_deg, in.y + 2e-6 * gto_deg, gto_tol_deg);
}

TEST(TransformationGridOperation, NumbersSearchesAndValuesReachTheMembers)
{
    gto_log log;
    two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({true, true}, &log));
    auto* op = static_cast<transformation_grid_operation*>(run.step);
    // The return value is the next free number: two ends of the composite plus two for each of
    // four members make 10.
    EXPECT_EQ(op->assign_numbers(0), 10);
    EXPECT_EQ(op->source_number(), 0);
    EXPECT_EQ(op->target_number(), 9);
    // Listed in numbering order: source projection 1 and 2, grid 3 and 4, target projection 5 and
    // 6, Helmert 7 and 8. The composite's own ends enclose them with 0 and 9.
    operation* members[] = {op->source_projection_operation(), op->grid_operation(),
                            op->target_projection_operation(), op->helmert_operation()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(members[i]->source_number(), 1 + 2 * i) << i;
        EXPECT_EQ(members[i]->target_number(), 2 + 2 * i) << i;
    }
    EXPECT_EQ(op->find_by_number(9), op);
    EXPECT_EQ(op->find_by_number(3), op->grid_operation());
    EXPECT_EQ(op->find_by_type_and_end(operation_type::grid_position, kind::projected_metres, 0),
              op->grid_operation());
    // The name alone would fit several members; type and kind narrow it down to the target
    // projection's geographic end.
    EXPECT_EQ(op->find_by_type_and_end(operation_type::map_projection, kind::geographic_radians, "ETRS89"),
              op->target_projection_operation());
    EXPECT_EQ(op->find_by_type_and_code(operation_type::map_projection, 0), op->source_projection_operation());
    EXPECT_EQ(op->find_by_type_and_code(operation_type::transformation_grid, 0), op);
    EXPECT_EQ(op->find_by_type_and_end(operation_type::norway_offshore, kind::projected_metres, 0), nullptr);
    EXPECT_TRUE(op->has_end(0, kind::projected_metres));
    EXPECT_FALSE(op->has_end(7, kind::projected_metres));

    EXPECT_FALSE(op->has_value(0, kind::projected_metres));
    run.forward(vertex3(10.0, 50.0, 100.0));
    EXPECT_TRUE(op->has_value(0, kind::projected_metres));
    const position_item& projected = op->valued_end(0, kind::projected_metres);
    // Addresses are compared because the call has to return the member's own end, not a copy with
    // an equal value.
    EXPECT_EQ(&projected, &op->source_projection_operation()->target_end());
    EXPECT_NEAR(projected.value().x, 10.0 / gto_deg * gto_scale, 1e-6);
    EXPECT_EQ(&op->valued_end(1, kind::geocentric_metres), &op->target_end());
    // An end that no member has cannot be returned by reference, so the call throws; has_end is
    // the way to ask first.
    EXPECT_THROW(op->valued_end(5, kind::geographic_radians), undefined_result);
    std::vector<int32_t> numbers;
    EXPECT_EQ(op->collect_valued_numbers(numbers), 8);
    // The composite's ends come first, then projections and grid in order. The Helmert numbers 7
    // and 8 are not collected, hence 8 and not 10.
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 9, 1, 2, 3, 4, 5, 6}));

    op->clear_values();
    EXPECT_FALSE(op->has_value(0, kind::projected_metres));
    EXPECT_FALSE(op->has_any_value());
    EXPECT_FALSE(op->helmert_operation()->has_any_value());
}

TEST(TransformationGridOperation, ConversionsStopAtAMember)
{
    gto_log log;
    two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({true, false}, &log));
    auto* op = static_cast<transformation_grid_operation*>(run.step);
    // The conversions below start from such a number, so the numbers must be assigned before them.
    op->assign_numbers(0);
    const vertex3 in(10.0, 50.0, 100.0);
    position_item geo("DHDN", 0, kind::geographic_radians, vertex3(in.x / gto_deg, in.y / gto_deg, in.z));
    geo.store_value(geo.value());
    const position_item start = *run.owner.datums[0]->forward(geo);

    // convert_to changes the item in place, so each conversion begins with a new copy of start.
    position_item p = start;
    EXPECT_TRUE(op->convert_to(p, 0, 0, kind::projected_metres));
    // The wanted end lies behind the source projection, so neither the grid nor the target
    // projection may run.
    EXPECT_EQ(log, (gto_log{"src+"}));
    EXPECT_NEAR(p.value().y, in.y / gto_deg * gto_scale, 1e-6);

    // The whole way gives what forward gives and leaves it at the target end.
    p = start;
    EXPECT_TRUE(op->convert_to(p, 0, 1, kind::geocentric_metres));
    const vertex3 whole = p.value();
    // Without this, forward could answer from the values just stored and the comparison would show
    // nothing.
    op->clear_values();
    const vertex3 direct = op->forward(start)->value();
    EXPECT_NEAR(whole.x, direct.x, gto_tol_m);
    EXPECT_NEAR(whole.z, direct.z, gto_tol_m);

    // Past the last member nothing runs.
    p = start;
    log.clear();
    // The numbers in use run from 0 to 9, so a start at 10 finds no member to run.
    EXPECT_FALSE(op->convert_to(p, 10, 1, kind::geocentric_metres));
    EXPECT_TRUE(log.empty());

    // Back from the target to the source, and by name.
    position_item q = *op->forward(start);
    EXPECT_TRUE(op->convert_back_to(q, 9, 0, kind::geocentric_metres));
    EXPECT_NEAR(q.value().x, start.value().x, gto_tol_m);
    EXPECT_NEAR(q.value().z, start.value().z, gto_tol_m);
    q = *op->forward(start);
    // The forward run above has logged its own steps, which must not mix with those of the
    // conversion.
    log.clear();
    EXPECT_TRUE(op->convert_back_to(q, 9, std::string("ETRS89"), kind::projected_metres));
    EXPECT_EQ(log, (gto_log{"tgt+"}));
    EXPECT_EQ(q.name(), "ETRS89");
}

TEST(TransformationGridOperation, WithoutGridOrWithForeignInput)
{
    // The grid is the one required member: the Helmert part alone does not replace it, and both
    // directions throw.
    transformation_grid_operation empty(nullptr, gto_helmert());
    position_item g("x", 0, kind::geocentric_metres, vertex3(1.0, 2.0, 3.0));
    g.store_value(g.value());
    EXPECT_THROW(empty.forward(g), invalid_transformation);
    EXPECT_THROW(empty.backward(g), invalid_transformation);
    const geodetic_datum d = gto_dhdn();
    // Without a grid there is nothing to compare with, so even one datum given twice is reported
    // as differing.
    EXPECT_TRUE(empty.ellipsoids_differ(d, d));
    EXPECT_FALSE(empty.ellipsoids_match(d, d));

    // One projection alone is no pair: neither is kept.
    transformation_grid_operation lone(nullptr, std::make_unique<gto_known_grid>(kind::geographic_radians,
                                                                                 vertex3(), nullptr),
                                       std::make_unique<counting_operation>(operation_type::map_projection,
                                                                            kind::geographic_radians,
                                                                            kind::projected_metres, "", -1),
                                       nullptr);
    EXPECT_EQ(lone.source_projection_operation(), nullptr);
    EXPECT_EQ(lone.target_projection_operation(), nullptr);

    two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({}, nullptr));
    position_item foreign("other", 7, kind::geocentric_metres, vertex3(1.0, 2.0, 3.0));
    foreign.store_value(foreign.value());
    const position_item* r = run.step->forward(foreign);
    EXPECT_EQ(r, &run.step->target_end());
    // Code 7 belongs to neither end. Unlike the absent grid, a foreign input does not throw: the
    // target end comes back with the mark.
    EXPECT_NE(r->state() & state::invalid_input, 0);
}

TEST(TransformationGridOperation, CopiesOwnTheirMembers)
{
    gto_log log;
    two_datum_owner run(gto_dhdn(), gto_etrs(), gto_make({true, true}, &log));
    auto* op = static_cast<transformation_grid_operation*>(run.step);
    const vertex3 in(10.0, 50.0, 100.0);
    // Kept by value, because the step is replaced before the comparison.
    const vertex3 first = run.forward(in).value();
    auto copy = op->clone();
    auto* c = static_cast<transformation_grid_operation*>(copy.get());
    EXPECT_NE(c->grid_operation(), op->grid_operation());
    EXPECT_NE(c->source_projection_operation(), op->source_projection_operation());
    EXPECT_NE(c->helmert_operation(), op->helmert_operation());
    // The clone leaves the links to the datum operations behind; it works again once the owner has
    // adopted it.
    EXPECT_FALSE(c->has_datum_operations());
    // The copy works in place of the original and gives the same result.
    run.step = run.owner.adopt(std::move(copy));
    gto_expect_near(run.forward(in).value(), first, "copy");
    // c is still valid, since adopting moved the ownership and not the object. release() comes
    // last: it drops the members, and without a grid the operation can only throw.
    c->release();
    EXPECT_EQ(c->grid_operation(), nullptr);
    EXPECT_EQ(c->helmert_operation(), nullptr);
}
