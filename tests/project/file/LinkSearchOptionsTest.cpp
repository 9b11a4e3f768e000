/*
 * Checks the four words of LinkSearchOptions, given to the constructor as pass flags, direction
 * mask, accept flags and reserved. The setters change an object in place, while the With methods
 * return a changed copy and leave their source alone.
 */
#include "project/file/LinkSearchOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkSearchOptions, BitsAndMasks) {
    LinkSearchOptions o(1, 1, 0, 0);
    // A mask matches only if all its bits are set: 1 & 3 gives 1, not 3, so this fails. Mask 0
    // asks for nothing and matches even default options.
    EXPECT_FALSE(o.HasAllDirections(3));
    EXPECT_TRUE(o.HasAllDirections(1));
    EXPECT_TRUE(o.HasAllDirections(0));
    EXPECT_TRUE(LinkSearchOptions().HasAllDirections(0));
    EXPECT_TRUE(o.HasAllPassFlags(1));
    EXPECT_FALSE(o.HasAllPassFlags(5));
    EXPECT_TRUE(o.FirstPass());
    EXPECT_FALSE(o.FurtherPass());
    EXPECT_FALSE(o.SecondPass());

    LinkSearchOptions p(7, 0, 0, 0);
    // The second pass is bit 4, so 7 becomes 3 and the two lower bits must survive.
    p.SetSecondPass(false);
    EXPECT_EQ(p.PassFlags(), 3u);
    EXPECT_TRUE(p.FurtherPass());
    p.SetSecondPass(true);
    EXPECT_EQ(p.PassFlags(), 7u);
    EXPECT_TRUE(p.SecondPass());

    LinkSearchOptions a(0, 0, 0, 0);
    a.SetAcceptWithoutCheck(true);
    EXPECT_EQ(a.AcceptFlags(), 2u);
    EXPECT_TRUE(a.AcceptWithoutCheck());
    a.SetAcceptFlags(0xFF);
    a.SetAcceptWithoutCheck(false);
    EXPECT_EQ(a.AcceptFlags(), 0xFDu);
}

TEST(LinkSearchOptions, CopiesReplaceOneWord) {
    const LinkSearchOptions original(5, 1, 2, 9);
    struct Case {
        LinkSearchOptions copy, expected;
    } cases[] = {
        {original.WithPassFlags(2), {2, 1, 2, 9}},
        {original.WithDirectionMask(2), {5, 2, 2, 9}},
        {original.WithAcceptFlags(0), {5, 1, 0, 9}},
        {original.WithReserved(4), {5, 1, 2, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.copy, c.expected);
    EXPECT_EQ(original, LinkSearchOptions(5, 1, 2, 9)) << "the original stays";
    LinkSearchOptions s = original;
    s.SetPassFlags(1);
    s.SetDirectionMask(3);
    s.SetReserved(8);
    EXPECT_EQ(s, LinkSearchOptions(1, 3, 2, 8));
}

}  // namespace
