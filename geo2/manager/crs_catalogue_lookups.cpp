// The read side of the catalogue: entries by key, EPSG code, name and
// definition, their completion from the registry, the word search, and
// filing or removing single entries.
#include "geo2/manager/catalogue_wkt.h"
#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/wkt_definition_utils.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

#include <algorithm>
#include <cctype>

namespace Hvl::geo2 {

using wkt::wkt_object;

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can have outside ASCII.
std::string lower_case(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> split_words(const std::string& text)
{
    // Consecutive spaces give no empty words: an empty word is in every name.
    std::vector<std::string> words;
    // For "utm  32" the first pass takes "utm" and goes on at 4. The next space is at 4 itself, so
    // nothing is taken; from 5 on no space is left, and "32" ends the loop.
    size_t start = 0;
    while (start <= text.size()) {
        const size_t space = text.find(' ', start);
        const size_t end = space == std::string::npos ? text.size() : space;
        if (end > start)
            words.push_back(text.substr(start, end - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return words;
}

} // namespace

int64_t CrsCatalogue::EffectiveEpsgCode(const epsg_crs_codes& codes)
{
    // The qualified name picks the free function; unqualified, the call would find this member
    // again.
    return Hvl::geo2::EffectiveEpsgCode(codes);
}

void CrsCatalogue::EnsureCommonLoaded()
{
    if (!common_loaded_)
        LoadCommonCatalogue();
}

bool CrsCatalogue::UserPartUsable()
{
    // A user file that does not exist yet is an empty user part, not a
    // failure: the first start has none.
    if (user_loaded_)
        return true;
    // The load attempt runs first, so user_file_missing_ is read after it. While user_loaded_
    // stays false, each call tries to load again.
    return LoadUserCatalogue() == 0 || user_file_missing_;
}

// Reports failure for the user part only; the outcome of loading the common part is not checked.
// The lookups below treat false as nothing found.
bool CrsCatalogue::EnsureLoaded()
{
    if (!UserPartUsable())
        return false;
    EnsureCommonLoaded();
    return true;
}

CrsCatalogue::Entry* CrsCatalogue::FindEntryInTree(Directory* directory, int64_t code)
{
    if (!directory)
        return nullptr;
    // The key map covers the catalogue as a whole, so it serves only a search from the root. The
    // range test keeps the cast from turning a large code into another one: 4294971622 would
    // become 4326.
    if (directory == root_.get() && code >= 0 && code <= UINT32_MAX) {
        if (auto found = key_map_.find(static_cast<uint32_t>(code)); found != key_map_.end()) {
            CompleteEntry(found->second.get());
            return found->second.get();
        }
    }
    for (Entry* entry : directory->entries) {
        if (entry->epsg_code == code) {
            CompleteEntry(entry);
            return entry;
        }
    }
    for (const auto& child : directory->children)
        if (Entry* found = FindEntryInTree(child.get(), code))
            return found;
    return nullptr;
}

CrsCatalogue::Entry* CrsCatalogue::FindEntryByCode(int64_t code, Directory* directory)
{
    if (!EnsureLoaded())
        return nullptr;
    return FindEntryInTree(directory ? directory : root_.get(), code);
}

CrsCatalogue::Entry* CrsCatalogue::FindEntryByName(const std::string& given)
{
    std::string name = given;
    catalogue_wkt::StripNamePrefix(name);
    if (!EnsureLoaded())
        return nullptr;
    // This pass compares exact names, after the prefix was stripped from the request. The registry
    // is asked only when it finds nothing, and can then supply a code for a name that the entry
    // itself does not carry.
    for (const auto& [key, entry] : key_map_) {
        if (entry->name == name) {
            CompleteEntry(entry.get());
            return entry.get();
        }
    }
    int64_t code = 0;
    if (registry_) {
        // The name is a value for the registry's in-memory name tables.
        const std::lock_guard lock(*registry_.mutex);
        code = registry_.registry->crs_code_by_name(name);
    }
    // The code counts only if the catalogue has an entry under that key; a CRS known to the
    // registry alone gives null.
    if (code > 0 && code <= UINT32_MAX) {
        if (auto found = key_map_.find(static_cast<uint32_t>(code)); found != key_map_.end()) {
            CompleteEntry(found->second.get());
            return found->second.get();
        }
    }
    return nullptr;
}

CrsCatalogue::Entry* CrsCatalogue::FindEntryInDirectory(const std::string& name, Directory* directory, bool recursive)
{
    if (name.empty() || !directory)
        return nullptr;
    for (Entry* entry : directory->entries) {
        if (entry->name == name) {
            CompleteEntry(entry);
            return entry;
        }
    }
    // Second try with the name as make_identifier_name rewrites it, skipped when that changes
    // nothing. Coming after the first loop, it cannot displace an entry that has the exact name.
    std::string identifier = name;
    make_identifier_name(std::string(), identifier, 0);
    if (identifier != name) {
        for (Entry* entry : directory->entries) {
            if (entry->name == identifier) {
                CompleteEntry(entry);
                return entry;
            }
        }
    }
    if (recursive)
        for (const auto& child : directory->children)
            if (Entry* found = FindEntryInDirectory(identifier, child.get(), true))
                return found;
    return nullptr;
}

// Compares the definitions as trees, with metadata removed on both sides so that it does not
// decide. User-defined texts are parsed anew on each call until the first match.
CrsCatalogue::Entry* CrsCatalogue::FindUserDefinedEqual(const std::string& text)
{
    if (!UserPartUsable())
        return nullptr;
    if (text.empty() || !user_crs_)
        return nullptr;
    wkt_object tree(text);
    wkt::remove_metadata(tree);
    for (Entry* entry : user_crs_->entries) {
        wkt_object other(entry->wkt);
        wkt::remove_metadata(other);
        if (tree.is_equal(other, false))
            return entry;
    }
    return nullptr;
}

CrsCatalogue::Entry* CrsCatalogue::FindUserDefinedByText(const std::string& text)
{
    if (!UserPartUsable())
        return nullptr;
    // Compares text, not trees: the input is brought to the one-line form of to_wkt, so an entry
    // is found only if its stored text has exactly that form.
    const std::string one_line = wkt_object(text).to_wkt(false);
    if (one_line.empty() || !user_crs_)
        return nullptr;
    for (Entry* entry : user_crs_->entries)
        if (entry->wkt == one_line)
            return entry;
    return nullptr;
}

// Applies the same exclusions as searched_by_code does when adding: a definition with its own
// datum shift, a TRANSFORM or a FITTED_CS is not equated with the entry of its EPSG code.
CrsCatalogue::Entry* CrsCatalogue::FindEntryForIdentified(const epsg_crs_codes& codes, const wkt_object& tree)
{
    const std::string name = tree.name();
    if (tree.find("TOWGS84") && !catalogue_wkt::HasForeignPrefix(name))
        return nullptr;
    if (tree.find("TRANSFORM") || !codes.valid)
        return nullptr;
    if (tree.find("FITTED_CS"))
        return nullptr;
    return FindEntryByCode(EffectiveEpsgCode(codes), root_.get());
}

// Gives one entry or none, as a key occurs once in key_map_. It does not load the catalogue:
// without a root the answer is 0.
int CrsCatalogue::EntriesByKey(uint32_t key, std::vector<Entry*>& list)
{
    list.clear();
    if (!root_)
        return 0;
    auto found = key_map_.find(key);
    if (found == key_map_.end())
        return 0;
    CompleteEntry(found->second.get());
    list.push_back(found->second.get());
    return 1;
}

std::string CrsCatalogue::WktByName(const std::string& name)
{
    const Entry* entry = FindEntryByName(name);
    return entry ? entry->wkt : std::string();
}

std::string CrsCatalogue::WktByCode(int64_t code)
{
    if (!EnsureLoaded())
        return std::string();
    const Entry* entry = FindEntryInTree(root_.get(), code);
    return entry ? entry->wkt : std::string();
}

// The registry's text comes first and the catalogue's only if that is empty. A user text copied
// onto an EPSG entry is therefore not seen here while the registry supplies the code; WktByCode
// does return it.
std::string CrsCatalogue::CrsWktByCode(int64_t code)
{
    std::string text;
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        text = registry_.registry->crs_wkt(code, false, 0, nullptr);
    }
    return text.empty() ? WktByCode(code) : text;
}

const std::string& CrsCatalogue::WktForAuthority(const std::string&, int64_t code)
{
    // The function returns a reference, so the case without an entry needs an object that outlives
    // the call. Otherwise the reference is to the entry's own text and shows later changes to it.
    static const std::string empty;
    if (!EnsureLoaded())
        return empty;
    const Entry* entry = FindEntryInTree(root_.get(), code);
    return entry ? entry->wkt : empty;
}

// Neither loads nor completes, so an entry that has not been completed yet gives whatever text it
// holds, which may be empty.
std::string CrsCatalogue::WktByKey(uint32_t key) const
{
    auto found = key_map_.find(key);
    return found == key_map_.end() ? std::string() : found->second->wkt;
}

// "WGS_1984", 33 and 1 give "WGS_1984_UTM_zone_33N"; a hemisphere value other than 1 gives "S".
std::string CrsCatalogue::UtmZoneName(const std::string& prefix, int zone, int hemisphere)
{
    return prefix + "_UTM_zone_" + std::to_string(zone) + (hemisphere == 1 ? "N" : "S");
}

std::string CrsCatalogue::WktForUtmZone(const std::string& prefix, int zone, int hemisphere)
{
    return WktByName(UtmZoneName(prefix, zone, hemisphere));
}

// Each word found adds 100, and the characters the words do not cover are subtracted, so shorter
// names win at equal hits. "utm" and "32" in "wgs 84 / utm zone 32n", 21 characters, leave 16: 100
// * 3 - 16 = 284. Without a hit the score is 0.
int32_t CrsCatalogue::WordScore(const std::vector<std::string>& words, const std::string& text)
{
    std::string rest = text;
    int32_t hits = 0;
    for (const std::string& word : words) {
        if (word.empty() || text.find(word) == std::string::npos)
            continue;
        hits += 1;
        if (const size_t at = rest.find(word); at != std::string::npos)
            rest.erase(at, word.size());
    }
    return hits == 0 ? 0 : 100 * (hits + 1) - static_cast<int32_t>(rest.size());
}

// Highest score first; the stable sort keeps entries of equal score in the order in which the tree
// was walked.
void CrsCatalogue::SortEntries(std::vector<Entry*>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Entry* a, const Entry* b) { return a->score > b->score; });
}

int CrsCatalogue::SearchEntries(const std::string& given, std::vector<Entry*>& list)
{
    list.clear();
    std::string text = given;
    catalogue_wkt::StripNamePrefix(text);
    if (!root_ || text.empty())
        return 0;
    const std::vector<std::string> words = split_words(lower_case(text));
    if (words.empty())
        return 0;
    int count = 0;
    // A lambda cannot name itself, so it is passed to itself as the first argument to recurse.
    auto search = [&](auto& self, Directory* directory) -> void {
        for (Entry* entry : directory->entries) {
            const int32_t score = WordScore(words, lower_case(entry->name));
            if (score == 0)
                continue;
            CompleteEntry(entry);
            // The score is kept in the shared entry for SortEntries and is overwritten by the next
            // search that hits it. An entry filed in several directories is listed once for each.
            entry->score = score;
            list.push_back(entry);
            count += 1;
        }
        for (const auto& child : directory->children)
            self(self, child.get());
    };
    search(search, root_.get());
    SortEntries(list);
    return count;
}

// Made on first request under key 1. complete is set so that CompleteEntry does not ask the
// registry for a text of code 1.
CrsCatalogue::Entry* CrsCatalogue::NoneSelectedEntry()
{
    if (key_map_.count(1) == 0) {
        auto entry = std::make_unique<Entry>();
        entry->key = 1;
        entry->name = "(None Selected)";
        entry->saved = false;
        entry->epsg_code = 1;
        entry->complete = true;
        key_map_[1] = std::move(entry);
    }
    return key_map_[1].get();
}

// Fetches the text on first use. The flag is set even if the text came out empty, so the registry
// is asked for it once; the area is tried on each call until LoadArea has filled it.
void CrsCatalogue::CompleteEntry(Entry* entry)
{
    if (!entry)
        return;
    if (!entry->complete) {
        std::string text;
        if (registry_) {
            const std::lock_guard lock(*registry_.mutex);
            text = registry_.registry->crs_wkt(entry->epsg_code, false, 0, &entry->registry_messages);
        }
        catalogue_wkt::NormaliseThroughCoordinateManager(registry_, geoid_store_, text);
        entry->wkt = text;
        entry->complete = true;
    }
    LoadArea(entry, entry->epsg_code);
}

void CrsCatalogue::LoadArea(Entry* entry, int64_t code)
{
    if (!entry || code == 0 || !registry_)
        return;
    // Four zeros mean that the area is not loaded yet. Where the registry has none the zeros stay,
    // and the next call asks again.
    if (entry->west != 0.0 || entry->south != 0.0 || entry->east != 0.0 || entry->north != 0.0)
        return;
    degree_area area(std::string(), unit::degrees(-180.0), unit::degrees(180.0), unit::degrees(-90.0),
                     unit::degrees(90.0));
    const std::lock_guard lock(*registry_.mutex);
    const epsg_code area_code = registry_.registry->crs_area_code(code);
    if (registry_.registry->load_area(area_code, area)) {
        entry->west = area.west().value();
        entry->south = area.south().value();
        entry->east = area.east().value();
        entry->north = area.north().value();
    }
}

void CrsCatalogue::SetEntryWkt(Entry* entry, const std::string& text)
{
    if (entry)
        entry->wkt = text;
}

CrsCatalogue::Entry* CrsCatalogue::AddToCommon(const std::string& text)
{
    if (!common_crs_)
        return nullptr;
    Entry* entry = AddEntry(text, common_crs_, true, false);
    CompleteEntry(entry);
    return entry;
}

CrsCatalogue::Entry* CrsCatalogue::AddToUserDefined(const std::string& text)
{
    return user_crs_ ? AddEntry(text, user_crs_, true, false) : nullptr;
}

// Takes the entry out of one directory or, with null, out of all that list it. The object is not
// erased from key_map_ here, so its key still finds it; saved is cleared once no directory holds
// it.
void CrsCatalogue::RemoveEntry(Entry* entry, Directory* directory)
{
    if (!entry)
        return;
    auto forget_name = [this, entry] {
        if (auto at = std::find(common_names_.begin(), common_names_.end(), entry->name); at != common_names_.end())
            common_names_.erase(at);
    };
    auto leave = [entry](Directory* d) {
        if (auto at = std::find(d->entries.begin(), d->entries.end(), entry); at != d->entries.end()) {
            d->entries.erase(at);
            d->entry_count -= 1;
        }
    };
    if (directory) {
        if (directory == common_crs_)
            forget_name();
        leave(directory);
        auto& listed = entry->directories;
        if (auto at = std::find(listed.begin(), listed.end(), directory); at != listed.end())
            listed.erase(at);
        if (listed.empty())
            entry->saved = false;
        return;
    }
    forget_name();
    // leave changes the directories' lists, not entry->directories, which is being walked here and
    // so is cleared only after the loop.
    for (Directory* d : entry->directories)
        leave(d);
    entry->directories.clear();
    entry->saved = false;
}

// Collects names from the directory upwards and joins them in reverse: "B" inside "A" inside a
// nameless root gives "A/B" with the separator '/'. At most 10 levels are followed, so a cycle in
// the parents also ends.
std::string CrsCatalogue::DirectoryPath(const Directory* directory, char separator)
{
    std::vector<const std::string*> names;
    for (int level = 0; directory && level < 10; ++level, directory = directory->parent)
        if (!directory->name.empty())
            names.push_back(&directory->name);
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty())
            path += separator;
        path += **name;
    }
    return path;
}

bool CrsCatalogue::IsGeographicEntry(const Entry* entry) const
{
    if (!entry)
        return false;
    // The name prefix decides before the registry is asked, so such entries are recognised without
    // a registry too.
    if (entry->name.compare(0, 2, "HG") == 0)
        return true;
    if (!registry_)
        return false;
    const std::lock_guard lock(*registry_.mutex);
    return registry_.registry->is_geographic_crs_code(entry->epsg_code);
}

bool CrsCatalogue::IsProjectedEntry(const Entry* entry) const
{
    if (!entry)
        return false;
    // As in IsGeographicEntry, the prefix answers first and needs no registry.
    if (entry->name.compare(0, 2, "HP") == 0)
        return true;
    if (!registry_)
        return false;
    const std::lock_guard lock(*registry_.mutex);
    return registry_.registry->is_projected_crs_code(entry->epsg_code);
}

std::string CrsCatalogue::UnitWktByCode(int64_t code) const
{
    if (!registry_)
        return std::string();
    const std::lock_guard lock(*registry_.mutex);
    return registry_.registry->unit_wkt(code, nullptr);
}

std::string CrsCatalogue::DatasetVersion() const
{
    // Stays empty without a registry; otherwise dataset_version fills it through its parameter.
    std::string text;
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        registry_.registry->dataset_version(text);
    }
    return text;
}

} // namespace Hvl::geo2
