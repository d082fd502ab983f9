// The geodetic set-up of a coordinate manager from the header records of a
// project database: the survey unit and degrees, the datums with their
// ellipsoids and prime meridians, the HARN companions of NADCON shifts, the
// chart datum's vertical models and the local (engineering) grid. The
// projection and the datum shifts have files of their own.
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/hdb_text.h"
#include "geo2/manager/unit_names.h"
#include "geo2/objects/geo_error.h"

#include "foundation/string_utils.h"
#include "geo2/grids/engineering_datum.h"
#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/registry/local_models.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/predefined_store.h"
#include "infrastructure/HeightModels.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>

namespace Hvl::geo2::db {

using detail::harn_suffix;
using detail::smallest_value;
using detail::trim;
using detail::unit_tolerance;

namespace {

constexpr double radians_per_degree = 0.017453292519943295;

// Fixed layouts: a record shorter than these counts as missing.
constexpr uint32_t datum_record_size = 72;
// A 40-byte name is followed by the conversion factor, a double at offset 40, which makes 48
// bytes.
constexpr uint32_t survey_unit_size = 48;
// The height model record starts at offset 16, and init passes that address on to add_chart_datum.
constexpr uint32_t chart_datum_size = 16 + sizeof(sHeightModelRecord);
// Two blocks of six doubles start at offset 80: 80 + 2 * 48 = 176.
constexpr uint32_t local_grid_size = 176;

// The fields of one Datum Ellipsoid record.
struct datum_fields {
    // Counts from 1; add_datums stores the datum in slot id - 1.
    int32_t id;
    std::string name;
    std::string ellipsoid_name;
    // Its meaning depends on the shift kind: for kind 8900 it is the EPSG code of a prime
    // meridian.
    int16_t model_id;
    int16_t shift_kind;
    double axis;
    // Metres per unit of the axis, so that axis * axis_factor is the semi-major axis in metres.
    double axis_factor;
    double inverse_flattening;
};

// The offsets are fixed and the last field ends at 64 + 8 = 72, which is datum_record_size.
// Records must therefore come from a lookup that was given that size. Both names are trimmed here,
// so callers can compare them directly.
datum_fields read_datum_fields(const header_record& r)
{
    return datum_fields{r.get<int32_t>(0),       trim(r.text(4, 19)),   trim(r.text(23, 21)),
                        r.get<int16_t>(44),      r.get<int16_t>(46),    r.get<double>(48),
                        r.get<double>(56),       r.get<double>(64)};
}

// The first unit, named as the second when it stands for it.
unit_of_measure unit_as(double factor, const unit_of_measure& named, bool take_named)
{
    unit_of_measure unit(factor, 0);
    if (take_named)
        unit = named;
    return unit;
}

// A store that does not exist counts as empty, so the caller needs no null check of its own.
bool geoid_store_empty()
{
    const predefined::geoid_model_store* store = predefined::geoid_model_store_instance();
    return !store || store->empty();
}

} // namespace

// The order of the steps matters. The survey unit comes first because add_datums reads it back
// from the manager to interpret the ellipsoid axes. The HARN step looks up datums by name, so they
// must already be in the list. The chart datum precedes the local grid because set_local_grid
// drops its heights when the current datum has a vertical record.
void init(const record_index& index, coordinate_manager* manager, bool prepare)
{
    // An empty store is only reported; the set-up goes on with the models it can find.
    if (predefined::shift_models_empty())
        std::cerr << "Hvl::geo2::db::init: Encountered empty shift_model_list object." << std::endl;
    if (geoid_store_empty())
        std::cerr << "Hvl::geo2::db::init: Encountered empty geoid_model_list object." << std::endl;

    read_survey_unit(index, manager);
    set_degrees_unit(index, manager);
    add_datums(index, manager);
    set_map_projection(index, manager);
    add_harn_datums(index, manager);
    add_datum_shifts(index, manager);

    if (manager) {
        if (const header_record* chart = first_record(index, record_type::chart_datum, chart_datum_size))
            if (const vertical_datum* vertical = add_chart_datum(chart->data + 16, manager))
                manager->set_component_name(selector_vertical_record, trim(vertical->name()));
    }
    set_local_grid(index, manager);
    if (manager && prepare)
        manager->prepare_operations();
}

// Without a record, or with a factor of 0, the manager gets the default unit of factor 1.0.
// Otherwise the record supplies name and factor, while the alias is looked up from the factor
// alone.
void read_survey_unit(const record_index& index, coordinate_manager* manager)
{
    if (!manager)
        return;
    unit_of_measure unit(1.0, 0);
    if (const header_record* r = first_record(index, record_type::survey_unit, survey_unit_size)) {
        const double factor = r->get<double>(40);
        if (factor != 0.0) {
            unit.set_name(r->text(0, 40));
            unit.set_factor(factor);
            unit.set_alias(unit_names_for_factor(factor).abbreviation);
        }
    }
    manager->set_linear_unit(resolve_unit_of_measure(unit, unit_kind_length));
}

// The angular unit does not depend on the records. The alias is the degree sign in UTF-8.
void set_degrees_unit(const record_index&, coordinate_manager* manager)
{
    if (!manager)
        return;
    unit_of_measure degrees(radians_per_degree, 0);
    degrees.set_name("degrees");
    degrees.set_alias("\xC2\xB0");
    manager->set_angular_unit(resolve_unit_of_measure(degrees, unit_kind_angle));
}

// Works in two passes: the records are first turned into datums in slots ordered by id, then the
// slots are handed to the manager. An ellipsoid that makes the first pass throw therefore leaves
// the manager without any of these datums.
void add_datums(const record_index& index, coordinate_manager* manager)
{
    if (!manager)
        return;
    const unit_of_measure linear = resolve_unit_of_measure(manager->linear_unit(), unit_kind_length);
    const std::vector<header_record> records = records_of(index, record_type::datum_ellipsoid, datum_record_size);
    const int32_t count = static_cast<int32_t>(records.size());
    // Records may come in any order, and a repeated id overwrites the earlier one. With ids 1, 2,
    // 4, 4 there are four slots, the third stays empty, and only the first two datums reach the
    // manager.
    std::vector<std::optional<geodetic_datum>> slots(records.size());
    std::string current_name;

    for (const header_record& r : records) {
        const datum_fields d = read_datum_fields(r);
        if (d.id < 1 || d.id > count)
            continue;
        std::string name = d.name;

        const unit_of_measure record_unit(d.axis_factor, 0);
        // The survey unit replaces the record's unit if the two factors agree, or if the axis in
        // metres is 10 % or more away from 6378137. For example, an axis of 20925646.3 with factor
        // 1.0 is far too long; in a project in feet (0.3048) it is read as about 6378137 m.
        const bool take_survey_unit = record_unit.is_equal(linear, unit_tolerance) ||
                                      std::fabs(d.axis * d.axis_factor - 6378137.0) >= 637813.7000000001;
        const unit_of_measure axis_unit = unit_as(d.axis_factor, linear, take_survey_unit);

        const double axis = d.axis * axis_unit.factor();
        // The finite test also catches NaN, which would otherwise pass into the ellipsoid
        // unnoticed.
        if (!(std::isfinite(axis) && axis > 0.0) || !std::isfinite(d.inverse_flattening)) {
            std::ostringstream text;
            text.precision(17);
            text << "hdb parser - datum record " << d.id << " (" << name << "): semi-major axis " << axis
                 << " and inverse flattening " << d.inverse_flattening << " give no ellipsoid";
            throw geo_error(text.str());
        }
        double inverse_flattening = d.inverse_flattening;
        // Values 10 % or more away from that of GRS 80, below about 268.43 or above about 328.08,
        // are replaced by 0. Clarke 1866 with 294.98 is well inside and keeps its value.
        if (std::fabs(inverse_flattening - 298.257222101) >= 29.825722210100004)
            inverse_flattening = 0.0; // a sphere
        datum_ellipsoid ellipsoid(d.ellipsoid_name, axis, inverse_flattening);
        ellipsoid.set_unit(axis_unit);

        datum_meridian meridian;
        predefined::shift_model_ptr model;
        // The kind affects the datum's name: 3 marks a HARN datum and 8900 a datum on another
        // prime meridian. The suffixes keep such datums apart from those of the same plain name,
        // and add_harn_datums relies on the HARN one.
        const int32_t kind = record_shift_kind(d.shift_kind, d.model_id, model);
        if (kind == 3) {
            if (!name.empty() && !Hvl::contains(name, harn_suffix, true))
                name += harn_suffix;
        } else if (kind == 8900) {
            meridian = datum_meridian::from_epsg_code(d.model_id);
            // A meridian at longitude 0 adds nothing to the name, so datums on Greenwich keep
            // their plain names.
            if (!meridian.name().empty() && meridian.longitude() != 0.0) {
                const std::string suffix = " (" + meridian.name() + ")";
                if (!Hvl::contains(name, suffix, true))
                    name += suffix;
            }
        }
        slots[static_cast<size_t>(d.id - 1)].emplace(name, ellipsoid, meridian);
        // Taken after the suffixes are added, since select_datum below needs the name under which
        // the datum was stored.
        if (d.id == 1)
            current_name = name;
    }

    // A gap in the ids ends the list there.
    for (const std::optional<geodetic_datum>& slot : slots) {
        if (!slot || slot->name().empty())
            break;
        manager->add_datum(*slot);
    }
    manager->select_datum(current_name);
}

// For each record of shift kind 3, adds the datum without the HARN suffix next to the one
// add_datums stored, and joins the two by the NADCON grid. Where the manager has no WGS 84 yet,
// that datum is added too and linked to the plain one.
void add_harn_datums(const record_index& index, coordinate_manager* manager)
{
    if (!manager)
        return;
    for (const header_record& r : records_of(index, record_type::datum_ellipsoid, datum_record_size)) {
        const datum_fields d = read_datum_fields(r);
        if (d.id < 1)
            continue;
        // The description names the NADCON grid whichever way the kind came.
        predefined::shift_model_ptr model;
        if (record_shift_kind(d.shift_kind, d.model_id, model) != 3)
            continue;

        // The suffix rule must match the one in add_datums, or the lookup below would miss the
        // stored datum.
        std::string name = d.name;
        if (!Hvl::contains(name, harn_suffix, true))
            name += harn_suffix;
        const int32_t harn_index = manager->find_datum_index(name);
        const geodetic_datum* harn = manager->datum_at(harn_index);
        // Records that add_datums passed over, such as those behind a gap in the ids, have no
        // datum here and are skipped.
        if (!harn)
            continue;

        // "NAD83 (HARN)" gives "NAD83", the name of the companion and the source side of the grid
        // shift.
        const std::string base_name = detail::without_last(name, harn_suffix);
        add_companion_datum(*manager, base_name, *harn, harn_index);

        if (std::unique_ptr<transformation_grid> nadcon =
                make_nadcon_transformation(model ? model->model_file : std::string())) {
            // An index of -1 means that nothing was added, so there is no entry to give an
            // authority to.
            const int32_t added = manager->add_transformation_between(base_name, name, nadcon.get(), true);
            if (added != -1)
                set_transformation_authority(1, model.get(), manager, added);
        }

        if (!manager->wgs84_datum()) {
            geodetic_datum wgs84("WGS 84", datum_ellipsoid::wgs_84(), datum_meridian());
            wgs84.set_status(status_built_in);
            if (manager->add_datum(wgs84) != -1) {
                null_transformation link(kind::geocentric_metres);
                link.set_status(status_built_in);
                manager->add_transformation_between("WGS 84", base_name, &link, true);
            }
        }
    }
}

// Returns the vertical record of the datum that the height record refers to, or null if there is
// nothing to add or that datum is not in the manager. The pointer is obtained from the manager and
// is not for the caller to free.
vertical_datum* add_chart_datum(const uint8_t* height_record, coordinate_manager* manager)
{
    if (!height_record || !manager)
        return nullptr;
    sHeightModelRecord stored;
    // The bytes are copied out because their address inside the header data need not be aligned
    // for the structure.
    std::memcpy(&stored, height_record, sizeof stored);
    sHeightModelRecord record;
    CopyHeightModelRecord(record, stored, false);
    // Texts end at their field: a name without its NUL is cut there.
    const header_record fields{reinterpret_cast<const uint8_t*>(&record), sizeof record};

    // One of three things is enough to go on: a geoid model, a level model or a fixed offset that
    // is not zero.
    const bool has_geoid = IsGeoidModelId(record.nGeoidId);
    const bool has_level = IsLevelModelId(record.nLevelId);
    if (!has_geoid && !has_level && !(std::fabs(record.dValue) > smallest_value))
        return nullptr;

    const int32_t datum_index = fields.get<int32_t>(0);
    const std::string datum_name = manager->datum_name(datum_index);
    if (!manager->find_datum_by_name(datum_name))
        return nullptr;
    vertical_datum* vertical = manager->add_vertical_record("", datum_name);
    if (!vertical)
        return nullptr;
    const int32_t manager_index = manager->find_datum_index(datum_name);

    struct model_fields {
        bool wanted;
        int32_t code;
        int32_t id;
        std::string file;
        int32_t kind;
    };
    // The two models have the same kind of fields at different offsets, so one loop serves both.
    // The geoid comes first, then the level model as a height correction.
    const model_fields models[] = {
        {has_geoid, fields.get<int32_t>(4), record.nGeoidId, fields.text(12, 260), model_kind::geoid_height},
        {has_level, fields.get<int32_t>(276), record.nLevelId, fields.text(284, 260), model_kind::height_correction},
    };
    for (const model_fields& m : models) {
        if (!m.wanted)
            continue;
        // Code -2 stands for WGS 84 and -3 for GRS 1980. The matching datum is seen to before the
        // model is added; other codes leave the datums and the model's ellipsoid alone.
        if (m.code == -2)
            manager->update_wgs84_index(true);
        else if (m.code == -3)
            manager->ensure_grs80_datum(true);
        const predefined::geoid_model_ptr description = predefined::find_or_make_geoid_model(
            predefined::model_identifier(m.id), m.file, [] { return predefined::shared_epsg_registry(); });
        // A model without a description is left out, but the other model and the fixed offset are
        // still tried.
        if (!description)
            continue;
        const grid_model_parameters parameters = make_grid_model_parameters(*description);
        const std::unique_ptr<geoid> model = create_geoid(parameters);
        vertical_model* added = model ? manager->add_geoid_model(model.get(), manager_index, m.kind) : nullptr;
        // The ellipsoid is set on what the manager returned, not on the local model, which is
        // destroyed at the end of this turn.
        if (added && (m.code == -2 || m.code == -3)) {
            const datum_ellipsoid ellipsoid = m.code == -2 ? datum_ellipsoid::wgs_84() : datum_ellipsoid::grs_1980();
            // The record and the geoid it holds, which is what computes.
            added->set_ellipsoid(ellipsoid, true);
            if (auto* held = dynamic_cast<geoid_model*>(added); held && held->get_geoid())
                held->get_geoid()->set_ellipsoid(ellipsoid, true);
        }
    }
    // The offset is taken in the survey unit, so the manager's linear unit must be set by now.
    if (std::fabs(record.dValue) > smallest_value)
        manager->add_fixed_vertical_offset(record.dValue, manager->linear_unit(), manager_index);

    // Fetched again by datum index, so that the names are completed on the record as it stands
    // after the additions above.
    vertical = manager->find_vertical_record(manager_index);
    if (vertical)
        vertical->complete_names();
    return vertical;
}

// Kind 1001 defines the grid by one point with rotations and scale factors, 1002 by two points
// known in both systems. With another kind or no record the manager stays as it is.
void set_local_grid(const record_index& index, coordinate_manager* manager)
{
    if (!manager)
        return;
    const header_record* r = first_record(index, record_type::local_grid, local_grid_size);
    if (!r)
        return;
    const int32_t definition_kind = r->get<int32_t>(0);
    if (definition_kind != 1001 && definition_kind != 1002)
        return;
    // When the current datum has a vertical record, heights are left to it and the points get z =
    // 0.
    const bool heights = manager->find_vertical_record(manager->find_current_datum_index()) == nullptr;
    // For example, value(1, 3) reads at 80 + 48 + 24 = 152.
    auto value = [r](int block, int n) { return r->get<double>(80 + 48 * static_cast<size_t>(block) + 8 * n); };
    auto z_of = [&](int block) { return heights ? value(block, 2) : 0.0; };

    engineering_grid grid;
    if (definition_kind == 1001) {
        const vertex3 p(value(0, 0), value(0, 1), z_of(0));
        const vertex3 q(value(1, 0), value(1, 1), z_of(1));
        // A zero means that the factor was not given: the first then becomes 1 and the second
        // copies the first. Stored values 0.9996 and 0 give 0.9996 for both axes.
        auto factors = [&](int block) {
            const double a = value(block, 4) == 0.0 ? 1.0 : value(block, 4);
            const double b = value(block, 5) == 0.0 ? a : value(block, 5);
            return vertex3(a, b, 1.0);
        };
        // Field 3 of each block is an angle in degrees, while the grid is given radians.
        grid.define_by_one_point(p, q, factors(0), factors(1), value(0, 3) * radians_per_degree,
                                 value(1, 3) * radians_per_degree);
    } else {
        // Each block holds two points but the code takes one height from it, so both points of a
        // block share the z of field 2.
        grid.define_by_two_points(vertex3(value(0, 0), value(0, 1), z_of(0)),
                                  vertex3(value(0, 3), value(0, 4), z_of(0)),
                                  vertex3(value(1, 0), value(1, 1), z_of(1)),
                                  vertex3(value(1, 3), value(1, 4), z_of(1)));
    }
    grid.method().set_authority(authority("EPSG", grid.method_code()));
    const std::string name = trim(r->text(16, 64));
    manager->set_engineering_datum(engineering_datum(name, &grid));
    manager->set_component_name(selector_engineering_datum, name);
}

} // namespace Hvl::geo2::db
