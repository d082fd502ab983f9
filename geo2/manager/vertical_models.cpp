// The vertical models of a datum's vertical record, as the manager's
// callers add and look them up; and the units a definition leaves unnamed.
#include "geo2/manager/coordinate_manager.h"

#include "geo2/projections/map_projection.h"

#include <cmath>

namespace Hvl::geo2 {

namespace {

// Offsets this small are no offset.
constexpr double smallest_offset = 2.220446049250313e-16;

} // namespace

// Null covers both a datum without a record and a record without models, so a caller that gets a
// list can count on at least one entry.
const vertical_datum::model_list* coordinate_manager::vertical_models(int32_t datum_index) const
{
    const vertical_datum* record = find_vertical_record(resolve_datum_index(datum_index));
    return record && !record->models().empty() ? &record->models() : nullptr;
}

// A name that is not found stops here, so its negative index never reaches resolve_datum_index in
// the overload.
const vertical_datum::model_list* coordinate_manager::vertical_models(const std::string& datum_name) const
{
    const int32_t index = find_datum_index(datum_name);
    return index < 0 ? nullptr : vertical_models(index);
}

// The index is resolved first, so that the name, the record and the model all refer to the same
// datum. A missing geoid or an unresolved index returns before add_vertical_record is reached, so
// a refused call adds no record.
vertical_model* coordinate_manager::add_geoid_model(const geoid* g, int32_t datum_index, int32_t kind)
{
    const int32_t index = resolve_datum_index(datum_index);
    if (!g || index < 0)
        return nullptr;
    const std::string name = datum_name(index);
    vertical_datum* record = add_vertical_record("", name);
    return record ? record->add_geoid_model(g, name, index, kind) : nullptr;
}

vertical_model* coordinate_manager::add_geoid_model_by_name(const geoid* g, const std::string& datum_name,
                                                            int32_t kind)
{
    const int32_t index = find_datum_index(datum_name);
    return index < 0 ? nullptr : add_geoid_model(g, index, kind);
}

// Only an exact zero is refused here, while the overload with a unit refuses everything up to
// smallest_offset: 1e-16 passes this test but not that one.
vertical_model* coordinate_manager::add_fixed_offset(double offset_m, const std::string& datum_name)
{
    const int32_t index = find_datum_index(datum_name);
    if (offset_m == 0.0 || index < 0)
        return nullptr;
    // The parameter hides the method of the same name, hence this->. The record is asked for under
    // the name the manager holds at the index, not under the caller's text.
    const std::string name = this->datum_name(index);
    vertical_datum* record = add_vertical_record("", name);
    return record ? record->add_fixed_offset_model(offset_m, name, index) : nullptr;
}

vertical_model* coordinate_manager::add_fixed_vertical_offset(double value, const unit_of_measure& unit,
                                                              int32_t datum_index)
{
    const int32_t index = resolve_datum_index(datum_index);
    // The limit applies to the number as given, before its unit plays a part: -1e-16 counts as no
    // offset, 1e-15 goes on to the record.
    if (std::fabs(value) <= smallest_offset || index < 0)
        return nullptr;
    const std::string name = this->datum_name(index);
    vertical_datum* record = add_vertical_record("", name);
    return record ? record->add_fixed_offset_model(value, unit, name, index) : nullptr;
}

// A lookup only: it goes through find_vertical_record, where the add methods use
// add_vertical_record, so asking for a model does not create a record.
vertical_model* coordinate_manager::find_vertical_model(int32_t model_id, const std::string& model_file,
                                                        const std::string& datum_name) const
{
    const int32_t index = find_datum_index(datum_name);
    const vertical_datum* record = find_vertical_record(index);
    return record ? record->find_model(model_id, model_file, this->datum_name(index), index) : nullptr;
}

vertical_model* coordinate_manager::find_geoid_model(const geoid* g, const std::string& datum_name) const
{
    const int32_t index = find_datum_index(datum_name);
    const vertical_datum* record = find_vertical_record(index);
    return record && g ? record->find_geoid_model(g, this->datum_name(index), index) : nullptr;
}

vertical_model* coordinate_manager::find_fixed_offset_model(double offset_m, const std::string& datum_name) const
{
    const int32_t index = find_datum_index(datum_name);
    const vertical_datum* record = find_vertical_record(index);
    // Zero is refused as in add_fixed_offset, so a search for no offset finds no model.
    if (!record || offset_m == 0.0)
        return nullptr;
    return record->find_fixed_offset_model(offset_m, this->datum_name(index), index);
}

vertical_model* coordinate_manager::find_fixed_offset_model(double value, const unit_of_measure& unit,
                                                            const std::string& datum_name) const
{
    const int32_t index = find_datum_index(datum_name);
    const vertical_datum* record = find_vertical_record(index);
    if (!record || std::fabs(value) <= smallest_offset)
        return nullptr;
    return record->find_fixed_offset_model(value, unit, this->datum_name(index), index);
}

bool coordinate_manager::replace_fixed_offset(const std::string& datum_name, double old_offset_m,
                                              double new_offset_m)
{
    const int32_t index = find_datum_index(datum_name);
    vertical_datum* record = find_vertical_record(index);
    if (!record)
        return false;
    // The record takes the new offset before the old one, the reverse of this method's own order.
    // With a record present, an old offset of zero gives true even when the record replaced
    // nothing.
    return record->replace_fixed_offset_model(new_offset_m, old_offset_m, this->datum_name(index), index) ||
           old_offset_m == 0.0;
}

// Success depends on the record alone here: an old value of zero gets no special treatment, unlike
// in the overload without a unit.
bool coordinate_manager::replace_fixed_offset(const std::string& datum_name, double old_value, double new_value,
                                              const unit_of_measure& unit)
{
    const int32_t index = find_datum_index(datum_name);
    vertical_datum* record = find_vertical_record(index);
    return record &&
           record->replace_fixed_offset_model(new_value, old_value, unit, this->datum_name(index), index) != nullptr;
}

bool coordinate_manager::set_fixed_offset(const std::string& datum_name, double offset_m)
{
    const int32_t index = find_datum_index(datum_name);
    vertical_datum* record = find_vertical_record(index);
    if (!record)
        return false;
    // The record is called first in every case, being on the left of the ||; an offset of zero
    // then gives true even if no model comes back.
    return record->set_fixed_offset_model(offset_m, this->datum_name(index), index) || offset_m == 0.0;
}

bool coordinate_manager::set_fixed_offset(const std::string& datum_name, double value, const unit_of_measure& unit)
{
    const int32_t index = find_datum_index(datum_name);
    vertical_datum* record = find_vertical_record(index);
    return record && record->set_fixed_offset_model(value, unit, this->datum_name(index), index) != nullptr;
}

// A datum without a record gives 0.0, which a caller cannot tell from a real result of zero.
double coordinate_manager::fixed_offsets(int32_t datum_index) const
{
    const vertical_datum* record = find_vertical_record(resolve_datum_index(datum_index));
    return record ? record->fixed_offsets(-1) : 0.0;
}

double coordinate_manager::fixed_offset_value(int32_t datum_index, const unit_of_measure& unit) const
{
    const vertical_datum* record = find_vertical_record(resolve_datum_index(datum_index));
    return record ? record->fixed_offset_value(-1, unit) : 0.0;
}

// Units

namespace {

// Both parts are needed: a code of 0 or above and a name. A code of 0 passes.
bool has_unit_authority(const unit_of_measure& unit)
{
    return unit.authority_code() >= 0 && !unit.name().empty();
}

} // namespace

// Fills in the unit from the map projection only when the manager's own is unnamed with a factor
// of exactly 1. An unnamed unit of factor 0.3048 is kept, since replacing it would change the
// scale of the coordinates.
void coordinate_manager::resolve_linear_unit()
{
    if (has_unit_authority(linear_unit_) || !linear_unit_.name().empty() || linear_unit_.factor() != 1.0)
        return;
    const geo2::map_projection* mp = projection_.map_projection();
    if (mp && has_unit_authority(mp->linear_unit()))
        linear_unit_ = resolve_unit_of_measure(mp->linear_unit(), 1);
}

// The same rule as for the linear unit, with the current datum as the source. Without a datum, or
// if its unit lacks a name or code, the unit stays as it was.
void coordinate_manager::resolve_angular_unit()
{
    if (has_unit_authority(angular_unit_) || !angular_unit_.name().empty() || angular_unit_.factor() != 1.0)
        return;
    const geodetic_datum* current = current_datum();
    if (current && has_unit_authority(current->unit()))
        angular_unit_ = resolve_unit_of_measure(current->unit(), 2);
}

} // namespace Hvl::geo2
