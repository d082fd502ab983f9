// The writer of datum transformations: PARAM_MT nodes by family, the
// TOWGS84 of a DATUM, and TRANSFORM nodes that name their two CRS. The
// method and parameter names are the ones the builder dispatches on, so
// that every text written here builds back into the same transformation.
#include "geo2/wkt/object_writer.h"

#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geographic_transformation.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/norway_offshore.h"
#include "geo2/operations/polynomial_transformation.h"
#include "geo2/operations/transformation.h"
#include "geo2/wkt/coordinate_manager_interface.h"
#include "geo2/wkt/object_writer_nodes.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace Hvl::geo2::wkt {

namespace {

// Turns a transformation record into a WKT node. write_transformation is the entry: it picks a
// writer by family and casts the record to the type that writer needs, and a failed cast gives
// false. For matrices the method comes from a stored authority code if there is one, otherwise
// from the values. The polynomial writer reuses the matrix writer, in its values-only mode, for
// the height part, and the definition writer puts a finished method node after the CRS nodes of
// its two datums. Writing a time-dependent transformation also changes the writer's own metadata,
// so the functions on that path are not const.
constexpr double arcsecond_in_radians = 4.84813681109536e-06;
constexpr double ppm = 1e-6;

// The limit is absolute, about 2.2e-16, whatever the unit of v. For a sum of squares this means
// that a vector shorter than about 1.5e-8 counts as zero: a length of 1e-8 gives 1e-16, below the
// limit, and 2e-8 gives 4e-16, above it.
bool near_zero(double v) { return std::fabs(v) <= DBL_EPSILON; }

wkt_object param_mt(const std::string& method) { return named_node("PARAM_MT", method); }

// Code 0 counts as stored; an empty name or a negative code does not.
bool has_stored_authority(const authority& a) { return !a.name().empty() && a.code() >= 0; }

// A unit a writer can name: the transformation's, or the EPSG unit of its
// kind when it has no name or no factor.
unit_of_measure usable_unit(const unit_of_measure& unit, const unit_of_measure& fallback)
{
    // The comparison is negated so that a NaN factor, for which every ordering test is false, also
    // takes the fallback.
    if (unit.name().empty() || !(unit.factor() > unit_zero))
        return fallback;
    return unit;
}

// The outcome of choosing a method. A null name means that none fits. translations_only suppresses
// rotations and scale, and with_centre adds cx, cy and cz. The defaults matter too: values-only
// writing starts from them and sets just with_centre.
struct matrix_method {
    const char* name = nullptr;
    int32_t code = 0;
    bool translations_only = false;
    bool with_centre = false;
};

// The method a stored authority code names; no name for a code of no
// matrix method.
matrix_method method_of_code(int32_t code)
{
    // Codes of one group share a method name, but the code itself is passed through: 1038 gives
    // "coordinate_frame" with code 1038, not 1032 or 9607.
    switch (code) {
    case 1031:
    case 1035:
    case 9603:
        return {"geocentric_translation", code, true, false};
    case 1032:
    case 1038:
    case 9607:
        return {"coordinate_frame", code, false, false};
    case 1033:
    case 1037:
    case 9606:
        return {"position_vector", code, false, false};
    case 1034:
    case 1039:
    case 9636:
        return {"molodensky_badekas_coordinate_frame", code, false, true};
    case 1061:
    case 1062:
    case 1063:
        return {"molodensky_badekas_position_vector", code, false, true};
    default:
        return {};
    }
}

double sum_of_squares(const double (&v)[3]) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

bool has_centre(const transformation_matrix& t) { return !near_zero(sum_of_squares(t.evaluation_point())); }

// Without a stored authority the values choose; the first code of each
// pair belongs to the geocentric domain.
matrix_method method_of_values(const transformation_matrix& t, bool geocentric_domain)
{
    // Any convention other than coordinate_frame counts as position vector, here and in the other
    // writers below.
    const bool pv = t.convention() != helmert_convention::coordinate_frame;
    const bool centre = has_centre(t);
    // Tested first because without rotations the convention makes no difference. A centre rules
    // this method out even when rotations and scale are zero, since the translation method would
    // not write it.
    if (!centre && near_zero(sum_of_squares(t.rotations())) && near_zero(t.scale_difference()))
        return {"geocentric_translation", geocentric_domain ? 1031 : 9603, true, false};
    // For example, a coordinate-frame matrix with a centre gets code 9636, or 1034 when the domain
    // is geocentric.
    if (centre)
        return pv ? matrix_method{"molodensky_badekas_position_vector", geocentric_domain ? 1061 : 1063, false, true}
                  : matrix_method{"molodensky_badekas_coordinate_frame", geocentric_domain ? 1034 : 9636, false,
                                  true};
    return pv ? matrix_method{"position_vector", geocentric_domain ? 1033 : 9606, false, false}
              : matrix_method{"coordinate_frame", geocentric_domain ? 1032 : 9607, false, false};
}

const char* convention_word(const transformation_matrix& t)
{
    return t.convention() != helmert_convention::coordinate_frame ? "position_vector" : "coordinate_frame";
}

} // namespace

bool object_writer::write_transformation(const transformation* t, bool towgs84, wkt_object& node)
{
    node = wkt_object();
    if (!t)
        return false;
    switch (t->family()) {
    case transformation_family::none:
        node = param_mt("null");
        return true;
    case transformation_family::helmert: {
        // The epoch type is tested before the plain matrix, so a record with rates keeps them. The
        // towgs84 flag has no effect on it; the flag matters for plain matrices alone.
        if (const auto* epoch = dynamic_cast<const transformation_matrix_epoch*>(t))
            return write_time_dependent_helmert(*epoch, node);
        const auto* matrix = dynamic_cast<const transformation_matrix*>(t);
        if (!matrix)
            return false;
        return towgs84 ? write_towgs84(*matrix, node) : write_transformation_matrix(*matrix, node, false, false);
    }
    case transformation_family::grid: {
        const auto* grid = dynamic_cast<const transformation_grid*>(t);
        // A grid record without a shift has no file format to choose a writer by, so it is refused
        // before the format is read.
        if (!grid || !grid->shift())
            return false;
        const std::string format = grid_format_name(grid->shift()->file_format());
        if (format == "nadcon")
            return write_nadcon_transformation(*grid, node);
        if (format == "ntv2")
            return write_ntv2_transformation(*grid, node);
        return write_grid_transformation(*grid, node);
    }
    case transformation_family::polynomial: {
        const auto* polynomial = dynamic_cast<const transformation_polynomial*>(t);
        return polynomial && write_polynomial(*polynomial, node);
    }
    case transformation_family::geographic: {
        const auto* geographic = dynamic_cast<const transformation_geographic*>(t);
        return geographic && write_geographic_transformation(*geographic, node);
    }
    default:
        // Families without a case of their own end here. The writer takes the base type, so no
        // cast is needed.
        return write_norway_offshore(*t, node);
    }
}

std::string object_writer::transformation_to_text(const transformation* t, bool towgs84)
{
    wkt_object node;
    return text_if(write_transformation(t, towgs84, node), node);
}

bool object_writer::write_towgs84(const transformation_matrix& t, wkt_object& node) const
{
    node = wkt_object();
    node.set_keyword("TOWGS84");
    // TOWGS84 values carry no unit, so they are converted first: lengths by their factor, angles
    // to arc seconds, scale to parts per million. An angular unit of one radian has factor 1 and
    // gives 1 / 4.84813681109536e-06, about 206264.8 arc seconds.
    const double length = t.linear_unit().factor();
    const double angle = t.angular_unit().factor() / arcsecond_in_radians;
    // TOWGS84 rotations are position-vector rotations.
    const double sign = t.convention() == helmert_convention::coordinate_frame ? -1.0 : 1.0;
    // A difference of 2 in a unit of factor 1e-6 becomes 2 * 1e-6 / 1e-6 = 2.
    const double scale = near_zero(t.scale_difference()) ? 0.0 : t.scale_difference() * t.scale_unit().factor() / ppm;
    const balanced_precision policy(extra_decimals_);
    // The seven numbers have no names, so their order is their meaning: three translations, three
    // rotations, then the scale.
    for (double v : t.translations())
        node.add_number_text(wkt::format_number(v * length, policy));
    for (double v : t.rotations())
        node.add_number_text(wkt::format_number(sign * v * angle, policy));
    node.add_number_text(wkt::format_number(scale, policy));
    return true;
}

// With values_only the parameters are appended to whatever the node already holds, and no method
// name, accuracy or authority is written; write_polynomial relies on this. Otherwise the node is
// replaced by a new PARAM_MT.
bool object_writer::write_transformation_matrix(const transformation_matrix& t, wkt_object& node, bool values_only,
                                                bool geocentric_domain) const
{
    const unit_of_measure length = t.linear_unit();
    const unit_of_measure angle = t.angular_unit();
    const unit_of_measure scale = t.scale_unit();
    const authority stored = t.method_item::method_authority();
    matrix_method method;
    bool by_authority = false;
    if (values_only) {
        // Only the centre depends on the values here. translations_only stays false, so rotations
        // and scale are written even when they are zero.
        method.with_centre = has_centre(t);
    } else {
        // A stored authority outranks the values. If its code is no matrix method the write fails;
        // it does not fall back to the values. The failure comes before the node is assigned, so
        // the node keeps what it held.
        by_authority = has_stored_authority(stored);
        method = by_authority ? method_of_code(stored.code()) : method_of_values(t, geocentric_domain);
        if (!method.name)
            return false;
        node = param_mt(method.name);
    }

    // For any other form no matrix parameter is written.
    if (t.form() == helmert_form::small_angle)
        add_text_parameter(node, "matrix", "helmert_ra");
    else if (t.form() == helmert_form::scaled_diagonal)
        add_text_parameter(node, "matrix", "variant_rc");
    if (method.with_centre) {
        static const char* const centre_names[] = {"cx", "cy", "cz"};
        for (int i = 0; i < 3; ++i)
            add_unit_parameter(node, centre_names[i], t.evaluation_point()[i], length);
    }
    static const char* const translation_names[] = {"dx", "dy", "dz"};
    for (int i = 0; i < 3; ++i)
        add_unit_parameter(node, translation_names[i], t.translations()[i], length);
    if (!method.translations_only) {
        // Values written without a method are read as position-vector ones.
        const double sign =
            values_only && t.convention() == helmert_convention::coordinate_frame ? -1.0 : 1.0;
        static const char* const rotation_names[] = {"ex", "ey", "ez"};
        // A coordinate-frame ex of 0.5 is written as -0.5 in values-only mode, but as 0.5 under a
        // method, whose name already tells the convention.
        for (int i = 0; i < 3; ++i)
            add_unit_parameter(node, rotation_names[i], sign * t.rotations()[i], angle);
        add_unit_parameter(node, "ppm", t.scale_difference(), scale);
    }
    double source_height = 0.0;
    double target_height = 0.0;
    // The heights are asked for in the translations' unit, the same one they are then written
    // with. The zeros above are just starting values and are not written if the call returns
    // false.
    if (t.heights(source_height, target_height, length)) {
        add_unit_parameter(node, "src_height", source_height, length);
        add_unit_parameter(node, "tgt_height", target_height, length);
    }
    if (values_only)
        return true;
    if (t.is_parameter_set(tp_accuracy))
        add_accuracy_parameter(node, t.accuracy(), length);
    // A stored authority goes back out unchanged, while a method chosen from the values gets the
    // EPSG code chosen along with it.
    add_authority(node, by_authority ? stored : authority("EPSG", method.code));
    return true;
}

std::string object_writer::transformation_matrix_to_text(const transformation_matrix& t, bool values_only,
                                                         bool geocentric_domain) const
{
    wkt_object node;
    return text_if(write_transformation_matrix(t, node, values_only, geocentric_domain), node);
}

// Unlike write_transformation_matrix, this ignores both the stored authority and the size of the
// values: all seven parameters are written even when rotations and scale are zero, and the
// convention alone decides the name and the code. Evaluation point, matrix form and heights are
// not written.
bool object_writer::write_helmert_param_mt(const transformation_matrix* t, wkt_object& node) const
{
    node = wkt_object();
    if (!t)
        return false;
    const bool pv = t->convention() != helmert_convention::coordinate_frame;
    node = param_mt(convention_word(*t));
    const unit_of_measure length = t->linear_unit();
    static const char* const names[] = {"dx", "dy", "dz", "ex", "ey", "ez"};
    for (int i = 0; i < 3; ++i)
        add_unit_parameter(node, names[i], t->translations()[i], length);
    for (int i = 0; i < 3; ++i)
        add_unit_parameter(node, names[3 + i], t->rotations()[i], t->angular_unit());
    add_unit_parameter(node, "ppm", t->scale_difference(), t->scale_unit());
    if (t->is_parameter_set(tp_accuracy))
        add_accuracy_parameter(node, t->accuracy(), length);
    add_authority(node, authority("EPSG", pv ? 1033 : 1032));
    return true;
}

std::string object_writer::helmert_param_mt_to_text(const transformation_matrix* t) const
{
    wkt_object node;
    return text_if(write_helmert_param_mt(t, node), node);
}

bool object_writer::write_time_dependent_helmert(const transformation_matrix_epoch& t, wkt_object& node)
{
    // With mode 0 the record's epochs are not read and count as 0, so t_0 is still written, as 0.
    const int32_t time_kind = t.epoch_mode();
    const double reference_epoch = time_kind != 0 ? t.reference_epoch() : 0.0;
    const double epoch = time_kind != 0 ? t.epoch() : 0.0;
    const double coordinate_epoch = time_kind != 0 ? t.epoch_of_use() : 0.0;
    // This changes the writer itself: the epoch is overwritten on each call, while the name is
    // filled in only if it is empty, so a name set earlier survives.
    metadata.t = coordinate_epoch;
    if (metadata.name.empty())
        metadata.name = "time_dep";

    const bool pv = t.convention() != helmert_convention::coordinate_frame;
    node = param_mt(pv ? "time_dependent_position_vector" : "time_dependent_coordinate_frame");
    const unit_of_measure length = t.linear_unit();
    const unit_of_measure angle = t.angular_unit();
    const unit_of_measure scale = t.scale_unit();
    // The values at the reference epoch: the rates propagate them again
    // when the text is read.
    static const char* const names[] = {"dx", "dy", "dz", "ex", "ey", "ez"};
    for (int i = 0; i < 3; ++i)
        add_unit_parameter(node, names[i], t.reference_translations()[i], length);
    for (int i = 0; i < 3; ++i)
        add_unit_parameter(node, names[3 + i], t.reference_rotations()[i], angle);
    add_unit_parameter(node, "ppm", t.reference_scale_difference(), scale);
    const auto& rates = t.parameter_rates();
    // Rate names are built from the same array as the value names, "dx" giving "rate_dx", which
    // keeps each rate matched to its value.
    for (int i = 0; i < 3; ++i)
        add_rate_parameter(node, std::string("rate_") + names[i], rates.translations[i], length);
    for (int i = 0; i < 3; ++i)
        add_rate_parameter(node, std::string("rate_") + names[3 + i], rates.rotations[i], angle);
    add_rate_parameter(node, "rate_ppm", rates.scale_difference, scale);
    const unit_of_measure year = unit_of_measure::year();
    add_unit_parameter(node, "t_0", reference_epoch, year);
    // t_trans depends on the mode, whereas t_0 above is written for every mode.
    if (time_kind == 1 || time_kind == 3)
        add_unit_parameter(node, "t_trans", epoch, year);
    if (t.is_parameter_set(tp_accuracy))
        add_accuracy_parameter(node, t.accuracy(), length);
    const authority stored = t.method_item::method_authority();
    // A stored authority is preferred here too, but it does not influence the method name, which
    // follows the convention alone.
    add_authority(node, has_stored_authority(stored) ? stored : authority("EPSG", pv ? 1053 : 1056));
    return true;
}

std::string object_writer::time_dependent_helmert_to_text(const transformation_matrix_epoch& t)
{
    wkt_object node;
    return text_if(write_time_dependent_helmert(t, node), node);
}

bool object_writer::write_polynomial_coefficients(const transformation_polynomial& t, wkt_object& parent) const
{
    const unit_of_measure degree = unit_of_measure::degree();
    const double (&offset)[3] = t.evaluation_point();
    // An offset near zero is left out. The first two are angles in degrees, the third a length in
    // metres.
    if (!near_zero(offset[0]))
        add_unit_parameter(parent, "x_offset", offset[0], degree);
    if (!near_zero(offset[1]))
        add_unit_parameter(parent, "y_offset", offset[1], degree);
    if (!near_zero(offset[2]))
        add_unit_parameter(parent, "z_offset", offset[2], unit_of_measure::meter());
    add_number_parameter(parent, "src_factor", t.source_scale());
    add_number_parameter(parent, "tgt_factor", t.target_scale());

    const std::vector<double>& a = t.a_coefficients();
    const std::vector<double>& b = t.b_coefficients();
    // The coefficients form a square table stored row by row, and n is its side: 9 coefficients
    // give 3 and 16 give 4. The size should be a perfect square, or dim will not describe the
    // whole list. An empty list gives dim 0 and no coefficients.
    const auto n = static_cast<size_t>(std::sqrt(static_cast<double>(a.size())));
    add_number_parameter(parent, "dim", static_cast<double>(n));
    // The A and B nodes are made in one pass, but the B nodes wait here so that the complete A
    // list comes first in the text.
    std::vector<wkt_object> held_back;
    const balanced_precision policy(extra_decimals_);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const std::string suffix =
                i == 0 && j == 0 ? std::string("0") : std::string("u").append(std::to_string(i)).append("v").append(std::to_string(j));
            // With n = 3, i = 1 and j = 2 the index is 1 * 3 + 2 = 5, written as Au1v2 and Bu1v2.
            // The constant term at index 0 is plain A0 and B0.
            const size_t k = i * n + j;
            parent.add_child(make_parameter_node("A" + suffix, a[k], policy));
            // A B list shorter than the A list is filled up with zeros, so both have n * n entries
            // in the text.
            held_back.push_back(make_parameter_node("B" + suffix, k < b.size() ? b[k] : 0.0, policy));
        }
    for (const auto& p : held_back)
        parent.add_child(p);
    return true;
}

std::string object_writer::polynomial_to_text(const transformation_polynomial& t) const
{
    wkt_object node;
    return text_if(write_polynomial_coefficients(t, node), node);
}

bool object_writer::write_polynomial(const transformation_polynomial& t, wkt_object& node) const
{
    node = param_mt("polynomial_transformation");
    // A null height transformation makes the cast null as well, so the height part is simply left
    // out. It has to follow param_mt, which replaces the whole node.
    if (const auto* helmert = dynamic_cast<const transformation_matrix*>(t.height_transformation()))
        write_transformation_matrix(*helmert, node, true, false);
    write_polynomial_coefficients(t, node);
    const auto& validity = t.area();
    degree_area area(validity.name(), Hvl::unit::degrees(validity.west()), Hvl::unit::degrees(validity.east()),
                     Hvl::unit::degrees(validity.south()), Hvl::unit::degrees(validity.north()));
    // The new area is constructed from name and bounds alone, so the authority has to be carried
    // over separately.
    area.set_authority(validity.get_authority());
    wkt_object area_node;
    // An area that cannot be written is omitted without failing the polynomial.
    if (write_area(area, area_node))
        node.add_child(area_node);
    if (t.is_parameter_set(tp_accuracy))
        add_accuracy_parameter(node, t.accuracy(), t.linear_unit());
    // Three outcomes: the stored authority, else the class's own EPSG code if it is positive, else
    // no authority at all.
    const authority method = t.method_authority();
    if (has_stored_authority(method))
        add_authority(node, method);
    else if (t.class_method_code() > 0)
        add_authority(node, authority("EPSG", t.class_method_code()));
    return true;
}

bool object_writer::write_geographic_transformation(const transformation_geographic& t, wkt_object& node) const
{
    // The fallback replaces only the unit; the offsets are passed on as they are, so for a record
    // without a usable unit they are taken to be in metres and degrees.
    const unit_of_measure length = usable_unit(t.linear_unit(), unit_of_measure::meter());
    const unit_of_measure angle = usable_unit(t.angular_unit(), unit_of_measure::degree());
    const char* method = nullptr;
    switch (t.variant()) {
    case 0:
        // The third offset decides between the two names, yet dz is written below in both cases.
        method = near_zero(t.third_offset()) ? "geographic_offset_2d" : "geographic_offset_3d";
        break;
    case 1:
        method = "standard_molodensky";
        break;
    case 2:
        method = "abridged_molodensky";
        break;
    case 3:
        method = "iterative_molodensky";
        break;
    default:
        // An unknown variant is refused before the node is touched.
        return false;
    }
    node = param_mt(method);
    // The first two offsets change meaning with the variant: angles for variant 0, lengths for the
    // others. The third is a length throughout.
    if (t.variant() == 0) {
        add_unit_parameter(node, "ex", t.first_offset(), angle);
        add_unit_parameter(node, "ey", t.second_offset(), angle);
    } else {
        add_unit_parameter(node, "dx", t.first_offset(), length);
        add_unit_parameter(node, "dy", t.second_offset(), length);
    }
    add_unit_parameter(node, "dz", t.third_offset(), length);
    if (t.is_parameter_set(tp_accuracy))
        add_accuracy_parameter(node, t.accuracy(), length);
    add_authority(node, authority("EPSG", t.class_method_code()));
    return true;
}

bool object_writer::write_norway_offshore(const transformation& t, wkt_object& node) const
{
    node = param_mt("norway_offshore_interpolation");
    // The variant number is the one value that sets these records apart; method name and code are
    // fixed.
    add_number_parameter(node, "option", t.variant());
    if (t.is_parameter_set(tp_accuracy))
        add_accuracy_parameter(node, t.accuracy(), t.linear_unit());
    add_authority(node, authority("EPSG", 9620));
    return true;
}

bool object_writer::write_transformation_definition(coordinate_manager_interface& manager,
                                                    const transformation_definition& definition, wkt_object& node)
{
    node = wkt_object();
    wkt_object method;
    // The method is built first, although it is added last, so a transformation that cannot be
    // written stops here with the node still empty.
    if (!write_transformation(definition.get_transformation(), false, method))
        return false;
    node.set_keyword("TRANSFORM");
    node.add_text_value(definition.name());
    const geodetic_datum* source = manager.find_datum_by_name(definition.source_reference().name());
    const geodetic_datum* target = manager.find_datum_by_name(definition.target_reference().name());
    // The source comes before the target, and this order is what tells the two CRS apart. Null is
    // passed for the transformation to WGS 84, since the TRANSFORM node carries its own method.
    for (const geodetic_datum* record : {source, target}) {
        wkt_object crs;
        if (record && write_geographic_crs(*record, nullptr, crs, true))
            node.add_child(crs);
    }
    // Checked after the loop, so on failure the node already holds its keyword, its name and
    // possibly one CRS. Callers must go by the result, not by whether the node is empty.
    if (!source || !target)
        return false;
    node.add_child(method);
    add_authority(node, definition.get_authority());
    return true;
}

std::string object_writer::transformation_definition_to_text(coordinate_manager_interface& manager,
                                                             const transformation_definition& definition)
{
    wkt_object node;
    return text_if(write_transformation_definition(manager, definition, node), node);
}

} // namespace Hvl::geo2::wkt
