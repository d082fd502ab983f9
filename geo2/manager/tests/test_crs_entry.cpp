// CRS entries set up from PROJ's WKT1_GDAL texts (tests/data/make_projinfo_wkt.sh)
// and from the EPSG dataset: ids, identification, flags, unit factors, the
// clean-ups before identification and the handle's texts.
#include "geo2/manager/crs_entry.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_parameters.h"
#include "geo2/manager/wkt_definition_utils.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>

namespace {

namespace g = Hvl::geo2;
namespace w = Hvl::geo2::wkt;

// Tests join this to a CRS text with a comma in front, which makes the VDATUM a second top-level
// node. Its unit code 9003 and its factor both turn up in the entry built from it, in the id and
// in vertical_unit_factor.
const std::string usft_vdatum =
    "VDATUM[\"Mean Sea Level\",UNIT[\"US survey foot\",0.304800609601219,AUTHORITY[\"EPSG\",\"9003\"]]]";

using mgrtest::projinfo;

// Every call runs the constructor again on the text, so a test can change the public fields of one
// entry without disturbing another built from the same text.
g::CrsEntry entry_of(const std::string& text) { return g::CrsEntry(mgrtest::guarded_registry(), text); }

TEST(CrsEntry, ProjTextsIdentified)
{
    MGRTEST_REQUIRE_DATASET();
    struct row {
        std::string what;
        std::string text;
        // The CRS code plus the VDATUM's unit code times 65536. For 32631 with unit 9003 that is
        // 32631 + 590020608 = 590053239; without a VDATUM the id is the CRS code itself.
        uint64_t id;
        int64_t epsg;
        bool projected;
        bool compound;
        bool vdatum_unit;
        // Radians per unit for a geographic CRS and metres per unit for a projected one, so 4326
        // has pi/180, the grads of 4807 have pi/200 and the UTM zones have 1.
        double horizontal_factor;
        double vertical_factor;
        // In degrees even where the CRS counts in grads: Paris is 2.33722917 here, which is about
        // 2.5969 grads times 0.9.
        double prime_meridian;
    };
    const double degree = 0.0174532925199433;
    const double usft = 0.304800609601219;
    const std::vector<row> rows = {
        {"4326", projinfo(4326), 4326, 4326, false, false, false, degree, 1.0, 0.0},
        {"32631", projinfo(32631), 32631, 32631, true, false, false, 1.0, 1.0, 0.0},
        {"27700", projinfo(27700), 27700, 27700, true, false, false, 1.0, 1.0, 0.0},
        {"23031", projinfo(23031), 23031, 23031, true, false, false, 1.0, 1.0, 0.0},
        {"31467", projinfo(31467), 31467, 31467, true, false, false, 1.0, 1.0, 0.0},
        {"4807 in grads", projinfo(4807), 4807, 4807, false, false, false, 0.0157079632679489, 1.0, 2.33722917},
        {"32631 + VDATUM", projinfo(32631) + "," + usft_vdatum, 32631 + 9003ull * 65536, 32631, true, false, true,
         1.0, usft, 0.0},
        {"4326 + VDATUM", projinfo(4326) + "," + usft_vdatum, 4326 + 9003ull * 65536, 4326, false, false, true,
         degree, usft, 0.0},
    };
    // The checks are EXPECTs labelled with the row's name, so one failing definition does not hide
    // the results of the rows after it.
    for (const row& r : rows) {
        const g::CrsEntry e = entry_of(r.text);
        EXPECT_TRUE(e.ok) << r.what << ": " << e.message;
        EXPECT_EQ(e.id, r.id) << r.what;
        EXPECT_EQ(e.epsg_code, r.epsg) << r.what;
        // Equal to epsg_code for these ordinary names. AssumedNamesTakeTheirStandIns has a name
        // for which the effective code is not the one of the definition.
        EXPECT_EQ(e.EffectiveEpsgCode(), r.epsg) << r.what;
        EXPECT_EQ(e.projected, r.projected) << r.what;
        EXPECT_EQ(e.compound, r.compound) << r.what;
        EXPECT_EQ(e.has_vdatum_unit, r.vdatum_unit) << r.what;
        EXPECT_FALSE(e.has_transformation) << r.what;
        EXPECT_FALSE(e.engineering) << r.what;
        // The expected factors are written with about 15 digits, so the tolerance has to take up
        // their rounding.
        EXPECT_NEAR(e.horizontal_unit_factor, r.horizontal_factor, 1e-12) << r.what;
        EXPECT_NEAR(e.vertical_unit_factor, r.vertical_factor, 1e-12) << r.what;
        EXPECT_NEAR(e.prime_meridian, r.prime_meridian, 1e-8) << r.what;
        EXPECT_NE(e.manager, nullptr) << r.what;
        EXPECT_TRUE(e.message.empty()) << r.what;
    }
}

TEST(CrsEntry, IdentifiedWgs84TakesTheRegistryText)
{
    MGRTEST_REQUIRE_DATASET();
    const g::CrsEntry e = entry_of(projinfo(4326));
    // Both sides are written by to_wkt(false), so layout cannot make them differ; what is compared
    // is the registry's definition against the tree the entry now holds.
    EXPECT_EQ(e.WktText(), w::wkt_object(mgrtest::crs_wkt(4326)).to_wkt(false));
    // With a VDATUM of a known unit the text stays the caller's.
    const g::CrsEntry v = entry_of(projinfo(4326) + "," + usft_vdatum);
    EXPECT_EQ(v.WktText(), w::wkt_object(projinfo(4326) + "," + usft_vdatum).to_wkt(false));
    EXPECT_TRUE(e.HasWgs84EquivalentBase());
}

TEST(CrsEntry, EmptyEntryAndInvalidTexts)
{
    MGRTEST_REQUIRE_DATASET();
    // An empty text is not an error. It gives a usable projected entry with id 1, code 1 for both
    // CRS kinds and the metre (9001) as unit, and other tests use it as a shell to fill by hand.
    const g::CrsEntry empty = entry_of("");
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.id, 1u);
    EXPECT_TRUE(empty.projected);
    // Has to stop the test when it fails, because the next lines read through the pointer.
    ASSERT_NE(empty.identification, nullptr);
    EXPECT_EQ(empty.identification->geographic, 1);
    EXPECT_EQ(empty.identification->projected, 1);
    EXPECT_EQ(empty.identification->horizontal_unit, 9001);
    EXPECT_TRUE(empty.identification->valid);
    EXPECT_EQ(empty.WktText(), "");

    // Three ways to end up without a CRS: a bracket that is never closed, blanks only, and a tree
    // that holds nothing besides METADATA. Blanks are not treated like the empty text above, which
    // succeeds.
    for (const char* text : {"GEOGCS[\"x\"", "   ", "METADATA[\"only\"]"}) {
        const g::CrsEntry bad = entry_of(text);
        EXPECT_FALSE(bad.ok) << text;
        EXPECT_EQ(bad.id, 0u) << text;
        EXPECT_EQ(bad.message, "The WKT string is not valid.") << text;
    }

    // A tree the builder refuses: its message after the fixed prefix.
    const g::CrsEntry refused = entry_of("PROJCS[\"x\"]");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.id, 0u);
    // rfind with position 0 can only match at the start, so this checks the prefix and not just
    // that the words occur somewhere. The size check after it makes sure a reason follows.
    EXPECT_EQ(refused.message.rfind("Initialization Error: ", 0), 0u) << refused.message;
    EXPECT_GT(refused.message.size(), std::string("Initialization Error: ").size());
    EXPECT_EQ(refused.manager, nullptr);
    // The text was parsed before the builder refused it, so the tree and its name can still be
    // read although there is no manager. Callers cannot take a name as proof of a usable entry.
    EXPECT_EQ(refused.Name(), "x");
}

TEST(CrsEntry, CleanUpsBeforeIdentification)
{
    MGRTEST_REQUIRE_DATASET();
    // METADATA split off.
    const g::CrsEntry m = entry_of(projinfo(32631) + ",METADATA[\"made by a test\"]");
    // The split-off node is kept in its own member, and identification goes on without it: the id
    // below is still the plain 32631.
    ASSERT_NE(m.metadata, nullptr);
    EXPECT_EQ(m.metadata->to_wkt(false), "METADATA[\"made by a test\"]");
    EXPECT_EQ(m.WktText().find("METADATA"), std::string::npos);
    EXPECT_EQ(m.id, 32631u);

    // An unnamed GEOGCS.
    std::string unnamed = projinfo(4230);
    // 13 is the length of GEOGCS["ED50" with its closing quote, so only the name is emptied and
    // the rest of the definition stays in place.
    unnamed.replace(unnamed.find("GEOGCS[\"ED50\""), 13, "GEOGCS[\"\"");
    const g::CrsEntry u = entry_of(unnamed);
    EXPECT_EQ(u.Name(), "Unknown Geographic");

    // TRANSFORM nodes that name one CRS, or two of one name, go; a real pair stays.
    const std::string ed50 = w::wkt_object(projinfo(4230)).child(0)->to_wkt(false);
    const std::string wgs84 = w::wkt_object(projinfo(4326)).child(0)->to_wkt(false);
    // The same Helmert goes into all three TRANSFORMs, so they can only be told apart by the CRSs
    // they name.
    const std::string helmert = "PARAM_MT[\"position_vector\",PARAMETER[\"dx\",-87],PARAMETER[\"dy\",-98],"
                                "PARAMETER[\"dz\",-121],PARAMETER[\"ex\",0],PARAMETER[\"ey\",0],PARAMETER[\"ez\",0],"
                                "PARAMETER[\"ppm\",0]]";
    const std::string lone = "TRANSFORM[\"one\"," + ed50 + "," + helmert + "]";
    const std::string same = "TRANSFORM[\"same\"," + ed50 + "," + ed50 + "," + helmert + "]";
    const std::string pair = "TRANSFORM[\"ED50_to_WGS84\"," + ed50 + "," + wgs84 + "," + helmert + "]";
    const g::CrsEntry t = entry_of(projinfo(23031) + "," + lone + "," + same + "," + pair);
    EXPECT_TRUE(t.ok) << t.message;
    EXPECT_TRUE(t.has_transformation);
    // Four top-level nodes go in, the PROJCS and three TRANSFORMs. The PROJCS and the ED50 to WGS
    // 84 pair are left, so the pair moves up to index 1.
    EXPECT_EQ(t.wkt->child_count(), 2u);
    EXPECT_EQ(t.wkt->child(1)->name(), "ED50_to_WGS84");
    EXPECT_EQ(t.id, 23031u);

    // The TOWGS84 of a CRS with a foreign name goes; of another name stays.
    std::string foreign = projinfo(31467);
    // Ends in a comma because it is inserted directly before the datum's AUTHORITY.
    const std::string towgs84 = "TOWGS84[598.1,73.7,418.2,0.202,0.045,-2.455,6.7],";
    foreign.insert(foreign.find("AUTHORITY[\"EPSG\",\"6314\"]"), towgs84);
    // Copied after the TOWGS84 went in and before the renaming, so the two texts differ in nothing
    // but the PROJCS name.
    std::string named = foreign;
    foreign.replace(0, std::string("PROJCS[\"DHDN").size(), "PROJCS[\"HP_DHDN");
    // The node belongs to a temporary entry that is gone after this statement, so the pointer is
    // only compared with null and not kept.
    EXPECT_EQ(entry_of(foreign).Find("TOWGS84"), nullptr);
    EXPECT_NE(entry_of(named).Find("TOWGS84"), nullptr);
}

TEST(CrsEntry, AssumedNamesTakeTheirStandIns)
{
    MGRTEST_REQUIRE_DATASET();
    std::string utm = projinfo(32631);
    // Only the name changes and the parameters are still those of UTM zone 31N, so the 3395
    // expected below comes from the name and not from the projection.
    utm.replace(0, std::string("PROJCS[\"WGS 84 / UTM zone 31N\"").size(), "PROJCS[\"HP_Assumed_UTM\"");
    EXPECT_EQ(entry_of(utm).EffectiveEpsgCode(), 3395);
    std::string geographic = projinfo(4230);
    geographic.replace(0, std::string("GEOGCS[\"ED50\"").size(), "GEOGCS[\"HG_Assumed_Geographic\"");
    EXPECT_EQ(entry_of(geographic).id, 4326u);
}

TEST(CrsEntry, UnitsAndHepsg)
{
    MGRTEST_REQUIRE_DATASET();
    // An unidentified definition in metres written "metre".
    const std::string local =
        "PROJCS[\"My grid\",GEOGCS[\"My datum\",DATUM[\"My_datum\",SPHEROID[\"Sphere\",6371000,0]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
        "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],PARAMETER[\"scale_factor\",1],"
        "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],"
        "AUTHORITY[\"HEPSG\",\"900913\"]]";
    // The HEPSG code is taken over into epsg_code, but it does not count as an identification, so
    // the id stays 0. Code that needs a dataset CRS has to look at the id.
    const g::CrsEntry e = entry_of(local);
    EXPECT_EQ(e.HorizontalUnit().name(), "meter");
    EXPECT_EQ(e.HepsgCode(), 900913);
    EXPECT_EQ(e.epsg_code, 900913);
    EXPECT_EQ(e.id, 0u);
    EXPECT_TRUE(e.projected);
    // The handle is made from the entry's address, so the entry is a named local that outlives it.
    const g::CrsHandle handle(&e);
    EXPECT_EQ(handle.HorizontalUnitName(), "meter");
    // The definition has no vertical part, and the abbreviation falls back to metres.
    EXPECT_EQ(handle.VerticalUnitAbbreviation(), "m");

    // An EPSG authority beside HEPSG wins.
    std::string both = local;
    // Replacing zero characters is an insertion: the EPSG authority lands right before the HEPSG
    // one and both stay in the text.
    both.replace(both.find("AUTHORITY[\"HEPSG\""), 0, "AUTHORITY[\"EPSG\",\"1\"],");
    EXPECT_EQ(entry_of(both).HepsgCode(), 0);

    // The vertical unit is the VERT_CS's (a VDATUM's unit only scales heights).
    const std::string compound = "COMPD_CS[\"WGS 84 / UTM zone 31N + NAVD88 height (ftUS)\"," +
                                 w::wkt_object(projinfo(32631)).child(0)->to_wkt(false) + "," + mgrtest::crs_wkt(6360) +
                                 "]";
    // The PROJCS was taken out of its root with child(0) and the registry's VERT_CS put beside it,
    // so the entry holds one COMPD_CS with both parts.
    const g::CrsEntry c = entry_of(compound);
    EXPECT_TRUE(c.compound);
    EXPECT_EQ(g::CrsHandle(&c).VerticalUnitAbbreviation(), "USft") << c.WktText();
    EXPECT_NEAR(c.vertical_unit_factor, 0.304800609601219, 1e-12);
    // For this text the table in ProjTextsIdentified expects a vertical factor of 0.3048006, yet
    // the abbreviation remains "m". The two must not be derived from one another.
    const g::CrsEntry v = entry_of(projinfo(32631) + "," + usft_vdatum);
    EXPECT_EQ(g::CrsHandle(&v).VerticalUnitAbbreviation(), "m");
}

TEST(CrsEntry, AttachTransformation)
{
    MGRTEST_REQUIRE_DATASET();
    g::CrsEntry e = entry_of(projinfo(23031));
    ASSERT_TRUE(e.ok);
    const std::string wkt1311 = mgrtest::transformation_wkt(1311);
    // An empty text tells AttachTransformation to remove what is attached, so a code the dataset
    // does not give must stop the test here instead of turning the attach below into a removal.
    ASSERT_FALSE(wkt1311.empty());
    // dx of the manager's transformation to WGS 84.
    const auto converted = [&](const g::CrsEntry& entry) {
        std::array<double, 7> towgs84{};
        const auto t = entry.manager->transformation_to_wgs84();
        return t && g::HelmertToTowgs84(t.get(), towgs84) ? towgs84[0] : 0.0;
    };
    const int32_t before = converted(e);
    ASSERT_TRUE(e.AttachTransformation(wkt1311)) << e.message;
    EXPECT_TRUE(e.has_transformation);
    // The transformation becomes a top-level node after the PROJCS, and removing it brings the
    // count back to 1.
    EXPECT_EQ(e.wkt->child_count(), 2u);
    EXPECT_NE(converted(e), before);
    EXPECT_NEAR(converted(e), -89.5, 1e-9); // the dataset's dx of EPSG:1311

    // Removing it rebuilds the manager without it.
    ASSERT_TRUE(e.AttachTransformation(""));
    EXPECT_FALSE(e.has_transformation);
    EXPECT_EQ(e.wkt->child_count(), 1u);
    EXPECT_EQ(converted(e), before);

    // An entry whose text could not be read has nothing to attach to, and the call reports that by
    // returning false.
    g::CrsEntry none(mgrtest::guarded_registry(), "GEOGCS[\"x\"");
    EXPECT_FALSE(none.AttachTransformation(wkt1311));
}

TEST(CrsEntry, HandleTexts)
{
    MGRTEST_REQUIRE_DATASET();
    const g::CrsEntry v = entry_of(projinfo(32631) + "," + usft_vdatum);
    const g::CrsHandle h(&v);
    const std::string crs = w::wkt_object(projinfo(32631)).child(0)->to_wkt(false);
    const std::string vdatum = w::wkt_object(usft_vdatum).child(0)->to_wkt(false);
    EXPECT_EQ(h.CrsNodeText(), crs);
    EXPECT_EQ(h.FullWktText(), crs + vdatum);
    // With false the VDATUM is left out and the result equals CrsNodeText.
    EXPECT_EQ(h.FullWktText(false), crs);
    EXPECT_EQ(h.VdatumName(), "Mean Sea Level");
    EXPECT_EQ(h.VdatumText(), vdatum);
    EXPECT_EQ(h.GeographicCrsName(), "WGS 84");
    EXPECT_EQ(h.Name(), "WGS 84 / UTM zone 31N");

    // Identified: the registry's text with underscore projection names.
    const std::string registry_text = mgrtest::crs_wkt(32631);
    EXPECT_EQ(h.CrsWkt(), w::underscore_projection_name(mgrtest::guarded_registry(), registry_text));
    // The expected text above comes from the same renaming helper, so the comparison alone would
    // also hold if the helper changed nothing. This looks for the underscore itself.
    EXPECT_NE(h.CrsWkt().find("Transverse_Mercator"), std::string::npos);

    // Not identified: the coordinate manager written out.
    g::CrsEntry unidentified = entry_of(projinfo(23031));
    // ED50 / UTM zone 31N would be identified, so the flag is cleared by hand. The manager is left
    // as built, and CrsWkt has to write its text from that.
    unidentified.identification->horizontal_identified = false;
    const std::string written = g::CrsHandle(&unidentified).CrsWkt();
    EXPECT_EQ(written.rfind("PROJCS[", 0), 0u) << written;
    // A projection name with a blank, as in "Transverse Mercator", would contain this piece, so
    // the written text needs underscore names too.
    EXPECT_EQ(written.find(" Mercator"), std::string::npos) << written;

    // With an attached transformation, the manager too, transformation included.
    g::CrsEntry attached = entry_of(projinfo(23031));
    ASSERT_TRUE(attached.AttachTransformation(mgrtest::transformation_wkt(1311)));
    EXPECT_NE(g::CrsHandle(&attached).TransformationsText(), "");
    EXPECT_EQ(g::CrsHandle(&attached).FullWktText(),
              g::CrsHandle(&attached).CrsNodeText() + "," + attached.TransformationsText());

    // A handle without an entry answers with empty texts and a unit factor of 1, so scaling by
    // that factor leaves a value as it is.
    const g::CrsHandle empty;
    EXPECT_EQ(empty.Name(), "");
    EXPECT_EQ(empty.CrsWkt(), "");
    EXPECT_EQ(empty.HorizontalUnit().factor(), 1.0);
    EXPECT_FALSE(empty.HasVerticalUnitAbbreviation());
}

TEST(CrsEntry, GridFilesThatCannotBeReadAndVerticalTexts)
{
    MGRTEST_REQUIRE_DATASET();
    // A geoid file that is nowhere: the build stops with the loader's reason.
    const std::string geoid = "TRANSFORM[\"2D_to_3D_transformation\",PARAM_MT[\"Geoid_Height_Model\","
                              "PARAMETER[\"geoid_model_file\",\"no_such_geoid_file.gtx\"],"
                              "PARAMETER[\"file_format\",\"GTX\"],PARAMETER[\"interpolation_method\",\"bilinear\"]]," +
                              mgrtest::crs_wkt(4326) + "," + mgrtest::crs_wkt(5773) + "]";
    // The bracket closes the COMPD_CS before the comma, so the geoid TRANSFORM stands beside the
    // compound and not inside it.
    const std::string compound = "COMPD_CS[\"WGS 84 + EGM96 height\"," + mgrtest::crs_wkt(4326) + "," +
                                 mgrtest::crs_wkt(5773) + "]," + geoid;
    const g::CrsEntry missing = entry_of(compound);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.id, 0u);
    EXPECT_EQ(missing.message.rfind("Initialization Error: ", 0), 0u) << missing.message;
    // Only the prefix and the file name are required, so the loader's wording can change without
    // breaking the test.
    EXPECT_NE(missing.message.find("no_such_geoid_file.gtx"), std::string::npos) << missing.message;
    EXPECT_EQ(missing.manager, nullptr);

    // The vertical CRS: the registry's text of its code, else the VERT_CS as written.
    const std::string navd = "COMPD_CS[\"c\"," + w::wkt_object(projinfo(32631)).child(0)->to_wkt(false) + "," +
                             mgrtest::crs_wkt(6360) + "]";
    const g::CrsEntry c = entry_of(navd);
    // The registry is called directly here, so its mutex must be held. The lock ends with the
    // lambda, before the handle is asked for its text.
    const std::string registry_text = [] {
        const auto r = mgrtest::guarded_registry();
        const std::lock_guard lock(*r.mutex);
        return r.registry->vertical_crs_wkt(6360, nullptr);
    }();
    EXPECT_EQ(g::CrsHandle(&c).VerticalCrsWkt(), registry_text);
    g::CrsEntry unknown = entry_of(navd);
    // Code 0 stands for a vertical CRS that was not identified. The tree is untouched, so the text
    // has to come from its VERT_CS node.
    unknown.identification->vertical = 0;
    EXPECT_EQ(g::CrsHandle(&unknown).VerticalCrsWkt(), unknown.Find("VERT_CS")->to_wkt(false));

    // The geographic base, with the attached transformations after it.
    g::CrsEntry attached = entry_of(projinfo(23031));
    // Kept as a string before anything is attached, because AttachTransformation changes the tree.
    // Find reaches the GEOGCS although it lies inside the PROJCS.
    const std::string base = attached.Find("GEOGCS")->to_wkt(false);
    EXPECT_EQ(attached.GeographicBaseText(), base);
    ASSERT_TRUE(attached.AttachTransformation(mgrtest::transformation_wkt(1311)));
    EXPECT_EQ(attached.GeographicBaseText(), base + "," + attached.TransformationsText());
}

TEST(CrsEntry, CopiesAreIndependent)
{
    MGRTEST_REQUIRE_DATASET();
    g::CrsEntry original = entry_of(projinfo(23031));
    g::CrsEntry copy(original);
    ASSERT_TRUE(copy.Rename("Renamed"));
    EXPECT_EQ(copy.Name(), "Renamed");
    EXPECT_EQ(original.Name(), "ED50 / UTM zone 31N");
    // Identification and manager are both held through pointers, so a copy that shared them would
    // show this change in the original.
    copy.identification->projected = 1;
    EXPECT_EQ(original.identification->projected, 23031);
    EXPECT_NE(copy.manager.get(), original.manager.get());
    // Starts out as a valid empty entry with id 1, so the assignment has to replace existing
    // contents and not just fill in blanks.
    g::CrsEntry assigned = entry_of("");
    assigned = original;
    EXPECT_EQ(assigned.id, 23031u);
    EXPECT_EQ(assigned.WktText(), original.WktText());
    EXPECT_TRUE(assigned.SameDefinition(original));
    // The copy has another name and an altered projected code by now, and neither counts in the
    // comparison.
    EXPECT_TRUE(assigned.SameHorizontalDefinition(copy));
    // The same UTM zone on another datum, ED50 against WGS 84, is a different definition.
    EXPECT_FALSE(assigned.SameHorizontalDefinition(entry_of(projinfo(32631))));
    // Neither entry has a vertical part, and that counts as the same.
    EXPECT_TRUE(assigned.SameVerticalDefinition(original));
}

TEST(CrsEntry, DatumTransformationNode)
{
    MGRTEST_REQUIRE_DATASET();
    // Starts as false so that the true expected after the first call must have been set by that
    // call.
    bool single = false;
    EXPECT_EQ(entry_of(projinfo(4326)).DatumTransformationNode(single), nullptr);
    EXPECT_TRUE(single);
    g::CrsEntry e = entry_of(projinfo(23031));
    // One call can attach several transformations, their texts separated by a comma. They become
    // children 1 and 2, after the PROJCS.
    ASSERT_TRUE(e.AttachTransformation(mgrtest::transformation_wkt(1311) + "," + mgrtest::transformation_wkt(1133)));
    const w::wkt_object* node = e.DatumTransformationNode(single);
    ASSERT_NE(node, nullptr);
    // Compares addresses: the result is the later TRANSFORM in the entry's own tree, not a copy,
    // so it is only good while that tree stays as it is.
    EXPECT_EQ(node, e.wkt->child(2));
    EXPECT_FALSE(single);
}

} // namespace
