// The datum and parameter names that the dataset does not hold: older
// catalogues' datum names, "D_" names of the other WKT style, the long WKT
// names of the Helmert-type parameters, and the methods for which no CRS
// text is written. Built into the registry; the dataset is not needed.
#include "geo2/registry/epsg/epsg_registry.h"

#include <iterator>

namespace Hvl::geo2 {

namespace {

struct alias_row {
    const char* key;
    const char* value;
};

// Older catalogues' datum names -> EPSG datum names. A few values are
// spellings of an earlier dataset and find no datum of v9.6; kept as given.
// The one key outside ASCII is UTF-8 ("Hj\xC3\xB6rsey").
constexpr alias_row datum_aliases[] = {
        {"Ireland TM 1965", "Geodetic Datum of 1965"},
        {"Amoco Trinidad", "Naparima 1955"},
        {"Australia AGD 1966", "Australian Geodetic Datum 1966"},
        {"Camacupa Angola", "Camacupa"},
        {"Cape Arc 1950", "Arc 1950"},
        {"Dutch Datum (RD)", "Amersfoort"},
        {"Bellevue IGN", "Bellevue"},
        {"Naparima", "Naparima 1972"},
        {"New Zealand 1949", "New Zealand Geodetic Datum 1949"},
        {"OS GB 1936", "OSGB 1936"},
        {"OS GB 1970", "OSGB 1970 (SN)"},
        {"South America 1969", "South American Datum 1969"},
        {"Tristan Astro 1968", "Tristan 1968"},
        {"Christmas Island", "Christmas Island Datum 1985"},
        {"Yof Astro 1967", "Yoff"},
        {"ETRS89 (EUREF89)", "European Terrestrial Reference System 1989"},
        {"Amer. Samoa 1962", "American Samoa 1962"},
        {"Antigua Astro 1943", "Antigua 1943"},
        {"Ascension 1958", "Ascension Island 1958"},
        {"Australia AGD 1984", "Australian Geodetic Datum 1984"},
        {"Australia GDA 1994", "Geocentric Datum of Australia 1994"},
        {"Austria MGI", "Militar-Geographische Institut"},
        {"Ayabelle", "Ayabelle Lighthouse"},
        {"Azores Meteo 1939", "Azores Occidental Islands 1939"},
        {"Azores Sao Braz", "Azores Oriental 1940"},
        {"Batavia (Djakarta)", "Batavia (Jakarta)"},
        {"Belgium 1950", "Reseau National Belge 1950"},
        {"Belgium 1972", "Reseau National Belge 1972"},
        {"Bogota", "Bogota 1975"},
        {"Kusaie Astro 1951", "Kusaie 1951"},
        {"Cayman LC5 1961", "Sister Islands Geodetic Datum 1961"},
        {"Chatham Astro 1971", "Chatham Islands Datum 1971"},
        {"China GDZ 1980", "Xian 1980"},
        {"Chua Astro", "Chua"},
        {"Cocos Anna 1 1965", "Cocos Islands 1965"},
        {"Corrego Alegre", "Corrego Alegre 1961"},
        {"Czech. S-JTSK", "System Jednotne Trigonometricke Site Katastralni"},
        {"Finland KKJ 1970", "Kartastokoordinaattijarjestelma (1966)"},
        {"Glonass PZ90", "Parametrop Zemp 1990"},
        {"Greek GRS 1987", "Greek Geodetic Reference System 1987"},
        {"Hartebeesthoek1994", "Hartebeesthoek94"},
        {"Hj\xC3\xB6" "rsey 1955", "Hjorsey 1955"},
        {"Hungarian HD 1972", "Hungarian Datum 1972"},
        {"Hu-Tzu-Shan", "Hu Tzu Shan 1950"},
        {"Indian India Nepal", "Nepal 1981"},
        {"Indonesian 1974", "Indonesian Datum 1974"},
        {"Iraq Kuwait 1992", "Iraq-Kuwait Boundary Datum 1992"},
        {"IwoJima Astro 1945", "Iwo Jima 1945"},
        {"Johnston 1961", "Johnston Island 1961"},
        {"Kerguelen 1949", "IGN 1962 Kerguelen"},
        {"Malaysia GDM 2000", "Geodetic Datum of Malaysia 2000"},
        {"Lisbon D73", "Lisbon 1937"},
        {"Lithuania LKS 1994", "Lithuania 1994 (ETRS89)"},
        {"Luxembourg NT", "Luxembourg 1930"},
        {"Madrid 1870", "Madrid 1870 (Madrid)"},
        {"Marcus Astro 1952", "Marcus Island 1952"},
        {"Martinique", "Martinique 1938"},
        {"Mayotte Combani", "Combani 1950"},
        {"Midway Astro 1961", "Midway 1961"},
        {"New French NTF", "Nouvelle Triangulation Francaise"},
        {"North Sahara 1959", "Nord Sahara 1959"},
        {"Oman 1993", "PDO Survey Datum 1993"},
        {"Portugal 1973", "Datum 73"},
        {"Rauenberg", "Rauenberg Datum/83"},
        {"Romania 1933", "Dealul Piscului 1933"},
        {"Romania 1970", "Dealul Piscului 1970"},
        {"S-42 Pulkovo 1942", "Pulkovo 1942"},
        {"Samoa Islands 1962", "American Samoa 1962"},
        {"Singapore", "SVY21"},
        {"St.Helena DOS 71/4", "St. Helena 1971"},
        {"Stockholm RT 1938", "Stockholm 1938"},
        {"Stockholm RT 1990", "Rikets koordinatsystem 1990"},
        {"Swiss CH1903+", "CH1903+"},
        {"Swiss CHTRF95", "Swiss Terrestrial Reference Frame 1995"},
        {"Tern Astro 1961", "Tern Island 1961"},
        {"Yemen 1996", "Yemen National Geodetic Network 1996"},
        {"SIRGAS 2000", "Sistema de Referencia Geocentrico para las AmericaS 2000"},
        {"SIRGAS 1995", "Sistema de Referencia Geocentrico para America del Sur 1995"},
};
static_assert(sizeof(datum_aliases) / sizeof(datum_aliases[0]) == 78);

// WKT parameter names -> the library's parameter keys.
constexpr alias_row parameter_aliases[] = {
        {"X_Axis_Translation", "dx"},
        {"Y_Axis_Translation", "dy"},
        {"Z_Axis_Translation", "dz"},
        {"X_Axis_Rotation", "ex"},
        {"Y_Axis_Rotation", "ey"},
        {"Z_Axis_Rotation", "ez"},
        {"Scale_Difference", "ppm"},
        {"Ordinate_1_OF_Evaluation_Point", "cx"},
        {"Ordinate_2_OF_Evaluation_Point", "cy"},
        {"Ordinate_3_OF_Evaluation_Point", "cz"},
        {"Rate_OF_Change_OF_X_Axis_Translation", "rate_dx"},
        {"Rate_OF_Change_OF_Y_Axis_Translation", "rate_dy"},
        {"Rate_OF_Change_OF_Z_Axis_Translation", "rate_dz"},
        {"Rate_OF_Change_OF_X_Axis_Rotation", "rate_ex"},
        {"Rate_OF_Change_OF_Y_Axis_Rotation", "rate_ey"},
        {"Rate_OF_Change_OF_Z_Axis_Rotation", "rate_ez"},
        {"Rate_OF_Change_OF_Scale_Difference", "rate_ppm"},
        {"Parameter_Reference_Epoch", "t_0"},
        {"Transformation_Reference_Epoch", "t_trans"},
};
static_assert(sizeof(parameter_aliases) / sizeof(parameter_aliases[0]) == 19);

constexpr alias_row prefixed_datum_aliases[] = {
        {"D_North_American_1983_CSRS98", "NAD83 Canadian Spatial Reference System"},
        {"D_Swiss_TRF_1995", "Swiss Terrestrial Reference Frame 1995"},
        {"D_North_American_1983_HARN", "NAD83 (High Accuracy Reference Network)"},
        {"D_NAD_1983_NSRS2007", "NAD83 (National Spatial Reference System 2007)"},
        {"D_European_1950_ED77", "European Datum 1950(1977)"},
        {"D_S_JTSK", "System Jednotne Trigonometricke Site Katastralni"},
        {"D_Yemen_NGN_1996", "Yemen National Geodetic Network 1996"},
        {"D_NZGD_2000", "New Zealand Geodetic Datum 2000"},
        // ESRI's D_SIRGAS is SIRGAS 1995; its SIRGAS 2000 is D_SIRGAS_2000.
        {"D_SIRGAS", "Sistema de Referencia Geocentrico para America del Sur 1995"},
        {"D_Pulkovo_1942_Adj_1983", "Pulkovo 1942(83)"},
        {"D_Pulkovo_1942_Adj_1958", "Pulkovo 1942(58)"},
        {"D_Australian_1966", "Australian Geodetic Datum 1966"},
        {"D_Australian_1984", "Australian Geodetic Datum 1984"},
        {"D_Lisbon", "Lisbon 1937"},
        {"D_Belge_1950", "Reseau National Belge 1950"},
        {"D_European_1950", "European Datum 1950"},
        {"D_European_1987", "European Datum 1987"},
        {"D_Hungarian_1972", "Hungarian Datum 1972"},
        {"D_Indonesian_1974", "Indonesian Datum 1974"},
        {"D_Provisional_S_American_1956", "Provisional South American Datum 1956"},
        {"D_Mporaloko", "M'poraloko"},
        {"D_North_American_1927", "North American Datum 1927"},
        {"D_North_American_Michigan", "NAD27 Michigan"},
        {"D_North_American_1983", "North American Datum 1983"},
        {"D_South_American_1969", "South American Datum 1969"},
        {"D_Belge_1972", "Reseau National Belge 1972"},
        {"D_NAD_1927_Definition_1976", "North American Datum 1927 (1976)"},
        {"D_NAD_1927_CGQ77", "North American Datum 1927 (CGQ77)"},
        {"D_RGFG_1995", "Reseau Geodesique Francais Guyane 1995"},
        {"D_RGR_1992", "Reseau Geodesique de la Reunion 1992"},
        {"D_European_1979", "European Datum 1979"},
        {"D_SIRGAS_2000", "Sistema de Referencia Geocentrico para las AmericaS 2000"},
};
static_assert(sizeof(prefixed_datum_aliases) / sizeof(prefixed_datum_aliases[0]) == 32);

constexpr epsg_code unsupported_methods[] = {1041, 1042, 1043, 1052, 9816, 9819, 9827,
                                             9831, 9832, 9834, 9835, 9836, 9837, 9838};

} // namespace

void epsg_registry::build_datum_alias_table()
{
    for (const alias_row& row : datum_aliases)
        datum_alias_table_[row.key] = row.value;
    for (const alias_row& row : parameter_aliases)
        parameter_alias_table_[row.key] = row.value;
    for (const alias_row& row : prefixed_datum_aliases)
        prefixed_datum_alias_table_[row.key] = row.value;
    unsupported_method_codes_.insert(std::begin(unsupported_methods), std::end(unsupported_methods));
}

} // namespace Hvl::geo2
