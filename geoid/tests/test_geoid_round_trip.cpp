// Import, then the model grid file, then the file-backed load: the loaded
// model gives the imported node values, whatever order the source format
// stores its rows in; and the OSTN02 import's shift grids.
#include "geoid/GeoidGridImport.h"
#include "geoid/GeoidModel.h"
#include "geoid/tests/geoid_model_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The imported model of a source file (option 10, the format's open mode).
std::unique_ptr<CGeoidModel> ImportedModel(const std::filesystem::path& source, int format, bool text)
{
    auto model = std::make_unique<CGeoidModel>();
    model->m_nModelId = 6;
    model->m_nCalcOption = 10;
    model->m_strFileName = source.c_str();
    model->m_Info.m_nDataOption = format;
    model->m_Info.m_nDataType = text ? CFile::typeText : CFile::typeBinary;
    EXPECT_TRUE(model->ReadGeoidGridFile(nullptr));
    return model;
}

std::unique_ptr<CGeoidModel> LoadedModel(const std::filesystem::path& file, int fileType)
{
    auto model = std::make_unique<CGeoidModel>();
    model->m_nModelId = 6;
    model->m_nCalcOption = 10;
    model->m_strFileName = file.c_str();
    EXPECT_TRUE(model->LoadGeoidGridFile(fileType));
    return model;
}

// Every node of a, at its position, has the same value in b.
void ExpectSameNodes(const CGeoidGrid& a, const CGeoidGrid& b, int* compared = nullptr)
{
    const GeoidExtent& e = a.m_Extent;
    int n = 0;
    for (int i = 0; i < a.m_nCount1; ++i)
        for (int j = 0; j < a.m_nCount2; ++j) {
            const double c1 = e.min1 + i * e.del1, c2 = e.min2 + j * e.del2;
            if (!b.Contains(c1, c2))
                continue;
            ++n;
            EXPECT_EQ(a.NodeValue(a.NodeIndexAt(c1, c2)), b.NodeValue(b.NodeIndexAt(c1, c2))) << c1 << " " << c2;
        }
    if (compared)
        *compared = n;
}

std::string RoundTripSource(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = geoid_test::Root() / "round_trip" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

} // namespace

TEST(GeoidRoundTrip, ImportModelFileLoadGivesTheSameNodes)
{
    const std::string data = HVL_TEST_DATA_DIR;
    // Text grids are written here; the binary ones are fixtures of the
    // published layouts (ngs, dsbb and gtx store their rows from the south).
    const std::string lldlld = RoundTripSource("grid.lld", "-10 10 1\n0 20 2\n" + [] {
        std::string t;
        for (int k = 0; k < 21 * 11; ++k)
            t += std::to_string(k % 97) + ".25 ";
        return t;
    }());
    const std::string enh = RoundTripSource("points.enh", "1000 5000 1.5\n1010 5000 2.5\n1020 5000 3.5\n"
                                                          "1000 5010 4.5\n1010 5010 5.5\n1020 5010 6.5\n");
    const std::string ign = RoundTripSource("grid.ign", "0 2 10 11 1 1 4 0 1 1\n1 9 2 9 3 9\n4 9 5 9 6 9\n");
    const struct {
        const char* name;
        std::string file;
        int format;
        bool text;
        int fileType; // of the model grid file
    } cases[] = {
        {"lldlld", lldlld, 10, true, 10},
        {"ngs", data + "/ngs_kind1.bin", 13, false, 10},
        {"dsbb", data + "/surfer_4x3.grd", 19, false, 10},
        {"gtx big-endian", data + "/small_be.gtx", 28, false, 10},
        {"ign order 4", ign, 18, true, 10},
        {"enh", enh, 22, true, 20},
        {"ausgeoid", data + "/ausgeoid_3x3.txt", 15, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto imported = ImportedModel(c.file, c.format, c.text);
        ASSERT_NE(imported->m_pGrid, nullptr);
        const std::filesystem::path out = geoid_test::Root() / "round_trip" / (std::string(c.name) + ".bin");
        imported->m_strFileName = out.c_str();
        const int n = imported->m_pGrid->m_nNodes;
        ASSERT_EQ(imported->WriteGeoidGridFile(nullptr, c.fileType, nullptr), 24 + 4 * n);
        auto loaded = LoadedModel(out, c.fileType);
        ASSERT_NE(loaded->m_pGrid, nullptr);
        EXPECT_EQ(loaded->m_pGrid->m_nNodes, n);
        int compared = 0;
        ExpectSameNodes(*imported->m_pGrid, *loaded->m_pGrid, &compared);
        EXPECT_EQ(compared, n);
    }
}

TEST(GeoidRoundTrip, AWindowOfARowsFromTheSouthGrid)
{
    // The GTX grid of 3 x 4 nodes over -1..1 and -2..1; a window of its
    // upper right 2 x 2 nodes, and the same along the easting for enh.
    auto imported = ImportedModel(std::string(HVL_TEST_DATA_DIR) + "/small_be.gtx", 28, false);
    const std::filesystem::path out = geoid_test::Root() / "round_trip" / "window.bin";
    std::filesystem::create_directories(out.parent_path());
    imported->m_strFileName = out.c_str();
    const double window[6] = {0.0, 1.0, 1.0, 0.0, 1.0, 1.0};
    ASSERT_EQ(imported->WriteGeoidGridFile(window, 10, nullptr), 24 + 4 * 4);
    auto loaded = LoadedModel(out, 10);
    int compared = 0;
    ExpectSameNodes(*imported->m_pGrid, *loaded->m_pGrid, &compared);
    EXPECT_EQ(compared, 4);

    const std::string enh = RoundTripSource("window.enh", "1000 5000 1.5\n1010 5000 2.5\n1020 5000 3.5\n"
                                                          "1000 5010 4.5\n1010 5010 5.5\n1020 5010 6.5\n");
    auto points = ImportedModel(enh, 22, true);
    points->m_strFileName = out.c_str();
    const double eastWindow[6] = {1010.0, 1020.0, 10.0, 5000.0, 5010.0, 10.0};
    ASSERT_EQ(points->WriteGeoidGridFile(eastWindow, 20, nullptr), 24 + 4 * 4);
    auto loadedPoints = LoadedModel(out, 20);
    ExpectSameNodes(*points->m_pGrid, *loadedPoints->m_pGrid, &compared);
    EXPECT_EQ(compared, 4);
}

TEST(GeoidRoundTrip, Ostn02ImportWritesItsShiftGrids)
{
    const std::filesystem::path folder = geoid_test::Root() / "ostn";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(HVL_TEST_DATA_DIR) + "/ostn02_3x2.txt", folder / "OSTN02_OSGM02_GB.txt",
                               std::filesystem::copy_options::overwrite_existing);
    auto model = ImportedModel(folder / "OSTN02_OSGM02_GB.txt", 23, true);
    ASSERT_NE(model->m_pGrid, nullptr);
    EXPECT_EQ(model->m_pGrid->NodeValue(model->m_pGrid->NodeIndexAt(2000.0, 2000.0)), 42.0f);
    // Model grid files of the grid's extent, the rows from the north, each
    // from the west: records 4, 5, 6 first.
    const struct {
        const char* name;
        float first[3];
    } files[] = {{"OSTN02E.BIN", {90.4f, 90.5f, 90.6f}}, {"OSTN02N.BIN", {-80.4f, -80.5f, -80.6f}}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::vector<unsigned char> bytes = geoid_test::ReadBytes(folder / f.name);
        ASSERT_EQ(bytes.size(), 24u + 4u * 6u);
        float v[12];
        std::memcpy(v, bytes.data(), sizeof v);
        const float header[6] = {1000.0f, 3000.0f, 1000.0f, 2000.0f, 3000.0f, 1000.0f};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(v[k], header[k]) << k;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(v[6 + k], f.first[k]) << k;
    }
}
