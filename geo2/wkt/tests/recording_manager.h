// Test equipment: a coordinate manager and a transform manager that keep
// what the WKT builder gives them in plain lists and answer the look-ups in
// their simplest documented form, so that builder and writer tests (and the
// fuzz entry point) run without the real managers. Calls of
// prepare_operations and initialize are counted. Components are kept as
// given: the copy forms clone, the unique_ptr forms take the object over.
#pragma once

#include "foundation/string_utils.h"
#include "geo2/grids/engineering_datum.h"
#include "geo2/grids/projection_holder.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/coordinate_manager_interface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wkt_test {

// A datum's position in datums_ is its handle: the current datum, the WGS 84 record and the
// vertical records all refer to it by that index. Datums are appended and not removed or
// reordered, so an index stays good for the manager's life. A datum pointer does not: adding
// another datum can move the vector's storage.
class recording_manager : public Hvl::geo2::wkt::coordinate_manager_interface {
public:
    using geodetic_datum = Hvl::geo2::geodetic_datum;
    using transformation = Hvl::geo2::transformation;
    using transformation_definition = Hvl::geo2::transformation_definition;
    using unit_of_measure = Hvl::geo2::unit_of_measure;

    recording_manager() = default;
    // Written out because the transformation definitions and the engineering datum are held by
    // unique_ptr and have to be copied object by object. A new member must be added here as well,
    // or clone() would return it in its default state.
    recording_manager(const recording_manager& other)
        : name_(other.name_), authority_(other.authority_), length_unit_(other.length_unit_),
          angle_unit_(other.angle_unit_), initialized_(other.initialized_), datums_(other.datums_),
          current_index_(other.current_index_), current_name_(other.current_name_),
          wgs84_index_(other.wgs84_index_), crs_name_(other.crs_name_), projection_(other.projection_),
          verticals_(other.verticals_), prepare_calls_(other.prepare_calls_),
          initialize_calls_(other.initialize_calls_), geocentric_(other.geocentric_)
    {
        for (const auto& t : other.transformations_)
            transformations_.push_back(std::make_unique<transformation_definition>(*t));
        if (other.engineering_)
            engineering_ = std::make_unique<Hvl::geo2::engineering_datum>(*other.engineering_);
    }
    // Copies are made by construction alone, through clone(); assignment would need the same deep
    // copy a second time.
    recording_manager& operator=(const recording_manager&) = delete;

    std::unique_ptr<coordinate_manager_interface> create_empty() const override
    {
        return std::make_unique<recording_manager>();
    }
    // The copy takes the call counters and the initialized flag along, so a clone starts with the
    // counts its source had at that moment.
    std::unique_ptr<coordinate_manager_interface> clone() const override
    {
        return std::make_unique<recording_manager>(*this);
    }

    const std::string& name() const override { return name_; }
    void set_name(const std::string& name) override { name_ = name; }
    const Hvl::geo2::authority& get_authority() const override { return authority_; }
    void set_authority(const Hvl::geo2::authority& authority) override { authority_ = authority; }
    const unit_of_measure& length_unit() const override { return length_unit_; }
    void set_length_unit(const unit_of_measure& unit) override { length_unit_ = unit; }
    const unit_of_measure& angle_unit() const override { return angle_unit_; }
    void set_angle_unit(const unit_of_measure& unit) override { angle_unit_ = unit; }
    bool is_initialized() const override { return initialized_; }

    // A name that find_datum_index already finds is refused with -1 and the list stays as it was;
    // otherwise the result is the new index, 0 for the first datum. The new datum is not selected
    // here.
    int32_t add_datum(const geodetic_datum& datum) override
    {
        if (find_datum_index(datum.name()) >= 0)
            return -1;
        datums_.push_back(datum);
        return static_cast<int32_t>(datums_.size()) - 1;
    }
    int32_t datum_count() const override { return static_cast<int32_t>(datums_.size()); }
    // The -1 of a failed look-up may be passed straight in and gives nullptr, which the look-ups
    // by name and the current_datum forms rely on.
    geodetic_datum* datum_at(int32_t index) override
    {
        return in_range(index, datums_.size()) ? &datums_[static_cast<size_t>(index)] : nullptr;
    }
    const geodetic_datum* datum_at(int32_t index) const override
    {
        return in_range(index, datums_.size()) ? &datums_[static_cast<size_t>(index)] : nullptr;
    }
    std::string datum_name(int32_t index) const override
    {
        const geodetic_datum* d = datum_at(index);
        return d ? d->name() : std::string();
    }
    // The current datum is asked first. Its name can be changed by set_component_name without a
    // check for duplicates, and if two datums then share a name, the current one wins over an
    // earlier one in the list.
    const geodetic_datum* find_datum_by_name(const std::string& name) const override
    {
        const geodetic_datum* current = current_datum();
        if (current && Hvl::equals(current->name(), name, true))
            return current;
        return datum_at(find_datum_index(name));
    }
    int32_t find_datum_index(const std::string& name) const override
    {
        for (size_t i = 0; i < datums_.size(); ++i)
            if (Hvl::equals(datums_[i].name(), name, true))
                return static_cast<int32_t>(i);
        return -1;
    }
    // The first index found is kept and returned by later calls without a new search. ITRF names
    // are tried after the WGS 84 search has failed, and just when the caller allows it.
    int32_t find_wgs84_datum(bool allow_itrf) override
    {
        if (wgs84_index_ < 0)
            wgs84_index_ = find_datum_containing({"WGS", "84"});
        if (wgs84_index_ < 0 && allow_itrf)
            wgs84_index_ = find_datum_containing({"ITRF"});
        return wgs84_index_;
    }
    // Reports the remembered index without searching, so it is -1 until find_wgs84_datum has found
    // a datum.
    int32_t wgs84_datum_index() const override { return wgs84_index_; }
    // The name is remembered even when no datum has it, and the result is then -1. If no datum was
    // selected before, one added later under that name becomes the current one, because
    // find_current_datum_index falls back to the name.
    int32_t select_datum(const std::string& name) override
    {
        current_name_ = name;
        int32_t index = find_datum_index(name);
        if (index >= 0)
            current_index_ = index;
        return index;
    }
    geodetic_datum* current_datum() override
    {
        return datum_at(find_current_datum_index());
    }
    const geodetic_datum* current_datum() const override
    {
        return datum_at(find_current_datum_index());
    }
    const std::string& current_datum_name() const override { return current_name_; }
    // A selected index goes before the name; the name is searched for while no selection has
    // succeeded yet. The result is -1 when neither leads to a datum.
    int32_t find_current_datum_index() const override
    {
        return current_index_ >= 0 ? current_index_ : find_datum_index(current_name_);
    }

    void set_geocentric(bool geocentric) override { geocentric_ = geocentric; }
    bool is_geocentric() const override { return geocentric_; }
    int32_t coordinate_kind(bool internal) const override
    {
        namespace w = Hvl::geo2::wkt;
        // Geocentric wins over a projection that may be set, and its kind is returned without the
        // engineering and vertical bits.
        if (geocentric_)
            return internal ? w::coordinate_kind_geocentric_internal : w::coordinate_kind_geocentric;
        int32_t kind = map_projection() ? (internal ? w::coordinate_kind_projected_internal
                                                    : w::coordinate_kind_projected)
                                        : (internal ? w::coordinate_kind_geographic_internal
                                                    : w::coordinate_kind_geographic);
        // The engineering datum alone is not enough: set_component_name can create one that has a
        // name and no grid, and that one leaves the bit clear.
        if (engineering_ && engineering_->engineering_grid())
            kind |= w::coordinate_kind_engineering_bit;
        // A vertical record of any datum sets the bit, not just one of the current datum.
        if (!verticals_.empty())
            kind |= w::coordinate_kind_vertical_bit;
        return kind;
    }

    // Selector 2 names the current record (or, without one, selects the
    // datum of that name), 4 and 8 the components, 32 the current datum's
    // vertical record, 255 the own name; 12 is kept here.
    void set_component_name(int32_t selector, const std::string& name) override
    {
        namespace w = Hvl::geo2::wkt;
        switch (selector) {
        case w::component_current_datum:
            // Renaming works on the stored record in place, so its index stays the same.
            // current_name_ is changed with it because component_name and the look-up by name read
            // that copy.
            if (geodetic_datum* current = current_datum()) {
                current->set_name(name);
                current_name_ = name;
            } else {
                select_datum(name);
            }
            return;
        case w::component_projection:
            projection_.set_name(name);
            return;
        case w::component_engineering_datum:
            // A name may arrive before the grid, so an empty engineering datum is created to hold
            // it; set_engineering_datum_item later works on the same object.
            if (!engineering_)
                engineering_ = std::make_unique<Hvl::geo2::engineering_datum>();
            engineering_->set_name(name);
            return;
        case w::component_vertical_record:
            // Without a vertical record for the current datum the name is dropped; no record is
            // created for it.
            if (Hvl::geo2::vertical_datum* v = vertical_record_of(find_current_datum_index()))
                v->set_name(name);
            return;
        case w::component_crs_name:
            crs_name_ = name;
            return;
        case w::component_own_name:
            name_ = name;
            return;
        default:
            return;
        }
    }
    // With fallback set, an unnamed projection or engineering datum answers with the name of the
    // map projection or grid it holds. Without such an object the result is the empty name.
    std::string component_name(int32_t selector, bool fallback) const override
    {
        namespace w = Hvl::geo2::wkt;
        switch (selector) {
        case w::component_current_datum:
            return current_name_;
        case w::component_projection:
            if (projection_.name().empty() && fallback && projection_.map_projection())
                return projection_.map_projection()->name();
            return projection_.name();
        case w::component_engineering_datum:
            if (!engineering_)
                return {};
            if (engineering_->name().empty() && fallback && engineering_->engineering_grid())
                return engineering_->engineering_grid()->name();
            return engineering_->name();
        case w::component_vertical_record: {
            const Hvl::geo2::vertical_datum* v = find_vertical_record(find_current_datum_index());
            // The record's own name comes first; when the record is absent or unnamed, the current
            // datum name stands in if fallback is set, else the result is empty.
            return v && !v->name().empty() ? v->name() : fallback ? current_name_ : std::string();
        }
        case w::component_crs_name:
            return crs_name_;
        case w::component_own_name:
            return name_;
        default:
            return {};
        }
    }

    // The definition is stored as a copy without a check that its datums are known or that the
    // pair is new; the result is its index.
    int32_t add_transformation(const transformation_definition& definition) override
    {
        transformations_.push_back(std::make_unique<transformation_definition>(definition));
        return static_cast<int32_t>(transformations_.size()) - 1;
    }
    int32_t add_transformation_between(const std::string& source_datum, const std::string& target_datum,
                                       std::unique_ptr<transformation> t) override
    {
        // Both datums must already have been added and the two names must differ, else the result
        // is -1. The transformation was passed by value, so it is destroyed on refusal and the
        // caller does not get it back.
        if (!t || source_datum == target_datum || find_datum_index(source_datum) < 0 ||
            find_datum_index(target_datum) < 0)
            return -1;
        auto definition = std::make_unique<transformation_definition>();
        definition->set_transformation(std::move(t));
        definition->set_source_and_target_names(source_datum, target_datum, true);
        transformations_.push_back(std::move(definition));
        return static_cast<int32_t>(transformations_.size()) - 1;
    }
    int32_t add_transformation_between(const std::string& source_datum, const std::string& target_datum,
                                       const transformation& copied) override
    {
        // The clone is a unique_ptr and so selects the other overload, which makes the same
        // checks; the caller's object is left alone.
        return add_transformation_between(source_datum, target_datum, copied.clone());
    }
    int32_t transformation_count() const override { return static_cast<int32_t>(transformations_.size()); }
    const transformation_definition* transformation_at_const(int32_t index) const override
    {
        return in_range(index, transformations_.size()) ? transformations_[static_cast<size_t>(index)].get()
                                                         : nullptr;
    }
    // A copy of the stored definition's transformation from the current
    // datum to the WGS 84 record, when there is exactly that definition.
    std::unique_ptr<transformation> transformation_to_wgs84() const override
    {
        const geodetic_datum* current = current_datum();
        // This method is const and cannot remember what it finds, so it uses the kept index when
        // there is one and otherwise searches for WGS 84 again. ITRF names are not searched here,
        // but an ITRF index kept by find_wgs84_datum is used.
        const geodetic_datum* wgs84 = datum_at(wgs84_index_ >= 0 ? wgs84_index_ : find_datum_containing({"WGS", "84"}));
        if (!current || !wgs84)
            return nullptr;
        // The first definition that fits wins. Definitions without a transformation are passed
        // over, and one stored in the opposite direction, from WGS 84 to the current datum, does
        // not count.
        for (const auto& d : transformations_)
            if (d->get_transformation() && Hvl::equals(d->source_reference().name(), current->name(), true) &&
                Hvl::equals(d->target_reference().name(), wgs84->name(), true))
                return d->get_transformation()->clone();
        return nullptr;
    }

    // One vertical record per datum: a record given for a datum that has
    // one replaces it.
    void add_vertical_datum(const Hvl::geo2::vertical_datum& datum) override
    {
        const int32_t index = find_datum_index(datum.model_reference_name());
        // Replacement needs a known datum. Records whose datum name is not found are all given
        // index -1, and they are appended side by side instead of replacing each other.
        if (Hvl::geo2::vertical_datum* existing = index >= 0 ? vertical_record_of(index) : nullptr) {
            *existing = datum;
            // The assignment has also overwritten the index with whatever the given record
            // carried, so it is set again to the position in this manager.
            existing->set_model_reference_index(index);
            return;
        }
        verticals_.push_back(datum);
        verticals_.back().set_model_reference_index(index);
    }
    // An unknown name is stopped here; passed on as -1, it could match a record that was stored
    // without a known datum.
    const Hvl::geo2::vertical_datum* find_vertical_record_by_datum_name(const std::string& name) const override
    {
        const int32_t index = find_datum_index(name);
        return index >= 0 ? find_vertical_record(index) : nullptr;
    }
    const Hvl::geo2::vertical_datum* find_vertical_record(int32_t datum_index) const override
    {
        for (const auto& v : verticals_)
            if (v.model_reference_index() == datum_index)
                return &v;
        return nullptr;
    }

    // The holder is a member, so this pointer is not null even before a projection is set;
    // map_projection() is the one to test for that.
    Hvl::geo2::projection* projection() override { return &projection_; }
    const Hvl::geo2::projection* projection() const override { return &projection_; }
    const Hvl::geo2::map_projection* map_projection() const override { return projection_.map_projection(); }
    const Hvl::geo2::projection* projection_for_datum(const std::string& datum_name) const override
    {
        const int32_t index = find_datum_index(datum_name);
        // There is one projection, and it belongs to the current datum. The test for index >= 0
        // keeps an unknown name from matching a missing current datum, where both indices would be
        // -1.
        return index >= 0 && index == find_current_datum_index() ? &projection_ : nullptr;
    }
    void set_map_projection(std::unique_ptr<Hvl::geo2::map_projection> p) override
    {
        // release() gives up ownership because with the flag false the holder takes the object
        // over; with get() it would be deleted twice.
        projection_.set_map_projection(p.release(), false);
    }
    // The holder clones what it is given with the flag set.
    void set_map_projection(const Hvl::geo2::map_projection& copied) override
    {
        // The cast is there because the holder has one setter with a non-const pointer for both
        // the copying and the owning form.
        projection_.set_map_projection(const_cast<Hvl::geo2::map_projection*>(&copied), true);
    }
    void set_correction_grid(std::unique_ptr<Hvl::geo2::shift_grid> grid) override
    {
        // The correction grid is kept in the projection holder, with the same meaning of the flag
        // as for the map projection: false hands over, true copies.
        projection_.set_shift_grid(grid.release(), false);
    }
    void set_correction_grid(const Hvl::geo2::shift_grid& copied) override
    {
        projection_.set_shift_grid(const_cast<Hvl::geo2::shift_grid*>(&copied), true);
    }

    // Null until a name, a grid or a whole engineering datum has been given.
    Hvl::geo2::engineering_datum* engineering_datum() override { return engineering_.get(); }
    const Hvl::geo2::engineering_datum* engineering_datum() const override { return engineering_.get(); }
    // Replaces the whole object, name and grid included, so pointers obtained earlier from
    // engineering_datum() are no longer valid.
    void set_engineering_datum(const Hvl::geo2::engineering_datum& datum) override
    {
        engineering_ = std::make_unique<Hvl::geo2::engineering_datum>(datum);
    }
    void set_engineering_datum_item(std::unique_ptr<Hvl::geo2::engineering_grid> grid) override
    {
        // The grid can come first as well; a datum that already exists is kept and just receives
        // the grid.
        if (!engineering_)
            engineering_ = std::make_unique<Hvl::geo2::engineering_datum>();
        engineering_->set_operation(grid.release(), false);
    }
    // The datum clones what it is given with the flag set.
    void set_engineering_datum_item(const Hvl::geo2::engineering_grid& copied) override
    {
        if (!engineering_)
            engineering_ = std::make_unique<Hvl::geo2::engineering_datum>();
        engineering_->set_operation(const_cast<Hvl::geo2::engineering_grid*>(&copied), true);
    }

    // The WGS 84 record is looked up before initialize. Since initialize is called from here, one
    // call raises both counters: prepare_operations followed by a direct initialize leaves 1 and
    // 2.
    void prepare_operations() override
    {
        ++prepare_calls_;
        find_wgs84_datum(true);
        initialize();
    }
    void initialize() override
    {
        ++initialize_calls_;
        // Without a datum the manager stays uninitialized, though the call is counted. Once the
        // flag is set, further calls change nothing but the counter.
        if (!initialized_ && !datums_.empty())
            initialized_ = true;
    }

    // What the tests look at besides the interface.
    int32_t prepare_calls() const { return prepare_calls_; }
    int32_t initialize_calls() const { return initialize_calls_; }
    int32_t vertical_record_count() const { return static_cast<int32_t>(verticals_.size()); }
    // Lets a test put the flag in either state directly, without datums and without touching the
    // counters.
    void set_initialized(bool initialized) { initialized_ = initialized; }

private:
    // The sign is tested first, so a negative index is refused before the cast could turn it into
    // a large unsigned number.
    static bool in_range(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

    // Takes the first match in the order the datums were added and returns -1 without one.
    int32_t find_datum_containing(const std::vector<std::string>& words) const
    {
        for (size_t i = 0; i < datums_.size(); ++i)
            if (Hvl::contains_any(datums_[i].name(), words, true, true))
                return static_cast<int32_t>(i);
        return -1;
    }
    // The writable counterpart of find_vertical_record, used inside the class to rename or replace
    // a record.
    Hvl::geo2::vertical_datum* vertical_record_of(int32_t datum_index)
    {
        for (auto& v : verticals_)
            if (v.model_reference_index() == datum_index)
                return &v;
        return nullptr;
    }

    std::string name_;
    Hvl::geo2::authority authority_;
    unit_of_measure length_unit_;
    unit_of_measure angle_unit_;
    bool initialized_ = false;
    std::vector<geodetic_datum> datums_;
    // Set by select_datum alone, and just when the name was found.
    int32_t current_index_ = -1;
    // May name a datum that is not in the list, as after select_datum with an unknown name.
    std::string current_name_;
    int32_t wgs84_index_ = -1;
    std::string crs_name_;
    // Held by pointer so that a definition obtained from transformation_at_const stays where it is
    // when more are added.
    std::vector<std::unique_ptr<transformation_definition>> transformations_;
    Hvl::geo2::projection projection_;
    std::unique_ptr<Hvl::geo2::engineering_datum> engineering_;
    // Held by value, so a pointer to a record is good until the next record is appended.
    std::vector<Hvl::geo2::vertical_datum> verticals_;
    int32_t prepare_calls_ = 0;
    int32_t initialize_calls_ = 0;
    bool geocentric_ = false;
};

// Keeps its own clone of each manager added, at the index returned. Changes made afterwards to the
// caller's manager are not seen here; a test that wants the stored state has to go through
// manager_at.
class recording_transform_manager : public Hvl::geo2::wkt::transform_manager_interface {
public:
    std::unique_ptr<Hvl::geo2::wkt::coordinate_manager_interface> create_coordinate_manager() const override
    {
        return std::make_unique<recording_manager>();
    }
    int32_t add_coordinate_manager(const Hvl::geo2::wkt::coordinate_manager_interface& manager) override
    {
        managers_.push_back(manager.clone());
        return static_cast<int32_t>(managers_.size()) - 1;
    }
    // An index outside the list, -1 included, gives nullptr. The managers are held by pointer, so
    // a result remains valid when others are added.
    Hvl::geo2::wkt::coordinate_manager_interface* manager_at(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < managers_.size() ? managers_[static_cast<size_t>(index)].get()
                                                                           : nullptr;
    }
    const Hvl::geo2::wkt::coordinate_manager_interface* manager_at(int32_t index) const override
    {
        return index >= 0 && static_cast<size_t>(index) < managers_.size() ? managers_[static_cast<size_t>(index)].get()
                                                                           : nullptr;
    }
    size_t size() const { return managers_.size(); }

private:
    std::vector<std::unique_ptr<Hvl::geo2::wkt::coordinate_manager_interface>> managers_;
};

} // namespace wkt_test
