/*
 * Holds the settings that decide when survey recording starts, stops and splits into new files,
 * and answers those questions for a given fix, distance, MP, time, cross-track offset or heading.
 * The settings come from an archive or the registry; both loaders first call SetDefaults, so a
 * value that is not stored keeps its default. The Check methods only read the settings, and the
 * caller picks which one to ask. The split timer LastSplitTime is separate running state: it is
 * neither stored nor copied, and only IsTimeToSplit and ResetSplitTimer change it after
 * construction.
 */
#include "corelink/AutoSurvey.h"

#include "corelink/DefinitionRegistry.h"
#include "foundation/HVLRegistry.h"
#include "geometry/Angles.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Time.h"

#include <cmath>
#include <ctime>

// The schema number here stays apart from the layout version: Serialize writes its own Version
// field first and branches on that when loading.
IMPLEMENT_SERIAL(CAutoSurvey, CObject, 1)

namespace {

// Raising this needs a matching "Version >" branch in the loading half of Serialize, since older
// archives do not contain the new fields.
constexpr int kAutoSurveyArchiveVersion = 4;
constexpr LPCSTR kAutoSurveyRegistryKey = "AutoSurvey";
constexpr uint32_t kDefaultMaxSize = 104857600u; // 100 MB

// An archive need not have a file attached, so the name falls back to an empty text instead of
// following a null pointer.
[[noreturn]] void ThrowBadAutoSurveySchema(CArchive& ar)
{
    CString text;
    text.Format("File %s: (CAutoSurvey class)", ar.GetFile() ? ar.GetFile()->GetFileName().GetString() : "");
    AfxThrowArchiveException(CArchiveException::badSchema, text);
}

// The SYSTEMTIME fields in their own order, 16 bits each.
void StoreSystemTime(CArchive& ar, const SYSTEMTIME& t)
{
    // Eight fields of 2 bytes make 16 bytes. wDayOfWeek comes before wDay, and LoadSystemTime must
    // read in exactly this order.
    ar << t.wYear << t.wMonth << t.wDayOfWeek << t.wDay << t.wHour << t.wMinute << t.wSecond << t.wMilliseconds;
}

void LoadSystemTime(CArchive& ar, SYSTEMTIME& t)
{
    ar >> t.wYear >> t.wMonth >> t.wDayOfWeek >> t.wDay >> t.wHour >> t.wMinute >> t.wSecond >> t.wMilliseconds;
}

// The C time value of a local calendar time, daylight saving left to the C
// library. A year before 1900 has always counted as the time value 0. Years
// 1900 to 1969 and fields out of range give false: such a time is not set
// (the calendar conversion cannot represent it).
bool LocalTimeValue(const SYSTEMTIME& t, int64_t& value)
{
    // With the value 0, an old start time never holds recording back in CheckTime, while an old
    // stop time counts as long past.
    if (t.wYear < 1900) {
        value = 0;
        return true;
    }
    if (t.wYear < 1970 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 ||
        t.wMinute > 59 || t.wSecond > 59)
        return false;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes tm_year 124 and
    // tm_mon 2. LocalNow applies the reverse offsets.
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    tm.tm_isdst = -1;
    const std::time_t v = std::mktime(&tm);
    // mktime reports failure as -1, so that value can't be used as a time here.
    if (v == static_cast<std::time_t>(-1))
        return false;
    value = static_cast<int64_t>(v);
    return true;
}

// Whole seconds on the same scale as LocalTimeValue, so the two can be compared directly.
int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// The current local time from the C library's conversion, milliseconds 0.
SYSTEMTIME LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the local tm, where localtime would return a static buffer shared between
    // threads.
    localtime_r(&now, &tm);
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(tm.tm_year + 1900);
    t.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    t.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    t.wDay = static_cast<WORD>(tm.tm_mday);
    t.wHour = static_cast<WORD>(tm.tm_hour);
    t.wMinute = static_cast<WORD>(tm.tm_min);
    t.wSecond = static_cast<WORD>(tm.tm_sec);
    t.wMilliseconds = 0;
    return t;
}

// Builds the name prefix that ReadRegistry and WriteRegistry share for one rule. The 0 is not
// padding to a fixed width: index 3 gives "AreaRule03_" and index 12 gives "AreaRule012_".
CString RulePrefix(int i)
{
    CString prefix;
    prefix.Format("AreaRule0%d_", i); // a literal 0 before the index, as stored keys have it
    return prefix;
}

} // namespace

// ------------------------------------------------------------- area rules

int CAreaRuleList::Add(const sAreaRule& rule)
{
    // New rules go to the end, so the returned index is that of the rule just added, and the
    // indices of earlier rules do not change.
    Rules.push_back(rule);
    return GetCount() - 1;
}

bool CAreaRuleList::GetAt(int i, sAreaRule& out) const
{
    // An index out of range leaves the caller's rule untouched and is reported only through the
    // return value.
    if (i < 0 || i >= GetCount())
        return false;
    out = Rules[static_cast<size_t>(i)];
    return true;
}

// ------------------------------------------------------------ CAutoSurvey

CAutoSurvey::CAutoSurvey() : LastSplitTime(0) { SetDefaults(); }

CAutoSurvey::~CAutoSurvey() = default;

// The base is default-constructed because CObject does not allow copying. LastSplitTime starts at
// 0 because the assignment does not carry it over.
CAutoSurvey::CAutoSurvey(const CAutoSurvey& other) : CObject(), LastSplitTime(0) { *this = other; }

// Resets every stored setting but not LastSplitTime, so loading new settings into a live object
// does not restart its split timer.
void CAutoSurvey::SetDefaults()
{
    Version = kAutoSurveyArchiveVersion;
    Type = 0;
    LineBearingType = 1;
    NextLineSelType = 1;
    StartRecording = 0;
    StopRecording = 0;
    StartFix = 0;
    StopFix = 0;
    StartDSOL = 0;
    StopDEOL = 0;
    StartMP = 0;
    StopMP = 0;
    // Local, since the time rule reads both times as local calendar times.
    StartTime = LocalNow();
    // Equal times describe an empty period, so GetRecordingPeriod gives 0 until one of them is
    // changed.
    StopTime = StartTime;
    UseOfftrackWindow = 0;
    OfftrackWindow = 25;
    SelectNextLine = 1;
    WaitSeconds = 5;
    HeadingCheck = 1;
    AreaRules.Flags = 0;
    AreaRules.Rules.clear();
    AutoSplitMode = SplitDtmSize;
    MaxSizeDb = kDefaultMaxSize;
    MaxSizeDTM = kDefaultMaxSize;
    MaxPeriodMin = 60;
    SpareValue = 0;
    Backup.SetDefaults();
}

// Copies member by member, so a new setting must be added here too or copies will silently lose
// it. LastSplitTime is left out on purpose of the list: the target keeps its own split timer.
CAutoSurvey& CAutoSurvey::operator=(const CAutoSurvey& other)
{
    if (this == &other)
        return *this;
    Version = other.Version;
    Type = other.Type;
    LineBearingType = other.LineBearingType;
    NextLineSelType = other.NextLineSelType;
    StartRecording = other.StartRecording;
    StopRecording = other.StopRecording;
    StartFix = other.StartFix;
    StopFix = other.StopFix;
    StartDSOL = other.StartDSOL;
    StopDEOL = other.StopDEOL;
    StartMP = other.StartMP;
    StopMP = other.StopMP;
    StartTime = other.StartTime;
    StopTime = other.StopTime;
    UseOfftrackWindow = other.UseOfftrackWindow;
    OfftrackWindow = other.OfftrackWindow;
    SelectNextLine = other.SelectNextLine;
    WaitSeconds = other.WaitSeconds;
    HeadingCheck = other.HeadingCheck;
    AreaRules = other.AreaRules;
    AutoSplitMode = other.AutoSplitMode;
    MaxSizeDb = other.MaxSizeDb;
    MaxSizeDTM = other.MaxSizeDTM;
    MaxPeriodMin = other.MaxPeriodMin;
    SpareValue = other.SpareValue;
    Backup = other.Backup;
    return *this;
}

void CAutoSurvey::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The object may have been loaded from an older archive. Storing uses the current layout,
        // so the version must be raised before it is written.
        Version = kAutoSurveyArchiveVersion;
        ar << static_cast<LONG>(Version);
        // The order of this list is the file format; the loading half walks the same members in
        // the same order.
        for (int v : {Type, LineBearingType, NextLineSelType, StartRecording, StopRecording, StartFix, StopFix,
                      StartDSOL, StopDEOL, StartMP, StopMP})
            ar << static_cast<LONG>(v);
        StoreSystemTime(ar, StartTime);
        StoreSystemTime(ar, StopTime);
        for (int v : {UseOfftrackWindow, OfftrackWindow, SelectNextLine, WaitSeconds, AutoSplitMode})
            ar << static_cast<LONG>(v);
        ar << static_cast<DWORD>(MaxSizeDb) << static_cast<DWORD>(MaxSizeDTM);
        ar << static_cast<LONG>(MaxPeriodMin) << static_cast<LONG>(SpareValue);
        Backup.Serialize(ar);
        ar << static_cast<LONG>(HeadingCheck);
        // Only the FlagInForce bit is stored, as 1 or 0. Other bits in Flags do not survive a save
        // and load.
        ar << static_cast<LONG>((AreaRules.Flags & CAreaRuleList::FlagInForce) ? 1 : 0);
        ar << static_cast<LONG>(AreaRules.GetCount());
        for (const sAreaRule& rule : AreaRules.Rules) {
            ar << static_cast<LONG>(rule.What) << static_cast<LONG>(rule.When) << static_cast<LONG>(rule.Else)
               << static_cast<LONG>(rule.Parameter) << rule.Value << static_cast<LONG>(rule.Where.Id);
            ar << rule.Where.File << rule.Where.Line;
        }
        return;
    }

    // Fields that an older version lacks keep these defaults, and the rule list is emptied so that
    // the rules read below do not pile up on old ones.
    SetDefaults();
    LONG version = 0;
    ar >> version;
    Version = version;
    // The check comes before any other field is read, because the layout of an unknown version
    // can't be followed.
    if (Version < 1 || Version > kAutoSurveyArchiveVersion)
        ThrowBadAutoSurveySchema(ar);
    auto readInt = [&ar](int& target) {
        LONG v = 0;
        ar >> v;
        target = v;
    };
    for (int* p : {&Type, &LineBearingType, &NextLineSelType, &StartRecording, &StopRecording, &StartFix,
                   &StopFix, &StartDSOL, &StopDEOL, &StartMP, &StopMP})
        readInt(*p);
    LoadSystemTime(ar, StartTime);
    LoadSystemTime(ar, StopTime);
    for (int* p : {&UseOfftrackWindow, &OfftrackWindow, &SelectNextLine, &WaitSeconds, &AutoSplitMode})
        readInt(*p);
    DWORD db = 0, dtm = 0;
    ar >> db >> dtm;
    MaxSizeDb = db;
    MaxSizeDTM = dtm;
    readInt(MaxPeriodMin);
    readInt(SpareValue);
    // Version 1 ends with SpareValue. Version 2 adds Backup, version 3 adds HeadingCheck and the
    // area rules, and version 4 adds the rules' flag.
    if (Version > 1)
        Backup.Serialize(ar);
    if (Version > 2)
        readInt(HeadingCheck);
    // Though it came last, the flag sits between HeadingCheck and the rule count, so it must be
    // read before the count.
    if (Version > 3) {
        int flag = 0;
        readInt(flag);
        if (flag)
            AreaRules.Flags |= CAreaRuleList::FlagInForce;
        else
            AreaRules.Flags &= ~static_cast<uint32_t>(CAreaRuleList::FlagInForce);
    }
    if (Version > 2) {
        int count = 0;
        readInt(count);
        // A count of zero or below adds no rules.
        for (int i = 0; i < count; ++i) {
            sAreaRule rule;
            readInt(rule.What);
            readInt(rule.When);
            readInt(rule.Else);
            readInt(rule.Parameter);
            ar >> rule.Value;
            readInt(rule.Where.Id);
            ar >> rule.Where.File >> rule.Where.Line;
            AreaRules.Add(rule);
        }
    }
}

// Loads the settings from the key below parent, over the defaults. SpareValue exists only in the
// archive, so it is 0 after this call. The result is 1 in every case, even when no value was
// found.
int CAutoSurvey::ReadRegistry(const CHVLRegistry& parent)
{
    SetDefaults();
    {
        CHVLRegistry reg = OpenDefinitionKey(parent, kAutoSurveyRegistryKey);
        // Reads through a long and writes the target only on success, so a missing value keeps its
        // default. WriteRegistry casts the same values to long; keep both sides on the same
        // overload.
        auto readBinary32 = [&reg](LPCSTR name, int& target) {
            long v = 0;
            if (reg.GetValue(name, &v))
                target = static_cast<int>(v);
        };
        auto readUnsigned32 = [&reg](LPCSTR name, uint32_t& target) {
            unsigned long v = 0;
            if (reg.GetValue(name, &v))
                target = static_cast<uint32_t>(v);
        };
        // The 16 bytes are the form that PackSystemTime produces in WriteRegistry. If they can't
        // be read, the default time stays.
        auto readTime = [&reg](LPCSTR name, SYSTEMTIME& target) {
            BYTE bytes[16];
            if (reg.GetBinary(name, bytes, sizeof(bytes)))
                target = UnpackSystemTime(bytes);
        };

        readBinary32("Type", Type);
        readBinary32("LineBearingType", LineBearingType);
        readBinary32("NextLineSelType", NextLineSelType);
        reg.GetValue("StartRecording", &StartRecording);
        reg.GetValue("StopRecording", &StopRecording);
        reg.GetValue("StartFix", &StartFix);
        reg.GetValue("StopFix", &StopFix);
        reg.GetValue("StartDSOL", &StartDSOL);
        reg.GetValue("StopDEOL", &StopDEOL);
        reg.GetValue("StartMP", &StartMP);
        reg.GetValue("StopMP", &StopMP);
        readTime("StopTime", StopTime);
        readTime("StartTime", StartTime);
        reg.GetValue("UseOfftrackWindow", &UseOfftrackWindow);
        reg.GetValue("OfftrackWindow", &OfftrackWindow);
        reg.GetValue("SelectNextLine", &SelectNextLine);
        reg.GetValue("WaitSeconds", &WaitSeconds);
        reg.GetValue("HeadingCheck", &HeadingCheck);
        readBinary32("AutoSplitMode", AutoSplitMode);
        readUnsigned32("MaxSizeDb", MaxSizeDb);
        readUnsigned32("MaxSizeDTM", MaxSizeDTM);
        reg.GetValue("MaxPeriodMin", &MaxPeriodMin);

        // Backup gets the parent, not the key opened above, and finds its own place from there;
        // WriteRegistry does the same.
        Backup.ReadRegistry(parent);

        int count = 0;
        reg.GetValue("AreaRulesCount", &count);
        int flag = 0;
        if (reg.GetValue("AreaRulesFlag", &flag)) {
            if (flag)
                AreaRules.Flags |= CAreaRuleList::FlagInForce;
            else
                AreaRules.Flags &= ~static_cast<uint32_t>(CAreaRuleList::FlagInForce);
        }
        // Without a stored count no rules are read. A value missing within a rule leaves that
        // member as sAreaRule initialises it, and the rule is still added.
        for (int i = 0; i < count; ++i) {
            const CString prefix = RulePrefix(i);
            sAreaRule rule;
            readBinary32(prefix + "what", rule.What);
            readBinary32(prefix + "when", rule.When);
            readBinary32(prefix + "else", rule.Else);
            reg.GetValue(prefix + "where_id", &rule.Where.Id);
            reg.GetValue(prefix + "where_file", &rule.Where.File);
            reg.GetValue(prefix + "where_line", &rule.Where.Line);
            AreaRules.Add(rule);
        }
    }
    return 1;
}

void CAutoSurvey::WriteRegistry(const CHVLRegistry& parent)
{
    // Marks the tree, so that no values of removed rules survive this save.
    DeleteDefinitionKey(parent, kAutoSurveyRegistryKey);
    // Opened after the deletion and before the first write; deleting later would take the new
    // values with it.
    CHVLRegistry reg = OpenDefinitionKey(parent, kAutoSurveyRegistryKey);
    auto writeTime = [&reg](LPCSTR name, const SYSTEMTIME& t) {
        BYTE bytes[16];
        PackSystemTime(t, bytes);
        reg.SetBinary(name, bytes, sizeof(bytes));
    };

    reg.SetValue("Type", static_cast<long>(Type));
    reg.SetValue("LineBearingType", static_cast<long>(LineBearingType));
    reg.SetValue("NextLineSelType", static_cast<long>(NextLineSelType));
    reg.SetValue("StartRecording", StartRecording);
    reg.SetValue("StopRecording", StopRecording);
    reg.SetValue("StartFix", StartFix);
    reg.SetValue("StopFix", StopFix);
    reg.SetValue("StartDSOL", StartDSOL);
    reg.SetValue("StopDEOL", StopDEOL);
    reg.SetValue("StartMP", StartMP);
    reg.SetValue("StopMP", StopMP);
    writeTime("StopTime", StopTime);
    writeTime("StartTime", StartTime);
    reg.SetValue("UseOfftrackWindow", UseOfftrackWindow);
    reg.SetValue("OfftrackWindow", OfftrackWindow);
    reg.SetValue("SelectNextLine", SelectNextLine);
    reg.SetValue("WaitSeconds", WaitSeconds);
    reg.SetValue("HeadingCheck", HeadingCheck);
    reg.SetValue("AutoSplitMode", static_cast<long>(AutoSplitMode));
    reg.SetValue("MaxSizeDb", static_cast<unsigned long>(MaxSizeDb));
    reg.SetValue("MaxSizeDTM", static_cast<unsigned long>(MaxSizeDTM));
    reg.SetValue("MaxPeriodMin", MaxPeriodMin);

    Backup.WriteRegistry(parent);

    reg.SetValue("AreaRulesFlag", (AreaRules.Flags & CAreaRuleList::FlagInForce) ? 1 : 0);
    // ReadRegistry relies on this count to know how many prefixes to look up, so it must match the
    // loop below, which numbers the rules from 0 without gaps.
    reg.SetValue("AreaRulesCount", AreaRules.GetCount());
    for (int i = 0; i < AreaRules.GetCount(); ++i) {
        const sAreaRule& rule = AreaRules.Rules[static_cast<size_t>(i)];
        const CString prefix = RulePrefix(i);
        reg.SetValue(prefix + "what", static_cast<long>(rule.What));
        reg.SetValue(prefix + "when", static_cast<long>(rule.When));
        reg.SetValue(prefix + "else", static_cast<long>(rule.Else));
        reg.SetValue(prefix + "where_id", rule.Where.Id);
        reg.SetValue(prefix + "where_file", rule.Where.File);
        reg.SetValue(prefix + "where_line", rule.Where.Line);
    }
}

// ------------------------------------------------------------- decisions

int CAutoSurvey::CheckFix(int fix, BOOL ascending) const
{
    const bool area = Type == TypeArea;
    if (StartRecording && StopRecording && !area) {
        if (StartFix < StopFix)
            return fix < StartFix ? BeforeStart : (fix >= StopFix ? PastStop : Record);
        return fix > StartFix ? BeforeStart : (fix > StopFix ? Record : PastStop);
    }
    // Reached with only the start set, or with an area type, for which the stop limit does not
    // count. Here the limits give no direction, so ascending decides.
    if (StartRecording) {
        if (ascending)
            return fix >= StartFix ? Record : BeforeStart;
        return fix <= StartFix ? Record : BeforeStart;
    }
    if (!StopRecording || area)
        return Record;
    if (ascending)
        return fix < StopFix ? Record : PastStop;
    return fix > StopFix ? Record : PastStop;
}

// The settings are added to the measured distances, so a positive setting allows that much
// negative distance. With StartDSOL 50, fromStart -60 gives -10 and BeforeStart, while -50 gives 0
// and passes. With StopDEOL 20, toEnd -20 still records and -21 is PastStop.
int CAutoSurvey::CheckDistance(double fromStart, double toEnd) const
{
    if (StartRecording && StartDSOL + fromStart < 0.0)
        return BeforeStart;
    if (!StopRecording || Type == TypeArea)
        return Record;
    return StopDEOL + toEnd < 0.0 ? PastStop : Record;
}

// Works like CheckFix, except that the stop value itself still records: from 2.0 to 5.0, 5.0 is
// Record and 5.1 is PastStop. Equal limits take the descending branch, where only that exact value
// records.
int CAutoSurvey::CheckMP(double mp, BOOL ascending) const
{
    const bool area = Type == TypeArea;
    const double s = StartMP;
    const double e = StopMP;
    if (StartRecording && StopRecording && !area) {
        if (s < e)
            return mp < s ? BeforeStart : (mp > e ? PastStop : Record);
        return mp > s ? BeforeStart : (mp < e ? PastStop : Record);
    }
    if (StartRecording) {
        if (ascending)
            return mp >= s ? Record : BeforeStart;
        return mp <= s ? Record : BeforeStart;
    }
    if (!StopRecording || area)
        return Record;
    if (ascending)
        return mp > e ? PastStop : Record;
    return mp < e ? PastStop : Record;
}

// Both limits are inclusive to the second. A time that LocalTimeValue can't convert sets no limit:
// such a start does not delay recording and such a stop does not end it.
int CAutoSurvey::CheckTime() const
{
    const int64_t now = Now();
    int64_t start = 0;
    if (StartRecording && LocalTimeValue(StartTime, start) && now < start)
        return BeforeStart;
    if (!StopRecording || Type == TypeArea)
        return Record;
    int64_t stop = 0;
    if (LocalTimeValue(StopTime, stop) && now > stop)
        return PastStop;
    return Record;
}

int CAutoSurvey::CheckOfftrack(double crossTrack) const
{
    // A result of 1 means the offset is acceptable, which is also the answer when the rule does
    // not apply: for time and area types, with the window switched off, or with a window below 1.
    if (Type == TypeTime || Type == TypeArea || UseOfftrackWindow == 0 || OfftrackWindow < 1)
        return 1;
    // The sign, and so the side of the line, does not matter and the edge is inside: with a window
    // of 25, -25.0 gives 1 and 25.1 gives 0.
    return static_cast<double>(OfftrackWindow) >= std::fabs(crossTrack) ? 1 : 0;
}

int CAutoSurvey::CheckHeading(double heading, double lineBearing) const
{
    if (!HeadingCheck || (Type != TypeDistance && Type != TypeMP) || (LineBearingType != 1 && LineBearingType != 2))
        return 1;
    // The difference is normalised first so that north does not split close headings: 350 against
    // 10 differs by 340, which becomes -20 and passes. Exactly 90 degrees fails.
    return std::fabs(NormalizeAngle180(heading - lineBearing)) < 90.0 ? 1 : 0;
}

// ------------------------------------------------------------------ times

void CAutoSurvey::AdjustTimes()
{
    int64_t start = 0;
    // A start that is unusable or already past moves to the present. Its value is then computed
    // again, because the stop time is compared with it below.
    if (!LocalTimeValue(StartTime, start) || start < Now()) {
        StartTime = LocalNow();
        LocalTimeValue(StartTime, start);
    }
    int64_t stop = 0;
    // A stop that is unusable or not after the start is set equal to it, leaving an empty period
    // rather than a negative one.
    if (!LocalTimeValue(StopTime, stop) || stop <= start)
        StopTime = StartTime;
}

// The period in seconds, negative when the stop lies before the start. A result of 0 can mean
// equal times or a time that can't be converted.
int CAutoSurvey::GetRecordingPeriod() const
{
    int64_t start = 0, stop = 0;
    if (!LocalTimeValue(StartTime, start) || !LocalTimeValue(StopTime, stop))
        return 0;
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(stop - start)));
}

// Asking has a side effect: once the period has run out, the timer restarts, so one period gives
// one true answer. LastSplitTime begins at 0, so without an earlier ResetSplitTimer the first call
// with an ordinary period returns true at once.
bool CAutoSurvey::IsTimeToSplit()
{
    // Widened before multiplying, so a large number of minutes can't overflow an int; 60 minutes
    // give 3600 seconds.
    const int64_t period = static_cast<int64_t>(MaxPeriodMin) * 60;
    const int64_t now = Now();
    if (now - LastSplitTime < period)
        return false;
    LastSplitTime = now;
    // With a period of zero or below the test above normally lets every call through, so this is
    // what keeps such a setting from asking for a split.
    return period > 0;
}

void CAutoSurvey::ResetSplitTimer() { LastSplitTime = Now(); }

// ------------------------------------------------------------------ texts

CString CAutoSurvey::GetTypeText(int type) const
{
    // Passing -1 asks about the object's own setting; the other text methods follow the same
    // convention. Here any value without a case reads as "Disabled".
    switch (type == -1 ? Type : type) {
    case TypeFix:
        return "Fix based";
    case TypeDistance:
        return "Distance based";
    case TypeMP:
        return "MP based";
    case TypeTime:
        return "Time based";
    case TypeArea:
        return "Area based";
    default:
        return "Disabled";
    }
}

CString CAutoSurvey::GetSplitModeName(int mode) const
{
    switch (mode == -1 ? AutoSplitMode : mode) {
    case SplitManual:
        return "Disabled or Manual (F11)";
    case SplitTime:
        return "Time";
    case SplitDbSize:
        return "Db File Size";
    case SplitDtmSize:
        return "DTM File Size";
    default:
        return CString();
    }
}

// Describes the split rule with its current limit. Sizes are cut to whole KiB and then shown in
// units of 1024 KiB: 104857600 bytes are 102400 KiB, shown as 100.0 MB. Manual and unknown modes
// give an empty text.
CString CAutoSurvey::GetSplitText(int mode) const
{
    // Sizes are unsigned: a limit above 2 GiB must not show as negative.
    auto megabytes = [](uint32_t size) { return static_cast<double>(size / 1024u) * (1.0 / 1024.0); };
    CString text;
    switch (mode == -1 ? AutoSplitMode : mode) {
    case SplitTime:
        if (MaxPeriodMin == 1)
            text = "Splitted every minute";
        else if (MaxPeriodMin == 60)
            text = "Splitted every hour";
        else
            text.Format("Splitted every %d minutes", MaxPeriodMin);
        break;
    case SplitDbSize:
        text.Format("Splitted when storage file exceeds %.1lf MB", megabytes(MaxSizeDb));
        break;
    case SplitDtmSize:
        text.Format("Splitted when DTM file exceeds %.1lf MB", megabytes(MaxSizeDTM));
        break;
    default:
        break;
    }
    return text;
}

CString CAutoSurvey::GetSelectionName(int value) const
{
    // Unlike GetTypeText, an unknown value gives an empty text, so "Disabled" here means exactly
    // 0.
    switch (value == -1 ? NextLineSelType : value) {
    case 0:
        return "Disabled";
    case 1:
        return "Planning";
    case 2:
        return "Dynamic";
    default:
        return CString();
    }
}
