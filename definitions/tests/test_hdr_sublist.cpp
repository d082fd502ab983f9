/*
 * Checks that a sub list gathers entries of one or two types from a header list in list order, as
 * blocks of a size the caller sets, and can pass them through a shared buffer. Entries carry a
 * distinct first byte, so comparing first bytes shows which were taken and in what order. The
 * buffer test stays under one lock, and its later steps reuse the records and counts left by
 * earlier ones.
 */
#include "corelink/IpcBuffer.h"
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> Firsts(const CHdrSubList& sub)
{
    std::vector<BYTE> out;
    for (POSITION pos = sub.GetHeadPosition(); pos;)
        out.push_back(static_cast<const BYTE*>(sub.GetNext(pos))[0]);
    return out;
}

// The size must be at least 1, because the tag is written to byte 0; the other bytes stay zero.
void Add(CHdrList& list, int32_t type, int32_t size, BYTE first)
{
    std::vector<BYTE> d(static_cast<size_t>(size), 0);
    d[0] = first;
    list.AddEntry(type, size, d.data());
}

// The process id separates test programs running at once, the counter separates calls within one.
std::string BufferName(const char* stem)
{
    static int counter = 0;
    return std::string(stem) + std::to_string(getpid()) + "x" + std::to_string(++counter);
}

} // namespace

TEST(HdrSubList, TwoTypesKeepTheirInterleavedOrder)
{
    CHdrList list;
    Add(list, 206, 88, 1);
    Add(list, 13, 72, 2);
    Add(list, 15, 84, 3);
    Add(list, 206, 88, 4);
    Add(list, 15, 84, 5);
    CHdrSubList sub(15, 206, list, 84);
    EXPECT_EQ(Firsts(sub), (std::vector<BYTE>{1, 3, 4, 5}));
    // Fill replaces the earlier content: 1, 3, 4 and 5 are gone and only the type 13 entry
    // remains.
    sub.Fill(13, list, 72);
    EXPECT_EQ(Firsts(sub), (std::vector<BYTE>{2}));
    CHdrSubList copy(sub, 72);
    list.DeleteAll();
    EXPECT_EQ(Firsts(sub), (std::vector<BYTE>{2})); // copies outlive the list
    EXPECT_EQ(Firsts(copy), (std::vector<BYTE>{2}));
}

// Fill copied the caller's size whatever the entry held, reading past the
// data of shorter entries (from the core, or of types without a catalogue size).
TEST(HdrSubList, ShorterEntriesAreZeroFilled)
{
    CHdrList list;
    Add(list, 230, 8, 7);
    CHdrSubList sub(230, list, 112);
    ASSERT_EQ(sub.GetCount(), 1);
    const BYTE* block = sub.GetBlock(1);
    EXPECT_EQ(block[0], 7);
    for (int k = 8; k < 112; ++k)
        ASSERT_EQ(block[k], 0) << k;
    // Blocks count from 1, so 2 is already past the single entry and yields null.
    EXPECT_EQ(sub.GetBlock(2), nullptr);
}

TEST(HdrSubList, BufferRoundTrip)
{
    const std::string name = BufferName("HSL");
    CIpcBuffer writer(name.c_str(), 1);
    ASSERT_TRUE(writer.Lock());
    // The first block has room for five records of 112 bytes, which sets the limit in the capped
    // read below.
    const DWORD ids[] = {30, 31}, sizes[] = {5 * 112, 112}, records[] = {112, 112};
    writer.AddBlocks(2, ids, sizes, records);
    CHdrList list;
    Add(list, 230, 112, 1);
    Add(list, 230, 112, 2);
    CHdrSubList sub(230, list, 112);
    EXPECT_EQ(sub.WriteToIpcBuffer(writer, 1), 1);
    EXPECT_EQ(writer.Buffer().GetRecordCount(0), 2u);

    CHdrSubList back;
    back.AddTail(new BYTE[112]());
    EXPECT_EQ(back.ReadFromIpcBuffer(writer, 1), 1);
    EXPECT_EQ(Firsts(back), (std::vector<BYTE>{0, 1, 2})); // appended behind what it held

    CHdrSubList none;
    EXPECT_EQ(none.ReadFromIpcBuffer(writer, 2), 1);
    EXPECT_EQ(none.GetCount(), 0);
    // A count of 1 is planted so that the 0 expected below can only come from writing the empty
    // list.
    writer.Buffer().SetRecordCount(1, 1);
    CHdrSubList empty;
    EXPECT_EQ(empty.WriteToIpcBuffer(writer, 2), 1);
    EXPECT_EQ(writer.Buffer().GetRecordCount(1), 0u);

    // A record count beyond the block's capacity takes only what it holds.
    writer.Buffer().SetRecordCount(0, 1000000);
    CHdrSubList capped;
    EXPECT_EQ(capped.ReadFromIpcBuffer(writer, 1), 1);
    EXPECT_EQ(capped.GetCount(), 5);
    writer.Unlock();
}
