// SPDX-License-Identifier: Apache-2.0
#include "app/StatusReport.h"

#include "app/Console.h"
#include "engine/Notice.h"

#include <QSaveFile>
#include <QTimer>

namespace app {

using engine::Command;
using engine::Field;

namespace {

// Passes the engine's calls on to the panel behind it and keeps from them the running state, some
// counters and the standing alerts, which text() renders and write() puts into the file. A change
// of the running state or of an alert is written at once; relayed messages and restarts only raise
// a counter and wait for the next write. Each write restarts the timer, so the interval runs from
// the last write, whatever caused it.
constexpr int kRefreshInterval = 10000;
// After a write that failed: on Windows a reader that holds the file open keeps it from being
// replaced, and the change that the write was for should not wait for the next refresh.
constexpr int kRetryInterval = 1000;

// A label value of the text format: a backslash, a double quote and a line feed escaped.
QByteArray labelValue(const QString& text)
{
    QByteArray value;
    // Byte by byte is enough: in UTF-8 no byte of a longer character equals one of these three
    // ASCII characters. A"B becomes A\"B.
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"')
            value += '\\';
        value += c == '\n' ? QByteArray("\\n") : QByteArray(1, c);
    }
    return value;
}

struct Metric {
    const char* name;
    const char* type;
    const char* help;
};

} // namespace

StatusReport::StatusReport(engine::RelayPanel& panel, QString path, QObject* parent)
    : QObject(parent), PanelForwarder(panel), m_path(std::move(path)), m_refresh(new QTimer(this))
{
    connect(m_refresh, &QTimer::timeout, this, &StatusReport::write);
    // Nothing is written here: the first file comes with the first change, or after 10 s.
    m_refresh->start(kRefreshInterval);
}

// Without this last write the file would go on saying that the relay runs. Alerts that still stand
// remain in it.
StatusReport::~StatusReport()
{
    m_running = false;
    write();
}

void StatusReport::setEnabled(Command command, bool enabled)
{
    PanelForwarder::setEnabled(command, enabled);
    // An enabled Stop is taken as a running relay. A repeated call with the same value writes
    // nothing.
    if (command == Command::Stop && enabled != m_running) {
        m_running = enabled;
        write();
    }
}

void StatusReport::showState(const std::optional<engine::StampedNotice>& state)
{
    PanelForwarder::showState(state);
    // Each AllGood counts as one relayed message. There is no write here, so 50 messages between
    // two refreshes cost one write, not 50.
    if (state && state->notice == engine::Notice::AllGood) {
        ++m_relayed;
        m_lastRelay = state->at.toSecsSinceEpoch();
    }
}

void StatusReport::alertStands(engine::AlertSubject subject, const engine::StampedNotice& alert,
                               engine::AlertNews news)
{
    PanelForwarder::alertStands(subject, alert, news);
    // One more message that target 2 missed changes nothing here.
    if (news == engine::AlertNews::Begins) {
        // A subject has at most one alert: one that begins replaces the notice kept for it.
        m_alerts.insert_or_assign(subject, alert.notice);
        write();
    }
}

void StatusReport::alertEnds(engine::AlertSubject subject, const engine::StampedNotice& alert)
{
    PanelForwarder::alertEnds(subject, alert);
    m_alerts.erase(subject);
    write();
}

void StatusReport::countRestart()
{
    ++m_restarts;
}

QByteArray StatusReport::text() const
{
    const QByteArray labels = "source=\"" + labelValue(field(Field::SourceQueue)) +
                              "\",target1=\"" + labelValue(field(Field::Target1Queue)) +
                              "\",target2=\"" + labelValue(field(Field::Target2Queue)) + '"';
    QByteArray text;
    const auto family = [&](const Metric& metric) {
        text += QByteArray("# HELP ") + metric.name + ' ' + metric.help + "\n# TYPE " +
                metric.name + ' ' + metric.type + '\n';
    };
    // The braces are added here, so more must begin with its own comma. With the queues A, B and C
    // a running relay gives twinfeed_running{source="A",target1="B",target2="C"} 1.
    const auto sample = [&](const char* name, qint64 value, const QByteArray& more = {}) {
        text += name + ('{' + labels + more + "} ") + QByteArray::number(value) + '\n';
    };
    family({"twinfeed_running", "gauge", "Whether the relay runs (1) or is idle (0)."});
    sample("twinfeed_running", m_running ? 1 : 0);
    family({"twinfeed_messages_relayed_total", "counter",
            "Messages relayed since the program started."});
    sample("twinfeed_messages_relayed_total", m_relayed);
    family({"twinfeed_last_relay_timestamp_seconds", "gauge",
            "When the last message was relayed, in seconds since the epoch; 0 before the first."});
    sample("twinfeed_last_relay_timestamp_seconds", m_lastRelay);
    family({"twinfeed_alert", "gauge", "An alert that stands, by its text: 1 while it does."});
    for (const auto& [subject, notice] : m_alerts)
        sample("twinfeed_alert", 1,
               ",text=\"" + labelValue(QString::fromLatin1(engine::noticeText(notice)).trimmed()) +
                   '"');
    family({"twinfeed_restarts_total", "counter",
            "Starts pressed again after the relay stopped for a fault."});
    sample("twinfeed_restarts_total", m_restarts);
    return text;
}

void StatusReport::write()
{
    QSaveFile file(m_path);
    // The first step that fails skips the rest; without a successful commit the former file stays
    // as it was.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(text()) >= 0 && file.commit();
    const QString problem = written ? QString() : file.errorString();
    // The same problem at each retry gives one line. A write that succeeds clears m_problem, so a
    // later failure is told again.
    if (!problem.isEmpty() && problem != m_problem)
        printLine(stderr, "the status file " + m_path.toLocal8Bit() +
                              " cannot be written: " + problem.toLocal8Bit());
    m_problem = problem;
    m_refresh->start(written ? kRefreshInterval : kRetryInterval);
}

} // namespace app
