/*
 * Holds one set of fix settings and moves it between memory, an archive, the registry and a packed
 * file record. SetDefaults is the common starting point: the constructor, the archive load and the
 * registry read all begin with it. The registry and record readers end in CleanUpFlags, which
 * removes flag combinations that are not kept. The archive and registry forms keep full doubles or
 * hand them on as such, while the record narrows them to float. The remaining methods turn the
 * settings into text for lists, descriptions and dumps.
 */
#include "corelink/FixDef.h"

#include "corelink/DefinitionRegistry.h"
#include "foundation/HVLRegistry.h"
#include "foundation/NumberText.h"
#include "geometry/NumericHelpers.h"
#include "platform/imports/UnitLibrary.h"
#include "platform/mfc/Archive.h"

#include <cstring>

IMPLEMENT_SERIAL(CFixDef, CObject, 1)

namespace {

constexpr int kFixDefArchiveVersion = 1;
constexpr LPCSTR kFixDefRegistryKey = "FixDef";

// Flags bit for each bit of the record's flag byte, low bit first.
constexpr uint32_t kRecordFlagBits[] = {CFixDef::FlagResetOnRecord, CFixDef::FlagResetUnique,
                                        CFixDef::FlagGenerateOnRecord, CFixDef::FlagGenerateUnique,
                                        CFixDef::FlagBeepOnFix};

[[noreturn]] void ThrowBadFixDefSchema(CArchive& ar)
{
    // An archive without a file gives an empty name, so the text is still complete.
    CString text;
    text.Format("File %s: (CFixDef class)", ar.GetFile() ? ar.GetFile()->GetFileName().GetString() : "");
    AfxThrowArchiveException(CArchiveException::badSchema, text);
}

LPCSTR YesNo(uint32_t flags, uint32_t bit) { return (flags & bit) ? "Yes" : "No"; }

} // namespace

CFixDef::CFixDef() { SetDefaults(); }

CFixDef::~CFixDef() = default;

// The base is default-constructed, and the assignment then sets each field, so SetDefaults is not
// needed first.
CFixDef::CFixDef(const CFixDef& other) : CObject() { *this = other; }

void CFixDef::SetDefaults()
{
    Version = kFixDefArchiveVersion;
    Mode = ModeTime;
    SOLFix = 100;
    Increment = 1;
    PortNumber = 0;
    Interval = 10.0;
    PreloadTime = 0.0;
    TriggerTimeout = 5.0;
    Flags = 0;
}

// Copies field by field. A new field has to be added here and also in operator!=, SetDefaults and
// the storage methods, or it is silently lost on the way.
CFixDef& CFixDef::operator=(const CFixDef& other)
{
    if (this != &other) {
        Version = other.Version;
        Mode = other.Mode;
        SOLFix = other.SOLFix;
        Increment = other.Increment;
        PortNumber = other.PortNumber;
        Interval = other.Interval;
        PreloadTime = other.PreloadTime;
        TriggerTimeout = other.TriggerTimeout;
        Flags = other.Flags;
    }
    return *this;
}

// Version counts as well, so equal settings with different versions are unequal. A NaN in a double
// makes two objects differ, but an object compared with itself gives false at once.
bool CFixDef::operator!=(const CFixDef& other) const
{
    if (this == &other)
        return false;
    return Version != other.Version || Mode != other.Mode || SOLFix != other.SOLFix ||
           Increment != other.Increment || PortNumber != other.PortNumber || Interval != other.Interval ||
           PreloadTime != other.PreloadTime || TriggerTimeout != other.TriggerTimeout || Flags != other.Flags;
}

// Storing and loading must keep the same order and widths: five LONGs, three doubles and one
// DWORD, which is 20 + 24 + 4 = 48 bytes.
void CFixDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Stamped afresh on each store, so what is written always carries the version that the
        // load below accepts.
        Version = kFixDefArchiveVersion;
        ar << static_cast<LONG>(Version) << static_cast<LONG>(Mode) << static_cast<LONG>(SOLFix)
           << static_cast<LONG>(Increment) << static_cast<LONG>(PortNumber);
        ar << Interval << PreloadTime << TriggerTimeout;
        ar << static_cast<DWORD>(Flags);
        return;
    }
    int version = Version;
    // Defaults go in before anything is read, so an archive that fails part way leaves defaults in
    // the fields not yet reached. The object's own Version is put back until the stored one has
    // been read.
    SetDefaults();
    Version = version;
    LONG v = 0;
    ar >> v;
    Version = v;
    // Checked before the other fields are read, because their layout is known only for this
    // version.
    if (Version != kFixDefArchiveVersion)
        ThrowBadFixDefSchema(ar);
    LONG mode = 0, sol = 0, inc = 0, port = 0;
    ar >> mode >> sol >> inc >> port;
    Mode = mode;
    SOLFix = sol;
    Increment = inc;
    PortNumber = port;
    ar >> Interval >> PreloadTime >> TriggerTimeout;
    // The flags are taken over just as stored; CleanUpFlags is not run on this path.
    DWORD flags = 0;
    ar >> flags;
    Flags = flags;
}

int CFixDef::ReadRegistry(const CHVLRegistry& parent)
{
    SetDefaults();
    CHVLRegistry reg = OpenDefinitionKey(parent, kFixDefRegistryKey);
    reg.GetValue("Mode", &Mode);
    reg.GetValue("SOLFix", &SOLFix);
    reg.GetValue("Increment", &Increment);
    reg.GetValue("PortNumber", &PortNumber);
    reg.GetValue("Interval", &Interval);
    reg.GetValue("PreloadTime", &PreloadTime);
    reg.GetValue("TriggerTimeout", &TriggerTimeout);
    // Read through a UINT and copied only on success, so a missing value leaves the default flags.
    // Version has no registry value and stays as SetDefaults put it.
    UINT flags = Flags;
    if (reg.GetValue("Flags", &flags))
        Flags = flags;
    CleanUpFlags();
    return 1;
}

void CFixDef::WriteRegistry(const CHVLRegistry& parent)
{
    // The old key goes first, so values left there by an earlier write that are not written below
    // do not survive.
    DeleteDefinitionKey(parent, kFixDefRegistryKey);
    CHVLRegistry reg = OpenDefinitionKey(parent, kFixDefRegistryKey);
    reg.SetValue("Mode", Mode);
    reg.SetValue("SOLFix", SOLFix);
    reg.SetValue("Increment", Increment);
    reg.SetValue("PortNumber", PortNumber);
    reg.SetValue("Interval", Interval);
    reg.SetValue("PreloadTime", PreloadTime);
    reg.SetValue("TriggerTimeout", TriggerTimeout);
    reg.SetValue("Flags", static_cast<UINT>(Flags));
}

void CFixDef::GetRecord(sFixDefRecord& out) const
{
    // Also zeroes the reserved bytes, which WriteRecord sends to the file along with the rest.
    std::memset(&out, 0, sizeof(out));
    out.Mode = Mode;
    // Narrowing to float loses digits: 0.1 comes back as about 0.1000000015, so a definition read
    // from its record can differ from the one written under operator!=.
    out.PreloadTime = static_cast<float>(PreloadTime);
    out.Interval = static_cast<float>(Interval);
    out.TriggerTimeout = static_cast<float>(TriggerTimeout);
    out.SOLFix = SOLFix;
    out.Increment = Increment;
    // Only the low byte fits, so port 258 would be stored as 2.
    out.PortNumber = static_cast<uint8_t>(PortNumber & 0xFF);
    // Packs each listed flag into the bit of its table position. Flags 1 and 4 sit at positions 0
    // and 2 and give FlagBits 5.
    for (int i = 0; i < 5; ++i)
        if (Flags & kRecordFlagBits[i])
            out.FlagBits |= static_cast<uint8_t>(1u << i);
}

// Writes 1 + 28 = 29 bytes, the form that ReadRecord takes with withVersionByte set to true.
int CFixDef::WriteRecord(CFile& file) const
{
    const BYTE version = 1;
    sFixDefRecord record;
    GetRecord(record);
    file.Write(&version, 1);
    file.Write(&record, sizeof(record));
    return 1;
}

int CFixDef::ReadRecord(CFile& file, bool withVersionByte)
{
    if (withVersionByte) {
        BYTE version = 0;
        if (file.Read(&version, 1) != 1)
            return 0;
    }
    sFixDefRecord record;
    std::memset(&record, 0, sizeof(record));
    // A short record would otherwise turn the missing bytes into settings.
    if (file.Read(&record, sizeof(record)) != sizeof(record))
        return 0;
    // From here on the record is complete, so the fields change together or not at all. Version is
    // not part of the record and is left as it was.
    Mode = record.Mode;
    SOLFix = record.SOLFix;
    Increment = record.Increment;
    PortNumber = record.PortNumber;
    Interval = record.Interval;
    PreloadTime = record.PreloadTime;
    TriggerTimeout = record.TriggerTimeout;
    // Each listed flag is set or cleared to match the record, so flags held before the read do not
    // linger.
    for (int i = 0; i < 5; ++i)
        SetFlags(&Flags, kRecordFlagBits[i], (record.FlagBits & (1u << i)) != 0);
    CleanUpFlags();
    return 1;
}

// Flags 11 (1, 2 and 8) become 8: reset on record yields to generate unique, and reset unique is
// dropped.
void CFixDef::CleanUpFlags()
{
    // Generate unique wins over reset on record; reset unique is never kept.
    if (HasFlags(Flags, FlagResetOnRecord | FlagGenerateUnique))
        SetFlags(&Flags, FlagResetOnRecord, false);
    SetFlags(&Flags, FlagResetUnique, false);
}

CString CFixDef::ModeName(int mode)
{
    switch (mode) {
    case ModeManual:
        return "Manual (F9)";
    case ModeTime:
        return "Time";
    case ModeTrigger:
        return "Trigger";
    case ModeDistanceSailed:
        return "Distance Sailed";
    case ModeDistanceAlong:
        return "Distance Along";
    case ModeDistanceSeismic:
        return "Distance Seismic";
    case ModeDistancePreload:
        return "Distance Preload";
    default:
        return "Unknown";
    }
}

CString CFixDef::GetModeName(int mode) const { return ModeName(mode == -1 ? Mode : mode); }

int CFixDef::GetModeList(CStringArray& names, CDWordArray& values)
{
    names.RemoveAll();
    values.RemoveAll();
    // Relies on the mode values being consecutive. Names and values are added in step, so the same
    // index in both arrays means the same mode; a mode added after the last one needs this bound
    // and ModeName extended.
    for (int mode = ModeManual; mode <= ModeDistancePreload; ++mode) {
        names.Add(ModeName(mode));
        values.Add(static_cast<DWORD>(mode));
    }
    return static_cast<int>(names.GetSize());
}

// Another mode can be asked for, but the interval and flags are still the object's own.
CString CFixDef::GetDescription(int mode) const
{
    if (mode == -1)
        mode = Mode;
    CString interval;
    interval.Format("%.10lf", Interval);
    TrimTrailingZeros(interval, 3);

    CString text;
    switch (mode) {
    case ModeManual:
        text = "Manual";
        break;
    case ModeTime:
        text.Format("Every %s seconds", interval.GetString());
        break;
    case ModeTrigger:
        text = "Every incoming trigger";
        break;
    case ModeDistanceSailed:
    case ModeDistanceAlong:
    case ModeDistanceSeismic:
    case ModeDistancePreload:
        text.Format("Every %s %s", interval.GetString(), GetUnitAbbr());
        break;
    default:
        break;
    }
    // Added whatever the mode, so an unknown mode with this flag gives the suffix alone.
    if (Flags & FlagGenerateOnRecord)
        text += " (When recording)";
    return text;
}

// The mode appears both as a name and as a number, so a value that reads "Unknown" can still be
// identified. The numbers are rounded for display: an Interval of 0.004 shows as 0.00.
CString CFixDef::GetDumpText(const char* location) const
{
    CString text;
    text.AppendFormat("Location  :         %s\n", location ? location : "");
    text.AppendFormat("Fix mode  :         %s\n", ModeName(Mode).GetString());
    text.AppendFormat("Fix mode  :         %d\n", Mode);
    text.AppendFormat("SOL fix   :         %d\n", SOLFix);
    text.AppendFormat("Increment :         %d\n", Increment);
    text.AppendFormat("COM Port  :         %d\n", PortNumber);
    text.AppendFormat("Interval  :         %.2lf\n", Interval);
    text.AppendFormat("Preload ms:         %.3lf\n", PreloadTime);
    text.AppendFormat("Timeout ms:         %.3lf\n", TriggerTimeout);
    text.AppendFormat("Reset on record:    %s\n", YesNo(Flags, FlagResetOnRecord));
    text.AppendFormat("Reset unique:       %s\n", YesNo(Flags, FlagResetUnique));
    text.AppendFormat("Generate on record: %s\n", YesNo(Flags, FlagGenerateOnRecord));
    text.AppendFormat("Generate unique:    %s\n", YesNo(Flags, FlagGenerateUnique));
    text.AppendFormat("Beep on fix:        %s\n", YesNo(Flags, FlagBeepOnFix));
    return text;
}
