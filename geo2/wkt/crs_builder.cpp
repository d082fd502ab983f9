// The builder's entry: a whole coordinate reference definition from the
// keyword-less root of a WKT text, dispatched over the root's children, and
// the builders of the five kinds of coordinate reference system.
//
// A PROJCS whose correction grid PARAM_MT is present but cannot be built
// fails (after its message): built without the grid it would give every
// position without the correction, and nobody would know.
#include "geo2/grids/engineering_datum.h"
#include "geo2/grids/projection_holder.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/coordinate_manager_interface.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <memory>
#include <utility>

namespace Hvl::geo2::wkt
{

namespace
{

// A fresh angular unit for each GEOGCS: nameless, factor 1.0, until the
// GEOGCS says otherwise.
unit_of_measure nameless_angular_unit() { return unit_of_measure(); }

} // namespace

// Fills the manager from the root's children, in the order they stand in the text. A child that
// fails makes the answer false but does not stop the loop, so one run gathers the errors of the
// later children too. On false the manager may be partly filled: a caller that must not keep such
// a state builds into a fresh one, as try_build_coordinate_manager does.
bool object_builder::build_coordinate_manager(const wkt_object& root, coordinate_manager_interface& manager,
                                              bool prepare)
{
    message_.clear();
    if (root.child_count() == 0)
        return add_error("WKT object is empty.");
    // The root is the nameless wrapper around the top nodes. A PROJCS node handed in directly is
    // refused, because the loop below looks at children only and would miss the PROJCS itself.
    if (!root.keyword().empty())
        return add_error("Incorrect root WKT object submitted");

    read_metadata(root);

    // Kept outside the loop because the record needs the name of the first datum, which is known
    // for certain only after all children are built. However many vertical TRANSFORMs the text
    // holds, one record is added from here.
    vertical_datum vertical;
    bool vertical_found = false;
    bool ok = true;
    // Shared by all children: a GEOGCS writes its datum's name here, and a later PROJCS without
    // its own GEOGCS or a VERT_CS reads it. The order of the nodes therefore matters.
    std::string datum_name;
    std::string unknown_keyword;

    for (const wkt_object& child : root.children()) {
        const std::string& keyword = child.keyword();
        if (keyword == "FITTED_CS") {
            if (!build_local_crs(child, datum_name, manager))
                ok = add_error("Creation of Local Survey CRS failed. ");
        } else if (keyword == "COMPD_CS") {
            if (!build_compound_crs(child, datum_name, manager))
                ok = add_error("Creation of Compound Survey CRS failed. ");
        } else if (keyword == "PROJCS") {
            if (!build_projected_crs(child, datum_name, manager))
                ok = add_error("Creation of Projected Survey CRS failed. ");
        } else if (keyword == "GEOGCS") {
            // One unit per node, so the unit of one GEOGCS cannot leak into the next.
            unit_of_measure angular_unit = nameless_angular_unit();
            if (!build_geographic_crs(child, datum_name, angular_unit, manager))
                ok = add_error("Creation of Geographic Survey CRS failed. ");
        } else if (keyword == "GEOCCS") {
            if (!build_geocentric_crs(child, datum_name, manager))
                ok = add_error("Creation of Geocentric CRS failed. ");
        } else if (keyword == "TRANSFORM") {
            // Tested before the "engineering" value, so a TRANSFORM that has both a VERT_CS and
            // that value is taken as vertical.
            if (child.find_child("VERT_CS")) {
                if (build_vertical_transformation(child, vertical, manager))
                    vertical_found = true;
                else
                    ok = false;
            } else if (child.value_count() > 0 && child.value(0) == "engineering") {
                // A TRANSFORM without the grid's PARAM_MT fails as that
                // PARAM_MT would: there is nothing to build the grid from.
                engineering_grid grid;
                const wkt_object* body = child.first_child();
                if (!body)
                    ok = add_error("Not of type param_mt and name of engineering grid. ");
                else if (build_engineering_grid(*body, grid))
                    manager.set_engineering_datum_item(grid);
                else
                    ok = false;
            } else {
                transformation_definition definition;
                if (build_transformation_definition(child, definition, &manager))
                    manager.add_transformation(definition);
                else
                    ok = false;
            }
        } else if (unknown_keyword.empty() && keyword != "VERT_CS" && keyword != "METADATA") {
            // Only the first unknown keyword is kept for the message. It becomes an error only if
            // the rest went well and no datum record exists; beside a valid GEOGCS an unknown node
            // is passed over.
            unknown_keyword = keyword.empty() ? "(none)" : keyword;
        }
        // Any other node, a root-level VERT_CS among them, is not part of
        // the definition.
    }
    // A text of nodes of none of these kinds defines nothing: say which.
    if (ok && !unknown_keyword.empty() && !manager.datum_at(0))
        ok = add_error("Unknown keyword \"" + unknown_keyword + "\": no coordinate reference system was built. ");

    // After a failure no datum is selected here and the manager gets no fallback name.
    if (ok) {
        // Index 0 is the CRS's own datum when the manager came in empty, since
        // build_geographic_crs adds that datum before a WGS 84 record. A GEOGCS on datum X with a
        // shift to WGS 84 gives X at 0 and WGS 84 at 1, and X is selected.
        if (const geodetic_datum* first = manager.datum_at(0)) {
            // A copy, so the name does not depend on the record while the calls below change the
            // manager.
            const std::string name = first->name();
            manager.select_datum(name);
            if (vertical_found) {
                vertical.set_model_reference_name(name);
                vertical.set_model_reference_index(0);
                manager.add_vertical_datum(vertical);
            }
            // PROJCS, GEOCCS and an ordinary COMPD_CS have set the manager's name by now. A GEOGCS
            // sets none, nor does a COMPD_CS built as geographic 3D, so those take the name of the
            // datum.
            if (manager.name().empty())
                manager.set_name(name);
            manager.set_component_name(component_current_datum, name);
        }
    }

    // Both calls are made after a failed build as well. By the interface's contract
    // prepare_operations already includes initialize, which does its work once, so the second call
    // adds nothing when prepare is set.
    if (prepare)
        manager.prepare_operations();
    manager.initialize();
    return ok;
}

// Parses the text into root. On failure it replaces the messages with a single one, so after false
// message_ speaks of this text alone.
bool object_builder::read_definition_text(const std::string& text, wkt_object& root)
{
    std::string reason;
    if (root.parse(text, reason))
        return true;
    // Drops whatever the parser had read before it stopped, so the caller gets an empty root and
    // not half a tree.
    root.clear();
    message_.clear();
    // The parser's reason goes between a colon and a full stop: reason "x" gives "WKT object is
    // empty: x.".
    return add_error(reason.empty() ? "WKT object is empty." : "WKT object is empty: " + reason + ".");
}

// The && keeps the builder from running on a text that did not parse; it would clear message_ and
// the parser's reason with it.
bool object_builder::build_coordinate_manager_from_text(const std::string& text,
                                                        coordinate_manager_interface& manager, bool prepare)
{
    wkt_object root;
    return read_definition_text(text, root) && build_coordinate_manager(root, manager, prepare);
}

// Builds into a fresh manager and adds it only on success, so a failed definition leaves the
// transform manager's list as it was.
bool object_builder::try_build_coordinate_manager(const wkt_object& root, transform_manager_interface& transforms,
                                                  bool prepare)
{
    if (!root.keyword().empty())
        return false;
    std::unique_ptr<coordinate_manager_interface> fresh = transforms.create_coordinate_manager();
    if (!fresh)
        return false;
    if (!build_coordinate_manager(root, *fresh, prepare))
        return false;
    // The transform manager stores a copy; the fresh manager is destroyed on return. The new index
    // is not passed on, so a caller that needs it must find it through the transform manager.
    transforms.add_coordinate_manager(*fresh);
    return true;
}

bool object_builder::try_build_coordinate_manager_from_text(const std::string& text,
                                                            transform_manager_interface& transforms,
                                                            bool prepare)
{
    wkt_object root;
    return read_definition_text(text, root) && try_build_coordinate_manager(root, transforms, prepare);
}

// Builds the base CRS from the children first and the engineering grid last. The PARAM_MT and
// DATUM nodes are only remembered in the loop, so they may stand before or after the base CRS; of
// repeated ones the last counts.
bool object_builder::build_local_crs(const wkt_object& node, std::string& datum_name,
                                     coordinate_manager_interface& manager)
{
    if (node.keyword() != "FITTED_CS")
        return false;

    engineering_grid grid;
    grid.set_name(node.name());

    bool ok = true;
    const wkt_object* grid_node = nullptr;
    const wkt_object* datum_node = nullptr;
    for (const wkt_object& child : node.children()) {
        const std::string& keyword = child.keyword();
        if (keyword == "PROJCS") {
            // The call stands left of && so that it runs even when an earlier child has failed.
            // With ok on the left, later children would be skipped and their errors lost.
            ok = build_projected_crs(child, datum_name, manager) && ok;
        } else if (keyword == "COMPD_CS") {
            ok = build_compound_crs(child, datum_name, manager) && ok;
        } else if (keyword == "GEOGCS") {
            unit_of_measure angular_unit = nameless_angular_unit();
            ok = build_geographic_crs(child, datum_name, angular_unit, manager) && ok;
        } else if (keyword == "VERT_CS") {
            ok = build_vertical_crs(child, datum_name, manager) && ok;
        } else if (keyword == "PARAM_MT" && child.value_count() > 0 && child.value(0) == "engineering") {
            grid_node = &child;
        } else if (keyword == "DATUM") {
            datum_node = &child;
        } else if (keyword == "GEOCCS") {
            ok = add_error("A local grid cannot stand on a geocentric CRS. ") && ok;
        }
    }

    // Without an "engineering" PARAM_MT the manager gets no engineering datum and the answer is
    // that of the base CRS alone. After a failed child the grid is not tried.
    if (grid_node && ok) {
        if (!build_engineering_grid(*grid_node, grid))
            return false;
        // The grid is passed by address. It is declared before datum and so outlives it within
        // this function.
        engineering_datum datum(node.name(), &grid);
        if (datum_node) {
            // The engineering datum itself carries the FITTED_CS name; the name and authority of
            // the DATUM node go to its reference.
            datum.reference().set_name(datum_node->name());
            read_index_authority(*datum_node, datum.reference());
        }
        manager.set_engineering_datum(datum);
    }
    return ok;
}

// Answers the VERT_CS child if the compound is just a GEOGCS with an ellipsoidal height, else
// null. The pointer leads into compound and is valid only while that node lives unchanged.
const wkt_object* object_builder::ellipsoidal_height_of(const wkt_object& compound)
{
    if (compound.keyword() != "COMPD_CS")
        return nullptr;
    const wkt_object* geographic = nullptr;
    const wkt_object* vertical = nullptr;
    for (const wkt_object& child : compound.children()) {
        const std::string& keyword = child.keyword();
        // A second GEOGCS or VERT_CS fails these first two tests and ends in the last branch with
        // null, as a PROJCS does. Only AUTHORITY and METADATA may stand beside the pair.
        if (keyword == "GEOGCS" && !geographic)
            geographic = &child;
        else if (keyword == "VERT_CS" && !vertical)
            vertical = &child;
        else if (keyword != "AUTHORITY" && keyword != "METADATA")
            return nullptr;
    }
    if (!geographic || !vertical)
        return nullptr;
    const wkt_object* datum = vertical->find_child("VERT_DATUM");
    // The datum type is the second value, after the name, so the count is tested before value(1)
    // is read. Types other than 2002 stay ordinary vertical datums.
    if (!datum || datum->value_count() < 2 || datum->value_as_double(1) != 2002.0)
        return nullptr;
    const wkt_object* unit = vertical->find_child("UNIT");
    unit_of_measure written;
    // Written as !(factor > 0.0) so that a NaN factor is refused along with zero and negative
    // ones.
    if (!unit || !unit_by_name(*unit, written) || !(written.factor() > 0.0))
        return nullptr;
    if (written.kind() == unit_kind_length)
        return vertical;
    // A unit known by name as something other than a length, such as an angle, ends here; only one
    // of no known kind goes on to be identified by its factor.
    if (written.kind() != unit_kind_none)
        return nullptr;
    // A unit of no known name is a length by its factor.
    const unit_of_measure found = identify_epsg_unit(written, unit_kind_length);
    return found.kind() == unit_kind_length && found.authority_code() >= 0 && !found.authority_name().empty()
               ? vertical
               : nullptr;
}

// Rewrites such a compound as one GEOGCS without the VERT_CS. COMPD_CS["A", GEOGCS["B", DATUM,
// AUTHORITY b], VERT_CS, AUTHORITY a] becomes GEOGCS["A", DATUM, AUTHORITY a]. On false geographic
// is untouched. It must not be compound itself or a node inside it, because it is emptied while
// compound is still being read.
bool object_builder::geographic_3d_of_compound(const wkt_object& compound, wkt_object& geographic)
{
    if (!ellipsoidal_height_of(compound))
        return false;
    // Not null: ellipsoidal_height_of has just found a GEOGCS child.
    const wkt_object* base = compound.find_child("GEOGCS");
    const wkt_object* own = compound.find_child("AUTHORITY");
    geographic = wkt_object();
    geographic.set_keyword("GEOGCS");
    const wkt_object& named = compound.value_count() > 0 ? compound : *base;
    for (size_t i = 0; i < named.value_count(); ++i)
        geographic.add_text_value(named.value(i));
    // The base's own AUTHORITY is the code of the 2D CRS and gives way to the compound's, if there
    // is one. Only direct children are compared, so the AUTHORITY inside the DATUM stays.
    for (const wkt_object& child : base->children())
        if (!own || child.keyword() != "AUTHORITY")
            geographic.add_child(child);
    if (own)
        geographic.add_child(*own);
    return true;
}

// A GEOGCS with an ellipsoidal height takes the short way through geographic_3d_of_compound; other
// compounds are built child by child. In the loop a VERT_CS is tied to the datum name known at
// that moment, so the GEOGCS or PROJCS has to come before it.
bool object_builder::build_compound_crs(const wkt_object& node, std::string& datum_name,
                                        coordinate_manager_interface& manager)
{
    if (node.keyword() != "COMPD_CS")
        return add_error("Not of type compound");
    // The height above the ellipsoid is the geographic 3D CRS's own, no
    // vertical datum: it builds as that CRS's GEOGCS.
    if (wkt_object geographic; geographic_3d_of_compound(node, geographic)) {
        unit_of_measure angular_unit = nameless_angular_unit();
        if (!build_geographic_crs(geographic, datum_name, angular_unit, manager))
            return add_error("Geographic CRS failure inside a Compound CRS. ");
        return true;
    }

    bool ok = true;
    for (const wkt_object& child : node.children()) {
        const std::string& keyword = child.keyword();
        if (keyword == "PROJCS") {
            if (!build_projected_crs(child, datum_name, manager))
                ok = add_error("Projected CRS failure inside a Compound CRS. ");
        } else if (keyword == "GEOGCS") {
            unit_of_measure angular_unit = nameless_angular_unit();
            if (!build_geographic_crs(child, datum_name, angular_unit, manager))
                ok = add_error("Geographic CRS failure inside a Compound CRS. ");
        } else if (keyword == "VERT_CS") {
            if (!build_vertical_crs(child, datum_name, manager))
                ok = add_error("Vertical CRS failure inside a Compound CRS. ");
        } else if (keyword == "GEOCCS") {
            // X, Y, Z hold their own height: WKT1 compounds none.
            ok = add_error("A geocentric CRS cannot be part of a Compound CRS. ");
        }
    }

    // Set after the children because build_projected_crs has given the manager the name of the
    // PROJCS, which the compound's name must replace.
    const std::string name = node.name();
    manager.set_name(name);
    manager.set_component_name(component_own_name, name);
    authority code;
    // Without an AUTHORITY among the compound's direct children the manager keeps the one it has.
    if (find_authority(node.children(), code))
        manager.set_authority(code);
    return ok;
}

// Works in a fixed order: datum, projection on that datum's ellipsoid, correction grid, names. A
// failure on the way returns at once and leaves in the manager what was set before it.
bool object_builder::build_projected_crs(const wkt_object& node, std::string& datum_name,
                                         coordinate_manager_interface& manager)
{
    if (node.keyword() != "PROJCS")
        return add_error("Not of type proj_cs. ");

    // Filled in by the GEOGCS and then handed to build_projection. Without a GEOGCS it stays
    // nameless with factor 1.0.
    unit_of_measure angular_unit = nameless_angular_unit();
    if (const wkt_object* geographic = node.find_child("GEOGCS")) {
        if (!build_geographic_crs(*geographic, datum_name, angular_unit, manager))
            return add_error("Geographic CRS failure inside a Projected CRS. ");
    }
    // Without a GEOGCS of its own the PROJCS stands on the datum an earlier
    // GEOGCS of this build added.
    const geodetic_datum* datum = manager.find_datum_by_name(datum_name);
    if (!datum)
        return add_error("Not of type proj_cs. ");

    std::unique_ptr<map_projection> projected = build_projection(node, datum->ellipsoid(), angular_unit);
    if (!projected)
        return add_error("Projection could not be created. ");
    // Read before the move in the next statement, after which projected is null.
    const unit_of_measure linear_unit = resolve_unit_of_measure(projected->linear_unit(), unit_kind_length);
    manager.set_map_projection(std::move(projected));
    manager.set_length_unit(linear_unit);

    shift_grid correction;
    // Tells two failures apart: no grid in the definition leaves it false and the build goes on,
    // while a grid that cannot be built sets it and the build fails.
    bool present = false;
    if (find_correction_grid(node.children(), correction, present))
        manager.set_correction_grid(correction);
    else if (present)
        // Positions would miss the correction the definition asks for.
        return add_error("Correction grid shift was present, but could not be created.");

    const std::string name = node.name();
    manager.set_name(name);
    manager.set_component_name(component_projection, name);
    // The AUTHORITY of a PROJCS goes to the projection component, not to the manager; the
    // manager's own is set by COMPD_CS and GEOCCS.
    if (geo2::projection* component = manager.projection())
        read_authority(node, *component);
    return true;
}

// Adds the datum of a GEOGCS and hands back its name and angular unit for the caller's next steps.
// It tests no keyword itself; whether the node fits is left to build_geodetic_datum.
bool object_builder::build_geographic_crs(const wkt_object& node, std::string& datum_name,
                                          unit_of_measure& angular_unit, coordinate_manager_interface& manager)
{
    geodetic_datum datum;
    std::unique_ptr<transformation> to_wgs84;
    if (!build_geodetic_datum(node, datum, angular_unit, to_wgs84))
        return add_error("Could not construct Geographic CRS");

    // A name the manager already holds is refused with -1 and the earlier record stays. That is no
    // error here: datum_name then leads to the earlier record.
    manager.add_datum(datum);
    datum_name = datum.name();
    // The manager gets the resolved unit, while angular_unit goes back to the caller as it was
    // read.
    manager.set_angle_unit(resolve_unit_of_measure(angular_unit, unit_kind_angle));

    if (to_wgs84) {
        // Searched after the datum was added, so a datum that is WGS 84 itself finds its own
        // record. Both names are then equal and add_transformation_between refuses the pair, which
        // leaves no transformation from a datum to itself.
        int32_t wgs84 = manager.find_wgs84_datum(true);
        if (wgs84 < 0) {
            const geodetic_datum wgs84_datum(datum_ellipsoid::wgs_84(), default_datum_meridian());
            wgs84 = manager.add_datum(wgs84_datum);
        }
        // The name is asked from the manager because the record found may be an ITRF one or spell
        // WGS 84 in its own way.
        const std::string wgs84_name = manager.datum_name(wgs84);
        manager.add_transformation_between(datum_name, wgs84_name, *to_wgs84);
    }
    return true;
}

// Copies the node into a temporary GEOGCS so that build_geographic_crs can do the datum work, then
// sets what is geocentric: the length unit, the flag, the name and the authority.
bool object_builder::build_geocentric_crs(const wkt_object& node, std::string& datum_name,
                                          coordinate_manager_interface& manager)
{
    if (node.keyword() != "GEOCCS")
        return add_error("Not of type geoc_cs. ");
    // The datum and prime meridian as a GEOGCS holds them; the GEOCCS's
    // UNIT is the unit of X, Y and Z, its axes are fixed by the keyword.
    wkt_object geographic;
    geographic.set_keyword("GEOGCS");
    for (size_t i = 0; i < node.value_count(); ++i)
        geographic.add_text_value(node.value(i));
    // The UNIT is left out because inside a GEOGCS it would be read as the angular unit, although
    // here it is a length.
    for (const wkt_object& child : node.children())
        if (!child.is_keyword("UNIT") && !child.is_keyword("AXIS"))
            geographic.add_child(child);
    if (!geographic.find_child("DATUM"))
        return add_error("A geocentric CRS needs a DATUM. ");
    unit_of_measure angular_unit = nameless_angular_unit();
    if (!build_geographic_crs(geographic, datum_name, angular_unit, manager))
        return false;

    // Metres hold when the GEOCCS has no UNIT.
    unit_of_measure linear_unit = unit_of_measure::meter();
    if (const wkt_object* unit = node.find_child("UNIT")) {
        unit_of_measure written;
        // The answer is not needed: a unit of unknown name may still pass by its factor. The test
        // below decides, and it refuses a factor that is not above zero and a unit known as an
        // angle, such as a degree.
        unit_by_name(*unit, written);
        linear_unit = resolve_unit_of_measure(written, unit_kind_length);
        if (!(linear_unit.factor() > 0.0) || written.kind() == unit_kind_angle)
            return add_error("The unit of a geocentric CRS must be a length. ");
    }
    manager.set_length_unit(linear_unit);
    manager.set_geocentric(true);
    manager.set_name(node.name());
    authority code;
    if (find_authority(node.children(), code))
        manager.set_authority(code);
    return true;
}

// The record is tied to its datum by name alone, so datum_name must already be that of the CRS the
// height belongs to. The manager keeps a copy, and the local record ends here.
bool object_builder::build_vertical_crs(const wkt_object& node, const std::string& datum_name,
                                        coordinate_manager_interface& manager)
{
    vertical_datum datum;
    if (!build_vertical_datum(node, datum))
        return false;
    datum.set_model_reference_name(datum_name);
    manager.add_vertical_datum(datum);
    return true;
}

// The text forms parse into a local tree, unwrap it and call the node form. The tree must stay a
// named local, since the node may be a part of it. They do not clear message_, so errors add to
// what a caller has gathered.
bool object_builder::build_compound_crs(const std::string& text, std::string& datum_name,
                                        coordinate_manager_interface& manager)
{
    const wkt_object root(text);
    return build_compound_crs(unwrap_collection(root), datum_name, manager);
}

// A text without a GEOGCS works only if datum_name comes in with the name of a datum the manager
// holds.
bool object_builder::build_projected_crs(const std::string& text, std::string& datum_name,
                                         coordinate_manager_interface& manager)
{
    const wkt_object root(text);
    return build_projected_crs(unwrap_collection(root), datum_name, manager);
}

bool object_builder::build_geographic_crs(const std::string& text, std::string& datum_name,
                                          unit_of_measure& angular_unit, coordinate_manager_interface& manager)
{
    const wkt_object root(text);
    return build_geographic_crs(unwrap_collection(root), datum_name, angular_unit, manager);
}

// Unlike the other text forms this one only reads datum_name, so the CRS it names has to be built
// first.
bool object_builder::build_vertical_crs(const std::string& text, const std::string& datum_name,
                                        coordinate_manager_interface& manager)
{
    const wkt_object root(text);
    return build_vertical_crs(unwrap_collection(root), datum_name, manager);
}

} // namespace Hvl::geo2::wkt
