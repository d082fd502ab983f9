// The NTv2 grid transformation on BETA2007.gsb, geographic DHDN to
// geographic ETRS89 and back: the geodetic datum operation of the start
// (to geocentric), the grid transformation operation built by
// make_ntv2_transformation (which converts back to geographic, shifts and
// goes to geocentric again on the other datum), and the other datum's
// operation back to geographic. Beside it PROJ's +proj=hgridshift through
// proj_trans_array on the same geographic points in the same run; the
// ratios and the goal (within 1.5 times PROJ each way) are printed after
// the runs. The geocentric conversions at both ends are this library's
// extra work over PROJ's.
#include "geo2/grids/transformation_grid.h"
#include "geo2/operations/datum_operations.h"
#include "geo2/operations/geodetic_datum.h"
#include "ns_per_point_reporter.h"
#include "proj_array_run.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Hvl::geo2;

namespace
{

constexpr std::size_t gt_point_count = 10000;
constexpr double gt_degree = 0.017453292519943295;
const std::string gt_beta2007 = std::string(HVL_PROJ_DATA_DIR) + "/BETA2007";

// Inside the grid (5.5 to 15.67 E, 47 to 55.3 N), in radians.
const std::vector<vertex3>& gt_points()
{
    static const std::vector<vertex3> points = [] {
        std::mt19937_64 random(4258);
        std::uniform_real_distribution<double> lon(5.52 * gt_degree, 15.64 * gt_degree);
        std::uniform_real_distribution<double> lat(47.02 * gt_degree, 55.28 * gt_degree);
        std::uniform_real_distribution<double> h(0.0, 500.0);
        std::vector<vertex3> v;
        for (std::size_t i = 0; i < gt_point_count; ++i)
            v.emplace_back(lon(random), lat(random), h(random));
        return v;
    }();
    return points;
}

// The two datums as a coordinate manager would hold them: indices 0 and 1
// are the codes of their operations and of the transformation's ends.
class gt_owner : public operation_owner
{
  public:
    gt_owner()
    {
        const geodetic_datum dhdn("DHDN", datum_ellipsoid::bessel_1841(), datum_meridian::greenwich());
        const geodetic_datum etrs("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
        for (const geodetic_datum* d : {&dhdn, &etrs}) {
            datums.push_back(d->create_operation());
            datums.back()->set_codes(static_cast<int32_t>(datums.size() - 1));
            names.push_back(d->name());
        }
    }

    operation* find_operation(int32_t type, uint16_t kind, int32_t code) override
    {
        for (auto& op : datums)
            if (operation* found = op->find_by_type_and_end(type, kind, code))
                return found;
        return nullptr;
    }
    operation* find_operation(int32_t type, uint16_t kind, const std::string& name) override
    {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return find_operation(type, kind, static_cast<int32_t>(i));
        return nullptr;
    }
    operation* find_operation_by_end(uint16_t, int32_t) override { return nullptr; }
    operation* find_operation_by_end(uint16_t, const std::string&) override { return nullptr; }
    operation* find_operation_by_code(int32_t, int32_t) override { return nullptr; }
    operation* find_operation_by_code(int32_t, const std::string&) override { return nullptr; }
    void position_to(position_item&, int32_t, uint16_t) override {}
    void position_to(position_item&, const std::string&, uint16_t) override {}
    void set_result_policy(int32_t mode) override { result.set_mode(mode); }
    error_policy& result_policy() override { return result; }
    void set_second_policy(int32_t mode) override { second.set_mode(mode); }
    error_policy& second_policy() override { return second; }

    std::vector<std::unique_ptr<operation>> datums;
    std::vector<std::string> names;
    error_policy result{0};
    error_policy second{0};
};

void gt_run(benchmark::State& state, bool backward)
{
    gt_owner owner;
    const std::unique_ptr<transformation_grid> definition = make_ntv2_transformation(gt_beta2007);
    std::unique_ptr<operation> grid = definition ? definition->create_operation() : nullptr;
    if (!grid) {
        state.SkipWithError("no grid transformation operation");
        return;
    }
    grid->set_owner(&owner);
    grid->set_end_names(owner.names[0], owner.names[1], false);
    grid->set_end_codes(0, 1, false);
    operation& from = *owner.datums[backward ? 1 : 0];
    operation& to = *owner.datums[backward ? 0 : 1];
    const int32_t from_code = backward ? 1 : 0;
    std::vector<position_item> in;
    for (const auto& p : gt_points())
        in.emplace_back(owner.names[static_cast<std::size_t>(from_code)], from_code, kind::geographic_radians, p);
    for (auto _ : state)
        for (const auto& p : in) {
            const position_item* g = from.forward(p);
            const position_item* t = backward ? grid->backward(*g) : grid->forward(*g);
            benchmark::DoNotOptimize(to.backward(*t)->value());
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * gt_point_count));
}

// The two datum steps alone (geographic to geocentric on DHDN, geocentric
// to geographic on ETRS89): the share of the chain that PROJ's hgridshift
// does not do.
void gt_ends(benchmark::State& state)
{
    gt_owner owner;
    std::vector<position_item> in;
    for (const auto& p : gt_points())
        in.emplace_back(owner.names[0], 0, kind::geographic_radians, p);
    position_item other(owner.names[1], 1, kind::geocentric_metres);
    for (auto _ : state)
        for (const auto& p : in) {
            other.store_value(owner.datums[0]->forward(p)->value());
            benchmark::DoNotOptimize(owner.datums[1]->backward(other)->value());
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * gt_point_count));
}

class gt_ratio_printer : public NsPerPointReporter
{
  public:
    void print() const
    {
        for (const char* way : {"forward", "backward"}) {
            const auto a = m_nsPerPoint.find(std::string("hvl_ntv2_") + way);
            const auto b = m_nsPerPoint.find(std::string("proj_hgridshift_") + way);
            if (a != m_nsPerPoint.end() && b != m_nsPerPoint.end())
                std::printf("BETA2007 %-8s %7.1f ns/point, PROJ %7.1f ns/point, ratio %.2f, goal 1.5: %s\n", way,
                            a->second, b->second, a->second / b->second,
                            a->second <= 1.5 * b->second ? "met" : "not met");
        }
        const auto ends = m_nsPerPoint.find("hvl_datum_ends");
        if (ends != m_nsPerPoint.end())
            std::printf("the two datum steps alone %7.1f ns/point\n", ends->second);
    }
};

} // namespace

int main(int argc, char** argv)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* hgridshift = proj_create(context, ("+proj=hgridshift +grids=" + gt_beta2007 + ".gsb").c_str());
    benchmark::RegisterBenchmark("hvl_ntv2_forward", [](benchmark::State& s) { gt_run(s, false); });
    benchmark::RegisterBenchmark("proj_hgridshift_forward",
                                 [hgridshift](benchmark::State& s) { RunProjArray(s, hgridshift, PJ_FWD, gt_points()); });
    benchmark::RegisterBenchmark("hvl_ntv2_backward", [](benchmark::State& s) { gt_run(s, true); });
    benchmark::RegisterBenchmark("proj_hgridshift_backward",
                                 [hgridshift](benchmark::State& s) { RunProjArray(s, hgridshift, PJ_INV, gt_points()); });
    benchmark::RegisterBenchmark("hvl_datum_ends", gt_ends);
    benchmark::Initialize(&argc, argv);
    gt_ratio_printer reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print();
    if (hgridshift)
        proj_destroy(hgridshift);
    proj_context_destroy(context);
    benchmark::Shutdown();
    return 0;
}
