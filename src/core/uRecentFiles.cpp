// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uRecentFiles.h"

#include <QList>

namespace {
// Indexes where each user-visible character starts.
QList<qsizetype> CharStarts(const QString& s) {
    QList<qsizetype> starts;
    starts.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())) starts.append(i);
    return starts;
}
} // namespace

QString ShortenPath(const QString& path, int maxLength) {
    const QList<qsizetype> starts = CharStarts(path);
    const qsizetype count = starts.size();
    // Below 15 there is no room for 12 characters, the three dots and any tail, so the path stays
    // whole.
    if (count <= maxLength || maxLength < 15) return path;
    const qsizetype tail = maxLength - 15;
    // For maxLength 20 and a 30-character path, tail is 5: characters 0 to 11, the dots, then
    // characters 25 to 29, 20 in all.
    return path.left(starts[12]) + QStringLiteral("...") + path.mid(starts[count - tail]);
}

QString EscapeAmpersands(const QString& text) {
    QString out = text;
    out.replace(u'&', QStringLiteral("&&"));
    return out;
}

void AddToRecentList(QStringList& list, const QString& fullPath) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].compare(fullPath, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            break;
        }
    list.prepend(fullPath);
    // The newest entry sits at the front, so trimming drops the oldest.
    while (list.size() > RecentFileCount)
        list.removeLast();
}

QString RecentItemCaption(int index, const QString& path) {
    return u'&' + QString::number(index + 1) + QStringLiteral("  ") +
           EscapeAmpersands(ShortenPath(path, RecentPathLength));
}
