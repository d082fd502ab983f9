// Annotations of annotation drawings, read from an object's JSON 'info' text.

#include "cad/annotations.h"

#include "cad/primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Hvl::Annotations::GetAnnotations;
using Hvl::Annotations::ParseAnnotations;

// The first entry has an unknown key, "Other", which must not upset the parse; the second leaves
// out LinkedFiles, which is optional and then gives an empty list.
TEST(Annotations, ParsedEntries)
{
    const auto list = ParseAnnotations(R"({"Annotations": [
        {"ID": 3, "Name": "Wreck", "Description": "Seen 2019", "LinkedFiles": ["a.jpg", "b \u00e9.pdf"], "Other": 1},
        {"ID": "12", "Name": "Buoy", "Description": ""}]})");
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(3, list[0].ID);
    EXPECT_EQ("Wreck", list[0].Name);
    EXPECT_EQ("Seen 2019", list[0].Description);
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "b \xC3\xA9.pdf"}), list[0].LinkedFiles); // UTF-8
    EXPECT_EQ(12, list[1].ID); // digits in a JSON string count
    EXPECT_TRUE(list[1].LinkedFiles.empty());
}

// The list is all or nothing: in the fourth text, the second entry lacks its Description, and the
// complete entry before it is lost too.
TEST(Annotations, AnyFaultGivesNoList)
{
    // An ID has to be a whole number, so "twelve" and 1.5 both fail.
    const char* cases[] = {
        "",
        "not json",
        R"({"Notes": []})",
        R"({"Annotations": [{"ID": 1, "Name": "a", "Description": "d"}, {"ID": 2, "Name": "b"}]})",
        R"({"Annotations": [{"Name": "a", "Description": "d"}]})",
        R"({"Annotations": [{"ID": "twelve", "Name": "a", "Description": "d"}]})",
        R"({"Annotations": [{"ID": 1.5, "Name": "a", "Description": "d"}]})",
        R"({"Annotations": [{"ID": 1, "Name": "a", "Description": "d"})", // cut short
        R"({"annotations": [{"ID": 1, "Name": "a", "Description": "d"}]})", // keys are case-sensitive
    };
    // The text is streamed into the message because the loop would otherwise not show which case
    // failed.
    for (const char* text : cases)
        EXPECT_TRUE(ParseAnnotations(text).empty()) << text;
}

// The container may be an object instead of an array; the member key "x" does not become the name.
TEST(Annotations, EntriesAsObjectMembers)
{
    const auto list = ParseAnnotations(R"({"Annotations": {"x": {"ID": 1, "Name": "a", "Description": "d"}}})");
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("a", list[0].Name);
}

TEST(Annotations, FromAnObject)
{
    Hvl::cad::point_3d p;
    // An object without the 'info' attribute gives an empty list, not an error.
    EXPECT_TRUE(GetAnnotations(p).empty());
    p.string_attributes[Hvl::cad::four_cc("info")] = R"({"Annotations": [{"ID": 1, "Name": "N", "Description": "D"}]})";
    const auto list = GetAnnotations(p);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("D", list[0].Description);
}
