/*
 * Shifts positions between two datums through a grid, with an optional pair of projections around
 * it and an optional Helmert operation beside it. A full run takes the input through projection,
 * grid and projection, and lets the Helmert result supply the third coordinate, or the whole point
 * where the grid has no value. The stepwise conversions walk the same chain without Helmert and
 * stop at the first position that matches the wanted key; they rely on the numbers given by
 * assign_numbers. Runs write to the held ends and scratch positions, so two runs on one object
 * must not overlap.
 */
#include "geo2/operations/transformation_grid_operation.h"

#include <type_traits>

namespace Hvl::geo2
{

namespace
{

// The members are optional, so a null one stays null in the copy.
std::unique_ptr<operation> clone_of(const std::unique_ptr<operation>& op)
{
    return op ? op->clone() : nullptr;
}

uint16_t marks_of(const position_item& p) { return static_cast<uint16_t>(p.state() & state::no_value_marks); }

// Slot 20 copies values and matches by code, slot 21 copies everything and
// matches by name; a flagged value is no converted one.
template <typename Key> void take(position_item& p, const position_item& r)
{
    // The key type picks the branch at compile time: a std::string key copies the whole position,
    // an int32_t key goes through assign_value. The address test skips copying a position onto
    // itself.
    if constexpr (std::is_same_v<Key, std::string>) {
        if (&r != &p)
            p = r;
    } else {
        p.assign_value(r);
    }
}

// Matching the key is not enough; a matching position that is not valid lets the conversion go on
// to its next step.
template <typename Key> bool reached(const position_item& p, const Key& key, uint16_t kind)
{
    return p.matches(key, kind) && p.is_valid();
}

} // namespace

// Both operations become owned here. They learn of the operation_owner through set_owner, not
// through this constructor.
transformation_grid_operation::transformation_grid_operation(std::unique_ptr<operation> grid,
                                                             std::unique_ptr<operation> helmert)
    : transformation_operation(operation_type::transformation_grid, kind::geocentric_metres, std::string(),
                               std::string()),
      grid_(std::move(grid)), helmert_(std::move(helmert))
{
}

transformation_grid_operation::transformation_grid_operation(std::unique_ptr<operation> source_projection,
                                                             std::unique_ptr<operation> grid,
                                                             std::unique_ptr<operation> target_projection,
                                                             std::unique_ptr<operation> helmert)
    : transformation_grid_operation(std::move(grid), std::move(helmert))
{
    // The projections are kept as a pair or not at all. If one is null, the other is destroyed
    // with its parameter and the grid is entered and left directly.
    if (source_projection && target_projection) {
        source_projection_ = std::move(source_projection);
        target_projection_ = std::move(target_projection);
    }
}

// A deep copy: each operation is cloned, so values held by the original's members are not
// overwritten by runs of the copy.
transformation_grid_operation::transformation_grid_operation(const transformation_grid_operation& other)
    : transformation_operation(other), grid_(clone_of(other.grid_)), helmert_(clone_of(other.helmert_))
{
    if (other.source_projection_ && other.target_projection_) {
        source_projection_ = other.source_projection_->clone();
        target_projection_ = other.target_projection_->clone();
    }
}

void transformation_grid_operation::set_grid_operation(std::unique_ptr<operation> grid)
{
    grid_ = std::move(grid);
    // An operation set after set_owner would otherwise miss the owner that the other members
    // already have.
    if (grid_)
        grid_->set_owner(owner_);
}

void transformation_grid_operation::set_projection_operations(std::unique_ptr<operation> source_projection,
                                                              std::unique_ptr<operation> target_projection)
{
    // The old pair goes first, so a call with either argument null removes both projections.
    source_projection_.reset();
    target_projection_.reset();
    if (!source_projection || !target_projection)
        return;
    source_projection_ = std::move(source_projection);
    target_projection_ = std::move(target_projection);
    source_projection_->set_owner(owner_);
    target_projection_->set_owner(owner_);
}

void transformation_grid_operation::set_helmert_operation(std::unique_ptr<operation> helmert)
{
    helmert_ = std::move(helmert);
    if (helmert_)
        helmert_->set_owner(owner_);
}

// Order of the chain on a forward run: 0 source projection, 1 grid, 2 target projection. Any other
// index also gives the target projection, so loops must stay within 0 to 2. The result may be
// null, and the Helmert operation is not reached this way.
operation* transformation_grid_operation::chain(int i) const
{
    switch (i) {
    case 0:
        return source_projection_.get();
    case 1:
        return grid_.get();
    default:
        return target_projection_.get();
    }
}

// After this, forward and backward throw invalid_transformation until a grid is set again.
void transformation_grid_operation::release()
{
    grid_.reset();
    source_projection_.reset();
    target_projection_.reset();
    helmert_.reset();
    datums_.release();
}

std::unique_ptr<operation> transformation_grid_operation::clone() const
{
    return std::make_unique<transformation_grid_operation>(*this);
}

void transformation_grid_operation::set_position(const position_item& p)
{
    operation::set_position(p);
    // The Helmert operation is left out; run gives it its input through apply.
    for (int i = 0; i < 3; ++i)
        if (operation* op = chain(i))
            op->set_position(p);
}

void transformation_grid_operation::set_owner(operation_owner* owner)
{
    operation::set_owner(owner);
    for (int i = 0; i < 3; ++i)
        if (operation* op = chain(i))
            op->set_owner(owner);
    if (helmert_)
        helmert_->set_owner(owner);
}

// The searches: this operation's own answer, else the first member's.
template <typename Search> operation* transformation_grid_operation::first_found(Search search) const
{
    // Missing members are skipped, and one that answers null passes the search on. Without
    // projections only the grid is asked. The Helmert operation is not searched.
    for (int i = 0; i < 3; ++i)
        if (operation* op = chain(i))
            if (operation* found = search(*op))
                return found;
    return nullptr;
}

operation* transformation_grid_operation::find_by_type_and_end(int32_t type, uint16_t kind, int32_t code)
{
    if (operation* found = operation::find_by_type_and_end(type, kind, code))
        return found;
    return first_found([&](operation& op) { return op.find_by_type_and_end(type, kind, code); });
}

operation* transformation_grid_operation::find_by_type_and_end(int32_t type, uint16_t kind, const std::string& name)
{
    if (operation* found = operation::find_by_type_and_end(type, kind, name))
        return found;
    return first_found([&](operation& op) { return op.find_by_type_and_end(type, kind, name); });
}

operation* transformation_grid_operation::find_by_end(uint16_t kind, int32_t code)
{
    // set_end_codes gives the grid the same codes as this operation, so the order decides who
    // answers: this operation comes before its members. The base class is named outright to avoid
    // calling this override again.
    if (operation* found = operation::find_by_end(kind, code))
        return found;
    return first_found([&](operation& op) { return op.find_by_end(kind, code); });
}

operation* transformation_grid_operation::find_by_end(uint16_t kind, const std::string& name)
{
    if (operation* found = operation::find_by_end(kind, name))
        return found;
    return first_found([&](operation& op) { return op.find_by_end(kind, name); });
}

operation* transformation_grid_operation::find_by_number(int32_t n)
{
    if (operation* found = operation::find_by_number(n))
        return found;
    return first_found([&](operation& op) { return op.find_by_number(n); });
}

operation* transformation_grid_operation::find_by_type_and_code(int32_t type, int32_t code)
{
    if (operation* found = operation::find_by_type_and_code(type, code))
        return found;
    return first_found([&](operation& op) { return op.find_by_type_and_code(type, code); });
}

// Numbers the source end first, then the members in chain order with Helmert last, then the target
// end, and returns the next free number. With n = 5 and no members, source is 5, target is 6 and 7
// is returned; if a sole member starting at 6 returns 8, target is 8 and 9 is returned.
int32_t transformation_grid_operation::assign_numbers(int32_t n)
{
    source_number_ = n;
    int32_t m = n + 1;
    for (operation* op : {chain(0), chain(1), chain(2), helmert_.get()})
        if (op)
            m = op->assign_numbers(m);
    target_number_ = m;
    return m + 1;
}

// The grid's marks are carried across the steps after it: a projection or
// datum step stores a fresh value and would report the point as shifted.
template <typename Key>
bool transformation_grid_operation::convert_forward(position_item& p, int32_t n, const Key& key, uint16_t kind)
{
    // n is the number the conversion starts from, and only steps entered at n or later are run.
    // With a target number of 8 and n = 9 the whole block is skipped and p is merely tested
    // against the key.
    if (target_number_ >= n) {
        if (source_projection_ && source_projection_->source_number() >= n) {
            resolve_geographic_via_owner(p, source_projection_->source_end());
            take<Key>(p, *source_projection_->forward(p));
            // Stopping here leaves p at an intermediate stage, and target_ keeps its earlier
            // value.
            if (reached(p, key, kind))
                return true;
        }
        if (grid_ && grid_->source_number() >= n) {
            take<Key>(p, *grid_->forward(p));
            if (reached(p, key, kind))
                return true;
        }
        const uint16_t marks = marks_of(p);
        // This projection runs backward, so it is entered at its target end and that number is
        // compared, not the source number.
        if (target_projection_ && target_projection_->target_number() >= n) {
            take<Key>(p, *target_projection_->backward(p));
            resolve_geocentric_via_owner(p, target_projection_->source_end());
        }
        reachable_by_kind(p, target_);
        p.add_state(marks);
        target_.set_state(p.state());
        target_.store_value(p.value());
    }
    return reached(p, key, kind);
}

template <typename Key>
bool transformation_grid_operation::convert_backward(position_item& p, int32_t n, const Key& key, uint16_t kind)
{
    // The mirror of the forward walk: numbers fall, so steps entered at n or earlier are run. With
    // a source number of 5, n = 4 skips the block, while n = 8 lets it start.
    if (source_number_ <= n) {
        if (target_projection_ && target_projection_->source_number() <= n) {
            resolve_geographic_via_owner(p, target_projection_->source_end());
            take<Key>(p, *target_projection_->forward(p));
            if (reached(p, key, kind))
                return true;
        }
        // The grid runs backward here and is therefore entered at its target number.
        if (grid_ && grid_->target_number() <= n) {
            take<Key>(p, *grid_->backward(p));
            if (reached(p, key, kind))
                return true;
        }
        const uint16_t marks = marks_of(p);
        if (source_projection_ && source_projection_->target_number() <= n) {
            take<Key>(p, *source_projection_->backward(p));
            resolve_geocentric_via_owner(p, source_projection_->source_end());
        }
        reachable_by_kind(p, source_);
        p.add_state(marks);
        source_.set_state(p.state());
        source_.store_value(p.value());
    }
    return reached(p, key, kind);
}

// The overloads differ only in the key: a code selects value-only copying and matching by code, a
// name selects whole copies and matching by name.
bool transformation_grid_operation::convert_to(position_item& p, int32_t n, int32_t code, uint16_t kind)
{
    return convert_forward(p, n, code, kind);
}

bool transformation_grid_operation::convert_to(position_item& p, int32_t n, const std::string& name, uint16_t kind)
{
    return convert_forward(p, n, name, kind);
}

bool transformation_grid_operation::convert_back_to(position_item& p, int32_t n, int32_t code, uint16_t kind)
{
    return convert_backward(p, n, code, kind);
}

bool transformation_grid_operation::convert_back_to(position_item& p, int32_t n, const std::string& name,
                                                    uint16_t kind)
{
    return convert_backward(p, n, name, kind);
}

position_item* transformation_grid_operation::forward(const position_item& in) { return run(in, true); }

position_item* transformation_grid_operation::backward(const position_item& in) { return run(in, false); }

// Forward: source projection forward, grid forward, target projection
// backward; backward: target projection forward, grid backward, source
// projection backward. The Helmert operation runs from the input end.
position_item* transformation_grid_operation::run(const position_item& in, bool forward)
{
    // The grid is the one required member; projections or a Helmert operation alone cannot give a
    // result. The check comes first, so a failed call leaves both ends as they were.
    if (!grid_)
        throw invalid_transformation(this, in.value());
    position_item& from = forward ? source_ : target_;
    position_item& to = forward ? target_ : source_;
    if (forward ? !accepts_source(in) : !accepts_target(in))
        return reject_input(in, to, target_);
    const vertex3 v = in.value();
    // When no new computation is needed, the result already held at the exit end is returned. The
    // test has to precede store_result, which overwrites the entry end.
    if (forward ? !needs_forward(v) : !needs_inverse(v))
        return &to;
    store_result(from, v);

    // All steps work on a scratch copy, so the caller's position is left alone and the entry end
    // keeps the unshifted input that the Helmert operation needs later.
    position_item& w = scratch_b_;
    w = in;
    operation* first = forward ? source_projection_.get() : target_projection_.get();
    operation* last = forward ? target_projection_.get() : source_projection_.get();
    if (first) {
        reachable(w, first->source_end());
        w = *first->forward(w);
    }
    w = forward ? *grid_->forward(w) : *grid_->backward(w);
    // Taken straight after the grid, because the projection that follows replaces w and the marks
    // with it.
    const uint16_t marks = marks_of(w);
    if (last) {
        // Both projections have the grid on their target side: the one before the grid runs
        // forward, the one after it backward, whichever direction the whole run has.
        w = *last->backward(w);
        w.add_state(marks);
    }

    if (helmert_) {
        position_item& s = scratch_a_;
        // Starts from the original input, not from the shifted w, so the two results are
        // independent. The copy in scratch_a_ can then be converted without altering the position
        // that apply returned.
        s = *helmert_->apply(from);
        if (marks) {
            // No grid value here: the Helmert result stands for the whole point.
            to.store_value(s.value());
            // The marks are cleared because the point now has a full value. Without a Helmert
            // operation they stay on the result instead, and the caller can see that the grid gave
            // none.
            to.set_state(static_cast<uint16_t>(s.state() & ~state::no_value_marks));
            return &to;
        }
        if (resolve_geographic_via_owner(s, w)) {
            // The first two coordinates stay with the grid and only the third comes from Helmert:
            // w = (0.10, 0.80, 0) and s = (0.11, 0.81, 47) give (0.10, 0.80, 47). If s cannot be
            // resolved, w keeps the grid's own third coordinate.
            w.store_value(vertex3(w.value().x, w.value().y, s.value().z));
            set_position(w);
        }
    }
    // The exit end is geocentric, so w is converted before its value is stored there.
    resolve_geocentric_via_owner(w, to);
    to.store_value(w.value());
    to.set_state(static_cast<uint16_t>(w.state() | marks));
    return &to;
}

template <typename Test> bool transformation_grid_operation::any_member(Test test) const
{
    for (int i = 0; i < 3; ++i)
        if (const operation* op = chain(i); op && test(*op))
            return true;
    return false;
}

bool transformation_grid_operation::has_value(int32_t code, uint16_t kind) const
{
    // The operation's own ends are asked first, and the members only if that fails.
    return operation::has_value(code, kind) || any_member([&](const operation& op) { return op.has_value(code, kind); });
}

bool transformation_grid_operation::has_value(const std::string& name, uint16_t kind) const
{
    return operation::has_value(name, kind) || any_member([&](const operation& op) { return op.has_value(name, kind); });
}

bool transformation_grid_operation::has_end(int32_t code, uint16_t kind) const
{
    return operation::has_end(code, kind) || any_member([&](const operation& op) { return op.has_end(code, kind); });
}

bool transformation_grid_operation::has_end(const std::string& name, uint16_t kind) const
{
    return operation::has_end(name, kind) || any_member([&](const operation& op) { return op.has_end(name, kind); });
}

void transformation_grid_operation::clear_values()
{
    operation::clear_values();
    // Unlike the searches, clearing includes the Helmert operation and the datum helper, so no
    // value from an earlier position remains in them.
    for (operation* op : {chain(0), chain(1), chain(2), helmert_.get()})
        if (op)
            op->clear_values();
    datums_.clear_values();
}

int32_t transformation_grid_operation::collect_valued_numbers(std::vector<int32_t>& numbers) const
{
    // Each member appends to the same vector, and the sum counts what this call added, not the
    // vector's size.
    int32_t count = operation::collect_valued_numbers(numbers);
    for (int i = 0; i < 3; ++i)
        if (const operation* op = chain(i))
            count += op->collect_valued_numbers(numbers);
    return count;
}

const position_item& transformation_grid_operation::valued_end(int32_t code, uint16_t kind) const
{
    // Follows the same order as has_value, so a true answer there for the same code and kind means
    // this call finds an end. Otherwise it throws.
    if (operation::has_value(code, kind))
        return operation::valued_end(code, kind);
    for (int i = 0; i < 3; ++i)
        if (const operation* op = chain(i); op && op->has_value(code, kind))
            return op->valued_end(code, kind);
    throw undefined_result();
}

bool transformation_grid_operation::ellipsoids_differ(const geodetic_datum& a, const geodetic_datum& b) const
{
    // Without a grid there is nothing to compare, and the ellipsoids count as different.
    return grid_ ? grid_->ellipsoids_differ(a, b) : true;
}

// The grid's ellipsoids show it runs from b to a only where they do not also
// run from a to b: a grid between two datums on one ellipsoid (CH1903 and
// CH1903+ on Bessel 1841) keeps the definition's direction.
bool transformation_grid_operation::ellipsoids_match(const geodetic_datum& a, const geodetic_datum& b) const
{
    // Both orders matching gives false, as does a missing grid; only a match from a to b alone
    // gives true.
    return grid_ && grid_->ellipsoids_match(a, b) && !grid_->ellipsoids_match(b, a);
}

// The Helmert operation keeps the definition's order: reversed use runs
// its inverse through apply.
void transformation_grid_operation::set_end_names(const std::string& source_name, const std::string& target_name,
                                                  bool swap)
{
    // Copies, because an argument may refer to a name held by one of the ends renamed below. With
    // "A", "B" and swap, the grid and this operation run from "B" to "A", while Helmert still gets
    // "A" to "B". The inner calls pass false since the exchange is already done.
    const std::string s = source_name, t = target_name;
    const std::string a = swap ? t : s, b = swap ? s : t;
    operation::set_end_names(a, b, false);
    if (source_projection_)
        source_projection_->set_names(a);
    if (grid_)
        grid_->set_end_names(a, b, false);
    if (target_projection_)
        target_projection_->set_names(b);
    if (helmert_)
        helmert_->set_end_names(s, t, false);
    datums_.set_names(a, b);
}

void transformation_grid_operation::set_end_codes(int32_t source_code, int32_t target_code, bool swap)
{
    // With codes 10 and 20 and swap, a is 20 and b is 10: the source projection gets 20, the
    // target projection 10, and Helmert keeps 10 to 20.
    const int32_t a = swap ? target_code : source_code, b = swap ? source_code : target_code;
    operation::set_end_codes(a, b, false);
    if (source_projection_)
        source_projection_->set_codes(a);
    if (grid_)
        grid_->set_end_codes(a, b, false);
    if (target_projection_)
        target_projection_->set_codes(b);
    if (helmert_)
        helmert_->set_end_codes(source_code, target_code, false);
    datums_.set_codes(a, b);
}

// Returns whether p could be resolved. run depends on that answer before it merges the Helmert
// coordinate, while the stepwise conversions ignore it.
bool transformation_grid_operation::resolve_geographic_via_owner(position_item& p, const position_item& end)
{
    return datums_.resolve_for(*this, p, end, true);
}

// Same helper with the flag turned off, used after the last projection to bring p back to
// geocentric form.
bool transformation_grid_operation::resolve_geocentric_via_owner(position_item& p, const position_item& end)
{
    return datums_.resolve_for(*this, p, end, false);
}

} // namespace Hvl::geo2
