// Shared fixture of the adapter's tests: a scratch folder that is also the
// current folder (null and short paths name "Template.pro" there), and the
// message boxes answered and recorded.
#pragma once

#include "dtm/TMProjectFile.h"
#include "platform/mfc/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace dtm_test
{

struct Box {
    std::string text;
    UINT type;
};

class ProjectFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* base = std::getenv("HVL_TEST_TMP");
        dir = std::filesystem::path(base ? base : "/tmp") / ("dtm_" + std::to_string(getpid())) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        HvlSetMessageBoxHook([this](HWND, LPCSTR text, LPCSTR, UINT type) {
            boxes.push_back({text, type});
            return answer;
        });
    }
    void TearDown() override
    {
        HvlSetMessageBoxHook({});
        std::filesystem::current_path(previousFolder);
        std::filesystem::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }
    // Opens (or creates) a project silently, with the attribute definitions.
    static std::unique_ptr<CTMProjectFile> Open(const std::string& path, int attributes = 1)
    {
        return std::make_unique<CTMProjectFile>(path.c_str(), attributes, 0, 0);
    }
    // Writing is the full opening sequence's; until then the engine's own call.
    static int Write(CTMProjectFile& pf, const std::string& path = std::string())
    {
        CTMProjectFile::Guard guard(pf);
        int lock = 0;
        return TM_WriteProject(0, path.empty() ? nullptr : path.c_str(), &lock);
    }
    static int AddPoint(CTMProjectFile& pf, double x, double y, double z, int layer = 0, int* number = nullptr)
    {
        CTMProjectFile::Guard guard(pf);
        int pt = 0, rec = 0;
        EXPECT_EQ(TM_NewPtRec(x, y, z, layer, 0, 0, &pt, &rec), TM_OK);
        if (number)
            *number = pt;
        return rec;
    }

    std::filesystem::path dir;
    std::filesystem::path previousFolder;
    std::vector<Box> boxes;
    int answer = 0;
};

} // namespace dtm_test
