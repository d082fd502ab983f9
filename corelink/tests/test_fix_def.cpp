// Fix definition: its archive form against streams assembled independently,
// the 28-byte record, the registry form with its flag clean-up, and texts.
#include "corelink/FixDef.h"

#include "foundation/HVLRegistry.h"
#include "platform/imports/UnitLibrary.h"
#include "platform/mfc/Archive.h"

#include "corelink/tests/session_defs_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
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

// Every archive load in these tests goes through the one path given here. The bad-schema test
// expects "session.ses" in the exception text, so a change to the file name must be made there
// too. The bytes come by value, which lets a caller pass its golden stream and still compare with
// it afterwards.
void Load(CFixDef& def, Bytes bytes)
{
    session_defs_test::Load(def, std::move(bytes), "/survey/session.ses");
}



// This pair goes into each CHVLRegistry below, so the parent section and the "FixDef" section
// opened beside it are addressed alike.
constexpr int kProduct = 1;
constexpr int kGroup = 1;

// Later tests lean on these numbers: a rejected stream must leave Mode at 1, and values missing
// from the registry must give Mode 1 and Interval 10.0.
TEST(FixDefTest, DefaultsAreThoseOfTheSession)
{
    CFixDef def;
    EXPECT_EQ(def.Version, 1);
    EXPECT_EQ(def.Mode, 1);
    EXPECT_EQ(def.SOLFix, 100);
    EXPECT_EQ(def.Increment, 1);
    EXPECT_EQ(def.PortNumber, 0);
    EXPECT_EQ(def.Interval, 10.0);
    EXPECT_EQ(def.PreloadTime, 0.0);
    EXPECT_EQ(def.TriggerTimeout, 5.0);
    EXPECT_EQ(def.Flags, 0u);
    EXPECT_STREQ(def.GetRuntimeClass()->m_lpszClassName, "CFixDef");
}

TEST(FixDefTest, GoldenStreamReadsAndWritesBackByteExact)
{
    const Bytes golden = Golden("fix_def_v1.bin");
    CFixDef def;
    Load(def, golden);
    EXPECT_EQ(def.Mode, 4);
    EXPECT_EQ(def.SOLFix, 1000);
    EXPECT_EQ(def.Increment, -2);
    EXPECT_EQ(def.PortNumber, 3);
    EXPECT_EQ(def.Interval, 2.5);
    EXPECT_EQ(def.PreloadTime, 12.75);
    EXPECT_EQ(def.TriggerTimeout, 7.125);
    // The archive path does no flag clean-up: 1 and 8 stay together.
    EXPECT_EQ(def.Flags, 0x1Du);
    // The field checks above would miss a wrong order or width that reading and writing share;
    // comparing the stored bytes with the golden stream catches it.
    EXPECT_EQ(Store(def), golden);
}

TEST(FixDefTest, UnsupportedVersionRaisesBadSchemaWithClassName)
{
    CFixDef def;
    // A value other than the default 1, so the check after the catch can tell a reset object from
    // an untouched one.
    def.Mode = 0;
    try {
        Load(def, Golden("fix_def_v2.bin"));
        FAIL() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
        EXPECT_STREQ(e->m_strFileName, "File session.ses: (CFixDef class)");
        // MFC exceptions are thrown by pointer and belong to whoever catches them, so each handler
        // has to call Delete.
        e->Delete();
    }
    // The read began from the defaults.
    EXPECT_EQ(def.Mode, 1);
}

TEST(FixDefTest, TruncatedStreamRaisesEndOfFile)
{
    const Bytes golden = Golden("fix_def_v1.bin");
    // Fatal, because end() - 2 below would point before the beginning of a shorter stream.
    ASSERT_GT(golden.size(), 2u);
    const Bytes cut(golden.begin(), golden.end() - 2);
    CFixDef def;
    try {
        Load(def, cut);
        FAIL() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
}

// The 29 bytes are one version byte followed by the 28-byte record. Writing and reading are
// checked separately against golden bytes, so an error made alike on both sides cannot cancel
// itself out.
TEST(FixDefTest, RecordFileIsTwentyNineBytesAndReadsBackWithCleanUp)
{
    CFixDef def;
    def.Mode = 4;
    def.SOLFix = 1000;
    def.Increment = -2;
    def.PortNumber = 3;
    def.Interval = 2.5;
    def.PreloadTime = 12.75;
    def.TriggerTimeout = 7.125;
    // 0x1D is 1 + 4 + 8 + 16. It holds 1 and 8 together, the pair that reading a record has to
    // resolve.
    def.Flags = 0x1D;
    CMemFile file;
    EXPECT_EQ(def.WriteRecord(file), 1);
    EXPECT_EQ(FileBytes(file), Golden("fix_record.bin"));

    Bytes bytes = Golden("fix_record.bin");
    // The file works directly on the vector's memory, so the vector has to outlive it.
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CFixDef back;
    back.Flags = 0x40; // bits the record does not carry stay
    EXPECT_EQ(back.ReadRecord(in, true), 1);
    EXPECT_EQ(back.Mode, 4);
    EXPECT_EQ(back.SOLFix, 1000);
    EXPECT_EQ(back.Increment, -2);
    EXPECT_EQ(back.PortNumber, 3);
    EXPECT_EQ(back.Interval, 2.5);
    EXPECT_EQ(back.PreloadTime, 12.75);
    EXPECT_EQ(back.TriggerTimeout, 7.125);
    // Bit 1 gives way to bit 8, which turns 0x1D into 0x1C, and the 0x40 set beforehand is kept:
    // 0x5C in all.
    EXPECT_EQ(back.Flags, 0x40u | 0x1Cu);
    CMemFile again;
    // Takes the 0x40 out again (0x5C & 0x1F = 0x1C), so the second write holds just the cleaned
    // flags that came from the record.
    back.Flags &= 0x1F;
    back.WriteRecord(again);
    EXPECT_EQ(FileBytes(again), Golden("fix_record_as_current.bin"));
}

TEST(FixDefTest, RecordKeepsTheLowByteOfThePortAndNarrowsToFloat)
{
    CFixDef def;
    def.PortNumber = 300;
    def.Interval = 0.1;
    sFixDefRecord rec;
    def.GetRecord(rec);
    // 300 does not fit in a byte: 300 - 256 = 44.
    EXPECT_EQ(rec.PortNumber, 44);
    // The float literal matters. 0.1f and the double 0.1 are different numbers, so a comparison
    // with 0.1 would fail.
    EXPECT_EQ(rec.Interval, 0.1f);
    EXPECT_EQ(rec.Reserved[0], 0);
    EXPECT_EQ(rec.Reserved[1], 0);
}

TEST(FixDefTest, ShortRecordChangesNothing)
{
    const Bytes whole = Golden("fix_record.bin");
    ASSERT_EQ(whole.size(), 29u);
    // The version byte and 19 of the 28 record bytes, so the input ends in the middle of the
    // record.
    Bytes bytes(whole.begin(), whole.begin() + 20);
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CFixDef def;
    EXPECT_EQ(def.ReadRecord(in, true), 0);
    // Inequality against a fresh object covers the whole definition at once: a short read must not
    // leave the fields it did get half applied.
    EXPECT_FALSE(def != CFixDef());
}

TEST(FixDefTest, RecordWithoutVersionByte)
{
    Bytes bytes = Golden("fix_record.bin");
    // Without the version byte 28 bytes remain, and the false passed to ReadRecord says so. If the
    // two disagreed, each field would be read one byte off.
    bytes.erase(bytes.begin());
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CFixDef def;
    EXPECT_EQ(def.ReadRecord(in, false), 1);
    EXPECT_EQ(def.Mode, 4);
    EXPECT_EQ(def.SOLFix, 1000);
}

TEST(FixDefTest, AssignmentAndInequality)
{
    CFixDef a;
    a.Interval = 3.25;
    a.Flags = 16;
    CFixDef b;
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a != a);
    // The smallest possible step up from 5.0, about 9e-16, has to count as a difference, so the
    // comparison allows no tolerance.
    b.TriggerTimeout = std::nextafter(b.TriggerTimeout, 10.0);
    EXPECT_TRUE(a != b);
}

// The hives are renewed before each test, so values stored by one test cannot stand in for values
// that another expects to be missing.
class FixDefRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { session_defs_test::UseFreshHives("fixdef"); }
};

TEST_F(FixDefRegistryTest, WriteThenReadGivesTheValuesWithTheirTypes)
{
    CHVLRegistry parent("Sessions", "Survey A", kProduct, kGroup, HKEY_CURRENT_USER, false);
    CFixDef def;
    def.Mode = 5;
    def.SOLFix = -40;
    def.Increment = 7;
    def.PortNumber = 9;
    def.Interval = 0.125;
    def.PreloadTime = 33.5;
    // 1e-3 has no exact binary form, so a detour through float or short decimal text would show up
    // in the final comparison.
    def.TriggerTimeout = 1e-3;
    // Neither 2 nor the pair 1 and 8 is present, so the clean-up on reading changes nothing and
    // the object can come back equal.
    def.Flags = 4 | 16;
    def.WriteRegistry(parent);

    // Opens the same section directly, so types and sizes are seen as stored and not through
    // ReadRegistry.
    CHVLRegistry raw(parent.GetSectionName(), "FixDef", kProduct, kGroup, HKEY_CURRENT_USER, false);
    struct Expected {
        const char* name;
        DWORD type;
        DWORD size;
    };
    for (const Expected& e : {Expected{"Mode", REG_DWORD, 4}, Expected{"SOLFix", REG_DWORD, 4},
                              Expected{"Increment", REG_DWORD, 4}, Expected{"PortNumber", REG_DWORD, 4},
                              Expected{"Interval", REG_BINARY, 8}, Expected{"PreloadTime", REG_BINARY, 8},
                              Expected{"TriggerTimeout", REG_BINARY, 8}, Expected{"Flags", REG_DWORD, 4}}) {
        // The size goes in as the buffer's capacity and comes back as the length of the value, so
        // it is set anew for each query.
        DWORD type = 0, size = 16;
        BYTE data[16];
        ASSERT_TRUE(raw.QueryRawValue(e.name, &type, data, &size)) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(size, e.size) << e.name;
    }

    CFixDef back;
    EXPECT_EQ(back.ReadRegistry(parent), 1);
    EXPECT_FALSE(back != def);
}

TEST_F(FixDefRegistryTest, FlagCleanUpOnRead)
{
    CHVLRegistry parent("Sessions", "Survey B", kProduct, kGroup, HKEY_CURRENT_USER, false);
    struct Case {
        UINT stored;
        uint32_t read;
    };
    // 1+8: generate unique wins; 2 (reset unique) never survives.
    for (const Case& c : {Case{9, 8}, Case{2, 0}, Case{1, 1}, Case{1 | 2 | 8 | 16, 8 | 16}, Case{4, 4}}) {
        {
            // The inner block ends this object before ReadRegistry looks at the section. Each pass
            // overwrites the one stored value; the case 27 (1 + 2 + 8 + 16), for example, must
            // read back as 24.
            CHVLRegistry reg(parent.GetSectionName(), "FixDef", kProduct, kGroup, HKEY_CURRENT_USER, false);
            reg.SetValue("Flags", c.stored);
        }
        CFixDef def;
        def.ReadRegistry(parent);
        EXPECT_EQ(def.Flags, c.read) << c.stored;
    }
}

TEST_F(FixDefRegistryTest, MissingValuesKeepDefaults)
{
    CHVLRegistry parent("Sessions", "Empty", kProduct, kGroup, HKEY_CURRENT_USER, false);
    {
        CHVLRegistry reg(parent.GetSectionName(), "FixDef", kProduct, kGroup, HKEY_CURRENT_USER, false);
        reg.SetValue("SOLFix", 5);
    }
    CFixDef def;
    // Set to show that a missing value puts the default back and does not keep what the object
    // held: Mode must end as 1, not 3.
    def.Mode = 3;
    def.ReadRegistry(parent);
    EXPECT_EQ(def.SOLFix, 5);
    EXPECT_EQ(def.Mode, 1);
    EXPECT_EQ(def.Interval, 10.0);
}

TEST(FixDefTextTest, ModeNamesAndList)
{
    EXPECT_STREQ(CFixDef::ModeName(0), "Manual (F9)");
    EXPECT_STREQ(CFixDef::ModeName(6), "Distance Preload");
    EXPECT_STREQ(CFixDef::ModeName(7), "Unknown");
    EXPECT_STREQ(CFixDef::ModeName(-1), "Unknown");
    CFixDef def;
    EXPECT_STREQ(def.GetModeName(), "Time");

    CStringArray names;
    CDWordArray values;
    // The stale entries must be gone afterwards. If the list were appended to them, the size would
    // be 8 and each index off by one.
    names.Add("stale");
    values.Add(99);
    EXPECT_EQ(CFixDef::GetModeList(names, values), 7);
    ASSERT_EQ(values.GetSize(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(values[i], static_cast<DWORD>(i));
        EXPECT_EQ(names[i], CFixDef::ModeName(i));
    }
}

TEST(FixDefTextTest, Descriptions)
{
    // The unit is global state that the distance texts depend on, so it is set before the expected
    // text is built from GetUnitAbbr.
    SetUnit(UNIT_METERS);
    CFixDef def;
    struct Case {
        int mode;
        double interval;
        uint32_t flags;
        const char* text;
    };
    const CString metres = CString("Every 2.500 ") + GetUnitAbbr();
    for (const Case& c : {Case{0, 10.0, 0, "Manual"}, Case{1, 10.0, 0, "Every 10.000 seconds"},
                          Case{1, 0.12345, 0, "Every 0.12345 seconds"}, Case{2, 1.0, 0, "Every incoming trigger"},
                          Case{3, 2.5, 0, metres}, Case{6, 2.5, 0, metres}, Case{7, 1.0, 0, ""},
                          Case{7, 1.0, 4, " (When recording)"}, Case{0, 1.0, 4, "Manual (When recording)"}}) {
        // The cases cover both number formats (10.000 but 0.12345) and flag 4, whose suffix brings
        // its own leading space and is added even when the mode has no text.
        def.Mode = c.mode;
        def.Interval = c.interval;
        def.Flags = c.flags;
        EXPECT_STREQ(def.GetDescription(), c.text) << c.mode;
    }
    def.Mode = 0;
    def.Flags = 0;
    // The argument takes the place of the object's own mode, which is 0 here and would give
    // "Manual".
    EXPECT_STREQ(def.GetDescription(2), "Every incoming trigger");
}

TEST(FixDefTextTest, DumpText)
{
    CFixDef def;
    def.Mode = 9;
    def.PortNumber = 2;
    // The double nearest to 1.005 lies slightly below it, so two decimals print 1.00 and not 1.01.
    def.Interval = 1.005;
    def.Flags = 8 | 16;
    const CString text = def.GetDumpText("Online");
    EXPECT_STREQ(text, "Location  :         Online\n"
                       "Fix mode  :         Unknown\n"
                       "Fix mode  :         9\n"
                       "SOL fix   :         100\n"
                       "Increment :         1\n"
                       "COM Port  :         2\n"
                       "Interval  :         1.00\n"
                       "Preload ms:         0.000\n"
                       "Timeout ms:         5.000\n"
                       "Reset on record:    No\n"
                       "Reset unique:       No\n"
                       "Generate on record: No\n"
                       "Generate unique:    Yes\n"
                       "Beep on fix:        Yes\n");
}

} // namespace
