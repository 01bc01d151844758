// SPDX-License-Identifier: GPL-3.0-or-later
// Editor font heights as they are stored: negative values are pixels, so a
// larger magnitude is a larger font. Zoom works on this one height.
#pragma once

constexpr int MinFontPixels = 6;
constexpr int MaxFontPixels = 72;

// One pixel larger (direction > 0) or smaller (< 0), stopping silently at 72
// and 6 pixels.
int ZoomedFontHeight(int height, int direction);
// A stored height brought into 6..72 pixels (a positive height counts as
// pixels too); 0 stays 0, meaning "not set".
int ClampedFontHeight(int height);

int PixelsToPoints(int pixels, int dpi);
int PointsToPixels(int points, int dpi);
