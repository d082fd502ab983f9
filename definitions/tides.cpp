/*
 * Stores, compares, clones and collects the tide settings. Each source and strategy writes the
 * base part, then a version word, then its fields; the matching reader resets its fields, then
 * reads back in exactly that order, so the two must change together. The clipping and filtering
 * blocks have no base part, and their readers accept whatever version word they find.
 * CTideSettings owns both collections, and ids are settled at the moment an item is added.
 * Strategies hold sources as plain id numbers, and nothing here checks those against the source
 * collection.
 */
#include "definitions/tides.h"

#include "foundation/string_format.h"

#include <ostream>
#include <typeinfo>

namespace Hvl::Tides {

namespace {

constexpr int32_t unsupported_version_code = 7;

// The attribute promises that raise_error does not come back. The readers depend on this: after a
// failed check they have no return of their own and would go straight on to the fields.
[[noreturn]] void reject_version(IArchive& archive, const char* reader)
{
    archive.raise_error(unsupported_version_code, Hvl::format("Unsupported version in %s", reader));
}

int32_t read_version(IArchive& archive)
{
    int32_t version = 0;
    archive >> version;
    return version;
}

// Consumes the version word whether or not it matches, which leaves the archive at the first
// field. Only the exact number passes, so older and newer layouts are both refused.
void expect_version(IArchive& archive, int32_t expected, const char* reader)
{
    if (read_version(archive) != expected)
        reject_version(archive, reader);
}

// On a polymorphic type, typeid of a reference gives the class of the object itself, not the
// declared type T.
template <typename T> bool same_class(const T& a, const T& b) { return typeid(a) == typeid(b); }

// Any scheme serves as long as the id is not 0 and not in use; the smallest
// free one keeps ids short and predictable.
template <typename Items> uint32_t free_id(const Items& items)
{
    // Starting at 1 keeps 0 free to mean "no id". With n items at most n numbers are taken, so the
    // loop ends by candidate n + 1; ids 1, 2 and 4 give 3.
    for (uint32_t candidate = 1;; ++candidate) {
        bool used = false;
        for (const auto& item : items) {
            if (item && item->GetId() == candidate) {
                used = true;
                break;
            }
        }
        if (!used)
            return candidate;
    }
}

// With ids 1 and 3 present, an item with id 9 keeps it, while one with id 0 or 3 becomes 2.
// Callers should use the returned id from then on, for example in AddSourceId, because it may
// differ from the one they set. Ids are checked only here, so a later SetId on a stored item must
// keep them unique itself.
template <typename Items, typename Item> uint32_t add_item(Items& items, Item item)
{
    if (!item)
        return 0;
    uint32_t id = item->GetId();
    bool in_use = false;
    if (id != 0) {
        for (const auto& existing : items) {
            if (existing && existing->GetId() == id) {
                in_use = true;
                break;
            }
        }
    }
    if (id == 0 || in_use) {
        id = free_id(items);
        item->SetId(id);
    }
    // The move leaves item empty, so the new id has to be set before it and returned from the
    // local copy.
    items.push_back(std::move(item));
    return id;
}

} // namespace

// ---------------------------------------------------------------- blocks

void CTideSourceClipping::serialize_to(IArchive& archive) const
{
    // The 0 is the version word. It must be written even though its value is ignored on reading,
    // because the reader takes one integer off the archive before the fields.
    archive << int32_t{0} << _enabled << _lower << _upper;
}

void CTideSourceClipping::serialize_from(IArchive& archive)
{
    *this = CTideSourceClipping();
    // The block's layout has never changed; its version word is not looked at.
    read_version(archive);
    archive >> _enabled >> _lower >> _upper;
}

bool CTideSourceClipping::operator==(const CTideSourceClipping& other) const
{
    return _enabled == other._enabled && _lower == other._lower && _upper == other._upper;
}

// The version changes only the leading word; the fields and their order are the same for any
// number.
void CTideSourceFiltering::serialize_to(IArchive& archive, int32_t version) const
{
    archive << version << _enabled << _int_setting << _real_setting;
}

void CTideSourceFiltering::serialize_to(IArchive& archive) const { serialize_to(archive, 2); }

void CTideSourceFiltering::serialize_from(IArchive& archive)
{
    *this = CTideSourceFiltering();
    // Read only to get past it: the fields follow in the same layout whatever the number is.
    read_version(archive);
    archive >> _enabled >> _int_setting >> _real_setting;
}

bool CTideSourceFiltering::operator==(const CTideSourceFiltering& other) const
{
    return _enabled == other._enabled && _int_setting == other._int_setting && _real_setting == other._real_setting;
}

// ---------------------------------------------------------------- sources

void CTideSourceBase::serialize_to(IArchive& archive) const { archive << int32_t{1} << _id; }

void CTideSourceBase::serialize_from(IArchive& archive)
{
    _id = 0;
    expect_version(archive, 1, "Hvl::Tides::CTideSourceBase::serialize_from");
    archive >> _id;
}

void CTideSourceBase::Dump(std::ostream& out) const
{
    out << "===================" << std::endl;
    out << "CTideSourceBase" << std::endl;
    out << "_id: " << _id << std::endl;
}

void CTideSourceObservation::serialize_to(IArchive& archive) const
{
    CTideSourceBase::serialize_to(archive);
    // With id 5, observation 12 and default blocks, the whole stream is 1, 5, then 2, 12, then 0,
    // false, -10, 10 for clipping and 2, false, 2, 0.2 for filtering.
    archive << int32_t{2} << _observation_id;
    _clipping.serialize_to(archive);
    _filtering.serialize_to(archive, 2);
}

void CTideSourceObservation::serialize_from(IArchive& archive)
{
    // The blocks are reset here because the first layout does not contain them; otherwise an
    // object being reused would keep its earlier clipping and filtering.
    _observation_id = 0;
    _clipping = CTideSourceClipping();
    _filtering = CTideSourceFiltering();
    CTideSourceBase::serialize_from(archive);
    const int32_t version = read_version(archive);
    if (version != 1 && version != 2)
        reject_version(archive, "Hvl::Tides::CTideSourceObservation::serialize_from");
    archive >> _observation_id;
    // Version 1 ends after the observation id, so both blocks stay at their defaults, switched
    // off.
    if (version >= 2) {
        _clipping.serialize_from(archive);
        _filtering.serialize_from(archive);
    }
}

bool CTideSourceObservation::operator==(const CTideSourceBase& other) const
{
    if (_id != other.GetId() || other.GetType() != GetType())
        return false;
    const auto* o = dynamic_cast<const CTideSourceObservation*>(&other);
    return o && _observation_id == o->_observation_id && _clipping == o->_clipping && _filtering == o->_filtering;
}

// Two sources on observation 12 with different clipping are the same source here, yet unequal
// under operator==.
bool CTideSourceObservation::IsSameSource(const CTideSourceBase& other) const
{
    const auto* o = dynamic_cast<const CTideSourceObservation*>(&other);
    return o && o->_observation_id == _observation_id;
}

std::unique_ptr<CTideSourceBase> CTideSourceObservation::Clone() const
{
    // The copy carries the id too. Adding it to the settings that hold the original therefore
    // gives the copy a new id.
    return std::make_unique<CTideSourceObservation>(*this);
}

void CTideSourceObservation::Dump(std::ostream& out) const
{
    // The base part goes first, since it prints the separator line that starts each entry.
    CTideSourceBase::Dump(out);
    out << "CTideSourceObservation" << std::endl;
    out << "_observation_id: " << _observation_id << std::endl;
}

void CTideSourceFile::serialize_to(IArchive& archive) const
{
    CTideSourceBase::serialize_to(archive);
    archive << int32_t{1} << _node_id << _file_path;
}

void CTideSourceFile::serialize_from(IArchive& archive)
{
    _node_id = 0;
    _file_path.clear();
    CTideSourceBase::serialize_from(archive);
    expect_version(archive, 1, "Hvl::Tides::CTideSourceFile::serialize_from");
    archive >> _node_id >> _file_path;
}

bool CTideSourceFile::operator==(const CTideSourceBase& other) const
{
    // Node and path are the only fields this class adds, so the origin test completes the
    // comparison once id and type agree.
    return _id == other.GetId() && other.GetType() == GetType() && IsSameSource(other);
}

bool CTideSourceFile::IsSameSource(const CTideSourceBase& other) const
{
    const auto* o = dynamic_cast<const CTideSourceFile*>(&other);
    // The path is compared as text, so two spellings of one file count as different sources.
    return o && o->_node_id == _node_id && o->_file_path == _file_path;
}

std::unique_ptr<CTideSourceBase> CTideSourceFile::Clone() const { return std::make_unique<CTideSourceFile>(*this); }

void CTideSourceFile::Dump(std::ostream& out) const
{
    CTideSourceBase::Dump(out);
    out << "CTideSourceFile" << std::endl;
    out << "_node_id: " << _node_id << std::endl;
    out << "_file_path: " << _file_path << std::endl;
}

// ---------------------------------------------------------------- strategies

void CTideStrategyBase::serialize_to(IArchive& archive) const { archive << int32_t{1} << _name << _id; }

void CTideStrategyBase::serialize_from(IArchive& archive)
{
    _id = 0;
    _name.clear();
    expect_version(archive, 1, "Hvl::Tides::CTideStrategyBase::serialize_from");
    // The name comes before the id in the stream, matching the writer.
    archive >> _name >> _id;
}

// The class test is what makes the static_cast in the derived operator== valid, so those operators
// must call this first and stop when it fails.
bool CTideStrategyBase::base_equals(const CTideStrategyBase& other) const
{
    return _id == other._id && _name == other._name && GetType() == other.GetType() && same_class(*this, other);
}

void CTideStrategyDisabled::serialize_to(IArchive& archive) const
{
    CTideStrategyBase::serialize_to(archive);
    // There are no fields to write, but the reader expects this word; without it everything later
    // in the archive would be read out of place.
    archive << int32_t{1};
}

void CTideStrategyDisabled::serialize_from(IArchive& archive)
{
    CTideStrategyBase::serialize_from(archive);
    expect_version(archive, 1, "Hvl::Tides::CTideStrategyDisabled::serialize_from");
}

std::unique_ptr<CTideStrategyBase> CTideStrategyDisabled::Clone() const
{
    return std::make_unique<CTideStrategyDisabled>(*this);
}

void CTideStrategyMWLM::serialize_to(IArchive& archive) const
{
    CTideStrategyBase::serialize_to(archive);
    archive << int32_t{1};
}

void CTideStrategyMWLM::serialize_from(IArchive& archive)
{
    CTideStrategyBase::serialize_from(archive);
    expect_version(archive, 1, "Hvl::Tides::CTideStrategyMWLM::serialize_from");
}

std::unique_ptr<CTideStrategyBase> CTideStrategyMWLM::Clone() const { return std::make_unique<CTideStrategyMWLM>(*this); }

void CTideStrategyComputed::serialize_to(IArchive& archive) const
{
    CTideStrategyBase::serialize_to(archive);
    archive << int32_t{1} << _option << _value << _value2 << _option2 << _timeout_enabled << _timeout << _option3;
}

void CTideStrategyComputed::serialize_from(IArchive& archive)
{
    // A fresh object supplies the defaults, so they are stated only in the header's initializers.
    // The id and name are reset by the base reader.
    const CTideStrategyComputed defaults;
    _option = defaults._option;
    _value = defaults._value;
    _value2 = defaults._value2;
    _option2 = defaults._option2;
    _timeout_enabled = defaults._timeout_enabled;
    _timeout = defaults._timeout;
    _option3 = defaults._option3;
    CTideStrategyBase::serialize_from(archive);
    expect_version(archive, 1, "Hvl::Tides::CTideStrategyComputed::serialize_from");
    archive >> _option >> _value >> _value2 >> _option2 >> _timeout_enabled >> _timeout >> _option3;
    // -2 is a retired setting that now means the same as -1.
    if (_option3 == -2)
        _option3 = -1;
}

bool CTideStrategyComputed::operator==(const CTideStrategyBase& other) const
{
    if (!base_equals(other))
        return false;
    const auto& o = static_cast<const CTideStrategyComputed&>(other);
    return _option == o._option && _value == o._value && _value2 == o._value2 && _option2 == o._option2
        && _timeout_enabled == o._timeout_enabled && _timeout == o._timeout && _option3 == o._option3;
}

std::unique_ptr<CTideStrategyBase> CTideStrategyComputed::Clone() const
{
    return std::make_unique<CTideStrategyComputed>(*this);
}

// The caller must already have written the base part, unlike read_fields, which reads it itself.
// The version is only a label: the layout written is the second one, so callers pass 2. With 1,
// the reader would look for values that are not there.
void CTideStrategyWithSources::write_fields(IArchive& archive, int32_t version, const uint32_t* option2) const
{
    archive << version << _option << _value << _timeout_enabled << _timeout;
    if (option2)
        archive << *option2;
    // The count goes ahead of the ids: sources 4 and 7 are stored as 2, 4, 7.
    archive << static_cast<uint32_t>(_source_ids.size());
    for (uint32_t id : _source_ids)
        archive << id;
}

// Reads the base part as well, so the derived readers must not do so first. The option2 pointer
// has to be null or set just as it was for write_fields, since the stream does not show whether
// the value is present.
void CTideStrategyWithSources::read_fields(IArchive& archive, const char* reader, uint32_t* option2)
{
    _source_ids.clear();
    _option = -1;
    _value = 0.0F;
    _timeout_enabled = false;
    // The default depends on the class: 300 for the file strategy, 60 for the gauge and closest
    // ones.
    _timeout = _default_timeout;
    if (option2)
        *option2 = 0;
    CTideStrategyBase::serialize_from(archive);
    const int32_t version = read_version(archive);
    if (version != 1 && version != 2)
        reject_version(archive, reader);
    archive >> _option >> _value;
    if (version == 1) {
        // Settings the first layout carries and nothing reads.
        float dropped_real = 0.0F;
        int32_t dropped_int = 0;
        // These must still be read, or the timeout flag would be taken from the wrong place.
        archive >> dropped_real >> dropped_int;
    }
    archive >> _timeout_enabled >> _timeout;
    if (version == 1) {
        // The first layout has three more flag and number pairs after the timeout; skipping them
        // brings both layouts to the same position.
        for (int i = 0; i < 3; ++i) {
            bool dropped_flag = false;
            float dropped_limit = 0.0F;
            archive >> dropped_flag >> dropped_limit;
        }
    }
    if (option2)
        archive >> *option2;
    uint32_t count = 0;
    archive >> count;
    // One id at a time: a count larger than the data ends at the archive's
    // bounds check instead of in one huge allocation.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        archive >> id;
        _source_ids.push_back(id);
    }
}

// The order of the ids counts: 4, 7 differs from 7, 4. The default timeout is left out because it
// is fixed by the class, which base_equals has already matched.
bool CTideStrategyWithSources::fields_equal(const CTideStrategyWithSources& other) const
{
    return _option == other._option && _value == other._value && _timeout_enabled == other._timeout_enabled
        && _timeout == other._timeout && _source_ids == other._source_ids;
}

void CTideStrategyGauge::serialize_to(IArchive& archive) const
{
    CTideStrategyBase::serialize_to(archive);
    write_fields(archive, 2, nullptr);
}

void CTideStrategyGauge::serialize_from(IArchive& archive)
{
    read_fields(archive, "Hvl::Tides::CTideStrategyGauge::serialize_from", nullptr);
}

bool CTideStrategyGauge::operator==(const CTideStrategyBase& other) const
{
    // The && matters: the cast is reached only once base_equals has confirmed the class.
    return base_equals(other) && fields_equal(static_cast<const CTideStrategyGauge&>(other));
}

std::unique_ptr<CTideStrategyBase> CTideStrategyGauge::Clone() const { return std::make_unique<CTideStrategyGauge>(*this); }

void CTideStrategyFile::serialize_to(IArchive& archive) const
{
    CTideStrategyBase::serialize_to(archive);
    write_fields(archive, 2, nullptr);
}

void CTideStrategyFile::serialize_from(IArchive& archive)
{
    read_fields(archive, "Hvl::Tides::CTideStrategyFile::serialize_from", nullptr);
}

bool CTideStrategyFile::operator==(const CTideStrategyBase& other) const
{
    return base_equals(other) && fields_equal(static_cast<const CTideStrategyFile&>(other));
}

std::unique_ptr<CTideStrategyBase> CTideStrategyFile::Clone() const { return std::make_unique<CTideStrategyFile>(*this); }

void CTideStrategyClosest::serialize_to(IArchive& archive) const
{
    CTideStrategyBase::serialize_to(archive);
    // Passing the address of the second option, here and in the reader, is all that sets this
    // layout apart from the gauge and file ones.
    write_fields(archive, 2, &_option2);
}

void CTideStrategyClosest::serialize_from(IArchive& archive)
{
    read_fields(archive, "Hvl::Tides::CTideStrategyClosest::serialize_from", &_option2);
}

bool CTideStrategyClosest::operator==(const CTideStrategyBase& other) const
{
    if (!base_equals(other))
        return false;
    const auto& o = static_cast<const CTideStrategyClosest&>(other);
    return fields_equal(o) && _option2 == o._option2;
}

std::unique_ptr<CTideStrategyBase> CTideStrategyClosest::Clone() const
{
    return std::make_unique<CTideStrategyClosest>(*this);
}

// ---------------------------------------------------------------- factories

std::unique_ptr<CTideStrategyBase> CreateTideStrategy(int type)
{
    // No serialize_to writes the type code, so whoever stores a strategy must keep the code
    // separately to pick the class before reading. A new strategy class needs its own case here.
    switch (type) {
    case CTideStrategyGauge::type_code:
        return std::make_unique<CTideStrategyGauge>();
    case CTideStrategyClosest::type_code:
        return std::make_unique<CTideStrategyClosest>();
    case CTideStrategyDisabled::type_code:
        return std::make_unique<CTideStrategyDisabled>();
    case CTideStrategyFile::type_code:
        return std::make_unique<CTideStrategyFile>();
    case CTideStrategyComputed::type_code:
        return std::make_unique<CTideStrategyComputed>();
    case CTideStrategyMWLM::type_code:
        return std::make_unique<CTideStrategyMWLM>();
    default:
        return {};
    }
}

// The new source has id 0, so AddSource will number it.
std::unique_ptr<CTideSourceBase> CreateTideSourceObservation() { return std::make_unique<CTideSourceObservation>(); }

// ---------------------------------------------------------------- collections

CTideStrategyBase* CTideSettings::FindStrategyByType(int type) const
{
    // Adding checks ids but not types, so several strategies may share a type; the earliest added
    // wins. The pointer stays owned by the settings.
    for (const auto& strategy : _strategies)
        if (strategy && strategy->GetType() == type)
            return strategy.get();
    return nullptr;
}

CTideSourceObservation* CTideSettings::FindObservationSource(uint32_t observation_id) const
{
    for (const auto& source : _sources) {
        // A dynamic_cast of a null pointer gives null, so empty entries and other kinds of source
        // are both passed over by the test below.
        auto* observation = dynamic_cast<CTideSourceObservation*>(source.get());
        if (observation && observation->GetObservationId() == observation_id)
            return observation;
    }
    return nullptr;
}

CTideSourceFile* CTideSettings::FindFileSource(uint32_t node_id) const
{
    // Matches on the node alone. If two file sources share a node but differ in path, the first
    // one added is returned.
    for (const auto& source : _sources) {
        auto* file = dynamic_cast<CTideSourceFile*>(source.get());
        if (file && file->GetNodeId() == node_id)
            return file;
    }
    return nullptr;
}

uint32_t CTideSettings::AddSource(std::unique_ptr<CTideSourceBase> source) { return add_item(_sources, std::move(source)); }

uint32_t CTideSettings::AddStrategy(std::unique_ptr<CTideStrategyBase> strategy)
{
    // Only the strategies are searched for a clash, so a strategy and a source may both have id 1.
    return add_item(_strategies, std::move(strategy));
}

} // namespace Hvl::Tides
