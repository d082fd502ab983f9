/*
 * Holds the datums, vertical records, transformation definitions, projection and engineering datum
 * of one coordinate system, and keeps the names and indices that tie them together in step. Datums
 * sit in a list and are addressed by index; one of them is the current datum, and the projection
 * and engineering datum count as belonging to it alone. datum_index() turns a name into an index
 * by exact match, then by words, then by falling back to the current datum, while
 * find_datum_index() reports a miss as -1. A change of names or of the selection must be followed
 * by names_changed(), which drops remembered lookups. The operation lists are derived from the
 * records, so they are cleared when records are added and prepared again after a rename or
 * replacement on a prepared manager.
 */
#include "geo2/manager/coordinate_manager.h"

#include "foundation/string_utils.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/map_projection.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace Hvl::geo2 {

namespace {

// The empty state of the convergence and scale caches. NaN compares unequal to everything, itself
// included, so no computed value can be mistaken for it.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The words of a datum name: letters and digits parted, then cut at
// blanks and underscores ("WGS84" gives "WGS", "84").
std::vector<std::string> name_words(const std::string& name)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : Hvl::separate_letters_and_digits(name)) {
        if (c == ' ' || c == '_') {
            // Skipping empty words lets runs such as "ED_ 50" give two words rather than three.
            // The clear below also brings the moved-from string back to a known state before it is
            // used again.
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator behind it, so the loop leaves it here to be added.
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool has_all_words(const std::string& text, const std::vector<std::string>& words)
{
    return Hvl::contains_any(text, words, true, true);
}

// Code 0 counts as set; a negative code or an empty name does not. The fallbacks in
// component_authority() pass over authorities that fail this test.
bool authority_set(const geo2::authority& a)
{
    return a.code() >= 0 && !a.name().empty();
}

const std::string& ellipsoid_name(const geodetic_datum& d)
{
    return static_cast<const geodetic_item&>(d.ellipsoid()).name();
}

// The datum's name or its ellipsoid's holds every word.
bool named_by_words(const geodetic_datum& d, const std::vector<std::string>& words)
{
    return has_all_words(d.name(), words) || has_all_words(ellipsoid_name(d), words);
}

} // namespace

// The caches start as NaN, the same state reset_caches() restores, and both policies start in mode
// 0 as after clear().
coordinate_manager::coordinate_manager()
    : convergence_cache_(nan_value), scale_cache_{nan_value, nan_value}, second_policy_(0), result_policy_(0)
{
}

// The caches are not taken over, so the copy computes its own values. The selected index is not
// copied either: the header brings the name of the current datum in datum_item_, from which the
// index can be found again once the records are there.
coordinate_manager::coordinate_manager(const coordinate_manager& other)
    : authorized_alias_item(other), convergence_cache_(nan_value), scale_cache_{nan_value, nan_value},
      second_policy_(0), result_policy_(0)
{
    copy_header_from(other);
    copy_from(other);
}

coordinate_manager& coordinate_manager::operator=(const coordinate_manager& other)
{
    // Without this test clear() would empty the very object that is about to be copied.
    if (this == &other)
        return *this;
    clear();
    authorized_alias_item::operator=(other);
    copy_header_from(other);
    copy_from(other);
    return *this;
}

// The operation lists point into the records the other held, so the moved
// manager is prepared again on its own records.
coordinate_manager::coordinate_manager(coordinate_manager&& other) noexcept : coordinate_manager(other)
{
    // A named rvalue reference is an lvalue, so the delegation above runs the copy constructor.
    // Moving therefore costs a full copy, and this call then empties the source.
    other.clear();
}

coordinate_manager& coordinate_manager::operator=(coordinate_manager&& other) noexcept
{
    // The cast picks the copy assignment, so this does not call itself. The test keeps a self-move
    // from clearing the manager.
    if (this != &other) {
        *this = static_cast<const coordinate_manager&>(other);
        other.clear();
    }
    return *this;
}

coordinate_manager::~coordinate_manager() { clear(); }

std::unique_ptr<wkt::coordinate_manager_interface> coordinate_manager::create_empty() const
{
    return std::make_unique<coordinate_manager>();
}

std::unique_ptr<wkt::coordinate_manager_interface> coordinate_manager::clone() const
{
    return std::make_unique<coordinate_manager>(*this);
}

int32_t coordinate_manager::add_transformation_between(const std::string& source_name, const std::string& target_name,
                                                       std::unique_ptr<transformation> t)
{
    // The four-argument overload puts the released pointer into a unique_ptr as its first step, so
    // a transformation it refuses is deleted and not leaked.
    return add_transformation_between(source_name, target_name, t.release(), false);
}

int32_t coordinate_manager::add_transformation_between(const std::string& source_name, const std::string& target_name,
                                                       const transformation& copied)
{
    // The const_cast only fits the shared signature. With the copy flag set the pointer goes to
    // set_transformation_copy() and the caller keeps its object.
    return add_transformation_between(source_name, target_name, const_cast<transformation*>(&copied), true);
}

void coordinate_manager::set_map_projection(std::unique_ptr<geo2::map_projection> projection)
{
    set_map_projection(projection.release(), false);
}

// The holder clones what it is given with the copy flag set.
void coordinate_manager::set_map_projection(const geo2::map_projection& copied)
{
    set_map_projection(const_cast<geo2::map_projection*>(&copied), true);
}

void coordinate_manager::set_correction_grid(std::unique_ptr<geo2::shift_grid> grid)
{
    set_correction_grid(grid.release(), false);
}

void coordinate_manager::set_correction_grid(const geo2::shift_grid& copied)
{
    set_correction_grid(const_cast<geo2::shift_grid*>(&copied), true);
}

void coordinate_manager::set_engineering_datum_item(std::unique_ptr<geo2::engineering_grid> item)
{
    set_engineering_datum_item(item.release(), false);
}

void coordinate_manager::set_engineering_datum_item(const geo2::engineering_grid& copied)
{
    set_engineering_datum_item(const_cast<geo2::engineering_grid*>(&copied), true);
}

// Takes the plain values, which need no records to exist. Of the indices neither the current one
// nor those of the reference and WGS 84 datums are copied; only reference_code_ is.
void coordinate_manager::copy_header_from(const coordinate_manager& other)
{
    linear_unit_ = other.linear_unit_;
    angular_unit_ = other.angular_unit_;
    datum_item_ = other.datum_item_;
    crs_item_ = other.crs_item_;
    reference_code_ = other.reference_code_;
    geocentric_ = other.geocentric_;
    second_policy_ = other.second_policy_;
    result_policy_ = other.result_policy_;
}

void coordinate_manager::copy_from(const coordinate_manager& other)
{
    // Datums come first because transformations and vertical records refer to them by index. They
    // are added in their old order, so record 2 of the other is record 2 here as long as
    // add_datum() refuses none as a duplicate.
    for (const geodetic_datum& d : other.datums_)
        add_datum(d);
    // Each definition is copied into an object of its own, so the two managers share no entry and
    // either may be cleared first.
    for (const auto& t : other.transformations_)
        transformations_.push_back(std::make_unique<transformation_definition>(*t));
    vertical_datums_ = other.vertical_datums_;
    projection_ = other.projection_;
    engineering_datum_ = other.engineering_datum_;
    grid_files_ = other.grid_files_;
    // The copy ends in the same stage as its source: a prepared one gets operations built on its
    // own records, any other is just initialised.
    if (other.is_prepared())
        prepare_operations();
    else
        initialize();
}

void coordinate_manager::names_changed()
{
    // The counter is shared by all managers and atomic, so two managers do not get the same
    // version. A version kept from one manager thus cannot pass for the state of another, or for
    // an earlier state of the same one.
    static std::atomic<uint64_t> versions{0};
    resolved_names_.clear();
    resolution_version_ = ++versions;
}

void coordinate_manager::reset_caches()
{
    convergence_cache_ = nan_value;
    scale_cache_[0] = scale_cache_[1] = nan_value;
}

// Brings everything back to the state of a new manager except the name and authority of the
// manager itself, which sit in the base class and stay. The destructor, both assignments and the
// move constructor rely on it.
void coordinate_manager::clear()
{
    linear_unit_ = unit_of_measure();
    linear_unit_.set_kind(0);
    angular_unit_ = unit_of_measure();
    angular_unit_.set_kind(0);
    reset_caches();
    second_policy_.set_mode(0);
    result_policy_.set_mode(0);
    grid_files_.clear();
    geocentric_ = false;
    clear_datums();
    vertical_datums_.clear();
    clear_projection();
    clear_engineering_datum();
    datum_operations_.clear();
    transformation_operations_.clear();
    datum_transformations_.clear();
    operations_.clear();
    forget_routes();
    initialized_ = false;
}

// The transformations go with the datums, since they refer to them by name and index. Vertical
// records refer to datums as well but are left alone here; clear() empties them as a separate
// step.
void coordinate_manager::clear_datums()
{
    wgs84_index_ = reference_code_ = reference_index_ = -1;
    datum_item_ = authorized_alias_item();
    current_index_ = -1;
    datums_.clear();
    datum_indices_.clear();
    names_changed();
    forget_routes();
    transformations_.clear();
    initialized_ = false;
}

// The CRS name and authority are dropped together with the projection. A caller that exchanges the
// projection through set_projection() must therefore set the CRS item afterwards, not before.
void coordinate_manager::clear_projection()
{
    forget_routes();
    crs_item_ = authorized_alias_item();
    projection_.reset();
}

void coordinate_manager::clear_engineering_datum()
{
    forget_routes();
    crs_item_ = authorized_alias_item();
    engineering_datum_.clear_operation();
}

// Datum records

int32_t coordinate_manager::add_datum(const geodetic_datum& datum)
{
    // A datum whose name is already held is refused and the held record stays as it is. The answer
    // -1 thus means a duplicate, not a failure to store.
    if (find_datum_by_name(datum.name()))
        return -1;
    // The datum operations were built for the records held so far, so they are dropped before the
    // list grows.
    datum_operations_.clear();
    datums_.push_back(datum);
    const auto index = static_cast<int32_t>(datums_.size()) - 1;
    datum_indices_[datum.name()] = index;
    names_changed();
    return index;
}

// The result of add_datum() is ignored on purpose of the selection: when the name is already held,
// the existing record is selected and the given datum's data is not taken over.
int32_t coordinate_manager::add_and_select_datum(const geodetic_datum& datum)
{
    add_datum(datum);
    return select_datum(datum.name());
}

geodetic_datum* coordinate_manager::datum_at(int32_t index)
{
    // The const overload does the search. Casting the const away is sound because this overload is
    // called on a manager that is not const.
    return const_cast<geodetic_datum*>(std::as_const(*this).datum_at(index));
}

const geodetic_datum* coordinate_manager::datum_at(int32_t index) const
{
    if (index >= 0)
        return index < datum_count() ? &datums_[static_cast<size_t>(index)] : nullptr;
    if (index == -1)
        return nullptr;
    return find_datum_by_name(datum_name(index));
}

int32_t coordinate_manager::resolve_datum_index(int32_t index) const
{
    // Unlike datum_at(), this falls back to the current datum for -1 and for an index past the
    // end. With three datums, 7 gives the current index here but null from datum_at().
    if (index >= 0 && index < datum_count())
        return index;
    if (index >= -1)
        return current_index_;
    return find_datum_index(datum_name(index));
}

// Resolves a name in three stages: the exact name, an answer remembered from before, and a search
// by words in datum and ellipsoid names. A miss gives the current index, so -1 comes back only
// while no datum is selected. Callers that must tell a miss apart use find_datum_index().
int32_t coordinate_manager::datum_index(const std::string& name) const
{
    if (auto it = datum_indices_.find(name); it != datum_indices_.end())
        return it->second;
    // A remembered miss is stored as -1 and not as the index that was returned, so the fallback is
    // read afresh from current_index_ at each call.
    if (auto it = resolved_names_.find(name); it != resolved_names_.end())
        return it->second >= 0 ? it->second : current_index_;
    int32_t found = -1;
    const std::vector<std::string> words = name_words(name);
    // A name made of blanks and underscores has no words, and the search is skipped for it.
    // Otherwise the first record in list order that fits wins.
    if (!words.empty())
        for (size_t i = 0; i < datums_.size() && found < 0; ++i)
            if (named_by_words(datums_[i], words))
                found = static_cast<int32_t>(i);
    // A const lookup still writes here, so that the word search runs once for a name until
    // names_changed() empties the map.
    resolved_names_.emplace(name, found);
    return found >= 0 ? found : current_index_;
}

int32_t coordinate_manager::find_datum_index(const std::string& name) const
{
    // No record has index -1, so this excludes nothing. A miss is -1, without the word search or
    // the fallback to the current datum that datum_index() has.
    return find_other_datum_index(name, -1);
}

int32_t coordinate_manager::find_other_datum_index(const std::string& name, int32_t excluded) const
{
    for (size_t i = 0; i < datums_.size(); ++i)
        if (static_cast<int32_t>(i) != excluded && Hvl::equals(datums_[i].name(), name, true))
            return static_cast<int32_t>(i);
    return -1;
}

const geodetic_datum* coordinate_manager::find_datum_by_name(const std::string& name) const
{
    return find_other_datum_by_name(name, -1);
}

geodetic_datum* coordinate_manager::find_datum_by_name(const std::string& name)
{
    return const_cast<geodetic_datum*>(std::as_const(*this).find_datum_by_name(name));
}

const geodetic_datum* coordinate_manager::find_other_datum_by_name(const std::string& name, int32_t excluded) const
{
    // The current record is tried first, so it wins if another record bears the same name. On a
    // miss the index search below gives -1, which datum_at() answers with null.
    if (current_index_ >= 0 && current_index_ != excluded && current_index_ < datum_count() &&
        Hvl::equals(datums_[static_cast<size_t>(current_index_)].name(), name, true))
        return &datums_[static_cast<size_t>(current_index_)];
    return datum_at(find_other_datum_index(name, excluded));
}

int32_t coordinate_manager::find_datum_index_containing(const std::vector<std::string>& words) const
{
    return find_other_datum_index_containing(words, -1);
}

// Looks at the ellipsoid's name as well as the datum's, whereas find_other_datum_containing()
// looks at the datum's name alone. The two can therefore disagree for the same words.
int32_t coordinate_manager::find_other_datum_index_containing(const std::vector<std::string>& words,
                                                              int32_t excluded) const
{
    for (size_t i = 0; i < datums_.size(); ++i)
        if (static_cast<int32_t>(i) != excluded && named_by_words(datums_[i], words))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t coordinate_manager::find_greenwich_datum_index_containing(const std::vector<std::string>& words) const
{
    // The longitude must be exactly 0.0; a prime meridian that is merely close to Greenwich does
    // not count.
    for (size_t i = 0; i < datums_.size(); ++i)
        if (datums_[i].meridian().longitude() == 0.0 && named_by_words(datums_[i], words))
            return static_cast<int32_t>(i);
    return -1;
}

// Prefers the current record and then takes the first in list order. The bounds test on
// current_index_ protects the access while nothing is selected.
const geodetic_datum* coordinate_manager::datum_containing(const std::vector<std::string>& words,
                                                           int32_t excluded) const
{
    if (current_index_ >= 0 && current_index_ != excluded && current_index_ < datum_count() &&
        has_all_words(datums_[static_cast<size_t>(current_index_)].name(), words))
        return &datums_[static_cast<size_t>(current_index_)];
    for (size_t i = 0; i < datums_.size(); ++i)
        if (static_cast<int32_t>(i) != excluded && has_all_words(datums_[i].name(), words))
            return &datums_[i];
    return nullptr;
}

const geodetic_datum* coordinate_manager::find_datum_containing(const std::vector<std::string>& words) const
{
    return datum_containing(words, -1);
}

const geodetic_datum* coordinate_manager::find_other_datum_containing(const std::vector<std::string>& words,
                                                                      int32_t excluded) const
{
    return datum_containing(words, excluded);
}

// Counts by datum name alone. For the word "GRS", a datum that has it just in its ellipsoid's name
// is found by find_datum_index_containing() but adds nothing here.
int32_t coordinate_manager::count_datums_containing(const std::vector<std::string>& words) const
{
    int32_t count = 0;
    for (const geodetic_datum& d : datums_)
        if (has_all_words(d.name(), words))
            ++count;
    return count;
}

const geodetic_datum* coordinate_manager::find_equal_datum(const geodetic_datum& datum) const
{
    // Several records may be equal to the datum asked for, so the current one gets the first
    // chance. With no selection datum_at(-1) gives null and the list decides.
    const geodetic_datum* current = datum_at(current_index_);
    if (current && datum.is_equal(*current))
        return current;
    for (const geodetic_datum& d : datums_)
        if (datum.is_equal(d))
            return &d;
    return nullptr;
}

// One pass over the records in a single mode, with the current record first. The loop tests that
// record again, which changes nothing as it has already failed.
const geodetic_datum* coordinate_manager::like_in_mode(const std::vector<std::string>& words,
                                                       const geodetic_datum& datum, int mode) const
{
    constexpr double ellipsoid_tolerance = 0.001;
    const geodetic_datum* current = datum_at(current_index_);
    if (current && current->is_like(words, datum, mode, ellipsoid_tolerance))
        return current;
    for (const geodetic_datum& d : datums_)
        if (d.is_like(words, datum, mode, ellipsoid_tolerance))
            return &d;
    return nullptr;
}

const geodetic_datum* coordinate_manager::find_like_datum(const std::vector<std::string>& words,
                                                          const geodetic_datum& datum) const
{
    return find_like_datum(words, datum, {3, 2});
}

const geodetic_datum* coordinate_manager::find_like_datum(const std::vector<std::string>& words,
                                                          const geodetic_datum& datum,
                                                          const std::vector<int>& modes) const
{
    // A mode is tried on all records before the next one starts. With the modes 3 and 2, a match
    // in mode 3 on the last record beats a match in mode 2 on the current one.
    for (int mode : modes)
        if (const geodetic_datum* d = like_in_mode(words, datum, mode))
            return d;
    return nullptr;
}

geodetic_datum* coordinate_manager::current_datum()
{
    return const_cast<geodetic_datum*>(std::as_const(*this).current_datum());
}

const geodetic_datum* coordinate_manager::current_datum() const
{
    // Without a selected index the exact name in datum_item_ is looked up. This does not use
    // datum_index(), so an unknown name gives null and not a near match.
    return current_index_ >= 0 ? datum_at(current_index_) : find_datum_by_name(datum_item_.name());
}

int32_t coordinate_manager::current_datum_index()
{
    // Stores what it finds, unlike find_current_datum_index(), which gives the same answer without
    // changing the manager. The selection is part of what a name resolves to, hence the call to
    // names_changed().
    if (current_index_ == -1) {
        current_index_ = datum_index(datum_item_.name());
        names_changed();
    }
    return current_index_;
}

int32_t coordinate_manager::find_current_datum_index() const
{
    return current_index_ != -1 ? current_index_ : datum_index(datum_item_.name());
}

// Tries the index held, then the name in datum_item_, then the first record. The last step goes
// through select_datum() and so also rewrites the name and authority in datum_item_. The answer is
// false when there are no datums.
bool coordinate_manager::ensure_current_datum()
{
    if (current_index_ >= 0)
        return true;
    current_index_ = datum_index(datum_item_.name());
    names_changed();
    if (current_index_ >= 0)
        return true;
    if (!datums_.empty()) {
        select_datum(datums_.front().name());
        return current_index_ >= 0;
    }
    return false;
}

int32_t coordinate_manager::select_datum(const std::string& name)
{
    datum_item_.set_name(name);
    // A name that fits no record leaves the index where it was, because datum_index() falls back
    // to it. The remembered lookups are dropped afterwards since their fallback depends on the
    // selection.
    current_index_ = datum_index(name);
    names_changed();
    if (const geodetic_datum* d = datum_at(current_index_); d && current_index_ >= 0)
        datum_item_.set_authority(d->get_authority());
    return current_index_;
}

int32_t coordinate_manager::set_current_datum_authority(const geo2::authority& authority)
{
    // The authority is written twice, to the record and to datum_item_, because
    // component_authority() reads the item and not the record. With no selection just the item is
    // set.
    if (geodetic_datum* d = current_index_ >= 0 ? datum_at(current_index_) : nullptr)
        d->authorized_item::set_authority(authority);
    datum_item_.set_authority(authority);
    return authority.code();
}

int32_t coordinate_manager::set_current_datum_name(const std::string& name)
{
    // An unchanged name answers 1 as a plain sign of success; the other paths answer with a datum
    // index, or -1 from a failed rename.
    if (name == datum_item_.name())
        return 1;
    geodetic_datum* record = current_datum();
    if (!record)
        return select_datum(name);
    return rename_datum(record, name);
}

std::string coordinate_manager::current_ellipsoid_name() const
{
    const geodetic_datum* d = current_datum();
    return d ? ellipsoid_name(*d) : datum_item_.name();
}

std::string coordinate_manager::datum_name(int32_t index) const
{
    // Negative values name a kind of datum: -2 one like WGS 84, -3 one like GRS 1980. If that
    // search finds nothing, and for any other negative value, a record equal to WGS 84 is taken,
    // so -1 may give a name here although datum_at(-1) is null.
    if (index >= 0) {
        const geodetic_datum* d = datum_at(index);
        return d ? d->name() : std::string("??");
    }
    const geodetic_datum* found = nullptr;
    if (index == -2)
        found = find_like_datum({"WGS", "84"}, geodetic_datum::wgs_84());
    else if (index == -3)
        found = find_like_datum({"GRS", "80"}, geodetic_datum::grs_1980());
    if (!found)
        found = find_equal_datum(geodetic_datum::wgs_84());
    return found ? found->name() : std::string("??");
}

int32_t coordinate_manager::carry_rename(const std::string& old_name, const std::string& new_name)
{
    // The map is searched by the exact old name. When it is not there, -1 is returned before any
    // vertical record or transformation is touched.
    const auto it = datum_indices_.find(old_name);
    if (it == datum_indices_.end())
        return -1;
    // The index is read before the erase, which ends the iterator. Erasing before inserting
    // matters when both names are the same: the other order would remove the entry just written.
    const int32_t index = it->second;
    datum_indices_.erase(it);
    datum_indices_[new_name] = index;
    names_changed();
    for (vertical_datum& v : vertical_datums_)
        v.rename_model(old_name, new_name);
    // Transformations refer to datums by name, so an end that bears the old name must follow or
    // find_transformation() would miss it. One end at most changes, as
    // add_transformation_between() refuses equal names.
    for (auto& t : transformations_) {
        if (t->source_reference().name() == old_name)
            t->set_source_and_target_names(new_name, t->target_reference().name(), true);
        else if (t->target_reference().name() == old_name)
            t->set_source_and_target_names(t->source_reference().name(), new_name, true);
    }
    return index;
}

int32_t coordinate_manager::rename_datum(geodetic_datum* record, const std::string& new_name)
{
    if (!record || new_name.empty())
        return -1;
    // The old name is copied before the record changes, because carry_rename() needs it to find
    // the map entry, the vertical models and the transformations that still use it.
    const std::string old_name = record->name();
    record->set_name(new_name);
    record->reference().set_name(new_name);
    const int32_t index = carry_rename(old_name, new_name);
    if (index < 0)
        return -1;
    if (index == current_index_)
        datum_item_.set_name(new_name);
    // A prepared manager stays prepared: its operations are built again now that the names have
    // changed.
    if (is_prepared())
        prepare_operations();
    return index;
}

int32_t coordinate_manager::rename_datum(const std::string& old_name, const std::string& new_name)
{
    return rename_datum(find_datum_by_name(old_name), new_name);
}

int32_t coordinate_manager::replace_datum(int32_t index, const geodetic_datum& datum)
{
    // An index of -1 or one past the end means the current datum here, so -1 replaces the current
    // record. The overload that takes a name guards against that.
    index = resolve_datum_index(index);
    if (index < 0)
        return -1;
    geodetic_datum& record = datums_[static_cast<size_t>(index)];
    const std::string old_name = record.name();
    record.assign(datum);
    carry_rename(old_name, record.name());
    // The ellipsoid's name, which names resolve by, may have changed too.
    names_changed();
    if (index == current_index_) {
        datum_item_.set_name(record.name());
        current_index_ = datum_index(record.name());
        names_changed();
        if (current_index_ >= 0)
            datum_item_.set_authority(record.get_authority());
        // The projection computes on the ellipsoid of the current datum, so it has to follow when
        // that record is replaced. The held projection is const, hence the change is made on a
        // clone that then takes its place.
        if (const geo2::map_projection* p = projection_.map_projection()) {
            std::unique_ptr<transform> copy = p->clone();
            auto* mp = static_cast<geo2::map_projection*>(copy.get());
            mp->set_ellipsoid(record.ellipsoid(), true);
            // Ownership is given up before the raw pointer is handed over with the copy flag off.
            // If the unique_ptr kept it, the new projection would be deleted at the end of this
            // block.
            copy.release();
            projection_.set_map_projection(mp, false);
        }
    }
    if (is_prepared())
        prepare_operations();
    return index;
}

// A name of no record must not fall back to the current datum: that would
// overwrite the current record with another datum.
int32_t coordinate_manager::replace_datum(const std::string& name, const geodetic_datum& datum)
{
    const int32_t index = find_datum_index(name);
    return index < 0 ? -1 : replace_datum(index, datum);
}

int32_t coordinate_manager::datum_order(int32_t a, int32_t b) const
{
    // This must come first: for a = 0 and b = -1 the test b == a - 1 would hold, and a missing
    // second datum would be reported as the one before. Among real indices just direct neighbours
    // are ordered: for a = 1, b = 2 gives 1, b = 0 gives -1 and b = 3 gives 0.
    if (b == -1)
        return 0;
    if (b == a + 1)
        return 1;
    if (b == a - 1)
        return -1;
    return 0;
}

int32_t coordinate_manager::datum_order(const std::string& a, const std::string& b) const
{
    return datum_order(find_datum_index(a), find_datum_index(b));
}

int32_t coordinate_manager::rebuild_name_map()
{
    // Written in list order, so of two records with the same name the later one keeps the entry.
    datum_indices_.clear();
    for (size_t i = 0; i < datums_.size(); ++i)
        datum_indices_[datums_[i].name()] = static_cast<int32_t>(i);
    // Needed before the lookup, or a remembered answer from the old map could come back. The
    // second call below is for the new selection.
    names_changed();
    current_index_ = datum_index(datum_item_.name());
    names_changed();
    return current_index_;
}

// Components

void coordinate_manager::set_component_name(int32_t selector, const std::string& name)
{
    switch (selector) {
    // Renaming the current datum goes through rename_datum(), so the map, vertical records and
    // transformations follow. Without a record the name is treated as a selection instead.
    case selector_current_datum: {
        geodetic_datum* record = current_datum();
        if (!record)
            select_datum(name);
        else if (name != datum_item_.name())
            rename_datum(record, name);
        return;
    }
    case selector_projection:
        projection_.set_name(name);
        return;
    case selector_engineering_datum:
        engineering_datum_.set_name(name);
        return;
    case selector_crs:
        crs_item_.set_name(name);
        return;
    case selector_vertical_record:
        // The vertical record meant is the one of the current datum. If it has none, the name is
        // dropped without a sign to the caller.
        if (vertical_datum* v = find_vertical_record(current_index_))
            v->set_name(name);
        return;
    case selector_manager:
        set_name(name);
        return;
    default:
        return;
    }
}

// With fallback set, an empty name is replaced by that of the next item able to stand for the
// component, such as the map projection for the projection. Without it the component's own name
// comes back, even when empty.
std::string coordinate_manager::component_name(int32_t selector, bool fallback) const
{
    const geo2::map_projection* mp = projection_.map_projection();
    const geo2::engineering_grid* eg = engineering_datum_.engineering_grid();
    switch (selector) {
    case selector_current_datum:
        return datum_item_.name();
    case selector_projection:
        if (!projection_.name().empty())
            return projection_.name();
        return fallback && mp ? mp->name() : std::string();
    case selector_engineering_datum:
        if (!engineering_datum_.name().empty())
            return engineering_datum_.name();
        return fallback && eg ? eg->name() : std::string();
    case selector_crs:
        if (!crs_item_.name().empty() || !fallback)
            return crs_item_.name();
        // The engineering datum and its grid come before the projection, since they are applied on
        // top of it in the CRS name. component_authority() follows the same order, so the name and
        // authority found tend to come from the same item.
        for (const std::string* n : std::initializer_list<const std::string*>{&engineering_datum_.name(), eg ? &eg->name() : nullptr, &projection_.name(),
                                     mp ? &mp->name() : nullptr})
            if (n && !n->empty())
                return *n;
        return {};
    case selector_vertical_record: {
        const vertical_datum* v = find_vertical_record(current_index_);
        if (v && !v->name().empty())
            return v->name();
        return fallback ? datum_item_.name() : std::string();
    }
    case selector_manager:
        return name();
    default:
        return {};
    }
}

void coordinate_manager::set_component_authority(uint16_t selector, const geo2::authority& authority)
{
    switch (selector) {
    case selector_current_datum:
        set_current_datum_authority(authority);
        return;
    case selector_projection:
        projection_.authorized_item::set_authority(authority);
        return;
    case selector_engineering_datum:
        engineering_datum_.authorized_item::set_authority(authority);
        return;
    case selector_crs:
        crs_item_.set_authority(authority);
        return;
    case selector_vertical_record:
        if (vertical_datum* v = find_vertical_record(current_index_))
            v->authorized_item::set_authority(authority);
        return;
    case selector_manager:
        authorized_item::set_authority(authority);
        return;
    default:
        return;
    }
}

void coordinate_manager::set_component_authority(uint16_t selector, const std::string& name, int32_t code)
{
    set_component_authority(selector, geo2::authority(name, code));
}

void coordinate_manager::set_component_authority(uint16_t selector, const std::string& name,
                                                 const std::string& code_text)
{
    char* end = nullptr;
    const long code = std::strtol(code_text.c_str(), &end, 10);
    // The whole text must be a number: "4326" gives 4326, while "4326a" gives 0. The test for
    // empty text is needed because strtol stops at the end of an empty string, which would look
    // like a complete parse.
    const bool whole = !code_text.empty() && end && *end == '\0';
    set_component_authority(selector, name, whole ? static_cast<int32_t>(code) : 0);
}

// Authorities that are not set come back as a default one, except for the current datum and the
// manager itself, whose authority is returned unchecked.
geo2::authority coordinate_manager::component_authority(uint16_t selector, bool fallback) const
{
    const geo2::map_projection* mp = projection_.map_projection();
    const geo2::engineering_grid* eg = engineering_datum_.engineering_grid();
    auto first_set = [](std::initializer_list<const geo2::authority*> list) {
        for (const geo2::authority* a : list)
            if (a && authority_set(*a))
                return *a;
        return geo2::authority();
    };
    switch (selector) {
    case selector_current_datum:
        return datum_item_.get_authority();
    case selector_projection:
        return fallback ? first_set({&projection_.get_authority(), mp ? &mp->get_authority() : nullptr})
                        : first_set({&projection_.get_authority()});
    case selector_engineering_datum:
        return fallback ? first_set({&engineering_datum_.get_authority(), eg ? &eg->get_authority() : nullptr})
                        : first_set({&engineering_datum_.get_authority()});
    case selector_crs:
        if (!fallback)
            return first_set({&crs_item_.get_authority()});
        // The first authority that is set wins, from the CRS item outwards to the map projection.
        // An item with a name but a negative code is passed over and does not end the search.
        return first_set({&crs_item_.get_authority(), &engineering_datum_.get_authority(),
                          eg ? &eg->get_authority() : nullptr, &projection_.get_authority(),
                          mp ? &mp->get_authority() : nullptr});
    case selector_vertical_record: {
        const vertical_datum* v = find_vertical_record(current_index_);
        if (v && authority_set(v->get_authority()))
            return v->get_authority();
        return fallback ? datum_item_.get_authority() : geo2::authority();
    }
    case selector_manager:
        return get_authority();
    default:
        return {};
    }
}

bool coordinate_manager::component_authority_name(uint16_t selector, std::string& name, int32_t& code,
                                                  bool fallback) const
{
    const geo2::authority a = component_authority(selector, fallback);
    // Both outputs are written even when the answer is false, so a caller must test the result
    // before using them.
    name = a.name();
    code = a.code();
    return code >= 0 && !name.empty();
}

bool coordinate_manager::component_authority_text(uint16_t selector, std::string& name, std::string& code_text,
                                                  bool fallback) const
{
    const geo2::authority a = component_authority(selector, fallback);
    name = a.name();
    code_text = std::to_string(a.code());
    return a.code() > -1 && !name.empty();
}

const geo2::map_projection* coordinate_manager::map_projection_for_datum(const std::string& name) const
{
    // An unknown name resolves to the current datum and so gets the current projection; null means
    // the name belongs to another record. The other lookups by name below behave the same way.
    return map_projection_for_datum(datum_index(name));
}

const geo2::map_projection* coordinate_manager::map_projection_for_datum(int32_t index) const
{
    // The index is compared as it stands. The aliases -2 and -3 are not resolved here and give
    // null even if the current datum is like WGS 84.
    return index == current_index_ ? projection_.map_projection() : nullptr;
}

const geo2::shift_grid* coordinate_manager::shift_grid_for_datum(const std::string& name) const
{
    return datum_index(name) == current_index_ ? projection_.shift_grid() : nullptr;
}

const geo2::projection* coordinate_manager::projection_for_datum(const std::string& name) const
{
    return projection_for_datum(datum_index(name));
}

const geo2::projection* coordinate_manager::projection_for_datum(int32_t index) const
{
    return index == current_index_ ? &projection_ : nullptr;
}

const geo2::engineering_grid* coordinate_manager::engineering_operation_for_datum(const std::string& name) const
{
    return datum_index(name) == current_index_ ? engineering_datum_.engineering_grid() : nullptr;
}

const geo2::engineering_datum* coordinate_manager::engineering_datum_for_datum(const std::string& name) const
{
    return datum_index(name) == current_index_ ? &engineering_datum_ : nullptr;
}

void coordinate_manager::set_map_projection(geo2::map_projection* projection, bool copy)
{
    // Routes depend on the projection, so they are forgotten before it changes. The CRS name and
    // authority stay, unlike in set_projection().
    forget_routes();
    projection_.set_map_projection(projection, copy);
}

void coordinate_manager::set_correction_grid(geo2::shift_grid* grid, bool copy)
{
    forget_routes();
    projection_.set_shift_grid(grid, copy);
}

void coordinate_manager::set_projection(const geo2::projection& projection)
{
    // The old projection is reset before the new one is copied, so the argument must not be the
    // manager's own, such as the one projection_for_datum() returns.
    clear_projection();
    projection_ = projection;
}

void coordinate_manager::set_engineering_datum(const geo2::engineering_datum& datum)
{
    clear_engineering_datum();
    engineering_datum_ = datum;
}

void coordinate_manager::set_engineering_datum_item(geo2::engineering_grid* item, bool copy)
{
    forget_routes();
    engineering_datum_.set_operation(item, copy);
}

// Builds a set of flags from what the manager holds: a base for projected or geographic, then
// 0x0008 for an engineering grid and 0x0020 for vertical records. A projected system with heights
// gives 0x8004 | 0x0020 = 0x8024. A geocentric one returns first and takes no further flags.
int32_t coordinate_manager::coordinate_kind(bool internal) const
{
    if (geocentric_)
        return internal ? wkt::coordinate_kind_geocentric_internal : wkt::coordinate_kind_geocentric;
    int32_t kind = projection_.map_projection() ? (internal ? 0x1004 : 0x8004) : (internal ? 0x0102 : 0x0802);
    if (engineering_datum_.engineering_grid())
        kind |= 0x0008;
    if (!vertical_datums_.empty())
        kind |= 0x0020;
    return kind;
}

// Units

double coordinate_manager::linear_unit_factor(uint16_t kind) const
{
    // Metres per unit, chosen by the top four bits: metre, foot and US survey foot (1200/3937).
    // The internal projected kind 0x1004 gives 1.0, while the external 0x8004 matches no case and
    // gives the manager's own unit.
    switch (kind & 0xF000) {
    case 0x1000:
        return 1.0;
    case 0x2000:
        return 0.3048;
    case 0x4000:
        return 0.304800609601219;
    default:
        return linear_unit_.factor();
    }
}

double coordinate_manager::angular_unit_factor(uint16_t kind) const
{
    // Radians per unit, for radian, degree and gon (pi/200). The internal geographic kind 0x0102
    // gives 1.0, and the external 0x0802 falls through to the manager's own unit.
    switch (kind & 0x0F00) {
    case 0x0100:
        return 1.0;
    case 0x0200:
        return 0.017453292519943295;
    case 0x0400:
        return 0.015707963267948967;
    default:
        return angular_unit_.factor();
    }
}

double coordinate_manager::degrees_per_angular_unit(uint16_t kind) const
{
    // The factors of angular_unit_factor() times 180/pi. For gon that is 0.015707963 * 57.29577951
    // = 0.9, so 100 gon are 90 degrees.
    switch (kind & 0x0F00) {
    case 0x0100:
        return 57.29577951308232;
    case 0x0200:
        return 1.0;
    case 0x0400:
        return 0.9;
    default:
        return angular_unit_.factor() * 57.29577951308232;
    }
}

// Transformation definitions

int32_t coordinate_manager::add_transformation(const transformation_definition& definition)
{
    const std::string& source = definition.source_reference().name();
    const std::string& target = definition.target_reference().name();
    transformation_definition* entry = nullptr;
    // An entry is matched by both names in their order, so A to B and B to A are separate
    // definitions.
    for (auto& t : transformations_)
        if (t->source_reference().name() == source && t->target_reference().name() == target) {
            entry = t.get();
            break;
        }
    if (entry) {
        // The pair is already known, so its entry stays in place with its index and just the
        // transformation in it is exchanged.
        entry->set_transformation_copy(definition.get_transformation());
    } else {
        // The list of operations was built for the definitions held so far and is dropped before
        // one is added. The definitions are held by pointer, so those already handed out by
        // transformation_at() keep their address as the list grows.
        transformation_operations_.clear();
        transformations_.push_back(std::make_unique<transformation_definition>(definition));
        entry = transformations_.back().get();
    }
    const int32_t a = datum_index(source);
    const int32_t b = datum_index(target);
    entry->set_source_and_target_indices(a, b);
    return find_transformation_index(a, b);
}

int32_t coordinate_manager::add_transformation_between(const std::string& source_name,
                                                       const std::string& target_name, transformation* t, bool copy)
{
    // Ownership is taken before the first return, so a transformation that is refused below is
    // deleted. With the copy flag set nothing is owned and the caller's object is left alone.
    std::unique_ptr<transformation> owned(copy ? nullptr : t);
    if (!t || source_name == target_name)
        return -1;
    const int32_t a = datum_index(source_name);
    const int32_t b = datum_index(target_name);
    // datum_index() falls back to the current datum, so this refuses the pair just when a name is
    // unknown and no datum is selected.
    if (a < 0 || b < 0)
        return -1;
    transformation_definition definition;
    definition.set_source_and_target_names(source_name, target_name, true);
    definition.set_source_and_target_indices(a, b);
    if (copy)
        definition.set_transformation_copy(t);
    else
        definition.set_transformation(std::move(owned));
    return add_transformation(definition);
}

transformation_definition* coordinate_manager::transformation_at(int32_t index)
{
    // The cast turns a negative index into a large number, -1 into 4294967295, so one comparison
    // covers both ends of the range.
    return static_cast<uint32_t>(index) < transformations_.size() ? transformations_[static_cast<size_t>(index)].get()
                                                                  : nullptr;
}

const transformation_definition* coordinate_manager::transformation_at(int32_t index) const
{
    return const_cast<coordinate_manager*>(this)->transformation_at(index);
}

// Matches exact names in the given direction. find_transformation_index() goes by indices and
// accepts either direction.
const transformation_definition* coordinate_manager::find_transformation(const std::string& source_name,
                                                                         const std::string& target_name) const
{
    for (const auto& t : transformations_)
        if (t->source_reference().name() == source_name && t->target_reference().name() == target_name)
            return t.get();
    return nullptr;
}

transformation* coordinate_manager::find_transformation_by_name(const std::string& source_name,
                                                                const std::string& target_name) const
{
    const transformation_definition* d = find_transformation(source_name, target_name);
    return d ? d->get_transformation() : nullptr;
}

int32_t coordinate_manager::find_transformation_index(int32_t a, int32_t b) const
{
    // An index of -1 marks an unresolved datum. Without this test two unresolved ends would match
    // each other.
    if (a < 0 || b < 0)
        return -1;
    for (size_t i = 0; i < transformations_.size(); ++i) {
        const int32_t s = transformations_[i]->source_reference().index();
        const int32_t t = transformations_[i]->target_reference().index();
        if ((s == a && t == b) || (s == b && t == a))
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t coordinate_manager::find_transformation_index_containing(const std::vector<std::string>& words) const
{
    // The words are looked for in the definition's own name, not in the names of its source and
    // target datums.
    for (size_t i = 0; i < transformations_.size(); ++i)
        if (has_all_words(transformations_[i]->name(), words))
            return static_cast<int32_t>(i);
    return -1;
}

// Vertical records

vertical_datum* coordinate_manager::find_vertical_record(int32_t datum_index)
{
    // add_vertical_record() keeps one record for a datum index, so the first match is the one
    // meant.
    for (vertical_datum& v : vertical_datums_)
        if (v.model_reference_index() == datum_index)
            return &v;
    return nullptr;
}

const vertical_datum* coordinate_manager::find_vertical_record(int32_t datum_index) const
{
    return const_cast<coordinate_manager*>(this)->find_vertical_record(datum_index);
}

const vertical_datum* coordinate_manager::find_vertical_record_by_datum_name(const std::string& name) const
{
    // A name of no datum resolves to the current one, so its vertical record may come back for an
    // unknown name.
    return find_vertical_record(datum_index(name));
}

const vertical_datum* coordinate_manager::current_vertical_record() const
{
    return find_vertical_record(current_index_);
}

vertical_datum* coordinate_manager::add_vertical_record(const std::string& vertical_name,
                                                        const std::string& datum_name)
{
    const int32_t index = datum_index(datum_name);
    // A datum that already has a record gets it back unchanged; the vertical name passed in is
    // then ignored.
    if (vertical_datum* existing = find_vertical_record(index))
        return existing;
    vertical_datum record(vertical_name);
    record.set_model_reference_name(datum_name);
    record.set_model_reference_index(index);
    // Heights on the current datum take the linear unit of its map projection. Records for other
    // datums keep the default unit, as the projection does not belong to them.
    if (index == current_index_ && projection_.map_projection())
        record.set_unit(projection_.map_projection()->linear_unit());
    vertical_datums_.push_back(std::move(record));
    // The pointer leads into the manager's own list, so it must not be used after clear().
    return &vertical_datums_.back();
}

// Finds or creates the record for the datum and then overwrites all of it, so an existing record
// for the same datum is replaced and not kept as in add_vertical_record().
vertical_datum* coordinate_manager::add_vertical_datum_record(const vertical_datum& datum)
{
    vertical_datum* record = add_vertical_record(datum.name(), datum.model_reference_name());
    if (!record)
        return nullptr;
    record->model_reference() = authorized_index_item();
    *record = datum;
    // The assignment brought along indices that may come from another manager, so they are
    // resolved again from the names against the datums held here.
    update_vertical_record(*record);
    return record;
}

void coordinate_manager::update_vertical_record(vertical_datum& record)
{
    record.set_model_reference_index(datum_index(record.model_reference_name()));
    const geodetic_datum* current = datum_at(current_index_);
    for (const auto& m : record.models()) {
        // The name must be filled in before the index is resolved from it. With "ED50" current at
        // index 2, a model without a datum name becomes "ED50" and gets index 2.
        if (m->model_datum_name().empty() && current)
            m->set_model_datum_name(current->name());
        m->model_datum().set_index(datum_index(m->model_datum_name()));
    }
}

} // namespace Hvl::geo2
