// Layers (deletion renumbers later layers) and record attributes.
#include "engine_test_support.h"

#include <cstring>
#include <sstream>

namespace {

using engine_test::def_index;
using engine_test::dump;
using engine_test::engine_fixture;
using engine_test::new_point;

// Checks the engine through its TM_ calls by comparing status codes and the state read back, first
// for layers and then for attributes. The layer tests keep record numbers from creation and use
// them after deletions to see where each record went. The attribute tests find a definition's
// index by name, put a value on a record and read it back, in two cases after a project file was
// written and read again. A put has to come first, because reading from a definition not yet
// attached to the record fails.
class layers_test : public engine_fixture {
protected:
    int layer_of(int rec)
    {
        // Starts at -1, which is no layer index, so a lookup that fails without writing cannot
        // pass for layer 0.
        int layer = -1;
        TM_GetRecInfo(rec, nullptr, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return layer;
    }
};

TEST_F(layers_test, names_are_unique_without_case_and_cut_to_16)
{
    int a = 0, b = 0;
    // The 22 characters given are stored as the first 16, so the buffer below needs 17 bytes with
    // the terminator.
    ASSERT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "A_VERY_LONG_LAYER_NAME", &a), TM_OK);
    char name[17];
    TM_GetLayerName(a, name);
    EXPECT_STREQ(name, "A_VERY_LONG_LAYE");
    // Uniqueness is tested against the stored, cut name: these 16 lower-case characters equal it
    // apart from case.
    EXPECT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "a_very_long_laye", &b), TM_OUT_OF_RANGE);
    ASSERT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "Cont", &b), TM_OK);
    EXPECT_EQ(TM_SetLayerName(b, "A_VERY_LONG_LAYE"), TM_OUT_OF_RANGE);
    EXPECT_EQ(TM_SetLayerName(b, "CONT"), TM_OK);  // its own name in another case
    int index = -1;
    EXPECT_EQ(TM_GetLayerIndex("cont", &index), TM_OK);
    EXPECT_EQ(index, b);
    EXPECT_EQ(TM_GetLayerIndex("none", &index), TM_NOT_FOUND);
    double d1, d2;
    int v[9];
    ASSERT_EQ(TM_GetLayerInfo(b, &d1, &d2, v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8), TM_OK);
    EXPECT_EQ(v[0], 14);  // colour 1
    EXPECT_EQ(v[3], 0);   // link flag
    EXPECT_EQ(v[4], 1);   // visible
    EXPECT_EQ(v[5], 0);   // locked
}

TEST_F(layers_test, layer_zero_survives_and_later_layers_move_down)
{
    EXPECT_EQ(TM_DeleteLayer(0), TM_OUT_OF_RANGE);
    const char* names[] = {"L1", "L2", "L3", "L4"};
    for (const char* n : names) ASSERT_EQ(TM_NewLayer(1, 1, 0, 1, 0, 1, 0, n, nullptr), TM_OK);
    int recs[5];
    // Record l lies on layer l, so recs[2] goes with L2 while recs[3] and recs[4] show the
    // renumbering.
    for (int l = 0; l < 5; ++l) recs[l] = new_point(l, l, l, l);
    // The isolated layer 4 and the current layer 3 both lie above the layer deleted next, so each
    // stored index has to drop by one, to 3 and 2.
    ASSERT_EQ(TM_SetLayerIsolate(1, 4), TM_OK);
    ASSERT_EQ(TM_SetCurrentLayer("L3"), TM_OK);

    ASSERT_EQ(TM_DeleteLayer(2), TM_OK);
    int n = 0;
    TM_NumLayers(&n);
    ASSERT_EQ(n, 4);
    std::vector<std::string> got;
    for (int k = 0; k < n; ++k) {
        char name[17];
        ASSERT_EQ(TM_GetLayerName(k, name), TM_OK);
        got.push_back(name);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"0", "L1", "L3", "L4"}));
    EXPECT_EQ(layer_of(recs[1]), 1);
    // Only the deleted layer's record becomes invalid. The other records keep their record
    // numbers, and just their layer index changes.
    EXPECT_EQ(TM_ValidRec(recs[2], 0), TM_INVALID_RECORD);
    EXPECT_EQ(layer_of(recs[3]), 2);
    EXPECT_EQ(layer_of(recs[4]), 3);
    int on = 0, iso = 0, current = 0;
    TM_GetLayerIsolate(&on, &iso);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(iso, 3);
    TM_GetCurrentLayer(&current);
    EXPECT_EQ(current, 2);
}

TEST_F(layers_test, object_kinds_together_empty_a_layer)
{
    int layer = 0;
    TM_NewLayer(1, 1, 0, 1, 0, 1, 0, "X", &layer);
    int p1, p2;
    new_point(0, 0, 0, layer, &p1);
    new_point(1, 0, 0, layer, &p2);
    // A SET names its points by point number, not by the record number that new_point returns.
    int e[] = {p1, p2};
    TM_NewSetRec(layer, 0, 2, e, nullptr);
    double xy[] = {0, 0, 1, 1};
    TM_NewPlineRec(layer, 0, 2, xy, nullptr);
    TM_NewTextRec(0, 0, 0, 3, 0, 1, 0, 2, layer, 15, 0, 0, 0, 2, 0, 1, "t");
    TM_NewBlockInsert(0, "B", layer, 1, nullptr, 0, 0, 0, nullptr, nullptr);
    // Control record on layer 0: deleting by layer must not touch it.
    int keep = new_point(0, 0, 0, 0);
    // Visits record numbers from 1 up, deleted ones included; those do not return TM_OK and so are
    // not counted.
    auto live_on_layer = [&] {
        int count = 0, n = 0;
        TM_GetObjectCount(&n);
        for (int r = 1; r <= n; ++r) {
            int l = -1;
            if (TM_GetRecInfo(r, nullptr, &l, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ==
                    TM_OK &&
                l == layer)
                ++count;
        }
        return count;
    };
    // Six objects start on the layer. Kind 0 takes both points and leaves 4, so the SET outlives
    // the points it names; each later kind takes one object.
    int left[] = {4, 3, 2, 1, 0};
    for (int kind = 0; kind < 5; ++kind) {
        ASSERT_EQ(TM_DeleteObjectsOnLayer(kind, layer), TM_OK);
        EXPECT_EQ(live_on_layer(), left[kind]) << kind;
    }
    EXPECT_EQ(TM_ValidRec(keep, 0), TM_OK);
}

class attributes_test : public engine_fixture {};

TEST_F(attributes_test, the_shipped_file_defines_the_six_definitions)
{
    int n = 0;
    TM_GetNumAttribDefs(&n);
    EXPECT_EQ(n, 6);
    // Together with the count of 6, finding these six different names shows that the file defines
    // nothing else.
    for (const char* name : {"Point", "Line", "PointTML", "LineTML", "Comments", "HyperLink"})
        EXPECT_GE(def_index(name), 0) << name;
}

TEST_F(attributes_test, a_put_attaches_its_definition_and_a_missing_value_fails)
{
    int rec = new_point(0, 0, 0);
    int ptml = def_index("PointTML");
    // Starts at the opposite of the expected value, so the 0 checked below must have been written
    // by the call.
    int flag = 1;
    ASSERT_EQ(TM_RecHasAttribute(ptml, rec, &flag), TM_OK);
    EXPECT_EQ(flag, 0);
    double v = 0;
    // The definition does have "kp", but it is not attached to this record yet, so there is no
    // value to find.
    EXPECT_EQ(TM_GetDblAttrib(ptml, "kp", rec, 1, &v), TM_NOT_FOUND);

    ASSERT_EQ(TM_PutDblAttrib(ptml, "kp", rec, 1, 1.25), TM_OK);
    TM_RecHasAttribute(ptml, rec, &flag);
    EXPECT_EQ(flag, 1);
    // Nothing ever puts "setrec"; putting "kp" attached the whole definition, so its other
    // attributes read as zero instead of TM_NOT_FOUND.
    int setrec = -1;
    ASSERT_EQ(TM_GetIntAttrib(ptml, "setrec", rec, 1, &setrec), TM_OK);  // attached with 0
    EXPECT_EQ(setrec, 0);
    EXPECT_EQ(TM_GetDblAttrib(ptml, "kp", rec, 1, &v), TM_OK);
    EXPECT_EQ(v, 1.25);

    // The calls run in order while the array is being initialised, and the loop below only
    // compares results. Element numbers count from 1, so element 2 of the single-valued "kp" is
    // out of range. LineTML was never attached to this record, hence TM_NOT_FOUND.
    struct {
        int status;
        int result;
    } cases[] = {
        {TM_GetIntAttrib(ptml, "kp", rec, 1, &setrec), TM_WRONG_TYPE},
        {TM_GetDblAttrib(ptml, "nothere", rec, 1, &v), TM_NOT_FOUND},
        {TM_GetDblAttrib(ptml, "kp", rec, 2, &v), TM_OUT_OF_RANGE},
        {TM_GetDblAttrib(99, "kp", rec, 1, &v), TM_OUT_OF_RANGE},
        {TM_PutDblAttrib(ptml, "kp", 999, 1, 1.0), TM_INVALID_RECORD},
        {TM_GetDblAttrib(def_index("LineTML"), "kpscalefactor", rec, 1, &v), TM_NOT_FOUND},
    };
    for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(cases[k].status, cases[k].result) << k;

    int com = def_index("Comments");
    // 300 characters exceed the 256-byte capacity, which includes the terminator, so 255 remain
    // and the put still succeeds.
    std::string longtext(300, 'c');
    ASSERT_EQ(TM_PutStringAttrib(com, "comment1", rec, 1, 256, longtext.c_str()), TM_OK);
    char text[256];
    ASSERT_EQ(TM_GetStringAttrib(com, "comment1", rec, 1, 256, text), TM_OK);
    EXPECT_EQ(std::strlen(text), 255u);
}

TEST_F(attributes_test, buffers_come_back_as_python_struct_packs_them)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/attribute_buffers.txt");
    std::map<std::string, std::vector<uint8_t>> want;
    for (std::string name, hex; in >> name >> hex;) {
        std::vector<uint8_t> b;
        // Two hex digits make one byte; the k + 1 bound keeps substr from taking a lone last digit
        // as a byte.
        for (size_t k = 0; k + 1 < hex.size(); k += 2)
            b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
        want[name] = b;
    }
    // Indexing the map with a missing name yields an empty vector, so these size checks also catch
    // an absent entry.
    ASSERT_EQ(want["Point"].size(), 48u);
    ASSERT_EQ(want["Line"].size(), 24u);

    int rec = new_point(0, 0, 0);
    TM_PointBuffer pb{12.345, -250.0, 0.0, 17, 0, 1.5, -2.25};
    TM_LineBuffer lb{1, 0, 1.000125, 3, 0};
    int pdef = def_index("Point"), ldef = def_index("Line");
    ASSERT_EQ(TM_PutAttribBuffer(pdef, rec, 1, sizeof pb, &pb), TM_OK);
    ASSERT_EQ(TM_PutAttribBuffer(ldef, rec, 1, sizeof lb, &lb), TM_OK);
    int lock = 0;
    // Going through a file makes the comparison cover the stored form too. The record number and
    // definition indexes taken before it must still hold afterwards.
    ASSERT_EQ(TM_WriteProject(0, path("b.pro").c_str(), &lock), TM_OK);
    ASSERT_EQ(TM_ReadProject(path("b.pro").c_str(), &lock), TM_OK);
    std::vector<uint8_t> got(48);
    ASSERT_EQ(TM_GetAttribBuffer(pdef, rec, 1, 48, got.data()), TM_OK);
    EXPECT_EQ(got, want["Point"]);
    // Resized and zeroed so that no bytes of the point buffer can pass for the line buffer.
    got.assign(24, 0);
    ASSERT_EQ(TM_GetAttribBuffer(ldef, rec, 1, 24, got.data()), TM_OK);
    EXPECT_EQ(got, want["Line"]);
    EXPECT_EQ(TM_GetAttribBuffer(pdef, rec, 1, 24, got.data()), TM_OUT_OF_RANGE);
    EXPECT_EQ(TM_GetAttribBuffer(def_index("PointTML"), rec, 1, 48, got.data()), TM_WRONG_TYPE);
}

TEST_F(attributes_test, a_reordered_definition_file_reads_a_project_alike)
{
    int rec = new_point(0, 0, 0);
    TM_PutDblAttrib(def_index("PointTML"), "kp", rec, 1, 3.5);
    TM_PutDblAttrib(def_index("PointTML"), "radius1", rec, 1, -7.0);
    TM_PutIntAttrib(def_index("LineTML"), "radiuspoints", rec, 1, 4);
    TM_PutStringAttrib(def_index("HyperLink"), "hyperlink", rec, 1, 256, "link");
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(0, path("a.pro").c_str(), &lock), TM_OK);

    // The usual definition file runs first as the control, then the reordered one, against the
    // same project file.
    for (const char* file : {DTM_ENGINE_ATTRIBUTES, HVL_TEST_DATA_DIR "/attributes_reordered.adf"}) {
        int other = 0;
        TM_ContextCreate(&other);
        // Definitions are loaded before the project is read, so that its stored values meet the
        // new order.
        ASSERT_EQ(TM_LoadAttribDefFile(file), TM_OK);
        ASSERT_EQ(TM_ReadProject(path("a.pro").c_str(), &lock), TM_OK);
        double kp = 0, r1 = 0;
        int rp = 0;
        char link[256] = {};
        // Indexes are looked up again in each round, since a definition's position depends on the
        // file loaded.
        EXPECT_EQ(TM_GetDblAttrib(def_index("PointTML"), "kp", rec, 1, &kp), TM_OK) << file;
        EXPECT_EQ(TM_GetDblAttrib(def_index("PointTML"), "radius1", rec, 1, &r1), TM_OK) << file;
        EXPECT_EQ(TM_GetIntAttrib(def_index("LineTML"), "radiuspoints", rec, 1, &rp), TM_OK) << file;
        EXPECT_EQ(TM_GetStringAttrib(def_index("HyperLink"), "hyperlink", rec, 1, 256, link), TM_OK) << file;
        EXPECT_EQ(kp, 3.5);
        EXPECT_EQ(r1, -7.0);
        EXPECT_EQ(rp, 4);
        EXPECT_STREQ(link, "link");
        TM_ContextDestroy(other);
    }
}

TEST_F(attributes_test, bad_definition_files_are_refused_and_keep_the_old_definitions)
{
    struct {
        const char* text;
        int status;
    } cases[] = {
        {"kp double\n", TM_FORMAT_ERROR},                                  // attribute before a definition
        {"definition A\nx float\n", TM_FORMAT_ERROR},                      // unknown kind
        {"definition A\nx string\n", TM_FORMAT_ERROR},                     // no capacity
        {"definition A\nx double\nx int\n", TM_FORMAT_ERROR},              // twice
        {"definition ANameLongerThan15\n", TM_FORMAT_ERROR},
        {"definition A\ndefinition A\n", TM_FORMAT_ERROR},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load opens it.
        std::ofstream(path("d.adf")) << c.text;
        EXPECT_EQ(TM_LoadAttribDefFile(path("d.adf").c_str()), c.status) << c.text;
    }
    EXPECT_EQ(TM_LoadAttribDefFile(path("missing.adf").c_str()), TM_FILE_ERROR);
    int n = 0;
    TM_GetNumAttribDefs(&n);
    // Several refused texts begin with a valid definition A; a count still at 6 shows that none of
    // it was kept.
    EXPECT_EQ(n, 6);
}

}  // namespace
