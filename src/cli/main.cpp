// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm: the command-line tool of the embedded queue manager. Exit codes: 0 success, 1 the
// queue manager refused (its reason on standard error, with why the store cannot be opened or
// written when that is the reason) or the command failed, 2 usage error, 3 nothing to get. Every
// error names the command and its object: "twinfeed-qm define TEMP: MQRC_... (2100)".

#include "cli/CommandLine.h"
#include "cli/CommandSyntax.h"
#include "cli/DumpFormat.h"
#include "cli/MessageText.h"
#include "cli/QueueConnection.h"
#include "cli/TopicCommands.h"
#include "mq/Mqi.h"
#include "platform/Environment.h"
#include "platform/StandardStreams.h"
#include "platform/Terminal.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueAdmin.h"
#include "qmgr/QueueManager.h"
#include "qmgr/SqliteSettings.h"
#include "qmgr/StorePath.h"

#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace mq;
using cli::Refused;
using cli::require;

namespace {

// Thrown when a command fails for another cause than the queue manager's (a file it cannot read,
// no store where one must be): exit code 1, the cause on standard error.
struct Failed {
    std::string cause;
};

MQLONG choice(const cli::CommandLine& line, const std::string& option, const char* no,
              const char* yes, MQLONG noValue, MQLONG yesValue, MQLONG fallback)
{
    std::optional<std::string> text = line.value(option);
    if (!text)
        return fallback;
    if (*text == no)
        return noValue;
    if (*text == yes)
        return yesValue;
    throw cli::UsageError{line.command(), "--" + option + " is " + no + " or " + yes};
}

qmgr::QueueAttributes attributesFrom(const cli::CommandLine& line, qmgr::QueueAttributes a)
{
    a.maxQDepth = static_cast<MQLONG>(
        line.number("max-depth", 0, qmgr::QueueAttributes::kLargestMaxQDepth, a.maxQDepth));
    a.maxMsgLength = static_cast<MQLONG>(line.number(
        "max-msg-length", 0, qmgr::QueueAttributes::kLargestMaxMsgLength, a.maxMsgLength));
    a.inhibitPut = choice(line, "put", "enabled", "inhibited", MQQA_PUT_ALLOWED, MQQA_PUT_INHIBITED,
                          a.inhibitPut);
    a.inhibitGet = choice(line, "get", "enabled", "inhibited", MQQA_GET_ALLOWED, MQQA_GET_INHIBITED,
                          a.inhibitGet);
    a.defPriority = static_cast<MQLONG>(line.number("priority", 0, MQPRI_MAX, a.defPriority));
    a.defPersistence = choice(line, "persistence", "no", "yes", MQPER_NOT_PERSISTENT,
                              MQPER_PERSISTENT, a.defPersistence);
    a.backoutThreshold = static_cast<MQLONG>(
        line.number("backout-threshold", 0, qmgr::QueueAttributes::kLargestBackoutThreshold,
                    a.backoutThreshold));
    a.backoutRequeueQName = line.value("backout-queue").value_or(a.backoutRequeueQName);
    return a;
}

void write(const void* data, std::size_t size)
{
    std::fwrite(data, 1, size, stdout);
}

void write(const std::string& text)
{
    write(text.data(), text.size());
}

void writeLine(const std::string& text)
{
    write(text.data(), text.size());
    write("\n", 1);
}

// The queue a command names. A name longer than the MQI's field is refused, never cut: its first
// 48 characters would name another queue.
const std::string& queueName(const cli::CommandLine& line)
{
    const std::string& name = line.arguments()[0];
    if (name.size() > MQ_Q_NAME_LENGTH)
        throw cli::UsageError{line.command(), "the queue name " + name + " is longer than " +
                                                  std::to_string(MQ_Q_NAME_LENGTH) + " characters"};
    return name;
}

// The depth as the MQI counts it, then what units of work hold: "available A uncommitted-puts P
// uncommitted-gets G" (the depth is A + P).
std::string heldText(const qmgr::QueueInfo& queue)
{
    return "available " + std::to_string(queue.depth - queue.uncommittedPuts) +
           " uncommitted-puts " + std::to_string(queue.uncommittedPuts) + " uncommitted-gets " +
           std::to_string(queue.uncommittedGets);
}

// The store must be there for a command that only reads (list, depth, browse, dump without
// --remove, qmgr without an option): the queue manager would make one. Called once its arguments
// are known to be right.
void requireStore()
{
    const std::string path = qmgr::resolveStorePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw Failed{"there is no store at " + path};
}

const char* inhibited(bool value)
{
    return value ? "inhibited" : "enabled";
}

// The queues that PATTERN names: the queue of that name, or with a trailing * as in runmqsc
// every queue whose name begins with what comes before it; every queue without one.
void list(const cli::CommandLine& line, qmgr::QueueAdmin& admin)
{
    std::string pattern = line.arguments().empty() ? "*" : line.arguments()[0];
    const bool prefix = !pattern.empty() && pattern.back() == '*';
    if (prefix)
        pattern.pop_back();
    if (pattern.find('*') != std::string::npos)
        throw cli::UsageError{"list", "a pattern has * only at its end"};
    requireStore();
    std::vector<qmgr::QueueInfo> queues;
    require(admin.listQueues(queues));
    for (const qmgr::QueueInfo& queue : queues) {
        if (prefix ? queue.name.rfind(pattern, 0) != 0 : queue.name != pattern)
            continue;
        const qmgr::QueueAttributes& a = queue.attributes;
        const bool putInhibited = a.inhibitPut == MQQA_PUT_INHIBITED;
        const bool getInhibited = a.inhibitGet == MQQA_GET_INHIBITED;
        if (line.has("json")) {
            write(cli::messageText::queueJson(queue));
            continue;
        }
        writeLine(queue.name + " depth " + std::to_string(queue.depth) + " " + heldText(queue) +
                  " max-depth " + std::to_string(a.maxQDepth) + " max-msg-length " +
                  std::to_string(a.maxMsgLength) + " put " + inhibited(putInhibited) + " get " +
                  inhibited(getInhibited) + " priority " + std::to_string(a.defPriority) +
                  " persistence " + (a.defPersistence == MQPER_PERSISTENT ? "yes" : "no") +
                  cli::messageText::extraAttributesText(a));
    }
}

// The depth and the open handles of every process.
void status(const cli::CommandLine& line, qmgr::QueueAdmin& admin)
{
    const std::string& queue = queueName(line);
    requireStore();
    qmgr::QueueInfo info;
    require(admin.queueStatus(queue, info));
    if (line.has("json"))
        write(cli::messageText::queueStatusJson(info));
    else
        writeLine(info.name + " depth " + std::to_string(info.depth) + " " + heldText(info) +
                  " open-input " + std::to_string(info.openInputCount) + " open-output " +
                  std::to_string(info.openOutputCount));
}

// A text option into a blank-padded MQCHAR field; longer than the field is a usage error.
void setText(const cli::CommandLine& line, const char* option, MQCHAR* field, std::size_t size)
{
    std::optional<std::string> text = line.value(option);
    if (!text)
        return;
    if (text->size() > size)
        throw cli::UsageError{line.command(), std::string("--") + option + " has at most " +
                                                  std::to_string(size) + " characters"};
    std::memset(field, ' ', size);
    std::memcpy(field, text->data(), text->size());
}

// --msg-id or --correl-id: 48 hex digits are the 24 bytes, any other text of at most 24 bytes is
// those bytes padded with NULs.
void setIdentifier(const cli::CommandLine& line, const char* option, MQBYTE* field)
{
    std::optional<std::string> text = line.value(option);
    if (!text)
        return;
    std::optional<std::string> bytes = cli::messageText::fromHex(*text);
    if (!bytes || bytes->size() != MQ_MSG_ID_LENGTH)
        bytes = *text;
    if (bytes->size() > MQ_MSG_ID_LENGTH)
        throw cli::UsageError{line.command(), std::string("--") + option + " is " +
                                                  std::to_string(2 * MQ_MSG_ID_LENGTH) +
                                                  " hex digits or a text of at most " +
                                                  std::to_string(MQ_MSG_ID_LENGTH) + " bytes"};
    std::memset(field, 0, MQ_MSG_ID_LENGTH);
    std::memcpy(field, bytes->data(), bytes->size());
}

MQLONG messageType(const cli::CommandLine& line)
{
    std::optional<std::string> text = line.value("msg-type");
    for (auto [name, value] :
         {std::pair{"datagram", MQMT_DATAGRAM}, std::pair{"request", MQMT_REQUEST},
          std::pair{"reply", MQMT_REPLY}, std::pair{"report", MQMT_REPORT}})
        if (text == name)
            return value;
    return static_cast<MQLONG>(line.number("msg-type", 1, 999999999, MQMT_DATAGRAM));
}

// The descriptor of each message put: the options given, the queue's defaults for the others.
MQMD putDescriptor(const cli::CommandLine& line)
{
    MQMD md = MQMD_DEFAULT;
    std::memcpy(md.Format, MQFMT_STRING, sizeof md.Format);
    setText(line, "format", md.Format, sizeof md.Format);
    setText(line, "reply-to-q", md.ReplyToQ, sizeof md.ReplyToQ);
    setText(line, "reply-to-qmgr", md.ReplyToQMgr, sizeof md.ReplyToQMgr);
    setIdentifier(line, "msg-id", md.MsgId);
    setIdentifier(line, "correl-id", md.CorrelId);
    md.MsgType = messageType(line);
    md.Priority =
        static_cast<MQLONG>(line.number("priority", 0, MQPRI_MAX, MQPRI_PRIORITY_AS_Q_DEF));
    md.Persistence = choice(line, "persistence", "no", "yes", MQPER_NOT_PERSISTENT,
                            MQPER_PERSISTENT, MQPER_PERSISTENCE_AS_Q_DEF);
    md.Expiry = line.value("expiry") == "unlimited"
                    ? MQEI_UNLIMITED
                    : static_cast<MQLONG>(line.number("expiry", 1, INT32_MAX, MQEI_UNLIMITED));
    return md;
}

// The lines of text, each without its line feed; a last line without one counts too.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void put(const cli::CommandLine& line)
{
    const std::vector<std::string>& texts = line.arguments();
    const std::string& queue = queueName(line);
    if (line.has("file") && texts.size() > 1)
        throw cli::UsageError{"put", "TEXT and --file exclude each other"};
    if (line.has("lines") && texts.size() > 1)
        throw cli::UsageError{"put", "--lines goes with --file or standard input"};
    const MQMD descriptor = putDescriptor(line);
    std::vector<std::string> messages(texts.begin() + 1, texts.end());
    if (std::optional<std::string> file = line.value("file")) {
        std::ifstream in(*file, std::ios::binary);
        // Not a usage error: the command was right, the file is not there for it.
        if (!in)
            throw Failed{"cannot read " + *file + ": " + std::strerror(errno)};
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad())
            throw Failed{"cannot read " + *file + ": " + std::strerror(errno)};
        if (line.has("lines"))
            messages = linesOf(bytes);
        else
            messages.push_back(std::move(bytes));
    } else if (messages.empty()) {
        messages =
            linesOf({std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()});
    }
    cli::QueueConnection connection;
    const MQHOBJ hobj = connection.open(queue, MQOO_OUTPUT);
    for (const std::string& message : messages) {
        MQMD md = descriptor;
        connection.put(hobj, md, MQPMO_NONE, message);
    }
}

// How browse and get show each message.
struct Shown {
    enum class Data { Text, Hex, Raw, Json };
    Data data = Data::Text;
    bool described = false;
};

Shown shownBy(const cli::CommandLine& line)
{
    const int forms = line.has("hex") + line.has("raw") + line.has("json");
    if (forms > 1 || (line.has("describe") && (line.has("raw") || line.has("json"))))
        throw cli::UsageError{line.command(), "--hex, --raw and --json exclude each other, and "
                                              "--describe goes with --hex alone"};
    Shown shown;
    shown.described = line.has("describe");
    if (line.has("hex"))
        shown.data = Shown::Data::Hex;
    else if (line.has("raw"))
        shown.data = Shown::Data::Raw;
    else if (line.has("json"))
        shown.data = Shown::Data::Json;
    return shown;
}

// One message as asked, with its properties for --describe and --json; data that is not
// printable text goes to the terminal in hex.
void show(const Shown& shown, const MQMD& md, const std::string& data,
          const std::vector<qmgr::MessageProperty>& properties, bool summarised)
{
    namespace text = cli::messageText;
    if (shown.data == Shown::Data::Json) {
        write(text::json(md, data, properties));
        return;
    }
    if (shown.described)
        write(text::description(md, data.size()) + text::propertyLines(properties));
    else if (summarised)
        write(text::summary(md, data.size()));
    const bool raw = shown.data == Shown::Data::Raw && !platform::standardOutputIsTerminal();
    if (raw)
        write(data.data(), data.size());
    else if (shown.data == Shown::Data::Text && text::printable(data))
        writeLine(data);
    else
        write(text::hexDump(data));
    if (summarised || shown.described)
        writeLine("");
}

// The MsgId and CorrelId of --msg-id and --correl-id in md, to select by.
void selectBy(const cli::CommandLine& line, MQMD& md)
{
    for (auto [option, field] :
         {std::pair{"msg-id", md.MsgId}, std::pair{"correl-id", md.CorrelId}}) {
        std::optional<std::string> text = line.value(option);
        if (!text)
            continue;
        std::optional<std::string> bytes = cli::messageText::fromHex(*text);
        if (!bytes || bytes->size() != MQ_MSG_ID_LENGTH)
            throw cli::UsageError{line.command(), std::string("--") + option + " needs " +
                                                      std::to_string(2 * MQ_MSG_ID_LENGTH) +
                                                      " hex digits"};
        std::memcpy(field, bytes->data(), MQ_MSG_ID_LENGTH);
    }
}

// The number of messages browsed or got: at most --count (1 for get, all for browse) or all.
long long take(const cli::CommandLine& line, bool browsing)
{
    if (line.has("count") && line.has("all"))
        throw cli::UsageError{line.command(), "--count and --all exclude each other"};
    if (line.has("all"))
        return -1;
    return line.number("count", 1, INT32_MAX, browsing ? -1 : 1);
}

// The number of messages shown.
long long browseOrGet(const cli::CommandLine& line, bool browsing)
{
    const Shown shown = shownBy(line);
    const long long count = take(line, browsing);
    const long long wait = line.number("wait", 0, INT32_MAX, 0);
    MQMD selection = MQMD_DEFAULT;
    selectBy(line, selection);
    const std::string& queue = queueName(line);
    if (browsing)
        requireStore();
    cli::QueueConnection connection;
    const MQHOBJ hobj = connection.open(queue, browsing ? MQOO_BROWSE : MQOO_INPUT_AS_Q_DEF);
    MQLONG options = browsing ? MQGMO_BROWSE_NEXT : MQGMO_NO_SYNCPOINT;
    if (wait > 0)
        options |= MQGMO_WAIT;
    MQMD md;
    std::string data;
    long long shownCount = 0;
    for (; shownCount != count; ++shownCount) {
        md = selection;
        if (!connection.get(hobj, options, static_cast<MQLONG>(wait), md, data))
            break;
        show(shown, md, data, connection.properties(), browsing);
        std::fflush(stdout);
    }
    return shownCount;
}

// Copies or moves messages from the first queue named to the second, in one unit of work: each
// put with the descriptor got (MsgId and every context field by MQPMO_SET_ALL_CONTEXT) and its
// properties, and for
// a move each got from the first queue in the same unit of work, so that a kill at any moment
// leaves every message in one of the queues. The number of messages copied or moved.
long long copyOrMove(const cli::CommandLine& line, bool moving)
{
    const long long count = take(line, true);
    MQMD selection = MQMD_DEFAULT;
    selectBy(line, selection);
    const std::string& from = queueName(line);
    const std::string to = line.arguments()[1];
    if (to.size() > MQ_Q_NAME_LENGTH)
        throw cli::UsageError{line.command(), "the queue name " + to + " is longer than " +
                                                  std::to_string(MQ_Q_NAME_LENGTH) + " characters"};
    if (to == from)
        throw cli::UsageError{line.command(), "FROM and TO are one queue"};
    cli::QueueConnection connection;
    const MQHOBJ in = connection.open(from, moving ? MQOO_INPUT_AS_Q_DEF : MQOO_BROWSE);
    const MQHOBJ out = connection.open(to, MQOO_OUTPUT | MQOO_SET_ALL_CONTEXT);
    const MQLONG getOptions = moving ? MQGMO_SYNCPOINT : MQGMO_BROWSE_NEXT;
    MQMD md;
    std::string data;
    long long done = 0;
    for (; done != count; ++done) {
        md = selection;
        if (!connection.get(in, getOptions, 0, md, data))
            break;
        connection.put(out, md, MQPMO_SYNCPOINT | MQPMO_SET_ALL_CONTEXT, data,
                       cli::QueueConnection::Properties::OfLastGet);
    }
    connection.commit();
    return done;
}

// The whole file, or Failed with why.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Not a usage error: the command was right, the file is not there for it.
    if (!in)
        throw Failed{"cannot read " + path + ": " + std::strerror(errno)};
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw Failed{"cannot read " + path + ": " + std::strerror(errno)};
    return bytes;
}

// Writes the messages of the queue to the dump file (whole, or not at all: QSaveFile); with
// --remove they are got in a unit of work committed once the file is, so that a kill leaves each
// message on the queue, in the file, or both, never in neither. A message with properties is
// refused. The number dumped.
long long dump(const cli::CommandLine& line)
{
    const bool removing = line.has("remove");
    const long long count = line.number("count", 1, INT32_MAX, -1);
    const std::string& queue = queueName(line);
    const std::string& path = line.arguments()[1];
    if (!removing)
        requireStore();
    cli::QueueConnection connection;
    const MQHOBJ hobj = connection.open(queue, removing ? MQOO_INPUT_AS_Q_DEF : MQOO_BROWSE);
    std::string text = cli::dumpFormat::header(queue);
    MQMD md;
    std::string data;
    long long dumped = 0;
    while (dumped != count) {
        md = MQMD_DEFAULT;
        if (!connection.get(hobj, removing ? MQGMO_SYNCPOINT : MQGMO_BROWSE_NEXT, 0, md, data))
            break;
        // Refused rather than dumped without them (and, with --remove, lost).
        if (!connection.properties().empty())
            throw Failed{"message " + std::to_string(dumped + 1) +
                         " has message properties, which the dump format does not hold; nothing "
                         "dumped"};
        text += cli::dumpFormat::record(md, data, ++dumped);
    }
    text += cli::dumpFormat::trailer(dumped);
    QSaveFile file(QString::fromLocal8Bit(path.data(), qsizetype(path.size())));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) < 0 ||
        !file.commit())
        throw Failed{"cannot write " + path + ": " + file.errorString().toStdString()};
    if (removing)
        connection.commit();
    return dumped;
}

// Puts the messages of a dump file in one unit of work: every one or, when the file is not a
// dump of this version or a record is damaged, none. The number loaded.
long long load(const cli::CommandLine& line)
{
    const std::string& queue = queueName(line);
    const std::string& path = line.arguments()[1];
    std::vector<cli::dumpFormat::Message> messages;
    try {
        messages = cli::dumpFormat::parse(readFile(path));
    } catch (const cli::dumpFormat::Damaged& damaged) {
        throw Failed{path + ":" + std::to_string(damaged.line) + ": " + damaged.what +
                     "; nothing loaded"};
    }
    // Else the queue manager gives each message this program's context, as to any put.
    const bool keepContext = line.has("keep-context");
    cli::QueueConnection connection;
    const MQHOBJ hobj =
        connection.open(queue, MQOO_OUTPUT | (keepContext ? MQOO_SET_ALL_CONTEXT : 0));
    for (cli::dumpFormat::Message& message : messages)
        connection.put(hobj, message.md,
                       MQPMO_SYNCPOINT | (keepContext ? MQPMO_SET_ALL_CONTEXT : MQPMO_NONE),
                       message.data);
    connection.commit();
    return static_cast<long long>(messages.size());
}

// The exit code.
int run(const cli::CommandLine& line, const cli::CommandSyntax& syntax)
{
    const std::string& command = line.command();
    line.expect(syntax.minimumArguments, syntax.maximumArguments, syntax.options);
    if (std::optional<std::string> store = line.value("store"))
        platform::setEnvironmentVariable("TWINFEED_QM_STORE", store->c_str());
    qmgr::QueueManager::instance().reportStoreProblems(false); // said with the reason instead
    qmgr::QueueAdmin admin;
    if (cli::isTopicCommand(command)) {
        cli::runTopicCommand(line);
    } else if (command == "define" || command == "alter") {
        if (line.has("replace") && line.has("if-missing"))
            throw cli::UsageError{command, "--replace and --if-missing exclude each other"};
        const std::string& queue = queueName(line);
        qmgr::QueueInfo info;
        if (command == "alter")
            require(admin.queueInfo(queue, info));
        qmgr::QueueAttributes attributes = attributesFrom(line, info.attributes);
        MQLONG reason = command == "define" ? admin.defineQueue(queue, attributes)
                                            : admin.alterQueue(queue, attributes);
        if (reason == MQRC_OBJECT_ALREADY_EXISTS && line.has("if-missing"))
            reason = MQRC_NONE;
        else if (reason == MQRC_OBJECT_ALREADY_EXISTS && line.has("replace"))
            reason = admin.alterQueue(queue, attributes);
        require(reason);
    } else if (command == "delete") {
        require(admin.deleteQueue(queueName(line), line.has("purge")));
    } else if (command == "list") {
        list(line, admin);
    } else if (command == "status") {
        status(line, admin);
    } else if (command == "depth") {
        const std::string& queue = queueName(line);
        requireStore();
        qmgr::QueueInfo info;
        require(admin.queueInfo(queue, info));
        // The number alone while no unit of work holds messages of the queue.
        const bool held = info.uncommittedPuts > 0 || info.uncommittedGets > 0;
        writeLine(std::to_string(info.depth) + (held ? " " + heldText(info) : ""));
    } else if (command == "put") {
        put(line);
    } else if (command == "browse") {
        browseOrGet(line, true);
    } else if (command == "get") {
        if (browseOrGet(line, false) == 0)
            return 3;
    } else if (command == "copy" || command == "move") {
        writeLine(std::to_string(copyOrMove(line, command == "move")));
    } else if (command == "dump") {
        writeLine(std::to_string(dump(line)));
    } else if (command == "load") {
        writeLine(std::to_string(load(line)));
    } else if (command == "clear") {
        std::int64_t removed = 0;
        require(admin.clearQueue(queueName(line), removed));
        writeLine(std::to_string(removed));
    } else if (command == "qmgr") {
        if (line.has("max-uncommitted-msgs"))
            require(admin.setMaxUncommittedMsgs(static_cast<MQLONG>(line.number(
                "max-uncommitted-msgs", 1, qmgr::QueueAdmin::kLargestMaxUncommittedMsgs, 0))));
        if (std::optional<std::string> name = line.value("dead-letter-queue"))
            require(admin.setDeadLetterQName(*name));
        if (!line.has("max-uncommitted-msgs") && !line.has("dead-letter-queue"))
            requireStore();
        qmgr::QueueManagerInfo info;
        require(admin.queueManagerInfo(info));
        writeLine(
            std::string(qmgr::QueueManager::kName) + (info.stopped ? " stopped" : " running") +
            " max-uncommitted-msgs " + std::to_string(info.maxUncommittedMsgs) +
            (info.deadLetterQName.empty() ? "" : " dead-letter-queue " + info.deadLetterQName));
    } else if (command == "stop" || command == "start") {
        require(command == "stop" ? admin.stopQueueManager() : admin.startQueueManager());
    }
    return 0;
}

// What an error begins with: the program, the command and its object, e.g. "twinfeed-qm define
// TEMP", or the program alone when no command could be told.
std::string errorPrefix(const std::optional<cli::CommandLine>& line)
{
    if (!line)
        return "twinfeed-qm";
    const cli::CommandSyntax* syntax = cli::CommandSyntax::find(line->command());
    std::string prefix = "twinfeed-qm " + line->command();
    const std::size_t objects = syntax ? syntax->objects : 0;
    for (std::size_t i = 0; i < objects && i < line->arguments().size(); ++i)
        prefix += " " + line->arguments()[i];
    return prefix;
}

int usageError(const cli::UsageError& error)
{
    const cli::CommandSyntax* syntax = cli::CommandSyntax::find(error.command);
    if (!syntax) {
        std::cerr << "twinfeed-qm: "
                  << (error.command.empty() ? error.message : "unknown command " + error.command)
                  << "\nusage: twinfeed-qm COMMAND [ARGUMENTS] [--store PATH]\n"
                     "Try 'twinfeed-qm --help'.\n";
    } else {
        std::cerr << "twinfeed-qm " << syntax->name << ": " << error.message
                  << "\nusage: twinfeed-qm " << syntax->usage << "\nTry 'twinfeed-qm "
                  << syntax->name << " --help'.\n";
    }
    return 2;
}

int finished(int code)
{
    return std::fflush(stdout) == 0 ? code : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qmgr::configureSqliteForProgram();
    platform::useBinaryStandardStreams();
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(cli::CommandSyntax::programUsage().c_str(), stdout);
        return finished(0);
    }
    if (first == "--version" || first == "-v") {
        std::fputs("twinfeed-qm " TWINFEED_VERSION "\n", stdout);
        return finished(0);
    }
    std::optional<cli::CommandLine> line;
    try {
        line.emplace(argc, argv, cli::CommandSyntax::valueOptions(), cli::CommandSyntax::flags());
        const cli::CommandSyntax* syntax = cli::CommandSyntax::find(line->command());
        if (!syntax)
            throw cli::UsageError{line->command(), {}};
        if (line->has("help")) {
            std::fputs(
                ("usage: twinfeed-qm " + syntax->usage + "\n\n" + syntax->help + "\n").c_str(),
                stdout);
            return finished(0);
        }
        return finished(run(*line, *syntax));
    } catch (const cli::UsageError& error) {
        return usageError(error);
    } catch (const Refused& refused) {
        std::fflush(stdout);
        std::cerr << errorPrefix(line) << ": " << reasonText(refused.reason);
        std::string problem = qmgr::QueueManager::instance().storeProblem();
        bool storeReason =
            refused.reason == MQRC_Q_MGR_NOT_AVAILABLE || refused.reason == MQRC_RESOURCE_PROBLEM;
        if (storeReason && !problem.empty())
            std::cerr << ": " << problem;
        std::cerr << "\n";
        return 1;
    } catch (const Failed& failed) {
        std::fflush(stdout);
        std::cerr << errorPrefix(line) << ": " << failed.cause << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::cerr << errorPrefix(line) << ": " << error.what() << "\n";
        return 1;
    }
}
