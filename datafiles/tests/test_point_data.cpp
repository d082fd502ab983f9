/*
 * Checks how point and transducer records turn coordinates into whole hundredths, derive their
 * valid flag, and load and store themselves. Golden byte files of versions 1 and 2 are loaded and
 * compared field by field. A version 2 record must store back to the same bytes, while a version 1
 * record is stored in the current layout and so does not reproduce its source. Unknown versions,
 * cut records and a time value of another layout must end in an error.
 */
#include "datafiles/PointData.h"
#include "datafiles/TransducerData.h"
#include "datafiles/tests/record_fixture.h"

namespace {

using namespace rdktest;

// Day 59000 plus 3600.5 seconds, 5097603600.5 in all; the half second is exact in a double.
constexpr double kGoldenSeconds = 59000.0 * 86400.0 + 3600.5;

TEST(PointData, PositionsTruncateTowardZero)
{
    CPointData p;
    // The first argument selects what is written: 1 sets the raw position and leaves the corrected
    // one at 0, 3 sets both. 1.239 becomes 123.9 and then 123; -1.239 becomes -123, where rounding
    // down would give -124.
    p.SetPositions(1, 1.239, -1.239, 0.0);
    EXPECT_EQ(p.m_RawPosition[0], 123);
    EXPECT_EQ(p.m_RawPosition[1], -123);
    EXPECT_EQ(p.m_CorrectedPosition[0], 0);
    p.SetPositions(3, 2.0, 3.0, 1e12); // beyond 32 bits: the nearest end
    EXPECT_EQ(p.m_CorrectedPosition[0], 200);
    EXPECT_EQ(p.m_RawPosition[2], 2147483647);
    CTransducerData t;
    t.SetPosition(1.239, -1.239, -0.001);
    EXPECT_EQ(t.m_Position[0], 123);
    EXPECT_EQ(t.m_Position[1], -123);
    EXPECT_EQ(t.m_Position[2], 0);
}

TEST(PointData, UpdateValidFlag)
{
    CPointData p;
    // Only bit 0x00040000 is recomputed. 0x000F0000 goes in and loses it, while 0x00000001 below
    // gains it; the other bits stay as they were.
    p.m_nFlags = 0x00070000 | 0x00080000;
    p.UpdateValidFlag();
    EXPECT_EQ(p.m_nFlags, 0x000B0000u);
    p.m_nFlags = 0x00000001;
    p.UpdateValidFlag();
    EXPECT_EQ(p.m_nFlags, 0x00040001u);
}

TEST(PointData, GoldenVersion2)
{
    CPointData p;
    ExpectAllTaken(p, Golden("pointdata_v2.bin"));
    EXPECT_DOUBLE_EQ(p.m_dTime, kGoldenSeconds);
    EXPECT_EQ(p.m_nSystem, 3);
    EXPECT_EQ(p.m_nTransducer, 7);
    EXPECT_EQ(p.m_nAuxValue, 0xBEEF);
    EXPECT_EQ(p.m_RawPosition[2], 100000);
    EXPECT_EQ(p.m_CorrectedPosition[2], 7);
    EXPECT_EQ(p.m_nVerticalOffset, -42);
    EXPECT_EQ(p.m_nFlags, 0x00070000u); // not recomputed on load
    EXPECT_EQ(Store(p), Golden("pointdata_v2.bin"));
}

TEST(PointData, GoldenVersion1)
{
    CPointData p;
    ExpectAllTaken(p, Golden("pointdata_v1.bin"));
    EXPECT_DOUBLE_EQ(p.m_dTime, kGoldenSeconds);
    EXPECT_EQ(p.m_nSystem, 3);
    EXPECT_EQ(p.m_nTransducer, 44); // 10300 % 10000 = 300, low byte
    EXPECT_EQ(p.m_nAuxValue, 0xBEEF);
    EXPECT_EQ(p.m_RawPosition[0], 123);
    EXPECT_EQ(p.m_RawPosition[1], -123);
    EXPECT_EQ(p.m_RawPosition[2], 100000);
    EXPECT_EQ(p.m_CorrectedPosition[0], 250);
    EXPECT_EQ(p.m_CorrectedPosition[2], 0);
    EXPECT_EQ(p.m_nVerticalOffset, -42); // only the third double
    EXPECT_EQ(p.m_nFlags, 0x00030000u);
    // Storing upgrades the record: the first byte is the current version, 2, whatever version was
    // loaded.
    Bytes again = Store(p);
    EXPECT_EQ(again.size(), CPointData::StoredSize);
    EXPECT_EQ(again[0], 2);
}

TEST(PointData, Version1TimeOfAnotherLayoutRaisesHvlError)
{
    CPointData p;
    Bytes b = Golden("pointdata_v1_badtime.bin");
    Bytes copy(b);
    // CMemFile works directly on this buffer, so copy has to outlive both the file and the
    // archive.
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    try {
        p.Serialize(ar);
        ADD_FAILURE() << "read";
    } catch (const Hvl::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(e.message().find("HvlTime"), std::string::npos) << e.message();
    }
}

TEST(TransducerData, GoldenVersions)
{
    CTransducerData t;
    ExpectAllTaken(t, Golden("transducerdata_v2.bin"));
    EXPECT_DOUBLE_EQ(t.m_dTime, kGoldenSeconds);
    EXPECT_EQ(t.m_nSystem, 3);
    EXPECT_EQ(t.m_nTransducer, 7);
    EXPECT_EQ(t.m_Position[1], -2);
    EXPECT_EQ(Store(t), Golden("transducerdata_v2.bin"));

    CTransducerData v1;
    ExpectAllTaken(v1, Golden("transducerdata_v1.bin"));
    EXPECT_EQ(v1.m_nSystem, 3);
    EXPECT_EQ(v1.m_nTransducer, 7); // 10007
    EXPECT_EQ(v1.m_Position[0], 123);
    EXPECT_EQ(v1.m_Position[1], -123);
    EXPECT_EQ(v1.m_Position[2], 1200);
    EXPECT_EQ(Store(v1).size(), CTransducerData::StoredSize);
}

TEST(PointData, VersionAndDamageRefused)
{
    ExpectVersionsRefused<CPointData>(Golden("pointdata_v2.bin"), 2, "(Point data)");
    ExpectVersionsRefused<CTransducerData>(Golden("transducerdata_v2.bin"), 2, "(Transducer data)");
    for (const char* name : {"pointdata_v1.bin", "pointdata_v2.bin"})
        ExpectEveryCutRefused<CPointData>(Golden(name));
    for (const char* name : {"transducerdata_v1.bin", "transducerdata_v2.bin"})
        ExpectEveryCutRefused<CTransducerData>(Golden(name));
}

TEST(PointData, CreatedByName)
{
    for (const char* name : {"CPointData", "CTransducerData"}) {
        // Creation by name needs the class to be registered at run time. The caller owns the
        // object, and the assertion stops the test before a null pointer is used.
        CObject* p = CRuntimeClass::CreateObject(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->GetRuntimeClass()->m_wSchema, 2u);
        delete p;
    }
}

} // namespace
