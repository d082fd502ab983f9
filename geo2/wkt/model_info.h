// Records that carry model descriptions between WKT text and the library:
// geoid and height models, grid shift models (both read from ".wkt" model
// description files by the registry) and what the writer puts into a
// METADATA node. Which text fills which member is the reader's and the
// writer's business; these are the members and their defaults.
#pragma once

#include "foundation/hex.h"
#include "geo2/objects/area_of_use.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/wkt/const_wkt_object.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Hvl::geo2::wkt {

struct geoid_model_info {
    geoid_model_info();
    // Member-wise, except that the node references of a copy point at the
    // same places of the copy's own tree; a move keeps them, since the
    // tree's node storage moves along.
    geoid_model_info(const geoid_model_info& other);
    geoid_model_info(geoid_model_info&& other) noexcept;
    geoid_model_info& operator=(const geoid_model_info& other);
    geoid_model_info& operator=(geoid_model_info&& other) noexcept;
    ~geoid_model_info() = default;

    Hvl::uint128 id;
    bool id_is_number = false;
    bool is_concatenated = false;
    std::string name;
    std::string description;
    std::string model_file;
    int32_t method_code = 0;
    int32_t transform_code = 0;
    int32_t vertical_crs_code = 0;
    int32_t geographic_crs_code = 0;
    int32_t horizontal_crs_code = 0;
    unit_of_measure file_unit{1.0, 0};
    unit_of_measure model_unit{1.0, 0};
    std::optional<double> data_mask;
    std::optional<double> transformation_accuracy;
    int32_t reference_year = 0;
    std::string area_name;
    std::string file_format;
    std::string file_type;
    std::string interpolation_method;
    std::string method_name;
    std::string transform_name;
    std::string vertical_crs_name;
    std::string geographic_crs_name;
    std::string definition_file;
    const_wkt_object tree{std::string()};
    const const_wkt_object_node* param_mt_node = nullptr;
    const const_wkt_object_node* horizontal_crs_node = nullptr;
    const const_wkt_object_node* geographic_crs_node = nullptr;
    const const_wkt_object_node* source_crs_node = nullptr;
    const const_wkt_object_node* vertical_crs_node = nullptr;

private:
    void copy_from(const geoid_model_info& other);
    void move_from(geoid_model_info& other) noexcept;
};

struct shift_model_info {
    Hvl::uint128 id;
    bool id_is_number = false;
    bool is_concatenated = false;
    std::string name;
    std::string model_file;
    int32_t method_code = 0;
    int32_t transform_code = 0;
    int32_t projected_crs_code = 0;
    int32_t source_crs_code = 0;
    int32_t second_projected_crs_code = 0;
    int32_t target_crs_code = 0;
    datum_ellipsoid source_ellipsoid;
    datum_ellipsoid target_ellipsoid;
    unit_of_measure file_unit{1.0, 0};
    unit_of_measure model_unit{1.0, 0};
    std::optional<double> transformation_accuracy;
    int32_t reference_year = 0;
    std::string area_name;
    std::string file_format;
    std::string interpolation_method;
    std::string transform_name;
    std::string projected_crs_name;
    std::string source_crs_name;
    std::string target_crs_name;
    std::string definition_file;
    std::string wkt;
};

struct metadata_info {
    explicit metadata_info(int32_t mode = 0);

    int32_t record_kind = 3;
    bool flag = false;
    int32_t mode = 0;
    std::string name;
    std::string source;
    uint32_t code = 0;
    std::string timestamp; // empty: the writer stamps the current local time
    degree_area area{std::string(), Hvl::unit::degrees(0.0), Hvl::unit::degrees(0.0), Hvl::unit::degrees(0.0),
                     Hvl::unit::degrees(0.0)};
    double version = 2.0; // 0.0: no METADATA node is written
    double t = 0.0;       // epoch in years; 0.0: none
    std::string comment;
};

} // namespace Hvl::geo2::wkt
