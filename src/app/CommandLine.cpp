// SPDX-License-Identifier: Apache-2.0
#include "app/CommandLine.h"

#include "engine/ClearSchedule.h"
#include "files/DefaultPaths.h"
#include "mq/MqiDefinitions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace app {

namespace {

// Turns the argument list into one CommandLine that holds either the options of a run or a text to
// print. Qt's parser goes first, then come stray arguments, help, version and the value of each
// option, and the first failure ends the parse with a usage error. Numbers pass through
// wholeNumber with a limit from the constants below. Nothing is printed and the process is not
// ended here: the caller acts on the outcome and output. The file named by --settings is read
// during the parse, so a bad one is refused before a run begins.
constexpr const char* kSynopsis =
    "twinfeed [-h|--help] [-v|--version] [--settings FILE] [--interval MS] [--log FILE] "
    "[--log-copy FILE] [--clear-time H:MM] [--start] [--headless] [--restart-after SECONDS] "
    "[--status-file FILE] [--syncpoint [--backout-threshold N] [--backout-queue NAME] "
    "[--keep-descriptor]] [--batch N]";

constexpr int kLargestInterval = 2147483647; // the largest interval a timer takes
constexpr int kLargestRestart = 86400;
constexpr int kHeadlessRestart = 10;
// A batch's unit of work holds a get and two puts per message: 1000 of them stay well within the
// 10000 uncommitted messages that a queue manager allows by default.
constexpr int kLargestBatch = 1000;
// Nine digits, which fit both the ten-digit pattern and the int result of wholeNumber; a limit
// passed to it must itself be an int.
constexpr int kLargestBackoutThreshold = 999999999;

// Qt's own options of a windowed program, which QApplication takes out of the arguments itself.
struct QtOption {
    const char* name;
    // Decides whether the parser takes the next argument as the value. With false for "platform",
    // the "offscreen" of "-platform offscreen" would be left over and refused as an unexpected
    // argument.
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {{"platform", true},      {"platformpluginpath", true},
                                   {"platformtheme", true}, {"plugin", true},
                                   {"qmljsdebugger", true}, {"qwindowgeometry", true},
                                   {"geometry", true},      {"qwindowicon", true},
                                   {"icon", true},          {"qwindowtitle", true},
                                   {"title", true},         {"session", true},
                                   {"display", true},       {"name", true},
                                   {"style", true},         {"stylesheet", true},
                                   {"reverse", false},      {"widgetcount", false},
                                   {"nograb", false},       {"dograb", false},
                                   {"sync", false}};

// A whole number from 0 to largest, written in digits only.
std::optional<int> wholeNumber(const QString& text, int largest)
{
    // Ten digits at most keep the value far inside a qint64, so the conversion below cannot
    // overflow. A sign or an empty text does not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    // Compared in 64 bits before the cast: 2147483648 has ten digits and passes the pattern, but
    // exceeds kLargestInterval and gives nullopt instead of a wrapped int.
    return value <= largest ? std::optional<int>(int(value)) : std::nullopt;
}

QString usageError(const QString& text)
{
    return QStringLiteral("twinfeed: ") + text;
}

} // namespace

// Fills one CommandLine in place and returns it at the first help, version or error. After an
// error its options may be partly filled, so they describe a run only when the outcome is Run.
CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-platform" is one option, as Qt spells its own; "-h" and "-v" stay what they are.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Relays messages from a source queue to two target queues.\n\n"
                       "Settings: --settings FILE, else the first twinfeed.ini found in the\n"
                       "current folder, in the program's folder, then in\n  ") +
        QDir::toNativeSeparators(files::userSettingsFolder() + QStringLiteral("/twinfeed.ini")) +
        QStringLiteral("\nThree or four lines: source queue, target queue 1, target queue 2 and\n"
                       "the start mode (AVTO starts at once). A file found that cannot be used\n"
                       "is said on standard error, and the default queues TEMP, TEMP_TAGET1\n"
                       "and TEMP_TAGET2 are taken."));
    const QCommandLineOption help({"h", "help"}, "Print this help and exit.");
    const QCommandLineOption version({"v", "version"}, "Print the version and exit.");
    const QCommandLineOption settings(
        "settings",
        "Read the settings from FILE instead of twinfeed.ini: three or four lines; no fourth line "
        "waits for Start, AVTO starts at once.",
        "FILE");
    const QCommandLineOption interval("interval",
                                      "Monitoring interval in milliseconds, 0 to 2147483647 "
                                      "(default 200); 0 relays one message at Start only.",
                                      "MS");
    const QCommandLineOption log("log", "Activity log path.", "FILE");
    const QCommandLineOption logCopy("log-copy", "Path of the daily log copy.", "FILE");
    const QCommandLineOption clearTime(
        "clear-time", "Time of the daily clear, h:mm or hh:mm from 0:00 to 23:59 (default 7:00).",
        "H:MM");
    const QCommandLineOption start("start", "Start relaying at once, as AVTO does.");
    const QCommandLineOption headless(
        "headless", "Run without a window: alerts to standard error, progress to standard output.");
    const QCommandLineOption restartAfter(
        "restart-after",
        "After the relay stops for a fault, press Start again after SECONDS, 0 to 86400; 0 never "
        "(default 0 with a window, 10 headless).",
        "SECONDS");
    const QCommandLineOption statusFile(
        "status-file",
        "Keep the relay's state in FILE for monitoring, in the Prometheus text format that the "
        "node exporter's textfile collector reads: rewritten every 10 s and at each change.",
        "FILE");
    const QCommandLineOption syncpoint(
        "syncpoint",
        "Relay each tick's messages as one unit of work: every message exactly once on each "
        "target, or still on the source.");
    const QCommandLineOption backoutThreshold(
        "backout-threshold",
        "With --syncpoint: a message backed out N times is poisoned and moved to the backout "
        "queue, or stops the relay; 0 never (default 5).",
        "N");
    const QCommandLineOption backoutQueue(
        "backout-queue",
        "With --syncpoint: the queue that poisoned messages are moved to (default: the source "
        "queue's backout requeue queue, where the queue manager has one).",
        "NAME");
    const QCommandLineOption keepDescriptor(
        "keep-descriptor",
        "With --syncpoint: the copies keep the source message's descriptor and context (MsgId, "
        "CorrelId, priority, persistence, expiry, format, reply-to, identity and origin).");
    const QCommandLineOption batch(
        "batch",
        "Relay up to N messages per tick, 1 to 1000 (default 1); with --syncpoint one unit of "
        "work each.",
        "N");
    parser.addOptions({help, version, settings, interval, log, logCopy, clearTime, start, headless,
                       restartAfter, statusFile, syncpoint, backoutThreshold, backoutQueue,
                       keepDescriptor, batch});
    // Registered so that the parser does not refuse them as unknown and so that --headless can
    // find them below. Their values are not read here.
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QLatin1String(qt.name));
        // A value name is what makes the parser expect a value; without one the option is a plain
        // switch.
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine line;
    // Returns a copy of line, so that a check can leave parse with "return fail(...)".
    const auto fail = [&line](const QString& text) {
        line.m_outcome = Outcome::UsageError;
        line.m_output = usageError(text);
        return line;
    };
    // parse reports a failure by its result, where process would print a message and exit by
    // itself, leaving no outcome to return.
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            // A single letter is shown with one dash and a longer name with two: "x" gives "-x",
            // "colour" gives "--colour".
            return fail(QStringLiteral("unknown option %1%2; usage: %3")
                            .arg(name.size() == 1 ? "-" : "--", name, QLatin1String(kSynopsis)));
        }
        // A value option at the end without its value, or a value given to a switch.
        const QString last = arguments.last();
        // Only the last argument can lack its value, because elsewhere the parser takes whatever
        // follows as the value. With "--interval" at the end the text says "--interval needs a
        // value MS". A new option that takes a value belongs in this list too, or it gets Qt's
        // general text below.
        for (const QCommandLineOption* option :
             {&settings, &interval, &log, &logCopy, &clearTime, &restartAfter, &statusFile,
              &backoutThreshold, &backoutQueue, &batch}) {
            const QString name = option->names().first();
            // Both spellings are compared, since the single-dash mode set above also accepts
            // "-interval".
            if (last == "--" + name || last == "-" + name)
                return fail(QStringLiteral("--%1 needs a value %2; usage: %3")
                                .arg(name, option->valueName(), QLatin1String(kSynopsis)));
        }
        // Reached for "--start=1", for instance, or for one of Qt's own options at the end without
        // its value.
        return fail(parser.errorText() + QStringLiteral(" Usage: ") + QLatin1String(kSynopsis));
    }
    // Checked ahead of help and version, so "--help extra" is a usage error and prints no help.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"; twinfeed takes options only: %2")
                        .arg(parser.positionalArguments().first(), QLatin1String(kSynopsis)));
    // Help wins over version when both are given, and neither looks at the other options' values:
    // "--help --interval abc" still prints the help.
    if (parser.isSet(help)) {
        line.m_outcome = Outcome::Help;
        // Qt names the program after argv[0], or not at all before an application object exists.
        const QString text = parser.helpText();
        // Keeps the text from the first line break on, so only Qt's own usage line is replaced.
        line.m_output = QStringLiteral("Usage: twinfeed [options]") + text.mid(text.indexOf('\n'));
        return line;
    }
    if (parser.isSet(version)) {
        line.m_outcome = Outcome::Version;
        // TWINFEED_VERSION has to be a string literal, as it is joined to its neighbours at
        // compile time.
        line.m_output = QStringLiteral("twinfeed " TWINFEED_VERSION " (Apache License 2.0)\n");
        return line;
    }

    StartOptions& options = line.m_options;
    options.headless = parser.isSet(headless);
    options.start = parser.isSet(start);
    if (options.headless) {
        for (const QtOption& qt : kQtOptions) {
            if (parser.isSet(QLatin1String(qt.name)))
                return fail(QStringLiteral("-%1 is an option of the window; --headless runs "
                                           "without one")
                                .arg(QLatin1String(qt.name)));
        }
    }
    if (parser.isSet(settings)) {
        const QString path = parser.value(settings);
        // Opened and read once: what cannot be read is told apart from what is no settings file.
        QFile file(path);
        // A failed open and a failed read both leave their error in file, so the one check below
        // covers both. An empty file that can be read is no error here and goes on to
        // SettingsFile::parse.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (file.error() != QFileDevice::NoError)
            return fail(
                QStringLiteral("--settings: cannot read \"%1\": %2").arg(path, file.errorString()));
        options.settings = files::SettingsFile::parse(path, bytes);
        // The outer optional is now set even if the content was unusable; the inner one tells. A
        // file named by the operator ends the parse when it cannot be used, with no fall back to
        // another file or to the default queues.
        if (!options.settings->settings)
            return fail(
                QStringLiteral("--settings: \"%1\": %2").arg(path, options.settings->problem));
    }
    if (parser.isSet(interval)) {
        // The text is kept as typed and wholeNumber only checks it, so "0200" stays "0200" in the
        // options.
        options.interval = parser.value(interval);
        if (!wholeNumber(*options.interval, kLargestInterval))
            return fail(QStringLiteral("--interval \"%1\": a whole number of milliseconds from 0 "
                                       "to %2 is allowed")
                            .arg(*options.interval)
                            .arg(kLargestInterval));
    }
    // Pairs each path option with the field it fills. Only an empty value, as from "--log=", is
    // refused; the path is not opened, so one that cannot be written passes here.
    for (const auto& [option, field] :
         {std::pair{&log, &options.logPath}, std::pair{&logCopy, &options.logCopyPath},
          std::pair{&statusFile, &options.statusFile}}) {
        if (!parser.isSet(*option))
            continue;
        *field = parser.value(*option);
        if ((*field)->isEmpty())
            return fail(QStringLiteral("--%1: a file path is needed").arg(option->names().first()));
    }
    if (parser.isSet(clearTime)) {
        options.clearTime = parser.value(clearTime);
        // Only whether a time comes back matters here; the field keeps the operator's text.
        if (!engine::ClearSchedule::timeOfDay(*options.clearTime))
            return fail(QStringLiteral("--clear-time \"%1\": a time h:mm or hh:mm from 0:00 to "
                                       "23:59 is allowed")
                            .arg(*options.clearTime));
    }
    // Needs options.headless, so it must come after that is set. "--headless" alone gives 10,
    // while "--headless --restart-after 0" gives 0, which turns the restart off.
    options.restartAfter = options.headless ? kHeadlessRestart : 0;
    if (parser.isSet(restartAfter)) {
        const std::optional<int> seconds = wholeNumber(parser.value(restartAfter), kLargestRestart);
        if (!seconds)
            return fail(QStringLiteral("--restart-after \"%1\": a whole number of seconds from 0 "
                                       "to %2 is allowed")
                            .arg(parser.value(restartAfter))
                            .arg(kLargestRestart));
        options.restartAfter = *seconds;
    }

    using engine::RelayModes;
    // Only the options given change a field; the others keep the defaults of RelayModes.
    RelayModes& modes = options.modes;
    if (parser.isSet(syncpoint))
        modes.delivery = RelayModes::Delivery::ExactlyOnce;
    // Comes before the values are read, so "--backout-threshold x" without --syncpoint is told
    // about the missing switch and not about the number. --batch is not listed because it also
    // works without --syncpoint.
    for (const QCommandLineOption* option : {&backoutThreshold, &backoutQueue, &keepDescriptor}) {
        if (parser.isSet(*option) && !parser.isSet(syncpoint))
            return fail(QStringLiteral("--%1 needs --syncpoint: only a unit of work %2")
                            .arg(option->names().first(),
                                 option == &keepDescriptor
                                     ? QStringLiteral("gets the context that the puts pass")
                                     : QStringLiteral("is backed out")));
    }
    if (parser.isSet(keepDescriptor))
        modes.descriptor = RelayModes::Descriptor::Kept;
    if (parser.isSet(backoutThreshold)) {
        const std::optional<int> count =
            wholeNumber(parser.value(backoutThreshold), kLargestBackoutThreshold);
        // Tests whether there is a number, not its value: 0 is allowed and is stored.
        if (!count)
            return fail(QStringLiteral("--backout-threshold \"%1\": a whole number from 0 to %2 "
                                       "is allowed")
                            .arg(parser.value(backoutThreshold))
                            .arg(kLargestBackoutThreshold));
        modes.backoutThreshold = *count;
    }
    if (parser.isSet(backoutQueue)) {
        // Trimmed before the length check, so blanks around a name do not count towards the limit
        // and a name of blanks alone is refused as empty. The error quotes the text as it was
        // given.
        modes.backoutQueue = parser.value(backoutQueue).trimmed();
        if (modes.backoutQueue.isEmpty() || modes.backoutQueue.size() > mq::MQ_Q_NAME_LENGTH)
            return fail(QStringLiteral("--backout-queue \"%1\": a queue name of 1 to %2 "
                                       "characters is needed")
                            .arg(parser.value(backoutQueue))
                            .arg(mq::MQ_Q_NAME_LENGTH));
    }
    if (parser.isSet(batch)) {
        const std::optional<int> count = wholeNumber(parser.value(batch), kLargestBatch);
        // wholeNumber accepts 0, so the lower limit of 1 needs its own test.
        if (!count || *count == 0)
            return fail(QStringLiteral("--batch \"%1\": a whole number from 1 to %2 is allowed")
                            .arg(parser.value(batch))
                            .arg(kLargestBatch));
        modes.batch = *count;
    }
    // The outcome is still the initial Run and the output still empty, since every other outcome
    // has returned above.
    return line;
}

} // namespace app
