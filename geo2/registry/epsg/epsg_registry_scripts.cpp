// Rebuilding the dataset file from SQL scripts: the runner of one script
// (statements over several lines, ending where a trimmed line ends in ';')
// and the rebuild from a schema script and a data script.
#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Hvl::geo2 {

namespace {

constexpr int file_error = 1000;

std::string trimmed(const std::string& line)
{
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(line[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    return line.substr(begin, end - begin);
}

// Tabs become spaces; one fixed correction of an area name of older scripts.
std::string normalised_statement(std::string statement)
{
    for (char& c : statement)
        if (c == '\t')
            c = ' ';
    static constexpr const char wrong[] = "Colombia region";
    static constexpr const char right[] = "Colombia - region";
    for (std::size_t at = statement.find(wrong); at != std::string::npos;
         at = statement.find(wrong, at + sizeof(right) - 1))
        statement.replace(at, sizeof(wrong) - 1, right);
    return statement;
}

void remove_quietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

int epsg_registry::run_sql_script(sqlite3* connection, const char* script_file)
{
    std::ifstream in(script_file != nullptr ? script_file : "");
    if (!in) {
        report_error(file_error, nullptr, std::string());
        return 1;
    }
    if (connection == nullptr) {
        report_error(SQLITE_MISUSE, nullptr, std::string());
        return SQLITE_MISUSE;
    }
    int result = 1;
    std::string statement;
    std::string line;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (statement.empty())
            statement = line;
        else
            statement += " " + line;
        if (statement.empty() || statement.back() != ';')
            continue;
        char* message = nullptr;
        result = sqlite3_exec(connection, normalised_statement(statement).c_str(), nullptr, nullptr, &message);
        if (result != SQLITE_OK) {
            report_error(result, message, std::string());
            return result;
        }
        sqlite3_free(message);
        statement.clear();
    }
    return result;
}

bool epsg_registry::run_sql_scripts(const std::string& first_script, const std::string& second_script)
{
    close();
    if (dataset_path_.empty())
        return false;
    // Built beside the dataset and renamed over it only when both scripts
    // ran: a failing script leaves the old dataset as it was.
    const std::filesystem::path target(dataset_path_);
    const std::filesystem::path building(dataset_path_ + ".building");
    remove_quietly(building);
    sqlite3* database = nullptr;
    const int opened = sqlite3_open_v2(building.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        report_error(opened, nullptr, std::string());
        sqlite3_close_v2(database);
        remove_quietly(building);
        return false;
    }
    const bool built = run_sql_script(database, first_script.c_str()) == 0 &&
                       run_sql_script(database, second_script.c_str()) == 0;
    const bool closed = sqlite3_close(database) == SQLITE_OK;
    if (!built || !closed) {
        remove_quietly(building);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(building, target, error);
    if (error) {
        report_error(file_error, nullptr, "cannot replace " + dataset_path_);
        remove_quietly(building);
        return false;
    }
    return true;
}

} // namespace Hvl::geo2
