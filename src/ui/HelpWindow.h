// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

namespace ui {

// frmHelp: the operating notes. Not modal; OK only hides it, so the next Help choice shows the
// same window as it was left. It has no cancel button: Esc does nothing.
class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    // Lines ended by CR LF; the blanks at the ends of lines belong to the text.
    static const char* const kText;

    explicit HelpWindow(QWidget* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace ui
