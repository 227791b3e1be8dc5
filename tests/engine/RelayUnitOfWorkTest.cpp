// SPDX-License-Identifier: Apache-2.0
// The relay's modes: a tick as one unit of work (--syncpoint), poisoned messages, and batches
// with and without a unit of work.

#include "RelayFixture.h"

#include "qmgr/EmbeddedMqi.h"
#include "qmgr/MessageHandles.h"
#include "qmgr/QueueManager.h"

#include <QFile>

#include <cstring>

using engine::Display;
using engine::RelayModes;
using namespace mq;

namespace {

const std::string kBackout = "TEMP_BACKOUT";

RelayModes unitOfWork(int batch = 1)
{
    RelayModes modes;
    modes.delivery = RelayModes::Delivery::ExactlyOnce;
    modes.batch = batch;
    return modes;
}

QByteArray numbered(int i)
{
    return "message " + QByteArray::number(i);
}

std::vector<QByteArray> dataOf(const std::vector<Message>& messages)
{
    std::vector<QByteArray> data;
    for (const Message& message : messages)
        data.push_back(message.data);
    return data;
}

} // namespace

class UnitOfWorkRelay : public RelayFixture {
protected:
    // Target 2 takes no message longer than 10 bytes: it refuses those alone.
    void refuseLongMessagesAtTarget2()
    {
        qmgr::QueueAttributes attributes;
        attributes.maxMsgLength = 10;
        ASSERT_EQ(admin().alterQueue(kTarget2, attributes), MQRC_NONE);
    }
};

TEST_F(UnitOfWorkRelay, RelaysEachMessageOnceToBothTargetsWithItsRecord)
{
    relay.setModes(unitOfWork());
    for (int i = 0; i < 3; ++i)
        put(kSource, numbered(i));

    relay.start();
    relay.monitoringTick();

    EXPECT_EQ(depth(kSource), 1);
    const std::vector<QByteArray> expected = {numbered(0), numbered(1)};
    EXPECT_EQ(dataOf(browse(kTarget1)), expected);
    EXPECT_EQ(dataOf(browse(kTarget2)), expected);
    EXPECT_EQ(logBytes().count("|message "), 2);
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  2");
    EXPECT_EQ(panel.text(Display::StateLine), stamped("All good "));
    EXPECT_EQ(panel.text(Display::MessageData), numbered(1));
    EXPECT_EQ(panel.text(Display::LastCallResult), "MQDISC: CompCode =  0, Reason Code =  0");
    expectRunning(200);
    EXPECT_EQ(relay.state().Hconn, MQHC_UNUSABLE_HCONN);
}

// A get under syncpoint leaves a message longer than the buffer where it is (2080): the buffer
// grows to its length and the get is made again, so that the copies are whole.
TEST_F(UnitOfWorkRelay, RelaysAMessageLongerThanTheBufferWhole)
{
    relay.setModes(unitOfWork());
    QByteArray data(25000, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 23);
    put(kSource, data);

    relay.start();

    EXPECT_EQ(depth(kSource), 0);
    for (const std::string& target : {kTarget1, kTarget2}) {
        const std::vector<Message> copies = browse(target);
        ASSERT_EQ(copies.size(), 1u) << target;
        EXPECT_TRUE(copies[0].data == data) << copies[0].data.size() << " bytes";
    }
    EXPECT_EQ(panel.text(Display::MessageLength), "25000");
}

// A batch: up to N messages a tick, one commit each with a unit of work; the window shows the
// last message and the count, the log a record per message.
struct BatchCase {
    const char* name;
    RelayModes::Delivery delivery;
};

class BatchRelay : public UnitOfWorkRelay, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchRelay, RelaysUpToABatchPerTickAndStopsEarlyWhenTheSourceIsEmpty)
{
    RelayModes modes;
    modes.delivery = GetParam().delivery;
    modes.batch = 4;
    relay.setModes(modes);
    std::vector<QByteArray> all;
    for (int i = 0; i < 6; ++i) {
        put(kSource, numbered(i));
        all.push_back(numbered(i));
    }

    relay.start();
    EXPECT_EQ(depth(kSource), 2);
    EXPECT_EQ(depth(kTarget1), 4);
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  4");
    EXPECT_EQ(panel.text(Display::MessageData), numbered(3));

    relay.monitoringTick();
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(dataOf(browse(kTarget1)), all);
    EXPECT_EQ(dataOf(browse(kTarget2)), all);
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  6");
    EXPECT_EQ(panel.text(Display::MessageData), numbered(5));
    EXPECT_EQ(logBytes().count("|message "), 6);
    expectRunning(200);
}

// A message that target 2 refuses, inside a batch: the messages before it are relayed and it
// stays on the source; with a unit of work nothing of the batch is relayed.
TEST_P(BatchRelay, AFailureInsideABatchEndsItThere)
{
    refuseLongMessagesAtTarget2();
    RelayModes modes;
    modes.delivery = GetParam().delivery;
    modes.batch = 5;
    modes.backoutThreshold = 0;
    relay.setModes(modes);
    put(kSource, "short 1");
    put(kSource, "longer than ten");
    put(kSource, "short 2");

    relay.start();

    EXPECT_EQ(panel.text(Display::AlertLine).left(19), "Additional put bad ");
    if (GetParam().delivery == RelayModes::Delivery::ExactlyOnce) {
        EXPECT_EQ(depth(kSource), 3);
        EXPECT_EQ(depth(kTarget1), 0);
        EXPECT_EQ(depth(kTarget2), 0);
    } else {
        // At least once: target 1 kept its copy of the refused message, which was removed.
        EXPECT_EQ(dataOf(browse(kSource)), std::vector<QByteArray>{"short 2"});
        EXPECT_EQ(dataOf(browse(kTarget1)),
                  (std::vector<QByteArray>{"short 1", "longer than ten"}));
        EXPECT_EQ(dataOf(browse(kTarget2)), std::vector<QByteArray>{"short 1"});
    }
    expectRunning(200);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BatchRelay,
    ::testing::Values(BatchCase{"AtLeastOnce", RelayModes::Delivery::AtLeastOnce},
                      BatchCase{"ExactlyOnce", RelayModes::Delivery::ExactlyOnce}),
    CaseName());

// A message that target 2 refuses is backed out tick after tick, until its BackoutCount reaches
// the threshold: then it goes to the backout queue, whole and with its own MsgId, and the next
// message is relayed. The backout queue is the one the command line names, else the source
// queue's BackoutRequeueQName.
struct BackoutQueueCase {
    const char* name;
    bool named; // by the command line; else by the source queue's attribute
};

class PoisonMove : public UnitOfWorkRelay,
                   public ::testing::WithParamInterface<BackoutQueueCase> {};

TEST_P(PoisonMove, MovesAPoisonedMessageToTheBackoutQueue)
{
    refuseLongMessagesAtTarget2();
    ASSERT_EQ(admin().defineQueue(kBackout), MQRC_NONE);
    RelayModes modes = unitOfWork();
    modes.backoutThreshold = 2;
    if (GetParam().named) {
        modes.backoutQueue = QString::fromStdString(kBackout);
    } else {
        qmgr::QueueAttributes attributes;
        attributes.backoutRequeueQName = kBackout;
        ASSERT_EQ(admin().alterQueue(kSource, attributes), MQRC_NONE);
    }
    relay.setModes(modes);
    const MQMD poisoned = put(kSource, "longer than ten");
    put(kSource, "short");

    relay.start(); // backed out once
    EXPECT_EQ(panel.text(Display::AlertLine).left(19), "Additional put bad ");
    relay.monitoringTick(); // twice
    EXPECT_EQ(depth(kSource), 2);
    EXPECT_EQ(depth(kTarget1), 0);
    EXPECT_EQ(browse(kSource).at(0).md.BackoutCount, 2);

    relay.monitoringTick();
    EXPECT_EQ(dataOf(browse(kSource)), std::vector<QByteArray>{"short"});
    const std::vector<Message> moved = browse(kBackout);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].data, "longer than ten");
    EXPECT_EQ(fieldBytes(moved[0].md.MsgId), fieldBytes(poisoned.MsgId));
    EXPECT_EQ(panel.text(Display::AlertLine),
              stamped("Poison message moved ") + " to " + QString::fromStdString(kBackout) +
                  ": MsgId " + QString::fromLatin1(fieldBytes(poisoned.MsgId).toHex()) + ", " +
                  QString::fromLatin1(fieldBytes(poisoned.PutDate)) + ' ' +
                  QString::fromLatin1(fieldBytes(poisoned.PutTime)) +
                  ", 15 bytes, backed out 2 times");
    expectRunning(200);

    relay.monitoringTick();
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(dataOf(browse(kTarget1)), std::vector<QByteArray>{"short"});
    EXPECT_EQ(dataOf(browse(kTarget2)), std::vector<QByteArray>{"short"});
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
}

INSTANTIATE_TEST_SUITE_P(Modes, PoisonMove,
                         ::testing::Values(BackoutQueueCase{"ByTheCommandLine", true},
                                           BackoutQueueCase{"ByTheSourceQueue", false}),
                         CaseName());

// Without a backout queue, or with one that does not take it, a poisoned message stops the relay
// and stays on the source, with an alert that names it.
struct PoisonStopCase {
    const char* name;
    const char* backoutQueue;
    const char* problemPart; // what the state line's panels are told
};

class PoisonStop : public UnitOfWorkRelay, public ::testing::WithParamInterface<PoisonStopCase> {};

TEST_P(PoisonStop, StopsOnThePoisonedMessage)
{
    refuseLongMessagesAtTarget2();
    RelayModes modes = unitOfWork();
    modes.backoutThreshold = 1;
    modes.backoutQueue = QLatin1String(GetParam().backoutQueue);
    relay.setModes(modes);
    const MQMD poisoned = put(kSource, "longer than ten");

    relay.start();
    relay.monitoringTick();

    expectIdle();
    EXPECT_EQ(depth(kSource), 1);
    EXPECT_EQ(depth(kTarget1), 0);
    EXPECT_EQ(depth(kTarget2), 0);
    EXPECT_EQ(panel.text(Display::AlertLine),
              stamped("Poison message ") + " MsgId " +
                  QString::fromLatin1(fieldBytes(poisoned.MsgId).toHex()) + ", " +
                  QString::fromLatin1(fieldBytes(poisoned.PutDate)) + ' ' +
                  QString::fromLatin1(fieldBytes(poisoned.PutTime)) +
                  ", 15 bytes, backed out 1 time");
    ASSERT_TRUE(relay.state().alert);
    EXPECT_TRUE(relay.state().alert->problem.contains(GetParam().problemPart))
        << relay.state().alert->problem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, PoisonStop,
                         ::testing::Values(PoisonStopCase{"NoBackoutQueue", "", "no backout queue"},
                                           PoisonStopCase{"MissingBackoutQueue", "NO_SUCH_QUEUE",
                                                          "NO_SUCH_QUEUE does not take it"}),
                         CaseName());

// A failure at each call of the unit of work, through the library that fails the calls its
// control file names: the unit is backed out, nothing is lost and nothing doubled once the relay
// has run again.
struct UnitFaultCase {
    const char* name;
    const char* faults;    // CALL REASON COUNT [SKIP] per line
    bool stops;            // the relay is idle after the failed tick
    const char* alertLine; // the stamped alert that the failed tick leaves
};

class UnitOfWorkFault : public RelayFixture, public ::testing::WithParamInterface<UnitFaultCase> {
protected:
    UnitOfWorkFault() : RelayFixture(TWINFEED_FAULTY_MQI)
    {
        QFile control(path("faults"));
        EXPECT_TRUE(control.open(QIODevice::WriteOnly));
        control.write(GetParam().faults);
        qputenv("TWINFEED_FAULTS", QFile::encodeName(control.fileName()));
    }
    ~UnitOfWorkFault() override { qunsetenv("TWINFEED_FAULTS"); }
};

TEST_P(UnitOfWorkFault, BacksOutAndLosesOrDoublesNothing)
{
    const UnitFaultCase& scenario = GetParam();
    relay.setModes(unitOfWork(2));
    put(kSource, "first");
    put(kSource, "second");

    relay.start();

    EXPECT_EQ(depth(kSource), 2);
    EXPECT_EQ(depth(kTarget1), 0);
    EXPECT_EQ(depth(kTarget2), 0);
    EXPECT_EQ(panel.text(Display::AlertLine).left(qstrlen(scenario.alertLine)).toStdString(),
              scenario.alertLine);
    EXPECT_LE(relay.state().Hconn, 0);
    if (scenario.stops) {
        expectIdle();
        relay.start();
    } else {
        expectRunning(200);
        relay.monitoringTick();
    }

    EXPECT_EQ(depth(kSource), 0);
    const std::vector<QByteArray> expected = {"first", "second"};
    EXPECT_EQ(dataOf(browse(kTarget1)), expected);
    EXPECT_EQ(dataOf(browse(kTarget2)), expected);
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  2");
}

INSTANTIATE_TEST_SUITE_P(
    UnitOfWork, UnitOfWorkFault,
    ::testing::Values(
        UnitFaultCase{"SecondGetFails", "MQGET 2195 1 1\n", false, ""},
        UnitFaultCase{"ConnectionBreaksAtTheSecondGet", "MQGET 2009 1 1\n", false,
                      "QM MQCONN bad "},
        // Start opens the source for its browse, the tick for its gets, then the targets.
        UnitFaultCase{"OpenTarget1Fails", "MQOPEN 2085 1 2\n", true, "Target1 bad "},
        UnitFaultCase{"BasicPutFails", "MQPUT 2053 1\n", true, "Basic put bad "},
        UnitFaultCase{"OpenTarget2Fails", "MQOPEN 2085 1 3\n", true, "Target2 bad "},
        UnitFaultCase{"AdditionalPutOfTheSecondFails", "MQPUT 2053 1 3\n", false,
                      "Additional put bad "},
        // The disconnect that ends the tick finds the connection broken, and says so last.
        UnitFaultCase{"ConnectionBreaksAtTheAdditionalPut", "MQPUT 2009 1 1\n", false,
                      "QM MQCONN bad "},
        UnitFaultCase{"CommitFails", "MQCMIT 2003 1\n", false, "Commit bad "},
        UnitFaultCase{"ConnectionBreaksAtTheCommit", "MQCMIT 2009 1\n", false, "Commit bad "},
        UnitFaultCase{"BackoutFailsAfterTheBasicPut", "MQPUT 2053 1\nMQBACK 2009 1\n", true,
                      "QM MQCONN bad "}),
    CaseName());

// --keep-descriptor: both copies carry the source message's descriptor, its identity and origin
// context too, by passed context.
struct KeptCase {
    const char* name;
    MQLONG persistence;
};

class KeptDescriptor : public UnitOfWorkRelay, public ::testing::WithParamInterface<KeptCase> {
protected:
    // Puts with the whole context set, as a program with the authority to set it does, so that
    // every field differs from what a put by the relay would give it.
    MQMD putWithContext(const MQMD& md, const QByteArray& data)
    {
        const MqiEntryPoints embedded = qmgr::embeddedEntryPoints();
        MQHCONN hconn = 0;
        MQHOBJ hobj = 0;
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        MQCHAR name[MQ_Q_MGR_NAME_LENGTH] = {};
        embedded.MQCONN(name, &hconn, &compCode, &reason);
        MQOD od = MQOD_DEFAULT;
        std::memcpy(od.ObjectName, kSource.data(), kSource.size());
        embedded.MQOPEN(hconn, &od, MQOO_OUTPUT | MQOO_SET_ALL_CONTEXT, &hobj, &compCode, &reason);
        EXPECT_EQ(reason, MQRC_NONE);
        // With a message property, "origin" = "the putter".
        MQHMSG hmsg = MQHM_NONE;
        MQCMHO create = MQCMHO_DEFAULT;
        MQSMPO set = MQSMPO_DEFAULT;
        MQPD property = MQPD_DEFAULT;
        MQCHARV propertyName = {const_cast<char*>("origin"), 0, 0, 6, MQCCSI_APPL};
        EXPECT_EQ(handles(hconn,
                          [&](qmgr::MessageHandles& all) {
                              MQLONG created = all.create(&create, &hmsg);
                              return created ? created
                                             : all.setProperty(hmsg, &set, &propertyName, &property,
                                                               MQTYPE_STRING, 10, "the putter");
                          }),
                  MQRC_NONE);
        MQMD put = md;
        MQPMO3 pmo = MQPMO3_DEFAULT;
        pmo.v1.Version = MQPMO_VERSION_3;
        pmo.v1.Options = MQPMO_SET_ALL_CONTEXT;
        pmo.OriginalMsgHandle = hmsg;
        QByteArray bytes = data;
        embedded.MQPUT(hconn, hobj, &put, &pmo, MQLONG(bytes.size()), bytes.data(), &compCode,
                       &reason);
        EXPECT_EQ(reason, MQRC_NONE);
        embedded.MQCLOSE(hconn, &hobj, MQCO_NONE, &compCode, &reason);
        embedded.MQDISC(&hconn, &compCode, &reason);
        return put;
    }

    static MQLONG handles(MQHCONN hconn, const std::function<MQLONG(qmgr::MessageHandles&)>& call)
    {
        return qmgr::QueueManager::instance().messageHandles(hconn, call);
    }

    // The string property "origin" of the queue's first message, browsed into a message handle.
    std::string originOfFirst(const std::string& queue)
    {
        const MqiEntryPoints embedded = qmgr::embeddedEntryPoints();
        MQHCONN hconn = 0;
        MQHOBJ hobj = 0;
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        MQCHAR qmgrName[MQ_Q_MGR_NAME_LENGTH] = {};
        embedded.MQCONN(qmgrName, &hconn, &compCode, &reason);
        MQOD od = MQOD_DEFAULT;
        std::memcpy(od.ObjectName, queue.data(), queue.size());
        embedded.MQOPEN(hconn, &od, MQOO_BROWSE, &hobj, &compCode, &reason);
        MQHMSG hmsg = MQHM_NONE;
        MQCMHO create = MQCMHO_DEFAULT;
        EXPECT_EQ(handles(hconn, [&](auto& all) { return all.create(&create, &hmsg); }), MQRC_NONE);
        MQMD md = MQMD_DEFAULT;
        MQGMO4 gmo = MQGMO4_DEFAULT;
        gmo.v1.Version = MQGMO_VERSION_4;
        gmo.v1.Options = MQGMO_BROWSE_FIRST | MQGMO_PROPERTIES_IN_HANDLE;
        gmo.MsgHandle = hmsg;
        char buffer[64];
        MQLONG length = 0;
        embedded.MQGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &length, &compCode, &reason);
        EXPECT_EQ(reason, MQRC_NONE);
        MQIMPO inquire = MQIMPO_DEFAULT;
        MQCHARV name = {const_cast<char*>("origin"), 0, 0, 6, MQCCSI_APPL};
        MQLONG type = MQTYPE_STRING;
        char value[64];
        MQLONG valueLength = 0;
        MQLONG found = handles(hconn, [&](auto& all) {
            return all.inquireProperty(hmsg, &inquire, &name, nullptr, &type, sizeof value, value,
                                       &valueLength);
        });
        embedded.MQDISC(&hconn, &compCode, &reason);
        return found == MQRC_NONE ? std::string(value, std::size_t(valueLength)) : std::string();
    }
};

TEST_P(KeptDescriptor, BothCopiesCarryTheSourceDescriptor)
{
    RelayModes modes = unitOfWork();
    modes.descriptor = RelayModes::Descriptor::Kept;
    relay.setModes(modes);
    MQMD md = MQMD_DEFAULT;
    const auto set = [](auto& field, const char* text) {
        std::memset(field, ' ', sizeof field);
        std::memcpy(field, text, std::strlen(text));
    };
    std::memcpy(md.MsgId, "MSGID-OF-THE-REQUEST-24B", MQ_MSG_ID_LENGTH);
    std::memcpy(md.CorrelId, "CORRELID-OF-REQUEST-24BY", MQ_CORREL_ID_LENGTH);
    std::memcpy(md.AccountingToken, "ACCOUNTING-TOKEN-OF-THE-PUTTER-32",
                MQ_ACCOUNTING_TOKEN_LENGTH);
    md.MsgType = MQMT_REQUEST;
    md.Report = 0x0100; // exception reports
    md.Feedback = 300;
    md.Priority = 7;
    md.Persistence = GetParam().persistence;
    md.Expiry = 360000;
    md.Encoding = 273;
    md.CodedCharSetId = 1208;
    set(md.Format, "MQHRF2");
    set(md.ReplyToQ, "REPLY.QUEUE");
    set(md.ReplyToQMgr, "REMOTE.QM");
    set(md.UserIdentifier, "putter");
    set(md.ApplIdentityData, "identity data");
    md.PutApplType = 28; // MQAT_JAVA
    set(md.PutApplName, "an application");
    set(md.PutDate, "20240229");
    set(md.PutTime, "23595900");
    set(md.ApplOriginData, "orig");
    putWithContext(md, "faithful");
    const MQMD source = browse(kSource).at(0).md;

    relay.start();

    EXPECT_EQ(depth(kSource), 0);
    for (const std::string& target : {kTarget1, kTarget2}) {
        const std::vector<Message> copies = browse(target);
        ASSERT_EQ(copies.size(), 1u) << target;
        EXPECT_EQ(copies[0].data, "faithful");
        const MQMD& copy = copies[0].md;
        EXPECT_EQ(fieldBytes(copy.MsgId), fieldBytes(md.MsgId));
        EXPECT_EQ(fieldBytes(copy.CorrelId), fieldBytes(md.CorrelId));
        EXPECT_EQ(copy.MsgType, MQMT_REQUEST);
        EXPECT_EQ(copy.Report, md.Report);
        EXPECT_EQ(copy.Feedback, md.Feedback);
        EXPECT_EQ(copy.Priority, 7);
        EXPECT_EQ(copy.Persistence, GetParam().persistence);
        // The remaining time: never more than the source had left.
        EXPECT_GT(copy.Expiry, 0);
        EXPECT_LE(copy.Expiry, source.Expiry);
        EXPECT_EQ(copy.Encoding, 273);
        EXPECT_EQ(copy.CodedCharSetId, 1208);
        EXPECT_EQ(fieldBytes(copy.Format), "MQHRF2  ");
        EXPECT_EQ(fieldBytes(copy.ReplyToQ), fieldBytes(md.ReplyToQ));
        EXPECT_EQ(fieldBytes(copy.ReplyToQMgr), fieldBytes(md.ReplyToQMgr));
        EXPECT_EQ(fieldBytes(copy.UserIdentifier), fieldBytes(md.UserIdentifier));
        EXPECT_EQ(fieldBytes(copy.AccountingToken), fieldBytes(md.AccountingToken));
        EXPECT_EQ(fieldBytes(copy.ApplIdentityData), fieldBytes(md.ApplIdentityData));
        EXPECT_EQ(copy.PutApplType, 28);
        EXPECT_EQ(fieldBytes(copy.PutApplName), fieldBytes(md.PutApplName));
        EXPECT_EQ(fieldBytes(copy.PutDate), "20240229");
        EXPECT_EQ(fieldBytes(copy.PutTime), "23595900");
        EXPECT_EQ(fieldBytes(copy.ApplOriginData), "orig");
        EXPECT_EQ(originOfFirst(target), "the putter");
    }
    // The record is the one of a fresh copy: the source's PutDate and PutTime, its data.
    EXPECT_TRUE(logBytes().contains("|20240229|23595900|faithful||"));
}

INSTANTIATE_TEST_SUITE_P(Modes, KeptDescriptor,
                         ::testing::Values(KeptCase{"NotPersistent", MQPER_NOT_PERSISTENT},
                                           KeptCase{"Persistent", MQPER_PERSISTENT}),
                         CaseName());
