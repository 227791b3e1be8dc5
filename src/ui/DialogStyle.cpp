// SPDX-License-Identifier: Apache-2.0
#include "ui/DialogStyle.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace ui {

QFont dialogFont()
{
    QFont font("Liberation Sans");
    font.setPointSize(7);
    return font;
}

void centreOver(QWidget& window, const QWidget& owner)
{
    // A window's frame is known only once it is shown; the same window manager frames both, so
    // the window's frame is taken to be as wide as the owner's.
    const QRect ownerFrame = owner.frameGeometry();
    const QRect ownerClient = owner.geometry();
    const QMargins frame(
        ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
        ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
    QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                       window.size().grownBy(frame), ownerFrame);
    QScreen* screen = owner.screen();
    const QRect room = screen->availableGeometry();
    placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() - placed.width())));
    placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height())));
    window.setScreen(screen);
    // A window's position is that of its frame.
    window.move(placed.topLeft());
}

void makeButtonFaceBox(QAbstractScrollArea& box)
{
    box.setFrameShape(QFrame::NoFrame);
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box.setPalette(palette);
}

} // namespace ui
