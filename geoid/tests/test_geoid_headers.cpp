// Headers of the model data files, read for the catalogue's definitions.
#include "geoid/GeoidFileHeaders.h"

#include "geoid/GeoidInfo.h"
#include "geoid/tests/geoid_model_env.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using geoid_test::Put;

// A definition of the fixture's model file read through ReadFileHeader.
CGeoidInfo HeaderOf(const std::filesystem::path& file, int fileOption, BOOL* result = nullptr)
{
    CGeoidInfo info;
    info.m_nFileOption = fileOption;
    info.m_strGeoidFile = file.c_str();
    const BOOL ok = info.ReadFileHeader();
    if (result)
        *result = ok;
    return info;
}

// The six values come in the order min1, max1, del1, min2, max2, del2. A tolerance of 0.0 asks for
// equal numbers, which suits limits and steps such as 0.25 that a double holds exactly.
void ExpectExtent(const GeoidExtent& e, const GeoidExtent& want, double tol)
{
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(e[k], want[k], tol) << "extent value " << k;
}

TEST(GeoidHeaders, Egm96BigEndianAndItsLittleEndianCopy)
{
    GEOID_REQUIRE_EGM96();
    BOOL ok = FALSE;
    const CGeoidInfo big = HeaderOf(geoid_test::Egm96Path(), 28, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(big.m_nByteOrder, -1);
    ExpectExtent(big.m_Extent, {-90.0, 90.0, 0.25, -180.0, 179.75, 0.25}, 0.0);
    EXPECT_EQ(big.m_nStorageOrder, 1);
    EXPECT_EQ(big.m_dMask, -88.8888);

    // The same grid little-endian: header and values reversed word by word.
    std::vector<unsigned char> bytes = geoid_test::ReadBytes(geoid_test::Egm96Path());
    // The first 32 bytes are four doubles, so they are reversed in groups of eight.
    for (size_t k = 0; k < 32; k += 8)
        std::reverse(bytes.begin() + static_cast<long>(k), bytes.begin() + static_cast<long>(k) + 8);
    // From byte 32 on come two 4-byte counts and then 4-byte values, so one loop with a step of 4
    // covers both. The test on k + 4 leaves an incomplete last word alone.
    for (size_t k = 32; k + 4 <= bytes.size(); k += 4)
        std::reverse(bytes.begin() + static_cast<long>(k), bytes.begin() + static_cast<long>(k) + 4);
    const auto little = geoid_test::GeoidFolder() / "egm96_le.gtx";
    geoid_test::WriteBytes(little, bytes);
    const CGeoidInfo le = HeaderOf(little, 28, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(le.m_nByteOrder, 0);
    ExpectExtent(le.m_Extent, big.m_Extent, 0.0);
    geoid_test::Remove(little);
}

// A GTX file that is not there gives no header.
TEST(GeoidHeaders, AMissingFileReadsNoHeader)
{
    // It starts as TRUE so that the FALSE expected below must come from the call.
    BOOL ok = TRUE;
    HeaderOf(geoid_test::GeoidFolder() / "none.gtx", 28, &ok);
    EXPECT_FALSE(ok);
}

// 70000 rows have bits above the lower 16 of the row count: a valid
// little-endian grid that the upper-bits test would have swapped.
TEST(GeoidHeaders, LittleEndianGtxWithManyRowsStaysLittleEndian)
{
    std::vector<unsigned char> bytes;
    for (const double v : {-60.0, 10.0, 0.001, 0.5})
        Put(bytes, v);
    Put<int32_t>(bytes, 70000);
    Put<int32_t>(bytes, 2);
    // The header takes 4 * 8 + 2 * 4 = 40 bytes and the 140000 nodes 4 bytes each, 560040 in all.
    // The nodes stay zero; what matters is that the file is as long as its counts announce.
    bytes.resize(40 + 70000 * 2 * 4);
    const auto path = geoid_test::GeoidFolder() / "tall.gtx";
    geoid_test::WriteBytes(path, bytes);
    BOOL ok = FALSE;
    const CGeoidInfo info = HeaderOf(path, 28, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(info.m_nByteOrder, 0);
    // The maxima follow from the counts: -60 + 69999 * 0.001 = 9.999 and 10 + 1 * 0.5 = 10.5. The
    // step 0.001 has no exact double, hence the small tolerance.
    ExpectExtent(info.m_Extent, {-60.0, -60.0 + 69999 * 0.001, 0.001, 10.0, 10.5, 0.5}, 1e-9);
    geoid_test::Remove(path);
}

TEST(GeoidHeaders, FormatsTable)
{
    struct Case {
        const char* fixture;
        int option;
        bool ok;
        GeoidExtent extent;
        int storageOrder, valueType, axisOrder;
    };
    const double s = 1.0 / 3600.0;
    // Options 10 and 11 read the same six numbers, 50 60 1 1 12 1, in different orders. Option 10
    // takes minimum, maximum and step of one axis and then of the other; option 11 takes both
    // pairs of limits first and the two steps last, so 12 becomes the first step.
    const Case cases[] = {
        {"header_50_60.bin", 10, true, {50, 60, 1, 1, 12, 1}, 0, 0, 0},
        {"header_50_60.bin", 11, true, {50, 60, 12, 1, 1, 1}, 0, 0, 0},
        {"ngs_kind1.bin", 13, true, {40, 41, 0.5, 10, 10.75, 0.25}, 1, 0, 0},
        {"nrcan_d1000.byn", 17, true, {45, 46, 1800 * s, -75, -74, 1800 * s}, 0, 2, 0},
        {"surfer_4x3.grd", 19, true, {40, 41, 0.5, 10, 11.5, 0.5}, 1, 0, 0},
        {"ife_header.bin", 12, true, {-10.5, 10, 0.5, 5.01, 6.01, 0.25}, 0, 2, 0},
        {"small_be.gtx", 28, true, {-1, 1, 1, -2, 1, 1}, 1, 0, 0},
        {"nga_34560.bin", 16, true, {-90, 90, 2.5 / 60.0, 0, 360, 2.5 / 60.0}, 0, 0, 0},
        {"grid_lldlld_21x11.bin", 20, true, {-36000, 36000, 3600, 0, 72000, 7200}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + std::to_string(c.option));
        BOOL ok = FALSE;
        const CGeoidInfo info = HeaderOf(geoid_test::InstallGeoidFile(c.fixture), c.option, &ok);
        EXPECT_EQ(ok != FALSE, c.ok);
        // The header's numbers stay in the unit of the file: the last case keeps -36000 and 3600,
        // which are seconds of arc for -10 and 1 degrees.
        ExpectExtent(info.m_Extent, c.extent, 1e-12);
        EXPECT_EQ(info.m_nStorageOrder, c.storageOrder);
        EXPECT_EQ(info.m_nValueType, c.valueType);
        EXPECT_EQ(info.m_nAxisOrder, c.axisOrder);
    }
}

TEST(GeoidHeaders, NrcanScaleAndItsRawNoDataValue)
{
    const CGeoidInfo info = HeaderOf(geoid_test::InstallGeoidFile("nrcan_d1000.byn"), 17);
    // The divisor d is 1000 here, so the factor is 1 / 1000 and the raw mask 9999 * 1000 =
    // 9999000, which the factor brings back to 9999.
    EXPECT_DOUBLE_EQ(info.m_dFactor, 0.001);
    // One rule with the grid load: the raw value 9999 * d, 9999 m scaled.
    EXPECT_DOUBLE_EQ(info.m_dMask, 9999000.0);
}

TEST(GeoidHeaders, RefusedHeaders)
{
    struct Case {
        const char* legend;
        const char* fixture;
        int option;
        int byteOrder;
    };
    const Case cases[] = {
        {"NGS value kind 0", "ngs_kind0.bin", 13, -1},
        {"NGA record of 4000 bytes", "nga_4000.bin", 16, -1},
        {"DSBB with one row", "surfer_one_row.grd", 19, 0},
        {"a format without header", "small_le.gtx", 14, 0},
        {"GTX counts beyond the file", "nga_34560.bin", 28, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        BOOL ok = TRUE;
        const CGeoidInfo info = HeaderOf(geoid_test::InstallGeoidFile(c.fixture), c.option, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(info.m_nByteOrder, c.byteOrder);
    }
    // The NGS kind test comes after the extent was read.
    const CGeoidInfo ngs = HeaderOf(geoid_test::InstallGeoidFile("ngs_kind0.bin"), 13);
    // The extent stays filled although the call gave FALSE, so a filled extent is no sign of an
    // accepted header. The return value has to be tested.
    EXPECT_EQ(ngs.m_Extent.min1, 40.0);
    EXPECT_EQ(ngs.m_Extent.max2, 10.75);
}

TEST(GeoidHeaders, TruncatedHeadersGiveFalse)
{
    for (const auto& [fixture, option] : std::vector<std::pair<std::string, int>>{
             {"grid_lldlld_21x11.bin", 10}, {"ngs_kind1.bin", 13}, {"nrcan_d1000.byn", 17},
             {"surfer_4x3.grd", 19}, {"small_le.gtx", 28}, {"ife_header.bin", 12}}) {
        const std::vector<unsigned char> whole = geoid_test::ReadBytes(geoid_test::InstallGeoidFile(fixture));
        // The last length drops a single byte, which leaves the header whole and the nodes one
        // byte short. Lengths at or beyond the file's size are skipped below, as nothing would be
        // cut off.
        for (const size_t length : {size_t{0}, size_t{3}, size_t{23}, size_t{39}, size_t{55}, whole.size() - 1}) {
            if (length >= whole.size())
                continue;
            SCOPED_TRACE(fixture + " cut to " + std::to_string(length));
            sGeoidFileHeader header;
            // The header, or the nodes it announces, no longer fit.
            EXPECT_NE(ReadGeoidFileHeader(option, whole.data(), length, length, header), kGeoidHeaderOk);
        }
    }
}

TEST(GeoidHeaders, VertconFactorOnceAndTheGtxMask)
{
    const auto path = geoid_test::InstallGeoidFile("VERTCON_E.gtx");
    CGeoidInfo info;
    info.m_nFileOption = 28;
    info.m_strGeoidFile = path.c_str();
    ASSERT_TRUE(info.ReadFileHeader());
    EXPECT_DOUBLE_EQ(info.m_dFactor, -0.001);
    // A second read must set the factor anew. Multiplied onto the first result it would become
    // -0.001 * -0.001 = 0.000001.
    ASSERT_TRUE(info.ReadFileHeader());
    EXPECT_DOUBLE_EQ(info.m_dFactor, -0.001);
    EXPECT_EQ(info.m_dMask, -88.8888);
}

TEST(GeoidHeaders, LibraryDefinitionsLoadNoLibrary)
{
    CGeoidInfo info;
    info.m_nFileOption = 1;
    // No file exists under this path, so the TRUE below shows that the library is not opened. The
    // answer hangs on the name of the extent function: once that is emptied, the same definition
    // gives FALSE.
    info.m_strGeoidFile = "/nonexistent/geoid_test_model.so";
    info.m_strMinMaxFunction = "GeoidTestExtent";
    const GeoidExtent before = info.m_Extent;
    EXPECT_TRUE(info.ReadFileHeader());
    EXPECT_EQ(info.m_nValueType, -1);
    EXPECT_EQ(info.m_nStorageOrder, -1);
    ExpectExtent(info.m_Extent, before, 0.0);
    info.m_strMinMaxFunction.Empty();
    EXPECT_FALSE(info.ReadFileHeader());
}

} // namespace
