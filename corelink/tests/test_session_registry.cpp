// The session's registry form in a temporary registry (its project files
// real zmt line files in a temporary folder), and the line list export
// against golden files made by tests/data/line_list/make_golden.py.
#include "corelink/SelectedLines.h"
#include "corelink/Session.h"
#include "corelink/tests/session_defs_support.h"
#include "corelink/tests/session_line_fixtures.h"
#include "foundation/HVLRegistry.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace session_lines_test;

namespace {

// The session's key: Software\HVL\Marvo\8.0\Session\Settings.
CHVLRegistry Store()
{
    // Each call builds a new object on the same key, so a test can save through one and load
    // through another.
    return CHVLRegistry("Session", 2, 0, HKEY_CURRENT_USER, false);
}

struct Files
{
    std::string dir, a, b;
};

// The record numbers of the two files do not overlap, so a number alone tells which file a line is
// from. Record 12 has four points and is the route; record 13 has one and is the point.
Files MakeFiles(const char* tag)
{
    Files f;
    f.dir = ScratchDir(tag);
    f.a = f.dir + "/a.zmt";
    f.b = f.dir + "/b.zmt";
    WriteLineFile(f.a, {{10, "L1", {{0, 0}, {0, 100}}},
                        {11, "L2", {{100, 0}, {100, 100}}},
                        {12, "R1", {{0, 0}, {0, 100}, {100, 100}, {100, 300}}},
                        {13, "P1", {{50, 50.125}}}});
    WriteLineFile(f.b, {{20, "B1", {{500, 0}, {500, 250.5}}}, {21, "B2", {{600, 0}, {600, 10}}}});
    return f;
}

// Compares the path exactly, case included, and gives -1 when nothing matches. Callers use the
// result directly as an array index, so the line must have been read before.
INT_PTR IndexOf(const CSession& s, const std::string& file, int32_t record)
{
    for (INT_PTR i = 0; i < s.m_lines.GetSize(); ++i)
        if (s.m_lines[i]->record_number == record && s.m_lines[i]->file_name == file)
            return i;
    return -1;
}

// Appends to the end of the selection, so the order of the calls is the order the tests expect
// later.
void Select(CSession& s, const std::string& file, int32_t record)
{
    CSelectedLines(s.m_lines, s.m_selection, s.m_autoSurvey).SelectLine(IndexOf(s, file, record), FALSE);
}

// Builds keys such as "a.zmt:10r": file name without folder, record number, and an r for a
// reversed line. The reversal is read from the line that the entry's index leads to, so a wrong
// index shows up here as well.
std::vector<std::string> SelectedKeys(const CSession& s)
{
    std::vector<std::string> keys;
    for (INT_PTR i = 0; i < s.m_selection.GetSize(); ++i) {
        const CSurveyLine* line = s.GetLineAt(s.m_selection[i].index);
        keys.push_back(std::filesystem::path(s.m_selection[i].fileName).filename().string() + ":" +
                       std::to_string(s.m_selection[i].recordNumber) +
                       (line && line->HasLineFlags(CSurveyLine::eFlagReversed) ? "r" : ""));
    }
    return keys;
}

// Packs the type into the upper 16 bits and the size into the lower 16: 264 bytes of REG_BINARY,
// which is type 3, give 3 * 65536 + 264 = 196872. The result is 0 when the key or the value does
// not exist.
DWORD TypeOf(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\HVL\\Marvo\\8.0\\Session\\Settings", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, size = 0;
    // With no data buffer the call reports just the type and the size.
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? (type << 16) | size : 0;
}

// Every test needs a registry of its own, because checks for absent values would fail on what an
// earlier test had stored.
class SessionRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { session_defs_test::UseFreshHives("session_registry"); }
};

} // namespace

TEST_F(SessionRegistryTest, SaveThenLoadGivesAnEqualSession)
{
    const Files f = MakeFiles("roundtrip");
    CSession saved;
    saved.AddProjectFile(f.a.c_str(), FALSE, FALSE);
    saved.AddProjectFile(f.b.c_str(), FALSE, FALSE);
    // The files were read a then b, but the lines are selected b 20, a 12, a 10. Only a load that
    // keeps the stored order can reproduce this.
    Select(saved, f.b, 20);
    Select(saved, f.a, 12);
    Select(saved, f.a, 10);
    saved.m_lines[IndexOf(saved, f.a, 10)]->Reverse(false);
    saved.SequenceNr = 42;
    saved.UniqueCounter = 7;
    saved.UserFormat = "#V-#S";
    saved.MaxWingLineOffset = 250;
    saved.PredefinedStorageName = 2;
    saved.m_mruList.Add("/old/one.zmt");
    saved.m_mruList.Add("/old/two.zmt");
    CSession::sAddMainLine slot;
    std::strcpy(slot.fileName, f.a.c_str());
    slot.recordNumber = 11;
    std::strcpy(slot.label, "Main 2");
    saved.SetMainLine(2, slot);
    CTerrainDef terrain;
    terrain.Type = 3;
    terrain.FileName = "/terrain/t.dtm";
    terrain.Description = "harbour";
    terrain.LayerId = 5;
    terrain.LayerProperty = 6;
    terrain.Manual = 1.25;
    saved.SetTerrain(4, terrain);
    {
        // The block destroys this store before another one is opened for loading.
        CHVLRegistry store = Store();
        saved.SaveToRegistry(store);
    }

    CSession loaded;
    CHVLRegistry store = Store();
    loaded.LoadFromRegistry(store);
    // Four lines from the first file and two from the second.
    EXPECT_EQ(loaded.m_lines.GetSize(), 6); // both files read again
    EXPECT_EQ(SelectedKeys(loaded), SelectedKeys(saved));
    EXPECT_EQ(SelectedKeys(loaded), (std::vector<std::string>{"b.zmt:20", "a.zmt:12", "a.zmt:10r"}));
    EXPECT_EQ(loaded.SequenceNr, 42);
    EXPECT_EQ(loaded.UniqueCounter, 7);
    EXPECT_EQ(std::string(loaded.UserFormat), "#V-#S");
    EXPECT_EQ(loaded.MaxWingLineOffset, 250);
    EXPECT_EQ(loaded.PredefinedStorageName, 2);
    ASSERT_EQ(loaded.m_mruList.GetSize(), 2);
    EXPECT_EQ(std::string(loaded.m_mruList[1]), "/old/two.zmt");
    EXPECT_EQ(loaded.GetMainLine(2).recordNumber, 11);
    EXPECT_STREQ(loaded.GetMainLine(2).label, "Main 2");
    EXPECT_EQ(std::string(loaded.GetTerrain(4).Description), "harbour");
    EXPECT_EQ(loaded.GetTerrain(4).LayerProperty, 6);
    EXPECT_EQ(loaded.GetTerrain(4).Manual, 1.25);
    // Slot 3 was never set. Its empty type shows that the terrain of slot 4 came back in its own
    // place.
    EXPECT_EQ(loaded.GetTerrain(3).Type, 0);
}

TEST_F(SessionRegistryTest, ValueNamesAndTypes)
{
    const Files f = MakeFiles("types");
    CSession s;
    // Selecting all four lines gives the entries 0 to 3 that the table and the last check count
    // on.
    s.AddProjectFile(f.a.c_str(), TRUE, FALSE);
    {
        CHVLRegistry store = Store();
        s.SaveToRegistry(store);
    }
    struct Case
    {
        const char* name;
        DWORD type;
        // A size of 0 means that the size is not checked.
        DWORD size;
    };
    // The one-digit index is padded with blanks, to four places after Sel and Rev and to three in
    // the other numbered names. The blanks are part of the value name. A string's size includes
    // its terminating null, hence the path length plus 1.
    const Case cases[] = {
        {"Version", REG_DWORD, 4},
        {"StoreWaterColumnData", REG_BINARY, 1},
        {"SequenceNr", REG_DWORD, 4},
        {"UserFormat", REG_SZ, 0},
        {"ProjectFilesCount", REG_DWORD, 4},
        {"sProjectFile  0", REG_SZ, static_cast<DWORD>(f.a.size() + 1)},
        {"SelectedCount", REG_DWORD, 4},
        {"Sel   0", REG_BINARY, 264},
        {"Rev   3", REG_BINARY, 1},
        {"MaxWingLineOffset", REG_DWORD, 4},
        {"MainLinesCount", REG_DWORD, 4},
        {"MainLine  9", REG_BINARY, 312},
        {"AdditionalTerrainCount", REG_DWORD, 4},
        {"Terrain  9 - Type", REG_DWORD, 4},
        {"Terrain  0 - FileName", REG_SZ, 0},
        {"Terrain  0 - Layer Property", REG_DWORD, 4},
        {"Terrain  0 - Manual", REG_BINARY, 8},
        {"PredefinedStorageName", REG_DWORD, 4},
    };
    for (const Case& c : cases) {
        const DWORD found = TypeOf(c.name);
        EXPECT_EQ(found >> 16, c.type) << c.name;
        if (c.size != 0) {
            EXPECT_EQ(found & 0xFFFF, c.size) << c.name;
        }
    }
    // Four selected lines fill the entries 0 to 3, so there must be no entry 4.
    EXPECT_EQ(TypeOf("Sel   4"), 0u);
}

TEST_F(SessionRegistryTest, WithoutVersionNothingIsLoaded)
{
    const Files f = MakeFiles("noversion");
    CSession s;
    s.AddProjectFile(f.a.c_str(), TRUE, FALSE);
    {
        CHVLRegistry store = Store();
        s.SaveToRegistry(store);
        // All other values stay in place, so only the absent version can be what stops the load.
        store.DeleteValue("Version");
    }
    CSession loaded;
    // A value other than the default, so that the 1 found afterwards shows that loading resets the
    // session even when it then takes nothing in.
    loaded.SequenceNr = 99;
    CHVLRegistry store = Store();
    loaded.LoadFromRegistry(store);
    EXPECT_EQ(loaded.m_lines.GetSize(), 0);
    EXPECT_EQ(loaded.GetProjectFiles(), 0);
    EXPECT_EQ(loaded.SequenceNr, 1); // as Reset leaves it
}

TEST_F(SessionRegistryTest, MainLinesOnlyFromVersionFour)
{
    const Files f = MakeFiles("mainlines");
    CSession s;
    s.AddProjectFile(f.a.c_str(), TRUE, FALSE);
    CSession::sAddMainLine slot;
    std::strcpy(slot.fileName, f.a.c_str());
    slot.recordNumber = 11;
    s.SetMainLine(3, slot);
    for (int version : {3, 4}) {
        {
            CHVLRegistry store = Store();
            s.SaveToRegistry(store);
            // This has to follow SaveToRegistry, which writes a version of its own.
            store.SetValue("Version", version);
        }
        CSession loaded;
        CHVLRegistry store = Store();
        loaded.LoadFromRegistry(store);
        // The slot is stored in both passes. With version 3 it is passed over and the record
        // number stays 0; with version 4 it comes back as 11.
        EXPECT_EQ(loaded.GetMainLine(3).recordNumber, version > 3 ? 11 : 0) << version;
    }
}

TEST_F(SessionRegistryTest, MissingEntryAndWaterColumnFlag)
{
    const Files f = MakeFiles("missing");
    CSession s;
    s.AddProjectFile(f.a.c_str(), FALSE, FALSE);
    Select(s, f.a, 10);
    Select(s, f.a, 11);
    Select(s, f.a, 12);
    s.m_stateFlags |= CSession::eStoreWaterColumnData;
    {
        CHVLRegistry store = Store();
        s.SaveToRegistry(store);
        // Leaves a hole between the entries 0 and 2. Loading has to skip it and go on, not stop at
        // the first entry it cannot find.
        store.DeleteValue("Sel   1");
    }
    CSession loaded;
    CHVLRegistry store = Store();
    loaded.LoadFromRegistry(store);
    EXPECT_EQ(SelectedKeys(loaded), (std::vector<std::string>{"a.zmt:10", "a.zmt:12"}));
    // The flag was set when the session was saved, but loading does not take it over.
    EXPECT_EQ(loaded.m_stateFlags & CSession::eStoreWaterColumnData, 0u);
}

TEST_F(SessionRegistryTest, ADroppedEntryTakesItsReversalWithIt)
{
    // Entry 0's file is gone on load; its reversal must not fall on the
    // entry that then stands first, and entry 1's must stay with it.
    const Files f = MakeFiles("dropped");
    CSession s;
    s.AddProjectFile(f.b.c_str(), FALSE, FALSE);
    s.AddProjectFile(f.a.c_str(), FALSE, FALSE);
    // The entries are b 20, a 10 and a 11, of which the first and the last get reversed. Once b 20
    // is dropped, a 11 moves from index 2 to 1, so its reversal has to be matched by the stored
    // index, not by the new position.
    Select(s, f.b, 20);
    Select(s, f.a, 10);
    Select(s, f.a, 11);
    s.m_lines[IndexOf(s, f.b, 20)]->Reverse(false);
    s.m_lines[IndexOf(s, f.a, 11)]->Reverse(false);
    {
        CHVLRegistry store = Store();
        s.SaveToRegistry(store);
    }
    // Removed only after saving, so the registry still names the file and its selected line.
    std::filesystem::remove(f.b);
    CSession loaded;
    CHVLRegistry store = Store();
    loaded.LoadFromRegistry(store);
    EXPECT_EQ(SelectedKeys(loaded), (std::vector<std::string>{"a.zmt:10", "a.zmt:11r"}));
}

TEST_F(SessionRegistryTest, WriteStorageSettings)
{
    struct Case
    {
        int name;
        int line;
        int prefix;
    };
    // The setting is split into two switches: 0 gives the line name only, 1 both, 2 the prefix
    // only, and 3 the same as 0.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{2, 0, 1}, Case{3, 1, 0}}) {
        CSession s;
        s.PredefinedStorageName = c.name;
        s.SequenceNr = 5;
        s.UniqueCounter = 8;
        CHVLRegistry store = Store();
        s.WriteStorageSettings(store);
        // No expected value is -1, so a value that was not read cannot pass for a stored 0.
        int line = -1, prefix = -1, sequence = -1, unique = -1;
        EXPECT_TRUE(store.GetValue("LineDbName", &line));
        EXPECT_TRUE(store.GetValue("PrefixDbName", &prefix));
        EXPECT_TRUE(store.GetValue("SequenceNr", &sequence));
        EXPECT_TRUE(store.GetValue("UniqueCounter", &unique));
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(prefix, c.prefix) << c.name;
        EXPECT_EQ(sequence, 5);
        EXPECT_EQ(unique, 8);
    }
}

// ------------------------------------------------------------ line list export

namespace {

// Binary mode keeps the line ends as they are, so the comparison covers every byte. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The export with the test's folder written as "<dir>", as the golden files
// have it.
std::string Exported(CSession& s, const Files& f)
{
    const std::string out = f.dir + "/list.txt";
    // An export may create no file at all, and a list left from an earlier case would then be read
    // as its result.
    std::filesystem::remove(out);
    s.ExportLineList(out.c_str());
    std::string text = ReadAll(out);
    // Each search starts from the beginning again. It ends because the inserted "<dir>" does not
    // contain the folder's path.
    for (size_t at; (at = text.find(f.dir)) != std::string::npos;)
        text.replace(at, f.dir.size(), "<dir>");
    return text;
}

std::string Golden(const char* name)
{
    return ReadAll(std::string(HVL_TEST_DATA_DIR) + "/line_list/" + name);
}

} // namespace

TEST(LineListExport, GoldenFiles)
{
    struct Case
    {
        const char* golden;
        std::vector<std::pair<char, int32_t>> selection; // file, record
        // Record of the first file to reverse after selecting, or 0 for none.
        int32_t reversed;
    };
    const Case cases[] = {
        {"single_line.txt", {{'a', 10}}, 0},
        {"files_a_b_a.txt", {{'a', 10}, {'b', 20}, {'a', 11}}, 0},
        {"route.txt", {{'a', 12}}, 0},
        {"reversed.txt", {{'a', 10}}, 10},
        {"point.txt", {{'a', 13}}, 0},
    };
    for (const Case& c : cases) {
        // The files are written again and the session is new for each case, so no selection or
        // reversal carries over to the next.
        const Files f = MakeFiles("export");
        CSession s;
        s.AddProjectFile(f.a.c_str(), FALSE, FALSE);
        s.AddProjectFile(f.b.c_str(), FALSE, FALSE);
        for (const auto& [file, record] : c.selection)
            Select(s, file == 'a' ? f.a : f.b, record);
        if (c.reversed)
            s.m_lines[IndexOf(s, f.a, c.reversed)]->Reverse(false);
        EXPECT_EQ(Exported(s, f), Golden(c.golden)) << c.golden;
    }
}

TEST(LineListExport, EmptySelectionCreatesNoFile)
{
    const Files f = MakeFiles("export_empty");
    CSession s;
    s.AddProjectFile(f.a.c_str(), FALSE, FALSE);
    const std::string out = f.dir + "/list.txt";
    s.ExportLineList(out.c_str());
    EXPECT_FALSE(std::filesystem::exists(out));
    // A file that cannot be created is not reported.
    Select(s, f.a, 10);
    // The parent of this path is a regular file, so nothing can be created below it. The test
    // passes if the call simply returns.
    s.ExportLineList((f.a + "/below.txt").c_str());
}
