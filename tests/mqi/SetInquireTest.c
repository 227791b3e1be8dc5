// SPDX-License-Identifier: Apache-2.0
/* MQSET and MQINQ through libmqm_r.so, loaded as a language binding loads it: a table of MQSET's
 * settings and refusals, each setting read back with MQINQ; the queue manager's attributes and a
 * queue's; an MQSET seen at once by a connection of another process, and the open counts of
 * another process's handles, gone when it is killed.
 *
 * usage: mqi_set_inquire_test TWINFEED_QM  (the path of twinfeed-qm, to define the queues) */

#define _GNU_SOURCE
/* MQOD as version 1: the fields up to AlternateUserId. */
#define MQI_MQOD_VERSION 1
#include "Binding.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// The selector's range tells MQINQ and MQSET where a value belongs: MQIA selectors lie below the
// MQCA ones and use the integer array, MQCA selectors use the character buffer. Numbers may
// coincide between prefixes, as 2006 does for an attribute and a reason.
enum {
    MQOT_Q = 1,
    MQOT_Q_MGR = 5,
    MQOO_INPUT_SHARED = 2,
    MQOO_BROWSE = 8,
    MQOO_OUTPUT = 16,
    MQOO_INQUIRE = 32,
    MQOO_SET = 64,
    MQIA_CURRENT_Q_DEPTH = 3,
    MQIA_INHIBIT_GET = 9,
    MQIA_INHIBIT_PUT = 10,
    MQIA_MAX_HANDLES = 11,
    MQIA_MAX_MSG_LENGTH = 13,
    MQIA_OPEN_INPUT_COUNT = 17,
    MQIA_OPEN_OUTPUT_COUNT = 18,
    MQIA_BACKOUT_THRESHOLD = 22,
    MQIA_TRIGGER_CONTROL = 24,
    MQIA_TRIGGER_MSG_PRIORITY = 26,
    MQIA_TRIGGER_TYPE = 28,
    MQIA_TRIGGER_DEPTH = 29,
    MQIA_SYNCPOINT = 30,
    MQIA_COMMAND_LEVEL = 31,
    MQIA_PLATFORM = 32,
    MQIA_MAX_PROPERTIES_LENGTH = 192,
    MQCA_COMMAND_INPUT_Q_NAME = 2003,
    MQCA_CREATION_DATE = 2004,
    MQCA_CREATION_TIME = 2005,
    MQCA_DEAD_LETTER_Q_NAME = 2006,
    MQCA_Q_NAME = 2016,
    MQCA_BACKOUT_REQ_Q_NAME = 2019,
    MQCA_TRIGGER_DATA = 2023,
    MQCA_Q_MGR_IDENTIFIER = 2032,
    MQRC_CHAR_ATTR_LENGTH_ERROR = 2006,
    MQRC_CHAR_ATTRS_TOO_SHORT = 2008,
    MQRC_INHIBIT_VALUE_ERROR = 2020,
    MQRC_INT_ATTR_COUNT_ERROR = 2021,
    MQRC_NOT_OPEN_FOR_SET = 2040,
    MQRC_SELECTOR_COUNT_ERROR = 2065,
    MQRC_SELECTOR_ERROR = 2067,
    MQRC_TRIGGER_CONTROL_ERROR = 2075,
    MQRC_TRIGGER_DEPTH_ERROR = 2076,
    MQRC_TRIGGER_MSG_PRIORITY_ERR = 2077,
    MQRC_TRIGGER_TYPE_ERROR = 2078,
};

/* Its results say what was called. */
#undef CHECK_RESULT
// The text is needed because helpers such as opened() serve many callers, and the line number
// alone would not tell which one failed. The arguments are evaluated more than once, so pass plain
// variables. A mismatch is counted and the test goes on.
#define CHECK_RESULT(what, cc, rc, expectedCc, expectedRc)                                         \
    do {                                                                                           \
        if ((cc) != (expectedCc) || (rc) != (expectedRc)) {                                        \
            fprintf(stderr, "%s:%d: %s: CC %d reason %d, expected CC %d reason %d\n", __FILE__,    \
                    __LINE__, what, (int)(cc), (int)(rc), (int)(expectedCc), (int)(expectedRc));   \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

// Forked children call this too, to get a connection of their own. After a failure the handle is
// returned all the same and the failure is counted.
static MQHCONN connected(void)
{
    MQHCONN hconn = 0;
    MQLONG cc, rc;
    mqi.MQCONN("", &hconn, &cc, &rc);
    CHECK_RESULT("MQCONN", cc, rc, MQCC_OK, MQRC_NONE);
    return hconn;
}

// The name doubles as the label of the check. An empty one leaves ObjectName all zero, as the
// queue manager's tests do. It has to fit the 48 bytes of the field, which is copied to without a
// terminator.
static MQHOBJ opened(MQHCONN hconn, MQLONG type, const char* name, MQLONG options)
{
    MQOD od;
    memset(&od, 0, sizeof od);
    memcpy(od.StrucId, "OD  ", 4);
    od.Version = 1;
    od.ObjectType = type;
    memcpy(od.ObjectName, name, strlen(name));
    MQHOBJ hobj = 0;
    MQLONG cc, rc;
    mqi.MQOPEN(hconn, &od, options, &hobj, &cc, &rc);
    CHECK_RESULT(name, cc, rc, MQCC_OK, MQRC_NONE);
    return hobj;
}

static MQLONG inquireInteger(MQHCONN hconn, MQHOBJ hobj, MQLONG selector)
{
    // Starts at a value that none of the tests expects, so a call that fails to fill it in is
    // noticed.
    MQLONG value = -99, cc, rc;
    mqi.MQINQ(hconn, hobj, 1, &selector, 1, &value, 0, NULL, &cc, &rc);
    CHECK_RESULT("MQINQ", cc, rc, MQCC_OK, MQRC_NONE);
    return value;
}

/* A character attribute of that length, its trailing blanks removed, into text. */
static void inquireText(MQHCONN hconn, MQHOBJ hobj, MQLONG selector, MQLONG length, char* text)
{
    MQLONG cc, rc;
    // text must have room for length + 1 bytes: a name of 48 needs an array of 49. The extra zero
    // byte ends the string even when the attribute fills its whole field.
    memset(text, 0, (size_t)length + 1);
    mqi.MQINQ(hconn, hobj, 1, &selector, 0, NULL, length, text, &cc, &rc);
    CHECK_RESULT("MQINQ", cc, rc, MQCC_OK, MQRC_NONE);
    // Works from the end and stops at the first character that is not a blank, so blanks inside
    // the value stay.
    for (MQLONG i = length; i > 0 && text[i - 1] == ' '; --i)
        text[i - 1] = '\0';
}

/* MQSET's cases on a queue opened with MQOO_SET, in order: each setting that succeeds is read back
 * with MQINQ; each refusal leaves every attribute as it was. */
static const struct {
    const char* name;
    // Passed to MQSET as it stands, even where it does not fit the array: the refusal cases use -1
    // and 257.
    MQLONG selectorCount;
    MQLONG selectors[3];
    MQLONG intAttrCount;
    // Holds values for the integer selectors alone, in their order. In "integers and text" the
    // selectors are depth, data, type, so 7 goes to the depth and 2 to the type, while the data
    // comes from charAttrs.
    MQLONG intAttrs[3];
    const char* charAttrs;
    // Also the length expected when the text is read back, so a successful case must not end its
    // text in blanks: inquireText strips them.
    MQLONG charAttrLength;
    MQLONG reason;
} kSetCases[] = {
    {"inhibit put", 1, {MQIA_INHIBIT_PUT}, 1, {1}, NULL, 0, MQRC_NONE},
    {"inhibit get", 1, {MQIA_INHIBIT_GET}, 1, {1}, NULL, 0, MQRC_NONE},
    {"allow both", 2, {MQIA_INHIBIT_PUT, MQIA_INHIBIT_GET}, 2, {0, 0}, NULL, 0, MQRC_NONE},
    {"trigger control on", 1, {MQIA_TRIGGER_CONTROL}, 1, {1}, NULL, 0, MQRC_NONE},
    {"trigger type depth", 1, {MQIA_TRIGGER_TYPE}, 1, {3}, NULL, 0, MQRC_NONE},
    {"trigger depth", 1, {MQIA_TRIGGER_DEPTH}, 1, {999999999}, NULL, 0, MQRC_NONE},
    {"trigger priority", 1, {MQIA_TRIGGER_MSG_PRIORITY}, 1, {9}, NULL, 0, MQRC_NONE},
    {"trigger data, whole field",
     1,
     {MQCA_TRIGGER_DATA},
     0,
     {0},
     "the whole field of sixty-four characters for the trigger data 64",
     64,
     MQRC_NONE},
    {"trigger data, its own length", 1, {MQCA_TRIGGER_DATA}, 0, {0}, "start me", 8, MQRC_NONE},
    {"integers and text",
     3,
     {MQIA_TRIGGER_DEPTH, MQCA_TRIGGER_DATA, MQIA_TRIGGER_TYPE},
     2,
     {7, 2},
     "mixed",
     5,
     MQRC_NONE},
    {"inhibit put 2", 1, {MQIA_INHIBIT_PUT}, 1, {2}, NULL, 0, MQRC_INHIBIT_VALUE_ERROR},
    {"inhibit get -1", 1, {MQIA_INHIBIT_GET}, 1, {-1}, NULL, 0, MQRC_INHIBIT_VALUE_ERROR},
    {"trigger control 2", 1, {MQIA_TRIGGER_CONTROL}, 1, {2}, NULL, 0, MQRC_TRIGGER_CONTROL_ERROR},
    {"trigger type 4", 1, {MQIA_TRIGGER_TYPE}, 1, {4}, NULL, 0, MQRC_TRIGGER_TYPE_ERROR},
    {"trigger depth 0", 1, {MQIA_TRIGGER_DEPTH}, 1, {0}, NULL, 0, MQRC_TRIGGER_DEPTH_ERROR},
    {"trigger priority 10",
     1,
     {MQIA_TRIGGER_MSG_PRIORITY},
     1,
     {10},
     NULL,
     0,
     MQRC_TRIGGER_MSG_PRIORITY_ERR},
    {"a good value before a bad one",
     2,
     {MQIA_INHIBIT_PUT, MQIA_TRIGGER_DEPTH},
     2,
     {1, 0},
     NULL,
     0,
     MQRC_TRIGGER_DEPTH_ERROR},
    {"a depth is not settable", 1, {MQIA_CURRENT_Q_DEPTH}, 1, {0}, NULL, 0, MQRC_SELECTOR_ERROR},
    {"the name is not settable", 1, {MQCA_Q_NAME}, 0, {0}, "X", 1, MQRC_SELECTOR_ERROR},
    {"an unknown selector", 1, {1999}, 1, {0}, NULL, 0, MQRC_SELECTOR_ERROR},
    {"a negative selector count",
     -1,
     {MQIA_INHIBIT_PUT},
     1,
     {0},
     NULL,
     0,
     MQRC_SELECTOR_COUNT_ERROR},
    {"too many selectors", 257, {MQIA_INHIBIT_PUT}, 1, {0}, NULL, 0, MQRC_SELECTOR_COUNT_ERROR},
    {"fewer integers than selectors",
     2,
     {MQIA_INHIBIT_PUT, MQIA_INHIBIT_GET},
     1,
     {1},
     NULL,
     0,
     MQRC_INT_ATTR_COUNT_ERROR},
    {"a negative integer count",
     1,
     {MQIA_INHIBIT_PUT},
     -1,
     {0},
     NULL,
     0,
     MQRC_INT_ATTR_COUNT_ERROR},
    {"a negative text length",
     1,
     {MQCA_TRIGGER_DATA},
     0,
     {0},
     "x",
     -1,
     MQRC_CHAR_ATTR_LENGTH_ERROR},
};

// The order fixes the indexes of Settings.integers. The checks of the defaults and the child's
// checks use them as plain numbers, 0 for inhibit put and 1 for inhibit get, so reordering this
// list means changing those as well.
static const MQLONG kSettable[] = {MQIA_INHIBIT_PUT,     MQIA_INHIBIT_GET,
                                   MQIA_TRIGGER_CONTROL, MQIA_TRIGGER_TYPE,
                                   MQIA_TRIGGER_DEPTH,   MQIA_TRIGGER_MSG_PRIORITY};
enum { kSettableCount = sizeof kSettable / sizeof *kSettable };

typedef struct {
    MQLONG integers[kSettableCount];
    char triggerData[65];
} Settings;

// Makes one MQINQ per attribute, so the handle must have been opened with MQOO_INQUIRE.
static Settings readSettings(MQHCONN hconn, MQHOBJ hobj)
{
    Settings settings;
    for (int i = 0; i < kSettableCount; ++i)
        settings.integers[i] = inquireInteger(hconn, hobj, kSettable[i]);
    inquireText(hconn, hobj, MQCA_TRIGGER_DATA, 64, settings.triggerData);
    return settings;
}

static void runSetCases(void)
{
    MQHCONN hconn = connected();
    MQHOBJ hobj = opened(hconn, MQOT_Q, "Q1", MQOO_SET | MQOO_INQUIRE);
    Settings defaults = readSettings(hconn, hobj);
    // Q1 is untouched so far: type and depth of the trigger start at 1, the other integers at 0
    // and the data empty.
    CHECK(defaults.integers[0] == 0 && defaults.integers[1] == 0 && defaults.integers[2] == 0 &&
          defaults.integers[3] == 1 && defaults.integers[4] == 1 && defaults.integers[5] == 0 &&
          defaults.triggerData[0] == '\0');
    for (size_t i = 0; i < sizeof kSetCases / sizeof *kSetCases; ++i) {
        // Taken anew for each case, because settings that succeed stay in force for the cases
        // after them.
        Settings before = readSettings(hconn, hobj);
        // The case with 257 selectors makes MQSET entitled to read that many, so the array has to
        // be that long. The three from the table come first and the rest are 0.
        MQLONG selectors[257] = {0};
        memcpy(selectors, kSetCases[i].selectors, sizeof kSetCases[i].selectors);
        MQLONG intAttrs[3];
        memcpy(intAttrs, kSetCases[i].intAttrs, sizeof intAttrs);
        MQLONG cc, rc;
        mqi.MQSET(hconn, hobj, kSetCases[i].selectorCount, selectors, kSetCases[i].intAttrCount,
                  intAttrs, kSetCases[i].charAttrLength, (char*)kSetCases[i].charAttrs, &cc, &rc);
        const MQLONG reason = kSetCases[i].reason;
        CHECK_RESULT(kSetCases[i].name, cc, rc, reason ? MQCC_FAILED : MQCC_OK, reason);
        Settings after = readSettings(hconn, hobj);
        // In "a good value before a bad one" the inhibit put value 1 is valid and the depth 0 is
        // not. Inhibit put must still read 0 afterwards, so a call has to take effect as a whole
        // or not at all.
        if (reason != MQRC_NONE) {
            if (memcmp(&before, &after, sizeof before) != 0) {
                fprintf(stderr, "%s: refused, and yet an attribute changed\n", kSetCases[i].name);
                ++failures;
            }
            continue;
        }
        // Moves through intAttrs separately from the selectors, since a character selector uses up
        // no integer. For depth, data, type it points to 7, stays there over the data, and then
        // points to 2.
        const MQLONG* value = intAttrs;
        for (MQLONG s = 0; s < kSetCases[i].selectorCount; ++s) {
            if (selectors[s] == MQCA_TRIGGER_DATA) {
                // The length is compared too, so that nothing of an earlier, longer value remains:
                // "start me" follows a text of 64 characters and must read back as 8.
                if (strncmp(after.triggerData, kSetCases[i].charAttrs,
                            (size_t)kSetCases[i].charAttrLength) != 0 ||
                    strlen(after.triggerData) != (size_t)kSetCases[i].charAttrLength) {
                    fprintf(stderr, "%s: trigger data read back as \"%s\"\n", kSetCases[i].name,
                            after.triggerData);
                    ++failures;
                }
                continue;
            }
            for (int k = 0; k < kSettableCount; ++k)
                if (kSettable[k] == selectors[s] && after.integers[k] != *value) {
                    fprintf(stderr, "%s: selector %d read back as %d, set %d\n", kSetCases[i].name,
                            (int)selectors[s], (int)after.integers[k], (int)*value);
                    ++failures;
                }
            ++value;
        }
    }

    /* Without MQOO_SET, and on the queue manager, which opens for inquire only. */
    MQHOBJ inquiring = opened(hconn, MQOT_Q, "Q1", MQOO_INQUIRE);
    MQLONG selector = MQIA_INHIBIT_PUT, value = 1, cc, rc;
    // The selector and value are valid, so the refusal can come only from how the handle was
    // opened.
    mqi.MQSET(hconn, inquiring, 1, &selector, 1, &value, 0, NULL, &cc, &rc);
    CHECK_RESULT("without MQOO_SET", cc, rc, MQCC_FAILED, MQRC_NOT_OPEN_FOR_SET);
    MQHOBJ queueManager = opened(hconn, MQOT_Q_MGR, "", MQOO_INQUIRE);
    mqi.MQSET(hconn, queueManager, 1, &selector, 1, &value, 0, NULL, &cc, &rc);
    CHECK_RESULT("the queue manager", cc, rc, MQCC_FAILED, MQRC_NOT_OPEN_FOR_SET);
    mqi.MQDISC(&hconn, &cc, &rc);
}

static void runQueueManagerInquiry(const char* twinfeedQm)
{
    MQHCONN hconn = connected();
    MQHOBJ hobj = opened(hconn, MQOT_Q_MGR, "", MQOO_INQUIRE);
    static const struct {
        MQLONG selector;
        MQLONG value;
    } kIntegers[] = {
        {MQIA_COMMAND_LEVEL, 945},
        {MQIA_PLATFORM, 3 /* MQPL_UNIX */},
        {MQIA_SYNCPOINT, 1},
        {MQIA_MAX_HANDLES, 999999999},
        {MQIA_MAX_MSG_LENGTH, 104857600},
        {MQIA_MAX_PROPERTIES_LENGTH, -1},
    };
    for (size_t i = 0; i < sizeof kIntegers / sizeof *kIntegers; ++i) {
        MQLONG value = inquireInteger(hconn, hobj, kIntegers[i].selector);
        if (value != kIntegers[i].value) {
            fprintf(stderr, "queue manager selector %d: %d, expected %d\n",
                    (int)kIntegers[i].selector, (int)value, (int)kIntegers[i].value);
            ++failures;
        }
    }
    char text[49];
    // Has to run before the tool sets the dead-letter queue further down, as it expects the
    // initial empty name.
    inquireText(hconn, hobj, MQCA_DEAD_LETTER_Q_NAME, 48, text);
    CHECK(strcmp(text, "") == 0);
    inquireText(hconn, hobj, MQCA_COMMAND_INPUT_Q_NAME, 48, text);
    CHECK(strcmp(text, "SYSTEM.ADMIN.COMMAND.QUEUE") == 0);
    char identifier[49];
    inquireText(hconn, hobj, MQCA_Q_MGR_IDENTIFIER, 48, identifier);
    CHECK(strncmp(identifier, "TWINFEED_", 9) == 0 && strlen(identifier) > 20);

    /* Several at once, in selector order, each its own length. */
    MQLONG selectors[] = {MQCA_COMMAND_INPUT_Q_NAME, MQIA_COMMAND_LEVEL, MQCA_Q_MGR_IDENTIFIER};
    MQLONG integers[1] = {0}, cc, rc;
    // Two attributes of 48 characters, back to back and with no terminator, so the comparisons
    // below are bounded by length.
    char both[96];
    // The integer selector in the middle takes no space in the character buffer: the command
    // queue's name fills bytes 0 to 47 and the identifier starts at 48.
    mqi.MQINQ(hconn, hobj, 3, selectors, 1, integers, 96, both, &cc, &rc);
    CHECK_RESULT("several", cc, rc, MQCC_OK, MQRC_NONE);
    // Comparing 27 characters takes in the blank after the 26 of the name, which shows that the
    // field is padded.
    CHECK(integers[0] == 945 && strncmp(both, "SYSTEM.ADMIN.COMMAND.QUEUE ", 27) == 0 &&
          strncmp(both + 48, identifier, strlen(identifier)) == 0);

    /* Queue attributes are not the queue manager's. */
    MQLONG selector = MQIA_TRIGGER_DEPTH, value = 0;
    mqi.MQINQ(hconn, hobj, 1, &selector, 1, &value, 0, NULL, &cc, &rc);
    CHECK_RESULT("a queue's selector", cc, rc, MQCC_FAILED, MQRC_SELECTOR_ERROR);

    /* The dead-letter queue twinfeed-qm sets, and the identifier again, from a new connection. */
    char* setDeadLetter[] = {(char*)twinfeedQm, "qmgr", "--dead-letter-queue", "DEAD.LETTERS",
                             NULL};
    // The change is made by another process while this connection stays open, and the handle
    // opened before it must show the new name.
    CHECK(runProgram(setDeadLetter));
    inquireText(hconn, hobj, MQCA_DEAD_LETTER_Q_NAME, 48, text);
    CHECK(strcmp(text, "DEAD.LETTERS") == 0);
    mqi.MQDISC(&hconn, &cc, &rc);
    // The identifier has to belong to the queue manager and not to the connection, so it is
    // compared again after reconnecting.
    hconn = connected();
    hobj = opened(hconn, MQOT_Q_MGR, "", MQOO_INQUIRE);
    inquireText(hconn, hobj, MQCA_Q_MGR_IDENTIFIER, 48, text);
    CHECK(strcmp(text, identifier) == 0);
    mqi.MQDISC(&hconn, &cc, &rc);
}

static void runQueueInquiry(void)
{
    MQHCONN hconn = connected();
    MQHOBJ hobj = opened(hconn, MQOT_Q, "Q2", MQOO_INQUIRE);
    // The threshold of 3 and the backout queue Q1 come from the options with which main defines
    // Q2.
    CHECK(inquireInteger(hconn, hobj, MQIA_BACKOUT_THRESHOLD) == 3);
    char text[49];
    inquireText(hconn, hobj, MQCA_BACKOUT_REQ_Q_NAME, 48, text);
    CHECK(strcmp(text, "Q1") == 0);
    char date[13], time[9];
    inquireText(hconn, hobj, MQCA_CREATION_DATE, 12, date);
    inquireText(hconn, hobj, MQCA_CREATION_TIME, 8, time);
    // The date has 10 characters, like 2001-02-03, in a field of 12, so two trailing blanks were
    // stripped. The time fills its 8 with dots as separators, like 04.05.06.
    CHECK(strlen(date) == 10 && date[4] == '-' && date[7] == '-');
    CHECK(strlen(time) == 8 && time[2] == '.' && time[5] == '.');
    MQLONG selector = MQCA_CREATION_DATE, cc, rc;
    char cut[6] = {0};
    // Five bytes are too few for the date. The call warns instead of failing and still delivers
    // the beginning, here the year and the first hyphen. The sixth byte of cut stays 0.
    mqi.MQINQ(hconn, hobj, 1, &selector, 0, NULL, 5, cut, &cc, &rc);
    CHECK_RESULT("a short date", cc, rc, MQCC_WARNING, MQRC_CHAR_ATTRS_TOO_SHORT);
    CHECK(strncmp(cut, date, 5) == 0);
    selector = MQCA_DEAD_LETTER_Q_NAME;
    mqi.MQINQ(hconn, hobj, 1, &selector, 0, NULL, 48, text, &cc, &rc);
    CHECK_RESULT("the queue manager's selector", cc, rc, MQCC_FAILED, MQRC_SELECTOR_ERROR);
    mqi.MQDISC(&hconn, &cc, &rc);
}

/* A child process connects and opens Q3 (for inquiring and, when `holds`, for input and output)
 * and says so on the pipe; then waits for the parent's word and checks what it sees. */
typedef struct {
    pid_t pid;
    // The read end of the pipe on which the child reports that its queue is open.
    int toParent;
    // The write end of the pipe on which the child waits for its word. A child that gets none
    // stays blocked with its handles open until it is killed.
    int toChild;
} Child;

static Child startChild(int holds)
{
    int up[2], down[2];
    // Returned as it is when a pipe cannot be made, so -1 marks a child that was not started.
    Child child = {-1, -1, -1};
    if (pipe(up) != 0 || pipe(down) != 0)
        return child;
    fflush(stdout);
    fflush(stderr);
    child.pid = fork();
    if (child.pid == 0) {
        alarm(30);
        // The fork copied the parent's count. Starting from 0 makes the exit status speak for this
        // child's checks alone.
        failures = 0;
        MQHCONN hconn = connected();
        MQLONG options = MQOO_INQUIRE | (holds ? MQOO_INPUT_SHARED | MQOO_OUTPUT : 0);
        MQHOBJ hobj = opened(hconn, MQOT_Q, "Q3", options);
        // Read through the handle before the parent changes anything, so the second reading shows
        // a change seen by a connection that was already open.
        Settings before = readSettings(hconn, hobj);
        CHECK(before.integers[0] == 0 && before.triggerData[0] == '\0');
        char word = 'r';
        // The byte sent tells the parent that the queue is open, and the read then blocks until
        // the parent has made its change.
        if (write(up[1], &word, 1) != 1 || read(down[0], &word, 1) != 1)
            _exit(100);
        Settings after = readSettings(hconn, hobj);
        CHECK(after.integers[0] == 1 && after.integers[1] == 1 &&
              strcmp(after.triggerData, "from the parent") == 0);
        _exit(failures);
    }
    // The parent drops the child's ends. With its own copy of the write end closed, the read below
    // returns 0 if the child dies early, instead of blocking.
    close(up[1]);
    close(down[0]);
    child.toParent = up[0];
    child.toChild = down[1];
    char word = 0;
    // Returning after this byte guarantees the caller that the child's handles are open, which the
    // open counts in runAcrossProcesses depend on.
    CHECK(child.pid > 0 && read(child.toParent, &word, 1) == 1 && word == 'r');
    return child;
}

static void runAcrossProcesses(void)
{
    MQHCONN hconn = connected();
    MQHOBJ setting = opened(hconn, MQOT_Q, "Q3", MQOO_SET | MQOO_INQUIRE);
    MQHOBJ input = opened(hconn, MQOT_Q, "Q3", MQOO_INPUT_SHARED);
    MQHOBJ browse = opened(hconn, MQOT_Q, "Q3", MQOO_BROWSE);
    // Three handles are open on Q3, but the one for setting and the one for browsing do not count
    // as input.
    CHECK(inquireInteger(hconn, setting, MQIA_OPEN_INPUT_COUNT) == 1);
    CHECK(inquireInteger(hconn, setting, MQIA_OPEN_OUTPUT_COUNT) == 0);

    /* An MQSET seen at once by a connection of another process that was already open. */
    Child watcher = startChild(0);
    MQLONG selectors[] = {MQIA_INHIBIT_PUT, MQIA_INHIBIT_GET, MQCA_TRIGGER_DATA};
    MQLONG values[] = {1, 1}, cc, rc;
    // Two integers serve the first two selectors, and the 15 characters of text serve the third.
    mqi.MQSET(hconn, setting, 3, selectors, 2, values, 15, "from the parent", &cc, &rc);
    CHECK_RESULT("MQSET", cc, rc, MQCC_OK, MQRC_NONE);
    char word = 'g';
    // Sent after MQSET has returned, so the child's second reading must show the new values.
    CHECK(write(watcher.toChild, &word, 1) == 1);
    int status = -1;
    CHECK(waitpid(watcher.pid, &status, 0) == watcher.pid);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    values[0] = values[1] = 0;
    // Puts Q3 back to its initial state, with a length of 0 clearing the trigger data. The next
    // child checks for that state before it reports.
    mqi.MQSET(hconn, setting, 3, selectors, 2, values, 0, NULL, &cc, &rc);
    CHECK_RESULT("MQSET", cc, rc, MQCC_OK, MQRC_NONE);

    /* Another process's handles are counted, and leave the counts when it is killed. */
    Child holder = startChild(1);
    // The parent's input handle and the child's make 2. The single output handle is the child's.
    CHECK(inquireInteger(hconn, setting, MQIA_OPEN_INPUT_COUNT) == 2);
    CHECK(inquireInteger(hconn, setting, MQIA_OPEN_OUTPUT_COUNT) == 1);
    kill(holder.pid, SIGKILL);
    // The child has to be gone before the counts are read again, so the parent waits for it first.
    CHECK(waitpid(holder.pid, &status, 0) == holder.pid && WIFSIGNALED(status));
    CHECK(inquireInteger(hconn, setting, MQIA_OPEN_INPUT_COUNT) == 1);
    CHECK(inquireInteger(hconn, setting, MQIA_OPEN_OUTPUT_COUNT) == 0);
    // Closing the parent's input handle brings the input count from 1 to 0.
    mqi.MQCLOSE(hconn, &input, 0, &cc, &rc);
    mqi.MQCLOSE(hconn, &browse, 0, &cc, &rc);
    CHECK(inquireInteger(hconn, setting, MQIA_OPEN_INPUT_COUNT) == 0);
    mqi.MQDISC(&hconn, &cc, &rc);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s TWINFEED_QM\n", argv[0]);
        return 2;
    }
    if (!loadMqi())
        return 1;
    char folder[] = "/tmp/twinfeed-set-inquire-XXXXXX";
    if (!useTemporaryStore(folder))
        return 1;
    char* q1[] = {argv[1], "define", "Q1", NULL};
    // Q2 names Q1 as its backout queue. Q1 is defined first, as the || below runs the three
    // commands in this order and stops at the first failure.
    char* q2[] = {argv[1], "define",          "Q2", "--backout-threshold",
                  "3",     "--backout-queue", "Q1", NULL};
    char* q3[] = {argv[1], "define", "Q3", NULL};
    if (!runProgram(q1) || !runProgram(q2) || !runProgram(q3)) {
        fprintf(stderr, "the queues could not be defined with %s\n", argv[1]);
        ++failures;
    } else {
        // The tests use different queues because runSetCases leaves its settings on Q1, while
        // runAcrossProcesses needs Q3 as it was defined.
        runSetCases();
        runQueueManagerInquiry(argv[1]);
        runQueueInquiry();
        runAcrossProcesses();
    }
    return finish(folder);
}
