// The projection factory: a map projection object from a WKT method name
// (EPSG, ESRI and the library's own spellings), the PARAMETER list of the
// PROJCS and the units that apply to parameters without a UNIT of their
// own. The class and its variant come from keywords of the name, tested
// in a fixed order; the first test that decides wins.
//
// Angles are handed to the constructors in radians, lengths in metres, the
// scale factor in unity. Each parameter is read under its WKT1, EPSG and
// ESRI names. None, with the reason in `message` (a fixed English text
// ending in a blank, naming the method as given), for: a name that no test
// accepts or that names a method no class here computes ("... is not
// supported. "); a parameter the method needs that the list does not hold
// ("... needs the parameter <WKT1 name>. "); a constructor that refuses
// its arguments. Parameters a method can do without keep their defaults:
// the scale factor 1, the latitude of origin 0 of Mercator variant A and
// the pseudo-Mercator, a Hotine grid angle the azimuth, and the standard
// parallel of the equidistant cylindrical forms as their rows say. The
// factory never throws.
#pragma once

#include "geo2/objects/unit_of_measure.h"
#include "geo2/wkt/builder_helpers.h"

#include <memory>
#include <string>

namespace Hvl::geo2
{

class datum_ellipsoid;
class map_projection;

std::unique_ptr<map_projection> create_projection(const datum_ellipsoid& ellipsoid, const std::string& method_name,
                                                  const wkt::wkt_parameter_list& parameters,
                                                  const unit_of_measure& angular_unit,
                                                  const unit_of_measure& linear_unit,
                                                  const unit_of_measure& scale_unit,
                                                  std::string* message = nullptr);

// The value text as a double (0.0 when it does not parse), converted into
// the target unit from the parameter's own unit when that is defined, else
// from the context unit when that is defined, else unconverted.
double value_in_unit(const wkt::wkt_parameter& parameter, const unit_of_measure& target,
                     const unit_of_measure& context);

// "a", "b" or "c": the first of those letters after the word "variant" in
// the lower-cased name; empty without the word or the letters.
std::string projection_variant_letter(const std::string& lower_name);

// The method name under which build_projection hands a PROJCS on when the
// text marks a plain Mercator as the pseudo-Mercator by other means than
// its method name.
inline constexpr const char* pseudo_mercator_method_name = "Popular Visualisation Pseudo Mercator";

// A Mercator method name without "transverse", "oblique" or "hotine".
bool is_plain_mercator_name(const std::string& method_name);

// The method name under which build_projection hands on an equidistant
// cylindrical PROJCS of the ESRI catalogue, whose every such CRS is of the
// spherical method (EPSG 1029) on the sphere of the ellipsoid's semi-major
// axis, as PROJ defines and converts them; their WKT1 names the method as
// the ellipsoidal one does ("Equirectangular", "Equidistant_Cylindrical").
inline constexpr const char* spherical_equidistant_method_name = "Equidistant Cylindrical (Spherical)";

// "Equirectangular" or an "equidistant" "cylindrical" name without "spherical".
bool is_ellipsoidal_equidistant_name(const std::string& method_name);

} // namespace Hvl::geo2
