// Start-up and shut-down of the library in scratch folders, and the glue of
// the older geodesy classes.
#include "geo2/registry/tests/geo_data_tree.h"

#include "foundation/string_utils.h"
#include "geo2/grids/drawing_loaders.h"
#include "geo2/grids/geoid_factory.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/objects/settings_source.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/settings.h"
#include "geo2/registry/startup.h"
#include "geo2/registry/tests/registry_test_support.h"
#include "infrastructure/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace pst = Hvl::geo2::predefined;
using Hvl::geo2::settings;

namespace {

// base_folder() returns normalised text, as the C:/Projects/P1/ check shows for a path given with
// backslashes, so expected folders go through the same helper before a comparison.
std::string normalized(const std::string& folder) { return Hvl::normalize_directory(folder, true); }

// The legacy stop goes first: it ends only a start that the glue itself made and drops the glue's
// flag while that library still runs. The plain stop() then ends a library that a test started
// directly.
void stop_everything()
{
    StopGeo2ForLegacy();
    Hvl::geo2::stop();
}

// The library, its settings, the data tree and the two user values outlive a single test, so the
// fixture puts them back both before and after each one. Doing it in SetUp as well keeps the
// leftovers of an aborted run out of the next test.
class startup_test : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    void reset()
    {
        // The library stops before its settings and files are removed, so it is not running on a
        // data tree that is being deleted.
        stop_everything();
        regtest::clear_settings();
        geo_tree::RemoveDataTree();
        geo_tree::DeleteUserValue("ProjectSettingsFile 9");
        geo_tree::DeleteUserValue("ProjectSupportFolder 9");
    }
    static std::string settings_file() { return (geo_tree::SettingsFolder() / "settings.xml").string(); }
    // The installed settings.xml with one text replaced.
    static void edit_settings(const std::string& from, const std::string& to)
    {
        // The file exists only once InstallDataTree() has run, and a change counts only for a
        // start that follows it. Only the first occurrence is replaced, so the search text must be
        // specific enough, which is why callers include the tag.
        std::string text = regtest::read_text(settings_file());
        const size_t at = text.find(from);
        // A fatal assertion leaves only this helper: the file stays unchanged and the calling test
        // goes on with the failure recorded.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        regtest::write_text(settings_file(), text);
    }
};

} // namespace

// InstallDataTree() is not called here, so the folders must come from the system and the user
// values, and the directory names from built-in defaults.
TEST_F(startup_test, without_settings_file_the_default_folders_and_directories)
{
    const std::string support = regtest::scratch_folder("support");
    // Both values are set before start(), which reads them. The project folder is the folder part
    // of the file path: C:\Projects\P1\project.ini becomes C:/Projects/P1/.
    geo_tree::SetUserValue("ProjectSettingsFile 9", "C:\\Projects\\P1\\project.ini");
    geo_tree::SetUserValue("ProjectSupportFolder 9", support);
    // Data files where the program starts are never found.
    const std::string cwd = regtest::scratch_folder("cwd");
    // These two files are decoys. If the working directory were searched, the database lookup
    // would give a path and version() could give a text, while the checks below expect both to be
    // empty.
    regtest::write_text(cwd + "settings.xml", "<geo_settings version=\"1\" date=\"2\"/>");
    regtest::write_text(cwd + "Setup/EPSGGeodeticDataset.db", "x");
    regtest::working_directory in(cwd);

    Hvl::geo2::start();
    EXPECT_TRUE(Hvl::geo2::is_started());
    EXPECT_EQ(settings::base_folder(settings::public_folder), normalized(geo_tree::PublicFolder().string()));
    EXPECT_EQ(settings::base_folder(settings::settings_folder), normalized(geo_tree::SettingsFolder().string()));
    EXPECT_EQ(settings::base_folder(settings::program_folder), normalized(GetModulePath(true).str()))
        << "the test program's own folder";
    EXPECT_EQ(settings::base_folder(settings::project_folder), "C:/Projects/P1/");
    EXPECT_EQ(settings::base_folder(settings::support_folder), normalized(support));
    EXPECT_EQ(settings::base_folder(settings::app_data_folder),
              normalized(geo_tree::ShellFolder(CSIDL_LOCAL_APPDATA).string() + "/HVL/"));
    EXPECT_EQ(settings::directory(settings::geoid_directory), "Geoid/");
    EXPECT_EQ(settings::directory(settings::shift_directory), "Shift/");
    EXPECT_EQ(settings::directory(settings::nadcon_directory), "NadCon/");
    EXPECT_EQ(settings::directory(settings::setup_directory), "Setup/");
    EXPECT_EQ(settings::find_file_path("EPSGGeodeticDataset.db", settings::setup_directory), "");
    EXPECT_EQ(settings::version(), "") << "the settings.xml of the working directory is not read";
    EXPECT_FALSE(pst::has_geoid_models());
    EXPECT_FALSE(pst::has_shift_models());
}

// One full cycle of start, stop and start again, with the settings file changed between the two
// starts.
TEST_F(startup_test, with_the_data_tree_the_stores_fill_and_a_stop_empties_them)
{
    geo_tree::InstallDataTree();
    // The value is moved away from 10 because 10 is also the fallback passed to get_int() below;
    // an unread file could otherwise not be told from a read one.
    edit_settings("<geoid_max_size_mb>10<", "<geoid_max_size_mb>7<");
    Hvl::geo2::start();
    const std::string setup = (geo_tree::PublicFolder() / "Setup/").string();
    EXPECT_EQ(settings::find_file_path("EPSGGeodeticDataset.db", settings::setup_directory),
              setup + "EPSGGeodeticDataset.db");
    EXPECT_TRUE(pst::has_geoid_models());
    EXPECT_TRUE(pst::has_shift_models());
    EXPECT_NE(pst::definition_store_instance()->find_by_code(3), nullptr);
    EXPECT_EQ(pst::definition_store_instance()->size(), 5u);
    EXPECT_TRUE(Hvl::geo2::loader_registry::instance().is_registered("zmt"));
    EXPECT_FALSE(Hvl::geo2::loader_registry::instance().is_registered("pro"))
        << "the older networks register the pro loader themselves";
    EXPECT_EQ(Hvl::geo2::current_settings()->get_int("geoid_max_size_mb", 10), 7)
        << "the grid loaders read settings.xml";

    Hvl::geo2::stop();
    // The store instance can still be asked after the stop, but its finds give nullptr.
    EXPECT_FALSE(Hvl::geo2::is_started());
    EXPECT_FALSE(pst::has_geoid_models());
    EXPECT_FALSE(pst::has_shift_models());
    EXPECT_EQ(pst::definition_store_instance()->find_by_code(3), nullptr);
    EXPECT_FALSE(Hvl::geo2::loader_registry::instance().is_registered("zmt")) << "the registry was released";

    // 9 differs both from the 7 of the first run and from the fallback 10, so neither a kept value
    // nor a missing file can pass the check.
    edit_settings("<geoid_max_size_mb>7<", "<geoid_max_size_mb>9<");
    Hvl::geo2::start();
    EXPECT_EQ(Hvl::geo2::current_settings()->get_int("geoid_max_size_mb", 10), 9) << "read again";
    EXPECT_TRUE(Hvl::geo2::loader_registry::instance().is_registered("zmt"));
    // The loader can be cloned again, so registration belongs to each start and is not done just
    // once in the process.
    EXPECT_NE(Hvl::geo2::loader_registry::clone_tin_loader("zmt"), nullptr);
    EXPECT_TRUE(pst::has_shift_models());
}

// The app_data entry of the settings file does not decide that folder: the file says /elsewhere/,
// yet the shell's local application data folder with /HVL/ behind it is expected.
TEST_F(startup_test, the_public_path_macro_and_the_shells_application_data_folder)
{
    geo_tree::InstallDataTree();
    edit_settings("<app_data>$APPDATA_PATH$</app_data>", "<app_data>/elsewhere/</app_data>");
    Hvl::geo2::start();
    EXPECT_EQ(settings::base_folder(settings::public_folder), normalized(geo_tree::PublicFolder().string()));
    EXPECT_EQ(settings::base_folder(settings::app_data_folder),
              normalized(geo_tree::ShellFolder(CSIDL_LOCAL_APPDATA).string() + "/HVL/"));
}

// The finds are compared with the first result itself, so each key has to lead to the same model
// object and not to an equal copy.
TEST_F(startup_test, queries_on_the_shipped_descriptions)
{
    geo_tree::InstallDataTree();
    Hvl::geo2::start();
    const auto egm96 = pst::find_geoid_models_by_id(pst::model_identifier(501));
    ASSERT_NE(egm96, nullptr);
    EXPECT_EQ(pst::find_geoid_models_by_id(pst::model_identifier(502)), nullptr);
    EXPECT_EQ(pst::find_geoid_models_by_code(10084), egm96);
    // File names match whatever their case, EGM96_15.GTX finding egm96_15.gtx, whereas the exact
    // name below must agree in case too.
    EXPECT_EQ(pst::find_geoid_models_by_file("EGM96_15.GTX"), egm96);
    EXPECT_EQ(pst::find_geoid_models_by_exact_name(egm96->name), egm96);
    EXPECT_EQ(pst::find_geoid_models_by_exact_name("egm96 (world)"), nullptr) << "case counts";
    EXPECT_EQ(pst::geoid_model_file_by_id(pst::model_identifier(501)), "egm96_15.gtx");
    // definition_file is the full path of the description that was read, while the lookup above
    // gives the bare name of the grid file.
    EXPECT_EQ(egm96->definition_file, (geo_tree::PublicFolder() / "Geoid/EGM96_World.wkt").string());
    EXPECT_TRUE(pst::geoid_wkt_model_exists(501));
    EXPECT_FALSE(pst::geoid_wkt_model_exists(502));

    const auto beta = pst::find_shift_models_by_id(pst::model_identifier(3001));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(pst::find_shift_models_by_code(15948), beta);
    EXPECT_EQ(pst::find_shift_models_by_file("beta2007.GSB"), beta);
    // A folder in front of the file name is not stripped, so the same file name behind another
    // path finds nothing.
    EXPECT_EQ(pst::find_shift_models_by_file("/elsewhere/BETA2007.gsb"), nullptr);
    EXPECT_EQ(pst::find_shift_models_by_name(beta->name), beta);
    EXPECT_NE(pst::find_shift_models_by_id(pst::model_identifier(3002)), nullptr);
    EXPECT_EQ(pst::shift_model_file_by_id(pst::model_identifier(3001)), "BETA2007.gsb");
    EXPECT_EQ(pst::all_shift_models().size(), 2u);
    EXPECT_EQ(pst::all_geoid_models().size(), 1u) << "the older catalogue gives none yet";
    EXPECT_TRUE(pst::legacy_geoid_cache_instance()->loaded());

    // Clearing does not make the next find load again; the stores stay empty, with the library
    // still started, until reload_model_stores() is called.
    pst::geoid_model_store_instance()->clear();
    pst::shift_model_store_instance()->clear();
    EXPECT_EQ(pst::find_geoid_models_by_id(pst::model_identifier(501)), nullptr) << "empty until the next load";
    EXPECT_TRUE(pst::shift_models_empty());
    Hvl::geo2::reload_model_stores();
    EXPECT_NE(pst::find_geoid_models_by_id(pst::model_identifier(501)), nullptr);
    EXPECT_FALSE(pst::shift_models_empty());
}

// The glue remembers whether its own call made the start. With the library already running the
// flag stays false, and the legacy stop then leaves the library alone.
TEST_F(startup_test, the_legacy_glue_stops_only_what_it_started)
{
    geo_tree::InstallDataTree();
    Hvl::geo2::start();
    StartGeo2ForLegacy();
    EXPECT_FALSE(Geo2StartedForLegacy()) << "started by other code";
    StopGeo2ForLegacy();
    EXPECT_TRUE(Hvl::geo2::is_started());
    Hvl::geo2::stop();

    // Nothing runs at this point, so the glue makes the start itself and its stop is allowed to
    // end it.
    StartGeo2ForLegacyOnce();
    EXPECT_TRUE(Geo2StartedForLegacy());
    EXPECT_TRUE(Hvl::geo2::is_started());
    StopGeo2ForLegacy();
    EXPECT_FALSE(Geo2StartedForLegacy());
    EXPECT_FALSE(Hvl::geo2::is_started());
}

// A restart covers two cases: with nothing running it is a plain start, and with a running library
// it reads the folders and the model stores again.
TEST_F(startup_test, a_legacy_restart_reads_the_registry_folders_and_the_stores_again)
{
    geo_tree::InstallDataTree();
    RestartGeo2ForLegacy(); // not started yet: a start
    ASSERT_TRUE(Geo2StartedForLegacy());
    // Id 611 must be missing now, or finding it after the restart would prove nothing.
    EXPECT_EQ(pst::find_geoid_models_by_id(pst::model_identifier(611)), nullptr);

    const std::string support = regtest::scratch_folder("restart_support");
    std::string text = regtest::read_text((geo_tree::PublicFolder() / "Geoid/EGM96_World.wkt").string());
    // 22 is the length of the old AUTHORITY text, and the new one is just as long. If the
    // description lost that text, find() would give npos and replace() would throw
    // std::out_of_range.
    text.replace(text.find("AUTHORITY[\"HVL\",\"501\"]"), 22, "AUTHORITY[\"HVL\",\"611\"]");
    // The copy differs from the shipped model in its id and lies in the Geoid directory of the
    // support folder, so it is found only if the stores are read again from the new folder.
    regtest::write_text(support + "Geoid/extra.wkt", text);
    geo_tree::SetUserValue("ProjectSupportFolder 9", support);
    geo_tree::SetUserValue("ProjectSettingsFile 9", "C:\\Projects\\P2\\project.ini");
    const std::string public_before = settings::base_folder(settings::public_folder);
    RestartGeo2ForLegacy();
    EXPECT_EQ(settings::base_folder(settings::support_folder), normalized(support));
    EXPECT_EQ(settings::base_folder(settings::project_folder), "C:/Projects/P2/");
    EXPECT_EQ(settings::base_folder(settings::public_folder), public_before) << "the rest stays";
    EXPECT_NE(pst::find_geoid_models_by_id(pst::model_identifier(611)), nullptr) << "the stores read again";
    EXPECT_NE(pst::definition_store_instance()->find_by_code(1), nullptr) << "the definition index stays";
    EXPECT_TRUE(Geo2StartedForLegacy());
}

// The loader is registered by hand and start() is not called, so stop() must release the registry
// even when the library does not count as started.
TEST_F(startup_test, stop_without_start_releases_the_loader_registries)
{
    Hvl::geo2::zmt::zmt_loader().register_loader();
    ASSERT_TRUE(Hvl::geo2::loader_registry::instance().is_registered("zmt"));
    Hvl::geo2::stop();
    EXPECT_FALSE(Hvl::geo2::loader_registry::instance().is_registered("zmt"));
}

// A start that throws leaves no half-started library that a later start
// would take for a running one.
TEST_F(startup_test, a_failed_start_leaves_nothing_and_the_next_start_tries_again)
{
    geo_tree::InstallDataTree();
    // set_loader() hands back the loader it replaces. It is kept so that it can be put back below,
    // as the second start needs the real one.
    auto* cache = pst::shift_wkt_cache_instance();
    auto original = cache->set_loader([]() -> pst::shift_model_list { throw std::runtime_error("disk error"); });
    EXPECT_THROW(Hvl::geo2::start(), std::runtime_error);
    EXPECT_FALSE(Hvl::geo2::is_started());
    EXPECT_NO_THROW(StartGeo2ForLegacy()) << "the older classes get no exception";
    EXPECT_FALSE(Geo2StartedForLegacy());
    EXPECT_FALSE(Hvl::geo2::is_started());

    cache->set_loader(std::move(original));
    StartGeo2ForLegacy();
    EXPECT_TRUE(Geo2StartedForLegacy());
    EXPECT_TRUE(Hvl::geo2::is_started());
    EXPECT_TRUE(pst::has_shift_models()) << "the store is read again, not left loaded and empty";
}

// The main thread starts and stops the library over and over while a worker uses the geoid factory
// and the loader registry, so the two meet at changing moments.
TEST_F(startup_test, a_legacy_stop_while_another_thread_loads_zmt_models_and_makes_geoids)
{
    geo_tree::InstallDataTree();
    const Hvl::geo2::wkt::geoid_model_info egm96(
        regtest::read_text((geo_tree::PublicFolder() / "Geoid/EGM96_World.wkt").string()));
    const Hvl::geo2::grid_model_parameters parameters = Hvl::geo2::make_grid_model_parameters(egm96);
    std::atomic<bool> done{false};
    // The worker captures by reference, so parameters and done must live until it has been joined.
    std::thread user([&] {
        for (int i = 0; i < 300; ++i) {
            // The factory's prototype is cloned under its lock.
            EXPECT_NE(Hvl::geo2::create_geoid(parameters), nullptr);
            // A null clone is allowed here because the main thread may just have released the
            // registry. create_geoid() has no such excuse and must give a geoid even while the
            // library is stopped.
            if (auto loader = Hvl::geo2::loader_registry::clone_tin_loader("zmt")) {
                loader->set_file_name("/nonexistent/model.zmt");
                Hvl::geo2::drawing_mesh mesh;
                Hvl::geo2::drawing_areas areas;
                // The file does not exist, so the load has to report failure by its return value,
                // also when a stop happens during the call.
                EXPECT_FALSE(loader->load(mesh, areas));
            }
        }
        done = true;
    });
    // The number of start and stop rounds is open: they go on until the worker has done its 300
    // passes. Each round ends with a legacy stop.
    while (!done) {
        StartGeo2ForLegacy();
        StopGeo2ForLegacy();
    }
    user.join();
}
