// Writing and reading project files: every record, number and setting comes
// back; bad files are refused with the format status and change nothing.
#include "engine_test_support.h"

#include <algorithm>
#include <cstring>

namespace {

using engine_test::def_index;
using engine_test::dump;
using engine_test::engine_fixture;
using engine_test::file_bytes;
using engine_test::new_point;
using engine_test::put_bytes;

// A project with every kind of content the engine stores.
void build_full_project()
{
    int survey = 0, other = 0;
    ASSERT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "SURVEYLINES", &survey), TM_OK);
    ASSERT_EQ(TM_NewLayer(3, 4, 0, 1, 0, 1, 1, "Cont", &other), TM_OK);
    ASSERT_EQ(TM_SetLayerInfo(other, 0.5, 2.5, 3, 4, 9, 1, 0, 1, 1, 0, 6), TM_OK);
    TM_SetLayerIsolate(1, other);
    TM_SetCurrentLayer("cont");

    int p[6];
    for (int k = 0; k < 6; ++k) new_point(k * 10.0, k * k * 1.5, -k * 0.25, survey, &p[k]);
    TM_PutPtLabel(1, 0.1, 0.0, 0.0, 0.0, 0.0, 0, 0, 1, 107, 0, 0);
    int entries[] = {p[0], p[1], -p[2], p[3], p[4]};
    int set = 0;
    ASSERT_EQ(TM_NewSetRec(survey, 0, 5, entries, &set), TM_OK);
    TM_PutRecName(set, 6, "Line 1");
    TM_TestSetBegStation(set, 1234.5);

    double xy[] = {0, 0, 100, 0, 100, 50};
    int pl1 = 0, pl2 = 0;
    TM_NewPlineRec(other, 0, 3, xy, &pl1);  // no elevation
    TM_NewPlineRec(other, 0, 2, xy, &pl2);
    TM_PlineSetHeader(pl2, 4, 12.5, -3.75);

    std::string longtext(4321, 't');
    longtext += "end";
    TM_NewTextRec(1, 2, 3, 3.0, 0.0, 1.0, 0.0, 2, 0, 15, 0, 0, 0, 2, 0, static_cast<int>(longtext.size()),
                  longtext.c_str());
    TM_NewTextRec(4, 5, 6, 3.0, 0.0, 1.0, 0.0, 2, other, 15, 0, 0, 0, 2, 0, 5, "short");
    int values[5] = {1, 0, 2, 0, 3};
    double d[6] = {1, 1, 1, 0.25, 0, 0};
    TM_NewBlockInsert(0, "ANCHOR", survey, 9, values, 7, 8, 9, d, nullptr);
    TM_NewImage(1, 2, 3, 4, 1, 0, "/srv/images/ortho.tif", nullptr);

    int ptml = def_index("PointTML"), ltml = def_index("LineTML"), com = def_index("Comments"),
        hl = def_index("HyperLink"), pbuf = def_index("Point"), lbuf = def_index("Line");
    TM_PutDblAttrib(ptml, "kp", 2, 1, 0.125);
    TM_PutIntAttrib(ptml, "setrec", 2, 1, set);
    TM_PutDblAttrib(ltml, "kpscalefactor", set, 1, 1.0001);
    TM_PutIntAttrib(ltml, "radiuspoints", set, 1, 1);
    TM_PutStringAttrib(com, "comment1", set, 1, 256, "a comment");
    TM_PutStringAttrib(hl, "hyperlink", set, 1, 256, "https://example.org/line1");
    TM_PointBuffer pb{1.5, 2.5, 3.5, 7, 0, 4.5, 5.5};
    TM_LineBuffer lb{1, 0, 0.999, 2, 0};
    TM_PutAttribBuffer(pbuf, 3, 1, sizeof pb, &pb);
    TM_PutAttribBuffer(lbuf, set, 1, sizeof lb, &lb);

    TM_SetUnitSettings(0.3048, 1.5, 2.5, 69, 1, 2, 3, 4, 5, 6, 7, 8);
    double ld[3] = {2.7925268, 1010.0, 0.5};
    int li[10] = {1, 2, 3, 1, 5, 6, 7, 8, 9, 10};
    char ls[4][256] = {"a", "b", "", "d"};
    TM_SetLinkSettings(ld, li, ls);
    double cd[3] = {0.5, 0, 10};
    int ci[13] = {1, 2, 3, 0, 5};
    TM_SetContourSettings(cd, ci, "s1", "s2", "s3");
    int di[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    TM_SetDisplaySettings(2.0, di);
    TM_SetGridSettings(2, 10, 20, 0, 0, 1, 5, 6);
    TM_SetAppVersion(5, 700);
    TM_SetUserSettings(1, 1);
}

class project_file_test : public engine_fixture {};

TEST_F(project_file_test, written_project_reads_back_with_the_same_dump)
{
    build_full_project();
    std::string before = dump();
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(0, path("full.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, TM_LOCK_NONE);
    int dirty = 1;
    TM_IsProjectDirty(&dirty);
    EXPECT_EQ(dirty, 0);
    EXPECT_FALSE(std::filesystem::exists(path("full.plk")));

    TM_CloseProject();
    ASSERT_EQ(TM_ReadProject(path("full.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(dump(), before);

    // Delete every third record, compress, write and read again: numbers stay.
    int count = 0;
    TM_GetObjectCount(&count);
    for (int rec = 3; rec <= count; rec += 3) ASSERT_EQ(TM_DeleteRecs(rec), TM_OK);
    ASSERT_EQ(TM_CompressProject(), TM_OK);
    std::string thinned = dump();
    ASSERT_EQ(TM_WriteProject(0, path("full.pro").c_str(), &lock), TM_OK);
    TM_CloseProject();
    ASSERT_EQ(TM_ReadProject(path("full.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(dump(), thinned);
    int after = 0;
    TM_GetObjectCount(&after);
    EXPECT_EQ(after, count);
    EXPECT_EQ(TM_ValidRec(3, 0), TM_INVALID_RECORD);
    EXPECT_EQ(TM_ValidRec(4, 0), TM_OK);
    // Point 2 was record 2 and stays so; record 3 held point 3, now gone.
    int rec = 0;
    EXPECT_EQ(TM_PtNum2PtRec(2, &rec), TM_OK);
    EXPECT_EQ(rec, 2);
    EXPECT_EQ(TM_PtNum2PtRec(3, &rec), TM_NOT_FOUND);
    int next = 0;
    TM_FirstAvailablePt(&next);
    EXPECT_EQ(next, 7);
}

TEST_F(project_file_test, header_gives_versions_after_set_app_version)
{
    int lock = 0;
    int o[12];
    auto header = [&](int* v) {
        return TM_ReadProjectHeader(path("h.pro").c_str(), v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8,
                                    v + 9, v + 10, v + 11);
    };
    ASSERT_EQ(TM_WriteProject(1, path("h.pro").c_str(), &lock), TM_OK);
    ASSERT_EQ(header(o), TM_OK);
    EXPECT_EQ(o[8], 0);
    EXPECT_EQ(o[9], 0);
    ASSERT_EQ(TM_SetAppVersion(5, 700), TM_OK);
    ASSERT_EQ(TM_WriteProject(1, path("h.pro").c_str(), &lock), TM_OK);
    ASSERT_EQ(header(o), TM_OK);
    EXPECT_EQ(o[1], 700);
    EXPECT_EQ(o[8], 5);
    EXPECT_EQ(o[9], 700);
    int v = 0;
    TM_GetEngineVersion(&v);
    EXPECT_EQ(v, 700);
    TM_GetDbaseVersion(&v);
    EXPECT_EQ(v, 700);
}

TEST_F(project_file_test, new_project_is_in_memory_only)
{
    int lock = 0;
    ASSERT_EQ(TM_NewProject(path("mem.pro").c_str(), &lock), TM_OK);
    new_point(1, 1, 1);
    EXPECT_FALSE(std::filesystem::exists(path("mem.pro")));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(project_file_test, failed_write_leaves_the_old_file_and_no_temporary)
{
    new_point(1, 1, 1);
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(0, path("a.pro").c_str(), &lock), TM_OK);
    auto old = file_bytes(path("a.pro"));
    new_point(2, 2, 2);
    for (const char* step : {"write", "rename"}) {
        TM_TestFailNext(step, 1, TM_FILE_ERROR);
        EXPECT_EQ(TM_WriteProject(0, path("a.pro").c_str(), &lock), TM_FILE_ERROR) << step;
        EXPECT_EQ(file_bytes(path("a.pro")), old) << step;
        int dirty = 0;
        TM_IsProjectDirty(&dirty);
        EXPECT_EQ(dirty, 1);
    }
    size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u);
}

class bad_file_test : public engine_fixture {
protected:
    // Writes a small project, then opens another so that a refused read can
    // be seen to change nothing.
    std::vector<uint8_t> written()
    {
        int layer = 0;
        TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "SURVEYLINES", &layer);
        int p1, p2;
        new_point(1, 2, 3, layer, &p1);
        new_point(4, 5, 6, layer, &p2);
        int e[] = {p1, p2};
        TM_NewSetRec(layer, 0, 2, e, nullptr);
        TM_PutStringAttrib(def_index("Comments"), "comment1", 3, 1, 256, "c");
        TM_NewTextRec(0, 0, 0, 3, 0, 1, 0, 2, 0, 15, 0, 0, 0, 2, 0, 4, "text");
        int lock = 0;
        EXPECT_EQ(TM_WriteProject(0, path("good.pro").c_str(), &lock), TM_OK);
        TM_NewProject("", &lock);
        new_point(9, 9, 9);
        kept = dump();
        return file_bytes(path("good.pro"));
    }
    int read_bytes(const std::vector<uint8_t>& b)
    {
        put_bytes(path("bad.pro"), b);
        int lock = 0;
        return TM_ReadProject(path("bad.pro").c_str(), &lock);
    }
    std::string kept;
};

// Cut within the signature and version it is no project file; cut after,
// its check value fails.
TEST_F(bad_file_test, a_project_cut_at_every_byte_is_refused)
{
    auto good = written();
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        ASSERT_EQ(read_bytes(cut), n < 12 ? TM_FORMAT_ERROR : TM_CORRUPTED) << n;
    }
    EXPECT_EQ(dump(), kept);
    EXPECT_EQ(read_bytes(good), TM_OK);
}

// Behind a matching check value the reader still checks every count and
// length (a file written wrongly, or made to look right).
TEST_F(bad_file_test, changed_signature_and_oversized_counts_are_refused)
{
    auto good = written();
    auto sig = good;
    sig[3] ^= 0x20;
    engine_test::reseal(sig);
    EXPECT_EQ(read_bytes(sig), TM_FORMAT_ERROR);

    // The length prefix of the layer name "SURVEYLINES" claims more bytes
    // than the file holds.
    const char* name = "SURVEYLINES";
    auto at = std::search(good.begin(), good.end(), name, name + std::strlen(name));
    ASSERT_NE(at, good.end());
    auto big = good;
    size_t prefix = static_cast<size_t>(at - good.begin()) - 4;
    uint32_t huge = 0x7ffffff0;
    std::memcpy(&big[prefix], &huge, 4);
    EXPECT_EQ(read_bytes(big), TM_CORRUPTED);
    engine_test::reseal(big);
    EXPECT_EQ(read_bytes(big), TM_FORMAT_ERROR);

    // The first section's length beyond the end of the file.
    auto sect = good;
    uint64_t len = good.size();
    std::memcpy(&sect[16], &len, 8);
    engine_test::reseal(sect);
    EXPECT_EQ(read_bytes(sect), TM_FORMAT_ERROR);

    // Bytes after the end tag.
    auto tail = good;
    tail.insert(tail.end() - 4, 0);
    engine_test::reseal(tail);
    EXPECT_EQ(read_bytes(tail), TM_FORMAT_ERROR);

    // A version this engine does not know yet.
    auto later = good;
    later[8] = 3;
    engine_test::reseal(later);
    EXPECT_EQ(read_bytes(later), TM_FORMAT_ERROR);
    EXPECT_EQ(dump(), kept);

    int o[12];
    EXPECT_EQ(TM_ReadProjectHeader(path("bad.pro").c_str(), o, o + 1, o + 2, o + 3, o + 4, o + 5, o + 6, o + 7,
                                   o + 8, o + 9, o + 10, o + 11),
              TM_FORMAT_ERROR);
    EXPECT_EQ(TM_ReadProject(path("missing.pro").c_str(), o), TM_FILE_ERROR);
}

// The check value is zlib's CRC-32: the published check value of
// "123456789", and zlib's CRC of the stored fixture project_v1.pro (made by
// /usr/bin/python3 -c "import zlib; print('%08x' % zlib.crc32(open('project_v1.pro', 'rb').read()))"
// into project_v1.crc32). A written file ends with the CRC of what precedes it.
TEST_F(project_file_test, the_check_value_is_zlibs_crc32_of_the_bytes_before_it)
{
    const char* check = "123456789";
    EXPECT_EQ(dtm_engine::crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    EXPECT_EQ(dtm_engine::crc32(nullptr, 0), 0u);
    auto fixture = file_bytes(HVL_TEST_DATA_DIR "/project_v1.pro");
    ASSERT_FALSE(fixture.empty());
    std::ifstream in(HVL_TEST_DATA_DIR "/project_v1.crc32");
    uint32_t expected = 0;
    ASSERT_TRUE(in >> std::hex >> expected);
    EXPECT_EQ(dtm_engine::crc32(fixture.data(), fixture.size()), expected);

    new_point(1, 2, 3);
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(0, path("c.pro").c_str(), &lock), TM_OK);
    auto bytes = file_bytes(path("c.pro"));
    ASSERT_GT(bytes.size(), 16u);
    uint32_t version = 0, stored = 0;
    std::memcpy(&version, &bytes[8], 4);
    std::memcpy(&stored, &bytes[bytes.size() - 4], 4);
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(stored, dtm_engine::crc32(bytes.data(), bytes.size() - 4));
}

// A project whose file is more than twice the writer's block of 1 MiB
// (12,000 points with names of 80 characters): the file goes out block by
// block, its sections' lengths and check value those of its bytes, and it
// reads back with the same dump.
TEST_F(project_file_test, a_file_of_several_blocks_reads_back_with_its_check_value)
{
    for (int k = 0; k < 12000; ++k) {
        const int rec = new_point(k * 0.5, k * 0.25, k * 0.125);
        const std::string name = "Point " + std::to_string(k) + std::string(80, 'x');
        TM_PutRecName(rec, static_cast<int>(name.size()), name.c_str());
    }
    const std::string before = dump();
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(0, path("big.pro").c_str(), &lock), TM_OK);
    auto bytes = file_bytes(path("big.pro"));
    ASSERT_GT(bytes.size(), 2u << 20);
    uint32_t stored = 0;
    std::memcpy(&stored, &bytes[bytes.size() - 4], 4);
    EXPECT_EQ(stored, dtm_engine::crc32(bytes.data(), bytes.size() - 4));
    TM_CloseProject();
    ASSERT_EQ(TM_ReadProject(path("big.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(dump(), before);
}

// A project file of format 1, without a check value, as the engine wrote it
// before format 2 (the fuzz-corpus writer's terrain.pro, every section), with
// the dump that engine made of it: it opens with the same content, and its
// next write is of format 2.
TEST_F(project_file_test, a_file_of_the_earlier_format_opens_and_is_written_in_the_new_one)
{
    std::ifstream in(HVL_TEST_DATA_DIR "/project_v1.dump");
    const std::string expected((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(expected.empty());
    auto old = file_bytes(HVL_TEST_DATA_DIR "/project_v1.pro");
    uint32_t version = 0;
    std::memcpy(&version, &old[8], 4);
    ASSERT_EQ(version, 1u);
    put_bytes(path("old.pro"), old);
    int lock = 0;
    ASSERT_EQ(TM_ReadProject(path("old.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(dump(), expected);

    ASSERT_EQ(TM_WriteProject(0, nullptr, &lock), TM_OK);
    auto now = file_bytes(path("old.pro"));
    std::memcpy(&version, &now[8], 4);
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(now.size(), old.size() + 4);
    TM_CloseProject();
    ASSERT_EQ(TM_ReadProject(path("old.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(dump(), expected);
}

// A changed byte is refused wherever it stands: in the signature or the
// version as no project file, anywhere else by the check value. The named
// places first (through the file, the open project kept), then every bit of
// every byte.
TEST_F(bad_file_test, a_changed_byte_is_refused_by_the_check_value_wherever_it_stands)
{
    int layer = 0;
    TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "SURVEYLINES", &layer);
    int p1 = 0, p2 = 0;
    new_point(970.57, 5123.25, 18.10, layer, &p1);
    new_point(975.0, 5130.0, 16.0, layer, &p2);
    int e[] = {p1, p2};
    int set = 0;
    TM_NewSetRec(layer, 0, 2, e, &set);
    TM_PutStringAttrib(def_index("Comments"), "comment1", set, 1, 256, "checked");
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(0, path("good.pro").c_str(), &lock), TM_OK);
    const auto good = file_bytes(path("good.pro"));
    TM_NewProject("", &lock);
    new_point(9, 9, 9);
    kept = dump();

    auto at = [&](const void* what, size_t n) {
        auto b = static_cast<const uint8_t*>(what);
        auto it = std::search(good.begin(), good.end(), b, b + n);
        EXPECT_NE(it, good.end());
        return static_cast<size_t>(it - good.begin());
    };
    const double x = 970.57, z = 18.10;
    const char* name = "SURVEYLINES";
    const char* comment = "checked";
    struct {
        const char* what;
        size_t at;
        int status;
    } places[] = {
        {"signature", 0, TM_FORMAT_ERROR},
        {"version", 8, TM_FORMAT_ERROR},
        {"first section tag", 12, TM_CORRUPTED},
        {"first section length", 16, TM_CORRUPTED},
        {"layer name", at(name, std::strlen(name)) + 3, TM_CORRUPTED},
        {"point x, low mantissa", at(&x, 8), TM_CORRUPTED},
        {"point x, high mantissa", at(&x, 8) + 5, TM_CORRUPTED},
        {"point z, exponent", at(&z, 8) + 7, TM_CORRUPTED},
        {"comment text", at(comment, std::strlen(comment)) + 1, TM_CORRUPTED},
        {"end tag", good.size() - 8, TM_CORRUPTED},
        {"check value", good.size() - 4, TM_CORRUPTED},
        {"last byte", good.size() - 1, TM_CORRUPTED},
    };
    for (const auto& p : places) {
        for (uint8_t flip : {0x01, 0x10, 0x80}) {
            auto bad = good;
            bad[p.at] ^= flip;
            EXPECT_EQ(read_bytes(bad), p.status) << p.what << " ^" << int(flip);
        }
    }
    EXPECT_EQ(dump(), kept);

    for (size_t k = 0; k < good.size(); ++k) {
        for (int bit = 0; bit < 8; ++bit) {
            auto bad = good;
            bad[k] ^= static_cast<uint8_t>(1u << bit);
            dtm_engine::project out;
            ASSERT_EQ(dtm_engine::read_project_bytes(bad.data(), bad.size(), out),
                      k < 12 ? TM_FORMAT_ERROR : TM_CORRUPTED)
                << k << " bit " << bit;
        }
    }
    int o[12];
    auto bad = good;
    bad[good.size() / 2] ^= 0x04;
    put_bytes(path("bad.pro"), bad);
    EXPECT_EQ(TM_ReadProjectHeader(path("bad.pro").c_str(), o, o + 1, o + 2, o + 3, o + 4, o + 5, o + 6, o + 7,
                                   o + 8, o + 9, o + 10, o + 11),
              TM_CORRUPTED);
}

// Writes the fuzz corpus: DTM_ENGINE_WRITE_CORPUS=<folder> dtm_engine_tests
// --gtest_filter=*write_fuzz_corpus*. Skipped otherwise.
TEST_F(project_file_test, write_fuzz_corpus)
{
    const char* out = std::getenv("DTM_ENGINE_WRITE_CORPUS");
    if (!out) GTEST_SKIP();
    int lock = 0;
    TM_WriteProject(0, (std::string(out) + "/empty.pro").c_str(), &lock);
    new_point(1, 2, 3);
    TM_WriteProject(0, (std::string(out) + "/one_point.pro").c_str(), &lock);
    build_full_project();
    TM_WriteProject(0, (std::string(out) + "/full.pro").c_str(), &lock);
    TM_DeleteRecs(2);
    TM_DeleteRecs(5);
    TM_WriteProject(0, (std::string(out) + "/tombstones.pro").c_str(), &lock);
    new_point(10, 0, 1);
    new_point(0, 10, 2);
    new_point(10, 10, 3);
    int handle = 0;
    TM_DtmLink(0, &handle);
    TM_WriteProject(0, (std::string(out) + "/terrain.pro").c_str(), &lock);
}

}  // namespace
