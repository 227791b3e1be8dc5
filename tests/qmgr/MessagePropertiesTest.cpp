// SPDX-License-Identifier: Apache-2.0
// Message properties stored with their messages: they follow a unit of work (seen at the commit,
// dropped by a backout, kept by a backed-out get), go with the message however it leaves the
// queue, and cost nothing for a message without them.

#include "MqiFixture.h"
#include "qmgr/MessageHandles.h"
#include "qmgr/QueueManager.h"

#include <sqlite3.h>

using namespace mq;

namespace {

// Puts and gets messages through message handles, and counts the rows of the store's properties
// table to see when properties arrive there and when they go. A test makes a handle with
// createdHandle, fills it with setText, and passes it to putWith. It then gets the message into
// another handle with getInto and lists what came back with described. Calling propertyRows
// between these steps separates what is stored from what a get returns.
class MessagePropertiesTest : public MqiFixture {
public:
    // Goes straight to the queue manager's singleton, while putWith and getInto go through m_mqi.
    // A handle made here is then used in both, so hconn must be the same connection throughout.
    MQLONG handles(MQHCONN hconn, const std::function<MQLONG(qmgr::MessageHandles&)>& call)
    {
        return qmgr::QueueManager::instance().messageHandles(hconn, call);
    }

    // A failed create is recorded but does not end the test, so later calls may then run with
    // MQHM_NONE.
    MQHMSG createdHandle(MQHCONN hconn)
    {
        MQHMSG hmsg = MQHM_NONE;
        MQCMHO options = MQCMHO_DEFAULT;
        EXPECT_EQ(handles(hconn, [&](auto& all) { return all.create(&options, &hmsg); }),
                  MQRC_NONE);
        return hmsg;
    }

    void setText(MQHCONN hconn, MQHMSG hmsg, const std::string& name, const std::string& value)
    {
        MQSMPO options = MQSMPO_DEFAULT;
        MQPD descriptor = MQPD_DEFAULT;
        // Name and value are passed by pointer and explicit length, so neither needs a closing
        // NUL. The cast is there because the structure holds a non-const pointer.
        MQCHARV charv = {const_cast<char*>(name.data()), 0, 0, static_cast<MQLONG>(name.size()),
                         MQCCSI_APPL};
        EXPECT_EQ(handles(hconn,
                          [&](auto& all) {
                              return all.setProperty(
                                  hmsg, &options, &charv, &descriptor, MQTYPE_STRING,
                                  static_cast<MQLONG>(value.size()), value.data());
                          }),
                  MQRC_NONE);
    }

    // The handle's properties as "name=value" lines, in order.
    std::string described(MQHCONN hconn, MQHMSG hmsg)
    {
        std::string all;
        // Kept outside the loop because it carries state from call to call: the default options
        // ask for the first match, and later passes ask for the next one.
        MQIMPO options = MQIMPO_DEFAULT;
        char name[64];
        // The buffer size limits a returned name to 64 bytes; its real length comes back in
        // VSLength.
        options.ReturnedName = {name, 0, sizeof name, 0, MQCCSI_APPL};
        MQCHARV wildcard = {const_cast<char*>("%"), 0, 0, 1, MQCCSI_APPL};
        for (;;) {
            char value[64];
            // Type and length are set afresh on each pass, because the call writes to them.
            MQLONG type = MQTYPE_STRING, length = 0;
            MQLONG reason = handles(hconn, [&](auto& each) {
                return each.inquireProperty(hmsg, &options, &wildcard, nullptr, &type, sizeof value,
                                            value, &length);
            });
            // This is the way out of the loop. Running out of properties is the expected reason;
            // another one fails the test but still returns, so an error cannot loop forever.
            if (reason != MQRC_NONE) {
                EXPECT_EQ(reason, MQRC_PROPERTY_NOT_AVAILABLE);
                return all;
            }
            all += std::string(name, static_cast<std::size_t>(options.ReturnedName.VSLength)) +
                   "=" + std::string(value, static_cast<std::size_t>(length)) + "\n";
            options.Options = MQIMPO_INQ_NEXT;
        }
    }

    Result putWith(MQHCONN hconn, MQHOBJ hobj, const std::string& data, MQHMSG original,
                   MQLONG options)
    {
        MQPMO3 pmo = MQPMO3_DEFAULT;
        // OriginalMsgHandle belongs to version 3 of the options, so the version must be raised for
        // the handle to count. With MQHM_NONE the put carries no properties.
        pmo.v1.Version = MQPMO_VERSION_3;
        pmo.v1.Options = options;
        pmo.OriginalMsgHandle = original;
        MQMD md = MQMD_DEFAULT;
        Result result;
        m_mqi.MQPUT(hconn, hobj, &md, &pmo, static_cast<MQLONG>(data.size()),
                    const_cast<char*>(data.data()), &result.compCode, &result.reason);
        return result;
    }

    // Gets into the handle: the data into data.
    Result getInto(MQHCONN hconn, MQHOBJ hobj, MQLONG options, MQHMSG hmsg, std::string& data)
    {
        MQGMO4 gmo = MQGMO4_DEFAULT;
        gmo.v1.Version = MQGMO_VERSION_4;
        // Properties go to the handle and not into the data. Accepting truncation lets a message
        // longer than the 16-byte buffer still be taken off the queue, with a warning.
        gmo.v1.Options = options | MQGMO_PROPERTIES_IN_HANDLE | MQGMO_ACCEPT_TRUNCATED_MSG;
        gmo.MsgHandle = hmsg;
        MQMD md = MQMD_DEFAULT;
        char buffer[16];
        MQLONG length = 0;
        Result result;
        m_mqi.MQGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &length, &result.compCode,
                    &result.reason);
        // The length reported is that of the whole message, so it is clamped to what the buffer
        // can hold: 4 for "held", but 16 for a message of 1100000 bytes.
        data.assign(buffer, static_cast<std::size_t>(std::clamp<MQLONG>(length, 0, 16)));
        return result;
    }

    // The rows of the store's properties table, read as another process would.
    int propertyRows()
    {
        sqlite3* db = nullptr;
        // A connection of its own sees only what has been committed to the database, so properties
        // held in a process or in an open transaction are not counted.
        EXPECT_EQ(sqlite3_open_v2(m_storePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        EXPECT_EQ(
            sqlite3_prepare_v2(db, "SELECT count(*) FROM message_properties", -1, &count, nullptr),
            SQLITE_OK);
        EXPECT_EQ(sqlite3_step(count), SQLITE_ROW);
        int rows = sqlite3_column_int(count, 0);
        // The statement has to be finalized first, or sqlite3_close would refuse and leave the
        // database open.
        sqlite3_finalize(count);
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(MessagePropertiesTest, AHeldPutsPropertiesAppearWithItAtTheCommit)
{
    MQHCONN putter = connected();
    MQHMSG properties = createdHandle(putter);
    setText(putter, properties, "colour", "red");
    // Set with the "usr." prefix but listed below as plain "size".
    setText(putter, properties, "usr.size", "large");
    MQHOBJ out = opened(putter, "Q", MQOO_OUTPUT);
    ASSERT_EQ(putWith(putter, out, "held", properties, MQPMO_SYNCPOINT), ok);

    // A second connect on this thread would return the putter's own connection, so the getter
    // needs a separate one to stand outside the unit of work.
    MQHCONN getter = otherConnection();
    MQHOBJ in = opened(getter, "Q", MQOO_INPUT_AS_Q_DEF | MQOO_BROWSE);
    MQHMSG got = createdHandle(getter);
    std::string data;
    EXPECT_EQ(getInto(getter, in, MQGMO_BROWSE_FIRST, got, data), failed(MQRC_NO_MSG_AVAILABLE));
    EXPECT_EQ(propertyRows(), 0);
    ASSERT_EQ(commit(putter), ok);
    // A row holds all the properties of one message: two were set, yet the count is 1.
    EXPECT_EQ(propertyRows(), 1);
    ASSERT_EQ(getInto(getter, in, MQGMO_NO_SYNCPOINT, got, data), ok);
    EXPECT_EQ(data, "held");
    EXPECT_EQ(described(getter, got), "colour=red\nsize=large\n");
    EXPECT_EQ(propertyRows(), 0); // gone with the message
    disconnect(getter);
    disconnect(putter);
}

// A unit of work holds its puts in its process until a get in it gives them their places in the
// store, or they pass a megabyte and are stored with their data: properties follow either way.
class HeldPutTest : public MessagePropertiesTest,
                    public testing::WithParamInterface<std::size_t> {};

TEST_P(HeldPutTest, ABackoutDropsItsPropertiesAndACommitKeepsThem)
{
    const std::string data(GetParam(), 'd');
    // Put first so that the get inside the unit of work takes this message and leaves the held one
    // on the queue.
    putAll("Q", {"other"});
    MQHCONN hconn = connected();
    MQHMSG properties = createdHandle(hconn);
    setText(hconn, properties, "kept", "yes");
    MQHOBJ hobj = opened(hconn, "Q", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF);
    // The first pass backs out and must leave no row; the second puts the same data again,
    // commits, and must leave exactly one.
    for (bool commitIt : {false, true}) {
        ASSERT_EQ(putWith(hconn, hobj, data, properties, MQPMO_SYNCPOINT), ok);
        std::string other;
        if (commitIt) { // a get in the unit of work: the held put takes its place in the store
            ASSERT_EQ(get(hconn, hobj, MQGMO_SYNCPOINT, other), ok);
        }
        ASSERT_EQ(commitIt ? commit(hconn) : backOut(hconn), ok);
        EXPECT_EQ(propertyRows(), commitIt ? 1 : 0);
    }
    MQHMSG got = createdHandle(hconn);
    std::string first;
    // Both sizes, 100 and 1100000, exceed getInto's 16 bytes, so the warning is expected for each
    // and the message is still removed.
    ASSERT_EQ(getInto(hconn, hobj, MQGMO_NO_SYNCPOINT, got, first),
              warning(MQRC_TRUNCATED_MSG_ACCEPTED));
    EXPECT_EQ(described(hconn, got), "kept=yes\n");
    // One message was left in all: "other" went with the commit, and the backed-out put never came
    // back.
    EXPECT_EQ(getInto(hconn, hobj, MQGMO_NO_SYNCPOINT, got, first), failed(MQRC_NO_MSG_AVAILABLE));
    EXPECT_EQ(propertyRows(), 0);
    disconnect(hconn);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeldPutTest,
                         testing::Values(std::size_t{100}, std::size_t{1100000}),
                         [](const auto& test) {
                             // Names follow the order of the values above. A third size would also
                             // be called "PastAMegabyte", and googletest requires unique names.
                             return std::string(test.index == 0 ? "Small" : "PastAMegabyte");
                         });

TEST_F(MessagePropertiesTest, AGetBackedOutGivesTheSamePropertiesAgain)
{
    MQHCONN hconn = connected();
    MQHMSG properties = createdHandle(hconn);
    setText(hconn, properties, "attempt", "any");
    MQHOBJ hobj = opened(hconn, "Q", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF);
    ASSERT_EQ(putWith(hconn, hobj, "m", properties, MQPMO_NO_SYNCPOINT), ok);
    MQHMSG got = createdHandle(hconn);
    std::string data;
    ASSERT_EQ(getInto(hconn, hobj, MQGMO_SYNCPOINT, got, data), ok);
    EXPECT_EQ(described(hconn, got), "attempt=any\n");
    ASSERT_EQ(backOut(hconn), ok);
    // A fresh handle, so that the properties listed next can only come from the second get and not
    // be left over from the first.
    MQHMSG again = createdHandle(hconn);
    ASSERT_EQ(getInto(hconn, hobj, MQGMO_SYNCPOINT, again, data), ok);
    EXPECT_EQ(described(hconn, again), "attempt=any\n");
    ASSERT_EQ(commit(hconn), ok);
    EXPECT_EQ(propertyRows(), 0);
    disconnect(hconn);
}

TEST_F(MessagePropertiesTest, OnlyMessagesWithPropertiesHaveARowAndAClearRemovesThem)
{
    MQHCONN hconn = connected();
    MQHMSG properties = createdHandle(hconn);
    MQHOBJ hobj = opened(hconn, "Q", MQOO_OUTPUT);
    // A handle with nothing set in it counts the same as no handle: neither put makes a row.
    ASSERT_EQ(putWith(hconn, hobj, "none set", properties, MQPMO_NO_SYNCPOINT), ok);
    ASSERT_EQ(putWith(hconn, hobj, "no handle", MQHM_NONE, MQPMO_NO_SYNCPOINT), ok);
    EXPECT_EQ(propertyRows(), 0);
    setText(hconn, properties, "p", "v");
    ASSERT_EQ(putWith(hconn, hobj, "with", properties, MQPMO_NO_SYNCPOINT), ok);
    EXPECT_EQ(propertyRows(), 1);
    disconnect(hconn);
    std::int64_t removed = 0;
    ASSERT_EQ(m_admin.clearQueue("Q", removed), MQRC_NONE);
    // The count covers messages, not rows: all three go, though only one had properties.
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(propertyRows(), 0);
}

// A publication's copies carry the publisher's properties and the topic string (MQTopicString),
// outside a unit of work and in one alike.
TEST_F(MessagePropertiesTest, APublicationCarriesThePublishersPropertiesAndItsTopicString)
{
    for (MQLONG options : {MQPMO_NO_SYNCPOINT, MQPMO_SYNCPOINT}) {
        SCOPED_TRACE(options);
        MQHCONN hconn = connected();
        const char* topic = "price/fruit";
        MQSD sd = MQSD_DEFAULT;
        sd.Options = MQSO_CREATE | MQSO_MANAGED;
        // The lengths are written by hand and must match the text: 7 for "price/+" and 11 for
        // "price/fruit". The "+" stands for one level, so it matches "fruit".
        sd.ObjectString = {const_cast<char*>("price/+"), 0, 0, 7, MQCCSI_APPL};
        MQHOBJ managed = MQHO_NONE, hsub = 0;
        // The subscription has to exist before the publication, or no copy would be made for it.
        // The queue manager supplies the queue, and its handle comes back in managed.
        ASSERT_EQ(qmgr::QueueManager::instance().subscribe(hconn, &sd, &managed, &hsub), MQRC_NONE);
        MQOD4 od = MQOD4_DEFAULT;
        // ObjectString is a version 4 field, so the topic is named only if the version says so.
        od.v1.Version = MQOD_VERSION_4;
        od.v1.ObjectType = MQOT_TOPIC;
        od.ObjectString = {const_cast<char*>(topic), 0, 0, 11, MQCCSI_APPL};
        MQHOBJ publisher = 0;
        Result openedTopic;
        m_mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &publisher, &openedTopic.compCode,
                     &openedTopic.reason);
        ASSERT_EQ(openedTopic, ok);
        MQHMSG properties = createdHandle(hconn);
        setText(hconn, properties, "colour", "red");
        ASSERT_EQ(putWith(hconn, publisher, "apple", properties, options), ok);
        // In a unit of work the copy can be got outside it only after the commit; without one, the
        // put has already delivered it.
        if (options == MQPMO_SYNCPOINT) {
            ASSERT_EQ(commit(hconn), ok);
        }

        MQHMSG got = createdHandle(hconn);
        std::string data;
        ASSERT_EQ(getInto(hconn, managed, MQGMO_NO_SYNCPOINT, got, data), ok);
        EXPECT_EQ(data, "apple");
        EXPECT_EQ(described(hconn, got), "colour=red\nMQTopicString=price/fruit\n");
        disconnect(hconn);
    }
}

} // namespace
