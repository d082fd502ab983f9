// Grid transformations built by their factories and run through a test
// owner's geodetic datum operations: NTv2 on proj-data's real grids against
// PROJ's hgridshift, and projected shifts with a grid of known shift between
// real Transverse Mercator projections.
#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/projection_operation.h"
#include "geo2/operations/tests/transformations_fixture.h"
#include "geo2/operations/transformation_grid_operation.h"
#include "geo2/projections/transverse_mercator.h"
#include "grids_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Hvl::geo2;
using Hvl::geo2::testing::two_datum_owner;

namespace
{

// Degrees per radian. The tests compare in degrees and divide a difference by this to hold it
// against gte_tol_rad: 1e-10 rad is about 5.7e-9 degrees.
constexpr double gte_deg = 57.29577951308232;
constexpr double gte_tol_rad = 1e-10; // about 0.6 mm, the agreement asked of the grid against PROJ
constexpr double gte_tol_height_m = 1e-6; // the grid keeps the height; only rounding of the datum steps

// Rows of the stored hgridshift references: lon lat h, forward lon lat,
// backward lon lat (degrees, metres).
struct gte_row {
    // Start point of both directions. The backward columns are this same point run backward, not
    // the forward result brought back.
    vertex3 in;
    double forward_lon, forward_lat, backward_lon, backward_lat;
};

// Reads a reference file into rows. A line without exactly seven values fails the test and is left
// out, so the vector stays free of half-filled rows and the caller's row count fails too. The
// check is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
std::vector<gte_row> gte_read(const std::string& file)
{
    std::vector<gte_row> rows;
    for (const auto& r : Hvl::geo2::testing::read_reference(file)) {
        EXPECT_EQ(r.values.size(), 7u) << file;
        if (r.values.size() == 7)
            rows.push_back({vertex3(r.values[0], r.values[1], r.values[2]), r.values[3], r.values[4], r.values[5],
                            r.values[6]});
    }
    return rows;
}

// The grids are found by their bare names in a data folder, as the
// factories name them.
std::shared_ptr<gridtest::test_settings> gte_proj_data_settings()
{
    auto s = std::make_shared<gridtest::test_settings>();
    // One folder slot is enough for the lookup by bare name. The settings take effect only while a
    // scoped_settings holds them, so each test keeps its scope alive as long as it uses the grid.
    s->folders[2] = HVL_PROJ_DATA_DIR;
    return s;
}

struct gte_ntv2_case {
    // Bare grid name. It also builds the file names: "BETA2007" gives BETA2007.gsb for the grid
    // and hgridshift_BETA2007.txt for the references.
    const char* grid;
    geodetic_datum source;
    geodetic_datum target;
};

// The order matters: other tests take entry 0 and rely on it being BETA2007 with its DHDN and
// ETRS89 datums. New grids belong at the end.
std::vector<gte_ntv2_case> gte_ntv2_cases()
{
    return {
        {"BETA2007", geodetic_datum("DHDN", datum_ellipsoid::bessel_1841(), datum_meridian::greenwich()),
         geodetic_datum("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian::greenwich())},
        {"ntf_r93", geodetic_datum("NTF", datum_ellipsoid::clarke_1880_ign(), datum_meridian::greenwich()),
         geodetic_datum("RGF93", datum_ellipsoid::grs_1980(), datum_meridian::greenwich())},
    };
}

// EPSG 1777's parameters, DHDN to ETRS89 (coordinate frame); any real
// Helmert part serves where only its role is tested.
transformation_matrix gte_helmert()
{
    // Three shifts, three rotations and the scale, followed by their units in the same order:
    // metres, arcseconds, parts per million. The convention fixes the sign of the rotations, so it
    // must stay with these numbers.
    return transformation_matrix(598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                                 helmert_convention::coordinate_frame, helmert_form::exact);
}

} // namespace

TEST(TransformationGridEndToEnd, Ntv2AgreesWithHgridshiftBothWays)
{
    for (const gte_ntv2_case& c : gte_ntv2_cases()) {
        SCOPED_TRACE(c.grid);
        const std::string file = std::string(c.grid) + ".gsb";
        GRIDTEST_REQUIRE_PROJ_GRID(file);
        // Declared before the transformation and the owner. Locals are destroyed in reverse order,
        // so the settings are still in force when the grid is opened and until the operation is
        // gone.
        gridtest::scoped_settings scope(gte_proj_data_settings());
        const auto t = make_ntv2_transformation(c.grid);
        ASSERT_NE(t, nullptr);
        // The owner takes the operation over and runs it between the two datums, with positions in
        // degrees and heights in metres.
        two_datum_owner run(c.source, c.target, t->create_operation());
        const std::vector<gte_row> rows = gte_read("hgridshift_" + std::string(c.grid) + ".txt");
        ASSERT_EQ(rows.size(), 1000u);
        // Only the largest deviation of each direction is kept, so a grid that disagrees gives one
        // failure per direction and not up to a thousand.
        double worst_forward = 0.0, worst_backward = 0.0;
        for (const gte_row& r : rows) {
            const position_item f = run.forward(r.in);
            ASSERT_TRUE(f.is_valid());
            // Longitude and latitude differences count alike, as angles. A longitude difference is
            // not scaled by the cosine of the latitude, so the bound is stricter on the ground
            // east to west: at 51 degrees north 1e-10 rad is about 0.4 mm.
            worst_forward = std::max({worst_forward, std::fabs(f.value().x - r.forward_lon) / gte_deg,
                                      std::fabs(f.value().y - r.forward_lat) / gte_deg});
            EXPECT_NEAR(f.value().z, r.in.z, gte_tol_height_m);
            // Backward starts from the reference input too and has references of its own. A round
            // trip would hide an error that cancels between the two directions.
            const position_item b = run.backward(r.in);
            ASSERT_TRUE(b.is_valid());
            worst_backward = std::max({worst_backward, std::fabs(b.value().x - r.backward_lon) / gte_deg,
                                       std::fabs(b.value().y - r.backward_lat) / gte_deg});
            EXPECT_NEAR(b.value().z, r.in.z, gte_tol_height_m);
        }
        EXPECT_LT(worst_forward, gte_tol_rad);
        EXPECT_LT(worst_backward, gte_tol_rad);
    }
}

// Outside the grid: the grid's marks without a Helmert part, the Helmert
// result unmarked with one; inside, the height is the Helmert result's.
TEST(TransformationGridEndToEnd, Ntv2HelmertPartOutsideAndInsideTheGrid)
{
    GRIDTEST_REQUIRE_PROJ_GRID("BETA2007.gsb");
    gridtest::scoped_settings scope(gte_proj_data_settings());
    // Entry 0 holds the datums of BETA2007, the grid named throughout this test.
    const gte_ntv2_case c = gte_ntv2_cases()[0];
    const transformation_matrix helmert = gte_helmert();
    const auto plain = make_ntv2_transformation("BETA2007");
    // A copy, so that plain keeps no Helmert part and can serve as the grid-only case. helmert is
    // declared earlier and therefore outlives the transformation that is given its address.
    transformation_grid with_helmert(*plain);
    with_helmert.set_helmert(&helmert);
    ASSERT_NE(with_helmert.helmert(), nullptr);

    // All three operations run between the same datums, so a difference between their results
    // comes from the operation and not from the datum steps around it.
    two_datum_owner grid_only(c.source, c.target, plain->create_operation());
    two_datum_owner grid_and_helmert(c.source, c.target, with_helmert.create_operation());
    two_datum_owner helmert_only(c.source, c.target, helmert.create_operation());

    // A point in the Atlantic, far from the German grid.
    const vertex3 outside(-30.0, 20.0, 50.0);
    const position_item marked = grid_only.forward(outside);
    // Only the no-value bits are compared, so other state bits do not affect the check. The
    // position comes back unshifted, within 1e-9 degrees or about 0.1 mm.
    EXPECT_EQ(marked.state() & state::no_value_marks, state::no_value_for_point);
    EXPECT_NEAR(marked.value().x, outside.x, 1e-9);
    EXPECT_NEAR(marked.value().y, outside.y, 1e-9);

    const position_item replaced = grid_and_helmert.forward(outside);
    const position_item expected = helmert_only.forward(outside);
    // The Helmert part stands in for the missing grid value, so no mark may remain: a caller must
    // be able to use this point like any other.
    EXPECT_EQ(replaced.state() & state::no_value_marks, 0);
    EXPECT_TRUE(replaced.is_valid());
    EXPECT_NEAR(replaced.value().x, expected.value().x, 1e-9);
    EXPECT_NEAR(replaced.value().y, expected.value().y, 1e-9);
    EXPECT_NEAR(replaced.value().z, expected.value().z, 1e-4);

    const vertex3 inside(10.0, 51.0, 120.0);
    const position_item shifted = grid_and_helmert.forward(inside);
    const position_item grid_result = grid_only.forward(inside);
    EXPECT_TRUE(shifted.is_valid());
    // Inside the grid the horizontal position must be the grid's to 1e-12 degrees; a Helmert
    // result used by mistake would differ by far more.
    EXPECT_NEAR(shifted.value().x, grid_result.value().x, 1e-12);
    EXPECT_NEAR(shifted.value().y, grid_result.value().y, 1e-12);
    EXPECT_NEAR(shifted.value().z, helmert_only.forward(inside).value().z, 1e-4);
    // The height must really have moved. The grid alone leaves it at 120 m, so a change of more
    // than 1 m shows that the height was taken from the Helmert result.
    EXPECT_GT(std::fabs(shifted.value().z - inside.z), 1.0);
}

namespace
{

// Radians per degree, the inverse of gte_deg. The projections work in radians while the owner's
// positions are in degrees: -1.5 degrees becomes about -0.02618.
constexpr double gte_rad = 0.017453292519943295;

// The British national grid's projection, EPSG 27700's parameters.
transverse_mercator gte_national_grid()
{
    // The origin is longitude before latitude, in radians, then the false easting and northing in
    // metres and the scale factor. The point 2 degrees west, 49 degrees north thus projects to
    // (400000, -100000).
    return transverse_mercator(datum_ellipsoid::airy_1830(), plane_pair(-2.0 * gte_rad, 49.0 * gte_rad),
                               plane_pair(400000.0, -100000.0), 0.9996012717);
}

// A projected grid that adds a known shift (and logs its direction).
class gte_known_grid : public operation
{
  public:
    // Both ends are projected metres with empty names, and the type is grid_position, the same
    // type that a real grid operation reports, so the chain can treat this one like a grid.
    explicit gte_known_grid(const vertex3& shift)
        : operation(kind::projected_metres, kind::projected_metres, "", "", operation_type::grid_position),
          shift_(shift)
    {
    }
    // The shift is a plain value, so there is nothing to let go.
    void release() override {}
    // The copy constructor carries over the shift along with the base's ends.
    std::unique_ptr<operation> clone() const override { return std::make_unique<gte_known_grid>(*this); }
    position_item* forward(const position_item& in) override { return step(in, true); }
    position_item* backward(const position_item& in) override { return step(in, false); }

  private:
    // Serves both directions: the ends swap roles and the sign of the shift turns. With a shift of
    // (-95, 80, 0), forward takes (400000, 300000) to (399905, 300080) and backward takes that
    // point back. Input that does not match the end it enters by is rejected before a shift is
    // computed.
    position_item* step(const position_item& in, bool forward)
    {
        position_item& from = forward ? source_ : target_;
        position_item& to = forward ? target_ : source_;
        if (!positions_match(in, from))
            return reject_input(in, to, target_);
        // Copied before either end is written, since the input may be a position this operation
        // returned earlier and so one of its own ends.
        const vertex3 v = in.value();
        const double k = forward ? 1.0 : -1.0;
        store_result(from, v);
        store_result(to, vertex3(v.x + k * shift_.x, v.y + k * shift_.y, v.z + k * shift_.z));
        // Points at a member: the operation keeps ownership, and a later call overwrites the
        // value.
        return &to;
    }
    vertex3 shift_;
};

// The OSTN chain with the test grid in place of the missing OSTN files.
std::unique_ptr<operation> gte_ostn_operation(const transformation_grid& t)
{
    // The real shift grid is only checked for being present in the definition. The chain below
    // uses the known shift in its place but takes the projections and the Helmert part from the
    // definition.
    const shift_grid* s = t.shift();
    EXPECT_NE(s, nullptr);
    // The argument order is the order of a forward run: source projection, grid, target
    // projection. The Helmert operation comes last and is null when the definition has none.
    auto op = std::make_unique<transformation_grid_operation>(
        std::make_unique<projection_operation>(t.source_projection()),
        std::make_unique<gte_known_grid>(vertex3(-95.0, 80.0, 0.0)),
        std::make_unique<projection_operation>(t.target_projection()),
        t.helmert() ? t.helmert()->create_operation() : nullptr);
    return op;
}

} // namespace

TEST(TransformationGridEndToEnd, OstnProjectsOnGrs80ShiftsAndUnprojectsOnAiry)
{
    const transverse_mercator tm = gte_national_grid();
    const geodetic_datum etrs("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    const geodetic_datum osgb("OSGB36", datum_ellipsoid::airy_1830(), datum_meridian::greenwich());
    // Both factories get the same projection and must lead to the same result, because the test
    // grid replaces whatever grid each of them names.
    for (const auto& t : {make_ostn02_transformation(&tm), make_ostn15_transformation(&tm)}) {
        ASSERT_NE(t, nullptr);
        two_datum_owner run(etrs, osgb, gte_ostn_operation(*t));
        const vertex3 in(-1.5, 52.5, 80.0);
        const position_item out = run.forward(in);
        ASSERT_TRUE(out.is_valid());

        // The same steps by hand: TM on GRS 1980, the shift, TM back on Airy 1830.
        transverse_mercator on_grs80 = tm;
        // Only the copy moves to GRS 1980. tm stays on Airy 1830 for the way back; one ellipsoid
        // for both ways would leave out the very change the chain has to make.
        on_grs80.set_ellipsoid(datum_ellipsoid::grs_1980(), true);
        const vertex3 en = on_grs80.apply(vertex3(in.x * gte_rad, in.y * gte_rad, in.z));
        const vertex3 shifted(en.x - 95.0, en.y + 80.0, en.z);
        const vertex3 expected = tm.inverse()->apply(shifted);
        // The hand calculation ends in radians and the owner's result is in degrees, hence the
        // factor. 1e-11 rad is about 0.06 mm on the ground.
        EXPECT_NEAR(out.value().x * gte_rad, expected.x, 1e-11);
        EXPECT_NEAR(out.value().y * gte_rad, expected.y, 1e-11);
        EXPECT_NEAR(out.value().z, in.z, 1e-6);

        // Backward returns to the start.
        run.step->clear_values();
        const position_item back = run.backward(out.value());
        EXPECT_NEAR(back.value().x, in.x, 1e-9);
        EXPECT_NEAR(back.value().y, in.y, 1e-9);
    }
}

TEST(TransformationGridEndToEnd, CreatedChainsAreNumberedNamedAndCoded)
{
    const transverse_mercator tm = gte_national_grid();
    const transformation_matrix helmert = gte_helmert();
    auto t = make_ostn15_transformation(&tm);
    t->set_helmert(&helmert);
    t->source_reference().set_authority(authority("EPSG", 4258));
    t->target_reference().set_authority(authority("EPSG", 4277));
    auto created = gte_ostn_operation(*t);
    // The static cast holds because gte_ostn_operation builds exactly this type.
    auto* op = static_cast<transformation_grid_operation*>(created.get());
    op->set_end_codes(4258, 4277, false);
    // Numbers run through the chain in pairs of source and target: the chain's source 0, source
    // projection 1 and 2, grid 3 and 4, target projection 5 and 6, Helmert 7 and 8, the chain's
    // target 9. The return value 10 is the next free number.
    EXPECT_EQ(op->assign_numbers(0), 10);
    EXPECT_EQ(op->target_number(), 9);
    EXPECT_EQ(op->source_projection_operation()->source_number(), 1);
    EXPECT_EQ(op->grid_operation()->source_number(), 3);
    EXPECT_EQ(op->target_projection_operation()->target_number(), 6);
    EXPECT_EQ(op->helmert_operation()->target_number(), 8);
    // 4 is the grid's target number; its source is 3. Either end's number therefore has to lead to
    // the operation.
    EXPECT_EQ(op->find_by_number(4), op->grid_operation());
    // Both projections have the type map_projection, so it is the code 4277 that picks the target
    // one.
    EXPECT_EQ(op->find_by_type_and_code(operation_type::map_projection, 4277), op->target_projection_operation());

    // With the last argument true the projections take the names crosswise: the source projection
    // gets "OSGB36" and the target projection "ETRS89". The Helmert operation still runs from the
    // first name to the second.
    op->set_end_names("ETRS89", "OSGB36", true);
    EXPECT_EQ(op->source_projection_operation()->target_end().name(), "OSGB36");
    EXPECT_EQ(op->target_projection_operation()->source_end().name(), "ETRS89");
    EXPECT_EQ(op->helmert_operation()->source_end().name(), "ETRS89");
    EXPECT_EQ(op->helmert_operation()->target_end().name(), "OSGB36");
}

// create_operation on a geographic shift: the real grid operation, the
// Helmert operation and the end codes of the references.
TEST(TransformationGridEndToEnd, CreateOperationOfAnNtv2Definition)
{
    GRIDTEST_REQUIRE_PROJ_GRID("ntf_r93.gsb");
    gridtest::scoped_settings scope(gte_proj_data_settings());
    const transformation_matrix helmert = gte_helmert();
    auto t = make_ntv2_transformation("ntf_r93");
    t->set_helmert(&helmert);
    t->source_reference().set_authority(authority("EPSG", 4275));
    t->target_reference().set_authority(authority("EPSG", 4171));
    const std::unique_ptr<operation> created = t->create_operation();
    // The concrete type is part of what is tested, so the cast is checked at run time, and the
    // ASSERT guards the dereferences that follow.
    auto* op = dynamic_cast<transformation_grid_operation*>(created.get());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->type(), operation_type::transformation_grid);
    EXPECT_EQ(op->grid_operation()->type(), operation_type::grid_position);
    // A geographic shift works on longitude and latitude directly, so the chain has no
    // projections.
    EXPECT_EQ(op->source_projection_operation(), nullptr);
    ASSERT_NE(op->helmert_operation(), nullptr);
    EXPECT_EQ(op->helmert_operation()->type(), operation_type::transformation_matrix);
    // The codes come from the authorities set on the references above and must reach the chain's
    // ends as well as the grid operation inside it.
    EXPECT_EQ(op->source_end().code(), 4275);
    EXPECT_EQ(op->target_end().code(), 4171);
    EXPECT_EQ(op->grid_operation()->target_end().code(), 4171);
    // Seen from outside, the chain starts from geocentric metres, although the grid within it
    // shifts geographic positions.
    EXPECT_EQ(op->source_end().kind(), kind::geocentric_metres);
    const geodetic_datum ntf("NTF", datum_ellipsoid::clarke_1880_ign(), datum_meridian::greenwich());
    const geodetic_datum rgf("RGF93", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    // The grid's ellipsoids answer for the chain.
    EXPECT_TRUE(op->ellipsoids_match(rgf, ntf));
    // The opposite question with the same arguments, RGF93 first and NTF second, so the two
    // answers have to exclude each other.
    EXPECT_FALSE(op->ellipsoids_differ(rgf, ntf));
}

// A grid file that no folder holds is no error of the definition: the
// operation is built and its grid marks every point as having no value.
TEST(TransformationGridEndToEnd, MissingGridFileShowsWhenUsed)
{
    // Fresh settings without the proj-data folder, so that the name cannot be found by way of
    // another test's settings.
    gridtest::scoped_settings scope(std::make_shared<gridtest::test_settings>());
    const auto t = make_ntv2_transformation("no_such_grid");
    // Declared outside the macro, whose statement runs in a block of its own, so that the
    // operation is still in scope afterwards.
    std::unique_ptr<operation> op;
    ASSERT_NO_THROW(op = t->create_operation());
    ASSERT_NE(op, nullptr);
    // Any datum pair would serve, since the absent grid has no value for a point of either datum.
    const gte_ntv2_case c = gte_ntv2_cases()[0];
    two_datum_owner run(c.source, c.target, std::move(op));
    const position_item out = run.forward(vertex3(10.0, 51.0, 0.0));
    EXPECT_EQ(out.state() & state::no_value_marks, state::no_value_for_point);
    // The longitude comes back unshifted along with the mark, so a caller has to look at the state
    // and not at the value to notice the missing grid.
    EXPECT_NEAR(out.value().x, 10.0, 1e-9);
}
