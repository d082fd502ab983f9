/*
 * Exercises the geographic, grid and geocentric coordinate values: how they store a position, copy
 * their name, find a datum and print themselves. A value built without a datum takes the one in a
 * process-wide slot at that moment, and constructing or assigning one kind from another performs
 * the conversion. The slots are shared state, so the fixture empties them after each test and a
 * test that needs a default sets its own. Datums held on the stack are passed by address and have
 * to outlive the values that use them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "projection/Coord.h"
#include "projection/tests/projection_test_support.h"
#include "projection/DatumEllipsoid.h"

namespace {

using projection_test::kPi;


// Every test leaves the process-wide default slots empty.
class CoordTest : public testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early. A datum left behind would make the next
    // SetDefaultDatumIfNone return false and would give newly built values an unexpected datum.
    void TearDown() override
    {
        CCoord::ClearDefaultDatum();
        CGridCoord::ClearDefaultProjection();
    }
};

TEST_F(CoordTest, LongitudeWindow)
{
    struct Case {
        double given, stored;
    };
    // Past pi by more than a small tolerance, one full turn is taken off or added: 3.5 becomes
    // about -2.7832. The excess of 5e-9 is kept as it is, while 3.1416, about 7.3e-6 over, is
    // folded. The bound of 3 pi still counts as inside and folds to pi.
    const Case cases[] = {
        {3.5, 3.5 - 2 * kPi},
        {-3.2, -3.2 + 2 * kPi},
        {3.1416, 3.1416 - 2 * kPi},
        {kPi + 5e-9, kPi + 5e-9},
        {-kPi - 5e-9, -kPi - 5e-9},
        {3 * kPi, kPi},
        {-3 * kPi, -kPi},
        {10.0, 10.0}, // beyond 3 pi the constructor keeps the value
        {0.0, 0.0},
    };
    for (const Case& c : cases) {
        CGeographicCoord value(0.1, c.given, 5.0);
        EXPECT_DOUBLE_EQ(value.m_dLongitude, c.stored) << c.given;
        EXPECT_EQ(value.m_dLatitude, 0.1);
        EXPECT_EQ(value.m_dHeight, 5.0);
    }
    // Set and SetLongitude do not store a longitude beyond 3 pi.
    CGeographicCoord value(0.0, 1.0, 0.0);
    value.SetLongitude(10.0);
    EXPECT_EQ(value.m_dLongitude, 1.0);
    // Only the longitude is refused here: the latitude 0.2 is stored while the longitude keeps its
    // earlier 1.0, so a caller can end up with a mix of old and new values.
    value.Set(0.2, -10.0, 3.0, nullptr);
    EXPECT_EQ(value.m_dLongitude, 1.0);
    EXPECT_EQ(value.m_dLatitude, 0.2);
    value.SetLongitude(3.5);
    EXPECT_DOUBLE_EQ(value.m_dLongitude, 3.5 - 2 * kPi);
    // NaN is not treated as out of range: it replaces the stored longitude and stays visible to
    // later calculations.
    value.SetLongitude(std::nan(""));
    EXPECT_TRUE(std::isnan(value.m_dLongitude));
}

TEST_F(CoordTest, NamesCopiesAndSelfAssignment)
{
    CDatumEllipsoid datum("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    CGeographicCoord named(&datum);
    // A datum alone does not make a value valid; the name set next does.
    EXPECT_FALSE(named.IsValid());
    named.SetName("P1");
    EXPECT_TRUE(named.IsValid());
    CGeographicCoord copy(named);
    EXPECT_STREQ(copy.GetName(), "P1");
    // This compares pointers, not text: each value has its own name buffer, so destroying or
    // renaming one leaves the other intact. The datum below is shared by address instead.
    EXPECT_NE(copy.GetName(), named.GetName());
    EXPECT_EQ(copy.GetDatum(), &datum);

    CGeographicCoord unnamed;
    // Assigning from an unnamed value must clear the old name "P1", not leave it in place.
    copy = unnamed;
    EXPECT_EQ(copy.GetName(), nullptr);
    CGeographicCoord copyOfUnnamed(unnamed);
    EXPECT_EQ(copyOfUnnamed.GetName(), nullptr);

    CGeographicCoord& alias = named;
    // Source and target share one name buffer here, so an assignment that freed the target's name
    // before copying would read freed memory.
    named = alias;
    EXPECT_STREQ(named.GetName(), "P1");
    named.SetName(nullptr);
    EXPECT_EQ(named.GetName(), nullptr);

    CGridCoord grid(500000.0, 6000000.0, 10.0);
    grid.SetName("G");
    CGridCoord& gridAlias = grid;
    grid = gridAlias;
    EXPECT_STREQ(grid.GetName(), "G");
    EXPECT_EQ(grid.m_dNorthing, 6000000.0);
    EXPECT_EQ(grid.m_dEasting, 500000.0);
}

TEST_F(CoordTest, DefaultDatumSlot)
{
    auto first = std::make_shared<CDatumEllipsoid>("First", 6378137.0, 6356752.3, 1.0);
    auto second = std::make_shared<CDatumEllipsoid>("Second", 6378388.0, 6356911.9, 1.0);
    EXPECT_TRUE(CCoord::SetDefaultDatumIfNone(first));
    // The occupied slot refuses the second datum and keeps the first; SetDefaultDatum below
    // replaces it regardless.
    EXPECT_FALSE(CCoord::SetDefaultDatumIfNone(second));
    EXPECT_EQ(CCoord::GetDefaultDatum(), first.get());
    CCartesianCoord value;
    EXPECT_EQ(value.GetDatum(), first.get());
    EXPECT_EQ(CGridCoord().GetDatum(), first.get());
    EXPECT_TRUE(CCoord::SetDefaultDatum(second));
    EXPECT_EQ(CGeographicCoord().GetDatum(), second.get());
    CCoord::ClearDefaultDatum();
    EXPECT_EQ(CCoord::GetDefaultDatum(), nullptr);
    EXPECT_EQ(CCartesianCoord(1, 2, 3).GetDatum(), nullptr);
}

// Replacing or clearing the default slot destroyed the datum that values of
// a live set-up still pointed to; the set-up's own reference keeps it now.
TEST_F(CoordTest, DefaultsOutliveTheSlotWhileASetupHoldsThem)
{
    std::weak_ptr<CDatumEllipsoid> watch;
    {
        auto setupHeld = std::make_shared<CDatumEllipsoid>("Setup", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
        watch = setupHeld;
        CCoord::SetDefaultDatum(setupHeld);
        CGeographicCoord value(0.9, 0.1, 0.0);
        // Replacing drops the slot's reference to the "Setup" datum, and clearing then drops
        // "Next". The local shared pointer, standing for the set-up, is what keeps the first one
        // alive.
        CCoord::SetDefaultDatum(std::make_shared<CDatumEllipsoid>("Next", 1.0, 1.0, 1.0));
        CCoord::ClearDefaultDatum();
        ASSERT_FALSE(watch.expired());
        CCartesianCoord converted(value); // the value's datum is still there
        EXPECT_STREQ(converted.GetDatum()->GetName(), "Setup");
        EXPECT_GT(converted.m_dX, 0.0);
    }
    EXPECT_TRUE(watch.expired()); // the last holder let go

    CCoord::SetDefaultDatum(std::make_shared<CDatumEllipsoid>("Slot only", 1.0, 1.0, 1.0));
    // The shared pointer returned here is a temporary that ends with the statement, so the slot is
    // again the sole owner and clearing it must destroy the datum.
    watch = CCoord::GetDefaultDatumShared();
    CCoord::ClearDefaultDatum();
    EXPECT_TRUE(watch.expired());
}

TEST_F(CoordTest, DefaultProjectionSlotStartsEmpty)
{
    EXPECT_EQ(CGridCoord::GetDefaultProjection(), nullptr);
    // An empty slot accepts even a null projection and reports success, yet stays empty.
    EXPECT_TRUE(CGridCoord::SetDefaultProjectionIfNone(nullptr));
    CGridCoord grid;
    EXPECT_EQ(grid.GetProjection(), nullptr);
    // Without a projection a conversion changes nothing and does not crash.
    CGeographicCoord geographic(0.5, 0.5, 7.0);
    // The height is carried over although easting and northing stay at 0, so a height that looks
    // right does not show that a conversion took place.
    grid = geographic;
    EXPECT_EQ(grid.m_dHeight, 7.0);
    EXPECT_EQ(grid.m_dEasting, 0.0);
    CGeographicCoord back(grid);
    EXPECT_EQ(back.m_dLatitude, 0.0);
    grid.ApplyCorrectionGrid(TRUE);
}

TEST_F(CoordTest, Dumps)
{
    CDatumEllipsoid datum("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    CGeographicCoord geographic(-52.5 * kPi / 180, 4.25 * kPi / 180, 12.5);
    geographic.SetDatum(&datum);
    geographic.SetName("P7");
    std::ostringstream geo;
    geo << geographic;
    EXPECT_EQ(geo.str(), "Point: P7\nDatum: WGS 84\nLatitude:  52:30:00.0000S\nLongitude:   4:15:00.0000E\n"
                         "Height:    12.5\n");

    // 0.99999999 degrees is 0:59:59.999964, whose seconds round to 60.0000 at four decimals. The
    // carry has to run through minutes into degrees, otherwise the text would read 0:59:60.0000.
    CGeographicCoord carry(0.99999999 * kPi / 180, -0.99999999 * kPi / 180, 0.0);
    std::ostringstream carried;
    carried << carry;
    EXPECT_NE(carried.str().find("Latitude:   1:00:00.0000N\n"), std::string::npos) << carried.str();
    EXPECT_NE(carried.str().find("Longitude:   1:00:00.0000W\n"), std::string::npos) << carried.str();

    CGridCoord grid(500000.0, 6000000.0, 10.0);
    std::ostringstream text;
    text << grid;
    EXPECT_EQ(text.str(), "Point: \nDatum: \nProjection: \nNorthing:   6000000.0000\nEasting:    500000.0000\n"
                          "Height:     10.0000\n");
    text << 1.5; // fixed with 4 decimals stays on the stream
    EXPECT_EQ(text.str().substr(text.str().size() - 6), "1.5000");

    CCartesianCoord cartesian(1.5, -2.0, 3e6);
    cartesian.SetDatum(&datum);
    std::ostringstream xyz;
    xyz << cartesian;
    EXPECT_EQ(xyz.str(), "Point: \nDatum: WGS 84\nX: 1.5\nY: -2\nZ: 3e+06\n");

    std::ostringstream base;
    // The cast selects the base class's output, which ends without a line break, unlike the output
    // of the derived classes.
    base << static_cast<const CCoord&>(cartesian);
    EXPECT_EQ(base.str(), "Point: \nDatum: WGS 84");
}

TEST_F(CoordTest, FillHelpersKeepNameAndDatum)
{
    CDatumEllipsoid datum("D", 1.0, 1.0, 1.0);
    CGridCoord grid(&datum);
    grid.SetName("N");
    // The null last argument does not clear the datum, and the name survives because only the
    // numbers are replaced.
    SetGridValues(grid, 1.0, 2.0, 3.0, nullptr);
    EXPECT_EQ(grid.m_dEasting, 1.0);
    EXPECT_EQ(grid.m_dNorthing, 2.0);
    EXPECT_STREQ(grid.GetName(), "N");
    EXPECT_EQ(grid.GetDatum(), &datum);
    CGeographicCoord geographic(&datum);
    // The helper applies the same longitude window as the constructor.
    SetGeographicValues(geographic, 0.1, 3.5, 2.0);
    EXPECT_DOUBLE_EQ(geographic.m_dLongitude, 3.5 - 2 * kPi);
    EXPECT_EQ(geographic.GetDatum(), &datum);
}

} // namespace
