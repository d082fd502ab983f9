// Identification, the candidates by name: a node's AUTHORITY (a code the
// dataset holds of the node's kind), else its name, else its datum's code
// or name, for the geographic, geocentric, projected, compound and vertical
// parts; each candidate found by anything but its AUTHORITY is confirmed.
#include "geo2/registry/epsg/epsg_identification.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

namespace Hvl::geo2 {

namespace {

using epsg_detail::crs_code_column;
using epsg_detail::crs_table;
using epsg_detail::source_column;

// An AUTHORITY answers only with a code the dataset holds, of the kind its
// node is.
epsg_code held_code(const epsg_code_set& set, epsg_code code) { return set.count(code) != 0 ? code : 0; }

} // namespace

// The geographic CRS whose datum is the datum's namesake on another
// meridian ("Monte Mario (Rome)" beside "Monte Mario", on the same
// ellipsoid) and the text's; 0 unless exactly one.
epsg_code epsg_registry::crs_identification::twin_on_the_meridian(epsg_code datum)
{
    const std::string name = registry_.select_text("datum_code", datum, "datum_name", "epsg_datum", "");
    if (name.empty())
        return 0;
    const statement_handle statement(registry_.prepare(
        "SELECT C.coord_ref_sys_code,D.datum_name FROM epsg_coordinatereferencesystem C JOIN epsg_datum D ON "
        "C.datum_code=D.datum_code WHERE C.coord_ref_sys_kind='geographic 2D' AND C.deprecated=0 AND "
        "D.prime_meridian_code<>8901 AND D.ellipsoid_code=(SELECT ellipsoid_code FROM epsg_datum WHERE "
        "datum_code=" +
        std::to_string(datum) + ");"));
    epsg_code found = 0;
    int count = 0;
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
        const epsg_code code = epsg_detail::code_column(statement.get(), 0);
        const unsigned char* text = sqlite3_column_text(statement.get(), 1);
        const std::string_view other = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        if (other.size() > name.size() + 2 && other.compare(0, name.size(), name) == 0 &&
            other.compare(name.size(), 2, " (") == 0 && fits(code)) {
            found = code;
            ++count;
        }
    }
    return count == 1 ? found : 0;
}

// The current geographic 2D CRS of a datum the text is; 0 unless one. A
// datum may hold a twin in the other axis order ("RGF93 (lon-lat)" beside
// RGF93): the stated AXIS nodes tell them apart, and a text stating none
// is read in the dataset's usual order, latitude first.
epsg_code epsg_registry::crs_identification::geographic_crs_on_datum(epsg_code datum)
{
    const std::vector<epsg_code> on_datum = registry_.select_codes(
        "datum_code", datum, crs_code_column, crs_table, "COORD_REF_SYS_KIND='geographic 2D' AND DEPRECATED=0");
    if (on_datum.size() < 2)
        return on_datum.empty() ? 0 : on_datum.front();
    std::vector<epsg_code> fitting;
    for (const epsg_code candidate : on_datum)
        if (fits(candidate))
            fitting.push_back(candidate);
    if (fitting.size() > 1 && geographic_axes_.empty())
        std::erase_if(fitting, [&](epsg_code candidate) {
            const std::map<int, crs_axis> axes = registry_.crs_axes(candidate);
            return axes.count(1) == 0 ||
                   epsg_detail::ascii_lower_case(axes.at(1).orientation).rfind("north", 0) != 0;
        });
    return fitting.size() == 1 ? fitting.front() : 0;
}

// The geographic 3D CRS of what a text stating an ellipsoidal height names
// (a 2D CRS's source), in its height unit and direction, or none.
epsg_code epsg_registry::crs_identification::three_dimensional(epsg_code code)
{
    if (code == 0)
        return 0;
    if (registry_.crs_kind(code) == "geographic 2D") {
        const epsg_code two_dimensional = code;
        code = registry_.select_code(crs_code_column, code, source_column, crs_table, "");
        // A 2D CRS of another axis order ("RGAF09 (lon-lat)") derives from
        // its datum's 2D CRS: its 3D CRS is the one on its datum whose
        // horizontal axes are its own.
        if (code != 0 && registry_.crs_kind(code) != "geographic 3D") {
            const std::map<int, crs_axis> axes = registry_.crs_axes(two_dimensional);
            code = 0;
            int found = 0;
            for (const epsg_code other :
                 registry_.select_codes("datum_code", registry_.datum_code_of_crs(two_dimensional), crs_code_column,
                                        crs_table, "COORD_REF_SYS_KIND='geographic 3D' AND DEPRECATED=0")) {
                const std::map<int, crs_axis> own = registry_.crs_axes(other);
                const auto same = [&](int order) {
                    return axes.count(order) != 0 && own.count(order) != 0 &&
                           axes.at(order).orientation == own.at(order).orientation;
                };
                if (same(1) && same(2)) {
                    code = other;
                    ++found;
                }
            }
            if (found != 1)
                code = 0;
        }
    }
    if (code == 0 || registry_.crs_kind(code) != "geographic 3D")
        return 0;
    const epsg_code cs = registry_.select_code(crs_code_column, code, "coord_sys_code", crs_table, "");
    const epsg_code unit =
        registry_.select_code("coord_sys_code", cs, "uom_code", "epsg_coordinateaxis", "coord_axis_order=3");
    const double factor = epsg_detail::unit_factor(registry_, unit, unit_kind_length);
    // A height the text points down is no ellipsoidal height of the CRS,
    // whatever names or codes it carries.
    if (height_axis_ != nullptr && !registry_.stated_axes_agree({height_axis_}, code, 3))
        return 0;
    return factor != 0.0 && epsg_detail::same_value(*height_unit_, factor, 0.0) ? code : 0;
}

void epsg_registry::crs_identification::identify_geographic()
{
    if (geogcs_ == nullptr)
        return;
    codes_.geographic = held_code(registry_.geographic_crs_set_, wkt::authority_code(geogcs_));
    // A node that states no definition has a code by its AUTHORITY only.
    geographic_stated_ = codes_.geographic != 0 || stated(geogcs_);
    if (codes_.geographic == 0 && geographic_stated_) {
        codes_.geographic = registry_.code_by_name(registry_.geographic_crs_codes_, geogcs_->name());
        if (codes_.geographic == 0 && compound_geogcs_ != nullptr)
            codes_.geographic = registry_.code_by_name(registry_.geographic_crs_codes_, compound_geogcs_->name());
        if (!fits(codes_.geographic))
            codes_.geographic = 0;
    }
    if (codes_.geographic == 0 && geographic_stated_) {
        codes_.geocentric = registry_.code_by_name(registry_.geocentric_crs_codes_, geogcs_->name());
        if (codes_.geocentric != 0)
            codes_.geographic = registry_.geographic_3d_crs_of(codes_.geocentric, "geocentric", chain_);
        if (!fits(codes_.geographic))
            codes_.geographic = codes_.geocentric = 0;
    }
    const wkt::wkt_object* datum = geogcs_->find("DATUM");
    if (codes_.geographic == 0 && datum != nullptr && geographic_stated_) {
        codes_.geodetic_datum = datum_code_of(*datum);
        if (codes_.geodetic_datum != 0)
            codes_.geographic = geographic_crs_on_datum(codes_.geodetic_datum);
        if (codes_.geodetic_datum != 0 && !on_the_meridian(codes_.geographic)) {
            // The datum's names rarely say the meridian (ESRI's D_MGI is
            // EPSG's MGI and MGI (Ferro)): its twin on the text's meridian.
            codes_.geographic = twin_on_the_meridian(codes_.geodetic_datum);
            codes_.geodetic_datum = codes_.geographic != 0 ? registry_.datum_code_of_crs(codes_.geographic) : 0;
        } else if (!fits(codes_.geographic)) {
            codes_.geographic = 0;
        }
    }
    if (height_unit_) {
        // A text stating an ellipsoidal height is the geographic 3D CRS of
        // what it names, or none; never the 2D CRS, whose positions would
        // lose it. Where the datum has no 2D CRS, its 3D one.
        const epsg_code named = codes_.geographic;
        codes_.geographic = three_dimensional(named);
        if (named == 0 && codes_.geocentric == 0 && geographic_part_.datum != 0 && geographic_stated_) {
            const epsg_code on_datum =
                registry_.select_code("datum_code", geographic_part_.datum, crs_code_column, crs_table,
                                      "COORD_REF_SYS_KIND='geographic 3D' AND DEPRECATED=0");
            if (fits(on_datum)) {
                codes_.geographic = three_dimensional(on_datum);
                codes_.geodetic_datum = codes_.geographic != 0 ? geographic_part_.datum : 0;
            }
        }
        if (codes_.geographic == 0)
            codes_.geocentric = 0;
    }
    if (codes_.geographic != 0 && codes_.geocentric == 0)
        codes_.geocentric =
            registry_.geocentric_crs_of(codes_.geographic, registry_.crs_kind(codes_.geographic), chain_);
}

void epsg_registry::crs_identification::identify_geocentric()
{
    if (geoccs_ == nullptr)
        return;
    codes_.geocentric = held_code(registry_.geocentric_crs_set_, wkt::authority_code(geoccs_));
    const bool geocentric_stated = codes_.geocentric != 0 || stated(geoccs_);
    if (codes_.geocentric == 0 && geocentric_stated) {
        codes_.geocentric = registry_.code_by_name(registry_.geocentric_crs_codes_, geoccs_->name());
        if (!geocentric_fits(codes_.geocentric))
            codes_.geocentric = 0;
    }
    const wkt::wkt_object* datum = geoccs_->find("DATUM");
    if (codes_.geocentric == 0 && datum != nullptr && geocentric_stated) {
        codes_.geodetic_datum = datum_code_of(*datum);
        if (codes_.geodetic_datum != 0)
            codes_.geocentric = registry_.select_code("datum_code", codes_.geodetic_datum, crs_code_column, crs_table,
                                                      "COORD_REF_SYS_KIND='geocentric'");
        if (!geocentric_fits(codes_.geocentric))
            codes_.geocentric = 0;
    }
    if (codes_.geocentric != 0)
        codes_.geographic = registry_.geographic_3d_crs_of(codes_.geocentric, "geocentric", chain_);
}

// A namesake on another datum or in another unit (a deprecated CRS's
// successor on a corrected ellipsoid) is none, and so is a deprecated
// namesake of other parameters (its current twin of the same name may be
// the text's). A deprecated CRS the name gives (ESRI's
// DHDN_3_Degree_Gauss_Zone_5 is 31465's name) is kept aside: it answers
// only where no current CRS of its method and the same effect does.
void epsg_registry::crs_identification::projected_by_name()
{
    const epsg_code base = registry_.select_code(crs_code_column, codes_.projected, source_column, crs_table, "");
    if (codes_.projected != 0 &&
        (!agrees(geographic_part_, base) || !in_the_unit(codes_.projected, projcs_, unit_kind_length) ||
         !named_projection_agrees(codes_.projected) || !projected_confirmed(codes_.projected)))
        codes_.projected = 0;
    const bool deprecated = codes_.projected != 0 &&
                            registry_.select_code(crs_code_column, codes_.projected, "deprecated", crs_table, "") != 0;
    if (deprecated && projection_ != nullptr) {
        const epsg_code conversion = conversion_of(codes_.projected);
        const auto method = registry_.conversion_method_table_.find(conversion);
        const bool one_method = method != registry_.conversion_method_table_.end() &&
                                std::find(methods_.begin(), methods_.end(), method->second) != methods_.end();
        if (!one_method || !same_definition(conversion))
            codes_.projected = 0;
    }
}

void epsg_registry::crs_identification::identify_projected()
{
    if (projcs_ == nullptr)
        return;
    read_projection();
    codes_.projected = held_code(registry_.projected_crs_set_, wkt::authority_code(projcs_));
    const bool projected_stated = codes_.projected != 0 || (stated(projcs_) && geographic_stated_);
    if (codes_.projected == 0 && projected_stated) {
        codes_.projected = registry_.code_by_name(registry_.projected_crs_codes_, projcs_->name());
        projected_by_name();
    }
    if (codes_.projected != 0 && wkt::authority_code(projcs_) != codes_.projected &&
        registry_.select_code(crs_code_column, codes_.projected, "deprecated", crs_table, "") != 0) {
        deprecated_named_ = codes_.projected;
        deprecated_method_ = method_of_conversion(conversion_of(deprecated_named_));
        codes_.projected = 0;
    }
    if (codes_.geographic != 0 && codes_.projected == 0 && projected_stated)
        projected_by_parameters();
    if (codes_.projected == 0)
        codes_.projected = deprecated_named_;
    if (codes_.geographic == 0 && codes_.projected != 0)
        codes_.geographic = registry_.select_code(crs_code_column, codes_.projected, source_column, crs_table, "");
}

// The horizontal part as the steps found it by its content.
epsg_code epsg_registry::crs_identification::horizontal_found() const
{
    if (projcs_ != nullptr)
        return geogcs_ != nullptr && codes_.geographic != 0 ? codes_.projected : 0;
    return geogcs_ != nullptr ? codes_.geographic : 0;
}

void epsg_registry::crs_identification::identify_compound_and_vertical()
{
    if (compound_ == nullptr)
        return;
    codes_.compound = held_code(registry_.compound_crs_set_, wkt::authority_code(compound_));
    if (codes_.compound == 0) {
        // A compound named as an EPSG one is that CRS only when both its
        // parts are that CRS's parts by what they say.
        codes_.compound = registry_.code_by_name(registry_.compound_crs_codes_, compound_->name());
        const epsg_code horizontal =
            registry_.select_code(crs_code_column, codes_.compound, "cmpd_horizcrs_code", crs_table, "");
        const epsg_code vertical_part =
            registry_.select_code(crs_code_column, codes_.compound, "cmpd_vertcrs_code", crs_table, "");
        if (codes_.compound != 0 && (horizontal == 0 || horizontal != horizontal_found() || vertical_ == nullptr ||
                                     !vertical_fits(vertical_part)))
            codes_.compound = 0;
    }
    if (codes_.compound == 0 && vertical_ != nullptr) {
        codes_.vertical = held_code(registry_.vertical_crs_set_, wkt::authority_code(vertical_));
        if (codes_.vertical == 0) {
            codes_.vertical = registry_.code_by_name(registry_.vertical_crs_codes_, vertical_->name());
            if (!vertical_fits(codes_.vertical))
                codes_.vertical = 0;
        }
        const wkt::wkt_object* vertical_datum = crs_->find("VERT_DATUM");
        if (codes_.vertical == 0 && vertical_datum != nullptr) {
            codes_.vertical_datum = wkt::authority_code(vertical_datum);
            if (codes_.vertical_datum != 0 &&
                registry_.select_code("datum_code", codes_.vertical_datum, "datum_code", "epsg_datum",
                                      "datum_type='vertical'") != codes_.vertical_datum)
                codes_.vertical_datum = 0;
            if (codes_.vertical_datum == 0)
                codes_.vertical_datum = registry_.find_vertical_datum_by_name(vertical_datum->name());
            if (codes_.vertical_datum != 0) {
                codes_.vertical_unit = registry_.unit_code_of_wkt(vertical_);
                codes_.vertical = registry_.vertical_crs_code(codes_.vertical_datum,
                                                              wkt::axis_direction_of(vertical_), codes_.vertical_unit);
            }
        }
        if (codes_.vertical == 0) {
            codes_.vertical = registry_.find_vertical_crs_by_name(vertical_->name());
            if (!vertical_fits(codes_.vertical))
                codes_.vertical = 0;
        }
        // A PROJCS that is no EPSG CRS leaves no geographic compound.
        codes_.horizontal_identified = horizontal_found() != 0;
        if (codes_.vertical != 0 && codes_.horizontal_identified) {
            const epsg_code horizontal = codes_.projected != 0 ? codes_.projected : codes_.geographic;
            if (horizontal != 0)
                codes_.compound = registry_.compound_crs_code(horizontal, codes_.vertical);
            const auto twin = registry_.rotation_target_table_.find(codes_.geographic);
            if (codes_.compound == 0 && twin != registry_.rotation_target_table_.end() && on_the_meridian(twin->second))
                codes_.compound = registry_.compound_crs_code(twin->second, codes_.vertical);
        }
    } else if (codes_.compound != 0) {
        codes_.vertical = registry_.select_code(crs_code_column, codes_.compound, "cmpd_vertcrs_code", crs_table, "");
        const epsg_code horizontal =
            registry_.select_code(crs_code_column, codes_.compound, "cmpd_horizcrs_code", crs_table, "");
        const std::string kind = registry_.crs_kind(horizontal);
        if (kind == "geographic 2D" && codes_.geographic == 0) {
            codes_.geographic = horizontal;
        } else if (kind == "projected" && codes_.projected == 0) {
            codes_.projected = horizontal;
            if (codes_.geographic == 0)
                codes_.geographic =
                    registry_.select_code(crs_code_column, codes_.projected, source_column, crs_table, "");
        }
    }
}

} // namespace Hvl::geo2
