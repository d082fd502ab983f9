/*
 * Checks the geoid, shift and metadata records as plain values: what they hold after construction,
 * and what copying and moving do to node pointers that refer into a record's own tree. A helper
 * fills a geoid record by hand, searching the parsed tree and storing the addresses of the nodes
 * it finds. The copy test destroys the original before it reads the copies, while the move test
 * compares node addresses from before and after.
 */
#include "geo2/wkt/model_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using namespace Hvl::geo2::wkt;

namespace {

const std::string description =
    "TRANSFORM[\"EGM08 height\",PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_file\",\"egm08.gtx\"]],"
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]]],VERT_CS[\"EGM2008\"]]";

TEST(ModelInfo, Defaults)
{
    const geoid_model_info g;
    EXPECT_EQ(g.id, Hvl::uint128(0, 0));
    EXPECT_FALSE(g.id_is_number);
    EXPECT_FALSE(g.is_concatenated);
    EXPECT_EQ(g.method_code, 0);
    EXPECT_EQ(g.horizontal_crs_code, 0);
    EXPECT_EQ(g.file_unit.factor(), 1.0);
    EXPECT_EQ(g.file_unit.kind(), 0);
    EXPECT_EQ(g.model_unit.factor(), 1.0);
    EXPECT_FALSE(g.data_mask.has_value());
    EXPECT_FALSE(g.transformation_accuracy.has_value());
    EXPECT_EQ(g.reference_year, 0);
    EXPECT_TRUE(g.definition_file.empty());
    EXPECT_EQ(g.tree.child_count(), 0u);
    EXPECT_EQ(g.param_mt_node, nullptr);
    EXPECT_EQ(g.vertical_crs_node, nullptr);

    const shift_model_info s;
    EXPECT_EQ(s.id, Hvl::uint128(0, 0));
    EXPECT_EQ(s.target_crs_code, 0);
    EXPECT_EQ(s.source_ellipsoid.semi_major_axis(), 6378137.0);
    EXPECT_EQ(s.target_ellipsoid.inverse_flattening(), 298.257223563);
    EXPECT_EQ(s.file_unit.kind(), 0);
    EXPECT_FALSE(s.transformation_accuracy.has_value());
    EXPECT_TRUE(s.wkt.empty());

    // The argument ends up in mode alone; the other fields keep fixed defaults, with a record_kind
    // of 3 and a version of 2.0.
    const metadata_info m(7);
    EXPECT_EQ(m.record_kind, 3);
    EXPECT_FALSE(m.flag);
    EXPECT_EQ(m.mode, 7);
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.version, 2.0);
    EXPECT_EQ(m.t, 0.0);
    EXPECT_TRUE(m.area.name().empty());
    EXPECT_EQ(m.area.west().value(), 0.0);
    EXPECT_EQ(m.area.north().value(), 0.0);
}

// The tree has to be in place before the searches, since the stored pointers address nodes that
// this tree owns. Replacing g.tree afterwards would leave them pointing at the old nodes.
geoid_model_info filled()
{
    geoid_model_info g;
    g.tree = const_wkt_object(description);
    g.id = Hvl::uint128(900);
    g.name = "EGM08";
    g.data_mask = -9999.0;
    const auto* t = g.tree.find_recursive("TRANSFORM");
    g.param_mt_node = t->find_child_by_keyword("PARAM_MT");
    g.geographic_crs_node = g.source_crs_node = g.horizontal_crs_node = t->find_child_by_keyword("GEOGCS");
    g.vertical_crs_node = t->find_child_by_keyword("VERT_CS");
    return g;
}

TEST(ModelInfo, CopyPointsIntoItsOwnTree)
{
    auto original = std::make_unique<geoid_model_info>(filled());
    geoid_model_info copy(*original);
    geoid_model_info assigned;
    assigned = *original;
    // From here on, a pointer that was copied as a bare address would dangle, so the checks below
    // pass only if both copies refer to their own nodes.
    original.reset();
    for (const geoid_model_info* g : {static_cast<const geoid_model_info*>(&copy), static_cast<const geoid_model_info*>(&assigned)}) {
        EXPECT_EQ(g->name, "EGM08");
        EXPECT_EQ(g->data_mask, -9999.0);
        ASSERT_NE(g->param_mt_node, nullptr);
        EXPECT_EQ(g->tree.pool_index(g->param_mt_node).has_value(), true);
        EXPECT_EQ(g->param_mt_node->name(), "Geoid_Height_Model");
        EXPECT_EQ(g->vertical_crs_node->name(), "EGM2008");
        // Index 1 is the semi-major axis because the quoted name counts as value 0.
        EXPECT_EQ(g->geographic_crs_node->find_recursive("SPHEROID")->value_as_double(1), 6378137.0);
    }
}

TEST(ModelInfo, MoveKeepsTheReferences)
{
    geoid_model_info source = filled();
    const auto* param_mt = source.param_mt_node;
    source.horizontal_crs_node = &source.tree; // the root follows the tree object
    geoid_model_info moved(std::move(source));
    // Child nodes keep their addresses through a move, but the root is the tree member itself, so
    // a pointer to it must be redirected to the new record.
    EXPECT_EQ(moved.param_mt_node, param_mt);
    EXPECT_EQ(moved.horizontal_crs_node, &moved.tree);
    EXPECT_EQ(moved.param_mt_node->name(), "Geoid_Height_Model");
    geoid_model_info target;
    target = std::move(moved);
    EXPECT_EQ(target.param_mt_node, param_mt);
    EXPECT_EQ(target.vertical_crs_node->name(), "EGM2008");
    // Null stays null.
    geoid_model_info empty;
    geoid_model_info copy(empty);
    EXPECT_EQ(copy.param_mt_node, nullptr);
}

} // namespace
