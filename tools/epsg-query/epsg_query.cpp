// epsg_query: the EPSG registry from the command line.
//
//   epsg_query [--dataset PATH] crs CODE [--towgs84] [--style N]
//   epsg_query [--dataset PATH] search SOURCE TARGET [--bbox W,S,E,N] [--selection N]
//   epsg_query [--dataset PATH] transformation CODE [--mode 0|1]
//   epsg_query [--dataset PATH] identify FILE
//
// Without --dataset it starts geo2 and opens the copy of EPSGGeodeticDataset.db
// in the geodesy data folders' Setup folder.
// crs prints the CRS text and, on a second line, the messages of the writers;
// search prints the chosen transformation, its version and accuracy;
// transformation prints the transformation's text (a negative code: the
// reverse) and, on a second line, the messages of the writer.
// identify prints the EPSG codes and flags found for the WKT CRS in FILE.
// Every failure prints one line on standard error naming what failed and
// why, and ends with status 1; a wrong command line prints its reason on
// that line, then the usage, and ends with status 2.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/settings.h"
#include "geo2/registry/startup.h"
#include "geo2/wkt/wkt_object.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Hvl::geo2;

namespace {

int usage(const std::string& reason)
{
    std::fprintf(stderr, "epsg_query: %s\n", reason.c_str());
    std::fprintf(stderr, "usage: epsg_query [--dataset PATH] crs CODE [--towgs84] [--style N]\n"
                         "       epsg_query [--dataset PATH] search SOURCE TARGET [--bbox W,S,E,N] [--selection N]\n"
                         "       epsg_query [--dataset PATH] transformation CODE [--mode 0|1]\n"
                         "       epsg_query [--dataset PATH] identify FILE\n");
    return 2;
}

int failed(const std::string& what, const std::string& why)
{
    std::string line = "epsg_query: " + what + ": " + why;
    // One line: the writers' messages end in blanks and may run together.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n'))
        line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

std::string code_text(epsg_code code) { return std::to_string(code); }

// The dataset's codes are 32-bit: a number beyond them is no code (and
// its negation, the reverse direction, stays defined).
constexpr long long largest_code = 2147483647;

bool to_integer(const std::string& text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0' && errno == 0;
}

bool to_code(const std::string& text, epsg_code& code)
{
    long long value = 0;
    if (!to_integer(text, value) || value < -largest_code || value > largest_code)
        return false;
    code = value;
    return true;
}

std::string bad_code(const std::string& text) { return "code " + text + ": not an EPSG code"; }

// The integer of an option's value when it is one of first..last.
bool to_choice(const std::string& text, long long first, long long last, long long& value)
{
    return to_integer(text, value) && value >= first && value <= last;
}

// W,S,E,N in degrees: four finite numbers, latitudes from south to north
// within +-90, longitudes within +-180 (a west bound east of the east bound
// crosses the 180th meridian). Empty when right, else the reason.
std::string read_box(const std::string& text, double box[4])
{
    const char* at = text.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        box[i] = std::strtod(at, &end);
        if (end == at || (i < 3 ? *end != ',' : *end != '\0'))
            return "--bbox " + text + ": not four numbers W,S,E,N";
        if (!std::isfinite(box[i]))
            return "--bbox " + text + ": a bound is not a finite number";
        at = end + 1;
    }
    if (std::fabs(box[0]) > 180.0 || std::fabs(box[2]) > 180.0)
        return "--bbox " + text + ": a longitude beyond 180 degrees";
    if (std::fabs(box[1]) > 90.0 || std::fabs(box[3]) > 90.0)
        return "--bbox " + text + ": a latitude beyond 90 degrees";
    if (box[1] > box[3])
        return "--bbox " + text + ": the south bound lies north of the north bound";
    return std::string();
}

int crs_command(epsg_registry& registry, const std::vector<std::string>& args)
{
    epsg_code code = 0;
    if (args.empty())
        return usage("crs: no code");
    if (!to_code(args[0], code))
        return usage("crs " + bad_code(args[0]));
    bool towgs84 = false;
    long long style = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--towgs84")
            towgs84 = true;
        else if (args[i] == "--style" && i + 1 == args.size())
            return usage("--style: no value");
        else if (args[i] == "--style" && !to_choice(args[i + 1], 0, 2, style))
            return usage("--style " + args[i + 1] + ": the style is 0, 1 or 2");
        else if (args[i] == "--style")
            ++i;
        else
            return usage("crs: unknown argument " + args[i]);
    }
    wkt_naming::set_style(registry, static_cast<int>(style));
    std::string messages;
    const std::string text = registry.crs_wkt(code, towgs84, style != 0 ? 1 : 0, &messages);
    if (text.empty())
        return failed("crs " + code_text(code),
                      messages.empty() ? (registry.crs_kind(code).empty() ? "no such CRS in the dataset"
                                                                          : "a CRS of a kind that has no text")
                                       : messages);
    std::printf("%s\n%s\n", text.c_str(), messages.c_str());
    return 0;
}

int search_command(epsg_registry& registry, const std::vector<std::string>& args)
{
    epsg_code source = 0;
    epsg_code target = 0;
    if (args.size() < 2)
        return usage("search: two codes wanted, SOURCE and TARGET");
    if (!to_code(args[0], source))
        return usage("search " + bad_code(args[0]));
    if (!to_code(args[1], target))
        return usage("search " + bad_code(args[1]));
    epsg_code area = 0;
    long long selection = 1;
    for (size_t i = 2; i < args.size(); ++i) {
        const bool option = args[i] == "--bbox" || args[i] == "--selection";
        if (!option)
            return usage("search: unknown argument " + args[i]);
        if (i + 1 == args.size())
            return usage(args[i] + ": no value");
        if (args[i] == "--bbox") {
            double box[4] = {};
            const std::string wrong = read_box(args[i + 1], box);
            if (!wrong.empty())
                return usage(wrong);
            registry.set_user_defined_area(box[0], box[2], box[1], box[3]);
            area = user_defined_area_code;
        } else if (!to_choice(args[i + 1], 0, 2, selection)) {
            return usage("--selection " + args[i + 1] + ": the selection is 0, 1 or 2");
        }
        ++i;
    }
    std::string version;
    const epsg_code code = registry.find_transformation(source, target, area, static_cast<int>(selection), version);
    if (code == 0)
        return failed("search " + code_text(source) + " " + code_text(target),
                      "no transformation from " + code_text(source) + " to " + code_text(target));
    const std::string accuracy =
        registry.select_text("coord_op_code", code, "coord_op_accuracy", "epsg_coordoperation", "");
    const std::string name = registry.select_text("coord_op_code", code, "coord_op_name", "epsg_coordoperation", "");
    std::printf("%lld %s (%s) accuracy %s m\n", static_cast<long long>(code), name.c_str(),
                version.c_str(), accuracy.empty() ? "unknown" : accuracy.c_str());
    return 0;
}

int transformation_command(epsg_registry& registry, const std::vector<std::string>& args)
{
    epsg_code code = 0;
    if (args.empty())
        return usage("transformation: no code");
    if (!to_code(args[0], code))
        return usage("transformation " + bad_code(args[0]));
    long long mode = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--mode")
            return usage("transformation: unknown argument " + args[i]);
        if (i + 1 == args.size())
            return usage("--mode: no value");
        if (!to_choice(args[i + 1], 0, 1, mode))
            return usage("--mode " + args[i + 1] + ": the mode is 0 or 1");
        ++i;
    }
    std::string messages;
    const std::string text = registry.transformation_wkt_by_code(code, static_cast<int>(mode), &messages);
    if (text.empty())
        return failed("transformation " + code_text(code), messages.empty() ? "no text" : messages);
    std::printf("%s\n%s\n", text.c_str(), messages.c_str());
    return 0;
}

int identify_command(epsg_registry& registry, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usage("identify: one file wanted");
    struct stat status {};
    if (::stat(args[0].c_str(), &status) != 0)
        return failed("identify " + args[0], std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return failed("identify " + args[0], S_ISDIR(status.st_mode) ? "is a directory" : "is no regular file");
    std::ifstream in(args[0], std::ios::binary);
    if (!in)
        return failed("identify " + args[0], std::strerror(errno));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return failed("identify " + args[0], "read error");
    wkt::wkt_object tree;
    std::string reason;
    if (!tree.parse(text, reason))
        return failed("identify " + args[0], "not read: " + reason);
    if (tree.first_child() == nullptr)
        return failed("identify " + args[0], "not read: no WKT node in the file");
    epsg_crs_codes codes;
    std::string why;
    const bool valid = registry.identify_crs(&tree, codes, &why);
    const auto line = [](const char* field, epsg_code value) {
        std::printf("%s %lld\n", field, static_cast<long long>(value));
    };
    line("geographic", codes.geographic);
    line("projected", codes.projected);
    line("compound", codes.compound);
    line("vertical", codes.vertical);
    line("geodetic_datum", codes.geodetic_datum);
    line("projection_method", codes.projection_method);
    line("horizontal_unit", codes.horizontal_unit);
    line("vertical_datum", codes.vertical_datum);
    line("vertical_unit", codes.vertical_unit);
    line("area_of_use", codes.area_of_use);
    line("geocentric", codes.geocentric);
    line("vertical_identified", codes.vertical_identified);
    line("horizontal_identified", codes.horizontal_identified);
    line("valid", codes.valid);
    line("fitted", codes.fitted);
    // A GEOCCS is no horizontal CRS, so never "valid": its own code is the
    // answer.
    const wkt::wkt_object* first = tree.first_child();
    const bool geocentric = first->keyword() == "GEOCCS" && codes.geocentric != 0;
    if (!valid && !geocentric)
        return failed("identify " + args[0], codes.fitted    ? "a fitted CRS has no EPSG code"
                                             : !why.empty() ? why
                                                            : "no EPSG CRS matches the text");
    return 0;
}

} // namespace

int run(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dataset;
    if (args.size() >= 2 && args[0] == "--dataset") {
        dataset = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usage("no command");
    if (dataset.empty()) {
        try {
            start();
        } catch (const std::exception& error) {
            return failed("geo2", std::string("does not start: ") + error.what());
        }
        dataset = settings::find_file_path("EPSGGeodeticDataset.db", settings::setup_directory);
        if (dataset.empty())
            return failed("dataset", "no dataset found in the geodesy data folders' Setup (use --dataset PATH)");
    }
    struct stat status {};
    if (::stat(dataset.c_str(), &status) != 0)
        return failed("dataset " + dataset, std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return failed("dataset " + dataset, S_ISDIR(status.st_mode) ? "is a directory" : "is no regular file");
    epsg_registry registry(dataset);
    // An empty, foreign or cut-off file opens as a database all the same:
    // its tables are missing or unreadable, and so are the units.
    if (!registry.is_loaded() || !registry.last_error().empty() || registry.unit_table().empty()) {
        std::string why = "its tables cannot be read";
        char head[16] = {};
        std::ifstream file(dataset, std::ios::binary);
        file.read(head, sizeof head);
        if (status.st_size == 0)
            why = "the file is empty";
        else if (file.gcount() < static_cast<std::streamsize>(sizeof head) ||
                 std::memcmp(head, "SQLite format 3", sizeof head) != 0)
            why = "the file is no SQLite database";
        else if (!registry.last_error().empty())
            why += " (" + registry.last_error() + ")";
        return failed("dataset " + dataset, "not an EPSG dataset: " + why);
    }
    // A dataset without one of the tables the registry reads answers
    // queries with nothing, which the commands would print as a result.
    if (const std::string table = registry.missing_table(); !table.empty()) {
        std::string why = "its table " + table + " is missing or empty";
        if (!registry.last_error().empty())
            why += " (" + registry.last_error() + ")";
        return failed("dataset " + dataset, "not an EPSG dataset: " + why);
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "crs")
        return crs_command(registry, args);
    if (command == "search")
        return search_command(registry, args);
    if (command == "transformation")
        return transformation_command(registry, args);
    if (command == "identify")
        return identify_command(registry, args);
    return usage("unknown command " + command);
}

int main(int argc, char** argv)
{
    int status = 0;
    try {
        status = run(argc, argv);
    } catch (const std::exception& error) {
        status = failed("stopped", error.what());
    }
    // What was printed reaches its file only here: a full disk or a closed
    // pipe is a failure like any other.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const std::string why = errno != 0 ? std::strerror(errno) : "write error";
        const int failure = failed("standard output", why);
        return status != 0 ? status : failure;
    }
    return status;
}
