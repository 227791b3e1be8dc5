#include "ui/DialogStyle.h"

#include <QAbstractScrollArea>
#include <QFont>

namespace ui {

QFont dialogFont()
{
    QFont font("Liberation Sans");
    font.setPointSize(7);
    return font;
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
