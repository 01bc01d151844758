// SPDX-License-Identifier: GPL-3.0-or-later
// Captions, hints and spoken names of windows, translated by window class,
// control name and property ("tfrmmain.minew.caption"). Controls get their
// English text through SetCaption/SetHint/SetAccessibleName once;
// RetranslateWindow re-reads every one of them from the catalog in effect, so
// no window keeps a per-language list of setText calls.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QObject;
class QWidget;

void SetCaption(QObject* control, const char* englishText);
void SetHint(QObject* control, const char* englishText);
// What a screen reader calls a control that shows no words of its own (the
// editor, a list, the status bar); the catalog key ends in ".accessiblename".
void SetAccessibleName(QObject* control, const char* englishText);
// Applies the catalog to the window and every named child and action, and
// gives every control a spoken name in words: its own accessible name, else
// its caption, its tool button's action caption, its hint without the short-cut
// in brackets, or the caption of the label it is the buddy of. A window is
// spoken by its title and is given no name of its own; a control with none of
// these keeps what Qt says of it (a label its text). An object name is a
// design name and is never spoken.
void RetranslateWindow(QWidget* window);
// The catalog keys RetranslateWindow looks up for the window as it stands,
// each with the English text it falls back to, in walk order.
QList<QPair<QString, QString>> CaptionKeys(QWidget* window);
