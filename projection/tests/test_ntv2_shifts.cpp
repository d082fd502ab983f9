// NTv2 grids and shifts: the grids of Debian's proj-data through CNTv2Grid
// against PROJ's hgridshift, points outside failing, an inverse that does
// not settle, the NTv2 shift in a DHDN Gauss-Krueger set-up against cs2cs,
// and the RDNAPTRANS shift on a synthetic grid (tests/data/ntv2).
#include "projection/NTv2Grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumTrafo.h"
#include "projection/FixedHeightShift.h"
#include "projection/GridShifts.h"
#include "projection/ShiftFiles.h"
#include "projection/tests/grid_shift_support.h"
#include "projection/tests/projection_test_support.h"
#include "projection/tests/reference_file.h"
#include "tools/setup-record/SetupRecordBuilder.h"
#include "tools/test-support/reference_data.h"

using projection_test::Geo;
using projection_test::kDeg;

namespace
{

// The presence check and the folder links both walk this list, so a grid added here is at once
// required and linked.
const char* const kProjGrids[] = {"BETA2007.gsb", "ntf_r93.gsb", "nzgd2kgrid0005.gsb"};

// One absent grid is enough for false, so a test that uses only one of them is still skipped as a
// whole.
bool ProjGridsPresent()
{
    for (const char* grid : kProjGrids)
        if (!std::filesystem::exists(std::string(HVL_PROJ_DATA_DIR) + "/" + grid))
            return false;
    return true;
}

// A data root whose "Shift" folder holds the NTv2 fixtures and links to the
// proj-data grids; removed with the object.
class Ntv2Folders
{
  public:
    // m_folders is built from m_root's path, so the directory and its links must exist first.
    // Members are initialised in declaration order, which is why m_root is declared before
    // m_folders.
    Ntv2Folders() : m_root(MakeRoot()), m_folders(m_root.string()) {}
    ~Ntv2Folders()
    {
        // The overload with an error code does not throw, which matters in a destructor.
        // remove_all deletes symbolic links without following them, so the fixtures and the
        // proj-data grids stay in place.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    // A copy would share the directory, and the first of the two to go would remove it under the
    // other.
    Ntv2Folders(const Ntv2Folders&) = delete;
    Ntv2Folders& operator=(const Ntv2Folders&) = delete;

  private:
    static std::filesystem::path MakeRoot()
    {
        // mkdtemp replaces the X's in the buffer itself, so the string must be writable, and the
        // root path is taken from it after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "hvl-ntv2-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        // An ASSERT would not compile here: the fatal gtest macros return without a value, and
        // this function returns a path.
        EXPECT_NE(made, nullptr);
        const std::filesystem::path root(pattern);
        const std::filesystem::path shift = root / "Shift";
        std::filesystem::create_directory(shift);
        const std::string fixtures = std::string(HVL_TEST_DATA_DIR) + "/ntv2/Shift/";
        for (const char* file : {"SHIFTS.DAT", "RDSYNTH.gsb", "SWING.gsb"})
            std::filesystem::create_symlink(fixtures + file, shift / file);
        // A link may point to a missing target, so the folders can also be built without
        // proj-data. Tests that need only the fixtures therefore run without the grid check.
        for (const char* grid : kProjGrids)
            std::filesystem::create_symlink(std::string(HVL_PROJ_DATA_DIR) + "/" + grid, shift / grid);
        return root;
    }

    std::filesystem::path m_root;
    grid_shift_test::ScopedFixtureFolders m_folders;
};

// As a macro it expands in the test body, where a skip can leave the test; from a helper function
// a return would only leave the helper. The do-while makes it one statement that takes a
// semicolon.
#define NTV2_REQUIRE_PROJ_GRIDS()                                                                                  \
    do {                                                                                                           \
        if (!ProjGridsPresent())                                                                                   \
            HVL_SKIP_WITHOUT_REFERENCE("proj-data grids are absent (apt-get install proj-data)");                               \
    } while (0)

} // namespace

// Each reference row holds the grid name, the input longitude and latitude, the forward result and
// the inverse result, in degrees with the longitude first. CNTv2Grid takes radians with the
// latitude first, hence the crossed indices.
TEST(NTv2Grid, ProjDataGridsMatchHgridshiftBothWays)
{
    NTV2_REQUIRE_PROJ_GRIDS();
    const Ntv2Folders folders;
    const auto rows = projection_test::ReadReferenceRows("ntv2/hgridshift_references.txt");
    // A fixed count keeps an empty or shortened reference file from passing with fewer
    // comparisons.
    ASSERT_EQ(rows.size(), 18U);
    for (const auto& row : rows) {
        const CNTv2Grid grid(row[0].c_str());
        ASSERT_TRUE(grid.IsUsable()) << row[0];
        const double lon = std::stod(row[1]) * kDeg;
        const double lat = std::stod(row[2]) * kDeg;
        // Forward and Inverse overwrite their arguments, so each gets its own copies. The inverse
        // starts from the row's input point, not from the forward result, and is thus checked
        // independently.
        double fLat = lat, fLon = lon;
        ASSERT_TRUE(grid.Forward(fLat, fLon)) << row[0] << " " << row[1] << " " << row[2];
        EXPECT_NEAR(fLon / kDeg, std::stod(row[3]), 1e-9);
        EXPECT_NEAR(fLat / kDeg, std::stod(row[4]), 1e-9);
        double iLat = lat, iLon = lon;
        ASSERT_TRUE(grid.Inverse(iLat, iLon));
        // This tolerance is in radians: 1.6e-10 times an earth radius of 6378 km is about 1 mm.
        // The forward check above is in degrees, where 1e-9 is about 0.1 mm.
        EXPECT_NEAR(iLon, std::stod(row[5]) * kDeg, 1.6e-10);
        EXPECT_NEAR(iLat, std::stod(row[6]) * kDeg, 1.6e-10);
    }
}

TEST(NTv2Grid, OutsideMissingAndUnsettledFailUnchanged)
{
    NTV2_REQUIRE_PROJ_GRIDS();
    const Ntv2Folders folders;
    // The names also exercise the file lookup: "BETA2007" has no extension and the New Zealand
    // name is in capitals, while the links carry the names of kProjGrids.
    const struct {
        const char* file;
        double lon, lat;
    } outside[] = {{"BETA2007", 2.0, 50.0}, {"ntf_r93.gsb", 12.0, 45.0}, {"NZGD2KGRID0005.GSB", 160.0, -40.0}};
    for (const auto& c : outside) {
        const CNTv2Grid grid(c.file);
        ASSERT_TRUE(grid.IsUsable()) << c.file;
        for (const bool inverse : {false, true}) {
            double lat = c.lat * kDeg, lon = c.lon * kDeg;
            EXPECT_FALSE(inverse ? grid.Inverse(lat, lon) : grid.Forward(lat, lon)) << c.file;
            // Exact comparison with the same product: a refused call must not leave a partly
            // shifted coordinate behind.
            EXPECT_EQ(lat, c.lat * kDeg);
            EXPECT_EQ(lon, c.lon * kDeg);
        }
    }

    const CNTv2Grid missing("absent");
    EXPECT_FALSE(missing.IsUsable());
    // A grid without its file is still an object that can be asked: kind -1, no match with an
    // ellipsoid, and every shift tried here refused.
    EXPECT_EQ(missing.GetKind(), -1);
    double lat = 50.0 * kDeg, lon = 8.0 * kDeg;
    EXPECT_FALSE(missing.Forward(lat, lon));
    auto grs80 = projection_test::Grs80();
    EXPECT_FALSE(missing.MatchesSourceEllipsoid(*grs80));

    // The forward shift doubles the longitude: the iteration alternates
    // between 0.5 and 0 degrees and is stopped.
    const CNTv2Grid swing("SWING");
    ASSERT_TRUE(swing.IsUsable());
    lat = 0.5 * kDeg, lon = 0.25 * kDeg;
    ASSERT_TRUE(swing.Forward(lat, lon));
    EXPECT_NEAR(lon / kDeg, 0.5, 1e-12);
    // The true source of 0.5 degrees is 0.25, but each step takes the shift at the last estimate
    // from the target: 0.5 - 0.5 = 0, then 0.5 - 0 = 0.5, and so on. The longitude must come back
    // as given, not as one of these estimates.
    lat = 0.5 * kDeg, lon = 0.5 * kDeg;
    EXPECT_FALSE(swing.Inverse(lat, lon));
    EXPECT_EQ(lon, 0.5 * kDeg);
}

TEST(NTv2Shift, DhdnGaussKruegerToEtrs89MatchesCs2cs)
{
    NTV2_REQUIRE_PROJ_GRIDS();
    const Ntv2Folders folders;
    CSetupRecordBuilder builder;
    builder.Projection(3, 0.0, 9.0, 3500000.0, 0.0, 1.0);
    builder.AddDatum("DHDN", "Bessel 1841", 6377397.155, 299.1528128);
    const int etrs = builder.AddDatum("ETRS89", "GRS 1980", 6378137.0, 298.257222101);
    // The numeric shift values are zero, so the agreement with the references below has to come
    // from the grid.
    builder.Wgs84Slot(etrs).ShiftFromSurvey(etrs, 12, 0, 0, 0, 0, 0, 0, 0, false, 0, 320);
    CDatumTrafo trafo(&builder.Record(), -1, -1);
    // The shift belongs to the transformation; the pointer is only borrowed and must not outlive
    // trafo.
    auto* shift = dynamic_cast<CNTv2Shift*>(trafo.GetDatumShift());
    ASSERT_NE(shift, nullptr);
    ASSERT_NE(shift->GetGrid(), nullptr);
    ASSERT_TRUE(shift->GetGrid()->IsUsable());
    // The grid's source is the Bessel datum, whichever slot holds it.
    ASSERT_NE(shift->GetGridSourceDatum(), nullptr);
    EXPECT_EQ(shift->GetGridSourceDatum()->MatchBessel1841(), 2);

    const auto rows = projection_test::ReadReferenceNumbers("ntv2/dhdn_gk3_beta2007.txt");
    ASSERT_EQ(rows.size(), 5U);
    for (const auto& r : rows) {
        // Grid position on DHDN to ETRS89 latitude, longitude in degrees.
        double p[3] = {r[0], r[1], 0.0};
        // Preset to the opposite of the expected result, so a call that never writes the flag is
        // noticed. The refusal check at the end starts from TRUE for the same reason.
        BOOL ok = FALSE;
        trafo.Transform(p, 1, 0, 0, -2, FALSE, &ok);
        ASSERT_TRUE(ok) << r[0] << " " << r[1];
        // 1e-8 degrees is about 1 mm.
        EXPECT_NEAR(p[0], r[3], 1e-8);
        // A degree of longitude shrinks with the cosine of the latitude, so the tolerance grows by
        // its inverse to stay about 1 mm: at 50 degrees 1e-8 becomes about 1.56e-8.
        EXPECT_NEAR(p[1], r[2], 1e-8 / std::cos(r[3] * kDeg));
        // And back onto the grid.
        trafo.Transform(p, 0, 1, -2, 0, FALSE, &ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(p[0], r[0], 1e-3);
        EXPECT_NEAR(p[1], r[1], 1e-3);
    }

    // Outside the grid the set-up reports the refusal.
    double far[3] = {3500000.0, 4000000.0, 0.0};
    // Transform works in place, so the input is kept aside to show that a refusal leaves it alone.
    const double given[3] = {far[0], far[1], far[2]};
    BOOL ok = TRUE;
    trafo.Transform(far, 1, 0, 0, -2, FALSE, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(far[0], given[0]);
    EXPECT_EQ(far[1], given[1]);
}

// Two cases that are easily confused: without a grid object the shift falls back to the seven
// parameters, while a grid object that cannot be used makes it fail, even though the same record
// holds usable parameters.
TEST(NTv2Shift, WithoutGridObjectSevenParametersWithUnusableGridFails)
{
    const Ntv2Folders folders;
    auto bessel = projection_test::Bessel1841();
    auto grs80 = projection_test::Grs80();
    sDatumShiftRecord record{};
    record.dX = 598.1, record.dY = 73.7, record.dZ = 418.2;
    // 311 is not in this list: no grid object, the seven parameters.
    auto plain = CDatumShift::Create(311, 12, &record, nullptr, nullptr, nullptr, bessel.get(), grs80.get(), nullptr);
    auto helmert = CDatumShift::Create(0, 0, &record, nullptr, nullptr, nullptr, bessel.get(), grs80.get(), nullptr);
    ASSERT_NE(dynamic_cast<CNTv2Shift*>(plain.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CNTv2Shift*>(plain.get())->GetGrid(), nullptr);
    CGeographicCoord out, expected;
    plain->TransformGeographic(Geo(bessel.get(), 50.0, 8.0, 10.0), out);
    helmert->TransformGeographic(Geo(bessel.get(), 50.0, 8.0, 10.0), expected);
    EXPECT_FALSE(plain->HasFailed());
    // Compared exactly, since the fallback must be the plain seven-parameter shift and not merely
    // close to it.
    EXPECT_EQ(out.m_dLatitude, expected.m_dLatitude);
    EXPECT_EQ(out.m_dLongitude, expected.m_dLongitude);

    // 322 names a missing file: the grid object exists and refuses.
    auto broken = CDatumShift::Create(322, 12, &record, nullptr, nullptr, nullptr, bessel.get(), grs80.get(), nullptr);
    auto* ntv2 = dynamic_cast<CNTv2Shift*>(broken.get());
    ASSERT_NE(ntv2, nullptr);
    ASSERT_NE(ntv2->GetGrid(), nullptr);
    EXPECT_FALSE(ntv2->GetGrid()->IsUsable());
    // Start values far from any plausible result, so that a write despite the refusal shows up.
    CGeographicCoord untouched = Geo(grs80.get(), 1.0, 1.0);
    broken->TransformGeographic(Geo(bessel.get(), 50.0, 8.0, 10.0), untouched);
    EXPECT_TRUE(broken->HasFailed());
    EXPECT_EQ(untouched.m_dLatitude, 1.0 * kDeg);
}

TEST(RDNAPTRANS, GridInsideFixedHeightHelmertOutside)
{
    const Ntv2Folders folders;
    auto grs80 = projection_test::Grs80();
    auto bessel = projection_test::Bessel1841();
    sDatumShiftRecord record{};
    record.nRotationFlags = 1;
    record.dX = -565.04, record.dY = -49.91, record.dZ = -465.84;
    record.rX = 1.9848, record.rY = -1.7439, record.rZ = 9.0587;
    record.dScalePpm = -4.0772;
    for (const int id : {59, 9282}) {
        auto shift = CDatumShift::Create(id, 9, &record, nullptr, nullptr, nullptr, grs80.get(), bessel.get(), nullptr);
        auto* rd = dynamic_cast<CRDNAPTRANS*>(shift.get());
        ASSERT_NE(rd, nullptr) << id;
        ASSERT_NE(rd->GetGrid(), nullptr);
        ASSERT_TRUE(rd->GetGrid()->IsUsable());
        EXPECT_EQ(rd->GetGridSourceDatum(), grs80.get());
        EXPECT_TRUE(rd->m_bFixedHeight);
        EXPECT_EQ(rd->m_dFixedHeight1, 43.0);
        EXPECT_EQ(rd->m_dFixedHeight2, 0.0);
        // The reference for the height and for points outside the grid: a fixed-height shift made
        // from the same record and the same datums.
        auto fixed = CDatumShift::Create(159, 19, &record, nullptr, nullptr, nullptr, grs80.get(), bessel.get(), nullptr);

        // Inside: the grid's latitude and longitude (linear in the nodes,
        // so exact), the fixed-height Helmert height.
        const double lat = 52.1, lon = 5.3;
        CGeographicCoord out, helmert;
        shift->TransformGeographic(Geo(grs80.get(), lat, lon, 100.0), out);
        fixed->TransformGeographic(Geo(grs80.get(), lat, lon, 100.0), helmert);
        EXPECT_FALSE(shift->HasFailed());
        EXPECT_EQ(out.GetDatum(), bessel.get());
        // Row and column of the point in the synthetic grid, counted from 50.5 and 3.25 degrees in
        // steps of 0.25. Here r = 6.4 and c = 8.2, so the latitude moves by 1 + 1.6 = 2.6 seconds
        // and the longitude by -2 + 1.025 = -0.975 seconds.
        const double r = (lat - 50.5) / 0.25, c = (lon - 3.25) / 0.25;
        EXPECT_NEAR(out.m_dLatitude / kDeg, lat + (1.0 + 0.25 * r) / 3600.0, 1e-11);
        EXPECT_NEAR(out.m_dLongitude / kDeg, lon + (-2.0 + 0.125 * c) / 3600.0, 1e-11);
        EXPECT_NEAR(out.m_dHeight, helmert.m_dHeight, 1e-9);
        EXPECT_GT(std::fabs(out.m_dLatitude - helmert.m_dLatitude), 1e-7); // the grid, not the Helmert set

        // And back from the Bessel side through the grid's inverse.
        CGeographicCoord back;
        // The direction follows from the datum the input carries: out is on Bessel now, so the
        // same object runs backwards.
        shift->TransformGeographic(out, back);
        EXPECT_EQ(back.GetDatum(), grs80.get());
        EXPECT_NEAR(back.m_dLatitude / kDeg, lat, 1e-8);
        EXPECT_NEAR(back.m_dLongitude / kDeg, lon, 1e-8);

        // Outside: the fixed-height Helmert result whole.
        shift->TransformGeographic(Geo(grs80.get(), 48.0, 5.0, 100.0), out);
        fixed->TransformGeographic(Geo(grs80.get(), 48.0, 5.0, 100.0), helmert);
        // Unlike CNTv2Shift, leaving the grid is no failure here, because the Helmert set takes
        // over.
        EXPECT_FALSE(shift->HasFailed());
        EXPECT_EQ(out.m_dLatitude, helmert.m_dLatitude);
        EXPECT_EQ(out.m_dLongitude, helmert.m_dLongitude);
        EXPECT_EQ(out.m_dHeight, helmert.m_dHeight);
    }

    // Another id loads no grid and holds no fixed height.
    auto other = CDatumShift::Create(60, 9, &record, nullptr, nullptr, nullptr, grs80.get(), bessel.get(), nullptr);
    auto* rd = dynamic_cast<CRDNAPTRANS*>(other.get());
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rd->GetGrid(), nullptr);
    EXPECT_FALSE(rd->m_bFixedHeight);
}
