// Feeds the input as old and current definition records to the record
// conversions: the first bytes as a 148-byte and a 512-byte system record,
// a 776-byte current record, a 768-byte echosounder/DTM definition and its
// 568-byte file form (each padded with zeros when the input is short). Every
// conversion must write its whole destination and keep the fields it moves.
#include "infrastructure/LegacyDefRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

template <class Record> Record Take(const uint8_t* data, size_t size)
{
    Record record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    std::memcpy(static_cast<void*>(&record), data, size < sizeof record ? size : sizeof record);
    return record;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto old148 = Take<sSysDefRecord148>(data, size);
    const auto old512 = Take<sSysDefRecord512>(data, size);

    // Two destinations filled differently must come out the same: no byte
    // is left as it was.
    sSysDef a, b;
    std::memset(static_cast<void*>(&a), 0x00, sizeof a);
    std::memset(static_cast<void*>(&b), 0xFF, sizeof b);
    UpgradeSystemDefRecord148(old148, a);
    UpgradeSystemDefRecord148(old148, b);
    Check(std::memcmp(&a, &b, sizeof a) == 0);
    Check(a.nSize == 776 && a.byVersion == 2 && a.szName[75] == 0);

    sSysDefRecord148 back148;
    DowngradeSystemDefRecord148(a, back148);
    Check(std::memcmp(back148.nParams, old148.nParams, sizeof old148.nParams) == 0);
    Check(std::memcmp(back148.szName, old148.szName, 75) == 0 && back148.szName[75] == 0);

    std::memset(static_cast<void*>(&a), 0x00, sizeof a);
    std::memset(static_cast<void*>(&b), 0xFF, sizeof b);
    UpgradeSystemDefRecord512(old512, a);
    UpgradeSystemDefRecord512(old512, b);
    Check(std::memcmp(&a, &b, sizeof a) == 0);
    Check(a.szPath1[260] == 0 && a.byFlags == old512.byFlags);

    const auto current = Take<sSysDef>(data, size);
    sSysDefRecord512 c, d;
    std::memset(static_cast<void*>(&c), 0x00, sizeof c);
    std::memset(static_cast<void*>(&d), 0xFF, sizeof d);
    DowngradeSystemDefRecord512(current, c);
    DowngradeSystemDefRecord512(current, d);
    Check(std::memcmp(&c, &d, sizeof c) == 0);
    Check(c.nOne == 1 && c.szPath[260] == 0);

    std::vector<BYTE> es(ES_DTM_DEF_SIZE, 0);
    std::memcpy(es.data(), data, size < es.size() ? size : es.size());
    std::vector<BYTE> f1(ES_DTM_FILE_RECORD_SIZE, 0x00), f2(ES_DTM_FILE_RECORD_SIZE, 0xFF);
    const bool w1 = ToEsDtmDefRecord568(es.data(), f1.data());
    const bool w2 = ToEsDtmDefRecord568(es.data(), f2.data());
    Check(w1 == w2);
    if (w1) {
        Check(f1 == f2);
        uint32_t first;
        std::memcpy(&first, f1.data(), 4);
        Check(first == 568);
    } else {
        Check(f2 == std::vector<BYTE>(ES_DTM_FILE_RECORD_SIZE, 0xFF));
    }

    // The file form as read from a file: whatever it holds gives a
    // definition of version 1, which converts back.
    std::vector<BYTE> file(ES_DTM_FILE_RECORD_SIZE, 0);
    std::memcpy(file.data(), data, size < file.size() ? size : file.size());
    std::vector<BYTE> d1(ES_DTM_DEF_SIZE, 0x00), d2(ES_DTM_DEF_SIZE, 0xFF);
    FromEsDtmDefRecord568(file.data(), d1.data());
    FromEsDtmDefRecord568(file.data(), d2.data());
    Check(d1 == d2);
    std::vector<BYTE> again(ES_DTM_FILE_RECORD_SIZE, 0);
    Check(ToEsDtmDefRecord568(d1.data(), again.data()));
    return 0;
}
