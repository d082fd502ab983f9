// The route of a CrsTransform over the two ends' coordinate managers and
// WGS 84, where no EPSG operation chain applies: BuildFromManagers and the
// joins of the two managers.

#include "geo2/manager/crs_transform.h"

#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/grid_shift_operations.h"
#include "geo2/grids/grid_shifts.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_parameters.h"
#include "geo2/manager/crs_transform_internal.h"
#include "geo2/manager/wkt_definition_utils.h"
#include "geo2/objects/area_of_use.h"
#include "geo2/objects/settings_source.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/transform.h"
#include "geo2/projections/map_projection.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/wkt_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <sstream>

namespace Hvl::geo2 {

using namespace detail;

namespace
{
// Two ends on one geographic CRS (the same node, datum and ellipsoid with
// it) completed with the same transformations, or with what each one's own
// area chose where neither carries a transformation of its own: the points
// need no datum step, so each manager goes no further than the shared datum.
bool shares_datum(const CrsEndpoint& a, const CrsEndpoint& b)
{
    if (!a.wkt || !b.wkt || !a.manager || !b.manager || a.datum_name != b.datum_name ||
        has_vertical_part(a) || has_vertical_part(b) || !a.manager->find_datum_by_name(a.datum_name))
        return false;
    const auto geographic = [](const wkt::wkt_object& tree) -> const wkt::wkt_object* {
        const wkt::wkt_object* crs = tree.first_child();
        return crs ? crs->find("GEOGCS") : nullptr;
    };
    const wkt::wkt_object* ga = geographic(*a.wkt);
    const wkt::wkt_object* gb = geographic(*b.wkt);
    if (!ga || !gb || *ga != *gb)
        return false;
    if (!a.has_transformation && !b.has_transformation)
        return true;
    const auto transforms = [](const wkt::wkt_object& tree) {
        std::vector<const wkt::wkt_object*> out;
        for (const wkt::wkt_object& node : tree.children())
            if (node.is_keyword("TRANSFORM"))
                out.push_back(&node);
        return out;
    };
    const auto ta = transforms(*a.wkt);
    const auto tb = transforms(*b.wkt);
    return std::equal(ta.begin(), ta.end(), tb.begin(), tb.end(),
                      [](const wkt::wkt_object* x, const wkt::wkt_object* y) { return *x == *y; });
}
} // namespace

bool CrsTransform::JoinPairOverManagers()
{
    joined_code_ = 0;
    pair_box_ = area_step();
    pair_steps_.clear();
    pair_name_.clear();
    if (!registry || source->has_transformation || target->has_transformation || has_vertical_part(*source) ||
        has_vertical_part(*target))
        return false;
    const int64_t sb = base_code(*source);
    const int64_t tb = base_code(*target);
    // An end on WGS 84 itself: the other end's completion is the pair's
    // transformation, with its own areas.
    if (sb == 0 || tb == 0 || sb == tb || sb == 4326 || tb == 4326 ||
        (IsWgs84EquivalentCode(sb) && IsWgs84EquivalentCode(tb)))
        return false;
    // One datum on two prime meridians (Lisbon (Lisbon) and Lisbon): a zero
    // shift between the two bases turns the meridian and nothing else, where
    // a transformation to WGS 84 and back moves the point by its inverse's
    // error (1.5 mm).
    // Each base's Greenwich twin, 0 for a base on Greenwich.
    std::string rotation;
    int64_t source_twin = 0;
    int64_t target_twin = 0;
    {
        const registry_lock lock(*registry.mutex);
        epsg_registry& epsg = *registry.registry;
        const auto& twins = epsg.rotation_target_table();
        if (const auto s = twins.find(sb); s != twins.end())
            source_twin = s->second;
        if (const auto t = twins.find(tb); t != twins.end())
            target_twin = t->second;
        if (source_twin == tb || target_twin == sb)
            rotation = epsg.transformation_chain_wkt(0, sb, tb, nullptr);
    }
    if (!rotation.empty())
        return JoinOverManagers(rotation);
    int64_t area = area_;
    if (area == 0)
        area = target->projected || !source->projected ? area_code(*target) : area_code(*source);
    if (area == 0 || area == world_area)
        area = area_code(*source);
    int64_t best = 0;
    bool forward = true;
    std::string between;
    std::vector<int64_t> concatenated;
    {
        const registry_lock lock(*registry.mutex);
        epsg_registry& epsg = *registry.registry;
        std::string version;
        best = epsg.find_transformation(sb, tb, area, 1, version);
        if (best == 0) {
            forward = false;
            best = epsg.find_transformation(tb, sb, area, 1, version);
        }
        if (best == 0)
            best = between_datums(epsg, sb, tb, area, area, forward, between);
        // Else the dataset's concatenated operation: its steps in the
        // source's manager, which runs each the way the chain needs.
        if (best == 0 && epsg.find_concatenated_operation(sb, tb, area, concatenated) != 0)
            for (const int64_t step : concatenated)
                between += (between.empty() ? "" : ",") +
                           epsg.transformation_wkt_by_code(step < 0 ? -step : step, 0, nullptr);
    }
    if (best == 0)
        return !between.empty() && source->prime_meridian == 0.0 && target->prime_meridian == 0.0 &&
               JoinOverManagers(between);
    LoadBox(best, pair_box_, pair_name_);
    // Any candidate's area holds the point for the dataset: none is applied here.
    const auto any = [](area_step&) { return true; };
    pair_steps_ = forward ? RankedAreaSteps(sb, tb, 1, best, area, any) : RankedAreaSteps(tb, sb, 1, best, area, any);
    // The dataset's direct transformation serves every point of the area:
    // the managers take it, as the EPSG path does, rather than the two
    // datums' own transformations to WGS 84 (Amersfoort's 1112 and ED50's
    // 1133 put the points 10 m from it).
    const bool direct = between.empty();
    if (direct) {
        // Where an installed grid is more accurate, the completion through
        // the data tree's grid serves the points (DHDN's BETA2007), and a
        // point it moves answers to its area of use, as on the EPSG path.
        const int64_t grid =
            forward ? MoreAccurateInstalledGrid(sb, tb, area, best) : MoreAccurateInstalledGrid(tb, sb, area, best);
        if (grid != 0)
            LoadBox(grid, pair_box_, pair_name_);
        if (!pair_steps_.empty() || grid != 0)
            return false;
        // Found through a base's Greenwich twin (NTF (Paris) by NTF's
        // 1276): written from the base itself, so that its manager links its
        // own datum and turns its meridian.
        const registry_lock lock(*registry.mutex);
        epsg_registry& epsg = *registry.registry;
        if (source_twin != 0 && target_twin != 0)
            return false;
        between = epsg.transformation_wkt_by_code(best, 0, nullptr, source_twin != 0 ? source_twin : target_twin);
    }

    coordinate_manager working;
    const std::unique_ptr<transformation> t = BuildTransformation(between, working);
    // The direct one an installed grid (RGF93 to NTF (2)): the source's
    // manager applies it as its text runs, the grid's own direction.
    const bool grid = direct && t && t->family() == transformation_family::grid && missing_grid_files(t.get()).empty();
    if (!t || (t->family() != transformation_family::helmert && !grid))
        return false;
    // A time-dependent Helmert that gives no epoch: the ends completed to
    // WGS 84 would take the zero shifts of the two datums and never it.
    const auto* timed = dynamic_cast<const transformation_matrix_epoch*>(t.get());
    if (!direct && (!timed || timed->epoch_mode() == 0 || timed->epoch_mode() == 3 ||
                    timed->reference_epoch() == 0.0 || timed->epoch() != 0.0))
        return false;
    if (!JoinOverManagers(between))
        return false;
    joined_code_ = best;
    return true;
}

bool CrsTransform::JoinOverManagers(const std::string& between)
{
    // The end that is not the pivot (an end on a datum taken for WGS 84 is)
    // links the two datums; the points meet on the other end's datum.
    CrsEndpoint& worker = source->is_wgs84 ? *target : *source;
    CrsEndpoint& other = source->is_wgs84 ? *source : *target;
    if (worker.is_wgs84 || !worker.wkt)
        return false;
    const wkt::wkt_object kept = *worker.wkt;
    const wkt::wkt_object kept_other = other.wkt ? *other.wkt : wkt::wkt_object();
    const std::string kept_names[2] = {worker.datum_name, other.datum_name};
    // Ends named in another style (ESRI's GCS_CH1903) take the names the
    // text gives their bases, as a completion does.
    if (const std::string name = adopt_completion_name(*worker.wkt, between, base_code(worker)); !name.empty())
        worker.datum_name = name;
    bool other_renamed = false;
    if (!other.is_wgs84 && other.wkt)
        if (const std::string name = adopt_completion_name(*other.wkt, between, base_code(other)); !name.empty()) {
            other.datum_name = name;
            other_renamed = other.InitCoordinateManager(false);
        }
    const wkt::wkt_object parsed(between);
    for (const wkt::wkt_object& node : parsed.children())
        worker.wkt->add_child(node);
    if (!worker.InitCoordinateManager(false) || !worker.manager || !worker.manager->initialized() ||
        !worker.manager->find_datum_by_name(other.datum_name)) {
        *worker.wkt = kept;
        worker.datum_name = kept_names[0];
        worker.InitCoordinateManager(false);
        if (other_renamed) {
            *other.wkt = kept_other;
            other.datum_name = kept_names[1];
            other.InitCoordinateManager(false);
        }
        return false;
    }
    worker.wgs84_datum_name = other.datum_name;
    worker.pivot_kind = wgs84_pivot_kind;
    if (!other.is_wgs84) {
        other.wgs84_datum_name = other.datum_name;
        other.pivot_kind = wgs84_pivot_kind;
    }
    return true;
}

bool CrsTransform::BuildFromManagers()
{
    if (!source || !target)
        return false;
    // Completed endpoints give the completion nothing to look up: no area
    // to check a point against, no datum found unlinked.
    if (endpoints_completed_ && source->entry && target->entry) {
        source = std::make_unique<CrsEndpoint>(source->entry, true);
        target = std::make_unique<CrsEndpoint>(target->entry, false);
        if (option == 1) {
            source->kind = static_cast<uint16_t>(source->kind & ~0x20);
            target->kind = static_cast<uint16_t>(target->kind & ~0x20);
        }
    }
    endpoints_completed_ = true;
    bool result = false;
    managers_need_epoch_ = false;
    unlinked_datum_.clear();
    ballpark_ = false;
    keep_geographic_ = false;
    joined_code_ = 0;
    source_choice_ = completion_choice();
    target_choice_ = completion_choice();
    // A datum on the WGS 84 ellipsoid that the dataset shifts to WGS 84
    // (NGN, VN-2000) is not WGS 84 itself, whatever its ellipsoid is called:
    // its completion applies the shift, toward WGS 84's own record.
    std::vector<CrsEndpoint*> apart_from_wgs84;
    for (CrsEndpoint* e : {source.get(), target.get()}) {
        const int64_t base = base_code(*e);
        if (!e->is_wgs84 || !e->manager || !registry || base == 0 || base == 4326 || IsWgs84EquivalentCode(base) ||
            e->has_transformation)
            continue;
        int64_t area = area_code(*e);
        if (area == 0)
            area = user_defined_area_code;
        const registry_lock lock(*registry.mutex);
        std::string version;
        if (registry.registry->find_transformation(base, 4326, area, 1, version) != 0) {
            e->is_wgs84 = false;
            apart_from_wgs84.push_back(e);
        }
    }
    {
        const int64_t sb = base_code(*source);
        const int64_t tb = base_code(*target);
        equivalent_ends_ = wgs84_equivalence && sb != tb && IsWgs84EquivalentCode(sb) && IsWgs84EquivalentCode(tb) &&
                           !source->has_transformation && !target->has_transformation;
    }
    if (source->manager && target->manager && !JoinPairOverManagers()) {
        const bool source_wgs84 = source->is_wgs84 || IsWgs84EquivalentCode(base_code(*source));
        const bool target_wgs84 = target->is_wgs84 || IsWgs84EquivalentCode(base_code(*target));
        if (!source->is_wgs84)
            CompleteEndpoint(*source, geoid_store, target_wgs84);
        if (!target->is_wgs84)
            CompleteEndpoint(*target, geoid_store, source_wgs84);
        for (CrsEndpoint* e : apart_from_wgs84)
            if (e->manager->find_other_datum_by_name("WGS 84", e->manager->datum_index(e->datum_name)))
                e->wgs84_datum_name = "WGS 84";
        bool pivot_made = false;
        bool shared = false;
        std::string pivot_datum;
        const auto make_pivot = [this, &pivot_made, &pivot_datum](CrsEndpoint& pivot, CrsEndpoint& other) {
            pivot_made = true;
            pivot_datum = pivot.datum_name;
            // The points meet on the pivot's own datum: the other end's
            // transformation to WGS 84 moves them only when that is WGS 84.
            if (!pivot.is_wgs84 && other.wgs84_datum_name != pivot.datum_name)
                ChoiceOf(other) = completion_choice();
            ChoiceOf(pivot) = completion_choice();
            pivot.wgs84_datum_name = pivot.datum_name;
            other.wgs84_datum_name = pivot.datum_name;
            pivot.pivot_kind = pivot.kind;
            pivot.is_wgs84 = true;
            pivot.ok = true;
        };
        // An endpoint with a vertical part keeps its manager: its heights
        // come from the vertical model.
        if (is_geographic_kind(target->kind) && !has_vertical_part(*target) &&
            source->manager->find_datum_by_name(target->datum_name))
            make_pivot(*target, *source);
        if (is_geographic_kind(source->kind) && !has_vertical_part(*source) &&
            target->manager->find_datum_by_name(source->datum_name))
            make_pivot(*source, *target);
        if (!source->is_wgs84 && !target->is_wgs84 && shares_datum(*source, *target)) {
            shared = true;
            source_choice_ = completion_choice();
            target_choice_ = completion_choice();
            source->wgs84_datum_name = source->datum_name;
            target->wgs84_datum_name = target->datum_name;
            source->pivot_kind = wgs84_pivot_kind;
            target->pivot_kind = wgs84_pivot_kind;
        }
        // A zero shift at the target end after a Helmert at the source is
        // one concatenation: the zero shift changes ellipsoid, as PROJ ends
        // the Helmert on the last ellipsoid (beside a grid it stays no
        // change). At the source end it leaves the geographic position as
        // it is, as PROJ starts the other end's Helmert from it on WGS 84.
        if (!source->is_wgs84 && !target->is_wgs84) {
            source->ResolveDatumCodes();
            target->ResolveDatumCodes();
            coordinate_manager& from = *source->manager;
            coordinate_manager& to = *target->manager;
            const bool target_zero = to.zero_shifts_only(target->wgs84_code, target->datum_code);
            from.set_zero_shifts_keep_geographic(true);
            to.set_zero_shifts_keep_geographic(
                !(target_zero && from.shifts_by_helmert(source->datum_code, source->wgs84_code)));
        }
        // An end the dataset joins to nothing moves by the zero shift that
        // stands for the missing transformation: a ballpark, unless the
        // points meet on one datum without it (a pivot on the unlinked datum
        // itself; a pivot on WGS 84 is reached by the zero shift).
        // Two ends of one datum of the dataset (a PROJCS's ESRI text and its
        // own base) change no datum: a conversion, never a ballpark.
        const auto datum_of = [](const CrsEndpoint& e) -> int64_t {
            return e.identification ? e.identification->geodetic_datum : 0;
        };
        const bool one_datum = source->prime_meridian == target->prime_meridian &&
                               ((datum_of(*source) != 0 && datum_of(*source) == datum_of(*target)) ||
                                (base_code(*source) != 0 && base_code(*source) == base_code(*target)));
        const bool apart = !unlinked_datum_.empty() && !(pivot_made && pivot_datum == unlinked_datum_) && !shared &&
                           source->datum_name != target->datum_name;
        ballpark_ = apart && !one_datum;
        // Either way the zero shift between the two keeps the geographic
        // coordinates: a change of ellipsoid through geocentric coordinates
        // would move them by the two texts' ellipsoids' difference.
        keep_geographic_ = apart;
    }
    result = source->manager && target->manager && source->manager->initialized() &&
             target->manager->initialized() && !ManagersHaveMissingGrids();
    for (const CrsEndpoint* e : {source.get(), target.get()})
        if (!e->is_wgs84 && e->wkt) {
            wkt::wkt_object* timed = time_dependent_param_mt(*e->wkt);
            if (!timed)
                continue;
            time_dependent = true;
            // The epoch is set on the built endpoints' trees only.
            ChoiceOf(*e) = completion_choice();
            // A definition that gives no epoch holds at the points' epoch only.
            if (!timed->find_child("PARAMETER", "t") && !timed->find_child("PARAMETER", "t_trans")) {
                managers_need_epoch_ = true;
                if (const wkt::wkt_object* node = e->wkt->find("TRANSFORM"))
                    timed_name_ = node->name();
            }
        }
    // The epoch the points were given holds for the new endpoints too.
    if (epoch_given_ && time_dependent) {
        source->SetEpoch(epoch_);
        target->SetEpoch(epoch_);
    }
    return result;
}

} // namespace Hvl::geo2
