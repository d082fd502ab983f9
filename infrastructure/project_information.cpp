/*
 * Keeps the keys of one project file in memory and merges changed ones back into the XML. The
 * constructor parses the file with Record::Read and copies each key out with Take; the setters go
 * through SetText, which marks real changes. Save reads the file again, takes over the disk's
 * value for each unmarked key, puts the marked ones into the tree and writes it whole. The
 * destructor calls Save if a mark is still set.
 */
#include "infrastructure/project_information.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

namespace Hvl {

namespace {

using Tree = boost::property_tree::ptree;

// These values index both kKeys and Record::keys, so the enumerators and the kKeys rows must stay
// in the same order: kJobNumber is 8 and kKeys[8] is "job_number". kKeyCount must stay last
// because it sizes both arrays.
enum KeyIndex {
    kDescription,
    kUser,
    kSurveyType,
    kCrsWkt,
    kCreationApp,
    kCreationDateTime,
    kLastOpenedApp,
    kLastOpenedDateTime,
    kJobNumber,
    kDistanceReference,
    kKeyCount
};

struct KeyDef {
    const char* name;
    bool isDateTime;
};

// The record's order is the order in which new elements are appended.
constexpr std::array<KeyDef, kKeyCount> kKeys = {{
    {"description", false},
    {"user", false},
    {"survey_type", false},
    {"crs_wkt", false},
    {"creation_app", false},
    {"creation_date_time", true},
    {"last_opened_app", false},
    {"last_opened_date_time", true},
    {"job_number", false},
    {"distance_reference", false},
}};

constexpr int kWrittenVersion = 100;

// One key's value in memory: date-time keys use number, the others text. An empty optional means
// the key is absent, which differs from an element with empty text.
struct Key {
    std::optional<std::string> text;
    std::optional<double> number;
    bool modified = false;

    bool IsSet(bool isDateTime) const { return isDateTime ? number.has_value() : text.has_value(); }
};

// A number the way the property tree's stream translator reads one: white
// space around it allowed, every other character refused.
std::optional<double> ParseDouble(const std::string& text)
{
    std::istringstream in(text);
    // The classic locale keeps the decimal point a point, whatever the global locale is.
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    // Skipped at end of input, where a further extraction can set the fail bit and refuse a plain
    // "12.5".
    if (!in.eof())
        in >> std::ws;
    // get() comes last because it sets the fail bit itself at end of input. "12.5 " passes, while
    // "12x" leaves the x and is refused.
    if (in.fail() || in.bad() || in.get() != std::char_traits<char>::eof())
        return std::nullopt;
    return value;
}

} // namespace

struct ProjectInformation::Record {
    std::filesystem::path path;
    int version = 0;
    bool failed = false;
    std::array<Key, kKeyCount> keys;

    // Reads the file into tree; true when it is missing (tree empty) or parsed.
    bool Read(Tree& tree)
    {
        tree.clear();
        std::error_code ec;
        // A missing file counts as success, so Save can create it; version then keeps its earlier
        // value. If the check itself fails, ec is set and the path is not taken for missing, which
        // would let Save start from an empty tree.
        if (!std::filesystem::exists(path, ec) && !ec) {
            failed = false;
            return true;
        }
        // Failure is assumed until the parse is through, so every early return below leaves the
        // flag set.
        failed = true;
        // Some platforms let an input stream open a directory, so one is refused before the open.
        if (std::filesystem::is_directory(path, ec))
            return false;
        try {
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return false;
            // Without trimming, the indentation between elements would be read as data and written
            // back beside new indentation at each save.
            boost::property_tree::read_xml(in, tree, boost::property_tree::xml_parser::trim_whitespace);
            // A version that is absent or not an integer gives 0.
            version = tree.get_optional<int>("version").value_or(0);
        } catch (const boost::property_tree::ptree_error&) {
            tree.clear();
            return false;
        }
        failed = false;
        return true;
    }

    // Replaces the key's value and mark with what the tree holds, so Save must not call it for a
    // key with an unsaved change.
    void Take(const Tree& tree, int index)
    {
        Key& key = keys[index];
        const KeyDef& def = kKeys[index];
        key.modified = false;
        key.text.reset();
        key.number.reset();
        // Only an element directly below the document level counts.
        auto child = tree.get_child_optional(Tree::path_type(def.name, '\0'));
        if (!child)
            return;
        // A date-time element whose text is not a number reads as absent.
        if (def.isDateTime) {
            key.number = ParseDouble(child->data());
        } else {
            key.text = child->data();
        }
    }

    // The key must be set, since the optional is dereferenced unchecked; Save tests IsSet first.
    // An existing element keeps its place and gets the new data, a new one is appended.
    void Put(Tree& tree, int index) const
    {
        const Key& key = keys[index];
        const KeyDef& def = kKeys[index];
        Tree::path_type name(def.name, '\0');
        if (def.isDateTime)
            tree.put(name, *key.number);
        else
            tree.put(name, *key.text);
    }

    void SetText(int index, const std::string& value)
    {
        // Setting an empty text on an absent key is a change, because absent and empty differ.
        Key& key = keys[index];
        if (key.text && *key.text == value)
            return;
        key.text = value;
        key.modified = true;
    }

    bool AnyModified() const
    {
        for (const Key& key : keys)
            if (key.modified)
                return true;
        return false;
    }
};

ProjectInformation::ProjectInformation(const std::u16string& path) : m_record(std::make_unique<Record>())
{
    m_record->path = std::filesystem::path(path);
    Tree tree;
    // The result is not needed here: after a failure the tree is empty, every key reads as absent,
    // and Failed() tells the caller.
    m_record->Read(tree);
    for (int i = 0; i < kKeyCount; ++i)
        m_record->Take(tree, i);
}

// Errors are swallowed here, so a caller that needs the outcome must call Save itself beforehand.
ProjectInformation::~ProjectInformation()
{
    if (m_record->AnyModified()) {
        try {
            Save();
        } catch (...) {
            // A destructor reports nothing; the failed flag dies with the object.
        }
    }
}

// The getters return copies of the values held since construction, the last setter call or the
// last Save; they do not look at the file again.
std::optional<std::string> ProjectInformation::GetDescription() const { return m_record->keys[kDescription].text; }
std::optional<std::string> ProjectInformation::GetUser() const { return m_record->keys[kUser].text; }
std::optional<std::string> ProjectInformation::GetSurveyType() const { return m_record->keys[kSurveyType].text; }
std::optional<std::string> ProjectInformation::GetCrsWkt() const { return m_record->keys[kCrsWkt].text; }
std::optional<std::string> ProjectInformation::GetCreationApp() const { return m_record->keys[kCreationApp].text; }
std::optional<double> ProjectInformation::GetCreationDateTime() const
{
    return m_record->keys[kCreationDateTime].number;
}
std::optional<std::string> ProjectInformation::GetLastOpenedApp() const
{
    return m_record->keys[kLastOpenedApp].text;
}
std::optional<double> ProjectInformation::GetLastOpenedDateTime() const
{
    return m_record->keys[kLastOpenedDateTime].number;
}
std::optional<std::string> ProjectInformation::GetJobNumber() const { return m_record->keys[kJobNumber].text; }
std::optional<std::string> ProjectInformation::GetDistanceReference() const
{
    return m_record->keys[kDistanceReference].text;
}

void ProjectInformation::SetDescription(const std::string& value) { m_record->SetText(kDescription, value); }
void ProjectInformation::SetUser(const std::string& value) { m_record->SetText(kUser, value); }
void ProjectInformation::SetSurveyType(const std::string& value) { m_record->SetText(kSurveyType, value); }
void ProjectInformation::SetCrsWkt(const std::string& value) { m_record->SetText(kCrsWkt, value); }
void ProjectInformation::SetCreationApp(const std::string& value) { m_record->SetText(kCreationApp, value); }
void ProjectInformation::SetLastOpenedApp(const std::string& value) { m_record->SetText(kLastOpenedApp, value); }
void ProjectInformation::SetJobNumber(const std::string& value) { m_record->SetText(kJobNumber, value); }
void ProjectInformation::SetDistanceReference(const std::string& value)
{
    m_record->SetText(kDistanceReference, value);
}

int ProjectInformation::GetVersion() const { return m_record->version; }
bool ProjectInformation::Failed() const { return m_record->failed; }

// When the reread fails, the keys and their marks stay as they were, so a later Save or the
// destructor tries again.
bool ProjectInformation::Save()
{
    Record& r = *m_record;
    Tree tree;
    // Merge into the file as it is now; a file that cannot be parsed is
    // someone's data we do not understand, so it is left alone.
    if (!r.Read(tree))
        return false;
    // If another program changed "user" on disk while this object changed "job_number", both
    // changes end up in the file.
    for (int i = 0; i < kKeyCount; ++i) {
        Key& key = r.keys[i];
        if (!key.modified) {
            r.Take(tree, i);
            continue;
        }
        if (key.IsSet(kKeys[i].isDateTime))
            r.Put(tree, i);
        else
            tree.erase(Tree::key_type(kKeys[i].name));
        key.modified = false;
    }
    // Raises an older version but never lowers a newer one: 0 becomes 100, 120 stays 120. The
    // record's own version remains the one read.
    tree.put(Tree::path_type("version", '\0'), r.version < kWrittenVersion ? kWrittenVersion : r.version);

    // Set before the file is opened, so each early return, and an exception passing through,
    // leaves Failed() true.
    r.failed = true;
    try {
        std::ofstream out(r.path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        boost::property_tree::write_xml(out, tree,
                                        boost::property_tree::xml_writer_make_settings<std::string>('\t', 1, "utf-8"));
        // Flushing pushes buffered bytes out now, so that a write error shows in the stream state
        // tested next.
        out.flush();
        if (!out)
            return false;
    } catch (const boost::property_tree::ptree_error&) {
        return false;
    }
    r.failed = false;
    return true;
}

} // namespace Hvl
