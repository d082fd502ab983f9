/*
 * Exercises the multi-block shared memory buffer from a single process: block layout, resizing,
 * ring records, change counters and times, and at the end the raw segment beneath it. Tests that
 * change a buffer mostly do so through a fixture that holds the exclusive lock from construction
 * to destruction, while the two that look at a fresh buffer or at change counters take and release
 * the locks themselves. Expected sizes follow from a 24-byte header, 56 bytes for each block
 * descriptor and then the blocks' data packed without gaps. Unique names keep the tests from
 * sharing segments.
 */
#include "corelink/multi_ipc_buffer.h"
#include "corelink/tests/process_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using corelink_test::UniqueName;
using Hvl::MultiIPCBuffer;

namespace {

// Holds a new buffer under the exclusive lock for the length of a test. The name must stay
// declared before the buffer, because members are initialised in declaration order and the buffer
// is built from it.
struct Locked {
    explicit Locked(const std::string& stem) : name(UniqueName(stem)), buffer(name)
    {
        // A constructor cannot use ASSERT_TRUE, which returns a value-less statement on failure,
        // so a failed lock is recorded and the test body still runs.
        EXPECT_TRUE(buffer.ExclusiveLock(1000));
    }
    ~Locked()
    {
        // The lock may not have been obtained, so it is released only when held.
        if (buffer.IsLocked())
            buffer.Unlock();
    }
    std::string name;
    MultiIPCBuffer buffer;
};

// Writes a counting pattern, so that a byte moved to the wrong place shows up. Values wrap at 256;
// first 200 with 50 bytes gives 200 to 249.
void Fill(unsigned char* p, size_t n, unsigned char first)
{
    for (size_t k = 0; k < n; ++k)
        p[k] = static_cast<unsigned char>(first + k);
}

} // namespace

TEST(MultiIPCBuffer, NewBufferHasEmptyHeaderInGenerationOne)
{
    const std::string name = UniqueName("MBnew");
    MultiIPCBuffer buffer(name);
    EXPECT_EQ(buffer.GetSize(), 24u);
    EXPECT_EQ(buffer.GetGeneration(), 1u);
    ASSERT_TRUE(buffer.SharedLock(1000));
    EXPECT_EQ(buffer.GetBlockCount(), 0u);
    EXPECT_EQ(buffer.GetHeaderSize(), 24u);
    EXPECT_EQ(buffer.GetChangeCounter(), 0u);
    EXPECT_EQ(buffer.GetTime()->day, 0);
    EXPECT_EQ(buffer.GetTime()->seconds, -1.0);
    buffer.Unlock();
}

TEST(MultiIPCBuffer, AddBlockWithRecordSizeZeroHoldsOneRecordOfItsWholeSize)
{
    Locked t("MBadd");
    EXPECT_EQ(t.buffer.AddBlock(7, 20, 0), 0u);
    // Record size 0 is replaced by the block size, so 20 bytes make one record of 20. That is room
    // only: the record count stays 0 until something sets it.
    EXPECT_EQ(t.buffer.GetRecordSize(0), 20u);
    EXPECT_EQ(t.buffer.GetCapacity(0), 1u);
    EXPECT_EQ(t.buffer.GetRecordCount(0), 0u);
    EXPECT_EQ(t.buffer.GetSize(), 24u + 56u + 20u);
    // A new buffer is generation 1, and adding a block moves the layout on to the next one.
    EXPECT_EQ(t.buffer.GetGeneration(), 2u);
}

TEST(MultiIPCBuffer, InvalidBlockIndexThrows)
{
    Locked t("MBidx");
    t.buffer.AddBlock(1, 8, 4);
    // A missing id is reported as the block count, here 1, and not by an exception. Callers must
    // compare the result with the count before using it as an index.
    EXPECT_EQ(t.buffer.FindBlock(99), 1u);
    EXPECT_EQ(t.buffer.FindBlock(1), 0u);
    // EXPECT_THROW checks only the type, so the message needs a try block. FAIL returns from the
    // test instead of throwing, so the handler cannot swallow it.
    try {
        t.buffer.GetBlockId(1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "IPCBuffer: Invalid block index");
    }
    EXPECT_THROW(t.buffer.RemoveBlock(1), std::out_of_range);
    EXPECT_THROW(t.buffer.ResizeBlock(5, 10, true), std::out_of_range);
}

TEST(MultiIPCBuffer, RemovingTheMiddleBlockKeepsTheOthersData)
{
    Locked t("MBrem");
    t.buffer.AddBlock(1, 30, 10);
    t.buffer.AddBlock(2, 40, 10);
    t.buffer.AddBlock(3, 50, 10);
    Fill(t.buffer.GetBlockData(0), 30, 1);
    Fill(t.buffer.GetBlockData(1), 40, 100);
    Fill(t.buffer.GetBlockData(2), 50, 200);
    // The third block starts after 30 + 40 bytes. Removing the 40-byte block brings it down to 30,
    // and its data must move with it.
    ASSERT_EQ(t.buffer.GetDescriptor(2)->data_offset, 70u);
    t.buffer.RemoveBlock(1);
    ASSERT_EQ(t.buffer.GetBlockCount(), 2u);
    EXPECT_EQ(t.buffer.GetBlockId(1), 3u);
    EXPECT_EQ(t.buffer.GetDescriptor(1)->data_offset, 30u);
    EXPECT_EQ(t.buffer.GetSize(), 24u + 2 * 56u + 80u);
    std::vector<unsigned char> a(30), c(50);
    Fill(a.data(), 30, 1);
    Fill(c.data(), 50, 200);
    EXPECT_EQ(std::memcmp(t.buffer.GetBlockData(0), a.data(), 30), 0);
    EXPECT_EQ(std::memcmp(t.buffer.GetBlockData(1), c.data(), 50), 0);
}

// One resize of a block of 5 records of 40 bytes. The record size and capacity are the values
// expected afterwards.
struct ResizeCase {
    const char* legend;
    bool ring;
    bool keep;
    uint32_t new_size;
    uint32_t record_size;
    uint32_t capacity;
};

class ResizeBlockCases : public ::testing::TestWithParam<ResizeCase> {};

// A block of 5 records of 40 bytes (200 bytes), each record filled, then a
// block after it that must keep its data.
TEST_P(ResizeBlockCases, RecordsKeepTheirHeadsAndTheNextBlockMoves)
{
    const ResizeCase& c = GetParam();
    Locked t("MBrsz");
    if (c.ring)
        t.buffer.AddRingBlock(1, 200, 40);
    else
        t.buffer.AddBlock(1, 200, 40);
    t.buffer.AddBlock(2, 16, 0);
    // Adding a block leaves its record count at 0, so the count is set here to let the resize
    // clamp it.
    t.buffer.SetRecordCount(0, 5);
    for (uint32_t r = 0; r < 5; ++r)
        Fill(t.buffer.GetRecordPtr(0, r), 40, static_cast<unsigned char>(r * 40));
    Fill(t.buffer.GetBlockData(1), 16, 0xA0);

    t.buffer.ResizeBlock(0, c.new_size, c.keep);
    EXPECT_EQ(t.buffer.GetBlockDataSize(0), c.new_size);
    EXPECT_EQ(t.buffer.GetRecordSize(0), c.record_size);
    EXPECT_EQ(t.buffer.GetCapacity(0), c.capacity);
    EXPECT_EQ(t.buffer.GetRecordCount(0), std::min(5u, c.capacity));
    EXPECT_EQ(t.buffer.GetDescriptor(1)->data_offset, c.new_size);
    // A record keeps only the bytes that fit both sizes. Growing from 40 to 80 keeps bytes 0 to 39
    // and expects zeros in 40 to 79; shrinking to 20 keeps the first 20.
    const uint32_t kept = std::min(c.record_size, 40u);
    for (uint32_t r = 0; r < std::min(5u, c.capacity); ++r) {
        // Pointers are fetched again after the resize, because it puts the layout into a new
        // generation.
        const unsigned char* p = t.buffer.GetRecordPtr(0, r);
        for (uint32_t k = 0; k < c.record_size; ++k)
            ASSERT_EQ(p[k], k < kept ? static_cast<unsigned char>(r * 40 + k) : 0) << r << " " << k;
    }
    std::vector<unsigned char> next(16);
    Fill(next.data(), 16, 0xA0);
    EXPECT_EQ(std::memcmp(t.buffer.GetBlockData(1), next.data(), 16), 0);
}

// Without keep, the capacity of 5 stays and the record size is divided out: 400 / 5 = 80, 100 / 5
// = 20. With keep, 400 / 40 = 10 records and 80 / 40 = 2. A ring holds its capacity even with keep
// set, and 30 bytes, less than one record, become a single record of 30.
INSTANTIATE_TEST_SUITE_P(
    All, ResizeBlockCases,
    ::testing::Values(ResizeCase{"grow, record size follows capacity", false, false, 400, 80, 5},
                      ResizeCase{"grow, record size kept", false, true, 400, 40, 10},
                      ResizeCase{"ring grows its records", true, true, 400, 80, 5},
                      ResizeCase{"shrink, record size kept: capacity 2", false, true, 80, 40, 2},
                      ResizeCase{"shrink below one record", false, true, 30, 30, 1},
                      ResizeCase{"shrink, record size follows capacity", false, false, 100, 20, 5}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Shrinking clamps the record count and next write index, or readers would
// go on reading past the block's end.
TEST(MultiIPCBuffer, ShrinkingARingClampsCountAndWriteIndex)
{
    Locked t("MBshr");
    t.buffer.AddRingBlock(1, 8 * 16, 16);
    unsigned char rec[16] = {};
    for (int k = 0; k < 7; ++k)
        t.buffer.AppendRingRecord(0, rec, 16);
    ASSERT_EQ(t.buffer.GetDescriptor(0)->next_write_index, 7u);
    // A ring block keeps its capacity when resized; make it a plain block of
    // 16-byte records to shrink the capacity.
    t.buffer.GetDescriptor(0)->flags = 0;
    t.buffer.ResizeBlock(0, 3 * 16, true);
    EXPECT_EQ(t.buffer.GetCapacity(0), 3u);
    EXPECT_EQ(t.buffer.GetRecordCount(0), 3u);
    // Index 7 lies outside the new capacity of 3 and restarts at 0; it is not reduced modulo 3,
    // which would give 1.
    EXPECT_EQ(t.buffer.GetDescriptor(0)->next_write_index, 0u);
}

TEST(MultiIPCBuffer, ResizeToTheSameSizeChangesNothing)
{
    Locked t("MBsame");
    t.buffer.AddBlock(1, 64, 16);
    const uint32_t generation = t.buffer.GetGeneration();
    const uint32_t counter = t.buffer.GetBlockChangeCounter(0);
    // Even with keep false, an equal size returns without a new generation or a counted change.
    t.buffer.ResizeBlock(0, 64, false);
    EXPECT_EQ(t.buffer.GetGeneration(), generation);
    EXPECT_EQ(t.buffer.GetBlockChangeCounter(0), counter);
}

TEST(MultiIPCBuffer, FullRingOverwritesTheOldestRecord)
{
    Locked t("MBring");
    t.buffer.AddRingBlock(1, 4 * 8, 8);
    EXPECT_EQ(t.buffer.GetNewestRingIndex(0), 4u); // empty: the capacity
    for (uint32_t v = 1; v <= 5; ++v) {
        uint64_t value = v;
        t.buffer.AppendRingRecord(0, &value, 8);
    }
    EXPECT_EQ(t.buffer.GetRecordCount(0), 4u);
    // The fifth append wraps to slot 0 and replaces value 1. The next write goes to slot 1, which
    // now holds the oldest value, 2.
    EXPECT_EQ(t.buffer.GetDescriptor(0)->next_write_index, 1u);
    EXPECT_EQ(t.buffer.GetNewestRingIndex(0), 0u);
    uint64_t value = 0;
    std::memcpy(&value, t.buffer.GetRecordPtr(0, 0), 8);
    EXPECT_EQ(value, 5u);
    std::memcpy(&value, t.buffer.GetRecordPtr(0, 1), 8);
    EXPECT_EQ(value, 2u);
}

TEST(MultiIPCBuffer, AppendingALargerRecordGrowsTheRingByATenth)
{
    Locked t("MBgrow");
    t.buffer.AddRingBlock(1, 4 * 32, 32);
    unsigned char head[40], tail[5];
    Fill(head, 40, 1);
    Fill(tail, 5, 200);
    t.buffer.AppendRingRecord(0, head, 40, tail, 5);
    // Head and tail form one record of 45 bytes, too large for 32. The new record size is 45 plus
    // a tenth, rounded down: 49. The capacity stays 4, so the block grows to 196 bytes.
    EXPECT_EQ(t.buffer.GetRecordSize(0), 49u);
    EXPECT_EQ(t.buffer.GetBlockDataSize(0), 4u * 49u);
    EXPECT_EQ(t.buffer.GetCapacity(0), 4u);
    const unsigned char* p = t.buffer.GetRecordPtr(0, 0);
    EXPECT_EQ(std::memcmp(p, head, 40), 0);
    EXPECT_EQ(std::memcmp(p + 40, tail, 5), 0);
    // The 4 spare bytes behind the record read as zero.
    EXPECT_EQ(p[45], 0);
}

TEST(MultiIPCBuffer, NewestRingIndexRange)
{
    Locked t("MBnri");
    t.buffer.AddRingBlock(1, 4 * 8, 8);
    t.buffer.SetNewestRingIndex(0, 3);
    EXPECT_EQ(t.buffer.GetDescriptor(0)->next_write_index, 0u);
    // The capacity itself is accepted and stands for an empty ring, matching what
    // GetNewestRingIndex returns for one. Otherwise the next write index is the newest plus one,
    // wrapped: 3 gives 0 and 1 gives 2.
    t.buffer.SetNewestRingIndex(0, 4);
    EXPECT_EQ(t.buffer.GetDescriptor(0)->next_write_index, 0u);
    t.buffer.SetNewestRingIndex(0, 1);
    EXPECT_EQ(t.buffer.GetDescriptor(0)->next_write_index, 2u);
    try {
        t.buffer.SetNewestRingIndex(0, 5);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "IPCBuffer: Invalid record index");
    }
}

TEST(MultiIPCBuffer, ReadsUnderTheExclusiveLockCountAsChangesUnderTheSharedLockNot)
{
    const std::string name = UniqueName("MBcc");
    MultiIPCBuffer buffer(name);
    ASSERT_TRUE(buffer.ExclusiveLock(1000));
    buffer.AddBlock(1, 16, 16);
    buffer.Unlock();
    ASSERT_TRUE(buffer.SharedLock(1000));
    // Counters are compared under shared locks, since the header counter moves when an exclusive
    // hold that changed blocks is unlocked.
    const uint32_t header = buffer.GetChangeCounter();
    const uint32_t block = buffer.GetBlockChangeCounter(0);
    buffer.GetRecordPtr(0, 0);
    buffer.Unlock();
    ASSERT_TRUE(buffer.SharedLock(1000));
    EXPECT_EQ(buffer.GetChangeCounter(), header);
    EXPECT_EQ(buffer.GetBlockChangeCounter(0), block);
    buffer.Unlock();

    ASSERT_TRUE(buffer.ExclusiveLock(1000));
    // The pointer allows writing, so fetching it under the exclusive lock counts as a change even
    // though nothing is written.
    buffer.GetRecordPtr(0, 0);
    buffer.Unlock();
    ASSERT_TRUE(buffer.SharedLock(1000));
    EXPECT_EQ(buffer.GetChangeCounter(), header + 1);
    EXPECT_EQ(buffer.GetBlockChangeCounter(0), block + 1);
    buffer.Unlock();
}

TEST(MultiIPCBuffer, BlockTimeRaisesTheBufferTimeOnlyForward)
{
    Locked t("MBtime");
    t.buffer.AddBlock(1, 8, 8);
    t.buffer.AddBlock(2, 8, 8);
    t.buffer.SetBlockTime(0, sHVLTime(60000, 100.0));
    // The day decides before the seconds: 59999 is earlier despite its larger seconds, so the
    // buffer time stays while the block keeps its own time.
    t.buffer.SetBlockTime(1, sHVLTime(59999, 200.0));
    EXPECT_EQ(t.buffer.GetTime()->day, 60000);
    EXPECT_EQ(t.buffer.GetTime()->seconds, 100.0);
    EXPECT_EQ(t.buffer.GetBlockTime(1)->day, 59999);
}

TEST(MultiIPCBuffer, ABlockWithoutRoomForARecordTakesNoRingRecord)
{
    Locked t("MBzero");
    t.buffer.AddRingBlock(1, 0, 16);
    EXPECT_EQ(t.buffer.GetCapacity(0), 0u);
    unsigned char rec[4] = {1, 2, 3, 4};
    // With capacity 0 the record is dropped without an exception, and the count stays 0.
    t.buffer.AppendRingRecord(0, rec, 4);
    EXPECT_EQ(t.buffer.GetRecordCount(0), 0u);
    t.buffer.SetRecordSize(0, 0);
    EXPECT_EQ(t.buffer.GetCapacity(0), 0u); // no division by zero
}

TEST(SharedMemorySegment, OpenedSegmentKeepsItsSizeAndContents)
{
    const std::string name = UniqueName("SGopen");
    const unsigned char init[4] = {9, 8, 7, 6};
    Hvl::SharedMemorySegment first(name, 0, 4, init);
    EXPECT_TRUE(first.IsNew());
    // An existing segment ignores the requested 4096 bytes and the missing initial data, so only
    // its 4 original bytes are compared.
    Hvl::SharedMemorySegment second(name, 0, 4096, nullptr);
    EXPECT_FALSE(second.IsNew());
    EXPECT_EQ(std::memcmp(second.GetView(), init, 4), 0);

    Hvl::SharedMemorySegment zero(UniqueName("SGzero"), 0, 64);
    const auto* p = static_cast<const unsigned char*>(zero.GetView());
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(p[k], 0);

    // A segment of size 0 can be constructed but has no view, so its pointer must not be read.
    Hvl::SharedMemorySegment empty(UniqueName("SGnone"), 0, 0);
    EXPECT_EQ(empty.GetView(), nullptr);
}
