/*
 * Keeps four plain fields and moves them between the session archive, the registry and the record
 * the closure computation takes. The mode has no field of its own: it is two bits of Flags, which
 * the setters switch and GetMode decodes. Both loading paths put the default fix numbers and empty
 * flags in place before they read. The archive brings the mode back, while a registry load drops
 * it.
 */
#include "corelink/ClosureDef.h"

#include "corelink/DefinitionRegistry.h"
#include "foundation/HVLRegistry.h"
#include "geometry/NumericHelpers.h"
#include "platform/mfc/Archive.h"

IMPLEMENT_SERIAL(CClosureDef, CObject, 1)

namespace {

constexpr int kClosureDefArchiveVersion = 1;
constexpr LPCSTR kClosureDefRegistryKey = "ClsDef";

[[noreturn]] void ThrowBadClosureDefSchema(CArchive& ar)
{
    CString text;
    text.Format("File %s: (CClosureDef class)", ar.GetFile() ? ar.GetFile()->GetFileName().GetString() : "");
    AfxThrowArchiveException(CArchiveException::badSchema, text);
}

} // namespace

CClosureDef::CClosureDef() { SetDefaults(); }

CClosureDef::~CClosureDef() = default;

// No defaults are set first, so operator= has to assign every field; one left out would stay
// uninitialised here.
CClosureDef::CClosureDef(const CClosureDef& other) : CObject() { *this = other; }

void CClosureDef::SetDefaults()
{
    Version = kClosureDefArchiveVersion;
    StartClsFix = 100;
    StopClsFix = 250;
    Flags = 0;
}

CClosureDef& CClosureDef::operator=(const CClosureDef& other)
{
    if (this != &other) {
        Version = other.Version;
        StartClsFix = other.StartClsFix;
        StopClsFix = other.StopClsFix;
        Flags = other.Flags;
    }
    return *this;
}

bool CClosureDef::operator!=(const CClosureDef& other) const
{
    if (this == &other)
        return false;
    return Version != other.Version || StartClsFix != other.StartClsFix || StopClsFix != other.StopClsFix ||
           Flags != other.Flags;
}

void CClosureDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Version = kClosureDefArchiveVersion;
        ar << static_cast<LONG>(Version) << static_cast<LONG>(StartClsFix) << static_cast<LONG>(StopClsFix)
           << static_cast<DWORD>(Flags);
        return;
    }
    // Set before the version check, so a rejected archive leaves a disabled closure with fixes 100
    // to 250, though Version then holds the rejected number.
    StartClsFix = 100;
    StopClsFix = 250;
    Flags = 0;
    LONG version = 0;
    ar >> version;
    Version = version;
    if (Version != kClosureDefArchiveVersion)
        ThrowBadClosureDefSchema(ar);
    // Read into locals in the order they were stored; an exception from these reads leaves the
    // defaults above untouched.
    LONG start = 0, stop = 0;
    DWORD flags = 0;
    ar >> start >> stop >> flags;
    StartClsFix = start;
    StopClsFix = stop;
    Flags = flags;
}

int CClosureDef::ReadRegistry(const CHVLRegistry& parent)
{
    SetDefaults();
    CHVLRegistry reg = OpenDefinitionKey(parent, kClosureDefRegistryKey);
    reg.GetValue("StartClsFix", &StartClsFix);
    reg.GetValue("StopClsFix", &StopClsFix);
    UINT flags = Flags;
    if (reg.GetValue("Flags", &flags))
        Flags = flags;
    // Stored flags 14 (2 + 4 + 8) become 12, so a later SetMode(2) gives 14 again.
    SetFlags(&Flags, FlagAlwaysActive | FlagUseFixCriteria, false);
    return 1;
}

void CClosureDef::WriteRegistry(const CHVLRegistry& parent)
{
    DeleteDefinitionKey(parent, kClosureDefRegistryKey);
    CHVLRegistry reg = OpenDefinitionKey(parent, kClosureDefRegistryKey);
    reg.SetValue("StartClsFix", StartClsFix);
    reg.SetValue("StopClsFix", StopClsFix);
    reg.SetValue("Flags", static_cast<UINT>(Flags));
}

void CClosureDef::GetSettings(sClosureSettings& out) const
{
    out.AlwaysActive = HasFlags(Flags, FlagAlwaysActive) ? 1 : 0;
    out.UseStartFix = HasFlags(Flags, FlagUseFixCriteria | FlagStartFix) ? 1 : 0;
    // Copied even when UseStartFix is 0; the same holds for StopFix.
    out.StartFix = StartClsFix;
    out.UseStopFix = HasFlags(Flags, FlagUseFixCriteria | FlagStopFix) ? 1 : 0;
    out.StopFix = StopClsFix;
}

void CClosureDef::SetMode(int mode)
{
    // Bits 4 and 8 stay as they are: flags 13 with mode 2 become 14, and with mode 0 become 12.
    SetFlags(&Flags, FlagAlwaysActive, mode == 1);
    SetFlags(&Flags, FlagUseFixCriteria, mode == 2);
}

int CClosureDef::GetMode() const
{
    // Tested first, so it wins when loaded flags hold both mode bits: flags 3 give mode 1.
    if (HasFlags(Flags, FlagAlwaysActive))
        return 1;
    if (HasFlags(Flags, FlagUseFixCriteria))
        return 2;
    return 0;
}

void CClosureDef::SetAlwaysActive(bool on)
{
    SetFlags(&Flags, FlagAlwaysActive, on);
    if (on)
        SetFlags(&Flags, FlagUseFixCriteria, false);
}

void CClosureDef::SetUseFixCriteria(bool on)
{
    // Switching off clears this bit alone, so an always active closure stays active.
    SetFlags(&Flags, FlagUseFixCriteria, on);
    if (on)
        SetFlags(&Flags, FlagAlwaysActive, false);
}

CString CClosureDef::GetModeName(int mode) const
{
    switch (mode == -1 ? GetMode() : mode) {
    case 0:
        return "Disabled";
    case 1:
        return "Always active";
    case 2:
        return "Use fixnumber criteria";
    default:
        return CString();
    }
}
