// SPDX-License-Identifier: GPL-3.0-or-later
// The tool bar's pictures: seven images, each rendered at 24, 32 and 48 pixels
// and built into the program.
#pragma once

#include <QIcon>

enum class TToolbarImage { tiNew, tiOpen, tiSave, tiZoomIn, tiZoomOut, tiZoom100, tiNote, tiCount };
using enum TToolbarImage;

// "tb_new", "tb_open", ... in image-index order.
const char* ToolbarImageName(TToolbarImage image);
// One icon with the three sizes; Qt picks the one for the display scaling.
QIcon ToolbarIcon(TToolbarImage image);
