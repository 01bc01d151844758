// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/uAbout.h"

#include "dialogs/uVersion.h"
#include "i18n/uCaptions.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Initial client size in pixels, given to resize; ClientWidth also sets the version label's fixed
// width below.
constexpr int ClientWidth = 460;
constexpr int ClientHeight = 409;
// A pixel size rather than a point size, so the title's height does not follow the default font's
// point size.
constexpr int TitlePixels = 21;

// The label belongs to parent, so Qt frees it with parent; wrap decides whether long texts break
// onto several lines, which only the notice labels ask for.
QLabel* NewLabel(QWidget* parent, const char* name, bool wrap) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(wrap);
    return label;
}
} // namespace

// Widgets are created first, then placed in layouts, and only then are RetranslateWindow and
// FormCreate called, in that order.
TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    // Only a close button in the title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(this, "About Mirvel");
    resize(ClientWidth, ClientHeight);

    // The title, version, copyright line, address and OK read the same in
    // every language, so they carry no caption key.
    lblTitle = NewLabel(this, "lblTitle", false);
    lblTitle->setText(QStringLiteral("Mirvel"));
    // QLabel::font returns a copy, so the bold pixel-sized font only takes effect once it is
    // handed back with setFont.
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(TitlePixels);
    lblTitle->setFont(titleFont);

    lblVersion = NewLabel(this, "lblVersion", false);
    // 460 - 32 = 428 pixels, the client width less the 16-pixel left and right margins set on the
    // main layout.
    lblVersion->setFixedWidth(ClientWidth - 32);
    lblCopyright = NewLabel(this, "lblCopyright", true);
    lblCopyright->setText(CopyrightText());
    lblTerms = NewLabel(this, "lblTerms", true);
    SetCaption(lblTerms,
               "Mirvel is free software: you may share and change it under the terms of the GNU General "
               "Public License, version 3 or any later version. It comes without any warranty.");

    // The group box parents the four notice labels, so they are freed with it and laid out by its
    // own layout.
    gbThirdParty = new QGroupBox(this);
    gbThirdParty->setObjectName(QStringLiteral("gbThirdParty"));
    SetCaption(gbThirdParty, "Third-party components");
    lblVarnak = NewLabel(gbThirdParty, "lblVarnak", true);
    SetCaption(lblVarnak,
               "Built with Qt 6 (GNU Lesser General Public License v3) and the GNU C++ compiler, whose "
               "runtime library is under the GPL with the GCC Runtime Library Exception. Regular "
               "expressions: PCRE2 (BSD licence).");
    lblSynEdit = NewLabel(gbThirdParty, "lblSynEdit", true);
    SetCaption(
        lblSynEdit,
        "Editor component QScintilla: GNU General Public License v3. The source code is available at:");
    lblSourceUrl = NewLabel(gbThirdParty, "lblSourceUrl", false);
    lblSourceUrl->setText(QString::fromLatin1(EditorComponentSourceUrl));
    // These flags let the label's link be activated, and StrongFocus below lets the keyboard reach
    // it.
    lblSourceUrl->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lblSourceUrl->setFocusPolicy(Qt::StrongFocus); // reachable with Tab, opened with Enter or Space
    lblIcons = NewLabel(gbThirdParty, "lblIcons", true);
    SetCaption(lblIcons, "Toolbar and program icons: made for Mirvel, CC0 1.0 (public domain).");

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setText(QStringLiteral("OK"));
    btnOK->setDefault(true);
    // Both OK and every way of closing end in accept, since reject is overridden to call it.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // Building the layout with gbThirdParty installs it as the group box's layout.
    auto* group = new QVBoxLayout(gbThirdParty);
    // The casts give the braced list one element type, QWidget*, so the range-for can deduce it
    // from labels of different declared types.
    for (QWidget* w : {static_cast<QWidget*>(lblVarnak), static_cast<QWidget*>(lblSynEdit),
                       static_cast<QWidget*>(lblSourceUrl), static_cast<QWidget*>(lblIcons)})
        group->addWidget(w);
    // Created without a parent; addLayout below makes the main layout its owner.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    for (QWidget* w : {static_cast<QWidget*>(lblTitle), static_cast<QWidget*>(lblVersion),
                       static_cast<QWidget*>(lblCopyright), static_cast<QWidget*>(lblTerms),
                       static_cast<QWidget*>(gbThirdParty)})
        layout->addWidget(w);
    // The stretch takes any extra height, so the OK row stays at the bottom when the dialog is
    // taller than its contents.
    layout->addStretch();
    layout->addLayout(buttons);

    // FormCreate runs after RetranslateWindow, so the version text and the link markup it sets are
    // the last ones written to those labels.
    RetranslateWindow(this);
    FormCreate();
}

void TfrmAbout::FormCreate() {
    lblVersion->setText(VersionText());
    // A link: the link colour of the palette, underlined, the pointing hand.
    lblSourceUrl->setTextFormat(Qt::RichText);
    lblSourceUrl->setText(
        QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(EditorComponentSourceUrl)));
    lblSourceUrl->setCursor(Qt::PointingHandCursor);
    // The plain address as accessible name, so the label is announced by its address rather than
    // by its markup.
    lblSourceUrl->setAccessibleName(QString::fromLatin1(EditorComponentSourceUrl));
    // The href passed by linkActivated is ignored; the click always opens the constant address.
    connect(lblSourceUrl, &QLabel::linkActivated, this, [this](const QString&) { lblSourceUrlClick(); });
}

// The result of openUrl is not checked.
void TfrmAbout::lblSourceUrlClick() {
    // Nothing is shown when no browser could be started.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(EditorComponentSourceUrl)));
}

// A stack object: exec runs it modally, and the dialog is destroyed when this function returns.
void ShowAbout(QWidget* parent) {
    TfrmAbout box(parent);
    box.exec();
}
