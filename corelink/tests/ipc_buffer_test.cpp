/*
 * Exercises CIpcBuffer, both through its own calls and through the MultiIPCBuffer that Buffer()
 * hands out. The wrapper counts blocks and records from 1 while Buffer() counts from 0, so block 1
 * in one is block 0 in the other. Each test works on a buffer named by UniqueName, and layouts
 * come from AddBlocks, which takes parallel arrays of ids, data sizes and record sizes. Changes
 * are made between Lock and Unlock on the writer.
 */
#include "corelink/IpcBuffer.h"
#include "corelink/tests/process_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using corelink_test::UniqueName;

TEST(CIpcBuffer, ReaderDoesNotKeepTheLockOfAnEmptyBuffer)
{
    const std::string name = UniqueName("IBempty");
    CIpcBuffer reader(name.c_str(), 0);
    EXPECT_FALSE(reader.Lock());
    EXPECT_FALSE(reader.IsLocked());
    EXPECT_FALSE(reader.HasBlocks());
    EXPECT_FALSE(CIpcBuffer::BufferHasBlocks(name.c_str()));
    CIpcBuffer writer(name.c_str(), 1);
    // A timeout of 0 cannot wait, so this fails if the reader, which is still alive, kept a hold
    // after its refused Lock.
    ASSERT_TRUE(writer.Buffer().ExclusiveLock(0)); // free at once
    writer.Unlock();
}

TEST(CIpcBuffer, HasBlocksInsideAHoldNeitherLocksNorReleases)
{
    const std::string name = UniqueName("IBhas");
    CIpcBuffer writer(name.c_str(), 1);
    ASSERT_TRUE(writer.Lock());
    const DWORD ids[] = {1, 85}, sizes[] = {40, 30}, records[] = {10, 10};
    // The result is the number of the last block added, here 2. Block 1 has room for 40 / 10 = 4
    // records and starts with a record count of 0.
    EXPECT_EQ(writer.AddBlocks(2, ids, sizes, records), 2);
    EXPECT_TRUE(writer.HasBlocks());
    EXPECT_TRUE(writer.IsLocked());
    // Record count x record size, except for block id 85: its whole size.
    EXPECT_EQ(writer.GetBlockDataSize(1), 0u);
    EXPECT_EQ(writer.GetBlockDataSize(2), 30u);
    // Three records of 10 bytes make 30, although the block has room for 40.
    writer.Buffer().SetRecordCount(0, 3);
    EXPECT_EQ(writer.GetBlockDataSize(1), 30u);
    writer.Unlock();
    EXPECT_EQ(writer.GetBlockDataSize(1), 0u); // not held
    unsigned char out[40];
    std::memset(out, 0x5A, sizeof out);
    // The result is 1 even without the lock, so only the untouched fill shows that no bytes were
    // copied.
    EXPECT_EQ(writer.ReadBlock(1, out, sizeof out), 1);
    EXPECT_EQ(out[0], 0x5A); // nothing copied without the lock
    EXPECT_TRUE(CIpcBuffer::BufferHasBlocks(name.c_str()));
}

// Reads copied the block's record size whatever the caller's record was, so a
// longer record in the buffer overran the caller's memory.
TEST(CIpcBuffer, ReadRecordCopiesAtMostTheDestinationAndKeepsTheRest)
{
    const std::string name = UniqueName("IBread");
    CIpcBuffer writer(name.c_str(), 1);
    ASSERT_TRUE(writer.Lock());
    const DWORD ids[] = {1}, sizes[] = {3 * 8}, records[] = {8};
    writer.AddBlocks(1, ids, sizes, records);
    const unsigned char rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(writer.WriteRecord(1, 2, rec), 1);
    writer.Unlock();

    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    struct Short {
        unsigned char b[4];
    } small{{0xEE, 0xEE, 0xEE, 0xEE}};
    // The record has 8 bytes and the destination 4, so the copy ends with the fourth byte, whose
    // value is 4.
    EXPECT_EQ(reader.ReadRecord(1, 2, small), 1);
    EXPECT_EQ(small.b[3], 4);
    struct Long {
        unsigned char b[12];
    } big;
    std::memset(big.b, 0xEE, sizeof big.b); // the caller's defaults
    EXPECT_EQ(reader.ReadRecord(1, 2, big), 1);
    EXPECT_EQ(std::memcmp(big.b, rec, 8), 0);
    for (int k = 8; k < 12; ++k)
        EXPECT_EQ(big.b[k], 0xEE);
    // A record number outside the buffer copies nothing.
    EXPECT_EQ(reader.ReadRecord(1, 100000, big), 0);
    EXPECT_EQ(reader.ReadRecord(1, 0, big), 0);
    // A missing block throws, while a bad record number only gives 0.
    EXPECT_THROW(reader.ReadRecord(2, 1, big), std::out_of_range);
    reader.Unlock();
}

TEST(CIpcBuffer, WriteRecordResizeKeepsTheCapacityAndTheOldHeads)
{
    const std::string name = UniqueName("IBwrr");
    CIpcBuffer writer(name.c_str(), 1);
    ASSERT_TRUE(writer.Lock());
    const DWORD ids[] = {4}, sizes[] = {400}, records[] = {40};
    writer.AddBlocks(1, ids, sizes, records);
    writer.Buffer().SetRecordCount(0, 10);
    for (int r = 1; r <= 10; ++r) {
        unsigned char rec[40];
        std::memset(rec, r, sizeof rec);
        writer.WriteRecord(1, r, rec);
    }
    unsigned char big[64];
    std::memset(big, 0x77, sizeof big);
    // Enlarging one record enlarges them all: the block keeps its 400 / 40 = 10 places, so its
    // data size becomes 10 * 64 = 640.
    writer.WriteRecordResize(1, 10, big, 64);
    EXPECT_EQ(writer.Buffer().GetBlockDataSize(0), 640u);
    EXPECT_EQ(writer.Buffer().GetRecordSize(0), 64u);
    unsigned char out[64];
    writer.ReadRecord(1, 3, out);
    // Index 39 is the last byte of the old record 3, and index 40 is the first byte it gained,
    // which reads as zero.
    EXPECT_EQ(out[39], 3);
    EXPECT_EQ(out[40], 0);
    writer.ReadRecord(1, 10, out);
    EXPECT_EQ(out[63], 0x77);
    writer.Unlock();
}

TEST(CIpcBuffer, BlockWritesStayInsideTheBlock)
{
    const std::string name = UniqueName("IBblk");
    CIpcBuffer writer(name.c_str(), 1);
    ASSERT_TRUE(writer.Lock());
    const DWORD ids[] = {1, 2}, sizes[] = {8, 8}, records[] = {8, 8};
    writer.AddBlocks(2, ids, sizes, records);
    unsigned char src[16];
    std::memset(src, 0x33, sizeof src);
    EXPECT_EQ(writer.WriteBlock(1, src, 16), 1); // only the block's 8 bytes
    EXPECT_EQ(writer.Buffer().GetBlockData(1)[0], 0);
    // 4 + 4 = 8 ends exactly at the block's end, so the write is accepted.
    EXPECT_EQ(writer.WriteAtOffset(2, 4, src, 4), 1);
    EXPECT_EQ(writer.Buffer().GetBlockData(1)[4], 0x33);
    // 6 + 4 = 10 exceeds 8. Unlike WriteBlock, which copies what fits, this write is refused with
    // 0.
    EXPECT_EQ(writer.WriteAtOffset(1, 6, src, 4), 0); // would spill into block 2
    EXPECT_EQ(writer.ClearAll(), 2);
    EXPECT_EQ(writer.Buffer().GetBlockData(0)[0], 0);
    writer.Unlock();
}

TEST(CIpcBuffer, LastRecordNumberOfARing)
{
    const std::string name = UniqueName("IBring");
    CIpcBuffer writer(name.c_str(), 1);
    ASSERT_TRUE(writer.Lock());
    // 32 bytes of 4-byte records give a ring of 8 places. The last record number is 0 until
    // something is appended.
    writer.Buffer().AddRingBlock(3, 8 * 4, 4);
    EXPECT_EQ(writer.GetLastRecordNumber(1), 0);
    for (uint32_t v = 0; v < 8; ++v)
        writer.Buffer().AppendRingRecord(0, &v, 4);
    EXPECT_EQ(writer.GetLastRecordNumber(1), 8);
    uint32_t v = 8;
    writer.Buffer().AppendRingRecord(0, &v, 4);
    // The ninth record wraps round to the first place, so the number goes from 8 back to 1.
    EXPECT_EQ(writer.GetLastRecordNumber(1), 1);
    EXPECT_EQ(writer.SetLastRecordNumber(1, 5), 1);
    EXPECT_EQ(writer.GetLastRecordNumber(1), 5);
    const DWORD ids[] = {1}, sizes[] = {8}, records[] = {4};
    writer.AddBlocks(1, ids, sizes, records);
    writer.Buffer().SetRecordCount(1, 2);
    // For a block that is not a ring the last record number is its record count, and setting it is
    // refused with 0.
    EXPECT_EQ(writer.GetLastRecordNumber(2), 2);
    EXPECT_EQ(writer.SetLastRecordNumber(2, 1), 0);
    writer.Unlock();
}

TEST(CIpcBuffer, RemoveBlocksFromKeepsTheBlocksBefore)
{
    const std::string name = UniqueName("IBremf");
    CIpcBuffer writer(name.c_str(), 1);
    ASSERT_TRUE(writer.Lock());
    const DWORD ids[] = {1, 2, 3, 4, 5}, sizes[] = {4, 4, 4, 4, 4}, records[] = {4, 4, 4, 4, 4};
    writer.AddBlocks(5, ids, sizes, records);
    // Removes blocks 3, 4 and 5, so the block at index 1, with id 2, becomes the last.
    EXPECT_EQ(writer.RemoveBlocksFrom(3), 1);
    EXPECT_EQ(writer.Buffer().GetBlockCount(), 2u);
    EXPECT_EQ(writer.Buffer().GetBlockId(1), 2u);
    // A start beyond the last block still gives 1 and removes nothing.
    EXPECT_EQ(writer.RemoveBlocksFrom(7), 1);
    EXPECT_EQ(writer.Buffer().GetBlockCount(), 2u);
    writer.Unlock();
}

TEST(CIpcBuffer, BlockTimesAsSystemTimeAndTimeValue)
{
    const std::string name = UniqueName("IBtime");
    CIpcBuffer writer(name.c_str(), 1);
    ASSERT_TRUE(writer.Lock());
    const DWORD ids[] = {1}, sizes[] = {4}, records[] = {4};
    writer.AddBlocks(1, ids, sizes, records);
    SYSTEMTIME st{};
    EXPECT_EQ(writer.GetTime(st), 1);
    EXPECT_EQ(st.wYear, 0); // no time yet
    // SYSTEMTIME has the day of the week in third place, so 6 is Saturday and the 1 after it is
    // the day of the month.
    SYSTEMTIME in{2000, 1, 6, 1, 12, 30, 15, 250}; // 2000-01-01 12:30:15.250 = MJD 51544
    EXPECT_EQ(writer.SetBlockTime(1, in), 1);
    CHVLTime t;
    writer.GetBlockTime(1, t);
    // The time of day is 45015.25 seconds, about 0.52101 of a day. The comparison is exact, so the
    // conversion has to round just as this expression does.
    EXPECT_EQ(t.GetMJD(), 51544.0 + (12 * 3600 + 30 * 60 + 15.25) / 86400.0);
    SYSTEMTIME out{};
    // Only the time of block 1 was set, yet the buffer's own time now gives the same moment.
    writer.GetTime(out);
    EXPECT_EQ(out.wYear, 2000);
    EXPECT_EQ(out.wHour, 12);
    EXPECT_EQ(out.wMilliseconds, 250);
    writer.SetBlockTimeNow(1);
    writer.GetBlockTime(1, t);
    // MJD 60000 falls in early 2023, so this relies on a system clock set later than that.
    EXPECT_GT(t.GetMJD(), 60000.0);
    writer.Unlock();
}
