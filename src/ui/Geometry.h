// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRect>

#include <span>

class QPaintDevice;
class QWidget;

namespace ui {

// A rectangle in twips (1/1440 inch) from the top left corner of its container's client area.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where one control of a window stands. An entry whose name is the window's own gives the size of
// the window's client area.
struct Placement {
    const char* window;    // objectName of the top-level window
    const char* container; // objectName of the frame that holds the control; "" for the client area
    const char* name;      // objectName of the control
    TwipsRect rect;
};

// Every rectangle of the main, Help and About windows.
std::span<const Placement> placements();

// Twips to pixels at the device's logical resolution (15 twips per pixel at 96 dots per inch).
QRect toPixels(const TwipsRect& rect, const QPaintDevice& device);

// The size of the window's client area, in pixels.
QSize clientSize(const char* window, const QPaintDevice& device);

// Gives every control of the window its rectangle. `clientArea` is the window itself, or a main
// window's central widget; each control is a direct child of its container.
void placeControls(const char* window, QWidget& clientArea);

} // namespace ui
