// The byte layout of the management segment, the header and the block
// descriptors, as the core reads them: fixtures written byte by byte, and an
// independent reader in Python over the segment files.
#include "corelink/multi_ipc_buffer.h"
#include "corelink/tests/process_helper.h"
#include "tools/test-support/independent_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using corelink_test::UniqueName;

namespace {

struct Bytes {
    std::vector<unsigned char> b;
    Bytes& u32(uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<unsigned char>(v >> (8 * k)));
        return *this;
    }
    Bytes& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int k = 0; k < 8; ++k)
            b.push_back(static_cast<unsigned char>(bits >> (8 * k)));
        return *this;
    }
    Bytes& raw(std::initializer_list<unsigned char> v)
    {
        b.insert(b.end(), v);
        return *this;
    }
};

// A buffer of two blocks: id 7, 8 bytes of 4-byte records, one record
// "DE AD BE EF", time MJD 60000 + 3600.5 s; ring block id 9, 2 records of 2
// bytes, one appended record "01 02".
std::string MakeFixtureBuffer(Hvl::MultiIPCBuffer& buffer)
{
    EXPECT_TRUE(buffer.ExclusiveLock(1000));
    buffer.AddBlock(7, 8, 4);
    buffer.AddRingBlock(9, 4, 2);
    const unsigned char rec[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::memcpy(buffer.GetRecordPtr(0, 0), rec, 4);
    buffer.SetRecordCount(0, 1);
    buffer.SetBlockTime(0, sHVLTime(60000, 3600.5));
    const unsigned char ring[2] = {1, 2};
    buffer.AppendRingRecord(1, ring, 2);
    buffer.Unlock();
    return std::to_string(buffer.GetGeneration());
}

} // namespace

TEST(IpcLayout, DataSegmentBytesAreTheWireFormat)
{
    const std::string name = UniqueName("LYbytes");
    Hvl::MultiIPCBuffer buffer(name);
    const std::string generation = MakeFixtureBuffer(buffer);
    ASSERT_EQ(generation, "3");

    Hvl::SharedMemorySegment management(name + "_MNGT", 0, 8);
    Bytes m;
    m.u32(24 + 2 * 56 + 12).u32(3);
    EXPECT_EQ(std::memcmp(management.GetView(), m.b.data(), 8), 0);

    // Header change counter: AddBlock twice, then the unlock of the hold that
    // changed blocks.
    Bytes e;
    e.u32(2).u32(3).u32(60000).u32(0).f64(3600.5); // header
    // block 0: id, size, changes (record pointer, count, time), reserved
    e.u32(7).u32(8).u32(3).u32(0).u32(60000).u32(0).f64(3600.5);
    e.u32(1).u32(0).u32(4).u32(0).u32(0).u32(0);
    // block 1: changes: ring flag, record pointer
    e.u32(9).u32(4).u32(2).u32(0).u32(0).u32(0).f64(-1.0);
    e.u32(1).u32(1).u32(2).u32(1).u32(8).u32(0);
    e.raw({0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0}).raw({1, 2, 0, 0});
    ASSERT_EQ(e.b.size(), 148u);

    Hvl::SharedMemorySegment data(name + "_" + generation, 0, 148);
    const auto* got = static_cast<const unsigned char*>(data.GetView());
    for (size_t k = 0; k < e.b.size(); ++k)
        ASSERT_EQ(got[k], e.b[k]) << "byte " << k;
}

TEST(IpcLayout, LayoutCheckRejectsDescriptorsOutsideTheSegment)
{
    Bytes s;
    s.u32(1).u32(0).u32(0).u32(0).f64(-1.0);
    s.u32(1).u32(4).u32(0).u32(0).u32(0).u32(0).f64(-1.0).u32(0).u32(0).u32(4).u32(0).u32(0).u32(0);
    s.raw({1, 2, 3, 4});
    EXPECT_TRUE(Hvl::IpcBuffer::LayoutSound(s.b.data(), s.b.size()));
    EXPECT_FALSE(Hvl::IpcBuffer::LayoutSound(s.b.data(), s.b.size() - 1)); // data past the end
    Bytes more = s;
    more.b[0] = 2; // a second descriptor that is not there
    EXPECT_FALSE(Hvl::IpcBuffer::LayoutSound(more.b.data(), more.b.size()));
    Bytes gap = s;
    gap.b[24 + 48] = 1; // data offset 1: a gap
    EXPECT_FALSE(Hvl::IpcBuffer::LayoutSound(gap.b.data(), gap.b.size()));
    EXPECT_FALSE(Hvl::IpcBuffer::DescriptorInside(100, 2, 1));
    EXPECT_TRUE(Hvl::IpcBuffer::DescriptorInside(136, 2, 1));
    EXPECT_FALSE(Hvl::IpcBuffer::DataRangeInside(100, 0xFFFFFFFFu, 0, 1));
}

TEST(IpcLayout, PythonReaderAgrees)
{
    HVL_REQUIRE_PYTHON3();
    const std::string name = UniqueName("LYpy");
    Hvl::MultiIPCBuffer buffer(name);
    MakeFixtureBuffer(buffer);
    const hvl_test::reader_output read = hvl_test::RunPythonReader(HVL_TEST_DATA_DIR "/read_layout.py",
                                                                   corelink_test::ShmPath(name + "_MNGT") +
                                                                       " " + corelink_test::ShmPath(name));
    const std::string& out = read.text;
    EXPECT_EQ(read.status, 0) << out;
    EXPECT_EQ(out, "management size=148 generation=3\n"
                   "header count=2 changes=3 day=60000 seconds=3600.5\n"
                   "block 0 id=7 size=8 records=1 next=0 record_size=4 flags=0 offset=0 day=60000 "
                   "seconds=3600.5 first=deadbeef\n"
                   "block 1 id=9 size=4 records=1 next=1 record_size=2 flags=1 offset=8 day=0 "
                   "seconds=-1.0 first=01020000\n"
                   "layout ok\n");
}
