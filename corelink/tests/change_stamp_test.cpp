// The change stamp a reader looks at without the lock: it moves with every
// completed change a writer makes (also in another process) and with every
// new layout, stays put for reads, and is unknown while the reader does not
// map the current segment. A reader keeps its mapping while the layout stays.
#include "corelink/multi_ipc_buffer.h"
#include "corelink/tests/process_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using corelink_test::UniqueName;
using Hvl::MultiIPCBuffer;

namespace {

constexpr int kStampStepMs = 60000; // longest wait for the child's step: only a hang takes it

// Writes one record into block 0 under the exclusive lock.
bool StampWrite(MultiIPCBuffer& buffer, unsigned char value)
{
    if (!buffer.ExclusiveLock(kStampStepMs))
        return false;
    std::memset(buffer.GetRecordPtr(0, 0), value, buffer.GetRecordSize(0));
    buffer.Unlock();
    return true;
}

// The stamp of what a reader sees under the shared lock.
uint64_t StampSeen(MultiIPCBuffer& buffer)
{
    EXPECT_TRUE(buffer.SharedLock(kStampStepMs));
    const uint64_t stamp = buffer.GetChangeStamp();
    buffer.Unlock();
    return stamp;
}

// Writes block 0 each time the parent says "write", then says "written".
const int reg_stamp_writer = corelink_test::RegisterRole("stamp_writer", [](const std::vector<std::string>& a) {
    MultiIPCBuffer buffer(a.at(0));
    corelink_test::Report("ready");
    std::string line;
    for (unsigned char value = 1; corelink_test::Receive(line, 60000) && line == "write"; ++value) {
        if (!StampWrite(buffer, value))
            return 1;
        corelink_test::Report("written");
    }
    return 0;
});

} // namespace

TEST(ChangeStamp, MovesWithWritesAndLayoutsNotWithReads)
{
    const std::string name = UniqueName("CSone");
    MultiIPCBuffer writer(name);
    MultiIPCBuffer reader(name); // maps the segments itself, as another process does
    ASSERT_TRUE(writer.ExclusiveLock(1000));
    writer.AddBlock(1, 64, 16);
    writer.Unlock();

    // A new layout the reader has not mapped yet: unknown, never equal to a
    // stamp taken before.
    EXPECT_EQ(reader.PeekChangeStamp(), MultiIPCBuffer::kUnknownStamp);
    const uint64_t seen = StampSeen(reader);
    EXPECT_NE(seen, MultiIPCBuffer::kUnknownStamp);
    EXPECT_EQ(reader.PeekChangeStamp(), seen);

    // Reads, also of record pointers under the shared lock, change nothing.
    ASSERT_TRUE(reader.SharedLock(1000));
    reader.GetRecordPtr(0, 0);
    reader.Unlock();
    EXPECT_EQ(reader.PeekChangeStamp(), seen);

    // A completed write moves it, in the same generation: the mapping stays.
    const uint32_t generation = reader.GetGeneration();
    ASSERT_TRUE(StampWrite(writer, 7));
    const uint64_t moved = reader.PeekChangeStamp();
    EXPECT_NE(moved, seen);
    EXPECT_EQ(moved >> 32, generation);
    EXPECT_EQ(StampSeen(reader), moved);
    EXPECT_EQ(reader.GetGeneration(), generation);

    // A write under way (the lock still held) has not moved it yet.
    ASSERT_TRUE(writer.ExclusiveLock(1000));
    writer.GetRecordPtr(0, 1)[0] = 9;
    EXPECT_EQ(reader.PeekChangeStamp(), moved);
    writer.Unlock();
    EXPECT_NE(reader.PeekChangeStamp(), moved);

    // A new block is a new layout: unknown until the reader follows it.
    ASSERT_TRUE(writer.ExclusiveLock(1000));
    writer.AddBlock(2, 16, 16);
    writer.Unlock();
    EXPECT_EQ(reader.PeekChangeStamp(), MultiIPCBuffer::kUnknownStamp);
    const uint64_t relaid = StampSeen(reader);
    EXPECT_EQ(relaid >> 32, generation + 1);
    EXPECT_EQ(reader.PeekChangeStamp(), relaid);
}

TEST(ChangeStamp, AWriterInAnotherProcessMovesIt)
{
    const std::string name = UniqueName("CStwo");
    MultiIPCBuffer reader(name);
    ASSERT_TRUE(reader.ExclusiveLock(1000));
    reader.AddBlock(1, 64, 16);
    reader.Unlock();
    uint64_t seen = StampSeen(reader);

    corelink_test::Child child("stamp_writer", {name});
    ASSERT_TRUE(child.Expect("ready", kStampStepMs));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(reader.PeekChangeStamp(), seen) << "nothing written yet, round " << k;
        child.Send("write");
        ASSERT_TRUE(child.Expect("written", kStampStepMs));
        const uint64_t now = reader.PeekChangeStamp();
        EXPECT_NE(now, seen) << "round " << k;
        EXPECT_NE(now, MultiIPCBuffer::kUnknownStamp) << "the layout stayed: no new mapping";
        seen = StampSeen(reader);
        EXPECT_EQ(seen, now);
    }
    child.Send("stop");
    EXPECT_EQ(child.Wait(kStampStepMs), 0);
}
