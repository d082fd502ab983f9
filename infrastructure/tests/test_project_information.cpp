// The project information file: reading, merging into the file on disk,
// the written version, and files that cannot be parsed.
#include "infrastructure/project_information.h"
#include "infrastructure/tests/scratch_folders.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

namespace {

// Checks Hvl::ProjectInformation against real files in a scratch folder. A test puts a fixture, or
// nothing, at the path, builds the object, which reads the file at once, and then goes through
// getters, setters and Save. Results are compared with the raw file text, with a property tree
// read independently, or with a second object on the same path. The destructor also saves pending
// changes, so several tests keep the object in an inner block and look at the file after that
// block ends.
class ProjectInformationTest : public ::testing::Test {
protected:
    void SetUp() override { file = scratch::NewFolder("projinfo") / "hvl.project"; }

    // A fixture copied into the scratch folder.
    void UseFixture(const char* name) { fs::copy_file(fs::path(HVL_TEST_DATA_DIR) / name, file); }

    std::u16string Path() const { return file.u16string(); }

    fs::path file;
};

TEST_F(ProjectInformationTest, MissingFileReadsEmptyAndSaveCreatesIt)
{
    {
        // A missing file counts as an empty one, not as a failure: a text getter gives an empty
        // optional and the version reads 0.
        Hvl::ProjectInformation info(Path());
        EXPECT_FALSE(info.Failed());
        EXPECT_FALSE(info.GetUser());
        EXPECT_EQ(info.GetVersion(), 0);
        info.SetJobNumber("J-17 <&>");
        info.SetCrsWkt("GEOGCRS[\"WGS 84\"]");
        info.SetSurveyType("Multibeam");
        info.SetUser("surveyor");
        info.SetDescription(""); // an empty text is still written
        EXPECT_TRUE(info.Save());
        EXPECT_FALSE(info.Failed());
    }
    // The keys in the record's order, then the version; no root element.
    EXPECT_EQ(scratch::ReadFile(file), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<description/>\n"
                              "<user>surveyor</user>\n"
                              "<survey_type>Multibeam</survey_type>\n"
                              "<crs_wkt>GEOGCRS[&quot;WGS 84&quot;]</crs_wkt>\n"
                              "<job_number>J-17 &lt;&amp;&gt;</job_number>\n"
                              "<version>100</version>\n");
    // A second object has to parse the file from disk, so these values show that the escaped
    // quotes, ampersand and angle brackets come back as they were set.
    Hvl::ProjectInformation again(Path());
    EXPECT_EQ(again.GetDescription(), "");
    EXPECT_EQ(again.GetJobNumber(), "J-17 <&>");
    EXPECT_EQ(again.GetCrsWkt(), "GEOGCRS[\"WGS 84\"]");
    EXPECT_EQ(again.GetVersion(), 100);
}

TEST_F(ProjectInformationTest, MergeKeepsUnknownElementsAndWritesVersion100)
{
    UseFixture("hvl_project_v7_unknown.xml");
    {
        Hvl::ProjectInformation info(Path());
        EXPECT_EQ(info.GetVersion(), 7);
        EXPECT_EQ(info.GetUser(), "old user");
        EXPECT_EQ(info.GetCreationApp(), "Planner 3");
        EXPECT_EQ(info.GetCreationDateTime(), 44561.25); // white space around the number is allowed
        // Unparsable text reads as absent, yet the element itself must outlive the save; the check
        // on last_opened_date_time below expects its text unchanged.
        EXPECT_FALSE(info.GetLastOpenedDateTime());      // "44561.25 days" is not a number
        info.SetUser("new user");
    } // the destructor saves the change

    // The file is read without the class under test, so elements unknown to it, such as
    // planner_state, can be checked too. Trimming drops the white space between elements, which
    // would otherwise end up in the tree.
    pt::ptree tree;
    pt::read_xml(file.string(), tree, pt::xml_parser::trim_whitespace);
    EXPECT_EQ(tree.get<std::string>("user"), "new user");
    EXPECT_EQ(tree.get<std::string>("description"), "Harbour survey");
    EXPECT_EQ(tree.get<std::string>("creation_app"), "Planner 3");
    EXPECT_EQ(tree.get<std::string>("planner_state.layer"), "bathy");
    EXPECT_EQ(tree.get<std::string>("planner_state.<xmlattr>.mode"), "2");
    EXPECT_EQ(tree.get<std::string>("last_opened_date_time"), "44561.25 days");
    EXPECT_EQ(tree.get<std::string>("version"), "100");
    // Setting a key has to replace its element; an appended second one would still let the lookup
    // of "user" above find a value.
    EXPECT_EQ(tree.count("user"), 1u);
}

TEST_F(ProjectInformationTest, SaveMergesIntoTheFileAsItIsNow)
{
    UseFixture("hvl_project_v7_unknown.xml");
    Hvl::ProjectInformation info(Path());
    // Another application changes the file meanwhile.
    {
        // This object writes in its destructor at the closing brace, while info still holds the
        // description it read before.
        Hvl::ProjectInformation other(Path());
        other.SetDescription("changed elsewhere");
    }
    info.SetUser("mine");
    // Save reads the file again and puts just the keys set on this object over it. Writing back
    // everything read at construction would undo the other description.
    ASSERT_TRUE(info.Save());
    EXPECT_EQ(info.GetDescription(), "changed elsewhere"); // unchanged keys come from the file
    Hvl::ProjectInformation check(Path());
    EXPECT_EQ(check.GetDescription(), "changed elsewhere");
    EXPECT_EQ(check.GetUser(), "mine");
}

TEST_F(ProjectInformationTest, HigherVersionIsKept)
{
    UseFixture("hvl_project_v250.xml");
    Hvl::ProjectInformation info(Path());
    // The written version is at least 100: the 7 of the earlier fixture becomes 100, while 250 has
    // to stay so that a newer file is not marked as older.
    EXPECT_EQ(info.GetVersion(), 250);
    info.SetUser("v");
    ASSERT_TRUE(info.Save());
    Hvl::ProjectInformation again(Path());
    EXPECT_EQ(again.GetVersion(), 250);
}

TEST_F(ProjectInformationTest, NonNumericVersionAndDateReadAsAbsent)
{
    UseFixture("hvl_project_bad_numbers.xml");
    Hvl::ProjectInformation info(Path());
    // Bad numbers do not make the whole file fail. The version falls back to 0, the date is
    // absent, and the user beside them is still read.
    EXPECT_FALSE(info.Failed());
    EXPECT_EQ(info.GetVersion(), 0);
    EXPECT_FALSE(info.GetCreationDateTime());
    EXPECT_EQ(info.GetUser(), "u");
}

TEST_F(ProjectInformationTest, EqualTextDoesNotRewriteTheFile)
{
    UseFixture("hvl_project_v7_unknown.xml");
    const std::string before = scratch::ReadFile(file);
    {
        Hvl::ProjectInformation info(Path());
        // The value equals the one in the file, so nothing is pending when the destructor runs.
        info.SetUser("old user");
    }
    EXPECT_EQ(scratch::ReadFile(file), before); // a save would have dropped the comment
}

TEST_F(ProjectInformationTest, NonAsciiTextSurvivesRoundTrip)
{
    // The literal is split before "deg" because a hex escape takes in all hex digits that follow;
    // unsplit, the d and e would be read as part of \x98.
    const std::string name = "J\xC3\xB8rgen \xC3\x98" "deg\xC3\xA5rd \xE2\x82\xAC"; // Jørgen Ødegård €
    {
        Hvl::ProjectInformation info(Path());
        info.SetUser(name);
    }
    Hvl::ProjectInformation again(Path());
    EXPECT_FALSE(again.Failed());
    EXPECT_EQ(again.GetUser(), name);
    pt::ptree tree;
    pt::read_xml(file.string(), tree);
    EXPECT_EQ(tree.get<std::string>("user"), name);
}

TEST_F(ProjectInformationTest, MalformedFileIsReportedAndLeftUntouched)
{
    UseFixture("hvl_project_malformed.xml");
    const std::string before = scratch::ReadFile(file);
    {
        Hvl::ProjectInformation info(Path());
        EXPECT_TRUE(info.Failed());
        EXPECT_FALSE(info.GetUser());
        EXPECT_FALSE(info.GetDescription());
        info.SetUser("overwrite?");
        // The save has to merge into what is on disk, and that cannot be parsed, so it gives up
        // before writing and the broken text remains.
        EXPECT_FALSE(info.Save());
        EXPECT_TRUE(info.Failed());
    } // the destructor's save fails the same way
    EXPECT_EQ(scratch::ReadFile(file), before);
}

TEST_F(ProjectInformationTest, UnwritableFileFailsTheSave)
{
    // The path exists but cannot be read as a file, so construction already reports a failure,
    // unlike the missing file in the first test.
    fs::create_directory(file); // a folder where the file should be
    Hvl::ProjectInformation info(Path());
    EXPECT_TRUE(info.Failed());
    info.SetUser("x");
    EXPECT_FALSE(info.Save());
    EXPECT_TRUE(fs::is_directory(file));
}

} // namespace
