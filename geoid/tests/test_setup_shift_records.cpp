// The set-up's shift records completed from the datum-shift list and the
// ellipsoid catalogue.
#include "definitions/DatumShiftRecords.h"
#include "geoid/tests/geoid_model_env.h"
#include "infrastructure/HeightModels.h"
#include "projection/ChartDatum.h"
#include "projection/DatumShift.h"
#include "projection/DatumTrafo.h"
#include "projection/ShiftList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using geoid_test::CatalogueFile;

namespace {

// After the V1 line a row holds id, a letter, method, two ellipsoid numbers, grid file, name and
// accuracy. The tests lean on the methods: 3 for 310, 15 for 420 and 1 for 330. 158 is left out on
// purpose of the RD cases. Both ellipsoids of 310 are number 24, GRS 1980.
constexpr char kSetupShifts[] = "V1\n"
                                "310,F,3,24,24,flhpgn,NAD83 to HARN Florida,0.05\n"
                                "320,F,9,2,23,rdtrans,ETRS89 to RD,0.01\n"
                                "420,F,15,2,14,rdcorr,RD correction grid,0.01\n"
                                "330,A,1,7,23,,ED50 to WGS 84,1.0\n";

// Puts the shift list on source 0, so that look-ups use the SHIFTS.DAT written here and not the
// store of predefined models. TearDown goes back to source 1 and removes both files, as later
// suites expect neither.
class SetupShiftRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetShiftListSource(0);
        const auto dir = std::filesystem::path(geoid_test::SuiteFolder(25)) / "Shift";
        std::filesystem::create_directories(dir);
        m_shifts = dir / "SHIFTS.DAT";
        std::ofstream(m_shifts) << kSetupShifts;
        m_spheroids = geoid_test::Install(25, "Shift", "SPHEROID.DAT", "SPHEROID.DAT");
    }
    void TearDown() override
    {
        SetShiftListSource(1);
        geoid_test::Remove(m_shifts);
        geoid_test::Remove(m_spheroids);
    }

private:
    std::filesystem::path m_shifts, m_spheroids;
};

sDatumRecord SetupDatum(int id, const char* ellipsoid, double a, double rf)
{
    // The zeroed record starts with no attached shift. It also ends the strings: strncpy adds no
    // terminator when the text fills its count, so ellipsoid names must stay below 20 characters.
    sDatumRecord d{};
    d.nId = id;
    std::strncpy(d.szDatumName, "Datum", sizeof d.szDatumName - 1);
    std::strncpy(d.szEllipsoidName, ellipsoid, 20);
    d.dSemiMajorAxis = a;
    d.dAxisUnitFactor = 1.0;
    d.dInverseFlattening = rf;
    return d;
}

sDatumShiftRecord SetupShift(int from, int to, int id, int method)
{
    sDatumShiftRecord s{};
    s.nFromDatumId = from;
    s.nToDatumId = to;
    s.nShiftId = id;
    s.nShiftMethod = method;
    // A value other than 0, so that it shows whether the rotation model is copied into the rates
    // record.
    s.nRotationModel = 2;
    return s;
}

} // namespace

TEST_F(SetupShiftRecords, FillShiftMethodFromTheList)
{
    // Method 0 means not yet known: the id 330 is looked up and its method 1 filled in, in both
    // records.
    sDatumShiftRecord shift = SetupShift(1, 2, 330, 0);
    sDatumShiftRecord rates{};
    CDatumTrafo::FillShiftMethod(&shift, &rates);
    EXPECT_EQ(shift.nShiftMethod, 1);
    EXPECT_EQ(rates.nShiftId, 330);
    EXPECT_EQ(rates.nShiftMethod, 1);
    EXPECT_EQ(rates.nRotationModel, 2);
    // A method already set stays.
    shift = SetupShift(1, 2, 330, 7);
    // The rates record may be left out. The 7 differs from the list's 1, so an overwritten method
    // would show.
    CDatumTrafo::FillShiftMethod(&shift);
    EXPECT_EQ(shift.nShiftMethod, 7);
}

TEST_F(SetupShiftRecords, DatumAttachedShiftMovesToTheDatumOfItsEllipsoid)
{
    // Shift 310 belongs to GRS 1980. WGS 84 has the same semi-axis and an inverse flattening only
    // about 0.0000015 larger, so matching by numbers has to compare the flattening closely. The
    // "Unnamed" case can match by numbers alone.
    const struct {
        const char* name;
        sDatumRecord first, second;
        int target; // 1 first, 2 second, 0 neither
    } cases[] = {
        {"by name, first", SetupDatum(1, "GRS 1980", 6378137.0, 298.257222101),
         SetupDatum(2, "WGS 84", 6378137.0, 298.257223563), 1},
        {"by name, second", SetupDatum(1, "International 1924", 6378388.0, 297.0),
         SetupDatum(2, "GRS 1980", 6378137.0, 298.257222101), 2},
        {"by numbers", SetupDatum(1, "Unnamed", 6378137.0, 298.257222101),
         SetupDatum(2, "WGS 84", 6378137.0, 298.257223563), 1},
        {"neither", SetupDatum(1, "International 1924", 6378388.0, 297.0),
         SetupDatum(2, "WGS 84", 6378137.0, 298.257223563), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call writes into the datum records, so each turn works on copies and the table stays
        // as it was.
        sDatumRecord first = c.first, second = c.second;
        sDatumShiftRecord shift = SetupShift(1, 2, 310, 3);
        CDatumTrafo::MoveShiftToDatum(&shift, &first, &second);
        const sDatumRecord* attached = c.target == 1 ? &first : c.target == 2 ? &second : nullptr;
        for (const sDatumRecord* d : {&first, &second}) {
            EXPECT_EQ(DatumRecordAttachedShiftId(*d), d == attached ? 310 : 0);
            EXPECT_EQ(DatumRecordAttachedShiftKind(*d), d == attached ? 3 : 0);
        }
        // The shift is moved, not copied: once a datum carries it, id and method in the shift
        // record are 0. Without a match the record keeps both.
        EXPECT_EQ(shift.nShiftId, attached ? 0 : 310);
        EXPECT_EQ(shift.nShiftMethod, attached ? 0 : 3);
    }
    // A datum-to-datum method stays with the shift.
    sDatumRecord first = cases[0].first, second = cases[0].second;
    sDatumShiftRecord shift = SetupShift(1, 2, 330, 1);
    CDatumTrafo::MoveShiftToDatum(&shift, &first, &second);
    EXPECT_EQ(shift.nShiftId, 330);
    EXPECT_EQ(DatumRecordAttachedShiftKind(first), 0);
}

TEST_F(SetupShiftRecords, RdCorrectionCodes)
{
    // In the first case 320 is an RD shift, so the codes become 420 and that entry's method 15. In
    // the second the fallback 158 has no entry in this list, so the second code stays 0.
    const struct {
        int type, codeA, codeB, shiftId;
        int expectedA, expectedB;
    } cases[] = {
        {14, 0, 0, 320, 420, 15}, // an RD shift names its correction grid
        {14, 0, 0, 330, 158, 0},  // any other shift: code 158, not in the list
        {14, 5, 0, 320, 5, 0},    // codes already set stay
        {1, 0, 0, 320, 0, 0},     // only the RD projection
    };
    for (const auto& c : cases) {
        // The two codes are 16-bit values in the last four of the 80 bytes, at 76 and 78; the
        // projection type is in the first four. memcpy avoids any demand on the buffer's
        // alignment.
        unsigned char projection[80] = {};
        std::memcpy(projection, &c.type, 4);
        const int16_t a = static_cast<int16_t>(c.codeA), b = static_cast<int16_t>(c.codeB);
        std::memcpy(projection + 76, &a, 2);
        std::memcpy(projection + 78, &b, 2);
        // The method is left at 0, so the id is all that tells an RD shift from another one.
        const sDatumShiftRecord shift = SetupShift(1, 2, c.shiftId, 0);
        CDatumTrafo::SetRdCorrectionCodes(&shift, projection);
        int16_t outA = 0, outB = 0;
        std::memcpy(&outA, projection + 76, 2);
        std::memcpy(&outB, projection + 78, 2);
        EXPECT_EQ(outA, c.expectedA) << c.type << " " << c.shiftId;
        EXPECT_EQ(outB, c.expectedB) << c.type << " " << c.shiftId;
    }
}

TEST_F(CatalogueFile, ChartDatumModelCheckThroughTheCatalogue)
{
    CString file;
    EXPECT_TRUE(CChartDatum::CheckModelFiles(6, &file, nullptr, 0)); // a manual model needs no file
    EXPECT_FALSE(CChartDatum::CheckModelFiles(77, nullptr, nullptr, 0)); // no catalogue entry
    EXPECT_TRUE(CChartDatum::CheckModelFiles(0, nullptr, nullptr, 0));
    // The deviations of the two models, 0.1 and 0.05, add as independent errors do, by squares:
    // about 0.112, not 0.15.
    EXPECT_DOUBLE_EQ(CChartDatum::GetCombinedStandardDeviation(1, 1900), std::sqrt(0.1 * 0.1 + 0.05 * 0.05));
}
