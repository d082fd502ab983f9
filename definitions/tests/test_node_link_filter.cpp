// The option words of the node-graph walks.
#include "definitions/NodeLinkFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(NodeLinkFilter, TestsReadTheirBits)
{
    // Flag bits 1, 2 and 4 stand for links, observations and walking on; option bit 2 accepts all
    // objects. Option bit 1 alone changes none of the four answers. The last row sets all the
    // other bits and expects four times false.
    const struct {
        uint32_t flags, options;
        bool links, observations, walkOn, acceptAll;
    } cases[] = {{0, 0, false, false, false, false}, {1, 0, true, false, false, false}, {2, 1, false, true, false, false},
        {4, 2, false, false, true, true}, {7, 3, true, true, true, true}, {0xFFFFFFF8, 0xFFFFFFFD, false, false, false, false}};
    for (const auto& c : cases) {
        const NodeLinkFilter f(c.flags, 0, c.options, 0);
        EXPECT_EQ(f.FollowLinks(), c.links) << c.flags;
        EXPECT_EQ(f.FollowObservations(), c.observations) << c.flags;
        EXPECT_EQ(f.WalkOnFromFound(), c.walkOn) << c.flags;
        EXPECT_EQ(f.AcceptAllObjects(), c.acceptAll) << c.options;
    }
}

TEST(NodeLinkFilter, MaskTestsNeedEveryBit)
{
    // An empty mask holds for any word. A partial match does not: 5 and 6 share bit 4, but bit 2
    // is missing. The other words are 0 in the calls below, so reading the wrong one would show.
    const struct {
        uint32_t word, mask;
        bool holds;
    } cases[] = {{0, 0, true}, {1, 0, true}, {1, 3, false}, {2, 3, false}, {3, 3, true}, {7, 3, true}, {5, 4, true},
        {5, 6, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(NodeLinkFilter(0, c.word, 0, 0).HasDirection(c.mask), c.holds) << c.word << "/" << c.mask;
        EXPECT_EQ(NodeLinkFilter(c.word, 0, 0, 0).HasFlags(c.mask), c.holds) << c.word << "/" << c.mask;
    }
}

TEST(NodeLinkFilter, SettersTouchOnlyTheirBit)
{
    // The start values have the tested bit clear and neighbours set: flags go 3, 7, 3 and options
    // 5, 7, 5.
    NodeLinkFilter f(3, 1, 5, 9);
    f.SetWalkOnFromFound(true);
    EXPECT_EQ(f.GetFlags(), 7U);
    f.SetWalkOnFromFound(false);
    EXPECT_EQ(f.GetFlags(), 3U);
    f.SetAcceptAllObjects(true);
    EXPECT_EQ(f.GetOptions(), 7U);
    f.SetAcceptAllObjects(false);
    EXPECT_EQ(f.GetOptions(), 5U);
    // The plain setters replace the whole word, so nothing of the earlier 3 and 5 remains.
    f.SetFlags(8);
    f.SetDirection(2);
    f.SetOptions(0);
    f.SetFourthWord(11);
    EXPECT_EQ(f.GetFlags(), 8U);
    EXPECT_EQ(f.GetDirection(), 2U);
    EXPECT_EQ(f.GetOptions(), 0U);
    EXPECT_EQ(f.GetFourthWord(), 11U);
}

TEST(NodeLinkFilter, CopiesReplaceOneWord)
{
    const NodeLinkFilter base(1, 2, 2, 0xABCD);
    // The copy takes over the other three words, each checked because a mixed-up constructor
    // argument would otherwise go unseen.
    const NodeLinkFilter flags = base.WithFlags(5);
    EXPECT_EQ(flags.GetFlags(), 5U);
    EXPECT_EQ(flags.GetDirection(), 2U);
    EXPECT_EQ(flags.GetOptions(), 2U);
    EXPECT_EQ(flags.GetFourthWord(), 0xABCDU);
    EXPECT_EQ(base.GetFlags(), 1U); // the original is untouched

    const NodeLinkFilter dir = base.WithDirection(3);
    EXPECT_EQ(dir.GetFlags(), 1U);
    EXPECT_EQ(dir.GetDirection(), 3U);
    const NodeLinkFilter opt = base.WithOptions(0);
    EXPECT_FALSE(opt.AcceptAllObjects());
    EXPECT_EQ(opt.GetFourthWord(), 0xABCDU);
    const NodeLinkFilter fourth = base.WithFourthWord(1);
    EXPECT_EQ(fourth.GetFourthWord(), 1U);
    EXPECT_EQ(fourth.GetOptions(), 2U);
}

} // namespace
