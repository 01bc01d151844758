// SPDX-License-Identifier: GPL-3.0-or-later
// The tool bar's pictures: seven images, each rendered at 24, 32 and 48 pixels
// and built into the program, and the desktop icon theme's names for them.
#pragma once

#include <QIcon>

enum class TToolbarImage { tiNew, tiOpen, tiSave, tiZoomIn, tiZoomOut, tiZoom100, tiNote, tiCount };
using enum TToolbarImage;

// "tb_new", "tb_open", ... in image-index order.
const char* ToolbarImageName(TToolbarImage image);
// One icon with the three sizes; Qt picks the one for the display scaling.
QIcon ToolbarIcon(TToolbarImage image);
// The freedesktop icon name for the picture ("document-new", ...); empty
// for the note, which no icon theme has.
QString ToolbarThemeIconName(TToolbarImage image);
// What the tool bar shows: the desktop icon theme's picture, so that Mirvel
// looks like the other programs on it, and Mirvel's own where the theme has
// none (or there is no theme).
QIcon DesktopToolbarIcon(TToolbarImage image);
