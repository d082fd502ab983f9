// object_builder turns WKT nodes into geo2 objects: units, datums with
// their ellipsoids and prime meridians, and the datum transformations whose
// values come from PARAMETER lists. Builders never throw; a failure is a
// false result and a fixed English message appended to the message text,
// innermost first and without separators, for the caller to show.
#pragma once

#include "geo2/objects/area_of_use.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/wkt/builder_helpers.h"
#include "geo2/wkt/metadata_info.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Hvl::geo2
{
class datum_ellipsoid;
class datum_meridian;
class geodetic_datum;
// Projections, correction grids and engineering grids.
class engineering_grid;
class map_projection;
class shift_grid;
class transformation;
class transformation_matrix;
class unit_item;
// Used by the transformation definition and vertical transformation builders.
class geoid;
class transformation_definition;
// Grid-shift transformations and vertical datums.
class vertical_datum;
} // namespace Hvl::geo2

namespace Hvl::geo2::wkt
{

class const_wkt_object_interface;
class coordinate_manager_interface;
class transform_manager_interface;
class wkt_object;

// What a METADATA node says about the text it heads: the writer's record.
using wkt_metadata = metadata_info;

// The values a PARAM_MT's matrix parameters fill in, with the unit of each
// group; the last defined UNIT of a group wins for the whole group.
struct matrix_values {
    double translation[3] = {0.0, 0.0, 0.0};
    double rotation[3] = {0.0, 0.0, 0.0};
    double centre[3] = {0.0, 0.0, 0.0};
    double scale_difference = 0.0;
    int32_t group_count = 0;
    int32_t matrix_kind = 0;
    unit_of_measure linear = unit_of_measure::meter();
    unit_of_measure angular = unit_of_measure::arcsecond();
    unit_of_measure scale = unit_of_measure::part_per_million();
};

struct matrix_rates {
    double translation[3] = {0.0, 0.0, 0.0};
    double rotation[3] = {0.0, 0.0, 0.0};
    double scale_difference = 0.0;
    double reference_epoch = 0.0; // t_0
    double epoch = 0.0;           // t_trans
};

// Coefficient tables are dim x dim, row-major (element dim * i + j).
struct polynomial_values {
    double offset[3] = {0.0, 0.0, 0.0};
    double source_factor = 1.0;
    double target_factor = 1.0;
    int32_t dim = 0;
    std::vector<double> a;
    std::vector<double> b;
};

// The largest coefficient table dimension read from text: the EPSG
// polynomial methods reach degree 13.
inline constexpr int32_t max_polynomial_dim = 14;

class object_builder
{
  public:
    object_builder() = default;

    const std::string& message_text() const { return message_; }
    const wkt_metadata& metadata() const { return metadata_; }

    // Appends the message and returns false, for the caller to pass on.
    bool add_error(std::string message);

    // From the first METADATA node, depth first from the node itself.
    void read_metadata(const wkt_object& node, wkt_metadata& out);
    void read_metadata(const std::string& text, wkt_metadata& out);
    void read_metadata(const wkt_object& node) { read_metadata(node, metadata_); }
    void read_metadata(const std::string& text) { read_metadata(text, metadata_); }

    // A UNIT node into out: by EPSG code, by a few names, else as written.
    static bool unit_by_name(const const_wkt_object_interface& node, unit_of_measure& out);
    // WKT1 has no ellipsoidal height in a GEOGCS: a geographic 3D CRS is a
    // COMPD_CS of a GEOGCS and an ellipsoidal VERT_CS, a vertical datum of
    // type 2002 in a linear unit. That VERT_CS, or null for any other node.
    static const wkt_object* ellipsoidal_height_of(const wkt_object& compound);
    // Such a compound as the GEOGCS of the 3D CRS (the compound's name and
    // AUTHORITY, the GEOGCS's otherwise); false for any other node.
    static bool geographic_3d_of_compound(const wkt_object& compound, wkt_object& geographic);
    // The first UNIT child into the item's unit; unchanged without one.
    static bool read_unit(const std::vector<wkt_object>& children, unit_item& item);

    // Datums and their parts. The transformation out-pointers are set only
    // by a TOWGS84 or CONCAT_MT child.
    bool build_geodetic_datum(const wkt_object& node, geodetic_datum& datum, unit_of_measure& angular_unit,
                              std::unique_ptr<transformation>& to_wgs84);
    bool build_datum(const wkt_object& node, geodetic_datum& datum,
                     std::unique_ptr<transformation>& to_wgs84);
    bool build_ellipsoid(const wkt_object& node, datum_ellipsoid& out);
    bool build_prime_meridian(const wkt_object& node, datum_meridian& out,
                              const unit_of_measure& angular_unit);
    bool build_towgs84(const wkt_object& node, std::unique_ptr<transformation_matrix>& out);
    bool find_authorized_definition(const std::string& keyword, const std::string& authority_name,
                                    int32_t code, const std::vector<std::string>& texts, wkt_object& out);
    bool build_ellipsoid_by_authority(const std::vector<std::string>& texts,
                                      const std::string& authority_name, int32_t code, datum_ellipsoid& out);
    bool build_prime_meridian_by_authority(const std::vector<std::string>& texts,
                                           const std::string& authority_name, int32_t code,
                                           datum_meridian& out);

    // A CONCAT_MT of projection, offset grid and projection.
    bool build_grid_transformation(const wkt_object& node, std::unique_ptr<transformation>& out);

    // Grid-shift transformations from a NADCON or NTv2 PARAM_MT's PARAMETER
    // list, and the vertical datum of a VERT_CS. The grid files are not
    // opened here: the operation the transformation builds reads them.
    bool build_nadcon_transformation(const wkt_parameter_list& list, std::unique_ptr<transformation>& out,
                                     const authority& definition);
    bool build_ntv2_transformation(const wkt_parameter_list& list, std::unique_ptr<transformation>& out,
                                   const authority& definition);
    bool build_vertical_datum(const wkt_object& node, vertical_datum& out);

    // Transformations from a PARAM_MT's PARAMETER list; the method name is
    // the lower-case name chosen by the caller's dispatch.
    bool build_parameterized_transformation(const wkt_object& node,
                                            std::unique_ptr<transformation_matrix>& out,
                                            const std::string& method, const authority& definition);
    bool parameterized_transformation_from_list(const wkt_parameter_list& list,
                                                std::unique_ptr<transformation_matrix>& out,
                                                const std::string& method, const authority& definition);
    bool build_time_dependent_transformation(const wkt_object& node, std::unique_ptr<transformation>& out,
                                             const std::string& method);
    bool time_dependent_transformation_from_list(const wkt_parameter_list& list,
                                                 std::unique_ptr<transformation>& out,
                                                 const std::string& method);
    bool build_time_specific_transformation(const wkt_object& node, std::unique_ptr<transformation>& out,
                                            const std::string& method);
    bool time_specific_transformation_from_list(const wkt_parameter_list& list,
                                                std::unique_ptr<transformation>& out,
                                                const std::string& method);
    bool build_polynomial_transformation(const wkt_object& node, std::unique_ptr<transformation>& out,
                                         const authority& definition);

    bool read_matrix_values(const wkt_parameter& p, matrix_values& values);
    bool read_matrix_rates(const wkt_parameter& p, matrix_rates& rates);
    void read_polynomial_values(const wkt_parameter& p, polynomial_values& values);
    void read_polynomial_coefficient(const wkt_parameter& p, int32_t dim, std::vector<double>& table);

    // --- Transformation definitions (TRANSFORM) and the PARAM_MT method
    // dispatch. The manager, when given, receives the source and target
    // datums it does not hold yet.
    bool build_transformation_definition(const wkt_object& node, transformation_definition& definition,
                                         coordinate_manager_interface* manager);
    bool build_param_mt_transformation(const wkt_object& node, std::unique_ptr<transformation>& out,
                                       const geodetic_datum& source, const geodetic_datum& target,
                                       const authority& definition);
    // Row 12 of the dispatch: geographic offsets or a Molodensky shift.
    bool build_geographic_transformation(const wkt_parameter_list& list, const std::string& name, int32_t code,
                                         const geodetic_datum& source, const geodetic_datum& target,
                                         std::unique_ptr<transformation>& out);

    // Vertical TRANSFORMs: the horizontal CRS found or added to the
    // manager, the models added to the vertical datum, the VERT_CS read
    // into it.
    bool build_vertical_transformation(const wkt_object& node, vertical_datum& datum,
                                       coordinate_manager_interface& manager);
    bool build_vertical_transformation(const std::string& text, vertical_datum& datum,
                                       coordinate_manager_interface& manager);
    bool build_vertical_model(const wkt_object& node, const std::string& datum_name, int32_t datum_index,
                              vertical_datum& datum, coordinate_manager_interface& manager);
    bool build_geoid_model(const wkt_object& node, std::unique_ptr<geoid>& out, int32_t& kind,
                           std::string& reference);
    // The grid model parameter id of a WKT parameter name; -1 for others.
    static int32_t grid_model_parameter_id(const std::string& name);
    // --- end of transformation definitions and vertical transformations

    // Projections, correction grids and engineering grids
    // (projection_builder.cpp). A PROJCS's map projection, from its
    // PROJECTION, PARAMETER list and UNIT; none without parameters or a
    // method name, or when the factory makes nothing.
    std::unique_ptr<map_projection> build_projection(const wkt_object& node, const datum_ellipsoid& ellipsoid,
                                                     unit_of_measure angular_unit);
    std::unique_ptr<map_projection> make_projection(const datum_ellipsoid& ellipsoid, const std::string& method_name,
                                                    const wkt_parameter_list& parameters,
                                                    const unit_of_measure& angular_unit,
                                                    const unit_of_measure& linear_unit);
    // The first correction-grid PARAM_MT among a PROJCS's children.
    bool find_correction_grid(const std::vector<wkt_object>& children, shift_grid& grid, bool& present);
    bool build_correction_grid(const wkt_object& node, shift_grid& grid);
    // The PARAM_MT "engineering" of a local system.
    bool build_engineering_grid(const wkt_object& node, engineering_grid& grid);

    // --- Whole definitions and the coordinate reference system builders.
    // A build fills the caller's manager directly: what was added before a
    // failing node stays there. The try forms build into a fresh manager
    // and hand a copy to the transform manager only on success.
    bool build_coordinate_manager(const wkt_object& root, coordinate_manager_interface& manager, bool prepare);
    bool build_coordinate_manager_from_text(const std::string& text, coordinate_manager_interface& manager,
                                            bool prepare);
    bool try_build_coordinate_manager(const wkt_object& root, transform_manager_interface& transforms,
                                      bool prepare);
    bool try_build_coordinate_manager_from_text(const std::string& text, transform_manager_interface& transforms,
                                                bool prepare);
    // datum_name is the name of the geodetic datum the latest GEOGCS of the
    // build added; later nodes of the same build refer to it.
    bool build_local_crs(const wkt_object& node, std::string& datum_name, coordinate_manager_interface& manager);
    bool build_compound_crs(const wkt_object& node, std::string& datum_name,
                            coordinate_manager_interface& manager);
    bool build_compound_crs(const std::string& text, std::string& datum_name,
                            coordinate_manager_interface& manager);
    bool build_projected_crs(const wkt_object& node, std::string& datum_name,
                             coordinate_manager_interface& manager);
    bool build_projected_crs(const std::string& text, std::string& datum_name,
                             coordinate_manager_interface& manager);
    bool build_geographic_crs(const wkt_object& node, std::string& datum_name, unit_of_measure& angular_unit,
                              coordinate_manager_interface& manager);
    bool build_geographic_crs(const std::string& text, std::string& datum_name, unit_of_measure& angular_unit,
                              coordinate_manager_interface& manager);
    // X, Y, Z on the datum of a GEOCCS: the manager becomes geocentric.
    bool build_geocentric_crs(const wkt_object& node, std::string& datum_name,
                              coordinate_manager_interface& manager);
    bool build_vertical_crs(const wkt_object& node, const std::string& datum_name,
                            coordinate_manager_interface& manager);
    bool build_vertical_crs(const std::string& text, const std::string& datum_name,
                            coordinate_manager_interface& manager);
    // --- end of whole definitions

  private:
    // Parses a whole definition's text; a refused text is an empty
    // definition whose message says why (message emptied first).
    bool read_definition_text(const std::string& text, wkt_object& root);

    std::string message_;
    wkt_metadata metadata_;
};

} // namespace Hvl::geo2::wkt
