// SPDX-License-Identifier: Apache-2.0
#include "ui/HelpWindow.h"

#include "ui/DialogStyle.h"
#include "ui/Geometry.h"
#include "ui/Icons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ui {

// Read with fromLatin1(), so a character outside Latin-1 would show wrongly here.
const char* const HelpWindow::kText =
    "This application demonstrates how to Twinfeed work.\r\n"
    "\r\n"
    "twinfeed.ini file give 3 line: source queue (SQ), target queue1\r\n"
    "(TQ1) and target queue2 (TQ2). You also can enter a queue names \r\n"
    "on the default queue manager in the queue boxes and \r\n"
    "click Start button.\r\n"
    "twinfeed.ini for initial settin must be together with twinfeed.exe file.\r\n"
    "Max speed is no more 30 message per second.\r\n"
    "\r\n"
    "Programm take message from SQ and put it in TQ1 and TQ2.\r\n"
    "All Comp and Reason codes are shown in the API RC label \r\n"
    "(Application Programming Interface Return Code).\r\n"
    "You must set regional setting as h:mm:ss tt for clear time work.\r\n";

// The window flags make this a window of its own although it has a parent; the owner still deletes
// it with its other children.
HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, kDialogWindowFlags)
{
    setObjectName("frmHelp");
    setWindowTitle("Twinfeed Help");
    setWindowIcon(helpIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(dialogFont());

    auto* title = new QLabel("Twinfeed for MQ", this);
    title->setObjectName("Label1");
    title->setTextFormat(Qt::PlainText);
    QFont titleFont("Arial");
    titleFont.setPointSizeF(12);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto* text = new QPlainTextEdit(this);
    text->setObjectName("Text1");
    text->setReadOnly(true);
    // Comes after setReadOnly(), which sets these flags itself and would overwrite them.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    makeButtonFaceBox(*text);
    QFont textFont("Arial");
    textFont.setPointSizeF(9.75);
    text->setFont(textFont);
    text->setPlainText(QString::fromLatin1(kText));

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("okButton");
    ok->setAutoDefault(false);
    // Hiding is not closing, so WA_DeleteOnClose does not act: after OK the window still exists
    // and can be shown again, while the close box destroys it.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);

    // Finds the three children by objectName, so it follows their creation. The client area, 6420
    // by 4620 twips, is 428 by 308 pixels at 96 dots per inch.
    placeControls("frmHelp", *this);
    setFixedSize(clientSize("frmHelp", *this));
    setTabOrder(text, ok);
    // The text box has no scroll bars, so focus starts there for the keys to move through the
    // text.
    text->setFocus();
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    // OK is no default button, so it leaves Enter to its window: Enter on it is a click.
    auto* ok = findChild<QPushButton*>("okButton");
    // Key_Return is the main Enter key, Key_Enter the keypad's.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The focus is checked because a read-only text box can also pass Enter up to the window,
    // where it must not press OK.
    if (enter && focusWidget() == ok) {
        ok->click();
    } else {
        QWidget::keyPressEvent(event);
    }
}

} // namespace ui
