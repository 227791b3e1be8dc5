// SPDX-License-Identifier: Apache-2.0
#include "ui/Icons.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace ui {

namespace {

// A pixmap of size x size with a transparent background, drawn on a 32 x 32 grid.
QPixmap draw(int size, const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.scale(size / 32.0, size / 32.0);
    paint(painter);
    return pixmap;
}

QIcon icon(const std::function<void(QPainter&)>& paint)
{
    QIcon icon;
    icon.addPixmap(draw(32, paint));
    icon.addPixmap(draw(16, paint));
    return icon;
}

// A queue: a box with two message lines.
void drawQueue(QPainter& painter, const QRect& box, const QColor& colour)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour);
    painter.drawRect(box);
    painter.setPen(QPen(Qt::white, 2));
    const int inset = box.width() / 4;
    for (int line = 1; line <= 2; ++line) {
        const int y = box.top() + box.height() * line / 3;
        painter.drawLine(box.left() + inset, y, box.right() - inset, y);
    }
}

void paintFeed(QPainter& painter)
{
    // The source on the left, the feed leaving it and forking towards the two targets.
    const QColor navy(0, 0, 128);
    painter.setPen(QPen(navy, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawLine(10, 16, 16, 16);
    painter.drawLine(16, 16, 21, 8);
    painter.drawLine(16, 16, 21, 24);
    drawQueue(painter, QRect(1, 9, 9, 14), QColor(0, 0, 255));
    drawQueue(painter, QRect(21, 2, 10, 12), QColor(255, 0, 0));
    drawQueue(painter, QRect(21, 18, 10, 12), QColor(0, 128, 0));
}

void paintQuestionMark(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(30);
    QPainterPath mark;
    mark.addText(0, 0, font, "?");
    const QRectF bounds = mark.boundingRect();
    mark.translate(16 - bounds.center().x(), 16 - bounds.center().y());
    painter.setPen(QPen(QColor(128, 128, 0), 1.5));
    painter.setBrush(QColor(255, 255, 0));
    painter.drawPath(mark);
}

} // namespace

QIcon applicationIcon()
{
    return icon(paintFeed);
}

QIcon helpIcon()
{
    return icon(paintQuestionMark);
}

} // namespace ui
