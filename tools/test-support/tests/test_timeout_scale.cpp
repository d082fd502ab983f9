// The time scale's one rule, on both sides that read HVL_TEST_TIMEOUT_SCALE:
// the waits inside the tests (timeout_scale.h) and ctest's limits
// (TimeoutScale.cmake, run here through `cmake -P` as the build runs it).
// Each row of the table is a text, the scale it is taken as (0: refused),
// and both sides must give the same bounds and say the same line for a
// refused text.
#include "tools/test-support/timeout_scale.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{

struct ScaleRow {
    const char* text;
    std::int64_t millionths; // 0: refused
};

const ScaleRow kRows[] = {
    {"1", 1000000},
    {"3", 3000000},
    {"2.5", 2500000},
    {"100", 100000000},
    {"1.000001", 1000001},
    {"99.999999", 99999999},
    {"007", 7000000},
    {"3.", 3000000},
    {"1.50", 1500000},
    {"100.000000", 100000000},
    // Zeros that lead the whole part or the decimals, each once and again
    // after a nonzero digit: both sides read the number as written.
    {"1.05", 1050000},
    {"1.001", 1001000},
    {"1.000010", 1000010},
    {"2.0101", 2010100},
    {"7.070707", 7070707},
    {"01.010101", 1010101},
    {"010", 10000000},
    {"0100", 100000000},
    {"00100", 100000000},
    {"000100.000000", 100000000},
    // Refused: outside 1-100, another notation, or more than six decimals.
    {"0.5", 0},
    {"0.01", 0},
    {"0", 0},
    {"0.999999", 0},
    {"100.5", 0},
    {"100.000001", 0},
    {"101", 0},
    {"0101", 0},
    {"0100.000001", 0},
    {"1000", 0},
    {"1e1", 0},
    {"1E1", 0},
    {"0x10", 0},
    {"inf", 0},
    {"nan", 0},
    {"-2", 0},
    {"+2", 0},
    {" 2", 0},
    {"2 ", 0},
    {".5", 0},
    {"2,5", 0},
    {"1.0000001", 0},
    {"abc", 0},
};

// Runs a program with the environment's HVL_TEST_TIMEOUT_SCALE set to text
// (unset for nullopt); its standard output and error, or nullopt when it
// could not run or did not end within a minute.
struct Output {
    std::string out, err;
    int status = -1;
};

std::optional<Output> Run(const std::vector<std::string>& args, const std::optional<std::string>& text)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind(std::string(hvl_test::kTimeoutScaleVariable) + "=", 0) != 0)
            env.emplace_back(*e);
    if (text)
        env.push_back(std::string(hvl_test::kTimeoutScaleVariable) + "=" + *text);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy(args);
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    Output o;
    // A bound on a hang of cmake; not scaled, since the scale is what is tested.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool outOpen = spawned, errOpen = spawned;
    while ((outOpen || errOpen) && std::chrono::steady_clock::now() < end) {
        pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (::poll(p, 2, 100) <= 0)
            continue;
        char buffer[4096];
        for (int k = 0; k < 2; ++k) {
            if (!(p[k].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = ::read(p[k].fd, buffer, sizeof buffer);
            if (n <= 0)
                (k == 0 ? outOpen : errOpen) = false;
            else
                (k == 0 ? o.out : o.err).append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    if (!spawned)
        return std::nullopt;
    if (outOpen || errOpen) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &o.status, 0);
        return std::nullopt;
    }
    ::waitpid(pid, &o.status, 0);
    return o;
}

// ctest's limit of a program of these seconds, as CMake computes it.
std::optional<Output> CmakeLimit(const std::optional<std::string>& text, int seconds)
{
    return Run({HVL_CMAKE_COMMAND, "-DSECONDS=" + std::to_string(seconds), "-P", TIMEOUT_SCALE_PROBE}, text);
}

std::string Collapsed(const std::string& text)
{
    std::istringstream words(text);
    std::string out, word;
    while (words >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

class TimeoutScaleRule : public ::testing::Test
{
  protected:
    void TearDown() override { unsetenv(hvl_test::kTimeoutScaleVariable); }
};

TEST_F(TimeoutScaleRule, TheWaitsAndCtestsLimitsTakeEveryTextAlike)
{
    // 7 s and 1001 ms round up where a scale has decimals.
    for (const ScaleRow& row : kRows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        EXPECT_EQ(hvl_test::ParseTimeoutScaleMillionths(row.text), row.millionths);
        const std::int64_t taken = row.millionths != 0 ? row.millionths : 1000000;
        setenv(hvl_test::kTimeoutScaleVariable, row.text, 1);
        EXPECT_EQ(hvl_test::Bound(std::chrono::milliseconds(1001)).count(), hvl_test::Scaled(1001, taken));
        EXPECT_EQ(hvl_test::BoundMs(60000), static_cast<std::uint32_t>(hvl_test::Scaled(60000, taken)));
        for (const int seconds : {7, 1200}) {
            const auto cmake = CmakeLimit(std::string(row.text), seconds);
            ASSERT_TRUE(cmake.has_value()) << "cmake did not run";
            EXPECT_EQ(cmake->status, 0) << cmake->err;
            EXPECT_NE(cmake->out.find("-- limit " + std::to_string(hvl_test::Scaled(seconds, taken)) + "\n"),
                      std::string::npos)
                << cmake->out;
            // The same line from both sides for a refused text, none for another.
            const std::string refusal = hvl_test::TimeoutScaleRefusal(row.text);
            EXPECT_EQ(Collapsed(cmake->err).find(Collapsed(refusal)) != std::string::npos, row.millionths == 0)
                << cmake->err;
        }
    }
    // 7 s at 1.5 is 10.5 s, rounded up; 1001 ms at 2.5 is 2502.5 ms.
    EXPECT_EQ(hvl_test::Scaled(7, 1500000), 11);
    EXPECT_EQ(hvl_test::Scaled(1001, 2500000), 2503);
    EXPECT_EQ(hvl_test::Scaled(1200, 1000000), 1200);
}

TEST_F(TimeoutScaleRule, UnsetOrEmptyIsTheDefaultAndSaysNothing)
{
    for (const std::optional<std::string>& text : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const auto cmake = CmakeLimit(text, 1200);
        ASSERT_TRUE(cmake.has_value());
        EXPECT_NE(cmake->out.find("-- limit 1200\n"), std::string::npos) << cmake->out;
        EXPECT_EQ(cmake->err, "");
    }
    unsetenv(hvl_test::kTimeoutScaleVariable);
    EXPECT_EQ(hvl_test::BoundMs(60000), 60000u);
    setenv(hvl_test::kTimeoutScaleVariable, "", 1);
    EXPECT_EQ(hvl_test::BoundMs(60000), 60000u);
}

// A refused value is said once per process, on the standard error stream,
// however many bounds are taken; a fresh process, so that no earlier test
// has said it already.
TEST(TimeoutScaleRuleDeathTest, ARefusedValueIsSaidOnceAndEveryBoundStaysAtScale1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv(hvl_test::kTimeoutScaleVariable, "0.01", 1);
            const bool kept = hvl_test::BoundMs(60000) == 60000u && hvl_test::BoundMs(1000) == 1000u &&
                              hvl_test::TimeoutScale() == 1.0;
            std::fflush(stderr);
            std::_Exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "^HVL_TEST_TIMEOUT_SCALE=\"0\\.01\" is refused: the scale is a number from 1 to 100 with at most six "
        "decimals \\(3, 2\\.5\\); every bound stays at scale 1\n$");
}

} // namespace
