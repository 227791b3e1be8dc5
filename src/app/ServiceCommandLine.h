// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The Windows service's part of twinfeed's command line, found before the relay's own options,
// which stay for CommandLine:
//   --install-service [--service-start auto|demand] [--store FILE] [relay options]
//   --uninstall-service
//   --service [--store FILE] [relay options]   (what the service control manager runs)
// The options are spelt as QCommandLineParser reads them: -name or --name, the value after "=" or
// as the next argument.
class ServiceCommandLine {
public:
    enum class Action { None, Install, Uninstall, Run };
    enum class Start { Automatic, OnDemand };

    // arguments[0] is the program.
    static ServiceCommandLine parse(const QStringList& arguments);
    // The service's options for --help.
    static QString helpText();

    Action action() const { return m_action; }
    // A one-line usage error for standard error, or empty.
    const QString& error() const { return m_error; }
    // What CommandLine is to check: for --install-service the program, --headless --start and the
    // relay's options, as the service will run the relay; otherwise the arguments as given, which
    // hold no service option without an action.
    const QStringList& relayLine() const { return m_relayLine; }
    // The relay's options, as the service runs them. For --install-service the paths of
    // --settings, --log and --log-copy are made absolute, as the service runs in a folder of its
    // own, and a --settings FILE is added where none was given.
    QStringList relayOptions(const QString& defaultSettings) const;
    bool settingsGiven() const { return m_settingsGiven; }
    // The store that --store named (absolute for --install-service), or empty.
    const QString& store() const { return m_store; }
    Start start() const { return m_start; }

private:
    Action m_action = Action::None;
    QString m_error;
    QStringList m_relayLine;
    QStringList m_relayOptions;
    bool m_settingsGiven = false;
    QString m_store;
    Start m_start = Start::Automatic;
};

} // namespace app
