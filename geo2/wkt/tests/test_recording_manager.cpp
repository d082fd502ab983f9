// The recording manager is the yardstick of the builder and writer tests:
// its look-ups must answer as the real manager's documented ones do.
#include "geo2/wkt/tests/recording_manager.h"

#include "geo2/operations/helmert_transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/transverse_mercator.h"

#include <gtest/gtest.h>

namespace {

using Hvl::geo2::geodetic_datum;

// Each record is a copy of the WGS 84 datum under another name, so the tests tell records apart by
// name alone. An ED50 record made here doesn't carry ED50's own ellipsoid.
geodetic_datum recording_datum_named(const std::string& name)
{
    geodetic_datum d = geodetic_datum::wgs_84();
    d.set_name(name);
    return d;
}

// The x shift, in metres, doubles as a label: a test reads it back from translations()[0] to see
// which entry it was given.
std::unique_ptr<Hvl::geo2::transformation> recording_translation(double dx)
{
    return std::make_unique<Hvl::geo2::transformation_matrix>(dx, 0.0, 0.0, Hvl::geo2::unit_of_measure::meter());
}

TEST(RecordingManager, SecondDatumOfKnownNameIsRefusedIgnoringCase)
{
    wkt_test::recording_manager m;
    EXPECT_EQ(m.add_datum(recording_datum_named("ED50")), 0);
    EXPECT_EQ(m.add_datum(recording_datum_named("WGS 84")), 1);
    // The name matches record 0 but for case, so the add gives -1 in place of an index and the
    // count stays at 2.
    EXPECT_EQ(m.add_datum(recording_datum_named("ed50")), -1);
    EXPECT_EQ(m.datum_count(), 2);
    EXPECT_EQ(m.datum_name(1), "WGS 84");
    // Index 2 is one past the last record. Out-of-range indexes give null from datum_at and an
    // empty string from datum_name, so callers must check before use.
    EXPECT_EQ(m.datum_at(2), nullptr);
    EXPECT_EQ(m.datum_at(-1), nullptr);
    EXPECT_EQ(m.datum_name(5), "");
}

TEST(RecordingManager, SelectAndCurrentDatum)
{
    wkt_test::recording_manager m;
    m.add_datum(recording_datum_named("ED50"));
    m.add_datum(recording_datum_named("WGS 84"));
    EXPECT_EQ(m.current_datum(), nullptr);
    EXPECT_EQ(m.select_datum("wgs 84"), 1);
    EXPECT_EQ(m.current_datum()->name(), "WGS 84");
    // An unknown name is stored but the previous record stays current.
    EXPECT_LT(m.select_datum("Amersfoort"), 0);
    // The stored name and the current index now disagree: the name reads Amersfoort while index 1
    // is still WGS 84. Neither can be derived from the other after a failed selection.
    EXPECT_EQ(m.current_datum_name(), "Amersfoort");
    EXPECT_EQ(m.find_current_datum_index(), 1);
}

TEST(RecordingManager, CurrentDatumByStoredNameWithoutIndex)
{
    wkt_test::recording_manager m;
    m.select_datum("ED50"); // before the record exists
    m.add_datum(recording_datum_named("WGS 84"));
    m.add_datum(recording_datum_named("ED50"));
    // The selection was made on an empty list, so the answer has to come from the stored name: WGS
    // 84 took index 0 and ED50 took 1.
    EXPECT_EQ(m.find_current_datum_index(), 1);
    ASSERT_NE(m.current_datum(), nullptr);
    EXPECT_EQ(m.current_datum()->name(), "ED50");
}

TEST(RecordingManager, SearchTriesTheCurrentRecordFirst)
{
    // Two records that only the case-insensitive search confuses: a copy
    // that bypassed add_datum's check is the only way to get them.
    wkt_test::recording_manager m;
    m.add_datum(recording_datum_named("ED50"));
    m.add_datum(recording_datum_named("WGS 84"));
    m.select_datum("WGS 84");
    // Record 0 is now "ED50" and record 1, the current one, is "Ed50". Renaming through the
    // pointer skips the duplicate check of add_datum.
    m.datum_at(1)->set_name("Ed50");
    // The current record 1 wins although record 0 has the exact spelling, while find_datum_index
    // gives 0 for the same name. The two look-ups can thus point at different records when names
    // differ in case alone.
    EXPECT_EQ(m.find_datum_by_name("ED50"), m.datum_at(1));
    EXPECT_EQ(m.find_datum_index("ED50"), 0);
    EXPECT_EQ(m.find_datum_by_name("nothing"), nullptr);
}

TEST(RecordingManager, Wgs84RecordByItsWords)
{
    struct Case {
        std::vector<std::string> names;
        bool allow_itrf;
        int32_t expected;
    };
    // The rows fix what counts as WGS 84: case and an underscore don't matter, ITRF2008 counts
    // when allow_itrf is set, and neither WGS 72 nor ETRS89 counts even then. -1 means no record
    // was found.
    const Case cases[] = {
        {{"ED50", "WGS 84"}, false, 1},
        {{"ED50", "wgs_84"}, false, 1},
        {{"ED50", "ITRF2008"}, false, -1},
        {{"ED50", "ITRF2008"}, true, 1},
        {{"WGS 72", "ETRS89"}, true, -1},
    };
    for (const Case& c : cases) {
        wkt_test::recording_manager m;
        for (const auto& n : c.names)
            m.add_datum(recording_datum_named(n));
        // This search has to run before wgs84_datum_index, which takes no flag and reports what
        // the search found: for ED50 and ITRF2008 it gives -1 or 1 depending on the flag passed
        // here.
        EXPECT_EQ(m.find_wgs84_datum(c.allow_itrf), c.expected) << c.names.back();
        EXPECT_EQ(m.wgs84_datum_index(), c.expected);
    }
}

TEST(RecordingManager, NamesBySelectorAreKept)
{
    namespace w = Hvl::geo2::wkt;
    wkt_test::recording_manager m;
    m.set_component_name(w::component_projection, "ED50 / UTM zone 31N");
    m.set_component_name(w::component_engineering_datum, "Local Grid 0badf00d");
    m.set_component_name(w::component_own_name, "ED50 + MSL");
    // A selector that stands for no component is dropped without an error, and reading it back
    // gives an empty string.
    m.set_component_name(77, "ignored");
    EXPECT_EQ(m.component_name(w::component_projection, false), "ED50 / UTM zone 31N");
    EXPECT_EQ(m.component_name(w::component_engineering_datum, false), "Local Grid 0badf00d");
    EXPECT_EQ(m.name(), "ED50 + MSL");
    EXPECT_EQ(m.component_name(w::component_own_name, false), "ED50 + MSL");
    EXPECT_EQ(m.component_name(77, false), "");
    // A second write of a generated name finds it.
    m.set_component_name(w::component_projection, "other");
    EXPECT_EQ(m.component_name(w::component_projection, true), "other");
}

TEST(RecordingManager, DatumSelectorNamesTheCurrentRecordOrSelects)
{
    namespace w = Hvl::geo2::wkt;
    wkt_test::recording_manager m;
    m.add_datum(recording_datum_named("ED50"));
    // No record is current yet, so this write selects: ED50 matches record 0, which becomes the
    // current one.
    m.set_component_name(w::component_current_datum, "ED50");
    EXPECT_EQ(m.find_current_datum_index(), 0);
    // With record 0 current, a name that no record has renames that record in place, so the datum
    // list itself changes.
    m.set_component_name(w::component_current_datum, "European 1950");
    EXPECT_EQ(m.datum_name(0), "European 1950");
    EXPECT_EQ(m.component_name(w::component_current_datum, false), "European 1950");
}

TEST(RecordingManager, TransformationsBetweenKnownDatumsOnly)
{
    wkt_test::recording_manager m;
    m.add_datum(recording_datum_named("ED50"));
    m.add_datum(recording_datum_named("WGS 84"));
    // Three refusals follow: a datum to itself, an unknown target and a null transformation. None
    // leaves an entry behind, as the first accepted one below still gets index 0.
    EXPECT_EQ(m.add_transformation_between("ED50", "ED50", recording_translation(1.0)), -1);
    EXPECT_EQ(m.add_transformation_between("ED50", "Amersfoort", recording_translation(1.0)), -1);
    EXPECT_EQ(m.add_transformation_between("ED50", "WGS 84", nullptr), -1);
    auto kept = recording_translation(-87.0);
    // Passed by reference, the transformation is copied: the stored pointer differs from kept,
    // which the test goes on owning.
    EXPECT_EQ(m.add_transformation_between("ED50", "WGS 84", *kept), 0);
    ASSERT_EQ(m.transformation_count(), 1);
    const auto* d = m.transformation_at_const(0);
    EXPECT_EQ(d->name(), "ED50 to WGS 84");
    EXPECT_NE(d->get_transformation(), kept.get());
    EXPECT_EQ(m.transformation_at_const(1), nullptr);
    EXPECT_EQ(m.transformation_at_const(-1), nullptr);
}

TEST(RecordingManager, TransformationToWgs84IsACopyFromTheCurrentDatum)
{
    wkt_test::recording_manager m;
    m.add_datum(recording_datum_named("ED50"));
    m.add_datum(recording_datum_named("WGS 84"));
    m.add_datum(recording_datum_named("OSGB 1936"));
    // The OSGB 1936 entry goes in first on purpose of order: a search that took the first entry
    // leading to WGS 84 would return 446 and not the -87 expected for ED50.
    m.add_transformation_between("OSGB 1936", "WGS 84", recording_translation(446.0));
    m.add_transformation_between("ED50", "WGS 84", recording_translation(-87.0));
    EXPECT_EQ(m.transformation_to_wgs84(), nullptr); // no current datum
    m.select_datum("ED50");
    auto t = m.transformation_to_wgs84();
    ASSERT_NE(t, nullptr);
    // Entry 1 is the ED50 one. The caller gets its own object, so changing it leaves the manager's
    // entry alone.
    EXPECT_NE(t.get(), m.transformation_at_const(1)->get_transformation());
    auto* matrix = dynamic_cast<Hvl::geo2::transformation_matrix*>(t.get());
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->translations()[0], -87.0);
    // No entry starts from WGS 84, so with it current the answer is null and callers must allow
    // for that.
    m.select_datum("WGS 84");
    EXPECT_EQ(m.transformation_to_wgs84(), nullptr);
}

TEST(RecordingManager, PrepareAndInitializeAreRecorded)
{
    wkt_test::recording_manager m;
    m.initialize();
    // The call is counted even though it leaves the manager uninitialized.
    EXPECT_FALSE(m.is_initialized()); // no datum records yet
    m.add_datum(recording_datum_named("ED50"));
    m.add_datum(recording_datum_named("WGS 84"));
    m.prepare_operations();
    EXPECT_TRUE(m.is_initialized());
    EXPECT_EQ(m.prepare_calls(), 1);
    // One call is the explicit one above, the other comes from within prepare_operations, which
    // also finds the WGS 84 record at index 1.
    EXPECT_EQ(m.initialize_calls(), 2);
    EXPECT_EQ(m.wgs84_datum_index(), 1);
}

TEST(RecordingManager, CoordinateKindOfAGeographicManager)
{
    namespace w = Hvl::geo2::wkt;
    wkt_test::recording_manager m;
    // The flag picks the internal variant of the kind. A manager without datum or projection
    // already counts as geographic.
    EXPECT_EQ(m.coordinate_kind(true), w::coordinate_kind_geographic_internal);
    EXPECT_EQ(m.coordinate_kind(false), w::coordinate_kind_geographic);
}

TEST(RecordingTransformManager, AddsCopiesAndAnswersNoneOutOfRange)
{
    wkt_test::recording_transform_manager tm;
    auto fresh = tm.create_coordinate_manager();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->datum_count(), 0);
    fresh->add_datum(recording_datum_named("ED50"));
    fresh->set_name("ED50");
    EXPECT_EQ(tm.add_coordinate_manager(*fresh), 0);
    // Added after the copy was taken, this datum reaches fresh alone: fresh now has two records
    // and the stored manager still has one.
    fresh->add_datum(recording_datum_named("WGS 84"));
    ASSERT_NE(tm.manager_at(0), nullptr);
    EXPECT_EQ(tm.manager_at(0)->datum_count(), 1);
    EXPECT_EQ(tm.manager_at(0)->name(), "ED50");
    EXPECT_EQ(tm.manager_at(1), nullptr);
    EXPECT_EQ(tm.manager_at(-1), nullptr);
}

} // namespace

namespace {

TEST(RecordingManagerComponents, ProjectionForTheCurrentDatumOnly)
{
    namespace w = Hvl::geo2::wkt;
    wkt_test::recording_manager m;
    m.add_datum(recording_datum_named("ED50"));
    m.add_datum(recording_datum_named("WGS 84"));
    m.select_datum("ED50");
    EXPECT_EQ(m.map_projection(), nullptr);
    // The longitude is 3 degrees in radians (3 x 0.0174532925), the central meridian of UTM zone
    // 31, with the usual 500000 m false easting and 0.9996 scale.
    const Hvl::geo2::transverse_mercator utm31(Hvl::geo2::datum_ellipsoid(), {0.05235987755982988, 0.0},
                                               {500000.0, 0.0}, 0.9996);
    m.set_map_projection(utm31);
    ASSERT_NE(m.map_projection(), nullptr);
    EXPECT_NE(m.map_projection(), &utm31);
    EXPECT_EQ(m.coordinate_kind(false), w::coordinate_kind_projected);
    EXPECT_EQ(m.coordinate_kind(true), w::coordinate_kind_projected_internal);
    // The projection belongs to the current datum, matched ignoring case. WGS 84 is a known record
    // too, but gets null because it isn't current.
    EXPECT_EQ(m.projection_for_datum("ed50"), m.projection());
    EXPECT_EQ(m.projection_for_datum("WGS 84"), nullptr);
    m.set_component_name(w::component_projection, "ED50 / UTM zone 31N");
    EXPECT_EQ(m.projection()->name(), "ED50 / UTM zone 31N");
    Hvl::geo2::shift_projected grid;
    grid.set_x_file("east.grd");
    // The grid is reached through the projection record, which is why the projection is set before
    // it here.
    m.set_correction_grid(grid);
    ASSERT_NE(m.projection()->shift_grid(), nullptr);
    EXPECT_EQ(m.projection()->shift_grid()->x_file(), "east.grd");
}

TEST(RecordingManagerComponents, VerticalRecordsByDatum)
{
    namespace w = Hvl::geo2::wkt;
    wkt_test::recording_manager m;
    m.add_datum(recording_datum_named("ED50"));
    m.add_datum(recording_datum_named("WGS 84"));
    m.select_datum("WGS 84");
    Hvl::geo2::vertical_datum msl("MSL height");
    // This name ties the height record to a datum. It matches "WGS 84" despite the case, so the
    // record is found under that datum.
    msl.set_model_reference_name("wgs 84");
    m.add_vertical_datum(msl);
    Hvl::geo2::vertical_datum nap("NAP height");
    nap.set_model_reference_name("ED50");
    m.add_vertical_datum(nap);
    // The argument is the datum's index, not the position among the vertical records: MSL height
    // was added first, yet it is found under 1, the index of WGS 84.
    ASSERT_NE(m.find_vertical_record(1), nullptr);
    EXPECT_EQ(m.find_vertical_record(1)->name(), "MSL height");
    EXPECT_EQ(m.find_vertical_record_by_datum_name("ED50")->name(), "NAP height");
    EXPECT_EQ(m.find_vertical_record_by_datum_name("Amersfoort"), nullptr);
    EXPECT_EQ(m.coordinate_kind(false), w::coordinate_kind_geographic | w::coordinate_kind_vertical_bit);
    // A second record for a datum replaces the first.
    Hvl::geo2::vertical_datum lat("LAT depth");
    lat.set_model_reference_name("WGS 84");
    m.add_vertical_datum(lat);
    // Still two records: LAT depth took the place of MSL height, and NAP height stays with ED50.
    EXPECT_EQ(m.vertical_record_count(), 2);
    EXPECT_EQ(m.find_vertical_record(1)->name(), "LAT depth");
    m.set_component_name(w::component_vertical_record, "LAT");
    EXPECT_EQ(m.component_name(w::component_vertical_record, false), "LAT");
}

TEST(RecordingManagerComponents, EngineeringDatumAndItsGrid)
{
    namespace w = Hvl::geo2::wkt;
    wkt_test::recording_manager m;
    EXPECT_EQ(m.engineering_datum(), nullptr);
    m.set_engineering_datum(Hvl::geo2::engineering_datum("site"));
    ASSERT_NE(m.engineering_datum(), nullptr);
    EXPECT_EQ(m.coordinate_kind(false), w::coordinate_kind_geographic); // no grid yet
    // The manager takes ownership of the grid and hangs it on the engineering datum set above. The
    // grid, not the datum alone, is what adds the engineering bit to the coordinate kind.
    m.set_engineering_datum_item(std::make_unique<Hvl::geo2::engineering_grid>());
    EXPECT_NE(m.engineering_datum()->engineering_grid(), nullptr);
    EXPECT_EQ(m.coordinate_kind(false), w::coordinate_kind_geographic | w::coordinate_kind_engineering_bit);
    EXPECT_EQ(m.component_name(w::component_engineering_datum, false), "site");

    // The copy owns its own components.
    auto copy = m.clone();
    // Replacing the original's datum after cloning would show through if the two shared it; the
    // copy still has "site" and its grid.
    m.set_engineering_datum(Hvl::geo2::engineering_datum("other"));
    EXPECT_EQ(copy->engineering_datum()->name(), "site");
    EXPECT_NE(copy->engineering_datum()->engineering_grid(), nullptr);
}

} // namespace
