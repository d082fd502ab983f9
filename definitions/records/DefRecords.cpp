#include "definitions/records/DefRecords.h"

#include <cstdio>

std::string sSysDef::GetIpv4Text() const
{
    BYTE a[4];
    GetIpv4Address(a);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return text;
}

void sSysDef::TerminateTexts()
{
    TerminateDefField(szName);
    TerminateDefField(szPath1);
    TerminateDefField(szPath2);
}

sObjDef::sObjDef()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    nSize = kSize;
    byVersion = kVersion;
    nSquatModel = -1;
    for (LONG& s : nSettings216)
        s = -1;
    nNumber = -1;
    nSetting252 = -1;
    nSetting260 = 5;
    fEnvPressure = 1.01325f;
    fEnvValue328 = 1000.0f;
}

void sObjDef::ApplyTypeFromId()
{
    if (nType != OBJ_TYPE_VESSEL)
        return;
    if (nId == -2)
        nType = OBJ_TYPE_EARTH;
    else if (nId == -1)
        nType = OBJ_TYPE_SPACE;
    else if (nId >= 200 && nId <= 299)
        nType = OBJ_TYPE_STREAMER;
    else if (nId >= 300 && nId <= 399)
        nType = OBJ_TYPE_GUN_ARRAY;
    else if (nId >= 400 && nId <= 499)
        nType = OBJ_TYPE_TOWED_OBJECT;
}

void sObsDef::TerminateTexts()
{
    TerminateDefField(szName);
    TerminateDefField(szLabel1);
    TerminateDefField(szLabel2);
    TerminateDefField(szLabel3);
}
