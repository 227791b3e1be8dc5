// SPDX-License-Identifier: Apache-2.0
#include "ReadFile.h"

#include <QFile>

// Reads in binary mode, so line endings arrive unchanged.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
