// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom works on the stored font height and stops at 6 and 72 pixels.
#include "core/uFontHeight.h"

#include <gtest/gtest.h>

TEST(FontHeight, ZoomStepsAndLimits) {
    int h = -15;
    for (int i = 0; i < 3; ++i)
        h = ZoomedFontHeight(h, +1);
    EXPECT_EQ(h, -18);
    EXPECT_EQ(ZoomedFontHeight(-72, +1), -72);
    EXPECT_EQ(ZoomedFontHeight(-6, -1), -6);
    EXPECT_EQ(ZoomedFontHeight(-7, -1), -6);
    EXPECT_EQ(ZoomedFontHeight(15, +1), -16); // a positive stored height counts as pixels
}

TEST(FontHeight, StoredHeightsAreBroughtIntoRange) {
    const struct {
        int Stored, Applied;
    } cases[] = {{0, 0}, {-15, -15}, {-500, -72}, {-1, -6}, {20, -20}, {100000, -72}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampedFontHeight(c.Stored), c.Applied) << c.Stored;
}

TEST(FontHeight, PointsAndPixels) {
    EXPECT_EQ(PointsToPixels(11, 96), 15);
    EXPECT_EQ(PixelsToPoints(15, 96), 11);
    EXPECT_EQ(PointsToPixels(12, 0), 0); // a broken resolution never divides by zero
}
