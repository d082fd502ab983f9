// The driver settings in the registry: the defaults of an empty key, the
// legacy names and limits of the load, a save that a load gives back and
// that leaves no stale value, damaged values that load as their defaults
// with one report each, and one key per driver name.
#include "driver/ui/HelmLinkDlg.h"
#include "driver/ui/NmeaTalker.h"
#include "driver/ui/tests/dialog_fixture.h"
#include "foundation/HVLRegistry.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/App.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr const char* kApp = "helmlink";

class HelmLinkRegistryTest : public dialog_test::DialogTest
{
  protected:
    // The store the dialog of this driver name uses.
    static std::unique_ptr<CHVLRegistry> Key(const char* driver)
    {
        return std::make_unique<CHVLRegistry>(kApp, CHelmLinkDlg::DriverKeyName(driver), 2, 3,
                                              HKEY_CURRENT_USER, false);
    }
    static void PutInt(const char* driver, const char* name, int value) { Key(driver)->SetValue(name, value); }
    static void PutDouble(const char* driver, const char* name, double value)
    {
        Key(driver)->SetValue(name, value);
    }
    static bool Has(const char* driver, const char* name)
    {
        DWORD type = 0;
        DWORD size = 0;
        return Key(driver)->QueryRawValue(name, &type, nullptr, &size) != FALSE;
    }

    static std::unique_ptr<CHelmLinkDlg> Dialog(const char* driver, std::map<LONG, bool> systems = {})
    {
        auto dlg = std::make_unique<CHelmLinkDlg>();
        dlg->Shared().SysDef.SetName(driver);
        CSingleLock lock(&dlg->Shared().Settings, TRUE);
        dlg->Shared().Settings.SystemUse = std::move(systems);
        return dlg;
    }

    CWinApp m_app{kApp};
};

TEST_F(HelmLinkRegistryTest, AnEmptyKeyLoadsTheTableDefaults)
{
    auto dlg = Dialog("Pilot");
    CHelmLinkShared& s = dlg->Shared();
    s.TurnMinRadius = 1.0;
    dlg->ShowWindow(SW_HIDE);
    dlg->LoadDriverSettings();
    EXPECT_EQ(s.ShowTooltips, 1);
    EXPECT_EQ(s.Alignments, 2u);
    EXPECT_EQ(s.AdjId, -1);
    EXPECT_EQ(s.NodeId, -1);
    EXPECT_EQ(s.MaxTurnRate, 5.0); // not the construction default 10.0
    EXPECT_EQ(s.TurnMinRadius, 100.0);
    EXPECT_EQ(dlg->GetShowSetup(), 1);
    EXPECT_STREQ(s.NmeaTalker.Get().GetString(), "--");
    EXPECT_EQ(s.XteResolution, 3);
    EXPECT_EQ(s.XteScalefactor, 1.0);
    EXPECT_EQ(s.TurnStart, 1);
    const sCoverageSettings c = s.Coverage.Get();
    EXPECT_EQ(c.TurnDampingFactor, 2);
    EXPECT_EQ(c.TurnSwathOfftrack, 1);
    EXPECT_EQ(c.SectionReducer, 50);
    EXPECT_EQ(c.SmoothTrackIterator, 1);
    EXPECT_EQ(c.SmoothHeadingIterator, 1);
    // The advanced flags keep their construction values.
    const CAdvancedSettings a(s.Advanced);
    EXPECT_TRUE(a.DebugLogging);
    EXPECT_FALSE(a.BetaTester);
    EXPECT_STREQ(a.IconName.GetString(), "icon_solid_circle");
    EXPECT_FALSE(dlg->AbortButton().IsWindowVisible());
    EXPECT_TRUE(dlg->IsVisible()); // the load shows the window
}

TEST_F(HelmLinkRegistryTest, LegacyNamesLimitsAndFinalChecks)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> stored;
        bool swathData;
        LONG format; // fixed by the command line when not 0
        std::function<void(CHelmLinkDlg&)> check;
    };
    const Case cases[] = {
        {"11_ShowSetup 0 hides", {{"11_ShowSetup", 0}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.GetShowSetup(), 0); }},
        {"11_ShowSetup 7 shows", {{"11_ShowSetup", 7}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.GetShowSetup(), 1); }},
        {"0_ShowSetup wins", {{"11_ShowSetup", 0}, {"0_ShowSetup", 2}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.GetShowSetup(), 2); }},
        {"SmoothIterator 15", {{"Advanced - SmoothIterator", 15}, {"Advanced - Smooth Track Iterator", 4}}, false,
         0, [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().Coverage.Get().SmoothTrackIterator, 10); }},
        {"SmoothIterator -3", {{"Advanced - SmoothIterator", -3}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().Coverage.Get().SmoothTrackIterator, 0); }},
        {"Smooth Track Iterator without the old name", {{"Advanced - Smooth Track Iterator", 4}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().Coverage.Get().SmoothTrackIterator, 4); }},
        {"Smooth Heading Iterator 9", {{"Advanced - Smooth Heading Iterator", 9}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().Coverage.Get().SmoothHeadingIterator, 5); }},
        {"Turn - Mode 3", {{"Turn - Mode", 3}}, false, 0, [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().TurnMode, 2); }},
        {"TNT without a talker", {}, false, 7,
         [](CHelmLinkDlg& d) { EXPECT_STREQ(d.Shared().NmeaTalker.Get().GetString(), "PR"); }},
        {"stored TNT without a talker", {{"Format", 7}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_STREQ(d.Shared().NmeaTalker.Get().GetString(), "PR"); }},
        {"APB without a talker", {}, false, 5,
         [](CHelmLinkDlg& d) { EXPECT_STREQ(d.Shared().NmeaTalker.Get().GetString(), "--"); }},
        {"a fixed format ignores the stored one", {{"Format", 4}}, false, 7,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().Settings.GetFormat(), 7); }},
        {"a format of 12 loads as it is", {{"Format", 12}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().Settings.GetFormat(), 12); }},
        {"Turn - Start 2 without multibeam results", {{"Turn - Start", 2}}, false, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().TurnStart, 1); }},
        {"Turn - Start 2 with multibeam results", {{"Turn - Start", 2}}, true, 0,
         [](CHelmLinkDlg& d) { EXPECT_EQ(d.Shared().TurnStart, 2); }},
        {"SmoothBearingOutput 0", {{"Advanced - SmoothBearingOutput", 0}}, false, 0,
         [](CHelmLinkDlg& d) {
             CSingleLock lock(&d.Shared().Settings, TRUE);
             EXPECT_FALSE(d.Shared().Settings.SmoothBearingOutput);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string driver = "Case " + std::to_string(++n);
        for (const auto& [name, value] : c.stored)
            PutInt(driver.c_str(), name, value);
        auto dlg = Dialog(driver.c_str());
        dlg->Shared().HasSwathData = c.swathData;
        if (c.format) {
            dlg->Shared().Settings.SetFormat(c.format);
            dlg->Shared().FormatFromOperator = false;
        }
        dlg->LoadDriverSettings();
        c.check(*dlg);
    }
}

TEST_F(HelmLinkRegistryTest, SystemsWithoutAStoredValueAreUsed)
{
    Key("Pilot")->SetValue("ES System Id 4", false);
    auto dlg = Dialog("Pilot", {{4, true}, {7, false}});
    dlg->LoadDriverSettings();
    std::map<LONG, bool> use;
    dlg->Shared().Settings.GetSystemUse(use);
    EXPECT_EQ(use, (std::map<LONG, bool>{{4, false}, {7, true}}));
}

TEST_F(HelmLinkRegistryTest, ASaveLoadsBackAndLeavesNoStaleValues)
{
    PutInt("Pilot", "11_ShowSetup", 1);
    PutInt("Pilot", "Advanced - SmoothIterator", 3);
    Key("Pilot")->SetValue("ES System Id 9", true);
    {
        auto dlg = Dialog("Pilot", {{4, false}});
        dlg->LoadDriverSettings();
        CHelmLinkShared& s = dlg->Shared();
        s.ShowTooltips = 0;
        s.Alignments = 1;
        s.AdjId = 12;
        s.NodeId = 33;
        s.TrackOffset = -2.5;
        s.MaxTurnRate = 12.25;
        s.HoldYourHorses = 1;
        s.Settings.SetFormat(8);
        s.NmeaTalker.Set("GP");
        s.XteUnit = 13;
        s.XteResolution = 5;
        s.XteScalefactor = 0.5;
        s.XteOffset = 1.75;
        s.HeadingToSteerCorrected = 1;
        s.IncludeRmbRmc = 1;
        s.TurnMode = 1;
        s.TurnStart = 0;
        s.TurnStop = 1;
        s.TurnRunIn = 11.0;
        s.TurnRunOut = 22.0;
        s.TurnMinRadius = 333.0;
        s.TurnMaxTurnAngle = 17;
        sCoverageSettings c = s.Coverage.Get();
        c.TurnMoveDirection = 4;
        c.TurnSwathLineType = 1;
        c.TurnDampingFactor = 3;
        c.TurnSwathOfftrack = 3;
        c.TurnOverlapPercentage = 40;
        c.TurnExtraOfftrack = 6.5;
        c.SmoothTrackIterator = 7;
        c.SmoothHeadingIterator = 2;
        c.SectionReducer = 80;
        s.Coverage.Set(c);
        {
            CSingleLock lock(&s.Advanced, TRUE);
            s.Advanced.BetaTester = true;
            s.Advanced.SwathTrackingAlways = false;
            s.Advanced.DebugLogging = false;
            s.Advanced.StoreActiveMainline = false;
            s.Advanced.KeepHistory = 9;
            s.Advanced.IconName = "icon_cross";
        }
        {
            CSingleLock lock(&s.Settings, TRUE);
            s.Settings.SmoothBearingOutput = false;
            s.Settings.SystemUse[4] = false;
        }
        s.Settings.SetSurveyArea("/p/area.zmtline", "Area 1", 5);
        s.Virtual.Mode = 2;
        s.Virtual.PredictionTime = 30;
        s.Virtual.BaselineLength = -12;
        s.Virtual.BaselineDirection = 1;
        dlg->SetShowSetup(2);
        dlg->SaveDriverSettings();
    }
    for (const char* gone : {"11_ShowSetup", "Advanced - SmoothIterator", "ES System Id 9"})
        EXPECT_FALSE(Has("Pilot", gone)) << gone;
    for (const char* kept : {"0_ShowSetup", "1_Version", "ES System Id 4", "Advanced - Smooth Track Iterator", "Window"})
        EXPECT_TRUE(Has("Pilot", kept)) << kept;

    auto dlg = Dialog("Pilot", {{4, true}});
    dlg->LoadDriverSettings();
    CHelmLinkShared& s = dlg->Shared();
    EXPECT_EQ(dlg->GetShowSetup(), 2);
    EXPECT_EQ(s.ShowTooltips, 0);
    EXPECT_EQ(s.Alignments, 1u);
    EXPECT_EQ(s.AdjId, 12);
    EXPECT_EQ(s.NodeId, 33);
    EXPECT_EQ(s.TrackOffset, -2.5);
    EXPECT_EQ(s.MaxTurnRate, 12.25);
    EXPECT_EQ(s.HoldYourHorses, 1);
    EXPECT_EQ(s.Settings.GetFormat(), 8);
    EXPECT_STREQ(s.NmeaTalker.Get().GetString(), "GP");
    EXPECT_EQ(s.XteUnit, 13);
    EXPECT_EQ(s.XteResolution, 5);
    EXPECT_EQ(s.XteScalefactor, 0.5);
    EXPECT_EQ(s.XteOffset, 1.75);
    EXPECT_EQ(s.HeadingToSteerCorrected, 1);
    EXPECT_EQ(s.IncludeRmbRmc, 1);
    EXPECT_EQ(s.TurnMode, 1);
    EXPECT_EQ(s.TurnStart, 0);
    EXPECT_EQ(s.TurnStop, 1);
    EXPECT_EQ(s.TurnRunIn, 11.0);
    EXPECT_EQ(s.TurnRunOut, 22.0);
    EXPECT_EQ(s.TurnMinRadius, 333.0);
    EXPECT_EQ(s.TurnMaxTurnAngle, 17);
    const sCoverageSettings c = s.Coverage.Get();
    EXPECT_EQ(c.TurnMoveDirection, 4);
    EXPECT_EQ(c.TurnSwathLineType, 1);
    EXPECT_EQ(c.TurnDampingFactor, 3);
    EXPECT_EQ(c.TurnSwathOfftrack, 3);
    EXPECT_EQ(c.TurnOverlapPercentage, 40);
    EXPECT_EQ(c.TurnExtraOfftrack, 6.5);
    EXPECT_EQ(c.SmoothTrackIterator, 7);
    EXPECT_EQ(c.SmoothHeadingIterator, 2);
    EXPECT_EQ(c.SectionReducer, 80);
    {
        CSingleLock lock(&s.Advanced, TRUE);
        EXPECT_TRUE(s.Advanced.BetaTester);
        EXPECT_FALSE(s.Advanced.SwathTrackingAlways);
        EXPECT_FALSE(s.Advanced.DebugLogging);
        EXPECT_FALSE(s.Advanced.StoreActiveMainline);
        EXPECT_EQ(s.Advanced.KeepHistory, 9);
        EXPECT_STREQ(s.Advanced.IconName.GetString(), "icon_cross");
    }
    {
        CSingleLock lock(&s.Settings, TRUE);
        EXPECT_FALSE(s.Settings.SmoothBearingOutput);
        EXPECT_EQ(s.Settings.SystemUse, (std::map<LONG, bool>{{4, false}}));
        EXPECT_STREQ(s.Settings.SurveyArea.FileName.GetString(), "/p/area.zmtline");
        EXPECT_STREQ(s.Settings.SurveyArea.LineName.GetString(), "Area 1");
        EXPECT_EQ(s.Settings.SurveyArea.RecId, 5);
    }
    EXPECT_EQ(s.Virtual.Mode, 2);
    EXPECT_EQ(s.Virtual.PredictionTime, 30);
    EXPECT_EQ(s.Virtual.BaselineLength, -12);
    EXPECT_EQ(s.Virtual.BaselineDirection, 1);
    // Beta testers see Abort and Resume.
    EXPECT_TRUE(dlg->AbortButton().IsWindowVisible());
    EXPECT_TRUE(dlg->ResumeButton().IsWindowVisible());
}

TEST_F(HelmLinkRegistryTest, DamagedValuesLoadAsDefaultsWithOneReportEach)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    {
        auto key = Key("Pilot");
        key->SetValue("2_ShowTooltips", CString("1")); // text for an int
        const BYTE four[4] = {0, 0, 0x80, 0x3F};
        key->SetBinary("9_MaxTurnRate", four, 4); // 4 bytes for a double
        key->SetValue("NMEA_XTEScalefactor", nan);
        key->SetValue("Turn - MinRadius", inf);
        key->SetValue("NMEA_XTEResolution", -1);
        key->SetValue("NMEA_Talker", CString(",A"));
        key->SetValue("Advanced - BetaTester", 1); // a DWORD for a bool
        // The rest of the key loads.
        key->SetValue("7_NodeId", 5);
        key->SetValue("NMEA_XTEOffset", 0.25);
        key->SetValue("Format", 12);
    }
    const int level = HLog::SetLevel(2);
    const unsigned flags = HLog::SetFlags(HLog::FlagSignal);
    std::map<std::string, int> reports;
    auto subscription = HLog::Subscribe([&](const CHVLTime&, HLog::eSeverity, const std::string& line) {
        const size_t open = line.find('"');
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos)
            ++reports[line.substr(open + 1, close - open - 1)];
    });
    auto dlg = Dialog("Pilot");
    dlg->LoadDriverSettings();
    subscription.Disconnect();
    HLog::SetFlags(flags);
    HLog::SetLevel(level);

    const CHelmLinkShared& s = dlg->Shared();
    EXPECT_EQ(s.ShowTooltips, 1);
    EXPECT_EQ(s.MaxTurnRate, 5.0);
    EXPECT_EQ(s.XteScalefactor, 1.0);
    EXPECT_EQ(s.TurnMinRadius, 100.0);
    EXPECT_EQ(s.XteResolution, 3);
    EXPECT_STREQ(s.NmeaTalker.Get().GetString(), "--");
    EXPECT_EQ(s.NodeId, 5);
    EXPECT_EQ(s.XteOffset, 0.25);
    EXPECT_EQ(dlg->Shared().Settings.GetFormat(), 12);
    EXPECT_EQ(reports, (std::map<std::string, int>{{"2_ShowTooltips", 1},
                                                   {"9_MaxTurnRate", 1},
                                                   {"NMEA_XTEScalefactor", 1},
                                                   {"Turn - MinRadius", 1},
                                                   {"NMEA_XTEResolution", 1},
                                                   {"NMEA_Talker", 1},
                                                   {"Advanced - BetaTester", 1}}));
}

TEST_F(HelmLinkRegistryTest, EachDriverNameHasItsOwnKey)
{
    for (const char* driver : {"MB", "MB\\APA", "Other"}) {
        auto dlg = Dialog(driver);
        dlg->LoadDriverSettings();
        dlg->Shared().NodeId = static_cast<LONG>(std::string(driver).size());
        dlg->SaveDriverSettings();
    }
    // Saved again in the other order: neither save touches the other key.
    for (const char* driver : {"MB\\APA", "MB"}) {
        auto dlg = Dialog(driver);
        dlg->LoadDriverSettings();
        dlg->SaveDriverSettings();
    }
    for (const char* driver : {"MB", "MB\\APA", "Other"}) {
        auto dlg = Dialog(driver);
        dlg->LoadDriverSettings();
        EXPECT_EQ(dlg->Shared().NodeId, static_cast<LONG>(std::string(driver).size())) << driver;
    }
    EXPECT_STREQ(CHelmLinkDlg::DriverKeyName("MB\\APA\\1").GetString(), "MB_APA_1");
}

TEST(NmeaTalkerTest, TheFirstTwoCharactersUnlessTheyBreakTheFraming)
{
    const struct {
        const char* text;
        const char* talker; // null: refused
    } cases[] = {
        {"GP", "GP"}, {"ABC", "AB"}, {"--", "--"}, {"P", nullptr},   {"", nullptr},
        {",A", nullptr}, {"A*", nullptr}, {"$G", nullptr}, {"!A", nullptr}, {"\\A", nullptr},
        {"A^", nullptr}, {"~A", nullptr}, {"A\r", nullptr}, {"\tA", nullptr}, {"AB,", "AB"},
    };
    for (const auto& c : cases) {
        CString talker = "old";
        const bool taken = TakeNmeaTalker(c.text, talker);
        EXPECT_EQ(taken, c.talker != nullptr) << c.text;
        EXPECT_STREQ(talker.GetString(), c.talker ? c.talker : "old") << c.text;
    }
    EXPECT_STREQ(DefaultNmeaTalker(7).GetString(), "PR");
    EXPECT_STREQ(DefaultNmeaTalker(4).GetString(), "--");
}

} // namespace
