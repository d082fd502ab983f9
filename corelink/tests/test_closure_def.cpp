// Closure definition: archive form against an independent stream, the
// registry form (always read back disabled) and the mode bits.
#include "corelink/ClosureDef.h"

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

// Every load in these tests goes through this one fixed path. Its last part, closure.ses, comes
// back in the exception text that the bad-schema test compares.
void Load(CClosureDef& def, Bytes bytes)
{
    session_defs_test::Load(def, std::move(bytes), "/survey/closure.ses");
}



TEST(ClosureDefTest, Defaults)
{
    CClosureDef def;
    EXPECT_EQ(def.Version, 1);
    EXPECT_EQ(def.StartClsFix, 100);
    EXPECT_EQ(def.StopClsFix, 250);
    EXPECT_EQ(def.Flags, 0u);
    EXPECT_STREQ(def.GetModeName(), "Disabled");
    EXPECT_STREQ(def.GetRuntimeClass()->m_lpszClassName, "CClosureDef");
}

TEST(ClosureDefTest, GoldenStreamReadsAndWritesBackByteExact)
{
    const Bytes golden = Golden("closure_def_v1.bin");
    CClosureDef def;
    Load(def, golden);
    // The three stored values differ from the defaults 100, 250 and 0, so a load that left a field
    // alone would show. Flags 0x0E is 2 + 4 + 8: mode bit 2 together with the start and stop bits.
    EXPECT_EQ(def.StartClsFix, 12);
    EXPECT_EQ(def.StopClsFix, 9000);
    EXPECT_EQ(def.Flags, 0x0Eu);
    EXPECT_STREQ(def.GetModeName(), "Use fixnumber criteria");
    EXPECT_EQ(Store(def), golden);
}

TEST(ClosureDefTest, VersionTwoRaisesBadSchema)
{
    CClosureDef def;
    // Set away from the default first: the 100 expected after the failed load then proves that the
    // field was put back, not merely left untouched.
    def.StartClsFix = 1;
    try {
        Load(def, Golden("closure_def_v2.bin"));
        FAIL() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
        EXPECT_STREQ(e->m_strFileName, "File closure.ses: (CClosureDef class)");
        // An MFC exception caught by pointer belongs to the catcher, which has to release it with
        // Delete().
        e->Delete();
    }
    // The rejected version number stays in the object although the other field is back at its
    // default.
    EXPECT_EQ(def.Version, 2);
    EXPECT_EQ(def.StartClsFix, 100);
}

TEST(ClosureDefTest, ModeSettersExcludeEachOther)
{
    CClosureDef def;
    // Bits 4 and 8 are on from the start. Each step expects them unchanged (12) while bits 1 and 2
    // replace one another.
    def.Flags = 4 | 8;
    struct Step {
        int mode; // -1: SetAlwaysActive(true), -2: SetUseFixCriteria(true), -3: SetAlwaysActive(false)
        uint32_t flags;
        const char* name;
    };
    // The steps share one object, so their order matters. Step -3 follows -2 to show that
    // SetAlwaysActive(false) leaves bit 2 alone: the flags stay 2 + 12 = 14. Modes 3 and 0 both
    // clear the two mode bits and give 12.
    for (const Step& s : {Step{1, 1 | 12, "Always active"}, Step{2, 2 | 12, "Use fixnumber criteria"},
                          Step{3, 12, "Disabled"}, Step{-1, 1 | 12, "Always active"},
                          Step{-2, 2 | 12, "Use fixnumber criteria"}, Step{-3, 2 | 12, "Use fixnumber criteria"},
                          Step{0, 12, "Disabled"}}) {
        if (s.mode == -1)
            def.SetAlwaysActive(true);
        else if (s.mode == -2)
            def.SetUseFixCriteria(true);
        else if (s.mode == -3)
            def.SetAlwaysActive(false);
        else
            def.SetMode(s.mode);
        EXPECT_EQ(def.Flags, s.flags) << s.mode;
        EXPECT_STREQ(def.GetModeName(), s.name) << s.mode;
    }
    EXPECT_STREQ(def.GetModeName(1), "Always active");
    EXPECT_STREQ(def.GetModeName(5), "");
}

TEST(ClosureDefTest, SettingsReportFixesOnlyWithFixCriteria)
{
    CClosureDef def;
    def.StartClsFix = 7;
    def.StopClsFix = 70;
    struct Case {
        uint32_t flags;
        sClosureSettings expected;
    };
    // Bits 4 and 8 count only while bit 2 is set: flags 4 + 8 report neither use flag, 2 + 8
    // report the stop alone. The fix numbers 7 and 70 come back in every case, used or not.
    for (const Case& c : {Case{1 | 4 | 8, {1, 0, 7, 0, 70}}, Case{2 | 4, {0, 1, 7, 0, 70}},
                          Case{2 | 8, {0, 0, 7, 1, 70}}, Case{2 | 4 | 8, {0, 1, 7, 1, 70}},
                          Case{4 | 8, {0, 0, 7, 0, 70}}}) {
        def.Flags = c.flags;
        // Filled with -1, which no case expects, so a member that GetSettings failed to write
        // would be noticed.
        sClosureSettings s{-1, -1, -1, -1, -1};
        def.GetSettings(s);
        EXPECT_EQ(s.AlwaysActive, c.expected.AlwaysActive) << c.flags;
        EXPECT_EQ(s.UseStartFix, c.expected.UseStartFix) << c.flags;
        EXPECT_EQ(s.StartFix, c.expected.StartFix) << c.flags;
        EXPECT_EQ(s.UseStopFix, c.expected.UseStopFix) << c.flags;
        EXPECT_EQ(s.StopFix, c.expected.StopFix) << c.flags;
    }
}

TEST(ClosureDefTest, AssignmentAndInequality)
{
    CClosureDef a;
    a.StopClsFix = 1;
    CClosureDef b;
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_FALSE(a != b);
    // After the assignment the objects are equal, so this shows that the version alone is enough
    // to make them differ.
    b.Version = 3;
    EXPECT_TRUE(a != b);
}

class ClosureDefRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { session_defs_test::UseFreshHives("clsdef"); }
};

TEST_F(ClosureDefRegistryTest, StoredModeReadsBackDisabledWithOtherBitsKept)
{
    CHVLRegistry parent("Sessions", "Survey A", 1, 1, HKEY_CURRENT_USER, false);
    for (int mode : {1, 2}) {
        CClosureDef def;
        def.StartClsFix = 11;
        def.StopClsFix = 22;
        def.Flags = 4 | 8;
        def.SetMode(mode);
        def.WriteRegistry(parent);

        // Opens the subsection that WriteRegistry filled, to look at the stored values without
        // going through ReadRegistry.
        CHVLRegistry raw(parent.GetSectionName(), "ClsDef", 1, 1, HKEY_CURRENT_USER, false);
        for (const char* name : {"StartClsFix", "StopClsFix", "Flags"}) {
            DWORD type = 0, size = 4;
            BYTE data[4];
            ASSERT_TRUE(raw.QueryRawValue(name, &type, data, &size)) << name;
            EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << name;
        }
        UINT stored = 0;
        raw.GetValue("Flags", &stored);
        // The mode does reach the registry: 13 for mode 1 and 14 for mode 2. It is dropped on
        // reading, where both come back as 12.
        EXPECT_EQ(stored, (4u | 8u) | static_cast<UINT>(mode));

        CClosureDef back;
        back.ReadRegistry(parent);
        EXPECT_EQ(back.StartClsFix, 11);
        EXPECT_EQ(back.StopClsFix, 22);
        EXPECT_EQ(back.Flags, 4u | 8u);
        EXPECT_STREQ(back.GetModeName(), "Disabled");
    }
}

TEST_F(ClosureDefRegistryTest, MissingKeyGivesDefaults)
{
    CHVLRegistry parent("Sessions", "Nothing", 1, 1, HKEY_CURRENT_USER, false);
    CClosureDef def;
    // Values other than the defaults, so that the read must overwrite them even though there is no
    // key to read from.
    def.StartClsFix = 5;
    def.Flags = 8;
    EXPECT_EQ(def.ReadRegistry(parent), 1);
    EXPECT_FALSE(def != CClosureDef());
}

} // namespace
