// CrsTransform itself: construction, release and rebuilding, its options,
// status and messages, what it tells of its two ends, and the epoch; the
// helpers every part of the transform shares.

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

// An area across the antimeridian carries an east bound above 180, so 170 to 190 becomes -190 to
// -170; an area that ends at or before 180 stays as it is.
void shift_west(degree_area& area)
{
    if (area.east().value() > 180.0) {
        area.set_west(unit::degrees(area.west().value() - 360.0));
        area.set_east(unit::degrees(area.east().value() - 360.0));
    }
}

// Not recursive: a method that locks it must not be called by one that already holds it, or the
// thread blocks on itself.
std::mutex process_transform_mutex;

} // namespace

namespace detail {

// The low four bits of a kind hold its type and the higher bits are flags: the pivot's 274 is
// 0x112, whose low digit 2 makes it geographic.
bool is_geographic_kind(uint16_t kind) { return (kind & 0x0F) == 0x02; }

// A vertical code in the identification counts even where the entry is not marked compound.
bool has_vertical_part(const CrsEntry& e)
{
    return e.compound || (e.identification && e.identification->vertical != 0);
}

int64_t base_code(const CrsEndpoint& e) { return e.identification ? e.identification->geographic : 0; }

int64_t area_code(const CrsEndpoint& e) { return e.identification ? e.identification->area_of_use : 0; }

// The whole world when the registry does not know the code.
degree_area load_area_or_world(epsg_registry& registry, int64_t code, bool& loaded)
{
    degree_area area(std::string(), unit::degrees(-180.0), unit::degrees(180.0), unit::degrees(-90.0),
                     unit::degrees(90.0));
    // The flag lets a caller tell the fallback world from an area that was really loaded;
    // intersect_areas depends on it.
    loaded = registry.load_area(code, area);
    return area;
}

// The intersection of two areas of use, trying them again shifted west by a
// turn where they reach past 180 degrees; false when they do not meet.
bool intersect_areas(epsg_registry& registry, int64_t a, int64_t b, degree_area& out)
{
    bool first_loaded = false;
    bool second_loaded = false;
    degree_area first = load_area_or_world(registry, a, first_loaded);
    degree_area second = load_area_or_world(registry, b, second_loaded);
    // Without this test an unknown code would intersect as the whole world and the other area
    // would come back as if both had been found.
    if (!first_loaded || !second_loaded)
        return false;
    // Areas 170 to 190 and -175 to -160 share ground but not numbers. Shifting the first to -190
    // to -170 makes them meet in -175 to -170; the second, which ends below 180, does not move.
    if (!area_bounds_intersect(first, second)) {
        shift_west(first);
        shift_west(second);
    }
    if (!area_bounds_intersect(first, second))
        return false;
    // Written on success only, so the caller's area is untouched when the result is false.
    out = area_bounds_intersection(first, second);
    return true;
}

// The PARAM_MT of a time-dependent Helmert transformation in the tree.
wkt::wkt_object* time_dependent_param_mt(wkt::wkt_object& tree)
{
    wkt::wkt_object* param_mt = tree.find_named("PARAM_MT", "time_dependent_coordinate_frame");
    return param_mt ? param_mt : tree.find_named("PARAM_MT", "time_dependent_position_vector");
}

// The grid files a grid transformation names that no data directory holds
// (the grid loaders' own look-up), ", " between them.
std::string missing_grid_files(const transformation* t)
{
    // A null pointer or another kind of transformation fails the cast and gives the same empty
    // text as a grid with all its files present.
    const auto* grid = dynamic_cast<const transformation_grid*>(t);
    std::string missing;
    if (!grid || !grid->shift())
        return missing;
    const auto settings = current_settings();
    for (const std::string* file : {&grid->shift()->x_file(), &grid->shift()->y_file()})
        if (!file->empty() && settings->find_file_in_any_directory(*file).empty())
            missing += (missing.empty() ? "" : ", ") + *file;
    return missing;
}

} // namespace detail

std::mutex& transform_mutex() { return process_transform_mutex; }

// ---- construction, release, status -----------------------------------------------------

CrsTransform::CrsTransform(predefined::guarded_registry guarded, const predefined::geoid_model_store* store,
                           const CrsEntry* from, const CrsEntry* to, int build_option)
    : registry(guarded), geoid_store(store)
{
    // Build works on the endpoints, so they come first. Its result is not taken here, because
    // Finish reads the built flag and turns to the managers when it is not set.
    MakeEndpoints(from, to);
    Build(0, build_option, true);
    Finish();
}

CrsTransform::CrsTransform(predefined::guarded_registry guarded, const predefined::geoid_model_store* store,
                           const CrsEntry* from, const CrsEntry* to, int32_t code, bool flag, int build_option)
    : registry(guarded), geoid_store(store)
{
    MakeEndpoints(from, to);
    Build(static_cast<int64_t>(code), build_option, flag);
    Finish();
}

// Defined here because the header only forward-declares types held by unique_ptr, and destroying
// them needs the complete types.
CrsTransform::~CrsTransform() = default;

void CrsTransform::MakeEndpoints(const CrsEntry* from, const CrsEntry* to)
{
    source = std::make_unique<CrsEndpoint>(from, true);
    target = std::make_unique<CrsEndpoint>(to, false);
    const bool both_identified = from && to && from->identification && to->identification &&
                                 from->identification->valid && to->identification->valid;
    // 2 only when both entries exist and both identifications are valid; one unidentified end is
    // enough for 3.
    method = both_identified ? 2 : 3;
}

// Puts the build's results back to their unbuilt state, after which both ends are null and the
// accessors must test for that. The epoch last given is kept on purpose, since Rebuild applies it
// again.
void CrsTransform::Release()
{
    source.reset();
    target.reset();
    source_projection_inverse.reset();
    target_projection.reset();
    datum_step.reset();
    grid_cell = nullptr;
    grid_step.reset();
    area_steps_.clear();
    chosen_box_ = area_step();
    chosen_name_.clear();
    grid_box_ = area_step();
    grid_name_.clear();
    timed_.reset();
    timed_working_.reset();
    timed_direction_ = true;
    managers_need_epoch_ = false;
    timed_name_.clear();
    outside_of_.clear();
    outside_pair_ = false;
    unlinked_datum_.clear();
    ballpark_ = false;
    keep_geographic_ = false;
    endpoints_completed_ = false;
    pair_box_ = area_step();
    pair_steps_.clear();
    pair_name_.clear();
    source_choice_ = completion_choice();
    target_choice_ = completion_choice();
    transformation_wkt.reset();
    recorded_wkt.reset();
    message.clear();
    refused_ = same_definitions_ = grid_backward_ = false;
    built = vertical = valid = identity = crosses_antimeridian = time_dependent = false;
    // Goes back to true, not to false like the flags above; Rebuild carries the option over a
    // release but not this flag.
    wgs84_equivalence = true;
    method = -1;
    status = grid_status = option = 0;
    transformation_code = recorded_code = 0;
}

void CrsTransform::Finish()
{
    // The managers are tried only when the EPSG path built nothing and did not refuse. After a
    // refusal, such as a missing grid file, no other route may stand in.
    valid = built || (!refused_ && BuildFromManagers());
    if (valid) {
        // The order matters: SameDefinitions reads vertical, so that has to be set before it runs.
        vertical = has_vertical_part(*source) || has_vertical_part(*target);
        identity = IsIdentity(false);
        same_definitions_ = SameDefinitions();
    } else {
        // Release clears the status and the message, so both are saved first and put back after
        // it. A status still at 0 becomes 1, so that a failed transform never reports OK; a more
        // exact code such as 5 is kept.
        const int32_t before = status;
        std::string why = std::move(message);
        Release();
        status = before == 0 ? 1 : before;
        message = std::move(why);
    }
}

void CrsTransform::Rebuild()
{
    // A failed build has released its ends, so there are no entries left to start from.
    if (!source || !target)
        return;
    // These point to the caller's entries, not to the private copies, so the entries must still
    // exist at this time. They are read before Release destroys the endpoints that hold them.
    const CrsEntry* from = source->entry;
    const CrsEntry* to = target->entry;
    const int32_t kept_option = option;
    Release();
    MakeEndpoints(from, to);
    option = kept_option;
    // The same code 0 and flag as in the first constructor: a transformation code given to the
    // second one is not used again.
    Build(0, kept_option, true);
    Finish();
    // The epoch the points were given stays theirs.
    if (epoch_given_) {
        if (timed_)
            BuildTimedStep();
        // The new endpoints are fresh copies of the entries, so the epoch has to be written into
        // their trees again.
        if (time_dependent) {
            source->SetEpoch(epoch_);
            target->SetEpoch(epoch_);
        }
    }
}

// Option 1 clears bit 0x20 in both kinds, so 0x132 becomes 0x112; option 0 brings the bit back by
// reading the kinds from the managers. Other values leave the kinds alone.
void CrsTransform::SetOption(int value)
{
    option = value;
    if (source && target) {
        if (value == 1) {
            source->kind = static_cast<uint16_t>(source->kind & ~0x20);
            target->kind = static_cast<uint16_t>(target->kind & ~0x20);
        } else if (value == 0) {
            source->ReadKind();
            target->ReadKind();
        }
    }
    // Both answers are worked out again because SameDefinitions is false under option 1 whatever
    // the definitions say.
    identity = IsIdentity(false);
    same_definitions_ = valid && SameDefinitions();
}

std::string CrsTransform::StatusText(int code)
{
    switch (code) {
    case 0:
        return "OK";
    case 1:
        return "Initialization Failed";
    case 2:
        return "Out of Grid Bounds";
    case 3:
        return "Transformation Failed";
    case 5:
        return "Bad EPSG Input";
    case outside_area_status:
        return "Outside Area of Use";
    case ballpark_status:
        return "Ballpark Transformation";
    default:
        return "Unknown Error";
    }
}

std::string CrsTransform::GridStatusText(int code)
{
    switch (code) {
    case 0:
        return "OK";
    case 2:
        return "Grid transformations failed - could be out of range or grid file is not installed. Examine the "
               "WKT string to obtain the filenames of the grid.";
    default:
        return "Unknown Error";
    }
}

std::string CrsTransform::StatusText() const { return StatusText(status); }

std::string CrsTransform::GridStatusText() const { return GridStatusText(grid_status); }

double CrsTransform::VerticalScale() const
{
    if (!source || !target)
        return 1.0;
    // With metres at the source (factor 1) and feet at the target (0.3048) this is 0.3048, and a
    // height of 10 divided by it gives about 32.8 feet.
    return target->vertical_unit_factor / source->vertical_unit_factor;
}

std::string CrsTransform::NonWgs84EndpointWkt() const
{
    std::string text;
    if (!source || !target)
        return text;
    if (source->is_wgs84)
        text = target->WktText();
    // Tested second, so when both ends are WGS 84 the source's text replaces the target's; when
    // neither is, the text stays empty.
    if (target->is_wgs84)
        text = source->WktText();
    return text;
}

std::string CrsTransform::TransformationWkt() const
{
    return transformation_wkt ? transformation_wkt->to_wkt(false) : std::string();
}

bool CrsTransform::Towgs84Parameters(std::array<double, 7>& out) const
{
    // The source is asked before the target, and the first end with a transformation decides: if
    // that one is no matrix-family Helmert the result is false and the other end is not tried.
    for (const CrsEndpoint* e : {source.get(), target.get()}) {
        if (!e || e->is_wgs84 || !e->manager)
            continue;
        const std::unique_ptr<transformation> t = e->manager->transformation_to_wgs84();
        if (t)
            return HelmertToTowgs84(t.get(), out);
    }
    return false;
}

int32_t CrsTransform::DatumRecordCount() const
{
    if (!source || !target)
        return 0;
    return (source->manager ? source->manager->datum_count() : 0) +
           (target->manager ? target->manager->datum_count() : 0);
}

// True is the cautious answer for a transform without ends. Different bases need no shift only
// when the equivalence flag is set and both codes count as WGS 84.
bool CrsTransform::NeedsDatumShift() const
{
    if (!source || !target)
        return true;
    const int64_t a = base_code(*source);
    const int64_t b = base_code(*target);
    if (a == b)
        return false;
    if (!wgs84_equivalence || !IsWgs84EquivalentCode(a))
        return true;
    return !IsWgs84EquivalentCode(b);
}

namespace {
// 0 means not identified, so a caller must rule it out before taking two equal codes for one
// system.
int64_t horizontal_code(const CrsEntry& e)
{
    const epsg_crs_codes* c = e.identification.get();
    return c && c->horizontal_identified ? HorizontalEpsgCode(*c) : 0;
}

// For such an entry the base says everything, so IsIdentity needs no look at the definitions once
// the bases agree.
bool plain_geographic(const CrsEntry& e)
{
    return e.ok && !e.projected && !e.IsGeocentric() && !has_vertical_part(e) && e.VdatumUnitCode() == 0 && !e.has_transformation;
}

// Leaves what lies on top of the base, such as projection, parameters and units. IsIdentity
// settles the bases by code first, so a difference between them must not count here.
wkt::wkt_object without_base(const CrsEntry& e)
{
    wkt::wkt_object copy = e.wkt ? *e.wkt : wkt::wkt_object();
    wkt::remove_first_node(copy, "GEOGCS");
    copy.remove_all("AUTHORITY");
    return copy;
}
} // namespace

namespace {
// A definition as a comparison key: codes dropped, and the names of the
// nodes whose numbers say what they are (CRS, datum, ellipsoid, meridian,
// unit); a projection's name is its method and stays.
void strip_names(wkt::wkt_object& node)
{
    static const char* const named[] = {"PROJCS", "GEOGCS", "DATUM", "SPHEROID", "PRIMEM", "UNIT"};
    // The name is blanked, not removed, so the numbers after it keep their positions: a SPHEROID
    // still has its axis as value 1.
    for (const char* keyword : named)
        if (node.keyword() == keyword && node.value_count() > 0)
            node.set_text_value(0, std::string());
    for (size_t i = 0; i < node.child_count(); ++i)
        strip_names(*node.child(i));
}

// Reads the tree without a test; SameDefinitions makes sure that both ends have one before it
// calls this.
wkt::wkt_object comparison_key(const CrsEntry& e)
{
    wkt::wkt_object copy = *e.wkt;
    copy.remove_all("AUTHORITY");
    strip_names(copy);
    return copy;
}
} // namespace

bool CrsTransform::SameDefinitions() const
{
    if (!source || !target || vertical || option == 1 || !source->wkt || !target->wkt ||
        source->has_transformation || target->has_transformation)
        return false;
    // The route itself adds nothing: no datum step on the EPSG path, one
    // geographic base over the managers.
    if (built ? (datum_step || grid_step || !area_steps_.empty())
              : (base_code(*source) == 0 || base_code(*source) != base_code(*target)))
        return false;
    // Unlike IsIdentity this compares the base's numbers too, so two texts that differ only in the
    // stripped names and codes are equal, while another ellipsoid axis keeps them apart.
    return comparison_key(*source) == comparison_key(*target);
}

bool CrsTransform::SameEntry() const
{
    // Id 0 is no catalogue id: two texts that no code identifies are two
    // systems all the same, told apart by their definitions.
    return source->id != 0 && source->id == target->id;
}

bool CrsTransform::IsIdentity(bool strict) const
{
    if (!source || !target)
        return false;
    if ((source->is_wgs84 && target->is_wgs84) || SameEntry())
        return true;
    if (strict) {
        // The strict form accepts more: one shared horizontal code is enough, even if the vertical
        // parts differ.
        const int64_t a = horizontal_code(*source);
        if (a != 0 && a == horizontal_code(*target))
            return true;
    }
    const int64_t a = base_code(*source);
    const int64_t b = base_code(*target);
    // Two different bases pass as one only while the flag is set, both codes count as WGS 84 and
    // neither end brings a transformation of its own, which could move the points.
    const bool equivalent_pair = wgs84_equivalence && IsWgs84EquivalentCode(a) && IsWgs84EquivalentCode(b) &&
                                 !source->has_transformation && !target->has_transformation;
    if (!equivalent_pair && a != b)
        return false;
    if (plain_geographic(*source) && plain_geographic(*target))
        return true;
    return without_base(*source).is_equal(without_base(*target), false);
}

void CrsTransform::SetEpoch(double epoch)
{
    const std::lock_guard lock(transform_mutex());
    // The rates of a time-dependent transformation hold for years near its
    // reference epoch; an epoch of no calendar would move points by
    // kilometres with status 0.
    if (!std::isfinite(epoch) || epoch < first_epoch_year || epoch > last_epoch_year) {
        std::ostringstream why;
        why << "the coordinate epoch " << epoch << " lies outside " << first_epoch_year << "-" << last_epoch_year
            << ", the years a time-dependent transformation can mean";
        epoch_refusal_ = why.str();
        // A refusal also withdraws an epoch accepted earlier, so points that need one are not
        // moved at a year the caller meant to replace.
        epoch_given_ = false;
        return;
    }
    epoch_refusal_.clear();
    epoch_given_ = true;
    epoch_ = epoch;
    // The epoch is stored before this, because the step is evaluated at it. Here the step is
    // rebuilt for the EPSG path; the calls below rewrite the endpoints' own trees.
    if (timed_ && built)
        BuildTimedStep();
    if (!time_dependent)
        return;
    if (source)
        source->SetEpoch(epoch);
    if (target)
        target->SetEpoch(epoch);
}

} // namespace Hvl::geo2
