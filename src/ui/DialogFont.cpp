#include "ui/DialogFont.h"

#include <QFont>

namespace ui {

QFont dialogFont()
{
    QFont font("Liberation Sans");
    font.setPointSizeF(7.5);
    return font;
}

} // namespace ui
