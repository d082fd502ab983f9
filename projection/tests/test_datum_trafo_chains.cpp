// The position transformation's chains through a local grid (form 9, the
// base projection under it), the form rules on two datums (near-origin
// cartesian input, the geographical grid) and rotation model 2, whose
// linearised inverse does not undo its forward exactly: the round trip stays
// inside the second-order bound derived below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "projection/DatumShift.h"
#include "projection/tests/chart_datum_setups.h"
#include "projection/DatumTrafo.h"
#include "projection/LocalGrid.h"
#include "tools/setup-record/SetupRecordBuilder.h"

namespace {

using chart_datum_test::kWgs84A;
using chart_datum_test::kWgs84Rf;
using chart_datum_test::kIntlA;
using chart_datum_test::kIntlRf;

// Both sides of a comparison run the same projection and shift, in another
// order: they agree to rounding.
constexpr double kSame_m = 1e-6;
constexpr double kSameDeg = 1e-11;
// A grid position through latitude and longitude and back: the third-order
// series' forward and inverse differ by up to 0.1 mm.
constexpr double kThroughGeographic_m = 1e-4;

// ED50 (first) and WGS 84 (second) on UTM 31 with a seven-parameter shift.
CSetupRecordBuilder ChainEd50Wgs84(int rotationModel)
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
    b.Wgs84Slot(b.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf));
    b.ShiftFromSurvey(1, 0, -89.5, -93.8, -123.1, 0.0, 0.0, -0.156, 1.2, false, rotationModel);
    return b;
}

// The same set-up with a point-and-azimuth site grid over UTM: local
// (1000, 2000) is UTM (500000, 5760000), local north 0.5 rad off grid north,
// a scale of 1.0002 across and 0.9999 along.
sGeodeticSetup WithLocalGrid(sGeodeticSetup record)
{
    record.nLocalGridKind = 1001;
    const double grid[12] = {1000.0, 2000.0, 0.0, 0.0, 1.0, 1.0, 500000.0, 5760000.0, 0.0, 0.5, 1.0002, 0.9999};
    std::memcpy(record.dLocalGrid, grid, sizeof grid);
    return record;
}

struct Triple {
    double v[3];
};

Triple Convert(CDatumTrafo& trafo, Triple p, int from, int to, int a, int b, double* change = nullptr,
           BOOL* ok = nullptr)
{
    BOOL done = FALSE;
    const double dh = trafo.Transform(p.v, from, to, a, b, FALSE, &done);
    if (change)
        *change = dh;
    if (ok)
        *ok = done;
    return p;
}

} // namespace

TEST(DatumTrafoChains, LocalGridFormsAgainstTheBaseProjectionAndTheSimilarity)
{
    const sGeodeticSetup plainRecord = ChainEd50Wgs84(0).Record();
    const sGeodeticSetup localRecord = WithLocalGrid(plainRecord);
    CDatumTrafo plain(&plainRecord, -1, -1);
    CDatumTrafo local(&localRecord, -1, -1);
    ASSERT_EQ(local.GetFirstIndex(), 0);
    ASSERT_EQ(local.GetSecondIndex(), 1);
    ASSERT_TRUE(local.GetFirstProjection() && local.GetFirstProjection()->IsLocalGrid());
    ASSERT_TRUE(local.GetSecondProjection() && local.GetSecondProjection()->IsLocalGrid());
    const CLocalGrid& grid = *static_cast<const CLocalGrid*>(local.GetFirstProjection());
    auto toBase = [&](Triple p) {
        grid.LocalToGlobal(p.v[0], p.v[1], p.v[2]);
        return p;
    };
    auto toLocal = [&](Triple p) {
        grid.GlobalToLocal(p.v[0], p.v[1], p.v[2]);
        return p;
    };

    const Triple base = {{501234.5, 5761234.5, 10.0}};  // form 9: UTM under the site grid, ED50
    const Triple site = {{1500.0, 2500.0, 10.0}};       // form 1: the site grid, ED50
    const Triple wgs = {{52.0, 3.2, 40.0}};             // form 0 on WGS 84
    const Triple cart = Convert(plain, wgs, 0, 2, 1, 1);    // form 2 on WGS 84
    const struct Case {
        const char* legend;
        Triple in;
        int from, to, a, b;
        Triple want;
        double tol_m = kSame_m; // when the chain goes through latitude and longitude and the expectation does not
    } cases[] = {
        {"9 -> 0 across datums: the base grid's own conversion", base, 9, 0, 0, 1, Convert(plain, base, 1, 0, 0, 1)},
        {"0 -> 9 across datums onto the base grid", wgs, 0, 9, 1, 0, Convert(plain, wgs, 0, 1, 1, 0)},
        // Form 1 right after a form-9 call is the site grid again.
        {"0 -> 1 across datums onto the site grid", wgs, 0, 1, 1, 0, toLocal(Convert(plain, wgs, 0, 1, 1, 0))},
        {"9 -> 2 across datums", base, 9, 2, 0, 1, Convert(plain, base, 1, 2, 0, 1)},
        {"2 -> 9 across datums", cart, 2, 9, 1, 0, Convert(plain, cart, 2, 1, 1, 0)},
        {"1 -> 9 on one datum: the similarity", site, 1, 9, 0, 0, toBase(site), kThroughGeographic_m},
        {"1 -> 9 across datums: similarity, then grid to grid", site, 1, 9, 0, 1,
         Convert(plain, toBase(site), 1, 1, 0, 1)},
        {"9 -> 1 on one datum: the inverse similarity", base, 9, 1, 0, 0, toLocal(base), kThroughGeographic_m},
        {"9 -> 1 across datums", base, 9, 1, 0, 1, toLocal(Convert(plain, base, 1, 1, 0, 1))},
        {"9 -> 9 across datums: both on the base projections", base, 9, 9, 0, 1, Convert(plain, base, 1, 1, 0, 1)},
        {"1 -> 1 across datums: site grid to site grid", site, 1, 1, 0, 1,
         toLocal(Convert(plain, toBase(site), 1, 1, 0, 1))},
        {"1 -> 0 across datums from the site grid", site, 1, 0, 0, 1, Convert(plain, toBase(site), 1, 0, 0, 1)},
    };
    // One object for the whole table, in order: a chain that left a side
    // switched to its base projection spoils the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        double change = 0.0;
        BOOL ok = FALSE;
        const Triple got = Convert(local, c.in, c.from, c.to, c.a, c.b, &change, &ok);
        ASSERT_TRUE(ok);
        const double tol = c.to == 0 ? kSameDeg : c.tol_m;
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(got.v[i], c.want.v[i], tol) << i;
        EXPECT_NEAR(got.v[2], c.want.v[2], kSame_m);
        EXPECT_NEAR(change, got.v[2] - c.in.v[2], 1e-9);
    }

    // 9 -> 9 without a datum change has nothing to do: position and 0.0.
    double change = 1.0;
    BOOL ok = FALSE;
    const Triple same = Convert(local, base, 9, 9, 0, 0, &change, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(change, 0.0);
    EXPECT_EQ(std::memcmp(same.v, base.v, sizeof same.v), 0);

    // Switched off, form 1 is the base projection; switched on, the site grid.
    local.UseLocalGrid(false);
    Triple off = Convert(local, base, 1, 0, 0, 1);
    EXPECT_NEAR(off.v[0], Convert(plain, base, 1, 0, 0, 1).v[0], kSameDeg);
    local.UseLocalGrid(true);
    Triple on = Convert(local, site, 1, 0, 0, 1);
    EXPECT_NEAR(on.v[0], Convert(plain, toBase(site), 1, 0, 0, 1).v[0], kSameDeg);
}

TEST(DatumTrafoChains, FormRulesOnTwoDatums)
{
    const sGeodeticSetup record = ChainEd50Wgs84(0).Record();
    CDatumTrafo trafo(&record, -1, -1);
    // Near the centre X becomes the source semi-major axis only when the
    // target is the first datum.
    const Triple centre = {{0.05, 0.0, 0.0}};
    const Triple axis = {{kWgs84A, 0.0, 0.0}};
    BOOL ok = FALSE;
    Triple toFirst = Convert(trafo, centre, 2, 2, 1, 0, nullptr, &ok);
    EXPECT_TRUE(ok);
    const Triple axisToFirst = Convert(trafo, axis, 2, 2, 1, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(toFirst.v[i], axisToFirst.v[i], kSame_m) << i;
    const Triple toSecond = Convert(trafo, centre, 2, 2, 0, 1, nullptr, &ok);
    EXPECT_TRUE(ok);
    // The shift of a point 5 cm from the centre: the translation, about 180 m.
    EXPECT_LT(std::fabs(toSecond.v[0]), 1000.0);
    EXPECT_GT(std::fabs(toSecond.v[0]), 10.0);

    // A form-0 input whose longitude is out of the window is reduced first.
    const Triple wrapped = Convert(trafo, {{52.0, 363.2, 0.0}}, 0, 1, 1, 0);
    const Triple direct = Convert(trafo, {{52.0, 3.2, 0.0}}, 0, 1, 1, 0);
    EXPECT_NEAR(wrapped.v[0], direct.v[0], kSame_m);
    EXPECT_NEAR(wrapped.v[1], direct.v[1], kSame_m);

    // Geographical grid: form 1 is latitude and longitude, and the datum
    // change still applies.
    sGeodeticSetup geographic = record;
    geographic.nProjectionType = kGeographicGridType;
    CDatumTrafo latLon(&geographic, -1, -1);
    const Triple start = {{52.0, 3.2, 5.0}};
    const Triple sameDatum = Convert(latLon, start, 1, 0, 0, 0, nullptr, &ok);
    EXPECT_TRUE(ok);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(sameDatum.v[i], start.v[i], 1e-12) << i;
    const Triple shifted = Convert(latLon, start, 1, 9, 0, 1, nullptr, &ok);
    EXPECT_TRUE(ok);
    const Triple expected = Convert(trafo, start, 0, 0, 0, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(shifted.v[i], expected.v[i], kSameDeg) << i;
    EXPECT_GT(std::fabs(shifted.v[1] - start.v[1]), 1e-4); // about 100 m east
}

// Rotation model 2 keeps the linearised forward P' = s M P + t with
// M = I + W (W the skew matrix of the rotations w) and the inverse
// P = (2 - s) M^T P' - t. With d = s - 1 the round trip P -> P' -> P'' is
//   P'' - P = -d^2 P - (1 - d^2) W^2 P - (d I + W - d W) t,
// since (2 - s) s = 1 - d^2 and M^T M = I - W^2; so
//   |P'' - P| <= (d^2 + |w|^2) |P| + (|d| + |w| + |d| |w|) |t|,
// second order in the parameters. The same holds the other way round.
// Models 0 and 1 invert exactly and come back to rounding.
TEST(DatumTrafoChains, RotationModelTwoInverseWithinItsSecondOrderBound)
{
    const Triple points[] = {{{52.0, 3.2, 40.0}}, {{-33.9, 18.4, 1200.0}}, {{71.0, -8.0, 0.0}}, {{0.5, 100.0, -50.0}}};
    for (int model : {0, 1, 2}) {
        SCOPED_TRACE(model);
        const sGeodeticSetup record = ChainEd50Wgs84(model).Record();
        CDatumTrafo trafo(&record, -1, -1);
        const CDatumShift* shift = trafo.GetDatumShift();
        ASSERT_NE(shift, nullptr);
        ASSERT_EQ(shift->m_nRotationModel, model);
        const double d = shift->m_dScale - 1.0;
        const double w = std::sqrt(shift->m_dRx * shift->m_dRx + shift->m_dRy * shift->m_dRy +
                                   shift->m_dRz * shift->m_dRz);
        const double t = std::sqrt(shift->m_dTx * shift->m_dTx + shift->m_dTy * shift->m_dTy +
                                   shift->m_dTz * shift->m_dTz);
        ASSERT_GT(std::fabs(d), 1e-7);
        ASSERT_GT(w, 1e-7);
        double largest = 0.0;
        for (const Triple& g : points) {
            for (int from : {0, 1}) {
                const Triple p = Convert(trafo, g, 0, 2, from, from);
                const Triple there = Convert(trafo, p, 2, 2, from, 1 - from);
                const Triple back = Convert(trafo, there, 2, 2, 1 - from, from);
                const double r = std::sqrt(p.v[0] * p.v[0] + p.v[1] * p.v[1] + p.v[2] * p.v[2]);
                const double bound = (d * d + w * w) * r + (std::fabs(d) + w + std::fabs(d) * w) * t;
                const double off = std::hypot(back.v[0] - p.v[0], back.v[1] - p.v[1], back.v[2] - p.v[2]);
                largest = std::max(largest, off);
                if (model == 2) {
                    EXPECT_LE(off, bound + kSame_m) << g.v[0] << " " << g.v[1] << " from " << from;
                } else {
                    EXPECT_LT(off, kSame_m) << g.v[0] << " " << g.v[1] << " from " << from;
                }
            }
        }
        // The linearised inverse really is inexact: some tenth of a millimetre.
        if (model == 2) {
            EXPECT_GT(largest, 1e-5);
        }

        // The driver's road in degrees: grid to WGS 84 and back to the grid.
        const Triple grid = {{431000.0, 5790000.0, 0.0}};
        const Triple latLon = Convert(trafo, grid, 1, 0, 0, -2);
        const Triple again = Convert(trafo, latLon, 0, 1, -2, 0);
        const double metres = std::hypot(again.v[0] - grid.v[0], again.v[1] - grid.v[1]);
        const double bound = (d * d + w * w) * kWgs84A + (std::fabs(d) + w + std::fabs(d) * w) * t;
        EXPECT_LE(metres, model == 2 ? bound + kThroughGeographic_m : kThroughGeographic_m);
    }
}
