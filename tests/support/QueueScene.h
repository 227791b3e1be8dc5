// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/Mqi.h"
#include "qmgr/QueueAdmin.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Message data in failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* stream)
{
    *stream << '"' << bytes.toStdString() << '"';
}

// A message as the scene found it on a queue.
struct Message {
    QByteArray data;
    mq::MQMD md;
};

// A test's own folder with the embedded queue manager's store, put into this process's
// environment (TWINFEED_QM_STORE) where the relay and a started program find it, and the demo
// queues TEMP, TEMP_TAGET1 and TEMP_TAGET2 defined. The helpers reach the queues through the
// embedded MQI directly, never through the relay; a failed call fails the test.
class QueueScene {
public:
    static inline const std::string kSource = "TEMP";
    static inline const std::string kTarget1 = "TEMP_TAGET1";
    static inline const std::string kTarget2 = "TEMP_TAGET2";

    QueueScene();

    // The folder, or the named file in it.
    QString path(const QString& name = {}) const { return m_folder.filePath(name); }
    qmgr::QueueAdmin& admin() { return m_admin; }

    // A text message, as an application puts one for the relay.
    static mq::MQMD textMessage();
    // Puts data under md and returns the descriptor as the queue manager filled it in. Any
    // length, also beyond the relay's buffer.
    mq::MQMD put(const std::string& queue, const QByteArray& data, mq::MQMD md = textMessage());
    // Every message on the queue, in delivery order, left where it is.
    std::vector<Message> browse(const std::string& queue);
    // Removes the first message, if there is one.
    std::optional<QByteArray> get(const std::string& queue);
    std::int64_t depth(const std::string& queue);

private:
    QTemporaryDir m_folder;
    qmgr::QueueAdmin m_admin; // after the folder that holds its store
    mq::MqiEntryPoints m_mqi;
};
