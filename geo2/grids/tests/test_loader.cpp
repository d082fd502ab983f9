// The loader base: file resolution against the data folders, the quiet-fail
// rule, copies, and the head read.
#include "geo2/grids/loader.h"
#include "geo2/grids/ntv2_loader.h"
#include "geo2/grids/single_grid_loaders.h"
#include "grids_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace gridtest;
using namespace Hvl::geo2;

TEST(LoaderBase, MissingFileQuietAndLoud)
{
    scratch_folder dir("missing");
    const std::string path = dir.file("absent.gtx");
    {
        gtx_loader quiet;
        EXPECT_TRUE(quiet.file_found());
        EXPECT_NO_THROW(quiet.set_file_name(path));
        EXPECT_FALSE(quiet.file_found());
        EXPECT_EQ(quiet.file_name(), path);
        std::vector<double> v;
        EXPECT_FALSE(quiet.load_all(v));
        EXPECT_FALSE(quiet.load_around(0, 0, v));
    }
    scoped_settings scope(loud_settings());
    gtx_loader loud;
    try {
        loud.set_file_name(path);
        FAIL() << "no exception";
    } catch (const file_not_found& e) {
        EXPECT_STREQ(e.what(), ("geo2::error: file '" + path + "' cannot be found").c_str());
        EXPECT_EQ(e.path(), path);
    }
    EXPECT_FALSE(loud.file_found());
    // Each try with the file still missing throws again.
    EXPECT_THROW(loud.set_file_name(path), geo_error);
    // The readers report it the same way.
    std::vector<double> v;
    EXPECT_THROW(loud.load_all(v), file_not_found);
    EXPECT_THROW(loud.load_around(0, 0, v), file_not_found);
}

// The data folders match a name ignoring case, as the dataset's
// CHENyx06_ETRS.gsb stands for proj-data's CHENYX06_etrs.gsb: the loader
// opens the file under its own name, not the name it was given.
TEST(LoaderBase, ANameOfAnotherCaseOpensTheFileItMatches)
{
    scratch_folder dir("case");
    fs::copy_file(data_file("nested.gsb"), dir.file("NESTED_Grid.GSB"));
    auto settings = std::make_shared<test_settings>();
    settings->folders[data_directory::shift] = dir.path().string();
    settings->ignore_case = true;
    scoped_settings scope(settings);
    ntv2_loader loader;
    loader.set_file_name("nested_grid.gsb");
    EXPECT_TRUE(loader.file_found());
    EXPECT_EQ(loader.file_name(), dir.file("NESTED_Grid.GSB"));
    EXPECT_TRUE(loader.read_header_and_size());
    // A name no file matches in any case stays missing.
    ntv2_loader absent;
    absent.set_file_name("nested_grid2.gsb");
    EXPECT_FALSE(absent.file_found());
}

TEST(LoaderBase, SetFileNameTwiceAndCopies)
{
    gtx_loader loader;
    loader.set_file_name(data_file("base_big.gtx"));
    ASSERT_TRUE(loader.read_header_and_size());
    std::vector<double> v;
    ASSERT_TRUE(loader.load_all(v));
    EXPECT_TRUE(loader.loaded());
    // The same name again changes nothing: still loaded.
    loader.set_file_name(data_file("base_big.gtx"));
    EXPECT_TRUE(loader.loaded());
    EXPECT_EQ(loader.nx(), 4U);

    const auto copy = loader.clone();
    EXPECT_FALSE(copy->loaded());
    EXPECT_TRUE(copy->header_read());
    EXPECT_EQ(copy->file_name(), loader.file_name());
    EXPECT_EQ(copy->byte_order(), byte_order_big);
    EXPECT_EQ(copy->nx(), 4U);
    std::vector<double> w;
    EXPECT_TRUE(copy->load_all(w));
    EXPECT_EQ(v, w);

    gtx_loader assigned;
    assigned = loader;
    EXPECT_FALSE(assigned.loaded());
    EXPECT_EQ(assigned.ny(), 3U);

    // Another file: the stream is closed and the loader no longer loaded.
    loader.set_file_name(data_file("egm96_cut_little.gtx"));
    EXPECT_FALSE(loader.loaded());
}

TEST(LoaderBase, BareNameFoundInADataFolder)
{
    scratch_folder dir("data_folder");
    const auto geoids = dir.path() / "geoid";
    std::filesystem::create_directories(geoids);
    std::filesystem::copy_file(data_file("ngs_geoid.bin"), geoids / "model.bin");
    auto settings = loud_settings();
    settings->folders[2] = (dir.path() / "shift").string();
    settings->folders[1] = geoids.string();
    scoped_settings scope(settings);
    ngs_loader loader;
    loader.set_file_name("model.bin");
    EXPECT_TRUE(loader.file_found());
    EXPECT_EQ(loader.file_name(), geoids.string() + "/model.bin");
    EXPECT_TRUE(loader.read_header());
    EXPECT_EQ(loader.resolve_file("model.bin"), geoids.string() + "/model.bin");
    // Found nowhere: the name stays as it was given.
    EXPECT_THROW(loader.set_file_name("other.bin"), file_not_found);
}

TEST(LoaderBase, ReadFileHead)
{
    scratch_folder dir("head");
    write_file(dir.file("ten"), std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::vector<uint8_t> b;
    EXPECT_FALSE(read_file_head(dir.file("ten"), b, 24));
    EXPECT_EQ(b, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(read_file_head(dir.file("ten"), b, 4));
    EXPECT_EQ(b.size(), 4U);
    try {
        read_file_head(dir.file("none"), b, 4);
        FAIL() << "no exception";
    } catch (const Hvl::file_open_error& e) {
        EXPECT_STREQ(e.what(), ("cannot open " + dir.file("none")).c_str());
    }
    EXPECT_THROW(read_file_head(dir.path().string(), b, 4), Hvl::file_open_error);
}

// A definition that names a pipe (or a device) must not block the reader or
// read without end: only regular files count as model files.
TEST(LoaderBase, PipeCountsAsMissing)
{
    scratch_folder dir("fifo");
    const std::string fifo = dir.file("grid.gtx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing, so that even a faulty open of the
    // pipe would return at once instead of waiting for a writer.
    const int keep = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(keep, 0);
    gtx_loader loader;
    loader.set_file_name(fifo);
    EXPECT_FALSE(loader.file_found());
    EXPECT_THROW(loader.read_header(), Hvl::file_open_error);
    std::vector<double> v;
    EXPECT_FALSE(loader.load_all(v));
    EXPECT_FALSE(loader.open_file());
    {
        scoped_settings scope(loud_settings());
        gtx_loader loud;
        EXPECT_THROW(loud.set_file_name(fifo), file_not_found);
        EXPECT_THROW(loud.set_file_name("/dev/zero"), file_not_found);
    }
    ::close(keep);
}

} // namespace
