// Datum names as WKT files write them, rewritten into the EPSG dataset's
// form so that the geodetic datum name table can find them.
#include "geo2/registry/epsg/epsg_registry.h"

#include <string>

namespace Hvl::geo2 {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The search text must not be empty: find would match it at every position and the loop would not
// end.
void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Resuming behind the inserted text matters when it contains the search text: "83" inside
        // a new "1983" would otherwise be replaced again without end.
        position += to.size();
    }
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Two-digit years are read as 19xx: the first pair of digits not followed by
// a third digit is expanded wherever it occurs.
void expand_two_digit_year(std::string& name)
{
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (!is_digit(name[i]) || !is_digit(name[i + 1]))
            continue;
        // A run of three or more digits ends the search, so "NAD_1983" stays as it is.
        if (i + 2 < name.size() && is_digit(name[i + 2]))
            return;
        replace_all(name, name.substr(i, 2), "19" + name.substr(i, 2));
        return;
    }
}

// Expanded ahead of the rest because the realisation test looks for the written-out names. Each
// text ends in a blank to part it from a year that follows directly: "ED50" is "ED1950" by then
// and becomes "European Datum 1950".
constexpr const char* first_expansions[][2] = {
    {"ED", "European Datum "},
    {"WGS", "World Geodetic System "},
    {"CSRS", "Canadian Spatial Reference System "},
    {"NSRS", "National Spatial Reference System "},
    {"HARN", "High Accuracy Reference Network "},
};

// ETRS and ETRF share one text, so "ETRS89" and "ETRF89" both end as "European Terrestrial
// Reference System 1989".
constexpr const char* later_expansions[][2] = {
    {"SAD", "South American Datum "},
    {"ATS", "Average Terrestrial System "},
    {"AGD", "Australian Geodetic Datum "},
    {"GDA", "Geocentric Datum of Australia "},
    {"RGF", "Reseau Geodesique Francais "},
    {"NTF", "Nouvelle Triangulation Francaise "},
    {"MGI", "Militar-Geographische Institut "},
    {"NGN", "National Geodetic Network "},
    {"QND", "Qatar National Datum "},
    {"JGD", "Japanese Geodetic Datum "},
    {"CSG", "Centre Spatial Guyanais "},
    {"TWD", "Taiwan Datum "},
    {"GDM", "Geodetic Datum of Malaysia "},
    {"ITRF", "International Terrestrial Reference Frame "},
    {"ETRS", "European Terrestrial Reference System "},
    {"ETRF", "European Terrestrial Reference System "},
    {"DHDN", "Deutsches Hauptdreiecksnetz "},
    {"RSRGD", "Ross Sea Region Geodetic Datum "},
    {"NZGD", "New Zealand Geodetic Datum "},
    {"IGM", "Istituto Geografico Militaire "},
    {"RGSPM", "Reseau Geodesique de Saint Pierre et Miquelon "},
    {"POSGAR", "Posiciones Geodesicas Argentinas "},
    {"REGVEN", "Red Geodesica Venezolana "},
    {"S-JTSK", "System Jednotne Trigonometricke Site Katastralni "},
};

} // namespace

// Edits the name in place. A hit in either alias table is final; only other names go through the
// rewriting steps, each of which works on the previous one's result.
void epsg_registry::normalise_datum_name(std::string& name) const
{
    if (const auto it = datum_alias_table_.find(name); it != datum_alias_table_.end()) {
        name = it->second;
        return;
    }
    if (const auto it = prefixed_datum_alias_table_.find(name); it != prefixed_datum_alias_table_.end()) {
        name = it->second;
        return;
    }
    expand_two_digit_year(name);
    // Prefixes go before underscores turn into blanks, as they are matched with their underscore.
    // The length test keeps a bare "D_" from becoming empty.
    if (name.size() >= 3 && name.compare(0, 2, "D_") == 0)
        name.erase(0, 2);
    if (name.size() >= 4 && name.compare(0, 3, "HD_") == 0)
        name.erase(0, 3);
    for (char& c : name)
        if (c == '_')
            c = ' ';
    for (const auto& [from, to] : first_expansions)
        replace_all(name, from, to);
    const bool realisation = has(name, "Canadian Spatial Reference System") ||
                             has(name, "National Spatial Reference System") ||
                             has(name, "High Accuracy Reference Network") || has(name, "Michigan");
    if (!realisation) {
        // "NAD83", already "NAD1983" here, becomes "North American Datum 1983".
        replace_all(name, "NAD", "North American Datum ");
    } else if (name.compare(0, 3, "NAD") == 0) {
        // EPSG names these realisations "NAD83(CSRS)" and the like, with the short year.
        replace_all(name, "1927", "27");
        // Shortens years written in full as well as those expanded above: "NAD_1927_Michigan"
        // arrives as "NAD 1927 Michigan" and leaves as "NAD27 Michigan" once the blank after NAD
        // is removed.
        replace_all(name, "1983", "83");
        if (name.size() > 3 && name[3] == ' ')
            name.erase(3, 1);
    }
    for (const auto& [from, to] : later_expansions)
        replace_all(name, from, to);
}

} // namespace Hvl::geo2
