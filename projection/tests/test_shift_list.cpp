// Datum-shift definitions: the built-in table, the prime meridians, record
// lines and the answers of the list without a store of shift models.
#include "projection/ShiftList.h"

#include "projection/DatumEllipsoid.h"
#include "projection/DatumShift.h"
#include "infrastructure/HeightModels.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ShiftList, BuiltInEntriesOnDemand)
{
    ASSERT_EQ(GetShiftListSource(), 1);
    CShiftList list;
    EXPECT_FALSE(list.SourceExists());
    EXPECT_FALSE(list.Load());
    CShiftInfo* grid = list.FindById(158);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->m_nMethod, 15);
    EXPECT_EQ(grid->m_nType, 2);
    EXPECT_EQ(grid->m_nProjectionType, 14);
    EXPECT_EQ(grid->m_nEllipsoid2, 0);
    EXPECT_STREQ(grid->m_strGridFile, "RDNAPTRANS");
    EXPECT_EQ(grid->m_dAccuracy, 0.01);
    EXPECT_EQ(list.FindById(158), grid); // the same entry, none added
    EXPECT_EQ(list.GetCount(), 1);

    const struct {
        int id, method, parameters, e1, e2;
        const char* name;
    } rows[] = {
        {0, 0, 7, 0, 0, "Helmert 7-Parameter Transformation"},
        {1, 1, 7, 7, 23, "WGS84 to ED50 via ED87 (Interpolation)"},
        {54, 7, 7, 30, 24, "ETRS89 to Irish Grid (OSi/OSNI)"},
        {61, 11, 3, 0, 0, "Abridged Molodensky Transformation"},
        {100, 10, 10, 0, 0, "Molodensky 10-Parameter Transformation"},
        {159, 19, 7, 2, 24, "ETRS89 to Pseudo-RD (2018)"},
        {201, 1, 7, 7, 23, "WGS84 to ED50 via ED87 (OGP S&P 10)"},
    };
    for (const auto& row : rows) {
        const CShiftInfo* info = list.FindById(row.id);
        ASSERT_NE(info, nullptr) << row.id;
        EXPECT_EQ(info->m_nMethod, row.method);
        EXPECT_EQ(info->m_nParameterCount, row.parameters);
        EXPECT_EQ(info->m_nEllipsoid1, row.e1);
        EXPECT_EQ(info->m_nEllipsoid2, row.e2);
        EXPECT_STREQ(info->m_strName, row.name);
        EXPECT_TRUE(IsBuiltInShift(row.id));
    }
    // Ids outside the table come from the store of shift models, empty here.
    EXPECT_EQ(list.FindById(2), nullptr);
    EXPECT_EQ(list.FindById(9281), nullptr);
    EXPECT_FALSE(IsBuiltInShift(2));
}

TEST(ShiftList, PrimeMeridians)
{
    CShiftList list;
    const CShiftInfo* greenwich = list.FindById(8901);
    ASSERT_NE(greenwich, nullptr);
    EXPECT_EQ(greenwich->m_nMethod, 8900);
    EXPECT_EQ(greenwich->m_nParameterCount, 1);
    EXPECT_EQ(greenwich->m_dAccuracy, 0.0);
    EXPECT_STREQ(greenwich->m_strName, "Greenwich");
    const CShiftInfo* paris = list.FindById(8903);
    ASSERT_NE(paris, nullptr);
    EXPECT_NEAR(paris->m_dAccuracy, 2.5969213 * 0.9, 1e-9); // 2.5969213 grads, EPSG:8903
    EXPECT_NE(list.FindById(8913)->m_dAccuracy, 0.0);
    // Codes the meridian catalogue lacks: longitude 0.
    for (int id = 8915; id <= 8919; ++id) {
        const CShiftInfo* info = list.FindById(id);
        ASSERT_NE(info, nullptr) << id;
        EXPECT_EQ(info->m_dAccuracy, 0.0) << id;
        EXPECT_EQ(info->m_nMethod, 8900);
    }
    EXPECT_EQ(list.FindById(8921), nullptr);
    EXPECT_EQ(list.FindById(8900), nullptr);
    EXPECT_TRUE(IsPrimeMeridianCode(8920));
    EXPECT_FALSE(IsPrimeMeridianCode(8921));
    EXPECT_EQ(CShiftInfo::FromPrimeMeridian(61).m_nId, -1);
}

TEST(ShiftList, CodeGettersFoundAndNot)
{
    CShiftList list;
    int id = 0, method = 0, type = 0, count = 0;
    EXPECT_EQ(list.GetShiftCodes(61, id, method, type, count), 1);
    EXPECT_EQ(id, 61);
    EXPECT_EQ(method, 11);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list.GetShiftCodes(12345, id, method, type, count), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(method, -1);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(list.GetIdAndMethod(12345, id, method), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(list.GetIdAndMethod(8903, id, method), 1);
    EXPECT_EQ(method, 8900);

    uint16_t id16 = 0, method16 = 0, type16 = 0, count16 = 0;
    int16_t smethod = 0;
    EXPECT_EQ(list.GetIdAndMethod16(12345, id16, method16), 0);
    EXPECT_EQ(id16, 0xFFFF);
    EXPECT_EQ(method16, 0xFFFF);
    EXPECT_EQ(list.GetShiftCodes16(12345, id16, smethod, type16, count16), 0);
    EXPECT_EQ(id16, 0xFFFF);
    EXPECT_EQ(smethod, -1);
    EXPECT_EQ(type16, 0xFFFF);
    EXPECT_EQ(count16, 7);
    EXPECT_EQ(list.GetShiftCodes16(159, id16, smethod, type16, count16), 1);
    EXPECT_EQ(id16, 159);
    EXPECT_EQ(smethod, 19);
}

TEST(ShiftList, FileSourceAnswersOnlyFromTheFile)
{
    SetShiftListSource(0);
    CShiftList list;
    EXPECT_FALSE(list.SourceExists()); // no data folders without the geoid library
    EXPECT_FALSE(list.Load());
    EXPECT_EQ(list.FindById(158), nullptr);
    SetShiftListSource(7);
    EXPECT_FALSE(list.SourceExists());
    EXPECT_FALSE(list.Load());
    SetShiftListSource(1);
}

TEST(ShiftInfo, RecordLines)
{
    const struct {
        const char* legend;
        const char* line;
        int version;
        int id, type, method, count, e1, e2, projection;
        const char* grid;
        const char* name;
        double accuracy;
    } rows[] = {
        {"version 0", "5,A,7,23,grid.gsb,My shift,1.5", 0, 5, 1, -1, 7, 7, 23, 0, "grid.gsb", "My shift", 1.5},
        {"version 1", "12,F,12,7,23,BETA2007.gsb,Germany,0.1", 1, 12, 2, 12, 0, 7, 23, 0, "BETA2007.gsb", "Germany",
         0.1},
        {"projection grid", "157,F,15,7,6,BD72LB72,Belgium,0.01", 1, 157, 2, 15, 0, 7, 0, 6, "BD72LB72", "Belgium",
         0.01},
        {"other letter", "3,x,0,1,2,,,", 1, 3, 0, 0, 7, 1, 2, 0, "", "", 0.0},
        {"missing fields", "44,A", 1, 44, 1, 0, 7, 0, 0, 0, "", "", 0.0},
        {"untrimmed", " 9 , A ,0,1,2, g , n ,2", 1, 9, 0, 0, 7, 1, 2, 0, " g ", " n ", 2.0},
        {"empty line", "", 1, 0, 0, 0, 7, 0, 0, 0, "", "", 0.0},
    };
    for (const auto& row : rows) {
        CShiftInfo info;
        EXPECT_EQ(info.ParseLine(row.line, row.version), 1);
        EXPECT_EQ(info.m_nId, row.id) << row.legend;
        EXPECT_EQ(info.m_nType, row.type) << row.legend;
        EXPECT_EQ(info.m_nMethod, row.method) << row.legend;
        EXPECT_EQ(info.m_nParameterCount, row.count) << row.legend;
        EXPECT_EQ(info.m_nEllipsoid1, row.e1) << row.legend;
        EXPECT_EQ(info.m_nEllipsoid2, row.e2) << row.legend;
        EXPECT_EQ(info.m_nProjectionType, row.projection) << row.legend;
        EXPECT_STREQ(info.m_strGridFile, row.grid) << row.legend;
        EXPECT_STREQ(info.m_strName, row.name) << row.legend;
        EXPECT_EQ(info.m_dAccuracy, row.accuracy) << row.legend;
    }
    CShiftInfo meridian;
    meridian.ParseLine("8903,A,8900,0,0,,Paris,2.2014", 1);
    EXPECT_NEAR(meridian.m_dAccuracy, 2.0 + 20.0 / 60 + 14.0 / 3600, 1e-12); // 2.3372... degrees
    EXPECT_EQ(meridian.m_nParameterCount, 1);

    CShiftInfo a;
    a.ParseLine("5,A,0,7,23,,x,1", 1);
    EXPECT_TRUE(a.Matches(23, 7, 5));
    EXPECT_TRUE(a.Matches(7, 23, 5));
    EXPECT_FALSE(a.Matches(7, 24, 5));
    EXPECT_FALSE(a.Matches(7, 23, 6));
    CShiftInfo copy(a);
    copy = copy;
    EXPECT_EQ(copy.m_nEllipsoid2, 23);
    copy.Reset();
    EXPECT_EQ(copy.m_nId, -1);
    EXPECT_EQ(copy.m_nType, -1);
    EXPECT_TRUE(copy.m_strName.IsEmpty());
}

TEST(ShiftList, AttachedPrimeMeridian)
{
    CDatumEllipsoid clarke("Clarke 1880 (IGN)", 6378249.2, 0.0, 293.4660212936269, 1.0, 1.0); // EPSG:7011
    sDatumRecord record{};
    const short id = 8903, kind = 8900;
    std::memcpy(reinterpret_cast<char*>(&record) + 44, &id, sizeof id);
    std::memcpy(reinterpret_cast<char*>(&record) + 46, &kind, sizeof kind);
    EXPECT_EQ(AttachPrimeMeridian(record, clarke), 1);
    ASSERT_NE(clarke.GetPrimeMeridian(), nullptr);
    EXPECT_EQ(clarke.GetPrimeMeridian()->m_nCode, 8900);
    EXPECT_NEAR(clarke.GetPrimeMeridian()->m_dLongitude, 2.5969213 * 0.9 * 0.017453292519943295, 1e-12);
    // An id without a meridian entry changes nothing.
    EXPECT_EQ(AttachPrimeMeridianById(61, clarke), 0);
    EXPECT_EQ(AttachPrimeMeridianById(12345, clarke), 0);
    EXPECT_EQ(clarke.GetPrimeMeridian()->m_nCode, 8900);
    EXPECT_EQ(AttachPrimeMeridian("Somewhere", 10.0, clarke), 1);
    EXPECT_STREQ(clarke.GetPrimeMeridian()->m_strName, "Somewhere");
}

} // namespace
