// SPDX-License-Identifier: Apache-2.0
#include "ui/MainWindow.h"

#include "engine/Relay.h"
#include "engine/RelayDefaults.h"
#include "ui/AboutDialog.h"
#include "ui/DialogStyle.h"
#include "ui/Geometry.h"
#include "ui/HelpWindow.h"
#include "ui/Icons.h"
#include "ui/ModalDialogs.h"
#include "ui/PanelRoles.h"
#include "ui/PathField.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace ui {

using engine::defaultText;
using engine::Field;

namespace {

// Builds the operator's panel and carries data between its controls and the relay engine. The
// constructor gives controls and timers object names; controlName() turns an engine role into such
// a name and control() finds the object. What the engine writes is not drawn at once: it waits in
// m_displays and m_pendingTexts until showPendingTexts() runs, while the reading methods prefer a
// waiting text to the shown one, so a value just written is read back at once. Clicks and timer
// expiries reach a relay only after attach(). Exit, closing the window and hiding Help or About
// lead to quitRequested().
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // The widget's palette is copied, changed in one role and set back, so a second call for
    // another role, as for Label6, keeps the first colour.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QGroupBox* frame(QWidget* parent, const char* name, const char* caption)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    return frame;
}

// A label shows its text as it is: no rich text, whatever a message holds.
QLabel* label(QWidget* parent, const QString& name, const QString& caption = {})
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* textField(QWidget* parent, const char* name, const QString& text)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    // A new QLineEdit has its cursor behind the text, which would leave a long text scrolled to
    // its end.
    field->setCursorPosition(0);
    return field;
}

QLineEdit* whiteTextField(QWidget* parent, const char* name, const QString& text)
{
    QLineEdit* field = textField(parent, name, text);
    setColour(field, QPalette::Base, Qt::white);
    return field;
}

PathField* pathField(QWidget* parent, const char* name, const QString& path)
{
    auto* field = new PathField(path, parent);
    field->setObjectName(name);
    setColour(field, QPalette::Base, Qt::white);
    return field;
}

// In the window's font, bold.
QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    QFont bold = parent->font();
    bold.setBold(true);
    button->setFont(bold);
    return button;
}

QTimer* timer(QObject* parent, const char* name, int interval)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(name);
    // The clear timer too: a coarse one could slip past a whole minute, and so past the clear time.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    return timer;
}

} // namespace

const char* const MainWindow::kTitleText = "WebSphere MQ Twinfeed\r\nTwinfeed";

// Qt::CustomizeWindowHint turns off the default title bar hints, so the window has just the
// buttons listed here: minimise and close, but no maximise.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
{
    setObjectName("frmRelay");
    setWindowTitle("Twinfeed");
    setWindowIcon(applicationIcon());
    setFont(dialogFont());

    auto* client = new QWidget(this);
    setCentralWidget(client);

    QWidget* source = frame(client, "FraQMQD", "Source Queue");
    label(source, "lblQ", "Queue:");
    QLineEdit* sourceQueue = textField(source, "txtQueue", defaultText(Field::SourceQueue));

    // The caption in red; the label inside keeps the window text colour.
    QWidget* target1 = frame(client, "FraQMQD1", "Target Queue 1 (basic)");
    setColour(target1, QPalette::WindowText, Qt::red);
    // A child takes over its parent's palette, so without a colour of its own this label would
    // turn red with the caption.
    setColour(label(target1, "Label1", "Queue:"), QPalette::WindowText,
              QApplication::palette().color(QPalette::WindowText));
    QLineEdit* targetQueue1 = textField(target1, "txtQueue1", defaultText(Field::Target1Queue));

    QWidget* target2 = frame(client, "FraQMQD2", "Target Queue 2 (auxiliary)");
    label(target2, "Label2", "Queue:");
    QLineEdit* targetQueue2 = textField(target2, "txtQueue2", defaultText(Field::Target2Queue));

    QWidget* browse = frame(client, "fraBrowse", "Message");
    label(browse, "lblLog", "      Message Header:");
    const char* const headerFields[] = {"CodedCharSetId", "Format",      "Priority",
                                        "Persistence",    "ReplyToQMgr", "UserIdentifier",
                                        "PutApplName",    "PutDate",     "PutTime"};
    // The names built here must agree with controlName(). Row 3, for example, makes the caption
    // lblLog3 with "Priority" (headerFields[2]) and the empty value label listLog3, which is the
    // control of HeaderField::Priority.
    for (int row = 1; row <= 9; ++row) {
        label(browse, QString("lblLog%1").arg(row), headerFields[row - 1]);
        label(browse, QString("listLog%1").arg(row));
    }
    label(browse, "Data", "Data:");
    QLineEdit* messageData = whiteTextField(browse, "txtBrowse", {});
    label(browse, "LengthLabel", "Length:");
    label(browse, "Length");
    setColour(label(browse, "Label5"), QPalette::WindowText, Qt::red);

    label(client, "Label3", "Log file path");
    QLineEdit* logPath = pathField(client, "txtlogpath", defaultText(Field::LogPath));
    label(client, "Label4", "Monitoring interval (milliseconds):")->setWordWrap(true);
    QLineEdit* interval =
        whiteTextField(client, "monInterval", defaultText(Field::MonitoringInterval));
    interval->setAlignment(Qt::AlignRight);
    auto* auxiliaryDisconnect = new QCheckBox("auxiliary disconnect", client);
    auxiliaryDisconnect->setObjectName("Check1");
    // The box fits the check box's low rectangle, which the style's own box would overhang.
    const int box = toPixels({0, 0, 165, 165}, *this).height();
    auxiliaryDisconnect->setStyleSheet(
        QString("QCheckBox::indicator { width: %1px; height: %1px; }").arg(box));
    label(client, "Label7", "Clear time");
    QLineEdit* clearTime = whiteTextField(client, "cleartime", defaultText(Field::ClearTime));
    clearTime->setAlignment(Qt::AlignRight);
    // h:mm or hh:mm.
    clearTime->setMaxLength(5);
    label(client, "Label8", "Log file copy path");
    QLineEdit* logCopyPath = pathField(client, "txtlogcopypath", defaultText(Field::LogCopyPath));

    QLabel* state = label(client, "Label6");
    setColour(state, QPalette::WindowText, Qt::red);
    setColour(state, QPalette::Window, QApplication::palette("QMenu").color(QPalette::Window));
    // A child widget does not fill its background by itself; without this the Window colour set
    // above would not show.
    state->setAutoFillBackground(true);
    label(client, "lblAPIRC", "API RC:");
    QLabel* result = label(client, "cboAPIRC");
    setColour(result, QPalette::WindowText, Qt::black);
    result->setWordWrap(true);

    // Start and Stop share Alt+S: only the enabled one of them takes it.
    QPushButton* start = button(client, "cmdStart", "&Start");
    QLabel* dancer = label(client, "picDancer");
    dancer->setPixmap(applicationIcon().pixmap(32, 32));
    // The picture lets mouse events through to whatever lies beneath it, instead of taking them
    // itself.
    dancer->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPushButton* stop = button(client, "cmdStop", "&Stop");
    stop->setEnabled(false);

    // The menu bar takes the window's font from the window; the menus are windows of their own.
    QMenu* fileMenu = menuBar()->addMenu("&File");
    fileMenu->setObjectName("mnuFile");
    fileMenu->setFont(font());
    QAction* exitAction = fileMenu->addAction("E&xit", this, &MainWindow::exitProgram);
    exitAction->setObjectName("mnuExit");
    QMenu* helpMenu = menuBar()->addMenu("&Help");
    helpMenu->setObjectName("mnuHelp");
    helpMenu->setFont(font());
    helpMenu->addAction("&Help", this, &MainWindow::showHelp)->setObjectName("Help");
    helpMenu->addAction("&About", this, &MainWindow::showAbout)->setObjectName("mnuAbout");

    // Timer1 stays stopped until setInterval() starts it with a real interval. Timer2 is started
    // below and runs from construction on, but its expiries reach no relay before attach().
    m_timer1 = ui::timer(this, "Timer1", 0);
    m_timer2 = ui::timer(this, "Timer2", engine::kClearInterval);
    m_showTexts = new QTimer(this);
    // One drawing for each start: the timer is started again only when scheduleTexts() has
    // something new to draw.
    m_showTexts->setSingleShot(true);
    connect(m_showTexts, &QTimer::timeout, this, &MainWindow::showPendingTexts);
    // scheduleTexts() reads the elapsed time from its first call on, which has no meaning for a
    // QElapsedTimer that was never started.
    m_textsShown.start();
    m_timer2->start();

    placeControls("frmRelay", *client);
    // The menu bar takes the height that the layout gives it at the window's width, which is not
    // always its size hint's: the window is as much larger than its client area as the laid-out
    // menu bar makes it.
    const QSize clientArea = clientSize("frmRelay", *this);
    resize(clientArea);
    layout()->activate();
    // With a client area of 600 x 400 and a laid-out menu bar 22 high, the window is 600 x 400
    // after the resize and the client widget 600 x 378; the difference of 0 x 22 is added, which
    // gives 600 x 422 and leaves the client its full 400.
    const QSize windowSize = clientArea + (size() - client->size());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, windowSize,
                                    screen()->availableGeometry()));

    QWidget* const focusOrder[] = {
        sourceQueue, messageData, targetQueue1,        targetQueue2, start,      stop,
        logPath,     interval,    auxiliaryDisconnect, clearTime,    logCopyPath};
    // Each call puts one control directly behind its predecessor, so the pairs have to be linked
    // from the first to the last.
    for (std::size_t i = 1; i < std::size(focusOrder); ++i) {
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    }
    sourceQueue->setFocus();

    // What the operator types after the engine set a field wins over the engine's text.
    for (QLineEdit* field : client->findChildren<QLineEdit*>()) {
        // Drawing a field emits textChanged as well, but by then showPendingTexts() has emptied
        // the map, so the removal finds nothing.
        connect(field, &QLineEdit::textChanged, this,
                [this, field] { m_pendingTexts.remove(field); });
    }
    // txtBrowse is a display, not an engine field: its waiting text lies in m_displays, which the
    // loop above does not touch.
    connect(messageData, &QLineEdit::textChanged, this,
            [this] { m_displays.drop(engine::Display::MessageData); });
}

MainWindow::~MainWindow() = default;

// The connections keep a reference to the relay and end with this window, so the relay must live
// for as long as a click or an expiry can still arrive. Call this once: a second call would add a
// second set of connections, and one click would then start or stop twice.
void MainWindow::attach(engine::Relay& relay)
{
    connect(qobject_cast<QPushButton*>(control(controlName(engine::Command::Start))),
            &QPushButton::clicked, this, [&relay] { relay.start(); });
    connect(qobject_cast<QPushButton*>(control(controlName(engine::Command::Stop))),
            &QPushButton::clicked, this, [&relay] { relay.stop(); });
    connect(m_timer1, &QTimer::timeout, this, [&relay] { relay.monitoringTimerExpired(); });
    connect(m_timer2, &QTimer::timeout, this, [&relay] { relay.clearTimerExpired(); });
}

QObject* MainWindow::control(const char* name) const
{
    // The key is a QLatin1String, which only points to the characters and does not copy them. The
    // name must therefore outlive the cache, as the literals returned by controlName() do. A
    // lookup that fails leaves a null entry and is tried again next time.
    QObject*& object = m_controls[QLatin1String(name)];
    if (!object) {
        object = findChild<QObject*>(QLatin1String(name));
        Q_ASSERT(object);
    }
    return object;
}

QTimer* MainWindow::timer(engine::Timer timer) const
{
    return qobject_cast<QTimer*>(control(controlName(timer)));
}

QString MainWindow::field(engine::Field field) const
{
    return text(controlName(field));
}

// The control is not touched yet. A second call for the same field before the drawing replaces the
// first text, so only the last one is drawn.
void MainWindow::setField(engine::Field field, const QString& text)
{
    m_pendingTexts.insert(control(controlName(field)), text);
    scheduleTexts();
}

// Like the other show methods and clearHeader(), this only stores the value and asks for a
// drawing; the control is written later, in showPendingTexts().
void MainWindow::showResult(const std::optional<engine::CallResult>& result)
{
    m_displays.setResult(result);
    scheduleTexts();
}

void MainWindow::showAlert(const std::optional<engine::StampedNotice>& alert)
{
    m_displays.setAlert(alert);
    scheduleTexts();
}

void MainWindow::showCount(mq::MQLONG count)
{
    m_displays.setCount(count);
    scheduleTexts();
}

void MainWindow::showState(const std::optional<engine::StampedNotice>& state)
{
    m_displays.setState(state);
    scheduleTexts();
}

void MainWindow::showMessage(const mq::MQMD& md, QByteArrayView bytes, mq::MQLONG length)
{
    m_displays.setMessage(md, bytes, length);
    scheduleTexts();
}

void MainWindow::clearHeader()
{
    m_displays.clearHeader();
    scheduleTexts();
}

QString MainWindow::text(engine::Display display) const
{
    return displayText(controlName(display), m_displays.text(display));
}

QString MainWindow::text(engine::HeaderField field) const
{
    return displayText(controlName(field), m_displays.text(field));
}

// A waiting text is first brought into the form its control will show, so the caller gets the same
// string before and after the drawing: "AB" followed by NULs reads as "AB" for a label both times.
QString MainWindow::displayText(const char* name, const std::optional<QString>& pending) const
{
    const QObject* object = control(name);
    return pending ? shownForm(*object, *pending) : shownText(*object);
}

QString MainWindow::text(const char* name) const
{
    QObject* object = control(name);
    const auto pending = m_pendingTexts.constFind(object);
    return pending != m_pendingTexts.cend() ? *pending : shownText(*object);
}

void MainWindow::scheduleTexts()
{
    // A timer already running is not started again; otherwise a steady stream of writes could put
    // off the drawing for ever.
    if (!m_showTexts->isActive()) {
        // If the last drawing was 30 ms ago, the wait is 100 - 30 = 70 ms. If it was 250 ms ago,
        // the difference is negative and becomes 0: the texts are drawn as soon as the event loop
        // runs again, not inside this call.
        m_showTexts->start(
            int(std::max<qint64>(0, kTextIntervalMilliseconds - m_textsShown.elapsed())));
    }
}

QString MainWindow::shownText(const QObject& control)
{
    if (auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->text();
    }
    if (auto* field = qobject_cast<const QLineEdit*>(&control)) {
        return field->text();
    }
    // Other controls are read through their Qt property "text"; an object without one gives an
    // empty string.
    return control.property("text").toString();
}

// A header field ends at its first NUL, like the MQI's C strings: an unset ReplyToQMgr shows as
// empty, not as 48 boxes.
QString MainWindow::shownForm(const QObject& control, const QString& text)
{
    // Without a NUL, indexOf() gives -1, and left() with a negative length returns the whole text.
    return qobject_cast<const QLabel*>(&control) ? text.left(text.indexOf(QChar(0))) : text;
}

void MainWindow::showPendingTexts()
{
    m_textsShown.start();
    // The waiting texts are gathered in a local list and both stores emptied before the first
    // control is written. setText() emits textChanged, whose handlers remove entries from those
    // stores, so looping over them directly would change them under the loop.
    QList<std::pair<QObject*, QString>> texts;
    for (engine::Display display : engine::kDisplays) {
        if (std::optional<QString> text = m_displays.text(display))
            texts.append({control(controlName(display)), *text});
    }
    for (engine::HeaderField field : engine::kHeaderFields) {
        if (std::optional<QString> text = m_displays.text(field))
            texts.append({control(controlName(field)), *text});
    }
    m_displays.clear();
    for (auto pending = m_pendingTexts.cbegin(); pending != m_pendingTexts.cend(); ++pending)
        texts.append({pending.key(), pending.value()});
    m_pendingTexts.clear();

    for (const auto& [control, pendingText] : texts) {
        const QString text = shownForm(*control, pendingText);
        // Skipping an equal text also leaves the cursor and the selection of a field where the
        // operator has them.
        if (shownText(*control) == text) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(text);
            // An alert line longer than the label (what target 2 missed) is whole in its tooltip.
            const bool fits =
                label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
            label->setToolTip(fits ? QString() : text);
        } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
            field->setText(text);
            // The beginning of the text in view, as after typing it; a path field shows its end
            // itself.
            if (!qobject_cast<PathField*>(field)) {
                field->setCursorPosition(0);
            }
        } else {
            control->setProperty("text", text);
        }
    }
}

void MainWindow::setEnabled(engine::Command command, bool enabled)
{
    auto* widget = qobject_cast<QWidget*>(control(controlName(command)));
    // The focus has to be checked before the widget is disabled, because disabling moves it.
    // focusWidget() names this window's focus control even while another window, such as Help, is
    // the active one.
    if (!enabled && widget == focusWidget()) {
        // Qt would pass the focus on along the tab order, into a text field with its text
        // selected, where the operator's next key would replace it. It goes to the control that
        // is enabled next instead: Stop after Start, Start after Stop.
        widget->clearFocus();
        m_focusPending = true;
    }
    widget->setEnabled(enabled);
    // When Start is disabled while it has the focus, the flag is set; when Stop is then enabled,
    // it clears the flag and takes the focus. A control that Tab cannot reach is passed over, and
    // the flag stays set for the next one.
    if (enabled && m_focusPending && (widget->focusPolicy() & Qt::TabFocus)) {
        m_focusPending = false;
        widget->setFocus();
    }
}

bool MainWindow::auxiliaryDisconnect() const
{
    auto* box =
        qobject_cast<QCheckBox*>(control(controlName(engine::Command::AuxiliaryDisconnect)));
    return box->checkState() != Qt::Unchecked;
}

void MainWindow::setInterval(engine::Timer timer, int milliseconds)
{
    // Zero must not reach start(): a QTimer with interval 0 expires on each pass of the event
    // loop. A positive value restarts a running timer, so the time already waited is lost.
    if (milliseconds > 0) {
        this->timer(timer)->start(milliseconds);
    } else {
        this->timer(timer)->stop();
    }
}

int MainWindow::interval(engine::Timer timer) const
{
    const QTimer* t = this->timer(timer);
    // A stopped QTimer still remembers its last interval, hence the test for activity.
    return t->isActive() ? t->interval() : 0;
}

void MainWindow::setFocus(engine::Field field)
{
    auto* widget = qobject_cast<QWidget*>(control(controlName(field)));
    // A field chosen by the engine takes precedence: with the flag still set, the next button
    // enabled would pull the focus away again.
    m_focusPending = false;
    widget->setFocus();
}

void MainWindow::showHint(const QString& prompt, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, prompt, QMessageBox::Ok, this);
    // A window manager may cut a title longer than the box: the reason stands in the box too.
    box.setInformativeText(title);
    // A window of its own, which would otherwise take the desktop's font.
    box.setFont(font());
    // While the box runs its own event loop, this call does not return, but timers go on expiring,
    // so the relay can be called and texts drawn in the meantime.
    ModalDialogs::run(box);
}

void MainWindow::exitProgram()
{
    // Stopped before the signal, so that neither timer calls the relay again while the program is
    // ending.
    endTimers();
    emit quitRequested();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The relay is left as it is: no Stop, no STOP line; only its timers end with the window.
    endTimers();
    // The window still counts as visible during its close event, so this flag, and not
    // isVisible(), tells quitWhenNoWindowShown() that it is going.
    m_closed = true;
    QMainWindow::closeEvent(event);
    quitWhenNoWindowShown();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A window that is hidden no longer counts as visible when its Hide event arrives, so the
    // check already sees it as gone. The event is only watched here and still goes on to the
    // window.
    if (event->type() == QEvent::Hide && (watched == m_help || watched == m_about)) {
        quitWhenNoWindowShown();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showHelp()
{
    // Filter and centring belong to the creation alone, so a later choice shows the window where
    // the operator moved it. The pointer turns null if the window is destroyed, and the next
    // choice then makes a new one.
    if (!m_help) {
        m_help = new HelpWindow(this);
        m_help->installEventFilter(this);
        centreOver(*m_help, *this);
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void MainWindow::showAbout()
{
    if (!m_about) {
        m_about = new AboutDialog(this);
        m_about->installEventFilter(this);
        centreOver(*m_about, *this);
    }
    m_about->setTitleText(kTitleText);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

// m_showTexts is not stopped, so texts that are still waiting can be drawn after this.
void MainWindow::endTimers()
{
    m_timer1->stop();
    m_timer2->stop();
}

// If the main window is closed while Help is open, the call from closeEvent() does nothing; hiding
// Help later calls this again through eventFilter(), and then the signal goes out. While the main
// window is open, hiding Help or About has no such effect.
void MainWindow::quitWhenNoWindowShown()
{
    const bool helpShown = m_help && m_help->isVisible();
    const bool aboutShown = m_about && m_about->isVisible();
    if (m_closed && !helpShown && !aboutShown) {
        emit quitRequested();
    }
}

} // namespace ui
