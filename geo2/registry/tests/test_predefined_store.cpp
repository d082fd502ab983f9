// The predefined-definition store: the description walkers, the lazy
// caches and their locks, the process-wide instances.
#include "geo2/registry/tests/geo_data_tree.h"

#include "geo2/registry/predefined_store.h"
#include "geo2/registry/tests/registry_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pst = Hvl::geo2::predefined;

namespace {

// Collects paths in a set, so a description read twice appears once. It serves to ask whether a
// path occurs; names_of is the one to use for counting.
std::set<std::string> definition_files(const pst::geoid_model_list& list)
{
    std::set<std::string> files;
    for (const auto& m : list)
        files.insert(m->definition_file);
    return files;
}

// A multiset, so that duplicates stay visible while the order in which a directory lists its files
// does not matter.
std::multiset<std::string> names_of(const pst::geoid_model_list& list)
{
    std::multiset<std::string> names;
    for (const auto& m : list)
        names.insert(m->name);
    return names;
}

// A description of the shipped EGM96 model under another id and name.
std::string geoid_text(const std::string& id, const std::string& name)
{
    // The description is changed as text, so everything but the id and the name stays as shipped
    // and the result still reads as a full model.
    std::string text = regtest::read_text(regtest::shipped_file("Geoid/EGM96_World.wkt"));
    const std::string id_node = "AUTHORITY[\"HVL\",\"501\"]";
    const size_t at = text.find(id_node);
    // If the node is not found the text is returned unchanged, as replace at npos would throw. The
    // caller must therefore check once that the id really was replaced.
    if (at != std::string::npos)
        text.replace(at, id_node.size(), "AUTHORITY[\"HVL\",\"" + id + "\"]");
    const std::string name_node = "\"EGM96 (World)\"";
    const size_t n = text.find(name_node);
    if (n != std::string::npos)
        text.replace(n, name_node.size(), "\"" + name + "\"");
    return text;
}

} // namespace

TEST(predefined_store_walkers, reads_wkt_files_and_skips_what_does_not_read)
{
    const std::string root = regtest::scratch_folder("walkers");
    // Checked first because everything below depends on it: without the replacement every file
    // would keep the shipped id, and bad_id.wkt would read as a good description.
    ASSERT_NE(geoid_text("777", "x").find("AUTHORITY[\"HVL\",\"777\"]"), std::string::npos)
        << "the shipped description carries the maker's id";
    regtest::write_text(root + "a/Geoid/one.wkt", geoid_text("601", "one"));
    regtest::write_text(root + "a/Geoid/two.wkt", geoid_text("602", "two"));
    // Its name is missing from the expected list and from the log: the extension is compared with
    // its case, and a file with another extension is passed over silently.
    regtest::write_text(root + "a/Geoid/Model.WKT", geoid_text("603", "upper-case extension"));
    // Here x.wkt is a directory whose own name has the right extension. It must not be opened as a
    // description, and the file inside it is not read either, since the walker does not descend.
    regtest::write_text(root + "a/Geoid/x.wkt/inner.wkt", geoid_text("604", "in a sub-directory"));
    // The bracket is left open and there are no parameters, so the text fails to parse.
    regtest::write_text(root + "a/Geoid/broken.wkt", "TRANSFORM[\"no parameters\"");
    // The id has 17 characters and ends in G, which is no hex digit. The text itself parses; it is
    // the id that gets the description dropped.
    regtest::write_text(root + "a/Geoid/bad_id.wkt", geoid_text("0123456789ABCDEFG", "bad long id"));
    regtest::write_text(root + "b/Geoid/three.wkt", geoid_text("605", "three"));
    regtest::write_text(root + "locked/Geoid/hidden.wkt", geoid_text("606", "hidden"));
    ::chmod((root + "locked/Geoid").c_str(), 0);
    // Root passes permission checks, so the folder with mode 0 stays readable there. The test asks
    // for the actual effect and adapts both the log count and the expected names to it. The mode
    // is set back after the read, so that the folder can be entered again.
    const bool can_lock = ::access((root + "locked/Geoid/hidden.wkt").c_str(), R_OK) != 0; // not as root

    regtest::captured_log log;
    const pst::geoid_model_list list = pst::read_geoid_model_files(
        {root + "a/Geoid/", root + "locked/Geoid/", root + "missing/Geoid/", root + "b/Geoid/", root + "a/Geoid/"});
    ::chmod((root + "locked/Geoid").c_str(), 0755);
    // Each skip is logged once for each time its directory is read.
    const auto walker_log_count = [&log](const std::string& part) {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    // The folder a/Geoid/ is passed both first and last, so its two bad files are reported twice.
    EXPECT_EQ(walker_log_count("broken.wkt"), 2);
    EXPECT_EQ(walker_log_count("bad_id.wkt"), 2);
    // A directory that cannot be listed is reported itself, once, and the walk goes on to the next
    // folder.
    EXPECT_EQ(walker_log_count("locked/Geoid"), can_lock ? 1 : 0);
    EXPECT_EQ(walker_log_count("one.wkt") + walker_log_count("three.wkt") + walker_log_count("Model.WKT"), 0);

    // The names from a/Geoid/ appear twice, the one from b/Geoid/ once. The missing folder adds
    // nothing and does not stop the walk.
    std::multiset<std::string> expected = {"one", "two", "three", "one", "two"};
    if (!can_lock)
        expected.insert("hidden");
    EXPECT_EQ(names_of(list), expected) << "a directory reached twice is read twice";
    const std::set<std::string> files = definition_files(list);
    EXPECT_TRUE(files.count(root + "a/Geoid/one.wkt")) << "the full path of the description";
    EXPECT_TRUE(files.count(root + "b/Geoid/three.wkt"));
}

TEST(predefined_store_walkers, shift_descriptions_and_existing_directories)
{
    const std::string root = regtest::scratch_folder("shift_walkers");
    regtest::write_text(root + "Shift/beta.wkt",
                        regtest::read_text(regtest::shipped_file("Shift/DHDN_ETRS89_BETA2007.wkt")));
    std::string bad = regtest::read_text(regtest::shipped_file("Shift/DHDN_ETRS89_BETA2007.wkt"));
    const size_t id = bad.find("AUTHORITY[\"HVL\",\"3001\"]");
    ASSERT_NE(id, std::string::npos);
    // 23 is the length of the node searched for above, AUTHORITY["HVL","3001"], so exactly that
    // node is exchanged. The two must be changed together.
    bad.replace(id, 23, "AUTHORITY[\"HVL\",\"12345678Z\"]");
    regtest::write_text(root + "Shift/bad.wkt", bad); // a long id with a non-hex character
    regtest::write_text(root + "file.txt", "not a directory");
    // The folder is passed without a closing slash, yet definition_file below has one between
    // folder and name.
    const pst::shift_model_list list = pst::read_shift_model_files({root + "Shift"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->definition_file, root + "Shift/beta.wkt");
    // The directories come back in the given order and spelling: root keeps its slash and Shift
    // gets none. The empty string, the plain file and the missing folder are dropped.
    EXPECT_EQ(pst::existing_directories({root + "Shift", "", root + "file.txt", root + "none", root}),
              (std::vector<std::string>{root + "Shift", root}));
    EXPECT_EQ(pst::read_text_file(root + "none"), "");
}

TEST(predefined_store_cache, a_counting_loader_runs_once_under_eight_threads)
{
    std::atomic<int> runs{0};
    // The pause keeps the first load running while the other threads arrive. They have to wait for
    // it: a cache that marked itself loaded before the list was in place would give one of them
    // size 0.
    pst::geoid_cache cache([&] {
        ++runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pst::geoid_model_list list;
        list.push_back(std::make_shared<Hvl::geo2::wkt::geoid_model_info>());
        return list;
    });
    // One slot for each thread, so the writes need no lock; the slots are read after the joins.
    std::vector<pst::geoid_cache*> stores(8);
    std::vector<std::thread> threads;
    // The counter is captured by value, because the loop changes it while the threads already run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // The process-wide instances are asked for from eight threads at once. Only the cache
            // pointers are compared afterwards; the other calls are there to run their first use
            // side by side.
            stores[t] = pst::geoid_wkt_cache_instance();
            pst::geoid_model_store_instance();
            pst::shift_model_store_instance();
            pst::definition_store_instance();
            pst::find_geoid_models_by_id(pst::model_identifier(501));
            cache.ensure_loaded();
            EXPECT_EQ(cache.size(), 1u);
            EXPECT_NE(cache.find_first([](const Hvl::geo2::wkt::geoid_model_info&) { return true; }), nullptr);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(runs, 1);
    for (auto* s : stores)
        EXPECT_EQ(s, stores[0]) << "one instance";
    EXPECT_EQ(pst::geoid_model_store_instance(), pst::geoid_model_store_instance());
}

TEST(predefined_store_cache, a_throwing_loader_leaves_the_cache_loaded_and_empty_until_cleared)
{
    int runs = 0;
    // The return type is written out because the body only throws: the lambda would otherwise
    // return void and not fit as a loader.
    pst::shift_cache cache([&]() -> pst::shift_model_list {
        ++runs;
        throw std::runtime_error("disk error");
    });
    // The exception reaches the caller that started the load, and the cache counts as loaded all
    // the same. A failing disk is thus tried once and not at every look-up.
    EXPECT_THROW(cache.ensure_loaded(), std::runtime_error);
    EXPECT_NO_THROW(cache.ensure_loaded()) << "later loads return at once";
    EXPECT_TRUE(cache.loaded());
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(runs, 1);
    cache.clear();
    EXPECT_THROW(cache.ensure_loaded(), std::runtime_error) << "a clear runs the loader again";
    EXPECT_EQ(runs, 2);

    pst::shift_cache without_loader;
    EXPECT_THROW(without_loader.ensure_loaded(), std::bad_function_call);
}

// The loader of the second list reads the first one. A store that kept the first list locked while
// loading the second would take that lock twice on one thread, and could hang with a clear waiting
// in between. Such a hang shows as a test that does not end, not as a failed check.
TEST(predefined_store_cache, loading_the_second_list_while_the_first_is_cleared_does_not_deadlock)
{
    pst::geoid_cache first([] {
        pst::geoid_model_list list;
        list.push_back(std::make_shared<Hvl::geo2::wkt::geoid_model_info>());
        return list;
    });
    pst::geoid_cache* first_ptr = &first;
    // As the older catalogue's loader does: it reads the first list.
    pst::geoid_cache second([first_ptr] {
        first_ptr->find_first([](const Hvl::geo2::wkt::geoid_model_info&) { return true; });
        return pst::geoid_model_list();
    });
    pst::geoid_model_store store(&first, &second);
    std::atomic<bool> done{false};
    std::thread clearer([&] {
        for (int i = 0; i < 500; ++i) {
            first.clear();
            store.load();
        }
        done = true;
    });
    int rounds = 0;
    // Runs at least 500 rounds and until the other thread has finished, so the two overlap
    // whichever is faster.
    while (!done || rounds < 500) {
        // Without this the loader of the second list would run in the first round only, and the
        // later rounds would test nothing.
        second.clear();
        store.filter([](const Hvl::geo2::wkt::geoid_model_info&) { return true; });
        // The predicate matches nothing, so the search has to pass the first list and go on to the
        // second.
        store.find_first([](const Hvl::geo2::wkt::geoid_model_info&) { return false; });
        ++rounds;
    }
    clearer.join();
    EXPECT_TRUE(second.loaded());
}

TEST(predefined_store_cache, the_store_reads_the_first_list_and_loads_the_second_on_demand)
{
    auto model = [](int32_t id, const std::string& name) {
        auto m = std::make_shared<Hvl::geo2::wkt::geoid_model_info>();
        m->id = pst::model_identifier(id);
        m->name = name;
        return m;
    };
    // Id 12 is in both lists under different names, so the name found tells which list answered;
    // 10 and 13 are in one list each.
    pst::geoid_cache first([&] { return pst::geoid_model_list{model(10, "file"), model(12, "both")}; });
    pst::geoid_cache second([&] { return pst::geoid_model_list{model(12, "legacy both"), model(13, "legacy")}; });
    pst::geoid_model_store store(&first, &second);
    // Building the store loads nothing, and load then fills the first list alone.
    EXPECT_TRUE(store.empty());
    store.load();
    EXPECT_FALSE(store.empty());
    EXPECT_FALSE(second.loaded());
    const auto by_id = [](int32_t id) {
        return [key = pst::model_identifier(id)](const Hvl::geo2::wkt::geoid_model_info& m) { return m.id == key; };
    };
    EXPECT_EQ(store.find_first(by_id(12))->name, "both") << "the .wkt description comes first";
    EXPECT_EQ(store.find_first(by_id(13))->name, "legacy");
    EXPECT_TRUE(second.loaded());
    // Two models from each list: filter joins the lists and does not merge the two with id 12.
    EXPECT_EQ(store.filter([](const auto&) { return true; }).size(), 4u);
    store.clear();
    EXPECT_TRUE(store.empty());
    // file_models gives the first list as it stands and does not load it. A caller that needs the
    // models after a clear must call load again.
    EXPECT_EQ(store.file_models().size(), 0u) << "the first list stays empty until the next load";
    EXPECT_EQ(store.find_first(by_id(13))->name, "legacy") << "the second list reloads on demand";
    EXPECT_TRUE(store.empty()) << "empty looks at the first list only";
}
