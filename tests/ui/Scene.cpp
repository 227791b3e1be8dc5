// SPDX-License-Identifier: Apache-2.0
#include "Scene.h"

#include <QFile>

// Redirects the process's state folder on construction; each log read opens the file afresh.
Scene::Scene()
{
    qputenv("XDG_STATE_HOME", path("state").toLocal8Bit());
}

QByteArray Scene::log() const
{
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
