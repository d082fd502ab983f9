#include "datafiles/Ping.h"
#include "datafiles/RDKCoverage.h"
#include "datafiles/Transducer.h"
#include "datafiles/tests/record_fixture.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace {

using namespace rdktest;

CFootPrint FootAt(WORD beam, short cx, short cy = 0, DWORD flags = 0x00040000)
{
    CFootPrint f;
    f.m_nBeam = beam;
    f.m_CorrectedOffset[0] = f.m_RawOffset[0] = cx;
    f.m_CorrectedOffset[1] = f.m_RawOffset[1] = cy;
    f.m_nFlags = flags;
    return f;
}

TEST(Ping, RawPositionDecodes)
{
    CPing p;
    p.m_RawPosition[0] = 123456;
    p.m_RawPosition[1] = -7890;
    p.m_RawPosition[2] = -1500;
    double x, y, z;
    p.GetRawPosition(x, y, z);
    EXPECT_DOUBLE_EQ(x, 1234.56);
    EXPECT_DOUBLE_EQ(y, -78.90);
    EXPECT_DOUBLE_EQ(z, -15.00);
}

TEST(Ping, SetPositionAgainstReference)
{
    CRDKNodeData ref;
    ref.m_nFlags = RDKFlags::Metres;
    ref.m_CorrectedPosition[0] = 500000;
    ref.m_CorrectedPosition[1] = 6000000;
    CPing p;
    p.m_pNodeData = &ref;
    p.SetPosition(2, 500010.5, 6000020.25, -12.0);
    EXPECT_EQ(p.m_CorrectedPosition[0], 1050);
    EXPECT_EQ(p.m_CorrectedPosition[1], 2025);
    EXPECT_EQ(p.m_CorrectedPosition[2], -1200);
    double x, y, z;
    p.GetCorrectedPosition(x, y, z);
    EXPECT_DOUBLE_EQ(x, 500010.5);
    EXPECT_DOUBLE_EQ(y, 6000020.25);
    EXPECT_DOUBLE_EQ(z, -12.0);
}

TEST(Ping, ShiftThenRemoveIsExact)
{
    CPing p;
    p.m_CorrectedPosition[0] = 98765;
    p.ApplyShift(1.0, 0, 0);
    EXPECT_EQ(p.m_CorrectedPosition[0], 98865);
    EXPECT_EQ(p.m_Shift[0], 100);
    p.RemoveShift();
    EXPECT_EQ(p.m_CorrectedPosition[0], 98765);
    EXPECT_EQ(p.m_Shift[0], 0);
}

TEST(Ping, CoarsenedUnitRescalesEveryTriplet)
{
    CPing p;
    p.SetPosition(3, 12.34, 0, 0);
    p.ApplyShift(0.15, 0, 0); // corrected 12.49, shift 0.15
    p.ApplyShift(3.0e7, 0, 0); // decimetres from here
    EXPECT_EQ(p.GetUnit(), RDKFlags::Decimetres);
    EXPECT_EQ(p.m_RawPosition[0], 123);
    EXPECT_EQ(p.m_Shift[0], 2 + 300000000);
    EXPECT_EQ(p.m_CorrectedPosition[0], 125 + 300000000);
    p.RemoveShift();
    EXPECT_EQ(p.m_CorrectedPosition[0], 123);

    CPing q;
    q.SetPosition(2, 1.0, 2.0, 3.0);
    q.SetPosition(1, 4.0e7, 0, 0);
    double x, y, z;
    q.GetCorrectedPosition(x, y, z);
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 2.0);
    EXPECT_DOUBLE_EQ(z, 3.0);
}

TEST(Ping, NonFiniteChangesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    CPing p;
    p.SetPosition(3, 1, 2, 3);
    p.ApplyShift(0.5, 0, 0);
    Bytes before = Store(p);
    p.SetPosition(3, nan, 0, 0);
    p.SetPosition(1, 0, inf, 0);
    p.ApplyShift(0, 0, -inf);
    p.ApplyShift(nan, 0, 0);
    EXPECT_EQ(Store(p), before);
}

TEST(Ping, OuterFootPrints)
{
    struct Case {
        int nOrigins;
        std::vector<short> x;
        short first, last;
    } cases[] = {
        {10, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 7},
        {49, {5, 4, 3, 2, 1, 0, 9, 8}, 0, 7},
        {50, {5, -4, 3, 9, 1, 0, 2, 8}, 1, 3},
        {0, {5, -4, 3, 9, 1, 0, 2, 8}, 1, 3},
        {0, {-5, 3, 3, -5}, 0, 2},
        {0, {4}, 0, 0},
        {0, {}, -1, -1},
        {3, {1, 2, 3, 4, 5, 6}, 0, 2},
    };
    for (const auto& c : cases) {
        CPing p;
        p.m_nFlags = 0x00040000;
        for (size_t i = 0; i < c.x.size(); ++i)
            p.m_FootPrints.Add(*std::make_unique<CFootPrint>(FootAt(static_cast<WORD>(i), c.x[i])));
        CPing::sDeltaTd d{};
        for (int i = 0; i < c.nOrigins; ++i)
            p.m_BeamOrigins.Add(d);
        p.FindOuterFootPrints();
        EXPECT_EQ(p.m_nFirstOuter, c.first) << c.nOrigins << " " << c.x.size();
        EXPECT_EQ(p.m_nLastOuter, c.last) << c.nOrigins << " " << c.x.size();
        double a[6];
        EXPECT_EQ(p.GetOuterFootPrints(a[0], a[1], a[2], a[3], a[4], a[5]), c.x.empty() ? 0 : 1);
    }
    // Equal x: the first index keeps the earliest, the last the latest.
    CPing p;
    CFootPrint f1 = FootAt(1, 0, 7), f2 = FootAt(2, 0, -3);
    p.m_FootPrints.Add(f1);
    p.m_FootPrints.Add(f2);
    p.FindOuterFootPrints();
    EXPECT_EQ(p.m_nFirstOuter, 0);
    EXPECT_EQ(p.m_nLastOuter, 1);
}

TEST(Ping, OuterFootPrintsOfInvalidPing)
{
    Bytes b = Golden("ping_v5_full.bin");
    CPing p;
    ASSERT_EQ(Load(p, b), 0);
    double a[6];
    DWORD f1 = 0, f2 = 0;
    p.m_nFlags |= 0x00040000;
    EXPECT_EQ(p.GetOuterFootPrints(a[0], a[1], a[2], a[3], a[4], a[5], &f1, &f2), 1);
    p.m_nFlags = 0x00010000;
    p.UpdateFootPrintFlags();
    EXPECT_EQ(p.GetOuterFootPrints(a[0], a[1], a[2], a[3], a[4], a[5]), 0);
}

TEST(Ping, RepeatedBeamNumberNamesTheLast)
{
    CPing p;
    CFootPrint a = FootAt(5, 1), b = FootAt(5, 2);
    a.m_nTag = 1;
    b.m_nTag = 2;
    p.m_FootPrints.Add(a);
    p.m_FootPrints.Add(b);
    p.RebuildBeamIndex();
    EXPECT_EQ(p.GetFootPrintTag(5), 2);
    EXPECT_EQ(p.GetFootPrintTag(6), -1);
    EXPECT_EQ(p.GetFootPrintFlags(6), 0xFFFFFFFFu);
    EXPECT_EQ(p.SetFootPrintTag(6, 1), 0);
    EXPECT_EQ(p.RemoveFootPrint(5), 1);
    EXPECT_EQ(p.m_FootPrints.GetSize(), 1);
    EXPECT_EQ(p.GetFootPrintTag(5), 1);
}

TEST(Ping, BeamIndexInAnyOrderAndSize)
{
    // Beam orders that fill the index from the front, the back and the
    // middle, below, at and beyond the entries a ping holds in itself.
    struct Case {
        std::vector<WORD> beams;
    };
    const Case cases[] = {
        {{}}, {{7}}, {{3, 2, 1, 0}}, {{0, 9, 4, 6, 5}}, {{65535, 0, 40000, 2, 1, 3, 65534, 8}},
        {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        for (bool bReserved : {false, true}) {
            CPing p;
            if (bReserved)
                p.RebuildBeamIndex(); // empty, as a ping before its footprints are added
            for (size_t i = 0; i < c.beams.size(); ++i)
                p.SetBeamIndex(static_cast<WORD>(i), c.beams[i]);
            const CPing copy(p);
            CPing moved(std::move(p));
            for (const CPing* q : {&copy, static_cast<const CPing*>(&moved)}) {
                EXPECT_EQ(q->m_BeamIndex.GetCount(), static_cast<INT_PTR>(c.beams.size()));
                for (size_t i = 0; i < c.beams.size(); ++i) {
                    DWORD at = 0xFFFF;
                    EXPECT_TRUE(q->LookupBeam(c.beams[i], at)) << c.beams[i];
                    EXPECT_EQ(at, i);
                }
                DWORD untouched = 77;
                EXPECT_FALSE(q->LookupBeam(30000, untouched));
                EXPECT_EQ(untouched, 77);
            }
            EXPECT_EQ(p.m_BeamIndex.GetCount(), 0);
            moved.SetBeamIndex(99, c.beams.empty() ? 1 : c.beams.front());
            DWORD at = 0;
            EXPECT_TRUE(moved.LookupBeam(c.beams.empty() ? 1 : c.beams.front(), at));
            EXPECT_EQ(at, 99);
        }
    }
    // A ping read with many footprints indexes them all.
    CPing wide;
    for (WORD b = 0; b < 40; ++b)
        wide.m_FootPrints.Add(*std::make_unique<CFootPrint>(FootAt(static_cast<WORD>(39 - b), b)));
    wide.RebuildBeamIndex();
    CPing back;
    ExpectAllTaken(back, Store(wide));
    for (WORD b = 0; b < 40; ++b)
        EXPECT_EQ(back.GetFootPrintTag(b), 0) << b;
    EXPECT_EQ(back.GetFootPrintTag(40), -1);
}

TEST(Ping, IndexOutsideRaisesInvalidArgument)
{
    CPing p;
    CFootPrint f = FootAt(1, 0);
    p.m_FootPrints.Add(f);
    CPing::sDeltaTd d{};
    p.m_BeamOrigins.Add(d);
    p.m_BeamOrigins.Add(d);
    double x, y, z;
    for (INT_PTR i : {INT_PTR(-1), INT_PTR(1), INT_PTR(5)}) {
        try {
            p.GetFootPrintCorrectedPosition(i, x, y, z);
            ADD_FAILURE() << i;
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
    p.GetCorrectedBeamOrigin(1, x, y, z); // within the offsets
}

TEST(Ping, InterpolateMidway)
{
    CPing a, b, r;
    a.m_dTime = 100.0;
    b.m_dTime = 200.0;
    a.SetPosition(3, 10.0, 20.0, -5.0);
    b.SetPosition(3, 20.0, 40.0, -7.0);
    a.m_nVerticalOffset = 100;
    b.m_nVerticalOffset = 300;
    CFootPrint a1 = FootAt(1, 100), a2 = FootAt(2, 50), a3 = FootAt(3, 10);
    CFootPrint b1 = FootAt(1, 200), b3 = FootAt(3, 10, 0, 0x00040001);
    a.m_FootPrints.Add(a1);
    a.m_FootPrints.Add(a2);
    a.m_FootPrints.Add(a3);
    b.m_FootPrints.Add(b1);
    b.m_FootPrints.Add(b3);
    a.RebuildBeamIndex();
    b.RebuildBeamIndex();
    r.Interpolate(a, b, 0, 10, 5);
    EXPECT_DOUBLE_EQ(r.m_dTime, 150.0);
    double x, y, z;
    r.GetCorrectedPosition(x, y, z);
    EXPECT_DOUBLE_EQ(x, 15.0);
    EXPECT_DOUBLE_EQ(y, 30.0);
    EXPECT_DOUBLE_EQ(z, -6.0);
    EXPECT_EQ(r.m_nVerticalOffset, 200);
    ASSERT_EQ(r.m_FootPrints.GetSize(), 1); // beam 2 missing in b, beam 3 flags differ
    EXPECT_EQ(r.m_FootPrints[0].m_CorrectedOffset[0], 150);
    EXPECT_EQ(r.GetFootPrintTag(1), 0);
}

// The footprints an interpolation drops take their beam origins with them:
// each kept footprint keeps the origin it had in a, and the ping stays one a
// file can hold.
TEST(Ping, InterpolateKeepsEachFootPrintsOwnBeamOrigin)
{
    CPing a, b, r;
    b.m_dTime = 10.0;
    for (short beam = 1; beam <= 4; ++beam)
        a.m_FootPrints.Add(FootAt(beam, 10 * beam));
    for (short beam : {2, 4})
        b.m_FootPrints.Add(FootAt(beam, 10 * beam));
    for (short i = 0; i < 5; ++i) // one spare origin beyond the footprints
        a.m_BeamOrigins.Add(CPing::sDeltaTd{static_cast<short>(100 + i), 0, -7, 0, 0});
    a.RebuildBeamIndex();
    b.RebuildBeamIndex();
    r.Interpolate(a, b, 0, 10, 5);
    ASSERT_EQ(r.m_FootPrints.GetSize(), 2);
    ASSERT_EQ(r.m_BeamOrigins.GetSize(), 2);
    EXPECT_EQ(r.m_FootPrints[0].m_nBeam, 2);
    EXPECT_EQ(r.m_BeamOrigins[0].dx, 101);
    EXPECT_EQ(r.m_FootPrints[1].m_nBeam, 4);
    EXPECT_EQ(r.m_BeamOrigins[1].dx, 103);

    // Without origins in a there are none to keep.
    CPing plain, back;
    plain.m_FootPrints.Add(FootAt(2, 20));
    plain.RebuildBeamIndex();
    back.Interpolate(plain, b, 0, 10, 5);
    EXPECT_EQ(back.m_FootPrints.GetSize(), 1);
    EXPECT_TRUE(back.m_BeamOrigins.IsEmpty());
}

TEST(Ping, InheritNodeFlagsAndCarriedFlags)
{
    CRDKNodeData ref;
    ref.m_nFlags = 0x00020000;
    CPing p;
    p.m_nFlags = 0x0013F000 & ~0x00030000u;
    CFootPrint f = FootAt(1, 0, 0, 0x00080000);
    p.m_FootPrints.Add(f);
    p.UpdateFootPrintFlags();
    EXPECT_EQ(p.m_FootPrints[0].m_nFlags, (0x0010F000u | 0x00040000u)); // tide follows the ping: cleared
    EXPECT_TRUE(p.m_nFlags & 0x00040000);
    p.InheritNodeFlags(); // no reference: nothing
    EXPECT_TRUE(p.m_nFlags & 0x00040000);
    p.m_pNodeData = &ref;
    p.InheritNodeFlags();
    EXPECT_FALSE(p.m_nFlags & 0x00040000);
    EXPECT_EQ(p.m_FootPrints[0].m_nFlags, 0x0012F000u);
}

TEST(Ping, GoldenVersions)
{
    CPing full;
    ExpectAllTaken(full, Golden("ping_v5_full.bin"));
    EXPECT_EQ(full.m_BeamOrigins.GetSize(), 3);
    EXPECT_EQ(full.m_BeamOrigins[2].dy, -32768);
    EXPECT_EQ(full.m_BeamOrigins[2].aux1, 0xFFFF);
    EXPECT_EQ(full.m_FootPrints.GetSize(), 3);
    EXPECT_EQ(full.m_nPingNumber, 70001u);
    EXPECT_EQ(full.m_wAux2, 12);
    EXPECT_FLOAT_EQ(full.m_fAux2, -0.25f);
    EXPECT_EQ(full.m_AuxBlock[15], 0x4F);
    EXPECT_EQ(full.GetFootPrintTag(12), 0);
    EXPECT_EQ(full.m_nFirstOuter, 0); // three offsets: 0 and 2
    EXPECT_EQ(full.m_nLastOuter, 2);
    FootPrintInfo::ContainerIterator it(full.m_SourceInfo);
    FootPrintInfo::Entry e;
    BYTE mark;
    ASSERT_TRUE(it.Next(e, mark));
    EXPECT_EQ(e.Value, 700);
    // Read-time flags: the ping's 0x1000 carried down, valid bits recomputed.
    EXPECT_EQ(full.m_nFlags, 0x00041000u);
    EXPECT_EQ(full.m_FootPrints[2].m_nFlags, 0x00011000u);
    // Written again, the derived flags are what differs from the input.
    CPing again;
    ASSERT_EQ(Load(again, Store(full)), 0);
    EXPECT_EQ(Store(again), Store(full));

    CPing empty;
    ExpectAllTaken(empty, Golden("ping_v5_empty.bin"));
    Bytes written = Store(empty);
    Bytes golden = Golden("ping_v5_empty.bin");
    ASSERT_EQ(written.size(), 96u);
    written[47 + 2] &= ~0x04; // the valid bit set on reading
    EXPECT_EQ(written, golden);

    for (int v = 1; v <= 4; ++v) {
        CPing p;
        std::string name = "ping_v" + std::to_string(v) + ".bin";
        ExpectAllTaken(p, Golden(name));
        EXPECT_EQ(p.m_Shift[0], v >= 2 ? 4 : 0) << v;
        EXPECT_EQ(p.m_nPingNumber, v >= 3 ? 70001u : 0u) << v;
        EXPECT_EQ(p.m_AuxBlock[0], v >= 4 ? 0x40 : 0) << v;
        EXPECT_EQ(p.m_wAux1, 0) << v;
        EXPECT_TRUE(p.m_BeamOrigins.IsEmpty());
        EXPECT_TRUE(p.m_SourceInfo.IsEmpty());
        EXPECT_EQ(p.m_FootPrints.GetSize(), 2);
        EXPECT_EQ(p.m_nVerticalOffset, -25);
        EXPECT_EQ(Store(p)[0], 5);
    }
}

TEST(Ping, ReadAcrossBufferRefillsAsFromMemory)
{
    // The current version is read where it stands in the buffer when it is
    // wholly there, else field by field: both give the same ping, and so
    // does a read into an arena. The mixed case has a version-1 footprint
    // between two of the current version.
    Bytes full = Golden("ping_v5_full.bin");
    Bytes mixed(full.begin(), full.end() - 60);
    mixed.push_back(1);
    mixed.insert(mixed.end(), full.end() - 59, full.end() - 41);
    mixed.insert(mixed.end(), full.end() - 30, full.end());
    CPing a, b;
    ASSERT_EQ(Load(a, full), 0);
    ASSERT_EQ(Load(b, mixed), 0);
    ASSERT_EQ(b.m_FootPrints.GetSize(), 3);
    for (INT_PTR i : {0, 2})
        EXPECT_EQ(Store(b.m_FootPrints[i]), Store(a.m_FootPrints[i])) << i;
    CFootPrint middle = a.m_FootPrints[1];
    middle.m_nTag = 0;
    middle.m_wAux1 = middle.m_wAux2 = middle.m_wAux3 = 0;
    middle.m_nAux4 = 0;
    EXPECT_EQ(Store(b.m_FootPrints[1]), Store(middle));

    for (const Bytes& bytes : {Golden("ping_v1.bin"), Golden("ping_v4.bin"), Golden("ping_v5_empty.bin"), full, mixed}) {
        CPing fromMemory;
        ASSERT_EQ(Load(fromMemory, bytes), 0);
        for (UINT bufSize : {16u, 17u, 23u, 31u, 64u, 71u, 72u, 100u, 4096u}) {
            CPing fromFile;
            LoadFromFile(fromFile, bytes, bufSize);
            // In an arena, followed by another ping, so that what follows
            // the footprints is buffered as in a file.
            CPing inArena, next;
            CRecordArena arena;
            Bytes twice(bytes);
            twice.insert(twice.end(), full.begin(), full.end());
            ReadFromFile(twice, bufSize, [&](CArchive& ar) {
                inArena.Read(ar, arena);
                next.Read(ar, arena);
            });
            for (CPing* read : {&fromFile, &inArena}) {
                EXPECT_EQ(Store(*read), Store(fromMemory)) << bytes.size() << " through " << bufSize;
                EXPECT_EQ(read->m_nFirstOuter, fromMemory.m_nFirstOuter);
                EXPECT_EQ(read->m_nLastOuter, fromMemory.m_nLastOuter);
            }
        }
    }
}

TEST(Ping, ReadDerivesIndexOuterFootPrintsAndFlagsAsRebuilt)
{
    // What a read derives from its footprints in one pass is what the
    // separate rebuilds give: outer footprints along x, along y where x
    // ties, by decoded metres where units differ or are not metric, the
    // beam index of any order, and the ping's flags carried down.
    constexpr DWORD kValid = 0x00040000, kDm = 0x00800000, kDepthOnly = 0x01800000;
    struct Case {
        std::vector<WORD> beams;
        std::vector<short> x, y;
        std::vector<DWORD> flags;
        DWORD pingFlags;
        int nOrigins;
    } cases[] = {
        {{1, 2, 3}, {5, -4, 9}, {0, 0, 0}, {kValid, kValid, kValid}, 0x00081000, 0},
        {{1, 2, 3}, {2, 2, 2}, {3, -1, 3}, {kValid, kValid, kValid}, 0, 0},
        {{1, 2, 3}, {10, 2, 15}, {0, 0, 0}, {kValid, kValid | kDm, kValid}, 0, 0},
        {{1, 2, 3}, {10, 2, 15}, {0, 0, 0}, {kDepthOnly, kDepthOnly, kDepthOnly}, 0, 0},
        {{3, 1, 2, 1}, {7, 8, -9, 0}, {0, 0, 0, 0}, {kValid, 0x00010000, kValid, kValid}, 0x00010000, 0},
        {{4, 5}, {9, -9}, {0, 0}, {kValid, kValid}, 0x00080000, 2},
        {{}, {}, {}, {}, 0x00080000, 0},
    };
    for (const Case& c : cases) {
        CPing expected;
        expected.m_nFlags = c.pingFlags;
        for (size_t i = 0; i < c.beams.size(); ++i)
            expected.m_FootPrints.Add(*std::make_unique<CFootPrint>(FootAt(c.beams[i], c.x[i], c.y[i], c.flags[i])));
        CPing::sDeltaTd d{};
        for (int i = 0; i < c.nOrigins; ++i)
            expected.m_BeamOrigins.Add(d);
        CPing read;
        ASSERT_EQ(Load(read, Store(expected)), 0);
        expected.RebuildBeamIndex();
        expected.FindOuterFootPrints();
        expected.UpdateFootPrintFlags();
        EXPECT_EQ(read.m_nFirstOuter, expected.m_nFirstOuter) << c.beams.size() << " " << c.flags.size();
        EXPECT_EQ(read.m_nLastOuter, expected.m_nLastOuter) << c.beams.size();
        EXPECT_EQ(Store(read), Store(expected)) << c.beams.size();
        EXPECT_EQ(read.m_BeamIndex.GetCount(), expected.m_BeamIndex.GetCount());
        for (WORD beam : c.beams) {
            DWORD got = 0xFFFF, want = 0xFFFF;
            EXPECT_TRUE(read.LookupBeam(beam, got)) << beam;
            EXPECT_TRUE(expected.LookupBeam(beam, want)) << beam;
            EXPECT_EQ(got, want) << beam;
        }
    }
}

TEST(Ping, RebuildBeamIndexFromFootPrintsInAnyOrder)
{
    // Each beam names the last footprint that has it, whether the beams come
    // ascending (filled in one pass), unordered or repeated; rebuilding the
    // same ping with fewer footprints leaves no old entry behind.
    const std::vector<std::vector<WORD>> cases = {
        {}, {5}, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7}, {0, 65535}, {65535, 0}, {3, 1, 3, 2},
        {1, 1}, {1, 2, 3, 4, 5, 5}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    };
    CPing reused;
    for (const std::vector<WORD>& beams : cases) {
        CPing fresh;
        for (CPing* p : {&reused, &fresh}) {
            p->m_FootPrints.RemoveAll();
            for (size_t i = 0; i < beams.size(); ++i)
                p->m_FootPrints.Add(*std::make_unique<CFootPrint>(FootAt(beams[i], static_cast<short>(i))));
            p->RebuildBeamIndex();
            std::map<WORD, WORD> expected;
            for (size_t i = 0; i < beams.size(); ++i)
                expected[beams[i]] = static_cast<WORD>(i);
            EXPECT_EQ(p->m_BeamIndex.GetCount(), static_cast<INT_PTR>(expected.size())) << beams.size();
            for (const auto& [beam, index] : expected) {
                DWORD at = 0xFFFF;
                EXPECT_TRUE(p->LookupBeam(beam, at)) << beam;
                EXPECT_EQ(at, index) << beam;
            }
            DWORD untouched = 77;
            EXPECT_FALSE(p->LookupBeam(30000, untouched));
        }
    }
}

TEST(Ping, BeamIndexFollowsMergedFootPrints)
{
    // Footprints merged in one at a time onto a ping of ascending beams: a
    // beam above the others, one between them, one already there; after each
    // step every beam names its footprint, in the ping and in its copy.
    struct Case {
        std::vector<WORD> start, merged;
        std::vector<WORD> beamsAfter; // the footprints' beams in index order
    } cases[] = {
        {{1, 3, 5}, {7, 9}, {1, 3, 5, 7, 9}},
        {{1, 3, 5}, {4}, {1, 3, 5, 4}},
        {{1, 3, 5}, {3, 8, 2, 8}, {1, 3, 5, 8, 2}},
        {{}, {6, 2}, {6, 2}},
        {{4, 2}, {9}, {4, 2, 9}},
    };
    for (const Case& c : cases) {
        CPing p;
        for (WORD b : c.start)
            p.m_FootPrints.Add(*std::make_unique<CFootPrint>(FootAt(b, 0)));
        p.RebuildBeamIndex();
        for (WORD b : c.merged) {
            CPing one;
            one.m_FootPrints.Add(*std::make_unique<CFootPrint>(FootAt(b, 0)));
            one.RebuildBeamIndex();
            p.MergeFootPrints(&one, FALSE);
        }
        ASSERT_EQ(p.m_FootPrints.GetSize(), static_cast<INT_PTR>(c.beamsAfter.size()));
        const CPing copy(p);
        for (const CPing* q : {static_cast<const CPing*>(&p), &copy}) {
            EXPECT_EQ(q->m_BeamIndex.GetCount(), static_cast<INT_PTR>(c.beamsAfter.size()));
            for (size_t i = 0; i < c.beamsAfter.size(); ++i) {
                EXPECT_EQ(q->m_FootPrints[static_cast<INT_PTR>(i)].m_nBeam, c.beamsAfter[i]);
                DWORD at = 0xFFFF;
                EXPECT_TRUE(q->LookupBeam(c.beamsAfter[i], at)) << c.beamsAfter[i];
                EXPECT_EQ(at, i) << c.beamsAfter[i];
            }
            DWORD untouched = 77;
            EXPECT_FALSE(q->LookupBeam(0, untouched));
            EXPECT_EQ(untouched, 77u);
        }
    }
    // Footprints taken away without rebuilding the index are not found.
    CPing cut;
    for (WORD b : {1, 2, 3})
        cut.m_FootPrints.Add(*std::make_unique<CFootPrint>(FootAt(b, 0)));
    cut.RebuildBeamIndex();
    cut.m_FootPrints.RemoveAt(2);
    DWORD at = 0;
    EXPECT_FALSE(cut.LookupBeam(3, at));
    EXPECT_EQ(cut.GetFootPrintTag(3), -1);
    EXPECT_TRUE(cut.LookupBeam(2, at));
    EXPECT_EQ(at, 1u);
}

TEST(Ping, DamagedInputRefused)
{
    ExpectVersionsRefused<CPing>(Golden("ping_v5_full.bin"), 5, "(Ping)");
    for (const char* name : {"ping_v1.bin", "ping_v4.bin", "ping_v5_empty.bin", "ping_v5_full.bin"})
        ExpectEveryCutRefused<CPing>(Golden(name));
    // Counts of 0x7FFFFFFF and 0xFFFFFFFF: offsets, then footprints.
    for (DWORD count : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (size_t at : {size_t(67), size_t(67 + 4 + 5 + 16)}) {
            Bytes b = Golden("ping_v5_empty.bin");
            b.resize(100, 0);
            for (int i = 0; i < 4; ++i)
                b[at + i] = static_cast<BYTE>(count >> (8 * i));
            CPing p;
            EXPECT_EQ(Load(p, b), CArchiveException::endOfFile) << at;
        }
    }
}

// A ping whose beam origin offsets are fewer than its footprints, but not
// none, is refused where it is written and where it is read, so that no
// document holds footprints that have no origin; no offsets at all (every
// origin at the transducer) and more offsets than footprints are sound.
TEST(Ping, FootPrintsWithoutABeamOriginRefusedBothWays)
{
    struct Case {
        int nOrigins, nFeet;
        bool sound;
    } cases[] = {
        {0, 3, true}, {3, 3, true}, {4, 3, true}, {0, 0, true}, {2, 0, true},
        {1, 3, false}, {2, 3, false},
        // 50 offsets and more: the extremes of x pick the outer footprints.
        {60, 60, true}, {61, 60, true}, {59, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nOrigins << " offsets, " << c.nFeet << " footprints");
        CPing p;
        p.m_nFlags = RDKFlags::Valid;
        for (int i = 0; i < c.nFeet; ++i)
            p.m_FootPrints.Add(*std::make_unique<CFootPrint>(FootAt(static_cast<WORD>(i), static_cast<short>(i - 30))));
        for (int i = 0; i < c.nOrigins; ++i)
            p.m_BeamOrigins.Add(CPing::sDeltaTd{static_cast<short>(i), 0, -7, 0, 0});
        p.RebuildBeamIndex();
        p.FindOuterFootPrints();

        CMemFile file;
        file.SetFilePath("/survey/x.rdk");
        int cause = 0;
        CString name;
        {
            CArchive ar(&file, CArchive::store);
            try {
                p.Serialize(ar);
                ar.Close();
            } catch (CArchiveException* e) {
                cause = e->m_cause;
                name = e->m_strFileName;
                e->Delete();
            }
        }
        if (!c.sound) {
            EXPECT_EQ(cause, CArchiveException::badIndex);
            EXPECT_STREQ(name, "File x.rdk: (Ping)");
            EXPECT_EQ(file.GetLength(), 0u) << "nothing of the ping written";
            continue;
        }
        ASSERT_EQ(cause, 0);
        CPing back;
        ASSERT_EQ(Load(back, Store(p)), 0);
        ASSERT_EQ(back.m_BeamOrigins.GetSize(), c.nOrigins);
        for (INT_PTR i = 0; i < c.nFeet; ++i) {
            double x, y, z;
            back.GetFootPrintCorrectedPosition(i, x, y, z);
            const double origin = c.nOrigins > 0 ? static_cast<double>(i) * 0.01 : 0.0;
            EXPECT_NEAR(x, static_cast<double>(i - 30) * 0.01 + origin, 1e-12) << i; // metres
            EXPECT_NEAR(z, c.nOrigins > 0 ? -0.07 : 0.0, 1e-12) << i;
        }
        double a[6];
        EXPECT_EQ(back.GetOuterFootPrints(a[0], a[1], a[2], a[3], a[4], a[5]), c.nFeet > 0 ? 1 : 0);
    }

    // The damaged record as bytes: two offsets for three footprints, read as
    // a record by itself and as a transducer reads it, into an arena.
    const Bytes fewer = Golden("ping_v5_fewer_origins.bin");
    CPing p;
    CString name;
    EXPECT_EQ(Load(p, fewer, "/survey/x.rdk", &name), CArchiveException::badIndex);
    EXPECT_STREQ(name, "File x.rdk: (Ping)");
    Bytes copy(fewer);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load, 64);
    CRecordArena arena;
    CPing inArena;
    int cause = 0;
    try {
        inArena.Read(ar, arena);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::badIndex);

    // Three offsets for two footprints: read, and each footprint placed
    // from its own origin.
    CPing spare;
    ExpectAllTaken(spare, Golden("ping_v5_spare_origins.bin"));
    ASSERT_EQ(spare.m_BeamOrigins.GetSize(), 3);
    double ox, oy, oz, x, y, z, dx, dy, dz;
    spare.GetCorrectedPosition(ox, oy, oz);
    spare.GetFootPrintCorrectedOffset(1, dx, dy, dz);
    spare.GetFootPrintCorrectedPosition(1, x, y, z);
    EXPECT_NEAR(x, ox - 1.00 + dx, 1e-9); // offset 1: (-100, 0, 7) hundredths
    EXPECT_NEAR(y, oy + dy, 1e-9);
    EXPECT_NEAR(z, oz + 0.07 + dz, 1e-9);
}

TEST(Ping, MovesKeepEveryField)
{
    CPing p;
    ASSERT_EQ(Load(p, Golden("ping_v5_full.bin")), 0);
    CRDKNodeData ref;
    p.m_pNodeData = &ref;
    Bytes before = Store(p);
    CPing moved(std::move(p));
    EXPECT_EQ(Store(moved), before);
    EXPECT_EQ(moved.m_pNodeData, &ref);
    EXPECT_EQ(moved.GetFootPrintTag(11), 0);
    CPing copy(moved);
    EXPECT_EQ(Store(copy), before);
    static_assert(std::is_nothrow_move_constructible_v<CPing>);
    static_assert(std::is_nothrow_move_assignable_v<CPing>);
}

TEST(Ping, MergeFootPrintsReexpressesAndReplacesByBeam)
{
    CPing mine, other;
    mine.SetPosition(3, 100.0, 200.0, 0.0);
    other.SetPosition(3, 110.0, 200.0, -1.0);
    other.m_dTime = 42.0;
    CFootPrint a = FootAt(1, 0), b = FootAt(2, 0);
    other.m_FootPrints.Add(a);
    other.m_FootPrints.Add(b);
    other.SetFootPrintCorrected(0, 112.0, 201.0, -6.0, FALSE);
    other.SetFootPrintRaw(0, 112.0, 201.0, -6.0, FALSE);
    other.RebuildBeamIndex();
    CFootPrint old = FootAt(2, 77);
    mine.m_FootPrints.Add(old);
    mine.RebuildBeamIndex();
    FootPrintInfo::Entry e;
    e.Value = 5;
    other.m_SourceInfo.Add(e, 1);
    mine.MergeFootPrints(&other, TRUE);
    EXPECT_EQ(mine.m_dTime, 42.0);
    ASSERT_EQ(mine.m_FootPrints.GetSize(), 2); // beam 2 replaced, beam 1 appended
    double x, y, z;
    ASSERT_EQ(mine.GetFootPrintCorrectedPositionByBeam(1, x, y, z), 1);
    EXPECT_NEAR(x, 112.0, 1e-9); // the same spot, now an offset from this ping
    EXPECT_NEAR(y, 201.0, 1e-9);
    EXPECT_NEAR(z, -6.0, 1e-9);
    EXPECT_EQ(mine.m_FootPrints[0].m_nBeam, 2);
    EXPECT_FALSE(mine.m_SourceInfo.IsEmpty());
    EXPECT_NEAR(mine.GetNadirZ(1), -1.0, 1e-9); // beam 2 at offset 0 from this ping
    mine.MergeFootPrints(nullptr, TRUE);
    EXPECT_EQ(mine.m_FootPrints.GetSize(), 2);
}

// A ping of more footprints than 16 bits count: 100,000, each beam number
// twice (beam b at b and at 50,000 + b, so the index names the second), the
// corrected x offsets 0 but for the least at 70,000 and the largest at the
// last, and the corrected y of each footprint telling its index.
constexpr INT_PTR kWideFeet = 100000;
constexpr INT_PTR kWideBeams = 50000;

CPing WidePing()
{
    CPing p;
    p.m_nFlags = RDKFlags::Valid;
    p.m_FootPrints.SetSize(kWideFeet);
    for (INT_PTR i = 0; i < kWideFeet; ++i) {
        CFootPrint& f = p.m_FootPrints[i];
        f.m_nBeam = static_cast<WORD>(i % kWideBeams);
        f.m_CorrectedOffset[0] = f.m_RawOffset[0] = i == 70000 ? -30000 : i == kWideFeet - 1 ? 30000 : 0;
        f.m_CorrectedOffset[1] = f.m_RawOffset[1] = static_cast<short>(i % 30000);
        f.m_nTag = static_cast<BYTE>(i / kWideBeams + 1);
        f.m_nFlags = RDKFlags::Valid | static_cast<DWORD>(i % 3) << 8;
    }
    p.RebuildBeamIndex();
    p.FindOuterFootPrints();
    p.UpdateFootPrintFlags();
    return p;
}

// Every value that goes through a footprint index, for a ping of kWideFeet.
void ExpectWideValues(const CPing& p)
{
    ASSERT_EQ(p.m_FootPrints.GetSize(), kWideFeet);
    EXPECT_EQ(p.m_nFirstOuter, 70000);
    EXPECT_EQ(p.m_nLastOuter, kWideFeet - 1);
    double a[6];
    DWORD f1 = 0, f2 = 0;
    ASSERT_EQ(p.GetOuterFootPrints(a[0], a[1], a[2], a[3], a[4], a[5], &f1, &f2), 1);
    EXPECT_DOUBLE_EQ(a[0], -300.0);
    EXPECT_DOUBLE_EQ(a[1], 100.0); // 70,000 % 30,000 cm
    EXPECT_DOUBLE_EQ(a[3], 300.0);
    EXPECT_DOUBLE_EQ(a[4], 99.99);
    EXPECT_EQ(f1, p.GetFootPrintFlagsAt(70000));
    EXPECT_EQ(f2, p.GetFootPrintFlagsAt(kWideFeet - 1));
    // Beams whose second index lies below, at and beyond 65,535.
    for (WORD beam : {WORD(0), WORD(15534), WORD(15535), WORD(15536), WORD(40000), WORD(kWideBeams - 1)}) {
        const INT_PTR at = kWideBeams + beam;
        EXPECT_EQ(p.GetFootPrintTag(beam), 2) << beam;
        EXPECT_EQ(p.GetFootPrintFlags(beam), p.GetFootPrintFlagsAt(at)) << beam;
        double x, y, z;
        ASSERT_EQ(p.GetFootPrintCorrectedPositionByBeam(beam, x, y, z), 1) << beam;
        EXPECT_DOUBLE_EQ(y, static_cast<double>(at % 30000) * 0.01) << beam;
    }
}

TEST(Ping, FootPrintsBeyondSixteenBits)
{
    CPing p = WidePing();
    ExpectWideValues(p);
    CPing back;
    LoadFromFile(back, Store(p, 1u << 22), 64u << 10);
    ExpectWideValues(back);

    // Changes by beam reach the footprint the index names.
    EXPECT_EQ(back.SetFootPrintTag(40000, 9), 1);
    EXPECT_EQ(back.m_FootPrints[kWideBeams + 40000].m_nTag, 9);
    EXPECT_EQ(back.m_FootPrints[40000].m_nTag, 1);
    EXPECT_EQ(back.SetFootPrintFlags(40000, 0x00100000), 1);
    EXPECT_EQ(back.GetFootPrintFlagsAt(kWideBeams + 40000), 0x00100000u | RDKFlags::Valid);

    // A footprint of a new beam merged in is found at its index beyond 65,535.
    CPing one;
    one.m_FootPrints.Add(FootAt(60000, 5, 7));
    one.RebuildBeamIndex();
    back.MergeFootPrints(&one, FALSE);
    ASSERT_EQ(back.m_FootPrints.GetSize(), kWideFeet + 1);
    EXPECT_EQ(back.m_FootPrints[kWideFeet].m_nBeam, 60000);
    EXPECT_EQ(back.SetFootPrintTag(60000, 33), 1);
    EXPECT_EQ(back.m_FootPrints[kWideFeet].m_nTag, 33);
    back.SetBeamIndex(70000, 60001);
    EXPECT_EQ(back.GetFootPrintTag(60001), 2); // footprint 70,000, beam 20,000's second

    // Removing by beam takes the footprint the index names, here the last.
    CPing cut = WidePing();
    EXPECT_EQ(cut.RemoveFootPrint(kWideBeams - 1), 1);
    ASSERT_EQ(cut.m_FootPrints.GetSize(), kWideFeet - 1);
    EXPECT_EQ(cut.m_FootPrints[kWideFeet - 2].m_nBeam, kWideBeams - 2);
    EXPECT_EQ(cut.GetFootPrintTag(kWideBeams - 1), 1); // the first of the beam is left
    EXPECT_EQ(cut.m_nFirstOuter, 70000);
    EXPECT_EQ(cut.m_nLastOuter, kWideFeet - 2); // all the others tie at x 0: the latest
}

TEST(Ping, FootPrintsBeyondSixteenBitsInATransducerAndItsCoverage)
{
    CTransducer t;
    CPing wide = WidePing();
    t.m_Pings.Add(wide);
    t.m_Pings.Add(wide);
    t.m_Pings[1].m_dTime = 1.0;
    t.m_Pings[1].m_nPingNumber = 1;
    CTransducer back;
    LoadFromFile(back, Store(t, 1u << 23), 64u << 10);
    ASSERT_EQ(back.m_Pings.GetSize(), 2);
    for (INT_PTR i = 0; i < 2; ++i)
        ExpectWideValues(back.m_Pings[i]);
    CRealPolygon outline;
    CRDKCoverage::BuildOutline(outline, back);
    ASSERT_EQ(outline.GetSize(), 4);
    const double xs[] = {-300.0, -300.0, 300.0, 300.0};
    const double ys[] = {100.0, 100.0, 99.99, 99.99};
    for (INT_PTR k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(outline.GetAt(k).x, xs[k]) << k;
        EXPECT_DOUBLE_EQ(outline.GetAt(k).y, ys[k]) << k;
    }
}

TEST(Ping, CreatedByName)
{
    CObject* p = CRuntimeClass::CreateObject("CPing");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRuntimeClass()->m_wSchema, 5u);
    EXPECT_EQ(static_cast<CPing*>(p)->m_nFirstOuter, -1);
    delete p;
}

} // namespace
