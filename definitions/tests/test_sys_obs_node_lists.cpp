// Look-ups and comparisons of the system, observation and node lists.
#include "definitions/HdrList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObjDefList.h"
#include "definitions/ObsDefList.h"
#include "definitions/SysDefList.h"
#include "definitions/tests/owned_list.h"
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only id, type and the three keys are set here. The other fields keep the defaults of sSysDef,
// and CopyByMask below counts on these being 0 for the port and the device code.
sSysDef Sys(LONG id, LONG type, LONG key1 = 0, LONG key2 = 0, LONG key3 = 0)
{
    sSysDef s;
    s.nId = id;
    s.nSystemType = type;
    s.nKey1 = key1;
    s.nKey2 = key2;
    s.nKey3 = key3;
    return s;
}

using SysList = OwnedList<CSysDefList, sSysDef>;

TEST(SysDefList, LookupsByIdTypeAndKey)
{
    // Id 3 is missing while 0 to 2 and 4 to 7 are taken, so the first free id is a gap and not the
    // highest id plus one. Systems 1 and 2 share key 5, and systems 4 and 5 share key 2. Only the
    // type can tell them apart.
    SysList list{Sys(0, 5), Sys(1, 12, 5), Sys(2, 16, 5), Sys(4, 41, 2), Sys(5, 46, 2), Sys(6, 12, 9),
                 Sys(7, 11)};
    EXPECT_EQ(list.GetSystemType(0), 0); // even though a record has id 0
    EXPECT_EQ(list.GetSystemType(2), 16);
    // An id that is not in the list gives type 0, so 0 means "no such system". FindIdOfType below
    // reports a miss as -1 instead.
    EXPECT_EQ(list.GetSystemType(3), 0);
    EXPECT_EQ(list.FindFirstOfType(12)->nId, 1);
    EXPECT_EQ(list.FindFirstOfType(0), nullptr);
    EXPECT_TRUE(list.HasSystemOfType(5));
    EXPECT_FALSE(list.HasSystemOfType(99));
    EXPECT_TRUE(list.HasSatelliteNavigationSystem());
    // System 1 also has 5 as its first key and stands earlier in the list, but it is of type 12.
    // The look-up has to check type 16 as well as the key to reach system 2.
    EXPECT_EQ(list.FindOffsetSystemOf(5)->nId, 2);
    // Systems 4 and 5 both point at system 2 through their first key. Type 41 is picked here and
    // type 46 in the next look-up.
    EXPECT_EQ(list.FindComputedAttitudeOf(2)->nId, 4);
    EXPECT_EQ(list.FindComputedHeightOf(2)->nId, 5);
    EXPECT_EQ(list.FindOffsetSystemOf(0), nullptr);
    EXPECT_EQ(list.FindIdOfType(46), 5);
    EXPECT_EQ(list.FindIdOfType(99), -1);
    EXPECT_EQ(list.GetFirstFreeId(), 3);

    // Of the two systems whose first key is 5, only the type 12 one moves to 9. System 6 has 9
    // from the start and must come out unchanged.
    list.RetargetPositionSystems(5, 9);
    EXPECT_EQ(list.FindById(1)->nKey1, 9);
    EXPECT_EQ(list.FindById(2)->nKey1, 5); // an offset system keeps it
    EXPECT_EQ(list.FindById(6)->nKey1, 9);

    SysList empty{};
    // Free ids are counted from 1, so an empty list offers 1 and not 0.
    EXPECT_EQ(empty.GetFirstFreeId(), 1);
}

TEST(SysDefList, FindIdByNameIsExact)
{
    // The two names differ only in the case of one letter, and "Gyro" comes first. A comparison
    // that ignored case would return 3 for "gyro" instead of 4. "Gyr" makes sure that a prefix is
    // not taken for a match.
    sSysDef a = Sys(3, 1);
    a.SetName("Gyro");
    sSysDef b = Sys(4, 1);
    b.SetName("gyro");
    SysList list{a, b};
    EXPECT_EQ(list.FindIdByName("gyro"), 4);
    EXPECT_EQ(list.FindIdByName("Gyro"), 3);
    EXPECT_EQ(list.FindIdByName("Gyr"), -1);
    EXPECT_EQ(list.FindIdByName(nullptr), -1);
}

// Builds a header record from 32-bit words, with nSize in bytes: three words give 12. The data is
// allocated with new[], and the caller has to release it with delete[].
sHdrEntry Entry(int type, std::vector<LONG> words)
{
    sHdrEntry e;
    e.nRecId = type;
    e.nSize = static_cast<int32_t>(words.size() * 4);
    // The extra byte is not counted in nSize. It keeps the allocation from being empty when there
    // are no words.
    e.pData = new BYTE[words.size() * 4 + 1];
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!words.empty())
        std::memcpy(e.pData, words.data(), words.size() * 4);
    return e;
}

TEST(SysDefList, SystemOfAHeaderRecord)
{
    // Systems 32 to 35 have the same keys 7 and 8 and differ only in type, so the type of the
    // header record has to select the system type. Systems 30 and 31 have three keys that overlap
    // in the value 3, which tells apart look-ups that start at the wrong key.
    SysList list{Sys(30, 12, 1, 2, 3), Sys(31, 12, 3, 4, 5), Sys(32, 2, 7, 8), Sys(33, 35, 7, 8),
                 Sys(34, 3, 7, 8), Sys(35, 1, 7, 8), Sys(36, 45)};
    std::vector<LONG> obs(12, 0);
    obs[11] = 55; // data offset 44
    struct row {
        int type;
        std::vector<LONG> words;
        LONG system;
    };
    // Records 65, 69, 70, 78 and 174 hold the system id itself, in word 11, 0, 2, 3 and 1. Most of
    // the others hold keys: 73 and 205 start them at word 0 and 258 at word 2, so {0, 0, 3, 4, 5}
    // is read as 3, 4, 5 and gives system 31. Of the two-key records, 128 starts at word 0, and
    // 260, 219, 226 and 234 start at word 1. An id read from a record of type 262 must also belong
    // to a system of type 45.
    const std::vector<row> rows = {
        {65, obs, 55},
        {69, {17, 0, 0, 0}, 17}, // whether or not system 17 exists
        {70, {1, 2, 18}, 18},
        {78, {1, 2, 3, 19}, 19},
        {174, {1, 20}, 20},
        {73, {1, 2, 3}, 30},
        {205, {3, 4, 5}, 31},
        {73, {1, 2, 4}, -1},
        {258, {0, 0, 3, 4, 5}, 31},
        {128, {7, 8}, 32},
        {260, {0, 7, 8}, 32},
        {219, {0, 7, 8}, 33}, // type 1 or 35: the first in list order
        {226, {0, 7, 8}, 34},
        {234, {0, 7, 8}, 35},
        {262, {0, 36}, 36},
        {262, {0, 30}, -1}, // system 30 is not of type 45
        {64, {1}, -1},
        {267, {1}, -1},
        {66, {1}, -1},   // no rule
        {69, {}, -1},    // a record too short for its word
    };
    for (const row& r : rows) {
        sHdrEntry e = Entry(r.type, r.words);
        // EXPECT lets the loop go on after a mismatch, so the delete[] below is reached. A failing
        // ASSERT would return first and leak the data.
        EXPECT_EQ(list.GetSystemIdOfHeaderEntry(&e), r.system) << r.type;
        delete[] e.pData;
    }
    EXPECT_EQ(list.GetSystemIdOfHeaderEntry(nullptr), -1);
}

using Lookup = LONG (CSysDefList::*)(const LONG*) const;

TEST(SysDefList, KeyLookupsCompareTheRightWordsWithTheRightKeys)
{
    // Two systems of each keyed type, the first with keys that match the
    // data only at the wrong offset, so a look-up reading the wrong words or
    // the wrong type finds the decoy or nothing.
    SysList list{Sys(1, 12, 7, 8, 9), Sys(2, 12, 8, 9, 10), Sys(3, 2, 7, 8), Sys(4, 2, 8, 9),
                 Sys(5, 3, 8, 9),     Sys(6, 35, 8, 9),     Sys(7, 1, 8, 9), Sys(8, 5, 7, 8, 9)};
    // Words 0-2 are 7, 8, 9, words 1-2 are 8, 9 and words 2-4 are 9, 10, 11. No type 12 system has
    // the last three as keys, which is why the later-keys look-up gives -1 in the table.
    const LONG data[5] = {7, 8, 9, 10, 11};
    struct Case {
        const char* name;
        Lookup lookup;
        LONG expected;
    };
    // Systems 5, 6 and 7 all have the keys 8 and 9, so the type decides. The combined look-up
    // takes type 35 or 1 and stops at system 6, the first in list order, while the singlebeam
    // look-up has to pass over 6 to reach 7.
    const Case cases[] = {
        {"position, words 0-2", &CSysDefList::FindPositionSystemByKeys, 1},
        {"position, words 2-4", &CSysDefList::FindPositionSystemByLaterKeys, -1},
        {"usbl, words 0-1", &CSysDefList::FindUsblSystemByKeys, 3},
        {"usbl, words 1-2", &CSysDefList::FindUsblSystemByLaterKeys, 4},
        {"attitude, words 1-2", &CSysDefList::FindAttitudeSensorByKeys, 5},
        {"singlebeam or magnetometer", &CSysDefList::FindSinglebeamOrMagnetometerByKeys, 6},
        {"singlebeam only", &CSysDefList::FindSinglebeamByKeys, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ((list.*c.lookup)(data), c.expected) << c.name;

    // The matching case for the later-keys look-up: words 2-4 are now 8, 9, 10, the keys of system
    // 2. The leading zeros must not take part in the comparison.
    const LONG later[5] = {0, 0, 8, 9, 10};
    EXPECT_EQ(list.FindPositionSystemByLaterKeys(later), 2);
}

TEST(SysDefList, IdLookupsMatchTypeAndWord)
{
    SysList list{Sys(10, 15), Sys(11, 20), Sys(12, 21), Sys(13, 25), Sys(14, 26), Sys(15, 27),
                 Sys(16, 32), Sys(17, 33), Sys(18, 34), Sys(19, 29), Sys(20, 45), Sys(21, 7)};
    struct Case {
        const char* name;
        Lookup lookup;
        int word;
        LONG id;
    };
    // The two multibeam look-ups want the same type and differ only in the word that holds the id.
    // The look-up for AIS or ARPA accepts two types, 32 and 33, so it appears twice.
    const Case cases[] = {
        {"output", &CSysDefList::FindOutputSystemById, 0, 10},
        {"multibeam, word 1", &CSysDefList::FindMultibeamById, 1, 11},
        {"multibeam, word 0", &CSysDefList::FindMultibeamByFirstWord, 0, 11},
        {"gun controller", &CSysDefList::FindGunControllerById, 0, 12},
        {"old sidescan", &CSysDefList::FindOldSidescanById, 0, 13},
        {"multi-transducer", &CSysDefList::FindMultiTransducerById, 1, 14},
        {"sidescan", &CSysDefList::FindSidescanById, 0, 15},
        {"ais", &CSysDefList::FindAisOrArpaSystemById, 0, 16},
        {"arpa", &CSysDefList::FindAisOrArpaSystemById, 0, 17},
        {"sound velocity", &CSysDefList::FindSoundVelocitySystemById, 0, 18},
        {"dredging", &CSysDefList::FindDredgingSystemById, 0, 19},
        {"current profiler", &CSysDefList::FindCurrentProfilerById, 1, 20},
        {"any type", &CSysDefList::FindAnySystemById, 1, 21},
    };
    for (const Case& c : cases) {
        // No system has the id -5, so a look-up that reads the word left at this filler finds
        // nothing.
        LONG data[2] = {-5, -5};
        data[c.word] = c.id;
        EXPECT_EQ((list.*c.lookup)(data), c.id) << c.name;
        // The same id in the other word, or an id of another type, is no match.
        LONG other[2] = {-5, -5};
        // With only two words, 1 - word is the index of the other one: 0 becomes 1 and 1 becomes
        // 0.
        other[1 - c.word] = c.id;
        EXPECT_EQ((list.*c.lookup)(other), -1) << c.name;
        // FindAnySystemById takes a system of whatever type, so id 21 is a proper match for it and
        // the wrong-type check cannot apply.
        if (c.lookup != &CSysDefList::FindAnySystemById) {
            data[c.word] = 21; // a system of type 7
            EXPECT_EQ((list.*c.lookup)(data), -1) << c.name;
        }
    }
}

TEST(SysDefList, DifferenceMask)
{
    const float nan = std::nanf("");
    struct row {
        const char* what;
        void (*change)(sSysDef&);
        LONG mask;
    };
    // Each row changes one field and names the group bits that must come back. The port belongs to
    // two groups, so changing it gives 0x004 | 0x008 = 0x00C, while the baud rate gives only
    // 0x008. A parity of -1 counts as unset and matches any value on the other side, but 0 against
    // 2 is a difference. The name is compared with its case.
    const row rows[] = {
        {"same", [](sSysDef&) {}, 0},
        {"parity, one unset", [](sSysDef& s) { s.nParity = -1; }, 0},
        {"parity 0 and 2", [](sSysDef& s) { s.nParity = 2; }, 0x008},
        {"port", [](sSysDef& s) { s.nPort = 4; }, 0x004 | 0x008},
        {"baud", [](sSysDef& s) { s.nBaudRate = 4800; }, 0x008},
        {"name case", [](sSysDef& s) { s.SetName("gnss"); }, 0x080},
        {"key 3", [](sSysDef& s) { s.nKey3 = 1; }, 0x001},
        {"device", [](sSysDef& s) { s.nDeviceCode = 1; }, 0x002},
        {"extra 1", [](sSysDef& s) { s.nExtra[1] = 1; }, 0x010},
        {"extra 0 ignored", [](sSysDef& s) { s.nExtra[0] = 1; }, 0},
        {"extra 3", [](sSysDef& s) { s.nExtra[3] = 1; }, 0x100},
        {"flags", [](sSysDef& s) { s.byFlags = 1; }, 0x200},
        {"interval", [](sSysDef& s) { s.fOutputInterval = 2.0f; }, 0x040},
        {"param 36 ignored", [](sSysDef& s) { s.nParam36 = 3; }, 0},
    };
    for (const row& r : rows) {
        // The starting values are chosen against the rows: baud rate 9600 against 4800, interval 1
        // against 2, "Gnss" against "gnss". A row that set a field to the value it has here would
        // report no difference.
        sSysDef a = Sys(1, 12);
        a.nParity = 0;
        a.nBaudRate = 9600;
        a.SetName("Gnss");
        a.fOutputInterval = 1.0f;
        sSysDef b = a;
        r.change(b);
        EXPECT_EQ(CSysDefList::GetDifferenceMask(a, b), r.mask) << r.what;
        // The mask must not depend on which record comes first. This matters most for the unset
        // parity, where only one side holds -1.
        EXPECT_EQ(CSysDefList::GetDifferenceMask(b, a), r.mask) << r.what;
    }
    sSysDef a = Sys(1, 12);
    a.fParam44 = nan;
    // The record is compared with itself, yet a bit comes back, because a NaN is unequal even to
    // itself. A mask of 0 therefore cannot be expected for records that hold one.
    EXPECT_EQ(CSysDefList::GetDifferenceMask(a, a), 0x020); // a NaN always differs
}

TEST(SysDefList, CopyByMask)
{
    sSysDef source = Sys(9, 12, 1, 2, 3);
    std::memset(source.szName, 'n', sizeof source.szName); // 76 characters, no terminator
    source.nPort = 5;
    source.nBaudRate = 19200;
    source.nDeviceCode = 77;
    sSysDef destination = Sys(1, 1);
    CSysDefList::CopyByMask(destination, source, 0x080);
    // The last of the 76 places goes to the terminator, so 75 characters survive. Reading szName
    // as a C string is only valid because the copy is terminated.
    EXPECT_EQ(std::string(destination.szName), std::string(75, 'n'));
    // Bit 0x080 carries the name alone, so the id and the port of the destination stay as they
    // were.
    EXPECT_EQ(destination.nId, 1);
    EXPECT_EQ(destination.nPort, 0);
    // These two bits together bring over id, type, keys, port and baud rate. The device code has a
    // bit of its own, 0x002, and so stays 0 further down.
    CSysDefList::CopyByMask(destination, source, 0x001 | 0x008);
    EXPECT_EQ(destination.nId, 9);
    EXPECT_EQ(destination.nSystemType, 12);
    EXPECT_EQ(destination.nKey3, 3);
    EXPECT_EQ(destination.nPort, 5);
    EXPECT_EQ(destination.nBaudRate, 19200);
    EXPECT_EQ(destination.nDeviceCode, 0);
    // Only the copied groups are compared. The device codes still differ, 0 against 77, so the
    // full mask would not be 0.
    EXPECT_EQ(CSysDefList::GetDifferenceMask(destination, source) & (0x001 | 0x008), 0);
}

// ------------------------------------------------------------ observations

sObsDef ListObs(LONG id, LONG system, LONG type, LONG link = 0, LONG from = 0, LONG to = 0)
{
    sObsDef o;
    o.nId = id;
    o.nSysId = system;
    o.nType = type;
    o.nLink = link;
    o.nFromNode = from;
    o.nToNode = to;
    return o;
}

using ObsList = OwnedList<CObsDefList, sObsDef>;

TEST(ObsDefList, Calibration)
{
    struct row {
        double raw, c, s, q, corrected;
    };
    // The expected values follow S * (raw + C) + Q * raw * raw. C is added before scaling, but the
    // quadratic term uses the raw value without C: for raw -3, C 1, S 2, Q -0.5 this is 2 * -2 -
    // 0.5 * 9 = -8.5. With S = 0 the result is just raw + C, here 10.75.
    const row rows[] = {
        {10, 0.75, 2, 0, 21.5},
        {10, 0.75, 0, 3, 10.75}, // S = 0: Q is not used
        {10, 0, 1, 0.01, 11},
        {-3, 1, 2, -0.5, -8.5},
        {4, 0, -1, 0.1, -2.4},
    };
    // The inverse has two roots when Q is not 0. The wanted one is where the slope S + 2 * Q * raw
    // has the sign of S: in the last row -1 + 0.8 = -0.2, negative like S.
    for (const row& r : rows) {
        EXPECT_DOUBLE_EQ(CObsDefList::CorrectValue(r.raw, r.c, r.s, r.q), r.corrected) << r.raw;
        // The inverse gives back the raw value (all these lie on the rising
        // or falling branch the scale factor names).
        EXPECT_NEAR(CObsDefList::UncorrectValue(r.corrected, r.c, r.s, r.q), r.raw, 1e-9) << r.raw;
    }
    // 11 has the raw values 10 and -110: the branch of S gives 10.
    EXPECT_NEAR(CObsDefList::UncorrectValue(11, 0, 1, 0.01), 10, 1e-9);
    // A corrected value beyond the parabola's vertex has no raw value.
    EXPECT_TRUE(std::isnan(CObsDefList::UncorrectValue(-100, 0, 1, 0.01)));
    // A large quadratic term, where the root nearest the corrected value is
    // the wrong one: raw 1 with S = 0.1, Q = 3 gives 3.1; the other root is
    // -1.033...
    EXPECT_NEAR(CObsDefList::UncorrectValue(CObsDefList::CorrectValue(1, 0, 0.1, 3), 0, 0.1, 3), 1, 1e-9);

    // The two offsets are added to form C: 0.5 + 0.25 = 0.75, so raw 10 gives 2 * 10.75 = 21.5.
    // That is the first row of the table above, reached here through a stored observation.
    sObsDef o = ListObs(5, 1, 11);
    o.dC1 = 0.5;
    o.dC2 = 0.25;
    o.dScale = 2;
    o.dRatioA = 4;
    o.dRatioB = 2;
    ObsList list{o};
    EXPECT_DOUBLE_EQ(list.GetCorrectedValue(10, 5), 21.5);
    // An unknown observation id, or id 0, returns the value uncorrected and reports no error.
    EXPECT_DOUBLE_EQ(list.GetCorrectedValue(10, 6), 10);
    EXPECT_DOUBLE_EQ(list.GetCorrectedValue(10, 0), 10);
    EXPECT_DOUBLE_EQ(CObsDefList::UncorrectValue(21.5, &o), 10);
    EXPECT_DOUBLE_EQ(list.GetScaledValue(3, 5), 6);
    // A scale of 0 means no scaling. Multiplying by it would turn every value into 0.
    EXPECT_DOUBLE_EQ(CObsDefList::ScaleValue(3, 0.0), 3);
    // BA multiplies by B / A, so 8 * 2 / 4 = 4, and AB by A / B, so 8 * 4 / 2 = 16. Without an
    // observation the value passes through unchanged.
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyRatioBA(8, &o), 4);
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyRatioAB(8, &o), 16);
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyRatioAB(8, nullptr), 8);
}

TEST(ObsDefList, Lookups)
{
    ObsList list{ListObs(1, 4, 11, -5, 101, 201), ListObs(2, 4, 91, 5, 101, 202), ListObs(3, 7, 20, 0, 102, 0),
                 ListObs(4, 4, 97, 5, 103, 0),   ListObs(5, 4, 50, 0, 104, 0),   ListObs(6, 4, 11, 6, 101, 201)};
    // A type of 0 matches every type, and the position counts from 1. System 0 is no wildcard: it
    // finds nothing.
    EXPECT_EQ(list.FindNthOfSystem(4, 0, 2)->nId, 2);
    EXPECT_EQ(list.FindNthOfSystem(4, 11, 2)->nId, 6);
    EXPECT_EQ(list.FindNthOfSystem(7, 0, 3), nullptr);
    EXPECT_EQ(list.FindNthOfSystem(0, 0, 1), nullptr);
    EXPECT_EQ(list.FindNthOfType(11, 2)->nId, 6);
    // The sign of the link counts. Observation 1 has link -5 and comes first, but 5 finds
    // observation 2.
    EXPECT_EQ(list.FindByLinkNumber(5)->nId, 2);
    // Link 0 means unlinked, so the look-up refuses it although observations 3 and 5 hold that
    // value.
    EXPECT_EQ(list.FindByLinkNumber(0), nullptr);
    EXPECT_EQ(list.FindBySystemAndNodes(4, 0, 101, 202)->nId, 2);
    // A node of 0 matches any node: observation 1 is found although it runs from 101 to 201.
    EXPECT_EQ(list.FindBySystemAndNodes(4, 11, 0, 0)->nId, 1);
    EXPECT_EQ(list.FindByTypeAndNodes(0, 102, 0)->nId, 3);
    // A partner has the same link number with the opposite sign, 5 and -5 here. For link 0 the
    // negated value is again 0, which explains the next result.
    EXPECT_EQ(list.FindPartner(list.FindById(2))->nId, 1);
    EXPECT_EQ(list.FindPartner(list.FindById(3))->nId, 3); // link 0 finds itself
    // No depth or draft partner: the bearing with the negated link.
    EXPECT_EQ(list.FindSensorPartner(list.FindById(2))->nId, 1);
    EXPECT_EQ(list.FindSensorPartner(list.FindById(4))->nId, 1);
    // Observations 2 and 4 carry the negated link of observation 1, but this look-up does not work
    // from the bearing back to them.
    EXPECT_EQ(list.FindSensorPartner(list.FindById(1)), nullptr);
    EXPECT_EQ(list.FindNthSensorObservation(4, 1)->nId, 5);
    EXPECT_EQ(list.CountOfType(11), 2);
    // Counts return -1 for an argument they cannot use, which keeps it apart from a real count of
    // 0.
    EXPECT_EQ(list.CountOfType(-1), -1);
    EXPECT_EQ(list.CountOfSystem(4), 5);
    EXPECT_EQ(list.CountOfSystem(0), -1);
    EXPECT_EQ(list.CountFromNode(101, 201), 2);
    // With an end node of 0 every observation from node 101 counts: 1, 2 and 6. With 201
    // observation 2 drops out.
    EXPECT_EQ(list.CountFromNode(101, 0), 3);

    CArray<UINT, UINT> ids;
    // System 7 is in the array beforehand, so collecting must not add it again. System 4 has five
    // observations and is added once, after the entry that was there.
    ids.Add(7);
    list.CollectSystemIds(ids);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[1], 4u);
}

TEST(ObsDefList, LabelsIgnoreCase)
{
    sObsDef a = ListObs(1, 4, 11);
    std::strcpy(a.szLabel1, "Port");
    std::strcpy(a.szLabel2, "PORT");
    sObsDef b = ListObs(2, 4, 11);
    std::strcpy(b.szLabel1, "port");
    sObsDef c = ListObs(3, 5, 11);
    std::strcpy(c.szLabel1, "port");
    ObsList list{a, b, c};
    // Labels are counted, not observations: both labels of observation 1 match and one of
    // observation 2, which makes 3. Observation 3 has the label too but belongs to system 5.
    EXPECT_EQ(list.CountLabelUses(4, "port", 0, 0, 0), 3);
    EXPECT_EQ(list.CountLabelUses(4, "port", 2, 0, 0), 2);
    // An empty label or system 0 gives -1, not 0, so "not countable" stays distinct from "not
    // used".
    EXPECT_EQ(list.CountLabelUses(4, "", 0, 0, 0), -1);
    EXPECT_EQ(list.CountLabelUses(0, "port", 0, 0, 0), -1);
    list.ClearLabel(4, "pOrT");
    EXPECT_EQ(list.CountLabelUses(4, "port", 0, 0, 0), 0);
    // Clearing is limited to the given system. Observation 3 belongs to system 5 and keeps its
    // label.
    EXPECT_EQ(list.FindById(3)->szLabel1[0], 'p');
}

TEST(ObsDefList, BorrowedCollectionsLeaveRecordsAlone)
{
    ObsList list{ListObs(1, 4, 11, 0, 1, 2), ListObs(2, 4, 11, 0, 1, 3), ListObs(3, 4, 11, 0, 1, 2)};
    sNodeDef from, to;
    from.nId = 1;
    to.nId = 2;
    // This list only holds pointers to records that belong to the list above. Deleting records
    // through it would leave that list with dangling pointers.
    CObsDefList borrowed;
    list.CollectBetween(borrowed, &from, &to);
    // Observations 1 and 3 run from node 1 to node 2. Observation 2 leaves the same node but ends
    // at node 3.
    ASSERT_EQ(borrowed.GetCount(), 2);
    EXPECT_EQ(borrowed.GetHead(), list.FindById(1));
    list.CollectAtNode(borrowed, &to, FALSE, TRUE); // empties without freeing
    EXPECT_EQ(borrowed.GetCount(), 2);
    // A missing node clears the result as well, so a caller never sees the records of the previous
    // call.
    list.CollectBetween(borrowed, nullptr, &to);
    EXPECT_EQ(borrowed.GetCount(), 0);
    EXPECT_EQ(list.FindById(1)->nToNode, 2); // still ours and intact
}

// ------------------------------------------------------------------ nodes

sNodeDef NodeAt(LONG id, LONG number, LONG object, double x, double y, double z, LONG type = 2)
{
    sNodeDef n;
    n.nId = id;
    n.nNumber = number;
    n.nObjId = object;
    n.nType = type;
    n.dX = x;
    n.dY = y;
    n.dZ = z;
    return n;
}

// Adds the ids in list order, so one comparison checks both which nodes are in the list and how
// they are ordered.
struct NodeListView : OwnedList<CNodeDefList, sNodeDef> {
    using OwnedList::OwnedList;
    std::vector<LONG> Ids() const
    {
        std::vector<LONG> ids;
        // GetNextRecord moves pos on as it returns the record, so the loop has no step of its own
        // and must call it exactly once per round.
        for (POSITION pos = GetHeadPosition(); pos;)
            ids.push_back(GetNextRecord(pos)->nId);
        return ids;
    }
};

class NodeDefListTest : public ::testing::Test {
protected:
    // The unit is shared by all tests and sets the size of the tolerance used when nodes are
    // compared. Starting each test in metres keeps a change made in one test out of the next.
    void SetUp() override { SetUnit("Metre", 1.0, 0); }
};

TEST_F(NodeDefListTest, Lookups)
{
    sNodeDef sat = NodeAt(10005, 5, 0, 1, 1, 1, 5);
    sat.nSatNumber = 12;
    NodeListView list{NodeAt(10001, 7, 3, 0, 0, 0), NodeAt(10002, 8, 3, 1, 0, 0), sat};
    // Multiples of 10000 are dropped before comparing: 20007 and 7 both look for number 7. For
    // 10000 nothing but 0 remains, which is not a valid number.
    EXPECT_EQ(list.FindIdByNumber(20007), 10001);
    EXPECT_EQ(list.FindIdByNumber(7), 10001);
    EXPECT_EQ(list.FindIdByNumber(10000), -1);
    EXPECT_EQ(list.FindByNumber(0), nullptr);
    EXPECT_EQ(list.GetObjectIdOfNode(10002), 3);
    EXPECT_EQ(list.GetObjectIdOfNode(99), -1);
    EXPECT_EQ(list.CountNodesOfObject(3), 2);
    // The satellite node has object 0, but 0 stands for no object and is refused with -1 instead
    // of being counted.
    EXPECT_EQ(list.CountNodesOfObject(0), -1);
    EXPECT_TRUE(list.IsOriginNode(10001));
    EXPECT_FALSE(list.IsOriginNode(10002));
    EXPECT_EQ(list.FindOriginNodeOfObject(3)->nId, 10001);
    // An existing node that is no satellite gives -1, whereas node id 0 gives 0. Callers have to
    // tell these two answers apart.
    EXPECT_EQ(list.GetSatelliteNumber(10002), -1);
    EXPECT_EQ(list.GetSatelliteNumber(0), 0);
    EXPECT_EQ(list.GetSatelliteNumber(10005), 12);
    // The second argument has a say too: for the same satellite 12, the values 22 and 33 find the
    // node and 24 does not.
    EXPECT_EQ(list.FindSatelliteNodeId(12, 22), 10005);
    EXPECT_EQ(list.FindSatelliteNodeId(12, 33), 10005);
    EXPECT_EQ(list.FindSatelliteNodeId(12, 24), -1);
    EXPECT_EQ(list.FindSatelliteNodeId(13, 20), -1);
}

TEST_F(NodeDefListTest, CoincidentNodes)
{
    struct row {
        double dy, dz;
        int axis;
        bool coincident;
    };
    // The coordinate along the axis is ignored and both others must be within the tolerance. For
    // axis 0 the 7 in X does not matter, and 0.0004 in Y and Z passes. A difference of exactly
    // 0.001 is already too large. In the last two rows X counts, and 7 rules the node out.
    const row rows[] = {
        {0.0004, 0.0004, 0, true},
        {0.001, 0.0, 0, false},
        {0.0, 0.001, 0, false},
        {0.0004, 5.0, 2, false}, // along Z: X and Y decide, Y is within
        {0.0004, 5.0, 1, false},
    };
    for (const row& r : rows) {
        // Node 3 lies exactly on the X axis through node 1 but belongs to object 2. It must never
        // be found, and it must not raise the count above 1.
        NodeListView list{NodeAt(1, 1, 1, 0, 0, 0), NodeAt(2, 2, 1, 7, r.dy, r.dz), NodeAt(3, 3, 2, 7, 0, 0)};
        sNodeDef* found = list.FindCoincidentNode(1, r.axis);
        EXPECT_EQ(found != nullptr, r.coincident) << r.dy << " " << r.dz << " " << r.axis;
        EXPECT_EQ(list.CountCoincidentNodes(1, r.axis), r.coincident ? 1 : 0);
    }
    NodeListView list{NodeAt(1, 1, 1, 0, 0, 0), NodeAt(2, 2, 1, 0, 0, 3)};
    EXPECT_EQ(list.FindCoincidentNode(1, 2)->nId, 2); // X and Y equal
    EXPECT_EQ(list.FindCoincidentNode(9, 2), nullptr);
    EXPECT_EQ(list.CountCoincidentNodes(0, 2), 0);

    // The tolerance is 0.001 m in the survey unit: 0.00328 ft in feet, so
    // offsets 0.003 apart are coincident in feet but not in metres.
    NodeListView apart{NodeAt(1, 1, 1, 0, 0, 0), NodeAt(2, 2, 1, 9, 0.003, 0.0)};
    EXPECT_EQ(apart.FindCoincidentNode(1, 0), nullptr);
    // The same list gives another answer after the unit changes, so the tolerance is worked out at
    // each call and is not stored with the nodes.
    SetUnit("Foot", 0.3048, 0);
    EXPECT_NE(apart.FindCoincidentNode(1, 0), nullptr);
    // Tests outside this fixture have no SetUp that would bring the metre back.
    SetUnit("Metre", 1.0, 0);
}

TEST_F(NodeDefListTest, SortByAxis)
{
    struct row {
        int axis;
        BOOL ascending;
        std::vector<LONG> order;
    };
    // (X, Y): 1 = (5, 2), 2 = (5.0005, 1), 3 = (3, 9), 4 = (5, 2) again
    const row rows[] = {
        {0, TRUE, {3, 2, 1, 4}},  // 1 and 2 lie within the tolerance in X: Y decides
        {0, FALSE, {1, 4, 2, 3}}, // equal nodes are never swapped
        {1, TRUE, {2, 1, 4, 3}},
    };
    for (const row& r : rows) {
        // Sorting works in place and the order of equal nodes depends on where they started, so
        // each row needs a fresh list.
        NodeListView list{NodeAt(1, 1, 1, 5, 2, 0), NodeAt(2, 2, 1, 5.0005, 1, 0), NodeAt(3, 3, 1, 3, 9, 0),
                      NodeAt(4, 4, 1, 5, 2, 0)};
        EXPECT_TRUE(list.SortByAxis(r.axis, r.ascending));
        EXPECT_EQ(list.Ids(), r.order) << r.axis << " " << r.ascending;
    }
    NodeListView one{NodeAt(1, 1, 1, 5, 2, 0)};
    // FALSE means that there was nothing to sort, not that sorting failed.
    EXPECT_FALSE(one.SortByAxis(0, TRUE));
}

TEST_F(NodeDefListTest, Subsets)
{
    NodeListView source{NodeAt(1, 1, 1, 0, 0, 0, 2), NodeAt(2, 2, 2, 0, 0, 0, 5), NodeAt(3, 3, 1, 0, 0, 0, 5)};
    NodeListView copies{NodeAt(3, 3, 1, 0, 0, 0, 5)};
    EXPECT_TRUE(copies.AppendNodesOfType(5, source, TRUE));
    EXPECT_EQ(copies.Ids(), (std::vector<LONG>{3, 2})); // 3 was there already
    // FALSE as the last argument empties the list first. With no node of type 9 to add, the list
    // stays empty and the call returns FALSE.
    EXPECT_FALSE(copies.AppendNodesOfType(9, source, FALSE));
    EXPECT_EQ(copies.GetCount(), 0);
    EXPECT_TRUE(copies.AppendNodesOfObject(1, source, FALSE));
    EXPECT_EQ(copies.Ids(), (std::vector<LONG>{1, 3}));
    EXPECT_NE(copies.FindById(1), source.FindById(1)); // copies

    CNodeDefList borrowed;
    EXPECT_TRUE(borrowed.CollectNodePointersOfObject(2, source, FALSE));
    ASSERT_EQ(borrowed.GetCount(), 1);
    // Unlike the copies above, these are the records of source itself, so a change made through
    // either list shows in both.
    EXPECT_EQ(borrowed.FindById(2), source.FindById(2));
    // RemoveAll drops the pointers and leaves the nodes alone. Freeing them here would take them
    // away from source, which is used again below.
    borrowed.RemoveAll();

    CStringArray names;
    CDWordArray ids;
    source.FindById(3)->SetName("Antenna");
    // The two arrays run in parallel: index 1 is node 3 in both, the second node of object 1.
    source.GetNamesOfObject(1, names, ids);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[1], "Antenna");
    EXPECT_EQ(ids[1], 3u);
}

} // namespace

namespace {

// Makes a header record of size bytes that is zero except for the given words, each written as a
// pair of word index and value. The index is not checked, so 4 * index + 4 must not exceed size.
void AddWords(CHdrList& headers, int32_t type, int32_t size, std::initializer_list<std::pair<int, LONG>> words)
{
    std::vector<BYTE> data(static_cast<size_t>(size), 0);
    for (const auto& [n, value] : words)
        std::memcpy(data.data() + 4 * n, &value, sizeof value);
    headers.AddEntry(type, size, data.data());
}

TEST_F(NodeDefListTest, NodeLinks)
{
    NodeListView nodes{NodeAt(10001, 1, 1, 0, 0, 0), NodeAt(10002, 2, 1, 1, 0, 0), NodeAt(10003, 3, 2, 0, 0, 0),
                   NodeAt(10004, 4, 3, 0, 0, 0)};
    CHdrList headers;
    // Without any link record the answer is -1. Once there are link records, an object that none
    // of them concerns gives 0, as for object 7 below.
    EXPECT_EQ(nodes.FindLinkedNodeId(2, headers), -1);
    EXPECT_EQ(nodes.FindLinkedNode(2, headers), nullptr);
    AddWords(headers, 230, 112, {{0, 1}, {1, 2}});  // same object: nothing
    AddWords(headers, 230, 112, {{0, 9}, {1, 3}});  // no node 9
    AddWords(headers, 230, 112, {{0, 2}, {1, 3}});
    AddWords(headers, 230, 112, {{0, 4}, {1, 1}});
    // The argument is an object, not a node, and the result is that object's own end of a link to
    // another object. For object 2 it is node number 3 in the link {2, 3}, which has id 10003.
    EXPECT_EQ(nodes.FindLinkedNodeId(2, headers), 10003);
    EXPECT_EQ(nodes.FindLinkedNodeId(1, headers), 10002);
    EXPECT_EQ(nodes.FindLinkedNode(3, headers)->nId, 10004);
    EXPECT_EQ(nodes.FindLinkedNodeId(7, headers), 0);
    // The links {2, 3} and {4, 1} leave object 1. The link between its own nodes 1 and 2 does not
    // count, and {9, 3} counts for nobody because node 9 is missing.
    EXPECT_EQ(nodes.CountLinksOfObject(1, headers), 2);
    EXPECT_EQ(nodes.CountLinksOfObject(2, headers), 1);

    NodeListView linked{};
    // This call follows a single node, and links inside one object do count here: node 1 is tied
    // to 2 and to 4.
    EXPECT_TRUE(linked.CollectLinkedNodes(1, nodes, headers, FALSE)); // by number
    EXPECT_EQ(linked.Ids(), (std::vector<LONG>{10002, 10004}));
    // By id, appended: its only partner (10002) is there already.
    EXPECT_FALSE(linked.CollectLinkedNodes(10003, nodes, headers, TRUE));
    EXPECT_EQ(linked.Ids(), (std::vector<LONG>{10002, 10004}));
    // Nothing is linked to number 8, but the list is emptied all the same because the last
    // argument is FALSE.
    EXPECT_FALSE(linked.CollectLinkedNodes(8, nodes, headers, FALSE));
    EXPECT_EQ(linked.GetCount(), 0);
    // The list is not an owning one, so the records added above are released by hand.
    headers.DeleteAll();
}

TEST_F(NodeDefListTest, DredgingNodes)
{
    NodeListView nodes{NodeAt(1, 1, 1, 0, 0, 0), NodeAt(2, 2, 1, 0, 0, 0), NodeAt(3, 3, 1, 0, 0, 0),
                   NodeAt(4, 4, 1, 0, 0, 0)};
    CHdrList headers;
    NodeListView found{};
    EXPECT_EQ(nodes.CollectDredgingNodes(found, -1, headers), 0);
    // Word 0 is the system id, words 2 and 3 are node numbers, and word 11 decides whether the
    // nodes in word 3 of the type 217 records are added.
    AddWords(headers, 207, 48, {{0, 5}, {2, 1}, {3, 2}, {11, 0}});
    AddWords(headers, 207, 48, {{0, 6}, {2, 2}, {3, 9}, {11, 1}});
    AddWords(headers, 217, 200, {{3, 4}});
    AddWords(headers, 217, 200, {{3, 0}});
    EXPECT_EQ(nodes.CollectDredgingNodes(found, 5, headers), 2); // word 11 is 0: only words 2 and 3
    EXPECT_EQ(found.Ids(), (std::vector<LONG>{1, 2}));
    // System 6 has word 11 set. It gives node 2 from its own record and node 4 from the first type
    // 217 record; the second one holds 0 and adds nothing. Nodes of the previous call are gone
    // from the result.
    EXPECT_EQ(nodes.CollectDredgingNodes(found, 6, headers), 2); // node 9 does not exist
    EXPECT_EQ(found.Ids(), (std::vector<LONG>{2, 4}));
    // With -1 the count is 2, not the 3 different nodes of both systems together, so the records
    // are not all merged.
    EXPECT_EQ(nodes.CollectDredgingNodes(found, -1, headers), 2);
    EXPECT_EQ(nodes.CollectDredgingNodes(found, 7, headers), 0);
    headers.DeleteAll();
}

} // namespace

#include "definitions/DbFile.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

TEST(SysDefList, ReadFromFileUpgradesDeviceCodes)
{
    // The directory can be set from outside. The process id in the file name keeps test runs that
    // overlap from using the same file.
    const char* tmp = std::getenv("HVL_TEST_TMP");
    const std::string path =
        std::string(tmp ? tmp : "/tmp") + "/sysdeflist_upgrade_" + std::to_string(getpid()) + ".db";
    // One block of type 43 with three records: an old code, a retired code
    // of a current record, and a current record that stays.
    sSysDef old = Sys(1, 7);
    old.nDeviceCode = 1055;
    old.nSize = sSysDef::kSize;
    sSysDef retired = Sys(2, 5);
    retired.nDeviceCode = 50203;
    retired.nSize = sSysDef::kSize;
    retired.byVersion = 2;
    sSysDef current = Sys(3, 7);
    current.nDeviceCode = 1055;
    current.nSize = sSysDef::kSize;
    current.byVersion = 2;
    {
        std::ofstream out(path, std::ios::binary);
        // The block header is three 32-bit words, the last being the length of the data in bytes.
        // It agrees with what follows only as long as sizeof(sSysDef) equals kSize, because the
        // records are written as raw memory.
        const int32_t header[3] = {1, 43, static_cast<int32_t>(3 * sSysDef::kSize)};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (const sSysDef* r : {&old, &retired, &current})
            out.write(reinterpret_cast<const char*>(r), sizeof *r);
    }
    CSysDefList list;
    {
        // The stream above has gone out of scope by now, so its buffer is written out before the
        // file is read. This file in turn closes before it is removed.
        CDbFile file(path.c_str(), CFile::modeRead);
        EXPECT_EQ(list.ReadFromFile(file), 1);
    }
    ASSERT_EQ(list.GetCount(), 3);
    // Systems 1 and 3 have the same code 1055, but only system 1 lacks version 2. It gets the new
    // code and also changes from type 7 to type 30.
    EXPECT_EQ(list.FindById(1)->nDeviceCode, 300001);
    EXPECT_EQ(list.FindById(1)->nSystemType, 30);
    // A retired code is replaced whatever the version of the record, here from 50203 to 50185.
    EXPECT_EQ(list.FindById(2)->nDeviceCode, 50185);
    EXPECT_EQ(list.FindById(3)->nDeviceCode, 1055);
    list.DeleteAll();
    std::remove(path.c_str());
}

} // namespace

namespace {

struct ObjList : CObjDefList {
    ObjList(std::initializer_list<std::pair<LONG, LONG>> objects) // id, reference node id
    {
        for (const auto& [id, ref] : objects) {
            sObjDef* o = new sObjDef();
            o->nId = id;
            o->nRefNodeId = ref;
            AddTail(o);
        }
    }
    // The constructor allocates every object, so the list has to free them when it goes.
    ~ObjList() override { DeleteAll(); }
};

TEST_F(NodeDefListTest, ReferenceNode)
{
    NodeListView nodes{NodeAt(1, 1, 5, 0, 0, 0), NodeAt(2, 2, 5, 1, 0, 0), NodeAt(3, 3, 6, 1, 0, 0),
                   NodeAt(4, 4, 0, 1, 0, 0)};
    ObjList objects{{5, 2}, {6, 1}};
    // Object 5 names node 2 as its reference, but node 1 lies at the origin and that comes first.
    // Node 2 does not, so the entry of its object decides.
    EXPECT_EQ(nodes.GetReferenceNode(1, &objects)->nId, 1); // at the origin: itself
    EXPECT_EQ(nodes.GetReferenceNode(2, &objects)->nId, 2);
    EXPECT_EQ(nodes.GetReferenceNode(3, &objects)->nId, 1);
    EXPECT_EQ(nodes.GetReferenceNode(4, &objects), nullptr); // no object
    EXPECT_EQ(nodes.GetReferenceNode(9, &objects), nullptr);
    EXPECT_EQ(nodes.GetReferenceNode(3, nullptr), nullptr);
    ObjList none{};
    // Node 1 is at the origin, yet nothing is returned because its object is not in the list. The
    // object has to be found before the origin rule applies.
    EXPECT_EQ(nodes.GetReferenceNode(1, &none), nullptr);
}

TEST_F(NodeDefListTest, SortByObjects)
{
    NodeListView nodes{NodeAt(1, 1, 7, 3, 0, 0), NodeAt(2, 2, 8, 2, 0, 0), NodeAt(3, 3, 7, 1, 0, 0),
                   NodeAt(4, 4, 0, 0, 0, 0, 5), NodeAt(5, 5, 0, 0, 0, 0, 3), NodeAt(6, 6, 0, 0, 0, 0, 2),
                   NodeAt(7, 7, 0, 0, 0, 0, 0)};
    // The order of this list counts, not the object ids: the nodes of object 8 come before those
    // of object 7.
    ObjList objects{{8, 0}, {7, 0}};
    EXPECT_TRUE(nodes.SortByObjects(&objects, 0, TRUE));
    // Object 8, object 7 sorted by X, then types 2, 5 and 0; the type-3
    // node of no listed object is dropped.
    EXPECT_EQ(nodes.Ids(), (std::vector<LONG>{2, 3, 1, 6, 4, 7}));
    ObjList one{{7, 0}};
    // A single object gives FALSE and leaves the list alone. The 6 nodes are the 7 from the start
    // without the one dropped by the first call.
    EXPECT_FALSE(nodes.SortByObjects(&one, 0, TRUE));
    EXPECT_EQ(nodes.GetCount(), 6);
}

} // namespace
