// Replay definition: archive form (its own order of calendar words) against
// an independent stream, the per-mode registry form, validation against the
// database range in both fix directions, and the description.
#include "corelink/ReplayDef.h"

#include "foundation/HVLRegistry.h"
#include "platform/mfc/Archive.h"

#include "corelink/tests/session_defs_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using session_defs_test::Bytes;
using session_defs_test::FileBytes;
using session_defs_test::Golden;
using session_defs_test::Store;

// The path is fixed because its file part, replay.ses, reappears in the exception text that the
// bad-schema test expects. The bytes come in by value, so a caller keeps its own golden copy to
// compare with later.
void Load(CReplayDef& def, Bytes bytes)
{
    session_defs_test::Load(def, std::move(bytes), "/survey/replay.ses");
}



// A new definition means the whole database: mode 0 and both limit switches off. Its times are
// invalid rather than zero dates until a range or a stream supplies them.
TEST(ReplayDefTest, Defaults)
{
    CReplayDef def;
    EXPECT_EQ(def.Version, 1);
    EXPECT_EQ(def.Mode, 0);
    EXPECT_EQ(def.From, 0);
    EXPECT_EQ(def.To, 0);
    EXPECT_FALSE(def.FromTime.IsValid());
    EXPECT_FALSE(def.GetLastTime().IsValid());
    EXPECT_EQ(def.FirstFix, 0);
    EXPECT_STREQ(def.GetRuntimeClass()->m_lpszClassName, "CReplayDef");
}

// Comparing the stored bytes with the stream just read fixes the order and width of each field.
// ToTime is invalid after the load, so the store must turn an invalid time back into the all-zero
// words it came from.
TEST(ReplayDefTest, GoldenStreamReadsAndWritesBackByteExact)
{
    const Bytes golden = Golden("replay_def_v1.bin");
    CReplayDef def;
    Load(def, golden);
    EXPECT_EQ(def.Mode, 2);
    EXPECT_EQ(def.From, 1);
    EXPECT_EQ(def.To, 1);
    EXPECT_EQ(def.FromFix, 120);
    EXPECT_EQ(def.ToFix, 480);
    EXPECT_EQ(def.Flags, 5);
    // 2023-11-20 06:07:08.500 UTC; the all-zero words give no time.
    EXPECT_TRUE(def.FromTime == CHVLTime(2023, 11, 20, 6, 7, 8.5));
    EXPECT_FALSE(def.ToTime.IsValid());
    EXPECT_EQ(Store(def), golden);
}

// Tries the neighbours of the one version that loads here, 0 and 2.
TEST(ReplayDefTest, UnsupportedVersionsRaiseBadSchema)
{
    Bytes zero = Golden("replay_def_v1.bin");
    // Patching the first byte alone makes a version 0 stream, so every other field is still well
    // formed and only the version can cause the refusal.
    zero[0] = 0;
    for (const Bytes& bytes : {Golden("replay_def_v2.bin"), zero}) {
        CReplayDef def;
        // A value other than the default, so that the check for 0 after the exception proves that
        // a refused load still clears the old settings.
        def.Mode = 1;
        try {
            Load(def, bytes);
            // Reached only if the load returns normally; without it a missing exception would go
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
            EXPECT_STREQ(e->m_strFileName, "File replay.ses: (CReplayDef class)");
            // MFC exceptions are thrown by pointer and freed by the catcher. This comes last
            // because the string checked above belongs to the exception.
            e->Delete();
        }
        EXPECT_EQ(def.Mode, 0);
    }
}

// Each case sets a database range and limits, runs Validate and compares the limits and the mode.
// The range may run downwards, so "inside" depends on the sign of last minus first.
TEST(ReplayDefTest, ValidationOfFixLimits)
{
    struct Case {
        // The database's first and last fix; from and to on the next line are the switches that
        // make the two fix limits count.
        int first, last;
        int mode, from, to;
        int fromFix, toFix;
        bool resetMode;
        int wantFrom, wantTo, wantMode;
    };
    // Traced example: with range 500 to 100 and limits 300 to 350, the end lies before the start
    // in counting direction. ToFix therefore becomes 100, and mode 1 drops to 0 because a limit
    // had to move.
    const Case cases[] = {
        // One fix only: both limits move to it, mode 1 falls back to 0.
        {100, 100, 1, 1, 1, 50, 60, true, 100, 100, 0},
        // Without resetMode the mode stays.
        {100, 100, 1, 1, 1, 50, 60, false, 100, 100, 1},
        // Descending numbering: limits inside stay.
        {500, 100, 1, 1, 1, 300, 200, true, 300, 200, 1},
        // Descending: an end limit above the start is moved to the last fix.
        {500, 100, 1, 1, 1, 300, 350, true, 300, 100, 0},
        // Ascending: limits inside stay; outside move, and mode 2 is not reset by fixes.
        {10, 90, 1, 1, 1, 20, 80, true, 20, 80, 1},
        {10, 90, 2, 1, 1, 5, 95, true, 10, 90, 2},
        // Without limit switches the fixes follow the database range.
        {10, 90, 1, 0, 0, 20, 80, true, 10, 90, 1},
    };
    for (const Case& c : cases) {
        CReplayDef def;
        def.Mode = c.mode;
        def.From = c.from;
        def.To = c.to;
        def.FromFix = c.fromFix;
        def.ToFix = c.toFix;
        def.FirstFix = c.first;
        def.LastFix = c.last;
        // Times that already fit, so that only fixes can mark a change.
        def.FirstTime = CHVLTime(2024, 1, 1, 0, 0, 0.0);
        def.LastTime = CHVLTime(2024, 1, 2, 0, 0, 0.0);
        def.FromTime = CHVLTime(2024, 1, 1, 1, 0, 0.0);
        def.ToTime = CHVLTime(2024, 1, 1, 2, 0, 0.0);
        // Called directly, since the range fields were set by hand above; SetDatabaseRange would
        // be the other way to get there.
        def.Validate(c.resetMode);
        EXPECT_EQ(def.FromFix, c.wantFrom) << c.first << " " << c.last << " " << c.fromFix;
        EXPECT_EQ(def.ToFix, c.wantTo) << c.first << " " << c.last << " " << c.toFix;
        EXPECT_EQ(def.Mode, c.wantMode) << c.first << " " << c.last;
    }
}

// Time limits follow the same idea as fix limits, but here it is mode 2 that falls back to 0 when
// a limit has to move.
TEST(ReplayDefTest, ValidationOfTimeLimits)
{
    const CHVLTime t1(2024, 5, 1, 8, 0, 0.0);
    const CHVLTime t2(2024, 5, 1, 18, 0, 0.0);
    CReplayDef def;
    def.Mode = 2;
    def.From = 1;
    def.To = 1;
    def.FromTime = CHVLTime(2024, 5, 1, 9, 0, 0.0);
    def.ToTime = CHVLTime(2024, 5, 1, 20, 0, 0.0); // beyond the end
    // Setting the range also validates. The start at 09:00 lies within 08:00 to 18:00 and stays,
    // while the end at 20:00 is pulled back to 18:00 and the mode is reset.
    def.SetDatabaseRange(1, 50, t1, t2);
    EXPECT_TRUE(def.FromTime == CHVLTime(2024, 5, 1, 9, 0, 0.0));
    EXPECT_TRUE(def.ToTime == t2);
    EXPECT_EQ(def.Mode, 0);

    CReplayDef inside;
    inside.Mode = 2;
    inside.From = 1;
    // With the end switch off, the 10:00 in ToTime does not count and GetToTime answers 18:00.
    // Replacing an unused limit is no reason to leave mode 2.
    inside.To = 0;
    inside.FromTime = CHVLTime(2024, 5, 1, 9, 0, 0.0);
    inside.ToTime = CHVLTime(2024, 5, 1, 10, 0, 0.0);
    inside.SetDatabaseRange(1, 50, t1, t2);
    EXPECT_EQ(inside.Mode, 2);
    EXPECT_TRUE(inside.GetToTime() == t2); // no end limit: the last time
    EXPECT_TRUE(inside.GetFirstTime() == t1);
}

// Validity is judged for the mode passed in, not for def.Mode. A single fix, 4 to 4, spans nothing
// and fails mode 1, while one hour of time is enough for mode 2; an unknown mode such as 3 is
// invalid.
TEST(ReplayDefTest, RangeValidity)
{
    CReplayDef def;
    def.FirstFix = def.LastFix = 4;
    def.FirstTime = CHVLTime(2024, 5, 1, 8, 0, 0.0);
    def.LastTime = CHVLTime(2024, 5, 1, 9, 0, 0.0);
    EXPECT_TRUE(def.IsRangeValid(0));
    EXPECT_FALSE(def.IsRangeValid(1));
    EXPECT_TRUE(def.IsRangeValid(2));
    EXPECT_FALSE(def.IsRangeValid(3));
}

TEST(ReplayDefTest, NamesAndDescriptions)
{
    CReplayDef def;
    EXPECT_STREQ(def.GetModeName(0), "Entire Database");
    EXPECT_STREQ(def.GetModeName(1), "Partial (Fixrange)");
    EXPECT_STREQ(def.GetModeName(2), "Partial (Timespan)");
    def.FirstFix = 10;
    def.LastFix = 90;
    def.FirstTime = CHVLTime(2024, 5, 1, 8, 0, 0.0);
    def.LastTime = CHVLTime(2024, 5, 1, 18, 30, 5.0);
    def.FromFix = 20;
    def.ToFix = 80;
    def.FromTime = CHVLTime(2024, 5, 1, 9, 15, 0.0);

    def.Mode = 1; // no switches: the whole database whatever the mode
    EXPECT_STREQ(def.GetDescription(), "Replay Entire Database");
    // Only the start switch is on, so the text joins FromFix 20 with the database's LastFix 90,
    // and ToFix 80 is left out.
    def.From = 1;
    EXPECT_STREQ(def.GetDescription(), "Partial Replay between Fixnumber 20 and 90");
    // An argument replaces def.Mode for this one text. Mode 2 then pairs FromTime with LastTime
    // for the same reason as above.
    EXPECT_STREQ(def.GetDescription(2), "Partial Replay between 09:15:00 and 18:30:05");
    EXPECT_STREQ(def.GetDescription(0), "Replay Entire Database");
    // A mode without a description gives an empty text, not an exception.
    EXPECT_STREQ(def.GetDescription(7), "");
    // With the start switch off the text falls back to FirstTime; as that is now unset, it prints
    // "Invalid" in place of a clock time.
    def.FirstTime = CHVLTime();
    def.From = 0;
    def.To = 1;
    def.ToTime = CHVLTime(2024, 5, 1, 10, 0, 0.0);
    EXPECT_STREQ(def.GetDescription(2), "Partial Replay between Invalid and 10:00:00");
}

// The two objects differ only in database range fields, so the first check shows that operator!=
// takes the range into account as well as the settings.
TEST(ReplayDefTest, AssignmentCopiesTheDatabaseRange)
{
    CReplayDef a;
    a.FirstFix = 3;
    a.LastTime = CHVLTime(2024, 1, 1, 0, 0, 0.0);
    CReplayDef b;
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_FALSE(a != b);
    EXPECT_EQ(b.FirstFix, 3);
    EXPECT_FALSE(a != a);
}

// Runs before each test body, so that values written by one test cannot be read by the next.
class ReplayDefRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { session_defs_test::UseFreshHives("replaydef"); }
};

TEST_F(ReplayDefRegistryTest, ValuesOfTheModeWithTheirTypes)
{
    CHVLRegistry parent("Sessions", "Replay", 1, 1, HKEY_CURRENT_USER, false);
    CReplayDef def;
    def.Mode = 2;
    def.From = 1;
    def.To = 1;
    def.FromFix = 11;
    def.ToFix = 22;
    def.Flags = 3;
    def.FromTime = CHVLTime(2024, 2, 29, 23, 59, 58.25);
    def.ToTime = CHVLTime(2024, 3, 1, 0, 0, 1.0);
    def.WriteRegistry(parent);

    // Opens the key below the parent that WriteRegistry used, to see the stored types and bytes
    // without going through ReadRegistry.
    CHVLRegistry raw(parent.GetSectionName(), "ReplayDef", 1, 1, HKEY_CURRENT_USER, false);
    for (const char* name : {"Mode", "Flags", "From", "To"}) {
        // The size goes in as the buffer's capacity and comes back as the value's length, so it is
        // set again for each query.
        DWORD type = 0, size = 4;
        BYTE data[4];
        ASSERT_TRUE(raw.QueryRawValue(name, &type, data, &size)) << name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << name;
    }
    DWORD type = 0, size = 16;
    BYTE data[16];
    ASSERT_TRUE(raw.QueryRawValue("FromTime", &type, data, &size));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 16u);
    // SYSTEMTIME in its own order: 2024, 2, Thursday (4), 29, 23, 59, 58, 250.
    const BYTE expected[16] = {0xE8, 0x07, 2, 0, 4, 0, 29, 0, 23, 0, 59, 0, 58, 0, 250, 0};
    // The words are little-endian: E8 07 is 0x07E8, or 2024. The 58.25 seconds split into second
    // 58 and 250 milliseconds, which is why the time can be read back exactly.
    EXPECT_EQ(Bytes(data, data + 16), Bytes(expected, expected + 16));
    // Mode 2 writes no fix limits.
    size = 4;
    EXPECT_FALSE(raw.QueryRawValue("FromFix", &type, data, &size));

    CReplayDef back;
    back.ReadRegistry(parent);
    EXPECT_EQ(back.Mode, 2);
    EXPECT_EQ(back.Flags, 3);
    EXPECT_EQ(back.From, 1);
    // The 11 set above was never stored in mode 2, so the reader keeps its default.
    EXPECT_EQ(back.FromFix, 0);
    EXPECT_TRUE(back.FromTime == def.FromTime);
    EXPECT_TRUE(back.ToTime == def.ToTime);
}

// A write touches only the values of its own mode, and a read takes whatever is stored. The result
// can therefore mix a new mode with older limits.
TEST_F(ReplayDefRegistryTest, EarlierValuesOfOtherModesStay)
{
    CHVLRegistry parent("Sessions", "Replay2", 1, 1, HKEY_CURRENT_USER, false);
    CReplayDef def;
    def.Mode = 1;
    def.From = 1;
    def.To = 1;
    def.FromFix = 40;
    def.ToFix = 60;
    def.WriteRegistry(parent);
    // The fields are cleared on purpose: if mode 0 wrote the switches or fixes, these zeros would
    // replace the 1, 40 and 60 expected below.
    def.Mode = 0;
    def.From = 0;
    def.To = 0;
    def.FromFix = 0;
    def.ToFix = 0;
    def.WriteRegistry(parent); // no delete: the fix values survive

    CReplayDef back;
    back.ReadRegistry(parent);
    EXPECT_EQ(back.Mode, 0);
    EXPECT_EQ(back.From, 1);
    EXPECT_EQ(back.To, 1);
    EXPECT_EQ(back.FromFix, 40);
    EXPECT_EQ(back.ToFix, 60);
    // No time values stored: the times stay invalid.
    EXPECT_FALSE(back.FromTime.IsValid());
    EXPECT_FALSE(back.ToTime.IsValid());
}

} // namespace
