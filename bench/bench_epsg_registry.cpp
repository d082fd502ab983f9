// The EPSG registry on the committed v9.6 dataset: constructing it (open
// and every load-time table) beside a fresh PROJ context's CRS list of the
// EPSG authority, a unit by code beside PROJ's unit look-up, the two
// in-memory look-ups PROJ has no counterpart of (a name to its code, the
// overlap ratio of two areas), the WKT text of a CRS by code (with and
// without TOWGS84) beside PROJ's WKT1 of the same code, and the
// transformation search beside PROJ's operation search in the same box,
// the WKT text of a transformation by code beside PROJ's WKT2 of it, and
// the identification of a WKT CRS without AUTHORITY elements beside
// PROJ's proj_create and proj_identify of the same text.
// Ratios to PROJ (of processor time, from items per second) are printed
// after the runs; run it on one core (taskset) for figures others reproduce.
#include "ns_per_point_reporter.h"
#include "geo2/registry/epsg/epsg_registry.h"

#include <benchmark/benchmark.h>
#include <proj.h>
#include <proj_experimental.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace Hvl::geo2;

namespace {

// The shared registry is built on the first call and kept until the program ends. The benchmarks
// call this ahead of their timed loops, so reading the dataset falls outside their figures. It is
// handed out non-const because load_all_areas changes it, and what one benchmark loads stays
// loaded for those that run later.
epsg_registry& loaded_registry()
{
    static epsg_registry registry(HVL_EPSG_DATASET);
    return registry;
}

// The registry is a local of the loop body, so each iteration opens the dataset anew and its
// destructor is timed along with its constructor. The shared registry cannot serve here, as it is
// built only once.
void BM_Hvl_ConstructRegistry(benchmark::State& state)
{
    for (auto _ : state) {
        epsg_registry registry(HVL_EPSG_DATASET);
        if (!registry.is_loaded()) {
            // SkipWithError only marks the run as failed; inside a range-for loop the break is
            // needed as well, or the rest of the body would still run. The other loops here follow
            // the same pattern.
            state.SkipWithError("dataset not loaded");
            break;
        }
        benchmark::DoNotOptimize(registry.crs_name_table().size());
    }
    // One item per iteration makes items per second equal to calls per second, the figure the
    // ratios printed by main are taken from. A benchmark that handled several items per iteration
    // would have to count them here.
    state.SetItemsProcessed(state.iterations());
}

// The context is created and destroyed within each iteration, so PROJ has to open its database
// every time, as the registry does on construction. With a context kept across iterations, later
// ones would profit from what it had already opened and cached.
void BM_Proj_CrsInfoListFromDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        PJ_CONTEXT* context = proj_context_create();
        int count = 0;
        PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(context, "EPSG", nullptr, &count);
        if (list == nullptr || count == 0) {
            state.SkipWithError("no CRS list");
            proj_context_destroy(context);
            break;
        }
        benchmark::DoNotOptimize(count);
        // The list is the caller's to free, and it goes before the context it was made with.
        proj_crs_info_list_destroy(list);
        proj_context_destroy(context);
    }
    state.SetItemsProcessed(state.iterations());
}

// The two arrays are parallel: entry n of one is the same unit as entry n of the other, so both
// sides look up the same codes in the same order. PROJ takes codes as text, and having the texts
// written out keeps number formatting out of its time.
constexpr std::array<epsg_code, 4> unit_codes{9001, 9003, 9102, 9105};
constexpr std::array<const char*, 4> unit_texts{"9001", "9003", "9102", "9105"};

// The codes are taken in turn: i = 0 to 3 gives 9001, 9003, 9102, 9105, and i = 4 starts again at
// 9001. The unit object is made once and filled again by each look-up, so its construction is not
// timed.
void BM_Hvl_UnitByCode(benchmark::State& state)
{
    const epsg_registry& registry = loaded_registry();
    unit_of_measure unit;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.unit_by_code(unit_codes[i++ % unit_codes.size()], unit));
        benchmark::DoNotOptimize(unit.factor());
    }
    state.SetItemsProcessed(state.iterations());
}

// One context serves the whole run, the counterpart of the registry already loaded on the other
// side: opening the database weighs on the first look-up only. The name and category pointers
// belong to PROJ and are not freed here.
void BM_Proj_UomGetInfoFromDatabase(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    std::size_t i = 0;
    for (auto _ : state) {
        const char* name = nullptr;
        const char* category = nullptr;
        double factor = 0.0;
        if (!proj_uom_get_info_from_database(context, "EPSG", unit_texts[i++ % unit_texts.size()], &name, &factor,
                                             &category)) {
            state.SkipWithError("unit not found");
            break;
        }
        benchmark::DoNotOptimize(factor);
    }
    proj_context_destroy(context);
    state.SetItemsProcessed(state.iterations());
}

void BM_Hvl_CodeByName(benchmark::State& state)
{
    const epsg_registry& registry = loaded_registry();
    // The names are std::string objects made before the loop, so that no string is built from a
    // literal during a timed look-up. The call to geographic_crs_codes() does stand inside the
    // loop and counts towards the time.
    const std::array<std::string, 4> names{"GCS_WGS_84", "Amersfoort", "ETRS89", "NAD83(HARN)"};
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.code_by_name(registry.geographic_crs_codes(), names[i++ % names.size()]));
    state.SetItemsProcessed(state.iterations());
}

void BM_Hvl_AreaOverlapRatio(benchmark::State& state)
{
    epsg_registry& registry = loaded_registry();
    // The areas are loaded before the timed loop, which then measures the ratio alone and not the
    // loading.
    registry.load_all_areas();
    // Three pairs taken in turn, so i = 3 comes back to the first one, 1275 with 1262. Area 1275
    // stands first in one pair and second in another.
    const std::array<std::pair<epsg_code, epsg_code>, 3> pairs{{{1275, 1262}, {1094, 2374}, {2330, 1275}}};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [first, second] = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(registry.area_overlap_ratio(first, second));
    }
    state.SetItemsProcessed(state.iterations());
}

// The argument of the run chooses the form of the text: 0 without TOWGS84, 1 with it. The same
// code is asked in every iteration, so this is the time of a repeated call; BM_Hvl_CrsWktFirstCall
// takes codes not asked before.
void BM_Hvl_CrsWkt(benchmark::State& state)
{
    epsg_registry& registry = loaded_registry();
    const bool towgs84 = state.range(0) != 0;
    registry.load_all_areas();
    for (auto _ : state) {
        std::string err;
        const std::string text = registry.crs_wkt(28992, towgs84, 0, &err);
        // An empty text is taken as failure and ends the run, so that a quick failure cannot pass
        // for a quick answer.
        if (text.empty()) {
            state.SkipWithError("no text");
            break;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The first call for each code: 2000 distinct projected CRS, each asked
// once, beside PROJ's first WKT1 of the same codes in a fresh context.
std::vector<epsg_code> first_call_codes()
{
    // Codes up to and including 2000 are passed over, and the list stops growing at 2000 entries;
    // if the set has fewer that qualify, the list is shorter and callers that index modulo its
    // size ask some codes twice. It is drawn from the shared registry, so that building it asks
    // nothing of the registry under test. Both first-call benchmarks use it and so get the same
    // codes in the same order.
    std::vector<epsg_code> codes;
    for (const epsg_code code : loaded_registry().projected_crs_set())
        if (code > 2000 && codes.size() < 2000)
            codes.push_back(code);
    return codes;
}

void BM_Hvl_CrsWktFirstCall(benchmark::State& state)
{
    // A registry of its own, not the shared one, which other benchmarks may already have asked for
    // texts. It is built and its areas are loaded before the loop, so only the calls for the texts
    // are timed.
    epsg_registry registry(HVL_EPSG_DATASET);
    registry.load_all_areas();
    const std::vector<epsg_code> codes = first_call_codes();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.crs_wkt(codes[i++ % codes.size()], false, 0, nullptr).size());
    state.SetItemsProcessed(state.iterations());
}

// The context is new to this run but kept through it, as the registry is on the other side. Each
// code comes up once, so no CRS has been asked of this context before.
void BM_Proj_CrsAsWkt1FirstCall(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE); // the methods PROJ cannot write are not errors here
    const std::vector<epsg_code> codes = first_call_codes();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string code = std::to_string(codes[i++ % codes.size()]);
        PJ* crs = proj_create_from_database(context, "EPSG", code.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
        // A CRS that PROJ cannot create is passed over and still counts as an iteration, and a
        // null text is no error either. proj_destroy accepts null, so the call below needs no
        // check.
        if (crs != nullptr)
            benchmark::DoNotOptimize(proj_as_wkt(context, crs, PJ_WKT1_GDAL, nullptr));
        proj_destroy(crs);
    }
    proj_context_destroy(context);
    state.SetItemsProcessed(state.iterations());
}

// PROJ starts from the code in every iteration, as crs_wkt does, so creating the CRS from the
// database is part of the time. With argument 1 the CRS is first bound to WGS 84, which is what
// gives the WKT1 text its TOWGS84 element.
void BM_Proj_CrsAsWkt1(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    const bool bound = state.range(0) != 0;
    for (auto _ : state) {
        PJ* crs = proj_create_from_database(context, "EPSG", "28992", PJ_CATEGORY_CRS, 0, nullptr);
        PJ* written = bound ? proj_crs_create_bound_crs_to_WGS84(context, crs, nullptr) : crs;
        // The text belongs to the object it was written from, so it has to be used before that
        // object is destroyed.
        const char* text = written != nullptr ? proj_as_wkt(context, written, PJ_WKT1_GDAL, nullptr) : nullptr;
        if (text == nullptr) {
            state.SkipWithError("no text");
            proj_destroy(crs);
            break;
        }
        benchmark::DoNotOptimize(text);
        // Without binding, written and crs are the same pointer, and destroying both would free
        // one object twice.
        if (written != crs)
            proj_destroy(written);
        proj_destroy(crs);
    }
    proj_context_destroy(context);
    state.SetItemsProcessed(state.iterations());
}

// ED50 to WGS 84 in the area of 23031 (ED50 / UTM zone 31N, EPSG area 1634).
void BM_Hvl_FindTransformation(benchmark::State& state)
{
    epsg_registry& registry = loaded_registry();
    registry.load_all_areas();
    for (auto _ : state) {
        std::string version;
        // The search returns the code and hands back a version through its last argument; a code
        // of 0 means that nothing was found.
        const epsg_code code = registry.find_transformation(4230, 4326, 1634, 2, version);
        if (code == 0) {
            state.SkipWithError("no transformation");
            break;
        }
        benchmark::DoNotOptimize(code);
    }
    state.SetItemsProcessed(state.iterations());
}

// The source and target CRS are made once, before the loop, because only the search is to be
// timed. The factory context is made anew in each iteration, so setting the search's conditions is
// part of the time, as passing the area and the selection is on the other side.
void BM_Proj_CreateOperations(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* source = proj_create_from_database(context, "EPSG", "4230", PJ_CATEGORY_CRS, 0, nullptr);
    PJ* target = proj_create_from_database(context, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr);
    for (auto _ : state) {
        PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(context, nullptr);
        // The box is given as west, south, east, north in degrees: longitudes 0 to 6.01, latitudes
        // 38.56 to 82.41. It stands for the area that BM_Hvl_FindTransformation names by code
        // 1634, so the two have to be changed together.
        proj_operation_factory_context_set_area_of_interest(context, factory, 0.0, 38.56, 6.01, 82.41);
        // Partial intersection admits operations whose area only meets the box; PROJ's default
        // asks that the area contain it whole.
        proj_operation_factory_context_set_spatial_criterion(context, factory,
                                                             PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
        // With availability ignored, PROJ ranks operations as if every grid were present, so the
        // outcome does not depend on the grids installed on the machine.
        proj_operation_factory_context_set_grid_availability_use(context, factory,
                                                                 PROJ_GRID_AVAILABILITY_IGNORED);
        PJ_OBJ_LIST* list = proj_create_operations(context, source, target, factory);
        if (list == nullptr || proj_list_get_count(list) == 0) {
            state.SkipWithError("no operation");
            proj_list_destroy(list);
            proj_operation_factory_context_destroy(factory);
            break;
        }
        benchmark::DoNotOptimize(proj_list_get_count(list));
        proj_list_destroy(list);
        proj_operation_factory_context_destroy(factory);
    }
    // The CRS objects were made in this context and are destroyed before it.
    proj_destroy(source);
    proj_destroy(target);
    proj_context_destroy(context);
    state.SetItemsProcessed(state.iterations());
}

// Code 1314 is also what BM_Proj_TransformationAsWkt asks of PROJ; the two must keep the same code
// for their ratio to mean anything.
void BM_Hvl_TransformationWkt(benchmark::State& state)
{
    epsg_registry& registry = loaded_registry();
    for (auto _ : state) {
        std::string err;
        const std::string text = registry.transformation_wkt_by_code(1314, 0, &err);
        if (text.empty()) {
            state.SkipWithError("no text");
            break;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// ---- identification of a WKT CRS ----
// projinfo -o WKT1_GDAL --single-line -q EPSG:32631 (PROJ 9.1.1) with every
// AUTHORITY element removed; the second text has its PROJCS renamed, so
// that only the parameters of the candidates on WGS 84 can find it.
const std::array<std::string, 2> identify_texts = {
    "PROJCS[\"WGS 84 / UTM zone 31N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]",
    "PROJCS[\"Renamed\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]",
};

// The argument picks the text: 0 the one with its usual name, 1 the renamed one. Both describe the
// same CRS, so 32631 is the right answer to each, and any other ends the run as an error.
void BM_Hvl_IdentifyCrsText(benchmark::State& state)
{
    epsg_registry& registry = loaded_registry();
    const std::string& text = identify_texts[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        // Made anew in each iteration, so that an answer left from the one before cannot satisfy
        // the check on the projected code.
        epsg_crs_codes codes;
        if (!registry.identify_crs_text(text, codes) || codes.projected != 32631) {
            state.SkipWithError("not identified");
            break;
        }
        benchmark::DoNotOptimize(codes);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Proj_TransformationAsWkt(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    for (auto _ : state) {
        // The operation is created from its code in every iteration, since
        // transformation_wkt_by_code also starts from the code. If it cannot be created, text
        // stays null and the run ends with an error.
        PJ* operation = proj_create_from_database(context, "EPSG", "1314", PJ_CATEGORY_COORDINATE_OPERATION, 0,
                                                  nullptr);
        const char* text = operation != nullptr ? proj_as_wkt(context, operation, PJ_WKT2_2019, nullptr) : nullptr;
        if (text == nullptr) {
            state.SkipWithError("no text");
            proj_destroy(operation);
            break;
        }
        benchmark::DoNotOptimize(text);
        proj_destroy(operation);
    }
    proj_context_destroy(context);
    state.SetItemsProcessed(state.iterations());
}

// Parsing the text is timed together with the search, because identify_crs_text also starts from
// the bare text. Candidates are limited to the EPSG authority, and one candidate or more counts as
// found.
void BM_Proj_CreateAndIdentify(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    const std::string& text = identify_texts[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        PJ* crs = proj_create(context, text.c_str());
        int* confidence = nullptr;
        PJ_OBJ_LIST* found = crs != nullptr ? proj_identify(context, crs, "EPSG", nullptr, &confidence) : nullptr;
        if (found == nullptr || proj_list_get_count(found) == 0) {
            state.SkipWithError("PROJ found nothing");
            proj_list_destroy(found);
            proj_destroy(crs);
            break;
        }
        benchmark::DoNotOptimize(proj_list_get_count(found));
        // The confidence values come as an array of their own, separate from the list of
        // candidates, and the caller has to free both.
        proj_int_list_destroy(confidence);
        proj_list_destroy(found);
        proj_destroy(crs);
    }
    proj_context_destroy(context);
    state.SetItemsProcessed(state.iterations());
}

// Benchmarks run in the order they are registered, so in a full run this one is the first to call
// loaded_registry() and the shared registry is built here, ahead of its loop. Arg(0) and Arg(1)
// add "/0" and "/1" to the name, and main looks the results up by those full names.
BENCHMARK(BM_Hvl_IdentifyCrsText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Proj_CreateAndIdentify)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_Hvl_ConstructRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Proj_CrsInfoListFromDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hvl_UnitByCode);
BENCHMARK(BM_Proj_UomGetInfoFromDatabase);
BENCHMARK(BM_Hvl_CodeByName);
BENCHMARK(BM_Hvl_AreaOverlapRatio);
BENCHMARK(BM_Hvl_CrsWkt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// The fixed count keeps each code to a single call: it matches the limit of 2000 in
// first_call_codes, and a higher one would wrap round to codes already asked. It also becomes part
// of the name, as "/iterations:2000", so the limit, both registrations and the look-up in main go
// together.
BENCHMARK(BM_Hvl_CrsWktFirstCall)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Proj_CrsAsWkt1FirstCall)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Proj_CrsAsWkt1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hvl_FindTransformation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Proj_CreateOperations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hvl_TransformationWkt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Proj_TransformationAsWkt)->Unit(benchmark::kMicrosecond);

} // namespace

// The benchmarks run first, with the reporter collecting their times, and the summary is then
// printed from it. A time is used only if it is above zero, which also keeps the divisor of a
// ratio from being zero. The times are in nanoseconds: 150000000 / 1e6 prints as 150.0 ms.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    NsPerPointReporter report;
    benchmark::RunSpecifiedBenchmarks(&report);
    const double construct = report.time_of("BM_Hvl_ConstructRegistry");
    const double crs_list = report.time_of("BM_Proj_CrsInfoListFromDatabase");
    if (construct > 0.0 && crs_list > 0.0)
        std::printf("registry construction: %.1f ms, PROJ CRS list of a fresh context %.1f ms, ratio %.2f (goal <= 1.0)\n",
                    construct / 1e6, crs_list / 1e6, construct / crs_list);
    const double unit = report.time_of("BM_Hvl_UnitByCode");
    const double proj_unit = report.time_of("BM_Proj_UomGetInfoFromDatabase");
    if (unit > 0.0 && proj_unit > 0.0)
        std::printf("unit_by_code: %.3f us, PROJ proj_uom_get_info_from_database %.3f us, ratio %.4f (goal <= 1.0)\n",
                    unit / 1e3, proj_unit / 1e3, unit / proj_unit);
    // PROJ has no counterpart to this look-up or to the overlap ratio below, so each is held
    // against a fixed time instead of a ratio.
    if (const double name = report.time_of("BM_Hvl_CodeByName"); name > 0.0)
        std::printf("code_by_name: %.3f us per call (goal < 0.5 us)\n", name / 1e3);
    if (const double overlap = report.time_of("BM_Hvl_AreaOverlapRatio"); overlap > 0.0)
        std::printf("area_overlap_ratio: %.3f us per call (goal < 0.2 us)\n", overlap / 1e3);
    // Prints one comparison in microseconds, or nothing unless both times are above zero. Times of
    // 42000 and 60000 ns give 42.0 us, 60.0 us and ratio 0.70; a ratio above 1 means slower than
    // PROJ. The names must match the registered ones exactly, with their argument suffixes, or the
    // line cannot show the right figures.
    const auto ratio = [&](const char* ours, const char* theirs, const char* what) {
        const double a = report.time_of(ours);
        const double b = report.time_of(theirs);
        if (a > 0.0 && b > 0.0)
            std::printf("%s: %.1f us, PROJ %.1f us, ratio %.2f (goal <= 1.0)\n", what, a / 1e3, b / 1e3, a / b);
    };
    ratio("BM_Hvl_CrsWkt/0", "BM_Proj_CrsAsWkt1/0", "crs_wkt(28992) without TOWGS84 / proj_as_wkt WKT1_GDAL");
    ratio("BM_Hvl_CrsWkt/1", "BM_Proj_CrsAsWkt1/1", "crs_wkt(28992) with TOWGS84 / bound CRS to WGS 84");
    ratio("BM_Hvl_CrsWktFirstCall/iterations:2000", "BM_Proj_CrsAsWkt1FirstCall/iterations:2000",
          "first crs_wkt of 2000 projected CRS without TOWGS84 / PROJ's first WKT1 of each");
    ratio("BM_Hvl_FindTransformation", "BM_Proj_CreateOperations",
          "find_transformation(4230, 4326, area 1634, selection 2) / proj_create_operations");
    ratio("BM_Hvl_TransformationWkt", "BM_Proj_TransformationAsWkt",
          "transformation_wkt_by_code(1314) / proj_create_from_database + proj_as_wkt WKT2");
    // identification of a WKT CRS
    ratio("BM_Hvl_IdentifyCrsText/0", "BM_Proj_CreateAndIdentify/0",
          "identify_crs_text(32631 without AUTHORITY, by name) / proj_create + proj_identify");
    ratio("BM_Hvl_IdentifyCrsText/1", "BM_Proj_CreateAndIdentify/1",
          "identify_crs_text(32631 renamed, by parameters) / proj_create + proj_identify");
    benchmark::Shutdown();
    // The goals are only printed beside the figures: the exit code is 0 whether or not they are
    // met.
    return 0;
}
