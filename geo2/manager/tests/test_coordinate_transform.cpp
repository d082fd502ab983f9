// The coordinate transform over its own managers; the conversions are
// checked against PROJ's values of data/ed50_reference.txt.
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/tests/ed50_manager_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Hvl::geo2::coordinate_manager;
using Hvl::geo2::coordinate_transform;
using Hvl::geo2::vertex3;
using ed50_fixture::reference_point;
using ed50_fixture::reference_points;

// The transform reports a conversion it cannot do as a vertex of zeros, so the comparison is
// exact. A tolerance would let a tiny but real result pass as a failure.
void expect_zero(const vertex3& v)
{
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_EQ(v.z, 0.0);
}

// Exact equality is for input that must come back untouched, or for two objects that must do the
// same arithmetic. Results of a conversion compared with reference values need the tolerant checks
// below.
void expect_same(const vertex3& v, const vertex3& expected)
{
    EXPECT_EQ(v.x, expected.x);
    EXPECT_EQ(v.y, expected.y);
    EXPECT_EQ(v.z, expected.z);
}

// Degrees within 1e-9, metres within 1 mm.
void expect_geographic(const vertex3& v, const vertex3& expected)
{
    EXPECT_NEAR(v.x, expected.x, 1e-9);
    EXPECT_NEAR(v.y, expected.y, 1e-9);
    EXPECT_NEAR(v.z, expected.z, 0.001);
}

// For grid and geocentric results all three axes are lengths. The tolerance of 1e-9 degrees above
// is about 0.1 mm on the ground, so both checks stay below a millimetre.
void expect_metres(const vertex3& v, const vertex3& expected)
{
    EXPECT_NEAR(v.x, expected.x, 0.001);
    EXPECT_NEAR(v.y, expected.y, 0.001);
    EXPECT_NEAR(v.z, expected.z, 0.001);
}

// The transform has a working manager but no ends yet. A test has to set ends before it calls
// forward or reverse, while convert brings its own.
coordinate_transform ed50_transform()
{
    coordinate_transform t;
    t.add_manager_and_use(ed50_fixture::ed50_utm_manager());
    return t;
}

TEST(CoordinateTransform, NewTransformGivesTheZeroVertex)
{
    coordinate_transform t;
    EXPECT_FALSE(t.is_valid());
    EXPECT_EQ(t.working_manager(), nullptr);
    EXPECT_EQ(t.working_index(), -1);
    expect_zero(t.forward({1.0, 2.0, 3.0}));
    expect_zero(t.apply({1.0, 2.0, 3.0}));
    // Equal datum and kind at both ends hand the input back when there is a manager (see
    // ConvertLeavesTheEndsAlone). Without one the result is still zero, so the missing manager
    // counts before the shortcut.
    expect_zero(t.convert({1.0, 2.0, 3.0}, 0, 0x1212, 0, 0x1212));
    EXPECT_FALSE(t.last_succeeded());
    EXPECT_FALSE(t.set_ends("", 0x8212, "", 0x802C));
    EXPECT_FALSE(t.set_wgs84_to_current());
    EXPECT_EQ(t.tag(), 0x63747266u);  // "ctrf"
    EXPECT_EQ(t.method_code(), 0);
    EXPECT_TRUE(t.method_name().empty());
    EXPECT_TRUE(t.current_datum_name().empty());
}

TEST(CoordinateTransform, ResetEndsIsAnIdentity)
{
    coordinate_transform t;
    // Unlike the other set-ups, this one succeeds without a manager. The pair it leaves is empty
    // on purpose and passes vertices through, whereas a new transform, whose ends were never set,
    // gives zero.
    EXPECT_TRUE(t.reset_ends());
    EXPECT_TRUE(t.is_empty());
    const vertex3 v(463062.4, 5372102.0, 12.0);
    expect_same(t.forward(v), v);
    expect_same(t.reverse(v), v);
    EXPECT_TRUE(t.last_succeeded());
}

// Datum 0 at both ends between two kinds without unit bits is a conversion,
// not the empty pair: the input is not handed back as converted.
TEST(CoordinateTransform, APairBetweenTwoKindsOfOneDatumIsNotEmpty)
{
    coordinate_transform t = ed50_transform();
    ASSERT_TRUE(t.set_ends(0, 0x0012, 0, 0x0014));
    EXPECT_EQ(t.forward_pair().first_units, 0);
    EXPECT_EQ(t.forward_pair().second_units, 0);
    EXPECT_FALSE(t.is_empty());
    const auto& p = reference_points[0];
    // The reference points are in degrees, but kind 0x0112 further down reads radians; 3 degrees,
    // for example, go in as about 0.05236.
    const vertex3 radians(p.geographic.x * ed50_fixture::radians_per_degree,
                          p.geographic.y * ed50_fixture::radians_per_degree, 0.0);
    const vertex3 out = t.forward(radians);
    // Kinds without unit bits name no internal kind the operations know: a
    // failure, reported as one.
    EXPECT_FALSE(t.last_succeeded());
    expect_zero(out);
    // With unit bits the same datum converts.
    ASSERT_TRUE(t.set_ends(0, 0x0112, 0, 0x1014));
    expect_metres(t.forward(radians), p.utm);
}

// One row drives both directions: "from" is the input of forward and the expected result of
// reverse, and "to" is the other way round. The member pointers let a row choose a set-up method
// and two columns of the reference points without code of its own.
struct fixed_case {
    const char* name;
    bool (coordinate_transform::*set_up)();
    vertex3 reference_point::*from;
    vertex3 reference_point::*to;
    // Chooses the tolerance for the "to" side only; the test works out the unit of the "from" side
    // from the member pointer.
    bool metres_out;
};

// The rows come in pairs of opposite directions, so each conversion is run once as a forward and
// once as the reverse of its partner. A new row whose "to" is in metres needs a "from" in degrees,
// because the test checks the way back as degrees in that case.
const fixed_case fixed_cases[] = {
    {"wgs84 to current", &coordinate_transform::set_wgs84_to_current, &reference_point::wgs84,
     &reference_point::utm, true},
    {"current to wgs84", &coordinate_transform::set_current_to_wgs84, &reference_point::utm,
     &reference_point::wgs84, false},
    {"geographic to grid", &coordinate_transform::set_geographic_to_grid, &reference_point::geographic,
     &reference_point::utm, true},
    {"grid to geographic", &coordinate_transform::set_grid_to_geographic, &reference_point::utm,
     &reference_point::geographic, false},
    // No vertical model: the model height is the ellipsoidal one.
    {"wgs84 to current vertical", &coordinate_transform::set_wgs84_to_current_vertical, &reference_point::wgs84,
     &reference_point::geographic, false},
    {"current vertical to wgs84", &coordinate_transform::set_current_vertical_to_wgs84,
     &reference_point::geographic, &reference_point::wgs84, false},
    {"geographic to geocentric", &coordinate_transform::set_geographic_to_geocentric, &reference_point::geographic,
     &reference_point::geocentric, true},
    {"geocentric to geographic", &coordinate_transform::set_geocentric_to_geographic, &reference_point::geocentric,
     &reference_point::geographic, false},
};

TEST(CoordinateTransform, FixedSetUpsAgreeWithProjBothWays)
{
    for (const auto& c : fixed_cases) {
        SCOPED_TRACE(c.name);
        // A fresh transform for each row keeps the ends of one set-up from hiding a failure of the
        // next.
        coordinate_transform t = ed50_transform();
        // The outer parentheses are needed, since a call binds tighter than the .* operator.
        ASSERT_TRUE((t.*c.set_up)());
        EXPECT_TRUE(t.has_ends());
        for (const auto& p : reference_points) {
            const vertex3 out = t.forward(p.*c.from);
            EXPECT_TRUE(t.last_succeeded());
            // The reverse starts from the reference value and not from the forward result. Errors
            // that would cancel out on a round trip therefore show, and the two directions fail
            // separately.
            const vertex3 back = t.reverse(p.*c.to);
            EXPECT_TRUE(t.last_succeeded());
            if (c.metres_out) {
                expect_metres(out, p.*c.to);
                expect_geographic(back, p.*c.from);
            } else {
                expect_geographic(out, p.*c.to);
                // With degrees out, the input may be degrees too (a datum shift or a height
                // change) or metres (grid or geocentric). Comparing the member pointer with the
                // two degree columns tells them apart.
                if (c.from == &reference_point::wgs84 || c.from == &reference_point::geographic)
                    expect_geographic(back, p.*c.from);
                else
                    expect_metres(back, p.*c.from);
            }
        }
    }
}

TEST(CoordinateTransform, InverseForwardIsThisReverse)
{
    coordinate_transform t = ed50_transform();
    ASSERT_TRUE(t.set_current_to_wgs84());
    // The inverse is an object of its own with the ends swapped. The exact comparison below holds
    // only if its forward does the same arithmetic as this transform's reverse.
    const auto inverse = t.inverse();
    EXPECT_EQ(inverse->source_kind(), t.target_kind());
    EXPECT_EQ(inverse->target_kind(), t.source_kind());
    for (const auto& p : reference_points)
        expect_same(inverse->apply(p.wgs84), t.reverse(p.wgs84));
}

TEST(CoordinateTransform, EmptyNamesAndIndicesPastTheRecords)
{
    coordinate_transform t = ed50_transform();
    // What an empty name means depends on the end: the first end falls back to WGS 84 and the
    // second to the current datum, here ED50.
    ASSERT_TRUE(t.set_ends("", 0x8212, "", 0x802C));
    EXPECT_EQ(t.forward_pair().first.name(), "WGS 84");
    EXPECT_EQ(t.forward_pair().second.name(), "ED50");
    expect_metres(t.forward(reference_points[1].wgs84), reference_points[1].utm);

    // Index 7 lies past the fixture's records and takes the same defaults as an empty name: record
    // 1 (WGS 84) first and record 0 (the current datum) second.
    ASSERT_TRUE(t.set_ends(7, 0x8212, 7, 0x802C));
    EXPECT_EQ(t.forward_pair().first.code(), 1);
    EXPECT_EQ(t.forward_pair().second.code(), 0);
    EXPECT_EQ(t.reverse_pair().first.code(), 0);
    // The unit words are the high bytes of the kinds, and the reverse pair has them swapped:
    // 0x802C gives 0x8000 first, 0x8212 gives 0x8200 second.
    EXPECT_EQ(t.reverse_pair().first_units, 0x8000);
    EXPECT_EQ(t.reverse_pair().second_units, 0x8200);
    expect_metres(t.forward(reference_points[2].wgs84), reference_points[2].utm);

    // A name of no record means the current datum.
    ASSERT_TRUE(t.set_ends("Tokyo", 0x8212, "WGS 84", 0x8212));
    // An unknown name differs from an empty one here: even at the first end it gives record 0 and
    // not WGS 84.
    EXPECT_EQ(t.forward_pair().first.code(), 0);
}

TEST(CoordinateTransform, SetEndsFailsWithoutWgs84OrCurrentDatum)
{
    coordinate_transform t;
    // A default manager is accepted as the working one but has neither datum, so it is the set-up
    // that fails and not the adding. The ends then keep the code -1, which marks them as unset.
    t.add_manager_and_use(coordinate_manager());
    EXPECT_NE(t.working_manager(), nullptr);
    EXPECT_FALSE(t.set_ends(0, 0x8212, 0, 0x802C));
    EXPECT_FALSE(t.set_current_to_wgs84());
    EXPECT_EQ(t.forward_pair().first.code(), -1);
    expect_zero(t.forward({1.0, 2.0, 3.0}));
}

TEST(CoordinateTransform, ConvertLeavesTheEndsAlone)
{
    coordinate_transform t = ed50_transform();
    // These ends are set first and used again at the end of the test, so a convert that overwrote
    // them would be noticed there.
    ASSERT_TRUE(t.set_grid_to_geographic());
    const auto& p = reference_points[0];
    // -1 is the current datum: the same datum and kind give the input back.
    expect_same(t.convert(p.utm, -1, 0x1014, 0, 0x1014), p.utm);
    // The kind is the same at both ends and only the datum changes from 0 to 1, so this is a pure
    // datum shift with degrees on both sides.
    expect_geographic(t.convert(p.geographic, 0, 0x1212, 1, 0x1212), p.wgs84);
    EXPECT_TRUE(t.last_succeeded());
    expect_geographic(t.convert(p.wgs84, "WGS 84", 0x1212, "ED50", 0x1212), p.geographic);
    expect_metres(t.convert(p.wgs84, "WGS 84", 0x1212, "ED50", 0x1014), p.utm);
    expect_same(t.convert(p.wgs84, "WGS 84", 0x1212, "WGS 84", 0x1212), p.wgs84);
    // Past the records: the current datum.
    expect_metres(t.convert(p.geographic, 9, 0x1212, 0, 0x1014), p.utm);
    expect_geographic(t.forward(p.utm), p.geographic);
    EXPECT_EQ(t.forward_pair().first.kind(), 0x1014);
}

TEST(CoordinateTransform, Apply2dIgnoresTheHeight)
{
    coordinate_transform t = ed50_transform();
    ASSERT_TRUE(t.set_current_to_wgs84());
    const auto& p = reference_points[1];
    // The reference for apply_2d is a full conversion at height 0. Its z is left out of the
    // comparison, because a datum shift can give a height even then, while apply_2d has to return
    // exactly 0.
    const vertex3 flat = t.forward({p.utm.x, p.utm.y, 0.0});
    const vertex3 v = t.apply_2d(p.utm.x, p.utm.y);
    EXPECT_EQ(v.x, flat.x);
    EXPECT_EQ(v.y, flat.y);
    EXPECT_EQ(v.z, 0.0);
}

TEST(CoordinateTransform, AnExceptionInTheOperationsGivesTheZeroVertex)
{
    // The policy is set before the manager is handed over, so that the transform's working manager
    // has it.
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    m.set_result_policy(3);  // throw on an undefined result
    coordinate_transform t;
    t.add_manager_and_use(m);
    ASSERT_TRUE(t.set_geographic_to_grid());
    // A good point first shows that the set-up works, so the zeros below come from the input
    // alone.
    expect_metres(t.forward(reference_points[0].geographic), reference_points[0].utm);
    // A quarter of the globe from the central meridian: the projection has
    // no result there.
    const vertex3 bad(93.0, 0.0, 0.0);
    // The manager itself throws for it.
    coordinate_manager& working = *t.working_manager();
    EXPECT_ANY_THROW({
        working.set_input(bad, 0, 0x1212);
        working.get_output(0, 0x1014);
    });
    // The same input that made the manager throw must not throw here: the transform turns the
    // exception into the zero vertex and a false last_succeeded.
    expect_zero(t.forward(bad));
    EXPECT_FALSE(t.last_succeeded());
    expect_zero(t.convert(bad, 0, 0x1212, 0, 0x1014));
    EXPECT_FALSE(t.last_succeeded());
    // Still usable afterwards.
    expect_metres(t.forward(reference_points[1].geographic), reference_points[1].utm);
}

TEST(CoordinateTransform, UnitWords)
{
    coordinate_transform t = ed50_transform();
    ASSERT_TRUE(t.set_grid_to_geographic());
    // The two words go by the kind of end and not by its position: in this set-up the projected
    // end is the first and the geographic one the second.
    EXPECT_EQ(t.geographic_units(), 0x8200);
    EXPECT_EQ(t.projected_units(), 0x8000);
    // Radians out, metres in.
    t.set_geographic_units(0x0100, 0x1000);
    t.set_projected_units(0x1000);
    // The word read back is not simply the two arguments joined: 0x0100 with 0x1000 reads as
    // 0x8000, while 0x0400 with 0x4000 further down reads as 0x4400.
    EXPECT_EQ(t.geographic_units(), 0x8000);
    EXPECT_EQ(t.projected_units(), 0x1000);
    // The setter has to change the reverse pair as well, or forward and reverse would use
    // different units for the same end.
    EXPECT_EQ(t.reverse_pair().first_units, 0x8000);
    const auto& p = reference_points[2];
    const vertex3 out = t.forward(p.utm);
    // 1e-11 radians are about 6e-10 degrees, close to the tolerance used for degrees.
    EXPECT_NEAR(out.x, p.geographic.x * ed50_fixture::radians_per_degree, 1e-11);
    EXPECT_NEAR(out.y, p.geographic.y * ed50_fixture::radians_per_degree, 1e-11);
    // Grads with the linear nibble replaced.
    t.set_geographic_units(0x0400, 0x4000);
    EXPECT_EQ(t.geographic_units(), 0x4400);

    // Without ends there is nothing to change, so the setters do nothing and both words read 0.
    coordinate_transform none;
    none.set_geographic_units(0x0200, 0x1000);
    EXPECT_EQ(none.geographic_units(), 0);
    EXPECT_EQ(none.projected_units(), 0);
}

TEST(CoordinateTransform, ReferenceSetUps)
{
    coordinate_transform t = ed50_transform();
    // WGS 84 named: reference kind 12, so mode -1 starts on WGS 84.
    ASSERT_TRUE(t.set_reference_to_current(0x8212, 0x802C, -1));
    EXPECT_EQ(t.forward_pair().first.code(), 1);
    EXPECT_EQ(t.forward_pair().second.code(), 0);
    expect_metres(t.forward(reference_points[0].wgs84), reference_points[0].utm);
    // The reference kind stays the first argument although the reference is now the target. Mode 0
    // puts it on the current datum, so only the projection is undone and the result is ED50
    // degrees, not WGS 84.
    ASSERT_TRUE(t.set_current_to_reference(0x8212, 0x802C, 0));
    EXPECT_EQ(t.forward_pair().first.code(), 0);
    EXPECT_EQ(t.forward_pair().second.code(), 0);
    expect_geographic(t.forward(reference_points[0].utm), reference_points[0].geographic);
}

TEST(CoordinateTransform, ManagersAndCopies)
{
    coordinate_transform t = ed50_transform();
    EXPECT_EQ(t.working_index(), 0);
    // The return value is the index of the new manager, 1 after the existing 0.
    EXPECT_EQ(t.duplicate_first_manager(), 1);
    EXPECT_EQ(t.use_first_manager(), 0);
    // An index out of range does not keep the earlier choice: the transform is left without a
    // working manager until another use call succeeds.
    EXPECT_EQ(t.use_manager(5), -1);
    EXPECT_EQ(t.working_manager(), nullptr);
    EXPECT_EQ(t.use_last_manager(), 1);
    ASSERT_TRUE(t.set_current_to_wgs84());
    EXPECT_EQ(t.wgs84_datum_name(), "WGS 84");

    // The copy works on managers of its own while the original converts.
    coordinate_transform copy(t);
    // The index is copied, but it points into the copy's own list, hence the different manager
    // address below.
    EXPECT_EQ(copy.working_index(), 1);
    EXPECT_NE(copy.working_manager(), t.working_manager());
    // The two transforms take turns on different points: while one converts point 0, the other
    // converts point 1, and so on round to 0. State shared between them would mix up the results.
    for (int i = 0; i < 3; ++i) {
        expect_geographic(t.forward(reference_points[i].utm), reference_points[i].wgs84);
        expect_geographic(copy.forward(reference_points[(i + 1) % 3].utm), reference_points[(i + 1) % 3].wgs84);
    }
    const auto clone = t.clone();
    expect_geographic(clone->apply(reference_points[2].utm), reference_points[2].wgs84);

    coordinate_transform assigned;
    // Assignment brings the whole list, the choice of manager and the ends, so forward works
    // without a new set-up.
    assigned = t;
    EXPECT_EQ(assigned.managers().count(), 2);
    expect_geographic(assigned.forward(reference_points[0].utm), reference_points[0].wgs84);

    // An empty list: no working manager.
    EXPECT_EQ(t.set_manager(Hvl::geo2::transform_manager()), nullptr);
    EXPECT_EQ(t.working_index(), -1);
    EXPECT_EQ(t.managers().count(), 0);
    expect_zero(t.forward(reference_points[0].utm));

    copy.clear();
    EXPECT_EQ(copy.managers().count(), 0);
    EXPECT_EQ(copy.forward_pair().first.code(), -1);
    EXPECT_FALSE(copy.is_valid());
}

TEST(CoordinateTransform, TransformManagerList)
{
    Hvl::geo2::transform_manager list;
    list.add_coordinate_manager(ed50_fixture::ed50_utm_manager());
    EXPECT_EQ(list.count(), 1);
    list = Hvl::geo2::transform_manager();
    EXPECT_EQ(list.count(), 0);
    // An empty list does not count as initialized, although no manager in it fails the condition.
    EXPECT_FALSE(list.all_initialized());
    EXPECT_EQ(list.manager_at(-1), nullptr);
    // The index count() is one past the last manager; with the empty list that is already index 0.
    EXPECT_EQ(list.manager_at(list.count()), nullptr);
}

} // namespace
