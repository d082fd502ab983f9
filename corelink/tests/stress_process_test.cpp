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
    // A resized buffer's newest segment lives as long as some process holds it,
    // as a named section does: a process that resizes and then ends before the
    // others have locked again takes the contents with it. Resizing stops well
    // before the end so that every process has followed the last one.
    const auto resize_until = end - std::chrono::milliseconds(std::min(run_ms / 2, 1000));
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
            if (rng() % 16 == 0 && std::chrono::steady_clock::now() < resize_until) {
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

}
