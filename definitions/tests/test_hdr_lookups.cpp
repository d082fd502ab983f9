/*
 * Exercises the lookups, the summaries and the in-place updates of CHdrList on records built from
 * raw bytes. Rec makes a zeroed block with int32 fields at given offsets, Add appends it to a
 * list, and results are read back with Get at raw offsets, so the tests pin down the binary layout
 * as much as the logic. System builds the system definition whose type, id and keys the system
 * getters match against the records. Entries are numbered from 1 within their type, and the order
 * of adding matters wherever the first or the last match wins. Each test gets its own empty list
 * from the fixture.
 */
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"
#include "definitions/ObjDefList.h"
#include "definitions/records/DefRecords.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Block = std::vector<BYTE>;

// The type of v decides how many bytes are written: 1.5f fills four, 2.5 fills eight. Nothing
// checks the range, so at plus that size must lie inside the block.
template <class T> void Put(Block& b, int at, T v) { std::memcpy(b.data() + at, &v, sizeof v); }
template <class T> T Get(const void* data, int at)
{
    // Copying through memcpy keeps reads valid at offsets that are not aligned for T. The caller
    // has to name T, as it cannot be deduced from the arguments.
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(data) + at, sizeof v);
    return v;
}

// A record of the type's size with int32 fields set.
Block Rec(int size, std::initializer_list<std::pair<int, int32_t>> fields)
{
    // The vector zeroes its bytes, so a field that is not listed reads as 0, not as unset.
    Block b(static_cast<size_t>(size));
    for (auto [at, v] : fields)
        Put(b, at, v);
    return b;
}

sHdrEntry* Add(CHdrList& list, int32_t type, const Block& b, int32_t firstEvent = -1)
{
    // firstEvent is stored with the entry and comes back as the link of the system getters, such
    // as 512 in the GNSS test.
    list.AddEntry(type, static_cast<int32_t>(b.size()), b.data(), firstEvent);
    // Numbers start at 1 within a type, so the count after adding is the number of the new entry.
    return list.GetEntry(type, list.CountEntries(type));
}

// The terminator is not copied. A text ends only because the bytes after it are zero, so one that
// fills its field runs straight into the next field.
void PutText(Block& b, int at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }

// A 776-byte system definition of the type, id and keys.
Block System(int32_t type, int32_t id, int32_t k1, int32_t k2, int32_t k3)
{
    return Rec(776, {{28, type}, {64, id}, {68, k1}, {72, k2}, {76, k3}});
}

class HdrLookups : public ::testing::Test {
protected:
    // The units are set by free functions and not held by the list, so they would outlive a test.
    // Putting them back here keeps the tests independent of their order.
    void TearDown() override
    {
        SetUnit(UNIT_METERS);
        SetAngUnit(ANGUNIT_DEGREES);
    }
    CHdrList list;
};

} // namespace

TEST_F(HdrLookups, ObjectsByIdOrTheFirst)
{
    Add(list, 166, Rec(28080, {{40, 3}}));
    Add(list, 166, Rec(28080, {{40, 5}}));
    Add(list, 167, Rec(28072, {{40, 201}}));
    Add(list, 229, Rec(88, {{0, 601}}));
    // An id of -1 asks for the first record of the type, here the one with 3 at offset 40. Any
    // other id has to match, so 7 gives null below.
    EXPECT_EQ(Get<int32_t>(list.GetObjectRecord(-1)->pData, 40), 3);
    EXPECT_EQ(Get<int32_t>(list.GetObjectRecord(5)->pData, 40), 5);
    EXPECT_EQ(list.GetObjectRecord(7), nullptr);
    EXPECT_EQ(list.GetStreamer(201), list.GetStreamer(-1));
    // Without a record of the type even -1 gives null.
    EXPECT_EQ(list.GetGunArray(-1), nullptr);
    EXPECT_NE(list.GetPipeBundle(601), nullptr);
}

TEST_F(HdrLookups, NodeAndGnssIdsAreComparedModulo10000)
{
    Add(list, 201, Rec(56, {{4, 4}, {28, 3}}));
    sHdrEntry* node = Add(list, 201, Rec(56, {{4, 5}, {28, 3}}));
    // 20005 modulo 10000 is 5, which picks the second node and passes over the one with id 4.
    EXPECT_EQ(list.GetVariableNode(20005), node);
    EXPECT_EQ(list.GetVariableNode(5), node);
    EXPECT_EQ(list.GetVariableNode(6), nullptr);
    // An entry too short for the key never matches (it came through the
    // settings buffer with the size the core gave it).
    CHdrList shortList;
    shortList.AddEntry(201, 6, Rec(6, {}).data());
    // The key at offset 4 needs bytes 4 to 7, but the block ends after 6. The two bytes that exist
    // are zero, so id 0 is the one a partial read could take for a match.
    EXPECT_EQ(shortList.GetVariableNode(0), nullptr);

    Add(list, 205, Rec(664, {{4, 7}, {8, 2}}));
    Add(list, 258, Rec(712, {{12, 7}, {16, 3}}));
    // 30007 is reduced to 7 and -1 accepts any second key. With a second key of 3 the record,
    // which holds 2, is refused below.
    EXPECT_NE(list.GetGnssPosition205(30007, -1), nullptr);
    EXPECT_EQ(list.GetGnssPosition205(7, 3), nullptr);
    EXPECT_NE(list.GetGnssPosition258ById(10007, 3), nullptr);
    EXPECT_EQ(list.GetGnssPosition258ById(7, 2), nullptr);
}

TEST_F(HdrLookups, FindVariableNodeByObjectAndExactOffsets)
{
    Block b = Rec(56, {{4, 9}, {28, 3}});
    Put(b, 32, 1.5f);
    Put(b, 36, -2.0f);
    Add(list, 201, b);
    // Offsets are compared for equality with no tolerance. 1.5 and -2 are exact in a float, and
    // the third offset is the zero left by Rec, so even 1e-7 misses below.
    EXPECT_NE(list.FindVariableNode(3, 1.5f, -2.0f, 0.0f), nullptr);
    EXPECT_EQ(list.FindVariableNode(3, 1.5f, -2.0f, 1e-7f), nullptr);
    EXPECT_EQ(list.FindVariableNode(4, 1.5f, -2.0f, 0.0f), nullptr);
}

TEST_F(HdrLookups, GnssPositionOfASystemAndItsEventType)
{
    // The keys 1, 2 and 3 are looked for at offsets 8, 12 and 16 of a type 258 record, and at 0, 4
    // and 8 of a type 205 record.
    const Block gnss = System(12, 44, 1, 2, 3);
    EXPECT_EQ(list.GetGnssPositionRecord(System(11, 44, 1, 2, 3).data(), nullptr, nullptr, nullptr), 0);

    struct Row {
        int32_t flag;
        int32_t eventType;
    };
    // Only the flag at offset 0 differs between the rows, and it alone selects the event type: 0
    // gives 165, -1 gives 98 and 1 gives 259.
    for (Row row : {Row{0, 165}, Row{-1, 98}, Row{1, 259}}) {
        CHdrList l;
        Add(l, 258, Rec(712, {{0, row.flag}, {8, 1}, {12, 2}, {16, 3}}), 512);
        void* record = nullptr;
        int32_t link = 0, type = 0;
        EXPECT_EQ(l.GetGnssPositionRecord(gnss.data(), &record, &link, &type), 258);
        EXPECT_EQ(type, row.eventType) << row.flag;
        EXPECT_EQ(link, 512);
        EXPECT_EQ(Get<int32_t>(record, 4), 44); // the system id is written into the record
    }
    // The old form, when it comes first.
    Add(list, 205, Rec(664, {{0, 1}, {4, 2}, {8, 3}}));
    Add(list, 258, Rec(712, {{0, 1}, {8, 1}, {12, 2}, {16, 3}}));
    int32_t type = 0;
    // Both records match the keys, so the order in the list decides. GetGnssPosition258 below
    // skips the 205 record and takes its event type, 259, from the flag of 1.
    EXPECT_EQ(list.GetGnssPositionRecord(gnss.data(), nullptr, nullptr, &type), 205);
    EXPECT_EQ(type, 165);
    EXPECT_NE(list.GetGnssPosition258(gnss.data(), nullptr, &type), nullptr);
    EXPECT_EQ(type, 259);
    // Its GNSS system and that system's datum.
    Add(list, 71, Rec(84, {{0, 1}, {16, 4}}));
    // The system's first key, 1, finds the type 71 record with 1 at offset 0, and the datum id 4
    // is read from offset 16 of that record.
    EXPECT_EQ(list.GetGnssSystemId(gnss.data()), 1);
    EXPECT_EQ(list.GetGnssDatumId(gnss.data()), 4);
    EXPECT_EQ(list.GetGnssDatumIndex(gnss.data()), 3);
    EXPECT_EQ(list.GetGnssDatumId(System(12, 44, 9, 9, 9).data()), -1);
    // A failed lookup gives index 0 although the id is -1, so a caller that must notice a missing
    // datum has to ask for the id.
    EXPECT_EQ(list.GetGnssDatumIndex(System(12, 44, 9, 9, 9).data()), 0);
}

TEST_F(HdrLookups, RecordingSystemsAndTheirEventTypes)
{
    Add(list, 226, Rec(312, {{0, 1}, {4, 3}, {8, 4}}));
    Add(list, 219, Rec(352, {{0, 0}, {4, 3}, {8, 5}}));
    Add(list, 220, Rec(360, {{0, -1}, {4, 20}}));
    Add(list, 221, Rec(336, {{0, 0}, {4, 21}}));
    Add(list, 173, Rec(40, {{0, 22}}));
    struct Row {
        const char* legend;
        // The five getters share one signature, so one loop can run them all through a member
        // pointer.
        void* (CHdrList::*get)(const void*, int32_t*, int32_t*) const;
        Block system;
        int32_t eventType;
    };
    // Attitude and singlebeam systems are matched by their first two keys at offsets 4 and 8 of
    // the record. The other three are matched by the system id, as in 20 for the multibeam.
    const Row rows[] = {
        {"attitude", &CHdrList::GetPrhRecord, System(3, 0, 3, 4, 0), 227},
        {"singlebeam", &CHdrList::GetSinglebeamRecord, System(35, 0, 3, 5, 0), 85},
        {"multibeam, flag -1", &CHdrList::GetMultibeamRecord, System(20, 20, 0, 0, 0), 223},
        {"multitransducer, flag 0", &CHdrList::GetMultitransducerRecord, System(26, 21, 0, 0, 0), 172},
        {"side scan", &CHdrList::GetSideScanRecord, System(27, 22, 0, 0, 0), 175},
    };
    for (const Row& r : rows) {
        int32_t type = 0;
        EXPECT_NE((list.*r.get)(r.system.data(), nullptr, &type), nullptr) << r.legend;
        EXPECT_EQ(type, r.eventType) << r.legend;
        // The same system with type 99 must be refused, though its id and keys still match. The
        // event type has to drop to 0, since it still holds the value of the call before.
        Block other = r.system;
        Put<int32_t>(other, 28, 99);
        EXPECT_EQ((list.*r.get)(other.data(), nullptr, &type), nullptr) << r.legend;
        EXPECT_EQ(type, 0) << r.legend;
    }
}

TEST_F(HdrLookups, UsblRecordsOfASystem)
{
    const Block usbl = System(2, 0, 3, 7, 0);
    int32_t type = 0;
    EXPECT_EQ(list.GetUsblSystemRecords(usbl.data(), nullptr, nullptr, nullptr, &type), 0);
    Add(list, 202, Rec(52, {{0, 3}, {4, 7}}));
    EXPECT_EQ(list.GetUsblSystemRecords(usbl.data(), nullptr, nullptr, nullptr, &type), 0); // 195 missing
    Add(list, 195, Rec(72, {{0, 3}, {4, 7}}), 88);
    void *a = nullptr, *b = nullptr;
    int32_t link = 0;
    // No type 128 record is in the list yet: the result 128 stands for the pair of 202 and 195
    // records with keys 3 and 7. The link 88 is that of the 195 entry.
    EXPECT_EQ(list.GetUsblSystemRecords(usbl.data(), &a, &b, &link, &type), 128);
    EXPECT_EQ(link, 88);
    EXPECT_EQ(type, 86);
    Add(list, 128, Rec(36, {{0, 3}, {4, 7}}));
    Add(list, 260, Rec(72, {{0, 1}, {4, 3}, {8, 7}}));
    // A type 260 record with the same keys, held at offsets 4 and 8, is preferred even though the
    // pair and a 128 record come before it.
    EXPECT_EQ(list.GetUsblSystemRecords(usbl.data(), &a, &b, &link, &type), 260);
    EXPECT_EQ(type, 261);
    EXPECT_EQ(list.GetUsblRecord(usbl.data(), nullptr, nullptr, &type), 128); // the first of the two forms
    EXPECT_EQ(type, 86);
}

TEST_F(HdrLookups, DredgingRecords)
{
    for (int32_t v : {3, 7, 7})
        Add(list, 207, Rec(552, {{0, v * 10}, {44, v}}));
    // The highest value at offset 44 wins and a tie keeps the earlier entry, so of 3, 7, 7 it is
    // entry 2. The id 70, also held twice, gives entry 2 as well.
    EXPECT_EQ(list.GetLatestDredging207(), list.GetEntry(207, 2));
    EXPECT_EQ(list.GetDredging207(-1), list.GetEntry(207, 1));
    EXPECT_EQ(list.GetDredging207(70), list.GetEntry(207, 2));
    Add(list, 217, Rec(200, {{4, 2}, {8, 1}}));
    // The first argument is compared with offset 8 and the second with offset 4, so the record
    // holding 2 and then 1 is found by (1, 2) and not by (2, 1).
    EXPECT_NE(list.GetDredging217(1, 2), nullptr);
    EXPECT_EQ(list.GetDredging217(2, 1), nullptr);
    for (int32_t owner : {5, 6, 5})
        Add(list, 210, Rec(64, {{0, owner * 100}, {4, owner}}));
    CHdrSubList items(210, list, 64);
    // The sub-list was built from all three items, so the count of 2 shows that its content is
    // replaced by the items of owner 5, not added to.
    list.GetDredgingItems(5, items);
    ASSERT_EQ(items.GetCount(), 2);
    EXPECT_EQ(Get<int32_t>(items.GetBlock(2), 4), 5);
}

TEST_F(HdrLookups, NodeLinks)
{
    Add(list, 230, Rec(112, {{0, 1}, {4, 2}}));
    Add(list, 230, Rec(112, {{0, 3}, {4, 1}}));
    // The second argument picks the end to compare: 1 the node at offset 0, 2 the node at offset
    // 4. Node 2 stands only at offset 4, so it is found with 2 and not with 1. 10001 counts as
    // node 1.
    EXPECT_TRUE(list.HasNodeLink(10001, 1, nullptr));
    EXPECT_FALSE(list.HasNodeLink(2, 1, nullptr));
    EXPECT_TRUE(list.HasNodeLink(2, 2, nullptr));
    // The second argument is the result of the call before, which lets a caller walk the links of
    // a node: -1 gives 2, then 2 gives 3, then 3 gives -1 as the end. Node 1 is found at either
    // end of a link.
    EXPECT_EQ(list.GetLinkedNode(1, -1), 2);
    EXPECT_EQ(list.GetLinkedNode(1, 2), 3);
    EXPECT_EQ(list.GetLinkedNode(1, 3), -1);
    CHdrSubList none(230, CHdrList(), 112);
    EXPECT_FALSE(list.HasNodeLink(1, 3, &none)); // the sub-list is searched instead
}

TEST_F(HdrLookups, SingleValues)
{
    // Without a type 176 record the name is an empty text, not null, and the number is -1.
    EXPECT_EQ(std::string(list.GetLineName()), "");
    EXPECT_EQ(list.GetLineNumber(), -1);
    Block line = Rec(120, {{84, 12}});
    PutText(line, 0, "Line A");
    Add(list, 176, line);
    EXPECT_EQ(std::string(list.GetLineName()), "Line A");
    EXPECT_EQ(list.GetLineNumber(), 12);

    Block mb = Rec(360, {{4, 20}, {76, 1}});
    Put(mb, 80, 2.5f);
    Add(list, 220, mb);
    Add(list, 173, Rec(40, {{0, 27}, {8, 0}}));
    // The multibeam's flag at offset 76 is 1, so the float at offset 80 counts. System 27 has its
    // flag at 0 and system 99 does not exist, so both give back the caller's default.
    EXPECT_EQ(list.GetSystemOptionalValue(20, -1.0), 2.5);
    EXPECT_EQ(list.GetSystemOptionalValue(27, -1.0), -1.0);
    EXPECT_EQ(list.GetSystemOptionalValue(99, -3.0), -3.0);
}

TEST_F(HdrLookups, MetaDataVersion)
{
    EXPECT_EQ(list.GetMetaDataVersion(), 0.0);
    struct Row {
        const char* text;
        double version;
    };
    // Only the first two parts of the text count, so 9.2.1 becomes 9.2. A text without a dot gives
    // 0.0, the same as a list without the record.
    for (Row row : {Row{"9.2.1", 9.2}, Row{"9", 0.0}, Row{"10.25", 10.25}}) {
        CHdrList l;
        Block meta(1280);
        PutText(meta, 608, row.text);
        Add(l, 233, meta);
        EXPECT_DOUBLE_EQ(l.GetMetaDataVersion(), row.version) << row.text;
    }
    CHdrList bad;
    Block meta(1280);
    PutText(meta, 608, "a.b");
    Add(bad, 233, meta);
    // Text that is no number is not turned into 0.0: the exception reaches the caller, who has to
    // be ready for it.
    EXPECT_THROW(bad.GetMetaDataVersion(), std::invalid_argument);
    EXPECT_FALSE(bad.IsMetaDataFlagSet());
    bad.SetMetaDataFlag();
    EXPECT_TRUE(bad.IsMetaDataFlagSet());
}

TEST_F(HdrLookups, DriverSettingsAreCaseSensitive)
{
    // A setting holds the driver at offset 0, the name at 8 and the value at 68.
    auto setting = [&](int32_t driver, const char* name, const char* value) {
        Block b = Rec(152, {{0, driver}});
        PutText(b, 8, name);
        PutText(b, 68, value);
        Add(list, 256, b);
    };
    setting(4, "Port", "COM1");
    setting(5, "port", "other driver");
    setting(4, "Baud", "4800");
    setting(4, "Baud", "9600");
    EXPECT_EQ(std::string(list.GetDriverSetting(4, "Port")), "COM1");
    // A name that differs only in case is not found, and the answer is an empty text, not null.
    EXPECT_EQ(std::string(list.GetDriverSetting(4, "port")), "");
    std::map<std::string, std::string> all;
    list.GetDriverSettings(all, 4);
    // The settings of driver 5 are left out, and where a name comes twice the later value wins, so
    // Baud is 9600.
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"Baud", "9600"}, {"Port", "COM1"}}));
}

TEST_F(HdrLookups, Writers)
{
    Add(list, 128, Rec(36, {{0, 1}, {4, 2}, {8, 3}, {12, 4}}));
    Block r = Rec(36, {{0, 1}, {4, 2}, {8, 3}, {12, 9}});
    // The first three ints are the key and the return value tells whether a record was replaced.
    // Offset 12 goes from 4 to 9; once the third key is changed to 4, nothing matches and 0 comes
    // back.
    EXPECT_EQ(list.ReplaceUsbl128(r.data()), 1);
    EXPECT_EQ(Get<int32_t>(list.GetEntryData(128, 1), 12), 9);
    Put<int32_t>(r, 8, 4);
    EXPECT_EQ(list.ReplaceUsbl128(r.data()), 0);

    Add(list, 71, Rec(84, {{0, 5}}));
    Add(list, 205, Rec(664, {{0, 5}}));
    // The flag at offset 0 and the system id at offset 8 both hold 5, so a change made at the
    // wrong offset would show.
    Add(list, 258, Rec(712, {{0, 5}, {8, 5}}));
    list.ReplaceGnssSystemId(5, 6);
    EXPECT_EQ(Get<int32_t>(list.GetEntryData(71, 1), 0), 6);
    EXPECT_EQ(Get<int32_t>(list.GetEntryData(205, 1), 0), 6);
    EXPECT_EQ(Get<int32_t>(list.GetEntryData(258, 1), 0), 5); // the flag stays
    EXPECT_EQ(Get<int32_t>(list.GetEntryData(258, 1), 8), 6);
}

TEST_F(HdrLookups, UpdateSummary)
{
    Add(list, 166, Rec(28080, {{40, 3}}));
    Add(list, 267, Rec(76, {{40, 12}}));
    Add(list, 201, Rec(56, {{28, 10}}));
    Add(list, 201, Rec(56, {{28, 3}}));
    Add(list, 204, Rec(688, {}));
    Add(list, 13, Rec(72, {{0, 1}}));
    list.UpdateSummary();
    // The list held no type 24 record before; the update creates it.
    ASSERT_EQ(list.CountEntries(24), 1);
    const void* s = list.GetEntryData(24, 1);
    const int32_t want[7] = {1, 1, 2, 1, 1, 0, 0};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Get<int32_t>(s, 4 * k), want[k]) << k;

    struct Row {
        double factor;
        int32_t unit;
    };
    // The unit code at offset 20 is derived from the conversion factor: the factor for metres
    // gives 0, for feet 1, and 0.5, which is neither, gives 25. The list above has no unit record
    // and also gets 0.
    for (Row row : {Row{GetConvToMeters(UNIT_METERS), 0}, Row{GetConvToMeters(UNIT_FEET), 1}, Row{0.5, 25}}) {
        CHdrList l;
        Block unit(48);
        Put(unit, 40, row.factor);
        Add(l, 153, unit);
        l.UpdateSummary();
        EXPECT_EQ(Get<int32_t>(l.GetEntryData(24, 1), 20), row.unit) << row.factor;
    }
}

TEST_F(HdrLookups, UpdateObjectCounts)
{
    // The 99 is an old count that has to be overwritten. The result is 2, for the two streamers,
    // and not 101.
    Add(list, 166, Rec(28080, {{40, 3}, {44, 99}}));
    Add(list, 167, Rec(28072, {{44, 3}}));
    Add(list, 167, Rec(28072, {{44, 3}}));
    Add(list, 201, Rec(56, {{4, 8}, {28, 3}}));
    // This record names node 8, not an object. It reaches object 3 only through the node, whose
    // offset 28 holds 3.
    Add(list, 220, Rec(360, {{32, 8}}));
    Add(list, 258, Rec(712, {{20, 3}}));
    list.UpdateObjectCounts();
    const void* o = list.GetEntryData(166, 1);
    const int32_t want[8] = {2, 0, 0, 1, 0, 0, 1, 1};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Get<int32_t>(o, 44 + 4 * k), want[k]) << k;
}

TEST_F(HdrLookups, UpdateCorrectionsTakesTheFixedNodesDouble)
{
    Add(list, 140, Rec(40, {{0, 4}, {32, 9}, {36, 9}}));
    // This observation ties the others together: 4 at offset 44 is the correction's id, 31 at
    // offset 28 the fixed node, and 50 at offset 32 is what both type 141 records carry at offset
    // 4.
    Add(list, 65, Rec(104, {{0, 1}, {28, 31}, {32, 50}, {44, 4}}));
    Block node = Rec(688, {{0, 31}});
    Put(node, 672, 2.5);
    Add(list, 204, node);
    Add(list, 141, Rec(16, {{0, 0}, {4, 50}, {8, 1}, {12, 1}}));
    Add(list, 141, Rec(16, {{0, 1}, {4, 50}, {8, 7}, {12, 8}}));
    list.UpdateCorrections();
    const void* c = list.GetEntryData(140, 1);
    // The node's double is stored as a float, and 2.5 survives that exactly. The 7 and 8 below
    // come from the second type 141 record, the one with 1 at offset 0, and replace the old 9s.
    EXPECT_EQ(Get<float>(c, 16), 2.5f);
    EXPECT_EQ(Get<int32_t>(c, 32), 7);
    EXPECT_EQ(Get<int32_t>(c, 36), 8);
}

TEST_F(HdrLookups, BuildObjectDefinitions)
{
    Block streamer = Rec(28072, {{40, 201}});
    // The text fills offsets 4 to 39, right up to the id at offset 40. The object's name must
    // therefore stop at 35 characters and not run on into the id.
    PutText(streamer, 4, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"); // 36, no terminator
    Add(list, 167, streamer);
    Block bundle = Rec(88, {{0, 601}});
    PutText(bundle, 4, "Bundle");
    Add(list, 229, bundle);
    Block point = Rec(104, {{0, 601}, {4, 12}});
    Put(point, 12, 1.5f);
    Add(list, 197, point);
    Block chart(1192);
    Put<int32_t>(chart, 600, 5);
    Put<int32_t>(chart, 872, 1003);
    Add(list, 228, chart);

    CObjDefList objects;
    list.BuildObjectDefinitions(objects);
    ASSERT_EQ(objects.GetCount(), 2);
    const auto* first = static_cast<const sObjDef*>(objects.GetHead());
    const auto* second = static_cast<const sObjDef*>(objects.GetTail());
    EXPECT_EQ(first->nId, 201);
    EXPECT_EQ(first->GetName(), std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"));
    EXPECT_EQ(second->nId, 601);
    EXPECT_EQ(second->nSquatModel, -1); // the defaults
    // The chart datum record names no object; its values at offsets 600 and 872 are combined into
    // one code in the object.
    EXPECT_EQ(Get<int32_t>(first, 224), MakeHeightModelCode(5, 1003));
    // The reference point belongs to 601, so only the bundle takes its value and its type 12,
    // while the streamer stays at type 0.
    EXPECT_EQ(second->dRefPointValue, 1.5);
    EXPECT_EQ(second->nType, 12);
    EXPECT_EQ(first->nType, 0);
    objects.DeleteAll();
}

TEST_F(HdrLookups, SubListSearches)
{
    CHdrList l;
    Add(l, 230, Rec(112, {{0, 1}, {4, 2}, {8, 3}, {12, 4}}));
    Add(l, 230, Rec(112, {{0, 5}, {4, 6}, {8, 7}, {12, 8}}));
    CHdrSubList sub(230, l, 112);
    struct Row {
        const char* legend;
        const BYTE* found;
        int32_t first; // +0 of the block expected, 0 for none
    };
    // The blocks hold 1, 2, 3, 4 and 5, 6, 7, 8. The shifted search compares from offset 4 on, so
    // 2, 3, 4 finds the first block. 20007 is reduced to 7, whereas FindInSubListId does not
    // reduce 10001 and finds nothing.
    const Row rows[] = {
        {"+0", CHdrList::FindInSubList(sub, 5), 5},
        {"+0 +4", CHdrList::FindInSubList2(sub, 1, 2), 1},
        {"+0 +4 +8 modulo", CHdrList::FindInSubList3(sub, 5, 6, 20007), 5},
        {"+8 any", CHdrList::FindInSubList3(sub, 5, 6, -1), 5},
        {"shifted", CHdrList::FindInSubListShifted3(sub, 2, 3, 4), 1},
        {"+4", CHdrList::FindInSubListAt4(sub, 6), 5},
        {"+4 needs 1 or more", CHdrList::FindInSubListAt4(sub, 0), 0},
        {"+4 +8", CHdrList::FindInSubListAt4And8(sub, 2, 3), 1},
        {"+12 +8 any", CHdrList::FindInSubListAt12(sub, 8, -1), 5},
        {"id range", CHdrList::FindInSubListId(sub, 10001), 0},
        {"id", CHdrList::FindInSubListId(sub, 1), 1},
        {"+8 not 0", CHdrList::FindInSubListAt8(sub, 7), 5},
        {"+8 +4", CHdrList::FindInSubList8And4(sub, 3, 2), 1},
    };
    for (const Row& r : rows) {
        if (r.first == 0)
            EXPECT_EQ(r.found, nullptr) << r.legend;
        else
            EXPECT_TRUE(r.found && Get<int32_t>(r.found, 0) == r.first) << r.legend;
    }
    // Blocks too small for the keys match nothing.
    CHdrSubList narrow(230, l, 8);
    // Keys 1 and 2 fit into eight bytes and are equal, and -1 accepts any third key, yet the block
    // is refused because it does not reach offset 8.
    EXPECT_EQ(CHdrList::FindInSubList3(narrow, 1, 2, -1), nullptr);
}

TEST_F(HdrLookups, UpdateGunArrayCounts)
{
    Add(list, 168, Rec(28068, {{40, 300}, {48, 9}, {60, 9}}));
    Add(list, 169, Rec(28064, {{44, 300}}));
    Add(list, 201, Rec(56, {{4, 4}, {28, 300}}));
    // The observations name node 4 and not the gun array; they count for array 300 through the
    // node's offset 28.
    Add(list, 65, Rec(104, {{0, 20}, {28, 4}}));
    Add(list, 65, Rec(104, {{0, 21}, {28, 4}}));
    Add(list, 73, Rec(72, {{12, 300}}));
    Add(list, 57, Rec(36, {{4, 300}}));
    Add(list, 57, Rec(36, {{4, 300}}));
    list.UpdateGunArrayCounts();
    const void* g = list.GetEntryData(168, 1);
    EXPECT_EQ(Get<int32_t>(g, 48), 1);
    EXPECT_EQ(Get<int32_t>(g, 52), 2); // the GNSS position and the type-20 observation
    EXPECT_EQ(Get<int32_t>(g, 56), 1);
    EXPECT_EQ(Get<int32_t>(g, 60), 2);
}

TEST_F(HdrLookups, PpsRecordsTakeTheLastMatchOfEachType)
{
    Add(list, 241, Rec(72, {{0, 1}, {4, 8}}));
    Add(list, 241, Rec(72, {{0, 2}, {4, 8}}));
    Add(list, 251, Rec(80, {{0, 3}, {8, 8}}));
    Add(list, 249, Rec(80, {{0, 4}, {4, 9}}));
    // The buffers start as 0xFF so that a cleared buffer can be told from an untouched one. The
    // call is given no sizes, so each buffer must be as large as its record type.
    Block a(72, 0xFF), b(80, 0xFF), c(80, 0xFF);
    // Each flag starts as the opposite of the expected result, so the call has to write all three.
    bool fa = false, fb = true, fc = false;
    list.GetPpsRecords(8, a.data(), b.data(), c.data(), fa, fb, fc);
    EXPECT_TRUE(fa);
    EXPECT_FALSE(fb);
    EXPECT_TRUE(fc);
    EXPECT_EQ(Get<int32_t>(a.data(), 0), 2);
    EXPECT_EQ(b, Block(80, 0)); // zeroed when nothing matched
    EXPECT_EQ(Get<int32_t>(c.data(), 0), 3);
    // The single lookup returns the first match, unlike GetPpsRecords, which copied the second.
    EXPECT_EQ(list.GetPps241(8), list.GetEntry(241, 1));
}
