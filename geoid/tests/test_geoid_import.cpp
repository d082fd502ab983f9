// The grid import of the published formats into a grid held in memory.
#include "geoid/GeoidGridImport.h"
#include "geoid/GeoidModel.h"
#include "geoid/tests/geoid_model_env.h"
#include "projection/tests/projection_test_support.h"
#include "infrastructure/HLog.h"
#include "tools/test-support/reference_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened gives an
// empty string and no error, so a test that depends on the content has to check for that itself.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string Fixture(const std::string& name)
{
    return FileBytes(std::string(HVL_TEST_DATA_DIR) + "/" + name);
}

// The outcome of one import. The grid exists before the import runs, so that a test can also ask a
// refused import whether values were left behind.
struct sImported {
    std::unique_ptr<CGeoidGrid> grid = std::make_unique<CGeoidGrid>("import");
    bool ok = false;
    std::string log;

    // Goes from coordinates to the node index and from there to the value, so the tests do not
    // depend on the order in which the grid stores its nodes. A node without a value answers -999.
    float At(double c1, double c2) const { return grid->NodeValue(grid->NodeIndexAt(c1, c2)); }
};


// Runs one import from memory with the settings most tests leave at their defaults: no unit
// conversion, mask 0, no confirmation and no error reports. Messages of the import are returned as
// text instead of being lost in the log.
sImported Import(const std::string& bytes, int format, int unit = 0, double mask = 0.0,
                 const GeoidConfirmation& confirm = nullptr, bool report = false)
{
    sGeoidImportSettings settings;
    settings.nFormat = format;
    settings.nDataUnit = unit;
    settings.dMask = mask;
    settings.strName = "/data/model.file";
    settings.confirm = confirm;
    settings.bReportErrors = report;
    sImported result;
    // The capture has to exist before the import starts, and its text is copied out before it goes
    // out of scope with this function.
    projection_test::CapturedWarnings log;
    result.ok = ImportGeoidGrid(bytes, settings, *result.grid);
    result.log = log.Text();
    return result;
}

void ExpectExtent(const CGeoidGrid& grid, const GeoidExtent& e)
{
    EXPECT_NEAR(grid.m_Extent.min1, e.min1, 1e-9);
    EXPECT_NEAR(grid.m_Extent.max1, e.max1, 1e-9);
    EXPECT_NEAR(grid.m_Extent.del1, e.del1, 1e-9);
    EXPECT_NEAR(grid.m_Extent.min2, e.min2, 1e-9);
    EXPECT_NEAR(grid.m_Extent.max2, e.max2, 1e-9);
    EXPECT_NEAR(grid.m_Extent.del2, e.del2, 1e-9);
}

// 21 x 11 values from the north, each row from the west: 100 * row + column.
std::string GridValuesText()
{
    std::string text;
    // The value tells where it came from: 2010 is row 20, column 10, which is the last of the 231
    // numbers and the south-east corner of a grid whose rows start in the north.
    for (int r = 0; r < 21; ++r) {
        for (int c = 0; c < 11; ++c)
            text += std::to_string(100 * r + c) + " ";
        text += "\n";
    }
    return text;
}

template <class T>
void Append(std::string& out, T value, bool big = false)
{
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    // The bytes are copied in the order of the host, so reversing them gives big-endian output on
    // a little-endian machine.
    if (big)
        std::reverse(b, b + sizeof(T));
    out.append(b, sizeof(T));
}

// A GTX file of rows x columns nodes with value 10 * row + column.
std::string GtxBytes(uint32_t rows, uint32_t columns, bool big, double latitude = -1.0)
{
    std::string out;
    // The order is south edge, west edge, latitude step, longitude step. With the default
    // latitude, row 3 and column 1 lie at -1 + 3 * 0.001 = -0.997 and -2 + 1 = -1.
    for (const double d : {latitude, -2.0, 0.001, 1.0})
        Append(out, d, big);
    Append(out, rows, big);
    Append(out, columns, big);
    // The row number enters modulo 1000, so row 3 and row 1003 both start with 30. A value
    // identifies its row only within the first thousand.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            Append(out, static_cast<float>(10.0 * (r % 1000) + c), big);
    return out;
}

} // namespace

TEST(GeoidImport, TextHeaderGrids)
{
    const GeoidExtent expected{-10.0, 10.0, 1.0, 0.0, 20.0, 2.0};
    // Format 10 gives minimum, maximum and step per axis, format 11 all four limits and then both
    // steps. Unit 1 means seconds of arc: 36000 / 3600 = 10 and 7200 / 3600 = 2, so all three
    // headers describe the same grid.
    const struct {
        int format, unit;
        std::string header;
    } cases[] = {
        {10, 0, "-10 10 1\n0 20 2\n"},           // over two lines
        {11, 0, "# model\n-10 10 0 20 1 2 99\n"}, // a seventh number is dropped
        {10, 1, "-36000 36000 3600 0 72000 7200\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The values follow the header directly. If the seventh number 99 were not dropped, it
        // would be taken for the first value and move all the others by one node.
        const sImported r = Import(c.header + GridValuesText(), c.format, c.unit);
        ASSERT_TRUE(r.ok);
        ExpectExtent(*r.grid, expected);
        // Both edges are nodes, so the counts are (10 + 10) / 1 + 1 = 21 and 20 / 2 + 1 = 11.
        EXPECT_EQ(r.grid->m_nCount1, 21);
        EXPECT_EQ(r.grid->m_nCount2, 11);
        // Row 0 is the north.
        EXPECT_EQ(r.At(10.0, 0.0), 0.0f);
        EXPECT_EQ(r.At(10.0, 20.0), 10.0f);
        EXPECT_EQ(r.At(-10.0, 2.0), 2001.0f);
    }
}

TEST(GeoidImport, MaskAndHugeValuesHaveNoValue)
{
    // Four nodes, north row first: 5 and -9999, then 2000000 and 7. The -9999 equals the mask
    // passed in, while 2000000 is dropped for its size alone. Both read as -999, and their
    // neighbours keep their places.
    const sImported r = Import("0 1 1 0 1 1\n5 -9999 2000000 7\n", 10, 0, -9999.0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.At(1.0, 0.0), 5.0f);
    EXPECT_EQ(r.At(1.0, 1.0), -999.0f);
    EXPECT_EQ(r.At(0.0, 0.0), -999.0f);
    EXPECT_EQ(r.At(0.0, 1.0), 7.0f);
}

TEST(GeoidImport, BinaryFormats)
{
    // value = 10 * row + column, rows from the south (ngs, dsbb, gtx) or north (nrcan).
    {
        const sImported r = Import(Fixture("ngs_kind1.bin"), 13);
        ASSERT_TRUE(r.ok);
        ExpectExtent(*r.grid, {40.0, 41.0, 0.5, 10.0, 10.75, 0.25});
        EXPECT_EQ(r.At(40.0, 10.0), 0.0f);
        // The north-east corner is row 2 and column 3 counted from the south-west, so 10 * 2 + 3 =
        // 23.
        EXPECT_EQ(r.At(41.0, 10.75), 23.0f);
    }
    {
        const sImported r = Import(Fixture("surfer_4x3.grd"), 19);
        ASSERT_TRUE(r.ok);
        ExpectExtent(*r.grid, {40.0, 41.0, 0.5, 10.0, 11.5, 0.5});
        EXPECT_EQ(r.At(40.5, 11.0), 12.0f);
    }
    {
        const sImported r = Import(Fixture("nrcan_d1000.byn"), 17, 0, 9999.0);
        ASSERT_TRUE(r.ok);
        ExpectExtent(*r.grid, {45.0, 46.0, 0.5, -75.0, -74.0, 0.5});
        EXPECT_EQ(r.grid->m_nValueType, 2);
        // The raw values of this format are multiplied by a factor of 0.001, which no float holds
        // exactly, so they are compared as nearly equal.
        EXPECT_FLOAT_EQ(r.At(46.0, -75.0), 0.0f);
        EXPECT_FLOAT_EQ(r.At(45.0, -74.0), 8.0f);
    }
    // Both files hold the same grid in the two byte orders. Extent and values must agree, and the
    // byte order the grid remembers, -1 for big-endian and 0 for little-endian, is the one
    // difference.
    for (const char* name : {"small_le.gtx", "small_be.gtx"}) {
        SCOPED_TRACE(name);
        const sImported r = Import(Fixture(name), 28);
        ASSERT_TRUE(r.ok);
        ExpectExtent(*r.grid, {-1.0, 1.0, 1.0, -2.0, 1.0, 1.0});
        EXPECT_EQ(r.grid->m_nByteOrder, std::string(name) == "small_be.gtx" ? -1 : 0);
        EXPECT_EQ(r.At(1.0, 1.0), 23.0f);
        EXPECT_EQ(r.At(-1.0, -1.0), 1.0f);
    }
    {
        const sImported r = Import(Fixture("ife_header.bin"), 12);
        ASSERT_TRUE(r.ok);
        ExpectExtent(*r.grid, {-10.5, 10.0, 0.5, 5.01, 6.01, 0.25});
    }
}

TEST(GeoidImport, LittleEndianGtxWithManyRowsKeepsItsByteOrder)
{
    // 70000 rows: the upper 16 bits of the row count are not zero.
    const sImported r = Import(GtxBytes(70000, 2, false, -35.0), 28);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.grid->m_nByteOrder, 0);
    // 70000 is 0x00011170. Read with the bytes swapped it would be 0x70110100, about 1.88 * 10^9
    // rows, which this file could not hold.
    EXPECT_EQ(r.grid->m_nCount1, 70000);
    EXPECT_EQ(r.At(-35.0, -1.0), 1.0f);
    // Row 3 from the south, column 0: 10 * 3 + 0 = 30.
    EXPECT_EQ(r.At(-35.0 + 0.001 * 3, -2.0), 30.0f);
}

TEST(GeoidImport, RefusalsAndTheirMessages)
{
    // A 3 x 4 GTX grid needs 40 + 12 * 4 = 88 bytes. The cases cut it to 60 bytes, inside the
    // nodes, replace the nodes by 44 bytes, one value too few, and cut it to 30 bytes, inside the
    // fourth double of the header. The text header with steps of 0.0001 announces 1800001 x
    // 3600001 nodes and brings three numbers.
    const struct {
        const char* name;
        std::string bytes;
        int format;
        const char* message; // logged whether errors are reported or not; null: nothing
    } cases[] = {
        {"nvt2", "anything", 27, "Grid file format not yet supported"},
        {"ngs kind 0", Fixture("ngs_kind0.bin"), 13, "Binary format not little-endian"},
        {"nga 1000 columns", Fixture("nga_4000.bin"), 16, "Binary format not little-endian"},
        {"dsbb one row", Fixture("surfer_one_row.grd"), 19, "Number of grid lines invalid"},
        {"truncated gtx", GtxBytes(3, 4, false).substr(0, 60), 28, nullptr},
        {"gtx counts beyond the file", GtxBytes(3, 4, false).substr(0, 40) + std::string(44, '\0'), 28, nullptr},
        {"gtx header only", GtxBytes(3, 4, false).substr(0, 30), 28, nullptr},
        {"ngs counts beyond the file", Fixture("ngs_kind1.bin").substr(0, 50), 13, nullptr},
        {"dsbb counts beyond the file", Fixture("surfer_4x3.grd").substr(0, 60), 19, nullptr},
        {"2.5' nga without its rows", Fixture("nga_34560.bin"), 16, nullptr},
        {"text header with a huge grid", "-90 90 0.0001 0 360 0.0001\n1 2 3\n", 10, nullptr},
        {"text header without spacing", "-10 10 0 0 20 2\n1 2 3\n", 10, nullptr},
        {"empty", "", 10, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sImported r = Import(c.bytes, c.format);
        EXPECT_FALSE(r.ok);
        // A refusal must not leave a partly filled grid, which a caller could take for a loaded
        // one.
        EXPECT_FALSE(r.grid->HasValues());
        if (c.message)
            EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
        else
            EXPECT_EQ(r.log, "");
    }
    // Reported, a grid its file cannot hold is unreadable.
    sGeoidImportSettings settings;
    // The same 60 bytes as in the truncated case above, which passed without a message because
    // reports were off.
    settings.nFormat = 28;
    settings.bReportErrors = true;
    settings.strName = "/data/short.gtx";
    CGeoidGrid grid("short");
    projection_test::CapturedWarnings log;
    EXPECT_FALSE(ImportGeoidGrid(GtxBytes(3, 4, false).substr(0, 60), settings, grid));
    EXPECT_NE(log.Text().find("Unable to read from file"), std::string::npos) << log.Text();
}

TEST(GeoidImport, PointFiles)
{
    // Longitude first (200.5 is no latitude), spacing 0.1 with a missing
    // point, so one gap of 0.2.
    std::string llh;
    // Twelve places less one give eleven points. With the value 10 * i + j the tests below can
    // tell which point landed on which node.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(i == 1 && j == 2))
                llh += std::to_string(200.5 + 0.1 * j) + ", " + std::to_string(10.0 + 0.1 * i) + ", " +
                       std::to_string(i * 10 + j) + "\n";
    const sImported r = Import(llh, 14);
    ASSERT_TRUE(r.ok) << r.log;
    ExpectExtent(*r.grid, {10.0, 10.2, 0.1, 200.5, 200.8, 0.1});
    EXPECT_EQ(r.At(10.2, 200.8), 23.0f);
    // The point after the gap keeps its own column. Had the gap of 0.2 been taken as the spacing,
    // the columns would no longer fit the points.
    EXPECT_EQ(r.At(10.1, 200.8), 13.0f);
    EXPECT_EQ(r.At(10.1, 200.7), -999.0f); // the missing point

    // Format 22 keeps the order of the file: the first number of a record is the grid's first
    // coordinate, although it is the one that changes fastest here.
    std::string enh = "1000 5000 1.5\n1010 5000 2.5\n1000 5010 3.5\n1010 5010 4.5\n";
    const sImported e = Import(enh, 22);
    ASSERT_TRUE(e.ok);
    ExpectExtent(*e.grid, {1000.0, 1010.0, 10.0, 5000.0, 5010.0, 10.0});
    EXPECT_EQ(e.At(1010.0, 5010.0), 4.5f);
}

TEST(GeoidImport, DataErrorsAndTheSummaryAsk)
{
    // The blank line is the data error. The message names the last point read before it, ( 10 ; 21
    // ).
    const std::string blank = "10 20 1\n10 21 2\n\n11 20 3\n11 21 4\n";
    // Without message boxes the data error ends the import.
    {
        const sImported r = Import(blank, 14);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.log.find("Geoid height data error at\n( 10.000000 ; 21.000000 )."), std::string::npos) << r.log;
    }
    // This switch is global to the process, so it has to be set back at the end of the test. The
    // checks in between are EXPECT, which do not leave the function early.
    HLog::SetInteractive(true);
    int asked = 0;
    {
        // The comma expression counts the question and then answers yes. The import skips the
        // faulty line and goes on, so the points after it are present.
        const sImported ok = Import(blank, 14, 0, 0.0, [&](const CString&) { return ++asked, true; });
        EXPECT_TRUE(ok.ok);
        EXPECT_EQ(ok.At(11.0, 21.0), 4.0f);
    }
    // One question for the one faulty line. The summary is not asked here, because error reports
    // are off.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(Import(blank, 14, 0, 0.0, [](const CString&) { return false; }).ok);
    // The summary, asked only while errors are reported.
    CString summary;
    const std::string grid = "-10 10 1 0 20 2\n" + GridValuesText();
    // The answer no turns a faultless import into a failure; the text is stored before the answer
    // is given.
    EXPECT_FALSE(Import(grid, 10, 0, 0.0, [&](const CString& t) { return summary = t, false; }, true).ok);
    EXPECT_NE(std::string(summary.GetString()).find("Number of values  :          231   \n"), std::string::npos);
    EXPECT_NE(std::string(summary.GetString()).find("Minimum latitude  :   -10.000000 \n"), std::string::npos);
    EXPECT_TRUE(Import(grid, 10, 0, 0.0, [](const CString&) { return true; }, true).ok);
    // With reports off the confirmation is not consulted, so its no does not stop the import.
    EXPECT_TRUE(Import(grid, 10, 0, 0.0, [](const CString&) { return false; }, false).ok);
    HLog::SetInteractive(false);
}

TEST_F(CatalogueFile, Egm96ImportGivesTheNodesOfTheFileBackedLoad)
{
    GEOID_REQUIRE_EGM96();
    const std::string bytes = FileBytes(geoid_test::Egm96Path());
    ASSERT_FALSE(bytes.empty()) << geoid_test::Egm96Path() << " reads as empty";
    // The catalogue's file has to be in place before the model is constructed, since the
    // constructor already loads it.
    geoid_test::InstallEgm96();
    CGeoidModel loaded(20, -1, -1, nullptr, 0.0, 0.0, TRUE);
    ASSERT_NE(loaded.m_pGrid, nullptr);

    // The big-endian file and a little-endian copy of it.
    std::string little = bytes;
    for (size_t at = 0; at < 32; at += 8)
        std::reverse(little.begin() + static_cast<long>(at), little.begin() + static_cast<long>(at) + 8);
    for (size_t at = 32; at + 4 <= little.size(); at += 4)
        std::reverse(little.begin() + static_cast<long>(at), little.begin() + static_cast<long>(at) + 4);
    for (const std::string* file : std::vector<const std::string*>{&bytes, &little}) {
        const sImported r = Import(*file, 28);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.grid->m_nNodes, loaded.m_pGrid->m_nNodes);
        for (const double lat : {-90.0, -45.25, 0.0, 52.5, 90.0})
            for (const double lon : {-180.0, -0.25, 0.0, 4.5, 179.75}) {
                // Each grid is asked for its own index, so the comparison holds even if the two
                // number their nodes differently. The places include both poles and the first and
                // last column.
                const int a = r.grid->NodeIndexAt(lat, lon);
                const int b = loaded.m_pGrid->NodeIndexAt(lat, lon);
                EXPECT_EQ(r.grid->NodeValue(a), loaded.m_pGrid->NodeValue(b)) << lat << " " << lon;
            }
    }
}

TEST_F(CatalogueFile, ReadGeoidGridFileImportsTheModelsSourceFile)
{
    const std::filesystem::path file = geoid_test::Root() / "import_source.txt";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the model reads it.
    std::ofstream(file) << "-10 10 1\n0 20 2\n" << GridValuesText();
    CGeoidModel model;
    model.m_strFileName = file.c_str();
    model.m_Info.m_nDataOption = 10;
    model.m_Info.m_nDataType = CFile::typeText;
    EXPECT_TRUE(model.ReadGeoidGridFile(nullptr));
    ASSERT_NE(model.m_pGrid, nullptr);
    EXPECT_TRUE(model.m_pGrid->HasValues());
    // The values are in memory after the import and the grid holds no open file, which is why the
    // source file can be removed right after these checks.
    EXPECT_FALSE(model.m_pGrid->IsOpen());
    EXPECT_EQ(model.m_pGrid->NodeValue(model.m_pGrid->NodeIndexAt(-10.0, 20.0)), 2010.0f);
    geoid_test::Remove(file);

    CGeoidModel missing;
    missing.m_strFileName = (geoid_test::Root() / "no_such_source.txt").c_str();
    EXPECT_FALSE(missing.ReadGeoidGridFile(nullptr));
    // A source that cannot be opened leaves the model without a grid, not with an empty one.
    EXPECT_EQ(missing.m_pGrid, nullptr);
}

TEST(GeoidImport, IgnValuesByTheirOrderCode)
{
    // Longitude 0 to 2, latitude 10 to 11; every second number is a value.
    const std::string values = "1 9 2 9 3 9\n4 9 5 9 6 9\n";
    // Both codes read the values 1 to 6 in rows of three from the west. Code 2 starts with the
    // north row, so (11, 0) is 1 and (10, 2) is 6. Code 4 starts with the south row, so 1 2 3 lie
    // at latitude 10 and (11, 0) is 4.
    const struct {
        int code;
        float north0, south2; // at (11, 0) and (10, 2)
    } cases[] = {{2, 1.0f, 6.0f}, {4, 4.0f, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        sGeoidImportSettings settings;
        settings.nFormat = 18;
        CGeoidGrid grid("ign");
        double offset = 0.0;
        // The header gives the longitude limits first, then the latitude limits, the two steps,
        // the order code, three flags and the offset. The extent below has the latitude first, so
        // the import exchanges the axes. The offset 0.5 comes back through the pointer and is not
        // added to the values.
        const std::string bytes = "0 2 10 11 1 1 " + std::to_string(c.code) + " 0 1 1 0.5\n" + values;
        ASSERT_TRUE(ImportGeoidGrid(bytes, settings, grid, &offset));
        ExpectExtent(grid, {10.0, 11.0, 1.0, 0.0, 2.0, 1.0});
        EXPECT_EQ(offset, 0.5);
        EXPECT_EQ(grid.NodeValue(grid.NodeIndexAt(11.0, 0.0)), c.north0);
        EXPECT_EQ(grid.NodeValue(grid.NodeIndexAt(10.0, 2.0)), c.south2);
    }
    EXPECT_FALSE(Import("0 2 10 11 1 1 7 0 1 1 0.5\n" + values, 18).ok);  // no such order
    EXPECT_FALSE(Import("0 2 10 11 1 1 2 1 1 1 0.5\n" + values, 18).ok);  // flags
    EXPECT_FALSE(Import("0 2 10 11 1 1 2\n" + values, 18).ok);            // flags missing
    // Numbers beyond an int's range are no order code and no valid flag.
    EXPECT_FALSE(Import("0 2 10 11 1 1 2e+50 0 1 1 0.5\n" + values, 18).ok);
    EXPECT_FALSE(Import("0 2 10 11 1 1 2 4.2e+11 1 1 0.5\n" + values, 18).ok);
    EXPECT_FALSE(Import("0 2 10 11 1 1 2 0 1.7e+13 1 0.5\n" + values, 18).ok);
    EXPECT_FALSE(Import("0 2 10 11 1 1 2 0 1 -6.7e+119 0.5\n" + values, 18).ok);
    // Code and flags are cut toward zero before they are tested: 2.9 becomes 2, 0.5 becomes 0, and
    // 1.5 and 1.99 become 1, the same header as the accepted one above.
    EXPECT_TRUE(Import("0 2 10 11 1 1 2.9 0.5 1.5 1.99 0.5\n" + values, 18).ok); // truncated
}

TEST(GeoidImport, Osgm02Records)
{
    // A record holds its number, easting, northing and the value. The first line is text and is
    // passed over, while the short record at the end of the test makes the whole import fail.
    const std::string file = "OSGM02 header line\n"
                             "1,0,0,50.5,1,0\n2,1000,0,51.5,1,0\n3,0,1000,52.5,1,0\n4,1000,1000,53.5,1,0\n";
    const sImported r = Import(file, 24);
    ASSERT_TRUE(r.ok) << r.log;
    ExpectExtent(*r.grid, {0.0, 1000.0, 1000.0, 0.0, 1000.0, 1000.0});
    EXPECT_EQ(r.At(1000.0, 0.0), 51.5f);
    EXPECT_EQ(r.At(0.0, 1000.0), 52.5f);
    EXPECT_FALSE(Import(file + "5,2000\n", 24).ok); // too few numbers: a data error
}

TEST(GeoidImport, AusGeoidRecords)
{
    const sImported r = Import(Fixture("ausgeoid_3x3.txt"), 15);
    ASSERT_TRUE(r.ok) << r.log;
    ExpectExtent(*r.grid, {-34.5, -33.5, 0.5, 150.0, 151.0, 0.5});
    EXPECT_FLOAT_EQ(r.At(-33.5, 150.0), 20.0f);
    EXPECT_FLOAT_EQ(r.At(-33.5, 151.0), 20.2f);
    EXPECT_FLOAT_EQ(r.At(-34.5, 150.5), 22.1f);
    // The grid is complete by its extent; a place without a record is a node without a value and
    // no error.
    EXPECT_EQ(r.At(-34.0, 150.5), -999.0f); // the missing record
    EXPECT_EQ(r.log, "");                   // lines that are no records pass without a word
    EXPECT_FALSE(Import("AUSGeoid header only\n", 15).ok);
}

TEST(GeoidImport, AusGeoidRecordParser)
{
    const std::string good = "GEO  20.000 S33 30 0.000 E150 30 0.000   1.25  -0.50";
    double latitude = 0, longitude = 0, value = 0;
    ASSERT_TRUE(CGeoidGrid::ParseAusGeoidLine(good.c_str(), latitude, longitude, value));
    EXPECT_DOUBLE_EQ(value, 20.0);
    // Degrees, minutes and seconds are summed first and S then makes the sum negative: -(33 + 30 /
    // 60) = -33.5. Applying the sign to the degrees alone would give -32.5.
    EXPECT_DOUBLE_EQ(latitude, -33.5);
    EXPECT_DOUBLE_EQ(longitude, 150.5);
    ASSERT_TRUE(CGeoidGrid::ParseAusGeoidLine("GEO  -1.500 S12  5 9.000 E 98 45 36.000  0.00  0.00", latitude,
                                              longitude, value));
    EXPECT_DOUBLE_EQ(value, -1.5);
    EXPECT_DOUBLE_EQ(latitude, -(12.0 + 5.0 / 60.0 + 9.0 / 3600.0));
    EXPECT_DOUBLE_EQ(longitude, 98.0 + 45.0 / 60.0 + 36.0 / 3600.0);
    // The first 39 characters still hold the value and both angles. The line is refused for its
    // length, not for a missing number.
    const std::string short39 = good.substr(0, 39);
    const char* const rejected[] = {
        short39.c_str(), // 39 characters
        "GEO  20.000 X33 30 0.000 E150 30 0.000   1.25  -0.50", // no S
        "GEO  20.000 S33 30 0.000 W150 30 0.000   1.25  -0.50", // no E
        "geo  20.000 S33 30 0.000 E150 30 0.000   1.25  -0.50",
        "",
    };
    for (const char* line : rejected)
        EXPECT_FALSE(CGeoidGrid::ParseAusGeoidLine(line, latitude, longitude, value)) << line;
    EXPECT_FALSE(CGeoidGrid::ParseAusGeoidLine(nullptr, latitude, longitude, value));
    // Letters in odd places leave fields empty, which read as 0.
    ASSERT_TRUE(CGeoidGrid::ParseAusGeoidLine("GEOSE                                      ", latitude, longitude,
                                              value));
    EXPECT_EQ(value, 0.0);
}

TEST(GeoidImport, Ostn02RecordsNeedSevenNumbers)
{
    const std::string records = Fixture("ostn02_3x2.txt");
    sGeoidImportSettings settings;
    settings.nFormat = 23;
    CGeoidGrid grid("ostn");
    sGeoidShiftArrays shifts;
    ASSERT_TRUE(ImportGeoidGrid(records, settings, grid, nullptr, &shifts));
    ExpectExtent(grid, {1000.0, 3000.0, 1000.0, 2000.0, 3000.0, 1000.0});
    EXPECT_EQ(grid.m_nAxisOrder, 1);
    EXPECT_EQ(grid.NodeValue(grid.NodeIndexAt(1000.0, 2000.0)), 41.0f);
    EXPECT_EQ(grid.NodeValue(grid.NodeIndexAt(3000.0, 3000.0)), 46.0f);
    ASSERT_EQ(shifts.east.size(), 6u);
    // The shift arrays have one entry per node and share the grid's node index, so a shift is
    // found with the index of the height it belongs to.
    EXPECT_FLOAT_EQ(shifts.east[static_cast<size_t>(grid.NodeIndexAt(2000.0, 3000.0))], 90.5f);
    EXPECT_FLOAT_EQ(shifts.north[static_cast<size_t>(grid.NodeIndexAt(2000.0, 3000.0))], -80.5f);
    // Read as OSGM02, the same records give the east shift as the value.
    const sImported osgm = Import(records, 24);
    // The two formats take different columns of one record: OSTN02 the sixth number as the height,
    // here 41, and OSGM02 the fourth, here 90.1.
    ASSERT_TRUE(osgm.ok);
    EXPECT_FLOAT_EQ(osgm.At(1000.0, 2000.0), 90.1f);
    // A record of six numbers is a data error for OSTN02 alone.
    const std::string six = records + "7,4000,3000,90.7,-80.7,47.0\n";
    EXPECT_FALSE(Import(six, 23).ok);
    EXPECT_TRUE(Import(six, 24).ok);
}

TEST(GeoidImport, PointSpacingIsTheMeanOfTheAcceptedGaps)
{
    // Rows 0.099, 0.101, 0.101 and 0.099 apart: the smallest gap opens the
    // spacing, the three gaps accepted after it (each under twice the
    // spacing) average 0.100333, within 10 % of it, and replace it.
    std::string llh;
    // The numbers are written with six decimals, which is why the spacing below is compared to
    // 1e-6.
    for (const double latitude : {10.000, 10.099, 10.200, 10.301, 10.400})
        for (const double longitude : {20.0, 20.1})
            llh += std::to_string(latitude) + " " + std::to_string(longitude) + " 1.5\n";
    const sImported r = Import(llh, 14);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_NEAR(r.grid->m_Extent.del1, (0.101 + 0.101 + 0.099) / 3.0, 1e-6);
    EXPECT_NEAR(r.grid->m_Extent.del2, 0.1, 1e-9);
    // The extent of 0.4 divided by the mean spacing 0.100333 is 3.99, which has to round to four
    // steps and so five rows. Cut off instead, it would lose a row.
    EXPECT_EQ(r.grid->m_nCount1, 5);
    EXPECT_EQ(r.At(10.301, 20.1), 1.5f);
}

TEST(GeoidImport, RecordFilesWithoutAGridTheirBytesCanHold)
{
    const std::string aus = "GEO  20.000 S33 30 0.000 E150  0 0.000   1.25  -0.50\n";
    const struct {
        const char* name;
        std::string bytes;
        int format;
    } cases[] = {
        // One latitude: no spacing, no nodes.
        {"ausgeoid one row", aus + "GEO  20.100 S33 30 0.000 E150 30 0.000   1.25  -0.50\n", 15},
        // Three records 1 m and a million metres apart: 10^12 nodes.
        {"ostn02 sparse", "1,0,0,1,1,1,1\n2,1,1,1,1,1,1\n3,1000000,1000000,1,1,1,1\n", 23},
        {"osgm02 sparse", "1,0,0,1,1\n2,1,1,1,1\n3,1000000,1000000,1,1\n", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These texts are shorter than 200 bytes. The number of nodes has to be compared with what
        // the bytes can hold, or the sparse records would ask for memory for 10^12 values.
        const sImported r = Import(c.bytes, c.format);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.grid->HasValues());
    }
}
