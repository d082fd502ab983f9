// The catalogue object, its directory tree and entries, and reading and
// writing the catalogue, user and export files.
#include "geo2/manager/crs_catalogue.h"

#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/manager/catalogue_wkt.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/settings.h"
#include "geo2/wkt/wkt_object.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Hvl::geo2 {

using wkt::wkt_object;

namespace {

// CreateDirectory matches these names exactly to set the group pointers, and the reader and the
// writer use the same strings. Changing one cuts the group off from files already written under
// the old name.
constexpr const char* common_crs_name = "Common Coordinate Systems";
constexpr const char* user_crs_name = "User-Defined Coordinate Systems";
constexpr const char* common_vertical_name = "Common Vertical Datums";
constexpr const char* user_vertical_name = "User-Defined Vertical Datums";
constexpr const char* vertical_crs_name = "Vertical Coordinate Systems";

// Directories nest at most this deep; deeper lines file into the deepest.
constexpr int max_directory_depth = 64;

// sscanf gives 1 as soon as the number is read, so the closing bracket is not checked. The number
// must stay the only conversion, because the reader compares the result with 1.
constexpr const char* header_format = "<Hollowmire Coordinate System File Version - Version %lf>";

// The process-wide catalogue: created once; a failed creation leaves it
// unset for the next call.
std::once_flag instance_flag;
std::unique_ptr<CrsCatalogue> instance_holder;

// The top-level groups that belong to the user file, the same three SaveUserCatalogue writes. The
// reader skips them in the catalogue file and skips everything else in the user file, so the two
// files never fill the same group.
bool is_user_group(const std::string& name)
{
    return name == common_crs_name || name == user_crs_name || name == user_vertical_name;
}

// Compares byte by byte. The casts matter because tolower is undefined for negative values, which
// a plain char above 127 can give.
bool equal_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string header_line()
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "<Hollowmire Coordinate System File Version - Version %f>\n", 1.0);
    return buffer;
}

// A compound system counts as vertical too, not just a bare vertical datum or vertical system.
bool holds_vdatum_like(const wkt_object& node)
{
    return node.find("VDATUM") || node.find("COMPD_CS") || node.find("VERT_CS");
}

// The whole text into the path through a file beside it, renamed over the
// old one (whose permissions the new file takes) only when every write and
// the close succeeded.
bool replace_file(const std::string& path, const std::string& text)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    // The temporary file sits in the target's own directory so that the rename stays within one
    // file system; a rename across file systems fails.
    const fs::path temporary = target.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            return false;
        }
        out.close();
        // Buffered bytes may reach the disk only on closing, so a full disk can show up here after
        // every write seemed to work. The old file is still untouched at this point.
        if (out.fail()) {
            fs::remove(temporary, error);
            return false;
        }
    }
    const fs::file_status old_status = fs::status(target, error);
    if (!error && fs::exists(old_status))
        fs::permissions(temporary, old_status.permissions(), fs::perm_options::replace, error);
    // Failing to carry the permissions over does not stop the replacement; only the rename's own
    // result counts from here.
    error.clear();
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

// Only the object made here is marked as the process instance, so only its destructor tears down
// the shared grid caches. Catalogues from Create or CreateLike leave them alone.
CrsCatalogue& CrsCatalogue::Instance()
{
    std::call_once(instance_flag, [] {
        instance_holder = Create();
        instance_holder->process_instance_ = true;
    });
    return *instance_holder;
}

std::unique_ptr<CrsCatalogue> CrsCatalogue::Create()
{
    std::string catalogue = settings::find_file_path(catalogue_file_name, 4);
    std::string user = settings::make_file_path(user_file_name, 6, 0);
    std::string exported = settings::make_file_path(export_file_name, 6, 0);
    return std::make_unique<CrsCatalogue>(predefined::shared_epsg_registry(), predefined::geoid_model_store_instance(),
                                          std::move(catalogue), std::move(user), std::move(exported));
}

// Shares the registry and geoid store but copies no entries or directories. The constructor reads
// the catalogue file again, and the user part waits for LoadUserCatalogue.
std::unique_ptr<CrsCatalogue> CrsCatalogue::CreateLike(const CrsCatalogue& other)
{
    return std::make_unique<CrsCatalogue>(other.registry_, other.geoid_store_, other.catalogue_path_, other.user_path_,
                                          other.export_path_);
}

CrsCatalogue::CrsCatalogue(predefined::guarded_registry registry, const predefined::geoid_model_store* geoid_store,
                           std::string catalogue_path, std::string user_path, std::string export_path)
    : registry_(registry), geoid_store_(geoid_store), catalogue_path_(std::move(catalogue_path)),
      user_path_(std::move(user_path)), export_path_(std::move(export_path))
{
    // The result is not checked: without a readable catalogue file the object exists with no root
    // and common_loaded_ false, so a later LoadCommonCatalogue tries again. The user file is not
    // read here.
    LoadCommonCatalogue();
}

CrsCatalogue::~CrsCatalogue()
{
    Clear();
    // The grid caches outlive every catalogue but the process-wide one.
    if (process_instance_) {
        geoid_factory::destroy();
        loader_registry::destroy();
    }
}

// Directories go before entries, because DeleteDirectory edits the directory list of each entry it
// meets and so needs the entries alive. Deleting the root also resets common_loaded_, so a later
// load reads the file again.
void CrsCatalogue::Clear()
{
    if (root_)
        DeleteDirectory(root_.get());
    root_.reset();
    common_crs_ = user_crs_ = common_vertical_ = user_vertical_ = vertical_crs_ = nullptr;
    key_map_.clear();
    unmapped_entries_.clear();
}

// A group pointer follows the name, not the place in the tree: the newest directory with one of
// the five names becomes that group, at whatever depth. The parent owns the new directory; the
// returned pointer stays valid while the parent's list grows.
CrsCatalogue::Directory* CrsCatalogue::CreateDirectory(const std::string& name, Directory* parent)
{
    auto made = std::make_unique<Directory>();
    made->name = name;
    made->parent = parent;
    Directory* directory = made.get();
    if (name == common_crs_name)
        common_crs_ = directory;
    else if (name == user_crs_name)
        user_crs_ = directory;
    else if (name == common_vertical_name)
        common_vertical_ = directory;
    else if (name == user_vertical_name)
        user_vertical_ = directory;
    else if (name == vertical_crs_name)
        vertical_crs_ = directory;
    if (parent) {
        parent->children.push_back(std::move(made));
        parent->child_count += 1;
    } else {
        // Only the root has no parent; a second root replaces the first.
        if (root_)
            DeleteDirectory(root_.get());
        root_ = std::move(made);
    }
    return directory;
}

// Empties a directory and unlinks its entries without freeing them, since key_map_ and
// unmapped_entries_ own those. Its subdirectories are freed, but a directory other than the root
// stays, emptied, in its parent's list.
void CrsCatalogue::DeleteDirectory(Directory* directory)
{
    if (!directory)
        return;
    // Children are emptied first, so that no entry still points to a child when the list below
    // frees it.
    for (auto& child : directory->children)
        DeleteDirectory(child.get());
    for (Entry* entry : directory->entries) {
        auto& listed = entry->directories;
        listed.erase(std::remove(listed.begin(), listed.end(), directory), listed.end());
    }
    directory->entries.clear();
    directory->entry_count = 0;
    directory->children.clear();
    directory->child_count = 0;
    if (directory == root_.get())
        common_loaded_ = false;
    Directory** groups[] = {&common_crs_, &user_crs_, &common_vertical_, &user_vertical_, &vertical_crs_};
    for (Directory** group : groups) {
        if (*group == directory) {
            *group = nullptr;
            // Losing any of the five groups makes the next LoadUserCatalogue read the user file
            // again instead of answering 1.
            user_loaded_ = false;
        }
    }
    // This frees the directory itself, so it must stay the last use of the pointer.
    if (directory == root_.get())
        root_.reset();
}

uint32_t CrsCatalogue::UnitCodeOfNode(const wkt_object* node) const
{
    if (!node || !registry_)
        return 0;
    const std::lock_guard lock(*registry_.mutex);
    return static_cast<uint32_t>(registry_.registry->unit_code_of_wkt(node));
}

// Parses the text and files it under a directory, with one entry per EPSG code however many
// directories list it. Null comes back for text that does not parse or has no node, and for a null
// directory. The catalogue keeps ownership of the returned entry.
CrsCatalogue::Entry* CrsCatalogue::AddEntry(const std::string& text, Directory* directory, bool saved, bool overwrite)
{
    wkt_object tree;
    if (!tree.parse(text) || !directory || tree.child_count() == 0)
        return nullptr;
    const wkt_object& top = *tree.child(0);
    uint32_t code = 0;
    if (const wkt_object* authority = top.find_child("AUTHORITY", "EPSG"))
        code = static_cast<uint32_t>(wkt::text_to_int32(authority->value(1)));

    // Code 0 finds nothing filed by this method, since key 0 is never put into the map below. For
    // a known code the existing entry is linked to the directory and, without overwrite, the new
    // text is dropped.
    if (auto found = key_map_.find(code); found != key_map_.end()) {
        Entry* entry = found->second.get();
        if (std::find(entry->directories.begin(), entry->directories.end(), directory) == entry->directories.end())
            entry->directories.push_back(directory);
        // The entry is shared, so the new text and name appear in every directory that lists it.
        if (overwrite) {
            entry->wkt = tree.to_wkt(false);
            entry->name = top.name();
            entry->complete = true;
        }
        // The link is kept on both sides, entry to directory and directory to entry, each without
        // repeats. entry_count must grow together with the list.
        if (std::find(directory->entries.begin(), directory->entries.end(), entry) == directory->entries.end()) {
            directory->entries.push_back(entry);
            directory->entry_count += 1;
        }
        if (directory == common_crs_)
            common_names_.push_back(entry->name);
        return entry;
    }

    auto entry = std::make_unique<Entry>();
    entry->epsg_code = code;
    entry->name = top.name();
    entry->directories.push_back(directory);
    entry->key = code;
    entry->saved = saved;
    entry->vertical = holds_vdatum_like(top);
    const std::string t = tree.to_wkt(false);
    if (code == 0) {
        if (top.find("VDATUM")) {
            // Vertical datums without an EPSG code are keyed by their unit: a unit code of 9001
            // gives key 59001, and no registry or no unit node gives 50000. Two such datums with
            // the same unit therefore get the same key.
            entry->key = 50000 + UnitCodeOfNode(top.find("UNIT"));
        } else if (const int32_t hvl = catalogue_wkt::HvlAuthorityCode(&top); hvl != 0) {
            entry->key = static_cast<uint32_t>(hvl);
        } else {
            entry->key = NextSyntheticKey(t);
        }
    }
    if (t.empty())
        return nullptr;
    if (directory == common_crs_)
        common_names_.push_back(entry->name);
    entry->wkt = t;
    entry->complete = top.find("VDATUM") || top.find("DATUM") || top.find("VERT_DATUM");
    // Taken before the move below, which empties the unique_ptr; the entry's address does not
    // change.
    Entry* filed = entry.get();
    // The first holder of a key keeps it. A second entry with that key, such as another vertical
    // datum in the same unit, is still listed in its directory but cannot be found through the
    // map.
    if (entry->key != 0 && key_map_.count(entry->key) == 0)
        key_map_[entry->key] = std::move(entry);
    else
        unmapped_entries_.push_back(std::move(entry));
    directory->entries.push_back(filed);
    directory->entry_count += 1;
    return filed;
}

// Adds one file's items to the tree already in memory, so the user file can be read on top of the
// catalogue. Any number other than 1 or 2 fails like a file that cannot be opened. A failed read
// returns before the tree is changed.
int CrsCatalogue::ReadCatalogueFile(int which)
{
    const std::string* path = which == 1 ? &catalogue_path_ : which == 2 ? &user_path_ : nullptr;
    std::ifstream in;
    if (path && !path->empty())
        in.open(*path, std::ios::binary);
    if (!path || !in) {
        last_message_ = "Could not open the coordinate system database";
        if (which == 2) {
            std::error_code error;
            // A file that exists but does not open is marked unread, which blocks
            // SaveUserCatalogue. It is called missing only if the existence test itself met no
            // error.
            const bool exists = !user_path_.empty() && std::filesystem::exists(user_path_, error);
            user_file_unread_ = exists;
            user_file_missing_ = !exists && !error;
        }
        return -1;
    }
    std::string line;
    std::getline(in, line);
    double version = 0.0;
    // A first line that does not match counts as version 0, which passes both limits below, so the
    // file is still read. That line is used up either way.
    if (std::sscanf(line.c_str(), header_format, &version) != 1)
        version = 0.0;
    // The limits differ: version 1.5 is accepted in the catalogue file but refused in the user
    // file, which is then protected from being rewritten.
    if ((version > 2.0 && which == 1) || (version > 1.0 && which == 2)) {
        if (which == 2)
            user_file_unread_ = true;
        return -1;
    }
    if (which == 2)
        user_file_unread_ = user_file_missing_ = false;
    if (!root_)
        CreateDirectory(std::string(), nullptr);
    if (!common_vertical_)
        CreateDirectory(common_vertical_name, root_.get());

    Directory* current = root_.get();
    // Counts every open directory line, including skipped and too deep ones, and always equals the
    // size of opened. That lets each closing line be paired with its own opening line.
    int depth = 0;
    bool skipping = false;
    Directory* last_closed = nullptr;
    // Per open directory line: whether it made (or reused) a directory.
    std::vector<bool> opened;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            ++first;
        if (first == line.size())
            continue;
        const std::string item = line.substr(first);
        if (item.compare(0, 6, "<dir=\"") == 0) {
            const size_t quote = item.find('"', 6);
            const std::string name = item.substr(6, quote == std::string::npos ? std::string::npos : quote - 6);
            // Decided only at the top level, so everything nested inside a group shares its fate.
            if (depth == 0)
                skipping = which == 1 ? is_user_group(name) : !is_user_group(name);
            // Depths 0 to 63 make directories; the 65th nested line finds depth 64 and makes none.
            // current stays put, so its entries go into the 64th directory.
            if (!skipping && depth >= max_directory_depth) {
                // Deeper directories add nothing: the tree's walks recurse.
                opened.push_back(false);
            } else if (!skipping) {
                opened.push_back(true);
                // An empty sibling just closed is reused under the new name.
                if (depth == 1 && last_closed && last_closed->parent == current && last_closed->entry_count == 0 &&
                    last_closed->child_count == 0 && last_closed != common_crs_ && last_closed != user_crs_ &&
                    last_closed != user_vertical_ && last_closed != common_vertical_ && last_closed != vertical_crs_) {
                    // For example, inside A an empty B followed by C leaves A with the single
                    // child C. The directory keeps its place and its parent.
                    last_closed->name = name;
                    current = last_closed;
                } else {
                    current = CreateDirectory(name, current);
                }
            } else {
                opened.push_back(false);
            }
            depth += 1;
        } else if (item.compare(0, 6, "</dir>") == 0) {
            if (depth == 0)
                continue; // a closing line without its directory
            last_closed = current;
            const bool was_opened = opened.back();
            opened.pop_back();
            // Only a line that really opened a directory moves back up. Closing a skipped or too
            // deep one must leave current where it is, or later entries would land one level too
            // high.
            if (was_opened && current != root_.get())
                current = current->parent;
            depth -= 1;
            if (depth == 0)
                skipping = false;
        } else if (!skipping) {
            if (current == user_crs_) {
                bool repeated = false;
                // The stored text is the parser's rewritten form, so a line matches only if it is
                // already in that form, apart from case.
                for (const Entry* entry : current->entries)
                    repeated = repeated || equal_ignoring_case(entry->wkt, item);
                if (repeated)
                    continue;
                if (catalogue_wkt::IsTrivialCrsText(item)) {
                    last_message_ = "Trivial CRS found in User-Defined section";
                    continue;
                }
                // Overwriting lets a user definition with an EPSG code replace the text the
                // catalogue file gave for that code. In the other groups the first text read wins.
                AddEntry(item, current, true, true);
            } else {
                AddEntry(item, current, true, false);
            }
        }
    }
    return 0;
}

// Gives 1 when already loaded, 0 after a read and -1 on failure, which leaves the flag unset for
// another try. The naming style is set to 0 on every call, even when nothing is read.
int CrsCatalogue::LoadCommonCatalogue()
{
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        wkt_naming::set_style(*registry_.registry, 0);
    }
    if (common_loaded_)
        return 1;
    const int result = ReadCatalogueFile(1);
    if (result != -1)
        common_loaded_ = true;
    return result;
}

int CrsCatalogue::LoadUserCatalogue()
{
    if (user_loaded_)
        return 1;
    const int result = ReadCatalogueFile(2);
    // Set even after a failed read, so later calls answer 1 without trying the file again until a
    // group directory is deleted.
    user_loaded_ = true;
    int changes = RefreshCommonList();
    if (!root_)
        CreateDirectory(std::string(), nullptr);
    if (!common_crs_)
        CreateDirectory(common_crs_name, root_.get());
    if (!user_crs_)
        CreateDirectory(user_crs_name, root_.get());
    if (!user_vertical_)
        CreateDirectory(user_vertical_name, root_.get());
    if (!common_vertical_ || common_vertical_->entry_count == 0) {
        // SaveUserCatalogue does not write this group, so these entries live in memory only and
        // are added again on a load whose files supply no common vertical datum.
        static const char* const built_in[] = {
            "VDATUM[\"HD_Undefined\",UNIT[\"ignored\",0]]",
            "VDATUM[\"HD_Unspecified_Meters\",UNIT[\"meter\",1.0]]",
            "VDATUM[\"HD_Unspecified_Feet\",UNIT[\"foot\",0.3048]]",
            "VDATUM[\"HD_Unspecified_US_Survey_Feet\",UNIT[\"us_survey_foot\",0.3048006096012192]]",
            "VDATUM[\"HD_Unspecified_Fathoms\",UNIT[\"fathom\",1.8288]]",
        };
        if (common_vertical_)
            for (const char* text : built_in)
                AddEntry(text, common_vertical_, true, false);
        changes += 5;
    }
    // On a first run without a user file this is what creates it. The outcome is not reported; the
    // caller gets the result of the read.
    if (changes != 0)
        SaveUserCatalogue();
    return result;
}

int CrsCatalogue::AddCommonCrsByCode(int64_t code, int count)
{
    if (FindEntryInTree(common_crs_, code))
        return count;
    std::string text;
    // The lock ends with this block, before AddEntry, which may take the same mutex through
    // UnitCodeOfNode.
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        text = registry_.registry->crs_wkt(code, false, 0, nullptr);
    }
    if (text.empty() || !common_crs_)
        return count;
    Entry* entry = AddEntry(text, common_crs_, true, false);
    CompleteEntry(entry);
    return entry ? count + 1 : count;
}

// Returns how many entries were added or removed, which LoadUserCatalogue uses to decide whether
// to save. Codes already listed add nothing, so a complete list gives 0 and causes no rewrite.
int CrsCatalogue::RefreshCommonList()
{
    if (!root_)
        return 0;
    if (!common_crs_)
        CreateDirectory(common_crs_name, root_.get());
    int count = 0;
    for (int64_t code : {4267, 4269, 4326, 4258})
        count = AddCommonCrsByCode(code, count);
    // The WGS 84 UTM zones, north then south: zone 31 gives 32631 and 32731.
    for (int zone = 1; zone <= 60; ++zone) {
        count = AddCommonCrsByCode(32600 + zone, count);
        count = AddCommonCrsByCode(32700 + zone, count);
    }
    for (int64_t code : {4258, 5041, 5042, 3395, 3031, 32661})
        count = AddCommonCrsByCode(code, count);
    for (const char* name : {"HG_Assumed_Geographic", "HP_Assumed_UTM"}) {
        if (Entry* entry = FindEntryInDirectory(name, common_crs_, true)) {
            RemoveEntry(entry);
            count += 1;
        }
    }
    return count;
}

// Writes entries before subdirectories, each level two spaces deeper. Each entry's text must be a
// single line, because the reader takes every line as a separate item.
void CrsCatalogue::WriteDirectory(std::string& out, const Directory* directory, int indentation) const
{
    out.append(static_cast<size_t>(indentation), ' ');
    out += "<dir=\"" + directory->name + "\">\n";
    indentation += 2;
    for (const Entry* entry : directory->entries) {
        if (!entry->saved)
            continue;
        out.append(static_cast<size_t>(indentation), ' ');
        out += entry->wkt + "\n";
    }
    for (const auto& child : directory->children)
        WriteDirectory(out, child.get(), indentation);
    indentation -= 2;
    out.append(static_cast<size_t>(indentation), ' ');
    out += "</dir>\n";
}

bool CrsCatalogue::UserFileProtected() const { return user_file_unread_; }

int CrsCatalogue::SaveUserCatalogue()
{
    // A user file the last read could not take keeps its bytes: what the
    // catalogue holds would replace definitions it never saw.
    if (user_path_.empty() || UserFileProtected())
        return -1;
    std::string out = header_line();
    // These must stay the groups is_user_group names; any other group written here would be
    // skipped when the file is read back.
    for (const Directory* group : {common_crs_, user_crs_, user_vertical_})
        if (group)
            WriteDirectory(out, group, 0);
    return replace_file(user_path_, out) ? 0 : -1;
}

// The answer counts only the common systems written, at most 4 + 120 + 5 = 129, and not the user's
// own entries; -1 means no path or a failed write.
int CrsCatalogue::ExportCatalogue()
{
    if (export_path_.empty())
        return -1;
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        wkt_naming::set_style(*registry_.registry, 1);
    }
    std::string out = header_line();
    // A local directory outside the tree. Making it with CreateDirectory would turn common_crs_ to
    // it, as it bears that group's name.
    Directory temporary;
    temporary.name = common_crs_name;
    // Owns the entries, since the directory holds only plain pointers; it must live until
    // WriteDirectory has run.
    std::vector<std::unique_ptr<Entry>> exported;
    int count = 0;
    auto add_export_entry = [&](int64_t code) {
        std::string text;
        if (registry_) {
            const std::lock_guard lock(*registry_.mutex);
            text = registry_.registry->crs_wkt(code, false, 1, nullptr);
        }
        // A code the registry gives no text for is neither written nor counted.
        if (text.empty())
            return;
        auto entry = std::make_unique<Entry>();
        entry->wkt = text;
        entry->saved = true;
        temporary.entries.push_back(entry.get());
        temporary.entry_count += 1;
        exported.push_back(std::move(entry));
        count += 1;
    };
    for (int64_t code : {4267, 4269, 4326, 4258})
        add_export_entry(code);
    for (int zone = 1; zone <= 60; ++zone) {
        add_export_entry(32600 + zone);
        add_export_entry(32700 + zone);
    }
    for (int64_t code : {5041, 5042, 3395, 3031, 32661})
        add_export_entry(code);
    WriteDirectory(out, &temporary, 0);
    if (!user_crs_) {
        if (!root_)
            CreateDirectory(std::string(), nullptr);
        CreateDirectory(user_crs_name, root_.get());
    }
    // User entries go out with their stored text; only the common systems above are asked from the
    // registry afresh in style 1.
    WriteDirectory(out, user_crs_, 0);
    if (user_vertical_)
        WriteDirectory(out, user_vertical_, 0);
    // The registry is shared, so style 0 must be back before returning. Doing it ahead of the file
    // write covers a failed write too.
    if (registry_) {
        const std::lock_guard lock(*registry_.mutex);
        wkt_naming::set_style(*registry_.registry, 0);
    }
    return replace_file(export_path_, out) ? count : -1;
}

} // namespace Hvl::geo2
