// The geodetic settings on scratch folder trees: the settings file, the
// folders and macros, and the look-ups, which never test a relative path.
#include "geo2/registry/settings.h"

#include "geo2/objects/geo_error.h"
#include "infrastructure/HLog.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Hvl::geo2::settings;

namespace {

using settings_file_test = regtest::settings_test;
using settings_folders_test = regtest::settings_test;
using settings_lookup_test = regtest::settings_test;

// A settings file with the root's attributes and the given body.
std::string settings_xml(const std::string& body, const std::string& attributes = R"( version="1.0" date="2024-05-01")")
{
    // The attributes follow the element name directly, so a caller's string must begin with a
    // blank. The default carries both version and date, without which load refuses the file.
    return "<?xml version=\"1.0\"?>\n<geo_settings" + attributes + ">\n" + body + "\n</geo_settings>\n";
}

// A settings file in a scratch folder, pointed at by init.
std::string use_settings_file(const std::string& text)
{
    // The file is written before init is called, because init throws when it finds none. The
    // returned path lets a test rewrite the file later without another init.
    const std::string folder = regtest::scratch_folder("settings");
    regtest::write_text(folder + "settings.xml", text);
    settings::init(folder, "settings.xml");
    return folder + "settings.xml";
}


} // namespace

TEST_F(settings_file_test, WithoutAFileEveryGetterGivesItsDefault)
{
    // No init was called, so load reports false and each getter falls back to the default passed
    // in. get_value takes no default and gives an empty string. The second load shows that the
    // getters in between have not turned the missing file into a loaded one.
    EXPECT_FALSE(settings::load());
    EXPECT_EQ(settings::get_int("grid_dynamic_cell_edge", 16), 16);
    EXPECT_EQ(settings::get_double("grid_mask_value", -999.0), -999.0);
    EXPECT_EQ(settings::get_string("geoid_layer_name", "GEOIDPOINTS"), "GEOIDPOINTS");
    EXPECT_EQ(settings::get_value("grid_dynamic_cell_edge"), "");
    EXPECT_FALSE(settings::load());
}

TEST_F(settings_file_test, ValuesByKey)
{
    // grid_mask_value occurs twice and the first one counts, so -600 must not appear.
    use_settings_file(settings_xml(R"(
  <grid_mask_value> -500 </grid_mask_value>
  <grid_mask_value>-600</grid_mask_value>
  <geoid_max_size_mb>12abc</geoid_max_size_mb>
  <grid_dynamic_cell_edge>abc</grid_dynamic_cell_edge>
  <geoid_layer_name>POINTS</geoid_layer_name>
  <unknown_group><x>1</x></unknown_group>)"));
    EXPECT_TRUE(settings::load());
    EXPECT_EQ(settings::version(), "1.0");
    EXPECT_EQ(settings::date(), "2024-05-01");
    // One table serves both number types: the values are doubles, and as_int picks the getter and
    // casts them. Where the file supplies the number the fallback differs from it, 10 against 12
    // for instance, so a default cannot pass for a value read.
    const struct {
        const char* key;
        double expected;
        bool as_int;
        double fallback;
    } cases[] = {
        {"grid_mask_value", -500.0, false, -999.0}, // spaces around the number, the first element of a name
        {"geoid_max_size_mb", 12, true, 10},         // the leading number
        {"grid_dynamic_cell_edge", 16, true, 16},    // no number: the default
        {"grid_max_value_m", 1e6, false, 1e6},       // absent
        {"unknown_group", 7, true, 7},               // a group is no value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.as_int)
            EXPECT_EQ(settings::get_int(c.key, static_cast<int>(c.fallback)), static_cast<int>(c.expected));
        else
            EXPECT_EQ(settings::get_double(c.key, c.fallback), c.expected);
    }
    EXPECT_EQ(settings::get_string("geoid_layer_name", "GEOIDPOINTS"), "POINTS");
    EXPECT_EQ(settings::get_string("area_layer_name", "GEOIDAREA"), "GEOIDAREA");
    // The key is not in the file, as the default above shows; a value set by hand is found by the
    // getters all the same.
    settings::set_value("area_layer_name", "AREA");
    EXPECT_EQ(settings::get_value("area_layer_name"), "AREA");
}

TEST_F(settings_file_test, ARootWithoutDateIsIgnoredAndReadAgainLater)
{
    const std::string path =
        use_settings_file(settings_xml("<grid_mask_value>-500</grid_mask_value>", R"( version="1.0")"));
    // A missing date makes load refuse the whole file, including the well-formed value in it.
    EXPECT_FALSE(settings::load());
    EXPECT_EQ(settings::get_double("grid_mask_value", -999.0), -999.0);
    // The next getter tries again and finds the repaired file.
    regtest::write_text(path, settings_xml("<grid_mask_value>-500</grid_mask_value>"));
    // The getter itself starts the new attempt; neither init nor load is called after the rewrite.
    EXPECT_EQ(settings::get_double("grid_mask_value", -999.0), -500.0);
    EXPECT_TRUE(settings::load());

    // An attribute that is present but empty counts as missing.
    use_settings_file(settings_xml("<grid_mask_value>-500</grid_mask_value>", R"( version="" date="x")"));
    EXPECT_FALSE(settings::load());
    // Version and date are both there, so it is the name of the root element that makes this file
    // fail.
    use_settings_file("<other version=\"1\" date=\"2\"><grid_mask_value>-500</grid_mask_value></other>");
    EXPECT_FALSE(settings::load());
}

TEST_F(settings_file_test, ADamagedFileGivesDefaultsAndOneLogLine)
{
    // In every row a valid -500 stands before the damage. Getting the default -999 afterwards
    // shows that values read up to that point are not kept.
    const struct {
        const char* legend;
        std::string text;
    } cases[] = {
        {"malformed XML", settings_xml("<grid_mask_value>-500</grid_mask_value><open>")},
        {"a tag closed twice", settings_xml("<grid_mask_value>-500</grid_mask_value></x>")},
        {"text directly under the root", settings_xml("<grid_mask_value>-500</grid_mask_value>stray text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Set before the init so that the check at the end of the loop means something: this
        // folder must be gone too, although it did not come from the file.
        settings::set_base_folder(settings::public_folder, "/kept/before");
        // Made anew for each row, so the count starts at zero, and made before the init so that no
        // line is missed.
        regtest::captured_log log;
        use_settings_file(c.text);
        EXPECT_FALSE(settings::load());
        EXPECT_EQ(settings::get_double("grid_mask_value", -999.0), -999.0);
        EXPECT_EQ(settings::get_int("grid_dynamic_cell_edge", 16), 16);
        EXPECT_FALSE(settings::load());
        // Load was called twice and two getters were used in between, yet the damage is reported a
        // single time.
        EXPECT_EQ(log.lines.size(), 1u) << "logged once per init";
        EXPECT_TRUE(settings::base_folders().empty()) << "what was read is dropped";
        EXPECT_TRUE(settings::version().empty());
    }
}

TEST_F(settings_folders_test, GroupsStoreNormalisedFolders)
{
    // A macro no start defines: macros stay for the life of the process.
    use_settings_file(settings_xml(R"(
  <paths><public>C:\Data\Geo</public><settings>$TEST_FOLDER_PATH$</settings><other> /srv/x </other></paths>
  <paths><public>/second/group</public></paths>
  <directories><geoid>Geoid</geoid><shift> Shift\ </shift><unknown>U</unknown></directories>)"));
    ASSERT_TRUE(settings::load());
    // Backslashes become slashes and a closing slash is added. The second paths group is ignored,
    // otherwise "/second/group/" would stand here.
    EXPECT_EQ(settings::base_folder(settings::public_folder), "C:/Data/Geo/");
    // A folder that is just a macro reference is returned as written, without a closing slash.
    EXPECT_EQ(settings::base_folder(settings::settings_folder), "$TEST_FOLDER_PATH$");
    // The child named "other" is no known kind, so it is stored under kind 0. It can be seen in
    // the lists below, but not asked for by kind.
    EXPECT_EQ(settings::base_folder(0), ""); // kind 0 has no getter
    EXPECT_EQ(settings::directory(settings::geoid_directory), "Geoid/");
    EXPECT_EQ(settings::directory(settings::shift_directory), "Shift/");
    // The unexpanded macro is skipped by the lists; kind 0 comes first.
    const settings::kind_folder_list expected = {{0, "/srv/x/"}, {3, "C:/Data/Geo/"}};
    EXPECT_EQ(settings::base_folders(), expected);
    const settings::kind_folder_list directories = {{0, "U/"}, {1, "Geoid/"}, {2, "Shift/"}};
    EXPECT_EQ(settings::directories(), directories);

    // A later macro expands the stored reference.
    settings::set_macro("$TEST_FOLDER_PATH$", "C:\\Geo");
    EXPECT_EQ(settings::base_folder(settings::settings_folder), "C:/Geo/");
    // Removes the folders whose reference is still open. The macro now has a value, so all three
    // remain: kind 0, the public folder and the settings folder.
    settings::remove_unexpanded_base_folders();
    EXPECT_EQ(settings::base_folders().size(), 3u);
}

// On folders that exist: the unexpanded reference is in no list and is
// searched by no look-up until a macro gives it a value.
TEST_F(settings_folders_test, AnUnexpandedFolderIsSearchedOnlyOnceItsMacroIsSet)
{
    // Both files exist on disk, so when b.gtx is not found below, the reason is the open reference
    // and not a missing file.
    const std::string root = regtest::scratch_folder("unexpanded");
    regtest::write_text(root + "public/Geoid/a.gtx", "public");
    regtest::write_text(root + "settings/Geoid/b.gtx", "settings");
    use_settings_file(settings_xml("<paths><public>" + root + "public</public>"
                                   "<settings>$UNEXPANDED_AUDIT_PATH$</settings></paths>"
                                   "<directories><geoid>Geoid</geoid></directories>"));
    ASSERT_TRUE(settings::load());
    // The getter still shows the reference, while the list and the look-ups below leave the folder
    // out.
    EXPECT_EQ(settings::base_folder(settings::settings_folder), "$UNEXPANDED_AUDIT_PATH$") << "stored unchanged";
    const settings::kind_folder_list before = {{settings::public_folder, root + "public/"}};
    EXPECT_EQ(settings::base_folders(), before);
    EXPECT_EQ(settings::directories_of(settings::geoid_directory), std::vector<std::string>{root + "public/Geoid/"});
    EXPECT_EQ(settings::find_file_path("b.gtx", settings::geoid_directory), "");
    EXPECT_EQ(settings::find_file_in_any_directory("b.gtx"), "");

    // No reload is needed: from here the same calls find the folder, its Geoid directory and b.gtx
    // in it.
    settings::set_macro("$UNEXPANDED_AUDIT_PATH$", root + "settings");
    EXPECT_EQ(settings::base_folder(settings::settings_folder), root + "settings/");
    const settings::kind_folder_list after = {{settings::public_folder, root + "public/"},
                                              {settings::settings_folder, root + "settings/"}};
    EXPECT_EQ(settings::base_folders(), after);
    EXPECT_EQ(settings::directories_of(settings::geoid_directory),
              (std::vector<std::string>{root + "public/Geoid/", root + "settings/Geoid/"}));
    EXPECT_EQ(settings::find_file_path("b.gtx", settings::geoid_directory), root + "settings/Geoid/b.gtx");
}

TEST_F(settings_folders_test, Macros)
{
    // Three forms: a reference alone, a reference followed by text, and one whose macro will later
    // contain its own name.
    settings::set_base_folders({{settings::public_folder, "$PUBLIC_TEST$"},
                                {settings::project_folder, "$PUBLIC_TEST$Geo"},
                                {settings::support_folder, "$SELF_TEST$"}});
    // The reference alone stays as it is, while the one followed by "Geo" already gets its closing
    // slash before the macro is known.
    EXPECT_EQ(settings::base_folder(settings::public_folder), "$PUBLIC_TEST$");
    EXPECT_EQ(settings::base_folder(settings::project_folder), "$PUBLIC_TEST$Geo/");
    EXPECT_TRUE(settings::directories_of(settings::geoid_directory).empty());

    // A macro name needs a $ at both ends: the first of these has none, the second only the
    // leading one.
    settings::set_macro("PUBLIC_TEST", "/nothing"); // not a macro name: nothing changes
    settings::set_macro("$PUBLIC_TEST", "/nothing");
    EXPECT_EQ(settings::base_folder(settings::public_folder), "$PUBLIC_TEST$");

    // The value is kept as "D:/Public/", slash included. "$PUBLIC_TEST$Geo" therefore becomes
    // "D:/Public/" + "Geo" + "/", with no slash doubled or missing.
    settings::set_macro("$PUBLIC_TEST$", "D:\\Public");
    EXPECT_EQ(settings::base_folder(settings::public_folder), "D:/Public/");
    EXPECT_EQ(settings::base_folder(settings::project_folder), "D:/Public/Geo/");
    // Each occurrence is replaced where it stands, with its closing slash, even in the middle of a
    // text: "D:/Public/", then "a", then "D:/Public/" again.
    EXPECT_EQ(settings::expand_macros("$PUBLIC_TEST$a$PUBLIC_TEST$"), "D:/Public/aD:/Public/");
    // A name without a value is left in the text, which is how an unexpanded folder can be
    // recognised later.
    EXPECT_EQ(settings::expand_macros("$UNDEFINED_TEST$"), "$UNDEFINED_TEST$");

    // A value holding its own name is put in once for each occurrence and the expansion ends.
    settings::set_macro("$SELF_TEST$", "x$SELF_TEST$y");
    EXPECT_EQ(settings::base_folder(settings::support_folder), "x$SELF_TEST$y/");
    // Traced: "a", the value, "b", the value. Both references of the input are replaced, and the
    // two names that came in with the values stay.
    EXPECT_EQ(settings::expand_macros("a$SELF_TEST$b$SELF_TEST$"), "ax$SELF_TEST$y/bx$SELF_TEST$y/");

    EXPECT_TRUE(settings::is_macro("$A$"));
    EXPECT_FALSE(settings::is_macro("$A"));
    EXPECT_FALSE(settings::is_macro(""));
}

TEST_F(settings_folders_test, MakeDirectoryAndFilePath)
{
    settings::set_base_folder(settings::app_data_folder, "/home/u/.local/share/HVL");
    settings::set_directory(settings::geoid_directory, "Geoid");
    // Directory kind 0 stands for the base folder itself, with nothing appended.
    EXPECT_EQ(settings::make_directory(settings::app_data_folder, 0), "/home/u/.local/share/HVL/");
    EXPECT_EQ(settings::make_directory(settings::app_data_folder, settings::geoid_directory),
              "/home/u/.local/share/HVL/Geoid/");
    // The base folder is known but no shift directory was set. The result is empty and not the
    // bare base folder, so a caller cannot end up in the wrong place.
    EXPECT_EQ(settings::make_directory(settings::app_data_folder, settings::shift_directory), "");
    // The other way round: a base folder that was not set gives an empty string even for kind 0.
    EXPECT_EQ(settings::make_directory(settings::public_folder, 0), "");
    EXPECT_EQ(settings::make_file_path("user_coords.dat", settings::app_data_folder, 0),
              "/home/u/.local/share/HVL/user_coords.dat");

    // An empty folder counts as none, and does not turn into "/" or a path relative to the working
    // directory.
    settings::set_base_folder(settings::app_data_folder, "");
    EXPECT_EQ(settings::make_directory(settings::app_data_folder, 0), "");
    // Neither an absent nor a relative base folder makes a path in the working directory.
    settings::set_base_folders({});
    EXPECT_EQ(settings::make_file_path("user_coords.dat", settings::app_data_folder, 0), "");
    // Stored, but refused when a path is built from it, because the result would depend on where
    // the process runs.
    settings::set_base_folder(settings::app_data_folder, "relative/folder");
    EXPECT_EQ(settings::make_file_path("user_coords.dat", settings::app_data_folder, 0), "");

    // Both arguments are pairs of a kind and a folder. An empty base gives an empty result, as
    // "Geoid/" alone would be a relative path; otherwise the two texts are simply put together, so
    // the base must bring its own slash.
    EXPECT_EQ(settings::join_folder({1, ""}, {1, "Geoid/"}), "");
    EXPECT_EQ(settings::join_folder({1, "/a/"}, {1, "Geoid/"}), "/a/Geoid/");
    // The names are compared with their case: "Public" and "GEOID" are unknown and give 0, the
    // kind that unknown children of the settings file get.
    EXPECT_EQ(settings::folder_kind_from_name("app_data"), 6);
    EXPECT_EQ(settings::folder_kind_from_name("Public"), 0);
    EXPECT_EQ(settings::directory_kind_from_name("setup"), 4);
    EXPECT_EQ(settings::directory_kind_from_name("GEOID"), 0);
}

TEST_F(settings_lookup_test, SearchOrderOverBaseFolders)
{
    const std::string root = regtest::scratch_folder("order");
    // x.gtx lies in all three base folders, so the directory returned tells which one is searched
    // first. only_public.gtx lies in the last one and shows that the search goes on after a miss.
    for (const char* folder : {"other/Geoid/", "project/Geoid/", "public/Geoid/"})
        regtest::write_text(root + folder + "x.gtx", folder);
    regtest::write_text(root + "public/Geoid/only_public.gtx", "p");
    regtest::write_text(root + "direct/x.gtx", "direct");
    // The file names the public folder first, then project, then the unknown child, while the
    // expected search order is the reverse. The order of the file must have no effect on it.
    const std::string path = use_settings_file(settings_xml("<paths><public>" + root + "public</public><project>" + root +
                                                            "project</project><elsewhere>" + root +
                                                            "other</elsewhere></paths>"
                                                            "<directories><geoid>Geoid</geoid></directories>"));
    ASSERT_TRUE(settings::load());
    // A "paths" child of another name (kind 0) comes before the project folder.
    EXPECT_EQ(settings::find_file_directory("x.gtx", settings::geoid_directory), root + "other/Geoid/");
    EXPECT_EQ(settings::find_file_path("x.gtx", settings::geoid_directory), root + "other/Geoid/x.gtx");
    EXPECT_EQ(settings::find_file_path("only_public.gtx", settings::geoid_directory),
              root + "public/Geoid/only_public.gtx");
    // Returns the directory of the file, unlike find_file_path, which returns the path with the
    // name.
    EXPECT_EQ(settings::find_file_in_any_directory("only_public.gtx"), root + "public/Geoid/");
    EXPECT_EQ(settings::find_file_path("missing.gtx", settings::geoid_directory), "");
    const std::vector<std::string> folders = {root + "other/Geoid/", root + "project/Geoid/", root + "public/Geoid/"};
    EXPECT_EQ(settings::directories_of(settings::geoid_directory), folders);
    // The base folders exist, but no shift directory was set, so there is nothing to combine them
    // with.
    EXPECT_TRUE(settings::directories_of(settings::shift_directory).empty());

    // An absolute directory is searched first, on its own.
    settings::set_directory(settings::geoid_directory, root + "direct");
    EXPECT_EQ(settings::find_file_directory("x.gtx", settings::geoid_directory), root + "direct/");
    std::string found;
    // The directory comes back through the last argument, with its closing slash added. After a
    // miss the test checks only the return value, so nothing should rely on the argument then.
    EXPECT_TRUE(settings::file_exists_in("x.gtx", root + "direct", found));
    EXPECT_EQ(found, root + "direct/");
    EXPECT_FALSE(settings::file_exists_in("y.gtx", root + "direct", found));
    (void)path;
}

TEST_F(settings_lookup_test, NamesMatchIgnoringCase)
{
    const std::string root = regtest::scratch_folder("case");
    regtest::write_text(root + "Geoid/EGM96_15.GTX", "g");
    settings::set_base_folder(settings::public_folder, root);
    settings::set_directory(settings::geoid_directory, "Geoid");
    // The directory is the same whichever way the name is written; find_file_path instead returns
    // the name as it is spelled on disk, since a file system that tells case apart would not open
    // "egm96_15.gtx".
    EXPECT_EQ(settings::find_file_directory("egm96_15.gtx", settings::geoid_directory), root + "Geoid/");
    EXPECT_EQ(settings::find_file_path("egm96_15.gtx", settings::geoid_directory), root + "Geoid/EGM96_15.GTX");
}

TEST_F(settings_lookup_test, TheWorkingDirectoryIsNeverSearched)
{
    const std::string root = regtest::scratch_folder("cwd");
    // The three files lie where a relative look-up would hit: in the working directory, in its
    // Geoid directory, and in the relative public folder "rel".
    regtest::write_text(root + "x.gtx", "cwd");
    regtest::write_text(root + "Geoid/x.gtx", "cwd geoid");
    regtest::write_text(root + "rel/Geoid/x.gtx", "relative folder");
    // With root as the working directory, "x.gtx", "Geoid/x.gtx" and "rel/Geoid/x.gtx" would all
    // open if they were tried. The empty results below thus come from refusing relative paths, not
    // from missing files.
    const regtest::working_directory cwd(root);
    use_settings_file(settings_xml("<paths><public>rel</public><elsewhere>.</elsewhere></paths>"
                                   "<directories><geoid>Geoid</geoid></directories>"));
    ASSERT_TRUE(settings::load());
    // Kind 0 is no directory, 1 is Geoid, which is set, and 2 is Shift, which is not. All of them
    // must come back empty.
    for (int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(settings::find_file_directory("x.gtx", kind), "");
        EXPECT_EQ(settings::find_file_path("x.gtx", kind), "");
    }
    EXPECT_EQ(settings::find_file_in_any_directory("x.gtx"), "");
    EXPECT_TRUE(settings::directories_of(settings::geoid_directory).empty());
    std::string found;
    // Neither an empty directory nor a relative one is tested, although the file is there in both
    // cases.
    EXPECT_FALSE(settings::file_exists_in("x.gtx", "", found));
    EXPECT_FALSE(settings::file_exists_in("x.gtx", "Geoid", found));
    // An absolute name is found as given.
    EXPECT_EQ(settings::find_file_path(root + "x.gtx", 0), root + "x.gtx");
    // For an absolute name the kind plays no part, so the Geoid directory is not put in front of
    // it.
    EXPECT_EQ(settings::find_file_path(root + "x.gtx", settings::geoid_directory), root + "x.gtx");
    EXPECT_TRUE(settings::file_exists_in(root + "x.gtx", "", found));
    // The name already holds the whole path, so the directory stays empty and directory plus name
    // is still the right path.
    EXPECT_EQ(found, "");
}

TEST_F(settings_file_test, InitNeedsAnExistingAbsoluteFile)
{
    const std::string folder = regtest::scratch_folder("init");
    // In the first row the folder exists but settings.xml has not been written yet; that happens
    // after the loop.
    const struct {
        std::string folder;
        std::string tried;
    } cases[] = {
        {folder, folder + "settings.xml"},
        {"", "settings.xml"}, // a bare name is never taken from the working directory
        {"relative\\dir", "relative/dir/settings.xml"},
    };
    for (const auto& c : cases) {
        // Written as try and catch and not as EXPECT_THROW, because the message has to be checked
        // too. ADD_FAILURE covers the case that nothing is thrown.
        try {
            settings::init(c.folder, "settings.xml");
            ADD_FAILURE() << "init succeeded for " << c.tried;
        } catch (const Hvl::geo2::geo_error& e) {
            // The message quotes the path after normalising: "relative\dir" and the name become
            // "relative/dir/settings.xml".
            EXPECT_EQ(std::string(e.what()), "settings::init - Cannot find geodetic settings file: '" + c.tried + "'");
        }
        // The path that failed is kept after the exception, and a load on it reports false and
        // does not throw.
        EXPECT_EQ(settings::path(), c.tried);
        EXPECT_FALSE(settings::load());
    }
    regtest::write_text(folder + "settings.xml", settings_xml(""));
    // This form takes the whole path in one argument. An empty body is enough for the load, as
    // only the root and its two attributes are required.
    EXPECT_TRUE(settings::init(folder + "settings.xml"));
    EXPECT_TRUE(settings::load());
}
