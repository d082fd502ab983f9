// CClosureDef: the closure settings of a survey session: disabled, always
// active, or active between a start and a stop fix number. It travels in the
// session's archive stream and is kept in the registry below the session's
// key ("ClsDef").
#pragma once

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

#include <cstdint>

class CArchive;
class CHVLRegistry;

// The settings as the closure computation takes them.
struct sClosureSettings {
    int32_t AlwaysActive; // 0/1: Flags bit 1
    int32_t UseStartFix;  // 0/1: Flags bits 2 and 4
    int32_t StartFix;
    int32_t UseStopFix; // 0/1: Flags bits 2 and 8
    int32_t StopFix;
};
static_assert(sizeof(sClosureSettings) == 20);

class CClosureDef : public CObject {
    DECLARE_SERIAL(CClosureDef)
public:
    // Bits of Flags. The two mode bits exclude each other through the setters.
    enum : uint32_t {
        FlagAlwaysActive = 1,
        FlagUseFixCriteria = 2,
        FlagStartFix = 4,
        FlagStopFix = 8,
    };

    CClosureDef();
    ~CClosureDef() override;
    void SetDefaults();

    // A copy is made as by assignment.
    CClosureDef(const CClosureDef& other);
    CClosureDef& operator=(const CClosureDef& other);
    bool operator!=(const CClosureDef& other) const;

    // Version 1 only; another version raises CArchiveException badSchema
    // with "File <name>: (CClosureDef class)".
    void Serialize(CArchive& ar) override;
    // A closure read from the registry is always disabled: both mode bits are
    // cleared, the fix numbers and bits 4 and 8 stay. Returns 1.
    int ReadRegistry(const CHVLRegistry& parent);
    void WriteRegistry(const CHVLRegistry& parent);

    void GetSettings(sClosureSettings& out) const;
    // 1 always active, 2 fix-number criteria, anything else disabled.
    void SetMode(int mode);
    void SetAlwaysActive(bool on);
    void SetUseFixCriteria(bool on);
    // -1: the current mode. Empty text outside 0..2.
    CString GetModeName(int mode = -1) const;

    int Version;
    int StartClsFix;
    int StopClsFix;
    uint32_t Flags;

private:
    // 0 disabled, 1 always active, 2 fix-number criteria.
    int GetMode() const;
};
