/*
 * Tests the building of --name="value" text from a map, the parsing of such text, and the reading
 * of a command line's tail and arguments. BuildArgumentString and ParseArgumentString work on
 * plain names, BuildCommandLine and ParseCommandLine on enumeration keys. Much of it fixes what
 * becomes of the output argument: replaced, merged, emptied or left as it was.
 */
#include "infrastructure/CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Names = std::map<std::string, std::string>;
using Keys = std::map<eCmdLineParamKey, std::string>;

TEST(CommandLine, BuildOrdersByNameAndQuotesValues)
{
    // Old text in the output shows that building replaces it instead of appending.
    std::string text = "stale";
    BuildCommandLine(text, {{CmdLineParamMode, "x"}, {CmdLineParamDatabase, "C:\\P\\db"}});
    EXPECT_EQ(text, "--database=\"C:\\P\\db\" --mode=\"x\"");

    // The keys are given out of name order and come out sorted by name; an empty value still gets
    // its pair of quotes.
    BuildCommandLine(text, {{CmdLineParamMode, "m"},
                            {CmdLineParamDatabase, "d"},
                            {CmdLineParamProjectSettings, "p s"},
                            {CmdLineParamExportFormat, ""}});
    EXPECT_EQ(text, "--database=\"d\" --export-format=\"\" --mode=\"m\" --project-settings=\"p s\"");

    BuildCommandLine(text, {});
    EXPECT_EQ(text, "");
}

TEST(CommandLine, QuoteIsRefusedAndLeavesEmptyText)
{
    const Names cases[] = {
        {{"a", "1"}, {"b", "say \"hi\""}}, // a later value, after an entry was appended
        {{"na\"me", "v"}},
        {{"a", "\""}},
    };
    for (const Names& values : cases) {
        std::string text = "stale";
        try {
            BuildArgumentString(text, values);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "One of the arguments names and/or values contains a quote (\")");
        }
        EXPECT_EQ(text, "");
    }
    std::string text = "stale";
    EXPECT_THROW(BuildCommandLine(text, {{CmdLineParamMode, "a\"b"}}), std::invalid_argument);
    EXPECT_EQ(text, "");
}

TEST(CommandLine, KeyOutsideTheEnumerationThrows)
{
    // Unlike a quote in a value, which empties the text, a key without a name leaves the old text
    // in place.
    std::string text = "kept";
    try {
        BuildCommandLine(text, {{static_cast<eCmdLineParamKey>(4), "x"}});
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Supplied argument is not part of eCmdLineParamKey");
    }
    EXPECT_EQ(text, "kept");
    EXPECT_THROW(CmdLineParamKeyFromName("Mode"), std::invalid_argument); // case-sensitive
    EXPECT_EQ(CmdLineParamKeyFromName("export-format"), CmdLineParamExportFormat);
}

TEST(CommandLine, ParseArgumentString)
{
    // An unquoted value keeps the blank before the next "--", so "abc " has four characters. The
    // later of two equal names wins, a name without "=" is dropped, and a missing closing quote
    // lets the value run to the end.
    const struct {
        const char* text;
        Names expected;
    } cases[] = {
        {"--mode=\"a  b\" --database=\"c\"", {{"mode", "a  b"}, {"database", "c"}}},
        {"--mode=\"1\" --mode=\"2\"", {{"mode", "2"}}},
        {"--mode=abc --database=\"x\"", {{"mode", "abc "}, {"database", "x"}}},
        {"--mode=abc", {{"mode", "abc"}}},
        {"--mode", {}},
        {"--a=\"1\" --b", {{"a", "1"}}},
        {"--mode=\"open", {{"mode", "open"}}},
        {"--mode=\"", {{"mode", ""}}},
        {"--mode=", {{"mode", ""}}},
        {"", {}},
        {"--", {}},
        {"no dashes=1", {}},
    };
    for (const auto& c : cases) {
        // The old entry must go even when the text yields nothing: the map is replaced, not
        // merged.
        Names values = {{"old", "gone"}};
        ParseArgumentString(values, c.text);
        EXPECT_EQ(values, c.expected) << c.text;
    }
}

TEST(CommandLine, BuiltTextParsesBack)
{
    // A blank or leading dashes inside a value could pass for the start of another argument; the
    // quotes prevent that.
    const Names values = {{"database", "C:\\P\\my db"}, {"mode", "--fast"}, {"x", ""}};
    std::string text;
    BuildArgumentString(text, values);
    Names back;
    ParseArgumentString(back, text);
    EXPECT_EQ(back, values);
}

TEST(CommandLine, ParseCommandLineKeepsKnownNamesAndExistingEntries)
{
    // Here the map is merged: "database" is not in the text and stays, "mode" is overwritten, and
    // the unknown "foo" is skipped without an exception.
    Keys values = {{CmdLineParamDatabase, "db"}, {CmdLineParamMode, "old"}};
    ParseCommandLine(values, "--foo=\"1\" --mode=\"new\"");
    EXPECT_EQ(values, (Keys{{CmdLineParamDatabase, "db"}, {CmdLineParamMode, "new"}}));
}

TEST(CommandLine, TailOfAGivenCommandLine)
{
    // A last character that is a quote changes the result: the third row gives only b, without its
    // quotes, while the extra d in the fourth gives the whole tail with quotes kept.
    const struct {
        const char* commandLine;
        const char* tail;
    } cases[] = {
        {"\"C:\\x\\prog.exe\" arg", "arg"},
        {"C:\\x\\prog.exe   a b", "a b"},
        {"\"C:\\x\\prog.exe\" \"a\" \"b\" \"c\"", "b"},                     // six quotes, ends in one
        {"\"C:\\x\\prog.exe\" \"a\" \"b\" \"c\" d", "\"a\" \"b\" \"c\" d"}, // does not end in a quote
        {"prog.exe", ""},
        {"prog", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCommandLineTail(std::string(c.commandLine)), c.tail) << c.commandLine;
}

TEST(CommandLine, ProcessArguments)
{
    CStringArray arguments;
    // Arguments are appended behind existing entries, so the program itself lands at index 1.
    arguments.Add("before");
    ASSERT_TRUE(GetCommandLineArguments(arguments));
    ASSERT_GE(arguments.GetSize(), 2);
    EXPECT_EQ(arguments[0], "before");
    EXPECT_NE(arguments[1].Find("infrastructure_tests"), -1);
    for (INT_PTR i = 0; i < arguments.GetSize(); ++i)
        EXPECT_EQ(arguments[i].Find('"'), -1);
}
