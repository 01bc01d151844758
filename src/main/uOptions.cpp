// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/uOptions.h"

#include "core/uAscii.h"
#include "editor/uTheme.h"
#include "i18n/uCaptions.h"
#include "i18n/uLanguages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Starting size of the dialog in pixels; the window opens at this size before the user resizes it.
constexpr int ClientWidth = 520;
constexpr int ClientHeight = 699;
// MinColumn and MaxColumn bound the spin box and also decide in ShowOptions whether a stored
// column is shown: a stored 10 leaves the box at DesignColumn 80, and OK then writes 80 back.
constexpr int MinColumn = 20;
constexpr int MaxColumn = 300;
constexpr int DesignColumn = 80;
// Limits how many characters can be typed into the comment-token box.
constexpr int MaxCommentToken = 10;

// Names the widget and hands back the same pointer, so a widget can be created, named and assigned
// in one expression.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The new group is owned by parent and appended to the dialog's vertical layout, so groups appear
// top to bottom in the order the constructor creates them.
QGroupBox* NewGroup(QWidget* parent, QVBoxLayout* layout, const char* name, const char* caption) {
    auto* group = Named(new QGroupBox(parent), name);
    SetCaption(group, caption);
    layout->addWidget(group);
    return group;
}

// buddy may be null, as for the hint text; with a buddy, the label's shortcut moves the focus to
// that widget.
QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
    auto* label = Named(new QLabel(parent), name);
    SetCaption(label, caption);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption) {
    auto* check = Named(new QCheckBox(parent), name);
    SetCaption(check, caption);
    return check;
}

} // namespace

// Examples: "  // " gives "//", and an empty or all-blank box gives "#", so the stored token is
// never empty.
QString NormalizeCommentToken(const QString& text) {
    const QString token = TrimmedOfControls(text);
    return token.isEmpty() ? QStringLiteral("#") : token;
}

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOptions"));
    // CustomizeWindowHint turns off the default title-bar buttons, so only the title and the close
    // button listed here are shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(this, "Options");
    resize(ClientWidth, ClientHeight);
    auto* layout = new QVBoxLayout(this);

    gbLang = NewGroup(this, layout, "gbLang", "Language");
    cmbLang = Named(new QComboBox(gbLang), "cmbLang");
    lblLang = NewLabel(gbLang, "lblLang", "Language:", cmbLang);
    btnEditLang = Named(new QPushButton(gbLang), "btnEditLang");
    SetCaption(btnEditLang, "Edit translation...");
    lblLangHint = NewLabel(gbLang, "lblLangHint",
                           "A language is a .po file in the folder \u201clanguages\u201d next to Mirvel.ini. "
                           "Corrections take effect right away.",
                           nullptr);
    lblLangHint->setWordWrap(true);
    auto* langRow = new QHBoxLayout;
    langRow->addWidget(lblLang);
    langRow->addWidget(cmbLang, 1);
    langRow->addWidget(btnEditLang);
    // The language group stacks its row of controls above the wrapped hint text.
    auto* langBox = new QVBoxLayout(gbLang);
    langBox->addLayout(langRow);
    langBox->addWidget(lblLangHint);

    gbTheme = NewGroup(this, layout, "gbTheme", "Color scheme");
    cmbTheme = Named(new QComboBox(gbTheme), "cmbTheme");
    lblTheme = NewLabel(gbTheme, "lblTheme", "Scheme:", cmbTheme);
    auto* themeRow = new QHBoxLayout(gbTheme);
    themeRow->addWidget(lblTheme);
    themeRow->addWidget(cmbTheme, 1);

    gbWrap = NewGroup(this, layout, "gbWrap", "Word wrap");
    chkWrap = NewCheck(gbWrap, "chkWrap", "Wrap lines at the window edge");
    (new QVBoxLayout(gbWrap))->addWidget(chkWrap);

    gbMargin = NewGroup(this, layout, "gbMargin", "Margin line");
    chkMargin = NewCheck(gbMargin, "chkMargin", "Show margin line");
    edCol = Named(new QSpinBox(gbMargin), "edCol");
    // The range is set before the value so that 80 is accepted; ShowOptions replaces it only with
    // an in-range stored column.
    edCol->setRange(MinColumn, MaxColumn);
    edCol->setValue(DesignColumn);
    lblCol = NewLabel(gbMargin, "lblCol", "Column:", edCol);
    auto* marginRow = new QHBoxLayout(gbMargin);
    marginRow->addWidget(chkMargin);
    marginRow->addStretch();
    marginRow->addWidget(lblCol);
    marginRow->addWidget(edCol);

    gbMarkup = NewGroup(this, layout, "gbMarkup", "Highlighting");
    chkWordHl = NewCheck(gbMarkup, "chkWordHl", "Highlight identical words under the cursor");
    (new QVBoxLayout(gbMarkup))->addWidget(chkWordHl);

    gbComment = NewGroup(this, layout, "gbComment", "Comments");
    edCommentToken = Named(new QLineEdit(gbComment), "edCommentToken");
    edCommentToken->setMaxLength(MaxCommentToken);
    lblCommentToken =
        NewLabel(gbComment, "lblCommentToken", "Comment characters for unknown file types:", edCommentToken);
    auto* commentRow = new QHBoxLayout(gbComment);
    commentRow->addWidget(lblCommentToken);
    commentRow->addWidget(edCommentToken);

    gbNotes = NewGroup(this, layout, "gbNotes", "Sticky notes");
    cmbNoteColor = Named(new QComboBox(gbNotes), "cmbNoteColor");
    lblNoteColor = NewLabel(gbNotes, "lblNoteColor", "Color of a new note:", cmbNoteColor);
    auto* notesRow = new QHBoxLayout(gbNotes);
    notesRow->addWidget(lblNoteColor);
    notesRow->addWidget(cmbNoteColor, 1);

    gbStart = NewGroup(this, layout, "gbStart", "Startup");
    chkForeground = NewCheck(gbStart, "chkForeground", "Bring the window to the front when it opens");
    (new QVBoxLayout(gbStart))->addWidget(chkForeground);

    // The stretch keeps the buttons at the bottom when the dialog is taller than its groups.
    layout->addStretch();
    btnOK = Named(new QPushButton(this), "btnOK");
    btnOK->setText(QStringLiteral("OK"));
    // As the default button, OK is pressed by Enter in the dialog's fields.
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(this), "btnCancel");
    SetCaption(btnCancel, "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // "Edit translation..." also closes the dialog as accepted, through btnEditLangClick.
    connect(btnEditLang, &QPushButton::clicked, this, &TfrmOptions::btnEditLangClick);
    connect(chkMargin, &QCheckBox::toggled, this, &TfrmOptions::chkMarginChange);
    RetranslateWindow(this);
}

// Enables the column label and spin box only while the margin is shown; it is also called directly
// in ShowOptions, because setChecked(false) on a box that is already unchecked emits no toggled
// signal.
void TfrmOptions::chkMarginChange() {
    lblCol->setEnabled(chkMargin->isChecked());
    edCol->setEnabled(chkMargin->isChecked());
}

// The flag is set before accept(), so ShowOptions sees an accepted dialog, copies every setting
// back and reports editTranslation as true.
void TfrmOptions::btnEditLangClick() {
    FEditTranslation = true;
    accept();
}

bool ShowOptions(QWidget* parent, bool& wrapLines, bool& marginVisible, int& marginColumn,
                 bool& wordHighlight, bool& foregroundOnStart, int& theme, int& noteColorMode,
                 QString& language, QString& commentToken, bool& editTranslation) {
    // Cleared first so that a cancelled dialog reports false.
    editTranslation = false;
    TfrmOptions form(parent);
    // The list is read afresh at every opening, so a catalog copied into the
    // folder meanwhile is offered.
    form.FLangCodes = QStringList{QString()} + ListLanguageCodes();
    // The empty code at index 0 stands for the system language and is shown as "System".
    for (const QString& code : form.FLangCodes)
        form.cmbLang->addItem(code.isEmpty() ? QStringLiteral("System") : LanguageDisplayName(code));
    // The loop starts at 1, so only real codes are compared, and without regard to case: codes
    // {"", "de", "fr"} with language "DE" select index 1, while a language no longer in the folder
    // falls back to index 0.
    qsizetype langIndex = 0;
    for (qsizetype i = 1; i < form.FLangCodes.size(); ++i)
        if (form.FLangCodes[i].compare(language, Qt::CaseInsensitive) == 0) {
            langIndex = i;
            break;
        }
    form.cmbLang->setCurrentIndex(int(langIndex));
    // Three schemes and three note-colour modes, indices 0 to 2; a stored value outside that range
    // is shown as 0 and becomes 0 if the user presses OK.
    for (int i = 0; i < 3; ++i) {
        form.cmbTheme->addItem(SchemeName(i));
        form.cmbNoteColor->addItem(NoteColorModeName(i));
    }
    form.cmbTheme->setCurrentIndex(theme >= 0 && theme <= 2 ? theme : 0);
    form.cmbNoteColor->setCurrentIndex(noteColorMode >= 0 && noteColorMode <= 2 ? noteColorMode : 0);
    form.chkWrap->setChecked(wrapLines);
    form.chkMargin->setChecked(marginVisible);
    form.chkWordHl->setChecked(wordHighlight);
    if (marginColumn >= MinColumn && marginColumn <= MaxColumn) form.edCol->setValue(marginColumn);
    form.edCommentToken->setText(commentToken);
    form.chkForeground->setChecked(foregroundOnStart);
    // Brings the column controls in line with the margin box as just set.
    form.chkMarginChange();

    // On Cancel or close, every setting reference keeps its value.
    if (form.exec() != QDialog::Accepted) return false;
    wrapLines = form.chkWrap->isChecked();
    marginVisible = form.chkMargin->isChecked();
    // The spin box keeps the value within 20 to 300.
    marginColumn = form.edCol->value();
    wordHighlight = form.chkWordHl->isChecked();
    // An emptied box is stored as "#".
    commentToken = NormalizeCommentToken(form.edCommentToken->text());
    foregroundOnStart = form.chkForeground->isChecked();
    // currentIndex is -1 only for an empty combo box, in which case the old value is kept; cmbLang
    // always holds at least the "System" entry, so its index always falls inside FLangCodes.
    if (form.cmbTheme->currentIndex() >= 0) theme = form.cmbTheme->currentIndex();
    if (form.cmbNoteColor->currentIndex() >= 0) noteColorMode = form.cmbNoteColor->currentIndex();
    if (form.cmbLang->currentIndex() >= 0) language = form.FLangCodes[form.cmbLang->currentIndex()];
    editTranslation = form.FEditTranslation;
    return true;
}
