// The per-point work of a CrsTransform: the candidates of a point's area,
// its datum step, Apply2D and Apply3D through the chain or the managers, the
// public point operations and the reference point.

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

namespace {
// Radians on a base into degrees east of Greenwich, within -180..180.
void degrees_east(double longitude, double latitude, double prime_meridian, double& east, double& north)
{
    // The meridian is in degrees and is added after the conversion. On a base 2.5 degrees east of
    // Greenwich, 3.12 radians give 178.76 + 2.5 = 181.26, which the turn below brings to -178.74.
    east = longitude / radians_per_degree + prime_meridian;
    north = latitude / radians_per_degree;
    // One turn is enough for a longitude and a meridian each within 180 degrees; exactly 180 or
    // -180 stays as it is.
    if (east > 180.0)
        east -= 360.0;
    else if (east < -180.0)
        east += 360.0;
}
} // namespace

// Writes outside_of_ only when neither the chosen box nor a candidate's area holds the point, and
// never clears it. Apply2D and Apply3D empty it for each point, and a later stage's note replaces
// an earlier one.
void CrsTransform::NoteIfOutside(const area_step& box, const std::vector<area_step>& steps, const std::string& name,
                                 double longitude, double latitude, double prime_meridian)
{
    // Code 0 means no box was recorded, so there is no area to hold the point against.
    if (box.code == 0)
        return;
    double east = 0.0;
    double north = 0.0;
    degrees_east(longitude, latitude, prime_meridian, east, north);
    if (!box.holds(east, north) &&
        std::none_of(steps.begin(), steps.end(), [&](const area_step& s) { return s.holds(east, north); }))
        outside_of_ = name;
}

// Gives an index into steps, or -1 where none holds the point. The order of steps matters, because
// a tie keeps the earlier one.
int CrsTransform::TakenBy(const std::vector<area_step>& steps, double east, double north)
{
    // The first that holds the point, given way to a later one that is more
    // accurate or as accurate and inside it; never to one whose area is
    // offshore only (Carthage's 1538 off Tunisia's coast gives way to 1130).
    int best = -1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const area_step& s = steps[i];
        if (!s.holds(east, north))
            continue;
        if (best < 0) {
            best = static_cast<int>(i);
            continue;
        }
        const area_step& b = steps[best];
        // Equal boxes are told apart from nested ones, since each would otherwise count as inside
        // the other and a later duplicate would displace the earlier. With accuracies 5, 2 and 2,
        // the second wins over the first, and the third wins over the second only if its box is
        // smaller and within it.
        const bool same = b.west == s.west && s.east == b.east && b.south == s.south && s.north == b.north;
        const bool inside = !same && b.west <= s.west && s.east <= b.east && b.south <= s.south && s.north <= b.north;
        if (!s.offshore && s.accuracy >= 0.0 && b.accuracy >= 0.0 &&
            (s.accuracy < b.accuracy || (s.accuracy == b.accuracy && inside)))
            best = static_cast<int>(i);
    }
    return best;
}

// Takes radians on the base and turns them to degrees from Greenwich. The answer is TakenBy's
// choice, which need not be the first area that holds the point; -1 also stands for an empty list.
int CrsTransform::FirstHolding(const std::vector<area_step>& steps, double longitude, double latitude,
                              double prime_meridian)
{
    double east = 0.0;
    double north = 0.0;
    degrees_east(longitude, latitude, prime_meridian, east, north);
    return TakenBy(steps, east, north);
}

// Expects a longitude already counted from Greenwich. Besides the choice it tells whether the
// point lies within the margin of an edge, so that the caller can decide again from a better
// position.
int CrsTransform::FirstHoldingClearly(const std::vector<area_step>& steps, double longitude, double latitude,
                                      double margin, bool& near_edge)
{
    double east = 0.0;
    double north = 0.0;
    degrees_east(longitude, latitude, 0.0, east, north);
    // Every candidate's edge counts, not only the chosen one's, as crossing any of them can change
    // what TakenBy picks. With a margin of 0.1 and a west edge at 10, both 9.95 and 10.05 are near
    // it, while 9.8 and 10.2 are clear.
    near_edge = std::any_of(steps.begin(), steps.end(), [&](const area_step& s) {
        return s.holds_grown(east, north, margin) && !s.holds_grown(east, north, -margin);
    });
    return TakenBy(steps, east, north);
}

// Gives the step to apply at p, or null where there is none, and records its code in
// point_transformation. The pointer stays owned by the transform. p must still be on the source
// base, in radians.
const transform* CrsTransform::DatumStepAt(const vertex3& p)
{
    NoteIfOutside(chosen_box_, area_steps_, chosen_name_, p.x, p.y, source->prime_meridian);
    const int i = area_steps_.empty() ? -1 : FirstHolding(area_steps_, p.x, p.y, source->prime_meridian);
    // The candidate marked chosen is the one datum_step already holds, so it falls through to the
    // code below, as does a point no candidate holds.
    if (i >= 0 && !area_steps_[i].chosen) {
        point_transformation = area_steps_[i].code;
        return area_steps_[i].step.get();
    }
    // Beside a grid the parametric transformation recorded with it.
    const int64_t own = grid_step ? (recorded_code < 0 ? -recorded_code : recorded_code) : transformation_code;
    // The sign of recorded_code is dropped for the report. Without a datum step, or with code 100,
    // the point reports 0.
    point_transformation = datum_step && own != 100 ? own : 0;
    return datum_step.get();
}

// The endpoint is recognised by its address. Pass the object that source or target owns: a copy of
// the source, such as a candidate's end, would get the target's choice.
CrsTransform::completion_choice& CrsTransform::ChoiceOf(const CrsEndpoint& endpoint)
{
    return &endpoint == source.get() ? source_choice_ : target_choice_;
}

// Candidates' endpoints are built on the first point that needs them and kept in the step, so
// later points of the same area cost no new manager. The reference given back belongs either to
// the caller's built endpoint or to the step.
CrsEndpoint& CrsTransform::CompletedEndpoint(CrsEndpoint& built, completion_choice& choice, int holder)
{
    // The test for a negative holder must come first, as the others index the list with it. The
    // chosen candidate is what the built endpoint already carries.
    if (holder < 0 || choice.steps[holder].chosen || choice.steps[holder].failed)
        return built;
    area_step& step = choice.steps[holder];
    if (!step.end) {
        // The built endpoint, its tree completed with this candidate in
        // place of the search's choice.
        auto end = std::make_unique<CrsEndpoint>(built);
        *end->wkt = *choice.plain_tree;
        std::string text;
        {
            // The registry is locked only while the text is fetched; parsing it and starting the
            // manager need no lock on it.
            const registry_lock lock(*registry.mutex);
            text = registry.registry->transformation_wkt_by_code(step.code, 0, nullptr, choice.greenwich);
        }
        // The text is a comma-separated list of nodes, so what follows the candidate's own
        // transformation is joined to it and added to the tree after it.
        if (!choice.after.empty())
            text += "," + choice.after;
        const wkt::wkt_object parsed(text);
        for (const wkt::wkt_object& node : parsed.children())
            end->wkt->add_child(node);
        if (!end->InitCoordinateManager(false) || !end->manager || !end->manager->initialized()) {
            // The mark keeps later points from trying the same build again; they go through the
            // built endpoint.
            step.failed = true;
            return built;
        }
        // The rebuilt manager keeps the built one's rule for zero shifts,
        // which the other end's kind of shift decided.
        end->manager->set_zero_shifts_keep_geographic(built.manager->zero_shifts_keep_geographic());
        // Stored only once the manager runs and has its zero-shift rule, so a step with an end
        // always has a usable one.
        step.end = std::move(end);
    }
    step.end->ResolveDatumCodes();
    return *step.end;
}

// on_wgs84 is read only for a source that is not geographic, which is why ThroughManagers may pass
// p for both arguments when it is.
CrsEndpoint& CrsTransform::SourceEndpointAt(const vertex3& p, const vertex3& on_wgs84)
{
    if (is_geographic_kind(source->kind))
        return CompletedEndpoint(*source, source_choice_,
                                 FirstHolding(source_choice_.steps, p.x, p.y, source->prime_meridian));
    // The build's result on WGS 84 decides where it lies well inside or
    // outside each area (no datum shift moves a point by this much); nearer
    // an edge, the point on the source base does, through the projection's
    // inverse.
    constexpr double margin_degrees = 0.1;
    bool near_edge = false;
    const int holder = FirstHoldingClearly(source_choice_.steps, on_wgs84.x, on_wgs84.y, margin_degrees, near_edge);
    if (!near_edge)
        return CompletedEndpoint(*source, source_choice_, holder);
    // Source datum to source datum: the conversion only undoes the projection, so the position is
    // still the one before any shift.
    uint16_t state = 0;
    const vertex3 on_base =
        source->manager->convert(p, source->datum_code, source->kind, source->datum_code, wgs84_pivot_kind, state);
    // A point that cannot be brought to the base has no area to choose by, and the built endpoint
    // serves it.
    if (state & geo2::state::invalid_input)
        return *source;
    return CompletedEndpoint(*source, source_choice_,
                             FirstHolding(source_choice_.steps, on_base.x, on_base.y, source->prime_meridian));
}

CrsEndpoint& CrsTransform::TargetEndpointAt(const vertex3& p)
{
    if (target_choice_.steps.empty())
        return *target;
    // The point on WGS 84 stands for the point on the target base: a
    // transformation's area is no finer than the shift between the two.
    return CompletedEndpoint(*target, target_choice_, FirstHolding(target_choice_.steps, p.x, p.y, 0.0));
}

// Finds the code by the endpoint's address among the candidates built so far. The built endpoint
// is none of them and answers with the code of the choice's box, 0 where there is no box.
int64_t CrsTransform::CompletionCode(const completion_choice& choice, const CrsEndpoint* end)
{
    for (const area_step& step : choice.steps)
        if (step.end && step.end.get() == end)
            return step.code;
    return choice.box.code;
}

// Must run before the point is moved, since the pair's areas are checked against the position on
// the source base.
void CrsTransform::NoteIfOutsidePair(const vertex3& p)
{
    if (pair_box_.code == 0 || !source->manager)
        return;
    vertex3 on_base = p;
    if (!is_geographic_kind(source->kind)) {
        uint16_t state = 0;
        on_base =
            source->manager->convert(p, source->datum_code, source->kind, source->datum_code, wgs84_pivot_kind, state);
        if (state & geo2::state::invalid_input)
            return;
    }
    // NoteIfOutside returns nothing, so a change of the name is the sign that the point lay
    // outside the pair's area.
    const std::string before = outside_of_;
    NoteIfOutside(pair_box_, pair_steps_, pair_name_, on_base.x, on_base.y, source->prime_meridian);
    if (outside_of_ != before)
        outside_pair_ = true;
}

// ---- points --------------------------------------------------------------------------------

void CrsTransform::RefuseFailedPoint(const char* stage, const std::string& why)
{
    status = 3;
    // The first reason found stays.
    if (point_message.empty())
        point_message = std::string("Point refused ") + stage + ": " + why + ".";
}

// Unlike RefuseFailedPoint it replaces a message already there. True means the point is refused
// and the caller must stop.
bool CrsTransform::RefusePoint(const vertex3& p, uint16_t of_kind, const char* stage)
{
    const char* why = position_refusal(p, of_kind);
    if (!why)
        return false;
    status = 3;
    point_message = std::string("Point refused ") + stage + ": " + why + ".";
    return true;
}

uint16_t CrsTransform::StepKind(const CrsEndpoint& endpoint)
{
    // Geographic coordinates times the angular unit's factor are radians.
    if (endpoint.IsGeocentric())
        return kind::geocentric_metres;
    return endpoint.projected || endpoint.engineering ? kind::projected_metres : kind::geographic_radians;
}

// Two legs that meet on the pivot: the source's manager brings the point there and the target's
// takes it on. An end that is itself the pivot is marked is_wgs84 and its leg is skipped. False
// means status and message are already set; exceptions are left to Apply2D and Apply3D.
bool CrsTransform::ThroughManagers(vertex3& p, bool with_height)
{
    uint16_t state = 0;
    // A manager refuses what is no position (position_refusal).
    const auto refused = [this, &state](const coordinate_manager& m, const char* stage) {
        // state is captured by reference, so the test sees the flags of the latest conversion;
        // each leg sets it to zero beforehand.
        if (!(state & geo2::state::invalid_input))
            return false;
        status = 3;
        point_message = std::string("Point refused ") + stage + ": " + m.refusal() + ".";
        point_transformation = 0;
        return true;
    };
    if (keep_geographic_ && source->manager && target->manager)
        return GeographicThroughManagers(p, with_height);
    if (source->manager && !source->is_wgs84) {
        source->ResolveDatumCodes();
        NoteIfOutsidePair(p);
        // Starts as the built endpoint and may become a candidate's. The datum codes must come
        // from the same endpoint as the manager, while the kinds are the same for both.
        const CrsEndpoint* end = source.get();
        const bool choose = !source_choice_.steps.empty();
        // A geographic point is on the source base as it comes.
        if (choose && is_geographic_kind(source->kind))
            end = &SourceEndpointAt(p, p);
        vertex3 out = end->manager->convert(p, end->datum_code, source->kind, end->wgs84_code, source->pivot_kind, state);
        // A projected point gives no longitude to choose by, so the built endpoint's result
        // locates it first. If another candidate takes it, the conversion starts again from p, not
        // from out, or the point would be shifted twice.
        if (choose && !is_geographic_kind(source->kind) && !(state & geo2::state::invalid_input)) {
            // Moved again where another candidate holds the point.
            end = &SourceEndpointAt(p, out);
            if (end != source.get()) {
                // Only the second run's flags may count, as the first result is thrown away.
                state = 0;
                out = end->manager->convert(p, end->datum_code, source->kind, end->wgs84_code, source->pivot_kind,
                                            state);
            }
        }
        SetGridStatusFromFlags(state);
        if (refused(*end->manager, "by the source CRS"))
            return false;
        // A WGS 84 equivalent's completion shifts nothing (RGF93 to WGS 84
        // (1)): the target end's transformation is the one that moves.
        if (joined_code_ != 0 || !IsWgs84EquivalentCode(base_code(*source)))
            point_transformation = joined_code_ != 0 ? joined_code_ : CompletionCode(source_choice_, end);
        // On the source base as it comes, else on WGS 84 after the step.
        if (is_geographic_kind(source->kind))
            NoteIfOutside(source_choice_.box, source_choice_.steps, source_choice_.name, p.x, p.y,
                          source->prime_meridian);
        else
            NoteIfOutside(source_choice_.box, source_choice_.steps, source_choice_.name, out.x, out.y, 0.0);
        // p changes only after the area notes have used the old position. Without heights, the z
        // that came in is carried on.
        p = vertex3(out.x, out.y, with_height ? out.z : p.z);
    }
    if (target->manager && !target->is_wgs84) {
        // The source leg's flags must not refuse the point in the name of the target CRS.
        state = 0;
        target->ResolveDatumCodes();
        NoteIfOutside(target_choice_.box, target_choice_.steps, target_choice_.name, p.x, p.y, 0.0);
        const CrsEndpoint& end = TargetEndpointAt(p);
        const vertex3 out =
            end.manager->convert(p, end.wgs84_code, target->pivot_kind, end.datum_code, target->kind, state);
        SetGridStatusFromFlags(state);
        if (refused(*end.manager, "by the target CRS"))
            return false;
        // The source end's code goes first: if the source reports 10 and the target 20, the point
        // reports 10. The target's code shows only when the source left 0.
        if (point_transformation == 0)
            point_transformation = joined_code_ != 0 ? joined_code_ : CompletionCode(target_choice_, &end);
        p = vertex3(out.x, out.y, with_height ? out.z : p.z);
    }
    return true;
}

// point_transformation stays at the 0 Apply2D or Apply3D set, since no transformation of the
// dataset moves the point here.
bool CrsTransform::GeographicThroughManagers(vertex3& p, bool with_height)
{
    // Each end converts within its own datum, and only the prime meridian
    // turns between them.
    uint16_t state = 0;
    source->ResolveDatumCodes();
    target->ResolveDatumCodes();
    vertex3 on_base =
        source->manager->convert(p, source->datum_code, source->kind, source->datum_code, wgs84_pivot_kind, state);
    if (state & geo2::state::invalid_input) {
        status = 3;
        point_message = "Point refused by the source CRS: " + source->manager->refusal() + ".";
        return false;
    }
    // The meridians are in degrees, the point in radians. From a base at 2.5 degrees to one on
    // Greenwich, a longitude of 10 becomes 12.5.
    on_base.x += (source->prime_meridian - target->prime_meridian) * radians_per_degree;
    state = 0;
    const vertex3 out =
        target->manager->convert(on_base, target->datum_code, wgs84_pivot_kind, target->datum_code, target->kind, state);
    if (state & geo2::state::invalid_input) {
        status = 3;
        point_message = "Point refused by the target CRS: " + target->manager->refusal() + ".";
        return false;
    }
    p = vertex3(out.x, out.y, with_height ? out.z : p.z);
    return true;
}

// The caller holds transform_mutex, since status, point_message and the other results of a point
// are members. x and y are written only once the point has passed every check, so a refused point
// keeps its values.
void CrsTransform::Apply2D(double& x, double& y)
{
    if (!source || !target || status == 1) {
        status = 3;
        return;
    }
    status = 0;
    point_message.clear();
    point_transformation = 0;
    bool unmoved_beside_grid = false;
    if (!SameEntry() && (source->IsGeocentric() || target->IsGeocentric())) {
        status = 3;
        point_message = "Point refused: a geocentric position has three coordinates.";
        return;
    }
    outside_of_.clear();
    outside_pair_ = false;
    // From here p is in metres or radians, whichever StepKind names, with height 0.
    vertex3 p(x * source->horizontal_unit_factor, y * source->horizontal_unit_factor, 0.0);
    if (RefusePoint(p, StepKind(*source), "on input"))
        return;
    // Tested after the input check, so a bad position is refused even where nothing is to be done.
    // Otherwise x and y come back untouched, with no rounding from the unit factors.
    if (SameEntry() || same_definitions_)
        return;
    if (RefuseWithoutEpoch(built ? timed_ != nullptr && !grid_step : managers_need_epoch_))
        return;
    // Kept up to date through the steps below, so that the handlers can name the one that threw.
    const char* stage = built ? "by the datum transformation" : "by the coordinate managers";
    try {
        if (built) {
            if (source_projection_inverse) {
                stage = "by the source projection's inverse";
                p = source_projection_inverse->apply(vertex3(p.x, p.y, 0.0));
                if (RefusePoint(p, kind::geographic_radians, "by the source projection's inverse"))
                    return;
                stage = "by the datum transformation";
            }
            bool grid_done = false;
            // Kept because the grid's area is checked on the source base, after p has moved.
            const vertex3 on_base = p;
            if (grid_step && option != 2) {
                try {
                    // The operation applies the cell that holds the point; a
                    // point outside the grid, or a cell whose shift is the
                    // no-data value, gives no value and the datum step follows.
                    grid_cell = grid_step->position_shift_at(p);
                    const position_item in("", kind::geographic_radians, vertex3(p.x, p.y, 0.0));
                    const position_item* out = grid_backward_ ? grid_step->backward(in) : grid_step->forward(in);
                    // A result counts only if it is there, carries none of these marks and is
                    // finite; otherwise p is still unmoved and the datum step gets it.
                    if (out && (out->state() & (state::no_value_marks | state::invalid_input)) == 0 &&
                        std::isfinite(out->value().x) && std::isfinite(out->value().y)) {
                        p = vertex3(out->value().x, out->value().y, 0.0);
                        grid_done = true;
                        point_transformation = transformation_code;
                    }
                } catch (const std::exception&) {
                    // An exception from the grid means no value, not a refusal: caught here, it
                    // lets the datum step follow, where the outer handler would end the point.
                    grid_done = false;
                }
            }
            if (!grid_done) {
                // DatumStepAt is called even if it gives null, because it also notes the area and
                // sets the reported code.
                if (const transform* step = DatumStepAt(p))
                    p = step->apply(p);
                else if (grid_step)
                    // Outside the grid with no parametric transformation
                    // beside it: nothing of the dataset moved the point.
                    unmoved_beside_grid = true;
            } else {
                // Only a point the grid moved answers to the grid's area; for the others
                // DatumStepAt has made its own check.
                NoteIfOutside(grid_box_, area_steps_, grid_name_, on_base.x, on_base.y, source->prime_meridian);
            }
            stage = "by the target projection";
            if (target_projection)
                p = target_projection->apply(p);
        } else if (!ThroughManagers(p, false)) {
            return;
        }
    } catch (const std::exception& error) {
        RefuseFailedPoint(stage, conversion_failure(error));
    } catch (...) {
        RefuseFailedPoint(stage, no_value_reason);
    }
    if (status == 0)
        RefusePoint(p, StepKind(*target), "on output");
    // Any status but 0 at this stage becomes 3, whichever step set it.
    if (status != 0) {
        // A refused point is handed back as it was given.
        RefuseFailedPoint(stage, no_value_reason);
        point_transformation = 0;
        return;
    }
    x = p.x / target->horizontal_unit_factor;
    y = p.y / target->horizontal_unit_factor;
    // Marks come after the coordinates are written: a point outside the area or moved by a
    // ballpark still gets its result, and only the status tells.
    MarkOutside();
    MarkBallpark();
    // A mark already set is left alone.
    if (status == 0 && unmoved_beside_grid) {
        status = ballpark_status;
        point_message = "Point moved by a ballpark: it lies outside the grid of " + grid_name_ +
                        " and no other transformation of the dataset between the two CRS moves it.";
    }
    // The code is kept for a clean result and for one outside its area; with any other status no
    // transformation is claimed.
    if (status != 0 && status != outside_area_status)
        point_transformation = 0;
    // Keeps a line across the antimeridian in one piece: -179.5 becomes 180.5.
    if (crosses_antimeridian && x < 0.0)
        x += 360.0;
}

void CrsTransform::Apply3D(double& x, double& y, double& z)
{
    if (!source || !target || status == 1) {
        status = 3;
        return;
    }
    status = 0;
    point_message.clear();
    point_transformation = 0;
    outside_of_.clear();
    outside_pair_ = false;
    vertex3 p(x * source->horizontal_unit_factor, y * source->horizontal_unit_factor, z * source->vertical_unit_factor);
    if (RefusePoint(p, StepKind(*source), "on input"))
        return;
    if (SameEntry())
        return;
    if (built) {
        // Apply2D gets the caller's x and y, not p, because it applies the unit factors itself. It
        // also resets the status, so the area and ballpark marks are those it leaves.
        Apply2D(x, y);
        if (status == 3)
            return;
        // On this path heights only change unit: 100 at a factor of 0.3048 becomes 30.48 at a
        // factor of 1.
        z = z * source->vertical_unit_factor / target->vertical_unit_factor;
        return;
    }
    // ThroughManagers overwrites p.z, so the incoming height is kept for the case where it must
    // pass unchanged.
    const double scaled = p.z;
    if (RefuseWithoutEpoch(managers_need_epoch_))
        return;
    try {
        if (!ThroughManagers(p, true))
            return;
    } catch (const std::exception& error) {
        RefuseFailedPoint("by the coordinate managers", conversion_failure(error));
    } catch (...) {
        RefuseFailedPoint("by the coordinate managers", no_value_reason);
    }
    if (status == 0)
        RefusePoint(p, StepKind(*target), "on output");
    if (status != 0) {
        RefuseFailedPoint("by the coordinate managers", no_value_reason);
        point_transformation = 0;
        return;
    }
    x = p.x / target->horizontal_unit_factor;
    y = p.y / target->horizontal_unit_factor;
    const bool geocentric = source->IsGeocentric() || target->IsGeocentric();
    // The managers' height is taken only for a vertical transformation, option 1 or a geocentric
    // end, where z is part of the position. Otherwise the given height changes unit and nothing
    // else.
    z = ((vertical || option == 1 || geocentric) ? p.z : scaled) / target->vertical_unit_factor;
    if (crosses_antimeridian && x < 0.0)
        x += 360.0;
    MarkOutside();
    MarkBallpark();
    if (status != 0 && status != outside_area_status)
        point_transformation = 0;
}

void CrsTransform::Transform2D(double& x, double& y)
{
    const std::lock_guard lock(transform_mutex());
    Apply2D(x, y);
}

void CrsTransform::Transform3D(double& x, double& y, double& z)
{
    const std::lock_guard lock(transform_mutex());
    Apply3D(x, y, z);
}

// The lock is taken anew for each point, so other callers may get in between. Status and message
// afterwards are those of the last point; a null z selects the 2D path.
void CrsTransform::TransformPoints(int count, double* x, double* y, double* z)
{
    if (!x || !y || count < 1)
        return;
    for (int i = 0; i < count; ++i) {
        const std::lock_guard lock(transform_mutex());
        if (z)
            Apply3D(x[i], y[i], z[i]);
        else
            Apply2D(x[i], y[i]);
    }
}

// One lock covers the whole set. Refused points stay in the lines with their old coordinates, and
// the status left is the last point's.
void CrsTransform::TransformPolylines(std::vector<std::vector<std::pair<double, double>>>& lines)
{
    const std::lock_guard lock(transform_mutex());
    for (auto& line : lines)
        for (auto& point : line)
            Apply2D(point.first, point.second);
}

// Once found, the crossing stays set and shapes every later result. x1 is the western end: if it
// lands at 179 and x2 at -179, the difference of 358 exceeds 180 and the extent crosses.
bool CrsTransform::CheckAntimeridian(double x1, double x2, double y)
{
    const std::lock_guard lock(transform_mutex());
    // The flag must still be off for the two trial points: with it on, Apply2D would give 181 for
    // -179 and hide the jump.
    if (source && target && source->projected && !target->projected && !crosses_antimeridian) {
        double ax = x1;
        double ay = y;
        double bx = x2;
        double by = y;
        Apply2D(ax, ay);
        Apply2D(bx, by);
        crosses_antimeridian = ax - bx > 180.0;
    }
    return crosses_antimeridian;
}

// Takes the middle of the two areas' overlap, or else the origin of a projection, and gives it in
// the source's own coordinates. The arguments hold a result only when it returns true.
bool CrsTransform::ReferencePoint(double& x, double& y, double& z)
{
    if (!source || !target)
        return false;
    bool found = false;
    if (registry && area_code(*source) != 0 && area_code(*target) != 0) {
        const registry_lock lock(*registry.mutex);
        degree_area overlap(std::string(), unit::degrees(0.0), unit::degrees(0.0), unit::degrees(0.0),
                            unit::degrees(0.0));
        if (intersect_areas(*registry.registry, area_code(*source), area_code(*target), overlap)) {
            // The middle in degrees: west 10 and east 20 give 15.
            x = (overlap.west().value() + overlap.east().value()) / 2.0;
            y = (overlap.south().value() + overlap.north().value()) / 2.0;
            z = 0.0;
            found = true;
        }
    }
    if (!found) {
        // The source's projection is preferred to the target's. Both parameters must be present,
        // as half an origin gives no point.
        const wkt::wkt_object* projcs = source->Find("PROJCS");
        if (!projcs)
            projcs = target->Find("PROJCS");
        const wkt::wkt_object* meridian = projcs ? projcs->find_child("PARAMETER", "central_meridian") : nullptr;
        const wkt::wkt_object* origin = projcs ? projcs->find_child("PARAMETER", "latitude_of_origin") : nullptr;
        if (!meridian || !origin)
            return false;
        x = meridian->value_as_double(1);
        y = origin->value_as_double(1);
        z = 0.0;
    }
    // A geographic source takes the degrees as they are.
    if (!source->projected && !source->engineering)
        return true;
    if (!source->manager)
        return false;
    // Geographic degrees on the source datum into the source's own kind.
    source->manager->set_input(vertex3(x, y, z), source->datum_name, 530);
    // Reads back the point set_input has just placed in the manager, so nothing may use that
    // manager between the two calls.
    const vertex3 out = source->manager->get_output(source->datum_name, source->kind);
    // Back into the source's unit, because Apply3D multiplies by the same factor.
    x = out.x / source->horizontal_unit_factor;
    y = out.y / source->horizontal_unit_factor;
    z = out.z;
    return true;
}

// True means only that a reference point was found. Whether it could be transformed is read from
// status and point_message, as the coordinates themselves are dropped.
bool CrsTransform::TransformReferencePoint()
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (!ReferencePoint(x, y, z))
        return false;
    const std::lock_guard lock(transform_mutex());
    Apply3D(x, y, z);
    return true;
}

} // namespace Hvl::geo2
