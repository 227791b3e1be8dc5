#pragma once

#include <QDialog>

class QTextEdit;

namespace ui {

// aboutDialog: the program's title and copyright notice. Not modal; OK, Enter, Esc and the close
// box close and destroy it.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    // Centred on the owner, the main window.
    explicit AboutDialog(QWidget* owner);

    // The text of mqInfoTBox; the window is created with only its first line.
    void setTitleText(const QString& text);

private:
    QTextEdit* m_title = nullptr;
};

} // namespace ui
