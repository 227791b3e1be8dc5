// SPDX-License-Identifier: Apache-2.0
#include "app/ServiceCommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace app {

namespace {

// Resolved against the folder current at the call, so it has to run in the installing process, not
// in the service.
QString absolute(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

// One pass takes out the service's own options and collects the rest in order; the action then
// decides which combinations are allowed and what the relay gets. The first error ends the parse.
ServiceCommandLine ServiceCommandLine::parse(const QStringList& arguments)
{
    ServiceCommandLine line;
    line.m_relayLine = arguments;
    const auto fail = [&line](const QString& text) {
        line.m_error = QStringLiteral("twinfeed: ") + text;
        return line;
    };
    QStringList options;             // the relay's
    // Positions, not copies, so that the paths can be rewritten in place; they hold because
    // options is only appended to.
    QList<qsizetype> pathsInOptions; // where the values of the path options stand among them
    bool startGiven = false;
    bool storeGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // From here on nothing is read as an option, so a --service after it is no action.
        if (argument == QLatin1String("--")) {
            options << arguments.mid(i);
            break;
        }
        // A lone "-" is not an option. For anything that is not one, the name stays empty and
        // matches none of the cases below.
        const bool isOption = argument.size() > 1 && argument.startsWith('-');
        const QString spelt =
            isOption ? argument.mid(argument.startsWith("--") ? 2 : 1) : QString();
        // Cut at the first "=": --store=a=b gives the name store and the value a=b. Without one,
        // left(-1) returns the whole text.
        const qsizetype equals = spelt.indexOf('=');
        const QString name = spelt.left(equals);
        // Call it at most once per option: without "=" it moves i on to the next argument, which
        // is taken even if it starts with a dash.
        const auto value = [&]() -> std::optional<QString> {
            if (equals >= 0)
                return spelt.mid(equals + 1);
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        if (const Action action = name == QLatin1String("install-service")     ? Action::Install
                                  : name == QLatin1String("uninstall-service") ? Action::Uninstall
                                  : name == QLatin1String("service")           ? Action::Run
                                                                               : Action::None;
            action != Action::None) {
            if (equals >= 0)
                return fail(QStringLiteral("--%1 takes no value").arg(name));
            // The same action given twice is accepted.
            if (line.m_action != Action::None && line.m_action != action)
                return fail(QStringLiteral("--install-service, --uninstall-service and --service "
                                           "go one at a time"));
            line.m_action = action;
        } else if (name == QLatin1String("store")) {
            const std::optional<QString> store = value();
            if (!store || store->isEmpty())
                return fail(QStringLiteral("--store needs a value FILE"));
            line.m_store = *store;
            storeGiven = true;
        } else if (name == QLatin1String("service-start")) {
            const std::optional<QString> start = value();
            // A missing value equals neither word, so it ends in the error too, shown as "".
            if (start == QLatin1String("auto"))
                line.m_start = Start::Automatic;
            else if (start == QLatin1String("demand"))
                line.m_start = Start::OnDemand;
            else
                return fail(QStringLiteral("--service-start \"%1\": auto (at boot) or demand is "
                                           "allowed")
                                .arg(start.value_or(QString())));
            startGiven = true;
        } else if (name == QLatin1String("settings") || name == QLatin1String("log") ||
                   name == QLatin1String("log-copy")) {
            line.m_settingsGiven |= name == QLatin1String("settings");
            // Brought to one form, name and value as two entries: -log=x becomes --log and x. The
            // value then has a position of its own to be made absolute. Without a value the name
            // stands alone.
            options << QStringLiteral("--") + name;
            if (const std::optional<QString> path = value()) {
                pathsInOptions << options.size();
                options << *path;
            }
        } else {
            options << argument;
        }
    }

    // Checked after the loop, since an option may stand before its action, as in --store FILE
    // --install-service.
    switch (line.m_action) {
    case Action::None:
        if (startGiven || storeGiven)
            return fail(QStringLiteral("--store and --service-start are options of "
                                       "--install-service"));
        break;
    case Action::Uninstall:
        if (startGiven || storeGiven || !options.isEmpty())
            return fail(QStringLiteral("--uninstall-service takes no other option"));
        break;
    case Action::Run:
        if (startGiven)
            return fail(QStringLiteral("--service-start is an option of --install-service"));
        // Paths stay as written here; it is installing that makes them absolute.
        line.m_relayOptions = options;
        break;
    case Action::Install:
        // An empty path stays as it is, for CommandLine to refuse.
        for (const qsizetype index : pathsInOptions) {
            if (!options[index].isEmpty())
                options[index] = absolute(options[index]);
        }
        if (storeGiven)
            line.m_store = absolute(line.m_store);
        line.m_relayOptions = options;
        // The two fixed options go in front: behind a "--" among the relay's options they would no
        // longer be read as options. value(0) gives an empty string if there are no arguments at
        // all.
        line.m_relayLine = QStringList{arguments.value(0), QStringLiteral("--headless"),
                                       QStringLiteral("--start")} +
                           options;
        break;
    }
    return line;
}

QStringList ServiceCommandLine::relayOptions(const QString& defaultSettings) const
{
    if (m_action != Action::Install || m_settingsGiven)
        return m_relayOptions;
    // In front for the same reason, a possible "--" in the options.
    return QStringList{QStringLiteral("--settings"), defaultSettings} + m_relayOptions;
}

QString ServiceCommandLine::helpText()
{
    // This parser only formats the text and parses nothing. Its usage lines are cut off by
    // starting at the first indented line; were there none, indexOf would give -1 and the whole
    // text would stay.
    QCommandLineParser parser;
    parser.addOptions({
        {"install-service",
         "Register the Windows service \"Twinfeed\", which runs the relay headless with the "
         "options "
         "given, its settings from %ProgramData%\\Twinfeed\\twinfeed.ini unless --settings names "
         "a file. Run as an administrator."},
        {"service-start",
         "With --install-service: start the service at boot (auto, the default) or on demand.",
         "auto|demand"},
        {"store",
         "With --install-service: the embedded queue manager's store of the service (default "
         "TWINFEED_QM_STORE, else the service account's own).",
         "FILE"},
        {"uninstall-service", "Stop the Windows service and remove it."},
    });
    const QString text = parser.helpText();
    return QStringLiteral("\nWindows service:\n") +
           text.mid(text.indexOf(QLatin1String("\n  ")) + 1);
}

} // namespace app
