// The prepared side of the coordinate manager: binding the definitions'
// operations, the chains between datums and moving positions.
#include "geo2/manager/coordinate_manager.h"

#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/objects/unit_base.h"
#include "geo2/operations/datum_operations.h"
#include "geo2/operations/helmert_operation.h"
#include "geo2/operations/transform.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/projections/sphere.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>

#include <cmath>
#include <limits>

namespace Hvl::geo2 {

namespace {

using unit::traits::degrees_per_radian;
// In hex this is 0x0112: bit 0x0100 for angles already in radians, 0x0010 as effective_kind sets
// it when 0x20 is absent, and the low bits for the form. position_to compares against the whole
// number, so a kind with one more bit set does not count as equal.
constexpr uint16_t geographic_radians_kind = 274;

// Chooses the list that the find functions search. These types go to the transformation
// operations, type 1 to the datum operations, and whatever is left to operations_.
bool is_transformation_type(int32_t type)
{
    return type == 0 || type == 4 || type == 5 || type == 6 || type == 7 || type == 14;
}

// Asks the operations in list order and stops at the first that gives a result. Null entries have
// to be passed over, because prepare_operations keeps a null slot for a transformation that has no
// operation.
template <typename F>
operation* first_in(const std::vector<operation*>& list, F&& answer)
{
    for (operation* op : list)
        if (op)
            if (operation* found = answer(op))
                return found;
    return nullptr;
}

// A step that shifts nothing between ellipsoids that agree: one ellipsoid
// (axes within 0.1 mm), or GRS 1980 and WGS 84, whose minor axes differ by
// 0.105 mm; both on one prime meridian.
bool shifts_nothing(const operation* op)
{
    // Both directions must be identities, since one operation serves the chains that run either
    // way between its two datums. A matrix with fixed heights is ruled out even when it is an
    // identity.
    const auto* matrix = dynamic_cast<const transformation_matrix_operation*>(op);
    return dynamic_cast<const null_transformation_operation*>(op) ||
           (matrix && !matrix->fixed_heights() &&
            dynamic_cast<const identity*>(matrix->forward_transform()) &&
            dynamic_cast<const identity*>(matrix->inverse_transform()));
}

bool keeps_geographic(const operation* op, const geodetic_datum& from, const geodetic_datum& to)
{
    if (!shifts_nothing(op) || !(from.meridian() == to.meridian()))
        return false;
    const datum_ellipsoid& a = from.ellipsoid();
    const datum_ellipsoid& b = to.ellipsoid();
    // An undefined ellipsoid gives no basis for saying that two datums agree, so the step counts
    // as a real one.
    if (a.is_undefined() || b.is_undefined())
        return false;
    static const datum_ellipsoid grs80 = datum_ellipsoid::grs_1980();
    static const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    return a == b || (a == grs80 && b == wgs84) || (a == wgs84 && b == grs80);
}

// A chain (datum, then transformation and datum per step) each of whose
// steps keeps_geographic: a geographic position keeps its value, as the
// reference implementations apply ETRS89 to WGS 84 (1) and its like (no
// operation), instead of changing ellipsoid through geocentric
// coordinates, which moves it by up to 0.1 mm.
bool keeps_geographic(const datum_transformation& chain, const std::vector<geodetic_datum>& datums)
{
    // A chain alternates datum and transformation, so a usable one has an odd size of at least 3.
    // Size 1 is the start datum alone, which build_datum_transformations stores when no path leads
    // to the target.
    const int n = chain.size();
    if (n < 3 || n % 2 == 0)
        return false;
    // Even positions hold datum operations, whose code is the datum's index as set by
    // bind_operation. A missing operation or a code outside the list yields null, which makes the
    // whole chain fail the test.
    const auto datum = [&](int i) -> const geodetic_datum* {
        const operation* op = chain.at(i);
        const int32_t code = op ? op->code() : -1;
        return code >= 0 && static_cast<size_t>(code) < datums.size() ? &datums[static_cast<size_t>(code)]
                                                                      : nullptr;
    };
    // Walks the odd positions, where the transformations sit. A chain of five entries is tested at
    // k = 1 (datums 0 and 2) and at k = 3 (datums 2 and 4), and one failing step decides against
    // the chain.
    for (int k = 1; k + 1 < n; k += 2) {
        const geodetic_datum* from = datum(k - 1);
        const geodetic_datum* to = datum(k + 1);
        if (!from || !to || !keeps_geographic(chain.at(k), *from, *to))
            return false;
    }
    return true;
}

} // namespace

// Owner interface

operation* coordinate_manager::find_operation(int32_t type, uint16_t kind, int32_t code)
{
    // Each operation decides for itself whether it matches. The type only selects the list, so a
    // type added to a list must also be routed here and in find_operation_by_code.
    auto ask = [&](operation* op) { return op->find_by_type_and_end(type, kind, code); };
    if (is_transformation_type(type))
        return first_in(transformation_operations_, ask);
    if (type == 1)
        return first_in(datum_operations_, ask);
    return operations_.find_by_type_and_end(type, kind, code);
}

operation* coordinate_manager::find_operation(int32_t type, uint16_t kind, const std::string& name)
{
    // An unknown name ends here with null, so no negative code is passed on to the operations.
    const int32_t code = find_datum_index(name);
    return code < 0 ? nullptr : find_operation(type, kind, code);
}

operation* coordinate_manager::find_operation_by_end(uint16_t kind, int32_t code)
{
    // With no type to select a list, the order decides which match wins: datum operations first,
    // then transformations, then the conversions in operations_.
    auto ask = [&](operation* op) { return op->find_by_end(kind, code); };
    if (operation* op = first_in(datum_operations_, ask))
        return op;
    if (operation* op = first_in(transformation_operations_, ask))
        return op;
    return operations_.find_by_end(kind, code);
}

operation* coordinate_manager::find_operation_by_end(uint16_t kind, const std::string& name)
{
    const int32_t code = find_datum_index(name);
    return code < 0 ? nullptr : find_operation_by_end(kind, code);
}

operation* coordinate_manager::find_operation_by_code(int32_t type, int32_t code)
{
    // Uses the same choice of list by type as find_operation, but matches on the operation's own
    // code instead of on one of its ends. height_offset relies on it to find the vertical
    // operation of a datum.
    auto ask = [&](operation* op) { return op->find_by_type_and_code(type, code); };
    if (is_transformation_type(type))
        return first_in(transformation_operations_, ask);
    if (type == 1)
        return first_in(datum_operations_, ask);
    return operations_.find_by_type_and_code(type, code);
}

operation* coordinate_manager::find_operation_by_code(int32_t type, const std::string& name)
{
    const int32_t code = find_datum_index(name);
    return code < 0 ? nullptr : find_operation_by_code(type, code);
}

void coordinate_manager::position_to(position_item& position, int32_t code, uint16_t kind)
{
    // A negative code leaves the position untouched and raises no error, so a caller that needs to
    // know must look at the position's code and kind.
    if (code < 0)
        return;
    // The conversion changes the position in place. This copy lets an exception carry the value
    // the caller started from, not a half-converted one.
    const vertex3 from = position.value();
    auto convert = [&] {
        // First leg, within the source datum. If the datum has to change, the position goes to
        // geographic radians, the form in which the shortcut below can recognise it; otherwise it
        // goes straight to the wanted kind.
        if (datum_conversion* own = operations_.find(position.code()))
            own->convert_to(position, position.code() != code ? geographic_radians_kind : kind);
        // Ends here when the datum is already right and either the low four bits match the wanted
        // kind or the low two bits are both zero. One more conversion within the datum then
        // settles the remaining bits, and no chain is looked up.
        if (position.code() == code &&
            ((position.kind() & 15) == (kind & 15) || (position.kind() & 3) == 0)) {
            if (datum_conversion* own = operations_.find(code))
                own->convert_to(position, kind);
            return;
        }
        // Second leg, between datums. With no chain found the position keeps its datum, and the
        // last leg still runs on it.
        if (datum_transformation* chain = datum_transformations_.find(position.code(), code)) {
            // The shortcut only relabels the datum and leaves the three numbers as they are. That
            // holds only if the chain really ends at the wanted datum, the position is in
            // geographic radians, and the result is not geocentric, since geocentric output needs
            // the ellipsoid computation anyway.
            if (zero_shifts_keep_geographic_ && chain->to_datum() == code &&
                position.kind() == geographic_radians_kind && !(kind & kind::geocentric) &&
                keeps_geographic(*chain, datums_))
                position.set_code(code);
            else
                chain->apply(position, code, kind);
        }
        // Last leg, within the target datum: from the form the chain or the shortcut left to the
        // kind asked for.
        if (datum_conversion* target = operations_.find(code))
            target->convert_to(position, kind);
    };
    try {
        convert();
    } catch (const std::domain_error&) {
        // A projection's math library refuses a value outside its domain (a
        // latitude that an earlier step left no number among them), and its
        // overflow: to the caller a point with no result, as the operations
        // refuse theirs.
        throw undefined_result(from, "geo2::error: result not defined");
    } catch (const std::overflow_error&) {
        throw undefined_result(from, "geo2::error: result not defined");
    }
}

void coordinate_manager::set_zero_shifts_keep_geographic(bool keep)
{
    // Setting the same value again keeps the compiled routes and the held output, which are costly
    // to rebuild.
    if (keep == zero_shifts_keep_geographic_)
        return;
    zero_shifts_keep_geographic_ = keep;
    // Routes compiled under the other rule, and the output it gave.
    forget_routes();
    output_position_.invalidate();
}

bool coordinate_manager::zero_shifts_only(int32_t from, int32_t to)
{
    // Equal or negative indices give false, so a datum compared with itself is not reported as a
    // zero shift. The answer describes the chain alone and does not depend on whether
    // zero_shifts_keep_geographic_ is set.
    datum_transformation* chain =
        from >= 0 && to >= 0 && from != to ? datum_transformations_.find(from, to) : nullptr;
    return chain && chain->to_datum() == to && keeps_geographic(*chain, datums_);
}

bool coordinate_manager::shifts_by_helmert(int32_t from, int32_t to)
{
    // No datum change means no shift, so equal or negative indices answer false before a chain is
    // looked up.
    if (from < 0 || to < 0 || from == to)
        return false;
    // A target that no chain reaches answers true, the opposite of zero_shifts_only, which answers
    // false for it. The two functions are therefore not complements of each other.
    datum_transformation* chain = datum_transformations_.find(from, to);
    if (!chain || chain->to_datum() != to)
        return true;
    // One matrix step that does not shift nothing is enough for true. Steps of another kind, such
    // as a grid, do not count here, so false does not mean that the coordinates stay the same.
    for (int k = 1; k + 1 < chain->size(); k += 2) {
        const operation* step = chain->at(k);
        if (dynamic_cast<const transformation_matrix_operation*>(step) && !shifts_nothing(step))
            return true;
    }
    return false;
}

void coordinate_manager::position_to(position_item& position, const std::string& name, uint16_t kind)
{
    const int32_t code = find_datum_index(name);
    if (code >= 0)
        position_to(position, code, kind);
}

// Preparation

namespace {

// The x, y and height files of a shift grid as kinds 1, 2 and 3.
void record_shift_files(data_file_list& files, const shift_grid* grid)
{
    // Callers pass the result of a lookup directly, so a missing grid is an ordinary case that
    // records nothing.
    if (!grid)
        return;
    // The order of this array fixes the file kinds: entry 0 is recorded as kind 1, entry 2 as kind
    // 3. Empty names are passed over, so a grid without a height file adds two entries at most.
    const std::string* names[3] = {&grid->x_file(), &grid->y_file(), &grid->height_file()};
    for (uint32_t kind = 1; kind <= 3; ++kind)
        if (!names[kind - 1]->empty())
            files.update_entry(*names[kind - 1], kind);
}

} // namespace

bool coordinate_manager::resolve_transformation_indices()
{
    // One unresolved transformation makes the result false but does not stop the loop, so the
    // others still get their indices and their files recorded. initialize uses the result to
    // decide whether it must run again.
    bool complete = true;
    for (auto& t : transformations_) {
        const int32_t a = find_datum_index(t->source_reference().name());
        const int32_t b = find_datum_index(t->target_reference().name());
        if (a < 0 || b < 0) {
            complete = false;
            continue;
        }
        // build_datum_transformations reads these indices from the references when it lays its
        // edges, so they must be set before the chains are built.
        t->set_source_and_target_indices(a, b);
        if (const auto* grid = dynamic_cast<const transformation_grid*>(t->get_transformation()))
            record_shift_files(grid_files_, grid->shift());
    }
    // The projection's shift grid belongs to no transformation, and neither do the height models,
    // so both are collected outside the loop.
    record_shift_files(grid_files_, projection_.shift_grid());
    collect_model_files();
    return complete;
}

void coordinate_manager::collect_model_files()
{
    for (const vertical_datum& record : vertical_datums_) {
        // The record's status gates the search: just 1, 11 and 12 let its models contribute files.
        const int32_t status = static_cast<int32_t>(record.status());
        if (status != 1 && status != 11 && status != 12)
            continue;
        for (const auto& model : record.models()) {
            // Models that are not geoid models, or that name no file, add nothing. The files that
            // remain are recorded as kind 3, the same kind as the height file of a shift grid.
            const auto* geoid_kind = dynamic_cast<const geoid_model*>(model.get());
            const geoid* g = geoid_kind ? geoid_kind->get_geoid() : nullptr;
            if (g && !g->model_file().empty())
                grid_files_.update_entry(g->model_file(), 3);
        }
    }
}

void coordinate_manager::reset_values()
{
    for (operation* op : datum_operations_)
        op->clear_values();
    for (operation* op : transformation_operations_)
        op->clear_values();
    operations_.reset_values();
    input_position_.invalidate();
    output_position_.invalidate();
    // The operations hold no earlier values now, so set_input_position may again trust its test
    // for an unchanged input.
    held_values_stale_ = false;
    reset_caches();
}

void coordinate_manager::initialize()
{
    // Runs once it has succeeded, and not at all while there are no datums, so adding the first
    // datum later still leads to a full run.
    if (initialized_ || datums_.empty())
        return;
    // The flag goes up first and any failing step takes it down again. The remaining steps run
    // regardless, and the next call repeats the work because the flag is down.
    initialized_ = true;
    if (!ensure_current_datum())
        initialized_ = false;
    if (!resolve_transformation_indices())
        initialized_ = false;
    for (vertical_datum& v : vertical_datums_)
        update_vertical_record(v);
    resolve_linear_unit();
    resolve_angular_unit();
}

void coordinate_manager::bind_operation(operation* op, const std::string& name, int32_t code)
{
    if (!op)
        return;
    // Name, code and owner belong together: lookups match on the code, and the owner gives the
    // operation its way back to this manager.
    op->set_names(name);
    op->set_codes(code);
    op->set_owner(this);
}

void coordinate_manager::bind_operation_ends(operation* op, const std::string& source_name, int32_t source_code,
                                             const std::string& target_name, int32_t target_code, bool swap)
{
    if (!op)
        return;
    // The two ends get the same swap flag for names and for codes. If they differed, a lookup by
    // code would find one end under the other's name.
    op->set_end_names(source_name, target_name, swap);
    op->set_end_codes(source_code, target_code, swap);
    op->set_owner(this);
}

void coordinate_manager::bind_transformation_operation(operation* op, const transformation_definition& definition,
                                                       bool swap)
{
    bind_operation_ends(op, definition.source_reference().name(), definition.source_reference().index(),
                        definition.target_reference().name(), definition.target_reference().index(), swap);
}

void coordinate_manager::prepare_operations()
{
    // The order in this method matters. Indices are resolved first, then all that was derived from
    // the old operations is dropped, then operations are bound, and the chains and links come last
    // because they are built from the bound lists.
    update_wgs84_index(true);
    initialize();
    forget_routes();
    held_values_stale_ = false;
    // These containers hold plain pointers to operations. They are emptied before rebinding so
    // that no lookup can return one from the earlier preparation.
    datum_operations_.clear();
    transformation_operations_.clear();
    datum_transformations_.clear();
    operations_.clear();
    input_position_.invalidate();
    output_position_.invalidate();
    reset_caches();
    rebuild_name_map();
    // A manager without datums ends up with empty lists and no routes, the same state in which a
    // later preparation starts.
    if (datums_.empty())
        return;

    // The code given to a datum operation is its position in datums_. The test for chains that
    // keep a geographic position turns that code back into a datum.
    for (size_t i = 0; i < datums_.size(); ++i)
        bind_operation(datums_[i].get_operation(), datums_[i].name(), static_cast<int32_t>(i));

    // Collected apart from the member list, with one slot per transformation. If this method
    // returns early below, transformation_operations_ stays empty.
    std::vector<operation*> bound_transformations;
    for (auto& t : transformations_) {
        const int32_t a = datum_index(t->source_reference().name());
        const int32_t b = datum_index(t->target_reference().name());
        operation* op = nullptr;
        // The operation is requested only when both datums are known. Otherwise op stays null, and
        // a null slot is stored for this transformation.
        if (a >= 0 && b >= 0 && (op = t->get_operation()) != nullptr) {
            t->set_source_and_target_indices(a, b);
            // The operation itself decides from the two datums' ellipsoids whether its ends are
            // swapped. Names and codes then follow that decision together.
            const bool swap = op->ellipsoids_match(datums_[static_cast<size_t>(a)], datums_[static_cast<size_t>(b)]);
            bind_transformation_operation(op, *t, swap);
        }
        // Null is pushed as well, so that slot t belongs to transformation t.
        // build_datum_transformations indexes the list with the result of
        // find_transformation_index and would pick the wrong operation if slots were dropped.
        bound_transformations.push_back(op);
    }

    // An index of -1 stands for one not looked up yet. The datum item's name settles it, and the
    // name data is then told of the change.
    if (current_index_ == -1) {
        current_index_ = datum_index(datum_item_.name());
        names_changed();
    }
    // Without a current datum there is nothing to attach the projection or the engineering grid
    // to. The method returns with no chains built, and with initialized_ down the next preparation
    // runs initialize again.
    if (current_index_ < 0) {
        initialized_ = false;
        return;
    }
    const std::string& current_name = datums_[static_cast<size_t>(current_index_)].name();
    // The projection and the engineering grid are both filed under the current datum's index, so
    // operations_ can hold several operations for one datum and position_to reaches them through a
    // single lookup.
    if (projection_.map_projection()) {
        operation* op = projection_.get_operation();
        bind_operation(op, current_name, current_index_);
        operations_.add(current_index_, op);
    }
    if (engineering_datum_.engineering_grid()) {
        operation* op = engineering_datum_.get_operation();
        bind_operation(op, current_name, current_index_);
        operations_.add(current_index_, op);
    }
    // A vertical datum is filed under the datum its models refer to, which need not be the current
    // one. Heights can therefore be converted on datums that have no projection.
    for (vertical_datum& v : vertical_datums_) {
        const int32_t index = datum_index(v.model_reference_name());
        v.set_model_reference_index(index);
        operation* op = v.get_operation();
        bind_operation(op, v.model_reference_name(), index);
        operations_.add(index, op);
    }

    // Pushed in the order of datums_, so entry i belongs to datum i. The chain builder indexes
    // this list by datum.
    for (geodetic_datum& d : datums_)
        datum_operations_.push_back(d.get_operation());
    transformation_operations_ = std::move(bound_transformations);
    // Needs both lists complete. Linking waits until the last operation has been added, so that it
    // sees all of them.
    build_datum_transformations();
    operations_.link_all();
}

void coordinate_manager::build_datum_transformations()
{
    using graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    // Datums are the vertices and transformations the edges. The graph is undirected because one
    // transformation operation can be applied either way.
    const auto count = datums_.size();
    graph g(count);
    for (const auto& t : transformations_) {
        const int32_t a = t->source_reference().index();
        const int32_t b = t->target_reference().index();
        // A transformation with an unresolved end has a negative index and adds no edge. The upper
        // bound guards against an index larger than the present datum list.
        if (a >= 0 && b >= 0 && static_cast<size_t>(a) < count && static_cast<size_t>(b) < count)
            boost::add_edge(static_cast<size_t>(a), static_cast<size_t>(b), g);
    }
    constexpr size_t none = std::numeric_limits<size_t>::max();
    // One breadth-first search per start datum. It reaches each datum over the fewest
    // transformations, so a direct transformation is preferred to a route through a third datum.
    for (size_t i = 0; i < count; ++i) {
        // The marker none is what remains for a datum the search does not reach. It cannot be
        // confused with a real index.
        std::vector<size_t> predecessor(count, none);
        predecessor[i] = i;
        boost::breadth_first_search(
            g, i,
            boost::visitor(boost::make_bfs_visitor(boost::record_predecessors(predecessor.data(), boost::on_tree_edge()))));
        for (size_t j = 0; j < count; ++j) {
            // Walks back from the target to the start, putting each datum in front. With i = 0,
            // predecessor[3] = 2 and predecessor[2] = 0 the path becomes {2, 3}; the start itself
            // is left out.
            std::vector<size_t> path;
            if (j != i && predecessor[j] != none)
                for (size_t v = j; v != i; v = predecessor[v])
                    path.insert(path.begin(), v);
            // The chain starts out ending at its own start datum. An empty path leaves it that
            // way, which is why callers compare to_datum() with the datum they asked for.
            datum_transformation chain(static_cast<int32_t>(i), static_cast<int32_t>(i));
            chain.push_back(datum_operations_[i]);
            size_t from = i;
            for (size_t to : path) {
                // The lookup gives the transformation's index, which is also its slot in the
                // operation list. When both steps of the path 0, 2, 3 have operations, the chain
                // gets five entries: datum 0, a transformation, datum 2, a transformation, datum
                // 3.
                const int32_t t = find_transformation_index(static_cast<int32_t>(from), static_cast<int32_t>(to));
                if (t >= 0 && transformation_operations_[static_cast<size_t>(t)]) {
                    chain.push_back(transformation_operations_[static_cast<size_t>(t)]);
                    chain.push_back(datum_operations_[to]);
                    chain.set_to_datum(static_cast<int32_t>(to));
                }
                from = to;
            }
            datum_transformations_.add(static_cast<int32_t>(i), chain);
        }
    }
}

void coordinate_manager::reprepare_operations()
{
    // Does nothing on a manager that has not been prepared. prepare_if_needed is the counterpart
    // that builds the operations the first time.
    if (is_prepared())
        prepare_operations();
}

void coordinate_manager::prepare_if_needed()
{
    if (!is_prepared())
        prepare_operations();
}

// Conversion

void coordinate_manager::set_input_position(const vertex3& v, int32_t code, uint16_t kind)
{
    // The same input keeps the output and the caches. A kind of 0xFFFF on either side matches any
    // other kind. The stale flag overrides all this, because a compiled route updates the held
    // positions without passing through the operations.
    if (!held_values_stale_ && input_position_.is_valid() && input_position_.holds_value(v) &&
        input_position_.code() == code &&
        (input_position_.kind() == kind || kind == 0xFFFF || input_position_.kind() == 0xFFFF))
        return;
    held_values_stale_ = false;
    const position_item p(std::string(), code, kind, v);
    // Old values are cleared before the new position is offered, since an operation that still
    // holds a result could hand it out for the new input. Null slots of unbound transformations
    // are passed over.
    for (const auto* list : {&datum_operations_, &transformation_operations_})
        for (operation* op : *list)
            if (op) {
                op->clear_values();
                op->set_position(p);
            }
    // The conversions filed under the input's datum are not in the two lists above, so they are
    // cleared and given the position separately.
    if (datum_conversion* own = operations_.find(code)) {
        for (operation* op : own->operations())
            if (op)
                op->clear_values();
        own->set_position(p);
    }
    input_position_ = p;
    // The output and the cached projection values belong to the previous input.
    output_position_.invalidate();
    reset_caches();
}

void coordinate_manager::set_input(const vertex3& v, int32_t code, uint16_t kind)
{
    // Works on a copy. The kind is first settled for this datum and then for units, so what is
    // stored is in internal units under the matching internal kind, as the comparisons in
    // set_input_position expect.
    vertex3 internal = v;
    const uint16_t k = to_internal_units(effective_kind(code, kind), internal);
    set_input_position(internal, code, k);
}

void coordinate_manager::set_input(const vertex3& v, const std::string& name, uint16_t kind)
{
    set_input(v, datum_index(name), kind);
}

void coordinate_manager::set_input(const position_item& position)
{
    // A code on the position takes precedence, and the name is looked up only when the code is
    // negative.
    set_input(position.value(), position.code() >= 0 ? position.code() : datum_index(position.name()),
              position.kind());
}

vertex3 coordinate_manager::get_output(const std::string& name, uint16_t kind, uint16_t& state)
{
    return get_output(datum_index(name), kind, state);
}

vertex3 coordinate_manager::get_output(const std::string& name, uint16_t kind)
{
    return get_output(datum_index(name), kind);
}

const char* position_refusal(const vertex3& v, uint16_t of_kind)
{
    // Returns null for an acceptable position and a fixed text otherwise. This test comes first
    // because a NaN latitude would pass the comparison below: every ordered comparison with NaN is
    // false.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return "a coordinate is not a finite number";
    // Only geographic positions have a latitude to limit. The longitude is not checked, so values
    // beyond a full turn pass.
    if ((of_kind & 0x000F) != kind::geographic)
        return nullptr;
    // Radians unless the kind says degrees or grads; 1e-10 of slack for
    // a pole given in the unit's rounded factor.
    const double quarter = (of_kind & kind::degrees) ? 90.0 : (of_kind & kind::grad) ? 100.0 : M_PI / 2.0;
    // For degrees the limit is 90.000000009: a latitude of 90.000000005 is accepted, 90.001 is
    // refused.
    if (std::fabs(v.y) > quarter * (1.0 + 1e-10))
        return "the latitude is beyond 90 degrees";
    return nullptr;
}

std::string conversion_failure(const std::exception& error)
{
    // Only an operation_error with a text of its own says more than the general reason. Other
    // exceptions, and an empty text, get the general one.
    if (const auto* op = dynamic_cast<const operation_error*>(&error); op && !op->text().empty())
        return op->text();
    return no_value_reason;
}

void coordinate_manager::forget_routes()
{
    // Storing the version here makes the cleared list count as current. last_route_ may now point
    // past the end, and find_route checks it against the size before using it.
    routes_.clear();
    routes_version_ = resolution_version_;
}

coordinate_manager::compiled_route* coordinate_manager::find_route(int32_t from, uint16_t from_kind, int32_t to,
                                                                   uint16_t to_kind)
{
    // A change of resolution_version_ means that datum indices or operations may differ from those
    // the routes were compiled with, so all routes are dropped before any is compared.
    if (routes_version_ != resolution_version_)
        forget_routes();
    // Callers alternate between few routes, mostly one.
    if (last_route_ < routes_.size()) {
        compiled_route& r = routes_[last_route_];
        if (r.from == from && r.from_kind == from_kind && r.to == to && r.to_kind == to_kind)
            return &r;
    }
    for (compiled_route& r : routes_)
        if (r.from == from && r.from_kind == from_kind && r.to == to && r.to_kind == to_kind) {
            // The routes lie in one contiguous vector, so the difference of addresses is the
            // index. The returned pointer holds until the list is next changed.
            last_route_ = static_cast<size_t>(&r - routes_.data());
            return &r;
        }
    return nullptr;
}

bool coordinate_manager::run_route(const compiled_route& route, const vertex3& in, vertex3& out)
{
    // Runs on a local copy and writes out only after the last step. When a step refuses, the
    // caller's out is unchanged and the conversion can be repeated the full way.
    vertex3 v = in;
    for (const step_trace::step& s : route.steps)
        if (!s.op->plain_step(s.forward, v, s.input_kind, v))
            return false;
    out = v;
    return true;
}

void coordinate_manager::convert_and_compile(const vertex3& internal, int32_t from, uint16_t from_kind, int32_t to,
                                             uint16_t to_kind)
{
    // The steps are recorded while the ordinary conversion runs. The active trace is a shared
    // pointer slot, and its former value is kept so that a trace already running around this call
    // is resumed afterwards.
    step_trace trace;
    step_trace*& active = active_step_trace();
    step_trace* const outer = active;
    active = &trace;
    // From cleared operations: values they hold would end a chain early.
    held_values_stale_ = true;
    // The trace is a local object, so the slot must be restored on the error path too or it would
    // point to a destroyed object. The exception goes on to the caller and no route is stored.
    try {
        set_input_position(internal, from, from_kind);
        compute_output(to, to_kind);
    } catch (...) {
        active = outer;
        throw;
    }
    active = outer;
    // Only a conversion that ran every step from the cleared operations to
    // a position, through operations with plain forms, becomes a route, and
    // only when the plain steps give the same value to the last bit.
    compiled_route route{from, from_kind, to, to_kind, std::move(trace.steps), output_position_.state(), false};
    // The datum and kind must be the ones asked for, because a valid position can still be left in
    // another datum. A state with bits in its upper byte also keeps the route from being used.
    if (trace.complete && output_position_.is_valid() && output_position_.code() == to &&
        output_position_.kind() == to_kind && (output_position_.state() & 0xFF00) == 0) {
        vertex3 out;
        try {
            const vertex3 held = output_position_.value();
            // Repeats the conversion through the plain steps and compares exactly, without
            // tolerance. A NaN equals nothing, not even itself, so such a result makes the route
            // unusable.
            route.usable = run_route(route, internal, out) && out.x == held.x && out.y == held.y && out.z == held.z;
        } catch (const std::exception&) {
            route.usable = false;
        }
    }
    // The list is bounded by dropping it whole: the 17th different route clears the 16 held and
    // starts again with itself. Unusable routes are stored as well, so that convert finds them and
    // does not trace the same conversion again.
    if (routes_.size() >= 16)
        routes_.clear();
    routes_.push_back(std::move(route));
}

vertex3 coordinate_manager::convert(const vertex3& v, int32_t from, uint16_t from_kind, int32_t to, uint16_t to_kind,
                                    uint16_t& state)
{
    // There are three ways to a result: the output already held, a compiled route, or the full
    // conversion. All three leave the held input and output as set_input and get_output would, so
    // the calls can be mixed.
    vertex3 internal = v;
    const uint16_t in_kind = to_internal_units(effective_kind(from, from_kind), internal);
    const uint16_t out_kind = internal_kind(effective_kind(to, to_kind));
    // The input held gives the output held, as set_input and get_output do.
    const bool held = input_position_.is_valid() && input_position_.holds_value(internal) &&
                      input_position_.code() == from &&
                      (input_position_.kind() == in_kind || in_kind == 0xFFFF || input_position_.kind() == 0xFFFF) &&
                      output_position_.is_valid() && output_position_.code() == to &&
                      output_position_.kind() == out_kind;
    if (!held) {
        compiled_route* route = find_route(from, in_kind, to, out_kind);
        vertex3 out;
        bool done = false;
        // The plain steps do not go through compute_output, so its checks on input and output are
        // made here. A refused value or an exception is not an error yet: the full conversion
        // follows and sets the proper state or throws.
        if (route && route->usable && !position_refusal(internal, in_kind)) {
            try {
                done = run_route(*route, internal, out) && !position_refusal(out, out_kind);
            } catch (const std::exception&) {
                done = false;
            }
        }
        if (done) {
            // As set_input and get_output leave them; the names stay empty.
            input_position_.set_code(from);
            if (input_position_.kind() != in_kind)
                input_position_.set_kind(in_kind);
            input_position_.set_state(0);
            input_position_.store_value(internal);
            output_position_.set_code(to);
            if (output_position_.kind() != out_kind)
                output_position_.set_kind(out_kind);
            output_position_.set_state(route->state);
            output_position_.store_value(out);
            // The operations still hold values of some earlier input. This flag makes the next
            // set_input_position reload them even if the input looks unchanged.
            held_values_stale_ = true;
            reset_caches();
        } else if (!route) {
            convert_and_compile(internal, from, in_kind, to, out_kind);
        } else {
            // A route is known but was unusable or refused this value. The full conversion runs
            // without tracing, and the stored route stays as it is.
            set_input_position(internal, from, in_kind);
            compute_output(to, out_kind);
        }
    }
    state = output_position_.state();
    vertex3 result = output_position_.value();
    // Uses the caller's own kind, not out_kind, since out_kind has lost the unit bits that tell
    // which unit is wanted.
    from_internal_units(to_kind, result);
    return result;
}

bool coordinate_manager::compute_output(int32_t code, uint16_t kind)
{
    // Asking again for the same datum and kind costs nothing. set_input_position invalidates the
    // output on a new input, so the held one belongs to the present input.
    if (output_position_.is_valid() && output_position_.code() == code && output_position_.kind() == kind)
        return true;
    output_position_ = input_position_;
    // The input is checked before any operation sees it. The output then carries the input's
    // value, marked as invalid input.
    if (position_refusal(input_position_.value(), input_position_.kind())) {
        output_position_.set_state(state::invalid_input);
        return false;
    }
    position_to(output_position_, code, kind);
    // A conversion can turn acceptable input into a result beyond the pole or one that is not
    // finite. Marking it here is what lets refusal() look at the output for its reason.
    if (output_position_.is_valid() && position_refusal(output_position_.value(), output_position_.kind()))
        output_position_.add_state(state::invalid_input);
    return output_position_.is_valid();
}

std::string coordinate_manager::refusal() const
{
    // The input's reason comes first, as a bad input explains a bad output. The output is examined
    // only if its state says it was refused; an empty string means that no reason was found.
    const char* why = position_refusal(input_position_.value(), input_position_.kind());
    if (!why && (output_position_.state() & state::invalid_input))
        why = position_refusal(output_position_.value(), output_position_.kind());
    return why ? why : "";
}

vertex3 coordinate_manager::get_output(int32_t code, uint16_t kind, uint16_t& state)
{
    // Computes in internal units. The caller's kind is needed once more below to give the value
    // its unit.
    compute_output(code, internal_kind(effective_kind(code, kind)));
    state = output_position_.state();
    vertex3 v = output_position_.value();
    from_internal_units(kind, v);
    return v;
}

void coordinate_manager::get_output(position_item& position)
{
    const int32_t code = position.code() >= 0 ? position.code() : datum_index(position.name());
    uint16_t state = 0;
    const vertex3 v = get_output(code, position.kind(), state);
    const uint16_t before = position.state();
    position.store_value(v);
    // State bits the position already had are kept and the new ones added: 0x02 before and 0x01
    // from the conversion give 0x03.
    position.set_state(static_cast<uint16_t>(before | state));
}

vertex3 coordinate_manager::get_output(int32_t code, uint16_t kind)
{
    uint16_t state = 0;
    return get_output(code, kind, state);
}

void coordinate_manager::convert_input(const vertex3& v, int32_t code, uint16_t kind, uint16_t wanted_kind)
{
    if (code < 0)
        return;
    // Input and output share one datum, so only the form of the position changes. The projection
    // values and geodesics use this to get geographic radians.
    set_input(v, code, kind);
    compute_output(code, internal_kind(effective_kind(code, wanted_kind)));
}

// Kinds and units

uint16_t coordinate_manager::internal_kind(uint16_t kind)
{
    // Angular unit bits take precedence and replace the linear ones: 0x1212 (degrees with a linear
    // unit) becomes 0x0112, the value of geographic_radians_kind. With linear bits alone 0x8014
    // becomes 0x1014, and a kind without unit bits stays as it is.
    if (kind & 0x0F00)
        return static_cast<uint16_t>((kind & 0xFF) | 0x0100);
    if (kind & 0xF000)
        return static_cast<uint16_t>((kind & 0xFF) | 0x1000);
    return kind;
}

uint16_t coordinate_manager::effective_kind(int32_t code, uint16_t kind) const
{
    // Bits 0x20 and 0x10 exclude each other in the result. 0x20 survives only if the datum has a
    // vertical record with models; without one 0x0222 falls back to 0x0212, and a kind with
    // neither bit gets 0x10.
    if (kind & 0x20) {
        const vertical_datum* v = find_vertical_record(code);
        if (v && !v->models().empty())
            kind = static_cast<uint16_t>(kind & ~0x10);
        else
            kind = static_cast<uint16_t>((kind & ~0x20) | 0x10);
    } else {
        kind = static_cast<uint16_t>(kind | 0x10);
    }
    // 0x04 is set whichever way this goes, but 0x08 is kept only on the current datum with an
    // engineering grid. So 0x18 becomes 0x1C there and 0x14 on any other datum.
    if (kind & 0x08) {
        if (code == current_index_ && engineering_datum_.engineering_grid())
            kind = static_cast<uint16_t>(kind | 0x04);
        else
            kind = static_cast<uint16_t>((kind & ~0x08) | 0x04);
    }
    return kind;
}

uint16_t coordinate_manager::to_internal_units(uint16_t kind, vertex3& v) const
{
    // With angular bits x and y are angles, and z is a length with a unit of its own. Kind 0x1212
    // turns (180, 90, 50) into (pi, pi/2, 50) and returns 0x0112.
    if (kind & 0x0F00) {
        double f = 1.0;
        if (kind & 0x0200)
            f = 1.0 / degrees_per_radian;
        else if (kind & 0x0800)
            f = angular_unit_.factor();
        else if (!(kind & 0x0100))
            f = angular_unit_factor(kind);
        // Degrees are divided by the constant. Multiplying by its reciprocal would round twice and
        // could change the last bit, and held positions are compared by value.
        if (kind & 0x0200) {
            v.x /= degrees_per_radian;
            v.y /= degrees_per_radian;
        } else {
            v.x *= f;
            v.y *= f;
        }
        // The height is scaled only if linear bits are present. Without them, or with 0x1000, it
        // is taken as already being in the internal unit.
        if (kind & 0xF000) {
            if (kind & 0x8000)
                v.z *= linear_unit_.factor();
            else if (!(kind & 0x1000))
                v.z *= linear_unit_factor(kind);
        }
        return static_cast<uint16_t>((kind & 0xFF) | 0x0100);
    }
    // Without angular bits all three values are lengths in one unit and share one factor. 0x8000
    // refers to the manager's own linear unit and is tested first.
    if (kind & 0xF000) {
        const double f = (kind & 0x8000) ? linear_unit_.factor() : (kind & 0x1000) ? 1.0 : linear_unit_factor(kind);
        v.x *= f;
        v.y *= f;
        v.z *= f;
        return static_cast<uint16_t>((kind & 0xFF) | 0x1000);
    }
    // No unit bits: the values are taken as internal already, and the kind comes back unchanged.
    return kind;
}

void coordinate_manager::from_internal_units(uint16_t kind, vertex3& v) const
{
    // The reverse of to_internal_units, testing the bits in the same order. It must get the kind
    // as the caller gave it, because an internal kind would leave the values as they are. A change
    // to one function needs the matching change in the other.
    if (kind & 0x0F00) {
        if (kind & 0x0200) {
            v.x *= degrees_per_radian;
            v.y *= degrees_per_radian;
        } else if (kind & 0x0800) {
            v.x /= angular_unit_.factor();
            v.y /= angular_unit_.factor();
        } else if (!(kind & 0x0100)) {
            v.x /= angular_unit_factor(kind);
            v.y /= angular_unit_factor(kind);
        }
        if (kind & 0xF000) {
            if (kind & 0x8000)
                v.z /= linear_unit_.factor();
            else if (!(kind & 0x1000))
                v.z /= linear_unit_factor(kind);
        }
        return;
    }
    if (kind & 0xF000) {
        const double f = (kind & 0x8000) ? linear_unit_.factor() : (kind & 0x1000) ? 1.0 : linear_unit_factor(kind);
        v.x /= f;
        v.y /= f;
        v.z /= f;
    }
}

// Map projection values

double coordinate_manager::rotate_convergence(double convergence) const
{
    constexpr double pi = 3.14159265358979323846;
    if (const engineering_grid* grid = engineering_datum_.engineering_grid()) {
        convergence += grid->rotation_angle();
        // Brings the sum back into the range from -pi up to, but not including, pi. For 3.0 + 0.5
        // = 3.5 the floor is 1, and 3.5 - 2 pi is about -2.783; a sum of exactly pi becomes -pi.
        // Without an engineering grid the convergence is returned as it came.
        if (convergence < -pi || convergence >= pi)
            convergence -= 2.0 * pi * std::floor((convergence + pi) / (2.0 * pi));
    }
    return convergence;
}

double coordinate_manager::grid_convergence(const vertex3& geographic) const
{
    // Without a projection there is no grid north to differ from, so the convergence is 0. The
    // grid's rotation is not applied in that case.
    const geo2::map_projection* p = projection_.map_projection();
    return p ? rotate_convergence(p->convergence(geographic)) : 0.0;
}

double coordinate_manager::line_convergence(const vertex3& p1, const vertex3& p2) const
{
    const geo2::map_projection* p = projection_.map_projection();
    return p ? rotate_convergence(p->line_convergence(p1, p2)) : 0.0;
}

double coordinate_manager::line_scale_factor(const vertex3& p1, const vertex3& p2) const
{
    const geo2::map_projection* p = projection_.map_projection();
    if (!p)
        return 1.0;
    // The engineering grid is applied after the projection, so the factors multiply: 0.9996 and
    // 1.0002 give 0.99979992. For a line the grid contributes its mean factor, for a point one
    // factor per axis.
    double k = p->line_scale_factor(p1, p2);
    if (const engineering_grid* grid = engineering_datum_.engineering_grid())
        k *= grid->mean_scale_factor();
    return k;
}

std::pair<double, double> coordinate_manager::point_scale_factors(const vertex3& geographic) const
{
    const geo2::map_projection* p = projection_.map_projection();
    if (!p)
        return {1.0, 1.0};
    std::pair<double, double> k = p->point_scale_factor(geographic);
    if (const engineering_grid* grid = engineering_datum_.engineering_grid()) {
        const vertex3 s = grid->scale_factors();
        k.first *= s.x;
        k.second *= s.y;
    }
    return k;
}

bool coordinate_manager::fill_projection_caches(const vertex3& v, uint16_t kind)
{
    const int32_t current = find_current_datum_index();
    // A NaN convergence marks the caches as empty. The position is compared as given with the one
    // held in internal units, so a kind with degrees, held as radians after set_input, does not
    // match and is converted again.
    if (!std::isnan(convergence_cache_) && input_position_.is_valid() &&
        input_position_.holds_value(v) && input_position_.code() == current &&
        input_position_.kind() == kind)
        return true;
    convert_input(v, current, kind, geographic_radians_kind);
    if (output_position_.is_valid()) {
        convergence_cache_ = grid_convergence(output_position_.value());
        const auto k = point_scale_factors(output_position_.value());
        scale_cache_[0] = k.first;
        scale_cache_[1] = k.second;
        // A NaN convergence counts as no result at all. The scale factors just stored are then
        // dropped with it, so the two caches are filled or empty together.
        if (!std::isnan(convergence_cache_))
            return true;
    }
    reset_caches();
    return false;
}

double coordinate_manager::convergence(const vertex3& v, uint16_t kind)
{
    // Returns 0 when nothing could be computed, which a caller cannot tell from a true convergence
    // of 0. scale_factors does the same with 1.
    return fill_projection_caches(v, kind) ? convergence_cache_ : 0.0;
}

std::pair<double, double> coordinate_manager::scale_factors(const vertex3& v, uint16_t kind)
{
    return fill_projection_caches(v, kind) ? std::pair<double, double>(scale_cache_[0], scale_cache_[1])
                                           : std::pair<double, double>(1.0, 1.0);
}

// Geodesics

std::pair<double, double> coordinate_manager::geodesic_inverse_geographic(const vertex3& a, const vertex3& b,
                                                               int32_t datum) const
{
    // A negative index selects the current datum. With no datum there is no ellipsoid to compute
    // on, and both results are NaN.
    const geodetic_datum* d = datum >= 0 ? datum_at(datum) : current_datum();
    if (!d)
        return {std::nan(""), std::nan("")};
    return geo2::geodesic_inverse(d->ellipsoid(), a, b);
}

std::pair<double, double> coordinate_manager::geodesic_inverse(const vertex3& a, const vertex3& b, uint16_t kind)
{
    const int32_t current = find_current_datum_index();
    convert_input(a, current, kind, geographic_radians_kind);
    // The index is tested as well as the output: convert_input returns at once on a negative one
    // and leaves an earlier output in place, which may be valid.
    if (current < 0 || !output_position_.is_valid())
        return {std::nan(""), std::nan("")};
    // Both points pass through the one held output, so the first must be copied before the second
    // is converted.
    const vertex3 first = output_position_.value();
    convert_input(b, current, kind, geographic_radians_kind);
    if (!output_position_.is_valid())
        return {std::nan(""), std::nan("")};
    return geodesic_inverse_geographic(first, output_position_.value(), current);
}

vertex3 coordinate_manager::geodesic_direct(const vertex3& geographic, double distance, double azimuth) const
{
    const geodetic_datum* d = current_datum();
    // No datum gives NaN for both angles but 0 for the height, so callers should test x or y.
    if (!d)
        return vertex3(std::nan(""), std::nan(""), 0.0);
    return geo2::geodesic_direct(d->ellipsoid(), geographic, distance, azimuth);
}

vertex3 coordinate_manager::geodesic_direct(const vertex3& v, uint16_t kind, double distance, double azimuth)
{
    const int32_t current = find_current_datum_index();
    convert_input(v, current, kind, geographic_radians_kind);
    if (current < 0 || !output_position_.is_valid())
        return vertex3(std::nan(""), std::nan(""), 0.0);
    // The result is geographic, in radians, whatever kind the start point was given in.
    return geodesic_direct(output_position_.value(), distance, azimuth);
}

// Heights

double coordinate_manager::height_offset(const position_item& position, bool sign)
{
    // The offset comes from the vertical operation filed for this datum. Without one, or when it
    // gives no valid result, the offset is 0.
    operation* op = find_operation_by_code(operation_type::vertical_datum, position.code());
    if (!op)
        return 0.0;
    vertex3 v = position.value();
    const uint16_t kind = to_internal_units(effective_kind(position.code(), position.kind()), v);
    position_item copy(position.name(), position.code(), kind, v);
    copy.set_state(1);
    const position_item* result = op->apply(copy);
    if (!result || !result->is_valid())
        return 0.0;
    // The result returns to the caller's unit before the subtraction, so the offset is in the unit
    // of the height given.
    vertex3 r = result->value();
    from_internal_units(position.kind(), r);
    // For a height of 100 and a result of 52 this gives 48. With sign set and bit 0x20 in the
    // position's kind it gives -48 instead; without that bit sign has no effect.
    return sign && (position.kind() & 0x20) ? r.z - position.value().z : position.value().z - r.z;
}

double coordinate_manager::height_offset(const vertex3& v, const std::string& datum_name, uint16_t kind, bool sign)
{
    const int32_t code = datum_index(datum_name);
    if (code < 0)
        return 0.0;
    return height_offset(position_item(datum_name, code, kind, v), sign);
}

// End pairs

namespace {

void set_pair_end(position_item& end, const std::string& name, int32_t code, uint16_t kind)
{
    // The end keeps its datum and kind but holds no value yet. transform_through reads just the
    // code and the kind.
    end.set_reference(name, code, kind);
    end.invalidate();
}

} // namespace

bool coordinate_manager::set_end_pair(int32_t first_index, uint16_t first_kind, int32_t second_index,
                                      uint16_t second_kind, end_pair& pair) const
{
    const int32_t a = resolve_datum_index(first_index);
    const int32_t b = resolve_datum_index(second_index);
    // Both ends are emptied first, so a failed call leaves no value or unit from an earlier use of
    // the pair.
    pair.first.invalidate();
    pair.second.invalidate();
    pair.first_units = pair.second_units = 0;
    if (a < 0 || b < 0) {
        // The resolved codes are stored even on failure, so the caller can see from a negative
        // code which end was not found.
        pair.first.set_code(a);
        pair.second.set_code(b);
        return false;
    }
    // The units are kept apart because the kinds below are reduced to internal ones and no longer
    // tell in which unit the caller wants the values.
    pair.first_units = unit_bits(first_kind);
    pair.second_units = unit_bits(second_kind);
    uint16_t ka = internal_kind(effective_kind(a, first_kind));
    uint16_t kb = internal_kind(effective_kind(b, second_kind));
    // When both ends are in one datum and both carry 0x20, the bit is removed from both.
    // effective_kind has already cleared 0x10, so 0x0122 ends as 0x0102, with neither bit left.
    if (a == b && (ka & 0x20) && (kb & 0x20)) {
        ka = static_cast<uint16_t>(ka & ~0x20);
        kb = static_cast<uint16_t>(kb & ~0x20);
    }
    set_pair_end(pair.first, datum_name(a), a, ka);
    set_pair_end(pair.second, datum_name(b), b, kb);
    return pair.first.code() >= 0 && pair.second.code() > -1;
}

bool coordinate_manager::set_end_pair(const std::string& first_name, uint16_t first_kind,
                                      const std::string& second_name, uint16_t second_kind, end_pair& pair) const
{
    return set_end_pair(datum_index(first_name), first_kind, datum_index(second_name), second_kind, pair);
}

vertex3 coordinate_manager::transform_through(const vertex3& v, const end_pair& pair, bool& ok)
{
    // Only the unit bits are passed on, and the returned kind is ignored since the pair already
    // holds the internal one. The call replaces the manager's held input and output.
    vertex3 internal = v;
    to_internal_units(pair.first_units, internal);
    set_input_position(internal, pair.first.code(), pair.first.kind());
    // A datum no chain reaches leaves a valid value of the wrong datum.
    ok = compute_output(pair.second.code(), pair.second.kind()) &&
         output_position_.code() == pair.second.code() && output_position_.kind() == pair.second.kind();
    // The zeros are a placeholder and could be real coordinates, so callers have to look at ok and
    // not at the value.
    if (!ok)
        return vertex3(0.0, 0.0, 0.0);
    vertex3 out = output_position_.value();
    from_internal_units(pair.second_units, out);
    return out;
}

} // namespace Hvl::geo2
