// The older geodesy on the geo2 store of predefined models: the shift list's
// and the geoid catalogue's source 1 against the build's data tree.
#include "geoid/tests/geoid_test_env.h"
#define GEO_TREE_NO_ENVIRONMENT // the geoid tests' own environment holds
#include "geo2/registry/tests/geo_data_tree.h"

#include "geo2/registry/predefined_store.h"
#include "geo2/registry/startup.h"
#include "geoid/GeoidInfo.h"
#include "geoid/GeoidList.h"
#include "geoid/tests/geoid_list_walk.h"
#include "geoid/GeoidModel.h"
#include "geoid/SpheroidList.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumTrafo.h"
#include "projection/GridShifts.h"
#include "projection/NTv2Grid.h"
#include "projection/ShiftList.h"
#include "tools/setup-record/SetupRecordBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Gives each test a fresh data tree with both catalogues on source 1. Reset runs before the test
// as well as after it, so that a test does not depend on what an earlier one left started or
// switched.
class PredefinedStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        geo_tree::InstallDataTree();
    }
    void TearDown() override
    {
        Reset();
        SetGeoidCatalogueSource(m_previousSource);
    }
    void Reset()
    {
        // Both stops come before the tree is removed, so that no started store is left behind on
        // folders that are gone. The shift list goes back to source 1 because other suites switch
        // it to 0.
        StopGeo2ForLegacy();
        Hvl::geo2::stop();
        geo_tree::RemoveDataTree();
        SetShiftListSource(1);
    }
    // The initializer does the switching: the geoid source is already 1 when SetUp runs, and the
    // value it had before is kept for TearDown.
    int m_previousSource = SetGeoidCatalogueSource(1);
};

// The number rows of a reference file, comment lines passed over.
std::vector<std::vector<double>> ReferenceRows(const std::string& path)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(path);
    std::string line;
    // Reading a row ends at the first thing that is not a number, so a remark after the numbers
    // does no harm. A file that cannot be opened gives no rows at all, which the callers rule out
    // before their loops.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::vector<double> row;
        for (double v = 0; s >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// The model's heights at the points of PROJ's vgridshift on egm96_15.gtx
// (geoid/tests/data/egm96_vgridshift.txt).
void ExpectVgridshiftHeights(int id)
{
    CGeoidModel model(id, -1, -1, nullptr, 0.0, 0.0, TRUE);
    // A failed ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_TRUE(model.IsDataOpen()) << id;
    const auto rows = ReferenceRows(std::string(HVL_TEST_DATA_DIR) + "/egm96_vgridshift.txt");
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& r : rows) { // lon lat N
        constexpr double tol_m = 1e-4; // 0.1 mm against vgridshift, as the catalogue-file test
        // The rows have longitude first, while GetHeight takes latitude first, hence r[1] before
        // r[0].
        EXPECT_NEAR(model.GetHeight(r[1], r[0], 0.0), r[2], tol_m) << id << ": " << r[1] << " " << r[0];
    }
}

} // namespace

TEST_F(PredefinedStore, ShiftListFindsTheBeta2007Model)
{
    GEO_TREE_REQUIRE_GRID("Shift", "BETA2007.gsb");
    CShiftList list;
    EXPECT_TRUE(list.Load()) << "models in the store";
    EXPECT_TRUE(list.SourceExists());
    CShiftInfo* info = list.FindById(3001);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nId, 3001);
    EXPECT_EQ(info->m_nMethod, 12) << "NTv2";
    EXPECT_EQ(info->m_nType, 2);
    EXPECT_EQ(info->m_nParameterCount, GetShiftParameterCount(12));
    EXPECT_EQ(info->m_nEllipsoid1, 2) << "Bessel 1841 in SPHEROID.DAT";
    EXPECT_EQ(info->m_nEllipsoid2, 24) << "GRS 1980";
    EXPECT_EQ(info->m_nProjectionType, 0);
    EXPECT_EQ(info->m_strGridFile.str(), (geo_tree::PublicFolder() / "Shift/BETA2007.gsb").string());
    EXPECT_EQ(info->m_strName.str(), "DHDN to ETRS89 (8)") << "as EPSG 15948";
    EXPECT_DOUBLE_EQ(info->m_dAccuracy, 1.0);
    EXPECT_EQ(list.FindById(3001), info) << "a second look-up gives the same entry";
    // Two look-ups of 3001 have left one entry, not two. The count must be taken here, ahead of
    // the look-ups of other ids.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(Geo2StartedForLegacy());

    // 158 and 8901 are found with this tree too. The first carries the bare word RDNAPTRANS where
    // 3001 has the path of a grid file.
    CShiftInfo* rd = list.FindById(158);
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rd->m_nMethod, 15);
    EXPECT_EQ(rd->m_strGridFile.str(), "RDNAPTRANS");
    CShiftInfo* meridian = list.FindById(8901);
    ASSERT_NE(meridian, nullptr);
    EXPECT_EQ(meridian->m_nMethod, 8900);
    // An id that nothing describes gives null, not an empty entry, so callers have to check.
    EXPECT_EQ(list.FindById(3999), nullptr);
}

TEST_F(PredefinedStore, ShiftListSourceWithoutModels)
{
    // SetUp has just installed the tree. It goes again before the list's first look-up, so that
    // geo2 starts on folders without models.
    geo_tree::RemoveDataTree();
    CShiftList list;
    EXPECT_FALSE(list.Load());
    EXPECT_FALSE(list.SourceExists());
    EXPECT_EQ(list.FindById(3001), nullptr);
    EXPECT_TRUE(Geo2StartedForLegacy()) << "started, with empty stores";
}

TEST_F(PredefinedStore, ALookUpAfterALegacyStopStartsAgainAndFindsTheSameEntry)
{
    CShiftList first;
    ASSERT_NE(first.FindById(3001), nullptr);
    StopGeo2ForLegacy(); // as a set-up's destructor does while the list lives
    EXPECT_FALSE(Hvl::geo2::is_started());
    // The second list has to start geo2 anew by itself. The entries are compared by content, since
    // two lists need not share one object, and the first list must still answer after the stop.
    CShiftList second;
    const CShiftInfo* again = second.FindById(3001);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_strName, first.FindById(3001)->m_strName);
    EXPECT_EQ(again->m_strGridFile, first.FindById(3001)->m_strGridFile);
    EXPECT_TRUE(Hvl::geo2::is_started());
}

TEST_F(PredefinedStore, GeoidInfoOfTheEgm96Model)
{
    GEO_TREE_REQUIRE_GRID("Geoid", "egm96_15.gtx");
    CGeoidInfo info(501);
    // Constructing with an unknown id raises no error, so HasId is the way to tell whether the
    // model was found, as for 502 below.
    ASSERT_TRUE(info.HasId(501));
    EXPECT_EQ(info.m_nStatus, 1);
    EXPECT_EQ(info.m_nCalcOption, 10);
    EXPECT_EQ(info.m_nFileOption, 28);
    EXPECT_EQ(info.m_nFileUnit, 0);
    EXPECT_EQ(info.m_nFileType, 0x8000);
    EXPECT_EQ(info.m_nFileDatum, -2);
    EXPECT_EQ(info.m_strGeoidName.str(), "EGM96 (World)");
    EXPECT_EQ(info.m_strDatumName.str(), "EGM96 (World)");
    // The short name is built on the title of the grid file, egm96_15, where the other two names
    // use the model's own name.
    EXPECT_EQ(info.m_strShortName.str(), "egm96_15 (World)");
    EXPECT_EQ(info.m_strGeoidFile.str(), (geo_tree::PublicFolder() / "Geoid/egm96_15.gtx").string());
    EXPECT_DOUBLE_EQ(info.m_dStDev, 1.0);
    EXPECT_TRUE(info.Reload());
    EXPECT_FALSE(CGeoidInfo(502).HasId(502));

    ExpectVgridshiftHeights(501);
}

// The catalogue fixture in the store's geoid folder: with source 1 its grid
// models come from the store's second list, as AssignGridModel makes them of
// their descriptions; what a description cannot carry is left behind.
TEST_F(PredefinedStore, TheCatalogueFixturesGridModelsThroughTheStore)
{
    GEO_TREE_REQUIRE_GRID("Geoid", "egm96_15.gtx");
    const std::filesystem::path folder = geo_tree::PublicFolder() / "Geoid";
    // The tree already has a GEOIDMODELS.xml, and copy_file would throw on it without
    // overwrite_existing. The files must be in place before the first CGeoidInfo below makes the
    // stores read the folder.
    for (const char* name : {"GEOIDMODELS.xml", "grid_lldlld_21x11.bin", "small_le.gtx", "grid_eednnd_utm31.bin"})
        std::filesystem::copy_file(std::filesystem::path(HVL_TEST_DATA_DIR) / name, folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
    struct Case {
        int id;
        const char* name;
        int calcOption; // bilinear 10, spline 11
        int fileOption; // gtx 28, lldlld 10, lllldd 11, eednnd 20
        int fileUnit;   // the entry's, else its format's: degrees 0, metres 2
    };
    const Case cases[] = {{20, "EGM96 & 15' grid <PROJ>", 10, 28, 0},
                          {21, "EGM96 spline", 11, 28, 0},
                          {40, "Model grid file", 10, 10, 0},
                          {41, "No reader for its format", 10, 11, 0},
                          {1010, "Small level grid", 10, 28, 0},
                          {1020, "Level plane in UTM 31", 10, 20, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The source is read when the object is built, so it is set before each of the two. Each
        // turn ends on source 1, which the checks after the loop need.
        SetGeoidCatalogueSource(0);
        const CGeoidInfo file(c.id);
        SetGeoidCatalogueSource(1);
        const CGeoidInfo store(c.id);
        ASSERT_TRUE(file.HasId(c.id));
        ASSERT_TRUE(store.HasId(c.id));
        // File and deviation must come through the store unchanged, so they are compared with the
        // catalogue's entry. The other fields are held to the table or to fixed values, as the
        // store may set them differently.
        EXPECT_EQ(store.m_strGeoidFile.str(), file.m_strGeoidFile.str());
        EXPECT_EQ(store.m_dStDev, file.m_dStDev);
        EXPECT_EQ(store.m_nCalcOption, c.calcOption);
        EXPECT_EQ(store.m_nFileOption, c.fileOption);
        EXPECT_EQ(store.m_nFileUnit, c.fileUnit);
        EXPECT_EQ(store.m_nFileType, 0x8000);
        EXPECT_EQ(store.m_nFileDatum, -2) << "on WGS 84";
        EXPECT_EQ(store.m_nStatus, 1) << "enabled, whatever the file says";
        EXPECT_EQ(store.m_strGeoidName.str(), c.name);
        EXPECT_EQ(store.m_strDatumName.str(), c.name) << "the name again, not the entry's datum name";
        EXPECT_EQ(store.m_strShortName.str(), GetPathTitle(file.m_strGeoidFile, true).str());
        EXPECT_EQ(store.m_dFactor, 1.0) << "a factor is not carried";
    }
    // The manual, default and library entries have no model in the store.
    for (int id : {6, 7, 30})
        EXPECT_FALSE(CGeoidInfo(id).HasId(id)) << id;
    EXPECT_FALSE(CGeoidInfo(5).HasId(5)) << "disabled";
    // Id 20 is held to the same reference heights as the shipped model 501.
    ExpectVgridshiftHeights(20);

    // The lists put the store's level models between 1000 and 1900, its
    // geoid models between 1 and 900.
    CGeoidList levels(1, 0, -1, FALSE);
    EXPECT_EQ(geoid_test::WalkGeoidList(levels), (std::vector<int>{1000, 1010, 1020, 1900}));
    CGeoidList geoids(0, 0, -1, FALSE);
    // The order is part of the check: 0 and 1 lead, 900 closes, and the store's models stand
    // between them unsorted, 501 ahead of 20.
    EXPECT_EQ(geoid_test::WalkGeoidList(geoids), (std::vector<int>{0, 1, 501, 20, 21, 40, 41, 900}));
}

TEST_F(PredefinedStore, GeoidListsWalkTheBuiltInsAroundTheStoresModels)
{
    // The first argument picks geoid models (0) or level models (1), the second is the lowest id
    // to list, the third an id to keep, with -1 for no such limit, and the last asks for usable
    // models only.
    CGeoidList geoids(0, 0, -1, FALSE);
    EXPECT_EQ(geoid_test::WalkGeoidList(geoids), (std::vector<int>{0, 1, 501, 900}));
    CGeoidList levels(1, 0, -1, FALSE);
    EXPECT_EQ(geoid_test::WalkGeoidList(levels), (std::vector<int>{1000, 1900})) << "no level model is shipped";
    // Starting at 2 drops the built-ins 0 and 1, but not 900.
    CGeoidList from(0, 2, -1, FALSE);
    EXPECT_EQ(geoid_test::WalkGeoidList(from), (std::vector<int>{501, 900}));
    // With an id to keep, the other models of the store drop out. 35 is not in the store, so
    // nothing joins the fixed entries; 501 below is and stays.
    CGeoidList kept(0, 0, 35, FALSE);
    EXPECT_EQ(geoid_test::WalkGeoidList(kept), (std::vector<int>{0, 1, 900})) << "only fixed entries and the kept id";
    CGeoidList keptStore(0, 0, 501, FALSE);
    EXPECT_EQ(geoid_test::WalkGeoidList(keptStore), (std::vector<int>{0, 1, 501, 900}));
    EXPECT_TRUE(CGeoidList::HasCatalogue());

    // Only usable: a model whose file is missing goes.
    std::filesystem::remove(geo_tree::PublicFolder() / "Geoid/egm96_15.gtx");
    // The description of 501 is still in the folder; it is the missing grid file that takes the
    // model off this list.
    CGeoidList usable(0, 0, -1, TRUE);
    EXPECT_EQ(geoid_test::WalkGeoidList(usable), (std::vector<int>{0, 1, 900}));

    geo_tree::RemoveDataTree();
    CGeoidList empty(0, 0, -1, FALSE);
    EXPECT_EQ(geoid_test::WalkGeoidList(empty), (std::vector<int>{0, 1, 900})) << "the restart reads the folders again";
    EXPECT_FALSE(CGeoidList::HasCatalogue());
}

// The older classes expect no exceptions from the store.
TEST_F(PredefinedStore, AStoreThatThrowsIsLoggedAndFindsNoModel)
{
    // The stores are started first, because the cache whose loader is exchanged belongs to them.
    StartGeo2ForLegacy();
    auto* legacy = Hvl::geo2::predefined::legacy_geoid_cache_instance();
    // An entry already cached would be returned without the loader being called, so the cache is
    // emptied before the throwing loader goes in.
    legacy->clear();
    auto original = legacy->set_loader(
        []() -> Hvl::geo2::predefined::geoid_model_list { throw std::runtime_error("catalogue unreadable"); });
    CGeoidInfo missing;
    EXPECT_NO_THROW(missing = CGeoidInfo(777));
    EXPECT_FALSE(missing.HasId(777));
    // Emptied once more, so that the list has to call the throwing loader itself and does not live
    // on what the first look-up left.
    legacy->clear();
    std::vector<int> ids;
    EXPECT_NO_THROW({
        CGeoidList list(0, 0, -1, FALSE);
        ids = geoid_test::WalkGeoidList(list);
    });
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 900})) << "the store's models are left out";
    // The checks above are EXPECTs, not ASSERTs, so a failure still reaches this point and later
    // tests get the real loader back. Clearing after that drops whatever the throwing loader left.
    legacy->set_loader(std::move(original));
    legacy->clear();
}

// A set-up whose DHDN to ETRS89 shift is the store's BETA2007 model: PROJ's
// hgridshift (geo2/grids/tests/data/hgridshift_BETA2007.txt).
TEST_F(PredefinedStore, ASetupShiftsThroughTheBeta2007Model)
{
    GEO_TREE_REQUIRE_GRID("Shift", "BETA2007.gsb");
    CSetupRecordBuilder builder;
    builder.Projection(3, 0.0, 9.0, 3500000.0, 0.0, 1.0);
    builder.AddDatum("DHDN", "Bessel 1841", 6377397.155, 299.1528128);
    // AddDatum returns the number by which the next statement refers to the datum, so the datum
    // has to be added before the shift is.
    const int etrs = builder.AddDatum("ETRS89", "GRS 1980", 6378137.0, 298.257222101);
    // Method 12 is NTv2 and 3001 the store's id. The seven zeros stand where a parameter shift
    // would have its values; here the shift comes from the grid.
    builder.Wgs84Slot(etrs).ShiftFromSurvey(etrs, 12, 0, 0, 0, 0, 0, 0, 0, false, 0, 3001);
    CDatumTrafo trafo(&builder.Record(), -1, -1);
    const auto rows =
        ReferenceRows(std::string(HVL_TEST_DATA_DIR) + "/../../../geo2/grids/tests/data/hgridshift_BETA2007.txt");
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows) { // lon lat h, forward lon lat
        const double lon = r[0], lat = r[1], lon2 = r[3], lat2 = r[4];
        // The array is latitude first, the rows longitude first. The rows' height is not used: a
        // grid of this kind shifts latitude and longitude only.
        double p[3] = {lat, lon, 0.0};
        BOOL ok = FALSE;
        trafo.Transform(p, 0, 0, 0, -2, FALSE, &ok);
        ASSERT_TRUE(ok) << lat << " " << lon;
        // 1e-8 degrees is about 1 mm, as the NTv2 set-up tests allow.
        EXPECT_NEAR(p[0], lat2, 1e-8);
        // A degree of longitude shrinks with the cosine of the latitude, so the tolerance in
        // degrees grows to stay the same on the ground: at 52 degrees it is 1e-8 / 0.616, about
        // 1.6e-8.
        EXPECT_NEAR(p[1], lon2, 1e-8 / std::cos(lat2 * 3.14159265358979323846 / 180.0));
    }
}

// Debian ships no RDNAPTRANS grid: a store description of id 259 names the
// small NTv2 fixture grid of the projection tests.
TEST_F(PredefinedStore, RdnaptransLoadsTheGridOfId259FromTheStore)
{
    const std::filesystem::path shift = geo_tree::PublicFolder() / "Shift";
    std::filesystem::copy_file(std::string(HVL_TEST_DATA_DIR) + "/../../../projection/tests/data/ntv2/Shift/RDSYNTH.gsb",
                               shift / "RDSYNTH.gsb");
    // The shipped BETA2007 description serves as the template. Two replacements, grid file and id,
    // turn it into a description of 259; the rest stays as it was.
    std::ifstream in(shift / "DHDN_ETRS89_BETA2007.wkt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"BETA2007.gsb", "RDSYNTH.gsb"},
                                   {"AUTHORITY[\"HVL\",\"3001\"]", "AUTHORITY[\"HVL\",\"259\"]"}}) {
        const size_t at = text.find(from);
        // A template that no longer contains the text would leave a second 3001 or the wrong grid,
        // so the test stops here.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    // The stream closes at the end of the statement, so the description is complete on disk before
    // the first look-up.
    std::ofstream(shift / "RD_SYNTH.wkt") << text;

    CRDNAPTRANS rd;
    // SetShiftId is given 59, while the grid it loads is described under 259, that is 200 higher.
    EXPECT_EQ(rd.SetShiftId(59), 1);
    ASSERT_NE(rd.GetGrid(), nullptr);
    EXPECT_TRUE(rd.GetGrid()->IsUsable()) << "the grid beside the description";
    CShiftList list;
    const CShiftInfo* entry = list.FindById(259);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_nMethod, 12);
    EXPECT_EQ(entry->m_strGridFile.str(), (shift / "RDSYNTH.gsb").string());
}

// The tree's GEOIDMODELS.xml holds only its markers; a user model goes in
// front of them (in this test's copy of the tree).
TEST_F(PredefinedStore, AUserModelIsWrittenIntoTheTreesCatalogue)
{
    CGeoidInfo info;
    info.m_nId = 150;
    info.m_nStatus = 1;
    info.m_strGeoidName = "User model";
    // The save goes into the tree's XML file even though the source is 1 at this point.
    EXPECT_TRUE(info.SaveToCatalogue());
    std::ifstream in(geo_tree::PublicFolder() / "Geoid/GEOIDMODELS.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t model = text.find("id=\"150\"");
    ASSERT_NE(model, std::string::npos) << text;
    EXPECT_LT(model, text.find("<!-- GEOID_LINES = 900"));
    // Source 0 reads the XML file itself, so the model is read back from what was just written.
    // TearDown restores the source.
    SetGeoidCatalogueSource(0);
    EXPECT_TRUE(CGeoidInfo(150).HasId(150));
    EXPECT_EQ(CGeoidInfo(150).m_strGeoidName.str(), "User model");
}
