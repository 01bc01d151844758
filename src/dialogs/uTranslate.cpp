// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/uTranslate.h"

#include "core/uAscii.h"
#include "dialogs/uDialogs.h"
#include "i18n/uCaptions.h"
#include "i18n/uLanguages.h"

#include <QApplication>
#include <QCollator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// Initial dialog size, the width of the find box and the width of the restore button, all in
// pixels.
constexpr int ClientWidth = 760;
constexpr int ClientHeight = 520;
constexpr int FindWidth = 280;
constexpr int RestoreWidth = 220;

} // namespace

TTranslateModel::TTranslateModel(QObject* parent) : QAbstractTableModel(parent) {}

// The lower-case lists run parallel to FEntries, index for index, and Refresh reads them by that
// index; the current filter and sort are kept and applied to the new entries.
void TTranslateModel::SetEntries(QList<TTranslateEntry> entries) {
    FEntries = std::move(entries);
    FLowerOriginals.clear();
    FLowerTranslations.clear();
    for (const TTranslateEntry& e : FEntries) {
        FLowerOriginals.append(e.Original.toLower());
        FLowerTranslations.append(e.Translation.toLower());
    }
    Refresh();
}

void TTranslateModel::SetFilter(const QString& filter) {
    // Only the folded form is stored; Refresh matches it with a plain contains against the
    // lower-case copies, so an empty filter shows every entry.
    FFilter = TrimmedOfControls(filter).toLower();
    Refresh();
}

void TTranslateModel::HeaderClick(int column) {
    // Only the two real columns sort. Clicking column 1 sorts by translation ascending, a second
    // click on it reverses that, and a click on column 0 then sorts by original ascending; catalog
    // order (-1) never returns.
    if (column != 0 && column != 1) return;
    if (column == FSortCol) {
        FSortDesc = !FSortDesc;
    } else {
        FSortCol = column;
        FSortDesc = false;
    }
    Refresh();
    // The header texts carry the sort arrows, so both sections are marked changed and redrawn.
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

void TTranslateModel::Refresh() {
    // The reset brackets the whole rebuild of FRows, so views drop their row indexes and read the
    // rows again.
    beginResetModel();
    struct TPair {
        QString SortText;
        int Index;
    };
    std::vector<TPair> pairs;
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        const TTranslateEntry& e = FEntries[i];
        if (!FFilter.isEmpty() && !FLowerOriginals[i].contains(FFilter) &&
            !FLowerTranslations[i].contains(FFilter))
            continue;
        // With no sort column the sort text is the original, but it is never compared, and rows
        // keep catalog order.
        pairs.push_back({FSortCol == 1 ? e.Translation : e.Original, int(i)});
    }
    if (FSortCol >= 0) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(pairs.begin(), pairs.end(), [&collator](const TPair& a, const TPair& b) {
            const int c = collator.compare(a.SortText, b.SortText);
            // Equal texts fall back to the entry index, so the order is total and the same every
            // time, and reversing it gives the exact descending order.
            return c != 0 ? c < 0 : a.Index < b.Index;
        });
        // Descending is the exact reverse of ascending, ties included.
        if (FSortDesc) std::reverse(pairs.begin(), pairs.end());
    }
    FRows.clear();
    FRows.reserve(pairs.size());
    for (const TPair& p : pairs)
        FRows.push_back(p.Index);
    endResetModel();
}

int TTranslateModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FRows.size());
}

int TTranslateModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TTranslateModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // The shown row is mapped through FRows to its entry, so filtering and sorting never move the
    // data itself.
    const TTranslateEntry& e = FEntries[FRows[std::size_t(index.row())]];
    return index.column() == 0 ? e.Original : e.Translation;
}

// Only the translation column takes edits. The entry found through FRows is changed, so the edit
// survives any later filter or order, and its lower-case copy is renewed for the filter; the row
// is not filtered again until the next Refresh, so an edited row that no longer matches stays
// shown.
bool TTranslateModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole) return false;
    const int entry = FRows[std::size_t(index.row())];
    FEntries[entry].Translation = value.toString();
    FLowerTranslations[entry] = FEntries[entry].Translation.toLower();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TTranslateModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 1) f |= Qt::ItemIsEditable; // only translations are edited in place
    return f;
}

QVariant TTranslateModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    QString text = section == 0 ? rsColumnOriginal.Text() : rsColumnTranslation.Text();
    // The arrow marks the sorted column: "v" for descending, "^" for ascending.
    if (section == FSortCol) text += FSortDesc ? QStringLiteral("  v") : QStringLiteral("  ^");
    return text;
}

// While a cell is being edited, the focus widget inside the grid is its editor; commitData writes
// its text through setData, and closeEditor then ends the edit.
void TTranslateGrid::CommitEdit() {
    if (state() != EditingState) return;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

TfrmTranslate::TfrmTranslate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTranslate"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(this, "Edit translation");
    resize(ClientWidth, ClientHeight);
    setSizeGripEnabled(true);

    lblWhich = new QLabel(this);
    lblWhich->setObjectName(QStringLiteral("lblWhich"));
    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    SetCaption(
        lblHint,
        "Only the right column can be changed. An empty translation means the original is used as it is.");
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setFixedWidth(FindWidth);
    // The filter routes the find box's Enter and Escape keys through eventFilter before the box
    // handles them.
    edFind->installEventFilter(this);
    lblFind = new QLabel(this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    SetCaption(lblFind, "Find:");
    lblFind->setBuddy(edFind);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    FModel = new TTranslateModel(this);
    grdItems = new TTranslateGrid(this);
    grdItems->setObjectName(QStringLiteral("grdItems"));
    SetAccessibleName(grdItems, "Translations");
    grdItems->setModel(FModel);
    grdItems->setShowGrid(true);
    grdItems->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdItems->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // AnyKeyPressed lets typing on a selected translation cell start editing it at once.
    grdItems->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    grdItems->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdItems->horizontalHeader()->setSectionsClickable(true);
    grdItems->verticalHeader()->hide();
    // A click on a header section sorts through grdItemsHeaderClick.
    connect(grdItems->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmTranslate::grdItemsHeaderClick);

    btnRestore = new QPushButton(this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setFixedWidth(RestoreWidth);
    SetCaption(btnRestore, "Restore original");
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setText(QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetCaption(btnCancel, "Cancel");
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edFind, &QLineEdit::textChanged, this, &TfrmTranslate::edFindChange);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmTranslate::btnRestoreClick);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(lblFind);
    findRow->addWidget(edFind);
    findRow->addWidget(lblCount, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRestore);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWhich);
    layout->addWidget(lblHint);
    layout->addLayout(findRow);
    layout->addWidget(grdItems, 1);
    layout->addLayout(buttons);
    RetranslateWindow(this);
}

// The flag is set before the entries, so RefreshGrid, which stops while there is no catalog, goes
// on to filter and count them.
void TfrmTranslate::SetCatalog(QList<TTranslateEntry> entries) {
    FHasCatalog = true;
    FModel->SetEntries(std::move(entries));
    RefreshGrid();
}

void TfrmTranslate::StoreGridEdits() {
    grdItems->CommitEdit();
}

void TfrmTranslate::RefreshGrid() {
    // An open edit is written into its entry before the model is reset, so the text being typed is
    // kept.
    StoreGridEdits();
    if (!FHasCatalog) return;
    FModel->SetFilter(edFind->text());
    // For example "12 of 340 entries": rows shown after filtering, of all entries.
    lblCount->setText(FormatText(rsTranslateMatchCount.Text(), {QString::number(FModel->Shown()),
                                                                QString::number(FModel->Entries().size())}));
}

void TfrmTranslate::grdItemsHeaderClick(int column) {
    // The edit is committed before HeaderClick resets the model.
    StoreGridEdits();
    FModel->HeaderClick(column);
    RefreshGrid();
}

void TfrmTranslate::edFindChange() {
    RefreshGrid();
}

bool TfrmTranslate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFind && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true consumes Enter, so the dialog's default OK button is not pressed; with
        // rows shown, focus moves to the translation cell of the first shown row.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Never the default button: Enter goes to the first entry shown.
            if (FModel->Shown() > 0) {
                grdItems->setFocus();
                grdItems->setCurrentIndex(FModel->index(0, 1));
            }
            return true;
        }
        // Escape first clears a non-empty find box; with an empty box the key is passed on as
        // usual.
        if (key == Qt::Key_Escape && !edFind->text().isEmpty()) {
            edFind->clear();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmTranslate::LoadCatalog() {
    // The flag and the catalog are cleared first, so a failed load leaves no earlier catalog to
    // edit or save.
    FHasCatalog = false;
    FCatalog = TPOCatalog();
    const QString fileName = LanguageFileName(FLang);
    if (fileName.isEmpty()) return false;
    // A missing file is written from the built-in catalog before it is read; whether that worked
    // shows in the read that follows.
    if (!QFileInfo::exists(fileName)) RestoreBuiltInCatalog(FLang);
    QByteArray text;
    if (!ReadCatalogFile(fileName, text)) return false;
    ReadPO(text, FCatalog); // what could be read is edited, even from a damaged file
    QList<TTranslateEntry> entries;
    entries.reserve(FCatalog.Entries.size());
    // Entries go to the model in catalog order, so the model's entry i is FCatalog.Entries[i];
    // SaveCatalog copies translations back by that index.
    for (const TPOEntry& e : FCatalog.Entries)
        entries.append({e.Key, e.Original, e.Translation});
    SetCatalog(std::move(entries));
    return true;
}

bool TfrmTranslate::SaveCatalog() {
    if (!FHasCatalog) return false;
    StoreGridEdits();
    const QList<TTranslateEntry>& edited = FModel->Entries();
    // Only translations are copied back, by index, within the length of both lists.
    for (qsizetype i = 0; i < edited.size() && i < FCatalog.Entries.size(); ++i)
        FCatalog.Entries[i].Translation = edited[i].Translation;
    // errno is cleared so that a failure that sets no error code shows the file name instead of an
    // error text.
    errno = 0;
    if (WriteCatalogFile(LanguageFileName(FLang), WritePO(FCatalog))) return true;
    // errno is read right after the write, before other calls can change it.
    const int error = errno;
    ShowMessage(this, mkError,
                rsTranslateSaveFailed.Text() + QStringLiteral("\r\n") +
                    (error ? QString::fromLocal8Bit(std::strerror(error)) : LanguageFileName(FLang)));
    return false;
}

void TfrmTranslate::btnRestoreClick() {
    if (ShowMessage(this, mkQuestion, rsRestoreConfirm.Text(), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    if (!RestoreBuiltInCatalog(FLang)) {
        ShowMessage(this, mkError, rsRestoreFailed.Text());
        return;
    }
    LoadCatalog(); // filter and order stay; every edit so far is gone
}

// FLang must be set before LoadCatalog, which reads the file named for it. The restore button is
// enabled only when a non-empty built-in catalog exists, and the catalog is written only when the
// dialog was accepted.
bool EditTranslationFile(QWidget* parent, const QString& code) {
    TfrmTranslate form(parent);
    form.FLang = code;
    if (!form.LoadCatalog()) {
        ShowMessage(parent, mkInformation, rsNoTranslationFile.Text());
        return false;
    }
    form.lblWhich->setText(FormatText(
        rsEditingLanguage.Text(), {LanguageDisplayName(code), QFileInfo(LanguageFileName(code)).fileName()}));
    form.btnRestore->setEnabled(!BuiltInCatalog(code).isEmpty());
    if (form.exec() != QDialog::Accepted) return false;
    return form.SaveCatalog();
}
