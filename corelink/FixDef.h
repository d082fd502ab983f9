// CFixDef: how fixes (numbered survey events) are generated in a survey
// session: manually, by time, by trigger on a serial port or by one of four
// distance measures; the first fix number and its increment; and the
// switches for resetting, generating only while recording and beeping.
//
// It travels in the session's archive stream, is kept in the registry below
// the session's key ("FixDef") and packs into a fixed 28-byte record.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/File.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstdint>

class CArchive;
class CHVLRegistry;

#pragma pack(push, 4)
// The packed form, little-endian.
struct sFixDefRecord {
    int32_t Mode;
    float PreloadTime;
    float Interval;
    float TriggerTimeout;
    int32_t SOLFix;
    int32_t Increment;
    uint8_t PortNumber; // the low 8 bits of the port number
    uint8_t FlagBits;   // bits 0..4 = Flags bits 1, 2, 4, 8, 16
    uint8_t Reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(sFixDefRecord) == 28);

class CFixDef : public CObject {
    DECLARE_SERIAL(CFixDef)
public:
    // Fix modes.
    enum {
        ModeManual = 0,
        ModeTime = 1,
        ModeTrigger = 2,
        ModeDistanceSailed = 3,
        ModeDistanceAlong = 4,
        ModeDistanceSeismic = 5,
        ModeDistancePreload = 6,
    };
    // Bits of Flags.
    enum : uint32_t {
        FlagResetOnRecord = 1,
        FlagResetUnique = 2,
        FlagGenerateOnRecord = 4,
        FlagGenerateUnique = 8,
        FlagBeepOnFix = 16,
    };

    CFixDef();
    ~CFixDef() override;
    void SetDefaults();

    // A copy is made as by assignment.
    CFixDef(const CFixDef& other);
    CFixDef& operator=(const CFixDef& other);
    // Doubles compared for exact equality.
    bool operator!=(const CFixDef& other) const;

    // Version 1 only; another version raises CArchiveException badSchema
    // with "File <name>: (CFixDef class)".
    void Serialize(CArchive& ar) override;
    // A missing value keeps its default; the flag clean-up follows. Returns 1.
    int ReadRegistry(const CHVLRegistry& parent);
    void WriteRegistry(const CHVLRegistry& parent);

    void GetRecord(sFixDefRecord& out) const;
    // The version byte 1, then the record; returns 1.
    int WriteRecord(CFile& file) const;
    // withVersionByte: one leading byte is read first (its value is not
    // looked at). A record cut short by the end of the file changes nothing
    // and gives 0; else 1.
    int ReadRecord(CFile& file, bool withVersionByte);

    // "Unknown" outside 0..6.
    static CString ModeName(int mode);
    // -1: the own Mode.
    CString GetModeName(int mode = -1) const;
    // Empties both arrays and fills in the seven modes; the count of names.
    static int GetModeList(CStringArray& names, CDWordArray& values);

    // -1: the own Mode.
    CString GetDescription(int mode = -1) const;
    CString GetDumpText(const char* location) const;

    int Version;
    int Mode;
    int SOLFix;
    int Increment;
    int PortNumber;
    double Interval;       // seconds in mode 1; distance units in modes 3 to 6
    double PreloadTime;    // milliseconds
    double TriggerTimeout; // milliseconds
    uint32_t Flags;

private:
    void CleanUpFlags();
};
