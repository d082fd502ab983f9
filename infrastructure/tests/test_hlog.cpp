// The log facility: the level gate, the file layout against a golden text
// (times masked), the outputs and their selection bits, and the settings.
#include "infrastructure/HLog.h"

#include "foundation/HVLTime.h"
#include "infrastructure/tests/scratch_folders.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Dates and times become "DD/MM/YYYY hh:mm:ss", one "f" per decimal.
std::string MaskTimes(const std::string& text)
{
    // The fraction is an optional capture group, so one pattern serves stamps with and without
    // decimals.
    static const boost::regex stamp(R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2}(\.\d+)?)");
    std::string out;
    auto last = text.cbegin();
    // Copies the text between matches and swaps each match for the mask, with last marking where
    // the previous match ended. "01/02/2030 10:11:12.345 x" becomes "DD/MM/YYYY hh:mm:ss.fff x".
    for (boost::sregex_iterator it(text.begin(), text.end(), stamp), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        out += "DD/MM/YYYY hh:mm:ss";
        // Group 1 includes the dot, so ".345" has length 4 and gives three "f". An unmatched group
        // has length 0, and the count of -1 would turn into a huge size.
        if ((*it)[1].matched)
            out += "." + std::string(static_cast<std::size_t>((*it)[1].length() - 1), 'f');
        last = (*it)[0].second;
    }
    // The rest after the last match; a text without any stamp comes back unchanged.
    out.append(last, text.cend());
    return out;
}

// Plain text rather than a regular expression. It holds the masked time, so it can match only text
// that went through MaskTimes.
const std::string banner_only_pattern = "\n" + std::string(80, '=') +
                                        "\n===================== Logging Started DD/MM/YYYY hh:mm:ss UTC "
                                        "==================\n\n";

// HLog keeps its settings for the whole process, so they are reset on both sides of each test. A
// test that leaves a level, a name or an open file behind would otherwise change the next one.
class HLogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        HLog::Shutdown();
        // Must follow Shutdown, which puts the default outputs back to 12 rather than 0, as the
        // Settings test checks.
        HLog::SetDefaultOutputs(0);
        HLog::SetTimeStampDecimals(0);
        HLog::SetApplicationName("");
        dir = scratch::NewFolder("hlog");
        path = (dir / "test.log").string();
    }
    void TearDown() override
    {
        // Ends the session of a test that did not shut down itself, before the settings are
        // cleared.
        HLog::Shutdown();
        HLog::SetDefaultOutputs(0);
        HLog::SetTimeStampDecimals(0);
        HLog::SetApplicationName("");
    }
    // Logging on to a fresh file, UTC stamps, lines split.
    void Start(int level, unsigned flags, bool append = false)
    {
        // Initialize keeps the current number of decimals when given 0 for it, so a test chooses
        // them through SetTimeStampDecimals. With append left false, an existing file is replaced.
        HLog::Initialize(level, flags, 0, path.c_str(), append, 0, false, true);
    }

    std::filesystem::path dir;
    std::string path;
};

} // namespace

TEST_F(HLogTest, StartsSilent)
{
    // The state a process starts with (restored by Shutdown and SetUp).
    EXPECT_EQ(HLog::GetLevel(), 0);
    EXPECT_EQ(HLog::GetFlags(), 0u);
    EXPECT_FALSE(HLog::IsInteractive());
    // Severity 5 lies beyond the named ones, to show that unknown values are silent at level 0 as
    // well.
    for (int severity = 0; severity <= 5; ++severity)
        EXPECT_FALSE(HLog::IsEnabled(severity)) << severity;
}

TEST_F(HLogTest, LevelGate)
{
    // Columns: Info, Warning, Error, Fatal, Debug (4), any other value (9).
    const bool expected[4][6] = {
        {false, false, false, false, false, false},
        {false, false, true, true, false, false},
        {true, true, true, true, false, false},
        {true, true, true, true, true, true},
    };
    // Position i here is column i of expected, and the level is the row. Level 1 admits Error and
    // Fatal, level 2 adds Info and Warning, and level 3 adds Debug and unnamed values such as 9.
    const int severities[6] = {0, 1, 2, 3, 4, 9};
    for (int level = 0; level <= 3; ++level) {
        // Starts at level 3 and lowers it afterwards, so the file is already open even in the
        // level 0 round; starting at level 0 would leave no banner to check.
        Start(3, HLog::FlagLogFile | HLog::FlagSignal);
        HLog::SetLevel(level);
        std::vector<std::string> lines;
        // The callback refers to lines, which is declared first and so outlives the subscription.
        HLog::Subscription subscription = HLog::Subscribe(
            [&](const CHVLTime&, HLog::eSeverity, const std::string& line) { lines.push_back(line); });
        std::vector<std::string> wanted;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << "level " << level << " severity " << severities[i]);
            EXPECT_EQ(HLog::IsEnabled(severities[i]), expected[level][i]);
            // The narrow and wide forms of Log and LogTo must pass the same gate. The letter names
            // the form and the digit the column, so severity 2 at level 1 yields L2, T2, W2, X2 in
            // that order.
            HLog::Log(severities[i], "L%d", i);
            HLog::LogTo(0, severities[i], "T%d", i);
            HLog::Log(severities[i], u"W%d", i);
            HLog::LogTo(0, severities[i], u"X%d", i);
            if (expected[level][i])
                for (const char* form : {"L", "T", "W", "X"})
                    wanted.push_back(form + std::to_string(i));
        }
        EXPECT_EQ(lines, wanted) << "level " << level;
        // Shut down before reading, so that the closing lines are in the file too.
        HLog::Shutdown();
        std::string text = MaskTimes(scratch::ReadFile(path));
        for (const std::string& line : wanted)
            EXPECT_NE(text.find(": " + line + "\n"), std::string::npos) << line;
        // The one character after the banner must be the newline that opens the closing lines; a
        // gated message that slipped through would stand there instead.
        if (level == 0) {
            // Nothing between the opening lines and the closing ones.
            EXPECT_EQ(text.substr(0, banner_only_pattern.size() + 1), banner_only_pattern + "\n");
        }
    }
}

// Runs two sessions into one file and compares the whole result, so a change in padding, splitting
// or stamps shows up here. An intended layout change needs a new golden file.
TEST_F(HLogTest, GoldenLayout)
{
    Start(3, HLog::FlagLogFile);
    HLog::Log(HLog::Info, "first|second");
    // The literal is cut in two because "b" is a hex digit: written in one piece, the escape \xA6
    // would swallow it.
    HLog::Log(HLog::Warning, "a\xC2\xA6"
                             "b|c"); // the broken bar wins over "|"
    // Separators at both ends leave empty pieces around the "x"; the golden text fixes how they
    // appear.
    HLog::Log(HLog::Error, "|x|");
    HLog::Log(HLog::Info, "%s", "");                       // no line at all
    HLog::Log(7, "caf\xC3\xA9 \xC3\xA6|\xE2\x80\xA6 end"); // A6 inside UTF-8 characters is text
    HLog::Log(HLog::Fatal, "lone \xA6 byte|kept");         // so is a lone byte A6
    // In a wide format, %s takes a wide argument.
    HLog::Log(HLog::Info, u"wide %d %s", 42, u"\u00e6");
    HLog::EnableTimeStamp(false);
    HLog::Log(HLog::Warning, "no stamp|second line");
    // A count of zero or more also switches the stamps back on, since the off state is just a
    // negative count.
    HLog::SetTimeStampDecimals(3);
    HLog::Log(HLog::Error, "three decimals|aligned");
    HLog::Shutdown();

    HLog::SetTimeStampDecimals(0);
    // Append mode keeps the first session, so the second banner and its line follow in the same
    // file.
    Start(2, HLog::FlagLogFile, true);
    HLog::Log(HLog::Info, "appended");
    HLog::Shutdown();

    const std::filesystem::path golden = std::filesystem::path(HVL_TEST_DATA_DIR) / "hlog" / "golden.log";
    // Only the log is masked, so the golden file must already contain the masked stamps.
    EXPECT_EQ(MaskTimes(scratch::ReadFile(path)), scratch::ReadFile(golden));
}

TEST_F(HLogTest, TruncateModeStartsWithTheBanner)
{
    {
        // The inner scope closes this stream before the logger opens the same path.
        std::ofstream old(path);
        old << "old content\n";
    }
    Start(2, HLog::FlagLogFile, true);
    HLog::Shutdown();
    // rfind with position 0 is a prefix test: it gives 0 when the text starts with the pattern and
    // npos otherwise. The empty line after the old content is the banner's leading newline.
    EXPECT_EQ(scratch::ReadFile(path).rfind("old content\n\n====", 0), 0u);
    Start(2, HLog::FlagLogFile, false);
    HLog::Shutdown();
    EXPECT_EQ(MaskTimes(scratch::ReadFile(path)).rfind(banner_only_pattern, 0), 0u);
    EXPECT_EQ(scratch::ReadFile(path).find("old content"), std::string::npos);
}

TEST_F(HLogTest, OutputSelection)
{
    // The flags set the limit and the outputs choose within it. With all four flags, outputs 0
    // reaches file and signal, 1 | 2 adds console and box, and 4 | 16 leaves nothing. The last row
    // shows that asking for console and box has no effect without their flags.
    struct Case {
        unsigned flags;
        unsigned outputs;
        bool file, signal, console, box;
    } cases[] = {
        {1 | 8, 0, true, true, false, false},           {1 | 2 | 4 | 8, 0, true, true, false, false},
        {1 | 2 | 4 | 8, 1 | 2, true, true, true, true}, {1 | 2 | 4 | 8, 4 | 16, false, false, false, false},
        {2 | 4, 1 | 2, false, false, true, true},       {1 | 8, 1 | 2 | 8, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " outputs " << c.outputs);
        Start(2, c.flags);
        HLog::SetApplicationName("Tool");
        int signals = 0;
        HLog::Subscription subscription =
            HLog::Subscribe([&](const CHVLTime&, HLog::eSeverity, const std::string&) { ++signals; });
        // Capturing starts after Start and ends before Shutdown, so out holds just what this one
        // call printed and can be compared exactly.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        HLog::LogTo(c.outputs, HLog::Warning, "selected %d", 1);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        HLog::Shutdown();
        std::string file = scratch::ReadFile(path);
        EXPECT_EQ(file.find("WARNING: selected 1\n") != std::string::npos, c.file);
        EXPECT_EQ(signals, c.signal ? 1 : 0);
        EXPECT_EQ(out, c.console ? "WARNING: selected 1\n" : "");
        // The box text arrives on stderr, headed by the application name set above. A search is
        // used so that other stderr text does not matter.
        EXPECT_EQ(err.find("[Tool : Warning] selected 1") != std::string::npos, c.box) << err;
    }
}

TEST_F(HLogTest, SignalGetsLineTextSeverityAndTime)
{
    Start(3, HLog::FlagSignal);
    // Copies what the callback receives, so it can be checked after the logging calls return.
    struct Entry {
        bool valid;
        HLog::eSeverity severity;
        std::string line;
    };
    std::vector<Entry> entries;
    HLog::Subscription subscription =
        HLog::Subscribe([&](const CHVLTime& t, HLog::eSeverity s, const std::string& line) {
            entries.push_back({t.IsValid(), s, line});
        });
    HLog::Log(HLog::Fatal, "one|two");
    HLog::EnableTimeStamp(false);
    HLog::Log(12, "debug");
    // "one|two" reaches the subscriber as two calls, which makes three entries with "debug".
    // ASSERT stops the test here, because the lines below index into the vector.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].valid);
    EXPECT_EQ(entries[0].severity, HLog::Fatal);
    EXPECT_EQ(entries[1].line, "two");
    EXPECT_FALSE(entries[2].valid); // no stamp, no time
    // The unnamed severity 12 is delivered as Debug.
    EXPECT_EQ(entries[2].severity, HLog::Debug);
    subscription.Disconnect();
    EXPECT_FALSE(subscription.IsConnected());
    HLog::Log(HLog::Fatal, "after");
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(HLogTest, Settings)
{
    // The setters return the previous value, so each call also checks the one before it.
    EXPECT_EQ(HLog::SetLevel(2), 0);
    EXPECT_EQ(HLog::SetLevel(0), 2);
    EXPECT_EQ(HLog::SetFlags(5), 0u);
    EXPECT_EQ(HLog::GetFlags(), 5u);
    // Interactive mode is one bit within the flags: 5 becomes 7 and then 5 again, with the other
    // bits kept.
    HLog::SetInteractive(true);
    EXPECT_TRUE(HLog::IsInteractive());
    EXPECT_TRUE(HLog::AreMessageBoxesEnabled());
    EXPECT_EQ(HLog::GetFlags(), 7u);
    HLog::SetInteractive(false);
    EXPECT_EQ(HLog::GetFlags(), 5u);
    EXPECT_EQ(HLog::SetDefaultOutputs(3), 0u);
    EXPECT_EQ(HLog::GetDefaultOutputs(), 3u);

    // A negative count means no stamps and is stored as given: the next EnableTimeStamp returns
    // -3. Enabling turns a negative count into 0 but keeps a 2, and disabling stores -1.
    EXPECT_EQ(HLog::SetTimeStampDecimals(-3), 0);
    EXPECT_FALSE(HLog::IsTimeStampEnabled());
    EXPECT_EQ(HLog::EnableTimeStamp(true), -3);
    EXPECT_EQ(HLog::GetTimeStampDecimals(), 0);
    HLog::SetTimeStampDecimals(2);
    EXPECT_EQ(HLog::EnableTimeStamp(true), 2);
    EXPECT_EQ(HLog::GetTimeStampDecimals(), 2);
    EXPECT_EQ(HLog::EnableTimeStamp(false), 2);
    EXPECT_EQ(HLog::GetTimeStampDecimals(), -1);
    // Initialize keeps the decimals for 0.
    HLog::Initialize(1, 0, 0, nullptr, false, 0, true, true);
    EXPECT_EQ(HLog::GetTimeStampDecimals(), -1);

    HLog::Shutdown();
    EXPECT_EQ(HLog::GetLevel(), 0);
    EXPECT_EQ(HLog::GetFlags(), 0u);
    // Not the 3 set above, and not 0 either.
    EXPECT_EQ(HLog::GetDefaultOutputs(), 12u);
}

TEST_F(HLogTest, FirstLogFileNamesTheApplication)
{
    std::string other = (dir / "other.log").string();
    // The name is the file name without its last extension, so ".v2" stays. The second path below
    // leaves that name alone.
    HLog::SetLogFile((dir / "Survey Tool.v2.log").string().c_str(), false);
    EXPECT_EQ(HLog::GetApplicationName(), "Survey Tool.v2");
    EXPECT_FALSE(HLog::IsLogFileOpen()); // level 0: the path is only stored
    HLog::SetLogFile(other.c_str(), false);
    EXPECT_EQ(HLog::GetApplicationName(), "Survey Tool.v2");
    EXPECT_EQ(HLog::GetLogPath(), other);
    // A null path keeps the stored one; the cast gives the null pointer its narrow type.
    HLog::SetLogFile(static_cast<const char*>(nullptr), false);
    EXPECT_EQ(HLog::GetLogPath(), other);
    // The wide name is stored as UTF-8, so U+00E6 turns into the bytes C3 A6.
    HLog::SetApplicationName(u"Wide \u00e6");
    EXPECT_EQ(HLog::GetApplicationName(), "Wide \xC3\xA6");
}

TEST_F(HLogTest, InteractiveModeOpensTheStoredPath)
{
    HLog::SetLogFile(path.c_str(), false);
    // From level 0 this raises the level to 1, sets the file flag and opens the path stored above.
    HLog::SetInteractiveMode(false, true);
    EXPECT_EQ(HLog::GetLevel(), 1);
    EXPECT_EQ(HLog::GetFlags(), unsigned(HLog::FlagLogFile));
    EXPECT_TRUE(HLog::IsLogFileOpen());
    HLog::Log(HLog::Error, "kept");
    // Level 1 admits errors but not warnings.
    HLog::Log(HLog::Warning, "gated");
    HLog::SetInteractiveMode(true, false);
    EXPECT_TRUE(HLog::IsInteractive());
    HLog::Shutdown();
    std::string text = scratch::ReadFile(path);
    // Severity names are padded to the width of "WARNING", hence the two spaces.
    EXPECT_NE(text.find("ERROR  : kept"), std::string::npos);
    EXPECT_EQ(text.find("gated"), std::string::npos);
}

TEST_F(HLogTest, ForceLogWritesAtLevelZeroToTheDefaultFile)
{
    // The test environment has to set XDG_DATA_HOME, because getenv returns null for a missing
    // variable and a std::string cannot be built from null.
    std::string expected = std::string(std::getenv("XDG_DATA_HOME")) + "/HVL/Logs/infrastructure_tests.log";
    EXPECT_EQ(HLog::DefaultLogPath(), expected);
    // Lines left by an earlier run would satisfy the searches below. Removing a file that does not
    // exist is no error.
    std::filesystem::remove(expected);
    HLog::ForceLog(HLog::Info, "forced %s", "narrow");
    // Forcing a line must not leave logging switched on, so this is checked before the second
    // call.
    EXPECT_EQ(HLog::GetLevel(), 0);
    EXPECT_EQ(HLog::GetFlags(), 0u);
    HLog::ForceLog(HLog::Debug, u"forced %s", u"wide");
    HLog::Shutdown();
    std::string text = scratch::ReadFile(expected);
    EXPECT_NE(text.find("INFO   : forced narrow\n"), std::string::npos);
    EXPECT_NE(text.find("DEBUG  : forced wide\n"), std::string::npos);
}

TEST_F(HLogTest, UnwritableFileKeepsOtherOutputs)
{
    // The parent is a file: the folder cannot be made and nothing opens.
    std::ofstream(dir / "plain").put('x');
    std::string bad = (dir / "plain" / "sub" / "x.log").string();
    HLog::Initialize(2, HLog::FlagLogFile | HLog::FlagConsole, 0, bad.c_str(), false, 0, true, true);
    EXPECT_FALSE(HLog::IsLogFileOpen());
    // Starts after Initialize, so that only the line logged next is compared.
    testing::internal::CaptureStdout();
    HLog::LogTo(HLog::OutConsole, HLog::Info, "still here");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "INFO   : still here\n");
    // A folder where the file should be: the stream fails, writes are dropped.
    std::filesystem::create_directories(dir / "taken.log");
    HLog::Shutdown();
    HLog::Initialize(2, HLog::FlagLogFile, 0, (dir / "taken.log").string().c_str(), false, 0, true, true);
    HLog::Log(HLog::Info, "dropped");
    HLog::Shutdown();
    // The failed open must leave the folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.log"));
}
