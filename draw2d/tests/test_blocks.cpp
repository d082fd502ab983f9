/*
 * Checks how block definitions are told apart from ordinary groups and how points refer to them,
 * on CAD trees built in memory. A definition is a group whose name is the block prefix followed by
 * at least one more character. A reference is a point added to a parent group, with the prefixed
 * name as an attribute. Names live in the string attributes under the key "name", which the helper
 * writes directly and name_of reads.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cad/primitives.h"
#include "draw2d/blocks.h"

namespace
{

using cad_group = Hvl::cad::group;
using cad_line = Hvl::cad::line;
using Hvl::cad::four_cc;
using Hvl::cad::point_3d;
using Hvl::cad::draw2d::add_block_reference;
using Hvl::cad::draw2d::block_definition_name;
using Hvl::cad::draw2d::block_prefix;
using Hvl::cad::draw2d::is_block_definition;
using Hvl::cad::draw2d::make_block_definition;
using Hvl::cad::draw2d::name_of;

cad_group named_group(const std::string& name)
{
    cad_group g;
    g.string_attributes[four_cc("name")] = name;
    return g;
}

TEST(BlockDefinitions, RecognisedByPrefixAndKind)
{
    EXPECT_EQ(block_prefix, "%%b_");
    EXPECT_TRUE(is_block_definition(named_group("%%b_x")));
    // The prefix alone names no symbol, so it is refused; the next name fails because the match is
    // case sensitive.
    EXPECT_FALSE(is_block_definition(named_group("%%b_")));
    EXPECT_FALSE(is_block_definition(named_group("%%B_buoy")));
    EXPECT_FALSE(is_block_definition(cad_group()));
    // A fitting name is not enough: the object must be a group as well.
    cad_line prefixed_line;
    prefixed_line.string_attributes[four_cc("name")] = "%%b_buoy";
    EXPECT_FALSE(is_block_definition(prefixed_line));
}

TEST(BlockDefinitions, MadeHiddenAndNamed)
{
    const cad_group definition = make_block_definition("buoy");
    EXPECT_EQ(name_of(definition), "%%b_buoy");
    EXPECT_EQ(definition.get_int_attribute(four_cc("hide"), 0), 1);
    EXPECT_TRUE(definition.children.empty());
    EXPECT_TRUE(is_block_definition(definition));
    EXPECT_EQ(block_definition_name("buoy"), "%%b_buoy");
}

TEST(BlockDefinitions, ReferencesCarryAngleAndScaleOnlyWhenNotPlain)
{
    cad_group parent;
    const point_3d* plain = add_block_reference(parent, {1.0, 2.0, 3.0}, "buoy", 0.0, 1.0);
    ASSERT_EQ(parent.children.size(), 1u);
    // The returned pointer refers to the child that the parent holds, so the caller must not
    // delete it.
    EXPECT_EQ(parent.children[0].get(), plain);
    EXPECT_EQ(plain->position(), (Hvl::vertex3d<double, double>(1.0, 2.0, 3.0)));
    EXPECT_TRUE(plain->attribute_equals(four_cc("blkn"), "%%b_buoy"));
    // Angle 0 and scale 1 are stored as no attribute at all, so a reader has to take absence as
    // these values.
    EXPECT_FALSE(plain->double_attributes.contains(four_cc("blka")));
    EXPECT_FALSE(plain->double_attributes.contains(four_cc("blks")));

    const point_3d* turned = add_block_reference(parent, {0.0, 0.0, 0.0}, "buoy", 0.5, 2.0);
    ASSERT_EQ(parent.children.size(), 2u);
    EXPECT_EQ(turned->double_attributes.at(four_cc("blka")), 0.5);
    EXPECT_EQ(turned->double_attributes.at(four_cc("blks")), 2.0);
}

TEST(BlockDefinitions, NameOfNamelessIsOneSharedEmptyString)
{
    const cad_line a;
    const cad_group b;
    const std::string& first = name_of(a);
    EXPECT_TRUE(first.empty());
    // Comparing addresses shows that the reference returned for a missing name is to one lasting
    // string, not to a temporary or a per-object value.
    EXPECT_EQ(&first, &name_of(b));
    EXPECT_EQ(name_of(named_group("layer")), "layer");
}

} // namespace
