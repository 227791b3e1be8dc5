// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

class QTextEdit;

namespace ui {

// aboutDialog: the program's title and copyright notice. Not modal; OK, Enter, Esc and the close
// box close and destroy it, wherever the focus is. The title text can be edited, but Enter and Tab
// in it are the window's keys.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner);

    // The text of mqInfoTBox; the window is created with only its first line.
    void setTitleText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit* m_title = nullptr;
};

} // namespace ui
