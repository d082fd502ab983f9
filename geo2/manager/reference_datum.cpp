// The record that stands for WGS 84, the reference datum of the GRS 80
// family, and the transformation from the current datum to WGS 84.
#include "geo2/manager/coordinate_manager.h"

#include "foundation/HVLTime.h"
#include "foundation/string_format.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/transverse_mercator.h"

#include <cmath>
#include <limits>

namespace Hvl {
// The year pick reads the number of a datum name; the landed helper takes
// the last run of digits, which is what the pick wants.
inline int extract_first_integer(const std::string& text, int fallback)
{
    return extract_last_integer(text, fallback);
}
} // namespace Hvl

namespace Hvl::geo2 {

namespace {

// Kinds of reference kept in reference_code_, where -1 means that none is chosen yet: a record
// added by ensure_wgs84_datum, a datum found as WGS 84, one found as ITRF, and one of the GRS 80
// shape.
constexpr int32_t reference_derived = 11;
constexpr int32_t reference_named = 12;
constexpr int32_t reference_itrf = 22;
constexpr int32_t reference_grs80 = 33;
constexpr uint16_t geocentric_metres = 4113;
// Wide enough to treat WGS 84 and GRS 1980 as one shape: in metres their semi-major axes are equal
// and their semi-minor axes differ by about 0.0001.
constexpr double axes_tolerance = 0.001;

bool axes_within(const ellipsoid& a, const ellipsoid& b, double tolerance)
{
    return std::fabs(a.semi_major_axis() - b.semi_major_axis()) <= tolerance &&
           std::fabs(a.semi_minor_axis() - b.semi_minor_axis()) <= tolerance;
}

} // namespace

const geodetic_datum* coordinate_manager::wgs84_datum() const
{
    return datum_at(find_wgs84_datum_index(true));
}

// The look-up for const callers: it neither stores the index nor touches the reference. An index
// already stored is returned whatever allow_itrf says, so it can belong to an ITRF datum.
int32_t coordinate_manager::find_wgs84_datum_index(bool allow_itrf) const
{
    if (wgs84_index_ != -1)
        return wgs84_index_;
    int32_t index = find_greenwich_datum_index_containing({"WGS", "84"});
    if (index < 0 && allow_itrf)
        index = find_greenwich_datum_index_containing({"ITRF"});
    return index;
}

// The first kind that comes with a usable index is kept; later calls can only fill in a missing
// index. With kind 12 and index 3 in place, a call with 22 and 5 changes nothing.
void coordinate_manager::apply_reference_rule(int32_t kind, int32_t index)
{
    if (reference_code_ == -1) {
        if (index >= 0) {
            reference_code_ = kind;
            reference_index_ = index;
        }
    } else if (reference_code_ == kind && reference_index_ < 0) {
        reference_index_ = index;
    } else if (reference_code_ == reference_grs80 && reference_index_ < 0) {
        reference_index_ = find_grs80_datum(true);
    }
}

// The index argument counts for the GRS 80 kind only; the other kinds take wgs84_index_ as it
// stands at the call, and -1 clears both fields.
void coordinate_manager::set_reference_unconditionally(int32_t kind, int32_t index)
{
    reference_code_ = kind;
    reference_index_ = kind == -1 ? -1 : kind == reference_grs80 ? index : wgs84_index_;
}

// Looks for a WGS 84 name first and for ITRF only when that fails and is allowed, and stores what
// it finds, so that later calls skip the search. Each search result also goes through
// apply_reference_rule under its own kind.
int32_t coordinate_manager::find_wgs84_datum(bool allow_itrf)
{
    if (wgs84_index_ == -1) {
        wgs84_index_ = find_greenwich_datum_index_containing({"WGS", "84"});
        apply_reference_rule(reference_named, wgs84_index_);
        if (wgs84_index_ == -1 && allow_itrf) {
            wgs84_index_ = find_greenwich_datum_index_containing({"ITRF"});
            apply_reference_rule(reference_itrf, wgs84_index_);
        }
    }
    return wgs84_index_;
}

int32_t coordinate_manager::find_grs80_datum(bool allow_itrf) const
{
    const int32_t index = find_greenwich_datum_index_containing({"GRS", "80"});
    return index < 0 && allow_itrf ? find_greenwich_datum_index_containing({"ITRF"}) : index;
}

bool coordinate_manager::update_wgs84_index(bool allow_itrf)
{
    find_wgs84_datum(allow_itrf);
    if (wgs84_index_ == -1) {
        // ensure_wgs84_datum may set the derived kind while wgs84_index_ is still -1, which leaves
        // reference_index_ at -1 too; the rule applied next fills it in. If the GRS 80 kind was
        // chosen instead, the rule changes nothing.
        wgs84_index_ = ensure_wgs84_datum();
        apply_reference_rule(reference_derived, wgs84_index_);
    }
    if (reference_index_ == -1) {
        const int32_t g = find_grs80_datum(allow_itrf);
        if (reference_code_ == reference_grs80)
            reference_index_ = g;
        else if (reference_code_ == -1 && g >= 0)
            set_reference_unconditionally(reference_grs80, g);
    }
    link_wgs84_by_ellipsoid();
    return wgs84_index_ >= 0;
}

// A datum displaces the best only when both axes are strictly nearer, and equals are collected
// beside it. Axis differences of (5, 5), (3, 6) and (2, 2) leave only the third; a fourth of (2,
// 2) makes two candidates and the result -1, with the list left for the caller to choose from.
int32_t coordinate_manager::nearest_ellipsoid_datums(const ellipsoid& shape, std::vector<int32_t>& candidates,
                                                     int32_t excluded) const
{
    candidates.clear();
    double best_a = std::numeric_limits<double>::max();
    double best_b = best_a;
    constexpr double equal_within = 2.220446049250313e-16;
    for (size_t i = 0; i < datums_.size(); ++i) {
        if (static_cast<int32_t>(i) == excluded)
            continue;
        const ellipsoid& e = datums_[i].ellipsoid();
        const double da = std::fabs(e.semi_major_axis() - shape.semi_major_axis());
        const double db = std::fabs(e.semi_minor_axis() - shape.semi_minor_axis());
        if (da < best_a && db < best_b) {
            candidates.assign(1, static_cast<int32_t>(i));
            best_a = da;
            best_b = db;
        } else if (std::fabs(da - best_a) <= equal_within && std::fabs(db - best_b) <= equal_within) {
            candidates.push_back(static_cast<int32_t>(i));
        }
    }
    return candidates.size() == 1 ? candidates.front() : -1;
}

// Chooses the candidate whose name carries the number nearest to the year, reading numbers below
// 20 as 20xx and those from 20 to 99 as 19xx. For 2024, names ending in 27 and 83 become 1927 and
// 1983, at distances 97 and 41, so the second is taken. A final tie, or one name without a number,
// gives -1.
int32_t coordinate_manager::pick_by_year(const std::vector<int32_t>& candidates, int year) const
{
    if (candidates.size() <= 1)
        return candidates.empty() ? -1 : candidates.front();
    int32_t best = -1;
    int best_distance = std::numeric_limits<int>::max();
    bool tie = false;
    for (int32_t c : candidates) {
        int number = Hvl::extract_first_integer(datum_name(c), -1);
        if (number < 0)
            return -1;
        if (number < 20)
            number += 2000;
        else if (number < 100)
            number += 1900;
        const int distance = std::abs(number - year);
        if (distance < best_distance) {
            best = c;
            best_distance = distance;
            tie = false;
        } else if (distance == best_distance) {
            tie = true;
        }
    }
    return tie ? -1 : best;
}

// The datum at index itself wins when it is among several candidates. Otherwise the shortest chain
// to it decides, the earlier candidate wins among equals, and those without a chain drop out; -1
// when none has one.
int32_t coordinate_manager::pick_by_chain_length(const std::vector<int32_t>& candidates, int32_t index)
{
    if (candidates.size() <= 1)
        return candidates.empty() ? -1 : candidates.front();
    for (int32_t c : candidates)
        if (c == index)
            return c;
    int32_t best = -1;
    int best_length = std::numeric_limits<int>::max();
    for (int32_t c : candidates)
        if (const datum_transformation* chain = datum_transformations_.find(c, index))
            if (chain->size() < best_length) {
                best = c;
                best_length = chain->size();
            }
    return best;
}

// Adds a built-in datum and ties it to the existing datum nearest in shape. Equal shapes are
// settled by year, then by chain length to the current datum; if that fails too, nothing is added
// and -1 comes back. nearest is valid whenever the result is not -1, and linked is true only when
// a new link was made here.
int32_t coordinate_manager::add_nearest_linked_datum(const geodetic_datum& built_in, int32_t& nearest,
                                                     bool& linked)
{
    std::vector<int32_t> candidates;
    linked = false;
    // Must run before add_datum, or the new record would be found as its own nearest.
    int32_t c = nearest_ellipsoid_datums(built_in.ellipsoid(), candidates, -1);
    if (c == -1)
        c = pick_by_year(candidates, CHVLTime::CurrentYear());
    if (c == -1)
        c = pick_by_chain_length(candidates, current_index_);
    nearest = c;
    if (c == -1)
        return -1;
    const int32_t n = add_datum(built_in);
    if (n == -1)
        return -1;
    const std::string added_name = datums_[static_cast<size_t>(n)].name();
    const std::string target_name = datums_[static_cast<size_t>(c)].name();
    if (!find_transformation(added_name, target_name)) {
        null_transformation link(geocentric_metres);
        link.set_status(status_built_in);
        add_transformation_between(added_name, target_name, &link, true);
        datums_[static_cast<size_t>(n)].set_status(status_built_in);
        linked = true;
    }
    return n;
}

int32_t coordinate_manager::ensure_wgs84_datum()
{
    int32_t c = -1;
    bool linked = false;
    const int32_t n = add_nearest_linked_datum(geodetic_datum::wgs_84(), c, linked);
    // With no clear nearest datum the current one stands in, so the index returned need not be
    // that of a WGS 84 record.
    if (n == -1)
        return current_index_;
    if (linked)
        set_reference_unconditionally(reference_derived, -1);
    // Comes after the derived kind and replaces it: a neighbour with the same axes becomes the
    // reference itself. c is valid here because n would be -1 otherwise.
    if (axes_within(datums_[static_cast<size_t>(c)].ellipsoid(), datums_[static_cast<size_t>(n)].ellipsoid(),
                    axes_tolerance))
        set_reference_unconditionally(reference_grs80, c);
    return n;
}

int32_t coordinate_manager::ensure_grs80_record()
{
    const datum_ellipsoid grs80 = datum_ellipsoid::grs_1980();
    int32_t c = -1;
    bool linked = false;
    const int32_t n = add_nearest_linked_datum(geodetic_datum(grs80.name(), grs80, datum_meridian::greenwich()), c,
                                               linked);
    return n == -1 ? current_index_ : n;
}

bool coordinate_manager::ensure_grs80_datum(bool allow_itrf)
{
    return find_grs80_datum(allow_itrf) >= 0 || ensure_grs80_record() >= 0;
}

// The look-up result replaces the stored index even when it is negative. An existing reference
// keeps its kind and only has a missing index filled in; in the GRS 80 case that reference index
// is returned, not wgs84_index_.
int32_t coordinate_manager::set_wgs84_datum_name(const std::string& name)
{
    wgs84_index_ = datum_index(name);
    if (reference_code_ == -1 && wgs84_index_ >= 0) {
        reference_code_ = reference_named;
        reference_index_ = wgs84_index_;
    } else if (reference_code_ == reference_named && reference_index_ < 0) {
        reference_index_ = wgs84_index_;
    } else if (reference_code_ == reference_grs80 && reference_index_ < 0) {
        reference_index_ = find_grs80_datum(true);
        return reference_index_;
    }
    return wgs84_index_;
}

int32_t coordinate_manager::update_epochs(double epoch)
{
    int32_t count = 0;
    for (auto& definition : transformations_) {
        auto* t = dynamic_cast<transformation_matrix_epoch*>(definition->get_transformation());
        if (!t || t->epoch_mode() == 0 || t->reference_epoch() == 0.0)
            continue;
        // Mode 3 moves the reference epoch along with the other two. In the other modes the
        // argument decides: 2015.5 gives mode 1 with both epochs at 2015.5, and 0 gives mode 2
        // with the current decimal year as epoch of use.
        if (t->epoch_mode() == 3) {
            t->set_reference_epoch(epoch);
            t->set_epoch(epoch);
            t->set_epoch_of_use(epoch);
        } else if (epoch != 0.0) {
            t->set_epoch_mode(1);
            t->set_epoch(epoch);
            t->set_epoch_of_use(epoch);
        } else {
            t->set_epoch_mode(2);
            t->set_epoch(0.0);
            t->set_epoch_of_use(CHVLTime::CurrentDecimalYear());
        }
        t->update_derived();
        ++count;
    }
    return count;
}

void coordinate_manager::link_wgs84_by_ellipsoid()
{
    const int32_t w = find_greenwich_datum_index_containing({"WGS", "84"});
    if (w < 0 || find_transformation_index_containing({"WGS", "84"}) >= 0 || datums_.size() <= 2)
        return;
    wgs84_index_ = w;
    std::vector<int32_t> candidates;
    // w itself is excluded, as its distance of 0 would win. Several equally near datums give -1
    // and no link; year and chain length are not consulted here.
    const int32_t c = nearest_ellipsoid_datums(datums_[static_cast<size_t>(w)].ellipsoid(), candidates, w);
    if (c < 0 || find_transformation(datums_[static_cast<size_t>(w)].name(), datums_[static_cast<size_t>(c)].name()))
        return;
    null_transformation link(geocentric_metres);
    link.set_status(status_built_in);
    add_transformation_between(datums_[static_cast<size_t>(w)].name(), datums_[static_cast<size_t>(c)].name(), &link,
                               true);
}

int32_t coordinate_manager::reference_kind()
{
    // Asking can therefore add a datum and a link, so this is no plain getter.
    if (wgs84_index_ < 0)
        update_wgs84_index(true);
    return reference_code_;
}

std::unique_ptr<transformation> coordinate_manager::transformation_to_wgs84() const
{
    // The chains are prepared state: asking a manager that is only
    // initialised prepares it, as a writer of its TOWGS84 needs.
    auto& self = const_cast<coordinate_manager&>(*this);
    self.prepare_if_needed();
    const geodetic_datum* current = current_datum();
    const geodetic_datum* wgs84 = wgs84_datum();
    if (!current || !wgs84)
        return nullptr;
    // The same record needs no shift and gives an identity matrix; nullptr is kept for the cases
    // where no single transformation can be given.
    if (current == wgs84)
        return std::make_unique<transformation_matrix>();
    datum_transformation* chain = self.datum_transformations_.find(find_current_datum_index(), datum_index(wgs84->name()));
    if (!chain)
        return nullptr;
    std::vector<std::string> names;
    // Each datum step gives a name, matrix and null steps are passed over, and a step of another
    // type ends the attempt.
    for (operation* op : chain->operations()) {
        if (op->type() == operation_type::geodetic_datum)
            names.push_back(op->source_end().name());
        else if (op->type() != operation_type::transformation_matrix && op->type() != operation_type::null)
            return nullptr;
    }
    const transformation* taken = nullptr;
    bool reversed = false;
    int count = 0;
    // Each pair of neighbouring names is looked up in chain order first, then the other way round,
    // which is remembered for the inversion. Names A, B, C give the pairs A-B and B-C; a lone name
    // gives no pair and so ends as the identity.
    for (size_t i = 1; i < names.size(); ++i) {
        const transformation_definition* d = find_transformation(names[i - 1], names[i]);
        bool back = false;
        if (!d) {
            d = find_transformation(names[i], names[i - 1]);
            back = d != nullptr;
        }
        const transformation* t = d ? d->get_transformation() : nullptr;
        if (!t || t->family() != transformation_family::helmert || t->is_identity())
            continue;
        taken = t;
        reversed = back;
        ++count;
    }
    if (count == 0)
        return std::make_unique<transformation_matrix>();
    if (count > 1)
        return nullptr;
    // A copy, because the inversion must not reach the stored definition and the caller owns the
    // result.
    std::unique_ptr<transformation> copy = taken->clone();
    if (reversed)
        if (auto* matrix = dynamic_cast<transformation_matrix*>(copy.get()))
            matrix->invert_parameters();
    return copy;
}

// A zone outside 1 to 60 has no grid system to name: the codes 16000 +
// zone and 16100 + zone would then name other conversions.
const geo2::map_projection* coordinate_manager::set_utm_zone(int zone, bool north)
{
    // A refused zone leaves the present projection in place and returns it.
    if (!ensure_current_datum() || zone < 1 || zone > 60)
        return projection_.map_projection();
    const geodetic_datum* current = current_datum();
    if (!current)
        return projection_.map_projection();
    clear_projection();
    // The central meridian goes from degrees to radians: zone 32 has 9 degrees, which gives about
    // 0.15708.
    auto tm = std::make_unique<transverse_mercator>(
        current->ellipsoid(),
        plane_pair{utm_zone_central_meridian(zone) / 57.29577951308232,
                   transverse_mercator::utm_parameter_default(pp_latitude_of_origin, north)},
        plane_pair{transverse_mercator::utm_parameter_default(pp_false_easting, north),
                   transverse_mercator::utm_parameter_default(pp_false_northing, north)},
        transverse_mercator::utm_parameter_default(pp_scale_factor, north));
    tm->set_linear_unit(unit_of_measure::meter());
    tm->set_angular_unit(unit_of_measure::degree());
    tm->set_scale_unit(unit_of_measure::part_per_million());
    tm->set_name("UTM zone " + std::to_string(zone) + (north ? "N" : "S"));
    // Zone 32 north becomes 16032 and zone 32 south 16132.
    tm->authorized_item::set_authority(geo2::authority("EPSG", (north ? 16000 : 16100) + zone));
    projection_.set_map_projection(tm.release(), false);
    return projection_.map_projection();
}

} // namespace Hvl::geo2
