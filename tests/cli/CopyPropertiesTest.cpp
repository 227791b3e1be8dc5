// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm copy and move keep the messages' properties: a program puts them through the MQI,
// twinfeed-qm copies and moves, and the program reads them back from the other queue.

#include "qmgr/EmbeddedMqi.h"
#include "qmgr/MessageHandles.h"
#include "qmgr/QueueManager.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

using namespace mq;

namespace {

// Puts messages with properties in this process, has the command-line program copy, move, browse
// or dump them as a child process, and then gets them back to see what survived. Both sides work
// on one store: the child is told its path by --store, the in-process side through the environment
// variable set in SetUp. The helpers share one connection and one message handle, which carries
// the properties into a put and receives them from a get. The queues and the connection therefore
// have to exist before the first put.
const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";

class CopyPropertiesTest : public ::testing::Test {
public:
    // The variable is set ahead of MQCONN because nothing else here tells the in-process side
    // where the store is. The message handle comes last, since handles() needs a connected
    // m_hconn. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("TWINFEED_QM_STORE", m_store.toUtf8());
        for (const char* queue : {"FROM", "TO"})
            ASSERT_EQ(run({"define", queue}), 0);
        MQLONG compCode = 0, reason = 0;
        MQCHAR name[MQ_Q_MGR_NAME_LENGTH] = {};
        m_mqi.MQCONN(name, &m_hconn, &compCode, &reason);
        ASSERT_EQ(reason, MQRC_NONE);
        const MQCMHO options = MQCMHO_DEFAULT;
        ASSERT_EQ(handles([&](auto& all) { return all.create(&options, &m_hmsg); }), MQRC_NONE);
    }
    // Runs even when SetUp stopped early; m_hconn then still holds MQHC_UNUSABLE_HCONN. The result
    // is not checked.
    void TearDown() override
    {
        MQLONG compCode = 0, reason = 0;
        m_mqi.MQDISC(&m_hconn, &compCode, &reason);
    }

    // The exit code; the standard output into output.
    int run(const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess process;
        process.start(kProgram, QStringList(arguments) << "--store" << m_store);
        EXPECT_TRUE(process.waitForFinished(60000));
        // Suits commands that are meant to succeed: output on standard error fails the test even
        // with exit code 0. A test of a refusal has to start its own process.
        EXPECT_EQ(process.readAllStandardError(), "") << arguments.join(' ').toStdString();
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitCode();
    }

    // Lends the connection's MessageHandles to the callable and passes on the reason code it
    // returns, so that callers can compare it with MQRC_NONE.
    MQLONG handles(const std::function<MQLONG(qmgr::MessageHandles&)>& call)
    {
        return qmgr::QueueManager::instance().messageHandles(m_hconn, call);
    }

    // The queue name must fit into ObjectName. A failed open is reported with EXPECT, because
    // ASSERT cannot be used in a function that returns a value.
    MQHOBJ opened(const char* queue, MQLONG options)
    {
        MQOD od = MQOD_DEFAULT;
        // MQI names are fixed-width and padded with blanks, without a terminator: FROM is four
        // letters, the rest blanks.
        std::memset(od.ObjectName, ' ', sizeof od.ObjectName);
        std::memcpy(od.ObjectName, queue, std::strlen(queue));
        MQHOBJ hobj = 0;
        MQLONG compCode = 0, reason = 0;
        m_mqi.MQOPEN(m_hconn, &od, options, &hobj, &compCode, &reason);
        EXPECT_EQ(reason, MQRC_NONE);
        return hobj;
    }

    // Properties gather on m_hmsg and stay there from put to put. The value is passed as raw
    // bytes, so length must match the type, such as 4 for MQTYPE_INT32.
    void setProperty(const char* name, MQLONG type, const void* value, MQLONG length)
    {
        MQSMPO options = MQSMPO_DEFAULT;
        MQPD descriptor = MQPD_DEFAULT;
        // The name is given by pointer and length, so its terminating NUL is not counted. The
        // const_cast is there because MQCHARV holds a pointer to non-const.
        MQCHARV charv = {const_cast<char*>(name), 0, 0, static_cast<MQLONG>(std::strlen(name)),
                         MQCCSI_APPL};
        ASSERT_EQ(handles([&](auto& all) {
                      return all.setProperty(m_hmsg, &options, &charv, &descriptor, type, length,
                                             value);
                  }),
                  MQRC_NONE);
    }

    // Puts the message with the handle's properties, "origin" of that value among them.
    void putWithOrigin(const std::string& data, const std::string& origin)
    {
        // A second call gives origin a new value on the same handle, which is why "first" can
        // carry north and "second" south.
        setProperty("origin", MQTYPE_STRING, origin.data(), static_cast<MQLONG>(origin.size()));
        MQHOBJ hobj = opened("FROM", MQOO_OUTPUT);
        MQPMO3 pmo = MQPMO3_DEFAULT;
        // OriginalMsgHandle belongs to version 3 of the structure, so the version has to be raised
        // for the handle to count.
        pmo.v1.Version = MQPMO_VERSION_3;
        pmo.OriginalMsgHandle = m_hmsg;
        MQMD md = MQMD_DEFAULT;
        MQLONG compCode = 0, reason = 0;
        m_mqi.MQPUT(m_hconn, hobj, &md, &pmo, static_cast<MQLONG>(data.size()),
                    const_cast<char*>(data.data()), &compCode, &reason);
        ASSERT_EQ(reason, MQRC_NONE);
        m_mqi.MQCLOSE(m_hconn, &hobj, MQCO_NONE, &compCode, &reason);
    }

    // The messages of the queue, got, each as "data: origin" ("data: none" without the property).
    std::vector<std::string> gotWithOrigins(const char* queue)
    {
        std::vector<std::string> messages;
        MQHOBJ hobj = opened(queue, MQOO_INPUT_AS_Q_DEF);
        // Ends at the first reason other than MQRC_NONE, normally the empty queue. A message
        // longer than the 32 bytes of data would end it too, so test data must stay short. The
        // gets are destructive: a second call no longer finds these messages.
        for (;;) {
            MQGMO4 gmo = MQGMO4_DEFAULT;
            gmo.v1.Version = MQGMO_VERSION_4;
            // Assigned, not added to the defaults. No wait is asked for, so an empty queue ends
            // the loop at once.
            gmo.v1.Options = MQGMO_PROPERTIES_IN_HANDLE;
            gmo.MsgHandle = m_hmsg;
            // Made anew each round: a get writes the message's MsgId and CorrelId into it, and the
            // next get would take them as the ids to match.
            MQMD md = MQMD_DEFAULT;
            char data[32];
            MQLONG length = 0, compCode = 0, reason = 0;
            m_mqi.MQGET(m_hconn, hobj, &md, &gmo, sizeof data, data, &length, &compCode, &reason);
            if (reason != MQRC_NONE)
                break;
            MQIMPO options = MQIMPO_DEFAULT;
            MQCHARV name = {const_cast<char*>("origin"), 0, 0, 6, MQCCSI_APPL};
            char value[32];
            MQLONG type = MQTYPE_STRING, valueLength = 0;
            // A reason other than MQRC_NONE is listed as "none", which includes a value that does
            // not fit into 32 bytes.
            MQLONG found = handles([&](auto& all) {
                return all.inquireProperty(m_hmsg, &options, &name, nullptr, &type, sizeof value,
                                           value, &valueLength);
            });
            messages.push_back(std::string(data, static_cast<std::size_t>(length)) + ": " +
                               (found == MQRC_NONE
                                    ? std::string(value, static_cast<std::size_t>(valueLength))
                                    : "none"));
        }
        MQLONG compCode = 0, reason = 0;
        m_mqi.MQCLOSE(m_hconn, &hobj, MQCO_NONE, &compCode, &reason);
        return messages;
    }

    QTemporaryDir m_dir;
    // Initialized from m_dir, so it must stay declared after it.
    QString m_store = m_dir.filePath("qmgr.db");
    MqiEntryPoints m_mqi = qmgr::embeddedEntryPoints();
    MQHCONN m_hconn = MQHC_UNUSABLE_HCONN;
    MQHMSG m_hmsg = MQHM_NONE;
};

// Copying one message leaves FROM whole, so the move that follows takes both. TO then holds
// "first" from the copy, followed by "first" and "second" from the move.
TEST_F(CopyPropertiesTest, CopyAndMoveKeepTheProperties)
{
    putWithOrigin("first", "north");
    putWithOrigin("second", "south");
    ASSERT_EQ(run({"copy", "FROM", "TO", "--count", "1"}), 0);
    ASSERT_EQ(run({"move", "FROM", "TO"}), 0);
    EXPECT_EQ(gotWithOrigins("TO"),
              (std::vector<std::string>{"first: north", "first: north", "second: south"}));
    EXPECT_TRUE(gotWithOrigins("FROM").empty());
}

// One property each of a negative number, bytes that are not text, no value at all, and a string.
// They are expected in the order in which they were set, with origin last because putWithOrigin
// adds it.
TEST_F(CopyPropertiesTest, BrowseShowsThePropertiesWithDescribeAndJson)
{
    const std::int32_t count = -7;
    setProperty("count", MQTYPE_INT32, &count, 4);
    setProperty("raw", MQTYPE_BYTE_STRING, "\x01\xff", 2);
    setProperty("nothing", MQTYPE_NULL, nullptr, 0);
    putWithOrigin("shown", "west");
    QByteArray output;
    ASSERT_EQ(run({"browse", "FROM", "--describe"}, &output), 0);
    // Length is 5 for "shown" alone: the properties do not count towards it. The leading line feed
    // ties the match to the start of a line.
    EXPECT_TRUE(output.contains("\nLength: 5\nProperty: count = -7 (MQTYPE_INT32)\n"
                                "Property: raw = 01FF (MQTYPE_BYTE_STRING)\n"
                                "Property: nothing (MQTYPE_NULL)\n"
                                "Property: origin = west (MQTYPE_STRING)\nshown\n"))
        << output.toStdString();
    ASSERT_EQ(run({"browse", "FROM", "--json"}, &output), 0);
    // The number is written as a string, the bytes as hexadecimal, and the property without a
    // value as a JSON null.
    EXPECT_TRUE(
        output.contains(R"("Properties":[{"Name":"count","Type":"MQTYPE_INT32","Value":"-7"},)"
                        R"({"Name":"raw","Type":"MQTYPE_BYTE_STRING","Value":"01FF"},)"
                        R"({"Name":"nothing","Type":"MQTYPE_NULL","Value":null},)"
                        R"({"Name":"origin","Type":"MQTYPE_STRING","Value":"west"}])"))
        << output.toStdString();
}

TEST_F(CopyPropertiesTest, ADumpRefusesAMessageWithPropertiesAndRemovesNothing)
{
    putWithOrigin("kept", "east");
    // Started directly, since run() would fail the test on the expected error text.
    QProcess process;
    process.start(kProgram,
                  {"dump", "FROM", m_dir.filePath("dump.txt"), "--remove", "--store", m_store});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(
        process.readAllStandardError(),
        "twinfeed-qm dump FROM: message 1 has message properties, which the dump format does not "
        "hold; nothing dumped\n");
    EXPECT_FALSE(QFile::exists(m_dir.filePath("dump.txt")));
    // Despite --remove the message is still there with its property.
    EXPECT_EQ(gotWithOrigins("FROM"), std::vector<std::string>{"kept: east"});
}

} // namespace
