// The driver settings in the current user's registry: one key per driver,
// named after the application and the driver of the core's system
// definition. The load takes every value the key holds, the save replaces
// the key's whole tree, so values no longer written disappear.
#include "driver/ui/HelmLinkDlg.h"

#include "driver/ui/NmeaTalker.h"
#include "foundation/HVLRegistry.h"
#include "infrastructure/Environment.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/App.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kDriverProduct = 2;
constexpr int kDriversGroup = 3;

// Reads the values of one key. A value that is present but cannot be used
// (wrong type or size, or a number the driver cannot work with) loads as its
// default and is reported once by name.
class CSettingsReader
{
  public:
    explicit CSettingsReader(CHVLRegistry& registry) : m_registry(registry) {}

    bool Present(LPCSTR name)
    {
        DWORD type = REG_NONE;
        DWORD size = 0;
        return m_registry.QueryRawValue(name, &type, nullptr, &size) != FALSE;
    }

    // True when read; a present value that cannot be read is reported.
    template <class T> bool Read(LPCSTR name, T& out)
    {
        T value{};
        if (m_registry.GetValue(name, &value)) {
            out = value;
            return true;
        }
        if (Present(name))
            ReportDamaged(name);
        return false;
    }

    LONG Int(LPCSTR name, LONG fallback)
    {
        int value = fallback;
        Read(name, value);
        return value;
    }

    bool Bool(LPCSTR name, bool fallback)
    {
        bool value = fallback;
        Read(name, value);
        return value;
    }

    // A number that is not finite would reach the sentences as "nan" and
    // the float-to-integer conversions of the formats.
    double Double(LPCSTR name, double fallback)
    {
        double value = fallback;
        if (Read(name, value) && !std::isfinite(value)) {
            ReportDamaged(name);
            value = fallback;
        }
        return value;
    }

    CString Text(LPCSTR name, const CString& fallback)
    {
        CString value = fallback;
        Read(name, value);
        return value;
    }

    static void ReportDamaged(LPCSTR name)
    {
        HLog::Log(HLog::Warning, "HelmLink: the stored setting \"%s\" cannot be used; its default is taken", name);
    }

  private:
    CHVLRegistry& m_registry;
};

// The stored flags of CAdvancedSettings, taken and put back under the
// record's lock.
struct sAdvancedFlags {
    bool BetaTester = false;
    bool SwathTrackingAlways = false;
    bool DebugLogging = false;
    bool StoreActiveMainline = false;
    LONG KeepHistory = 0;
    CString IconName;

    static sAdvancedFlags Take(CAdvancedSettings& record)
    {
        CSingleLock lock(&record, TRUE);
        return {record.BetaTester,          record.SwathTrackingAlways, record.DebugLogging,
                record.StoreActiveMainline, record.KeepHistory,         record.IconName};
    }
    void Put(CAdvancedSettings& record) const
    {
        CSingleLock lock(&record, TRUE);
        record.BetaTester = BetaTester;
        record.SwathTrackingAlways = SwathTrackingAlways;
        record.DebugLogging = DebugLogging;
        record.StoreActiveMainline = StoreActiveMainline;
        record.KeepHistory = KeepHistory;
        record.IconName = IconName;
    }
};

// Iterator settings are limited to 0..limit; values below 1 become 0.
LONG LimitIterator(LONG value, LONG limit)
{
    return value < 1 ? 0 : std::min(value, limit);
}

CString ApplicationName()
{
    const CWinApp* app = AfxGetApp();
    if (app && app->m_pszAppName && *app->m_pszAppName)
        return app->m_pszAppName;
    return GetModuleFileTitle(false);
}

} // namespace

CString CHelmLinkDlg::DriverKeyName(const CString& driverName)
{
    // A "\" would make a nested key, and a driver named like the start of
    // another's path would replace that driver's tree on its save.
    CString name = driverName;
    name.Replace('\\', '_');
    return name;
}

void CHelmLinkDlg::LoadDriverSettings()
{
    CHVLRegistry registry(ApplicationName(), DriverKeyName(m_shared.SysDef.GetName().c_str()), kDriverProduct,
                          kDriversGroup, HKEY_CURRENT_USER, false);
    CSettingsReader in(registry);
    CHelmLinkShared& s = m_shared;

    in.Int("1_Version", 0);
    s.ShowTooltips = in.Int("2_ShowTooltips", 1);
    {
        DWORD alignments = 2;
        in.Read("3_Alignments", alignments);
        s.Alignments = alignments;
    }
    s.AdjId = in.Int("6_AdjId", -1);
    s.NodeId = in.Int("7_NodeId", -1);
    s.TrackOffset = in.Double("8_TrackOffset", 0.0);
    s.MaxTurnRate = in.Double("9_MaxTurnRate", 5.0);
    s.HoldYourHorses = in.Int("10_HoldYourHorses", 0);
    {
        int showSetup = 1;
        if (in.Read("0_ShowSetup", showSetup))
            m_showSetup = showSetup;
        else
            m_showSetup = in.Int("11_ShowSetup", 1) != 0 ? 1 : 0;
    }
    if (s.FormatFromOperator) {
        int format = 0;
        if (in.Read("Format", format))
            s.Settings.SetFormat(format);
    }
    {
        const CString fallback = DefaultNmeaTalker(s.Settings.GetFormat());
        CString talker = fallback;
        CString stored;
        if (in.Read("NMEA_Talker", stored) && !TakeNmeaTalker(stored, talker)) {
            CSettingsReader::ReportDamaged("NMEA_Talker");
            talker = fallback;
        }
        s.NmeaTalker.Set(talker);
    }
    s.XteUnit = in.Int("NMEA_XTEUnit", 1);
    {
        // Its number format would read "%.-1lf".
        LONG resolution = in.Int("NMEA_XTEResolution", 3);
        if (resolution < 0) {
            CSettingsReader::ReportDamaged("NMEA_XTEResolution");
            resolution = 3;
        }
        s.XteResolution = resolution;
    }
    s.XteScalefactor = in.Double("NMEA_XTEScalefactor", 1.0);
    s.XteOffset = in.Double("NMEA_XTEOffset", 0.0);
    s.HeadingToSteerCorrected = in.Int("NMEA_HeadingToSteerCorrected", 0);
    s.IncludeRmbRmc = in.Int("NMEA_IncludeRmbRmc", 0);
    {
        const LONG mode = in.Int("Turn - Mode", 0);
        s.TurnMode = mode == 3 ? 2 : mode;
    }
    s.TurnStart = in.Int("Turn - Start", 1);
    s.TurnStop = in.Int("Turn - Stop", 0);
    s.TurnRunIn = in.Double("Turn - RunIn", 0.0);
    s.TurnRunOut = in.Double("Turn - RunOut", 0.0);
    s.TurnMinRadius = in.Double("Turn - MinRadius", 100.0);
    s.TurnMaxTurnAngle = in.Int("Turn - MaxTurnAngle", 5);

    sCoverageSettings coverage = s.Coverage.Get();
    coverage.TurnMoveDirection = in.Int("Turn - MoveDirection", 0);
    coverage.TurnSwathLineType = in.Int("Turn - SwathLineType", 0);
    coverage.TurnDampingFactor = in.Int("Turn - DampingFactor", 2);
    coverage.TurnSwathOfftrack = in.Int("Turn - SwathOfftrack", 1);
    coverage.TurnOverlapPercentage = in.Int("Turn - OverlapPercentage", 0);
    coverage.TurnExtraOfftrack = in.Double("Turn - ExtraOfftrack", 0.0);
    {
        sAdvancedFlags flags = sAdvancedFlags::Take(s.Advanced);
        flags.BetaTester = in.Bool("Advanced - BetaTester", flags.BetaTester);
        flags.SwathTrackingAlways = in.Bool("Advanced - SwathTrackingAlways", flags.SwathTrackingAlways);
        flags.DebugLogging = in.Bool("Advanced - DebugLogging", flags.DebugLogging);
        flags.StoreActiveMainline = in.Bool("Advanced - Store Active Mainline", flags.StoreActiveMainline);
        coverage.SectionReducer = in.Int("Advanced - SectionReducer", 50);
        flags.KeepHistory = in.Int("Advanced - Keep History", flags.KeepHistory);
        flags.IconName = in.Text("Advanced - Icon Name", flags.IconName);
        flags.Put(s.Advanced);
    }
    {
        const bool smooth = in.Int("Advanced - SmoothBearingOutput", 1) != 0;
        CSingleLock lock(&s.Settings, TRUE);
        s.Settings.SmoothBearingOutput = smooth;
    }
    ShowBetaButtons();
    {
        int iterator = 1;
        if (!in.Read("Advanced - SmoothIterator", iterator))
            iterator = in.Int("Advanced - Smooth Track Iterator", 1);
        coverage.SmoothTrackIterator = LimitIterator(iterator, 10);
        coverage.SmoothHeadingIterator = LimitIterator(in.Int("Advanced - Smooth Heading Iterator", 1), 5);
    }
    s.Coverage.Set(coverage);

    s.Settings.SetSurveyArea(in.Text("SurveyArea_Filename", CString()), in.Text("SurveyArea_Linename", CString()),
                             in.Int("SurveyArea_RecId", 0));
    {
        std::map<LONG, bool> systemUse;
        s.Settings.GetSystemUse(systemUse);
        for (auto& [id, use] : systemUse) {
            CString name;
            name.Format("ES System Id %d", static_cast<int>(id));
            use = in.Bool(name, true);
        }
        CSingleLock lock(&s.Settings, TRUE);
        s.Settings.SystemUse = systemUse;
    }
    s.Virtual.Mode = in.Int("Virtual_Mode", 0);
    s.Virtual.PredictionTime = in.Int("Virtual_PredictionTime", 0);
    s.Virtual.BaselineLength = in.Int("Virtual_BaselineLength", 0);
    s.Virtual.BaselineDirection = in.Int("Virtual_BaselineDirection", 0);
    {
        WINDOWPLACEMENT placement{};
        if (registry.LoadWindowPlacement(&placement))
            SetWindowPlacement(&placement);
        else if (in.Present("Window"))
            CSettingsReader::ReportDamaged("Window");
    }
    if (s.TurnStart == 2 && !s.HasSwathData)
        s.TurnStart = 1;
    ShowWindow(SW_SHOW);
}

void CHelmLinkDlg::SaveDriverSettings()
{
    const CString appName = ApplicationName();
    const CString keyName = DriverKeyName(m_shared.SysDef.GetName().c_str());
    CHVLRegistry::DeleteSettings(appName, keyName, kDriverProduct, kDriversGroup);
    CHVLRegistry out(appName, keyName, kDriverProduct, kDriversGroup, HKEY_CURRENT_USER, false);
    CHelmLinkShared& s = m_shared;

    out.SetValue("1_Version", 0);
    out.SetValue("2_ShowTooltips", static_cast<int>(s.ShowTooltips));
    out.SetValue("3_Alignments", static_cast<DWORD>(s.Alignments));
    out.SetValue("6_AdjId", static_cast<int>(s.AdjId));
    out.SetValue("7_NodeId", static_cast<int>(s.NodeId));
    out.SetValue("8_TrackOffset", static_cast<double>(s.TrackOffset));
    out.SetValue("9_MaxTurnRate", static_cast<double>(s.MaxTurnRate));
    out.SetValue("10_HoldYourHorses", static_cast<int>(s.HoldYourHorses));
    out.SetValue("0_ShowSetup", static_cast<int>(m_showSetup));
    out.SetValue("Format", static_cast<int>(s.Settings.GetFormat()));
    out.SetValue("NMEA_Talker", s.NmeaTalker.Get());
    out.SetValue("NMEA_XTEUnit", static_cast<int>(s.XteUnit));
    out.SetValue("NMEA_XTEResolution", static_cast<int>(s.XteResolution));
    out.SetValue("NMEA_XTEScalefactor", static_cast<double>(s.XteScalefactor));
    out.SetValue("NMEA_XTEOffset", static_cast<double>(s.XteOffset));
    out.SetValue("NMEA_HeadingToSteerCorrected", static_cast<int>(s.HeadingToSteerCorrected));
    out.SetValue("NMEA_IncludeRmbRmc", static_cast<int>(s.IncludeRmbRmc));
    out.SetValue("Turn - Mode", static_cast<int>(s.TurnMode));
    out.SetValue("Turn - Start", static_cast<int>(s.TurnStart));
    out.SetValue("Turn - Stop", static_cast<int>(s.TurnStop));
    out.SetValue("Turn - RunIn", static_cast<double>(s.TurnRunIn));
    out.SetValue("Turn - RunOut", static_cast<double>(s.TurnRunOut));
    out.SetValue("Turn - MinRadius", static_cast<double>(s.TurnMinRadius));
    out.SetValue("Turn - MaxTurnAngle", static_cast<int>(s.TurnMaxTurnAngle));
    const sCoverageSettings coverage = s.Coverage.Get();
    out.SetValue("Turn - MoveDirection", static_cast<int>(coverage.TurnMoveDirection));
    out.SetValue("Turn - SwathLineType", static_cast<int>(coverage.TurnSwathLineType));
    out.SetValue("Turn - DampingFactor", static_cast<int>(coverage.TurnDampingFactor));
    out.SetValue("Turn - SwathOfftrack", static_cast<int>(coverage.TurnSwathOfftrack));
    out.SetValue("Turn - OverlapPercentage", static_cast<int>(coverage.TurnOverlapPercentage));
    out.SetValue("Turn - ExtraOfftrack", coverage.TurnExtraOfftrack);
    {
        const sAdvancedFlags advanced = sAdvancedFlags::Take(s.Advanced);
        out.SetValue("Advanced - BetaTester", advanced.BetaTester);
        out.SetValue("Advanced - SwathTrackingAlways", advanced.SwathTrackingAlways);
        out.SetValue("Advanced - DebugLogging", advanced.DebugLogging);
        out.SetValue("Advanced - Store Active Mainline", advanced.StoreActiveMainline);
        out.SetValue("Advanced - Keep History", static_cast<int>(advanced.KeepHistory));
        out.SetValue("Advanced - Icon Name", advanced.IconName);
    }
    out.SetValue("Advanced - Smooth Track Iterator", static_cast<int>(coverage.SmoothTrackIterator));
    out.SetValue("Advanced - Smooth Heading Iterator", static_cast<int>(coverage.SmoothHeadingIterator));
    out.SetValue("Advanced - SectionReducer", static_cast<int>(coverage.SectionReducer));
    bool smooth;
    {
        CSingleLock lock(&s.Settings, TRUE);
        smooth = s.Settings.SmoothBearingOutput;
    }
    out.SetValue("Advanced - SmoothBearingOutput", smooth ? 1 : 0);
    {
        CString fileName, lineName;
        LONG recId = 0;
        s.Settings.GetSurveyArea(fileName, lineName, recId);
        out.SetValue("SurveyArea_Filename", fileName);
        out.SetValue("SurveyArea_Linename", lineName);
        out.SetValue("SurveyArea_RecId", static_cast<int>(recId));
    }
    {
        std::map<LONG, bool> systemUse;
        s.Settings.GetSystemUse(systemUse);
        for (const auto& [id, use] : systemUse) {
            CString name;
            name.Format("ES System Id %d", static_cast<int>(id));
            out.SetValue(name, use);
        }
    }
    out.SetValue("Virtual_Mode", static_cast<int>(s.Virtual.Mode));
    out.SetValue("Virtual_PredictionTime", static_cast<int>(s.Virtual.PredictionTime));
    out.SetValue("Virtual_BaselineLength", static_cast<int>(s.Virtual.BaselineLength));
    out.SetValue("Virtual_BaselineDirection", static_cast<int>(s.Virtual.BaselineDirection));
    WINDOWPLACEMENT placement{};
    GetWindowPlacement(&placement);
    out.SaveWindowPlacement(placement);
}
