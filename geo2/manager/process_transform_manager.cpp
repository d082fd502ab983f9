#include "geo2/manager/process_transform_manager.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/manager_normalisation.h"
#include "geo2/manager/wkt_definition_utils.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/wkt/wkt_object.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace Hvl::geo2 {

using wkt::wkt_object;

namespace {

std::once_flag manager_flag;
std::unique_ptr<TransformManager> manager_holder;

const wkt_object* find_node(const wkt_object* tree, const char* keyword)
{
    return tree ? tree->find(keyword) : nullptr;
}

std::string found_node_text(const wkt_object* tree, const char* keyword)
{
    const wkt_object* node = find_node(tree, keyword);
    return node ? node->to_wkt(false) : std::string();
}

// A text that is no definition: it does not parse, or no top-level node is
// a system the builder reads. Such an entry is handed back unnumbered (id
// 0, its message saying why) and never stands for the empty CRS.
bool is_no_definition(const CrsEntry& entry)
{
    if (entry.ok)
        return false;
    if (!entry.wkt || entry.wkt->child_count() == 0)
        return true;
    for (const wkt_object& node : entry.wkt->children())
        for (const char* keyword : {"GEOGCS", "PROJCS", "COMPD_CS", "FITTED_CS", "TRANSFORM"})
            if (node.keyword() == keyword)
                return false;
    return true;
}

// A datum's name without the writers' prefixes and spellings (HG_, D_,
// underscores, letter case): D_Jordan and Jordan name one datum.
std::string datum_key(const std::string& name)
{
    std::string key = strip_foreign_name_prefix(name);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key.rfind("d ", 0) == 0)
        key.erase(0, 2);
    return key;
}

void collect_datum_keys(const wkt_object& node, std::vector<std::string>& keys)
{
    const std::string& keyword = node.keyword();
    if (keyword.size() >= 5 && keyword.compare(keyword.size() - 5, 5, "DATUM") == 0)
        keys.push_back(datum_key(node.name()));
    for (const wkt_object& child : node.children())
        collect_datum_keys(child, keys);
}

// One CRS: the same nodes with the same values, each number the same double
// (a scale factor of 1e-300 is not one of 1e-10). Without names the names of
// the CRS, ellipsoid and transform nodes are left aside, never the datum's:
// two datums on one ellipsoid (ED50 and Jordan) are two datums.
bool same_definition(const wkt_object& a, const wkt_object& b, bool with_names)
{
    if (!a.is_equal(b, with_names, true))
        return false;
    if (with_names)
        return true;
    std::vector<std::string> ours, theirs;
    collect_datum_keys(a, ours);
    collect_datum_keys(b, theirs);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    return ours == theirs;
}

} // namespace

// ---- the singleton ------------------------------------------------------------------

TransformManager& TransformManager::Instance()
{
    std::call_once(manager_flag, [] { manager_holder = Create(); });
    return *manager_holder;
}

std::unique_ptr<TransformManager> TransformManager::Create()
{
    CrsCatalogue& catalogue = CrsCatalogue::Instance();
    return std::make_unique<TransformManager>(predefined::shared_epsg_registry(),
                                              predefined::geoid_model_store_instance(), &catalogue);
}

TransformManager::TransformManager(predefined::guarded_registry registry,
                                   const predefined::geoid_model_store* geoid_store, CrsCatalogue* catalogue)
    : registry_(registry), geoid_store_(geoid_store), catalogue_(catalogue)
{
}

TransformManager::~TransformManager()
{
    const std::unique_lock lock(mutex_);
    ClearLocked();
}

std::string TransformManager::AddCrsFromWkt(const std::string& text, uint8_t flags)
{
    const std::unique_lock lock(mutex_);
    return catalogue_ ? catalogue_->AddCrsFromWkt(text, flags) : std::string();
}

// ---- CRSs ---------------------------------------------------------------------------------

const wkt_object* TransformManager::DefinitionOf(const CrsEntry* entry) const
{
    auto found = definitions_.find(entry);
    return found == definitions_.end() ? nullptr : found->second.get();
}

CrsEntry* TransformManager::FindLocked(uint32_t id) const
{
    auto found = crs_entries_.find(id);
    return found == crs_entries_.end() ? nullptr : found->second;
}

CrsEntry* TransformManager::RegisterCrsLocked(const std::string& text)
{
    if (auto known = text_index_.find(text);
        known != text_index_.end() &&
        (known->second->id == 0 || FindLocked(static_cast<uint32_t>(known->second->id)) == known->second))
        return known->second;

    auto definition = std::make_unique<wkt_object>(text);
    wkt_object metadata;
    const bool with_metadata = wkt::take_metadata(*definition, metadata);
    // A text that does not parse is not the empty text's empty tree.
    const bool parsed = text.empty() || definition->child_count() > 0;
    for (const auto& [id, entry] : crs_entries_) {
        const wkt_object* other = DefinitionOf(entry);
        if (parsed && other && same_definition(*other, *definition, true)) {
            text_index_[text] = entry;
            return entry;
        }
    }

    // The entry edits its own copy of the text's tree: no second parse.
    wkt_object tree(*definition);
    if (with_metadata)
        tree.add_child(metadata);
    auto made = std::make_unique<CrsEntry>(registry_, text, std::move(tree));
    CrsEntry* entry = made.get();
    if (!text.empty() && is_no_definition(*entry)) {
        entry->id = 0;
        entries_owned_.push_back(std::move(made));
        text_index_[text] = entry;
        return entry;
    }
    auto same_ignoring_names = [&definition, this](const CrsEntry* other) {
        const wkt_object* theirs = DefinitionOf(other);
        return theirs && same_definition(*theirs, *definition, false);
    };
    // The catalogue's id for the text, unless another definition stands
    // under it (an AUTHORITY code names the dataset's CRS, whatever the
    // text's own values): then an id of its own. The transforms filed under
    // an id were built from the entry standing there.
    auto free_id = [&text, this](uint32_t id) {
        while (id > 1 && FindLocked(id))
            id = catalogue_->NextSyntheticKey(text);
        return id;
    };
    // The catalogue files a text under the code its AUTHORITY names, over the
    // text it holds there: a text naming a registered entry's code, whose
    // definition it is not, stays out of the catalogue.
    auto catalogue_id = [&text, &definition, &free_id, this]() -> uint32_t {
        if (!catalogue_)
            return 1;
        const wkt_object* top = definition->child_count() > 0 ? definition->child(0) : nullptr;
        const wkt_object* authority = top ? top->find_child("AUTHORITY", "EPSG") : nullptr;
        const auto named = authority ? static_cast<uint32_t>(wkt::text_to_int32(authority->value(1))) : 0u;
        return free_id(named != 0 && FindLocked(named) ? catalogue_->NextSyntheticKey(text)
                                                       : catalogue_->AddUserCrs(text));
    };
    if ((entry->id & 0xffffffffu) == 0) {
        for (const auto& [id, registered] : crs_entries_) {
            if (same_ignoring_names(registered)) {
                text_index_[text] = registered;
                return registered;
            }
        }
        entry->id = catalogue_id();
    } else if (CrsEntry* registered = FindLocked(static_cast<uint32_t>(entry->id))) {
        if (same_ignoring_names(registered)) {
            text_index_[text] = registered;
            return registered;
        }
        entry->epsg_code = static_cast<int64_t>(entry->id);
        entry->id = catalogue_id();
    }
    crs_entries_[static_cast<uint32_t>(entry->id)] = entry;
    definitions_[entry] = std::move(definition);
    entries_owned_.push_back(std::move(made));
    text_index_[text] = entry;
    return entry;
}

const CrsEntry* TransformManager::RegisterCrs(const std::string& text)
{
    const std::unique_lock lock(mutex_);
    return RegisterCrsLocked(text);
}

bool TransformManager::RegisterCrs(const std::string& text, CrsHandle& handle)
{
    handle = CrsHandle(RegisterCrs(text));
    return !handle.IsEmpty();
}

uint32_t TransformManager::CrsIdFromWkt(const std::string& text)
{
    const CrsEntry* entry = RegisterCrs(text);
    return entry ? static_cast<uint32_t>(entry->id) : 0;
}

uint32_t TransformManager::CrsIdFromName(const std::string& name)
{
    const std::unique_lock lock(mutex_);
    for (const auto& [id, entry] : crs_entries_) {
        const std::string own = entry->Name();
        if (own.size() == name.size() && own == name)
            return id;
    }
    if (!catalogue_)
        return 0;
    const CrsCatalogue::Entry* found = catalogue_->FindEntryByName(name);
    if (!found)
        return 0;
    const CrsEntry* entry = RegisterCrsLocked(found->wkt);
    return entry ? static_cast<uint32_t>(entry->id) : 0;
}

const CrsEntry* TransformManager::FindCrsEntry(uint32_t id) const
{
    const std::shared_lock lock(mutex_);
    return FindLocked(id);
}

CrsHandle TransformManager::FindCrs(uint32_t id) const { return CrsHandle(FindCrsEntry(id)); }

void TransformManager::SetCurrentCrs(const CrsHandle& handle)
{
    const std::unique_lock lock(mutex_);
    current_crs_id_ = static_cast<uint32_t>(handle.Id());
}

void TransformManager::SetCurrentCrs(const CrsHandle* handle)
{
    if (handle)
        SetCurrentCrs(*handle);
}

uint32_t TransformManager::CurrentCrsId() const
{
    const std::shared_lock lock(mutex_);
    return current_crs_id_;
}

CrsHandle TransformManager::CurrentCrs()
{
    const std::unique_lock lock(mutex_);
    if (current_crs_id_ == 1)
        return CrsHandle();
    const CrsEntry* entry = FindLocked(current_crs_id_);
    if (!entry)
        return CrsHandle();
    return CrsHandle(RegisterCrsLocked(entry->WktText()));
}

bool TransformManager::EnsureRegisteredLocked(uint32_t id)
{
    if (id == 0)
        return false;
    if (FindLocked(id))
        return true;
    if (!catalogue_)
        return false;
    const CrsCatalogue::Entry* found = catalogue_->FindEntryByCode(id);
    if (!found)
        return false;
    RegisterCrsLocked(found->wkt);
    return FindLocked(id) != nullptr;
}

void TransformManager::RebuildTransformsOfLocked(uint32_t id)
{
    // A rebuild replaces what another thread's point work may be using.
    const std::lock_guard points(transform_mutex());
    for (auto* cache : {&to_geographic_, &from_geographic_})
        if (auto found = cache->find(id); found != cache->end() && found->second)
            found->second->Rebuild();
    for (auto& [key, transform] : transforms_)
        if (transform && (key.first == id || key.second == id))
            transform->Rebuild();
}

void TransformManager::RebuildTransformsOf(uint32_t id)
{
    const std::unique_lock lock(mutex_);
    RebuildTransformsOfLocked(id);
}

bool TransformManager::SetCrsTransformation(uint32_t id, const std::string& text)
{
    const std::unique_lock lock(mutex_);
    if (!EnsureRegisteredLocked(id))
        return false;
    CrsEntry* entry = FindLocked(id);
    const bool result = entry->AttachTransformation(text);
    RebuildTransformsOfLocked(id);
    return result;
}

bool TransformManager::SetEpsgCrsTransformation(int32_t code, const std::string& text)
{
    const std::unique_lock lock(mutex_);
    const int64_t wanted = code;
    bool all = true;
    for (auto& [key, transform] : transforms_) {
        if (!transform || !transform->source || !transform->target || !transform->source->identification ||
            !transform->target->identification)
            continue;
        const bool source_matches = transform->source->identification->geographic == wanted;
        const bool target_matches = transform->target->identification->geographic == wanted;
        if (!source_matches && !target_matches)
            continue;
        if (source_matches)
            if (CrsEntry* entry = FindLocked(key.first))
                all = entry->AttachTransformation(text) && all;
        if (target_matches)
            if (CrsEntry* entry = FindLocked(key.second))
                all = entry->AttachTransformation(text) && all;
        {
            const std::lock_guard points(transform_mutex());
            transform->Rebuild();
        }
        all = transform->valid && all;
    }
    return all;
}

void TransformManager::ClearLocked()
{
    transforms_.clear();
    to_geographic_.clear();
    from_geographic_.clear();
    crs_entries_.clear();
    text_index_.clear();
    definitions_.clear();
    transforms_owned_.clear();
    entries_owned_.clear();
    current_crs_id_ = 1;
}

void TransformManager::Clear()
{
    const std::unique_lock lock(mutex_);
    ClearLocked();
}

size_t TransformManager::CrsCount() const
{
    const std::shared_lock lock(mutex_);
    return crs_entries_.size();
}

size_t TransformManager::TransformCount() const
{
    const std::shared_lock lock(mutex_);
    size_t count = 0;
    for (const auto& [key, transform] : transforms_)
        count += transform != nullptr;
    return count;
}

std::string TransformManager::CatalogueWkt(uint32_t id)
{
    const std::unique_lock lock(mutex_);
    std::vector<CrsCatalogue::Entry*> list;
    if (!catalogue_ || catalogue_->EntriesByKey(id, list) == 0)
        return std::string();
    return list.front()->wkt;
}

// ---- transforms ------------------------------------------------------------------------------

CrsTransform* TransformManager::NewTransformLocked(uint32_t source, uint32_t target, int option)
{
    if (source == 0 || target == 0)
        return nullptr;
    if (!EnsureRegisteredLocked(source) || !EnsureRegisteredLocked(target))
        return nullptr;
    auto transform =
        std::make_unique<CrsTransform>(registry_, geoid_store_, FindLocked(source), FindLocked(target), option);
    if (!transform->valid) {
        transforms_[{source, target}] = nullptr;
        return nullptr;
    }
    CrsTransform* made = transform.get();
    transforms_[{source, target}] = made;
    transforms_owned_.push_back(std::move(transform));
    return made;
}

CrsTransform* TransformManager::GetTransformLocked(uint32_t source, uint32_t target, int option)
{
    if (auto found = transforms_.find({source, target}); found != transforms_.end() && found->second)
        return found->second;
    return NewTransformLocked(source, target, option);
}

CrsTransform* TransformManager::GetTransform(uint32_t source, uint32_t target, int option)
{
    {
        const std::shared_lock lock(mutex_);
        if (auto found = transforms_.find({source, target}); found != transforms_.end() && found->second)
            return found->second;
    }
    const std::unique_lock lock(mutex_);
    return GetTransformLocked(source, target, option);
}

CrsTransform* TransformManager::GetTransform(const CrsHandle* source, const CrsHandle* target, int option)
{
    if (!source || !target)
        return nullptr;
    return GetTransform(*source, *target, option);
}

CrsTransform* TransformManager::GetTransform(const CrsHandle& source, const CrsHandle& target, int option)
{
    return GetTransform(static_cast<uint32_t>(source.Id()), static_cast<uint32_t>(target.Id()), option);
}

CrsTransform* TransformManager::FindTransform(uint64_t key) const
{
    const std::shared_lock lock(mutex_);
    auto found = transforms_.find({static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)});
    return found == transforms_.end() ? nullptr : found->second;
}

CrsTransform* TransformManager::CreateTransform(uint32_t source, uint32_t target, int32_t transformation_code,
                                                bool flag, int option)
{
    const std::unique_lock lock(mutex_);
    if (source == 0 || target == 0)
        return nullptr;
    if (!EnsureRegisteredLocked(source) || !EnsureRegisteredLocked(target))
        return nullptr;
    auto transform = std::make_unique<CrsTransform>(registry_, geoid_store_, FindLocked(source),
                                                    FindLocked(target), transformation_code, flag, option);
    CrsTransform* made = transform.get();
    // A transform it replaces stays owned: callers may still hold it.
    transforms_[{source, target}] = made;
    transforms_owned_.push_back(std::move(transform));
    return made;
}

CrsTransform* TransformManager::TransformToCurrent(const CrsHandle* handle)
{
    const uint32_t current = CurrentCrsId();
    if (!handle || current == 1)
        return nullptr;
    return GetTransform(static_cast<uint32_t>(handle->Id()), current, 0);
}

CrsTransform* TransformManager::TransformFromCurrent(const CrsHandle* handle)
{
    const uint32_t current = CurrentCrsId();
    if (!handle || current == 1)
        return nullptr;
    return GetTransform(current, static_cast<uint32_t>(handle->Id()), 0);
}

CrsTransform* TransformManager::TransformByNames(const std::string& source, const std::string& target)
{
    const std::unique_lock lock(mutex_);
    if (!catalogue_)
        return nullptr;
    const CrsCatalogue::Entry* from = catalogue_->FindEntryByName(source);
    const CrsCatalogue::Entry* to = catalogue_->FindEntryByName(target);
    if (!from || !to)
        return nullptr;
    const CrsEntry* a = RegisterCrsLocked(from->wkt);
    const CrsEntry* b = RegisterCrsLocked(to->wkt);
    if (!a || !b)
        return nullptr;
    return GetTransformLocked(static_cast<uint32_t>(a->id), static_cast<uint32_t>(b->id), 0);
}

CrsTransform* TransformManager::GeographicTransform(const CrsHandle* handle, bool to_base)
{
    if (!handle || handle->IsEmpty())
        return nullptr;
    const uint32_t id = static_cast<uint32_t>(handle->Id());
    auto& cache = to_base ? to_geographic_ : from_geographic_;
    {
        const std::shared_lock lock(mutex_);
        if (auto found = cache.find(id); found != cache.end())
            return found->second;
    }
    const std::unique_lock lock(mutex_);
    if (auto found = cache.find(id); found != cache.end())
        return found->second;
    const CrsEntry* entry = handle->Entry();
    std::string text;
    if (entry->wkt) {
        text = found_node_text(entry->wkt.get(), "GEOGCS");
        for (const wkt_object& node : entry->wkt->children())
            if (node.keyword() == "TRANSFORM" && !node.find("VERT_CS")) {
                text += ',';
                text += node.to_wkt(false);
            }
    }
    const CrsEntry* base = RegisterCrsLocked(text);
    if (!base)
        return nullptr;
    const uint32_t base_id = static_cast<uint32_t>(base->id);
    CrsTransform* transform =
        to_base ? GetTransformLocked(id, base_id, 0) : GetTransformLocked(base_id, id, 0);
    cache[id] = transform;
    return transform;
}

CrsTransform* TransformManager::TransformToGeographic(const CrsHandle* handle)
{
    return GeographicTransform(handle, true);
}

CrsTransform* TransformManager::TransformFromGeographic(const CrsHandle* handle)
{
    return GeographicTransform(handle, false);
}

std::string TransformManager::UtmZoneText(double longitude, double latitude)
{
    double l = std::fmod(longitude, 360.0);
    if (l >= 180.0)
        l -= 360.0;
    if (l < -180.0)
        l += 360.0;
    if (l < 0.0)
        l -= 1.0;
    const int t = static_cast<int>(l) + 180;
    const int zone = t / 6 + 1;
    return std::to_string(zone) + (latitude > 0.0 ? "N" : "S");
}

CrsTransform* TransformManager::TransformToUtm(const CrsHandle& handle, double longitude, double latitude)
{
    const CrsEntry* entry = handle.Entry();
    if (!entry || entry->projected || !std::isfinite(longitude) || !std::isfinite(latitude))
        return nullptr;
    const std::string zone = UtmZoneText(longitude, latitude);
    const int64_t base = entry->identification ? entry->identification->geographic : 0;
    int64_t code = 0;
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        code = registry_.registry->utm_crs_code_by_name(zone, base, "UTM", std::string());
        if (code == 0)
            code = registry_.registry->utm_crs_code_by_name(zone, 4326, "UTM", std::string());
    }
    if (code <= 0 || code > UINT32_MAX)
        return nullptr;
    return GetTransform(static_cast<uint32_t>(handle.Id()), static_cast<uint32_t>(code), 0);
}

CrsTransform* TransformManager::InverseTransform(const CrsTransform* transform)
{
    if (!transform || !transform->valid || !transform->source || !transform->target)
        return nullptr;
    return GetTransform(static_cast<uint32_t>(transform->target->id), static_cast<uint32_t>(transform->source->id), 0);
}

// ---- free functions ----------------------------------------------------------------------------

CrsHandle CrsHandleFromWkt(const std::string& text) { return CrsHandle(TransformManager::Instance().RegisterCrs(text)); }

CrsHandle CrsHandleFromCatalogueId(uint32_t id)
{
    TransformManager& manager = TransformManager::Instance();
    const std::string text = manager.CatalogueWkt(id);
    // An id the catalogue does not hold is no CRS, not the empty one.
    if (text.empty() && id != 1)
        return CrsHandle();
    return CrsHandle(manager.RegisterCrs(text));
}

CrsHandle CrsHandleFromCatalogueId(const CatalogueReference& reference)
{
    return CrsHandleFromCatalogueId(reference.catalogue_id);
}

// ---- the handle's accessors ---------------------------------------------------------------------

uint64_t CrsHandle::Id() const { return entry_ ? entry_->id : 0; }

bool CrsHandle::IsValid() const { return entry_ && entry_->id != 1 && entry_->ok; }

bool CrsHandle::IsGeographic() const { return entry_ && !entry_->projected; }

bool CrsHandle::IsProjected() const { return entry_ && entry_->projected; }

bool CrsHandle::IsCompound() const { return entry_ && entry_->compound; }

bool CrsHandle::IsEngineering() const { return entry_ && entry_->engineering; }

bool CrsHandle::IsWgs84Equivalent() const
{
    return entry_ && IsWgs84EquivalentCode(entry_->EffectiveEpsgCode()) && !entry_->has_transformation;
}

uint32_t CrsHandle::EpsgCode() const
{
    return entry_ ? static_cast<uint32_t>(entry_->EffectiveEpsgCode() & 0xffffffff) : 0;
}

const epsg_crs_codes* CrsHandle::Identification() const { return entry_ ? entry_->identification.get() : nullptr; }

double CrsHandle::HorizontalUnitFactor() const { return entry_ ? entry_->horizontal_unit_factor : 1.0; }

double CrsHandle::VerticalUnitFactor() const { return entry_ ? entry_->vertical_unit_factor : 1.0; }

bool CrsHandle::HasVerticalUnitScale() const { return entry_ && entry_->vertical_unit_factor != 1.0; }

bool CrsHandle::UtmZone(int& zone, int& hemisphere) const
{
    if (!entry_)
        return false;
    std::string name = entry_->Name();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = name.find("zone");
    // Without "zone" there is no zone to read.
    if (at == std::string::npos || at + 5 > name.size())
        return false;
    int number = 0;
    char letter = 0;
    if (std::sscanf(name.c_str() + at + 5, "%d%c", &number, &letter) != 2)
        return false;
    zone = number;
    hemisphere = letter == 'n' ? 1 : letter == 's' ? 0 : -1;
    return true;
}

double CrsHandle::GridConvergence(double longitude, double latitude) const
{
    if (!entry_ || !entry_->manager)
        return 0.0;
    return entry_->manager->grid_convergence(vertex3(longitude / 57.29577951308232, latitude / 57.29577951308232, 0.0));
}

bool CrsHandle::PointScaleFactors(double longitude, double latitude, double& first, double& second) const
{
    if (!entry_ || !entry_->manager)
        return false;
    const auto factors =
        entry_->manager->point_scale_factors(vertex3(longitude / 57.29577951308232, latitude / 57.29577951308232, 0.0));
    first = factors.first;
    second = factors.second;
    return true;
}

bool CrsHandle::SameHorizontalCrs(const CrsHandle& other) const
{
    if (!entry_ || !other.entry_)
        return false;
    const epsg_crs_codes* a = entry_->identification.get();
    const epsg_crs_codes* b = other.entry_->identification.get();
    if (a && b && a->horizontal_identified && b->horizontal_identified && HorizontalEpsgCode(*a) != 0 &&
        HorizontalEpsgCode(*b) != 0)
        return HorizontalEpsgCode(*a) == HorizontalEpsgCode(*b);
    return entry_->SameHorizontalDefinition(*other.entry_);
}

bool CrsHandle::SameVerticalCrs(const CrsHandle& other, bool strict) const
{
    if (!entry_ || !other.entry_)
        return false;
    const int64_t a = entry_->identification ? entry_->identification->vertical : 0;
    const int64_t b = other.entry_->identification ? other.entry_->identification->vertical : 0;
    const std::string va = found_node_text(entry_->wkt.get(), "VDATUM");
    const std::string vb = found_node_text(other.entry_->wkt.get(), "VDATUM");
    if (strict)
        return a == b && va == vb;
    if (a != 0 && b != 0 && a != b)
        return false;
    if (!va.empty() && !vb.empty())
        return va == vb;
    return true;
}

bool CrsHandle::SameCrs(const CrsHandle& other, bool strict) const
{
    return SameHorizontalCrs(other) && SameVerticalCrs(other, strict);
}

} // namespace Hvl::geo2
