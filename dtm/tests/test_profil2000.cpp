// River cross-section profile import and the geoid model outline, on
// profile lines made for the tests (';'-separated, decimal commas, the
// German header).
#include "dtm/Profil2000.h"

#include "dtm_test_support.h"
#include "foundation/HVLRegistry.h"
#include "infrastructure/Environment.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/App.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Feeds survey lines to CProfil2000 and checks two things: the results and counters of the import
// object, and the layers and records it leaves in the project. Lines go in one after another,
// because a column header has to come before the data and a section runs from a type 2 line to a
// type 4 line. The helpers then find the stored SETs by walking the project's records. The geoid
// outline appears when the import is destroyed, so tests that look at finished work close the
// import's block first. A redirected registry folder holds the settings the import reads and
// writes back.
const char* const kProfileHeader = "Datum;Name;StromKm;Rechtsw;Hochw;Tiefe;Typ";

class Profil2000Test : public dtm_test::ProjectFixture
{
  protected:
    void SetUp() override
    {
        // The base class goes first: the folder in dir, which the registry path is built from, is
        // its work.
        ProjectFixture::SetUp();
        std::filesystem::create_directories(dir / "registry");
        ::setenv("HVL_REGISTRY_DIR", (dir / "registry").c_str(), 1);
        project = Open(Path("river.pro"));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the project is released before the base class clears
        // up.
        project.reset();
        ::unsetenv("HVL_REGISTRY_DIR");
        ProjectFixture::TearDown();
    }
    // Builds the key under which the import keeps its settings, so that a test can open the same
    // store. The application name is used if there is an application and its name is neither null
    // nor empty; otherwise the module's file title takes its place. The && chain tests in that
    // order, so a null pointer is not followed.
    static CString SettingsKey()
    {
        const CWinApp* app = AfxGetApp();
        CString key;
        key.Format("%s\\Settings\\Profil2000",
                   app && app->m_pszAppName && *app->m_pszAppName ? app->m_pszAppName
                                                                   : GetModuleFileTitle(false).GetString());
        return key;
    }
    // Live SETs in record order.
    std::vector<TMRecordInfo> Sets()
    {
        std::vector<TMRecordInfo> found;
        // Record numbers start at 1 and include GetObjectCount() itself. A record whose info
        // cannot be read is passed over.
        for (int r = 1; r <= project->GetObjectCount(); ++r) {
            TMRecordInfo info{};
            if (project->GetRecordInfo(r, &info) && info.type == TM_SET)
                found.push_back(info);
        }
        return found;
    }
    // Returns the first match in record order. A missing name marks the test as failed but does
    // not stop it, since a gtest ASSERT cannot be used in a function that returns a value; the
    // caller goes on with a zeroed record.
    TMRecordInfo SetNamed(const std::string& name)
    {
        for (const TMRecordInfo& info : Sets())
            if (name == info.name)
                return info;
        ADD_FAILURE() << "no SET " << name;
        return TMRecordInfo{};
    }
    // Every line in turn; the results.
    static std::vector<bool> Feed(CProfil2000& import, const std::vector<std::string>& lines)
    {
        // A refused line does not end the loop, so results[k] belongs to lines[k].
        std::vector<bool> results;
        for (const std::string& line : lines)
            results.push_back(import.ReadLine(line.c_str()));
        return results;
    }

    // Imports get this as a plain pointer, so the project has to outlive them. Objects local to a
    // test body are gone before TearDown resets it.
    std::unique_ptr<CTMProjectFile> project;
};

TEST_F(Profil2000Test, HeaderLinesAndNumbersWithDecimalCommas)
{
    {
        CProfil2000 import(project.get(), false);
        EXPECT_TRUE(import.ReadLine(kProfileHeader));
        EXPECT_EQ(import.m_nHeaderLines, 1);
        int position = -1;
        // Column ids count from 1 and positions from 0, so Rechtsw, id 4, stands at position 3.
        ASSERT_TRUE(import.m_ColumnMap.Lookup(4, position)); // Rechtsw
        EXPECT_EQ(position, 3);
        // A single point: easting "12,5" is 12.5.
        EXPECT_TRUE(import.ReadLine("  01.02.2020;P1;1,0;12,5;20,25;0;1"));
        EXPECT_EQ(import.m_nPoints, 1);
        // A point at easting 0 is dropped; type 0 is read and ignored; type 7 is refused.
        EXPECT_TRUE(import.ReadLine("01.02.2020;P2;1,0;0;20;0;1"));
        EXPECT_TRUE(import.ReadLine("01.02.2020;P3;1,0;5;20;0;0"));
        EXPECT_FALSE(import.ReadLine("01.02.2020;P4;1,0;5;20;0;7"));
        EXPECT_FALSE(import.ReadLine("a;b;c;d")); // fewer than 5 fields
        // The return value tells whether a line was read, not whether it made a record: P2 and P3
        // gave true, yet the count is still the 1 from P1.
        EXPECT_EQ(import.m_nPoints, 1);
    }
    const int layer = project->FindLayer("EINZELPUNKTE");
    // Layer numbers start at 0, so a negative result means that the layer does not exist.
    ASSERT_GE(layer, 0);
    int points = 0;
    for (int r = 1; r <= project->GetObjectCount(); ++r) {
        TMRecordInfo info{};
        TMPointInfo point{};
        if (project->GetPoint(r, &info, &point) && info.type == TM_POINT) {
            ++points;
            EXPECT_EQ(info.layer, layer);
            EXPECT_EQ(info.colour, 2);
            // 12.5 and 20.25 have exact binary values, so no tolerance is needed.
            EXPECT_EQ(point.x, 12.5);
            EXPECT_EQ(point.y, 20.25);
        }
    }
    // Without this count the checks in the loop would also pass if no point had been stored at
    // all.
    EXPECT_EQ(points, 1);

    // Rechtsw after Hochw is no header; without an earlier header every
    // column is missing, so the type is -1.
    CProfil2000 fresh(project.get(), false);
    EXPECT_FALSE(fresh.ReadLine("Datum;Name;StromKm;Hochw;Rechtsw;Tiefe;Typ"));
    EXPECT_EQ(fresh.m_nHeaderLines, 0);
}

// Lines handed with their line ends, whole or split at LF: LF, CR LF, a
// lone CR, none, and CR CR LF (a CR LF file after one more text-mode copy).
// Blanks and TABs left around the header's names are no part of them. Every
// ending reads the same file: two points, a route of three points.
TEST_F(Profil2000Test, LineEndsAndTrailingBlanksAreNoPartOfTheFields)
{
    // One way of ending lines. The end is kept apart from the header because the data lines get it
    // too, while the blanks and TABs under test belong to the header alone.
    struct Case {
        const char* legend;
        std::string header, end;
    };
    const std::string header = kProfileHeader;
    const Case cases[] = {
        {"LF", header, "\n"},
        {"CR LF", header, "\r\n"},
        {"CR", header, "\r"},
        {"none", header, ""},
        {"CR CR LF", header, "\r\r\n"},
        {"CR CR", header, "\r\r"},
        {"blank before LF", header + " ", "\n"},
        {"TAB before CR LF", header + "\t", "\r\n"},
        {"blanks and TABs before CR CR LF", header + " \t \t", "\r\r\n"},
        {"blanks behind inner names", "Datum ;Name\t;StromKm  ;Rechtsw;Hochw;Tiefe \t;Typ ", "\r\n"},
        {"blank behind Rechtsw", "Datum;Name;StromKm;Rechtsw ;Hochw;Tiefe;Typ", "\r\n"},
        {"TAB behind Rechtsw", "Datum;Name;StromKm;Rechtsw\t;Hochw;Tiefe;Typ", "\n"},
        {"blank and TAB behind Hochw", "Datum;Name;StromKm;Rechtsw;Hochw \t;Tiefe;Typ", "\r\n"},
        {"blank behind every name", "Datum ;Name ;StromKm ;Rechtsw ;Hochw ;Tiefe ;Typ ", "\r\n"},
        {"TAB behind every name", "Datum\t;Name\t;StromKm\t;Rechtsw\t;Hochw\t;Tiefe\t;Typ\t", "\n"},
        {"blanks and TABs around every name", " Datum \t; Name\t;\tStromKm ; Rechtsw\t ;\t Hochw ;Tiefe  ;\tTyp\t", "\r\n"},
    };
    // All cases write into the same project, so its records pile up. The checks therefore use the
    // import's own counters, which start afresh with each object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CProfil2000 import(project.get(), false);
        const std::string& e = c.end;
        // The data lines end as the header does; a type 7 is refused, read as 7.
        const auto results = Feed(import, {c.header + e, "d;P1;1,0;12,5;20;0;1" + e, "d;P2;1,0;13,5;20;0;1" + e,
                                           "d;P3;1,0;14,5;20;0;7" + e, "d;R;1,0;0;30;0;2" + e,
                                           "d;R;1,1;10;30;0;3" + e, "d;R;1,2;20;30;0;4" + e});
        EXPECT_EQ(results, (std::vector<bool>{true, true, true, false, true, true, true}));
        EXPECT_EQ(import.m_nHeaderLines, 1);
        const int expectedPositions[] = {0, 1, 2, 3, 4, 5, 6}; // Datum .. Tiefe, then Typ
        // Ids are not positions: Typ has id 13 but stands at position 6 here, because this header
        // leaves out optional columns.
        const int ids[] = {1, 2, 3, 4, 5, 6, 13};
        for (int k = 0; k < 7; ++k) {
            int position = -1;
            EXPECT_TRUE(import.m_ColumnMap.Lookup(ids[k], position)) << "column " << ids[k];
            EXPECT_EQ(position, expectedPositions[k]) << "column " << ids[k];
        }
        EXPECT_EQ(import.m_nPoints, 2);
        // R begins at easting 0 and still has three points. The rule that drops a point at easting
        // 0 holds for single points of type 1, not for points of a section.
        EXPECT_EQ(import.m_nSectionPoints, 3);
        EXPECT_EQ(import.m_nRoutes, 1);
    }
}

TEST_F(Profil2000Test, SectionsBecomeSetsByTheirLength)
{
    {
        CProfil2000 import(project.get(), false);
        import.m_FileName = "/data/river.txt";
        // A,B has two points (types 2 and 4) and is stored as a profile line. R has four (2, 3, 3,
        // 4) and is stored as a route. The type 4 line completes a section.
        const auto results = Feed(import, {kProfileHeader, "d;A,B;10,0;100;0;0;2", "d;A,B;10,0;150;0;0;4",
                                           "d;R;10,1;0;200;0;2", "d;R;10,2;10;200;0;3", "d;R;10,4;20;200;0;3",
                                           "d;R;10,5;30;200;0;4"});
        EXPECT_EQ(results, std::vector<bool>(7, true));
        EXPECT_EQ(import.m_nProfileLines, 1);
        EXPECT_EQ(import.m_nCrossLines, 0);
        EXPECT_EQ(import.m_nRoutes, 1);
        // The counter covers the last section and not the whole import: 4 for R, where both
        // sections together would give 6.
        EXPECT_EQ(import.m_nSectionPoints, 4);
    }
    const TMRecordInfo line = SetNamed("A.B"); // the comma became a point
    EXPECT_EQ(line.layer, project->FindLayer("PROFILLINIEN"));
    EXPECT_EQ(line.colour, 14);
    EXPECT_EQ(line.count, 2);
    // The link is the text of m_FileName, which was set before the first line was fed.
    EXPECT_STREQ(line.hyperlink, "/data/river.txt");
    const TMRecordInfo route = SetNamed("R");
    EXPECT_EQ(route.layer, project->FindLayer("FAHRRINNEN"));
    EXPECT_EQ(route.colour, 9);
    ASSERT_EQ(route.count, 4);
    // The steps are uneven on purpose: even spacing between the ends would put the second point at
    // 10.233 instead of 10.2, so the test shows that each point keeps its own StromKm value.
    const double km[] = {10.1, 10.2, 10.4, 10.5};
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(EntryOf(*project, route.record, k).kp, km[k - 1], 1e-9) << k;
}

TEST_F(Profil2000Test, GeoidModeSectionsGoToTheGeoidLayer)
{
    // Declared outside the block so that the count taken while the import lives can be compared
    // with the one after its destructor.
    int records = 0;
    {
        CProfil2000 import(project.get(), true);
        Feed(import, {kProfileHeader, "d;S;1;0;0;0;2", "d;S;1;50;0;0;4"});
        EXPECT_EQ(import.m_nCrossLines, 1);
        ASSERT_EQ(import.m_Sections.GetSize(), 1);
        // The section is already in the project while the import is alive; its type 4 line stored
        // it.
        const TMRecordInfo section = SetNamed("S");
        EXPECT_EQ(section.layer, project->FindLayer("GEOIDPOINTS"));
        EXPECT_EQ(section.colour, 9);
        records = project->GetObjectCount();
    }
    // One section makes no model: nothing is added on destruction.
    EXPECT_EQ(project->GetObjectCount(), records);
    EXPECT_FALSE(project->CheckDtm(project->FindLayer("GEOIDPOINTS"), nullptr));
}

// Points of a section whose type 2 record is missing make nothing, also
// right after a complete section (they joined the section before).
TEST_F(Profil2000Test, LastAndInnerPointsWithoutAFirstMakeNothing)
{
    CProfil2000 import(project.get(), false);
    Feed(import, {kProfileHeader, "d;X;1;5;5;0;4"});
    EXPECT_TRUE(Sets().empty());
    // A is complete, then B and C bring points without a type 2 line. If A stayed open after its
    // type 4 line, it would take them in and its count would pass 2.
    Feed(import, {"d;A;1;0;0;0;2", "d;A;1;10;0;0;4", "d;B;1;20;0;0;3", "d;B;1;30;0;0;4", "d;C;1;40;0;0;4"});
    ASSERT_EQ(Sets().size(), 1u);
    EXPECT_EQ(Sets()[0].count, 2);
    // Stray points leave the counter at 0, whereas a finished section leaves its own number of
    // points there.
    EXPECT_EQ(import.m_nSectionPoints, 0);
    // A later import starts without an open section as well.
    CProfil2000 later(project.get(), false);
    // The header is fed again because the column map belongs to the import object.
    Feed(later, {kProfileHeader, "d;D;1;50;0;0;3", "d;D;1;60;0;0;4"});
    EXPECT_EQ(Sets().size(), 1u);
}

TEST_F(Profil2000Test, SectionCommentsAndShortLines)
{
    const std::string longName(80, 'N'), longSection(80, 'S');
    {
        CProfil2000 import(project.get(), false);
        // Typ is not the last column here, so its place has to come from the header. Two more
        // mapped columns follow it.
        Feed(import, {"Datum;Name;StromKm;Rechtsw;Hochw;Tiefe;RNW;Code;Typ;Abschnitt;Station",
                      "d;E;1;0;0;0;1,5;7;2;Ab;0",
                      "d;E;1;10;0;2,25;1,5;8;4;Ab;0"});
        // A line shorter than a mapped column is refused; the import goes on.
        EXPECT_FALSE(import.ReadLine("d;F;1;0;0;0;1;2;2"));
        // The refused line had 9 of the 11 fields. Its type field was present with the value 2,
        // yet it opened no section, so F starts here and ends with two points.
        EXPECT_TRUE(import.ReadLine("d;F;1;0;5;0;1;2;2;Ab;0"));
        EXPECT_TRUE(import.ReadLine("d;F;1;10;5;0;1;2;4;Ab;0"));
        // 1e300 written out in full has 301 digits before the decimal point, more than the whole
        // comment can hold.
        Feed(import, {"d;" + longName + ";1;0;9;0;1e300;1;2;" + longSection + ";1e300",
                      "d;" + longName + ";1;10;9;1e300;-1e300;2;4;" + longSection + ";1e300"});
    }
    const TMRecordInfo e = SetNamed("E");
    // Code shows the values of the first and the last point. Tiefe shows 2.25, which is the later
    // and also the larger of the section's two depths, 0 and 2,25.
    EXPECT_STREQ(e.comment1, "Name:      E\r\nAbschnitt: Ab\r\nRWN: 1.500\r\nTiefe:  2.25\r\nCode: 7 - 8");
    EXPECT_EQ(SetNamed("F").count, 2);
    const TMRecordInfo big = SetNamed(longName);
    EXPECT_EQ(std::strlen(big.comment1), 255u);
    // rfind with start 0 tests for a prefix. That prefix has 11 + 80 + 2 + 11 + 80 = 184 of the
    // 255 characters, so the cut falls behind both long names.
    EXPECT_EQ(std::string(big.comment1).rfind("Name:      " + longName + "\r\nAbschnitt: " + longSection, 0), 0u);
}

TEST_F(Profil2000Test, LayersFoundAfterTheGeoidLayerIsDeleted)
{
    // "GEOIDPOINTS" before the import's layers: deleting it moves them down.
    project->NewLayer("GEOIDPOINTS");
    project->NewLayer("EINZELPUNKTE");
    project->NewLayer("PROFILLINIEN");
    project->NewLayer("FAHRRINNEN");
    // The constructor deletes the old geoid layer and makes it again, so the layer numbers it
    // keeps have to be those after the deletion.
    CProfil2000 import(project.get(), true);
    EXPECT_EQ(import.m_nLayerPoints, project->FindLayer("EINZELPUNKTE"));
    EXPECT_EQ(import.m_nLayerLines, project->FindLayer("PROFILLINIEN"));
    EXPECT_EQ(import.m_nLayerRoutes, project->FindLayer("FAHRRINNEN"));
    EXPECT_EQ(import.m_nLayerGeoidPoints, project->FindLayer("GEOIDPOINTS"));
    EXPECT_EQ(import.m_nLayerSurveyLines, project->FindLayer("SURVEYLINES"));
    // With layer 0 of a new project, the three import layers move to 1 to 3, and the new
    // GEOIDPOINTS and SURVEYLINES become 4 and 5. That makes 6 layers, and 6 - 2 = 4.
    EXPECT_EQ(import.m_nLayerGeoidPoints, project->GetLayerCount() - 2);
    Feed(import, {kProfileHeader, "d;P;1;5;6;0;1"});
    TMRecordInfo info{};
    ASSERT_TRUE(project->GetRecordInfo(project->GetObjectCount(), &info));
    // EINZELPUNKTE was layer 2 and is now layer 1. A number kept from before the deletion would
    // put the point on another layer.
    EXPECT_EQ(info.layer, project->FindLayer("EINZELPUNKTE"));
}

TEST_F(Profil2000Test, SettingsDefaultsAreWrittenBack)
{
    {
        // The block closes the store before the import is made, which then has to find the 25
        // there.
        CHVLRegistry store(SettingsKey(), 2, 5, HKEY_CURRENT_USER, false);
        ASSERT_TRUE(store.SetValue("LinkAcross", 25));
    }
    {
        CProfil2000 import(project.get(), false);
        EXPECT_EQ(import.m_LinkAcross, 25);
        // No LinkDist was stored, so the import's default stands, while the stored LinkAcross
        // above replaced its default.
        EXPECT_EQ(import.m_LinkDist, 1000);
        EXPECT_EQ(import.m_strLayerRoutes, "FAHRRINNEN");
    }
    CHVLRegistry store(SettingsKey(), 2, 5, HKEY_CURRENT_USER, false);
    // Used for several reads, so each result is checked as well: a failed read could leave the
    // earlier value standing.
    int value = 0;
    EXPECT_TRUE(store.GetValue("LinkAngle", &value));
    // The test did not store this key, so finding it shows that the import wrote its default back.
    EXPECT_EQ(value, 160);
    EXPECT_TRUE(store.GetValue("LinkAcross", &value));
    EXPECT_EQ(value, 25);
    CString text;
    EXPECT_TRUE(store.GetValue("LayerPoints", &text));
    EXPECT_EQ(text, "EINZELPUNKTE");
}

TEST_F(Profil2000Test, GeoidModelOutlineAndLines)
{
    const auto sections = [](CProfil2000& import) {
        // West to east, 50 m long, at northings 0 and 100, then 200.
        Feed(import, {kProfileHeader, "d;S1;1;1000;0;0;2", "d;S1;1;1050;0;0;4", "d;S2;1;1000;100;0;2",
                      "d;S2;1;1050;100;0;4", "d;S3;1;1000;200;0;2", "d;S3;1;1050;200;0;4"});
    };
    for (const int along : {0, 10}) {
        SCOPED_TRACE(along);
        // Each run needs a project of its own, because the SETs have the same names in both and
        // SetNamed takes the first match.
        project = Open(Path("geoid" + std::to_string(along) + ".pro"));
        {
            CProfil2000 import(project.get(), true);
            import.m_FileName = "C:\\data/Rhein.km10.txt";
            // m_LinkAlong is changed after the sections are fed and still counts, because the
            // outline is made by the destructor at the end of this block.
            sections(import);
            import.m_LinkAlong = along;
        }
        // The name comes from the file name: the folder goes at the last separator of either kind,
        // and only the last extension is cut, so the point in "Rhein.km10" stays.
        const TMRecordInfo area = SetNamed("Rhein.km10 - area");
        // Two sides with three sections each and a closing point make 7. A distance along the
        // river adds four end points, which makes 11.
        EXPECT_EQ(area.count, along > 0 ? 2 * 3 + 5 : 2 * 3 + 1);
        EXPECT_EQ(area.colour, 11);
        EXPECT_EQ(area.layer, project->FindLayer("GEOIDPOINTS"));
        EXPECT_STREQ(area.comment1, "Name: Rhein.km10 - area\r\nGeoid Model Area");
        EXPECT_STREQ(area.hyperlink, "C:\\data/Rhein.km10.txt");
        // The P1 points lie 10 m west of the measured ones.
        const int first = along > 0 ? 2 : 1;
        // With a distance along, entry 1 is an added end point and the sections start at entry 2.
        // Their points are moved along the section line, from 1000 to 990, so the northings stay
        // 0, 100 and 200.
        for (int k = 0; k < 3; ++k) {
            const TMPointInfo p = EntryOf(*project, area.record, first + k);
            EXPECT_NEAR(p.x, 990.0, 1e-9);
            EXPECT_NEAR(p.y, 100.0 * k, 1e-9);
        }
        if (along > 0) {
            const TMPointInfo p = EntryOf(*project, area.record, 1);
            EXPECT_NEAR(p.x, 990.0, 1e-9);
            EXPECT_NEAR(p.y, -10.0, 1e-9);
        }
        // The outline is a closed ring. Its last point repeats the first, hence the comparison
        // without a tolerance.
        const TMPointInfo closing = EntryOf(*project, area.record, area.count);
        EXPECT_EQ(closing.x, EntryOf(*project, area.record, 1).x);
        // The area's layer is linked with the link angle in radians.
        EXPECT_TRUE(project->CheckDtm(area.layer, nullptr));
        double angle = 0, distance = 0;
        {
            // GetLinkSettings is called on the class, without an object, so the guard has to
            // select this project for it.
            CTMProjectFile::Guard guard(*project);
            CTMProjectFile::GetLinkSettings(&angle, &distance);
        }
        EXPECT_NEAR(angle, 160.0 * M_PI / 180.0, 1e-12);
        EXPECT_EQ(distance, 1000.0);

        const int surveyLines = project->FindLayer("SURVEYLINES");
        // The left line follows the type 2 points and the right line the type 4 points. The center
        // lies halfway: (1000 + 1050) / 2 = 1025.
        const struct {
            const char* name;
            int colour;
            double x;
            const char* comment;
        } lines[] = {{"Rhein.km10 - left", 12, 1000.0, "Geoid Model Outer Line"},
                     {"Rhein.km10 - center", 9, 1025.0, "Geoid Model Center Line"},
                     {"Rhein.km10 - right", 10, 1050.0, "Geoid Model Outer Line"}};
        for (const auto& l : lines) {
            SCOPED_TRACE(l.name);
            const TMRecordInfo info = SetNamed(l.name);
            EXPECT_EQ(info.layer, surveyLines);
            EXPECT_EQ(info.colour, l.colour);
            EXPECT_EQ(std::string(info.comment1), std::string("Name: ") + l.name + "\r\n" + l.comment);
            ASSERT_EQ(info.count, 3);
            for (int k = 1; k <= 3; ++k)
                EXPECT_NEAR(EntryOf(*project, info.record, k).x, l.x, 1e-9);
        }
    }
}

// The log lines written while it lives, Info and Warning included.
class CapturedLog
{
  public:
    CapturedLog()
    {
        // Level and flags are shared by the whole process. Both setters return the old value,
        // which is kept so that the destructor can put it back.
        level_ = HLog::SetLevel(3);
        flags_ = HLog::SetFlags(HLog::FlagSignal);
        subscription_ = HLog::Subscribe(
            [this](const CHVLTime&, HLog::eSeverity severity, const std::string& line) {
                lines.push_back({severity, line});
            });
    }
    ~CapturedLog()
    {
        // Disconnecting comes first, so that no line arrives for a vector about to be destroyed.
        subscription_.Disconnect();
        HLog::SetFlags(flags_);
        HLog::SetLevel(level_);
    }
    // The subscribed function holds this object's address, so a copy would collect nothing, and
    // its destructor would restore the log settings a second time.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::vector<std::pair<HLog::eSeverity, std::string>> lines;

  private:
    int level_ = 0;
    unsigned flags_ = 0;
    HLog::Subscription subscription_;
};

// A header that is not found (names in lower case, quoted, or with a
// no-break space of UTF-8 or Latin-1, which is no blank) leaves every point
// unread: the import says so once, naming the columns not found, and gives
// its caller the lines lost and the columns; a header without "Typ" says
// the same, and one missing only optional columns names them as Info.
TEST_F(Profil2000Test, ColumnsNotFoundAreSaid)
{
    const char* const allColumns =
        "Datum, Name, StromKm, Rechtsw, Hochw, Tiefe, Abschnitt, Hoehe, RNW, Station, Ufer, Code, Typ";
    // A hex escape takes in all hex digits that follow it. The ';' right behind \xA0 ends it; a
    // letter from A to F there would become part of the number.
    const std::string unread[] = {
        "datum;name;stromkm;rechtsw;hochw;tiefe;typ",
        "\"Datum\";\"Name\";\"StromKm\";\"Rechtsw\";\"Hochw\";\"Tiefe\";\"Typ\"",
        "Datum;Name;StromKm;Rechtsw\xC2\xA0;Hochw;Tiefe;Typ",
        "Datum;Name;StromKm;Rechtsw\xA0;Hochw;Tiefe;Typ",
    };
    for (const std::string& header : unread) {
        SCOPED_TRACE(header);
        // Declared before the import, so the log also catches what the import's constructor and
        // destructor write.
        CapturedLog log;
        CProfil2000 import(project.get(), false);
        import.m_FileName = "river.txt";
        EXPECT_FALSE(import.ReadLine(header.c_str()));
        EXPECT_FALSE(import.ReadLine("01.02.2020;P1;1,0;12,5;20,25;0;1"));
        EXPECT_EQ(import.m_nHeaderLines, 0);
        EXPECT_EQ(import.m_nPoints, 0);
        // All 13 columns are named even where only Rechtsw was spoilt, because a line not accepted
        // as a header maps no column.
        EXPECT_EQ(std::string(import.m_strColumnsNotFound.GetString()), allColumns);
        ASSERT_EQ(log.lines.size(), 1u) << "said once, not per line";
        EXPECT_EQ(log.lines[0].first, HLog::Warning);
        EXPECT_NE(log.lines[0].second.find("river.txt"), std::string::npos) << log.lines[0].second;
        EXPECT_NE(log.lines[0].second.find(allColumns), std::string::npos) << log.lines[0].second;
        // The caller's report: both lines lost, and why.
        EXPECT_EQ(import.m_nUnreadLines, 2);
        EXPECT_EQ(std::string(import.UnreadLinesMessage().GetString()),
                  std::string("Lines not read: 2 (columns not found in the header: ") + allColumns + ") \n");
    }
    {
        CapturedLog log;
        CProfil2000 import(project.get(), false);
        // Rechtsw and Hochw are there in the right order, so this passes as a header and is not
        // counted as lost. Without Typ the data line is refused, which gives 1 unread line.
        EXPECT_TRUE(import.ReadLine("Datum;Name;StromKm;Rechtsw;Hochw;Tiefe;Type"));
        EXPECT_FALSE(import.ReadLine("01.02.2020;P1;1,0;12,5;20,25;0;1"));
        EXPECT_EQ(import.m_nPoints, 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, HLog::Warning);
        EXPECT_NE(log.lines[0].second.find("Abschnitt, Hoehe, RNW, Station, Ufer, Code, Typ"), std::string::npos)
            << log.lines[0].second;
        EXPECT_EQ(std::string(import.UnreadLinesMessage().GetString()),
                  "Lines not read: 1 (columns not found in the header: Abschnitt, Hoehe, RNW, Station, Ufer, Code, "
                  "Typ) \n");
    }
    {
        CapturedLog log;
        CProfil2000 import(project.get(), false);
        EXPECT_TRUE(import.ReadLine(kProfileHeader));
        EXPECT_TRUE(import.ReadLine("01.02.2020;P1;1,0;12,5;20,25;0;1"));
        EXPECT_EQ(import.m_nPoints, 1);
        EXPECT_EQ(std::string(import.m_strColumnsNotFound.GetString()), "Abschnitt, Hoehe, RNW, Station, Ufer, Code");
        ASSERT_EQ(log.lines.size(), 1u);
        // Info instead of Warning, since the point above was read and only optional columns are
        // missing.
        EXPECT_EQ(log.lines[0].first, HLog::Info);
        EXPECT_TRUE(import.UnreadLinesMessage().IsEmpty()) << "optional columns lose no line";
    }
    {
        CapturedLog log;
        CProfil2000 import(project.get(), false);
        EXPECT_TRUE(import.ReadLine("Datum;Name;StromKm;Rechtsw;Hochw;Tiefe;Abschnitt;Hoehe;RNW;Station;Ufer;Code;Typ"));
        EXPECT_TRUE(import.m_strColumnsNotFound.IsEmpty());
        EXPECT_TRUE(log.lines.empty());
    }
}

} // namespace
