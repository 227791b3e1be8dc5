#pragma once

#include "engine/RelayPanel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QTimer;

namespace engine {
class Relay;
}

namespace ui {

class AboutDialog;
class HelpWindow;

// frmRelay: the operator's panel. The relay engine reads its settings from the controls and
// writes its results into them through RelayPanel; clicks on cmdStart and cmdStop and the
// expiries of Timer1 and Timer2 go to the attached relay.
class MainWindow final : public QMainWindow, public engine::RelayPanel {
    Q_OBJECT
public:
    // The title text that each About choice puts into the About window.
    static const char* const kTitleText;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void attach(engine::Relay& relay);

    QString text(engine::Control control) const override;
    void setText(engine::Control control, const QString& text) override;
    void setEnabled(engine::Control control, bool enabled) override;
    bool isTicked(engine::Control control) const override;
    void setInterval(engine::Timer timer, int milliseconds) override;
    void setFocus(engine::Control control) override;
    void showHint(const QString& prompt, const QString& title) override;

    // The interval of a running timer; 0 for a stopped one.
    int interval(engine::Timer timer) const;

    // Exit: ends the program at once, Help and About windows included, without Stop.
    void exitProgram();

signals:
    // The program is to end now: Exit, or the main window was closed and no Help or About window
    // is on the screen any more.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* control(engine::Control control) const;
    QTimer* timer(engine::Timer timer) const;
    static QString shownText(const QObject& control);
    void showPendingTexts();
    void showHelp();
    void showAbout();
    void endTimers();
    void quitWhenNoWindowShown();

    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
    QPointer<HelpWindow> m_help;
    QPointer<AboutDialog> m_about;
    bool m_closed = false;
    // The engine's controls by name, found once.
    mutable QHash<engine::Control, QObject*> m_controls;
    // The texts that the engine set, shown once its step is done and at most once a frame
    // (kTextFrameMilliseconds): a step writes some controls several times (cboAPIRC once for each
    // MQI call, txtBrowse emptied before it is filled), a fast relay runs several steps a frame,
    // and a control is redrawn only when the text it ends with differs from the one it shows.
    static constexpr int kTextFrameMilliseconds = 16;
    QHash<QObject*, QString> m_pendingTexts;
    QTimer* m_showTexts = nullptr;
    QElapsedTimer m_textsShown;
    // A focused control was disabled: the focus goes to the control that is enabled next.
    bool m_focusPending = false;
};

} // namespace ui
