/*
 * Checks that a CSystem turns old point and transducer records into transducers with pings, merges
 * transducers by number, and stores and loads itself in every format version from 1 to 6. Point
 * and Record build matching input records, and the conversion tests feed these to
 * ConvertLegacyData, then read the resulting pings. The archive tests go through Store, Load and
 * the golden files: older versions must load, damaged ones must fail with a given error, and what
 * is written is the newest form. The remaining tests follow the owner link m_pSystem, which must
 * point at the system that holds the transducer even after the system is copied, moved or shifted.
 */
#include "datafiles/System.h"
#include "datafiles/tests/record_fixture.h"

#include <cfloat>

namespace {

using namespace rdktest;

// Positions are whole hundredths of the unit the getters return: 1000 reads back as 10.0 and a z
// of -500 as -5.0. The default flag makes the record count as valid; passing 0 gives one that the
// statistics leave out.
CPointData Point(double t, LONG z, DWORD flags = 0x00040000)
{
    CPointData p;
    p.m_dTime = t;
    p.m_nSystem = 3;
    p.m_nTransducer = 1;
    p.m_RawPosition[0] = 1000;
    p.m_RawPosition[2] = z;
    p.m_CorrectedPosition[0] = 1000;
    p.m_CorrectedPosition[2] = z;
    p.m_nFlags = flags;
    return p;
}

// Carries the same system and transducer numbers as Point, so that in a conversion only the time
// decides which points belong to which record.
CTransducerData Record(double t)
{
    CTransducerData r;
    r.m_dTime = t;
    r.m_nSystem = 3;
    r.m_nTransducer = 1;
    r.m_Position[0] = 500;
    return r;
}

// With no transducer records there is nothing to group by: the two points at 10.0 do not share a
// ping, and three points give three pings of one footprint each.
TEST(System, ConvertPointsAlone)
{
    CSystem s;
    // Dereferencing the unique_ptr gives Add an lvalue. The object dies at the end of the
    // statement, so the array has to hold its own copy by then.
    for (double t : {10.0, 10.0, 11.0})
        s.m_PointData.Add(*std::make_unique<CPointData>(Point(t, -500)));
    EXPECT_EQ(s.ConvertLegacyData(), 1);
    EXPECT_EQ(s.m_nType, CSystem::TypeFromPoints);
    EXPECT_TRUE(s.m_PointData.IsEmpty());
    EXPECT_TRUE(s.m_TransducerData.IsEmpty());
    ASSERT_EQ(s.m_Transducers.GetSize(), 1);
    const CTransducer& t = s.m_Transducers[0];
    EXPECT_EQ(t.m_nSystem, 3u);
    // Conversion leaves the owner link empty, unlike AddTransducer, which sets it.
    EXPECT_EQ(t.m_pSystem, nullptr);
    ASSERT_EQ(t.m_Pings.GetSize(), 3);
    for (INT_PTR i = 0; i < 3; ++i) {
        ASSERT_EQ(t.m_Pings[i].m_FootPrints.GetSize(), 1);
        double x, y, z;
        t.m_Pings[i].GetFootPrintCorrectedPosition(0, x, y, z);
        EXPECT_DOUBLE_EQ(x, 10.0);
        EXPECT_DOUBLE_EQ(z, -5.0);
    }
    // The first call emptied both record lists, so a second one finds nothing to convert and
    // returns 0.
    EXPECT_EQ(s.ConvertLegacyData(), 0);
}

// When transducer records exist, each gives one ping and the points of equal time become its
// footprints: the two points at 10.0 go to ping 0, the one at 11.0 to ping 1.
TEST(System, ConvertTwoRecordsThreePoints)
{
    CSystem s;
    for (double t : {10.0, 11.0})
        s.m_TransducerData.Add(*std::make_unique<CTransducerData>(Record(t)));
    for (double t : {10.0, 10.0, 11.0})
        s.m_PointData.Add(*std::make_unique<CPointData>(Point(t, -500)));
    EXPECT_EQ(s.ConvertLegacyData(), 1);
    const CTransducer& t = s.m_Transducers[0];
    ASSERT_EQ(t.m_Pings.GetSize(), 2);
    EXPECT_EQ(t.m_Pings[0].m_FootPrints.GetSize(), 2);
    EXPECT_EQ(t.m_Pings[1].m_FootPrints.GetSize(), 1);
    // The type is TypeOneFootPrint although ping 0 holds two footprints; the count of the fullest
    // ping does not decide it.
    EXPECT_EQ(s.m_nType, CSystem::TypeOneFootPrint);
    EXPECT_EQ(t.m_Pings[0].m_FootPrints[1].m_nBeam, 1);
}

// The times match only at 10.0. The record at 12.0 still gives a ping, with no footprints, and
// that one empty ping is enough for the type to be TypeNoFootPrints.
TEST(System, ConvertRecordMatchingNoPoint)
{
    CSystem s;
    s.m_TransducerData.Add(*std::make_unique<CTransducerData>(Record(10.0)));
    s.m_TransducerData.Add(*std::make_unique<CTransducerData>(Record(12.0)));
    s.m_PointData.Add(*std::make_unique<CPointData>(Point(10.0, -500)));
    s.m_PointData.Add(*std::make_unique<CPointData>(Point(11.0, -500)));
    EXPECT_EQ(s.ConvertLegacyData(), 1);
    EXPECT_EQ(s.m_Transducers[0].m_Pings[1].m_FootPrints.GetSize(), 0);
    EXPECT_EQ(s.m_nType, CSystem::TypeNoFootPrints);
}

// The offset of 120 hundredths moves the ping from -5.0 to -3.8, while the footprint must stay at
// -5.0. A change to one side of that sum without the other would shift every converted sounding by
// the tide.
TEST(System, ConvertWithOnlineTide)
{
    CSystem s;
    CPointData p = Point(10.0, -500, 0x00040000 | 0x00080000);
    p.m_nVerticalOffset = 120;
    s.m_PointData.Add(p);
    s.ConvertLegacyData();
    const CPing& ping = s.m_Transducers[0].m_Pings[0];
    EXPECT_TRUE(ping.m_nFlags & 0x00080000);
    double x, y, z;
    ping.GetCorrectedPosition(x, y, z);
    EXPECT_DOUBLE_EQ(z, -5.0 + 1.2); // the offset added to the ping
    ping.GetFootPrintCorrectedPosition(0, x, y, z);
    EXPECT_DOUBLE_EQ(z, -5.0); // and taken off the footprint's offset
}

// A record without the valid flag counts for nothing, so the results are the start values: a mean
// of 0, a minimum of DBL_MAX and a maximum of -DBL_MAX. Callers can tell this case from real data
// by GetPointTimeRange returning FALSE.
TEST(System, PointStatisticsWithoutValidRecords)
{
    CSystem s;
    s.m_PointData.Add(*std::make_unique<CPointData>(Point(10.0, -500, 0)));
    EXPECT_EQ(s.GetPointMeanZ(), 0.0);
    EXPECT_EQ(s.GetPointMinimumZ(), DBL_MAX);
    EXPECT_EQ(s.GetPointMaximumZ(), -DBL_MAX);
    double a, b;
    EXPECT_FALSE(s.GetPointTimeRange(a, b));
    s.m_PointData.Add(*std::make_unique<CPointData>(Point(12.0, -300)));
    s.m_PointData.Add(*std::make_unique<CPointData>(Point(11.0, -700)));
    // The mean is (-3.0 - 7.0) / 2 = -5.0. The invalid record also lies at -5.0 and would not
    // change it, so it is the time range below, starting at 11.0 and not 10.0, that shows the
    // record is left out.
    EXPECT_DOUBLE_EQ(s.GetPointMeanZ(), -5.0);
    EXPECT_DOUBLE_EQ(s.GetPointMinimumZ(), -7.0);
    EXPECT_TRUE(s.GetPointTimeRange(a, b));
    EXPECT_EQ(a, 11.0);
    EXPECT_EQ(b, 12.0);
}

// The second transducer has the number of the first, so its three pings join the two already there
// and no new entry is made.
TEST(System, AddTransducerMergesPings)
{
    CSystem s;
    CTransducer t;
    t.m_nTransducer = 4;
    t.m_Pings.SetSize(2);
    s.AddTransducer(t);
    // The link is set on the caller's own object too, so the argument is changed by the call.
    EXPECT_EQ(t.m_pSystem, &s);
    CTransducer more;
    more.m_nTransducer = 4;
    more.m_Pings.SetSize(3);
    s.AddTransducer(more);
    ASSERT_EQ(s.m_Transducers.GetSize(), 1);
    EXPECT_EQ(s.m_Transducers[0].m_Pings.GetSize(), 5);
    EXPECT_EQ(s.FindTransducer(4), &s.m_Transducers[0]);
    EXPECT_EQ(s.FindTransducer(5), nullptr);
    EXPECT_EQ(s.GetPingCount(), 5);
}

TEST(System, AddingATransducerByMoveEqualsAddingACopy)
{
    // A transducer of two pings whose beam flags are set, added as a copy and
    // by move, then a second one of the same id merged each way.
    auto make = [](INT_PTR pings, WORD beam) {
        CTransducer t;
        t.m_nTransducer = 4;
        t.m_Pings.SetSize(pings);
        for (INT_PTR i = 0; i < pings; ++i) {
            t.m_Pings[i].m_dTime = 10.0 + static_cast<double>(i);
            t.m_Pings[i].m_nPingNumber = static_cast<DWORD>(i + 1);
            t.m_Pings[i].m_FootPrints.SetSize(1);
            t.m_Pings[i].m_FootPrints[0].m_nBeam = beam;
        }
        // SetBeamFlag works on the beam table, which RebuildIndex builds from the footprints;
        // called the other way round, the flag would find no beam 7 or 8 to go to.
        t.RebuildIndex();
        t.SetBeamFlag(beam, 3);
        return t;
    };
    CSystem copied, moved;
    CTransducer a = make(2, 7);
    copied.AddTransducer(a);
    moved.AddTransducer(make(2, 7));
    CTransducer b = make(3, 8);
    copied.AddTransducer(b);
    moved.AddTransducer(make(3, 8));
    for (CSystem* s : {&copied, &moved}) {
        ASSERT_EQ(s->m_Transducers.GetSize(), 1);
        const CTransducer& t = s->m_Transducers[0];
        EXPECT_EQ(t.m_pSystem, s);
        ASSERT_EQ(t.m_Pings.GetSize(), 5);
        // The merged pings follow the first two, so index 4 is the third ping of the second
        // transducer: 10.0 + 2.
        EXPECT_EQ(t.m_Pings[4].m_dTime, 12.0);
        EXPECT_EQ(t.m_Pings[4].m_FootPrints[0].m_nBeam, 8);
    }
    const CTransducer& c = copied.m_Transducers[0];
    const CTransducer& m = moved.m_Transducers[0];
    ASSERT_EQ(m.m_BeamParams.GetSize(), c.m_BeamParams.GetSize());
    for (INT_PTR i = 0; i < c.m_BeamParams.GetSize(); ++i) {
        EXPECT_EQ(m.m_BeamParams[i].nBeam, c.m_BeamParams[i].nBeam);
        EXPECT_EQ(m.m_BeamParams[i].nFlag, c.m_BeamParams[i].nFlag);
    }
    // Ping numbers 1 and 2 occur in both transducers, so the index need not have five entries;
    // what matters is that both ways of adding give the same count.
    EXPECT_EQ(m.m_PingIndex.GetCount(), c.m_PingIndex.GetCount());
}

// Each older version loads with what it has, and storing always writes version 6, even though
// m_nVersion still says 5 after a version 5 file is read.
TEST(System, GoldenVersions)
{
    CSystem fresh;
    EXPECT_EQ(Store(fresh), Golden("system_fresh.bin"));
    CSystem v6;
    ExpectAllTaken(v6, Golden("system_v6.bin"));
    EXPECT_STREQ(v6.m_strName, "Echo");
    EXPECT_EQ(v6.m_nSystem, 3);
    EXPECT_EQ(v6.m_nType, 2);
    // Index 135 is the last of the 136 parameter bytes. The product 945 does not fit a byte and is
    // cut to 177.
    EXPECT_EQ(v6.m_Parameters[135], static_cast<BYTE>(135 * 7));
    ASSERT_EQ(v6.m_Values.GetSize(), 2);
    EXPECT_EQ(v6.m_Values[1], -2.0);
    EXPECT_EQ(Store(v6), Golden("system_v6.bin"));

    CSystem v5;
    ExpectAllTaken(v5, Golden("system_v5.bin"));
    EXPECT_EQ(v5.m_nVersion, 5);
    EXPECT_EQ(Store(v5), Golden("system_v6.bin"));
    CSystem v4;
    ExpectAllTaken(v4, Golden("system_v4.bin"));
    EXPECT_EQ(v4.m_Values.GetSize(), 2);
    EXPECT_EQ(v4.m_Parameters[1], 0);
    CSystem v3;
    ExpectAllTaken(v3, Golden("system_v3.bin"));
    ASSERT_EQ(v3.m_Values.GetSize(), 1);
    EXPECT_EQ(v3.m_Values[0], 7.0);
    CSystem v2;
    ExpectAllTaken(v2, Golden("system_v2.bin"));
    EXPECT_EQ(v2.m_nType, 2);
    CSystem v1;
    ExpectAllTaken(v1, Golden("system_v1.bin"));
    EXPECT_EQ(v1.m_nType, 0);
    EXPECT_EQ(v1.m_nSystem, 3);
    // In order: version, the name "Echo" with its length byte, system number, type, 136 parameter
    // bytes and the two-byte count of an empty value list, 155 bytes together.
    EXPECT_EQ(Store(v1).size(), 4u + 5u + 4u + 4u + 136u + 2u);
}

TEST(System, ArchiveRules)
{
    // Name prefixes of 1, 1 and 3 bytes; a UTF-16 marked name reads.
    for (auto [length, prefix] : {std::pair{0, 1}, std::pair{254, 1}, std::pair{255, 3}}) {
        CSystem s;
        s.m_strName = CString(std::string(static_cast<size_t>(length), 'a').c_str());
        // FreshStoredSize already includes the one length byte of an empty name, hence the - 1. A
        // length of 255 no longer fits the single byte, whose value 0xFF announces a two-byte
        // length after it.
        EXPECT_EQ(Store(s).size(), CSystem::FreshStoredSize - 1 + static_cast<size_t>(prefix + length)) << length;
    }
    // Version 1, the mark 0xFF 0xFE 0xFF, a length of 2 counted in characters and not bytes, two
    // UTF-16 characters, and a last four-byte number. The second character, 0x00E9, becomes the
    // single byte 0xE9.
    Bytes utf16 = {1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 2, 'E', 0, 0xE9, 0, 3, 0, 0, 0};
    CSystem u;
    ASSERT_EQ(Load(u, utf16), 0);
    EXPECT_STREQ(u.m_strName, "E\xE9");
    // Value lists of 0xFFFE and 0xFFFF elements: 2 and 6 count bytes.
    for (auto [count, bytes] : {std::pair{0xFFFE, 2}, std::pair{0xFFFF, 6}}) {
        CSystem s;
        s.m_Values.SetSize(count);
        Bytes b = Store(s);
        // The - 2 takes off the count of the empty list. From 0xFFFF on, the two bytes hold 0xFFFF
        // as a mark and four more hold the real count; each value takes 8 bytes.
        EXPECT_EQ(b.size(), CSystem::FreshStoredSize - 2 + static_cast<size_t>(bytes) + 8u * count);
        CSystem back;
        ASSERT_EQ(Load(back, b), 0);
        EXPECT_EQ(back.m_Values.GetSize(), count);
    }
}

TEST(System, DamagedInputRefused)
{
    Bytes b = Golden("system_v6.bin");
    for (LONG v : {0, 7}) {
        // The version is stored low byte first, so changing b[0] alone gives 0 or 7, one below and
        // one above the range 1 to 6.
        b[0] = static_cast<BYTE>(v);
        CSystem s;
        CString name;
        EXPECT_EQ(Load(s, b, "/data/x.rdk", &name), CArchiveException::badSchema);
        EXPECT_STREQ(name, "File x.rdk: (System info)");
    }
    for (int v = 1; v <= 6; ++v)
        ExpectEveryCutRefused<CSystem>(Golden("system_v" + std::to_string(v) + ".bin"));
    // Value-list counts of 0x7FFFFFFF and 0xFFFFFFFF in 100 bytes.
    for (DWORD count : {0x7FFFFFFFu, 0xFFFFFFFEu}) {
        // Version 4, an empty name and two numbers, then the 0xFFFF mark. The loop appends the
        // count low byte first, so 0x7FFFFFFF becomes FF FF FF 7F. It must fail as an end of file,
        // since 100 bytes cannot hold that many values.
        Bytes h = {4, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF};
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<BYTE>(count >> (8 * i)));
        h.resize(100);
        CSystem s;
        EXPECT_EQ(Load(s, h), CArchiveException::endOfFile);
    }
    // A name longer than anything the file holds.
    Bytes n = {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The seven 0xFF bytes fill the one-, two- and four-byte forms of the length in turn, so the
    // name claims far more than the padded 100 bytes.
    n.resize(100);
    CSystem s;
    EXPECT_EQ(Load(s, n), CArchiveException::endOfFile);
}

// A thousand additions make the array grow repeatedly. Each time a system changes its address its
// transducers must be pointed at the new one, or m_pSystem would lead into released storage.
TEST(System, GrowthKeepsOwnerLinks)
{
    CArray<CSystem, CSystem&> systems;
    for (int i = 0; i < 1000; ++i) {
        CSystem s;
        s.m_nSystem = i;
        CTransducer t;
        t.m_nTransducer = 1;
        s.AddTransducer(t);
        t.m_nTransducer = 2;
        s.AddTransducer(t);
        systems.Add(s);
    }
    for (INT_PTR i = 0; i < systems.GetSize(); ++i)
        for (INT_PTR k = 0; k < systems[i].m_Transducers.GetSize(); ++k)
            ASSERT_EQ(systems[i].m_Transducers[k].m_pSystem, &systems[i]) << i;
    // Removal shifts the later systems down by one place, which changes their addresses without
    // any growth.
    systems.RemoveAt(0);
    EXPECT_EQ(systems[0].m_Transducers[1].m_pSystem, &systems[0]);
    static_assert(std::is_nothrow_move_constructible_v<CSystem>);
    CSystem copy(systems[3]);
    EXPECT_EQ(copy.m_Transducers[0].m_pSystem, &copy);
    // After the removal index 3 holds the system that was numbered 4.
    EXPECT_EQ(copy.m_nSystem, 4);
}

// The schema number must go up together with the stored version. The caller owns the created
// object and deletes it through the base pointer.
TEST(System, CreatedByName)
{
    CObject* p = CRuntimeClass::CreateObject("CSystem");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRuntimeClass()->m_wSchema, 6u);
    delete p;
}

} // namespace
