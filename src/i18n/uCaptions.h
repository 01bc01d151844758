// SPDX-License-Identifier: GPL-3.0-or-later
// Captions and hints of windows, translated by window class, control name and
// property ("tfrmmain.minew.caption"). Controls get their English text through
// SetCaption/SetHint once; RetranslateWindow re-reads every one of them from
// the catalog in effect, so no window keeps a per-language list of setText calls.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QObject;
class QWidget;

void SetCaption(QObject* control, const char* englishText);
void SetHint(QObject* control, const char* englishText);
// Applies the catalog to the window and every named child and action; gives
// every control without an accessible name its caption or design name.
void RetranslateWindow(QWidget* window);
// The catalog keys RetranslateWindow looks up for the window as it stands,
// each with the English text it falls back to, in walk order.
QList<QPair<QString, QString>> CaptionKeys(QWidget* window);
