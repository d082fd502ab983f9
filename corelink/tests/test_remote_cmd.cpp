// Commands from a driver back to the core: the queue, the handover through
// the command buffer and its event, and the core's reading side.
#include "corelink/RemoteCmd.h"

#include "foundation/TimeUtils.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include "platform/win32/tests/scoped_kernel_namespace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test gets a kernel namespace of its own, so the fixed default names
// never meet another test's buffer.
class RemoteCmdTest : public ::testing::Test {
protected:
    // As a fixture member it exists before the test body starts and goes after the body's own
    // objects, so each CRemoteCmd is closed while its namespace is still there.
    ScopedKernelNamespace m_namespace{"remotecmd"};
};

// A fixed day with a chosen time, because the reader judges commands by their stamps. The day of
// the week stays 0.
SYSTEMTIME At(WORD hour, WORD minute, WORD second, WORD ms)
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 14;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

// The day of the week is left out, since At does not fill it in.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// Looks at raw bytes, so the reserved fields and the whole payload count as well.
bool AllZero(const CRemoteCmd::sCmdData& c)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&c);
    for (size_t i = 0; i < sizeof c; ++i)
        if (p[i])
            return false;
    return true;
}

// A zero timeout asks without waiting. Tests go on to expect the writer not ready after this
// check, so the wait itself must not reset the event.
bool EventSet(CRemoteCmd& side)
{
    return WaitForSingleObject(side.GetEventHandle(), 0) == WAIT_OBJECT_0;
}

} // namespace

// The static_asserts do the work when this is compiled, and running it adds nothing. Payload from
// 24 up to 488 makes 464 bytes, the size of the block that carries it.
TEST(RemoteCmdLayout, CommandRecord)
{
    static_assert(offsetof(CRemoteCmd::sCmdData, time) == 0);
    static_assert(offsetof(CRemoteCmd::sCmdData, nCode) == 16);
    static_assert(offsetof(CRemoteCmd::sCmdData, nReserved1) == 20);
    static_assert(offsetof(CRemoteCmd::sCmdData, payload) == 24);
    static_assert(offsetof(CRemoteCmd::sCmdData, nValue) == 488);
    static_assert(offsetof(CRemoteCmd::sCmdData, nReserved2) == 492);
    SUCCEED();
}

TEST(RemoteCmdNames, FromConstructor)
{
    // Names are settled by the constructor, so no Open and no kernel namespace are needed here.
    const CRemoteCmd byDefault;
    EXPECT_EQ(byDefault.GetBufferName(), "REMOTE_CMDBUF");
    EXPECT_EQ(byDefault.GetEventName(), "REMOTE_EVENT");
    // A prefix is cut to six characters before the ending is added, which keeps "ABCDEF_CMDBUF" at
    // 13 characters. An empty prefix leaves just the ending.
    const struct {
        const char* prefix;
        const char* buffer;
        const char* event;
    } prefixed[] = {{"ABCDEFGH", "ABCDEF_CMDBUF", "ABCDEF_EVENT"}, {"AB", "AB_CMDBUF", "AB_EVENT"},
                    {"", "_CMDBUF", "_EVENT"}};
    for (const auto& c : prefixed) {
        const CRemoteCmd command(c.prefix);
        EXPECT_EQ(command.GetBufferName(), c.buffer) << c.prefix;
        EXPECT_EQ(command.GetEventName(), c.event) << c.prefix;
    }
    // With a number it is the finished name that is cut, at 13 characters: "12345678_RCMDBUF" ends
    // as "12345678_RCMD", while "7_RCMDBUF" is short enough to stay whole. A minus sign counts as
    // a character.
    const struct {
        int number;
        const char* buffer;
        const char* event;
    } numbered[] = {{12345678, "12345678_RCMD", "12345678_REVT"},
                    {7, "7_RCMDBUF", "7_REVT"},
                    {-1234567, "-1234567_RCMD", "-1234567_REVT"},
                    {1234567890, "1234567890_RC", "1234567890_RE"}};
    for (const auto& c : numbered) {
        const CRemoteCmd command(c.number);
        EXPECT_EQ(command.GetBufferName(), c.buffer) << c.number;
        EXPECT_EQ(command.GetEventName(), c.event) << c.number;
    }
}

TEST_F(RemoteCmdTest, OpenLaysOutTheBufferOnce)
{
    CRemoteCmd writer;
    EXPECT_EQ(writer.GetState(), CRemoteCmd::STATE_CLOSED);
    ASSERT_TRUE(writer.Open());
    EXPECT_EQ(writer.GetState(), CRemoteCmd::STATE_WRITING);

    CIpcBuffer view("REMOTE_CMDBUF", 1);
    ASSERT_TRUE(view.Lock());
    Hvl::MultiIPCBuffer& b = view.Buffer();
    ASSERT_EQ(b.GetBlockCount(), 4u);
    // The four blocks follow the record: a leading 4-byte block, the 14-byte name, the 464-byte
    // payload and the 4-byte value.
    const DWORD ids[] = {1, 4, 34, 36};
    const DWORD sizes[] = {4, 14, 464, 4};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b.GetBlockId(i), ids[i]);
        EXPECT_EQ(b.GetBlockDataSize(i), sizes[i]);
        EXPECT_EQ(b.GetRecordSize(i), sizes[i]);
    }
    EXPECT_EQ(b.GetRecordCount(1), 1u);
    char name[14];
    // Records are addressed by block number from 1, while the loop above counts from 0, so block 2
    // here is the one with id 4.
    ASSERT_EQ(view.ReadRecord(2, 1, name), 1);
    // 14 bytes are the 13 characters and the terminating NUL.
    EXPECT_EQ(std::memcmp(name, "REMOTE_CMDBUF", 14), 0);
    // Another writer finds the blocks there: nothing is added, block 2 stays.
    std::memcpy(name, "changed\0\0\0\0\0\0", 14);
    view.WriteRecord(2, 1, name);
    // The lock is held just around each access through the view and given back before the second
    // object opens the same buffer.
    view.Unlock();

    CRemoteCmd second;
    ASSERT_TRUE(second.Open());
    ASSERT_TRUE(view.Lock());
    EXPECT_EQ(view.Buffer().GetBlockCount(), 4u);
    char after[14];
    view.ReadRecord(2, 1, after);
    view.Unlock();
    // The altered name works as a marker: had the second Open laid the blocks out again,
    // "REMOTE_CMDBUF" would be back.
    EXPECT_STREQ(after, "changed");
}

TEST_F(RemoteCmdTest, ReaderNeedsTheWriterFirst)
{
    CRemoteCmd reader;
    // OpenReader does not create the buffer. A failed attempt leaves the object closed and without
    // an event, and it can be tried again once a writer exists.
    EXPECT_FALSE(reader.OpenReader());
    EXPECT_EQ(reader.GetState(), CRemoteCmd::STATE_CLOSED);
    EXPECT_EQ(reader.GetEventHandle(), nullptr);
    CRemoteCmd::sCmdData out{};
    EXPECT_FALSE(reader.ReadCommand(&out));

    CRemoteCmd writer;
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(reader.OpenReader());
    EXPECT_EQ(reader.GetState(), CRemoteCmd::STATE_READING);
    EXPECT_FALSE(reader.ReadCommand(nullptr));
    EXPECT_FALSE(reader.ReadCommand(&out)); // nothing sent yet
    EXPECT_TRUE(AllZero(out));
}

TEST_F(RemoteCmdTest, QueueOnlyWhileOpenForWriting)
{
    CRemoteCmd writer;
    EXPECT_FALSE(writer.QueueCommand(1, At(10, 0, 0, 0)));
    EXPECT_FALSE(writer.QueueCommandValue(4, At(10, 0, 0, 0), 0));
    EXPECT_EQ(writer.GetQueueSize(), 0);
    // On a closed object this is a failure, while on an open one an empty queue counts as success.
    // A true result therefore does not prove that a command went out.
    EXPECT_FALSE(writer.SendNext());
    ASSERT_TRUE(writer.Open());
    EXPECT_TRUE(writer.SendNext()); // nothing to do
    EXPECT_TRUE(writer.QueueCommand(1, At(10, 0, 0, 0)));
    writer.Close();
    EXPECT_FALSE(writer.QueueCommand(1, At(10, 0, 0, 1)));
    EXPECT_EQ(writer.GetQueueSize(), 1); // queued commands survive Close and Open
    ASSERT_TRUE(writer.Open());
    EXPECT_EQ(writer.GetQueueSize(), 1);
    writer.ClearQueue();
    EXPECT_EQ(writer.GetQueueSize(), 0);
}

TEST_F(RemoteCmdTest, CommandsArriveWhole)
{
    CRemoteCmd writer;
    ASSERT_TRUE(writer.Open());
    CRemoteCmd reader;
    ASSERT_TRUE(reader.OpenReader());

    std::vector<BYTE> line(CRemoteCmd::kPayloadSize, 0);
    // 17 bytes take in the NUL after the 16 characters.
    std::memcpy(line.data(), "autopilot_turn_1", 17);
    const LONG lineId = 42;
    // Copied bytewise, so nothing depends on the alignment of the vector's memory. The id fills
    // bytes 456 to 459 of the 464.
    std::memcpy(line.data() + 456, &lineId, 4);
    const BYTE shortPayload[3] = {'a', 'b', 'c'}; // fewer bytes than a payload: only these are taken

    // The stamps rise from case to case because the reader takes a command only if it is later
    // than the last one taken.
    const struct {
        DWORD code;
        SYSTEMTIME time;
        const BYTE* payload;
        size_t size;
        DWORD value;
        bool withValue;
    } cases[] = {
        {1, At(8, 0, 0, 5), line.data(), line.size(), 0, false},
        {5, At(8, 0, 1, 0), nullptr, 0, 0, true},
        {4, At(8, 0, 1, 1), nullptr, 0, 0xFFFFFFFFu, true},
        {9, At(8, 0, 2, 999), shortPayload, sizeof shortPayload, 0, false},
    };
    for (const auto& c : cases) {
        if (c.withValue)
            ASSERT_TRUE(writer.QueueCommandValue(c.code, c.time, c.value));
        else
            ASSERT_TRUE(writer.QueueCommand(c.code, c.time, c.payload, c.size));
        ASSERT_TRUE(writer.SendNext());
        EXPECT_TRUE(EventSet(reader));
        // The event doubles as the "buffer occupied" mark: set by the send, it holds the writer
        // back until ReadCommand resets it.
        EXPECT_FALSE(writer.IsReadyToSend());

        CRemoteCmd::sCmdData out{};
        ASSERT_TRUE(reader.ReadCommand(&out)) << c.code;
        EXPECT_FALSE(EventSet(reader));
        EXPECT_TRUE(writer.IsReadyToSend());
        EXPECT_EQ(out.nCode, c.code);
        EXPECT_EQ(out.nValue, c.value);
        EXPECT_TRUE(SameTime(out.time, c.time)) << c.code;
        // Starts as zeros, so for the 3-byte payload the other 461 bytes must be zero. As the full
        // line was sent first, this also shows that nothing of an earlier payload is left behind.
        BYTE expected[CRemoteCmd::kPayloadSize] = {};
        if (c.payload)
            std::memcpy(expected, c.payload, c.size);
        EXPECT_EQ(std::memcmp(out.payload, expected, sizeof expected), 0) << c.code;
        EXPECT_EQ(out.nReserved1, 0u);
        EXPECT_EQ(out.nReserved2, 0u);

        // Read again without a new send: nothing, all zero.
        EXPECT_FALSE(reader.ReadCommand(&out));
        EXPECT_TRUE(AllZero(out));
    }
}

TEST_F(RemoteCmdTest, QueuedWhileSignalledGoOnePerReset)
{
    CRemoteCmd writer;
    ASSERT_TRUE(writer.Open());
    CRemoteCmd reader;
    ASSERT_TRUE(reader.OpenReader());

    // The first command occupies the buffer, so the three queued after it have to wait for the
    // reader.
    ASSERT_TRUE(writer.QueueCommandValue(1, At(9, 0, 0, 0), 100));
    ASSERT_TRUE(writer.SendNext());
    ASSERT_TRUE(EventSet(reader));
    for (DWORD k = 2; k <= 4; ++k)
        ASSERT_TRUE(writer.QueueCommandValue(k, At(9, 0, 0, static_cast<WORD>(k)), 100 * k));

    for (DWORD k = 1; k <= 4; ++k) {
        // While the core has not taken the last one, nothing moves.
        if (k < 4) {
            EXPECT_FALSE(writer.SendNext());
        }
        // A refused send must not remove anything: 3 are still queued while the first is pending,
        // then 2, 1 and 0.
        EXPECT_EQ(writer.GetQueueSize(), static_cast<INT_PTR>(4 - k));
        CRemoteCmd::sCmdData out{};
        ASSERT_TRUE(reader.ReadCommand(&out));
        EXPECT_EQ(out.nCode, k);
        EXPECT_EQ(out.nValue, 100 * k);
        // After the fourth read the queue is empty, so no send belongs in the loop. The call after
        // it checks that an empty queue reports success and leaves the event clear.
        if (k < 4) {
            ASSERT_TRUE(writer.SendNext());
        }
    }
    EXPECT_TRUE(writer.SendNext());
    EXPECT_FALSE(EventSet(reader));
}

// A command whose stamp is not later than the last one taken must not leave
// the event set for good, or the writer never sends again.
TEST_F(RemoteCmdTest, StaleStampDoesNotBlockTheWriter)
{
    // Declared outside the block so that it outlives the first writer and still remembers 12:00:00
    // as the last stamp taken.
    CRemoteCmd reader;
    {
        CRemoteCmd first;
        ASSERT_TRUE(first.Open());
        ASSERT_TRUE(reader.OpenReader());
        ASSERT_TRUE(first.QueueCommandValue(1, At(12, 0, 0, 0), 1));
        ASSERT_TRUE(first.SendNext());
        CRemoteCmd::sCmdData out{};
        ASSERT_TRUE(reader.ReadCommand(&out));
    }
    // A restarted driver whose clock is behind: its first stamp is older.
    CRemoteCmd writer;
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.QueueCommandValue(2, At(11, 0, 0, 0), 2));
    // Half a second after the last stamp taken, so this one must be accepted once the 11:00
    // command is out of the way.
    ASSERT_TRUE(writer.QueueCommandValue(3, At(12, 0, 0, 500), 3));
    ASSERT_TRUE(writer.SendNext());
    CRemoteCmd::sCmdData out{};
    // ReadCommand resets the event even when it refuses the command; otherwise the writer would
    // wait for a reset that never comes.
    EXPECT_FALSE(reader.ReadCommand(&out)); // not taken ...
    EXPECT_TRUE(AllZero(out));
    EXPECT_TRUE(writer.IsReadyToSend());    // ... but the writer may go on
    ASSERT_TRUE(writer.SendNext());
    ASSERT_TRUE(reader.ReadCommand(&out));
    EXPECT_EQ(out.nCode, 3u);

    // Code 0 is never taken either, and does not block.
    ASSERT_TRUE(writer.QueueCommandValue(0, At(13, 0, 0, 0), 0));
    ASSERT_TRUE(writer.SendNext());
    EXPECT_FALSE(reader.ReadCommand(&out));
    EXPECT_TRUE(writer.IsReadyToSend());
}

// One writer stamping several commands alike (the same clock reading) must
// not lose the later ones: stamps go out 1 ms apart.
TEST_F(RemoteCmdTest, EqualStampsAreAllTaken)
{
    CRemoteCmd writer;
    ASSERT_TRUE(writer.Open());
    CRemoteCmd reader;
    ASSERT_TRUE(reader.OpenReader());
    const SYSTEMTIME stamp = At(23, 59, 59, 999); // the bump crosses midnight
    for (DWORD k = 1; k <= 3; ++k)
        ASSERT_TRUE(writer.QueueCommandValue(k, stamp, k));
    // Each bump counts from the stamp sent before: 23:59:59.999, then 00:00:00.000 on the 15th,
    // then 00:00:00.001. The third number is the day of the week, which SameTime does not compare.
    const SYSTEMTIME expected[] = {stamp, {2024, 3, 4, 15, 0, 0, 0, 0}, {2024, 3, 5, 15, 0, 0, 0, 1}};
    for (DWORD k = 1; k <= 3; ++k) {
        ASSERT_TRUE(writer.SendNext());
        CRemoteCmd::sCmdData out{};
        ASSERT_TRUE(reader.ReadCommand(&out)) << k;
        EXPECT_EQ(out.nCode, k);
        EXPECT_TRUE(SameTime(out.time, expected[k - 1])) << k;
    }
}

// A buffer of the right name but another layout (fewer blocks): the send
// fails and the command stays first in the queue instead of being dropped.
TEST_F(RemoteCmdTest, FailedSendKeepsTheCommand)
{
    {
        CIpcBuffer other("REMOTE_CMDBUF", 1);
        ASSERT_TRUE(other.Lock());
        // One block is enough for Open to see a buffer already laid out and add nothing, so the
        // payload and value blocks stay absent.
        other.Buffer().AddBlock(1, 4, 4);
        other.Unlock();
        CRemoteCmd writer;
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.QueueCommandValue(5, At(7, 0, 0, 0), 9));
        EXPECT_FALSE(writer.SendNext());
        EXPECT_EQ(writer.GetQueueSize(), 1);
        // Had the event been set for a command that was never written, the reader would wake for
        // nothing and the writer would be held back.
        EXPECT_FALSE(EventSet(writer));
        EXPECT_FALSE(writer.WriteCommandNow(5, At(7, 0, 0, 0), nullptr, 9));

        CRemoteCmd reader;
        // Opening the reader does not reveal the wrong layout; it shows when a command is read.
        ASSERT_TRUE(reader.OpenReader());
        CRemoteCmd::sCmdData out{};
        EXPECT_FALSE(reader.ReadCommand(&out));
    }
}

TEST_F(RemoteCmdTest, WriteNowBypassesQueueAndEvent)
{
    CRemoteCmd writer;
    EXPECT_FALSE(writer.WriteCommandNow(1, At(6, 0, 0, 0), nullptr, 0)); // no buffer
    ASSERT_TRUE(writer.Open());
    CRemoteCmd reader;
    ASSERT_TRUE(reader.OpenReader());
    CRemoteCmd::sCmdData command{};
    command.time = At(6, 0, 0, 0);
    command.nCode = 4;
    command.nValue = 77;
    ASSERT_TRUE(writer.WriteCommandNow(command));
    // The direct write leaves the event alone, so a reader that waits on it is not woken.
    // ReadCommand still finds the command, because it goes by the contents of the buffer and not
    // by the event.
    EXPECT_FALSE(EventSet(reader));
    CRemoteCmd::sCmdData out{};
    ASSERT_TRUE(reader.ReadCommand(&out));
    EXPECT_EQ(out.nCode, 4u);
    EXPECT_EQ(out.nValue, 77u);
}

TEST_F(RemoteCmdTest, ClearQueueResetsTheEvent)
{
    CRemoteCmd writer;
    ASSERT_TRUE(writer.Open());
    for (WORD k = 1; k <= 3; ++k)
        ASSERT_TRUE(writer.QueueCommandValue(k, At(5, 0, 0, k), k));
    // One command is in the buffer with the event set and two are still queued, so the clearing
    // has both to deal with.
    ASSERT_TRUE(writer.SendNext());
    EXPECT_FALSE(writer.IsReadyToSend());
    writer.ClearQueue();
    // Emptying the queue alone would not do: with the event still set, the writer would stay
    // blocked until a reader came along.
    EXPECT_TRUE(writer.IsReadyToSend());
    EXPECT_EQ(writer.GetQueueSize(), 0);
}

// Two threads queue while a third hands over and the reader takes: every
// command arrives once, each thread's in its own order.
TEST_F(RemoteCmdTest, ConcurrentQueueingLosesNothing)
{
    CRemoteCmd writer;
    ASSERT_TRUE(writer.Open());
    CRemoteCmd reader;
    ASSERT_TRUE(reader.OpenReader());
    constexpr DWORD kPerThread = 40;
    std::atomic<bool> stop{false};
    // The code names the thread and the value is its running number, which lets the reader check
    // each thread's order separately.
    auto producer = [&](DWORD base) {
        for (DWORD k = 0; k < kPerThread; ++k) {
            SYSTEMTIME now;
            GetSystemTime(&now);
            // One thread can overtake the other between reading the clock and queueing, so stamps
            // may reach the queue equal or out of order. The reader must get all the commands
            // regardless.
            writer.QueueCommandValue(base, now, k);
        }
    };
    std::thread a(producer, 1);
    std::thread b(producer, 2);
    // Pauses when the last command has not been taken or the queue is empty, and otherwise tries
    // again at once. It does not stop on an empty queue, since the producers may still be adding.
    std::thread sender([&] {
        while (!stop)
            if (!writer.SendNext() || writer.GetQueueSize() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
    });

    // The number expected next, indexed by code. Codes are 1 and 2, so slot 0 stays unused.
    DWORD next[3] = {0, 0, 0};
    DWORD taken = 0;
    // A time limit, so that a lost command shows as a wrong count at the end and not as a test
    // that hangs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (taken < 2 * kPerThread && std::chrono::steady_clock::now() < end) {
        // The short timeout brings the loop back to its time limit even when no event arrives.
        if (WaitForSingleObject(reader.GetEventHandle(), 100) != WAIT_OBJECT_0)
            continue;
        CRemoteCmd::sCmdData out{};
        if (!reader.ReadCommand(&out))
            continue;
        // Checked before the code serves as an index into next.
        ASSERT_TRUE(out.nCode == 1 || out.nCode == 2);
        EXPECT_EQ(out.nValue, next[out.nCode]) << out.nCode;
        // Follows the value received instead of adding one, so a single gap is reported once and
        // not for each later command.
        next[out.nCode] = out.nValue + 1;
        ++taken;
    }
    // Set once the reading is over, because the sender loops until it sees this. The producers end
    // on their own after 40 commands each.
    stop = true;
    a.join();
    b.join();
    sender.join();
    EXPECT_EQ(taken, 2 * kPerThread);
    EXPECT_EQ(writer.GetQueueSize(), 0);
}
