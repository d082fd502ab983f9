/*
 * Holds the choice of what to replay, which is the entire database, a fix range or a time span,
 * together with the first and last fix and time the database offers. Serialize and the two
 * registry methods carry the choice but not those bounds. SetDatabaseRange supplies the bounds and
 * has Validate pull the limits inside them. Neither way of loading checks the limits, so
 * SetDatabaseRange belongs after a load and before the limits are used.
 */
#include "corelink/ReplayDef.h"

#include "corelink/DefinitionRegistry.h"
#include "foundation/HVLRegistry.h"
#include "foundation/TimeUtils.h"
#include "platform/mfc/Archive.h"

IMPLEMENT_SERIAL(CReplayDef, CObject, 1)

namespace {

constexpr int kReplayDefArchiveVersion = 1;
constexpr LPCSTR kReplayDefRegistryKey = "ReplayDef";

// An archive without a file gives an empty name in the message.
[[noreturn]] void ThrowBadReplayDefSchema(CArchive& ar)
{
    CString text;
    text.Format("File %s: (CReplayDef class)", ar.GetFile() ? ar.GetFile()->GetFileName().GetString() : "");
    AfxThrowArchiveException(CArchiveException::badSchema, text);
}

// The stream's own word order: day, day of week, hour, milliseconds, minute,
// month, second, year, of the UTC calendar fields.
void StoreTime(CArchive& ar, const CHVLTime& time)
{
    const SYSTEMTIME t = HVLTimeToSystemTime(time);
    ar << t.wDay << t.wDayOfWeek << t.wHour << t.wMilliseconds << t.wMinute << t.wMonth << t.wSecond << t.wYear;
}

CHVLTime LoadTime(CArchive& ar)
{
    SYSTEMTIME t{};
    // Must read the eight words in exactly the order StoreTime writes them; changing one side
    // alone would mix up the fields.
    ar >> t.wDay >> t.wDayOfWeek >> t.wHour >> t.wMilliseconds >> t.wMinute >> t.wMonth >> t.wSecond >> t.wYear;
    return CHVLTime(SystemTimeToHVLTime(t));
}

} // namespace

// The fix bounds are set here because SetDefaults does not touch them.
CReplayDef::CReplayDef() : FirstFix(0), LastFix(0) { SetDefaults(); }

CReplayDef::~CReplayDef() = default;

// An MFC CObject cannot be copied, so the base is default-constructed and the assignment copies
// the fields.
CReplayDef::CReplayDef(const CReplayDef& other) : CObject() { *this = other; }

// Resets the choice but leaves the database bounds alone, so loading a definition does not lose a
// range that is already known.
void CReplayDef::SetDefaults()
{
    Version = kReplayDefArchiveVersion;
    Mode = ModeEntire;
    From = 0;
    To = 0;
    FromFix = 0;
    ToFix = 0;
    FromTime = CHVLTime();
    ToTime = CHVLTime();
    Flags = 0;
}

CReplayDef& CReplayDef::operator=(const CReplayDef& other)
{
    if (this != &other) {
        Version = other.Version;
        Mode = other.Mode;
        From = other.From;
        To = other.To;
        FromFix = other.FromFix;
        ToFix = other.ToFix;
        FromTime = other.FromTime;
        ToTime = other.ToTime;
        Flags = other.Flags;
        FirstFix = other.FirstFix;
        LastFix = other.LastFix;
        FirstTime = other.FirstTime;
        LastTime = other.LastTime;
    }
    return *this;
}

bool CReplayDef::operator!=(const CReplayDef& other) const
{
    if (this == &other)
        return false;
    // The database bounds count too: the same choice made for two different databases compares as
    // different.
    return Version != other.Version || Mode != other.Mode || From != other.From || To != other.To ||
           FromFix != other.FromFix || ToFix != other.ToFix || FromTime != other.FromTime ||
           ToTime != other.ToTime || Flags != other.Flags || FirstFix != other.FirstFix ||
           LastFix != other.LastFix || FirstTime != other.FirstTime || LastTime != other.LastTime;
}

void CReplayDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Version = kReplayDefArchiveVersion;
        // The casts fix each number at 32 bits in the archive. This order is the file format, and
        // the loading branch has to follow it.
        ar << static_cast<LONG>(Version) << static_cast<LONG>(Mode) << static_cast<LONG>(From)
           << static_cast<LONG>(To) << static_cast<LONG>(FromFix) << static_cast<LONG>(ToFix);
        StoreTime(ar, FromTime);
        StoreTime(ar, ToTime);
        ar << static_cast<LONG>(Flags);
        return;
    }
    const int version = Version;
    SetDefaults();
    Version = version;
    LONG v = 0;
    ar >> v;
    Version = v;
    // Checked before anything else is read, since only this version's layout is known here. When
    // it throws, the choice is at its defaults and Version holds the number that was read.
    if (Version != kReplayDefArchiveVersion)
        ThrowBadReplayDefSchema(ar);
    LONG mode = 0, from = 0, to = 0, fromFix = 0, toFix = 0;
    ar >> mode >> from >> to >> fromFix >> toFix;
    Mode = mode;
    From = from;
    To = to;
    FromFix = fromFix;
    ToFix = toFix;
    FromTime = LoadTime(ar);
    ToTime = LoadTime(ar);
    LONG flags = 0;
    ar >> flags;
    Flags = flags;
}

int CReplayDef::ReadRegistry(const CHVLRegistry& parent)
{
    // Clears the earlier choice first, then lays the registry values over the defaults.
    SetDefaults();
    CHVLRegistry reg = OpenDefinitionKey(parent, kReplayDefRegistryKey);
    reg.GetValue("Mode", &Mode);
    reg.GetValue("Flags", &Flags);
    reg.GetValue("From", &From);
    reg.GetValue("To", &To);
    reg.GetValue("FromFix", &FromFix);
    reg.GetValue("ToFix", &ToFix);
    // Read over the member's own calendar fields, so a missing value keeps it.
    auto readTime = [&reg](LPCSTR name, CHVLTime& time) {
        SYSTEMTIME t = HVLTimeToSystemTime(time);
        BYTE bytes[16];
        if (reg.GetBinary(name, bytes, sizeof(bytes)))
            t = UnpackSystemTime(bytes);
        time = CHVLTime(SystemTimeToHVLTime(t));
    };
    readTime("FromTime", FromTime);
    readTime("ToTime", ToTime);
    // The result is the same whether or not any value was found.
    return 1;
}

void CReplayDef::WriteRegistry(const CHVLRegistry& parent)
{
    // No delete first: the values of the other modes are kept for the user.
    CHVLRegistry reg = OpenDefinitionKey(parent, kReplayDefRegistryKey);
    reg.SetValue("Mode", Mode);
    reg.SetValue("Flags", Flags);
    // Both partial modes use From and To, so each branch writes them. ModeEntire stores nothing
    // beyond Mode and Flags.
    if (Mode == ModeFixRange) {
        reg.SetValue("From", From);
        reg.SetValue("To", To);
        reg.SetValue("FromFix", FromFix);
        reg.SetValue("ToFix", ToFix);
    } else if (Mode == ModeTimeSpan) {
        reg.SetValue("From", From);
        reg.SetValue("To", To);
        BYTE bytes[16];
        PackSystemTime(HVLTimeToSystemTime(FromTime), bytes);
        reg.SetBinary("FromTime", bytes, sizeof(bytes));
        PackSystemTime(HVLTimeToSystemTime(ToTime), bytes);
        reg.SetBinary("ToTime", bytes, sizeof(bytes));
    }
}

void CReplayDef::SetDatabaseRange(int firstFix, int lastFix, const CHVLTime& firstTime, const CHVLTime& lastTime)
{
    FirstFix = firstFix;
    LastFix = lastFix;
    FirstTime = firstTime;
    LastTime = lastTime;
    // If a limit of the active partial mode had to be corrected, the mode falls back to
    // ModeEntire.
    Validate(true);
}

void CReplayDef::Validate(bool resetMode)
{
    bool changed = false;
    const int f = FirstFix;
    const int l = LastFix;
    // Corrects the limit in every mode, but notes a change only when the fix range is the active
    // mode, so a stale limit of an unused mode does not reset Mode.
    auto correctFix = [&](int& target, int value) {
        target = value;
        if (Mode == ModeFixRange)
            changed = true;
    };
    // The comparisons are mirrored here. With fixes running from 100 down to 1, FromFix 50 and
    // ToFix 70 each lie inside, but 70 comes before 50 in replay order, so ToFix becomes 1.
    if (f > l) { // descending fix numbers
        if (FromFix > f || FromFix <= l)
            correctFix(FromFix, f);
        if (ToFix < l || ToFix >= f)
            correctFix(ToFix, l);
        if (ToFix >= FromFix)
            correctFix(ToFix, l);
    } else {
        // The start may not lie on the last fix, nor the end on the first. With a database of 1 to
        // 100, the default limits 0 and 0 become 1 and 100; 60 and 40 become 60 and 100.
        if (FromFix < f || FromFix >= l)
            correctFix(FromFix, f);
        if (ToFix > l || ToFix <= f)
            correctFix(ToFix, l);
        if (ToFix <= FromFix)
            correctFix(ToFix, l);
    }

    auto correctTime = [&](CHVLTime& target, const CHVLTime& value) {
        target = value;
        if (Mode == ModeTimeSpan)
            changed = true;
    };
    // Times have no descending case, unlike fix numbers: the same rules apply in ascending order
    // only.
    if (FromTime < FirstTime || FromTime >= LastTime)
        correctTime(FromTime, FirstTime);
    if (ToTime > LastTime || ToTime <= FirstTime)
        correctTime(ToTime, LastTime);
    if (ToTime <= FromTime)
        correctTime(ToTime, LastTime);

    // A limit that is switched off follows the database bound. This comes after the checks and
    // does not count as a change.
    if (!From) {
        FromFix = f;
        FromTime = FirstTime;
    }
    if (!To) {
        ToFix = l;
        ToTime = LastTime;
    }
    if (resetMode && changed)
        Mode = ModeEntire;
}

bool CReplayDef::IsRangeValid(int mode) const
{
    switch (mode) {
    case ModeEntire:
        return true;
    case ModeFixRange:
        // Tests for different ends, not for a rising order, because fix numbers may descend.
        return FirstFix != LastFix;
    case ModeTimeSpan:
        return FirstTime != LastTime;
    default:
        return false;
    }
}

CString CReplayDef::GetModeName(int mode) const
{
    // -1 stands for the current mode; an unknown mode gives an empty string.
    switch (mode == -1 ? Mode : mode) {
    case ModeEntire:
        return "Entire Database";
    case ModeFixRange:
        return "Partial (Fixrange)";
    case ModeTimeSpan:
        return "Partial (Timespan)";
    default:
        return CString();
    }
}

CString CReplayDef::GetDescription(int mode) const
{
    if (mode == -1)
        mode = Mode;
    // With both limits switched off, any mode covers everything and is described that way.
    if (!From && !To)
        mode = ModeEntire;
    CString text;
    switch (mode) {
    case ModeEntire:
        text = "Replay Entire Database";
        break;
    case ModeFixRange:
        // A switched-off limit shows the database bound: with From off, FirstFix 1 and ToFix 40,
        // the text names 1 and 40.
        text.Format("Partial Replay between Fixnumber %d and %d", From ? FromFix : FirstFix, To ? ToFix : LastFix);
        break;
    case ModeTimeSpan:
        // The formatted strings are temporaries that live until the call ends, so the pointers
        // from GetString stay valid for it.
        text.Format("Partial Replay between %s and %s",
                    CHVLTime::Format(From ? FromTime : FirstTime, "%H:%M:%S").GetString(),
                    CHVLTime::Format(To ? ToTime : LastTime, "%H:%M:%S").GetString());
        break;
    default:
        break;
    }
    return text;
}
