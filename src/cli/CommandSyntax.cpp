// SPDX-License-Identifier: Apache-2.0
#include "cli/CommandSyntax.h"

#include <vector>

namespace cli {

namespace {

// Holds the table of commands as constant data and answers lookups on it. find picks one row by
// name, programUsage joins the usage lines of all rows, and valueOptions and flags list option
// names over all commands, for a parser that does not yet know the command. These two lists are
// written out apart from the table, so a new option has to be entered in its row's usage text and
// option set and also in one of the two lists.
const std::string kAttributes =
    "[--max-depth N] [--max-msg-length N] [--put enabled|inhibited]\n"
    "    [--get enabled|inhibited] [--priority N] [--persistence yes|no]\n"
    "    [--backout-threshold N] [--backout-queue Q]";
// The names that kAttributes shows, without their dashes. define and alter use both the text and
// this set, so the two must change together: given this set, CommandLine::expect refuses a name
// that is only in the text, while a name only here is accepted but missing from the usage line.
const std::set<std::string> kAttributeOptions = {
    "max-depth",   "max-msg-length",    "put",          "get", "priority",
    "persistence", "backout-threshold", "backout-queue"};

// Joins the shared options and a row's own. The first set is taken by value, so the insertion
// changes a copy and kAttributeOptions stays as it is for alter. For define, 8 shared names and 2
// more make 10; a name in both sets would be kept once.
std::set<std::string> with(std::set<std::string> options, const std::set<std::string>& more)
{
    options.insert(more.begin(), more.end());
    return options;
}

// The rows are built on the first call and live until the program ends, so addresses of rows stay
// valid. Building them reads kAttributes and kAttributeOptions, which are themselves initialized
// at start-up: a call from the initializer of a static object in another source file could come
// before they exist.
const std::vector<CommandSyntax>& table()
{
    // Each row is filled by position: name, usage, help, minimum and maximum arguments, options,
    // objects. A member inserted in the middle of CommandSyntax would shift the values after it.
    // Where the last value is left out, objects is 1, as for dump, whose second argument is a file
    // and not a queue; copy and move give 2 because both arguments are queues. SIZE_MAX as the
    // maximum of put means no limit, since no argument count can exceed it.
    static const std::vector<CommandSyntax> commands = {
        {"define", "define QUEUE " + kAttributes + " [--replace | --if-missing]",
         "Defines a local queue (defaults: 5000, 4194304, enabled, enabled, 0, no, 0, none):\n"
         "--backout-threshold and --backout-queue (empty: none) are the queue's BackoutThreshold\n"
         "and BackoutRequeueQName, for the applications that read them. Of a queue\n"
         "that exists: --replace gives it the attributes named and the defaults for the rest,\n"
         "--if-missing leaves it as it is and succeeds, else MQRC_OBJECT_ALREADY_EXISTS (2100).",
         1, 1, with(kAttributeOptions, {"replace", "if-missing"})},
        {"alter", "alter QUEUE " + kAttributes,
         "Changes the attributes named; the others stay as they are.", 1, 1, kAttributeOptions},
        {"delete",
         "delete QUEUE [--purge]",
         "Deletes the queue; while it holds messages MQRC_Q_NOT_EMPTY (2055), unless --purge\n"
         "removes them first (never those units of work hold).",
         1,
         1,
         {"purge"}},
        {"list",
         "list [PATTERN] [--json]",
         "One line per queue: name, depth (available A uncommitted-puts P uncommitted-gets G)\n"
         "and attributes. PATTERN names a queue, or with a trailing * every queue whose name\n"
         "begins so (quote it for the shell); --json one JSON object a queue.",
         0,
         1,
         {"json"},
         0},
        {"status",
         "status QUEUE [--json]",
         "The queue's depth (available A uncommitted-puts P uncommitted-gets G) and the handles\n"
         "that programs of every process have open on it for input and for output; --json one\n"
         "JSON object.",
         1,
         1,
         {"json"}},
        {"depth",
         "depth QUEUE",
         "The depth; while units of work hold messages of the queue, followed by\n"
         "available A uncommitted-puts P uncommitted-gets G.",
         1,
         1,
         {}},
        {"put",
         "put QUEUE [TEXT ...] [--file F [--lines]] [--msg-id ID] [--correl-id ID]\n"
         "    [--priority N] [--persistence yes|no] [--format NAME] [--msg-type TYPE]\n"
         "    [--reply-to-q Q] [--reply-to-qmgr QMGR] [--expiry TENTHS]",
         "Each TEXT is one message; without TEXT each line of standard input; --file the file's\n"
         "bytes as one message, with --lines each of its lines. The descriptor: --msg-id and\n"
         "--correl-id 48 hex digits or a text of at most 24 bytes (else made by the queue\n"
         "manager, and none), --priority 0 to 9 and --persistence (else the queue's), --format\n"
         "(else MQSTR), --msg-type datagram, request, reply, report or a number (else datagram),\n"
         "--reply-to-q, --reply-to-qmgr, --expiry in tenths of a second (else unlimited).",
         1,
         SIZE_MAX,
         {"file", "lines", "msg-id", "correl-id", "priority", "persistence", "format", "msg-type",
          "reply-to-q", "reply-to-qmgr", "expiry"}},
        {"browse",
         "browse QUEUE [--count N] [--describe] [--hex | --json] [--msg-id HEX] [--correl-id HEX]",
         "Every available message (or the first N) without removing it: the main descriptor\n"
         "fields and the data; --describe every descriptor field and the properties; --hex the\n"
         "data as offset, hex bytes and characters; --json one JSON object a message, with its\n"
         "properties. Data that is not printable\n"
         "text is shown in hex. --msg-id and --correl-id (48 hex digits) select messages.",
         1,
         1,
         {"count", "describe", "hex", "json", "msg-id", "correl-id"}},
        {"get",
         "get QUEUE [--wait MS] [--count N | --all] [--describe] [--hex | --raw | --json]\n"
         "    [--msg-id HEX] [--correl-id HEX]",
         "Removes messages (one, N, or all there are) and writes their data, each followed by a\n"
         "line feed; --raw the bytes alone (in hex to a terminal), and --describe, --hex, --json,\n"
         "--msg-id and --correl-id as for browse. --wait waits up to MS milliseconds for each.\n"
         "Exit status 3 when no message came.",
         1,
         1,
         {"wait", "count", "all", "raw", "describe", "hex", "json", "msg-id", "correl-id"}},
        {"copy",
         "copy FROM TO [--count N | --all] [--msg-id HEX] [--correl-id HEX]",
         "Copies the messages of FROM (all, or the first N) to TO, each with its descriptor,\n"
         "properties and data as they are, MsgId included, in one unit of work: all or none.\n"
         "Prints how many.",
         2,
         2,
         {"count", "all", "msg-id", "correl-id"},
         2},
        {"move",
         "move FROM TO [--count N | --all] [--msg-id HEX] [--correl-id HEX]",
         "Moves them as copy copies them: each removed from FROM in the unit of work that puts it\n"
         "to TO, so that whatever ends the command, every message is in one queue. Prints how\n"
         "many.",
         2,
         2,
         {"count", "all", "msg-id", "correl-id"},
         2},
        {"dump",
         "dump QUEUE FILE [--count N] [--remove]",
         "Writes the messages (all, or the first N) with their whole descriptors and data to a\n"
         "text file of twinfeed-qm's dump format (see twinfeed-qm(1)); --remove removes them once\n"
         "the file is written, in one unit of work. Prints how many.",
         2,
         2,
         {"count", "remove"}},
        {"load",
         "load QUEUE FILE [--keep-context]",
         "Puts the messages of a dump file back, field for field and byte for byte, in one unit\n"
         "of work: all, or none when the file is not a dump of this format's version or a record\n"
         "is damaged (its line said). --keep-context keeps the context fields of the file\n"
         "(UserIdentifier, PutApplName, PutDate, PutTime ...), else they are the loader's.\n"
         "Prints how many.",
         2,
         2,
         {"keep-context"}},
        {"clear", "clear QUEUE", "Removes every message and prints how many.", 1, 1, {}},
        {"define-topic",
         "define-topic NAME TOPIC-STRING",
         "Defines a topic object: MQOPEN and MQSUB of NAME join their object string to its\n"
         "TOPIC-STRING with a /.",
         2,
         2,
         {}},
        {"delete-topic",
         "delete-topic NAME",
         "Deletes the topic object; subscriptions made through it stay.",
         1,
         1,
         {}},
        {"list-topics",
         "list-topics",
         "One line per topic object: NAME topic-string STRING.",
         0,
         0,
         {},
         0},
        {"list-subs",
         "list-subs",
         "One line per subscription: its name (- for none), topic string, queue, durable yes|no,\n"
         "managed yes|no, wildcards topic|char.",
         0,
         0,
         {},
         0},
        {"delete-sub",
         "delete-sub NAME",
         "Deletes the subscription of that name, with its managed queue; while a program has it\n"
         "open MQRC_SUBSCRIPTION_IN_USE (2429).",
         1,
         1,
         {}},
        {"qmgr",
         "qmgr [--max-uncommitted-msgs N] [--dead-letter-queue Q]",
         "The queue manager's state, MaxUncommittedMsgs (default 10000), the most messages one\n"
         "unit of work may hold, and its dead-letter queue when it has one (the name MQINQ gives\n"
         "programs; an empty name: none); the options set them first.",
         0,
         0,
         {"max-uncommitted-msgs", "dead-letter-queue"}},
        {"stop",
         "stop",
         "Takes the queue manager down: MQCONN gives 2059, open connections 2009, open units of\n"
         "work are backed out.",
         0,
         0,
         {}},
        {"start", "start", "Takes the queue manager up again.", 0, 0, {}},
    };
    return commands;
}

} // namespace

// Compares whole names, case included, so neither List nor lis finds the row list. The result
// points into the static table: the caller must not delete it and may keep it while the program
// runs.
const CommandSyntax* CommandSyntax::find(const std::string& name)
{
    for (const CommandSyntax& command : table())
        if (command.name == name)
            return &command;
    return nullptr;
}

// Commands appear in table order, so moving a row there moves it in this text.
std::string CommandSyntax::programUsage()
{
    std::string text = "usage: twinfeed-qm COMMAND [ARGUMENTS] [--store PATH]\n"
                       "       twinfeed-qm [COMMAND] --help | --version\n\n";
    // The two blanks indent only the first line of a usage text. Longer ones, such as put's, carry
    // their own line feeds and four blanks for the further lines. None ends in a line feed, so the
    // one added here closes each entry.
    for (const CommandSyntax& command : table())
        text += "  " + command.usage + "\n";
    text +=
        "\n--store PATH names the store (default: TWINFEED_QM_STORE, else the per-user store).\n"
        "Exit status: 0 done, 1 refused or failed (the reason on standard error), 2 usage\n"
        "error, 3 nothing to get.\n";
    return text;
}

// Given this set, CommandLine takes the next argument as the value when there is no = sign. So
// --count 5 get Q leaves get as the command; were count not listed, 5 would be taken for it. The
// set knows no commands, hence an option takes a value in all commands that have it or in none.
const std::set<std::string>& CommandSyntax::valueOptions()
{
    // store is in no row of the table, because CommandLine::expect lets it through for every
    // command. put and get are the queue attributes here, not the commands of the same names.
    static const std::set<std::string> options = {"store",
                                                  "max-depth",
                                                  "max-msg-length",
                                                  "put",
                                                  "get",
                                                  "priority",
                                                  "persistence",
                                                  "file",
                                                  "wait",
                                                  "count",
                                                  "max-uncommitted-msgs",
                                                  "msg-id",
                                                  "correl-id",
                                                  "format",
                                                  "msg-type",
                                                  "reply-to-q",
                                                  "reply-to-qmgr",
                                                  "expiry",
                                                  "backout-threshold",
                                                  "backout-queue",
                                                  "dead-letter-queue"};
    return options;
}

// CommandLine refuses a flag given a value, as in --json=x. It looks among the value options
// first, so a name entered in both sets would act as one that takes a value.
const std::set<std::string>& CommandSyntax::flags()
{
    // help is listed although no row has it, for the same reason as store. If a flag that a row
    // allows were left out here, CommandLine would call it unknown before expect could consult the
    // row.
    static const std::set<std::string> options = {
        "purge",    "all", "raw",  "help",  "replace", "if-missing",
        "describe", "hex", "json", "lines", "remove",  "keep-context"};
    return options;
}

} // namespace cli
