// Chunk iterator and tagged-record container.
#include "cad/zmt_container.h"

#include "test_zmt_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

using namespace zmt_bytes;
using Hvl::tdr_file;
using Hvl::zmt::file_iterator;

const std::string data_dir = std::string(HVL_TEST_DATA_DIR) + "/zmt/";

std::filesystem::path scratch(const std::string& name)
{
    const char* root = std::getenv("HVL_TEST_TMP");
    std::filesystem::path folder =
        std::filesystem::path(root ? root : "/tmp") / ("zmt_container_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ZmtTagText, ShowsLettersAndDigitsOnly)
{
    EXPECT_EQ(Hvl::zmt::tag_text(Hvl::zmt::make_tag("gl3d")), "gl3d");
    EXPECT_EQ(Hvl::zmt::tag_text(1400), "   x");
    EXPECT_EQ(Hvl::zmt::make_tag("grup"), 0x67727570u);
}

TEST(ZmtIterator, SignatureOnlyStreamIsEmpty)
{
    std::istringstream in(signature());
    file_iterator it(in, 0, 0);
    EXPECT_EQ(it.position(), 8u);
    EXPECT_TRUE(it == it.end());
}

TEST(ZmtIterator, SignatureVersionByte)
{
    std::string version5 = signature();
    version5[0] = char(0x85);
    std::istringstream in5(version5);
    EXPECT_EQ(file_iterator(in5, 0, 0).version(), 5);

    for (const std::string& bad : {std::string("\x01ZMT\r\n\x1a\n", 8), std::string("\x81ZMT\r\n\x1a\r", 8),
                                   std::string("\x81ZM", 3)}) {
        std::istringstream in(bad);
        try {
            file_iterator it(in, 0, 0);
            ADD_FAILURE() << "accepted a stream without signature";
        } catch (const Hvl::zmt::not_zmt_error& e) {
            EXPECT_STREQ(e.what(), "file stream does not start with a zmt header");
        }
    }
}

TEST(ZmtIterator, SignatureAtStartOffsetAndRange)
{
    // A stream inside a larger byte range: the range ends the iteration, not
    // the bytes after it.
    const std::string stream = signature() + chunk(tag("abcd"), "xyz");
    std::istringstream in("JUNK" + stream + "TRAILING BYTES");
    file_iterator it(in, 4, stream.size());
    EXPECT_EQ(it.header().tag, Hvl::zmt::make_tag("abcd"));
    EXPECT_EQ(it.size(), 3u);
    it.next();
    EXPECT_TRUE(it == it.end());
}

TEST(ZmtIterator, WalksSiblingsFixedTagsAndChildren)
{
    const std::string body = join({tag("Styl"), "s", tag("Font"), "123456", tag("Scmn"), "12345678",
                                   tag("Idnr"), le(uint32_t(9)), group_chunk({chunk(tag("name"), "ab")})});
    std::istringstream in(signature() + body);
    file_iterator it(in, 0, 0);
    std::vector<std::pair<std::string, uint32_t>> seen;
    for (const auto end = it.end(); it != end; it.next())
        seen.emplace_back(Hvl::zmt::tag_text(it.header().tag), it.size());
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"Styl", 1}, {"Font", 6}, {"Scmn", 8}, {"Idnr", 4}, {"grup", 12}};
    EXPECT_EQ(seen, expected);

    file_iterator again(in, 0, 0);
    for (int i = 0; i < 4; ++i)
        again.next();
    file_iterator child = again.children();
    EXPECT_EQ(child.header().tag, Hvl::zmt::make_tag("name"));
    char payload[2];
    in.read(payload, 2); // the stream stands at the payload after header()
    EXPECT_EQ(std::string(payload, 2), "ab");
    child.next();
    EXPECT_TRUE(child == child.end());
}

TEST(ZmtIterator, DataRunsToEndOfParent)
{
    std::istringstream in(signature() + group_chunk({tag("Data"), "12345"}));
    file_iterator it(in, 0, 0);
    file_iterator child = it.children();
    EXPECT_EQ(child.header().tag, Hvl::zmt::tags::Data);
    EXPECT_EQ(child.size(), 5u);
}

TEST(ZmtIterator, LeafHasNoChildren)
{
    std::istringstream in(signature() + chunk(tag("name"), "x"));
    file_iterator it(in, 0, 0);
    try {
        it.children();
        ADD_FAILURE();
    } catch (const Hvl::zmt::descend_error& e) {
        EXPECT_STREQ(e.what(), "cannot descend into non-hierarchical block");
    }
}

TEST(ZmtIterator, ChildMustFitItsParent)
{
    // The child claims exactly the parent's payload: accepted.
    const std::string exact = chunk(tag("grup"), chunk(tag("name"), "abc"), 1);
    std::istringstream in_exact(signature() + exact);
    file_iterator ok(in_exact, 0, 0);
    EXPECT_EQ(ok.children().size(), 3u);

    // One byte more than the parent holds, though the stream has it.
    std::string over = chunk(tag("grup"), chunk(tag("name"), "abc"), 1);
    over[over.size() - 3 - 4] = 4; // the child's size field
    std::istringstream in_over(signature() + over + "zzzz");
    file_iterator it(in_over, 0, 0);
    file_iterator child = it.children();
    try {
        child.header();
        ADD_FAILURE();
    } catch (const Hvl::zmt::unexpected_eof_error& e) {
        EXPECT_STREQ(e.what(), "file stream ends unexpectedly");
    }
}

TEST(ZmtIterator, TruncatedHeadersAndPayloads)
{
    for (const std::string& tail : {std::string("pu"), tag("grup") + "\x01",
                                    chunk(tag("abcd"), "xyz").substr(0, 12), tag("Idnr") + "12"}) {
        std::istringstream in(signature() + tail);
        file_iterator it(in, 0, 0);
        EXPECT_THROW(it.header(), Hvl::zmt::unexpected_eof_error) << tail.size();
    }
}

TEST(ZmtIterator, AssignmentStaysWithinOneStream)
{
    std::istringstream a(signature() + chunk(tag("abcd"), "x")), b(signature());
    file_iterator ia(a, 0, 0), ib(b, 0, 0);
    file_iterator copy = ia;
    copy.next();
    ia = copy;
    EXPECT_TRUE(ia == ia.end());
    try {
        ia = ib;
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cross-file iterator assign");
    }
}

TEST(ZmtIterator, StreamWithoutSignature)
{
    std::istringstream in(chunk(tag("abcd"), "xy"));
    file_iterator it(in, 0, 0, file_iterator::no_signature);
    EXPECT_EQ(it.version(), 1);
    EXPECT_EQ(it.size(), 2u);
    it.next();
    EXPECT_TRUE(it == it.end());
}

struct header_case {
    const char* file;
    int status;
};

TEST(ZmtContainer, HeaderStatus)
{
    const header_case cases[] = {
        {"container_classic.tdr", tdr_file::header_good},
        {"container_little.tdr", tdr_file::header_good},
        {"container_version3.tdr", tdr_file::header_bad_version},
        {"container_no_end.tdr", tdr_file::header_no_end_record},
        {"worked_line.zmt", tdr_file::header_no_marker_line},
    };
    for (const auto& c : cases) {
        tdr_file file(true);
        ASSERT_EQ(file.open(data_dir + c.file, "rb"), 0) << c.file;
        EXPECT_EQ(file.read_header(false, false), c.status) << c.file;
    }
}

TEST(ZmtContainer, HeaderWordsLinesAndFirstRecord)
{
    tdr_file file;
    ASSERT_EQ(file.open(data_dir + "container_no_end.tdr", "rb"), 0);
    EXPECT_EQ(file.read_header(false, false), tdr_file::header_no_end_record);
    EXPECT_EQ(file.format_word(), "TDR");
    EXPECT_EQ(file.version_word(), "2.1");
    EXPECT_TRUE(file.binary());
    ASSERT_EQ(file.header_lines().size(), 1u);
    EXPECT_EQ(file.header_lines()[0], "% made by make_fixtures.py\n");
    // After the scan of 1000 records the stream is back at the first one.
    EXPECT_EQ(uint64_t(file.stream().tellg()), file.first_record_position());
    uint64_t length = 0;
    EXPECT_EQ(file.read_record_header(length), 5u);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(file.current_record_name(), "UNKNOWN TAG ID: 5");
}

TEST(ZmtContainer, RecordHeadersInBothForms)
{
    struct record_case {
        const char* file;
        uint64_t zmt_length;
    };
    for (const auto& c :
         {record_case{"container_classic.tdr", 126}, record_case{"container_big_extended.tdr", 126}}) {
        tdr_file file(true);
        ASSERT_EQ(file.open(data_dir + c.file, "rb"), 0);
        ASSERT_EQ(file.read_header(false, false), 0);
        uint64_t length = 0;
        EXPECT_EQ(file.read_record_header(length), tdr_file::kind_zmt) << c.file;
        EXPECT_EQ(length, c.zmt_length + 32);
        EXPECT_EQ(file.current_record_name(), "SD_ZMT");
        EXPECT_EQ(file.read_record_header(length), tdr_file::kind_zmt_data);
        EXPECT_EQ(length, c.zmt_length);
        EXPECT_EQ(file.current_record_name(), "SD_ZMT_DATA");
        EXPECT_EQ(uint64_t(file.stream().tellg()), file.payload_position());
    }
}

TEST(ZmtContainer, SixtyFourBitSize)
{
    tdr_file file(true);
    ASSERT_EQ(file.open(data_dir + "container_64bit_size.tdr", "rb"), 0);
    file.read_header(true, false);
    uint64_t length = 0;
    EXPECT_EQ(file.read_record_header(length), tdr_file::kind_zmt);
    EXPECT_EQ(length, 5000000000u);
}

std::string classic_header(uint32_t kind, int32_t size)
{
    std::string h(32, '\0');
    for (int i = 0; i < 4; ++i) {
        h[size_t(i)] = char(kind >> (24 - 8 * i));
        h[size_t(4 + i)] = char(uint32_t(size) >> (24 - 8 * i));
    }
    return h;
}

TEST(ZmtContainer, NegativeClassicSizeIsBoundedByTheFile)
{
    // An extended record with a huge 64-bit size, then a classic record whose
    // size is negative: the classic record must not take the stale size.
    std::string extended(32, '\0');
    extended[0] = 5;
    const int32_t minus_one = -1;
    std::memcpy(&extended[4], &minus_one, 4);
    extended[10] = 1;
    extended[12] = 1;
    const int64_t huge = 5000000000;
    std::memcpy(&extended[15], &huge, 8);
    const std::string body = "%% TDR 2.1 Binary\n%%\f\n" + extended + classic_header(7, -1) + "0123456789";
    const auto path = scratch("negative_size.tdr");
    write_file(path, body);

    tdr_file file(true);
    ASSERT_EQ(file.open(path.string(), "rb"), 0);
    file.read_header(true, false);
    uint64_t length = 0;
    EXPECT_EQ(file.read_record_header(length), 5u);
    EXPECT_EQ(length, 5000000000u);
    file.stream().seekg(std::streamoff(file.payload_position())); // the classic header follows at once
    EXPECT_EQ(file.read_record_header(length), 7u);
    EXPECT_EQ(length, 10u);
}

TEST(ZmtContainer, ShortRecordHeaderKeepsThePreviousKind)
{
    const auto path = scratch("short_header.tdr");
    write_file(path, "%% TDR 2.1 Binary\n%%\f\n" + classic_header(10640, 0) + std::string(10, '\0'));
    tdr_file file(true);
    ASSERT_EQ(file.open(path.string(), "rb"), 0);
    EXPECT_EQ(file.read_header(false, false), tdr_file::header_no_end_record);
    uint64_t length = 0;
    EXPECT_EQ(file.read_record_header(length), 10640u);
    EXPECT_EQ(file.read_record_header(length), 10640u);
    EXPECT_TRUE(file.failed());
}

TEST(ZmtContainer, OpenFailures)
{
    tdr_file file;
    EXPECT_EQ(file.open(scratch("missing.tdr").string(), "rb"), -1);
    EXPECT_EQ(file.open("", "rb"), -1);
    EXPECT_EQ(file.open_state(), tdr_file::state_closed);
    ASSERT_EQ(file.open(data_dir + "container_classic.tdr", "rb"), 0);
    EXPECT_EQ(file.open_state(), tdr_file::state_read);
    file.close();
    EXPECT_EQ(file.open_state(), tdr_file::state_closed);
}

TEST(ZmtContainer, RecordNames)
{
    EXPECT_EQ(tdr_file::record_name(999999999), "EOF");
    EXPECT_EQ(tdr_file::record_name(10572), "SD_MWBEAM");
    EXPECT_EQ(tdr_file::record_name(10592), "SD_INTERPRETATION");
    EXPECT_EQ(tdr_file::record_name(10625), "SD_DYNAMICPOINTS");
    EXPECT_EQ(tdr_file::record_name(12345), "UNKNOWN TAG ID: 12345");
}

} // namespace
