// The projection factory by method name. Departures from the plain keyword
// dispatch, each because a common WKT1 export was otherwise misread:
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
#include "geo2/wkt/projection_factory.h"

#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "geo2/objects/datum_ellipsoid.h"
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
#include "geo2/projections/tangent_plane.h"
#include "geo2/projections/transverse_mercator.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Hvl::geo2
{

namespace
{

constexpr double half_pi = 1.5707963267948966;
constexpr double degrees_per_radian = 57.29577951308232;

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
    bool has_parameter(const char* parameter) const
    {
        return wkt::find_parameter(parameters_, parameter) != parameters_.end();
    }

    double angle(const char* parameter) const { return value(parameter, unit_of_measure::radian(), angular_, 0.0); }
    double length(const char* parameter) const { return value(parameter, unit_of_measure::meter(), linear_, 0.0); }
    double scale() const { return value("scale_factor", unit_of_measure::unity(), scale_, 1.0); }
    plane_pair origin() const { return {angle("central_meridian"), angle("latitude_of_origin")}; }
    plane_pair centre() const { return {angle("longitude_of_center"), angle("latitude_of_center")}; }
    plane_pair false_origin() const { return {length("false_easting"), length("false_northing")}; }
    // The origin of the centred forms when it is given so, else the usual one.
    plane_pair centre_or_origin() const { return has_parameter("longitude_of_center") ? centre() : origin(); }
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
    double value(const char* parameter, const unit_of_measure& target, const unit_of_measure& context,
                 double missing) const
    {
        const auto it = wkt::find_parameter(parameters_, parameter);
        return it == parameters_.end() ? missing : value_in_unit(*it, target, context);
    }

    const wkt::wkt_parameter_list& parameters_;
    const unit_of_measure& angular_;
    const unit_of_measure& linear_;
    const unit_of_measure& scale_;
};

using projection_ptr = std::unique_ptr<map_projection>;

template <class P, class... A> projection_ptr make(A&&... args)
{
    return std::make_unique<P>(std::forward<A>(args)...);
}

projection_ptr transverse(const factory_context& c)
{
    if (c.has("south") && c.has("orientated"))
        // The constructor of axis orientation 2: the origin maps to
        // (FE, FN), x grows westwards and y southwards.
        return make<transverse_mercator_south>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    return make<transverse_mercator>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
}

projection_ptr pseudo(const factory_context& c)
{
    return make<pseudo_mercator>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
}

projection_ptr mercator_b_or_c(const factory_context& c, bool variant_c)
{
    if (variant_c) {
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
    const double azimuth = c.angle("azimuth");
    if (!from_centre) {
        const double grid_angle = c.has_parameter("rectified_grid_angle") ? c.angle("rectified_grid_angle") : azimuth;
        return make<hotine_oblique_mercator>(c.ellipsoid, c.centre(), c.false_origin(), c.scale(), azimuth,
                                             grid_angle);
    }
    const plane_pair fo = c.false_origin();
    return make<hotine_oblique_mercator>(c.ellipsoid, c.centre(), fo.x, fo.y, c.scale(), azimuth,
                                         c.angle("rectified_grid_angle"));
}

projection_ptr hotine_swiss(const factory_context& c)
{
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
    if (c.has("1sp") || c.variant == "a")
        return make<mercator>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    if (c.has("2sp") || c.variant == "b")
        return mercator_b_or_c(c, false_latitude);
    if (c.variant == "c")
        return mercator_b_or_c(c, true);
    if (c.has_parameter("standard_parallel_1") || false_latitude)
        return mercator_b_or_c(c, false_latitude);
    return make<mercator>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
}

projection_ptr lambert_one(const factory_context& c)
{
    if (c.has("west"))
        return make<lambert_conic_conformal_1sp_west>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    return make<lambert_conic_conformal_1sp>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
}

projection_ptr lambert_two(const factory_context& c)
{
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
    if (!polar)
        return make<stereographic>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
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
    const bool parallel = c.has_parameter("standard_parallel_1");
    if (!c.has("spherical")) {
        if (parallel)
            return make<equidistant_cylindrical>(c.ellipsoid, c.angle("central_meridian"),
                                                 c.angle("standard_parallel_1"), c.false_origin());
        return make<equidistant_cylindrical>(c.ellipsoid, c.origin(), c.false_origin(), 1.0);
    }
    const auto build = [&](const auto& surface) -> projection_ptr {
        if (parallel)
            return make<equidistant_cylindrical_spherical>(surface, c.origin(), c.angle("standard_parallel_1"),
                                                           c.false_origin(), c.scale());
        return make<equidistant_cylindrical_spherical>(surface, c.origin(), c.false_origin(), c.scale());
    };
    if (c.has_parameter("radius_of_auxiliary_sphere"))
        return build(datum_sphere("spherical", c.length("radius_of_auxiliary_sphere")));
    return build(c.ellipsoid);
}

projection_ptr choose(const factory_context& c)
{
    if (c.has("mercator"))
        return mercator_family(c);
    if (c.has("british national grid"))
        return make<transverse_mercator>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    if (c.name == "laea")
        return laea(c);
    if (c.has("lambert"))
        return lambert_family(c);
    if (c.has("albers"))
        return make<albers_equal_area>(c.ellipsoid, c.centre_or_origin(), c.false_origin(), c.scale(),
                                       c.angle("standard_parallel_1"), c.angle("standard_parallel_2"));
    if (c.has("stereographic"))
        return stereographic_family(c);
    if (c.has("new zealand"))
        return make<new_zealand_map_grid>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    if (c.has("swiss") && c.has("oblique"))
        return hotine_swiss(c);
    if ((c.has("equidistant") && c.has("cylindrical")) || c.has("equirectangular"))
        return equidistant_family(c);
    if (c.has("cassini"))
        return make<cassini_soldner>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    if (c.has("polyconic"))
        return make<american_polyconic>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    if (c.has("carree"))
        return make<plate_carree>(c.ellipsoid);
    if (c.has("tangent"))
        return make<tangent_plane>(c.ellipsoid, c.origin(), c.false_origin(), c.scale(), c.length("vertical_offset"),
                                   c.angle("rectified_grid_angle"));
    if (c.has("gauss") && (c.has("kruger") || c.has("boaga")))
        return make<transverse_mercator>(c.ellipsoid, c.origin(), c.false_origin(), c.scale());
    if (c.has("google") || c.has("openstreetmap") || c.has("popular") || c.has("visualization"))
        return pseudo(c);
    return nullptr;
}

} // namespace

std::unique_ptr<map_projection> create_projection(const datum_ellipsoid& ellipsoid, const std::string& method_name,
                                                  const wkt::wkt_parameter_list& parameters,
                                                  const unit_of_measure& angular_unit,
                                                  const unit_of_measure& linear_unit,
                                                  const unit_of_measure& scale_unit)
{
    const factory_context context(ellipsoid, method_name, parameters, angular_unit, linear_unit, scale_unit);
    try {
        return choose(context);
    } catch (const std::exception&) {
        // The families refuse bad values in apply, not when constructed; a
        // constructor that ever throws must still end in no projection.
        return nullptr;
    }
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

} // namespace Hvl::geo2
