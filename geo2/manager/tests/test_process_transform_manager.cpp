// The process-wide transform manager, made independent over the test
// registry and a catalogue in a temporary folder: CRS ids and entries,
// ready transforms, the geographic and UTM helpers, the handle's accessors
// and the tables under several threads at once.
#include "geo2/manager/process_transform_manager.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/registry/settings.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace ptm_test {

namespace g = Hvl::geo2;
using Catalogue = g::CrsCatalogue;

using mgrtest::projinfo;

// A transverse Mercator grid with no AUTHORITY node, so the registry has no code to identify it
// by. The tests vary it by text replacement of its name and of the false easting 150000; the first
// occurrence of each must stay the one meant.
const std::string harbour_grid =
    "PROJCS[\"Harbour Grid\",GEOGCS[\"Site\",DATUM[\"Site datum\",SPHEROID[\"Bessel 1841\",6377397.155,299.1528128]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",4.25],PARAMETER[\"scale_factor\",1],"
    "PARAMETER[\"false_easting\",150000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";

// Replaces only the first occurrence. The text is taken by value, so the shared constant stays as
// it is. If the searched part is missing, find gives npos and replace throws std::out_of_range, so
// a changed sample text cannot pass unnoticed as an unrenamed one.
std::string renamed(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Each test gets a manager and a catalogue of its own, which is why the tests may check absolute
// counts of entries and transforms. The registry behind them is shared.
class ProcessTransformManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mgrtest::dataset_registry().is_loaded())
            HVL_SKIP_WITHOUT_REFERENCE("EPSG dataset cannot be opened: " << HVL_EPSG_DATASET);
        catalogue = cattest::make_catalogue(folder);
        // The manager gets the catalogue as a raw pointer and does not own it, so the catalogue
        // has to be made first.
        manager = std::make_unique<g::TransformManager>(mgrtest::guarded_registry(), nullptr, catalogue.get());
    }

    // The order of these members matters. They are destroyed from the last to the first: the
    // manager before the catalogue it points to, and the catalogue before the folder it was made
    // in.
    cattest::temporary_folder folder;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<g::TransformManager> manager;
};

TEST_F(ProcessTransformManager, OneEntryPerDefinition)
{
    const g::CrsEntry* wgs84 = manager->RegisterCrs(projinfo(4326));
    ASSERT_NE(wgs84, nullptr);
    EXPECT_EQ(wgs84->id, 4326u);
    // The same definition arrives as the same text, written out again by the WKT object, and with
    // a METADATA node behind the CRS node. The pointers are compared, not the ids, because callers
    // keep the entry itself.
    EXPECT_EQ(manager->RegisterCrs(projinfo(4326)), wgs84);
    EXPECT_EQ(manager->RegisterCrs(g::wkt::wkt_object(projinfo(4326)).to_wkt(true)), wgs84);
    EXPECT_EQ(manager->RegisterCrs(projinfo(4326) + ",METADATA[\"registered twice\"]"), wgs84);

    // Not EPSG-identified: one entry for two names of one definition, the
    // catalogue's key as its id.
    const g::CrsEntry* local = manager->RegisterCrs(harbour_grid);
    ASSERT_NE(local, nullptr);
    EXPECT_GE(local->id, 32767u);
    EXPECT_EQ(catalogue->WktByKey(static_cast<uint32_t>(local->id)), g::wkt::wkt_object(harbour_grid).to_wkt(false));
    EXPECT_EQ(manager->RegisterCrs(renamed(harbour_grid, "Harbour Grid", "Quay Grid")), local);

    // The empty text is a CRS with an entry of its own under id 1. It is different from id 0,
    // which stands for no CRS.
    const g::CrsEntry* empty = manager->RegisterCrs("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->id, 1u);
    EXPECT_EQ(manager->CrsIdFromWkt(projinfo(32631)), 32631u);
    // The four are 4326, the harbour grid, the empty CRS and 32631. The repeated texts and the
    // renamed grid added nothing.
    EXPECT_EQ(manager->CrsCount(), 4u);
    EXPECT_EQ(manager->FindCrs(32631).Id(), 32631u);
    // FindCrs looks up what is registered; an id without an entry gives an empty handle.
    EXPECT_TRUE(manager->FindCrs(4).IsEmpty());
}

TEST_F(ProcessTransformManager, TransformsAreBuiltOnceAndFailuresRetried)
{
    const uint32_t source = manager->CrsIdFromWkt(projinfo(4230));
    const uint32_t target = manager->CrsIdFromWkt(projinfo(4326));
    g::CrsTransform* t = manager->GetTransform(source, target, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(manager->GetTransform(source, target, 0), t);
    EXPECT_EQ(manager->FindTransform(g::TransformManager::MakeTransformKey(source, target)), t);
    // The source id fills the upper 32 bits and the target id the lower: 4230 * 4294967296 + 4326
    // = 18167711666406. Exchanging the two gives another key, so the two directions are stored
    // apart.
    EXPECT_EQ(g::TransformManager::MakeTransformKey(source, target), (uint64_t{4230} << 32) + 4326);

    // Id 0 on either side gives no transform, and the refused request leaves nothing in the table:
    // the count below is still the one transform built above.
    EXPECT_EQ(manager->GetTransform(0, target, 0), nullptr);
    EXPECT_EQ(manager->GetTransform(source, 0, 0), nullptr);
    EXPECT_EQ(manager->FindTransform(g::TransformManager::MakeTransformKey(0, target)), nullptr);
    EXPECT_EQ(manager->TransformCount(), 1u);

    // An id neither registered nor in the catalogue gives nothing; once the
    // catalogue knows it, the same request builds.
    const uint32_t later = catalogue->NextSyntheticKey(harbour_grid) + 10;
    EXPECT_EQ(manager->GetTransform(later, target, 0), nullptr);
    const uint32_t key = catalogue->AddUserCrs(harbour_grid);
    // Rules out both 0 and the 1 of the empty CRS, either of which would make the next check
    // meaningless.
    ASSERT_GT(key, 1u);
    // The grid was only added to the catalogue, never registered by the test, so GetTransform has
    // to fetch the definition by its key itself.
    EXPECT_NE(manager->GetTransform(key, target, 0), nullptr);

    EXPECT_EQ(manager->InverseTransform(nullptr), nullptr);
    g::CrsTransform* back = manager->InverseTransform(t);
    ASSERT_NE(back, nullptr);
    // The inverse is not a private object of t: it is stored under the exchanged key, where a
    // lookup for the opposite direction finds it.
    EXPECT_EQ(manager->FindTransform(g::TransformManager::MakeTransformKey(target, source)), back);

    // Clear empties both tables, so the test uses neither t nor back after it. The current CRS
    // then stands at 1, the empty CRS, not at 0.
    manager->Clear();
    EXPECT_EQ(manager->CrsCount(), 0u);
    EXPECT_EQ(manager->TransformCount(), 0u);
    EXPECT_EQ(manager->CurrentCrsId(), 1u);
}

TEST_F(ProcessTransformManager, CurrentCrs)
{
    const g::CrsHandle wgs84(manager->RegisterCrs(projinfo(4326)));
    // Before a current CRS is set there is nothing to convert to or from, and both directions give
    // null rather than a transform to the empty CRS.
    EXPECT_EQ(manager->TransformToCurrent(&wgs84), nullptr);
    EXPECT_EQ(manager->TransformFromCurrent(&wgs84), nullptr);
    EXPECT_TRUE(manager->CurrentCrs().IsEmpty());
    const g::CrsHandle utm(manager->RegisterCrs(projinfo(32631)));
    manager->SetCurrentCrs(utm);
    EXPECT_EQ(manager->CurrentCrs().Entry(), utm.Entry());
    g::CrsTransform* to = manager->TransformToCurrent(&wgs84);
    ASSERT_NE(to, nullptr);
    // The transform to the current CRS comes from the same table as that of GetTransform, so
    // asking both ways gives one object.
    EXPECT_EQ(to, manager->GetTransform(wgs84, utm));
    EXPECT_EQ(manager->TransformToCurrent(nullptr), nullptr);
    // The cast selects the overload taking a pointer. A null pointer leaves the current CRS as it
    // was, here 32631, and does not reset it.
    manager->SetCurrentCrs(static_cast<const g::CrsHandle*>(nullptr));
    EXPECT_EQ(manager->CurrentCrsId(), 32631u);
}

TEST_F(ProcessTransformManager, UtmZonesAndGeographicBases)
{
    struct zone_row {
        double longitude;
        double latitude;
        std::string zone;
    };
    // The equator counts as south, so latitude 0.0 gives 32S. Longitude 369.5 wraps to 9.5 and
    // gives zone 32 again. Of the longitudes on a zone boundary, -6 counts to zone 29 on its west
    // and 0 to zone 31 on its east.
    const std::vector<zone_row> zones = {
        {9.5, 55.0, "32N"}, {9.5, 0.0, "32S"},  {-6.0, 10.0, "29N"},  {-0.5, 10.0, "30N"},
        {0.0, -1.0, "31S"}, {179.9, 1.0, "60N"}, {-179.9, 1.0, "1N"}, {369.5, 55.0, "32N"},
    };
    for (const zone_row& z : zones)
        EXPECT_EQ(g::TransformManager::UtmZoneText(z.longitude, z.latitude), z.zone) << z.longitude;

    const g::CrsHandle wgs84(manager->RegisterCrs(projinfo(4326)));
    g::CrsTransform* north = manager->TransformToUtm(wgs84, 9.5, 55.0);
    ASSERT_NE(north, nullptr);
    // The EPSG codes of the WGS 84 UTM zones are 32600 plus the zone in the north and 32700 plus
    // the zone in the south: zone 32 gives 32632 here and 32732 for the equator below.
    EXPECT_EQ(north->target->id, 32632u);
    g::CrsTransform* south = manager->TransformToUtm(wgs84, 9.5, 0.0);
    ASSERT_NE(south, nullptr);
    EXPECT_EQ(south->target->id, 32732u);
    const g::CrsHandle projected(manager->RegisterCrs(projinfo(23031)));
    // The UTM helper wants a geographic source: a projected CRS gives null, as does an empty
    // handle.
    EXPECT_EQ(manager->TransformToUtm(projected, 9.5, 55.0), nullptr);
    EXPECT_EQ(manager->TransformToUtm(g::CrsHandle(), 9.5, 55.0), nullptr);

    // The geographic partner is the CRS's own base, not WGS 84: 23031 is ED50 / UTM zone 31N, so
    // its base is ED50, code 4230. Both directions are reused on the second request.
    g::CrsTransform* to_base = manager->TransformToGeographic(&projected);
    ASSERT_NE(to_base, nullptr);
    EXPECT_EQ(to_base->target->EffectiveEpsgCode(), 4230);
    EXPECT_EQ(manager->TransformToGeographic(&projected), to_base);
    g::CrsTransform* from_base = manager->TransformFromGeographic(&projected);
    ASSERT_NE(from_base, nullptr);
    EXPECT_EQ(from_base->source->EffectiveEpsgCode(), 4230);
    EXPECT_EQ(manager->TransformFromGeographic(&projected), from_base);
    EXPECT_EQ(manager->TransformToGeographic(nullptr), nullptr);
}

// An attached datum transformation moves the points of every transform that
// uses the CRS, to PROJ's values (data/attached_helmert.txt). It is a TRANSFORM
// node: a TOWGS84 beside the CRS node is no part of the definition, and the
// transformation the path over the managers then completes the CRS with
// depends on what earlier users left in the shared registry.
TEST_F(ProcessTransformManager, ADatumTransformationMovesThePointsOfItsTransforms)
{
    const uint32_t ed50 = manager->CrsIdFromWkt(projinfo(4230));
    const uint32_t wgs84 = manager->CrsIdFromWkt(projinfo(4326));
    g::CrsTransform* t = manager->GetTransform(ed50, wgs84, 0);
    ASSERT_NE(t, nullptr);
    // The lambda keeps the pointer t across both calls of SetCrsTransformation below, so these
    // must change the transform in place and not replace it. The coordinates are parameters by
    // value, overwritten by Transform2D and returned.
    auto moved = [t](double x, double y) {
        t->Transform2D(x, y);
        // An ASSERT_ macro returns without a value and would not compile in a lambda that returns
        // a pair, hence EXPECT_.
        EXPECT_EQ(t->Status(), 0) << t->point_message;
        return std::pair{x, y};
    };
    struct reference {
        double lon, lat, lon_out, lat_out;
    };
    std::vector<reference> references;
    std::ifstream in(mgrtest::data_path("attached_helmert.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        reference r{};
        // The arrow is part of the format, so sscanf reaches 4 only for a line with both pairs of
        // numbers. A malformed line stops the test instead of leaving zeros as a reference.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf -> %lf %lf", &r.lon, &r.lat, &r.lon_out, &r.lat_out), 4) << line;
        references.push_back(r);
    }
    // A data file that cannot be opened gives no references, and the loops below would then pass
    // without comparing anything.
    ASSERT_EQ(references.size(), 2u);
    // The results before anything is attached. They are compared again after the removal, so the
    // test need not know which transformation the registry supplies by default.
    std::vector<std::pair<double, double>> first;
    for (const reference& r : references)
        first.push_back(moved(r.lon, r.lat));

    // The rotations and the scale are 0, so the node is a pure shift of -500 along each geocentric
    // axis, from ED50 to WGS 84.
    const std::string helmert =
        "TRANSFORM[\"ED50 moved\"," + projinfo(4230) + "," + projinfo(4326) +
        ",PARAM_MT[\"position_vector\",PARAMETER[\"dx\",-500],PARAMETER[\"dy\",-500],PARAMETER[\"dz\",-500],"
        "PARAMETER[\"ex\",0],PARAMETER[\"ey\",0],PARAMETER[\"ez\",0],PARAMETER[\"ppm\",0],"
        "AUTHORITY[\"EPSG\",\"9606\"]]]";
    EXPECT_TRUE(manager->SetCrsTransformation(ed50, helmert));
    // 1e-8 degree is about a millimetre.
    for (const reference& r : references) {
        const auto shifted = moved(r.lon, r.lat);
        EXPECT_NEAR(shifted.first, r.lon_out, 1e-8) << r.lon << " " << r.lat;
        EXPECT_NEAR(shifted.second, r.lat_out, 1e-8) << r.lon << " " << r.lat;
    }
    // An empty text removes the attached transformation, and t has to give its former results
    // again.
    EXPECT_TRUE(manager->SetCrsTransformation(ed50, ""));
    for (size_t i = 0; i < references.size(); ++i) {
        const auto back = moved(references[i].lon, references[i].lat);
        EXPECT_NEAR(back.first, first[i].first, 1e-12);
        EXPECT_NEAR(back.second, first[i].second, 1e-12);
    }
    // An id without a CRS is reported as false, even when there is only something to remove.
    EXPECT_FALSE(manager->SetCrsTransformation(123456789u, ""));
}

TEST_F(ProcessTransformManager, NamesAndCatalogueIds)
{
    const uint32_t utm = manager->CrsIdFromWkt(projinfo(32631));
    EXPECT_EQ(manager->CrsIdFromName("WGS 84 / UTM zone 31N"), utm);
    // Not registered yet: the catalogue's entry of that name is.
    EXPECT_EQ(manager->CrsIdFromName("WGS 84 / UTM zone 33N"), 32633u);
    // An unknown name gives id 0, and therefore no transform between names further down.
    EXPECT_EQ(manager->CrsIdFromName("no CRS of that name"), 0u);
    EXPECT_NE(manager->TransformByNames("WGS 84 / UTM zone 31N", "WGS 84 / UTM zone 33N"), nullptr);
    EXPECT_EQ(manager->TransformByNames("WGS 84 / UTM zone 31N", "no CRS of that name"), nullptr);
    EXPECT_EQ(manager->CatalogueWkt(32633), cattest::one_line(32633));
    // The catalogue answers an id it does not hold with an empty text.
    EXPECT_EQ(manager->CatalogueWkt(12), "");
}

TEST_F(ProcessTransformManager, HandleAccessors)
{
    // A handle without an entry still answers every accessor used here. The unit factor is 1.0, so
    // that multiplying by it changes nothing, and the convergence is 0.
    const g::CrsHandle none;
    EXPECT_EQ(none.Id(), 0u);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.EpsgCode(), 0u);
    EXPECT_DOUBLE_EQ(none.HorizontalUnitFactor(), 1.0);
    EXPECT_DOUBLE_EQ(none.GridConvergence(9, 55), 0.0);
    // No CRS is not the same as another no CRS, so an empty handle differs even from itself.
    EXPECT_FALSE(none.SameCrs(none, true));

    const g::CrsHandle utm(manager->RegisterCrs(projinfo(32631)));
    const g::CrsHandle wgs84(manager->RegisterCrs(projinfo(4326)));
    const g::CrsHandle empty(manager->RegisterCrs(""));
    EXPECT_TRUE(utm.IsValid());
    // This handle has an entry, that of the empty text, but is still not valid: IsValid asks for
    // more than an entry.
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(utm.IsProjected());
    EXPECT_TRUE(wgs84.IsGeographic());
    EXPECT_TRUE(wgs84.IsWgs84Equivalent());
    EXPECT_EQ(utm.EpsgCode(), 32631u);
    ASSERT_NE(utm.Identification(), nullptr);

    int zone = 0;
    int hemisphere = 0;
    EXPECT_TRUE(utm.UtmZone(zone, hemisphere));
    EXPECT_EQ(zone, 31);
    EXPECT_EQ(hemisphere, 1);
    struct name_row {
        std::string name;
        bool found;
        int zone;
        int hemisphere;
    };
    // The definitions below differ in little but their names, so the name decides. It needs the
    // word zone and a number after it: "UTM 32N" lacks the word, and "Grid zone " the number. The
    // hemisphere is 1 for north, 0 for south and -1 when neither letter follows, as in 7x.
    const std::vector<name_row> names = {
        {"ETRS89 / UTM 32N", false, 0, 0},      {"WGS 84 / UTM zone 32S", true, 32, 0},
        {"Zone", false, 0, 0},                  {"Local zone 7x", true, 7, -1},
        {"Grid zone ", false, 0, 0},
    };
    // Counts up from 160000 to 160004 for the five names, clear of the 150000 and 150001 used for
    // the other grids of this test.
    int easting = 160000;
    for (const name_row& r : names) {
        // A definition of its own for each name: one definition is one entry.
        const std::string text =
            renamed(renamed(harbour_grid, "Harbour Grid", r.name), "150000", std::to_string(easting++));
        const g::CrsHandle h(manager->RegisterCrs(text));
        // Cleared for each row, so that values left by the row before cannot satisfy the checks.
        zone = hemisphere = 0;
        EXPECT_EQ(h.UtmZone(zone, hemisphere), r.found) << r.name;
        if (r.found) {
            EXPECT_EQ(zone, r.zone) << r.name;
            EXPECT_EQ(hemisphere, r.hemisphere) << r.name;
        }
    }

    // By codes: the same CRS under another name; by trees: two definitions
    // the registry does not identify.
    const g::CrsHandle utm_renamed(manager->RegisterCrs(renamed(projinfo(32631), "WGS 84 / UTM zone 31N", "UTM31")));
    EXPECT_TRUE(utm.SameHorizontalCrs(utm_renamed));
    EXPECT_FALSE(utm.SameHorizontalCrs(wgs84));
    const g::CrsHandle local(manager->RegisterCrs(harbour_grid));
    std::string shifted = harbour_grid;
    // One metre of false easting makes another definition, and so another entry.
    shifted.replace(shifted.find("150000"), 6, "150001");
    const g::CrsHandle local_shifted(manager->RegisterCrs(shifted));
    EXPECT_NE(local.Entry(), local_shifted.Entry());
    EXPECT_TRUE(local.SameHorizontalCrs(local));
    EXPECT_FALSE(local.SameHorizontalCrs(local_shifted));

    // Unlike the METADATA node of the first test, a VDATUM behind the CRS node does count towards
    // the identity of the entry, through its unit.
    const std::string feet = ",VDATUM[\"MSL\",UNIT[\"foot\",0.3048,AUTHORITY[\"EPSG\",\"9002\"]]]";
    const g::CrsHandle utm_feet(manager->RegisterCrs(projinfo(32631) + feet));
    EXPECT_TRUE(utm_feet.HasVerticalUnitScale());
    // The code of the vertical unit goes into the upper 16 bits and the CRS code into the lower:
    // 9002 * 65536 + 32631 = 589987703.
    EXPECT_EQ(utm_feet.Id(), 32631u + 9002u * 65536u);
    // The second argument says whether the vertical part is compared as well; without it the metre
    // and foot variants are the same CRS.
    EXPECT_TRUE(utm.SameCrs(utm_feet, false));
    EXPECT_FALSE(utm.SameCrs(utm_feet, true));
    EXPECT_TRUE(utm_feet.SameCrs(utm_feet, true));

    const double convergence = utm.GridConvergence(4.0, 52.0);
    // The handle takes degrees and the coordinate manager radians; 57.29577951308232 is 180 / pi.
    EXPECT_DOUBLE_EQ(convergence,
                     utm.Entry()->manager->grid_convergence(g::vertex3(4.0 / 57.29577951308232, 52.0 / 57.29577951308232, 0)));
    // Longitude 4 lies one degree east of zone 31's central meridian. On the meridian itself the
    // convergence would be 0 and would not tell a result from the empty handle's default.
    EXPECT_NE(convergence, 0.0);
    double k1 = 0;
    double k2 = 0;
    EXPECT_TRUE(utm.PointScaleFactors(3.0, 52.0, k1, k2));
    // Longitude 3 is the central meridian of zone 31, where the scale is the 0.9996 of the UTM
    // projection.
    EXPECT_NEAR(k1, 0.9996, 1e-4);
}

TEST_F(ProcessTransformManager, ThreadsShareEntriesAndTransforms)
{
    const std::vector<std::string> texts = {projinfo(4326), projinfo(32631), projinfo(4230), projinfo(23031),
                                            harbour_grid};
    constexpr int thread_count = 8;
    // Both outer vectors have their full size before a thread starts, and each thread writes only
    // to the slot of its own number, so they need no lock.
    std::vector<std::vector<const g::CrsEntry*>> entries(thread_count);
    std::vector<std::vector<g::CrsTransform*>> transforms(thread_count);
    // Holds the threads back until all have been created, so that their first registrations
    // overlap instead of running one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            // Each thread starts at another text, so that different definitions are registered at
            // the same moment. With five texts, thread 6 starts at text 1.
            for (size_t i = 0; i < texts.size(); ++i)
                entries[t].push_back(manager->RegisterCrs(texts[(i + t) % texts.size()]));
            // Five texts give 20 ordered pairs. Every thread takes them in the same order, so the
            // lists can be compared as a whole afterwards.
            for (size_t i = 0; i < texts.size(); ++i)
                for (size_t j = 0; j < texts.size(); ++j)
                    if (i != j)
                        transforms[t].push_back(manager->GetTransform(manager->CrsIdFromWkt(texts[i]),
                                                                      manager->CrsIdFromWkt(texts[j]), 0));
            manager->FindCrs(4326);
            // Points move while one thread attaches and removes a datum
            // transformation that rebuilds the transforms they use.
            for (g::CrsTransform* transform : transforms[t]) {
                if (!transform)
                    continue;
                // The same numbers go through geographic and projected sources alike. The results
                // are not looked at; what matters is that the transforms are in use during the
                // change.
                double x = 5.0;
                double y = 52.0;
                transform->Transform2D(x, y);
            }
            if (t == 0) {
                const uint32_t ed50 = manager->CrsIdFromWkt(projinfo(4230));
                manager->SetCrsTransformation(ed50, "TOWGS84[-87,-98,-121,0,0,0,0]");
                manager->SetCrsTransformation(ed50, "");
            }
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < thread_count; ++t) {
        // Undoes the rotated start: entry i of thread t belongs to text (i + t) % 5, and thread 0
        // registered the texts in their own order. For t = 3 and i = 4 that is text 2.
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(entries[t][i], entries[0][(i + t) % texts.size()]) << t;
        EXPECT_EQ(transforms[t], transforms[0]) << t;
    }
    EXPECT_EQ(manager->CrsCount(), texts.size());
    size_t built = 0;
    // Pairs without a transform are null in the list and have no entry in the table, so only the
    // others are counted.
    for (g::CrsTransform* transform : transforms[0])
        built += transform != nullptr;
    EXPECT_EQ(manager->TransformCount(), built);
    // The four EPSG definitions alone make 4 * 3 = 12 ordered pairs; the other 8 involve the
    // harbour grid.
    EXPECT_GE(built, 12u);
}

TEST(ProcessTransformManagerInstance, HandlesThroughTheProcessWideManager)
{
    MGRTEST_REQUIRE_DATASET();
    // The process-wide catalogue's files go into a folder of the test.
    cattest::temporary_folder folder;
    // The base folder is a setting of the whole process, so it is kept here and put back at the
    // end. The checks in between are EXPECT_ only, so that a failed one does not return before the
    // folder is restored.
    const std::string before = g::settings::base_folder(g::settings::app_data_folder);
    // Set before the test asks for the instance, so that the folder is already in place when the
    // catalogue is first needed here.
    g::settings::set_base_folder(g::settings::app_data_folder, folder.path());
    g::TransformManager& manager = g::TransformManager::Instance();
    EXPECT_EQ(&manager, &g::TransformManager::Instance());
    // A catalogue id the catalogue does not hold is no CRS, not the empty
    // one, which the empty text and id 1 still give.
    EXPECT_TRUE(g::CrsHandleFromCatalogueId(12).IsEmpty());
    EXPECT_TRUE(g::CrsHandleFromCatalogueId(g::CatalogueReference{12}).IsEmpty());
    EXPECT_EQ(g::CrsHandleFromCatalogueId(1).Id(), 1u);
    EXPECT_EQ(g::CrsHandleFromWkt("").Id(), 1u);
    g::settings::set_base_folder(g::settings::app_data_folder, before);
}

} // namespace ptm_test
