/*
 * Converts points between two ends, an end being a datum code, a coordinate kind and a word of
 * unit codes. The forward pair holds the ends and the reverse pair mirrors it. The calculation is
 * left to the working manager, an element of the managers_ list, so a manager has to be selected
 * before ends can be set by datum. The convert calls take their ends as arguments and ignore the
 * stored pairs. Failures return the zero vertex and record a flag and a reason in the object.
 */
#include "geo2/manager/coordinate_transform.h"

#include <utility>

namespace Hvl::geo2 {

namespace {

const vertex3 zero_vertex(0.0, 0.0, 0.0);

// An empty reason from a manager is replaced, so the code that stores refusals need not test for
// empty text itself.
std::string reason_or_general(std::string why) { return why.empty() ? std::string(no_value_reason) : why; }

constexpr const char* no_ends_reason = "the transform has no coordinate manager or no datum at an end";

// Geographic kinds carry the 0x02 bit, projected and engineering ones 0x0C.
bool has_geographic_bit(uint16_t kind) { return (kind & 0x02) != 0; }
// Either of the two bits is enough: 0x04 and 0x08 both pass, 0x02 does not.
bool is_grid_kind(uint16_t kind) { return (kind & 0x0C) != 0; }

// A unit word packs two codes: 0x3200 holds the angular code 0x0200 and the linear code 0x3000.
constexpr uint16_t angular_nibble = 0x0F00;
constexpr uint16_t linear_nibble = 0xF000;

// Both codes 0, both unit words 0 and the two kinds equal (what reset_ends
// leaves). Equal kinds as well: datum 0 to datum 0 between two kinds
// without unit bits is a conversion, not an identity.
bool pair_is_empty(const end_pair& pair)
{
    return pair.first.code() == 0 && pair.second.code() == 0 && pair.first_units == 0 && pair.second_units == 0 &&
           pair.first.kind() == pair.second.kind();
}

// Code -1 marks a pair without ends, which conversion refuses, while code 0 at both ends gives the
// empty pair that passes points through. The code is set after reset_reference, so the reset
// cannot overwrite it.
void default_ends(end_pair& pair, int32_t code)
{
    pair.first.reset_reference();
    pair.second.reset_reference();
    pair.first.set_code(code);
    pair.second.set_code(code);
    pair.first_units = pair.second_units = 0;
}

} // namespace

coordinate_transform::coordinate_transform()
{
    default_ends(forward_pair_, -1);
    default_ends(reverse_pair_, -1);
}

coordinate_transform::coordinate_transform(const coordinate_transform& other)
    : transform(other), managers_(other.managers_), forward_pair_(other.forward_pair_),
      reverse_pair_(other.reverse_pair_)
{
    // working_manager_ points into this object's own list, so the pointer is looked up here by
    // index. Copying the pointer from the other object would tie this one to the other's lifetime.
    managers_.prepare_unprepared();
    renew_working(other.working_index_);
}

coordinate_transform& coordinate_transform::operator=(const coordinate_transform& other)
{
    if (this == &other)
        return *this;
    managers_ = other.managers_;
    forward_pair_ = other.forward_pair_;
    reverse_pair_ = other.reverse_pair_;
    managers_.prepare_unprepared();
    renew_working(other.working_index_);
    return *this;
}

// Keeps pointer and index in step: when manager_at finds nothing, the index becomes -1 whatever
// was asked for. Call it after anything that may move or replace the managers.
void coordinate_transform::renew_working(int32_t index)
{
    working_manager_ = managers_.manager_at(index);
    working_index_ = working_manager_ ? index : -1;
}

std::unique_ptr<transform> coordinate_transform::clone() const
{
    return std::make_unique<coordinate_transform>(*this);
}

// The reverse pair already holds the mirrored ends and units, so exchanging the two pairs in a
// copy is enough.
std::unique_ptr<transform> coordinate_transform::inverse() const
{
    auto copy = std::make_unique<coordinate_transform>(*this);
    copy->swap_directions();
    return copy;
}

// Code 0 counts as an end here, so a pair after reset_ends has ends as soon as a manager is
// selected.
bool coordinate_transform::has_ends() const
{
    return forward_pair_.first.code() >= 0 && forward_pair_.second.code() >= 0 && working_manager_ != nullptr;
}

bool coordinate_transform::is_empty() const { return pair_is_empty(forward_pair_); }

// Even an identity can fail: position_refusal returns null for an acceptable position and a reason
// otherwise. In the second case the zero vertex comes back instead of the input.
vertex3 coordinate_transform::unchanged(const vertex3& v, uint16_t kind) const
{
    const char* why = position_refusal(v, kind);
    last_refusal_ = why ? why : "";
    last_ok_ = !why;
    return last_ok_ ? v : zero_vertex;
}

// The zero vertex can also be a genuine result, so callers must look at last_ok_ to tell success
// from failure. Being const does not make this free of writes: it updates the stored flag and
// reason, so threads sharing one object need their own locking.
vertex3 coordinate_transform::through(const vertex3& v, const end_pair& pair) const
{
    last_ok_ = false;
    last_refusal_.clear();
    // Tested before the manager, so an identity works without one. Codes 0 and 0 with equal kinds
    // and no units stop here; codes -1 and -1 go on to the refusal below.
    if (pair_is_empty(pair))
        return unchanged(v, pair.first.kind());
    if (pair.first.code() < 0 || pair.second.code() < 0 || !working_manager_) {
        last_refusal_ = no_ends_reason;
        return zero_vertex;
    }
    try {
        bool ok = false;
        const vertex3 out = working_manager_->transform_through(v, pair, ok);
        last_ok_ = ok;
        if (!ok)
            last_refusal_ = reason_or_general(working_manager_->refusal());
        return ok ? out : zero_vertex;
    } catch (const std::exception& error) {
        last_refusal_ = conversion_failure(error);
        return zero_vertex;
    } catch (...) {
        last_refusal_ = no_value_reason;
        return zero_vertex;
    }
}

vertex3 coordinate_transform::apply_2d(double x, double y) const
{
    // The height goes in as 0, and any height the conversion produces is dropped.
    const vertex3 out = forward(vertex3(x, y, 0.0));
    return vertex3(out.x, out.y, 0.0);
}

namespace {

// The output when the manager reached a valid value on the wanted datum.
vertex3 checked_output(coordinate_manager& m, int32_t b, uint16_t kind_b, bool& ok, std::string& refusal)
{
    uint16_t state = 0;
    const vertex3 out = m.get_output(b, kind_b, state);
    // Three conditions must hold: a nonzero state, no bit in its high byte, and a result on datum
    // b. State 0x0002 passes, whereas 0x0102 fails because 0x0102 & 0xFF00 is 0x0100.
    ok = state != 0 && (state & 0xFF00) == 0 && m.output_position().code() == b;
    if (!ok)
        refusal = reason_or_general(m.refusal());
    return ok ? out : zero_vertex;
}

} // namespace

vertex3 coordinate_transform::convert(const vertex3& v, int32_t a, uint16_t kind_a, int32_t b, uint16_t kind_b) const
{
    last_ok_ = false;
    last_refusal_.clear();
    if (!working_manager_) {
        last_refusal_ = no_ends_reason;
        return zero_vertex;
    }
    try {
        coordinate_manager& m = *working_manager_;
        // Indexes are resolved before they are compared, so two different arguments that resolve
        // to the same datum count as an identity when the kinds match too.
        a = m.resolve_datum_index(a);
        b = m.resolve_datum_index(b);
        if (a < 0 || b < 0) {
            last_refusal_ = no_ends_reason;
            return zero_vertex;
        }
        if (a == b && kind_a == kind_b)
            return unchanged(v, kind_a);
        // The manager holds the input between calls, so set_input must come directly before the
        // output is fetched.
        m.set_input(v, a, kind_a);
        return checked_output(m, b, kind_b, last_ok_, last_refusal_);
    } catch (const std::exception& error) {
        // checked_output writes last_ok_ through a reference, so the flag is set again here and
        // does not depend on how far the call got.
        last_ok_ = false;
        last_refusal_ = conversion_failure(error);
        return zero_vertex;
    } catch (...) {
        last_ok_ = false;
        last_refusal_ = no_value_reason;
        return zero_vertex;
    }
}

vertex3 coordinate_transform::convert(const vertex3& v, const std::string& a, uint16_t kind_a, const std::string& b,
                                      uint16_t kind_b) const
{
    last_ok_ = false;
    last_refusal_.clear();
    if (!working_manager_) {
        last_refusal_ = no_ends_reason;
        return zero_vertex;
    }
    try {
        // Names are compared as given, before any lookup, so equal names with equal kinds never
        // reach datum_index.
        if (a == b && kind_a == kind_b)
            return unchanged(v, kind_a);
        coordinate_manager& m = *working_manager_;
        const int32_t ia = m.datum_index(a);
        const int32_t ib = m.datum_index(b);
        if (ia < 0 || ib < 0) {
            last_refusal_ = no_ends_reason;
            return zero_vertex;
        }
        m.set_input(v, ia, kind_a);
        return checked_output(m, ib, kind_b, last_ok_, last_refusal_);
    } catch (const std::exception& error) {
        last_ok_ = false;
        last_refusal_ = conversion_failure(error);
        return zero_vertex;
    } catch (...) {
        last_ok_ = false;
        last_refusal_ = no_value_reason;
        return zero_vertex;
    }
}

bool coordinate_transform::ready_for_ends()
{
    if (!working_manager_)
        return false;
    auto missing = [this] {
        return working_manager_->find_wgs84_datum(true) < 0 || working_manager_->find_current_datum_index() < 0;
    };
    // The costly route is taken only if needed: prepare_all runs when either datum is not found,
    // and the same test then decides the result.
    if (missing()) {
        managers_.prepare_all();
        if (missing())
            return false;
    }
    return true;
}

bool coordinate_transform::set_ends(const std::string& a, uint16_t kind_a, const std::string& b, uint16_t kind_b)
{
    if (!ready_for_ends())
        return false;
    coordinate_manager& m = *working_manager_;
    end_pair pair;
    // An empty name has a different meaning at each end: WGS84 for the first, the current datum
    // for the second.
    m.set_end_pair(a.empty() ? m.wgs84_datum_name() : a, kind_a, b.empty() ? m.current_datum_name() : b, kind_b,
                   pair);
    // The new pair replaces the old one even if is_valid then returns false. Only the early return
    // above keeps the previous ends.
    set_forward_pair(pair);
    return is_valid();
}

bool coordinate_transform::set_ends(int32_t a, uint16_t kind_a, int32_t b, uint16_t kind_b)
{
    if (!ready_for_ends())
        return false;
    coordinate_manager& m = *working_manager_;
    // An index past the end selects the default datum. With 5 datums, 0 to 4 are taken as they are
    // and 5 or more means WGS84 here, or the current datum for b. Negative values are passed on to
    // set_end_pair.
    if (a >= m.datum_count())
        a = m.find_wgs84_datum(true);
    if (b >= m.datum_count())
        b = m.current_datum_index();
    end_pair pair;
    m.set_end_pair(a, kind_a, b, kind_b, pair);
    set_forward_pair(pair);
    return is_valid();
}

bool coordinate_transform::set_fixed(bool first_wgs84, uint16_t kind_a, bool second_wgs84, uint16_t kind_b)
{
    if (!ready_for_ends())
        return false;
    const std::string wgs84 = wgs84_datum_name();
    const std::string current = current_datum_name();
    return set_ends(first_wgs84 ? wgs84 : current, kind_a, second_wgs84 ? wgs84 : current, kind_b);
}

bool coordinate_transform::set_reference(uint16_t kind, uint16_t projected_kind, int mode, bool to_current)
{
    if (!ready_for_ends())
        return false;
    coordinate_manager& m = *working_manager_;
    // A negative mode lets the manager decide: 1 with a named reference, 0 without. Mode 0 makes
    // the current datum its own reference, so the two ends can then differ only in kind, for
    // example 0x02 to 0x04 under a map projection.
    if (mode < 0)
        mode = m.has_named_reference() ? 1 : 0;
    const std::string reference = mode >= 1 ? m.wgs84_datum_name() : m.current_datum_name();
    const std::string current = m.current_datum_name();
    const uint16_t current_kind = m.map_projection() ? projected_kind : kind;
    if (to_current)
        return set_ends(reference, kind, current, current_kind);
    return set_ends(current, current_kind, reference, kind);
}

bool coordinate_transform::set_reference_to_current(uint16_t kind, uint16_t projected_kind, int mode)
{
    return set_reference(kind, projected_kind, mode, true);
}

bool coordinate_transform::set_current_to_reference(uint16_t kind, uint16_t projected_kind, int mode)
{
    return set_reference(kind, projected_kind, mode, false);
}

// Managers

coordinate_manager* coordinate_transform::set_manager(const transform_manager& managers)
{
    // Datum codes are indexes into a manager's datums, so ends made for the old managers mean
    // nothing to the new ones.
    clear_ends();
    managers_ = managers;
    managers_.prepare_unprepared();
    // The last manager in the list becomes the working one. An empty list asks for index -1.
    renew_working(managers_.count() - 1);
    return working_manager_;
}

// The added manager becomes the working one while the stored ends stay, so their datum codes are
// read by it from now on. Use add_manager_and_use to drop the ends first.
int32_t coordinate_transform::add_manager(const coordinate_manager& manager)
{
    const int32_t index = managers_.add_coordinate_manager(manager);
    managers_.prepare_unprepared();
    // The elements may have moved.
    renew_working(index);
    return working_index_;
}

int32_t coordinate_transform::add_manager_and_use(const coordinate_manager& manager)
{
    clear_ends();
    return add_manager(manager);
}

int32_t coordinate_transform::duplicate_first_manager()
{
    const coordinate_manager* first = managers_.manager_at(0);
    if (!first)
        return -1;
    // The copy is taken before the list grows, because adding an element may move the one that
    // first points to.
    const coordinate_manager copy(*first);
    return add_manager(copy);
}

// An index without a manager leaves the transform with no working manager and returns -1; the
// previous choice is not kept.
int32_t coordinate_transform::use_manager(int32_t index)
{
    renew_working(index);
    return working_index_;
}

void coordinate_transform::clear()
{
    managers_.clear();
    default_ends(forward_pair_, -1);
    default_ends(reverse_pair_, -1);
    // The managers are gone, so the pointer must not outlive them.
    working_manager_ = nullptr;
    working_index_ = -1;
}

void coordinate_transform::clear_ends()
{
    for (end_pair* pair : {&forward_pair_, &reverse_pair_}) {
        pair->first.invalidate();
        pair->second.invalidate();
        pair->first_units = pair->second_units = 0;
    }
}

std::string coordinate_transform::current_datum_name() const
{
    return working_manager_ ? working_manager_->current_datum_name() : std::string();
}

std::string coordinate_transform::wgs84_datum_name() const
{
    return working_manager_ ? working_manager_->wgs84_datum_name() : std::string();
}

// Ends

void coordinate_transform::set_forward_pair(const end_pair& pair)
{
    // Callers may pass the member itself after editing it; the copy is skipped but the mirror is
    // still rebuilt.
    if (&pair != &forward_pair_)
        forward_pair_ = pair;
    derive_reverse_ends();
}

// Must run after every edit of the forward pair, or inverse() and the reverse direction would use
// old ends. Unit words move together with their ends.
void coordinate_transform::derive_reverse_ends()
{
    reverse_pair_.first = forward_pair_.second;
    reverse_pair_.second = forward_pair_.first;
    reverse_pair_.first_units = forward_pair_.second_units;
    reverse_pair_.second_units = forward_pair_.first_units;
}

// Mirroring is symmetric, so the pairs still mirror each other after the exchange.
void coordinate_transform::swap_directions() { std::swap(forward_pair_, reverse_pair_); }

bool coordinate_transform::reset_ends()
{
    end_pair pair;
    default_ends(pair, 0);
    set_forward_pair(pair);
    return is_valid();
}

// Unit words

void coordinate_transform::set_geographic_units(uint16_t angular_word, uint16_t linear_word)
{
    if (forward_pair_.first.code() < 0 || forward_pair_.second.code() < 0)
        return;
    // Default angular code 0x0100 is stored as 0, since pair_is_empty needs both words at 0. With
    // a stored 0x2300, the arguments 0x0200 and 0x3000 first give 0x2000, then 0x2200, and finally
    // 0x3200.
    auto adjust = [&](const position_item& end, uint16_t& units) {
        if (!has_geographic_bit(end.kind()))
            return;
        units = static_cast<uint16_t>(units & ~angular_nibble);
        if (angular_word != 0x0100)
            units = static_cast<uint16_t>(units | (angular_word & angular_nibble));
        if (linear_word != 0x1000)
            units = static_cast<uint16_t>((units & ~linear_nibble) | (linear_word & linear_nibble));
    };
    adjust(forward_pair_.first, forward_pair_.first_units);
    adjust(forward_pair_.second, forward_pair_.second_units);
    derive_reverse_ends();
}

uint16_t coordinate_transform::geographic_units() const
{
    return end_units(has_geographic_bit, false, 0x0100);
}

void coordinate_transform::set_projected_units(uint16_t linear_word)
{
    if (forward_pair_.first.code() < 0 || forward_pair_.second.code() < 0)
        return;
    // The default 0x1000 is stored as 0 and projected_units turns it back. Only the linear nibble
    // changes: 0x0200 with the argument 0x3000 becomes 0x3200.
    const uint16_t bits = linear_word == 0x1000 ? 0 : static_cast<uint16_t>(linear_word & linear_nibble);
    auto adjust = [&](const position_item& end, uint16_t& units) {
        if (is_grid_kind(end.kind()))
            units = static_cast<uint16_t>((units & ~linear_nibble) | bits);
    };
    adjust(forward_pair_.first, forward_pair_.first_units);
    adjust(forward_pair_.second, forward_pair_.second_units);
    derive_reverse_ends();
}

uint16_t coordinate_transform::projected_units() const { return end_units(is_grid_kind, true, 0x1000); }

// Returns the whole word of the first matching end whose word is not 0, so words 0 and 0x0200 on
// two geographic ends yield 0x0200. The fallback means that matching ends use defaults or none
// match, while 0 means that no ends are set.
uint16_t coordinate_transform::end_units(bool (*of_kind)(uint16_t), bool second_first, uint16_t fallback) const
{
    if (forward_pair_.first.code() < 0 || forward_pair_.second.code() < 0)
        return 0;
    const position_item* ends[2] = {&forward_pair_.first, &forward_pair_.second};
    const uint16_t units[2] = {forward_pair_.first_units, forward_pair_.second_units};
    for (int i = 0; i < 2; ++i) {
        // Turns the search order round: with second_first, i = 0 looks at end 1 and i = 1 at end
        // 0.
        const int e = second_first ? 1 - i : i;
        if (of_kind(ends[e]->kind()) && units[e] != 0)
            return units[e];
    }
    return fallback;
}

} // namespace Hvl::geo2
