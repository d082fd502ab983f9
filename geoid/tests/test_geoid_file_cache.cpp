// The file-backed grid's block cache: every node read through it is the
// node of the file, in any order, for grids larger than the cache, and a
// file opened again is read again.
#include "geoid/GeoidData.h"
#include "geoid/GeoidGridImport.h"
#include "geoid/GeoidModel.h"

#include "geoid/tests/geoid_model_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A little-endian GTX file: origin (0, 0), spacing 0.01 degrees, rows from
// the south, each row from the west.
std::filesystem::path WriteCacheGtx(const std::string& name, int rows, int columns, float (*value)(int, int))
{
    std::vector<unsigned char> bytes;
    for (double d : {0.0, 0.0, 0.01, 0.01})
        geoid_test::Put(bytes, d);
    geoid_test::Put(bytes, int32_t{rows});
    geoid_test::Put(bytes, int32_t{columns});
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            geoid_test::Put(bytes, value(i, j));
    const std::filesystem::path path = geoid_test::GeoidFolder() / name;
    geoid_test::WriteBytes(path, bytes);
    return path;
}

float CachePattern(int i, int j) { return static_cast<float>((i * 7 + j * 3) % 1000) / 4.0f; }
float CacheOther(int i, int j) { return static_cast<float>(i - j) + 0.5f; }

CGeoidModel* LoadCacheModel(CGeoidModel& model, const std::filesystem::path& path)
{
    model.m_nModelId = 6;
    model.m_nCalcOption = 10;
    return model.LoadModel(-1, 10, path.c_str(), 1.0, 0.0, 28) ? &model : nullptr;
}

TEST(GeoidFileCache, GridLargerThanTheCacheInEveryOrder)
{
    // 1200 x 1000 four-byte nodes: 4.8 MB of values, beyond the cache's bound.
    constexpr int kRows = 1200, kColumns = 1000;
    static_assert(uint64_t{kRows} * kColumns * 4 > kGeoidCacheBytes);
    const auto path = WriteCacheGtx("cache_large.gtx", kRows, kColumns, CachePattern);
    CGeoidModel model;
    ASSERT_NE(LoadCacheModel(model, path), nullptr);
    const CGeoidGrid& grid = *model.m_pGrid;
    ASSERT_FALSE(grid.HasValues());
    ASSERT_EQ(grid.m_nCount1, kRows);
    ASSERT_EQ(grid.m_nCount2, kColumns);
    int wrong = 0;
    // Along the rows, then down the columns (a new block at every node),
    // then at random.
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kColumns; ++j)
            wrong += grid.NodeValueAt(i, j) != CachePattern(i, j);
    for (int j = 0; j < kColumns; j += 7)
        for (int i = 0; i < kRows; ++i)
            wrong += grid.NodeValueAt(i, j) != CachePattern(i, j);
    std::mt19937 random(5);
    for (int k = 0; k < 200000; ++k) {
        const int i = static_cast<int>(random() % kRows), j = static_cast<int>(random() % kColumns);
        wrong += grid.NodeValueAt(i, j) != CachePattern(i, j);
    }
    EXPECT_EQ(wrong, 0);
    // Outside the grid there is no node.
    EXPECT_EQ(grid.NodeValue(-1), -999.0f);
    EXPECT_EQ(grid.NodeValue(kRows * kColumns), -999.0f);
    // The bilinear value between four nodes.
    const double expected = (CachePattern(500, 300) + CachePattern(501, 300) + CachePattern(500, 301) +
                             CachePattern(501, 301)) / 4.0;
    EXPECT_NEAR(model.GetHeight(5.005, 3.005, 0.0), expected, 1e-6);
    geoid_test::Remove(path);
}

TEST(GeoidFileCache, FileOpenedAgainIsReadAgain)
{
    const auto path = WriteCacheGtx("cache_reopen.gtx", 3, 4, CachePattern);
    CGeoidModel model;
    ASSERT_NE(LoadCacheModel(model, path), nullptr);
    CGeoidGrid& grid = *model.m_pGrid;
    EXPECT_EQ(grid.NodeValueAt(2, 3), CachePattern(2, 3));
    grid.Close();
    WriteCacheGtx("cache_reopen.gtx", 3, 4, CacheOther);
    ASSERT_TRUE(grid.Load(nullptr, CFile::modeRead));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(grid.NodeValueAt(i, j), CacheOther(i, j)) << i << " " << j;
    grid.Close();
    EXPECT_EQ(grid.NodeValueAt(0, 0), -999.0f) << "a closed file has no nodes";
    geoid_test::Remove(path);
}

TEST(GeoidFileCache, Egm96FromTheFileAsImported)
{
    // Every node of the file-backed EGM96 grid equals the node of the same
    // file imported into memory.
    GEOID_REQUIRE_EGM96();
    const auto path = geoid_test::InstallEgm96();
    CGeoidModel model;
    ASSERT_NE(LoadCacheModel(model, path), nullptr);
    const std::vector<unsigned char> bytes = geoid_test::ReadBytes(geoid_test::Egm96Path());
    sGeoidImportSettings settings;
    settings.nFormat = 28;
    settings.strName = "egm96";
    CGeoidGrid imported("egm96");
    ASSERT_TRUE(ImportGeoidGrid(std::string(bytes.begin(), bytes.end()), settings, imported, nullptr, nullptr));
    const CGeoidGrid& file = *model.m_pGrid;
    ASSERT_EQ(file.m_nNodes, imported.m_nNodes);
    int wrong = 0;
    for (int k = 0; k < file.m_nNodes; ++k)
        wrong += file.NodeValue(k) != imported.NodeValue(k);
    EXPECT_EQ(wrong, 0);
}

} // namespace
