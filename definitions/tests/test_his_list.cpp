/*
 * Checks the history list in its three forms: in memory, as a block of a database file, and as an
 * archive. The tests fill a CHisList through its setters, write it, read it into a second list and
 * compare both as raw bytes through Records. Old blocks are put together by hand with OldRecord,
 * because the list writes only the current layout. Times come from Time, so that the comparisons
 * don't depend on the clock.
 */
#include "definitions/DbFile.h"
#include "definitions/HisList.h"
#include "definitions/tests/db_test_support.h"
#include "platform/mfc/Archive.h"

#include <gtest/gtest.h>

using dbtest::Bytes;
using dbtest::ByteWriter;

namespace {

// Weekday, seconds and milliseconds stay 0. Two calls with the same arguments are therefore equal
// byte for byte, which SameTime relies on.
SYSTEMTIME Time(WORD h, WORD mi)
{
    SYSTEMTIME t{};
    t.wYear = 2022;
    t.wMonth = 6;
    t.wDay = 1;
    t.wHour = h;
    t.wMinute = mi;
    return t;
}

// Whether fn raises the framework exception E (thrown by pointer).
template <class E, class F>
bool RaisesMfc(F fn)
{
    try {
        fn();
    } catch (CException* e) {
        // The type has to be tested before Delete, since e is no longer valid afterwards.
        const bool right = dynamic_cast<E*>(e) != nullptr;
        e->Delete();
        return right;
    }
    return false;
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An old 104-byte record: action, time, origin id, comment.
Bytes OldRecord(int32_t action, const SYSTEMTIME& t, int32_t origin, const std::string& comment)
{
    // The parts add up to 4 + 16 + 4 + 76 + 4 = 104 bytes. A comment of 76 or more characters
    // fills its field without a terminating zero.
    ByteWriter w;
    w.i32(action);
    const BYTE* p = reinterpret_cast<const BYTE*>(&t);
    w.raw(Bytes(p, p + sizeof t));
    w.i32(origin);
    Bytes text(76, 0);
    std::memcpy(text.data(), comment.data(), std::min<size_t>(comment.size(), 76));
    return w.raw(text).fill(4, 0xEE).bytes;
}

// Joins the entries as raw memory, so a comparison also covers the text bytes behind a terminator.
Bytes Records(const CHisList& list)
{
    Bytes b;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&list.GetAt(i));
        b.insert(b.end(), p, p + sizeof(sHisEntry));
    }
    return b;
}

} // namespace

TEST(HisList, SettersCountEachActionOnce)
{
    CHisList list;
    ASSERT_EQ(list.GetSize(), 20);
    const SYSTEMTIME start = Time(8, 0), end = Time(9, 30);
    // The second call finds slot 3 in use: it replaces the origin id and sets the end time, but
    // the used count stays 1.
    list.SetAction(3, 11, &start, FALSE);
    list.SetAction(3, 12, &end, TRUE);
    EXPECT_EQ(list.GetUsedCount(), 1);
    EXPECT_EQ(list.ElementAt(3).nOriginId, 12);
    EXPECT_TRUE(SameTime(list.ElementAt(3).tStart, start));
    EXPECT_TRUE(SameTime(list.ElementAt(3).tEnd, end));
    list.SetAction(3, 12, &start, FALSE); // a start time leaves the end time
    EXPECT_TRUE(SameTime(list.ElementAt(3).tEnd, end));

    // Slots 0 and 20 are silently ignored; 1 and 19 are the lowest and highest slots filled in
    // these tests.
    list.SetAction(0, 1, nullptr, FALSE);
    list.SetAction(20, 1, nullptr, FALSE);
    EXPECT_EQ(list.GetUsedCount(), 1);
    list.SetAction(19, 1, nullptr, FALSE);
    EXPECT_EQ(list.GetUsedCount(), 2);
    EXPECT_GE(list.ElementAt(19).tStart.wYear, 2024); // the clock's time
    EXPECT_TRUE(SameTime(list.ElementAt(19).tStart, list.ElementAt(19).tEnd));

    const std::string longUser(300, 'u');
    list.SetUserAndComment(5, longUser.c_str(), nullptr);
    EXPECT_EQ(list.GetUsedCount(), 3);
    EXPECT_EQ(HisText(list.ElementAt(5).szUser), std::string(259, 'u'));
    EXPECT_EQ(list.ElementAt(5).nVersion, 1);
    // Without a user the call does nothing, even though a comment is given.
    list.SetUserAndComment(6, nullptr, "ignored");
    EXPECT_EQ(list.ElementAt(6).nAction, 0);

    // The second call meets an empty slot and must not count down again: 3 used slots become 2,
    // not 1.
    list.ClearAction(3);
    list.ClearAction(3);
    EXPECT_EQ(list.GetUsedCount(), 2);
    EXPECT_TRUE(RaisesMfc<CInvalidArgException>([&] { list.ElementAt(20); }));

    CHisList copy(&list);
    EXPECT_EQ(Records(copy), Records(list));
    list.Clear();
    EXPECT_EQ(list.GetUsedCount(), 0);
    EXPECT_EQ(Records(list), Records(CHisList()));
}

TEST(HisList, WriteAndReadBackReproducesAllElements)
{
    const std::string path = dbtest::TempDir() + "/his.db";
    // The leading count is already 1 for the block that WriteToFile appends below.
    dbtest::WriteFile(path, ByteWriter().i32(1).bytes);
    CDbFile file(path.c_str(), CFile::modeReadWrite);
    file.SeekToEnd();
    CHisList list;
    const SYSTEMTIME t = Time(10, 5);
    list.SetAction(2, 99, &t, FALSE);
    list.SetUserAndComment(2, "ola", "first");
    list.SetAction(7, -3, &t, TRUE);
    EXPECT_EQ(list.WriteToFile(file), 35);
    file.RecountBlocks();
    // The count word, 8 bytes of block header and 20 entries of 564 bytes.
    EXPECT_EQ(file.GetLength(), 4u + 8 + 11280);

    CHisList back;
    back.SetAction(4, 1, &t, FALSE); // cleared by the read
    EXPECT_EQ(back.ReadFromFile(file), 35);
    EXPECT_EQ(Records(back), Records(list));
    EXPECT_EQ(back.GetUsedCount(), 2);
}

TEST(HisList, OldBlockIsConvertedAndTheCurrentOneWins)
{
    const SYSTEMTIME t = Time(12, 34);
    const std::string longComment(90, 'c');
    ByteWriter old;
    // Action 25 has no slot among the 20, so two of the three records arrive.
    old.raw(OldRecord(4, t, 42, "old note")).raw(OldRecord(25, t, 1, "dropped")).raw(OldRecord(9, t, 7, longComment));
    {
        const std::string path = dbtest::TempDir() + "/old.db";
        dbtest::WriteFile(path, ByteWriter().i32(1).block(8, old.bytes).bytes);
        CDbFile file(path.c_str(), CFile::modeRead);
        CHisList list;
        EXPECT_EQ(list.ReadFromFile(file), 8);
        EXPECT_EQ(list.GetUsedCount(), 2);
        const sHisEntry& e = list.ElementAt(4);
        EXPECT_EQ(e.nVersion, 0);
        EXPECT_EQ(e.nOriginId, 42);
        EXPECT_TRUE(SameTime(e.tStart, t));
        EXPECT_TRUE(SameTime(e.tEnd, t));
        EXPECT_EQ(HisText(e.szUser), "");
        EXPECT_EQ(HisText(e.szComment), "old note");
        // The old field holds 76 characters with no terminator and is followed by filler, so the
        // conversion has to stop at the field's length.
        EXPECT_EQ(HisText(list.ElementAt(9).szComment), std::string(76, 'c'));
    }
    {
        CHisList current;
        current.SetAction(1, 5, &t, FALSE);
        const std::string path = dbtest::TempDir() + "/both.db";
        // The count of 2 covers the old block and the current one appended below; the returned 35
        // tells which was used.
        dbtest::WriteFile(path, ByteWriter().i32(2).block(8, old.bytes).bytes);
        CDbFile file(path.c_str(), CFile::modeReadWrite);
        file.SeekToEnd();
        current.WriteToFile(file);
        CHisList list;
        EXPECT_EQ(list.ReadFromFile(file), 35);
        EXPECT_EQ(Records(list), Records(current));
    }
    {
        const std::string path = dbtest::TempDir() + "/none.db";
        dbtest::WriteFile(path, ByteWriter().i32(1).block(33, {}).bytes);
        CDbFile file(path.c_str(), CFile::modeRead);
        CHisList list;
        EXPECT_EQ(list.ReadFromFile(file), 0);
    }
    {
        // A block claiming more records than the file holds.
        const std::string path = dbtest::TempDir() + "/short.db";
        dbtest::WriteFile(path, ByteWriter().i32(1).i32(35).i32(11280).fill(600).bytes);
        CDbFile file(path.c_str(), CFile::modeRead);
        CHisList list;
        EXPECT_TRUE(RaisesMfc<CFileException>([&] { list.ReadFromFile(file); }));
    }
}

// The archive form resized the list to the stored count, breaking the fixed
// 20 slots the setters index.
TEST(HisList, ArchiveFormKeepsTwentySlots)
{
    const std::string path = dbtest::TempDir() + "/his.ar";
    CHisList list;
    const SYSTEMTIME t = Time(1, 2);
    list.SetAction(19, 8, &t, FALSE);
    {
        // The inner scope closes the archive before the file and flushes both, so the size check
        // below sees all the bytes.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        list.Serialize(ar);
    }
    EXPECT_EQ(dbtest::ReadFile(path).size(), 2u + 20 * 564);
    {
        CFile f(path.c_str(), CFile::modeRead);
        CArchive ar(&f, CArchive::load);
        CHisList back;
        back.Serialize(ar);
        EXPECT_EQ(Records(back), Records(list));
    }
    // All five announced entries are present, so the exception is due to the count and not to
    // missing data. The list keeps its 20 slots and its one used entry.
    dbtest::WriteFile(path, ByteWriter().u8(5).u8(0).fill(5 * 564).bytes);
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CHisList back;
    back.SetAction(2, 1, &t, FALSE);
    EXPECT_TRUE(RaisesMfc<CArchiveException>([&] { back.Serialize(ar); }));
    EXPECT_EQ(back.GetSize(), 20);
    EXPECT_EQ(back.GetUsedCount(), 1);
}
