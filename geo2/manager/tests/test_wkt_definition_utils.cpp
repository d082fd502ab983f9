// The WKT definition utilities: digests against RFC 1321 and Python's
// hashlib (tests/data/make_md5_reference.py), document edits, comparisons,
// look-ups over the EPSG dataset and the time-dependent Helmert evaluated
// at an epoch from the dataset's own parameter values.
#include "geo2/manager/wkt_definition_utils.h"

#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

namespace {

namespace g = Hvl::geo2;
namespace w = Hvl::geo2::wkt;

// Checks free functions that digest, edit, compare and query WKT text against known digests,
// hand-written results and values read from the EPSG dataset by SQL. The tests share this UTM zone
// 31N text and copy it before changing it, so they do not depend on each other's order. The edit
// and comparison tests need only literal texts, while the look-up, epoch and check tests require
// the dataset and fetch CRS texts by EPSG code. Two helpers supply the epoch test's independent
// side: one reads raw parameter values from the database, the other turns a parsed parameter into
// SI units.
const char* const utm31_text =
    "PROJCS[\"WGS 84 / UTM zone 31N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Transverse Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],PARAMETER[\"scale_factor\",0.9996],"
    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],"
    "AUTHORITY[\"EPSG\",\"32631\"]]";

TEST(WktDefinitionMd5, Rfc1321SuiteAndBlockBoundaries)
{
    // The last entry is 80 bytes, longer than MD5's 64-byte block, so it covers a message that
    // needs a second block of text; the empty one covers a message that is padding alone.
    const std::vector<std::pair<std::string, std::string>> rfc = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : rfc)
        EXPECT_EQ(g::md5_hex(text), hex) << '"' << text << '"';

    const auto lengths = mgrtest::keyed_lines("md5_reference.txt");
    ASSERT_EQ(lengths.size(), 6u);
    std::string pattern;
    // Ten copies of 36 characters give 360 bytes. The lengths in the reference file must stay
    // within that, because substr cuts a longer request to 360 without an error and the digest
    // would then belong to another message.
    for (int i = 0; i < 10; ++i)
        pattern += "0123456789abcdefghijklmnopqrstuvwxyz";
    for (const auto& [length, hex] : lengths) {
        const std::string text = pattern.substr(0, std::stoul(length));
        EXPECT_EQ(g::md5_hex(text), hex) << length << " bytes";
        // The raw digest and the hex text must agree on byte order: the first byte equals the
        // first two hex digits, so a text starting "d4" means a first byte of 212.
        const auto digest = g::md5(text);
        EXPECT_EQ(digest[0], std::stoul(hex.substr(0, 2), nullptr, 16));
    }
}

TEST(WktDefinitionFingerprint, NamesDoNotCountNumbersDo)
{
    std::string renamed = utm31_text;
    // The 15 characters replaced are the keyword, the bracket and the quoted name with its closing
    // quote. Only the GEOGCS name changes, and the numbers and authorities stay as they were.
    renamed.replace(renamed.find("GEOGCS[\"WGS 84\""), 15, "GEOGCS[\"My geographic\"");
    EXPECT_EQ(w::fingerprint(w::wkt_object(utm31_text)), w::fingerprint(w::wkt_object(renamed)));
    std::string changed = utm31_text;
    // One digit of the scale factor is enough to demand another fingerprint, which shows that the
    // equality above does not come from ignoring the whole node.
    changed.replace(changed.find("0.9996"), 6, "0.9995");
    EXPECT_NE(w::fingerprint(w::wkt_object(utm31_text)), w::fingerprint(w::wkt_object(changed)));
    EXPECT_EQ(w::fingerprint(w::wkt_object(utm31_text)).size(), 32u);

    g::coordinate_manager manager;
    ASSERT_TRUE(w::object_builder().build_coordinate_manager_from_text(utm31_text, manager, true));
    EXPECT_EQ(g::definition_fingerprint(manager).size(), 32u);
    g::coordinate_manager empty;
    // A manager without a definition answers an empty string and not the digest of an empty text,
    // so callers can tell "nothing defined" from a real fingerprint.
    EXPECT_EQ(g::definition_fingerprint(empty), "");
}

// One row per edit: the document text, the edit, its answer and the text after.
TEST(WktDefinitionEdits, DocumentEditsAsOneTable)
{
    // The lambdas in the table capture this object by reference, so it has to be declared before
    // the rows and outlive the loop that runs them.
    const w::wkt_object metadata("METADATA[\"m\"]");
    struct row {
        const char* what;
        std::string text;
        std::function<bool(w::wkt_object&)> edit;
        bool answer;
        std::string after;
    };
    // The rows fix where an edit reaches. METADATA is removed only as the last root; the HVL and
    // EPSG removals touch the root's own AUTHORITY and leave one nested in DATUM, while the "all"
    // form also clears nested ones. The text-only removal drops the loose DATUM["x"] but keeps a
    // nested one, and keeps roots that hold a number or a child.
    const std::vector<row> rows = {
        {"METADATA last", "GEOGCS[\"a\"],METADATA[\"x\"]", [](w::wkt_object& d) { return w::remove_metadata(d); },
         true, "GEOGCS[\"a\"]"},
        {"METADATA not last", "METADATA[\"x\"],GEOGCS[\"a\"]", [](w::wkt_object& d) { return w::remove_metadata(d); },
         false, "METADATA[\"x\"],GEOGCS[\"a\"]"},
        {"empty document", "", [](w::wkt_object& d) { return w::remove_metadata(d); }, false, ""},
        {"replace without METADATA", "GEOGCS[\"a\"]",
         [&](w::wkt_object& d) { return w::replace_metadata(d, metadata); }, true, "GEOGCS[\"a\"],METADATA[\"m\"]"},
        {"replace METADATA", "GEOGCS[\"a\"],METADATA[\"x\"]",
         [&](w::wkt_object& d) { return w::replace_metadata(d, metadata); }, true, "GEOGCS[\"a\"],METADATA[\"m\"]"},
        {"HVL authority", "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"1\"],AUTHORITY[\"HVL\",\"2\"]]",
         [](w::wkt_object& d) { return w::remove_hvl_authority(d); }, true, "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"1\"]]"},
        {"EPSG authority", "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"1\"],AUTHORITY[\"HVL\",\"2\"]]",
         [](w::wkt_object& d) { return w::remove_epsg_authority(d); }, true, "GEOGCS[\"a\",AUTHORITY[\"HVL\",\"2\"]]"},
        {"no EPSG authority", "GEOGCS[\"a\",DATUM[\"d\",AUTHORITY[\"EPSG\",\"1\"]]]",
         [](w::wkt_object& d) { return w::remove_epsg_authority(d); }, false,
         "GEOGCS[\"a\",DATUM[\"d\",AUTHORITY[\"EPSG\",\"1\"]]]"},
        {"all authorities", "GEOGCS[\"a\",DATUM[\"d\",AUTHORITY[\"EPSG\",\"1\"]],AUTHORITY[\"HVL\",\"2\"]]",
         [](w::wkt_object& d) { return w::remove_all_authorities(d); }, true, "GEOGCS[\"a\",DATUM[\"d\"]]"},
        {"all UNIT nodes", "GEOGCS[\"a\",UNIT[\"u\",1]],VERT_CS[\"v\",UNIT[\"u\",1]]",
         [](w::wkt_object& d) { return w::remove_all_nodes(d, "UNIT"); }, true, "GEOGCS[\"a\"],VERT_CS[\"v\"]"},
        {"text-only nodes", "GEOGCS[\"a\",DATUM[\"inner\"]],DATUM[\"x\"],DATUM[\"y\",1],DATUM[\"z\",SPHEROID[\"s\"]]",
         [](w::wkt_object& d) { return w::remove_text_only_nodes(d, "DATUM"); }, true,
         "GEOGCS[\"a\",DATUM[\"inner\"]],DATUM[\"y\",1],DATUM[\"z\",SPHEROID[\"s\"]]"},
    };
    for (const row& r : rows) {
        // A fresh parse for each row keeps one edit from leaking into the next. The text is
        // compared even where the answer is false, so a refused edit must also leave the document
        // unchanged.
        w::wkt_object document(r.text);
        EXPECT_EQ(r.edit(document), r.answer) << r.what;
        EXPECT_EQ(document.to_wkt(false), r.after) << r.what;
    }

    // A node that is no document is refused and left alone.
    w::wkt_object node = *w::wkt_object("GEOGCS[\"a\",METADATA[\"x\"]]").child(0);
    // The node was copied out of its temporary document within one expression, while the pointer
    // from child(0) was still valid. It contains a METADATA child, so the refusals come from the
    // kind of node and not from a lack of something to remove.
    EXPECT_FALSE(w::replace_metadata(node, metadata));
    EXPECT_FALSE(w::remove_metadata(node));
    EXPECT_EQ(node.to_wkt(false), "GEOGCS[\"a\",METADATA[\"x\"]]");

    w::wkt_object document("GEOGCS[\"a\"],METADATA[\"x\",1]");
    w::wkt_object taken;
    // The object handed in starts empty and receives the whole METADATA node, including its
    // number, not just its name.
    ASSERT_TRUE(w::take_metadata(document, taken));
    EXPECT_EQ(taken.to_wkt(false), "METADATA[\"x\",1]");
}

TEST(WktDefinitionComparisons, IgnoringAndDefinitions)
{
    // The two texts differ in their names, in UNIT, and in the AUTHORITY and METADATA that only
    // the first one has. The spheroid numbers are the same, and those are what the definition
    // comparison below must rest on.
    const std::string a = "GEOGCS[\"A\",DATUM[\"D1\",SPHEROID[\"S\",6378137,298.257223563]],UNIT[\"degree\",0.01745329],"
                          "AUTHORITY[\"EPSG\",\"4326\"]],METADATA[\"x\"]";
    const std::string b = "GEOGCS[\"B\",DATUM[\"D2\",SPHEROID[\"S\",6378137,298.257223563]],UNIT[\"grad\",0.0157]]";
    EXPECT_TRUE(w::definitions_equal(a, b));
    EXPECT_FALSE(w::texts_equal(a, b, false));
    // UNIT still differs here (degree, 0.01745329 against grad, 0.0157), so ignoring METADATA and
    // AUTHORITY is not enough; adding UNIT to the list makes the texts equal. With the last
    // argument true the names count as well, and "A" against "B" separates them again.
    EXPECT_FALSE(w::texts_equal_ignoring(a, b, {"METADATA", "AUTHORITY"}, false));
    EXPECT_TRUE(w::texts_equal_ignoring(a, b, {"METADATA", "AUTHORITY", "UNIT"}, false));
    EXPECT_FALSE(w::texts_equal_ignoring(a, b, {"METADATA", "AUTHORITY", "UNIT"}, true));
    std::string flattened = b;
    // Another semi-major axis, 6378388 instead of 6378137, is a change of the definition itself,
    // so the equality found above must disappear.
    flattened.replace(flattened.find("6378137"), 7, "6378388");
    EXPECT_FALSE(w::definitions_equal(a, flattened));
    // A PROJECTION_NAME and a loose text-only DATUM count as names.
    EXPECT_TRUE(w::texts_equal_ignoring("GEOGCS[\"a\"],DATUM[\"x\"],PROJECTION_NAME[\"p\"]", "GEOGCS[\"a\"]", {}, false));
    // Names match here and the numbers differ by 1e-10, so numbers are compared with a tolerance
    // even in the form where names count.
    EXPECT_TRUE(w::texts_equal("GEOGCS[\"a\",1]", "GEOGCS[\"a\",1.0000000001]", true));
}

TEST(WktDefinitionLookups, MatchingGeogcsAndModelFiles)
{
    MGRTEST_REQUIRE_DATASET();
    const auto registry = mgrtest::guarded_registry();
    const std::string geographic = mgrtest::crs_wkt(4326);
    const std::string projected = mgrtest::crs_wkt(32631);
    ASSERT_FALSE(geographic.empty());
    // The CRS that cannot match comes first, so the search has to go past the first root and
    // descend into the PROJCS behind it to find the GEOGCS.
    const std::string b = mgrtest::crs_wkt(23031) + "," + projected;
    const std::string found = w::find_matching_geogcs(registry, geographic, b);
    // The expected text is cut from the parsed projected CRS and written in the same one-line
    // form, so the answer is the GEOGCS as it stands in the second text, not the one that was
    // searched for.
    EXPECT_EQ(found, w::wkt_object(projected).child(0)->find_child("GEOGCS")->to_wkt(false));
    // A root that is no GEOGCS, an empty text, and no match.
    EXPECT_EQ(w::find_matching_geogcs(registry, projected, projected), "");
    EXPECT_EQ(w::find_matching_geogcs(registry, geographic, ""), "");
    EXPECT_EQ(w::find_matching_geogcs(registry, geographic, mgrtest::crs_wkt(23031)), "");

    // One file name sits directly in a root and the other two levels down in a PARAM_MT, next to a
    // geoid_model_name that must not be collected. The result keeps document order.
    const std::string models = "COMPD_CS[\"c\",PARAMETER[\"geoid_model_file\",\"first.gtx\"]],"
                               "TRANSFORM[\"t\",PARAM_MT[\"m\",PARAMETER[\"geoid_model_name\",\"n\"],"
                               "PARAMETER[\"geoid_model_file\",\"second.gtx\"]]]";
    EXPECT_EQ(w::geoid_model_files(models), (std::vector<std::string>{"first.gtx", "second.gtx"}));
    EXPECT_TRUE(w::geoid_model_files("not wkt").empty());
}

TEST(WktDefinitionLookups, UnderscoreProjectionName)
{
    MGRTEST_REQUIRE_DATASET();
    const auto registry = mgrtest::guarded_registry();
    std::string epsg_method = utm31_text;
    // The 33 characters are the whole PROJECTION node with both brackets. The new node has a name
    // of no use for a look-up, so the method code 9807 has to supply the answer.
    epsg_method.replace(epsg_method.find("PROJECTION[\"Transverse Mercator\"]"), 33,
                        "PROJECTION[\"TM\",AUTHORITY[\"EPSG\",\"9807\"]]");
    // The lambda confines the lock to this one query. The mutex is free again before the calls
    // below, which are handed the same registry together with its mutex.
    const std::string expected_name = [&] {
        const std::lock_guard lock(*registry.mutex);
        return registry.registry->underscore_projection_name(9807);
    }();
    ASSERT_FALSE(expected_name.empty());
    // The searched text stops at the closing quote of the name, leaving open whether an AUTHORITY
    // follows. The next check includes the bracket, because that input has no AUTHORITY to keep.
    EXPECT_NE(w::underscore_projection_name(registry, epsg_method).find("PROJECTION[\"" + expected_name + "\""),
              std::string::npos);
    EXPECT_NE(w::underscore_projection_name(registry, utm31_text).find("PROJECTION[\"Transverse_Mercator\"]"),
              std::string::npos);
    // Without PROJECTION only re-written on one line.
    EXPECT_EQ(w::underscore_projection_name(registry, "GEOGCS[\"a\",  UNIT[\"u\", 1]]"), "GEOGCS[\"a\",UNIT[\"u\",1]]");
}

// The dataset's values of a parameter of a transformation (value, unit code).
std::map<int, std::pair<double, int>> dataset_parameters(int code)
{
    // A database that cannot be opened, or a code without rows, leaves this map empty; the
    // caller's check on the number of values then fails before any value is used.
    std::map<int, std::pair<double, int>> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(HVL_EPSG_DATASET, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // If the statement cannot be prepared, the pointer stays null and the loop condition ends
        // at once. SQLite numbers bound parameters from 1 but result columns from 0, hence the
        // differing indexes below.
        sqlite3_prepare_v2(db,
                           "SELECT parameter_code, parameter_value, uom_code FROM epsg_coordoperationparamvalue "
                           "WHERE coord_op_code = ?1",
                           -1, &s, nullptr);
        sqlite3_bind_int(s, 1, code);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            out[sqlite3_column_int(s, 0)] = {sqlite3_column_double(s, 1), sqlite3_column_int(s, 2)};
        // Finalising has to come before closing: sqlite3_close refuses a connection that still has
        // an open statement. A null statement is accepted here and does nothing.
        sqlite3_finalize(s);
    }
    // This stands outside the condition because SQLite usually hands back a connection object even
    // when opening fails, and that one has to be closed too.
    sqlite3_close(db);
    return out;
}

// A parameter of a PARAM_MT in SI units (metres, radians, unity).
double si_parameter(const w::wkt_object& param_mt, const std::string& name)
{
    // A missing parameter yields NaN, which fails any EXPECT_NEAR, so the caller needs no separate
    // check for presence.
    const w::wkt_object* p = param_mt.find_child("PARAMETER", name);
    if (!p)
        return std::nan("");
    const w::wkt_object* unit = p->find_child("UNIT");
    // Value 0 is the parameter's name and value 1 its number; in UNIT, likewise, value 1 is the
    // factor. A parameter of 5 under UNIT["millimetre",0.001] gives 0.005, and one without UNIT is
    // taken as it is.
    return p->value_as_double(1) * (unit ? unit->value_as_double(1) : 1.0);
}

TEST(WktDefinitionEpoch, TimeDependentHelmertAtAnEpoch)
{
    MGRTEST_REQUIRE_DATASET();
    // ITRF2008 to ITRF2014, time-dependent position vector, at 2020.0.
    const std::string transform = mgrtest::transformation_wkt(7790);
    ASSERT_FALSE(transform.empty());
    std::string text = mgrtest::crs_wkt(7911) + "," + transform;
    // The text is edited in place, which is why the last part of this test assembles its own copy
    // from the same two pieces.
    ASSERT_TRUE(w::fix_transformation_epoch(text, 2020.0)) << text;

    const w::wkt_object document(text);
    const w::wkt_object* node = document.find("TRANSFORM");
    ASSERT_NE(node, nullptr);
    // AUTHORITY has to remain the last child after the rewrite, and still carry the code of the
    // original transformation.
    EXPECT_EQ(node->child(node->child_count() - 1)->keyword(), "AUTHORITY");
    EXPECT_EQ(node->child(node->child_count() - 1)->value(1), "7790");
    const w::wkt_object* param_mt = node->find_child("PARAM_MT");
    ASSERT_NE(param_mt, nullptr);
    EXPECT_EQ(document.find_named("PARAM_MT", "time_dependent_position_vector"), nullptr);

    // The dataset: 8605-8607 mm, 8608-8610 mas, 8611 ppb; rates 1040-1046 per
    // year; reference epoch 1047.
    const auto values = dataset_parameters(7790);
    // Seven values, seven rates and the reference epoch make 15. The check also protects the at()
    // calls below from an incomplete or empty map.
    ASSERT_EQ(values.size(), 15u);
    const double years = 2020.0 - values.at(1047).first;
    // One milliarcsecond in radians: pi / 180 / 3600 / 1000.
    const double mas = 4.84813681109536e-9;
    const std::vector<std::tuple<const char*, int, int, double>> rows = {
        {"dx", 8605, 1040, 1e-3}, {"dy", 8606, 1041, 1e-3}, {"dz", 8607, 1042, 1e-3},
        {"ex", 8608, 1043, mas},  {"ey", 8609, 1044, mas},  {"ez", 8610, 1045, mas},
        {"ppm", 8611, 1046, 1e-9},
    };
    for (const auto& [name, value, rate, factor] : rows) {
        // The rate is applied before the unit factor, since value and rate share a unit. For
        // example, 2 mm with 0.1 mm per year over 10 years gives 3 mm, times 1e-3 is 0.003 m.
        const double expected = (values.at(value).first + values.at(rate).first * years) * factor;
        EXPECT_NEAR(si_parameter(*param_mt, name), expected, 1e-12) << name;
    }

    std::string without = utm31_text;
    // A text without a TRANSFORM has nothing to evaluate: the answer is false and the string must
    // come back byte for byte.
    EXPECT_FALSE(w::fix_transformation_epoch(without, 2020.0));
    EXPECT_EQ(without, utm31_text);

    std::string normalised = mgrtest::crs_wkt(7911) + "," + transform;
    // The result is checked for its beginning: rfind with position 0 can match only at the start,
    // so 0 means that the text begins with this GEOGCS.
    ASSERT_TRUE(w::normalise_epoch_definition(mgrtest::guarded_registry(), normalised, 2020.0));
    // Written back through a manager: the ITRF2008 definition, nothing time-dependent left.
    EXPECT_EQ(normalised.rfind("GEOGCS[\"ITRF2008\"", 0), 0u) << normalised;
    EXPECT_EQ(normalised.find("time_dependent"), std::string::npos) << normalised;
}

TEST(WktDefinitionCheck, ManagerProblems)
{
    MGRTEST_REQUIRE_DATASET();
    // A compound that builds, with a geoid file that is nowhere.
    const std::string geoid = "TRANSFORM[\"2D_to_3D_transformation\",PARAM_MT[\"Geoid_Height_Model\","
                              "PARAMETER[\"geoid_model_name\",\"test model\"],"
                              "PARAMETER[\"geoid_model_file\",\"no_such_geoid_file.gtx\"],"
                              "PARAMETER[\"file_format\",\"GTX\"],PARAMETER[\"interpolation_method\",\"bilinear\"]],"
        + mgrtest::crs_wkt(4326) + "," + mgrtest::crs_wkt(5773) + "]";
    const std::string compound = "COMPD_CS[\"WGS 84 + EGM96 height\"," + mgrtest::crs_wkt(4326) + "," +
                                 mgrtest::crs_wkt(5773) + "]," + geoid;
    // Only the file name is looked for, so the wording of the message may change as long as it
    // tells the user which file is missing.
    const std::string problem = g::check_coordinate_manager_wkt(w::wkt_object(compound));
    EXPECT_NE(problem.find("no_such_geoid_file.gtx"), std::string::npos) << problem << "\n" << compound;

    EXPECT_EQ(g::check_coordinate_manager_wkt(w::wkt_object(utm31_text)), "");

    // A definition the builder refuses gives its message.
    const w::wkt_object refused("COMPD_CS[\"c\"," + mgrtest::crs_wkt(4326) + "],TRANSFORM[\"t\"," +
                                mgrtest::crs_wkt(4326) + ",PARAM_MT[\"Geoid_Height_Model\"]]");
    g::coordinate_manager scratch;
    w::object_builder builder;
    // The return value is not used, because the message is what matters. The compound has a single
    // component and the geoid model no parameters.
    builder.build_coordinate_manager(refused, scratch, true);
    // Without this check two empty strings could compare equal below, and an empty string is also
    // the answer for a definition without problems.
    ASSERT_FALSE(builder.message_text().empty());
    EXPECT_EQ(g::check_coordinate_manager_wkt(refused), builder.message_text());
    EXPECT_EQ(g::check_coordinate_manager_wkt(w::wkt_object()), "WKT object is empty.");
}

TEST(WktDefinitionFiles, WriteTextFile)
{
    // The process id in the folder name keeps test processes running at the same time from writing
    // to, or removing, each other's files.
    const std::filesystem::path folder =
        std::filesystem::path(HVL_BINARY_DIR) / "testtmp" / ("wkt_utils_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "out.wkt").string();
    // The explicit length 8 counts six letters, the zero byte and the x. Built from the literal
    // alone, the string would end after GEOGCS and the test would not show that embedded zeros are
    // written.
    ASSERT_TRUE(g::write_text_file(std::string("GEOGCS\0x", 8), path));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("GEOGCS\0x", 8));
    EXPECT_FALSE(g::write_text_file("x", (folder / "missing" / "out.wkt").string()));
    // A full device: the bytes cannot all be written, so nothing counts as written.
    if (std::filesystem::exists("/dev/full")) {
        // On Linux this device opens normally but refuses the data with "no space left", so the
        // failure has to be noticed while writing or flushing, not on opening.
        EXPECT_FALSE(g::write_text_file(std::string(1 << 16, 'x'), "/dev/full"));
    }
    std::filesystem::remove_all(folder);
}

TEST(WktDefinitionModels, AssignGeoidModelIds)
{
    namespace pst = Hvl::geo2::predefined;
    const std::string description =
        "TRANSFORM[\"WGS 84 to EGM96 height (1)\",PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_name\","
        "\"EGM96 (World)\"],PARAMETER[\"geoid_model_file\",\"egm96_15.gtx\"],PARAMETER[\"file_format\",\"GTX\"]],"
        "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
        "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]],VERT_CS[\"EGM96 height\","
        "VERT_DATUM[\"EGM96 geoid\",2005],UNIT[\"metre\",1],AUTHORITY[\"EPSG\",\"5773\"]],AUTHORITY[\"HVL\",\"4\"]]";
    // The loader captures the description by reference and gives the model the id 4 itself. The
    // description therefore has to live until the cache has been loaded.
    pst::geoid_cache files{[&] {
        auto model = std::make_shared<Hvl::geo2::wkt::geoid_model_info>(description);
        model->id = pst::model_identifier(4);
        return pst::geoid_model_list{model};
    }};
    pst::geoid_cache legacy{[] { return pst::geoid_model_list{}; }};
    files.ensure_loaded();
    // The store is given the addresses of both caches, so they are declared before it and outlive
    // it.
    const pst::geoid_model_store store(&files, &legacy);

    g::coordinate_manager manager;
    ASSERT_TRUE(w::object_builder().build_coordinate_manager_from_text(mgrtest::crs_wkt(4326), manager, true));
    auto make = [](const std::string& file, int32_t id) {
        auto geoid = std::make_unique<g::geoid_grid_bilinear>();
        geoid->set_model_file(file, false);
        geoid->set_hvl_id(id, false);
        return geoid;
    };
    // Both grids name the same file in different letter case. The first has no id yet (-1), the
    // second already carries 77.
    const auto first = make("EGM96_15.GTX", -1);
    const auto second = make("egm96_15.gtx", 77);
    ASSERT_NE(manager.add_geoid_model(first.get(), -1), nullptr);
    ASSERT_NE(manager.add_geoid_model(second.get(), -1), nullptr);

    g::assign_geoid_model_ids(manager, store);
    std::vector<int32_t> ids;
    ASSERT_NE(manager.vertical_models(), nullptr);
    for (const auto& model : *manager.vertical_models())
        if (const auto* gm = dynamic_cast<const g::geoid_model*>(model.get()))
            ids.push_back(gm->get_geoid()->hvl_id());
    // The first model is matched to egm96_15.gtx regardless of case and gets 4. The second keeps
    // its 77 although the store would offer 4 for it too, so an id that is already set is not
    // overwritten.
    EXPECT_EQ(ids, (std::vector<int32_t>{4, 77}));
}

} // namespace
