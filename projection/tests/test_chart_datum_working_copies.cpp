// Working copies of ".pro" model files in a temporary project's TEMP folder:
// each object makes its own uniquely named copy, deletes only that one, and
// nothing lands outside TEMP whatever name a record carries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "infrastructure/ProjectSettings.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"
#include "projection/ChartDatum.h"
#include "projection/GeoidInterface.h"
#include "projection/tests/chart_datum_setups.h"
#include "platform/imports/UnitLibrary.h"
#include "infrastructure/HeightModels.h"

namespace fs = std::filesystem;

namespace {

// A project folder with TEMP, and a data folder holding one model file,
// under a private temporary root; the registry and user folders go there
// too. Everything is removed afterwards.
class WorkingCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("HVL_TEST_TMP");
        m_root = fs::path(base && *base ? base : fs::temp_directory_path().c_str()) /
                 ("chart_copies_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "registry");
        ::setenv("HVL_REGISTRY_DIR", (m_root / "registry").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_root.c_str(), 1);
        ::setenv("HVL_COMMON_DATA", m_root.c_str(), 1);
        m_project = m_root / "Harbour.prj";
        fs::create_directories(m_project / "TEMP");
        const fs::path file = m_project / "project.kdt";
        {
            CProjectSettings writer(FALSE, 0);
            ASSERT_TRUE(writer.Open(file.c_str(), 0));
            writer.SerializeSettings(*writer.GetArchive(), FALSE);
            writer.Close();
        }
        m_settings = std::make_unique<CProjectSettings>(FALSE, 0);
        ASSERT_TRUE(m_settings->LoadSettingsFile(file.c_str()));
        ASSERT_EQ(fs::path(m_settings->GetFolder(0x2000, FALSE).GetString()), m_project / "TEMP");
        m_data = m_root / "data";
        fs::create_directories(m_data);
        m_model = m_data / "river.pro";
        std::ofstream(m_model) << "model bytes\n";
    }

    void TearDown() override
    {
        m_settings.reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    std::set<std::string> TempFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_project / "TEMP"))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Every file under the root outside TEMP and the registry that the
    // fixture did not write itself.
    int FilesOutsideTemp() const
    {
        int n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            const fs::path& p = entry.path();
            const std::string name = p.filename().string();
            if (!entry.is_regular_file() || p.parent_path() == m_project / "TEMP" || p.parent_path() == m_data ||
                name == "project.kdt" || name == "hvl.project" || p.string().find((m_root / "registry").string()) == 0)
                continue;
            ADD_FAILURE() << "outside TEMP: " << p;
            ++n;
        }
        return n;
    }

    static void Field(char (&field)[261], const std::string& text)
    {
        std::memset(field, 0, sizeof field);
        std::strncpy(field, text.c_str(), 260);
    }

    ScopedKernelNamespace m_namespace{"chartcopies"};
    fs::path m_root, m_project, m_data, m_model;
    std::unique_ptr<CProjectSettings> m_settings;
};

} // namespace

// The copy of a model file found in a data folder (an absolute path, as the
// data-folder search gives it). Two objects on one thread each keep their
// own copy: one named by the thread id alone, one would delete it under the other.
TEST_F(WorkingCopies, TwoObjectsOnOneThreadKeepTheirOwnCopies)
{
    CChartDatum first, second;
    first.SetProjectSettings(m_settings.get());
    second.SetProjectSettings(m_settings.get());
    char a[261], b[261];
    Field(a, m_model.string());
    Field(b, m_model.string());
    ASSERT_TRUE(first.MakeWorkingCopy(a, 5));
    ASSERT_TRUE(second.MakeWorkingCopy(b, 1005));
    EXPECT_EQ(first.GetWorkingCopyMarks(), 2u);
    EXPECT_EQ(second.GetWorkingCopyMarks(), 4u);
    const fs::path copyA(a), copyB(b);
    EXPECT_NE(copyA, copyB);
    for (const fs::path& copy : {copyA, copyB}) {
        EXPECT_EQ(copy.parent_path(), m_project / "TEMP");
        EXPECT_TRUE(fs::exists(copy)) << copy;
        // "%08X_" with the thread id, the file's own name at the end.
        const std::string name = copy.filename().string();
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), 8u) << name;
        EXPECT_EQ(name[8], '_');
        EXPECT_EQ(name.substr(name.size() - 10), "_river.pro");
    }
    EXPECT_EQ(TempFiles().size(), 2u);

    // The first lets go of its copy only; the source stays.
    first.ReleaseModels();
    EXPECT_FALSE(fs::exists(copyA));
    EXPECT_TRUE(fs::exists(copyB));
    EXPECT_TRUE(fs::exists(m_model));
    EXPECT_EQ(first.GetWorkingCopyMarks(), 0u);
    // A second copy by the same object replaces its earlier one.
    char again[261];
    Field(again, m_model.string());
    ASSERT_TRUE(second.MakeWorkingCopy(again, 1005));
    EXPECT_EQ(TempFiles().size(), 1u);
    second.ReleaseModels();
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(FilesOutsideTemp(), 0);
}

// Names a record may carry: the copy takes the file's own name only, and a
// name that climbs out of its folder makes no copy at all.
TEST_F(WorkingCopies, RecordNamesNeverLeaveTemp)
{
    const struct Case {
        const char* legend;
        std::string name;
        bool copied;
    } cases[] = {
        {"not a project file: used in place", (m_data / "river.gtx").string(), false},
        {"a parent step", (m_data / ".." / "data" / "river.pro").string(), false},
        {"a Windows form with backslashes climbing out", "..\\..\\river.pro", false},
        {"a trailing separator", m_data.string() + "/", false},
    };
    std::ofstream(m_data / "river.gtx") << "grid\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CChartDatum chart;
        chart.SetProjectSettings(m_settings.get());
        char field[261];
        Field(field, c.name);
        char before[261];
        std::memcpy(before, field, sizeof field);
        chart.MakeWorkingCopy(field, 5);
        EXPECT_EQ(chart.GetWorkingCopyMarks(), 0u);
        EXPECT_EQ(std::memcmp(field, before, sizeof field), 0);
        chart.ReleaseModels();
    }
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(FilesOutsideTemp(), 0);
    EXPECT_TRUE(fs::exists(m_model));
}

// Without project settings nothing is copied and nothing deleted.
TEST_F(WorkingCopies, WithoutProjectSettingsNothingHappens)
{
    CChartDatum chart;
    char field[261];
    Field(field, m_model.string());
    EXPECT_FALSE(chart.MakeWorkingCopy(field, 5));
    EXPECT_EQ(chart.GetWorkingCopyMarks(), 0u);
    EXPECT_EQ(std::string(field), m_model.string());
    chart.ReleaseModels();
    EXPECT_TRUE(fs::exists(m_model));
    EXPECT_TRUE(TempFiles().empty());
}

// Settings without a current project give no TEMP folder, so no copy is made
// (it would have gone to "/TEMP" at the file system's root).
TEST_F(WorkingCopies, WithoutAProjectFolderNoCopyIsMade)
{
    CProjectSettings noProject(FALSE, 0);
    ASSERT_TRUE(noProject.GetProjectFolder().IsEmpty());
    EXPECT_TRUE(noProject.GetFolder(0x2000, FALSE).IsEmpty());
    EXPECT_TRUE(noProject.GetFolder(0x2000, TRUE).IsEmpty());
    CChartDatum chart;
    chart.SetProjectSettings(&noProject);
    char field[261];
    Field(field, m_model.string());
    EXPECT_FALSE(chart.MakeWorkingCopy(field, 5));
    EXPECT_EQ(chart.GetWorkingCopyMarks(), 0u);
    EXPECT_EQ(std::string(field), m_model.string());
    EXPECT_TRUE(TempFiles().empty());
}

namespace {

// Geoid services that find one model file by its bare name, as the data-folder
// search would, and nothing else.
class OneModelFolder : public IGeoidServices {
public:
    explicit OneModelFolder(fs::path model) : m_model(std::move(model)) {}
    CString ResolveGeoidFile(const CString& name, const CProjectSettings*) const override
    {
        return fs::path(name.GetString()).filename() == m_model.filename() ? CString(m_model.c_str()) : CString();
    }

private:
    fs::path m_model;
};

} // namespace

// A record's bare file name is resolved through the data folders, and a
// model file found there is used through a working copy in the project's
// TEMP, made with a project-settings copy the object owns; a name the
// folders do not hold leaves the field empty and fails.
TEST_F(WorkingCopies, ModelFilesResolvedInTheDataFolders)
{
    const OneModelFolder services(m_model);
    const IGeoidServices* previous = SetGeoidServices(&services);
    {
        CChartDatum datum;
        ASSERT_TRUE(datum.CopyProjectSettings(m_settings.get()));
        m_settings.reset(); // the object's copy stands on its own
        char field[261];
        Field(field, "river.pro");
        ASSERT_TRUE(datum.ResolveModelFileInFolders(field, 5, false));
        const fs::path copy(field);
        EXPECT_EQ(copy.parent_path(), m_project / "TEMP");
        EXPECT_TRUE(fs::exists(copy));
        EXPECT_EQ(datum.GetWorkingCopyMarks(), 2u);

        char missing[261];
        Field(missing, "lake.pro");
        EXPECT_FALSE(datum.ResolveModelFileInFolders(missing, 6, false));
        EXPECT_STREQ(missing, "");

        // An empty name is nothing to resolve.
        char empty[261];
        Field(empty, "");
        EXPECT_TRUE(datum.ResolveModelFileInFolders(empty, 7, false));

        datum.ReleaseModels();
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_TRUE(fs::exists(m_model));
    }
    SetGeoidServices(previous);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_FALSE(CChartDatum().CopyProjectSettings(nullptr));
}

namespace {

// A catalogue whose model 5 is the fixture's river.pro, found by its bare
// name in the data folder as the geoid library finds a model file; every
// model it makes has data, and it counts them.
class RiverCatalogue : public IGeoidServices {
public:
    explicit RiverCatalogue(fs::path model) : m_model(std::move(model)) {}
    sGeoidModelEntry GetModelEntry(int id) const override
    {
        sGeoidModelEntry e;
        if (id == 5)
            e.strDataFile = m_model.filename().c_str();
        return e;
    }
    unsigned GetGeoidDataFilePath(int, CString& file, const CProjectSettings*, int) const override
    {
        if (fs::path(file.GetString()).filename() != m_model.filename())
            return 0x400;
        file = m_model.c_str();
        return 0;
    }
    std::unique_ptr<IGeoidModel> CreateModel(int) const override
    {
        ++made;
        return std::make_unique<WithData>();
    }
    mutable int made = 0;

private:
    struct WithData : IGeoidModel {
        bool HasData() const override { return true; }
    };
    fs::path m_model;
};

} // namespace

// The forms of SetHeightModelIfChanged without file names compare no file
// names: the definition holds the working copy of the model file it built,
// which no catalogue name matches, so comparing names rebuilt the model and
// its working copy on every call.
TEST_F(WorkingCopies, ShortIfChangedFormsKeepTheModelAndItsWorkingCopy)
{
    const RiverCatalogue services(m_model);
    const IGeoidServices* previous = SetGeoidServices(&services);
    {
        const sGeodeticSetup setup = chart_datum_test::Wgs84Only();
        CChartDatum chart(&setup, -1, -1);
        // Built with the project's settings (a set-up with its release flag
        // would let them go and take the current project's).
        const int code = MakeHeightModelCode(5, 1000);
        sChartDatumDef definition = chart.GetDefinition();
        chart.FillChartDatumDef(&definition, code, 0, "", 1000, 0, "", 0.0, MetersToUnits(1.0), 0);
        ASSERT_TRUE(chart.SetDefinitionRaw(&definition));
        ASSERT_TRUE(chart.SetProjectSettings(m_settings.get()));
        ASSERT_EQ(chart.BuildModels(), code);
        ASSERT_EQ(services.made, 1);
        const std::string copy = chart.GetDefinition().szGeoidFile;
        ASSERT_EQ(fs::path(copy).parent_path(), m_project / "TEMP") << copy;
        ASSERT_EQ(TempFiles().size(), 1u);

        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(chart.SetHeightModelIfChanged(code, 0, 1000, 0, 0.0, MetersToUnits(1.0), 0), code);
            EXPECT_EQ(services.made, 1) << "call " << call << " rebuilt an unchanged definition";
            EXPECT_EQ(chart.GetDefinition().szGeoidFile, copy);
        }
        EXPECT_EQ(TempFiles().size(), 1u);
        chart.ReleaseModels();
    }
    SetGeoidServices(previous);
    EXPECT_TRUE(TempFiles().empty());
}
