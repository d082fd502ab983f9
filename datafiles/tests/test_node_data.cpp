#include "datafiles/RDKNodeData.h"
#include "datafiles/tests/record_fixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace rdktest;

TEST(RDKNodeData, StatusTexts)
{
    const std::pair<DWORD, const char*> cases[] = {
        {0, "Ok"},
        {1, "Bad Data"},
        {0x00010000, "Old Data"},
        {0x00020000, "No Data"},
        {0x00100000, "Bad Geoid"},
        {0x00200000, "No Rotation"},
        {0x10000000, "Predicted"},
        {0x20000000, "Too Old"},
        {0x00010001, "Unhandeled Status"},
        {2, "Unhandeled Status"},
    };
    CRDKNodeData d;
    for (const auto& [status, text] : cases) {
        d.m_nStatus = status;
        EXPECT_STREQ(d.GetStatusText(), text) << std::hex << status;
    }
}

TEST(RDKNodeData, GoldenVersions)
{
    CRDKNodeData v3;
    v3.m_nStatus = 5;
    ExpectAllTaken(v3, Golden("nodedata_v3.bin"));
    EXPECT_DOUBLE_EQ(v3.m_dTime, 4.5e9 + 0.25);
    EXPECT_EQ(v3.m_RawPosition[0], 123456);
    EXPECT_EQ(v3.m_CorrectedPosition[1], -7880);
    EXPECT_EQ(v3.m_Shift[2], 10);
    EXPECT_EQ(v3.m_nVerticalOffset, -250);
    EXPECT_FLOAT_EQ(v3.m_fHeading, 359.5f);
    EXPECT_FLOAT_EQ(v3.m_fAux1, 1.5f); // stored after aux2
    EXPECT_FLOAT_EQ(v3.m_fAux2, -2.25f);
    EXPECT_FLOAT_EQ(v3.m_fAux3, 1e-3f);
    EXPECT_EQ(v3.m_nFlags, 0x00040000u);
    EXPECT_EQ(v3.m_nStatus, 0x10000000u);
    EXPECT_EQ(v3.m_nAuxValue, 0xCAFEF00Du);
    EXPECT_EQ(Store(v3), Golden("nodedata_v3.bin"));

    CRDKNodeData v2;
    v2.m_nAuxValue = 77;
    ExpectAllTaken(v2, Golden("nodedata_v2.bin"));
    EXPECT_EQ(v2.m_nStatus, 0x10000000u);
    EXPECT_EQ(v2.m_nAuxValue, 0u);

    CRDKNodeData v1;
    v1.m_nStatus = 5;
    v1.m_nAuxValue = 77;
    ExpectAllTaken(v1, Golden("nodedata_v1.bin"));
    EXPECT_EQ(v1.m_nStatus, 5u);
    EXPECT_EQ(v1.m_nAuxValue, 0u);
    Bytes again = Store(v1);
    EXPECT_EQ(again.size(), CRDKNodeData::StoredSize);
    EXPECT_EQ(again[0], 3);
}

TEST(RDKNodeData, ValidBitReestablishedOnLoad)
{
    Bytes b = Golden("nodedata_v3.bin");
    const std::pair<DWORD, DWORD> cases[] = {
        {0x00050000, 0x00010000}, {0x00000000, 0x00040000}, {0x00020000, 0x00020000}, {0x01040000, 0x01040000}};
    for (const auto& [stored, loaded] : cases) {
        for (int i = 0; i < 4; ++i)
            b[63 + i] = static_cast<BYTE>(stored >> (8 * i));
        CRDKNodeData d;
        ASSERT_EQ(Load(d, b), 0);
        EXPECT_EQ(d.m_nFlags, loaded) << std::hex << stored;
    }
}

TEST(RDKNodeData, VersionAndDamageRefused)
{
    ExpectVersionsRefused<CRDKNodeData>(Golden("nodedata_v3.bin"), 3, "(RDKNodeData)");
    for (const char* name : {"nodedata_v1.bin", "nodedata_v2.bin", "nodedata_v3.bin"})
        ExpectEveryCutRefused<CRDKNodeData>(Golden(name));
    CRDKNodeData d;
    d.m_nAuxValue = 9;
    d.m_nStatus = 4;
    EXPECT_EQ(Load(d, Bytes{4}), CArchiveException::badSchema);
    EXPECT_EQ(d.m_nAuxValue, 0u);
    EXPECT_EQ(d.m_nStatus, 4u);
}

TEST(RDKNodeData, ShiftTwiceAndRemove)
{
    CRDKNodeData d;
    d.m_CorrectedPosition[0] = 1000;
    d.ShiftPosition(0.10, 0, 0);
    d.ShiftPosition(0.10, 0, 0);
    EXPECT_EQ(d.m_CorrectedPosition[0], 1020);
    EXPECT_EQ(d.m_Shift[0], 20);
    d.RemoveShift();
    EXPECT_EQ(d.m_CorrectedPosition[0], 1000);
    EXPECT_EQ(d.m_Shift[0], 0);
}

// v1 record (67 bytes) whose y shift is -2^31 over a corrected y of 0: the
// position before the shift, 2^31, is beyond any 32-bit integer.
const char* const UnholdableShiftHex =
    "01000000000000000f0d2266b4c0000100000000000000000000000000002a000100000100000000800000b4c000010000"
    "0000000000000000000000002a0001000000";

Bytes FromHex(const std::string& hex)
{
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

TEST(RDKNodeData, ShiftBeyondWhatTheRecordHoldsIsRefused)
{
    Bytes b = FromHex(UnholdableShiftHex);
    ASSERT_EQ(b.size(), CRDKNodeData::StoredSizeV1);
    CRDKNodeData d;
    CString name;
    // A record of a known version whose content is damaged: refused as a
    // record of bad format, not as a version the reader does not know.
    EXPECT_EQ(Load(d, b, "/survey/line 7.rdk", &name), CArchiveException::badIndex);
    EXPECT_STREQ(name, "File line 7.rdk: (RDKNodeData)");
}

// The archive cause with which storing the record is refused, 0 when it is
// written.
int StoreCause(CRDKNodeData& d, Bytes* stored = nullptr)
{
    try {
        Bytes b = Store(d);
        if (stored)
            *stored = b;
        return 0;
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
}

TEST(RDKNodeData, LargestAndSmallestShiftRoundTrip)
{
    constexpr LONG lo = std::numeric_limits<LONG>::min(), hi = std::numeric_limits<LONG>::max();
    struct Case {
        LONG corrected, shift;
        bool held;
        LONG unshifted;
    } cases[] = {
        {-1, lo, true, hi},        // the smallest shift
        {lo, hi, false, 0},        // one below what 32 bits hold
        {0, hi, true, -hi},        // the largest shift
        {-1, hi, true, lo},
        {0, lo, false, 0},         // the reproducer's coordinate
        {hi, -1, false, 0},
        {lo, lo, true, 0},
        {hi, hi, true, 0},
    };
    for (const auto& c : cases) {
        CRDKNodeData d;
        d.m_nFlags = RDKFlags::Valid; // as a read gives it back
        for (int i = 0; i < 3; ++i) {
            d.m_CorrectedPosition[i] = c.corrected;
            d.m_Shift[i] = c.shift;
        }
        // What the reader would refuse is not written either.
        Bytes stored;
        ASSERT_EQ(StoreCause(d, &stored), c.held ? 0 : CArchiveException::badIndex)
            << c.corrected << " " << c.shift;
        if (!c.held)
            continue;
        CRDKNodeData back;
        ASSERT_EQ(Load(back, stored), 0) << c.corrected << " " << c.shift;
        EXPECT_EQ(Store(back), stored);
        back.RemoveShift();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(back.m_CorrectedPosition[i], c.unshifted) << c.corrected << " " << c.shift;
            EXPECT_EQ(back.m_Shift[i], 0);
        }
    }
}

TEST(RDKNodeData, ShiftArithmeticDoesNotWrap)
{
    // A shift to the far end of the range from the other end needs more than
    // 32 bits of total shift: the move is not made.
    CRDKNodeData d;
    d.m_nFlags = RDKFlags::Metres;
    d.m_CorrectedPosition[0] = -2000000000;
    CRDKNodeData before(d);
    d.ShiftPosition(4.0e9, 0, 0);
    EXPECT_EQ(Store(d), Store(before));
    // The same distance in steps that each fit stops where the total would not.
    d.ShiftPosition(2.0e9, 0, 0);
    EXPECT_EQ(d.m_CorrectedPosition[0], 0);
    EXPECT_EQ(d.m_Shift[0], 2000000000);
    d.ShiftPosition(2.0e9, 0, 0);
    EXPECT_EQ(d.m_CorrectedPosition[0], 0);
    d.ShiftPosition(1.0e8, 0, 0);
    EXPECT_EQ(d.m_CorrectedPosition[0], 100000000);
    EXPECT_EQ(d.m_Shift[0], 2100000000);
    d.RemoveShift();
    EXPECT_EQ(d.m_CorrectedPosition[0], -2000000000);
    // One set up field by field beyond 32 bits keeps the nearest it can hold.
    CRDKNodeData f;
    f.m_CorrectedPosition[1] = 0;
    f.m_Shift[1] = std::numeric_limits<LONG>::min();
    f.RemoveShift();
    EXPECT_EQ(f.m_CorrectedPosition[1], std::numeric_limits<LONG>::max());
}

// The setters never leave a record the reader would refuse: a corrected
// position whose shift cannot be removed in 32 bits is not set. Over shifts
// and positions at and beyond the limits, each record that results is
// written and read back the same.
TEST(RDKNodeData, SettersLeaveOnlyRecordsTheReaderTakes)
{
    // The report: a shift accepted with its unit coarsened, then a corrected
    // position at the other end of the range.
    CRDKNodeData d;
    d.SetPosition(3, 500000, 6000000, 0);
    d.ShiftPosition(2e8, 2e8, 0);
    EXPECT_EQ(d.GetUnit(), RDKFlags::Decimetres);
    EXPECT_EQ(d.m_Shift[0], 2000000000);
    CRDKNodeData before(d);
    d.SetPosition(2, -2e8, -2e8, 0);
    EXPECT_EQ(Store(d), Store(before)) << "refused: nothing changed";
    d.SetPosition(1, -2e8, -2e8, 0); // the raw position has no shift
    EXPECT_EQ(d.m_RawPosition[0], -2000000000);

    const double metres[] = {-4.0e9, -2.2e9, -2.0e9, -2.0e8, -1.0, 0.0, 1.0, 2.0e8, 2.0e9, 2.2e9, 4.0e9};
    for (double at : metres) {
        for (double shift : metres) {
            for (double to : metres) {
                CRDKNodeData r;
                r.m_nFlags = RDKFlags::Metres | RDKFlags::Valid; // as a read gives it back
                r.SetPosition(3, at, at, 0);
                r.ShiftPosition(shift, 0, 0);
                r.SetPosition(2, to, 0, 0);
                ASSERT_TRUE(r.IsStorable()) << at << " " << shift << " " << to;
                Bytes stored;
                ASSERT_EQ(StoreCause(r, &stored), 0);
                CRDKNodeData back;
                ASSERT_EQ(Load(back, stored), 0) << at << " " << shift << " " << to;
                EXPECT_EQ(Store(back), stored);
            }
        }
    }
}

TEST(RDKNodeData, CoarsenedUnitRescalesTheOtherTriplets)
{
    CRDKNodeData d;
    d.SetPosition(3, 1.23, 4.56, -7.89);
    d.ShiftPosition(0.05, 0, 0); // shift 5 cm
    // 30,000 km does not fit centimetres: the unit becomes decimetres.
    d.SetPosition(1, 3.0e7, 0, 0);
    EXPECT_EQ(d.GetUnit(), RDKFlags::Decimetres);
    EXPECT_EQ(d.m_RawPosition[0], 300000000);
    EXPECT_EQ(d.m_CorrectedPosition[0], 13); // 1.28 m
    EXPECT_EQ(d.m_CorrectedPosition[1], 46);
    EXPECT_EQ(d.m_CorrectedPosition[2], -79);
    EXPECT_EQ(d.m_Shift[0], 1); // 0.05 m, half away from zero

    // A shift that coarsens takes its change against the rescaled integers.
    CRDKNodeData s;
    s.SetPosition(2, 10.0, 0, 0);
    s.ShiftPosition(3.0e7, 0, 0);
    EXPECT_EQ(s.GetUnit(), RDKFlags::Decimetres);
    EXPECT_EQ(s.m_CorrectedPosition[0], 300000100);
    EXPECT_EQ(s.m_Shift[0], 300000000);
    s.RemoveShift();
    EXPECT_EQ(s.m_CorrectedPosition[0], 100);
}

TEST(RDKNodeData, NonFiniteSettersChangeNothing)
{
    CRDKNodeData d;
    d.SetPosition(3, 1, 2, 3);
    CRDKNodeData before(d);
    d.SetPosition(3, std::numeric_limits<double>::quiet_NaN(), 0, 0);
    d.SetPosition(1, 0, std::numeric_limits<double>::infinity(), 0);
    d.ShiftPosition(0, 0, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Store(d), Store(before));
}

CRDKNodeData At(double t, LONG x, float heading, DWORD flags = 0)
{
    CRDKNodeData d;
    d.m_dTime = t;
    d.m_RawPosition[0] = d.m_CorrectedPosition[0] = d.m_Shift[0] = x;
    d.m_fHeading = heading;
    d.m_nFlags = flags;
    return d;
}

TEST(RDKNodeData, InterpolationEndsAndTruncation)
{
    CRDKNodeData a = At(10, 1, 0), b = At(20, 2, 0);
    a.m_nAuxValue = 3;
    b.m_nAuxValue = 4;
    const std::pair<double, double> ends[] = {{10, 10}, {5, 10}, {20, 20}, {25, 20}};
    for (const auto& [t, from] : ends)
        EXPECT_DOUBLE_EQ(CRDKNodeData::Interpolate(t, a, b).m_dTime, from) << t;
    CRDKNodeData mid = CRDKNodeData::Interpolate(15, a, b);
    EXPECT_EQ(mid.m_RawPosition[0], 1);
    EXPECT_EQ(mid.m_nAuxValue, 3u);
    EXPECT_EQ(CRDKNodeData::Interpolate(15, At(10, -1, 0), At(20, -2, 0)).m_Shift[0], -1);
    CRDKNodeData same = At(10, 5, 0);
    EXPECT_EQ(CRDKNodeData::Interpolate(10, a, same).m_RawPosition[0], 1);
    // Times a damaged file gives (not finite) weigh nothing: the first record.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::array<std::array<double, 3>, 3> bad = {{{nan, nan, nan}, {10, nan, 20}, {-inf, 0, inf}}};
    for (const auto& [ta, t, tb] : bad) {
        CRDKNodeData from = At(ta, 7, 0), to = At(tb, 9, 0);
        EXPECT_EQ(CRDKNodeData::Interpolate(t, from, to).m_RawPosition[0], 7) << ta << " " << t << " " << tb;
    }
}

TEST(RDKNodeData, HeadingTakesTheShortWayRound)
{
    struct Case {
        float a, b;
        double t;
        float expected;
    } cases[] = {{350, 10, 15, 0}, {10, 350, 15, 0}, {350, 10, 12.5, 355}, {350, 10, 17.5, 5}, {90, 180, 15, 135}};
    for (const auto& c : cases) {
        CRDKNodeData r = CRDKNodeData::Interpolate(c.t, At(10, 0, c.a), At(20, 0, c.b));
        EXPECT_NEAR(r.m_fHeading, c.expected, 1e-4) << c.a << " " << c.b << " " << c.t;
        EXPECT_GE(r.m_fHeading, 0.0f);
        EXPECT_LT(r.m_fHeading, 360.0f);
    }
}

TEST(RDKNodeData, RecordsOfTwoUnitsMeetInTheCoarser)
{
    CRDKNodeData a = At(10, 100, 0, RDKFlags::Centimetres | 0x00050000); // 1.00 m
    CRDKNodeData b = At(20, 30, 0, RDKFlags::Decimetres | 0x00040000);   // 3.0 m
    CRDKNodeData r = CRDKNodeData::Interpolate(15, a, b);
    EXPECT_EQ(r.m_nFlags, RDKFlags::Decimetres | 0x00040000u);
    EXPECT_EQ(r.m_RawPosition[0], 20); // 2.0 m in decimetres
    EXPECT_EQ(r.m_CorrectedPosition[0], 20);
    // One unit: the stored integers, the common flag bits.
    CRDKNodeData c = At(20, 300, 0, RDKFlags::Centimetres | 0x00040000);
    r = CRDKNodeData::Interpolate(15, a, c);
    EXPECT_EQ(r.m_RawPosition[0], 200);
    EXPECT_EQ(r.m_nFlags, 0x00040000u);
}

TEST(RDKNodeData, CreatedByName)
{
    CObject* p = CRuntimeClass::CreateObject("CRDKNodeData");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRuntimeClass()->m_wSchema, 3u);
    delete p;
}

} // namespace
