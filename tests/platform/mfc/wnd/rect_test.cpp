#include "platform/mfc/wnd/CRect.h"

#include <gtest/gtest.h>

TEST(CRectTest, IntersectAndUnionFollowThePlatformRules) {
    CRect a(0, 0, 10, 10), b(5, 5, 20, 20), r;
    EXPECT_TRUE(r.IntersectRect(&a, &b));
    EXPECT_EQ(r, CRect(5, 5, 10, 10));
    // Disjoint rectangles: FALSE and an empty rectangle, not a negative one.
    CRect c(30, 30, 40, 40);
    EXPECT_FALSE(r.IntersectRect(&a, &c));
    EXPECT_TRUE(r.IsRectNull());
    // An empty operand does not widen the union.
    CRect empty(100, 100, 100, 100);
    EXPECT_TRUE(r.UnionRect(&a, &empty));
    EXPECT_EQ(r, a);
    EXPECT_EQ((a | b), CRect(0, 0, 20, 20));
    EXPECT_EQ(CPoint(MAKELPARAM(-3, -7)), CPoint(-3, -7)); // packed mouse positions are signed
    EXPECT_FALSE(a.PtInRect(CPoint(10, 5)));               // right and bottom lie outside
}
