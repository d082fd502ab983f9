// Epochs of time-dependent Helmerts, the derived GRS 1980 record and the
// WGS 84 record chosen by name.
#include "geo2/manager/coordinate_manager.h"

#include "foundation/HVLTime.h"
#include "geo2/operations/helmert_transformation.h"

#include <gtest/gtest.h>

namespace {

using Hvl::geo2::coordinate_manager;
using Hvl::geo2::datum_ellipsoid;
using Hvl::geo2::datum_meridian;
using Hvl::geo2::geodetic_datum;
using Hvl::geo2::transformation_matrix_epoch;
using Hvl::geo2::unit_of_measure;

geodetic_datum epoch_datum(const std::string& name, double a, double rf)
{
    // The ellipsoid takes its name from the datum, so two datums of the same axis and flattening
    // still carry differently named ellipsoids.
    return geodetic_datum(name, datum_ellipsoid(name + " ellipsoid", a, rf), datum_meridian());
}

// tx grows by 0.01 m a year from 0.5 m at the reference epoch.
transformation_matrix_epoch epoch_helmert(int32_t mode, double reference_epoch, double epoch)
{
    transformation_matrix_epoch::rates r;
    r.translations[0] = 0.01;
    return transformation_matrix_epoch(mode, reference_epoch, epoch, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, r,
                                       unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                       unit_of_measure::part_per_million(), 1, 0);
}

// Null when the transformation at the index is of another type. The index itself must exist, since
// the record is dereferenced unchecked. Fetch the pointer again after each update_epochs, as the
// tests do.
const transformation_matrix_epoch* epoch_of(const coordinate_manager& m, int32_t index)
{
    return dynamic_cast<const transformation_matrix_epoch*>(m.transformation_at(index)->get_transformation());
}

coordinate_manager epoch_manager(int32_t mode, double reference_epoch)
{
    coordinate_manager m;
    m.add_and_select_datum(epoch_datum("ITRF2014", 6378137.0, 298.257222101));
    m.add_datum(epoch_datum("ETRF2000", 6378137.0, 298.257222101));
    // The starting epoch, 2015, is none of those the tests ask for, so an epoch that reads back as
    // asked shows that the update took effect.
    auto h = epoch_helmert(mode, reference_epoch, 2015.0);
    m.add_transformation_between("ITRF2014", "ETRF2000", &h, true);
    return m;
}

TEST(CoordinateManagerEpochs, ModesSwitchAsTheEpochAsks)
{
    coordinate_manager m = epoch_manager(1, 2010.0);
    ASSERT_NE(epoch_of(m, 0), nullptr);
    // The manager holds a single transformation: 1 means it was changed, 0 that it was left alone.
    EXPECT_EQ(m.update_epochs(2020.0), 1);
    const transformation_matrix_epoch* t = epoch_of(m, 0);
    EXPECT_EQ(t->epoch_mode(), 1);
    EXPECT_EQ(t->epoch(), 2020.0);
    EXPECT_EQ(t->epoch_of_use(), 2020.0);
    // Ten years from 2010 to 2020 at 0.01 m a year: 0.5 m becomes 0.6 m.
    EXPECT_NEAR(t->translations()[0], 0.5 + 0.01 * 10.0, 1e-12);

    // Epoch 0 asks for the present date: mode 1 turns into 2, the stored epoch stays 0 and
    // epoch_of_use gives the current year.
    EXPECT_EQ(m.update_epochs(0.0), 1);
    t = epoch_of(m, 0);
    EXPECT_EQ(t->epoch_mode(), 2);
    EXPECT_EQ(t->epoch(), 0.0);
    EXPECT_NEAR(t->epoch_of_use(), CHVLTime::CurrentDecimalYear(), 0.01);
    // Computed from the transformation's own epoch_of_use, so the clock moving on between calls
    // cannot upset the tight tolerance.
    EXPECT_NEAR(t->translations()[0], 0.5 + 0.01 * (t->epoch_of_use() - 2010.0), 1e-12);

    coordinate_manager fixed = epoch_manager(3, 2010.0);
    EXPECT_EQ(fixed.update_epochs(2024.5), 1);
    t = epoch_of(fixed, 0);
    EXPECT_EQ(t->epoch_mode(), 3);
    // In mode 3 the epoch asked for replaces the reference epoch as well, 2010 giving way to
    // 2024.5.
    EXPECT_EQ(t->reference_epoch(), 2024.5);
    EXPECT_EQ(t->epoch(), 2024.5);
    EXPECT_EQ(t->epoch_of_use(), 2024.5);
}

TEST(CoordinateManagerEpochs, AFirstEpochOfZeroIsLeftAlone)
{
    coordinate_manager m = epoch_manager(1, 0.0);
    EXPECT_EQ(m.update_epochs(0.0), 0);
    EXPECT_EQ(epoch_of(m, 0)->epoch_mode(), 1);
    // Mode 0 ignores even a real epoch.
    coordinate_manager off = epoch_manager(0, 2010.0);
    EXPECT_EQ(off.update_epochs(2020.0), 0);
    EXPECT_EQ(epoch_of(off, 0)->epoch_mode(), 0);
}

TEST(CoordinateManagerRecords, Grs80RecordJoinedToTheNearestEllipsoid)
{
    coordinate_manager m;
    m.add_and_select_datum(epoch_datum("ED50", 6378388.0, 297.0));
    m.add_datum(epoch_datum("NAD83", 6378137.0, 298.257222101));
    const int32_t n = m.ensure_grs80_record();
    ASSERT_EQ(n, 2);
    EXPECT_EQ(m.datum_at(n)->name(), "GRS 1980");
    EXPECT_TRUE(m.datum_at(n)->is_built_in());
    // NAD83 has the GRS 1980 axis and flattening, while ED50's axis is 251 m longer, so the join
    // goes to NAD83.
    ASSERT_NE(m.find_transformation("GRS 1980", "NAD83"), nullptr);
    EXPECT_EQ(m.reference_code(), -1);  // the reference is not touched
    // The name exists now: the current index.
    EXPECT_EQ(m.ensure_grs80_record(), 0);
    EXPECT_TRUE(m.ensure_grs80_datum(false));

    coordinate_manager empty;
    EXPECT_EQ(empty.ensure_grs80_record(), -1);
}

TEST(CoordinateManagerRecords, Wgs84RecordByName)
{
    coordinate_manager m;
    m.add_and_select_datum(epoch_datum("ED50", 6378388.0, 297.0));
    m.add_datum(epoch_datum("World 84", 6378137.0, 298.257223563));
    EXPECT_EQ(m.set_wgs84_datum_name("World 84"), 1);
    EXPECT_EQ(m.wgs84_index(), 1);
    EXPECT_EQ(m.reference_code(), 12);
    EXPECT_EQ(m.reference_index(), 1);
    EXPECT_TRUE(m.has_named_reference());
    // A name of no record: the current datum.
    EXPECT_EQ(m.set_wgs84_datum_name("Tokyo"), 0);
    // The fallback shows only in the returned index, 0; the reference stays on the record set
    // before, 1.
    EXPECT_EQ(m.reference_index(), 1);
}

} // namespace
