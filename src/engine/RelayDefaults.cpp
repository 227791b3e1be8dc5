// SPDX-License-Identifier: Apache-2.0
#include "engine/RelayDefaults.h"

#include "engine/RelayPanel.h"
#include "files/DefaultPaths.h"

namespace engine {

// Gives each field its starting text: fixed literals for the queues, the interval and the clear
// time, while the two log paths are asked of the files functions on every call.
QString defaultText(Field field)
{
    switch (field) {
    case Field::SourceQueue: return QStringLiteral("TEMP");
    case Field::Target1Queue: return QStringLiteral("TEMP_TAGET1");
    case Field::Target2Queue: return QStringLiteral("TEMP_TAGET2");
    case Field::MonitoringInterval: return QStringLiteral("200");
    case Field::ClearTime: return QStringLiteral("7:00");
    case Field::LogPath: return files::defaultLogPath();
    case Field::LogCopyPath: return files::defaultLogCopyPath();
    }
    // A value outside the cases gets a null QString, which isEmpty() reports as empty.
    return {};
}

} // namespace engine
