// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader sees of the editor: its text, caret and selection in
// characters, each answered from Scintilla near the place asked about, never
// by counting from the start of the document; caret and selection events go
// out only while assistive technology listens.
#pragma once

#include "i18n/uResStr.h"

#include <QAccessibleWidget>
#include <QtGlobal>

class TEditor;

// What a screen reader calls an editor that was given no name of its own.
RESSTR(rsEditorText, "ueditoraccessible.rseditortext", "Text");

class TEditorAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TEditorAccessible(TEditor* editor);

    // A line longer than this many characters is handed out in pieces of this
    // size, as lines go: no listener can use one of millions of characters.
    static constexpr qsizetype LinePieceChars = 16384;

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    struct TSpan {
        qsizetype Start;
        qsizetype End;
    };
    enum class TSide { At, Before, After };
    TEditor* Editor() const;
    QString Piece(int offset, QAccessible::TextBoundaryType type, TSide side, int* startOffset,
                  int* endOffset) const;
    bool SpanAt(qsizetype pos, QAccessible::TextBoundaryType type, TSpan& span) const;
    QString TextOf(TSpan span) const;
};

// Makes Qt use TEditorAccessible for every TEditor (in place of the one
// QScintilla brings) and sends editor's caret and selection events.
void InstallEditorAccessibility(TEditor* editor);

// How often QScintilla's own text-change hooks asked for a character offset
// counted from the start of an editor's document, answered here (Answered) or
// skipped because nothing listened (Skipped): tests check that this
// program's answer is the one the library gets.
struct TLibraryCountQuestions {
    qint64 Answered = 0;
    qint64 Skipped = 0;
};
TLibraryCountQuestions LibraryCountQuestions();
