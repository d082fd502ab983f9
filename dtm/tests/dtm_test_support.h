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
#include <utility>
#include <vector>

namespace dtm_test
{

struct Box {
    std::string text;
    UINT type;
};

// A vertex of a SET line made for a test: position, kp and radius1.
struct SetVertex {
    double x, y, kp;
    double radius1 = 0.0;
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

    // A SET through new points at z 0 (no radius points), the line's scale
    // factor 1, each vertex's kp and radius1 written, named when a name is given.
    static int SetLine(CTMProjectFile& pf, const std::vector<SetVertex>& vertices, int layer = 0,
                       const char* name = nullptr)
    {
        std::vector<int> numbers;
        for (const SetVertex& v : vertices) {
            int n = 0;
            AddPoint(pf, v.x, v.y, 0, layer, &n);
            numbers.push_back(n);
        }
        int set = 0;
        {
            CTMProjectFile::Guard guard(pf);
            EXPECT_EQ(TM_NewSetRec(layer, 0, static_cast<int>(numbers.size()), numbers.data(), &set), 0);
        }
        TMLineAttr line{};
        line.kpscalefactor = 1.0;
        EXPECT_TRUE(pf.PutLineAttributes(set, &line));
        for (size_t k = 0; k < vertices.size(); ++k) {
            TMPointInfo p{};
            EXPECT_GT(pf.GetSetPoint(set, &p, static_cast<int>(k) + 1), 0);
            p.kp = vertices[k].kp;
            p.radius1 = vertices[k].radius1;
            EXPECT_TRUE(pf.PutSetPoint(set, &p, static_cast<int>(k) + 1));
        }
        if (name) {
            EXPECT_TRUE(pf.SetRecordName(set, name));
        }
        return set;
    }

    // Entry i of a SET, read as the adapter hands it out.
    static TMPointInfo EntryOf(CTMProjectFile& pf, int set, int i)
    {
        TMPointInfo p{};
        EXPECT_GT(pf.GetSetPoint(set, &p, i), 0) << i;
        return p;
    }
    // The record's count, -1 when it cannot be read.
    static int CountOf(CTMProjectFile& pf, int record)
    {
        TMRecordInfo info{};
        return pf.GetRecordInfo(record, &info) ? info.count : -1;
    }

    std::filesystem::path dir;
    std::filesystem::path previousFolder;
    std::vector<Box> boxes;
    int answer = 0;
};

// The fixture with one project of the scratch folder open through each test:
// opened (or created) silently with the attribute definitions after the
// folder is made, closed before it goes.
class OpenProjectFixture : public ProjectFixture
{
  protected:
    explicit OpenProjectFixture(std::string name) : projectName(std::move(name)) {}
    void SetUp() override
    {
        ProjectFixture::SetUp();
        pf = Open(Path(projectName));
    }
    void TearDown() override
    {
        pf.reset();
        ProjectFixture::TearDown();
    }
    // Entry i of a SET of the open project.
    TMPointInfo At(int set, int i) { return EntryOf(*pf, set, i); }

    std::string projectName;
    std::unique_ptr<CTMProjectFile> pf;
};

} // namespace dtm_test
