// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/RelayPanel.h"
#include "ui/PendingDisplays.h"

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

// frmRelay: the operator's panel. The relay engine reads what the operator typed and shows its
// results through RelayPanel, each by its role, which PanelRoles maps to the window's controls;
// clicks on cmdStart and cmdStop and the expiries of Timer1 and Timer2 go to the attached relay.
class MainWindow final : public QMainWindow, public engine::RelayPanel {
    Q_OBJECT
public:
    // The title text that each About choice puts into the About window.
    static const char* const kTitleText;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void attach(engine::Relay& relay);

    QString field(engine::Field field) const override;
    void setField(engine::Field field, const QString& text) override;
    bool auxiliaryDisconnect() const override;
    void showResult(const std::optional<engine::CallResult>& result) override;
    void showAlert(const std::optional<engine::StampedNotice>& alert) override;
    void showCount(mq::MQLONG count) override;
    void showState(const std::optional<engine::StampedNotice>& state) override;
    void showMessage(const mq::MQMD& md, QByteArrayView bytes, mq::MQLONG length) override;
    void clearHeader() override;
    void setEnabled(engine::Command command, bool enabled) override;
    void setInterval(engine::Timer timer, int milliseconds) override;
    void setFocus(engine::Field field) override;
    void showHint(const QString& prompt, const QString& title) override;

    // What a display shows, or what the engine handed over for it and is still to be drawn.
    QString text(engine::Display display) const;
    QString text(engine::HeaderField field) const;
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
    // The control of a role, by the name that PanelRoles gives it.
    QObject* control(const char* name) const;
    QTimer* timer(engine::Timer timer) const;
    QString text(const char* name) const;
    // The text of a display: pending, or else shown.
    QString displayText(const char* name, const std::optional<QString>& pending) const;
    static QString shownText(const QObject& control);
    // The text as the control shows it: a label ends at the first NUL.
    static QString shownForm(const QObject& control, const QString& text);
    // Draws what the engine handed over once the interval since the last drawing is over.
    void scheduleTexts();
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
    // The controls of the engine's roles by name, found once.
    mutable QHash<QLatin1String, QObject*> m_controls;
    // What the engine handed over, drawn once its step is done and at most ten times a second
    // (kTextIntervalMilliseconds): a step writes some displays several times (cboAPIRC once for
    // each MQI call), a fast relay runs a hundred steps in that time, more than an operator could
    // read and, drawn each, more work than the relay's own; and a control is redrawn only when the
    // text it ends with differs from the one it shows. The fields that the engine set wait as
    // texts; the displays as the values they were given.
    static constexpr int kTextIntervalMilliseconds = 100;
    QHash<QObject*, QString> m_pendingTexts;
    PendingDisplays m_displays;
    QTimer* m_showTexts = nullptr;
    QElapsedTimer m_textsShown;
    // A focused control was disabled: the focus goes to the control that is enabled next.
    bool m_focusPending = false;
};

} // namespace ui
