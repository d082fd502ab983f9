// The project database reader: the block table, the header block and its
// record index, with files the definitions library writes and files cut or
// forged byte by byte.
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/tests/hdb_fixture.h"
#include "geo2/manager/unit_names.h"

#include "cad/zmt_reader.h"
#include "geo2/objects/geo_error.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using hdbtest::bytes_writer;
using Hvl::geo2::db::hdb_parser;
using Hvl::geo2::db::record_index;

// Builds the 72 data bytes of a type 13 record: a number at 0, the datum name at 4, the ellipsoid
// name at 23 and three doubles at 48, 56 and 64, the last ending exactly at 72. The zero fill ends
// both texts and leaves the bytes in between at zero.
std::vector<uint8_t> datum_data(int32_t id, const char* name)
{
    std::vector<uint8_t> d(72, 0);
    hdbtest::put(d, 0, id);
    hdbtest::put_text(d, 4, name);
    hdbtest::put_text(d, 23, "WGS 84");
    hdbtest::put(d, 48, 6378137.0);
    hdbtest::put(d, 56, 1.0);
    hdbtest::put(d, 64, 298.257223563);
    return d;
}

// Parses bytes from memory.
hdb_parser parse_bytes(const std::vector<uint8_t>& bytes)
{
    // Both streams are locals that end with this call, while the parser is returned. The tests can
    // therefore look only at what the constructor has already read.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    Hvl::read_stream stream(in, bytes.size());
    return hdb_parser(stream, false);
}

// Turns the outcome into text, so a test can compare the whole message. An exception that is not a
// geo_error passes through to the caller.
std::string parse_error(const std::vector<uint8_t>& bytes)
{
    try {
        (void)parse_bytes(bytes);
    } catch (const Hvl::geo2::geo_error& e) {
        return e.what();
    }
    // Reached when parsing succeeds; it differs from the expected messages, so a missing exception
    // fails the comparison.
    return "no error";
}

// The bytes are a 32-bit block count, then for each block its 32-bit type, its 32-bit size and its
// data. Each case ends in the same message, whether block 33 is absent, cannot be reached or has
// no records.
TEST(HdbParser, WithoutHeaderBlockNoRecordIsAvailable)
{
    const std::string none = "hdb parser - no P2/94 record available";
    EXPECT_EQ(parse_error(bytes_writer().u32(0).bytes), none);
    EXPECT_EQ(parse_error(bytes_writer().u32(2).block(7, {1, 2, 3}).block(9, {}).bytes), none);
    // A block table that claims more blocks than it holds.
    EXPECT_EQ(parse_error(bytes_writer().u32(3).block(7, {1, 2}).bytes), none);
    // A block whose size runs past the file before block 33.
    EXPECT_EQ(parse_error(bytes_writer().u32(2).u32(7).u32(1000).fill(10).bytes), none);
    // An empty file, and an empty header block.
    EXPECT_EQ(parse_error({}), none);
    EXPECT_EQ(parse_error(bytes_writer().u32(1).block(33, {}).bytes), none);
}

TEST(HdbParser, MissingFileCannotBeOpened)
{
    try {
        hdb_parser parser(std::filesystem::path(hdbtest::scratch_folder("missing") + "none.hdb"), false);
        FAIL() << "opened a missing file";
    } catch (const Hvl::geo2::geo_error& e) {
        EXPECT_STREQ(e.what(), "hdb parser - could not open file stream");
    }
}

TEST(HdbParser, HeaderBlockLargerThanTheRestOfTheFileIsRefused)
{
    // Block 33 claims 100 bytes and the one record after it is shorter. Unlike an oversized block
    // ahead of it, which counts as no header found, this raises a read error.
    const auto bytes = bytes_writer().u32(1).u32(33).u32(100).record(13, datum_data(1, "WGS 84")).bytes;
    EXPECT_THROW(parse_bytes(bytes), Hvl::array_read_error);
}

TEST(HdbParser, BlockFoundAfterOtherBlocks)
{
    std::vector<uint8_t> header = bytes_writer().record(13, datum_data(1, "WGS 84")).bytes;
    const auto bytes = bytes_writer().u32(3).block(5, {9, 9, 9, 9}).block(33, header).block(40, {1}).bytes;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    Hvl::read_stream stream(in, bytes.size());
    const auto [position, size] = Hvl::geo2::db::find_header_block(stream);
    // The position is that of the block's data, not of its head: 4 bytes of block count, 12 for
    // block 5 (8 of head, 4 of data) and 8 for the head of block 33 give 24.
    EXPECT_EQ(position, 4u + 12u + 8u);
    EXPECT_EQ(size, header.size());
    const hdb_parser parser = parse_bytes(bytes);
    EXPECT_EQ(parser.manager.datum_count(), 1);
    EXPECT_EQ(parser.manager.current_datum_name(), "WGS 84");
}

TEST(HdbParser, IndexKeepsFileOrderAndPassesOverTypeZero)
{
    // The type 0 record sits between the others on purpose: its 30 bytes must still be stepped
    // over by their size, or the records behind it would be read from the wrong place.
    const auto block = bytes_writer()
                           .record(13, datum_data(1, "First"))
                           .record(0, std::vector<uint8_t>(30, 0xAB))
                           .record(153, std::vector<uint8_t>(48, 0))
                           .record(13, datum_data(2, "Second"))
                           .bytes;
    record_index index;
    Hvl::geo2::db::index_header_records(block, index);
    EXPECT_EQ(index.count(0), 0u);
    ASSERT_EQ(index.at(13).size(), 2u);
    EXPECT_EQ(index.at(13)[0].text(4, 19), "First");
    EXPECT_EQ(index.at(13)[1].text(4, 19), "Second");
    EXPECT_EQ(index.at(153).size(), 1u);

    // The same block through the whole parser: the order of the records becomes the numbering of
    // the datums.
    const hdb_parser parser = parse_bytes(bytes_writer().u32(1).block(33, block).bytes);
    ASSERT_EQ(parser.manager.datum_count(), 2);
    EXPECT_EQ(parser.manager.datum_name(0), "First");
    EXPECT_EQ(parser.manager.datum_name(1), "Second");
}

TEST(HdbParser, RecordsCutByTheBlockEndAreNotIndexed)
{
    const std::vector<uint8_t> whole = bytes_writer().record(13, datum_data(1, "Kept")).bytes;
    struct cut_case {
        const char* legend;
        std::vector<uint8_t> tail;
    };
    // A record head takes 9 bytes: a 32-bit data size, one byte and a 32-bit type. The last size
    // is 2^32 - 9, so adding the head in 32 bits gives 0 and a bounds check on that sum would let
    // the record through.
    const cut_case cases[] = {
        {"a block ending inside a record head", {0x48, 0, 0, 0, 0, 13}},
        {"a record whose data run past the block", bytes_writer().u32(72).u8(0).u32(13).fill(40).bytes},
        {"a record without its link field", bytes_writer().u32(72).u8(0).u32(13).raw(datum_data(2, "Cut")).bytes},
        {"a data size near 2^32", bytes_writer().u32(0xFFFFFFF7).u8(0).u32(13).fill(16).bytes},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Each case starts from a fresh copy with one complete record in front, which shows that a
        // cut tail does not cost the records before it.
        std::vector<uint8_t> block = whole;
        block.insert(block.end(), c.tail.begin(), c.tail.end());
        record_index index;
        Hvl::geo2::db::index_header_records(block, index);
        ASSERT_EQ(index.at(13).size(), 1u);
        const hdb_parser parser = parse_bytes(bytes_writer().u32(1).block(33, block).bytes);
        EXPECT_EQ(parser.manager.datum_count(), 1);
    }
}

TEST(HdbParser, RecordsShorterThanTheirLayoutCountAsMissing)
{
    std::vector<uint8_t> short_datum = datum_data(1, "Short");
    // Byte 60 also falls inside the double at 56. The record is complete within its block, so it
    // is its layout that rules it out, not the block's end.
    short_datum.resize(60); // no inverse flattening
    const hdb_parser parser = parse_bytes(bytes_writer().u32(1).block(33, bytes_writer().record(13, short_datum).bytes).bytes);
    // No usable Datum Ellipsoid record: the manager stays as constructed.
    EXPECT_EQ(parser.manager.datum_count(), 0);
    EXPECT_FALSE(parser.manager.initialized());
    EXPECT_EQ(parser.manager.angular_unit().name(), Hvl::geo2::coordinate_manager().angular_unit().name());
}

TEST(HdbParser, WithoutDatumRecordTheManagerStaysEmpty)
{
    // Written to disk and opened by path, so this also runs the constructor that opens the file
    // itself.
    hdbtest::header_list headers;
    headers.survey_unit("foot", 0.3048);
    headers.projection(1, "UTM 31N");
    const std::string path = headers.write(hdbtest::scratch_folder("nodatum") + "project.hdb");
    const hdb_parser parser(std::filesystem::path(path), false);
    EXPECT_EQ(parser.manager.datum_count(), 0);
    // The file does hold a projection record, but without a datum it is not taken up.
    EXPECT_EQ(parser.manager.map_projection(), nullptr);
    // The survey unit was not read either: init did not run.
    EXPECT_NE(parser.manager.linear_unit().factor(), 0.3048);
}

// The name field runs from 4 to 23 and the ellipsoid name from 23 to 44. Filled to the last byte
// they leave no room for a terminator, so only the length passed to text() keeps the first from
// running into the second.
TEST(HdbParser, TextsEndAtTheirFieldWithoutNul)
{
    std::vector<uint8_t> d = datum_data(1, "");
    hdbtest::put_text(d, 4, std::string(19, 'D'));  // up to the ellipsoid name
    hdbtest::put_text(d, 23, std::string(21, 'E')); // up to the shift model id
    const auto block = bytes_writer().record(13, d).bytes;
    record_index index;
    Hvl::geo2::db::index_header_records(block, index);
    EXPECT_EQ(index.at(13)[0].text(4, 19), std::string(19, 'D'));
    EXPECT_EQ(index.at(13)[0].text(23, 21), std::string(21, 'E'));
    // A field reaching past the record ends with the record.
    const uint8_t letters[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    EXPECT_EQ((Hvl::geo2::db::header_record{letters, 8}.text(4, 40)), "EFGH");
    // A start beyond the record gives an empty text, so the offset has to be checked before the
    // length left is worked out.
    EXPECT_EQ((Hvl::geo2::db::header_record{letters, 8}.text(9, 40)), "");
    const hdb_parser parser = parse_bytes(bytes_writer().u32(1).block(33, block).bytes);
    ASSERT_EQ(parser.manager.datum_count(), 1);
    EXPECT_EQ(parser.manager.datum_name(0), std::string(19, 'D'));
    EXPECT_EQ(parser.manager.datum_at(0)->ellipsoid().name(), std::string(21, 'E'));
}

TEST(HdbParser, HemisphereLetters)
{
    struct hemisphere_case {
        char letter;
        double sign;
    };
    // S and W in either case make the angle negative; other letters, an unknown one and a zero
    // byte included, leave it positive.
    const hemisphere_case cases[] = {{'N', 1}, {'E', 1}, {'S', -1}, {'s', -1}, {'W', -1}, {'w', -1}, {'x', 1}, {0, 1}};
    for (const hemisphere_case& c : cases) {
        sDms dms;
        dms.degrees = 12;
        dms.minutes = 30;
        // 36 is exact in a float, so the sum below can be compared as doubles: 12 + 0.5 + 0.01 =
        // 12.51 degrees.
        dms.seconds = 36.0f;
        dms.hemisphere = c.letter;
        std::vector<uint8_t> data(16, 0);
        hdbtest::put(data, 0, dms);
        const Hvl::geo2::db::header_record r{data.data(), 16};
        EXPECT_DOUBLE_EQ(r.dms_degrees(0), c.sign * (12.0 + 30.0 / 60.0 + 36.0 / 3600.0)) << c.letter;
        // Cut short: nothing read past the record.
        const Hvl::geo2::db::header_record cut{data.data(), 15};
        // One byte short of the 16 gives 0.0, which a caller cannot tell from a true angle of
        // zero.
        EXPECT_EQ(cut.dms_degrees(0), 0.0);
    }
}

// The tolerance is relative to the factor. The ten-digit US survey foot is off by about 1.2e-12,
// or 4e-12 of its value, and so finds no unit.
TEST(UnitNamesForFactor, Table)
{
    struct unit_case {
        double factor;
        bool found;
        const char* name;
        const char* plural;
        const char* abbreviation;
        int32_t code;
    };
    const unit_case cases[] = {
        {1.0, true, "meter", "meters", "m", 100},
        {0.3048, true, "foot", "feet", "ft", 114},
        {0.304800609601219, true, "US survey foot", "US survey feet", "ftUS", 113},
        // Ten digits of the US survey foot are not within the relative 1e-12.
        {0.3048006096, false, "", "", "", 0},
        {1609.344, true, "mile", "miles", "mi", 104},
        {1609.347218694437, true, "US survey mile", "US survey miles", "miUS", 103},
        {0.201168, true, "link", "links", "lk", 115},
        {201.168, true, "furlong", "furlongs", "fur", 108},
        {1852.0, true, "nautical mile", "nautical miles", "NM", 102},
        {0.00432222222, true, "pica", "picas", "pc", 118},
        {0.00035277778, true, "point", "points", "pt", 119},
        {0.0, false, "", "", "", 0},
        {-0.3048, false, "", "", "", 0},
    };
    for (const unit_case& c : cases) {
        // Called without a second argument, a miss returns empty names, which is why the names are
        // compared for every row but code and factor only for a match.
        const Hvl::geo2::db::unit_names n = Hvl::geo2::db::unit_names_for_factor(c.factor);
        EXPECT_EQ(n.found, c.found) << c.factor;
        EXPECT_EQ(n.name, c.name) << c.factor;
        EXPECT_EQ(n.plural, c.plural) << c.factor;
        EXPECT_EQ(n.abbreviation, c.abbreviation) << c.factor;
        if (c.found) {
            EXPECT_EQ(n.code, c.code) << c.factor;
            EXPECT_NEAR(n.factor, c.factor, c.factor * 1e-12);
        }
    }
    // Without a match the record comes back as given.
    Hvl::geo2::db::unit_names given;
    given.name = "kept";
    given.code = 7;
    // 0.5 matches no unit, so the name and code set beforehand must survive the call.
    const auto back = Hvl::geo2::db::unit_names_for_factor(0.5, given);
    EXPECT_FALSE(back.found);
    EXPECT_EQ(back.name, "kept");
    EXPECT_EQ(back.code, 7);
}

} // namespace
