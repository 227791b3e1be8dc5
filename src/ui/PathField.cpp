// SPDX-License-Identifier: Apache-2.0
#include "ui/PathField.h"

#include <QFocusEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ui {

PathField::PathField(const QString& path, QWidget* parent) : QLineEdit(path, parent)
{
    connect(this, &QLineEdit::textChanged, this, &PathField::showPath);
    showPath();
}

void PathField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A pop-up (the context menu) or another window taking the focus leaves the operator's place
    // in the field as it is.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        showPath();
    }
}

void PathField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    showPath();
}

void PathField::showPath()
{
    setToolTip(fits() ? QString() : text());
    if (!hasFocus()) {
        setCursorPosition(int(text().size()));
    }
}

bool PathField::fits() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect room = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                           .marginsRemoved(textMargins());
    constexpr int kTextMargin = 2; // QLineEdit's own, on either side of the text
    return fontMetrics().horizontalAdvance(text()) <= room.width() - 2 * kTextMargin;
}

} // namespace ui
