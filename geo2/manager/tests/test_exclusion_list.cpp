// The transformation exclusion list: the file written and read back in a
// scratch public data folder, the reading rule, the diagnostic on a small
// dataset made from the v9.6 one (data/exclusion_dataset.sql), and its text
// sources on the whole v9.6 dataset.
#include "geo2/manager/exclusion_list.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/registry/settings.h"
#include "infrastructure/tests/scratch_folders.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Hvl::geo2::predefined::guarded_registry;

// Points the public data folder at a scratch folder for the test's life.
class PublicFolder {
public:
    explicit PublicFolder(const std::string& stem)
        : dir(scratch::NewFolder("exclusion_" + stem)),
          before_(Hvl::geo2::settings::base_folder(Hvl::geo2::settings::public_folder))
    {
        Hvl::geo2::settings::set_base_folder(Hvl::geo2::settings::public_folder, dir.string() + "/");
    }
    ~PublicFolder() { Hvl::geo2::settings::set_base_folder(Hvl::geo2::settings::public_folder, before_); }
    fs::path list() const { return dir / "transformation_exclusion_list.dat"; }
    fs::path dir;

private:
    std::string before_;
};

// A registry of its own with a mutex of its own, as the shared one is used.
struct OwnRegistry {
    explicit OwnRegistry(const std::string& path) : registry(path) {}
    guarded_registry guarded() { return guarded_registry{&registry, &mutex}; }
    Hvl::geo2::epsg_registry registry;
    std::recursive_mutex mutex;
};

TEST(ExclusionList, ReadingRuleTable)
{
    struct Case {
        const char* line;
        bool read;
        int32_t code;
    };
    const Case cases[] = {
        {"1234, Transformation not supported.", true, 1234},
        {"1234", true, 1234},
        {"   1234,reason", true, 1234},
        {"\t77 , a, b, c", true, 77},
        {"1234\r", true, 1234},  // a file written with CR LF
        {"", false, 0},
        {"# HVL Exclusion list - Version 1.0", false, 0},
        {"#1234, commented out", false, 0},
        {"abc, letters first", false, 0},  // no code 0 for such a line
        {"  , no number", false, 0},
        {"-5, negative", false, 0},
        {"99999999999, too large", false, 0},
    };
    for (const Case& c : cases) {
        int32_t code = -1;
        EXPECT_EQ(Hvl::geo2::read_exclusion_list_line(c.line, code), c.read) << c.line;
        if (c.read) {
            EXPECT_EQ(code, c.code) << c.line;
        }
    }
}

TEST(ExclusionList, LoadsTheCodesOfTheFileInThePublicDataFolder)
{
    PublicFolder folder("load");
    EXPECT_EQ(Hvl::geo2::transformation_exclusion_list_path(), folder.list().string());
    std::set<int32_t> codes{5};
    EXPECT_FALSE(Hvl::geo2::load_transformation_exclusion_list(codes));  // no file yet
    EXPECT_TRUE(codes.empty());

    std::ofstream(folder.list(), std::ios::binary) << "# HVL Exclusion list - Version 1.0\n# another comment\n\n";
    codes = {5};
    EXPECT_TRUE(Hvl::geo2::load_transformation_exclusion_list(codes));
    EXPECT_TRUE(codes.empty());

    std::ofstream(folder.list(), std::ios::binary)
        << "# HVL Exclusion list - Version 1.0\n1234, a reason. Another sentence.\n1234, again\n  42\nxyz, 7\n";
    EXPECT_TRUE(Hvl::geo2::load_transformation_exclusion_list(codes));
    EXPECT_EQ(codes, (std::set<int32_t>{42, 1234}));
}

// The small dataset: a copy of the v9.6 one changed by the stored script.
std::string exclusion_small_dataset(const fs::path& dir)
{
    const fs::path copy = dir / "small.db";
    fs::copy_file(HVL_EPSG_DATASET, copy, fs::copy_options::overwrite_existing);
    std::ifstream script(std::string(HVL_TEST_DATA_DIR) + "/exclusion_dataset.sql");
    std::stringstream sql;
    sql << script.rdbuf();
    sqlite3* db = nullptr;
    if (sqlite3_open(copy.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    sqlite3_close(db);
    return copy.string();
}

TEST(ExclusionList, TheDiagnosticWritesWhereTheLoaderReads)
{
    PublicFolder folder("diagnostic");
    const std::string dataset = exclusion_small_dataset(folder.dir);
    ASSERT_FALSE(dataset.empty());
    OwnRegistry small(dataset);
    ASSERT_TRUE(small.registry.is_loaded());
    // An old list is replaced as a whole.
    std::ofstream(folder.list(), std::ios::binary) << "# old\n1, old\n";

    ASSERT_TRUE(Hvl::geo2::write_transformation_exclusion_list(small.guarded()));
    const std::string text = scratch::ReadFile(folder.list());
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "# HVL Exclusion list - Version 1.0");
    EXPECT_EQ(text.back(), '\n');
    auto entry = [&](const std::string& code) {
        for (const std::string& line : lines)
            if (line.rfind(code + ", ", 0) == 0)
                return line.substr(code.size() + 2);
        return std::string("(none)");
    };
    EXPECT_EQ(entry("1133"), "(none)");  // builds
    EXPECT_NE(entry("1295").find("RGNC1991_NEA74Noumea.gsb"), std::string::npos) << entry("1295");
    EXPECT_EQ(entry("4459"), "No vertical CRS found");
    // The geoid file of EGM96 is not installed either; an offset between two
    // vertical CRSs builds no manager.
    EXPECT_NE(entry("10084").find("geoid"), std::string::npos) << entry("10084");
    EXPECT_NE(entry("4441"), "(none)");
    EXPECT_EQ(entry("1"), "(none)");
    // Nothing but the header and entries; no temporary file left beside it.
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(", "), std::string::npos) << lines[i];
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder.dir))
        files += e.path().filename().string().rfind("transformation_exclusion_list", 0) == 0;
    EXPECT_EQ(files, 1u);

    std::set<int32_t> codes;
    ASSERT_TRUE(Hvl::geo2::load_transformation_exclusion_list(codes));
    EXPECT_EQ(codes.count(1295), 1u);
    EXPECT_EQ(codes.count(4459), 1u);
    EXPECT_EQ(codes.count(1133), 0u);
    EXPECT_EQ(codes.size(), lines.size() - 1);

    // A registry that cannot list: the first line only, still true.
    OwnRegistry none("");
    ASSERT_TRUE(Hvl::geo2::write_transformation_exclusion_list(none.guarded()));
    EXPECT_EQ(scratch::ReadFile(folder.list()), "# HVL Exclusion list - Version 1.0\n");
    // A check of the caller's: every definition fails it.
    ASSERT_TRUE(Hvl::geo2::write_transformation_exclusion_list(
        small.guarded(), [](const Hvl::geo2::wkt::wkt_object&) { return std::string("refused"); }));
    EXPECT_NE(scratch::ReadFile(folder.list()).find("1133, refused\n"), std::string::npos);
}

TEST(ExclusionList, NoPublicFolderNoFile)
{
    PublicFolder folder("none");
    Hvl::geo2::settings::set_base_folder(Hvl::geo2::settings::public_folder, "");
    OwnRegistry none("");
    EXPECT_FALSE(Hvl::geo2::write_transformation_exclusion_list(none.guarded()));
    std::set<int32_t> codes;
    EXPECT_FALSE(Hvl::geo2::load_transformation_exclusion_list(codes));
}

class ExclusionTexts : public ::testing::Test {
protected:
    ExclusionTexts() : full(HVL_EPSG_DATASET) {}
    OwnRegistry full;
};

int64_t exclusion_authority(const Hvl::geo2::wkt::wkt_object* node)
{
    const Hvl::geo2::wkt::wkt_object* a = node ? node->find_child("AUTHORITY", "EPSG") : nullptr;
    return a ? a->value_as_int(1) : 0;
}

TEST_F(ExclusionTexts, CompoundCrsOfTheRegistryOrMadeOfItsParts)
{
    ASSERT_TRUE(full.registry.is_loaded());
    // British National Grid + ODN height is EPSG 7405 itself.
    const auto bng = Hvl::geo2::compound_crs_wkt(full.guarded(), 27700, 5701);
    ASSERT_NE(bng.first_child(), nullptr);
    EXPECT_EQ(bng.first_child()->keyword(), "COMPD_CS");
    EXPECT_EQ(exclusion_authority(bng.first_child()), 7405);
    // WGS 84 + EGM96 height: no compound of them in v9.6, so one of the two.
    const auto wgs = Hvl::geo2::compound_crs_wkt(full.guarded(), 4326, 5773);
    const auto* root = wgs.first_child();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->keyword(), "COMPD_CS");
    EXPECT_EQ(root->name(), "WGS 84 + EGM96_height");
    EXPECT_EQ(exclusion_authority(root), 0);
    ASSERT_EQ(root->child_count(), 2u);
    EXPECT_EQ(root->child(0)->keyword(), "GEOGCS");
    EXPECT_EQ(exclusion_authority(root->child(0)), 4326);
    EXPECT_EQ(root->child(1)->keyword(), "VERT_CS");
    EXPECT_EQ(exclusion_authority(root->child(1)), 5773);
    // An unknown vertical code, an unknown horizontal one.
    EXPECT_EQ(Hvl::geo2::compound_crs_wkt(full.guarded(), 4326, 5).child_count(), 0u);
    EXPECT_EQ(Hvl::geo2::compound_crs_wkt(full.guarded(), 5, 5773).child_count(), 0u);
}

TEST_F(ExclusionTexts, SubstituteTransformGeogcs)
{
    const std::string text = Hvl::geo2::transformation_wkt_for_code(full.guarded(), 1133, 0, 0);
    ASSERT_FALSE(text.empty());
    const Hvl::geo2::wkt::wkt_object tree(text);
    ASSERT_NE(tree.find("TRANSFORM"), nullptr);
    const std::string one_line = tree.find("TRANSFORM")->to_wkt(false);
    // GEOGCS children of other codes: the TRANSFORM unchanged, on one line.
    EXPECT_EQ(Hvl::geo2::wkt::substitute_transform_geogcs(full.guarded(), text, 4258, 9999), one_line);
    // ED50 (4230) becomes ETRS89 (4258); WGS 84 stays.
    const Hvl::geo2::wkt::wkt_object changed(
        Hvl::geo2::wkt::substitute_transform_geogcs(full.guarded(), text, 4258, 4230));
    const auto* transform = changed.find("TRANSFORM");
    ASSERT_NE(transform, nullptr);
    std::vector<int64_t> geogcs;
    for (const auto& child : transform->children())
        if (child.is_keyword("GEOGCS"))
            geogcs.push_back(exclusion_authority(&child));
    EXPECT_EQ(geogcs, (std::vector<int64_t>{4258, 4326}));
    EXPECT_EQ(transform->name(), tree.find("TRANSFORM")->name());
    EXPECT_TRUE(Hvl::geo2::wkt::substitute_transform_geogcs(full.guarded(), "GEOGCS[\"x\"]", 4258, 4230).empty());
    // The registry's own text by code; nothing for an unknown code.
    EXPECT_TRUE(Hvl::geo2::transformation_wkt_for_code(full.guarded(), 99999999, 0, 0).empty());
    EXPECT_NE(Hvl::geo2::vertical_transformation_wkt_for_code(full.guarded(), 10084).find("VERT_CS"),
              std::string::npos);
}

} // namespace
