// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

class QString;

// The bytes of the file at path; empty when it cannot be read.
QByteArray readFile(const QString& path);
