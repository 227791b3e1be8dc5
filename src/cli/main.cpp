// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm: the command-line tool of the embedded queue manager. Exit codes: 0 success, 1 the
// queue manager refused (its reason on standard error, with why the store cannot be opened or
// written when that is the reason) or the command failed, 2 usage error, 3 nothing to get. Every
// error names the command and its object: "twinfeed-qm define TEMP: MQRC_... (2100)".

#include "cli/CommandLine.h"
#include "cli/CommandSyntax.h"
#include "mq/Mqi.h"
#include "platform/Environment.h"
#include "platform/StandardStreams.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueAdmin.h"
#include "qmgr/QueueManager.h"
#include "qmgr/StorePath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace mq;

namespace {

// Thrown when a command fails for another cause than the queue manager's (a file it cannot read,
// no store where one must be): exit code 1, the cause on standard error.
struct Failed {
    std::string cause;
};

// Thrown when the queue manager refuses: exit code 1.
struct Refused {
    MQLONG reason;
};

void require(MQLONG reason)
{
    if (reason != MQRC_NONE)
        throw Refused{reason};
}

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
    return a;
}

void write(const void* data, std::size_t size)
{
    std::fwrite(data, 1, size, stdout);
}

void writeLine(const std::string& text)
{
    write(text.data(), text.size());
    write("\n", 1);
}

std::string hex(const MQBYTE* bytes, std::size_t size)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0xf]);
    }
    return text;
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

// One connection with one queue open, through the embedded queue manager's MQI.
class QueueConnection {
public:
    QueueConnection(const std::string& queue, MQLONG options)
    {
        MQLONG compCode = 0;
        MQLONG reason = 0;
        MQCHAR qMgrName[MQ_Q_MGR_NAME_LENGTH] = {};
        m_mqi.MQCONN(qMgrName, &m_hconn, &compCode, &reason);
        require(reason);
        MQOD od = MQOD_DEFAULT;
        std::memset(od.ObjectName, ' ', sizeof od.ObjectName);
        std::memcpy(od.ObjectName, queue.data(), queue.size()); // at most 48: see queueName
        m_mqi.MQOPEN(m_hconn, &od, options, &m_hobj, &compCode, &reason);
        require(reason);
    }
    ~QueueConnection()
    {
        MQLONG compCode = 0;
        MQLONG reason = 0;
        m_mqi.MQDISC(&m_hconn, &compCode, &reason);
    }

    void put(const std::string& data)
    {
        MQMD md = MQMD_DEFAULT;
        std::memcpy(md.Format, MQFMT_STRING, sizeof md.Format);
        MQPMO pmo = MQPMO_DEFAULT;
        MQLONG compCode = 0;
        MQLONG reason = 0;
        m_mqi.MQPUT(m_hconn, m_hobj, &md, &pmo, static_cast<MQLONG>(data.size()),
                    const_cast<char*>(data.data()), &compCode, &reason);
        require(reason);
    }

    // The next message into data, the buffer grown to fit; false when none came in time.
    bool get(MQLONG options, MQLONG waitInterval, MQMD& md, std::string& data)
    {
        for (;;) {
            md = MQMD_DEFAULT;
            MQGMO gmo = MQGMO_DEFAULT;
            gmo.Options = options;
            gmo.WaitInterval = waitInterval;
            MQLONG dataLength = 0;
            MQLONG compCode = 0;
            MQLONG reason = 0;
            m_mqi.MQGET(m_hconn, m_hobj, &md, &gmo, static_cast<MQLONG>(m_buffer.size()),
                        m_buffer.data(), &dataLength, &compCode, &reason);
            if (reason == MQRC_TRUNCATED_MSG_FAILED) { // still there: again with room for it
                m_buffer.resize(static_cast<std::size_t>(dataLength));
                continue;
            }
            if (reason == MQRC_NO_MSG_AVAILABLE)
                return false;
            require(reason);
            data.assign(m_buffer.data(), static_cast<std::size_t>(dataLength));
            return true;
        }
    }

private:
    MqiEntryPoints m_mqi = qmgr::embeddedEntryPoints();
    MQHCONN m_hconn = MQHC_UNUSABLE_HCONN;
    MQHOBJ m_hobj = MQHO_UNUSABLE_HOBJ;
    std::string m_buffer = std::string(64 * 1024, '\0');
};

// The depth as the MQI counts it, then what units of work hold: "available A uncommitted-puts P
// uncommitted-gets G" (the depth is A + P).
std::string heldText(const qmgr::QueueInfo& queue)
{
    return "available " + std::to_string(queue.depth - queue.uncommittedPuts) +
           " uncommitted-puts " + std::to_string(queue.uncommittedPuts) + " uncommitted-gets " +
           std::to_string(queue.uncommittedGets);
}

void list(qmgr::QueueAdmin& admin)
{
    std::vector<qmgr::QueueInfo> queues;
    require(admin.listQueues(queues));
    for (const qmgr::QueueInfo& queue : queues) {
        const qmgr::QueueAttributes& a = queue.attributes;
        writeLine(queue.name + " depth " + std::to_string(queue.depth) + " " + heldText(queue) +
                  " max-depth " + std::to_string(a.maxQDepth) + " max-msg-length " +
                  std::to_string(a.maxMsgLength) + " put " +
                  (a.inhibitPut == MQQA_PUT_ALLOWED ? "enabled" : "inhibited") + " get " +
                  (a.inhibitGet == MQQA_GET_ALLOWED ? "enabled" : "inhibited") + " priority " +
                  std::to_string(a.defPriority) + " persistence " +
                  (a.defPersistence == MQPER_PERSISTENT ? "yes" : "no"));
    }
}

void put(const cli::CommandLine& line)
{
    const std::vector<std::string>& texts = line.arguments();
    const std::string& queue = queueName(line);
    if (line.has("file") && texts.size() > 1)
        throw cli::UsageError{"put", "TEXT and --file exclude each other"};
    std::vector<std::string> messages(texts.begin() + 1, texts.end());
    if (std::optional<std::string> file = line.value("file")) {
        std::ifstream in(*file, std::ios::binary);
        // Not a usage error: the command was right, the file is not there for it.
        if (!in)
            throw Failed{"cannot read " + *file + ": " + std::strerror(errno)};
        messages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (messages.empty()) {
        for (std::string text; std::getline(std::cin, text);)
            messages.push_back(text);
    }
    QueueConnection connection(queue, MQOO_OUTPUT);
    for (const std::string& message : messages)
        connection.put(message);
}

void browse(const std::string& queue)
{
    QueueConnection connection(queue, MQOO_BROWSE);
    MQMD md;
    std::string data;
    while (connection.get(MQGMO_BROWSE_NEXT, 0, md, data)) {
        writeLine("MsgId: " + hex(md.MsgId, sizeof md.MsgId));
        writeLine("Format: " + std::string(md.Format, sizeof md.Format));
        writeLine("Priority: " + std::to_string(md.Priority));
        writeLine("Persistence: " + std::to_string(md.Persistence));
        writeLine("CodedCharSetId: " + std::to_string(md.CodedCharSetId));
        writeLine("BackoutCount: " + std::to_string(md.BackoutCount));
        writeLine("UserIdentifier: " + std::string(md.UserIdentifier, sizeof md.UserIdentifier));
        writeLine("PutApplName: " + std::string(md.PutApplName, sizeof md.PutApplName));
        writeLine("PutDate: " + std::string(md.PutDate, sizeof md.PutDate));
        writeLine("PutTime: " + std::string(md.PutTime, sizeof md.PutTime));
        writeLine("Length: " + std::to_string(data.size()));
        writeLine(data);
        writeLine("");
    }
}

// The number of messages got.
long long get(const cli::CommandLine& line)
{
    if (line.has("count") && line.has("all"))
        throw cli::UsageError{"get", "--count and --all exclude each other"};
    long long count = line.has("all") ? -1 : line.number("count", 1, INT32_MAX, 1);
    long long wait = line.number("wait", 0, INT32_MAX, 0);
    QueueConnection connection(queueName(line), MQOO_INPUT_AS_Q_DEF);
    MQMD md;
    std::string data;
    long long got = 0;
    for (; got != count; ++got) {
        if (!connection.get(wait > 0 ? MQGMO_WAIT : MQGMO_NO_WAIT, static_cast<MQLONG>(wait), md,
                            data))
            break;
        if (line.has("raw"))
            write(data.data(), data.size());
        else
            writeLine(data);
        std::fflush(stdout);
    }
    return got;
}

// The store must be there for a command that only reads: the queue manager would make one.
void requireStore()
{
    const std::string path = qmgr::resolveStorePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw Failed{"there is no store at " + path};
}

// The exit code.
int run(const cli::CommandLine& line, const cli::CommandSyntax& syntax)
{
    const std::string& command = line.command();
    line.expect(syntax.minimumArguments, syntax.maximumArguments, syntax.options);
    if (std::optional<std::string> store = line.value("store"))
        platform::setEnvironmentVariable("TWINFEED_QM_STORE", store->c_str());
    const bool setsLimit = line.has("max-uncommitted-msgs");
    if (syntax.access == cli::CommandSyntax::Access::Reads || (command == "qmgr" && !setsLimit))
        requireStore();
    qmgr::QueueManager::instance().reportStoreProblems(false); // said with the reason instead
    qmgr::QueueAdmin admin;
    if (command == "define" || command == "alter") {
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
        list(admin);
    } else if (command == "depth") {
        qmgr::QueueInfo info;
        require(admin.queueInfo(queueName(line), info));
        // The number alone while no unit of work holds messages of the queue.
        const bool held = info.uncommittedPuts > 0 || info.uncommittedGets > 0;
        writeLine(std::to_string(info.depth) + (held ? " " + heldText(info) : ""));
    } else if (command == "put") {
        put(line);
    } else if (command == "browse") {
        browse(queueName(line));
    } else if (command == "get") {
        if (get(line) == 0)
            return 3;
    } else if (command == "clear") {
        std::int64_t removed = 0;
        require(admin.clearQueue(queueName(line), removed));
        writeLine(std::to_string(removed));
    } else if (command == "qmgr") {
        if (setsLimit)
            require(admin.setMaxUncommittedMsgs(static_cast<MQLONG>(line.number(
                "max-uncommitted-msgs", 1, qmgr::QueueAdmin::kLargestMaxUncommittedMsgs, 0))));
        qmgr::QueueManagerInfo info;
        require(admin.queueManagerInfo(info));
        writeLine(std::string(qmgr::QueueManager::kName) +
                  (info.stopped ? " stopped" : " running") + " max-uncommitted-msgs " +
                  std::to_string(info.maxUncommittedMsgs));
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
    const bool named = syntax && syntax->maximumArguments > 0 && !line->arguments().empty();
    return "twinfeed-qm " + line->command() + (named ? " " + line->arguments()[0] : "");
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
