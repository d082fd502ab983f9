#include "geo2/manager/crs_transform.h"

#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/grid_shift_operations.h"
#include "geo2/grids/grid_shifts.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_parameters.h"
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

namespace {

using registry_lock = std::lock_guard<std::recursive_mutex>;

constexpr int64_t world_area = 1262;
constexpr double radians_per_degree = 0.017453292519943295;

bool is_geographic_kind(uint16_t kind) { return (kind & 0x0F) == 0x02; }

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
    loaded = registry.load_area(code, area);
    return area;
}

void shift_west(degree_area& area)
{
    if (area.east().value() > 180.0) {
        area.set_west(unit::degrees(area.west().value() - 360.0));
        area.set_east(unit::degrees(area.east().value() - 360.0));
    }
}

// The intersection of two areas of use, trying them again shifted west by a
// turn where they reach past 180 degrees; false when they do not meet.
bool intersect_areas(epsg_registry& registry, int64_t a, int64_t b, degree_area& out)
{
    bool first_loaded = false;
    bool second_loaded = false;
    degree_area first = load_area_or_world(registry, a, first_loaded);
    degree_area second = load_area_or_world(registry, b, second_loaded);
    if (!first_loaded || !second_loaded)
        return false;
    if (!area_bounds_intersect(first, second)) {
        shift_west(first);
        shift_west(second);
    }
    if (!area_bounds_intersect(first, second))
        return false;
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

std::mutex process_transform_mutex;

// The completion's transformations name the base CRS as the registry writes
// it in the plain style; the endpoint's own text may name it in another
// style (HG_Trinidad_1903 for Trinidad 1903). The endpoint's GEOGCS of that
// code takes the completion's name, so that its manager links the
// transformations to its own datum and meets a plain-named other end on it,
// as its plain text does. The new datum name, or empty for no change.
std::string adopt_completion_name(wkt::wkt_object& endpoint_tree, const std::string& completion, int64_t base)
{
    wkt::wkt_object* crs = endpoint_tree.child_count() > 0 ? endpoint_tree.child(0) : nullptr;
    wkt::wkt_object* own = crs ? crs->find("GEOGCS") : nullptr;
    // A GEOGCS without AUTHORITY (ESRI's texts) is the base it was
    // identified as.
    const int64_t own_code = own ? wkt::authority_code(own) : 0;
    if (!own || base == 0 || (own_code != base && own_code != 0))
        return {};
    const wkt::wkt_object parsed(completion);
    const auto named = [&](auto& self, const wkt::wkt_object& node) -> std::string {
        if (node.is_keyword("GEOGCS") && wkt::authority_code(&node) == base)
            return node.name();
        for (const wkt::wkt_object& child : node.children())
            if (std::string name = self(self, child); !name.empty())
                return name;
        return {};
    };
    const std::string name = named(named, parsed);
    if (name.empty() || name == own->name())
        return {};
    own->set_text_value(0, name);
    return name;
}

} // namespace

std::mutex& transform_mutex() { return process_transform_mutex; }

// ---- endpoints -------------------------------------------------------------------------

CrsEndpoint::CrsEndpoint(const CrsEntry* from, bool source)
    : CrsEntry(from ? *from : CrsEntry(predefined::guarded_registry{}, std::string())), entry(from),
      is_source(source)
{
    if (!from) {
        ok = false;
        return;
    }
    if (!manager)
        return;
    datum_name = manager->current_datum_name();
    const bool named_wgs84 = manager->find_datum_by_name("WGS_84") != nullptr;
    wgs84_datum_name = named_wgs84 ? std::string("WGS_84") : manager->wgs84_datum_name();
    if (!named_wgs84 && manager->reference_kind() == -1)
        ok = false;
    ReadKind();
}

void CrsEndpoint::ReadKind()
{
    if (!manager)
        return;
    kind = static_cast<uint16_t>(manager->coordinate_kind(true));
    // A geographic CRS with heights of its own is no pivot: its heights
    // come from its vertical model, which the pivot kind would skip.
    if ((kind & 0x0F) == 0x02 && !has_vertical_part(*this))
        kind = wgs84_pivot_kind;
    is_wgs84 = datum_name == wgs84_datum_name && kind == wgs84_pivot_kind;
}

void CrsEndpoint::ResolveDatumCodes()
{
    if (!manager)
        return;
    // A name resolved by its words costs more than moving the point.
    if (resolved_version_ == manager->resolution_version() && resolved_datum_name_ == datum_name &&
        resolved_wgs84_name_ == wgs84_datum_name)
        return;
    datum_code = manager->datum_index(datum_name);
    wgs84_code = manager->datum_index(wgs84_datum_name);
    resolved_version_ = manager->resolution_version();
    resolved_datum_name_ = datum_name;
    resolved_wgs84_name_ = wgs84_datum_name;
}

void CrsEndpoint::SetEpoch(double epoch)
{
    if (is_wgs84 || !wkt)
        return;
    wkt::wkt_object* param_mt = time_dependent_param_mt(*wkt);
    if (!param_mt)
        return;
    // The WKT builder takes the epoch of evaluation from "t_trans"; a
    // PARAMETER "t" alone would leave the rebuilt Helmert where it was. A
    // "t" the text carries is kept in step.
    const auto set_parameter = [param_mt, epoch](const char* name, bool add) {
        if (wkt::wkt_object* t = param_mt->find_child("PARAMETER", name)) {
            t->set_number(1, epoch);
        } else if (add) {
            wkt::wkt_object parameter;
            parameter.set_keyword("PARAMETER");
            parameter.add_text_value(name);
            parameter.add_number(epoch);
            param_mt->add_child(parameter);
        }
    };
    set_parameter("t", false);
    set_parameter("t_trans", true);
    InitCoordinateManager(false);
}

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

namespace {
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
} // namespace

int32_t GeoidModelForVerticalCrs(predefined::guarded_registry registry, int64_t vertical_crs, int64_t area)
{
    switch (vertical_crs) {
    case 3855:
        return 15;
    case 5773:
        return 4;
    case 5798:
        return 14;
    case 5709:
        return 2;
    case 5783:
        return 9;
    case 5701: {
        if (!registry)
            return 0;
        const registry_lock lock(*registry.mutex);
        return registry.registry->area_overlap_ratio(area, 2792) > 0.75 ? 30 : 0;
    }
    case 5613:
        return 28;
    case 5718:
        return 27;
    case 5799:
        return 26;
    case 5711:
        return 12;
    case 5713:
        return 84;
    case 6647:
        return 87;
    case 5730:
        return 5;
    case 5621:
        return 18;
    case 5720:
        return 61;
    case 5721:
        return 62;
    case 5703:
    case 6358:
    case 6357:
    case 6360:
        return 92;
    default:
        return 0;
    }
}

// ---- construction, release, status -----------------------------------------------------

CrsTransform::CrsTransform(predefined::guarded_registry guarded, const predefined::geoid_model_store* store,
                           const CrsEntry* from, const CrsEntry* to, int build_option)
    : registry(guarded), geoid_store(store)
{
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

CrsTransform::~CrsTransform() = default;

void CrsTransform::MakeEndpoints(const CrsEntry* from, const CrsEntry* to)
{
    source = std::make_unique<CrsEndpoint>(from, true);
    target = std::make_unique<CrsEndpoint>(to, false);
    const bool both_identified = from && to && from->identification && to->identification &&
                                 from->identification->valid && to->identification->valid;
    method = both_identified ? 2 : 3;
}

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
    wgs84_equivalence = true;
    method = -1;
    status = grid_status = option = 0;
    transformation_code = recorded_code = 0;
}

void CrsTransform::Finish()
{
    valid = built || (!refused_ && BuildFromManagers());
    if (valid) {
        vertical = has_vertical_part(*source) || has_vertical_part(*target);
        identity = IsIdentity(false);
        same_definitions_ = SameDefinitions();
    } else {
        const int32_t before = status;
        std::string why = std::move(message);
        Release();
        status = before == 0 ? 1 : before;
        message = std::move(why);
    }
}

void CrsTransform::Rebuild()
{
    if (!source || !target)
        return;
    const CrsEntry* from = source->entry;
    const CrsEntry* to = target->entry;
    const int32_t kept_option = option;
    Release();
    MakeEndpoints(from, to);
    option = kept_option;
    Build(0, kept_option, true);
    Finish();
    // The epoch the points were given stays theirs.
    if (epoch_given_) {
        if (timed_)
            BuildTimedStep();
        if (time_dependent) {
            source->SetEpoch(epoch_);
            target->SetEpoch(epoch_);
        }
    }
}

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
    return target->vertical_unit_factor / source->vertical_unit_factor;
}

std::string CrsTransform::NonWgs84EndpointWkt() const
{
    std::string text;
    if (!source || !target)
        return text;
    if (source->is_wgs84)
        text = target->WktText();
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
int64_t horizontal_code(const CrsEntry& e)
{
    const epsg_crs_codes* c = e.identification.get();
    return c && c->horizontal_identified ? HorizontalEpsgCode(*c) : 0;
}

bool plain_geographic(const CrsEntry& e)
{
    return e.ok && !e.projected && !e.IsGeocentric() && !has_vertical_part(e) && e.VdatumUnitCode() == 0 && !e.has_transformation;
}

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
    for (const char* keyword : named)
        if (node.keyword() == keyword && node.value_count() > 0)
            node.set_text_value(0, std::string());
    for (size_t i = 0; i < node.child_count(); ++i)
        strip_names(*node.child(i));
}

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
        const int64_t a = horizontal_code(*source);
        if (a != 0 && a == horizontal_code(*target))
            return true;
    }
    const int64_t a = base_code(*source);
    const int64_t b = base_code(*target);
    const bool equivalent_pair = wgs84_equivalence && IsWgs84EquivalentCode(a) && IsWgs84EquivalentCode(b) &&
                                 !source->has_transformation && !target->has_transformation;
    if (!equivalent_pair && a != b)
        return false;
    if (plain_geographic(*source) && plain_geographic(*target))
        return true;
    return without_base(*source).is_equal(without_base(*target), false);
}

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
// The geocentric chain of a Helmert-type transformation from the working
// manager's datum 0 to datum 1 (the other way with the direction flag
// clear), with longitude rotations where the prime meridians (degrees)
// differ. True with `out` null for a Helmert of nothing on one ellipsoid;
// false when it cannot be built.
bool helmert_chain(const transformation* t, const coordinate_manager& working, bool direction, double pm_source,
                   double pm_target, std::unique_ptr<transform>& out)
{
    out.reset();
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
        coordinate_manager working;
        const std::unique_ptr<transformation> t = BuildTransformation(TransformationText(c.code), working);
        if (!t || t->family() != transformation_family::grid || !missing_grid_files(t.get()).empty())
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
    if (t && t->family() == transformation_family::helmert &&
        BuildDatumStep(t.get(), working, false, source->prime_meridian, target->prime_meridian)) {
        transformation_code = code;
        CollectAreaSteps(tb, sb, false, code == parametric ? 0 : 1, code, area);
        return true;
    }
    transformation_wkt.reset();
    return false;
}

namespace
{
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
} // namespace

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
    if (!t || t->family() != transformation_family::helmert ||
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
            if (best != 0)
                if (const int64_t grid = MoreAccurateInstalledGrid(sb, tb, area_, best)) {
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
            if (ballpark_)
                unlinked_datum_ = end.datum_name;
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

std::vector<CrsTransform::area_step> CrsTransform::RankedAreaSteps(int64_t from, int64_t to, int selection,
                                                                    int64_t chosen, int64_t area,
                                                                    const std::function<bool(area_step&)>& serves)
{
    std::vector<area_step> steps;
    if (!registry || chosen == 0)
        return steps;
    std::vector<area_step> boxes;
    {
        const registry_lock lock(*registry.mutex);
        epsg_registry& epsg = *registry.registry;
        const std::vector<epsg_registry::transformation_candidate> candidates =
            epsg.transformation_candidates(from, to, area, selection, 0.0);
        const auto it = std::find_if(candidates.begin(), candidates.end(),
                                     [chosen](const auto& c) { return c.code == chosen; });
        if (it == candidates.end() || epsg.area_overlap_ratio(area, it->area) >= 1.0)
            return steps;
        for (const auto& c : candidates) {
            bool loaded = false;
            const degree_area a = load_area_or_world(epsg, c.area, loaded);
            area_step box;
            box.west = a.west().value();
            box.south = a.south().value();
            box.east = a.east().value();
            box.north = a.north().value();
            box.chosen = c.code == chosen;
            box.code = c.code;
            boxes.push_back(std::move(box));
        }
    }
    for (area_step& box : boxes) {
        // Inside the area of one before it: never the first to hold a point.
        const bool covered = std::any_of(steps.begin(), steps.end(), [&box](const area_step& e) {
            return e.west <= box.west && box.east <= e.east && e.south <= box.south && box.north <= e.north;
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

namespace {
// Radians on a base into degrees east of Greenwich, within -180..180.
void degrees_east(double longitude, double latitude, double prime_meridian, double& east, double& north)
{
    east = longitude / radians_per_degree + prime_meridian;
    north = latitude / radians_per_degree;
    if (east > 180.0)
        east -= 360.0;
    else if (east < -180.0)
        east += 360.0;
}
} // namespace

void CrsTransform::NoteIfOutside(const area_step& box, const std::vector<area_step>& steps, const std::string& name,
                                 double longitude, double latitude, double prime_meridian)
{
    if (box.code == 0)
        return;
    double east = 0.0;
    double north = 0.0;
    degrees_east(longitude, latitude, prime_meridian, east, north);
    if (!box.holds(east, north) &&
        std::none_of(steps.begin(), steps.end(), [&](const area_step& s) { return s.holds(east, north); }))
        outside_of_ = name;
}

int CrsTransform::FirstHolding(const std::vector<area_step>& steps, double longitude, double latitude,
                              double prime_meridian)
{
    double east = 0.0;
    double north = 0.0;
    degrees_east(longitude, latitude, prime_meridian, east, north);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].holds(east, north))
            return static_cast<int>(i);
    return -1;
}

int CrsTransform::FirstHoldingClearly(const std::vector<area_step>& steps, double longitude, double latitude,
                                      double margin, bool& near_edge)
{
    double east = 0.0;
    double north = 0.0;
    degrees_east(longitude, latitude, 0.0, east, north);
    near_edge = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].holds_grown(east, north, margin) && !steps[i].holds_grown(east, north, -margin))
            near_edge = true;
        if (steps[i].holds(east, north))
            return static_cast<int>(i);
    }
    return -1;
}

const transform* CrsTransform::DatumStepAt(const vertex3& p)
{
    NoteIfOutside(chosen_box_, area_steps_, chosen_name_, p.x, p.y, source->prime_meridian);
    if (area_steps_.empty())
        return datum_step.get();
    const int i = FirstHolding(area_steps_, p.x, p.y, source->prime_meridian);
    return i < 0 || area_steps_[i].chosen ? datum_step.get() : area_steps_[i].step.get();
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

bool CrsTransform::IsWgs84OnAnotherMeridian(const CrsEndpoint& end)
{
    return end.prime_meridian != 0.0 && end.manager &&
           end.manager->find_datum_index_containing({"WGS", "84"}) == end.manager->find_current_datum_index();
}

bool CrsTransform::CompleteEndpoint(CrsEndpoint& endpoint, const predefined::geoid_model_store* store,
                                    bool other_wgs84)
{
    // Identified as a whole or in its parts: a compound the dataset does not
    // list still has its horizontal and vertical codes.
    const epsg_crs_codes* codes = endpoint.identification.get();
    const bool identified =
        codes && (codes->valid || codes->horizontal_identified || (codes->geographic != 0 && codes->vertical != 0));
    if (!identified || !endpoint.manager || !registry) {
        // A datum no dataset knows, linked by nothing in its definition and
        // no WGS 84 or ITRF record itself (the manager derives one on the
        // nearest ellipsoid): its zero shift stands for the missing
        // transformation. WGS 84 on another meridian is WGS 84 itself, and
        // a datum the dataset knows (ESRI's D_RGF_1993 in a PROJCS the
        // identification does not find) on an ellipsoid within 1 mm of WGS
        // 84's is no stranger to it: the zero shift stands for WGS 84 there.
        const bool known_on_wgs84_figure = codes && codes->geodetic_datum != 0 && endpoint.manager &&
                                           endpoint.manager->has_named_reference();
        if (!identified && endpoint.manager && endpoint.wkt && !endpoint.wkt->find("TRANSFORM") &&
            !endpoint.wkt->find("TOWGS84") && !endpoint.manager->has_wgs84_or_itrf_record() &&
            !IsWgs84OnAnotherMeridian(endpoint) && !known_on_wgs84_figure)
            unlinked_datum_ = endpoint.datum_name;
        return endpoint.manager && endpoint.manager->initialized();
    }
    const int64_t base = endpoint.identification->geographic;
    const int64_t vertical_code = endpoint.identification->vertical;
    // A geographic endpoint holds the points anywhere in its datum's area:
    // they lie in the other endpoint's area of use, else in its own.
    const CrsEndpoint* other = &endpoint == source.get() ? target.get() : source.get();
    const int64_t other_area = other ? area_code(*other) : 0;
    int64_t area = endpoint.identification->area_of_use;
    if (!endpoint.projected && other_area != 0 && other_area != world_area)
        area = other_area;
    // The area of interest the EPSG path searched with, from the projected
    // ends: both routes look the transformation up for the same area.
    if (area_from_projected_ && area_ != 0 && area_ != user_defined_area_code)
        area = area_;
    if (area == 0)
        area = user_defined_area_code;
    std::string text;
    const auto join = [&text](const std::string& more) {
        if (more.empty())
            return;
        if (!text.empty())
            text += ",";
        text += more;
    };
    // The search's choice the completion starts with, the CRS it runs to
    // and where its text ends.
    int64_t searched = 0;
    int64_t searched_to = 0;
    std::size_t searched_end = 0;
    int64_t greenwich = 0;
    // The transformation whose area of use the points should lie in.
    int64_t boxed = 0;
    if (!endpoint.wkt->find("TRANSFORM") && endpoint.EffectiveEpsgCode() != 0) {
        const auto legacy = applicable_legacy(registry, base, 4326, area);
        const registry_lock lock(*registry.mutex);
        epsg_registry& epsg = *registry.registry;
        std::string version;
        // The search finds the transformations of a base on another prime
        // meridian (NTF (Paris)) through its Greenwich twin; written from
        // the base itself, so that the manager links its own datum.
        const auto twin = epsg.rotation_target_table().find(base);
        greenwich = twin != epsg.rotation_target_table().end() ? twin->second : 0;
        const auto searched_first = [&](int64_t code, int64_t to) {
            const std::size_t before = text.size();
            join(epsg.transformation_wkt_by_code(code, 0, nullptr, greenwich));
            if (text.size() == before)
                return;
            searched = code;
            searched_to = to;
            searched_end = text.size();
        };
        if (legacy.first != 0) {
            join(epsg.transformation_wkt_by_code(legacy.first, 0, nullptr));
            if (legacy.second != 0)
                join(epsg.transformation_wkt_by_code(legacy.second, 0, nullptr));
        } else if (const int64_t to_wgs84 = epsg.find_transformation(base, 4326, area, 1, version)) {
            searched_first(to_wgs84, 4326);
        } else if (const int64_t to_etrs89 = epsg.find_transformation(base, 4258, area, 1, version)) {
            searched_first(to_etrs89, 4258);
            join(epsg.transformation_wkt_by_code(1149, 0, nullptr));
        } else if (const int64_t to_nad83 = epsg.find_transformation(base, 4269, area, 1, version)) {
            searched_first(to_nad83, 4269);
            if (const int64_t onwards = epsg.find_transformation(4269, 4326, area, 1, version))
                join(epsg.transformation_wkt_by_code(onwards, 0, nullptr));
            else
                join(epsg.transformation_chain_wkt(0, 4269, 4326, nullptr));
        } else if (greenwich == 0) {
            // Between other CRS of the two datums, else the dataset's
            // concatenation of Helmert-type steps.
            int64_t from = 0;
            int64_t to = 0;
            std::vector<int64_t> steps;
            if (const int64_t between = epsg.find_transformation_between_datums(base, 4326, area, 0, version, from, to)) {
                join(epsg.transformation_wkt_between(between, base, 4326));
                boxed = between;
            } else if (const int64_t concatenated = epsg.find_concatenated_operation(base, 4326, area, steps)) {
                for (const int64_t step : steps)
                    join(epsg.transformation_wkt_by_code(step, 0, nullptr));
                boxed = concatenated;
            }
        }
        if (searched != 0)
            boxed = searched;
        if (!text.empty())
            endpoint.wgs84_datum_name = "WGS_84";
    }
    if (vertical_code != 0) {
        if (text.empty() && base != 4326) {
            const registry_lock lock(*registry.mutex);
            join(registry.registry->transformation_chain_wkt(0, base, 4326, nullptr));
        }
        const int32_t model_id = other_wgs84 ? GeoidModelForVerticalCrs(registry, vertical_code, area) : 0;
        predefined::geoid_model_ptr model;
        if (model_id != 0 && store) {
            const Hvl::uint128 id = predefined::model_identifier(model_id);
            model = store->find_first([&id](const wkt::geoid_model_info& m) { return m.id == id; });
        }
        if (model) {
            std::unique_ptr<geoid> made;
            try {
                made = create_geoid(make_grid_model_parameters(*model));
            } catch (const std::exception&) {
                made.reset();
            }
            if (made) {
                const geoid_model wrapped(made.get(), endpoint.datum_name, 0);
                const std::string param_mt = wkt::object_writer().geoid_model_to_text(wrapped);
                const registry_lock lock(*registry.mutex);
                join("TRANSFORM[\"2D_to_3D_transformation\"," + param_mt + "," +
                     registry.registry->crs_wkt(4326, false, 0, nullptr) + "," +
                     registry.registry->vertical_crs_wkt(vertical_code, nullptr) + "]");
            }
        }
    }
    // A GEOGCS named as the other end's holds it (ESRI's GEOGCS beside its
    // PROJCS): the points meet on it, under the name both give it.
    const wkt::wkt_object* own =
        endpoint.wkt->child_count() > 0 ? endpoint.wkt->child(0)->find("GEOGCS") : nullptr;
    const bool met_by_name = own && wkt::authority_code(own) == 0 && other && other->manager &&
                             other->manager->find_datum_by_name(endpoint.datum_name);
    if (text.empty()) {
        // The registry's plain name for the base, as a completion gives it,
        // so that a text in another naming style meets its base's own text.
        if (base != 0 && endpoint.wkt && !met_by_name) {
            std::string plain;
            {
                const registry_lock lock(*registry.mutex);
                plain = registry.registry->crs_wkt(base, false, 0, nullptr);
            }
            if (const std::string name = adopt_completion_name(*endpoint.wkt, plain, base); !name.empty())
                endpoint.datum_name = name;
        }
        // Nothing in the dataset or the definition links the datum to WGS
        // 84: the manager's zero shift stands for it.
        if (base != 4326 && !IsWgs84EquivalentCode(base) && !endpoint.wkt->find("TRANSFORM") &&
            !endpoint.wkt->find("TOWGS84") && endpoint.EffectiveEpsgCode() != 0)
            unlinked_datum_ = endpoint.datum_name;
        return endpoint.manager->initialized();
    }
    if (!met_by_name)
        if (const std::string name = adopt_completion_name(*endpoint.wkt, text, base); !name.empty())
            endpoint.datum_name = name;
    completion_choice& choice = ChoiceOf(endpoint);
    choice = completion_choice();
    LoadBox(boxed, choice.box, choice.name);
    if (searched != 0) {
        // Where the search's choice does not hold the area, the points take
        // the candidates whose areas hold them: Helmert-type only, as on the
        // EPSG path.
        choice.steps = RankedAreaSteps(base, searched_to, 1, searched, area, [this](area_step& s) {
            std::unique_ptr<transform> step;
            return HelmertStep(s.code, true, step);
        });
        if (!choice.steps.empty()) {
            std::unique_ptr<transform> step;
            if (!HelmertStep(searched, true, step)) {
                choice.steps.clear();
            } else {
                choice.plain_tree = std::make_unique<wkt::wkt_object>(*endpoint.wkt);
                choice.after = text.substr(std::min(searched_end + 1, text.size()));
                choice.greenwich = greenwich;
            }
        }
    }
    const wkt::wkt_object parsed(text);
    for (const wkt::wkt_object& node : parsed.children())
        endpoint.wkt->add_child(node);
    return endpoint.InitCoordinateManager(false);
}

CrsTransform::completion_choice& CrsTransform::ChoiceOf(const CrsEndpoint& endpoint)
{
    return &endpoint == source.get() ? source_choice_ : target_choice_;
}

CrsEndpoint& CrsTransform::CompletedEndpoint(CrsEndpoint& built, completion_choice& choice, int holder)
{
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
            const registry_lock lock(*registry.mutex);
            text = registry.registry->transformation_wkt_by_code(step.code, 0, nullptr, choice.greenwich);
        }
        if (!choice.after.empty())
            text += "," + choice.after;
        const wkt::wkt_object parsed(text);
        for (const wkt::wkt_object& node : parsed.children())
            end->wkt->add_child(node);
        if (!end->InitCoordinateManager(false) || !end->manager || !end->manager->initialized()) {
            step.failed = true;
            return built;
        }
        // The rebuilt manager keeps the built one's rule for zero shifts,
        // which the other end's kind of shift decided.
        end->manager->set_zero_shifts_keep_geographic(built.manager->zero_shifts_keep_geographic());
        step.end = std::move(end);
    }
    step.end->ResolveDatumCodes();
    return *step.end;
}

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
    uint16_t state = 0;
    const vertex3 on_base =
        source->manager->convert(p, source->datum_code, source->kind, source->datum_code, wgs84_pivot_kind, state);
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
    std::string rotation;
    {
        const registry_lock lock(*registry.mutex);
        epsg_registry& epsg = *registry.registry;
        const auto& twins = epsg.rotation_target_table();
        const auto s = twins.find(sb);
        const auto t = twins.find(tb);
        if ((s != twins.end() && s->second == tb) || (t != twins.end() && t->second == sb))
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
        const auto twin_of = [&epsg](int64_t base) -> int64_t {
            const auto twin = epsg.rotation_target_table().find(base);
            return twin != epsg.rotation_target_table().end() ? twin->second : 0;
        };
        const int64_t source_twin = twin_of(sb);
        const int64_t target_twin = twin_of(tb);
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
    return JoinOverManagers(between);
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
    const std::string before = outside_of_;
    NoteIfOutside(pair_box_, pair_steps_, pair_name_, on_base.x, on_base.y, source->prime_meridian);
    if (outside_of_ != before)
        outside_pair_ = true;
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
        ballpark_ = !unlinked_datum_.empty() && !(pivot_made && pivot_datum == unlinked_datum_) && !shared &&
                    source->datum_name != target->datum_name;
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

// ---- points --------------------------------------------------------------------------------

void CrsTransform::RefuseFailedPoint(const char* stage, const std::string& why)
{
    status = 3;
    // The first reason found stays.
    if (point_message.empty())
        point_message = std::string("Point refused ") + stage + ": " + why + ".";
}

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

bool CrsTransform::ThroughManagers(vertex3& p, bool with_height)
{
    uint16_t state = 0;
    // A manager refuses what is no position (position_refusal).
    const auto refused = [this, &state](const coordinate_manager& m, const char* stage) {
        if (!(state & geo2::state::invalid_input))
            return false;
        status = 3;
        point_message = std::string("Point refused ") + stage + ": " + m.refusal() + ".";
        return true;
    };
    if (source->manager && !source->is_wgs84) {
        source->ResolveDatumCodes();
        NoteIfOutsidePair(p);
        const CrsEndpoint* end = source.get();
        const bool choose = !source_choice_.steps.empty();
        // A geographic point is on the source base as it comes.
        if (choose && is_geographic_kind(source->kind))
            end = &SourceEndpointAt(p, p);
        vertex3 out = end->manager->convert(p, end->datum_code, source->kind, end->wgs84_code, source->pivot_kind, state);
        if (choose && !is_geographic_kind(source->kind) && !(state & geo2::state::invalid_input)) {
            // Moved again where another candidate holds the point.
            end = &SourceEndpointAt(p, out);
            if (end != source.get()) {
                state = 0;
                out = end->manager->convert(p, end->datum_code, source->kind, end->wgs84_code, source->pivot_kind,
                                            state);
            }
        }
        SetGridStatusFromFlags(state);
        if (refused(*end->manager, "by the source CRS"))
            return false;
        // On the source base as it comes, else on WGS 84 after the step.
        if (is_geographic_kind(source->kind))
            NoteIfOutside(source_choice_.box, source_choice_.steps, source_choice_.name, p.x, p.y,
                          source->prime_meridian);
        else
            NoteIfOutside(source_choice_.box, source_choice_.steps, source_choice_.name, out.x, out.y, 0.0);
        p = vertex3(out.x, out.y, with_height ? out.z : p.z);
    }
    if (target->manager && !target->is_wgs84) {
        state = 0;
        target->ResolveDatumCodes();
        NoteIfOutside(target_choice_.box, target_choice_.steps, target_choice_.name, p.x, p.y, 0.0);
        const CrsEndpoint& end = TargetEndpointAt(p);
        const vertex3 out =
            end.manager->convert(p, end.wgs84_code, target->pivot_kind, end.datum_code, target->kind, state);
        SetGridStatusFromFlags(state);
        if (refused(*end.manager, "by the target CRS"))
            return false;
        p = vertex3(out.x, out.y, with_height ? out.z : p.z);
    }
    return true;
}

void CrsTransform::Apply2D(double& x, double& y)
{
    if (!source || !target || status == 1) {
        status = 3;
        return;
    }
    status = 0;
    point_message.clear();
    if (!SameEntry() && (source->IsGeocentric() || target->IsGeocentric())) {
        status = 3;
        point_message = "Point refused: a geocentric position has three coordinates.";
        return;
    }
    outside_of_.clear();
    outside_pair_ = false;
    vertex3 p(x * source->horizontal_unit_factor, y * source->horizontal_unit_factor, 0.0);
    if (RefusePoint(p, StepKind(*source), "on input"))
        return;
    if (SameEntry() || same_definitions_)
        return;
    if (RefuseWithoutEpoch(built ? timed_ != nullptr && !grid_step : managers_need_epoch_))
        return;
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
            const vertex3 on_base = p;
            if (grid_step && option != 2) {
                try {
                    // The operation applies the cell that holds the point; a
                    // point outside the grid, or a cell whose shift is the
                    // no-data value, gives no value and the datum step follows.
                    grid_cell = grid_step->position_shift_at(p);
                    const position_item in("", kind::geographic_radians, vertex3(p.x, p.y, 0.0));
                    const position_item* out = grid_backward_ ? grid_step->backward(in) : grid_step->forward(in);
                    if (out && (out->state() & (state::no_value_marks | state::invalid_input)) == 0 &&
                        std::isfinite(out->value().x) && std::isfinite(out->value().y)) {
                        p = vertex3(out->value().x, out->value().y, 0.0);
                        grid_done = true;
                    }
                } catch (const std::exception&) {
                    grid_done = false;
                }
            }
            if (!grid_done) {
                if (const transform* step = DatumStepAt(p))
                    p = step->apply(p);
            } else {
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
    x = p.x / target->horizontal_unit_factor;
    y = p.y / target->horizontal_unit_factor;
    if (status != 0)
        RefuseFailedPoint(stage, no_value_reason);
    MarkOutside();
    MarkBallpark();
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
    outside_of_.clear();
    outside_pair_ = false;
    vertex3 p(x * source->horizontal_unit_factor, y * source->horizontal_unit_factor, z * source->vertical_unit_factor);
    if (RefusePoint(p, StepKind(*source), "on input"))
        return;
    if (SameEntry())
        return;
    if (built) {
        Apply2D(x, y);
        if (std::isnan(x)) {
            z = std::nan("");
            return;
        }
        z = z * source->vertical_unit_factor / target->vertical_unit_factor;
        return;
    }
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
    x = p.x / target->horizontal_unit_factor;
    y = p.y / target->horizontal_unit_factor;
    const bool geocentric = source->IsGeocentric() || target->IsGeocentric();
    z = ((vertical || option == 1 || geocentric) ? p.z : scaled) / target->vertical_unit_factor;
    if (crosses_antimeridian && x < 0.0)
        x += 360.0;
    if (status != 0)
        RefuseFailedPoint("by the coordinate managers", no_value_reason);
    MarkOutside();
    MarkBallpark();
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

void CrsTransform::TransformPolylines(std::vector<std::vector<std::pair<double, double>>>& lines)
{
    const std::lock_guard lock(transform_mutex());
    for (auto& line : lines)
        for (auto& point : line)
            Apply2D(point.first, point.second);
}

bool CrsTransform::CheckAntimeridian(double x1, double x2, double y)
{
    const std::lock_guard lock(transform_mutex());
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
            x = (overlap.west().value() + overlap.east().value()) / 2.0;
            y = (overlap.south().value() + overlap.north().value()) / 2.0;
            z = 0.0;
            found = true;
        }
    }
    if (!found) {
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
    if (!source->projected && !source->engineering)
        return true;
    if (!source->manager)
        return false;
    // Geographic degrees on the source datum into the source's own kind.
    source->manager->set_input(vertex3(x, y, z), source->datum_name, 530);
    const vertex3 out = source->manager->get_output(source->datum_name, source->kind);
    x = out.x / source->horizontal_unit_factor;
    y = out.y / source->horizontal_unit_factor;
    z = out.z;
    return true;
}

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
        epoch_given_ = false;
        return;
    }
    epoch_refusal_.clear();
    epoch_given_ = true;
    epoch_ = epoch;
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
