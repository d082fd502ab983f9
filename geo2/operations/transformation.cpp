/*
 * Keeps a datum transformation and the operation that carries it out in step at two levels, the
 * abstract definition and the named entry that owns it. The entry writes names and indices to its
 * own references and to those of the transformation it holds, then puts its names on the
 * operations it hands out. Reversing passes through the same two levels and ends by dropping the
 * cached operation. An operation applied to a geographic position fetches its input from the
 * owner's datum operation, so an owner must be set by then.
 */
#include "geo2/operations/transformation.h"

#include "geo2/operations/datum_operations.h"

#include <utility>

namespace Hvl::geo2 {

transformation::transformation(int32_t family, int32_t coordinate_kind, double first, double second, double third,
                               double factor)
    : transformation_item(family, coordinate_kind, first, second, third, factor)
{
}

transformation::transformation(int32_t family, int32_t coordinate_kind, const datum_ellipsoid& source,
                               const datum_ellipsoid& target, double first, double second, double third,
                               double factor)
    : transformation_item(family, coordinate_kind, source, target, first, second, third, factor)
{
}

// operation_builder is default-built rather than copied, so two definitions do not share one
// cached operation.
transformation::transformation(const transformation& other)
    : operation_builder(), transformation_item(other), source_reference_(other.source_reference_),
      target_reference_(other.target_reference_)
{
}

transformation& transformation::operator=(const transformation& other)
{
    if (this == &other)
        return *this;
    transformation_item::operator=(other);
    source_reference_ = other.source_reference_;
    target_reference_ = other.target_reference_;
    return *this;
}

// Leaves any cached operation alone; whoever reverses a transformation that has one must reset it
// as well, as transformation_definition::reverse does.
void transformation::reverse()
{
    std::swap(source_ellipsoid_, target_ellipsoid_);
    std::swap(source_reference_, target_reference_);
}

std::string transformation::method_name() const
{
    const std::string held = method_item::method_name();
    return held.empty() ? class_method_name() : held;
}

geo2::authority transformation::method_authority() const
{
    const geo2::authority held = method_item::method_authority();
    // A held authority counts only with a name and a code of 0 or more. A name with code -1, or
    // code 9603 without a name, gives EPSG with the class's own code, which is 0 unless a class
    // overrides it.
    if (held.code() >= 0 && !held.name().empty())
        return held;
    return geo2::authority("EPSG", class_method_code());
}

null_transformation::null_transformation(int32_t coordinate_kind)
    : transformation(transformation_family::none, coordinate_kind, 0.0, 0.0, 0.0, 1.0)
{
}

std::unique_ptr<operation> null_transformation::create_operation() const
{
    return std::make_unique<null_transformation_operation>(static_cast<uint16_t>(coordinate_kind()));
}

std::unique_ptr<transformation> null_transformation::clone() const
{
    return std::make_unique<null_transformation>(*this);
}

std::unique_ptr<transform> null_transformation::create_transform() const { return std::make_unique<identity>(); }

transformation_operation::transformation_operation(int32_t type, uint16_t coordinate_kind,
                                                   const std::string& source_name, const std::string& target_name)
    : operation(coordinate_kind, coordinate_kind, source_name, target_name, type)
{
}

const position_item* transformation_operation::apply(const position_item& p)
{
    if (p.kind() & kind::geographic) {
        // The step takes another operation's held value.
        trace_untraceable();
        // Only the code of p goes on. Its coordinates are not used, so the datum operation must
        // already hold the value for this position.
        return apply_via_datum_geocentric(p.code());
    }
    return operation::apply(p);
}

const position_item* transformation_operation::apply_via_datum(int32_t code, uint16_t k)
{
    operation* datum_op = owner_operation(operation_type::geodetic_datum, code);
    if (!datum_op)
        throw undefined_result();
    // The base apply is named outright, since the virtual one would send a geographic value back
    // into the datum route.
    return operation::apply(datum_op->valued_end(code, k));
}

const position_item* transformation_operation::apply_via_datum_geocentric(int32_t code)
{
    return apply_via_datum(code, kind::geocentric_metres);
}

const position_item* transformation_operation::apply_via_datum_geographic(int32_t code)
{
    return apply_via_datum(code, kind::geographic_radians);
}

transformation_definition::transformation_definition() : geodetic_item(std::string()) {}

// Cloning through the virtual call keeps the concrete family of the transformation, which this
// class knows only by its abstract base.
transformation_definition::transformation_definition(const transformation_definition& other)
    : geodetic_item(other), source_reference_(other.source_reference_), target_reference_(other.target_reference_),
      transformation_(other.transformation_ ? other.transformation_->clone() : nullptr)
{
}

void transformation_definition::set_source_and_target_names(const std::string& source_name,
                                                            const std::string& target_name, bool rebuild)
{
    source_reference_.set_name(source_name);
    target_reference_.set_name(target_name);
    // An existing name survives when rebuild is false; an empty one is filled in either way. Both
    // references must be set before this point, because update_name reads them.
    if (rebuild || name().empty())
        update_name();
    if (transformation_) {
        transformation_->source_reference().set_name(source_name);
        transformation_->target_reference().set_name(target_name);
    }
}

void transformation_definition::set_source_and_target_indices(int32_t source_index, int32_t target_index)
{
    source_reference_.set_index(source_index);
    target_reference_.set_index(target_index);
    if (transformation_) {
        transformation_->source_reference().set_index(source_index);
        transformation_->target_reference().set_index(target_index);
    }
}

void transformation_definition::update_name()
{
    const std::string& s = source_reference_.name();
    const std::string& t = target_reference_.name();
    if (!s.empty() && !t.empty())
        set_name(s + " to " + t);
    else if (t.empty())
        set_name(std::string());
}

void transformation_definition::set_transformation(std::unique_ptr<transformation> t)
{
    if (t.get() != transformation_.get())
        transformation_ = std::move(t);
}

void transformation_definition::set_transformation_copy(const transformation* t)
{
    // Handing in the held pointer must not replace the object, or pointers obtained from
    // get_transformation would dangle.
    if (t == transformation_.get())
        return;
    transformation_ = t ? t->clone() : nullptr;
}

operation* transformation_definition::cached_operation() const
{
    return transformation_ ? transformation_->cached_operation() : nullptr;
}

operation* transformation_definition::get_operation()
{
    if (!transformation_)
        return nullptr;
    // The names are put on at each request, so a cached operation also picks up names changed
    // since it was built.
    operation* op = transformation_->get_operation();
    if (op)
        op->set_end_names(source_reference_.name(), target_reference_.name(), false);
    return op;
}

std::unique_ptr<operation> transformation_definition::create_operation() const
{
    if (!transformation_)
        return nullptr;
    std::unique_ptr<operation> op = transformation_->create_operation();
    if (op)
        op->set_end_names(source_reference_.name(), target_reference_.name(), false);
    return op;
}

void transformation_definition::reverse()
{
    std::swap(source_reference_, target_reference_);
    // Must follow the swap: "A to B" becomes "B to A". A name set by hand is overwritten as well
    // when both references are named.
    update_name();
    if (transformation_) {
        transformation_->reverse();
        transformation_->reset_operation();
    }
}

operation* transformation_definition::reverse_operation()
{
    // Has to be read before reverse, which drops the cached operation and would make the answer
    // false each time.
    const bool had_operation = cached_operation() != nullptr;
    reverse();
    if (!transformation_ || !had_operation)
        return nullptr;
    return get_operation();
}

bool transformation_definition::is_built_in() const
{
    // Either source is enough: a built-in transformation marks its entry as built in whatever the
    // entry's own status.
    if (transformation_ && transformation_->is_built_in())
        return true;
    return status() == status_built_in;
}

void transformation_definition::set_default_unit()
{
    unit_ = unit_of_measure::meter();
    normalize_unit();
}

void transformation_definition::set_default_area()
{
    set_world_area();
    normalize_area();
}

} // namespace Hvl::geo2
