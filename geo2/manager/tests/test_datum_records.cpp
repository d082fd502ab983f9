/*
 * Checks how a coordinate_manager keeps its datum records and the data that refers to them by
 * name: transformations, vertical records, the current selection, component names and authorities.
 * The helpers at the top build three datums and a manager loaded with them in a fixed order, and
 * many expected indices below rely on that order. Each test builds its own manager, so no state
 * passes between tests. The usual path is to fill the manager, change one thing, then read the
 * effect back through other accessors.
 */
#include "geo2/manager/coordinate_manager.h"

#include "geo2/operations/transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/transverse_mercator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Hvl::geo2::coordinate_manager;
using Hvl::geo2::datum_ellipsoid;
using Hvl::geo2::datum_meridian;
using Hvl::geo2::geodetic_datum;

// Here a is the semi-major axis in metres and rf the inverse flattening. The meridian is
// default-constructed, so these records differ in name and ellipsoid alone.
geodetic_datum records_datum(const std::string& name, const std::string& ellipsoid, double a, double rf)
{
    return geodetic_datum(name, datum_ellipsoid(ellipsoid, a, rf), datum_meridian());
}

geodetic_datum ed50() { return records_datum("ED50", "International 1924", 6378388.0, 297.0); }
geodetic_datum wgs84() { return records_datum("WGS 84", "WGS 84", 6378137.0, 298.257223563); }
geodetic_datum osgb() { return records_datum("OSGB 1936", "Airy 1830", 6377563.396, 299.3249646); }

// ED50 current, WGS 84 and OSGB 1936 besides, ED50 to WGS 84 and OSGB 1936
// to WGS 84 joined by null transformations (only the names matter here).
coordinate_manager records_manager()
{
    coordinate_manager m;
    // The order of the adds fixes the indices used below: ED50 is 0, WGS 84 is 1 and OSGB 1936 is
    // 2. Changing it breaks the lookup tables in the tests.
    m.add_datum(ed50());
    m.add_datum(wgs84());
    m.add_datum(osgb());
    m.select_datum("ED50");
    // One local object serves both calls and dies on return, so the manager must hold its own
    // transformations afterwards. The two pairs become definitions 0 and 1.
    Hvl::geo2::null_transformation t;
    m.add_transformation_between("ED50", "WGS 84", &t, true);
    m.add_transformation_between("OSGB 1936", "WGS 84", &t, true);
    return m;
}

TEST(CoordinateManagerRecords, NewManagerIsEmpty)
{
    coordinate_manager m;
    EXPECT_EQ(m.datum_count(), 0);
    EXPECT_EQ(m.find_current_datum_index(), -1);
    EXPECT_EQ(m.wgs84_index(), -1);
    EXPECT_EQ(m.reference_code(), -1);
    EXPECT_FALSE(m.initialized());
    EXPECT_EQ(m.linear_unit().factor(), 1.0);
    EXPECT_EQ(m.datum_at(0), nullptr);
    // With no records there is no current datum to fall back on, so the lookup gives -1. In a
    // filled manager an unmatched name gives the current index instead.
    EXPECT_EQ(m.datum_index("anything"), -1);
    EXPECT_FALSE(m.ensure_current_datum());
}

TEST(CoordinateManagerRecords, AddRefusesANameThatDiffersOnlyInCase)
{
    coordinate_manager m;
    EXPECT_EQ(m.add_datum(wgs84()), 0);
    // The differing ellipsoid does not help: the name alone decides whether a record is a
    // duplicate.
    EXPECT_EQ(m.add_datum(records_datum("wgs 84", "x", 6378137.0, 298.0)), -1);
    EXPECT_EQ(m.datum_count(), 1);
    // The refused add left no gap, so the next record gets index 1.
    EXPECT_EQ(m.add_and_select_datum(ed50()), 1);
    EXPECT_EQ(m.current_datum_name(), "ED50");
}

TEST(CoordinateManagerRecords, NameLookups)
{
    coordinate_manager m = records_manager();
    struct lookup_case {
        const char* name;
        int32_t datum_index;
        int32_t find_datum_index;
    };
    // Each row sets the lenient datum_index beside the strict find_datum_index. "WGS84" reaches
    // record 1 by its words in the first, but is -1 in the second, which forgives case only. A
    // miss shows as -1 in the strict column and as 0, the current datum, in the lenient one.
    const lookup_case cases[] = {
        {"WGS 84", 1, 1},        // exact key
        {"WGS84", 1, -1},        // word split
        {"wgs_84", 1, -1},       // case and underscore
        {"osgb 1936", 2, 2},     // case only: find ignores case, the key does not
        {"Airy", 2, -1},         // the ellipsoid name
        {"International", 0, -1},
        {"Tokyo", 0, -1},        // nothing: the current datum
        {"", 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.datum_index(c.name), c.datum_index) << c.name;
        EXPECT_EQ(m.find_datum_index(c.name), c.find_datum_index) << c.name;
    }
    EXPECT_EQ(m.find_datum_index_containing({"airy"}), 2);
    // A 9 occurs in the name OSGB 1936 and also in ED50's ellipsoid name, International 1924. The
    // expected 1 means that these two records are not both counted.
    EXPECT_EQ(m.count_datums_containing({"9"}), 1);
    // The second argument is the index to leave out. ED50 itself sits at 0, so no other record
    // carries the name.
    EXPECT_EQ(m.find_other_datum_index("ED50", 0), -1);
    EXPECT_EQ(m.find_datum_by_name("ed50"), m.datum_at(0));
    EXPECT_EQ(m.find_other_datum_by_name("ed50", 0), nullptr);
}

TEST(CoordinateManagerRecords, IndicesAndSelection)
{
    coordinate_manager m = records_manager();
    EXPECT_EQ(m.datum_at(-1), nullptr);
    EXPECT_EQ(m.datum_at(3), nullptr);
    // Valid indices run from 0 to 2. Outside them datum_at gives null, while resolve_datum_index
    // falls back to the current datum, here 0.
    EXPECT_EQ(m.resolve_datum_index(-1), 0);
    EXPECT_EQ(m.resolve_datum_index(7), 0);
    EXPECT_EQ(m.resolve_datum_index(2), 2);
    // -2 names the record like WGS 84.
    EXPECT_EQ(m.datum_name(-2), "WGS 84");
    EXPECT_EQ(m.datum_at(-2), m.datum_at(1));
    EXPECT_EQ(m.datum_name(5), "??");

    // An unknown name is stored but the index stays.
    EXPECT_EQ(m.select_datum("Unknown"), 0);
    EXPECT_EQ(m.current_datum_name(), "Unknown");
    EXPECT_EQ(m.select_datum("OSGB 1936"), 2);
    EXPECT_EQ(m.current_datum(), m.datum_at(2));
    EXPECT_EQ(m.current_ellipsoid_name(), "Airy 1830");
    // The sign follows the direction of a stored transformation, not the record order. ED50 to
    // OSGB 1936 gives 0 although both are joined to WGS 84, because a path through a third datum
    // does not count.
    EXPECT_EQ(m.datum_order("ED50", "WGS 84"), 1);
    EXPECT_EQ(m.datum_order("WGS 84", "ED50"), -1);
    EXPECT_EQ(m.datum_order("ED50", "OSGB 1936"), 0);
    EXPECT_EQ(m.datum_order("ED50", "none"), 0);
}

TEST(CoordinateManagerRecords, SelectCopiesTheRecordsAuthority)
{
    coordinate_manager m;
    geodetic_datum d = ed50();
    // The qualified call picks the base class setter explicitly, whatever the derived class
    // declares under that name.
    d.authorized_item::set_authority(Hvl::geo2::authority("EPSG", 4230));
    m.add_and_select_datum(d);
    EXPECT_EQ(m.current_datum_authority().code(), 4230);
    // The opposite direction: an authority set on the current datum is written through to its
    // record, whose code goes from 4230 to 1.
    EXPECT_EQ(m.set_current_datum_authority(Hvl::geo2::authority("EPSG", 1)), 1);
    EXPECT_EQ(m.datum_at(0)->authority_code(), 1);
}

TEST(CoordinateManagerRecords, RenamingCarriesReferencesAndKeepsTheIndex)
{
    coordinate_manager m = records_manager();
    Hvl::geo2::vertical_datum v("MSL");
    // The vertical datum refers to ED50 by name, both here and in its offset model, so a rename
    // has to reach it too.
    v.set_model_reference_name("ED50");
    v.set_fixed_offset_model(1.5, "ED50", 0);
    ASSERT_NE(m.add_vertical_datum_record(v), nullptr);

    m.set_component_name(Hvl::geo2::selector_current_datum, "ED50");   // its own name: nothing
    EXPECT_EQ(m.datum_at(0)->name(), "ED50");
    EXPECT_EQ(m.set_current_datum_name("ED50"), 1);

    // A real rename has to update the record, the selection, the name lookup, the transformation's
    // source and its derived "source to target" name, and the vertical model. If one were left
    // behind, it would refer to a datum that no longer exists.
    m.set_component_name(Hvl::geo2::selector_current_datum, "European 1950");
    EXPECT_EQ(m.datum_at(0)->name(), "European 1950");
    EXPECT_EQ(m.current_datum_name(), "European 1950");
    EXPECT_EQ(m.find_current_datum_index(), 0);
    EXPECT_EQ(m.datum_index("European 1950"), 0);
    const auto* t = m.transformation_at(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->source_reference().name(), "European 1950");
    EXPECT_EQ(t->name(), "European 1950 to WGS 84");
    const auto* record = m.find_vertical_record(0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->models().size(), 1u);
    EXPECT_EQ(record->models()[0]->model_datum_name(), "European 1950");

    // An empty new name and a null first argument are both refused with -1.
    EXPECT_EQ(m.rename_datum("WGS 84", ""), -1);
    EXPECT_EQ(m.rename_datum(nullptr, "x"), -1);
    EXPECT_EQ(m.rename_datum("wgs 84", "WGS 1984"), 1);
    // Both definitions end at the renamed datum; the search returns the first, index 0.
    EXPECT_EQ(m.find_transformation_index_containing({"WGS 1984"}), 0);
}

TEST(CoordinateManagerRecords, RenameOfARecordMissingFromTheNameMap)
{
    coordinate_manager m = records_manager();
    ASSERT_EQ(m.rename_datum("OSGB 1936", "OSGB36"), 2);
    // Renaming the record behind the map's back: the map no longer holds it.
    m.datum_at(2)->set_name("Other");
    // Here -1 does not mean that nothing happened: the record still takes the new name, as the
    // next line shows.
    EXPECT_EQ(m.rename_datum(m.datum_at(2), "Third"), -1);
    EXPECT_EQ(m.datum_at(2)->name(), "Third");
}

TEST(CoordinateManagerRecords, ReplaceByIndexAndByName)
{
    coordinate_manager m = records_manager();
    Hvl::geo2::transverse_mercator tm;
    m.set_map_projection(&tm, true);

    // A name of no record changes nothing (the current record is not overwritten).
    EXPECT_EQ(m.replace_datum("Tokyo", records_datum("Tokyo", "Bessel 1841", 6377397.155, 299.1528128)), -1);
    EXPECT_EQ(m.datum_at(0)->name(), "ED50");
    EXPECT_EQ(m.datum_count(), 3);

    // The old name is matched without regard to case. The new record takes over slot 0, and since
    // that slot is current, the selection and the transformation's source follow to ED79.
    EXPECT_EQ(m.replace_datum("ed50", records_datum("ED79", "International 1924", 6378388.0, 297.0)), 0);
    EXPECT_EQ(m.current_datum_name(), "ED79");
    EXPECT_EQ(m.transformation_at(0)->source_reference().name(), "ED79");
    ASSERT_NE(m.map_projection(), nullptr);
    // This is the International 1924 axis: the projection carries the current datum's ellipsoid,
    // though tm was given none here.
    EXPECT_EQ(m.map_projection()->ellipsoid().semi_major_axis(), 6378388.0);

    // -1 is the current datum in the index form.
    EXPECT_EQ(m.replace_datum(-1, records_datum("ED87", "International 1924", 6378388.0, 297.0)), 0);
    EXPECT_EQ(m.current_datum_name(), "ED87");
}

TEST(CoordinateManagerRecords, ComponentNamesAndFallbacks)
{
    coordinate_manager m = records_manager();
    namespace g = Hvl::geo2;
    // The flag allows fallbacks. A current datum alone does not supply a CRS name.
    EXPECT_EQ(m.component_name(g::selector_crs, true), "");
    Hvl::geo2::transverse_mercator tm;
    tm.set_name("TM method");
    m.set_map_projection(&tm, true);
    EXPECT_EQ(m.component_name(g::selector_projection, false), "");
    EXPECT_EQ(m.component_name(g::selector_projection, true), "TM method");
    EXPECT_EQ(m.component_name(g::selector_crs, false), "");
    EXPECT_EQ(m.component_name(g::selector_crs, true), "TM method");
    m.set_component_name(g::selector_projection, "UTM zone 31N");
    EXPECT_EQ(m.component_name(g::selector_crs, true), "UTM zone 31N");
    m.set_component_name(g::selector_engineering_datum, "Site grid");
    // With fallbacks the engineering datum's name goes before the projection's, and the CRS's own
    // name, once set, goes before both.
    EXPECT_EQ(m.component_name(g::selector_crs, true), "Site grid");
    m.set_component_name(g::selector_crs, "ED50 / UTM zone 31N");
    EXPECT_EQ(m.component_name(g::selector_crs, false), "ED50 / UTM zone 31N");
    EXPECT_EQ(m.component_name(g::selector_vertical_record, false), "");
    // No vertical record exists here, so the fallback gives the current datum's name.
    EXPECT_EQ(m.component_name(g::selector_vertical_record, true), "ED50");
    m.set_component_name(g::selector_manager, "Definition");
    EXPECT_EQ(m.component_name(g::selector_manager, false), "Definition");
    EXPECT_EQ(m.component_name(1, true), "");
    EXPECT_EQ(m.component_name(256, true), "");
}

TEST(CoordinateManagerRecords, ComponentAuthoritiesAndFallbacks)
{
    coordinate_manager m = records_manager();
    namespace g = Hvl::geo2;
    Hvl::geo2::transverse_mercator tm;
    tm.authorized_item::set_authority(g::authority("EPSG", 16031));
    m.set_map_projection(&tm, true);
    EXPECT_EQ(m.component_authority(g::selector_projection, false).code(), -1);
    EXPECT_EQ(m.component_authority(g::selector_projection, true).code(), 16031);
    EXPECT_EQ(m.component_authority(g::selector_crs, true).code(), 16031);
    m.set_component_authority(g::selector_crs, "EPSG", "23031");
    std::string name, code;
    EXPECT_TRUE(m.component_authority_text(g::selector_crs, name, code, false));
    EXPECT_EQ(name, "EPSG");
    EXPECT_EQ(code, "23031");
    m.set_component_authority(g::selector_engineering_datum, "HVL", "abc");
    // A code that is not a number reads as 0, which stays distinct from -1 for no authority.
    EXPECT_EQ(m.component_authority(g::selector_engineering_datum, false).code(), 0);
    int32_t number = 0;
    EXPECT_FALSE(m.component_authority_name(7, name, number, true));
    // The variable started at 0, so -1 shows that a failed call still writes its output.
    EXPECT_EQ(number, -1);
}

TEST(CoordinateManagerRecords, UnitFactorsByKind)
{
    coordinate_manager m;
    Hvl::geo2::unit_of_measure own = Hvl::geo2::unit_of_measure::foot();
    m.set_linear_unit(own);
    m.set_angular_unit(Hvl::geo2::unit_of_measure::grad());
    struct unit_case {
        uint16_t kind;
        double linear, angular, degrees;
    };
    // The degrees column is the angular factor times 180/pi: for a grad, 0.015707963 * 57.29577951
    // = 0.9. The last row matches the foot and grad set on the manager above.
    const unit_case cases[] = {
        {0x1112, 1.0, 1.0, 57.29577951308232},
        {0x2212, 0.3048, 0.017453292519943295, 1.0},
        {0x4412, 0.304800609601219, 0.015707963267948967, 0.9},
        {0x8812, 0.3048, 0.015707963267948967, 0.015707963267948967 * 57.29577951308232},
    };
    for (const auto& c : cases) {
        // The kind prints in decimal on failure, so 0x1112 appears as 4370.
        EXPECT_DOUBLE_EQ(m.linear_unit_factor(c.kind), c.linear) << c.kind;
        EXPECT_DOUBLE_EQ(m.angular_unit_factor(c.kind), c.angular) << c.kind;
        EXPECT_DOUBLE_EQ(m.degrees_per_angular_unit(c.kind), c.degrees) << c.kind;
    }
}

TEST(CoordinateManagerRecords, CoordinateKind)
{
    coordinate_manager m = records_manager();
    EXPECT_EQ(m.coordinate_kind(true), 0x0102);
    EXPECT_EQ(m.coordinate_kind(false), 0x0802);
    Hvl::geo2::transverse_mercator tm;
    m.set_map_projection(&tm, true);
    Hvl::geo2::engineering_grid grid;
    m.set_engineering_datum_item(&grid, true);
    m.add_vertical_record("MSL", "ED50");
    // The values come to 0x102C and 0x802C. As in the bare case, the argument changes the high
    // byte and leaves the low byte alone.
    EXPECT_EQ(m.coordinate_kind(true), 0x1004 | 0x0008 | 0x0020);
    EXPECT_EQ(m.coordinate_kind(false), 0x8004 | 0x0008 | 0x0020);
}

TEST(CoordinateManagerRecords, TransformationDefinitions)
{
    coordinate_manager m = records_manager();
    Hvl::geo2::null_transformation t;
    EXPECT_EQ(m.add_transformation_between("ED50", "ED50", &t, true), -1);
    EXPECT_EQ(m.add_transformation_between("ED50", "WGS 84", nullptr, true), -1);
    EXPECT_EQ(m.transformation_count(), 2);
    EXPECT_EQ(m.transformation_at(-1), nullptr);
    EXPECT_EQ(m.transformation_at(2), nullptr);
    EXPECT_EQ(m.find_transformation_index(1, 0), 0);
    // The index search ignores direction: definition 0 runs from 0 to 1 and is found as (1, 0),
    // definition 1 runs from 2 to 1 and is found as (2, 1). The search by name below is directed,
    // so the reversed pair gives null.
    EXPECT_EQ(m.find_transformation_index(2, 1), 1);
    EXPECT_EQ(m.find_transformation_index(0, 2), -1);
    // Here -1 is not read as the current datum, unlike in resolve_datum_index.
    EXPECT_EQ(m.find_transformation_index(-1, 0), -1);
    EXPECT_NE(m.find_transformation("ED50", "WGS 84"), nullptr);
    EXPECT_EQ(m.find_transformation("WGS 84", "ED50"), nullptr);
    // The same pair again replaces the transformation, adds no definition.
    EXPECT_EQ(m.add_transformation_between("ED50", "WGS 84", new Hvl::geo2::null_transformation(), false), 0);
    EXPECT_EQ(m.transformation_count(), 2);
}

TEST(CoordinateManagerRecords, CopyAndMoveKeepTheDefinition)
{
    coordinate_manager m = records_manager();
    m.set_component_name(Hvl::geo2::selector_crs, "ED50 / UTM");
    m.add_vertical_record("MSL", "WGS 84");
    coordinate_manager copy(m);
    EXPECT_EQ(copy.datum_count(), 3);
    EXPECT_EQ(copy.transformation_count(), 2);
    EXPECT_EQ(copy.vertical_record_count(), 1);
    EXPECT_EQ(copy.current_datum_name(), "ED50");
    EXPECT_EQ(copy.find_current_datum_index(), 0);
    EXPECT_EQ(copy.component_name(Hvl::geo2::selector_crs, false), "ED50 / UTM");
    EXPECT_TRUE(copy.initialized());

    coordinate_manager assigned;
    // The target starts with a record of its own, so a count of 3 and ED50 at index 0 prove that
    // assignment replaces the contents rather than adding to them.
    assigned.add_datum(osgb());
    assigned = copy;
    EXPECT_EQ(assigned.datum_count(), 3);
    EXPECT_EQ(assigned.datum_at(0)->name(), "ED50");

    coordinate_manager moved(std::move(assigned));
    EXPECT_EQ(moved.datum_count(), 3);
    // Reading a moved-from manager is deliberate: it must be empty, which is more than the
    // language promises for moved-from objects in general.
    EXPECT_EQ(assigned.datum_count(), 0);

    moved.clear();
    EXPECT_EQ(moved.datum_count(), 0);
    EXPECT_EQ(moved.transformation_count(), 0);
    EXPECT_EQ(moved.vertical_record_count(), 0);
    EXPECT_FALSE(moved.initialized());
}

} // namespace
