// The project CRS text of a definitions database: the stored WKT object,
// the fallback to the geodetic header records, the record reader and its
// typed accessors; the registration with the process-wide transform manager,
// also through the project settings; and the round trip of the project's
// set-up through the WKT writer and reader and through the transform
// manager, converting as the older geodesy and PROJ do.
#include "geo2/manager/project_crs.h"
#include "geo2/manager/tests/hdb_fixture.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/manager/tests/process_manager_support.h"
#include "geo2/manager/tests/scratch_project_fixture.h"

#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/wkt/object_builder.h"
#include "infrastructure/ProjectSettings.h"
#include "infrastructure/project_crs_service.h"
#include "projection/DatumTrafo.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using hdbtest::bytes_writer;
using hdbtest::header_list;
using Hvl::geo2::coordinate_manager;
using Hvl::geo2::vertex3;
using Hvl::geo2::db::header_records;

constexpr uint16_t crs_geographic_degrees = 0x1212;
constexpr uint16_t crs_projected_metres = 0x1014;

// Every stem has a folder of its own, so the files of one test do not overwrite each other
// although all are called project.hdb. Where two tests use the same stem, each writes its file
// before reading it.
std::string crs_file(const std::string& stem) { return hdbtest::scratch_folder(stem) + "project.hdb"; }

// Builds a database file by hand: a block count of 2, a block 7 with three filler bytes, and block
// 33, the one the record reader looks for. The filler makes the reader pass over a foreign block
// first.
std::string write_forged(const std::string& stem, const std::vector<uint8_t>& header_block)
{
    const std::string path = crs_file(stem);
    hdbtest::write_bytes(path, bytes_writer().u32(2).block(7, {1, 2, 3}).block(33, header_block).bytes);
    return path;
}

std::vector<uint8_t> u32_bytes(std::initializer_list<uint32_t> values)
{
    bytes_writer w;
    for (uint32_t v : values)
        w.u32(v);
    return w.bytes;
}

// One chunk record: object id, chunk index and byte count, 12 bytes in all, then the data padded
// with zeros to 2060. That leaves 2048 bytes for data. The count is given apart from the data, so
// that a test can make the two disagree.
std::vector<uint8_t> chunk_bytes(uint32_t id, uint32_t index, const std::vector<uint8_t>& data, uint32_t count)
{
    std::vector<uint8_t> c = u32_bytes({id, index, count});
    c.insert(c.end(), data.begin(), data.end());
    c.resize(2060, 0);
    return c;
}

// The object stream of a WKT text as the definitions library writes it.
std::vector<uint8_t> wkt_stream(const std::string& kind, const std::string& text)
{
    bytes_writer w;
    w.u32(static_cast<uint32_t>(kind.size()));
    w.raw(std::vector<uint8_t>(kind.begin(), kind.end()));
    // The object's size comes first and includes the four bytes of the text length that follows
    // it. For a text of 11 characters the two numbers are 15 and 11.
    w.u32(static_cast<uint32_t>(text.size() + 4)).u32(static_cast<uint32_t>(text.size()));
    w.raw(std::vector<uint8_t>(text.begin(), text.end()));
    return w.bytes;
}

TEST(ProjectCrsRecords, ReadsEveryRecordByTypeAndPassesOverTypeZero)
{
    // The type 0 record has 20 bytes of content that must be stepped over by its length; otherwise
    // the 272 record behind it would be read from the wrong place.
    const auto block = bytes_writer()
                           .record(153, std::vector<uint8_t>(48, 1))
                           .record(0, std::vector<uint8_t>(20, 0xEE))
                           .record(272, u32_bytes({7}))
                           .record(153, std::vector<uint8_t>(3, 2))
                           .bytes;
    header_records records;
    ASSERT_TRUE(Hvl::geo2::db::read_header_records(write_forged("records", block), records));
    EXPECT_EQ(records.count(0), 0u);
    ASSERT_EQ(records.at(153).size(), 2u);
    // Records of one type keep the order of the file: the second of type 153 is the one of three
    // bytes.
    EXPECT_EQ(records.at(153)[1], std::vector<uint8_t>(3, 2));
    EXPECT_EQ(records.at(272).size(), 1u);

    // Two failures that return false: a file that does not exist and, below, a file whose only
    // block is not number 33.
    EXPECT_FALSE(Hvl::geo2::db::read_header_records(hdbtest::scratch_folder("none") + "none.hdb", records));
    const std::string no_block = crs_file("noblock");
    hdbtest::write_bytes(no_block, bytes_writer().u32(1).block(7, {1}).bytes);
    EXPECT_FALSE(Hvl::geo2::db::read_header_records(no_block, records));
}

TEST(ProjectCrsRecords, HeaderBlockRunningPastTheFileEnds)
{
    // The block claims a megabyte; the file ends after two records and a
    // record cut short.
    const std::string path = crs_file("pastend");
    auto bytes = bytes_writer().u32(1).u32(33).u32(1 << 20).record(272, u32_bytes({3})).record(153, {1, 2}).bytes;
    // The last record announces 400 bytes, but only 10 follow before the file ends.
    const auto cut = bytes_writer().u32(400).u8(0).u32(153).fill(10).bytes;
    bytes.insert(bytes.end(), cut.begin(), cut.end());
    hdbtest::write_bytes(path, bytes);
    header_records records;
    // The overrun is not an error of the file: the two whole records are kept, and only the one
    // cut short is left out, so type 153 appears once.
    ASSERT_TRUE(Hvl::geo2::db::read_header_records(path, records));
    EXPECT_EQ(records.at(272).size(), 1u);
    EXPECT_EQ(records.at(153).size(), 1u);
}

TEST(ProjectCrsRecords, SizeRulesOfTheTypedAccessors)
{
    header_records records;
    // Four sizes against a four-byte type: none, three bytes, five bytes and exactly four.
    records[272] = {{}, {1, 2, 3}, {1, 0, 0, 0, 9}, {4, 0, 0, 0}};
    uint32_t value = 99;
    EXPECT_FALSE(Hvl::geo2::db::get_record(records, 272, 0, value)); // empty
    // A failed read leaves the caller's value alone.
    EXPECT_EQ(value, 99u);
    ASSERT_TRUE(Hvl::geo2::db::get_record(records, 272, 1, value)); // zero-extended
    // The bytes are read lowest first and the missing fourth counts as zero: 1, 2, 3 gives
    // 0x030201, not 0x010203.
    EXPECT_EQ(value, 0x030201u);
    EXPECT_FALSE(Hvl::geo2::db::get_record(records, 272, 2, value)); // longer than the type
    EXPECT_TRUE(Hvl::geo2::db::get_record(records, 272, 3, value));
    EXPECT_EQ(value, 4u);
    EXPECT_FALSE(Hvl::geo2::db::get_record(records, 272, 4, value)); // past the list
    EXPECT_FALSE(Hvl::geo2::db::get_record(records, 13, 0, value));  // absent type
    // The list holds only the records that could be read, two of the four here, so a position in
    // it is not the index of the record.
    EXPECT_EQ(Hvl::geo2::db::get_records<uint32_t>(records, 272), (std::vector<uint32_t>{0x030201u, 4u}));
    EXPECT_TRUE(Hvl::geo2::db::get_records<uint32_t>(records, 13).empty());
    Hvl::geo2::db::blob_header header{};
    // Three 32-bit fields in a row: the object id, the number of chunks and the number of bytes.
    records[269] = {u32_bytes({5, 1, 30})};
    ASSERT_TRUE(Hvl::geo2::db::get_record(records, 269, 0, header));
    EXPECT_EQ(header.object_id, 5u);
    EXPECT_EQ(header.chunk_count, 1u);
    EXPECT_EQ(header.byte_count, 30u);
}

TEST(ProjectCrsStored, TextStoredByTheDefinitionsLibrary)
{
    header_list h;
    h.utm31_wgs84();
    // Longer than one chunk.
    const std::string text = "PROJCS[\"Stored\"," + std::string(3000, ' ') + "]";
    h.list.SetWkt(text, -1);
    header_records records;
    ASSERT_TRUE(Hvl::geo2::db::read_header_records(h.write(crs_file("stored")), records));
    EXPECT_EQ(records.at(270).size(), 2u);
    EXPECT_EQ(Hvl::geo2::db::stored_crs_wkt(records), text);
}

TEST(ProjectCrsStored, BrokenObjectsGiveNoText)
{
    const std::string text = "GEOGCS[\"x\"]";
    const auto stream = wkt_stream("application/vnd.hvl.wkt1", text);
    struct broken_case {
        const char* legend;
        header_records records;
        std::string expected;
    };
    // A sound object in its three parts, tied together by id 4: record 272 names the object
    // holding the text, 269 describes it and 270 carries its bytes. Each case below spoils one
    // thing; the argument is the byte count written into the chunk.
    auto base = [&](uint32_t count) {
        header_records r;
        r[272] = {u32_bytes({4})};
        r[269] = {u32_bytes({4, 1, static_cast<uint32_t>(stream.size())})};
        r[270] = {chunk_bytes(4, 0, stream, count)};
        return r;
    };
    std::vector<broken_case> cases;
    // The unspoilt object must give its text. Without this case the empty results below could have
    // any cause.
    cases.push_back({"whole", base(static_cast<uint32_t>(stream.size())), text});
    // One byte more than the 2048 a chunk can hold.
    cases.push_back({"a chunk count above the chunk's capacity", base(2049), ""});
    {
        auto r = base(static_cast<uint32_t>(stream.size()));
        // The header promises two chunks, but only the one with index 0 exists. The incomplete
        // object is dropped altogether instead of giving the part that is there.
        r[269] = {u32_bytes({4, 2, 0})};
        cases.push_back({"a missing chunk", r, ""});
    }
    {
        auto r = base(static_cast<uint32_t>(stream.size()));
        // The header and the chunk are still present, but nothing says which object is the text.
        r.erase(272);
        cases.push_back({"no WKT1 record", r, ""});
    }
    {
        auto r = base(static_cast<uint32_t>(stream.size()));
        // The sound header of object 4 is still in the list. One header of 20 bytes instead of 12
        // is enough to lose the text.
        r[269].push_back(std::vector<uint8_t>(20, 0));
        cases.push_back({"a header record longer than its layout", r, ""});
    }
    {
        header_records r = base(0);
        const auto shape = wkt_stream(kVesselShapeKind, text);
        // The stream is well formed and holds the same text; only the content type in front of it
        // differs, and that alone decides.
        r[270] = {chunk_bytes(4, 0, shape, static_cast<uint32_t>(shape.size()))};
        cases.push_back({"the vessel-shape content type", r, ""});
    }
    {
        const auto empty = wkt_stream("application/vnd.hvl.wkt1", "");
        header_records r = base(0);
        r[270] = {chunk_bytes(4, 0, empty, static_cast<uint32_t>(empty.size()))};
        cases.push_back({"a text length of 0", r, ""});
    }
    // The chunk ends three bytes before the text does. The result is then the archive's message
    // and not an empty string, so a non-empty result is not yet proof of a CRS text.
    cases.push_back({"an object cut short", base(static_cast<uint32_t>(stream.size() - 3)),
                     "Hvl archive exception: Tried to serialize outside block - code: \"7\""});
    for (const broken_case& c : cases)
        EXPECT_EQ(Hvl::geo2::db::stored_crs_wkt(c.records), c.expected) << c.legend;
}

TEST(ProjectCrsStored, TwoHeadersOfOneObjectAppendTheChunksTwice)
{
    // A stream whose text is a second copy of the stream itself.
    const std::string kind = "application/vnd.hvl.wkt1";
    bytes_writer w;
    // The 1 stands where the object's size belongs, and the expected text is much longer than
    // that: the result follows from the text length written next.
    w.u32(static_cast<uint32_t>(kind.size())).raw(std::vector<uint8_t>(kind.begin(), kind.end())).u32(1);
    // The stream so far has 4 + 24 + 4 = 32 bytes; with the length field itself it has 36. The
    // length is therefore that of one whole copy of the stream.
    const uint32_t length = static_cast<uint32_t>(w.bytes.size() + 4);
    w.u32(length);
    const std::vector<uint8_t> stream = w.bytes;
    header_records r;
    r[272] = {u32_bytes({9})};
    // The byte count in the header is 0 and the text is still expected below, so the reader has to
    // go by the count in the chunk.
    r[269] = {u32_bytes({9, 1, 0})};
    r[270] = {chunk_bytes(9, 0, stream, static_cast<uint32_t>(stream.size()))};
    // With one header the stream ends right after the length field, and none of the 36 bytes it
    // announces are there.
    EXPECT_EQ(Hvl::geo2::db::stored_crs_wkt(r).find('['), std::string::npos); // cut short once
    // A second header for the same object makes the reader append its chunk again. The second copy
    // then supplies the 36 bytes, and the text is the stream itself.
    r[269].push_back(u32_bytes({9, 1, 0}));
    const std::string expected(stream.begin(), stream.end());
    EXPECT_EQ(Hvl::geo2::db::stored_crs_wkt(r), expected);
}

TEST(ProjectCrsText, MissingPathGivesNoText)
{
    EXPECT_EQ(Hvl::geo2::db::project_crs_text(hdbtest::scratch_folder("gone") + "gone.hdb"), "");
    EXPECT_EQ(Hvl::geo2::db::project_crs_wkt(hdbtest::scratch_folder("gone") + "gone.hdb"), "");
}

TEST(ProjectCrsText, StoredTextFirstElseTheHeaderRecords)
{
    header_list h;
    h.ed50_utm31();
    // The text made from the header records alone, with nothing stored. It is the reference for
    // every fallback below.
    const std::string parsed = Hvl::geo2::db::project_crs_wkt(h.write(crs_file("parsed")));
    ASSERT_NE(parsed.find("PROJCS["), std::string::npos);
    EXPECT_NE(parsed.find("ED50"), std::string::npos);

    // A stored text is taken as it is, the records not parsed.
    header_list stored = h;
    stored.list.SetWkt("GEOGCS[\"Stored instead\"]", -1);
    EXPECT_EQ(Hvl::geo2::db::project_crs_text(stored.write(crs_file("stored"))), "GEOGCS[\"Stored instead\"]");

    // A bare name, or a stored object of another kind, falls back.
    header_list bare = h;
    bare.list.SetWkt("ED50 / UTM zone 31N", -1);
    EXPECT_EQ(Hvl::geo2::db::project_crs_text(bare.write(crs_file("bare"))), parsed);
    header_list shape = h;
    // Record 272 leads to an object that exists and holds a readable text, but its content type is
    // that of a vessel shape, so the header records are used instead.
    shape.list.WriteBlob(1, kVesselShapeKind, wkt_stream(kWktKind, "GEOGCS[\"x\"]"));
    const int32_t id = 1;
    shape.list.AddEntry(272, 4, &id);
    EXPECT_EQ(Hvl::geo2::db::project_crs_text(shape.write(crs_file("shape"))), parsed);

    // A file the parser refuses has no text.
    const std::string empty = crs_file("empty");
    // The file exists but announces no blocks at all.
    hdbtest::write_bytes(empty, bytes_writer().u32(0).bytes);
    EXPECT_EQ(Hvl::geo2::db::project_crs_text(empty), "");
}

// A missing dataset fails the test here instead of skipping it. GTEST_FAIL returns from the
// enclosing function, so the macro can only stand in a function returning void, such as a test
// body. The do-while makes it a single statement.
#define PROJECT_CRS_REQUIRE_PROCESS_REGISTRY()                                                                     \
    do {                                                                                                           \
        if (!process_manager_support::process_registry_loaded())                                                   \
            GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;                                 \
    } while (0)

// A code missing from the data file throws in at() and fails the test, so an empty text never
// passes for a definition.
std::string project_crs_projinfo(int code) { return mgrtest::keyed_lines("projinfo_wkt1.txt").at(std::to_string(code)); }

TEST(ProjectCrsRegistration, NoTextNeverReachesTheTransformManager)
{
    PROJECT_CRS_REQUIRE_PROCESS_REGISTRY();
    Hvl::geo2::TransformManager& manager = process_manager_support::process_manager();
    const std::string refused = crs_file("refused");
    hdbtest::write_bytes(refused, bytes_writer().u32(0).bytes);
    // Three ways of having no text: no such file, no such folder, and a file that is there but has
    // no blocks.
    const std::string paths[] = {hdbtest::scratch_folder("absent") + "absent.hdb",
                                 hdbtest::scratch_folder("absent") + "no/such/folder/project.hdb", refused};
    for (const std::string& path : paths) {
        // The process-wide manager is shared with other tests, so its sizes are compared before
        // and after and not with fixed numbers.
        const size_t cached = manager.Catalogue()->Cache().size();
        const size_t entries = manager.CrsCount();
        EXPECT_EQ(Hvl::geo2::db::add_project_crs(path, false), "") << path;
        EXPECT_EQ(Hvl::geo2::db::add_project_crs(path, true), "") << path;
        // Through the project settings' registration, installed by this library.
        EXPECT_EQ(Hvl::geo2::db::register_project_crs(path, false), "") << path;
        // The manager would accept an empty text and make the empty CRS of it. The missing text
        // has to be noticed before the manager is asked, or the counts would grow.
        EXPECT_EQ(manager.Catalogue()->Cache().size(), cached) << path;
        EXPECT_EQ(manager.CrsCount(), entries) << path;
    }
}

TEST(ProjectCrsRegistration, StoredTextComesBackAsTheManagerAddsIt)
{
    PROJECT_CRS_REQUIRE_PROCESS_REGISTRY();
    Hvl::geo2::TransformManager& manager = process_manager_support::process_manager();
    // The records say ED50; the stored text, WGS 84 / UTM 31N, is what counts.
    header_list h;
    h.ed50_utm31();
    const std::string stored = project_crs_projinfo(32631);
    h.list.SetWkt(stored, -1);
    const std::string file = h.write(crs_file("registered"));
    const std::string added = Hvl::geo2::db::add_project_crs(file, false);
    ASSERT_FALSE(added.empty());
    // The catalogue's own text of EPSG 32631.
    EXPECT_NE(added.find("AUTHORITY[\"EPSG\",\"32631\"]]"), std::string::npos) << added;
    EXPECT_EQ(added.find("ED50"), std::string::npos) << added;
    // What comes back is not the text stored in the file but the one the manager answers for it.
    // Callers have to keep the returned text.
    EXPECT_NE(added, stored);
    EXPECT_EQ(added, manager.AddCrsFromWkt(stored, 0));
    // The registration used by the project settings leads to the same result as the direct call.
    EXPECT_EQ(Hvl::geo2::db::register_project_crs(file, false), added);
}

TEST(ProjectCrsRegistration, ProjectSettingsRegisterTheDatabaseCrs)
{
    PROJECT_CRS_REQUIRE_PROCESS_REGISTRY();
    Hvl::geo2::TransformManager& manager = process_manager_support::process_manager();
    survey_project_fixture::ScratchProject project("project_crs");
    // The settings name "geodesy.gdb" in the project's database folder.
    std::filesystem::create_directories(project.folder / "Database");
    header_list h;
    h.ed50_utm31();
    const std::string database = h.write((project.folder / "Database" / "geodesy.gdb").string());
    // The expected text is made in the two steps the registration combines: read the text of the
    // database, then add it to the manager. The check for ED50 makes sure that it is not empty,
    // since an empty text would match settings that registered nothing.
    const std::string expected = manager.AddCrsFromWkt(Hvl::geo2::db::project_crs_text(database), 0);
    ASSERT_NE(expected.find("ED50"), std::string::npos) << expected;

    CProjectSettings ps(FALSE, 0);
    EXPECT_EQ(ps.GetData().m_strCrsWkt, ""); // read without the register flag
    // The CRS text of the settings is empty after construction and is filled by this call.
    EXPECT_TRUE(ps.RegisterProjectCrs(false));
    EXPECT_EQ(std::string(ps.GetData().m_strCrsWkt.GetString()), expected);

    // A load with the register flag, in mode 0, of a project without its
    // information file writes the text into the file it makes.
    const std::filesystem::path information = project.folder / "hvl.project";
    std::filesystem::remove(information);
    CProjectSettings loader(FALSE, 0);
    // Removed a second time after the constructor has run, so that the file found below can only
    // have been made by Load.
    std::filesystem::remove(information);
    ASSERT_TRUE(loader.Load(nullptr, FALSE, TRUE));
    ASSERT_TRUE(std::filesystem::exists(information));
    boost::property_tree::ptree tree;
    // Without trimming, the line breaks and indents between the elements would be read as content
    // too.
    boost::property_tree::read_xml(information.string(), tree, boost::property_tree::xml_parser::trim_whitespace);
    // The text has to survive the XML unchanged, quotation marks included; get throws if the
    // element is missing.
    EXPECT_EQ(tree.get<std::string>("crs_wkt"), expected);
    EXPECT_EQ(std::string(loader.GetData().m_strCrsWkt.GetString()), expected);
}

// tests/data/hdb_round_trip.txt: easting northing | latitude longitude on
// WGS 84, from cs2cs (make_hdb_round_trip.sh).
std::vector<std::pair<vertex3, vertex3>> round_trip_references(const std::string& section)
{
    std::vector<std::pair<vertex3, vertex3>> rows;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/hdb_round_trip.txt");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // Headings have to be recognised before comments, because both begin with '#'. Each
        // heading switches reading on or off, so a section ends where the next one starts.
        if (line.rfind("## ", 0) == 0) {
            inside = line.substr(3) == section;
            continue;
        }
        if (!inside || line.empty() || line[0] == '#')
            continue;
        std::istringstream f(line);
        vertex3 grid, geographic;
        char bar;
        // The file has the latitude first, while a vertex holds the longitude in x and the
        // latitude in y, so the last two columns are read crosswise. The character variable takes
        // up the bar between the pairs.
        f >> grid.x >> grid.y >> bar >> geographic.y >> geographic.x;
        rows.emplace_back(grid, geographic);
    }
    return rows;
}

TEST(ProjectCrsRoundTrip, PositionsAgreeWithTheOlderGeodesyAndProj)
{
    PROJECT_CRS_REQUIRE_PROCESS_REGISTRY();
    // Each case pairs a section of the reference file with the member function that fills the
    // header list for it, so the set-up and the expected positions must describe the same CRS.
    struct trip_case {
        const char* section;
        void (header_list::*fill)();
    };
    const trip_case cases[] = {{"WGS 84 / UTM 31N", &header_list::utm31_wgs84},
                               {"ED50 / UTM 31N", &header_list::ed50_utm31}};
    for (const trip_case& c : cases) {
        SCOPED_TRACE(c.section);
        header_list h;
        (h.*c.fill)();
        const std::string database = h.write(crs_file("trip"));
        const std::string text = Hvl::geo2::db::project_crs_text(database);
        ASSERT_FALSE(text.empty());
        // The first way: the WKT text is built straight into a coordinate manager, without the
        // transform manager.
        coordinate_manager read_back;
        Hvl::geo2::wkt::object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text(text, read_back, true)) << text;
        // The manager is prepared before its datums are searched and before any point is
        // converted.
        read_back.prepare_if_needed();
        const int32_t wgs84 = read_back.find_wgs84_datum_index(false);
        ASSERT_GE(wgs84, 0) << text;

        // At start-up: registered with the transform manager, the text it
        // answers read back as a CRS entry, moved to WGS 84.
        Hvl::geo2::TransformManager& manager = process_manager_support::process_manager();
        const std::string added = Hvl::geo2::db::add_project_crs(database, false);
        ASSERT_FALSE(added.empty());
        // The text answered by the registration is registered, not the one read from the file, so
        // the rewritten definition is what gets tested.
        const Hvl::geo2::CrsHandle project(manager.RegisterCrs(added));
        const Hvl::geo2::CrsHandle wgs84_crs(manager.RegisterCrs(project_crs_projinfo(4326)));
        ASSERT_TRUE(project.IsValid()) << added;
        ASSERT_TRUE(project.IsProjected()) << added;
        ASSERT_TRUE(wgs84_crs.IsValid());
        Hvl::geo2::CrsTransform* to_wgs84 = manager.GetTransform(project, wgs84_crs, 0);
        ASSERT_NE(to_wgs84, nullptr) << added;

        // The defaults belong to the class and not to one object, so what an earlier case or test
        // left there could influence this one. They are cleared again after the last case.
        CDatumTrafo::ClearDefaults();
        // The older geodesy works from the header records themselves and never sees the WKT text,
        // which makes it an independent check on the writer and the reader.
        CDatumTrafo older(&h.list, nullptr, -1, -1, 0);
        ASSERT_TRUE(older.IsBuilt());
        const auto rows = round_trip_references(c.section);
        // A missing file or a misspelt section would give no rows, and the loop below would then
        // check nothing.
        ASSERT_EQ(rows.size(), 3u);
        for (const auto& [grid, geographic] : rows) {
            read_back.set_input(grid, read_back.find_current_datum_index(), crs_projected_metres);
            const vertex3 w = read_back.get_output(wgs84, crs_geographic_degrees);
            // As the driver converts: grid of the Survey Datum to WGS 84.
            double p[3] = {grid.x, grid.y, 0.0};
            BOOL ok = FALSE;
            older.Transform(p, 1, 0, 0, -2, FALSE, &ok);
            ASSERT_TRUE(ok);
            constexpr double trip_tol_deg = 1e-8; // about 1 mm on the ground
            // Each position is checked twice: against the older geodesy and against the values
            // from PROJ, so that an error shared by two of them still shows.
            EXPECT_NEAR(w.y, p[0], trip_tol_deg);
            EXPECT_NEAR(w.x, p[1], trip_tol_deg);
            EXPECT_NEAR(w.y, geographic.y, trip_tol_deg);
            EXPECT_NEAR(w.x, geographic.x, trip_tol_deg);

            // TransformPoints overwrites its arguments. The variables hold easting and northing
            // until the call and are named for what they hold after it.
            double lon = grid.x;
            double lat = grid.y;
            to_wgs84->TransformPoints(1, &lon, &lat);
            // The status is checked first, since after a failed conversion the coordinates would
            // say nothing about the transform.
            ASSERT_EQ(to_wgs84->Status(), 0) << to_wgs84->StatusText();
            EXPECT_NEAR(lat, p[0], trip_tol_deg);
            EXPECT_NEAR(lon, p[1], trip_tol_deg);
            EXPECT_NEAR(lat, geographic.y, trip_tol_deg);
            EXPECT_NEAR(lon, geographic.x, trip_tol_deg);
        }
    }
    CDatumTrafo::ClearDefaults();
}

} // namespace
