// The registry's settings as the library's loaders, data file list and
// geoid factory see them once the forwarding source is installed.
#include "geo2/registry/settings.h"

#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/loader.h"
#include "geo2/grids/single_grid_loaders.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/projections/data_file_list.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using Hvl::geo2::settings;

namespace {

using source_test = regtest::settings_test;

// Three of the asked settings differ from the fallbacks passed in the tests (3 against 10, for
// one), so a matching answer can only come from this text. Keys such as grid_mask_value are left
// out on purpose of the fallback checks.
const char* const source_settings_xml = R"(<?xml version="1.0"?>
<geo_settings version="1" date="2024-05-01">
  <geoid_max_size_mb>3</geoid_max_size_mb>
  <loader_quiet_fail>0</loader_quiet_fail>
  <grid_dynamic_cell_edge>32</grid_dynamic_cell_edge>
</geo_settings>
)";

} // namespace

// Asks each kind of question through current_settings() instead of through the settings class, so
// a wrong answer points at the forwarding between the two.
TEST_F(source_test, ForwardsEveryQuestion)
{
    const std::string root = regtest::scratch_folder("forward");
    regtest::write_text(root + "settings.xml", source_settings_xml);
    regtest::write_text(root + "Geoid/a.gtx", "a");
    settings::init(root, "settings.xml");
    ASSERT_TRUE(settings::load()); // reading the file empties the base folders; the start-up sets them after it
    settings::set_base_folder(settings::public_folder, root);
    settings::set_directory(settings::geoid_directory, "Geoid");
    // The source has to be installed before current_settings() is called, because that call hands
    // out whichever source is in place at that moment.
    const regtest::installed_registry_settings installed;
    const auto source = Hvl::geo2::current_settings();
    EXPECT_EQ(source->get_int("geoid_max_size_mb", 10), 3);
    // The file has neither this key nor geoid_layer_name, so the fallback passed by the caller
    // must come back unchanged.
    EXPECT_EQ(source->get_double("grid_mask_value", -999.0), -999.0);
    EXPECT_EQ(source->get_string("geoid_layer_name", "GEOIDPOINTS"), "GEOIDPOINTS");
    // The folder was set as "Geoid" and comes back with a closing slash. The index 1 selects the
    // geoid directory.
    EXPECT_EQ(source->directory(1), "Geoid/");
    // The answer is the folder that holds the file, not the file itself; find_file_path() below
    // gives the same folder with the name appended.
    EXPECT_EQ(source->find_file_directory("a.gtx", 1), root + "Geoid/");
    EXPECT_EQ(source->find_file_path("a.gtx", 1), root + "Geoid/a.gtx");
    EXPECT_EQ(source->find_file_in_any_directory("a.gtx"), root + "Geoid/");
}

TEST_F(source_test, GridLoadersTakeTheirSettingsFromTheFile)
{
    const std::string root = regtest::scratch_folder("loaders");
    regtest::write_text(root + "settings.xml", source_settings_xml);
    settings::init(root, "settings.xml");
    // A start earlier in the run leaves its source installed: begin from the
    // built-in one.
    const auto before = Hvl::geo2::install_settings_source(nullptr);
    {
        // The inner block bounds the life of this object. Its destructor has to bring back the
        // former source, which the checks after the block rely on.
        const regtest::installed_registry_settings installed;
        const Hvl::geo2::gtx_loader loader;
        // 3 MB as bytes: 3 << 20 is 3145728, against 10485760 for the built-in limit tested below.
        EXPECT_EQ(loader.max_bytes(), 3u << 20);
        EXPECT_FALSE(Hvl::geo2::loader::quiet_fail());
    }
    // The built-in answers again, and the process-wide flag back to its default.
    const Hvl::geo2::gtx_loader restored;
    EXPECT_EQ(restored.max_bytes(), 10u << 20);
    EXPECT_TRUE(Hvl::geo2::loader::quiet_fail());
    // Only non-fatal checks stand between the two installs, so this line runs even after a failed
    // expectation and later tests get their source back.
    Hvl::geo2::install_settings_source(before);
}

TEST_F(source_test, DataFilesComeFromTheConfiguredFoldersNeverTheWorkingDirectory)
{
    REGTEST_REQUIRE_PROJ_GRID("egm96_15.gtx");
    const std::string root = regtest::scratch_folder("data_files");
    std::filesystem::create_directories(root + "public/Geoid");
    std::filesystem::create_directories(root + "public/Shift");
    std::filesystem::copy_file(regtest::proj_grid("egm96_15.gtx"), root + "public/Geoid/egm96_15.gtx");
    // The shift file is only looked up by name, so plain text will do; the geoid grid has to be a
    // real one because the factory builds a model from it.
    regtest::write_text(root + "public/Shift/BETA2007.gsb", "not read");
    // The working directory holds a decoy of the same name and a file of its own.
    regtest::write_text(root + "cwd/egm96_15.gtx", "decoy");
    regtest::write_text(root + "cwd/Geoid/egm96_15.gtx", "decoy");
    regtest::write_text(root + "cwd/only_here.gtx", "decoy");
    // The base folder has no closing slash here, yet the paths expected below are joined properly.
    settings::set_base_folder(settings::public_folder, root + "public");
    settings::set_directories({{settings::geoid_directory, "Geoid"}, {settings::shift_directory, "Shift"}});
    const regtest::installed_registry_settings installed;
    // The decoys must exist before this line, since writing them is also what creates the folder
    // that becomes the working directory.
    const regtest::working_directory cwd(root + "cwd");

    const Hvl::geo2::data_file_entry geoid("egm96_15.gtx", 1);
    EXPECT_EQ(geoid.name, root + "public/Geoid/egm96_15.gtx");
    EXPECT_EQ(geoid.state, Hvl::geo2::data_file_state::found);
    const Hvl::geo2::data_file_entry shift("BETA2007.gsb", 2);
    EXPECT_EQ(shift.name, root + "public/Shift/BETA2007.gsb");
    EXPECT_EQ(shift.state, Hvl::geo2::data_file_state::found);
    // This file lies in the working directory and in no configured folder. The entry must stay
    // not_found and keep the bare name it was given.
    const Hvl::geo2::data_file_entry stray("only_here.gtx", 1);
    EXPECT_EQ(stray.name, "only_here.gtx");
    EXPECT_EQ(stray.state, Hvl::geo2::data_file_state::not_found);

    // The geoid factory puts the Geoid folder into the parameter set.
    Hvl::geo2::grid_model_parameters p;
    p.set_model_file("egm96_15.gtx", false);
    p.set_file_format(Hvl::geo2::grid_format::gtx, false);
    p.set_interpolation(Hvl::geo2::interpolation::bilinear, false);
    // The parameters carry a bare file name and no folder, so the folder checked below can only
    // come from the factory's own look-up.
    const auto g = Hvl::geo2::create_geoid(p);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->model_folder(), root + "public/Geoid/");

    // A loader opens the Geoid folder's grid; a name found nowhere is not opened.
    Hvl::geo2::gtx_loader loader;
    loader.set_file_name("egm96_15.gtx");
    EXPECT_EQ(loader.file_name(), root + "public/Geoid/egm96_15.gtx");
    EXPECT_TRUE(loader.file_found());
    Hvl::geo2::gtx_loader stray_loader;
    stray_loader.set_file_name("only_here.gtx");
    EXPECT_FALSE(stray_loader.file_found());
}

TEST_F(source_test, LookUpsWhileAnotherThreadSetsFolders)
{
    const std::string root = regtest::scratch_folder("threads");
    regtest::write_text(root + "a/Geoid/x.gtx", "a");
    regtest::write_text(root + "b/Geoid/x.gtx", "b");
    regtest::write_text(root + "settings.xml", source_settings_xml);
    settings::init(root, "settings.xml");
    ASSERT_TRUE(settings::load());
    settings::set_directory(settings::geoid_directory, "Geoid");
    // Folder "a" is in place before the first reader starts, so the first look-up already has a
    // valid answer.
    settings::set_base_folder(settings::public_folder, root + "a");
    const regtest::installed_registry_settings installed;
    std::atomic<bool> stop{false};
    // Readers only count mismatches; the main thread judges the total once they have all ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            const auto source = Hvl::geo2::current_settings();
            while (!stop.load()) {
                const std::string dir = source->find_file_directory("x.gtx", 1);
                // While the writer switches folders, either complete path is right. An empty or
                // half-changed answer counts as wrong.
                if (dir != root + "a/Geoid/" && dir != root + "b/Geoid/")
                    ++wrong;
                if (source->get_int("geoid_max_size_mb", 10) != 3)
                    ++wrong;
                (void)settings::directories_of(1);
                std::this_thread::yield();
            }
        });
    for (int i = 0; i < 200; ++i) {
        // Even steps set "b" and odd steps "a", so the folder changes on every pass and the last
        // one, 199, leaves "a".
        settings::set_base_folders({{settings::public_folder, root + (i % 2 ? "a" : "b")}});
        settings::set_macro("$THREAD_TEST$", root);
    }
    // The flag must be raised before the joins, because each reader loops until it sees it.
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
}
