// The two ends of a CrsTransform: their copies of the entries, their epoch,
// the geoid a vertical CRS takes, and completing an end (its identification,
// names and the transformations its manager needs).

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

namespace detail {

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

} // namespace detail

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
    if (!endpoint.wkt->find("TRANSFORM") && endpoint.EffectiveEpsgCode() != 0 && !equivalent_ends_) {
        const auto legacy = applicable_legacy(registry, base, 4326, area);
        // An installed grid more accurate than the search's choice moves the
        // points it holds, as on the EPSG path (DHDN's BETA2007, 15949).
        // The search runs once; the grid check takes the lock itself.
        int64_t to_wgs84 = 0;
        if (legacy.first == 0) {
            {
                const registry_lock lock(*registry.mutex);
                std::string version;
                to_wgs84 = registry.registry->find_transformation(base, 4326, area, 1, version);
            }
            if (to_wgs84 != 0)
                if (const int64_t grid = MoreAccurateInstalledGrid(base, 4326, area, to_wgs84); grid != 0)
                    to_wgs84 = grid;
        }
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
        } else if (to_wgs84 != 0) {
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
            if (const std::string name = adopt_completion_name(*endpoint.wkt, plain, base); !name.empty()) {
                endpoint.datum_name = name;
                // The manager's datum record takes the name too, or the other
                // end, looking for it by that name, takes the two for two
                // datums and moves the points over WGS 84's ellipsoid.
                endpoint.InitCoordinateManager(false);
            }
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

} // namespace Hvl::geo2
