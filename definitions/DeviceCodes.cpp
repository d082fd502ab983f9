#include "definitions/DeviceCodes.h"

#include "definitions/SysDefList.h"

namespace {

struct old_code {
    LONG code;
    LONG newCode;
    LONG type; // 0 keeps the system type
};

constexpr old_code kOldCodes[] = {
    {1010, 310001, 31},   {100010, 310001, 31}, {1054, 310002, 31},   {100054, 310002, 31},
    {1055, 300001, 30},   {100055, 300001, 30}, {1056, 300002, 30},   {100056, 300002, 30},
    {1057, 300003, 30},   {100057, 300003, 30}, {1058, 300004, 30},   {100058, 300004, 30},
    {1064, 310003, 31},   {100064, 310003, 31}, {1066, 310004, 31},   {100066, 310004, 31},
    {1069, 310005, 31},   {100069, 310005, 31}, {1070, 310006, 31},   {100070, 310006, 31},
    {100083, 310006, 31}, {1071, 310007, 31},   {100071, 310007, 31}, {100072, 312001, 0},
    {1073, 310008, 31},   {100073, 310008, 31}, {1081, 310009, 31},   {100081, 310009, 31},
    {1082, 310010, 31},   {100082, 310010, 31}, {1084, 310011, 31},   {100084, 310011, 31},
    {1085, 310012, 31},   {100085, 310012, 31}, {1086, 310013, 31},   {100086, 310013, 31},
    {1087, 310014, 31},   {100087, 310014, 31}, {1088, 310015, 31},   {100088, 310015, 31},
    {1089, 300005, 30},   {100089, 300005, 30}, {1090, 310016, 31},   {100090, 310016, 31},
    {1091, 310017, 31},   {100091, 310017, 31}, {1092, 310018, 31},   {100092, 310018, 31},
    {1093, 310019, 31},   {100093, 310019, 31}, {1094, 310020, 31},   {100094, 310020, 31},
    {1096, 300007, 30},   {100096, 300007, 30}, {1097, 310022, 31},   {100097, 310022, 31},
};

struct retired_code {
    LONG code;
    LONG replacement;
};

constexpr retired_code kRetiredCodes[] = {
    {200188, 200057}, {180083, 180076}, {120245, 120231}, {50203, 50185}, {30181, 30169},
};

} // namespace

bool UpgradeDeviceCode(sSysDef* record)
{
    if (!record || record->byVersion >= 1)
        return false;
    const LONG oldCode = record->nDeviceCode;
    const LONG oldType = record->nSystemType;
    for (const old_code& entry : kOldCodes)
        if (entry.code == record->nDeviceCode) {
            record->nDeviceCode = entry.newCode;
            if (entry.type != 0)
                record->nSystemType = entry.type;
            break;
        }
    if (record->nDeviceCode < 10000)
        record->nDeviceCode += (record->nDeviceCode / 100) * 9900;
    return record->nDeviceCode != oldCode || record->nSystemType != oldType;
}

bool ReplaceRetiredDeviceCodes(CSysDefList& list)
{
    bool replaced = false;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        sSysDef* record = list.GetNextRecord(pos);
        for (const retired_code& entry : kRetiredCodes)
            if (record->nDeviceCode == entry.code) {
                record->nDeviceCode = entry.replacement;
                replaced = true;
                break;
            }
    }
    return replaced;
}

void AddAsciiLoggerSystem(CSysDefList& list, int& newId)
{
    LONG largest = 0;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const sSysDef* record = list.GetNextRecord(pos);
        if (record->nDeviceCode == kAsciiLoggerDeviceCode)
            return;
        if (record->nId > largest)
            largest = record->nId;
    }
    newId = static_cast<int>(largest + 1);
    sSysDef* logger = new sSysDef();
    logger->nSize = sSysDef::kSize;
    logger->byVersion = 2;
    logger->nSystemType = 15;
    logger->nDeviceCode = kAsciiLoggerDeviceCode;
    logger->fOutputInterval = 1.0f;
    logger->nId = newId;
    logger->SetName("ASCII Logger");
    logger->nExtra[3] = 1;
    list.AddTail(logger);
}
