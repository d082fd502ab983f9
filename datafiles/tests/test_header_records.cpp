/*
 * Covers the geodetic, configuration, history and fix records: their stored bytes against golden
 * files, the older versions they still read, their look-ups and copies, and the input they refuse.
 * The records differ in what a read does to existing content, and the tests pin this down: a
 * configuration is replaced, a history is appended to, and fields absent from an old version keep
 * their former values. Refusals are told apart by the cause Load returns and by the label in the
 * exception's file name, which shows which nested record failed.
 */
#include "datafiles/Configuration.h"
#include "datafiles/tests/configuration_fixture.h"
#include "datafiles/FixData.h"
#include "datafiles/Geodetic.h"
#include "datafiles/History.h"
#include "datafiles/tests/record_fixture.h"

#include <cstring>

namespace {

using namespace rdktest;

// The first bytes of a 32-bit version set to v.
Bytes WithVersion32(Bytes b, LONG v)
{
    // The bytes come in by value, so the caller's golden data stays as it was. At least four must
    // be there, and the number is written in the machine's byte order.
    std::memcpy(b.data(), &v, 4);
    return b;
}

// Stands beside the fixture's ExpectVersionsRefused for records whose version is a 32-bit number
// rather than a byte. It can therefore try -1 as well: for newest = 2 the versions are 0, -1 and
// 3.
template <typename T>
void ExpectVersions32Refused(const Bytes& golden, LONG newest, const char* label)
{
    for (LONG v : {LONG(0), LONG(-1), LONG(newest + 1)}) {
        T record;
        ExpectBadVersionNamed(record, WithVersion32(golden, v), label);
    }
}

// --- CGeodetic -----------------------------------------------------------------

TEST(Geodetic, FreshAndResetBytes)
{
    CGeodetic g;
    EXPECT_EQ(Store(g), Golden("geodetic_fresh.bin"));
    // Reset is compared with a golden file of its own, apart from the one for a fresh record.
    g.Reset();
    EXPECT_EQ(Store(g), Golden("geodetic_reset.bin"));
}

TEST(Geodetic, ReadsBothVersions)
{
    CGeodetic g;
    ExpectAllTaken(g, Golden("geodetic_v2.bin"));
    EXPECT_STREQ(g.m_strName1, "WGS 84");
    EXPECT_STREQ(g.m_strName2, "UTM 32");
    EXPECT_EQ(g.m_nParameter, 32);
    EXPECT_EQ(g.m_dUnitFactor, 0.3048);
    EXPECT_STREQ(g.m_strUnitName, "Feet");
    ASSERT_EQ(g.m_Parameters.GetSize(), 3);
    EXPECT_EQ(g.m_Parameters[1], -2.0);
    EXPECT_EQ(Store(g), Golden("geodetic_v2.bin"));

    // Version 1 has no unit: a fresh record keeps metres, another keeps its own.
    CGeodetic fresh;
    ExpectAllTaken(fresh, Golden("geodetic_v1.bin"));
    // The record remembers the version it was read from until it is written again.
    EXPECT_EQ(fresh.m_nVersion, 1);
    EXPECT_EQ(fresh.m_dUnitFactor, 1.0);
    EXPECT_STREQ(fresh.m_strUnitName, "Meters");
    EXPECT_EQ(fresh.m_nParameter, 32);
    // This record was read from version 2 before, so it still has its unit in feet.
    ExpectAllTaken(g, Golden("geodetic_v1.bin"));
    EXPECT_STREQ(g.m_strUnitName, "Feet");
    // Written again, it is version 2 with the layout of version 2.
    g.m_dUnitFactor = 0.3048;
    EXPECT_EQ(Store(g), Golden("geodetic_v2.bin"));
}

TEST(Geodetic, CopyLeavesVersionAndLongLists)
{
    CGeodetic a;
    // Gives the source version 1, so that the assignment below can show whether the version goes
    // along.
    Load(a, Golden("geodetic_v1.bin"));
    CGeodetic b;
    b = a;
    // The names and parameters are copied, but the version is not: the target stays at 2.
    EXPECT_EQ(b.m_nVersion, 2);
    EXPECT_STREQ(b.m_strName2, "UTM 32");
    EXPECT_EQ(b.m_Parameters.GetSize(), 3);
    // Self-assignment must not empty the parameter list before copying from it.
    b = b;
    EXPECT_EQ(b.m_Parameters.GetSize(), 3);

    CGeodetic big;
    big.m_Parameters.SetSize(70000);
    Bytes bytes = Store(big);
    // Of the 107 bytes the sum starts from, 2 are the short count and 64 are eight parameters,
    // which leaves 41. As 70000 does not fit in 16 bits, the count becomes 0xFFFF and a 32-bit
    // number, 6 bytes in all. The total is 41 + 6 + 560000 = 560047.
    ASSERT_EQ(bytes.size(), 107u - 2 - 64 + 6 + 70000u * 8);
    // The long-count mark stands at offsets 41 and 42, where the short count would be.
    EXPECT_EQ(bytes[43 - 2], 0xFF);
    EXPECT_EQ(bytes[43 - 1], 0xFF);
    CGeodetic back;
    ExpectAllTaken(back, bytes);
    EXPECT_EQ(back.m_Parameters.GetSize(), 70000);
}

TEST(Geodetic, Refusals)
{
    ExpectVersions32Refused<CGeodetic>(Golden("geodetic_v2.bin"), 2, "(Geodetic)");
    ExpectEveryCutRefused<CGeodetic>(Golden("geodetic_v2.bin"));
    // A parameter count beyond the file is refused before it is allocated.
    Bytes b = Golden("geodetic_reset.bin");
    // The mark 0xFFFF at 41 announces a 32-bit count at 43; the four bytes added below make room
    // for it.
    b[41] = 0xFF;
    b[42] = 0xFF;
    b.resize(b.size() + 4);
    CGeodetic g;
    EXPECT_EQ(LoadWithCount(g, b, 43, 0x7FFFFFFF), CArchiveException::endOfFile);
}

// --- CConfiguration ----------------------------------------------------------------

TEST(Configuration, EmptyAndFullBytes)
{
    CConfiguration c;
    EXPECT_EQ(Store(c), Golden("configuration_empty.bin"));

    c = GoldenFullConfiguration();
    EXPECT_EQ(Store(c), Golden("configuration_full.bin"));

    CConfiguration back;
    // Three vehicles are there before the read and two after it, so the old ones are removed, not
    // overwritten in place with one left over.
    back.AddDefaultVehicle("x");
    back.AddDefaultVehicle("y");
    back.AddDefaultVehicle("z");
    ExpectAllTaken(back, Golden("configuration_full.bin"));
    ASSERT_EQ(back.m_Vehicles.GetSize(), 2);
    EXPECT_EQ(Store(back), Golden("configuration_full.bin"));
    EXPECT_STREQ(back.GetVehicleOfNode(11).m_strName, "Ship");
    // GetVehicle goes by vehicle number, not by index: number 1 is the ship, which is at index 0.
    // A node that is not found gives an invalid definition rather than an error.
    EXPECT_EQ(back.GetVehicle(1).GetNodeDefinition(11).m_First[2], 4.5);
    EXPECT_FALSE(back.GetVehicle(1).GetNodeDefinition(12).IsValid());
    // The definitions of all vehicles are gathered in one array. The second vehicle has none, so
    // the two come from the ship, in the order they were added.
    CNodeDefinitionArray all = back.GetNodeDefinitions();
    ASSERT_EQ(all.GetSize(), 2);
    EXPECT_STREQ(all[1].m_strName, "MRU");
}

TEST(Configuration, LookupsAndNames)
{
    CConfiguration c;
    EXPECT_FALSE(c.GetVehicle(3).IsValid());
    // With no vehicle present, naming one creates it with number 1 and id 1. The next call finds
    // it and only renames it.
    c.SetVehicleName("A");
    ASSERT_EQ(c.m_Vehicles.GetSize(), 1);
    EXPECT_EQ(c.m_Vehicles[0].m_nVehicle, 1);
    EXPECT_EQ(c.m_Vehicles[0].m_nId, 1);
    c.SetVehicleName("B");
    ASSERT_EQ(c.m_Vehicles.GetSize(), 1);
    EXPECT_STREQ(c.m_Vehicles[0].m_strName, "B");
    // AddDefaultVehicle appends without looking for number 1, so two vehicles may share a number.
    c.AddDefaultVehicle("C");
    EXPECT_EQ(c.m_Vehicles.GetSize(), 2);
    EXPECT_EQ(c.m_Vehicles[1].m_nVehicle, 1);

    CConfiguration d;
    CRDKVehicle v;
    v.SetVehicle(5);
    v.SetName("first");
    // Adding to the array directly gets round the replacement in SetVehicle, which is how two
    // vehicles come to have number 5.
    d.m_Vehicles.Add(v);
    v.SetName("second");
    d.m_Vehicles.Add(v);
    v.SetName("new");
    CNodeDefinition n;
    n.SetNode(9);
    v.AddNodeDefinition(n);
    // SetVehicle replaces the first vehicle with a matching number and leaves the second alone.
    d.SetVehicle(v);
    EXPECT_STREQ(d.GetVehicle(5).m_strName, "new");
    EXPECT_STREQ(d.m_Vehicles[1].m_strName, "second");
    // Now both vehicles hold node 9, and the look-up by node must give the first.
    d.m_Vehicles[1].AddNodeDefinition(n);
    EXPECT_STREQ(d.GetVehicleOfNode(9).m_strName, "new");
    // Copies: changing what a look-up gave changes nothing held.
    CRDKVehicle got = d.GetVehicle(5);
    got.SetName("changed");
    EXPECT_STREQ(d.GetVehicle(5).m_strName, "new");
}

TEST(Configuration, Refusals)
{
    Bytes full = Golden("configuration_full.bin");
    {
        CConfiguration c;
        Bytes b(full);
        b[0] = 2;
        // Each nested record reports its own label, so the text shows that the refusal came from
        // the intended reader.
        ExpectBadVersionNamed(c, b, "(RDK CONFIGURATION)");
        // the vehicle's version byte, after 1 + 7 + 7 + 4 + 4 bytes
        b = full;
        // Each 7 is a length byte and six characters, of "Survey" and "Vessel"; the last 4 is the
        // vehicle count.
        b[23] = 0;
        ExpectBadVersionNamed(c, b, "(RDK VEHICLE)");
        // the first node definition's version byte, after the vehicle head of 18 bytes
        b = full;
        b[23 + 18] = 9;
        ExpectBadVersionNamed(c, b, "(Configuration)");
    }
    // The full record has nested vehicles and nodes, so the cuts also fall inside those.
    ExpectEveryCutRefused<CConfiguration>(full);

    // A negative vehicle count is an invalid argument; a huge one the end of the file.
    CConfiguration c;
    // In the empty record the count is at 7: one version byte, two length bytes of empty strings
    // and four bytes of value. Load gives -1 for an exception that is not an archive one.
    EXPECT_EQ(LoadWithCount(c, Golden("configuration_empty.bin"), 7, -1), -1);
    EXPECT_EQ(LoadWithCount(c, Golden("configuration_empty.bin"), 7, 0x7FFFFFFF), CArchiveException::endOfFile);
    EXPECT_TRUE(c.m_Vehicles.IsEmpty());
}

// --- CHistory -------------------------------------------------------------------

CHistoryItem Item(LONG kind, double start, double end = 0.0)
{
    CHistoryItem h;
    h.m_nKind = kind;
    // The start and end are seconds counted from the beginning of 1970, handed over as the seconds
    // argument of the constructor.
    h.m_Start = CHVLTime(1970, 1, 1, 0, 0, start);
    // An end of 0 or less leaves m_End as the item's constructor made it.
    if (end > 0.0)
        h.m_End = CHVLTime(1970, 1, 1, 0, 0, end);
    return h;
}

TEST(History, Bytes)
{
    CHistoryItem fresh;
    EXPECT_EQ(Store(fresh), Golden("historyitem_fresh.bin"));
    CHistory empty;
    EXPECT_EQ(Store(empty), Golden("history_empty.bin"));

    CHistoryItem v1;
    // The text is set first to show that version 1, which has no texts, does not clear it.
    v1.m_strText = "kept";
    ExpectAllTaken(v1, Golden("historyitem_v1.bin"));
    EXPECT_EQ(v1.m_nVersion, 1);
    EXPECT_EQ(v1.m_nKind, 1);
    EXPECT_STREQ(v1.m_strText, "kept");
    EXPECT_DOUBLE_EQ(v1.m_End.GetTotalSeconds(), 59000.0 * 86400 + 20.0);

    CHistoryItem v2;
    ExpectAllTaken(v2, Golden("historyitem_v2.bin"));
    EXPECT_STREQ(v2.m_strRemark, "Online Tide Applied");
    EXPECT_EQ(Store(v2), Golden("historyitem_v2.bin"));

    CHistory h;
    ExpectAllTaken(h, Golden("history_two.bin"));
    ASSERT_EQ(h.m_Items.GetSize(), 2);
    EXPECT_EQ(h.m_Items[1]->m_nVersion, 1);
    // Reading appends.
    ExpectAllTaken(h, Golden("history_two.bin"));
    // Two items from each read make four; loading into a used history does not replace it.
    EXPECT_EQ(h.m_Items.GetSize(), 4);
}

TEST(History, FindAndTimes)
{
    CHistory h;
    h.AddItem(Item(1, 10.0, 11.0));
    h.AddItem(Item(2, 15.0));
    h.AddItem(Item(1, 20.0, 21.0));
    EXPECT_EQ(h.CountItems(1), 2);
    struct Case {
        LONG kind;
        int n;
        int index; // -1: null
    } cases[] = {{1, 1, 0}, {1, 2, 2}, {1, 5, 2}, {1, 0, 2}, {1, -1, 2}, {2, 1, 1}, {3, 1, -1}};
    // The number counts items of one kind from 1. A number past the last or below 1 gives the last
    // of that kind, so 5, 0 and -1 all lead to index 2. Null is returned only when the kind does
    // not occur.
    for (const Case& c : cases) {
        CHistoryItem* p = h.FindItem(c.kind, c.n);
        if (c.index < 0)
            EXPECT_EQ(p, nullptr);
        else
            EXPECT_EQ(p, h.m_Items[c.index]) << c.kind << "," << c.n;
    }
    // The third argument chooses the time: 1 the start, 2 the end.
    EXPECT_DOUBLE_EQ(h.GetItemTime(1, 1, 1).GetTotalSeconds(), Item(1, 10.0).m_Start.GetTotalSeconds());
    EXPECT_DOUBLE_EQ(h.GetItemTime(1, 2, 2).GetTotalSeconds(), Item(1, 0.0, 21.0).m_End.GetTotalSeconds());
    // Unlike FindItem, a number past the last does not fall back to the last item: the third of
    // two gives an invalid time.
    EXPECT_FALSE(h.GetItemTime(1, 3, 1).IsValid());
    EXPECT_FALSE(h.GetItemTime(3, 1, 1).IsValid());

    CHistory copy;
    copy.AddItem(Item(7, 1.0));
    copy = h;
    ASSERT_EQ(copy.m_Items.GetSize(), 3);
    // Items are held by pointer, so a copy needs its own; sharing them would let one history
    // change or free what the other holds.
    EXPECT_NE(copy.m_Items[0], h.m_Items[0]);
    // Deleting the old items before cloning would destroy the source in a self-assignment.
    copy = copy;
    EXPECT_EQ(copy.m_Items.GetSize(), 3);

    // A kind without a text gives an empty string, not null.
    for (LONG kind : {0, 9, -1})
        EXPECT_STREQ(Item(kind, 0.0).GetKindText(), "");
    EXPECT_STREQ(Item(5, 0.0).GetKindText(), "Validate");
}

TEST(History, AddItemCopiesEveryFieldTheVersionIncluded)
{
    // A version-1 entry read, then added: the copy keeps version 1 and the
    // texts it had, until the history writes it as version 2.
    CHistoryItem v1;
    v1.m_strText = "kept";
    ExpectAllTaken(v1, Golden("historyitem_v1.bin"));
    CHistoryItem v2;
    ExpectAllTaken(v2, Golden("historyitem_v2.bin"));
    CHistory h;
    h.AddItem(v1);
    h.AddItem(v2);
    ASSERT_EQ(h.m_Items.GetSize(), 2);
    // Refers to the item the history holds, so the checks after the originals are changed look at
    // the stored copy.
    const CHistoryItem& a = *h.m_Items[0];
    EXPECT_NE(&a, &v1);
    EXPECT_EQ(a.m_nVersion, 1);
    EXPECT_EQ(a.m_nKind, 1);
    EXPECT_STREQ(a.m_strText, "kept");
    EXPECT_DOUBLE_EQ(a.m_Start.GetTotalSeconds(), 59000.0 * 86400 + 10.0);
    EXPECT_DOUBLE_EQ(a.m_End.GetTotalSeconds(), 59000.0 * 86400 + 20.0);
    const CHistoryItem& b = *h.m_Items[1];
    EXPECT_EQ(b.m_nVersion, 2);
    EXPECT_EQ(b.m_nKind, 5);
    EXPECT_STREQ(b.m_strText, "tool");
    EXPECT_STREQ(b.m_strRemark, "Online Tide Applied");
    EXPECT_DOUBLE_EQ(b.m_End.GetTotalSeconds(), v2.m_End.GetTotalSeconds());
    // The copies are the history's own.
    v1.m_nKind = 9;
    v2.m_strRemark = "changed";
    EXPECT_EQ(a.m_nKind, 1);
    EXPECT_STREQ(b.m_strRemark, "Online Tide Applied");

    // Writing alters the record: an item read as version 1 is marked as version 2 in memory too,
    // not just in the bytes.
    Bytes stored = Store(h);
    EXPECT_EQ(h.m_Items[0]->m_nVersion, 2);
    CHistory back;
    ExpectAllTaken(back, stored);
    ASSERT_EQ(back.m_Items.GetSize(), 2);
    EXPECT_EQ(back.m_Items[0]->m_nVersion, 2);
    EXPECT_STREQ(back.m_Items[0]->m_strText, "kept");
    EXPECT_EQ(Store(*back.m_Items[1]), Golden("historyitem_v2.bin"));
}

TEST(History, Refusals)
{
    // The labels are compared letter for letter, so the spelling here must match the one the
    // records use.
    ExpectVersions32Refused<CHistoryItem>(Golden("historyitem_v2.bin"), 2, "(Hystory item)");
    ExpectVersions32Refused<CHistory>(Golden("history_empty.bin"), 1, "(Hystory data)");
    ExpectEveryCutRefused<CHistory>(Golden("history_two.bin"));

    // An entry that fails is not added; those before it stay.
    Bytes b = Golden("history_two.bin");
    b[4] = 3; // count 3, the third missing
    CHistory h;
    // The count is checked against the bytes left before any item is read, so not even the two
    // complete entries are kept.
    EXPECT_EQ(Load(h, b), CArchiveException::endOfFile);
    EXPECT_EQ(h.m_Items.GetSize(), 0); // 3 entries cannot fit in what is left
    // With the padding the count passes that check, and the failure now comes at the third entry,
    // after two have been added.
    b.resize(200); // the third entry reads version 0
    EXPECT_EQ(Load(h, b), CArchiveException::badSchema);
    EXPECT_EQ(h.m_Items.GetSize(), 2);

    // A time of version 2 is the archive interface's error.
    CHistory bad;
    Bytes bt = Golden("history_badtime.bin");
    // Load catches exceptions thrown as pointers, and this one is not, so the record is read here
    // without it. The memory file works on the bytes of the vector, which must outlive the
    // archive.
    CMemFile file(bt.data(), static_cast<UINT>(bt.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(bad.Serialize(ar), Hvl::IArchiveException);
    // The item was being read when its time failed, so it must not have been added.
    EXPECT_TRUE(bad.m_Items.IsEmpty());

    EXPECT_EQ(LoadWithCount(h, Golden("history_empty.bin"), 4, 0x7FFFFFFF), CArchiveException::endOfFile);
}

// --- CFixData ---------------------------------------------------------------------

TEST(FixData, BytesAndVersions)
{
    CFixData f;
    // SetFix takes the number and the time only; the coordinates are set on their own and are left
    // alone by it.
    f.SetFix(18, 59000.0 * 86400 + 13.5);
    f.m_dX = 500000.25;
    f.m_dY = 6000000.5;
    f.m_dZ = -3.0;
    EXPECT_EQ(Store(f), Golden("fix_v2.bin"));
    CFixData back;
    ExpectAllTaken(back, Golden("fix_v2.bin"));
    EXPECT_EQ(Store(back), Golden("fix_v2.bin"));

    CFixData v1;
    // Version 1 has no coordinates: a fresh record keeps its zeros, while one read from version 2
    // before keeps its old values.
    ExpectAllTaken(v1, Golden("fix_v1.bin"));
    EXPECT_EQ(v1.m_nFix, 17);
    EXPECT_EQ(v1.m_dX, 0.0);
    EXPECT_EQ(v1.m_dZ, 0.0);
    ExpectAllTaken(back, Golden("fix_v1.bin"));
    EXPECT_EQ(back.m_dY, 6000000.5);

    CFixData t;
    t.m_dX = 4.0;
    // A default-constructed time is stored as 0, and the x set before stays.
    t.SetFix(3, CHVLTime());
    EXPECT_EQ(t.m_dTime, 0.0);
    EXPECT_EQ(t.m_dX, 4.0);

    // For newest = 2 the version bytes tried are 0 and 3.
    ExpectVersionsRefused<CFixData>(Golden("fix_v2.bin"), 2, "(Fix Data)");
    ExpectEveryCutRefused<CFixData>(Golden("fix_v2.bin"));
}

} // namespace
