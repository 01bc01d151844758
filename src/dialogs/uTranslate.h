// SPDX-License-Identifier: GPL-3.0-or-later
// The translation editor: the program's catalog of one language in a
// two-column grid, English on the left, the translation (the only column that
// can be changed) on the right; a find box filters, a header click sorts.
#pragma once

#include "i18n/uPO.h"
#include "i18n/uResStr.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QString>
#include <QTableView>
#include <vector>

RESSTR(rsColumnOriginal, "utranslate.rscolumnoriginal", "Original");
RESSTR(rsColumnTranslation, "utranslate.rscolumntranslation", "Translation");
RESSTR(rsEditingLanguage, "utranslate.rseditinglanguage", "Language: %s   (%s)");
RESSTR(rsTranslateMatchCount, "utranslate.rsmatchcount", "%d of %d entries");
RESSTR(rsNoTranslationFile, "utranslate.rsnotranslationfile",
       "There is no translation file for this language and none is built into Mirvel, so there is nothing to "
       "edit.");
RESSTR(rsRestoreConfirm, "utranslate.rsrestoreconfirm",
       "Discard every change to this translation and put back the version that came with Mirvel?");
RESSTR(rsRestoreFailed, "utranslate.rsrestorefailed",
       "The translation file could not be written. Is the folder read-only?");
RESSTR(rsTranslateSaveFailed, "utranslate.rssavefailed", "The translation could not be saved:");

class QLabel;
class QLineEdit;
class QPushButton;

struct TTranslateEntry {
    QString Key;
    QString Original;
    QString Translation;
};

// The entries of a catalog (without its header) as grid rows: FRows maps
// each shown row to its entry, so that edits go straight into the entry and
// survive any filter or order.
class TTranslateModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTranslateModel(QObject* parent = nullptr);

    void SetEntries(QList<TTranslateEntry> entries);
    const QList<TTranslateEntry>& Entries() const { return FEntries; }
    // Entries that contain filter (trimmed, Unicode lower case) in their
    // original or translation; all for an empty filter.
    void SetFilter(const QString& filter);
    // The same column again reverses the order; another sorts ascending.
    void HeaderClick(int column);
    int SortColumn() const { return FSortCol; }
    bool SortDescending() const { return FSortDesc; }
    int Shown() const { return int(FRows.size()); }
    int EntryAt(int row) const { return FRows[std::size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void Refresh();

    QList<TTranslateEntry> FEntries;
    // Lower-case copies for the filter, so a keystroke does not fold every
    // text again; a translation's copy is renewed when it is edited.
    QStringList FLowerOriginals;
    QStringList FLowerTranslations;
    std::vector<int> FRows;
    QString FFilter;
    int FSortCol = -1; // -1 catalog order, 0 original, 1 translation
    bool FSortDesc = false;
};

// A table view whose edit in progress can be ended from outside, so that the
// text being typed is not lost when the dialog is confirmed.
class TTranslateGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void CommitEdit();
};

class TfrmTranslate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTranslate(QWidget* parent = nullptr);

    QLabel* lblWhich = nullptr;
    QLabel* lblHint = nullptr;
    QLabel* lblFind = nullptr;
    QLineEdit* edFind = nullptr;
    QLabel* lblCount = nullptr;
    TTranslateGrid* grdItems = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    TTranslateModel* FModel = nullptr;

    // The language whose program catalog is edited.
    QString FLang;
    // Reads the catalog file (written from the built-in one first when it is
    // missing); false when there is none.
    bool LoadCatalog();
    // Writes every entry back, ordered by key; false (after saying why) when
    // the file could not be written.
    bool SaveCatalog();
    void btnRestoreClick();

    // The catalog being edited; false when there is none.
    bool HasCatalog() const { return FHasCatalog; }
    void SetCatalog(QList<TTranslateEntry> entries);
    void StoreGridEdits();
    void RefreshGrid();
    void grdItemsHeaderClick(int column);
    void edFindChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FHasCatalog = false;
    TPOCatalog FCatalog;
};

// Runs the editor on the program catalog of code; true only when the user
// pressed OK and the catalog was written.
bool EditTranslationFile(QWidget* parent, const QString& code);
