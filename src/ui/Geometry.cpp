// SPDX-License-Identifier: Apache-2.0
#include "ui/Geometry.h"

#include <QPaintDevice>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

// Divided by the dots per inch, this gives the twips in a pixel: 12 at 120 dots per inch.
constexpr int kTwipsPerInch = 1440;

// Rows of the message header: lblLog1 and listLog1 at 480, each next row 240 lower.
constexpr int rowTop(int row)
{
    // Rows count from 1: row 1 is at 480, row 9 at 480 + 240 * 8 = 2400. The labels and lists are
    // 255 high, so each reaches 15 twips (a pixel at 96 dots per inch) into the next row.
    return 480 + 240 * (row - 1);
}

// Window and name together identify a row: "Label1" is in both frmRelay and frmHelp. A rectangle
// counts from its container, so txtQueue at (840, 360) in FraQMQD, itself at (120, 120), stands at
// (960, 480) in the client area. The strings must match the objectNames set on the widgets, letter
// for letter; a control renamed in its window has to be renamed here too. The order of the rows
// does not matter to the lookups below.
constexpr std::array kPlacements = {
    Placement{"frmRelay", "", "frmRelay", {0, 0, 9180, 4590}},
    Placement{"frmRelay", "", "FraQMQD", {120, 120, 3615, 855}},
    Placement{"frmRelay", "FraQMQD", "lblQ", {240, 360, 615, 255}},
    Placement{"frmRelay", "FraQMQD", "txtQueue", {840, 360, 2535, 285}},
    Placement{"frmRelay", "", "FraQMQD1", {120, 1080, 3615, 855}},
    Placement{"frmRelay", "FraQMQD1", "Label1", {120, 360, 615, 255}},
    Placement{"frmRelay", "FraQMQD1", "txtQueue1", {840, 360, 2535, 285}},
    Placement{"frmRelay", "", "FraQMQD2", {120, 2040, 3615, 855}},
    Placement{"frmRelay", "FraQMQD2", "Label2", {120, 360, 615, 255}},
    Placement{"frmRelay", "FraQMQD2", "txtQueue2", {840, 360, 2535, 285}},
    Placement{"frmRelay", "", "fraBrowse", {3840, 120, 5175, 3375}},
    Placement{"frmRelay", "fraBrowse", "lblLog", {120, 240, 2055, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog1", {120, rowTop(1), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog2", {120, rowTop(2), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog3", {120, rowTop(3), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog4", {120, rowTop(4), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog5", {120, rowTop(5), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog6", {120, rowTop(6), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog7", {120, rowTop(7), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog8", {120, rowTop(8), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "lblLog9", {120, rowTop(9), 1455, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog1", {1800, rowTop(1), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog2", {1800, rowTop(2), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog3", {1800, rowTop(3), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog4", {1800, rowTop(4), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog5", {1800, rowTop(5), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog6", {1800, rowTop(6), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog7", {1800, rowTop(7), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog8", {1800, rowTop(8), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "listLog9", {1800, rowTop(9), 3135, 255}},
    Placement{"frmRelay", "fraBrowse", "Data", {120, 2640, 375, 255}},
    Placement{"frmRelay", "fraBrowse", "txtBrowse", {720, 2640, 4335, 285}},
    Placement{"frmRelay", "fraBrowse", "LengthLabel", {120, 3000, 495, 255}},
    Placement{"frmRelay", "fraBrowse", "Length", {720, 3000, 855, 255}},
    Placement{"frmRelay", "fraBrowse", "Label5", {1680, 3000, 3255, 255}},
    Placement{"frmRelay", "", "Label3", {120, 3120, 975, 255}},
    Placement{"frmRelay", "", "txtlogpath", {1320, 3120, 1935, 285}},
    Placement{"frmRelay", "", "Label4", {120, 3600, 1455, 375}},
    Placement{"frmRelay", "", "monInterval", {1560, 3720, 735, 285}},
    Placement{"frmRelay", "", "Check1", {2400, 3720, 1695, 195}},
    Placement{"frmRelay", "", "Label7", {4200, 3720, 735, 255}},
    Placement{"frmRelay", "", "cleartime", {5040, 3720, 495, 285}},
    Placement{"frmRelay", "", "Label8", {5520, 3720, 1335, 255}},
    Placement{"frmRelay", "", "txtlogcopypath", {6960, 3690, 2055, 285}},
    Placement{"frmRelay", "", "Label6", {120, 4200, 2895, 255}},
    Placement{"frmRelay", "", "lblAPIRC", {3120, 4200, 615, 255}},
    Placement{"frmRelay", "", "cboAPIRC", {3840, 4080, 2535, 375}},
    Placement{"frmRelay", "", "cmdStart", {6480, 4080, 735, 375}},
    Placement{"frmRelay", "", "picDancer", {7440, 3960, 495, 495}},
    Placement{"frmRelay", "", "cmdStop", {8280, 4080, 735, 375}},

    Placement{"frmHelp", "", "frmHelp", {0, 0, 6420, 4620}},
    Placement{"frmHelp", "", "Label1", {120, 120, 6135, 375}},
    Placement{"frmHelp", "", "Text1", {120, 600, 6135, 3255}},
    Placement{"frmHelp", "", "okButton", {2520, 4080, 1215, 375}},

    Placement{"aboutDialog", "", "aboutDialog", {0, 0, 5145, 2520}},
    Placement{"aboutDialog", "", "mqInfoTBox", {360, 360, 4455, 375}},
    Placement{"aboutDialog", "", "noticeTBox", {960, 960, 3375, 855}},
    Placement{"aboutDialog", "", "picIcon", {240, 1920, 480, 480}},
    Placement{"aboutDialog", "", "cmdOK", {3600, 2040, 1260, 345}},
};

// Multiplies as double, so that the product cannot overflow an int and the fraction lasts until
// the rounding. lround() takes halves away from zero: 375 twips at 144 dots per inch are 37.5, so
// 38 pixels.
int toPixels(int twips, int dotsPerInch)
{
    return static_cast<int>(std::lround(double(twips) * dotsPerInch / kTwipsPerInch));
}

} // namespace

// The span refers to the static table and copies nothing, so it stays valid for as long as the
// program runs.
std::span<const Placement> placements()
{
    return kPlacements;
}

// Horizontal values use the device's horizontal resolution, vertical ones its vertical. Position
// and size are rounded apart, so controls of equal size in twips are equal in pixels wherever they
// stand. cmdOK, {3600, 2040, 1260, 345}, becomes (240, 136) and 84 by 23 at 96 dots per inch.
QRect toPixels(const TwipsRect& rect, const QPaintDevice& device)
{
    const int x = device.logicalDpiX();
    const int y = device.logicalDpiY();
    return QRect(toPixels(rect.left, x), toPixels(rect.top, y), toPixels(rect.width, x),
                 toPixels(rect.height, y));
}

// Takes the size from the row whose name is the window's own. A window without such a row gets a
// default QSize, which is invalid (-1 by -1), not an empty one.
QSize clientSize(const char* window, const QPaintDevice& device)
{
    for (const Placement& placement : kPlacements) {
        // Compares the characters, as equal names in different source files need not share an
        // address.
        if (std::strcmp(placement.window, window) == 0 &&
            std::strcmp(placement.name, window) == 0) {
            return toPixels(placement.rect, device).size();
        }
    }
    return {};
}

// Needs the controls to exist already, with their objectNames and parents set. It leaves the size
// of the window itself to the caller, who takes it from clientSize().
void placeControls(const char* window, QWidget& clientArea)
{
    for (const Placement& placement : kPlacements) {
        // Passes over other windows' rows and the window's own row, which names no child.
        if (std::strcmp(placement.window, window) != 0 ||
            std::strcmp(placement.name, window) == 0) {
            continue;
        }
        // An empty container name, whose first character is the terminating null, stands for the
        // client area itself. A frame is searched for at any depth below it.
        QWidget* container = *placement.container
                                 ? clientArea.findChild<QWidget*>(placement.container)
                                 : &clientArea;
        Q_ASSERT(container);
        // Looks among direct children alone, because setGeometry() counts from the parent: a
        // control nested deeper would land in the wrong place.
        auto* control = container->findChild<QWidget*>(placement.name, Qt::FindDirectChildrenOnly);
        Q_ASSERT(control);
        // The client area's resolution serves for controls inside frames too, so one scale holds
        // for the whole window.
        control->setGeometry(toPixels(placement.rect, clientArea));
    }
}

} // namespace ui
