// The fixed-size definition records of the project: systems, objects, nodes
// and observations. The core hands them to its drivers as records of the
// settings buffer, and the project database stores them byte for byte, so
// every offset, width and size here is part of the format: little-endian,
// texts zero-terminated in fixed fields, reserved bytes zero.
//
// The records are plain data: lists copy them with a byte copy and compare
// them byte by byte. Every member lies at its natural alignment, so the
// layout is the same as with the suite's 4-byte packing; the asserts below
// hold it there.
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

// The text of a fixed-size field: up to the first zero, never past the field
// (a record from outside may carry no terminator).
template <size_t N> std::string DefFieldText(const char (&field)[N])
{
    const void* zero = std::memchr(field, 0, N);
    const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : N;
    return std::string(field, n);
}

// Stores text into a fixed-size field: at most N - 1 characters, the rest of
// the field zero, so the record holds no stray bytes.
template <size_t N> void SetDefFieldText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (!text)
        return;
    const size_t n = strnlen(text, N - 1);
    std::memcpy(field, text, n);
}

// Forces the terminating zero into the last byte of a field read from
// outside, so that C-string use of it stays inside the field.
template <size_t N> void TerminateDefField(char (&field)[N])
{
    field[N - 1] = 0;
}

// System definition record, 776 bytes, version 2. Key: nId.
struct sSysDef {
    static constexpr DWORD kSize = 776;
    static constexpr BYTE kVersion = 2;

    DWORD nSize;       // 776
    BYTE byVersion;    // 2
    BYTE bySubVersion; // 0
    BYTE reserved6[2];
    // The 18 parameter words from here to nKey3; the first ones are the
    // communication settings a serial driver applies to its port.
    LONG nBaudRate;   // for a system on TCP: the IPv4 address a.b.c.d as bytes 8 to 11
    LONG nByteSize;   // data bits
    LONG nStopBits;   // 0 = 1, 1 = 1.5, 2 = 2 stop bits
    LONG nParity;     // 0 none, 1 odd, 2 even, 3 mark, 4 space; -1 not set
    LONG nPort;       // COM port number or TCP port; negative = no port
    LONG nSystemType; // 1 to 46
    LONG nDeviceCode; // system type x 10000 + device number
    LONG nParam36;
    float fOutputInterval; // seconds; 0 = every pass of the driver loop
    float fParam44;
    LONG nParam48;
    LONG nParam52;
    LONG nEventChar; // its low byte is the serial event character
    LONG nParam60;
    LONG nId;   // 1 or more
    LONG nKey1; // association keys: a source system or device keys
    LONG nKey2;
    LONG nKey3;
    char szName[76];
    char szPath1[261];
    char szPath2[261];
    BYTE reserved678[2];
    LONG nExtra[4];
    BYTE byFlags;
    BYTE reserved697[79];

    // All zero. A reader overwrites the whole record; zero rather than stray
    // bytes keeps byte-wise comparisons of unread records meaningful.
    sSysDef() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

    // The IPv4 address of a system connected over TCP, a at [0] .. d at [3].
    void GetIpv4Address(BYTE (&address)[4]) const { std::memcpy(address, &nBaudRate, 4); }
    void SetIpv4Address(BYTE a, BYTE b, BYTE c, BYTE d)
    {
        const BYTE address[4] = {a, b, c, d};
        std::memcpy(&nBaudRate, address, 4);
    }
    // "a.b.c.d".
    std::string GetIpv4Text() const;

    std::string GetName() const { return DefFieldText(szName); }
    void SetName(const char* name) { SetDefFieldText(szName, name); }
    // Forces the terminators of the three text fields.
    void TerminateTexts();
};

// Object definition record, 384 bytes, version 5. Key: nId.
struct sObjDef {
    static constexpr DWORD kSize = 384;
    static constexpr BYTE kVersion = 5;

    DWORD nSize;       // 384
    BYTE byVersion;    // 5
    BYTE bySubVersion; // 0
    BYTE bySetting6;
    BYTE bySetting7;
    LONG nId; // -2 "Earth" and -1 "Space" are pseudo-objects
    char szName[36];
    LONG nRefNodeId; // the node at the object's origin
    LONG nParams1[10];
    LONG nParams2[10];
    LONG nParams3[10];
    LONG nTideParams[10]; // [0] is the tide strategy id, -1 = none
    LONG nSquatModel;     // -1 = none
    LONG nSettings216[3]; // -1 = none
    LONG nReserved228;
    double dRefPointValue;
    double dValue;
    LONG nNumber;        // 0 to n - 1 within the list; -1 = not numbered
    LONG nSetting252;    // -1 = none
    LONG nRefPointState; // -1 for objects that are not vessels
    LONG nSetting260;
    LONG nSetting264;
    BYTE byParams268[40];
    LONG nType; // object type; see ApplyTypeFromId
    LONG nCount;
    LONG nEnvSetting;
    float fEnvPressure; // bar, default 1.01325 (the standard atmosphere)
    LONG nEnvSwitch;
    float fEnvValue328; // default 1000.0
    LONG nSettings332[5];
    BYTE reserved352[32];

    // The defaults of a new record; the type is still 0 ("Vessel").
    sObjDef();

    // When the type is 0 the id decides: -2 Earth (101), -1 Space (102),
    // 200-299 Streamer (1), 300-399 Gun Array (2), 400-499 Towed Object (3);
    // other ids keep 0. A type other than 0 is never changed.
    void ApplyTypeFromId();

    std::string GetName() const { return DefFieldText(szName); }
    void SetName(const char* name) { SetDefFieldText(szName, name); }
    void TerminateTexts() { TerminateDefField(szName); }
};

// Object types the id rule gives.
enum eObjDefTypeFromId : LONG {
    OBJ_TYPE_VESSEL = 0,
    OBJ_TYPE_STREAMER = 1,
    OBJ_TYPE_GUN_ARRAY = 2,
    OBJ_TYPE_TOWED_OBJECT = 3,
    OBJ_TYPE_EARTH = 101,
    OBJ_TYPE_SPACE = 102,
};

// Node definition record, 128 bytes. Key: nId.
struct sNodeDef {
    static constexpr DWORD kSize = 128;

    LONG nId;        // 1 or more
    LONG nNumber;    // station number used by header records and observations
    LONG nSatNumber; // node type 5 only
    char szName[61];
    BYTE byUnitsSet; // 0 = units not set yet
    BYTE byUnitType; // unit type of X, Y and Z (25 = metre)
    BYTE byCoordKind;
    LONG nType; // 0 to 5
    LONG nObjId;
    LONG nSetting84; // -1 = none
    double dX;       // offsets from the object's reference point
    double dY;
    double dZ;
    float fValues[3];
    BYTE reserved124[4];

    sNodeDef() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

    std::string GetName() const { return DefFieldText(szName); }
    void SetName(const char* name) { SetDefFieldText(szName, name); }
    void TerminateTexts() { TerminateDefField(szName); }
};

// Observation definition record, 240 bytes. Key: nId.
struct sObsDef {
    static constexpr DWORD kSize = 240;

    LONG nId;    // 1 or more
    LONG nLink;  // paired observations carry k and -k; 0 = not linked
    LONG nSysId; // the delivering system
    char szName[61];
    BYTE byMark; // the owner's working mark, written as 0
    BYTE bySetting74;
    BYTE bySetting75;
    LONG nFromNode;
    LONG nToNode; // 0 or less = none
    LONG nType;   // 0 to 113
    LONG nUnitType;
    LONG nSetting92;
    LONG nAssocNode; // 0 = the from-node
    BYTE reserved100[4];
    double dValue;
    double dRatioA;
    double dRatioB;
    double dC1; // corrections: (r + C1 + C2) x S + Q x r^2, or r + C1 + C2 when S is 0
    double dC2;
    double dScale;
    double dQuad;
    float fValueA;
    float fValue164;
    char szLabel1[11];
    char szLabel2[11];
    char szLabel3[14];
    float fValueB;
    BYTE reserved208[32];

    sObsDef() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

    std::string GetName() const { return DefFieldText(szName); }
    void SetName(const char* name) { SetDefFieldText(szName, name); }
    void TerminateTexts();
};

static_assert(std::is_trivially_copyable_v<sSysDef> && std::is_standard_layout_v<sSysDef>);
static_assert(std::is_trivially_copyable_v<sObjDef> && std::is_standard_layout_v<sObjDef>);
static_assert(std::is_trivially_copyable_v<sNodeDef> && std::is_standard_layout_v<sNodeDef>);
static_assert(std::is_trivially_copyable_v<sObsDef> && std::is_standard_layout_v<sObsDef>);

static_assert(sizeof(sSysDef) == 776);
static_assert(offsetof(sSysDef, byVersion) == 4);
static_assert(offsetof(sSysDef, bySubVersion) == 5);
static_assert(offsetof(sSysDef, nBaudRate) == 8);
static_assert(offsetof(sSysDef, nByteSize) == 12);
static_assert(offsetof(sSysDef, nStopBits) == 16);
static_assert(offsetof(sSysDef, nParity) == 20);
static_assert(offsetof(sSysDef, nPort) == 24);
static_assert(offsetof(sSysDef, nSystemType) == 28);
static_assert(offsetof(sSysDef, nDeviceCode) == 32);
static_assert(offsetof(sSysDef, nParam36) == 36);
static_assert(offsetof(sSysDef, fOutputInterval) == 40);
static_assert(offsetof(sSysDef, fParam44) == 44);
static_assert(offsetof(sSysDef, nParam48) == 48);
static_assert(offsetof(sSysDef, nParam52) == 52);
static_assert(offsetof(sSysDef, nEventChar) == 56);
static_assert(offsetof(sSysDef, nParam60) == 60);
static_assert(offsetof(sSysDef, nId) == 64);
static_assert(offsetof(sSysDef, nKey1) == 68);
static_assert(offsetof(sSysDef, nKey2) == 72);
static_assert(offsetof(sSysDef, nKey3) == 76);
static_assert(offsetof(sSysDef, szName) == 80);
static_assert(offsetof(sSysDef, szPath1) == 156);
static_assert(offsetof(sSysDef, szPath2) == 417);
static_assert(offsetof(sSysDef, reserved678) == 678);
static_assert(offsetof(sSysDef, nExtra) == 680);
static_assert(offsetof(sSysDef, byFlags) == 696);
static_assert(offsetof(sSysDef, reserved697) == 697);

static_assert(sizeof(sObjDef) == 384);
static_assert(offsetof(sObjDef, byVersion) == 4);
static_assert(offsetof(sObjDef, bySetting6) == 6);
static_assert(offsetof(sObjDef, bySetting7) == 7);
static_assert(offsetof(sObjDef, nId) == 8);
static_assert(offsetof(sObjDef, szName) == 12);
static_assert(offsetof(sObjDef, nRefNodeId) == 48);
static_assert(offsetof(sObjDef, nParams1) == 52);
static_assert(offsetof(sObjDef, nParams2) == 92);
static_assert(offsetof(sObjDef, nParams3) == 132);
static_assert(offsetof(sObjDef, nTideParams) == 172);
static_assert(offsetof(sObjDef, nSquatModel) == 212);
static_assert(offsetof(sObjDef, nSettings216) == 216);
static_assert(offsetof(sObjDef, nReserved228) == 228);
static_assert(offsetof(sObjDef, dRefPointValue) == 232);
static_assert(offsetof(sObjDef, dValue) == 240);
static_assert(offsetof(sObjDef, nNumber) == 248);
static_assert(offsetof(sObjDef, nSetting252) == 252);
static_assert(offsetof(sObjDef, nRefPointState) == 256);
static_assert(offsetof(sObjDef, nSetting260) == 260);
static_assert(offsetof(sObjDef, nSetting264) == 264);
static_assert(offsetof(sObjDef, byParams268) == 268);
static_assert(offsetof(sObjDef, nType) == 308);
static_assert(offsetof(sObjDef, nCount) == 312);
static_assert(offsetof(sObjDef, nEnvSetting) == 316);
static_assert(offsetof(sObjDef, fEnvPressure) == 320);
static_assert(offsetof(sObjDef, nEnvSwitch) == 324);
static_assert(offsetof(sObjDef, fEnvValue328) == 328);
static_assert(offsetof(sObjDef, nSettings332) == 332);
static_assert(offsetof(sObjDef, reserved352) == 352);

static_assert(sizeof(sNodeDef) == 128);
static_assert(offsetof(sNodeDef, nNumber) == 4);
static_assert(offsetof(sNodeDef, nSatNumber) == 8);
static_assert(offsetof(sNodeDef, szName) == 12);
static_assert(offsetof(sNodeDef, byUnitsSet) == 73);
static_assert(offsetof(sNodeDef, byUnitType) == 74);
static_assert(offsetof(sNodeDef, byCoordKind) == 75);
static_assert(offsetof(sNodeDef, nType) == 76);
static_assert(offsetof(sNodeDef, nObjId) == 80);
static_assert(offsetof(sNodeDef, nSetting84) == 84);
static_assert(offsetof(sNodeDef, dX) == 88);
static_assert(offsetof(sNodeDef, dY) == 96);
static_assert(offsetof(sNodeDef, dZ) == 104);
static_assert(offsetof(sNodeDef, fValues) == 112);
static_assert(offsetof(sNodeDef, reserved124) == 124);

static_assert(sizeof(sObsDef) == 240);
static_assert(offsetof(sObsDef, nLink) == 4);
static_assert(offsetof(sObsDef, nSysId) == 8);
static_assert(offsetof(sObsDef, szName) == 12);
static_assert(offsetof(sObsDef, byMark) == 73);
static_assert(offsetof(sObsDef, bySetting74) == 74);
static_assert(offsetof(sObsDef, bySetting75) == 75);
static_assert(offsetof(sObsDef, nFromNode) == 76);
static_assert(offsetof(sObsDef, nToNode) == 80);
static_assert(offsetof(sObsDef, nType) == 84);
static_assert(offsetof(sObsDef, nUnitType) == 88);
static_assert(offsetof(sObsDef, nSetting92) == 92);
static_assert(offsetof(sObsDef, nAssocNode) == 96);
static_assert(offsetof(sObsDef, reserved100) == 100);
static_assert(offsetof(sObsDef, dValue) == 104);
static_assert(offsetof(sObsDef, dRatioA) == 112);
static_assert(offsetof(sObsDef, dRatioB) == 120);
static_assert(offsetof(sObsDef, dC1) == 128);
static_assert(offsetof(sObsDef, dC2) == 136);
static_assert(offsetof(sObsDef, dScale) == 144);
static_assert(offsetof(sObsDef, dQuad) == 152);
static_assert(offsetof(sObsDef, fValueA) == 160);
static_assert(offsetof(sObsDef, fValue164) == 164);
static_assert(offsetof(sObsDef, szLabel1) == 168);
static_assert(offsetof(sObsDef, szLabel2) == 179);
static_assert(offsetof(sObsDef, szLabel3) == 190);
static_assert(offsetof(sObsDef, fValueB) == 204);
static_assert(offsetof(sObsDef, reserved208) == 208);
