// The projection factory by method name. Rules beyond the plain keyword
// dispatch, each because a common WKT1 export would otherwise be misread:
// - "Mercator_1SP" is always variant A; the pseudo-Mercator comes only from
//   its own words in the name (PROJ writes EPSG:3395 World Mercator with a
//   zero central meridian and false origin and no latitude of origin).
// - A polar stereographic name without a standard-parallel parameter but
//   with a latitude of origin away from the poles is variant B on that
//   latitude (PROJ's WKT1 of EPSG:3031 and 3413).
// - Albers takes its origin from longitude_of_center and latitude_of_center
//   when they are given (PROJ's WKT1 of EPSG:3083).
// - Transverse Mercator South Orientated is built with axis orientation 2,
//   x westwards and y southwards (EPSG:2053, 22275).
// - Every parameter is read under its WKT1 name, its EPSG name and ESRI's
//   (the synonym table below): PROJ writes methods without a WKT1 mapping,
//   such as EPSG 9826 and 9830, with the EPSG names.
// - A parameter the method needs and the text does not give refuses the
//   projection with a message naming both: a default origin or false
//   origin would convert every position wrongly without a word. The scale
//   factor keeps its default 1 (PROJ omits it for methods without one,
//   such as Cassini, and the writer omits it when it is 1), and so do the
//   parameters EPSG fixes (the latitude of origin of 9804 and 1024).
// - A Hotine form without a rectified grid angle takes the azimuth for it,
//   from the centre too (ESRI writes none for Hotine_Oblique_Mercator_
//   Azimuth_Center); ESRI's Rectified_Skew_Orthomorphic names are Hotine.
// - The equidistant cylindrical forms read latitude_of_origin as where
//   northings start, as WKT1 and PROJ mean it (lat_0), not as their
//   standard parallel; the ellipsoidal form, whose northings run
//   from the equator, carries it in its false northing.
// - ESRI's Plate_Carree is the spherical equidistant cylindrical, as PROJ
//   reads it, and only EPSG's Pseudo Plate Carree the identity: a
//   projected CRS answers in its linear unit, never in radians.
// - Methods that the keywords would take for a supported one (Laborde as
//   Hotine, the near-conformal Lambert as LCC 1SP, the zoned TM grid as one
//   TM, ESRI's Stereographic and Gall_Stereographic as the double
//   stereographic...) are refused as not supported.
#include "geo2/wkt/projection_factory.h"

#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/unit_base.h"
#include "geo2/projections/albers_equal_area.h"
#include "geo2/projections/american_polyconic.h"
#include "geo2/projections/cassini_soldner.h"
#include "geo2/projections/datum_sphere.h"
#include "geo2/projections/equidistant_cylindrical.h"
#include "geo2/projections/hotine_oblique_mercator.h"
#include "geo2/projections/lambert_azimuthal_equal_area.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/mercator.h"
#include "geo2/projections/new_zealand_map_grid.h"
#include "geo2/projections/oblique_stereographic.h"
#include "geo2/projections/polar_stereographic.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/tangent_plane.h"
#include "geo2/projections/transverse_mercator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <initializer_list>

namespace Hvl::geo2
{

namespace
{

constexpr double half_pi = 1.5707963267948966;
using unit::traits::degrees_per_radian;

// The names a parameter is written under, lower-cased with "_" for blanks
// as the parameter list stores them: the WKT1 name first (the one the rows
// ask for and the messages give), then the EPSG dataset's names of the
// methods that use it (EPSG v9.6, epsg_coordoperationparam), then ESRI's
// where they differ from both.
struct parameter_names {
    const char* wkt;
    std::initializer_list<const char*> others;
};

const parameter_names parameter_table[] = {
    {"central_meridian", {"longitude_of_natural_origin", "longitude_of_origin", "longitude_of_false_origin"}},
    {"latitude_of_origin", {"latitude_of_natural_origin", "latitude_of_false_origin"}},
    {"latitude_of_false_origin", {}},
    {"longitude_of_center", {"longitude_of_projection_centre", "longitude_of_centre"}},
    {"latitude_of_center", {"latitude_of_projection_centre", "latitude_of_centre"}},
    {"standard_parallel_1", {"latitude_of_1st_standard_parallel"}},
    {"standard_parallel_2", {"latitude_of_2nd_standard_parallel"}},
    {"latitude_of_standard_parallel", {}},
    {"false_easting", {"easting_at_false_origin", "easting_at_projection_centre"}},
    {"false_northing", {"northing_at_false_origin", "northing_at_projection_centre"}},
    {"scale_factor",
     {"scale_factor_at_natural_origin", "scale_factor_on_initial_line", "ellipsoid_scaling_factor"}},
    {"azimuth", {"azimuth_of_initial_line", "azimuth_at_projection_centre"}},
    {"rectified_grid_angle", {"angle_from_rectified_to_skew_grid", "xy_plane_rotation"}},
    {"radius_of_auxiliary_sphere", {}},
    {"vertical_offset", {}},
};

const parameter_names* names_of(const char* wkt_name)
{
    for (const auto& row : parameter_table)
        if (std::strcmp(row.wkt, wkt_name) == 0)
            return &row;
    return nullptr;
}

// A parameter the method needs is missing: the text names the method and
// the parameter.
struct missing_parameter {
    std::string parameter;
};

// Everything a row needs: the ellipsoid, the parameters with the units
// that apply to them, and the name lower-cased with blanks for "_".
class factory_context
{
  public:
    factory_context(const datum_ellipsoid& ellipsoid, const std::string& method_name,
                    const wkt::wkt_parameter_list& parameters, const unit_of_measure& angular,
                    const unit_of_measure& linear, const unit_of_measure& scale)
        : ellipsoid(ellipsoid), name(Hvl::to_lower(method_name)), parameters_(parameters), angular_(angular),
          linear_(linear), scale_(scale)
    {
        std::replace(name.begin(), name.end(), '_', ' ');
        variant = projection_variant_letter(name);
    }

    bool has(const char* word) const { return name.find(word) != std::string::npos; }
    bool has_parameter(const char* parameter) const { return find(parameter) != parameters_.end(); }
    // Refuses the projection when none of the names is given.
    void need(std::initializer_list<const char*> any_of) const
    {
        for (const char* parameter : any_of)
            if (has_parameter(parameter))
                return;
        throw missing_parameter{*any_of.begin()};
    }
    void need_origin() const
    {
        need({"central_meridian"});
        need({"latitude_of_origin"});
        need_false_origin();
    }
    void need_centre() const
    {
        need({"longitude_of_center"});
        need({"latitude_of_center"});
        need_false_origin();
    }
    void need_false_origin() const
    {
        need({"false_easting"});
        need({"false_northing"});
    }

    double angle(const char* parameter) const { return value(parameter, unit_of_measure::radian(), angular_, 0.0); }
    double length(const char* parameter) const { return value(parameter, unit_of_measure::meter(), linear_, 0.0); }
    double scale() const { return value("scale_factor", unit_of_measure::unity(), scale_, 1.0); }
    plane_pair origin() const { return {angle("central_meridian"), angle("latitude_of_origin")}; }
    plane_pair centre() const { return {angle("longitude_of_center"), angle("latitude_of_center")}; }
    plane_pair false_origin() const { return {length("false_easting"), length("false_northing")}; }
    // The origin of the centred forms when it is given so, else the usual one.
    bool centred() const { return has_parameter("longitude_of_center"); }
    plane_pair centre_or_origin() const { return centred() ? centre() : origin(); }
    void need_centre_or_origin() const
    {
        if (centred())
            need_centre();
        else
            need_origin();
    }
    // standard_parallel_1, else latitude_of_standard_parallel, else the
    // latitude of origin.
    double polar_standard_parallel() const
    {
        if (has_parameter("standard_parallel_1"))
            return angle("standard_parallel_1");
        if (has_parameter("latitude_of_standard_parallel"))
            return angle("latitude_of_standard_parallel");
        return angle("latitude_of_origin");
    }

    const datum_ellipsoid& ellipsoid;
    std::string name;
    std::string variant;

  private:
    // The first of the parameter's names that the list holds.
    wkt::wkt_parameter_list::const_iterator find(const char* parameter) const
    {
        auto it = wkt::find_parameter(parameters_, parameter);
        if (it != parameters_.end())
            return it;
        if (const parameter_names* names = names_of(parameter))
            for (const char* other : names->others)
                if ((it = wkt::find_parameter(parameters_, other)) != parameters_.end())
                    return it;
        return parameters_.end();
    }

    double value(const char* parameter, const unit_of_measure& target, const unit_of_measure& context,
                 double missing) const
    {
        const auto it = find(parameter);
        return it == parameters_.end() ? missing : value_in_unit(*it, target, context);
    }

    const wkt::wkt_parameter_list& parameters_;
    const unit_of_measure& angular_;
    const unit_of_measure& linear_;
    const unit_of_measure& scale_;
};

// Words of methods that no class here computes but that the keyword tests
// would take for one that does; and ESRI's Stereographic, the true
// stereographic, which is not the double stereographic of "Oblique" and
// "Double" Stereographic.
const char* const unsupported_words[] = {
    "laborde",     // Laborde oblique Mercator, EPSG 9813: not Hotine
    "near-conformal", "near conformal", // Lambert conic near-conformal, 9817: not LCC 1SP
    "zoned",       // Transverse Mercator zoned grid system, 9824: a zone per longitude
    "hyperbolic",  // Hyperbolic Cassini-Soldner, 9833
    "two point",   // ESRI's two-point Hotine forms
    "space",       // Space oblique Mercator
    "gall",        // ESRI's Gall_Stereographic, a cylindrical projection
};

bool is_unsupported(const factory_context& c)
{
    for (const char* word : unsupported_words)
        if (c.has(word))
            return true;
    return c.name == "stereographic";
}

using projection_ptr = std::unique_ptr<map_projection>;

template <class P, class... A> projection_ptr make(A&&... args)
{
    return std::make_unique<P>(std::forward<A>(args)...);
}

// The origin, false origin and scale factor of the rows that read just those.
template <class P> projection_ptr at_origin(const factory_context& c)
{
    c.need_origin();
    return make<P>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
}

projection_ptr transverse(const factory_context& c)
{
    c.need_origin();
    if (c.has("south") && c.has("orientated"))
        // The constructor of axis orientation 2: the origin maps to
        // (FE, FN), x grows westwards and y southwards.
        return make<transverse_mercator_south>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    return at_origin<transverse_mercator>(c);
}

// The latitude of origin is not looked for: EPSG 1024 and 9804 fix it at
// the equator, and PROJ writes none.
projection_ptr pseudo(const factory_context& c)
{
    c.need({"central_meridian"});
    c.need_false_origin();
    return make<pseudo_mercator>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
}

projection_ptr mercator_b_or_c(const factory_context& c, bool variant_c)
{
    c.need({"central_meridian"});
    c.need({"standard_parallel_1"});
    c.need_false_origin();
    if (variant_c) {
        c.need({"latitude_of_false_origin", "latitude_of_origin"});
        const double latitude = c.has_parameter("latitude_of_false_origin") ? c.angle("latitude_of_false_origin")
                                                                           : c.angle("latitude_of_origin");
        return make<mercator>(c.ellipsoid, plane_pair(c.angle("central_meridian"), latitude),
                              c.angle("standard_parallel_1"), c.false_origin());
    }
    return make<mercator>(c.ellipsoid, c.angle("central_meridian"), c.angle("standard_parallel_1"),
                          c.false_origin());
}

projection_ptr hotine(const factory_context& c, bool from_centre)
{
    c.need_centre();
    c.need({"azimuth"});
    const double azimuth = c.angle("azimuth");
    // Without a rectified grid angle the grid is not turned back from the
    // initial line: ESRI's Hotine_Oblique_Mercator_Azimuth_Center writes
    // none and means the azimuth (EPSG:2056, 21781), for both forms.
    const double grid_angle = c.has_parameter("rectified_grid_angle") ? c.angle("rectified_grid_angle") : azimuth;
    if (!from_centre)
        return make<hotine_oblique_mercator>(c.ellipsoid, c.centre(), c.false_origin(), c.scale(), azimuth,
                                             grid_angle);
    const plane_pair fo = c.false_origin();
    return make<hotine_oblique_mercator>(c.ellipsoid, c.centre(), fo.x, fo.y, c.scale(), azimuth, grid_angle);
}

projection_ptr hotine_swiss(const factory_context& c)
{
    c.need_centre();
    const plane_pair fo = c.false_origin();
    return make<hotine_oblique_mercator>(c.ellipsoid, c.centre(), fo.x, fo.y, c.scale(), half_pi, half_pi);
}

projection_ptr mercator_family(const factory_context& c)
{
    if (c.has("hotine")) {
        if (c.variant == "c")
            return hotine_swiss(c);
        return hotine(c, c.has("center") || c.variant == "b");
    }
    if (c.has("oblique"))
        return hotine(c, true);
    if (c.has("pseudo") || c.has("web") || c.has("auxiliary") || c.has("spherical"))
        return pseudo(c);
    if (c.has("transverse"))
        return transverse(c);

    const bool false_latitude = c.has_parameter("latitude_of_false_origin");
    const auto variant_a = [&] {
        c.need({"central_meridian"});
        c.need_false_origin();
        return make<mercator>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    };
    if (c.has("1sp") || c.variant == "a")
        return variant_a();
    if (c.has("2sp") || c.variant == "b")
        return mercator_b_or_c(c, false_latitude);
    if (c.variant == "c")
        return mercator_b_or_c(c, true);
    if (c.has_parameter("standard_parallel_1") || false_latitude)
        return mercator_b_or_c(c, false_latitude);
    return variant_a();
}

projection_ptr lambert_one(const factory_context& c)
{
    c.need_origin();
    if (c.has("west"))
        return make<lambert_conic_conformal_1sp_west>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    return make<lambert_conic_conformal_1sp>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
}

projection_ptr lambert_two(const factory_context& c)
{
    c.need_origin();
    c.need({"standard_parallel_1"});
    c.need({"standard_parallel_2"});
    const double p1 = c.angle("standard_parallel_1");
    const double p2 = c.angle("standard_parallel_2");
    if (c.has("belgium"))
        return make<lambert_conic_conformal_2sp_belgium>(c.ellipsoid, c.origin(), c.false_origin(), c.scale(), p1,
                                                         p2);
    if (c.has("michigan"))
        return make<lambert_conic_conformal_2sp_michigan>(c.ellipsoid, c.origin(), c.false_origin(), c.scale(), p1,
                                                          p2);
    return make<lambert_conic_conformal_2sp>(c.ellipsoid, c.origin(), c.false_origin(), c.scale(), p1, p2);
}

projection_ptr laea(const factory_context& c)
{
    c.need_centre_or_origin();
    return make<lambert_azimuthal_equal_area>(c.ellipsoid, c.centre_or_origin(), c.false_origin(), c.scale());
}

projection_ptr lambert_family(const factory_context& c)
{
    if (c.has("1sp") || c.has("one"))
        return lambert_one(c);
    if (c.has("2sp") || c.has("two"))
        return lambert_two(c);
    if (c.has("azimuthal"))
        return laea(c);
    if (c.has("conformal") && c.has("conic")) {
        if (c.has_parameter("standard_parallel_1") && c.has_parameter("standard_parallel_2"))
            return lambert_two(c);
        return lambert_one(c);
    }
    return nullptr;
}

// Within 1e-9 degrees of a pole.
bool at_a_pole(double latitude)
{
    return std::fabs(std::fabs(latitude * degrees_per_radian) - 90.0) <= 1e-9;
}

projection_ptr stereographic_family(const factory_context& c)
{
    const bool polar = c.has("polar") || (c.has("pole") && (c.has("north") || c.has("south")));
    if (!polar) {
        c.need_origin();
        return make<stereographic>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    }
    c.need({"central_meridian"});
    c.need({"standard_parallel_1", "latitude_of_standard_parallel", "latitude_of_origin"});
    c.need_false_origin();
    const double lon0 = c.angle("central_meridian");
    if (c.variant == "c") {
        const plane_pair fo = c.false_origin();
        return make<polar_stereographic>(c.ellipsoid, lon0, c.polar_standard_parallel(), fo.x, fo.y);
    }
    bool variant_b = c.variant == "b" || c.has_parameter("standard_parallel_1") ||
                     c.has_parameter("latitude_of_standard_parallel");
    // WKT1 writes variant B as a latitude of origin on the standard parallel.
    if (!variant_b && c.has_parameter("latitude_of_origin") && !at_a_pole(c.angle("latitude_of_origin")))
        variant_b = true;
    if (variant_b)
        return make<polar_stereographic>(c.ellipsoid, lon0, c.polar_standard_parallel(), c.false_origin());
    return make<polar_stereographic>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
}

projection_ptr equidistant_family(const factory_context& c)
{
    c.need({"central_meridian"});
    c.need_false_origin();
    // WKT1's latitude_of_origin is where northings start (PROJ's lat_0),
    // not a standard parallel: without standard_parallel_1 the parallel of
    // true scale is the equator.
    const double parallel = c.angle("standard_parallel_1");
    if (!c.has("spherical")) {
        // The ellipsoidal form measures northings from the equator: the
        // origin's meridian arc moves into the false northing.
        plane_pair false_origin = c.false_origin();
        if (const double phi0 = c.angle("latitude_of_origin"); phi0 != 0.0)
            false_origin.y -= meridian_distance(c.ellipsoid).arc(phi0);
        return make<equidistant_cylindrical>(c.ellipsoid, c.angle("central_meridian"), parallel, false_origin);
    }
    const auto build = [&](const auto& surface) -> projection_ptr {
        return make<equidistant_cylindrical_spherical>(surface, c.origin(), parallel, c.false_origin(), c.scale());
    };
    if (c.has_parameter("radius_of_auxiliary_sphere"))
        return build(datum_sphere("spherical", c.length("radius_of_auxiliary_sphere")));
    return build(c.ellipsoid);
}

// EPSG's Pseudo Plate Carree hands the geographic coordinates on as they
// are; ESRI's Plate_Carree (ESRI:54001) is PROJ's eqc, the equidistant
// cylindrical of the semi-major axis' sphere, in the PROJCS's linear unit.
projection_ptr carree(const factory_context& c)
{
    if (c.has("pseudo"))
        return make<plate_carree>(c.ellipsoid);
    c.need({"central_meridian"});
    c.need_false_origin();
    const datum_ellipsoid sphere(c.ellipsoid.name(), c.ellipsoid.semi_major_axis(), 0.0);
    return make<equidistant_cylindrical_spherical>(sphere, c.origin(), 0.0, c.false_origin(), c.scale());
}

projection_ptr choose(const factory_context& c)
{
    if (is_unsupported(c))
        return nullptr;
    if (c.has("mercator"))
        return mercator_family(c);
    if (c.has("british national grid"))
        return at_origin<transverse_mercator>(c);
    if (c.name == "laea")
        return laea(c);
    if (c.has("lambert"))
        return lambert_family(c);
    if (c.has("albers")) {
        c.need_centre_or_origin();
        c.need({"standard_parallel_1"});
        c.need({"standard_parallel_2"});
        return make<albers_equal_area>(c.ellipsoid, c.centre_or_origin(), c.false_origin(), c.scale(),
                                       c.angle("standard_parallel_1"), c.angle("standard_parallel_2"));
    }
    if (c.has("stereographic"))
        return stereographic_family(c);
    if (c.has("new zealand"))
        return at_origin<new_zealand_map_grid>(c);
    if (c.has("swiss") && c.has("oblique"))
        return hotine_swiss(c);
    if ((c.has("equidistant") && c.has("cylindrical")) || c.has("equirectangular"))
        return equidistant_family(c);
    if (c.has("cassini"))
        return at_origin<cassini_soldner>(c);
    if (c.has("polyconic"))
        return at_origin<american_polyconic>(c);
    if (c.has("carree"))
        return carree(c);
    if (c.has("tangent")) {
        c.need_origin();
        return make<tangent_plane>(c.ellipsoid, c.origin(), c.false_origin(), c.scale(), c.length("vertical_offset"),
                                   c.angle("rectified_grid_angle"));
    }
    if (c.has("gauss") && (c.has("kruger") || c.has("boaga")))
        return at_origin<transverse_mercator>(c);
    if (c.has("google") || c.has("openstreetmap") || c.has("popular") || c.has("visualization"))
        return pseudo(c);
    // ESRI's names of the Hotine forms with their own grid angle
    // (XY_Plane_Rotation): EPSG:3167, 29871 and the other RSO grids.
    if (c.has("rectified skew orthomorphic"))
        return hotine(c, c.has("center"));
    return nullptr;
}

} // namespace

std::unique_ptr<map_projection> create_projection(const datum_ellipsoid& ellipsoid, const std::string& method_name,
                                                  const wkt::wkt_parameter_list& parameters,
                                                  const unit_of_measure& angular_unit,
                                                  const unit_of_measure& linear_unit,
                                                  const unit_of_measure& scale_unit, std::string* message)
{
    const factory_context context(ellipsoid, method_name, parameters, angular_unit, linear_unit, scale_unit);
    std::string why;
    std::unique_ptr<map_projection> made;
    try {
        made = choose(context);
        if (!made)
            why = "Projection method " + method_name + " is not supported. ";
        // A value beyond the method's range gives no projection.
        if (const std::string fault = made ? made->definition_fault() : std::string(); !fault.empty()) {
            why = "Projection method " + method_name + " refused its parameters: " + fault + ". ";
            made.reset();
        }
    } catch (const missing_parameter& missing) {
        why = "Projection method " + method_name + " needs the parameter " + missing.parameter + ". ";
    } catch (const std::exception&) {
        // The families refuse bad values in apply, not when constructed; a
        // constructor that ever throws must still end in no projection.
        why = "Projection method " + method_name + " refused its parameters. ";
    }
    if (message)
        *message = made ? std::string() : why;
    return made;
}

double value_in_unit(const wkt::wkt_parameter& parameter, const unit_of_measure& target,
                     const unit_of_measure& context)
{
    const double value = Hvl::string_to_double(parameter.value, 0.0);
    if (wkt::unit_is_defined(parameter.unit))
        return value * parameter.unit.factor() / target.factor();
    if (wkt::unit_is_defined(context))
        return value * context.factor() / target.factor();
    return value;
}

std::string projection_variant_letter(const std::string& lower_name)
{
    const size_t at = lower_name.find("variant");
    if (at == std::string::npos)
        return std::string();
    const size_t letter = lower_name.find_first_of("abc", at + 7);
    return letter == std::string::npos ? std::string() : std::string(1, lower_name[letter]);
}

bool is_plain_mercator_name(const std::string& method_name)
{
    const std::string lower = Hvl::to_lower(method_name);
    const auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
    return has("mercator") && !has("transverse") && !has("oblique") && !has("hotine");
}

bool is_ellipsoidal_equidistant_name(const std::string& method_name)
{
    const std::string lower = Hvl::to_lower(method_name);
    const auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
    return (has("equirectangular") || (has("equidistant") && has("cylindrical"))) && !has("spherical");
}

} // namespace Hvl::geo2
