// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology gets from the editor: text, caret, selection and
// lines in characters (code points), the events of typing and moving with
// the right offsets for multi-byte text, and a cost per question and per key
// that does not grow with the document (counted in bytes walked, not timed).
#include "editor/uCharOffsets.h"
#include "editor/uEditor.h"
#include "editor/uEditorAccessible.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QtTest/qtestaccessible.h>

namespace {
using TSci = QsciScintillaBase;

// Scintilla's own answers, past this program's definition of SendScintilla.
qsizetype LibraryCount(const TEditor& e, qsizetype pos) {
    return ScintillaDirect(&e, TSci::SCI_COUNTCHARACTERS, 0, pos);
}
qsizetype LibraryPosition(const TEditor& e, qsizetype offset) {
    return ScintillaDirect(&e, TSci::SCI_POSITIONRELATIVE, 0, offset);
}

void SetListening(bool on) {
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(on);
}

QAccessibleTextInterface* TextOf(TEditor& e) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&e);
    return iface ? iface->textInterface() : nullptr;
}

// Events for this editor of one type, in order.
template <class TEvent> QList<TEvent*> Events(const TEditor& e, QAccessible::Event type) {
    QList<TEvent*> out;
    for (QAccessibleEvent* ev : QTestAccessibility::events())
        if (ev->object() == &e && ev->type() == type) out.append(static_cast<TEvent*>(ev));
    return out;
}

// Waits for the editor's next caret event (sent when Scintilla updates the
// view) and returns its offset, -1 if none came.
int NextCaretEvent(const TEditor& e) {
    const qsizetype before = Events<QAccessibleTextCursorEvent>(e, QAccessible::TextCaretMoved).size();
    if (!QTest::qWaitFor([&] {
            return Events<QAccessibleTextCursorEvent>(e, QAccessible::TextCaretMoved).size() > before;
        }))
        return -1;
    return Events<QAccessibleTextCursorEvent>(e, QAccessible::TextCaretMoved).last()->cursorPosition();
}

// Types text as a keyboard would (QTest's key clicks know ASCII only).
void Type(TEditor& e, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&e, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&e, &release);
    }
}

void ShowWithText(TEditor& e, const QByteArray& text) {
    e.resize(600, 300);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.SetTextBytes(text);
    e.setFocus();
}

// Bytes walked to count characters while f runs.
template <class F> qint64 Walked(F f) {
    const qint64 before = TCharOffsets::BytesWalked();
    f();
    return TCharOffsets::BytesWalked() - before;
}
} // namespace

class TestEditorAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QTestAccessibility::initialize();
        SetListening(true);
    }
    void init() { QTestAccessibility::clearEvents(); }
    void cleanup() { SetListening(true); }

    void theEditorSpeaksThroughOurInterface() {
        TEditor e;
        e.SetTextBytes("abc");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&e);
        QVERIFY(dynamic_cast<TEditorAccessible*>(iface));
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().editable && iface->state().multiLine && iface->state().selectableText);
        QVERIFY(iface->editableTextInterface());
        e.setReadOnly(true);
        QVERIFY(iface->state().readOnly && !iface->state().editable);
    }

    void offsetsAgreeWithScintillaCounting_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArray mixed = "h\xc3\xa9llo \xce\xb4\xcf\x81\xce\xb5\xce\xb9\xcf\x82 \xe4\xb8\xad "
                                 "\xf0\x9f\x98\x80 ";
        const QByteArray broken = "a\x80\x80 \xe2\x82 b\xff\xc3 \xf0\x9f\x98 \xed\xa0\x80 c\xc0\xaf ";
        QTest::newRow("ascii") << QByteArray("one\ntwo\r\nthree\rfour");
        QTest::newRow("multi-byte lines") << (mixed + "\r\n" + mixed + "\n\n" + mixed);
        QTest::newRow("invalid bytes") << (broken + "\n" + broken + "\r" + broken);
        QTest::newRow("long mixed line") << (mixed.repeated(700) + broken.repeated(300) + "\nend");
        QTest::newRow("long line then short ones") << (QByteArray("x").repeated(20000) + mixed + "\nab\ncd");
    }
    void offsetsAgreeWithScintillaCounting() {
        QFETCH(QByteArray, text);
        TEditor e;
        e.SetTextBytes(text);
        TCharOffsets& offsets = e.CharOffsets();
        QRandomGenerator random(7);
        const auto check = [&] {
            const qsizetype length = e.TextLength();
            const qsizetype count = LibraryCount(e, length);
            QCOMPARE(offsets.CharacterCount(), count);
            // Positions and offsets forwards, backwards and at random, so
            // that the points remembered on the way are used in both ways.
            const qsizetype step = std::max<qsizetype>(1, length / 150);
            for (int round = 0; round < 3; ++round) {
                for (qsizetype i = 0; i <= length; i += step) {
                    const qsizetype pos = round == 0   ? i
                                          : round == 1 ? length - i
                                                       : random.bounded(length + 1);
                    QCOMPARE(offsets.OffsetOf(pos), LibraryCount(e, pos));
                }
                for (qsizetype i = 0; i <= count; i += step) {
                    const qsizetype off = round == 0 ? i : round == 1 ? count - i : random.bounded(count + 1);
                    QCOMPARE(offsets.PositionOf(off), off == count ? length : LibraryPosition(e, off));
                }
            }
        };
        check();
        if (QTest::currentTestFailed()) return;
        // Edits anywhere, also inside a character or joining bytes into one,
        // must not leave a remembered point wrong.
        const QByteArray pieces[] = {"z", "\xc3\xa9", "\x80", "\xe2", "\n", "\r", "\xf0\x9f\x98\x80", "\r\n"};
        for (int edit = 0; edit < 10; ++edit) {
            const qsizetype length = e.TextLength();
            const qsizetype at = random.bounded(length + 1);
            offsets.OffsetOf(std::min(length, at + 5)); // a point close by, as the caret leaves one
            if (edit % 3 == 2) {
                e.ReplaceRange(at, std::min(length, at + 1 + random.bounded(6)), {});
            } else {
                const QByteArray& piece = pieces[random.bounded(int(std::size(pieces)))];
                e.ReplaceRange(at, at, piece);
            }
            check();
            if (QTest::currentTestFailed()) return;
        }
    }

    void interfaceAnswersInCharacters() {
        TEditor e;
        // é 2 bytes, δ 2, 中 3, 😀 4 (two UTF-16 units, one character).
        e.SetTextBytes("h\xc3\xa9llo\r\n\xce\xb4 \xe4\xb8\xad\xf0\x9f\x98\x80!\nlast");
        QAccessibleTextInterface* text = TextOf(e);
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 17);
        QCOMPARE(text->text(0, 17),
                 QString::fromUtf8("h\xc3\xa9llo\r\n\xce\xb4 \xe4\xb8\xad\xf0\x9f\x98\x80!\nlast"));
        QCOMPARE(text->text(7, 11), QString::fromUtf8("\xce\xb4 \xe4\xb8\xad\xf0\x9f\x98\x80"));

        int start = 0, end = 0;
        QCOMPARE(text->textAtOffset(9, QAccessible::LineBoundary, &start, &end),
                 QString::fromUtf8("\xce\xb4 \xe4\xb8\xad\xf0\x9f\x98\x80!\n"));
        QCOMPARE(start, 7);
        QCOMPARE(end, 13);
        QCOMPARE(text->textBeforeOffset(9, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("h\u00e9llo\r\n"));
        QCOMPARE(start, 0);
        QCOMPARE(end, 7);
        QCOMPARE(text->textAfterOffset(9, QAccessible::LineBoundary, &start, &end), QStringLiteral("last"));
        QCOMPARE(start, 13);
        QCOMPARE(end, 17);
        QCOMPARE(text->textAtOffset(-1, QAccessible::LineBoundary, &start, &end), QStringLiteral("last"));
        QCOMPARE(text->textAtOffset(10, QAccessible::CharBoundary, &start, &end),
                 QString::fromUtf8("\xf0\x9f\x98\x80"));
        QCOMPARE(start, 10);
        QCOMPARE(end, 11);
        QCOMPARE(text->textAtOffset(18, QAccessible::CharBoundary, &start, &end), QString());
        QCOMPARE(start, -1);

        e.SelectRange(e.PositionOf(2, 4), e.PositionOf(2, 1)); // anchor after "δ ", caret before δ
        QCOMPARE(text->cursorPosition(), 7);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(start, 7);
        QCOMPARE(end, 9);
        text->setSelection(0, 1, 11); // from é to after 😀
        QCOMPARE(e.SelectedBytes(), QByteArray("\xc3\xa9llo\r\n\xce\xb4 \xe4\xb8\xad\xf0\x9f\x98\x80"));
        QCOMPARE(text->cursorPosition(), 11);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        QCOMPARE(text->cursorPosition(), 11);
        text->setCursorPosition(2);
        QCOMPARE(e.CaretPosition(), 3);

        QAccessibleEditableTextInterface* edit =
            QAccessible::queryAccessibleInterface(&e)->editableTextInterface();
        edit->replaceText(7, 8, QStringLiteral("\u00df"));
        edit->insertText(0, QStringLiteral("\u20ac"));
        edit->deleteText(14, 15);
        QCOMPARE(e.TextView().toByteArray(),
                 QByteArray("\xe2\x82\xac"
                            "h\xc3\xa9llo\r\n\xc3\x9f \xe4\xb8\xad\xf0\x9f\x98\x80!\nast"));
        e.undo(); // each edit is one step
        QCOMPARE(text->characterCount(), 18);
    }

    void typingAndMovingAreAnnounced() {
        TEditor e;
        ShowWithText(e, "\xce\xb1\xce\xb2 \xf0\x9f\x98\x80\nz");
        e.SelectRange(9, 9); // after 😀: character 4
        QCOMPARE(NextCaretEvent(e), 4);
        QTestAccessibility::clearEvents();

        Type(e, QStringLiteral("\u00e9"));
        auto inserted = Events<QAccessibleTextInsertEvent>(e, QAccessible::TextInserted);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0]->changePosition(), 4);
        QCOMPARE(inserted[0]->textInserted(), QStringLiteral("\u00e9"));
        QCOMPARE(NextCaretEvent(e), 5);

        QTest::keyClick(&e, Qt::Key_Backspace);
        QTest::keyClick(&e, Qt::Key_Backspace);
        auto removed = Events<QAccessibleTextRemoveEvent>(e, QAccessible::TextRemoved);
        QCOMPARE(removed.size(), 2);
        QCOMPARE(removed[0]->changePosition(), 4);
        QCOMPARE(removed[0]->textRemoved(), QStringLiteral("\u00e9"));
        QCOMPARE(removed[1]->changePosition(), 3);
        QCOMPARE(removed[1]->textRemoved(), QString::fromUtf8("\xf0\x9f\x98\x80"));
        QCOMPARE(NextCaretEvent(e), 3);

        // Shift+Home selects back to the line start: a selection event, then the caret.
        QTestAccessibility::clearEvents();
        QTest::keyClick(&e, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(NextCaretEvent(e), 0);
        auto selected = Events<QAccessibleTextSelectionEvent>(e, QAccessible::TextSelectionChanged);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0]->selectionStart(), 0);
        QCOMPARE(selected[0]->selectionEnd(), 3);
        QTest::keyClick(&e, Qt::Key_Down);
        QCOMPARE(NextCaretEvent(e), 4);
        selected = Events<QAccessibleTextSelectionEvent>(e, QAccessible::TextSelectionChanged);
        QCOMPARE(selected.size(), 2); // the selection is gone
        QCOMPARE(selected[1]->selectionStart(), selected[1]->selectionEnd());
    }

    void nothingIsCountedWhileNoOneListens() {
        TEditor e;
        ShowWithText(e, QByteArray("0123456789abcdef\n").repeated(20000));
        SetListening(false);
        const TLibraryCountQuestions before = LibraryCountQuestions();
        const qint64 walked = Walked([&] {
            e.SelectRange(e.TextLength(), e.TextLength());
            QTest::keyClicks(&e, QStringLiteral("xyz"));
            QTest::keyClick(&e, Qt::Key_Backspace);
            e.viewport()->repaint(); // the view updates now: no caret events either
            QCoreApplication::processEvents();
        });
        QCOMPARE(walked, 0);
        // QScintilla's own hooks asked, once per change, and this program's
        // answer is the one they got.
        QCOMPARE(LibraryCountQuestions().Skipped - before.Skipped, 4);
        QCOMPARE(LibraryCountQuestions().Answered, before.Answered);
        QVERIFY(Events<QAccessibleEvent>(e, QAccessible::TextInserted).isEmpty());
    }

    // Opening a document with accessibility on tells where the caret is
    // without counting the document.
    void showingADocumentCountsNothing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("many lines")
            << QByteArray("0123456789 \xce\xb1\xce\xb2\xce\xb3 abcdef\n").repeated(20000);
        QTest::newRow("one long line")
            << QByteArray("0123456789 \xce\xb1\xce\xb2\xce\xb3 abcdef ").repeated(20000);
    }
    void showingADocumentCountsNothing() {
        QFETCH(QByteArray, text);
        TEditor e;
        const qint64 walked = Walked([&] {
            ShowWithText(e, text);
            e.grab(); // painted: the view has told where its caret is
            QVERIFY(!Events<QAccessibleTextCursorEvent>(e, QAccessible::TextCaretMoved).isEmpty());
            QCOMPARE(TextOf(e)->cursorPosition(), 0);
        });
        QVERIFY2(walked < 4096, qPrintable(QString::number(walked)));
        // The caret's line costs what its text (or first piece) costs.
        int start = 0, end = 0;
        QString line;
        const qint64 forLine =
            Walked([&] { line = TextOf(e)->textAtOffset(0, QAccessible::LineBoundary, &start, &end); });
        QCOMPARE(start, 0);
        QCOMPARE(end, int(line.size()));
        QVERIFY2(forLine <= 2 * line.toUtf8().size(), qPrintable(QString::number(forLine)));
    }

    // The work to answer the caret, the count and the caret line, and to type
    // at the end, is the same in a document four times as long.
    void costPerQuestionAndKeyDoesNotGrow_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("many lines")
            << QByteArray("0123456789 \xce\xb1\xce\xb2\xce\xb3 abcdef\n").repeated(1000);
        QTest::newRow("one long line")
            << QByteArray("0123456789 \xce\xb1\xce\xb2\xce\xb3 abcdef ").repeated(1000);
    }
    void costPerQuestionAndKeyDoesNotGrow() {
        QFETCH(QByteArray, unit);
        qint64 perRound[2] = {};
        for (int size = 0; size < 2; ++size) {
            TEditor e;
            ShowWithText(e, unit.repeated(size == 0 ? 1 : 4));
            QAccessibleTextInterface* text = TextOf(e);
            e.SelectRange(e.TextLength(), e.TextLength());
            // The first count builds the character index and the first look
            // at the end of a long line walks it: once per document.
            QVERIFY(text->characterCount() > 0);
            NextCaretEvent(e);
            perRound[size] = Walked([&] {
                for (int key = 0; key < 10; ++key) {
                    QTest::keyClick(&e, Qt::Key_Q);
                    QVERIFY(NextCaretEvent(e) >= 0);
                    int start = 0, end = 0;
                    QCOMPARE(text->textAtOffset(text->cursorPosition() - 1, QAccessible::CharBoundary, &start,
                                                &end),
                             QStringLiteral("q"));
                    QVERIFY(text->characterCount() > 0);
                }
                QTest::keyClick(&e, Qt::Key_Left);
                QVERIFY(NextCaretEvent(e) >= 0);
            });
            auto inserted = Events<QAccessibleTextInsertEvent>(e, QAccessible::TextInserted);
            QCOMPARE(inserted.last()->changePosition(), text->characterCount() - 1);
        }
        QVERIFY2(
            perRound[1] <= perRound[0] + 64,
            qPrintable(QStringLiteral("%1 bytes walked at 1x, %2 at 4x").arg(perRound[0]).arg(perRound[1])));
        QVERIFY(perRound[1] < 4096); // the document is 25 KB and 100 KB
    }

    // A line of millions of characters is handed out in pieces, as lines.
    void hugeLineComesInPieces() {
        TEditor e;
        const QByteArray unit = "\xce\xb1"
                                "bcdefgh ";
        e.SetTextBytes(unit.repeated(5000) + "\nnext");
        QAccessibleTextInterface* text = TextOf(e);
        const int piece = int(TEditorAccessible::LinePieceChars);
        int start = 0, end = 0;
        QString got = text->textAtOffset(piece + 5, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, piece);
        QCOMPARE(end, 2 * piece);
        QCOMPARE(got, QString::fromUtf8(unit.repeated(5000)).mid(piece, piece));
        got = text->textAfterOffset(piece + 5, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, 2 * piece);
        QCOMPARE(end, 45001); // the rest of the line with its line break
        QVERIFY(got.endsWith(u'\n'));
        QCOMPARE(text->textAfterOffset(start, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("next"));
    }
};

QTEST_MAIN(TestEditorAccessible)
#include "test_editoraccessible.moc"
