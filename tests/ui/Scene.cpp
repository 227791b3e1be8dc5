#include "Scene.h"

#include <QFile>

Scene::Scene()
{
    qputenv("XDG_STATE_HOME", path("state").toLocal8Bit());
}

QByteArray Scene::read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
