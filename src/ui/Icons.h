// SPDX-License-Identifier: Apache-2.0
#pragma once

class QIcon;

namespace ui {

// The application icon: one feed splitting in two, 32 x 32 and 16 x 16, in the 16 colours of the
// classic palette. Used by every window of the program, picDancer and picIcon.
QIcon applicationIcon();

// The Help window's icon: a yellow question mark, 32 x 32 and 16 x 16.
QIcon helpIcon();

} // namespace ui
