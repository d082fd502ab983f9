// Fuzz entry: a settings or result buffer as a core may fill it — record
// sizes and record counts that need not fit their blocks, and any bytes in
// them — read by every reader of the settings-buffer map.
//
// Input: byte 0 picks a block layout (mod 3): the core's 34 settings blocks,
// result-buffer pairs with a lone trailing block, or a few small blocks. Then
// per block 4 bytes: a record size (u16; 0xFFFF keeps the layout's) and a
// record count (u16, may exceed what the block holds). The rest of the input
// fills the blocks' data in order, repeated as needed.
//
// Each layout is built once: changing a block's data size resizes the shared
// segment, which is too slow to do for every input, while record sizes and
// counts are only descriptor words.
#include "corelink/SettingsBufferMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

struct Block {
    DWORD record_size;
    DWORD data_size;
};

std::vector<Block> Layout(int which)
{
    switch (which) {
    case 0: {
        std::vector<Block> blocks(34, Block{4, 4});
        blocks[0] = {40, 40};
        blocks[1] = {776, 776};
        blocks[2] = {16, 16};
        blocks[3] = {240, 480};
        blocks[4] = {128, 256};
        blocks[5] = {16, 16};
        blocks[6] = {16, 16};
        blocks[7] = {4, 8};
        blocks[8] = {3080, 3080};
        blocks[32] = {1, 2};
        blocks[33] = {1, 1};
        return blocks;
    }
    case 1:
        return {{40, 40}, {496, 992}, {40, 40}, {496, 1000}, {40, 40}, {496, 496}, {40, 40}};
    default:
        return {{40, 43}, {100, 100}, {16, 20}, {1, 1}, {8, 0}};
    }
}

struct Buffers {
    std::unique_ptr<CIpcBuffer> writer;
    std::unique_ptr<CIpcBuffer> reader;
    std::vector<Block> layout;
};

Buffers& Get(int which)
{
    static const bool namespace_set = [] {
        if (!std::getenv("HVL_KERNEL_NAMESPACE"))
            setenv("HVL_KERNEL_NAMESPACE", ("settingsfuzz" + std::to_string(getpid())).c_str(), 1);
        return true;
    }();
    (void)namespace_set;
    static Buffers buffers[3];
    Buffers& b = buffers[which];
    if (!b.writer) {
        const std::string name = "FUZZ_SETTINGS_" + std::to_string(getpid()) + "_" + std::to_string(which);
        b.writer = std::make_unique<CIpcBuffer>(name.c_str(), 1);
        b.reader = std::make_unique<CIpcBuffer>(name.c_str(), 0);
        b.layout = Layout(which);
        b.writer->Lock();
        for (size_t k = 0; k < b.layout.size(); ++k) {
            const DWORD id = static_cast<DWORD>(k + 1);
            b.writer->AddBlocks(1, &id, &b.layout[k].data_size, &b.layout[k].record_size);
        }
        b.writer->Unlock();
    }
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Buffers& buffers = Get(data[0] % 3);
    CIpcBuffer& writer = *buffers.writer;
    size_t pos = 1;

    if (!writer.Lock())
        return 0;
    Hvl::MultiIPCBuffer& raw = writer.Buffer();
    for (uint32_t i = 0; i < buffers.layout.size(); ++i) {
        DWORD record_size = buffers.layout[i].record_size;
        uint32_t count = 1;
        if (pos + 4 <= size) {
            const uint32_t rs = data[pos] | (data[pos + 1] << 8);
            if (rs != 0xFFFF)
                record_size = rs;
            count = data[pos + 2] | (data[pos + 3] << 8);
            pos += 4;
        }
        raw.SetRecordSize(i, record_size);
        raw.SetRecordCount(i, count);
    }
    const uint8_t* fill = data + pos;
    const size_t fill_size = size - pos;
    size_t at = 0;
    for (uint32_t i = 0; i < buffers.layout.size() && fill_size; ++i) {
        unsigned char* block = raw.GetBlockData(i);
        for (DWORD b = 0; b < buffers.layout[i].data_size; ++b)
            block[b] = fill[at++ % fill_size];
    }
    writer.Unlock();

    CIpcBuffer& reader = *buffers.reader;
    if (!reader.Lock())
        return 0;
    sSysDef settings;
    ReadDriverSettings(reader, settings);
    if (settings.szName[sizeof settings.szName - 1] != 0 ||
        settings.szPath2[sizeof settings.szPath2 - 1] != 0)
        __builtin_trap();
    for (int b : {3, 6, 7, 14, 17}) {
        CString name;
        ReadBufferName(reader, b, name);
        if (name.GetLength() > 15)
            __builtin_trap();
    }
    DWORD id1 = 0, id2 = 0;
    ReadResultIds(reader, id1, id2);
    BYTE enabled = 1, show = 1;
    ReadOutputEnabled(reader, enabled);
    ReadShowWindow(reader, show);
    LONG value = -1;
    ReadValue18(reader, value);
    sSettingsCommand command;
    ReadSettingsRecord(reader, SETTINGS_BLOCK_COMMAND, 1, command);
    std::vector<unsigned char> datum(kDatumSetupSize);
    ReadSettingsRecord(reader, SETTINGS_BLOCK_DATUM_SETUP, 1, datum.data(), datum.size());

    // The same blocks read as a result buffer, with ids taken from the input.
    sNodeResultHeader header;
    sNodeResult record;
    if (FindNodeResult(reader, id1, id2, header, record) && (header.nId != id1 || record.nId != id2))
        __builtin_trap();
    FindNodeResult(reader, command.nCode, static_cast<DWORD>(value), header, record);
    if (fill_size >= 8) {
        DWORD wanted[2];
        std::memcpy(wanted, fill, sizeof wanted);
        if (FindNodeResult(reader, wanted[0], wanted[1], header, record) &&
            (header.nId != wanted[0] || record.nId != wanted[1]))
            __builtin_trap();
    }
    reader.Unlock();
    return 0;
}
