// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: creation, menus, tool bar, status bar, showing and closing.
#include "main/uMain.h"

#include <Qsci/qscilexer.h>

#include "dialogs/uAbout.h"
#include "dialogs/uDialogs.h"
#include "dialogs/uVersion.h"
#include "editor/uAppearance.h"
#include "editor/uEditor.h"
#include "editor/uToolbarImages.h"
#include "i18n/uCaptions.h"
#include "main/uSearchPanel.h"
#include "notes/uInstance.h"
#include "notes/uNote.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSet>
#include <QSizeGrip>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

namespace {
constexpr int DesignWidth = 720;
constexpr int DesignHeight = 480;
constexpr int DesignFontHeight = -15;
// When the status bar is short of room, the panels after the path give way
// in this order of keeping: caret, encoding, line ending, size grip, version.
constexpr int PanelKeepOrder[5] = {1, 2, 3, 5, 4};

// The path to fit in width pixels, shortened in the middle of its folder part
// so that the file name stays whole; only a name wider than the panel
// itself loses its middle.
QString ElidedPath(const QString& path, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(path) <= width) return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const int nameWidth = fm.horizontalAdvance(name);
    if (slash >= 0 && nameWidth < width) {
        const QString folder = fm.elidedText(path.left(slash + 1), Qt::ElideMiddle, width - nameWidth);
        if (!folder.isEmpty()) return folder + name;
    }
    return fm.elidedText(name, Qt::ElideMiddle, width);
}

} // namespace

// The resources live in a static library: nothing references them, so the
// linker would drop them without this explicit registration.
static void InitResources() {
    Q_INIT_RESOURCE(mirvel);
}

QIcon ProgramIcon() {
    InitResources();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/mirvel.png").arg(size), QSize(size, size));
    return icon;
}

TfrmMain::TfrmMain(TMainRole role, const QString& startFile, const QString& startNote, QWidget* parent)
    : QMainWindow(parent), FRole(role) {
    InitResources();
    setObjectName(QStringLiteral("frmMain"));
    resize(DesignWidth, DesignHeight);
    setAcceptDrops(true);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("Splitter1"));
    FSplitter->setChildrenCollapsible(false);
    FEditor = new TEditor(FSplitter);
    FEditor->setObjectName(QStringLiteral("SynEdit1"));
    pnlSearch = new TSearchPanel(FSplitter);
    pnlSearch->SetEditor(FEditor);
    FSplitter->setStretchFactor(0, 1);
    setCentralWidget(FSplitter);
    CreateFileWatch();

    // Font: the designed "Consolas", which falls back to the system's
    // fixed-pitch font where it is not installed.
    FEditor->SetEditorFont(QStringLiteral("Consolas"), -DesignFontHeight, 0);
    FBaseFontHeight = FFontHeight = DesignFontHeight;

    CreateMenus();
    CreateViewMenu();
    CreateToolBar();
    CreateStatusBar();
    BuildEncodingMenus();
    CreateRecentItems();
    CreateNoteMenuItems();
    SetupNotes(startNote);
    UpdateNotesMenu();
    BindDesktopKeys();

    SetFileFilters();
    RememberNormalBounds();

    connect(FEditor, &QsciScintilla::textChanged, this, &TfrmMain::EditorChange);
    connect(FEditor, &QsciScintilla::modificationChanged, this, &TfrmMain::EditorChange);
    connect(FEditor, &QsciScintilla::cursorPositionChanged, this, &TfrmMain::EditorStatusChange);
    connect(FEditor, &TEditor::FilesDropped, this, &TfrmMain::FormDropFiles);

    FPanels[4]->setText(VersionText() + u' ');
    NewDocument();
    ApplySettings();
    ApplyTheme();
    // From now on the window follows the scheme, whoever changes it.
    connect(&Appearance(), &TAppearance::SchemeChanged, this, &TfrmMain::ApplyTheme);
    ApplyWrapAndMargin();
    RetranslateWindow(this);

    if (!startFile.isEmpty()) OpenStartFile(startFile);
    FEditor->setFocus();
}

TfrmMain::~TfrmMain() {
    // The editor must let go of the highlighter before it is freed.
    FEditor->setLexer(nullptr);
}

QAction* TfrmMain::NewAction(QMenu* menu, const char* name, const char* caption,
                             const QKeySequence& shortcut) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    SetCaption(action, caption);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    if (menu) menu->addAction(action);
    return action;
}

void TfrmMain::CreateMenus() {
    auto addMenu = [this](const char* name, const char* caption) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        SetCaption(m, caption);
        return m;
    };
    miFile = addMenu("miFile", "&File");
    miNew = NewAction(miFile, "miNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N));
    miOpen = NewAction(miFile, "miOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
    miSave = NewAction(miFile, "miSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    miSaveAs = NewAction(miFile, "miSaveAs", "Save &as...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    miFileSep1 = miFile->addSeparator();
    miFileSep1->setObjectName(QStringLiteral("miFileSep1"));
    miFileSep2 = miFile->addSeparator();
    miFileSep2->setObjectName(QStringLiteral("miFileSep2"));
    miClose = NewAction(miFile, "miClose", "&Close", QKeySequence(Qt::CTRL | Qt::Key_W));
    miExit = NewAction(miFile, "miExit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(miNew, &QAction::triggered, this, &TfrmMain::miNewClick);
    connect(miOpen, &QAction::triggered, this, &TfrmMain::miOpenClick);
    connect(miSave, &QAction::triggered, this, &TfrmMain::miSaveClick);
    connect(miSaveAs, &QAction::triggered, this, &TfrmMain::miSaveAsClick);
    // Closing asks about unsaved changes like the title bar's button does.
    connect(miClose, &QAction::triggered, this, &QWidget::close);
    connect(miExit, &QAction::triggered, this, &TfrmMain::miExitClick);

    miEdit = addMenu("miEdit", "&Edit");
    CreateEditMenu();

    miView = addMenu("miView", "&View");
    miEncoding = addMenu("miEncoding", "En&coding");
    miNotes = addMenu("miNotes", "&Notes");
    miExtras = addMenu("miExtras", "&Tools");
    miOptions = NewAction(miExtras, "miOptions", "&Options...");
    connect(miOptions, &QAction::triggered, this, &TfrmMain::miOptionsClick);
    miHelp = addMenu("miHelp", "&Help");
    miAbout = NewAction(miHelp, "miAbout", "&About Mirvel...");
    connect(miAbout, &QAction::triggered, this, &TfrmMain::miAboutClick);
}

void TfrmMain::CreateToolBar() {
    FToolBar = addToolBar(QString());
    FToolBar->setObjectName(QStringLiteral("ToolBar1"));
    FToolBar->setMovable(false);
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FToolBar->setIconSize(QSize(24, 24));
    SetCaption(FToolBar, "Tool bar");
    // The button Qt shows when the window is too narrow for every tool button.
    if (auto* more = FToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        SetAccessibleName(more, "More buttons");
    // Detaching text as a note arrives with the notes; the button is there already.
    miDetachNote = NewAction(nullptr, "miDetachNote", "&Detach text as a note");
    miDetachNote->setEnabled(false);
    struct TButton {
        const char* Name;
        QAction* Action;
        TToolbarImage Image;
        const char* Hint;
        // The button's own word where it has one; the others are called by
        // their action's caption.
        const char* Caption = nullptr;
    };
    const TButton buttons[] = {
        {"tbNew", miNew, tiNew, "New file (Ctrl+N)", "New"},
        {"tbOpen", miOpen, tiOpen, "Open file (Ctrl+O)", "Open"},
        {"tbSave", miSave, tiSave, "Save file (Ctrl+S)", "Save"},
        {"tbSep1", nullptr, tiCount, nullptr},
        {"tbZoomIn", miZoomIn, tiZoomIn, "Zoom in (Ctrl+Num+ or Ctrl+mouse wheel)"},
        {"tbZoomOut", miZoomOut, tiZoomOut, "Zoom out (Ctrl+Num\xe2\x88\x92 or Ctrl+mouse wheel)"},
        {"tbZoomReset", miZoomReset, tiZoom100, "Normal size (Ctrl+0)"},
        {"tbSep2", nullptr, tiCount, nullptr},
        {"tbNote", miDetachNote, tiNote, "Detach text as a sticky note", "Note"},
    };
    for (const TButton& b : buttons) {
        if (!b.Action) {
            FToolBar->addSeparator()->setObjectName(QLatin1String(b.Name));
            continue;
        }
        b.Action->setIcon(DesktopToolbarIcon(b.Image));
        FToolBar->addAction(b.Action);
        QWidget* w = FToolBar->widgetForAction(b.Action);
        w->setObjectName(QLatin1String(b.Name));
        w->setFixedSize(30, 30);
        if (b.Caption) SetCaption(w, b.Caption);
        SetHint(w, b.Hint);
    }
}

void TfrmMain::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    SetAccessibleName(bar, "Status");
    bar->setSizeGripEnabled(false);
    // The panels are placed by hand (LayoutStatusPanels) inside one strip that
    // takes the bar's room: a layout would let fixed-width panels overlap
    // once the window is narrower than their sum.
    pnlStatusPanels = new QWidget(bar);
    pnlStatusPanels->setObjectName(QStringLiteral("pnlStatusPanels"));
    static const char* const names[6] = {"pnlStatusPath",    "pnlStatusCaret",   "pnlStatusEncoding",
                                         "pnlStatusLineEnd", "pnlStatusVersion", "pnlStatusGrip"};
    static const Qt::Alignment aligns[6] = {
        Qt::AlignLeft | Qt::AlignVCenter,  Qt::AlignCenter, Qt::AlignCenter, Qt::AlignCenter,
        Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(pnlStatusPanels);
        label->setObjectName(QLatin1String(names[i]));
        label->setAlignment(aligns[i]);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (i < 5) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        FPanels[i] = label;
    }
    // Shown only while a large file is read or written.
    FProgressBar = new QProgressBar(bar);
    FProgressBar->setObjectName(QStringLiteral("pbFileWork"));
    FProgressBar->setMaximumWidth(FProgressBar->fontMetrics().averageCharWidth() * 18);
    FProgressBar->hide();
    SetAccessibleName(FProgressBar, "Progress");
    bar->addPermanentWidget(FProgressBar);
    SetAccessibleName(FPanels[5], "Size grip");
    FPanels[5]->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* gripLayout = new QHBoxLayout(FPanels[5]);
    gripLayout->setContentsMargins(0, 0, 0, 0);
    gripLayout->addWidget(new QSizeGrip(FPanels[5]), 0, Qt::AlignRight | Qt::AlignBottom);
    pnlStatusPanels->setMinimumHeight(FPanels[0]->sizeHint().height());
    bar->addWidget(pnlStatusPanels, 1);
    pnlStatusPanels->installEventFilter(this);
}

void TfrmMain::SetStatusPath(const QString& path) {
    FStatusPath = path;
    FPanels[0]->setToolTip(path);
    LayoutStatusPanels();
}

void TfrmMain::LayoutStatusPanels() {
    // A window not shown yet has no room to fit: the layout follows at the show.
    if (!isVisible()) {
        FPanels[0]->setText(FStatusPath);
        return;
    }
    // Every size comes from the panels' font, so that a larger desktop font
    // or another language gets panels that fit their texts.
    const QFontMetrics fm = FPanels[0]->fontMetrics();
    const int pad = 2 * FPanels[0]->frameWidth() + fm.averageCharWidth() * 2;
    const int gap = std::max(2, fm.averageCharWidth() / 2);
    auto textWidth = [&fm, pad](const QStringList& texts) {
        int w = 0;
        for (const QString& t : texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w + pad;
    };
    int widths[6] = {};
    widths[1] = textWidth({FormatText(rsCaretPos, {QStringLiteral("9999999"), QStringLiteral("99999")})});
    QStringList encodings;
    for (int i = 0; i < EncodingCount; ++i)
        encodings << EncodingDisplayName(EncodingIds[i]);
    widths[2] = textWidth(encodings);
    QStringList endings;
    for (const char* name : LineEndingNames)
        endings << QLatin1String(name);
    widths[3] = textWidth(endings);
    widths[4] = textWidth({FPanels[4]->text()});
    widths[5] = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;

    // The path panel keeps room for its file name first; the others follow
    // while they fit.
    const int room = pnlStatusPanels->width();
    const qsizetype slash = FStatusPath.lastIndexOf(u'/');
    const QString name = slash >= 0 ? QStringLiteral("\u2026/") + FStatusPath.mid(slash + 1) : FStatusPath;
    int used = std::min(fm.horizontalAdvance(name) + pad, room);
    bool shown[6] = {true, false, false, false, false, false};
    for (int i : PanelKeepOrder) {
        if (used + gap + widths[i] > room) break;
        shown[i] = true;
        used += gap + widths[i];
    }
    int others = 0;
    for (int i = 1; i < 6; ++i)
        if (shown[i]) others += gap + widths[i];
    widths[0] = std::max(0, room - others);

    const int height = pnlStatusPanels->height();
    int x = 0;
    for (int i = 0; i < 6; ++i) {
        FPanels[i]->setVisible(shown[i]);
        if (!shown[i]) continue;
        FPanels[i]->setGeometry(x, 0, widths[i], height);
        x += widths[i] + gap;
    }
    FPanels[0]->setText(ElidedPath(FStatusPath, fm, widths[0] - pad));
}

void TfrmMain::SetFileFilters() {
    FFileFilter = rsFileFilter;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlStatusPanels && event->type() == QEvent::Resize) LayoutStatusPanels();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    const bool first = !FShown;
    FShown = true;
    LayoutStatusPanels();
    if (first && !FForegroundOnStart) {
        // Started in the background: leave the window that was active in front.
        QTimer::singleShot(0, this, [this] {
            setAttribute(Qt::WA_ShowWithoutActivating, false);
            lower();
        });
        return;
    }
    raise();
    activateWindow();
    if (FEditor->isEnabled()) FEditor->setFocus();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (FBusy) {
        // Never a half-read document to ask about or save: a read stops,
        // a write finishes, then the window closes.
        FCancelRead = true;
        FCloseWhenIdle = true;
        event->ignore();
        return;
    }
    if (!FQuitting && !AskSaveChanges()) {
        event->ignore();
        return;
    }
    SaveSettings();
    // The host keeps the notes: it stays in the tray. Without a tray only an
    // open note window keeps it, and the window goes to the task bar so that
    // there is always a way back; with no note window open the host ends
    // rather than wait minimised for nothing (the notes stay on disk).
    const bool keepHost = TrayAvailable() ? NoteWindowCount() > 0 || NotesExist() : NoteWindowCount() > 0;
    if (!FQuitting && IsNoteHost() && keepHost) {
        event->ignore();
        if (TrayAvailable())
            hide();
        else
            ShowStandIn();
        return;
    }
    if (FTrayIcon) FTrayIcon->hide();
    if (IsNoteHost() && !FQuitting) {
        // Closing the host's window with nothing left to keep it ends the process in order.
        QTimer::singleShot(0, this, &TfrmMain::QuitAll);
    }
    event->accept();
}

void TfrmMain::RememberNormalBounds() {
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        FNormalBounds = QRect(pos(), size());
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    RememberNormalBounds();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    RememberNormalBounds();
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        RememberNormalBounds();
        // Restored from the task bar: now it is a window the user opened.
        if (!isMinimized()) FStandIn = false;
    }
    // Coming back to the window is when a change made meanwhile matters; it
    // is also looked for here in case a notification never came.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) CheckDocumentFile();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) LayoutStatusPanels();
    // The desktop switched between light and dark.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange)
        Appearance().DesktopLookChanged();
}

void TfrmMain::miExitClick() {
    if (AskSaveChanges()) QuitAll();
}

void TfrmMain::miSearchClick() {
    // Text selected within one line is what the user wants to find; a
    // selection over several lines leaves the find box as it was.
    pnlSearch->ShowWith(FEditor->SelectionOnOneLine() ? QString::fromUtf8(FEditor->SelectedBytes())
                                                      : QString());
}

void TfrmMain::miReplaceClick() {
    miSearchClick();
    pnlSearch->FocusReplace();
}

void TfrmMain::BindDesktopKeys() {
    // The desktop's own keys for these commands join the ones above (Ctrl+F4
    // closes, Alt+Backspace undoes, Shift+Ins pastes, ...), except where
    // another command of the window holds the key already.
    const QPair<QAction*, QKeySequence::StandardKey> commands[] = {
        {miNew, QKeySequence::New},
        {miOpen, QKeySequence::Open},
        {miSave, QKeySequence::Save},
        {miSaveAs, QKeySequence::SaveAs},
        {miClose, QKeySequence::Close},
        {miExit, QKeySequence::Quit},
        {miUndo, QKeySequence::Undo},
        {miRedo, QKeySequence::Redo},
        {miCut, QKeySequence::Cut},
        {miCopy, QKeySequence::Copy},
        {miPaste, QKeySequence::Paste},
        {miSelectAll, QKeySequence::SelectAll},
        {miSearch, QKeySequence::Find},
        {miFindNext, QKeySequence::FindNext},
        {miFindPrevious, QKeySequence::FindPrevious},
        {miReplace, QKeySequence::Replace},
        {miZoomIn, QKeySequence::ZoomIn},
        {miZoomOut, QKeySequence::ZoomOut},
    };
    QSet<int> taken;
    for (const QAction* a : findChildren<QAction*>())
        for (const QKeySequence& keys : a->shortcuts())
            taken.insert(keys[0].toCombined());
    for (const auto& [action, standard] : commands) {
        QList<QKeySequence> keys = action->shortcuts();
        for (const QKeySequence& k : QKeySequence::keyBindings(standard)) {
            if (k.count() != 1 || taken.contains(k[0].toCombined())) continue;
            keys.append(k);
            taken.insert(k[0].toCombined());
        }
        action->setShortcuts(keys);
    }
    // A key the editor binds itself never reaches the menu, and a key does
    // one thing: the command it is listed with.
    for (int key : std::as_const(taken))
        FEditor->RemoveKeyBinding(key);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!FBusy && !DroppedLocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedLocalFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    FormDropFiles(files);
}

void TfrmMain::miAboutClick() {
    ShowAbout(this);
}
