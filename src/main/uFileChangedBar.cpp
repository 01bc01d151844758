// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/uFileChangedBar.h"

#include "core/uPlatform.h"
#include "i18n/uCaptions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {
// A screen reader announces an alert as it appears; a plain frame showing up
// would pass unnoticed by anyone who cannot see it.
QAccessibleInterface* BarAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TFileChangedBar") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}
} // namespace

TFileChangedBar::TFileChangedBar(QWidget* parent) : QFrame(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(BarAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("pnlFileChanged"));
    SetCaption(this, "File changed by another program"); // what a screen reader calls the bar
    setFrameShape(QFrame::StyledPanel);
    // The tool-tip colours are made to stand out from the window in every
    // colour scheme, and stay readable.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);

    FIcon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    FIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    lblFileChanged = new QLabel(this);
    lblFileChanged->setObjectName(QStringLiteral("lblFileChanged"));
    lblFileChanged->setWordWrap(true);
    lblFileChanged->setTextFormat(Qt::PlainText);
    btnReloadFile = new QPushButton(this);
    btnReloadFile->setObjectName(QStringLiteral("btnReloadFile"));
    SetCaption(btnReloadFile, "&Reload");
    SetHint(btnReloadFile, "Show the file as the other program left it (Alt+R)");
    btnKeepText = new QPushButton(this);
    btnKeepText->setObjectName(QStringLiteral("btnKeepText"));
    SetCaption(btnKeepText, "&Keep my text");
    SetHint(btnKeepText, "Keep the text shown here; saving writes it over the file (Alt+K)");
    // Enter typed into the editor must never press a button of the bar.
    for (QPushButton* b : {btnReloadFile, btnKeepText})
        b->setAutoDefault(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(FIcon, 0, Qt::AlignTop);
    layout->addWidget(lblFileChanged, 1);
    layout->addWidget(btnReloadFile);
    layout->addWidget(btnKeepText);
    connect(btnReloadFile, &QPushButton::clicked, this, &TFileChangedBar::ReloadClicked);
    connect(btnKeepText, &QPushButton::clicked, this, &TFileChangedBar::KeepClicked);
    hide();
}

void TFileChangedBar::ShowChange(const QString& fileName, bool deleted) {
    const bool news = isHidden() || fileName != FFileName || deleted != FDeleted;
    FFileName = fileName;
    FDeleted = deleted;
    UpdateText();
    btnReloadFile->setVisible(!deleted);
    if (!news) return;
    show();
    // Announced like an alert, for whoever does not see the bar appear.
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void TFileChangedBar::UpdateText() {
    const QString name = DisplayFileName(QFileInfo(FFileName).fileName());
    const QString text =
        FormatText(FDeleted ? rsFileDeletedOnDisk.Text() : rsFileChangedOnDisk.Text(), {name});
    lblFileChanged->setText(text);
    lblFileChanged->setToolTip(DisplayFileName(FFileName));
    setAccessibleDescription(text);
}
