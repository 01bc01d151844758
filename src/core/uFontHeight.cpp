// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uFontHeight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// At a limit, or with direction 0, the height comes back as given; otherwise the result is
// negative pixels, e.g. -12 up gives -13 while -72 up stays -72.
int ZoomedFontHeight(int height, int direction) {
    const int pixels = std::abs(height);
    if (direction > 0 && pixels < MaxFontPixels) return -(pixels + 1);
    if (direction < 0 && pixels > MinFontPixels) return -(pixels - 1);
    return height;
}

int ClampedFontHeight(int height) {
    if (height == 0) return 0;
    // Example: 80 gives -72 and -3 gives -6.
    return -std::clamp(std::abs(height), MinFontPixels, MaxFontPixels);
}

int PixelsToPoints(int pixels, int dpi) {
    // A dpi below 1 counts as 1, so nothing divides by zero; 16 pixels at 96 dpi round to 12
    // points.
    return int(std::lround(pixels * 72.0 / std::max(1, dpi)));
}
int PointsToPixels(int points, int dpi) {
    return int(std::lround(points * std::max(1, dpi) / 72.0));
}
