#include "ui/AboutDialog.h"

#include "ui/DialogFont.h"
#include "ui/Geometry.h"
#include "ui/Icons.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace ui {

namespace {

// A borderless text box on the Button Face colour, as the window's texts stand.
template <typename TextBox> TextBox* textBox(QWidget* parent, const char* name)
{
    auto* box = new TextBox(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
}

} // namespace

AboutDialog::AboutDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName("aboutDialog");
    setWindowTitle("About WebSphere MQ Twinfeed");
    setWindowIcon(applicationIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(dialogFont());

    m_title = textBox<QTextEdit>(this, "mqInfoTBox");
    m_title->setAcceptRichText(false);
    QTextOption centred = m_title->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    m_title->document()->setDefaultTextOption(centred);
    setTitleText("WebSphere MQ Twinfeed\r\n");

    auto* notice = textBox<QPlainTextEdit>(this, "noticeTBox");
    notice->setReadOnly(true);
    notice->setPlainText("Twinfeed 1.0\r\n"
                         "Copyright (C) 2026 the Twinfeed developers.\r\n"
                         "All rights reserved.\r\n");

    auto* icon = new QLabel(this);
    icon->setObjectName("picIcon");
    icon->setPixmap(applicationIcon().pixmap(32, 32));
    icon->setFocusPolicy(Qt::TabFocus);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    placeControls("aboutDialog", *this);
    setFixedSize(clientSize("aboutDialog", *this));
    setTabOrder(ok, icon);
    setTabOrder(icon, notice);
    setTabOrder(notice, m_title);
    ok->setFocus();
}

void AboutDialog::setTitleText(const QString& text)
{
    m_title->setPlainText(text);
}

} // namespace ui
