// Height systems by name: the usual national and geoid-based heights are
// written in many ways, so keyword rules decide first and the dataset's
// name tables only after them.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"

#include <string>
#include <vector>

namespace Hvl::geo2 {

namespace {

using epsg_detail::ascii_lower_case;

// Turns a free-form height system name into a vertical datum or vertical CRS code. A name_text
// holds the name in lower case together with its words, and the small family tests ask it for
// fragments. Both rule functions go through the families in a fixed order, and the first family
// that matches decides, even when it knows no fitting year and yields 0. The two registry methods
// at the end apply these rules and turn to the name tables when no code comes out; the CRS search
// can also go from a datum to a CRS by direction and unit.
bool is_separator(char c) { return c == ' ' || c == '_'; }

// The list starts with one empty word, so front() is valid even for an empty text. A run of
// separators makes a single split: "nap_ height" gives nap and height. A leading separator leaves
// an empty first word, so first_word_is fails for "_nap".
std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (is_separator(text[i])) {
            while (i + 1 < text.size() && is_separator(text[i + 1]))
                ++i;
            words.emplace_back();
        } else {
            words.back().push_back(text[i]);
        }
    }
    return words;
}

struct name_text {
    explicit name_text(const std::string& name) : text(ascii_lower_case(name)), words(words_of(text)) {}
    // A plain substring test, so a year fragment matches the short and the long form: 08 is found
    // in egm08 and in egm2008. The fragment must be given in lower case, because text is.
    bool has(const char* part) const { return text.find(part) != std::string::npos; }
    bool first_word_is(const char* word) const { return words.front() == word; }
    bool ends_with(const char* tail) const
    {
        const std::string t(tail);
        // The size test comes first, since the subtraction would wrap around for a tail longer
        // than the text.
        return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
    }
    bool word_begins_with(const char* start) const
    {
        for (const std::string& word : words)
            if (word.compare(0, std::char_traits<char>::length(start), start) == 0)
                return true;
        return false;
    }
    // "Reference des altitudes francaises" with its accented letters already
    // replaced by U+FFFD, as some converters leave it.
    bool is_french_altitude_reference() const
    {
        return (has("raf") && has("09")) || has("reference des altitudes francaises") ||
               has("r\xEF\xBF\xBD"
                   "f\xEF\xBF\xBD"
                   "rence des altitudes fran\xEF\xBF\xBD"
                   "aises") ||
               has("francaises");
    }
    // Must stay declared before words: members are initialised in declaration order, and words is
    // split from the finished text.
    std::string text;
    std::vector<std::string> words;
};

bool any_of_geoid_models(const name_text& n) { return n.has("egm") || n.has("earth gravitational model"); }
bool is_ordnance(const name_text& n)
{
    return n.has("ordnance") || n.has("odn") || n.has("newlyn") || n.has("osgm") || n.has("ostn");
}
bool is_north_american(const name_text& n)
{
    return n.has("north american vertical datum") || n.has("national geodetic vertical datum") || n.has("navd") ||
           n.has("ngvd");
}
bool is_canadian(const name_text& n) { return n.has("canadian geodetic vertical datum") || n.has("cgvd"); }
bool is_evrf(const name_text& n) { return n.has("european vertical reference frame") || n.has("evrf"); }
bool is_australian(const name_text& n) { return n.has("australia") || n.has("ahd"); }
bool is_japanese(const name_text& n) { return n.has("jgd") || n.has("jsld") || n.has("japan"); }
bool is_singapore(const name_text& n) { return n.has("shd") || n.has("singapore"); }
bool is_german(const name_text& n) { return n.has("dhhn") || n.has("deutsche"); }
// Here nap must be the whole first word, so a name starting with "napier" is not taken for
// Amsterdam.
bool is_amsterdam(const name_text& n) { return n.first_word_is("nap") || n.has("amsterdam"); }

// The datum code of a vertical datum rule, 0 when no rule decides.
epsg_code vertical_datum_rule(const name_text& n)
{
    // Once the family matches, an unknown year returns 0 at once and the later rules are not
    // tried. egm2008 gives 1027 and egm96 gives 5171.
    if (any_of_geoid_models(n))
        return n.has("08") ? 1027 : n.has("96") ? 5171 : n.has("84") ? 5203 : 0;
    if (is_ordnance(n))
        return n.has("orkney") ? 5138 : n.has("offshore") ? 1164 : 5101;
    if (n.has("poolbeg"))
        return 5152;
    if (n.has("belfast") || n.has("lough"))
        return 5131;
    if (n.has("taw") && n.has("dng"))
        return 5110;
    if (is_north_american(n))
        return n.has("29") ? 5102 : n.has("88") ? 5103 : 0;
    if (is_canadian(n))
        return n.has("28") ? 5114 : 1127;
    if (n.has("lallemand"))
        return 5118;
    if ((n.has("nivellement general de la france") || n.has("ngf")) && n.has("ign"))
        return n.has("69") ? 5119 : n.has("78") ? 5120 : 0;
    if (n.is_french_altitude_reference())
        return 5119;
    if (n.has("rac") && n.has("09"))
        return 5120;
    if (is_evrf(n))
        return n.has("2007") ? 5215 : n.has("2000") ? 5129 : 0;
    if (is_australian(n))
        return n.has("tasmania") ? 5112 : 5111;
    if (n.has("dvr") || n.has("danish") || n.has("dansk"))
        return n.has("normal") || n.has("nul") ? 5132 : 5206;
    if (is_japanese(n))
        return n.has("69") ? 5122 : n.has("72") ? 1129 : n.has("00") ? 1130 : n.has("11") ? 1131 : 0;
    if (is_singapore(n))
        return 1140;
    if (n.first_word_is("n60") || n.has("helsinki"))
        return 5116;
    if (is_amsterdam(n))
        return 5109;
    if (is_german(n))
        return n.has("92") ? 5181 : n.has("85") ? 5182 : n.has("16") ? 1170 : n.has("12") ? 1161 : 0;
    if (n.has("prvd") || n.has("puerto rico"))
        return 1123;
    // 2000 has to be tested before 00, which it contains; otherwise a name with 2000 would get
    // 5209 instead of 5208.
    if (n.has("rikets"))
        return n.has("2000") ? 5208 : n.has("70") ? 5117 : n.has("00") ? 5209 : 0;
    if (n.has("nzvd") || n.has("zealand"))
        return n.has("09") ? 1039 : n.has("16") ? 1169 : 0;
    return 0;
}

// The outcome of the CRS rules: a CRS code, a datum code for the unit and
// direction step, or neither (the fallback).
struct vertical_crs_outcome {
    // At most one of the two is set: a rule returns through crs() or datum(), and crs(0) leaves
    // both at 0 to ask for the fallback.
    epsg_code crs = 0;
    epsg_code datum = 0;
};

vertical_crs_outcome crs(epsg_code code) { return {code, 0}; }
vertical_crs_outcome datum(epsg_code code) { return {0, code}; }

vertical_crs_outcome vertical_crs_rule(const name_text& n)
{
    if (any_of_geoid_models(n))
        return n.has("08") ? crs(3855) : n.has("96") ? crs(5773) : n.has("84") ? crs(5798) : crs(0);
    if (is_ordnance(n))
        return n.has("orkney") ? crs(5740) : n.has("offshore") ? crs(7707) : crs(5701);
    if (n.has("poolbeg"))
        return datum(5152);
    if (n.has("belfast"))
        return crs(5732);
    if (n.has("taw") && n.has("dng"))
        return crs(5710);
    // These names settle only the datum. The caller then looks for the CRS by direction and unit,
    // so heights in feet and in metres are searched separately.
    if (is_north_american(n))
        return n.has("29") ? datum(5102) : n.has("88") ? datum(5103) : crs(0);
    if (is_canadian(n))
        return n.has("28") ? crs(5713) : crs(6647);
    if (n.has("lallemand"))
        return crs(5719);
    if (n.has("ngf") && n.has("ign"))
        return n.has("69") ? crs(5720) : n.has("78") ? crs(5721) : crs(0);
    if (n.is_french_altitude_reference())
        return crs(5720);
    if (n.has("rac") && n.has("09"))
        return crs(5721);
    if (is_evrf(n))
        return n.has("2007") ? crs(5621) : n.has("2000") ? crs(5730) : crs(0);
    if (is_australian(n))
        return n.has("tasmania") ? crs(5712) : crs(5711);
    if (n.has("dvr") || n.has("danish"))
        return crs(5799);
    if (is_japanese(n))
        return n.has("69")   ? crs(5723)
               : n.has("72") ? crs(6693)
               : n.has("00") ? crs(6694)
               : n.has("11") ? crs(6695)
                             : crs(0);
    if (is_singapore(n))
        return crs(6916);
    if (n.has("n60") || (n.has("finn") && n.has("60")))
        return crs(5717);
    if (is_amsterdam(n))
        return crs(5709);
    if (is_german(n))
        return n.has("92") ? crs(5783) : n.has("85") ? crs(5784) : crs(0);
    // rh2000 also contains 00, so 2000 is tested first and gives 5613; rh70 gives 5718, and rh00
    // is left for the last branch, 5615.
    if (n.has("rh") && (n.has("00") || n.has("70")))
        return n.has("2000") ? crs(5613) : n.has("70") ? crs(5718) : crs(5615);
    // Norway's Normalnull: "nn" must begin a word, or "Finnish N2000 height"
    // would become the Norwegian NN2000.
    if (n.word_begins_with("nn") || n.has("normalnull"))
        return n.has("2000") ? crs(5941) : n.has("54") ? crs(5776) : crs(0);
    if (n.has("fvr09") || n.has("faroe"))
        return crs(5317);
    return crs(0);
}

// The order of the tests matters for names that fit several of them: "us survey foot" must meet
// the survey test before the foot test, and a foot name with br36 must give 9095 rather than 9002.
// A name without any unit counts as metres.
epsg_code unit_code_of_height_name(const name_text& n)
{
    if (n.ends_with("(m)") || n.ends_with("_m") || n.ends_with(" m") || n.has("meter") || n.has("metre"))
        return 9001;
    if (n.has("br36"))
        return 9095;
    if (n.ends_with("(ftus)") || n.ends_with("_ftus") || n.ends_with(" ftus") || n.has("usft") || n.has("survey"))
        return 9003;
    if (n.ends_with("(ft)") || n.ends_with("_ft") || n.ends_with(" ft") || n.has("feet") || n.has("foot"))
        return 9002;
    return 9001;
}

} // namespace

epsg_code epsg_registry::find_vertical_datum_by_name(const std::string& name) const
{
    const name_text n(name);
    const epsg_code code = vertical_datum_rule(n);
    // The table search gets the name as passed in, not the lower-case copy the rules work on.
    return code != 0 ? code : code_by_name(vertical_datum_codes_, name);
}

// A CRS code from the rules ends the search. Otherwise a datum, from the rules or the datum name
// table, is combined with direction and unit: "NAVD88 depth (ftUS)" leads to datum 5103, DOWN and
// 9003. The CRS name table comes last, when there is no datum or the combination gives no code.
epsg_code epsg_registry::find_vertical_crs_by_name(const std::string& name)
{
    const name_text n(name);
    const vertical_crs_outcome outcome = vertical_crs_rule(n);
    if (outcome.crs != 0)
        return outcome.crs;
    const epsg_code datum_code = outcome.datum != 0 ? outcome.datum : code_by_name(vertical_datum_codes_, name);
    if (datum_code == 0)
        return code_by_name(vertical_crs_codes_, name);
    const epsg_code code =
        vertical_crs_code(datum_code, n.has("depth") ? "DOWN" : "UP", unit_code_of_height_name(n));
    return code != 0 ? code : code_by_name(vertical_crs_codes_, name);
}

} // namespace Hvl::geo2
