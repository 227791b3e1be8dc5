#pragma once

#include "mq/Mqi.h"
#include "qmgr/QueueAdmin.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// Message data in failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* stream)
{
    *stream << '"' << bytes.toStdString() << '"';
}

// A test's own folder with the embedded queue manager's store, the demo queues TEMP, TEMP_TAGET1
// and TEMP_TAGET2 defined, and the state folder that the default log goes to. Both are put into
// this process's environment (TWINFEED_QM_STORE, XDG_STATE_HOME), where the relay, the window and
// a started program find them. The queues are reached here directly, not through the relay.
class Scene {
public:
    Scene();

    QString path(const QString& name) const { return m_folder.filePath(name); }
    // The default log as a relay of this scene writes it; empty when there is none.
    QByteArray log() const;

    void put(const std::string& queue, const QByteArray& data);
    // Removes the first message, if there is one.
    std::optional<QByteArray> get(const std::string& queue);
    std::int64_t depth(const std::string& queue);

private:
    QTemporaryDir m_folder;
    std::string m_storePath;
    qmgr::QueueAdmin m_admin;
    mq::Mqi m_mqi;
};
