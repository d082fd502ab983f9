// Device code upgrades of system definitions and the ASCII logger system.
#include "definitions/DeviceCodes.h"

#include "definitions/SysDefList.h"

#include <gtest/gtest.h>

namespace {

// Builds a record with just the fields the upgrade depends on; the rest keeps what sSysDef's own
// construction gives it.
sSysDef Record(BYTE version, LONG type, LONG code)
{
    sSysDef s;
    s.byVersion = version;
    s.nSystemType = type;
    s.nDeviceCode = code;
    return s;
}

// Widening splits a short code at its last two digits and spreads the parts: 3205 becomes 32 *
// 10000 + 5 = 320005, and 9999 becomes 990099. Only version 0 records are touched. Code 1072 ends
// at 100072, although 100072 as input gives 312001.
TEST(DeviceCodes, UpgradeOfVersionZeroRecords)
{
    struct row {
        BYTE version;
        LONG type, code;
        bool changed;
        LONG newType, newCode;
    };
    const row rows[] = {
        {0, 7, 1055, true, 30, 300001},    // looked up, type set
        {0, 7, 100055, true, 30, 300001},
        {0, 7, 1072, true, 7, 100072},     // not in the table: widened, not looked up again
        {0, 7, 100072, true, 7, 312001},   // keeps its type
        {0, 7, 100083, true, 31, 310006},
        {0, 7, 1097, true, 31, 310022},
        {0, 7, 3205, true, 7, 320005},
        {0, 7, 40000, false, 7, 40000},
        {0, 7, -1, false, 7, -1},
        {0, 7, 99, false, 7, 99},          // 99 / 100 = 0: no widening
        {0, 7, 9999, true, 7, 990099},
        {2, 7, 1055, false, 7, 1055},      // current records stay
        {1, 7, 3205, false, 7, 3205},
    };
    for (const row& r : rows) {
        // A fresh record per row, because the upgrade changes it in place.
        sSysDef s = Record(r.version, r.type, r.code);
        EXPECT_EQ(UpgradeDeviceCode(&s), r.changed) << r.code;
        EXPECT_EQ(s.nDeviceCode, r.newCode) << r.code;
        EXPECT_EQ(s.nSystemType, r.newType) << r.code;
    }
    EXPECT_FALSE(UpgradeDeviceCode(nullptr));
}

// Code 50204 stays as it is, next to the retired 50203.
TEST(DeviceCodes, RetiredCodesReplaced)
{
    CSysDefList list;
    for (LONG code : {50203, 50204, 200188, 30181})
        list.AddTail(new sSysDef(Record(2, 1, code)));
    EXPECT_TRUE(ReplaceRetiredDeviceCodes(list));
    std::vector<LONG> codes;
    // The loop has no step of its own; GetNextRecord moves pos forward.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        codes.push_back(list.GetNextRecord(pos)->nDeviceCode);
    EXPECT_EQ(codes, (std::vector<LONG>{50185, 50204, 200057, 30169}));
    // A second run finds nothing, so no replacement is itself a retired code.
    EXPECT_FALSE(ReplaceRetiredDeviceCodes(list));
    list.DeleteAll();
}

TEST(DeviceCodes, AsciiLoggerAddedOnce)
{
    CSysDefList list;
    // An id the function would not assign here, so an unchanged -7 later proves that newId was not
    // written.
    int newId = -7;
    AddAsciiLoggerSystem(list, newId);
    EXPECT_EQ(newId, 1);
    ASSERT_EQ(list.GetCount(), 1);
    const sSysDef* logger = list.FindById(1);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->nSize, 776u);
    EXPECT_EQ(logger->byVersion, 2);
    EXPECT_EQ(logger->nSystemType, 15);
    EXPECT_EQ(logger->nDeviceCode, 150133);
    EXPECT_FLOAT_EQ(logger->fOutputInterval, 1.0f);
    EXPECT_EQ(logger->GetName(), "ASCII Logger");
    EXPECT_EQ(logger->nExtra[3], 1);
    newId = -7;
    AddAsciiLoggerSystem(list, newId);
    // With a logger already present, both the list and newId are left alone.
    EXPECT_EQ(newId, -7);
    EXPECT_EQ(list.GetCount(), 1);

    CSysDefList other;
    sSysDef a = Record(2, 1, 1);
    a.nId = 12;
    sSysDef b = Record(2, 1, 2);
    b.nId = -40;
    other.AddTail(new sSysDef(a));
    other.AddTail(new sSysDef(b));
    AddAsciiLoggerSystem(other, newId);
    // The new id is one above the highest in the list, 12 + 1; the negative id does not matter.
    EXPECT_EQ(newId, 13);
    list.DeleteAll();
    other.DeleteAll();
}

} // namespace
