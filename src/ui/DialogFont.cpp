/*
 * Builds a new 7-point Liberation Sans font on each call.
 */
#include "ui/DialogFont.h"

#include <QFont>

namespace ui {

QFont dialogFont()
{
    QFont font("Liberation Sans");
    font.setPointSize(7);
    return font;
}

} // namespace ui
