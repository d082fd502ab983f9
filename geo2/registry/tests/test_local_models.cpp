// Local geoid and level models made from a data file's name, and the older
// catalogue's entries as model description texts.
#include "geo2/registry/local_models.h"

#include "cad/zmt_writer.h"
#include "geo2/grids/drawing_loaders.h"
#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/registry/model_descriptions.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/settings.h"
#include "geo2/registry/tests/registry_test_support.h"
#include "geo2/wkt/model_info.h"

#include "geo2/registry/startup.h"
#include "geo2/registry/tests/dataset_registry.h"
#include "geo2/registry/tests/geo_data_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <typeinfo>

namespace pst = Hvl::geo2::predefined;

namespace {

// Follows height models from an identifier and a file name to descriptions, grid parameters and
// computed heights, and turns an XML catalogue into description texts. The tests share one dataset
// registry, handed to the code under test together with its mutex as a guarded_registry. Settings,
// the .wkt model cache and the loader registry are state outside a single test, so tests that
// change the cache or the loaders put them back. A derived fixture registers the zmt loader, so
// that a local model can be carried through to a working vertical operation.
class local_models_test : public regtest::settings_test {
protected:
    static Hvl::geo2::epsg_registry& dataset() { return regtest::dataset_registry(); }
    static pst::guarded_registry guarded() { return regtest::guarded_dataset_registry(); }
    // Passes the registry as a callable, since find_or_make_geoid_model asks for it on demand; a
    // test below counts those calls.
    static pst::geoid_model_ptr local(int32_t id, const std::string& path)
    {
        return pst::find_or_make_geoid_model(pst::model_identifier(id), path, [] { return guarded(); });
    }
};

// The five entries differ in their outcome: 905, 907 and 1905 can become descriptions, while 906
// (a library) and 908 (a manual offset) cannot. The tests use 907 as the id that is already known.
// 905 alone names a FileDatum, which has to come out as a geographic CRS code.
const char* const local_catalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<GEOIDMODELS version="1.0" date="2026-12-16">
	<GeoidModel id="905" status="enabled">
		<GeoidName>Harbour grid</GeoidName>
		<CalcOption>bilinear</CalcOption>
		<GeoidFile>egm96_15.gtx</GeoidFile>
		<FileOption>gtx</FileOption>
		<FileDatum>ETRS89</FileDatum>
	</GeoidModel>
	<GeoidModel id="906" status="enabled">
		<GeoidName>Plane from a library</GeoidName>
		<CalcOption>dll</CalcOption>
		<GeoidFile>geoid_test_model.dll</GeoidFile>
		<FileOption>geodll</FileOption>
	</GeoidModel>
	<GeoidModel id="907" status="enabled">
		<GeoidName>Known from its description file</GeoidName>
		<CalcOption>bilinear</CalcOption>
		<GeoidFile>egm96_15.gtx</GeoidFile>
		<FileOption>gtx</FileOption>
	</GeoidModel>
	<GeoidModel id="908" status="enabled">
		<GeoidName>Manual offset</GeoidName>
		<CalcOption>manual</CalcOption>
		<Offset>2.5</Offset>
	</GeoidModel>
	<LevelModel id="1905" status="enabled">
		<GeoidName>Harbour level</GeoidName>
		<CalcOption>bilinear</CalcOption>
		<GeoidFile>small_le.gtx</GeoidFile>
		<FileOption>gtx</FileOption>
	</LevelModel>
</GEOIDMODELS>
)";

} // namespace

// Id 900 makes a geoid model without any lookup of a stored one. The path has Windows separators
// and must be cut at the last backslash, so that "harbour.zmt" alone reaches the model file and
// the transform name.
TEST_F(local_models_test, the_local_geoid_model_of_a_data_file)
{
    ASSERT_TRUE(dataset().is_loaded()) << dataset().last_error();
    const pst::geoid_model_ptr model = local(900, "D:\\survey\\tin\\harbour.zmt");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, "Geoid Height");
    EXPECT_EQ(model->model_file, "harbour.zmt");
    EXPECT_EQ(model->transform_name, "Local Geoid Height Model - harbour.zmt");
    EXPECT_EQ(model->vertical_crs_code, 5714);
    EXPECT_EQ(model->geographic_crs_code, 4326);
    EXPECT_EQ(model->reference_year, -1);
    // The description joins name and transform name with " - ", which is why "Geoid Height" turns
    // up twice in it.
    EXPECT_EQ(model->description, "Geoid Height - Local Geoid Height Model - harbour.zmt");
    EXPECT_EQ(model->id, pst::model_identifier(900));
}

// Id 1900 makes a level model, whose source is a vertical system and not a geographic one.
TEST_F(local_models_test, the_local_level_model_has_the_local_vertical_crs_as_source)
{
    const pst::geoid_model_ptr model = local(1900, "D:\\survey\\tin\\harbour.zmt");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, "Height Level");
    ASSERT_NE(model->source_crs_node, nullptr);
    EXPECT_EQ(model->source_crs_node->keyword(), "VERT_CS");
    EXPECT_EQ(model->source_crs_node->name(), "Local Height Level");
    EXPECT_EQ(model->id, pst::model_identifier(1900));
}

// An id other than the local ones has to be found among the loaded descriptions, so this test
// needs the data tree installed before start().
TEST_F(local_models_test, any_other_id_is_looked_up_by_id_alone)
{
    geo_tree::InstallDataTree();
    Hvl::geo2::start();
    int registry_asked = 0;
    // Counts how often the registry is asked for; the count must stay 0, because a lookup by id
    // has no need of the dataset.
    const auto counted = [&] {
        ++registry_asked;
        return guarded();
    };
    const pst::geoid_model_ptr by_id = pst::find_geoid_models_by_id(pst::model_identifier(501));
    const pst::geoid_model_ptr found =
        pst::find_or_make_geoid_model(pst::model_identifier(501), "D:\\survey\\tin\\harbour.zmt", counted);
    const pst::geoid_model_ptr none = pst::find_or_make_geoid_model(pst::model_identifier(777), "harbour.zmt", counted);
    // Stopping and removing the tree come before the first ASSERT, which returns from the test on
    // failure and would otherwise skip them. The models stay usable because the pointers keep them
    // alive.
    Hvl::geo2::stop();
    geo_tree::RemoveDataTree();
    ASSERT_NE(by_id, nullptr) << "the tree's EGM96 description";
    // Compares pointers: the same stored model is handed back, not an equal one made anew.
    EXPECT_EQ(found, by_id);
    EXPECT_EQ(found->model_file, "egm96_15.gtx") << "the file path is not used";
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(registry_asked, 0);
}

TEST_F(local_models_test, a_quote_and_bracket_in_the_file_name_change_no_other_field)
{
    const pst::geoid_model_ptr plain = local(900, "/data/harbour.zmt");
    // Written unescaped, this name would close its own PARAMETER and add a file_format of GTX. The
    // fields compared below would then differ from those of the plain name.
    const pst::geoid_model_ptr odd = local(900, "/data/h\"],PARAMETER[\"file_format\",\"GTX\"]x.zmt");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(odd, nullptr);
    // The string stays one value (the reader keeps the writer's doubled quotes).
    EXPECT_EQ(odd->model_file.substr(0, 2), "h\"");
    // The last five characters show that the value runs to the end of the name and was not cut at
    // the inner quote or bracket.
    EXPECT_EQ(odd->model_file.substr(odd->model_file.size() - 5), "x.zmt");
    EXPECT_EQ(odd->file_format, plain->file_format);
    EXPECT_EQ(odd->interpolation_method, plain->interpolation_method);
    EXPECT_EQ(odd->id, plain->id);
}

TEST_F(local_models_test, without_the_dataset_the_description_is_in_its_default_state)
{
    // A registry with no path never gets a dataset. guarded_registry holds plain pointers to it
    // and to the mutex, so both must outlive the call.
    Hvl::geo2::epsg_registry missing("");
    std::recursive_mutex mutex;
    const pst::geoid_model_ptr model = pst::find_or_make_geoid_model(
        pst::model_identifier(900), "harbour.zmt", [&] { return pst::guarded_registry{&missing, &mutex}; });
    ASSERT_NE(model, nullptr);
    // The result is a model with id 0, not a null pointer, so a caller has to check the id to
    // notice that nothing was described.
    EXPECT_EQ(model->id, Hvl::uint128(0, 0));
    // This call gets the shared dataset registry, so the empty text comes from the id: 905 is not
    // a local model id, unlike 900 in the same call further down.
    EXPECT_EQ(pst::local_model_wkt(guarded(), "x.zmt", 905, 4326, 5714), "");
}

// Case is ignored, and ITRF without a year counts as ITRF2008 (7911). A name without a family of
// its own, ITRF2014 and GDA2020 included, falls back to 4326, as does an empty one.
TEST_F(local_models_test, datum_families)
{
    const std::pair<const char*, int32_t> cases[] = {{"NAD83", 4269},  {"nzgd2000", 4167}, {"ITRF", 7911},
                                                     {"ITRF2008", 7911}, {"ITRF2005", 7910}, {"ITRF2000", 7909},
                                                     {"etrs89", 4258}, {"GDA94", 4283},    {"ITRF2014", 4326},
                                                     {"GDA2020", 4326}, {"", 4326}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(pst::datum_family_crs_code(name), code) << name;
}

TEST_F(local_models_test, catalogue_entries_become_descriptions_and_what_gives_no_model_is_left_out)
{
    // Paths are built by plain joining, so the folder name must end in a separator.
    const std::string folder = regtest::scratch_folder("catalogue");
    regtest::write_text(folder + "Geoid/GEOIDMODELS.xml", local_catalogue);
    Hvl::geo2::settings::set_base_folder(Hvl::geo2::settings::support_folder, folder);
    Hvl::geo2::settings::set_directory(Hvl::geo2::settings::geoid_directory, "Geoid");

    std::vector<std::string> texts;
    {
        // The capture lives for this block alone, so the later calls, which meet the same unusable
        // entries, cannot add to the counted lines.
        const regtest::captured_log log;
        // The predicate answers true for an id to pass over. 907 then leaves neither a text nor a
        // log line: five entries, less 907, less the two logged ones, give two texts.
        texts = pst::legacy_height_model_wkts(guarded(), [](const int32_t& id) { return id == 907; });
        ASSERT_EQ(log.lines.size(), 2u) << "one line for each entry without a model";
        EXPECT_NE(log.lines[0].find("906"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[1].find("908"), std::string::npos) << log.lines[1];
    }
    ASSERT_EQ(texts.size(), 2u) << "the library and manual models left out, 907 passed over";
    Hvl::geo2::wkt::geoid_model_info geoid;
    ASSERT_TRUE(geoid.parse(texts[0])) << texts[0];
    EXPECT_EQ(geoid.id, pst::model_identifier(905));
    EXPECT_EQ(geoid.method_name, "Geoid_Height_Model");
    // The entry's FileDatum goes through the datum families: ETRS89 becomes 4258 instead of the
    // fallback 4326.
    EXPECT_EQ(geoid.geographic_crs_code, 4258) << "ETRS89";
    EXPECT_EQ(geoid.vertical_crs_code, 5714);
    Hvl::geo2::wkt::geoid_model_info level;
    ASSERT_TRUE(level.parse(texts[1])) << texts[1];
    EXPECT_EQ(level.id, pst::model_identifier(1905));
    // The level entry gets another method name than the geoid entry, and a local vertical system
    // as its source.
    EXPECT_EQ(level.method_name, "Height_Correction_Model");
    ASSERT_NE(level.source_crs_node, nullptr);
    EXPECT_EQ(level.source_crs_node->name(), "Local Height Level");

    // With nothing passed over, 907 joins 905 and 1905, which makes three.
    const std::vector<std::string> all = pst::legacy_height_model_wkts(guarded(), [](const int32_t&) { return false; });
    EXPECT_EQ(all.size(), 3u);
    // An empty std::function is not taken as "pass over nothing": calling it throws, so callers
    // must supply a predicate.
    EXPECT_THROW(pst::legacy_height_model_wkts(guarded(), {}), std::bad_function_call);
}

// Sets no folders, so it depends on the settings of other tests not carrying over; otherwise their
// catalogue could be found here.
TEST_F(local_models_test, no_catalogue_gives_no_texts)
{
    EXPECT_TRUE(pst::legacy_height_model_wkts(guarded(), [](const int32_t&) { return false; }).empty());
}

// The legacy list consults the .wkt cache for known ids, but does not load it. The test therefore
// reads the catalogue twice, once before and once after the cache is loaded.
TEST_F(local_models_test, the_stores_legacy_list_passes_over_what_the_wkt_list_holds_once_that_is_loaded)
{
    const std::string folder = regtest::scratch_folder("legacy_store");
    regtest::write_text(folder + "Geoid/GEOIDMODELS.xml", local_catalogue);
    std::filesystem::create_directories(folder + "Setup");
    // Links the dataset instead of copying it. create_symlink throws if the link already exists,
    // so the scratch folder has to be fresh.
    std::filesystem::create_symlink(HVL_EPSG_DATASET, folder + "Setup/EPSGGeodeticDataset.db");
    Hvl::geo2::settings::set_base_folder(Hvl::geo2::settings::support_folder, folder);
    Hvl::geo2::settings::set_directory(Hvl::geo2::settings::geoid_directory, "Geoid");
    Hvl::geo2::settings::set_directory(Hvl::geo2::settings::setup_directory, "Setup");
    // The registry is asked for and loaded after the settings above, since they say where the
    // linked dataset lies.
    pst::epsg_registry_instance();
    pst::load_unloaded_epsg_registry();
    ASSERT_TRUE(pst::epsg_registry_instance()->is_loaded());

    pst::geoid_cache& files = *pst::geoid_wkt_cache_instance();
    // The cache is one shared instance, so its loader is kept here and put back below. The loader
    // set meanwhile supplies a single model, with id 907.
    const auto previous = files.set_loader([] {
        auto known = std::make_shared<Hvl::geo2::wkt::geoid_model_info>();
        known->id = pst::model_identifier(907);
        return pst::geoid_model_list{known};
    });
    // Empties the cache, so that ensure_loaded() has to run the new loader; models kept from an
    // earlier load would leave 907 unknown.
    files.clear();
    const auto ids = [](const pst::geoid_model_list& list) {
        std::vector<Hvl::uint128> result;
        for (const auto& m : list)
            result.push_back(m->id);
        return result;
    };
    // Must run before ensure_loaded(): this read shows what the list holds while the cache is
    // still unloaded.
    const std::vector<Hvl::uint128> before_load = ids(pst::read_legacy_geoid_catalogue());
    files.ensure_loaded();
    const std::vector<Hvl::uint128> after_load = ids(pst::read_legacy_geoid_catalogue());
    // Restoring comes before the checks, and clear() drops the model with id 907, so later users
    // of the cache load their own list.
    files.set_loader(previous);
    files.clear();

    // Compared as vectors, so the order of the catalogue counts as well. 906 and 908 are absent
    // because they give no model.
    const std::vector<Hvl::uint128> all = {pst::model_identifier(905), pst::model_identifier(907),
                                           pst::model_identifier(1905)};
    EXPECT_EQ(before_load, all) << "read before the .wkt list: nothing passed over";
    const std::vector<Hvl::uint128> without_907 = {pst::model_identifier(905), pst::model_identifier(1905)};
    EXPECT_EQ(after_load, without_907);
}

// A project's zmt drawing of four geoid heights on the plane
// N = 0.8 + 0.004 x + 0.006 y over the square 0..100, in two triangles.
std::string write_harbour_zmt(const std::string& folder)
{
    auto mesh = std::make_unique<Hvl::cad::triangle_mesh>();
    // The corner heights follow the plane, for example 0.8 + 0.4 + 0.6 = 1.8 at (100, 100). Linear
    // interpolation in either triangle therefore gives the plane's height exactly, up to rounding.
    mesh->points = {{0, 0, 0.8}, {100, 0, 1.2}, {100, 100, 1.8}, {0, 100, 1.4}};
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}};
    auto layer = std::make_unique<Hvl::cad::group>();
    layer->string_attributes[Hvl::cad::four_cc("name")] = "GEOIDPOINTS";
    layer->children.push_back(std::move(mesh));
    Hvl::cad::group root;
    // Each level is moved into its parent, so from here on root alone owns the group and its mesh.
    root.children.push_back(std::move(layer));
    const std::string path = folder + "harbour.zmt";
    regtest::write_text(path, Hvl::zmt::write_zmt_string(root));
    return path;
}

// The drawing loaders are registered by whoever uses them; the built-in
// formats are put back afterwards.
class local_tin_model_test : public local_models_test {
protected:
    void SetUp() override
    {
        local_models_test::SetUp();
        Hvl::geo2::zmt::zmt_loader().register_loader();
    }
    void TearDown() override
    {
        // The loader registry is one shared instance that outlives the test, so the built-in
        // loaders are registered again here, before the base class takes down its own part.
        Hvl::geo2::loader_registry::instance().register_builtin_grid_loaders();
        local_models_test::TearDown();
    }
};

// Runs the whole chain: file name to model, model to parameters, parameters to geoid, geoid to
// vertical operation, and compares the resulting heights with the plane.
TEST_F(local_tin_model_test, the_local_models_parameter_set_makes_a_tin_geoid_with_the_files_heights)
{
    const std::string folder = regtest::scratch_folder("tin_model");
    write_harbour_zmt(folder);
    const pst::geoid_model_ptr model = local(900, "D:\\survey\\tin\\harbour.zmt");
    ASSERT_NE(model, nullptr);
    const Hvl::geo2::grid_model_parameters parameters = Hvl::geo2::make_grid_model_parameters(*model);
    const std::unique_ptr<Hvl::geo2::geoid> geoid = Hvl::geo2::create_geoid(parameters);
    ASSERT_NE(geoid, nullptr);
    // create_geoid returns a base class pointer; typeid of the object behind it tells which geoid
    // class was chosen.
    EXPECT_EQ(typeid(*geoid), typeid(Hvl::geo2::geoid_tin));
    EXPECT_EQ(geoid->model_file(), "harbour.zmt");

    // The description names the file alone: the project's folder is where it is read.
    const regtest::working_directory in_project(folder);
    // Takes a plain pointer while the unique_ptr keeps ownership, so geoid has to outlive both the
    // vertical model and its operation.
    const Hvl::geo2::geoid_model vertical(geoid.get(), "WGS 84", 0);
    const std::unique_ptr<Hvl::geo2::operation> op = vertical.create_operation();
    ASSERT_NE(op, nullptr);
    // The points cover both triangles, which meet along x = y: (75, 20) lies in the first, (30,
    // 40) and (10, 90) in the second, and the two corners on the shared edge. At (30, 40), N = 0.8
    // + 0.12 + 0.24 = 1.16, so a height of 10 becomes 8.84.
    const struct {
        double x, y, n;
    } points[] = {{0, 0, 0.8}, {100, 100, 1.8}, {30, 40, 1.16}, {75, 20, 1.22}, {10, 90, 1.38}};
    for (const auto& p : points) {
        const Hvl::geo2::position_item* out = op->forward(
            Hvl::geo2::position_item("WGS 84", 0, Hvl::geo2::kind::projected_metres, Hvl::geo2::vertex3(p.x, p.y, 10.0)));
        ASSERT_TRUE(out->is_valid()) << p.x << " " << p.y;
        EXPECT_NEAR(out->value().z, 10.0 - p.n, 1e-9) << p.x << " " << p.y; // m, the height less N
    }
    // x = 150 is beyond the square. The operation still returns an item, and the missing height
    // shows in its state flags.
    const Hvl::geo2::position_item* outside = op->forward(
        Hvl::geo2::position_item("WGS 84", 0, Hvl::geo2::kind::projected_metres, Hvl::geo2::vertex3(150, 40, 10.0)));
    EXPECT_NE(outside->state() & Hvl::geo2::state::no_value_second, 0) << "outside the drawing's triangles";
}

TEST_F(local_models_test, the_crs_children_carry_what_projinfo_gives_for_4326_and_5714)
{
    // The reference file is read by position: a comment line, then the geographic system, then the
    // vertical one, each on a single line.
    std::ifstream in(regtest::data_file("projinfo_local_model_crs.txt"));
    std::string comment, geographic_line, vertical_line;
    std::getline(in, comment);
    std::getline(in, geographic_line);
    std::getline(in, vertical_line);
    const Hvl::geo2::wkt::wkt_object reference_geographic(geographic_line);
    const Hvl::geo2::wkt::wkt_object reference_vertical(vertical_line);
    const Hvl::geo2::wkt::wkt_object text(pst::local_model_wkt(guarded(), "harbour.zmt", 900, 4326, 5714));
    // A parsed text keeps its outermost element as the first child, here the TRANSFORM; the
    // reference texts below are opened in the same way.
    const Hvl::geo2::wkt::wkt_object* transform = text.first_child();
    ASSERT_NE(transform, nullptr);
    const Hvl::geo2::wkt::wkt_object* geographic = transform->find_child("GEOGCS");
    const Hvl::geo2::wkt::wkt_object* vertical = transform->find_child("VERT_CS");
    ASSERT_NE(geographic, nullptr);
    ASSERT_NE(vertical, nullptr);
    const Hvl::geo2::wkt::wkt_object* expected_geographic = reference_geographic.first_child();
    const Hvl::geo2::wkt::wkt_object* expected_vertical = reference_vertical.first_child();
    ASSERT_NE(expected_geographic, nullptr);
    ASSERT_NE(expected_vertical, nullptr);
    EXPECT_EQ(geographic->name(), expected_geographic->name());
    // SPHEROID sits inside DATUM, so it needs the deep find(). UNIT and AUTHORITY are read with
    // find_child(), because nested elements can carry an AUTHORITY of their own.
    const auto* spheroid = geographic->find("SPHEROID");
    const auto* expected_spheroid = expected_geographic->find("SPHEROID");
    ASSERT_NE(spheroid, nullptr);
    ASSERT_NE(expected_spheroid, nullptr);
    EXPECT_EQ(spheroid->name(), expected_spheroid->name());
    // Values count from 0, the name: 1 is the semi-major axis and 2 the inverse flattening.
    EXPECT_DOUBLE_EQ(spheroid->value_as_double(1), expected_spheroid->value_as_double(1));
    EXPECT_DOUBLE_EQ(spheroid->value_as_double(2), expected_spheroid->value_as_double(2));
    EXPECT_DOUBLE_EQ(geographic->find_child("UNIT")->value_as_double(1),
                     expected_geographic->find_child("UNIT")->value_as_double(1));
    EXPECT_EQ(geographic->find_child("AUTHORITY")->value(1), "4326");
    // The registry writes vertical CRS names with underscores for spaces.
    std::string vertical_name = vertical->name();
    std::replace(vertical_name.begin(), vertical_name.end(), '_', ' ');
    EXPECT_EQ(vertical_name, expected_vertical->name());
    EXPECT_EQ(vertical->find_child("AUTHORITY")->value(1), "5714");
    EXPECT_DOUBLE_EQ(vertical->find_child("UNIT")->value_as_double(1),
                     expected_vertical->find_child("UNIT")->value_as_double(1));
}
