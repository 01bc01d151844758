// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uFontDialog.h"

#include "dialogs/uDialogs.h"
#include "editor/uFontDialogForm.h"
#include "i18n/uCaptions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const char* const PreviewText = "AaBbCc  0123  {} => ==";
} // namespace

// The cache is a function-level static shared by every call and never cleared, so each family is
// measured once per run and keeps its first answer.
bool IsMonospaceFont(const QString& family) {
    // fontconfig's spacing flag, which isFixedPitch reports, is missing or
    // wrong for many fonts, so the glyphs are measured. Measuring is slow
    // enough to notice when the filter is toggled, hence the cache.
    static QHash<QString, bool> cache;
    if (auto it = cache.constFind(family); it != cache.cend()) return *it;
    // Only two glyphs are compared, at 10 pt. A proportional font whose "i" and "W" happen to have
    // equal advances is counted as monospace.
    const QFontMetrics metrics(QFont(family, 10));
    const bool mono =
        metrics.horizontalAdvance(QStringLiteral("i")) == metrics.horizontalAdvance(QStringLiteral("W"));
    cache.insert(family, mono);
    return mono;
}

// Controls are built first, laid out next and connected last. edSize->setValue runs before its
// valueChanged is connected, so no preview update fires on a half-built window.
TfrmFont::TfrmFont(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFont"));
    SetCaption(this, "Font");
    // A parented QDialog centres itself on its parent when shown.
    setMinimumSize(MinWidth, MinHeight);
    resize(DesignWidth, DesignHeight);
    setSizeGripEnabled(true);

    lbFonts = new QListWidget(this);
    lbFonts->setObjectName(QStringLiteral("lbFonts"));
    lbFonts->setSelectionMode(QAbstractItemView::SingleSelection);
    lbFonts->setUniformItemSizes(true); // a few hundred rows: skip measuring each
    SetCaption(lbFonts, "Fonts");       // no visible text: the caption is its accessible name

    lblSize = new QLabel(this);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    SetCaption(lblSize, "Size:");

    edSize = new QSpinBox(this);
    edSize->setObjectName(QStringLiteral("edSize"));
    edSize->setRange(MinSize, MaxSize);
    edSize->setValue(DefaultSize);
    SetCaption(edSize, "Size");
    lblSize->setBuddy(edSize);

    chkBold = new QCheckBox(this);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    SetCaption(chkBold, "&Bold");

    chkItalic = new QCheckBox(this);
    chkItalic->setObjectName(QStringLiteral("chkItalic"));
    SetCaption(chkItalic, "&Italic");

    chkMonospace = new QCheckBox(this);
    chkMonospace->setObjectName(QStringLiteral("chkMonospace"));
    SetCaption(chkMonospace, "Show only &monospace fonts");

    pnlPreview = new QLabel(this);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setText(QString::fromUtf8(PreviewText));
    pnlPreview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    pnlPreview->setAlignment(Qt::AlignCenter);
    // A 72 pt preview must not push the window's minimum size up: the label
    // takes the room the layout gives it and clips.
    pnlPreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // With the Ignored policy the label could collapse to nothing; 64 pixels keep some preview
    // visible at the minimum window size.
    pnlPreview->setMinimumHeight(64);

    ButtonPanel1 = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ButtonPanel1->setObjectName(QStringLiteral("ButtonPanel1"));
    QPushButton* okButton = ButtonPanel1->button(QDialogButtonBox::Ok);
    okButton->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is what Enter presses.
    okButton->setDefault(true);
    SetCaption(okButton, "OK");
    QPushButton* cancelButton = ButtonPanel1->button(QDialogButtonBox::Cancel);
    cancelButton->setObjectName(QStringLiteral("btnCancel"));
    SetCaption(cancelButton, "Cancel");

    auto* sizeColumn = new QVBoxLayout;
    sizeColumn->addWidget(lblSize);
    sizeColumn->addWidget(edSize);
    sizeColumn->addSpacing(8);
    sizeColumn->addWidget(chkBold);
    sizeColumn->addWidget(chkItalic);
    sizeColumn->addStretch(1);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lbFonts, 1);
    listRow->addLayout(sizeColumn);

    auto* main = new QVBoxLayout(this);
    // With stretch factors 3 and 1, the height beyond the fixed rows goes three quarters to the
    // list row and one quarter to the preview.
    main->addLayout(listRow, 3);
    main->addWidget(chkMonospace);
    main->addWidget(pnlPreview, 1);
    main->addWidget(ButtonPanel1);

    connect(ButtonPanel1, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonPanel1, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lbFonts, &QListWidget::itemSelectionChanged, this, &TfrmFont::UpdatePreview);
    connect(edSize, &QSpinBox::valueChanged, this, &TfrmFont::UpdatePreview);
    connect(chkBold, &QCheckBox::toggled, this, &TfrmFont::UpdatePreview);
    connect(chkItalic, &QCheckBox::toggled, this, &TfrmFont::UpdatePreview);
    connect(chkMonospace, &QCheckBox::toggled, this, &TfrmFont::chkMonospaceChange);

    RetranslateWindow(this);
}

void TfrmFont::LoadState(const TFontDialogState& state) {
    // A size below 1 in either direction, such as the state's default of 0, leaves the design size
    // of 460 x 430.
    if (state.DialogWidth >= 1 && state.DialogHeight >= 1) resize(state.DialogWidth, state.DialogHeight);
    // Signals stay blocked: FillFontList updates the preview once at the end.
    {
        const QSignalBlocker b1(chkMonospace), b2(edSize), b3(chkBold), b4(chkItalic);
        chkMonospace->setChecked(state.MonospaceOnly);
        // An out-of-range size is replaced, not clamped: 100 becomes 11, not 72.
        edSize->setValue(state.Size >= MinSize && state.Size <= MaxSize ? state.Size : DefaultSize);
        chkBold->setChecked(state.Bold);
        chkItalic->setChecked(state.Italic);
    }
    // The blockers ended with the block above, so FillFontList's own UpdatePreview sees the loaded
    // size and style.
    FillFontList(state.Name);
}

bool TfrmFont::WriteResult(TFontDialogState& state) const {
    state.DialogWidth = width();
    state.DialogHeight = height();
    // The size is written before this test, so a cancelled dialog still remembers how it was
    // resized.
    if (result() != QDialog::Accepted) return false;
    const QString name = SelectedName();
    // If the dialog is accepted with nothing selected (an empty list), the state keeps its
    // previous name.
    if (!name.isEmpty()) state.Name = name;
    state.Size = edSize->value();
    state.Bold = chkBold->isChecked();
    state.Italic = chkItalic->isChecked();
    state.MonospaceOnly = chkMonospace->isChecked();
    return true;
}

void TfrmFont::FillFontList(const QString& keepName) {
    QStringList names;
    QSet<QString> seen;
    const bool monoOnly = chkMonospace->isChecked();
    for (const QString& family : QFontDatabase::families()) {
        // '@' names are the vertical-writing twins of CJK fonts.
        if (family.isEmpty() || family.startsWith(u'@')) continue;
        // A family reported twice gets only one row.
        if (seen.contains(family)) continue;
        seen.insert(family);
        if (monoOnly && !IsMonospaceFont(family)) continue;
        names.append(family);
    }
    // Case-insensitive order puts lower-case family names among the others rather than after all
    // the upper-case ones.
    names.sort(Qt::CaseInsensitive);

    {
        // The blocker keeps clear, addItems and setCurrentRow from firing itemSelectionChanged, so
        // UpdatePreview runs only once, at the end. Disabling updates spares repaints while a few
        // hundred rows go in.
        const QSignalBlocker blocker(lbFonts);
        lbFonts->setUpdatesEnabled(false);
        lbFonts->clear();
        lbFonts->addItems(names);
        // Family names are matched the way fontconfig matches them: ignoring case.
        int row = -1;
        if (!keepName.isEmpty())
            for (int i = 0; i < names.size() && row < 0; ++i)
                if (names[i].compare(keepName, Qt::CaseInsensitive) == 0) row = i;
        // A name not in the list, or an empty one, selects the first row. With no fonts listed,
        // nothing is selected and the preview keeps the dialog's family.
        if (row < 0 && !names.isEmpty()) row = 0;
        if (row >= 0) {
            lbFonts->setCurrentRow(row);
            lbFonts->scrollToItem(lbFonts->item(row));
        }
        lbFonts->setUpdatesEnabled(true);
    }
    UpdatePreview();
}

QString TfrmFont::SelectedName() const {
    const QList<QListWidgetItem*> selected = lbFonts->selectedItems();
    // Single selection means the list holds at most one item.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TfrmFont::UpdatePreview() {
    // Starting from the dialog's font keeps its family when nothing is selected; size and style
    // always come from the controls.
    QFont f = font();
    const QString name = SelectedName();
    if (!name.isEmpty()) f.setFamilies({name});
    f.setPointSize(edSize->value());
    f.setBold(chkBold->isChecked());
    f.setItalic(chkItalic->isChecked());
    pnlPreview->setFont(f);
}

void TfrmFont::chkMonospaceChange() {
    // The current family stays selected if it survives the filter; otherwise FillFontList falls
    // back to the first row.
    FillFontList(SelectedName());
}

bool ExecuteFontDialog(QWidget* parent, TFontDialogState& state) {
    // With a test hook installed, its answer is returned and no window is made, so the state's
    // dialog size is not written either.
    if (const auto& hooks = DialogHooks(); hooks && hooks->Font) return hooks->Font(state);
    TfrmFont dialog(parent);
    dialog.LoadState(state);
    // exec's return value is not needed, because WriteResult reads result() itself.
    dialog.exec();
    return dialog.WriteResult(state);
}

// The window class lives in a private header, which AUTOMOC only scans when
// asked for it like this.
#include "moc_uFontDialogForm.cpp"
