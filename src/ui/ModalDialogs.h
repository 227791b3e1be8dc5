// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

class QMessageBox;

namespace ui {

// Every modal box of the program runs through here. Its title and text also go to stderr, so that
// an operator of a program without a display (Qt's offscreen platform) sees them: there the box
// returns at once, since nobody could close it. Tests install an answer that closes the box in
// place of a person.
class ModalDialogs {
public:
    using Answer = std::function<void(QMessageBox&)>;

    static void run(QMessageBox& box);

    // An empty answer gives the boxes back to their own event loop.
    static void setAnswer(Answer answer);
};

} // namespace ui
