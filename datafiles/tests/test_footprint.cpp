/*
 * Checks offsets kept as three scaled integers with a unit code, first through the free functions
 * that decode, encode and rescale them, then through CFootPrint. A footprint holds a raw and a
 * corrected offset under one unit in its flags, so setting either may coarsen the unit and force
 * the other to be rescaled. The remaining tests cover the flag bits, interpolation, reading of
 * stored versions 1 to 4, refusal of damaged bytes, copying and creation by name.
 */
#include "datafiles/FootPrint.h"
#include "datafiles/ScaledTriplet.h"
#include "datafiles/tests/record_fixture.h"

#include <cmath>
#include <limits>

namespace {

using namespace rdktest;

struct DecodeCase {
    DWORD unit;
    double x, y, z;
};

TEST(ScaledTriplet, DecodesByUnit)
{
    // The same integers (150, -20, 3) are read under each unit: 150 is 1.5 in centimetres and 15
    // in decimetres. Under DepthOnly the last two form one number, -20 * 32767 + 3 = -655337,
    // which gives -6553.37, and y is 0. The last two codes decode to zeros.
    const DecodeCase cases[] = {
        {RDKFlags::Centimetres, 1.5, -0.2, 0.03},
        {RDKFlags::Millimetres, 0.15, -0.02, 0.003},
        {RDKFlags::Metres, 150, -20, 3},
        {RDKFlags::Decimetres, 15, -2, 0.3},
        {RDKFlags::DepthOnly, 1.5, 0, (-20 * 32767 + 3) * 0.01},
        {0x11800000, 0, 0, 0},
        {0x10800000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double x, y, z;
        DecodeScaledTriplet(150, -20, 3, c.unit, x, y, z);
        EXPECT_DOUBLE_EQ(x, c.x) << std::hex << c.unit;
        EXPECT_DOUBLE_EQ(y, c.y) << std::hex << c.unit;
        EXPECT_DOUBLE_EQ(z, c.z) << std::hex << c.unit;
    }
}

struct EncodeCase {
    double value;
    DWORD unitIn;
    double limit;
    LONG stored;
    DWORD unitOut;
};

TEST(ScaledTriplet, EncodesAndCoarsens)
{
    // A value that does not fit the limit moves to the next coarser unit: 400.0 is 40000
    // centimetres, above 32767, so it becomes 4000 decimetres. The edge lies between 327.67, which
    // fits as 32767, and 327.675, which goes to 3276.75 decimetres and rounds to 3277.
    const EncodeCase cases[] = {
        {400.0, RDKFlags::Centimetres, 32767, 4000, RDKFlags::Decimetres},
        {327.67, RDKFlags::Centimetres, 32767, 32767, RDKFlags::Centimetres},
        {327.675, RDKFlags::Centimetres, 32767, 3277, RDKFlags::Decimetres},
        {40.0, RDKFlags::Millimetres, 32767, 4000, RDKFlags::Centimetres},
        {-0.005, RDKFlags::Centimetres, 32767, -1, RDKFlags::Centimetres}, // half away from zero
        // Beyond the limit even in metres: clamped, the code stays metres.
        {40000.0, RDKFlags::Metres, 32767, 32767, RDKFlags::Metres},
        {-1e12, RDKFlags::Centimetres, 32767, -32767, RDKFlags::Metres},
        {1e300, RDKFlags::Millimetres, 2147483647.0, 2147483647, RDKFlags::Metres},
    };
    for (const auto& c : cases) {
        LONG a, b, cc;
        DWORD u = EncodeScaledTriplet(c.value, 0, 0, c.unitIn, c.limit, a, b, cc);
        EXPECT_EQ(a, c.stored) << c.value;
        EXPECT_EQ(u, c.unitOut) << c.value;
        EXPECT_EQ(b, 0);
    }
}

TEST(ScaledTriplet, RescaleDividesWithHalvesAwayFromZero)
{
    LONG a = 15, b = -15, c = 14;
    RescaleScaledTriplet(a, b, c, RDKFlags::Centimetres, RDKFlags::Decimetres, 32767);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 1);
    // Going by way of each unit would turn 1450 into 145, 15 and then 2; dividing once gives 1.45
    // and so 1.
    a = 1450, b = -1500, c = 1499;
    RescaleScaledTriplet(a, b, c, RDKFlags::Millimetres, RDKFlags::Metres, 32767);
    EXPECT_EQ(a, 1); // one rounding, not one per step
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 1);
}

TEST(FootPrint, SetOffsetCoarsensAndRescalesTheOtherOffset)
{
    CFootPrint fp;
    // The first argument is a bit mask: 1 sets the raw offset, 2 the corrected one, 3 both.
    fp.SetOffset(2, 1.23, -4.56, 0.05); // centimetres
    // 400.0 needs decimetres, so the corrected integers 123, -456 and 5 are divided by ten and
    // rounded to 12, -46 and 1. The precision lost is not regained.
    fp.SetOffset(1, 400.0, 0, 0);
    EXPECT_EQ(fp.GetUnit(), RDKFlags::Decimetres);
    EXPECT_EQ(fp.m_RawOffset[0], 4000);
    double x, y, z;
    fp.GetCorrectedOffset(x, y, z);
    EXPECT_DOUBLE_EQ(x, 1.2);
    EXPECT_DOUBLE_EQ(y, -4.6);
    EXPECT_DOUBLE_EQ(z, 0.1);
    fp.GetRawOffset(x, y, z);
    EXPECT_DOUBLE_EQ(x, 400.0);
}

TEST(FootPrint, ValueBeyondLimitIsClampedAndKeepsOtherFlags)
{
    CFootPrint fp;
    fp.m_nFlags = 0x00240000; // valid and a mark
    // A million does not fit even in metres, so x and y are clamped while z is stored exactly as
    // 5. The unit bits alone may change in the flags.
    fp.SetOffset(3, 1e6, -1e6, 5.0);
    EXPECT_EQ(fp.m_nFlags, 0x00240000u | RDKFlags::Metres);
    EXPECT_EQ(fp.m_RawOffset[0], 32767);
    EXPECT_EQ(fp.m_RawOffset[1], -32767);
    EXPECT_EQ(fp.m_CorrectedOffset[2], 5);
}

TEST(FootPrint, NonFiniteOffsetChangesNothing)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        CFootPrint fp;
        fp.SetOffset(3, 1.0, 2.0, 3.0);
        CFootPrint before(fp);
        // One bad component rejects the whole call: neither the finite components nor the unit may
        // be touched, which comparing the stored bytes shows.
        fp.SetOffset(3, v, 0.0, 0.0);
        fp.SetOffset(1, 0.0, 0.0, v);
        EXPECT_EQ(Store(fp), Store(before));
    }
}

TEST(FootPrint, DepthOnly)
{
    CFootPrint fp;
    fp.m_nFlags = RDKFlags::Millimetres | 0x00040000;
    // The depth is split by 32767: 100000 = 3 * 32767 + 1699, so the quotient goes to the second
    // integer and the remainder to the third. The former unit is replaced and the other flag kept.
    fp.SetDepthOnly(3, 100000);
    EXPECT_EQ(fp.m_nFlags, RDKFlags::DepthOnly | 0x00040000u);
    EXPECT_EQ(fp.m_RawOffset[1], 3);
    EXPECT_EQ(fp.m_RawOffset[2], 1699);
    double x, y, z;
    fp.GetCorrectedOffset(x, y, z);
    EXPECT_DOUBLE_EQ(z, 1000.0);
    // Mask 2 sets the corrected offset alone. The division truncates towards zero, so -5 gives
    // quotient 0 and remainder -5.
    fp.SetDepthOnly(2, -5);
    fp.GetCorrectedOffset(x, y, z);
    EXPECT_EQ(fp.m_CorrectedOffset[1], 0);
    EXPECT_EQ(fp.m_CorrectedOffset[2], -5);
    EXPECT_DOUBLE_EQ(z, -0.05);
}

TEST(FootPrint, FlagTests)
{
    CFootPrint fp;
    // Flag 0x00010000 makes UpdateValidFlag clear 0x00040000; with no flags set it puts that bit
    // in.
    fp.m_nFlags = 0x00010000 | 0x00040000;
    fp.UpdateValidFlag();
    EXPECT_EQ(fp.m_nFlags, 0x00010000u);
    fp.m_nFlags = 0;
    fp.UpdateValidFlag();
    EXPECT_EQ(fp.m_nFlags, 0x00040000u);
    EXPECT_FALSE(fp.HasAnyFlag5000());
    EXPECT_FALSE(fp.HasAnyFlag8A000());
    fp.m_nFlags = 0x00004000;
    EXPECT_TRUE(fp.HasAnyFlag5000());
    fp.m_nFlags = 0x00080000;
    EXPECT_TRUE(fp.HasAnyFlag8A000());
}

TEST(FootPrint, Interpolate)
{
    CFootPrint a, b, r;
    a.m_nBeam = b.m_nBeam = 7;
    a.m_CorrectedOffset[0] = 100;
    b.m_CorrectedOffset[0] = 200;
    r.m_nTag = 9;
    // Position 5 between 0 and 10 is halfway from 100 to 200. The result's raw offset gets the
    // corrected value as well, and its own tag is left alone.
    ASSERT_TRUE(r.Interpolate(a, b, 0, 10, 5));
    EXPECT_EQ(r.m_CorrectedOffset[0], 150);
    EXPECT_EQ(r.m_RawOffset[0], 150);
    EXPECT_EQ(r.m_nFlags, 0x00040000u);
    EXPECT_EQ(r.m_nTag, 9);
    // Positions outside the two inputs extrapolate: 100 + 100 * 15 / 10 = 250.
    ASSERT_TRUE(r.Interpolate(a, b, 0, 10, 15));
    EXPECT_EQ(r.m_CorrectedOffset[0], 250);
    // A flag set on one input alone, or unequal beam numbers, makes the call return false.
    b.m_nFlags = 1;
    EXPECT_FALSE(r.Interpolate(a, b, 0, 10, 5));
    b.m_nFlags = 0;
    b.m_nBeam = 8;
    EXPECT_FALSE(r.Interpolate(a, b, 0, 10, 5));
}

TEST(FootPrint, GoldenVersions)
{
    CFootPrint v4;
    ExpectAllTaken(v4, Golden("footprint_v4.bin"));
    EXPECT_EQ(v4.m_nBeam, 0x1234);
    EXPECT_EQ(v4.m_RawOffset[1], -20);
    // Reading keeps -32768 although the setters clamp at -32767.
    EXPECT_EQ(v4.m_CorrectedOffset[0], -32768);
    EXPECT_EQ(v4.m_nFlags, 0x00840000u);
    EXPECT_EQ(v4.m_nTag, 0xAB);
    EXPECT_EQ(v4.m_wAux2, 0xFFFF);
    EXPECT_EQ(v4.m_nAux4, 0xDEADBEEFu);
    EXPECT_EQ(Store(v4), Golden("footprint_v4.bin"));

    for (const char* name : {"footprint_v1.bin", "footprint_v2.bin", "footprint_v3.bin"}) {
        CFootPrint fp;
        ExpectAllTaken(fp, Golden(name));
        EXPECT_EQ(fp.m_nBeam, 0x1234) << name;
        EXPECT_EQ(fp.m_CorrectedOffset[1], 32767) << name;
        // Character 11 of the name is the version digit. Version 1 carries no tag, so it reads as
        // 0.
        EXPECT_EQ(fp.m_nTag, name[11] == '1' ? 0 : 0xAB) << name;
        EXPECT_EQ(fp.m_wAux1, 0) << name;
        EXPECT_EQ(fp.m_nAux4, 0u) << name;
        // Whatever version was read, writing produces the full-size version 4 record.
        Bytes again = Store(fp);
        ASSERT_EQ(again.size(), CFootPrint::StoredSize);
        EXPECT_EQ(again[0], 4);
    }
}

TEST(FootPrint, DamagedInputRefused)
{
    ExpectEveryCutRefused<CFootPrint>(Golden("footprint_v4.bin"));
    // The oldest layout is cut as well, since its fields end elsewhere than those of version 4.
    ExpectEveryCutRefused<CFootPrint>(Golden("footprint_v1.bin"));
    ExpectVersionsRefused<CFootPrint>(Golden("footprint_v4.bin"), 4, "(Foot Print)");
}

TEST(FootPrint, CopyAndMoveKeepEveryField)
{
    CFootPrint a;
    ASSERT_EQ(Load(a, Golden("footprint_v4.bin")), 0);
    CFootPrint b(a);
    CFootPrint c(std::move(b));
    EXPECT_EQ(Store(c), Golden("footprint_v4.bin"));
    // Standard containers such as std::vector move elements on growth only if that cannot throw;
    // otherwise they copy them when they can.
    static_assert(std::is_nothrow_move_constructible_v<CFootPrint>);
    static_assert(std::is_nothrow_move_assignable_v<CFootPrint>);
}

TEST(FootPrint, CreatedByName)
{
    CObject* p = CRuntimeClass::CreateObject("CFootPrint");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CFootPrint)));
    EXPECT_EQ(p->GetRuntimeClass()->m_wSchema, 4u);
    // Store takes a reference to a non-const object; the temporary owner lives to the end of the
    // full expression, so its object may be passed.
    EXPECT_EQ(Store(*static_cast<CFootPrint*>(p)), Store(*std::make_unique<CFootPrint>()));
    delete p;
}

} // namespace
