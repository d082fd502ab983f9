// The lock protocol against a real second process that holds its lock until
// it is told to go on through a pipe.
#include "engine_test_support.h"

#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using engine_test::engine_fixture;
using engine_test::file_bytes;
using engine_test::new_point;

class second_process {
public:
    second_process(const char* mode, const std::string& project, int points = 1, const char* tag = "0")
    {
        int to[2], from[2];
        if (pipe(to) != 0 || pipe(from) != 0) return;
        std::string n = std::to_string(points);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            close(to[0]);
            close(to[1]);
            close(from[0]);
            close(from[1]);
            execl(DTM_ENGINE_LOCK_HELPER, DTM_ENGINE_LOCK_HELPER, mode, project.c_str(), n.c_str(), tag,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to[0]);
        close(from[1]);
        in_ = to[1];
        out_ = fdopen(from[0], "r");
    }
    ~second_process()
    {
        if (in_ >= 0) close(in_);
        if (out_) std::fclose(out_);
        finish();
    }
    std::string line()
    {
        char buf[128] = {};
        if (!out_ || !std::fgets(buf, sizeof buf, out_)) return "<end>";
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    void go_on()
    {
        ssize_t n = write(in_, "go\n", 3);
        (void)n;
    }
    void finish()
    {
        if (pid_ > 0) {
            int st = 0;
            waitpid(pid_, &st, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    FILE* out_ = nullptr;
};

std::string our_owner_line()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return std::string(getpwuid(geteuid())->pw_name) + " " + host + " " + std::to_string(getpid());
}

class lock_test : public engine_fixture {
protected:
    int write_points(int n)
    {
        int lock = 0;
        TM_NewProject("", &lock);
        for (int k = 0; k < n; ++k) new_point(k, k, k);
        return TM_WriteProject(0, project.c_str(), &lock);
    }
    int objects()
    {
        int n = -1;
        TM_GetObjectCount(&n);
        return n;
    }
    void SetUp() override
    {
        engine_fixture::SetUp();
        project = path("survey.pro");
        lock_file = path("survey.plk");
    }
    std::string project, lock_file;
};

TEST_F(lock_test, a_foreign_write_lock_refuses_our_write_and_lets_us_read)
{
    ASSERT_EQ(write_points(2), TM_OK);
    auto before = file_bytes(project);
    second_process other("write", project, 7);
    ASSERT_EQ(other.line(), "held");

    new_point(9, 9, 9);
    int lock = 0;
    EXPECT_EQ(TM_WriteProject(0, project.c_str(), &lock), TM_LOCKED);
    EXPECT_EQ(lock, TM_LOCK_OTHER_WRITING);
    EXPECT_EQ(file_bytes(project), before);
    ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, TM_LOCK_OTHER_WRITING);
    EXPECT_EQ(objects(), 2);

    other.go_on();
    EXPECT_EQ(other.line(), "done 0 1 7");
    other.finish();
    EXPECT_FALSE(std::filesystem::exists(lock_file));
    ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    EXPECT_EQ(objects(), 7);
}

TEST_F(lock_test, a_write_renamed_over_a_running_read_leaves_that_read_whole)
{
    ASSERT_EQ(write_points(3), TM_OK);
    second_process other("read", project);
    ASSERT_EQ(other.line(), "held");
    int lock = 0;
    ASSERT_EQ(TM_ReadLockState(project.c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, TM_LOCK_OTHER_READING);
    ASSERT_EQ(write_points(5), TM_OK);
    other.go_on();
    EXPECT_EQ(other.line(), "done 0 1 3");
    other.finish();
    EXPECT_FALSE(std::filesystem::exists(lock_file));
    ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    EXPECT_EQ(objects(), 5);
}

TEST_F(lock_test, a_leftover_lock_of_an_ended_process_is_ours_and_goes_with_the_next_write)
{
    {
        second_process other("leave", project);
        ASSERT_EQ(other.line(), "held");
        other.finish();
    }
    ASSERT_TRUE(std::filesystem::exists(lock_file));
    int lock = 0;
    TM_ReadLockState(project.c_str(), &lock);
    EXPECT_EQ(lock, TM_LOCK_OWN_LEFTOVER);
    ASSERT_EQ(write_points(1), TM_OK);
    {
        second_process other("leave", project);
        ASSERT_EQ(other.line(), "held");
    }
    ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, TM_LOCK_OWN_LEFTOVER);
    EXPECT_TRUE(std::filesystem::exists(lock_file));  // a read leaves it
    ASSERT_EQ(write_points(1), TM_OK);
    EXPECT_FALSE(std::filesystem::exists(lock_file));
}

TEST_F(lock_test, lock_files_we_cannot_read_or_that_are_others_refuse_a_write)
{
    ASSERT_EQ(write_points(2), TM_OK);
    auto before = file_bytes(project);
    struct {
        const char* what;
        int state;
    } cases[] = {{"folder", TM_LOCK_UNREADABLE},
                 {"empty", TM_LOCK_UNREADABLE},
                 {"other user", TM_LOCK_OTHER_USER}};
    for (const auto& c : cases) {
        std::string what = c.what;
        if (what == "folder")
            std::filesystem::create_directory(lock_file);
        else if (what == "empty")
            std::ofstream(lock_file).flush();
        else
            TM_TestWriteLockFile(project.c_str(), "someone-else otherhost 1", "Locked for Write");
        new_point(1, 1, 1);
        int lock = 0;
        EXPECT_EQ(TM_WriteProject(0, project.c_str(), &lock), TM_LOCKED) << what;
        EXPECT_EQ(lock, c.state) << what;
        EXPECT_EQ(file_bytes(project), before) << what;
        ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK) << what;
        EXPECT_EQ(lock, c.state) << what;
        EXPECT_TRUE(std::filesystem::exists(lock_file)) << what;  // never removed: not ours
        std::filesystem::remove_all(lock_file);
    }
}

TEST_F(lock_test, our_own_lock_never_blocks_our_next_write)
{
    ASSERT_EQ(TM_TestWriteLockFile(project.c_str(), our_owner_line().c_str(), "Locked for Write"), TM_OK);
    int lock = 0;
    ASSERT_EQ(TM_ReadLockState(project.c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, TM_LOCK_NONE);
    EXPECT_EQ(write_points(1), TM_OK);
    EXPECT_FALSE(std::filesystem::exists(lock_file));
    EXPECT_EQ(write_points(2), TM_OK);
}

TEST_F(lock_test, a_read_whose_lock_cannot_be_made_still_reads)
{
    ASSERT_EQ(write_points(4), TM_OK);
    // A read-only folder; the hook stands in where permissions do not bind
    // (a test run as root).
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    TM_TestFailNext("lock_create", 1, 1);
    int lock = 0;
    EXPECT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(lock, TM_LOCK_NONE);
    EXPECT_EQ(objects(), 4);
    EXPECT_FALSE(std::filesystem::exists(lock_file));
}

// The points of the project file as (x, y), sorted.
std::vector<std::pair<double, double>> points_in(const std::string& file)
{
    std::vector<std::pair<double, double>> out;
    int lock = 0;
    if (TM_ReadProject(file.c_str(), &lock) != TM_OK) return out;
    int highest = 0;
    TM_FirstAvailablePt(&highest);
    for (int pt = 1; pt < highest; ++pt) {
        double x = 0, y = 0, z = 0;
        if (TM_GetPtXyz(pt, &x, &y, &z) == TM_OK) out.emplace_back(x, y);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Another process writes between our read and our write: ours is refused,
// its write stays; read again, ours lands beside it.
TEST_F(lock_test, a_write_over_what_another_process_wrote_since_our_read_is_refused)
{
    ASSERT_EQ(write_points(1), TM_OK);
    int lock = 0;
    ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    new_point(50, 50, 0);
    {
        second_process other("append", project, 1, "7");
        ASSERT_EQ(other.line(), "ready");
        other.go_on();
        EXPECT_EQ(other.line(), "w 0 0");
    }
    auto theirs = file_bytes(project);
    EXPECT_EQ(TM_WriteProject(0, project.c_str(), &lock), TM_CHANGED);
    EXPECT_EQ(lock, TM_LOCK_NONE);
    EXPECT_EQ(file_bytes(project), theirs);
    int dirty = 0;
    TM_IsProjectDirty(&dirty);
    EXPECT_EQ(dirty, 1);  // ours is still to be written

    ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    new_point(50, 50, 0);
    ASSERT_EQ(TM_WriteProject(0, project.c_str(), &lock), TM_OK);
    ASSERT_EQ(TM_WriteProject(0, project.c_str(), &lock), TM_OK);  // our own write is what we know
    auto expected = std::vector<std::pair<double, double>>{{0, 0}, {7, 0}, {50, 50}};
    EXPECT_EQ(points_in(project), expected);
}

// Two contexts of one process, and a new project whose file another
// process creates before it is written.
TEST_F(lock_test, a_second_context_and_a_file_made_since_a_new_project_are_not_overwritten)
{
    ASSERT_EQ(write_points(1), TM_OK);
    int lock = 0, second = 0;
    ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    ASSERT_EQ(TM_ContextCreate(&second), TM_OK);
    ASSERT_EQ(TM_ReadProject(project.c_str(), &lock), TM_OK);
    new_point(2, 2, 2);
    ASSERT_EQ(TM_WriteProject(0, nullptr, &lock), TM_OK);
    TM_ContextSelect(ctx);
    new_point(3, 3, 3);
    EXPECT_EQ(TM_WriteProject(0, nullptr, &lock), TM_CHANGED);
    TM_ContextDestroy(second);
    TM_ContextSelect(ctx);
    // Written to another path, the project is that file's from then on.
    ASSERT_EQ(TM_WriteProject(0, path("copy.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(TM_WriteProject(0, nullptr, &lock), TM_OK);

    const std::string fresh = path("fresh.pro");
    ASSERT_EQ(TM_NewProject(fresh.c_str(), &lock), TM_OK);
    new_point(4, 4, 4);
    {
        second_process other("write", fresh, 3);
        ASSERT_EQ(other.line(), "held");
        other.go_on();
        EXPECT_EQ(other.line(), "done 0 1 3");
    }
    auto theirs = file_bytes(fresh);
    EXPECT_EQ(TM_WriteProject(0, nullptr, &lock), TM_CHANGED);
    EXPECT_EQ(file_bytes(fresh), theirs);
    // A file that stood there when the new project was made is replaced, as
    // a new project always replaced it.
    ASSERT_EQ(TM_NewProject(fresh.c_str(), &lock), TM_OK);
    new_point(4, 4, 4);
    EXPECT_EQ(TM_WriteProject(0, nullptr, &lock), TM_OK);
    EXPECT_EQ(points_in(fresh), (std::vector<std::pair<double, double>>{{4, 4}}));
}

// Another program that heeds no lock file creates the project's file while
// our write of a new project holds its lock: our file does not take its
// place unseen, and the lost write is told.
std::string g_made_meanwhile;

void make_file_meanwhile(int phase)
{
    if (phase == 2 && !g_made_meanwhile.empty()) {
        std::ofstream(g_made_meanwhile, std::ios::binary) << "theirs";
        g_made_meanwhile.clear();
    }
}

TEST_F(lock_test, a_file_created_during_our_write_of_a_new_project_is_not_replaced)
{
    const std::string fresh = path("fresh.pro");
    int lock = 0;
    ASSERT_EQ(TM_NewProject(fresh.c_str(), &lock), TM_OK);
    new_point(4, 4, 4);
    g_made_meanwhile = fresh;
    TM_TestSetPauseHook(make_file_meanwhile);
    const int status = TM_WriteProject(0, nullptr, &lock);
    TM_TestSetPauseHook(nullptr);
    EXPECT_EQ(status, TM_CHANGED);
    EXPECT_TRUE(g_made_meanwhile.empty());  // the other file came while the write ran
    const auto theirs = file_bytes(fresh);
    EXPECT_EQ(std::string(theirs.begin(), theirs.end()), "theirs");
    int dirty = 0;
    TM_IsProjectDirty(&dirty);
    EXPECT_EQ(dirty, 1);  // ours is still to be written
    // Nothing of ours is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
        EXPECT_EQ(entry.path().filename().string().find("fresh.pro.tmp"), std::string::npos) << entry.path();
}

// Two processes each read the project, add a point and write it, again
// until it lands, as fast as they can: every write lands or is refused with
// its status, and the file holds the point of every write that landed.
TEST_F(lock_test, two_processes_writing_one_project_lose_no_write_that_landed)
{
    ASSERT_EQ(write_points(0), TM_OK);
    constexpr int rounds = 25;
    second_process one("append", project, rounds, "1");
    second_process two("append", project, rounds, "2");
    ASSERT_EQ(one.line(), "ready");
    ASSERT_EQ(two.line(), "ready");
    one.go_on();
    two.go_on();
    std::vector<std::pair<double, double>> landed;
    int refused = 0;
    for (auto [process, tag] : {std::pair{&one, 1.0}, std::pair{&two, 2.0}}) {
        for (std::string l = process->line(); l.rfind("done", 0) != 0; l = process->line()) {
            int round = -1, status = -1;
            ASSERT_EQ(std::sscanf(l.c_str(), "w %d %d", &round, &status), 2) << l;
            if (status == TM_OK) {
                landed.emplace_back(tag, round);
            } else {
                EXPECT_TRUE(status == TM_CHANGED || status == TM_LOCKED) << l;
                ++refused;
            }
        }
    }
    one.finish();
    two.finish();
    std::sort(landed.begin(), landed.end());
    EXPECT_EQ(landed.size(), 2u * rounds);
    EXPECT_EQ(points_in(project), landed) << refused << " writes refused";
    EXPECT_FALSE(std::filesystem::exists(lock_file));
}

TEST_F(lock_test, lock_file_name_replaces_the_extension)
{
    ASSERT_EQ(TM_TestWriteLockFile(path("a.b.pro").c_str(), "x", "y"), TM_OK);
    EXPECT_TRUE(std::filesystem::exists(path("a.b.plk")));
    ASSERT_EQ(TM_TestWriteLockFile(path("noext").c_str(), "x", "y"), TM_OK);
    EXPECT_TRUE(std::filesystem::exists(path("noext.plk")));
}

}  // namespace

namespace {

class path_test : public engine_test::engine_fixture {};

// A path that fills its 256-byte buffer without a terminator would be cut to
// another file's name: refused.
// A path is used as given up to the file system's limit (4096 bytes with its
// terminator); a longer text is refused, never cut into another file's name.
TEST_F(path_test, long_paths_are_used_whole_and_over_long_ones_refused)
{
    std::string folder = dir.string();
    while (folder.size() < 300)
        folder += "/abcdefghijklmnopqrstuvwxyz";
    std::filesystem::create_directories(folder);
    const std::string long_path = folder + "/long.pro";
    ASSERT_GT(long_path.size(), 300u);
    engine_test::new_point(1, 1, 1);
    int lock = 0;
    EXPECT_EQ(TM_WriteProject(0, long_path.c_str(), &lock), TM_OK);
    EXPECT_TRUE(std::filesystem::exists(long_path));
    EXPECT_EQ(TM_ReadProject(long_path.c_str(), &lock), TM_OK);

    // A file name (or its lock file's) longer than the folder takes is a
    // file error, not a lock: 255 bytes are written, 256 refused.
    struct {
        std::string name;
        int status;
    } names[] = {{std::string(251, 'n') + ".pro", TM_OK},
                 {std::string(252, 'n') + ".pro", TM_FILE_ERROR},
                 {std::string(252, 'm'), TM_FILE_ERROR},  // its lock file's name would be 256 bytes
                 {std::string(300, 'n') + ".pro", TM_FILE_ERROR}};
    for (const auto& n : names) {
        std::string file = dir.string() + "/" + n.name;
        lock = 0;
        EXPECT_EQ(TM_WriteProject(0, file.c_str(), &lock), n.status) << n.name.size();
        EXPECT_EQ(lock, TM_LOCK_NONE) << n.name.size();
        EXPECT_EQ(TM_ReadProject(file.c_str(), &lock), n.status) << n.name.size();
        if (n.status == TM_OK) std::filesystem::remove(file);
    }

    const std::string over_long = long_path + std::string(4096, 'p');
    EXPECT_EQ(TM_WriteProject(0, over_long.c_str(), &lock), TM_FILE_ERROR);
    EXPECT_EQ(TM_ReadProject(over_long.c_str(), &lock), TM_FILE_ERROR);
    EXPECT_EQ(TM_LoadAttribDefFile(over_long.c_str()), TM_FILE_ERROR);
    std::size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "only the long path's own project";
}

}  // namespace
