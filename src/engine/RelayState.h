// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/CallResult.h"
#include "engine/StampedNotice.h"
#include "mq/MqiDefinitions.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <span>

namespace engine {

// Whether the engine's steps may go on: empty after Start's reset, OK once the source open was
// attempted with a connection, NO after Stop or a failed open.
enum class RunState { Empty, OK, NO };

// The relay variables and the module state, shared by Start, Stop and the ticks. The capitalised
// names are the relay's own; the others are what the engine decided and showed, kept here so that
// it never reads them back from a panel.
struct RelayState {
    static constexpr mq::MQLONG kBufferSize = 10000;
    // GetMode values: the MQGMO options of the source steps.
    static constexpr mq::MQLONG kBrowse = mq::MQGMO_BROWSE_FIRST;                          // 16
    static constexpr mq::MQLONG kRemove = mq::MQGMO_WAIT + mq::MQGMO_ACCEPT_TRUNCATED_MSG; // 65
    // The get of a unit of work: the first message, under syncpoint, without waiting.
    static constexpr mq::MQLONG kTake = mq::MQGMO_SYNCPOINT; // 2

    mq::MQHCONN Hconn = 0;
    mq::MQHOBJ Hobj = 0;
    // Message data as bytes: kBufferSize of them, or as many as a longer message that the browse
    // took whole.
    QByteArray Buffer = QByteArray(kBufferSize, ' ');
    // All of Buffer, as the MQI's buffer guard takes it.
    std::span<char> wholeBuffer()
    {
        return {Buffer.data(), static_cast<std::size_t>(Buffer.size())};
    }
    mq::MQLONG DataLength = 0;
    mq::MQLONG MessageCount = 0;

    RunState runState = RunState::Empty;
    mq::MQLONG GetMode = kRemove;
    bool BasicPutFailed = false;
    QString LogPath;

    // The alert on show in the alert line; nothing while it shows the message count or nothing.
    std::optional<StampedNotice> alert;
    // The result of the basic put that failed, shown again after the Stop that it causes.
    std::optional<CallResult> basicPutResult;
    // The alerts that stand, by what they are about, until that works again.
    std::map<AlertSubject, StampedNotice> standing;
};

} // namespace engine
