// TRANSFORM nodes into transformation definitions, and the PARAM_MT method
// dispatch: the method is chosen by the PARAM_MT's lower-cased name or by
// the EPSG method code of its AUTHORITY. The null transformation, the
// geographic offsets, the Molodensky family and the Norway offshore
// transformation are built here; the others by their own builders.
//
// A PARAM_MT that reaches the Molodensky row by its EPSG code alone builds
// the form the code names: the standard form for 9604 (Molodensky), the
// abridged form for 9605 (Abridged Molodensky).
#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/geographic_transformation.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/norway_offshore.h"
#include "geo2/operations/transformation.h"
#include "geo2/wkt/coordinate_manager_interface.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <utility>

namespace Hvl::geo2::wkt
{

namespace
{

// The coordinate kind of the null transformation: geographic, any datum.
constexpr int32_t null_transformation_kind = 4113;

const char* const not_param_mt = "Transformation not of param_mt type.";

bool is_one_of(const std::string& name, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (name == w)
            return true;
    return false;
}

bool code_in(int32_t code, std::initializer_list<int32_t> codes)
{
    for (int32_t c : codes)
        if (c == code)
            return true;
    return false;
}

// A childless GEOGCS names its datum only; one with children is read as a
// whole. Either way the datum is taken only when it was read, so that a
// GEOGCS that fails half-way leaves nothing of itself to the next one.
bool read_transform_datum(object_builder& builder, const wkt_object& node, geodetic_datum& datum)
{
    geodetic_datum read;
    if (node.child_count() == 0) {
        if (node.value_count() == 0)
            return false;
        read.set_name(node.value(0));
    } else {
        unit_of_measure angular(1.0);
        std::unique_ptr<transformation> to_wgs84;
        if (!builder.build_geodetic_datum(node, read, angular, to_wgs84))
            return false;
    }
    datum = read;
    return true;
}

} // namespace

bool object_builder::build_transformation_definition(const wkt_object& given,
                                                     transformation_definition& definition,
                                                     coordinate_manager_interface* manager)
{
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "TRANSFORM" || node.child_count() == 0)
        return add_error("Not of type transform.");

    bool ok = true;
    if (node.value_count() > 0)
        definition.set_name(node.value(0));
    read_authority(node, static_cast<authorized_item&>(definition));
    const authority definition_authority = definition.get_authority();

    geodetic_datum source;
    geodetic_datum target;
    bool has_source = false;
    bool has_target = false;
    for (const auto& child : node.children()) {
        if (child.keyword() != "GEOGCS" || (has_source && has_target))
            continue;
        if (!has_source)
            has_source = read_transform_datum(*this, child, source);
        else
            has_target = read_transform_datum(*this, child, target);
    }

    std::unique_ptr<transformation> built;
    for (const auto& child : node.children()) {
        std::unique_ptr<transformation> one;
        if (child.keyword() == "PARAM_MT")
            ok = build_param_mt_transformation(child, one, source, target, definition_authority) && ok;
        else if (child.keyword() == "CONCAT_MT")
            ok = build_grid_transformation(child, one) && ok;
        else
            continue;
        if (one)
            built = std::move(one);
    }

    if (!has_source || !has_target)
        return add_error("Transformation definition does not have both from and to datum (geog_cs). ");
    if (!ok)
        return false;

    if (manager) {
        for (const geodetic_datum* datum : {&source, &target})
            if (!manager->find_datum_by_name(datum->name()))
                manager->add_datum(*datum);
    }
    // The transformation first, so that it carries the datum names as well.
    definition.set_transformation(std::move(built));
    definition.set_source_and_target_names(source.name(), target.name(), definition.name().empty());
    return true;
}

bool object_builder::build_param_mt_transformation(const wkt_object& given, std::unique_ptr<transformation>& out,
                                                   const geodetic_datum& source, const geodetic_datum& target,
                                                   const authority& definition)
{
    out.reset();
    const wkt_object& node = unwrap_collection(given);
    if (node.keyword() != "PARAM_MT")
        return add_error(not_param_mt);

    authority method_authority;
    int32_t code = 0;
    if (find_authority(node.children(), method_authority) && to_upper(method_authority.name()) == "EPSG")
        code = method_authority.code();

    if (node.value_count() == 0)
        return add_error(not_param_mt);
    const std::string name = Hvl::to_lower(node.value(0));
    const wkt_parameter_list list = read_parameters(node.children());

    if (list.empty()) {
        if (name != "null")
            return add_error(not_param_mt);
        out = std::make_unique<null_transformation>(null_transformation_kind);
        return true;
    }

    bool ok = false;
    const auto matrix = [&](const char* method) {
        std::unique_ptr<transformation_matrix> m;
        ok = build_parameterized_transformation(node, m, method, definition);
        out = std::move(m);
    };
    const bool badekas = Hvl::contains(name, "molodensky", true) && Hvl::contains(name, "badekas", true);

    if (name == "nadcon" || code == 9613) {
        ok = build_nadcon_transformation(list, out, definition);
    } else if (name == "ntv2" || code == 9615) {
        ok = build_ntv2_transformation(list, out, definition);
    } else if (badekas || code_in(code, {1034, 9636, 1039, 1061, 1063, 1062})) {
        const bool position_vector = Hvl::contains(name, "position_vector", true) ||
                                     Hvl::contains(name, "PV", true) || code_in(code, {1061, 1063, 1062});
        matrix(position_vector ? "molodensky_badekas_position_vector" : "molodensky_badekas_coordinate_frame");
    } else if (is_one_of(name, {"helmert", "coordinate_frame"}) || code_in(code, {1032, 9607, 1038})) {
        matrix("coordinate_frame");
    } else if (name == "position_vector" || code_in(code, {1033, 9606, 1037})) {
        matrix("position_vector");
    } else if (name == "geocentric_translation" || code_in(code, {1031, 9603, 1035})) {
        matrix("geocentric_translation");
    } else if (name == "time_dependent_coordinate_frame" || code_in(code, {1056, 1057, 1058})) {
        ok = build_time_dependent_transformation(node, out, "coordinate_frame");
    } else if (name == "time_dependent_position_vector" || code_in(code, {1053, 1054, 1055})) {
        ok = build_time_dependent_transformation(node, out, "position_vector");
    } else if (name == "time_specific_coordinate_frame" || code == 1066) {
        ok = build_time_specific_transformation(node, out, "coordinate_frame");
    } else if (name == "time_specific_position_vector" || code == 1065) {
        ok = build_time_specific_transformation(node, out, "position_vector");
    } else if (name == "polynomial_transformation" || (code >= 9645 && code <= 9648)) {
        ok = build_polynomial_transformation(node, out, definition);
    } else if (is_one_of(name, {"abridged", "iterative", "abridged_molodensky", "iterative_molodensky",
                                "standard_molodensky", "geographic_offset_2d", "geographic_offset_3d"}) ||
               code_in(code, {9604, 9605, 9619, 9660})) {
        ok = build_geographic_transformation(list, name, code, source, target, out);
    } else if (name == "norway_offshore_interpolation" || code == 9620) {
        // The first parameter alone may choose the variant.
        const int32_t variant = list.front().name == "option" ? Hvl::string_to_int(list.front().value, 0) : 2;
        out = std::make_unique<norway_offshore_transformation>(variant);
        ok = true;
    } else {
        add_error("Transformation not supported.");
    }

    if (!out || !ok) {
        out.reset();
        return add_error("Transformation not constructed.");
    }
    wkt_parameter accuracy;
    if (get_parameter(list, "transformation_accuracy", accuracy))
        out->set_accuracy(Hvl::string_to_double(accuracy.value, 0.0), false);
    if (code != 0)
        set_method_authority(*out, method_authority);
    return true;
}

bool object_builder::build_geographic_transformation(const wkt_parameter_list& list, const std::string& name,
                                                     int32_t code, const geodetic_datum& source,
                                                     const geodetic_datum& target,
                                                     std::unique_ptr<transformation>& out)
{
    const bool offsets = is_one_of(name, {"geographic_offset_2d", "geographic_offset_3d"}) || code_in(code, {9619, 9660});
    matrix_values m;
    m.angular = unit_of_measure::degree();
    bool offset_read = false;
    for (const auto& p : list) {
        // Read with the method's other parameters by the dispatch.
        if (p.name == "transformation_accuracy")
            continue;
        // The offsets also come under the dataset's own parameter names
        // (EPSG 8601-8603), in degrees unless their UNIT says otherwise.
        const std::string key = !offsets                      ? p.name
                                : p.name == "longitude_offset" ? "ex"
                                : p.name == "latitude_offset"  ? "ey"
                                : p.name == "vertical_offset"  ? "dz"
                                                               : p.name;
        if (key == p.name) {
            offset_read = read_matrix_values(p, m) || offset_read;
        } else {
            wkt_parameter keyed = p;
            keyed.name = key;
            offset_read = read_matrix_values(keyed, m) || offset_read;
        }
    }

    if (offsets) {
        // Offsets of none that it reads would be a zero shift passed off as
        // the transformation.
        if (!offset_read)
            return add_error("Geographic offsets without an offset parameter. ");
        auto offsets = std::make_unique<transformation_geographic>(m.rotation[0], m.rotation[1], m.translation[2]);
        offsets->set_angular_unit(m.angular);
        offsets->set_linear_unit(m.linear);
        out = std::move(offsets);
        return true;
    }

    // A name of the row decides; a code alone says which Molodensky it is.
    bool abridged = true;
    if (name == "standard_molodensky")
        abridged = false;
    else if (!is_one_of(name, {"abridged", "iterative", "abridged_molodensky", "iterative_molodensky"}))
        abridged = code != 9604;
    const bool iterative = name == "iterative" || name == "iterative_molodensky";
    auto molodensky = std::make_unique<transformation_geographic>(source.ellipsoid(), target.ellipsoid(),
                                                                  m.translation[0], m.translation[1],
                                                                  m.translation[2], abridged, iterative);
    molodensky->set_linear_unit(m.linear);
    out = std::move(molodensky);
    return true;
}

} // namespace Hvl::geo2::wkt
