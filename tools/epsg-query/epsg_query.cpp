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
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/settings.h"
#include "geo2/registry/startup.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Hvl::geo2;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: epsg_query [--dataset PATH] crs CODE [--towgs84] [--style N]\n"
                         "       epsg_query [--dataset PATH] search SOURCE TARGET [--bbox W,S,E,N] [--selection N]\n"
                         "       epsg_query [--dataset PATH] transformation CODE [--mode 0|1]\n"
                         "       epsg_query [--dataset PATH] identify FILE\n");
    return 2;
}

bool to_code(const std::string& text, epsg_code& code)
{
    char* end = nullptr;
    code = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0';
}

int crs_command(epsg_registry& registry, const std::vector<std::string>& args)
{
    epsg_code code = 0;
    if (args.empty() || !to_code(args[0], code))
        return usage();
    bool towgs84 = false;
    epsg_code style = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--towgs84")
            towgs84 = true;
        else if (args[i] == "--style" && i + 1 < args.size() && to_code(args[i + 1], style))
            ++i;
        else
            return usage();
    }
    wkt_naming::set_style(registry, static_cast<int>(style));
    std::string messages;
    const std::string text = registry.crs_wkt(code, towgs84, style != 0 ? 1 : 0, &messages);
    std::printf("%s\n%s\n", text.c_str(), messages.c_str());
    return text.empty() ? 1 : 0;
}

int search_command(epsg_registry& registry, const std::vector<std::string>& args)
{
    epsg_code source = 0;
    epsg_code target = 0;
    if (args.size() < 2 || !to_code(args[0], source) || !to_code(args[1], target))
        return usage();
    epsg_code area = 0;
    epsg_code selection = 1;
    for (size_t i = 2; i < args.size(); ++i) {
        double w = 0, s = 0, e = 0, n = 0;
        if (args[i] == "--bbox" && i + 1 < args.size() &&
            std::sscanf(args[i + 1].c_str(), "%lf,%lf,%lf,%lf", &w, &s, &e, &n) == 4) {
            registry.set_user_defined_area(w, e, s, n);
            area = user_defined_area_code;
            ++i;
        } else if (args[i] == "--selection" && i + 1 < args.size() && to_code(args[i + 1], selection)) {
            ++i;
        } else {
            return usage();
        }
    }
    std::string version;
    const epsg_code code = registry.find_transformation(source, target, area, static_cast<int>(selection), version);
    if (code == 0) {
        std::printf("no transformation from %lld to %lld\n", static_cast<long long>(source),
                    static_cast<long long>(target));
        return 1;
    }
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
    if (args.empty() || !to_code(args[0], code))
        return usage();
    epsg_code mode = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--mode" && i + 1 < args.size() && to_code(args[i + 1], mode) && (mode == 0 || mode == 1))
            ++i;
        else
            return usage();
    }
    std::string messages;
    const std::string text = registry.transformation_wkt_by_code(code, static_cast<int>(mode), &messages);
    std::printf("%s\n%s\n", text.c_str(), messages.c_str());
    return text.empty() ? 1 : 0;
}

int identify_command(epsg_registry& registry, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usage();
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "epsg_query: cannot read %s\n", args[0].c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    epsg_crs_codes codes;
    const bool valid = registry.identify_crs_text(text, codes);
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
    return valid ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dataset;
    if (args.size() >= 2 && args[0] == "--dataset") {
        dataset = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usage();
    if (dataset.empty()) {
        try {
            start();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "epsg_query: geo2 does not start: %s\n", error.what());
            return 1;
        }
        dataset = settings::find_file_path("EPSGGeodeticDataset.db", settings::setup_directory);
        if (dataset.empty()) {
            std::fprintf(stderr, "epsg_query: no dataset found in the geodesy data folders' Setup (use --dataset PATH)\n");
            return 2;
        }
    }
    epsg_registry registry(dataset);
    if (!registry.is_loaded()) {
        std::fprintf(stderr, "epsg_query: cannot open %s: %s\n", dataset.c_str(), registry.last_error().c_str());
        return 1;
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
    return usage();
}
