/*
 * Moves positions along chains of operations, within one datum or from one datum to another. An
 * operation_map keeps one chain per datum code and passes a call on to the chain that the code
 * selects. Once the operations are added, link_all bridges gaps between neighbours and numbers the
 * ends. Conversions then compare kind bits to pick the direction and the steps, and write each
 * result back into the caller's position. Operations hold values between calls, so chains that
 * list the same operation share that state.
 */
#include "geo2/operations/operation_sequences.h"

#include <algorithm>

namespace Hvl::geo2 {

uint16_t kind_gain(const operation& op)
{
    // Mask 60 keeps the bits 4, 8, 16 and 32. Source kind 18 and target kind 20 leave 4, since 16
    // is set on both sides.
    return static_cast<uint16_t>(~op.source_end().kind() & op.target_end().kind() & 60);
}

bool kind_gain_forward(uint16_t held, uint16_t wanted, const operation* op)
{
    if (!op || held == wanted)
        return false;
    const uint16_t gain = kind_gain(*op);
    // Forward, the step must add something wanted that is not held yet. With a gain of 4, held 18
    // and wanted 20 pass, while held 20 fails whatever is wanted.
    return gain != 0 && (gain & held) == 0 && (gain & wanted) != 0;
}

bool kind_gain_backward(uint16_t held, uint16_t wanted, const operation* op)
{
    if (!op || held == wanted)
        return false;
    const uint16_t gain = kind_gain(*op);
    // Backward, the step takes its gain away, so the gain must be held and not wanted. With a gain
    // of 4, held 20 and wanted 18 pass.
    return gain != 0 && (gain & held) != 0 && (gain & wanted) == 0;
}

int kind_difference(uint16_t a, uint16_t b)
{
    // The higher bits count only when the low four agree: 18 to 20 gives 4 - 2 = 2, and 18 to 34
    // gives 32 - 16 = 16. Bits from 256 up are ignored.
    const int mask = (a & 15) != (b & 15) ? 15 : 240;
    return (b & mask) - (a & mask);
}

// Both chains then point at the same operations. When a datum_conversion is copied, its bridges_
// are copied too, and their shared ownership keeps the clones alive for both chains.
operation_sequence_container::operation_sequence_container(const operation_sequence_container& other)
{
    for (operation* op : other.operations_)
        if (op)
            operations_.push_back(op);
}

operation_sequence_container& operation_sequence_container::operator=(const operation_sequence_container& other)
{
    if (this == &other)
        return *this;
    operations_.clear();
    for (operation* op : other.operations_)
        if (op)
            operations_.push_back(op);
    return *this;
}

operation* operation_sequence_container::at(int i) const
{
    if (i < 0 || i >= size())
        return nullptr;
    return operations_[static_cast<std::size_t>(i)];
}

operation* operation_sequence_container::find_by_type_and_code(int32_t type, int32_t code) const
{
    for (operation* op : operations_)
        if (op && op->type() == type && op->code() == code)
            return op;
    return nullptr;
}

operation* operation_sequence_container::find_by_type_and_end(int32_t type, uint16_t kind, int32_t code) const
{
    for (operation* op : operations_)
        if (op)
            if (operation* found = op->find_by_type_and_end(type, kind, code))
                return found;
    return nullptr;
}

operation* operation_sequence_container::find_by_end(uint16_t kind, int32_t code) const
{
    for (operation* op : operations_)
        if (op)
            if (operation* found = op->find_by_end(kind, code))
                return found;
    return nullptr;
}

void datum_conversion::clear()
{
    // The plain pointers go first, so the chain never lists a clone that has already been
    // destroyed.
    operation_sequence_container::clear();
    bridges_.clear();
}

// The order of the tests matters for a kind with several bits: towards radians geocentric is tried
// before projected, towards metres projected comes first. For a k2 in metres, k1 plays no part.
int32_t datum_conversion::bridge_type(uint16_t k1, uint16_t k2)
{
    if (k2 & kind::radians) {
        if (!(k1 & kind::metres))
            return -1;
        if (k1 & kind::geocentric)
            return operation_type::geodetic_datum;
        if (k1 & kind::projected)
            return operation_type::map_projection;
        return -1;
    }
    if (!(k2 & kind::metres))
        return -1;
    if (k2 & kind::projected)
        return operation_type::map_projection;
    if (k2 & kind::geocentric)
        return operation_type::geodetic_datum;
    return -1;
}

bool datum_conversion::insert_bridge(std::unique_ptr<operation> clone, operation* existing)
{
    auto it = std::find(operations_.begin(), operations_.end(), existing);
    if (it == operations_.end() || !clone)
        return false;
    // The chain itself stores plain pointers, so bridges_ has to keep the clone alive while it is
    // listed.
    std::shared_ptr<operation> held(std::move(clone));
    operations_.insert(it, held.get());
    bridges_.push_back(std::move(held));
    return true;
}

void datum_conversion::link()
{
    operation* previous = nullptr;
    // Counts by index because insert_bridge grows operations_, which can invalidate iterators.
    for (std::size_t i = 0; i < operations_.size(); ++i) {
        operation* current = operations_[i];
        if (previous && !previous->shares_end_with(current)) {
            if (!current)
                throw invalid_sequence(previous, current);
            const uint16_t k1 = previous->target_end().kind();
            const uint16_t k2 = current->source_end().kind();
            if (k1 != k2) {
                const int32_t type = bridge_type(k1, k2);
                if (type < 0)
                    throw invalid_sequence(previous, current);
                // The bridge is modelled on an operation already in this chain, before or after
                // the gap, that has the code of the right-hand neighbour.
                operation* found = find_by_type_and_code(type, current->code());
                if (!found)
                    throw invalid_sequence(previous, current);
                // A clone is needed because an operation has one pair of ends and numbers, and the
                // found one already uses them at its own place in the chain.
                insert_bridge(found->clone(), current);
                // The clone now stands at i; current follows it.
                ++i;
            }
        }
        previous = current;
    }
}

bool datum_conversion::link_and_number()
{
    link();
    int32_t n = 0;
    // Each operation gets the next free number and returns the one after its own, so the order of
    // the chain fixes the numbers.
    for (operation* op : operations_)
        if (op)
            n = op->assign_numbers(n);
    return n > 0;
}

// Goes by the kinds alone and does not ask shares_end_with as link does. Equal kinds need no
// bridge and count as success.
bool datum_conversion::bridge(operation* previous, operation* next)
{
    if (!previous || !next)
        return false;
    const uint16_t k1 = previous->target_end().kind();
    const uint16_t k2 = next->source_end().kind();
    if (k1 == k2)
        return true;
    const int32_t type = bridge_type(k1, k2);
    if (type < 0)
        return false;
    operation* found = find_by_type_and_code(type, next->code());
    if (!found)
        return false;
    insert_bridge(found->clone(), next);
    return true;
}

// The chain takes no ownership of new_op, which must outlive its place here.
void datum_conversion::insert_before(operation* new_op, operation* existing)
{
    auto it = std::find(operations_.begin(), operations_.end(), existing);
    if (it != operations_.end())
        operations_.insert(it, new_op);
}

void datum_conversion::set_position(const position_item& p)
{
    if (p.code() != key_)
        return;
    for (operation* op : operations_) {
        if (!op)
            continue;
        // Values left from an earlier position are cleared before the new one is offered,
        // operation by operation.
        op->clear_values();
        op->set_position(p);
    }
}

void datum_conversion::set_position(const vertex3& v, int32_t code, uint16_t kind)
{
    set_position(position_item(std::string(), code, kind, v));
}

void datum_conversion::forward_to(position_item& p, uint16_t wanted)
{
    for (operation* op : operations_) {
        if (!op)
            continue;
        if (p.kind() == wanted)
            break;
        // Steps that do not bring p closer are skipped. If the chain runs out, p keeps the kind it
        // reached, so callers should check it.
        if (kind_gain_forward(p.kind(), wanted, op)) {
            // Recorded before the step runs, because the trace needs the kind of the input and the
            // next line overwrites p.
            trace_step(op, true, p.kind());
            p.assign_value(*op->forward(p));
            if (!p.is_valid() || p.matches(key_, wanted))
                return;
        }
    }
}

void datum_conversion::backward_to(position_item& p, uint16_t wanted)
{
    // Walks from the end of the chain, since the last gain added going forward is the first to be
    // taken off.
    for (auto it = operations_.rbegin(); it != operations_.rend(); ++it) {
        operation* op = *it;
        if (!op)
            continue;
        if (p.kind() == wanted)
            break;
        if (kind_gain_backward(p.kind(), wanted, op)) {
            trace_step(op, false, p.kind());
            p.assign_value(*op->backward(p));
            if (!p.is_valid() || p.matches(key_, wanted))
                return;
        }
    }
}

void datum_conversion::convert_to(position_item& p, uint16_t wanted)
{
    if ((p.kind() & kind::geocentric) || operations_.empty())
        return;
    // Bits 4 and 8 decide the direction when they differ, otherwise bits 16 and 32 do. From 18 to
    // 20, d is 4 and the walk goes forward; from 34 to 18, d is 16 - 32 = -16 and it goes
    // backward. With d at 0, p stays unchanged.
    const int mask = (p.kind() & 12) != (wanted & 12) ? 12 : 48;
    const int d = (wanted & mask) - (p.kind() & mask);
    if (d > 0)
        forward_to(p, wanted);
    else if (d < 0)
        backward_to(p, wanted);
}

position_item datum_conversion::convert(const vertex3& v, int32_t code, uint16_t kind, uint16_t wanted)
{
    position_item p(std::string(), code, kind, v);
    convert_to(p, wanted);
    return p;
}

void datum_transformation::apply(position_item& p, int32_t code, uint16_t kind)
{
    // For a kind that is not geocentric, a geographic result in radians also ends the run. The
    // caller may thus get that kind instead of the wanted one and has to look at p.kind().
    const bool also_geographic = !(kind & kind::geocentric);
    for (operation* op : operations_) {
        if (!op)
            continue;
        // The operation picks its own direction from the end that p fits, and gives p itself back
        // when neither fits.
        p.assign_value(*op->apply(p));
        if (op->has_value(code, kind)) {
            p.assign_value(op->valued_end(code, kind));
            return;
        }
        if (also_geographic && op->has_value(code, kind::geographic_radians)) {
            p.assign_value(op->valued_end(code, kind::geographic_radians));
            return;
        }
    }
}

position_item datum_transformation::apply_value(const vertex3& v, uint16_t v_kind, int32_t code, uint16_t wanted)
{
    operation* first = nullptr;
    for (operation* op : operations_)
        if (op) {
            first = op;
            break;
        }
    if (!first)
        return position_item(std::string(), code, v_kind, v);
    position_item p;
    // The source end is taken over first, so that v and v_kind then replace what that end held.
    p.assign_value(first->source_end());
    p.store_value(v);
    p.set_kind(v_kind);
    apply(p, code, wanted);
    return p;
}

void operation_map::add(int32_t key, operation* op)
{
    if (key < 0 || !op)
        return;
    // The chain is created with the map key as its own key, which datum_conversion::set_position
    // later compares with the position's code. Further operations for the key are appended in call
    // order.
    auto [it, inserted] = chains_.try_emplace(key, key);
    it->second.push_back(op);
}

datum_conversion* operation_map::find(int32_t key)
{
    auto it = chains_.find(key);
    // The pointer stays valid while other keys are added, until clear, because std::map does not
    // move its elements.
    return it == chains_.end() ? nullptr : &it->second;
}

operation* operation_map::find_by_end(uint16_t kind, int32_t code)
{
    // The code serves twice, to select the chain and as the end to look for, so chains under other
    // keys are not searched.
    datum_conversion* chain = find(code);
    return chain ? chain->find_by_end(kind, code) : nullptr;
}

operation* operation_map::find_by_type_and_code(int32_t type, int32_t code)
{
    datum_conversion* chain = find(code);
    return chain ? chain->find_by_type_and_code(type, code) : nullptr;
}

operation* operation_map::find_by_type_and_end(int32_t type, uint16_t kind, int32_t code)
{
    datum_conversion* chain = find(code);
    return chain ? chain->find_by_type_and_end(type, kind, code) : nullptr;
}

void operation_map::set_position(const position_item& p)
{
    if (datum_conversion* chain = find(p.code()))
        chain->set_position(p);
}

void operation_map::set_position(const vertex3& v, int32_t code, uint16_t kind)
{
    set_position(position_item(std::string(), code, kind, v));
}

void operation_map::convert_to(position_item& p, uint16_t wanted)
{
    if (datum_conversion* chain = find(p.code()))
        chain->convert_to(p, wanted);
}

bool operation_map::link_all()
{
    // Numbers start again at 0 in each chain. After a false result or an exception, the chains
    // with higher keys are left unlinked; an empty map gives true.
    for (auto& [key, chain] : chains_)
        if (!chain.link_and_number())
            return false;
    return true;
}

void operation_map::reset_values()
{
    // The bridging clones are listed in the chains as well, so they are cleared too.
    for (auto& [key, chain] : chains_)
        for (operation* op : chain.operations())
            if (op)
                op->clear_values();
}

void datum_transformation_map::add(int32_t key, const datum_transformation& chain)
{
    if (key < 0)
        return;
    chains_[key].push_back(chain);
}

datum_transformation* datum_transformation_map::find(int32_t key, int32_t to_datum)
{
    if (key < 0 || to_datum < 0)
        return nullptr;
    auto it = chains_.find(key);
    if (it == chains_.end())
        return nullptr;
    // The first chain added for a target datum wins. The pointer goes into a vector, so a later
    // add under the same key can invalidate it.
    for (auto& chain : it->second)
        if (chain.to_datum() == to_datum)
            return &chain;
    return nullptr;
}

void datum_transformation_map::clear()
{
    // Empties the lists only; the operations stay with their owner.
    for (auto& [key, list] : chains_)
        for (auto& chain : list)
            chain.clear();
    chains_.clear();
}

} // namespace Hvl::geo2
