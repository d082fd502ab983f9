// Records, points, SETs, PLINEs, texts, blocks, selection and capacity.
#include "engine_test_support.h"

#include <cstring>
#include <thread>

namespace {

using engine_test::engine_fixture;
using engine_test::new_point;

// The tests count on an open project without records at the start: the first record made gets
// number 1, and several checks use record numbers written out.
class records_test : public engine_fixture {};

// A record keeps its number for good. Deleting leaves a gap that still counts, so a number held by
// a caller never comes to mean another record.
TEST_F(records_test, numbers_are_never_reused_and_tombstones_fail)
{
    // new_point returns the record number and gives the point number through its last argument.
    // The two agree here only because nothing but points is created.
    int a = new_point(0, 0, 0), b = new_point(1, 1, 1), c = new_point(2, 2, 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
    ASSERT_EQ(TM_DeleteRecs(b), TM_OK);
    EXPECT_EQ(TM_ValidRec(b, 0), TM_INVALID_RECORD);
    int type = 0;
    EXPECT_EQ(TM_GetRecInfo(b, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              TM_INVALID_RECORD);
    EXPECT_EQ(TM_DeleteRecs(b), TM_INVALID_RECORD);
    int count = 0;
    TM_GetObjectCount(&count);
    // The count takes in the deleted record: three were made, one is gone, and the count is still
    // 3. A loop from 1 to the count must therefore expect numbers that fail TM_ValidRec.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(new_point(3, 3, 3), 4);
    // Compressing does not renumber: the count stays 4 and record c is still found under 3.
    EXPECT_EQ(TM_CompressProject(), TM_OK);
    TM_GetObjectCount(&count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(TM_ValidRec(c, 0), TM_OK);
    // Point numbers are their own namespace: 1, 2, 3, 4; deleting point 2
    // keeps 4 as the highest.
    int next = 0;
    TM_FirstAvailablePt(&next);
    EXPECT_EQ(next, 5);
    EXPECT_EQ(TM_ValidPoint(2), TM_NOT_FOUND);
    // Preset to 99 so that the 0 below shows the failed lookup writing its output and not leaving
    // the old value there.
    int rec = 99;
    EXPECT_EQ(TM_PtNum2PtRec(2, &rec), TM_NOT_FOUND);
    EXPECT_EQ(rec, 0);
    EXPECT_EQ(TM_PtNum2PtRec(4, &rec), TM_OK);
    EXPECT_EQ(rec, 4);
}

TEST_F(records_test, calls_without_a_project_or_context_fail)
{
    TM_CloseProject();
    int n = 0;
    EXPECT_EQ(TM_GetObjectCount(&n), TM_NO_PROJECT);
    EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, nullptr, nullptr), TM_NO_PROJECT);
    EXPECT_EQ(TM_ContextSelect(ctx + 1000), TM_NOT_FOUND);
    EXPECT_EQ(TM_LoadAttribDefFile(DTM_ENGINE_ATTRIBUTES), TM_NO_PROJECT);  // none selected now
    // Closing the project left its context in existence, so it can be selected again and given a
    // new project.
    EXPECT_EQ(TM_ContextSelect(ctx), TM_OK);
    int lock = 0;
    EXPECT_EQ(TM_NewProject("", &lock), TM_OK);
}

TEST_F(records_test, record_info_and_selectors)
{
    int rec = new_point(1, 2, 3);
    // The second argument picks the field to set: 1 the colour, 8 the link, 128 a status flag,
    // 1024 the layer. A selector the engine does not handle, such as 4096, gives TM_UNSUPPORTED.
    EXPECT_EQ(TM_SetRecInfo(rec, 1, 12), TM_OK);
    EXPECT_EQ(TM_SetRecInfo(rec, 8, 77), TM_OK);
    // The value only switches the flag on or off: 0xff leaves the status at 128 and not at 255,
    // and the value 0 further down clears it.
    EXPECT_EQ(TM_SetRecInfo(rec, 128, 0xff), TM_OK);
    EXPECT_EQ(TM_SetRecInfo(rec, 1024, 1), TM_OUT_OF_RANGE);  // no layer 1
    EXPECT_EQ(TM_SetRecInfo(rec, 4096, 1), TM_UNSUPPORTED);
    int type, layer, colour, v5, link, v7, v8, status, count;
    ASSERT_EQ(TM_GetRecInfo(rec, &type, &layer, &colour, &v5, &link, &v7, &v8, &status, &count), TM_OK);
    EXPECT_EQ(type, TM_POINT);
    EXPECT_EQ(colour, 12);
    EXPECT_EQ(link, 77);
    EXPECT_EQ(status, 128);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(TM_SetRecInfo(rec, 128, 0), TM_OK);
    TM_GetRecInfo(rec, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status, nullptr);
    EXPECT_EQ(status, 0);

    // Of 100 characters 80 come back, which with the end zero fill the 81 bytes of the buffer
    // exactly.
    std::string longname(100, 'n');
    EXPECT_EQ(TM_PutRecName(rec, static_cast<int>(longname.size()), longname.c_str()), TM_OK);
    char name[81];
    ASSERT_EQ(TM_GetRecName(rec, sizeof name, name), TM_OK);
    EXPECT_EQ(std::string(name), std::string(80, 'n'));
}

TEST_F(records_test, set_entries_positions_and_a_deleted_point)
{
    int p[5];
    for (int k = 0; k < 5; ++k) new_point(k, 0, 0, 0, &p[k]);
    int set = 0;
    ASSERT_EQ(TM_NewSetRec(0, 0, 2, p + 1, &set), TM_OK);  // entries 2, 3
    // Positions count from 1, and 0 means the front. From {p1, p2} the entries become {p0, p1,
    // p2}, then {p0, p1, p2, p3}; position 5, one past the four entries, appends p4; position 2
    // puts -p2 before p1. The result is the list in want.
    struct {
        int position, ptnum;
    } adds[] = {{0, p[0]}, {TM_SET_APPEND, p[3]}, {5, p[4]}, {2, -p[2]}};
    for (auto a : adds) EXPECT_EQ(TM_SetAddPt(0, set, a.position, a.ptnum), TM_OK) << a.position;
    // With six entries, position 8 would leave a hole behind the sixth, so it is refused. Neither
    // this call nor the one with the unknown point 999 changes the SET, as the count of 6 shows.
    EXPECT_EQ(TM_SetAddPt(0, set, 8, p[0]), TM_OUT_OF_RANGE);
    EXPECT_EQ(TM_SetAddPt(0, set, 1, 999), TM_NOT_FOUND);
    std::vector<int> want = {p[0], -p[2], p[1], p[2], p[3], p[4]};
    int count = 0;
    TM_GetRecInfo(set, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    ASSERT_EQ(count, 6);
    for (int k = 0; k < 6; ++k) {
        int e = 0;
        TM_GetSetPoint(set, k + 1, &e);
        EXPECT_EQ(e, want[static_cast<size_t>(k)]) << k;
    }
    EXPECT_EQ(TM_GetSetPoint(set, 7, &count), TM_OUT_OF_RANGE);
    // The two numbers are the first and last entry to delete, not a start and a count. One entry
    // goes, -p2, leaving five; closing then appends p0 again as the sixth, which is what the check
    // of entry 6 reads.
    EXPECT_EQ(TM_SetDelPt(0, set, 2, 2), TM_OK);
    EXPECT_EQ(TM_CloseRec(set), TM_OK);
    int last = 0;
    TM_GetSetPoint(set, 6, &last);
    EXPECT_EQ(last, p[0]);

    // Deleting a SET keeps its points; deleting a point leaves the entry.
    int rec1 = 0;
    // Entries hold point numbers while TM_DeleteRecs takes record numbers, hence the lookup in
    // between.
    TM_PtNum2PtRec(p[1], &rec1);
    ASSERT_EQ(TM_DeleteRecs(rec1), TM_OK);
    int e = 0;
    TM_GetSetPoint(set, 2, &e);
    EXPECT_EQ(e, p[1]);
    ASSERT_EQ(TM_DeleteRecs(set), TM_OK);
    EXPECT_EQ(TM_ValidPoint(p[0]), TM_OK);
}

TEST_F(records_test, pline_header_and_control_points)
{
    double xy[] = {0, 0, 10, 0, 10, 10};
    int rec = 0;
    ASSERT_EQ(TM_NewPlineRec(0, 0, 3, xy, &rec), TM_OK);
    int iv = 1;
    // The presets differ from the expected header values, so the checks prove that the call wrote
    // them: start 0 and the mark for a missing elevation.
    double start = 1, elev = 0;
    ASSERT_EQ(TM_PlineGetHeader(rec, &iv, &start, &elev), TM_OK);
    EXPECT_EQ(elev, TM_MISSING_ELEVATION);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(TM_PlineAddCp(5, 5, rec, 2), TM_OK);
    // The added point makes four, and the reversal covers all of them: point 1 is now the old end
    // (10, 10) and point 4 the old start (0, 0).
    EXPECT_EQ(TM_PlineReverse(rec, 1, 4), TM_OK);
    double x, y;
    ASSERT_EQ(TM_PlineGetCp(rec, 1, &x, &y), TM_OK);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    ASSERT_EQ(TM_PlineGetCp(rec, 4, &x, &y), TM_OK);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(TM_PlineGetCp(rec, 5, &x, &y), TM_OUT_OF_RANGE);
    EXPECT_EQ(TM_PlineGetHeader(new_point(0, 0, 0), &iv, &start, &elev), TM_WRONG_TYPE);
}

TEST_F(records_test, long_text_and_block_insert_round_trip)
{
    // The last character differs from the rest, so a text that lost its end or was cut to a
    // shorter length cannot compare equal.
    std::string text(4500, 'x');
    text[4499] = 'E';
    ASSERT_EQ(TM_NewTextRec(1, 2, 3, 3.0, 0.0, 1.0, 0.0, 2, 0, 15, 0, 0, 0, 2, 0, static_cast<int>(text.size()),
                            text.c_str()),
              TM_OK);
    // For a text the count of TM_GetRecInfo is its length without the end zero, so a caller can
    // size the buffer from it.
    int count = 0;
    TM_GetRecInfo(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    ASSERT_EQ(count, 4500);
    std::vector<char> buf(static_cast<size_t>(count) + 2);
    int i1, i2, i3, i4;
    double x, y, z, d1, d2, d3, d4;
    ASSERT_EQ(TM_GetTextRec(1, count + 2, buf.data(), &i1, &i2, &i3, &i4, &x, &y, &z, &d1, &d2, &d3, &d4), TM_OK);
    EXPECT_EQ(std::string(buf.data()), text);
    EXPECT_EQ(i1, 2);
    EXPECT_EQ(i4, 2);
    EXPECT_EQ(d1, 3.0);
    ASSERT_EQ(TM_ModifyTextRec(1, 3, "abc", i1, i2, i3, i4, 7, y, z, d1, d2, d3, d4), TM_OK);
    // buf still holds the 4500 characters of the earlier read, so "abc" matches only if this call
    // writes the end zero too.
    ASSERT_EQ(TM_GetTextRec(1, 10, buf.data(), &i1, &i2, &i3, &i4, &x, &y, &z, &d1, &d2, &d3, &d4), TM_OK);
    EXPECT_STREQ(buf.data(), "abc");
    EXPECT_EQ(x, 7);

    int values[5] = {1, 2, 3, 4, 5};
    double d[6] = {1, 1, 1, 0.5, 0, 0};
    std::string name(70, 'B');
    int rec = 0;
    ASSERT_EQ(TM_NewBlockInsert(0, name.c_str(), 0, 3, values, 5, 6, 7, d, &rec), TM_OK);
    // TM_GetBlockInsert is told no buffer size. The name of 70 characters comes back as 59 and an
    // end zero, so the buffer needs room for 60 bytes.
    char got[60];
    int gv[5];
    double gd[6];
    ASSERT_EQ(TM_GetBlockInsert(rec, got, gv, &x, &y, &z, gd), TM_OK);
    EXPECT_EQ(std::string(got), std::string(59, 'B'));
    EXPECT_EQ(gv[4], 5);
    EXPECT_EQ(gd[3], 0.5);
    EXPECT_EQ(TM_ModifyBlockInsert(rec, "DOOR", values, 1, 1, 1, d), TM_OK);
    TM_GetBlockInsert(rec, got, gv, &x, &y, &z, gd);
    EXPECT_STREQ(got, "DOOR");
}

TEST_F(records_test, selection_walk_survives_deleting_and_creating)
{
    for (int k = 0; k < 6; ++k) new_point(k, 0, 0);
    double xy[] = {0, 0, 1, 1};
    TM_NewPlineRec(0, 0, 2, xy, nullptr);  // record 7, not a point
    ASSERT_EQ(TM_SelectByType(TM_POINT, 0, 3, 0), TM_OK);
    int n = 0;
    TM_SelectFlagCount(0, 0, &n);
    ASSERT_EQ(n, 6);

    // Walk 1 deletes the record it stands on.
    std::vector<int> seen;
    // Each step searches from the number after the last hit and writes the next selected record
    // into rec. Because the walk goes on from a number, deleting the current record does not
    // disturb it; it ends when the search no longer returns TM_OK.
    for (int rec = 0; TM_Search4SelectRec(0, 0, rec + 1, 1, &rec) == TM_OK;) {
        seen.push_back(rec);
        ASSERT_EQ(TM_DeleteRecs(rec), TM_OK);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // Walk 2 creates records while it walks: they are not visited.
    for (int k = 0; k < 3; ++k) new_point(k, 1, 0);  // 8, 9, 10
    TM_SelectByType(TM_POINT, 0, 3, 0);
    seen.clear();
    for (int rec = 0; TM_Search4SelectRec(0, 0, rec + 1, 1, &rec) == TM_OK;) {
        seen.push_back(rec);
        // The new record must start unselected. Were it selected, the walk would reach it later,
        // add yet another one there, and never end.
        new_point(0, 0, 0);
    }
    EXPECT_EQ(seen, (std::vector<int>{8, 9, 10}));
}

TEST_F(records_test, new_markers_clear_and_select)
{
    new_point(0, 0, 0);
    new_point(1, 0, 0);
    // Status code 3 clears the markers of new records and code 7 selects the records marked since.
    // Clearing first keeps the two points above out of the selection, which then holds just a and
    // b.
    ASSERT_EQ(TM_ChangeRecStatus(3, 0, 0), TM_OK);
    int a = new_point(2, 0, 0);
    double xy[] = {0, 0, 1, 1};
    int b = 0;
    TM_NewPlineRec(0, 0, 2, xy, &b);
    ASSERT_EQ(TM_ChangeRecStatus(7, 0, 0), TM_OK);
    std::vector<int> seen;
    for (int rec = 0; TM_Search4SelectRec(0, 0, rec + 1, 1, &rec) == TM_OK;) seen.push_back(rec);
    EXPECT_EQ(seen, (std::vector<int>{a, b}));
    // No record is made between the two calls, so nothing is selected, and the earlier selection
    // of a and b does not remain either.
    TM_ChangeRecStatus(3, 0, 0);
    TM_ChangeRecStatus(7, 0, 0);
    int n = 1;
    TM_SelectFlagCount(0, 0, &n);
    EXPECT_EQ(n, 0);
}

TEST_F(records_test, selection_by_layer_name_and_mask)
{
    int layer = 0;
    ASSERT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "SurveyLines", &layer), TM_OK);
    new_point(0, 0, 0, layer);
    double xy[] = {0, 0, 1, 1};
    TM_NewPlineRec(layer, 0, 2, xy, nullptr);
    new_point(0, 0, 0, 0);
    // The layer name is matched without regard to case. The mask has one bit per record type, so
    // only the PLINE, record 2, is selected and the point in the same layer is passed over.
    ASSERT_EQ(TM_SelectByLayer("SURVEYLINES", 1 << TM_PLINE, 0, 3, 0), TM_OK);
    int n = 0, rec = 0;
    TM_SelectFlagCount(0, 0, &n);
    EXPECT_EQ(n, 1);
    TM_Search4SelectRec(0, 0, 1, 1, &rec);
    EXPECT_EQ(rec, 2);
    TM_SelectByLayer("surveylines", 1983, 0, 3, 0);
    // The points are records 1 and 3, and only record 1 lies in the layer, so the intersection
    // holds one record.
    TM_SelectByType(TM_POINT, 0, 0, 0);  // intersect
    TM_SelectFlagCount(0, 0, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(TM_SelectByLayer("nothere", 1983, 0, 3, 0), TM_NOT_FOUND);
}

TEST_F(records_test, copy_of_a_set_runs_through_copies_of_its_points)
{
    int p1, p2, p3;
    new_point(0, 0, 0, 0, &p1);
    new_point(5, 5, 0, 0, &p2);
    new_point(10, 0, 0, 0, &p3);
    // The minus sign belongs to the entry and not to the point number. The copy keeps it, so the
    // sign has to be taken off before the point is looked up, as in -e2 below.
    int entries[] = {p1, -p2, p3};
    int set = 0, copy = 0;
    ASSERT_EQ(TM_NewSetRec(0, 0, 3, entries, &set), TM_OK);
    ASSERT_EQ(TM_CopyRec(set, &copy), TM_OK);
    int e1, e2;
    TM_GetSetPoint(copy, 1, &e1);
    TM_GetSetPoint(copy, 2, &e2);
    EXPECT_NE(e1, p1);
    EXPECT_LT(e2, 0);
    double x, y, z;
    ASSERT_EQ(TM_GetPtXyz(-e2, &x, &y, &z), TM_OK);
    EXPECT_EQ(x, 5);
}

TEST_F(records_test, max_objects_refuse_with_the_capacity_status)
{
    // The limit of 13 holds for records of all kinds together: after 13 points a PLINE is refused
    // as well.
    ASSERT_EQ(TM_SetMaxObjects(1, 13, 9999999, 500), TM_OK);
    for (int k = 0; k < 13; ++k) ASSERT_EQ(TM_NewPtRec(k, 0, 0, 0, 0, 0, nullptr, nullptr), TM_OK) << k;
    EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, nullptr, nullptr), TM_CAPACITY);
    double xy[] = {0, 0, 1, 1};
    EXPECT_EQ(TM_NewPlineRec(0, 0, 2, xy, nullptr), TM_CAPACITY);
    int a, b, c;
    TM_GetMaxObjects(&a, &b, &c);
    EXPECT_EQ(a, 13);
    EXPECT_EQ(c, 500);
}

TEST_F(records_test, point_array_adds_a_partial_block_under_a_cap)
{
    double x[10], y[10], z[10];
    char names[10][16] = {};
    char texts[10][81] = {};
    for (int k = 0; k < 10; ++k) {
        x[k] = k;
        y[k] = 2 * k;
        z[k] = 0.5;
        std::snprintf(names[k], 16, "%d", 100 + k);
    }
    // With room for four additions the call fails at the fifth point but keeps the first four. On
    // TM_CAPACITY the caller must read added to know how many places of pts and recs were filled.
    ASSERT_EQ(TM_TestCapAdditions(4), TM_OK);
    int added = 0, pts[10] = {}, recs[10] = {};
    EXPECT_EQ(TM_PutPtArray(x, y, z, names, 10, 0, 0, 0, 0, 0, 1, 0, texts, &added, pts, recs, nullptr, nullptr,
                            nullptr, nullptr, nullptr),
              TM_CAPACITY);
    TM_TestCapAdditions(-1);
    EXPECT_EQ(added, 4);
    EXPECT_EQ(pts[0], 100);
    EXPECT_EQ(pts[3], 103);
    EXPECT_EQ(recs[3], 4);
    int next = 0;
    // The names became the point numbers 100 to 103. The next number follows the highest one in
    // use, so it is 104 although 1 is free.
    TM_FirstAvailablePt(&next);
    EXPECT_EQ(next, 104);
}

TEST_F(records_test, failure_hook_fails_the_next_calls)
{
    // The hook goes by the name of the call and counts down: two calls return the given status,
    // and the third works again.
    ASSERT_EQ(TM_TestFailNext("TM_NewPtRec", 2, TM_FILE_ERROR), TM_OK);
    EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, nullptr, nullptr), TM_FILE_ERROR);
    EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, nullptr, nullptr), TM_FILE_ERROR);
    EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, nullptr, nullptr), TM_OK);
}

TEST_F(records_test, images_and_settings_are_stored)
{
    int index = -1;
    ASSERT_EQ(TM_NewImage(1, 2, 3, 4, 1, 0, "/data/ortho.tif", &index), TM_OK);
    // Images are numbered from 0, unlike records, so with one image stored index 1 is already out
    // of range.
    EXPECT_EQ(index, 0);
    double d[4];
    int i[2];
    char name[256];
    ASSERT_EQ(TM_GetImageInfo(0, d, i, name), TM_OK);
    EXPECT_STREQ(name, "/data/ortho.tif");
    EXPECT_EQ(d[3], 4);
    EXPECT_EQ(TM_GetImageInfo(1, d, i, name), TM_OUT_OF_RANGE);

    double f, d2, d3;
    int code, v[8];
    ASSERT_EQ(TM_GetUnitSettings(&f, &d2, &d3, &code, v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7), TM_OK);
    EXPECT_EQ(f, 1.0);
    EXPECT_EQ(code, 77);
    // flag and handle start with values other than those expected. Without a terrain the call
    // still returns TM_OK and reports it through flag 0 and handle -1.
    int check = 0, flag = 1, handle = 0;
    EXPECT_EQ(TM_CheckDtm(0, &check, &handle, &check, &flag), TM_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(handle, -1);
}

TEST_F(records_test, contexts_keep_their_own_projects)
{
    new_point(0, 0, 0);
    int other = 0, lock = 0;
    ASSERT_EQ(TM_ContextCreate(&other), TM_OK);  // the new context is selected
    int n = -1;
    EXPECT_EQ(TM_GetObjectCount(&n), TM_NO_PROJECT);
    TM_NewProject("", &lock);
    new_point(0, 0, 0);
    new_point(0, 0, 0);
    {
        // The guard selects ctx for this block only. Afterwards the other context is selected
        // again, which the count of 2 below shows.
        dtm_engine::context_guard g(ctx);
        TM_GetObjectCount(&n);
        EXPECT_EQ(n, 1);
    }
    TM_GetObjectCount(&n);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(TM_ContextDestroy(other), TM_OK);  // the previous one is selected again
    TM_GetObjectCount(&n);
    EXPECT_EQ(n, 1);
}

}  // namespace

namespace {

using engine_test::engine_fixture;
using engine_test::new_point;

class conversion_test : public engine_fixture {};

TEST_F(conversion_test, pline_becomes_a_new_marked_set_through_new_points)
{
    double xy[] = {0, 0, 10, 0, 10, 10, 0, 0};
    int pl = 0;
    ASSERT_EQ(TM_NewPlineRec(0, 0, 4, xy, &pl), TM_OK);
    // Clears the markers so that code 7 after the conversion selects only what the conversion
    // made, and not the PLINE itself.
    TM_ChangeRecStatus(3, 0, 0);
    ASSERT_EQ(TM_ConvertRec(pl, 5, 0, 0, 0), TM_OK);
    ASSERT_EQ(TM_ChangeRecStatus(7, 0, 0), TM_OK);
    int set = 0, types = 0;
    for (int rec = 0; TM_Search4SelectRec(0, 0, rec + 1, 1, &rec) == TM_OK;) {
        int type = 0;
        TM_GetRecInfo(rec, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (type == TM_SET) set = rec;
        ++types;
    }
    // Four control points give only three points, since the first and last share a place: entries
    // 1 and 4 of the SET are the same point, which keeps the line closed.
    EXPECT_EQ(types, 4);  // three points and the SET
    ASSERT_GT(set, 0);
    int count = 0, first = 0, last = 0;
    TM_GetRecInfo(set, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    ASSERT_EQ(count, 4);
    TM_GetSetPoint(set, 1, &first);
    TM_GetSetPoint(set, 4, &last);
    EXPECT_EQ(first, last);
    // z is preset to 1 so that 0.0 proves a written value: the PLINE's missing elevation becomes 0
    // in the points and is not passed on as the missing mark.
    double x, y, z = 1;
    TM_GetPtXyz(first, &x, &y, &z);
    EXPECT_EQ(z, 0.0);  // missing elevation
    EXPECT_EQ(TM_ValidRec(pl, 0), TM_OK);
    // The third argument decides about the source: with 0 the PLINE stayed, with 1 it is deleted
    // once converted.
    ASSERT_EQ(TM_ConvertRec(pl, 5, 1, 0, 0), TM_OK);
    EXPECT_EQ(TM_ValidRec(pl, 0), TM_INVALID_RECORD);
    EXPECT_EQ(TM_ConvertRec(new_point(0, 0, 0), 5, 0, 0, 0), TM_WRONG_TYPE);
}

TEST_F(conversion_test, circle_is_a_closed_pline)
{
    int rec = 0;
    EXPECT_EQ(TM_CreatePlineCircle(5, 5, 0.0, 0, 0, &rec), TM_OUT_OF_RANGE);
    ASSERT_EQ(TM_CreatePlineCircle(5, 5, 2.0, 0, 0, &rec), TM_OK);
    int count = 0;
    TM_GetRecInfo(rec, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    double x0, y0, x, y;
    TM_PlineGetCp(rec, 1, &x0, &y0);
    TM_PlineGetCp(rec, count, &x, &y);
    // The circle starts at the centre's x plus the radius, 5 + 2 = 7. The comparisons are exact,
    // so the last point must equal the first to the bit; one computed with a rounding error would
    // fail.
    EXPECT_EQ(x0, 7.0);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
}

TEST_F(conversion_test, threads_on_their_own_contexts_keep_apart)
{
    int other = 0, lock = 0;
    ASSERT_EQ(TM_ContextCreate(&other), TM_OK);
    TM_NewProject("", &lock);
    auto work = [](int c, int n) {
        for (int k = 0; k < n; ++k) {
            // One guard covers all three calls, so they work on the same context. If the other
            // thread's records landed in it, the count would not rise by exactly one and the run
            // would abort.
            dtm_engine::context_guard g(c);
            int before = 0, after = 0;
            TM_GetObjectCount(&before);
            TM_NewPtRec(k, k, k, 0, 0, 0, nullptr, nullptr);
            TM_GetObjectCount(&after);
            if (after != before + 1) std::abort();
        }
    };
    // The different numbers of records, 300 and 200, let a mix-up of the contexts show in the
    // totals. Both threads must be joined before the counts are read and before the other context
    // is destroyed.
    std::thread a(work, ctx, 300), b(work, other, 200);
    a.join();
    b.join();
    int n = 0;
    {
        dtm_engine::context_guard g(ctx);
        TM_GetObjectCount(&n);
        EXPECT_EQ(n, 300);
    }
    {
        dtm_engine::context_guard g(other);
        TM_GetObjectCount(&n);
        EXPECT_EQ(n, 200);
    }
    TM_ContextDestroy(other);
}

}  // namespace
