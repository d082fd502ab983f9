// Adding a CRS given as WKT: the text is normalised, matched with the EPSG
// entries and the user-defined ones, filed as user-defined when new, and the
// catalogue's text for it is handed back (and remembered per input text).
#include "geo2/manager/catalogue_wkt.h"
#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

namespace Hvl::geo2 {

using wkt::wkt_object;

namespace {

constexpr const char* add_failed = "Could not add Coordinate Reference System. It may be an invalid WKT string. ";

// Decides whether AddCrsFromWktBody may look the CRS up by its EPSG code. A definition with its
// own TOWGS84 under a name without a foreign prefix, with a TRANSFORM or with a FITTED_CS says
// more than a code does, so it is left to the comparison with the user-defined entries.
bool searched_by_code(const wkt_object& tree, bool identified)
{
    const wkt_object* crs = catalogue_wkt::CrsNodeOf(tree);
    const std::string name = crs ? crs->name() : std::string();
    if (tree.find("TOWGS84") && !catalogue_wkt::HasForeignPrefix(name))
        return false;
    if (tree.find("TRANSFORM") || !identified)
        return false;
    return tree.find("FITTED_CS") == nullptr;
}

} // namespace

// Adds PreferCatalogueText to the caller's options, so a definition that matches an entry comes
// back in the entry's wording, not as the normalised input.
std::string CrsCatalogue::AddCrsFromWkt(const std::string& text, uint8_t options)
{
    return AddCrsFromWktBody(text, static_cast<uint8_t>(options | PreferCatalogueText));
}

std::string CrsCatalogue::AddCrsFromWktPlain(const std::string& text) { return AddCrsFromWktBody(text, 0); }

// Records both directions: cache_ answers for the input text, and cached_results_ lets a text
// handed out earlier come back unchanged when it is given as input. Failures are recorded as an
// empty result, so the same text is not tried again.
std::string CrsCatalogue::CacheResult(const std::string& text, const std::string& result)
{
    cache_[text] = result;
    cached_results_.insert(result);
    return result;
}

std::string CrsCatalogue::AddCrsFromWktBody(const std::string& text, uint8_t options)
{
    if (auto cached = cache_.find(text); cached != cache_.end())
        return cached->second;
    if (cached_results_.count(text) != 0)
        return text;

    std::string w = catalogue_wkt::CompactWktText(text);
    if (w.empty())
        return CacheResult(text, std::string());

    // Cleared past the cache tests, so an answer from the cache leaves the notes of the last text
    // that was worked through.
    last_notes_.clear();
    std::string changed;
    if (catalogue_wkt::GeocentricToGeographic(registry_, w, changed)) {
        w = changed;
        last_notes_ += "Geocentric CRS was changed to a geographic 3D CRS which implicitly contains the geocentric CRS. ";
    }
    wkt_object obj(w);
    if (catalogue_wkt::RenameProjections(obj))
        last_notes_ += "Projection name was changed. ";
    // ConvertFromWkt2 may replace the whole tree, so the geoid update and the naming of vertical
    // CRSs have to follow it to act on the tree that is kept.
    if (ConvertFromWkt2(obj))
        last_notes_ += "Converted from WKT2. ";
    if (catalogue_wkt::UpdateGeoidTransforms(geoid_store_, obj))
        last_notes_ += "Geoid Transform was updated. ";
    obj.rename_all("VERT_CS", "", "Unnamed Vert CS");
    w = obj.to_wkt(false);

    epsg_crs_codes codes;
    bool identified = false;
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        identified = registry_.registry->identify_crs(&obj, codes);
    }

    Entry* found = nullptr;
    bool found_user = false;
    if (searched_by_code(obj, identified)) {
        const int64_t code = EffectiveEpsgCode(codes);
        if (EnsureLoaded())
            found = FindEntryInTree(root_.get(), code);
    }
    if (!found && user_crs_) {
        for (Entry* entry : user_crs_->entries) {
            if (wkt_object(entry->wkt).is_equal(obj, true)) {
                found = entry;
                found_user = true;
            }
        }
    }

    Entry* e = nullptr;
    if (!found) {
        catalogue_wkt::ApplyEpsgNames(registry_, codes, obj);
        w = obj.to_wkt(false);
        catalogue_wkt::NormaliseThroughCoordinateManager(registry_, geoid_store_, w);
        wkt_object obj2(w);
        const std::string name = catalogue_wkt::CrsName(obj2);
        // Only obj2 gets the unique name. The check by CrsEntry and the search for an equal entry
        // below still run on w with the name as given; w takes the new name when the entry is
        // added.
        if (options & SaveUserDefined) {
            const std::string unique = MakeUniqueName(name, true);
            if (unique != name)
                catalogue_wkt::RenameInTree(obj2, name, unique);
        }
        const CrsEntry entry(registry_, w);
        if (!entry.ok) {
            w.clear();
            last_message_ = add_failed + entry.message;
        } else if (Entry* equal = FindUserDefinedEqual(w)) {
            // The EPSG entry takes over the user's text for the same CRS. complete is set so that
            // CompleteEntry does not fetch the registry's text over it.
            if (identified && EnsureLoaded()) {
                if (Entry* epsg = FindEntryInTree(root_.get(), EffectiveEpsgCode(codes))) {
                    epsg->wkt = equal->wkt;
                    epsg->complete = true;
                }
            }
            return CacheResult(text, equal->wkt);
        } else {
            w = obj2.to_wkt(false);
            e = AddEntry(w, user_crs_, (options & SaveUserDefined) != 0, true);
            if (options & SaveUserDefined)
                SaveUserCatalogue();
        }
    } else {
        const CrsEntry entry(registry_, w);
        if (entry.identification && entry.identification->valid) {
            if (options & PreferCatalogueText)
                w = found->wkt;
            // Applies when the CRS has an EPSG code but the match came from the user-defined
            // entries, as for a definition with its own TOWGS84. With complete already set,
            // CompleteEntry only loads the area.
            if (identified && found_user && EnsureLoaded()) {
                if (Entry* epsg = FindEntryInTree(root_.get(), EffectiveEpsgCode(codes))) {
                    epsg->wkt = found->wkt;
                    epsg->complete = true;
                    CompleteEntry(epsg);
                }
            }
            return w;
        }
        e = FindEntryByName(entry.Name());
        if (!e)
            e = FindUserDefinedEqual(found->wkt);
        if (!e) {
            w.clear();
            last_message_ = add_failed + entry.message;
        } else {
            e->wkt = w;
            if (options & SaveUserDefined)
                SaveUserCatalogue();
        }
    }
    if (e)
        CompleteEntry(e);
    return CacheResult(text, w);
}

// Replaces a WKT2 tree with the catalogue's definition, found by EPSG ID or, where there is no
// such ID, by name. An ID whose code has no entry does not fall back to the name. On false the
// tree is unchanged.
bool CrsCatalogue::ConvertFromWkt2(wkt_object& tree)
{
    wkt_object* root = tree.is_collection() ? tree.child(0) : &tree;
    if (!root || !catalogue_wkt::IsWkt2CrsKeyword(root->keyword()))
        return false;
    std::string text;
    if (const wkt_object* id = root->find_child("ID", "EPSG")) {
        int64_t code = wkt::text_to_int32(id->value(1));
        if (registry_ && code != 0) {
            const std::lock_guard lock(*registry_.mutex);
            const std::string kind = registry_.registry->crs_kind(code);
            if (kind == "geocentric" || kind == "geographic 3D")
                code = registry_.registry->base_geographic_crs(code, kind);
        }
        // Code 0 (no single base CRS) names no entry: the entries of no
        // EPSG code are the user's and the vertical datums.
        if (code != 0)
            text = WktByCode(code);
    } else {
        text = WktByName(root->name());
    }
    if (text.empty())
        return false;
    // root and id point into the old tree, so text must be complete before this assignment and
    // neither pointer may be used after it.
    tree = wkt_object(text);
    return true;
}

// Counts up from 2 until no entry answers to the name: with "Site" and "Site 2" taken, the result
// is "Site 3". If the catalogue cannot be loaded, no name counts as taken.
std::string CrsCatalogue::MakeUniqueName(const std::string& name, bool unique)
{
    if (!unique || !FindEntryByName(name))
        return name;
    for (int n = 2;; ++n) {
        std::string candidate = name + " " + std::to_string(n);
        if (!FindEntryByName(candidate))
            return candidate;
    }
}

// The counter gives the low part, and a VDATUM adds its unit in the high 16 bits: for unit code
// 9001 the addend is 59001 * 65536 = 3866689536, which still fits 32 bits. Empty text gets 1, the
// key of the "(None Selected)" entry, and uses up no number.
uint32_t CrsCatalogue::NextSyntheticKey(const std::string& text)
{
    if (text.empty())
        return 1;
    uint32_t key = key_counter_;
    const wkt_object tree(text);
    if (const wkt_object* vdatum = tree.find("VDATUM"))
        key += (50000 + UnitCodeOfNode(vdatum)) * 65536u;
    key_counter_ += 1;
    return key;
}

// Key 1, that of "(None Selected)", is returned for empty text, without a user directory and when
// no entry could be added. The user file is written only after a new entry was added.
uint32_t CrsCatalogue::AddUserCrs(const std::string& text)
{
    if (text.empty())
        return 1;
    if (const Entry* known = FindUserDefinedByText(text))
        return known->key;
    if (!user_crs_)
        return 1;
    Entry* e = AddEntry(text, user_crs_, true, false);
    if (!e)
        return 1;
    SaveUserCatalogue();
    return e->key;
}

// The text must first build as a CRS. One with a trivial name goes through the full matching of
// AddCrsFromWkt; otherwise an equal user definition, then an entry of the same name, is preferred
// to filing a new entry.
std::string CrsCatalogue::AddCrs(const std::string& text, uint8_t options)
{
    if (auto cached = cache_.find(text); cached != cache_.end())
        return cached->second;
    const CrsEntry entry(registry_, text);
    if (entry.ok) {
        const std::string name = catalogue_wkt::CrsName(text);
        if (catalogue_wkt::IsTrivialName(name))
            return AddCrsFromWkt(text, options);
        if (Entry* e = FindUserDefinedEqual(text))
            return CacheResult(text, e->wkt);
        Entry* e = FindEntryByName(name);
        if (!e) {
            e = AddEntry(text, user_crs_, options != 0, true);
            if (!e)
                return CacheResult(text, std::string());
            if (options != 0)
                SaveUserCatalogue();
        }
        return CacheResult(text, e->wkt);
    }
    // A text that does not build can still name its CRS: WKT1 with an EPSG AUTHORITY on the CRS
    // node is answered with the entry of that code.
    const wkt_object* crs = entry.wkt ? catalogue_wkt::CrsNodeOf(*entry.wkt) : nullptr;
    const wkt_object* authority = crs ? crs->find_child("AUTHORITY", "EPSG") : nullptr;
    if (authority && catalogue_wkt::IsWkt1CrsText(text)) {
        const Entry* e = FindEntryByCode(wkt::text_to_int32(authority->value(1)));
        return CacheResult(text, e ? e->wkt : std::string());
    }
    last_message_ = add_failed + entry.message;
    return CacheResult(text, std::string());
}

} // namespace Hvl::geo2
