/*
 * Checks the tables a CTransducer derives from its pings, its searches by time, its courses, and
 * how it is copied, moved, stored and loaded. PingWithBeams, WithPings and OnALine build the
 * input; WithPings leaves the tables alone, so tests that look at them call RebuildIndex first or
 * load the object, which builds them too. The beam table is sorted by beam as a signed number and
 * the ping index maps a ping number to its position. The golden files cover format versions 1 to
 * 5, and the last larger test makes sure that pings read from a file stay usable after their
 * transducer is gone.
 */
#include "datafiles/Transducer.h"
#include "datafiles/tests/record_fixture.h"

#include <cstring>

namespace {

using namespace rdktest;

// The flags argument applies to the ping alone; its footprints are always marked valid. The beam
// index is rebuilt last because it has to cover all the footprints just added.
CPing PingWithBeams(std::initializer_list<WORD> beams, DWORD number = 0, DWORD flags = 0x00040000)
{
    CPing p;
    p.m_nPingNumber = number;
    p.m_nFlags = flags;
    for (WORD b : beams) {
        CFootPrint f;
        f.m_nBeam = b;
        f.m_nFlags = 0x00040000;
        p.m_FootPrints.Add(f);
    }
    p.RebuildBeamIndex();
    return p;
}

// Taking the vector by value gives Add lvalues to work on and leaves the caller's pings alone.
// Neither the beam table nor the ping index is built here.
CTransducer WithPings(std::vector<CPing> pings)
{
    CTransducer t;
    for (CPing& p : pings)
        t.m_Pings.Add(p);
    return t;
}

TEST(Transducer, NumberPings)
{
    const std::pair<std::vector<DWORD>, std::vector<DWORD>> cases[] = {
        // The first and the last decide: 0, 5, 0 is renumbered too.
        {{0, 0, 0}, {0, 1, 2}}, {{0, 5, 0}, {0, 1, 2}}, {{7, 0, 0}, {7, 0, 0}}, {{0, 0, 7}, {0, 0, 7}}, {{}, {}}};
    for (const auto& [in, out] : cases) {
        CTransducer t;
        for (DWORD n : in)
            t.m_Pings.Add(*std::make_unique<CPing>(PingWithBeams({}, n)));
        // In the third and fourth cases one end has a number, so even the zeros are kept: 7, 0, 0
        // stays as it is. The empty case has no first or last ping to look at and must do nothing.
        t.NumberPings();
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(t.m_Pings[static_cast<INT_PTR>(i)].m_nPingNumber, out[i]);
    }
}

TEST(Transducer, IndexesAndBeamTable)
{
    // The two pings share beam 3, so six footprints give five table entries. Beam 0xFFFF sorts
    // first because it counts as -1. Both pings have the number 4, which makes the index choose
    // between them.
    CTransducer t = WithPings({PingWithBeams({3, 1}, 4), PingWithBeams({3, 2, 0xFFFF, 0}, 4)});
    t.RebuildIndex();
    ASSERT_EQ(t.m_BeamParams.GetSize(), 5);
    const unsigned short order[] = {0xFFFF, 0, 1, 2, 3};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(t.m_BeamParams[k].nBeam, order[k]);
        EXPECT_EQ(t.m_BeamParams[k].nFlag, 0);
        // A start value outside the table shows up if Lookup returns TRUE without writing a
        // position.
        unsigned short at = 99;
        EXPECT_TRUE(t.m_BeamIndex.Lookup(order[k], at));
        EXPECT_EQ(at, k);
    }
    DWORD at = 0;
    EXPECT_TRUE(t.m_PingIndex.Lookup(4, at));
    EXPECT_EQ(at, 1u); // the later ping
}

// Loading builds the beam table while it reads the pings: the same table,
// in signed order, as rebuilding it afterwards, the extremes included.
TEST(Transducer, LoadedBeamTableMatchesRebuild)
{
    // Read as signed numbers the beams are -32768, -1, 0, 5 and 32767. An unsigned comparison
    // would put 0x8000 and 0xFFFF at the end instead.
    CTransducer t = WithPings({PingWithBeams({0x8000, 5, 0xFFFF}, 1), PingWithBeams({0x7FFF, 5, 0}, 2)});
    CTransducer loaded;
    ASSERT_EQ(Load(loaded, Store(t)), 0);
    const unsigned short order[] = {0x8000, 0xFFFF, 0, 5, 0x7FFF};
    ASSERT_EQ(loaded.m_BeamParams.GetSize(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(loaded.m_BeamParams[k].nBeam, order[k]);
        unsigned short at = 99;
        EXPECT_TRUE(loaded.m_BeamIndex.Lookup(order[k], at));
        EXPECT_EQ(at, k);
    }
    t.RebuildIndex();
    // The set of beams is compared as well as the table, so that beams added later meet the same
    // state after loading as after a rebuild.
    EXPECT_EQ(std::vector<int>(loaded.m_BeamSet.begin(), loaded.m_BeamSet.end()),
              std::vector<int>(t.m_BeamSet.begin(), t.m_BeamSet.end()));
    DWORD at = 0;
    EXPECT_TRUE(loaded.m_PingIndex.Lookup(2, at));
    EXPECT_EQ(at, 1u);

    // Pings stored without numbers are numbered on loading, and indexed by
    // those numbers.
    CTransducer unnumbered = WithPings({PingWithBeams({1}, 0), PingWithBeams({1}, 0), PingWithBeams({1}, 0)});
    CTransducer numbered;
    ASSERT_EQ(Load(numbered, Store(unnumbered)), 0);
    // Had the index been filled before the numbering, all three pings would share the key 0 and
    // only one entry would be left.
    EXPECT_EQ(numbered.m_PingIndex.GetCount(), 3);
    for (DWORD n = 0; n < 3; ++n) {
        EXPECT_TRUE(numbered.m_PingIndex.Lookup(n, at));
        EXPECT_EQ(at, n);
    }
}

// A line of 70,000 pings (an hour at 20 Hz is 72,000): numbers past 65,535
// replace no earlier entry, read from a file or rebuilt, numbered or not.
TEST(Transducer, PingIndexFindsEveryPingPastSixteenBits)
{
    // With sixteen-bit keys, number 65537 would fall on 1 and the last 4464 pings would replace
    // the first ones.
    constexpr DWORD count = 70000;
    CTransducer t;
    t.m_Pings.SetSize(count);
    for (DWORD i = 0; i < count; ++i)
        t.m_Pings[i].m_nPingNumber = 1 + i; // from 1: stored numbers are kept
    CTransducer loaded;
    ASSERT_EQ(Load(loaded, Store(t, 1 << 20)), 0); // grown 1 MB at a time, not 1 KB
    t.RebuildIndex();
    for (const CTransducer* index : {&loaded, &t}) {
        ASSERT_EQ(index->m_PingIndex.GetCount(), static_cast<INT_PTR>(count));
        for (DWORD n = 1; n <= count; ++n) {
            // Starts one past the last position, a value no correct lookup can return.
            DWORD at = count;
            ASSERT_TRUE(index->m_PingIndex.Lookup(n, at)) << n;
            ASSERT_EQ(index->m_Pings[at].m_nPingNumber, n);
        }
        DWORD at = 0;
        EXPECT_FALSE(index->m_PingIndex.Lookup(0, at));
        EXPECT_FALSE(index->m_PingIndex.Lookup(count + 1, at));
        // 65536 + 70000 cut to sixteen bits is 4464, a number that exists, so a shortened key
        // would wrongly be found.
        EXPECT_FALSE(index->m_PingIndex.Lookup(65536 + count, at)) << "no key wraps around";
    }
    CTransducer unnumbered;
    unnumbered.m_Pings.SetSize(count);
    CTransducer numbered;
    ASSERT_EQ(Load(numbered, Store(unnumbered, 1 << 20)), 0);
    ASSERT_EQ(numbered.m_PingIndex.GetCount(), static_cast<INT_PTR>(count));
    DWORD at = 0;
    // Numbering starts at 0 here, so the last ping is 69999 and its number equals its position.
    EXPECT_TRUE(numbered.m_PingIndex.Lookup(count - 1, at));
    EXPECT_EQ(at, count - 1);
}

// Only beams missing from the table are taken over. Beam 2 is already there and keeps its flag 0,
// not 9; beam 4 is new and arrives with its flag 1.
TEST(Transducer, MergeBeamParams)
{
    CTransducer t = WithPings({PingWithBeams({1, 2})});
    t.RebuildIndex();
    CArray<CTransducer::sBeamParam, CTransducer::sBeamParam> other;
    other.Add(CTransducer::sBeamParam{2, 9});
    other.Add(CTransducer::sBeamParam{4, 1});
    t.MergeBeamParams(other);
    ASSERT_EQ(t.m_BeamParams.GetSize(), 3);
    EXPECT_EQ(t.m_BeamParams[1].nFlag, 0);
    EXPECT_EQ(t.m_BeamParams[2].nBeam, 4);
    EXPECT_EQ(t.m_BeamParams[2].nFlag, 1);
    unsigned short at = 0;
    EXPECT_TRUE(t.m_BeamIndex.Lookup(4, at));
    EXPECT_EQ(at, 2);
    t.SetBeamFlag(1, 7);
    // No beam 99 exists, so the call must change nothing and add no entry.
    t.SetBeamFlag(99, 7);
    EXPECT_EQ(t.m_BeamParams[0].nFlag, 7);
}

// Callers pass and receive the values in the order first, second, third; only the stored form
// swaps the first two, so 1, 2, 3 is written as 2, 1, 3. Changing either side alone would break
// existing files.
TEST(Transducer, TriplesStoredSecondFirstThird)
{
    CTransducer t;
    t.SetTriple1(1, 2, 3);
    double a, b, c;
    EXPECT_EQ(t.GetTriple1(a, b, c), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    Bytes s = Store(t);
    double stored[3];
    // The triple starts 13 bytes into the record, which is no proper alignment for a double, so it
    // is copied out and not read through a pointer.
    std::memcpy(stored, &s[13], sizeof stored);
    EXPECT_EQ(stored[0], 2);
    EXPECT_EQ(stored[1], 1);
    // Clears the marks that say the triples are set, after which both getters return 0.
    t.ResetPingMarks();
    EXPECT_EQ(t.GetTriple1(a, b, c), 0);
    EXPECT_EQ(t.GetTriple2(a, b, c), 0);
}

// Ping 0 is invalid but has a footprint, pings 1 and 2 are valid with two and one, and ping 3 is
// valid with none. The times are 100, 110, 120 and 130.
TEST(Transducer, CountsAndFinds)
{
    CTransducer t = WithPings({PingWithBeams({1}, 0, 0), PingWithBeams({1, 2}), PingWithBeams({3}),
                               PingWithBeams({}, 0, 0x00040000)});
    for (INT_PTR i = 0; i < 4; ++i)
        t.m_Pings[i].m_dTime = 100.0 + 10.0 * static_cast<double>(i);
    // A range of -1, -1 means all pings, and validity is the ping's flag alone, so ping 3 counts
    // without footprints. Both ends are included: 0 to 1 finds ping 1.
    EXPECT_EQ(t.CountValidPings(-1, -1), 3);
    EXPECT_EQ(t.CountValidPings(5, 2), 0);
    EXPECT_EQ(t.CountValidPings(0, 1), 1);
    EXPECT_EQ(t.GetFootprintCount(), 4);
    // The footprint of the invalid ping 0 is counted too, since a footprint's own flag decides
    // here.
    EXPECT_EQ(t.GetValidFootprintCount(), 4);
    EXPECT_EQ(t.GetFirstPing(FALSE), &t.m_Pings[0]);
    EXPECT_EQ(t.GetFirstPing(TRUE), &t.m_Pings[1]);
    EXPECT_EQ(t.GetLastPing(TRUE), &t.m_Pings[2]); // the last has no footprints
    CHVLTime at;
    at.SetTotalSeconds(115.0);
    // The search for an earlier ping runs back from the given start, and -1 starts it at the end.
    // For 115 the neighbours are ping 1 at 110 and ping 2 at 120.
    EXPECT_EQ(t.FindPingAtOrBefore(at, -1), 1);
    EXPECT_EQ(t.FindPingAtOrAfter(at, -1), 2);
    EXPECT_EQ(t.FindPingAtOrAfter(at, 4), -1);
    at.SetTotalSeconds(99.0);
    EXPECT_EQ(t.FindPingAtOrBefore(at, 3), -1);
    at.SetTotalSeconds(130.0);
    EXPECT_EQ(t.FindPingAtOrBefore(at, 0), 0 - 1 + 1); // ping 0 at 100 is before
    try {
        // A start past the last ping is refused with an exception here, while FindPingAtOrAfter
        // returns -1 for the same start.
        t.FindPingAtOrBefore(at, 4);
        ADD_FAILURE();
    } catch (CInvalidArgException* e) {
        // The exception is thrown as a pointer, so the handler has to release it.
        e->Delete();
    }
    CTransducer empty;
    // With the start -1 an empty transducer gives -1 and no exception.
    EXPECT_EQ(empty.FindPingAtOrBefore(at, -1), -1);
    EXPECT_EQ(empty.GetFirstPing(FALSE), nullptr);
}

// Pings lie 10 apart due north, except ping 2, which is moved 10 to the east. Courses therefore
// differ depending on which pings are joined.
CTransducer OnALine(int n, std::initializer_list<int> invalid)
{
    CTransducer t;
    for (int i = 0; i < n; ++i) {
        CPing p = PingWithBeams({});
        p.SetPosition(3, 0.0, 10.0 * i, 0.0); // north
        if (i == 2)
            p.SetPosition(3, 10.0, 20.0, 0.0); // north-east from ping 1
        t.m_Pings.Add(p);
    }
    for (int i : invalid)
        t.m_Pings[i].m_nFlags = 0;
    return t;
}

// Courses are in degrees clockwise from north, and invalid pings are stepped over: with ping 1
// invalid the only course runs from (0, 0) to (10, 20), which is atan(10 / 20) = 26.565.
TEST(Transducer, Courses)
{
    CArray<double, double> out;
    CTransducer three = OnALine(3, {1});
    three.GetCourses(out, 0, 2);
    ASSERT_EQ(out.GetSize(), 1); // forward, ping 0 to ping 2
    EXPECT_NEAR(out[0], 26.56505117707799, 1e-9);
    three.GetCourses(out, 0, 5);
    // The array still held the course of the call before, so a size of 0 also shows that each call
    // clears it first.
    EXPECT_EQ(out.GetSize(), 0);
    CTransducer five = OnALine(5, {});
    five.GetCourses(out, 2, 5);
    // From ping 2 the courses are collected going back, the nearest pair first, though each still
    // points forward in time.
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_NEAR(out[0], 45.0, 1e-9); // ping 1 to ping 2
    EXPECT_NEAR(out[1], 0.0, 1e-9);  // ping 0 to ping 1
    five.GetCourses(out, 7, 2);
    EXPECT_EQ(out.GetSize(), 0);
}

// Beam flags belong to the one object and a copy starts with them at 0, while the maps are copied.
// A move has to carry the flags along, or a growing array would lose them.
TEST(Transducer, CopyResetsBeamFlagsMoveKeepsThem)
{
    CTransducer t = WithPings({PingWithBeams({1, 2})});
    t.RebuildIndex();
    t.SetBeamFlag(2, 5);
    t.m_Maps[3].SetAt(1, 2);
    CTransducer copy(t);
    EXPECT_EQ(copy.m_BeamParams[1].nFlag, 0);
    int v = 0;
    EXPECT_TRUE(copy.m_Maps[3].Lookup(1, v));
    EXPECT_EQ(v, 2);
    CTransducer moved(std::move(t));
    EXPECT_EQ(moved.m_BeamParams[1].nFlag, 5);
    static_assert(std::is_nothrow_move_constructible_v<CTransducer>);
    static_assert(std::is_nothrow_move_assignable_v<CTransducer>);

    // Growth moves: every ping keeps its reference, every transducer its flags.
    CRDKNodeData ref;
    CArray<CTransducer, CTransducer&> arr;
    for (int i = 0; i < 300; ++i) {
        CTransducer x = WithPings({PingWithBeams({1, 2})});
        x.m_Pings[0].m_pNodeData = &ref;
        x.RebuildIndex();
        x.SetBeamFlag(1, static_cast<BYTE>(i));
        arr.Add(x); // the copy resets the flag...
        arr[i].SetBeamFlag(1, static_cast<BYTE>(i)); // ...so set it in place
    }
    for (int i = 0; i < 300; ++i) {
        // From 256 on the number wraps in a byte, so element 299 is expected to have the flag 43.
        EXPECT_EQ(arr[i].m_BeamParams[0].nFlag, static_cast<BYTE>(i));
        EXPECT_EQ(arr[i].m_Pings[0].m_pNodeData, &ref);
    }
}

TEST(Transducer, GoldenVersions)
{
    CTransducer v5;
    ExpectAllTaken(v5, Golden("transducer_v5.bin"));
    EXPECT_EQ(v5.m_nSystem, 0x01020304u);
    EXPECT_EQ(v5.m_nTransducer, 9u);
    EXPECT_EQ(v5.m_nNode, 77u);
    double a, b, c;
    EXPECT_EQ(v5.GetTriple1(a, b, c), 1);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 2.0);
    EXPECT_FLOAT_EQ(v5.m_fAuxValue, 0.5f);
    ASSERT_EQ(v5.m_Pings.GetSize(), 2);
    EXPECT_EQ(v5.m_BeamParams.GetSize(), 3);
    CTransducer again;
    ASSERT_EQ(Load(again, Store(v5)), 0);
    // Compares two stored forms with each other, not with the golden file: loading and storing
    // once more must change nothing.
    EXPECT_EQ(Store(again), Store(v5));

    for (int v = 1; v <= 4; ++v) {
        CTransducer t;
        ExpectAllTaken(t, Golden("transducer_v" + std::to_string(v) + ".bin"));
        EXPECT_EQ(t.m_nSystem, 254u) << v;
        EXPECT_EQ(t.m_nTransducer, 9u);
        // Fields came in step by step: the first triple with version 2, the second with 3, the
        // node with 4. What a version lacks must read as 0 or unset.
        EXPECT_EQ(t.m_nNode, v == 4 ? 77u : 0u);
        EXPECT_EQ(t.GetTriple1(a, b, c), v >= 2 ? 1 : 0);
        EXPECT_EQ(t.GetTriple2(a, b, c), v >= 3 ? 1 : 0);
        ASSERT_EQ(t.m_Pings.GetSize(), 2);
        EXPECT_EQ(t.m_Pings[1].m_nPingNumber, v <= 2 ? 1u : 70001u);
        // Whatever version was read, the first byte written is 5.
        EXPECT_EQ(Store(t)[0], 5);
    }
}

TEST(Transducer, DamagedInputRefused)
{
    ExpectVersionsRefused<CTransducer>(Golden("transducer_v5.bin"), 5, "(Transducer)");
    for (const char* name : {"transducer_v1.bin", "transducer_v5.bin"})
        ExpectEveryCutRefused<CTransducer>(Golden(name));
    for (DWORD count : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes b = Golden("transducer_v5.bin");
        b.resize(100);
        // Overwrites the four bytes at offset 65, which are read as a count, low byte first.
        // Neither the largest signed value nor the one that reads as -1 may be believed when only
        // 100 bytes exist.
        for (int i = 0; i < 4; ++i)
            b[65 + i] = static_cast<BYTE>(count >> (8 * i));
        CTransducer t;
        EXPECT_EQ(Load(t, b), CArchiveException::endOfFile);
    }
}

// A read transducer's footprints and source info share large blocks; each
// ping keeps its own wherever it goes and whatever becomes of the others,
// and one that grows or is copied takes storage of its own.
TEST(Transducer, ReadPingsOutliveTheirTransducerAndChangeAlone)
{
    FootPrintInfo::Container info;
    info.Add(FootPrintInfo::Entry{-3, 70000, -2, 4000000000u, 513}, 9);
    CTransducer original;
    for (DWORD i = 0; i < 3000; ++i) {
        // The fourth beam varies from 4 to 10 so that mixed-up pings can be told apart: ping 1234
        // has 4 + 1234 % 7 = 6.
        CPing p = PingWithBeams({1, 2, 3, static_cast<WORD>(4 + i % 7)}, i);
        p.m_FootPrints[2].m_nTag = static_cast<BYTE>(i);
        p.SetSourceInfo(info);
        // No beam origin offsets, or one for each footprint and a spare or two.
        for (short k = 0; k < static_cast<short>(i % 3 == 0 ? 0 : 3 + i % 3); ++k)
            p.m_BeamOrigins.Add(CPing::sDeltaTd{static_cast<short>(i), k, -1, 7, 8});
        original.m_Pings.Add(p);
    }
    const Bytes bytes = Store(original, 1 << 20);
    CTransducer kept;
    ASSERT_EQ(Load(kept, bytes), 0);
    // Taken from a second, independent load, so it stays a valid reference after the other
    // transducer is destroyed.
    const Bytes one = Store(kept.m_Pings[1234]);

    // Declared outside the block so that both outlive the transducer they come from; their storage
    // must not go with it.
    CPing moved, copied;
    {
        CTransducer read;
        ASSERT_EQ(Load(read, bytes), 0);
        ASSERT_EQ(read.m_Pings.GetSize(), 3000);
        moved = std::move(read.m_Pings[1234]);
        copied = read.m_Pings[1234 + 1];
        // Growing has to read the added footprint before it lets the old storage go, because the
        // argument refers into that storage.
        read.m_Pings[7].m_FootPrints.Add(read.m_Pings[7].m_FootPrints[0]); // the element of the array itself
        read.m_Pings[8].RemoveFootPrintAt(0);
        EXPECT_EQ(read.m_Pings[7].m_FootPrints.GetSize(), 5);
        EXPECT_EQ(read.m_Pings[7].m_FootPrints[4].m_nBeam, 1);
        EXPECT_EQ(read.m_Pings[8].m_FootPrints.GetSize(), 3);
        EXPECT_EQ(read.m_Pings[8].m_FootPrints[0].m_nBeam, 2);
        // Pings 6 and 9 lie next to the two that were changed, so a write past a ping's own part
        // of the shared block would show here.
        EXPECT_EQ(read.m_Pings[6].m_FootPrints.GetSize(), 4);
        EXPECT_EQ(read.m_Pings[9].m_FootPrints[0].m_nBeam, 1);
        EXPECT_EQ(Store(read.m_Pings[100]), Store(kept.m_Pings[100]));
    }
    EXPECT_EQ(Store(moved), one);
    EXPECT_EQ(copied.m_nPingNumber, 1235u);
    EXPECT_EQ(copied.m_FootPrints[2].m_nTag, static_cast<BYTE>(1235));
    // The argument is a beam number, not a position: beam 3 is the footprint at index 2, whose tag
    // is 1235 cut to a byte, 211.
    EXPECT_EQ(copied.GetFootPrintTag(3), static_cast<int>(static_cast<BYTE>(1235)));
    ASSERT_EQ(copied.m_SourceInfo.GetItems().size(), 1u);
    EXPECT_EQ(copied.m_SourceInfo.GetItems()[0].Key4, 4000000000u);
    ASSERT_EQ(copied.m_BeamOrigins.GetSize(), 5); // 3 + 1235 % 3
    EXPECT_EQ(copied.m_BeamOrigins[1].dx, 1235);
    EXPECT_EQ(copied.m_BeamOrigins[1].dy, 1);
    EXPECT_EQ(copied.m_BeamOrigins[1].aux2, 8);
    // The moved ping has 3 + 1234 % 3 = 4 offsets. Adding a fifth must keep those four and must
    // not write into the block behind them.
    moved.m_BeamOrigins.Add(CPing::sDeltaTd{1, 2, 3, 4, 5});
    ASSERT_EQ(moved.m_BeamOrigins.GetSize(), 5);
    EXPECT_EQ(moved.m_BeamOrigins[0].dx, 1234);
    EXPECT_EQ(moved.m_BeamOrigins[3].dz, -1);
    EXPECT_EQ(moved.m_BeamOrigins[4].dz, 3);
    // Growth from 4 to 40 keeps the old footprints in place and gives the new ones default values,
    // hence beam 0 at the end.
    moved.m_FootPrints.SetSize(40);
    EXPECT_EQ(moved.m_FootPrints[3].m_nBeam, static_cast<WORD>(4 + 1234 % 7));
    EXPECT_EQ(moved.m_FootPrints[39].m_nBeam, 0);
}

// The schema number has to match the newest stored version, 5.
TEST(Transducer, CreatedByName)
{
    CObject* p = CRuntimeClass::CreateObject("CTransducer");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRuntimeClass()->m_wSchema, 5u);
    delete p;
}

} // namespace
