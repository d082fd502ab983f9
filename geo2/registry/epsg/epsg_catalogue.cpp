// The EPSG CRS as a coordinate-system catalogue file in the Hollowmire
// format: one directory per kind, inside it one per region, one short
// entry per CRS with its EPSG authority.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include <sqlite3.h>

#include <cstdio>

namespace Hvl::geo2 {

namespace {

using epsg_detail::code_column;
using epsg_detail::trimmed;

constexpr const char line_end[] = "\r\n";

// The first piece of the area name before any "-" or "(", and for the
// areas of one US state "USA - " and the state.
std::string region_of(const std::string& area_name)
{
    // Starts with one empty piece, so pieces[0] exists even for an empty area name.
    std::vector<std::string> pieces(1);
    for (const char c : area_name) {
        if (c == '-' || c == '(')
            pieces.emplace_back();
        else
            pieces.back().push_back(c);
    }
    const std::string first = trimmed(pieces[0]);
    if (first == "USA" && pieces.size() > 1) {
        const std::string second = trimmed(pieces[1]);
        // "USA - Texas (south)" gives "USA - Texas". A second piece that starts with a digit or a
        // small letter is not taken for a state, and the area falls under plain "USA".
        if (!second.empty() && second[0] >= 'A' && second[0] <= 'Z')
            return "USA - " + second;
    }
    return first;
}

class catalogue_file {
public:
    // Binary mode keeps the "\r\n" of line() as written; text mode on Windows would turn it into
    // "\r\r\n". An existing file is emptied on opening.
    explicit catalogue_file(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~catalogue_file()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    // The destructor closes the file, so a copy would close it a second time.
    catalogue_file(const catalogue_file&) = delete;
    catalogue_file& operator=(const catalogue_file&) = delete;
    bool is_open() const { return file_ != nullptr; }
    // Write errors are not reported, as the format has no reader here.
    void line(const std::string& text)
    {
        std::fwrite(text.data(), 1, text.size(), file_);
        // The size less one leaves out the terminating zero of the array.
        std::fwrite(line_end, 1, sizeof(line_end) - 1, file_);
    }

private:
    std::FILE* file_;
};

} // namespace

// Reads the columns by position, so the statement must select the CRS table's columns in table
// order. It steps the statement but does not finalize it; that stays with the caller. used_names
// carries over from call to call and is what keeps names apart between regions and kinds.
void epsg_registry::append_catalogue_entries(std::vector<std::string>& entries, sqlite3_stmt* statement,
                                             const std::string& kind, std::set<std::string>& used_names)
{
    if (db_handle_ == nullptr || statement == nullptr)
        return;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code code = code_column(statement, 0);
        std::string name = column_text(statement, 1);
        const epsg_code base = code_column(statement, 6);
        const epsg_code conversion = code_column(statement, 7);
        // A CRS without conversion looks up method 0.
        const auto method = conversion_method_table_.find(conversion);
        if (unsupported_method_codes_.count(method != conversion_method_table_.end() ? method->second : 0) != 0)
            continue;
        // A second "Foo" with code 1234 becomes "Foo_1234", or "Foo_3D" among the geographic 3D
        // ones.
        if (used_names.count(name) != 0)
            name.append("_").append(kind == "geographic 3D" ? std::string("3D") : std::to_string(code));
        // Recorded before the remaining tests, so a CRS that is then left out still reserves its
        // name, and in the form it has before make_identifier_name.
        used_names.insert(name);
        if (code == 0)
            continue;
        // A geographic 3D entry names itself: its base in the v9 chain is
        // the geocentric CRS.
        const std::string authority = authority_text(code);
        const char* keyword = nullptr;
        const std::string* prefix = nullptr;
        // Static because prefix is a pointer and needs an empty string that outlives the branch.
        static const std::string no_prefix;
        if (kind == "geographic 2D") {
            keyword = "GEOGCS[";
            prefix = &naming_prefixes_.geographic;
        } else if (kind == "projected") {
            keyword = "PROJCS[";
            prefix = &naming_prefixes_.projected;
        } else if (kind == "vertical") {
            keyword = "VERT_CS[";
            prefix = &naming_prefixes_.vertical;
        } else if (kind == "compound") {
            keyword = "COMPD_CS[";
            prefix = &naming_prefixes_.compound;
        } else if (kind == "geographic 3D" && base != 0) {
            keyword = "GEOGCS[";
            prefix = &no_prefix;
        }
        // The keyword test must come first: prefix is null whenever keyword is, as for an unknown
        // kind or a geographic 3D CRS without a base.
        if (keyword != nullptr && make_identifier_name(*prefix, name, 0))
            entries.push_back(keyword + quoted(name) + "," + authority + "]");
    }
}

bool epsg_registry::export_crs_catalogue(const std::string& path)
{
    // Tested before the file is opened, so a call without a database does not empty an existing
    // catalogue.
    if (db_handle_ == nullptr)
        return false;
    catalogue_file file(path);
    if (!file.is_open()) {
        report_error(1000, nullptr, std::string());
        return false;
    }
    file.line("<Hollowmire Coordinate System File Version - Version 2.0>");
    // The order decides who keeps a plain name: geographic 2D comes first, so a geographic 3D CRS
    // of the same name gets the suffix. The kind texts serve both the query and the comparisons in
    // append_catalogue_entries and must match both.
    static const std::pair<const char*, const char*> kinds[] = {
        {"geographic 2D", "<dir=\"Geographic Coordinate Systems\">"},
        {"projected", "<dir=\"Projected Coordinate Systems\">"},
        {"compound", "<dir=\"Compound Coordinate Systems\">"},
        {"vertical", "<dir=\"Vertical Coordinate Systems\">"},
        {"geographic 3D", "<dir=\"Geographic 3D Coordinate Systems\">"},
    };
    std::set<std::string> used_names;
    for (const auto& [kind, opening] : kinds) {
        // Gathers the entries before writing, because several areas can share a region: "Germany -
        // north" and "Germany - west" both go under "Germany". The map also sorts the regions by
        // name.
        std::map<std::string, std::vector<std::string>> regions;
        file.line(opening);
        const statement_handle areas(prepare("SELECT area_code,area_name FROM epsg_area ORDER BY area_name;"));
        if (areas) {
            while (sqlite3_step(areas.get()) == SQLITE_ROW) {
                const epsg_code area = code_column(areas.get(), 0);
                const std::string region = region_of(column_text(areas.get(), 1));
                sqlite3_stmt* raw = nullptr;
                const std::string sql = std::string("SELECT * FROM epsg_coordinatereferencesystem WHERE "
                                                    "coord_ref_sys_kind='") +
                                        kind + "' AND area_of_use_code=" + std::to_string(area) +
                                        " AND coord_ref_sys_code<32767 AND deprecated=0;";
                // A failing statement leaves the area out without a report.
                if (sqlite3_prepare_v2(db_handle_, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) ==
                    SQLITE_OK) {
                    // From here the handle owns the statement, and it finalizes it at the end of
                    // each area.
                    const statement_handle crs_rows(raw);
                    append_catalogue_entries(regions[region], crs_rows.get(), kind, used_names);
                } else {
                    sqlite3_finalize(raw);
                }
            }
            for (const auto& [region, entries] : regions) {
                // regions[region] creates a list even for an area without CRS, so empty ones are
                // dropped here rather than written as empty directories.
                if (entries.empty())
                    continue;
                file.line("\t<dir=" + quoted(region) + ">");
                for (const std::string& entry : entries)
                    file.line("\t\t" + entry);
                file.line("\t</dir>");
            }
        }
        // Written even when the area query failed, so that each opening line has its closing one.
        file.line("</dir>");
    }
    return true;
}

} // namespace Hvl::geo2
