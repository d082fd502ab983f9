#include "corelink/SettingsBufferMap.h"
#include "corelink/tests/process_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using corelink_test::UniqueName;

namespace
{

// Kernel objects of this run live in a namespace of their own, so that no
// live core or driver is met.
const bool namespace_set = [] {
    if (!std::getenv("HVL_KERNEL_NAMESPACE"))
        setenv("HVL_KERNEL_NAMESPACE", ("settingsmaptest" + std::to_string(getpid())).c_str(), 1);
    return true;
}();

template <class T> void Put(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

struct BlockSpec {
    DWORD record_size;
    DWORD capacity;
};

// Plays the core: creates the buffer with the given blocks (ids 1, 2, ...),
// each record_size x capacity bytes.
class CoreWriter
{
  public:
    CoreWriter(const std::string& name, const std::vector<BlockSpec>& blocks) : m_buffer(name.c_str(), 1)
    {
        EXPECT_TRUE(m_buffer.Lock());
        std::vector<DWORD> ids, sizes, records;
        for (size_t k = 0; k < blocks.size(); ++k) {
            ids.push_back(static_cast<DWORD>(k + 1));
            sizes.push_back(blocks[k].record_size * blocks[k].capacity);
            records.push_back(blocks[k].record_size);
        }
        m_buffer.AddBlocks(static_cast<int>(blocks.size()), ids.data(), sizes.data(), records.data());
        m_buffer.Unlock();
    }
    // Writes record r of block b from raw bytes and raises the record count
    // to at least r.
    void Write(int b, int r, const void* bytes, size_t size)
    {
        ASSERT_TRUE(m_buffer.Lock());
        EXPECT_EQ(m_buffer.WriteRecord(b, r, bytes, size), 1);
        if (m_buffer.Buffer().GetRecordCount(static_cast<uint32_t>(b - 1)) < static_cast<uint32_t>(r))
            m_buffer.Buffer().SetRecordCount(static_cast<uint32_t>(b - 1), static_cast<uint32_t>(r));
        m_buffer.Unlock();
    }
    void SetRecordCount(int b, uint32_t n)
    {
        ASSERT_TRUE(m_buffer.Lock());
        m_buffer.Buffer().SetRecordCount(static_cast<uint32_t>(b - 1), n);
        m_buffer.Unlock();
    }

  private:
    CIpcBuffer m_buffer;
};

// The settings blocks 1 to 34 with the record sizes the core uses.
std::vector<BlockSpec> SettingsBlocks()
{
    std::vector<BlockSpec> blocks(34, BlockSpec{4, 1});
    blocks[0] = {40, 1};
    blocks[1] = {776, 1};
    blocks[2] = {16, 1};
    blocks[3] = {240, 4};
    blocks[4] = {128, 4};
    blocks[5] = {16, 1};
    blocks[6] = {16, 1};
    blocks[7] = {4, 2};
    blocks[8] = {3080, 1};
    blocks[32] = {1, 2};
    blocks[33] = {1, 1};
    return blocks;
}

void WriteName(CoreWriter& core, int b, const char* text, size_t record_size = 16)
{
    std::vector<unsigned char> record(record_size, 0);
    std::memcpy(record.data(), text, std::min(record_size, std::strlen(text)));
    core.Write(b, 1, record.data(), record.size());
}

} // namespace

// The driver settings record as the core writes it, byte by byte: the IPv4
// address as bytes 8 to 11, the port at 24, the output interval at 40.
TEST(SettingsBufferMap, DriverSettingsFieldsReadFromTheCoresBuffer)
{
    const std::string name = UniqueName("SMsettings") + "_SETTINGS";
    CoreWriter core(name, SettingsBlocks());
    unsigned char sys[776] = {};
    Put<uint32_t>(sys + 0, 776);
    sys[4] = 2;
    sys[8] = 10;
    sys[9] = 1;
    sys[10] = 2;
    sys[11] = 3;
    Put<int32_t>(sys + 12, 8);
    Put<int32_t>(sys + 16, 0);
    Put<int32_t>(sys + 20, 2);
    Put<int32_t>(sys + 24, 4001);
    Put<int32_t>(sys + 28, 15);
    Put<float>(sys + 40, 1.5f);
    sys[56] = 0x0D;
    Put<int32_t>(sys + 64, 42);
    std::memcpy(sys + 80, "HelmLink", 8);
    std::memset(sys + 156, 'p', 261); // a path without its terminator
    core.Write(SETTINGS_BLOCK_DRIVER_SETTINGS, 1, sys, sizeof sys);

    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    sSysDef settings;
    ASSERT_TRUE(ReadDriverSettings(reader, settings));
    reader.Unlock();
    EXPECT_EQ(settings.GetIpv4Text(), "10.1.2.3");
    EXPECT_EQ(settings.nPort, 4001);
    EXPECT_EQ(settings.fOutputInterval, 1.5f);
    EXPECT_EQ(settings.nByteSize, 8);
    EXPECT_EQ(settings.nParity, 2);
    EXPECT_EQ(settings.nEventChar & 0xFF, 0x0D);
    EXPECT_EQ(settings.nId, 42);
    EXPECT_EQ(settings.nSystemType, 15);
    EXPECT_EQ(settings.GetName(), "HelmLink");
    EXPECT_EQ(DefFieldText(settings.szPath1), std::string(260, 'p'));
}

TEST(SettingsBufferMap, NamesAreAtMostFifteenCharacters)
{
    const std::string name = UniqueName("SMnames") + "_SETTINGS";
    std::vector<BlockSpec> blocks = SettingsBlocks();
    blocks[6] = {32, 1}; // a core whose record is longer than the name field
    CoreWriter core(name, blocks);
    WriteName(core, SETTINGS_BLOCK_MONITOR_NAME, "MONITOR_BUF_15c");  // 15 characters and the zero
    WriteName(core, SETTINGS_BLOCK_RESULT_NAME1, "RESULT_BUFFER_16"); // 16 characters, no zero
    WriteName(core, SETTINGS_BLOCK_RESULT_NAME2, "A_NAME_LONGER_THAN_SIXTEEN", 32);

    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    struct Case {
        int block;
        const char* expected;
    };
    const Case cases[] = {
        {SETTINGS_BLOCK_MONITOR_NAME, "MONITOR_BUF_15c"},
        {SETTINGS_BLOCK_RESULT_NAME1, "RESULT_BUFFER_1"},
        {SETTINGS_BLOCK_RESULT_NAME2, "A_NAME_LONGER_T"},
    };
    for (const Case& c : cases) {
        CString text("stale");
        EXPECT_TRUE(ReadBufferName(reader, c.block, text)) << c.block;
        EXPECT_STREQ(text.GetString(), c.expected) << c.block;
    }
    // A block the core did not write gives an empty name, without throwing.
    CString missing("stale");
    EXPECT_FALSE(ReadBufferName(reader, 40, missing));
    EXPECT_TRUE(missing.IsEmpty());
    reader.Unlock();
}

TEST(SettingsBufferMap, ResultIdsAndValue18)
{
    const std::string name = UniqueName("SMids") + "_SETTINGS";
    std::vector<BlockSpec> blocks = SettingsBlocks();
    CoreWriter core(name, blocks);
    const uint32_t id1 = 0xFFFFFFF0u, id2 = 17;
    core.Write(SETTINGS_BLOCK_RESULT_IDS, 1, &id1, 4);
    core.Write(SETTINGS_BLOCK_RESULT_IDS, 2, &id2, 4);
    const int32_t value = -5;
    core.Write(SETTINGS_BLOCK_VALUE18, 1, &value, 4);

    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    DWORD got1 = 1, got2 = 1;
    EXPECT_TRUE(ReadResultIds(reader, got1, got2));
    EXPECT_EQ(got1, id1);
    EXPECT_EQ(got2, id2);
    LONG v = -1;
    EXPECT_TRUE(ReadValue18(reader, v));
    EXPECT_EQ(v, -5);
    reader.Unlock();

    // A core whose block 8 holds only one id: the second reads 0.
    const std::string short_name = UniqueName("SMids1") + "_SETTINGS";
    blocks[7] = {4, 1};
    CoreWriter short_core(short_name, blocks);
    short_core.Write(SETTINGS_BLOCK_RESULT_IDS, 1, &id2, 4);
    CIpcBuffer short_reader(short_name.c_str(), 0);
    ASSERT_TRUE(short_reader.Lock());
    got1 = got2 = 99;
    EXPECT_FALSE(ReadResultIds(short_reader, got1, got2));
    EXPECT_EQ(got1, id2);
    EXPECT_EQ(got2, 0u);
    short_reader.Unlock();
}

// The output-enabled flag is taken only from a block 33 of exactly one
// record; the show-window byte from a block 34 of at least one.
TEST(SettingsBufferMap, OutputEnabledNeedsExactlyOneRecord)
{
    struct Case {
        uint32_t records;
        BYTE written;
        BOOL read;
        BYTE expected;
    };
    const Case cases[] = {
        {0, 0, FALSE, 1},
        {1, 0, TRUE, 0},
        {1, 7, TRUE, 7},
        {2, 0, FALSE, 1},
    };
    for (const Case& c : cases) {
        const std::string name = UniqueName("SMout") + "_SETTINGS";
        CoreWriter core(name, SettingsBlocks());
        const BYTE bytes[2] = {c.written, c.written};
        core.Write(SETTINGS_BLOCK_OUTPUT_ENABLED, 1, &bytes[0], 1);
        core.Write(SETTINGS_BLOCK_OUTPUT_ENABLED, 2, &bytes[1], 1);
        core.SetRecordCount(SETTINGS_BLOCK_OUTPUT_ENABLED, c.records);
        CIpcBuffer reader(name.c_str(), 0);
        ASSERT_TRUE(reader.Lock());
        BYTE enabled = 1; // initially on
        EXPECT_EQ(ReadOutputEnabled(reader, enabled), c.read) << c.records;
        EXPECT_EQ(enabled, c.expected) << c.records;
        reader.Unlock();
    }

    const std::string name = UniqueName("SMshow") + "_SETTINGS";
    CoreWriter core(name, SettingsBlocks());
    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    BYTE show = 1;
    EXPECT_FALSE(ReadShowWindow(reader, show)); // no record yet
    EXPECT_EQ(show, 1);
    reader.Unlock();
    const BYTE hide = 0;
    core.Write(SETTINGS_BLOCK_SHOW_WINDOW, 1, &hide, 1);
    ASSERT_TRUE(reader.Lock());
    EXPECT_TRUE(ReadShowWindow(reader, show));
    EXPECT_EQ(show, 0);
    reader.Unlock();
}

// Reads are bounded by the destination and by the buffer: a short record
// leaves zeros, a block or record that is not there reads nothing and
// throws nothing, and nothing is read without the lock.
TEST(SettingsBufferMap, RecordReadsStayInsideDestinationAndBuffer)
{
    const std::string name = UniqueName("SMbounds") + "_SETTINGS";
    std::vector<BlockSpec> blocks(3);
    blocks[0] = {40, 1};
    blocks[1] = {100, 1}; // a core with a short settings record
    blocks[2] = {8, 1};
    CoreWriter core(name, blocks);
    std::vector<unsigned char> sys(100, 0x11);
    core.Write(2, 1, sys.data(), sys.size());
    std::vector<unsigned char> next(8, 0x22);
    core.Write(3, 1, next.data(), next.size());

    CIpcBuffer reader(name.c_str(), 0);
    sSysDef settings;
    std::memset(static_cast<void*>(&settings), 0x5A, sizeof settings);
    EXPECT_FALSE(ReadDriverSettings(reader, settings)); // not locked
    EXPECT_EQ(settings.nPort, 0);

    ASSERT_TRUE(reader.Lock());
    std::memset(static_cast<void*>(&settings), 0x5A, sizeof settings);
    EXPECT_TRUE(ReadDriverSettings(reader, settings));
    const auto* b = reinterpret_cast<const unsigned char*>(&settings);
    for (size_t k = 0; k < 100; ++k)
        ASSERT_EQ(b[k], 0x11) << k;
    for (size_t k = 100; k < sizeof settings; ++k)
        ASSERT_EQ(b[k], 0) << k; // neither stale bytes nor the next block

    // Record 2 of a one-record block would be the next block's bytes.
    unsigned char out[8];
    std::memset(out, 0x5A, sizeof out);
    EXPECT_FALSE(ReadSettingsRecord(reader, 2, 2, out, sizeof out));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(ReadSettingsRecord(reader, 0, 1, out, sizeof out));
    EXPECT_FALSE(ReadSettingsRecord(reader, 4, 1, out, sizeof out));
    EXPECT_FALSE(ReadSettingsRecord(reader, SETTINGS_BLOCK_OUTPUT_ENABLED, 1, out, sizeof out));
    BYTE enabled = 1;
    EXPECT_FALSE(ReadOutputEnabled(reader, enabled));
    EXPECT_EQ(enabled, 1);
    reader.Unlock();
}

TEST(SettingsBufferMap, CommandRecord)
{
    const std::string name = UniqueName("SMcmd") + "_SETTINGS";
    CoreWriter core(name, SettingsBlocks());
    unsigned char cmd[40] = {};
    Put<uint32_t>(cmd, 5);
    core.Write(SETTINGS_BLOCK_COMMAND, 1, cmd, sizeof cmd);
    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    sSettingsCommand command;
    EXPECT_TRUE(ReadSettingsRecord(reader, SETTINGS_BLOCK_COMMAND, 1, command));
    EXPECT_EQ(command.nCode, 5u);
    reader.Unlock();
}

TEST(NodeResult, DefaultRecordByteForByte)
{
    unsigned char expected[496] = {};
    Put<uint32_t>(expected + 0, 496);
    expected[4] = 2;
    expected[5] = 1;
    Put<uint32_t>(expected + 12, 2);
    Put<double>(expected + 344, 1.0);
    Put<double>(expected + 352, 1.0);
    sNodeResult record;
    const auto* b = reinterpret_cast<const unsigned char*>(&record);
    for (size_t k = 0; k < sizeof expected; ++k)
        ASSERT_EQ(b[k], expected[k]) << "offset " << k;

    // Reset brings a used record back to the same bytes.
    std::memset(static_cast<void*>(&record), 0xA5, sizeof record);
    record.Reset();
    EXPECT_EQ(std::memcmp(&record, expected, sizeof expected), 0);

    const sNodeResultHeader header;
    const unsigned char zero[40] = {};
    EXPECT_EQ(std::memcmp(&header, zero, sizeof zero), 0);
}

TEST(NodeResult, FieldsAtAnyOffset)
{
    sNodeResult record;
    record.SetField<double>(272, 59.25);
    record.SetField<float>(376, -1.0f);
    EXPECT_EQ(record.GetField<double>(272), 59.25);
    EXPECT_EQ(record.GetField<float>(376), -1.0f);
    EXPECT_EQ(record.GetField<uint32_t>(12), 2u);
    EXPECT_EQ(record.GetField<double>(344), 1.0);
    // Offsets that would run past the record are neither read nor written.
    record.SetField<double>(492, 7.0);
    EXPECT_EQ(record.GetField<double>(492), 0.0);
    EXPECT_EQ(record.GetField<uint32_t>(492), 0u);
    EXPECT_EQ(record.GetField<uint32_t>(496), 0u);
}

namespace
{

sNodeResultHeader Header(DWORD id)
{
    sNodeResultHeader h;
    std::memset(h.byCore, 0x10 + static_cast<int>(id % 16), sizeof h.byCore);
    h.nId = id;
    return h;
}

sNodeResult Result(DWORD id, double marker)
{
    sNodeResult r;
    r.nId = id;
    r.nStatus = 0;
    r.SetField<double>(176, marker);
    return r;
}

} // namespace

TEST(NodeResult, FindNodeResultOverBlockPairs)
{
    const std::string name = UniqueName("SMresults");
    // Pairs: (header 5: records 2), (header 9: records 1, 3), (header 9: records 2, 7), lone block 7.
    std::vector<BlockSpec> blocks = {{40, 1}, {496, 4}, {40, 1}, {496, 4}, {40, 1}, {496, 4}, {40, 1}};
    CoreWriter core(name, blocks);
    const sNodeResultHeader h5 = Header(5), h9a = Header(9), h9b = Header(9), h11 = Header(11);
    core.Write(1, 1, &h5, sizeof h5);
    core.Write(3, 1, &h9a, sizeof h9a);
    core.Write(5, 1, &h9b, sizeof h9b);
    core.Write(7, 1, &h11, sizeof h11);
    const sNodeResult r52 = Result(2, 52.0), r91 = Result(1, 91.0), r93 = Result(3, 93.0),
                      r92 = Result(2, 92.0), r97 = Result(7, 97.0);
    core.Write(2, 1, &r52, sizeof r52);
    core.Write(4, 1, &r91, sizeof r91);
    core.Write(4, 2, &r93, sizeof r93);
    core.Write(6, 1, &r92, sizeof r92);
    core.Write(6, 2, &r97, sizeof r97);

    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    struct Case {
        DWORD id1, id2;
        BOOL found;
        double marker;
    };
    const Case cases[] = {
        {5, 2, TRUE, 52.0},  {9, 3, TRUE, 93.0},
        {9, 2, TRUE, 92.0},                      // not in the first pair of header 9, so the next one
        {9, 7, TRUE, 97.0},  {5, 1, FALSE, 0.0}, // record 1 lies in a pair whose header is 9
        {7, 2, FALSE, 0.0},                      // no header 7, though records with id 2 exist
        {11, 0, FALSE, 0.0},                     // the lone block has no partner
        {0, 0, FALSE, 0.0},                      // id 0 matches only an id of 0
        {9, 4, FALSE, 0.0},
    };
    for (const Case& c : cases) {
        sNodeResultHeader header = Header(77);
        sNodeResult record = Result(77, -1.0);
        EXPECT_EQ(FindNodeResult(reader, c.id1, c.id2, header, record), c.found) << c.id1 << "/" << c.id2;
        if (c.found) {
            EXPECT_EQ(header.nId, c.id1);
            EXPECT_EQ(record.nId, c.id2);
            EXPECT_EQ(record.GetField<double>(176), c.marker);
        } else {
            // Nothing of a header without its record is left behind.
            EXPECT_EQ(std::memcmp(&header, &static_cast<const sNodeResultHeader&>(sNodeResultHeader()), 40),
                      0);
            const sNodeResult defaults;
            EXPECT_EQ(std::memcmp(&record, &defaults, sizeof defaults), 0);
        }
    }
    reader.Unlock();

    sNodeResultHeader header;
    sNodeResult record;
    EXPECT_FALSE(FindNodeResult(reader, 5, 2, header, record)); // not locked
}

// A record count that claims more than the block holds, and records shorter
// than the driver's, stay inside the block; the defaults fill the rest.
TEST(NodeResult, FindNodeResultWithACoreOfOtherRecordSizes)
{
    const std::string name = UniqueName("SMshort");
    std::vector<BlockSpec> blocks = {{40, 1}, {100, 2}};
    CoreWriter core(name, blocks);
    const sNodeResultHeader h = Header(3);
    core.Write(1, 1, &h, sizeof h);
    std::vector<unsigned char> rec(100, 0);
    Put<uint32_t>(rec.data() + 8, 4);
    Put<uint32_t>(rec.data() + 12, 0);
    core.Write(2, 2, rec.data(), rec.size());
    core.SetRecordCount(2, 1000);

    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    sNodeResultHeader header;
    sNodeResult record;
    EXPECT_FALSE(FindNodeResult(reader, 3, 9, header, record));
    ASSERT_TRUE(FindNodeResult(reader, 3, 4, header, record));
    EXPECT_EQ(record.nSize, 0u); // the core's bytes
    EXPECT_EQ(record.nStatus, 0u);
    EXPECT_EQ(record.dFactor1, 1.0); // beyond the core's record: the defaults
    EXPECT_EQ(record.dFactor2, 1.0);
    reader.Unlock();
}
