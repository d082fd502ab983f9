/*
 * Runs each transformation code the registry lists through a check and keeps the codes that fail,
 * with their reasons, in a text file that can be read back as a set. The writer collects the
 * codes, builds the WKT for each, passes the parsed tree to the check, gathers the failures in
 * memory and only then replaces the file. The loader finds the file through the same path function
 * and takes the code from the front of each line. The WKT builders try predefined models before
 * the registry, so those codes resolve even when the registry is null.
 */
#include "geo2/manager/exclusion_list.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/registry/settings.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hvl::geo2 {

namespace {

constexpr const char* list_name = "transformation_exclusion_list.dat";
// The leading '#' matters: it makes read_exclusion_list_line skip this line.
constexpr const char* first_line = "# HVL Exclusion list - Version 1.0";
constexpr const char* no_vertical_crs = "No vertical CRS found";
constexpr int32_t public_data_folder = 3;

using registry_lock = std::lock_guard<std::recursive_mutex>;

// The EPSG code of the node's direct AUTHORITY["EPSG", n] child; 0 without.
int64_t epsg_authority(const wkt::wkt_object& node)
{
    // Value 0 is the authority name and value 1 the code, so AUTHORITY["EPSG", 5773] gives 5773
    // and a node with fewer than two values gives 0.
    const wkt::wkt_object* authority = node.find_child("AUTHORITY", "EPSG");
    if (!authority || authority->value_count() < 2)
        return 0;
    return authority->value_as_int(1);
}

void write_entry(std::ostringstream& out, int64_t code, const std::string& reason)
{
    // A reason may contain commas, because the reader stops at the end of the leading digits.
    out << code << ", " << reason << "\n";
}

// The text into a new file of a unique name beside the path (never one that
// stood there before), renamed over the path when it was written and closed
// cleanly; a link at the path is replaced, not followed.
bool replace_via_unique_file(const std::string& path, const std::string& text)
{
    std::string temporary = path + ".XXXXXX";
    // mkstemp writes the chosen name over the X's, so from here on the string holds the real file
    // name. Being in the same directory keeps the later rename within one file system.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // A list for every user of the installation, as a plain new file would be.
    ::fchmod(fd, 0644);
    // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
    // by hand.
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        std::remove(temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may reach the disk only here, so a full disk can show up as a failed close.
    // The close is a statement of its own so that it also runs after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string transformation_exclusion_list_path()
{
    return settings::make_file_path(list_name, public_data_folder, 0);
}

bool read_exclusion_list_line(const std::string& line, int32_t& code)
{
    if (line.empty() || line[0] == '#')
        return false;
    std::size_t i = 0;
    while (i < line.size() && line[i] != ',' && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    // A line of blanks only, such as the "\r" left from a "\r\n" ending, stops here, as does "-5,
    // text". For "  1234, text" the digits start at index 2 and give 1234.
    if (i == line.size() || !std::isdigit(static_cast<unsigned char>(line[i])))
        return false;
    int64_t value = 0;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        value = value * 10 + (line[i] - '0');
        // Testing after each digit keeps the value small enough that the next multiplication
        // cannot overflow 64 bits. 2147483647 passes; 2147483648 is refused and the caller's code
        // stays unchanged.
        if (value > INT32_MAX)
            return false;
    }
    code = static_cast<int32_t>(value);
    return true;
}

bool load_transformation_exclusion_list(std::set<int32_t>& codes)
{
    codes.clear();
    const std::string path = transformation_exclusion_list_path();
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        int32_t code = 0;
        if (read_exclusion_list_line(line, code))
            codes.insert(code);
    }
    // True also for a file without codes, which lets a caller tell an empty list from one that
    // could not be opened.
    return true;
}

bool write_transformation_exclusion_list(const predefined::guarded_registry& registry, const definition_check& check)
{
    const std::string path = transformation_exclusion_list_path();
    // Calling an empty std::function would throw, so it is refused before any work is done.
    if (path.empty() || !check)
        return false;
    // The list that is there stays whole until the new one is.
    std::ostringstream out;
    out << first_line << "\n";

    std::vector<epsg_code> others;
    std::vector<epsg_code> verticals;
    bool listed = false;
    if (registry) {
        // Held for the listing only; the WKT builders below lock again for each code, and this
        // function does not hold the mutex while the check runs.
        const registry_lock lock(*registry.mutex);
        listed = registry.registry->list_vertical_transformations(others, verticals);
    }
    if (listed) {
        for (const epsg_code code : others) {
            wkt::wkt_object tree(transformation_wkt_for_code(registry, static_cast<int32_t>(code), 0, 0));
            tree.underscores_to_spaces();
            const std::string problem = check(tree);
            if (!problem.empty())
                write_entry(out, code, problem);
        }
        for (const epsg_code code : verticals) {
            const wkt::wkt_object transformation(vertical_transformation_wkt_for_code(registry, static_cast<int32_t>(code)));
            const wkt::wkt_object* vertical = transformation.find("VERT_CS");
            const int64_t vertical_code = vertical ? epsg_authority(*vertical) : 0;
            // Zero covers both a missing VERT_CS and one without an EPSG code. Either way the code
            // is listed without running the check, since no compound CRS can be built.
            if (vertical_code == 0) {
                write_entry(out, code, no_vertical_crs);
                continue;
            }
            wkt::wkt_object compound = compound_crs_wkt(registry, 4326, vertical_code);
            compound.add_child(transformation);
            compound.underscores_to_spaces();
            const std::string problem = check(compound);
            if (!problem.empty())
                write_entry(out, code, problem);
        }
    }
    return replace_via_unique_file(path, out.str());
}

std::string transformation_wkt_for_code(const predefined::guarded_registry& registry, int32_t code,
                                        int64_t new_crs, int64_t old_crs)
{
    if (const predefined::shift_model_ptr shift = predefined::find_shift_models_by_code(code)) {
        const std::string text = predefined::shift_model_wkt_for_export(*shift);
        // The substitution returns just the TRANSFORM node, not the whole export text.
        if (new_crs != 0 && old_crs != 0)
            return wkt::substitute_transform_geogcs(registry, text, new_crs, old_crs);
        return text;
    }
    if (const predefined::geoid_model_ptr geoid = predefined::find_geoid_models_by_code(code))
        return predefined::model_wkt_for_export(*geoid);
    if (!registry)
        return {};
    const registry_lock lock(*registry.mutex);
    return registry.registry->transformation_wkt_by_code(code, 0, nullptr, old_crs);
}

std::string vertical_transformation_wkt_for_code(const predefined::guarded_registry& registry, int32_t code)
{
    if (const predefined::geoid_model_ptr geoid = predefined::find_geoid_models_by_code(code))
        return predefined::model_wkt_for_export(*geoid);
    if (!registry)
        return {};
    const registry_lock lock(*registry.mutex);
    return registry.registry->transformation_wkt_with_grid_files(code, 0, true, nullptr);
}

wkt::wkt_object compound_crs_wkt(const predefined::guarded_registry& registry, int64_t horizontal, int64_t vertical)
{
    if (!registry)
        return {};
    // One lock spans all the look-ups, so both halves come from the same state of the registry.
    const registry_lock lock(*registry.mutex);
    epsg_registry& r = *registry.registry;
    if (const epsg_code compound = r.compound_crs_code(horizontal, vertical); compound != 0)
        return wkt::wkt_object(r.crs_wkt(compound, false, 0, nullptr));
    const std::string h = r.crs_wkt(horizontal, false, 0, nullptr);
    if (h.empty())
        return {};
    const std::string v = r.vertical_crs_wkt(vertical, nullptr);
    if (v.empty())
        return {};
    const wkt::wkt_object h_tree(h);
    const wkt::wkt_object v_tree(v);
    // The trees serve only to get the names; the original texts are what is joined. Names A and B
    // give COMPD_CS["A + B",...].
    const std::string name = (h_tree.first_child() ? h_tree.first_child()->name() : std::string()) + " + " +
                             (v_tree.first_child() ? v_tree.first_child()->name() : std::string());
    return wkt::wkt_object("COMPD_CS[\"" + name + "\"," + h + "," + v + "]");
}

namespace wkt {

std::string substitute_transform_geogcs(const predefined::guarded_registry& registry, const std::string& text,
                                        int64_t new_crs, int64_t old_crs)
{
    wkt_object tree(text);
    wkt_object* transform = tree.find("TRANSFORM");
    if (!transform)
        return {};
    for (std::size_t i = 0; i < transform->child_count(); ++i) {
        wkt_object* child = transform->child(i);
        // A node without an EPSG code counts as 0, so old_crs should not be 0;
        // transformation_wkt_for_code calls this only with both codes set.
        if (!child->is_keyword("GEOGCS") || epsg_authority(*child) != old_crs)
            continue;
        std::string replacement;
        if (registry) {
            const registry_lock lock(*registry.mutex);
            replacement = registry.registry->crs_wkt(new_crs, false, 0, nullptr);
        }
        // The child becomes the parsed text: cleared, then filled from it.
        wkt_object parsed(replacement);
        *child = parsed.first_child() ? *parsed.first_child() : wkt_object();
    }
    return transform->to_wkt(false);
}

} // namespace wkt

} // namespace Hvl::geo2
