// Automatic survey definition: archive versions 1 to 4 against independent
// streams, the registry form, the start/stop decisions, the time rule in a
// pinned time zone, the split timer and the texts.
#include "corelink/AutoSurvey.h"

#include "foundation/HVLRegistry.h"
#include "platform/mfc/Archive.h"

#include "corelink/tests/session_defs_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using session_defs_test::Bytes;
using session_defs_test::FileBytes;
using session_defs_test::Golden;
using session_defs_test::Store;

// The path is a made-up name. The stream comes from bytes, and the bad-schema test expects only
// its last component, auto.ses, in the exception. The bytes are taken by value so a caller can
// keep its golden copy and compare it with the result of Store afterwards.
void Load(CAutoSurvey& def, Bytes bytes)
{
    session_defs_test::Load(def, std::move(bytes), "/survey/auto.ses");
}



// Day of week and milliseconds stay 0 from the value initialisation, and nothing is range-checked.
// The time tests rely on that to build fields such as month 13 or hour 24.
SYSTEMTIME Calendar(int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    return t;
}

// The local calendar time of now + offset seconds.
SYSTEMTIME LocalIn(long offset)
{
    // The offset is added to the absolute time before the conversion, so an hour that crosses
    // midnight or the end of a month still gives correct calendar fields.
    const std::time_t t = std::time(nullptr) + offset;
    std::tm tm{};
    localtime_r(&t, &tm);
    return Calendar(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The inverse of LocalIn, used to compare calendar values as seconds. It ignores the milliseconds
// and the day of week. mktime normalises fields that are out of range, so the result cannot show
// whether a calendar value was valid.
std::time_t LocalValue(const SYSTEMTIME& t)
{
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    // A negative value lets mktime work out from the zone whether daylight saving applies. The 0
    // left by the initialisation would claim standard time.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Pins the process time zone five hours west of UTC, where local and UTC
// calendar fields differ.
class PinnedZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        // Remembers whether TZ existed at all, because an unset variable and an empty one have to
        // be restored differently in TearDown.
        had_ = old != nullptr;
        // The text is copied before setenv runs, since the pointer from getenv may no longer be
        // valid once the variable has been changed.
        if (had_)
            old_ = old;
        // This zone string names no daylight-saving period, so the offset is five hours all year
        // and the tests do not depend on the date they run.
        setenv("TZ", "EST5", 1);
        // localtime_r is not required to look at TZ again by itself, so the new zone has to be put
        // into effect explicitly, here and again after the restore.
        tzset();
    }
    void TearDown() override
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// StartTime and StopTime are left out because they depend on the clock; the time tests cover them.
// The size limit 104857600 is 100 x 1024 x 1024 bytes, which the text test sees as 100.0 MB.
TEST(AutoSurveyTest, Defaults)
{
    CAutoSurvey def;
    EXPECT_EQ(def.Version, 4);
    EXPECT_EQ(def.Type, 0);
    EXPECT_EQ(def.LineBearingType, 1);
    EXPECT_EQ(def.NextLineSelType, 1);
    EXPECT_EQ(def.OfftrackWindow, 25);
    EXPECT_EQ(def.SelectNextLine, 1);
    EXPECT_EQ(def.WaitSeconds, 5);
    EXPECT_EQ(def.HeadingCheck, 1);
    EXPECT_EQ(def.AutoSplitMode, 3);
    EXPECT_EQ(def.MaxSizeDb, 104857600u);
    EXPECT_EQ(def.MaxSizeDTM, 104857600u);
    EXPECT_EQ(def.MaxPeriodMin, 60);
    EXPECT_EQ(def.LastSplitTime, 0);
    EXPECT_EQ(def.AreaRules.GetCount(), 0);
    EXPECT_EQ(def.Backup.BackupFlag, 1u);
    EXPECT_STREQ(def.GetRuntimeClass()->m_lpszClassName, "CAutoSurvey");
}

// The field checks show that each value landed in the right member. The final byte comparison
// shows that writing loses nothing, including values without a check of their own. Two fields read
// in swapped order but written in the same swapped order would pass the byte comparison alone.
TEST(AutoSurveyTest, CurrentVersionReadsAndWritesBackByteExact)
{
    const Bytes golden = Golden("auto_survey_v4.bin");
    CAutoSurvey def;
    Load(def, golden);
    EXPECT_EQ(def.Type, 3);
    EXPECT_EQ(def.StartFix, 10);
    EXPECT_EQ(def.StopFix, 250);
    EXPECT_EQ(def.StopMP, 5000);
    EXPECT_EQ(def.StartTime.wYear, 2024);
    EXPECT_EQ(def.StartTime.wDayOfWeek, 2);
    EXPECT_EQ(def.StartTime.wMilliseconds, 250);
    EXPECT_EQ(def.StopTime.wHour, 17);
    EXPECT_EQ(def.OfftrackWindow, 40);
    // This value lies above 2147483647, the largest signed 32-bit number, so reading the field as
    // signed would show up here.
    EXPECT_EQ(def.MaxSizeDb, 3000000000u);
    EXPECT_EQ(def.SpareValue, -7);
    EXPECT_EQ(def.Backup.BackupMethod, 2);
    EXPECT_STREQ(def.Backup.GetFolder(4), "/data/log");
    EXPECT_EQ(def.HeadingCheck, 0);
    EXPECT_EQ(def.AreaRules.Flags, 1u);
    ASSERT_EQ(def.AreaRules.GetCount(), 2);
    sAreaRule rule;
    ASSERT_TRUE(def.AreaRules.GetAt(0, rule));
    EXPECT_EQ(rule.What, 2);
    EXPECT_EQ(rule.When, 1);
    EXPECT_EQ(rule.Else, 4);
    EXPECT_EQ(rule.Parameter, 9);
    EXPECT_EQ(rule.Value, 2.5);
    EXPECT_EQ(rule.Where.Id, 17);
    EXPECT_STREQ(rule.Where.File, "lines/area.zmt");
    EXPECT_STREQ(rule.Where.Line, "Block A");
    ASSERT_TRUE(def.AreaRules.GetAt(1, rule));
    EXPECT_EQ(rule.Where.File.GetLength(), 255); // the 0xFF + 16-bit prefix
    // An index equal to the count and a negative one both have to be refused by the return value,
    // so callers can probe without checking the range first.
    EXPECT_FALSE(def.AreaRules.GetAt(2, rule));
    EXPECT_FALSE(def.AreaRules.GetAt(-1, rule));
    EXPECT_EQ(Store(def), golden);
}

TEST(AutoSurveyTest, WideStringsAreReadAndWrittenBackNarrow)
{
    CAutoSurvey def;
    Load(def, Golden("auto_survey_v4_wide.bin"));
    sAreaRule rule;
    ASSERT_TRUE(def.AreaRules.GetAt(0, rule));
    EXPECT_STREQ(rule.Where.File, "lines/\xE9t\xE9.zmt");
    // The output is compared with a separate stream and not with the input, because the strings
    // come back in the narrow form and the bytes therefore differ. Each accented letter is the
    // single byte E9 once read.
    EXPECT_EQ(Store(def), Golden("auto_survey_v4_wide_as_current.bin"));
}

TEST(AutoSurveyTest, OlderVersionsReadAndWriteBackAsCurrent)
{
    // Each row names a stream and what loading must leave behind. Versions 1 and 2 end with the
    // default heading check of 1 and no rules, while the version 3 stream brings a heading check
    // of 0 and two rules.
    struct Case {
        const char* stream;
        int version;
        int headingCheck;
        int rules;
        uint32_t backupFlag;
    };
    for (const Case& c : {Case{"auto_survey_v1", 1, 1, 0, 1}, Case{"auto_survey_v2", 2, 1, 0, 1},
                          Case{"auto_survey_v3", 3, 0, 2, 8}}) {
        CAutoSurvey def;
        // Set beforehand so that the 0 expected after loading proves that Load cleared the flag,
        // not merely that it was never touched.
        def.AreaRules.Flags = 1;
        Load(def, Golden(std::string(c.stream) + ".bin"));
        EXPECT_EQ(def.Version, c.version) << c.stream;
        EXPECT_EQ(def.HeadingCheck, c.headingCheck) << c.stream;
        EXPECT_EQ(def.AreaRules.GetCount(), c.rules) << c.stream;
        EXPECT_EQ(def.AreaRules.Flags, 0u) << c.stream; // no flag before version 4
        EXPECT_EQ(def.Backup.BackupFlag, c.backupFlag) << c.stream;
        EXPECT_EQ(def.Type, 3) << c.stream;
        EXPECT_EQ(def.SpareValue, -7) << c.stream;
        // Store writes the current layout whatever version was read, so each old stream has its
        // own expected counterpart.
        EXPECT_EQ(Store(def), Golden(std::string(c.stream) + "_as_current.bin")) << c.stream;
    }
}

TEST(AutoSurveyTest, UnsupportedVersionsRaiseBadSchema)
{
    // Clearing the first byte turns the version 1 stream into one of version 0, just below the
    // supported range. The version 5 stream lies just above it.
    Bytes zero = Golden("auto_survey_v1.bin");
    zero[0] = 0;
    for (const Bytes& bytes : {Golden("auto_survey_v5.bin"), zero}) {
        CAutoSurvey def;
        def.Type = 2;
        try {
            Load(def, bytes);
            // A non-fatal failure, so the second stream is still tried when the first one is
            // wrongly accepted.
            ADD_FAILURE() << "no exception";
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
            EXPECT_STREQ(e->m_strFileName, "File auto.ses: (CAutoSurvey class)");
            // MFC exceptions are thrown as pointers, and the handler that does not rethrow has to
            // release them through Delete.
            e->Delete();
        }
        // Type was set to 2 before the load, so 0 shows that the object is reset before the
        // version is refused. A caller that catches the exception holds defaults, not its previous
        // settings.
        EXPECT_EQ(def.Type, 0); // the defaults
    }
}

TEST(AutoSurveyTest, AssignmentIsDeepAndLeavesTheSplitMark)
{
    CAutoSurvey a;
    sAreaRule rule;
    rule.Where.File = "f.zmt";
    rule.Where.Polygon.Add(1.0, 2.0, 3.0);
    a.AreaRules.Add(rule);
    a.AreaRules.Locations.push_back(rule.Where);
    a.Backup.SetFolder(2, "/dtm");
    a.LastSplitTime = 1234;
    a.Type = 5;
    CAutoSurvey b;
    // Differs from both the 1234 in the source and the default 0, so a copied mark and a reset
    // mark would each be noticed.
    b.LastSplitTime = 99;
    b = a;
    EXPECT_EQ(b.LastSplitTime, 99);
    EXPECT_EQ(b.Type, 5);
    EXPECT_STREQ(b.Backup.GetFolder(2), "/dtm");
    ASSERT_EQ(b.AreaRules.GetCount(), 1);
    ASSERT_EQ(b.AreaRules.Locations.size(), 1u);
    // The source is changed after the assignment. If the rules were shared between the two
    // objects, the new name would appear in the copy as well.
    a.AreaRules.Rules[0].Where.File = "changed";
    EXPECT_STREQ(b.AreaRules.Rules[0].Where.File, "f.zmt");
    EXPECT_EQ(b.AreaRules.Rules[0].Where.Polygon.GetSize(), 1);

    // The defaults clear the rules but not the locations.
    b.SetDefaults();
    EXPECT_EQ(b.AreaRules.GetCount(), 0);
    EXPECT_EQ(b.AreaRules.Locations.size(), 1u);
}

TEST(AutoSurveyDecisionTest, FixRule)
{
    // The result is 0 before the start, 1 while recording and 2 once the stop is reached. When
    // both rules are on, S and E themselves give the direction; with a single rule there is no
    // second number to compare, so the ascending flag decides.
    struct Case {
        int type, start, stop, s, e, fix;
        BOOL ascending;
        int result;
    };
    // With S 10 and E 20, fix 9 gives 0, fixes 10 to 19 give 1 and fix 20 gives 2. Equal limits
    // count as descending, so with 15 and 15 fix 16 is still before the start and fix 15 already
    // stops: no fix records.
    const Case cases[] = {
        // Both rules, ascending numbers (S < E): the stop fix itself stops.
        {1, 1, 1, 10, 20, 9, TRUE, 0}, {1, 1, 1, 10, 20, 10, TRUE, 1}, {1, 1, 1, 10, 20, 19, TRUE, 1},
        {1, 1, 1, 10, 20, 20, TRUE, 2},
        // Both rules, descending (also S = E): the flag does not matter.
        {1, 1, 1, 20, 10, 21, TRUE, 0}, {1, 1, 1, 20, 10, 11, TRUE, 1}, {1, 1, 1, 20, 10, 10, TRUE, 2},
        {1, 1, 1, 15, 15, 16, TRUE, 0}, {1, 1, 1, 15, 15, 15, TRUE, 2}, {1, 1, 1, 15, 15, 3, FALSE, 2},
        // Start only, by the caller's direction.
        {1, 1, 0, 10, 0, 10, TRUE, 1}, {1, 1, 0, 10, 0, 9, TRUE, 0}, {1, 1, 0, 10, 0, 9, FALSE, 1},
        {1, 1, 0, 10, 0, 11, FALSE, 0},
        // Area type ignores the stop rule.
        {5, 1, 1, 10, 20, 25, TRUE, 1}, {5, 0, 1, 10, 20, 25, TRUE, 1},
        // Stop only.
        {1, 0, 1, 0, 20, 19, TRUE, 1}, {1, 0, 1, 0, 20, 20, TRUE, 2}, {1, 0, 1, 0, 20, 21, FALSE, 1},
        {1, 0, 1, 0, 20, 20, FALSE, 2},
        // No rule.
        {1, 0, 0, 10, 20, -5, TRUE, 1},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps a setting of one case from leaking into the next.
        CAutoSurvey def;
        def.Type = c.type;
        def.StartRecording = c.start;
        def.StopRecording = c.stop;
        def.StartFix = c.s;
        def.StopFix = c.e;
        EXPECT_EQ(def.CheckFix(c.fix, c.ascending), c.result)
            << "type " << c.type << " S " << c.s << " E " << c.e << " f " << c.fix;
    }
}

TEST(AutoSurveyDecisionTest, DistanceRule)
{
    // The distances are signed: a negative fromStart lies before the start of the line and a
    // negative toEnd beyond its end. StartDSOL and StopDEOL are positive margins that widen the
    // recorded stretch on both sides.
    struct Case {
        int type, start, stop, dsol, deol;
        double fromStart, toEnd;
        int result;
    };
    // With margins 50 and 20, recording starts at -50.0 exactly and still holds at 20.0 past the
    // end, while 20.5 past it stops. Type 5 ignores the stop margin, so 90 past the end still
    // records.
    const Case cases[] = {
        {2, 1, 1, 50, 20, -60.0, 100.0, 0}, {2, 1, 1, 50, 20, -50.0, 100.0, 1}, {2, 1, 1, 50, 20, 10.0, -20.0, 1},
        {2, 1, 1, 50, 20, 10.0, -20.5, 2},  {5, 1, 1, 50, 20, 10.0, -90.0, 1},  {2, 0, 1, 50, 20, -900.0, -21.0, 2},
        {2, 1, 0, 50, 20, 0.0, -900.0, 1},
    };
    for (const Case& c : cases) {
        CAutoSurvey def;
        def.Type = c.type;
        def.StartRecording = c.start;
        def.StopRecording = c.stop;
        def.StartDSOL = c.dsol;
        def.StopDEOL = c.deol;
        EXPECT_EQ(def.CheckDistance(c.fromStart, c.toEnd), c.result) << c.fromStart << " " << c.toEnd;
    }
}

TEST(AutoSurveyDecisionTest, MpRule)
{
    // The limits are whole numbers but the position is a double, so values just beside a limit
    // such as 99.5 and 200.5 have to be told apart without rounding.
    struct Case {
        int type, start, stop, s, e;
        double mp;
        BOOL ascending;
        int result;
    };
    // From 200 down to 100, position 200.5 is before the start, 100.0 still records and 99.0
    // stops. With only a stop at 200 the flag decides: 199.0 stops when descending, and 201.0
    // still records.
    const Case cases[] = {
        // Unlike fixes, the stop value itself still records.
        {3, 1, 1, 100, 200, 99.5, TRUE, 0}, {3, 1, 1, 100, 200, 200.0, TRUE, 1}, {3, 1, 1, 100, 200, 200.5, TRUE, 2},
        {3, 1, 1, 200, 100, 200.5, TRUE, 0}, {3, 1, 1, 200, 100, 100.0, TRUE, 1}, {3, 1, 1, 200, 100, 99.0, TRUE, 2},
        {3, 1, 0, 100, 0, 100.0, TRUE, 1},  {3, 1, 0, 100, 0, 100.5, FALSE, 0}, {3, 0, 1, 0, 200, 201.0, TRUE, 2},
        {3, 0, 1, 0, 200, 199.0, FALSE, 2}, {3, 0, 1, 0, 200, 201.0, FALSE, 1}, {5, 1, 1, 100, 200, 300.0, TRUE, 1},
    };
    for (const Case& c : cases) {
        CAutoSurvey def;
        def.Type = c.type;
        def.StartRecording = c.start;
        def.StopRecording = c.stop;
        def.StartMP = c.s;
        def.StopMP = c.e;
        EXPECT_EQ(def.CheckMP(c.mp, c.ascending), c.result) << c.s << " " << c.e << " " << c.mp;
    }
}

TEST(AutoSurveyDecisionTest, OfftrackAndHeading)
{
    CAutoSurvey def;
    def.Type = 2;
    def.UseOfftrackWindow = 1;
    def.OfftrackWindow = 25;
    // The window applies to both sides of the line and includes its edge: -25.0 is inside a window
    // of 25, and 25.01 is outside.
    EXPECT_EQ(def.CheckOfftrack(-25.0), 1);
    EXPECT_EQ(def.CheckOfftrack(25.01), 0);
    // From here on, 100.0 passes in three ways: a type the window does not apply to, a window of
    // 0, and the window switched off. Each condition is put back before the next, so only one is
    // tested at a time.
    def.Type = 4;
    EXPECT_EQ(def.CheckOfftrack(100.0), 1);
    def.Type = 2;
    def.OfftrackWindow = 0;
    EXPECT_EQ(def.CheckOfftrack(100.0), 1);
    def.OfftrackWindow = 25;
    def.UseOfftrackWindow = 0;
    EXPECT_EQ(def.CheckOfftrack(100.0), 1);

    struct Case {
        int type, bearingType, check;
        double heading, bearing;
        int result;
    };
    // The difference is taken around the circle and has to stay below 90 degrees. Heading 10
    // against bearing 350 differs by 20 and passes; 99.9 against 10 passes with 89.9; exactly 90
    // fails; 280.5 against 10 is 89.5 the other way round and passes. Type 1, bearing type 0 or a
    // cleared check lets an opposite heading through.
    const Case cases[] = {
        {2, 1, 1, 10.0, 350.0, 1},  {2, 1, 1, 99.9, 10.0, 1}, {2, 1, 1, 100.0, 10.0, 0}, {3, 2, 1, 190.0, 10.0, 0},
        {3, 2, 1, 280.5, 10.0, 1},  {1, 1, 1, 190.0, 10.0, 1}, {2, 0, 1, 190.0, 10.0, 1}, {2, 1, 0, 190.0, 10.0, 1},
    };
    for (const Case& c : cases) {
        def.Type = c.type;
        def.LineBearingType = c.bearingType;
        def.HeadingCheck = c.check;
        EXPECT_EQ(def.CheckHeading(c.heading, c.bearing), c.result) << c.heading << " " << c.bearing;
    }
}

using AutoSurveyTimeTest = PinnedZone;

TEST_F(AutoSurveyTimeTest, DefaultTimesAreLocalSoAStartRuleRecordsAtOnce)
{
    // The clock is read on both sides of the construction, so the check holds even if a second
    // passes in between.
    const std::time_t before = std::time(nullptr);
    CAutoSurvey def;
    const std::time_t after = std::time(nullptr);
    // The defaults are the local calendar time (UTC would lie five hours ahead).
    EXPECT_GE(LocalValue(def.StartTime), before);
    EXPECT_LE(LocalValue(def.StartTime), after);
    EXPECT_EQ(def.StartTime.wMilliseconds, 0);
    def.Type = CAutoSurvey::TypeTime;
    def.StartRecording = 1;
    // The default start time is not later than now, so a start rule without a time of its own is
    // already fulfilled.
    EXPECT_EQ(def.CheckTime(), 1);
}

TEST_F(AutoSurveyTimeTest, TimeRule)
{
    CAutoSurvey def;
    def.Type = CAutoSurvey::TypeTime;
    def.StartRecording = 1;
    def.StopRecording = 1;
    // The limits lie whole hours away from now, so a slow test run cannot move the clock across
    // one of them.
    def.StartTime = LocalIn(3600);
    def.StopTime = LocalIn(7200);
    EXPECT_EQ(def.CheckTime(), 0);
    def.StartTime = LocalIn(-7200);
    EXPECT_EQ(def.CheckTime(), 1);
    def.StopTime = LocalIn(-3600);
    EXPECT_EQ(def.CheckTime(), 2);
    // Start and stop are both in the past here, which gave 2 a moment ago. The area type ignores
    // the stop time and keeps recording.
    def.Type = CAutoSurvey::TypeArea;
    EXPECT_EQ(def.CheckTime(), 1);
    // The type has to go back to time first; under the area type the stop time below would have no
    // effect.
    def.Type = CAutoSurvey::TypeTime;
    // A year before 1900 has always meant the time value 0: long past.
    def.StopTime = Calendar(1800, 1, 1, 0, 0, 0);
    EXPECT_EQ(def.CheckTime(), 2);
}

TEST_F(AutoSurveyTimeTest, UnrepresentableTimesCountAsNotSet)
{
    // These made the calendar conversion throw; from a stream or the
    // registry they must not stop the session's checks.
    const SYSTEMTIME bad[] = {Calendar(1950, 6, 1, 12, 0, 0), Calendar(1969, 12, 31, 23, 59, 59),
                              Calendar(2024, 13, 1, 0, 0, 0), Calendar(2024, 0, 1, 0, 0, 0),
                              Calendar(2024, 1, 32, 0, 0, 0), Calendar(2024, 1, 0, 0, 0, 0),
                              Calendar(2024, 1, 1, 24, 0, 0), Calendar(2024, 1, 1, 0, 60, 0),
                              Calendar(2024, 1, 1, 0, 0, 60)};
    // The 1969 entry fails on its year alone: five hours west of UTC it is 04:59:59 on 1 January
    // 1970, a time value of 17999, which is not negative.
    for (const SYSTEMTIME& t : bad) {
        CAutoSurvey def;
        def.Type = CAutoSurvey::TypeTime;
        def.StartRecording = 1;
        def.StopRecording = 1;
        def.StartTime = t;
        def.StopTime = LocalIn(3600);
        // A start that is not set counts as already reached, and the stop an hour ahead has not
        // come yet, so the result is to record.
        EXPECT_EQ(def.CheckTime(), 1) << t.wYear << "-" << t.wMonth;
        def.StartTime = LocalIn(-60);
        def.StopTime = t;
        // The mirrored case: a stop that is not set does not end the recording.
        EXPECT_EQ(def.CheckTime(), 1) << t.wYear << "-" << t.wMonth;
        // With one end missing there is no span to measure, so the period is 0 and not a huge or
        // negative number.
        EXPECT_EQ(def.GetRecordingPeriod(), 0);

        def.StartTime = t;
        def.StopTime = t;
        // An unset start becomes the current time, and an unset stop follows the adjusted start.
        // The allowance of two seconds covers the time between the adjustment and the check.
        def.AdjustTimes();
        const std::time_t start = LocalValue(def.StartTime);
        EXPECT_LE(std::abs(static_cast<long>(start - std::time(nullptr))), 2L);
        EXPECT_EQ(LocalValue(def.StopTime), start);
    }
}

TEST_F(AutoSurveyTimeTest, AdjustTimesAndPeriod)
{
    CAutoSurvey def;
    const SYSTEMTIME future = LocalIn(3600);
    def.StartTime = future;
    def.StopTime = LocalIn(5400);
    // 5400 minus 3600 seconds. The period is the stop minus the start and does not depend on the
    // current time.
    EXPECT_EQ(def.GetRecordingPeriod(), 1800);
    def.AdjustTimes(); // both in the future and in order: unchanged
    EXPECT_EQ(LocalValue(def.StartTime), LocalValue(future));
    EXPECT_EQ(def.GetRecordingPeriod(), 1800);

    def.StopTime = LocalIn(1800); // before the start
    def.AdjustTimes();
    // A stop before the start is raised to the start, which gives an empty period instead of a
    // negative one; the start stays in the future.
    EXPECT_EQ(LocalValue(def.StopTime), LocalValue(def.StartTime));

    def.StartTime = LocalIn(-86400);
    def.StopTime = LocalIn(-3600);
    // Both times are past, so the start moves to now. The stop then lies before the new start and
    // is moved up to it, which means the start has to be settled first.
    def.AdjustTimes();
    const std::time_t now = std::time(nullptr);
    EXPECT_LE(std::abs(static_cast<long>(LocalValue(def.StartTime) - now)), 2L);
    EXPECT_EQ(def.StartTime.wMilliseconds, 0);
    std::tm tm{};
    const std::time_t start = LocalValue(def.StartTime);
    localtime_r(&start, &tm);
    // Calendar leaves the day of week at 0, so AdjustTimes has to fill it in itself. SYSTEMTIME
    // and tm both count from Sunday as 0, which allows the direct comparison.
    EXPECT_EQ(def.StartTime.wDayOfWeek, tm.tm_wday);
    EXPECT_EQ(LocalValue(def.StopTime), start);

    def.StartTime = LocalIn(0);
    def.StopTime = LocalIn(-100);
    // Without AdjustTimes a reversed pair gives a negative period; it is not cut off at 0.
    EXPECT_EQ(def.GetRecordingPeriod(), -100);
}

TEST(AutoSurveySplitTest, SplitTimer)
{
    CAutoSurvey def;
    def.MaxPeriodMin = 1;
    // Asking has a side effect: a yes also moves the mark to now, so the same question right
    // afterwards gives no.
    EXPECT_TRUE(def.IsTimeToSplit()); // mark 0: long due
    EXPECT_GT(def.LastSplitTime, 0);
    EXPECT_FALSE(def.IsTimeToSplit());
    // One second more than the period of 60 seconds, set back by hand so the test need not wait.
    def.LastSplitTime -= 61;
    EXPECT_TRUE(def.IsTimeToSplit());

    def.MaxPeriodMin = 0; // never asks, but keeps moving the mark
    def.LastSplitTime = 5;
    EXPECT_FALSE(def.IsTimeToSplit());
    EXPECT_GT(def.LastSplitTime, 5);

    def.LastSplitTime = 0;
    def.ResetSplitTimer();
    EXPECT_GE(def.LastSplitTime, static_cast<int64_t>(std::time(nullptr)) - 1);
}

TEST(AutoSurveyTextTest, Texts)
{
    CAutoSurvey def;
    // Without an argument the text follows the object's own setting; with one it describes the
    // given value. The plain calls here therefore show the defaults: type 0, split mode 3 and line
    // selection 1.
    EXPECT_STREQ(def.GetTypeText(), "Disabled");
    EXPECT_STREQ(def.GetTypeText(5), "Area based");
    // An unknown type falls back to the text for disabled, whereas an unknown selection further
    // down gives an empty text.
    EXPECT_STREQ(def.GetTypeText(9), "Disabled");
    EXPECT_STREQ(def.GetSplitModeName(), "DTM File Size");
    EXPECT_STREQ(def.GetSplitModeName(0), "Disabled or Manual (F11)");
    EXPECT_STREQ(def.GetSplitText(), "Splitted when DTM file exceeds 100.0 MB");
    // The default period of 60 minutes is worded as an hour. Periods of 1 and 60 have their own
    // wording, and 45 shows the general form.
    EXPECT_STREQ(def.GetSplitText(1), "Splitted every hour");
    def.MaxPeriodMin = 1;
    EXPECT_STREQ(def.GetSplitText(1), "Splitted every minute");
    def.MaxPeriodMin = 45;
    EXPECT_STREQ(def.GetSplitText(1), "Splitted every 45 minutes");
    def.MaxSizeDb = 1536 * 1024 + 1023; // truncation to whole kB first
    EXPECT_STREQ(def.GetSplitText(2), "Splitted when storage file exceeds 1.5 MB");
    // Above 2 GiB the size stays positive.
    def.MaxSizeDb = 3000000000u;
    // 3000000000 bytes are 2929687 whole kB, and divided by 1024 that gives 2861.0. Taken as a
    // signed 32-bit number the size would be -1294967296.
    EXPECT_STREQ(def.GetSplitText(2), "Splitted when storage file exceeds 2861.0 MB");
    EXPECT_STREQ(def.GetSplitText(0), "");
    EXPECT_STREQ(def.GetSelectionName(), "Planning");
    EXPECT_STREQ(def.GetSelectionName(0), "Disabled");
    EXPECT_STREQ(def.GetSelectionName(2), "Dynamic");
    EXPECT_STREQ(def.GetSelectionName(3), "");
}

class AutoSurveyRegistryTest : public PinnedZone {
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the one of the base class, so the zone has to be pinned by an
        // explicit call. TearDown is inherited and restores it.
        PinnedZone::SetUp();
        static std::atomic<int> counter{0};
        const char* base = std::getenv("HVL_TEST_TMP");
        // The process id keeps parallel test programs apart and the counter keeps the tests within
        // one program apart, so no test sees registry values of another.
        std::string dir = std::string(base && *base ? base : "/tmp") + "/autosurvey_" + std::to_string(getpid()) +
                          "_" + std::to_string(counter.fetch_add(1));
        // Creates the directory level by level. For /tmp/x the first round makes /tmp; the second
        // finds no further slash, so substr takes the whole path and the loop ends. Levels that
        // already exist make mkdir fail, which is ignored.
        for (size_t pos = 1; pos != std::string::npos;) {
            pos = dir.find('/', pos + 1);
            mkdir(dir.substr(0, pos).c_str(), 0700);
        }
        setenv("HVL_REGISTRY_DIR", dir.c_str(), 1);
    }
};

// The scalar settings mostly differ from the defaults, so a value that was not written or not read
// back shows up as its default. The rule values depend on the index, so mixed-up rules are noticed
// too.
CAutoSurvey Sample(int rules)
{
    CAutoSurvey def;
    def.Type = 4;
    def.LineBearingType = 2;
    def.NextLineSelType = 0;
    def.StartRecording = 1;
    def.StopRecording = 1;
    def.StartFix = -3;
    def.StopFix = 77;
    def.StartDSOL = 5;
    def.StopDEOL = 6;
    def.StartMP = 7;
    def.StopMP = 8;
    def.StartTime = Calendar(2024, 7, 1, 6, 30, 0);
    def.StopTime = Calendar(2024, 7, 1, 18, 0, 0);
    def.UseOfftrackWindow = 1;
    def.OfftrackWindow = 12;
    def.SelectNextLine = 0;
    def.WaitSeconds = 9;
    def.HeadingCheck = 0;
    def.AutoSplitMode = 1;
    def.MaxSizeDb = 4000000000u;
    def.MaxSizeDTM = 1234;
    def.MaxPeriodMin = 15;
    def.SpareValue = 42; // not in the registry
    def.Backup.BackupMethod = 1;
    def.Backup.SetFolder(3, "/results");
    def.AreaRules.Flags = 1;
    for (int i = 0; i < rules; ++i) {
        sAreaRule rule;
        rule.What = i;
        rule.When = 2 * i;
        rule.Else = 100 + i;
        // Parameter and Value are given non-zero values on purpose: the reading test expects 0 for
        // both, which proves that the registry does not carry them.
        rule.Parameter = 5;
        rule.Value = 1.5;
        rule.Where.Id = 1000 + i;
        rule.Where.File = "area" + std::to_string(i) + ".zmt";
        rule.Where.Line = "line " + std::to_string(i);
        def.AreaRules.Add(rule);
    }
    return def;
}

TEST_F(AutoSurveyRegistryTest, WriteThenReadWithValueTypes)
{
    CHVLRegistry parent("Sessions", "Survey A", 1, 1, HKEY_CURRENT_USER, false);
    // Eleven rules, so that index 10 is reached and the value names with a two-digit index are
    // covered.
    CAutoSurvey def = Sample(11);
    def.WriteRegistry(parent);

    // Opens the same key directly, so that names, types and sizes are checked on their own. An
    // error made alike in writing and reading would survive a mere round trip.
    CHVLRegistry raw(parent.GetSectionName(), "AutoSurvey", 1, 1, HKEY_CURRENT_USER, false);
    struct Expected {
        const char* name;
        DWORD type;
        DWORD size;
    };
    const Expected expected[] = {
        {"Type", REG_BINARY, 4},          {"LineBearingType", REG_BINARY, 4}, {"NextLineSelType", REG_BINARY, 4},
        {"StartRecording", REG_DWORD, 4}, {"StopRecording", REG_DWORD, 4},   {"StartFix", REG_DWORD, 4},
        {"StopFix", REG_DWORD, 4},        {"StartDSOL", REG_DWORD, 4},       {"StopDEOL", REG_DWORD, 4},
        {"StartMP", REG_DWORD, 4},        {"StopMP", REG_DWORD, 4},          {"StartTime", REG_BINARY, 16},
        {"StopTime", REG_BINARY, 16},     {"UseOfftrackWindow", REG_DWORD, 4}, {"OfftrackWindow", REG_DWORD, 4},
        {"SelectNextLine", REG_DWORD, 4}, {"WaitSeconds", REG_DWORD, 4},     {"HeadingCheck", REG_DWORD, 4},
        {"AutoSplitMode", REG_BINARY, 4}, {"MaxSizeDb", REG_BINARY, 4},      {"MaxSizeDTM", REG_BINARY, 4},
        {"MaxPeriodMin", REG_DWORD, 4},   {"AreaRulesFlag", REG_DWORD, 4},   {"AreaRulesCount", REG_DWORD, 4},
        {"AreaRule00_what", REG_BINARY, 4}, {"AreaRule00_when", REG_BINARY, 4}, {"AreaRule00_else", REG_BINARY, 4},
        {"AreaRule00_where_id", REG_DWORD, 4}, {"AreaRule00_where_file", REG_SZ, 10},
        {"AreaRule00_where_line", REG_SZ, 7},
        // A literal 0 before the index: rule 10 carries 010.
        {"AreaRule010_what", REG_BINARY, 4}, {"AreaRule010_where_file", REG_SZ, 11},
    };
    for (const Expected& e : expected) {
        // The size goes in as the room in the buffer and comes back as the size of the value, so
        // it has to be set to 64 again before each query.
        DWORD type = 0, size = 64;
        BYTE data[64];
        ASSERT_TRUE(raw.QueryRawValue(e.name, &type, data, &size)) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(size, e.size) << e.name;
    }
    DWORD type = 0, size = 64;
    BYTE data[64];
    EXPECT_FALSE(raw.QueryRawValue("SpareValue", &type, data, &size));
    size = 64;
    ASSERT_TRUE(raw.QueryRawValue("StartTime", &type, data, &size));
    // SYSTEMTIME field order: 2024, 7, day of week 0 as given, 1, 6, 30, 0, 0.
    const BYTE start[16] = {0xE8, 0x07, 7, 0, 0, 0, 1, 0, 6, 0, 30, 0, 0, 0, 0, 0};
    // The fields are 16-bit numbers with the low byte first: 2024 is 0x07E8 and appears as E8 07.
    EXPECT_EQ(Bytes(data, data + 16), Bytes(start, start + 16));
    // The backup keeps its own key beside this one.
    CHVLRegistry backup(parent.GetSectionName(), "Backup", 1, 1, HKEY_CURRENT_USER, false);
    size = 64;
    EXPECT_TRUE(backup.QueryRawValue("BackupMethod", &type, data, &size));

    CAutoSurvey back;
    EXPECT_EQ(back.ReadRegistry(parent), 1);
    EXPECT_EQ(back.Type, 4);
    EXPECT_EQ(back.LineBearingType, 2);
    EXPECT_EQ(back.NextLineSelType, 0);
    EXPECT_EQ(back.StartFix, -3);
    EXPECT_EQ(back.StopFix, 77);
    EXPECT_EQ(back.StartTime.wHour, 6);
    EXPECT_EQ(back.StopTime.wHour, 18);
    EXPECT_EQ(back.OfftrackWindow, 12);
    EXPECT_EQ(back.WaitSeconds, 9);
    EXPECT_EQ(back.HeadingCheck, 0);
    EXPECT_EQ(back.AutoSplitMode, 1);
    EXPECT_EQ(back.MaxSizeDb, 4000000000u);
    EXPECT_EQ(back.MaxSizeDTM, 1234u);
    EXPECT_EQ(back.MaxPeriodMin, 15);
    EXPECT_EQ(back.SpareValue, 0);
    EXPECT_EQ(back.Backup.BackupMethod, 1);
    EXPECT_STREQ(back.Backup.GetFolder(3), "/results");
    EXPECT_EQ(back.AreaRules.Flags, 1u);
    ASSERT_EQ(back.AreaRules.GetCount(), 11);
    for (int i = 0; i < 11; ++i) {
        sAreaRule rule;
        ASSERT_TRUE(back.AreaRules.GetAt(i, rule));
        EXPECT_EQ(rule.What, i);
        EXPECT_EQ(rule.When, 2 * i);
        EXPECT_EQ(rule.Else, 100 + i);
        EXPECT_EQ(rule.Where.Id, 1000 + i);
        EXPECT_EQ(rule.Where.File, CString("area" + std::to_string(i) + ".zmt"));
        EXPECT_EQ(rule.Where.Line, CString("line " + std::to_string(i)));
        // Not in the registry: back as 0 and 0.0.
        EXPECT_EQ(rule.Parameter, 0);
        EXPECT_EQ(rule.Value, 0.0);
    }
}

TEST_F(AutoSurveyRegistryTest, RemovedRulesLeaveNoValues)
{
    CHVLRegistry parent("Sessions", "Survey B", 1, 1, HKEY_CURRENT_USER, false);
    // Three rules are written first and one afterwards to the same key. Values of rules 1 and 2
    // left from the first write would be stale, so the second write has to delete them.
    CAutoSurvey def = Sample(3);
    def.WriteRegistry(parent);
    def.AreaRules.Rules.resize(1);
    def.AreaRules.Flags = 0;
    def.WriteRegistry(parent);

    CHVLRegistry raw(parent.GetSectionName(), "AutoSurvey", 1, 1, HKEY_CURRENT_USER, false);
    DWORD type = 0, size = 64;
    BYTE data[64];
    EXPECT_TRUE(raw.QueryRawValue("AreaRule00_what", &type, data, &size));
    // The names cover the numeric and the string values of the dropped rules, since each rule is
    // spread over several separate values.
    for (const char* name : {"AreaRule01_what", "AreaRule02_where_file", "AreaRule02_where_id"}) {
        size = 64;
        EXPECT_FALSE(raw.QueryRawValue(name, &type, data, &size)) << name;
    }
    CAutoSurvey back;
    back.ReadRegistry(parent);
    EXPECT_EQ(back.AreaRules.GetCount(), 1);
    EXPECT_EQ(back.AreaRules.Flags, 0u);
}

TEST_F(AutoSurveyRegistryTest, MissingValuesKeepDefaults)
{
    CHVLRegistry parent("Sessions", "Sparse", 1, 1, HKEY_CURRENT_USER, false);
    {
        // The inner block closes this key before ReadRegistry opens it again.
        CHVLRegistry reg(parent.GetSectionName(), "AutoSurvey", 1, 1, HKEY_CURRENT_USER, false);
        reg.SetValue("StopFix", 31);
        reg.SetValue("AreaRulesCount", 1);
        reg.SetValue("AreaRule00_where_line", CString("only"));
    }
    CAutoSurvey def;
    // Set to a value the registry does not hold. The 0 expected afterwards shows that ReadRegistry
    // starts from the defaults and does not keep what the object had before.
    def.Type = 3;
    def.ReadRegistry(parent);
    EXPECT_EQ(def.Type, 0);
    EXPECT_EQ(def.StopFix, 31);
    EXPECT_EQ(def.OfftrackWindow, 25);
    EXPECT_EQ(def.MaxSizeDb, 104857600u);
    sAreaRule rule;
    ASSERT_TRUE(def.AreaRules.GetAt(0, rule));
    // The count alone creates the rule; whatever the registry lacks for it keeps the value of a
    // newly constructed rule.
    EXPECT_EQ(rule.What, 1); // the rule defaults
    EXPECT_EQ(rule.Else, 3);
    EXPECT_STREQ(rule.Where.Line, "only");
    // Default times are the local clock, here as well.
    EXPECT_LE(std::abs(static_cast<long>(LocalValue(def.StartTime) - std::time(nullptr))), 2L);
}

} // namespace
