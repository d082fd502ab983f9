/*
 * Gives a coordinate manager readable names: those of the EPSG registry where a code is known,
 * otherwise the existing ones without their two-character prefix and underscores. The usual way in
 * is to build a manager from WKT and pass it to normalise_coordinate_manager, which works from the
 * parts to the whole, since the projection's name can contain the datum's and the manager's name
 * is joined from its components. The registry is shared and comes with a recursive mutex, which is
 * held during lookups. Names in plain WKT text can also be cleaned without a manager or registry.
 */
#include "geo2/manager/manager_normalisation.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/projections/map_projection.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/wkt_object.h"

#include <algorithm>
#include <mutex>

namespace Hvl::geo2 {

namespace {

using registry_lock = std::lock_guard<std::recursive_mutex>;

// The cast makes the name lookup start in projection_item, whatever map_projection itself declares
// under that name.
std::string method_name_of(const map_projection& projection)
{
    return static_cast<const projection_item&>(projection).method_name();
}

// Code 0 is accepted; a negative code or an empty name means that there is no authority.
bool valid_authority(const authority& a) { return a.code() >= 0 && !a.name().empty(); }

bool is_epsg(const authority& a) { return valid_authority(a) && a.name() == "EPSG"; }

// An empty result covers both a missing registry and a code without a name, and callers then fall
// back to a name of their own making.
std::string registry_name(predefined::guarded_registry registry, int64_t code)
{
    if (!registry)
        return {};
    const registry_lock lock(*registry.mutex);
    return registry.registry->name_by_code(code);
}

// A copy of the record with another ellipsoid: the record keeps its names,
// codes, status, unit, area and datum reference.
geodetic_datum with_ellipsoid(const geodetic_datum& record, const datum_ellipsoid& ellipsoid)
{
    // Whatever the constructor does not take is carried over one by one. A property missing here
    // would be lost when normalise_datums changes the ellipsoid.
    geodetic_datum out(record.name(), ellipsoid, record.meridian());
    out.set_authority(record.get_authority());
    out.set_status(record.status());
    out.set_unit(record.unit());
    out.set_area(record.area());
    out.reference() = record.reference();
    return out;
}

} // namespace

// Removes at most one prefix, and only at the start, but turns every underscore into a blank.
// "HG_HP_North" becomes "HP North".
std::string strip_foreign_name_prefix(const std::string& name)
{
    std::string out = name;
    for (const char* prefix : {"HG_", "HP_", "HV_", "HC_", "HD_", "H3_"})
        if (out.rfind(prefix, 0) == 0) {
            out.erase(0, 3);
            break;
        }
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

// Changes the tree in place, children included. Parameter nodes keep their names, because WKT
// readers find parameters by spellings such as false_easting. A node whose first value is not text
// has no name to clean.
void normalise_node_names(wkt::wkt_object& node)
{
    if (!node.name().empty() && node.keyword() != "PARAMETER" && node.keyword() != "PARAM_MT" &&
        node.value_type(0) == wkt::value_text)
        node.set_text_value(0, strip_foreign_name_prefix(node.name()));
    for (size_t i = 0; i < node.child_count(); ++i)
        normalise_node_names(*node.child(i));
}

std::string normalise_wkt_names(const std::string& text)
{
    wkt::wkt_object tree(text);
    normalise_node_names(tree);
    return tree.to_wkt(false);
}

// With a registry, each datum is copied, renamed and put back under its old name. Without one the
// datums stay untouched, prefixes included.
void normalise_datums(predefined::guarded_registry registry, coordinate_manager& manager)
{
    if (!registry)
        return;
    const registry_lock lock(*registry.mutex);
    epsg_registry& epsg = *registry.registry;
    for (int32_t i = 0; i < manager.datum_count(); ++i) {
        const geodetic_datum* record = manager.datum_at(i);
        if (!record)
            continue;
        authority code = record->get_authority();
        // A record without an authority is written out as a geographic CRS for the registry to
        // identify. The code found this way serves the lookups below; it is not stored in the
        // datum.
        if (!valid_authority(code)) {
            wkt::object_writer writer;
            wkt::wkt_object crs;
            if (writer.write_geographic_crs(*record, nullptr, crs, true)) {
                epsg_crs_codes codes;
                if (epsg.identify_crs(&crs, codes) && codes.geographic > 0)
                    code = authority("EPSG", static_cast<int32_t>(codes.geographic));
            }
        }
        // An empty name sends the datum to the prefix rule below, be it for an authority other
        // than EPSG or a code the registry cannot name.
        const std::string name = is_epsg(code) ? epsg.name_by_code(code.code()) : std::string();
        geodetic_datum copy(*record);
        if (!name.empty()) {
            copy.set_name(name);
            const epsg_code datum_code = epsg.datum_code_of_crs(code.code());
            if (datum_code != 0) {
                copy.reference().set_name(epsg.select_text("datum_code", datum_code, "datum_name", "epsg_datum", ""));
                copy.reference().set_authority(authority("EPSG", static_cast<int32_t>(datum_code)));
                // The registry's ellipsoid replaces the record's own only if its code and its
                // definition are both found. This comes after the renaming because with_ellipsoid
                // carries over the names that the copy has by then.
                const epsg_code ellipsoid_code =
                    epsg.select_code("datum_code", datum_code, "ellipsoid_code", "epsg_datum", "");
                datum_ellipsoid ellipsoid;
                if (ellipsoid_code != 0 && epsg.ellipsoid_by_code(ellipsoid_code, std::string(), ellipsoid))
                    copy = with_ellipsoid(copy, ellipsoid);
            }
        } else {
            copy.set_name(strip_foreign_name_prefix(record->name()));
            copy.reference().set_name(strip_foreign_name_prefix(record->reference().name()));
        }
        // The record still has its old name here, which is the key for the replacement.
        manager.replace_datum(record->name(), copy);
    }
}

// Edits the manager's projection and then hands it back through set_map_projection. Without a
// given authority the method keeps the one it has.
void set_projection_method(coordinate_manager& manager, const std::string& name, const authority* method)
{
    map_projection* projection = manager.map_projection();
    if (!projection)
        return;
    if (method)
        projection->method().set_authority(*method);
    projection->method().set_name(name);
    manager.set_map_projection(projection, false);
}

// A method with a valid authority takes its name from the registry. If only the projection has
// one, the method is found through the conversion of that CRS. If that fails, or neither has an
// authority, the prefix rule applies.
void normalise_projection_method(predefined::guarded_registry registry, coordinate_manager& manager)
{
    const map_projection* projection = manager.map_projection();
    if (!projection || !registry)
        return;
    const authority component = manager.component_authority(selector_projection, false);
    const authority method = projection->method_authority();
    std::string spaced;
    {
        const registry_lock lock(*registry.mutex);
        epsg_registry& epsg = *registry.registry;
        if (valid_authority(component) && !valid_authority(method)) {
            const epsg_code conversion = epsg.projection_conversion_of_crs(component.code());
            const auto found = epsg.conversion_method_table().find(conversion);
            // A CRS without a known conversion leaves this block and ends at the prefix rule.
            if (conversion != 0 && found != epsg.conversion_method_table().end()) {
                const authority by_conversion("EPSG", static_cast<int32_t>(conversion));
                set_projection_method(manager, epsg.projection_name(found->second), &by_conversion);
                return;
            }
        } else if (valid_authority(method)) {
            spaced = epsg.projection_name(method.code());
            // An unknown or unchanged name needs no update, and the projection is then not set
            // again.
            if (!spaced.empty() && spaced != method_name_of(*projection))
                set_projection_method(manager, spaced);
            return;
        }
    }
    const std::string display = strip_foreign_name_prefix(method_name_of(*projection));
    if (display != method_name_of(*projection))
        set_projection_method(manager, display);
}

// Prefers the registry's name for an EPSG projection. Otherwise a named projection is called after
// datum and method, as in "NAD83 / Transverse Mercator", and an unnamed one keeps the cleaned
// component name without the first occurrence of the datum's name.
void normalise_projection_name(predefined::guarded_registry registry, coordinate_manager& manager,
                               const std::string& datum_display)
{
    const map_projection* projection = manager.map_projection();
    if (!projection)
        return;
    const authority component = manager.component_authority(selector_projection, false);
    if (is_epsg(component)) {
        const std::string name = registry_name(registry, component.code());
        if (!name.empty()) {
            manager.set_component_name(selector_projection, name);
            return;
        }
    }
    std::string name = strip_foreign_name_prefix(manager.component_name(selector_projection, true));
    if (!projection->name().empty()) {
        name = manager.component_name(selector_current_datum, true) + " / " + method_name_of(*projection);
    } else if (!datum_display.empty()) {
        const auto at = name.find(datum_display);
        if (at != std::string::npos)
            name.erase(at, datum_display.size());
    }
    manager.set_component_name(selector_projection, name);
}

// A manager with a nameable EPSG code takes the registry's name. Otherwise the parts present are
// joined with " + ", starting from the projection or, without one, the datum: "NAD83 + NAVD88",
// for example.
void normalise_manager_name(predefined::guarded_registry registry, coordinate_manager& manager)
{
    const authority own = manager.component_authority(selector_manager, true);
    if (is_epsg(own)) {
        const std::string name = registry_name(registry, own.code());
        if (!name.empty()) {
            manager.set_component_name(selector_manager, name);
            return;
        }
    }
    std::string name = manager.map_projection() ? manager.component_name(selector_projection, true)
                                                : manager.component_name(selector_current_datum, true);
    if (manager.current_vertical_record())
        name += " + " + manager.component_name(selector_vertical_record, true);
    if (manager.engineering_operation())
        name += " + " + manager.component_name(selector_engineering_datum, true);
    manager.set_component_name(selector_manager, name);
}

void normalise_coordinate_manager(predefined::guarded_registry registry, coordinate_manager& manager,
                                  const authority& given)
{
    // The given authority fills a gap only; one that the manager already has is kept.
    if (valid_authority(given) && !valid_authority(manager.component_authority(selector_manager, true)))
        manager.set_component_authority(selector_manager, given);
    // Taken before normalise_datums renames the datum, because the projection's component name may
    // still contain the earlier name.
    const std::string datum_display = strip_foreign_name_prefix(manager.component_name(selector_current_datum, true));
    // Datums come first and the method second, since the projection's name may be put together
    // from both.
    normalise_datums(registry, manager);
    normalise_projection_method(registry, manager);
    normalise_projection_name(registry, manager, datum_display);
    // The name is rebuilt from the two references, so NAD27 and NAD83 give "NAD27 to NAD83".
    for (int32_t i = 0; i < manager.transformation_count(); ++i)
        if (transformation_definition* d = manager.transformation_at(i))
            d->set_name(d->source_reference().name() + " to " + d->target_reference().name());
    if (manager.current_vertical_record())
        manager.set_component_name(selector_vertical_record,
                                   strip_foreign_name_prefix(manager.component_name(selector_vertical_record, true)));
    if (manager.engineering_operation())
        manager.set_component_name(selector_engineering_datum,
                                   strip_foreign_name_prefix(manager.component_name(selector_engineering_datum, true)));
    // Comes last because it joins the component names set above.
    normalise_manager_name(registry, manager);
}

// The result is never null. A failure while building is swallowed, so the manager may be
// incomplete and the caller is not told; exceptions from the normalisation itself do pass through.
std::unique_ptr<coordinate_manager> coordinate_manager_from_wkt_normalised(predefined::guarded_registry registry,
                                                                           const std::string& text,
                                                                           const authority& given)
{
    auto manager = std::make_unique<coordinate_manager>();
    try {
        wkt::object_builder().build_coordinate_manager_from_text(text, *manager, true);
    } catch (...) {
        // A grid of the text that cannot be read: what was built is normalised.
    }
    normalise_coordinate_manager(registry, *manager, given);
    return manager;
}

} // namespace Hvl::geo2
