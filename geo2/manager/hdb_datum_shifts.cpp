// The datum transformations of a coordinate manager from the Datum Shift
// header records and their companions (rotation origin, epoch, rates), and
// the authority a transformation takes from its shift model description.
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/hdb_text.h"

#include "foundation/string_utils.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/operations/geographic_transformation.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/norway_offshore.h"
#include "geo2/operations/polynomial_transformation.h"
#include "geo2/projections/map_projection.h"
#include "geo2/registry/legacy_shift_kind.h"
#include "geo2/registry/predefined_store.h"

#include <optional>

namespace Hvl::geo2::db {

using detail::harn_suffix;
using detail::without_last;

namespace {

// The size is the end of the last field read from such a record: whole numbers up to offset 24,
// then seven doubles from offset 32, so 32 + 7 * 8 = 88. A shorter record is dropped by the
// lookup, which is why the fields are read without a further length check.
constexpr uint32_t shift_record_size = 88;
// The pair at 0 and 4, a flag at 8 and three doubles from 16, the last ending at 40.
constexpr uint32_t origin_record_size = 40;
constexpr uint32_t epoch_record_size = 40;
constexpr uint32_t rates_record_size = 88;

bool has(const std::string& text, const char* part) { return Hvl::contains(text, part, true); }
bool has_both(const std::string& text, const char* a, const char* b) { return has(text, a) && has(text, b); }

// The first companion record of the datum pair.
std::optional<header_record> companion_of(const record_index& index, int32_t type, uint32_t size, int32_t a,
                                          int32_t b)
{
    // The match is on the ordered pair: a companion stored for (2, 1) does not serve a shift from
    // 1 to 2. With duplicates the earliest in the index wins.
    for (const header_record& r : records_of(index, type, size))
        if (r.get<int32_t>(0) == a && r.get<int32_t>(4) == b)
            return r;
    return std::nullopt;
}

// A code of a shift model description counts as given when it is neither
// -1 nor 0 (the description's default).
bool code_set(int32_t code) { return code != -1 && code != 0; }

// The seven parameters of a record: translations, rotations, scale.
struct seven {
    double values[7];
};

// Shift and rates records share this layout, so one reader serves both. The last value is at 32 +
// 8 * 6 = 80 and ends at 88, the minimum size asked of either record.
seven parameters_at(const header_record& r)
{
    seven s{};
    for (int i = 0; i < 7; ++i)
        s.values[i] = r.get<double>(32 + 8 * static_cast<size_t>(i));
    return s;
}

// Codes other than 0 and 1 give a unit of factor 1, which leaves the stored rotations unscaled.
unit_of_measure rotation_unit_of(int32_t code)
{
    switch (code) {
    case 0:
        return unit_of_measure::arcsecond();
    case 1:
        return unit_of_measure::microradian();
    default:
        return unit_of_measure(1.0, 0);
    }
}

// The Helmert-family transformation of the class value.
std::unique_ptr<transformation_matrix> make_helmert(int32_t helmert_class, const seven& p, const double origin[3],
                                                    int32_t epoch_kind, double reference_epoch, double second_epoch,
                                                    const transformation_matrix_epoch::rates& rates,
                                                    const unit_of_measure& linear, const unit_of_measure& angular,
                                                    int32_t convention, int32_t form)
{
    // The scale difference is taken as parts per million for every class; only the linear and
    // angular units come from the caller.
    const unit_of_measure scale = unit_of_measure::part_per_million();
    const double* v = p.values;
    // Class 10 adds a rotation origin, 20 adds epochs and rates, 30 adds both. Any other value,
    // including kinds that stand for grid shifts, gives the plain seven-parameter form, so the
    // result is never null. Where an origin is passed, it goes between the rotations and the scale
    // v[6].
    switch (helmert_class) {
    case 10:
        return std::make_unique<transformation_matrix>(v[0], v[1], v[2], v[3], v[4], v[5], origin[0], origin[1],
                                                       origin[2], v[6], linear, angular, scale, convention, form);
    case 20:
        return std::make_unique<transformation_matrix_epoch>(epoch_kind, reference_epoch, second_epoch, v[0], v[1],
                                                             v[2], v[3], v[4], v[5], v[6], rates, linear, angular,
                                                             scale, convention, form);
    case 30:
        return std::make_unique<transformation_matrix_epoch>(epoch_kind, reference_epoch, second_epoch, v[0], v[1],
                                                             v[2], v[3], v[4], v[5], origin[0], origin[1],
                                                             origin[2], v[6], rates, linear, angular, scale,
                                                             convention, form);
    default:
        return std::make_unique<transformation_matrix>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], linear, angular,
                                                       scale, convention, form);
    }
}

} // namespace

// The model is looked up and handed back even when the record states its own kind, because the
// caller also needs its file name and authority. Only a kind of 0 with a model number is derived
// from the model; if that model is unknown the result is -1. A kind of 0 without a model stays 0.
int32_t record_shift_kind(int32_t kind, int32_t model_id, predefined::shift_model_ptr& model)
{
    model = model_id != 0 ? predefined::find_shift_models_by_id(predefined::model_identifier(model_id)) : nullptr;
    if (kind != 0 || model_id == 0)
        return kind;
    return model ? legacy_shift_kind(model->method_code, model->model_file, true) : -1;
}

// Adds a datum with the ellipsoid and meridian of another one under a new name, unless a datum
// other than the one at the excluded index has that name already. This keeps repeated shift
// records from adding the same companion twice.
void add_companion_datum(coordinate_manager& manager, const std::string& name, const geodetic_datum& like,
                         int32_t excluded)
{
    if (manager.find_other_datum_by_name(name, excluded))
        return;
    geodetic_datum companion(name, like.ellipsoid(), like.meridian());
    companion.set_status(status_built_in);
    manager.add_datum(companion);
}

// Each usable record adds at most one transformation between its two datums, and kind 3 may add
// datums and a link to WGS 84 besides. Records are handled in stored order, and later ones see
// what earlier ones added. The datums must be in the manager before this runs, since the records
// refer to them by position.
void add_datum_shifts(const record_index& index, coordinate_manager* manager)
{
    if (!manager)
        return;
    const unit_of_measure linear = resolve_unit_of_measure(manager->linear_unit(), unit_kind_length);
    // Epochs are considered only if the index holds at least one full epoch record and one full
    // rates record, whichever datum pairs they belong to. Otherwise every shift keeps the class it
    // has without them.
    const bool has_epochs = first_record(index, record_type::datum_epoch, epoch_record_size) &&
                            first_record(index, record_type::datum_epoch_rates, rates_record_size);

    for (const header_record& r : records_of(index, record_type::datum_shift, shift_record_size)) {
        const int32_t a = r.get<int32_t>(0);
        const int32_t b = r.get<int32_t>(4);
        // Datum numbers in the record count from 1: number 1 is the datum at index 0. Zero and
        // negative numbers name no datum.
        if (a <= 0 || b <= 0)
            continue;
        std::string source = manager->datum_name(a - 1);
        std::string target = manager->datum_name(b - 1);
        if ((source.empty() && target.empty()) || Hvl::equals(source, "??", true) || Hvl::equals(target, "??", true))
            continue;

        const int32_t model_id = r.get<int32_t>(16);
        predefined::shift_model_ptr model;
        const int32_t kind = record_shift_kind(r.get<int32_t>(20), model_id, model);
        const std::string model_file = model ? model->model_file : std::string();

        const unit_of_measure angular = rotation_unit_of(r.get<int32_t>(12));
        // Only the lowest bit decides: a field of 3 gives convention 0, a field of 2 gives
        // convention 1.
        const int32_t convention = (r.get<int32_t>(8) & 1) ? 0 : 1;
        int32_t form = r.get<int32_t>(24);
        if (form < 0 || form > 2)
            form = 0;

        // Starts as the record's kind and may be raised by the companions below. The kind itself
        // stays as it was, because the switch further down selects by it.
        int32_t helmert_class = kind;
        double origin[3] = {0.0, 0.0, 0.0};
        if (const auto centre = companion_of(index, record_type::datum_shift_origin, origin_record_size, a, b)) {
            // The centre counts only when its flag is 1. It then sets class 10 whatever the class
            // was, and the epoch step may still raise that to 30.
            if (centre->get<int32_t>(8) == 1) {
                for (int i = 0; i < 3; ++i)
                    origin[i] = centre->get<double>(16 + 8 * static_cast<size_t>(i));
                helmert_class = 10;
            }
        }

        int32_t epoch_kind = 0;
        double reference_epoch = 0.0;
        double second_epoch = 0.0;
        transformation_matrix_epoch::rates rates;
        if (has_epochs) {
            const auto epoch = companion_of(index, record_type::datum_epoch, epoch_record_size, a, b);
            const int32_t stored_kind = epoch ? epoch->get<int32_t>(8) : 0;
            // Example: a record of kind 4 with a rotation origin has class 10 here and becomes 30;
            // without an origin it becomes 20. The class changes even if the reference epoch below
            // turns out unusable.
            if (stored_kind >= 1 && stored_kind <= 3) {
                // A rotation origin stays with a time-dependent shift:
                // class 30 carries both.
                if (helmert_class == 10)
                    helmert_class = 30;
                else if (helmert_class != 20 && helmert_class != 30)
                    helmert_class = 20;
                const double reference = epoch->get<double>(16);
                // A reference of 1900 or less counts as not given: the epoch kind and both epochs
                // stay 0 and the rates record is not read.
                if (reference > 1900.0) {
                    epoch_kind = stored_kind;
                    reference_epoch = reference;
                    if (stored_kind == 3) {
                        second_epoch = reference;
                    } else {
                        // The second epoch lies at 24 for stored kind 1 and at 32 for kind 2,
                        // while kind 3 repeats the reference. With kind 1, a reference of 2000 and
                        // a value of 0 at offset 24, the second epoch is 0.
                        const double second = epoch->get<double>(stored_kind == 1 ? 24 : 32);
                        second_epoch = second > 1900.0 ? second : 0.0;
                    }
                    if (const auto rate = companion_of(index, record_type::datum_epoch_rates, rates_record_size, a, b)) {
                        // The seven values are the yearly counterparts in the order of the shift
                        // itself: 0 to 2 translations, 3 to 5 rotations, 6 scale.
                        const seven q = parameters_at(*rate);
                        for (int i = 0; i < 3; ++i) {
                            rates.translations[i] = q.values[i];
                            rates.rotations[i] = q.values[3 + i];
                        }
                        rates.scale_difference = q.values[6];
                    }
                }
            }
        }

        // Built for every record, though only some kinds use it: 7, 9 and 19 read it and the
        // default case gives it away. What is not given away is freed at the end of the iteration.
        std::unique_ptr<transformation_matrix> helmert =
            make_helmert(helmert_class, parameters_at(r), origin, epoch_kind, reference_epoch, second_epoch, rates,
                         linear, angular, convention, form);

        // Stays -1 until a transformation is added; the authority step after the switch relies on
        // that to pass over records that added nothing.
        int32_t added = -1;
        bool authority_wanted = true;
        // For transformations the manager must copy: callers pass stack objects and temporaries
        // that end with the statement or case. A null pointer adds nothing. The names are captured
        // by reference, so a swap or rename made before the call takes effect.
        auto add_copy = [&](const transformation* t) {
            if (t)
                added = manager->add_transformation_between(source, target, const_cast<transformation*>(t), true);
        };
        switch (kind) {
        case 1: {
            const int32_t variant = model_id == 101 ? 1 : model_id == 201 ? 2 : 0;
            const norway_offshore_transformation norway(variant);
            add_copy(&norway);
            break;
        }
        case 2: {
            // The grid shift is stored with the NAD 27 datum as its source, so a record written
            // the other way round has its names exchanged.
            if (has_both(target, "NAD", "27"))
                std::swap(source, target);
            // A target with the HARN suffix loses it, and one with NAD or 27 in its name gets "
            // (1986)", as in "NAD83" to "NAD83 (1986)". The new name is used only if the manager
            // already has such a datum; unlike kind 3, nothing is created here.
            std::string candidate;
            if (has(target, harn_suffix.c_str()))
                candidate = without_last(target, harn_suffix);
            else if (has(target, "NAD") || has(target, "27"))
                candidate = target + " (1986)";
            if (!candidate.empty() && manager->find_datum_by_name(candidate))
                target = candidate;
            add_copy(make_nadcon_transformation(model_file).get());
            break;
        }
        case 3: {
            // The target is tried first, then the source. If neither name holds both NAD and 83,
            // or no such datum is found, the case ends with nothing added.
            std::string base;
            if (has_both(target, "NAD", "83"))
                base = target;
            else if (has_both(source, "NAD", "83"))
                base = source;
            const int32_t base_index = base.empty() ? -1 : manager->find_datum_index(base);
            const geodetic_datum* base_datum = manager->datum_at(base_index);
            if (!base_datum)
                break;
            std::string companion;
            if (has(base, harn_suffix.c_str()))
                companion = without_last(base, harn_suffix);
            else if (has(base, "NAD") || has(base, "83"))
                companion = base + " (1986)";
            // A copy by value, so that the pointer into the manager is no longer needed once
            // datums are added to it.
            const geodetic_datum like = *base_datum;
            add_companion_datum(*manager, companion, like, base_index);
            add_copy(make_nadcon_transformation(model_file).get());
            if (added != -1)
                set_transformation_authority(1, model.get(), manager, added);
            // The authority was set just above, while the index was at hand, so the shared step
            // after the switch must not run again.
            authority_wanted = false;

            if (!manager->wgs84_datum()) {
                geodetic_datum wgs84("WGS 84", datum_ellipsoid::wgs_84(), datum_meridian());
                wgs84.set_status(status_built_in);
                manager->add_datum(wgs84);
            }
            // Asked for again because the datum may only just have been added. The link's own
            // index is not kept: the variable still means the grid shift.
            if (const geodetic_datum* wgs84 = manager->wgs84_datum()) {
                null_transformation link(kind::geocentric_metres);
                link.set_status(status_built_in);
                manager->add_transformation_between(wgs84->name(), companion, &link, true);
            }
            break;
        }
        case 6:
            // Kinds 6 and 16 are built on the projection the manager holds at this moment, so the
            // projection has to be set before the shifts are read.
            add_copy(make_ostn02_transformation(manager->map_projection()).get());
            break;
        case 16:
            add_copy(make_ostn15_transformation(manager->map_projection()).get());
            break;
        case 7: {
            // The polynomial is stored with the TM 75 or TM 65 datum as its source. Names and
            // parameters must turn together: exchanging only the names would apply the Helmert
            // shift in the wrong direction.
            if (has_both(target, "TM", "75") || has_both(target, "TM", "65")) {
                std::swap(source, target);
                helmert->reverse();
            }
            add_copy(make_irish_polynomial_transformation(helmert.get()).get());
            break;
        }
        case 9:
            add_copy(make_rdnaptrans_transformation(model_file, helmert.get(), manager->find_datum_by_name(source),
                                                    manager->find_datum_by_name(target))
                         .get());
            break;
        case 11: {
            const geodetic_datum* from = manager->find_datum_by_name(source);
            const geodetic_datum* to = manager->find_datum_by_name(target);
            // The shift needs the ellipsoids of both datums, so a missing one means no
            // transformation. Only the three translations of the record are used here.
            if (from && to) {
                const seven p = parameters_at(r);
                const transformation_geographic molodensky(from->ellipsoid(), to->ellipsoid(), p.values[0],
                                                           p.values[1], p.values[2], true, true);
                add_copy(&molodensky);
            }
            authority_wanted = false;
            break;
        }
        case 12:
            add_copy(make_ntv2_transformation(model_file).get());
            break;
        case 19:
            if (std::unique_ptr<transformation_matrix> with_heights = transformation_matrix::make_with_ellipsoid_heights(
                    helmert.get(), manager->find_datum_by_name(source), manager->find_datum_by_name(target))) {
                // Ownership passes to the manager, hence the release and the false flag; the
                // copying calls pass true instead.
                added = manager->add_transformation_between(source, target, with_heights.release(), false);
            }
            break;
        default: {
            // Reached by plain Helmert kinds and by unknown ones such as -1. Only 4, 5 and 8 go on
            // to take an authority from their model.
            authority_wanted = kind == 4 || kind == 5 || kind == 8;
            const std::string plain_source = has(source, harn_suffix.c_str()) ? without_last(source, harn_suffix) : source;
            const std::string plain_target = has(target, harn_suffix.c_str()) ? without_last(target, harn_suffix) : target;
            // With the HARN suffix removed, a datum and its HARN variant are the same, and a shift
            // between the two is left out.
            if (plain_source == plain_target)
                break;
            // An identity does not join a transformation the pair already has, but it is added
            // when the pair has none, so that the two datums are still connected.
            if (helmert->is_identity() && manager->find_transformation(source, target))
                break;
            added = manager->add_transformation_between(source, target, helmert.release(), false);
            break;
        }
        }
        if (authority_wanted && added != -1)
            set_transformation_authority(1, model.get(), manager, added);
    }
}

// Chooses between an EPSG code stated by the model and the model's own number under "HVL". An
// empty name with code -1 means no authority, which set_transformation_authority tests for.
authority transformation_authority(int mode, const wkt::shift_model_info* model)
{
    const authority none("", -1);
    if (!model || (model->id.low == ~uint64_t(0) && model->id.high == 0))
        return none;
    // Only the low 32 bits are kept and read as signed, so a low part of 0xFFFFFFFF becomes -1.
    const auto id = static_cast<int32_t>(static_cast<uint32_t>(model->id.low));
    switch (mode) {
    case 0:
    case 1:
        if (mode == 0 && code_set(model->method_code))
            return authority("EPSG", model->method_code);
        // In mode 1 a transformation code counts only for a model without a file. A model with a
        // file gets its own number instead, even when that number is below 1.
        if (mode == 1 && model->model_file.empty() && code_set(model->transform_code))
            return authority("EPSG", model->transform_code);
        if ((mode == 1 && !model->model_file.empty()) || id >= 1)
            return authority("HVL", id);
        return none;
    case 2:
        return id >= 1 ? authority("EPSG", id) : none;
    default:
        return none;
    }
}

// Mode 1 marks the manager's definition, other modes the transformation inside it. The definition
// must hold a transformation in either case. False means nothing was changed.
bool set_transformation_authority(int mode, const wkt::shift_model_info* model, coordinate_manager* manager,
                                  int32_t index)
{
    if (!model || !manager)
        return false;
    transformation_definition* definition = manager->transformation_at(index);
    if (!definition || !definition->get_transformation())
        return false;
    const authority given = transformation_authority(mode, model);
    if (given.code() < 0 || given.name().empty())
        return false;
    if (mode == 1)
        definition->set_authority(given);
    else
        definition->get_transformation()->set_authority(given);
    return true;
}

} // namespace Hvl::geo2::db
