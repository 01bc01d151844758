// SPDX-License-Identifier: GPL-3.0-or-later
#include "notes/uNote.h"

#include "core/uFileIO.h"
#include "core/uFontHeight.h"
#include "core/uLineBreaks.h"
#include "core/uSettings.h"
#include "core/uTextFile.h"
#include "dialogs/uDialogs.h"
#include "editor/uAppearance.h"
#include "i18n/uCaptions.h"
#include "notes/uNotes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int SaveDelayMs = 1500;
// A move or resize counts as ended when no step came for this long.
constexpr int PlaceSettleMs = 200;
constexpr int DefaultNoteWidth = 260;
constexpr int DefaultNoteHeight = 200;
constexpr int CascadeStep = 26;
constexpr int CascadeCount = 8;
constexpr int CascadeMargin = 40;
constexpr int GripSize = 16;
// Wrapping at word boundaries searches the rest of a line for the next break
// at every wrapped row, so a long line without spaces (a pasted hash, minified
// data) costs time that grows with the square of its length: minutes on the
// UI thread for a 1 MB line. A note holding a line this long wraps anywhere,
// which is linear.
constexpr int LongLineChars = 10000;

void SetRole(QWidget* w, QPalette::ColorRole role, TColor c) {
    QPalette p = w->palette();
    p.setColor(role, ToQColor(c));
    w->setPalette(p);
}

// Where a name leads: the file's device and inode when it exists, else the
// path with every symbolic link and "." or ".." of its folder resolved.
struct TNoteIdentity {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    QString Path;
};

TNoteIdentity IdentityOf(const QString& fileName) {
    TNoteIdentity id;
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0) {
        id.Exists = true;
        id.Device = st.st_dev;
        id.Inode = st.st_ino;
        return id;
    }
    const QFileInfo info(fileName);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    id.Path = folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
    return id;
}

// Two spellings of one file ("dir/./note.txt", "dir//note.txt", a link to
// the folder, another letter case on a file system that ignores it) are the
// same note; on a case-sensitive file system "Note.txt" is another file.
bool SameNote(const TNoteIdentity& a, const TNoteIdentity& b) {
    if (a.Exists != b.Exists) return false;
    if (a.Exists) return a.Device == b.Device && a.Inode == b.Inode;
    return a.Path == b.Path;
}

QRect VirtualDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

int PixelSize(const QFont& f) {
    return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
}

// Plain file calls only: this runs inside exit(), where Qt's own global
// objects may already be gone. A temporary file beside the note is renamed
// over it, so a failure leaves the old text whole.
bool WriteNoteAtExit(const QByteArray& path, const QByteArray& bytes) {
    QByteArray temp = path;
    const qsizetype slash = temp.lastIndexOf('/');
    temp.insert(slash + 1, '.');
    temp += ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) ::fchmod(fd, st.st_mode & 0777);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            data += n;
            left -= n;
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), path.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

// When the display goes away, the windowing system ends the process through
// exit() at once: no close, no timer, no signal handler runs. The windows are
// still alive then (exit() runs on the UI thread, inside the event loop), so
// their documents can be read, only never shown or changed.
void SavePendingNotesAtExit() {
    if (!QCoreApplication::instance()) return; // an orderly end: every note was closed and saved
    for (TfrmNote* w : NoteRegistry().Windows())
        w->SaveAtExit();
}

void ArmSaveAtExit() {
    static const bool armed = std::atexit(SavePendingNotesAtExit) == 0;
    (void)armed;
}

QString ErrorText(const std::exception& e) {
    if (const auto* fe = dynamic_cast<const EFileError*>(&e)) return fe->Message();
    return QString::fromLocal8Bit(e.what());
}
} // namespace

TfrmNote::TfrmNote(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmNote"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(160, 100);
    setAutoFillBackground(true);
    SetCaption(this, "Note");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlHead = new QWidget(this);
    pnlHead->setObjectName(QStringLiteral("pnlHead"));
    pnlHead->setFixedHeight(26);
    pnlHead->setAutoFillBackground(true);
    auto* head = new QHBoxLayout(pnlHead);
    head->setContentsMargins(6, 0, 0, 0);
    head->setSpacing(0);

    lblTitle = new QLabel(pnlHead);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText); // a note starting with "<b>" is text, not markup
    lblTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(lblTitle, 1);

    auto makeButton = [this, head](const char* name, const char* caption, const char* hint) {
        auto* b = new QToolButton(pnlHead);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setFixedSize(26, 26);
        // Reached with Tab from the text, never by a click, which leaves the keys in the text.
        b->setFocusPolicy(Qt::TabFocus);
        SetCaption(b, caption);
        SetHint(b, hint);
        head->addWidget(b);
        return b;
    };
    btnMenu = makeButton("btnMenu", "≡", "Note menu");
    btnClose = makeButton("btnClose", "×", "Close note");
    layout->addWidget(pnlHead);

    memNote = new QPlainTextEdit(this);
    memNote->setObjectName(QStringLiteral("memNote"));
    SetAccessibleName(memNote, "Text");
    memNote->setFrameShape(QFrame::NoFrame);
    memNote->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memNote->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the text for the head's buttons, so that the menu and the
    // close button are there for the keyboard too.
    memNote->setTabChangesFocus(true);
    layout->addWidget(memNote, 1);
    setTabOrder(memNote, btnMenu);
    setTabOrder(btnMenu, btnClose);

    pnlGrip = new QWidget(this);
    pnlGrip->setObjectName(QStringLiteral("pnlGrip"));
    SetAccessibleName(pnlGrip, "Size grip");
    pnlGrip->setFixedSize(GripSize, GripSize);
    pnlGrip->setAutoFillBackground(true);
    pnlGrip->setCursor(Qt::SizeFDiagCursor);

    tmrSave = new QTimer(this);
    tmrSave->setObjectName(QStringLiteral("tmrSave"));
    tmrSave->setInterval(SaveDelayMs);
    tmrSave->setSingleShot(true);
    tmrPlace = new QTimer(this);
    tmrPlace->setObjectName(QStringLiteral("tmrPlace"));
    tmrPlace->setInterval(PlaceSettleMs);
    tmrPlace->setSingleShot(true);
    connect(tmrPlace, &QTimer::timeout, this, [this] {
        if (FSettingsDirty) SaveSettings(true);
    });

    pmNote = new QMenu(this);
    pmNote->setObjectName(QStringLiteral("pmNote"));
    miOnTop = pmNote->addAction(QString());
    miOnTop->setObjectName(QStringLiteral("miOnTop"));
    miOnTop->setCheckable(true);
    SetCaption(miOnTop, "Always on &top");
    miColor = new QMenu(pmNote);
    miColor->setObjectName(QStringLiteral("miColor"));
    SetCaption(miColor, "Colo&r");
    pmNote->addMenu(miColor);
    auto* colors = new QActionGroup(miColor);
    colors->setExclusive(true);
    for (int i = 0; i < NoteColorCount; ++i) {
        QAction* a = miColor->addAction(NoteColorName(i));
        a->setObjectName(QStringLiteral("miColor%1").arg(i));
        a->setData(i);
        a->setCheckable(true);
        colors->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { miColorClick(i); });
    }
    miInEditor = pmNote->addAction(QString());
    miInEditor->setObjectName(QStringLiteral("miInEditor"));
    SetCaption(miInEditor, "&Open in main window");
    miInEditor->setVisible(NoteRegistry().CanOpenInEditor());
    pmNote->addSeparator()->setObjectName(QStringLiteral("miNoteSep1"));
    miDelete = pmNote->addAction(QString());
    miDelete->setObjectName(QStringLiteral("miDelete"));
    SetCaption(miDelete, "&Delete note...");
    pmNote->addSeparator()->setObjectName(QStringLiteral("miNoteSep2"));
    miCloseNote = pmNote->addAction(QString());
    miCloseNote->setObjectName(QStringLiteral("miCloseNote"));
    SetCaption(miCloseNote, "&Close note");

    connect(memNote, &QPlainTextEdit::textChanged, this, &TfrmNote::memNoteChange);
    connect(memNote->document(), &QTextDocument::contentsChange, this, &TfrmNote::CheckLongLines);
    connect(tmrSave, &QTimer::timeout, this, &TfrmNote::SaveNow);
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(miCloseNote, &QAction::triggered, this, &QWidget::close);
    connect(btnMenu, &QToolButton::clicked, this, &TfrmNote::btnMenuClick);
    connect(miOnTop, &QAction::triggered, this, &TfrmNote::miOnTopClick);
    connect(miInEditor, &QAction::triggered, this, &TfrmNote::miInEditorClick);
    // The main window may have come or gone since the note opened.
    connect(pmNote, &QMenu::aboutToShow, this,
            [this] { miInEditor->setVisible(NoteRegistry().CanOpenInEditor()); });
    connect(miDelete, &QAction::triggered, this, &TfrmNote::miDeleteClick);

    // Keys and the wheel reach the window before the edit.
    memNote->installEventFilter(this);
    memNote->viewport()->installEventFilter(this);
    btnMenu->installEventFilter(this);
    btnClose->installEventFilter(this);
    pnlHead->installEventFilter(this);
    lblTitle->installEventFilter(this);
    pnlGrip->installEventFilter(this);

    RetranslateWindow(this);
    PlaceGrip();

    // The editor font and the scheme are the program's: the note follows
    // every change of either for as long as it is open.
    connect(&Appearance(), &TAppearance::EditorFontChanged, this,
            [this](const QFont& font) { ApplyColors(&font, Appearance().Theme()); });
    connect(&Appearance(), &TAppearance::SchemeChanged, this,
            [this](const TThemeColors& scheme) { ApplyColors(nullptr, scheme); });
}

TfrmNote::~TfrmNote() {
    tmrSave->stop();
    SaveNow();
    NoteRegistry().FWindows.removeOne(this);
}

void TfrmNote::LoadNote(const QString& fileName) {
    FFileName = fileName;
    QString text;
    FLoadFailed = false;
    try {
        text = LoadNoteText(fileName);
    } catch (const std::exception& e) {
        // Saving the empty edit would overwrite the unreadable note: keep it
        // read-only, and tell why it is empty where the text would be.
        FLoadFailed = true;
        const QString reason = rsNoteLoadFailed.Text() + QStringLiteral(": ") + ErrorText(e);
        memNote->setPlaceholderText(reason);
        lblTitle->setToolTip(reason);
    }
    memNote->setReadOnly(FLoadFailed);
    memNote->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memNote->setPlainText(text);
    memNote->document()->setModified(false);
    FDirty = false;
    tmrSave->stop();
    UpdateTitle();
}

void TfrmNote::ApplyColors(const QFont* font, const TThemeColors& scheme) {
    FScheme = scheme;
    const TNoteColors colors = NoteColors(FColorIndex, FScheme.Dark);
    FBackColor = colors.Back;
    FHeadColor = colors.Head;
    FTextColor = colors.Text;
    FGripColor = colors.Grip;

    SetRole(this, QPalette::Window, FBackColor);
    SetRole(memNote, QPalette::Base, FBackColor);
    if (font) {
        const int pixels = PixelSize(*font);
        FBaseFontHeight = -pixels;
        QFont f = *font;
        f.setPixelSize(FFontHeight != 0 ? std::abs(FFontHeight) : pixels);
        memNote->setFont(f);
    }
    SetRole(memNote, QPalette::Text, FTextColor);
    SetRole(pnlHead, QPalette::Window, FHeadColor);
    for (QWidget* w :
         {static_cast<QWidget*>(lblTitle), static_cast<QWidget*>(btnClose), static_cast<QWidget*>(btnMenu)}) {
        SetRole(w, QPalette::WindowText, FTextColor);
        SetRole(w, QPalette::ButtonText, FTextColor);
    }
    SetRole(pnlGrip, QPalette::Window, FBackColor);
    pnlGrip->update();

    for (QAction* a : miColor->actions())
        a->setChecked(a->data().toInt() == FColorIndex);
}

void TfrmNote::UpdateTitle() {
    // An unreadable note has no text to take a title from; its file name
    // tells which one it is.
    QString title =
        FLoadFailed ? FFileName.sliced(FFileName.lastIndexOf(u'/') + 1) : NoteTitle(memNote->toPlainText());
    if (FSaveFailed || FLoadFailed) title.prepend(QStringLiteral("\u26A0 "));
    lblTitle->setText(title);
    setWindowTitle(title);
}

void TfrmNote::SaveNow() {
    tmrSave->stop();
    if (FDeleted) return;
    if (FSettingsDirty) SaveSettings(true);
    if (!FDirty || FFileName.isEmpty()) return;
    try {
        SaveNoteText(FFileName, memNote->toPlainText());
        FDirty = false;
        FSaveFailed = false;
    } catch (const std::exception& e) {
        // The text stays marked unsaved; the next trigger tries again.
        FSaveFailed = true;
        FSaveError = ErrorText(e);
        lblTitle->setToolTip(rsNoteSaveFailed.Text() + QStringLiteral(": ") + FSaveError);
    }
    UpdateTitle();
}

void TfrmNote::SaveAtExit() {
    tmrSave->stop();
    if (FDeleted || FLoadFailed || !FDirty || FFileName.isEmpty()) return;
    QByteArray bytes = ConvertLineEndings(memNote->document()->toPlainText().toUtf8(), lekCRLF);
    if (bytes.endsWith("\r\n")) bytes.chop(2);
    // A note reached through a symbolic link stays a link: the file it names gets the text.
    QByteArray path = QFile::encodeName(FFileName);
    if (char* real = ::realpath(path.constData(), nullptr)) {
        path = real;
        std::free(real);
    }
    if (WriteNoteAtExit(path, bytes)) FDirty = false;
}

void TfrmNote::SaveSettings(bool open) {
    if (FDeleted || FFileName.isEmpty()) return;
    TNoteSettings s;
    const QRect r = geometry();
    s.Valid = true;
    s.Left = r.left();
    s.Top = r.top();
    s.Width = r.width();
    s.Height = r.height();
    s.OnTop = IsOnTop();
    s.Open = open;
    s.FontHeight = FFontHeight;
    s.Color = FColorIndex;
    try {
        WriteNoteSettings(FFileName, s);
        FSettingsDirty = false;
    } catch (const std::exception&) {
        // A read-only or full notes folder: keep the settings pending, retry at the next save.
        FSettingsDirty = true;
    }
}

bool TfrmNote::IsOnTop() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmNote::SetOnTop(bool value) {
    miOnTop->setChecked(value);
    if (IsOnTop() == value) return;
    // Changing the flag recreates the system window and hides it.
    const QRect bounds = geometry();
    const QTextCursor cursor = memNote->textCursor();
    const bool visible = isVisible();
    FPlacing = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, value);
    setGeometry(bounds);
    if (visible) show();
    setGeometry(bounds);
    memNote->setTextCursor(cursor);
    FPlacing = false;
}

void TfrmNote::SetColorIndex(int index) {
    if (index >= 0 && index < NoteColorCount) FColorIndex = index;
}

int TfrmNote::CurrentFontHeight() const {
    return -PixelSize(memNote->font());
}

void TfrmNote::SetFontPixels(int pixels) {
    QFont f = memNote->font();
    f.setPixelSize(pixels);
    memNote->setFont(f);
}

void TfrmNote::ChangeFontSize(int step) {
    const int height = CurrentFontHeight() - step;
    if (std::abs(height) < MinFontPixels || std::abs(height) > MaxFontPixels) return;
    SetFontPixels(std::abs(height));
    FFontHeight = height;
    SettingsChanged();
}

void TfrmNote::Retranslate() {
    RetranslateWindow(this);
    for (QAction* a : miColor->actions())
        a->setText(NoteColorName(a->data().toInt()));
    UpdateTitle();
}

void TfrmNote::CheckLongLines(int position, int, int added) {
    if (memNote->wordWrapMode() == QTextOption::WrapAnywhere) return;
    // Only the lines the change touched can have grown.
    const QTextDocument* doc = memNote->document();
    const QTextBlock last = doc->findBlock(position + added);
    for (QTextBlock b = doc->findBlock(position); b.isValid(); b = b.next()) {
        if (b.length() > LongLineChars) {
            memNote->setWordWrapMode(QTextOption::WrapAnywhere);
            return;
        }
        if (b == last) break;
    }
}

void TfrmNote::memNoteChange() {
    FDirty = true;
    RestartSaveTimer();
}

void TfrmNote::RestartSaveTimer() {
    tmrSave->start();
}

void TfrmNote::SettingsChanged() {
    FSettingsDirty = true;
    RestartSaveTimer();
}

bool TfrmNote::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate) SaveNow();
    return QWidget::event(e);
}

void TfrmNote::closeEvent(QCloseEvent* e) {
    tmrSave->stop();
    if (!FDeleted) {
        SaveNow();
        if (!ConfirmUnsavedClose()) {
            e->ignore();
            RestoreFocus();
            return;
        }
        SaveSettings(FKeepOpen);
    }
    e->accept();
    NoteRegistry().Closed(this);
}

bool TfrmNote::ConfirmUnsavedClose() {
    // Text that is still dirty after a save is text the disk refused.
    while (FDirty && !FLoadFailed) {
        const QString question =
            FormatText(rsNoteCloseUnsaved, {NoteTitle(memNote->toPlainText()), FSaveError});
        switch (ShowMessage(this, mkWarning, question,
                            QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel)) {
        case QMessageBox::Retry:
            SaveNow();
            break;
        case QMessageBox::Discard:
            FDirty = false;
            break;
        default:
            return false;
        }
    }
    return true;
}

void TfrmNote::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceGrip();
    if (!FPlacing && isVisible()) PlaceChanged();
}

void TfrmNote::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (!FPlacing && isVisible()) PlaceChanged();
}

void TfrmNote::PlaceChanged() {
    // The system's move and size loops report every step and no end; the
    // place is written once the steps stop, without waiting for the text's
    // longer save delay.
    FSettingsDirty = true;
    tmrPlace->start();
}

void TfrmNote::PlaceGrip() {
    pnlGrip->move(width() - GripSize, height() - GripSize);
    pnlGrip->raise();
}

bool TfrmNote::eventFilter(QObject* watched, QEvent* e) {
    if (watched == memNote && e->type() == QEvent::KeyPress) return FormKeyDown(static_cast<QKeyEvent*>(e));
    if ((watched == btnMenu || watched == btnClose) && e->type() == QEvent::KeyPress) {
        // The window's keys work on the buttons too; Enter presses a button as Space does.
        auto* key = static_cast<QKeyEvent*>(e);
        if (FormKeyDown(key)) return true;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            static_cast<QToolButton*>(watched)->click();
            return true;
        }
        return false;
    }
    // The context-menu key, where the platform turns it into a menu request.
    if (watched == memNote && e->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
        OpenMenuFromKeyboard();
        return true;
    }
    if (watched == memNote->viewport() && e->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(e);
        if (!wheel->modifiers().testFlag(Qt::ControlModifier)) return false;
        ChangeFontSize(wheel->angleDelta().y() > 0 ? 1 : -1);
        return true;
    }
    if (watched == pnlGrip && e->type() == QEvent::Paint) {
        QPainter p(pnlGrip);
        p.setPen(ToQColor(FGripColor));
        const int w = pnlGrip->width(), h = pnlGrip->height();
        for (int i = 0; i < 3; ++i)
            p.drawLine(w - 2 - 4 * i, h - 2, w - 2, h - 2 - 4 * i);
        return true;
    }
    const bool head = watched == pnlHead || watched == lblTitle;
    if (head || watched == pnlGrip) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) return false;
            head ? HeadMouseDown(mouse) : GripMouseDown(mouse);
            return true;
        case QEvent::MouseMove:
            // Only where the platform has no system move or size loop.
            if (FDrag == TDrag::Move) {
                move(FDragGeometry.topLeft() + (mouse->globalPosition().toPoint() - FDragStart));
            } else if (FDrag == TDrag::Size) {
                const QPoint d = mouse->globalPosition().toPoint() - FDragStart;
                resize(FDragGeometry.width() + d.x(), FDragGeometry.height() + d.y());
            }
            return FDrag != TDrag::None;
        case QEvent::MouseButtonRelease:
            if (FDrag == TDrag::None) return false;
            FDrag = TDrag::None;
            SaveSettings(true);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TfrmNote::HeadMouseDown(QMouseEvent* e) {
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    FDrag = TDrag::Move;
    FDragStart = e->globalPosition().toPoint();
    FDragGeometry = geometry();
}

void TfrmNote::GripMouseDown(QMouseEvent* e) {
    if (windowHandle() && windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge)) return;
    FDrag = TDrag::Size;
    FDragStart = e->globalPosition().toPoint();
    FDragGeometry = geometry();
}

bool TfrmNote::FormKeyDown(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = e->modifiers().testFlag(Qt::KeypadModifier);
    const int key = e->key();
    // The keyboard's ways to the note menu, and out of the note.
    if ((mods == Qt::NoModifier && key == Qt::Key_Menu) ||
        (mods == Qt::ShiftModifier && key == Qt::Key_F10)) {
        OpenMenuFromKeyboard();
        return true;
    }
    if ((mods == Qt::NoModifier && key == Qt::Key_Escape) || e->matches(QKeySequence::Close) ||
        (mods == Qt::ControlModifier && key == Qt::Key_W)) {
        close();
        return true;
    }
    if (mods == Qt::ShiftModifier) {
        if (key != Qt::Key_Delete) return false;
        memNote->cut();
        return true;
    }
    if (mods == Qt::AltModifier) return key == Qt::Key_Up || key == Qt::Key_Down;
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        // The main window's commands on these keys mean nothing in a note.
        return key == Qt::Key_7 || key == Qt::Key_Slash || key == Qt::Key_Ampersand || key == Qt::Key_N ||
               key == Qt::Key_S;
    }
    if (mods != Qt::ControlModifier) return false;
    switch (key) {
    case Qt::Key_0:
        FFontHeight = 0;
        if (FBaseFontHeight != 0) SetFontPixels(std::abs(FBaseFontHeight));
        SettingsChanged();
        return true;
    case Qt::Key_A:
        memNote->selectAll();
        return true;
    case Qt::Key_C:
        memNote->copy();
        return true;
    case Qt::Key_X:
        memNote->cut();
        return true;
    case Qt::Key_V:
        memNote->paste();
        return true;
    case Qt::Key_Z:
        memNote->undo();
        return true;
    case Qt::Key_S:
        SaveNow();
        return true;
    case Qt::Key_Plus:
        if (!keypad) return false;
        ChangeFontSize(1);
        return true;
    case Qt::Key_Minus:
        if (!keypad) return false;
        ChangeFontSize(-1);
        return true;
    case Qt::Key_F:
    case Qt::Key_N:
    case Qt::Key_O:
    case Qt::Key_Q:
    case Qt::Key_Y:
        return true;
    default:
        return false;
    }
}

void TfrmNote::btnMenuClick() {
    pmNote->popup(btnMenu->mapToGlobal(btnMenu->rect().bottomLeft()));
}

void TfrmNote::OpenMenuFromKeyboard() {
    btnMenuClick();
    // The first entry is lit, so arrows and Enter (or a screen reader) start there.
    for (QAction* a : pmNote->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        pmNote->setActiveAction(a);
        break;
    }
}

void TfrmNote::RestoreFocus() {
    if (!isVisible()) return;
    raise();
    activateWindow();
    // A window recreated while it had the focus (always on top) can hold the
    // system's focus while the application still names no active window; the
    // request above then changes nothing, and keys would go nowhere.
    if (windowHandle() && windowHandle()->isActive() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
    memNote->setFocus();
    // A recreated window or a closed message box lets the system activate
    // another window a moment later; the note takes the keys back then.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) return;
        if (QApplication::activeWindow() != this) activateWindow();
        memNote->setFocus();
    });
}

void TfrmNote::miOnTopClick() {
    SetOnTop(!IsOnTop());
    SaveSettings(true);
    RestoreFocus();
}

void TfrmNote::miColorClick(int index) {
    FColorIndex = index;
    try {
        WriteLastColor(index);
    } catch (const std::exception&) {
        // Only the next note's colour suffers; this note's own is saved with its settings.
    }
    ApplyColors(nullptr, FScheme);
    SettingsChanged();
    RestoreFocus();
}

void TfrmNote::miInEditorClick() {
    if (!NoteRegistry().CanOpenInEditor()) return;
    SaveNow();
    if (NoteRegistry().OpenInEditor(FFileName) && close()) return;
    RestoreFocus();
}

void TfrmNote::miDeleteClick() {
    const QString question = FormatText(rsNoteDeleteConfirm, {lblTitle->text()});
    if (ShowMessage(this, mkQuestion, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        RestoreFocus();
        return;
    }
    tmrSave->stop();
    FDirty = false; // the unsaved typing goes with the note
    if (MoveNoteToTrash(FFileName)) {
        FDeleted = true;
        close();
    } else {
        ShowMessage(this, mkError, rsNoteDeleteFailed);
        RestoreFocus();
    }
}

// The registry

TNoteRegistry& NoteRegistry() {
    // Never freed: the windows' exit-time save reads the list after static
    // objects may already be gone.
    static auto* const registry = new TNoteRegistry;
    return *registry;
}

TfrmNote* TNoteRegistry::Find(const QString& fileName) const {
    if (FWindows.isEmpty()) return nullptr;
    const TNoteIdentity wanted = IdentityOf(fileName);
    for (TfrmNote* w : FWindows)
        if (w->FileName() == fileName || SameNote(IdentityOf(w->FileName()), wanted)) return w;
    return nullptr;
}

bool TNoteRegistry::CanOpenInEditor() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TNoteRegistry::OpenInEditorRequested));
}

bool TNoteRegistry::OpenInEditor(const QString& fileName) {
    bool opened = false;
    emit OpenInEditorRequested(fileName, &opened);
    return opened;
}

void TNoteRegistry::Closed(TfrmNote* note) {
    if (!FWindows.removeOne(note)) return;
    emit NoteClosed(note);
    emit NoteListChanged();
}

int NoteWindowCount() {
    return NoteRegistry().Count();
}

TfrmNote* NoteWindowAt(int index) {
    return NoteRegistry().At(index);
}

TfrmNote* FindNoteWindow(const QString& fileName) {
    return NoteRegistry().Find(fileName);
}

TfrmNote* OpenNoteWindow(const QString& fileName, bool activate) {
    return NoteRegistry().Open(fileName, activate);
}

bool CloseAllNotes(bool keepOpen) {
    return NoteRegistry().CloseAll(keepOpen);
}

QPoint NextNotePosition(int width, int height) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int offset = (NoteWindowCount() % CascadeCount) * CascadeStep;
    int x = area.x() + area.width() - width - CascadeMargin - offset;
    int y = area.y() + CascadeMargin + offset;
    if (x < area.x()) x = area.x();
    if (y + height > area.y() + area.height()) y = area.y();
    return {x, y};
}

TfrmNote* TNoteRegistry::Open(const QString& fileName, bool activate) {
    if (TfrmNote* w = Find(fileName)) {
        w->show();
        w->raise();
        w->activateWindow();
        if (w->memNote->isEnabled()) w->memNote->setFocus();
        return w;
    }
    // An unreadable notes.ini gives the defaults: the note opens as a new one.
    const TNoteSettings s = ReadNoteSettings(fileName);
    // Never placed and not on top (a detached text): behind the others, without the focus.
    const bool quiet = !s.OnTop && !s.Valid;
    const QPointer<QWidget> foreground = QApplication::activeWindow();

    ArmSaveAtExit();
    auto* w = new TfrmNote;
    if (s.OnTop) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->miOnTop->setChecked(s.OnTop);
    const int fontHeight = ClampedFontHeight(s.FontHeight); // garbage in notes.ini gives no 1000-pixel text
    w->SetFontHeight(-std::abs(fontHeight));
    w->SetColorIndex(s.Color);
    w->ApplyColors(&Appearance().EditorFont(), Appearance().Theme());
    w->LoadNote(fileName);

    QRect bounds(NextNotePosition(DefaultNoteWidth, DefaultNoteHeight),
                 QSize(DefaultNoteWidth, DefaultNoteHeight));
    if (s.Valid && RectOnDesktop(s.Left, s.Top, s.Left + s.Width, s.Top + s.Height, VirtualDesktop()))
        bounds = QRect(s.Left, s.Top, s.Width, s.Height);
    w->setGeometry(bounds);
    FWindows.append(w);
    if (quiet) w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->show();
    w->setGeometry(bounds);
    w->FPlacing = false;
    w->SaveSettings(true);

    if (quiet) {
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        w->lower();
        if (foreground && foreground != w && QApplication::activeWindow() == w) foreground->activateWindow();
    } else if (activate) {
        w->raise();
        w->activateWindow();
        w->memNote->setFocus();
    }
    emit NoteOpened(w);
    emit NoteListChanged();
    return w;
}

void SaveAllNotes() {
    for (TfrmNote* w : QList<TfrmNote*>(NoteRegistry().Windows()))
        w->SaveNow();
}

bool TNoteRegistry::CloseAll(bool keepOpen) {
    // Closing removes the window from the registry.
    bool all = true;
    for (TfrmNote* w : QList<TfrmNote*>(FWindows)) {
        w->SetKeepOpen(keepOpen);
        if (!w->close()) {
            w->SetKeepOpen(false);
            all = false;
        }
    }
    return all;
}

void RetranslateAllNotes() {
    for (TfrmNote* w : QList<TfrmNote*>(NoteRegistry().Windows()))
        w->Retranslate();
}
