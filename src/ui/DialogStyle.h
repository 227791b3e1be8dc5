// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <Qt>

class QAbstractScrollArea;
class QFont;
class QWidget;

namespace ui {

// The font of every window's controls where no other is named: Liberation Sans (metric-compatible
// with Arial) at 7 points, the largest size at which every caption and initial text fits its
// rectangle.
QFont dialogFont();

// The Help and About windows: a title and a close box, no minimize or maximize button.
inline constexpr Qt::WindowFlags kDialogWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Places a window that is not shown yet centred over its owner, frame over frame, and whole on the
// owner's screen.
void centreOver(QWidget& window, const QWidget& owner);

// A text box of the Help and About windows: no border, no scroll bars, on the Button Face colour.
void makeButtonFaceBox(QAbstractScrollArea& box);

} // namespace ui
