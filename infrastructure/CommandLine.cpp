/*
 * Builds and reads command-line texts of named values and fetches the arguments of the running
 * process. The typed functions translate between keys and names through one table and leave the
 * text work to the string versions. The process functions start from the null-separated list in
 * /proc/self/cmdline; GetCommandLineTail joins it into a single text again and applies the quote
 * and .exe rules to that.
 */
#include "infrastructure/CommandLine.h"

#include "infrastructure/CodePageConversion.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace
{

constexpr const char* kQuoteMessage = "One of the arguments names and/or values contains a quote (\")";
constexpr const char* kUnknownKeyMessage = "Supplied argument is not part of eCmdLineParamKey";

// Indexed by the value of eCmdLineParamKey, so the order must follow the enumeration. The bounds
// in BuildCommandLine and CmdLineParamKeyFromName are written out as numbers and have to change
// with the table.
constexpr const char* kKeyNames[] = {"mode", "database", "project-settings", "export-format"};

bool IsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The process's arguments as the system hands them over (file system bytes).
std::vector<std::string> ProcessArguments()
{
    std::vector<std::string> arguments;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in)
        return arguments;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each argument ends with a null, so two nulls in a row give an empty argument: a, null, null,
    // b, null is read as "a", "" and "b". A last piece without its null is still taken.
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// An argument as a command line shows it: quoted when it holds white space
// or is empty.
std::string QuotedArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t") == std::string::npos)
        return argument;
    return "\"" + argument + "\"";
}

CString ToAnsi(const std::string& argument)
{
    try {
        return Utf8ToMbcs(argument);
    } catch (...) {
        return StdStringToCString(argument); // not UTF-8: keep the bytes
    }
}

std::string TrimLeadingSpace(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && IsTrailingSpace(text[start]))
        ++start;
    return text.substr(start);
}

// The rule of the quoted second-to-last argument; false when it does not
// apply.
bool QuotedTail(const std::string& commandLine, std::string& tail)
{
    std::vector<size_t> quotes;
    for (size_t i = 0; i < commandLine.size(); ++i)
        if (commandLine[i] == '"')
            quotes.push_back(i);
    if (commandLine.empty() || commandLine.back() != '"' || quotes.size() < 6)
        return false;
    // As the text ends with a quote, the final two quotes enclose the last argument and the two
    // before them the one wanted. In "p" "a" "b" these are the third and fourth of six quotes, so
    // the tail is a.
    const size_t open = quotes[quotes.size() - 4];
    const size_t close = quotes[quotes.size() - 3];
    tail = commandLine.substr(open + 1, close - open - 1);
    return true;
}

} // namespace

void BuildArgumentString(std::string& text, const std::map<std::string, std::string>& values)
{
    text.clear();
    for (const auto& [name, value] : values) {
        if (name.find('"') != std::string::npos || value.find('"') != std::string::npos) {
            text.clear();
            throw std::invalid_argument(kQuoteMessage);
        }
        text += "--";
        text += name;
        text += "=\"";
        text += value;
        text += "\" ";
    }
    // Removes the separator behind the last entry; spaces inside a value are protected by its
    // closing quote.
    while (!text.empty() && IsTrailingSpace(text.back()))
        text.pop_back();
}

void BuildCommandLine(std::string& text, const std::map<eCmdLineParamKey, std::string>& values)
{
    std::map<std::string, std::string> byName;
    for (const auto& [key, value] : values) {
        const int index = static_cast<int>(key);
        if (index < 0 || index > 3)
            throw std::invalid_argument(kUnknownKeyMessage);
        // The names are gathered first, so an unknown key throws while text is still untouched.
        byName[kKeyNames[index]] = value;
    }
    BuildArgumentString(text, byName);
}

void ParseArgumentString(std::map<std::string, std::string>& values, const std::string& text)
{
    values.clear();
    size_t position = 0;
    for (;;) {
        const size_t dashes = text.find("--", position);
        if (dashes == std::string::npos)
            return;
        const size_t nameStart = dashes + 2;
        if (nameStart + 1 >= text.size())
            return;
        const size_t equals = text.find('=', nameStart);
        if (equals == std::string::npos)
            return;
        const std::string name = text.substr(nameStart, equals - nameStart);

        size_t valueStart;
        size_t valueEnd;
        if (equals + 1 < text.size() && text[equals + 1] == '"') {
            valueStart = equals + 2;
            valueEnd = text.find('"', valueStart);
        } else {
            valueStart = equals + 1;
            // An unquoted value keeps the spaces before the next dashes: --a=1 --b=2 gives a the
            // value "1 " and b the value "2".
            valueEnd = text.find("--", valueStart);
        }
        // No closing quote and no further dashes: the rest of the text is the value, which is
        // empty for --a= alone.
        if (valueEnd == std::string::npos) {
            values[name] = text.substr(std::min(valueStart, text.size()));
            return;
        }
        values[name] = text.substr(valueStart, valueEnd - valueStart);
        // Goes on at the closing quote or at the next dashes, so dashes inside a quoted value are
        // not taken for an entry.
        position = valueEnd;
    }
}

void ParseCommandLine(std::map<eCmdLineParamKey, std::string>& values, const std::string& text)
{
    std::map<std::string, std::string> byName;
    ParseArgumentString(byName, text);
    for (const auto& [name, value] : byName) {
        try {
            // The key is looked up before the map creates an entry, so an unknown name adds
            // nothing.
            values[CmdLineParamKeyFromName(name)] = value;
        } catch (const std::invalid_argument&) {
            // an unknown name is not ours to read
        }
    }
}

eCmdLineParamKey CmdLineParamKeyFromName(const std::string& name)
{
    for (int i = 0; i < 4; ++i)
        if (name == kKeyNames[i])
            return static_cast<eCmdLineParamKey>(i);
    throw std::invalid_argument(kUnknownKeyMessage);
}

bool GetCommandLineArguments(CStringArray& arguments)
{
    const std::vector<std::string> all = ProcessArguments();
    for (const std::string& argument : all) {
        CString text = ToAnsi(argument);
        text.Remove('"');
        arguments.Add(text);
    }
    return !all.empty();
}

std::string GetCommandLineTail()
{
    const std::vector<std::string> arguments = ProcessArguments();
    if (arguments.empty())
        return std::string();
    std::string commandLine = QuotedArgument(arguments[0]);
    // Taken before the arguments are added: for /opt/app --mode=x it is 8, and the tail becomes
    // --mode=x.
    const size_t programEnd = commandLine.size();
    for (size_t i = 1; i < arguments.size(); ++i)
        commandLine.append(" ").append(QuotedArgument(arguments[i]));

    std::string tail;
    if (QuotedTail(commandLine, tail))
        return tail;
    if (commandLine.find(".exe") != std::string::npos)
        return GetCommandLineTail(commandLine);
    // A program file here has no ".exe" to find the end of its name by; its
    // name ends where the first argument does.
    return TrimLeadingSpace(commandLine.substr(programEnd));
}

std::string GetCommandLineTail(const std::string& commandLine)
{
    std::string tail;
    if (QuotedTail(commandLine, tail))
        return tail;
    const size_t exe = commandLine.find(".exe");
    if (exe == std::string::npos)
        return std::string();
    // Skips the four characters of .exe and one more, which is the closing quote of a quoted
    // program name or the space behind a plain one. For "p.exe" -x the remaining space is then
    // trimmed, leaving -x.
    const size_t start = exe + 5;
    if (start >= commandLine.size())
        return std::string();
    return TrimLeadingSpace(commandLine.substr(start));
}
