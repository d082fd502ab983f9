// Several processes write and read checksummed records under the lock for a
// few seconds; every record read must be one that was written whole.
#include "corelink/multi_ipc_buffer.h"
#include "corelink/tests/process_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

using namespace corelink_test;

namespace {

constexpr uint32_t kRecordSize = 496;
constexpr uint32_t kRecords = 16;

uint64_t Fnv1a(const unsigned char* p, size_t n)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// A record is its payload and, in its last 8 bytes, the checksum of the rest.
bool RecordWhole(const unsigned char* r)
{
    bool zero = true;
    for (uint32_t i = 0; i < kRecordSize && zero; ++i)
        zero = r[i] == 0;
    if (zero)
        return true; // never written
    uint64_t sum;
    std::memcpy(&sum, r + kRecordSize - 8, 8);
    return sum == Fnv1a(r, kRecordSize - 8);
}

const int reg_stress = RegisterRole("stress", [](const std::vector<std::string>& a) {
    Hvl::MultiIPCBuffer buffer(a.at(0));
    const int run_ms = std::stoi(a.at(1));
    std::mt19937 rng(static_cast<uint32_t>(std::stoul(a.at(2))));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(run_ms);
    unsigned long writes = 0, reads = 0, bad = 0, failed = 0, resizes = 0;
    unsigned char record[kRecordSize];
    while (std::chrono::steady_clock::now() < end) {
        if (rng() % 4 == 0) {
            if (!buffer.ExclusiveLock(5000)) {
                ++failed;
                continue;
            }
            for (uint32_t i = 0; i + 8 < kRecordSize; ++i)
                record[i] = static_cast<unsigned char>(rng());
            const uint64_t sum = Fnv1a(record, kRecordSize - 8);
            std::memcpy(record + kRecordSize - 8, &sum, 8);
            unsigned char* target = buffer.GetRecordPtr(0, rng() % kRecords);
            // Written in two halves with a pause between: a reader let in by
            // a broken lock would see a torn record.
            std::memcpy(target, record, kRecordSize / 2);
            std::this_thread::yield();
            std::memcpy(target + kRecordSize / 2, record + kRecordSize / 2, kRecordSize / 2);
            if (rng() % 16 == 0) {
                // Blocks come and go, so every process keeps following new segments.
                if (buffer.GetBlockCount() > 1)
                    buffer.RemoveBlock(buffer.GetBlockCount() - 1);
                else
                    buffer.AddBlock(99, 64 + rng() % 512, 0);
                ++resizes;
            }
            buffer.Unlock();
            ++writes;
        } else {
            if (!buffer.SharedLock(5000)) {
                ++failed;
                continue;
            }
            for (uint32_t r = 0; r < buffer.GetRecordCount(0); ++r) {
                std::memcpy(record, buffer.GetRecordPtr(0, r), kRecordSize);
                if (!RecordWhole(record))
                    ++bad;
            }
            buffer.Unlock();
            ++reads;
        }
    }
    Report("done " + std::to_string(writes) + " " + std::to_string(reads) + " " + std::to_string(bad) + " " +
           std::to_string(failed) + " " + std::to_string(resizes));
    return 0;
});

} // namespace

TEST(LockStress, RecordsReadUnderTheLockAreAlwaysWhole)
{
    const std::string name = UniqueName("CLstress");
    Hvl::MultiIPCBuffer buffer(name);
    ASSERT_TRUE(buffer.ExclusiveLock(1000));
    buffer.AddBlock(1, kRecordSize * kRecords, kRecordSize);
    buffer.SetRecordCount(0, kRecords);
    buffer.Unlock();

    constexpr int kProcesses = 4;
    constexpr int kRunMs = 3000;
    std::vector<std::unique_ptr<Child>> children;
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(std::make_unique<Child>(
            "stress", std::vector<std::string>{name, std::to_string(kRunMs), std::to_string(1234 + p)}));

    unsigned long total_writes = 0, total_reads = 0;
    for (auto& c : children) {
        std::string line;
        ASSERT_TRUE(c->ReadLine(line, kRunMs + 20000));
        std::istringstream in(line);
        std::string word;
        unsigned long writes = 0, reads = 0, bad = 1, failed = 1, resizes = 0;
        in >> word >> writes >> reads >> bad >> failed >> resizes;
        EXPECT_EQ(word, "done");
        EXPECT_EQ(bad, 0u) << line;
        EXPECT_EQ(failed, 0u) << line;
        total_writes += writes;
        total_reads += reads;
        EXPECT_EQ(c->Wait(10000), 0);
    }
    EXPECT_GT(total_writes, 0u);
    EXPECT_GT(total_reads, 0u);
    // The processes resized until they ended: the last layout outlives them.
    ASSERT_TRUE(buffer.SharedLock(1000));
    ASSERT_GE(buffer.GetBlockCount(), 1u);
    EXPECT_EQ(buffer.GetBlockId(0), 1u);
    EXPECT_EQ(buffer.GetRecordCount(0), kRecords);
    buffer.Unlock();
}

// Holds the lock again and again, changing the layout in every exclusive
// hold, until it is killed. Block 0 (id 1) carries a fixed signature that
// only the parent writes; blocks after it come and go.
const int reg_churn = RegisterRole("churn", [](const std::vector<std::string>& a) {
    Hvl::MultiIPCBuffer buffer(a.at(0));
    std::mt19937 rng(static_cast<uint32_t>(std::stoul(a.at(1))));
    Report("ready");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
        if (rng() % 5 == 0) {
            if (!buffer.SharedLock(5000))
                return 1;
            for (uint32_t i = 0; i < buffer.GetBlockCount(); ++i)
                (void)buffer.GetBlockDataSize(i);
            buffer.Unlock();
            continue;
        }
        if (!buffer.ExclusiveLock(5000))
            return 1;
        for (uint32_t changes = 1 + rng() % 3; changes > 0; --changes) {
            const uint32_t count = buffer.GetBlockCount();
            switch (count < 2 ? 0 : rng() % 3) {
            case 0: {
                const uint32_t size = 16 + rng() % 256;
                const uint32_t i = rng() % 2 ? buffer.AddRingBlock(50 + count, size, 16)
                                             : buffer.AddBlock(50 + count, size, 0);
                std::memset(buffer.GetBlockData(i), static_cast<int>(50 + count), size);
                break;
            }
            case 1:
                buffer.RemoveBlock(1 + rng() % (count - 1));
                break;
            default:
                buffer.ResizeBlock(1 + rng() % (count - 1), 16 + rng() % 512, rng() % 2 == 0);
                break;
            }
        }
        buffer.Unlock();
    }
    return 0;
});

// Every block's data lie inside the segment, one after the other, filling it.
::testing::AssertionResult LayoutConsistent(Hvl::MultiIPCBuffer& buffer)
{
    const uint32_t count = buffer.GetBlockCount();
    uint64_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Hvl::IpcBuffer::sBlockDescriptor* d = buffer.GetDescriptor(i);
        if (d->data_offset != offset)
            return ::testing::AssertionFailure() << "block " << i << " at " << d->data_offset << ", not " << offset;
        offset += d->data_size;
    }
    if (Hvl::IpcBuffer::HeaderBytes(count) + offset != buffer.GetSize())
        return ::testing::AssertionFailure() << count << " blocks of " << offset << " bytes in " << buffer.GetSize();
    return ::testing::AssertionSuccess();
}

// Holders killed at random points of their holds, layout changes among them:
// after each round the survivor gets the lock, sees a consistent layout with
// its signature block intact, and can change it.
TEST(LockStress, SurvivorOfHoldersKilledAtRandomKeepsASoundBuffer)
{
    const std::string name = UniqueName("CLkill");
    Hvl::MultiIPCBuffer buffer(name);
    ASSERT_TRUE(AddSignatureBlock(buffer));

    std::mt19937 rng(20240611);
    constexpr int kRounds = 8;
    constexpr int kHolders = 3; // started together, killed one after another
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<Child>> holders;
        for (int h = 0; h < kHolders; ++h)
            holders.push_back(std::make_unique<Child>(
                "churn", std::vector<std::string>{name, std::to_string(rng())}));
        for (auto& h : holders)
            ASSERT_TRUE(h->Expect("ready", 60000));
        for (auto& h : holders) {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
            h->Kill();
        }

        SCOPED_TRACE("round " + std::to_string(round));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(buffer.ExclusiveLock(5000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        ASSERT_TRUE(LayoutConsistent(buffer));
        ASSERT_GE(buffer.GetBlockCount(), 1u);
        EXPECT_EQ(buffer.GetBlockId(0), 1u);
        EXPECT_EQ(buffer.GetBlockDataSize(0), 64u);
        const unsigned char* signature = buffer.GetBlockData(0);
        EXPECT_TRUE(std::all_of(signature, signature + 64, [](unsigned char b) { return b == 0xAB; }));
        const uint32_t count = buffer.GetBlockCount();
        ASSERT_NO_THROW(buffer.AddBlock(7, 40, 8));
        ASSERT_NO_THROW(buffer.ResizeBlock(count, 80, true));
        ASSERT_NO_THROW(buffer.RemoveBlock(count));
        EXPECT_EQ(buffer.GetBlockCount(), count);
        EXPECT_TRUE(LayoutConsistent(buffer));
        buffer.Unlock();
    }
}
