#pragma once

class QFont;

namespace ui {

// The font of every window's controls where no other is named: Liberation Sans (metric-compatible
// with Arial) at 7 points, small enough that every caption and initial text fits its rectangle.
QFont dialogFont();

} // namespace ui
