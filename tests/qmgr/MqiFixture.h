// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/Mqi.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueAdmin.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>

// The embedded queue manager on a store of its own in a temporary folder, with queue "Q".
class MqiFixture : public ::testing::Test {
public:
    struct Result {
        mq::MQLONG compCode = -1;
        mq::MQLONG reason = -1;
        bool operator==(const Result&) const = default;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("TWINFEED_QM_STORE", QByteArray::fromStdString(m_storePath));
        ASSERT_EQ(m_admin.defineQueue("Q"), mq::MQRC_NONE);
    }

    Result connect(mq::MQHCONN& hconn, const char* name = "")
    {
        mq::MQCHAR qMgrName[mq::MQ_Q_MGR_NAME_LENGTH] = {};
        std::strncpy(qMgrName, name, sizeof qMgrName);
        Result result;
        m_mqi.MQCONN(qMgrName, &hconn, &result.compCode, &result.reason);
        return result;
    }

    Result open(mq::MQHCONN hconn, const std::string& queue, mq::MQLONG options, mq::MQHOBJ& hobj)
    {
        mq::MQOD od = mq::MQOD_DEFAULT;
        std::memset(od.ObjectName, ' ', sizeof od.ObjectName);
        std::memcpy(od.ObjectName, queue.data(), std::min(queue.size(), sizeof od.ObjectName));
        Result result;
        m_mqi.MQOPEN(hconn, &od, options, &hobj, &result.compCode, &result.reason);
        return result;
    }

    Result put(mq::MQHCONN hconn, mq::MQHOBJ hobj, const std::string& data,
               mq::MQMD md = mq::MQMD_DEFAULT, mq::MQPMO pmo = mq::MQPMO_DEFAULT)
    {
        Result result;
        m_mqi.MQPUT(hconn, hobj, &md, &pmo, static_cast<mq::MQLONG>(data.size()),
                    const_cast<char*>(data.data()), &result.compCode, &result.reason);
        m_lastPut = md;
        return result;
    }

    // Gets into a buffer of bufferLength bytes; data holds the bytes returned (at most
    // bufferLength), m_dataLength the length reported and m_lastGet the descriptor.
    Result get(mq::MQHCONN hconn, mq::MQHOBJ hobj, mq::MQLONG options, std::string& data,
               mq::MQLONG bufferLength = 1000, mq::MQMD md = mq::MQMD_DEFAULT,
               mq::MQLONG waitInterval = 0)
    {
        mq::MQGMO gmo = mq::MQGMO_DEFAULT;
        gmo.Options = options;
        gmo.WaitInterval = waitInterval;
        std::string buffer(static_cast<std::size_t>(std::max<mq::MQLONG>(bufferLength, 0)), '\0');
        m_dataLength = -1;
        Result result;
        m_mqi.MQGET(hconn, hobj, &md, &gmo, bufferLength, buffer.data(), &m_dataLength,
                    &result.compCode, &result.reason);
        data = buffer.substr(
            0, static_cast<std::size_t>(std::clamp<mq::MQLONG>(m_dataLength, 0, bufferLength)));
        m_lastGet = md;
        return result;
    }

    // Shortcuts for a scene: each step must succeed.
    mq::MQHCONN connected()
    {
        mq::MQHCONN hconn = 0;
        EXPECT_EQ(connect(hconn), ok);
        return hconn;
    }
    // A connection besides the one this thread has: made on a thread of its own, as a thread's
    // second MQCONN gives it the same connection again. Usable from any thread.
    mq::MQHCONN otherConnection()
    {
        mq::MQHCONN hconn = 0;
        std::thread([&] { hconn = connected(); }).join();
        return hconn;
    }
    mq::MQHOBJ opened(mq::MQHCONN hconn, const std::string& queue, mq::MQLONG options)
    {
        mq::MQHOBJ hobj = 0;
        EXPECT_EQ(open(hconn, queue, options, hobj), ok);
        return hobj;
    }
    // Puts through a connection of its own, which leaves this thread's connection alone.
    void putAll(const std::string& queue, std::initializer_list<std::string> messages)
    {
        mq::MQHCONN hconn = otherConnection();
        mq::MQHOBJ hobj = opened(hconn, queue, mq::MQOO_OUTPUT);
        for (const std::string& message : messages)
            EXPECT_EQ(put(hconn, hobj, message), ok);
        disconnect(hconn);
    }
    Result disconnect(mq::MQHCONN& hconn)
    {
        Result result;
        m_mqi.MQDISC(&hconn, &result.compCode, &result.reason);
        return result;
    }
    Result close(mq::MQHCONN hconn, mq::MQHOBJ& hobj, mq::MQLONG options = mq::MQCO_NONE)
    {
        Result result;
        m_mqi.MQCLOSE(hconn, &hobj, options, &result.compCode, &result.reason);
        return result;
    }
    Result begin(mq::MQHCONN hconn, mq::MQBO* options = nullptr)
    {
        Result result;
        m_mqi.MQBEGIN(hconn, options, &result.compCode, &result.reason);
        return result;
    }
    Result commit(mq::MQHCONN hconn)
    {
        Result result;
        m_mqi.MQCMIT(hconn, &result.compCode, &result.reason);
        return result;
    }
    Result backOut(mq::MQHCONN hconn)
    {
        Result result;
        m_mqi.MQBACK(hconn, &result.compCode, &result.reason);
        return result;
    }

    static constexpr Result ok = {mq::MQCC_OK, mq::MQRC_NONE};
    static constexpr Result failed(mq::MQLONG reason) { return {mq::MQCC_FAILED, reason}; }
    static constexpr Result warning(mq::MQLONG reason) { return {mq::MQCC_WARNING, reason}; }

    QTemporaryDir m_dir;
    std::string m_storePath = m_dir.filePath("qmgr.db").toStdString();
    qmgr::QueueAdmin m_admin{m_storePath};
    mq::MqiEntryPoints m_mqi = qmgr::embeddedEntryPoints();
    mq::MQLONG m_dataLength = -1;
    mq::MQMD m_lastPut = mq::MQMD_DEFAULT;
    mq::MQMD m_lastGet = mq::MQMD_DEFAULT;
};

// What the queue manager wrote to standard error, with the local time that begins each line
// ("2026-01-31T09:05:00 ") written as "TIME ".
inline std::string timesMarked(const std::string& text)
{
    static const std::regex stamp(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d )");
    return std::regex_replace(text, stamp, "$1TIME ");
}

inline void PrintTo(const MqiFixture::Result& result, std::ostream* out)
{
    *out << "{CompCode " << result.compCode << ", " << mq::reasonText(result.reason) << "}";
}
