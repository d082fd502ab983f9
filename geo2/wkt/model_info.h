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
#include "geo2/wkt/metadata_info.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Hvl::geo2::wkt {

// A geoid or height-correction model description: a TRANSFORM with a
// PARAM_MT (alone or inside a CONCAT_MT), the horizontal and vertical
// systems it works between, its EPSG authority and the maker's id.
struct geoid_model_info {
    geoid_model_info();
    // Builds the tree from the text and reads it.
    explicit geoid_model_info(const std::string& text);
    // Member-wise, except that the node references of a copy point at the
    // same places of the copy's own tree; a move keeps them, since the
    // tree's node storage moves along.
    geoid_model_info(const geoid_model_info& other);
    geoid_model_info(geoid_model_info&& other) noexcept;
    geoid_model_info& operator=(const geoid_model_info& other);
    geoid_model_info& operator=(geoid_model_info&& other) noexcept;
    ~geoid_model_info() = default;

    // Replaces the tree by the text's and reads it.
    bool parse(const std::string& text);
    // Fills every field from the tree; false, the record cleared, when it
    // has no TRANSFORM, lacks a PARAM_MT, a horizontal or a vertical system,
    // or its short id text is not a decimal number. A long id text with a
    // character that is not a hex digit throws Hvl::hex_error.
    bool read();
    void clear();
    // The ellipsoid of the geographic system; unknown (axes -1) without one.
    datum_ellipsoid ellipsoid() const;
    // The scan of the TRANSFORM's children for the five node references;
    // true when all are set.
    bool find_nodes(const const_wkt_object_node& transform);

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

// A grid-shift model description: a TRANSFORM with the grid-shift
// PARAM_MT and the source and target GEOGCS (or a PROJCS for a model on a
// projected grid). The record keeps the text, not a tree.
struct shift_model_info {
    shift_model_info() = default;
    explicit shift_model_info(const std::string& text);

    // False, the record untouched, without a TRANSFORM; false, what was read
    // kept, when the short id text is not a decimal number. A long id text
    // with a character that is not a hex digit throws Hvl::hex_error.
    bool parse(const std::string& text);
    void clear();
    // The key by which a file parameter's file is matched to data files:
    // difference-file pairs (AbcE/AbcN) share one.
    static std::string parameter_file_key(const std::string& file, const std::string& parameter_name);
    // The key of a data file by its extension.
    static std::string file_key(const std::string& path);
    // Whether the file's key is the model file key, ignoring case.
    bool uses_file(const std::string& path) const;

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

} // namespace Hvl::geo2::wkt
