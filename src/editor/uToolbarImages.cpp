// SPDX-License-Identifier: GPL-3.0-or-later
// Tool bar icons from the PNGs built into the resources. The pictures are
// drawn for 24 px and rendered ahead of time, so no SVG support is needed at
// run time.
#include "editor/uToolbarImages.h"

#include <QSize>
#include <QString>

namespace {
constexpr const char* ImageNames[int(tiCount)] = {"tb_new",     "tb_open",    "tb_save", "tb_zoomin",
                                                  "tb_zoomout", "tb_zoom100", "tb_note"};
constexpr const char* ThemeNames[int(tiCount)] = {
    "document-new", "document-open", "document-save", "zoom-in", "zoom-out", "zoom-original", ""};
constexpr int ImageSizes[] = {24, 32, 48};
} // namespace

const char* ToolbarImageName(TToolbarImage image) {
    const int i = static_cast<int>(image);
    return i >= 0 && i < int(tiCount) ? ImageNames[i] : "";
}

QIcon ToolbarIcon(TToolbarImage image) {
    QIcon icon;
    const QString name = QString::fromLatin1(ToolbarImageName(image));
    if (name.isEmpty()) return icon;
    for (int size : ImageSizes)
        icon.addFile(QStringLiteral(":/toolbar/%1_%2.png").arg(name).arg(size), QSize(size, size));
    return icon;
}

QString ToolbarThemeIconName(TToolbarImage image) {
    const int i = static_cast<int>(image);
    return i >= 0 && i < int(tiCount) ? QString::fromLatin1(ThemeNames[i]) : QString();
}

QIcon DesktopToolbarIcon(TToolbarImage image) {
    const QString name = ToolbarThemeIconName(image);
    if (name.isEmpty()) return ToolbarIcon(image);
    return QIcon::fromTheme(name, ToolbarIcon(image));
}
