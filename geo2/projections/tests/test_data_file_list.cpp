// The data file list: the directory look-up through the settings, the
// state of each recorded path, replacement by path, the searches, the
// error counters and the error text.
#include "geo2/projections/data_file_list.h"

#include "geo2/objects/settings_source.h"
#include "tools/test-support/unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace Hvl::geo2;
namespace fs = std::filesystem;

// A folder of its own under the build tree's test folder, removed again.
class data_list_folder {
public:
    data_list_folder()
    {
        static std::atomic<int> counter{0};
        const char* base = std::getenv("HVL_TEST_TMP");
        const fs::path root = base && *base ? fs::path(base) : fs::path(HVL_BINARY_DIR) / "testtmp";
        path_ = root / ("data_file_list_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~data_list_folder()
    {
        std::error_code ignored;
        fs::permissions(path_ / "locked.gtx", fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    data_list_folder(const data_list_folder&) = delete;
    data_list_folder& operator=(const data_list_folder&) = delete;

    std::string text() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name) const { std::ofstream(file(name)) << "data"; }

private:
    fs::path path_;
};

// Data folders by kind, searched in kind order; a folder answers when it
// holds anything of that name, as the registry's settings do.
class data_list_settings : public settings_source {
public:
    std::map<int32_t, std::string> folders;

    std::string find_file_in_any_directory(const std::string& name) const override
    {
        for (const auto& [kind, folder] : folders) {
            (void)kind;
            std::error_code ec;
            if (!name.empty() && fs::exists(folder + "/" + name, ec))
                return folder + "/";
        }
        return {};
    }
};

// Installs the settings for the test's scope.
class data_list_scope {
public:
    explicit data_list_scope(std::shared_ptr<data_list_settings> s) : previous_(install_settings_source(std::move(s)))
    {
    }
    ~data_list_scope() { install_settings_source(previous_); }
    data_list_scope(const data_list_scope&) = delete;
    data_list_scope& operator=(const data_list_scope&) = delete;

private:
    std::shared_ptr<const settings_source> previous_;
};

data_file_entry data_list_entry(const std::string& name, uint32_t state, uint32_t kind)
{
    data_file_entry e;
    e.name = name;
    e.state = state;
    e.kind = kind;
    return e;
}

TEST(DataFileList, StatesOfAFileAFolderAPipeAndAMissingName)
{
    data_list_folder dir;
    dir.write("present.gtx");
    fs::create_directory(dir.file("folder.gtx"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.gtx").c_str(), 0600), 0);
    auto settings = std::make_shared<data_list_settings>();
    settings->folders[data_directory::geoid] = dir.text();
    data_list_scope scope(settings);

    struct row {
        const char* name;
        std::string path;
        uint32_t state;
    };
    const row rows[] = {
        {"present.gtx", dir.file("present.gtx"), data_file_state::found},
        // Existing but not a readable regular file: a file error, not found.
        {"folder.gtx", dir.file("folder.gtx"), data_file_state::file_error},
        // Not opened at all (opening a pipe for reading would wait for a writer).
        {"pipe.gtx", dir.file("pipe.gtx"), data_file_state::file_error},
        // No folder holds it: the plain name.
        {"absent.gtx", "absent.gtx", data_file_state::not_found},
    };
    data_file_list list;
    for (const auto& r : rows)
        list.update_entry(r.name, 3);
    ASSERT_EQ(list.entries().size(), std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].name);
        EXPECT_EQ(list.entries()[k].name, rows[k].path);
        EXPECT_EQ(list.entries()[k].state, rows[k].state);
        EXPECT_EQ(list.entries()[k].kind, 3U);
    }
    EXPECT_EQ(list.error_count(), 3U);
    EXPECT_EQ(list.error_text(), dir.file("folder.gtx") + " file error. " + dir.file("pipe.gtx") +
                                     " file error. absent.gtx not found. ");
}

TEST(DataFileList, AFileWithoutReadPermissionIsAFileError)
{
    // Root reads a file without read permission anyway: the entry is made
    // by a throw-away user that owns the file.
    data_list_folder dir;
    dir.write("locked.gtx");
    ASSERT_TRUE(hvl_test::GiveToThrowAwayUser(dir.file("locked.gtx").c_str()));
    fs::permissions(dir.file("locked.gtx"), fs::perms::none);
    auto settings = std::make_shared<data_list_settings>();
    settings->folders[data_directory::shift] = dir.text();
    data_list_scope scope(settings);

    HVL_EXPECT_UNPRIVILEGED([&] {
        const data_file_entry e("locked.gtx", 1);
        return e.name == dir.file("locked.gtx") && e.state == data_file_state::file_error;
    }());
}

TEST(DataFileList, WithoutFoldersThePlainNameIsLookedAt)
{
    // The built-in settings configure no folder.
    data_list_scope scope(nullptr);
    data_list_folder dir;
    dir.write("here.gtx");
    const data_file_entry present(dir.file("here.gtx"), 2);
    EXPECT_EQ(present.name, dir.file("here.gtx"));
    EXPECT_EQ(present.state, data_file_state::found);
    const data_file_entry missing("nowhere.gtx", 2);
    EXPECT_EQ(missing.name, "nowhere.gtx");
    EXPECT_EQ(missing.state, data_file_state::not_found);
}

TEST(DataFileList, TheSamePathIsReplacedInPlace)
{
    data_list_folder dir;
    dir.write("model.gsb");
    auto settings = std::make_shared<data_list_settings>();
    settings->folders[data_directory::nadcon] = dir.text();
    data_list_scope scope(settings);

    data_file_list list;
    list.update_entry("missing.gtx", 1);
    list.update_entry("model.gsb", 1);
    list.update_entry("missing.gtx", 2); // the plain name again
    list.update_entry("model.gsb", 3);   // the folder path again
    ASSERT_EQ(list.entries().size(), 2U);
    EXPECT_EQ(list.entries()[0].name, "missing.gtx");
    EXPECT_EQ(list.entries()[0].kind, 2U);
    EXPECT_EQ(list.entries()[1].name, dir.file("model.gsb"));
    EXPECT_EQ(list.entries()[1].kind, 3U);
    EXPECT_EQ(list.entries()[1].state, data_file_state::found);

    // upsert by exact name: replaced in place, else appended.
    list.upsert(data_list_entry("missing.gtx", data_file_state::found, 7));
    list.upsert(data_list_entry("MISSING.gtx", data_file_state::found, 8));
    ASSERT_EQ(list.entries().size(), 3U);
    EXPECT_EQ(list.entries()[0].kind, 7U);
    EXPECT_EQ(list.entries()[2].kind, 8U);

    list.clear();
    EXPECT_TRUE(list.entries().empty());
}

TEST(DataFileList, TheTimeIsNowInSecondsSince1970)
{
    data_list_scope scope(nullptr);
    const auto seconds_now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const int64_t before = seconds_now();
    const data_file_entry e("x.gtx", 1);
    const int64_t after = seconds_now();
    EXPECT_GE(e.time, before - 1);
    EXPECT_LE(e.time, after + 1);

    const data_file_entry blank;
    EXPECT_EQ(blank.name, "");
    EXPECT_EQ(blank.time, 0);
    EXPECT_EQ(blank.state, 0U);
    EXPECT_EQ(blank.kind, 0U);
}

TEST(DataFileList, SearchesGiveTheFirstMatchAndItsIndex)
{
    data_file_list list;
    list.upsert(data_list_entry("a.gtx", data_file_state::found, 1));
    list.upsert(data_list_entry("b.gtx", data_file_state::found, 2));
    list.upsert(data_list_entry("c.gtx", data_file_state::found, 2));

    data_file_entry e;
    std::size_t index = 99;
    ASSERT_TRUE(list.find_by_name("b.gtx", e, index));
    EXPECT_EQ(e.kind, 2U);
    EXPECT_EQ(index, 1U);
    EXPECT_FALSE(list.find_by_name("b.gt", e, index)); // exact, same length
    EXPECT_FALSE(list.find_by_name("B.GTX", e, index));
    EXPECT_EQ(index, 1U);

    ASSERT_TRUE(list.find_by_kind(2, e, index));
    EXPECT_EQ(e.name, "b.gtx");
    EXPECT_EQ(index, 1U);
    EXPECT_FALSE(list.find_by_kind(3, e, index));
    EXPECT_EQ(list.name_of_kind(2), "b.gtx");
    EXPECT_EQ(list.name_of_kind(3), "");
}

TEST(DataFileList, ErrorCountersAndText)
{
    const data_file_list empty;
    EXPECT_EQ(empty.error_count(), 0U);
    EXPECT_FALSE(empty.has_error_in_kinds_1_or_2());
    EXPECT_EQ(empty.has_error_in_kind_3(), 0U);
    EXPECT_EQ(empty.error_text(), "");

    data_file_list list;
    list.upsert(data_file_entry()); // state 0 is no error
    list.upsert(data_list_entry("ok.gtx", data_file_state::found, 3));
    EXPECT_EQ(list.error_count(), 0U);
    EXPECT_EQ(list.has_error_in_kind_3(), 0U);
    EXPECT_EQ(list.error_text(), "");

    list.upsert(data_list_entry("a.gtx", data_file_state::not_found, 3));
    EXPECT_EQ(list.has_error_in_kind_3(), 1U);
    EXPECT_FALSE(list.has_error_in_kinds_1_or_2());
    list.upsert(data_list_entry("b.gtx", data_file_state::file_error, 2));
    EXPECT_TRUE(list.has_error_in_kinds_1_or_2());
    EXPECT_EQ(list.error_count(), 2U);
    EXPECT_EQ(list.error_text(), "a.gtx not found. b.gtx file error. ");

    data_file_list kind_one;
    kind_one.upsert(data_list_entry("c.gtx", data_file_state::not_found, 1));
    EXPECT_TRUE(kind_one.has_error_in_kinds_1_or_2());
    kind_one.upsert(data_list_entry("c.gtx", data_file_state::found, 1));
    EXPECT_FALSE(kind_one.has_error_in_kinds_1_or_2());
}

} // namespace
