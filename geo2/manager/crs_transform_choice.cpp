// The EPSG route of a CrsTransform: the built-in tables, the search and
// choice of the operation between the two ends, its datum step (Helmert,
// grid, time-dependent) and Build, which assembles the chain.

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

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <sstream>

namespace Hvl::geo2 {

using namespace detail;

// ---- the built-in tables ---------------------------------------------------------------

std::pair<int64_t, int64_t> LegacyTransformation(predefined::guarded_registry registry, int64_t source_base,
                                                  int64_t target_base, int64_t area)
{
    if (!IsWgs84EquivalentCode(target_base) || !registry)
        return {0, 0};
    const registry_lock lock(*registry.mutex);
    epsg_registry& epsg = *registry.registry;
    const auto overlap = [&](int64_t other) { return epsg.area_overlap_ratio(area, other) > 0.75; };
    switch (source_base) {
    case 4267: {
        int64_t code = 1241;
        if (area != 1349) {
            if (overlap(2374))
                code = 1241;
            else if (overlap(2373))
                code = 1243;
            else if (overlap(1332))
                code = 1455;
            else if (overlap(1333))
                code = 1456;
            else if (overlap(1331))
                code = 1457;
            else if (overlap(1061))
                code = 1313;
        }
        return {code, 1188};
    }
    case 4139:
        return {1461, 1188};
    case 4135:
        return {1454, 1188};
    case 4152: {
        std::string version;
        const int64_t code = epsg.find_transformation_for_overlap(4269, 4152, area, 0, version, 0.75);
        return {code, code != 0 ? 1188 : 0};
    }
    case 4202:
        return {1803, 1150};
    case 4203:
        return {1804, 1150};
    case 4277:
        return {7709, 1149};
    default:
        return {0, 0};
    }
}

namespace detail {
// The legacy choice where it can be applied: a grid whose files are not
// installed would move nothing, so the registry's search (which passes such
// grids by) chooses instead.
std::pair<int64_t, int64_t> applicable_legacy(predefined::guarded_registry registry, int64_t source_base,
                                              int64_t target_base, int64_t area)
{
    const std::pair<int64_t, int64_t> choice = LegacyTransformation(registry, source_base, target_base, area);
    if (choice.first == 0)
        return choice;
    const registry_lock lock(*registry.mutex);
    return registry.registry->transformation_grids_installed(choice.first) ? choice : std::pair<int64_t, int64_t>{};
}
} // namespace detail

// ---- building ------------------------------------------------------------------------------

bool CrsTransform::EpsgPathAllowed(const coordinate_manager* manager)
{
    if (!manager)
        return true;
    // The EPSG path moves latitudes and longitudes; X, Y, Z take the
    // managers' datum operations.
    if (manager->is_geocentric())
        return false;
    for (int32_t i = 0; i < manager->transformation_count(); ++i) {
        const transformation_definition* d = manager->transformation_at(i);
        const transformation* t = d ? d->get_transformation() : nullptr;
        if (t && t->family() != transformation_family::none && t->family() != transformation_family::helmert &&
            t->family() != transformation_family::grid)
            return false;
    }
    if (const map_projection* p = manager->map_projection()) {
        const int32_t named = static_cast<const projection_item&>(*p).method_authority().code();
        const int32_t own = static_cast<const transform&>(*p).method_code();
        if (named == 9818 || named == 9806 || own == 9818 || own == 9806)
            return false;
    }
    return manager->engineering_operation() == nullptr;
}

std::string CrsTransform::TransformationText(int64_t code) const
{
    if (!registry || code == 0)
        return {};
    const registry_lock lock(*registry.mutex);
    return registry.registry->transformation_wkt_by_code(code, 0, nullptr);
}

std::unique_ptr<transformation> CrsTransform::BuildTransformation(const std::string& text,
                                                                  coordinate_manager& working)
{
    const wkt::wkt_object document(text);
    const wkt::wkt_object* node = document.find("TRANSFORM");
    if (!node)
        return nullptr;
    transformation_definition definition;
    wkt::object_builder builder;
    try {
        if (!builder.build_transformation_definition(*node, definition, &working))
            return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    definition.set_source_and_target_indices(0, 1);
    const transformation* t = definition.get_transformation();
    return t ? t->clone() : nullptr;
}

namespace {
// Geographic offsets (Greek, Anguilla 1957) move latitude and longitude
// themselves, with no ellipsoid between.
bool geographic_offsets(const transformation* t)
{
    return t && t->family() == transformation_family::geographic && t->variant() == 0;
}

// What runs as a chain of its own: a Helmert-type transformation or
// geographic offsets.
bool runs_as_chain(const transformation* t)
{
    return t && (t->family() == transformation_family::helmert || geographic_offsets(t));
}

// The geocentric chain of a Helmert-type transformation from the working
// manager's datum 0 to datum 1 (the other way with the direction flag
// clear), with longitude rotations where the prime meridians (degrees)
// differ; geographic offsets between the same rotations. True with `out`
// null for a Helmert of nothing on one ellipsoid; false when it cannot be
// built.
bool helmert_chain(const transformation* t, const coordinate_manager& working, bool direction, double pm_source,
                   double pm_target, std::unique_ptr<transform>& out)
{
    out.reset();
    if (geographic_offsets(t)) {
        std::unique_ptr<transform> offsets = t->create_transform();
        if (!offsets)
            return false;
        if (!direction)
            offsets = offsets->inverse();
        auto chain = std::make_unique<combine>();
        if (pm_source != 0.0)
            chain->push_back(longitude_rotation(vertex3(pm_source * radians_per_degree, 0.0, 0.0)));
        chain->push_back_owned(std::move(offsets));
        if (pm_target != 0.0)
            chain->push_back(longitude_rotation(vertex3(-pm_target * radians_per_degree, 0.0, 0.0)));
        out = std::move(chain);
        return true;
    }
    if (!t || t->family() != transformation_family::helmert)
        return false;
    const geodetic_datum* first = working.datum_at(0);
    const geodetic_datum* second = working.datum_at(1);
    std::unique_ptr<transform> helmert = t->create_transform();
    if (!first || !second || !helmert)
        return false;
    const geodetic_datum* from = direction ? first : second;
    const geodetic_datum* to = direction ? second : first;
    const bool rotate = pm_source != pm_target;
    // A Helmert of nothing from one ellipsoid to itself (JGD2000 to JGD2011
    // outside its grid) moves nothing: no step to run.
    std::array<double, 7> parameters{};
    if (!rotate && from->ellipsoid() == to->ellipsoid() && !dynamic_cast<const transformation_matrix_epoch*>(t) &&
        HelmertToTowgs84(t, parameters) &&
        std::all_of(parameters.begin(), parameters.end(), [](double v) { return v == 0.0; }))
        return true;
    if (!direction)
        helmert = helmert->inverse();
    auto chain = std::make_unique<combine>();
    if (rotate)
        chain->push_back(longitude_rotation(vertex3(pm_source * radians_per_degree, 0.0, 0.0)));
    chain->push_back(geographic_to_geocentric(from->ellipsoid()));
    chain->push_back_owned(std::move(helmert));
    chain->push_back(geocentric_to_geographic(to->ellipsoid()));
    if (rotate)
        chain->push_back(longitude_rotation(vertex3(-pm_target * radians_per_degree, 0.0, 0.0)));
    out = std::move(chain);
    return true;
}
} // namespace

bool CrsTransform::BuildDatumStep(const transformation* t, const coordinate_manager& working, bool direction,
                                  double pm_source, double pm_target)
{
    datum_step.reset();
    same_definitions_ = false;
    if (!ManagerIsPlain(working) || !t)
        return false;
    if (t->family() == transformation_family::grid) {
        const auto* grid = dynamic_cast<const transformation_grid*>(t);
        if (!direction || !grid || !grid->shift() || MissingGridRefused(t))
            return false;
        // The grid model's own operation, without the transformation's
        // projections and Helmert around it.
        std::unique_ptr<operation> op;
        try {
            op = grid->shift()->create_operation();
        } catch (const std::exception&) {
            op.reset();
        }
        auto* position = dynamic_cast<grid_position_operation*>(op.get());
        if (position) {
            op.release();
            grid_step.reset(position);
        }
        if (source)
            source->pivot_kind = wgs84_pivot_kind;
        return true;
    }
    // A time-dependent Helmert whose definition names no epoch holds at the
    // points' epoch only: kept to be evaluated there.
    const auto* timed = dynamic_cast<const transformation_matrix_epoch*>(t);
    if (timed && t->family() == transformation_family::helmert && timed->epoch_mode() != 0 &&
        timed->epoch_mode() != 3 && timed->reference_epoch() != 0.0 && timed->epoch() == 0.0) {
        timed_ = t->clone();
        timed_working_ = std::make_unique<coordinate_manager>(working);
        timed_direction_ = direction;
        if (epoch_given_)
            return BuildTimedStep();
    } else {
        timed_.reset();
        timed_working_.reset();
    }
    return helmert_chain(t, OnOwnEllipsoids(working, direction), direction, pm_source, pm_target, datum_step);
}

coordinate_manager CrsTransform::OnOwnEllipsoids(const coordinate_manager& working, bool direction) const
{
    coordinate_manager own = working;
    const CrsEndpoint* ends[2] = {direction ? source.get() : target.get(), direction ? target.get() : source.get()};
    for (int32_t i = 0; i < 2; ++i) {
        const geodetic_datum* d = working.datum_at(i);
        const geodetic_datum* theirs = ends[i] && ends[i]->manager ? ends[i]->manager->current_datum() : nullptr;
        if (!d || !theirs || d->name() != theirs->name())
            continue;
        const datum_ellipsoid& a = d->ellipsoid();
        const datum_ellipsoid& b = theirs->ellipsoid();
        if (std::fabs(a.semi_major_axis() - b.semi_major_axis()) > 0.001 ||
            std::fabs(a.semi_minor_axis() - b.semi_minor_axis()) > 0.001)
            own.replace_datum(i, geodetic_datum(d->name(), b, d->meridian()));
    }
    return own;
}

bool CrsTransform::BuildTimedStep()
{
    if (!timed_ || !timed_working_ || !source || !target)
        return false;
    std::unique_ptr<transformation> at = timed_->clone();
    auto* timed = dynamic_cast<transformation_matrix_epoch*>(at.get());
    if (!timed)
        return false;
    timed->set_epoch(epoch_);
    timed->set_epoch_of_use(epoch_);
    timed->update_derived();
    return helmert_chain(at.get(), *timed_working_, timed_direction_, source->prime_meridian, target->prime_meridian,
                         datum_step);
}

std::string CrsTransform::ChoiceName() const
{
    if (!chosen_name_.empty())
        return chosen_name_;
    if (!timed_name_.empty())
        return timed_name_;
    if (transformation_code != 0 && transformation_code != 100)
        return "EPSG:" + std::to_string(transformation_code);
    return "the datum transformation";
}

bool CrsTransform::RefuseWithoutEpoch(bool uses_timed_step)
{
    if (epoch_given_ || !uses_timed_step)
        return false;
    status = 3;
    const std::string why =
        epoch_refusal_.empty() ? std::string("no coordinate epoch was given for the point") : epoch_refusal_;
    point_message = "Point refused: " + ChoiceName() + " is time-dependent and " + why + " (SetEpoch).";
    return true;
}

void CrsTransform::MarkBallpark()
{
    if (status != 0 || !ballpark_)
        return;
    status = ballpark_status;
    point_message = "Point moved by a ballpark: no transformation of the dataset or the definition joins " +
                    unlinked_datum_ + " to WGS 84 or to the other CRS's datum; a zero shift stands for it.";
}

void CrsTransform::MarkOutside()
{
    if (status != 0 || outside_of_.empty())
        return;
    status = outside_area_status;
    point_message = "Point outside the area of use of " + outside_of_ +
                    (outside_pair_ ? " and of every other transformation of the dataset between the two CRS: moved "
                                     "through WGS 84 by the coordinate managers."
                                   : ", which moved it: no transformation of the dataset between the two CRS holds it.");
    // The pair's own transformation moved no point there.
    if (outside_pair_ && point_transformation == joined_code_)
        point_transformation = 0;
}

bool CrsTransform::LoadBox(int64_t code, area_step& box, std::string& name)
{
    box = area_step();
    name.clear();
    if (!registry || code == 0 || code == 100)
        return false;
    const registry_lock lock(*registry.mutex);
    epsg_registry& epsg = *registry.registry;
    int64_t area = 0;
    std::string operation;
    if (!epsg.operation_area_and_name(code, area, operation))
        return false;
    bool loaded = false;
    const degree_area a = load_area_or_world(epsg, area, loaded);
    if (!loaded)
        return false;
    box.west = a.west().value();
    box.south = a.south().value();
    box.east = a.east().value();
    box.north = a.north().value();
    box.code = code < 0 ? -code : code;
    box.chosen = true;
    name = "EPSG:" + std::to_string(box.code) + " (" + operation + ")";
    return true;
}

bool CrsTransform::MissingGridRefused(const transformation* t)
{
    const std::string missing = missing_grid_files(t);
    if (missing.empty())
        return false;
    refused_ = true;
    message = "grid file not installed: " + missing;
    return true;
}

bool CrsTransform::ManagersHaveMissingGrids()
{
    for (const CrsEndpoint* e : {source.get(), target.get()}) {
        if (e->is_wgs84 || !e->manager)
            continue;
        for (int32_t i = 0; i < e->manager->transformation_count(); ++i) {
            const transformation_definition* d = e->manager->transformation_at(i);
            if (d && MissingGridRefused(d->get_transformation()))
                return true;
        }
    }
    return false;
}

bool CrsTransform::BuildFromNode(const wkt::wkt_object* node, CrsEndpoint* endpoint, bool& done, bool direction)
{
    if (!node || !endpoint || !endpoint->manager)
        return false;
    coordinate_manager working;
    const double pm_source = source ? source->prime_meridian : 0.0;
    const double pm_target = target ? target->prime_meridian : 0.0;
    if (node->keyword() == "TOWGS84") {
        std::unique_ptr<transformation_matrix> helmert;
        wkt::object_builder builder;
        if (!builder.build_towgs84(*node, helmert) || !helmert)
            return false;
        const geodetic_datum* own = endpoint->manager->find_datum_by_name(endpoint->datum_name);
        const geodetic_datum* wgs84 = endpoint->manager->find_datum_by_name(endpoint->wgs84_datum_name);
        working.add_datum(own ? *own : geodetic_datum());
        working.add_datum(wgs84 ? *wgs84 : geodetic_datum::wgs_84());
        done = false;
        return BuildDatumStep(helmert.get(), working, direction, pm_source, pm_target);
    }
    if (node->keyword() == "TRANSFORM") {
        const std::unique_ptr<transformation> t = BuildTransformation(node->to_wkt(false), working);
        if (!t)
            return false;
        done = t->family() == transformation_family::grid;
        return BuildDatumStep(t.get(), working, direction, pm_source, pm_target);
    }
    return false;
}

bool CrsTransform::BuildForward(int64_t code, bool direction, bool& record)
{
    const std::string text = TransformationText(code);
    if (text.empty())
        return false;
    transformation_wkt = std::make_unique<wkt::wkt_object>(text);
    coordinate_manager working;
    const std::unique_ptr<transformation> t = BuildTransformation(text, working);
    if (!t)
        return false;
    if (t->family() == transformation_family::grid) {
        record = true;
        grid_backward_ = GridRunsBackward(code);
    }
    return BuildDatumStep(t.get(), working, direction, source->prime_meridian, target->prime_meridian);
}

bool CrsTransform::GridRunsBackward(int64_t code) const
{
    const registry_lock lock(*registry.mutex);
    return registry.registry->transformation_grid_backward(code);
}

double CrsTransform::Accuracy(int64_t code) const
{
    std::string description, accuracy, area_name, wkt_text;
    int64_t method = 0;
    {
        const registry_lock lock(*registry.mutex);
        if (!registry.registry->describe_transformation(code, description, accuracy, area_name, wkt_text, 0, method))
            return -1.0;
    }
    char* end = nullptr;
    const double value = std::strtod(accuracy.c_str(), &end);
    return end != accuracy.c_str() && value >= 0.0 ? value : -1.0;
}

bool CrsTransform::InstalledGrid(int64_t code)
{
    coordinate_manager working;
    const std::unique_ptr<transformation> t = BuildTransformation(TransformationText(code), working);
    return t && t->family() == transformation_family::grid && missing_grid_files(t.get()).empty();
}

int64_t CrsTransform::MoreAccurateInstalledGrid(int64_t from, int64_t to, int64_t area, int64_t chosen)
{
    const double chosen_accuracy = Accuracy(chosen);
    if (chosen_accuracy < 0.0)
        return 0;
    std::vector<epsg_registry::transformation_candidate> candidates;
    {
        const registry_lock lock(*registry.mutex);
        candidates = registry.registry->transformation_candidates(from, to, area, 1, 0.0);
    }
    int64_t found = 0;
    double best = chosen_accuracy;
    for (const auto& c : candidates) {
        if (c.code == chosen)
            continue;
        const double accuracy = Accuracy(c.code);
        if (accuracy < 0.0 || accuracy >= best)
            continue;
        if (!InstalledGrid(c.code))
            continue;
        found = c.code;
        best = accuracy;
    }
    return found;
}

bool CrsTransform::BuildReverse(int64_t area)
{
    const int64_t sb = base_code(*source);
    const int64_t tb = base_code(*target);
    int64_t code = 0;
    int64_t parametric = 0;
    {
        const registry_lock lock(*registry.mutex);
        std::string version;
        code = registry.registry->find_transformation(tb, sb, area, 1, version);
        parametric = registry.registry->find_transformation(tb, sb, area, 0, version);
    }
    if (code == 0)
        return false;
    // The choice the other direction makes, run backward: an installed grid
    // more accurate than the search's choice (ETRS89 -> DHDN by BETA2007, as
    // DHDN -> ETRS89), the grid's own end's area deciding beside a projected
    // end's wider one.
    if (!InstalledGrid(code)) {
        int64_t grid = MoreAccurateInstalledGrid(tb, sb, area, code);
        if (grid == 0 && area_from_projected_ && area_code(*target) != 0 && area_code(*target) != area) {
            int64_t own_best = 0;
            {
                const registry_lock lock(*registry.mutex);
                std::string version;
                own_best = registry.registry->find_transformation(tb, sb, area_code(*target), 1, version);
            }
            grid = own_best == 0                                  ? 0
                   : own_best != code && InstalledGrid(own_best) ? own_best
                                                                 : MoreAccurateInstalledGrid(tb, sb, area_code(*target),
                                                                                             own_best);
        }
        if (grid != 0)
            code = grid;
    }
    std::string text = TransformationText(code);
    coordinate_manager working;
    std::unique_ptr<transformation> t = BuildTransformation(text, working);
    // An installed grid, the most accurate, runs backward; the best
    // parametric transformation in reverse serves the points outside it.
    if (t && t->family() == transformation_family::grid) {
        if (BuildDatumStep(t.get(), working, true, source->prime_meridian, target->prime_meridian) && grid_step) {
            transformation_wkt = std::make_unique<wkt::wkt_object>(text);
            grid_backward_ = !GridRunsBackward(code);
            transformation_code = code;
            if (parametric != 0) {
                RecordTransformation(-parametric);
                CollectAreaSteps(tb, sb, false, 0, parametric, area);
            }
            return true;
        }
        code = parametric;
        text = TransformationText(code);
        working = coordinate_manager();
        t = BuildTransformation(text, working);
    }
    transformation_wkt = std::make_unique<wkt::wkt_object>(text);
    if (runs_as_chain(t.get()) &&
        BuildDatumStep(t.get(), working, false, source->prime_meridian, target->prime_meridian)) {
        transformation_code = code;
        CollectAreaSteps(tb, sb, false, code == parametric ? 0 : 1, code, area);
        return true;
    }
    transformation_wkt.reset();
    return false;
}

namespace detail {
// The transformation the search chooses between any CRS of the two bases'
// datums, either way (forward false: from tb to sb), and its text written
// between the two bases; 0 when there is none. The caller holds the lock.
int64_t between_datums(epsg_registry& epsg, int64_t sb, int64_t tb, int64_t area, int64_t reverse_area,
                       bool& forward, std::string& text)
{
    int64_t from = 0;
    int64_t to = 0;
    std::string version;
    forward = true;
    int64_t code = epsg.find_transformation_between_datums(sb, tb, area, 0, version, from, to);
    if (code == 0) {
        forward = false;
        code = epsg.find_transformation_between_datums(tb, sb, reverse_area, 0, version, from, to);
    }
    if (code != 0)
        text = forward ? epsg.transformation_wkt_between(code, sb, tb) : epsg.transformation_wkt_between(code, tb, sb);
    return code;
}
} // namespace detail

bool CrsTransform::BuildBetweenDatums(int64_t reverse_area)
{
    const int64_t sb = base_code(*source);
    const int64_t tb = base_code(*target);
    int64_t code = 0;
    bool forward = true;
    std::string text;
    {
        const registry_lock lock(*registry.mutex);
        code = between_datums(*registry.registry, sb, tb, area_, reverse_area, forward, text);
        if (code == 0)
            return false;
    }
    coordinate_manager working;
    const std::unique_ptr<transformation> t = BuildTransformation(text, working);
    if (!runs_as_chain(t.get()) ||
        !BuildDatumStep(t.get(), working, forward, source->prime_meridian, target->prime_meridian))
        return false;
    transformation_wkt = std::make_unique<wkt::wkt_object>(text);
    transformation_code = code;
    return true;
}

bool CrsTransform::BuildConcatenated()
{
    const int64_t sb = base_code(*source);
    const int64_t tb = base_code(*target);
    std::vector<int64_t> steps;
    int64_t code = 0;
    {
        const registry_lock lock(*registry.mutex);
        code = registry.registry->find_concatenated_operation(sb, tb, area_, steps);
    }
    // The steps between other prime meridians are not written through.
    if (code == 0 || source->prime_meridian != 0.0 || target->prime_meridian != 0.0)
        return false;
    auto chain = std::make_unique<combine>();
    std::string texts;
    for (const int64_t step : steps) {
        const std::string text = TransformationText(step < 0 ? -step : step);
        coordinate_manager working;
        const std::unique_ptr<transformation> t = BuildTransformation(text, working);
        std::unique_ptr<transform> part;
        if (!t || !helmert_chain(t.get(), working, step > 0, 0.0, 0.0, part))
            return false;
        if (part)
            chain->push_back_owned(std::move(part));
        texts += (texts.empty() ? "" : ",") + text;
    }
    datum_step = std::move(chain);
    transformation_wkt = std::make_unique<wkt::wkt_object>(texts);
    transformation_code = code;
    return true;
}

bool CrsTransform::Build(int64_t code, int build_option, bool flag)
{
    built = false;
    if (!source || !target || !source->ok || !target->ok || !registry)
        return false;
    // The empty text's CRS defines no coordinates: moving a point into or
    // out of it would hand on numbers of no CRS as a position.
    if (source->id == 1 || target->id == 1) {
        refused_ = true;
        message = std::string("the ") + (source->id == 1 ? "source" : "target") +
                  " CRS is the empty definition, which defines no coordinates";
        return false;
    }
    if (source->has_transformation || target->has_transformation || has_vertical_part(*source) ||
        has_vertical_part(*target) || !EpsgPathAllowed(source->manager.get()) ||
        !EpsgPathAllowed(target->manager.get()))
        return false;

    // The area of interest: the projected endpoints' areas, else the
    // narrower of the two, else their intersection.
    area_ = user_defined_area_code;
    area_from_projected_ = false;
    if (source->projected && source->manager && source->manager->map_projection()) {
        source_projection_inverse = source->manager->map_projection()->inverse();
        area_ = area_code(*source);
        area_from_projected_ = true;
    }
    if (target->projected && target->manager && target->manager->map_projection()) {
        target_projection = target->manager->map_projection()->clone();
        area_ = area_code(*target);
        area_from_projected_ = true;
    }
    if (area_ == user_defined_area_code) {
        area_ = area_code(*source);
        if (area_ == world_area)
            area_ = area_code(*target);
        if (area_code(*target) == world_area)
            area_ = area_code(*source);
    }
    if (area_ == user_defined_area_code) {
        const registry_lock lock(*registry.mutex);
        degree_area overlap(std::string(), unit::degrees(0.0), unit::degrees(0.0), unit::degrees(0.0),
                            unit::degrees(0.0));
        if (intersect_areas(*registry.registry, area_code(*source), area_code(*target), overlap))
            registry.registry->set_user_defined_area(
                std::min(overlap.west().value(), overlap.east().value()),
                std::max(overlap.west().value(), overlap.east().value()),
                std::min(overlap.south().value(), overlap.north().value()),
                std::max(overlap.south().value(), overlap.north().value()));
    }

    const int64_t sb = base_code(*source);
    const int64_t tb = base_code(*target);
    bool record = false;
    int64_t used = 0;
    bool single_source = true;
    bool single_target = true;
    const wkt::wkt_object* source_node = nullptr;
    const wkt::wkt_object* target_node = nullptr;
    bool have_step = false;

    if (code != 0) {
        if (TransformationText(code).empty())
            return false;
        have_step = BuildForward(code, flag, record);
        used = code;
    } else {
        source_node = source->DatumTransformationNode(single_source);
        target_node = target->DatumTransformationNode(single_target);
        const bool same_base =
            sb == tb || (wgs84_equivalence && IsWgs84EquivalentCode(sb) && IsWgs84EquivalentCode(tb));
        if (same_base && !source_node && !target_node) {
            built = true;
            transformation_code = 0;
            return true;
        }
        const int64_t forward = applicable_legacy(registry, sb, tb, area_).first;
        const int64_t reverse_area =
            (area_ == user_defined_area_code || area_from_projected_) ? area_ : area_code(*target);
        const int64_t reverse = applicable_legacy(registry, tb, sb, reverse_area).first;
        if (forward != 0) {
            have_step = BuildForward(forward, true, record);
            used = forward;
        } else if (reverse != 0) {
            // A legacy choice the other way closes the EPSG path.
            return false;
        } else {
            if (single_source && single_target && ((source_node != nullptr) != (target_node != nullptr))) {
                bool done = false;
                const bool from_source = source_node != nullptr;
                if (BuildFromNode(from_source ? source_node : target_node,
                                  from_source ? source.get() : target.get(), done, from_source)) {
                    built = true;
                    transformation_code = 0;
                    return true;
                }
                if (build_option == 4)
                    return false;
            }
            // The most accurate applicable transformation, grids whose files
            // are installed among them; a grid is recorded with the best
            // parametric one for the points outside it (step below).
            // A base the dataset does not know (code 0) has no transformation
            // there: the zero shift below stands for it.
            int64_t best = 0;
            const bool both_known = sb != 0 && tb != 0;
            if (both_known) {
                const registry_lock lock(*registry.mutex);
                std::string version;
                best = registry.registry->find_transformation(sb, tb, area_, 1, version);
            }
            // An installed grid more accurate than the search's choice (a
            // Helmert whose area holds the whole area) takes the points it
            // holds, as PROJ takes it; the parametric choice the others.
            int64_t grid = best != 0 ? MoreAccurateInstalledGrid(sb, tb, area_, best) : 0;
            // A projected end's area (UTM 32N's Europe) gives the Helmerts of
            // parts of the grid's country, or one of a part, their best: the
            // source's own area decides whether the grid takes its points
            // (31467 -> 25832 and 4314 -> 3034 by BETA2007, as 4314 -> 4258
            // and cs2cs).
            if (best != 0 && grid == 0 && area_from_projected_ && area_code(*source) != 0 &&
                area_code(*source) != area_) {
                int64_t own_best = 0;
                {
                    const registry_lock lock(*registry.mutex);
                    std::string version;
                    own_best = registry.registry->find_transformation(sb, tb, area_code(*source), 1, version);
                }
                const bool own_best_is_grid = own_best != 0 && own_best != best && InstalledGrid(own_best);
                grid = own_best_is_grid ? own_best
                                        : own_best != 0 ? MoreAccurateInstalledGrid(sb, tb, area_code(*source), own_best)
                                                        : 0;
            }
            if (grid != 0) {
                bool grid_record = false;
                if (BuildForward(grid, true, grid_record) && grid_step) {
                    have_step = true;
                    record = true;
                    used = grid;
                    best = 0;
                } else {
                    grid_step.reset();
                    refused_ = false;
                    message.clear();
                }
            }
            if (best != 0) {
                have_step = BuildForward(best, true, record);
                used = best;
                if (have_step && !record)
                    CollectAreaSteps(sb, tb, true, 1, best, area_);
            } else if (have_step) {
            } else if (both_known) {
                have_step = BuildReverse(reverse_area) || BuildBetweenDatums(reverse_area) || BuildConcatenated();
                if (have_step)
                    used = transformation_code;
            }
        }
    }

    if (!have_step && single_source && single_target && code == 0) {
        if (source_node && target_node)
            return false;
        bool done = false;
        if (source_node)
            have_step = BuildFromNode(source_node, source.get(), done, true);
        else if (target_node)
            have_step = BuildFromNode(target_node, target.get(), done, false);
        if (have_step)
            used = 0;
    }
    if (refused_)
        return false;
    // The dataset joins the datum to WGS 84 only through ETRS89 or NAD83
    // (DB_REF by 5826 to ETRS89): the managers complete the end that way,
    // where the zero shift below would be a ballpark.
    if (!have_step && code == 0 && sb != 0 && tb != 0 && source->is_wgs84 != target->is_wgs84) {
        const int64_t own = source->is_wgs84 ? tb : sb;
        const registry_lock lock(*registry.mutex);
        std::string version;
        if (registry.registry->find_transformation(own, 4258, area_, 1, version) != 0 ||
            registry.registry->find_transformation(own, 4269, area_, 1, version) != 0)
            return false;
    }
    if (!have_step) {
        const wkt::wkt_object zero("TOWGS84[0,0,0,0,0,0,0]");
        bool done = false;
        if (source->is_wgs84)
            have_step = BuildFromNode(zero.child(0), target.get(), done, false);
        else if (target->is_wgs84)
            have_step = BuildFromNode(zero.child(0), source.get(), done, true);
        if (have_step) {
            used = 100;
            // No transformation of the dataset: the zero shift is a ballpark,
            // except from WGS 84 itself on another prime meridian (taken for
            // WGS 84 on Greenwich), where it is exact.
            const CrsEndpoint& end = source->is_wgs84 ? *target : *source;
            ballpark_ = !IsWgs84OnAnotherMeridian(end);
            if (ballpark_) {
                unlinked_datum_ = end.datum_name;
                // A ballpark keeps the geographic coordinates, as PROJ's
                // does: only the prime meridian turns.
                datum_step.reset();
                if (source->prime_meridian != target->prime_meridian) {
                    auto turn = std::make_unique<combine>();
                    turn->push_back(longitude_rotation(vertex3(source->prime_meridian * radians_per_degree, 0.0, 0.0)));
                    turn->push_back(longitude_rotation(vertex3(-target->prime_meridian * radians_per_degree, 0.0, 0.0)));
                    datum_step = std::move(turn);
                }
            }
        }
    }
    if (!have_step)
        return false;
    built = true;
    transformation_code = used;
    // The area of use a point must lie in, unless a candidate holds it; a
    // grid has its own bounds.
    if (!grid_step && !record)
        LoadBox(used, chosen_box_, chosen_name_);
    if (record) {
        int64_t best = 0;
        int64_t to = tb;
        {
            const registry_lock lock(*registry.mutex);
            std::string version;
            best = registry.registry->find_transformation(sb, tb, area_, 0, version);
            if (best == 0 && IsWgs84EquivalentCode(tb)) {
                to = 4326;
                best = registry.registry->find_transformation(sb, to, area_, 0, version);
            }
        }
        if (best != 0) {
            RecordTransformation(best);
            CollectAreaSteps(sb, to, true, 0, best, area_);
        }
    }
    // A point the grid moves answers to the grid's area of use; one outside
    // the grid to that of the parametric transformation that moves it.
    if (grid_step) {
        LoadBox(transformation_code, grid_box_, grid_name_);
        if (recorded_code != 0)
            LoadBox(recorded_code < 0 ? -recorded_code : recorded_code, chosen_box_, chosen_name_);
    }
    return built;
}

namespace {
// What the dataset says of a candidate beyond the search: the CRS it runs
// from, whether its area is offshore only (by the area's description, which
// PROJ reads; the short names say "GoM"), the codes that supersede it.
struct candidate_facts {
    int64_t source = 0;
    bool offshore = false;
    std::vector<int64_t> superseded_by;
};

candidate_facts facts_of(epsg_registry& epsg, int64_t code)
{
    candidate_facts facts;
    sqlite3* db = epsg.connection();
    if (!db)
        return facts;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT o.source_crs_code, COALESCE(a.area_of_use, a.area_name) FROM epsg_coordoperation o JOIN "
                           "epsg_area a ON "
                           "a.area_code = o.area_of_use_code WHERE o.coord_op_code = ?",
                           -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, code);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            facts.source = sqlite3_column_int64(statement, 0);
            const unsigned char* name = sqlite3_column_text(statement, 1);
            const std::string area = name ? reinterpret_cast<const char*>(name) : "";
            facts.offshore = area.find("offshore") != std::string::npos && area.find("onshore") == std::string::npos;
        }
    }
    sqlite3_finalize(statement);
    statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT superseded_by FROM epsg_supersession WHERE object_table_name = "
                           "'epsg_coordoperation' AND object_code = ?",
                           -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, code);
        while (sqlite3_step(statement) == SQLITE_ROW)
            facts.superseded_by.push_back(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    return facts;
}

// The steps of the dataset's concatenated operations from the CRS itself to
// the other (a CRS on another meridian, through its Greenwich twin).
std::vector<int64_t> own_concatenated_steps(epsg_registry& epsg, int64_t from, int64_t to)
{
    std::vector<int64_t> steps;
    sqlite3* db = epsg.connection();
    sqlite3_stmt* statement = nullptr;
    if (db && sqlite3_prepare_v2(db,
                                 "SELECT p.single_operation_code FROM epsg_coordoperationpath p JOIN "
                                 "epsg_coordoperation o ON o.coord_op_code = p.concat_operation_code WHERE "
                                 "o.source_crs_code = ? AND o.target_crs_code = ? AND o.deprecated = 0",
                                 -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, from);
        sqlite3_bind_int64(statement, 2, to);
        while (sqlite3_step(statement) == SQLITE_ROW)
            steps.push_back(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    return steps;
}

// The area of a box on the sphere, in degrees times the sine's difference.
double box_area(double west, double south, double east, double north)
{
    if (east <= west || north <= south)
        return 0.0;
    return (east - west) * (std::sin(north * radians_per_degree) - std::sin(south * radians_per_degree));
}

// The share of one box in another; either may cross the antimeridian (NAD27's
// area runs from 167E to 47W, its east stated either way), which splits it.
double shared_area(double west, double south, double east, double north, const degree_area& other)
{
    const auto spans = [](double w, double e) {
        if (e < w)
            e += 360.0;
        return e > 180.0 ? std::vector<std::pair<double, double>>{{w, 180.0}, {-180.0, e - 360.0}}
                         : std::vector<std::pair<double, double>>{{w, e}};
    };
    const double s = std::max(south, other.south().value());
    const double n = std::min(north, other.north().value());
    double total = 0.0;
    for (const auto& [w1, e1] : spans(west, east))
        for (const auto& [w2, e2] : spans(other.west().value(), other.east().value()))
            total += box_area(std::max(w1, w2), s, std::min(e1, e2), n);
    return total;
}
} // namespace

std::vector<CrsTransform::area_step> CrsTransform::RankedAreaSteps(int64_t from, int64_t to, int selection,
                                                                    int64_t chosen, int64_t area,
                                                                    const std::function<bool(area_step&)>& serves)
{
    std::vector<area_step> steps;
    if (!registry || chosen == 0)
        return steps;
    // The candidates in the order cs2cs lists them: a known accuracy before
    // none, the larger share of the area of interest, the better accuracy,
    // then the name that sorts last ("(4)" before "(3)"); TakenBy then
    // chooses among those that hold a point.
    struct ranked {
        area_step box;
        double share = 0.0;
        std::string name;
    };
    std::vector<ranked> boxes;
    {
        const registry_lock lock(*registry.mutex);
        epsg_registry& epsg = *registry.registry;
        const std::vector<epsg_registry::transformation_candidate> candidates =
            epsg.transformation_candidates(from, to, area, selection, 0.0);
        if (std::none_of(candidates.begin(), candidates.end(), [chosen](const auto& c) { return c.code == chosen; }))
            return steps;
        std::vector<candidate_facts> facts;
        bool own = false;
        for (const auto& c : candidates) {
            facts.push_back(facts_of(epsg, c.code));
            own = own || facts.back().source == from;
        }
        // Its own operations are concatenated ones (Bogota 1975 (Bogota),
        // 8174: the meridian, then 1125): their steps are its candidates.
        const std::vector<int64_t> own_steps = own ? std::vector<int64_t>() : own_concatenated_steps(epsg, from, to);
        bool interest_loaded = false;
        const degree_area interest = load_area_or_world(epsg, area, interest_loaded);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const auto& c = candidates[i];
            // A CRS on another meridian with transformations of its own
            // takes those, not its Greenwich twin's, as PROJ does; a
            // transformation superseded by another candidate gives way to it.
            if (own && facts[i].source != from) {
                if (c.code == chosen)
                    return {};
                continue;
            }
            if (!own_steps.empty() && std::find(own_steps.begin(), own_steps.end(), c.code) == own_steps.end())
                continue;
            const auto& newer = facts[i].superseded_by;
            if (std::any_of(newer.begin(), newer.end(), [&candidates](int64_t n) {
                    return std::any_of(candidates.begin(), candidates.end(),
                                       [n](const auto& other) { return other.code == n; });
                }))
                continue;
            bool loaded = false;
            const degree_area a = load_area_or_world(epsg, c.area, loaded);
            ranked r;
            r.box.west = a.west().value();
            r.box.south = a.south().value();
            r.box.east = a.east().value();
            r.box.north = a.north().value();
            r.box.chosen = c.code == chosen;
            r.box.code = c.code;
            r.box.offshore = facts[i].offshore;
            r.share = shared_area(r.box.west, r.box.south, r.box.east, r.box.north, interest);
            int64_t ignored = 0;
            epsg.operation_area_and_name(c.code, ignored, r.name);
            boxes.push_back(std::move(r));
        }
    }
    for (ranked& r : boxes)
        r.box.accuracy = Accuracy(r.box.code);
    std::stable_sort(boxes.begin(), boxes.end(), [](const ranked& a, const ranked& b) {
        if ((a.box.accuracy >= 0.0) != (b.box.accuracy >= 0.0))
            return a.box.accuracy >= 0.0;
        if (a.share != b.share)
            return a.share > b.share;
        if (a.box.accuracy != b.box.accuracy)
            return a.box.accuracy < b.box.accuracy;
        return a.name > b.name;
    });
    for (ranked& r : boxes) {
        area_step& box = r.box;
        // Inside the area of one before it that is more accurate: never
        // taken where it is.
        const bool covered = std::any_of(steps.begin(), steps.end(), [&box](const area_step& e) {
            return e.west <= box.west && box.east <= e.east && e.south <= box.south && box.north <= e.north &&
                   e.accuracy >= 0.0 && (box.accuracy < 0.0 || e.accuracy < box.accuracy);
        });
        if (covered || (!box.chosen && !serves(box)))
            continue;
        steps.push_back(std::move(box));
    }
    if (steps.size() == 1 && steps.front().chosen)
        steps.clear();
    return steps;
}

bool CrsTransform::HelmertStep(int64_t code, bool direction, std::unique_ptr<transform>& out)
{
    coordinate_manager working;
    const std::unique_ptr<transformation> t = BuildTransformation(TransformationText(code), working);
    return t && helmert_chain(t.get(), OnOwnEllipsoids(working, direction), direction, source->prime_meridian,
                              target->prime_meridian, out);
}

void CrsTransform::CollectAreaSteps(int64_t from, int64_t to, bool direction, int selection, int64_t chosen,
                                    int64_t area)
{
    area_steps_.clear();
    if (!source || !target)
        return;
    // Only what runs as a Helmert-type step; a grid gives way to the next.
    area_steps_ = RankedAreaSteps(from, to, selection, chosen, area,
                                  [this, direction](area_step& s) { return HelmertStep(s.code, direction, s.step); });
}

void CrsTransform::RecordTransformation(int64_t code)
{
    const std::string text = TransformationText(code < 0 ? -code : code);
    recorded_wkt = std::make_unique<wkt::wkt_object>(text);
    recorded_code = code;
    coordinate_manager working;
    const std::unique_ptr<transformation> t = BuildTransformation(text, working);
    if (t && source && target)
        BuildDatumStep(t.get(), working, code > 0, source->prime_meridian, target->prime_meridian);
}

void CrsTransform::ReplaceDatumStep(const std::string& text, bool forward)
{
    built = true;
    if (!datum_step)
        return;
    datum_step.reset();
    coordinate_manager working;
    const std::unique_ptr<transformation> t = BuildTransformation(text, working);
    std::unique_ptr<transform> step = t ? t->create_transform() : nullptr;
    if (!step)
        return;
    auto chain = std::make_unique<combine>();
    chain->push_back_owned(std::move(step));
    if (!forward)
        chain->invert();
    datum_step = std::move(chain);
}

} // namespace Hvl::geo2
