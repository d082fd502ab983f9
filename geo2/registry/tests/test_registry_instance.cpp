// The shared EPSG registry: created once, on the dataset the settings find,
// and given the dataset at the start when it was made before.
#include "geo2/registry/tests/geo_data_tree.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/registry/settings.h"
#include "geo2/registry/startup.h"
#include "geo2/registry/tests/registry_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace pst = Hvl::geo2::predefined;

namespace {

// Every test starts and ends with nothing started, no settings and no data tree. Resetting before
// as well as after keeps state left by other tests of the process out. The shared registry is not
// made anew by this, so a test must allow for one that is already loaded.
class registry_instance_test : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        Hvl::geo2::stop();
        regtest::clear_settings();
        geo_tree::RemoveDataTree();
    }
};

} // namespace

TEST_F(registry_instance_test, the_dataset_path_has_forward_slashes_and_no_double_ones)
{
    // The base folder ends in a slash and "Setup" has none, so the look-up must join them with
    // exactly one. The content "x" is no database; only the path is asked for.
    const std::string folder = regtest::scratch_folder("epsgpath");
    regtest::write_text(folder + "Setup/EPSGGeodeticDataset.db", "x");
    Hvl::geo2::settings::set_base_folder(Hvl::geo2::settings::support_folder, folder);
    Hvl::geo2::settings::set_directory(Hvl::geo2::settings::setup_directory, "Setup");
    const std::string path = pst::epsg_dataset_path();
    EXPECT_EQ(path, folder + "Setup/EPSGGeodeticDataset.db");
    EXPECT_EQ(path.find('\\'), std::string::npos);
    EXPECT_EQ(path.find("//"), std::string::npos);
}

TEST_F(registry_instance_test, a_missing_dataset_gives_an_unloaded_registry_and_nothing_thrown)
{
    EXPECT_EQ(pst::epsg_dataset_path(), "");
    std::unique_ptr<Hvl::geo2::epsg_registry> registry;
    // Makes a separate registry and leaves the shared one alone, so the result does not depend on
    // which tests ran before.
    ASSERT_NO_THROW(registry = pst::make_epsg_registry());
    ASSERT_NE(registry, nullptr);
    EXPECT_FALSE(registry->is_loaded());
    EXPECT_EQ(registry->dataset_path(), "");
}

TEST_F(registry_instance_test, two_threads_asking_at_once_get_one_registry)
{
    // Each thread writes its own slot, and both are read after the joins.
    Hvl::geo2::epsg_registry* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = pst::epsg_registry_instance(); });
    std::thread b([&] { seen[1] = pst::epsg_registry_instance(); });
    a.join();
    b.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    // The registry is handed out together with its mutex, and the mutex must be the one
    // epsg_registry_mutex returns. With two different mutexes, users could reach the one registry
    // at the same time.
    EXPECT_EQ(pst::shared_epsg_registry().registry, seen[0]);
    EXPECT_EQ(pst::shared_epsg_registry().mutex, &pst::epsg_registry_mutex());
}

TEST_F(registry_instance_test, an_instance_made_before_the_first_start_loads_the_dataset_at_the_start)
{
    Hvl::geo2::epsg_registry* registry = pst::epsg_registry_instance();
    ASSERT_NE(registry, nullptr);
    // Noted and not asserted, because an earlier test of the same process may have loaded the
    // registry already.
    const bool was_loaded = registry->is_loaded();
    if (std::getenv("HVL_REGISTRY_INSTANCE_ALONE")) { // its own process: nothing made the registry before
        EXPECT_FALSE(was_loaded);
        EXPECT_EQ(registry->dataset_path(), "") << "no dataset found before the start";
    }
    // The tree has to be in place before the start, which looks for the dataset and gives its path
    // to the existing registry.
    geo_tree::InstallDataTree();
    Hvl::geo2::start();
    EXPECT_EQ(pst::epsg_registry_instance(), registry) << "the same object, never made again";
    EXPECT_TRUE(registry->is_loaded()) << (was_loaded ? "loaded by an earlier test" : "loaded by the start");
    // A copy of the path, to compare with after the refused change below.
    const std::string first_path = registry->dataset_path();
    EXPECT_FALSE(first_path.empty());

    // A loaded registry keeps its path.
    EXPECT_FALSE(registry->set_dataset_path("/elsewhere/EPSGGeodeticDataset.db"));
    EXPECT_EQ(registry->dataset_path(), first_path);
}

TEST(epsg_registry_path, an_unloaded_registry_takes_a_new_path_and_loads)
{
    // A local registry, as the shared one may be loaded and would then refuse a new path.
    Hvl::geo2::epsg_registry registry("/no/such/EPSGGeodeticDataset.db");
    EXPECT_FALSE(registry.is_loaded());
    ASSERT_TRUE(registry.set_dataset_path(HVL_EPSG_DATASET));
    registry.load();
    EXPECT_TRUE(registry.is_loaded());
}
