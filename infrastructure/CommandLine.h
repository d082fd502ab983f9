// Command-line texts of the suite's programs: named values written as
// --name="value", joined by single spaces, and read back; and the program's
// own command line, as a list of arguments or as the text behind the program
// name.
#pragma once

#include "platform/mfc/Collections.h"

#include <map>
#include <string>

// The known parameters and their names on the command line. The underlying
// type is fixed, so a value from outside the list can be held and refused.
enum eCmdLineParamKey : int {
    CmdLineParamMode = 0,            // "mode"
    CmdLineParamDatabase = 1,        // "database"
    CmdLineParamProjectSettings = 2, // "project-settings"
    CmdLineParamExportFormat = 3,    // "export-format"
};

// Joins the entries in map order as --name="value" separated by single
// spaces, with no trailing space. A name or value holding a double quote
// would break the quoting: the text is then emptied and
// std::invalid_argument thrown.
void BuildArgumentString(std::string& text, const std::map<std::string, std::string>& values);
// BuildArgumentString over the keys' names (so in the byte order of the
// names). A key outside the enumeration throws std::invalid_argument before
// anything is built; a quote throws as above.
void BuildCommandLine(std::string& text, const std::map<eCmdLineParamKey, std::string>& values);

// Clears values and reads every --name=value of the text: a quoted value is
// read exactly, an unquoted one runs up to the next "--" (spaces included) or
// the end. A later entry of a name replaces an earlier one.
void ParseArgumentString(std::map<std::string, std::string>& values, const std::string& text);
// Adds the entries of the text whose names are known to values (which is not
// cleared first); unknown names are skipped.
void ParseCommandLine(std::map<eCmdLineParamKey, std::string>& values, const std::string& text);

// The key whose name equals name exactly; std::invalid_argument otherwise.
eCmdLineParamKey CmdLineParamKeyFromName(const std::string& name);

// Appends the process's arguments, program path first, each as ANSI text
// with every double quote removed. True when at least one was appended.
bool GetCommandLineArguments(CStringArray& arguments);

// The part of the process's command line behind the program name.
std::string GetCommandLineTail();
// The same rules on a given command line: when it ends with a double quote
// and holds at least six, the second-to-last quoted argument; otherwise,
// when it contains ".exe", the text from the second character behind it,
// without leading white space; otherwise empty.
std::string GetCommandLineTail(const std::string& commandLine);
