// The lock and the buffers between real processes: each child is this test
// program started again in one role.
#include "corelink/multi_ipc_buffer.h"
#include "corelink/tests/process_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

using namespace corelink_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStepMs = 10000; // longest wait for a child's step

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

uint32_t ReaderCountOf(const std::string& name)
{
    const uint32_t zero = 0;
    Hvl::SharedMemorySegment count(name + "_MEM1", 0, 4, &zero);
    return *static_cast<const uint32_t*>(count.GetView());
}

// Waits for a command line from the parent; a missing parent ends the child.
bool Await(const std::string& command)
{
    std::string line;
    return Receive(line, 60000) && line == command;
}
bool AwaitGo()
{
    return Await("go");
}

const int reg_see_blocks = RegisterRole("see_blocks", [](const std::vector<std::string>& a) {
    Hvl::MultiIPCBuffer buffer(a.at(0));
    if (!buffer.SharedLock(kStepMs))
        return 1;
    std::string text = "blocks " + std::to_string(buffer.GetBlockCount());
    bool zero = true;
    for (uint32_t i = 0; i < buffer.GetBlockCount(); ++i) {
        text += " " + std::to_string(buffer.GetBlockId(i)) + ":" + std::to_string(buffer.GetBlockDataSize(i)) +
                ":" + std::to_string(buffer.GetRecordSize(i));
        const unsigned char* p = buffer.GetBlockData(i);
        for (uint32_t k = 0; k < buffer.GetBlockDataSize(i); ++k)
            zero = zero && p[k] == 0;
    }
    text += " gen " + std::to_string(buffer.GetGeneration()) + (zero ? " zero" : " dirty");
    buffer.Unlock();
    Report(text);
    return 0;
});

// Holds the shared lock until told to go.
const int reg_reader = RegisterRole("reader", [](const std::vector<std::string>& a) {
    Hvl::MultiIPCBuffer buffer(a.at(0));
    Report("ready");
    if (!Await("lock"))
        return 1;
    Report("waiting");
    if (!buffer.SharedLock(kStepMs)) {
        Report("failed");
        return 1;
    }
    Report("locked");
    if (!AwaitGo())
        return 1;
    buffer.Unlock();
    Report("unlocked");
    return 0;
});

// Holds the exclusive lock until told to go; with a second argument it first
// writes that byte into the whole of block 0.
const int reg_writer = RegisterRole("writer", [](const std::vector<std::string>& a) {
    Hvl::MultiIPCBuffer buffer(a.at(0));
    Report("ready");
    if (!Await("lock"))
        return 1;
    Report("waiting");
    if (!buffer.ExclusiveLock(kStepMs)) {
        Report("failed");
        return 1;
    }
    if (a.size() > 1 && buffer.GetBlockCount() > 0)
        std::memset(buffer.GetBlockData(0), std::stoi(a[1]), buffer.GetBlockDataSize(0));
    Report("locked");
    if (!AwaitGo())
        return 1;
    buffer.Unlock();
    Report("unlocked");
    return 0;
});

// Creates a buffer with two filled blocks and ends, closing everything.
const int reg_creator = RegisterRole("creator", [](const std::vector<std::string>& a) {
    Hvl::MultiIPCBuffer buffer(a.at(0));
    if (!buffer.ExclusiveLock(kStepMs))
        return 1;
    buffer.AddBlock(1, 64, 16);
    buffer.AddBlock(2, 32, 0);
    std::memset(buffer.GetBlockData(0), 0xAB, 64);
    buffer.Unlock();
    Report("created " + std::to_string(buffer.GetGeneration()));
    if (a.size() > 1 && a[1] == "hold")
        AwaitGo(); // the parent kills it while it still has the buffer open
    return 0;
});

// Starts a child in a role and waits until it has opened the buffer. Opening
// takes the buffer's exclusive lock for a moment, so children open before
// anyone holds the lock, and lock when told to.
std::unique_ptr<Child> Open(const std::string& role, const std::vector<std::string>& args)
{
    auto child = std::make_unique<Child>(role, args);
    EXPECT_TRUE(child->Expect("ready", kStepMs)) << role;
    return child;
}

} // namespace

TEST(LockProcesses, BlocksAddedInOneProcessAreSeenByAnotherAfterItsLock)
{
    const std::string name = UniqueName("CLblk");
    Hvl::MultiIPCBuffer buffer(name);
    ASSERT_TRUE(buffer.ExclusiveLock(1000));
    buffer.AddBlock(11, 100, 10);
    buffer.AddBlock(22, 200, 20);
    buffer.AddBlock(33, 300, 0);
    buffer.Unlock();

    Child b("see_blocks", {name});
    std::string line;
    ASSERT_TRUE(b.ReadLine(line, kStepMs));
    EXPECT_EQ(line, "blocks 3 11:100:10 22:200:20 33:300:300 gen 4 zero");
    EXPECT_EQ(b.Wait(kStepMs), 0);
}

TEST(LockProcesses, TwoReadersInTwoProcessesAreInsideAtOnce)
{
    const std::string name = UniqueName("CLrd");
    Hvl::MultiIPCBuffer buffer(name);
    auto r1 = Open("reader", {name});
    auto r2 = Open("reader", {name});
    r1->Send("lock");
    ASSERT_TRUE(r1->Expect("locked", kStepMs));
    r2->Send("lock");
    ASSERT_TRUE(r2->Expect("locked", kStepMs));
    EXPECT_EQ(ReaderCountOf(name), 2u);
    // The readers hold the semaphore as a group: no writer gets in.
    EXPECT_FALSE(buffer.ExclusiveLock(0));

    r1->Send("go");
    ASSERT_TRUE(r1->Expect("unlocked", kStepMs));
    EXPECT_EQ(ReaderCountOf(name), 1u);
    EXPECT_FALSE(buffer.ExclusiveLock(0)); // the second reader still holds it

    r2->Send("go");
    ASSERT_TRUE(r2->Expect("unlocked", kStepMs));
    EXPECT_EQ(ReaderCountOf(name), 0u);
    ASSERT_TRUE(buffer.ExclusiveLock(0)); // the last reader out released it
    buffer.Unlock();
    EXPECT_EQ(r1->Wait(kStepMs), 0);
    EXPECT_EQ(r2->Wait(kStepMs), 0);
}

TEST(LockProcesses, WaitingWriterKeepsLateReaderOutUntilReadersInsideLeave)
{
    const std::string name = UniqueName("CLturn");
    Hvl::MultiIPCBuffer buffer(name);
    auto r1 = Open("reader", {name});
    auto r2 = Open("reader", {name});
    auto w = Open("writer", {name});
    auto r3 = Open("reader", {name});
    r1->Send("lock");
    r2->Send("lock");
    ASSERT_TRUE(r1->Expect("locked", kStepMs));
    ASSERT_TRUE(r2->Expect("locked", kStepMs));

    w->Send("lock");
    ASSERT_TRUE(w->Expect("waiting", kStepMs));
    ASSERT_TRUE(w->Silent(300)); // waits for the readers, holding the turnstile

    r3->Send("lock");
    ASSERT_TRUE(r3->Expect("waiting", kStepMs));
    EXPECT_TRUE(r3->Silent(300)); // kept out behind the writer
    EXPECT_EQ(ReaderCountOf(name), 2u);

    r1->Send("go");
    ASSERT_TRUE(r1->Expect("unlocked", kStepMs));
    EXPECT_TRUE(w->Silent(200));
    EXPECT_TRUE(r3->Silent(0));
    r2->Send("go");
    ASSERT_TRUE(r2->Expect("unlocked", kStepMs));

    ASSERT_TRUE(w->Expect("locked", kStepMs)); // the writer first
    EXPECT_TRUE(r3->Silent(300));              // the late reader still waits
    w->Send("go");
    ASSERT_TRUE(w->Expect("unlocked", kStepMs));
    ASSERT_TRUE(r3->Expect("locked", kStepMs)); // then the late reader
    r3->Send("go");
    ASSERT_TRUE(r3->Expect("unlocked", kStepMs));
    for (auto* c : {r1.get(), r2.get(), w.get(), r3.get()})
        EXPECT_EQ(c->Wait(kStepMs), 0);
}

TEST(LockProcesses, SharedLockWithTimeOutZeroOnExclusivelyHeldBufferFailsAtOnce)
{
    const std::string name = UniqueName("CLzero");
    Hvl::MultiIPCBuffer buffer(name);
    auto w = Open("writer", {name});
    w->Send("lock");
    ASSERT_TRUE(w->Expect("locked", kStepMs));

    const auto start = Clock::now();
    EXPECT_FALSE(buffer.SharedLock(0));
    EXPECT_LT(MsSince(start), 40);
    EXPECT_FALSE(buffer.IsLocked());
    EXPECT_EQ(ReaderCountOf(name), 0u);
    EXPECT_FALSE(buffer.ExclusiveLock(0));

    w->Send("go");
    ASSERT_TRUE(w->Expect("unlocked", kStepMs));
    EXPECT_TRUE(buffer.SharedLock(0));
    buffer.Unlock();
    EXPECT_EQ(w->Wait(kStepMs), 0);
}

TEST(LockProcesses, BufferCreatedAgainAfterEveryProcessClosedItStartsFromInitialData)
{
    for (const char* how : {"exit", "hold"}) {
        SCOPED_TRACE(how);
        const std::string name = UniqueName("CLlast");
        {
            Child c("creator", {name, how});
            ASSERT_TRUE(c.Expect("created 3", kStepMs));
            if (std::string(how) == "hold")
                c.Kill(); // ends without closing anything
            else
                EXPECT_EQ(c.Wait(kStepMs), 0);
        }
        Hvl::MultiIPCBuffer buffer(name);
        EXPECT_EQ(buffer.GetGeneration(), 1u);
        EXPECT_EQ(buffer.GetSize(), 24u);
        ASSERT_TRUE(buffer.SharedLock(1000));
        EXPECT_EQ(buffer.GetBlockCount(), 0u);
        EXPECT_EQ(ReaderCountOf(name), 1u);
        buffer.Unlock();
        EXPECT_EQ(ReaderCountOf(name), 0u);
        // The killed creator's last data segment has no holder left, and no
        // one opens that name again to renew it.
        std::remove(ShmPath(name + "_3").c_str());
    }
}

// Owner death: the semaphore and the reader count have no owner, so a holder
// killed inside used to block the core and every driver for ever.
TEST(LockProcesses, KilledWriterDoesNotBlockTheOthers)
{
    const std::string name = UniqueName("CLkw");
    Hvl::MultiIPCBuffer buffer(name);
    ASSERT_TRUE(buffer.ExclusiveLock(1000));
    buffer.AddBlock(5, 64, 16);
    std::memset(buffer.GetBlockData(0), 0x11, 64);
    buffer.Unlock();

    auto w = Open("writer", {name, "34"}); // fills block 0 with 0x22 while it holds the lock
    auto r = Open("reader", {name});
    w->Send("lock");
    ASSERT_TRUE(w->Expect("locked", kStepMs));
    r->Send("lock"); // queues behind the writer
    ASSERT_TRUE(r->Expect("waiting", kStepMs));
    ASSERT_TRUE(r->Silent(200));

    w->Kill();
    const auto start = Clock::now();
    ASSERT_TRUE(r->Expect("locked", 2000)); // the waiting reader gets in
    EXPECT_LT(MsSince(start), 1000);
    ASSERT_TRUE(buffer.SharedLock(1000)); // and another joins it
    EXPECT_EQ(ReaderCountOf(name), 2u);
    EXPECT_EQ(buffer.GetBlockCount(), 1u);
    EXPECT_EQ(buffer.GetBlockId(0), 5u);
    EXPECT_EQ(buffer.GetBlockDataSize(0), 64u);
    EXPECT_EQ(buffer.GetBlockData(0)[63], 0x22);
    buffer.Unlock();
    r->Send("go");
    ASSERT_TRUE(r->Expect("unlocked", kStepMs));
    EXPECT_EQ(ReaderCountOf(name), 0u);
    ASSERT_TRUE(buffer.ExclusiveLock(1000));
    buffer.Unlock();
    EXPECT_EQ(r->Wait(kStepMs), 0);
}

TEST(LockProcesses, KilledReaderDoesNotBlockAWriterButLiveReadersStillDo)
{
    const std::string name = UniqueName("CLkr");
    Hvl::MultiIPCBuffer buffer(name);
    auto live = Open("reader", {name});
    auto doomed = Open("reader", {name});
    auto w = Open("writer", {name});
    live->Send("lock");
    doomed->Send("lock");
    ASSERT_TRUE(live->Expect("locked", kStepMs));
    ASSERT_TRUE(doomed->Expect("locked", kStepMs));
    doomed->Kill();

    // The live reader keeps the writer out: recovery gives back only the
    // dead one's hold.
    EXPECT_FALSE(buffer.ExclusiveLock(300));
    EXPECT_EQ(ReaderCountOf(name), 1u);

    w->Send("lock");
    ASSERT_TRUE(w->Expect("waiting", kStepMs));
    EXPECT_TRUE(w->Silent(200));
    live->Send("go");
    ASSERT_TRUE(live->Expect("unlocked", kStepMs));
    const auto start = Clock::now();
    ASSERT_TRUE(w->Expect("locked", 2000));
    EXPECT_LT(MsSince(start), 1000);
    w->Send("go");
    ASSERT_TRUE(w->Expect("unlocked", kStepMs));
    EXPECT_EQ(ReaderCountOf(name), 0u);
    EXPECT_EQ(live->Wait(kStepMs), 0);
    EXPECT_EQ(w->Wait(kStepMs), 0);
}

TEST(LockProcesses, LastReaderKilledFreesTheBufferForAWriter)
{
    const std::string name = UniqueName("CLkl");
    Hvl::MultiIPCBuffer buffer(name);
    auto r = Open("reader", {name});
    r->Send("lock");
    ASSERT_TRUE(r->Expect("locked", kStepMs));
    r->Kill();
    const auto start = Clock::now();
    ASSERT_TRUE(buffer.ExclusiveLock(2000));
    EXPECT_LT(MsSince(start), 1000);
    buffer.Unlock();
    EXPECT_EQ(ReaderCountOf(name), 0u);
    ASSERT_TRUE(buffer.SharedLock(0));
    EXPECT_EQ(ReaderCountOf(name), 1u);
    buffer.Unlock();
}
