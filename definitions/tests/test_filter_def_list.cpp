// Filter definition lists: record defaults and normalisation, the older
// record layouts of the database file, lookups, comparison and the
// shared-memory exchange.
#include "corelink/IpcBuffer.h"
#include "definitions/DbFile.h"
#include "definitions/FilterDefList.h"
#include "definitions/tests/db_test_support.h"
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <functional>

using dbtest::Bytes;
using dbtest::ByteWriter;

namespace {

constexpr double kFilterTol = 1e-12; // exact values, only unit factors round

// Deletes the records of a list when a test ends.
template <class TList>
struct Owned : TList {
    ~Owned() { this->DeleteAll(); }
};

struct MetreUnits {
    MetreUnits() { SetUnit(UNIT_METERS); }
    ~MetreUnits() { SetUnit(UNIT_METERS); }
};

sFiltDef Init()
{
    sFiltDef def;
    InitFiltDef(&def);
    return def;
}

sFiltDef Keyed(LONG adjustId, LONG objId)
{
    sFiltDef def = Init();
    def.nAdjustId = adjustId;
    def.nObjId = objId;
    return def;
}

template <class TList, class TRecord>
TRecord* Add(TList& list, const TRecord& record)
{
    auto* copy = new TRecord(record);
    list.AddTail(copy);
    return copy;
}

std::string TempPath()
{
    return dbtest::TempDir() + "/filters.db";
}

// Writes the bytes as a file and reads the filter block at its start.
int ReadFilters(const Bytes& bytes, bool versioned, CFiltDefList& list)
{
    const std::string path = TempPath();
    dbtest::WriteFile(path, bytes);
    CDbFile file(path.c_str(), CFile::modeRead);
    return list.ReadFromFile(file, versioned);
}

TEST(FilterDefs, InitGivesDefaultsInSurveyUnits)
{
    MetreUnits metres;
    const sFiltDef def = Init();
    EXPECT_EQ(def.nSize, 264U);
    EXPECT_EQ(def.byVersion, 3);
    EXPECT_EQ(def.bySubVersion, 1);
    EXPECT_EQ(def.nOptions, 0x1100U);
    // Both second selectors end at 2 while no mode is set.
    EXPECT_EQ(def.nOptions2, 0x2200U);
    EXPECT_DOUBLE_EQ(def.dDistance24, 0.2);
    EXPECT_DOUBLE_EQ(def.dDistance136, 0.1);
    EXPECT_DOUBLE_EQ(def.dLimit[4], 0.5);
    EXPECT_DOUBLE_EQ(def.dDistance144, 5.0);
    EXPECT_DOUBLE_EQ(def.dDistance152, 5.0);
    EXPECT_DOUBLE_EQ(def.dDistance200, 0.05);
    EXPECT_EQ(def.nReference[0], -2);
    EXPECT_EQ(def.nCount196, 10);
    EXPECT_EQ(def.nCount216, 5);
    EXPECT_EQ(def.nScaleMarker, 10);
    EXPECT_DOUBLE_EQ(def.dTime232, 30.0);
    EXPECT_FALSE(IsValidFiltDef(&def)); // no keys yet

    SetUnit(UNIT_FEET);
    const sFiltDef feet = Init();
    EXPECT_NEAR(feet.dDistance24, 0.2 / 0.3048, kFilterTol);
    EXPECT_NEAR(feet.dLimit[2], 0.05 / 0.3048, kFilterTol);
    EXPECT_DOUBLE_EQ(feet.dLimit[0], 0.5); // not a length
}

struct NormaliseCase {
    const char* what;
    std::function<void(sFiltDef&)> set;
    std::function<void(const sFiltDef&)> check;
};

TEST(FilterDefs, NormaliseClampsEverySetting)
{
    MetreUnits metres;
    const NormaliseCase cases[] = {
        {"old scale of limit 5", [](sFiltDef& d) { d.nScaleMarker = 0; d.dLimit[4] = 0.2; },
            [](const sFiltDef& d) {
                EXPECT_DOUBLE_EQ(d.dDistance136, 0.2);
                EXPECT_DOUBLE_EQ(d.dLimit[4], 2.0);
                EXPECT_EQ(d.nScaleMarker, 10);
            }},
        {"old scale, large limit 5 stays", [](sFiltDef& d) { d.nScaleMarker = 0; d.dLimit[4] = 0.3; },
            [](const sFiltDef& d) { EXPECT_DOUBLE_EQ(d.dLimit[4], 0.3); }},
        {"count 196 high", [](sFiltDef& d) { d.nCount196 = 5000; }, [](const sFiltDef& d) { EXPECT_EQ(d.nCount196, 3600); }},
        {"count 196 zero", [](sFiltDef& d) { d.nCount196 = 0; }, [](const sFiltDef& d) { EXPECT_EQ(d.nCount196, 2); }},
        {"count 216 one", [](sFiltDef& d) { d.nCount216 = 1; }, [](const sFiltDef& d) { EXPECT_EQ(d.nCount216, 2); }},
        {"count 216 zero", [](sFiltDef& d) { d.nCount216 = 0; }, [](const sFiltDef& d) { EXPECT_EQ(d.nCount216, 5); }},
        {"count 216 negative", [](sFiltDef& d) { d.nMode = 4; d.nCount216 = -3; },
            [](const sFiltDef& d) { EXPECT_EQ(d.nCount216, -3); }},
        {"times out of order", [](sFiltDef& d) { d.dTime224 = 10; d.dTime232 = 5; },
            [](const sFiltDef& d) { EXPECT_DOUBLE_EQ(d.dTime232, 60.0); }},
        {"times below 1", [](sFiltDef& d) { d.dTime224 = 0; d.dTime232 = 0.5; },
            [](const sFiltDef& d) {
                EXPECT_DOUBLE_EQ(d.dTime224, 1.0);
                EXPECT_DOUBLE_EQ(d.dTime232, 1.0);
            }},
        {"bit 1 with mode 2 clears bit 0", [](sFiltDef& d) { d.nMode = 2; d.nOptions = 0x1103; },
            [](const sFiltDef& d) { EXPECT_EQ(d.nOptions, 0x1102U); }},
        {"bit 1 with mode 1 keeps bit 0", [](sFiltDef& d) { d.nMode = 1; d.nOptions = 0x1103; },
            [](const sFiltDef& d) { EXPECT_EQ(d.nOptions, 0x1103U); }},
        {"limits 1 and 2 low", [](sFiltDef& d) { d.dLimit[0] = 0.01; d.dLimit[1] = 0.0; },
            [](const sFiltDef& d) {
                EXPECT_DOUBLE_EQ(d.dLimit[0], 0.05);
                EXPECT_DOUBLE_EQ(d.dLimit[1], 0.05);
            }},
        {"limit 1 unset", [](sFiltDef& d) { d.dLimit[0] = -1; }, [](const sFiltDef& d) { EXPECT_DOUBLE_EQ(d.dLimit[0], 0.5); }},
        {"limits 3 to 5", [](sFiltDef& d) { d.dLimit[2] = 0.001; d.dLimit[3] = 0; d.dLimit[4] = 0.01; },
            [](const sFiltDef& d) {
                EXPECT_DOUBLE_EQ(d.dLimit[2], 0.005);
                EXPECT_DOUBLE_EQ(d.dLimit[3], 0.05);
                EXPECT_DOUBLE_EQ(d.dLimit[4], 0.05);
            }},
        {"angle and values", [](sFiltDef& d) { d.dAngle160 = 360; d.dValue168 = -1; d.dValue176 = 2; },
            [](const sFiltDef& d) {
                EXPECT_EQ(d.dAngle160, 0.0);
                EXPECT_EQ(d.dValue168, 0.0);
                EXPECT_EQ(d.dValue176, 2.0);
            }},
        {"distances 144 152 200", [](sFiltDef& d) { d.dDistance144 = 0.1; d.dDistance152 = 0.6; d.dDistance200 = 11; },
            [](const sFiltDef& d) {
                EXPECT_DOUBLE_EQ(d.dDistance144, 0.5);
                EXPECT_DOUBLE_EQ(d.dDistance152, 0.6);
                EXPECT_DOUBLE_EQ(d.dDistance200, 10.0);
            }},
        {"factors", [](sFiltDef& d) { d.dFactor88 = 0.5; d.dDistance96 = 0; d.dFactor208 = 0; d.dFactor240 = 0.05; },
            [](const sFiltDef& d) {
                EXPECT_EQ(d.dFactor88, 1.0);
                EXPECT_DOUBLE_EQ(d.dDistance96, 0.1);
                EXPECT_DOUBLE_EQ(d.dFactor208, 0.1);
                EXPECT_DOUBLE_EQ(d.dFactor240, 0.1);
            }},
        {"selector bits 12-15 zero", [](sFiltDef& d) { d.nOptions = 0x0205; },
            [](const sFiltDef& d) { EXPECT_EQ(d.nOptions, 0x1105U); }},
        {"selectors kept", [](sFiltDef& d) { d.nOptions = 0x3201; }, [](const sFiltDef& d) { EXPECT_EQ(d.nOptions, 0x3201U); }},
        {"mode 0 clears unset ids and moves selector 1 to 2", [](sFiltDef& d) {
             d.nIds[0] = -1; d.nIds[1] = -1; d.nIds[2] = -1; d.nOptions2 = 0x1100; },
            [](const sFiltDef& d) {
                EXPECT_EQ(d.nIds[0], 0);
                EXPECT_EQ(d.nIds[1], 0);
                EXPECT_EQ(d.nIds[2], 0);
                EXPECT_EQ(d.nOptions2, 0x2200U);
            }},
        {"mode 13 keeps the ids", [](sFiltDef& d) {
             d.nMode = 13; d.nIds[0] = -1; d.nIds[2] = -1; d.nOptions2 = 0x1100; },
            [](const sFiltDef& d) {
                EXPECT_EQ(d.nIds[0], -1);
                EXPECT_EQ(d.nIds[2], -1);
                EXPECT_EQ(d.nOptions2, 0x1100U);
            }},
        {"mode 4, second mode 2", [](sFiltDef& d) {
             d.nMode = 4; d.nSecondMode = 2; d.nIds[0] = -1; d.nIds[2] = -1; d.nOptions2 = 0x1100; },
            [](const sFiltDef& d) {
                EXPECT_EQ(d.nIds[0], -1);
                EXPECT_EQ(d.nIds[2], -1);
                EXPECT_EQ(d.nOptions2, 0x1100U);
            }},
        {"mode 16 counts as unset", [](sFiltDef& d) { d.nMode = 16; d.nCount216 = -1; },
            [](const sFiltDef& d) { EXPECT_EQ(d.nCount216, 5); }},
        {"bit 4 gives second mode 11", [](sFiltDef& d) { d.nMode = 3; d.nOptions = 0x1110; d.dDistance136 = 0; },
            [](const sFiltDef& d) {
                EXPECT_EQ(d.nSecondMode, 11);
                EXPECT_DOUBLE_EQ(d.dDistance136, 0.1);
            }},
        {"int 256 copied", [](sFiltDef& d) { d.nInt256 = 3; d.nInt252 = 9; }, [](const sFiltDef& d) { EXPECT_EQ(d.nInt252, 3); }},
        {"int 256 zero not copied", [](sFiltDef& d) { d.nInt256 = 0; d.nInt252 = 9; },
            [](const sFiltDef& d) { EXPECT_EQ(d.nInt252, 9); }},
        {"size and version", [](sFiltDef& d) { d.nSize = 1; d.byVersion = 9; d.bySubVersion = 0; },
            [](const sFiltDef& d) {
                EXPECT_EQ(d.nSize, 264U);
                EXPECT_EQ(d.byVersion, 3);
                EXPECT_EQ(d.bySubVersion, 1);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sFiltDef def = Init();
        c.set(def);
        NormaliseFiltDef(&def);
        c.check(def);
    }
}

TEST(FilterDefs, ModeTests)
{
    // mode: set, above 1, group A, group B, any high (second mode 0)
    const struct {
        DWORD mode;
        bool set, above1, a, b, high;
    } cases[] = {{0, false, false, false, false, false}, {1, true, false, false, false, false},
        {2, true, true, false, true, false}, {3, true, true, false, true, false}, {4, true, true, true, false, false},
        {7, true, true, true, false, false}, {8, true, true, false, true, false}, {11, true, true, false, true, false},
        {12, true, true, true, false, false}, {13, true, true, true, false, true}, {15, true, true, true, false, true},
        {16, false, false, false, false, false}};
    for (const auto& c : cases) {
        sFiltDef def;
        def.nMode = c.mode;
        EXPECT_EQ(IsModeSet(&def), c.set) << c.mode;
        EXPECT_EQ(IsModeAbove1(&def), c.above1) << c.mode;
        EXPECT_EQ(IsModeGroupA(&def), c.a) << c.mode;
        EXPECT_EQ(IsModeGroupB(&def), c.b) << c.mode;
        EXPECT_EQ(IsAnyModeHigh(&def), c.high) << c.mode;
    }
    sFiltDef def;
    def.nSecondMode = 1;
    EXPECT_TRUE(IsSecondModeSet(&def));
    EXPECT_FALSE(IsAnyModeHigh(&def));
    def.nSecondMode = 2;
    EXPECT_TRUE(IsAnyModeHigh(&def));
    def.nSecondMode = 16;
    EXPECT_FALSE(IsSecondModeSet(&def));
    EXPECT_FALSE(IsModeSet(nullptr));
    EXPECT_FALSE(IsAnyModeHigh(nullptr));
    EXPECT_FALSE(IsValidFiltDef(nullptr));
    sFiltDef valid = Keyed(1, 1);
    EXPECT_TRUE(IsValidFiltDef(&valid));
}

TEST(FilterDefs, ClearReferencesAndIdsByMask)
{
    sFiltDef full = Init();
    full.nOptions = 0x111F;
    full.nReference[0] = 4;
    full.nReference[1] = 5;
    full.nReference[2] = 6;
    full.dAngle160 = 10;
    full.dValue168 = 11;
    full.dValue176 = 12;
    const struct {
        int mask;
        DWORD options;
        LONG r0, r1, r2;
        double angle, v168, v176;
    } cases[] = {{14, 0x1111, -2, -2, -2, 0, 0, 0}, {2, 0x1119, -2, 5, 6, 0, 11, 12}, {4, 0x1119, 4, -2, 6, 10, 0, 12},
        {8, 0x1117, 4, 5, -2, 10, 11, 0}, {6, 0x111F, 4, 5, 6, 10, 11, 12}};
    for (const auto& c : cases) {
        sFiltDef def = full;
        ClearReferences(&def, c.mask);
        EXPECT_EQ(def.nOptions, c.options) << c.mask;
        EXPECT_EQ(def.nReference[0], c.r0) << c.mask;
        EXPECT_EQ(def.nReference[1], c.r1) << c.mask;
        EXPECT_EQ(def.nReference[2], c.r2) << c.mask;
        EXPECT_EQ(def.dAngle160, c.angle) << c.mask;
        EXPECT_EQ(def.dValue168, c.v168) << c.mask;
        EXPECT_EQ(def.dValue176, c.v176) << c.mask;
    }
    const struct {
        int mask;
        LONG i0, i1, i2;
    } ids[] = {{14, 0, 0, 0}, {2, 0, 8, 9}, {4, 7, 0, 9}, {8, 7, 8, 0}, {1, 7, 8, 9}};
    for (const auto& c : ids) {
        sFiltDef def = full;
        def.nIds[0] = 7;
        def.nIds[1] = 8;
        def.nIds[2] = 9;
        ClearIds(&def, c.mask);
        EXPECT_EQ(def.nIds[0], c.i0) << c.mask;
        EXPECT_EQ(def.nIds[1], c.i1) << c.mask;
        EXPECT_EQ(def.nIds[2], c.i2) << c.mask;
    }
}

// --- Database file -----------------------------------------------------------------

// A 136-byte record of the oldest layout.
Bytes RecordV0(int32_t referencesOn)
{
    ByteWriter w;
    w.i32(21).i32(22).i32(3).fill(4); // keys, mode
    w.f64(0.3);                       // 16 distance 24
    w.i32(1).fill(12);                // 24 limit 1 on
    w.i32(referencesOn).fill(4);      // 40
    w.f64(0.07);                      // 48 limits 3 and 4
    w.fill(8);                        // 56
    w.f64(0.6);                       // 64 limits 1 and 2
    w.i32(5).i32(1);                  // 72 reference 1 / id 1, id 1 on
    w.i32(-1).i32(0);                 // 80 reference 2 (ignored) / id 2, off
    w.f64(0.5);                       // 88 distance 200
    w.i32(30).fill(4);                // 96 counts
    w.f64(4.0).f64(50.0).f64(2.0);    // 104 times, 120 factor 240
    w.fill(4);                        // 128
    w.i32(7);                         // 132 reference 3 / id 3
    EXPECT_EQ(w.bytes.size(), 136U);
    return w.bytes;
}

// A 152-byte record of versions 1 and 2.
Bytes RecordV1(uint8_t major, int32_t mode)
{
    ByteWriter w;
    w.i32(152).u8(major).u8(7).fill(2); // minor is ignored below 3
    w.i32(31).i32(32).i32(mode).fill(4);
    w.f64(0.4);          // 24 distance 24
    w.i32(1).fill(4);    // 32 bit 0
    w.f64(0.8);          // 40 limit 1
    w.i32(1).fill(4);    // 48 bit 2 (version 1: bit 1)
    w.f64(0.09);         // 56 limit 3
    w.i32(0).fill(4);    // 64 bit 1 (version 2)
    w.f64(0.3);          // 72 limit 2 (version 1: limit 1)
    w.i32(11).i32(12);   // 80 references 1 and 2
    w.f64(6.0);          // 88 distances 144 and 152
    w.i32(13).i32(14);   // 96 ids 1 and 2
    w.f64(0.2);          // 104 distance 200
    w.i32(41).i32(1);    // 112 counts, second option word
    w.f64(3.0).f64(40.0).f64(0.5); // 120 times, 136 factor 240
    w.fill(8);
    EXPECT_EQ(w.bytes.size(), 152U);
    return w.bytes;
}

// A 264-byte record of version 3.0 with the old flags of the five limits.
Bytes RecordV30(uint8_t minor)
{
    Bytes b(264, 0);
    auto put32 = [&](size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto put64 = [&](size_t at, double v) { std::memcpy(b.data() + at, &v, 8); };
    put32(0, 264);
    b[4] = 3;
    b[5] = minor;
    put32(8, 51);
    put32(12, 52);
    put32(16, 1); // mode 1 keeps bit 0 beside bit 1
    put64(24, 0.25);
    put32(44, 1);   // limit 1 on
    put32(56, 0);   // limit 3 off
    put32(72, 1);   // limit 2 on
    put32(88, 0);   // limit 4 off
    put32(104, 1);  // limit 5 on
    put64(48, 0.7); // limits 1, 3, 2, 4, 5 at 48, 64, 80, 96, 112
    put64(64, 0.06);
    put64(80, 0.2);
    put64(96, 0.08);
    put64(112, 0.9);
    put32(120, 3); // references
    put32(124, -2);
    put32(128, -2);
    put64(136, 0.15);
    put64(144, 6.0);
    put64(152, 6.0);
    put32(196, 20);
    put64(200, 0.1);
    put64(208, 0.2);
    put32(216, 6);
    put32(220, 0x2100);
    put64(224, 5.0);
    put64(232, 30.0);
    put64(240, 1.0);
    put32(260, 10);
    return b;
}

TEST(FilterDefListFile, UnversionedRecordsAreTheOldestLayout)
{
    MetreUnits metres;
    Owned<CFiltDefList> list;
    Bytes data = RecordV0(1);
    const Bytes second = RecordV0(2);
    data.insert(data.end(), second.begin(), second.end());
    ASSERT_EQ(ReadFilters(ByteWriter().block(32, data).bytes, false, list), 1);
    ASSERT_EQ(list.GetCount(), 2);
    const sFiltDef& d = *static_cast<sFiltDef*>(list.GetHead());
    EXPECT_EQ(d.nAdjustId, 21);
    EXPECT_EQ(d.nObjId, 22);
    EXPECT_EQ(d.nMode, 3U);
    EXPECT_DOUBLE_EQ(d.dDistance24, 0.3);
    // Bits 1-3 for references on; bit 0 then gives way to bit 1.
    EXPECT_EQ(d.nOptions, 0x110EU);
    EXPECT_DOUBLE_EQ(d.dLimit[0], 0.6);
    EXPECT_DOUBLE_EQ(d.dLimit[1], 0.6);
    EXPECT_DOUBLE_EQ(d.dLimit[2], 0.07);
    EXPECT_DOUBLE_EQ(d.dLimit[3], 0.07);
    EXPECT_EQ(d.nReference[0], 5);
    EXPECT_EQ(d.nReference[1], -2); // -1 is not taken
    EXPECT_EQ(d.nReference[2], 7);
    EXPECT_EQ(d.nIds[0], 5);
    EXPECT_EQ(d.nIds[1], 0);
    EXPECT_EQ(d.nIds[2], 7);
    EXPECT_EQ(d.nCount196, 30);
    EXPECT_DOUBLE_EQ(d.dDistance200, 0.5);
    EXPECT_EQ(d.nCount216, 15);
    EXPECT_EQ(d.nOptions2 & 0xFF, 1U);
    EXPECT_DOUBLE_EQ(d.dTime224, 4.0);
    EXPECT_DOUBLE_EQ(d.dTime232, 50.0);
    EXPECT_DOUBLE_EQ(d.dFactor240, 2.0);
    EXPECT_EQ(d.nSize, 264U);
    EXPECT_EQ(d.bySubVersion, 1);

    // References flag 2: not "on", but the references are still taken.
    const sFiltDef& e = *static_cast<sFiltDef*>(list.GetTail());
    EXPECT_EQ(e.nOptions, 0x1101U);
    EXPECT_EQ(e.nReference[0], 5);
}

TEST(FilterDefListFile, Versions1And2DifferInLimit1Bit1AndMode)
{
    MetreUnits metres;
    Owned<CFiltDefList> list;
    Bytes data = RecordV1(2, 2);
    const Bytes v1 = RecordV1(1, 2);
    data.insert(data.end(), v1.begin(), v1.end());
    ASSERT_EQ(ReadFilters(ByteWriter().block(32, data).bytes, true, list), 1);
    ASSERT_EQ(list.GetCount(), 2);
    const sFiltDef& v2 = *static_cast<sFiltDef*>(list.GetHead());
    EXPECT_EQ(v2.nAdjustId, 31);
    EXPECT_EQ(v2.nObjId, 32);
    EXPECT_EQ(v2.nMode, 2U);
    EXPECT_DOUBLE_EQ(v2.dDistance24, 0.4);
    EXPECT_EQ(v2.nOptions, 0x1105U);
    EXPECT_DOUBLE_EQ(v2.dLimit[0], 0.8);
    EXPECT_DOUBLE_EQ(v2.dLimit[1], 0.3);
    EXPECT_DOUBLE_EQ(v2.dLimit[2], 0.09);
    EXPECT_EQ(v2.nReference[0], 11);
    EXPECT_EQ(v2.nReference[1], 12);
    EXPECT_DOUBLE_EQ(v2.dDistance144, 6.0);
    EXPECT_DOUBLE_EQ(v2.dDistance152, 6.0);
    EXPECT_EQ(v2.nIds[0], 13);
    EXPECT_EQ(v2.nIds[1], 14);
    EXPECT_EQ(v2.nCount196, 41);
    EXPECT_EQ(v2.nCount216, 20);
    EXPECT_DOUBLE_EQ(v2.dDistance200, 0.2);
    EXPECT_EQ(v2.nOptions2 & 0xFF, 1U);
    EXPECT_DOUBLE_EQ(v2.dTime224, 3.0);
    EXPECT_DOUBLE_EQ(v2.dTime232, 40.0);
    EXPECT_DOUBLE_EQ(v2.dFactor240, 0.5);

    const sFiltDef& old = *static_cast<sFiltDef*>(list.GetTail());
    EXPECT_EQ(old.nMode, 4U);
    EXPECT_DOUBLE_EQ(old.dLimit[0], 0.3);
    // Bit 1 from offset 48 and, with the mode now above 1, bit 0 cleared.
    EXPECT_EQ(old.nOptions, 0x1106U);
}

TEST(FilterDefListFile, Version30TakesItsLimitFlagsAndResetsTheFactors)
{
    MetreUnits metres;
    for (uint8_t minor : {0, 2}) { // 3.2 counts as 3.0
        Owned<CFiltDefList> list;
        ASSERT_EQ(ReadFilters(ByteWriter().block(32, RecordV30(minor)).bytes, true, list), 1);
        ASSERT_EQ(list.GetCount(), 1);
        const sFiltDef& d = *static_cast<sFiltDef*>(list.GetHead());
        EXPECT_EQ(d.nAdjustId, 51);
        EXPECT_EQ(d.nOptions, 0x1113U) << int(minor);
        EXPECT_DOUBLE_EQ(d.dLimit[0], 0.7);
        EXPECT_DOUBLE_EQ(d.dLimit[1], 0.2);
        EXPECT_DOUBLE_EQ(d.dLimit[2], 0.06);
        EXPECT_DOUBLE_EQ(d.dLimit[3], 0.08);
        EXPECT_DOUBLE_EQ(d.dLimit[4], 0.9);
        EXPECT_EQ(d.dFactor88, 1.0);
        EXPECT_DOUBLE_EQ(d.dDistance96, 1.0);
        EXPECT_EQ(d.dFactor104, 1.0);
        EXPECT_DOUBLE_EQ(d.dDistance112, 1.0);
        EXPECT_EQ(d.nOptions2, 0x2200U); // selector 1 moves to 2 for mode 1
        EXPECT_EQ(d.bySubVersion, 1);
    }
}

TEST(FilterDefListFile, UnknownVersionOrShortRecordStopsTheRead)
{
    MetreUnits metres;
    Bytes v31(264, 0);
    sFiltDef good = Keyed(3, 4);
    std::memcpy(v31.data(), &good, 264);

    Bytes unknown = v31;
    unknown[4] = 5;
    Bytes data = v31;
    data.insert(data.end(), unknown.begin(), unknown.end());
    Owned<CFiltDefList> list;
    EXPECT_EQ(ReadFilters(ByteWriter().block(32, data).bytes, true, list), 0);
    EXPECT_EQ(list.GetCount(), 1); // the record before stays

    // A block that ends inside a record, followed by another block.
    const Bytes v0 = RecordV0(1);
    for (const Bytes& cut : {Bytes(v31.begin(), v31.begin() + 200), Bytes(v31.begin(), v31.begin() + 5),
             Bytes(v0.begin(), v0.begin() + 100)}) {
        Owned<CFiltDefList> partial;
        const bool versioned = cut.size() != 100;
        Bytes file = ByteWriter().block(32, cut).block(19, Bytes(72, 0xEE)).bytes;
        EXPECT_EQ(ReadFilters(file, versioned, partial), 0) << cut.size();
        EXPECT_EQ(partial.GetCount(), 0);
    }
}

TEST(FilterDefListFile, WriteThenReadKeepsCurrentRecords)
{
    MetreUnits metres;
    const std::string path = TempPath();
    Owned<CFiltDefList> list;
    sFiltDef a = Keyed(1, 2);
    a.nMode = 5;
    a.nSize = 0; // set again by the writer
    a.bySubVersion = 0;
    Add(list, a);
    Add(list, Keyed(1, 3));
    Owned<CObsFiltDefList> obs;
    sObsFiltDef o;
    o.nFirstId = 4;
    o.nSecondId = 9;
    o.data[10] = 0x5A;
    Add(obs, o);
    {
        CDbFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        EXPECT_EQ(list.WriteToFile(file), 1);
        EXPECT_EQ(obs.WriteToFile(file), 1);
    }
    const Bytes bytes = dbtest::ReadFile(path);
    ASSERT_EQ(bytes.size(), 8 + 2 * 264 + 8 + 72U);
    int32_t type;
    std::memcpy(&type, bytes.data(), 4);
    EXPECT_EQ(type, 32);
    EXPECT_EQ(bytes[8 + 4], 3);
    EXPECT_EQ(bytes[8 + 5], 1);
    std::memcpy(&type, bytes.data() + 8 + 528, 4);
    EXPECT_EQ(type, 19);

    CDbFile file(path.c_str(), CFile::modeRead);
    Owned<CFiltDefList> back;
    EXPECT_EQ(back.ReadFromFile(file, true), 1);
    Owned<CObsFiltDefList> obsBack;
    EXPECT_EQ(obsBack.ReadFromFile(file), 1);
    EXPECT_EQ(back.Compare(list), 0);
    EXPECT_EQ(obsBack.Compare(obs), 0);
    EXPECT_EQ(static_cast<sObsFiltDef*>(obsBack.GetHead())->data[10], 0x5A);
}

TEST(FilterDefListFile, ObservationBlockEndingInsideARecordFails)
{
    const std::string path = TempPath();
    dbtest::WriteFile(path, ByteWriter().block(19, Bytes(100, 1)).bytes);
    CDbFile file(path.c_str(), CFile::modeRead);
    Owned<CObsFiltDefList> list;
    EXPECT_EQ(list.ReadFromFile(file), 0);
    EXPECT_EQ(list.GetCount(), 1);
}

// --- Lists -----------------------------------------------------------------------

TEST(FilterDefLists, LookupsAndRemoval)
{
    Owned<CFiltDefList> list;
    Add(list, Keyed(0, 7));
    sFiltDef* a = Add(list, Keyed(2, 7));
    Add(list, Keyed(2, 7));
    EXPECT_EQ(list.FindByKeys(0, 7), nullptr);
    EXPECT_EQ(list.FindByKeys(2, 0), nullptr);
    EXPECT_EQ(list.FindByKeys(2, 7), a);
    EXPECT_EQ(list.FindByKeys(7, 2), nullptr);

    CDefList<sNodeDef> nodes;
    auto* node = new sNodeDef;
    node->nId = 40;
    node->nObjId = 7;
    nodes.AddTail(node);
    EXPECT_EQ(list.FindForNode(2, 40, nodes), a);
    EXPECT_EQ(list.FindForNode(2, 41, nodes), nullptr);
    EXPECT_EQ(list.FindForNode(0, 40, nodes), nullptr);
    nodes.DeleteAll();

    sFiltDef stranger = Keyed(2, 7);
    list.RemoveRecord(&stranger);
    EXPECT_EQ(list.GetCount(), 3);
    list.RemoveRecord(a);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_NE(list.FindByKeys(2, 7), nullptr); // the second one
}

TEST(FilterDefLists, CompareAndCopy)
{
    Owned<CFiltDefList> a;
    Add(a, Keyed(1, 2));
    Add(a, Keyed(1, 3));
    Owned<CFiltDefList> b;
    Add(b, Keyed(1, 3));
    Add(b, Keyed(1, 2));
    EXPECT_EQ(a.Compare(b), 0);

    static_cast<sFiltDef*>(b.GetHead())->nMode = 1; // b's (1,3) differs at byte 16
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);

    Owned<CFiltDefList> c;
    Add(c, Keyed(1, 2));
    Add(c, Keyed(1, 4));
    EXPECT_EQ(a.Compare(c), 999);
    Add(c, Keyed(1, 5));
    EXPECT_EQ(a.Compare(c), -1);
    EXPECT_EQ(c.Compare(a), 1);

    Owned<CFiltDefList> d;
    Add(d, Keyed(0, 2));
    Owned<CFiltDefList> e;
    Add(e, Keyed(0, 2));
    EXPECT_EQ(d.Compare(e), 999); // no usable keys

    CFiltDefList copy(&a);
    EXPECT_EQ(copy.Compare(a), 0);
    EXPECT_NE(copy.GetHead(), a.GetHead());
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.GetCount(), 2);
    copy.CopyFrom(&c);
    EXPECT_EQ(copy.Compare(c), 0);
    copy.DeleteAll();
    CFiltDefList empty(nullptr);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(FilterDefLists, ObservationFiltersBySecondId)
{
    Owned<CObsFiltDefList> list;
    sObsFiltDef r;
    r.nFirstId = 1;
    r.nSecondId = 5;
    r.nFlags = 0x10;
    sObsFiltDef* first = Add(list, r);
    r.nFirstId = 2;
    sObsFiltDef* second = Add(list, r);
    r.nSecondId = 6;
    sObsFiltDef* other = Add(list, r);
    EXPECT_EQ(list.FindBySecondId(5), first);
    EXPECT_EQ(list.FindBySecondId(0), nullptr);
    EXPECT_EQ(list.FindByKeys(2, 5), second);
    EXPECT_EQ(list.FindByKeys(0, 5), nullptr);
    list.SetFlagForSecondId(5, true);
    EXPECT_EQ(first->nFlags, 0x11U);
    EXPECT_EQ(second->nFlags, 0x11U);
    EXPECT_EQ(other->nFlags, 0x10U);
    list.SetFlagForSecondId(5, false);
    EXPECT_EQ(first->nFlags, 0x10U);

    CObsFiltDefList copy(&list);
    EXPECT_EQ(copy.Compare(list), 0);
    copy.FindByKeys(2, 6)->data[0] = 1;
    EXPECT_EQ(copy.Compare(list), 1);
    copy.DeleteAll();
}

// --- Shared memory ----------------------------------------------------------------

std::string UniqueFilterName()
{
    static int counter = 0;
    return "FILTDEF" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_SETTINGS";
}

TEST(FilterDefListIpc, RecordsTravelUnchangedAndCountIsCapped)
{
    if (!std::getenv("HVL_KERNEL_NAMESPACE"))
        setenv("HVL_KERNEL_NAMESPACE", ("filtdeftest" + std::to_string(getpid())).c_str(), 1);
    const std::string name = UniqueFilterName();
    CIpcBuffer buffer(name.c_str(), 1);
    ASSERT_TRUE(buffer.Lock());
    DWORD ids[2] = {1, 2};
    DWORD sizes[2] = {264 * 2, 72 * 2};
    DWORD records[2] = {264, 72};
    buffer.AddBlocks(2, ids, sizes, records);

    Owned<CFiltDefList> list;
    sFiltDef raw = Keyed(1, 2);
    raw.nCount196 = 9999; // not normalised on this path
    Add(list, raw);
    Add(list, Keyed(1, 3));
    Add(list, Keyed(1, 4)); // beyond the block's room
    EXPECT_EQ(list.WriteToIpcBuffer(buffer, 1), 1);
    EXPECT_EQ(buffer.Buffer().GetRecordCount(0), 2U);

    Owned<CFiltDefList> back;
    EXPECT_EQ(back.ReadFromIpcBuffer(buffer, 1), 1);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(static_cast<sFiltDef*>(back.GetHead())->nCount196, 9999);

    // A count that claims more than the block holds.
    buffer.Buffer().SetRecordCount(0, 50);
    Owned<CFiltDefList> capped;
    capped.ReadFromIpcBuffer(buffer, 1);
    EXPECT_EQ(capped.GetCount(), 2);

    Owned<CObsFiltDefList> obs;
    sObsFiltDef o;
    o.nFirstId = 3;
    o.nSecondId = 4;
    Add(obs, o);
    EXPECT_EQ(obs.WriteToIpcBuffer(buffer, 2), 1);
    Owned<CObsFiltDefList> obsBack;
    obsBack.ReadFromIpcBuffer(buffer, 2);
    EXPECT_EQ(obsBack.Compare(obs), 0);
    buffer.Unlock();
}

} // namespace
