// SPDX-License-Identifier: Apache-2.0
#include "ui/AboutDialog.h"

#include "ui/DialogStyle.h"
#include "ui/Geometry.h"
#include "ui/Icons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace ui {

// The children are created and given their objectNames first, since placeControls() finds them by
// name; tab order and first focus come last.
AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner, kDialogWindowFlags)
{
    setObjectName("aboutDialog");
    setWindowTitle("About WebSphere MQ Twinfeed");
    setWindowIcon(applicationIcon());
    // Closing deletes the dialog, so it must be created with new, and a pointer kept to it dangles
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(dialogFont());

    m_title = new QTextEdit(this);
    m_title->setObjectName("mqInfoTBox");
    makeButtonFaceBox(*m_title);
    m_title->setAcceptRichText(false);
    m_title->setTabChangesFocus(true);
    m_title->installEventFilter(this);
    // The centring is the document's default, not one paragraph's format, so text that
    // setTitleText() puts in later is centred too.
    QTextOption centred = m_title->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    m_title->document()->setDefaultTextOption(centred);
    setTitleText("WebSphere MQ Twinfeed\r\n");

    auto* notice = new QPlainTextEdit(this);
    notice->setObjectName("noticeTBox");
    makeButtonFaceBox(*notice);
    notice->setReadOnly(true);
    // Four lines fill the box without scrolling. The last is Qt's notice, which its licence, the
    // LGPL, asks of a program that shows a copyright notice of its own.
    notice->setPlainText("Twinfeed 1.0\r\n"
                         "Copyright (C) 2026 the Twinfeed developers.\r\n"
                         "Licensed under the Apache License 2.0.\r\n"
                         "Qt 6 (C) The Qt Company Ltd., LGPL 3.");

    auto* icon = new QLabel(this);
    icon->setObjectName("picIcon");
    icon->setPixmap(applicationIcon().pixmap(32, 32));
    icon->setFocusPolicy(Qt::TabFocus);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    placeControls("aboutDialog", *this);
    // 5145 by 2520 twips: 343 by 168 pixels at 96 dots per inch.
    setFixedSize(clientSize("aboutDialog", *this));
    // Tab goes from OK to the icon, the notice and the title; without these calls Qt would follow
    // the order of creation, the reverse.
    setTabOrder(ok, icon);
    setTabOrder(icon, notice);
    setTabOrder(notice, m_title);
    ok->setFocus();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the title's keys before the box, which would take Enter as a line break;
    // returning true keeps it from the box. Key_Enter is the keypad's key.
    if (watched == m_title && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            findChild<QPushButton*>("cmdOK")->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::setTitleText(const QString& text)
{
    m_title->setPlainText(text);
}

} // namespace ui
