// SPDX-License-Identifier: Apache-2.0
// Asynchronous consumption where threads meet: deliveries against MQI calls of other threads on
// the same connection, several consumers on one queue, MQCTL STOP and MQDISC from another
// thread and from a callback, whole messages larger than the first buffer, and a connection
// broken under a started consumer. Run under TSan with the qmgr suite.

#include "MqiFixture.h"

#include "qmgr/AsyncConsumers.h"
#include "qmgr/Reasons.h"

#include <QDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

using namespace mq;

namespace {

constexpr auto kGuard = std::chrono::seconds(30); // against a hang; no test waits this long

// What a connection's callbacks were given, shared with the test's thread.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> messages;
    std::vector<MQLONG> events;
    int calls = 0;
    // Run by the callback, on the delivery thread, for each message.
    std::function<void(MQHCONN, MQCBC*, const std::string&)> onMessage;

    template <class Predicate> bool await(Predicate done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kGuard, [&] { return done(*this); });
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

void receive(MQHCONN hconn, PMQVOID, PMQVOID, PMQVOID buffer, MQCBC* context)
{
    auto* received = static_cast<Received*>(context->CallbackArea);
    std::string message;
    if (context->CallType == MQCBCT_MSG_REMOVED)
        message.assign(static_cast<const char*>(buffer),
                       static_cast<std::size_t>(context->BufferLength));
    if (context->CallType == MQCBCT_MSG_REMOVED && received->onMessage)
        received->onMessage(hconn, context, message);
    std::lock_guard lock(received->mutex);
    ++received->calls;
    if (context->CallType == MQCBCT_MSG_REMOVED)
        received->messages.push_back(message);
    if (context->CallType == MQCBCT_EVENT_CALL)
        received->events.push_back(context->Reason);
    received->changed.notify_all();
}

class AsyncConsumeTest : public MqiFixture {
protected:
    qmgr::AsyncConsumers& consumers = qmgr::AsyncConsumers::instance();

    Result callback(MQHCONN hconn, MQLONG operation, MQCBD* cbd, MQHOBJ hobj, MQMD* md, MQGMO* gmo)
    {
        Result result;
        result.reason = consumers.callback(hconn, operation, cbd, hobj, md, gmo);
        result.compCode = qmgr::completionCodeFor(result.reason);
        return result;
    }
    Result control(MQHCONN hconn, MQLONG operation)
    {
        MQCTLO ctlo = MQCTLO_DEFAULT;
        Result result;
        result.reason = consumers.control(hconn, operation, &ctlo);
        result.compCode = qmgr::completionCodeFor(result.reason);
        return result;
    }
    // A consumer of whole messages, removed outside any unit of work, waiting without end.
    Result consume(MQHCONN hconn, MQHOBJ hobj, Received& received)
    {
        MQCBD cbd = MQCBD_DEFAULT;
        cbd.CallbackFunction = reinterpret_cast<MQPTR>(&receive);
        cbd.CallbackArea = &received;
        MQMD md = MQMD_DEFAULT;
        MQGMO gmo = MQGMO_DEFAULT;
        gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
        gmo.WaitInterval = MQWI_UNLIMITED;
        return callback(hconn, MQOP_REGISTER, &cbd, hobj, &md, &gmo);
    }
    Result handleEvents(MQHCONN hconn, Received& received)
    {
        MQCBD cbd = MQCBD_DEFAULT;
        cbd.CallbackType = MQCBT_EVENT_HANDLER;
        cbd.CallbackFunction = reinterpret_cast<MQPTR>(&receive);
        cbd.CallbackArea = &received;
        return callback(hconn, MQOP_REGISTER, &cbd, MQHO_NONE, nullptr, nullptr);
    }
    std::vector<std::string> drained(const std::string& queue)
    {
        MQHCONN hconn = otherConnection();
        MQHOBJ hobj = opened(hconn, queue, MQOO_INPUT_SHARED);
        std::vector<std::string> left;
        std::string data;
        while (get(hconn, hobj, MQGMO_NO_SYNCPOINT, data) == ok)
            left.push_back(data);
        disconnect(hconn);
        return left;
    }
};

// Three connections consume from one queue while a fourth puts: every message reaches exactly
// one consumer, none twice.
TEST_F(AsyncConsumeTest, EachMessageReachesOneConsumerOnly)
{
    constexpr int kMessages = 300;
    std::vector<MQHCONN> connections;
    std::vector<Received> received(3);
    for (Received& each : received) {
        MQHCONN hconn = otherConnection();
        ASSERT_EQ(consume(hconn, opened(hconn, "Q", MQOO_INPUT_SHARED), each), ok);
        ASSERT_EQ(control(hconn, MQOP_START), ok);
        connections.push_back(hconn);
    }
    MQHCONN putter = otherConnection();
    MQHOBJ output = opened(putter, "Q", MQOO_OUTPUT);
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(put(putter, output, "message " + std::to_string(i)), ok);
    auto total = [&] {
        std::size_t sum = 0;
        for (Received& each : received)
            sum += each.count();
        return sum;
    };
    for (auto until = std::chrono::steady_clock::now() + kGuard;
         total() < kMessages && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (MQHCONN& hconn : connections)
        EXPECT_EQ(disconnect(hconn), ok);

    std::multiset<std::string> delivered;
    for (Received& each : received)
        delivered.insert(each.messages.begin(), each.messages.end());
    EXPECT_EQ(delivered.size(), std::size_t{kMessages});
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(delivered.count("message " + std::to_string(i)), 1u) << i;
    EXPECT_TRUE(drained("Q").empty());
    disconnect(putter);
}

// While the delivery thread's callbacks put on the connection, the application's thread puts on
// it too: the calls take turns, and nothing is lost.
TEST_F(AsyncConsumeTest, CallbacksAndTheApplicationThreadShareTheConnection)
{
    ASSERT_EQ(m_admin.defineQueue("COPIES"), MQRC_NONE);
    constexpr int kMessages = 200;
    MQHCONN hconn = connected();
    MQHOBJ input = opened(hconn, "Q", MQOO_INPUT_SHARED);
    MQHOBJ output = opened(hconn, "Q", MQOO_OUTPUT);
    MQHOBJ copies = opened(hconn, "COPIES", MQOO_OUTPUT);
    Received received;
    received.onMessage = [&](MQHCONN own, MQCBC*, const std::string& message) {
        const std::string copy = "copy of " + message;
        MQMD md = MQMD_DEFAULT;
        MQPMO pmo = MQPMO_DEFAULT;
        Result result;
        m_mqi.MQPUT(own, copies, &md, &pmo, static_cast<MQLONG>(copy.size()),
                    const_cast<char*>(copy.data()), &result.compCode, &result.reason);
        EXPECT_EQ(result, ok);
    };
    ASSERT_EQ(consume(hconn, input, received), ok);
    ASSERT_EQ(control(hconn, MQOP_START), ok);
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(put(hconn, output, std::to_string(i)), ok);
    EXPECT_TRUE(received.await([&](Received& r) { return r.messages.size() >= kMessages; }));
    EXPECT_EQ(control(hconn, MQOP_STOP), ok);
    EXPECT_EQ(disconnect(hconn), ok);
    EXPECT_EQ(drained("COPIES").size(), std::size_t{kMessages});
}

// MQCTL STOP from another thread returns once the running callback has returned.
TEST_F(AsyncConsumeTest, StopFromAnotherThreadWaitsForTheRunningCallback)
{
    MQHCONN hconn = connected();
    Received received;
    std::mutex order;
    std::condition_variable stepped;
    std::vector<std::string> steps;
    auto step = [&](const std::string& name) {
        std::lock_guard lock(order);
        steps.push_back(name);
        stepped.notify_all();
    };
    bool open = false; // the callback returns once the test opens it
    received.onMessage = [&](MQHCONN, MQCBC*, const std::string&) {
        step("callback entered");
        std::unique_lock lock(order);
        stepped.wait(lock, [&] { return open; });
        steps.emplace_back("callback returns");
    };
    ASSERT_EQ(consume(hconn, opened(hconn, "Q", MQOO_INPUT_SHARED), received), ok);
    ASSERT_EQ(control(hconn, MQOP_START), ok);
    putAll("Q", {"held"});
    {
        std::unique_lock lock(order);
        ASSERT_TRUE(stepped.wait_for(lock, kGuard, [&] { return !steps.empty(); }));
    }
    std::thread stopper([&] {
        EXPECT_EQ(control(hconn, MQOP_STOP), ok);
        step("stop returned");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // lets the stop begin
    {
        std::lock_guard lock(order);
        open = true;
        stepped.notify_all();
    }
    stopper.join();
    EXPECT_EQ(steps,
              (std::vector<std::string>{"callback entered", "callback returns", "stop returned"}));
    EXPECT_EQ(disconnect(hconn), ok);
}

// MQDISC from a callback ends the connection's delivery once the callback returns: the next
// message is left on the queue.
TEST_F(AsyncConsumeTest, DisconnectFromACallbackEndsDelivery)
{
    putAll("Q", {"first", "second"});
    MQHCONN hconn = connected();
    Received received;
    received.onMessage = [&](MQHCONN own, MQCBC*, const std::string&) {
        EXPECT_EQ(disconnect(own), ok);
        EXPECT_EQ(own, MQHC_UNUSABLE_HCONN);
    };
    ASSERT_EQ(consume(hconn, opened(hconn, "Q", MQOO_INPUT_SHARED), received), ok);
    EXPECT_EQ(control(hconn, MQOP_START_WAIT), ok);
    EXPECT_EQ(received.messages, std::vector<std::string>{"first"});
    EXPECT_EQ(drained("Q"), std::vector<std::string>{"second"});
    EXPECT_EQ(control(hconn, MQOP_START), failed(MQRC_HCONN_ERROR));
}

// MQDISC from another thread while messages arrive: once it returns, no callback runs.
TEST_F(AsyncConsumeTest, NoCallbackRunsAfterDisconnectReturns)
{
    MQHCONN hconn = otherConnection();
    Received received;
    ASSERT_EQ(consume(hconn, opened(hconn, "Q", MQOO_INPUT_SHARED), received), ok);
    ASSERT_EQ(control(hconn, MQOP_START), ok);
    std::atomic<bool> putting{true};
    std::thread putter([&] {
        MQHCONN own = connected();
        MQHOBJ output = opened(own, "Q", MQOO_OUTPUT);
        while (putting)
            put(own, output, "more");
        disconnect(own);
    });
    received.await([](Received& r) { return r.messages.size() >= 20; });
    EXPECT_EQ(disconnect(hconn), ok);
    const int calls = [&] {
        std::lock_guard lock(received.mutex);
        return received.calls;
    }();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // more puts arrive
    putting = false;
    putter.join();
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.calls, calls);
}

// A consumer of whole messages gets one far longer than its first buffer, byte for byte.
TEST_F(AsyncConsumeTest, AWholeMessageOutgrowsTheFirstBuffer)
{
    std::string large(300000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7);
    putAll("Q", {"small", large});
    MQHCONN hconn = connected();
    Received received;
    received.onMessage = [&](MQHCONN own, MQCBC* context, const std::string& message) {
        EXPECT_EQ(context->DataLength, static_cast<MQLONG>(message.size()));
        if (message.size() == large.size()) {
            EXPECT_EQ(control(own, MQOP_STOP), ok);
        }
    };
    ASSERT_EQ(consume(hconn, opened(hconn, "Q", MQOO_INPUT_SHARED), received), ok);
    EXPECT_EQ(control(hconn, MQOP_START_WAIT), ok);
    ASSERT_EQ(received.messages.size(), 2u);
    EXPECT_EQ(received.messages[0], "small");
    EXPECT_TRUE(received.messages[1] == large);
    EXPECT_EQ(disconnect(hconn), ok);
}

// The store's files removed under a started consumer: its connection is broken, the event
// handler is told, and START_WAIT returns the reason.
TEST_F(AsyncConsumeTest, ABrokenConnectionReachesTheEventHandler)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows cannot delete a file that a process holds open";
#endif
    MQHCONN hconn = connected();
    Received received;
    ASSERT_EQ(handleEvents(hconn, received), ok);
    ASSERT_EQ(consume(hconn, opened(hconn, "Q", MQOO_INPUT_SHARED), received), ok);
    std::thread remover([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // START_WAIT is waiting
        QDir folder(m_dir.path());
        for (const QString& name : folder.entryList({"qmgr.db*"}, QDir::Files))
            EXPECT_TRUE(folder.remove(name)) << name.toStdString();
    });
    EXPECT_EQ(control(hconn, MQOP_START_WAIT), failed(MQRC_CONNECTION_BROKEN));
    remover.join();
    EXPECT_EQ(received.events, std::vector<MQLONG>{MQRC_CONNECTION_BROKEN});
    EXPECT_EQ(disconnect(hconn), failed(MQRC_CONNECTION_BROKEN));
}

} // namespace
