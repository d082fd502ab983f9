// The catalogue's WKT normalisations and tests, on PROJ's texts
// (tests/data/make_catalogue_projinfo.sh) and on small texts of our own.
#include "geo2/manager/catalogue_wkt.h"

#include "geo2/manager/crs_entry.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/wkt/model_info.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace catwkt_test {

namespace g = Hvl::geo2;
namespace c = Hvl::geo2::catalogue_wkt;
namespace w = Hvl::geo2::wkt;

// Rewrites and classifies catalogue CRS texts through the functions under test, then checks most
// results by parsing them into a wkt_object tree and looking at single nodes, so the layout of the
// text does not matter there. Input comes from keyed PROJ texts, from registry texts asked for by
// EPSG code, and from short literals. A key missing from the PROJ texts fails in at() instead of
// passing on an empty text. The geoid tests bring their own loaded model store. Each test builds
// what it edits, so the tests do not depend on their order.
std::string catalogue_projinfo(const std::string& key)
{
    return mgrtest::keyed_lines("catalogue_projinfo.txt").at(key);
}

// A geoid model over a file of our own, as the store holds the shipped ones.
const std::string fixture_model =
    "TRANSFORM[\"WGS 84 to Fixture height\",PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_name\","
    "\"Fixture\"],PARAMETER[\"geoid_model_file\",\"fixture_geoid.gtx\"],PARAMETER[\"file_format\",\"GTX\"],"
    "PARAMETER[\"interpolation_method\",\"bilinear\"],UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
    "GEOGCS[\"WGS 84\",DATUM[\"World_Geodetic_System_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],VERT_CS[\"Fixture height\","
    "VERT_DATUM[\"Fixture geoid\",2005],UNIT[\"meter\",1],AXIS[\"Gravity-related height\",UP]],"
    "AUTHORITY[\"HVL\",\"777\"]]";

// Member order matters: the store is given the addresses of both caches, so they must be declared
// before it. Members are built in declaration order and destroyed in reverse, so the caches exist
// before the store and outlast it.
struct fixture_store {
    g::predefined::geoid_cache first{[] {
        return g::predefined::geoid_cache::list{std::make_shared<w::geoid_model_info>(fixture_model)};
    }};
    // An empty second cache, so a definition found through this store can only have come from the
    // fixture model in the first one.
    g::predefined::geoid_cache second{[] { return g::predefined::geoid_cache::list{}; }};
    g::predefined::geoid_model_store store{&first, &second};

    // Loading waits for the constructor body, when both caches and the store are built; a test
    // then gets a store that is ready for lookups.
    fixture_store() { store.load(); }
};

// Puts a PARAM_MT into a text with two top-level nodes side by side: the horizontal GEOGCS first,
// then the TRANSFORM. The parser hangs them under a root, so the tests reach the TRANSFORM as
// child(1). The TRANSFORM ends in a VERT_CS, without which the geoid update leaves the text alone.
std::string vertical_transform(const std::string& param_mt)
{
    return "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
           "UNIT[\"degree\",0.0174532925199433]],TRANSFORM[\"to height\"," +
           param_mt +
           ",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
           "UNIT[\"degree\",0.0174532925199433]],VERT_CS[\"h\",VERT_DATUM[\"g\",2005],UNIT[\"meter\",1]]]";
}

TEST(CatalogueWkt, GeocentricBecomesGeographicWithTheEpsgAxes)
{
    MGRTEST_REQUIRE_DATASET();
    const std::string geocentric = catalogue_projinfo("4978.WKT1_GDAL");
    std::string out;
    ASSERT_TRUE(c::GeocentricToGeographic(mgrtest::guarded_registry(), geocentric, out));
    const w::wkt_object tree(out);
    // The parsed text hangs below a root node, so the CRS itself is the root's first child, here
    // and in the other tests.
    const w::wkt_object* crs = tree.child(0);
    ASSERT_NE(crs, nullptr);
    EXPECT_EQ(crs->keyword(), "GEOGCS");
    EXPECT_EQ(crs->name(), "WGS 84");
    // The source text is parsed as well, so that datum and prime meridian can be compared as whole
    // nodes: the conversion must carry them over with everything nested in them.
    const w::wkt_object before(geocentric);
    EXPECT_EQ(*crs->find_child("DATUM"), *before.child(0)->find_child("DATUM"));
    EXPECT_EQ(*crs->find_child("PRIMEM"), *before.child(0)->find_child("PRIMEM"));
    std::vector<const w::wkt_object*> tail;
    // Collects axes and unit in the order in which they stand, because the test also fixes that
    // order: both axes first, then the unit.
    for (const w::wkt_object& child : crs->children())
        if (child.keyword() == "AXIS" || child.keyword() == "UNIT")
            tail.push_back(&child);
    // Two axes and one unit. A geocentric axis or the metre left behind would raise the count, and
    // the text is printed to show which.
    ASSERT_EQ(tail.size(), 3u) << out;
    EXPECT_EQ(tail[0]->keyword(), "AXIS");
    // Value 0 of a node is its name, so value 1 is the direction of an AXIS and, further down, the
    // conversion factor of a UNIT.
    EXPECT_EQ(tail[0]->value(1), "NORTH");
    EXPECT_EQ(tail[1]->keyword(), "AXIS");
    EXPECT_EQ(tail[1]->value(1), "EAST");
    EXPECT_EQ(tail[2]->keyword(), "UNIT");
    EXPECT_NEAR(tail[2]->value_as_double(1), 0.0174532925199433, 1e-15);
    EXPECT_EQ(tail[2]->name(), "degree");
    // Geocentric X, Y and Z and the metre are gone.
    EXPECT_EQ(out.find("Geocentric"), std::string::npos);

    // A text that is already geographic is refused with false, and the output string must keep
    // what the caller had in it.
    std::string untouched = "unchanged";
    EXPECT_FALSE(c::GeocentricToGeographic(mgrtest::guarded_registry(), mgrtest::crs_wkt(4326), untouched));
    EXPECT_EQ(untouched, "unchanged");
}

TEST(CatalogueWkt, ProjectionNamesOfOtherProducts)
{
    struct row {
        std::string key;
        std::string expected;
    };
    // Three rows are oblique Mercators but expect two different names, so the new name has to
    // follow from each definition's own projection and not from the family alone.
    const std::vector<row> rows = {
        {"28992.WKT1_ESRI", "Oblique Stereographic"},   {"28403.WKT1_ESRI", "Transverse Mercator"},
        {"3375.WKT1_ESRI", "Hotine Oblique Mercator"}, {"29873.WKT1_ESRI", "Oblique Mercator"},
        {"2056.WKT1_ESRI", "Oblique Mercator"},        {"3413.WKT1_ESRI", "Polar Stereographic"},
    };
    for (const row& r : rows) {
        w::wkt_object tree(catalogue_projinfo(r.key));
        // The tree is edited in place, and the return value says whether a name was changed.
        EXPECT_TRUE(c::RenameProjections(tree)) << r.key;
        EXPECT_EQ(tree.find("PROJECTION")->name(), r.expected) << r.key;
    }
    // 28403 above is renamed to Transverse Mercator, while the UTM zone here gives false and an
    // equal tree. The copy taken beforehand shows that false goes with no edit at all.
    w::wkt_object outside(catalogue_projinfo("32631.WKT1_ESRI"));
    const w::wkt_object before = outside;
    EXPECT_FALSE(c::RenameProjections(outside));
    EXPECT_EQ(outside, before);
    // A geographic CRS has no PROJECTION node to rename, which must end in false as well.
    w::wkt_object geographic(mgrtest::crs_wkt(4326));
    EXPECT_FALSE(c::RenameProjections(geographic));
}

TEST(CatalogueWkt, GeoidModelsNamedByFileTakeTheStoresDefinition)
{
    fixture_store fixture;
    // Only the file is named, and in capitals, while the fixture model spells it in lower case:
    // the lookup has to ignore case.
    const std::string bare = "PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_file\",\"FIXTURE_GEOID.GTX\"]]";
    w::wkt_object tree(vertical_transform(bare));
    EXPECT_TRUE(c::UpdateGeoidTransforms(&fixture.store, tree));
    const w::wkt_object* param_mt = tree.child(1)->find("PARAM_MT");
    ASSERT_NE(param_mt, nullptr);
    // Neither file_format nor geoid_model_name was in the bare text, so finding them here shows
    // that they came from the store's definition.
    EXPECT_NE(param_mt->find_named("PARAMETER", "file_format"), nullptr);
    EXPECT_NE(param_mt->find_named("PARAMETER", "geoid_model_name"), nullptr);

    // A model already described in full stays as it is.
    const std::string described =
        "PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_file\",\"fixture_geoid.gtx\"],"
        "PARAMETER[\"file_format\",\"GTX\"]]";
    // The store knows this file and geoid_model_name is still missing, yet nothing is filled in:
    // with file_format present the text counts as described.
    w::wkt_object kept(vertical_transform(described));
    const w::wkt_object kept_before = kept;
    EXPECT_FALSE(c::UpdateGeoidTransforms(&fixture.store, kept));
    EXPECT_EQ(kept, kept_before);

    // A file the store does not know, and a TRANSFORM without VERT_CS.
    w::wkt_object unknown(vertical_transform(
        "PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_file\",\"other.gtx\"]]"));
    EXPECT_FALSE(c::UpdateGeoidTransforms(&fixture.store, unknown));
    // The same bare PARAM_MT that was updated above, so the file is known to the store and only
    // the lack of a VERT_CS can account for the false.
    w::wkt_object horizontal(mgrtest::crs_wkt(4326) + ",TRANSFORM[\"t\"," + bare + "]");
    EXPECT_FALSE(c::UpdateGeoidTransforms(&fixture.store, horizontal));
}

TEST(CatalogueWkt, NameTests)
{
    // The bare method name is trivial, but one more word makes it a real name, so a match on the
    // beginning alone would be wrong.
    EXPECT_TRUE(c::IsTrivialName("Stereographic"));
    EXPECT_FALSE(c::IsTrivialName("Stereographic North"));
    EXPECT_TRUE(c::IsTrivialName("Amersfoort / Dutch Datum (RD) / Stereographic (old)"));
    EXPECT_TRUE(c::IsTrivialName("Local Construction Grid"));
    // An empty name is not trivial by this test; a caller that wants to catch missing names must
    // look for them separately.
    EXPECT_FALSE(c::IsTrivialName(""));

    // Blanks before the keyword and between keyword and bracket are accepted. The refusals below
    // show the other side: GEODCRS is a WKT 2 keyword, and a keyword without its bracket is no CRS
    // text.
    EXPECT_TRUE(c::IsWkt1CrsText("   GEOGCS[\"x\"]"));
    EXPECT_TRUE(c::IsWkt1CrsText("VDATUM [\"x\"]"));
    EXPECT_FALSE(c::IsWkt1CrsText("GEODCRS[\"x\"]"));
    EXPECT_FALSE(c::IsWkt1CrsText("GEOGCS"));
    EXPECT_FALSE(c::IsWkt1CrsText(""));

    // The underscore belongs to the prefix: HL_ passes with nothing after it, while HG without one
    // fails. HD_ looks similar but is not among the foreign prefixes.
    EXPECT_TRUE(c::HasForeignPrefix("HG_WGS_84"));
    EXPECT_TRUE(c::HasForeignPrefix("HL_"));
    EXPECT_FALSE(c::HasForeignPrefix("HD_WGS_84"));
    EXPECT_FALSE(c::HasForeignPrefix("HG"));

    struct prefix_row {
        std::string prefix;
        std::string name;
        std::string expected;
    };
    // The rows cover four outcomes. A foreign prefix is exchanged (HG_WGS_84 to GCS_WGS_84), a
    // plain name gets the prefix in front, a name that already has it is not given a second one,
    // and an unknown prefix such as H3_ is kept as part of the name.
    const std::vector<prefix_row> rows = {
        {"GCS_", "HG_WGS_84", "GCS_WGS_84"},       {"GCS_", "WGS_84", "GCS_WGS_84"},
        {"GCS_", "GCS_WGS_84", "GCS_WGS_84"},      {"D_", "HDC_Amersfoort", "D_Amersfoort"},
        {"HP_", "Amersfoort", "HP_Amersfoort"},    {"GCS_", "H3_WGS_84", "GCS_H3_WGS_84"},
    };
    for (const prefix_row& r : rows) {
        // The name is edited in place, so each row works on a copy and the original stays
        // available for the failure message.
        std::string name = r.name;
        c::ReplaceNamePrefix(r.prefix, name);
        EXPECT_EQ(name, r.expected) << r.name;
    }
}

TEST(CatalogueWkt, TextEditors)
{
    const std::string geographic = "GEOGCS[\"HG_WGS_84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                                   "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    // Both names change in one call: the CRS exchanges HG_ for GCS_, and the datum, which had no
    // prefix, gets D_ in front.
    const w::wkt_object prefixed(c::ApplyGeographicPrefixes(geographic));
    EXPECT_EQ(prefixed.child(0)->name(), "GCS_WGS_84");
    EXPECT_EQ(prefixed.find("DATUM")->name(), "D_WGS_1984");
    // A text without a GEOGCS gives an empty string and not the input back, so a caller must check
    // before replacing its own text.
    EXPECT_EQ(c::ApplyGeographicPrefixes("VERT_CS[\"h\",VERT_DATUM[\"g\",2005]]"), "");

    w::wkt_object node(geographic);
    // This pointer leads into node's tree, so node has to stay alive and in place as long as crs
    // is used.
    w::wkt_object* crs = node.child(0);
    // Code 0 stands for no code: it is what reading returns when there is none, so it cannot be
    // set, not even with overwriting allowed.
    EXPECT_FALSE(c::SetHvlAuthorityCode(crs, 0, true));
    EXPECT_EQ(c::HvlAuthorityCode(crs), 0);
    EXPECT_TRUE(c::SetHvlAuthorityCode(crs, 40001, false));
    EXPECT_EQ(c::HvlAuthorityCode(crs), 40001);
    // The last argument allows overwriting. Without it the code 40001 already present wins and the
    // call returns false; with it, below, 40002 takes its place.
    EXPECT_FALSE(c::SetHvlAuthorityCode(crs, 40002, false));
    EXPECT_EQ(c::HvlAuthorityCode(crs), 40001);
    EXPECT_TRUE(c::SetHvlAuthorityCode(crs, 40002, true));
    EXPECT_EQ(c::HvlAuthorityCode(crs), 40002);
    // Overwriting must change the existing AUTHORITY and not append a second one.
    EXPECT_EQ(crs->count_keyword("AUTHORITY"), 1u);
    EXPECT_EQ(c::HvlAuthorityCode(nullptr), 0);

    // The unit of a projected CRS takes the source's name, factor and code.
    std::string projected = mgrtest::crs_wkt(32631);
    c::CopyHorizontalUnit(projected, "UNIT[\"US survey foot\",0.304800609601219,AUTHORITY[\"EPSG\",\"9003\"]]");
    const w::wkt_object feet(projected);
    // find_child looks among the PROJCS's own children, so it gives the projected unit and not the
    // degree nested in the GEOGCS.
    const w::wkt_object* unit = feet.child(0)->find_child("UNIT");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->name(), "US survey foot");
    EXPECT_NEAR(unit->value_as_double(1), 0.304800609601219, 1e-15);
    EXPECT_EQ(unit->find_child("AUTHORITY")->value(1), "9003");
    // The GEOGCS's degree stays.
    EXPECT_EQ(feet.find("GEOGCS")->find_child("UNIT")->name(), "degree");
    // A source without AUTHORITY removes the unit's.
    c::CopyHorizontalUnit(projected, "UNIT[\"metre\",1]");
    const w::wkt_object plain(projected);
    EXPECT_EQ(plain.child(0)->find_child("UNIT")->find_child("AUTHORITY"), nullptr);
    EXPECT_EQ(c::HorizontalUnitText(projected), "UNIT[\"metre\",1]");

    std::string named;
    c::NameUnnamedVerticalCs("VERT_CS[\"\",VERT_DATUM[\"g\",2005]]", named);
    EXPECT_EQ(w::wkt_object(named).child(0)->name(), "Unnamed_Vert_CS");

    EXPECT_EQ(c::CrsName(catalogue_projinfo("32631.WKT1_GDAL")), "WGS 84 / UTM zone 31N");
    EXPECT_EQ(c::DatumName(catalogue_projinfo("32631.WKT1_GDAL")), "WGS_1984");
    // A text that does not parse yields an empty name, not an error.
    EXPECT_EQ(c::CrsName("not wkt"), "");
    // White space goes only outside the quotes: the blank inside "WGS 84" is part of the name and
    // must survive.
    EXPECT_EQ(c::CompactWktText(" GEOGCS [ \"WGS 84\" ,\n DATUM[\"x\"] ]"), "GEOGCS[\"WGS 84\",DATUM[\"x\"]]");
}

TEST(CatalogueWkt, TrivialAndEngineeringTexts)
{
    EXPECT_TRUE(c::IsTrivialCrsText("GEOGCS[\"Stereographic\",DATUM[\"x\"]]"));
    // A proper name is not enough: with nothing but a name in it, the text still counts as
    // trivial.
    EXPECT_TRUE(c::IsTrivialCrsText("GEOGCS[\"WGS 84\"]"));
    EXPECT_TRUE(c::IsTrivialCrsText("VERT_CS[\"Unnamed Vert CS\",VERT_DATUM[\"g\",2005]]"));
    EXPECT_FALSE(c::IsTrivialCrsText(mgrtest::crs_wkt(4326)));
    EXPECT_FALSE(c::IsEngineeringOrFitted(w::wkt_object(mgrtest::crs_wkt(4326))));
    EXPECT_TRUE(c::IsEngineeringOrFitted(w::wkt_object("FITTED_CS[\"f\"]")));
    // The leading GEOGCS is an ordinary one; the PARAM_MT named engineering in the TRANSFORM after
    // it is enough to turn the answer.
    EXPECT_TRUE(c::IsEngineeringOrFitted(
        w::wkt_object(mgrtest::crs_wkt(4326) + ",TRANSFORM[\"t\",PARAM_MT[\"engineering\"]]")));
}

TEST(CatalogueWkt, TransformationNeedsAndVerticalRatio)
{
    MGRTEST_REQUIRE_DATASET();
    const auto registry = mgrtest::guarded_registry();
    // Different codes alone do not call for a transformation: 4326 to 4258 needs none, 4326 to
    // 4230 (ED50) does.
    EXPECT_FALSE(c::NeedsTransformation(registry, nullptr, mgrtest::crs_wkt(4326), mgrtest::crs_wkt(4258), false));
    EXPECT_TRUE(c::NeedsTransformation(registry, nullptr, mgrtest::crs_wkt(4326), mgrtest::crs_wkt(4230), false));
    // An unreadable text also gives false, so false does not prove that two systems agree.
    EXPECT_FALSE(c::NeedsTransformation(registry, nullptr, "not wkt", mgrtest::crs_wkt(4230), false));

    const std::string feet = mgrtest::crs_wkt(4326) +
                             ",VDATUM[\"MSL\",UNIT[\"foot\",0.3048,AUTHORITY[\"EPSG\",\"9002\"]]]";
    const std::string metres = mgrtest::crs_wkt(4326) +
                               ",VDATUM[\"MSL\",UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]]]";
    // The ratio is the second unit's size over the first's: 1 / 0.3048, about 3.28084, the number
    // of feet in a metre. Swapped arguments would give 0.3048.
    EXPECT_NEAR(c::VerticalUnitRatio(registry, nullptr, feet, metres), 1.0 / 0.3048, 1e-12);
    // Without a readable source the ratio falls back to 1, which leaves heights unscaled.
    EXPECT_DOUBLE_EQ(c::VerticalUnitRatio(registry, nullptr, "not wkt", metres), 1.0);
}

TEST(CatalogueWkt, EpsgNamesAndRebuild)
{
    MGRTEST_REQUIRE_DATASET();
    const auto registry = mgrtest::guarded_registry();
    // PROJ's ESRI text of 32631 takes the dataset's names and comes back as
    // a definition the CRS entry identifies as 32631.
    const std::string text = c::NormaliseCrsText(registry, nullptr, catalogue_projinfo("32631.WKT1_ESRI"));
    const g::CrsEntry entry(registry, text);
    ASSERT_TRUE(entry.ok) << entry.message;
    EXPECT_EQ(entry.EffectiveEpsgCode(), 32631);
    // On failure the text passed in must remain as it was, since the function works on the
    // caller's own string.
    std::string bad = "not wkt";
    EXPECT_FALSE(c::NormaliseThroughCoordinateManager(registry, nullptr, bad));
    EXPECT_EQ(bad, "not wkt");
}

} // namespace catwkt_test
