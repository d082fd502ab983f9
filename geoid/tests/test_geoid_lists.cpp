// The model lists of the catalogue, the model checks with their messages,
// the list fillers and the look-ups by model id.
#include "definitions/HdrList.h"
#include "geoid/GeoidChecks.h"
#include "geoid/GeoidCodes.h"
#include "geoid/GeoidFillers.h"
#include "geoid/GeoidList.h"
#include "geoid/tests/geoid_list_walk.h"
#include "geoid/tests/geoid_model_env.h"
#include "projection/tests/projection_test_support.h"
#include "infrastructure/HLog.h"
#include "infrastructure/HeightModels.h"
#include "platform/ui/ComboBox.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumTrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A level model before the first geoid model, a model whose file is
// missing, a fixed one, and two level models after the geoid models.
constexpr char kListCatalogue[] = R"(<?xml version="1.0"?>
<GEOIDMODELS version="1.0">
	<LevelModel id="1005" status="enabled"><GeoidName>Early level</GeoidName></LevelModel>
	<GeoidModel id="35" status="enabled">
		<GeoidName>Harbour geoid</GeoidName>
		<DatumName>Harbour Height - Manual</DatumName>
		<ShortName>Harbour</ShortName>
		<CalcOption>manual</CalcOption>
		<StDev>0.3</StDev>
	</GeoidModel>
	<GeoidModel id="36" status="enabled">
		<GeoidName>Missing grid</GeoidName>
		<DatumName>Missing Height</DatumName>
		<ShortName>Missing</ShortName>
		<CalcOption>bilinear</CalcOption>
		<GeoidFile>missing_model.gtx</GeoidFile>
		<FileOption>gtx</FileOption>
	</GeoidModel>
	<GeoidModel id="38" status="fixed">
		<GeoidName>Fixed geoid</GeoidName>
		<DatumName>Fixed Height</DatumName>
		<ShortName>Fixed</ShortName>
		<CalcOption>manual</CalcOption>
	</GeoidModel>
	<LevelModel id="1010" status="enabled">
		<GeoidName>Lowest astronomical tide</GeoidName>
		<DatumName>LAT</DatumName>
		<ShortName>LAT</ShortName>
		<CalcOption>manual</CalcOption>
		<StDev>0.4</StDev>
	</LevelModel>
	<LevelModel id="1020" status="enabled">
		<GeoidName>Mean sea level</GeoidName>
		<DatumName>MSL</DatumName>
		<ShortName>MSL</ShortName>
		<CalcOption>manual</CalcOption>
	</LevelModel>
</GEOIDMODELS>
)";

// Each test gets its own catalogue written over GEOIDMODELS.xml in the geoid folder. Tests may
// switch the source freely, because TearDown puts back both the file and the source that was set
// before.
class ModelLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Source 0 reads the catalogue file. The setter returns the source it replaces, which
        // TearDown needs. The temporary stream on the next line closes at the end of its
        // statement, so the file is complete before a test builds a list.
        m_previous = SetGeoidCatalogueSource(0);
        std::ofstream(geoid_test::GeoidFolder() / "GEOIDMODELS.xml") << kListCatalogue;
    }
    void TearDown() override
    {
        geoid_test::InstallCatalogue();
        SetGeoidCatalogueSource(m_previous);
    }

private:
    int m_previous = 0;
};

// One row of a combo box. The defaulted equality compares text and item data, so comparing two
// vectors checks the names, the ids and their order at once.
struct sListItem {
    std::string text;
    long data;
    bool operator==(const sListItem&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup and uses it for the rows of a failed
// comparison, which then read like "LAT" 1010.
[[maybe_unused]] void PrintTo(const sListItem& item, std::ostream* out)
{
    *out << '"' << item.text << "\" " << item.data;
}

std::vector<sListItem> Items(const CComboBox& box)
{
    std::vector<sListItem> items;
    for (int i = 0; i < box.GetCount(); ++i) {
        CString text;
        box.GetLBText(i, text);
        // The unsigned item data passes through the signed INT_PTR, so the -1 of a placeholder row
        // comes back as -1 and not as a huge positive number.
        items.push_back({text.GetString(), static_cast<long>(static_cast<INT_PTR>(box.GetItemData(i)))});
    }
    return items;
}


// Builds the message line for one missing file. It ends with a newline, so the expected texts
// below are made by plain concatenation.
std::string NotFound(const std::string& name)
{
    return "Geoid file " + name + " was not found in the Marvo search paths.\n";
}

} // namespace

// Kind 0 walks the geoid models, 1 the level models and 2 both; an unknown kind such as 3 walks
// nothing. The rows show the effect of each constructor argument on the same catalogue.
TEST_F(ModelLists, WalksByKindFirstIdKeptIdAndUsability)
{
    const struct {
        // The first argument is a position and not a model id: 1 skips model 35 and leaves 36 and
        // 38. Level positions start at 1000, so 1001 skips 1010 and leaves 1020. A kept id of -1
        // keeps no particular model; with 35 the other enabled model, 36, drops out.
        int kind, first, kept;
        BOOL onlyUsable;
        std::vector<int> ids;
    } cases[] = {
        {0, 0, -1, FALSE, {35, 36, 38}},
        {0, 1, -1, FALSE, {36, 38}},
        {0, 2, -1, FALSE, {38}},
        {0, 0, -1, TRUE, {35, 38}}, // the missing file removes model 36
        {0, 0, 35, FALSE, {35, 38}}, // the fixed model stays with the kept one
        {1, 1000, -1, FALSE, {1010, 1020}}, // 1005 comes before the geoid models
        {1, 1001, -1, FALSE, {1020}},
        {2, 0, -1, FALSE, {35, 36, 38, 1020}}, // the first level model is passed over
        {3, 0, -1, FALSE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " first " + std::to_string(c.first) + " kept " +
                     std::to_string(c.kept) + (c.onlyUsable ? " usable" : ""));
        CGeoidList list(c.kind, c.first, c.kept, c.onlyUsable);
        EXPECT_EQ(geoid_test::WalkGeoidList(list), c.ids);
    }
    CGeoidList list(0, 0, -1, FALSE);
    // Model 36 is listed but its grid file does not exist, and 99 and 2500 are not in the
    // catalogue. An unknown id gives FALSE just like an unusable model.
    EXPECT_TRUE(list.IsUsable(35));
    EXPECT_FALSE(list.IsUsable(36));
    EXPECT_FALSE(list.IsUsable(99));
    EXPECT_FALSE(list.IsUsable(2500));
    EXPECT_TRUE(CGeoidList::HasCatalogue());
}

TEST_F(ModelLists, WithoutACatalogueFileTheBuiltInsAlone)
{
    // Source 1 gives the built-in models even though SetUp has just written a catalogue file, and
    // HasCatalogue then answers FALSE.
    SetGeoidCatalogueSource(1);
    // The same position rules hold for the built-ins: first 2 passes over ids 0 and 1 and leaves
    // 900. Kind 2 again drops the first level model, here 1000.
    const struct {
        int kind, first;
        std::vector<int> ids;
    } cases[] = {
        {0, 0, {0, 1, 900}}, {0, 2, {900}}, {1, 1000, {1000, 1900}}, {2, 0, {0, 1, 900, 1900}},
    };
    for (const auto& c : cases) {
        CGeoidList list(c.kind, c.first, -1, FALSE);
        EXPECT_EQ(geoid_test::WalkGeoidList(list), c.ids) << c.kind << " " << c.first;
    }
    EXPECT_FALSE(CGeoidList::HasCatalogue());
    // Source 7 yields no models at all. The filler test uses it to reach the placeholder rows.
    SetGeoidCatalogueSource(7);
    CGeoidList none(2, 0, -1, FALSE);
    EXPECT_EQ(geoid_test::WalkGeoidList(none), std::vector<int>{});
}

// The last argument of these fillers picks the text: TRUE shows the datum name, FALSE the short
// name. The item data holds the model id in both cases.
TEST_F(ModelLists, FillersGiveNamesIdsAndPlaceholders)
{
    // One box serves all calls, so each comparison also proves that a filler removes the rows of
    // the call before it.
    CComboBox box;
    EXPECT_TRUE(FillGeoidModelComboBox(&box, 0, -1, FALSE, TRUE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{
                              {"Harbour Height - Manual", 35}, {"Missing Height", 36}, {"Fixed Height", 38}}));
    EXPECT_TRUE(FillLevelModelComboBox(&box, 1000, -1, FALSE, FALSE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"LAT", 1010}, {"MSL", 1020}}));
    // Asking for usable models removes 36, whose file is missing, and the combined list passes
    // over the first level model, so LAT is absent and MSL stays.
    EXPECT_TRUE(FillHeightDatumModelComboBox(&box, 0, -1, TRUE, FALSE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"Harbour", 35}, {"Fixed", 38}, {"MSL", 1020}}));
    // Only model 36 carries the file option gtx in the catalogue. It is listed although its file
    // is missing, since usable models were not asked for.
    EXPECT_TRUE(FillHeightDatumComboBoxByFileOption(&box, FileOptionFromText("gtx"), -1, FALSE, FALSE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"Missing", 36}}));
    // The codes' models serve as first and kept id.
    EXPECT_TRUE(FillHeightModelComboBox(&box, 0, MakeHeightModelCode(36, 1000), FALSE,
                                        FALSE));
    // Keeping 36 drops the enabled model 35, while 38 stays because its status is fixed.
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"Missing", 36}, {"Fixed", 38}}));
    // A level model in a code leaves the level list alone in the box.
    EXPECT_TRUE(FillHeightModelComboBox(&box, MakeHeightModelCode(1, 1010), 0, FALSE, FALSE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"MSL", 1020}}));
    EXPECT_TRUE(FillNoLevelCorrectionComboBox(&box, TRUE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"No Height Level Correction Applied", 1000}}));
    EXPECT_FALSE(FillGeoidModelComboBox(nullptr, 0, -1, FALSE, TRUE));

    // Empty lists: one placeholder with item data -1.
    SetGeoidCatalogueSource(7);
    // The three fillers share one signature, so a table of function pointers runs the same checks
    // on each.
    const struct {
        BOOL (*fill)(CComboBox*, int, int, BOOL, BOOL);
        const char* longText;
    } fillers[] = {
        {FillGeoidModelComboBox, "No geoid height model available"},
        {FillLevelModelComboBox, "No height level model available"},
        {FillHeightDatumModelComboBox, "No height datum model available"},
    };
    for (const auto& f : fillers) {
        // The stale row must be gone afterwards, which shows that the box is emptied even when
        // there is no model to add. The fillers still return TRUE, so a caller has to recognise an
        // empty list by the item data -1.
        box.AddString("stale");
        EXPECT_TRUE(f.fill(&box, 0, -1, FALSE, TRUE));
        EXPECT_EQ(Items(box), (std::vector<sListItem>{{f.longText, -1}}));
        EXPECT_TRUE(f.fill(&box, 0, -1, FALSE, FALSE));
        EXPECT_EQ(Items(box), (std::vector<sListItem>{{"Not Available", -1}}));
    }
}

TEST_F(ModelLists, TheSetupsListsGoThroughTheGeoidLibrary)
{
    CComboBox box;
    EXPECT_TRUE(CDatumTrafo::FillLevelModelList(box, -1, false, false));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"LAT", 1010}, {"MSL", 1020}}));
    // The given datum name becomes a row of its own with item data 0, and that row is selected.
    // The selection is asserted first because the look-ups that follow use it as an index.
    EXPECT_TRUE(CDatumTrafo::FillGeoidModelListWithDatum(box, "ED50", -1, true));
    ASSERT_GE(box.GetCurSel(), 0);
    CString selected;
    box.GetLBText(box.GetCurSel(), selected);
    EXPECT_EQ(std::string(selected.GetString()), "ED50");
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), 0u);

    // The names are looked up from the two ids alone; all other fields of the record stay zero.
    // GetGeoidModelName gives the GeoidName of the catalogue, GetGeoidModelDatumName its
    // DatumName.
    sGeodeticSetup record{};
    record.chartDatum.nGeoidId = 35;
    record.chartDatum.nLevelId = 1010;
    EXPECT_EQ(std::string(CDatumTrafo::GetGeoidModelName(&record).GetString()), "Harbour geoid");
    EXPECT_EQ(std::string(CDatumTrafo::GetLevelModelName(&record).GetString()), "Lowest astronomical tide");
    EXPECT_EQ(std::string(CDatumTrafo::GetGeoidModelDatumName(35).GetString()), "Harbour Height - Manual");
}

// Files are listed extension by extension in the order of the array, and the item data counts on
// from 1 across the extensions: the zmtvom files take 1 and 2, so the gtx matches go on with 3 and
// 4.
TEST(GeoidFileList, NumbersTheMatchesOfEveryExtensionInOneSequence)
{
    namespace fs = std::filesystem;
    const fs::path folder = geoid_test::Root() / "file_list";
    // This one call creates the folder and a directory in it whose name ends in .gtx. Directories
    // are not filtered out, so it appears as item 4.
    fs::create_directories(folder / "sub.gtx");
    // The extension matches without regard to case, so A.ZMTVOM is listed. The file named just
    // zmtvom has no extension and is left out, as is notes.txt.
    for (const char* name : {"b.zmtvom", "A.ZMTVOM", "c.gtx", "notes.txt", "zmtvom"})
        std::ofstream(folder / name) << "x";
    CStringArray extensions;
    extensions.Add("zmtvom");
    extensions.Add("gtx");
    const fs::path before = fs::current_path();

    CComboBox box;
    EXPECT_TRUE(FillFileComboBox(&box, folder.c_str(), extensions, FALSE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"A.ZMTVOM", 1}, {"b.zmtvom", 2}, {"c.gtx", 3}, {"sub.gtx", 4}}));
    // The current directory belongs to the whole process, so the listing must leave it as it was.
    EXPECT_EQ(fs::current_path(), before);
    // With TRUE the rows hold full paths instead of bare file names. They are compared as paths,
    // so the spelling of the separators does not matter.
    EXPECT_TRUE(FillFileComboBox(&box, folder.c_str(), extensions, TRUE));
    ASSERT_EQ(box.GetCount(), 4);
    CString first;
    box.GetLBText(0, first);
    EXPECT_EQ(fs::path(first.GetString()), fs::absolute(folder / "A.ZMTVOM"));

    // An empty folder searches the current directory.
    fs::current_path(folder);
    EXPECT_TRUE(FillFileComboBox(&box, "", extensions, FALSE));
    // Put back before anything else runs, because later steps and tests may use relative paths.
    fs::current_path(before);
    EXPECT_EQ(box.GetCount(), 4);

    // No file in the folder ends in .las, so one placeholder row with item data -1 is expected;
    // its text depends on the last argument.
    CStringArray none;
    none.Add("las");
    EXPECT_TRUE(FillFileComboBox(&box, folder.c_str(), none, FALSE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"No Files Found", -1}}));
    EXPECT_TRUE(FillFileComboBox(&box, folder.c_str(), none, TRUE));
    EXPECT_EQ(Items(box), (std::vector<sListItem>{{"No height model files available", -1}}));
    fs::remove_all(folder);
}

// The status is a set of bits: 0x40 and 0x80 mark an unknown geoid and level id, 0x400 and 0x800 a
// missing geoid and level file. Bit 4 is set in each IfUsed row here except the one with geoid 1
// and level 1000.
TEST_F(ModelLists, ChecksAndTheirMessages)
{
    EXPECT_EQ(CheckHeightModelFilesIfUsed(1, 1000, "", "", nullptr, 1), 0u);
    // Model 1900 with an empty file name sets only bit 4 and not 0x800. Compare the calls with
    // Low.zmtvom below, where a named file that is missing sets 0x800.
    EXPECT_EQ(CheckHeightModelFilesIfUsed(0, 1900, "", "", nullptr, 0), 4u);
    EXPECT_EQ(CheckHeightModelFilesIfUsed(35, 1010, "", "", nullptr, 1), 4u);
    EXPECT_EQ(CheckHeightModelFilesIfUsed(77, 1077, "", "", nullptr, 1), 4u | 0x40u | 0x80u);
    EXPECT_EQ(CheckHeightModelFilesIfUsed(36, 1000, "", "", nullptr, 2), 4u | 0x400u);

    // An id that is not in the catalogue is reported by its status bit only; nothing is logged at
    // any of the three message levels.
    for (int level = 0; level <= 2; ++level) {
        projection_test::CapturedWarnings log;
        CString file;
        EXPECT_EQ(CheckGeoidModelFiles(77, &file, nullptr, level), 0x40u);
        EXPECT_EQ(log.Text(), "") << level;
    }

    const std::string tail = "Survey Datum will be used for Chart Datum or Mean Water Level Model.\n\n"
                             "Please verify that Database Setup is using the correct vertical datums and that the "
                             "required geoid model files are found.\n\nFailure to do so may result in incorrect "
                             "survey positioning.";
    // Each missing file is named twice, the geoid file before the level file, and the closing text
    // follows once.
    const std::string expected =
        NotFound("Nowhere.zmtvom") + NotFound("Nowhere.zmtvom") + NotFound("Low.zmtvom") + NotFound("Low.zmtvom") + tail;
    {
        projection_test::CapturedWarnings log;
        // Message level 2 hands the text to the caller, replacing what the string held, and logs
        // nothing.
        CString message = "old";
        EXPECT_EQ(CheckHeightModelFiles(900, 1900, "Nowhere.zmtvom", "Low.zmtvom", nullptr, &message, 2), 0xC00u);
        EXPECT_EQ(std::string(message.GetString()), expected);
        EXPECT_EQ(log.Text(), "");
    }
    {
        // Message level 1 sends the same text to the log. The test looks for it inside the
        // captured text and does not compare the whole log.
        projection_test::CapturedWarnings log;
        CString message;
        EXPECT_EQ(CheckHeightModelFiles(900, 1900, "Nowhere.zmtvom", "Low.zmtvom", nullptr, &message, 1), 0xC00u);
        EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
    }
    {
        projection_test::CapturedWarnings log;
        // Message level 0 keeps silent but still empties the caller's string, so an old message
        // cannot be taken for a new one. The status bits are the same as with messages.
        CString message = "old";
        EXPECT_EQ(CheckHeightModelFiles(0, 1900, "", "Low.zmtvom", nullptr, &message, 0), 0x800u);
        EXPECT_EQ(std::string(message.GetString()), "");
        EXPECT_EQ(log.Text(), "");
    }
    CString message;
    // The fallback sentence depends on what failed. With only the level file missing the geoid
    // model remains in use; with both files missing, as above, it is the survey datum.
    EXPECT_EQ(CheckHeightModelFiles(0, 1900, "", "Low.zmtvom", nullptr, &message, 2), 0x800u);
    EXPECT_EQ(std::string(message.GetString()),
              NotFound("Low.zmtvom") + NotFound("Low.zmtvom") +
                  "Geoid Model will be used for Chart Datum or Mean Water Level Model.\n\n"
                  "Please verify that Database Setup is using the correct vertical datums and that the required "
                  "geoid model files are found.\n\nFailure to do so may result in incorrect survey positioning.");

    // A project model named with ".pro" is looked for as the project's model file.
    CString file = "Model.pro";
    EXPECT_EQ(CheckGeoidModelFiles(900, &file, nullptr, 0), 0x400u);
    EXPECT_EQ(std::string(file.GetString()), "Model.zmtvom");
}

TEST_F(ModelLists, NamesDeviationsAndCheckedCodes)
{
    // Model 900 is named after its file, without the folder; TRUE puts the label in front. Model
    // 35 is named by its short name from the catalogue.
    EXPECT_EQ(std::string(GetModelNameWithFile(900, "/data/Harbour.zmtvom", TRUE).GetString()),
              "Geoid Height - Harbour.zmtvom");
    EXPECT_EQ(std::string(GetModelNameWithFile(900, "/data/Harbour.zmtvom", FALSE).GetString()), "Harbour.zmtvom");
    EXPECT_EQ(std::string(GetModelNameWithFile(35, "", FALSE).GetString()), "Harbour");
    // The two deviations combine as the root of the sum of their squares. For the code of 35 and
    // 1010 that is sqrt(0.3 * 0.3 + 0.4 * 0.4) = 0.5. Ids -5 and 0 add nothing.
    EXPECT_DOUBLE_EQ(GetCombinedGeoidStdDev(1, 1900), std::sqrt(0.1 * 0.1 + 0.05 * 0.05));
    EXPECT_DOUBLE_EQ(GetCombinedGeoidStdDev(-5, 0), 0.0);
    EXPECT_DOUBLE_EQ(GetCombinedGeoidStdDevOfCode(MakeHeightModelCode(35, 1010)), 0.5);

    int geoid = 0, level = 0;
    // Without the usability check the code is simply split into its two ids. With TRUE the same
    // code is refused, because the grid file of model 36 is missing.
    EXPECT_TRUE(SplitHeightModelCode(MakeHeightModelCode(36, 1010), geoid, level, FALSE));
    EXPECT_EQ(geoid, 36);
    EXPECT_EQ(level, 1010);
    EXPECT_FALSE(SplitHeightModelCode(MakeHeightModelCode(36, 1010), geoid, level, TRUE));
    EXPECT_TRUE(SplitHeightModelCode(MakeHeightModelCode(35, 1010), geoid, level, TRUE));

    // A refused geoid model clears the whole code to 0, level included. A refused level model
    // costs only the level, which falls back to 1000. Starting from -1 shows that the code is
    // written on failure too.
    int code = -1;
    EXPECT_FALSE(MakeCheckedHeightModelCode(code, 36, 1010, TRUE));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(MakeCheckedHeightModelCode(code, 35, 1077, TRUE));
    EXPECT_EQ(code, MakeHeightModelCode(35, 1000));
    EXPECT_TRUE(MakeCheckedHeightModelCode(code, 35, 1010, TRUE));
    EXPECT_EQ(code, MakeHeightModelCode(35, 1010));

    // When the new geoid model is refused, the old one is not kept: only the level id 1010 remains
    // in the code. That is why the code is built afresh before the next call.
    EXPECT_FALSE(ReplaceGeoidModelInCode(code, 36, TRUE));
    EXPECT_EQ(code, GetLevelModelId(MakeHeightModelCode(35, 1010)));
    code = MakeHeightModelCode(35, 1010);
    EXPECT_TRUE(ReplaceLevelModelInCode(code, 1020, TRUE));
    EXPECT_EQ(code, MakeHeightModelCode(35, 1020));
    int id = 0;
    // The id is handed out even when the check fails, so callers must look at the return value.
    // The level is checked on its own, and the missing file of model 36 does not affect it.
    EXPECT_FALSE(GetCheckedGeoidModelId(MakeHeightModelCode(36, 1020), id, TRUE));
    EXPECT_EQ(id, 36);
    EXPECT_TRUE(GetCheckedLevelModelId(MakeHeightModelCode(36, 1020), id, TRUE));
    EXPECT_EQ(id, 1020);
}

// A setup is built from raw list entries whose chart datum names model 36. The missing grid file
// shows up in nModelStatus but does not make the build fail, which returns 1 at each message
// level.
TEST_F(ModelLists, SetupFromListsChecksTheChartDatumModels)
{
    // The defaults belong to the class and not to a record, so they are cleared before and after
    // to keep this test and others apart.
    CDatumTrafo::ClearDefaults();
    CHdrList list;
    sDatumRecord wgs{};
    wgs.nId = 1;
    std::strcpy(wgs.szDatumName, "WGS 84");
    std::strcpy(wgs.szEllipsoidName, "WGS 84");
    wgs.dSemiMajorAxis = 6378137.0;
    wgs.dAxisUnitFactor = 1.0;
    wgs.dInverseFlattening = 298.257223563;
    list.AddEntry(13, sizeof wgs, &wgs);
    std::vector<unsigned char> projection(80, 0);
    projection[0] = 1;
    list.AddEntry(16, 80, projection.data());
    // The entry is a plain byte buffer, so the doubles are copied to their offsets 48 and 56 with
    // memcpy and not written through a cast pointer.
    std::vector<unsigned char> tm(64, 0);
    const double k = 0.9996, fe = 500000.0;
    std::memcpy(tm.data() + 48, &fe, 8);
    std::memcpy(tm.data() + 56, &k, 8);
    list.AddEntry(17, 64, tm.data());
    // The entry holds 16 leading bytes and then two height model records back to back.
    std::vector<unsigned char> chart(16 + 2 * sizeof(sHeightModelRecord), 0);
    sHeightModelRecord model{};
    model.nGeoidId = 36;
    model.nLevelId = 1000;
    std::memcpy(chart.data() + 16, &model, sizeof model);
    // The second record names the unknown level 1077, which would set 0x80 if it were checked. The
    // status expected below is 0x400 alone, so it comes from the first record.
    model.nGeoidId = 0;
    model.nLevelId = 1077;
    std::memcpy(chart.data() + 16 + sizeof model, &model, sizeof model);
    list.AddEntry(228, static_cast<int32_t>(chart.size()), chart.data());

    // Level 0 skips the check and leaves the status 0. Levels 1 and 2 both set 0x400, but only
    // level 1 writes to the log.
    const struct {
        int level;
        uint32_t status;
        bool logged;
    } cases[] = {{0, 0u, false}, {1, 0x400u, true}, {2, 0x400u, false}};
    for (const auto& c : cases) {
        projection_test::CapturedWarnings log;
        sGeodeticSetup record{};
        ASSERT_EQ(CDatumTrafo::BuildGeodeticSetup(&record, &list, nullptr, c.level), 1) << c.level;
        EXPECT_EQ(record.nModelStatus, c.status) << c.level;
        EXPECT_EQ(log.Text().find("Geoid file missing_model.gtx") != std::string::npos, c.logged) << log.Text();
    }
    CDatumTrafo::ClearDefaults();
}
