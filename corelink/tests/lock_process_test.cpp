// The lock and the buffers between real processes: each child is this test
// program started again in one role.
#include "corelink/multi_ipc_buffer.h"
#include "corelink/tests/process_helper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

using namespace corelink_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStepMs = 60000; // longest wait for a child's step: only a hang takes it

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

// Changes the layout in one exclusive hold and ends: op is add (block 8 of
// 64 bytes, records of 16, filled with 0x5A), remove (the last block) or
// resize (block 0 to 128 bytes); end is exit or kill.
const int reg_change_layout = RegisterRole("change_layout", [](const std::vector<std::string>& a) {
    Hvl::MultiIPCBuffer buffer(a.at(0));
    if (!buffer.ExclusiveLock(kStepMs))
        return 1;
    if (a.at(1) == "add")
        std::memset(buffer.GetBlockData(buffer.AddBlock(8, 64, 16)), 0x5A, 64);
    else if (a[1] == "remove")
        buffer.RemoveBlock(buffer.GetBlockCount() - 1);
    else
        buffer.ResizeBlock(0, 128, false);
    buffer.Unlock();
    if (a.at(2) == "kill")
        raise(SIGKILL); // ends without closing anything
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
        // The killed creator's segments went when its management segment was
        // found abandoned, the last data segment among them.
        struct stat st {};
        EXPECT_NE(stat(ShmPath(name + "_3").c_str(), &st), 0);
    }
}

// A layout change once lived only as long as the process that made it: the
// next lock of the others showed a zero-filled buffer of the new size (no
// blocks) while the management record named it, and every later change threw
// "IPCBuffer: Inconsistent block layout".
struct LayoutChangeCase {
    const char* op;
    const char* end;
    uint32_t blocks;          // after the change
    uint32_t first_block_size;
};

class LayoutChangeSurvives : public ::testing::TestWithParam<LayoutChangeCase> {};

TEST_P(LayoutChangeSurvives, TheProcessThatMadeIt)
{
    const LayoutChangeCase c = GetParam();
    const std::string name = UniqueName("CLsurv");
    Hvl::MultiIPCBuffer buffer(name);
    ASSERT_TRUE(AddSignatureBlock(buffer));
    if (std::string(c.op) == "remove") {
        ASSERT_TRUE(buffer.ExclusiveLock(1000));
        buffer.AddBlock(2, 32, 0);
        buffer.Unlock();
    }
    const uint32_t generation = buffer.GetGeneration();

    Child changer("change_layout", {name, c.op, c.end});
    EXPECT_EQ(changer.Wait(kStepMs), std::string(c.end) == "kill" ? 128 + SIGKILL : 0);

    ASSERT_TRUE(buffer.SharedLock(1000));
    EXPECT_EQ(buffer.GetGeneration(), generation + 1);
    ASSERT_EQ(buffer.GetBlockCount(), c.blocks);
    EXPECT_EQ(buffer.GetBlockId(0), 1u);
    EXPECT_EQ(buffer.GetBlockDataSize(0), c.first_block_size);
    EXPECT_EQ(buffer.GetBlockData(0)[0], 0xAB); // the head of its first record, kept by every change
    EXPECT_EQ(buffer.GetBlockData(0)[15], 0xAB);
    if (std::string(c.op) == "add") {
        EXPECT_EQ(buffer.GetBlockId(1), 8u);
        EXPECT_EQ(buffer.GetBlockData(1)[63], 0x5A);
    }
    buffer.Unlock();

    ASSERT_TRUE(buffer.ExclusiveLock(1000));
    EXPECT_NO_THROW(buffer.AddBlock(9, 32, 0));
    EXPECT_NO_THROW(buffer.ResizeBlock(0, 96, true));
    EXPECT_NO_THROW(buffer.RemoveBlock(buffer.GetBlockCount() - 1));
    buffer.Unlock();

    // A process that opens the buffer now sees the same.
    Child viewer("see_blocks", {name});
    std::string line;
    ASSERT_TRUE(viewer.ReadLine(line, kStepMs));
    EXPECT_EQ(line.substr(0, 8), "blocks " + std::to_string(c.blocks)) << line;
    EXPECT_EQ(viewer.Wait(kStepMs), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LayoutChangeSurvives,
    ::testing::Values(LayoutChangeCase{"add", "exit", 2, 64}, LayoutChangeCase{"add", "kill", 2, 64},
                      LayoutChangeCase{"remove", "exit", 1, 64}, LayoutChangeCase{"remove", "kill", 1, 64},
                      LayoutChangeCase{"resize", "exit", 1, 128}, LayoutChangeCase{"resize", "kill", 1, 128}));

// When the current segment is gone all the same (removed from outside), a
// lock never presents a zero-filled buffer: a holder keeps the generation it
// still maps, its next exclusive lock makes that current again, and an object
// that maps nothing yet starts from a sound empty layout.
TEST(LockProcesses, MissingCurrentSegmentFallsBackToASoundLayout)
{
    const std::string name = UniqueName("CLmiss");
    Hvl::MultiIPCBuffer buffer(name);
    ASSERT_TRUE(AddSignatureBlock(buffer));
    Child changer("change_layout", {name, "add", "exit"});
    ASSERT_EQ(changer.Wait(kStepMs), 0);
    const uint32_t lost = buffer.GetGeneration();
    ASSERT_EQ(std::remove(ShmPath(name + "_" + std::to_string(lost)).c_str()), 0);

    {
        // Maps nothing of the buffer before: an empty layout, and usable.
        Hvl::MultiIPCBuffer fresh(name);
        EXPECT_EQ(fresh.GetGeneration(), lost + 1);
        ASSERT_TRUE(fresh.SharedLock(1000));
        EXPECT_EQ(fresh.GetBlockCount(), 0u);
        fresh.Unlock();
    }
    ASSERT_EQ(std::remove(ShmPath(name + "_" + std::to_string(lost + 1)).c_str()), 0);

    ASSERT_TRUE(buffer.SharedLock(1000));
    ASSERT_EQ(buffer.GetBlockCount(), 1u); // the generation it still maps, whole
    EXPECT_EQ(buffer.GetBlockData(0)[63], 0xAB);
    buffer.Unlock();
    ASSERT_TRUE(buffer.ExclusiveLock(1000));
    EXPECT_EQ(buffer.GetGeneration(), lost + 2);
    EXPECT_NO_THROW(buffer.AddBlock(9, 32, 0));
    buffer.Unlock();

    Child viewer("see_blocks", {name});
    std::string line;
    ASSERT_TRUE(viewer.ReadLine(line, kStepMs));
    EXPECT_EQ(line, "blocks 2 1:64:16 9:32:32 gen " + std::to_string(lost + 3) + " dirty");
    EXPECT_EQ(viewer.Wait(kStepMs), 0);
}

// Owner death: the semaphore and the reader count have no owner, so a holder
// killed inside must not block the core and every driver for ever.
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
